// The pipe path geometry helpers: fillets at corners, corner angles, intersections, tangents,
// turning senses and the two-bend path search.
#include <cmath>

#include "route/pipegeom.h"
#include "tmtyp/parametricpart.h"
#include "trmtest/fixture.h"

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

constexpr double kDegree = M_PI / 180;

// A corner at the origin between the +X leg and a leg turned by `angle` degrees.
P LegAt(double angle, double length) {
    // The legs stay in the XY plane: LegAt(60, 100) is about (50, 86.6, 0).
    return P(length * std::cos(angle * kDegree), length * std::sin(angle * kDegree), 0);
}

TEST(PipeGeometry, FilletTangentLengthAtCorners) {
    struct Case {
        const char* name;
        double angle;
        double leg;
        bool fits;
        double length;
    };
    // The tangent length is radius / tan(angle / 2): 10 / 1 = 10 at 90 degrees, 10 / 0.577 = 17.32
    // at 60. Legs of 9 cannot hold 10, yet the length is still reported; the nearly folded and
    // nearly straight corners leave the output at -1.
    const Case cases[] = {
        {"right angle", 90, 100, true, 10},
        {"legs too short", 90, 9, false, 10},
        {"half a degree", 0.5, 100, false, -1},
        {"179.5 degrees", 179.5, 100, false, -1},
        {"60 degrees", 60, 100, true, 10 * std::sqrt(3.0)},
    };
    for (const Case& c : cases) {
        double length = -1;
        EXPECT_EQ(FilletTangentLength(P(c.leg, 0, 0), P(), LegAt(c.angle, c.leg), 10, 0, length), c.fits) << c.name;
        EXPECT_NEAR(length, c.length, 1e-9) << c.name;
    }
    // The fifth argument is added to the tangent length, here 10 + 5 = 15.
    double length = 0;
    EXPECT_TRUE(FilletTangentLength(P(100, 0, 0), P(), P(0, 100, 0), 10, 5, length));
    EXPECT_NEAR(length, 15, 1e-9);
}

TEST(PipeGeometry, CornerAnglesOutsideTheBendableRangeAreFound) {
    TrmArray<P> path;
    path.Add(P(-100, 0, 0));
    path.Add(P());
    path.Add(P(0, 100, 0));
    path.Add(P(100 * std::sin(0.5 * kDegree), 100 + 100 * std::cos(0.5 * kDegree), 0));  // 179.5 degrees
    // Starts at a value that is neither answer, so the check has to write it: the bad corner's
    // position on failure, -1 when the path passes.
    INT index = 7;
    EXPECT_TRUE(CheckCornerAngles(path, index) == false);
    EXPECT_EQ(index, 2);
    path.RemoveAt(3);
    EXPECT_TRUE(CheckCornerAngles(path, index));
    EXPECT_EQ(index, -1);
}

TEST(PipeGeometry, FilletTangentPointsAndArcEnds) {
    TmGeCircArc3d arc;
    ASSERT_TRUE(FilletTangentPoints(P(100, 0, 0), P(), P(0, 100, 0), 10, arc));
    EXPECT_TRUE(arc.startPoint().isEqualTo(P(10, 0, 0)));
    EXPECT_TRUE(arc.endPoint().isEqualTo(P(0, 10, 0)));
    EXPECT_TRUE(arc.center().isEqualTo(P(10, 10, 0)));
    EXPECT_NEAR(arc.radius(), 10, 1e-9);
    // Refused in turn: a radius of 0.0001, a straight run, legs folded onto each other, and a
    // first leg of 5, shorter than the tangent length of 10.
    EXPECT_FALSE(FilletTangentPoints(P(100, 0, 0), P(), P(0, 100, 0), 0.0001, arc));
    EXPECT_FALSE(FilletTangentPoints(P(100, 0, 0), P(), P(-100, 0, 0), 10, arc));
    EXPECT_FALSE(FilletTangentPoints(P(100, 0, 0), P(), P(50, 0, 0), 10, arc));
    EXPECT_FALSE(FilletTangentPoints(P(5, 0, 0), P(), P(0, 100, 0), 10, arc));

    P point;
    EXPECT_EQ(MakeFilletArc(P(100, 0, 0), P(), P(0, 100, 0), 10, 1, point), 0);
    EXPECT_TRUE(point.isEqualTo(P(10, 0, 0)));
    EXPECT_EQ(MakeFilletArc(P(100, 0, 0), P(), P(0, 100, 0), 10, 2, point), 0);
    EXPECT_TRUE(point.isEqualTo(P(0, 10, 0)));
    EXPECT_EQ(MakeFilletArc(P(100, 0, 0), P(), P(0, 100, 0), 10, 3, point), -1);
}

// The route editing takes selector 1 as the arc's start on p0's leg and 2 as its end on p2's,
// for sharp and flat corners alike and with the legs given either way round.
TEST(PipeGeometry, FilletSelectorsPickTheArcEndOnEachLeg) {
    // The sharpest corner sets the leg length: at 5 degrees the tangent length is 40 / tan(2.5
    // degrees), about 916, which legs of 2000 can hold.
    for (const double angle : {5.0, 30.0, 90.0, 150.0, 175.0}) {
        for (const bool swapped : {false, true}) {
            const P p0 = swapped ? LegAt(angle, 2000) : P(2000, 0, 0);
            const P p2 = swapped ? P(2000, 0, 0) : LegAt(angle, 2000);
            TmGeCircArc3d arc;
            ASSERT_TRUE(FilletTangentPoints(p0, P(), p2, 40, arc)) << angle;
            P first, second;
            ASSERT_EQ(MakeFilletArc(p0, P(), p2, 40, 1, first), 0);
            ASSERT_EQ(MakeFilletArc(p0, P(), p2, 40, 2, second), 0);
            EXPECT_TRUE(first.isEqualTo(arc.startPoint())) << angle << " " << swapped;
            EXPECT_TRUE(second.isEqualTo(arc.endPoint())) << angle << " " << swapped;
            EXPECT_NEAR(first.distanceTo(P()), second.distanceTo(P()), 1e-9) << angle;
        }
    }
}

TEST(PipeGeometry, LineIntersectionsByMode) {
    P out;
    EXPECT_FALSE(IntersectLines(P(0, 0, 0), P(10, 0, 0), P(0, 5, 0), P(10, 5, 0), out, kIntersectLines));
    // The lines cross at x = 20, past the first segment's end at x = 10: a hit for unbounded
    // lines, a miss for segments until the first one reaches x = 30.
    EXPECT_TRUE(IntersectLines(P(0, 0, 0), P(10, 0, 0), P(20, -5, 0), P(20, 5, 0), out, kIntersectLines));
    EXPECT_TRUE(out.isEqualTo(P(20, 0, 0)));
    EXPECT_FALSE(IntersectLines(P(0, 0, 0), P(10, 0, 0), P(20, -5, 0), P(20, 5, 0), out, kIntersectSegments));
    EXPECT_TRUE(IntersectLines(P(0, 0, 0), P(30, 0, 0), P(20, -5, 0), P(20, 5, 0), out, kIntersectSegments));
    EXPECT_FALSE(IntersectLines(P(0, 0, 0), P(30, 0, 0), P(20, -5, 0), P(20, 5, 0), out, 1));

    ASSERT_TRUE(ProjectPointOnRay(P(), V(1, 0, 0), P(7, 3, 0), out));
    EXPECT_TRUE(out.isEqualTo(P(7, 0, 0)));

    const TmGeCircArc3d circle(P(), V(0, 0, 1), 5);
    // The flag chooses between two crossings: here true gives the one nearer the line's first
    // point, false the farther one.
    ASSERT_TRUE(IntersectCircleWithLine(circle, true, P(-10, 0, 0), P(10, 0, 0), out, kIntersectLines));
    EXPECT_TRUE(out.isEqualTo(P(-5, 0, 0)));
    ASSERT_TRUE(IntersectCircleWithLine(circle, false, P(-10, 0, 0), P(10, 0, 0), out, kIntersectLines));
    EXPECT_TRUE(out.isEqualTo(P(5, 0, 0)));
    EXPECT_FALSE(IntersectCircleWithLine(circle, true, P(-10, 6, 0), P(10, 6, 0), out, kIntersectLines));
}

TEST(PipeGeometry, TangentsOfCircles) {
    P t1, t2;
    const TmGeCircArc3d circle(P(), V(0, 0, 1), 5);
    EXPECT_EQ(TangentPointsFromPoint(circle, P(5, 0, 0), t1, t2), 1);
    ASSERT_EQ(TangentPointsFromPoint(circle, P(10, 0, 0), t1, t2), 0);
    // A tangent is perpendicular to the radius at its touching point: with t1 at x = 2.5 and y =
    // 4.33 or -4.33 the product is -18.75 + 18.75 = 0.
    EXPECT_NEAR((t1 - P()).dotProduct(t1 - P(10, 0, 0)), 0, 1e-6);

    TmGeLineSeg3d a, b;
    // With true, equal radii give tangents parallel to the line of centres and as long as the
    // centres are apart, 20.
    ASSERT_EQ(CircleTangents(P(), P(20, 0, 0), V(0, 0, 1), V(0, 0, 1), 5, 5, true, a, b), 0);
    for (const TmGeLineSeg3d* s : {&a, &b}) {
        EXPECT_NEAR(s->length(), 20, 1e-6);
        EXPECT_TRUE(s->direction().isParallelTo(V(1, 0, 0)));
    }
    // With false the tangents cross between the circles, for equal radii halfway between the
    // centres.
    ASSERT_EQ(CircleTangents(P(), P(20, 0, 0), V(0, 0, 1), V(0, 0, 1), 5, 5, false, a, b), 0);
    for (const TmGeLineSeg3d* s : {&a, &b})
        EXPECT_TRUE(s->isOn(P(10, 0, 0), TmGeTol(1e-6, 1e-6)));
    // Crossed tangents need separate circles: centres 8 apart are closer than the radii together,
    // 5 + 5 = 10. The next call fails because the two normals are not parallel.
    EXPECT_EQ(CircleTangents(P(), P(8, 0, 0), V(0, 0, 1), V(0, 0, 1), 5, 5, false, a, b), 1);
    EXPECT_EQ(CircleTangents(P(), P(20, 0, 0), V(0, 0, 1), V(1, 0, 0), 5, 5, true, a, b), 1);
    ASSERT_EQ(CircleTangents(P(), P(20, 0, 0), V(0, 0, 1), V(0, 0, 1), 8, 3, true, a, b), 0);
    EXPECT_NEAR(a.startPoint().distanceTo(P()), 8, 1e-6);
    EXPECT_NEAR(a.endPoint().distanceTo(P(20, 0, 0)), 3, 1e-6);
}

TEST(PipeGeometry, TurningSenseOfUAndS) {
    struct Case {
        const char* name;
        P points[4];
        HRESULT result;
        INT same;
    };
    // The turns at the two inner points are compared. In the U the cross products of neighbouring
    // legs are both -100 in z; in the S they are -100 and +100. The straight case has no first
    // turn, so the status is 1 and the output stays -1.
    const Case cases[] = {
        {"U", {P(0, 0, 0), P(0, 10, 0), P(10, 10, 0), P(10, 0, 0)}, S_OK, 1},
        {"S", {P(0, 0, 0), P(0, 10, 0), P(10, 10, 0), P(10, 20, 0)}, S_OK, 0},
        {"straight", {P(0, 0, 0), P(0, 10, 0), P(0, 20, 0), P(5, 30, 0)}, 1, -1},
        {"U out of plane", {P(0, 0, 0), P(0, 10, 0), P(10, 10, 1), P(10, 0, 2)}, S_OK, 1},
    };
    for (const Case& c : cases) {
        TrmArray<P> path;
        for (const P& p : c.points)
            path.Add(p);
        INT same = -1;
        EXPECT_EQ(TurnsSameWay(path, same), c.result) << c.name;
        EXPECT_EQ(same, c.same) << c.name;
    }
    TrmArray<P> three;
    three.SetSize(3);
    INT same = 0;
    EXPECT_EQ(TurnsSameWay(three, same), E_INVALIDARG);
}

TEST(PipeGeometry, ArcsMatchTheirBulge) {
    const TmGeCircArc3d quarter(P(), V(0, 0, 1), V(1, 0, 0), 10, 0, M_PI / 2);
    // A bulge is the tangent of a quarter of the arc's sweep: 90 / 4 = 22.5 degrees gives about
    // 0.414. Swapping the ends flips its sign.
    const double g = std::tan(M_PI / 8);
    EXPECT_TRUE(ArcMatchesBulge(P(10, 0, 0), P(0, 10, 0), g, quarter));
    EXPECT_TRUE(ArcMatchesBulge(P(0, 10, 0), P(10, 0, 0), -g, quarter));
    EXPECT_FALSE(ArcMatchesBulge(P(10, 0, 0), P(0, 10, 0), 0.5, quarter));
    EXPECT_FALSE(ArcMatchesBulge(P(10, 0, 0), P(0, 9, 0), g, quarter));
    // A sweep of 180 degrees gives tan(45 degrees) = 1. Both halves of the circle share these
    // ends, so the sign and the order of the ends tell them apart.
    const TmGeCircArc3d half(P(), V(0, 0, 1), V(1, 0, 0), 10, 0, M_PI);
    EXPECT_TRUE(ArcMatchesBulge(P(10, 0, 0), P(-10, 0, 0), 1, half));
    EXPECT_FALSE(ArcMatchesBulge(P(10, 0, 0), P(-10, 0, 0), -1, half));
    EXPECT_TRUE(ArcMatchesBulge(P(-10, 0, 0), P(10, 0, 0), -1, half));
}

TEST(PipeGeometry, SmallComparisonsAndEntryIds) {
    EXPECT_TRUE(PointsEqualTol(P(1, 2, 3), P(1.00005, 2, 3), 1e-4));
    EXPECT_FALSE(PointsEqualTol(P(1, 2, 3), P(1, 2, 3.001), 1e-4));
    EXPECT_TRUE(VectorsEqualTol(V(1, 0, 0), V(1, 0.00005, 0), 1e-4));
    // Directions are taken from the third point and compared in XY: (2, 0, 5) differs in height
    // but still heads along +X.
    EXPECT_TRUE(DifferentPlanarDirection(P(1, 0, 0), P(0, 1, 0), P()));
    EXPECT_FALSE(DifferentPlanarDirection(P(1, 0, 0), P(2, 0, 5), P()));

    const trmWorkID a(1, 1), b(2, 1), c(3, 1);
    TrmArray<TmPartEntry> entries;
    entries.Add(TmPartEntry{a, b, 0});
    entries.Add(TmPartEntry{c, b, 0});
    TrmArray<trmWorkID> exclude;
    exclude.Add(c);
    TrmArray<trmWorkID> out;
    // b stands in both entries but is listed once, c is excluded, and the order b before a is
    // checked too.
    EXPECT_EQ(CollectEntryIds(entries, exclude, out), S_OK);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out.ElementAt(0), b);
    EXPECT_EQ(out.ElementAt(1), a);
}

TEST(PipeGeometry, TwoBendPathSearch) {
    PipeEndPair facing;
    facing.startPoint = P(0, 0, 0);
    facing.startDir = V(1, 0, 0);
    facing.endPoint = P(100, 0, 0);
    facing.endDir = V(-1, 0, 0);
    // The kind is read as well as written: from 0 the search settles on 1 for ends facing each
    // other on one line, while the same ends fail when 3 is passed in.
    INT kind = 0;
    EXPECT_TRUE(facing.BuildPath(20, true, kind));
    EXPECT_EQ(kind, 1);
    kind = 3;
    EXPECT_FALSE(facing.BuildPath(20, true, kind));

    // An offset of 200 between two parallel ends: two bends of radius 25, every straight >= 20.
    PipeEndPair offset;
    offset.startPoint = P(0, 0, 0);
    offset.startDir = V(1, 0, 0);
    offset.endPoint = P(400, 200, 0);
    offset.endDir = V(-1, 0, 0);
    offset.startRadius = offset.endRadius = 25;
    kind = 0;
    ASSERT_TRUE(offset.BuildPath(20, true, kind));
    EXPECT_EQ(kind, 3);
    // Every straight of the path found, between the bends' tangent points, is at least 20.
    const P p0 = offset.startPoint, p1 = p0 + offset.startDir * offset.startLength;
    const P p3 = offset.endPoint, p2 = p3 + offset.endDir * offset.endLength;
    P u1, t1, t2, u2;
    // Each bend cuts off its corner between two tangent points, which leaves p0 to u1, t1 to t2
    // and u2 to p3 as the straights.
    MakeFilletArc(p0, p1, p2, 25, 1, u1);
    MakeFilletArc(p0, p1, p2, 25, 2, t1);
    MakeFilletArc(p1, p2, p3, 25, 1, t2);
    MakeFilletArc(p1, p2, p3, 25, 2, u2);
    EXPECT_GE(p0.distanceTo(u1), 20 - 1e-9);
    EXPECT_GE(t1.distanceTo(t2), 20 - 1e-9);
    EXPECT_GE(p3.distanceTo(u2), 20 - 1e-9);
    EXPECT_NEAR(offset.startLength, offset.endLength, 1e-9);
}

}  // namespace
