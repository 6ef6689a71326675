// Erasing and editing route parts: the selected fitting (refused while it is read-only, message
// 57867), the tubes of a selected point without a fitting, all fittings and all tubes, and the
// next placement of a fitting at a route end.
#include "fitupdate_test_support.h"
#include "tmtyp/parametricpart.h"

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

class EraseTest : public fittest::RouteUpdateTest {
protected:
    // A tee at (0,0) with legs to -X, +X and +Y, and a tube on the first leg; the tee's point.
    INT Tee() {
        const INT at = Point(0, 0), left = Point(-200, 0);
        const INT leg = Line(at, left);
        Line(at, Point(200, 0));
        Line(at, Point(0, 200));
        EXPECT_GE(Command().LoadPartChoice(fittest::kWeldTee, 3, false), 0);
        EXPECT_TRUE(Command().PlaceStandardFitting(fittest::kWeldTee, 3, at, false));
        m_tube = Tube({at, left}, {leg}, 0, -1);
        return at;
    }
    RoutePartRef PartAt(INT pointId) {
        FittingPlacement placement;
        EXPECT_TRUE(Route().GetFittingPlacement(pointId, placement));
        return placement;
    }
    UINT Flags(INT pointId) {
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(pointId, point));
        return point.flags;
    }

    TrmStringW m_tube;
};

TEST_F(EraseTest, SelectedFittingIsErasedUnlessReadOnly) {
    const INT at = Tee();
    const RoutePartRef tee = PartAt(at);
    Command().SetCurrentPart(tee);
    ITmObject* object = gpTmObjManager->getObject(tee.objectId);
    object->objectFlags() |= 0x200;
    Script(R"(answer "Cann't erase read-only object!" ok)");
    EXPECT_FALSE(Command().EraseStaleParts(true));
    RoutePartRef kept;
    EXPECT_TRUE(Route().FindPart(tee.objectId, kept));

    object->objectFlags() &= ~0x200u;
    EXPECT_TRUE(Command().EraseStaleParts(true));
    FittingPlacement gone;
    EXPECT_FALSE(Route().GetFittingPlacement(at, gone));
    EXPECT_EQ(gpTmObjManager->getObject(tee.objectId), nullptr);
    EXPECT_EQ(Flags(at) & kRouteSketchPointMask, 0u);
    EXPECT_TRUE(Route().GetHeader().state & 0x800);
}

// With no fitting selected, the selected point loses its tubes unless it carries a part link or
// part data.
TEST_F(EraseTest, SelectedPointLosesItsTubesOnlyWithoutLinkOrData) {
    const INT a = Point(0, 0), b = Point(100, 0);
    const TrmStringW key = Tube({a, b}, {Line(a, b)});
    Command().SelectFittingPoint(a);
    TmRoutePoint point;
    ASSERT_TRUE(Route().GetPoint(a, point));
    point.flags |= kRoutePointPartData;
    Route().UpdatePoint(a, point);
    Command().EraseStaleParts(false);
    EXPECT_TRUE(Route().HasTube(key));
    point.flags &= ~kRoutePointPartData;
    Route().UpdatePoint(a, point);
    Command().EraseStaleParts(false);
    EXPECT_FALSE(Route().HasTube(key));
}

TEST_F(EraseTest, AllFittingsAndAllTubes) {
    const INT at = Tee();
    const RoutePartRef tee = PartAt(at);
    EXPECT_TRUE(Command().EraseRouteTubes());
    EXPECT_FALSE(Route().HasTube(m_tube));
    RoutePartRef kept;
    EXPECT_TRUE(Route().FindPart(tee.objectId, kept));

    UINT& state = Route().GetHeader().state;
    state |= kRouteStateBadDiameter | kRouteStateMisplaced;
    EXPECT_TRUE(Command().EraseRouteParts(true));
    FittingPlacement gone;
    EXPECT_FALSE(Route().GetFittingPlacement(at, gone));
    EXPECT_EQ(gpTmObjManager->getObject(tee.objectId), nullptr);
    EXPECT_EQ(Flags(at) & kRouteSketchPointMask, 0u);
    EXPECT_EQ(state & (kRouteStateBadDiameter | kRouteStateMisplaced), 0u);
    EXPECT_TRUE(state & 0x800);
}

// At a route end the fitting's ports are turned onto the segment in turn, whichever way the
// turn goes.
TEST_F(EraseTest, FittingAtARouteEndCyclesThroughItsPorts) {
    const INT end = Point(0, 0);
    Line(end, Point(0, 100));
    trmCmdPiping::FitPart elbow = MakePart(fittest::kElbow90);
    TmParamList params;
    ASSERT_TRUE(Command().OrientFitting(elbow, params, 26, CurvesAt(end), Position(end)));
    FittingPlacement placement;
    placement.objectId = elbow->getWorkID();
    placement.category = 5;  // turned like any standard fitting
    placement.pointId = end;
    Route().AddFittingPlacement(placement);
    Route().AddPart(placement);
    Command().SetCurrentPart(placement);
    for (const LPCWSTR port : {u"WP2", u"WP1", u"WP2"}) {
        ASSERT_TRUE(Command().ChangeFittingPlacement());
        params.items.RemoveAll();
        elbow->getParameters(params, 1);
        TmParamItem plane;
        ASSERT_TRUE(params.Find(port, plane));
        EXPECT_TRUE(plane.point.isEqualTo(P(0, 0, 0))) << trm::ToUtf8(trm::View(port));
        EXPECT_TRUE(plane.vector.isEqualTo(V(0, 1, 0))) << trm::ToUtf8(trm::View(port));
    }
}

}  // namespace
