// The table control driven through the user driver in a dialog of its own: selection, row
// attributes, the parent's notifications, the clipboard, moves by command and by drag, and
// the start and end of an edit.
#include <gtest/gtest.h>

#include <tuple>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "styles/tablectrl.h"
#include "tabletest.h"
#include "win/dialog.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

using Note = std::tuple<UINT, WPARAM, LPARAM>;

// Passes each RecordAction call on to the real table, but returns `actionAnswer` in place of its
// result. A test thus decides whether an action row counts as handled (1) or lets an edit follow
// (0).
class RecordingTable : public CTableCtrl {
public:
    int RecordAction(int row, int column, int how) override {
        actions.emplace_back(row, column, how);
        CTableCtrl::RecordAction(row, column, how);
        return actionAnswer;
    }
    int actionAnswer = 0;
    // Triples of row, column and how, in call order. One double click can log two of them, so
    // tests look at back() for the latest action.
    std::vector<std::tuple<int, int, int>> actions;
};

// An editor without a window: it remembers how it was started and commits "edited".
class KeyEditor : public CInPlaceEdit {
public:
    // Runs the whole edit inside this call. Item data, end code and text are set first, because
    // SendResult hands the finished edit to the table before BeginEdit has returned. Adding 100 to
    // the item data makes each round trip visible: row 1 starts with 1, has 101 after one edit and
    // 201 after two.
    INT BeginEdit(CWnd* table, const RECT&, LPCWSTR text, UINT itemData, UINT key) override {
        keys.push_back(key);
        texts.push_back(trm::ToUtf8(text));
        m_nItemData = static_cast<INT>(itemData) + 100;
        m_nEndCode = kEditCommit;
        SetResultText(u"edited");
        SendResult(table);
        return 1;
    }
    // Filled together with `texts`, one entry for each start. An edit that is stopped earlier
    // leaves no entry, so the size counts the edits that reached the editor.
    std::vector<UINT> keys;
    std::vector<std::string> texts;
};

// Linked row data that counts its Release calls in an int owned by the test, which must outlive
// the object.
class CountedData : public TableLinkedData {
public:
    explicit CountedData(int* released) : m_released(released) {}
    void Release() override {
        // Counted before the base call, so that no member is read once the base class has dealt
        // with the reference.
        ++*m_released;
        TableLinkedData::Release();
    }

private:
    int* m_released;
};

// Hosts the table under test and logs what it tells its parent. A test sets `rows`, `forbidEdit`
// and `init` before Run; OnInitDialog then builds the table, and WindowProc collects the
// notifications that the steps compare.
class TableDialog : public CDialog {
public:
    TableDialog() : CDialog(IDD_TABLETEST, nullptr) {}

    // The order matters: the control is attached before it gets columns, the columns exist before
    // the rows, and `init` comes after both so that it can address rows by index.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        table.SubclassDlgItem(IDC_TT_TABLE, this);
        // Columns 0 and 1 share one editor, so its log covers both. Column 2 has none, which gives
        // the tests a cell where no edit can start.
        COLUMNCAPTION columns[] = {{-1, u"Name", 80, &editor}, {-1, u"Mark", 80, &editor}, {-1, u"Count", 60, nullptr}};
        table.SetHeader(columns, 3);
        for (int row = 0; row < rows; ++row) {
            const std::u16string name = u"R" + trm::FromUtf8(std::to_string(row));
            table.InsertItem(row, -1, name.c_str());
            table.SetItemText(row, 1, (name + u"m").c_str());
            // Item data and linked data get different numbers so that a mix-up shows: row 2 has
            // item data 2 and linked data 12. The item data goes through the editor, the linked
            // data travels in the deleting notification.
            table.SetItemData(row, static_cast<DWORD_PTR>(row));
            table.SetRecordLinkedData(row, static_cast<unsigned>(10 + row), nullptr);
        }
        if (init)
            init(*this);
        // Drops whatever the filling and `init` caused, so a test sees just the notes of its own
        // steps.
        notes.clear();
        return TRUE;
    }

    // Logs a notification before the base class handles it, picking it by its place in the range
    // of message values. With kMsgBeforeEdit the lParam points to an INT, and writing 0 there
    // refuses the edit; the pointer kept in the log must not be followed later.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= kMsgRecordAction && message <= kMsgRecordMoving) {
            notes.emplace_back(message, wParam, lParam);
            if (message == kMsgBeforeEdit && forbidEdit)
                *reinterpret_cast<INT*>(lParam) = 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

    BOOL PreTranslateMessage(MSG* msg) override {
        // As the grid's windows do: Tab reaches the table, not the dialog's navigation.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
            TranslateMessage(msg);
            DispatchMessageW(msg);
            // The message has already been dispatched; FALSE would let it be delivered a second
            // time.
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }

    // Gives the messages as offsets from WM_USER, so kMsgRecordDeleting reads as 5 and
    // kMsgRecordMoving as 9.
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Note& note : notes)
            codes.push_back(std::get<0>(note) - WM_USER);
        return codes;
    }
    // Joins one column's cells with single spaces. An empty cell keeps its separator, so an empty
    // row between R0 and R1 shows as two spaces.
    std::string Column(int column) {
        std::string text;
        for (int row = 0; row < table.GetItemCount(); ++row)
            text += (row ? " " : "") + trm::ToUtf8(table.GetItemText(row, column).GetString());
        return text;
    }

    RecordingTable table;
    KeyEditor editor;
    // Read when the dialog opens, so it must be set before Run.
    int rows = 3;
    bool forbidEdit = false;
    std::function<void(TableDialog&)> init;
    std::vector<Note> notes;
};

class TableCtrlTest : public SpecTest {
protected:
    // Runs the dialog through these steps, then cancels it.
    void Run(std::vector<DialogStep> steps) {
        // DoModal blocks until the dialog closes, so the steps are handed over beforehand and the
        // added click ends them. A test's own list must leave the dialog open.
        steps.emplace_back("click cancel");
        PlayDialog(Driver(), IDD_TABLETEST, steps);
        BomsheetResourceScope resources;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // Adapts a function to a step that ignores the window handle. The tests' lambdas capture
    // locals by reference, which holds because the dialog plays them before Run returns.
    std::function<void(HWND)> Check(std::function<void()> fn) {
        return [fn](HWND) { fn(); };
    }

    TableDialog dialog;
};

TEST_F(TableCtrlTest, SelectsCellsAndKeepsTheColumnOfAFreshControl) {
    Run({Check([&] {
             auto& table = dialog.table;
             int row = 0;
             int column = 0;
             table.GetSelectedCell(row, column);
             // The rows' inserts selected each new row; the column stays the fresh control's 1.
             EXPECT_EQ(column, 1);
             // With three rows, 5 names none: the answer is 0 and the old selection is given up. A
             // column of -1 keeps the current one, so the next call selects (1, 1).
             EXPECT_EQ(table.SelectItem(5, -1), 0);
             EXPECT_EQ(table.GetSelectedItem(), -1);
             EXPECT_EQ(table.SelectItem(1, -1), 1);
             table.GetSelectedCell(row, column);
             EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 1));
             EXPECT_EQ(table.SelectItem(0, 3), 0) << "no column 3";
         }),
         "cell 29991 2 2", Check([&] {
             int row = 0;
             int column = 0;
             dialog.table.GetSelectedCell(row, column);
             EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 2));
             EXPECT_EQ(dialog.Codes().back(), 3u);
         })});
}

TEST_F(TableCtrlTest, RowsOutOfRangeGiveNeutralValuesAndInsertsKeepRowDataInStep) {
    Run({Check([&] {
        auto& table = dialog.table;
        // Rows are 0 to 2 here, so 3 is the first index past the end. Reads give 0 or null, and
        // the write to row 9 is dropped.
        EXPECT_EQ(table.GetRecordAttributes(7), 0);
        EXPECT_EQ(table.GetRecordLinkedData(-1), 0u);
        EXPECT_EQ(table.GetRecordLinkedLargeData(3), nullptr);
        table.SetRecordAttributes(9, kRowFixed);
        // Starts as a real address, so the null afterwards proves that the call writes its
        // argument even for column 5, which does not exist.
        CInPlaceEdit* editor = &dialog.editor;
        table.GetInPlaceEdit(5, editor);
        EXPECT_EQ(editor, nullptr);
        // A row asked for past the end lands at the end, and so does its data.
        EXPECT_EQ(table.InsertItem(40, -1, u"far"), 3);
        table.SetRecordAttributes(3, kRowReadOnly);
        EXPECT_EQ(table.GetRecordAttributes(3), kRowReadOnly);
        EXPECT_EQ(table.GetRecordLinkedData(2), 12u);
        // -4 is raised to 0 and the rows move down by one: R2 with its 12 goes from 2 to 3, the
        // read-only "far" from 3 to 4.
        EXPECT_EQ(table.InsertItem(-4, -1, u"first"), 0);
        EXPECT_EQ(table.GetRecordLinkedData(3), 12u);
        EXPECT_EQ(table.GetRecordAttributes(4), kRowReadOnly);
        EXPECT_EQ(table.GetColByName(u"Mark"), 1);
        EXPECT_EQ(table.GetColByName(u"mark"), -1);
    })});
}

TEST_F(TableCtrlTest, DeletingKeepsTheSelectedRecordAndTellsTheParentFirst) {
    Run({"cell 29991 2 0", "key ctrl+delete", Check([&] {
             EXPECT_EQ(dialog.Column(0), "R0 R1");
             EXPECT_EQ(dialog.table.GetSelectedItem(), 1) << "the new last row";
             // The note carries the row and its linked data, 10 + 2 = 12. It is searched for
             // because the click and the keys can log notes of their own.
             EXPECT_NE(std::find(dialog.notes.begin(), dialog.notes.end(), Note(kMsgRecordDeleting, 2, 12)),
                       dialog.notes.end());
             dialog.table.SelectItem(1, -1);
             dialog.table.DeleteItem(0);
             EXPECT_EQ(dialog.table.GetSelectedItem(), 0);
             EXPECT_EQ(dialog.Column(0), "R1");
         })});
}

TEST_F(TableCtrlTest, InsertingWithoutSelectingKeepsTheSelectedCellOnItsRecord) {
    Run({Check([&] {
        auto& table = dialog.table;
        // The insert above moves the selected cell from (1, 2) to (2, 2). The one below finds four
        // rows, lands at index 4 and leaves the selection alone.
        table.SelectItem(1, 2);
        EXPECT_EQ(table.InsertRowKeepingSelection(0, -1, u"above"), 0);
        EXPECT_EQ(table.InsertRowKeepingSelection(9, -1, u"below"), 4) << "past the end: at the end";
        int row = 0;
        int column = 0;
        table.GetSelectedCell(row, column);
        EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 2));
        EXPECT_EQ(table.GetRecordLinkedData(2), 11u) << "the row data moved with its row";
        EXPECT_EQ(dialog.Column(0), "above R0 R1 R2 below");
    })});
}

TEST_F(TableCtrlTest, ClipboardPastesBeforeTheRowAndAgainIntoAnEmptyTable) {
    dialog.rows = 2;
    Run({Check([&] {
        auto& table = dialog.table;
        EXPECT_TRUE(table.ClipboardIsEmpty());
        table.SetRecordAttributes(1, kRowFixed);
        table.CopyRecord(1);
        EXPECT_FALSE(table.ClipboardIsEmpty());
        table.PasteRecord(0);
        // A paste leaves the clipboard filled, so the second one puts another R1 above the first.
        table.PasteRecord(0);
        EXPECT_EQ(dialog.Column(1), "R1m R1m R0m R1m");
        EXPECT_EQ(table.GetRecordLinkedData(0), 11u);
        EXPECT_EQ(table.GetRecordAttributes(0), 0) << "attributes are not copied";
        table.PasteRecord(9);
        EXPECT_EQ(table.GetItemCount(), 4);
        // A cut replaces the clipboard's record, so the last row cut, the original R1, is what
        // remains. In the empty table even index 5 is accepted, while 9 was refused with four rows
        // present.
        while (table.GetItemCount())
            table.CutRecord(0);
        table.PasteRecord(5);
        EXPECT_EQ(dialog.Column(0), "R1");
    })});
}

TEST_F(TableCtrlTest, MovesKeepTheLinkedObjectAndTellTheParentBeforeAndAfter) {
    int released = 0;
    Run({Check([&] {
             auto& table = dialog.table;
             table.SetRecordLinkedData(0, 10, new CountedData(&released));
             dialog.notes.clear();
             // A third argument of 0 drops after the target, 1 before it. After row 2 means insert
             // index 3, which the moving note carries; deleting the old row 0 then leaves R0 at
             // index 2.
             table.MoveRecord(0, 2, 0);
             EXPECT_EQ(dialog.Column(0), "R1 R2 R0");
             ASSERT_EQ(dialog.Codes(), (std::vector<UINT>{9, 5}));
             EXPECT_EQ(dialog.notes[0], Note(kMsgRecordMoving, 0, 3));
             EXPECT_EQ(dialog.notes[1], Note(kMsgRecordDeleting, 0, 10));
             ASSERT_NE(table.GetRecordLinkedLargeData(2), nullptr);
             // Read together with `released`: one reference went with the old row, and the new row
             // holds the single one left.
             EXPECT_EQ(table.GetRecordLinkedLargeData(2)->m_nRefCount, 1);
             EXPECT_EQ(released, 1);
             EXPECT_EQ(table.GetItemData(2), 0u);
             table.MoveRecord(2, 1, 0);
             EXPECT_EQ(dialog.Column(0), "R1 R2 R0") << "dropping after the row above changes nothing";
             // A fixed row 0 refuses both a drop before it and a swap with it.
             table.SetRecordAttributes(0, kRowFixed);
             table.MoveRecord(2, 0, 1);
             EXPECT_EQ(table.SwapRecords(0, 1), 0);
             EXPECT_EQ(dialog.Column(0), "R1 R2 R0");
         }),
         "cell 29991 2 0", "key up", Check([&] {
             EXPECT_EQ(dialog.table.GetSelectedItem(), 1);
             // SendMessage returns after the command has run, so the order can be read at once. R2
             // changes places with R0; at the last row the second command keeps the order but
             // clears the selection.
             dialog.table.SendMessage(WM_COMMAND, kCmdMoveDown);
             EXPECT_EQ(dialog.Column(0), "R1 R0 R2");
             dialog.table.SendMessage(WM_COMMAND, kCmdMoveDown);
             EXPECT_EQ(dialog.Column(0), "R1 R0 R2");
             EXPECT_EQ(dialog.table.GetSelectedItem(), -1) << "moved past the end";
         })});
}

TEST_F(TableCtrlTest, DragDropsOnTheHalfOfTheTargetRowButNeverOnAFixedRow) {
    dialog.rows = 4;
    dialog.init = [](TableDialog& d) { d.table.SetRecordAttributes(3, kRowFixed); };
    // The lower half drops after the target, the upper half before it. The last two drags use the
    // fixed row 3 as target and then as source.
    Run({"drag 29991 0 1 lower", Check([&] { EXPECT_EQ(dialog.Column(0), "R1 R0 R2 R3"); }),
         "drag 29991 2 0 upper", Check([&] { EXPECT_EQ(dialog.Column(0), "R2 R1 R0 R3"); }),
         "drag 29991 0 3 upper", Check([&] { EXPECT_EQ(dialog.Column(0), "R2 R1 R0 R3"); }),
         "drag 29991 3 0 upper", Check([&] {
             EXPECT_EQ(dialog.Column(0), "R2 R1 R0 R3") << "a fixed row is not dragged";
             const auto codes = dialog.Codes();
             // Two moving notes for four drags: those involving the fixed row are turned down
             // before the parent hears of them.
             EXPECT_EQ(std::count(codes.begin(), codes.end(), 9u), 2);
         })});
}

TEST_F(TableCtrlTest, KeysStartTheColumnsEditorWithTheKeyThatWasPressed) {
    // The editor commits at once, so Enter opens a second edit on the text "edited". Three Tabs
    // from column 0 go to 1, then 2, and stay there, where Space finds no editor.
    Run({"cell 29991 1 0", "key a", "key enter", "key tab", "key tab", "key tab", "key space",
         Check([&] {
             EXPECT_EQ(dialog.editor.keys, (std::vector<UINT>{0x41, 0}));
             EXPECT_EQ(dialog.editor.texts, (std::vector<std::string>{"R1", "edited"}));
             EXPECT_EQ(dialog.Column(0), "R0 edited R2");
             EXPECT_EQ(dialog.table.GetItemData(1), 201u) << "the editor's item data comes back";
             int row = 0;
             int column = 0;
             dialog.table.GetSelectedCell(row, column);
             EXPECT_EQ(column, 2) << "Tab stops at the last column";
             const auto codes = dialog.Codes();
             // +6 before each edit (Space too, though column 2 has no editor), +7 after each.
             EXPECT_EQ(std::count(codes.begin(), codes.end(), 6u), 3);
             EXPECT_EQ(std::count(codes.begin(), codes.end(), 7u), 2);
             const Note before = *std::find_if(dialog.notes.begin(), dialog.notes.end(),
                                                [](const Note& n) { return std::get<0>(n) == kMsgBeforeEdit; });
             // The row sits in the high word and the column in the low word: row 1, column 0 gives
             // 65536.
             EXPECT_EQ(std::get<1>(before), static_cast<WPARAM>((1 << 16) + 0));
         }),
         "key shift+tab", "key shift+tab", "key shift+tab", Check([&] {
             // Three steps back from column 2 reach 1, then 0, and stop there.
             int row = 0;
             int column = 0;
             dialog.table.GetSelectedCell(row, column);
             EXPECT_EQ(column, 0);
         })});
}

TEST_F(TableCtrlTest, ActionAndReadOnlyRowsDecideBeforeAnyEdit) {
    dialog.init = [](TableDialog& d) {
        d.table.SetRecordAttributes(0, kRowAction);
        // Both flags are set so that, once the action answers 0, read-only is what remains to stop
        // the edit.
        d.table.SetRecordAttributes(1, kRowAction | kRowReadOnly);
    };
    Run({"dblclick 29991 0", Check([&] {
             // The press on column 0 of an action row is an action too, then the double click.
             ASSERT_EQ(dialog.table.actions.size(), 2u);
             EXPECT_EQ(dialog.table.actions.back(), std::make_tuple(0, 1, -1));
             EXPECT_EQ(dialog.editor.keys.size(), 1u) << "RecordAction answered 0: the edit goes on";
             dialog.table.actionAnswer = 1;
         }),
         "cell 29991 0 1", "key enter", "key b", Check([&] {
             // An action from the keyboard has column -1 and the key code. "b" came after Enter,
             // so Enter still being the last entry shows that the letter reached no action.
             EXPECT_EQ(dialog.table.actions.back(), std::make_tuple(0, -1, static_cast<int>(VK_RETURN)));
             EXPECT_EQ(dialog.editor.keys.size(), 1u) << "handled by the action; a letter does nothing";
             dialog.table.actionAnswer = 0;
         }),
         "cell 29991 1 1", "key enter", Check([&] { EXPECT_EQ(dialog.editor.keys.size(), 1u) << "read-only"; }),
         "cell 29991 2 2", "key 7", Check([&] { EXPECT_EQ(dialog.editor.keys.size(), 1u) << "no editor in column 2"; })});
}

TEST_F(TableCtrlTest, TheParentCanForbidAnEditAndALimitStopsInserts) {
    dialog.forbidEdit = true;
    // The limit equals the rows already present, so the table starts full and Ctrl+Enter adds
    // nothing.
    dialog.init = [](TableDialog& d) { d.table.SetLengthLimit(3); };
    Run({"cell 29991 0 0", "key x", "key ctrl+enter", Check([&] {
             EXPECT_TRUE(dialog.editor.keys.empty());
             EXPECT_EQ(dialog.table.GetItemCount(), 3);
             EXPECT_EQ(dialog.table.OnInsertRecord(), -1);
             dialog.table.SetLengthLimit(4);
             // Cleared at the end of the step, so the index and the exact list below cover the
             // second Ctrl+Enter alone.
             dialog.notes.clear();
         }),
         "key ctrl+enter", Check([&] {
             EXPECT_EQ(dialog.Column(0), "R0  R1 R2") << "inserted after the selected row";
             EXPECT_EQ(dialog.notes[1], Note(kMsgRecordInserted, 1, 0)) << "after the Ctrl key's own +3";
             EXPECT_EQ(dialog.Codes(), (std::vector<UINT>{3, 4, 3, 3}));
         })});
}

}  // namespace
}  // namespace bomsheet::test
