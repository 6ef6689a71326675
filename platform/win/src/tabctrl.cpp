// The tab control "SysTabControl32": one row of tabs with texts, images and item data, the
// current tab, and TCN_SELCHANGING / TCN_SELCHANGE when a person picks another tab.
#include <algorithm>
#include <utility>
#include <vector>

#include "commctrlimpl.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// Bottom of the tab strip and top of the page frame; TabRect, Paint and TCM_ADJUSTRECT must agree
// on it.
constexpr int kRowHeight = 20;
constexpr int kPadding = 6;

// An image of -1 means the tab has no picture, and both the width and the painting then leave out
// its space.
struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// current is -1 when no tab is selected. focus is -1 until a selection sets it, and
// TCM_GETCURFOCUS then answers with current. The image list and the font are handles that are only
// kept here, not destroyed.
struct TabState : trm::WindowState {
    std::vector<Tab> tabs;
    int current = -1;
    int focus = -1;
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
};

TabState& State(HWND tab) {
    return ControlState<TabState>(tab);
}

int Count(const TabState& state) {
    return static_cast<int>(state.tabs.size());
}

// Text with padding on both sides, plus the icon and a gap of 3. A text of 40 with a 16 pixel icon
// gives 40 + 12 + 16 + 3 = 71. Paint places icon and label with the same numbers, so change both
// together.
int TabWidth(const TabState& state, const Tab& tab) {
    int width = trm::detail::TextWidthOfFont(tab.text, state.font) + 2 * kPadding;
    int imageWidth = 0;
    int imageHeight = 0;
    if (tab.image >= 0 && ImageList_GetIconSize(state.images, &imageWidth, &imageHeight))
        width += imageWidth + 3;
    return width;
}

// Adds up the widths of the tabs before it, starting at 2. With widths 52 and 71, tab 1 is {54, 2,
// 125, 20}. The index must be valid, as it is used unchecked.
RECT TabRect(const TabState& state, int index) {
    int left = 2;
    for (int i = 0; i < index; ++i)
        left += TabWidth(state, state.tabs[static_cast<std::size_t>(i)]);
    return {left, 2, left + TabWidth(state, state.tabs[static_cast<std::size_t>(index)]), kRowHeight};
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two tabs belongs to
// the right one. The icon counts as label too, and flags may be null.
int HitTest(const TabState& state, POINT point, UINT* flags) {
    for (int i = 0; i < Count(state); ++i) {
        const RECT box = TabRect(state, i);
        if (PtInRect(&box, point)) {
            if (flags)
                *flags = TCHT_ONITEMLABEL;
            return i;
        }
    }
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

// A person's choice: TCN_SELCHANGING may keep the current tab.
void Choose(HWND tab, TabState& state, int index) {
    // Picking the current tab again, or a place with no tab, sends no notification. Callers rely
    // on this and pass the -1 of a missed hit test or a step past either end.
    if (index < 0 || index >= Count(state) || index == state.current)
        return;
    // A nonzero answer keeps the old tab. While the parent handles this notification,
    // TCM_GETCURSEL still returns the tab being left.
    if (SendNotify(tab, TCN_SELCHANGING))
        return;
    // Set before TCN_SELCHANGE, so that a parent asking for the selection in its handler gets the
    // new tab.
    state.current = index;
    state.focus = index;
    InvalidateRect(tab, nullptr, TRUE);
    SendNotify(tab, TCN_SELCHANGE);
}

LRESULT Insert(HWND tab, TabState& state, int index, const TCITEMW* in) {
    if (!in || index < 0)
        return -1;
    // An index past the end appends, while a negative one was refused above.
    index = std::min(index, Count(state));
    Tab item;
    if ((in->mask & TCIF_TEXT) && in->pszText)
        item.text = in->pszText;
    if (in->mask & TCIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & TCIF_PARAM)
        item.param = in->lParam;
    state.tabs.insert(state.tabs.begin() + index, item);
    // With no current tab, tab 0 becomes current, and no notification is sent. Otherwise the index
    // moves along with its tab: with tab 1 current, an insertion at 0 makes it 2.
    if (state.current < 0)
        state.current = 0;
    else if (state.current >= index)
        ++state.current;
    InvalidateRect(tab, nullptr, TRUE);
    return index;
}

BOOL SetItem(HWND tab, TabState& state, int index, const TCITEMW* in) {
    if (!in || index < 0 || index >= Count(state))
        return FALSE;
    Tab& item = state.tabs[static_cast<std::size_t>(index)];
    if ((in->mask & TCIF_TEXT) && in->pszText)
        item.text = in->pszText;
    if (in->mask & TCIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & TCIF_PARAM)
        item.param = in->lParam;
    // Only the bits in the mask change: state 0101 with mask 0011 and new bits 0010 becomes 0110.
    if (in->mask & TCIF_STATE)
        item.state = (item.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
    InvalidateRect(tab, nullptr, TRUE);
    return TRUE;
}

// The caller's mask chooses which fields are filled; the others keep what the caller had in them.
// State bits outside dwStateMask read as 0.
BOOL GetItem(const TabState& state, int index, TCITEMW* out) {
    if (!out || index < 0 || index >= Count(state))
        return FALSE;
    const Tab& item = state.tabs[static_cast<std::size_t>(index)];
    if (out->mask & TCIF_TEXT)
        CopyText(item.text, out->pszText, out->cchTextMax);
    if (out->mask & TCIF_IMAGE)
        out->iImage = item.image;
    if (out->mask & TCIF_PARAM)
        out->lParam = item.param;
    if (out->mask & TCIF_STATE)
        out->dwState = item.state & out->dwStateMask;
    return TRUE;
}

void Paint(HWND tab, TabState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tab, &ps);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(state.font));
    RECT client;
    GetClientRect(tab, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The page frame is drawn before the tabs, so that the current tab can cover a piece of its
    // top edge.
    RECT page{client.left, kRowHeight, client.right, client.bottom};
    DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < Count(state); ++i) {
        const Tab& item = state.tabs[static_cast<std::size_t>(i)];
        RECT box = TabRect(state, i);
        // The current tab grows by 2 on its sides and top, and its bottom then goes one pixel
        // below the row. Its background wipes out the frame's edge there, which joins tab and
        // page.
        if (i == state.current)
            InflateRect(&box, 2, 2);
        box.bottom = kRowHeight + (i == state.current ? 1 : 0);
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &box, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        RECT label = box;
        label.left += kPadding;
        int imageWidth = 0;
        int imageHeight = 0;
        if (item.image >= 0 && ImageList_GetIconSize(state.images, &imageWidth, &imageHeight)) {
            ImageList_Draw(state.images, item.image, dc, label.left, (box.top + box.bottom - imageHeight) / 2,
                           ILD_TRANSPARENT);
            label.left += imageWidth + 3;
        }
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    }
    // The old font goes back before EndPaint, so the device context does not leave here with the
    // control's font selected.
    SelectObject(dc, oldFont);
    EndPaint(tab, &ps);
}

LRESULT Action(HWND tab, TabState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb != "tab" && action.verb != "choose")
        return TRM_ACTION_NOTUNDERSTOOD;
    int index = -1;
    // Titles are compared only when the argument is not a number. The loop runs to the end, so the
    // last of several tabs with the same title is taken.
    if (action.args.size() > 1 && !ArgNumber(action.args[1], index)) {
        for (int i = 0; i < Count(state); ++i) {
            if (state.tabs[static_cast<std::size_t>(i)].text == action.args[1].text)
                index = i;
        }
    }
    if (index < 0 || index >= Count(state))
        return RefuseAction(lParam, "has no such tab", "нет такой вкладки");
    const RECT box = TabRect(state, index);
    // Posts a real click at the tab's middle, so the choice takes the way of WM_LBUTTONDOWN and
    // Choose with its notifications, and the parent can still refuse it.
    PostClickAt(tab, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, WM_LBUTTONDOWN, WM_LBUTTONUP);
    return TRM_ACTION_DONE;
}

}  // namespace

namespace trm::detail {

// wParam is read as a tab index up front; messages that use it for something else read wParam
// itself.
LRESULT CALLBACK TabProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam) {
    TabState& state = State(tab);
    const int index = static_cast<int>(wParam);
    switch (message) {
    case TCM_GETITEMCOUNT:
        return Count(state);
    case TCM_INSERTITEMW:
        return Insert(tab, state, index, reinterpret_cast<const TCITEMW*>(lParam));
    case TCM_SETITEMW:
        return SetItem(tab, state, index, reinterpret_cast<const TCITEMW*>(lParam));
    case TCM_GETITEMW:
        return GetItem(state, index, reinterpret_cast<TCITEMW*>(lParam));
    case TCM_DELETEITEM:
        if (index < 0 || index >= Count(state))
            return FALSE;
        state.tabs.erase(state.tabs.begin() + index);
        // The tab is already erased here. Deleting the current tab leaves none selected. Of three
        // tabs with 2 current, deleting 0 leaves a count of 2, so current becomes 1. No selection
        // notification is sent.
        if (state.current >= Count(state) || state.current == index)
            state.current = state.current == index ? -1 : Count(state) - 1;
        else if (state.current > index)
            --state.current;
        InvalidateRect(tab, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        state.tabs.clear();
        state.current = -1;
        state.focus = -1;
        InvalidateRect(tab, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
        return state.current;
    case TCM_SETCURSEL: {
        if (index < 0 || index >= Count(state))
            return -1;
        // Selects directly and sends no notification, unlike TCM_SETCURFOCUS, which goes through
        // Choose and can be refused.
        const int old = std::exchange(state.current, index);
        state.focus = index;
        InvalidateRect(tab, nullptr, TRUE);
        return old;
    }
    case TCM_GETCURFOCUS:
        return state.focus >= 0 ? state.focus : state.current;
    case TCM_SETCURFOCUS:
        Choose(tab, state, index);
        return 0;
    case TCM_GETITEMRECT:
        if (!lParam || index < 0 || index >= Count(state))
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRect(state, index);
        return TRUE;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        return info ? HitTest(state, info->pt, &info->flags) : -1;
    }
    case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect)
            return 0;
        // A wParam of 0 turns the control's rectangle into the page's inside: {0, 0, 200, 100}
        // becomes {4, 24, 196, 96}. Any other value does the reverse and grows a page to the
        // control around it.
        const int sign = wParam ? -1 : 1;
        rect->left += sign * 4;
        rect->right -= sign * 4;
        rect->top += sign * (kRowHeight + 4);
        rect->bottom -= sign * 4;
        return 0;
    }
    case TCM_GETROWCOUNT:
        return 1;
    case TCM_SETIMAGELIST:
        // The former list goes back to the caller, who can then destroy it.
        return reinterpret_cast<LRESULT>(std::exchange(state.images, reinterpret_cast<HIMAGELIST>(lParam)));
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(state.images);
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        if (!(StyleOf(tab) & TCS_FOCUSNEVER) && GetFocus() != tab)
            SetFocus(tab);
        Choose(tab, state, HitTest(state, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr));
        return 0;
    }
    case WM_LBUTTONUP:
        SendNotify(tab, NM_CLICK);
        return 0;
    case WM_RBUTTONUP:
        if (SendNotify(tab, NM_RCLICK) == 0)
            return DefWindowProcW(tab, message, wParam, lParam);
        return 0;
    case WM_KEYDOWN: {
        NMHDR header{};
        SendNotify(tab, TCN_KEYDOWN, header);
        // Choose ignores the steps to -1 and to the count, so the selection stops at both ends and
        // does not wrap around.
        if (wParam == VK_LEFT || wParam == VK_RIGHT)
            Choose(tab, state, state.current + (wParam == VK_LEFT ? -1 : 1));
        return 0;
    }
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing it first would only add flicker.
        return 1;
    case WM_PAINT:
        Paint(tab, state);
        return 0;
    case WM_TRM_DRIVERACTION:
        return Action(tab, state, wParam, lParam);
    default:
        return DefWindowProcW(tab, message, wParam, lParam);
    }
}

}  // namespace trm::detail
