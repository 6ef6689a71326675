// Change records of route edits as the editing sees them: an undone erasure brings the segment
// back with its dimension, a redone one takes both away again.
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

}  // namespace
