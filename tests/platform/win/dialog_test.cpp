#include <gtest/gtest.h>

#include <algorithm>

#include "sampledialog.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

using trm::test::CommandName;
using trm::test::Sample;

static_assert(WM_INITDIALOG == 0x110 && WM_COMMAND == 0x111 && WM_NOTIFY == 0x4E && WM_TIMER == 0x113 &&
              WM_KICKIDLE == 0x36A && WM_CTLCOLOREDIT == 0x133 && WM_GETDLGCODE == 0x87 && WM_NEXTDLGCTL == 0x28);
static_assert(DM_GETDEFID == 0x400 && DC_HASDEFID == 0x534B && DWLP_MSGRESULT == 0 && DWLP_USER == 16);
static_assert(EN_CHANGE == 0x300 && EN_KILLFOCUS == 0x200 && CBN_SELCHANGE == 1 && LBN_DBLCLK == 2 &&
              CB_ADDSTRING == 0x143 && LB_ADDSTRING == 0x180 && BM_GETCHECK == 0xF0 && EM_SETSEL == 0xB1);

using DialogTest = trm::test::WindowTest;

// A person's actions on the sample dialog give the notifications a real dialog gets, in the
// order it gets them, and the result of the button that closed it.
TEST_F(DialogTest, ScriptedActionsNotifyInTheOrderOfARealDialog) {
    Script(R"(
        dialog 500
          set 1102 "Tube"
          choose 1104 1
          check 1106 on
          check 1110 on
          choose 1111 "three"
          click ok
        end
    )");
    EXPECT_EQ(RunSample(), IDOK);

    const std::vector<std::string> expected = {
        CommandName(IDC_S_NAME, EN_SETFOCUS),  // the first tab stop takes the focus
        CommandName(IDC_S_NAME, EN_UPDATE),     CommandName(IDC_S_NAME, EN_CHANGE),
        CommandName(IDC_S_NAME, EN_KILLFOCUS),  CommandName(IDC_S_KIND, CBN_SETFOCUS),
        CommandName(IDC_S_KIND, CBN_DROPDOWN),  CommandName(IDC_S_KIND, CBN_SELENDOK),
        CommandName(IDC_S_KIND, CBN_CLOSEUP),   CommandName(IDC_S_KIND, CBN_SELCHANGE),
        CommandName(IDC_S_KIND, CBN_KILLFOCUS), CommandName(IDC_S_ENABLED, BN_CLICKED),
        CommandName(IDC_S_SLOW, BN_CLICKED),    CommandName(IDC_S_LIST, LBN_SETFOCUS),
        CommandName(IDC_S_LIST, LBN_SELCHANGE), CommandName(IDC_S_LIST, LBN_KILLFOCUS),
        CommandName(IDOK, BN_CLICKED)};
    EXPECT_EQ(Sample().commands, expected);
    EXPECT_EQ(Sample().name, u"Tube");
    EXPECT_EQ(Sample().kind, 1);
    EXPECT_EQ(Sample().enabled, BST_CHECKED);
    EXPECT_EQ(Sample().slow, BST_CHECKED);  // and the group's other radio button cleared
    EXPECT_EQ(Sample().listItem, 2);
}

// The keyboard goes through the dialog manager: Tab moves on, Enter presses the default
// button, Esc presses Cancel, unless a combo box's list is open.
TEST_F(DialogTest, KeysMoveTheFocusAndPressTheDefaultOrCancelButton) {
    struct Case {
        const char* keys;
        INT_PTR result;
        std::string last;
    };
    const Case cases[] = {
        {"key Tab\n key Enter", IDOK, CommandName(IDOK, BN_CLICKED)},
        {"key Esc", IDCANCEL, CommandName(IDCANCEL, BN_CLICKED)},
        {"key Shift+Tab\n key Space", IDCANCEL, CommandName(IDCANCEL, BN_CLICKED)},  // back to Cancel
        // A combo box's open list takes Enter and Esc: they close the list, not the dialog.
        {"click 1104\n key Esc\n key Enter", IDOK, CommandName(IDC_S_KIND, CBN_SELENDCANCEL)},
        {"click 1104\n key Enter\n key Esc", IDCANCEL, CommandName(IDC_S_KIND, CBN_SELENDOK)},
    };
    for (const Case& c : cases) {
        Sample() = {};
        Script(std::string("dialog 500\n ") + c.keys + "\nend\n");
        EXPECT_EQ(RunSample(), c.result) << c.keys;
        // The button's command; the focus then leaves the closing dialog.
        const auto& commands = Sample().commands;
        EXPECT_NE(std::find(commands.begin(), commands.end(), c.last), commands.end()) << c.keys;
    }
    // Tab went from the name to the count.
    Sample() = {};
    Script("dialog 500\n key Tab\n key Esc\nend\n");
    RunSample();
    EXPECT_EQ(Sample().commands[1], CommandName(IDC_S_NAME, EN_KILLFOCUS));
    EXPECT_EQ(Sample().commands[2], CommandName(IDC_S_COUNT, EN_SETFOCUS));
}

// A message box and a second modal dialog opened from a button of a modal dialog are
// answered from inside the dialog's block; the outer dialog is disabled meanwhile.
TEST_F(DialogTest, NestedMessageBoxAndModalDialogInsideAModalDialog) {
    Script(R"(
        dialog 500
          click 1114
          answer "Continue?" yes
          dialog 501
            set 1120 "inner text"
            key Enter
          end
          click cancel
        end
    )");
    EXPECT_EQ(RunSample(), IDCANCEL);
    EXPECT_EQ(Sample().nestedBox, IDYES);
    EXPECT_EQ(Sample().nestedDialog, IDOK);
    EXPECT_EQ(Sample().innerText, u"inner text");
}

// Nothing answers the modal loop: the failure names the dialog and the dialog ends as
// cancelled instead of hanging.
TEST_F(DialogTest, UnansweredModalDialogFailsAndEndsCancelled) {
    RecordFailures();
    EXPECT_EQ(RunSample(), IDCANCEL);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("unanswered: dialog 500 \"Sample\""), std::string::npos) << failures[0];
}

// Actions a person could not do fail with the dialog and the control named; the script goes on.
TEST_F(DialogTest, ImpossibleActionsFailNamingDialogAndControl) {
    RecordFailures();
    Script(R"(
        dialog 500
          click 1115
          click 1116
          click 9999
          set 1106 "x"
          choose 1104 7
          check 1109 off
          set 1103 "12a"
          click cancel
        end
    )");
    EXPECT_EQ(RunSample(), IDCANCEL);
    const char* const reasons[] = {"control 1115 is hidden",
                                   "control 1116 is disabled",
                                   "no control 9999",
                                   "control 1106 (Button) does not take 'set'",
                                   "control 1104: has no item 7 (3 items)",
                                   "control 1109: a radio button is cleared by checking another one of its group",
                                   "control 1103: takes digits only"};
    ASSERT_EQ(failures.size(), std::size(reasons));
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_NE(failures[i].find("dialog 500 \"Sample\" refused: " + std::string(reasons[i])), std::string::npos)
            << failures[i];
    }
}

// A Russian session hears the window's and its controls' refusals in Russian: the control named
// and why.
TEST_F(DialogTest, ImpossibleActionsOfARussianSessionAreSaidInRussian) {
    RecordFailures();
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    Script(R"(
        dialog 500
          click 1115
          click 1116
          click 9999
          set 1106 "x"
          check 1109 off
          set 1103 "12a"
          click cancel
        end
    )");
    EXPECT_EQ(RunSample(), IDCANCEL);
    trm::SetUiLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    const char* const reasons[] = {"элемент управления 1115 скрыт", "элемент управления 1116 недоступен",
                                   "нет: элемент управления 9999", "элемент управления 1106 (Button) не принимает 'set'",
                                   "элемент управления 1109: переключатель снимается выбором другого из его группы",
                                   "элемент управления 1103: принимает только цифры"};
    ASSERT_EQ(failures.size(), std::size(reasons));
    for (std::size_t i = 0; i < failures.size(); ++i)
        EXPECT_NE(failures[i].find("отказал: " + std::string(reasons[i])), std::string::npos) << failures[i];
}

// A timer the dialog sets fires when the script lets the clock pass it, not before.
TEST_F(DialogTest, TimerFiresWhenTheScriptAdvancesTheClock) {
    Sample().startTimer = true;
    Script(R"(
        dialog 500
          clock +60
          clock +60
          click ok
        end
    )");
    EXPECT_EQ(RunSample(), IDOK);
    EXPECT_EQ(Sample().timers, std::vector<int>{7});
}

// A page shown inside a dialog (a child dialog of its own template) goes with the dialog: a
// later block for the page finds no window and is said as an action nothing waits for, never
// played on the freed page.
TEST_F(DialogTest, AChildDialogGoneWithItsParentIsNoLongerReached) {
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&](const std::string& text) { failures.push_back(text); });
    trm::DialogTemplate frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    frame.cx = 200;
    frame.cy = 100;
    trm::DialogTemplate page = frame;
    page.style = WS_CHILD | WS_VISIBLE;
    HWND dialog = trm::CreateDialogFromTemplate(nullptr, frame, nullptr, nullptr, 0, 3000);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(trm::CreateDialogFromTemplate(nullptr, page, dialog, nullptr, 0, 3001));
    Script("dialog 3001\n  click 1\nend\n");
    EXPECT_TRUE(DestroyWindow(dialog));

    EXPECT_EQ(Driver().HostIdle().kind, trm::HostStep::Kind::End);
    EXPECT_EQ(failures, std::vector<std::string>{"line 1: dialog 3001: nothing waits for this action"});
}

// Modeless dialogs: created at once (WM_INITDIALOG done), reached by their controls, and
// items of a drop-down combo and a check box read back through the dialog-item calls.
TEST_F(DialogTest, ModelessDialogItemsAndDialogUnits) {
    HWND dialog = CreateDialogParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr,
                                     trm::test::SampleProc, 0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(trm::DialogTemplateId(dialog), IDD_SAMPLE);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 385);   // 220 units * 7 / 4: the 8-point shell font's units are 7 x 13
    EXPECT_EQ(client.bottom, 244);  // 150 units * 13 / 8
    RECT ok;
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    POINT corner{ok.left, ok.top};
    ScreenToClient(dialog, &corner);
    EXPECT_EQ(corner.x, 201);  // 115 * 1.75 rounded
    EXPECT_EQ(corner.y, 210);  // 129 * 1.625 rounded

    SetDlgItemInt(dialog, IDC_S_COUNT, static_cast<UINT>(-42), TRUE);
    BOOL translated = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, IDC_S_COUNT, &translated, TRUE)), -42);
    EXPECT_TRUE(translated);
    GetDlgItemInt(dialog, IDC_S_COUNT, &translated, FALSE);
    EXPECT_FALSE(translated);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_S_FAST), BST_CHECKED);
    CheckDlgButton(dialog, IDC_S_MIXED, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_S_MIXED), BST_INDETERMINATE);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_S_KIND, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"elbow")),
              1);
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDC_S_NAME), FALSE), GetDlgItem(dialog, IDC_S_COUNT));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDC_S_FAST), FALSE), GetDlgItem(dialog, IDC_S_SLOW));
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(dialog));
}

// A dialog's menu bar is reached as a person reaches it: through its pop-ups, by the item's id
// or by the text it shows (mnemonic and accelerator aside); a grayed item or one the bar lacks
// is refused, and so is a window without a bar.
TEST_F(DialogTest, MenuBarItemsChosenThroughTheirPopups) {
    HWND dialog = CreateDialogParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr,
                                     trm::test::SampleProc, 0);
    ASSERT_TRUE(dialog);
    std::string error;
    const auto act = [&](trm::DriverArg item) {
        error.clear();
        const bool done = trm::DriverTargetOf(dialog).Perform({"menubar", {std::move(item)}}, error);
        trm::PumpMessages();
        return done;
    };
    EXPECT_FALSE(act({u"7001"}));
    EXPECT_EQ(error, "the window has no menu bar");
    HMENU bar = CreateMenu();
    HMENU service = CreatePopupMenu();
    HMENU exports = CreatePopupMenu();
    AppendMenuW(exports, MF_STRING, 7003, u"&Drawing\tCtrl+D");
    AppendMenuW(service, MF_STRING, 7001, u"Change template");
    AppendMenuW(service, MF_STRING | MF_GRAYED, 7002, u"Link file");
    AppendMenuW(service, MF_POPUP, reinterpret_cast<UINT_PTR>(exports), u"Export");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(service), u"&Service");
    ASSERT_TRUE(SetMenu(dialog, bar));
    Sample().commands.clear();
    EXPECT_TRUE(act({u"7001"}));
    EXPECT_TRUE(act({u"Drawing", true}));
    EXPECT_EQ(Sample().commands, (std::vector<std::string>{CommandName(7001, 0), CommandName(7003, 0)}));
    EXPECT_FALSE(act({u"7002"}));
    EXPECT_EQ(error, "menu bar item 7002 is disabled");
    EXPECT_FALSE(act({u"Paste", true}));
    EXPECT_EQ(error, "the window's menu bar has no menu bar item Paste");
    // A grayed pop-up does not open: none of its items is reached, however enabled.
    EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED);
    EXPECT_FALSE(act({u"7001"}));
    EXPECT_EQ(error, "menu bar item 7001 is disabled: its menu Service is");
    EnableMenuItem(bar, 0, MF_BYPOSITION | MF_ENABLED);
    EnableMenuItem(service, 2, MF_BYPOSITION | MF_GRAYED);
    EXPECT_FALSE(act({u"Drawing", true}));
    EXPECT_EQ(error, "menu bar item Drawing is disabled: its menu Export is");
    EXPECT_EQ(Sample().commands.size(), 2u);
    DestroyWindow(dialog);
}

// A dialog's base units come from the font its template names, as the pictures draw it: the
// average width of a letter and the font's height. The dialog's size, its controls' places and
// MapDialogRect all use them; GetDialogBaseUnits gives those of the system's dialog font.
TEST_F(DialogTest, BaseUnitsComeFromTheDialogsFont) {
    const struct {
        const char16_t* face;
        WORD points;
        WORD weight;
        SIZE units;
    } fonts[] = {
        {u"MS Shell Dlg", 8, FW_NORMAL, {7, 13}},
        {u"Microsoft Sans Serif", 8, FW_NORMAL, {7, 13}},
        {u"MS Shell Dlg", 8, FW_BOLD, {8, 13}},
        {u"MS Shell Dlg", 10, FW_NORMAL, {8, 15}},
        {u"Tahoma", 12, FW_NORMAL, {10, 19}},
        {u"Courier New", 10, FW_NORMAL, {8, 15}},  // the fixed-pitch face
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(trm::ToUtf8(f.face) + " " + std::to_string(f.points) + " " + std::to_string(f.weight));
        trm::DialogTemplate tpl;
        tpl.style = DS_SETFONT | WS_POPUP | WS_CAPTION;
        tpl.cx = 200;
        tpl.cy = 100;
        tpl.hasFont = true;
        tpl.pointSize = f.points;
        tpl.weight = f.weight;
        tpl.typeface = f.face;
        trm::DialogControlTemplate label;
        label.className = u"Static";
        label.style = WS_VISIBLE;
        label.id = 10;
        label.x = 7;
        label.y = 9;
        label.cx = 150;
        label.cy = 12;
        label.text.name = u"Label";
        tpl.controls.push_back(label);
        HWND dialog = trm::CreateDialogFromTemplate(nullptr, tpl, nullptr, nullptr, 0);
        ASSERT_TRUE(dialog);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        const SIZE units = trm::DialogBaseUnits(font);
        EXPECT_EQ(units.cx, f.units.cx);
        EXPECT_EQ(units.cy, f.units.cy);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, MulDiv(200, f.units.cx, 4));
        EXPECT_EQ(client.bottom, MulDiv(100, f.units.cy, 8));
        // The template's place and size are mapped each on its own, as MapDialogRect maps them.
        RECT mapped{7, 9, 150, 12};
        ASSERT_TRUE(MapDialogRect(dialog, &mapped));
        RECT placed;
        GetWindowRect(GetDlgItem(dialog, 10), &placed);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, mapped.left);
        EXPECT_EQ(placed.top, mapped.top);
        EXPECT_EQ(placed.right - placed.left, mapped.right);
        EXPECT_EQ(placed.bottom - placed.top, mapped.bottom);
        DestroyWindow(dialog);
    }
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(7, 13));
}

}  // namespace
