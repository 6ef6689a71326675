// The tool bar buttons, typed numbers, mode predicates and rich-edit callback that the route
// wizard's dialogs share.
#include "routedlgtools.h"

#include <cstdio>

#include "resource.h"
#include "route/routeobj.h"
#include "utb/trmstring.h"
#include "win/clipboard.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/menu.h"
#include "win/window.h"

namespace {

// Wraps toolbar messages, typed-number reading and mode tests for dialogs, and implements the
// callback that gives a rich edit its context menu. Button changes read the current state byte,
// alter one bit and write the whole byte back, so a missing button is noticed before anything is
// sent. The callback builds its menu on request, asking the edit's parent whether the standard
// lengths belong in it. Its menu, selection and clipboard methods all work through `m_editWindow`,
// which must be set before they are called.
constexpr BYTE kStateChecked = TBSTATE_CHECKED;
constexpr BYTE kStateEnabled = TBSTATE_ENABLED;
constexpr BYTE kStateHidden = TBSTATE_HIDDEN;
constexpr INT kMaxDialogText = 128;

// The state byte of a button, or -1 when the tool bar has no such button.
INT ButtonState(HWND toolbar, INT id) {
    return static_cast<INT>(SendMessageW(toolbar, TB_GETSTATE, static_cast<WPARAM>(id), 0));
}

// TB_SETSTATE replaces the whole state byte, so the other bits have to be read first and carried
// over. Hiding an enabled button turns 0x04 into 0x0C, and showing it again gives back 0x04.
bool ChangeStateBit(HWND toolbar, INT id, BYTE bit, bool set) {
    const INT state = ButtonState(toolbar, id);
    if (state < 0)
        return false;
    const BYTE changed = static_cast<BYTE>(set ? (state | bit) : (state & ~bit));
    return SetToolbarButtonState(toolbar, id, changed);
}

}  // namespace

// The flag is inverted because the toolbar stores hidden rather than visible.
bool ShowToolbarButton(HWND toolbar, INT id, bool show) {
    return ChangeStateBit(toolbar, id, kStateHidden, !show);
}

bool IsToolbarButtonVisible(HWND toolbar, INT id) {
    const INT state = ButtonState(toolbar, id);
    return state >= 0 && !(state & kStateHidden);
}

bool EnableToolbarButton(HWND toolbar, INT id, bool enable) {
    return ChangeStateBit(toolbar, id, kStateEnabled, enable);
}

bool CheckToolbarButton(HWND toolbar, INT id, bool check) {
    return ChangeStateBit(toolbar, id, kStateChecked, check);
}

bool IsToolbarButtonChecked(HWND toolbar, INT id) {
    const INT state = ButtonState(toolbar, id);
    // The sign test must come first: -1 has every bit set, so a missing button would otherwise
    // count as checked.
    return state >= 0 && (state & kStateChecked);
}

bool SetToolbarButtonState(HWND toolbar, INT id, BYTE state) {
    return SendMessageW(toolbar, TB_SETSTATE, static_cast<WPARAM>(id), MAKELPARAM(state, 0)) != 0;
}

bool SetToolbarButtonStyle(HWND toolbar, INT id, BYTE style) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    // The mask limits the change to the style; the zeroed fields of the record are ignored.
    info.dwMask = TBIF_STYLE;
    info.fsStyle = style;
    return SendMessageW(toolbar, TB_SETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info)) != 0;
}

bool SetToolbarButtonText(HWND toolbar, INT id, LPCWSTR text) {
    if (!text)
        return false;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    // Serves as an existence test: the message returns -1 when no button has this id.
    if (SendMessageW(toolbar, TB_GETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info)) < 0)
        return false;
    info.pszText = const_cast<LPWSTR>(text);
    info.cchText = static_cast<int>(TrmStringW(text).GetLength());
    return SendMessageW(toolbar, TB_SETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info)) != 0;
}

// Buttons are walked by position but changed by command id. To spare just one button, pass its id
// twice.
void UncheckToolbarButtonsExcept(HWND toolbar, INT id1, INT id2) {
    const INT count = GetToolbarButtonCount(toolbar);
    for (INT i = 0; i < count; ++i) {
        TBBUTTON button;
        if (!GetToolbarButton(toolbar, i, button) || button.idCommand == id1 || button.idCommand == id2)
            continue;
        if (button.fsState & kStateChecked)
            CheckToolbarButton(toolbar, button.idCommand, false);
    }
}

TBBUTTON ToolbarButton(INT image, INT command, BYTE state, BYTE style) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = state;
    button.fsStyle = style;
    return button;
}

// `value` is always overwritten, with 0 unless the control is enabled. An id that matches no
// control takes the disabled path.
void ReadDialogDouble(HWND dialog, INT controlId, double& value, bool showZero) {
    value = 0.0;
    const HWND control = GetDlgItem(dialog, controlId);
    if (IsWindowEnabled(control)) {
        WCHAR text[kMaxDialogText + 1] = {};
        // The count includes the terminator, so at most 127 characters are read.
        GetWindowTextW(control, text, kMaxDialogText);
        value = TrmStringW(text).ParseDouble(u".,");
        return;
    }
    if (!showZero)
        return;
    SetWindowTextW(control, u"0.000");
    // Repaints at once instead of waiting for the next paint message.
    UpdateWindow(control);
}

bool IsHostPickMode(INT mode) {
    return mode >= 16 && mode <= 21;
}

bool IsTemporaryMode(INT mode) {
    // Covers all the host pick modes and adds 22, 25, 27 and 28; modes 23, 24 and 26 are not
    // temporary.
    return (mode >= 16 && mode <= 22) || mode == 25 || mode == 27 || mode == 28;
}

// ---------------------------------------------------------------------------------------------
// The rich edit's OLE callback

ITubeRichEditOleCallback::ITubeRichEditOleCallback() {
    // The order matters, since a value's index fixes its menu command: 6000 has index 1 and so
    // command 50005.
    for (INT value : {3000, 6000, 9000, 12000})
        m_standardValues.Add(value);
}

HRESULT ITubeRichEditOleCallback::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IRichEditOleCallback)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IRichEditOleCallback*>(this);
    // The caller receives its own reference and must release it.
    AddRef();
    return S_OK;
}

ULONG ITubeRichEditOleCallback::AddRef() {
    return static_cast<ULONG>(++m_references);
}

// The count starts at 1 for the creator, so the object must live on the heap and goes away with
// the last release. The result is kept in a local because the member cannot be read after `delete
// this`.
ULONG ITubeRichEditOleCallback::Release() {
    const LONG left = --m_references;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT ITubeRichEditOleCallback::GetNewStorage(LPSTORAGE*) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                                    LPOLEINPLACEFRAMEINFO) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::ShowContainerUI(BOOL) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::QueryInsertObject(LPCLSID, LPSTORAGE, LONG) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::DeleteObject(LPOLEOBJECT) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

// With this answer the rich edit supplies its own clipboard data for its built-in copy and drag.
HRESULT ITubeRichEditOleCallback::GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) {
    return E_NOTIMPL;
}

HRESULT ITubeRichEditOleCallback::GetDragDropEffect(BOOL, DWORD, LPDWORD) {
    return E_NOTIMPL;
}

// The standard values as a sub-menu, offered only while the page edits the length limit.
HMENU ITubeRichEditOleCallback::StandardValuesMenu() {
    // An empty list is settled first, without troubling the parent. Zero or a negative answer
    // means no sub-menu.
    if (m_standardValues.GetSize() == 0 || SendMessageW(GetParent(m_editWindow), kAskStandardValues, 0, 0) <= 0)
        return nullptr;
    const HMENU values = CreatePopupMenu();
    for (INT i = 0; i < m_standardValues.GetSize(); ++i) {
        TrmStringW text;
        text.Format(u"%d", m_standardValues.GetAt(i));
        AppendMenuW(values, MF_STRING, static_cast<UINT_PTR>(kStandardValueCommand + i), text.GetString());
    }
    // The caller owns the menu until it attaches it to another one, which then destroys it too.
    return values;
}

HRESULT ITubeRichEditOleCallback::GetContextMenu(WORD selectionType, LPOLEOBJECT, CHARRANGE*, HMENU* menu) {
    if (!menu)
        return E_POINTER;
    *menu = nullptr;
    // Objects get no menu, and a right-button drop is declined below; both leave `*menu` null.
    if (selectionType & (SEL_OBJECT | SEL_MULTIOBJECT))
        return E_NOTIMPL;
    if (selectionType & GCM_RIGHTMOUSEDROP)
        return S_FALSE;
    *menu = CreatePopupMenu();
    // Added before the selection type is examined, so the lengths can appear even when the edit
    // commands do not.
    if (const HMENU values = StandardValuesMenu()) {
        TrmStringW title;
        LoadResString(title, IDS_RE_STANDARD_VALUES);
        AppendMenuW(*menu, MF_POPUP, reinterpret_cast<UINT_PTR>(values), title.GetString());
        AppendMenuW(*menu, MF_SEPARATOR, 0, nullptr);
    }
    // SEL_EMPTY is zero and cannot be tested as a bit, hence the comparison.
    if (selectionType != SEL_EMPTY && !(selectionType & SEL_TEXT))
        return S_OK;
    const bool empty = selectionType == SEL_EMPTY;
    const bool readOnly = (GetWindowLongW(m_editWindow, GWL_STYLE) & ES_READONLY) != 0;
    const bool canPaste = SendMessageW(m_editWindow, EM_CANPASTE, 0, 0) != 0;
    // Cut needs a selection and a writable edit, Copy only a selection. The key names after the
    // tab are display text and bind no keys.
    const struct {
        UINT text;
        LPCWSTR keys;
        INT command;
        bool enabled;
    } items[] = {{IDS_RE_CUT, u"\tCtrl+X", kCutCommand, !empty && !readOnly},
                 {IDS_RE_COPY, u"\tCtrl+C", kCopyCommand, !empty},
                 {IDS_RE_PASTE, u"\tCtrl+V", kPasteCommand, canPaste}};
    for (const auto& item : items) {
        TrmStringW text;
        LoadResString(text, item.text);
        text += item.keys;
        AppendMenuW(*menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(item.command),
                    text.GetString());
    }
    // On success the rich edit takes over the menu and destroys it after use.
    return S_OK;
}

TrmStringW ITubeRichEditOleCallback::GetSelectionText() {
    CHARRANGE range{};
    SendMessageW(m_editWindow, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // A selection from 4 to 9 gives length 5, a buffer of six characters and the terminator at
    // index 5.
    const INT length = range.cpMax > range.cpMin ? range.cpMax - range.cpMin : 0;
    TrmArray<WCHAR> text;
    text.SetSize(length + 1);
    text.ElementAt(length) = 0;
    SendMessageW(m_editWindow, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.GetData()));
    return TrmStringW(text.GetData());
}

INT ITubeRichEditOleCallback::CopySelection() {
    // The clipboard is opened before anything else, so a failure leaves its contents untouched.
    // The parent becomes the owner once it is emptied.
    if (!OpenClipboard(GetParent(m_editWindow)))
        return 0;
    const TrmStringW text = GetSelectionText();
    const INT length = text.GetLength();
    EmptyClipboard();
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length + 1) * sizeof(WCHAR));
    if (WCHAR* data = static_cast<WCHAR*>(GlobalLock(block))) {
        // The bound is inclusive so that the terminator is copied as well.
        for (INT i = 0; i <= length; ++i)
            data[i] = text.GetString()[i];
        // The block must be unlocked before it is handed over; after that the system owns it and
        // it must not be freed here.
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
    return length;
}

INT ITubeRichEditOleCallback::PasteText() {
    if (!OpenClipboard(GetParent(m_editWindow)))
        return 0;
    INT length = 0;
    // The `::` is needed because the class has a method of the same name. Without Unicode text the
    // handle is null, the lock fails and the result is 0.
    const HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
    if (const WCHAR* data = static_cast<const WCHAR*>(GlobalLock(block))) {
        const TrmStringW text(data);
        length = text.GetLength();
        // TRUE lets the user undo the paste. With nothing selected, the text goes in at the caret.
        SendMessageW(m_editWindow, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.GetString()));
        // The block still belongs to the clipboard, so it is unlocked but never freed.
        GlobalUnlock(block);
    }
    CloseClipboard();
    return length;
}
