// VxTreeListCtrl: the rows live here (texts, checks, data, image, level) and are mirrored
// into the list view, which shows them and keeps the selection.
#include "uxctl/vxtreelistctrl.h"

#include <algorithm>
#include <string>

#include "win/controls.h"
#include "win/dialog.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/userdriver.h"

// Keeps a tree as a flat vector in display order, a parent directly before its subtree, with row i
// shown as list view item i. An HTREEITEM is the address of a Row, which stays fixed while the
// vector shifts because m_rows holds unique_ptrs. Methods change the row first and then send the
// list view the messages that show it. WindowProc and the methods that insert, delete, move or
// select open a Batch; when the outermost one closes, CheckSelection tells the parent of a new
// selection. Driver actions enter through WindowProc and end in EditInPlace.
struct VxTreeListCtrl::Row {
    // Identifies the row for CheckSelection, where 0 means no selection. An address would not do,
    // since a new row can get the address of a deleted one.
    UINT serial = 0;
    // Not owned. It does not outlast its target, because DeleteItem removes a parent together with
    // its whole subtree.
    Row* parent = nullptr;
    // 0 for a top-level row, otherwise the parent's level plus 1. SubtreeEnd depends on this, and
    // ShowRow uses it as the indent.
    int level = 0;
    DWORD_PTR data = 0;
    int image = 0;
    std::vector<std::u16string> texts;
    std::vector<int> checks;  // -1: no check box
};

// Calls nest (a method sends messages that come back through WindowProc); the selection is
// compared once, when the outermost call is done and rows and list agree again.
class VxTreeListCtrl::Batch {
public:
    explicit Batch(VxTreeListCtrl& list) : m_list(list) { ++m_list.m_batchDepth; }
    ~Batch() {
        if (--m_list.m_batchDepth == 0)
            m_list.CheckSelection();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    VxTreeListCtrl& m_list;
};

namespace {

constexpr WCHAR kChecked[] = u"\u2611";
constexpr WCHAR kUnchecked[] = u"\u2610";

HTREEITEM Handle(const void* row) {
    return reinterpret_cast<HTREEITEM>(const_cast<void*>(row));
}

bool Number(const trm::DriverArg& arg, int& value) {
    // Nine digits at most keep the value within an int (999999999 against 2147483647). Quoted,
    // empty and signed texts do not count as numbers.
    if (arg.quoted || arg.text.empty() || arg.text.size() > 9)
        return false;
    value = 0;
    for (char16_t ch : arg.text) {
        if (ch < u'0' || ch > u'9')
            return false;
        value = value * 10 + (ch - u'0');
    }
    return true;
}

std::u16string WindowText(HWND window) {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The refusal in the session's language.
LRESULT Refuse(std::string& error, const std::string& english, const std::string& russian) {
    error = PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? russian : english;
    return TRM_ACTION_REFUSED;
}

}  // namespace

VxTreeListCtrl::VxTreeListCtrl() = default;
VxTreeListCtrl::~VxTreeListCtrl() = default;

// ---- Columns ----

int VxTreeListCtrl::InsertColumn(int column, LPCWSTR caption, int format, int width, int subItem, int image,
                                 LPCWSTR) {
    LVCOLUMNW info{};
    // The list view reads only the fields named in the mask: a negative width, a sub-item of -2
    // and an image of 0 each leave theirs out.
    info.mask = LVCF_FMT | LVCF_TEXT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem != -2 ? LVCF_SUBITEM : 0) |
                (image ? LVCF_IMAGE : 0);
    info.fmt = format;
    info.cx = width;
    info.pszText = const_cast<LPWSTR>(caption ? caption : u"");
    info.iSubItem = subItem;
    info.iImage = image;
    const int index = static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info)));
    if (index >= 0) {
        Column added;
        // Decided once, from the width at insertion; ImageColumn relies on it to skip the column.
        added.hidden = width == 0;
        // Placed at the index the list view returned, so that m_columns keeps the order of the
        // list's columns. A refused insertion (-1) adds nothing.
        m_columns.insert(m_columns.begin() + std::min<std::size_t>(index, m_columns.size()), added);
    }
    return index;
}

int VxTreeListCtrl::GetColumnCount() const {
    return static_cast<int>(m_columns.size());
}

void VxTreeListCtrl::SetColumnEditKind(int column, int kind) {
    if (column >= 0 && column < GetColumnCount())
        m_columns[static_cast<std::size_t>(column)].editKind = kind;
}

int VxTreeListCtrl::GetColumnEditKind(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<std::size_t>(column)].editKind
                                                     : VXTL_EDIT_NONE;
}

void VxTreeListCtrl::SetColumnBorder(int column, int style) {
    if (column >= 0 && column < GetColumnCount())
        m_columns[static_cast<std::size_t>(column)].border = style;
}

int VxTreeListCtrl::GetColumnBorder(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<std::size_t>(column)].border : 0;
}

void VxTreeListCtrl::SetColumnTextFormat(int column, int format) {
    if (column >= 0 && column < GetColumnCount())
        m_columns[static_cast<std::size_t>(column)].textFormat = format;
}

int VxTreeListCtrl::GetColumnTextFormat(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<std::size_t>(column)].textFormat : 0;
}

// ---- Behaviour ----

void VxTreeListCtrl::EnableDlgKey(UINT key, UINT secondKey) {
    // Zero stands for no key, and a key already listed is not added twice, so a repeated call
    // changes nothing.
    for (UINT k : {key, secondKey})
        if (k && !IsDlgKey(k))
            m_dlgKeys.push_back(k);
}

BOOL VxTreeListCtrl::IsDlgKey(UINT key) const {
    return std::find(m_dlgKeys.begin(), m_dlgKeys.end(), key) != m_dlgKeys.end();
}

void VxTreeListCtrl::SetSelectionType(const INT record[10]) {
    // The parameter is really a pointer, so the caller must supply all ten values.
    std::copy(record, record + 10, m_selection);
    if (m_hWnd && m_selection[0] != 0)
        SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

void VxTreeListCtrl::SetSelectionType(int type, COLORREF color) {
    const INT record[10] = {type, static_cast<INT>(color), -1, -1, -1, -1, 0, 0, 0, 0};
    SetSelectionType(record);
}

DWORD VxTreeListCtrl::SetExtendedStyle(DWORD style) {
    // A mask of 0 replaces the whole set of extended styles: bits missing from style are cleared,
    // unlike in the masked calls of SetSelectionType and ShowSubItemImage.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}

DWORD VxTreeListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

void VxTreeListCtrl::SetImageList(HIMAGELIST list, int kind) {
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list));
}

// ---- Rows ----

VxTreeListCtrl::Row* VxTreeListCtrl::RowOf(HTREEITEM item) const {
    // Compares addresses and does not dereference the handle, so null, TVI_ROOT or a handle that
    // no present row has gives null.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [item](const std::unique_ptr<Row>& row) { return Handle(row.get()) == item; });
    return found == m_rows.end() ? nullptr : found->get();
}

// A null row gives -1, as m_rows holds no null pointers; callers can therefore pass the result of
// RowOf straight in.
int VxTreeListCtrl::IndexOf(const Row* row) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

// The subtree is the run of deeper rows after index. With levels 0, 1, 2, 1, 0 the end is 3 for
// index 1 and 4 for index 0.
int VxTreeListCtrl::SubtreeEnd(int index) const {
    const int level = m_rows[static_cast<std::size_t>(index)]->level;
    int end = index + 1;
    while (end < GetItemCount() && m_rows[static_cast<std::size_t>(end)]->level > level)
        ++end;
    return end;
}

void VxTreeListCtrl::ShowCell(int index, int column) {
    const Row& row = *m_rows[static_cast<std::size_t>(index)];
    const auto c = static_cast<std::size_t>(column);
    // A check box takes the place of the cell's text, which stays stored in texts. A check of -1,
    // or a column past the end of checks, shows the text.
    const bool check = c < row.checks.size() && row.checks[c] >= 0;
    const std::u16string text = check ? (row.checks[c] ? kChecked : kUnchecked) : c < row.texts.size() ? row.texts[c] : u"";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

int VxTreeListCtrl::ImageColumn() const {
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        if (!m_columns[column].hidden)
            return static_cast<int>(column);
    }
    // Column 0 also stands in when there are no columns yet or all are hidden, so the image then
    // stays with the item itself.
    return 0;
}

// The image in the first shown column: a later one shows it as its sub-item's image, the row's
// own image then being none.
void VxTreeListCtrl::ShowSubItemImage(int index, int image) {
    const int column = ImageColumn();
    if (column == 0)
        return;
    // The list view draws sub-item images only with this style. It is tested on each call because
    // SetExtendedStyle can clear it.
    if (!(GetExtendedStyle() & LVS_EX_SUBITEMIMAGES))
        SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, LVS_EX_SUBITEMIMAGES);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    item.iSubItem = column;
    item.iImage = image;
    SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void VxTreeListCtrl::ShowRow(int index, bool insert) {
    const Row& row = *m_rows[static_cast<std::size_t>(index)];
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
    item.iItem = index;
    // The text goes in empty, as the ShowCell calls below fill each cell and choose between check
    // box and text.
    item.pszText = const_cast<LPWSTR>(u"");
    item.iImage = ImageColumn() == 0 ? row.image : I_IMAGENONE;
    item.iIndent = row.level;
    item.lParam = static_cast<LPARAM>(row.serial);
    SendMessage(insert ? LVM_INSERTITEMW : LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ShowSubItemImage(index, row.image);
    // Covers all columns and not only those with a text, so that after a move no cell keeps what
    // the previous row showed there. A row may also hold texts for columns not inserted yet.
    const int columns = std::max<int>(GetColumnCount(), static_cast<int>(row.texts.size()));
    for (int column = 0; column < std::max(columns, 1); ++column)
        ShowCell(index, column);
}

HTREEITEM VxTreeListCtrl::Insert(Row* parent, int index, int image, DWORD_PTR data) {
    if (!m_hWnd)
        return nullptr;
    Batch batch(*this);
    auto row = std::make_unique<Row>();
    row->serial = m_nextSerial++;
    row->parent = parent;
    row->level = parent ? parent->level + 1 : 0;
    row->image = image;
    row->data = data;
    Row* added = row.get();
    // Must come before ShowRow, which reads the row from m_rows at this index. The caller has to
    // choose an index that keeps each subtree in one piece.
    m_rows.insert(m_rows.begin() + index, std::move(row));
    ShowRow(index, true);
    return Handle(added);
}

HTREEITEM VxTreeListCtrl::InsertItem(HTREEITEM parent, UINT where, int image, DWORD_PTR data) {
    Row* parentRow = nullptr;
    // Null and TVI_ROOT both mean the top level; any other handle must belong to a present row, or
    // nothing is inserted.
    if (parent && parent != TVI_ROOT) {
        parentRow = RowOf(parent);
        if (!parentRow)
            return nullptr;
    }
    // The -1 for the top level makes the first position below come out as 0.
    const int parentIndex = parentRow ? IndexOf(parentRow) : -1;
    if (where == VXTL_INSERT_FIRST)
        return Insert(parentRow, parentIndex + 1, image, data);
    // Any other value of where appends after the parent's last descendant, so the new row becomes
    // the last child.
    return Insert(parentRow, parentRow ? SubtreeEnd(parentIndex) : GetItemCount(), image, data);
}

HTREEITEM VxTreeListCtrl::InsertItemAt(int index, int image, DWORD_PTR data) {
    int topLevel = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_rows[static_cast<std::size_t>(i)]->level == 0 && topLevel++ == index)
            return Insert(nullptr, i, image, data);
    }
    return Insert(nullptr, GetItemCount(), image, data);
}

BOOL VxTreeListCtrl::DeleteItem(HTREEITEM item) {
    const int index = IndexOf(RowOf(item));
    if (index < 0)
        return FALSE;
    // Between the erase and the last message rows and list do not match, so the selection check
    // has to wait for the end of the batch.
    Batch batch(*this);
    const int end = SubtreeEnd(index);
    m_rows.erase(m_rows.begin() + index, m_rows.begin() + end);
    // Each deletion moves the following items up, so the same index is deleted once per row of the
    // subtree.
    for (int i = index; i < end; ++i)
        SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index));
    return TRUE;
}

BOOL VxTreeListCtrl::DeleteAllItems() {
    Batch batch(*this);
    m_rows.clear();
    return m_hWnd ? static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)) : FALSE;
}

int VxTreeListCtrl::GetItemCount() const {
    return static_cast<int>(m_rows.size());
}

int VxTreeListCtrl::GetItemIndex(HTREEITEM item) const {
    return IndexOf(RowOf(item));
}

HTREEITEM VxTreeListCtrl::GetItemByIndex(int index) const {
    return index >= 0 && index < GetItemCount() ? Handle(m_rows[static_cast<std::size_t>(index)].get()) : nullptr;
}

HTREEITEM VxTreeListCtrl::GetChildItem(HTREEITEM item) const {
    if (!item || item == TVI_ROOT)
        return GetItemByIndex(0);
    const int index = IndexOf(RowOf(item));
    if (index < 0 || index + 1 >= GetItemCount())
        return nullptr;
    // A first child can only stand directly after its parent. After a row without children comes a
    // row with another parent, or none.
    const Row* next = m_rows[static_cast<std::size_t>(index) + 1].get();
    return next->parent == RowOf(item) ? Handle(next) : nullptr;
}

HTREEITEM VxTreeListCtrl::GetNextSiblingItem(HTREEITEM item) const {
    const Row* row = RowOf(item);
    if (!row)
        return nullptr;
    // The row after the subtree is a sibling only if it has the same parent. With levels 0, 1, 0,
    // row 1 finds row 2, whose parent is null and not row 0, so there is no next sibling.
    const int next = SubtreeEnd(IndexOf(row));
    if (next >= GetItemCount() || m_rows[static_cast<std::size_t>(next)]->parent != row->parent)
        return nullptr;
    return Handle(m_rows[static_cast<std::size_t>(next)].get());
}

HTREEITEM VxTreeListCtrl::GetParentItem(HTREEITEM item) const {
    const Row* row = RowOf(item);
    return row && row->parent ? Handle(row->parent) : nullptr;
}

// Moves rows [first, end) to stand before row `to` (to < first) and shows the changed range,
// the selection staying on its row.
void VxTreeListCtrl::MoveBlock(int first, int end, int to) {
    Batch batch(*this);
    // Read before the rotation, since GetSelectedItem looks up the list's index in m_rows.
    const HTREEITEM selected = GetSelectedItem();
    // Rows A B C D with to 0, first 2 and end 3 become C A B D. Only the owning pointers move, so
    // handles and parent links stay valid.
    std::rotate(m_rows.begin() + to, m_rows.begin() + first, m_rows.begin() + end);
    for (int i = to; i < end; ++i)
        ShowRow(i, false);
    // The list view keeps its selection by position, so it is cleared on all items (index -1) and
    // set again where the selected row now stands.
    if (selected) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(GetItemIndex(selected)), reinterpret_cast<LPARAM>(&state));
    }
}

BOOL VxTreeListCtrl::MoveItemUp(HTREEITEM item) {
    const Row* row = RowOf(item);
    if (!row)
        return FALSE;
    const int index = IndexOf(row);
    // Going backwards passes over the descendants of the previous sibling until the sibling itself
    // is met. A row of a lower level is the parent, which means the item is already the first
    // child.
    for (int previous = index - 1; previous >= 0; --previous) {
        const Row* other = m_rows[static_cast<std::size_t>(previous)].get();
        if (other->level < row->level)
            return FALSE;
        if (other->parent == row->parent) {
            MoveBlock(index, SubtreeEnd(index), previous);
            return TRUE;
        }
    }
    return FALSE;
}

// Moves the next sibling's whole block up before the item instead of moving the item, because
// MoveBlock only moves rows towards the start.
BOOL VxTreeListCtrl::MoveItemDown(HTREEITEM item) {
    const HTREEITEM next = GetNextSiblingItem(item);
    if (!next)
        return FALSE;
    const int nextIndex = GetItemIndex(next);
    MoveBlock(nextIndex, SubtreeEnd(nextIndex), GetItemIndex(item));
    return TRUE;
}

BOOL VxTreeListCtrl::SetItemText(HTREEITEM item, int column, LPCWSTR text) {
    Row* row = RowOf(item);
    if (!row || column < 0)
        return FALSE;
    const auto c = static_cast<std::size_t>(column);
    if (row->texts.size() <= c)
        row->texts.resize(c + 1);
    row->texts[c] = text ? text : u"";
    // Counts texts set in any cell; EditInPlace compares it to see whether the parent set one
    // during VXTLN_ENDEDIT.
    ++m_textsSet;
    ShowCell(IndexOf(row), column);
    return TRUE;
}

CString VxTreeListCtrl::GetItemText(HTREEITEM item, int column) const {
    const Row* row = RowOf(item);
    const auto c = static_cast<std::size_t>(column);
    // Gives the stored text even where ShowCell shows a check box instead; an unknown item or
    // column gives an empty string.
    return row && column >= 0 && c < row->texts.size() ? CString(row->texts[c]) : CString();
}

BOOL VxTreeListCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    Row* row = RowOf(item);
    if (!row)
        return FALSE;
    row->data = data;
    return TRUE;
}

DWORD_PTR VxTreeListCtrl::GetItemData(HTREEITEM item) const {
    const Row* row = RowOf(item);
    return row ? row->data : 0;
}

BOOL VxTreeListCtrl::SetItemImage(HTREEITEM item, int image) {
    Row* row = RowOf(item);
    if (!row)
        return FALSE;
    row->image = image;
    LVITEMW info{};
    info.mask = LVIF_IMAGE;
    info.iItem = IndexOf(row);
    // With column 0 hidden the item itself gets no image, and ShowSubItemImage puts it in the
    // first shown column.
    info.iImage = ImageColumn() == 0 ? image : I_IMAGENONE;
    SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    ShowSubItemImage(info.iItem, image);
    return TRUE;
}

int VxTreeListCtrl::GetItemImage(HTREEITEM item) const {
    const Row* row = RowOf(item);
    return row ? row->image : -1;
}

BOOL VxTreeListCtrl::SetCheck(HTREEITEM item, int column, BOOL checked) {
    Row* row = RowOf(item);
    if (!row || column < 0)
        return FALSE;
    const auto c = static_cast<std::size_t>(column);
    // Columns passed over get -1, so a first check in column 3 does not give boxes to columns 0 to
    // 2.
    if (row->checks.size() <= c)
        row->checks.resize(c + 1, -1);
    row->checks[c] = checked ? 1 : 0;
    ShowCell(IndexOf(row), column);
    return TRUE;
}

BOOL VxTreeListCtrl::GetCheck(HTREEITEM item, int column) const {
    const Row* row = RowOf(item);
    const auto c = static_cast<std::size_t>(column);
    // FALSE both for an unchecked box and for no box at all; HasCheck tells the two apart.
    return row && column >= 0 && c < row->checks.size() && row->checks[c] > 0;
}

BOOL VxTreeListCtrl::HasCheck(HTREEITEM item, int column) const {
    const Row* row = RowOf(item);
    const auto c = static_cast<std::size_t>(column);
    return row && column >= 0 && c < row->checks.size() && row->checks[c] >= 0;
}

HTREEITEM VxTreeListCtrl::GetSelectedItem() const {
    if (!m_hWnd)
        return nullptr;
    // Starting at -1 finds the first selected item. With none the message returns -1, which
    // GetItemByIndex turns into null.
    const int index = static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return GetItemByIndex(index);
}

BOOL VxTreeListCtrl::SelectItem(HTREEITEM item) {
    // A null item clears the selection and gives TRUE; an unknown handle gives FALSE and leaves
    // the selection as it is.
    const int index = item ? GetItemIndex(item) : -1;
    if (item && index < 0)
        return FALSE;
    Batch batch(*this);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 applies the cleared state to all items, so only the new row ends up selected. The
    // batch keeps the moment without a selection from being reported.
    SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    if (index < 0)
        return TRUE;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    SendMessage(LVM_SETSELECTIONMARK, 0, index);
    return TRUE;
}

BOOL VxTreeListCtrl::EnsureVisible(HTREEITEM item) {
    const int index = GetItemIndex(item);
    return index >= 0 && SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

// ---- Notifications and messages ----

// The rows and columns belong to the window: an object bound again (a dialog run twice) starts
// empty, as its new list does.
void VxTreeListCtrl::Forget() {
    m_rows.clear();
    m_columns.clear();
    // Back to the value for no selection, so that the next window's first selected row is reported
    // as a change.
    m_selectedSerial = 0;
}

// The message is sent synchronously, so text and editor need to live only until it returns. The
// result is the parent's answer, which EditInPlace acts on.
LRESULT VxTreeListCtrl::Notify(UINT code, Row* row, int column, LPCWSTR text, HWND editor) {
    NMVXTREELIST note{};
    note.hdr.hwndFrom = m_hWnd;
    note.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    note.hdr.code = code;
    note.hItem = row ? Handle(row) : nullptr;
    note.iColumn = column;
    note.pszText = text;
    note.hwndEditor = editor;
    return ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

// Runs as a batch of its own, so that the messages it sends do not check again; a parent that
// selects another row while told of a change is told of that one too.
void VxTreeListCtrl::CheckSelection() {
    ++m_batchDepth;
    // The window is tested on each pass because the parent may destroy it while it is being told.
    while (m_hWnd && ::IsWindow(m_hWnd)) {
        Row* selected = RowOf(GetSelectedItem());
        const UINT serial = selected ? selected->serial : 0;
        if (serial == m_selectedSerial)
            break;
        // Stored before the parent is told, so the next pass compares with what was reported. If
        // the parent answers serial 5 by selecting 7, the second pass reports 7 and the third ends
        // the loop.
        m_selectedSerial = serial;
        Notify(VXTLN_SELCHANGED, selected, -1);
    }
    --m_batchDepth;
}

void VxTreeListCtrl::OnClick(LPARAM point) {
    LVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    // Fills iItem and iSubItem; a click outside the items gives -1, for which GetItemByIndex
    // returns null.
    SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    const HTREEITEM item = GetItemByIndex(hit.iItem);
    if (!item || hit.iSubItem < 0)
        return;
    // A check box changes first and the parent is told afterwards, so it can read the new state. A
    // toggle column without a box only notifies and leaves the change to the parent.
    if (HasCheck(item, hit.iSubItem)) {
        SetCheck(item, hit.iSubItem, !GetCheck(item, hit.iSubItem));
        Notify(VXTLN_TOGGLED, RowOf(item), hit.iSubItem);
    } else if (GetColumnEditKind(hit.iSubItem) == VXTL_EDIT_TOGGLE) {
        Notify(VXTLN_TOGGLED, RowOf(item), hit.iSubItem);
    }
}

// The person scrolls a cell the list's room does not show whole (the room a vertical bar may
// leave counted) to its left edge before working in it.
void VxTreeListCtrl::ScrollToCell(int index, int column) {
    // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: the wanted part in left and
    // the column in top.
    RECT cell{LVIR_LABEL, column, 0, 0};
    SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // With a client width of 300 and a bar of 17, a cell from 200 to 290 ends past 283, so the
    // list scrolls by 200 and the cell starts at 0. A negative left scrolls back.
    if (cell.left < 0 || cell.right > client.right - ::GetSystemMetrics(SM_CXVSCROLL))
        SendMessage(LVM_SCROLL, static_cast<WPARAM>(cell.left), 0);
}

// The editor stands over the cell while the person works in it; the parent hears of the
// text when it ends and decides whether the cell takes it.
LRESULT VxTreeListCtrl::EditInPlace(int index, int column, const void* arg, bool choice, std::string& error) {
    const int kind = GetColumnEditKind(column);
    if (kind != (choice ? VXTL_EDIT_CHOICE : VXTL_EDIT_TEXT))
        return Refuse(error, "has no " + std::string(choice ? "choice" : "text") + " editor in column " + std::to_string(column),
                      std::string(choice ? "нет редактора выбора" : "нет текстового редактора") + " в столбце " +
                          std::to_string(column));
    Row* row = m_rows[static_cast<std::size_t>(index)].get();
    RECT cell{LVIR_LABEL, column, 0, 0};
    SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | (choice ? CBS_DROPDOWN | WS_VSCROLL : ES_AUTOHSCROLL);
    HWND editor = ::CreateWindowExW(0, choice ? u"ComboBox" : u"EDIT", GetItemText(Handle(row), column), style,
                                    cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, m_hWnd,
                                    nullptr, nullptr, nullptr);
    const auto& text = *static_cast<const trm::DriverArg*>(arg);
    if (choice) {
        // The parent fills the combo box through hwndEditor and must answer 1; any other answer
        // destroys the editor and refuses the action.
        if (Notify(VXTLN_GETCHOICES, row, column, nullptr, editor) != 1) {
            ::DestroyWindow(editor);
            return Refuse(error, "gave no choices for column " + std::to_string(column),
                          "не дал вариантов для столбца " + std::to_string(column));
        }
        int item = -1;
        const int count = static_cast<int>(::SendMessageW(editor, CB_GETCOUNT, 0, 0));
        if (Number(text, item) && item >= count) {
            ::DestroyWindow(editor);
            return Refuse(error, "has no choice " + std::to_string(item) + " in column " + std::to_string(column),
                          "нет варианта " + std::to_string(item) + " в столбце " + std::to_string(column));
        }
        if (item >= 0)
            ::SendMessageW(editor, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        else
            ::SetWindowTextW(editor, text.text.c_str());
    } else {
        ::SetWindowTextW(editor, text.text.c_str());
    }
    // Read back from the editor, so that a choice selected by its index becomes its text. The
    // editor is gone before the parent hears of the end.
    const std::u16string typed = WindowText(editor);
    ::DestroyWindow(editor);
    // An owner that took the text may show it as it keeps it (a number in its own form): the
    // cell then shows what the owner set rather than what was typed.
    const unsigned textsSet = m_textsSet;
    // An answer of 0 accepts the text. The row is looked up again because the parent may have
    // deleted it during the call.
    if (Notify(VXTLN_ENDEDIT, row, column, typed.c_str()) == 0 && RowOf(Handle(row)) && m_textsSet == textsSet)
        SetItemText(Handle(row), column, typed.c_str());
    return TRM_ACTION_DONE;
}

LRESULT VxTreeListCtrl::DriverAction(WPARAM wParam, LPARAM lParam) {
    const auto& action = *reinterpret_cast<const trm::DriverAction*>(wParam);
    std::string& error = *reinterpret_cast<std::string*>(lParam);
    const bool choice = action.verb == "choice";
    // An edit with another number of arguments goes on to CWnd::WindowProc as not understood,
    // while a choice with a wrong number is refused here.
    if (!choice && !(action.verb == "edit" && action.args.size() == 4))
        return TRM_ACTION_NOTUNDERSTOOD;
    if (action.args.size() != 4)
        return Refuse(error, action.verb + " needs a row, a column and a text", action.verb + " нужны строка, столбец и текст");
    int row = -1;
    int column = -1;
    // Rows are counted from 0 over all levels: with 3 rows, 2 is accepted and 3 is refused.
    if (!Number(action.args[1], row) || row >= GetItemCount())
        return Refuse(error, "has no row '" + trm::ToUtf8(action.args[1].text) + "'", "нет строки '" + trm::ToUtf8(action.args[1].text) + "'");
    if (!Number(action.args[2], column) || column >= GetColumnCount())
        return Refuse(error, "has no column '" + trm::ToUtf8(action.args[2].text) + "'",
                      "нет столбца '" + trm::ToUtf8(action.args[2].text) + "'");
    // Both scrolls come before EditInPlace, which sets the editor on the cell's rectangle as it is
    // at that moment.
    EnsureVisible(GetItemByIndex(row));
    ScrollToCell(row, column);
    return EditInPlace(row, column, &action.args[3], choice, error);
}

// Enter and Esc belong to the list (its editors) unless they were given to the dialog.
UINT VxTreeListCtrl::DlgCode(const MSG* msg, UINT code) const {
    if (!msg || msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE))
        return code;
    // Without these two bits the dialog handles the key itself, Enter as its default button and
    // Esc as Cancel.
    if (IsDlgKey(static_cast<UINT>(msg->wParam)))
        return code & ~static_cast<UINT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    return code | DLGC_WANTMESSAGE;
}

LRESULT VxTreeListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Opened for every message, so that a selection changed by the list view's own mouse or
    // keyboard handling is noticed too, once the outermost message is done.
    Batch batch(*this);
    if (message == WM_TRM_DRIVERACTION) {
        const LRESULT done = DriverAction(wParam, lParam);
        if (done != TRM_ACTION_NOTUNDERSTOOD)
            return done;
    }
    if (message == WM_NCDESTROY)
        Forget();
    // The base class goes first: a click has then been handled by the list view, and for
    // WM_GETDLGCODE the result is the code that DlgCode adjusts.
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_LBUTTONDOWN) {
        CheckSelection();  // the click selected its row before it acts on the cell
        OnClick(lParam);
    }
    if (message == WM_GETDLGCODE)
        return DlgCode(reinterpret_cast<const MSG*>(lParam), static_cast<UINT>(result));
    return result;
}
