/*
 * Checks the common-control wrappers for list view, toolbar, tree, tab and tooltip against real
 * windows. The fixture opens a modeless dialog, and each test creates its controls as children of
 * it, then compares what the wrappers' getters report with what was set. The list and toolbar
 * tests go on to load a script of user actions and call Play, which must come after Script.
 * Message handlers write into the note vectors, and the tests read those to see which object was
 * told.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sampledialog.h"
#include "win/afxcmn.h"

namespace {

using trm::test::SampleModule;

constexpr UINT kListId = 2000;
constexpr UINT kBarId = 3000;

// An owner-drawn report list: rows 16 pixels high, every row painted by the control object.
class COwnerList : public CListCtrl {
public:
    std::vector<UINT> m_drawn;
    std::vector<std::string> m_notes;

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override { measure->itemHeight = 16; }
    void DrawItem(LPDRAWITEMSTRUCT draw) override { m_drawn.push_back(draw->itemID); }

protected:
    BOOL OnItemChanged(NMHDR*, LRESULT*) {
        m_notes.push_back("list: item changed");
        return FALSE;  // the dialog is told as well
    }

    DECLARE_MESSAGE_MAP()
};

// A list view sends this notification to its parent, and reflection offers it to the list object
// first. Only the EX form has a return value that decides whether the parent's handler also runs.
BEGIN_MESSAGE_MAP(COwnerList, CListCtrl)
    ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, OnItemChanged)
END_MESSAGE_MAP()

class CHostDialog : public CDialog {
public:
    COwnerList m_list;
    CToolBar m_bar;
    std::vector<std::string> m_notes;

protected:
    void OnItemChanged(NMHDR* header, LRESULT* result) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // The notification also reports lost selection, focus and other item changes, so only a
        // new state containing the selected bit is noted.
        if (change->uNewState & LVIS_SELECTED)
            m_notes.push_back("dialog: row " + std::to_string(change->iItem) + " selected");
        *result = 0;
    }
    void OnRun() { m_notes.push_back("command 100"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDialog, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnItemChanged)
    ON_COMMAND(100, OnRun)
END_MESSAGE_MAP()

class AfxCommonTest : public trm::test::WindowTest {
protected:
    // The resource handle is set before Create because the dialog template is looked up through
    // it. A failed assertion here makes gtest skip the test body.
    void SetUp() override {
        WindowTest::SetUp();
        AfxSetResourceHandle(SampleModule());
        ASSERT_TRUE(dialog.Create(IDD_SAMPLE_INNER));
        dialog.ShowWindow(SW_SHOW);
    }
    // Lets the driver play the dialog's block on the open window.
    void Play() {
        // The driver acts before PlayedOut is asked, so the loop ends right after the last action
        // without pumping for it. The call below the loop delivers those remaining messages.
        while (trm::DriverIdle(dialog.m_hWnd, false) == trm::IdleAnswer::Acted && !Driver().PlayedOut())
            trm::PumpMessages();
        trm::PumpMessages();
    }

    CHostDialog dialog;
};

TEST_F(AfxCommonTest, OwnerDrawnListMeasuresDrawsAndNotifiesItselfFirst) {
    COwnerList& list = dialog.m_list;
    ASSERT_TRUE(list.Create(LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | WS_VISIBLE, CRect(0, 0, 170, 60),
                            &dialog, kListId));
    // Height goes from 60 to 64 so that the window really changes size.
    list.MoveWindow(0, 0, 170, 64);  // measured again now that the object holds the window
    EXPECT_EQ(list.InsertColumn(0, u"№", LVCFMT_LEFT, 40), 0);
    EXPECT_EQ(list.InsertColumn(1, u"Distance", LVCFMT_LEFT, 100, 1), 1);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list.InsertItem(row, u"row"), row);
        list.SetItemText(row, 1, u"12.5");
        // Row 1 gets 0x100 + 1 = 0x101, the value read back below.
        list.SetItemData(row, 0x100u + static_cast<DWORD_PTR>(row));
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 1), u"12.5");
    EXPECT_EQ(list.GetItemData(1), 0x101u);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(1, row, LVIR_BOUNDS));
    EXPECT_EQ(row.Height(), 16);
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell));
    // Column 0 is 40 pixels wide, so column 1 starts at x = 40.
    EXPECT_EQ(cell.left, 40);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);

    // UpdateWindow paints before it returns, so m_drawn can be compared at once. The exact match
    // also needs no earlier paint to have added rows.
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_EQ(list.m_drawn, (std::vector<UINT>{0, 1, 2}));

    Script(R"(
        dialog 501
          choose 2000 1
        end
    )");
    Play();
    // Starting from -1 includes row 0 in the search.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    ASSERT_FALSE(list.m_notes.empty());
    EXPECT_EQ(list.m_notes.front(), "list: item changed");
    EXPECT_NE(std::find(dialog.m_notes.begin(), dialog.m_notes.end(), "dialog: row 1 selected"), dialog.m_notes.end());
}

TEST_F(AfxCommonTest, ToolBarButtonsStylesLayoutAndOwner) {
    CImageList images;
    ASSERT_TRUE(images.Create(16, 15, ILC_COLOR24 | ILC_MASK, 0, 50));
    CToolBar& bar = dialog.m_bar;
    ASSERT_TRUE(bar.CreateEx(&dialog, TBSTYLE_FLAT, 0x50002012, CRect(), kBarId));
    EXPECT_EQ(bar.GetBarStyle(), static_cast<DWORD>(CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED));
    EXPECT_EQ(bar.GetStyle() & (CBRS_ALIGN_TOP | CBRS_SIZE_FIXED), 0u);  // the bar's bits are not the window's
    bar.GetToolBarCtrl().SetImageList(&images);
    // An id of 0 makes a separator, hence the check on index 1.
    const UINT ids[] = {100, 0, 101};
    ASSERT_TRUE(bar.SetButtons(ids, 3));
    // MFC wants buttons at least 7 wider and 6 taller than the image: 16 + 7 = 23 and 15 + 6 = 21.
    bar.SetSizes(CSize(23, 21), CSize(16, 15));
    EXPECT_EQ(bar.GetButtonStyle(1), static_cast<UINT>(TBBS_SEPARATOR));
    bar.SetButtonStyle(2, TBBS_CHECKBOX | TBBS_WRAPPED);
    EXPECT_EQ(bar.GetButtonStyle(2), static_cast<UINT>(TBBS_CHECKBOX | TBBS_WRAPPED));
    // The upper 16 bits hold button state, so the wrap state 0x20 appears as 0x200000.
    EXPECT_EQ(TBBS_WRAPPED, 0x200000);
    // EnableButton takes a command id while GetButtonStyle takes an index; id 101 sits at index 2.
    bar.GetToolBarCtrl().EnableButton(101, FALSE);
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_DISABLED, static_cast<UINT>(TBBS_DISABLED));
    const CSize size = bar.CalcFixedLayout(FALSE, FALSE);
    EXPECT_GT(size.cx, 0);
    EXPECT_GE(size.cy, 21);

    // The bar's commands go to its owner, so pressing button 100 reaches OnRun.
    bar.SetOwner(&dialog);
    bar.MoveWindow(0, 0, size.cx, size.cy);
    Script(R"(
        dialog 501
          press 3000 100
        end
    )");
    Play();
    EXPECT_EQ(dialog.m_notes, (std::vector<std::string>{"command 100"}));
}

TEST_F(AfxCommonTest, TreeTabAndTipsWrapTheirMessages) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_VISIBLE, CRect(0, 0, 100, 60),
                            &dialog, 2100));
    HTREEITEM root = tree.InsertItem(u"Assembly");
    HTREEITEM part = tree.InsertItem(u"Part", root);
    tree.SetItemData(part, 42);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), part);
    EXPECT_EQ(tree.GetParentItem(part), root);
    EXPECT_EQ(tree.GetItemText(part), u"Part");
    EXPECT_EQ(tree.GetItemData(part), 42u);
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_TRUE(tree.SelectItem(part));
    EXPECT_EQ(tree.GetSelectedItem(), part);
    // Nested items count too: the root and its child make 2.
    EXPECT_EQ(tree.GetCount(), 2u);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 150, 60), &dialog, 2200));
    tabs.InsertItem(0, u"Main");
    tabs.InsertItem(1, u"Extra");
    EXPECT_EQ(tabs.GetItemCount(), 2);
    tabs.SetCurSel(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);

    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&dialog));
    EXPECT_TRUE(tips.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(tips.AddTool(&tree, u"The parts"));
    EXPECT_TRUE(tips.AddTool(&tabs));  // its text comes from TTN_NEEDTEXTW
    EXPECT_EQ(tips.GetToolCount(), 2);
    // Tools are found by their window, so removing the tree's leaves the one for the tabs.
    tips.DelTool(&tree);
    EXPECT_EQ(tips.GetToolCount(), 1);
}

}  // namespace
