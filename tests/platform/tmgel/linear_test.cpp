// Lines, segments and rays.
#include "expect.h"

using namespace tmgeltest;

namespace {

// Builds lines, segments and rays from simple coordinates and compares what they report with
// numbers worked out by hand. Intersections are driven by a table of base-class references, so
// different pairs of classes go through the same call. The later tests change entities in steps,
// and each expectation there depends on the changes before it. This constant is the one value the
// tests share: a tolerance much finer than the default, for pairs whose result depends on the
// tolerance.
const TmGeTol kFine(1e-8, 1e-8);

TEST(TmGeLinear, SegmentAndLineBasics) {
    // The ends differ by (3,4,0), which gives the length 5 and the direction (0.6,0.8,0) without a
    // square root that rounds.
    const TmGeLineSeg3d seg(TmGePoint3d(1, 1, 1), TmGePoint3d(4, 5, 1));
    EXPECT_EQ(seg.startPoint(), TmGePoint3d(1, 1, 1));
    EXPECT_EQ(seg.endPoint(), TmGePoint3d(4, 5, 1));
    EXPECT_EQ(seg.midPoint(), TmGePoint3d(2.5, 3, 1));
    EXPECT_EQ(seg.length(), 5.0);
    // A segment's parameter runs from 0 to 1 over its whole length, so this part is (0.6 - 0.2) *
    // 5 = 2.
    EXPECT_NEAR(seg.length(0.2, 0.6), 2.0, kExact);
    EXPECT_TRUE(Near(seg.direction(), TmGeVector3d(0.6, 0.8, 0)));
    EXPECT_EQ(seg.evalPoint(0.5), seg.midPoint());
    const TmGeLineSeg3d fresh;
    EXPECT_EQ(fresh.startPoint(), TmGePoint3d::kOrigin);
    EXPECT_EQ(fresh.endPoint(), TmGePoint3d(1, 0, 0));

    // A line's direction is brought to unit length, so its parameter measures distance:
    // evalPoint(2) is 2 units along, not 2 * 3.
    const TmGeLine3d line(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 3, 0));
    EXPECT_EQ(line.direction(), TmGeVector3d(0, 1, 0));
    EXPECT_EQ(line.evalPoint(2), TmGePoint3d(0, 2, 0));
    EXPECT_TRUE(TmGeLine3d().isEqualTo(TmGeLine3d::kXAxis));
    // Lines are equal when they cover the same points. Both run along Y through x = 1, z = 0,
    // although their base points differ.
    EXPECT_TRUE(TmGeLine3d(TmGePoint3d(1, 1, 0), TmGePoint3d(1, 5, 0)).isEqualTo(TmGeLine3d(TmGePoint3d(1, 9, 0), TmGeVector3d::kYAxis)));
    // A degenerate segment has no direction.
    EXPECT_EQ(TmGeLineSeg3d(TmGePoint3d(2, 2, 2), TmGePoint3d(2, 2, 2)).direction(), TmGeVector3d());
}

TEST(TmGeLinear, Intersections) {
    // at is used only when meets is true. a and b refer to the locals below, which must outlive
    // the table.
    struct Case {
        const char* name;
        const TmGeLinearEnt3d& a;
        const TmGeLinearEnt3d& b;
        TmGeTol tol;
        bool meets;
        TmGePoint3d at;
    };
    const TmGeLineSeg3d diagonal(TmGePoint3d(0, 0, 0), TmGePoint3d(2, 2, 0));
    const TmGeLineSeg3d antiDiagonal(TmGePoint3d(0, 2, 0), TmGePoint3d(2, 0, 0));
    const TmGeLine3d xAxis = TmGeLine3d::kXAxis;
    // Runs against the X axis and has length 2, so the parallel check must not depend on the sense
    // or length of the direction.
    const TmGeLine3d xShifted(TmGePoint3d(0, 1, 0), TmGeVector3d(-2, 0, 0));
    const TmGeLine3d yAbove(TmGePoint3d(0, 0, 1), TmGeVector3d::kYAxis);
    const TmGeLine3d yJustAbove(TmGePoint3d(0, 0, 1e-6), TmGeVector3d::kYAxis);
    const TmGeLineSeg3d unit(TmGePoint3d(0, 0, 0), TmGePoint3d(1, 0, 0));
    const TmGeLineSeg3d farUpright(TmGePoint3d(2, -1, 0), TmGePoint3d(2, 1, 0));
    const TmGeLine3d farUprightLine(TmGePoint3d(2, -1, 0), TmGeVector3d::kYAxis);
    const TmGeLineSeg3d touching(TmGePoint3d(1, 0, 0), TmGePoint3d(1, 1, 0));
    // The unit segment ends at x = 1. A gap of 0.00005 is accepted at the default tolerance and
    // one of 0.0002 is not.
    const TmGeLineSeg3d gapWithin(TmGePoint3d(1.00005, -1, 0), TmGePoint3d(1.00005, 1, 0));
    const TmGeLineSeg3d gapBeyond(TmGePoint3d(1.0002, -1, 0), TmGePoint3d(1.0002, 1, 0));
    const TmGeRay3d ray(TmGePoint3d::kOrigin, TmGeVector3d::kXAxis);
    const TmGeLine3d behind(TmGePoint3d(-1, 0, 0), TmGeVector3d::kYAxis);
    const TmGeLine3d ahead(TmGePoint3d(1, 5, 0), TmGeVector3d::kYAxis);
    // The line falls by 1e-5 for each unit of x, so from y = 1 it reaches the X axis at x = 1 /
    // 1e-5 = 100000.
    const TmGeLine3d nearlyParallel(TmGePoint3d(0, 1, 0), TmGeVector3d(1, -1e-5, 0));
    const TmGeLineSeg3d point(TmGePoint3d(1, 0, 0), TmGePoint3d(1, 0, 0));
    const Case cases[] = {
        {"crossing segments", diagonal, antiDiagonal, TmGeTol(), true, {1, 1, 0}},
        {"parallel lines", xAxis, xShifted, TmGeTol(), false, {}},
        {"skew lines", xAxis, yAbove, TmGeTol(), false, {}},
        {"skew by 1e-6 meet at the general tolerance", xAxis, yJustAbove, TmGeTol(), true, {0, 0, 0}},
        {"skew by 1e-6 miss at the fine tolerance", xAxis, yJustAbove, kFine, false, {}},
        {"segments short of each other", unit, farUpright, TmGeTol(), false, {}},
        {"segment short of a line", unit, farUprightLine, TmGeTol(), false, {}},
        {"line beyond the segment's end", xAxis, farUpright, TmGeTol(), true, {2, 0, 0}},
        {"segments sharing an end", unit, touching, TmGeTol(), true, {1, 0, 0}},
        {"gap within tolerance", unit, gapWithin, TmGeTol(), true, {1.00005, 0, 0}},
        {"gap beyond tolerance", unit, gapBeyond, TmGeTol(), false, {}},
        {"behind a ray", ray, behind, TmGeTol(), false, {}},
        {"ahead of a ray", ray, ahead, TmGeTol(), true, {1, 0, 0}},
        {"1e-5 rad is parallel at the general tolerance", xAxis, nearlyParallel, TmGeTol(), false, {}},
        {"1e-5 rad meets far away at the fine tolerance", xAxis, nearlyParallel, kFine, true, {1e5, 0, 0}},
        {"degenerate segment", point, farUprightLine, TmGeTol(), false, {}},
    };
    for (const Case& c : cases) {
        // A marker value that no row expects. When the entities do not meet, intersectWith must
        // leave the point untouched, and the check below looks for (7,7,7) again.
        TmGePoint3d at(7, 7, 7);
        EXPECT_EQ(c.a.intersectWith(c.b, at, c.tol), c.meets) << c.name;
        // Looser than kExact because of the meeting point at x = 100000, where neighbouring
        // doubles are already about 1.5e-11 apart.
        EXPECT_TRUE(Near(at, c.meets ? c.at : TmGePoint3d(7, 7, 7), 1e-9)) << c.name;
    }
}

TEST(TmGeLinear, ParallelColinearOnAndClosest) {
    const TmGeLineSeg3d seg(TmGePoint3d(0, 0, 0), TmGePoint3d(1, 0, 0));
    // Opposite directions still count as parallel, and likewise as colinear on the next line.
    EXPECT_TRUE(seg.isParallelTo(TmGeLine3d(TmGePoint3d(0, 5, 0), TmGeVector3d(-1, 0, 0))));
    EXPECT_TRUE(seg.isColinearTo(TmGeLine3d(TmGePoint3d(5, 0, 0), TmGeVector3d(-1, 0, 0))));
    EXPECT_FALSE(seg.isColinearTo(TmGeLine3d(TmGePoint3d(5, 1e-3, 0), TmGeVector3d(-1, 0, 0))));
    EXPECT_FALSE(seg.isParallelTo(TmGeLine3d::kYAxis));

    struct Case {
        TmGePoint3d p;
        bool on;
    };
    // The tolerance applies past the ends as well as sideways: 1.00005 is on the segment and
    // 1.0002 is not. The point at x = -0.5 lies on the same endless line but before the start, so
    // it is off.
    const Case cases[] = {{{0.5, 0, 0}, true},      {{1.00005, 0, 0}, true}, {{1.0002, 0, 0}, false},
                          {{0.5, 1e-4, 0}, true},   {{0.5, 2e-4, 0}, false}, {{-0.5, 0, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(seg.isOn(c.p), c.on) << c.p.x << " " << c.p.y;
    // The foot of the perpendicular from (2,1,0) is at x = 2, past the segment's end, so the end
    // is returned. The endless line returns the foot itself, and the ray below stops at its
    // origin.
    EXPECT_EQ(seg.closestPointTo(TmGePoint3d(2, 1, 0)), TmGePoint3d(1, 0, 0));
    EXPECT_EQ(TmGeLine3d::kXAxis.closestPointTo(TmGePoint3d(2, 1, 0)), TmGePoint3d(2, 0, 0));
    EXPECT_EQ(TmGeRay3d().closestPointTo(TmGePoint3d(-2, 1, 0)), TmGePoint3d::kOrigin);
}

TEST(TmGeLinear, ReverseIntervalAndTransform) {
    TmGeLineSeg3d seg(TmGePoint3d(0, 0, 0), TmGePoint3d(4, 0, 0));
    TmGeInterval interval;
    seg.getInterval(interval);
    EXPECT_TRUE(interval.isBounded());
    EXPECT_EQ(interval.upperBound(), 1.0);
    // Trims the segment: 0.25 * 4 = 1 and 0.75 * 4 = 3 become the new ends. The reversal that
    // follows then swaps these trimmed ends, not the first ones.
    EXPECT_TRUE(seg.setInterval(TmGeInterval(0.25, 0.75)));
    EXPECT_EQ(seg.startPoint(), TmGePoint3d(1, 0, 0));
    EXPECT_EQ(seg.endPoint(), TmGePoint3d(3, 0, 0));
    seg.reverseParam();
    EXPECT_EQ(seg.startPoint(), TmGePoint3d(3, 0, 0));
    EXPECT_EQ(seg.endPoint(), TmGePoint3d(1, 0, 0));

    TmGeLine3d line;
    line.getInterval(interval);
    EXPECT_FALSE(interval.isBoundedBelow() || interval.isBoundedAbove());
    // A line stays endless, so it refuses a bounded range and returns false.
    EXPECT_FALSE(line.setInterval(TmGeInterval(0, 1)));
    line.reverseParam();
    EXPECT_EQ(line.direction(), TmGeVector3d(-1, 0, 0));
    TmGeRay3d ray(TmGePoint3d(1, 2, 3), TmGeVector3d(0, 0, 2));
    ray.getInterval(interval);
    EXPECT_TRUE(interval.isBoundedBelow() && !interval.isBoundedAbove());
    // Unlike the line above, the ray keeps its direction when reversed. The value read back is the
    // given (0,0,2) at unit length.
    ray.reverseParam();
    EXPECT_EQ(ray.direction(), TmGeVector3d(0, 0, 1));

    // The right factor acts first: a move by 5 along Y, then a turn about a slanted axis that
    // misses the origin.
    const TmGeMatrix3d m = TmGeMatrix3d::rotation(1.1, TmGeVector3d(1, -1, 2), TmGePoint3d(3, 0, 1)) *
                           TmGeMatrix3d::translation(TmGeVector3d(0, 5, 0));
    const TmGeLinearEnt3d* originals[] = {&seg, &line, &ray};
    for (const TmGeLinearEnt3d* original : originals) {
        // Works on a copy so that the original remains as the value to return to. The test owns
        // the copy and deletes it at the end of each pass.
        TmGeEntity3d* moved = original->copy();
        moved->transformBy(m);
        EXPECT_FALSE(moved->isEqualTo(*original));
        moved->transformBy(m.inverse());
        // Going there and back leaves rounding errors, so the comparison allows 1e-12 instead of
        // asking for equal bits.
        EXPECT_TRUE(moved->isEqualTo(*original, TmGeTol(1e-12, 1e-12)));
        delete moved;
    }
    TmGeLineSeg3d turned(TmGePoint3d(1, 0, 0), TmGePoint3d(2, 0, 0));
    turned.transformBy(TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis));
    EXPECT_TRUE(Near(turned.startPoint(), TmGePoint3d(0, 1, 0)));
    EXPECT_TRUE(Near(turned.endPoint(), TmGePoint3d(0, 2, 0)));
    // Adds to the quarter turn: the end went from (2,0,0) to (0,2,0) and now goes to (1,3,1).
    turned.translateBy(TmGeVector3d(1, 1, 1));
    EXPECT_TRUE(Near(turned.endPoint(), TmGePoint3d(1, 3, 1)));
}

}  // namespace
