// The dialog base that steps aside for picks in the drawing (its modal loop left and entered
// again, the owner's state, the idle messages of a pick that outlives its handler) and the edit
// controls' menu (its items, their states and its commands).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dialogs/dlgservices.h"
#include "involcatest.h"
#include "resource.h"
#include "trmdialog.h"
#include "win/clipboard.h"

namespace involca::test {
namespace {

// Plays scripted clicks and message box answers against a live modal dialog, then drives a menu
// against a live edit control. A pick handler calls BeginPick, which makes DoModal leave its loop,
// and EndPick, after which the loop is entered again. CPickingDialog counts loops and idle
// messages on the dialog's side, while the owner window counts on its own side, so both can be
// read once DoModal has returned. A script has to be queued before DoModal, because the dialog is
// driven while that call blocks. The menu tests call UpdateItems after changing the edit or the
// clipboard and before reading item states.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The count lives in the window's user data, which starts at zero for a new window, so a test
    // can read it from the handle alone.
    if (message == WM_ENTERIDLE)
        SetWindowLongPtrW(window, GWLP_USERDATA, GetWindowLongPtrW(window, GWLP_USERDATA) + 1);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Later calls register the same class name again; that registration fails, its result is ignored
// and the first one stays in force. The dialog tests destroy the returned window themselves.
HWND MakeOwner() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.lpszClassName = u"GearTestOwner";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, u"GearTestOwner", u"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                           nullptr, nullptr, nullptr);
}

// "Select..." picks: a question stands for the work in the drawing. With m_endAfterKicks the
// pick outlives the handler and ends from the idle message.
class CPickingDialog : public CTrmDialog {
public:
    // The scripts address this template as dialog 152 and its IDC_MP_SELECT button as 1386.
    explicit CPickingDialog(CWnd* parent) : CTrmDialog(IDD_MATPROP, parent) {}

    // Counts on entry, so a dialog with n finished picks ends with n + 1 loops.
    int RunModalLoop(DWORD flags) override {
        ++m_loops;
        return CTrmDialog::RunModalLoop(flags);
    }

    int m_loops = 0;
    int m_kicks = 0;
    // Zero ends the pick inside OnPick. A positive n leaves it open until m_kicks, which also
    // counts idle messages outside a pick, has reached n.
    int m_endAfterKicks = 0;
    bool m_noIdleMessages = false;
    // Gets one entry per pick, and none when the dialog has no owner.
    std::vector<bool> m_ownerEnabledDuringPick;

protected:
    BOOL OnInitDialog() override {
        CTrmDialog::OnInitDialog();
        // The style can be changed only once the window exists, hence here and not in the
        // constructor.
        if (m_noIdleMessages)
            ModifyStyle(0, DS_NOIDLEMSG);
        return TRUE;
    }
    // BeginPick comes first, so the owner's state is sampled while the pick is in force. The
    // window is shown again before EndPick lets the modal loop resume.
    void OnPick() {
        BeginPick();
        ShowWindow(SW_HIDE);
        if (m_hOwner)
            m_ownerEnabledDuringPick.push_back(::IsWindowEnabled(m_hOwner));
        trm::ShowMessageBox(nullptr, u"Pick a point", u"Host", MB_OKCANCEL);
        // Returns with m_bPicking still set and the window hidden; OnKickIdle then does the same
        // show and EndPick.
        if (m_endAfterKicks > 0)
            return;
        ShowWindow(SW_SHOW);
        EndPick();
    }
    LRESULT OnKickIdle(WPARAM, LPARAM) {
        ++m_kicks;
        // m_bPicking keeps EndPick from running again on later idle messages, when the count is
        // still at or above the threshold.
        if (m_bPicking && m_kicks >= m_endAfterKicks) {
            ShowWindow(SW_SHOW);
            EndPick();
        }
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPickingDialog, CTrmDialog)
    ON_BN_CLICKED(IDC_MP_SELECT, OnPick)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

class TrmDialog : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        m_resources = std::make_unique<InvolcaResourceScope>();
    }
    // Resources go before the base class tears down, the reverse of SetUp.
    void TearDown() override {
        m_resources.reset();
        InvolcaTest::TearDown();
    }

    std::unique_ptr<InvolcaResourceScope> m_resources;
};

TEST_F(TrmDialog, EachPickLeavesTheModalLoopAndTheLastEndDialogGivesTheResult) {
    const struct {
        const char* name;
        const char* script;
        int loops;
        INT_PTR result;
    } cases[] = {
        {"no pick", "dialog 152\n click cancel\nend\n", 1, IDCANCEL},
        {"one pick", "dialog 152\n click 1386\n answer \"Pick a point\" ok\n click ok\nend\n", 2, IDOK},
        {"three picks, then cancel",
         "dialog 152\n click 1386\n answer \"Pick a point\" ok\n click 1386\n answer \"Pick a point\" ok\n"
         " click 1386\n answer \"Pick a point\" ok\n click cancel\nend\n",
         4, IDCANCEL},
    };
    for (const auto& c : cases) {
        HWND owner = MakeOwner();
        CWinApp app(u"Host");
        Script(c.script);
        CPickingDialog dialog(CWnd::FromHandle(owner));
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_EQ(dialog.m_loops, c.loops) << c.name;
        // Compares length and values at once: 4 loops mean three picks, so exactly {true, true,
        // true} is expected.
        EXPECT_EQ(dialog.m_ownerEnabledDuringPick, std::vector<bool>(static_cast<std::size_t>(c.loops - 1), true)) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;
        EXPECT_TRUE(app.IsModeless()) << c.name;
        EXPECT_EQ(dialog.m_hWnd, nullptr) << c.name;
        DestroyWindow(owner);
    }
}

// A pick that outlives its handler: the dialog keeps telling the owner (unless its style asks
// for no idle messages) and itself that it is idle until the pick ends, then loops again.
TEST_F(TrmDialog, APickThatOutlivesItsHandlerSendsIdleMessagesUntilItEnds) {
    for (bool noIdle : {false, true}) {
        HWND owner = MakeOwner();
        Script("dialog 152\n click 1386\n answer \"Pick a point\" ok\n click cancel\nend\n");
        CPickingDialog dialog(CWnd::FromHandle(owner));
        dialog.m_endAfterKicks = 3;
        dialog.m_noIdleMessages = noIdle;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // One loop before the pick and one after it; waiting for the pick to end does not count as
        // a loop.
        EXPECT_EQ(dialog.m_loops, 2);
        EXPECT_GE(dialog.m_kicks, 3);
        const LONG_PTR idleToOwner = GetWindowLongPtrW(owner, GWLP_USERDATA);
        // DS_NOIDLEMSG silences the owner's messages alone: m_kicks must reach 3 in both rounds.
        if (noIdle)
            EXPECT_EQ(idleToOwner, 0);
        else
            EXPECT_GE(idleToOwner, 2);
        EXPECT_TRUE(IsWindowEnabled(owner));
        DestroyWindow(owner);
    }
}

// With a null parent there is no window to disable or enable again, so m_bOwnerDisabled stays 0
// while the loop is still left and entered once.
TEST_F(TrmDialog, WithoutAnOwnerTheDialogStillPicksAndReturns) {
    Script("dialog 152\n click 1386\n answer \"Pick a point\" ok\n click ok\nend\n");
    CPickingDialog dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_hOwner, nullptr);
    EXPECT_EQ(dialog.m_bOwnerDisabled, 0);
    EXPECT_EQ(dialog.m_loops, 2);
}

TEST_F(TrmDialog, AMissingTemplateGivesMinusOneWithoutAWindow) {
    class CMissing : public CTrmDialog {
    public:
        CMissing() : CTrmDialog(9999, nullptr) {}
    } dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// ---- The edit controls' menu ----

struct MenuState {
    UINT id;
    bool enabled;
};

std::vector<MenuState> States(CStandardMenu& menu) {
    std::vector<MenuState> states;
    // Relies on the command ids being consecutive from Undo to Select all. An id the menu lacks
    // would come back with all state bits set and so count as disabled.
    for (UINT id = kStdMenuUndo; id <= kStdMenuSelectAll; ++id)
        states.push_back({id, !(menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED)});
    return states;
}

std::vector<bool> Enabled(CStandardMenu& menu) {
    std::vector<bool> enabled;
    for (const MenuState& state : States(menu))
        enabled.push_back(state.enabled);
    return enabled;
}

// A null text leaves the clipboard empty. Otherwise the block holds the terminating zero too, and
// it is not freed here because the system owns it after SetClipboardData.
void PutTextOnClipboard(const char* text) {
    OpenClipboard(nullptr);
    EmptyClipboard();
    if (text) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

class StandardMenu : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        m_edit.Attach(CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, MakeOwner(), nullptr,
                                      nullptr, nullptr));
        m_menu.Create(m_module);
    }
    void TearDown() override {
        // Lets go of the handle before the base tear-down, so m_edit's destructor no longer has a
        // window to deal with.
        m_edit.Detach();
        InvolcaTest::TearDown();
    }

    CWnd m_edit;
    CStandardMenu m_menu;
};

TEST_F(StandardMenu, HoldsTheSixCommandsWithTheirTextsAndTwoSeparators) {
    ASSERT_EQ(m_menu.GetMenuItemCount(), 8);
    // A separator has the id 0 and an empty text.
    const UINT ids[] = {kStdMenuUndo, 0, kStdMenuCut, kStdMenuCopy, kStdMenuPaste, kStdMenuDelete, 0, kStdMenuSelectAll};
    const char* texts[] = {"Undo", "", "Cut", "Copy", "Paste", "Delete", "", "Select all"};
    for (int position = 0; position < 8; ++position) {
        EXPECT_EQ(m_menu.GetMenuItemID(position), ids[position]) << position;
        CString text;
        m_menu.GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
        EXPECT_EQ(trm::ToUtf8(std::u16string(text)), texts[position]) << position;
    }
}

TEST_F(StandardMenu, ItemsFollowTheEditsSelectionUndoAndTheClipboard) {
    PutTextOnClipboard(nullptr);
    m_menu.UpdateItems(&m_edit);
    // Undo, Cut, Copy, Paste, Delete, Select all for an empty edit and an empty clipboard.
    EXPECT_EQ(Enabled(m_menu), (std::vector<bool>{false, false, false, false, false, false}));

    PutTextOnClipboard("pasted");
    m_edit.SetWindowText(u"steel 45");
    m_edit.SendMessage(EM_SETSEL, 0, 5);
    // TRUE makes the replacement undoable, which enables Undo. It also collapses the selection, so
    // 0 to 5 is selected again before the update.
    m_edit.SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"Steel"));
    m_edit.SendMessage(EM_SETSEL, 0, 5);
    m_menu.UpdateItems(&m_edit);
    EXPECT_EQ(Enabled(m_menu), (std::vector<bool>{true, true, true, true, true, true}));

    // An empty selection disables Cut, Copy and Delete, and the emptied buffer disables Undo.
    // Paste depends on the clipboard and Select all on the text, so both stay enabled.
    m_edit.SendMessage(EM_SETSEL, 3, 3);
    m_edit.SendMessage(EM_EMPTYUNDOBUFFER);
    m_menu.UpdateItems(&m_edit);
    EXPECT_EQ(Enabled(m_menu), (std::vector<bool>{false, false, false, true, false, true}));
}

TEST_F(StandardMenu, ExecutePerformsItsSixCommandsOnly) {
    m_edit.SetWindowText(u"40Х steel");
    // The ids just outside the range and 0. Three characters are selected each time, so a command
    // run by mistake would alter the text compared below.
    for (UINT other : {kStdMenuUndo - 1, kStdMenuSelectAll + 1, 0u}) {
        m_edit.SendMessage(EM_SETSEL, 0, 3);
        EXPECT_FALSE(m_menu.Execute(other, &m_edit)) << other;
    }
    CString text;
    m_edit.GetWindowText(text);
    EXPECT_EQ(text, u"40Х steel");

    EXPECT_TRUE(m_menu.Execute(kStdMenuCut, &m_edit));
    m_edit.GetWindowText(text);
    EXPECT_EQ(text, u" steel");
    EXPECT_TRUE(m_menu.Execute(kStdMenuSelectAll, &m_edit));
    // Start values that differ from the expected 0 and 6, so a call that writes nothing fails.
    DWORD start = 1;
    DWORD end = 0;
    m_edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    // Everything is selected, so the pasted text from the earlier cut replaces " steel"
    // completely.
    EXPECT_TRUE(m_menu.Execute(kStdMenuPaste, &m_edit));
    m_edit.GetWindowText(text);
    EXPECT_EQ(text, u"40Х");
}

}  // namespace
}  // namespace involca::test
