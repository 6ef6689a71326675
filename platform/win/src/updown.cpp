// The up-down control "msctls_updown32": a position in a range moved by its two arrows,
// UDN_DELTAPOS before each step and the parent's WM_VSCROLL (WM_HSCROLL) after; a buddy
// window can show the number.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "commctrlimpl.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// The two ends may stand in either order: with low above high, as in the defaults, the arrows
// count the other way. Clamp and Step therefore sort the ends before comparing.
struct UpDownState : trm::WindowState {
    int low = 100;  // a new control counts down from 100 to 0, as on Windows
    int high = 0;
    int pos = 0;
    HWND buddy = nullptr;
    int base = 10;
};

UpDownState& State(HWND control) {
    return ControlState<UpDownState>(control);
}

bool Horizontal(HWND control) {
    return StyleOf(control) & UDS_HORZ;
}

// Hexadecimal is padded to four digits and shows a negative value as its unsigned bits: 255 gives
// 0x00FF, -1 gives 0xFFFFFFFF. It returns before the thousands grouping, which is for decimal
// only.
std::u16string Format(HWND control, int value, int base) {
    if (base == 16) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
        return trm::FromUtf8(text);
    }
    std::string digits = std::to_string(std::abs(value));
    if (!(StyleOf(control) & UDS_NOTHOUSANDS)) {
        // Going from the right keeps the remaining offsets valid: 1234567 gets a comma at 4, then
        // at 1, and becomes 1,234,567. Stopping at 0 keeps a three-digit number from getting a
        // leading comma.
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    // The sign joins after grouping; counted as a digit, it would turn -100 into "-,100".
    return trm::FromUtf8((value < 0 ? "-" : "") + digits);
}

void ShowInBuddy(HWND control, UpDownState& state) {
    if (state.buddy && (StyleOf(control) & UDS_SETBUDDYINT))
        SetWindowTextW(state.buddy, Format(control, state.pos, state.base).c_str());
}

// The buddy's number, when it shows one; false when its text is not a number.
bool ReadBuddy(UpDownState& state) {
    // Without a buddy the stored position is the answer, so this counts as a successful read.
    if (!state.buddy)
        return true;
    WCHAR text[64] = {};
    GetWindowTextW(state.buddy, text, 64);
    std::string digits;
    for (char c : trm::ToUtf8(text)) {
        // Dropping commas undoes the grouping of Format, so "1,234" reads as 1234.
        if (c != ',')
            digits += c;
    }
    char* end = nullptr;
    // In base 16 strtol also accepts the 0x prefix that Format writes.
    const long value = std::strtol(digits.c_str(), &end, state.base == 16 ? 16 : 10);
    // An empty text would pass the test of end, because strtol stops at its terminator and yields
    // 0, so it is tested apart. On failure, as with "12a", the last good position stays.
    if (digits.empty() || *end)
        return false;
    state.pos = static_cast<int>(value);
    return true;
}

int Clamp(const UpDownState& state, int pos) {
    // std::clamp needs its lower bound first, which the default range of 100 to 0 would not give.
    return std::clamp(pos, std::min(state.low, state.high), std::max(state.low, state.high));
}

// One step of an arrow: "up" moves towards the upper end of the range.
void Step(HWND control, UpDownState& state, bool up) {
    // The step starts from what the user may have typed into the buddy; if that is no number, it
    // starts from the stored position.
    if (StyleOf(control) & UDS_SETBUDDYINT)
        ReadBuddy(state);
    const int direction = up ? 1 : -1;
    NMUPDOWN note{};
    note.iPos = state.pos;
    // In a reversed range such as 100 to 0, "up" gives -1, which still moves towards high.
    note.iDelta = state.high >= state.low ? direction : -direction;
    // A nonzero answer vetoes the step: position and buddy stay and no scroll message goes out.
    // Otherwise iDelta is read back from the note, so a parent can change the size of the step.
    if (SendNotify(control, UDN_DELTAPOS, note.hdr))
        return;
    int pos = state.pos + note.iDelta;
    const int lowest = std::min(state.low, state.high);
    const int highest = std::max(state.low, state.high);
    // Passing one end lands on the other: in 0 to 10, a step up from 10 gives 11 and becomes 0.
    // Without UDS_WRAP the Clamp below holds it at 10.
    if ((StyleOf(control) & UDS_WRAP) && (pos < lowest || pos > highest))
        pos = pos < lowest ? highest : lowest;
    state.pos = Clamp(state, pos);
    ShowInBuddy(control, state);
    // The message carries only the low 16 bits of the position; a parent with a wider range has to
    // ask with UDM_GETPOS32.
    SendMessageW(GetParent(control), Horizontal(control) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(state.pos)), reinterpret_cast<LPARAM>(control));
}

// With an alignment style the control takes its own width out of the buddy: a buddy 100 wide and a
// control 16 wide end up as 84 and 16, side by side in the old box. A null buddy just detaches.
void AttachBuddy(HWND control, UpDownState& state, HWND buddy) {
    state.buddy = buddy;
    if (!buddy || !(StyleOf(control) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    RECT box;
    GetWindowRect(buddy, &box);
    // MoveWindow takes a child's place in its parent's client coordinates, while GetWindowRect
    // gives screen ones.
    MapWindowPoints(nullptr, GetParent(buddy), reinterpret_cast<POINT*>(&box), 2);
    RECT own;
    GetClientRect(control, &own);
    const int width = own.right;
    if (StyleOf(control) & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, box.left, box.top, box.right - box.left - width, box.bottom - box.top, TRUE);
        MoveWindow(control, box.right - width, box.top, width, box.bottom - box.top, TRUE);
    } else {
        MoveWindow(buddy, box.left + width, box.top, box.right - box.left - width, box.bottom - box.top, TRUE);
        MoveWindow(control, box.left, box.top, width, box.bottom - box.top, TRUE);
    }
}

bool OnUpArrow(HWND control, POINT point) {
    RECT client;
    GetClientRect(control, &client);
    // The right half is "up" in a horizontal control, the upper half in a vertical one. Paint
    // splits the area by the same division, so the two must change together.
    return Horizontal(control) ? point.x >= client.right / 2 : point.y < client.bottom / 2;
}

void Paint(HWND control) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    RECT client;
    GetClientRect(control, &client);
    RECT first = client;
    RECT second = client;
    if (Horizontal(control)) {
        first.right = client.right / 2;
        second.left = first.right;
    } else {
        first.bottom = client.bottom / 2;
        second.top = first.bottom;
    }
    const bool disabled = !IsWindowEnabled(control);
    DrawFrameControl(dc, &first, DFC_SCROLL, (Horizontal(control) ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (disabled ? DFCS_INACTIVE : 0u));
    DrawFrameControl(dc, &second, DFC_SCROLL,
                     (Horizontal(control) ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | (disabled ? DFCS_INACTIVE : 0u));
    EndPaint(control, &ps);
}

LRESULT Action(HWND control, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb != "spin")
        return TRM_ACTION_NOTUNDERSTOOD;
    if (action.args.size() < 2 || (action.args[1].text != u"up" && action.args[1].text != u"down"))
        return RefuseAction(lParam, "spin takes up or down", "spin нужно up или down");
    RECT client;
    GetClientRect(control, &client);
    const bool up = action.args[1].text == u"up";
    // The click goes to the middle of the wanted half: in a vertical control 40 high, up is at y
    // 10 and down at y 30, on either side of OnUpArrow's limit of 20.
    POINT point = Horizontal(control) ? POINT{up ? client.right * 3 / 4 : client.right / 4, client.bottom / 2}
                                      : POINT{client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4};
    PostClickAt(control, point, WM_LBUTTONDOWN, WM_LBUTTONUP);
    return TRM_ACTION_DONE;
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK UpDownProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    UpDownState& state = State(control);
    switch (message) {
    case WM_CREATE:
        // Children are listed in order of creation, so the previous sibling is normally the
        // control created just before this one.
        if (StyleOf(control) & UDS_AUTOBUDDY)
            AttachBuddy(control, state, GetWindow(control, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        // The low end travels in the high word. The cast to SHORT restores the sign: 0xFFFF
        // becomes -1.
        state.low = static_cast<SHORT>(HIWORD(lParam));
        state.high = static_cast<SHORT>(LOWORD(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(state.high, state.low);
    case UDM_SETRANGE32:
        state.low = static_cast<int>(wParam);
        state.high = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = state.low;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = state.high;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = state.pos;
        state.pos = Clamp(state, message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam));
        ShowInBuddy(control, state);
        return old;
    }
    case UDM_GETPOS: {
        // The buddy is read only when it shows the number; a high word of 1 reports text that
        // could not be read.
        const bool read = !(StyleOf(control) & UDS_SETBUDDYINT) || ReadBuddy(state);
        return MAKELONG(static_cast<WORD>(state.pos), read ? 0 : 1);
    }
    case UDM_GETPOS32: {
        const bool read = !(StyleOf(control) & UDS_SETBUDDYINT) || ReadBuddy(state);
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = read ? FALSE : TRUE;
        return state.pos;
    }
    case UDM_SETBUDDY: {
        HWND old = state.buddy;
        AttachBuddy(control, state, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(state.buddy);
    case UDM_SETBASE:
        // Any other base is refused with 0 and the current one stays.
        if (wParam != 10 && wParam != 16)
            return 0;
        return std::exchange(state.base, static_cast<int>(wParam));
    case UDM_GETBASE:
        return state.base;
    case WM_LBUTTONDOWN:
        Step(control, state, OnUpArrow(control, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        SendMessageW(GetParent(control), Horizontal(control) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(state.pos)), reinterpret_cast<LPARAM>(control));
        return 0;
    case WM_KEYDOWN:
        if ((StyleOf(control) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN))
            Step(control, state, wParam == VK_UP);
        return 0;
    case WM_ERASEBKGND:
        // Nothing needs erasing, since the two arrows together cover the whole client area.
        return 1;
    case WM_PAINT:
        Paint(control);
        return 0;
    case WM_TRM_DRIVERACTION:
        return Action(control, wParam, lParam);
    default:
        return DefWindowProcW(control, message, wParam, lParam);
    }
}

}  // namespace trm::detail
