// Dimension records and labels: which corners get an angle dimension, which sides of it may
// change under which locks, the texts of the labels, and how dimensions leave with elements.
#include "routeedit_test_support.h"

using namespace routeedit;

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

// Builds small fans and corners of lines, has the route make their angle dimensions, and reads
// back the stored records and the texts drawn in their labels. A dimension is looked up by two
// segments and the point or bend between them. Its label is read from the drawable that the
// recording context made for it, so a manager created inside a test needs that context set before
// its dimensions are updated.
class RouteDimsTest : public RouteEditTest {
protected:
    RouteDimension Dimension(const RouteDimensionKey& key) {
        RouteDimension dimension;
        EXPECT_TRUE(Route().GetDimension(key, dimension));
        return dimension;
    }
    static std::string LabelText(const RouteDimension& dimension) {
        // The cast holds because the test context creates its drawables as FakeDrawable; the text
        // sits in the first entity of the shape.
        auto* label = static_cast<FakeDrawable*>(dimension.label.p);
        return trm::ToUtf8(trm::View(label->shape.ElementAt(0).AsDimArrow()->text));
    }
    // Lines from the origin along the directions, all starting there.
    std::vector<INT> Fan(const std::vector<V>& directions) {
        // The centre is added first and each tip just before its line; AngleTexts counts on this
        // order of ids.
        const INT centre = Point(P(0, 0, 0));
        std::vector<INT> lines;
        for (const V& direction : directions)
            lines.push_back(Line(centre, Point(P(0, 0, 0) + direction * 100.0)));
        m_centre = centre;
        return lines;
    }
    INT m_centre = -1;
};

V Degrees(double angle) {
    const double radians = angle * 3.14159265358979323846 / 180.0;
    return V(std::cos(radians), std::sin(radians), 0);
}

TEST_F(RouteDimsTest, CornersThatGetDimensions) {
    // Opposite lines get no dimension, nor does an angle that is the sum of two others: of the six
    // pairs in 0, 90, 180, 270 the two straight ones drop out and four remain. With five lines
    // none is expected.
    const struct {
        std::vector<double> angles;
        INT dimensions;
    } cases[] = {{{0, 180}, 0}, {{0, 90}, 1}, {{0, 60, 120}, 2}, {{0, 90, 180, 270}, 4}, {{0, 60, 120, 180, 240}, 0}};
    for (const auto& c : cases) {
        // A fresh manager keeps the lines of earlier cases out of the count.
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        std::vector<V> directions;
        for (const double angle : c.angles)
            directions.push_back(Degrees(angle));
        const std::vector<INT> lines = Fan(directions);
        Route().UpdatePointDimensions(m_centre);
        INT found = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            for (size_t j = i + 1; j < lines.size(); ++j) {
                RouteDimension dimension;
                // The key names the later line first, other tests the earlier one, and both find
                // the record: the order of the two segments does not matter to the lookup.
                found += Route().GetDimension(RouteDimensionKey{lines[j], lines[i], m_centre}, dimension) ? 1 : 0;
            }
        }
        EXPECT_EQ(found, c.dimensions) << c.angles.size();
        // A second pass creates nothing new.
        const size_t drawn = m_context.drawables.size();
        Route().UpdatePointDimensions(m_centre);
        // The context still holds the drawables of earlier cases, so only growth of the list shows
        // a label drawn again.
        EXPECT_EQ(m_context.drawables.size(), drawn);
    }
}

TEST_F(RouteDimsTest, TheSumOfTwoAnglesIsLeftOut) {
    const std::vector<INT> lines = Fan({Degrees(0), Degrees(60), Degrees(120)});
    Route().UpdatePointDimensions(m_centre);
    RouteDimension sum;
    EXPECT_FALSE(Route().GetDimension(RouteDimensionKey{lines[0], lines[2], m_centre}, sum));
    EXPECT_DOUBLE_EQ(Dimension(RouteDimensionKey{lines[0], lines[1], m_centre}).scale, 1.0);
    EXPECT_DOUBLE_EQ(Dimension(RouteDimensionKey{lines[1], lines[2], m_centre}).scale, 1.1);
    EXPECT_EQ(LabelText(Dimension(RouteDimensionKey{lines[1], lines[2], m_centre})), "60\u00b0");
}

TEST_F(RouteDimsTest, LocksDecideTheSidesAndTheReference) {
    // Each row puts flags on the two lines and three points of a right angle. Where the low bits
    // come out as 0 the text goes into brackets: locking both lines does it, and so does locking
    // all three points, while locking only the outer points leaves 0x03 | 0x100.
    const struct {
        UINT first, second, a, vertex, c;
        UINT low;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, 0, 0x3f | 0x100, "90\u00b0"},
        {0x4, 0, 0, 0, 0, 0x2a | 0x200, "90\u00b0"},
        {0x4, 0x4, 0, 0, 0, 0, "(90\u00b0)"},
        {0, 0, 0, 0x4, 0, 0x3c | 0x400, "90\u00b0"},
        {0, 0, 0x4, 0, 0x4, 0x03 | 0x100, "90\u00b0"},
        {0, 0, 0x4, 0x4, 0x4, 0, "(90\u00b0)"},
        {0, 0x4, 0x4, 0x4, 0, 0, "(90\u00b0)"},
    };
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const INT a = Point(P(0, 100, 0), c.a), vertex = Point(P(0, 0, 0), c.vertex), far = Point(P(100, 0, 0), c.c);
        const INT first = Line(a, vertex, c.first);
        const INT second = Line(vertex, far, c.second);
        Route().UpdatePointDimensions(vertex);
        const RouteDimension dimension = Dimension(RouteDimensionKey{first, second, vertex});
        EXPECT_EQ(dimension.flags & 0xffff, c.low) << c.first << c.second << c.a << c.vertex << c.c;
        EXPECT_EQ(LabelText(dimension), c.text);
    }
}

TEST_F(RouteDimsTest, AngleTexts) {
    // Trailing zeros of a fraction are dropped, those of a whole number stay: 45.5 shows one
    // decimal, 100 keeps both zeros.
    const struct {
        double angle;
        const char* text;
    } cases[] = {{90, "90\u00b0"}, {45.5, "45.5\u00b0"}, {100, "100\u00b0"}, {12.25, "12.25\u00b0"}};
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const std::vector<INT> lines = Fan({Degrees(0), Degrees(c.angle)});
        Route().UpdatePointDimensions(m_centre);
        EXPECT_EQ(LabelText(Dimension(RouteDimensionKey{lines[0], lines[1], m_centre})), c.text);
    }
    // Lines that have come onto one line show no angle.
    RouteDimension straight;
    // The last fan: the centre, then a tip and its line for each direction.
    straight.key = RouteDimensionKey{m_centre + 2, m_centre + 4, m_centre};
    straight.dimensionFlags = 1;
    TmRouteSegment line = Segment(m_centre + 4);
    TmRoutePoint tip;
    Route().GetPoint(m_centre + 3, tip);
    tip.SetPosition(P(-100, 0, 0));
    Route().UpdatePoint(tip.id, tip);
    line.geometry.SetLineSeg(TmGeLineSeg3d(P(0, 0, 0), P(-100, 0, 0)));
    ASSERT_TRUE(Route().UpdateSegment(line.id, line));
    // The record's points must follow the moved line before the text is made. The lines now run in
    // opposite directions, yet the text is 0, not 180.
    ASSERT_TRUE(Route().RefreshDimensionPoints(straight));
    TrmStringW text;
    ASSERT_TRUE(Route().DimensionLabelText(straight, text));
    EXPECT_EQ(trm::ToUtf8(trm::View(text)), "0\u00b0");
}

TEST_F(RouteDimsTest, BendsGetADimensionBetweenTheirLines) {
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    ASSERT_TRUE(Route().UpdateBendDimensions(built.segments[1]));
    // At a right angle with radius 20 the tangent points lie 20 * tan(45) = 20 from the corner, at
    // (80, 0, 0) and (100, 20, 0). The key takes the bend's segment id where a corner has its
    // point id.
    const RouteDimension dimension = Dimension(RouteDimensionKey{built.segments[0], built.segments[2], built.segments[1]});
    EXPECT_EQ(dimension.dimensionFlags, 2);
    EXPECT_TRUE(routetest::SamePoint(dimension.point0, P(80, 0, 0), 1e-9));
    EXPECT_TRUE(routetest::SamePoint(dimension.point3, P(100, 100, 0), 1e-9));
    EXPECT_EQ(LabelText(dimension), "90\u00b0");
    EXPECT_FALSE(Route().UpdateBendDimensions(built.segments[1])) << "already there";

    // A third segment at an end of the bend leaves it without one.
    m_route = std::make_unique<TmRouteManager>();
    m_route->SetDrawContext(&m_context);
    const Built branched = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    Line(branched.points[1], Point(P(80, -50, 0)));
    EXPECT_FALSE(Route().UpdateBendDimensions(branched.segments[1]));
}

TEST_F(RouteDimsTest, ErasingLeavesOtherElementsTheirKeys) {
    const INT a = Point(P(0, 100, 0)), b = Point(P(0, 0, 0)), c = Point(P(100, 0, 0));
    const INT first = Line(a, b), second = Line(b, c);
    Route().UpdatePointDimensions(b);
    const RouteDimensionKey key{first, second, b};
    ASSERT_TRUE(Route().EraseElementDimensions(first));
    RouteDimension gone;
    EXPECT_FALSE(Route().GetDimension(key, gone));
    // The second line still lists the key; erasing for it finds no dimension and passes.
    EXPECT_TRUE(Route().EraseElementDimensions(second));
    // The call above used up the second line's list, so the same call now fails.
    EXPECT_FALSE(Route().EraseElementDimensions(second));
    TrmArray<INT> ids;
    // The point still yields two entries, as many as lines meet there, although the dimension is
    // gone.
    EXPECT_TRUE(Route().EraseDimensionsAtPoint(b, ids));
    EXPECT_EQ(ids.GetSize(), 2);
    EXPECT_FALSE(Route().EraseDimensionsAtPoint(99, ids));
}

TEST_F(RouteDimsTest, SegmentLabels) {
    // Both ends of the first line carry 0x4, which puts its length in brackets; the second line
    // has a free end at c.
    const INT a = Point(P(0, 0, 0), 0x4), b = Point(P(100, 0, 0), 0x4), c = Point(P(100, 50, 0));
    const INT locked = Line(a, b);
    const INT reversed = Line(b, c, kRouteSegmentDimensionSide);
    TmRouteSegment first = Segment(locked), second = Segment(reversed);
    EXPECT_FALSE(Route().RebuildDimensionArrows(first)) << "no label yet";
    // The label goes into the segment copy passed in, so the texts are read from the copies, not
    // from the route.
    ASSERT_TRUE(Route().BuildSegmentLabel(first));
    ASSERT_TRUE(Route().BuildSegmentLabel(second));
    const auto text = [](const TmRouteSegment& s) {
        return trm::ToUtf8(trm::View(static_cast<FakeDrawable*>(s.dimensionArrows.p)->shape.ElementAt(0).AsDimArrow()->text));
    };
    EXPECT_EQ(text(first), "(100.000)");
    EXPECT_EQ(text(second), "50.000");
    // The small arrow of a reversed line points to its start.
    const trmDimArrow* arrow = static_cast<FakeDrawable*>(second.dimensionArrows.p)->shape.ElementAt(1).AsDimArrow();
    const TmGeLineSeg3d& pointer = arrow->line();
    // The line runs from y = 0 up to y = 50, so an arrow towards its start goes down.
    EXPECT_LT(pointer.endPoint().y, pointer.startPoint().y);
}

}  // namespace
