// The framework's wrappers of the common controls.
#include "win/afxcmn.h"

#include <memory>
#include <unordered_map>

#include "afximpl.h"
#include "win/eventlog.h"

namespace {

// Wraps the Windows image lists and the header, list view, tree view, tab, tooltip and toolbar
// controls in classes whose methods mostly pack arguments into a control structure, send one
// message and cast the reply. The control's data lives in the native window, so a window must be
// created or attached before its methods are of use. Convenience overloads fill a zeroed structure
// and hand it to the overload that sends it. Image lists travel to controls as raw handles and
// come back as CImageList objects from a static cache, which drops entries whose handle has died
// on a later lookup.
LRESULT Send(const CWnd* window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(window->m_hWnd, message, wParam, lParam);
}

// Takes const and non-const pointers alike. The pointed-to object only has to live until Send
// returns, because SendMessageW is synchronous; this is why callers can pass the address of a
// local structure.
template <class T>
LPARAM Param(T* pointer) {
    return reinterpret_cast<LPARAM>(pointer);
}

// Objects for handles no object holds; they never own their handle.
template <class Object, class Handle>
class Temporaries {
public:
    // The hook captures this, so an instance has to outlive the hooks it registers. Both instances
    // here are function-local statics, which also means a hook is registered only when its lookup
    // function first runs.
    Temporaries() {
        trm::AddResetHook([this] { Clear(); });
    }

    // Returns one object per live handle, so repeated lookups of the same handle give the same
    // pointer. The pointer stays good only until a lookup finds the handle dead, or until Clear
    // runs; callers should not store it. A null handle gives nullptr and leaves the cache
    // untouched.
    template <class Alive, class Take, class Drop>
    Object* Get(Handle handle, Alive alive, Take take, Drop drop) {
        if (!handle)
            return nullptr;
        // Every lookup first sweeps the whole cache. With A and B cached and A destroyed since,
        // Get(B) erases the object of A and then returns the existing object of B.
        for (auto it = m_objects.begin(); it != m_objects.end();) {
            if (alive(it->first)) {
                ++it;
                continue;
            }
            // The handle is taken out of the object before erase destroys it; otherwise
            // ~CImageList would call ImageList_Destroy on a handle that is already dead.
            drop(*it->second);
            // erase returns the next valid iterator, which is why the loop header does not advance
            // it.
            it = m_objects.erase(it);
        }
        // operator[] adds an empty slot for an unknown handle, so a null slot means the object
        // still has to be made and given its handle.
        auto& slot = m_objects[handle];
        if (!slot) {
            slot = std::make_unique<Object>();
            take(*slot, handle);
        }
        return slot.get();
    }

    void Clear() {
        m_objects.clear();
    }

private:
    std::unordered_map<Handle, std::unique_ptr<Object>> m_objects;
};

// Uses the size query as a test of the handle: only its success counts, and the measured size is
// thrown away.
bool ListAlive(HIMAGELIST list) {
    int width = 0;
    int height = 0;
    return ImageList_GetIconSize(list, &width, &height) != FALSE;
}

// Wraps the handle a control returned. A zero reply becomes nullptr. The result is a cache object
// and not the CImageList the caller once passed to the control, though both then hold the same
// handle.
CImageList* ListOf(LRESULT handle) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(handle));
}

// A null list becomes a null handle, which tells the control to drop its image list.
LPARAM ListParam(CImageList* list) {
    return reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr);
}

}  // namespace

// ---- CImageList ----

CImageList::~CImageList() {
    // The object owns its handle by default. Code that wants the native list to outlive the object
    // has to call Detach first.
    DeleteImageList();
}

CImageList* CImageList::FromHandle(HIMAGELIST list) {
    // One cache serves all callers. Attach succeeds on a new object because it holds no handle
    // yet, and Detach is the matching step when the handle turns out to be dead.
    static Temporaries<CImageList, HIMAGELIST> lists;
    return lists.Get(
        list, ListAlive, [](CImageList& object, HIMAGELIST handle) { object.Attach(handle); },
        [](CImageList& object) { object.Detach(); });
}

// Refuses a null handle, and refuses to replace one already held, so the old handle cannot be lost
// by overwriting. On FALSE the object is unchanged and does not own the list passed in.
BOOL CImageList::Attach(HIMAGELIST list) {
    if (!list || m_hImageList)
        return FALSE;
    m_hImageList = list;
    return TRUE;
}

// Hands ownership to the caller; the object is empty afterwards and can be attached or created
// again.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    // A failed ImageList_Create returns null, which Attach turns into FALSE.
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

// Builds the list from a bitmap resource that holds the images side by side: cx is the width of
// one image and the bitmap's height is the height of them all. A 64 by 16 bitmap with cx 16 gives
// four 16 by 16 images. Pixels of the mask colour become transparent.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return FALSE;
    BITMAP info{};
    bitmap.GetBitmap(&info);
    if (!Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, 0, grow))
        return FALSE;
    // Add returns the index of the first new image, so 0 is success here and -1 is failure.
    if (Add(&bitmap, mask) >= 0)
        return TRUE;
    // Leaves the object empty after a failed Add, so that a later Create is not refused by Attach.
    DeleteImageList();
    return FALSE;
}

// Detaches before destroying, so the object holds no stale handle whatever ImageList_Destroy
// returns. A second call finds null and returns FALSE without reaching the API.
BOOL CImageList::DeleteImageList() {
    HIMAGELIST list = Detach();
    return list && ImageList_Destroy(list);
}

int CImageList::GetImageCount() const {
    return ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, *bitmap, mask);
}

// The mask may be null for a list without one, but bitmap is dereferenced and must not be null.
int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Add(m_hImageList, *bitmap, mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(HICON icon) {
    return ImageList_AddIcon(m_hImageList, icon);
}

// Images after the removed one move down by one index, so indexes stored in control items can go
// stale. An index of -1 removes all images.
BOOL CImageList::Remove(int index) {
    return ImageList_Remove(m_hImageList, index);
}

// The icon is a new one that the caller must release with DestroyIcon.
HICON CImageList::ExtractIcon(int index) {
    return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style) {
    return ImageList_Draw(m_hImageList, index, dc->m_hDC, point.x, point.y, style);
}

COLORREF CImageList::SetBkColor(COLORREF color) {
    return ImageList_SetBkColor(m_hImageList, color);
}

// The overlay number is one-based, while image is the usual zero-based index.
BOOL CImageList::SetOverlayImage(int image, int overlay) {
    return ImageList_SetOverlayImage(m_hImageList, image, overlay);
}

BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const {
    return ImageList_GetImageInfo(m_hImageList, index, info);
}

// Starts a drag whose state belongs to the ImageList API and not to this object: DragMove,
// DragLeave and EndDrag pass no list handle. Only one drag can run at a time, in the order
// BeginDrag, DragEnter, DragMove, DragLeave, EndDrag.
BOOL CImageList::BeginDrag(int index, CPoint hotSpot) {
    return ImageList_BeginDrag(m_hImageList, index, hotSpot.x, hotSpot.y);
}

// A null lock means the whole screen. The point is relative to the window's upper-left corner,
// borders and title included, and not to its client area.
BOOL CImageList::DragEnter(CWnd* lock, CPoint point) {
    return ImageList_DragEnter(lock ? lock->m_hWnd : nullptr, point.x, point.y);
}

BOOL CImageList::DragMove(CPoint point) {
    return ImageList_DragMove(point.x, point.y);
}

// Pass the same window as in DragEnter, so that the window locked there is the one unlocked.
BOOL CImageList::DragLeave(CWnd* lock) {
    return ImageList_DragLeave(lock ? lock->m_hWnd : nullptr);
}

void CImageList::EndDrag() {
    ImageList_EndDrag();
}

// ---- CHeaderCtrl ----

int CHeaderCtrl::GetItemCount() const {
    return static_cast<int>(Send(this, HDM_GETITEMCOUNT));
}

// The caller sets item->mask beforehand; it decides which fields the control fills in.
BOOL CHeaderCtrl::GetItem(int index, HDITEMW* item) const {
    return static_cast<BOOL>(Send(this, HDM_GETITEMW, static_cast<WPARAM>(index), Param(item)));
}

BOOL CHeaderCtrl::SetItem(int index, HDITEMW* item) {
    return static_cast<BOOL>(Send(this, HDM_SETITEMW, static_cast<WPARAM>(index), Param(item)));
}

// Returns the list that was set before, or nullptr if there was none.
CImageList* CHeaderCtrl::SetImageList(CImageList* list) {
    return ListOf(Send(this, HDM_SETIMAGELIST, 0, ListParam(list)));
}

BOOL CHeaderCtrl::GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(Send(this, HDM_GETITEMRECT, static_cast<WPARAM>(index), Param(rect)));
}

// ---- CListCtrl ----

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_LISTVIEWW, u"", style | WS_CHILD, rect, parent, id);
}

// Returns the index of the new column, or -1 on failure.
int CListCtrl::InsertColumn(int column, const LVCOLUMNW* info) {
    return static_cast<int>(Send(this, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), Param(info)));
}

// A width or subItem of -1 means "not given": the field's mask bit stays clear and the control
// ignores the field. For width -1 and subItem 2 the mask is LVCF_FMT, LVCF_TEXT and LVCF_SUBITEM.
int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem) {
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_TEXT;
    info.fmt = format;
    // The structure also serves for reading, so its text pointer is not const; on insertion the
    // control only reads the text.
    info.pszText = const_cast<LPWSTR>(heading);
    if (width != -1) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1) {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return InsertColumn(column, &info);
}

BOOL CListCtrl::DeleteColumn(int column) {
    return static_cast<BOOL>(Send(this, LVM_DELETECOLUMN, static_cast<WPARAM>(column)));
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMNW* info) const {
    return static_cast<BOOL>(Send(this, LVM_GETCOLUMNW, static_cast<WPARAM>(column), Param(info)));
}

BOOL CListCtrl::SetColumn(int column, const LVCOLUMNW* info) {
    return static_cast<BOOL>(Send(this, LVM_SETCOLUMNW, static_cast<WPARAM>(column), Param(info)));
}

int CListCtrl::GetColumnWidth(int column) const {
    return static_cast<int>(Send(this, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    // The width travels in the low word, so only 16 bits of it reach the control.
    return static_cast<BOOL>(Send(this, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}

// Prefers the program's own CHeaderCtrl if one is permanently attached to the header window. If
// there is none, or the attached object is of another class, dynamic_cast gives null and a cached
// temporary is used.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    HWND header = reinterpret_cast<HWND>(Send(this, LVM_GETHEADER));
    if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header)))
        return own;
    static Temporaries<CHeaderCtrl, HWND> headers;
    // IsWindow decides whether a cached header is still live. The drop step clears m_hWnd, so the
    // wrapper is destroyed without referring to the dead window.
    return headers.Get(
        header, [](HWND window) { return IsWindow(window) != FALSE; },
        [](CHeaderCtrl& object, HWND window) { object.m_hWnd = window; },
        [](CHeaderCtrl& object) { object.m_hWnd = nullptr; });
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(Send(this, LVM_GETITEMCOUNT));
}

int CListCtrl::InsertItem(const LVITEMW* item) {
    return static_cast<int>(Send(this, LVM_INSERTITEMW, 0, Param(item)));
}

// Goes through the overload with a mask, which fills the structure for the one that sends the
// message. The zeros are placeholders: their mask bits are not set, so the control does not read
// them.
int CListCtrl::InsertItem(int index, LPCWSTR text) {
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

// Only fields named in mask take effect. The result is the index the item really got, which in a
// sorted list can differ from the index asked for, or -1 on failure.
int CListCtrl::InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param) {
    LVITEMW item{};
    item.mask = mask;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = param;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int index) {
    return static_cast<BOOL>(Send(this, LVM_DELETEITEM, static_cast<WPARAM>(index)));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(Send(this, LVM_DELETEALLITEMS));
}

BOOL CListCtrl::GetItem(LVITEMW* item) const {
    return static_cast<BOOL>(Send(this, LVM_GETITEMW, 0, Param(item)));
}

BOOL CListCtrl::SetItem(const LVITEMW* item) {
    return static_cast<BOOL>(Send(this, LVM_SETITEMW, 0, Param(item)));
}

// Changes just the fields named in mask, so a caller can pass null or 0 for the rest without
// wiping them.
BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask,
                        LPARAM param) {
    LVITEMW item{};
    item.mask = mask;
    item.iItem = index;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    item.state = state;
    item.stateMask = stateMask;
    item.lParam = param;
    return SetItem(&item);
}

// The item index goes in wParam; the structure needs only the column and the text, and no mask.
BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(Send(this, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), Param(&item)));
}

// Reads into a buffer that doubles until the text fits.
CString CListCtrl::GetItemText(int index, int subItem) const {
    CString text;
    for (int size = 256;; size *= 2) {
        // The size passed includes the terminating null, so at most size - 1 characters come back.
        const int length = GetItemText(index, subItem, text.GetBufferSetLength(size), size);
        // A length of exactly size - 1 may mean the text was cut, so it is read again with twice
        // the room. With 256, a text of 254 characters is accepted at once; one of 255 is read
        // again with 512 and accepted because 255 is below 511.
        if (length < size - 1) {
            // Cuts the string back from the buffer size to the characters really read.
            text.ReleaseBuffer(length);
            return text;
        }
    }
}

int CListCtrl::GetItemText(int index, int subItem, LPWSTR buffer, int bufferMax) const {
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = bufferMax;
    return static_cast<int>(Send(this, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), Param(&item)));
}

// The mask holds only LVIF_PARAM, so the null text and the zeros leave the item's text, image and
// state alone.
BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

// A failed read leaves the zeroed lParam, so 0 can mean either stored data of 0 or no such item.
DWORD_PTR CListCtrl::GetItemData(int index) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

// Only the bits in mask change. A state of 0 with mask LVIS_SELECTED deselects the item and keeps
// its focus. An index of -1 applies the change to all items.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(Send(this, LVM_SETITEMSTATE, static_cast<WPARAM>(index), Param(&item)));
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(Send(this, LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask)));
}

// The search excludes the item at index, so -1 starts from the beginning. Feeding each result back
// in visits all matches, until -1 says there are no more.
int CListCtrl::GetNextItem(int index, int flags) const {
    return static_cast<int>(Send(this, LVM_GETNEXTITEM, static_cast<WPARAM>(index), MAKELPARAM(flags, 0)));
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(Send(this, LVM_GETSELECTEDCOUNT));
}

// Returns the previous mark, or -1 if there was none. The mark is where a multiple selection
// starts; moving it selects nothing.
int CListCtrl::SetSelectionMark(int index) {
    return static_cast<int>(Send(this, LVM_SETSELECTIONMARK, 0, index));
}

int CListCtrl::GetSelectionMark() const {
    return static_cast<int>(Send(this, LVM_GETSELECTIONMARK));
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk) {
    return static_cast<BOOL>(Send(this, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
}

int CListCtrl::GetTopIndex() const {
    return static_cast<int>(Send(this, LVM_GETTOPINDEX));
}

int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(Send(this, LVM_GETCOUNTPERPAGE));
}

// Only marks the items from first to last, both included, for repainting; they are drawn when the
// window next paints.
BOOL CListCtrl::RedrawItems(int first, int last) {
    return static_cast<BOOL>(Send(this, LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
}

// The message wants the caller's data in wParam and the function in lParam, the reverse of this
// parameter order. The function receives the items' lParam values and not their indexes, so items
// need useful data before sorting.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(Send(this, LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(Send(this, LVM_HITTEST, 0, Param(info)));
}

// The point is in client coordinates. The result is -1 when no item is hit, and flags, which may
// be null, then tells where the point lies.
int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    LVHITTESTINFO info{};
    info.pt = point;
    const int index = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return index;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(Send(this, LVM_SUBITEMHITTEST, 0, Param(info)));
}

// The rectangle is both input and output: its left field carries the wanted part of the item (an
// LVIR_ code) to the control, which then overwrites the rectangle.
BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT area) const {
    rect->left = static_cast<LONG>(area);
    return static_cast<BOOL>(Send(this, LVM_GETITEMRECT, static_cast<WPARAM>(index), Param(rect)));
}

// Here top carries the column and left the wanted part on the way in, so any earlier contents of
// rect are lost even if the call fails.
BOOL CListCtrl::GetSubItemRect(int index, int subItem, int area, CRect& rect) const {
    rect.top = subItem;
    rect.left = area;
    // Converts to the plain RECT pointer first, because the cast to LPARAM in Param would not
    // adjust a pointer from CRect to RECT.
    RECT* bounds = &rect;
    return static_cast<BOOL>(Send(this, LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), Param(bounds)));
}

BOOL CListCtrl::Scroll(CSize size) {
    return static_cast<BOOL>(Send(this, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
}

// Returns the previous list of that kind, or nullptr. A list view without LVS_SHAREIMAGELISTS
// destroys its image lists along with itself, so the style decides whether a CImageList may go on
// owning the handle.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
    return ListOf(Send(this, LVM_SETIMAGELIST, static_cast<WPARAM>(kind), ListParam(list)));
}

CImageList* CListCtrl::GetImageList(int kind) const {
    return ListOf(Send(this, LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
}

BOOL CListCtrl::SetBkColor(COLORREF color) {
    return static_cast<BOOL>(Send(this, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color)));
}

COLORREF CListCtrl::GetBkColor() const {
    return static_cast<COLORREF>(Send(this, LVM_GETBKCOLOR));
}

BOOL CListCtrl::SetTextBkColor(COLORREF color) {
    return static_cast<BOOL>(Send(this, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color)));
}

BOOL CListCtrl::SetTextColor(COLORREF color) {
    return static_cast<BOOL>(Send(this, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(color)));
}

// The zero in wParam means no mask, so the whole extended style is replaced. To add one bit,
// combine it with GetExtendedStyle first. Returns the previous style.
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(Send(this, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(Send(this, LVM_GETEXTENDEDLISTVIEWSTYLE));
}

// Names the state bits that the program keeps itself; the control asks the parent for them instead
// of storing them.
BOOL CListCtrl::SetCallbackMask(UINT mask) {
    return static_cast<BOOL>(Send(this, LVM_SETCALLBACKMASK, mask));
}

UINT CListCtrl::GetCallbackMask() const {
    return static_cast<UINT>(Send(this, LVM_GETCALLBACKMASK));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Owner-draw messages get the first chance. If ReflectOwnerDraw reports one as handled, the base
// class does not see it; other messages go on to CWnd.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return trm::detail::ReflectOwnerDraw(*this, message, lParam, result) ||
           CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- CTreeCtrl ----

namespace {

// Tree messages answer with an item handle, and a zero reply becomes a null item, meaning failure
// or "no such item".
HTREEITEM ItemOf(LRESULT result) {
    return reinterpret_cast<HTREEITEM>(result);
}

}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_TREEVIEWW, u"", style | WS_CHILD, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW* insert) {
    return ItemOf(Send(this, TVM_INSERTITEMW, 0, Param(insert)));
}

// Both short overloads go through the one with a mask, which builds the structure for the sending
// overload. Only the text is marked as given here.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

// The after argument is either a sibling under parent or one of TVI_FIRST, TVI_LAST and TVI_SORT.
// A parent of null or TVI_ROOT makes a top-level item.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = param;
    return InsertItem(&insert);
}

// Takes the item's whole subtree with it, so handles of its descendants become invalid too.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    return static_cast<BOOL>(Send(this, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::DeleteAllItems() {
    // Deleting the pseudo-item TVI_ROOT empties the tree.
    return DeleteItem(TVI_ROOT);
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(Send(this, TVM_GETCOUNT));
}

BOOL CTreeCtrl::GetItem(TVITEMW* item) const {
    return static_cast<BOOL>(Send(this, TVM_GETITEMW, 0, Param(item)));
}

BOOL CTreeCtrl::SetItem(TVITEMW* item) {
    return static_cast<BOOL>(Send(this, TVM_SETITEMW, 0, Param(item)));
}

// Returns at most 255 characters, as the buffer of 256 includes the terminating null; longer text
// is cut. An item that cannot be read gives an empty string.
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    WCHAR buffer[256] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT | TVIF_HANDLE;
    info.hItem = item;
    info.pszText = buffer;
    info.cchTextMax = 256;
    // Reads through info.pszText and not buffer, because the control may point that field at text
    // stored elsewhere.
    return GetItem(&info) ? CString(info.pszText) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
    TVITEMW info{};
    info.mask = TVIF_TEXT | TVIF_HANDLE;
    info.hItem = item;
    info.pszText = const_cast<LPWSTR>(text);
    return SetItem(&info);
}

// As the structure starts zeroed and the result of GetItem is not checked, 0 can mean stored data
// of 0 or a failed read.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW info{};
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = item;
    GetItem(&info);
    return static_cast<DWORD_PTR>(info.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEMW info{};
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = item;
    info.lParam = static_cast<LPARAM>(data);
    return SetItem(&info);
}

// Both outputs are written even on failure, where they become 0. As 0 is also a valid image index,
// check the return value first.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TVITEMW info{};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    info.hItem = item;
    const BOOL found = GetItem(&info);
    image = info.iImage;
    selectedImage = info.iSelectedImage;
    return found;
}

// Sets both images at once. To change one, read the pair with GetItemImage and pass the other
// back.
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    TVITEMW info{};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    info.hItem = item;
    info.iImage = image;
    info.iSelectedImage = selectedImage;
    return SetItem(&info);
}

// Looks for a first child that really exists in the tree. An item that shows an expand button
// through cChildren but has no children inserted yet gives FALSE.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    return GetChildItem(item) != nullptr;
}

// The message takes the item handle in the memory of the rectangle itself, so it is written over
// the start of rect before the call. FALSE means the item is not visible, for example under a
// collapsed parent, and rect then holds no usable bounds.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return static_cast<BOOL>(Send(this, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), Param(rect)));
}

// The root, child, sibling, parent and selection getters all come through here with a different
// TVGN_ code. Null means there is no such item, which ends a walk over siblings.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    return ItemOf(Send(this, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetNextItem(nullptr, TVGN_ROOT);
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    return GetNextItem(item, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    return GetNextItem(item, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    return GetNextItem(item, TVGN_PREVIOUS);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    return GetNextItem(item, TVGN_PARENT);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return GetNextItem(nullptr, TVGN_CARET);
}

// A null item clears the selection.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    return static_cast<BOOL>(Send(this, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(Send(this, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

// FALSE does not simply mean failure: the control also gives it when no scrolling was needed or
// when it had to expand parents.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    return static_cast<BOOL>(Send(this, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
}

// The point is in client coordinates. Returns null when no item is hit; flags may be null if the
// caller does not need the location.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
    TVHITTESTINFO info{};
    info.pt = point;
    HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const {
    return ItemOf(Send(this, TVM_HITTEST, 0, Param(info)));
}

// Unlike a list view, the tree does not destroy its image lists, so the owner has to keep the list
// alive while the tree uses it and free it later.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
    return ListOf(Send(this, TVM_SETIMAGELIST, static_cast<WPARAM>(kind), ListParam(list)));
}

CImageList* CTreeCtrl::GetImageList(int kind) const {
    return ListOf(Send(this, TVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
}

// ---- CTabCtrl ----

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_TABCONTROLW, u"", style | WS_CHILD, rect, parent, id);
}

// Returns the index of the new tab, or -1 on failure. Tabs from that index on move up by one.
LONG CTabCtrl::InsertItem(int index, TCITEMW* item) {
    return static_cast<LONG>(Send(this, TCM_INSERTITEMW, static_cast<WPARAM>(index), Param(item)));
}

LONG CTabCtrl::InsertItem(int index, LPCWSTR text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(index, &item);
}

LONG CTabCtrl::InsertItem(int index, LPCWSTR text, int image) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return InsertItem(index, &item);
}

BOOL CTabCtrl::DeleteItem(int index) {
    return static_cast<BOOL>(Send(this, TCM_DELETEITEM, static_cast<WPARAM>(index)));
}

BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(Send(this, TCM_DELETEALLITEMS));
}

int CTabCtrl::GetItemCount() const {
    return static_cast<int>(Send(this, TCM_GETITEMCOUNT));
}

BOOL CTabCtrl::GetItem(int index, TCITEMW* item) const {
    return static_cast<BOOL>(Send(this, TCM_GETITEMW, static_cast<WPARAM>(index), Param(item)));
}

BOOL CTabCtrl::SetItem(int index, TCITEMW* item) {
    return static_cast<BOOL>(Send(this, TCM_SETITEMW, static_cast<WPARAM>(index), Param(item)));
}

int CTabCtrl::GetCurSel() const {
    return static_cast<int>(Send(this, TCM_GETCURSEL));
}

// Returns the previous tab, or -1. The control sends no selection-change notification for this
// message, so the caller has to switch the visible page itself.
int CTabCtrl::SetCurSel(int index) {
    return static_cast<int>(Send(this, TCM_SETCURSEL, static_cast<WPARAM>(index)));
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(Send(this, TCM_GETITEMRECT, static_cast<WPARAM>(index), Param(rect)));
}

// Converts in place. With larger TRUE, rect is a display area and becomes the window size needed
// around it; with FALSE, rect is a window rectangle and becomes the display area inside.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) {
    Send(this, TCM_ADJUSTRECT, static_cast<WPARAM>(larger), Param(rect));
}

int CTabCtrl::HitTest(TCHITTESTINFO* info) const {
    return static_cast<int>(Send(this, TCM_HITTEST, 0, Param(info)));
}

CImageList* CTabCtrl::SetImageList(CImageList* list) {
    return ListOf(Send(this, TCM_SETIMAGELIST, 0, ListParam(list)));
}

// ---- CToolTipCtrl ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // TTS_NOPREFIX shows ampersands in the text as they are, and TTS_ALWAYSTIP shows tips even
    // while the owner window is inactive. The caller's style is added to these bits and cannot
    // remove them.
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | style,
                    CRect(), parent, 0);
}

// Builds the identity by which the control finds a tool. A nonzero id is paired with the window
// itself. An id of 0 stands for the whole window: the window handle becomes the id and its parent
// becomes the owner. Adding, deleting and updating share this method so that their identities
// match, provided that the window's parent has not changed in between.
TTTOOLINFOW CToolTipCtrl::ToolInfo(CWnd* window, UINT_PTR id) const {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window ? window->m_hWnd : nullptr;
    tool.uId = id;
    if (id == 0 && window) {
        tool.uFlags = TTF_IDISHWND;
        tool.uId = reinterpret_cast<UINT_PTR>(window->m_hWnd);
        tool.hwnd = ::GetParent(window->m_hWnd);
    }
    return tool;
}

void CToolTipCtrl::Activate(BOOL activate) {
    Send(this, TTM_ACTIVATE, static_cast<WPARAM>(activate));
}

// With both rect and id, the tool is an area in the client coordinates of window, which must not
// be null. With id 0 the tool is the whole window and rect is ignored.
BOOL CToolTipCtrl::AddTool(CWnd* window, LPCWSTR text, LPCRECT rect, UINT_PTR id) {
    TTTOOLINFOW tool = ToolInfo(window, id);
    if (rect && id) {
        tool.rect = *rect;
        tool.hwnd = window->m_hWnd;
    } else if (tool.uFlags & TTF_IDISHWND) {
        // Lets the tooltip watch the window's mouse messages itself. Tools with a nonzero id do
        // not get this flag, so their mouse messages have to arrive through RelayEvent.
        tool.uFlags |= TTF_SUBCLASS;
    }
    // A null text makes the control ask the tool's owner window for the text whenever the tip is
    // about to show.
    tool.lpszText = text ? const_cast<LPWSTR>(text) : LPSTR_TEXTCALLBACKW;
    return static_cast<BOOL>(Send(this, TTM_ADDTOOLW, 0, Param(&tool)));
}

BOOL CToolTipCtrl::AddTool(CWnd* window, UINT textId, LPCRECT rect, UINT_PTR id) {
    CString text;
    text.LoadString(textId);
    // The local string lives until the call returns, which is long enough because the control
    // keeps its own copy of the text.
    return AddTool(window, text.GetString(), rect, id);
}

// Window and id must be the same as in AddTool, or no tool matches and nothing is removed.
void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR id) {
    TTTOOLINFOW tool = ToolInfo(window, id);
    Send(this, TTM_DELTOOLW, 0, Param(&tool));
}

int CToolTipCtrl::GetToolCount() const {
    return static_cast<int>(Send(this, TTM_GETTOOLCOUNT));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR id) {
    TTTOOLINFOW tool = ToolInfo(window, id);
    // Unlike in AddTool, a null text is passed on unchanged and not turned into the callback
    // value.
    tool.lpszText = const_cast<LPWSTR>(text);
    Send(this, TTM_UPDATETIPTEXTW, 0, Param(&tool));
}

void CToolTipCtrl::RelayEvent(MSG* msg) {
    Send(this, TTM_RELAYEVENT, 0, Param(msg));
}

// The zero in wParam is TTDT_AUTOMATIC, which sets three times from one value. A delay of 500 ms
// makes tips appear after 500 ms, stay for 5000 ms and reappear after 100 ms when moving between
// tools.
void CToolTipCtrl::SetDelayTime(UINT delay) {
    Send(this, TTM_SETDELAYTIME, 0, static_cast<LPARAM>(delay));
}

// Setting a width also allows tips of several lines; -1 removes the limit. Returns the previous
// width.
int CToolTipCtrl::SetMaxTipWidth(int width) {
    return static_cast<int>(Send(this, TTM_SETMAXTIPWIDTH, 0, width));
}

void CToolTipCtrl::SetMargin(LPRECT rect) {
    Send(this, TTM_SETMARGIN, 0, Param(rect));
}

void CToolTipCtrl::SetTipBkColor(COLORREF color) {
    Send(this, TTM_SETTIPBKCOLOR, color);
}

void CToolTipCtrl::SetTipTextColor(COLORREF color) {
    Send(this, TTM_SETTIPTEXTCOLOR, color);
}

void CToolTipCtrl::Pop() {
    Send(this, TTM_POP);
}

void CToolTipCtrl::Update() {
    Send(this, TTM_UPDATE);
}

// ---- CToolBarCtrl, CToolBar ----

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateEx(0, TOOLBARCLASSNAMEW, nullptr, style | WS_CHILD, rect, parent, id))
        return FALSE;
    // Tells the control which layout of TBBUTTON the program uses. It has to be sent before any
    // button is added.
    Send(this, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

CImageList* CToolBarCtrl::SetImageList(CImageList* list) {
    return ListOf(Send(this, TB_SETIMAGELIST, 0, ListParam(list)));
}

CImageList* CToolBarCtrl::SetHotImageList(CImageList* list) {
    return ListOf(Send(this, TB_SETHOTIMAGELIST, 0, ListParam(list)));
}

CImageList* CToolBarCtrl::SetDisabledImageList(CImageList* list) {
    return ListOf(Send(this, TB_SETDISABLEDIMAGELIST, 0, ListParam(list)));
}

// Buttons must point to at least count structures.
BOOL CToolBarCtrl::AddButtons(int count, const TBBUTTON* buttons) {
    return static_cast<BOOL>(Send(this, TB_ADDBUTTONSW, static_cast<WPARAM>(count), Param(buttons)));
}

BOOL CToolBarCtrl::InsertButton(int index, const TBBUTTON* button) {
    return static_cast<BOOL>(Send(this, TB_INSERTBUTTONW, static_cast<WPARAM>(index), Param(button)));
}

BOOL CToolBarCtrl::DeleteButton(int index) {
    return static_cast<BOOL>(Send(this, TB_DELETEBUTTON, static_cast<WPARAM>(index)));
}

BOOL CToolBarCtrl::MoveButton(UINT from, UINT to) {
    return static_cast<BOOL>(Send(this, TB_MOVEBUTTON, from, to));
}

int CToolBarCtrl::GetButtonCount() const {
    return static_cast<int>(Send(this, TB_BUTTONCOUNT));
}

BOOL CToolBarCtrl::GetButton(int index, TBBUTTON* button) const {
    return static_cast<BOOL>(Send(this, TB_GETBUTTON, static_cast<WPARAM>(index), Param(button)));
}

// Translates a command id to a position, or -1 if no button has it. Enabling, checking, hiding and
// state calls take the id; deleting, moving, reading and measuring buttons take the position.
int CToolBarCtrl::CommandToIndex(UINT id) const {
    return static_cast<int>(Send(this, TB_COMMANDTOINDEX, id));
}

BOOL CToolBarCtrl::GetButtonInfo(int id, TBBUTTONINFOW* info) const {
    // The message answers with the button's index or -1, so a plain cast would turn index 0 into
    // FALSE and -1 into a true value. The caller fills in cbSize and dwMask first.
    return Send(this, TB_GETBUTTONINFOW, static_cast<WPARAM>(id), Param(info)) >= 0;
}

BOOL CToolBarCtrl::SetButtonInfo(int id, TBBUTTONINFOW* info) {
    return static_cast<BOOL>(Send(this, TB_SETBUTTONINFOW, static_cast<WPARAM>(id), Param(info)));
}

BOOL CToolBarCtrl::EnableButton(int id, BOOL enable) {
    return static_cast<BOOL>(Send(this, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enable, 0)));
}

BOOL CToolBarCtrl::CheckButton(int id, BOOL check) {
    return static_cast<BOOL>(Send(this, TB_CHECKBUTTON, static_cast<WPARAM>(id), MAKELPARAM(check, 0)));
}

BOOL CToolBarCtrl::HideButton(int id, BOOL hide) {
    return static_cast<BOOL>(Send(this, TB_HIDEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(hide, 0)));
}

BOOL CToolBarCtrl::IsButtonEnabled(int id) const {
    return static_cast<BOOL>(Send(this, TB_ISBUTTONENABLED, static_cast<WPARAM>(id)));
}

BOOL CToolBarCtrl::IsButtonChecked(int id) const {
    return static_cast<BOOL>(Send(this, TB_ISBUTTONCHECKED, static_cast<WPARAM>(id)));
}

int CToolBarCtrl::GetState(int id) const {
    return static_cast<int>(Send(this, TB_GETSTATE, static_cast<WPARAM>(id)));
}

// Replaces the whole set of state bits. Passing TBSTATE_CHECKED alone would also disable the
// button, because TBSTATE_ENABLED is then missing.
BOOL CToolBarCtrl::SetState(int id, UINT state) {
    return static_cast<BOOL>(Send(this, TB_SETSTATE, static_cast<WPARAM>(id), MAKELPARAM(state, 0)));
}

BOOL CToolBarCtrl::SetCmdID(int index, UINT id) {
    return static_cast<BOOL>(Send(this, TB_SETCMDID, static_cast<WPARAM>(index), static_cast<LPARAM>(id)));
}

BOOL CToolBarCtrl::SetButtonSize(CSize size) {
    // Width goes in the low word and height in the high word, 16 bits each.
    return static_cast<BOOL>(Send(this, TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}

BOOL CToolBarCtrl::SetBitmapSize(CSize size) {
    return static_cast<BOOL>(Send(this, TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}

BOOL CToolBarCtrl::GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(Send(this, TB_GETITEMRECT, static_cast<WPARAM>(index), Param(rect)));
}

BOOL CToolBarCtrl::GetMaxSize(LPSIZE size) const {
    return static_cast<BOOL>(Send(this, TB_GETMAXSIZE, 0, Param(size)));
}

DWORD CToolBarCtrl::SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(Send(this, TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(style)));
}

void CToolBarCtrl::AutoSize() {
    Send(this, TB_AUTOSIZE);
}

// Changes only which window receives the toolbar's notifications; the parent in the window tree
// stays the same.
void CToolBarCtrl::SetOwner(CWnd* owner) {
    Send(this, TB_SETPARENT, reinterpret_cast<WPARAM>(owner ? owner->m_hWnd : nullptr));
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, CRect, UINT id) {
    // The style argument mixes bar bits and window bits. The CBRS_ part is kept in m_barStyle and
    // removed below, so it does not reach the window as unrelated style bits.
    m_barStyle = style & CBRS_ALL;
    // The CCS_ bits stop the control from moving and sizing itself along its parent's edge and
    // from drawing a divider. The rectangle argument is ignored; the window starts empty.
    DWORD windowStyle = (style & ~CBRS_ALL) | controlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (m_barStyle & CBRS_TOOLTIPS)
        windowStyle |= TBSTYLE_TOOLTIPS;
    return Create(windowStyle, CRect(), parent, id);
}

// Replaces all buttons with one for each id, where id 0 makes a separator. If adding fails, the
// old buttons are gone and those added so far remain.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    // Deletes at position 0 each time, because the remaining buttons move down after a deletion.
    while (GetButtonCount() > 0)
        DeleteButton(0);
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        button.idCommand = static_cast<int>(ids[i]);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = ids[i] ? TBSTYLE_BUTTON : TBSTYLE_SEP;
        // Separators use up no image. For the ids 100, 0, 101 the two buttons get images 0 and 1,
        // so the image strip needs no gap for the separator.
        button.iBitmap = ids[i] ? image++ : 0;
        if (!AddButtons(1, &button))
            return FALSE;
    }
    return TRUE;
}

// Packs the style into the low word and the state into the high word, with the enabled bit
// inverted so that an ordinary enabled button has a high word of 0. TBSTATE_ENABLED is 4 and
// TBSTATE_CHECKED is 1: enabled and checked is 5, stored as 1; disabled is 0, stored as 4. A bad
// index also gives 0, the same as a plain enabled button.
UINT CToolBar::GetButtonStyle(int index) const {
    TBBUTTON button{};
    if (!GetButton(index, &button))
        return 0;
    return static_cast<UINT>(MAKELONG(button.fsStyle, button.fsState ^ TBSTATE_ENABLED));
}

// The button is put back at its place with the new style and state (separators share id 0,
// so the button is addressed by its index).
void CToolBar::SetButtonStyle(int index, UINT style) {
    TBBUTTON button{};
    if (!GetButton(index, &button))
        return;
    button.fsStyle = static_cast<BYTE>(LOWORD(style));
    // The same exclusive-or undoes the inversion in GetButtonStyle: a high word of 4 gives state
    // 0, disabled, and 0 gives 4, enabled.
    button.fsState = static_cast<BYTE>(HIWORD(style) ^ TBSTATE_ENABLED);
    // The other fields of button still hold what GetButton read, so id, image and data survive.
    // Deleting first frees the position, so the insertion at the same index restores the order.
    DeleteButton(index);
    InsertButton(index, &button);
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
    SetBitmapSize(image);
    SetButtonSize(button);
}

// Both flags are ignored: the answer is the total size of the visible buttons and separators, or
// an empty size if the control gives none.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL) {
    SIZE size{};
    GetMaxSize(&size);
    return size;
}
