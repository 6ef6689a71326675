// VxToolBar over the test dialog's placeholder.
#include <gtest/gtest.h>

#include "uxctl/vxtoolbar.h"
#include "uxctltest.h"
#include "win/commctrl.h"

namespace {

constexpr UINT kBar = 301;
constexpr UINT kPlace = 9306;

// Holds the whole WPARAM, so a test can check the notification code in the high word as well as
// the command id. It outlives a test, hence the clearing in SetUp.
std::vector<WPARAM> gCommands;

INT_PTR CALLBACK BarProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    // The limit keeps low ids out of the record, such as IDOK and the bar's own 301.
    if (message == WM_COMMAND && LOWORD(wParam) > 1000)
        gCommands.push_back(wParam);
    return message == WM_INITDIALOG;
}

class ToolBarTest : public uxtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        gCommands.clear();
        OpenDialog(BarProc);
    }
    CWnd* Dialog() { return CWnd::FromHandle(m_dialog); }

    VxToolBar m_bar;
};

TEST_F(ToolBarTest, ButtonsComeFromTheResourceAndSitOnThePlaceholder) {
    // Create looks up the placeholder among the dialog's controls, so the dialog must already be
    // open.
    ASSERT_TRUE(m_bar.Create(Dialog(), kPlace, kBar));
    ASSERT_TRUE(m_bar.LoadIDR(302, RGB(192, 192, 192)));
    m_bar.UpdatePosition(0);
    EXPECT_EQ(GetDlgCtrlID(m_bar), static_cast<int>(kBar));
    // Four buttons need only three images: the separator at index 1 takes none, which is why the
    // button at index 3 shows image 2.
    ASSERT_EQ(m_bar.GetButtonCount(), 4);
    TBBUTTON button{};
    m_bar.GetButton(1, &button);
    EXPECT_EQ(button.fsStyle, BTNS_SEP);
    m_bar.GetButton(3, &button);
    EXPECT_EQ(button.idCommand, 57670);
    EXPECT_EQ(button.iBitmap, 2);
    EXPECT_EQ(ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(m_bar.SendMessage(TB_GETIMAGELIST))), 3);

    RECT place{}, bar{};
    GetWindowRect(GetDlgItem(m_dialog, kPlace), &place);
    GetWindowRect(m_bar, &bar);
    EXPECT_EQ(bar.left, place.left);
    EXPECT_EQ(bar.top, place.top);
    // The bar takes its corner from the placeholder but its width from its own layout.
    const CSize size = m_bar.CalcFixedLayout();
    EXPECT_EQ(bar.right - bar.left, size.cx);
    EXPECT_GT(size.cx, 0);

    // Pressing the button must send exactly one command, with 0 in the high word.
    ASSERT_TRUE(uxtest::Act(m_dialog, "press", {{u"301"}, {u"32800"}}));
    EXPECT_EQ(gCommands, (std::vector<WPARAM>{MAKEWPARAM(32800, 0)}));
}

// The three-argument form takes the second bitmap as disabled images, the four-argument form
// with FALSE as hot images.
TEST_F(ToolBarTest, SecondBitmapServesAsEachCreateFormAsks) {
    ASSERT_TRUE(m_bar.Create(Dialog(), kPlace, kBar));
    ASSERT_TRUE(m_bar.LoadIDR(302, RGB(192, 192, 192), 303, RGB(192, 192, 192)));
    EXPECT_NE(m_bar.SendMessage(TB_GETDISABLEDIMAGELIST), 0);
    EXPECT_EQ(m_bar.SendMessage(TB_GETHOTIMAGELIST), 0);

    VxToolBar hot;
    ASSERT_TRUE(hot.Create(Dialog(), kPlace, kBar, FALSE));
    ASSERT_TRUE(hot.LoadIDR(302, RGB(192, 192, 192), 303, RGB(192, 192, 192)));
    EXPECT_NE(hot.SendMessage(TB_GETHOTIMAGELIST), 0);
    EXPECT_EQ(hot.SendMessage(TB_GETDISABLEDIMAGELIST), 0);
}

TEST_F(ToolBarTest, MissingPiecesFail) {
    // Each call fails for one missing piece: the placeholder, the bar's id, the bar itself, then
    // the first and the second bitmap.
    EXPECT_FALSE(m_bar.Create(Dialog(), 4444, kBar));
    EXPECT_FALSE(m_bar.Create(Dialog(), kPlace, 4444));
    EXPECT_FALSE(m_bar.LoadIDR(302, 0));  // no bar yet
    ASSERT_TRUE(m_bar.Create(Dialog(), kPlace, kBar));
    EXPECT_FALSE(m_bar.LoadIDR(4444, 0));
    // A missing second bitmap fails the whole load, and the bar must not keep the first bitmap's
    // image list either.
    EXPECT_FALSE(m_bar.LoadIDR(302, 0, 4444, 0));
    EXPECT_EQ(m_bar.SendMessage(TB_GETIMAGELIST), 0);
}

TEST_F(ToolBarTest, ButtonsAreEditedThroughTheControl) {
    ASSERT_TRUE(m_bar.Create(Dialog(), kPlace, kBar));
    // DeleteButton takes an index, hence the lookup. Deleting comes first so that command 32800 is
    // free when button 0 receives it; afterwards only one button answers to that id.
    m_bar.DeleteButton(m_bar.CommandToIndex(32800));
    m_bar.SetCmdID(0, 32800);
    m_bar.EnableButton(57670, FALSE);
    m_bar.CheckButton(32800);
    EXPECT_EQ(m_bar.GetButtonCount(), 3);
    EXPECT_EQ(m_bar.CommandToIndex(32775), -1);
    EXPECT_TRUE(m_bar.IsButtonChecked(32800));
    EXPECT_FALSE(m_bar.IsButtonEnabled(57670));
}

}  // namespace
