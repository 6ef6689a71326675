// The route wizard's master window: opening on a step, Back and Next through the piping
// command's checks, the title and buttons of every step, the Warning button, the key routing of
// its keyboard hook, and its pictures in English and Russian.
#include <gtest/gtest.h>

#include <cstring>

#include "pipe/pipedlg_test_support.h"
#include "resource.h"
#include "routewiz_test_support.h"
#include "routing/routedlgtools.h"
#include "trmwinui.h"
#include "routing/routewiz.h"
#include "tmtyp/context.h"
#include "tmtyp/settings.h"
#include "win/dialog.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using trm::test::FindDialog;
using routewiztest::RouteWizardTest;

// What the routing page was sent: message and wParam.
std::vector<std::pair<UINT, WPARAM>> gPageMessages;
// The keys that reached the host child. Type empties this list and gPageMessages before each
// press, so both hold the outcome of one key only.
std::vector<WPARAM> gHostKeys;

// Takes the place of the routing page's own procedure and notes what the keyboard hook sends
// there. Returning FALSE leaves each message to the dialog's default handling.
INT_PTR CALLBACK RecordingPageProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    // A control puts its notification code in the high word, as an edit does with EN_CHANGE when a
    // digit lands in it. Leaving those out keeps the list to real commands, whose high word is 0
    // here.
    const bool notification = message == WM_COMMAND && HIWORD(wParam) != 0;
    if (!notification && (message == WM_COMMAND || message == kTypedKey || message == kKeyInEdit ||
                          message == WM_NEXTDLGCTL))
        gPageMessages.emplace_back(message, wParam);
    return FALSE;
}

// A focusable child of the host window that keeps the keys it gets.
LRESULT CALLBACK HostKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without this test "ctrl+z" would record VK_CONTROL, and the rows that expect nothing to
    // reach the host would fail on the modifier alone.
    const bool modifier = wParam == VK_CONTROL || wParam == VK_SHIFT || wParam == VK_MENU;
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && !modifier)
        gHostKeys.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(RouteWizardTest, WithoutACommandNothingOpens) {
    RouteWizard wizard;
    // A null command is refused with -1 before any window is made, which the two checks below
    // confirm from the wizard's side and from the desktop's.
    EXPECT_EQ(ShowRouteWizard(wizard, nullptr, nullptr, 1), -1);
    EXPECT_EQ(wizard.Window(), nullptr);
    EXPECT_EQ(FindDialog(IDD_ROUTE_WIZARD), nullptr);
}

// A placement stored by an earlier, narrower wizard keeps its place but not its size: the pages,
// which do not shrink, stay whole inside the window.
TEST_F(RouteWizardTest, AStoredNarrowerPlacementDoesNotCutThePages) {
    StoredRoute();
    TComPtr<ITmSettingsSection> section(gpTmContext->getSettingsSection(u"TRM_TRMPipe"));
    section->writeString(u"RouteWizardDialog", u"40 30 385 530 1");
    const HWND window = Open(kStepPipelineSettings);
    RECT frame, page;
    GetWindowRect(window, &frame);
    GetWindowRect(m_wizard->PageWindow(kStepPipelineSettings), &page);
    EXPECT_EQ(frame.left, 40);
    EXPECT_LE(page.right, frame.right);
}

// Walks the whole chain forward and back on one open window. The fitting code setting has to be on
// before Open, because without it step 1 is the first step and step 0 can't be reached.
TEST_F(RouteWizardTest, EachStepShowsItsPageTitleButtonsAndMode) {
    EnableFittingCodes();
    StoredRoute();
    const struct {
        INT step;
        const char* title;
        UINT page;
        bool back, next;
        INT mode;
    } steps[] = {
        {0, "Step 0 (of 4) : Types of Fittings", IDD_RW_TYPES_PAGE, false, true, 1},
        {1, "Step 1 (of 4) : Pipeline settings", IDD_RW_SETTINGS_PAGE, true, true, 2},
        {2, "Step 2 (of 4) : Routing", IDD_RW_DESIGN_PAGE, true, true, kModeSerialBuilding},
        {3, "Step 3 (of 4) : Select armature", IDD_RW_ARMATURE_PAGE, true, true, 3},
        {4, "Step 4 (of 4) : Place fittings", IDD_RW_MANUAL_PAGE, true, false, kModePlaceFittingsStep},
    };
    Open(0);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.title);
        // The first row is checked on the step Open showed; each later row first moves on by one.
        if (s.step > 0) {
            EXPECT_EQ(m_wizard->GoNext(), 0);
        }
        EXPECT_EQ(m_wizard->CurrentStep(), s.step);
        EXPECT_EQ(Title(), s.title);
        EXPECT_EQ(trm::DialogTemplateId(ShownPage()), s.page);
        EXPECT_TRUE(IsWindowVisible(ShownPage()));
        EXPECT_EQ(NavEnabled(ID_RW_BACK), s.back);
        EXPECT_EQ(NavEnabled(ID_RW_NEXT), s.next);
        EXPECT_EQ(State().mode, s.mode);
    }
    // Past the last step GoNext answers -1 and the step stays 4.
    EXPECT_EQ(m_wizard->GoNext(), -1);
    EXPECT_EQ(m_wizard->CurrentStep(), 4);
    // Four moves lead from 4 through 3, 2 and 1 to 0; the fifth is refused in the same way as a
    // Next past the end.
    for (INT step = 3; step >= 0; --step)
        EXPECT_EQ(m_wizard->GoBack(), 0);
    EXPECT_EQ(m_wizard->GoBack(), -1);
    EXPECT_EQ(m_wizard->CurrentStep(), 0);
}

// EnableFittingCodes is not called here, so step 1 has nothing before it: the button is disabled,
// and a direct call of GoBack is refused as well.
TEST_F(RouteWizardTest, WithoutFittingCodesStepOneHasNoBack) {
    Open(1);
    EXPECT_EQ(Title(), "Step 1 (of 4) : Pipeline settings");
    EXPECT_FALSE(NavEnabled(ID_RW_BACK));
    EXPECT_EQ(m_wizard->GoBack(), -1);
    EXPECT_EQ(m_wizard->CurrentStep(), 1);
}

TEST_F(RouteWizardTest, ANewRouteOpensOnStepOneAndAStoredOneOnItsStep) {
    EXPECT_EQ(Route().GetHeader().wizardPage, 1);
    Command().Route().GetHeader().wizardPage = 1;
    m_wizard->Show(Route().GetHeader().wizardPage);
    EXPECT_EQ(m_wizard->CurrentStep(), 1);
    // The same wizard object is shown again after Destroy, so Destroy must leave it fit for
    // another Show.
    m_wizard->Destroy();
    EXPECT_FALSE(m_wizard->IsVisible());
    StoredRoute();
    m_wizard->Show(3);
    EXPECT_TRUE(m_wizard->IsVisible());
    EXPECT_EQ(m_wizard->CurrentStep(), 3);
    EXPECT_EQ(Title(), "Step 3 (of 4) : Select armature");
}

TEST_F(RouteWizardTest, NavigationButtonsMoveThroughTheSteps) {
    StoredRoute();
    Open(1);
    // Two presses of 1671 and one of 1673 take the wizard from step 1 to 2, to 3 and back to 2,
    // which is why the previous step is 3 afterwards.
    Play("dialog 1118\n  press 1266 1671\n  press 1266 1671\n  press 1266 1673\nend\n");
    EXPECT_EQ(m_wizard->CurrentStep(), 2);
    EXPECT_EQ(m_wizard->PreviousStep(), 3);
    EXPECT_EQ(Title(), "Step 2 (of 4) : Routing");
    Play("dialog 1118\n  press 1266 1674\nend\n");
    EXPECT_FALSE(Command().CommitRequested());
}

// A pipeline kind that no loaded entry has refuses step 3; the wizard stays on the routing step
// it shows, so finishing would store that step. (Opening the wizard brings the route to a loaded
// type, so the kind changes afterwards.)
TEST_F(RouteWizardTest, ARefusedArmatureStepKeepsTheRoutingStep) {
    StoredRoute();
    Open(2);
    // The test fittings load a single type, of kind 3, so no entry matches 9. It is set after Open
    // because opening would replace it.
    Route().GetPipelineSettings().kind = 9;
    EXPECT_EQ(m_wizard->GoNext(), -1);
    EXPECT_EQ(m_wizard->CurrentStep(), 2);
    EXPECT_EQ(m_wizard->PreviousStep(), 2);
    EXPECT_EQ(Title(), "Step 2 (of 4) : Routing");
    EXPECT_EQ(trm::DialogTemplateId(ShownPage()), static_cast<UINT>(IDD_RW_DESIGN_PAGE));
}

TEST_F(RouteWizardTest, WarningButtonFollowsTheProblemBits) {
    Open(1);
    const HWND help = m_wizard->HelpBar();
    EXPECT_FALSE(IsToolbarButtonVisible(help, ID_RW_WARNING));
    // Each bit is enough by itself. Bit 0 is set beside it, so a comparison of the whole state
    // with one value would fail here; the bits have to be masked.
    for (UINT bit : {0x4000000u, 0x80000000u}) {
        Route().GetHeader().state = bit | 0x1;
        EXPECT_TRUE(m_wizard->ShowWarningButton());
        EXPECT_TRUE(IsToolbarButtonVisible(help, ID_RW_WARNING));
    }
    // A neighbouring bit that is no problem bit hides the button again, so the call must work in
    // both directions.
    Route().GetHeader().state = 0x2000000;
    EXPECT_FALSE(m_wizard->ShowWarningButton());
    EXPECT_FALSE(IsToolbarButtonVisible(help, ID_RW_WARNING));
}

TEST_F(RouteWizardTest, ClosingRemovesTheHookCancelsTheRunAndKeepsThePlacement) {
    Open(1);
    // Only the position changes, as SWP_NOSIZE keeps the size. The move comes before the close so
    // that the second Open can show that closing stored 40, 30.
    SetWindowPos(m_wizard->Window(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Play("dialog 1118\n  close\nend\n");
    EXPECT_EQ(m_wizard->Window(), nullptr);
    // The hook went with the window.
    EXPECT_FALSE(RouteWizard::RemoveWizardKeyboardHook());
    EXPECT_FALSE(Command().CommitRequested());
    Open(1);
    RECT rect;
    GetWindowRect(m_wizard->Window(), &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 30);
}

// ---------------------------------------------------------------------------------------------
// Key routing

class RouteWizardKeys : public RouteWizardTest {
protected:
    // Opens the wizard on a step and prepares both places a key can end in: the routing page,
    // whose messages are recorded, and a child of the host window that can take the focus.
    void OpenOn(INT step) {
        StoredRoute();
        Open(step);
        // The procedure is swapped only after Open, so the page has been set up by its own code.
        // It is swapped whatever step is shown, which lets a test prove that a hidden routing page
        // gets nothing.
        SetWindowLongPtrW(m_wizard->PageWindow(kStepRouting), DWLP_DLGPROC,
                          reinterpret_cast<LONG_PTR>(RecordingPageProc));
        WNDCLASSW keys{};
        keys.lpfnWndProc = HostKeyProc;
        keys.lpszClassName = u"HostKeys";
        RegisterClassW(&keys);
        m_hostChild = CreateWindowExW(0, u"HostKeys", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                      gpTmContext->getMainWindow(), nullptr, nullptr, nullptr);
    }
    // Sends one key press to a window and lets it run its course. The key is posted, so the
    // messages must be pumped before the lists are read.
    void Type(HWND focus, const char* key) {
        gPageMessages.clear();
        gHostKeys.clear();
        SetFocus(focus);
        UINT virtualKey = 0, modifiers[3];
        int count = 0;
        // The name is widened character by character, which suits plain ASCII key names. A failed
        // ASSERT leaves only this helper; the calling test goes on with both lists empty.
        ASSERT_TRUE(trm::ParseKeyName(std::u16string(key, key + std::strlen(key)), virtualKey, modifiers, count)) << key;
        trm::PostKeyPress(focus, virtualKey, modifiers, count);
        trm::PumpMessages();
    }
    HWND PageControl(INT id) { return GetDlgItem(m_wizard->PageWindow(kStepRouting), id); }

    HWND m_hostChild = nullptr;
};

TEST_F(RouteWizardKeys, KeysGoWhereTheRoutingTableSays) {
    OpenOn(kStepRouting);
    using Msg = std::vector<std::pair<UINT, WPARAM>>;
    // Each row gives the messages the routing page must get, in order, and whether the key also
    // goes on to the focused window. An undo key, for example, becomes command 1724 and stops
    // there, while a letter typed in the host passes through untouched.
    const struct {
        const char* name;
        const char* key;
        INT focus;  // a routing page control, or 0 for the host window
        Msg page;
        bool reachesFocus;
    } cases[] = {
        {"undo", "ctrl+z", 0, {{WM_COMMAND, 1724}}, false},
        {"undo by Alt+Backspace", "alt+backspace", 0, {{WM_COMMAND, 1724}}, false},
        {"redo", "ctrl+y", 0, {{WM_COMMAND, 1725}}, false},
        {"redo by Ctrl+Shift+Z", "ctrl+shift+z", 0, {{WM_COMMAND, 1725}}, false},
        {"Enter in a coordinate", "enter", IDC_RW_X, {{WM_COMMAND, 1248}}, false},
        {"a digit in a coordinate", "5", IDC_RW_Y, {{kKeyInEdit, '5'}}, true},
        {"a letter in a coordinate", "q", IDC_RW_Z, {{kKeyInEdit, 'Q'}}, true},
        {"a digit in the radius", "5", IDC_RW_RADIUS, {}, true},
        {"a digit in the host", "5", 0, {{kTypedKey, '5'}}, false},
        {"minus in the host", "minus", 0, {{kTypedKey, VK_OEM_MINUS}}, false},
        {"Tab on the page", "tab", IDC_RW_X, {{WM_NEXTDLGCTL, 0}}, false},
        {"Shift+Tab on the page (Shift itself is a key in the edit)", "shift+tab", IDC_RW_X,
         {{kKeyInEdit, VK_SHIFT}, {WM_NEXTDLGCTL, 1}}, false},
        {"Tab in the host", "tab", 0, {}, true},
        {"a letter in the host", "q", 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND focus = c.focus ? PageControl(c.focus) : m_hostChild;
        Type(focus, c.key);
        EXPECT_EQ(gPageMessages, c.page);
        // Only the host child records its keys, so reachesFocus is checked for the host rows
        // alone; for the edits the text of Y is looked at after the loop.
        if (!c.focus) {
            EXPECT_EQ(!gHostKeys.empty(), c.reachesFocus);
        }
    }
    // The digit typed in the Y edit reached it.
    WCHAR text[16] = {};
    GetWindowTextW(PageControl(IDC_RW_Y), text, 16);
    EXPECT_NE(std::u16string(text).find(u'5'), std::u16string::npos);
}

// The counterpart of the table above: on the settings step the same keys must stay with the host,
// although the routing page window exists.
TEST_F(RouteWizardKeys, UndoReachesTheHostWhileTheRoutingPageIsHidden) {
    OpenOn(kStepPipelineSettings);
    Type(m_hostChild, "ctrl+z");
    EXPECT_TRUE(gPageMessages.empty());
    // A search is enough for the combination, while the plain digit below must arrive exactly once
    // and alone.
    EXPECT_NE(std::find(gHostKeys.begin(), gHostKeys.end(), WPARAM('Z')), gHostKeys.end());
    Type(m_hostChild, "5");
    EXPECT_TRUE(gPageMessages.empty());
    EXPECT_EQ(gHostKeys, std::vector<WPARAM>{'5'});
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST_F(RouteWizardTest, ShowsEveryStepInEnglishAndRussian) {
    EnableFittingCodes();
    StoredRoute();
    for (const auto& language : {std::pair<LANGID, const char*>{0x0409, "en"}, {0x0419, "ru"}}) {
        // The language is set before Open, since the window is built with the texts of the
        // language then in force. TearDown puts English back for the tests that follow.
        trm::SetUiLanguage(language.first);
        Open(0);
        for (INT step = 0; step < kStepCount; ++step) {
            if (step > 0) {
                // A refused step ends the test here; otherwise every later picture would be
                // compared under the name of the wrong step.
                ASSERT_EQ(m_wizard->GoNext(), 0);
            }
            // The names run from routewiz_step0_en to routewiz_step4_ru, one picture for each step
            // and language.
            trm::test::ExpectDialogPicture(m_wizard->Window(),
                                           "routewiz_step" + std::to_string(step) + "_" + language.second);
        }
        // The loop has ended on step 4, so this is the title of the last step.
        if (language.first == 0x0419) {
            EXPECT_EQ(Title(), "Шаг 4 (из 4) : Размещение арматуры");
        }
        // The window has to go before the next language, so that Open builds a new one instead of
        // meeting the old texts.
        m_wizard->Destroy();
    }
}

}  // namespace
