// The table control's input: editing a cell with its column's editor, keyboard and mouse
// navigation, row moves by command and by drag and drop.
#include "tablectrl.h"

#include "win/gdi.h"
#include "win/menu.h"
#include "win/window.h"

namespace {

constexpr int kDragTextLimit = 509;

// GetKeyState sets the high bit of a pressed key, which makes the value negative.
bool IsKeyDown(int key) {
    return GetKeyState(key) < 0;
}

// Keys that start an edit of the selected cell (Enter and Delete only without Ctrl).
bool StartsEdit(UINT key) {
    // The range of virtual-key codes runs from digit 0 over the letters to the divide key of the
    // numeric keypad. Punctuation keys of the main keyboard lie above it and start no edit.
    return key == VK_BACK || key == VK_RETURN || key == VK_SPACE || key == VK_DELETE || key == VK_ADD ||
           key == VK_SUBTRACT || (key >= 0x30 && key <= 0x6F);
}

// Keys of an action row that ask RecordAction before editing.
bool IsActionKey(UINT key) {
    return key == VK_RETURN || key == VK_SPACE || key == VK_ADD || key == VK_SUBTRACT;
}

}  // namespace

// ---- Editing ----

int CTableCtrl::RecordAction(int row, int column, int) {
    NotifyParent(kMsgRecordAction, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
    return 0;
}

// Records the cell for OnEndEditProperty, which writes the result there. The two fields are
// private, so an override has to call this version to have them set.
int CTableCtrl::BeforeEdit(int row, int column) {
    m_nEditRow = row;
    m_nEditColumn = column;
    INT allowed = 1;
    // The parent's contract packs the cell into one word.
    NotifyParent(kMsgBeforeEdit, static_cast<WPARAM>((row << 16) + column), reinterpret_cast<LPARAM>(&allowed));
    return allowed;
}

void CTableCtrl::AfterEdit(int row, int column) {
    NotifyParent(kMsgAfterEdit, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

// Asks in a fixed order: the row's action, the read-only bit and the column range, then
// BeforeEdit, and last the column's editor. Each of them can end the attempt.
bool CTableCtrl::StartEdit(UINT key, bool doubleClick) {
    const int row = GetSelectedItem();
    const BYTE attributes = GetRecordAttributes(row);
    if (attributes & kRowAction) {
        if (!doubleClick && !IsActionKey(key))
            return true;
        // A double click passes the column and -1, a key passes column -1 and its code, so an
        // override can tell the two apart.
        const int answer = doubleClick ? RecordAction(row, m_nSelectedColumn, -1)
                                       : RecordAction(row, -1, static_cast<int>(key));
        if (answer)
            return true;
    }
    const int column = m_nSelectedColumn;
    if ((attributes & kRowReadOnly) || column < 0 || column >= CountColumns())
        return true;
    // Read before BeforeEdit, so a change the parent makes to the cell in its handler does not
    // reach the editor.
    const CString text = GetItemText(row, column);
    if (!BeforeEdit(row, column))
        return true;
    // A derived table may pick the column's editor in BeforeEdit, so it is asked for only now.
    CInPlaceEdit* editor = nullptr;
    GetInPlaceEdit(column, editor);
    if (!editor)
        return true;
    // The flag goes first, so that the repaint caused by EraseFrame does not draw the frame again.
    // It stays off until OnEndEditProperty.
    m_bFocusFrame = FALSE;
    EraseFrame(row, column);
    CRect rect;
    GetSubItemRect(row, column, rect);
    // The editor leaves the last pixel column and row of the cell uncovered.
    rect.right -= 1;
    rect.bottom -= 1;
    // A double click and Enter open the editor as it is; other keys are replayed into it.
    const UINT startKey = doubleClick || key == VK_RETURN ? 0 : key;
    // The row's item data travels into the editor as its value and comes back through GetValue
    // when the edit is committed.
    editor->BeginEdit(this, rect, text.GetString(), static_cast<UINT>(GetItemData(row)), startKey);
    return true;
}

// Ends what StartEdit began. An end code other than the three commits leaves text and data alone,
// but the frame returns and AfterEdit runs in either case.
LRESULT CTableCtrl::OnEndEditProperty(WPARAM endCode, LPARAM text) {
    const INT code = static_cast<INT>(endCode);
    if (code == kEditCommit || code == kEditCommitNext || code == kEditCommitPrevious) {
        // Written to the cell stored by BeforeEdit and not to the selected one, since the
        // selection may have moved while the editor was open.
        SetItemText(m_nEditRow, m_nEditColumn, reinterpret_cast<LPCWSTR>(text));
        CInPlaceEdit* editor = nullptr;
        GetInPlaceEdit(m_nEditColumn, editor);
        if (editor) {
            INT ended = 0;
            UINT data = 0;
            LPWSTR result = nullptr;
            editor->GetValue(ended, data, result);
            // The list keeps one data value per row, not per cell, so an edit in any column
            // replaces it.
            SetItemData(m_nEditRow, data);
        }
        // Committing with a step stops at the edges: with five columns, next goes from 3 to 4 and
        // stays at 4. The row does not change.
        if (code == kEditCommitNext && m_nSelectedColumn < CountColumns() - 1)
            ++m_nSelectedColumn;
        if (code == kEditCommitPrevious && m_nSelectedColumn > 0)
            --m_nSelectedColumn;
        if (code != kEditCommit)
            SelectItem(m_nSelectedRow, m_nSelectedColumn);
    }
    // Set before any repaint requested above is handled, so the frame appears at the new cell.
    m_bFocusFrame = TRUE;
    AfterEdit(m_nEditRow, m_nEditColumn);
    return 0;
}

void CTableCtrl::OnNotifyLButtonDblClk(NMHDR*, LRESULT* result) {
    if (GetSelectedItem() >= 0)
        StartEdit(0, true);
    *result = 0;
}

// ---- Keyboard ----

BOOL CTableCtrl::PreTranslateMessage(MSG* msg) {
    // Enter edits a cell; the dialog around the table must not take it for its default button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // The key goes straight to the window named in the message, and returning TRUE ends its
        // handling before the dialog sees it.
        TranslateMessage(msg);
        DispatchMessageW(msg);
        return TRUE;
    }
    return CListCtrl::PreTranslateMessage(msg);
}

// Changes the number and scrolls the cell into view, but leaves the frame to the SelectItem call
// at the end of OnKeyDown. If the next cell ends at 420 and the client area at 400, the list
// scrolls by 20. At the first or last column nothing happens.
void CTableCtrl::MoveSelectedColumn(bool backward) {
    CRect client;
    GetClientRect(&client);
    CRect cell;
    if (backward && m_nSelectedColumn > 0) {
        --m_nSelectedColumn;
        if (GetSubItemRect(GetSelectedItem(), m_nSelectedColumn, cell) && cell.left <= client.left)
            Scroll(CSize(cell.left - 1, 0));
    } else if (!backward && m_nSelectedColumn < CountColumns() - 1) {
        ++m_nSelectedColumn;
        if (GetSubItemRect(GetSelectedItem(), m_nSelectedColumn, cell) && cell.right >= client.right)
            Scroll(CSize(cell.right - client.right, 0));
    }
}

// The Ctrl combinations are tested before StartsEdit, which accepts Enter and Delete as well. Left
// and Right are not passed to the list, which would scroll by itself; Up and Down are, so that it
// follows the selected row.
void CTableCtrl::OnKeyDown(UINT key, UINT, UINT) {
    const bool ctrl = IsKeyDown(VK_CONTROL);
    if (key == VK_TAB || key == VK_LEFT || key == VK_RIGHT) {
        MoveSelectedColumn(key == VK_LEFT || (key == VK_TAB && IsKeyDown(VK_SHIFT)));
        if (key == VK_TAB)
            Default();
    } else if (key == VK_UP || key == VK_DOWN) {
        if (key == VK_UP && m_nSelectedRow > 0)
            --m_nSelectedRow;
        if (key == VK_DOWN && m_nSelectedRow < GetItemCount() - 1)
            ++m_nSelectedRow;
        Default();
    } else if (ctrl && key == VK_RETURN) {
        OnInsertRecord();
        return NotifyParent(kMsgTableChanged);
    } else if (ctrl && key == VK_DELETE) {
        DeleteRecord();
        return NotifyParent(kMsgTableChanged);
    } else if (StartsEdit(key) && GetSelectedItem() >= 0) {
        StartEdit(key, false);
        // Leaves without SelectItem, since an editor may now be open over the cell.
        return;
    } else {
        Default();
    }
    // Selecting the stored cell again erases the old frame and remembers the new position, because
    // the branches above changed only the numbers.
    SelectItem(m_nSelectedRow, m_nSelectedColumn);
    NotifyParent(kMsgTableChanged);
}

// ---- Mouse ----

int CTableCtrl::getCellFromPoint(CPoint point, int& row, int& column) {
    LVHITTESTINFO hit{};
    hit.pt = point;
    if (SubItemHitTest(&hit) < 0 || hit.iItem < 0 || hit.iSubItem < 0)
        return 0;
    row = hit.iItem;
    column = hit.iSubItem;
    return 1;
}

bool CTableCtrl::CellAbove(CPoint point, int row) {
    CRect rect;
    GetItemRect(row, &rect, LVIR_BOUNDS);
    // For a row from 20 to 40 the middle is 30: a point at 29 is in the upper half and drops
    // before the row, one at 30 drops after it.
    return point.y < (rect.top + rect.bottom) / 2;
}

void CTableCtrl::OnLButtonDown(UINT, CPoint point) {
    Default();
    SetFocus();
    int row = -1;
    int column = -1;
    if (!getCellFromPoint(point, row, column))
        return;
    // The first cell of an action row works like a button: a single click runs the action and the
    // selected column stays as it was. A click outside the rows returned above, without a message
    // to the parent.
    if ((GetRecordAttributes(row) & kRowAction) && column == 0) {
        SelectItem(row, -1);
        RecordAction(row, -1, -1);
    } else {
        SelectItem(row, column);
    }
    NotifyParent(kMsgTableChanged);
}

void CTableCtrl::OnRButtonDown(UINT, CPoint point) {
    RightClick(point, this);
}

void CTableCtrl::RightClick(CPoint point, CWnd* menuOwner) {
    // A right click during a drag cancels it, and the row stays where it was.
    if (m_bDragging)
        OnEndDrag(point, 1);
    SetFocus();
    Default();
    int row = -1;
    int column = -1;
    if (!getCellFromPoint(point, row, column))
        return;
    SelectItem(row, column);
    // The parent hears of the new selection before the menu opens, so it can adjust the commands
    // to that row.
    NotifyParent(kMsgTableChanged);
    CWnd* parent = GetParent();
    CMenu* menu = parent ? parent->GetMenu() : nullptr;
    CMenu* popup = menu ? menu->GetSubMenu(1) : nullptr;
    if (!popup)
        return;
    // TrackPopupMenu expects screen coordinates, while mouse messages carry client ones.
    CPoint screen = point;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, menuOwner);
}

void CTableCtrl::OnLButtonUp(UINT, CPoint point) {
    if (m_bDragging)
        OnEndDrag(point, 0);
    Default();
    NotifyParent(kMsgTableChanged);
}

void CTableCtrl::OnVScroll(UINT, UINT, CScrollBar*) {
    // An open editor loses the focus and so ends its edit before the rows move.
    SetFocus();
    Default();
}

void CTableCtrl::OnHScroll(UINT, UINT, CScrollBar*) {
    SetFocus();
    Default();
}

void CTableCtrl::OnColumnClick(NMHDR*, LRESULT* result) {
    *result = 0;
}

// ---- Row moves ----

void CTableCtrl::OnDownRecord() {
    SetFocus();
    const int row = GetSelectedItem();
    // The rows stay in place and their contents change places, so the selection has to follow the
    // record: from row 2 it goes to row 3.
    SwapRecords(row, row + 1);
    SelectItem(row + 1, -1);
    NotifyParent(kMsgTableChanged);
}

void CTableCtrl::OnUpRecord() {
    SetFocus();
    const int row = GetSelectedItem();
    SwapRecords(row - 1, row);
    SelectItem(row - 1, -1);
    NotifyParent(kMsgTableChanged);
}

// Draws the row's texts on the list's background colour into a bitmap. That colour then serves as
// the mask, so only the text follows the mouse. The image belongs to the control until OnEndDrag
// deletes it.
void CTableCtrl::CreateDragImage(int row) {
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    const CSize size(bounds.Width(), bounds.Height() - 1);
    const COLORREF background = GetBkColor();
    CClientDC windowDc(this);
    CDC dc;
    dc.CreateCompatibleDC(&windowDc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&windowDc, size.cx, size.cy);
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect picture(0, 0, size.cx, size.cy);
    dc.FillSolidRect(&picture, background);
    CFont* oldFont = dc.SelectObject(GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    for (int column = 0; column < CountColumns(); ++column) {
        CRect label;
        CListCtrl::GetSubItemRect(row, column, LVIR_LABEL, label);
        // From list coordinates to bitmap coordinates: in a list scrolled so that the row starts
        // at -40, a label at 100 is drawn at 140.
        label.OffsetRect(-bounds.left, -bounds.top);
        label.DeflateRect(2, 0);
        const CString text = GetItemText(row, column).Left(kDragTextLimit);
        dc.DrawText(text, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    dc.SelectObject(oldFont);
    // The bitmap must be out of the context before the image list can read it.
    dc.SelectObject(old);
    m_pDragImage = new CImageList;
    m_pDragImage->Create(size.cx, size.cy, ILC_COLOR24 | ILC_MASK, 1, 0);
    m_pDragImage->Add(&bitmap, background);
}

void CTableCtrl::OnBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* info = reinterpret_cast<const NMLISTVIEW*>(header);
    const int row = info->iItem;
    if (!ValidRow(row) || (GetRecordAttributes(row) & kRowFixed))
        return;
    m_bDragging = TRUE;
    SetFocus();
    // Frame off and repaint at once: the list has to be up to date before the drag image lies over
    // it, or later painting would spoil the picture.
    m_bFocusFrame = FALSE;
    EraseFrame(m_nSelectedRow, m_nSelectedColumn);
    UpdateWindow();
    m_nDragRow = row;
    CreateDragImage(row);
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    // Where inside the row the mouse took hold. Grabbing at (50, 70) a row that starts at (0, 60)
    // gives (50, 10); OnMouseMove subtracts this, so a mouse at (55, 100) puts the image at (50,
    // 90).
    m_dragOffset = CPoint(info->ptAction.x - bounds.left, info->ptAction.y - bounds.top);
    m_pDragImage->BeginDrag(0, CPoint(0, 0));
    CImageList::DragEnter(this, bounds.TopLeft());
    CImageList::DragMove(bounds.TopLeft());
    // With the capture, moves and the button release arrive here even when the mouse has left the
    // table.
    SetCapture();
}

void CTableCtrl::OnMouseMove(UINT, CPoint point) {
    Default();
    if (!m_bDragging)
        return;
    SetCallbackMask(LVIS_FOCUSED | LVIS_SELECTED);
    CImageList::DragMove(CPoint(point.x - m_dragOffset.x, point.y - m_dragOffset.y));
    int row = -1;
    int column = -1;
    // The hit test comes first because it fills `row`, which both CellAbove and CanMove need.
    const bool allowed = getCellFromPoint(point, row, column) && CanMove(m_nDragRow, row, CellAbove(point, row));
    SetCursor(LoadCursorW(nullptr, allowed ? IDC_ARROW : IDC_NO));
}

// Reached with `cancel` 0 when the left button is released and 1 on a right click. Does nothing
// but restore the frame flag if no drag is running.
void CTableCtrl::OnEndDrag(CPoint point, int cancel) {
    m_bFocusFrame = TRUE;
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    ReleaseCapture();
    // The image is hidden first and the drag closed next; only then may the image list be deleted.
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    delete m_pDragImage;
    m_pDragImage = nullptr;
    int row = -1;
    int column = -1;
    // A drop on the dragged row itself or outside the rows moves nothing. Otherwise the half of
    // the row under the mouse decides between before and after.
    if (!cancel && getCellFromPoint(point, row, column) && row != m_nDragRow)
        MoveRecord(m_nDragRow, row, CellAbove(point, row));
}
