// The table control: columns and editors, rows with their attributes and linked data, the
// selected cell and its focus frame, the clipboard and row moves. Keyboard, mouse and drag and
// drop are in tablectrlinput.cpp.
#include "tablectrl.h"

#include <algorithm>

#include "win/gdi.h"
#include "win/window.h"

namespace {

// The cell that last showed the focus frame, shared by every table of the module: only used to
// erase that frame when another cell is selected.
int gLastFrameRow = -1;
int gLastFrameColumn = -1;

// The list background. CreateDragImage reads it back through GetBkColor and makes it the
// transparent colour of the drag image.
constexpr COLORREF kTableBackground = RGB(240, 240, 240);
constexpr COLORREF kFrameColour = RGB(100, 100, 100);
// Pixels of this colour in the bitmap given to SetImageList become transparent.
constexpr COLORREF kImageMask = RGB(192, 192, 192);
constexpr int kImageSize = 12;
// Counts the terminator, so GetColByName compares at most 255 characters of a caption.
constexpr int kCaptionBuffer = 256;
// Cells whose top lies this close to the client top are under the header and get no frame.
constexpr int kHeaderSpace = 16;
// The header draws a caption this far inside each edge of its column.
constexpr int kHeaderCaptionInset = 6;

}  // namespace

// The width a column needs to show `caption` whole in the header `header`'s font.
int CaptionWidth(HWND header, const CString& caption) {
    // Zero sets no minimum, so a column without a caption keeps the width it was asked for.
    if (caption.IsEmpty())
        return 0;
    // WM_GETFONT answers null for a control that uses the system font, hence the fallback font
    // below. A null `header` works too: GetDC then gives the screen's context, so a width can be
    // measured before the list has a window.
    HFONT font = header ? reinterpret_cast<HFONT>(::SendMessageW(header, WM_GETFONT, 0, 0)) : nullptr;
    HDC dc = ::GetDC(header);
    if (!dc)
        return 0;
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(header, dc);
    // The text plus the inset on both sides and one spare pixel: a caption 50 pixels wide needs 50
    // + 2 * 6 + 1 = 63.
    return size.cx + 2 * kHeaderCaptionInset + 1;
}

// The count starts at 1 for the row the object is attached to, and the object deletes itself when
// it reaches 0, so it must have been created with `new`. During MoveRecord the count is 2, and
// removing the old row brings it back to 1.
void TableLinkedData::Release() {
    if (--m_nRefCount <= 0)
        delete this;
}

BEGIN_MESSAGE_MAP(CTableCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnNotifyLButtonDblClk)
    ON_WM_RBUTTONDOWN()
    ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_COMMAND(kCmdMoveDown, OnDownRecord)
    ON_COMMAND(kCmdMoveUp, OnUpRecord)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_COMMAND(kCmdDeleteRecord, OnDeleteRecordCmd)
    ON_COMMAND(kCmdInsertRecord, OnInsertRecordCmd)
    ON_COMMAND(kCmdCutRecord, OnCutRecordCmd)
    ON_COMMAND(kCmdCopyRecord, OnCopyRecordCmd)
    ON_COMMAND(kCmdPasteRecord, OnPasteRecordCmd)
    ON_MESSAGE(kMsgEndEdit, OnEndEditProperty)
END_MESSAGE_MAP()

CTableCtrl::CTableCtrl() = default;

// Rows that are still present give back their objects here. This works on the arrays alone, so it
// does not matter that the window may already be gone.
CTableCtrl::~CTableCtrl() {
    ClearClipboard();
    for (int row = 0; row < m_largeData.GetSize(); ++row)
        ReleaseLargeData(row);
    m_largeData.RemoveAll();
    // Null except while a row is being dragged, since OnEndDrag deletes the image and clears the
    // pointer.
    delete m_pDragImage;
}

void CTableCtrl::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    // Without full row select the list reacts to clicks and drags on the first column's label, not
    // on the other cells of the row.
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The control shows its selection with its own frame only.
    SetCallbackMask(LVIS_FOCUSED | LVIS_SELECTED);
    SetBkColor(kTableBackground);
}

// Left empty because the list paints its rows itself; the framework calls this for an owner-drawn
// list.
void CTableCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// SendMessage returns after the parent has handled the message. BeforeEdit relies on that when it
// passes the address of a local variable, and DeleteItem when it announces a row that is about to
// go.
void CTableCtrl::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam) {
    ::SendMessageW(::GetParent(m_hWnd), message, wParam, lParam);
}

bool CTableCtrl::ValidRow(int row) {
    return row >= 0 && row < GetItemCount();
}

// ---- Columns ----

void CTableCtrl::SetImageList(UINT bitmapId) {
    // Create needs an image list object without a handle, so the images of an earlier call go
    // first.
    if (m_images.GetSafeHandle())
        m_images.DeleteImageList();
    m_images.Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 10, 0);
    CBitmap bitmap;
    bitmap.LoadBitmap(bitmapId);
    m_images.Add(&bitmap, kImageMask);
    CListCtrl::SetImageList(&m_images, LVSIL_SMALL);
    CListCtrl::SetImageList(&m_images, LVSIL_STATE);
    CListCtrl::SetImageList(&m_images, LVSIL_NORMAL);
    if (CHeaderCtrl* header = GetHeaderCtrl(); header && header->GetSafeHwnd())
        header->SetImageList(&m_images);
}

// Returns 1 or 0, not the column's index. A positive width is raised to what the caption needs: 40
// becomes 63 for a caption that needs 63. A width of 0 or less is passed on unchanged, so a column
// can still be hidden.
int CTableCtrl::InsertColumn(int position, int image, LPCWSTR caption, int width, CInPlaceEdit* editor,
                             unsigned long subItem) {
    CString text(caption ? caption : u"");
    LVCOLUMNW column{};
    // Sub-item 0 (what SetHeader passes) lets the list number the column's sub-item itself.
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | (subItem ? LVCF_SUBITEM : 0) | (image >= 0 ? LVCF_IMAGE : 0);
    column.fmt = LVCFMT_LEFT;
    // A shown column is at least as wide as its caption: a caption cut to "..." names nothing.
    CHeaderCtrl* header = GetSafeHwnd() ? GetHeaderCtrl() : nullptr;
    column.cx = width > 0 ? std::max(width, CaptionWidth(header ? header->GetSafeHwnd() : nullptr, text)) : width;
    column.pszText = const_cast<LPWSTR>(text.GetString());
    column.iSubItem = static_cast<int>(subItem);
    column.iImage = image;
    const int index = CListCtrl::InsertColumn(position, &column);
    if (index < 0)
        return 0;
    // m_editors holds one slot per column in the same order. The slot goes to the index the list
    // reports, because the list may place a column elsewhere than at `position`, for instance when
    // that lies past the end. A null editor takes a slot as well.
    m_editors.InsertAt(index, editor);
    return 1;
}

int CTableCtrl::AddColumn(int image, LPCWSTR caption, int width, CInPlaceEdit* editor, unsigned long subItem) {
    return InsertColumn(CountColumns(), image, caption, width, editor, subItem);
}

// Deletes from the last column to the first, so the indexes still to be visited do not shift. The
// editors themselves are not deleted, just the pointers to them.
void CTableCtrl::RemoveHeader() {
    for (int column = CountColumns() - 1; column >= 0; --column)
        DeleteColumn(column);
    m_editors.RemoveAll();
}

BOOL CTableCtrl::RemoveColumn(int column) {
    // The deletion is the last part of the condition, so the editor slot goes only after the list
    // has really dropped the column, and the two stay in step.
    if (column < 0 || column >= m_editors.GetSize() || !DeleteColumn(column))
        return FALSE;
    m_editors.RemoveAt(column, 1);
    return TRUE;
}

// `caption` must have room for 255 characters including the terminator. On failure the result is 0
// and `image`, `width` and `editor` keep their values.
int CTableCtrl::GetColumn(int column, int& image, LPWSTR caption, int& width, CInPlaceEdit*& editor) {
    LVCOLUMNW info{};
    info.mask = LVCF_IMAGE | LVCF_TEXT | LVCF_WIDTH;
    info.pszText = caption;
    info.cchTextMax = 255;
    if (column < 0 || column >= m_editors.GetSize() || !CListCtrl::GetColumn(column, &info))
        return 0;
    image = info.iImage;
    width = info.cx;
    editor = m_editors.GetAt(column);
    return 1;
}

int CTableCtrl::GetColumnName(int column, LPWSTR buffer, int size) {
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer;
    info.cchTextMax = size;
    return column >= 0 && CListCtrl::GetColumn(column, &info) ? 1 : 0;
}

// The comparison is exact and the first of several equal captions wins. A null `caption` counts as
// empty and so finds the first column without a caption; -1 means no match.
int CTableCtrl::GetColByName(LPCWSTR caption) {
    const TrmStringW wanted(caption ? caption : u"");
    for (int column = 0; column < CountColumns(); ++column) {
        WCHAR name[kCaptionBuffer] = {};
        if (GetColumnName(column, name, kCaptionBuffer) && TrmStringW(name) == wanted)
            return column;
    }
    return -1;
}

// Adds to the columns already there; call RemoveHeader first to replace them.
void CTableCtrl::SetHeader(const COLUMNCAPTION* columns, int count) {
    for (int i = 0; i < count; ++i)
        AddColumn(columns[i].image, columns[i].caption, columns[i].width, columns[i].editor, 0);
}

// Asks the header each time instead of keeping a count, so the answer follows each insertion and
// deletion. Without a header control it is 0, and loops over the columns do nothing.
int CTableCtrl::CountColumns() {
    CHeaderCtrl* header = GetHeaderCtrl();
    return header && header->GetSafeHwnd() ? header->GetItemCount() : 0;
}

void CTableCtrl::SetInPlaceEdit(int column, CInPlaceEdit* editor) {
    if (column >= 0 && column < m_editors.GetSize())
        m_editors.SetAt(column, editor);
}

void CTableCtrl::GetInPlaceEdit(int column, CInPlaceEdit*& editor) {
    editor = column >= 0 && column < m_editors.GetSize() ? m_editors.GetAt(column) : nullptr;
}

// ---- Rows ----

void CTableCtrl::SetItemImage(int row, int image) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    SetItem(&item);
}

int CTableCtrl::GetItemImage(int row) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    return GetItem(&item) ? item.iImage : -1;
}

// A row out of range answers 0, which reads as a row without restrictions; callers that need a
// real row must check it themselves.
unsigned char CTableCtrl::GetRecordAttributes(int row) {
    return row >= 0 && row < m_attributes.GetSize() ? m_attributes.GetAt(row) : 0;
}

void CTableCtrl::SetRecordAttributes(int row, unsigned char attributes) {
    if (row >= 0 && row < m_attributes.GetSize())
        m_attributes.SetAt(row, attributes);
}

unsigned int CTableCtrl::GetRecordLinkedData(int row) {
    return row >= 0 && row < m_linkedData.GetSize() ? m_linkedData.GetAt(row) : 0;
}

TableLinkedData* CTableCtrl::GetRecordLinkedLargeData(int row) {
    return row >= 0 && row < m_largeData.GetSize() ? m_largeData.GetAt(row) : nullptr;
}

// The row takes over the caller's reference to `large`: the count is not raised here, and
// ReleaseLargeData gives the reference back when the row goes. One bounds check is enough for both
// arrays, because m_attributes, m_linkedData and m_largeData have the same length.
void CTableCtrl::SetRecordLinkedData(int row, unsigned int data, TableLinkedData* large) {
    if (row < 0 || row >= m_linkedData.GetSize())
        return;
    m_linkedData.SetAt(row, data);
    m_largeData.SetAt(row, large);
}

void CTableCtrl::ReleaseLargeData(int row) {
    if (TableLinkedData* large = m_largeData.GetAt(row))
        large->Release();
    // Clearing the slot keeps a second call for the same row from releasing the object twice.
    m_largeData.SetAt(row, nullptr);
}

int CTableCtrl::InsertItem(int row, int image, LPCWSTR text) {
    // The list puts a row past the end at the end; the new row is selected where it went.
    row = std::min(std::max(row, 0), GetItemCount());
    const int index = InsertRowKeepingSelection(row, image, text);
    // Column -1 keeps the selected column, so the frame moves to the new row within the same
    // column.
    SelectItem(row, -1);
    return index;
}

// Both insertion paths end here, and the three per-row arrays grow here, so a row added around
// this method would leave them out of step with the list. With `image` -1 the image flag is left
// out and no image is set.
int CTableCtrl::InsertRowKeepingSelection(int row, int image, LPCWSTR text) {
    row = std::min(std::max(row, 0), GetItemCount());
    LVITEMW item{};
    item.mask = LVIF_TEXT | (image != -1 ? LVIF_IMAGE : 0);
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(text ? text : u"");
    item.iImage = image;
    const int index = CListCtrl::InsertItem(&item);
    // The arrays grow only after the list has accepted the row, and at the index it reports. With
    // row 3 selected, an insertion at 2 or at 3 makes the selection 4, while one at 4 leaves it at
    // 3.
    if (index >= 0) {
        m_attributes.InsertAt(index, 0);
        m_linkedData.InsertAt(index, 0);
        m_largeData.InsertAt(index, nullptr);
        // The selected cell stays on its record.
        if (index <= m_nSelectedRow)
            ++m_nSelectedRow;
    }
    return index;
}

// The parent hears of the deletion first, while the row's texts and linked data can still be read.
// The array entries go before the list's own row, and the attached object is released on the way.
BOOL CTableCtrl::DeleteItem(int row) {
    if (!ValidRow(row))
        return FALSE;
    NotifyParent(kMsgRecordDeleting, static_cast<WPARAM>(row), static_cast<LPARAM>(GetRecordLinkedData(row)));
    m_attributes.RemoveAt(row, 1);
    m_linkedData.RemoveAt(row, 1);
    ReleaseLargeData(row);
    m_largeData.RemoveAt(row, 1);
    // The selection stays on its record: with row 5 selected, deleting row 2 selects 4. When the
    // selected row itself goes, the number stays and now means the next record; if there is none,
    // GetSelectedItem turns it into -1.
    if (row < m_nSelectedRow)
        SelectItem(m_nSelectedRow - 1, -1);
    return CListCtrl::DeleteItem(row);
}

int CTableCtrl::InsertRecord(int before) {
    const int selected = GetSelectedItem();
    // With row 2 selected the new row becomes 2 if `before` is set and 3 otherwise. Without a
    // selection it becomes row 0.
    int position = selected < 0 ? 0 : (before ? selected : selected + 1);
    position = std::min(position, GetItemCount());
    const int row = InsertItem(position, m_nDefaultImage, u"");
    if (row < 0)
        return row;
    for (int column = 0; column < CountColumns(); ++column)
        SetItemText(row, column, u"");
    SelectItem(row, -1);
    return row;
}

int CTableCtrl::OnInsertRecord() {
    // The limit is compared as unsigned, so a limit of -1 given to SetLengthLimit turns into the
    // largest unsigned value and in practice sets no limit.
    if (static_cast<unsigned int>(GetItemCount()) >= m_nLengthLimit)
        return -1;
    // Taking the focus ends an open edit while its row number is still right. The editor's text is
    // written to m_nEditRow, which would mean another record once a row is inserted above it.
    SetFocus();
    const int row = InsertRecord(0);
    if (row == -1)
        return -1;
    NotifyParent(kMsgRecordInserted, static_cast<WPARAM>(row));
    NotifyParent(kMsgTableChanged);
    return row;
}

void CTableCtrl::OnInsertRecordCmd() {
    OnInsertRecord();
}

// The selection moves to the record that followed, or to the new last row: after deleting row 4 of
// five rows, row 3 is selected. Deleting the single row leaves -1. Without a selection DeleteItem
// does nothing, but the parent is still notified.
void CTableCtrl::DeleteRecord() {
    SetFocus();
    const int row = GetSelectedItem();
    DeleteItem(row);
    SelectItem(std::min(row, GetItemCount() - 1), -1);
    NotifyParent(kMsgTableChanged);
}

// Exchanges the contents of two rows; the rows themselves and the selection stay, so the caller
// moves the selection. Answers 0 and changes nothing if the rows are the same, one does not exist
// or either is fixed.
int CTableCtrl::SwapRecords(int first, int second) {
    if (first == second || !ValidRow(first) || !ValidRow(second) ||
        ((GetRecordAttributes(first) | GetRecordAttributes(second)) & kRowFixed))
        return 0;
    const DWORD_PTR data = GetItemData(first);
    SetItemData(first, GetItemData(second));
    SetItemData(second, data);
    const int image = GetItemImage(first);
    SetItemImage(first, GetItemImage(second));
    SetItemImage(second, image);
    for (int column = 0; column < CountColumns(); ++column) {
        const CString text = GetItemText(first, column);
        SetItemText(first, column, GetItemText(second, column));
        SetItemText(second, column, text);
    }
    const BYTE attributes = m_attributes.GetAt(first);
    m_attributes.SetAt(first, m_attributes.GetAt(second));
    m_attributes.SetAt(second, attributes);
    const unsigned int linked = m_linkedData.GetAt(first);
    m_linkedData.SetAt(first, m_linkedData.GetAt(second));
    m_linkedData.SetAt(second, linked);
    // The two pointers change places and each object still has one row, so the reference counts
    // stay as they are.
    TableLinkedData* large = m_largeData.GetAt(first);
    m_largeData.SetAt(first, m_largeData.GetAt(second));
    m_largeData.SetAt(second, large);
    return 1;
}

// Copies the record to a new row and then deletes the old one. Here the target alone is tested for
// kRowFixed; OnBeginDrag turns away a fixed row before it can be dragged.
void CTableCtrl::MoveRecord(int from, int to, int before) {
    if (!ValidRow(from) || !ValidRow(to) || (GetRecordAttributes(to) & kRowFixed))
        return;
    const int index = to + (before ? 0 : 1);
    if (index == from)
        return;
    // Sent before anything changes. The deletion of the old row below also sends
    // kMsgRecordDeleting, with the linked data the new row now carries, so a parent can use this
    // message to tell a move from a real deletion.
    NotifyParent(kMsgRecordMoving, static_cast<WPARAM>(from), static_cast<LPARAM>(index));
    const int image = GetItemImage(from);
    // I_IMAGENONE stands in for a negative image because InsertRowKeepingSelection drops the image
    // flag for -1.
    const int row = InsertItem(index, image < 0 ? I_IMAGENONE : image, u"");
    if (row < 0)
        return;
    // An insertion at or above the old row pushes it down. Moving row 3 before row 1 inserts at 1,
    // so the old row is now 4. Moving row 1 after row 3 inserts at 4, and the old row stays 1.
    if (row <= from)
        ++from;
    SetItemData(row, GetItemData(from));
    m_attributes.SetAt(row, m_attributes.GetAt(from));
    m_linkedData.SetAt(row, m_linkedData.GetAt(from));
    // The object now belongs to both rows until the old one goes.
    if (TableLinkedData* large = m_largeData.GetAt(from)) {
        ++large->m_nRefCount;
        m_largeData.SetAt(row, large);
    }
    for (int column = 0; column < CountColumns(); ++column)
        SetItemText(row, column, GetItemText(from, column));
    // Selecting first lets DeleteItem correct the number: in a move from 1 to after 3, row 4 is
    // selected and becomes 3 once row 1 is gone.
    SelectItem(row, -1);
    DeleteItem(from);
}

// The base accepts any target. OnMouseMove asks this during a drag to choose the cursor.
int CTableCtrl::CanMove(int, int, int) {
    return 1;
}

// ---- Clipboard ----

void CTableCtrl::ClearClipboard() {
    // The copied image and linked number are left behind, but m_bClipboardFilled guards them.
    m_clipboardTexts.RemoveAll();
    m_bClipboardFilled = false;
}

// Takes the texts, the image and the linked number, but not the attributes, the item data or the
// attached object. An invalid row leaves the earlier copy in place.
void CTableCtrl::CopyRecord(int row) {
    if (!ValidRow(row))
        return;
    ClearClipboard();
    for (int column = 0; column < CountColumns(); ++column)
        m_clipboardTexts.Add(TrmStringW(GetItemText(row, column).GetString()));
    m_nClipboardImage = GetItemImage(row);
    m_nClipboardData = GetRecordLinkedData(row);
    m_bClipboardFilled = true;
}

void CTableCtrl::PasteRecord(int row) {
    if (!m_bClipboardFilled)
        return;
    // An empty table has no selected row, so the record becomes its first one. Otherwise the row
    // must exist, and the pasted record takes its place and pushes it down.
    if (GetItemCount() == 0)
        row = 0;
    else if (!ValidRow(row))
        return;
    const int inserted = InsertItem(row, m_nClipboardImage, u"");
    if (inserted < 0)
        return;
    for (int column = 0; column < m_clipboardTexts.GetSize(); ++column)
        SetItemText(inserted, column, m_clipboardTexts.GetAt(column).GetString());
    // No object is attached, so a pasted row never shares one with the row it was copied from.
    SetRecordLinkedData(inserted, m_nClipboardData, nullptr);
}

void CTableCtrl::CutRecord(int row) {
    if (!ValidRow(row))
        return;
    // The copy has to come first, since DeleteItem removes what it reads.
    CopyRecord(row);
    DeleteItem(row);
}

void CTableCtrl::OnCutRecord() {
    SetFocus();
    CutRecord(GetSelectedItem());
    NotifyParent(kMsgTableChanged);
}

void CTableCtrl::OnCopyRecord() {
    SetFocus();
    CopyRecord(GetSelectedItem());
    NotifyParent(kMsgTableChanged);
}

void CTableCtrl::OnPasteRecord() {
    SetFocus();
    PasteRecord(GetSelectedItem());
    NotifyParent(kMsgTableChanged);
}

// ---- Selection and the focus frame ----

int CTableCtrl::SelectItem(int row, int column) {
    // Nothing is drawn here. Invalidating the old cell leads to a WM_PAINT, and WindowProc then
    // draws the frame at the new selection.
    if (gLastFrameRow >= 0 && gLastFrameColumn >= 0)
        EraseFrame(gLastFrameRow, gLastFrameColumn);
    m_nSelectedRow = std::max(row, -1);
    if (column >= 0)
        m_nSelectedColumn = column;
    // The selection is stored even if it names no existing cell; the result is then 0 and the
    // remembered frame position stays as it was.
    if (m_nSelectedRow < 0 || m_nSelectedRow >= GetItemCount() || m_nSelectedColumn < 0 ||
        m_nSelectedColumn >= CountColumns())
        return 0;
    gLastFrameRow = m_nSelectedRow;
    gLastFrameColumn = m_nSelectedColumn;
    return 1;
}

// Also a correction: a stored row that no longer exists is forgotten, not just reported as -1.
// GetSelectedCell returns the stored numbers unchecked.
int CTableCtrl::GetSelectedItem() {
    if (ValidRow(m_nSelectedRow))
        return m_nSelectedRow;
    m_nSelectedRow = -1;
    return -1;
}

void CTableCtrl::GetSelectedCell(int& row, int& column) const {
    row = m_nSelectedRow;
    column = m_nSelectedColumn;
}

int CTableCtrl::GetSubItemRect(int row, int column, CRect& rect) {
    if (!ValidRow(row) || column < 0 || column >= CountColumns() ||
        !CListCtrl::GetSubItemRect(row, column, LVIR_BOUNDS, rect))
        return 0;
    // The list answers the whole row for column 0.
    if (column == 0)
        rect.right = rect.left + GetColumnWidth(0);
    return 1;
}

int CTableCtrl::GetDrawBoundingRect(CRect& rect, int row, int column) {
    if (!GetSubItemRect(row, column, rect))
        return 0;
    rect.left += 1;
    rect.right += 1;
    CRect client;
    GetClientRect(&client);
    // Row positions are measured from the client top, which the header covers. With the client top
    // at 0, a cell whose top is at 16 gets no frame and one at 17 does.
    return rect.top > client.top + kHeaderSpace ? 1 : 0;
}

void CTableCtrl::EraseFrame(int row, int column) {
    CRect rect;
    if (!GetSubItemRect(row, column, rect))
        return;
    // The frame's rectangle (shifted one pixel right) grown one pixel to the left and top.
    rect.right += 1;
    rect.top -= 1;
    InvalidateRect(&rect, TRUE);
}

void CTableCtrl::DrawFocusFrame() {
    CRect rect;
    if (!GetDrawBoundingRect(rect, m_nSelectedRow, m_nSelectedColumn))
        return;
    rect.top += 1;
    CClientDC dc(this);
    CPen pen(PS_DASH, 2, kFrameColour);
    CPen* oldPen = dc.SelectObject(&pen);
    // The hollow brush keeps Rectangle from painting over the cell's text.
    const HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
    dc.Rectangle(&rect);
    // The pen must leave the context before it is destroyed, and it goes before `dc` because it
    // was declared later.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

LRESULT CTableCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list paints first, otherwise it would cover the frame. The window may be gone after this
    // call, so m_hWnd is tested again below.
    const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
    if (message == WM_PAINT && m_bFocusFrame && m_hWnd)
        DrawFocusFrame();
    return result;
}

void CTableCtrl::OnClose() {
    Default();
}

void CTableCtrl::OnDestroy() {
    // Runs while the window and its rows still exist, so an override can still read them.
    Finish();
    CListCtrl::OnDestroy();
}
