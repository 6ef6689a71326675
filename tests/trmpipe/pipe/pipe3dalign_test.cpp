// The 3D modify dialog's alignment tools on an Inventor-type host: the segment choice and its
// wrap, the tools of a path of fewer than four points, the moved-end button, the alignments to
// a picked face or edge, and the distance tracked from the cursor or typed after a face pick.
#include <gtest/gtest.h>

#include "pipe3d_test_support.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"
#include "win/eventlog.h"

namespace pipetest {
namespace {

// Steps run inside the open dialog, so a callback reads live state through gPipe3DModifyDialog and
// gInvPipeCommand. Once Run returns, the command's tools pointer has been cleared and results are
// read from m_tools instead.
class Pipe3DAlign : public Pipe3DDialog {
protected:
    // A zig-zag in the XY plane: the current segment 2 runs from (100, 0) to (100, 100).
    PipePart ZigZag() {
        // Call the points A to E. Segment 2 is B to C; its neighbours A-B and C-D both run along
        // X, so B and C can slide along them. The end direction (0, -1, 0) points from E back into
        // the pipe, against the last segment.
        return LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {400, 100, 0, 25}, {400, 300, 0, 0}},
                          V(0, -1, 0));
    }

    // An object whose pick delivers the plane, or the edge along `edge` when it is not zero.
    void PickRecord(const TmGePlane& plane, const V& edge = V()) {
        // The pipe is just a carrier for the record and lies at z = -500, clear of the path. Tests
        // create it after the pipe under test, and the step "pick object last" then delivers it.
        PipePart face = MakePipe(P(0, 0, -500), V(1, 0, 0), P(10, 0, -500), V(-1, 0, 0));
        PipeGeometryItem record;
        // A zero-length edge selects the plane kind, so the default argument means a face pick.
        // With an edge given, the record is a line segment and the alignment takes its direction
        // from vector1.
        record.kind = edge.isZeroLength() ? kTrmGeomPlane : kTrmGeomLineSeg;
        record.plane = plane;
        record.vector1 = edge;
        trm::SetPickRecord(face->getWorkID(), record);
    }

    // Usable from a step callback but not after Run, because RunDialog resets the command's tools
    // before it returns. The index is zero-based: segment n runs from Point(n - 1) to Point(n).
    static P Point(INT i) { return gInvPipeCommand.tools->m_Points.GetData()[i]; }

    static bool ButtonEnabled(HWND d, INT bar, UINT command) {
        return SendMessageW(GetDlgItem(d, bar), TB_ISBUTTONENABLED, command, 0) != 0;
    }
};

TEST_F(Pipe3DAlign, TheSegmentChoiceWrapsOverTheInnerSegments) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0},
                                {100, 0, 0, 25},
                                {100, 100, 0, 25},
                                {200, 100, 0, 25},
                                {200, 200, 0, 25},
                                {300, 200, 0, 25},
                                {300, 300, 0, 0}},
                               V(0, -1, 0));
    // Seven points give six segments, of which 2 to 5 are inner. A number above the range wraps to
    // the first inner segment (9 becomes 2), one below it to the last (0 becomes 5), and the bar
    // button steps on from 5 to 2.
    Run(pipe, {"set 1044 \"9\"", [](HWND d) { EXPECT_EQ(ItemText(d, IDC_P3D_SEGMENT), "2"); },
               "set 1044 \"0\"", [](HWND d) { EXPECT_EQ(ItemText(d, IDC_P3D_SEGMENT), "5"); },
               "press 1047 1072",
               [](HWND d) {
                   EXPECT_EQ(ItemText(d, IDC_P3D_SEGMENT), "2");
                   EXPECT_EQ(gPipe3DModifyDialog->CurrentSegment, 2);
                   // the current segment is drawn in white on a red tube
                   EXPECT_EQ(gInvPipeCommand.Array(kArrLines)->GetData()[1].color, 0xFFFFFFu);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrCylinders)->GetData()[1].color, 0xFF0000u);
                   EXPECT_EQ(gInvPipeCommand.Array(kArrCylinders)->GetData()[2].color, 0xFFFFu);
               },
               "click cancel"});
}

TEST_F(Pipe3DAlign, FourPointsHaveOnlySegmentTwo) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    // The edit is disabled with one inner segment; a number put into it still wraps to 2.
    Run(pipe, {[](HWND d) {
                   // Both sides of the range are tried: with 2 as the first and last choice, 3
                   // wraps down to it and 1 wraps up to it. SetDlgItemTextW also changes a
                   // disabled edit, and the edit's change notification is handled before the call
                   // returns.
                   for (const char16_t* typed : {u"3", u"1"}) {
                       SetDlgItemTextW(d, IDC_P3D_SEGMENT, typed);
                       EXPECT_EQ(ItemText(d, IDC_P3D_SEGMENT), "2");
                   }
               },
               "click cancel"});
}

// Segment 2 of a path of two or three points would need points that do not exist.
TEST_F(Pipe3DAlign, PathsOfFewerThanFourPointsAreNotAligned) {
    const struct {
        std::initializer_list<Corner> corners;
        V endDir;
    } cases[] = {{{{0, 0, 0, 0}, {300, 0, 0, 0}}, V(-1, 0, 0)},
                 {{{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 0}}, V(0, -1, 0)}};
    for (const auto& c : cases) {
        PipePart pipe = LinkedPipe(c.corners, c.endDir);
        Run(pipe, {[](HWND d) {
                       // With two points there is one segment and with three there are two, so
                       // neither path has a segment with a neighbour on both sides. All four
                       // alignment tools and the moved-end button must be off.
                       for (UINT command : {ID_P3D_ALIGN_PERPENDICULAR, ID_P3D_ALIGN_PARALLEL, ID_P3D_ALIGN_DISTANCE,
                                            ID_P3D_ALIGN_EDGE})
                           EXPECT_FALSE(ButtonEnabled(d, IDC_P3D_MODEBAR, command));
                       EXPECT_FALSE(ButtonEnabled(d, IDC_P3D_ENDBAR, ID_P3D_MOVE_END));
                       const std::vector<P> before = AbsolutePoints();
                       // These calls go past the disabled buttons, so the dialog's methods have to
                       // check the point count themselves. ApplyDistance reports the refusal with
                       // -1; the other two return nothing, so the unchanged list is the evidence.
                       gPipe3DModifyDialog->AlignToPick(TmGePlane(P(), V(1, 1, 0)), V());
                       EXPECT_EQ(gPipe3DModifyDialog->ApplyDistance(10), -1);
                       gPipe3DModifyDialog->OnTrack(P(50, 50, 0), V(0, 0, -1));
                       ExpectSamePoints(AbsolutePoints(), before);
                   },
                   "click cancel"});
    }
}

TEST_F(Pipe3DAlign, TheMovedEndButtonAlternates) {
    PipePart pipe = ZigZag();
    // One button swaps its command with the state. While MoveEnd is false it carries
    // ID_P3D_MOVE_START and is checked; pressing it again brings back ID_P3D_MOVE_END, unchecked.
    Run(pipe, {"press 1052 1086",
               [](HWND d) {
                   EXPECT_FALSE(gPipe3DModifyDialog->MoveEnd);
                   EXPECT_NE(SendMessageW(GetDlgItem(d, IDC_P3D_ENDBAR), TB_ISBUTTONCHECKED, ID_P3D_MOVE_START, 0), 0);
               },
               "press 1052 1087",
               [](HWND d) {
                   EXPECT_TRUE(gPipe3DModifyDialog->MoveEnd);
                   HWND bar = GetDlgItem(d, IDC_P3D_ENDBAR);
                   EXPECT_EQ(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_P3D_MOVE_END, 0), 0);
                   // A toolbar also answers 0 to TB_ISBUTTONCHECKED for a command it does not
                   // hold, so the check above cannot show that the button was swapped back.
                   // Reading button 0 by position does.
                   TBBUTTON button{};
                   ASSERT_NE(SendMessageW(bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button)), 0);
                   EXPECT_EQ(button.idCommand, ID_P3D_MOVE_END);
                   EXPECT_EQ(button.iBitmap, 0);
               },
               "click cancel"});
}

TEST_F(Pipe3DAlign, ASegmentIsAlignedToAPickedFace) {
    // B stays at (100, 0) and C slides along the line y = 100. Perpendicular: B + t(1, 1) reaches
    // y = 100 at x = 200. Parallel: (x - 100) - 0.5y = 0 gives x = 150 at y = 100.
    const struct {
        const char* mode;
        V normal;
        P moved;
    } cases[] = {
        {"press 1048 1078", V(1, 1, 0), P(200, 100, 0)},    // perpendicular: along the normal from B
        {"press 1048 1077", V(1, -0.5, 0), P(150, 100, 0)},  // parallel: in the plane through B
    };
    for (const auto& c : cases) {
        PipePart pipe = ZigZag();
        PickRecord(TmGePlane(P(0, 0, 0), c.normal));
        Run(pipe, {c.mode, [](HWND) { EXPECT_EQ(gInvPipeCommand.state, kInvPickAlignFace); },
                   "pick object last",
                   [&](HWND d) {
                       EXPECT_TRUE(Point(2).isEqualTo(c.moved, TmGeTol(1e-6, 1e-6)));
                       EXPECT_TRUE(Point(1).isEqualTo(P(100, 0, 0)));
                       // A pick ends the mode: the command goes back to the free state and the
                       // mode button is released, so another alignment needs another press.
                       EXPECT_EQ(gInvPipeCommand.state, kInvFree);
                       EXPECT_EQ(SendMessageW(GetDlgItem(d, IDC_P3D_MODEBAR), TB_ISBUTTONCHECKED, ID_P3D_ALIGN_PARALLEL, 0),
                                 0);
                   },
                   "click ok"});
        EXPECT_EQ(m_tools->m_EditAction, 1);
    }
}

TEST_F(Pipe3DAlign, APerpendicularToASkewFaceIsRefused) {
    PipePart pipe = ZigZag();
    // The normal is along Z while the path lies in the XY plane. A line from B along Z does not
    // meet the line of C-D, so C has no place to go and must stay where it was.
    PickRecord(TmGePlane(P(), V(0, 0, 1)));
    Run(pipe, {"press 1048 1078\npick object last\nanswer 1535 ok",
               [](HWND) { EXPECT_TRUE(Point(2).isEqualTo(P(100, 100, 0))); }, "click cancel"});
    EXPECT_EQ(trm::EventsOf("context").back(),
              "showMessage \"To make segment perpendicular to selected face its nearest segments must be on the same "
              "plane.\nThe planes must be perpendicular.\" 0");
}

TEST_F(Pipe3DAlign, ASegmentIsAlignedToAnEdge) {
    PipePart pipe = ZigZag();
    PickRecord(TmGePlane(), V(-1, -2, 0));  // reversed to run from B towards C
    Run(pipe, {"press 1048 1088\npick object last",
               [](HWND) {
                   // The edge is given against the segment's direction, yet the segment must not
                   // flip: it turns to (1, 2, 0) and keeps its length of 100. If B stays at (100,
                   // 0), C lands near (144.7, 89.4).
                   const V along = (Point(2) - Point(1)).normal();
                   EXPECT_TRUE(along.isEqualTo(V(1, 2, 0).normal(), TmGeTol(1e-6, 1e-6)));
                   EXPECT_NEAR(Point(1).distanceTo(Point(2)), 100, 1e-6);
               },
               "click cancel"});
}

TEST_F(Pipe3DAlign, ATypedDistanceMovesTheSegmentParallelToTheFace) {
    PipePart pipe = ZigZag();
    // The face is the plane x = 300, so a distance d puts the segment at x = 300 - d. A negative
    // distance lies on the far side of the face.
    PickRecord(TmGePlane(P(300, 0, 0), V(1, 0, 0)));
    Run(pipe, {"press 1048 1079\npick object last",
               [](HWND d) {
                   EXPECT_TRUE(IsEnabled(d, IDC_P3D_OFFSET));
                   EXPECT_EQ(gInvPipeCommand.distanceFacePicked, 1);
               },
               "move 200,50,0",  // the cursor drags the segment along its neighbours
               [](HWND d) {
                   // The cursor at x = 200 is 100 from the face, and the field follows it. Both
                   // ends move by the same amount, which keeps the segment parallel.
                   EXPECT_EQ(ItemText(d, IDC_P3D_OFFSET), "100.0000");
                   EXPECT_TRUE(Point(1).isEqualTo(P(200, 0, 0), TmGeTol(1e-6, 1e-6)));
                   EXPECT_TRUE(Point(2).isEqualTo(P(200, 100, 0), TmGeTol(1e-6, 1e-6)));
               },
               "focus 1253\nset 1253 \"-50\"\nkey enter",  // beyond the face: D's bend has no room
               [](HWND d) {
                   // At -50 the segment would lie at x = 350, just 50 from D, and the two bends of
                   // 25 would use all of it. The refusal keeps the last tracked position and
                   // leaves the field enabled for another try.
                   EXPECT_TRUE(IsEnabled(d, IDC_P3D_OFFSET));
                   EXPECT_TRUE(Point(1).isEqualTo(P(200, 0, 0), TmGeTol(1e-6, 1e-6)));
               },
               "set 1253 \"150\"\nkey enter",
               [](HWND d) {
                   // An accepted distance ends the tool, unlike the refused one: the field is
                   // disabled and the picked-face flag is cleared.
                   EXPECT_FALSE(IsEnabled(d, IDC_P3D_OFFSET));
                   EXPECT_EQ(gInvPipeCommand.distanceFacePicked, 0);
                   EXPECT_TRUE(Point(1).isEqualTo(P(150, 0, 0), TmGeTol(1e-6, 1e-6)));
                   EXPECT_TRUE(Point(2).isEqualTo(P(150, 100, 0), TmGeTol(1e-6, 1e-6)));
                   // The face's plane is still known after the tool has ended, so a direct call
                   // works. Here 0 is the success result, as opposed to -1 for a refusal, and the
                   // segment lands at x = 300.
                   EXPECT_EQ(gPipe3DModifyDialog->ApplyDistance(0), 0);  // into the face
                   EXPECT_TRUE(Point(1).isEqualTo(P(300, 0, 0), TmGeTol(1e-6, 1e-6)));
               },
               "click cancel"});
}

}  // namespace
}  // namespace pipetest
