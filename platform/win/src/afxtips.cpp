// CWnd::EnableToolTips: a window whose tool tips are on gets a tip window of its own; the
// framework's loops show it over each child control under the mouse (the child is the tool,
// TTF_IDISHWND) and ask the window for the text with TTN_NEEDTEXTW.
#include <map>

#include "win/afxwin.h"
#include "win/commctrl.h"
#include "win/eventlog.h"
#include "win/strings.h"
#include "afximpl.h"

namespace {

struct TipOwner {
    HWND tip = nullptr;
    HWND tool = nullptr;  // the child the tip now stands for
};

std::map<HWND, TipOwner>& Owners() {
    static std::map<HWND, TipOwner> owners;
    return owners;
}

const bool gResetHook = [] {
    trm::AddResetHook([] { Owners().clear(); });
    return true;
}();

// Tips of windows that are gone go with them.
void DropGone() {
    std::erase_if(Owners(), [](const auto& entry) {
        if (IsWindow(entry.first))
            return false;
        if (IsWindow(entry.second.tip))
            DestroyWindow(entry.second.tip);
        return true;
    });
}

bool IsGroupBox(HWND window) {
    WCHAR className[16] = {};
    GetClassNameW(window, className, 16);
    return lstrcmpiW(className, WC_BUTTONW) == 0 && (GetWindowLongPtrW(window, GWL_STYLE) & 0x0F) == BS_GROUPBOX;
}

// The child control of `owner` under a screen point: visible, with an id of its own (labels
// without one have no tip), a group box being only a frame around other controls.
HWND ToolAt(HWND owner, POINT screen) {
    for (HWND child = GetWindow(owner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT box;
        GetWindowRect(child, &box);
        const int id = GetDlgCtrlID(child);
        if (!IsWindowVisible(child) || !PtInRect(&box, screen) || id == 0xFFFF || id == -1 || IsGroupBox(child))
            continue;
        return child;
    }
    return nullptr;
}

// The tip follows the mouse onto another tool (or none), then sees the message as the tool's.
void Relay(TipOwner& owner, HWND window, HWND tool, const MSG& msg, POINT screen) {
    if (tool != owner.tool) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND;
        info.hwnd = window;
        if (owner.tool) {
            info.uId = reinterpret_cast<UINT_PTR>(owner.tool);
            SendMessageW(owner.tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
        owner.tool = tool;
        if (tool) {
            info.uId = reinterpret_cast<UINT_PTR>(tool);
            info.lpszText = LPSTR_TEXTCALLBACKW;
            SendMessageW(owner.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    MSG relayed = msg;
    relayed.hwnd = tool ? tool : window;
    POINT local = screen;
    ScreenToClient(relayed.hwnd, &local);
    relayed.lParam = MAKELPARAM(local.x, local.y);
    SendMessageW(owner.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

}  // namespace

namespace trm::detail {

// Offers a mouse message to the tips of the window it is for and of its parents; the nearest
// window with a child control under the mouse shows that control's tip, the others hide theirs.
void FilterToolTipMessage(const MSG& msg) {
    if (Owners().empty() || msg.message < WM_MOUSEFIRST || msg.message > WM_MBUTTONDBLCLK || !IsWindow(msg.hwnd))
        return;
    DropGone();
    POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &screen);
    bool shown = false;
    for (HWND window = msg.hwnd; window; window = GetParent(window)) {
        auto found = Owners().find(window);
        if (found == Owners().end())
            continue;
        HWND tool = shown ? nullptr : ToolAt(window, screen);
        Relay(found->second, window, tool, msg, screen);
        shown = shown || tool;
    }
}

}  // namespace trm::detail

BOOL CWnd::EnableToolTips(BOOL enable) {
    if (!m_hWnd)
        return FALSE;
    DropGone();
    auto found = Owners().find(m_hWnd);
    if (!enable) {
        m_nFlags &= ~WF_TOOLTIPS;
        if (found != Owners().end()) {
            ::DestroyWindow(found->second.tip);
            Owners().erase(found);
        }
        return TRUE;
    }
    m_nFlags |= WF_TOOLTIPS;
    if (found != Owners().end())
        return TRUE;
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, m_hWnd, nullptr, nullptr, nullptr);
    if (!tip)
        return FALSE;
    Owners()[m_hWnd].tip = tip;
    return TRUE;
}
