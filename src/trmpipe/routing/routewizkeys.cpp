// The route wizard's keyboard hook. While the wizard's window exists the host keeps the focus
// of the drawing, so undo and redo, Tab, Enter and typed numbers are taken from the thread's
// keys here and sent to the routing page or the value panel; everything else reaches the host.
#include "routewiz.h"

#include "resource.h"
#include "tmtyp/context.h"
#include "win/debug.h"
#include "win/dialog.h"
#include "win/window.h"

namespace {

constexpr INT kUndoCommand = 1724;
constexpr INT kRedoCommand = 1725;
constexpr INT kEnterCommand = 1248;
constexpr INT kSetDimensionCommand = 1656;
constexpr INT kValuePanelEdit = 1267;

// Keys that stand for Backspace, Z and Y in the undo and redo rows.
constexpr WPARAM kKeyF22 = 0x85;
constexpr WPARAM kKeyF23 = 0x86;
constexpr WPARAM kKeyF24 = 0x87;
constexpr LPARAM kKeyReleased = static_cast<LPARAM>(1u << 31);

HHOOK gWizardHook = nullptr;
RouteWizard* gHookedWizard = nullptr;

bool KeyDown(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

struct Modifiers {
    bool ctrl = KeyDown(VK_CONTROL);
    bool shift = KeyDown(VK_SHIFT);
    bool alt = KeyDown(VK_MENU);
};

bool IsZ(WPARAM key) {
    return key == 'Z' || key == kKeyF23;
}

bool IsUndo(WPARAM key, const Modifiers& m) {
    if (IsZ(key))
        return m.ctrl && !m.shift && !m.alt;
    return (key == VK_BACK || key == kKeyF22) && m.alt && !m.ctrl && !m.shift;
}

bool IsRedo(WPARAM key, const Modifiers& m) {
    if (key == 'Y' || key == kKeyF24)
        return m.ctrl && !m.shift && !m.alt;
    return IsZ(key) && m.ctrl && m.shift && !m.alt;
}

bool IsMainBlockNumber(WPARAM key) {
    return (key >= '0' && key <= '9') || key == VK_OEM_MINUS;
}

bool IsPadNumber(WPARAM key) {
    return (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == VK_SUBTRACT;
}

}  // namespace

bool RouteWizard::InstallWizardKeyboardHook(RouteWizard* wizard) {
    gHookedWizard = wizard;
    if (!gWizardHook)
        gWizardHook = SetWindowsHookExW(WH_KEYBOARD, WizardKeyboardHookProc, nullptr, GetCurrentThreadId());
    return gWizardHook != nullptr;
}

bool RouteWizard::RemoveWizardKeyboardHook() {
    if (!gWizardHook || !UnhookWindowsHookEx(gWizardHook))
        return false;
    gWizardHook = nullptr;
    gHookedWizard = nullptr;
    return true;
}

// Acts on key presses only, and only while the wizard of a running command has its window.
LRESULT CALLBACK RouteWizard::WizardKeyboardHookProc(int code, WPARAM key, LPARAM data) {
    RouteWizard* wizard = gHookedWizard;
    const bool acting = code == HC_ACTION && !(data & kKeyReleased) && wizard && wizard->m_command &&
                        IsWindow(wizard->m_window);
    if (acting && wizard->RouteKey(key, data))
        return 1;
    return CallNextHookEx(gWizardHook, code, key, data);
}

// True when the key is eaten.
bool RouteWizard::RouteKey(WPARAM key, LPARAM data) {
    const Modifiers m;
    const HWND focus = GetFocus();
    const HWND page = m_designPage.window;
    const bool routingShown = IsWindowVisible(page);
    if (routingShown && (IsUndo(key, m) || IsRedo(key, m))) {
        SendMessageW(page, WM_COMMAND, IsUndo(key, m) ? kUndoCommand : kRedoCommand, 0);
        return true;
    }
    if (key == VK_TAB && !m.ctrl) {
        HWND ancestor = focus;
        while (ancestor && !IsPageWindow(ancestor))
            ancestor = GetParent(ancestor);
        if (!ancestor)
            return false;
        SendMessageW(ancestor, WM_NEXTDLGCTL, m.shift ? 1 : 0, 0);
        return true;
    }
    const bool inCoordinates = focus && GetParent(focus) == page && DesignPage::IsCoordinateEdit(GetDlgCtrlID(focus));
    const bool inPanel = focus && m_valuePanel && GetParent(focus) == m_valuePanel &&
                         GetDlgCtrlID(focus) == kValuePanelEdit;
    if (key == VK_RETURN && (inCoordinates || inPanel)) {
        SendMessageW(inCoordinates ? page : m_valuePanel, WM_COMMAND, inCoordinates ? kEnterCommand : kSetDimensionCommand, 0);
        return true;
    }
    const bool number = (IsMainBlockNumber(key) && !m.shift && !m.ctrl) || IsPadNumber(key);
    if (routingShown && number)
        return RouteNumberKey(focus, key, data);
    if (inCoordinates || inPanel)
        SendMessageW(inCoordinates ? page : m_valuePanel, kKeyInEdit, key, data);
    return false;
}

// A typed number starts the value of the panel while it shows, else of the routing page; keys
// typed in their own edits stay there.
bool RouteWizard::RouteNumberKey(HWND focus, WPARAM key, LPARAM data) {
    const HWND page = m_designPage.window;
    const INT id = focus ? GetDlgCtrlID(focus) : 0;
    const bool onPage = focus && GetParent(focus) == page;
    const bool inRadius = onPage && id == IDC_RW_RADIUS;
    const bool panelShown = IsWindowVisible(m_valuePanel);
    const HWND own = panelShown ? m_valuePanel : page;
    const bool inOwnEdit = panelShown ? (focus && GetParent(focus) == m_valuePanel && id == kValuePanelEdit)
                                      : (onPage && DesignPage::IsCoordinateEdit(id));
    if (inRadius)
        return false;
    if (inOwnEdit) {
        SendMessageW(own, kKeyInEdit, key, data);
        return false;
    }
    HWND popup = focus ? GetParent(focus) : nullptr;
    while (popup && !(GetWindowLongW(popup, GWL_STYLE) & WS_POPUP))
        popup = GetParent(popup);
    const HWND host = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    if (popup && popup != m_window && popup != m_valuePanel && popup != host)
        return false;
    SendMessageW(own, kTypedKey, key, data);
    return true;
}
