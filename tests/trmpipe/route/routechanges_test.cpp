// Change records of route edits as the editing sees them: an undone erasure brings the segment
// back with its dimension, a redone one takes both away again.
#include <string>
#include <vector>

#include "routeedit_test_support.h"

using namespace routeedit;

namespace {

using P = TmGePoint3d;

class RouteChangesTest : public RouteEditTest {};

TEST_F(RouteChangesTest, ErasedSegmentsComeBackWithTheirDimensions) {
    const INT a = Point(P(0, 100, 0)), b = Point(P(0, 0, 0)), c = Point(P(100, 0, 0));
    const INT first = Line(a, b), second = Line(b, c);
    Route().UpdateAllDimensions();
    const RouteDimensionKey key{first, second, b};
    RouteDimension dimension;
    ASSERT_TRUE(Route().GetDimension(key, dimension));

    const CompassState state;
    ASSERT_TRUE(Route().BeginEdit(state, false));
    ASSERT_TRUE(Route().EraseSegment(second));
    ASSERT_TRUE(Route().CommitEdit());
    Route().CheckSegmentEnds();
    EXPECT_FALSE(Route().GetDimension(key, dimension));

    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(Segment(second).startPointId, b);
    EXPECT_TRUE(Route().GetDimension(key, dimension)) << "the segment came back as inserted";
    EXPECT_TRUE(ConnectedAndTangent());

    ASSERT_TRUE(Route().Redo(state));
    TmRouteSegment gone;
    EXPECT_FALSE(Route().GetSegment(second, gone));
    EXPECT_FALSE(Route().GetDimension(key, dimension));
}

TEST_F(RouteChangesTest, AnEditUndoneAsOneStep) {
    const Built built = Polyline({P(0, 0, 0), P(150, 0, 0), P(150, 100, 0)}, {0, 20, 0});
    const std::string before = routetest::DescribeTables(Route());
    ASSERT_TRUE(ApplyLength(built.segments.front(), 3, 110));
    const std::string after = routetest::DescribeTables(Route());
    const CompassState state;
    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), before);
    ASSERT_TRUE(Route().Redo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), after);
}

// A step whose first state of an element is the step before's last one keeps no copy of it:
// the point moved in three steps, one of them redone and changed again after, and once moved
// between steps where no step records it, walks back and forth to the tables each step left.
TEST_F(RouteChangesTest, AFirstStateSharedWithTheStepBeforeIsGivenBackByEveryWalk) {
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0)), c = Point(P(100, 100, 0));
    Line(a, b);
    Line(b, c);
    const CompassState state;
    auto move = [&](double x, bool recorded) {
        TmRoutePoint point;
        ASSERT_TRUE(Route().GetPoint(b, point));
        point.SetPosition(P(x, 0, 0));
        if (recorded) {
            ASSERT_TRUE(Route().BeginEdit(state, false));
        }
        ASSERT_TRUE(Route().UpdatePoint(b, point));
        if (recorded) {
            ASSERT_TRUE(Route().CommitEdit());
        }
    };
    auto firstStateShared = [&] {
        const RouteChangeSet& step = Route().GetCurrentChanges();
        return step.points.GetSize() == 1 && step.points.ElementAt(0).sharedBefore && step.pointsBefore.GetSize() == 0;
    };
    std::vector<std::string> tables{routetest::DescribeTables(Route())};
    move(110, true);
    EXPECT_FALSE(firstStateShared()) << "no step before";
    tables.push_back(routetest::DescribeTables(Route()));
    move(120, true);
    EXPECT_TRUE(firstStateShared());
    tables.push_back(routetest::DescribeTables(Route()));
    // Undone and redone, the step before is again the one the next step shares.
    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), tables[1]);
    ASSERT_TRUE(Route().Redo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), tables[2]);
    move(130, true);
    EXPECT_TRUE(firstStateShared()) << "the redone step's last state";
    tables.push_back(routetest::DescribeTables(Route()));
    // Moved where no step sees it: the next step's first state is its own.
    move(135, false);
    const std::string unrecorded = routetest::DescribeTables(Route());
    move(140, true);
    EXPECT_FALSE(firstStateShared()) << "the point moved since the step before";
    const std::string last = routetest::DescribeTables(Route());

    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), unrecorded);
    for (INT i = 3; i > 0; --i) {
        ASSERT_TRUE(Route().Undo(state));
        EXPECT_EQ(routetest::DescribeTables(Route()), tables[static_cast<std::size_t>(i - 1)]) << "undone to step " << i - 1;
    }
    for (INT i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Route().Redo(state));
        EXPECT_EQ(routetest::DescribeTables(Route()), tables[static_cast<std::size_t>(i)]) << "redone to step " << i;
    }
    ASSERT_TRUE(Route().Redo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), last);
    // A step made after an undo drops the steps undone; the step it follows was not the last one
    // committed, so its first state is a copy.
    ASSERT_TRUE(Route().Undo(state));
    ASSERT_TRUE(Route().Undo(state));
    move(150, true);
    EXPECT_FALSE(firstStateShared());
    move(160, true);
    EXPECT_TRUE(firstStateShared());
    ASSERT_TRUE(Route().Undo(state));
    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), tables[2]);
    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(routetest::DescribeTables(Route()), tables[1]);
}

}  // namespace
