// Tests of the piping command's preview display: the items it makes in the platform's temporary
// display and how they leave, the compass, the colour of a short preview line, the dial items,
// the target plane marker and the guides that cross the base plane.
#include "routecmd_test_support.h"

#include <algorithm>
#include <cmath>

#include "fittings/fitsettings.h"
#include "route/pipeoptions.h"
#include "tmtyp/defparams.h"
#include "tmtyp/threed.h"
#include "win/eventlog.h"
#include "win/module.h"

namespace {

using routecmdtest::PipingCommandTest;

BYTE gReactorByte = 0;

class PipingGraphicsTest : public PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        ASSERT_EQ(Command().CreateGraphics(), S_OK);
    }

    ITmTempDisplayItem* Item(INT item) { return Command().PreviewItem(item); }
    trmGeomEntArray& Geometry(INT item) { return *Item(item)->getGeometry(false); }
    bool InDocument(INT item) { return gpTmObjManager->getObject(Item(item)->getId()) != nullptr; }
};

TEST_F(PipingGraphicsTest, TheDisplayHoldsItsItemsUntilItIsCleared) {
    ITmTempDisplay* display = Command().PreviewDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->isAttached());
    const trmWorkIDArray& registered = gp3dServer->tempGraphics();
    ASSERT_EQ(registered.GetSize(), 1);
    EXPECT_TRUE(registered.GetAt(0) == display->getWorkID());
    const struct {
        INT item, kind, count;
        bool pickable;
    } cases[] = {
        {kItemPreviewLines, kTrmGeomLineSeg, 1, false}, {kItemStartArrow, kTrmGeomArrow, 1, false},
        {kItemCompassY, kTrmGeomArrow, 1, true},        {kItemPatchXZ, kTrmGeomThreePoints, 2, true},
        {kItemGuideMarkerZ, kTrmGeomSphere, 1, true},   {kItemGuideLine3, kTrmGeomLineSeg, 1, true},
        {kItemTargetPlane, kTrmGeomThreePoints, 2, true}, {kItemHandleLines, kTrmGeomLineSeg, 1, false},
        {kItemValuePoints, kTrmGeomPoint, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(Item(c.item), nullptr);
        EXPECT_EQ(Item(c.item)->getKind(), c.kind);
        EXPECT_EQ(Item(c.item)->getEntityCount(), c.count);
        EXPECT_EQ(InDocument(c.item), c.pickable) << "what a pick can hit lives in the document";
        EXPECT_FALSE(Item(c.item)->isVisible()) << "everything starts hidden";
    }
    EXPECT_EQ(Item(kItemPlaneFitting), nullptr) << "made on first use only";
    EXPECT_FALSE(Item(kItemGuideLine1)->isPickable()) << "the guides are picked only where a mode asks for them";

    // A second start on the same drawing space finds the same items again.
    ITmTempDisplayItem* compass = Item(kItemCompassX);
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    EXPECT_EQ(Item(kItemCompassX), compass);
    EXPECT_EQ(Command().PreviewDisplay(), display);

    // Clearing takes the pickable items out of the document with the host layer's reactor quiet.
    static const char anchor = 0;
    trm::RegisterPlatformModule(u"TRM4I.DLL", &anchor, {{"g_fInTransactionReactor", 0, &gReactorByte}});
    const trmWorkID compassId = compass->getId(), displayId = display->getWorkID();
    EXPECT_EQ(Command().ClearGraphics(), S_OK);
    trm::HideModule(u"TRM4I.DLL");
    EXPECT_EQ(gReactorByte, 0) << "reset after the removal";
    const std::vector<std::string> removals = trm::EventsOf("3d");
    const std::string quiet = "removeTempGraphics " + trm::ToUtf8(displayId.ToString().GetString()) + " (reactor quiet)";
    EXPECT_NE(std::find(removals.begin(), removals.end(), quiet), removals.end());
    EXPECT_EQ(gp3dServer->tempGraphics().GetSize(), 0);
    EXPECT_EQ(gpTmObjManager->getObject(compassId), nullptr);
    EXPECT_EQ(Command().PreviewItem(kItemCompassX), nullptr);
    EXPECT_EQ(Command().ClearGraphics(), S_OK) << "clearing twice is harmless";
}

TEST_F(PipingGraphicsTest, TheCompassStandsAtTheCurrentPointAndFollowsTheTools) {
    State().origin = TmGePoint3d(10, 20, 30);
    State().axisX = TmGeVector3d(0, 1, 0);
    State().axisY = TmGeVector3d(-1, 0, 0);
    State().axisZ = TmGeVector3d(0, 0, 1);
    State().mode = kModeSerialBuilding;
    m_wizard.disabled = {1062, 1066};
    ASSERT_EQ(Command().UpdateCompass(false), S_OK);
    const trmArrow* x = Geometry(kItemCompassX).ElementAt(0).AsArrow();
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->basePoint.isEqualTo(TmGePoint3d(10, 20, 30)));
    EXPECT_TRUE(x->vector.isEqualTo(TmGeVector3d(0, 50, 0)));
    EXPECT_EQ(Geometry(kItemCompassX).ElementAt(0).color, 255u);
    EXPECT_EQ(Geometry(kItemCompassZ).ElementAt(0).color, 0xFF0000u);
    // The XY patch: two triangles making the 40 by 40 square on X and Y.
    const ThreePointBlock* second = Geometry(kItemPatchXY).ElementAt(1).AsThreePoints();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->points[1].isEqualTo(TmGePoint3d(-30, 60, 30)));
    EXPECT_TRUE(second->points[2].isEqualTo(TmGePoint3d(-30, 20, 30)));
    EXPECT_TRUE(Item(kItemPatchXY)->getAnchor().isEqualTo(TmGePoint3d(10, 20, 30)));
    EXPECT_TRUE(Item(kItemPatchXY)->isPickable());
    EXPECT_FALSE(Item(kItemPatchXZ)->isPickable()) << "its plane button is disabled";
    EXPECT_FALSE(Item(kItemCompassZ)->isPickable()) << "its axis button is disabled";
    EXPECT_TRUE(Item(kItemCompassX)->isVisible());
    EXPECT_TRUE(Item(kItemPreviewLines)->isVisible()) << "the mode's groups are shown with it";
}

// The building modes mark a line their pick would refuse; a half turn keeps the preview colour.
TEST_F(PipingGraphicsTest, AShortPreviewLineIsMarkedWhereAPickWouldRefuseIt) {
    for (const auto& [mode, marked] : {std::pair{kModeSerialBuilding, true}, {kModeTurnAngle, false}}) {
        SCOPED_TRACE(mode);
        State().mode = mode;
        Command().UpdateSegmentPreview();
        Command().PreviewLines().ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(4, 0, 0)));
        ASSERT_EQ(Command().ShowSegmentPreview(true, true), S_OK);
        EXPECT_EQ(Geometry(kItemPreviewLines).ElementAt(0).color,
                  static_cast<UINT>(gRouteDisplay.Get(marked ? 16012 : 16011)));
        EXPECT_TRUE(Item(kItemPreviewLines)->isVisible());
    }
}

TEST_F(PipingGraphicsTest, TheDialItemsCarryItsRingTicksAndLabels) {
    const PipeOptions saved = gPipeOptions;
    gPipeOptions.compassStep = 30;
    gPipeOptions.compassLabels = false;
    State().frameDisplay.enabled = 1;
    Command().BuildDial(true);
    EXPECT_EQ(Item(kItemDialTicks)->getEntityCount(), 12);
    EXPECT_EQ(Item(kItemDialLabels)->getEntityCount(), 12);
    const trmTorus* ring = Geometry(kItemDialRing).ElementAt(0).AsTorus();
    ASSERT_NE(ring, nullptr);
    EXPECT_DOUBLE_EQ(ring->radius(), gPipeOptions.compassDiameter / 2);
    EXPECT_TRUE(Item(kItemDialTicks)->isVisible());
    EXPECT_FALSE(Item(kItemDialLabels)->isVisible()) << "labels switched off in the settings";
    gPipeOptions = saved;
}

// The marker of the target plane: the picked object's bounds projected onto the moved plane,
// two triangles over their diagonal.
TEST_F(PipingGraphicsTest, TheTargetPlaneIsThePickedPlaneMovedByTheOffset) {
    _trmBoundBlock bounds(false);
    bounds.set(TmGePoint3d(0, 0, 0), TmGePoint3d(100, 100, 10));
    Command().SetPickedPlane(TmGePlane(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 0, 1)), bounds);
    State().mode = kModeBuildToPlane;
    State().state2 = 3;
    ASSERT_EQ(Command().SetTargetPlane(25.0, true), S_OK);
    EXPECT_DOUBLE_EQ(Command().PreviewPlane().pointOnPlane().z, 25.0);
    const ThreePointBlock* first = Geometry(kItemTargetPlane).ElementAt(0).AsThreePoints();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->points[0].isEqualTo(TmGePoint3d(0, 0, 25)));
    EXPECT_TRUE(first->points[1].isEqualTo(TmGePoint3d(0, 100, 25)) || first->points[1].isEqualTo(TmGePoint3d(100, 0, 25)));
    EXPECT_TRUE(Item(kItemTargetPlane)->isVisible());
    // The compass Z axis meets the plane at 25 above the origin: its marker stands there.
    const trmSphere* marker = Geometry(kItemGuideMarkerZ).ElementAt(0).AsSphere();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->center().isEqualTo(TmGePoint3d(0, 0, 25)));
    EXPECT_TRUE(Item(kItemGuideMarkerZ)->isVisible());
}

// The guide lines through the reference sphere mark where they cross the base plane and reach
// past the farthest mark.
TEST_F(PipingGraphicsTest, AxisGuidesMarkWhereTheyCrossTheBasePlane) {
    State().mode = kModeMoveAlongAxis;
    State().state3 = 1;
    State().state2 = 0;
    trmGeomEntArray& sphere = Geometry(kItemReferenceSphere);
    sphere.ElementAt(0).AsSphere()->setData(TmGePoint3d(0, 0, 6000), 10);
    Geometry(kItemGuideLine1).ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 1000), TmGePoint3d(0, 0, 7000)));
    Geometry(kItemGuideLine2).ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 6000), TmGePoint3d(1, 0, 6000)));
    Geometry(kItemGuideLine3).ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 6000), TmGePoint3d(0, 0.5, 6000)));
    ASSERT_EQ(Command().ShowAxisGuides(true, true), S_OK);
    const trmSphere* marker = Geometry(kItemGuideMarkerX).ElementAt(0).AsSphere();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->center().isEqualTo(TmGePoint3d(0, 0, 0)));
    EXPECT_TRUE(Item(kItemGuideMarkerX)->isVisible());
    EXPECT_FALSE(Item(kItemGuideMarkerY)->isVisible()) << "a guide parallel to the plane crosses it nowhere";
    EXPECT_FALSE(Item(kItemGuideLine3)->isVisible()) << "a guide too short to have a direction";
    const TmGeLineSeg3d* vertical = Geometry(kItemGuideLine1).ElementAt(0).AsLineSeg();
    EXPECT_TRUE(vertical->startPoint().isEqualTo(TmGePoint3d(0, 0, 0))) << "reaches the mark 6000 below";
    EXPECT_TRUE(vertical->endPoint().isEqualTo(TmGePoint3d(0, 0, 12000)));
}

}  // namespace

namespace {

// The work-plane fitting's body: made on first use, blue, placed at the route point and turned
// onto the route's direction (here Y); its reach along and across the route by the number of
// work planes and the flip.
TEST_F(PipingGraphicsTest, ThePlaneFittingBodyStandsOnTheRoutePoint) {
    ASSERT_EQ(Item(kItemPlaneFitting), nullptr);
    PlaneFittingPreview& fitting = Command().PlaneFitting();
    fitting.size = 20;
    fitting.wall = 2;
    fitting.point = TmGePoint3d(100, 0, 0);
    fitting.direction = TmGeVector3d(0, 1, 0);
    const struct {
        const char* name;
        INT planes;
        BYTE flipped;
        double alongMin, alongMax, radiusMin, radiusMax;
    } cases[] = {
        {"a ring on two planes", 2, 0, 0, 30, 8, 30},
        {"a ring on one plane, set back", 1, 0, -30, 0, 8, 30},
        {"the flipped collar", 1, 1, 0, 10, 10, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fitting.planes = c.planes;
        fitting.flipped = c.flipped;
        ASSERT_EQ(Command().ShowPlaneFittingPreview(true, true), S_OK);
        ITmTempDisplayItem* item = Item(kItemPlaneFitting);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        const trmGeomEntArray& body = Geometry(kItemPlaneFitting);
        ASSERT_GT(body.GetSize(), 0);
        double along[2] = {1e9, -1e9}, radius[2] = {1e9, -1e9};
        for (INT i = 0; i < body.GetSize(); ++i) {
            const ThreePointBlock* triangle = const_cast<trmGeomEnt&>(body.GetData()[i]).AsThreePoints();
            ASSERT_NE(triangle, nullptr);
            EXPECT_EQ(body.GetData()[i].color, 0xFF0000u);
            for (const TmGePoint3d& p : triangle->points) {
                const TmGeVector3d v = p - fitting.point;
                along[0] = std::min(along[0], v.y), along[1] = std::max(along[1], v.y);
                const double r = std::hypot(v.x, v.z);
                radius[0] = std::min(radius[0], r), radius[1] = std::max(radius[1], r);
            }
        }
        EXPECT_NEAR(along[0], c.alongMin, 1e-6);
        EXPECT_NEAR(along[1], c.alongMax, 1e-6);
        EXPECT_NEAR(radius[1], c.radiusMax, 1e-6);
        EXPECT_GE(radius[0], c.radiusMin - 1e-6);
    }
    ASSERT_EQ(Command().ShowPlaneFittingPreview(false, true), S_OK);
    EXPECT_FALSE(Item(kItemPlaneFitting)->isVisible());
}

}  // namespace

namespace {

// The route display page: a confirmed page recolours the preview from the settings read anew;
// a cancelled one leaves everything as it was.
TEST_F(PipingGraphicsTest, TheDisplayPageRecoloursThePreviewWhenConfirmed) {
    constexpr UINT kOrange = 0x0080FF;
    const UINT before = Geometry(kItemPreviewLines).GetData()[0].color;
    ASSERT_NE(before, kOrange);
    gpTmDefParamManager->setValue(16011, TRMVariant(static_cast<INT>(kOrange)), 0x8000);
    Script("page cancel");
    Command().EditDisplaySettings();
    EXPECT_EQ(Geometry(kItemPreviewLines).GetData()[0].color, before);
    Script("page ok");
    Command().EditDisplaySettings();
    EXPECT_EQ(Geometry(kItemPreviewLines).GetData()[0].color, kOrange);
    bool asked = false;
    for (const std::string& event : trm::EventsOf("defparams"))
        asked = asked || event == "showSettingsPage 15003 -> OK";
    EXPECT_TRUE(asked);
    // The module's copy of the settings goes back for the tests after this one.
    gpTmDefParamManager->setValue(16011, TRMVariant(static_cast<INT>(before)), 0x8000);
    ReloadRouteSettings();
}

}  // namespace
