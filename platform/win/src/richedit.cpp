// The rich edit control "RichEdit": a superclass of the edit control (text, selection,
// limits, read-only, undo and the clipboard keys come from it) with the rich edit's own
// messages. The OLE callback it is given is held (AddRef) until another replaces it or the
// control is destroyed, and builds the context menu of a right click and of a selection
// dragged and dropped with the right button (GCM_RIGHTMOUSEDROP).
#include <cstdlib>
#include <map>
#include <utility>

#include "commctrlimpl.h"
#include "win/clipboard.h"
#include "win/eventlog.h"
#include "win/menu.h"
#include "win/richedit.h"
#include "win/strings.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// Kept beside the edit control's own state, which the superclass owns.
struct RichState {
    // Changed through EM_SETEDITSTYLE, which returns the resulting value; eventMask below is
    // replaced whole, and EM_SETEVENTMASK returns the mask it had before.
    DWORD editStyle = 0;
    DWORD eventMask = 0;
    // CLR_DEFAULT means the system's color: EM_SETBKGNDCOLOR stores it when wParam is nonzero, and
    // otherwise the color in lParam.
    COLORREF background = CLR_DEFAULT;
    IRichEditOleCallback* callback = nullptr;
    // rightDragging can turn true only while this is set, so a right press on plain text never
    // becomes a drag, however far the mouse moves.
    bool rightPressed = false;  // on a selection: the press may start a drag
    bool rightDragging = false;
    POINT rightPress{};
};

// RichEditProc creates a window's entry, with the defaults above, on the first message it gets for
// that window, and WM_NCDESTROY erases it. A std::map keeps references to its other elements valid
// on insertion and erasure, so the RichState& handed down stays good while other rich edits come
// and go.
std::map<HWND, RichState>& Extras() {
    static std::map<HWND, RichState> extras;
    return extras;
}

// A reset drops the windows without a message; the callbacks they held are let go.
const bool gResetHooked = (trm::AddResetHook([] {
                               // Each entry owns one reference to its callback, taken in
                               // SetCallback. No WM_NCDESTROY comes on a reset, so clearing the
                               // map alone would leak those references.
                               for (auto& [window, extra] : Extras()) {
                                   if (extra.callback)
                                       extra.callback->Release();
                               }
                               Extras().clear();
                           }),
                           true);

// Looked up once and kept. When the class cannot be found DefWindowProcW is kept instead, so Base
// has a procedure to call in either case.
WNDPROC EditBase() {
    static const WNDPROC base = [] {
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        return GetClassInfoExW(nullptr, WC_EDITW, &info) ? info.lpfnWndProc : DefWindowProcW;
    }();
    return base;
}

// Goes straight to the edit control's procedure. Sending the message to the window instead would
// enter RichEditProc again.
LRESULT Base(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(EditBase(), edit, message, wParam, lParam);
}

std::u16string WholeText(HWND edit) {
    const int length = GetWindowTextLengthW(edit);
    // GetWindowTextW writes a terminator too, so the buffer is one unit longer than the text and
    // is cut back after the call: "abc" needs 4 units and ends up as 3.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

CHARRANGE Selection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    // The positions are taken through the two pointers because EM_GETSEL's return value packs each
    // into 16 bits, which is too little for positions past 65535.
    Base(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<LONG>(start), static_cast<LONG>(end)};
}

std::u16string SelectedText(HWND edit) {
    const CHARRANGE range = Selection(edit);
    const std::u16string text = WholeText(edit);
    // Both ends are held to the text's length, so substr gets a start it accepts. A range of 3 to
    // 10 over a text of 5 gives start 3 and 2 characters.
    const std::size_t start = std::min(static_cast<std::size_t>(range.cpMin), text.size());
    return text.substr(start, std::min(static_cast<std::size_t>(range.cpMax), text.size()) - start);
}

WORD SelectionType(HWND edit) {
    const CHARRANGE range = Selection(edit);
    // No characters give SEL_EMPTY, one gives SEL_TEXT, and four give SEL_TEXT with SEL_MULTICHAR.
    const LONG count = range.cpMax - range.cpMin;
    if (count <= 0)
        return SEL_EMPTY;
    return static_cast<WORD>(SEL_TEXT | (count > 1 ? SEL_MULTICHAR : 0));
}

// The text in the caller's code page: UTF-16 for 1200, else converted; the characters (or
// bytes) written, the terminator excluded.
LRESULT CopyOut(const std::u16string& text, const GETTEXTEX& request, LPARAM buffer) {
    if (!buffer || request.cb == 0)
        return 0;
    if (request.codepage == CP_UNICODE_UTF16) {
        // The request counts bytes and CopyText is given UTF-16 units: 20 bytes are room for 10
        // units.
        return CopyText(text, reinterpret_cast<LPWSTR>(buffer), static_cast<int>(request.cb / sizeof(WCHAR)));
    }
    auto* out = reinterpret_cast<char*>(buffer);
    const int written = WideCharToMultiByte(request.codepage, 0, text.c_str(), static_cast<int>(text.size()), out,
                                            static_cast<int>(request.cb) - 1, request.lpDefaultChar,
                                            request.lpUsedDefChar);
    out[std::max(written, 0)] = 0;
    return std::max(written, 0);
}

LRESULT TextLength(HWND edit, const GETTEXTLENGTHEX* request) {
    const std::u16string text = WholeText(edit);
    if (!request)
        return static_cast<LRESULT>(text.size());
    // Without GTL_NUMBYTES the answer is in UTF-16 units whatever the code page. With it, a text
    // of two Cyrillic letters is 4 bytes in code page 1200 and also 4 in UTF-8. The last call has
    // no output buffer and therefore only measures.
    if (!(request->flags & GTL_NUMBYTES))
        return static_cast<LRESULT>(text.size());
    if (request->codepage == CP_UNICODE_UTF16)
        return static_cast<LRESULT>(text.size() * sizeof(WCHAR));
    return WideCharToMultiByte(request->codepage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                               nullptr);
}

bool CanPaste(HWND edit, UINT format) {
    if (StyleOf(edit) & ES_READONLY)
        return false;
    // Format 0 asks whether anything can be pasted, and for this control that means text in either
    // clipboard form.
    if (format)
        return IsClipboardFormatAvailable(format);
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

void SetCallback(RichState& extra, IRichEditOleCallback* callback) {
    // The new callback is referenced before the old one is released, so setting the same object
    // again cannot destroy it in between. A null callback just clears the old one.
    if (callback)
        callback->AddRef();
    if (IRichEditOleCallback* old = std::exchange(extra.callback, callback))
        old->Release();
}

// The callback builds the menu; its commands go to the control's parent. `dropped` adds
// GCM_RIGHTMOUSEDROP to the selection type: the menu of a right-button drop, where no menu
// means the drop is let go.
void ContextMenu(HWND edit, RichState& extra, LPARAM lParam, WORD dropped = 0) {
    if (!extra.callback)
        return;
    CHARRANGE range = Selection(edit);
    HMENU menu = nullptr;
    const WORD type = static_cast<WORD>(SelectionType(edit) | dropped);
    if (FAILED(extra.callback->GetContextMenu(type, nullptr, &range, &menu)) || !menu)
        return;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A context menu asked for from the keyboard carries -1 instead of a mouse position; it opens
    // at the top left corner of the client area.
    if (lParam == -1) {
        at = {0, 0};
        ClientToScreen(edit, &at);
    }
    // Without TPM_RETURNCMD the choice reaches the parent as WM_COMMAND. The menu the callback
    // handed over is destroyed here once tracking ends.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, GetParent(edit), nullptr);
    DestroyMenu(menu);
}

// A right press on a selection that moves beyond the drag distance drags the selection; its
// release is a drop and asks the callback for the drop's menu instead of the context menu.
bool RightDrag(HWND edit, RichState& extra, UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_RBUTTONDOWN:
        extra.rightPressed = SelectionType(edit) != SEL_EMPTY;
        extra.rightDragging = false;
        extra.rightPress = point;
        // Presses and moves are only watched: false lets the edit control handle them as well.
        return false;
    case WM_MOUSEMOVE:
        if (extra.rightPressed && (wParam & MK_RBUTTON) &&
            (std::abs(point.x - extra.rightPress.x) >= GetSystemMetrics(SM_CXDRAG) ||
             std::abs(point.y - extra.rightPress.y) >= GetSystemMetrics(SM_CYDRAG)))
            extra.rightDragging = true;
        return false;
    case WM_RBUTTONUP: {
        extra.rightPressed = false;
        if (!std::exchange(extra.rightDragging, false))
            return false;
        // Mouse messages carry client coordinates, while ContextMenu expects screen coordinates as
        // WM_CONTEXTMENU has them. Returning true keeps the release from the edit control, which
        // would otherwise lead to a second, ordinary context menu.
        POINT screen = point;
        ClientToScreen(edit, &screen);
        ContextMenu(edit, extra, MAKELPARAM(screen.x, screen.y), GCM_RIGHTMOUSEDROP);
        return true;
    }
    default:
        return false;
    }
}

LRESULT RichMessage(HWND edit, RichState& extra, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case EM_SETEDITSTYLE:
        // lParam is the mask of bits to change and wParam holds their new values. With style 0x5,
        // wParam 0x2 and mask 0x3 the result is 0x4 | 0x2 = 0x6.
        extra.editStyle = (extra.editStyle & ~static_cast<DWORD>(lParam)) | (static_cast<DWORD>(wParam) & static_cast<DWORD>(lParam));
        return extra.editStyle;
    case EM_GETEDITSTYLE:
        return extra.editStyle;
    case EM_SETOLECALLBACK:
        SetCallback(extra, reinterpret_cast<IRichEditOleCallback*>(lParam));
        return TRUE;
    case EM_SETEVENTMASK:
        return std::exchange(extra.eventMask, static_cast<DWORD>(lParam));
    case EM_GETEVENTMASK:
        return extra.eventMask;
    case EM_SETBKGNDCOLOR:
        InvalidateRect(edit, nullptr, TRUE);
        return std::exchange(extra.background, wParam ? CLR_DEFAULT : static_cast<COLORREF>(lParam));
    case EM_CANPASTE:
        return CanPaste(edit, static_cast<UINT>(wParam)) ? TRUE : FALSE;
    case EM_SELECTIONTYPE:
        return SelectionType(edit);
    case EM_EXGETSEL:
        if (lParam)
            *reinterpret_cast<CHARRANGE*>(lParam) = Selection(edit);
        return 0;
    case EM_EXSETSEL: {
        if (!lParam)
            return 0;
        const CHARRANGE range = *reinterpret_cast<const CHARRANGE*>(lParam);
        Base(edit, EM_SETSEL, static_cast<WPARAM>(range.cpMin), range.cpMax);
        // Read back rather than echoed, since the edit control adjusts what it is asked for: a
        // range of 0 to -1 selects everything, and the answer is then the real end.
        return Selection(edit).cpMax;
    }
    case EM_EXLIMITTEXT:
        return Base(edit, EM_LIMITTEXT, static_cast<WPARAM>(lParam), 0);
    case EM_EXLINEFROMCHAR:
        return Base(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(lParam), 0);
    case EM_GETSELTEXT:
        return CopyText(SelectedText(edit), reinterpret_cast<LPWSTR>(lParam), 0x7FFFFFFF);
    case EM_GETTEXTEX: {
        if (!wParam)
            return 0;
        const auto& request = *reinterpret_cast<const GETTEXTEX*>(wParam);
        return CopyOut((request.flags & GT_SELECTION) ? SelectedText(edit) : WholeText(edit), request, lParam);
    }
    case EM_GETTEXTLENGTHEX:
        return TextLength(edit, reinterpret_cast<const GETTEXTLENGTHEX*>(wParam));
    case EM_SETTEXTEX: {
        const auto* request = reinterpret_cast<const SETTEXTEX*>(wParam);
        std::u16string text;
        if (lParam && request && request->codepage != CP_UNICODE_UTF16) {
            const auto* narrow = reinterpret_cast<const char*>(lParam);
            // The length -1 makes both calls include the terminator, the first to measure and the
            // second to convert. A failed measure gives 0, so the buffer keeps at least one unit,
            // and the text is then cut at its terminator.
            const int count = MultiByteToWideChar(request->codepage, 0, narrow, -1, nullptr, 0);
            text.resize(static_cast<std::size_t>(std::max(count, 1)));
            MultiByteToWideChar(request->codepage, 0, narrow, -1, text.data(), count);
            text.resize(trm::StrLen(text.c_str()));
        } else if (lParam) {
            text = trm::View(reinterpret_cast<LPCWSTR>(lParam));
        }
        if (request && (request->flags & ST_SELECTION))
            Base(edit, EM_REPLACESEL, (request->flags & ST_KEEPUNDO) ? TRUE : FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        else
            SetWindowTextW(edit, text.c_str());
        return 1;
    }
    case EM_HIDESELECTION:
    case EM_SETOPTIONS:
    case EM_GETOPTIONS:
        return 0;
    case EM_REDO:
    case EM_CANREDO:
        return FALSE;
    default:
        handled = false;
        return 0;
    }
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK RichEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    RichState& extra = Extras()[edit];
    bool handled = false;
    const LRESULT result = RichMessage(edit, extra, message, wParam, lParam, handled);
    if (handled)
        return result;
    if (RightDrag(edit, extra, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CONTEXTMENU:
        ContextMenu(edit, extra, lParam);
        return 0;
    case WM_NCDESTROY: {
        // The edit control finishes while the entry still exists, because a message arriving here
        // after the erase would create a fresh one. Once erased, `extra` refers to nothing, so the
        // result is kept apart.
        const LRESULT done = Base(edit, message, wParam, lParam);
        if (extra.callback)
            extra.callback->Release();
        Extras().erase(edit);
        return done;
    }
    default:
        return Base(edit, message, wParam, lParam);
    }
}

}  // namespace trm::detail
