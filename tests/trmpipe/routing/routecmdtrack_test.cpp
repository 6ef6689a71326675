// Tests of the building modes' geometry: the tracked point under each plane and axis
// constraint, the dial, the grid and locked values; the preview against the pipeline limits;
// applying the preview to the route; the mode switch and the straight route.
#include "routecmd_test_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tmtyp/defparams.h"
#include "win/eventlog.h"

namespace {

using routecmdtest::PipingCommandTest;

constexpr INT kRouteScope = 0x8000;

class PipingTrackTest : public PipingCommandTest {
protected:
    // The compass at the origin with the world axes, in a mode, under a constraint.
    void Compass(INT mode, INT axisDirection, INT basePlane = 0) {
        State().mode = mode;
        State().state2 = axisDirection;
        State().state3 = basePlane;
        State().axisX = TmGeVector3d(1, 0, 0);
        State().axisY = TmGeVector3d(0, 1, 0);
        State().axisZ = TmGeVector3d(0, 0, 1);
        Command().UpdateSegmentPreview();
    }
    // Where the last preview line ends.
    TmGePoint3d Tracked() {
        const TrmArray<trmGeomEnt>& lines = Command().PreviewLines();
        return lines.GetAt(lines.GetSize() - 1).AsLineSeg()->endPoint();
    }
    TmGePoint3d Corner() { return Command().PreviewLines().GetAt(0).AsLineSeg()->endPoint(); }
    bool Track(const TmGePoint3d& cursor, const TmGeVector3d& view = TmGeVector3d(0, 0, -1)) {
        return Command().TrackPoint(cursor, view, trmWorkID());
    }
    void Grid(double step) {
        gpTmDefParamManager->setValue(14155, TRMVariant(true), kRouteScope);
        gpTmDefParamManager->setValue(14154, TRMVariant(step), kRouteScope);
    }
};

TEST_F(PipingTrackTest, TheTrackedPointFollowsEachConstraint) {
    struct Case {
        const char* name;
        INT axisDirection, basePlane;
        TmGeVector3d view;
        TmGePoint3d expected;
    };
    const TmGePoint3d cursor(30, 40, 50);
    const Case cases[] = {
        {"free in XY", 0, 1, TmGeVector3d(0, 0, -1), TmGePoint3d(30, 40, 0)},
        {"free in XZ", 0, 2, TmGeVector3d(0, -1, 0), TmGePoint3d(30, 0, 50)},
        {"free in YZ", 0, 3, TmGeVector3d(-1, 0, 0), TmGePoint3d(0, 40, 50)},
        {"along X", 1, 0, TmGeVector3d(0, 0, -1), TmGePoint3d(30, 0, 0)},
        {"along Y", 2, 0, TmGeVector3d(0, 0, -1), TmGePoint3d(0, 40, 0)},
        {"along Z", 3, 0, TmGeVector3d(0, 0, -1), TmGePoint3d(0, 0, 50)},
        {"X and Y", 4, 0, TmGeVector3d(0, 0, -1), TmGePoint3d(30, 40, 0)},
        {"X and Z", 5, 0, TmGeVector3d(0, -1, 0), TmGePoint3d(30, 0, 50)},
    };
    State().options[kOrthogonalInput] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compass(kModeSerialBuilding, c.axisDirection, c.basePlane);
        ASSERT_TRUE(Track(cursor, c.view));
        EXPECT_TRUE(Tracked().isEqualTo(c.expected)) << Tracked().x << " " << Tracked().y << " " << Tracked().z;
    }
    // An axis seen at a slant is followed where it appears under the cursor: the view line
    // from (130, 40, 50) along (-1, 0, -1) passes over X at 80, not at the cursor's 130.
    Compass(kModeSerialBuilding, 1, 0);
    ASSERT_TRUE(Track(TmGePoint3d(130, 40, 50), TmGeVector3d(-1, 0, -1)));
    EXPECT_TRUE(Tracked().isEqualTo(TmGePoint3d(80, 0, 0))) << Tracked().x;
    // A view along the base plane meets it nowhere.
    Compass(kModeSerialBuilding, 0, 1);
    EXPECT_FALSE(Track(cursor, TmGeVector3d(1, 0, 0)));
}

// The first leg of a two-axis move runs along the compass axis the move leans to, measured in
// the compass frame: turned by 90 degrees, compass X is world Y.
TEST_F(PipingTrackTest, ATwoAxisMoveLeansOnTheCompassAxes) {
    Compass(kModeSerialBuilding, 4);
    ASSERT_TRUE(Track(TmGePoint3d(30, 40, 0)));
    EXPECT_TRUE(Corner().isEqualTo(TmGePoint3d(0, 40, 0)));

    Compass(kModeSerialBuilding, 4);
    State().axisX = TmGeVector3d(0, 1, 0);
    State().axisY = TmGeVector3d(-1, 0, 0);
    ASSERT_TRUE(Track(TmGePoint3d(30, 40, 0)));
    EXPECT_TRUE(Corner().isEqualTo(TmGePoint3d(0, 40, 0)));
    ASSERT_TRUE(Track(TmGePoint3d(40, 30, 0)));
    EXPECT_TRUE(Corner().isEqualTo(TmGePoint3d(40, 0, 0)));
}

TEST_F(PipingTrackTest, TheGridTruncatesFreeCoordinatesTowardsZero) {
    Grid(10.0);
    State().options[kOrthogonalInput] = 1;
    Compass(kModeSerialBuilding, 0, 1);
    ASSERT_TRUE(Track(TmGePoint3d(-17, 19.9, 0)));
    EXPECT_TRUE(Tracked().isEqualTo(TmGePoint3d(-10, 10, 0)));
    // A locked coordinate takes its typed value, with "." or "," as the separator.
    m_wizard.locks[kLockX] = u"2,5";
    ASSERT_TRUE(Track(TmGePoint3d(-17, 19.9, 0)));
    EXPECT_TRUE(Tracked().isEqualTo(TmGePoint3d(2.5, 10, 0)));
}

TEST_F(PipingTrackTest, PolarInputSnapsToTheDialAndTakesLockedValues) {
    State().options[kPolarInput] = 1;
    FrameDisplaySettings& dial = State().frameDisplay;
    dial.snap = 1;
    dial.tickAngles.RemoveAll();
    for (INT i = 0; i < 24; ++i)
        dial.tickAngles.Add(i * M_PI / 12);
    Compass(kModeSerialBuilding, 1, 1);
    // 80 degrees snaps to the division at 75; the length is where the cursor lies along it.
    const double a = 80.0 * M_PI / 180.0;
    ASSERT_TRUE(Track(TmGePoint3d(100 * std::cos(a), 100 * std::sin(a), 0)));
    const double b = 75.0 * M_PI / 180.0, along = 100 * std::cos(a - b);
    EXPECT_TRUE(Tracked().isEqualTo(TmGePoint3d(along * std::cos(b), along * std::sin(b), 0)));

    m_wizard.locks[kLockDistance] = u"2,5";
    m_wizard.locks[kLockAngle] = u"90";
    ASSERT_TRUE(Track(TmGePoint3d(100, 5, 0)));
    EXPECT_TRUE(Tracked().isEqualTo(TmGePoint3d(0, 2.5, 0)));
}

// The routing page follows the cursor in the fields of the input in use.
TEST_F(PipingTrackTest, TheRoutingPageShowsTheTrackedValues) {
    State().options[kOrthogonalInput] = 1;
    Compass(kModeSerialBuilding, 0, 1);
    State().axisX = TmGeVector3d(0, 1, 0);
    State().axisY = TmGeVector3d(-1, 0, 0);
    ASSERT_TRUE(Track(TmGePoint3d(30, 40, 0)));
    EXPECT_EQ(m_wizard.tracked, (std::vector<double>{40, -30, 0, 0, 0}));

    State().options[kOrthogonalInput] = 0;
    State().options[kPolarInput] = 1;
    Compass(kModeSerialBuilding, 0, 1);
    FrameDisplaySettings& dial = State().frameDisplay;
    dial.snap = 0;
    for (const auto& [cursor, angle] : {std::pair{TmGePoint3d(0, 20, 0), 90.0}, std::pair{TmGePoint3d(0, -20, 0), -90.0}}) {
        ASSERT_TRUE(Track(cursor));
        ASSERT_EQ(m_wizard.tracked.size(), 5u);
        EXPECT_NEAR(m_wizard.tracked[3], 20.0, 1e-9);
        EXPECT_NEAR(m_wizard.tracked[4], angle, 1e-9);
        EXPECT_EQ(m_wizard.tracked[0], 0.0);
    }
}

TEST_F(PipingTrackTest, LimitsOfThePreview) {
    const INT a = Point(0, 0), b = Point(100, 0);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = Line(a, b);
    State().origin = TmGePoint3d(100, 0, 0);
    Compass(kModeSerialBuilding, 0, 1);
    TrmArray<trmGeomEnt>& lines = Command().PreviewLines();
    lines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(100, 0, 0), TmGePoint3d(100, 5.0 - 0.00005, 0)));
    EXPECT_TRUE(Command().CheckPreviewLimits());
    trm::ClearEvents();
    Script("answer * ok\nanswer * ok");
    lines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(100, 0, 0), TmGePoint3d(100, 5.0 - 0.0002, 0)));
    EXPECT_FALSE(Command().CheckPreviewLimits());
    lines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(100, 0, 0), TmGePoint3d(100, 50, 0)));
    // A placeholder bend stands for no bend; a real one under Rmin is refused.
    State().options[kBendingEnabled] = 1;
    Command().UpdateSegmentPreview();
    lines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(TmGePoint3d(100, 0, 0), TmGePoint3d(100, 50, 0)));
    EXPECT_TRUE(Command().CheckPreviewLimits());
    Command().PreviewArcs().ElementAt(0).SetArc(
        TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGePoint3d(10 - 0.0002, 10 - 0.0002, 0), TmGePoint3d(2 * (10 - 0.0002), 0, 0)));
    EXPECT_FALSE(Command().CheckPreviewLimits());
    EXPECT_EQ(trm::EventsOf("context"),
              (std::vector<std::string>{
                  "showMessage \"The line drawn is 4.9998 long: a line of the route must be not less than 5.0000 long.\" 0",
                  "showMessage \"The bend drawn has a radius of 9.9998: a bend of the route must have a radius not less "
                  "than 10.0000.\" 0"}));
}

TEST_F(PipingTrackTest, NoPreviewStraightBackExceptForABranch) {
    const INT a = Point(0, 0), b = Point(100, 0);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = Line(a, b);
    State().geometry0 = Segment(State().currentIds[kCurrentSegment]).geometry;
    State().origin = TmGePoint3d(100, 0, 0);
    Compass(kModeSerialBuilding, 0, 1);
    EXPECT_FALSE(Track(TmGePoint3d(50, 0, 0)));
    EXPECT_TRUE(Track(TmGePoint3d(100, 50, 0)));
    State().frameDisplay.normal = TmGeVector3d(0, 0, 1);
    State().frameDisplay.snap = 0;
    State().frameDisplay.origin = TmGePoint3d(100, 0, 0);
    Compass(kModeBranchDirection, 1, 1);
    EXPECT_TRUE(Track(TmGePoint3d(50, 0, 0)));
}

// Serial building with bends: each step rounds the corner it makes, and the route stays joined.
TEST_F(PipingTrackTest, AppliedStepsBuildLinesAndBends) {
    State().options[kBendingEnabled] = 1;
    Command().SetBendRadius(20.0);
    Compass(kModeSerialBuilding, 0, 1);
    for (const TmGePoint3d& p : {TmGePoint3d(200, 0, 0), TmGePoint3d(200, 150, 0), TmGePoint3d(400, 150, 0)}) {
        ASSERT_TRUE(Track(p));
        ASSERT_TRUE(Command().ApplyTrackedStep());
    }
    EXPECT_EQ(Route().GetGeometry().segments.GetCount(), 5);
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 6);
    EXPECT_EQ(Command().GetHistoryCount(), 3);
    TmRoutePoint end;
    ASSERT_TRUE(Route().GetPoint(State().currentIds[kCurrentPoint], end));
    EXPECT_TRUE(end.Position().isEqualTo(TmGePoint3d(400, 150, 0)));
    INT arcs = 0;
    ForEachEntry(Route().GetGeometry().segments, [&](INT, const TmRouteSegment& s) {
        if (s.geometry.AsArc()) {
            ++arcs;
            EXPECT_NEAR(s.geometry.AsArc()->radius(), 20.0, 1e-9);
        }
    });
    EXPECT_EQ(arcs, 2);
    ASSERT_TRUE(Command().Undo());
    EXPECT_EQ(Route().GetGeometry().segments.GetCount(), 3);
}

// The first step of a touched start links the route to the touched object by the ids the route
// model gave the new elements, also when its id counter no longer starts at 0.
TEST_F(PipingTrackTest, ATouchedStartLinksTheElementsItAdded) {
    const INT gone = Point(0, 0);
    Route().ErasePoint(gone);
    TouchResult touch;
    touch.objectId = trmWorkID().Generate();
    touch.point = TmGePoint3d();
    touch.portIndex = 1;
    Command().SetStartTouch(touch);
    Compass(kModeSerialBuilding, 0, 1);
    ASSERT_TRUE(Track(TmGePoint3d(100, 0, 0)));
    ASSERT_TRUE(Command().ApplyTrackedStep());
    const TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
    ASSERT_EQ(links.GetSize(), 1);
    const RouteConnectionLink& link = links.GetAt(0);
    TmRoutePoint start;
    ASSERT_TRUE(Route().GetPoint(link.pointId, start));
    EXPECT_EQ(start.flags & 0x4004u, 0x4004u);
    EXPECT_NE(link.pointId, 0);
    ASSERT_TRUE(HasSegment(link.port.portSegmentId));
    EXPECT_EQ(Segment(link.port.portSegmentId).startPointId, link.pointId);
}

// A typed split distance is kept as typed, from either end, and the split distance always set.
TEST_F(PipingTrackTest, ATypedValueSplitsWhereItSays) {
    const INT a = Point(0, 0), b = Point(100, 0);
    const INT line = Line(a, b);
    for (const bool fromStart : {true, false}) {
        SCOPED_TRACE(fromStart);
        State().mode = kModeSeparateSegment;
        State().currentIds[kPickedSegment] = line;
        State().geometry1 = Segment(line).geometry;
        State().options[kMeasureFromStart] = fromStart ? 1 : 0;
        ASSERT_TRUE(Command().ApplyTypedValue(12.345));
        const double expected = fromStart ? 12.345 : 100.0 - 12.345;
        EXPECT_TRUE(State().trackPoint.isEqualTo(TmGePoint3d(expected, 0, 0)));
        EXPECT_NEAR(State().value, expected, 1e-12);
    }
    State().currentIds[kPickedSegment] = -1;
    EXPECT_FALSE(Command().ApplyTypedValue(12.0));
}

// What a mode accepts under the cursor: a table of route elements by mode.
TEST_F(PipingTrackTest, EachModeAcceptsItsElementsUnderTheCursor) {
    // A corner between two lines, a straight run through a point, and a bend.
    const INT a = Point(0, 0), corner = Point(100, 0), b = Point(100, 100);
    const INT first = Line(a, corner);
    Line(corner, b);
    const INT c = Point(0, 300), through = Point(50, 300), d = Point(100, 300);
    Line(c, through);
    Line(through, d);
    Command().SetBendRadius(20.0);
    State().mode = kModeMakeBending;
    const INT e = Point(0, 600), f = Point(100, 600), g = Point(100, 700);
    Line(e, f);
    Line(f, g);
    ASSERT_TRUE(Command().MakeBending(f));
    TmRoutePoint bent;
    Route().GetPoint(f, bent);
    const INT arc = bent.startingSegments.GetAt(0);
    ASSERT_TRUE(Route().RedrawAllPoints(true));
    const auto objectOf = [&](INT id, bool point) {
        if (point)
            return Route().GetGeometry().points.PLookup(id)->drawnObjectId;
        return Route().GetGeometry().segments.PLookup(id)->drawnObjectId;
    };
    const struct {
        INT mode;
        INT element;
        bool isPoint;
        BYTE accepted;
    } cases[] = {
        {kModeMakeBending, corner, true, 1},         {kModeMakeBending, through, true, 0},
        {kModeMakeBending, a, true, 0},              {kModeCombineCollinear, through, true, 1},
        {kModeCombineCollinear, a, true, 0},         {kModeCombineCollinear, corner, true, 0},
        {kModeRemoveBending, arc, false, 1},
        {kModeRemoveBending, first, false, 0},       {kModeContinueFromPoint, a, true, 1},
        {kModeContinueFromPoint, corner, true, 1},   {kModeSerialBuilding, corner, true, 0},
        {kModeSerialBuilding, first, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " element " << c.element);
        State().mode = c.mode;
        State().currentIds[kPickedPoint] = State().currentIds[kPickedSegment] = -1;
        PipeGeometryItem input;
        input.objectId = objectOf(c.element, c.isPoint);
        BYTE accept = 1;
        ASSERT_EQ(Command().OnMonitorInput(&input, &accept, nullptr), S_OK);
        EXPECT_EQ(accept, c.accepted);
        if (c.accepted) {
            const INT picked = State().currentIds[c.isPoint ? kPickedPoint : kPickedSegment];
            EXPECT_EQ(picked, c.element);
        }
    }
}

TEST_F(PipingTrackTest, OneShotModesReturnToTheModeBeforeThem) {
    State().mode = kModeSerialBuilding;
    Command().SwitchMode(kModeMakeBending);
    EXPECT_EQ(State().nextMode, kModeSerialBuilding);
    Command().SwitchMode(kModeRemoveBending);
    EXPECT_EQ(State().nextMode, kModeSerialBuilding);
    Command().SwitchMode(kModeBranchSegment);
    EXPECT_EQ(State().nextMode, kModeSerialBuilding);
    Command().SwitchMode(kModeContinueFromPoint);
    EXPECT_EQ(State().nextMode, kModeBranchSegment);
}

// Drawing a route step by step, as a person draws it on the routing page: a staircase of lines
// whose corners take bends.
class PipingDrawingTest : public PipingTrackTest {
protected:
    void SetUp() override {
        PipingTrackTest::SetUp();
        State().options[kBendingEnabled] = 1;
        Command().SetBendRadius(20.0);
        Compass(kModeSerialBuilding, 0, 1);
    }
    // The step to the staircase's n-th corner, one stair 100 wide and 100 high.
    void Stair(int n) { Step(100.0 * ((n + 1) / 2), 100.0 * (n / 2)); }
    void Step(double x, double y) {
        ASSERT_TRUE(Track(TmGePoint3d(x, y, 0)));
        ASSERT_TRUE(Command().ApplyTrackedStep());
    }
    int Shows() const {
        int shows = 0;
        for (const auto& drawable : m_context.drawables)
            shows += drawable->shows;
        return shows;
    }

    // What a drawn object shows, less its shape, which only a call of setGeometry changes.
    struct Look {
        bool visible, highlighted;
        UINT color;
        int reshapes;
        bool operator==(const Look&) const = default;
    };
    std::vector<Look> Looks() const {
        std::vector<Look> looks;
        for (const auto& drawable : m_context.drawables)
            looks.push_back({drawable->visible, drawable->highlighted, drawable->color, drawable->reshapes});
        return looks;
    }
    // Where the element's curve stands among the drawn objects made so far; -1 for none.
    INT DrawnAt(const TmRouteObject& element) const {
        for (std::size_t i = 0; i < m_context.drawables.size(); ++i)
            if (element.drawnObject.p == m_context.drawables[i].get())
                return static_cast<INT>(i);
        return -1;
    }
    // The drawn objects made for the elements that were not there before, in the order a whole
    // redraw walks the route (points, then segments): their object numbers follow that order.
    void ExpectDrawnInWalkOrder(std::size_t madeBefore) {
        std::vector<INT> made;
        const auto collect = [&](INT, const TmRouteObject& element) {
            const INT at = DrawnAt(element);
            if (at >= static_cast<INT>(madeBefore))
                made.push_back(at);
        };
        ForEachEntry(Route().GetGeometry().points, collect);
        ForEachEntry(Route().GetGeometry().segments, collect);
        EXPECT_TRUE(std::is_sorted(made.begin(), made.end())) << testing::PrintToString(made);
    }
};

TEST_F(PipingDrawingTest, AStepDrawsWhatItChangedNotTheWholeRoute) {
    std::vector<int> shows;
    for (int n = 1; n <= 200; ++n) {
        const int before = Shows();
        Stair(n);
        shows.push_back(Shows() - before);
    }
    ASSERT_EQ(Route().GetGeometry().points.GetCount(), 400);
    // From a few stairs on a step changes the same few elements however long the route is.
    EXPECT_LE(shows.back(), shows[10]);
    EXPECT_LT(shows.back(), 40);
}

// Steps, undone and redone steps and a point taken out mid-route leave shown what a whole
// redraw shows: the redraw after them makes no object and changes none.
TEST_F(PipingDrawingTest, WhatTheStepsDrewIsWhatAWholeRedrawShows) {
    // Ids from just below the tables' 1999 buckets: the ids past them start the buckets over,
    // where the tables' walk no longer follows the ids.
    Route().GetGeometry().nextId = 1990;
    int n = 1;
    for (; n <= 12; ++n) {
        const std::size_t made = m_context.drawables.size();
        Stair(n);
        ExpectDrawnInWalkOrder(made);
    }
    ASSERT_TRUE(Command().Undo());
    ASSERT_TRUE(Command().Undo());
    ASSERT_TRUE(Command().Redo());
    // The compass as the person leaves it, and the preview from the route's end again.
    Compass(kModeSerialBuilding, 0, 1);
    Stair(n - 1);
    Stair(n++);
    // Straight on twice: the point between is taken out, its two lines made one.
    const TmGePoint3d end = Position(State().currentIds[kCurrentPoint]);
    Step(end.x, end.y + 100.0);
    const INT straight = State().currentIds[kCurrentPoint];
    Step(end.x, end.y + 200.0);
    const INT points = Route().GetGeometry().points.GetCount();
    ASSERT_TRUE(Command().CombineCollinearSegments(straight));
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), points - 1);
    for (int k = 0; k < 4; ++k) {
        const std::size_t made = m_context.drawables.size();
        Step(end.x + 100.0 * (k + 1), end.y + 200.0 + 100.0 * ((k + 1) / 2));
        ExpectDrawnInWalkOrder(made);
    }
    const std::vector<Look> drawn = Looks();
    ASSERT_TRUE(Route().RedrawAllPoints(true));
    EXPECT_EQ(m_context.drawables.size(), drawn.size());
    EXPECT_TRUE(Looks() == drawn);
}

// Undo and Redo put the compass back on a point the route had: the next step starts there, and
// the least length of a line holds for the line it makes, not for one from where the compass
// stood before. A step to the restored point itself made a line of no length.
class PipingStepAfterHistoryTest : public PipingTrackTest {
protected:
    void SetUp() override {
        PipingTrackTest::SetUp();
        Compass(kModeSerialBuilding, 0, 1);
        for (const TmGePoint3d& corner : {TmGePoint3d(100, 0, 0), TmGePoint3d(100, 100, 0), TmGePoint3d(200, 100, 0)}) {
            ASSERT_TRUE(Track(corner));
            ASSERT_TRUE(Command().ApplyTrackedStep());
        }
    }
    // Steps to the restored point (100, 100) and 3 from it are refused; one of 100 goes from it.
    void ExpectStepsFromTheRestoredPoint() {
        const TmGePoint3d restored(100, 100, 0);
        ASSERT_TRUE(Position(State().currentIds[kCurrentPoint]).isEqualTo(restored));
        const INT segments = Route().GetGeometry().segments.GetCount();
        trm::ClearEvents();
        Script("answer * ok\nanswer * ok");
        for (const TmGePoint3d& refused : {restored, TmGePoint3d(97, 100, 0)}) {
            if (Track(refused)) {
                EXPECT_FALSE(Command().ApplyTrackedStep()) << refused.x;
            }
            EXPECT_EQ(Route().GetGeometry().segments.GetCount(), segments) << refused.x;
        }
        std::vector<std::string> said = trm::EventsOf("context");
        std::erase_if(said, [](const std::string& event) { return !event.starts_with("showMessage"); });
        EXPECT_EQ(said,
                  (std::vector<std::string>{
                      "showMessage \"The line drawn is 0.0000 long: a line of the route must be not less than 5.0000 long.\" 0",
                      "showMessage \"The line drawn is 3.0000 long: a line of the route must be not less than 5.0000 long.\" 0"}));
        ASSERT_TRUE(Track(TmGePoint3d(0, 100, 0)));
        EXPECT_TRUE(Command().PreviewLines().GetAt(0).AsLineSeg()->startPoint().isEqualTo(restored));
        ASSERT_TRUE(Command().ApplyTrackedStep());
        ForEachEntry(Route().GetGeometry().segments, [](INT id, const TmRouteSegment& segment) {
            const TmGeLineSeg3d* line = segment.geometry.AsLineSeg();
            EXPECT_TRUE(!line || line->length() >= 5.0) << "line " << id << " is " << line->length() << " long";
        });
    }
};

TEST_F(PipingStepAfterHistoryTest, AfterUndo) {
    ASSERT_TRUE(Command().Undo());
    ExpectStepsFromTheRestoredPoint();
}

TEST_F(PipingStepAfterHistoryTest, AfterRedo) {
    ASSERT_TRUE(Command().Undo());
    ASSERT_TRUE(Command().Undo());
    ASSERT_TRUE(Command().Redo());
    ExpectStepsFromTheRestoredPoint();
}

}  // namespace
