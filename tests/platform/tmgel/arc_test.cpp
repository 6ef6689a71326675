// Circular arcs: construction, evaluation, intersections, transformation.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "expect.h"

using namespace tmgeltest;

namespace {

// Tighter than the default tolerance, which acts at 1e-4 in these tests: IsOn accepts a point
// 0.00005 off the circle and rejects one 0.0002 off.
const TmGeTol kFine(1e-8, 1e-8);
const TmGeVector3d kZ = TmGeVector3d::kZAxis;

// The order of the points fixes the direction. The normal is the one about which the arc runs
// counterclockwise from start through mid to end, and angles are counted from the start point.
TEST(TmGeArc, ThroughThreePoints) {
    struct Case {
        TmGePoint3d start, mid, end;
        TmGePoint3d center;
        double radius;
        TmGeVector3d normal;
        double sweep;
    };
    // The first two cases are the same half circle run both ways, so only the normal changes sign.
    // In the third, mid lies at 180 degrees and end at 270, which gives a sweep of 3 * kPi / 2 and
    // not the shorter quarter back.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, 1, {0, 0, 1}, kPi},
        {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 1, {0, 0, -1}, kPi},
        {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}, 1, {0, 0, 1}, 3 * kPi / 2},
        {{4, 2, 0}, {2, 4, 0}, {0, 2, 0}, {2, 2, 0}, 2, {0, 0, 1}, kPi},
        {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}, 1, {-1, 0, 0}, kPi},
        {{10, 0, 0}, {10 + 5 * std::sqrt(0.5), 5 - 5 * std::sqrt(0.5), 0}, {15, 5, 0}, {10, 5, 0}, 5, {0, 0, 1}, kPi / 2},
    };
    for (const Case& c : cases) {
        // The error starts as a failure, so kOk below shows that set() wrote it.
        TmGe::ErrorCondition error = TmGe::kDegenerateGeometry;
        TmGeCircArc3d arc;
        arc.set(c.start, c.mid, c.end, error);
        EXPECT_EQ(error, TmGe::kOk);
        EXPECT_TRUE(Near(arc.center(), c.center, 1e-12));
        EXPECT_NEAR(arc.radius(), c.radius, 1e-12);
        EXPECT_TRUE(Near(arc.normal(), c.normal));
        // Compared exactly: the start angle is zero by construction, not by computation.
        EXPECT_EQ(arc.startAng(), 0.0);
        EXPECT_NEAR(arc.endAng(), c.sweep, 1e-12);
        EXPECT_TRUE(Near(arc.startPoint(), c.start, 1e-12));
        EXPECT_TRUE(Near(arc.endPoint(), c.end, 1e-12));
        // Both ends would also fit the complementary arc; mid tells the two apart.
        EXPECT_TRUE(arc.isOn(c.mid, kFine));
    }
}

TEST(TmGeArc, DegenerateThreePointsLeaveTheArcUnchanged) {
    struct Case {
        const char* name;
        TmGePoint3d start, mid, end;
        TmGe::ErrorCondition expected;
    };
    // The sine is that of the angle at start between the directions to mid and end. An end at (10,
    // 5e-4) gives 5e-4 / 10 = 5e-5, below the 1e-4 limit, and (10, 2e-3) gives 2e-4, just above
    // it. In the fifth case start and end are only 0.00005 apart.
    const Case cases[] = {
        {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, TmGe::kDegenerateGeometry},
        {"collinear, mid outside", {0, 0, 0}, {3, 3, 3}, {1, 1, 1}, TmGe::kDegenerateGeometry},
        {"coincident", {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, TmGe::kDegenerateGeometry},
        {"within 1e-4 of each other", {1, 1, 0}, {0, 0, 0}, {1, 1.00005, 0}, TmGe::kDegenerateGeometry},
        {"sine 5e-5 at the start", {0, 0, 0}, {-1, 0, 0}, {10, 5e-4, 0}, TmGe::kDegenerateGeometry},
        {"sine 2e-4 at the start", {0, 0, 0}, {-1, 0, 0}, {10, 2e-3, 0}, TmGe::kOk},
    };
    for (const Case& c : cases) {
        // The arc begins with values that none of the cases would produce, so a partial change
        // would show.
        TmGeCircArc3d arc(TmGePoint3d(5, 5, 5), kZ, 3);
        const TmGeCircArc3d before = arc;
        TmGe::ErrorCondition error = TmGe::kOk;
        arc.set(c.start, c.mid, c.end, error);
        EXPECT_EQ(error, c.expected) << c.name;
        if (c.expected != TmGe::kOk) {
            // With both tolerances zero the arc must be exactly what it was.
            EXPECT_TRUE(arc.isEqualTo(before, TmGeTol(0, 0))) << c.name;
            // The constructor has no error argument, so for the same points it must still leave a
            // finite radius.
            EXPECT_TRUE(std::isfinite(TmGeCircArc3d(c.start, c.mid, c.end).radius())) << c.name;
        }
    }
}

TEST(TmGeArc, SetWithFrameAndAngles) {
    // An arc built without arguments is the full unit circle about the origin in the XY plane.
    const TmGeCircArc3d fresh;
    EXPECT_EQ(fresh.center(), TmGePoint3d::kOrigin);
    EXPECT_EQ(fresh.radius(), 1.0);
    EXPECT_EQ(fresh.normal(), kZ);
    EXPECT_NEAR(fresh.endAng(), 2 * kPi, kExact);

    // Neither vector is ready for use: the normal has length 2, and the reference leans out of the
    // plane. Scaling gives (0, 0, 1), and dropping the part along the normal turns (1, 0, 5) into
    // (1, 0, 0).
    TmGeCircArc3d arc(TmGePoint3d(1, 2, 3), TmGeVector3d(0, 0, 2), TmGeVector3d(1, 0, 5), 2, 0, kPi / 2);
    EXPECT_EQ(arc.normal(), kZ);
    EXPECT_EQ(arc.refVec(), TmGeVector3d(1, 0, 0));
    struct Point {
        double angle;
        TmGePoint3d at;
    };
    // The point is center + radius * (cos, sin) in the arc's frame, so kPi / 2 gives (1, 2 + 2,
    // 3). Angles outside the sweep of 0 to kPi / 2 are evaluated too, not clamped.
    const Point points[] = {{0, {3, 2, 3}}, {kPi / 2, {1, 4, 3}}, {kPi, {-1, 2, 3}}, {-kPi / 2, {1, 0, 3}}};
    for (const Point& p : points)
        EXPECT_TRUE(Near(arc.evalPoint(p.angle), p.at)) << p.angle;
    TmGeVector3d tangent;
    EXPECT_TRUE(Near(arc.evalPoint(0, tangent), TmGePoint3d(3, 2, 3)));
    // The tangent is the derivative by angle, so its length is the radius, 2, and not 1.
    EXPECT_TRUE(Near(tangent, TmGeVector3d(0, 2, 0)));
    // Radius times sweep: 2 * kPi / 2 = kPi. With two angles given, these replace the arc's own
    // sweep.
    EXPECT_NEAR(arc.length(), kPi, kExact);
    EXPECT_NEAR(arc.length(0, kPi / 3), 2 * kPi / 3, kExact);
    EXPECT_TRUE(Near(arc.startPoint(), TmGePoint3d(3, 2, 3)));
    EXPECT_TRUE(Near(arc.endPoint(), TmGePoint3d(1, 4, 3)));

    struct Angles {
        double start, end;
        double expectedEnd;
    };
    // The start is kept and the end brought into the turn above it: -5 * kPi plus three turns is
    // kPi, and 8 - 1 = 7 exceeds 2 * kPi, so the end becomes 1 + 2 * kPi.
    const Angles angles[] = {
        {0, kPi, kPi},
        {3 * kPi / 2, kPi / 2, 5 * kPi / 2},  // an end below the start is raised by a turn
        {0, -5 * kPi, kPi},                   // by as many turns as it takes
        {1, 8, 1 + 2 * kPi},                  // more than a turn is one turn
    };
    for (const Angles& a : angles) {
        arc.setAngles(a.start, a.end);
        EXPECT_EQ(arc.startAng(), a.start);
        EXPECT_NEAR(arc.endAng(), a.expectedEnd, 1e-12) << a.start << " " << a.end;
    }
    arc.setRadius(7);
    EXPECT_EQ(arc.radius(), 7);

    // A reference along the normal, or no normal at all, still gives a proper frame.
    const TmGeCircArc3d alongNormal(TmGePoint3d(), kZ, kZ, 1, 0, 1);
    // The reference has no part left in the plane, so a perpendicular derived from the normal
    // takes its place.
    EXPECT_EQ(alongNormal.refVec(), TmGeVector3d(1, 0, 0));
    const TmGeCircArc3d noNormal(TmGePoint3d(), TmGeVector3d(), 1);
    EXPECT_EQ(noNormal.normal(), kZ);
    // Without a reference the same kind of choice applies; for a normal along Y it is -X. The
    // angles of such an arc are counted from there, so another choice would move its points.
    EXPECT_EQ(TmGeCircArc3d(TmGePoint3d(), TmGeVector3d(0, 5, 0), 1).refVec(), TmGeVector3d(-1, 0, 0));
}

// A document stores an arc's frame and reads it back through the same constructor: a frame made
// from any stored reference vector, read back once more, is the frame it was, bit for bit. A
// vector that gives no direction is replaced by the normal's perpendicular, every time alike.
TEST(TmGeArc, AFrameReadBackIsTheFrameThatWasStored) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A normal off the axes makes the projection round, which an axis-aligned one would hide.
    const TmGeVector3d normal = TmGeVector3d(0.3, -0.4, 0.866).normal();
    struct Case {
        const char* name;
        TmGeVector3d ref;
        TmGeVector3d normal;
    };
    // Squaring 1e-200 underflows to zero and squaring 1e200 overflows to infinity, so a length
    // taken straight from the squares would lose directions that are usable. The zero, parallel,
    // NaN and infinite references give no direction in the plane at all.
    const Case cases[] = {
        {"usable", TmGeVector3d(1, 2, 0), normal},
        {"tiny", TmGeVector3d(1e-200, -3e-200, 2e-200), normal},
        {"subnormal", TmGeVector3d(4e-320, 0, 0), normal},
        {"huge", TmGeVector3d(1e200, 3e200, 0), normal},
        {"zero", TmGeVector3d(0, 0, 0), normal},
        {"along the normal", normal * 3.0, normal},
        {"not a number", TmGeVector3d(nan, 1, 0), normal},
        {"infinite", TmGeVector3d(kInf, 0, 0), normal},
        // A route's display arc whose stored frame was damaged: the reference lies within a
        // thousandth of a radian of the normal, and its first projection is not square yet.
        {"nearly along the normal", TmGeVector3d(-2.894087559195886e-99, 9.60698729e-315, -1.0),
         TmGeVector3d(0, -1, -1727.3779296875)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TmGeCircArc3d read(TmGePoint3d(1, 2, 3), c.normal, c.ref, 5, 0.25, 2);
        const TmGeVector3d ref = read.refVec();
        // Whatever went in, the result must be a unit vector square to the normal; a NaN would
        // fail both checks.
        EXPECT_NEAR(ref.length(), 1.0, 1e-12);
        EXPECT_NEAR(ref.dotProduct(read.normal()), 0.0, 1e-12);
        // The second arc is built only from what the first reports, as a document would store it.
        const TmGeCircArc3d again(read.center(), read.normal(), ref, read.radius(), read.startAng(), read.endAng());
        // Closeness is not enough here: a last-digit change on every save and load would let the
        // frame drift and alter an untouched document.
        EXPECT_EQ(Bits(again.refVec()), Bits(ref));
        EXPECT_EQ(Bits(again.normal()), Bits(read.normal()));
    }
}

TEST(TmGeArc, IsOn) {
    const TmGeCircArc3d quarter(TmGePoint3d(), kZ, TmGeVector3d::kXAxis, 1, 0, kPi / 2);
    struct Case {
        TmGePoint3d p;
        bool on;
    };
    // (0.6, -0.8, 0) lies on the full circle but outside the quarter, so distance from the center
    // alone does not decide. The point just before the start is accepted because it is within 1e-4
    // of the arc's end.
    const Case cases[] = {
        {{0.6, 0.8, 0}, true},       {{0.6, -0.8, 0}, false},     {{1.00005, 0, 0}, true},
        {{1.0002, 0, 0}, false},     {{0.6, 0.8, 0.0002}, false}, {{1, -0.00005, 0}, true},  // just before the start
        {{0.99, -0.14, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quarter.isOn(c.p), c.on) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(TmGeArc, MeetsLines) {
    struct Case {
        const char* name;
        // The table holds references, so the arcs and lines must be declared before it and outlive
        // it. References also let lines, segments and rays share one column through their base
        // type without being sliced.
        const TmGeCircArc3d& arc;
        const TmGeLinearEnt3d& line;
        TmGeTol tol;
        int count;
        TmGePoint3d first, second;
    };
    const TmGeCircArc3d circle(TmGePoint3d(), kZ, 5);
    const TmGeCircArc3d upperHalf(TmGePoint3d(), kZ, TmGeVector3d::kXAxis, 5, 0, kPi);
    const TmGeLine3d alongX = TmGeLine3d::kXAxis;
    const TmGeLine3d tangent(TmGePoint3d(0, 5, 0), TmGeVector3d::kXAxis);
    const TmGeLine3d outside(TmGePoint3d(0, 6, 0), TmGeVector3d::kXAxis);
    const TmGeLine3d backwards(TmGePoint3d(0, 3, 0), TmGeVector3d(-1, 0, 0));
    const TmGeLine3d below(TmGePoint3d(0, -3, 0), TmGeVector3d::kXAxis);
    const TmGeLineSeg3d fromCentre(TmGePoint3d(), TmGePoint3d(10, 0, 0));
    const TmGeLineSeg3d inside(TmGePoint3d(), TmGePoint3d(4, 0, 0));
    const TmGeLine3d piercing(TmGePoint3d(3, 4, -1), kZ);
    const TmGeLine3d piercingInside(TmGePoint3d(3, 3, -1), kZ);
    const TmGeLine3d above(TmGePoint3d(0, 0, 1), TmGeVector3d::kXAxis);
    const TmGeLine3d nearTangent(TmGePoint3d(0, 5 - 1e-5, 0), TmGeVector3d::kXAxis);
    const TmGeRay3d ray(TmGePoint3d(), TmGeVector3d(3, 4, 0));
    // Half the chord at distance d = 5 - 1e-5 from the center: r * r - d * d factors into (r - d)
    // * (r + d) = 1e-5 * (10 - 1e-5), which avoids subtracting two nearly equal squares. The root
    // is about 0.01.
    const double root = std::sqrt(1e-5 * (10 - 1e-5));
    // Points are ordered along the line's direction, not the arc's, so the backwards line meets x
    // = 4 before x = -4. A segment counts only what lies within it: from the center to x = 10 it
    // finds 5 but not -5. The piercing line meets the plane at (3, 4), exactly 5 from the center,
    // while (3, 3) is about 4.24 away.
    const Case cases[] = {
        {"secant", circle, alongX, TmGeTol(), 2, {-5, 0, 0}, {5, 0, 0}},
        {"tangent", circle, tangent, TmGeTol(), 1, {0, 5, 0}, {}},
        {"tangent, fine", circle, tangent, kFine, 1, {0, 5, 0}, {}},
        {"miss", circle, outside, TmGeTol(), 0, {}, {}},
        {"ordered along the line", circle, backwards, TmGeTol(), 2, {4, 3, 0}, {-4, 3, 0}},
        {"segment from the centre", circle, fromCentre, TmGeTol(), 1, {5, 0, 0}, {}},
        {"segment inside", circle, inside, TmGeTol(), 0, {}, {}},
        {"ray", circle, ray, TmGeTol(), 1, {3, 4, 0}, {}},
        {"piercing the plane on the circle", circle, piercing, TmGeTol(), 1, {3, 4, 0}, {}},
        {"piercing the plane inside", circle, piercingInside, TmGeTol(), 0, {}, {}},
        {"parallel to the plane", circle, above, TmGeTol(), 0, {}, {}},
        {"half arc, both in the sweep", upperHalf, backwards, TmGeTol(), 2, {4, 3, 0}, {-4, 3, 0}},
        {"half arc, both outside the sweep", upperHalf, below, TmGeTol(), 0, {}, {}},
        {"half arc, one at an end", upperHalf, alongX, TmGeTol(), 2, {-5, 0, 0}, {5, 0, 0}},
        {"near tangent is tangent at 1e-4", circle, nearTangent, TmGeTol(), 1, {0, 5 - 1e-5, 0}, {}},
        {"near tangent cuts at 1e-8", circle, nearTangent, kFine, 2, {-root, 5 - 1e-5, 0}, {root, 5 - 1e-5, 0}},
    };
    for (const Case& c : cases) {
        // The count starts at -1, so a miss has to write 0 and cannot leave the argument alone.
        int count = -1;
        TmGePoint3d first(7, 7, 7), second(7, 7, 7);
        // The return value and the count must agree: true exactly when there is a point.
        EXPECT_EQ(c.arc.intersectWith(c.line, count, first, second, c.tol), c.count > 0) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        if (c.count > 0) {
            EXPECT_TRUE(Near(first, c.first, 1e-9)) << c.name;
        }
        if (c.count > 1) {
            EXPECT_TRUE(Near(second, c.second, 1e-9)) << c.name;
        }
    }
}

TEST(TmGeArc, MeetsArcs) {
    struct Case {
        const char* name;
        TmGeCircArc3d other;
        int count;
        TmGePoint3d first, second;
    };
    const TmGeCircArc3d circle(TmGePoint3d(), kZ, 5);
    // Two circles of radius 5 with centers 5 apart cross at x = 2.5, where y * y = 25 - 6.25 =
    // 18.75.
    const double h = std::sqrt(18.75);
    // With centers 8 apart, x is 4 and y is 3 or -3. Coincident circles share every point but
    // report none, since there is no single point to return. In the crossing planes, the circle
    // about (1, 0, 0) meets the XY plane at x = 5 and x = -3, of which only 5 lies on the first
    // circle; about (3, 0, 0) it gives 7 and -1, and neither does.
    const Case cases[] = {
        {"two points", TmGeCircArc3d(TmGePoint3d(8, 0, 0), kZ, 5), 2, {4, 3, 0}, {4, -3, 0}},
        {"touching outside", TmGeCircArc3d(TmGePoint3d(10, 0, 0), kZ, 5), 1, {5, 0, 0}, {}},
        {"touching inside", TmGeCircArc3d(TmGePoint3d(2, 0, 0), -kZ, 3), 1, {5, 0, 0}, {}},
        {"apart", TmGeCircArc3d(TmGePoint3d(11, 0, 0), kZ, 5), 0, {}, {}},
        {"one within the other", TmGeCircArc3d(TmGePoint3d(1, 0, 0), kZ, 2), 0, {}, {}},
        {"coincident", TmGeCircArc3d(TmGePoint3d(), kZ, 5), 0, {}, {}},
        {"concentric", TmGeCircArc3d(TmGePoint3d(), kZ, 4), 0, {}, {}},
        {"parallel planes", TmGeCircArc3d(TmGePoint3d(8, 0, 1), kZ, 5), 0, {}, {}},
        {"crossing planes, one common point", TmGeCircArc3d(TmGePoint3d(1, 0, 0), TmGeVector3d::kYAxis, 4), 1, {5, 0, 0}, {}},
        {"crossing planes, none", TmGeCircArc3d(TmGePoint3d(3, 0, 0), TmGeVector3d::kYAxis, 4), 0, {}, {}},
        {"tangent points from (10, 0, 0)", TmGeCircArc3d(TmGePoint3d(5, 0, 0), kZ, 5), 2, {2.5, h, 0}, {2.5, -h, 0}},
        {"other arc's sweep", TmGeCircArc3d(TmGePoint3d(8, 0, 0), kZ, TmGeVector3d::kXAxis, 5, kPi / 2, kPi), 1, {4, 3, 0}, {}},
    };
    for (const Case& c : cases) {
        int count = -1;
        TmGePoint3d first, second;
        // No tolerance is passed, so the touching cases rely on the default one.
        EXPECT_EQ(circle.intersectWith(c.other, count, first, second), c.count > 0) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        if (c.count > 0) {
            EXPECT_TRUE(Near(first, c.first, 1e-9)) << c.name;
        }
        if (c.count > 1) {
            EXPECT_TRUE(Near(second, c.second, 1e-9)) << c.name;
        }
    }
    // This arc's own sweep counts as well.
    const TmGeCircArc3d upperHalf(TmGePoint3d(), kZ, TmGeVector3d::kXAxis, 5, 0, kPi);
    int count = 0;
    TmGePoint3d first, second;
    // The full circles meet at (4, 3, 0) and (4, -3, 0); the second point lies below this arc's
    // sweep, so one remains.
    EXPECT_TRUE(upperHalf.intersectWith(TmGeCircArc3d(TmGePoint3d(8, 0, 0), kZ, 5), count, first, second));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(Near(first, TmGePoint3d(4, 3, 0), 1e-9));
}

TEST(TmGeArc, TransformMirrorAndReverse) {
    // The quarter runs from (3, 0, 0) to (2, 1, 0); the expected points below are derived from
    // these two.
    const TmGeCircArc3d quarter(TmGePoint3d(2, 0, 0), kZ, TmGeVector3d::kXAxis, 1, 0, kPi / 2);
    TmGeCircArc3d mirrored = quarter;
    // Mirroring in the plane x = 0 negates x. The normal turns over at the same time, so the
    // angles can stay as they were and a given angle still names the image of the same point.
    mirrored.mirror(TmGePlane(TmGePoint3d(), TmGeVector3d::kXAxis));
    EXPECT_TRUE(Near(mirrored.center(), TmGePoint3d(-2, 0, 0)));
    EXPECT_TRUE(Near(mirrored.startPoint(), TmGePoint3d(-3, 0, 0)));
    EXPECT_TRUE(Near(mirrored.endPoint(), TmGePoint3d(-2, 1, 0)));
    EXPECT_TRUE(Near(mirrored.normal(), -kZ));
    EXPECT_EQ(mirrored.startAng(), 0.0);
    EXPECT_EQ(mirrored.endAng(), kPi / 2);
    EXPECT_TRUE(Near(mirrored.evalPoint(kPi / 4), TmGePoint3d(-2 - std::sqrt(0.5), std::sqrt(0.5), 0)));

    TmGeCircArc3d moved = quarter;
    moved.translateBy(TmGeVector3d(1, 1, 0));
    EXPECT_TRUE(Near(moved.startPoint(), TmGePoint3d(4, 1, 0)));
    EXPECT_EQ(moved.endAng(), kPi / 2);

    // The unit axes map to axes of length 2 about the same origin, which is an even scaling by 2.
    // The radius doubles, and the end (2, 1, 0) moves to (4, 2, 0).
    const TmGeMatrix3d doubled = TmGeMatrix3d::alignCoordSys(TmGePoint3d(), TmGeVector3d::kXAxis, TmGeVector3d::kYAxis,
                                                             kZ, TmGePoint3d(), TmGeVector3d(2, 0, 0),
                                                             TmGeVector3d(0, 2, 0), TmGeVector3d(0, 0, 2));
    TmGeCircArc3d scaled = quarter;
    scaled.transformBy(doubled);
    EXPECT_NEAR(scaled.radius(), 2, kExact);
    EXPECT_TRUE(Near(scaled.endPoint(), TmGePoint3d(4, 2, 0)));

    // The product contains one mirroring, so it reverses handedness, and it is aligned with no
    // axis. Evaluating at 0.3 checks that the parameter moves with the arc, not just the end
    // points.
    const TmGeMatrix3d m = TmGeMatrix3d::rotation(0.9, TmGeVector3d(1, 2, -1), TmGePoint3d(0, 3, 1)) *
                           TmGeMatrix3d::mirroring(TmGePlane(TmGePoint3d(1, 0, 0), TmGeVector3d(1, 1, 0)));
    TmGeCircArc3d roundTrip = quarter;
    roundTrip.transformBy(m);
    EXPECT_TRUE(Near(roundTrip.evalPoint(0.3), Moved(quarter.evalPoint(0.3), m), 1e-12));
    roundTrip.transformBy(m.inverse());
    // Applying the inverse mirrors a second time, which must also bring the normal back.
    EXPECT_TRUE(roundTrip.isEqualTo(quarter, TmGeTol(1e-12, 1e-12)));

    TmGeCircArc3d reversed = quarter;
    // Reversing swaps the ends and flips the normal but keeps the sweep. Halfway through, at kPi /
    // 4 of kPi / 2, both directions reach the same point.
    reversed.reverseParam();
    EXPECT_TRUE(Near(reversed.startPoint(), TmGePoint3d(2, 1, 0)));
    EXPECT_TRUE(Near(reversed.endPoint(), TmGePoint3d(3, 0, 0)));
    EXPECT_TRUE(Near(reversed.normal(), -kZ));
    EXPECT_NEAR(reversed.endAng() - reversed.startAng(), kPi / 2, kExact);
    EXPECT_TRUE(Near(reversed.evalPoint(kPi / 4), quarter.evalPoint(kPi / 4)));
    TmGeInterval interval;
    reversed.getInterval(interval);
    // The reversed arc is measured from its new start, so its interval begins at zero again.
    EXPECT_EQ(interval.lowerBound(), 0.0);
    // The interval of an arc is its pair of angles, so setting it trims the sweep and the upper
    // bound becomes the end angle.
    EXPECT_TRUE(reversed.setInterval(TmGeInterval(0.1, 0.2)));
    EXPECT_EQ(reversed.endAng(), 0.2);
}

}  // namespace
