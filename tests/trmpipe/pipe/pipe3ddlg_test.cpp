// The 3D modify dialog on an Inventor-type host with its path list: cell edits and their limits,
// insert and delete keeping the bases consistent, the OK checks, a failed store that keeps the
// dialog open, Cancel, the joining path of a new pipe, and the pictures in English and Russian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pipe3d_test_support.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "typedvalues_table.h"
#include "tmtyp/objmanager.h"
#include "trmtest/dialogpicture.h"
#include "win/commctrl.h"
#include "win/eventlog.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace pipetest {
namespace {

TEST_F(Pipe3DDialog, ShowsTheStoredPathAndCancelWritesNothing) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    const std::vector<unsigned char> before = Record(pipe);
    // The list and cell helpers go through gPipe3DModifyDialog, which is null again once the
    // dialog has closed, so the cells are read within a step and not after Run.
    Run(pipe, {[](HWND d) {
                   EXPECT_EQ(List().GetItemCount(), 4);
                   EXPECT_EQ(Cell(1, kColNumber), "2");
                   EXPECT_EQ(Cell(1, kColBase), "");        // measured from the start
                   EXPECT_EQ(Cell(1, kColDx), "100.0");
                   // The distance is taken from the row's base, here the start, and not from the
                   // point before it: the root of 100² + 100² is 141.4, while the segment itself
                   // is 100 long.
                   EXPECT_EQ(Cell(2, kColDistance), "141.4");
                   // The path stores the bend radius at the axis and the list shows it at the
                   // wall, less half of Dn 10: 25 - 5 = 20. A row without a bend shows 0.0 and not
                   // -5.
                   EXPECT_EQ(Cell(1, kColRadius), "20.0");  // at the wall
                   EXPECT_EQ(Cell(0, kColRadius), "0.0");
                   EXPECT_EQ(ItemText(d, IDC_P3D_SEGMENT), "2");
                   EXPECT_FALSE(IsEnabled(d, IDC_P3D_SEGMENT));  // one inner segment only
                   EXPECT_FALSE(IsEnabled(d, IDC_P3D_OFFSET));
                   // straights 75 + 50 + 75 and two quarter bends of 25
                   EXPECT_EQ(ItemText(d, IDC_P3D_LENGTH), "278.5398");
               },
               "click cancel"});
    // The edit action tells how the dialog ended: 2 after Cancel, 1 after an OK that stored the
    // path. The bytes of the record are compared as well, so a rewrite with different content
    // would also show.
    EXPECT_EQ(m_tools->m_EditAction, 2);
    EXPECT_EQ(Record(pipe), before);
    EXPECT_EQ(gPipe3DModifyDialog, nullptr);
}

TEST_F(Pipe3DDialog, CellEditsKeepTheirLimits) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {100, 100, 100, 25}, {200, 100, 100, 0}},
                               V(-1, 0, 0));
    Run(pipe, {[](HWND) {
                   CPathListCtrl& list = List();
                   // The cases run in order on one list and build on each other. Rows are
                   // zero-based while a base is typed as a one-based row number, so row 2 with the
                   // text "3" names itself. The accepted base "2" for row 2 makes the last case a
                   // loop: point 3 would hang on point 2 and point 2 on point 3.
                   const struct {
                       INT row, column;
                       const char16_t* text;
                       INT result;
                   } cases[] = {
                       {2, kColBase, u"3", -1},       // its own number
                       {2, kColBase, u"9", -1},       // no such row
                       {2, kColBase, u"x", -1},       // no number
                       {2, kColDistance, u"19.9", -1},  // below Dn x LminToDn = 20
                       {2, kColRadius, u"19", -1},     // below Dn x RminToDn = 20
                       {2, kColRadius, u"500", -1},    // does not fit between the neighbours
                       {2, 7, u"1", 1},                // the extra column is let through
                       {2, kColBase, u"2", 1},
                       {1, kColBase, u"3", -1},        // row 3 is measured from row 2 now
                   };
                   // ApplyEdit returns 1 for a text it takes and -1 for one it refuses. The
                   // refused cases must leave the path alone, since the absolute position of row 2
                   // is checked after the whole loop.
                   for (const auto& c : cases)
                       EXPECT_EQ(list.ApplyEdit(c.row, c.column, c.text, false), c.result)
                           << c.row << "/" << c.column << " " << trm::ToUtf8(c.text);
                   const P third = list.AbsolutePoint(2);
                   EXPECT_TRUE(third.isEqualTo(P(100, 100, 0)));  // a new base keeps the point
                   EXPECT_EQ(Cell(2, kColDy), "100.0");
                   // A comma is taken as the decimal sign and the cell shows a point. The radius
                   // 30.5 at the wall is 35.5 at the axis, and with bends of 25 on either side the
                   // straights of 100 still keep 39.5.
                   EXPECT_EQ(list.ApplyEdit(2, kColRadius, u"30,5", true), 1);
                   EXPECT_EQ(Cell(2, kColRadius), "30.5");
                   // Base 0 stands for the start of the path and is shown as an empty cell. The
                   // offsets are recalculated for the new base, so the point itself must not move.
                   EXPECT_EQ(list.ApplyEdit(2, kColBase, u"0", true), 1);  // delete link: keeps its place
                   EXPECT_TRUE(list.AbsolutePoint(2).isEqualTo(third));
                   EXPECT_EQ(Cell(2, kColBase), "");
               },
               "click cancel"});
}

// Every cell refuses the table's texts in the words of every other door and keeps its row; an
// offset takes a comma and the bounds of a coordinate.
TEST_F(Pipe3DDialog, CellsRefuseTheTableInTheWordsOfEveryDoor) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {100, 100, 100, 25}, {200, 100, 100, 0}},
                               V(-1, 0, 0));
    Run(pipe, {[](HWND) {
                   CPathListCtrl& list = List();
                   // An offset, a distance and a radius each go through the whole table of refused
                   // texts, so a column with its own wording or parsing would fail here. The
                   // points are read anew before each edit, which ties a moved point to the text
                   // that moved it.
                   for (INT column : {kColDx, kColDistance, kColRadius}) {
                       for (const auto& row : typedtable::kRefusedLengths) {
                           const std::vector<P> before = AbsolutePoints();
                           EXPECT_EQ(list.ApplyEdit(2, column, typedtable::Wide(row.text).c_str(), false), -1)
                               << column << " \"" << row.text << "\"";
                           // Refusal() holds the words for the latest refused edit, so it has to
                           // be read before the next ApplyEdit. The table gives a part of the
                           // message, hence the search and not a comparison.
                           const std::string words = trm::ToUtf8(std::u16string(list.Refusal().GetString()));
                           EXPECT_NE(words.find(row.words), std::string::npos) << column << ": " << words;
                           ExpectSamePoints(AbsolutePoints(), before);
                       }
                   }
                   for (const auto& row : typedtable::kTakenCoordinates) {
                       EXPECT_EQ(list.ApplyEdit(3, kColDz, typedtable::Wide(row.text).c_str(), false), 1) << row.text;
                       // Row 3 is measured from the start at the origin, so the typed dz is the
                       // absolute z and can be compared exactly. Each accepted text replaces the
                       // value left by the one before.
                       EXPECT_EQ(list.AbsolutePoint(3).z, row.value) << row.text;
                   }
               },
               "click cancel"});
}

// The person's path: a cell edited to a value the path cannot take is refused in words that
// name the value and what it may be; the editor stays open with the text typed, and OK keeps the
// value the row had. Dn 10: the least straight and the least radius at the wall are 20; the
// bends of 45 at the axis leave the middle corner a radius of at most 80 at the wall.
TEST_F(Pipe3DDialog, ACellValueThePathCannotTakeIsSaidAndTheOldValueKept) {
    // The cell is given as a zero-based row and column: 1 is the base, 5 the distance and 6 the
    // radius. The limit of 80 follows from a segment of 150 between right-angle corners: less the
    // neighbour's 45 and a least straight of 20, 85 is left at the axis, which is 80 at the wall.
    // A distance of 10 fails the plain minimum; 20 meets it but fails on the straights beside the
    // moved point.
    const struct {
        const char* cell;  // row column
        const char* typed;
        const char* said;
    } cases[] = {
        {"1 6", "15", "The radius \"15\" is not taken: a bend of the pipe must have a radius not less than 20.0000."},
        {"2 6", "90", "The radius \"90\" is too large for this bend: the lines next to it take a radius of at most 80, so"},
        {"2 6", "1e6", "The radius \"1e6\" is too large for this bend"},
        {"2 5", "10", "The length \"10\" is not taken: it must be not less than 20.0000."},
        {"2 5", "20", "The distance \"20\" is not taken: the point would leave a straight next to it shorter than"},
        {"2 1", "3", "The UCS \"3\" is not taken: a point is measured from the start (0) or from another point of the path (1 to 5)"},
        {"2 1", "", "No value was typed: the field is empty. Type a number."},
        {"2 1", "1,5", "The UCS \"1,5\" is not taken: a point is measured from the start (0) or from another point"},
    };
    for (const auto& c : cases) {
        PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {150, 0, 0, 45}, {150, 150, 0, 45}, {150, 150, 150, 45}, {300, 150, 150, 0}},
                                   V(-1, 0, 0));
        std::vector<P> before;
        std::vector<double> radii;
        std::string cellText;
        // The log is emptied for each case. Otherwise the message of an earlier case could satisfy
        // the search, as several of them begin alike.
        trm::ClearEvents();
        // The first step records the points before the cell is touched. The results go into
        // variables outside the steps because the dialog and its editor are gone by the time Run
        // returns.
        Run(pipe, {[&](HWND) { before = AbsolutePoints(); },
                   std::string("cell 1238 ") + c.cell + "\nset 1002 \"" + c.typed + "\"\nkey enter\nanswer * ok",
                   [&](HWND d) {
                       // The in-place editor is a child of the list and not of the dialog, so it
                       // takes two lookups. The ASSERT ends just this callback; the steps after it
                       // still run and close the dialog.
                       const HWND editor = GetDlgItem(GetDlgItem(d, IDC_P3D_LIST), 1002);
                       ASSERT_NE(editor, nullptr) << c.typed << ": the editor stays open";
                       WCHAR text[64] = {};
                       GetWindowTextW(editor, text, 64);
                       cellText = trm::ToUtf8(std::u16string(text));
                   },
                   "click ok"});
        EXPECT_EQ(cellText, c.typed);
        const std::vector<std::string> said = EventsOf("context");
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& e) {
            return e.find(c.said) != std::string::npos;
        })) << c.cell << " " << c.typed;
        // OK goes through although the editor still holds the refused text: the action is 1, and
        // what was stored must be the old path and not the typed value.
        EXPECT_EQ(m_tools->m_EditAction, 1);
        std::vector<P> after;
        for (INT i = 0; i < m_tools->m_Points.GetSize(); ++i)
            after.push_back(m_tools->m_Points.GetData()[i]);
        ExpectSamePoints(after, before);
        // m_Rows keeps the radius at the axis, so the untouched value is 45 and not the 40 shown
        // in the list. The attribute is the number of the base row, and 0 means the start.
        EXPECT_EQ(m_tools->m_Rows.GetData()[1].radius, 45) << c.cell << " " << c.typed;
        EXPECT_EQ(m_tools->m_Rows.GetData()[2].attribute, 0) << c.cell << " " << c.typed;
    }
}

TEST_F(Pipe3DDialog, DeleteKeepsTheOtherPointsWhereTheyAre) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0},
                                {100, 0, 0, 25},
                                {100, 100, 0, 25},
                                {200, 100, 0, 25},
                                {200, 200, 0, 25},
                                {300, 200, 0, 25},
                                {300, 300, 0, 0}},
                               V(0, -1, 0));
    Run(pipe, {[](HWND) {
                   CPathListCtrl& list = List();
                   // Row i gets the number i as its base, which is the row just before it, so
                   // points 2 to 6 form a chain. Deleting a link of that chain is the hard case,
                   // because the offsets after it were measured from the deleted point.
                   for (INT i = 1; i < 6; ++i)
                       ASSERT_EQ(list.ApplyEdit(i, kColBase, trm::FromUtf8(std::to_string(i)).c_str(), false), 1);
                   // Points 4 and 5 now both hang on point 3, the one about to be deleted, so more
                   // than one row needs a new base.
                   ASSERT_EQ(list.ApplyEdit(4, kColBase, u"3", false), 1);  // row 5 from row 3
                   std::vector<P> expected = AbsolutePoints();
                   // The expected list is taken from the absolute points before the deletion, less
                   // the third. Any offset left relative to the lost base would shift its row and
                   // the rows that hang on it.
                   expected.erase(expected.begin() + 2);
                   // OnDelete works on the cell hit last. A right click would set these two
                   // fields; a direct call has to fill them in first.
                   list.hitRow = 2;
                   list.hitColumn = kColDx;
                   list.OnDelete();
                   EXPECT_EQ(list.GetItemCount(), 6);
                   ExpectSamePoints(AbsolutePoints(), expected);
                   for (INT i = 0; i < 6; ++i) {
                       const PathSectionRow& row = gInvPipeCommand.tools->m_Rows.GetData()[i];
                       // Numbers must run from 1 again without a gap. A base below 7 rules out the
                       // old last number, which no longer exists with six rows, and a base equal
                       // to its own number would make the row measure from itself.
                       EXPECT_EQ(row.number, i + 1);
                       EXPECT_LT(row.attribute, 7);
                       EXPECT_NE(row.attribute, row.number);
                   }
                   // The points are a second array beside the rows and have to shrink with them,
                   // since a path with differing counts cannot be stored.
                   EXPECT_EQ(gInvPipeCommand.tools->m_Points.GetSize(), 6);
               },
               "click cancel"});
}

TEST_F(Pipe3DDialog, InsertAddsTheMidpointUntilTheLayoutIsFull) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    // The right click hits row 1 and the menu command inserts before it: the midpoint of (0, 0, 0)
    // and (100, 0, 0) becomes the new row 1, and the old rows move down by one.
    Run(pipe, {"rclick 1238 1 2\nmenu 1057",
               [](HWND) {
                   EXPECT_EQ(List().GetItemCount(), 5);
                   EXPECT_TRUE(List().AbsolutePoint(1).isEqualTo(P(50, 0, 0), TmGeTol(1e-6, 1e-6)));
                   // The rows below the new one are renumbered, and a base that names a shifted
                   // row has to be renumbered with it.
                   EXPECT_EQ(Cell(4, kColNumber), "5");
                   EXPECT_EQ(Cell(3, kColBase), "5");  // the last-but-one row from the last
                   EXPECT_EQ(gInvPipeCommand.tools->m_Points.GetSize(), 5);
                   EXPECT_TRUE(gInvPipeCommand.tools->m_Points.GetData()[1].isEqualTo(P(50, 0, 0), TmGeTol(1e-6, 1e-6)));
                   // Starting from 5 rows, sixteen inserts reach 21. Each one at row 1 halves the
                   // first straight again, 50 to 25 to 12.5, so an insert is not held to the least
                   // straight of 20 that a cell edit must respect.
                   for (INT i = 5; i < 21; ++i) {
                       List().hitRow = 1;
                       List().OnInsert();
                   }
                   EXPECT_EQ(List().GetItemCount(), 21);
                   // At 21 rows an insert adds nothing and shows a message instead. The count is
                   // checked again because a row added before the message would exceed the layout.
                   List().OnInsert();
                   EXPECT_EQ(List().GetItemCount(), 21);
               },
               "answer \"Too many points\" ok\nclick cancel"});
    const std::vector<std::string> shown = trm::EventsOf("context");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "showMessage \"Too many points in Pipe's path. Now supported 21 points.\" 0");
}

// OK warns of a bend radius below the limit (20 for these pipes) and of a corner too flat to
// bend; Yes keeps the dialog and the stored path.
TEST_F(Pipe3DDialog, OkWarnsOfASmallRadiusAndAFlatCorner) {
    // The stored radius of 15 at the axis is 10 at the wall, half of the limit. In the second path
    // the line rises by 1 over 100, a turn of about 0.6 degrees; point 3 is just as flat, but the
    // warning names point 2, the first one found.
    const struct {
        std::initializer_list<Corner> corners;
        const char* warning;
    } cases[] = {
        {{{0, 0, 0, 0}, {100, 0, 0, 15}, {100, 100, 0, 25}, {200, 100, 0, 0}},
         "On 2 point of path the bending radius is less than limit.\nContinue edit path?"},
        {{{0, 0, 0, 0}, {100, 0, 0, 25}, {200, 1, 0, 25}, {300, 1, 0, 0}},
         "On 2 point of path the fillet angle is less than  limit.\nContinue edit path?"},
    };
    for (const auto& c : cases) {
        PipePart pipe = LinkedPipe(c.corners);
        const std::vector<unsigned char> before = Record(pipe);
        const std::string shown(c.warning);
        // The message is matched by its first line alone, so the text is cut at the line break,
        // which the quoted step could not carry.
        Run(pipe, {"click ok\nanswer \"" + shown.substr(0, shown.find('\n')) + "\" yes",
                   [&](HWND d) {
                       EXPECT_TRUE(IsWindowVisible(d)) << c.warning;
                       EXPECT_EQ(Record(pipe), before) << c.warning;
                   },
                   "click cancel"});
        EXPECT_EQ(m_tools->m_EditAction, 2) << c.warning;
    }
}

TEST_F(Pipe3DDialog, OkWarnsAndYesKeepsTheDialog) {
    // A corner without a bend at point 2 and a first straight of 10.
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 100, 0, 25}, {110, 100, 0, 0}});
    const std::vector<unsigned char> before = Record(pipe);
    // The checks run in order, radius before straight. Yes stops at the first warning and returns
    // to the dialog, so the second is not asked in that round. No goes on to the next check, and
    // the path is stored after both have been answered with No.
    Run(pipe, {"click ok\nanswer \"On 2 point of path the bending radius\" yes",
               [&](HWND d) {
                   EXPECT_TRUE(IsWindowVisible(d));
                   EXPECT_EQ(Record(pipe), before);
               },
               "click ok\nanswer \"On 2 point of path the bending radius\" no\n"
               "answer \"On 1 segment of path the length of linear section\" no"});
    EXPECT_EQ(m_tools->m_EditAction, 1);
    // In this test OK has written the path, so the record must differ from the one read before,
    // whereas after Yes it was still the same.
    EXPECT_NE(Record(pipe), before);
}

TEST_F(Pipe3DDialog, AFailedStoreKeepsTheDialogOpen) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    const std::vector<unsigned char> before = Record(pipe);
    // Taking one point out of m_Points leaves four rows against three points, which the store
    // refuses. This reaches the failure branch without a special hook in the product code.
    Run(pipe, {[](HWND) { gInvPipeCommand.tools->m_Points.RemoveAt(1); },  // rows and points differ
               "click ok\nanswer \"could not be stored\" ok",
               [&](HWND d) {
                   EXPECT_TRUE(IsWindowVisible(d));
                   // A failed store must not finish the command: the flag stays 0, the dialog
                   // remains visible and the record is untouched. Cancel still works afterwards
                   // and gives the action 2.
                   EXPECT_EQ(gInvPipeCommand.finished, 0);
                   EXPECT_EQ(Record(pipe), before);
               },
               "click cancel"});
    EXPECT_EQ(m_tools->m_EditAction, 2);
    EXPECT_EQ(trm::EventsOf("context").back(), "showMessage \"The pipe's path could not be stored.\" 0");
}

TEST_F(Pipe3DDialog, OkStoresTheEditedPath) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    // The typed 30 is a radius at the wall. It fits, because at the axis it takes 35 of a straight
    // of 100 and the next bend takes 25, which leaves 40.
    Run(pipe, {[](HWND) { EXPECT_EQ(List().ApplyEdit(1, kColRadius, u"30", true), 1); }, "click ok"});
    EXPECT_EQ(m_tools->m_EditAction, 1);
    // A second tools object is opened and reads the path back from the pipe, so the values
    // compared are the stored ones and not those left in the dialog's memory. The radius comes
    // back at the axis: 30 + 5 = 35.
    TObjPtr<CManipulationTools> stored = Open(pipe);
    ASSERT_EQ(stored->ReadPath(), S_OK);
    ASSERT_EQ(stored->m_Rows.GetSize(), 4);
    EXPECT_NEAR(stored->m_Rows.GetData()[1].radius, 35, 1e-9);
    EXPECT_TRUE(stored->m_Rows.GetData()[2].point.isEqualTo(P(100, 100, 0), TmGeTol(1e-6, 1e-6)));
}

TEST_F(Pipe3DDialog, ANewPipeGetsItsJoiningPath) {
    const struct {
        P end;
        V endDir;
        INT rows;
    } cases[] = {{P(300, 0, 0), V(-1, 0, 0), 2}, {P(300, 200, 0), V(-1, 0, 0), 4}};
    // No path is written here, so the dialog has to make one from the two ends. Ends that face
    // each other on one line need no corner and give two rows; an offset of 200 in Y needs two
    // corners and gives four.
    for (const auto& c : cases) {
        PipePart pipe = MakePipe(P(), V(1, 0, 0), c.end, c.endDir);
        Link(pipe);
        Run(pipe, {[&](HWND d) {
                       ASSERT_EQ(List().GetItemCount(), c.rows);
                       // The flags are a signed INT while the literal is unsigned and too large
                       // for it. The cast keeps the comparison between values of the same type.
                       EXPECT_EQ(gInvPipeCommand.tools->m_Rows.GetData()[0].flags, static_cast<INT>(0xFFFF0042));
                       // Two rows have no inner segment and four rows have just segment 2, so in
                       // both cases there is nothing to choose.
                       EXPECT_FALSE(IsEnabled(d, IDC_P3D_SEGMENT));
                   },
                   "click cancel"});
    }
}

// Resting the mouse on the length picture or edit shows "Pipe Length", on the offset label or
// edit "Offset for alignment"; elsewhere no tip. The dialog is laid out by the dialog centre.
TEST_F(Pipe3DDialog, LengthAndOffsetControlsShowTheirTips) {
    PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
    // The same tip window serves all controls and may still hold an earlier text while hidden. A
    // hidden window therefore counts as an empty tip, whatever its text says.
    auto tip = [](const char* expected) {
        return [expected](HWND) {
            HWND window = gPipe3DModifyDialog->TipWindow();
            ASSERT_NE(window, nullptr);
            WCHAR text[64] = {};
            GetWindowTextW(window, text, 64);
            EXPECT_EQ(IsWindowVisible(window) ? trm::ToUtf8(text) : std::string(), expected);
        };
    };
    std::vector<DialogStep> steps;
    // The control without a tip stands between others that have one. The tip shown for the length
    // must have gone when the mouse rests there, not merely have failed to change.
    const struct {
        const char* control;
        const char* text;
    } cases[] = {{"1053", "Pipe Length"},          {"1054", "Pipe Length"}, {"1044", ""},
                 {"1032", "Offset for alignment"}, {"1253", "Offset for alignment"}};
    for (const auto& c : cases) {
        // Moving the test clock on by 600 stands for the resting time, so no real waiting is
        // needed. The check is a step of its own and runs after the hover has taken effect.
        steps.push_back(std::string("hover ") + c.control + "\nclock +600");
        steps.push_back(tip(c.text));
    }
    steps.push_back("click cancel");
    Run(pipe, steps);
    const std::vector<std::string> centre = trm::EventsOf("dlgcenter");
    // rfind with position 0 can match just at the beginning, so this looks for an event that
    // starts with the given text and ignores whatever follows it.
    EXPECT_TRUE(std::any_of(centre.begin(), centre.end(),
                            [](const std::string& e) { return e.rfind("activateDialog 1000", 0) == 0; }));
}

// The path list's headings show whole in both languages, and its columns stay inside the list.
TEST_F(Pipe3DDialog, ThePathListsHeadingsFitInBothLanguages) {
    for (LANGID language : {0x0409, 0x0419}) {
        // The language is set before the pipe is opened, so the dialog and its headings are
        // created in it.
        trm::SetUiLanguage(language);
        PipePart pipe = LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}});
        Run(pipe, {[&](HWND d) {
                       const HWND list = GetDlgItem(d, IDC_P3D_LIST);
                       EXPECT_EQ(trm::test::CutHeadingFaults(list), std::vector<std::string>{}) << language;
                       // Widening a column until its heading fits could push the last ones out of
                       // view. The sum of the widths must therefore stay within the client area,
                       // which leaves out the list's border.
                       INT total = 0;
                       for (INT c = 0; c < kPathColumnCount; ++c)
                           total += static_cast<INT>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
                       RECT client{};
                       GetClientRect(list, &client);
                       EXPECT_LE(total, client.right - client.left) << language;
                   },
                   "click cancel"});
    }
    // The language is a global setting and the loop ends in Russian. Going back to English keeps
    // it from carrying over into the tests that follow.
    trm::SetUiLanguage(0x0409);
}

TEST_F(Pipe3DDialog, ShowsInEnglishAndRussian) {
    // The path is built by a callback because each language needs its own pipe. The helper adds
    // "_en" and "_ru" to the picture name and closes the dialog with Cancel after comparing.
    ExpectShownInBothLanguages(
        IDD_PIPE3D_MODIFY,
        [&] { return LinkedPipe({{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 25}, {200, 100, 0, 0}}); },
        "pipe3d_modify", "Edit Pipe", "Редактирование трубы");
}

}  // namespace
}  // namespace pipetest
