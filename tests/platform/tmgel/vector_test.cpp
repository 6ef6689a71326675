// Tolerances, points and vectors.
#include <cmath>
#include <cstring>

#include "expect.h"

using namespace tmgeltest;

namespace {

// Checks tolerances, points, vectors and the helpers that construct, copy and destruct runs of
// them. A tolerance is a pair of limits, one for points and one for vectors, both 1e-4 by default;
// kFine narrows both to 1e-8, so the same input can get a different answer. Most of the vector
// tests are tables run by one loop, with rows placed on and just beyond a limit to fix which side
// the boundary belongs to. Results that involve roots or angles are compared approximately.
const TmGeTol kFine(1e-8, 1e-8);

TEST(TmGeTolerance, DefaultIsTheGeneralOneAndSettersStore) {
    const TmGeTol tol;
    EXPECT_EQ(tol.equalPoint(), 1e-4);
    EXPECT_EQ(tol.equalVector(), 1e-4);
    EXPECT_EQ(TmGeContext::gTol.equalPoint(), 1e-4);
    EXPECT_EQ(gDefPolTol.equalPoint(), 1e-4);
    EXPECT_EQ(gPvTol.equalVector(), 1e-4);
    TmGeTol set;
    // Two different values show that each setter writes its own limit.
    set.setEqualPoint(1e-8);
    set.setEqualVector(1e-6);
    EXPECT_EQ(set.equalPoint(), 1e-8);
    EXPECT_EQ(set.equalVector(), 1e-6);
}

TEST(TmGePoint, ArithmeticIndexAndDistance) {
    TmGePoint3d p(1, 2, 3);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[7], 3);  // any index past y reads z
    // Indexing gives a reference, so this changes y, and the sums below start from (1, 5, 3).
    p[1] = 5;
    EXPECT_EQ(p, TmGePoint3d(1, 5, 3));
    EXPECT_EQ(TmGePoint3d(), TmGePoint3d::kOrigin);
    EXPECT_EQ(p + TmGeVector3d(1, 1, 1), TmGePoint3d(2, 6, 4));
    EXPECT_EQ(p - TmGeVector3d(1, 1, 1), TmGePoint3d(0, 4, 2));
    EXPECT_EQ(TmGePoint3d(4, 6, 8) - TmGePoint3d(1, 2, 3), TmGeVector3d(3, 4, 5));
    EXPECT_EQ(TmGePoint3d(1, 2, 2).distanceTo(TmGePoint3d::kOrigin), 3.0);
    EXPECT_EQ(TmGePoint3d(10, -20, 30).scaleBy(0.1), TmGePoint3d(1, -2, 3));
    // Scaling about a centre shrinks the offset from it: x = 10 + (20 - 10) * 0.5 = 15.
    EXPECT_EQ(TmGePoint3d(20, 4, 0).scaleBy(0.5, TmGePoint3d(10, 0, 0)), TmGePoint3d(15, 2, 0));
}

TEST(TmGePoint, EqualityBoundaryIsInclusive) {
    struct Case {
        TmGePoint3d other;
        TmGeTol tol;
        bool equal;
    };
    // A distance equal to the tolerance still counts as equal. The last row depends on that: with
    // a zero tolerance, a strict comparison would make a point differ from itself.
    const Case cases[] = {
        {{0, 0, 1e-4}, TmGeTol(), true},
        {{0, 0, 1.0001e-4}, TmGeTol(), false},
        {{0, 0, 1e-8}, kFine, true},
        {{0, 0, 2e-8}, kFine, false},
        {{0, 0, 0}, TmGeTol(0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TmGePoint3d::kOrigin.isEqualTo(c.other, c.tol), c.equal) << c.other.z;
}

TEST(TmGePoint, OrthoProjectOntoPlane) {
    EXPECT_EQ(TmGePoint3d(1, 2, 3).orthoProject(TmGePlane(TmGePoint3d(0, 0, 5), TmGeVector3d(0, 0, 2))),
              TmGePoint3d(1, 2, 5));
    // The point lies sqrt(2) from the plane along the unit normal (1,1,0)/sqrt(2), so projection
    // subtracts (1,1,0) and gives (1,-1,0).
    EXPECT_TRUE(Near(TmGePoint3d(2, 0, 0).orthoProject(TmGePlane(TmGePoint3d::kOrigin, TmGeVector3d(1, 1, 0))),
                     TmGePoint3d(1, -1, 0)));
}

TEST(TmGeVector, NormaliseGivesUnitOrZero) {
    struct Case {
        TmGeVector3d v;
        TmGeTol tol;
        TmGeVector3d expected;
        TmGe::ErrorCondition flag;
    };
    // The tolerance decides only whether a vector has a direction. A length of 2e-4 passes and is
    // scaled to a full unit, while 1e-9 is zero under kFine but normalises under 1e-12.
    const Case cases[] = {
        {{3, 4, 0}, TmGeTol(), {0.6, 0.8, 0}, TmGe::kOk},
        {{0, 0, -2}, TmGeTol(), {0, 0, -1}, TmGe::kOk},
        {{0, 0, 0}, TmGeTol(), {0, 0, 0}, TmGe::kDegenerateGeometry},
        {{1e-4, 0, 0}, TmGeTol(), {0, 0, 0}, TmGe::kDegenerateGeometry},  // the boundary counts as zero
        {{2e-4, 0, 0}, TmGeTol(), {1, 0, 0}, TmGe::kOk},
        {{0, 1e-9, 0}, kFine, {0, 0, 0}, TmGe::kDegenerateGeometry},
        {{0, 1e-9, 0}, TmGeTol(1e-12, 1e-12), {0, 1, 0}, TmGe::kOk},
    };
    for (const Case& c : cases) {
        TmGeVector3d v = c.v;
        // Starts at a code that no row expects, so normalize must write the flag on success as
        // well as on failure.
        TmGe::ErrorCondition flag = TmGe::kNonCoplanarGeometry;
        v.normalize(c.tol, flag);
        EXPECT_TRUE(Near(v, c.expected)) << c.v.x << " " << c.v.y;
        EXPECT_EQ(flag, c.flag);
        // normal follows the same rule but returns the result and leaves its vector alone.
        EXPECT_TRUE(Near(c.v.normal(c.tol), c.expected));
    }
}

TEST(TmGeVector, ProductsAndLength) {
    const TmGeVector3d a(1, 2, 3);
    const TmGeVector3d b(4, 5, 6);
    EXPECT_EQ(a.dotProduct(b), 32);
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    EXPECT_EQ(a.crossProduct(b), TmGeVector3d(-3, 6, -3));
    EXPECT_EQ(TmGeVector3d(2, 3, 6).length(), 7);
    EXPECT_EQ(a * 2.0, TmGeVector3d(2, 4, 6));
    EXPECT_EQ(-a, TmGeVector3d(-1, -2, -3));
    EXPECT_EQ(a + b - a, b);
}

TEST(TmGeVector, Angles) {
    struct Case {
        TmGeVector3d from;
        TmGeVector3d to;
        TmGeVector3d reference;
        double unsignedAngle;
        double aroundReference;
    };
    const TmGeVector3d z = TmGeVector3d::kZAxis;
    // Without a reference the angle stays within 0 to pi. With one it is counted counterclockwise
    // around the reference: from Y to X about +Z is 2*pi - pi/2 = 3*pi/2, and reversing the
    // reference has the same effect on X to Y.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, z, kPi / 2, kPi / 2},
        {{0, 1, 0}, {1, 0, 0}, z, kPi / 2, 3 * kPi / 2},
        {{1, 0, 0}, {0, 1, 0}, -z, kPi / 2, 3 * kPi / 2},
        {{1, 0, 0}, {1, 1, 0}, z, kPi / 4, kPi / 4},
        {{1, 0, 0}, {1, -1, 0}, z, kPi / 4, 7 * kPi / 4},
        {{1, 0, 0}, {-1, 0, 0}, z, kPi, kPi},
        {{1, 0, 0}, {3, 0, 0}, z, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, z, 0, 0},  // a zero vector has angle 0 to everything
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.from.angleTo(c.to), c.unsignedAngle, kExact) << c.to.x << " " << c.to.y;
        EXPECT_NEAR(c.from.angleTo(c.to, c.reference), c.aroundReference, kExact) << c.to.x << " " << c.to.y;
    }
}

TEST(TmGeVector, PerpVectorFollowsTheNearZRule) {
    struct Case {
        TmGeVector3d v;
        TmGeVector3d perp;
    };
    // The result is a unit vector whatever the input length: Z x (3,0,0) = (0,3,0) becomes
    // (0,1,0). The limit 1/64 = 0.015625 falls between the 0.01 and 0.02 rows, so the two nearly
    // equal inputs get quite different perpendiculars.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{3, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {-1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, -5}, {-1, 0, 0}},
        {{0.01, 0, 1}, TmGeVector3d(1, 0, -0.01) * (1 / std::sqrt(1.0001))},  // within 1/64 of Z: Y x v
        {{0.02, 0, 1}, {0, 1, 0}},                                              // beyond it: Z x v
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TmGeVector3d perp = c.v.perpVector();
        EXPECT_TRUE(Near(perp, c.perp)) << c.v.x << " " << c.v.y << " " << c.v.z;
        // Holds for the zero vector too, whose perpendicular is zero.
        EXPECT_NEAR(perp.dotProduct(c.v), 0.0, kExact);
    }
}

TEST(TmGeVector, RotateAndTransform) {
    struct Case {
        TmGeVector3d v;
        double angle;
        TmGeVector3d axis;
        TmGeVector3d expected;
    };
    // Only the axis direction matters, not its length: (0,0,-3) turns clockwise seen from +Z. A
    // third of a turn about (1,1,1) cycles the axes, taking Z to X.
    const Case cases[] = {
        {{1, 0, 0}, kPi / 2, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, kPi / 2, {0, 0, -3}, {0, -1, 0}},
        {{1, 1, 0}, kPi, {1, 0, 0}, {1, -1, 0}},
        {{0, 0, 1}, 2 * kPi / 3, {1, 1, 1}, {1, 0, 0}},
        {{1, 0, 0}, 1.0, {1, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, 1.0, {0, 0, 0}, {1, 0, 0}},  // no axis: unchanged
    };
    for (const Case& c : cases) {
        TmGeVector3d v = c.v;
        EXPECT_TRUE(Near(v.rotateBy(c.angle, c.axis), c.expected));
    }
    // A vector takes the linear part of a matrix only.
    TmGeVector3d v(1, 0, 0);
    // Neither the centre (5,5,5) nor the shift (7,8,9) may show in the result; only the quarter
    // turn does.
    v.transformBy(TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis, TmGePoint3d(5, 5, 5)) *
                  TmGeMatrix3d::translation(TmGeVector3d(7, 8, 9)));
    EXPECT_TRUE(Near(v, TmGeVector3d(0, 1, 0)));
}

TEST(TmGeVector, DirectionTestsAndTheirBoundaries) {
    struct Case {
        const char* name;
        // Worked out while the table is built, so the loop below only compares.
        bool actual;
        bool expected;
    };
    const TmGeVector3d x(1, 0, 0);
    const TmGeVector3d zero;
    // Parallelism is judged by the sine of the angle, so lengths and opposite senses don't matter.
    // For (1, 1e-4, 0) the sine falls just under 1e-4 and passes. A zero vector has no direction
    // and fails both direction tests, even though its sine would be zero.
    const Case cases[] = {
        {"antiparallel is parallel", x.isParallelTo(TmGeVector3d(-2, 0, 0)), true},
        {"sine 1e-4 is parallel", x.isParallelTo(TmGeVector3d(1, 1e-4, 0)), true},
        {"sine 1.001e-4 is not", x.isParallelTo(TmGeVector3d(1, 1.001e-4, 0)), false},
        {"sine 1e-6 is not parallel at fine tolerance", x.isParallelTo(TmGeVector3d(1, 1e-6, 0), kFine), false},
        {"zero is parallel to nothing", zero.isParallelTo(x), false},
        {"codirectional", x.isCodirectionalTo(TmGeVector3d(3, 0, 0)), true},
        {"antiparallel is not codirectional", x.isCodirectionalTo(TmGeVector3d(-1, 0, 0)), false},
        {"zero is codirectional to nothing", x.isCodirectionalTo(zero), false},
        {"zero length at boundary", TmGeVector3d(0, 1e-4, 0).isZeroLength(), true},
        {"zero length above", TmGeVector3d(0, 1.0001e-4, 0).isZeroLength(), false},
        {"unit length within", TmGeVector3d(0, 0, 1.00005).isUnitLength(), true},
        {"unit length beyond", TmGeVector3d(0, 0, 1.0002).isUnitLength(), false},
        {"equal at boundary", x.isEqualTo(TmGeVector3d(1, 0.0001, 0)), true},
        {"equal beyond", x.isEqualTo(TmGeVector3d(1, 0.0002, 0)), false},
        {"exact inequality", TmGeVector3d(1, 0, 0) == TmGeVector3d(1, 1e-300, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(TmGeElements, ConstructCopyAndDestructPointRuns) {
    // Raw bytes hold no objects yet, so alignas is needed to make them valid storage for points.
    alignas(TmGePoint3d) unsigned char storage[3 * sizeof(TmGePoint3d)];
    // Filling with non-zero bytes ensures that the zeros found later come from construction and
    // not from memory that happened to be clear.
    std::memset(storage, 0xFC, sizeof storage);
    auto* points = reinterpret_cast<TmGePoint3d*>(storage);
    TrmConstructElements(points, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[i], TmGePoint3d::kOrigin);
    const TmGePoint3d source[2] = {{1, 2, 3}, {4, 5, 6}};
    // Copies into elements 1 and 2, so points[2] receives source[1].
    TrmCopyElements(points + 1, source, 2);
    EXPECT_EQ(points[2], TmGePoint3d(4, 5, 6));
    TrmDestructElements(points, 3);
    TrmConstructElements(points, 0);  // nothing to do

    TmGeVector3d vectors[2] = {{1, 1, 1}, {2, 2, 2}};
    // Constructing over vectors that already hold values resets them to zero.
    TrmConstructElements(vectors, 2);
    EXPECT_EQ(vectors[1], TmGeVector3d());
    const TmGeVector3d axes[2] = {TmGeVector3d::kXAxis, TmGeVector3d::kYAxis};
    TrmCopyElements(vectors, axes, 2);
    EXPECT_EQ(vectors[1], TmGeVector3d::kYAxis);
    TrmDestructElements(vectors, 2);
}

}  // namespace
