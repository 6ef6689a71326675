// The list view "SysListView32": rows of items with sub-items in columns (the report view;
// the other views show the same rows as a single column), item data, states and selection,
// images, check boxes, owner draw, hit tests and item rectangles, scrolling, label editing,
// and the LVN_/NM_ notifications of a real list view, in its order. Its header is a
// "SysHeader32" child whose notifications it forwards to its own parent. With LVS_EX_LABELTIP
// a cell's text or a column's caption cut where it is drawn shows whole in a tip when the mouse
// rests on it.
#include <algorithm>
#include <utility>
#include <vector>

#include "commctrlimpl.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// Row positions start below this many pixels in a report with column headers. HeaderHeight gives 0
// in the other cases, and RowTop, HitTest and PageRows all take their offset from it, so drawing
// and hit testing agree.
constexpr int kHeaderHeight = 19;
constexpr int kTextHeight = 13;
// Room kept around a label's text. DrawCellText spends 4 pixels of it on the left and 2 on the
// right, CellTip subtracts the same 6 to tell whether a text is cut, and SetColumnWidth adds it
// twice to the widest text.
constexpr int kLabelMargin = 6;
constexpr int kCheckWidth = 16;
constexpr int kLineWidth = 8;  // a scroll bar's arrow moves the columns by as much

// One row. The three vectors are indexed by sub-item and grow together in Grow, so the size of
// texts also tells the size of the other two; a row may hold fewer entries than the list has
// columns.
struct Item {
    std::vector<std::u16string> texts;  // by sub-item
    // True where the text is not stored but asked of the parent each time it is needed; the entry
    // in texts is then empty.
    std::vector<bool> callbackText;
    std::vector<int> images;  // by sub-item
    LPARAM param = 0;
    // LVIS_ bits, with the state image's number from bit 12 up. With check boxes number 1 is
    // unchecked and 2 is checked, so 0x2003 is a checked row that is selected (2) and focused (1).
    UINT state = 0;
    int indent = 0;
};

// A column is known by its index in ListState::columns, which is also its item index in the
// header. That index differs from the sub-item it shows and from its place on the screen, which
// the header keeps.
struct Column {
    int subItem = 0;
    int fmt = LVCFMT_LEFT;
    int width = 0;
    std::u16string text;
    int image = -1;
};

struct ListState : trm::WindowState {
    std::vector<Item> items;
    std::vector<Column> columns;
    HWND header = nullptr;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE. The lists belong to whoever set them:
    // the control swaps the handles and does not destroy them.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    DWORD exStyle = 0;
    COLORREF background = GetSysColor(COLOR_WINDOW);
    COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF textBackground = GetSysColor(COLOR_WINDOW);
    UINT callbackMask = 0;
    // The row from which a Shift click selects, -1 for none. It is an index, so inserting or
    // deleting rows above it has to shift it.
    int selectionMark = -1;
    int top = 0;         // first visible row
    int scrollX = 0;     // pixels scrolled to the right
    // Above 0 only for an owner-drawn list, where Measure stores the owner's answer; otherwise
    // ItemHeight works the height out on each call.
    int itemHeight = 0;  // 0: not measured yet
    HFONT font = nullptr;
    bool focused = false;
    // A left press on a row, until it is released or becomes a drag.
    int pressedRow = -1;
    POINT pressPoint{};
    bool pressedRight = false;
    bool clickPending = false;  // a press whose release is a click (a double click's is not)
    // The label tip: the tip window, the window and place of the cut text it stands for, and it.
    HWND tip = nullptr;
    // Null while no tool is registered with the tip, which is how StandFor knows whether there is
    // an old one to remove.
    HWND tipOver = nullptr;
    RECT tipPlace{};
    std::u16string tipText;
    // Label editing.
    HWND editor = nullptr;
    int editRow = -1;
    // The edit control's own procedure, replaced by EditorProc when the editor opens and called by
    // it for what it does not handle itself.
    WNDPROC editorProc = nullptr;
};

ListState& State(HWND list) {
    return ControlState<ListState>(list);
}

int Count(const ListState& state) {
    return static_cast<int>(state.items.size());
}

bool Report(HWND list) {
    return (StyleOf(list) & LVS_TYPEMASK) == LVS_REPORT;
}

// Asked for every row a change touches: the style is read once.
int HeaderHeight(HWND list) {
    const DWORD style = StyleOf(list);
    return (style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0;
}

// Gives 0 when there is no image list to measure, so callers can add the width without testing the
// handle first.
int ImageWidth(HIMAGELIST images) {
    int width = 0;
    int height = 0;
    return ImageList_GetIconSize(images, &width, &height) ? width : 0;
}

int ImageHeight(HIMAGELIST images) {
    int width = 0;
    int height = 0;
    return ImageList_GetIconSize(images, &width, &height) ? height : 0;
}

// Rows are as high as the text and the small images need, or as the owner measured them.
int ItemHeight(HWND, ListState& state) {
    if (state.itemHeight > 0)
        return state.itemHeight;
    return std::max({kTextHeight + 4, ImageHeight(state.images[LVSIL_SMALL]) + 1,
                     ImageHeight(state.images[LVSIL_STATE]) + 1});
}

// Asks the owner of an owner-drawn list for its row height. It has to run again when something the
// height rests on changes, as it does after a new font, image list or size.
void Measure(HWND list, ListState& state) {
    // Cleared first, so that the ItemHeight call below offers the owner the natural height and not
    // its own earlier answer.
    state.itemHeight = 0;
    if (!(StyleOf(list) & LVS_OWNERDRAWFIXED))
        return;
    MEASUREITEMSTRUCT measure{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(list)), 0, 0,
                              static_cast<UINT>(ItemHeight(list, state)), 0};
    SendMessageW(GetParent(list), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    // At least 1, because HitTest, PageRows and LVM_SCROLL divide by the row height.
    state.itemHeight = std::max(1, static_cast<int>(measure.itemHeight));
}

RECT ViewOf(HWND list, ListState& state);

void LayoutHeader(HWND list, ListState& state) {
    if (!state.header)
        return;
    const RECT client = ViewOf(list, state);
    const int height = HeaderHeight(list);
    ShowWindow(state.header, height ? SW_SHOWNA : SW_HIDE);
    // The header is moved left by the scrolled distance and widened by as much, so its right end
    // stays at the edge of the view. With a view 200 wide and scrollX 50 it sits at -50 and is 250
    // wide.
    SetWindowPos(state.header, nullptr, -state.scrollX, 0, client.right + state.scrollX, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Column left edges in display order (the header's order), scrolled.
std::vector<int> ColumnOrder(const ListState& state) {
    // The entries are column indexes from left to right: {2, 0, 1} means that column 2 is drawn
    // first. Index order is the starting value, kept when the header cannot be asked.
    std::vector<int> order(state.columns.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The header is asked only while it has as many items as the list has columns. The counts
    // differ for a moment while a column is added or deleted, since the list's own vector changes
    // first, and the array must match the number asked for.
    if (state.header && order.size() == static_cast<std::size_t>(SendMessageW(state.header, HDM_GETITEMCOUNT, 0, 0)))
        SendMessageW(state.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

// Finds the horizontal extent of a column in client coordinates, scrolling included. It returns
// false and leaves left and right alone for a column that does not exist; outside the report view
// only column 0 exists.
bool ColumnSpan(HWND list, const ListState& state, int column, int& left, int& right) {
    if (!Report(list)) {
        if (column != 0)
            return false;
        RECT client;
        GetClientRect(list, &client);
        left = -state.scrollX;
        right = client.right;
        return true;
    }
    // Walks the columns as displayed, adding up widths. With widths 100 and 50, order {1, 0} and
    // scrollX 20, column 1 spans -20 to 30 and column 0 spans 30 to 130.
    int x = -state.scrollX;
    for (int index : ColumnOrder(state)) {
        const int width = state.columns[static_cast<std::size_t>(index)].width;
        if (index == column) {
            left = x;
            right = x + width;
            return true;
        }
        x += width;
    }
    return false;
}

int TotalWidth(HWND list, const ListState& state) {
    if (!Report(list)) {
        RECT client;
        GetClientRect(list, &client);
        return client.right;
    }
    int width = 0;
    for (const Column& column : state.columns)
        width += column.width;
    return width;
}

// The scroll bars a list shows while its rows, or its report's columns, do not all fit its box
// (none with LVS_NOSCROLL), as the window system's list view does; the room left to the rows.
struct Bars {
    RECT view{};
    RECT vertical{};    // empty when the rows fit
    RECT horizontal{};  // empty when the columns fit
};

// Works out the bars afresh from the row count, the column widths and the client size. Nothing is
// stored, so layout, painting and mouse presses that call it in the same state get the same
// rectangles.
Bars BarsOf(HWND list, ListState& state) {
    Bars bars;
    GetClientRect(list, &bars.view);
    if (StyleOf(list) & LVS_NOSCROLL)
        return bars;
    const RECT client = bars.view;
    const int across = GetSystemMetrics(SM_CXVSCROLL);
    const int down = GetSystemMetrics(SM_CYHSCROLL);
    const int rows = Count(state) * ItemHeight(list, state);
    // Outside the report view the width counts as 0, so no horizontal bar appears there.
    const int wide = Report(list) ? TotalWidth(list, state) : 0;
    bool vertical = false;
    bool horizontal = false;
    // Each bar takes room from the other's side: the second pass sees what the first showed.
    for (int pass = 0; pass < 2; ++pass) {
        // Suppose bars 17 thick, a client 200 by 100 without header, rows 95 high and columns 210
        // wide. The first pass shows only the horizontal bar; in the second, 95 exceeds 100 - 17 =
        // 83 and the vertical one appears too. A bar shown in the first pass stays in the second,
        // so two passes settle it.
        vertical = rows > client.bottom - HeaderHeight(list) - (horizontal ? down : 0);
        horizontal = wide > client.right - (vertical ? across : 0);
    }
    if (vertical) {
        bars.view.right -= across;
        // The vertical bar starts at the top of the client area, beside the header, and stops
        // above the horizontal bar when both show, which leaves the corner that PaintBars fills.
        bars.vertical = {bars.view.right, 0, client.right, client.bottom - (horizontal ? down : 0)};
    }
    if (horizontal) {
        bars.view.bottom -= down;
        bars.horizontal = {0, bars.view.bottom, bars.view.right, client.bottom};
    }
    return bars;
}

RECT ViewOf(HWND list, ListState& state) {
    return BarsOf(list, state).view;
}

void ScrollTo(HWND list, ListState& state, int top, int x);

// Rows or columns came or went: the bars may have too, and the header follows the room left.
void Reflow(HWND list, ListState& state) {
    // Passing the current position makes ScrollTo clamp it to the new limits. ScrollTo returns
    // early when nothing moves, so the header is laid out separately afterwards.
    ScrollTo(list, state, state.top, state.scrollX);
    LayoutHeader(list, state);
}

// Rows above the first visible one get a place above the header's lower edge or a negative one.
// With a 19 pixel header, rows of 17 and top 3, row 5 starts at 19 + 2 * 17 = 53.
int RowTop(HWND list, ListState& state, int row) {
    return HeaderHeight(list) + (row - state.top) * ItemHeight(list, state);
}

bool ValidRow(const ListState& state, int row) {
    return row >= 0 && row < Count(state);
}

// An index outside the columns stands for itself, so a list without columns still shows sub-item 0
// in its single cell.
int SubItemOf(const ListState& state, int column) {
    return column >= 0 && column < static_cast<int>(state.columns.size())
               ? state.columns[static_cast<std::size_t>(column)].subItem
               : column;
}

int ColumnOfSubItem(const ListState& state, int subItem) {
    for (std::size_t i = 0; i < state.columns.size(); ++i) {
        if (state.columns[i].subItem == subItem)
            return static_cast<int>(i);
    }
    // Sub-item 0 falls back to column 0 when no column names it, which is what a list without
    // columns needs. Another sub-item that no column shows gives -1.
    return subItem == 0 ? 0 : -1;
}

// The parts of a cell: state image (column 0 with a state list or check boxes), small
// image, label.
struct CellParts {
    RECT bounds{};
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

// The one place that lays out a cell: painting, hit tests, item rectangles, tips and the driver's
// clicks use its result. The row must be valid, since the items are indexed without a check; for a
// column that does not exist all the rectangles come back empty.
CellParts Cell(HWND list, ListState& state, int row, int column) {
    CellParts parts;
    int left = 0;
    int right = 0;
    if (!ColumnSpan(list, state, column, left, right))
        return parts;
    const int top = RowTop(list, state, row);
    const int bottom = top + ItemHeight(list, state);
    parts.bounds = {left, top, right, bottom};
    int x = left;
    // The test is on the sub-item and not on the column index, since the indent and state image
    // belong to the column showing sub-item 0. With indent 1, 16 pixel images and check boxes in a
    // cell starting at 0, the box spans 16 to 32, the icon 32 to 48 and the label starts at 48.
    if (SubItemOf(state, column) == 0) {
        x += state.items[static_cast<std::size_t>(row)].indent * ImageWidth(state.images[LVSIL_SMALL]);
        // Check boxes take the place of a state image list and have a fixed width, as they are
        // drawn by the list itself.
        const int stateWidth = (state.exStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : ImageWidth(state.images[LVSIL_STATE]);
        parts.stateIcon = {x, top, x + stateWidth, bottom};
        x += stateWidth;
        const int iconWidth = ImageWidth(state.images[LVSIL_SMALL]);
        parts.icon = {x, top, x + iconWidth, bottom};
        x += iconWidth;
    } else {
        // A sub-item has room for an image only when it was given one.
        const Item& item = state.items[static_cast<std::size_t>(row)];
        const auto at = static_cast<std::size_t>(SubItemOf(state, column));
        // The size is tested first because a row may hold fewer entries than there are columns; a
        // missing entry counts as no image.
        const bool given = at < item.images.size() && item.images[at] != I_IMAGENONE;
        const bool subImages = (state.exStyle & LVS_EX_SUBITEMIMAGES) && state.images[LVSIL_SMALL] && given;
        const int iconWidth = subImages ? ImageWidth(state.images[LVSIL_SMALL]) : 0;
        parts.stateIcon = {x, top, x, bottom};
        parts.icon = {x, top, x + iconWidth, bottom};
        x += iconWidth;
    }
    // In a column narrower than its images the label shrinks to nothing at the right edge instead
    // of getting a left side beyond its right.
    parts.label = {std::min(x, static_cast<int>(right)), top, right, bottom};
    return parts;
}

// ---- Items ----

LRESULT NotifyList(HWND list, UINT code, int row, int subItem, UINT newState, UINT oldState, UINT changed,
                   POINT point = {0, 0}) {
    NMLISTVIEW note{};
    note.iItem = row;
    note.iSubItem = subItem;
    note.uNewState = newState;
    note.uOldState = oldState;
    note.uChanged = changed;
    note.ptAction = point;
    // The row's data goes along when there is such a row. Column clicks and LVN_DELETEALLITEMS
    // pass -1 and leave lParam at 0.
    if (const ListState& state = State(list); ValidRow(state, row))
        note.lParam = state.items[static_cast<std::size_t>(row)].param;
    return SendNotify(list, code, note.hdr);
}

// Used for clicks and activation. A click on empty space passes row -1, which still reaches the
// parent but with the state and data fields left at 0.
LRESULT NotifyActivate(HWND list, UINT code, int row, int subItem, POINT point) {
    NMITEMACTIVATE note{};
    note.iItem = row;
    note.iSubItem = subItem;
    note.ptAction = point;
    ListState& state = State(list);
    if (ValidRow(state, row)) {
        note.uNewState = state.items[static_cast<std::size_t>(row)].state;
        note.lParam = state.items[static_cast<std::size_t>(row)].param;
    }
    if (GetKeyState(VK_CONTROL) < 0)
        note.uKeyFlags |= LVKF_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        note.uKeyFlags |= LVKF_SHIFT;
    return SendNotify(list, code, note.hdr);
}

// The box spans the whole client width, so a change in any column, or of a selection drawn across
// the row, is covered whatever the horizontal scrolling.
void InvalidateRow(HWND list, ListState& state, int row) {
    RECT client;
    GetClientRect(list, &client);
    const int top = RowTop(list, state, row);
    RECT box{0, top, client.right, top + ItemHeight(list, state)};
    InvalidateRect(list, &box, TRUE);
}

// A state change of one row, asked for (LVN_ITEMCHANGING may refuse it) and told after.
bool ChangeState(HWND list, ListState& state, int row, UINT value, UINT mask) {
    Item& item = state.items[static_cast<std::size_t>(row)];
    const UINT old = item.state;
    // Bits outside the mask stay as they were: old 0x2003 with value 0 and mask LVIS_SELECTED (2)
    // becomes 0x2001, still focused and checked.
    const UINT now = (old & ~mask) | (value & mask);
    if (now == old)
        return true;
    if (NotifyList(list, LVN_ITEMCHANGING, row, 0, now, old, LVIF_STATE))
        return false;
    // The row is looked up again instead of using the reference above: the parent has just run its
    // own code, and rows it inserted may have moved the storage.
    state.items[static_cast<std::size_t>(row)].state = now;
    // The first row to become selected while there is no mark becomes the mark, so a Shift click
    // after a selection made by the program has a starting point.
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && state.selectionMark < 0)
        state.selectionMark = row;
    InvalidateRow(list, state, row);
    // Sent once the new state is stored, so a parent that reads the item back in its handler sees
    // the new value.
    NotifyList(list, LVN_ITEMCHANGED, row, 0, now, old, LVIF_STATE);
    return true;
}

// Applies a change row by row, so the parent is asked and told about each row that really changes.
// The count is read again on each turn because those handlers may add or remove rows. A refusal
// for one row does not stop the rest.
void SetAllStates(HWND list, ListState& state, UINT value, UINT mask, int except = -1) {
    for (int row = 0; row < Count(state); ++row) {
        if (row != except)
            ChangeState(list, state, row, value, mask);
    }
}

// Returns a copy of a cell's text, asking the parent for callback texts. The row must be valid; a
// sub-item the row has no entry for gives an empty text, and so does a negative one, which becomes
// a huge index in the conversion.
std::u16string TextOf(HWND list, ListState& state, int row, int subItem) {
    const Item& item = state.items[static_cast<std::size_t>(row)];
    const std::size_t at = static_cast<std::size_t>(subItem);
    if (at < item.callbackText.size() && item.callbackText[at]) {
        WCHAR buffer[260] = {};
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = row;
        info.item.iSubItem = subItem;
        info.item.pszText = buffer;
        info.item.cchTextMax = 260;
        info.item.lParam = item.param;
        SendNotify(list, LVN_GETDISPINFOW, info.hdr);
        // The parent may either fill the buffer or point pszText at a string of its own, so the
        // text is read through pszText and copied before the buffer goes away.
        return info.item.pszText ? std::u16string(trm::View(info.item.pszText)) : std::u16string();
    }
    return at < item.texts.size() ? item.texts[at] : std::u16string();
}

// Gives the image index for a cell, I_IMAGENONE for a sub-item without one. A callback image is
// not remembered: the parent is asked at each paint, and an answer it leaves out stays 0.
int ImageOf(HWND list, ListState& state, int row, int subItem) {
    const Item& item = state.items[static_cast<std::size_t>(row)];
    const std::size_t at = static_cast<std::size_t>(subItem);
    const int image = at < item.images.size() ? item.images[at] : (subItem == 0 ? 0 : I_IMAGENONE);
    if (image != I_IMAGECALLBACK)
        return image;
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = row;
    info.item.iSubItem = subItem;
    info.item.lParam = item.param;
    SendNotify(list, LVN_GETDISPINFOW, info.hdr);
    return info.item.iImage;
}

// Makes room for a sub-item, which must not be negative, and never shrinks a row. New sub-items
// start with an empty text and no image, so they take up no icon room.
void Grow(Item& item, int subItem) {
    const std::size_t size = static_cast<std::size_t>(subItem) + 1;
    if (item.texts.size() < size) {
        item.texts.resize(size);
        item.callbackText.resize(size, false);
        item.images.resize(size, I_IMAGENONE);
    }
}

void SetText(Item& item, int subItem, LPCWSTR text) {
    Grow(item, subItem);
    const std::size_t at = static_cast<std::size_t>(subItem);
    // LPSTR_TEXTCALLBACKW is a marker value and not a string, so it is compared here and below but
    // never read. Storing a real text over it clears the flag again.
    item.callbackText[at] = text == LPSTR_TEXTCALLBACKW;
    if (text && text != LPSTR_TEXTCALLBACKW)
        item.texts[at].assign(trm::View(text));
    else
        item.texts[at].clear();
}

// Compares without regard to case in the direction the style asks for. It is strict both ways:
// equal texts are not before each other, which decides where InsertItem puts duplicates.
bool SortedBefore(HWND list, const std::u16string& a, const std::u16string& b) {
    return (StyleOf(list) & LVS_SORTDESCENDING) ? lstrcmpiW(a.c_str(), b.c_str()) > 0
                                                 : lstrcmpiW(a.c_str(), b.c_str()) < 0;
}

// The item's own fields that a caller's mask names: its text, image, data and indent.
void SetItemFields(Item& item, const LVITEMW& in) {
    if (in.mask & LVIF_TEXT)
        SetText(item, 0, in.pszText);
    if (in.mask & LVIF_IMAGE)
        item.images[0] = in.iImage;
    if (in.mask & LVIF_PARAM)
        item.param = in.lParam;
    if (in.mask & LVIF_INDENT)
        item.indent = in.iIndent;
}

// Adds a row and returns the index it ended up at, which can differ from the one asked for, or -1.
// Sub-items cannot be inserted, only set later on an existing row.
LRESULT InsertItem(HWND list, ListState& state, const LVITEMW* in) {
    if (!in || in->iSubItem != 0)
        return -1;
    Item item;
    // Room for a text of every column at once: rows are mostly filled cell by cell.
    Grow(item, std::max(static_cast<int>(state.columns.size()) - 1, 0));
    // An item without an image of its own shows image 0, unlike a sub-item, for which Grow has
    // just stored I_IMAGENONE.
    item.images[0] = 0;
    SetItemFields(item, *in);
    // The first state is stored directly, so it sends no LVN_ITEMCHANGING or LVN_ITEMCHANGED and
    // does not move the selection mark.
    if (in->mask & LVIF_STATE)
        item.state = in->state & in->stateMask;
    // With check boxes a new row starts unchecked, unless the caller gave a state image number of
    // its own.
    if (state.exStyle & LVS_EX_CHECKBOXES && !(item.state & LVIS_STATEIMAGEMASK))
        item.state |= INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends: with 3 rows, 100 becomes 3, and a negative index becomes 0.
    int row = std::clamp(in->iItem, 0, Count(state));
    // A sorting style overrides the index asked for. The new row goes after those with an equal
    // text: adding "b" to "a", "b", "c" gives row 2. The search relies on the rows being in order
    // already and compares stored texts, so a callback text counts as empty.
    if (StyleOf(list) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        row = 0;
        while (row < Count(state) && !SortedBefore(list, item.texts[0], state.items[static_cast<std::size_t>(row)].texts[0]))
            ++row;
    }
    state.items.insert(state.items.begin() + row, std::move(item));
    // The marked row moved down by one when the new one went in at or above it, and the mark
    // follows it.
    if (state.selectionMark >= row)
        ++state.selectionMark;
    Reflow(list, state);
    InvalidateRect(list, nullptr, TRUE);
    // Sent last, when the row is in place and the scroll position is valid, so the parent can use
    // the new index in its handler.
    NotifyList(list, LVN_INSERTITEM, row, 0, 0, 0, 0);
    return row;
}

// Sets the fields named by the mask. Changes to the item itself are asked for with
// LVN_ITEMCHANGING and told with LVN_ITEMCHANGED; changes to its sub-items are made without
// either.
BOOL SetItem(HWND list, ListState& state, const LVITEMW* in) {
    if (!in || !ValidRow(state, in->iItem) || in->iSubItem < 0)
        return FALSE;
    Item& item = state.items[static_cast<std::size_t>(in->iItem)];
    // A sub-item has only a text and an image of its own. State, data and indent belong to the
    // whole row, so their mask bits are ignored here.
    if (in->iSubItem > 0) {
        if (in->mask & LVIF_TEXT)
            SetText(item, in->iSubItem, in->pszText);
        if (in->mask & LVIF_IMAGE) {
            Grow(item, in->iSubItem);
            item.images[static_cast<std::size_t>(in->iSubItem)] = in->iImage;
        }
        InvalidateRow(list, state, in->iItem);
        return TRUE;
    }
    // Text, image, data and indent go out as one notification pair, with uChanged naming those the
    // caller set. State is left out because ChangeState sends a pair of its own below.
    const UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed) {
        if (NotifyList(list, LVN_ITEMCHANGING, in->iItem, 0, 0, 0, changed))
            return FALSE;
        SetItemFields(item, *in);
        InvalidateRow(list, state, in->iItem);
        NotifyList(list, LVN_ITEMCHANGED, in->iItem, 0, 0, 0, changed);
    }
    if (in->mask & LVIF_STATE)
        return ChangeState(list, state, in->iItem, in->state, in->stateMask) ? TRUE : FALSE;
    return TRUE;
}

// Fills the fields the caller's mask names and leaves the others alone. Data, indent and state are
// the row's even when a sub-item is asked for.
BOOL GetItem(HWND list, ListState& state, LVITEMW* out) {
    if (!out || !ValidRow(state, out->iItem) || out->iSubItem < 0)
        return FALSE;
    const Item& item = state.items[static_cast<std::size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT)
        CopyText(TextOf(list, state, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE)
        out->iImage = ImageOf(list, state, out->iItem, out->iSubItem);
    if (out->mask & LVIF_PARAM)
        out->lParam = item.param;
    if (out->mask & LVIF_INDENT)
        out->iIndent = item.indent;
    // Only the bits in the caller's stateMask come back, so a mask of 0 gives a state of 0.
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    return TRUE;
}

BOOL DeleteItem(HWND list, ListState& state, int row) {
    if (!ValidRow(state, row))
        return FALSE;
    // Sent while the row still exists: NotifyList reads the row's lParam, by which the parent can
    // find and free what it attached to it.
    NotifyList(list, LVN_DELETEITEM, row, 0, 0, 0, 0);
    state.items.erase(state.items.begin() + row);
    // Deleting the marked row leaves no mark; deleting one above it moves the mark up by one.
    if (state.selectionMark == row)
        state.selectionMark = -1;
    else if (state.selectionMark > row)
        --state.selectionMark;
    // Keeps the first visible row within the rows left, and Reflow then narrows it to a full page.
    // With 10 rows, a page of 4 and top 6, deleting one leaves top at 6 here, and ScrollTo brings
    // it to 9 - 4 = 5.
    state.top = std::clamp(state.top, 0, std::max(0, Count(state) - 1));
    Reflow(list, state);
    InvalidateRect(list, nullptr, TRUE);
    return TRUE;
}

// LVN_DELETEALLITEMS first; unless it answers TRUE, LVN_DELETEITEM for every row.
BOOL DeleteAll(HWND list, ListState& state) {
    // The parent is told while the rows are still there, so it can read them in this notification
    // and in those that follow.
    const bool quiet = NotifyList(list, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
    if (!quiet) {
        for (int row = 0; row < Count(state); ++row)
            NotifyList(list, LVN_DELETEITEM, row, 0, 0, 0, 0);
    }
    state.items.clear();
    state.selectionMark = -1;
    state.top = 0;
    Reflow(list, state);
    InvalidateRect(list, nullptr, TRUE);
    return TRUE;
}

// Returns the next row after start that has all the states asked for, or -1. The start itself is
// not looked at, so -1 begins at row 0 and passing the last result back walks through the matches.
LRESULT NextItem(const ListState& state, int start, UINT flags) {
    // The row above is returned whatever its state; the state flags count only in the search
    // downwards.
    if (flags & LVNI_ABOVE)
        return start > 0 ? start - 1 : -1;
    // These LVNI_ flags have the same values as the LVIS_ bits they ask about, so they are
    // compared with the state directly. With none of them given every row matches, and the result
    // is simply start + 1.
    const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    for (int row = std::max(start + 1, 0); row < Count(state); ++row) {
        if ((state.items[static_cast<std::size_t>(row)].state & want) == want)
            return row;
    }
    return -1;
}

// Searches from the row after start, by the item's data or by the text of sub-item 0 without
// regard to case. It returns the row or -1.
LRESULT FindItem(HWND list, ListState& state, int start, const LVFINDINFOW* find) {
    if (!find)
        return -1;
    const int count = Count(state);
    // At most one turn for each row, so a wrapping search ends. With 5 rows, start 3 and LVFI_WRAP
    // the order is 4, 0, 1, 2, 3; without the flag it stops after 4.
    for (int step = 1; step <= count; ++step) {
        const int row = start + step;
        if (row >= count && !(find->flags & LVFI_WRAP))
            break;
        const int at = row % count;
        const Item& item = state.items[static_cast<std::size_t>(at)];
        // A search by data ignores the text altogether, and so asks the parent for no callback
        // texts.
        if (find->flags & LVFI_PARAM) {
            if (item.param == find->lParam)
                return at;
            continue;
        }
        if (!find->psz)
            continue;
        const std::u16string text = TextOf(list, state, at, 0);
        const std::u16string wanted(trm::View(find->psz));
        // For a partial match the item's text is cut to the length of the wanted one: "Abc"
        // becomes "Ab" and matches "ab". A shorter text stays as it is and does not match.
        const std::u16string compared = (find->flags & LVFI_PARTIAL) ? text.substr(0, wanted.size()) : text;
        if (lstrcmpiW(compared.c_str(), wanted.c_str()) == 0)
            return at;
    }
    return -1;
}

// ---- Columns ----

void SyncHeader(ListState& state, int column, UINT mask) {
    if (!state.header)
        return;
    const Column& source = state.columns[static_cast<std::size_t>(column)];
    HDITEMW item{};
    item.mask = mask;
    item.cxy = source.width;
    item.pszText = const_cast<LPWSTR>(source.text.c_str());
    // The header has flags of its own: the justification bits carry over as they are, while the
    // image and its side are translated from LVCFMT_ to HDF_.
    item.fmt = (source.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING |
               ((source.fmt & LVCFMT_IMAGE) ? HDF_IMAGE : 0) |
               ((source.fmt & LVCFMT_BITMAP_ON_RIGHT) ? HDF_BITMAP_ON_RIGHT : 0);
    item.iImage = source.image;
    SendMessageW(state.header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
}

// Takes over the fields the mask names. A negative width becomes 0, and a null text leaves the
// caption as it was.
void ApplyColumn(Column& column, const LVCOLUMNW& in) {
    if (in.mask & LVCF_FMT)
        column.fmt = in.fmt;
    if (in.mask & LVCF_WIDTH)
        column.width = std::max(0, in.cx);
    if ((in.mask & LVCF_TEXT) && in.pszText)
        column.text = in.pszText;
    if (in.mask & LVCF_SUBITEM)
        column.subItem = in.iSubItem;
    if (in.mask & LVCF_IMAGE)
        column.image = in.iImage;
}

// Adds a column and the header item that goes with it at the same index, which is what lets
// SyncHeader and Notify use one index for both. An index past the end appends; the index used is
// returned, or -1.
LRESULT InsertColumn(HWND list, ListState& state, int index, const LVCOLUMNW* in) {
    if (!in || index < 0)
        return -1;
    index = std::min(index, static_cast<int>(state.columns.size()));
    Column column;
    // A column shows the sub-item of its own index unless the caller names another with
    // LVCF_SUBITEM. Columns already there keep their sub-items when their index shifts.
    column.subItem = index;
    ApplyColumn(column, *in);
    state.columns.insert(state.columns.begin() + index, column);
    if (state.header) {
        HDITEMW item{};
        // The display place is passed on only when the caller gave one.
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | ((in->mask & LVCF_ORDER) ? HDI_ORDER : 0);
        item.cxy = column.width;
        item.pszText = const_cast<LPWSTR>(column.text.c_str());
        item.fmt = HDF_STRING;
        item.iOrder = in->iOrder;
        SendMessageW(state.header, HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        // The insertion above carries a plain text format; the justification and image follow
        // here, once the header item exists.
        SyncHeader(state, index, HDI_FORMAT | HDI_IMAGE);
    }
    Reflow(list, state);
    InvalidateRect(list, nullptr, TRUE);
    return index;
}

BOOL GetColumn(ListState& state, int index, LVCOLUMNW* out) {
    if (!out || index < 0 || index >= static_cast<int>(state.columns.size()))
        return FALSE;
    const Column& column = state.columns[static_cast<std::size_t>(index)];
    if (out->mask & LVCF_FMT)
        out->fmt = column.fmt;
    if (out->mask & LVCF_WIDTH)
        out->cx = column.width;
    if (out->mask & LVCF_TEXT)
        CopyText(column.text, out->pszText, out->cchTextMax);
    if (out->mask & LVCF_SUBITEM)
        out->iSubItem = column.subItem;
    if (out->mask & LVCF_IMAGE)
        out->iImage = column.image;
    if (out->mask & LVCF_ORDER) {
        const std::vector<int> order = ColumnOrder(state);
        // The display place is where the index stands in the order: with {2, 0, 1}, column 0 has
        // iOrder 1.
        out->iOrder = static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
    }
    return TRUE;
}

int TextWidthOf(HWND, ListState& state, const std::u16string& text) {
    return TextWidthOfFont(text, state.font);
}

// Sets a width in pixels or fits the column to its content. LVSCW_AUTOSIZE and
// LVSCW_AUTOSIZE_USEHEADER are negative and are sorted out first; another negative width ends as
// 0.
BOOL SetColumnWidth(HWND list, ListState& state, int index, int width) {
    if (index < 0 || index >= static_cast<int>(state.columns.size()))
        return FALSE;
    Column& column = state.columns[static_cast<std::size_t>(index)];
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // Sizing by the header starts from the caption's own width, so the column gets no narrower
        // than that; sizing by content starts from 0.
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidthOf(list, state, column.text) + 2 * kLabelMargin : 0;
        // All rows are measured, not just the visible ones, and callback texts are asked of the
        // parent for each. A label starting 16 pixels into its cell with a text of 40 needs 16 +
        // 40 + 12 = 68.
        for (int row = 0; row < Count(state); ++row) {
            const CellParts parts = Cell(list, state, row, index);
            widest = std::max(widest, static_cast<int>(parts.label.left - parts.bounds.left) +
                                          TextWidthOf(list, state, TextOf(list, state, row, column.subItem)) +
                                          2 * kLabelMargin);
        }
        // The last column fills the rest of the client area when it is sized by its header.
        if (width == LVSCW_AUTOSIZE_USEHEADER && index + 1 == static_cast<int>(state.columns.size())) {
            const RECT client = ViewOf(list, state);
            // The other columns are what the total leaves without this one. With a view 300 wide,
            // a total of 230 and this column at 50, they take 180, and the column gets at least
            // 120.
            widest = std::max(widest, static_cast<int>(client.right) - (TotalWidth(list, state) - column.width));
        }
        width = widest;
    }
    column.width = std::max(0, width);
    // The header takes the width before Reflow moves and resizes it, so its items match the
    // columns when the list is drawn again.
    SyncHeader(state, index, HDI_WIDTH);
    Reflow(list, state);
    InvalidateRect(list, nullptr, TRUE);
    return TRUE;
}

// ---- Geometry messages ----

BOOL ItemRect(HWND list, ListState& state, int row, RECT* rect) {
    if (!rect || !ValidRow(state, row))
        return FALSE;
    // Read before anything is written, since the answer goes into the same rectangle.
    const UINT code = static_cast<UINT>(rect->left);
    const CellParts parts = Cell(list, state, row, 0);
    const int top = parts.bounds.top;
    const int bottom = parts.bounds.bottom;
    switch (code) {
    case LVIR_BOUNDS:
        *rect = {-state.scrollX, top, -state.scrollX + TotalWidth(list, state), bottom};
        return TRUE;
    case LVIR_ICON:
        *rect = parts.icon;
        return TRUE;
    case LVIR_LABEL:
        *rect = parts.label;
        return TRUE;
    // Starts at the icon, so the state image or check box stays outside the selection. With
    // full-row selection it reaches the end of the last column, otherwise the end of the label.
    case LVIR_SELECTBOUNDS:
        *rect = (state.exStyle & LVS_EX_FULLROWSELECT)
                    ? RECT{parts.icon.left, top, -state.scrollX + TotalWidth(list, state), bottom}
                    : RECT{parts.icon.left, top, parts.label.right, bottom};
        return TRUE;
    default:
        return FALSE;
    }
}

// Sub-item 0 stands for the whole row with LVIR_BOUNDS, as on Windows.
BOOL SubItemRect(HWND list, ListState& state, int row, RECT* rect) {
    if (!rect || !ValidRow(state, row))
        return FALSE;
    // The rectangle carries two questions in: the sub-item in top and the LVIR_ code in left. Both
    // are taken out before the rectangle is overwritten.
    const int subItem = rect->top;
    const UINT code = static_cast<UINT>(rect->left);
    if (subItem == 0 && code == LVIR_BOUNDS) {
        rect->left = LVIR_BOUNDS;
        return ItemRect(list, state, row, rect);
    }
    const int column = ColumnOfSubItem(state, subItem);
    if (column < 0)
        return FALSE;
    const CellParts parts = Cell(list, state, row, column);
    switch (code) {
    case LVIR_BOUNDS:
        *rect = parts.bounds;
        return TRUE;
    case LVIR_ICON:
        *rect = parts.icon;
        return TRUE;
    case LVIR_LABEL:
    case LVIR_SELECTBOUNDS:
        *rect = parts.label;
        return TRUE;
    default:
        return FALSE;
    }
}

// Finds what lies at a point in client coordinates. With subItems false it answers for whole items
// and gives sub-item 0; with true it names the sub-item hit. A miss has iItem -1.
LVHITTESTINFO HitTest(HWND list, ListState& state, POINT point, bool subItems) {
    LVHITTESTINFO info{point, LVHT_NOWHERE, -1, 0};
    const RECT client = ViewOf(list, state);
    // The header's strip counts as above the rows. The edges tested here and below are those of
    // the view without scroll bars, so a point on a bar is below or to the right and hits no row.
    if (point.y < HeaderHeight(list) || point.y < 0) {
        info.flags = LVHT_ABOVE;
        return info;
    }
    if (point.y >= client.bottom) {
        info.flags = LVHT_BELOW;
        return info;
    }
    if (point.x < 0 || point.x >= client.right) {
        info.flags = point.x < 0 ? LVHT_TOLEFT : LVHT_TORIGHT;
        return info;
    }
    // With a 19 pixel header, rows of 17, top 3 and y 60, this gives 3 + 41 / 17 = row 5. A row
    // cut off at the bottom can be hit too.
    const int row = state.top + (point.y - HeaderHeight(list)) / ItemHeight(list, state);
    if (!ValidRow(state, row))
        return info;
    // At least one turn, so the single cell of a list without columns can be hit. A point to the
    // right of the last column matches no cell and stays LVHT_NOWHERE.
    for (std::size_t column = 0; column < std::max<std::size_t>(state.columns.size(), 1); ++column) {
        const CellParts parts = Cell(list, state, row, static_cast<int>(column));
        if (point.x < parts.bounds.left || point.x >= parts.bounds.right)
            continue;
        const bool first = SubItemOf(state, static_cast<int>(column)) == 0;
        // Cells beside the item's own count as empty space for a plain hit test, unless the whole
        // row is selectable.
        if (!first && !subItems && !(state.exStyle & LVS_EX_FULLROWSELECT))
            return info;
        info.iItem = row;
        info.iSubItem = subItems ? SubItemOf(state, static_cast<int>(column)) : 0;
        // What is on neither image counts as the label, and that includes the room an indent
        // leaves free.
        if (first && PtInRect(&parts.stateIcon, point))
            info.flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&parts.icon, point))
            info.flags = LVHT_ONITEMICON;
        else
            info.flags = LVHT_ONITEMLABEL;
        return info;
    }
    return info;
}

// Counts whole rows only: a view 100 high with a 19 pixel header and rows of 17 holds 81 / 17 = 4.
// At least 1, so that paging moves even in a list too low for one row.
int PageRows(HWND list, ListState& state) {
    const RECT client = ViewOf(list, state);
    return std::max(1, static_cast<int>(client.bottom - HeaderHeight(list)) / ItemHeight(list, state));
}

// Takes any target and clamps it, so callers may add steps without checking the ends. With 10 rows
// and a page of 4 the first row goes no further than 6; with columns 300 wide in a view of 200, x
// no further than 100.
void ScrollTo(HWND list, ListState& state, int top, int x) {
    top = std::clamp(top, 0, std::max(0, Count(state) - PageRows(list, state)));
    const RECT client = ViewOf(list, state);
    x = std::clamp(x, 0, std::max(0, TotalWidth(list, state) - static_cast<int>(client.right)));
    // Nothing is repainted or laid out when the position stays the same, as at either end.
    if (top == state.top && x == state.scrollX)
        return;
    state.top = top;
    state.scrollX = x;
    LayoutHeader(list, state);
    InvalidateRect(list, nullptr, TRUE);
}

// Scrolls no further than needed: a row above becomes the first, a row below the last whole one.
// With a page of 4 and top 0, row 6 gives top 3. A row already in view changes nothing and still
// answers TRUE.
BOOL EnsureVisible(HWND list, ListState& state, int row) {
    if (!ValidRow(state, row))
        return FALSE;
    const int page = PageRows(list, state);
    if (row < state.top)
        ScrollTo(list, state, row, state.scrollX);
    else if (row >= state.top + page)
        ScrollTo(list, state, row - page + 1, state.scrollX);
    return TRUE;
}

// A report's column scrolled into the rows' room; one wider than the room shows its left edge.
void ShowColumn(HWND list, ListState& state, int column) {
    int left = 0;
    int right = 0;
    if (!Report(list) || !ColumnSpan(list, state, column, left, right))
        return;
    const RECT view = ViewOf(list, state);
    // The edges are relative to the current scrolling, so left is negative for a column cut on
    // that side and adding it scrolls back. With scrollX 0 and a view of 200, a column from 180 to
    // 260 scrolls to 60.
    if (left < 0 || right - left > view.right)
        ScrollTo(list, state, state.top, state.scrollX + left);
    else if (right > view.right)
        ScrollTo(list, state, state.top, state.scrollX + right - view.right);
}

// A press on a bar scrolls as the window system's does: an arrow by a line, the track by a
// page towards the side of the bar's middle the press is on.
bool PressBar(HWND list, ListState& state, POINT point) {
    const Bars bars = BarsOf(list, state);
    if (PtInRect(&bars.vertical, point)) {
        const RECT& bar = bars.vertical;
        // The arrows are squares, so the bar's thickness is also the length of the arrow at each
        // end.
        const int arrow = bar.right - bar.left;
        const int page = PageRows(list, state);
        const int step = point.y < bar.top + arrow      ? -1
                         : point.y >= bar.bottom - arrow ? 1
                         : point.y < (bar.top + bar.bottom) / 2 ? -page
                                                                 : page;
        ScrollTo(list, state, state.top + step, state.scrollX);
        return true;
    }
    if (PtInRect(&bars.horizontal, point)) {
        const RECT& bar = bars.horizontal;
        const int arrow = bar.bottom - bar.top;
        const int page = bars.view.right;
        const int step = point.x < bar.left + arrow      ? -kLineWidth
                         : point.x >= bar.right - arrow ? kLineWidth
                         : point.x < (bar.left + bar.right) / 2 ? -page
                                                                 : page;
        ScrollTo(list, state, state.top, state.scrollX + step);
        return true;
    }
    return false;
}

// Draws the bars from the same BarsOf rectangles that PressBar tests, so what is seen is what can
// be pressed. The corner between two bars belongs to neither and is filled here.
void PaintBars(HWND list, ListState& state, HDC dc) {
    const Bars bars = BarsOf(list, state);
    if (!IsRectEmpty(&bars.vertical))
        DrawScrollBarAt(dc, bars.vertical, Count(state) - 1, PageRows(list, state), state.top, true);
    if (!IsRectEmpty(&bars.horizontal))
        DrawScrollBarAt(dc, bars.horizontal, TotalWidth(list, state) - 1, bars.view.right, state.scrollX, false);
    if (!IsRectEmpty(&bars.vertical) && !IsRectEmpty(&bars.horizontal)) {
        const RECT corner{bars.vertical.left, bars.horizontal.top, bars.vertical.right, bars.horizontal.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// ---- Label editing ----

void EndEdit(HWND list, ListState& state, bool save);

// Stands in front of the edit control's own procedure while a label is edited, to end the edit on
// Enter, Escape or a loss of focus.
LRESULT CALLBACK EditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND list = GetParent(editor);
    ListState& state = State(list);
    const WNDPROC base = state.editorProc;
    switch (message) {
    case WM_GETDLGCODE:
        // Without this a dialog would take Enter and Escape for its own buttons, and the two keys
        // would not arrive here.
        return DLGC_WANTALLKEYS | CallWindowProcW(base, editor, message, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            // Enter saves and Escape does not. The editor is destroyed inside this call, so
            // nothing is passed on to the base procedure afterwards.
            EndEdit(list, state, wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters the same two keys produce are kept from the edit control as well.
        if (wParam == u'\r' || wParam == 27)
            return 0;
        break;
    case WM_KILLFOCUS:
        // The base procedure runs first, while its window still exists; EndEdit destroys it.
        CallWindowProcW(base, editor, message, wParam, lParam);
        // EndEdit clears state.editor before it moves the focus and destroys the window. The loss
        // of focus it causes itself therefore fails this test and does not end the edit a second
        // time.
        if (state.editor == editor)
            EndEdit(list, state, true);
        return 0;
    default:
        break;
    }
    return CallWindowProcW(base, editor, message, wParam, lParam);
}

// Opens an edit control over the label of a row and returns it, or null when the row does not
// exist, the parent refuses or no window could be made. An edit still open is saved first, so
// there is never more than one.
HWND BeginEdit(HWND list, ListState& state, int row) {
    if (state.editor)
        EndEdit(list, state, true);
    // Tested after the old edit has ended, since the parent's handlers for that may have removed
    // rows.
    if (!ValidRow(state, row))
        return nullptr;
    NMLVDISPINFOW info{};
    const std::u16string text = TextOf(list, state, row, 0);
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = row;
    info.item.pszText = const_cast<LPWSTR>(text.c_str());
    info.item.lParam = state.items[static_cast<std::size_t>(row)].param;
    info.item.state = state.items[static_cast<std::size_t>(row)].state;
    if (SendNotify(list, LVN_BEGINLABELEDITW, info.hdr))
        return nullptr;
    // Scrolled into view before the label's place is taken, because scrolling moves it.
    EnsureVisible(list, state, row);
    const RECT label = Cell(list, state, row, 0).label;
    HWND editor = CreateWindowExW(0, WC_EDITW, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                  label.left, label.top, label.right - label.left, label.bottom - label.top, list,
                                  nullptr, nullptr, nullptr);
    if (!editor)
        return nullptr;
    SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), 0);
    state.editorProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc)));
    // The state is complete before SetFocus below, as EditorProc and EndEdit work from these
    // fields and focus messages may arrive at once.
    state.editor = editor;
    state.editRow = row;
    // The whole text is selected, so that typing replaces it.
    SendMessageW(editor, EM_SETSEL, 0, -1);
    SetFocus(editor);
    return editor;
}

// Closes the editor, offering its text to the parent when save is true. It does nothing when no
// edit is open, so callers need not ask.
void EndEdit(HWND list, ListState& state, bool save) {
    // The fields are cleared before anything is sent: the notification, the focus change and the
    // destruction can all lead back here, and then find no edit to end.
    HWND editor = std::exchange(state.editor, nullptr);
    const int row = std::exchange(state.editRow, -1);
    if (!editor)
        return;
    const int length = GetWindowTextLengthW(editor);
    // One character more than the text for the terminating zero that GetWindowTextW writes; the
    // string is cut back to the text below.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    GetWindowTextW(editor, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    if (ValidRow(state, row)) {
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = row;
        // A null text tells the parent that the edit was cancelled.
        info.item.pszText = save ? text.data() : nullptr;
        info.item.cchTextMax = length;
        info.item.lParam = state.items[static_cast<std::size_t>(row)].param;
        // The parent has to answer nonzero for the new text to be taken. It is stored through
        // SetItem, so the usual change notifications follow.
        if (SendNotify(list, LVN_ENDLABELEDITW, info.hdr) && save) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = text.data();
            SetItem(list, state, &item);
        }
    }
    // The list takes the focus back only from the editor itself. When the person has already gone
    // to another control, the focus stays there.
    if (GetFocus() == editor)
        SetFocus(list);
    DestroyWindow(editor);
}

// ---- The person's actions ----

// Selects and focuses the row as a click does (a plain click selects only it; Ctrl toggles;
// Shift selects from the selection mark).
void ClickSelect(HWND list, ListState& state, int row) {
    // In a single-selection list Ctrl and Shift are ignored, so a click there is a plain one.
    const bool single = StyleOf(list) & LVS_SINGLESEL;
    const bool control = !single && GetKeyState(VK_CONTROL) < 0;
    const bool shift = !single && GetKeyState(VK_SHIFT) < 0;
    // A press on empty space clears the selection, except with Ctrl held; the focus stays on its
    // row.
    if (!ValidRow(state, row)) {
        if (!control)
            SetAllStates(list, state, 0, LVIS_SELECTED);
        return;
    }
    // Ctrl turns the selection of this row over and leaves that of the others, only taking the
    // focus from them. The row becomes the new mark.
    if (control) {
        const UINT selected = state.items[static_cast<std::size_t>(row)].state & LVIS_SELECTED;
        SetAllStates(list, state, 0, LVIS_FOCUSED, row);
        ChangeState(list, state, row, (selected ? 0u : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        state.selectionMark = row;
        return;
    }
    // Selects from the mark to the row and clears the rest. The mark stays put, so with mark 2 a
    // Shift click on 5 selects 2 to 5, and a following one on 1 selects 1 to 2.
    if (shift && state.selectionMark >= 0) {
        const int from = std::min(state.selectionMark, row);
        const int to = std::max(state.selectionMark, row);
        for (int i = 0; i < Count(state); ++i) {
            if (i != row)
                ChangeState(list, state, i, (i >= from && i <= to) ? LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
        }
        ChangeState(list, state, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    // The row itself is left out here, so one that is already selected is not deselected and
    // selected again with notifications for both.
    SetAllStates(list, state, 0, LVIS_SELECTED | LVIS_FOCUSED, row);
    ChangeState(list, state, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    state.selectionMark = row;
}

// The state image number sits from bit 12 up: 2 (checked) becomes 1, and 1 or 0 becomes 2. The
// change goes through ChangeState, so the parent can refuse it. The row must be valid.
void ToggleCheck(HWND list, ListState& state, int row) {
    const UINT image = (state.items[static_cast<std::size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(list, state, row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
}

// These macros keep the sign. While the mouse is captured, points left of or above the list come
// in negative.
POINT PointOf(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

void TakeFocus(HWND list) {
    if (GetFocus() != list)
        SetFocus(list);
}

// Starts what a later move or release finishes: pressedRow and pressPoint serve MouseMove,
// clickPending serves ButtonUp. An open label edit is saved before anything else.
void ButtonDown(HWND list, ListState& state, POINT point, bool right) {
    EndEdit(list, state, true);
    TakeFocus(list);
    if (!right && PressBar(list, state, point))
        return;
    const LVHITTESTINFO hit = HitTest(list, state, point, false);
    // A press on a check box toggles it without selecting the row and starts no drag, but its
    // release still counts as a click.
    if ((state.exStyle & LVS_EX_CHECKBOXES) && !right && hit.flags == LVHT_ONITEMSTATEICON) {
        ToggleCheck(list, state, hit.iItem);
        state.clickPending = true;
        return;
    }
    // A right press on a row that is already selected keeps the whole selection, so that a menu
    // opened by it can apply to all the selected rows.
    if (!right || !ValidRow(state, hit.iItem) || !(state.items[static_cast<std::size_t>(hit.iItem)].state & LVIS_SELECTED))
        ClickSelect(list, state, hit.iItem);
    state.pressedRow = hit.iItem;
    state.pressPoint = point;
    state.pressedRight = right;
    state.clickPending = true;
    // Captured so that moves and the release arrive even outside the window. The row is tested
    // again because the selection's notifications may have removed it; a press on empty space
    // captures nothing.
    if (ValidRow(state, hit.iItem))
        SetCapture(list);
}

void MouseMove(HWND list, ListState& state, POINT point) {
    if (state.pressedRow < 0)
        return;
    // Small movements within the system's drag distance on both axes still belong to a click.
    if (std::abs(point.x - state.pressPoint.x) < GetSystemMetrics(SM_CXDRAG) &&
        std::abs(point.y - state.pressPoint.y) < GetSystemMetrics(SM_CYDRAG))
        return;
    // Taking the row out makes a press start at most one drag, and clearing clickPending below
    // keeps its release from being a click.
    const int row = std::exchange(state.pressedRow, -1);
    state.clickPending = false;
    // Given up before the parent is told, so that a capture it takes for its own drag stays with
    // it.
    if (GetCapture() == list)
        ReleaseCapture();
    // The point sent is where the button went down, not where the mouse has got to, so it lies on
    // the dragged row.
    NotifyList(list, state.pressedRight ? LVN_BEGINRDRAG : LVN_BEGINDRAG, row, 0, 0, 0, 0, state.pressPoint);
}

void ButtonUp(HWND list, ListState& state, POINT point, bool right) {
    state.pressedRow = -1;
    if (GetCapture() == list)
        ReleaseCapture();
    // Without a press that counts there is no click: after a drag has begun, after a double click,
    // or when the button went down elsewhere.
    if (!std::exchange(state.clickPending, false))
        return;
    const LVHITTESTINFO hit = HitTest(list, state, point, true);
    if (!right) {
        NotifyActivate(list, NM_CLICK, hit.iItem, hit.iSubItem, point);
        return;
    }
    // When the parent answers 0 the default procedure gets the release, and it is what turns a
    // right release into WM_CONTEXTMENU.
    if (NotifyActivate(list, NM_RCLICK, hit.iItem, hit.iSubItem, point) == 0)
        DefWindowProcW(list, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

// The second press of a double click comes as this message instead of a button-down, so
// clickPending stays false and its release sends no second NM_CLICK. The left button also
// activates the row it is on.
void DoubleClick(HWND list, ListState& state, POINT point, bool right) {
    const LVHITTESTINFO hit = HitTest(list, state, point, true);
    NotifyActivate(list, right ? NM_RDBLCLK : NM_DBLCLK, hit.iItem, hit.iSubItem, point);
    if (!right && ValidRow(state, hit.iItem))
        NotifyActivate(list, LVN_ITEMACTIVATE, hit.iItem, hit.iSubItem, point);
}

void KeyDown(HWND list, ListState& state, WPARAM key) {
    NMLVKEYDOWN note{};
    note.wVKey = static_cast<WORD>(key);
    SendNotify(list, LVN_KEYDOWN, note.hdr);
    // -1 when no row has the focus; the sums below then lead Up and Down to row 0.
    const int focused = static_cast<int>(NextItem(state, -1, LVNI_FOCUSED));
    int target = -1;
    switch (key) {
    case VK_UP:
        target = std::max(focused - 1, 0);
        break;
    case VK_DOWN:
        target = std::min(focused + 1, Count(state) - 1);
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = Count(state) - 1;
        break;
    case VK_PRIOR:
        target = std::max(focused - PageRows(list, state), 0);
        break;
    case VK_NEXT:
        target = std::min(focused + PageRows(list, state), Count(state) - 1);
        break;
    case VK_SPACE:
        if ((state.exStyle & LVS_EX_CHECKBOXES) && ValidRow(state, focused))
            ToggleCheck(list, state, focused);
        return;
    case VK_F2:
        if ((StyleOf(list) & LVS_EDITLABELS) && ValidRow(state, focused))
            BeginEdit(list, state, focused);
        return;
    case VK_RETURN:
        SendNotify(list, NM_RETURN);
        if (ValidRow(state, focused))
            NotifyActivate(list, LVN_ITEMACTIVATE, focused, 0, {0, 0});
        return;
    default:
        return;
    }
    // Stops the movement keys in an empty list, where Down and End give -1 and Up and Home give 0,
    // neither of which is a row.
    if (!ValidRow(state, target))
        return;
    // Moving by key selects as a click does, so holding Shift extends the selection from the mark.
    ClickSelect(list, state, target);
    EnsureVisible(list, state, target);
}

// ---- Label tips ----

// The tip stands for the cut text at a place of `over` (the list or its header), none for an
// empty text; the tool changes only when the place or the text does, so that resting on one
// text shows its tip once the delay has passed.
void StandFor(HWND list, ListState& state, HWND over, const RECT& place, const std::u16string& text) {
    if (over == state.tipOver && EqualRect(&place, &state.tipPlace) && text == state.tipText)
        return;
    // The tip window is made the first time it is needed and then kept; WM_DESTROY takes it down
    // with the list.
    if (!state.tip)
        state.tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                                    0, 0, list, nullptr, nullptr, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = state.tipOver;
    // There is only ever one tool, so one fixed id serves. Together with the window it names the
    // tool to remove and the one to add.
    tool.uId = 1;
    if (state.tipOver)
        SendMessageW(state.tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Null for an empty text, since no tool is registered then and the next call must not try to
    // remove one.
    state.tipOver = text.empty() ? nullptr : over;
    state.tipPlace = place;
    state.tipText = text;
    if (text.empty())
        return;
    tool.hwnd = over;
    tool.rect = place;
    // Points at the copy kept in the state, which lives on after this call, and not at the
    // caller's text.
    tool.lpszText = const_cast<LPWSTR>(state.tipText.c_str());
    SendMessageW(state.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The tool is registered without subclassing, so the tip learns of mouse moves only when they are
// handed to it. The message is put together here from the window and a point in its coordinates.
void RelayToTip(ListState& state, HWND over, POINT point) {
    if (!state.tip)
        return;
    MSG moved{over, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y), 0, {}};
    SendMessageW(state.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&moved));
}

// The cell under the mouse: its text when the label drawn for it cuts it.
void CellTip(HWND list, ListState& state, POINT point) {
    const LVHITTESTINFO hit = HitTest(list, state, point, true);
    std::u16string text;
    RECT label{};
    // Only a hit on a label can give a tip. In the other cases the text stays empty, and StandFor
    // then drops the tip that was there.
    if (hit.iItem >= 0 && hit.flags == LVHT_ONITEMLABEL) {
        label = Cell(list, state, hit.iItem, ColumnOfSubItem(state, hit.iSubItem)).label;
        const std::u16string shown = TextOf(list, state, hit.iItem, hit.iSubItem);
        // The text is cut when it is wider than the label less the 6 pixels DrawCellText keeps
        // free: in a label 50 wide, 44 still fits and 45 gives a tip.
        if (TextWidthOf(list, state, shown) > label.right - label.left - kLabelMargin)
            text = shown;
    }
    StandFor(list, state, list, label, text);
    RelayToTip(state, list, point);
}

// ---- Painting ----

void DrawCellText(HDC dc, const std::u16string& text, RECT box, int fmt) {
    // The box loses 2 pixels on each side and then 2 more on the left, 6 in all. CellTip counts on
    // this sum, so the two must change together.
    InflateRect(&box, -kLabelMargin / 3, 0);
    box.left += kLabelMargin / 3;
    const UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                       : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                     : DT_LEFT;
    // A text that does not fit ends in an ellipsis, and an ampersand is drawn as itself.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Draws one row cell by cell: check box or state image, icon, label, then the focus rectangle over
// them. The background has been filled by Paint.
void PaintRow(HWND list, ListState& state, HDC dc, int row, const RECT& client) {
    const Item& item = state.items[static_cast<std::size_t>(row)];
    const bool selected = item.state & LVIS_SELECTED;
    // Without the focus the selection is hidden unless the style asks to keep it; it is then drawn
    // in the button colours chosen below.
    const bool showSelection = selected && (state.focused || (StyleOf(list) & LVS_SHOWSELALWAYS));
    const COLORREF highlight = GetSysColor(state.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    const COLORREF highlightText = GetSysColor(state.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    const int columns = static_cast<int>(std::max<std::size_t>(state.columns.size(), 1));
    for (int column = 0; column < columns; ++column) {
        const CellParts parts = Cell(list, state, row, column);
        // Cells scrolled out on either side are skipped, so the parent is not asked for callback
        // texts or images nobody sees.
        if (parts.bounds.right <= 0 || parts.bounds.left >= client.right)
            continue;
        const int subItem = SubItemOf(state, column);
        const bool marked = showSelection && (subItem == 0 || (state.exStyle & LVS_EX_FULLROWSELECT));
        if (subItem == 0 && (state.exStyle & LVS_EX_CHECKBOXES)) {
            RECT box = parts.stateIcon;
            InflateRect(&box, -2, -2);
            DrawFrameControl(dc, &box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | DFCS_FLAT | (((item.state >> 12) == 2) ? DFCS_CHECKED : 0u));
        } else if (subItem == 0 && state.images[LVSIL_STATE] && (item.state & LVIS_STATEIMAGEMASK)) {
            // State image numbers start at 1 and 0 means none, while the images in the list start
            // at 0, hence the subtraction.
            ImageList_Draw(state.images[LVSIL_STATE], static_cast<int>((item.state >> 12) - 1), dc,
                           parts.stateIcon.left, parts.stateIcon.top, ILD_TRANSPARENT);
        }
        const int image = ImageOf(list, state, row, subItem);
        // A missing image is negative. The icon is empty when there is no image list or the
        // sub-item has no image, so nothing is drawn then.
        if (parts.icon.right > parts.icon.left && image >= 0)
            ImageList_Draw(state.images[LVSIL_SMALL], image, dc, parts.icon.left, parts.icon.top,
                           ILD_TRANSPARENT | (item.state & LVIS_OVERLAYMASK) | (marked ? ILD_SELECTED : 0u));
        RECT label = parts.label;
        // The highlight covers the label alone; the icon shows the selection through ILD_SELECTED.
        if (marked) {
            HBRUSH brush = CreateSolidBrush(highlight);
            FillRect(dc, &label, brush);
            DeleteObject(brush);
        }
        SetTextColor(dc, marked ? highlightText : state.textColor);
        DrawCellText(dc, TextOf(list, state, row, subItem), label,
                     column < static_cast<int>(state.columns.size()) ? state.columns[static_cast<std::size_t>(column)].fmt : 0);
    }
    if ((item.state & LVIS_FOCUSED) && state.focused) {
        RECT focus{};
        // The code for the rectangle wanted goes into left, where ItemRect reads it.
        focus.left = LVIR_SELECTBOUNDS;
        ItemRect(list, state, row, &focus);
        DrawFocusRect(dc, &focus);
    }
}

// The parent draws the whole row, all columns included, from one WM_DRAWITEM. It gets the row's
// index, its data and the bounds, which start left of the client area when the list is scrolled.
void PaintOwnerDrawn(HWND list, ListState& state, HDC dc, int row) {
    const Item& item = state.items[static_cast<std::size_t>(row)];
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    ItemRect(list, state, row, &bounds);
    UINT itemState = 0;
    if (item.state & LVIS_SELECTED)
        itemState |= ODS_SELECTED;
    if ((item.state & LVIS_FOCUSED) && state.focused)
        itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(list))
        itemState |= ODS_DISABLED;
    DRAWITEMSTRUCT draw{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(list)), static_cast<UINT>(row), ODA_DRAWENTIRE,
                        itemState, list, dc, bounds, static_cast<ULONG_PTR>(item.param)};
    SendMessageW(GetParent(list), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

// Rules run over the whole view, also below the last row. The list scrolls by whole rows, so the
// lines lie on the bottom pixel of each row without regard to the top one: with a 19 pixel header
// and rows of 17, at 35, 52 and so on.
void PaintGrid(HWND list, ListState& state, HDC dc, const RECT& client) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    const int height = ItemHeight(list, state);
    for (int y = HeaderHeight(list) + height - 1; y < client.bottom; y += height) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
    }
    int x = -state.scrollX;
    for (int index : ColumnOrder(state)) {
        x += state.columns[static_cast<std::size_t>(index)].width;
        MoveToEx(dc, x - 1, HeaderHeight(list), nullptr);
        LineTo(dc, x - 1, client.bottom);
    }
    // The old pen goes back first, because a pen still selected into a device context must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws everything in layers: background, rows, grid, scroll bars. WM_ERASEBKGND does nothing, so
// the background is filled here.
void Paint(HWND list, ListState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(state.font));
    RECT client;
    GetClientRect(list, &client);
    // CLR_NONE means that the list has no background colour, and what is there already stays.
    if (state.background != CLR_NONE) {
        HBRUSH brush = CreateSolidBrush(state.background);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    SetBkMode(dc, TRANSPARENT);
    const bool ownerDraw = (StyleOf(list) & LVS_OWNERDRAWFIXED) && Report(list);
    // One row more than a page, for the one cut off at the bottom: with top 3, a page of 4 and
    // enough rows, 3 to 7 are drawn.
    const int last = std::min(Count(state), state.top + PageRows(list, state) + 1);
    for (int row = state.top; row < last; ++row) {
        if (ownerDraw)
            PaintOwnerDrawn(list, state, dc, row);
        else
            PaintRow(list, state, dc, row, client);
    }
    if ((state.exStyle & LVS_EX_GRIDLINES) && Report(list))
        PaintGrid(list, state, dc, client);
    // Drawn last, because the cut-off row and long rows run into the bars' area and must end up
    // underneath.
    PaintBars(list, state, dc);
    SelectObject(dc, oldFont);
    EndPaint(list, &ps);
}

// ---- The driver's verbs ----

int RowOfArgument(HWND list, ListState& state, const trm::DriverArg& arg) {
    int row = -1;
    if (ArgNumber(arg, row))
        return row;
    for (int i = 0; i < Count(state); ++i) {
        if (TextOf(list, state, i, 0) == arg.text)
            return i;
    }
    return -1;
}

// The middle of the label and not of the whole cell, so that a click there does not land on the
// check box or the icon.
POINT CellPoint(HWND list, ListState& state, int row, int column) {
    const CellParts parts = Cell(list, state, row, column);
    return {(parts.label.left + parts.label.right) / 2, (parts.bounds.top + parts.bounds.bottom) / 2};
}

// Clicks the box only when it does not yet show what is wanted, so asking for the same value twice
// changes nothing. The click takes the same way as a person's, through ButtonDown and ToggleCheck.
LRESULT ClickCheckBox(HWND list, ListState& state, int row, bool on) {
    const bool checked = ((state.items[static_cast<std::size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12) == 2;
    if (on != checked) {
        const RECT box = Cell(list, state, row, ColumnOfSubItem(state, 0)).stateIcon;
        PostClickAt(list, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, WM_LBUTTONDOWN, WM_LBUTTONUP);
    }
    return TRM_ACTION_DONE;
}

// The centre of a column's item in the header, in the list's coordinates.
bool HeaderPoint(HWND list, ListState& state, int column, POINT& point) {
    RECT item{};
    // A hidden header has no point to give, as outside the report view or with LVS_NOCOLUMNHEADER.
    if (!state.header || !IsWindowVisible(state.header) ||
        !SendMessageW(state.header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)))
        return false;
    point = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // The header's window is shifted left by the scrolled distance, so this conversion also
    // accounts for the scrolling.
    MapWindowPoints(state.header, list, &point, 1);
    return true;
}

// The centre of a row's cell, the row scrolled into view unless `scroll` is false; false when
// there is no such cell.
bool RowPoint(HWND list, ListState& state, const trm::DriverArg& arg, int column, POINT& point, std::string& why,
              bool scroll = true) {
    const int row = RowOfArgument(list, state, arg);
    if (!ValidRow(state, row)) {
        why = (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "нет строки '" : "has no row '") + trm::ToUtf8(arg.text) + "'";
        return false;
    }
    if (column < 0 || column >= static_cast<int>(std::max<std::size_t>(state.columns.size(), 1))) {
        why = (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "нет столбца " : "has no column ") + std::to_string(column);
        return false;
    }
    if (scroll)
        EnsureVisible(list, state, row);
    point = CellPoint(list, state, row, column);
    return true;
}

// hover ROW [COLUMN] or hover header [COLUMN]: the mouse rests on a cell or a column's header.
LRESULT HoverAction(HWND list, ListState& state, const trm::DriverAction& action, LPARAM lParam) {
    const auto& args = action.args;
    int column = 0;
    if (args.size() > 3 || (args.size() == 3 && !ArgNumber(args[2], column)))
        return RefuseAction(lParam, "hover takes a row (or header) and a column", "hover нужны строка (или header) и столбец");
    POINT point{};
    std::string why;
    // Quoting tells a row whose text is "header" apart from the header itself.
    if (!args[1].quoted && args[1].text == u"header") {
        if (!HeaderPoint(list, state, column, point))
            return RefuseAction(lParam, "has no header column " + std::to_string(column), "нет столбца заголовка " + std::to_string(column));
    } else if (!RowPoint(list, state, args[1], column, point, why)) {
        return RefuseAction(lParam, why);
    }
    PostMouseAt(list, point, WM_MOUSEMOVE, 0);
    return TRM_ACTION_DONE;
}

// The drop point moved into the upper or lower half of the target row ("upper", "lower").
bool DropHalf(HWND list, ListState& state, const trm::DriverArg& half, int row, POINT& to) {
    if (half.quoted || (half.text != u"upper" && half.text != u"lower"))
        return false;
    const RECT bounds = Cell(list, state, row, 0).bounds;
    // For a row from 36 to 53 the quarter is 17 / 4 = 4: "upper" gives 40 and "lower" gives 53 - 1
    // - 4 = 48, one on each side of the middle at 44. The horizontal place stays as it was.
    const LONG quarter = (bounds.bottom - bounds.top) / 4;
    to.y = half.text == u"upper" ? bounds.top + quarter : bounds.bottom - 1 - quarter;
    return true;
}

// drag ROW ROW [upper|lower], rdrag ...: a row pressed, carried onto another and dropped there
// (on its middle, or on the half named).
LRESULT DragAction(HWND list, ListState& state, const trm::DriverAction& action, LPARAM lParam) {
    if (action.args.size() != 3 && action.args.size() != 4)
        return RefuseAction(lParam, action.verb + " takes the dragged row, the row it is dropped on and upper or lower",
                            action.verb + " нужны перетаскиваемая строка, строка, на которую её бросают, и upper или lower");
    POINT from{};
    POINT to{};
    std::string why;
    // Both rows are scrolled into view in turn and checked; the first that fails explains why.
    if (!RowPoint(list, state, action.args[1], 0, from, why) || !RowPoint(list, state, action.args[2], 0, to, why))
        return RefuseAction(lParam, why);
    if (action.args.size() == 4 &&
        !DropHalf(list, state, action.args[3], RowOfArgument(list, state, action.args[2]), to))
        return RefuseAction(lParam, "drops on the upper or lower half of a row, not '" + trm::ToUtf8(action.args[3].text) + "'",
                            "бросает на верхнюю или нижнюю половину строки, а не '" + trm::ToUtf8(action.args[3].text) + "'");
    // Scrolling the target into view may have moved the dragged row: its point is taken again.
    RowPoint(list, state, action.args[1], 0, from, why, false);
    PostDragAt(list, from, to, action.verb == "rdrag");
    return TRM_ACTION_DONE;
}

// "edit ID ROW COLUMN "text"" on a list whose owner edits its cells: the person clicks into the
// cell, presses Enter to edit it, types the text into the editor that opens and presses Enter.
// Each step is delivered before the next, as the person waits to see the editor.
LRESULT EditCell(HWND list, ListState& state, int row, const trm::DriverAction& action, LPARAM lParam) {
    int column = 0;
    if (!ArgNumber(action.args[2], column) || column < 0 ||
        column >= static_cast<int>(std::max<std::size_t>(state.columns.size(), 1)))
        return RefuseAction(lParam, "has no column '" + trm::ToUtf8(action.args[2].text) + "'", "нет столбца '" + trm::ToUtf8(action.args[2].text) + "'");
    ShowColumn(list, state, column);  // the person scrolls to the cell first
    PostClickAt(list, CellPoint(list, state, row, column), WM_LBUTTONDOWN, WM_LBUTTONUP);
    // The click has to be handled before Enter is pressed, so that the key acts on the cell
    // clicked.
    trm::PumpMessages();
    trm::PostKeyPress(list, VK_RETURN);
    trm::PumpMessages();
    // The editor belongs to the list's owner, so it is recognised by having taken the focus. If
    // there is none, or the focus is still on the list, nothing was opened.
    HWND editor = GetFocus();
    if (!editor || editor == list)
        return RefuseAction(lParam, "opened no editor for row " + std::to_string(row) + " column " + std::to_string(column),
                            "не открыл редактор для строки " + std::to_string(row) + ", столбца " + std::to_string(column));
    SetWindowTextW(editor, action.args[3].text.c_str());
    trm::PostKeyPress(editor, VK_RETURN);
    return TRM_ACTION_DONE;
}

bool TakesRows(const trm::DriverAction& action) {
    // Points ("x,y") are for any control; rows are the list's own.
    const bool verb = action.verb == "hover" || action.verb == "drag" || action.verb == "rdrag";
    POINT point{};
    return verb && action.args.size() > 1 && !ArgPoint(action.args[1], point);
}

// Carries out the driver's verbs on rows and cells through clicks and keys where it can, so that
// the parent sees the notifications a person would cause. args[1] names the row; a verb that is
// not the list's gives TRM_ACTION_NOTUNDERSTOOD.
LRESULT Action(HWND list, ListState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    const std::string& verb = action.verb;
    const std::size_t argc = action.args.size();
    if (TakesRows(action))
        return verb == "hover" ? HoverAction(list, state, action, lParam) : DragAction(list, state, action, lParam);
    if (verb == "check") {
        if (!(state.exStyle & LVS_EX_CHECKBOXES))
            return RefuseAction(lParam, "has no check boxes", "нет флажков");
        // "check" names no row and works on the one with the focus, while "tick" names its row.
        // For both, anything other than "on", or nothing at all, means off.
        const int focused = static_cast<int>(NextItem(state, -1, LVNI_FOCUSED));
        if (!ValidRow(state, focused))
            return RefuseAction(lParam, "has no focused row to check", "нет строки в фокусе, чтобы отметить");
        return ClickCheckBox(list, state, focused, argc > 1 && action.args[1].text == u"on");
    }
    const bool rowVerb = verb == "choose" || verb == "cell" || verb == "tick" || verb == "edit" ||
                         ((verb == "dblclick" || verb == "rclick") && argc > 1);
    if (!rowVerb)
        return TRM_ACTION_NOTUNDERSTOOD;
    if (argc < 2)
        return RefuseAction(lParam, verb + " needs a row", verb + " нужна строка");
    const int row = RowOfArgument(list, state, action.args[1]);
    if (!ValidRow(state, row))
        return RefuseAction(lParam, (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "нет строки '" : "has no row '") + trm::ToUtf8(action.args[1].text) + "'");
    EnsureVisible(list, state, row);
    if (verb == "tick") {
        if (!(state.exStyle & LVS_EX_CHECKBOXES))
            return RefuseAction(lParam, "has no check boxes", "нет флажков");
        return ClickCheckBox(list, state, row, argc > 2 && action.args[2].text == u"on");
    }
    // Four arguments on a list without LVS_EDITLABELS mean a cell whose editor the owner provides;
    // label editing by the list itself follows below.
    if (verb == "edit" && argc == 4 && !(StyleOf(list) & LVS_EDITLABELS))
        return EditCell(list, state, row, action, lParam);
    if (verb == "edit") {
        if (!(StyleOf(list) & LVS_EDITLABELS))
            return RefuseAction(lParam, "does not edit labels", "не редактирует подписи");
        HWND editor = BeginEdit(list, state, row);
        if (!editor)
            return RefuseAction(lParam, "refused to edit row " + std::to_string(row), "отказался редактировать строку " + std::to_string(row));
        SetWindowTextW(editor, argc > 2 ? action.args[2].text.c_str() : u"");
        // Enter goes to the editor, so EditorProc saves the text and the parent can still refuse
        // it.
        trm::PostKeyPress(editor, VK_RETURN);
        return TRM_ACTION_DONE;
    }
    // Without a column the one showing the item itself is meant. "choose" stays with it even when
    // more arguments follow.
    int column = ColumnOfSubItem(state, 0);
    if (verb == "cell" && argc < 3)
        return RefuseAction(lParam, "cell needs a row and a column", "cell нужны строка и столбец");
    if (verb != "choose" && argc > 2 && !ArgNumber(action.args[2], column))
        return RefuseAction(lParam, "'" + trm::ToUtf8(action.args[2].text) + "' is not a column", "'" + trm::ToUtf8(action.args[2].text) + "' — не столбец");
    if (column < 0 || column >= static_cast<int>(std::max<std::size_t>(state.columns.size(), 1)))
        return RefuseAction(lParam, "has no column " + std::to_string(column), "нет столбца " + std::to_string(column));
    // Scrolled sideways before the point is taken, since scrolling moves the cell.
    ShowColumn(list, state, column);
    const POINT point = CellPoint(list, state, row, column);
    if (verb == "rclick")
        PostClickAt(list, point, WM_RBUTTONDOWN, WM_RBUTTONUP);
    else
        PostClickAt(list, point, WM_LBUTTONDOWN, WM_LBUTTONUP, verb == "dblclick");
    return TRM_ACTION_DONE;
}

// ---- Messages ----

void Create(HWND list, ListState& state) {
    // Created hidden and without a size; LayoutHeader gives it both its place and its visibility.
    state.header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, list, nullptr,
                                   nullptr, nullptr);
    LayoutHeader(list, state);
    Measure(list, state);
}

LRESULT Notify(HWND list, ListState& state, WPARAM wParam, LPARAM lParam) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Notifications from other children, the tip for instance, stop here and are not passed on.
    if (!header || header->hwndFrom != state.header)
        return 0;
    auto* note = reinterpret_cast<NMHEADERW*>(lParam);
    const UINT code = header->code;
    // The header's notifications reach the list's parent as they are (from the header).
    HWND parent = GetParent(list);
    // The parent hears of it before the list acts, and its answer goes back to the header, so it
    // can refuse what the header asks.
    const LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, wParam, lParam) : 0;
    if (code == HDN_ITEMCHANGEDW && note->pitem && (note->pitem->mask & HDI_WIDTH) &&
        note->iItem < static_cast<int>(state.columns.size())) {
        // The list keeps its own copy of the widths for layout, so a width dragged in the header
        // has to be brought over.
        state.columns[static_cast<std::size_t>(note->iItem)].width = note->pitem->cxy;
        Reflow(list, state);
        InvalidateRect(list, nullptr, TRUE);
    }
    // A new order needs only a repaint, because ColumnOrder asks the header each time.
    if (code == HDN_ITEMCHANGEDW && note->pitem && (note->pitem->mask & HDI_ORDER))
        InvalidateRect(list, nullptr, TRUE);
    if (code == HDN_ITEMCLICKW && !(StyleOf(list) & LVS_NOSORTHEADER))
        NotifyList(list, LVN_COLUMNCLICK, -1, note->iItem, 0, 0, 0);
    // A double click on a divider fits the column to its content, unless the parent answered
    // nonzero.
    if (code == HDN_DIVIDERDBLCLICKW && !answer)
        SetColumnWidth(list, state, note->iItem, LVSCW_AUTOSIZE);
    return answer;
}

// Handles the messages about rows. For one it does not know it sets handled to false, and
// ListViewProc tries ViewMessage next. wParam is taken as the row for those messages that name
// one.
LRESULT ItemMessage(HWND list, ListState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int row = static_cast<int>(wParam);
    switch (message) {
    case LVM_GETITEMCOUNT:
        return Count(state);
    case LVM_INSERTITEMW:
        return InsertItem(list, state, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return SetItem(list, state, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return GetItem(list, state, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        auto* in = reinterpret_cast<LVITEMW*>(lParam);
        if (!in)
            return FALSE;
        // Works on a copy, so the caller's structure stays as it was. The row comes from wParam
        // and the mask is replaced, as the caller need fill in only the sub-item and the text.
        LVITEMW item = *in;
        item.mask = LVIF_TEXT;
        item.iItem = row;
        return SetItem(list, state, &item);
    }
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (!out || !ValidRow(state, row))
            return 0;
        return CopyText(TextOf(list, state, row, out->iSubItem), out->pszText, out->cchTextMax);
    }
    case LVM_DELETEITEM:
        return DeleteItem(list, state, row);
    case LVM_DELETEALLITEMS:
        return DeleteAll(list, state);
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in)
            return FALSE;
        // Row -1 stands for all rows, and the answer is then TRUE whatever the parent refused.
        if (row == -1) {
            SetAllStates(list, state, in->state, in->stateMask);
            return TRUE;
        }
        return ValidRow(state, row) && ChangeState(list, state, row, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE:
        return ValidRow(state, row) ? state.items[static_cast<std::size_t>(row)].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETNEXTITEM:
        return NextItem(state, row, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(state.items.begin(), state.items.end(),
                             [](const Item& item) { return item.state & LVIS_SELECTED; });
    case LVM_FINDITEMW:
        return FindItem(list, state, row, reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare)
            return FALSE;
        // The comparison gets the rows' data and not their indexes. The sort is stable, so rows
        // that compare equal keep their order; state, texts and images travel with the row.
        std::stable_sort(state.items.begin(), state.items.end(), [&](const Item& a, const Item& b) {
            return compare(a.param, b.param, static_cast<LPARAM>(wParam)) < 0;
        });
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETSELECTIONMARK:
        return std::exchange(state.selectionMark, static_cast<int>(lParam));
    case LVM_GETSELECTIONMARK:
        return state.selectionMark;
    case LVM_SETITEMCOUNT:
        // Only reserves room, so that many insertions do not move the storage again and again; the
        // number of rows does not change.
        state.items.reserve(wParam);
        return TRUE;
    case LVM_EDITLABELW:
        // A negative row ends the edit without saving and answers null.
        return reinterpret_cast<LRESULT>(row < 0 ? (EndEdit(list, state, false), nullptr) : BeginEdit(list, state, row));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(state.editor);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    default:
        handled = false;
        return 0;
    }
}

// Handles the messages about columns, geometry, scrolling, images, colours and extended styles, in
// the same way as ItemMessage.
LRESULT ViewMessage(HWND list, ListState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case LVM_INSERTCOLUMNW:
        return InsertColumn(list, state, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_SETCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        // wParam is unsigned, so this one test also turns away a negative index.
        if (!in || wParam >= state.columns.size())
            return FALSE;
        ApplyColumn(state.columns[wParam], *in);
        SyncHeader(state, static_cast<int>(wParam), HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE);
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETCOLUMNW:
        return GetColumn(state, static_cast<int>(wParam), reinterpret_cast<LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN:
        if (wParam >= state.columns.size())
            return FALSE;
        // Only the column goes. The rows keep their texts, and the columns left keep their
        // sub-items although their indexes shift.
        state.columns.erase(state.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
        if (state.header)
            SendMessageW(state.header, HDM_DELETEITEM, wParam, 0);
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    case LVM_SETCOLUMNWIDTH:
        // The width is in the low word, and the cast to SHORT brings back its sign: 0xFFFF becomes
        // -1, which is LVSCW_AUTOSIZE.
        return SetColumnWidth(list, state, static_cast<int>(wParam), static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
    case LVM_GETCOLUMNWIDTH:
        return wParam < state.columns.size() ? state.columns[wParam].width : 0;
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(state.header);
    case LVM_GETITEMRECT:
        return ItemRect(list, state, static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT:
        return SubItemRect(list, state, static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        const LVHITTESTINFO hit = HitTest(list, state, info->pt, message == LVM_SUBITEMHITTEST);
        info->flags = hit.flags;
        info->iItem = hit.iItem;
        // Only the sub-item message writes this field; a plain hit test leaves the caller's value.
        if (message == LVM_SUBITEMHITTEST)
            info->iSubItem = hit.iSubItem;
        return hit.iItem;
    }
    case LVM_ENSUREVISIBLE:
        return EnsureVisible(list, state, static_cast<int>(wParam));
    case LVM_SCROLL: {
        const int height = ItemHeight(list, state);
        const int dy = static_cast<int>(lParam);
        // Pixels become whole rows, rounded away from zero so that a small distance still moves.
        // With rows of 17, 20 gives 36 / 17 = 2 and -20 gives -2.
        const int rows = dy >= 0 ? (dy + height - 1) / height : -((-dy + height - 1) / height);
        ScrollTo(list, state, state.top + rows, state.scrollX + static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return state.top;
    case LVM_GETCOUNTPERPAGE:
        return PageRows(list, state);
    case LVM_GETORIGIN: {
        auto* origin = reinterpret_cast<POINT*>(lParam);
        if (!origin)
            return FALSE;
        *origin = {state.scrollX, state.top * ItemHeight(list, state)};
        return TRUE;
    }
    case LVM_SETIMAGELIST: {
        if (wParam > LVSIL_STATE)
            return 0;
        HIMAGELIST old = std::exchange(state.images[wParam], reinterpret_cast<HIMAGELIST>(lParam));
        // The natural row height depends on the images, so an owner-drawn list asks its owner
        // again with the new one.
        Measure(list, state);
        InvalidateRect(list, nullptr, TRUE);
        // The former list goes back to the caller, who is left to destroy it.
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(state.images[wParam]) : 0;
    case LVM_SETBKCOLOR:
        state.background = static_cast<COLORREF>(lParam);
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    case LVM_GETBKCOLOR:
        return state.background;
    case LVM_SETTEXTCOLOR:
        state.textColor = static_cast<COLORREF>(lParam);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return state.textColor;
    case LVM_SETTEXTBKCOLOR:
        state.textBackground = static_cast<COLORREF>(lParam);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return state.textBackground;
    case LVM_SETCALLBACKMASK:
        state.callbackMask = static_cast<UINT>(wParam);
        return TRUE;
    case LVM_GETCALLBACKMASK:
        return state.callbackMask;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 means that all styles are replaced; otherwise only those in the mask change,
        // and the rest keep their value.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        const DWORD old = state.exStyle;
        state.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Rows from before the check boxes were turned on get the unchecked image here, as
        // InsertItem gives it to later ones. Rows that already have a state image keep it.
        if ((state.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            for (Item& item : state.items) {
                if (!(item.state & LVIS_STATEIMAGEMASK))
                    item.state |= INDEXTOSTATEIMAGEMASK(1);
            }
        }
        InvalidateRect(list, nullptr, TRUE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return state.exStyle;
    case LVM_GETSTRINGWIDTHW:
        return lParam ? TextWidthOf(list, state, reinterpret_cast<LPCWSTR>(lParam)) : 0;
    default:
        handled = false;
        return 0;
    }
}

}  // namespace

namespace trm::detail {

// The header's caption under the mouse: shown whole in the list's label tip when its item cuts it.
void HeaderLabelTip(HWND list, HWND header, POINT point) {
    ListState& state = State(list);
    if (!(state.exStyle & LVS_EX_LABELTIP))
        return;
    HDHITTESTINFO hit{};
    hit.pt = point;
    const int index = static_cast<int>(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    std::u16string text;
    RECT box{};
    WCHAR caption[260] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = caption;
    item.cchTextMax = 260;
    // An index of -1 means that no item is under the mouse; the text then stays empty and the tip
    // goes away.
    if (index >= 0 && SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&box)) &&
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) {
        const HFONT font = reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0));
        // The header draws its captions 6 pixels in from each side of the item.
        if (TextWidthOfFont(caption, font) > box.right - box.left - 12)
            text = caption;
    }
    StandFor(list, state, header, box, text);
    RelayToTip(state, header, point);
}

// Offers each message to ItemMessage, then to ViewMessage, and handles the window messages itself
// when neither took it.
LRESULT CALLBACK ListViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState& state = State(list);
    bool handled = false;
    LRESULT result = ItemMessage(list, state, message, wParam, lParam, handled);
    if (!handled)
        result = ViewMessage(list, state, message, wParam, lParam, handled);
    if (handled)
        return result;
    switch (message) {
    case WM_CREATE:
        Create(list, state);
        return 0;
    case WM_DESTROY:
        if (state.tip)
            DestroyWindow(std::exchange(state.tip, nullptr));
        return DefWindowProcW(list, message, wParam, lParam);
    case WM_SIZE:
        LayoutHeader(list, state);
        Measure(list, state);
        return 0;
    case WM_STYLECHANGED:
        // The style decides whether the header shows at all, so it is laid out again before the
        // repaint.
        LayoutHeader(list, state);
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        if (state.header)
            SendMessageW(state.header, WM_SETFONT, wParam, lParam);
        Measure(list, state);
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FocusChanged(list, state.focused, message == WM_SETFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(list, state, PointOf(lParam), message == WM_RBUTTONDOWN);
        return 0;
    case WM_MOUSEMOVE:
        // Drag detection comes first, and the label tip after it, if the style asks for one.
        MouseMove(list, state, PointOf(lParam));
        if (state.exStyle & LVS_EX_LABELTIP)
            CellTip(list, state, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(list, state, PointOf(lParam), message == WM_RBUTTONUP);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        DoubleClick(list, state, PointOf(lParam), message == WM_RBUTTONDBLCLK);
        return 0;
    case WM_KEYDOWN:
        KeyDown(list, state, wParam);
        return 0;
    case WM_VSCROLL: {
        const int page = PageRows(list, state);
        // Indexed by the SB_ code from SB_LINEUP (0) to SB_BOTTOM (7). The two zeros stand for the
        // thumb codes, which carry a position and are handled apart. Moving by the full count is
        // enough for either end, since ScrollTo clamps, and SB_ENDSCROLL falls outside and does
        // nothing.
        const int moves[] = {-1, 1, -page, page, 0, 0, -Count(state), Count(state)};
        const WORD code = LOWORD(wParam);
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
            ScrollTo(list, state, HIWORD(wParam), state.scrollX);
        else if (code <= SB_BOTTOM)
            ScrollTo(list, state, state.top + moves[code], state.scrollX);
        return 0;
    }
    case WM_HSCROLL: {
        const WORD code = LOWORD(wParam);
        // The same table as for rows, but in pixels; the total width takes the view to either end.
        const int moves[] = {-kLineWidth, kLineWidth, -64, 64, 0, 0, -TotalWidth(list, state), TotalWidth(list, state)};
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
            ScrollTo(list, state, state.top, HIWORD(wParam));
        else if (code <= SB_BOTTOM)
            ScrollTo(list, state, state.top, state.scrollX + moves[code]);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One notch of the wheel is WHEEL_DELTA (120) and moves three rows, upwards for a positive
        // turn. A finer wheel that sends 40 moves one row, and less than that none.
        ScrollTo(list, state, state.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA, state.scrollX);
        return 0;
    case WM_NOTIFY:
        return Notify(list, state, wParam, lParam);
    case WM_ERASEBKGND:
        // Claims that the background is erased, because Paint fills it itself; erasing it here as
        // well would make the list flicker.
        return 1;
    case WM_PAINT:
        Paint(list, state);
        return 0;
    case WM_TRM_DRIVERACTION:
        return Action(list, state, wParam, lParam);
    default:
        return DefWindowProcW(list, message, wParam, lParam);
    }
}

}  // namespace trm::detail
