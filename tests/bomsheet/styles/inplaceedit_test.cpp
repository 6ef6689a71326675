// The in-place editors on a table: the text editor's protected margins, '#' fields and
// character range, the list editor's completion and value list, the check-box editor, and the
// end codes the table receives.
#include <gtest/gtest.h>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "styles/ipcomboedit.h"
#include "styles/iptextedit.h"
#include "styles/tablectrl.h"
#include "tabletest.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// One selection to test: start and end are character offsets into text, with end not included, so
// equal values mean a caret with nothing selected.
struct HashCase {
    const char16_t* text;
    INT start;
    INT end;
    bool editable;
};

TEST(HashFields, OnlyTheTextBetweenAPairOfMarksIsEditable) {
    // Offsets in "M#10#x#50#": M is 0, the marks are 1, 4, 6 and 9, so 10 covers 2 to 4 and 50
    // covers 7 to 9. The range 3 to 6 takes in the mark at 4 and is refused although it begins in
    // a field. In "plain#" a single mark forms no pair, so nothing there is editable.
    const HashCase cases[] = {
        {u"M#10#x#50#", 2, 2, true},    // inside 10
        {u"M#10#x#50#", 3, 4, true},
        {u"M#10#x#50#", 8, 8, true},    // inside 50
        {u"M#10#x#50#", 0, 0, false},   // before the first mark
        {u"M#10#x#50#", 5, 6, false},   // between the second and third
        {u"M#10#x#50#", 3, 6, false},   // over a mark
        {u"plain", 0, 5, true},         // no marks at all
        {u"plain#", 0, 2, false},
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(HashFieldEditable(c.text, c.start, c.end), c.editable)
            << trm::ToUtf8(c.text) << " " << c.start << "-" << c.end;
}

// A dialog with one table whose three columns each have their own kind of editor. The members are
// public because the test steps reach into the editors and the table while the dialog is open.
class EditorDialog : public CDialog {
public:
    EditorDialog() : CDialog(IDD_TABLETEST, nullptr) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The table must be attached to its control before columns and rows are added, as those
        // calls need its window.
        table.SubclassDlgItem(IDC_TT_TABLE, this);
        table.AddColumn(-1, u"Name", 100, &text, 0);
        table.AddColumn(-1, u"Material", 100, &combo, 0);
        table.AddColumn(-1, u"Buy", 40, &check, 0);
        table.InsertItem(0, -1, u"AB123C");
        table.SetItemText(0, 1, u"Steel");
        table.SetItemText(0, 2, u"x");
        return TRUE;
    }
    // Notes the end code of each finished edit, then passes the message on so the dialog still
    // handles it as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMsgAfterEdit)
            ended.push_back(static_cast<int>(lParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
    std::string Cell(int column) { return trm::ToUtf8(table.GetItemText(0, column).GetString()); }

    CTableCtrl table;
    CIPTextEdit text;
    CIPComboEdit combo;
    CIPBoolEdit check;
    // End codes in the order the edits finished, so a test can check both how many edits ended and
    // how.
    std::vector<int> ended;
};

// The dialog is a member, so a test can set up the editors before Run creates any window and still
// read them after it closes.
class InPlaceEditTest : public SpecTest {
protected:
    // The steps are queued before DoModal because that call blocks until the dialog closes. The
    // cancel click is appended here, so a test must not close the dialog itself.
    void Run(std::vector<DialogStep> steps) {
        steps.emplace_back("click cancel");
        PlayDialog(Driver(), IDD_TABLETEST, steps);
        BomsheetResourceScope resources;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    static std::function<void(HWND)> Check(std::function<void()> fn) {
        return [fn](HWND) { fn(); };
    }
    std::pair<int, int> Selection() {
        int start = 0;
        int end = 0;
        dialog.text.GetSel(start, end);
        return {start, end};
    }
    static std::string Text(CWnd& window) {
        CString text;
        window.GetWindowText(text);
        return trm::ToUtf8(text.GetString());
    }

    EditorDialog dialog;
};

TEST_F(InPlaceEditTest, ProtectedMarginsSelectTheMiddleAndRefuseChangesOutsideIt) {
    // With "AB123C" a prefix of 2 and a suffix of 1 leave offsets 2 to 5, the "123". The first
    // key, 7, replaces that selection and 8 follows it, giving "AB78C". The caret is then put at
    // 1, inside the prefix, where paste, Backspace and a letter must all change nothing.
    dialog.text.SetProtectedMargins(2, 1);
    Run({"cell 29991 0 0", "key enter", Check([&] {
             ASSERT_TRUE(dialog.text.GetSafeHwnd());
             EXPECT_EQ(Selection(), std::make_pair(2, 5)) << "123 selected";
         }),
         "key 7", "key 8", Check([&] {
             EXPECT_EQ(Text(dialog.text), "AB78C");
             dialog.text.SetSel(1, 1);
         }),
         "key ctrl+v", "key backspace", "key x", Check([&] { EXPECT_EQ(Text(dialog.text), "AB78C"); }),
         "key enter", Check([&] {
             EXPECT_FALSE(dialog.text.GetSafeHwnd()) << "the window closes";
             EXPECT_EQ(dialog.Cell(0), "AB78C");
             // The margins are read once the editor's window is gone: they belong to the editor
             // object and serve its next edit as well.
             INT prefix = 0;
             INT suffix = 0;
             dialog.text.GetProtectedMargins(prefix, suffix);
             EXPECT_EQ(std::make_pair(prefix, suffix), std::make_pair(2, 1));
         })});
}

TEST_F(InPlaceEditTest, CharacterRangeAndHashFieldsLimitTyping) {
    // Character codes 46 to 57 run from '.' through '/' to '9', so the letter a falls outside.
    dialog.text.SetCharRange(46, 57);
    dialog.text.SetHashFields(1);
    // The cell is filled before Enter because the editor takes its text from the cell. With the
    // caret at 3, between 1 and 0, the 5 makes "M#150#x#50#"; the period goes in after it and
    // Backspace takes it out again.
    Run({Check([&] { dialog.table.SetItemText(0, 0, u"M#10#x#50#"); }), "cell 29991 0 0", "key enter",
         Check([&] { dialog.text.SetSel(3, 3); }), "key a", "key 5", "key period", "key backspace",
         Check([&] {
             EXPECT_EQ(Text(dialog.text), "M#150#x#50#") << "a letter refused, digits and '.' taken";
             // Offset 2 is right behind the first mark: Backspace there would remove the mark,
             // while Delete removes the 1 of 150.
             dialog.text.SetSel(2, 2);
         }),
         "key backspace", "key delete", Check([&] {
             EXPECT_EQ(Text(dialog.text), "M#50#x#50#") << "Backspace after a mark refused, Delete of 1 taken";
             // In "M#50#x#50#" the range 6 to 7 is the third mark itself.
             dialog.text.SetSel(6, 7);
         }),
         "key 9", "key esc", Check([&] {
             EXPECT_EQ(dialog.Cell(0), "M#10#x#50#") << "Escape leaves the cell as it was";
             // A cancelled edit reports exactly one end code, 0.
             EXPECT_EQ(dialog.ended, std::vector<int>{0});
         })});
}

TEST_F(InPlaceEditTest, TabCommitsAndMovesToTheNextColumnShiftTabToThePrevious) {
    // The second edit opens on "Steel", but the list has no values and is not editable, so it has
    // no entry to match and its commit empties the cell.
    Run({"cell 29991 0 0", "key enter", "key z", "key tab", Check([&] {
             EXPECT_EQ(dialog.Cell(0), "z") << "typing replaced the selected text";
             int row = 0;
             int column = 0;
             dialog.table.GetSelectedCell(row, column);
             EXPECT_EQ(column, 1);
         }),
         "key enter", "key shift+tab", Check([&] {
             int row = 0;
             int column = 0;
             dialog.table.GetSelectedCell(row, column);
             EXPECT_EQ(column, 0);
             EXPECT_EQ(dialog.Cell(1), "") << "a list editor without values commits its empty text";
         })});
}

// A letter that starts the edit is typed into the editor as pressed: with Shift a capital.
TEST_F(InPlaceEditTest, ALetterStartingAnEditKeepsItsShift) {
    // Without this the list editor would only pick values and could not take the typed letters.
    dialog.combo.SetEditable(1);
    // No Enter comes before the first letter: the letter both opens the editor and replaces the
    // old text, so "AB123C" becomes "Qw" and later "e".
    Run({Check([&] { dialog.table.SetItemText(0, 1, u""); }), "cell 29991 0 0", "key shift+q", "key w", "key enter",
         "cell 29991 0 1", "key shift+y", "key shift+t", "key enter", Check([&] {
             EXPECT_EQ(dialog.Cell(0), "Qw");
             EXPECT_EQ(dialog.Cell(1), "YT");
         }),
         "cell 29991 0 0", "key e", "key enter", Check([&] { EXPECT_EQ(dialog.Cell(0), "e"); })});
}

TEST_F(InPlaceEditTest, EditableListShowsTheCellTextFirstAndCompletesTypedText) {
    TrmArray<TrmStringW> values;
    values.Add(u"Wood");
    values.Add(u"Bolt");
    values.Add(u"Brass");
    dialog.combo.SetValueList(values);
    dialog.combo.SetEditable(1);
    Run({"cell 29991 0 1", "key enter", Check([&] {
             ASSERT_TRUE(dialog.combo.GetSafeHwnd());
             // Three values plus "Steel", which is not among them and is therefore put in front at
             // index 0.
             EXPECT_EQ(dialog.combo.GetCount(), 4);
             EXPECT_EQ(dialog.combo.GetCurSel(), 0);
             EXPECT_EQ(Text(dialog.combo), "Steel");
             // Emptied so that the typed letters are the whole text to complete.
             dialog.combo.SetWindowText(u"");
         }),
         "key b", "key o", Check([&] {
             EXPECT_EQ(Text(dialog.combo), "Bolt");
             // CB_GETEDITSEL packs the start in the low word and the end in the high word. After
             // "bo" the added "lt" is selected, 2 to 4, so Backspace removes just that part; the
             // "Bo" left over has the capital of the list value.
             const DWORD selection = static_cast<DWORD>(dialog.combo.SendMessage(CB_GETEDITSEL));
             EXPECT_EQ(LOWORD(selection), 2);
             EXPECT_EQ(HIWORD(selection), 4);
         }),
         "key backspace", Check([&] { EXPECT_EQ(Text(dialog.combo), "Bo") << "no completion after Backspace"; }),
         "key enter", Check([&] {
             EXPECT_EQ(dialog.Cell(1), "Bo");
             EXPECT_EQ(dialog.table.GetItemData(0), 0u);
         })});
}

TEST_F(InPlaceEditTest, DropDownListPicksTheMatchingValueAndCutsLongValues) {
    const std::u16string longValue(250, u'q');
    const LPCWSTR values[] = {u"Iron", u"Steel", longValue.c_str()};
    dialog.combo.SetValueList(values, 3);
    // The 250 characters are cut to 199 when the list is set, before any window exists.
    EXPECT_EQ(dialog.combo.GetValueAt(2).GetLength(), 199);
    // "Steel" is at index 1 and is preselected from the cell; one step up reaches "Iron" at 0,
    // which Tab commits.
    Run({"cell 29991 0 1", "key enter", Check([&] { EXPECT_EQ(dialog.combo.GetCurSel(), 1); }), "key up", "key tab",
         Check([&] {
             EXPECT_EQ(dialog.Cell(1), "Iron");
             EXPECT_EQ(dialog.table.GetItemData(0), 0u);
         })});
}

TEST_F(InPlaceEditTest, CheckBoxTogglesOnSpaceAndCancelsOnAnyOtherKey) {
    // Unchecked is stored as one space, not as an empty text, so the cell goes from "x" to " " and
    // back.
    Run({"cell 29991 0 2", "key space", Check([&] { EXPECT_EQ(dialog.Cell(2), " "); }), "key space",
         Check([&] { EXPECT_EQ(dialog.Cell(2), "x"); }), "key k", Check([&] {
             EXPECT_EQ(dialog.Cell(2), "x") << "a letter never commits";
             INT active = 0;
             // Starts at 7 so that the 0 expected below can only have been written by
             // GetEditState.
             UINT value = 7;
             LPWSTR text = nullptr;
             dialog.check.GetEditState(&active, &value, &text);
             EXPECT_EQ(active, kEditCancel);
             EXPECT_EQ(value, 0u);
             EXPECT_EQ(dialog.check.HasWindow(), 0);
         })});
}

}  // namespace
}  // namespace bomsheet::test
