#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "tmtyp/context.h"
#include "trmgeometry.h"
#include "trminputtext.h"
#include "trmstdfunc.h"
#include "trmwinui.h"
#include "win/window.h"

using namespace core_test;

namespace {

class WrapperTest : public CoreTest {};

TEST_F(WrapperTest, HostMainWindowIsTheContextsWindow) {
    const HWND window = GetHostMainWindow();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(window, gpTmContext->getMainWindow());
}

TEST_F(WrapperTest, DefaultParametersAreReadAndWrittenThroughTheStore) {
    EXPECT_FALSE(DefParamGetBool(1051, kTmScopeDocument, 0));
    EXPECT_EQ(DefParamPut(1051, TRMVariant(true), kTmScopeDocument, 0), S_OK);
    EXPECT_TRUE(DefParamGetBool(1051, kTmScopeDocument, 0));
    EXPECT_TRUE(gpTmDefParamManager->getBool(1051, 0));
    EXPECT_EQ(DefParamPut(1051, TRMVariant(false), kTmScopeDocument, 0), S_OK);
    EXPECT_FALSE(DefParamGetBool(1051, kTmScopeDocument, 0));
}

TEST_F(WrapperTest, SettingsPageAnswersOneWhenConfirmed) {
    std::vector<std::u16string> shown;
    for (const bool confirm : {true, false}) {
        Driver().OnSettingsPage([&shown, confirm](const trm::PageWait& wait) {
            shown.push_back(wait.title);
            return confirm;
        });
        EXPECT_EQ(ShowSettingsPage(nullptr, confirm ? u"15002" : u"15003", 0), confirm ? 1 : 0);
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"15002", u"15003"}));
}

TEST_F(WrapperTest, InputTextReplacesTheStringOnlyWhenConfirmed) {
    Script(R"(dialog 100
  click 1
end
dialog 100
  set 1002 "12,5"
  click 1
end
dialog 100
  set 1002 "99"
  click 2
end)");
    TrmStringW text(u"250");
    const LPCWSTR prompt = u"Enter the precision value";
    EXPECT_EQ(InputText(text, prompt, u"", nullptr, nullptr), 0);
    EXPECT_TRUE(text == u"250");
    EXPECT_EQ(InputText(text, prompt, u"", GetHostMainWindow(), u"Distance"), 0);
    EXPECT_TRUE(text == u"12,5");
    EXPECT_EQ(InputText(text, prompt, u"", nullptr, nullptr), 1);
    EXPECT_TRUE(text == u"12,5");
}

// A tool bar that answers from fixed button records and keeps what it was asked.
struct RecordingToolbar {
    struct Button {
        INT command;
        BYTE state;
        BYTE style;
    };
    static inline std::vector<Button> buttons;
    static inline std::vector<UINT> messages;
    static inline std::vector<UINT> infoSizes;
    static inline std::vector<DWORD> infoMasks;

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != TB_GETSTATE && message != TB_GETBUTTONINFOW)
            return DefWindowProcW(window, message, wParam, lParam);
        messages.push_back(message);
        INT index = 0;
        for (const Button& button : buttons) {
            if (button.command == static_cast<INT>(wParam))
                break;
            ++index;
        }
        if (index == static_cast<INT>(buttons.size()))
            return -1;
        if (message == TB_GETSTATE)
            return buttons[index].state;
        auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
        infoSizes.push_back(info->cbSize);
        infoMasks.push_back(info->dwMask);
        if (info->dwMask & TBIF_STYLE)
            info->fsStyle = buttons[index].style;
        return index;
    }

    static HWND Create() {
        messages.clear();
        infoSizes.clear();
        infoMasks.clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = u"CoreRecordingToolbar";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, u"CoreRecordingToolbar", u"", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WrapperTest, ToolbarButtonsAreAskedByTheirMessages) {
    RecordingToolbar::buttons = {{1086, 0x04, 0x02}, {1087, 0x00, 0x00}, {1088, 0x0C, 0x06}, {1089, 0x08, 0x01}};
    const HWND toolbar = RecordingToolbar::Create();
    ASSERT_NE(toolbar, nullptr);

    const struct {
        INT command;
        BYTE style;
        bool enabled;
    } cases[] = {{1086, 0x02, true}, {1087, 0x00, false}, {1088, 0x06, true}, {1089, 0x01, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetToolbarButtonStyle(toolbar, c.command), c.style) << c.command;
        EXPECT_EQ(IsToolbarButtonEnabled(toolbar, c.command), c.enabled) << c.command;
    }
    EXPECT_EQ(RecordingToolbar::messages.size(), 8u);
    EXPECT_EQ(RecordingToolbar::messages[0], static_cast<UINT>(WM_USER + 63));
    EXPECT_EQ(RecordingToolbar::messages[1], static_cast<UINT>(WM_USER + 18));
    EXPECT_EQ(RecordingToolbar::infoSizes, std::vector<UINT>(4, 48u));
    EXPECT_EQ(RecordingToolbar::infoMasks, std::vector<DWORD>(4, 0x8u));
    // A command the tool bar does not have leaves the style at zero.
    EXPECT_EQ(GetToolbarButtonStyle(toolbar, 7), 0);
}

TEST_F(WrapperTest, ToolbarControlAnswersByCommand) {
    InitCommonControls();
    const HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD, 0, 0, 200, 24,
                                         GetHostMainWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(toolbar, nullptr);
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[2] = {};
    buttons[0].idCommand = 1086;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[0].fsStyle = BTNS_CHECK;
    buttons[1].idCommand = 1087;
    SendMessageW(toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));

    EXPECT_EQ(GetToolbarButtonStyle(toolbar, 1086), BTNS_CHECK);
    EXPECT_TRUE(IsToolbarButtonEnabled(toolbar, 1086));
    EXPECT_EQ(GetToolbarButtonStyle(toolbar, 1087), 0);
    EXPECT_FALSE(IsToolbarButtonEnabled(toolbar, 1087));
}

// A module of script functions, standing in for a plug-in.
int ScriptFunction(int* count, TmParamItem**, const trmWorkID*, void*) {
    return *count;
}

HMODULE RegisterScriptModule() {
    static const HMODULE module = trm::RegisterPlatformModule(
        u"CoreScripted.dll", reinterpret_cast<const void*>(&ScriptFunction),
        {{"ScriptFunction", 0, reinterpret_cast<void*>(&ScriptFunction)}});
    return module;
}

TEST_F(WrapperTest, ResourcesAreThoseOfTheModuleStateInForce) {
    const HMODULE module = RegisterScriptModule();
    const HINSTANCE outside = GetModuleResourceHandle();
    ASSERT_NE(outside, module);
    {
        AFX_MANAGE_STATE(AfxModuleStateOf(module));
        EXPECT_EQ(GetModuleResourceHandle(), module);
        AfxSetResourceHandle(outside);
        EXPECT_EQ(GetModuleResourceHandle(), outside);
        AfxSetResourceHandle(module);
    }
    EXPECT_EQ(GetModuleResourceHandle(), outside);
}

TEST_F(WrapperTest, ParserFunctionsAreRegisteredOnlyWithALoadedParser) {
    RegisterScriptModule();
    EXPECT_EQ(RegisterParserFunction(u"CoreFn", u"ScriptFunction", u"CoreScripted.dll"), &ScriptFunction);
    EXPECT_EQ(trm::FindStdFunction(u"CoreFn"), &ScriptFunction);
    EXPECT_EQ(RegisterParserFunction(u"CoreMissing", u"Missing", u"CoreScripted.dll"), nullptr);

    ASSERT_TRUE(trm::HideModule(u"trmparser.dll"));
    EXPECT_EQ(RegisterParserFunction(u"CoreHidden", u"ScriptFunction", u"CoreScripted.dll"), nullptr);
    trm::RestoreModule(u"trmparser.dll");
    EXPECT_EQ(trm::FindStdFunction(u"CoreHidden"), nullptr);
    EXPECT_EQ(trm::FindStdFunction(u"CoreMissing"), nullptr);
}

}  // namespace
