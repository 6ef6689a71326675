// Building the pipes of a route of 200 points: a main line of 100 points with a branch at each,
// so that 98 tees stand at its junctions and 199 tubes run between them and the route's ends.
// Each iteration builds on a fresh command and document, as the wizard's button does once.
// Then the update after a user moved one point of that built route: the commit to the host
// sketch with the fittings and tubes following, timed on its own. Last, the plant of the PDMS
// benchmark (150 branches) built into one document with its fittings and tubes, where each
// route's ends look for outside fittings among all the parts built before.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "comb.h"
#include "fittings/fitcatalog.h"
#include "pipe/pipeexdata.h"
#include "pipestartup.h"
#include "pipe/pipetools.h"
#include "routing/routecmd.h"
#include "pdms/routepdms.h"
#include "routing/routeparser.h"
#include "trmstdfunc.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "win/hostidentity.h"
#include "win/module.h"
#include "win/eventlog.h"
#include "win/files.h"

namespace {

constexpr int kMainPoints = 100;
const char gAnchor = 0;
const double kWeldTube = std::bit_cast<double>(std::uint64_t{0x52645C4596D2EF80});
const double kWeldTee = std::bit_cast<double>(std::uint64_t{0x42B1593E995E1003});

HRESULT CreatePipeRecords(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

// The comb ScaleRouteUpdate keeps between its runs of one size (see UpdatedComb); every other
// start of the platform drops it first, and one kept to the process's end is left to it.
struct UpdatedComb;
UpdatedComb* gKeptComb = nullptr;
void DropKeptComb();

// The platform on the host of 3D sketches, with the plug-in's ex-data export for tube paths and
// the function the tube's part script calls when a tube is built or moved, as the start-up
// registers it.
void StartPlatform() {
    DropKeptComb();
    trm::ResetPlatform();
    trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor,
                                {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreatePipeRecords)},
                                 {"URP_MakeParameters", 0, reinterpret_cast<void*>(&RouteMakeParameters)}});
    RegisterParserFunction(u"URP_MakeParameters", u"URP_MakeParameters", u"TrmPipe.dll");
    trm::SetCurrentHost(trm::kInventorHost);
    gHostKind = 1;
    gHostFlavour = 0x1000;
    gPartSelections = new PartSelectionTable;
    gPartChoices = new PartChoiceTable;
    gConnectionTypes = new FittingCatalogueCache;
}

void StopPlatform() {
    delete gPartSelections;
    delete gPartChoices;
    delete gConnectionTypes;
    gPartSelections = nullptr;
    gPartChoices = nullptr;
    gConnectionTypes = nullptr;
}

// The weld-joint pipeline with the tee chosen for its junctions.
bool PreparePipeline(trmCmdPiping& command) {
    TrmArray<PipelineSettings> types;
    if (command.Catalogue().Load(&types) != S_OK)
        return false;
    PipelineSettings& settings = command.Route().GetPipelineSettings();
    for (INT i = 0; i < types.GetSize(); ++i)
        if (types.GetAt(i).kind == kWeldJoint)
            settings = types.GetAt(i);
    settings.B = 57;
    settings.s = 3.5;
    for (INT c = 0; c < settings.categories.GetSize(); ++c) {
        FittingCategory& category = settings.categories.ElementAt(c);
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            FittingReference& row = category.references.ElementAt(r);
            row.kind = category.code == 3 ? (row.value == kWeldTee ? 1 : 0) : row.kind;
        }
    }
    return command.FindPipelineEntry(kWeldTube) >= 0 && command.LoadPartChoice(kWeldTee, 3, false) >= 0;
}

void BuildPipesOf200Points(benchmark::State& state) {
    StartPlatform();
    for (auto _ : state) {
        state.PauseTiming();
        ITmDocument* document = gpTmDocManager->newDocument();
        document->setModelDocument(true);
        auto command = std::make_unique<trmCmdPiping>();
        const bool ready = PreparePipeline(*command);
        BuildComb(command->Route(), kMainPoints);
        command->Route().ClearHistory();
        state.ResumeTiming();
        if (!ready || !command->BuildPipes())
            state.SkipWithError("the pipes were not built");
        state.PauseTiming();
        state.counters["tubes"] = command->Route().GetReferences().tubes.GetCount();
        state.counters["fittings"] = command->Route().GetReferences().fittings.GetCount();
        command.reset();
        gpTmDocManager->closeDocument(document);
        state.ResumeTiming();
    }
    StopPlatform();
}
BENCHMARK(BuildPipesOf200Points)->Unit(benchmark::kMillisecond);

// A point moves as the edit loop moves it: the point and the lines at it, nothing else.
bool MovePoint(TmRouteManager& route, INT id, const TmGePoint3d& to) {
    TmRoutePoint point;
    if (!route.GetPoint(id, point))
        return false;
    point.SetPosition(to);
    route.UpdatePoint(id, point);
    for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            TmRouteSegment segment;
            TmRoutePoint from, end;
            if (!route.GetSegment(list->GetAt(i), segment) || !route.GetPoint(segment.startPointId, from) ||
                !route.GetPoint(segment.endPointId, end))
                return false;
            segment.geometry.SetLineSeg(TmGeLineSeg3d(from.Position(), end.Position()));
            route.UpdateSegment(segment.id, segment);
        }
    }
    return true;
}

// The route written to the sketch and its pipes built, as the wizard leaves it.
bool BuildAndCommit(trmCmdPiping& command, int mainPoints = kMainPoints) {
    if (!PreparePipeline(command))
        return false;
    BuildComb(command.Route(), mainPoints);
    command.Route().ClearHistory();
    return command.CommitToSketch() == S_OK && command.BuildPipes();
}

INT PointAt(const TmRouteManager& route, const TmGePoint3d& position) {
    TrmArray<INT> ids;
    route.GetPointIds(ids);
    for (INT i = 0; i < ids.GetSize(); ++i) {
        TmRoutePoint point;
        if (route.GetPoint(ids.GetAt(i), point) && point.Position().isEqualTo(position))
            return point.id;
    }
    return -1;
}

// Whether the tube along the moved branch now ends at the point and the branch's tee stayed.
bool Followed(trmCmdPiping& command, INT pointId, INT fittings) {
    TmRouteManager& route = command.Route();
    TmRoutePoint point;
    TrmArray<TrmStringW> keys;
    RouteTube tube;
    if (!route.GetPoint(pointId, point) || !route.FindTubesBySegments(point.endingSegments, keys) ||
        keys.GetSize() != 1 || !route.GetTube(keys.GetAt(0), tube))
        return false;
    trmCmdPiping::FitPart part(static_cast<IUnknown*>(gpTmObjManager->getObject(tube.objectId)));
    TmParamList params;
    TmParamItem end;
    if (!part || FAILED(part->getParameters(params, 1)) || !params.Find(u"pntEnd", end))
        return false;
    return route.GetReferences().fittings.GetCount() == fittings && end.point.isEqualTo(point.Position());
}

// One branch in the middle of the main line grows by 150: its tee is put back onto its point
// and the branch's tube re-threaded.
void UpdateAfterMovingOnePoint(benchmark::State& state) {
    StartPlatform();
    SetPipingFittings(CatalogueFittings());
    const double x = 400.0 * (kMainPoints / 2);
    for (auto _ : state) {
        state.PauseTiming();
        ITmDocument* document = gpTmDocManager->newDocument();
        document->setModelDocument(true);
        auto command = std::make_unique<trmCmdPiping>();
        const bool ready = BuildAndCommit(*command);
        const INT branchEnd = PointAt(command->Route(), TmGePoint3d(x, 300.0, 0.0));
        const bool moved = ready && MovePoint(command->Route(), branchEnd, TmGePoint3d(x, 450.0, 0.0));
        state.ResumeTiming();
        if (!moved || command->CommitToSketch() != S_OK)
            state.SkipWithError("the route was not updated");
        state.PauseTiming();
        if (!Followed(*command, branchEnd, 98))
            state.SkipWithError("the pipes did not follow the point");
        command.reset();
        gpTmDocManager->closeDocument(document);
        state.ResumeTiming();
    }
    SetPipingFittings(nullptr);
    StopPlatform();
}
BENCHMARK(UpdateAfterMovingOnePoint)->Unit(benchmark::kMillisecond);

// The comb of ScaleRouteUpdate built and committed with its pipes, kept while the benchmark runs
// the same size again: building a comb of 100,000 points took far longer than the updates timed
// on it, at every repetition and at every round the benchmark sizes its iterations in.
struct UpdatedComb {
    explicit UpdatedComb(int points) : points(points) {
        StartPlatform();
        SetPipingFittings(CatalogueFittings());
        document = gpTmDocManager->newDocument();
        document->setModelDocument(true);
        command = std::make_unique<trmCmdPiping>();
        ready = BuildAndCommit(*command, points / 2);
        branchEnd = PointAt(command->Route(), TmGePoint3d(x, 300.0, 0.0));
    }
    UpdatedComb(const UpdatedComb&) = delete;
    UpdatedComb& operator=(const UpdatedComb&) = delete;
    ~UpdatedComb() {
        command.reset();
        gpTmDocManager->closeDocument(document);
        SetPipingFittings(nullptr);
        StopPlatform();
    }

    // The branch's end moves up or back down, in turns.
    bool Update() {
        y = y == 300.0 ? 450.0 : 300.0;
        return ready && MovePoint(command->Route(), branchEnd, TmGePoint3d(x, y, 0.0)) &&
               command->CommitToSketch() == S_OK;
    }
    bool PipesFollowed() { return Followed(*command, branchEnd, points / 2 - 2); }

    const int points;
    const double x = 400.0 * (points / 2 / 2);
    ITmDocument* document = nullptr;
    std::unique_ptr<trmCmdPiping> command;
    bool ready = false;
    INT branchEnd = -1;
    double y = 300.0;
};

void DropKeptComb() {
    delete std::exchange(gKeptComb, nullptr);
}

// The comb of `points` points, built when the one kept is of another size (or none is).
UpdatedComb& CombOf(int points) {
    if (!gKeptComb || gKeptComb->points != points) {
        DropKeptComb();
        gKeptComb = new UpdatedComb(points);
    }
    return *gKeptComb;
}

// The same update on combs of `range(0)` points, built once for each run of a size: the
// branch's end moves up and back down in turns. A person moves one point, so the time should
// hardly grow with the route. Each size updates twice untimed at every run (support/steady.h);
// the timed updates follow one another.
void ScaleRouteUpdate(benchmark::State& state) {
    UpdatedComb& comb = CombOf(static_cast<int>(state.range(0)));
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        comb.Update();
        gpTmNotificator->clear();
    }
    for (auto _ : state) {
        // The host's route reactor withdraws the route's problem lines at each commit; without
        // one here they would pile up, and each commit would look for its header behind all
        // the lines of the commits before: a cost of the number of iterations, not of the route.
        state.PauseTiming();
        gpTmNotificator->clear();
        state.ResumeTiming();
        if (!comb.Update()) {
            state.SkipWithError("the route was not updated");
            break;
        }
    }
    if (comb.ready && !comb.PipesFollowed())
        state.SkipWithError("the pipes did not follow the point");
}
BENCHMARK(ScaleRouteUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The platform as the DWG-type host starts it, with the plug-in started up, as the import runs.
void StartDwgPlatform() {
    DropKeptComb();
    trm::ResetPlatform();
    trm::SetCurrentHost(trm::kDwgHost);
    trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor,
                                {{"CreateIExDataManager", 0, reinterpret_cast<void*>(&CreatePipeRecords)}});
    PipeModuleInit();
}

void BuildPipesOfThePlant(benchmark::State& state) {
    StartDwgPlatform();
    CTmPDMSTool parsed;
    parsed.fileName = trm::ToWindowsPath(std::string(TRM_SOURCE_DIR) + "/data/examples/pdms_plant.xml").c_str();
    if (parsed.Parse() != 1)
        state.SkipWithError("the plant file was not read");
    INT routes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ITmDocument* document = gpTmDocManager->newDocument();
        CTmPDMSTool tool;
        tool.branches = parsed.branches;
        tool.tolerance = parsed.tolerance;
        state.ResumeTiming();
        routes = tool.BuildRoutes();
        state.PauseTiming();
        gpTmDocManager->closeDocument(document);
        trm::ClearEvents();
        state.ResumeTiming();
    }
    if (routes != 150)
        state.SkipWithError("not every branch became a route");
    state.counters["routes"] = routes;
    PipeModuleUnInit();
}
BENCHMARK(BuildPipesOfThePlant)->Unit(benchmark::kMillisecond);

}  // namespace
