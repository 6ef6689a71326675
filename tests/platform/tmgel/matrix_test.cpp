// Matrices: storage order, products, the standard transformations and their inverses.
#include <cstring>
#include <type_traits>

#include "expect.h"

using namespace tmgeltest;

namespace {

// Checks matrices by moving points with them and by comparing whole matrices, exactly where the
// arithmetic does not round and through Near elsewhere. FromValues writes matrices out as sixteen
// numbers and relies on the size asserted here, which leaves no room for anything besides the
// entries. The first two tests settle the conventions that the later ones build on: translation in
// the last column, and the right factor applied first. The last two cover both outcomes of
// inverse().
static_assert(sizeof(TmGeMatrix3d) == 16 * sizeof(double));
static_assert(std::is_standard_layout_v<TmGeMatrix3d>);

// Takes the numbers row by row. The parameter is a reference to an array of exactly 16, so a
// longer list does not compile, while a shorter one would be filled up with zeros.
TmGeMatrix3d FromValues(const double (&values)[16]) {
    TmGeMatrix3d m;
    std::memcpy(m.entry, values, sizeof values);
    return m;
}

TEST(TmGeMatrix, StorageOrderIsRowByRowWithTranslationInTheLastColumn) {
    EXPECT_EQ(TmGeMatrix3d(), TmGeMatrix3d::kIdentity);
    // The 5, 6 and 7 are the fourth number of their rows, which makes them the last column.
    const TmGeMatrix3d m = FromValues({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1});
    EXPECT_EQ(m, TmGeMatrix3d::translation(TmGeVector3d(5, 6, 7)));
    EXPECT_EQ(Moved(TmGePoint3d(1, 1, 1), m), TmGePoint3d(6, 7, 8));
    TmGeMatrix3d copy;
    copy = m;
    // Compares bytes, which is stricter than ==, since 0.0 and -0.0 would differ here.
    EXPECT_EQ(std::memcmp(copy.entry, m.entry, sizeof m.entry), 0);
}

TEST(TmGeMatrix, ProductAppliesTheRightFactorFirst) {
    const TmGeMatrix3d turn = TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis);
    const TmGeMatrix3d move = TmGeMatrix3d::translation(TmGeVector3d(1, 2, 3));
    // With the turn first, (1,0,0) goes to (0,1,0) and then to (1,3,3). With the move first, on
    // the next line, it goes to (2,2,3) and then to (-2,2,3).
    EXPECT_TRUE(Near(Moved(TmGePoint3d(1, 0, 0), move * turn), TmGePoint3d(1, 3, 3)));
    EXPECT_TRUE(Near(Moved(TmGePoint3d(1, 0, 0), turn * move), TmGePoint3d(-2, 2, 3)));
    const TmGeMatrix3d a = FromValues({1, 2, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    const TmGeMatrix3d b = FromValues({0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    // Small whole numbers multiply without rounding, so == is fair. The last entry of the first
    // row, for example, is 1*0 + 2*2 + 0*3 + 1*1 = 5.
    EXPECT_EQ(a * b, FromValues({2, 1, 0, 5, 1, 0, 0, 2, 0, 0, 2, 6, 0, 0, 0, 1}));
    TmGeMatrix3d c = a;
    // Multiplies on the right, so b acts before what c already held.
    c *= b;
    EXPECT_EQ(c, a * b);
}

TEST(TmGeMatrix, RotationAboutAnAxisThroughAPoint) {
    struct Case {
        double angle;
        TmGeVector3d axis;
        TmGePoint3d center;
        TmGePoint3d point;
        TmGePoint3d expected;
    };
    // Axes need not have unit length. A third of a turn about (1,1,1) carries X to Y, so the point
    // one step along X from the center lands one step along Y, at (1,2,1).
    const Case cases[] = {
        {kPi / 2, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
        {kPi / 2, {0, 0, 1}, {1, 0, 0}, {1, 0, 5}, {1, 0, 5}},  // points of the axis stay
        {-kPi / 2, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {kPi, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {2 * kPi / 3, {1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {1, 2, 1}},
        {kPi / 2, {0, 0, 0}, {3, 3, 3}, {1, 2, 3}, {1, 2, 3}},  // no axis: identity
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Moved(c.point, TmGeMatrix3d::rotation(c.angle, c.axis, c.center)), c.expected));
        TmGeMatrix3d m;
        // Starts from a translation to show that setToRotation replaces the old contents instead
        // of adding to them.
        m.setToTranslation(TmGeVector3d(9, 9, 9));
        EXPECT_EQ(m.setToRotation(c.angle, c.axis, c.center), TmGeMatrix3d::rotation(c.angle, c.axis, c.center));
    }
}

TEST(TmGeMatrix, AlignCoordSysUsesTargetAxesAsGiven) {
    const TmGePoint3d o;
    const TmGeVector3d x = TmGeVector3d::kXAxis, y = TmGeVector3d::kYAxis, z = TmGeVector3d::kZAxis;
    // Target axes of length 2: the map scales by 2.
    const TmGeMatrix3d toScaled =
        TmGeMatrix3d::alignCoordSys(o, x, y, z, TmGePoint3d(10, 0, 0), TmGeVector3d(0, 2, 0), TmGeVector3d(-2, 0, 0),
                                    TmGeVector3d(0, 0, 2));
    // The coordinates are measured along the target axes from the target origin: (10,0,0) +
    // (0,2,0) + (-2,0,0) + (0,0,2) = (8,2,2).
    EXPECT_TRUE(Near(Moved(TmGePoint3d(1, 1, 1), toScaled), TmGePoint3d(8, 2, 2)));
    // From a local frame onto the world: local coordinates of a world point.
    const TmGeMatrix3d toLocal = TmGeMatrix3d::alignCoordSys(TmGePoint3d(10, 0, 0), y, -x, z, o, x, y, z);
    EXPECT_TRUE(Near(Moved(TmGePoint3d(10, 1, 0), toLocal), TmGePoint3d(1, 0, 0)));
    // Seen from (10,0,0) the point is at (-1,0,3). That is one step along the second axis, -X, and
    // three along Z.
    EXPECT_TRUE(Near(Moved(TmGePoint3d(9, 0, 3), toLocal), TmGePoint3d(0, 1, 3)));
    // Dependent from-axes leave the move of the origin alone.
    const TmGeMatrix3d dependent = TmGeMatrix3d::alignCoordSys(TmGePoint3d(1, 1, 1), x, x * 2.0, z,
                                                               TmGePoint3d(2, 2, 2), y, z, x);
    // x and 2x span no volume, so no map of axes exists. What remains is the step between origins,
    // from (1,1,1) to (2,2,2).
    EXPECT_EQ(dependent, TmGeMatrix3d::translation(TmGeVector3d(1, 1, 1)));
    TmGeMatrix3d set;
    EXPECT_EQ(set.setToAlignCoordSys(o, x, y, z, TmGePoint3d(10, 0, 0), TmGeVector3d(0, 2, 0), TmGeVector3d(-2, 0, 0),
                                     TmGeVector3d(0, 0, 2)),
              toScaled);
}

TEST(TmGeMatrix, MirroringInAPlane) {
    const TmGeMatrix3d m = TmGeMatrix3d::mirroring(TmGePlane(TmGePoint3d(0, 0, 1), TmGeVector3d::kZAxis));
    // The plane lies at z = 1, so z = 3 goes to 2*1 - 3 = -1.
    EXPECT_TRUE(Near(Moved(TmGePoint3d(1, 2, 3), m), TmGePoint3d(1, 2, -1)));
    EXPECT_TRUE(Near(m * m, TmGeMatrix3d::kIdentity));
    // This normal describes the plane x = y, and mirroring in it swaps the two coordinates.
    const TmGeMatrix3d diagonal = TmGeMatrix3d::mirroring(TmGePlane(TmGePoint3d::kOrigin, TmGeVector3d(1, -1, 0)));
    EXPECT_TRUE(Near(Moved(TmGePoint3d(3, 0, 7), diagonal), TmGePoint3d(0, 3, 7)));
}

TEST(TmGeMatrix, InverseUndoesEachTransformation) {
    const TmGeMatrix3d cases[] = {
        TmGeMatrix3d::translation(TmGeVector3d(1, -2, 3)),
        TmGeMatrix3d::rotation(0.7, TmGeVector3d(1, 2, 3), TmGePoint3d(-4, 5, 6)) *
            TmGeMatrix3d::translation(TmGeVector3d(100, 0, -50)),
        TmGeMatrix3d::alignCoordSys(TmGePoint3d(1, 2, 3), TmGeVector3d(1, 1, 0), TmGeVector3d(0, 1, 1),
                                    TmGeVector3d(1, 0, 1), TmGePoint3d(-3, 0, 8), TmGeVector3d(0, 0, 3),
                                    TmGeVector3d(2, 0, 0), TmGeVector3d(0, 0.5, 0)),
        TmGeMatrix3d::mirroring(TmGePlane(TmGePoint3d(1, 1, 1), TmGeVector3d(1, 2, 2))),
        FromValues({0, 0, 2, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}),  // needs row exchanges
    };
    const TmGePoint3d probe(0.3, -7, 12);
    for (const TmGeMatrix3d& m : cases) {
        TmGeMatrix3d inv;
        // Stops the test on failure, since the checks below would say nothing about an inverse
        // that was not found.
        ASSERT_TRUE(m.inverse(inv));
        EXPECT_FALSE(m.isSingular());
        // The product is tested in both orders, and the probe point then makes the round trip with
        // a wider tolerance, as its coordinates and the moves are larger than 1.
        EXPECT_TRUE(Near(m * inv, TmGeMatrix3d::kIdentity, 1e-12));
        EXPECT_TRUE(Near(inv * m, TmGeMatrix3d::kIdentity, 1e-12));
        EXPECT_TRUE(Near(Moved(Moved(probe, m), inv), probe, 1e-11));
        EXPECT_EQ(m.inverse(), inv);
    }
    // Hand-computed: scale (2, 4, 8) then move (1, 2, 3).
    const TmGeMatrix3d scaled = FromValues({2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1});
    // Undoing x' = 2x + 1 gives x = 0.5x' - 0.5, and the other rows follow the same way. The
    // scales are powers of two, so the result is exact.
    EXPECT_EQ(scaled.inverse(), FromValues({0.5, 0, 0, -0.5, 0, 0.25, 0, -0.5, 0, 0, 0.125, -0.375, 0, 0, 0, 1}));
}

TEST(TmGeMatrix, SingularInverseIsTheIdentity) {
    // The last matrix has a determinant of 1e-13, not zero, and must still count as singular.
    const TmGeMatrix3d cases[] = {
        FromValues({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        FromValues({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1}),  // flattens Z
        FromValues({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}),  // dependent rows
        FromValues({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-13, 0, 0, 0, 0, 1}),
    };
    for (const TmGeMatrix3d& m : cases) {
        // Starts from something other than the identity, to prove that a failed inverse()
        // overwrites its output and does not merely leave it alone.
        TmGeMatrix3d inv = TmGeMatrix3d::translation(TmGeVector3d(1, 1, 1));
        EXPECT_FALSE(m.inverse(inv));
        EXPECT_EQ(inv, TmGeMatrix3d::kIdentity);
        EXPECT_EQ(m.inverse(), TmGeMatrix3d::kIdentity);
        EXPECT_TRUE(m.isSingular());
    }
}

}  // namespace
