// Tests of the piping command's edit history and of the edit operations that are one step each:
// undo and redo of model and state-only steps, refusals while the wizard is hidden, erase, lock,
// bends, joining and splitting lines.
#include "routecmd_test_support.h"

#include <functional>

#include "tmtyp/context.h"
#include "win/eventlog.h"
#include "win/window.h"

namespace {

using routecmdtest::PipingCommandTest;

class PipingHistoryTest : public PipingCommandTest {};

TEST_F(PipingHistoryTest, UndoAndRedoWalkAModelStepBackAndForth) {
    const Corner c = BuildCorner();
    // BuildCorner() records no step in the command's history, so there is nothing to undo or redo
    // yet, and the bend below is counted as step 1.
    EXPECT_FALSE(Command().Undo());
    EXPECT_FALSE(Command().Redo());
    const std::string before = Tables();

    State().currentIds[kCurrentPoint] = c.corner;
    Command().SetBendRadius(20.0);
    ASSERT_TRUE(Command().MakeBending(c.corner));
    const std::string after = Tables();
    // Redo has to bring back the command's selection as well as the tables, so the current point
    // left by the bend is kept for comparison.
    const INT pointAfter = State().currentIds[kCurrentPoint];
    EXPECT_NE(before, after);
    EXPECT_EQ(Command().GetHistoryCount(), 1);
    EXPECT_TRUE(m_wizard.canUndo);
    EXPECT_FALSE(m_wizard.canRedo);

    ASSERT_TRUE(Command().Undo());
    EXPECT_EQ(Tables(), before);
    // The position tells how many steps stand applied: undoing the single step gives 0, while the
    // step itself is kept for Redo().
    EXPECT_EQ(Command().GetHistoryPosition(), 0);
    EXPECT_FALSE(m_wizard.canUndo);
    EXPECT_TRUE(m_wizard.canRedo);

    ASSERT_TRUE(Command().Redo());
    EXPECT_EQ(Tables(), after);
    EXPECT_EQ(State().currentIds[kCurrentPoint], pointAfter);
    EXPECT_FALSE(Command().Redo());
}

TEST_F(PipingHistoryTest, AStateOnlyStepIsUndoneWithoutTouchingTheModel) {
    BuildCorner();
    // The model's index is compared with a captured value rather than 0, so the check does not
    // depend on what building the corner left there.
    const INT modelPosition = Route().GetHistoryIndex();
    // Origin, X and Y all differ from the starting frame, so a restore that missed the origin or X
    // would show below. The axes are right-handed: (0, 1, 0) x (-1, 0, 0) = (0, 0, 1).
    ASSERT_TRUE(Command().SetCompassFrame(TmGePoint3d(5, 6, 7), TmGeVector3d(0, 1, 0), TmGeVector3d(-1, 0, 0),
                                          TmGeVector3d(0, 0, 1)));
    EXPECT_EQ(Route().GetHistoryIndex(), modelPosition);
    ASSERT_TRUE(Command().Undo());
    EXPECT_EQ(Route().GetHistoryIndex(), modelPosition);
    EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d()));
    EXPECT_TRUE(State().axisX.isEqualTo(TmGeVector3d(1, 0, 0)));
}

TEST_F(PipingHistoryTest, ACommitAfterUndoDropsTheUndoneSteps) {
    const Corner c = BuildCorner();
    Command().SetBendRadius(20.0);
    ASSERT_TRUE(Command().MakeBending(c.corner));
    ASSERT_TRUE(Command().Undo());
    ASSERT_TRUE(Command().SetCompassFrame(TmGePoint3d(), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0),
                                          TmGeVector3d(0, 0, 1)));
    // The count is 1 and not 2: the undone bend is cut off and the frame step takes its place,
    // which leaves nothing ahead for Redo().
    EXPECT_EQ(Command().GetHistoryCount(), 1);
    EXPECT_FALSE(Command().Redo());
}

// A step's state after is the next one's state before: the history keeps it once, and a step that
// changed nothing keeps no state of its own. Undo and redo still give each state back, and a
// step made after an undo drops the states only the undone steps kept.
TEST_F(PipingHistoryTest, StepsShareTheStatesTheyMeetAtAndUndoGivesEachBack) {
    BuildCorner();
    // The x of the origin marks which state is current, so one coordinate is enough to tell the
    // states apart after undo and redo.
    const auto frameAt = [&](double x) {
        return Command().SetCompassFrame(TmGePoint3d(x, 0, 0), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0),
                                         TmGeVector3d(0, 0, 1));
    };
    constexpr int kFrames = 6;
    for (int i = 1; i <= kFrames; ++i) {
        ASSERT_TRUE(frameAt(i));
        // An empty begin and commit still counts as a step, but its states before and after are
        // the same one.
        ASSERT_TRUE(Command().BeginEdit());
        ASSERT_TRUE(Command().CommitEdit());
    }
    EXPECT_EQ(Command().GetHistoryCount(), 2 * kFrames);
    // The 12 steps meet at 7 distinct states: the starting one and the six frames. A separate pair
    // for each step would have made 24.
    EXPECT_EQ(Command().GetHistoryStateCount(), kFrames + 1);

    for (int i = kFrames; i >= 1; --i) {
        // Two undos take back one round: the first removes the empty step and leaves the origin at
        // i, the second removes the frame step and gives i - 1. The last round ends at the
        // starting origin, x = 0.
        ASSERT_TRUE(Command().Undo());
        ASSERT_TRUE(Command().Undo());
        EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d(i - 1, 0, 0))) << i;
    }
    // From the very start, three redos replay frame 1, its empty step and frame 2, so the history
    // stands at position 3 of 12 with x = 2.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Command().Redo());
    EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d(2, 0, 0)));

    ASSERT_TRUE(frameAt(9));
    // Three applied steps stay and the new one makes 4. The states left are x = 0, 1, 2 and 9;
    // those for 3 to 6 belonged to undone steps and are gone.
    EXPECT_EQ(Command().GetHistoryCount(), 4);
    EXPECT_EQ(Command().GetHistoryStateCount(), 4);
    ASSERT_TRUE(Command().Undo());
    EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d(2, 0, 0)));
    ASSERT_TRUE(Command().Redo());
    EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d(9, 0, 0)));
    EXPECT_FALSE(Command().Redo());
}

// When the wizard closes the run's history goes, the route staying as it was: nothing is undone
// past that point, and a step made afterwards is undone back to it and redone.
TEST_F(PipingHistoryTest, TheDroppedHistoryKeepsTheRouteAndTheNextStepUndoesBackToIt) {
    const Corner c = BuildCorner();
    Command().SetBendRadius(20.0);
    ASSERT_TRUE(Command().MakeBending(c.corner));
    const std::string bent = Tables();
    m_wizard.visible = false;
    // Dropping works with the wizard hidden, unlike ClearEditHistory(), which refuses then. The
    // flag is set back afterwards because the calls below need a visible wizard.
    Command().DropEditHistory();
    m_wizard.visible = true;
    EXPECT_EQ(Tables(), bent);
    EXPECT_EQ(Command().GetHistoryCount(), 0);
    // Not even the current state is kept, so the next step has to record its own state before the
    // edit.
    EXPECT_EQ(Command().GetHistoryStateCount(), 0);
    // Both levels are emptied together: the model's index goes back to 0 along with the command's
    // steps.
    EXPECT_EQ(Route().GetHistoryIndex(), 0);
    EXPECT_FALSE(Command().Undo());

    TrmArray<INT> points, segments;
    // The list of points stays empty; a segment alone is enough for a lock step.
    segments.Add(c.first);
    ASSERT_TRUE(Command().LockSubroute(true, points, segments));
    const std::string locked = Tables();
    EXPECT_NE(locked, bent);
    ASSERT_TRUE(Command().Undo());
    EXPECT_EQ(Tables(), bent);
    // The bend was made before the drop, so it can no longer be undone although the route still
    // has it.
    EXPECT_FALSE(Command().Undo());
    ASSERT_TRUE(Command().Redo());
    EXPECT_EQ(Tables(), locked);
}

TEST_F(PipingHistoryTest, NothingWorksWhileTheWizardIsHidden) {
    const Corner c = BuildCorner();
    Command().SetBendRadius(20.0);
    // With a bend in the history Undo() would have something to do, so its refusal below comes
    // from the hidden wizard and not from an empty history.
    ASSERT_TRUE(Command().MakeBending(c.corner));
    m_wizard.visible = false;
    const std::string tables = Tables();
    EXPECT_FALSE(Command().ClearEditHistory());
    EXPECT_FALSE(Command().Undo());
    EXPECT_FALSE(Command().BeginEdit());
    EXPECT_FALSE(Command().SetDirection());
    EXPECT_FALSE(Command().CombineCollinearSegments(c.corner));
    EXPECT_FALSE(Command().ImportSketch3D());
    // The count reads 0 while the wizard is hidden, but the step is only out of reach: it is
    // reported again as soon as the wizard shows.
    EXPECT_EQ(Command().GetHistoryCount(), 0);
    EXPECT_EQ(Tables(), tables);
    m_wizard.visible = true;
    EXPECT_EQ(Command().GetHistoryCount(), 1);
    EXPECT_TRUE(Command().ClearEditHistory());
    EXPECT_EQ(Command().GetHistoryCount(), 0);
    EXPECT_EQ(Route().GetHistoryIndex(), 0);
}

TEST_F(PipingHistoryTest, ATypedValueIsRefusedWhileAnotherStepIsOpen) {
    const Corner c = BuildCorner();
    // The typed value gets a valid segment to act on, so the refusal can be put down to the open
    // step and not to a missing target.
    State().currentIds[kPreviousSegment] = c.first;
    ASSERT_TRUE(Command().BeginEdit());
    const std::string tables = Tables();
    EXPECT_FALSE(Command().SetDimensionValue(50.0));
    EXPECT_EQ(Tables(), tables);
    // The foreign step is still open and is the one that commits.
    EXPECT_TRUE(Command().CommitEdit());
    // The one step is the foreign one, which counts although it changed nothing. The refused value
    // added none.
    EXPECT_EQ(Command().GetHistoryCount(), 1);
}

TEST_F(PipingHistoryTest, ErasingTheWholeRouteIsRefusedWithTheMessage) {
    const Corner c = BuildCorner();
    // One answer for each of the two refusals, since both show a message box.
    Script("answer * ok\nanswer * ok");
    // The log is compared as a whole at the end, so earlier events have to go before the first
    // attempt.
    trm::ClearEvents();
    const std::string tables = Tables();
    TrmArray<INT> points, segments;
    segments.Add(c.first);
    segments.Add(c.second);
    EXPECT_FALSE(Command().EraseSubroute(points, segments));
    // The second attempt names the three points and no segments. Either list alone covers the
    // whole route, so both are refused.
    segments.RemoveAll();
    for (const INT id : {c.start, c.corner, c.end})
        points.Add(id);
    EXPECT_FALSE(Command().EraseSubroute(points, segments));
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(trm::EventsOf("context"), (std::vector<std::string>{"showMessage \"The whole geometry erasing is disabled\" 0",
                                                                   "showMessage \"The whole geometry erasing is disabled\" 0"}));
}

TEST_F(PipingHistoryTest, ErasingKeepsAPointWhoseSegmentsStay) {
    const Corner c = BuildCorner();
    State().currentIds[kCurrentPoint] = c.end;
    TrmArray<INT> points, segments;
    // The corner is listed for erasing but survives because the first segment still ends there.
    // The end point loses its one segment and goes.
    points.Add(c.corner);
    points.Add(c.end);
    segments.Add(c.second);
    ASSERT_TRUE(Command().EraseSubroute(points, segments));
    EXPECT_TRUE(HasPoint(c.corner));
    EXPECT_FALSE(HasPoint(c.end));
    EXPECT_FALSE(HasSegment(c.second));
    // The current point went with the erased end: the end of the start segment takes over.
    EXPECT_EQ(State().currentIds[kCurrentPoint], c.corner);
    ASSERT_TRUE(Command().Undo());
    EXPECT_TRUE(HasPoint(c.end));
    EXPECT_TRUE(HasSegment(c.second));
}

TEST_F(PipingHistoryTest, LockAndUnlockAreOneStepEach) {
    const Corner c = BuildCorner();
    TrmArray<INT> points, segments;
    points.Add(c.corner);
    segments.Add(c.first);
    ASSERT_TRUE(Command().LockSubroute(true, points, segments));
    // Bit 0x4 marks a lock, on segments and points alike.
    EXPECT_TRUE(Segment(c.first).flags & 0x4);
    TmRoutePoint corner;
    Route().GetPoint(c.corner, corner);
    EXPECT_TRUE(corner.flags & 0x4);
    ASSERT_TRUE(Command().LockSubroute(false, points, segments));
    EXPECT_FALSE(Segment(c.first).flags & 0x4);
    // Undo takes back the unlocking alone, so the lock returns. Had both calls shared a step, the
    // flag would be clear here.
    ASSERT_TRUE(Command().Undo());
    EXPECT_TRUE(Segment(c.first).flags & 0x4);
}

// The frame keeps Y = X x Z (X first), the handedness stored points have always had.
TEST_F(PipingHistoryTest, SetDirectionTakesYAsXCrossZ) {
    const Corner c = BuildCorner();
    State().currentIds[kCurrentPoint] = c.end;
    State().frameDisplay.normal = TmGeVector3d(0, 0, 1);
    ASSERT_TRUE(Command().SetDirection());
    EXPECT_EQ(State().currentIds[kCurrentSegment], -1);
    // The sign tells the two orders apart: with X = (1, 0, 0) and Z = (0, 0, 1), X x Z gives (0,
    // -1, 0), while Z x X would give (0, 1, 0).
    EXPECT_TRUE(State().axisY.isEqualTo(TmGeVector3d(0, -1, 0)));
    TmRoutePoint end;
    Route().GetPoint(c.end, end);
    // The direction is written to the stored point too, not just to the command's state.
    EXPECT_TRUE(end.axisY.isEqualTo(TmGeVector3d(0, -1, 0)));
}

TEST_F(PipingHistoryTest, MakeBendingRoundsTheCornerAndRemoveBendingGivesItBack) {
    const Corner c = BuildCorner();
    Command().SetBendRadius(20.0);
    ASSERT_TRUE(Command().MakeBending(c.corner));
    // At a right angle the arc touches each line at radius / tan(45 degrees) = 20 from the corner.
    // The corner point keeps its id and moves from (100, 0, 0) to (80, 0, 0), where the arc
    // starts; the arc's other end is at (100, 20, 0).
    EXPECT_TRUE(Position(c.corner).isEqualTo(TmGePoint3d(80, 0, 0)));
    EXPECT_NEAR(Segment(c.first).geometry.AsLineSeg()->length(), 80.0, 1e-9);
    EXPECT_NEAR(Segment(c.second).geometry.AsLineSeg()->length(), 80.0, 1e-9);
    TmRoutePoint corner;
    Route().GetPoint(c.corner, corner);
    // The arc is now the one segment that starts at the corner point; the second line starts at
    // the arc's end instead.
    ASSERT_EQ(corner.startingSegments.GetSize(), 1);
    // Held as a copy, so its id can still be used after the bend has been removed.
    const TmRouteSegment bend = Segment(corner.startingSegments.GetAt(0));
    ASSERT_TRUE(bend.geometry.AsArc());
    EXPECT_NEAR(bend.geometry.AsArc()->radius(), 20.0, 1e-9);
    EXPECT_TRUE(Position(bend.endPointId).isEqualTo(TmGePoint3d(100, 20, 0)));

    ASSERT_TRUE(Command().RemoveBending(bend.id));
    EXPECT_FALSE(HasSegment(bend.id));
    // The point added for the arc's end goes with the arc, which brings the count back to three.
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 3);
    EXPECT_NEAR(Segment(c.first).geometry.AsLineSeg()->length(), 100.0, 1e-9);
    EXPECT_NEAR(Segment(c.second).geometry.AsLineSeg()->length(), 100.0, 1e-9);
}

TEST_F(PipingHistoryTest, MakeBendingWithTooShortRemaindersOpensNoStep) {
    const Corner c = BuildCorner();
    // Rounding with radius 20 would leave 100 - 20 = 80 of each line, less than the 90 required
    // here.
    Route().GetPipelineSettings().minSegmentLength = 90.0;
    Command().SetBendRadius(20.0);
    const std::string tables = Tables();
    EXPECT_FALSE(Command().MakeBending(c.corner));
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(Command().GetHistoryCount(), 0);
}

TEST_F(PipingHistoryTest, PrepareBendingPutsTheSmallerFarEndFirst) {
    // Far ends: 2 on the line that starts at the corner, 0 on the one that ends there.
    const INT corner = Point(100, 0);
    // far2 is created before far1 and is expected to have the smaller id, so it has to come first
    // in the request.
    const INT far2 = Point(100, 100);
    const INT far1 = Point(0, 0);
    const INT out = Line(corner, far2);
    const INT in = Line(far1, corner);
    BendRequest request;
    request.pointId = corner;
    request.radius = 10.0;
    ASSERT_TRUE(Command().PrepareBending(request));
    EXPECT_EQ(request.farEndIds[0], far2);
    EXPECT_EQ(request.lineIds[0], out);
    EXPECT_EQ(request.lineIds[1], in);

    BendRequest swapped;
    const INT corner2 = Point(300, 0);
    const INT far3 = Point(200, 0);
    const INT far4 = Point(300, 100);
    // Now the far end created first is on the line created second, the one running into the
    // corner. The order thus follows the far point's id, not the line's id or direction.
    const INT a = Line(corner2, far4);
    const INT b = Line(far3, corner2);
    swapped.pointId = corner2;
    swapped.radius = 10.0;
    ASSERT_TRUE(Command().PrepareBending(swapped));
    EXPECT_EQ(swapped.farEndIds[0], far3);
    EXPECT_EQ(swapped.lineIds[0], b);
    EXPECT_EQ(swapped.lineIds[1], a);
}

TEST_F(PipingHistoryTest, PrepareUnbendingRefusesProtectedArcsAndParallelLines) {
    const Corner c = BuildCorner();
    Command().SetBendRadius(20.0);
    ASSERT_TRUE(Command().MakeBending(c.corner));
    TmRoutePoint corner;
    Route().GetPoint(c.corner, corner);
    TmRouteSegment bend = Segment(corner.startingSegments.GetAt(0));
    // Bit 0x2 marks a protected segment. The change is made on a local copy, so UpdateSegment()
    // has to write it back before the request.
    bend.flags |= 0x2;
    ASSERT_TRUE(Route().UpdateSegment(bend.id, bend));
    UnbendRequest request;
    request.arcId = bend.id;
    EXPECT_FALSE(Command().PrepareUnbending(request));

    // A half turn between two parallel lines has no corner.
    const INT a = Point(0, 500), b = Point(100, 500), d = Point(100, 520), e = Point(0, 520);
    Line(a, b);
    TmRouteSegment half;
    // The arc has centre (100, 510, 0) and radius 10 and joins lines at y = 500 and y = 520.
    // Extended, these lines do not meet, so there is no corner point to restore.
    half.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(100, 500, 0), TmGePoint3d(110, 510, 0), TmGePoint3d(100, 520, 0)));
    half.startPointId = b;
    half.endPointId = d;
    ASSERT_TRUE(Route().AddSegment(half));
    Line(d, e);
    UnbendRequest parallel;
    parallel.arcId = half.id;
    EXPECT_FALSE(Command().PrepareUnbending(parallel));
}

TEST_F(PipingHistoryTest, CombineRefusesAnythingButTwoCollinearLines) {
    struct Case {
        const char* name;
        std::function<INT()> build;
    };
    // Each case builds apart from the others, 1000 further along y.
    double y = 0.0;
    // The builders capture y by reference and run inside the loop after y has been raised, so the
    // second case is built at y = 2000 and the third at 3000.
    const std::vector<Case> cases = {
        {"corner at 90 degrees", [&] { return BuildCorner().corner; }},
        {"three segments",
         [&] {
             const INT a = Point(0, y), m = Point(10, y), b = Point(20, y), s = Point(10, y + 10);
             Line(a, m);
             Line(m, b);
             Line(m, s);
             return m;
         }},
        {"both protected",
         [&] {
             // Joining keeps a protected line and removes the free one. With both protected,
             // neither can give way.
             const INT a = Point(0, y), m = Point(10, y), b = Point(20, y);
             Line(a, m, 0x2);
             Line(m, b, 0x2);
             return m;
         }},
        {"missing point", [] { return 777; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        y += 1000.0;
        const INT point = c.build();
        const std::string tables = Tables();
        EXPECT_FALSE(Command().CombineCollinearSegments(point));
        EXPECT_EQ(Tables(), tables);
        EXPECT_EQ(Command().GetHistoryCount(), 0);
    }
}

TEST_F(PipingHistoryTest, CombineKeepsTheProtectedLineAndJoinsTheRun) {
    const INT a = Point(0, 0), m = Point(40, 0), b = Point(100, 0);
    const INT first = Line(a, m);
    // The protected line is the second one, so the result shows that protection, not order,
    // decides which line is kept.
    const INT second = Line(m, b, 0x2);
    ASSERT_TRUE(Command().CombineCollinearSegments(m));
    EXPECT_FALSE(HasSegment(first));
    const TmRouteSegment kept = Segment(second);
    EXPECT_NEAR(kept.geometry.AsLineSeg()->length(), 100.0, 1e-9);
    // The middle point goes with the absorbed line. The kept line of 60 takes over the 40 before
    // it and now starts at (0, 0, 0).
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 2);
    EXPECT_TRUE(Position(kept.startPointId).isEqualTo(TmGePoint3d(0, 0, 0)));
    EXPECT_TRUE(Position(kept.endPointId).isEqualTo(TmGePoint3d(100, 0, 0)));
}

TEST_F(PipingHistoryTest, SeparateSplitsALineAndPreparesTheBranchDial) {
    const Corner c = BuildCorner();
    // No segment has id 99, so the call is refused before a step is recorded.
    EXPECT_FALSE(Command().SeparateSegment(99, TmGePoint3d(), false));
    EXPECT_EQ(Command().GetHistoryCount(), 0);

    ASSERT_TRUE(Command().SeparateSegment(c.first, TmGePoint3d(30, 0, 0), true));
    const INT split = State().currentIds[kCurrentPoint];
    EXPECT_TRUE(Position(split).isEqualTo(TmGePoint3d(30, 0, 0)));
    // The original segment keeps its id and the part up to the split, 30 long. A new segment
    // carries the rest on to the corner.
    EXPECT_NEAR(Segment(c.first).geometry.AsLineSeg()->length(), 30.0, 1e-9);
    EXPECT_EQ(Segment(c.first).endPointId, split);
    TmRoutePoint point;
    Route().GetPoint(split, point);
    ASSERT_EQ(point.startingSegments.GetSize(), 1);
    const TmRouteSegment added = Segment(point.startingSegments.GetAt(0));
    EXPECT_EQ(added.endPointId, c.corner);
    const FrameDisplaySettings& dial = State().frameDisplay;
    EXPECT_TRUE(dial.enabled);
    EXPECT_TRUE(dial.origin.isEqualTo(TmGePoint3d(30, 0, 0)));
    // The dial's normal runs along the split line, so the dial lies square to it, and its
    // reference direction is perpendicular to that line.
    EXPECT_TRUE(dial.normal.isEqualTo(TmGeVector3d(1, 0, 0)));
    EXPECT_TRUE(dial.refDirection.isEqualTo(TmGeVector3d(0, 1, 0)));

    // Undoing the split keeps the dial.
    ASSERT_TRUE(Command().Undo());
    EXPECT_TRUE(State().frameDisplay.enabled);
    EXPECT_FALSE(HasPoint(split));
}

}  // namespace

namespace {

// A typed value as the user sees it: a length that moves the current point takes the compass
// along, a refused one leaves the value panel where the user typed it (even when the cancelled
// step took it down), and the value preview goes after either.
class TypedValueTest : public PipingHistoryTest {
protected:
    // Selects the end point and second segment as the target of a typed length and puts the
    // compass origin there. The graphics come first because the value preview and the item lookups
    // need them. The preview is left showing so that the tests can see it disappear.
    void SetUp() override {
        PipingHistoryTest::SetUp();
        ASSERT_EQ(Command().CreateGraphics(), S_OK);
        m_corner = BuildCorner();
        State().currentIds[kCurrentPoint] = m_corner.end;
        State().currentIds[kCurrentSegment] = m_corner.second;
        State().currentIds[kPreviousSegment] = m_corner.second;
        State().origin = Position(m_corner.end);
        ASSERT_EQ(Command().ShowValuePreview(true, false), S_OK);
    }
    bool PreviewShown() { return Command().PreviewItem(kItemValueLines)->isVisible(); }
    // Reads the base point of the drawn X arrow, so a compass that moved in the state but was not
    // redrawn is noticed.
    TmGePoint3d CompassAt() {
        trmGeomEntArray* arrow = Command().PreviewItem(kItemCompassX)->getGeometry(false);
        return arrow->ElementAt(0).AsArrow()->basePoint;
    }

    Corner m_corner{};
};

TEST_F(TypedValueTest, ALengthThatMovesTheCurrentPointTakesTheCompassAlong) {
    ASSERT_TRUE(Command().SetDimensionValue(150.0));
    const TmGePoint3d moved = Position(m_corner.end);
    EXPECT_NEAR(moved.distanceTo(Position(m_corner.corner)), 150.0, 1e-6);
    EXPECT_TRUE(State().origin.isEqualTo(moved));
    EXPECT_TRUE(CompassAt().isEqualTo(moved));
    EXPECT_FALSE(PreviewShown());
    EXPECT_EQ(Command().GetHistoryCount(), 1);
}

// The length label of a segment is picked as the user picks it in the dimension mode: its value
// goes to the panel, and a typed length moves the segment's end.
TEST_F(TypedValueTest, APickedSegmentLabelTakesATypedLength) {
    // The fixture's segment target is cleared, so the length can reach the segment only through
    // the picked label.
    State().currentIds[kPreviousSegment] = -1;
    State().mode = kModeEditDimensions;
    // The annotations have to be shown before the label's object id is read from the segment.
    ASSERT_TRUE(Route().ShowAnnotations(true, false));
    const trmWorkID label = Route().GetGeometry().segments.PLookup(m_corner.second)->dimensionObjectId;
    ASSERT_FALSE(label.IsNull());
    PipeGeometryItem input;
    input.objectId = label;
    BYTE accept = 0;
    ASSERT_EQ(Command().OnMonitorInput(&input, &accept, nullptr), S_OK);
    EXPECT_EQ(accept, 1);
    ASSERT_TRUE(PipingCommandInspector::ActOnDimensionPick(Command()));
    EXPECT_EQ(m_wizard.valueText, u"100");
    ASSERT_TRUE(Command().SetDimensionValue(150.0));
    EXPECT_NEAR(Position(m_corner.end).distanceTo(Position(m_corner.corner)), 150.0, 1e-6);
    EXPECT_EQ(Command().GetHistoryCount(), 1);
}

// A straight angle makes one run of the two lines: the dimension and its panel go with it.
TEST_F(TypedValueTest, AStraightAngleTakesTheDimensionAndItsPanelAway) {
    State().currentIds[kPreviousSegment] = -1;
    State().mode = kModeEditDimensions;
    // The angle dimension has to exist before its edit mode can be set. Its key is made of the two
    // segments and the point they share.
    Route().UpdateAllDimensions();
    const RouteDimensionKey key{m_corner.first, m_corner.second, m_corner.corner};
    // The first line turns about the corner; sliding the corner cannot reach a straight angle.
    ASSERT_TRUE(Route().SetDimensionEditMode(8, key));
    State().previousSelection = key;
    // Set by hand so that the command taking the panel away can be seen.
    m_wizard.valueShown = true;
    ASSERT_TRUE(Command().SetDimensionValue(180.0));
    EXPECT_EQ(State().previousSelection.k0, -1);
    EXPECT_EQ(State().previousSelection.k1, -1);
    EXPECT_FALSE(m_wizard.valueShown);
    RouteDimension gone;
    EXPECT_FALSE(Route().GetDimension(key, gone));
    // The first line swings a quarter turn about the corner (100, 0, 0) and keeps its length of
    // 100, so its start lands opposite the end at (100, 100, 0).
    EXPECT_TRUE(Position(m_corner.start).isEqualTo(TmGePoint3d(100, -100, 0)));
    EXPECT_FALSE(PreviewShown());
    EXPECT_EQ(Command().GetHistoryCount(), 1);
}

TEST_F(TypedValueTest, ARefusedValueKeepsThePanelWhereItWas) {
    // A real window is needed because the checks ask the system for its visibility and position.
    // It has no parent, so GetWindowRect() gives back the same 40 and 30 in screen coordinates.
    const HWND panel = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 40, 30, 120, 60, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_TRUE(panel);
    m_wizard.valuePanel = panel;
    m_wizard.hidePanelOnRefresh = true;
    Script("answer * ok\nanswer * ok");
    const std::string tables = Tables();
    EXPECT_FALSE(Command().SetDimensionValue(-5.0));
    EXPECT_EQ(Tables(), tables);
    EXPECT_TRUE(IsWindowVisible(panel));
    RECT place{};
    GetWindowRect(panel, &place);
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 30);
    EXPECT_EQ(place.right - place.left, 120);
    EXPECT_FALSE(PreviewShown());
    EXPECT_EQ(Command().GetHistoryCount(), 0);
    DestroyWindow(panel);
}

// The kept panel takes the next value at once: the mode loop's next pass leaves it on the picked
// label, and a length that fits moves the segment's end.
TEST_F(TypedValueTest, TheKeptPanelTakesTheNextTypedValue) {
    const HWND panel = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 40, 30, 120, 60, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_TRUE(panel);
    m_wizard.valuePanel = panel;
    State().currentIds[kPreviousSegment] = -1;
    State().mode = kModeEditDimensions;
    ASSERT_TRUE(Route().ShowAnnotations(true, false));
    PipeGeometryItem input;
    input.objectId = Route().GetGeometry().segments.PLookup(m_corner.second)->dimensionObjectId;
    BYTE accept = 0;
    ASSERT_EQ(Command().OnMonitorInput(&input, &accept, nullptr), S_OK);
    ASSERT_TRUE(PipingCommandInspector::ActOnDimensionPick(Command()));
    // The pass that waits for the typed value, then the pass after the refusal's interrupt.
    PipingCommandInspector::BeforePrompt(Command(), kModeEditDimensions);
    Script("answer * ok\nanswer * ok");
    EXPECT_FALSE(Command().SetDimensionValue(-5.0));
    // This pass must leave the picked label selected: the next value is typed without another
    // pick.
    PipingCommandInspector::BeforePrompt(Command(), kModeEditDimensions);
    ASSERT_TRUE(Command().SetDimensionValue(150.0));
    EXPECT_NEAR(Position(m_corner.end).distanceTo(Position(m_corner.corner)), 150.0, 1e-6);
    // The refused -5 left no step behind, so the accepted 150 is the only one.
    EXPECT_EQ(Command().GetHistoryCount(), 1);
    DestroyWindow(panel);
}

}  // namespace
