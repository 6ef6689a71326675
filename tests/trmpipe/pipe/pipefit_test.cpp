// Bend fitting and end chains: two bends between two ends, the riser of a vertical end, the
// elbow, and the full path rebuilt from the plan path.
#include <cmath>

#include "pipe_test_support.h"

using namespace pipetest;

namespace {

using PipeFit = PipeTest;

P PointOf(const TmPathPointM2& e) {
    return P(e.x, e.y, e.z);
}

TEST_F(PipeFit, RiserOfAVerticalEndRisesAndComesBack) {
    PipePart part = MakePipe(P(), V(0, 0, 1), P(300, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->m_MinStraight, 20.0);
    ASSERT_EQ(tools->m_MinBendRadius, 25.0);
    PipeEndPair block;
    block.startDir = V(0, 0, 1);
    block.endDir = V(-1, 0, 0);
    block.startPoint = P();
    block.endPoint = P(300, 0, 0);
    TrmArray<TmPathPointM2> riser;
    ASSERT_EQ(tools->BuildRiser(block, riser), S_OK);
    ASSERT_EQ(riser.GetSize(), 8);
    const double z[] = {0, 90, 115, 115, 90, 25, 0, 0};
    for (INT i = 0; i < 8; ++i)
        EXPECT_NEAR(double(riser.ElementAt(i).z), z[i], 1e-9) << i;
    for (INT i : {1, 3, 5}) {
        EXPECT_DOUBLE_EQ(double(riser.ElementAt(i).radius), 25.0);
        EXPECT_NEAR(std::fabs(riser.ElementAt(i).bulge), std::tan(M_PI / 8), 1e-12);
    }
    EXPECT_DOUBLE_EQ(double(riser.ElementAt(2).bulge), 0.0);

    block.startDir = V(0, 0.6, 0.8);
    block.endDir = V(0, 0.8, 0.6);
    EXPECT_EQ(tools->BuildRiser(block, riser), E_NOTIMPL);
    EXPECT_EQ(tools->BuildElbow(block, riser), E_NOTIMPL);
}

TEST_F(PipeFit, ElbowTurnsAnEndOutOfThePlane) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(300, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    PipeEndPair block;
    block.startDir = V(1, 0, 0);
    block.endDir = V(0, 0, 1);
    block.startPoint = P(0, 0, 50);
    TrmArray<TmPathPointM2> elbow;
    ASSERT_EQ(tools->BuildElbow(block, elbow), S_OK);
    ASSERT_EQ(elbow.GetSize(), 4);
    EXPECT_TRUE(PointOf(elbow.ElementAt(1)).isEqualTo(P(20, 0, 50)));
    EXPECT_TRUE(PointOf(elbow.ElementAt(2)).isEqualTo(P(45, 0, 25)));
    EXPECT_NEAR(double(elbow.ElementAt(1).bulge), std::tan(M_PI / 8), 1e-12);

    TrmArray<TmPathPointM2> raised;
    block.endDir = V(-1, 0, 0);
    block.endPoint = P(300, 0, 0);
    ASSERT_EQ(tools->BuildRaisedEndRiser(block, raised), S_OK);
    EXPECT_EQ(raised.GetSize(), 10);
}

// Two bends turning the same way (a U) and opposite ways (an S, either way round); the fitted
// straights leave and meet the ends in their own directions.
TEST_F(PipeFit, TwoBendsJoinTwoEnds) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(300, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    struct Case {
        const char* name;
        P end;
        V endDir;
        double bulge1, bulge2;
    };
    const Case cases[] = {{"U", P(0, 200, 0), V(1, 0, 0), 1, 1},
                          {"S", P(300, 200, 0), V(-1, 0, 0), 1, -1},
                          {"S turning clockwise first", P(300, -200, 0), V(-1, 0, 0), -1, 1}};
    for (const Case& c : cases) {
        PipeEndPair block;
        block.startPoint = P();
        block.startDir = V(1, 0, 0);
        block.endPoint = c.end;
        block.endDir = c.endDir;
        block.startRadius = block.endRadius = 25;
        block.startLength = block.endLength = 50;
        block.startBulge = c.bulge1;
        block.endBulge = c.bulge2;
        TrmArray<TmPathPointM2> fit;
        ASSERT_FALSE(tools->FitTwoBends(block, fit)) << c.name;
        ASSERT_EQ(fit.GetSize(), 4);
        EXPECT_TRUE(PointOf(fit.ElementAt(0)).isEqualTo(P(50, 0, 0))) << c.name;
        EXPECT_TRUE(PointOf(fit.ElementAt(3)).isEqualTo(c.end + c.endDir * 50)) << c.name;
        EXPECT_EQ(block.startBulge > 0, c.bulge1 > 0) << c.name;
        EXPECT_EQ(block.endBulge > 0, c.bulge2 > 0) << c.name;
        // The middle straight touches both bend circles.
        const P t1 = PointOf(fit.ElementAt(1)), t2 = PointOf(fit.ElementAt(2));
        const P c1(fit.ElementAt(0).cx, fit.ElementAt(0).cy, 0), c2(fit.ElementAt(2).cx, fit.ElementAt(2).cy, 0);
        EXPECT_NEAR(t1.distanceTo(c1), 25, 1e-6);
        EXPECT_NEAR((t2 - t1).dotProduct(t1 - c1), 0, 1e-6);
        EXPECT_NEAR((t2 - t1).dotProduct(t2 - c2), 0, 1e-6);
    }
    // Bulge signs against the geometry's turning sense make the fit fail.
    PipeEndPair wrong;
    wrong.startPoint = P();
    wrong.startDir = V(1, 0, 0);
    wrong.endPoint = P(0, 200, 0);
    wrong.endDir = V(1, 0, 0);
    wrong.startRadius = wrong.endRadius = 25;
    wrong.startLength = wrong.endLength = 50;
    wrong.startBulge = -1;
    wrong.endBulge = -1;
    TrmArray<TmPathPointM2> fit;
    EXPECT_TRUE(tools->FitTwoBends(wrong, fit));
}

// The command's line-arc-line join, which the refit of a joined end plans with too: a straight
// from the origin along X joined to a port whose axis runs along Y, the bend of 25 where they
// meet, each straight at least the least straight (20) or the join is refused as too short.
TEST_F(PipeFit, TheJoinKeepsTheLeastStraightOnBothSidesOfItsBend) {
    const struct {
        P port;
        JoinFault fault;
    } cases[] = {
        {P(100, 100, 0), JoinFault::kNone},
        {P(44, 100, 0), JoinFault::kTooShort},  // 19 before the bend
        {P(100, 44, 0), JoinFault::kTooShort},  // 19 after it
        {P(45, 45, 0), JoinFault::kNone},  // 20 on both sides
        {P(-10, 100, 0), JoinFault::kImpossible},  // the port's axis crosses behind the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.port.x << "," << c.port.y);
        PipeEndPair ends;
        ends.startDir = V(1, 0, 0);
        ends.endPoint = c.port;
        ends.endDir = V(0, -1, 0);
        ends.startRadius = 25;
        LineArcLine join;
        ASSERT_EQ(PlanLineArcLine(ends, 20, join), c.fault);
        if (c.fault != JoinFault::kNone)
            continue;
        EXPECT_TRUE(join.bendStart.isEqualTo(P(c.port.x - 25, 0, 0)));
        EXPECT_TRUE(join.bendEnd.isEqualTo(P(c.port.x, 25, 0)));
    }
}

TEST_F(PipeFit, PathFromPlanAddsChainsOnlyAtVerticalOrRaisedEnds) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    const TrmArray<TmPathPointM2> stored = tools->m_PathM2;
    ASSERT_EQ(tools->BuildPathFromPlan(), S_OK);
    ASSERT_EQ(tools->m_PathM2.GetSize(), stored.GetSize());
    for (INT i = 0; i < stored.GetSize(); ++i)
        EXPECT_TRUE(PointOf(tools->m_PathM2.ElementAt(i)).isEqualTo(PointOf(stored.ElementAt(i)))) << i;

    tools->m_Ends.startDir = V(0, 0, 1);
    ASSERT_EQ(tools->BuildPathFromPlan(), S_OK);
    EXPECT_EQ(tools->m_PathM2.GetSize(), 7 + 2 + 1);
    tools->m_PlanPathM2.RemoveAll();
    EXPECT_EQ(tools->BuildPathFromPlan(), 1);
}

}  // namespace
