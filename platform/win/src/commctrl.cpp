// What the common controls share, and their registration.
#include <algorithm>
#include <utility>
#include <cstdlib>

#include "commctrlimpl.h"
#include "win/text.h"

namespace trm::detail {

LRESULT SendNotify(HWND control, UINT code, NMHDR& header) {
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    HWND parent = GetParent(control);
    return parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void FocusChanged(HWND control, bool& focused, bool gained) {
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
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

bool ArgNumber(const trm::DriverArg& arg, int& value) {
    if (arg.quoted || arg.text.empty())
        return false;
    const std::string text = trm::ToUtf8(arg.text);
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 0);
    if (*end)
        return false;
    value = static_cast<int>(number);
    return true;
}

void PostClickAt(HWND control, POINT point, UINT down, UINT up, bool twice) {
    POINT screen = point;
    ClientToScreen(control, &screen);
    trm::SetCursorPoint(screen);
    const LPARAM at = MAKELPARAM(point.x, point.y);
    const WPARAM buttons = down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    PostMessageW(control, down, buttons, at);
    PostMessageW(control, up, 0, at);
    if (!twice)
        return;
    PostMessageW(control, down == WM_RBUTTONDOWN ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK, buttons, at);
    PostMessageW(control, up, 0, at);
}

int CopyText(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    const int count = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
    return count;
}

void RegisterControlClasses(std::span<const ControlClass> classes) {
    for (const ControlClass& each : classes) {
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        info.style = each.style | CS_GLOBALCLASS;
        info.lpfnWndProc = each.proc;
        info.lpszClassName = each.name;
        RegisterSystemClass(info);
    }
}

}  // namespace trm::detail

namespace trm {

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
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    trm::RegisterCommonControls();
    return TRUE;
}
