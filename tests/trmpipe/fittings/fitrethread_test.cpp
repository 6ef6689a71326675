// Tube paths re-threaded from the route: ends on the fittings' port points, collinear points
// dropped, a half turn written as three entries, runs that begin or end on an arc refused, and
// the threads of a cylinder-thread tube at its linked ends.
#include <cmath>

#include "fitupdate_test_support.h"

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

class TubePathTest : public fittest::RouteUpdateTest {};

TEST_F(TubePathTest, PathFollowsTheRouteFromPortToPort) {
    const INT a = Point(0, 0), b = Point(100, 0), c = Point(200, 0), d = Point(200, 100);
    const INT ab = Line(a, b), bc = Line(b, c), cd = Line(c, d);
    const TrmStringW key = Tube({a, b, c, d}, {ab, bc, cd});
    // A fitting at the start receives the tube in its port on the first segment.
    FittingPlacement fitting;
    fitting.pointId = a;
    fitting.ports[1].portSegmentId = ab;
    fitting.ports[1].position = P(20, 0, 0);
    Route().AddFittingPlacement(fitting);
    TmRoutePoint start;
    ASSERT_TRUE(Route().GetPoint(a, start));
    start.flags |= 0x200;  // a fitting whose port receives the tube
    Route().UpdatePoint(a, start);

    ASSERT_TRUE(Command().UpdateTubePath(key));
    trmCmdPiping::FitPart part = TubePart(key);
    EXPECT_TRUE(part->origin.isEqualTo(P(20, 0, 0)));
    EXPECT_TRUE(part->xAxis.isEqualTo(V(1, 0, 0)));
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem item;
    ASSERT_TRUE(params.Find(u"pntEnd", item));
    EXPECT_TRUE(item.point.isEqualTo(P(200, 100, 0)));
    ASSERT_TRUE(params.Find(u"vecEnd", item));
    EXPECT_TRUE(item.vector.isEqualTo(V(0, -1, 0)));
    const std::vector<TmPathPointM2> path = Path(key);
    ASSERT_EQ(path.size(), 3u);  // the point between the two collinear lines is gone
    EXPECT_TRUE(At(path[0]).isEqualTo(P(20, 0, 0)));
    EXPECT_TRUE(At(path[1]).isEqualTo(P(200, 0, 0)));
    EXPECT_TRUE(At(path[2]).isEqualTo(P(200, 100, 0)));
}

TEST_F(TubePathTest, HalfTurnIsNeverOneEntry) {
    const INT a = Point(0, 0), b = Point(100, 0), c = Point(200, 0), d = Point(200, -100);
    const INT ab = Line(a, b), arc = Arc(b, P(150, 50, 0), c), cd = Line(c, d);
    const TrmStringW key = Tube({a, b, c, d}, {ab, arc, cd});
    ASSERT_TRUE(Command().UpdateTubePath(key));
    const std::vector<TmPathPointM2> path = Path(key);
    ASSERT_EQ(path.size(), 6u);
    EXPECT_TRUE(At(path[1]).isEqualTo(P(100, 0, 0)));
    // Each half is a quarter turn less the one step that parts the two inner points.
    EXPECT_NEAR(std::fabs(path[1].bulge), std::tan(M_PI / 8), 1e-4);
    EXPECT_LT(std::fabs(path[1].bulge), std::tan(M_PI / 8));
    EXPECT_EQ(path[2].bulge, 0.0);
    EXPECT_NEAR(At(path[2]).distanceTo(P(150, 50, 0)), 0.0, 0.01);
    EXPECT_NEAR(std::fabs(path[3].bulge), std::tan(M_PI / 8), 1e-4);
    EXPECT_NEAR(path[3].radius, 50.0, 1e-9);
    EXPECT_TRUE(TmGePoint3d(path[3].cx, path[3].cy, path[3].cz).isEqualTo(P(150, 0, 0)));
}

TEST_F(TubePathTest, RunsEndingOnAnArcOrMissingPartsAreRefused) {
    const INT a = Point(0, 0), b = Point(100, 0), c = Point(150, 50);
    const INT ab = Line(a, b), bc = Arc(b, P(100 + 50 * std::sin(M_PI / 4), 50 - 50 * std::cos(M_PI / 4), 0), c);
    const TrmStringW key = Tube({a, b, c}, {ab, bc});
    const std::vector<TmPathPointM2> before = Path(key);
    EXPECT_FALSE(Command().UpdateTubePath(key));
    EXPECT_EQ(Path(key).size(), before.size());
    EXPECT_FALSE(Command().UpdateTubePath(u"1 2 3 4 -1 -1"));
    RouteTube tube;
    ASSERT_TRUE(Route().GetTube(key, tube));
    tube.path.pointIds.Add(999);  // a point the route no longer has
    Route().AddTube(key, tube);
    EXPECT_FALSE(Command().UpdateTubePath(key));
}

TEST_F(TubePathTest, CylinderThreadTubeIsThreadedAtItsLinkedEnd) {
    Route().GetPipelineSettings().kind = 9;
    Route().GetPipelineSettings().l2 = 14;
    Route().GetPipelineSettings().l2Second = 16;
    const INT a = Point(0, 0), b = Point(100, 0);
    const TrmStringW key = Tube({a, b}, {Line(a, b)});
    trmCmdPiping::FitPart part = TubePart(key);
    part->links.Add(part->getWorkID());
    part->links.Add(trmWorkID());
    ASSERT_TRUE(Command().UpdateTubePath(key));
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem item;
    for (const auto& [name, value] : {std::pair{u"Thread1_On", 1.0}, std::pair{u"Thread2_On", 0.0},
                                      std::pair{u"Thread1_Length", 14.0}, std::pair{u"Thread2_Length", 16.0}}) {
        ASSERT_TRUE(params.Find(name, item)) << trm::ToUtf8(trm::View(name));
        EXPECT_EQ(item.number, value);
    }
}

}  // namespace
