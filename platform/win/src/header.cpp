// The header control "SysHeader32": column captions with widths, formats, images and an
// order; a click, a divider drag (tracking) and a caption drag send the notifications a real
// header sends.
#include <algorithm>
#include <utility>
#include <vector>

#include "commctrlimpl.h"
#include "win/strings.h"

using namespace trm::detail;

namespace {

// Pixels on either side of a divider that count as hitting it: for a divider at x = 100, HitTest
// accepts 96 to 103.
constexpr int kDividerGrip = 4;
constexpr int kHeaderHeight = 19;

struct HeaderItem {
    std::u16string text;
    int width = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = -1;
};

// Everything one header window remembers between messages. While no mouse action runs, tracking
// and pressed are -1; ButtonDown sets one of the two, and ButtonUp puts it back to -1.
struct HeaderState : trm::WindowState {
    std::vector<HeaderItem> items;
    // Insert and Delete renumber these entries when items shift, because painting, hit testing and
    // ItemRect all walk this list and use its values to index items.
    std::vector<int> order;  // item indexes from left to right
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    int tracking = -1;  // the item whose right divider is dragged
    // The width proposed during a divider drag. The item keeps its old width until ButtonUp passes
    // this one to ChangeItem.
    int trackWidth = 0;
    int pressed = -1;
    POINT pressPoint{};
    // Set once the parent has accepted HDN_BEGINDRAG; ButtonUp then treats the release as a drop
    // and not as a click.
    bool dragging = false;
};

HeaderState& State(HWND header) {
    return ControlState<HeaderState>(header);
}

// Adds up widths in display order until the item turns up. With widths 50, 80, 30 and order {2, 0,
// 1}, item 0 spans x from 30 to 80. An index that is not in the order gives an empty rectangle.
RECT ItemRect(const HeaderState& state, int index, int height) {
    int left = 0;
    for (int item : state.order) {
        const int width = state.items[static_cast<std::size_t>(item)].width;
        if (item == index)
            return {left, 0, left + width, height};
        left += width;
    }
    return {0, 0, 0, 0};
}

int Height(HWND header) {
    RECT client;
    GetClientRect(header, &client);
    return client.bottom;
}

// Walks the captions from left to right and tests the divider before the caption body, so the grip
// wins near an edge. With widths 100 and 60, x = 97 and x = 102 both give the divider of item 0,
// while x = 110 gives the body of item 1.
HDHITTESTINFO HitTest(HWND header, const HeaderState& state, POINT point) {
    HDHITTESTINFO info{point, HHT_NOWHERE, -1};
    if (point.y < 0 || point.y >= Height(header)) {
        info.flags = point.y < 0 ? HHT_ABOVE : HHT_BELOW;
        return info;
    }
    if (point.x < 0) {
        info.flags = HHT_TOLEFT;
        return info;
    }
    int left = 0;
    for (int item : state.order) {
        const int right = left + state.items[static_cast<std::size_t>(item)].width;
        // Right of the divider the loop goes on, because a following zero-width item has its
        // divider at the same x. With widths 100 and 0, x = 98 returns item 0, but x = 102 is
        // overwritten by item 1, which lets a collapsed column be pulled open again.
        if (point.x >= right - kDividerGrip && point.x < right + kDividerGrip) {
            info.flags = HHT_ONDIVIDER;
            info.iItem = item;
            // The grip right of a divider belongs to the next caption only past its own grip.
            if (point.x < right)
                return info;
        }
        // A grip found in an earlier round keeps its result here; without the flag test the next
        // caption would claim those pixels.
        if (point.x >= left && point.x < right && info.flags != HHT_ONDIVIDER) {
            info.flags = HHT_ONHEADER;
            info.iItem = item;
            return info;
        }
        left = right;
    }
    // A point within the grip of the last divider is already marked as a divider, so HHT_TORIGHT
    // begins past that grip.
    if (info.flags == HHT_NOWHERE && point.x >= left)
        info.flags = HHT_TORIGHT;
    return info;
}

// Fills all these fields whatever the mask says; the mask tells the receiver which of them count.
// pszText points into the item's own string, so the result must not outlive a change to that text.
HDITEMW Describe(const HeaderItem& item, UINT mask) {
    HDITEMW out{};
    out.mask = mask;
    out.cxy = item.width;
    out.pszText = const_cast<LPWSTR>(item.text.c_str());
    out.cchTextMax = static_cast<int>(item.text.size());
    out.fmt = item.fmt;
    out.lParam = item.lParam;
    out.iImage = item.image;
    return out;
}

// Passes the hdr member, which is the first in NMHEADERW, so the receiver can cast its pointer
// back to the whole structure. Callers that ask for permission read a non-zero result as a
// refusal.
LRESULT NotifyItem(HWND header, UINT code, int index, HDITEMW* item, int button = 0) {
    NMHEADERW note{};
    note.iItem = index;
    note.iButton = button;
    note.pitem = item;
    return SendNotify(header, code, note.hdr);
}

// Copies the fields the mask names and leaves the others alone. A negative width becomes 0, and a
// null text pointer keeps the old text. HDI_ORDER is left to ChangeItem and Insert, since the
// position lives in the state's order and not in the item.
void Apply(HeaderItem& item, const HDITEMW& change) {
    if (change.mask & HDI_WIDTH)
        item.width = std::max(0, change.cxy);
    if ((change.mask & HDI_TEXT) && change.pszText)
        item.text = change.pszText;
    if (change.mask & HDI_FORMAT)
        item.fmt = change.fmt;
    if (change.mask & HDI_LPARAM)
        item.lParam = change.lParam;
    if (change.mask & HDI_IMAGE)
        item.image = change.iImage;
}

// A change, asked for first (HDN_ITEMCHANGING may refuse it) and told after.
BOOL ChangeItem(HWND header, HeaderState& state, int index, HDITEMW change) {
    if (index < 0 || index >= static_cast<int>(state.items.size()))
        return FALSE;
    // The handler receives the address of the local copy, so whatever it edits there is what gets
    // applied below.
    if (NotifyItem(header, HDN_ITEMCHANGINGW, index, &change))
        return FALSE;
    Apply(state.items[static_cast<std::size_t>(index)], change);
    // The new position counts after the item has been taken out. With order {0, 1, 2}, moving item
    // 0 to position 2 goes through {1, 2} to {1, 2, 0}. An iOrder outside the range leaves the
    // order as it is, though the other fields are still applied.
    if ((change.mask & HDI_ORDER) && change.iOrder >= 0 && change.iOrder < static_cast<int>(state.order.size())) {
        state.order.erase(std::find(state.order.begin(), state.order.end(), index));
        state.order.insert(state.order.begin() + change.iOrder, index);
    }
    InvalidateRect(header, nullptr, TRUE);
    NotifyItem(header, HDN_ITEMCHANGEDW, index, &change);
    return TRUE;
}

LRESULT Insert(HWND header, HeaderState& state, int index, const HDITEMW* item) {
    if (!item)
        return -1;
    // An index past the end appends and a negative one inserts at the front, so callers can pass a
    // large number to add at the end.
    index = std::clamp(index, 0, static_cast<int>(state.items.size()));
    HeaderItem added;
    Apply(added, *item);
    state.items.insert(state.items.begin() + index, added);
    // Items at or after the insertion point have moved up by one, so their entries must follow
    // before the new index is added. Inserting at 1 with order {1, 0} gives {2, 0}, then {2, 0, 1}
    // when no position was asked for.
    for (int& position : state.order) {
        if (position >= index)
            ++position;
    }
    const int at = (item->mask & HDI_ORDER) ? std::clamp(item->iOrder, 0, static_cast<int>(state.order.size()))
                                            : static_cast<int>(state.order.size());
    state.order.insert(state.order.begin() + at, index);
    InvalidateRect(header, nullptr, TRUE);
    return index;
}

BOOL Delete(HWND header, HeaderState& state, int index) {
    if (index < 0 || index >= static_cast<int>(state.items.size()))
        return FALSE;
    state.items.erase(state.items.begin() + index);
    // The entry has to go before the others are lowered, or the item that moves down would share
    // its number. Deleting item 1 from {2, 0, 1} leaves {2, 0}, which becomes {1, 0}.
    state.order.erase(std::find(state.order.begin(), state.order.end(), index));
    for (int& position : state.order) {
        if (position > index)
            --position;
    }
    InvalidateRect(header, nullptr, TRUE);
    return TRUE;
}

// Fills in the fields that the caller's mask asks for; text goes into the caller's own buffer,
// limited by cchTextMax.
BOOL GetItem(const HeaderState& state, int index, HDITEMW* out) {
    if (!out || index < 0 || index >= static_cast<int>(state.items.size()))
        return FALSE;
    const HeaderItem& item = state.items[static_cast<std::size_t>(index)];
    if (out->mask & HDI_WIDTH)
        out->cxy = item.width;
    if (out->mask & HDI_TEXT)
        CopyText(item.text, out->pszText, out->cchTextMax);
    if (out->mask & HDI_FORMAT)
        out->fmt = item.fmt;
    if (out->mask & HDI_LPARAM)
        out->lParam = item.lParam;
    if (out->mask & HDI_IMAGE)
        out->iImage = item.image;
    // The position is not stored with the item, so it is looked up in the display order.
    if (out->mask & HDI_ORDER)
        out->iOrder = static_cast<int>(std::find(state.order.begin(), state.order.end(), index) - state.order.begin());
    return TRUE;
}

// Draws the captions in display order over a filled background. The fill covers the whole client
// area, which is why WM_ERASEBKGND can report the erasing as done.
void Paint(HWND header, HeaderState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(header, &ps);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(state.font));
    RECT client;
    GetClientRect(header, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int index : state.order) {
        const HeaderItem& item = state.items[static_cast<std::size_t>(index)];
        RECT box = ItemRect(state, index, client.bottom);
        DrawEdge(dc, &box, index == state.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        RECT label = box;
        InflateRect(&label, -6, 0);
        int imageWidth = 0;
        int imageHeight = 0;
        // The size query fails for a handle that names no list, null included; the text then keeps
        // the full label area.
        if ((item.fmt & HDF_IMAGE) && ImageList_GetIconSize(state.images, &imageWidth, &imageHeight)) {
            // The image takes one end of the label and the text area shrinks by the image width
            // plus a gap of 3, so the two do not overlap.
            const int x = (item.fmt & HDF_BITMAP_ON_RIGHT) ? label.right - imageWidth : label.left;
            ImageList_Draw(state.images, item.image, dc, x, (box.bottom - imageHeight) / 2, ILD_TRANSPARENT);
            if (item.fmt & HDF_BITMAP_ON_RIGHT)
                label.right -= imageWidth + 3;
            else
                label.left += imageWidth + 3;
        }
        // Formats other than right and centre fall back to left.
        const UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                           : (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                        : DT_LEFT;
        // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
        // a caption as a plain character.
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &label,
                  align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // The old font goes back before EndPaint, so the DC is not released with the control's font
    // still selected.
    SelectObject(dc, oldFont);
    EndPaint(header, &ps);
}

// Reads the coordinates as signed. With the mouse captured the pointer can be left of or above the
// window, and x = -5 would otherwise read as 65531.
POINT PointOf(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Starts either a divider drag or a caption press, never both. The capture keeps moves and the
// release coming when the pointer leaves the header.
void ButtonDown(HWND header, HeaderState& state, POINT point) {
    const HDHITTESTINFO hit = HitTest(header, state, point);
    if (hit.flags == HHT_ONDIVIDER) {
        HDITEMW item = Describe(state.items[static_cast<std::size_t>(hit.iItem)], HDI_WIDTH);
        // A refusal returns before any state is set, so the moves and the release that follow do
        // nothing.
        if (NotifyItem(header, HDN_BEGINTRACKW, hit.iItem, &item))
            return;
        state.tracking = hit.iItem;
        // Taken from the notified structure, so a release without any move still has a valid width
        // to apply.
        state.trackWidth = item.cxy;
        SetCapture(header);
        return;
    }
    if (hit.flags != HHT_ONHEADER)
        return;
    state.pressed = hit.iItem;
    state.pressPoint = point;
    SetCapture(header);
    InvalidateRect(header, nullptr, TRUE);
}

void MouseMove(HWND header, HeaderState& state, POINT point) {
    if (state.tracking >= 0) {
        const RECT box = ItemRect(state, state.tracking, Height(header));
        // The width is the distance from the item's left edge: with that edge at 100, a pointer at
        // 180 proposes 80 and one at 90 proposes 0.
        state.trackWidth = std::max(0, static_cast<int>(point.x - box.left));
        HDITEMW item = Describe(state.items[static_cast<std::size_t>(state.tracking)], HDI_WIDTH);
        item.cxy = state.trackWidth;
        NotifyItem(header, HDN_TRACKW, state.tracking, &item);
        return;
    }
    if (state.pressed < 0 || state.dragging || !(StyleOf(header) & HDS_DRAGDROP))
        return;
    // Only horizontal travel counts, and a move below the system's drag distance leaves the press
    // a plain click.
    if (std::abs(point.x - state.pressPoint.x) < GetSystemMetrics(SM_CXDRAG))
        return;
    HDITEMW item = Describe(state.items[static_cast<std::size_t>(state.pressed)], 0);
    // After a refusal dragging stays false, so the next move that is far enough asks again.
    if (NotifyItem(header, HDN_BEGINDRAG, state.pressed, &item) == 0)
        state.dragging = true;
}

void ButtonUp(HWND header, HeaderState& state, POINT point) {
    if (GetCapture() == header)
        ReleaseCapture();
    if (state.tracking >= 0) {
        // Tracking is cleared before the parent is told, so a handler that causes further mouse
        // messages does not find the drag still running.
        const int index = std::exchange(state.tracking, -1);
        HDITEMW item = Describe(state.items[static_cast<std::size_t>(index)], HDI_WIDTH);
        item.cxy = state.trackWidth;
        // The parent can refuse twice, here and through the HDN_ITEMCHANGING that ChangeItem
        // sends.
        if (NotifyItem(header, HDN_ENDTRACKW, index, &item) == 0)
            ChangeItem(header, state, index, item);
        return;
    }
    const int pressed = std::exchange(state.pressed, -1);
    if (pressed < 0)
        return;
    InvalidateRect(header, nullptr, TRUE);
    const HDHITTESTINFO hit = HitTest(header, state, point);
    if (std::exchange(state.dragging, false)) {
        // The drop takes the position of the item under the pointer, or the last one if the
        // pointer hits none. With order {0, 1, 2}, dropping item 0 on item 2 gives target 2 and
        // the order {1, 2, 0}.
        const int target = hit.iItem >= 0 ? static_cast<int>(std::find(state.order.begin(), state.order.end(),
                                                                        hit.iItem) - state.order.begin())
                                          : static_cast<int>(state.order.size()) - 1;
        HDITEMW item = Describe(state.items[static_cast<std::size_t>(pressed)], HDI_ORDER);
        item.iOrder = target;
        if (NotifyItem(header, HDN_ENDDRAG, pressed, &item) == 0)
            ChangeItem(header, state, pressed, item);
        return;
    }
    // A click needs the release on the body of the caption that was pressed; a release on a
    // divider grip or another caption sends nothing.
    if (hit.flags == HHT_ONHEADER && hit.iItem == pressed)
        NotifyItem(header, HDN_ITEMCLICKW, pressed, nullptr);
}

void DoubleClick(HWND header, HeaderState& state, POINT point) {
    const HDHITTESTINFO hit = HitTest(header, state, point);
    if (hit.flags == HHT_ONDIVIDER)
        NotifyItem(header, HDN_DIVIDERDBLCLICKW, hit.iItem, nullptr);
    else if (hit.flags == HHT_ONHEADER)
        NotifyItem(header, HDN_ITEMDBLCLICKW, hit.iItem, nullptr);
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
    HeaderState& state = State(header);
    switch (message) {
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(state.items.size());
    case HDM_INSERTITEMW:
        return Insert(header, state, static_cast<int>(wParam), reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_DELETEITEM:
        return Delete(header, state, static_cast<int>(wParam));
    case HDM_GETITEMW:
        return GetItem(state, static_cast<int>(wParam), reinterpret_cast<HDITEMW*>(lParam));
    case HDM_SETITEMW:
        return lParam ? ChangeItem(header, state, static_cast<int>(wParam), *reinterpret_cast<const HDITEMW*>(lParam))
                      : FALSE;
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        // Places the header along the top of the given area and moves the area's top below it. An
        // area starting at 0 then starts at 19; with HDS_HIDDEN the height is 0 and the area stays
        // whole.
        const RECT area = *layout->prc;
        const int height = (StyleOf(header) & HDS_HIDDEN) ? 0 : kHeaderHeight;
        *layout->pwpos = WINDOWPOS{header, nullptr, area.left, area.top, area.right - area.left, height, 0};
        layout->prc->top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        const HDHITTESTINFO hit = HitTest(header, state, info->pt);
        info->flags = hit.flags;
        info->iItem = hit.iItem;
        return hit.iItem;
    }
    case HDM_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        if (!lParam || index < 0 || index >= static_cast<int>(state.items.size()))
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(state, index, Height(header));
        return TRUE;
    }
    case HDM_SETIMAGELIST:
        InvalidateRect(header, nullptr, TRUE);
        // Hands back the list used before; the header merely stores the handle and destroys
        // neither list.
        return reinterpret_cast<LRESULT>(std::exchange(state.images, reinterpret_cast<HIMAGELIST>(lParam)));
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(state.images);
    case HDM_ORDERTOINDEX:
        // A position outside the order comes back unchanged.
        return wParam < state.order.size() ? state.order[wParam] : static_cast<LRESULT>(wParam);
    case HDM_GETORDERARRAY: {
        // The count must match exactly, since the copy writes one int per item into the caller's
        // array.
        if (!lParam || wParam != state.order.size())
            return FALSE;
        std::copy(state.order.begin(), state.order.end(), reinterpret_cast<int*>(lParam));
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        if (!lParam || wParam != state.order.size())
            return FALSE;
        const int* order = reinterpret_cast<const int*>(lParam);
        state.order.assign(order, order + wParam);
        InvalidateRect(header, nullptr, TRUE);
        return TRUE;
    }
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_LBUTTONDOWN:
        ButtonDown(header, state, PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE: {
        MouseMove(header, state, PointOf(lParam));
        // The buffer starts zeroed, so a failed class lookup compares as an empty name and shows
        // no tip. Label tips are for headers inside a list view.
        WCHAR parentClass[32] = {};
        GetClassNameW(GetParent(header), parentClass, 32);
        if (lstrcmpiW(parentClass, WC_LISTVIEWW) == 0)
            HeaderLabelTip(GetParent(header), header, PointOf(lParam));
        return 0;
    }
    case WM_LBUTTONUP:
        ButtonUp(header, state, PointOf(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        DoubleClick(header, state, PointOf(lParam));
        return 0;
    case WM_RBUTTONUP:
        SendNotify(header, NM_RCLICK);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(header, state);
        return 0;
    default:
        return DefWindowProcW(header, message, wParam, lParam);
    }
}

}  // namespace trm::detail
