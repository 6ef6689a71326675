// Grip editing of a pipe's plan path: the grip search, drags along and across a grip's guide,
// the minimum straight, and new bend radii.
#include "pipe_test_support.h"

using namespace pipetest;

namespace {

class PipeEdit : public PipeTest {
protected:
    // The path is an L whose corner at (200, 0) is rounded with radius 30. At a right angle the
    // tangent length equals the radius, so the bend runs from (170, 0) to (200, 30), and these two
    // points are the grips 0 and 1 of the tests below.
    TObjPtr<CManipulationTools> OneBend() {
        m_part = MakePipe(P(), V(1, 0, 0), P(200, 200, 0), V(0, -1, 0));
        WritePath(m_part, 3, {{0, 0, 0, 0}, {200, 0, 0, 30}, {200, 200, 0, 0}});
        TObjPtr<CManipulationTools> tools = Open(m_part);
        EXPECT_EQ(tools->ReadPath(), S_OK);
        return tools;
    }
    // Flattens the path to plain numbers, so a comparison before and after an edit is exact, with
    // no tolerance for a point that was moved and put back.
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
    // One bend has two grips, so index 2 is the first one past the end.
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
    // Radius 20 at the right angle gives tangent length 20: the bend starts at 200 - 20 = 180 on
    // the first straight and ends at y = 20 on the second.
    EXPECT_NEAR(double(start.x), 180, 1e-9);
    EXPECT_NEAR(double(start.y), 0, 1e-9);
    EXPECT_DOUBLE_EQ(double(start.radius), 20.0);
    EXPECT_NEAR(double(end.x), 200, 1e-9);
    EXPECT_NEAR(double(end.y), 20, 1e-9);
    EXPECT_GT(double(start.bulge), 0);
}

TEST_F(PipeEdit, DraggingAlongTheStraightGrowsTheBend) {
    TObjPtr<CManipulationTools> tools = OneBend();
    // The grip goes from x = 170 to 160, which makes the tangent length 40 and therefore the
    // radius 40.
    ASSERT_EQ(tools->MovePathPoint(0, V(-10, 0, 0), nullptr), S_OK);
    EXPECT_NEAR(double(tools->m_PlanPathM2.ElementAt(1).x), 160, 1e-9);
    EXPECT_NEAR(double(tools->m_PlanPathM2.ElementAt(1).radius), 40, 1e-9);
}

}  // namespace
