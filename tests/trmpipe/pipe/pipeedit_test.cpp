// Grip editing of a pipe's plan path: the grip search, drags along and across a grip's guide,
// the minimum straight, and new bend radii.
#include <cmath>
#include <functional>
#include <tuple>

#include "pipe_test_support.h"

using namespace pipetest;

namespace {

class PipeEdit : public PipeTest {
protected:
    // The second straight may run a hair off the first one's square, as a drawn pipe's does.
    TObjPtr<CManipulationTools> OneBend(double endOff = 0) {
        m_part = MakePipe(P(), V(1, 0, 0), P(200 + endOff, 200, 0), V(0, -1, 0));
        WritePath(m_part, 3, {{0, 0, 0, 0}, {200, 0, 0, 30}, {200 + endOff, 200, 0, 0}});
        TObjPtr<CManipulationTools> tools = Open(m_part);
        EXPECT_EQ(tools->ReadPath(), S_OK);
        return tools;
    }
    // Two bends of radius 25: an S (left, then right) or a C (left twice, its last straight
    // slanted so that the outer straights meet on the right, at x = 300).
    TObjPtr<CManipulationTools> TwoBends(bool s) {
        const P end = s ? P(200, 100, 0) : P(0, 150, 0);
        m_part = MakePipe(P(), V(1, 0, 0), end, s ? V(-1, 0, 0) : V(2, -1, 0).normal());
        WritePath(m_part, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {end.x, end.y, 0, 0}});
        TObjPtr<CManipulationTools> tools = Open(m_part);
        EXPECT_EQ(tools->ReadPath(), S_OK);
        return tools;
    }
    static std::vector<double> Coordinates(const CManipulationTools& tools) {
        std::vector<double> values;
        for (INT i = 0; i < tools.m_PlanPathM2.GetSize(); ++i) {
            const TmPathPointM2& e = tools.m_PlanPathM2.GetData()[i];
            values.insert(values.end(), {e.x, e.y, e.radius, e.bulge});
        }
        return values;
    }

    PipePart m_part;
};

TEST_F(PipeEdit, GripsStandForBendEnds) {
    TObjPtr<CManipulationTools> tools = OneBend();
    INT segment = -1, kind = -1;
    ASSERT_EQ(tools->FindPathPoint(0, segment, kind), S_OK);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(kind, 2);
    ASSERT_EQ(tools->FindPathPoint(1, segment, kind), S_OK);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(tools->FindPathPoint(2, segment, kind), E_INVALIDARG);
}

TEST_F(PipeEdit, RefusedDragsLeaveThePlanPath) {
    TObjPtr<CManipulationTools> tools = OneBend();
    const std::vector<double> before = Coordinates(*tools);
    // Across the guide: the projection is the grip itself.
    EXPECT_EQ(tools->MovePathPoint(0, V(0, 40, 0), nullptr), 1);
    EXPECT_EQ(Coordinates(*tools), before);
    EXPECT_EQ(tools->MovePathPoint(2, V(10, 0, 0), nullptr), E_INVALIDARG);
    // The edit limit is RminToDn x Dn = 20: no half diameter, no scale.
    const PathRadiusRequest small{19.0, 1};
    EXPECT_EQ(tools->MovePathPoint(0, V(), &small), 1);
    EXPECT_EQ(Coordinates(*tools), before);
}

TEST_F(PipeEdit, ARadiusRequestRefitsTheBendAlongItsStraights) {
    TObjPtr<CManipulationTools> tools = OneBend();
    const PathRadiusRequest request{20.0, 1};
    ASSERT_EQ(tools->MovePathPoint(0, V(), &request), S_OK);
    const TmPathPointM2& start = tools->m_PlanPathM2.ElementAt(1);
    const TmPathPointM2& end = tools->m_PlanPathM2.ElementAt(2);
    EXPECT_NEAR(double(start.x), 180, 1e-9);
    EXPECT_NEAR(double(start.y), 0, 1e-9);
    EXPECT_DOUBLE_EQ(double(start.radius), 20.0);
    EXPECT_NEAR(double(end.x), 200, 1e-9);
    EXPECT_NEAR(double(end.y), 20, 1e-9);
    EXPECT_GT(double(start.bulge), 0);
}

// Away from the corner the bend grows, towards it the bend shrinks: the sense is the drag's, also
// where rounding leaves the other straight a hair off the square.
TEST_F(PipeEdit, DraggingAlongTheStraightGrowsTheBend) {
    for (double endOff : {0.0, 1e-9, -1e-9}) {
        for (const auto& [drag, x, radius] : {std::tuple{-10.0, 160.0, 40.0}, std::tuple{5.0, 175.0, 25.0}}) {
            TObjPtr<CManipulationTools> tools = OneBend(endOff);
            ASSERT_EQ(tools->MovePathPoint(0, V(drag, 0, 0), nullptr), S_OK) << endOff << " " << drag;
            EXPECT_NEAR(double(tools->m_PlanPathM2.ElementAt(1).x), x, 1e-6) << endOff << " " << drag;
            EXPECT_NEAR(double(tools->m_PlanPathM2.ElementAt(1).radius), radius, 1e-6) << endOff << " " << drag;
        }
    }
}

// Grips of a two-bend path: the start of the first bend, the middle straight's midpoint and
// the end of the second bend. Each accepted edit keeps both ends, the outer directions and a
// tangent chain; converted paths store unsigned bulges, so the S needs its senses read from the
// geometry.
TEST_F(PipeEdit, TwoBendGroupsRefitAroundTheGrip) {
    using Check = std::function<void(const TmPathPointM2*)>;
    const PathRadiusRequest secondRadius{30.0, 2};
    const struct Case {
        const char* name;
        bool s;
        INT grip;
        V drag;
        const PathRadiusRequest* request;
        Check check;
    } cases[] = {
        {"S shortened first straight", true, 0, V(-15, 0, 0), nullptr,
         [](const TmPathPointM2* e) { EXPECT_NEAR(double(e[1].x), 60, 1e-9); }},
        {"S stops at the minimum straight", true, 0, V(-70, 0, 0), nullptr,
         [](const TmPathPointM2* e) { EXPECT_NEAR(double(e[1].x), 20, 1e-9); }},
        {"S end of the last bend", true, 2, V(10, 0, 0), nullptr,
         [](const TmPathPointM2* e) { EXPECT_NEAR(double(e[4].x), 135, 1e-9); }},
        {"S second radius", true, 0, V(), &secondRadius,
         [](const TmPathPointM2* e) {
             EXPECT_DOUBLE_EQ(double(e[3].radius), 30.0);
             EXPECT_LT(double(e[3].bulge), 0);  // the second bend of an S turns the other way
         }},
        {"S middle straight", true, 1, V(10, 0, 0), nullptr,
         [](const TmPathPointM2* e) {
             // Both ends of the middle group slide by the same amount along the parallel straights.
             EXPECT_GT(double(e[1].x), 75);
             EXPECT_NEAR(double(e[1].x) - 75, double(e[4].x) - 125, 1e-9);
         }},
        {"C shortened first straight", false, 0, V(-15, 0, 0), nullptr,
         [](const TmPathPointM2* e) { EXPECT_NEAR(double(e[1].x), 60, 1e-9); }},
        {"C middle straight", false, 1, V(10, 0, 0), nullptr,
         [](const TmPathPointM2* e) { EXPECT_GT(double(e[1].x), 75); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjPtr<CManipulationTools> tools = TwoBends(c.s);
        const TrmArray<TmPathPointM2> before = tools->m_PlanPathM2;
        ASSERT_EQ(tools->MovePathPoint(c.grip, c.drag, c.request), S_OK);
        const TrmArray<TmPathPointM2>& plan = tools->m_PlanPathM2;
        ASSERT_EQ(plan.GetSize(), 6);
        const TmPathPointM2 *e = plan.GetData(), *old = before.GetData();
        const auto point = [](const TmPathPointM2& entry) { return P(entry.x, entry.y, entry.z); };
        EXPECT_TRUE(point(e[0]).isEqualTo(point(old[0])));
        EXPECT_TRUE(point(e[5]).isEqualTo(point(old[5])));
        EXPECT_TRUE((point(e[1]) - point(e[0])).normal().isEqualTo((point(old[1]) - point(old[0])).normal()));
        EXPECT_TRUE((point(e[4]) - point(e[5])).normal().isEqualTo((point(old[4]) - point(old[5])).normal()));
        EXPECT_TRUE(IsTangentChain(plan));
        EXPECT_EQ(tools->m_SelIndex, 0);
        c.check(e);
    }
}

// The C's outer straights meet at x = 300: moving the middle straight past them would make
// them cross: refused, the path kept.
TEST_F(PipeEdit, AMiddleStraightMayNotMakeTheOuterStraightsCross) {
    TObjPtr<CManipulationTools> tools = TwoBends(false);
    const std::vector<double> before = Coordinates(*tools);
    EXPECT_EQ(tools->MovePathPoint(1, V(400, 0, 0), nullptr), 1);
    EXPECT_EQ(Coordinates(*tools), before);
}

}  // namespace
