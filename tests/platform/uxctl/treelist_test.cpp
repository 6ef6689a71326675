// VxTreeListCtrl on the test dialog's list placeholder, driven as a person would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uxctl/vxtreelistctrl.h"
#include "uxctltest.h"
#include "win/controls.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

constexpr int kList = 3004;

// One notification flattened for comparison. The row is its index at the moment of the
// notification, or -1 without an item, and the text is copied because the sender's pointer need
// not outlive the call.
struct Note {
    UINT code;
    int row;
    int column;
    std::string text;
    bool operator==(const Note&) const = default;
};

// Lets the test framework print readable notes when two lists differ.
std::ostream& operator<<(std::ostream& out, const Note& note) {
    return out << "{" << note.code << ", row " << note.row << ", column " << note.column << ", \"" << note.text
               << "\"}";
}

// The dialog procedures are plain functions, so they reach the list through this pointer. It must
// be set before a dialog opens.
VxTreeListCtrl* gList = nullptr;
std::vector<Note> gNotes;
// The parent's answer to the end of an edit: 0 accepts the new text, 1 refuses it.
LRESULT gEditAnswer = 0;
bool gGiveChoices = true;

// Plays the parent's part and gives the value the list receives as the result of its notification.
LRESULT Answer(const NMVXTREELIST& note) {
    // The choices go straight into the editor's combo box, and 1 says that there are some. With
    // the switch off the code falls through to 0, which the list takes as no choices.
    if (note.hdr.code == VXTLN_GETCHOICES && gGiveChoices) {
        for (const char16_t* unit : {u"mm", u"cm", u"m"})
            SendMessageW(note.hwndEditor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
        return 1;
    }
    if (note.hdr.code == VXTLN_ENDEDIT)
        return gEditAnswer;
    // The parent of a toggle column changes the cell itself.
    if (note.hdr.code == VXTLN_TOGGLED && gList->GetColumnEditKind(note.iColumn) == VXTL_EDIT_TOGGLE) {
        // The cell's text is its state: X when set, empty when not.
        const bool set = gList->GetItemText(note.hItem, note.iColumn) == CString(u"X");
        gList->SetItemText(note.hItem, note.iColumn, set ? u"" : u"X");
    }
    return 0;
}

INT_PTR CALLBACK TreeListProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return message == WM_INITDIALOG;
    const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
    // The id and the code range are checked before the wider cast below, because other
    // notifications carry structures of other types behind the same header.
    if (header.idFrom != kList || header.code < VXTLN_SELCHANGED || header.code > VXTLN_TOGGLED)
        return FALSE;
    const auto& note = *reinterpret_cast<const NMVXTREELIST*>(lParam);
    // Recorded before it is answered, so the row and the text are those the list sent, not what
    // the answer makes of them.
    gNotes.push_back({note.hdr.code, note.hItem ? gList->GetItemIndex(note.hItem) : -1, note.iColumn,
                      note.pszText ? trm::ToUtf8(trm::View(note.pszText)) : ""});
    // A dialog procedure can't return a notification's result directly. It stores the value here
    // and returns TRUE, and the dialog manager then hands the stored value to the sender.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, Answer(note));
    return TRUE;
}

std::string Text(const CString& text) {
    return trm::ToUtf8(text.Str());
}

class TreeListTest : public uxtest::DialogTest {
protected:
    // The order matters: the globals are reset before the dialog opens, since its procedure uses
    // them, and the list is bound only once its control exists. Columns can be added after that.
    void SetUp() override {
        DialogTest::SetUp();
        gNotes.clear();
        gEditAnswer = 0;
        gGiveChoices = true;
        gList = &m_list;
        OpenDialog(TreeListProc);
        ASSERT_TRUE(m_list.SubclassDlgItem(kList, CWnd::FromHandle(m_dialog)));
        // Column 0 is empty and 0 wide, so the texts the tests read start in column 1.
        m_list.InsertColumn(0, u"", LVCFMT_LEFT, 0, -2, 0, nullptr);
        m_list.InsertColumn(1, u"Parameter", LVCFMT_LEFT, 150);
        m_list.InsertColumn(2, u"Value", LVCFMT_LEFT, 60);
        m_list.InsertColumn(3, u"Add", LVCFMT_LEFT, 30);
        m_list.InsertColumn(4, u"Units", LVCFMT_LEFT, 40);
        m_list.SetSelectionType(1, GetSysColor(COLOR_HIGHLIGHT));
    }
    void TearDown() override {
        // The dialog is destroyed while the pointer is still set, so a notification sent during
        // destruction finds its list.
        DialogTest::TearDown();
        gList = nullptr;
    }
    // Flat rows named "r0", "r1", ... in column 1.
    void AddRows(int count) {
        for (int i = 0; i < count; ++i) {
            HTREEITEM row = m_list.InsertItem(TVI_ROOT, 4, 0, 0);
            m_list.SetItemText(row, 1, trm::FromUtf8("r" + std::to_string(i)).c_str());
        }
    }
    // Asks the window with a list-view message instead of the tree object, so a cell whose display
    // lags behind the stored text is caught.
    std::string Shown(int row, int column) {
        WCHAR buffer[64] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(m_list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return trm::ToUtf8(trm::View(buffer));
    }
    // Column 1 of the rows from top to bottom, which shows the tree's order with children below
    // their parent.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            names.push_back(Shown(i, 1));
        return names;
    }

    VxTreeListCtrl m_list;
};

using NameList = std::vector<std::string>;

TEST_F(TreeListTest, RowsFormATreeShownInTheList) {
    AddRows(3);
    // Handles stay with their rows while indexes shift: r1 is at index 1 here and at index 2 once
    // a row is inserted at the top.
    HTREEITEM r1 = m_list.GetItemByIndex(1);
    HTREEITEM child = m_list.InsertItem(r1, VXTL_INSERT_LAST, 2, 77);
    m_list.SetItemText(child, 1, u"c1");
    HTREEITEM first = m_list.InsertItemAt(0);
    m_list.SetItemText(first, 1, u"first");

    EXPECT_EQ(Names(), (NameList{"first", "r0", "r1", "c1", "r2"}));
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(m_list.GetChildItem(TVI_ROOT), first);
    std::vector<HTREEITEM> topLevel;
    // The sibling walk must skip c1, so it meets four of the five rows.
    for (HTREEITEM row = m_list.GetChildItem(TVI_ROOT); row; row = m_list.GetNextSiblingItem(row))
        topLevel.push_back(row);
    EXPECT_EQ(topLevel.size(), 4u);
    EXPECT_EQ(m_list.GetChildItem(r1), child);
    EXPECT_EQ(m_list.GetParentItem(child), r1);
    EXPECT_EQ(m_list.GetNextSiblingItem(child), nullptr);
    EXPECT_EQ(m_list.GetItemData(child), 77u);
    EXPECT_EQ(m_list.GetItemImage(child), 2);
    EXPECT_EQ(Text(m_list.GetItemText(child, 1)), "c1");
    // A column that does not exist gives an empty text.
    EXPECT_EQ(Text(m_list.GetItemText(child, 9)), "");

    EXPECT_TRUE(m_list.DeleteItem(r1));  // with its child
    EXPECT_EQ(Names(), (NameList{"first", "r0", "r2"}));
    // The child went with its parent, so its old handle must be refused, not followed.
    EXPECT_FALSE(m_list.SetItemText(child, 1, u"gone"));
    EXPECT_TRUE(m_list.DeleteAllItems());
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetChildItem(TVI_ROOT), nullptr);
}

// Rows 1 and 2 give one note each. Selecting row 2 again and moving the selected row up add none,
// and deleting that row reports -1 for no selection.
TEST_F(TreeListTest, SelectionChangesAreReportedOnceEach) {
    AddRows(3);
    ASSERT_TRUE(uxtest::Act(m_dialog, "choose", {{u"3004"}, {u"1"}}));
    EXPECT_EQ(m_list.GetSelectedItem(), m_list.GetItemByIndex(1));
    m_list.SelectItem(m_list.GetItemByIndex(2));
    m_list.SelectItem(m_list.GetItemByIndex(2));
    EXPECT_TRUE(m_list.MoveItemUp(m_list.GetItemByIndex(2)));  // the selection moves with its row
    EXPECT_EQ(m_list.GetSelectedItem(), m_list.GetItemByIndex(1));
    m_list.DeleteItem(m_list.GetSelectedItem());
    EXPECT_EQ(gNotes, (std::vector<Note>{{1117, 1, -1, ""}, {1117, 2, -1, ""}, {1117, -1, -1, ""}}));
}

TEST_F(TreeListTest, RowsMoveAmongTheirSiblingsOnly) {
    AddRows(3);
    // The rows are now r0, c0, r1, r2, so index 3 below is r2, the last at the top level. The
    // child has no siblings and can't move at all.
    HTREEITEM child = m_list.InsertItem(m_list.GetItemByIndex(0));
    m_list.SetItemText(child, 1, u"c0");
    EXPECT_FALSE(m_list.MoveItemUp(m_list.GetItemByIndex(0)));
    EXPECT_FALSE(m_list.MoveItemUp(child));
    EXPECT_FALSE(m_list.MoveItemDown(m_list.GetItemByIndex(3)));
    EXPECT_TRUE(m_list.MoveItemDown(m_list.GetItemByIndex(0)));  // the row takes its child along
    EXPECT_EQ(Names(), (NameList{"r1", "r0", "c0", "r2"}));
    // From index 3 the row passes r0 together with its child and lands at index 1, so a family is
    // not split.
    EXPECT_TRUE(m_list.MoveItemUp(m_list.GetItemByIndex(3)));
    EXPECT_EQ(Names(), (NameList{"r1", "r2", "r0", "c0"}));
    EXPECT_TRUE(gNotes.empty());
}

// The list flips a check box itself and then reports it, while for a toggle column it only reports
// and the parent changes the text.
TEST_F(TreeListTest, ClicksToggleCheckBoxesAndToggleColumns) {
    AddRows(2);
    m_list.SetColumnEditKind(3, VXTL_EDIT_TOGGLE);
    m_list.SetColumnTextFormat(3, 1);
    HTREEITEM r0 = m_list.GetItemByIndex(0);
    // Setting a check also gives the cell its check box. It starts checked, so the click below
    // must clear it.
    m_list.SetCheck(r0, 2, TRUE);
    EXPECT_TRUE(m_list.HasCheck(r0, 2));
    EXPECT_FALSE(m_list.HasCheck(r0, 1));

    // A click first selects the row and then toggles the cell, which gives two notes. The last
    // click hits a plain cell in a row already selected and gives none.
    ASSERT_TRUE(uxtest::Act(m_dialog, "cell", {{u"3004"}, {u"0"}, {u"2"}}));
    EXPECT_FALSE(m_list.GetCheck(r0, 2));
    ASSERT_TRUE(uxtest::Act(m_dialog, "cell", {{u"3004"}, {u"1"}, {u"3"}}));
    EXPECT_EQ(Text(m_list.GetItemText(m_list.GetItemByIndex(1), 3)), "X");
    EXPECT_EQ(Shown(1, 3), "X");
    ASSERT_TRUE(uxtest::Act(m_dialog, "cell", {{u"3004"}, {u"1"}, {u"1"}}));  // a plain cell
    EXPECT_EQ(gNotes, (std::vector<Note>{{1117, 0, -1, ""},
                                         {1122, 0, 2, ""},
                                         {1117, 1, -1, ""},
                                         {1122, 1, 3, ""}}));
    EXPECT_EQ(m_list.GetColumnTextFormat(3), 1);
}

TEST_F(TreeListTest, TextEditorReportsTheCellAndTheParentDecides) {
    AddRows(2);
    m_list.SetColumnEditKind(2, VXTL_EDIT_TEXT);
    // The flag marks the argument as literal text, as quotes do in a script.
    ASSERT_TRUE(uxtest::Act(m_dialog, "edit", {{u"3004"}, {u"1"}, {u"2"}, {u"2,5", true}}));
    EXPECT_EQ(Text(m_list.GetItemText(m_list.GetItemByIndex(1), 2)), "2,5");
    EXPECT_EQ(Shown(1, 2), "2,5");
    // The refused 7 is still reported in a note, but the cell must keep 2,5.
    gEditAnswer = 1;
    ASSERT_TRUE(uxtest::Act(m_dialog, "edit", {{u"3004"}, {u"1"}, {u"2"}, {u"7", true}}));
    EXPECT_EQ(Text(m_list.GetItemText(m_list.GetItemByIndex(1), 2)), "2,5");
    EXPECT_EQ(gNotes, (std::vector<Note>{{1120, 1, 2, "2,5"}, {1120, 1, 2, "7"}}));

    std::string error;
    // Column 1 has no edit kind, so the driver refuses with a reason before an editor opens.
    EXPECT_FALSE(uxtest::Act(m_dialog, "edit", {{u"3004"}, {u"1"}, {u"1"}, {u"x", true}}, &error));
    EXPECT_NE(error.find("no text editor in column 1"), std::string::npos) << error;
    EXPECT_FALSE(uxtest::Act(m_dialog, "edit", {{u"3004"}, {u"5"}, {u"2"}, {u"x", true}}, &error));
    EXPECT_NE(error.find("no row '5'"), std::string::npos) << error;
    // A Russian session hears the refusals in Russian.
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    EXPECT_FALSE(uxtest::Act(m_dialog, "edit", {{u"3004"}, {u"1"}, {u"1"}, {u"x", true}}, &error));
    EXPECT_NE(error.find("нет текстового редактора в столбце 1"), std::string::npos) << error;
    EXPECT_FALSE(uxtest::Act(m_dialog, "edit", {{u"3004"}, {u"5"}, {u"2"}, {u"x", true}}, &error));
    // The reason is already stored in its string, so switching the language back before the check
    // does not change it.
    trm::SetUiLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    EXPECT_NE(error.find("нет строки '5'"), std::string::npos) << error;
}

TEST_F(TreeListTest, ChoiceEditorAsksTheParentForItsChoices) {
    AddRows(1);
    m_list.SetColumnEditKind(4, VXTL_EDIT_CHOICE);
    // Without the flag the argument is a position from 0, so 1 picks cm out of mm, cm, m. With the
    // flag the text is typed and need not be in the list.
    ASSERT_TRUE(uxtest::Act(m_dialog, "choice", {{u"3004"}, {u"0"}, {u"4"}, {u"1"}}));
    ASSERT_TRUE(uxtest::Act(m_dialog, "choice", {{u"3004"}, {u"0"}, {u"4"}, {u"inch", true}}));  // typed in
    EXPECT_EQ(Text(m_list.GetItemText(m_list.GetItemByIndex(0), 4)), "inch");
    // Each edit asks for the choices first and reports the chosen text afterwards, so the notes
    // come in pairs.
    EXPECT_EQ(gNotes, (std::vector<Note>{{1121, 0, 4, ""}, {1120, 0, 4, "cm"}, {1121, 0, 4, ""}, {1120, 0, 4, "inch"}}));

    std::string error;
    // Three choices have the positions 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(uxtest::Act(m_dialog, "choice", {{u"3004"}, {u"0"}, {u"4"}, {u"3"}}, &error));
    EXPECT_NE(error.find("no choice 3"), std::string::npos) << error;
    gGiveChoices = false;
    EXPECT_FALSE(uxtest::Act(m_dialog, "choice", {{u"3004"}, {u"0"}, {u"4"}, {u"0"}}, &error));
    EXPECT_NE(error.find("gave no choices"), std::string::npos) << error;
}

TEST_F(TreeListTest, ColumnsSelectionRecordAndExtendedStyle) {
    EXPECT_EQ(m_list.GetColumnCount(), 5);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 0, 0), 0);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 1, 0), 150);
    for (int column = 0; column < 5; ++column)
        m_list.SetColumnBorder(column, 30);
    EXPECT_EQ(m_list.GetColumnBorder(4), 30);
    // Column 5 is one past the last and reads as 0.
    EXPECT_EQ(m_list.GetColumnBorder(5), 0);

    const INT record[10] = {2, -1, -1, -1, -1, -1, 1, 0, 1, 0};
    m_list.SetSelectionType(record);
    EXPECT_EQ(m_list.GetSelectionType()[0], 2);
    EXPECT_EQ(m_list.GetSelectionType()[8], 1);
    EXPECT_TRUE(m_list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    // The new bit is added to the current style, so the full-row selection stays on.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP);
    EXPECT_TRUE(SendMessageW(m_list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_LABELTIP);
}

TEST_F(TreeListTest, BindingToANewListStartsEmpty) {
    AddRows(2);
    // Destroying the window must unbind the object and drop its rows and columns, so the same
    // object can take a new list. The new dialog replaces the handle that TearDown destroys.
    DestroyWindow(m_dialog);
    EXPECT_EQ(m_list.GetSafeHwnd(), nullptr);
    OpenDialog(TreeListProc);
    ASSERT_TRUE(m_list.SubclassDlgItem(kList, CWnd::FromHandle(m_dialog)));
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetColumnCount(), 0);
    EXPECT_EQ(m_list.GetChildItem(TVI_ROOT), nullptr);
}

// Enter in the list: kept by the list until it is given to the dialog, which then presses OK.
TEST_F(TreeListTest, DialogKeysReachTheDialogOnlyWhenEnabled) {
    // The dialog manager asks a control about a key by passing the message itself.
    // DLGC_WANTMESSAGE in the answer means that the control keeps the key.
    MSG enter{m_list, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(SendMessageW(m_list, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    // The codes are those of Esc and Enter. Tab, code 9, was not named and so is not a dialog key.
    m_list.EnableDlgKey(27, 13);
    EXPECT_FALSE(SendMessageW(m_list, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    EXPECT_TRUE(m_list.IsDlgKey(27));
    EXPECT_FALSE(m_list.IsDlgKey(9));
}

bool gEnableKeys = false;

// DialogBoxParamW returns only when the dialog has ended, so the list is bound and filled during
// WM_INITDIALOG, before the script acts on it.
INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        gList->SubclassDlgItem(kList, CWnd::FromHandle(dialog));
        if (gEnableKeys)
            gList->EnableDlgKey(27, 13);
        gList->InsertColumn(0, u"Units");
        gList->SetColumnEditKind(0, VXTL_EDIT_CHOICE);
        gList->InsertColumn(1, u"Value");
        gList->SetColumnEditKind(1, VXTL_EDIT_TEXT);
        gList->InsertItem();
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return TreeListProc(dialog, message, wParam, lParam);
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The pressed button's id becomes the result that Run returns.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class ModalTreeListTest : public uxtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        gNotes.clear();
        gEditAnswer = 0;
        gGiveChoices = true;
    }
    INT_PTR Run(bool enableKeys) {
        // The list lives for one run. The global is cleared before the object goes, so it does not
        // point to a dead list.
        VxTreeListCtrl list;
        gList = &list;
        // Read during WM_INITDIALOG, so it must be set before the dialog is started.
        gEnableKeys = enableKeys;
        const INT_PTR result = DialogBoxParamW(uxtest::TestModule(), MAKEINTRESOURCEW(300), nullptr, ModalProc, 0);
        gList = nullptr;
        return result;
    }
};

TEST_F(ModalTreeListTest, EnterPressesTheDefaultButtonOnlyWhenGivenToTheDialog) {
    // In the first run the list keeps Enter, so the dialog stays open until button 2 cancels it.
    // In the second run Enter alone must end it with OK.
    Script(R"(dialog 300
  focus 3004
  key Enter
  click 2
end
dialog 300
  focus 3004
  key Enter
end)");
    EXPECT_EQ(Run(false), IDCANCEL);
    EXPECT_EQ(Run(true), IDOK);
}

TEST_F(ModalTreeListTest, ScriptsEditCellsInPlace) {
    // Position 2 of mm, cm, m is m. The choice gives two notes and the text edit one.
    Script(R"(dialog 300
  choice 3004 0 0 2
  edit 3004 0 1 "2,5"
  click 1
end)");
    EXPECT_EQ(Run(true), IDOK);
    EXPECT_EQ(gNotes, (std::vector<Note>{{1121, 0, 0, ""}, {1120, 0, 0, "m"}, {1120, 0, 1, "2,5"}}));
}

}  // namespace
