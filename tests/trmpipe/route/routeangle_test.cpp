// Re-fitting by a dimension angle: each family of sides meets the typed angle and keeps what it
// promises fixed; previews of one value are repeatable.
#include "routeedit_test_support.h"

#include <cmath>
#include <limits>
#include <utility>

using namespace routeedit;

namespace {

using P = TmGePoint3d;

constexpr double kDegree = 3.14159265358979323846 / 180.0;

class RouteAngleTest : public RouteEditTest {
protected:
    // p0 -> vertex -> p2: the first line down the Y axis into the vertex, the second along X.
    void Corner() {
        m_p0 = Point(P(0, 100, 0));
        m_vertex = Point(P(0, 0, 0));
        m_p2 = Point(P(100, 0, 0));
        m_first = Line(m_p0, m_vertex);
        m_second = Line(m_vertex, m_p2);
    }
    RouteDimensionKey Key(INT anchor) const { return RouteDimensionKey{m_first, m_second, anchor}; }

    bool Apply(const RouteDimensionKey& key, INT mode, double degrees, bool preview = false) {
        const CompassState state;
        Route().CheckSegmentEnds();
        Route().UpdateAllDimensions();
        if (!Route().SetDimensionEditMode(mode, key) || !Route().BeginDimensionEdit(key, 0))
            return false;
        Route().BeginEdit(state, preview);
        const bool applied = Route().ApplyDimensionValue(key, degrees);
        if (applied && !preview)
            Route().CommitEdit();
        else
            Route().CancelEdit(state);
        return applied;
    }
    // The angle between the two lines of a dimension as the route stands.
    double Angle(const RouteDimensionKey& key, INT anchorKind = 1) {
        RouteDimension dimension;
        dimension.key = key;
        dimension.dimensionFlags = anchorKind;
        EXPECT_TRUE(Route().RefreshDimensionPoints(dimension));
        return (dimension.point1 - dimension.point0).angleTo(dimension.point3 - dimension.point2) / kDegree;
    }

    INT m_p0 = -1, m_vertex = -1, m_p2 = -1, m_first = -1, m_second = -1;
};

TEST_F(RouteAngleTest, SlidingTheVertexKeepsTheFarEnds) {
    for (const INT mode : {6, 7}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        Corner();
        ASSERT_TRUE(Apply(Key(m_vertex), mode, 60)) << mode;
        EXPECT_NEAR(Angle(Key(m_vertex)), 60, 1e-6);
        EXPECT_TRUE(routetest::SamePoint(Position(m_p0), P(0, 100, 0), 1e-9));
        EXPECT_TRUE(routetest::SamePoint(Position(m_p2), P(100, 0, 0), 1e-9));
        // The vertex slid along the line that changed length.
        const P vertex = Position(m_vertex);
        EXPECT_NEAR(mode == 6 ? vertex.y : vertex.x, 0.0, 1e-9);
        EXPECT_TRUE(ConnectedAndTangent());
    }
}

TEST_F(RouteAngleTest, TurningOneLineAlone) {
    const struct {
        INT mode;
        double typed, reached;
    } cases[] = {{8, 60, 60}, {9, 45, 45}, {8, 200, 20}};
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        Corner();
        ASSERT_TRUE(Apply(Key(m_vertex), c.mode, c.typed)) << c.typed;
        EXPECT_NEAR(Angle(Key(m_vertex)), c.reached, 1e-6);
        EXPECT_NEAR(Length(c.mode == 8 ? m_first : m_second), 100, 1e-9);
        EXPECT_TRUE(routetest::SamePoint(Position(m_vertex), P(0, 0, 0), 1e-9));
    }
    Script("answer * ok\nanswer * ok");
    EXPECT_FALSE(Apply(Key(m_vertex), 8, 0));
    EXPECT_FALSE(Apply(Key(m_vertex), 8, -180));
}

// However large a typed angle is, it is brought into one half turn at once; an angle that is no
// finite number is refused and the route stays as it was.
TEST_F(RouteAngleTest, HugeAnglesComeIntoRangeAtOnce) {
    // 20 degrees and 2^40 half turns: as many steps of a half turn would take hours.
    const double huge = 20 + 180 * std::ldexp(1.0, 40);
    for (const double typed : {huge, -huge}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        Corner();
        ASSERT_TRUE(Apply(Key(m_vertex), 8, typed)) << typed;
        EXPECT_NEAR(Angle(Key(m_vertex)), typed > 0 ? 20 : 160, 0.1);
    }
    // Near the largest doubles the turn in radians would be no number: whole turns go first.
    for (const auto& [typed, angle] : {std::pair{1e308, 116.0}, {-1e308, 64.0}, {std::numeric_limits<double>::max(), 128.0}}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        Corner();
        ASSERT_TRUE(Apply(Key(m_vertex), 8, typed)) << typed;
        EXPECT_NEAR(Angle(Key(m_vertex)), angle, 0.1) << typed;
    }
    const std::string before = routetest::DescribeTables(Route());
    for (const double typed : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        for (const INT mode : {6, 8, 10}) {
            Script("answer * ok");
            EXPECT_FALSE(Apply(Key(m_vertex), mode, typed)) << typed << " in mode " << mode;
            EXPECT_EQ(routetest::DescribeTables(Route()), before);
        }
    }
}

TEST_F(RouteAngleTest, TurningALineSlidesTheFarLine) {
    const INT g0 = Point(P(-100, 100, 0));
    Corner();
    const INT far = Line(g0, m_p0);
    ASSERT_TRUE(Apply(Key(m_vertex), 8, 45));
    EXPECT_NEAR(Angle(Key(m_vertex)), 45, 1e-6);
    EXPECT_TRUE(routetest::SamePoint(Position(m_p0), P(100, 100, 0), 1e-6));
    EXPECT_TRUE(routetest::SamePoint(Position(g0), P(-100, 100, 0), 1e-9));
    EXPECT_NEAR(Length(far), 200, 1e-6);
}

TEST_F(RouteAngleTest, RepeatedPreviewsOfTheSameValueAgree) {
    const INT g0 = Point(P(-100, 100, 0));
    Corner();
    Line(g0, m_p0);
    const std::string before = routetest::DescribeTables(Route());
    std::vector<std::string> previews;
    for (INT i = 0; i < 3; ++i) {
        ASSERT_TRUE(Apply(Key(m_vertex), 8, 45, true)) << i;
        std::string text;
        for (INT k = 0; k < Route().GetValuePoints().GetSize(); ++k) {
            const TmGePoint3d* p = Route().GetValuePoints().ElementAt(k).geometry.AsPointOrVector();
            text += std::to_string(p->x) + "," + std::to_string(p->y) + ";";
        }
        previews.push_back(text);
        EXPECT_EQ(routetest::DescribeTables(Route()), before);
    }
    EXPECT_FALSE(previews[0].empty());
    EXPECT_EQ(previews[1], previews[0]);
    EXPECT_EQ(previews[2], previews[0]);
    EXPECT_TRUE(trm::EventsOf("context").empty());
}

TEST_F(RouteAngleTest, AChainEndingInABendCannotTurn) {
    Corner();
    const INT tip = Point(P(-20, 120, 0));
    Arc(tip, m_p0, TmGeCircArc3d(P(-20, 120, 0), P(-5.857864, 114.142136, 0), P(0, 100, 0)));
    const std::string before = routetest::DescribeTables(Route());
    Script("answer * ok");
    EXPECT_FALSE(Apply(Key(m_vertex), 8, 45));
    EXPECT_EQ(routetest::DescribeTables(Route()), before);
}

// A negative angle turns the branch the other way, brought into the half turn below 0 as a
// positive one is into the half turn above: -200 and -(2^40 half turns + 20) both turn it to 20.
TEST_F(RouteAngleTest, TurningTheBranchKeepsItsShape) {
    for (const double typed : {60.0, -30.0, -200.0, -20 - 180 * std::ldexp(1.0, 40)}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const INT g0 = Point(P(-100, 150, 0));
        Corner();
        const INT g1 = Point(P(-100, 100, 0));
        Line(g1, m_p0);
        Line(g0, g1);
        const double before = Position(g0).distanceTo(Position(m_p0));
        ASSERT_TRUE(Apply(Key(m_vertex), 10, typed)) << typed;
        // So many half turns leave the angle's last digits to rounding.
        EXPECT_NEAR(Angle(Key(m_vertex)), typed < -180 ? 20 : std::fabs(typed), typed < -1e6 ? 0.1 : 1e-6) << typed;
        EXPECT_NEAR(Position(g0).distanceTo(Position(m_p0)), before, 1e-9);
        EXPECT_NEAR(Position(g1).distanceTo(Position(m_vertex)), std::hypot(100.0, 100.0), 1e-9);
        // The other way round the second line for a negative angle.
        EXPECT_EQ(Position(m_p0).y < 0, typed < 0);
        EXPECT_TRUE(ConnectedAndTangent());
    }
}

TEST_F(RouteAngleTest, TurningTheBranchAtABendFromEitherSide) {
    // The bend is stored from the first line's side: one mode sees it start at its own line,
    // the other at the far one; both keep it tangent with its radius.
    for (const INT mode : {10, 11}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const Built built = Polyline({P(0, 100, 0), P(0, 0, 0), P(100, 0, 0)}, {0, 20, 0});
        const RouteDimensionKey key{built.segments[0], built.segments[2], built.segments[1]};
        const CompassState state;
        Route().UpdateAllDimensions();
        ASSERT_TRUE(Route().SetDimensionEditMode(mode, key) || Route().GetEditMode() == mode);
        ASSERT_TRUE(Route().BeginDimensionEdit(key, 0));
        Route().BeginEdit(state, false);
        ASSERT_TRUE(Route().ApplyDimensionValue(key, 60)) << mode;
        Route().CommitEdit();
        EXPECT_NEAR(Angle(key, 2), 60, 1e-6) << mode;
        EXPECT_NEAR(Radius(built.segments[1]), 20, 1e-6);
        EXPECT_TRUE(ConnectedAndTangent()) << mode;
        const P fixed = Position(mode == 10 ? built.points.back() : built.points.front());
        EXPECT_TRUE(routetest::SamePoint(fixed, mode == 10 ? P(100, 0, 0) : P(0, 100, 0), 1e-6)) << mode;
    }
}

// The route of the shipped session: bends of radius 30, then a tube whose bending radius is 40
// raised Rmin. An angle typed at a bend leaves the bends as they were: the value, the same one
// or another, is applied, as the dimension's pick prepared it.
TEST_F(RouteAngleTest, AnAngleAtABendMadeBeforeRminWasRaisedIsApplied) {
    for (const double typed : {90.0, 60.0}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const Built built = Polyline({P(0, 0, 0), P(300, 0, 0), P(300, 200, 0), P(600, 200, 0)}, {0, 30, 30, 0});
        Route().GetPipelineSettings().minBendRadius = 40;
        Route().UpdateAllDimensions();
        const RouteDimensionKey key{built.segments[2], built.segments[4], built.segments[3]};
        ASSERT_TRUE(Route().SelectDimension(key, true));
        const CompassState state;
        Route().BeginEdit(state, false);
        ASSERT_TRUE(Route().ApplyDimensionValue(key, typed)) << typed;
        Route().CommitEdit();
        EXPECT_NEAR(Angle(key, 2), typed, 1e-6);
        EXPECT_NEAR(Radius(built.segments[1]), 30, 1e-9);
        EXPECT_NEAR(Radius(built.segments[3]), 30, 1e-9);
        EXPECT_TRUE(ConnectedAndTangent()) << typed;
        EXPECT_TRUE(trm::EventsOf("context").empty());
    }
}

TEST_F(RouteAngleTest, AStraightAngleRemovesTheDimension) {
    Corner();
    ASSERT_TRUE(Apply(Key(m_vertex), 8, 180));
    RouteDimension gone;
    EXPECT_FALSE(Route().GetDimension(Key(m_vertex), gone));
    EXPECT_TRUE(routetest::SamePoint(Position(m_p0), P(-100, 0, 0), 1e-6));
}

}  // namespace
