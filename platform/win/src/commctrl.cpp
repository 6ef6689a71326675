// What the common controls share, and their registration.
#include <algorithm>
#include <utility>
#include <cstdlib>

#include "commctrlimpl.h"
#include "win/text.h"

namespace trm::detail {

// `header` may be the first member of a larger notification structure: the parent gets its
// address. Sending waits for the answer, so a structure on the caller's stack lasts long enough.
// Without a parent the answer is 0.
LRESULT SendNotify(HWND control, UINT code, NMHDR& header) {
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    HWND parent = GetParent(control);
    return parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void FocusChanged(HWND control, bool& focused, bool gained) {
    // The flag changes before the notification goes out, so the control already has its new state
    // if the parent calls back into it.
    focused = gained;
    InvalidateRect(control, nullptr, TRUE);
    SendNotify(control, gained ? NM_SETFOCUS : NM_KILLFOCUS);
}

HGDIOBJ FontOrDefault(HFONT font) {
    return font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
}

int TextWidthOfFont(const std::u16string& text, HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The earlier font goes back before the DC is released, so the caller's font does not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

bool ArgNumber(const trm::DriverArg& arg, int& value) {
    if (arg.quoted || arg.text.empty())
        return false;
    const std::string text = trm::ToUtf8(arg.text);
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x10" is 16 and "010" is 8. Anything left after the number,
    // as in "12a", refuses the argument and leaves `value` alone.
    const long number = std::strtol(text.c_str(), &end, 0);
    if (*end)
        return false;
    value = static_cast<int>(number);
    return true;
}

void PostClickAt(HWND control, POINT point, UINT down, UINT up, bool twice) {
    // The cursor is placed in screen coordinates, while the messages carry the client point.
    POINT screen = point;
    ClientToScreen(control, &screen);
    trm::SetCursorPoint(screen);
    const LPARAM at = MAKELPARAM(point.x, point.y);
    const WPARAM buttons = down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    PostMessageW(control, down, buttons, at);
    PostMessageW(control, up, 0, at);
    if (!twice)
        return;
    // A double click takes four messages: down, up, double-click, up. The second press arrives as
    // the double-click message, not as another down.
    PostMessageW(control, down == WM_RBUTTONDOWN ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK, buttons, at);
    PostMessageW(control, up, 0, at);
}

bool ArgPoint(const trm::DriverArg& arg, POINT& point) {
    if (arg.quoted)
        return false;
    const std::string text = trm::ToUtf8(arg.text);
    char* end = nullptr;
    // For "12,34" the first number stops at the comma and the second must reach the end. If `end`
    // has not moved there were no digits, so ",5" and "12," are both refused.
    const long x = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ',')
        return false;
    const char* rest = end + 1;
    const long y = std::strtol(rest, &end, 10);
    if (end == rest || *end)
        return false;
    point = {static_cast<LONG>(x), static_cast<LONG>(y)};
    return true;
}

HWND MouseTarget(HWND control, POINT& point) {
    HWND target = control;
    // The mouse over a disabled window speaks to its enabled parent.
    while (!IsWindowEnabled(target) && GetParent(target)) {
        // The point is converted while `target` is still the old window; moving up first would
        // lose the window its coordinates belong to.
        MapWindowPoints(target, GetParent(target), &point, 1);
        target = GetParent(target);
    }
    // Goes down one level at a time, converting the point at each step, until no visible, enabled
    // child lies under it.
    for (;;) {
        HWND child = ChildWindowFromPointEx(target, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
        if (!child || child == target)
            return target;
        MapWindowPoints(target, child, &point, 1);
        target = child;
    }
}

// The point is a copy that MouseTarget rewrites, so from here on it belongs to the target window
// and not to `control`.
void PostMouseAt(HWND control, POINT point, UINT message, WPARAM keys) {
    HWND target = MouseTarget(control, point);
    POINT screen = point;
    ClientToScreen(target, &screen);
    trm::SetCursorPoint(screen);
    PostMessageW(target, message, keys, MAKELPARAM(point.x, point.y));
}

void PostDragAt(HWND control, POINT from, POINT to, bool right) {
    HWND target = MouseTarget(control, from);
    // MouseTarget has converted only `from`; `to` is still in the control's coordinates and must
    // be brought to the same window.
    MapWindowPoints(control, target, &to, 1);
    const WPARAM button = right ? MK_RBUTTON : MK_LBUTTON;
    POINT screen = to;
    ClientToScreen(target, &screen);
    // The messages are only queued, so the cursor already stands at the end of the drag when the
    // press is handled.
    trm::SetCursorPoint(screen);
    // The window that takes the press keeps the mouse until the release, as a capture does.
    PostMessageW(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, button, MAKELPARAM(from.x, from.y));
    PostMessageW(target, WM_MOUSEMOVE, button, MAKELPARAM(to.x, to.y));
    PostMessageW(target, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

// The cursor goes to the middle of the client area. The turn travels in the high word as a signed
// amount: one notch towards the user is -120, stored as 0xFF88.
void PostWheel(HWND control, int notches) {
    RECT client;
    GetClientRect(control, &client);
    POINT screen{client.right / 2, client.bottom / 2};
    ClientToScreen(control, &screen);
    trm::SetCursorPoint(screen);
    // The wheel's message carries screen coordinates.
    PostMessageW(control, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notches * WHEEL_DELTA)),
                 MAKELPARAM(screen.x, screen.y));
}

int CopyText(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // One place is kept for the terminator: "Header" into a buffer of 5 gives "Head" and returns
    // 4.
    const int count = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
    return count;
}

void RegisterControlClasses(std::span<const ControlClass> classes) {
    for (const ControlClass& each : classes) {
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        // CS_GLOBALCLASS makes the class available to every module in the process, not just the
        // one that registers it.
        info.style = each.style | CS_GLOBALCLASS;
        info.lpfnWndProc = each.proc;
        info.lpszClassName = each.name;
        RegisterSystemClass(info);
    }
}

}  // namespace trm::detail

namespace trm {

// Runs when the library loads and again on each InitCommonControls call, so the same classes are
// handed to RegisterSystemClass repeatedly.
void RegisterCommonControls() {
    using namespace trm::detail;
    const ControlClass classes[] = {
        {WC_HEADERW, HeaderProc, CS_DBLCLKS},
        {WC_LISTVIEWW, ListViewProc, CS_DBLCLKS},
        {WC_TABCONTROLW, TabProc, CS_DBLCLKS},
        {UPDOWN_CLASSW, UpDownProc, 0},
        {PROGRESS_CLASSW, ProgressProc, 0},
        {TOOLBARCLASSNAMEW, ToolbarProc, CS_DBLCLKS},
        {TOOLTIPS_CLASSW, ToolTipProc, CS_SAVEBITS},
        {WC_TREEVIEWW, TreeViewProc, CS_DBLCLKS},
        {u"RichEdit", RichEditProc, CS_DBLCLKS},
    };
    RegisterControlClasses(classes);
}

}  // namespace trm

namespace {

// The classes exist as soon as the library is loaded, as on a system where they are shared.
const bool gRegistered = (trm::RegisterCommonControls(), true);

}  // namespace

void InitCommonControls() {
    trm::RegisterCommonControls();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // Only the structure's size is checked. The set of classes asked for is not read: a valid call
    // registers them all.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    trm::RegisterCommonControls();
    return TRUE;
}
