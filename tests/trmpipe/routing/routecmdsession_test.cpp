// The shipped route session (data/examples/route.trms) played against the piping command as the
// route command runs it, through the route wizard: the route is built with bends, edited, undone
// and redone, its fittings and tubes built, its pipeline kind and then its wall changed, committed,
// and the saved document shows the same route when it is opened again.
#include "fittings/fit_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "route/routestart.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "trmtest/dialogpicture.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/text.h"

namespace {

using routecmdtest::PipingCommandTest;

constexpr INT kExternalCone = 1;
// The route's end as route.trms builds it and as routeedit.trms moves it.
const TmGePoint3d kBuiltEnd(600, 200, 300), kEditedEnd(600, 200, 280);
// The value panel's value and the pipeline settings page's parameter list.
constexpr int kValueEdit = 1267;
constexpr int kParameterList = 1244;

class RouteSessionTest : public PipingCommandTest {
protected:
    void TearDown() override {
        fittest::ForgetPipeRecords();
        PipingCommandTest::TearDown();
    }

    // The example's actions after its "command route" line, which this test plays itself, up to
    // the host's own commands after it (the drawing's picture).
    static std::string ExampleActions() {
        std::ifstream file(std::string(TRM_SOURCE_DIR) + "/data/examples/route.trms");
        std::ostringstream actions;
        std::string line;
        bool started = false;
        while (std::getline(file, line)) {
            if (line.rfind("command route", 0) == 0) {
                started = true;
                continue;
            }
            if (line.rfind("command ", 0) == 0)
                break;
            if (started)
                actions << line << "\n";
        }
        return actions.str();
    }

    static trmWorkIDArray RouteEntities() {
        DocViewRequest query;
        query.classes.Add(CLSID_TmRouteEntity);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        return ids;
    }

    // The saved tube: 25 x 3 of the weld-joint pipeline, its end read back from its path at the
    // route's end, and its sketch drawn there.
    static void ExpectTubeOfTheChangedPipeline(const trmWorkID& id) {
        auto* tube = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
        ASSERT_TRUE(tube);
        TmParamList& params = tube->parameters;
        TmParamItem item;
        for (const auto& [name, value] : {std::pair{u"Dn", 25.0}, {u"s", 3.0}, {u"PipelineType", 4.0}}) {
            ASSERT_TRUE(params.Find(name, item));
            EXPECT_DOUBLE_EQ(item.number, value) << trm::ToUtf8(name);
        }
        const TmGePoint3d routeEnd(600, 200, 300);
        ASSERT_TRUE(params.Find(u"pntEnd", item));
        ASSERT_EQ(item.kind, kTmParamPoint);
        EXPECT_TRUE(item.point.isEqualTo(routeEnd));
        ASSERT_TRUE(params.Find(u"rPipeLen", item));
        EXPECT_GT(item.number, 900.0);

        const std::vector<TmDrawnItem> drawn = routecmdtest::DrawingOf(tube);
        const bool markedAtEnd = std::any_of(drawn.begin(), drawn.end(), [&](const TmDrawnItem& line) {
            return line.kind == kDrawnLine && line.points[0].distanceTo(routeEnd) < 25.0 &&
                   line.points[1].distanceTo(routeEnd) < 25.0;
        });
        EXPECT_TRUE(markedAtEnd) << "the tube is drawn as a tube, across its end at the route's end";
    }

    // The document's parametric parts counted by the fitting category that their element has in
    // the catalogue of a connection type; a part of no row of that type counts under 0.
    static std::map<INT, int> PartsByCategory(INT connectionType) {
        TrmArray<PipelineSettings> types;
        FittingCatalogue catalogue;
        EXPECT_EQ(catalogue.Load(&types), S_OK);
        std::map<double, INT> categoryOf;
        for (INT t = 0; t < types.GetSize(); ++t) {
            if (types.GetAt(t).kind != connectionType)
                continue;
            const TrmArray<FittingCategory>& categories = types.GetAt(t).categories;
            for (INT c = 0; c < categories.GetSize(); ++c) {
                for (INT r = 0; r < categories.GetAt(c).references.GetSize(); ++r)
                    categoryOf[categories.GetAt(c).references.GetAt(r).value] = categories.GetAt(c).code;
            }
        }
        DocViewRequest query;
        query.classes.Add(CLSID_TmParametricPart);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        std::map<INT, int> counts;
        for (INT i = 0; i < ids.GetSize(); ++i) {
            auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(ids.GetAt(i)));
            const auto row = part ? categoryOf.find(part->elementKey) : categoryOf.end();
            ++counts[row == categoryOf.end() ? 0 : row->second];
        }
        return counts;
    }

    // route.trms played, its document saved, closed and opened again: the document the edit
    // example starts from, a model document as trmhost opens each one.
    ITmDocument* ReopenTheExamplesDocument() {
        Script(ExampleActions());
        // The module's ex-data export, through which the tubes get their paths as in the host.
        fittest::RegisterModuleOnInventorHost();
        std::filesystem::create_directories(TempDir() + "/build/demo");
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(TempDir());
        InstallPipingCommand();
        RunPipingCommand(TRMVariant());
        std::filesystem::current_path(previous);
        const std::u16string path = trm::ToWindowsPath(TempDir() + "/route.trmdoc");
        ITmDocument* opened = nullptr;
        if (gpTmDocManager->saveDocument(Document(), path.c_str()) != S_OK ||
            gpTmDocManager->closeDocument(Document()) != S_OK ||
            gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1) != S_OK)
            return nullptr;
        // The route wizard comes up only on a model document.
        opened->setModelDocument(true);
        return opened;
    }

    // routeedit.trms played as trmhost plays it. Its dialog pictures go to `checkPicture` when
    // one is given, else to their files; the drawing's picture, the host's own command, runs
    // `checkDrawing` when one is given.
    void PlayTheEditExample(const routecmdtest::PictureCheck& checkPicture, const std::function<void()>& checkDrawing) {
        // The host of this process keeps the route's 3D sketch through the close and the
        // reopening: the route does not lose it, and the question a new host session asks never comes.
        std::ifstream example(std::string(TRM_SOURCE_DIR) + "/data/examples/routeedit.trms");
        std::string text;
        for (std::string line; std::getline(example, line);) {
            if (line.rfind("answer 57872", 0) != 0)
                text += line + "\n";
        }
        std::vector<trm::ScriptAction> actions;
        std::string error;
        ASSERT_TRUE(trm::ParseScript(text, actions, error)) << error;
        if (checkPicture)
            routecmdtest::CheckPicturesInstead(actions, checkPicture);
        PlayActions(std::move(actions), TempDir(), [&](const trm::HostStep& step) {
            if (step.command != u"drawingPicture") {
                EXPECT_EQ(trm::RunRegisteredCommand(step.command, step.args), S_OK);
            } else if (checkDrawing) {
                checkDrawing();
            }
        });
        SetPipingCommandBody(nullptr);
        SetPipingFittings(nullptr);
    }

    // What the document draws after the edit: the route's line and its tube run to the moved end
    // and no longer to the end before the edit.
    static void ExpectDrawingOfTheEditedRoute() {
        const trmWorkIDArray routes = RouteEntities();
        ASSERT_EQ(routes.GetSize(), 1);
        const std::vector<TmDrawnItem> route = routecmdtest::DrawingOf(gpTmObjManager->getObject(routes.GetAt(0)));
        const auto reaches = [&](const TmGePoint3d& at) {
            return std::any_of(route.begin(), route.end(), [&](const TmDrawnItem& item) {
                return item.kind == kDrawnLine && (item.points[0].isEqualTo(at) || item.points[1].isEqualTo(at));
            });
        };
        EXPECT_TRUE(reaches(kEditedEnd)) << "the route's line ends at the moved end";
        EXPECT_FALSE(reaches(kBuiltEnd)) << "the route's line still reaches the end before the edit";

        ITmGraphics* graphics = nullptr;
        ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
        ASSERT_EQ(trm::DrawDocument(gpTmDocManager->getActiveDocument(), graphics), S_OK);
        const std::vector<TmDrawnItem> drawn = graphics->drawn();
        graphics->Release();
        // A tube's end is drawn as a line across it, centred on the end.
        const auto endDrawnAt = [&](const TmGePoint3d& at) {
            return std::any_of(drawn.begin(), drawn.end(), [&](const TmDrawnItem& item) {
                return item.kind == kDrawnLine && PointsMidpoint(item.points[0], item.points[1]).isEqualTo(at);
            });
        };
        EXPECT_TRUE(endDrawnAt(kEditedEnd)) << "the tube ends at the moved end";
        const bool endIsOfTheNewSize = std::any_of(drawn.begin(), drawn.end(), [&](const TmDrawnItem& item) {
            return item.kind == kDrawnLine && PointsMidpoint(item.points[0], item.points[1]).isEqualTo(kEditedEnd) &&
                   std::abs(item.points[0].distanceTo(item.points[1]) - 32.0) < 1e-6;
        });
        EXPECT_TRUE(endIsOfTheNewSize) << "the tube is drawn at the diameter chosen in the edit";
        EXPECT_FALSE(endDrawnAt(kBuiltEnd)) << "the tube still ends where the route ended before";
    }
};

// The saved route of the example opened again as a double click opens it (data/examples/
// routeedit.trms, played as trmhost plays it): the wizard comes up on the reopened document, the
// length label of the rising line is picked and a shorter length typed, the diameter is changed
// on the pipeline settings, the parts are built again and the route keeps its new end and size.
TEST_F(RouteSessionTest, TheSavedRouteIsEditedAgainThroughTheHostsEdit) {
    ITmDocument* opened = ReopenTheExamplesDocument();
    ASSERT_TRUE(opened);
    PlayTheEditExample(nullptr, nullptr);
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/routeedit_place.png"));

    const trmWorkIDArray ids = RouteEntities();
    ASSERT_EQ(ids.GetSize(), 1);
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(ids.GetAt(0))));
    TmRouteManager edited;
    fittest::LoadRouteEntity(entity, edited);
    EXPECT_EQ(edited.GetPipelineSettings().kind, 4);
    EXPECT_DOUBLE_EQ(edited.GetPipelineSettings().B, 32.0);
    // The route's end came down from 300 to 280: the rising line is 250 long after its bend.
    bool moved = false, left = false;
    ForEachEntry(edited.GetGeometry().points, [&](INT, const TmRoutePoint& point) {
        moved = moved || point.Position().isEqualTo(kEditedEnd);
        left = left || point.Position().isEqualTo(kBuiltEnd);
    });
    EXPECT_TRUE(moved);
    EXPECT_FALSE(left);
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/routeedit_length.png"));
    entity.Release();
    opened->Release();
}

// What the edit example's pictures show: the value panel still up after a refused length, then
// the typed length, the pipeline settings the new diameter, and the document's drawing the route
// and its tube ending at the moved end.
TEST_F(RouteSessionTest, TheEditedRoutesPicturesShowItsTypedLengthNewSizeAndMovedEnd) {
    ITmDocument* opened = ReopenTheExamplesDocument();
    ASSERT_TRUE(opened);
    std::set<std::string> checked;
    const auto checkPicture = [&](HWND dialog, const std::string& name) {
        trm::test::ExpectDialogPicture(dialog, name, {});
        checked.insert(name);
        if (name == "routeedit_refused") {
            EXPECT_TRUE(IsWindowVisible(dialog)) << "the value panel after a refused length";
        }
        if (name == "routeedit_length") {
            EXPECT_TRUE(routecmdtest::ControlShows(dialog, kValueEdit, u"250")) << "the typed length";
        }
        if (name == "routeedit_settings") {
            EXPECT_TRUE(routecmdtest::ControlShows(dialog, kParameterList, u"32")) << "the new diameter";
        }
    };
    PlayTheEditExample(checkPicture, [&] {
        checked.insert("routeedit");
        ExpectDrawingOfTheEditedRoute();
    });
    EXPECT_EQ(checked, (std::set<std::string>{"routeedit", "routeedit_length", "routeedit_place",
                                               "routeedit_refused", "routeedit_settings"}));
    opened->Release();
}

// A length typed on the routing page of the reopened route, with the route's lengths shown and
// hidden around it: Next sends the host's sketch the moved end and its line alone, and links the
// points of the tube that follows them again, each worked out from what was edited, not from a
// walk over the whole route. (Drawing the route is no edit of it.)
TEST_F(RouteSessionTest, ATypedLengthIsCommittedFromTheEditedElementsAlone) {
    ITmDocument* opened = ReopenTheExamplesDocument();
    ASSERT_TRUE(opened);
    const std::string script = R"(edit object 1
dialog 1118
  press 1266 1673
  press 1266 1673
  press 1266 1671
  press 1266 1673
  press 1257 1657
end
pick object last-1
dialog 1122
  set 1267 "250"
  press 1269 1656
end
esc
dialog 1118
  press 1257 1657
  press 1257 1657
  press 1266 1671
  picture "build/demo/committed.png"
  press 1266 1674
end
)";
    std::vector<trm::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(trm::ParseScript(script, actions, error)) << error;
    bool checked = false;
    routecmdtest::CheckPicturesInstead(actions, [&](HWND, const std::string&) {
        checked = true;
        ASSERT_TRUE(gpActivePiping);
        EXPECT_TRUE(gpActivePiping->CommittedEditsAlone());
        EXPECT_TRUE(gpActivePiping->Route().RelinkedEditsAlone()) << "the tube's points are linked again";
        std::string last;
        for (const std::string& event : trm::EventsOf("sketch"))
            if (event.rfind("writeDifference", 0) == 0)
                last = event;
        EXPECT_NE(last.find("points -0 ~1 +0 segments -0 ~1 +0"), std::string::npos) << last;
    });
    PlayActions(std::move(actions), TempDir(),
                [](const trm::HostStep& step) { EXPECT_EQ(trm::RunRegisteredCommand(step.command, step.args), S_OK); });
    SetPipingCommandBody(nullptr);
    SetPipingFittings(nullptr);
    EXPECT_TRUE(checked);
    opened->Release();
}

TEST_F(RouteSessionTest, TheExampleBuildsEditsAndStoresARouteThatReopens) {
    const std::string actions = ExampleActions();
    ASSERT_FALSE(actions.empty());
    trmWorkID routeId;
    Script(actions);
    // Its picture of the place-fittings step goes to build/demo under the test's own folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(TempDir() + "/build/demo");
    std::filesystem::current_path(TempDir());
    // The route command's own body, with the route wizard whose tool bars the example uses, and
    // the module's ex-data export, through which the tubes get their paths as in the host.
    fittest::RegisterModuleOnInventorHost();
    InstallPipingCommand();
    RunPipingCommand(TRMVariant());
    fittest::ForgetPipeRecords();
    SetPipingCommandBody(nullptr);
    SetPipingFittings(nullptr);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/routewiz_place.png"));

    const trmWorkIDArray ids = RouteEntities();
    ASSERT_EQ(ids.GetSize(), 1);
    routeId = ids.GetAt(0);
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
    TmRouteManager built;
    fittest::LoadRouteEntity(entity, built);
    // Four lines and three bends of radius 30; the last line rises to 300 in the XZ base plane.
    EXPECT_EQ(built.GetGeometry().segments.GetCount(), 7);
    EXPECT_EQ(built.GetGeometry().points.GetCount(), 8);
    bool rises = false;
    ForEachEntry(built.GetGeometry().points, [&](INT, const TmRoutePoint& point) {
        rises = rises || point.Position().isEqualTo(TmGePoint3d(600, 200, 300));
    });
    EXPECT_TRUE(rises);
    INT bends = 0;
    ForEachEntry(built.GetGeometry().segments, [&](INT, const TmRouteSegment& segment) {
        if (segment.geometry.AsArc()) {
            ++bends;
            EXPECT_NEAR(segment.geometry.AsArc()->radius(), 30.0, 1e-9);
        }
    });
    EXPECT_EQ(bends, 3);
    // The kind was changed to a weld-joint pipeline and then its wall: the route is a weld-joint
    // pipeline of 25 x 3.
    EXPECT_EQ(built.GetPipelineSettings().kind, 4);
    EXPECT_DOUBLE_EQ(built.GetPipelineSettings().B, 25.0);
    EXPECT_DOUBLE_EQ(built.GetPipelineSettings().s, 3.0);
    // One tube along the whole run, of the new kind and wall, ending where the route ends.
    ASSERT_EQ(built.GetReferences().tubes.GetCount(), 1);
    trmWorkIDArray tubeIds;
    built.ListTubeObjects(tubeIds);
    ASSERT_EQ(tubeIds.GetSize(), 1);
    const trmWorkID tubeId = tubeIds.GetAt(0);
    const std::string tables = routetest::DescribeTables(built);
    // Nothing of the cone build stays after the kind change: the weld tube is the document's one
    // part, and none is of the cone pipeline's categories.
    const std::map<INT, int> onlyTheWeldTube = {{0, 1}};
    EXPECT_EQ(PartsByCategory(kExternalCone), onlyTheWeldTube);

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/route.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    entity.Release();
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    TComQIPtr<ITmRouteEntity> reopened(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
    ASSERT_TRUE(reopened);
    TmRouteManager loaded;
    EXPECT_EQ(routetest::DescribeTables(fittest::LoadRouteEntity(reopened, loaded)), tables);
    ExpectTubeOfTheChangedPipeline(tubeId);
    EXPECT_EQ(PartsByCategory(kExternalCone), onlyTheWeldTube);
    reopened.Release();
    opened->Release();
}

}  // namespace
