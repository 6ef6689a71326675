// Planes.
#include <limits>

#include "expect.h"

using namespace tmgeltest;

namespace {

// Checks planes built from three points or from a point and a normal: how they measure distances,
// survive being stored, meet lines, rays and segments, and move under transforms. Intersections
// and transforms are compared through a tolerance, simple constructions exactly. Where an
// operation can fail, the tests also check that the plane or output point keeps its earlier value.
// The tests share no state.
TEST(TmGePlaneTest, ConstructionAndDistances) {
    const TmGePlane xy;
    EXPECT_EQ(xy.pointOnPlane(), TmGePoint3d::kOrigin);
    EXPECT_EQ(xy.normal(), TmGeVector3d::kZAxis);

    // The normal is the cross product of the edges from the first point: (1,0,0) x (0,1,0) =
    // (0,0,1). The order of the points therefore sets its sign, and the first point becomes the
    // plane's own.
    TmGePlane plane(TmGePoint3d(0, 0, 1), TmGePoint3d(1, 0, 1), TmGePoint3d(0, 1, 1));
    EXPECT_EQ(plane.pointOnPlane(), TmGePoint3d(0, 0, 1));
    EXPECT_EQ(plane.normal(), TmGeVector3d::kZAxis);
    EXPECT_EQ(plane.signedDistanceTo(TmGePoint3d(5, 5, 3)), 2.0);
    // Positive distances lie on the side the normal points to: -1 - 1 = -2 here, and distanceTo
    // drops the sign.
    EXPECT_EQ(plane.signedDistanceTo(TmGePoint3d(5, 5, -1)), -2.0);
    EXPECT_EQ(plane.distanceTo(TmGePoint3d(5, 5, -1)), 2.0);
    EXPECT_EQ(TmGePlane(TmGePoint3d(1, 0, 0), TmGeVector3d(0, 0, -4)).normal(), TmGeVector3d(0, 0, -1));

    TmGe::ErrorCondition error = TmGe::kOk;
    // The three points lie on one line, so the edges (1,1,1) and (2,2,2) have a zero cross product
    // and give no normal.
    plane.set(TmGePoint3d(0, 0, 0), TmGePoint3d(1, 1, 1), TmGePoint3d(2, 2, 2), error);
    EXPECT_EQ(error, TmGe::kDegenerateGeometry);
    EXPECT_EQ(plane.normal(), TmGeVector3d::kZAxis);  // unchanged
    EXPECT_EQ(plane.pointOnPlane(), TmGePoint3d(0, 0, 1));
    // A successful set also writes the error, replacing the failure code left by the call before.
    plane.set(TmGePoint3d(0, 0, 0), TmGePoint3d(0, 1, 0), TmGePoint3d(0, 0, 1), error);
    EXPECT_EQ(error, TmGe::kOk);
    EXPECT_EQ(plane.normal(), TmGeVector3d::kXAxis);
}

// A document stores the directions of planes, elliptic arcs, offset curves and lines as they
// are and reads them back through the same constructors: a direction made from any stored
// vector, read back once more, is the direction it was, bit for bit. The first is the normal
// of a route's display plane whose unit, made once more, changed its last bits.
TEST(TmGePlaneTest, DirectionsReadBackAreTheDirectionsThatWereStored) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        TmGeVector3d stored;
    };
    // The first vector has length 700, so its unit (6/7, 2/7, 3/7) has no exact binary form.
    // Squaring the tiny components underflows to zero and squaring the huge ones overflows to
    // infinity, which defeats a plain length calculation.
    const Case cases[] = {
        {"a route's display plane", TmGeVector3d(600, 200, 300)},
        {"usable", TmGeVector3d(0.3, -0.4, 0.866)},
        {"tiny", TmGeVector3d(1e-200, -3e-200, 2e-200)},
        {"huge", TmGeVector3d(1e200, 3e200, 0)},
        {"zero", TmGeVector3d(0, 0, 0)},
        {"not a number", TmGeVector3d(nan, 1, 0)},
        {"infinite", TmGeVector3d(kInf, 0, 0)},
    };
    const TmGePoint3d at(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first construction may round; the second must then return its input untouched.
        // Comparing bits also covers the NaN row, since NaN never equals itself.
        const TmGeVector3d normal = TmGePlane(at, c.stored).normal();
        EXPECT_EQ(Bits(TmGePlane(at, normal).normal()), Bits(normal));
        const TmGeEllipArc3d ellipse(at, c.stored, c.stored, 2, 1, 0, 1);
        EXPECT_EQ(Bits(TmGeEllipArc3d(at, ellipse.majorAxis(), ellipse.minorAxis(), 2, 1, 0, 1).majorAxis()),
                  Bits(ellipse.majorAxis()));
        const TmGeVector3d direction = TmGeLine3d(at, c.stored).direction();
        EXPECT_EQ(Bits(TmGeLine3d(at, direction).direction()), Bits(direction));
        const TmGeLineSeg3d base(at, TmGePoint3d(4, 5, 6));
        const TmGeVector3d offset = TmGeOffsetCurve3d(base, c.stored, 1).normal();
        EXPECT_EQ(Bits(TmGeOffsetCurve3d(base, offset, 1).normal()), Bits(offset));
    }
}

TEST(TmGePlaneTest, MeetsLinearEntities) {
    struct Case {
        const char* name;
        // A reference to the base lets one table hold lines, segments and rays without slicing
        // them. The entities must outlive the table.
        const TmGeLinearEnt3d& line;
        bool meets;
        TmGePoint3d at;
    };
    const TmGePlane plane(TmGePoint3d(0, 0, 1), TmGeVector3d::kZAxis);
    const TmGeLine3d diagonal(TmGePoint3d(), TmGeVector3d(1, 1, 1));
    const TmGeLine3d parallel(TmGePoint3d(), TmGeVector3d::kXAxis);
    // A line lying in the plane has no single meeting point, so it counts as not meeting.
    const TmGeLine3d inside(TmGePoint3d(0, 0, 1), TmGeVector3d::kYAxis);
    const TmGeLineSeg3d shortSeg(TmGePoint3d(), TmGePoint3d(0, 0, 0.5));
    // The end stops 0.00005 below the plane, within the default 1e-4. The reported point is still
    // the one on the plane, z = 1, not the segment's end.
    const TmGeLineSeg3d almost(TmGePoint3d(), TmGePoint3d(0, 0, 0.99995));
    const TmGeRay3d away(TmGePoint3d(), TmGeVector3d(0, 0, -1));
    // Rising 0.001 for each unit of x, the line needs x = 1000 to reach z = 1.
    const TmGeLine3d shallow(TmGePoint3d(), TmGeVector3d(1, 0, 1e-3));
    const Case cases[] = {
        {"diagonal line", diagonal, true, {1, 1, 1}},
        {"parallel line", parallel, false, {}},
        {"line in the plane", inside, false, {}},
        {"segment short of it", shortSeg, false, {}},
        {"segment short by less than the tolerance", almost, true, {0, 0, 1}},
        {"ray pointing away", away, false, {}},
        {"shallow line", shallow, true, {1000, 0, 1}},
    };
    for (const Case& c : cases) {
        // The starting value (7,7,7) shows that a miss leaves the caller's point alone.
        TmGePoint3d at(7, 7, 7);
        EXPECT_EQ(plane.intersectWith(c.line, at), c.meets) << c.name;
        EXPECT_TRUE(Near(at, c.meets ? c.at : TmGePoint3d(7, 7, 7), 1e-9)) << c.name;
    }
    TmGePoint3d at;
    EXPECT_FALSE(TmGePlane(TmGePoint3d(), TmGeVector3d()).intersectWith(diagonal, at));
    // Without a normal there is no direction to project along, and the result is the plane's own
    // point.
    EXPECT_EQ(TmGePoint3d(3, 4, 5).orthoProject(TmGePlane(TmGePoint3d(1, 1, 1), TmGeVector3d())), TmGePoint3d(1, 1, 1));
}

TEST(TmGePlaneTest, TransformKeepsTheNormalAsAVector) {
    TmGePlane plane(TmGePoint3d(0, 0, 1), TmGeVector3d::kZAxis);
    // Mirroring in the XY plane turns the normal over along with the point. A normal recomputed
    // from the mirrored X and Y directions would have stayed +Z.
    plane.mirror(TmGePlane());
    EXPECT_TRUE(Near(plane.pointOnPlane(), TmGePoint3d(0, 0, -1)));
    EXPECT_TRUE(Near(plane.normal(), TmGeVector3d(0, 0, -1)));

    TmGePlane turned(TmGePoint3d(1, 0, 0), TmGeVector3d::kXAxis);
    turned.transformBy(TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis));
    EXPECT_TRUE(Near(turned.normal(), TmGeVector3d(0, 1, 0)));
    EXPECT_TRUE(Near(turned.pointOnPlane(), TmGePoint3d(0, 1, 0)));

    const TmGePlane original(TmGePoint3d(1, 2, 3), TmGeVector3d(1, -2, 2));
    const TmGeMatrix3d m = TmGeMatrix3d::rotation(2.0, TmGeVector3d(0, 1, 1), TmGePoint3d(4, 4, 0)) *
                           TmGeMatrix3d::mirroring(TmGePlane(TmGePoint3d(), TmGeVector3d(1, 0, 1)));
    TmGePlane roundTrip = original;
    roundTrip.transformBy(m);
    // Makes sure the matrix really moved the plane; otherwise the round trip would prove nothing.
    EXPECT_FALSE(roundTrip.isEqualTo(original));
    roundTrip.transformBy(m.inverse());
    EXPECT_TRUE(roundTrip.isEqualTo(original, TmGeTol(1e-12, 1e-12)));
}

}  // namespace
