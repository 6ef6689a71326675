// The shipped fittings session (data/examples/bends.trms) played against the route command: a
// weld-joint route built in the route wizard gets a joint of tubes with a butt strap (a lining
// tube), an assembled welded bend and a flange joint through the place-fittings step's tools
// (whose point markers are made as the tool shows them) and their dialog; the joint is edited and
// the flanges erased and placed again through the buttons that act on a selected fitting; the
// saved document keeps the route's records, the lining, the bend's parts and the flanges.
#include <fstream>
#include <sstream>

#include "fittings/bendassydlg.h"
#include "fit_test_support.h"
#include "fittings/jointdlg.h"
#include "route/routestart.h"
#include "tmtyp/document.h"
#include "resource.h"
#include "tmtyp/parametricpart.h"
#include "trmtest/dialogpicture.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/hostidentity.h"
#include "win/files.h"

namespace {

class BendSessionTest : public fittest::FittingCommandTest {
protected:
    // The module as the Inventor-type host loads it, with the ex-data service the lining's path
    // is written through.
    void SetUp() override {
        FittingCommandTest::SetUp();
        fittest::RegisterModuleWithPipeRecords();
        gHostKind = trm::kInventorHost.kind;
        gHostFlavour = trm::kInventorHost.flavour;
    }
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }

    // The example's actions after its "command route" line, which this test plays itself; the
    // pictures (the dialogs' and the document's) go to the demo folder only, unless the dialogs'
    // are kept to be checked.
    static std::string ExampleActions(bool dialogPictures = false) {
        std::ifstream file(std::string(TRM_SOURCE_DIR) + "/data/examples/bends.trms");
        std::ostringstream actions;
        std::string line;
        bool started = false;
        while (std::getline(file, line)) {
            if (line.rfind("command route", 0) == 0) {
                started = true;
                continue;
            }
            const bool picture = (!dialogPictures && line.find("picture ") != std::string::npos) ||
                                 line.find("drawingPicture") != std::string::npos;
            if (started && !picture)
                actions << line << "\n";
        }
        return actions.str();
    }

    // The example with each dialog picture replaced by a check of what the picture shows: every
    // picture is whole (texts, icons), and the edited joint's shows the longer butt strap.
    static std::vector<trm::ScriptAction> ExampleCheckingPictures() {
        std::vector<trm::ScriptAction> actions;
        std::string error;
        EXPECT_TRUE(trm::ParseScript(ExampleActions(true), actions, error)) << error;
        routecmdtest::CheckPicturesInstead(actions, CheckPicture);
        return actions;
    }
    static void CheckPicture(HWND dialog, const std::string& name) {
        trm::test::ExpectDialogPicture(dialog, name, {});
        if (name != "bends_jointedit")
            return;
        EXPECT_TRUE(routecmdtest::ControlShows(dialog, IDC_PF_LIST, u"80")) << "the butt strap's new length is not shown";
    }

    static INT PointAt(TmRouteManager& route, const TmGePoint3d& at) {
        INT found = -1;
        ForEachEntry(route.GetGeometry().points, [&](INT id, const TmRoutePoint& point) {
            if (point.Position().isEqualTo(at))
                found = id;
        });
        return found;
    }

    // The joint with its butt strap at (300,0,0), the strap a tube of the document around the
    // 25x2.5 tubes, the bend at (600,0,0) with its sections gathered in the document's
    // sub-assembly, and the flange joint at the route's start (0,0,0), none at its end.
    static void ExpectFittings(TmRouteManager& route) {
        TubeJointParams joint;
        ASSERT_TRUE(route.GetTubeJoint(PointAt(route, TmGePoint3d(300, 0, 0)), joint));
        EXPECT_EQ(joint.jointType, kJointButtStrap);
        EXPECT_DOUBLE_EQ(joint.liningLength, 80.0);  // edited after it was placed
        TComQIPtr<ITmIfaceEB98CA4F> lining(gpTmObjManager->getObject(joint.partId));
        ASSERT_TRUE(lining);
        TmParamList params;
        TmParamItem dn;
        ASSERT_EQ(lining->getParameters(params, 1), S_OK);
        ASSERT_TRUE(params.Find(u"Dn", dn));
        EXPECT_GT(joint.liningThickness, 0);
        EXPECT_DOUBLE_EQ(dn.number, 25 + 2 * joint.liningThickness);
        const INT corner = PointAt(route, TmGePoint3d(600, 0, 0));
        AssembledBendSettings bend;
        ASSERT_TRUE(route.GetAssembledBend(corner, bend));
        EXPECT_EQ(bend.bendType, kBendStandard);
        ASSERT_GT(bend.sectionCount, 0);
        EXPECT_EQ(bend.subAssemblyName, u"Bend 25x2.5");
        // The bend is the corner's fitting, by its own object, which the document holds.
        FittingPlacement bendPlacement;
        ASSERT_TRUE(route.GetFittingPlacement(corner, bendPlacement));
        EXPECT_EQ(bendPlacement.category, 38);
        EXPECT_NE(gpTmObjManager->getObject(bendPlacement.objectId), nullptr);
        // The sections are gathered in the bend's sub-assembly, which the document holds.
        DocViewRequest query;
        query.classes.Add(CLSID_TmSubAssemblyHolder);
        trmWorkIDArray holders;
        gpTmObjManager->getObjectsByClass(query, holders);
        EXPECT_EQ(holders.GetSize(), 1);
        // The flanges erased at the route's end stand at its start: a pair, the first port on the
        // first line.
        RoutePartPlacement flanges;
        EXPECT_FALSE(route.GetPlaneFitting(PointAt(route, TmGePoint3d(600, 300, 0)), flanges));
        const INT end = PointAt(route, TmGePoint3d(0, 0, 0));
        ASSERT_TRUE(route.GetPlaneFitting(end, flanges));
        FittingPlacement placement;
        ASSERT_TRUE(route.GetFittingPlacement(end, placement));
        EXPECT_EQ(placement.category, 40);
        EXPECT_NE(placement.ports[0].portSegmentId, -1);
        EXPECT_EQ(placement.ports[1].portSegmentId, -1);
        TmRoutePoint point;
        ASSERT_TRUE(route.GetPoint(end, point));
        EXPECT_TRUE(point.flags & 0x2000);
    }
};

// The example cut short after the joint tool is chosen: nobody is there to pick a marker. The
// run ends at that one prompt as the wizard's Cancel ends it, leaving nothing of the new route in
// the document.
TEST_F(BendSessionTest, AFittingPickNobodyAnswersEndsTheRunLeavingNothing) {
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&failures](const std::string& text) { failures.push_back(text); });
    const std::string actions = ExampleActions();
    const std::string jointTool = "press 1276 1747";
    const std::size_t cut = actions.find(jointTool);
    ASSERT_NE(cut, std::string::npos);
    Script(actions.substr(0, actions.find('\n', cut) + 1) + "end\n");
    InstallPipingCommand();
    RunPipingCommand(TRMVariant());
    SetPipingCommandBody(nullptr);
    SetPipingFittings(nullptr);

    EXPECT_EQ(failures, std::vector<std::string>{
                            "unanswered: monitor input \"Select fitting marker\"; the script is played out"});
    EXPECT_EQ(Document()->objectCount(), 0);
}

TEST_F(BendSessionTest, TheExampleInsertsAJointABendAndFlangesThatTheSavedDocumentKeeps) {
    Driver().Queue(ExampleCheckingPictures());
    InstallPipingCommand();
    RunPipingCommand(TRMVariant());
    SetPipingCommandBody(nullptr);
    SetPipingFittings(nullptr);

    DocViewRequest query;
    query.classes.Add(CLSID_TmRouteEntity);
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(query, ids);
    ASSERT_EQ(ids.GetSize(), 1);
    const trmWorkID routeId = ids.GetAt(0);
    {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
        TmRouteManager built;
        fittest::LoadRouteEntity(entity, built);
        ExpectFittings(built);
    }

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/bends.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    {
        TComQIPtr<ITmRouteEntity> reopened(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
        ASSERT_TRUE(reopened);
        TmRouteManager loaded;
        fittest::LoadRouteEntity(reopened, loaded);
        ExpectFittings(loaded);
    }
    opened->Release();
}

}  // namespace
