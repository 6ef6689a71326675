// The route wizard's own path on combs of 1,000, 10,000 and 100,000 points, played through the
// user driver as trmhost plays a script: the stored route is opened as a double click opens it,
// its first Next writes it into the host sketch, and then, again and again, the dimension mode
// shows the route's lengths, the length label of one branch in the middle is picked, a new
// length typed into the value panel and set (the branch's end moves), Esc leaves the mode and
// Next commits the change into the sketch; Back returns to the routing page. What a person waits
// for is timed: from the pick to the end of Next. A person moves one point, so the time should
// hardly grow with the route.
//
// Each timed part starts after other work has filled the processor's caches, at every size alike.
// Between two edits the wizard shows, hides and redraws the whole route: on a large route that
// work alone evicts what the edit reads, on a small one it does not, so without this the small
// route's edit ran warm and the large one's cold, and their ratio measured the caches, not the
// route (the instructions an edit executes are the same at every size).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "comb.h"
#include "fittings/fitcatalog.h"
#include "pipestartup.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "routing/routecmd.h"
#include "routing/routeparser.h"
#include "routing/routewiz.h"
#include "support/steady.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/resourcetable.h"
#include "win/script.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

const char gAnchor = 0;
// A request the allocator serves from its own heap after sorting the memory freed before it.
constexpr std::size_t kSortingRequest = 64 * 1024;
// The plug-in started up as the host's loading of it does, on the host of 3D sketches, with an
// empty settings folder of its own.
void StartInventorHost(const std::string& settings) {
    trm::ResetPlatform();
    setenv("TRM_SETTINGS_DIR", settings.c_str(), 1);
    trm::SetCurrentHost(trm::kInventorHost);
    trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor,
                                {{"URP_MakeParameters", 0, reinterpret_cast<void*>(&RouteMakeParameters)}});
    trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
    PipeModuleInit();
}

// The comb stored as a weld-joint route of 57 x 3.5 in a new route entity of the active document,
// as a route the wizard left on its routing page; returns the id of the middle branch's line.
INT StoreComb(int points) {
    trmCmdPiping command;
    TrmArray<PipelineSettings> types;
    if (command.Catalogue().Load(&types) != S_OK)
        return -1;
    TmRouteManager& route = command.Route();
    for (INT i = 0; i < types.GetSize(); ++i)
        if (types.GetAt(i).kind == kWeldJoint)
            route.GetPipelineSettings() = types.GetAt(i);
    route.GetPipelineSettings().B = 57.0;
    route.GetPipelineSettings().s = 3.5;
    const INT middle = BuildComb(route, points / 2, points / 4);
    route.ClearHistory();
    route.GetHeader().wizardPage = kStepRouting;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    if (!object || FAILED(gpTmObjManager->updateObject(object, 0)))
        return -1;
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(object.p));
    TmStreamHolder streams[5];
    for (TmStreamHolder& stream : streams)
        stream = NewRouteStream();
    trmGeomEntArray drawables;
    if (route.SaveHeader(streams[0]) != S_OK || route.SaveGeometry(streams[1], drawables) != S_OK ||
        route.SaveSettings(streams[2]) != S_OK || route.SaveModel(streams[3]) != S_OK ||
        route.SaveReferences(streams[4]) != S_OK)
        return -1;
    entity->SetHeaderStream(streams[0]);
    entity->SetGeometryStream(streams[1]);
    entity->SetSettingsStream(streams[2]);
    entity->SetModelStream(streams[3]);
    entity->SetReferencesStream(streams[4]);
    return middle;
}

// The session's script, line by line as the driver asks for it: the first Next, then one edit
// per iteration of the benchmark, then Cancel. The timer runs while the label is picked and the
// length set, and while Next commits (from its line until the driver asks for what follows, that
// is until Next is done). Showing and hiding every length label, which entering and leaving the
// dimension mode do, is drawing the route: it is not timed.
class WizardEditFeed : public trm::IScriptFeed {
public:
    WizardEditFeed(benchmark::State& state, INT line) : m_state(state), m_line(line) {
        Add({"dialog 1118", "  press 1266 1671", "end",   // Next: the route goes into the sketch
             "dialog 1118", "  press 1266 1673", "end"});  // Back: the routing page
    }

    std::optional<std::string> ReadLine(const std::string&) override {
        if (m_lines.empty() && !QueueEdit())
            return std::nullopt;
        const auto [line, mark] = m_lines.front();
        m_lines.pop_front();
        switch (mark) {
        case Mark::kPick:
            if (!StartEdit())
                return Finish();
            return "pick object " + std::to_string(LabelNumber());
        case Mark::kPause: Pause(); break;
        case Mark::kResume:
            if (m_timing) {
                benchsupport::DoOtherWork();
                m_state.ResumeTiming();
            }
            break;
        case Mark::kCommitted:
            Pause();
            CheckCommit();
            break;
        case Mark::kNone: break;
        }
        return line;
    }
    void Refused(const std::string& error) override { Fail("a line was refused: " + error); }

    void Fail(const std::string& error) {
        if (!m_failed)
            m_state.SkipWithError(error.c_str());
        m_failed = true;
    }
    // The timed commits that diffed the whole route instead of the edited elements.
    INT WholeCommits() const { return m_wholeCommits; }

private:
    enum class Mark { kNone, kPick, kPause, kResume, kCommitted };

    void Add(std::initializer_list<const char*> lines, Mark first = Mark::kNone) {
        for (const char* line : lines) {
            m_lines.emplace_back(line, first);
            first = Mark::kNone;
        }
    }

    // One edit: the dimension mode, the pick of the label, the typed length; the lengths hidden
    // (which leaves the mode); Next, and Back to the routing page.
    bool QueueEdit() {
        if (m_finished)
            return false;
        // What the stand-in host logs of the drawing would pile up over the edits; and the
        // allocator sorts what was freed untimed now, not in the next timed allocation.
        trm::ClearEvents();
        void* volatile sorting = std::malloc(kSortingRequest);
        std::free(sorting);
        m_long = !m_long;
        Add({"dialog 1118", "  press 1257 1657", "end"});
        Add({"pick"}, Mark::kPick);
        Add({"dialog 1122", m_long ? "  set 1267 \"450\"" : "  set 1267 \"300\"", "  press 1269 1656", "end"});
        Add({"dialog 1118", "  press 1034 1658", "end"}, Mark::kPause);
        Add({"dialog 1118", "  press 1266 1671", "end"}, Mark::kResume);
        Add({"dialog 1118", "  press 1266 1673", "end"}, Mark::kCommitted);
        return true;
    }

    bool StartEdit() {
        if (m_failed)
            return false;
        benchsupport::DoOtherWork();
        if (m_started)
            m_state.ResumeTiming();
        m_started = true;
        m_timing = m_state.KeepRunning();
        return m_timing;
    }

    void Pause() {
        if (m_timing)
            m_state.PauseTiming();
    }

    void CheckCommit() {
        if (gpActivePiping && !gpActivePiping->CommittedEditsAlone())
            ++m_wholeCommits;
    }

    std::optional<std::string> Finish() {
        m_finished = true;
        m_lines.clear();
        Add({"  press 1266 1674", "end"});  // Cancel
        return "dialog 1118";
    }

    // The document's number of the length label of the middle branch's line.
    INT LabelNumber() {
        const TmRouteSegment* line =
            gpActivePiping ? std::as_const(gpActivePiping->Route().GetGeometry().segments).PLookup(m_line) : nullptr;
        ITmObject* label =
            line && line->dimensionArrows ? gpTmObjManager->getObject(line->dimensionArrows->getId()) : nullptr;
        if (!label) {
            Fail("the branch's length label is not shown");
            return 0;
        }
        return label->platformPart()->number();
    }

    benchmark::State& m_state;
    INT m_line;
    std::deque<std::pair<std::string, Mark>> m_lines;
    bool m_long = false;
    bool m_started = false, m_timing = false, m_finished = false, m_failed = false;
    INT m_wholeCommits = 0;
};

// The host, started once in the process, and a document per size holding its comb, made at the
// first repetition of the size and kept for the next ones, the sizes' repetitions interleaved: a
// repetition edits the route again, and the setup, which is not what is measured, neither costs
// the check its time at every repetition nor leaves each repetition on a heap of its own.
class WizardSetup {
public:
    static WizardSetup& Get() {
        static WizardSetup* setup = [] {
            auto* made = new WizardSetup();
            std::atexit([] { delete setup; });
            return made;
        }();
        return *setup;
    }

    bool Started() const { return !m_settings.empty(); }
    trm::ScriptDriver& Driver() { return m_driver; }

    // The document of the comb of `points` made active, and the id of its middle branch's line;
    // -1 when it could not be made.
    INT Activate(int points) {
        auto found = m_combs.find(points);
        if (found == m_combs.end()) {
            ITmDocument* document = gpTmDocManager->newDocument();
            document->setModelDocument(true);
            found = m_combs.emplace(points, std::make_pair(document, StoreComb(points))).first;
        }
        gpTmDocManager->setActiveDocument(found->second.first);
        return found->second.second;
    }

private:
    WizardSetup() {
        std::string settings = (std::filesystem::temp_directory_path() / "trmbench-XXXXXX").string();
        if (!mkdtemp(settings.data()))
            return;
        m_settings = settings;
        trm::SetUserDriver(&m_driver);
        StartInventorHost(m_settings);
    }
    ~WizardSetup() {
        if (!Started())
            return;
        for (const auto& [points, comb] : m_combs)
            gpTmDocManager->closeDocument(comb.first);
        PipeModuleUnInit();
        trm::SetUserDriver(nullptr);
        unsetenv("TRM_SETTINGS_DIR");
        std::filesystem::remove_all(m_settings);
    }

    std::string m_settings;
    trm::ScriptDriver m_driver;
    std::map<int, std::pair<ITmDocument*, INT>> m_combs;
};

void ScaleWizardEdit(benchmark::State& state) {
    WizardSetup& setup = WizardSetup::Get();
    if (!setup.Started()) {
        state.SkipWithError("no settings folder");
        return;
    }
    WizardEditFeed feed(state, setup.Activate(static_cast<int>(state.range(0))));
    trm::ScriptDriver& driver = setup.Driver();
    driver.SetFailureHandler([&](const std::string& text) { feed.Fail("user driver: " + text); });
    driver.SetFeed(&feed);
    if (trm::RunRegisteredCommand(u"edit", {u"object", u"last"}) != S_OK)
        feed.Fail("the route was not edited");
    if (feed.WholeCommits() > 0)
        feed.Fail(std::to_string(feed.WholeCommits()) + " commits diffed the whole route");
    driver.SetFeed(nullptr);
    driver.SetFailureHandler(nullptr);
}
BENCHMARK(ScaleWizardEdit)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
