// Re-fitting subroutes and segment editing: every pattern of chain and every edit mode keeps the
// route connected, its bends tangent and its far ends where they were.
#include "routeedit_test_support.h"

#include "trmtest/fixture.h"

using namespace routeedit;

namespace {

using P = TmGePoint3d;

// The fixture adds nothing to RouteEditTest, so m_route, m_context and the building helpers come
// from there. Tests that need several routes put a new TmRouteManager in m_route; ids in a Built
// belong to the manager it was made with.
class RouteRefitTest : public RouteEditTest {};

TEST_F(RouteRefitTest, PatternsOfTheEditedChain) {
    const struct {
        // One radius goes with each corner: 0 leaves it sharp, a positive one puts a bend there. A
        // bend is a segment of its own, so three corners with 20 in the middle give line, bend,
        // line, which is LBL.
        std::vector<P> corners;
        std::vector<double> radii;
        INT mode;
        const char16_t* pattern;
    } cases[] = {
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 0, 0}, 3, u"LL"},
        {{P(0, 0, 0), P(150, 0, 0), P(150, 100, 0)}, {0, 20, 0}, 3, u"LBL"},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 0, 20, 0}, 3, u"LLBL"},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 20, 20, 0}, 3, u"LBLBL"},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 150, 0)}, {0, 0, 0, 0}, 4, u"LLL"},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 20, 0, 0}, 4, u"LBLL"},
    };
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const Built built = Polyline(c.corners, c.radii);
        // The mode has to be set first, because BeginSegmentEdit judges the segment by the mode in
        // force: the same segment can be taken in one mode and refused in another.
        Route().SetEditMode(c.mode, built.segments.front());
        ASSERT_TRUE(Route().BeginSegmentEdit(built.segments.front(), false));
        ASSERT_EQ(Route().GetSubroutes().GetSize(), 1);
        const Subroute& chain = Route().GetSubroutes().ElementAt(0);
        EXPECT_TRUE(chain.text == c.pattern) << trm::ToUtf8(trm::View(chain.text));
        // The chain's copies move with the edit; the edited segment itself does not carry it.
        EXPECT_FALSE(chain.segments.ElementAt(0).flags & 0x10);
        EXPECT_TRUE(chain.segments.ElementAt(1).flags & 0x10);
    }
}

TEST_F(RouteRefitTest, PatternLettersAndFirstArcRefusal) {
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0));
    const INT line = Line(a, b);
    INT c = -1;
    // HalfTurn fills c with the id of the turn's far point. In the chain's text the turn reads T,
    // where an ordinary bend reads B.
    const INT half = HalfTurn(b, c, 20);
    Route().SetEditMode(3, line);
    ASSERT_TRUE(Route().BeginSegmentEdit(line, false));
    EXPECT_TRUE(Route().GetSubroutes().ElementAt(0).text == u"LT");
    EXPECT_FALSE(Route().BeginSegmentEdit(-1, false));
    // Modes 3 to 5 edit lines only; a half turn refuses the corner-kept radius mode.
    EXPECT_FALSE(Route().BeginSegmentEdit(half, false));
    Route().SetEditMode(2, half);
    // Mode 2 takes the half turn that mode 3 has just refused. The edit has begun, yet the pattern
    // build that follows still fails.
    ASSERT_TRUE(Route().BeginSegmentEdit(half, false));
    EXPECT_FALSE(Route().BuildSubroutePatterns(true)) << "a chain that begins with a bend";
    EXPECT_FALSE(Route().BeginSegmentEdit(half, true));
    EXPECT_EQ(Route().GetEditMode(), 2);
    Route().SetEditMode(1, line);
    EXPECT_FALSE(Route().BeginSegmentEdit(half, false));
    // With true as the second argument the edit begins on the line and mode 2 is in force
    // afterwards, in place of the 1 set above.
    EXPECT_TRUE(Route().BeginSegmentEdit(line, true));
    EXPECT_EQ(Route().GetEditMode(), 2);
}

// Mode 3: the moving end drags what hangs on it; the far ends stay.
TEST_F(RouteRefitTest, MovingTheEndKeepsFarEndsAndTangency) {
    const struct {
        std::vector<P> corners;
        std::vector<double> radii;
        // The length is that of the first segment, which ends at the tangent point when a bend
        // follows: with the corner at 150 and a radius of 20 it is 130 long, so 110 draws it back
        // by 20.
        double length;
    } cases[] = {
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 0, 0}, 120},
        {{P(0, 0, 0), P(150, 0, 0), P(150, 100, 0)}, {0, 20, 0}, 110},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 0, 20, 0}, 90},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 20, 20, 0}, 70},
    };
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        Route().GetPipelineSettings().minSegmentLength = 5;
        const Built built = Polyline(c.corners, c.radii);
        const P far = Position(built.points.back());
        // In the first case the corner goes from x = 100 to 120 while the far end stays at (100,
        // 100, 0), so the second line turns about that end and grows from 100 to about 101.98.
        ASSERT_TRUE(ApplyLength(built.segments.front(), 3, c.length)) << c.length;
        EXPECT_NEAR(Length(built.segments.front()), c.length, 1e-6);
        EXPECT_TRUE(routetest::SamePoint(Position(built.points.back()), far, 1e-6));
        EXPECT_TRUE(ConnectedAndTangent());
        for (const INT id : built.segments) {
            // Lines give no positive radius and are passed over. A bend may shift and turn to stay
            // tangent, but its radius has to survive the edit.
            if (Radius(id) > 0) {
                EXPECT_NEAR(Radius(id), 20.0, 1e-6);
            }
        }
    }
}

TEST_F(RouteRefitTest, HalfTurnsFollowTheEnd) {
    // "LTL": the half turn moves with the end and the line behind it keeps its far end.
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0));
    const INT line = Line(a, b);
    INT c = -1;
    HalfTurn(b, c, 20);
    const INT d = Point(P(0, 40, 0));
    const INT back = Line(c, d);
    // The turn's far point goes from (100, 40, 0) to (80, 40, 0), so the line back to (0, 40, 0)
    // shortens from 100 to 80.
    ASSERT_TRUE(ApplyLength(line, 3, 80));
    EXPECT_NEAR(Length(back), 80, 1e-6);
    EXPECT_TRUE(routetest::SamePoint(Position(d), P(0, 40, 0), 1e-9));
    EXPECT_TRUE(ConnectedAndTangent());

    // "LLTL" needs the first two lines on one line.
    m_route = std::make_unique<TmRouteManager>();
    m_route->SetDrawContext(&m_context);
    const INT e = Point(P(0, 0, 0)), f = Point(P(50, 0, 0)), g = Point(P(100, 0, 0));
    const INT first = Line(e, f);
    const INT second = Line(f, g);
    INT h = -1;
    HalfTurn(g, h, 20);
    Line(h, Point(P(0, 40, 0)));
    // Point f goes from x = 50 to 40 and g stays at 100, so the second line grows from 50 to 60.
    // If it did not run along the first, moving f would change its direction and the turn would
    // lose its tangency.
    ASSERT_TRUE(ApplyLength(first, 3, 40));
    EXPECT_NEAR(Length(second), 60, 1e-6);
    EXPECT_TRUE(ConnectedAndTangent());
}

TEST_F(RouteRefitTest, ABendAtTheEndIsCarriedAlong) {
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0)), c = Point(P(120, 20, 0));
    const INT line = Line(a, b);
    // A quarter circle about (100, 20, 0) with radius 20, given by its start, a point halfway and
    // its end. It leaves b along x, so it is tangent to the line from the beginning.
    const INT bend = Arc(b, c, TmGeCircArc3d(P(100, 0, 0), P(114.1421356237, 5.8578643763, 0), P(120, 20, 0)));
    ASSERT_TRUE(ApplyLength(line, 3, 80));
    EXPECT_TRUE(routetest::SamePoint(Position(c), P(100, 20, 0), 1e-6));
    EXPECT_NEAR(Radius(bend), 20, 1e-6);
    EXPECT_TRUE(ConnectedAndTangent());
}

// Mode 4: the next line moves parallel to itself and the one after it follows.
TEST_F(RouteRefitTest, ParallelMoveKeepsTheNextLineParallel) {
    const struct {
        std::vector<P> corners;
        std::vector<double> radii;
        // Index in built.segments of the line that must stay parallel. Bends count too, so it is 2
        // where a bend follows the first line and 1 where that corner is sharp.
        size_t parallel;
    } cases[] = {
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 150, 0)}, {0, 0, 0, 0}, 1},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 0, 20, 0}, 1},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 20, 20, 0}, 2},
        {{P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 20, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const Built built = Polyline(c.corners, c.radii);
        const P far = Position(built.points.back());
        const TmGeLineSeg3d before = *Segment(built.segments[c.parallel]).geometry.AsLineSeg();
        // Adding to the present length moves the end by 15 in each case, whether the first line is
        // 100 long or, with a bend behind it, 80.
        ASSERT_TRUE(ApplyLength(built.segments.front(), 4, Length(built.segments.front()) + 15)) << c.parallel;
        const TmGeLineSeg3d after = *Segment(built.segments[c.parallel]).geometry.AsLineSeg();
        EXPECT_TRUE((after.endPoint() - after.startPoint()).isParallelTo(before.endPoint() - before.startPoint()));
        // A line left where it was would also pass as parallel, so its start must have moved as
        // well.
        EXPECT_FALSE(routetest::SamePoint(after.startPoint(), before.startPoint(), 1e-3));
        EXPECT_TRUE(routetest::SamePoint(Position(built.points.back()), far, 1e-6));
        EXPECT_TRUE(ConnectedAndTangent());
    }
}

TEST_F(RouteRefitTest, ParallelMoveRefusals) {
    // The third line at right angles to the first cannot take the moved corner.
    const Built square = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(100, 100, 100)}, {0, 0, 0, 0});
    const std::string before = routetest::DescribeTables(Route());
    // The reply to the refusal's message has to be scripted before the edit that brings it up.
    Script("answer * ok");
    EXPECT_FALSE(ApplyLength(square.segments.front(), 4, 120));
    EXPECT_EQ(routetest::DescribeTables(Route()), before);

    // A line and a bend move as they are.
    m_route = std::make_unique<TmRouteManager>();
    m_route->SetDrawContext(&m_context);
    const Built bent = Polyline({P(0, 0, 0), P(150, 0, 0), P(150, 100, 0)}, {0, 20, 0});
    // The first line is 130 long up to the tangent point. Typing 140 shifts the bend and the last
    // line by 10, so the far end goes from x = 150 to 160, where mode 3 would have kept it.
    ASSERT_TRUE(ApplyLength(bent.segments.front(), 4, 140));
    EXPECT_TRUE(routetest::SamePoint(Position(bent.points.back()), P(160, 100, 0), 1e-6));
    EXPECT_TRUE(ConnectedAndTangent());
}

// Mode 5: the branch moves whole; a last line towards a point that stays is stretched.
TEST_F(RouteRefitTest, BranchMovesOrStretchesToALockedPoint) {
    for (const bool locked : {false, true}) {
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0)), c = Point(P(150, 50, 0));
        const INT d = Point(P(250, 50, 0), locked ? 0x4 : 0);
        const INT first = Line(a, b);
        Line(b, c);
        const INT last = Line(c, d);
        // The end moves by 30, so c goes from x = 150 to 180. A free d goes from 250 to 280 and
        // the last line stays 100 long; with the flag 0x4 d holds its place and 250 - 180 = 70 is
        // left.
        ASSERT_TRUE(ApplyLength(first, 5, 130)) << locked;
        EXPECT_TRUE(routetest::SamePoint(Position(c), P(180, 50, 0), 1e-6));
        EXPECT_TRUE(routetest::SamePoint(Position(d), locked ? P(250, 50, 0) : P(280, 50, 0), 1e-6));
        EXPECT_NEAR(Length(last), locked ? 70 : 100, 1e-6);
        EXPECT_TRUE(ConnectedAndTangent());
    }
}

TEST_F(RouteRefitTest, BendRadiusInTheCornerAndAboutTheCentre) {
    // Mode 1: the corner stays and the lines are trimmed.
    Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    // At a right angle the tangent length equals the radius, so with 30 the tangent points lie 30
    // from the corner (100, 0, 0) and each leg shrinks from 80 to 70.
    ASSERT_TRUE(ApplyLength(built.segments[1], 1, 30));
    EXPECT_NEAR(Radius(built.segments[1]), 30, 1e-6);
    EXPECT_TRUE(routetest::SamePoint(Position(built.points[1]), P(70, 0, 0), 1e-6));
    EXPECT_TRUE(routetest::SamePoint(Position(built.points[2]), P(100, 30, 0), 1e-6));
    EXPECT_TRUE(routetest::SamePoint(Position(built.points.back()), P(100, 100, 0), 1e-9));
    EXPECT_TRUE(ConnectedAndTangent());
    // A tangent length that leaves a leg shorter than Lmin changes nothing.
    const std::string before = routetest::DescribeTables(Route());
    Script("answer * ok");
    // A radius of 97 would leave legs of 100 - 97 = 3, under the least length of 5.
    EXPECT_FALSE(ApplyLength(built.segments[1], 1, 97));
    EXPECT_EQ(routetest::DescribeTables(Route()), before);

    // Mode 2: the fixed end stays, what lies beyond the moving end moves with it.
    m_route = std::make_unique<TmRouteManager>();
    m_route->SetDrawContext(&m_context);
    built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    // The bend's start stays at (80, 0, 0) and its centre moves from (80, 20, 0) to (80, 30, 0).
    // Its end goes from (100, 20, 0) to (110, 30, 0), and that shift carries the far end to (110,
    // 110, 0).
    ASSERT_TRUE(ApplyLength(built.segments[1], 2, 30));
    EXPECT_TRUE(routetest::SamePoint(Position(built.points[1]), P(80, 0, 0), 1e-9));
    EXPECT_TRUE(routetest::SamePoint(Position(built.points.back()), P(110, 110, 0), 1e-6));
    EXPECT_TRUE(ConnectedAndTangent());

    // A locked bend does not change its radius about its centre.
    m_route = std::make_unique<TmRouteManager>();
    m_route->SetDrawContext(&m_context);
    built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    TmRouteSegment bend = Segment(built.segments[1]);
    bend.flags |= 0x4;
    Route().UpdateSegment(bend.id, bend);
    Script("answer * ok");
    EXPECT_FALSE(ApplyLength(built.segments[1], 2, 30));
}

TEST_F(RouteRefitTest, LimitsOfTypedValues) {
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    EXPECT_TRUE(ApplyLength(built.segments[1], 1, 10.0)) << "exactly Rmin";
    EXPECT_EQ(trm::EventsOf("context").size(), 0u);
    // Each of the two refusals shows two messages, first the limit and then the general one, so
    // four replies are used up.
    Script("answer * ok\nanswer * ok\nanswer * ok\nanswer * ok");
    // 9.9998 lies only 0.0002 under the limit, so the check must not use a tolerance that wide.
    EXPECT_FALSE(ApplyLength(built.segments[1], 1, 10.0 - 2e-4));
    EXPECT_FALSE(ApplyLength(built.segments.front(), 3, 4.0));
    const std::vector<std::string> expected = {
        "showMessage \"Bend radius must be not less than 10.0000 .\" 0",
        "showMessage \"Invalid new dimension\" 0",
        "showMessage \"The length of segment must be not less than 5.0000 .\" 0",
        "showMessage \"Invalid new dimension\" 0",
    };
    EXPECT_EQ(trm::EventsOf("context"), expected);

    // In a preview the refusal is silent and the model goes back with the cancel.
    const CompassState state;
    const std::string before = routetest::DescribeTables(Route());
    Route().SetEditMode(1, built.segments[1]);
    ASSERT_TRUE(Route().BeginSegmentEdit(built.segments[1], false));
    ASSERT_TRUE(Route().BeginEdit(state, true));
    // The refused 5 leaves the edit open, so the 30 after it can still be applied.
    EXPECT_FALSE(Route().ApplySegmentValue(built.segments[1], 5.0));
    EXPECT_TRUE(Route().ApplySegmentValue(built.segments[1], 30.0));
    EXPECT_GT(Route().GetValuePoints().GetSize(), 0);
    Route().CancelEdit(state);
    EXPECT_EQ(routetest::DescribeTables(Route()), before);
    EXPECT_EQ(trm::EventsOf("context").size(), expected.size());
}

// A refit that leaves a line below Lmin is refused in the line modes but taken when a bend's
// radius moves everything beyond it.
TEST_F(RouteRefitTest, LimitsOfTheRefittedChain) {
    const Built pivot = Polyline({P(0, 0, 0), P(100, 0, 0), P(90, 3, 0)}, {0, 0, 0});
    Script("answer * ok");
    // The end goes from x = 100 to 92. The next line turns about (90, 3, 0) and shrinks from about
    // 10.44 to about 3.61, under the least length of 5, though the typed 92 is itself long enough.
    EXPECT_FALSE(ApplyLength(pivot.segments.front(), 3, 92));

    m_route = std::make_unique<TmRouteManager>();
    m_route->SetDrawContext(&m_context);
    const Built bent = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    // Set once the route is built, so both legs, 80 long, are already under the limit. The last
    // one only shifts with the bend's end and keeps its 80.
    Route().GetPipelineSettings().minSegmentLength = 90;
    EXPECT_TRUE(ApplyLength(bent.segments[1], 2, 30));
    EXPECT_NEAR(Length(bent.segments[2]), 80, 1e-6);
}

TEST_F(RouteRefitTest, PointsSlideAlongOnlyWithParallelLockedNeighbours) {
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0)), c = Point(P(200, 0, 0)), d = Point(P(100, 100, 0));
    const INT left = Line(a, b);
    const INT right = Line(b, c, 0x4);
    const INT up = Line(b, d);
    // Only locked neighbours hold the point. The line right has the flag 0x4 and runs along x like
    // left, so b may slide; up is at a right angle but unlocked. Sliding along up would pull b off
    // the locked line.
    EXPECT_TRUE(Route().CanMovePointAlong(b, left));
    EXPECT_FALSE(Route().CanMovePointAlong(b, up));
    EXPECT_TRUE(Route().CanMovePointAlong(b, right));
    EXPECT_FALSE(Route().CanMovePointAlong(b, 99));
}

TEST_F(RouteRefitTest, FinishingWithoutBendsKeepsTheRouteJoined) {
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 20, 20, 0});
    // Five segments become three. The lines are extended to the sharp corners, where two tangent
    // points give way to one, so six points become four. The middle line grows from 60 to 100.
    ASSERT_TRUE(Route().EraseArcSegments());
    TrmArray<INT> ids;
    Route().GetSegmentIds(ids);
    EXPECT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 4);
    EXPECT_TRUE(ConnectedAndTangent());
    EXPECT_TRUE(routetest::SamePoint(Segment(built.segments[0]).geometry.AsLineSeg()->endPoint(), P(100, 0, 0), 1e-6));
    EXPECT_NEAR(Length(built.segments[2]), 100, 1e-6);
}

TEST_F(RouteRefitTest, ElementObjectsByFilter) {
    TmRoutePoint point = routetest::MakePoint(0, 0, 0, 0x2);
    point.sketchIdA = trmWorkID().Generate();
    Route().AddPoint(point);
    TmRoutePoint other = routetest::MakePoint(10, 0, 0, 0x4 | 0x1);
    other.sketchIdA = trmWorkID().Generate();
    Route().AddPoint(other);
    trmWorkIDArray ids;
    const struct {
        INT kind;
        INT count;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}};
    for (const auto& c : cases) {
        // The same list serves each kind, and the exact counts hold only because a call replaces
        // what the list held before. The result is true just when something was found.
        EXPECT_EQ(Route().CollectElementObjects(c.kind, ids), c.count > 0) << c.kind;
        EXPECT_EQ(ids.GetSize(), c.count) << c.kind;
    }
}

}  // namespace
