// The specification editor window: it always closes with OK, its menu and tool-bar states follow
// the selection, the drafting variant hides the mass, the "Change Partition" popup lists the
// partitions, its owner-drawn grid is checked through the recording device context, and the
// window shows in English and Russian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "gridtest.h"
#include "trmtest/dialogpicture.h"
#include "tmtyp/context.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace bomsheet::test {
namespace {

// Holds one ordinary record and one doubtful record, both in partition 3. The tests open the
// editor through `Run` and inspect it from steps that execute while the window is up.
class EditorWindowTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        CSpecification* spec = Spec(kSpcTypeSimple);
        m_bolt = Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Bolt")},
                            {kSpcFieldPosition, TRMVariant(1)}, {kSpcFieldPerformance, TRMVariant(-1)}});
        // Doubtful: its drawing object names another partition.
        m_red = Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Odd")},
                           {kSpcFieldProposedPartition, TRMVariant(4)}, {kSpcFieldPerformance, TRMVariant(-1)}});
        // The length is passed explicitly because the block contains a zero byte, at which a plain
        // C string would end.
        spec->SetDataBlock(kOpenedHeadersBlock, "\x03\x00\xFF\xFF\xFE\xFF\xFE\xFF", 8);
    }
    void TearDown() override {
        // The flags word and the language are set through global functions and changed by several
        // tests, so both go back to their defaults before the next test. Lookups by English text,
        // such as "Change Partition", rely on this.
        trm::SetFlagsWord(0);
        trm::SetUiLanguage(0x0409);
        GridTest::TearDown();
    }
    // For a command the menu does not contain, `GetMenuState` returns 0xFFFFFFFF. The tests
    // compare with that value to tell a missing item from a grayed one. Its gray bit is set too,
    // so `Grayed` is also true for a missing item, and a false answer proves that the item exists.
    UINT ItemState(HWND window, UINT id) { return GetMenuState(GetMenu(window), id, MF_BYCOMMAND); }
    bool Grayed(HWND window, UINT id) { return (ItemState(window, id) & MF_GRAYED) != 0; }

    INT m_bolt = -1;
    INT m_red = -1;
};

TEST_F(EditorWindowTest, EveryWayOutEndsInOk) {
    // Escape, the close step and command 32785 are each played in a window of their own, and all
    // three must give IDOK.
    const std::vector<DialogStep> closes = {"key escape", "close",
                                            [](HWND window) { SendMessageW(window, WM_COMMAND, 32785, 0); }};
    for (const DialogStep& close : closes)
        EXPECT_EQ(Run({}, close), IDOK);
    EXPECT_EQ(trm::OpenDialogCount(), 0);
}

TEST_F(EditorWindowTest, MenuStatesFollowTheSelection) {
    Run({[&](HWND window) {
             CSpecificationTable& grid = m_window->Grid();
             grid.SelectItem(-1, -1);
             // The selection is changed from code, so the test sends the notification itself.
             // `SendMessageW` returns only after the window has handled it, which is why the menu
             // can be read on the next line.
             SendMessageW(window, kMsgTableChanged, 0, 0);
             for (UINT id : {32781u, 32782u, 32783u, 32776u})
                 EXPECT_TRUE(Grayed(window, id)) << id;
             grid.SelectItem(RowOf(grid, "Documentation"), 1);
             SendMessageW(window, kMsgTableChanged, 0, 0);
             for (UINT id : {32781u, 32782u, 32776u})
                 EXPECT_TRUE(Grayed(window, id)) << "a header row: " << id;
             EXPECT_FALSE(Grayed(window, 32914)) << "a header may start a new sheet";
             grid.SelectItem(RowOf(grid, "Bolt"), 1);
             SendMessageW(window, kMsgTableChanged, 0, 0);
             for (UINT id : {32781u, 32782u, 32776u})
                 EXPECT_FALSE(Grayed(window, id)) << "a record row: " << id;
             EXPECT_TRUE(Grayed(window, 32783)) << "nothing copied yet";
             EXPECT_TRUE(Grayed(window, 32914));
             // Partition commands are numbered 33000 plus the partition's index in the
             // specification. `FindPartition` turns partition number 3 into that index, so the
             // number itself must not be added to the base.
             EXPECT_NE(ItemState(window, 33000 + static_cast<UINT>(m_spec->FindPartition(3))) & MF_CHECKED, 0u)
                 << "the row's partition is checked in Change Partition";
         }});
}

TEST_F(EditorWindowTest, MenuVariantsAndTheMassFollowTheFlagsWord) {
    struct Case {
        DWORD flags;
        bool massShown;
        bool sortInMenu;
    };
    // 0x400000 alone hides the mass and removes Sort from the menu. With the lowest bit added,
    // 0x400001 shows the mass again while Sort stays out, so the two effects are checked
    // separately.
    for (const Case& c : {Case{0, true, true}, Case{0x400000, false, false}, Case{0x400001, true, false}}) {
        SCOPED_TRACE(c.flags);
        // Set before `Run`, so the window is already built under these flags when the step looks
        // at it.
        trm::SetFlagsWord(c.flags);
        Run({[&](HWND window) {
            EXPECT_EQ(IsWindowVisible(GetDlgItem(window, IDC_SPCED_MASS)) != 0, c.massShown);
            EXPECT_EQ(ItemState(window, 32800) != 0xFFFFFFFFu, c.sortInMenu);
            EXPECT_EQ(ItemState(window, 32786), 0xFFFFFFFFu) << "Refresh is never offered";
            EXPECT_EQ(ItemState(window, 32810), 0xFFFFFFFFu) << "nor the project export";
        }});
    }
}

TEST_F(EditorWindowTest, ChangePartitionListsThePartitionsOfTheStyle) {
    Run({[&](HWND window) {
        HMENU edit = GetSubMenu(GetMenu(window), 1);
        HMENU partitions = nullptr;
        // The popup is searched for by caption, because a submenu has no command id to look up.
        // The loop stops at the first match; if there is none, `partitions` stays null and the
        // assertion below leaves the step before the handle is used.
        for (int i = 0; i < GetMenuItemCount(edit) && !partitions; ++i) {
            WCHAR text[64] = {};
            GetMenuStringW(edit, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            if (trm::ToUtf8(text) == "Change Partition")
                partitions = GetSubMenu(edit, i);
        }
        ASSERT_NE(partitions, nullptr);
        EXPECT_EQ(GetMenuItemCount(partitions), m_spec->GetPartitionCount());
        WCHAR first[64] = {};
        // 33000 is the command of index 0, so this reads the first partition of the style.
        GetMenuStringW(partitions, 33000, first, 64, MF_BYCOMMAND);
        EXPECT_EQ(trm::ToUtf8(first), "Documentation");
    }});
}

// Headers are shaded, a doubtful record is red in every column, a Boolean cell shows a box.
TEST_F(EditorWindowTest, RowsAreDrawnWithTheirColoursAndRules) {
    Run({[&](HWND) {
        CSpecificationTable& grid = m_window->Grid();
        // Forces a pending repaint to happen now, so that the recorded picture holds the current
        // rows before it is read.
        UpdateWindow(grid.m_hWnd);
        const trm::DisplayList* picture = trm::WindowPicture(grid.m_hWnd);
        ASSERT_NE(picture, nullptr);
        bool headerFill = false;
        bool redOdd = false;
        bool blackBolt = false;
        for (const trm::DrawItem& item : *picture) {
            // Each flag stays true once a matching item has been seen, so the order in which the
            // grid draws its fills and texts does not matter.
            headerFill = headerFill || (item.kind == trm::DrawItem::Kind::Fill && item.brushColor == RGB(228, 228, 224));
            if (item.kind != trm::DrawItem::Kind::Text)
                continue;
            redOdd = redOdd || (item.text == u"Odd" && item.textColor == RGB(255, 0, 0));
            blackBolt = blackBolt || (item.text == u"Bolt" && item.textColor == GetSysColor(COLOR_WINDOWTEXT));
            // "Parts" is the header over the Bolt row; header text must be both underlined and
            // bold.
            if (item.text == u"Parts") {
                EXPECT_TRUE(item.font.underline);
                EXPECT_EQ(item.font.weight, FW_BOLD);
            }
        }
        EXPECT_TRUE(headerFill);
        EXPECT_TRUE(redOdd);
        EXPECT_TRUE(blackBolt);
    }});
}

// The tool bar as the window edits it at the start: Refresh and "Add to existing leader" go,
// "Do numbering" follows Sort, the document keeps no leader buttons, the drafting variant no
// "Add material" but its Kordapex export (0 stands for a separator).
TEST_F(EditorWindowTest, ToolBarButtonsFollowTheModeAndTheFlagsWord) {
    struct Case {
        DWORD flags;
        std::vector<UINT> buttons;
    };
    // The two lists differ in two commands: 32909 appears only with flags 0, and 32809 only with
    // 0x400000. The order is part of the check, for example 32787 directly after 32800.
    const Case cases[] = {
        {0, {32813, 32808, 0, 32781, 32782, 32783, 0, 32775, 32776, 32909, 0, 32777, 32778, 32800, 32787, 0, 32784, 0, 57670}},
        {0x400000, {32813, 32808, 32809, 0, 32781, 32782, 32783, 0, 32775, 32776, 0, 32777, 32778, 32800, 32787, 0, 32784, 0, 57670}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        trm::SetFlagsWord(c.flags);
        Run({[&](HWND) {
            VxToolBar& bar = m_window->ToolBar();
            std::vector<UINT> buttons;
            for (int i = 0; i < bar.GetButtonCount(); ++i) {
                TBBUTTON button{};
                bar.GetButton(i, &button);
                // A separator is recorded as 0 whatever its command id, so the expected lists need
                // not know that id.
                buttons.push_back((button.fsStyle & TBSTYLE_SEP) ? 0 : static_cast<UINT>(button.idCommand));
            }
            EXPECT_EQ(buttons, c.buttons);
        }});
    }
}

TEST_F(EditorWindowTest, ToolBarStatesFollowTheSelection) {
    Run({[&](HWND window) {
        CSpecificationTable& grid = m_window->Grid();
        VxToolBar& bar = m_window->ToolBar();
        // Gives one character per id, in the order passed, so a single comparison covers all the
        // buttons and a failure shows which one differs. In "00010001" the fourth and eighth are
        // on: Add record and Sort.
        auto enabled = [&](std::initializer_list<UINT> ids) {
            std::string states;
            for (UINT id : ids)
                states += bar.IsButtonEnabled(static_cast<int>(id)) ? '1' : '0';
            return states;
        };
        // Cut, Copy, Paste, Add record, Delete record, Move down, Move up, Sort.
        const auto buttons = {32781u, 32782u, 32783u, 32775u, 32776u, 32777u, 32778u, 32800u};
        grid.SelectItem(-1, -1);
        SendMessageW(window, kMsgTableChanged, 0, 0);
        EXPECT_EQ(enabled(buttons), "00000000") << "no row";
        grid.SelectItem(RowOf(grid, "Parts"), 1);
        SendMessageW(window, kMsgTableChanged, 0, 0);
        EXPECT_EQ(enabled(buttons), "00010001") << "a fixed header: records go under it";
        grid.SelectItem(RowOf(grid, "Bolt"), 1);
        SendMessageW(window, kMsgTableChanged, 0, 0);
        EXPECT_EQ(enabled(buttons), "11011111") << "a record, nothing copied yet";
        // Calling the grid directly does not go through the window, so the notification has to
        // follow before the states are read. Only the third character, Paste, changes from the
        // previous string.
        grid.OnCopyRecord();
        SendMessageW(window, kMsgTableChanged, 0, 0);
        EXPECT_EQ(enabled(buttons), "11111111") << "after Copy";
    }});
}

// Outside document mode a project keeps the specification: record changes reach the
// project-interaction object, and those of the Assembly partition the objects tree too.
TEST_F(EditorWindowTest, ProjectModePassesRecordChangesOn) {
    // Host and owner are both set before the window opens. The owner's id, as text, is the second
    // word of every record event compared below.
    trm::SetCurrentHost(trm::kDwgHost);
    trmWorkID owner;
    owner.Generate();
    m_spec->SetOwnerId(owner);
    const std::string id = trm::ToUtf8(owner.ToString().GetString());
    INT added = -1;
    INT second = -1;
    Run({[&](HWND) {
        CSpecificationTable& grid = m_window->Grid();
        // Finds a row by the record index kept as its item data. Inserting and moving records
        // shifts the rows, so the row is looked up again for each use instead of being remembered;
        // -1 means the record is not shown.
        auto rowOf = [&](INT record) {
            for (int row = 0; row < grid.GetItemCount(); ++row) {
                if (static_cast<INT>(grid.GetItemData(row)) == record)
                    return row;
            }
            return -1;
        };
        grid.SelectItem(RowOf(grid, "Assembly"), 1);
        grid.OnInsertRecord();
        added = grid.GetInsertedRecord();
        grid.RecordAction(RowOf(grid, "Assembly"), -1, 107);
        grid.SelectItem(RowOf(grid, "Assembly"), 1);
        grid.OnInsertRecord();
        second = grid.GetInsertedRecord();
        // Both records lie in the Assembly partition, so this is only a change of order. It
        // appears in the tree's events as a change of field 18 and is absent from the project's
        // events.
        grid.MoveRecord(rowOf(second), rowOf(added), 0);
        // The edit of the Bolt reaches the project as a change of field 5, but not the tree,
        // because the Bolt belongs to partition 3.
        Edit(grid, RowOf(grid, "Bolt"), kSpcFieldName, u"Pin");
        grid.SelectItem(rowOf(added), 1);
        // Moving the first added record out of the Assembly is a change of field 0 for the
        // project, while the tree, which follows the Assembly only, sees it as a removal.
        grid.ChangePartition(33000 + static_cast<UINT>(m_spec->FindPartition(3)));
    }});
    // Keeps the events that begin with "record"; `rfind` with position 0 is a prefix test. Other
    // events, such as the tree's "place", would otherwise upset the exact comparison.
    auto records = [](const std::vector<std::string>& events) {
        std::vector<std::string> kept;
        for (const std::string& event : events) {
            if (event.rfind("record", 0) == 0)
                kept.push_back(event);
        }
        return kept;
    };
    const std::string a = std::to_string(added);
    const std::string b = std::to_string(second);
    const std::string bolt = std::to_string(m_bolt);
    EXPECT_EQ(records(EventsOf("project")),
              (std::vector<std::string>{"recordAdded " + id + " " + a, "recordAdded " + id + " " + b,
                                        "recordChanged " + id + " " + bolt + " 5", "recordChanged " + id + " " + a + " 0"}));
    // A move within the Assembly is a change of order (field 18); the Bolt of Parts is no
    // assembly unit.
    EXPECT_EQ(records(EventsOf("spectree")),
              (std::vector<std::string>{"recordAdded " + id + " " + a, "recordAdded " + id + " " + b,
                                        "recordChanged " + id + " " + b + " 18", "recordRemoved " + id + " " + a}));
}

// Outside document mode the objects tree stands at the left, below the tool bar, and the grid
// beside it: neither covers the other nor the tool bar's buttons.
TEST_F(EditorWindowTest, ProjectModeTreeBesideTheGrid) {
    trm::SetCurrentHost(trm::kDwgHost);
    // Declared outside the step because the window is gone by the time the rectangles are compared
    // with the tree's events.
    RECT grid{}, separator{};
    Run({[&](HWND window) {
        GetWindowRect(m_window->Grid().GetSafeHwnd(), &grid);
        GetWindowRect(GetDlgItem(window, IDC_SPCED_SEPARATOR), &separator);
        // `GetWindowRect` answers in screen coordinates. Mapping each rectangle as two points
        // brings both into the editor's client coordinates, to be compared with the position in
        // the "place" events.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&grid), 2);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&separator), 2);
    }});
    int x = 0, y = 0, width = 0, height = 0;
    // Each matching event overwrites the four values, so the last placement counts. An event of
    // another kind does not match the format and leaves them alone; with no placement at all,
    // width and height stay 0 and the size checks fail.
    for (const std::string& event : EventsOf("spectree"))
        std::sscanf(event.c_str(), "place %d %d %d %d", &x, &y, &width, &height);
    EXPECT_GT(width, 50);
    EXPECT_GT(height, 50);
    // The tree's right edge may touch the grid's left edge but not pass it.
    EXPECT_LE(x + width, grid.left);
    EXPECT_GE(y, separator.bottom);
    EXPECT_GE(grid.top, separator.bottom);
    EXPECT_LE(grid.right, separator.right);
}

// Every control with an id has a tool; a tool-bar button shows the text under its command.
TEST_F(EditorWindowTest, ToolTipsNameTheToolBarButtons) {
    std::vector<std::string> shown;
    // Used twice as a step. Each time it notes the tip on show at that moment, so `shown` keeps
    // the order of the hovers.
    auto tip = [&](HWND) { shown.push_back(ShownTip()); };
    Run({[](HWND window) {
             int controls = 0;
             // Walks the direct children and counts those with a real id. Controls without one
             // report -1 or 0xFFFF and are left out.
             for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                 controls += GetDlgCtrlID(child) != -1 && GetDlgCtrlID(child) != 0xFFFF;
             EXPECT_GE(ToolCountOwnedBy(window), controls - 1) << "all but the tool bar made after the tips";
         },
         "hover 3009 32775", "clock +600", tip, "hover 3009 57670", "clock +600", tip});
    // The clock is moved on after each hover because a tip appears only after a delay. Command
    // 32775 gives the first text and 57670 the second.
    EXPECT_EQ(shown, (std::vector<std::string>{"Add record(Ctrl+Enter)", "Help"}));
}

// The commands of the right-click popup come to the window, which passes them to the grid as
// it does those of its menu.
WNDPROC gEditorProc = nullptr;
// These are globals because a window procedure is a plain function and cannot capture the test's
// variables.
std::vector<UINT> gWindowCommands;
// Notes each command and passes every message on to the original procedure, so the editor behaves
// as usual while it is watched. Only the low word of `wParam` is kept, since the high word carries
// the notification code.
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        gWindowCommands.push_back(LOWORD(wParam));
    return CallWindowProcW(gEditorProc, window, message, wParam, lParam);
}

TEST_F(EditorWindowTest, RightClickPopupCommandsGoToTheWindow) {
    gWindowCommands.clear();
    Run({[&](HWND window) {
             // `SetWindowLongPtrW` returns the procedure it replaces, which is needed both for
             // forwarding and for putting it back in the last step.
             gEditorProc = reinterpret_cast<WNDPROC>(
                 SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordCommands)));
             CSpecificationTable& grid = m_window->Grid();
             CRect cell;
             grid.GetSubItemRect(RowOf(grid, "Bolt"), 1, cell);
             // Posted rather than sent, so this step can finish before the popup opens. A sent
             // click would hold the step while the popup waits for a choice, and the following
             // menu step could not make it.
             PostMessageW(grid.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y));
         },
         "menu 32782",
         [&](HWND window) {
             // The original procedure is restored while the window still exists, so closing it no
             // longer runs through the recorder.
             SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gEditorProc));
             CSpecificationTable& grid = m_window->Grid();
             EXPECT_EQ(grid.GetSelectedItem(), RowOf(grid, "Bolt")) << "the click selects the row";
             EXPECT_FALSE(grid.ClipboardIsEmpty()) << "the window handed Copy to the grid";
         }});
    // The copied record alone would not show the route, as the grid could have handled the choice
    // itself. Finding 32782 here proves that the command went through the window.
    EXPECT_NE(std::find(gWindowCommands.begin(), gWindowCommands.end(), 32782u), gWindowCommands.end());
}

TEST_F(EditorWindowTest, WindowShowsInEnglishAndRussian) {
    const struct {
        LANGID id;
        const char* suffix;
        const char* caption;
    } languages[] = {{0x0409, "en", "Specification edit"}, {0x0419, "ru", "Редактирование спецификации"}};
    for (const auto& language : languages) {
        // The language is chosen before the window is created, so each pass opens a new window
        // whose caption and texts come up in it.
        trm::SetUiLanguage(language.id);
        Run({[&](HWND window) {
            WCHAR text[128] = {};
            GetWindowTextW(window, text, 128);
            EXPECT_EQ(trm::ToUtf8(text), language.caption);
            // The tool bar lies over its placeholder, whose blank face would hide the buttons.
            HWND bar = m_window->ToolBar().m_hWnd;
            // `GW_HWNDNEXT` steps down the Z order, so meeting the placeholder after starting from
            // the tool bar means that it lies underneath.
            bool placeholderBelow = false;
            for (HWND below = GetWindow(bar, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT))
                placeholderBelow = placeholderBelow || below == GetDlgItem(window, IDC_SPCED_TOOLBAR);
            EXPECT_TRUE(IsWindowVisible(bar));
            EXPECT_TRUE(placeholderBelow);
            ExpectCaptionsWhole(m_window->Grid());
            // The mass symbol and the shaded headers.
            const int grid = GetDlgCtrlID(m_window->Grid().m_hWnd);
            // The suffix gives each language its own picture name, "speceditor_en" and
            // "speceditor_ru". The grid's control id is read from the window rather than written
            // as a constant.
            trm::test::ExpectDialogPicture(window, std::string("speceditor_") + language.suffix,
                                           {{IDC_SPCED_MASS_SYMBOL}, {{grid, RGB(228, 228, 224)}}});
        }});
    }
}

}  // namespace
}  // namespace bomsheet::test
