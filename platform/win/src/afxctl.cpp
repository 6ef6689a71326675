// The framework's basic controls, menus and drawing objects: thin wrappers of the messages
// and calls they stand for, and the temporary objects FromHandle hands out.
#include <unordered_map>

#include "afximpl.h"
#include "win/afxwin.h"
#include "win/eventlog.h"

namespace {

// Objects made for handles no object holds. They never own their handle; they go when the
// handle is found gone, when too many pile up, or at a platform reset.
template <class Object, class Handle>
class Temporaries {
public:
    // The hook keeps a raw pointer to this object, so an instance has to outlive the hooks. The
    // ones here are function-local statics, which last until the program ends.
    Temporaries() {
        trm::AddResetHook([this] { Clear(); });
    }

    // The map owns the returned object. The pointer is good until a later Get sweeps its handle
    // away or Clear runs, so callers use it at once and don't store or delete it. Asking again for
    // a handle still in the map gives the same object.
    template <class Alive>
    Object* Get(Handle handle, Alive alive) {
        if (!handle)
            return nullptr;
        // The sweep comes before the lookup, so the object about to be returned can't be freed by
        // it. With a limit of 256 it first runs when 257 objects are held, and handles that alive
        // accepts stay, so the map may remain above the limit.
        if (m_objects.size() > kLimit)
            Drop(alive);
        // operator[] adds an empty slot for a new handle, which the next test fills.
        auto& slot = m_objects[handle];
        if (!slot) {
            slot = std::make_unique<Object>();
            Take(*slot, handle);
        }
        return slot.get();
    }

    // Detaching first matters: the menu and GDI destructors destroy whatever handle they still
    // hold, and these handles belong to someone else.
    void Clear() {
        for (auto& [handle, object] : m_objects)
            object->Detach();
        m_objects.clear();
    }

private:
    static constexpr std::size_t kLimit = 256;

    static void Take(Object& object, Handle handle) { object.Attach(handle); }

    template <class Alive>
    void Drop(Alive alive) {
        // erase invalidates the iterator it is given, so the loop goes on from the one it returns
        // and steps forward by itself only past survivors.
        for (auto it = m_objects.begin(); it != m_objects.end();) {
            if (alive(it->first)) {
                ++it;
                continue;
            }
            it->second->Detach();
            it = m_objects.erase(it);
        }
    }

    std::unordered_map<Handle, std::unique_ptr<Object>> m_objects;
};

// With a null buffer GetObjectW returns the size it would need, which is nonzero for a valid
// object and zero for a handle that is gone.
bool GdiAlive(HGDIOBJ object) {
    return GetObjectW(object, 0, nullptr) != 0;
}

// Each wrapper class gets its own static map. The key is the general HGDIOBJ whatever the handle
// type, so that GdiAlive serves them all.
template <class Object, class Handle>
Object* TemporaryGdi(Handle handle) {
    static Temporaries<Object, HGDIOBJ> objects;
    return objects.Get(handle, GdiAlive);
}

LRESULT Send(const CWnd* window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(window->m_hWnd, message, wParam, lParam);
}

LPARAM TextParam(LPCWSTR text) {
    return reinterpret_cast<LPARAM>(text);
}

// Shared by the list box and the combo box, whose messages differ only in number. The length is
// asked first so that the buffer fits: for "Open" the list answers 4, then writes four characters
// and a terminator.
void ItemText(const CWnd* list, UINT lengthMessage, UINT textMessage, int index, CString& text) {
    const auto length = static_cast<int>(Send(list, lengthMessage, static_cast<WPARAM>(index)));
    // Both controls answer -1 for an index that is out of range. The caller then gets an empty
    // string, not the text it passed in.
    if (length < 0) {
        text.Empty();
        return;
    }
    Send(list, textMessage, static_cast<WPARAM>(index), TextParam(text.GetBufferSetLength(length)));
    text.ReleaseBuffer(length);
}

}  // namespace

// ---- CStatic, CButton ----

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added whatever the caller passes, as in the other Create methods here, so a
    // parent is needed and id serves as the control's identifier.
    return CreateEx(0, WC_STATICW, text, style | WS_CHILD, rect, parent, id);
}

// Returns the bitmap shown before, or null. The control doesn't take over the new one, so the
// caller keeps both alive or deletes them as needed.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(Send(this, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(Send(this, STM_GETIMAGE, IMAGE_BITMAP));
}

// STM_SETICON takes the handle in wParam, unlike STM_SETIMAGE above, which has the image type
// there and the handle in lParam.
HICON CStatic::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(Send(this, STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_BUTTONW, text, style | WS_CHILD, rect, parent, id);
}

int CButton::GetCheck() const {
    return static_cast<int>(Send(this, BM_GETCHECK));
}

void CButton::SetCheck(int check) {
    Send(this, BM_SETCHECK, static_cast<WPARAM>(check));
}

UINT CButton::GetState() const {
    return static_cast<UINT>(Send(this, BM_GETSTATE));
}

void CButton::SetState(BOOL highlight) {
    Send(this, BM_SETSTATE, static_cast<WPARAM>(highlight));
}

void CButton::SetButtonStyle(UINT style, BOOL redraw) {
    Send(this, BM_SETSTYLE, style, redraw);
}

HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(Send(this, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HICON CButton::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(Send(this, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Handles the owner-draw request that the parent passes back to the button. lParam of WM_DRAWITEM
// points to the drawing data; any other message goes to CWnd. Returning TRUE marks the message as
// handled, and *result is the answer to it.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
}

// ---- CEdit ----

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_EDITW, u"", style | WS_CHILD, rect, parent, id);
}

// EM_LIMITTEXT and EM_SETLIMITTEXT are two names of one message, so this and SetLimitText do the
// same. The limit holds for what the user enters, not for text the program sets, and 0 asks for
// the control's maximum.
void CEdit::LimitText(int maxChars) {
    Send(this, EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
}

void CEdit::SetLimitText(UINT maxChars) {
    Send(this, EM_SETLIMITTEXT, maxChars);
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(Send(this, EM_GETLIMITTEXT));
}

void CEdit::GetSel(int& start, int& end) const {
    // The message writes two DWORDs through the pointers, hence the temporaries. The end is the
    // position after the last selected character, so equal values mean that nothing is selected.
    DWORD first = 0;
    DWORD last = 0;
    Send(this, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

// Packs both positions into one value, the start in the low word and the end in the high word: a
// selection from 3 to 7 gives 0x00070003. Positions above 65535 don't fit, so long texts need the
// overload with two references.
DWORD CEdit::GetSel() const {
    return static_cast<DWORD>(Send(this, EM_GETSEL));
}

// A start of 0 with an end of -1 selects everything, and a start of -1 removes the selection.
void CEdit::SetSel(int start, int end, BOOL noScroll) {
    Send(this, EM_SETSEL, static_cast<WPARAM>(start), end);
    // EM_SETSEL moves the caret but doesn't bring it into view, which takes a second message.
    if (!noScroll)
        Send(this, EM_SCROLLCARET);
}

// With nothing selected the text is inserted at the caret. canUndo decides whether Undo can take
// the change back.
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) {
    Send(this, EM_REPLACESEL, static_cast<WPARAM>(canUndo), TextParam(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(Send(this, EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
}

BOOL CEdit::CanUndo() const {
    return static_cast<BOOL>(Send(this, EM_CANUNDO));
}

BOOL CEdit::Undo() {
    return static_cast<BOOL>(Send(this, EM_UNDO));
}

void CEdit::EmptyUndoBuffer() {
    Send(this, EM_EMPTYUNDOBUFFER);
}

void CEdit::Cut() {
    Send(this, WM_CUT);
}

void CEdit::Copy() {
    Send(this, WM_COPY);
}

void CEdit::Paste() {
    Send(this, WM_PASTE);
}

// Deletes the selected text only, without using the clipboard; the rest of the contents stays.
void CEdit::Clear() {
    Send(this, WM_CLEAR);
}

// The message reads its argument as a character position and reports the length of the line that
// holds that character. In a multiline control, -1 counts the unselected characters on the lines
// the selection touches.
int CEdit::LineLength(int line) const {
    return static_cast<int>(Send(this, EM_LINELENGTH, static_cast<WPARAM>(line)));
}

// An empty control still counts as one line, so the result isn't zero.
int CEdit::GetLineCount() const {
    return static_cast<int>(Send(this, EM_GETLINECOUNT));
}

BOOL CEdit::GetModify() const {
    return static_cast<BOOL>(Send(this, EM_GETMODIFY));
}

void CEdit::SetModify(BOOL modified) {
    Send(this, EM_SETMODIFY, static_cast<WPARAM>(modified));
}

// ---- CComboBox ----

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_COMBOBOXW, u"", style | WS_CHILD, rect, parent, id);
}

int CComboBox::GetCount() const {
    return static_cast<int>(Send(this, CB_GETCOUNT));
}

int CComboBox::GetCurSel() const {
    return static_cast<int>(Send(this, CB_GETCURSEL));
}

// An index of -1 clears the selection, and the control answers CB_ERR for that too, so the return
// value alone doesn't tell it from a failure.
int CComboBox::SetCurSel(int index) {
    return static_cast<int>(Send(this, CB_SETCURSEL, static_cast<WPARAM>(index)));
}

// In a sorted box the text goes to its sorted place, so use the returned index, not the old count,
// for SetItemData.
int CComboBox::AddString(LPCWSTR text) {
    return static_cast<int>(Send(this, CB_ADDSTRING, 0, TextParam(text)));
}

// Puts the text exactly at index even in a sorted box; -1 appends it at the end.
int CComboBox::InsertString(int index, LPCWSTR text) {
    return static_cast<int>(Send(this, CB_INSERTSTRING, static_cast<WPARAM>(index), TextParam(text)));
}

int CComboBox::DeleteString(UINT index) {
    return static_cast<int>(Send(this, CB_DELETESTRING, index));
}

void CComboBox::ResetContent() {
    Send(this, CB_RESETCONTENT);
}

// The buffer must hold GetLBTextLen(index) + 1 characters, since the message takes no size and
// writes the terminator too.
int CComboBox::GetLBText(int index, LPWSTR buffer) const {
    return static_cast<int>(Send(this, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

void CComboBox::GetLBText(int index, CString& text) const {
    ItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}

int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(Send(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(Send(this, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// For a bad index CB_ERR comes back as a value with all bits set, which can't be told from stored
// data of -1.
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Send(this, CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

// Only the pointer's value is kept with the item. Deleting the item or resetting the box doesn't
// free what it points to.
int CComboBox::SetItemDataPtr(int index, void* data) {
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

void* CComboBox::GetItemDataPtr(int index) const {
    return reinterpret_cast<void*>(GetItemData(index));
}

// Matches the beginning of an item, ignoring case. The search starts after startAfter and wraps
// round to the top, so -1 searches the whole list from its first item.
int CComboBox::FindString(int startAfter, LPCWSTR text) const {
    return static_cast<int>(Send(this, CB_FINDSTRING, static_cast<WPARAM>(startAfter), TextParam(text)));
}

// Searches in the same way as FindString but accepts only an item equal to the whole text, again
// ignoring case.
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const {
    return static_cast<int>(Send(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), TextParam(text)));
}

int CComboBox::SelectString(int startAfter, LPCWSTR text) {
    return static_cast<int>(Send(this, CB_SELECTSTRING, static_cast<WPARAM>(startAfter), TextParam(text)));
}

BOOL CComboBox::LimitText(int maxChars) {
    return static_cast<BOOL>(Send(this, CB_LIMITTEXT, static_cast<WPARAM>(maxChars)));
}

// An index of -1 means the selection field, not a list item. For the items, the index matters only
// in a box with owner-drawn items of variable height; otherwise it is 0.
int CComboBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(Send(this, CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}

int CComboBox::GetItemHeight(int index) const {
    return static_cast<int>(Send(this, CB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}

int CComboBox::SetExtendedUI(BOOL extended) {
    return static_cast<int>(Send(this, CB_SETEXTENDEDUI, static_cast<WPARAM>(extended)));
}

void CComboBox::ShowDropDown(BOOL show) {
    Send(this, CB_SHOWDROPDOWN, static_cast<WPARAM>(show));
}

BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(Send(this, CB_GETDROPPEDSTATE));
}

int CComboBox::SetDroppedWidth(UINT width) {
    return static_cast<int>(Send(this, CB_SETDROPPEDWIDTH, width));
}

int CComboBox::GetDroppedWidth() const {
    return static_cast<int>(Send(this, CB_GETDROPPEDWIDTH));
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

// The owner-draw helper is asked first, and CWnd sees the message only when the helper returns
// false.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return trm::detail::ReflectOwnerDraw(*this, message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- CListBox ----

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_LISTBOXW, u"", style | WS_CHILD, rect, parent, id);
}

int CListBox::GetCount() const {
    return static_cast<int>(Send(this, LB_GETCOUNT));
}

int CListBox::GetCurSel() const {
    return static_cast<int>(Send(this, LB_GETCURSEL));
}

// Meant for single-selection lists; multiple-selection ones use SetSel. As in the combo box, -1
// clears the selection and still returns LB_ERR.
int CListBox::SetCurSel(int index) {
    return static_cast<int>(Send(this, LB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CListBox::AddString(LPCWSTR text) {
    return static_cast<int>(Send(this, LB_ADDSTRING, 0, TextParam(text)));
}

int CListBox::InsertString(int index, LPCWSTR text) {
    return static_cast<int>(Send(this, LB_INSERTSTRING, static_cast<WPARAM>(index), TextParam(text)));
}

int CListBox::DeleteString(UINT index) {
    return static_cast<int>(Send(this, LB_DELETESTRING, index));
}

void CListBox::ResetContent() {
    Send(this, LB_RESETCONTENT);
}

// As with the combo box, the caller's buffer needs room for GetTextLen(index) + 1 characters.
int CListBox::GetText(int index, LPWSTR buffer) const {
    return static_cast<int>(Send(this, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

void CListBox::GetText(int index, CString& text) const {
    ItemText(this, LB_GETTEXTLEN, LB_GETTEXT, index, text);
}

int CListBox::GetTextLen(int index) const {
    return static_cast<int>(Send(this, LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(Send(this, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Send(this, LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CListBox::SetItemDataPtr(int index, void* data) {
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

void* CListBox::GetItemDataPtr(int index) const {
    return reinterpret_cast<void*>(GetItemData(index));
}

int CListBox::FindString(int startAfter, LPCWSTR text) const {
    return static_cast<int>(Send(this, LB_FINDSTRING, static_cast<WPARAM>(startAfter), TextParam(text)));
}

int CListBox::FindStringExact(int startAfter, LPCWSTR text) const {
    return static_cast<int>(Send(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), TextParam(text)));
}

int CListBox::SelectString(int startAfter, LPCWSTR text) {
    return static_cast<int>(Send(this, LB_SELECTSTRING, static_cast<WPARAM>(startAfter), TextParam(text)));
}

// Positive when the item is selected, zero when it isn't, and LB_ERR for a bad index, so test for
// > 0 and not just for nonzero.
int CListBox::GetSel(int index) const {
    return static_cast<int>(Send(this, LB_GETSEL, static_cast<WPARAM>(index)));
}

// The order is the reverse of the other item messages: the flag goes in wParam and the index in
// lParam. It works on multiple-selection lists only, where an index of -1 applies the flag to
// every item.
int CListBox::SetSel(int index, BOOL select) {
    return static_cast<int>(Send(this, LB_SETSEL, static_cast<WPARAM>(select), index));
}

int CListBox::GetSelCount() const {
    return static_cast<int>(Send(this, LB_GETSELCOUNT));
}

// items needs room for maxItems entries; GetSelCount tells how many there are. On a
// single-selection list both return LB_ERR.
int CListBox::GetSelItems(int maxItems, int* items) const {
    return static_cast<int>(Send(this, LB_GETSELITEMS, static_cast<WPARAM>(maxItems), reinterpret_cast<LPARAM>(items)));
}

// The flag works against its name: FALSE scrolls until the item is fully visible, TRUE is content
// with part of it.
int CListBox::SetCaretIndex(int index, BOOL scroll) {
    return static_cast<int>(Send(this, LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll));
}

int CListBox::GetCaretIndex() const {
    return static_cast<int>(Send(this, LB_GETCARETINDEX));
}

int CListBox::GetTopIndex() const {
    return static_cast<int>(Send(this, LB_GETTOPINDEX));
}

int CListBox::SetTopIndex(int index) {
    return static_cast<int>(Send(this, LB_SETTOPINDEX, static_cast<WPARAM>(index)));
}

int CListBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(Send(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}

int CListBox::GetItemHeight(int index) const {
    return static_cast<int>(Send(this, LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}

// The rectangle is in the list's client coordinates.
int CListBox::GetItemRect(int index, LPRECT rect) const {
    return static_cast<int>(Send(this, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return trm::detail::ReflectOwnerDraw(*this, message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- CMenu ----

CMenu::~CMenu() {
    DestroyMenu();
}

// The result doesn't own the menu. IsMenu weeds out the destroyed ones once the map has grown past
// its limit.
CMenu* CMenu::FromHandle(HMENU menu) {
    static Temporaries<CMenu, HMENU> menus;
    return menus.Get(menu, [](HMENU handle) { return IsMenu(handle) != FALSE; });
}

// Takes ownership: from here on the destructor destroys the menu. It refuses null, which makes a
// failed creation call return FALSE, and refuses a second handle, so the object must be empty
// before any Create or Load call.
BOOL CMenu::Attach(HMENU menu) {
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

// Gives up the handle without destroying it. This is needed when something else takes the menu
// over, such as a window it is set on, which destroys its menu itself.
HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

// MAKEINTRESOURCEW carries the number inside a pointer value, so both overloads share one path and
// name may not be a readable string there.
BOOL CMenu::LoadMenu(UINT id) {
    return LoadMenu(MAKEINTRESOURCEW(id));
}

BOOL CMenu::LoadMenu(LPCWSTR name) {
    return Attach(LoadMenuW(AfxFindResourceHandle(name, RT_MENU), name));
}

BOOL CMenu::DestroyMenu() {
    // Detaching first leaves the object empty, so a second call or the destructor finds null and
    // does nothing. Destroying a menu takes its submenus with it.
    HMENU menu = Detach();
    return menu && ::DestroyMenu(menu);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR item, LPCWSTR text) {
    return AppendMenuW(m_hMenu, flags, item, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    return InsertMenuW(m_hMenu, position, flags, item, text);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    return ModifyMenuW(m_hMenu, position, flags, item, text);
}

// Takes the item out but leaves its submenu alive for further use, whereas DeleteMenu destroys the
// submenu as well.
BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::RemoveMenu(m_hMenu, position, flags);
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    return ::DeleteMenu(m_hMenu, position, flags);
}

// Returns the item's former state, or -1 as an unsigned value, 0xFFFFFFFF, when there is no such
// item.
UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable));
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    return ::CheckMenuItem(m_hMenu, item, check);
}

// The submenu still belongs to this menu, so a temporary object stands for it. An item without a
// submenu gives null.
CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}

// An item that opens a submenu has no command identifier and yields 0xFFFFFFFF.
UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    return ::GetMenuState(m_hMenu, item, flags);
}

int CMenu::GetMenuString(UINT item, LPWSTR buffer, int bufferMax, UINT flags) const {
    return GetMenuStringW(m_hMenu, item, buffer, bufferMax, flags);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    // With no buffer the call only reports the length. For "File" that is 4, and the second call
    // passes 5 because its limit counts the terminator.
    const int length = GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    GetMenuStringW(m_hMenu, item, text.GetBufferSetLength(length), length + 1, flags);
    text.ReleaseBuffer();
    return text.GetLength();
}

// The position is in screen coordinates. With TPM_RETURNCMD in flags the result is the chosen
// command's identifier, not a plain success flag.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

// ---- Drawing objects ----

CGdiObject::~CGdiObject() {
    // The object must not be selected into a device context at this point, since GDI doesn't
    // delete a selected pen or brush; put the earlier one back first.
    DeleteObject();
}

// Follows the same rule as the menu's Attach: null or an object already in use gives FALSE,
// otherwise the destructor will delete the handle.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject() {
    HGDIOBJ object = Detach();
    return object && ::DeleteObject(object);
}

int CGdiObject::GetObject(int size, LPVOID out) const {
    return GetObjectW(m_hObject, size, out);
}

// Stock objects belong to the system, and the DeleteObject call made later by the destructor
// leaves them in place.
BOOL CGdiObject::CreateStockObject(int index) {
    return Attach(GetStockObject(index));
}

// A constructor can't report failure; m_hObject then stays null.
CPen::CPen(int style, int width, COLORREF color) {
    CreatePen(style, width, color);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    return Attach(::CreatePen(style, width, color));
}

CPen* CPen::FromHandle(HPEN pen) {
    return TemporaryGdi<CPen>(pen);
}

CBrush::CBrush(COLORREF color) {
    CreateSolidBrush(color);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(::CreateSolidBrush(color));
}

// Makes a brush of its own from the present colour, which the destructor may delete. It doesn't
// follow later changes of the system colours.
BOOL CBrush::CreateSysColorBrush(int index) {
    return CreateSolidBrush(GetSysColor(index));
}

CBrush* CBrush::FromHandle(HBRUSH brush) {
    return TemporaryGdi<CBrush>(brush);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR faceName) {
    return Attach(CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

// In the font's height a negative value asks for a character height and a positive one for a cell
// height, as in CreateFont.
BOOL CFont::CreateFontIndirect(const LOGFONTW* font) {
    return Attach(CreateFontIndirectW(font));
}

int CFont::GetLogFont(LOGFONTW* font) const {
    return GetObject(sizeof *font, font);
}

CFont* CFont::FromHandle(HFONT font) {
    return TemporaryGdi<CFont>(font);
}

BOOL CBitmap::LoadBitmap(UINT id) {
    // The module holding the resource is looked up first, because LoadBitmapW searches just the
    // one it is given.
    return Attach(LoadBitmapW(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_BITMAP), MAKEINTRESOURCEW(id)));
}

// The bitmap takes its colour format from dc. A new memory context has a one-pixel monochrome
// bitmap selected, so pass the window's context to get colours.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const {
    return GetObject(sizeof *bitmap, bitmap);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
    return TemporaryGdi<CBitmap>(bitmap);
}

// ---- Device contexts ----

CDC::~CDC() {
    // Only CreateCompatibleDC sets m_owned. A context taken with Attach, such as those of the
    // temporary objects, is left for its giver to release.
    if (m_owned)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC dc) {
    static Temporaries<CDC, HDC> dcs;
    // No context counts as alive, so a sweep drops every temporary object, even for a context
    // still in use. Pointers from here are therefore shorter-lived than those for pens or menus.
    return dcs.Get(dc, [](HDC) { return false; });
}

BOOL CDC::Attach(HDC dc) {
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach() {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    // Ownership ends with the handle, or a context attached later would be deleted by mistake.
    m_owned = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    if (!Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)))
        return FALSE;
    m_owned = true;
    return TRUE;
}

// Deletes the handle whether or not it is owned, so it isn't for contexts obtained with GetDC or
// BeginPaint.
BOOL CDC::DeleteDC() {
    HDC dc = Detach();
    return dc && ::DeleteDC(dc);
}

// Returns the pen selected before, to be selected again before the new one is destroyed. The
// result is a temporary object, different from the caller's own CPen even if both hold the same
// handle. pen must not be null.
CPen* CDC::SelectObject(CPen* pen) {
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject)));
}

CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)));
}

// A bitmap can be selected only into a memory context, and into one at a time.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)));
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
    return ::SelectObject(m_hDC, object);
}

HGDIOBJ CDC::SelectStockObject(int index) {
    return ::SelectObject(m_hDC, GetStockObject(index));
}

int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}

// Takes a number from SaveDC, or -1 for the latest saved state. States saved after the restored
// one are discarded.
BOOL CDC::RestoreDC(int saved) {
    return ::RestoreDC(m_hDC, saved);
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return ::SetTextColor(m_hDC, color);
}

COLORREF CDC::SetBkColor(COLORREF color) {
    return ::SetBkColor(m_hDC, color);
}

int CDC::SetBkMode(int mode) {
    return ::SetBkMode(m_hDC, mode);
}

CPoint CDC::MoveTo(int x, int y) {
    // Zeroed so that a failed call returns the point (0, 0) and not leftover memory.
    POINT old{};
    MoveToEx(m_hDC, x, y, &old);
    return old;
}

// The end point itself isn't drawn, and it becomes the new current position.
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}

BOOL CDC::Polyline(const POINT* points, int count) {
    return ::Polyline(m_hDC, points, count);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(LPCRECT rect) {
    return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

// Drawing no text with ETO_OPAQUE fills the rectangle with the background colour, which saves
// making a brush. The former colour is put back so that later text isn't affected.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    const COLORREF old = ::SetBkColor(m_hDC, color);
    ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    ::FrameRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

// Drawn by XOR, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(LPCRECT rect) {
    ::DrawFocusRect(m_hDC, rect);
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
    return ::DrawEdge(m_hDC, rect, edge, flags);
}

// A count of -1 means that the text ends at its terminator. With DT_CALCRECT nothing is drawn and
// rect receives the size needed.
int CDC::DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) {
    return DrawTextW(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return DrawTextW(m_hDC, text, text.GetLength(), rect, format);
}

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count) {
    return TextOutW(m_hDC, x, y, text, count);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    return TextOutW(m_hDC, x, y, text, text.GetLength());
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
    SIZE size{};
    GetTextExtentPoint32W(m_hDC, text, count, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& text) const {
    return GetTextExtent(text, text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRICW metrics) const {
    return GetTextMetricsW(m_hDC, metrics);
}

// source may be null for raster operations that read no source, such as PATCOPY.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sx, sy, rop);
}

// A null window gives the context of the whole screen. The handle is kept because ReleaseDC needs
// the same one.
CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
    Attach(GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    // A context from GetDC is released, not deleted. Detach runs first, so the base destructor
    // finds nothing left.
    ReleaseDC(m_hWnd, Detach());
}

// Unlike CClientDC, this covers the whole window with its frame and title bar, with the origin at
// the window's corner.
CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
    Attach(GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC() {
    ReleaseDC(m_hWnd, Detach());
}

// Only for use while handling WM_PAINT: BeginPaint also validates the update region, without which
// the message would keep coming. window must not be null.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd) {
    Attach(BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    // EndPaint releases the context through m_ps, so the object just forgets its handle.
    Detach();
    EndPaint(m_hWnd, &m_ps);
}
