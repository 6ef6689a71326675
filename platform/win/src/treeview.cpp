// The tree view "SysTreeView32": items with texts, images, item data and states under a
// root, expanded and collapsed, one selected item, hit tests and item rectangles, and the
// TVN_/NM_ notifications of a real tree, in its order.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "commctrlimpl.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// Default width in pixels of one level step. TVM_SETINDENT replaces it per tree and keeps the
// value at 5 or more.
constexpr int kIndent = 19;

// Items refer to each other by handle, not by pointer. A node doesn't hold its own handle, which
// is its key in TreeState::nodes.
struct Node {
    HTREEITEM parent = nullptr;  // null: a root item
    std::vector<HTREEITEM> children;
    std::u16string text;
    // While this is set, text is empty and TextOf asks the parent window for the label each time
    // it is needed.
    bool callbackText = false;
    int image = 0;
    int selectedImage = 0;
    // TVIS_ bits. TVIS_EXPANDED here decides whether the children have rows, and bits 12 to 15
    // hold a one-based state image index.
    UINT state = 0;
    LPARAM param = 0;
    int childrenFlag = 0;  // cChildren: 1 shows a button before children exist
};

// nodes owns the items, while roots and each node's children hold the order. An item has to be in
// both places to be found and drawn. The map matters: adding a node leaves pointers and references
// to other nodes valid, which Insert relies on.
struct TreeState : trm::WindowState {
    std::map<HTREEITEM, Node> nodes;
    std::vector<HTREEITEM> roots;
    // Insert adds 0x10 before use, so the first handle is 0x51010, and a deleted item's handle is
    // not handed out again.
    ULONG_PTR next = 0x51000;
    HTREEITEM selected = nullptr;
    HTREEITEM dropTarget = nullptr;
    // An index into the list Visible returns, not a pixel offset. It must be clamped again when
    // rows disappear.
    int top = 0;  // first visible row
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    int indent = kIndent;
    // Zero means no height was set, and RowHeight derives one from the image list.
    int itemHeight = 0;
    // CLR_NONE stands for the system colour, which Paint looks up each time.
    COLORREF background = CLR_NONE;
    COLORREF textColor = CLR_NONE;
    HFONT font = nullptr;
    bool focused = false;
    HTREEITEM pressed = nullptr;
};

TreeState& State(HWND tree) {
    return ControlState<TreeState>(tree);
}

// Looks a handle up without creating anything. Handles that come from outside must pass through
// here first, because state.nodes[item] would add an empty node for an unknown handle and so
// change TVM_GETCOUNT.
Node* NodeOf(TreeState& state, HTREEITEM item) {
    auto found = state.nodes.find(item);
    return found == state.nodes.end() ? nullptr : &found->second;
}

// Returns the live list, so edits through it change the tree. A non-null parent must already
// exist, and the reference dies when that parent is erased.
std::vector<HTREEITEM>& Siblings(TreeState& state, HTREEITEM parent) {
    return parent ? state.nodes[parent].children : state.roots;
}

bool IsRoot(HTREEITEM item) {
    return !item || item == TVI_ROOT;
}

// A set height wins. Otherwise it is the image height plus one, but at least 16: images 16 high
// give 17, and a height left at 0 gives 16. The result is always positive, so callers can divide
// by it.
int RowHeight(const TreeState& state) {
    if (state.itemHeight > 0)
        return state.itemHeight;
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(state.images, &width, &height);
    return std::max(16, height + 1);
}

bool Expanded(const Node& node) {
    return node.state & TVIS_EXPANDED;
}

// The rows shown: every item whose ancestors are all expanded, in order.
void CollectVisible(TreeState& state, const std::vector<HTREEITEM>& items, std::vector<HTREEITEM>& out) {
    for (HTREEITEM item : items) {
        // The parent goes in before its children. With A expanded over B and C, followed by root
        // D, the rows are A, B, C, D.
        out.push_back(item);
        const Node& node = state.nodes[item];
        if (Expanded(node))
            CollectVisible(state, node.children, out);
    }
}

// Builds the list afresh on each call, including rows scrolled out of the window. An index in it
// is a row number, and any insert, delete, expand or sort can make an earlier list out of date.
std::vector<HTREEITEM> Visible(TreeState& state) {
    std::vector<HTREEITEM> rows;
    CollectVisible(state, state.roots, rows);
    return rows;
}

// Counts the ancestors: 0 for a root item, 2 for a root's grandchild. It sets the indentation in
// PartsOf.
int Level(TreeState& state, HTREEITEM item) {
    int level = 0;
    for (HTREEITEM at = state.nodes[item].parent; at; at = state.nodes[at].parent)
        ++level;
    return level;
}

// For a callback item this sends TVN_GETDISPINFOW, so measuring, painting or searching can run the
// parent window's code.
std::u16string TextOf(HWND tree, TreeState& state, HTREEITEM item) {
    Node& node = state.nodes[item];
    if (!node.callbackText)
        return node.text;
    // Zeroed so that a request nobody answers reads as an empty label.
    WCHAR buffer[260] = {};
    NMTVDISPINFOW info{};
    info.item.mask = TVIF_TEXT;
    info.item.hItem = item;
    info.item.pszText = buffer;
    info.item.cchTextMax = 260;
    info.item.lParam = node.param;
    SendNotify(tree, TVN_GETDISPINFOW, info.hdr);
    // Read through pszText and not through buffer, because the parent may have pointed it at a
    // string of its own. The text is copied before buffer goes out of scope.
    return info.item.pszText ? std::u16string(trm::View(info.item.pszText)) : std::u16string();
}

// A positive childrenFlag lets an item show a button before it is filled. A zero or negative one
// gives no button until real children exist.
bool HasButton(const Node& node) {
    return !node.children.empty() || node.childrenFlag > 0;
}

// Parts of an item's row: the button cell, the state image, the image, the label.
struct Parts {
    RECT row{};
    RECT button{};
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

// Lays the cells out from left to right, each starting where the last one ended. At level 1 with
// TVS_LINESATROOT, indent 19, images 16 wide and no state images, x is 38: the button takes 19 to
// 38, the icon 38 to 57, and the label starts at 57.
Parts PartsOf(HWND tree, TreeState& state, HTREEITEM item, int row) {
    Parts parts;
    RECT client;
    GetClientRect(tree, &client);
    const int height = RowHeight(state);
    // Rows above the first visible one get a negative top: row 1 with state.top 3 and height 17
    // lies at -34.
    const int top = (row - state.top) * height;
    parts.row = {0, top, client.right, top + height};
    const bool atRoot = StyleOf(tree) & TVS_LINESATROOT;
    // Without TVS_LINESATROOT a root item has x 0, so its button cell lies left of the client area
    // and can't be drawn or hit.
    int x = (Level(state, item) + (atRoot ? 1 : 0)) * state.indent;
    parts.button = {x - state.indent, top, x, top + height};
    int width = 0;
    int imageHeight = 0;
    // A failed size query gives a cell of zero width, which callers recognise by right not being
    // greater than left.
    const int stateWidth = ImageList_GetIconSize(state.stateImages, &width, &imageHeight) ? width : 0;
    parts.stateIcon = {x, top, x + stateWidth, top + height};
    x += stateWidth;
    // The 3 extra pixels separate the image from the label.
    const int iconWidth = ImageList_GetIconSize(state.images, &width, &imageHeight) ? width + 3 : 0;
    parts.icon = {x, top, x + iconWidth, top + height};
    x += iconWidth;
    // The 4 extra pixels are the label's margins. Paint moves the text in by 2, which leaves 2 on
    // the right.
    const int textWidth = TextWidthOfFont(TextOf(tree, state, item), state.font) + 4;
    parts.label = {x, top, x + textWidth, top + height};
    return parts;
}

// Gives -1 for an unknown handle and for an item hidden under a collapsed ancestor.
int RowOf(TreeState& state, HTREEITEM item) {
    const std::vector<HTREEITEM> rows = Visible(state);
    const auto found = std::find(rows.begin(), rows.end(), item);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

// A snapshot for notifications. A null item gives a zeroed record with an empty mask, and the text
// is left out, so a receiver that wants it must ask with TVM_GETITEMW.
TVITEMW Describe(TreeState& state, HTREEITEM item) {
    TVITEMW out{};
    if (!item)
        return out;
    const Node& node = state.nodes[item];
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out.hItem = item;
    out.state = node.state;
    out.stateMask = 0xFFFF;
    out.iImage = node.image;
    out.iSelectedImage = node.selectedImage;
    out.lParam = node.param;
    return out;
}

// Returns the parent window's answer. For the "ING" codes a nonzero answer means refusal. The
// parent's code runs inside this call and may change the tree, so callers look their nodes up
// again afterwards.
LRESULT NotifyTree(HWND tree, TreeState& state, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem,
                   POINT point = {0, 0}) {
    NMTREEVIEWW note{};
    note.action = action;
    note.itemOld = Describe(state, oldItem);
    note.itemNew = Describe(state, newItem);
    note.ptDrag = point;
    return SendNotify(tree, code, note.hdr);
}

void ScrollTo(HWND tree, TreeState& state, int top) {
    RECT client;
    GetClientRect(tree, &client);
    // Counts whole rows only, and at least one, so a window lower than a row can still scroll.
    const int page = std::max(1, static_cast<int>(client.bottom) / RowHeight(state));
    // Stops when the last row reaches the bottom: 30 rows with a page of 10 allow tops 0 to 20.
    // The inner max keeps the upper limit from falling below 0 when all rows fit, as std::clamp
    // requires.
    top = std::clamp(top, 0, std::max(0, static_cast<int>(Visible(state).size()) - page));
    if (top != state.top) {
        state.top = top;
        InvalidateRect(tree, nullptr, TRUE);
    }
}

// Opens the ancestors directly, without TVN_ITEMEXPANDINGW or TVN_ITEMEXPANDEDW, then scrolls no
// further than needed.
BOOL EnsureVisible(HWND tree, TreeState& state, HTREEITEM item) {
    Node* node = NodeOf(state, item);
    if (!node)
        return FALSE;
    // This has to come before RowOf, which finds no row for an item under a collapsed ancestor.
    for (HTREEITEM at = node->parent; at; at = state.nodes[at].parent)
        state.nodes[at].state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    const int row = RowOf(state, item);
    RECT client;
    GetClientRect(tree, &client);
    const int page = std::max(1, static_cast<int>(client.bottom) / RowHeight(state));
    // Above the window, the item becomes the first row. Below it, the item becomes the last whole
    // row: row 12 with a page of 10 gives top 3.
    if (row < state.top)
        ScrollTo(tree, state, row);
    else if (row >= state.top + page)
        ScrollTo(tree, state, row - page + 1);
    // ScrollTo repaints only when the top changes, but opening ancestors changes the rows even
    // when it doesn't.
    InvalidateRect(tree, nullptr, TRUE);
    return TRUE;
}

// A selection, asked for first (TVN_SELCHANGINGW may refuse it) and told after.
BOOL Select(HWND tree, TreeState& state, HTREEITEM item, UINT action) {
    // Null is accepted and clears the selection. An unknown handle is refused.
    if (item && !NodeOf(state, item))
        return FALSE;
    // Choosing the selected item again succeeds with no notifications and no scrolling.
    if (item == state.selected)
        return TRUE;
    const HTREEITEM old = state.selected;
    if (NotifyTree(tree, state, TVN_SELCHANGINGW, action, old, item))
        return FALSE;
    // Looked up only now, because the handler of TVN_SELCHANGINGW may have deleted the old item.
    if (Node* previous = NodeOf(state, old))
        previous->state &= ~TVIS_SELECTED;
    // state.selected and the TVIS_SELECTED bit must change together. Apply keeps callers from
    // setting the bit on its own.
    state.selected = item;
    if (Node* now = NodeOf(state, item)) {
        now->state |= TVIS_SELECTED;
        EnsureVisible(tree, state, item);
    }
    InvalidateRect(tree, nullptr, TRUE);
    // Sent last, so a handler that queries the tree already sees the new selection.
    NotifyTree(tree, state, TVN_SELCHANGEDW, action, old, item);
    return TRUE;
}

// A person's expanding or collapsing: TVN_ITEMEXPANDINGW may refuse it.
void UserExpand(HWND tree, TreeState& state, HTREEITEM item, UINT how) {
    Node* node = NodeOf(state, item);
    // Items without a button are left alone here, unlike in Expand, which changes the state of any
    // known item.
    if (!node || !HasButton(*node))
        return;
    const bool open = how == TVE_TOGGLE ? !Expanded(*node) : how == TVE_EXPAND;
    // No change means no notifications.
    if (open == Expanded(*node))
        return;
    const UINT action = open ? TVE_EXPAND : TVE_COLLAPSE;
    if (NotifyTree(tree, state, TVN_ITEMEXPANDINGW, action, nullptr, item))
        return;
    // The handler may have added children, as trees filled on demand do, or deleted the item,
    // which would leave the earlier pointer dangling.
    node = NodeOf(state, item);
    if (!node)
        return;
    // TVIS_EXPANDEDONCE survives a collapse, so it tells whether the item was ever opened.
    node->state = open ? (node->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node->state & ~TVIS_EXPANDED);
    InvalidateRect(tree, nullptr, TRUE);
    NotifyTree(tree, state, TVN_ITEMEXPANDEDW, action, nullptr, item);
}

// The program's request through TVM_EXPAND: it changes the state without the expanding
// notifications that UserExpand sends.
BOOL Expand(HWND tree, TreeState& state, HTREEITEM item, UINT how) {
    Node* node = NodeOf(state, item);
    if (!node)
        return FALSE;
    // The low two bits hold the action, and modifier bits above them are masked off before
    // comparing.
    const bool open = (how & 3) == TVE_TOGGLE ? !Expanded(*node) : (how & 3) == TVE_EXPAND;
    node->state = open ? (node->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node->state & ~TVIS_EXPANDED);
    // A selection about to be hidden moves up to the collapsed item. Select opens only that item's
    // ancestors, not the item itself, so the collapse stands.
    if (!open && state.selected && state.selected != item) {
        for (HTREEITEM at = state.nodes[state.selected].parent; at; at = state.nodes[at].parent) {
            if (at == item) {
                Select(tree, state, item, TVC_UNKNOWN);
                break;
            }
        }
    }
    InvalidateRect(tree, nullptr, TRUE);
    return TRUE;
}

// Shared by inserting and by TVM_SETITEMW. Only fields named in the mask change, so the others
// keep their defaults or earlier values.
void Apply(Node& node, const TVITEMW& in) {
    if (in.mask & TVIF_TEXT) {
        // LPSTR_TEXTCALLBACKW is a marker value, not a readable string, so it has to be recognised
        // before the text is copied. A null pointer gives an empty label.
        node.callbackText = in.pszText == LPSTR_TEXTCALLBACKW;
        node.text = in.pszText && !node.callbackText ? std::u16string(trm::View(in.pszText)) : std::u16string();
    }
    if (in.mask & TVIF_IMAGE)
        node.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        node.selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        node.param = in.lParam;
    if (in.mask & TVIF_CHILDREN)
        node.childrenFlag = in.cChildren;
    // Bits outside stateMask stay as they were, and TVIS_SELECTED stays whatever the mask says,
    // since only Select may move it. State 0x0002 given 0x2020 under mask 0xF022 becomes 0x2022.
    if (in.mask & TVIF_STATE)
        node.state = (node.state & ~in.stateMask) | (in.state & in.stateMask & ~TVIS_SELECTED) | (node.state & TVIS_SELECTED);
}

// Returns the new handle, or 0 for a null structure or an unknown parent. Both checks come before
// a handle is used up.
LRESULT Insert(HWND tree, TreeState& state, const TVINSERTSTRUCTW* in) {
    if (!in)
        return 0;
    const HTREEITEM parent = IsRoot(in->hParent) ? nullptr : in->hParent;
    if (parent && !NodeOf(state, parent))
        return 0;
    auto handle = reinterpret_cast<HTREEITEM>(state.next += 0x10);
    Node node;
    node.parent = parent;
    // Filled before the place is chosen, because TVI_SORT compares this node's text.
    Apply(node, in->item);
    std::vector<HTREEITEM>& siblings = Siblings(state, parent);
    auto at = siblings.end();
    if (in->hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (in->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling with a greater text, so equal texts keep their order of
        // insertion. This gives a sorted list only if the siblings are already sorted. Stored
        // texts are compared, so a callback item counts as empty.
        at = std::find_if(siblings.begin(), siblings.end(), [&](HTREEITEM other) {
            return lstrcmpW(node.text.c_str(), state.nodes[other].text.c_str()) < 0;
        });
    } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter) {
        // A handle that isn't among these siblings leaves the place at the end, as does a null
        // one.
        const auto after = std::find(siblings.begin(), siblings.end(), in->hInsertAfter);
        if (after != siblings.end())
            at = after + 1;
    }
    // siblings may lie inside the parent's node. Adding the new node to the map afterwards doesn't
    // move it.
    siblings.insert(at, handle);
    state.nodes[handle] = std::move(node);
    InvalidateRect(tree, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(handle);
}

// Works from the leaves up and erases each node after its notification. It doesn't take the item
// out of its parent's list or the roots, which is the caller's part.
void DeleteTree(HWND tree, TreeState& state, HTREEITEM item) {
    // A copy, because the list belongs to a node that the notifications' handlers may change
    // during the loop.
    const std::vector<HTREEITEM> children = state.nodes[item].children;
    for (HTREEITEM child : children)
        DeleteTree(tree, state, child);
    // Sent while the node still exists, so the owner gets lParam and can release what it refers
    // to.
    NMTREEVIEWW note{};
    note.itemOld = Describe(state, item);
    SendNotify(tree, TVN_DELETEITEMW, note.hdr);
    if (state.selected == item)
        state.selected = nullptr;
    if (state.dropTarget == item)
        state.dropTarget = nullptr;
    state.nodes.erase(item);
}

BOOL Delete(HWND tree, TreeState& state, HTREEITEM item) {
    // Null and TVI_ROOT both mean the whole tree.
    if (IsRoot(item)) {
        const std::vector<HTREEITEM> roots = state.roots;
        for (HTREEITEM root : roots)
            DeleteTree(tree, state, root);
        state.roots.clear();
        state.top = 0;
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    }
    Node* node = NodeOf(state, item);
    if (!node)
        return FALSE;
    // Unlinked first, so a handler of TVN_DELETEITEMW that walks the rows no longer meets this
    // item or its descendants.
    std::vector<HTREEITEM>& siblings = Siblings(state, node->parent);
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    DeleteTree(tree, state, item);
    // Asks for the same top again, only to clamp it to the smaller number of rows.
    ScrollTo(tree, state, state.top);
    InvalidateRect(tree, nullptr, TRUE);
    return TRUE;
}

// The caller sets hItem, the mask and, for text, a buffer with its size. Fields outside the mask
// are left untouched.
BOOL GetItem(HWND tree, TreeState& state, TVITEMW* out) {
    if (!out || !NodeOf(state, out->hItem))
        return FALSE;
    const Node& node = state.nodes[out->hItem];
    if (out->mask & TVIF_TEXT)
        CopyText(TextOf(tree, state, out->hItem), out->pszText, out->cchTextMax);
    if (out->mask & TVIF_IMAGE)
        out->iImage = node.image;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = node.selectedImage;
    if (out->mask & TVIF_PARAM)
        out->lParam = node.param;
    // Only the bits asked for in stateMask come back.
    if (out->mask & TVIF_STATE)
        out->state = node.state & out->stateMask;
    // Real children count as 1. Without any, the value set by the program is returned.
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = node.children.empty() ? node.childrenFlag : 1;
    return TRUE;
}

HTREEITEM Next(TreeState& state, HTREEITEM item, UINT flag) {
    // The flags down to TVGN_LASTVISIBLE don't depend on item, so they are answered before it is
    // looked up.
    if (flag == TVGN_ROOT)
        return state.roots.empty() ? nullptr : state.roots.front();
    if (flag == TVGN_CARET)
        return state.selected;
    if (flag == TVGN_DROPHILITE)
        return state.dropTarget;
    const std::vector<HTREEITEM> rows = Visible(state);
    if (flag == TVGN_FIRSTVISIBLE)
        return state.top < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(state.top)] : nullptr;
    // This is the last row of the expanded tree, which may lie below the window, whereas
    // TVGN_FIRSTVISIBLE depends on scrolling.
    if (flag == TVGN_LASTVISIBLE)
        return rows.empty() ? nullptr : rows.back();
    // Null and TVI_ROOT have no node, so their first child is taken from the roots here.
    if (flag == TVGN_CHILD && IsRoot(item))
        return state.roots.empty() ? nullptr : state.roots.front();
    Node* node = NodeOf(state, item);
    if (!node)
        return nullptr;
    switch (flag) {
    case TVGN_CHILD:
        return node->children.empty() ? nullptr : node->children.front();
    case TVGN_PARENT:
        return node->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const std::vector<HTREEITEM>& siblings = Siblings(state, node->parent);
        const auto at = std::find(siblings.begin(), siblings.end(), item);
        if (flag == TVGN_NEXT)
            return at + 1 == siblings.end() ? nullptr : *(at + 1);
        return at == siblings.begin() ? nullptr : *(at - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // Neighbours by row can belong to other parents. A hidden item has no row and so no such
        // neighbour.
        const auto at = std::find(rows.begin(), rows.end(), item);
        if (at == rows.end())
            return nullptr;
        if (flag == TVGN_NEXTVISIBLE)
            return at + 1 == rows.end() ? nullptr : *(at + 1);
        return at == rows.begin() ? nullptr : *(at - 1);
    }
    default:
        return nullptr;
    }
}

TVHITTESTINFO HitTest(HWND tree, TreeState& state, POINT point) {
    TVHITTESTINFO info{point, TVHT_NOWHERE, nullptr};
    RECT client;
    GetClientRect(tree, &client);
    if (point.y < 0 || point.y >= client.bottom || point.x < 0 || point.x >= client.right) {
        // The vertical direction is tested first: a point both above and to the left reports
        // TVHT_ABOVE.
        info.flags = point.y < 0 ? TVHT_ABOVE : point.y >= client.bottom ? TVHT_BELOW : point.x < 0 ? TVHT_TOLEFT : TVHT_TORIGHT;
        return info;
    }
    const std::vector<HTREEITEM> rows = Visible(state);
    // With top 3 and height 17, y 40 falls in row 3 + 2 = 5.
    const int row = state.top + point.y / RowHeight(state);
    if (row >= static_cast<int>(rows.size()))
        return info;
    const HTREEITEM item = rows[static_cast<std::size_t>(row)];
    const Parts parts = PartsOf(tree, state, item, row);
    info.hItem = item;
    // The cells touch, so testing them from right to left needs only each left edge. The button
    // cell counts as a button only if the item has one and the style shows it. Otherwise it is
    // indent.
    if (point.x >= parts.label.right)
        info.flags = TVHT_ONITEMRIGHT;
    else if (point.x >= parts.label.left)
        info.flags = TVHT_ONITEMLABEL;
    else if (point.x >= parts.icon.left && parts.icon.right > parts.icon.left)
        info.flags = TVHT_ONITEMICON;
    else if (point.x >= parts.stateIcon.left && parts.stateIcon.right > parts.stateIcon.left)
        info.flags = TVHT_ONITEMSTATEICON;
    else if (point.x >= parts.button.left && HasButton(state.nodes[item]) && (StyleOf(tree) & TVS_HASBUTTONS))
        info.flags = TVHT_ONITEMBUTTON;
    else
        info.flags = TVHT_ONITEMINDENT;
    return info;
}

// ---- The person's actions ----

POINT PointOf(LPARAM lParam) {
    // The macros keep the sign, so points left of or above the window stay negative.
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

void ButtonDown(HWND tree, TreeState& state, POINT point) {
    if (GetFocus() != tree)
        SetFocus(tree);
    const TVHITTESTINFO hit = HitTest(tree, state, point);
    state.pressed = nullptr;
    // The button toggles the item without moving the selection.
    if (hit.flags == TVHT_ONITEMBUTTON) {
        UserExpand(tree, state, hit.hItem, TVE_TOGGLE);
        return;
    }
    const bool fullRow = StyleOf(tree) & TVS_FULLROWSELECT;
    // TVHT_ONITEM covers the image, the label and the state image. TVS_FULLROWSELECT adds the
    // indent and the space right of the label.
    if (hit.hItem && (hit.flags & TVHT_ONITEM || (fullRow && hit.flags != TVHT_NOWHERE))) {
        Select(tree, state, hit.hItem, TVC_BYMOUSE);
        state.pressed = hit.hItem;
    }
}

void KeyDown(HWND tree, TreeState& state, WPARAM key) {
    NMTVKEYDOWN note{};
    note.wVKey = static_cast<WORD>(key);
    // The answer isn't used, so the key acts on the tree either way.
    SendNotify(tree, TVN_KEYDOWN, note.hdr);
    // Read after the notification, so a selection changed by its handler is the one the key moves
    // from.
    const HTREEITEM current = state.selected;
    HTREEITEM target = nullptr;
    switch (key) {
    case VK_UP:
        // With nothing selected, both arrows start at the first root item.
        target = current ? Next(state, current, TVGN_PREVIOUSVISIBLE) : Next(state, nullptr, TVGN_ROOT);
        break;
    case VK_DOWN:
        target = current ? Next(state, current, TVGN_NEXTVISIBLE) : Next(state, nullptr, TVGN_ROOT);
        break;
    case VK_HOME:
        target = Next(state, nullptr, TVGN_ROOT);
        break;
    case VK_END:
        target = Next(state, nullptr, TVGN_LASTVISIBLE);
        break;
    case VK_LEFT:
        // Left closes an open item first, and on a closed one goes to the parent. A root item has
        // none, so target stays null and the selection stays put.
        if (current && Expanded(state.nodes[current]))
            UserExpand(tree, state, current, TVE_COLLAPSE);
        else if (current)
            target = state.nodes[current].parent;
        break;
    case VK_RIGHT:
        // Right opens a closed item first, and on an open one goes to its first child. On a closed
        // item without a button UserExpand does nothing.
        if (current && !Expanded(state.nodes[current]))
            UserExpand(tree, state, current, TVE_EXPAND);
        else if (current)
            target = Next(state, current, TVGN_CHILD);
        break;
    case VK_RETURN:
        SendNotify(tree, NM_RETURN);
        break;
    default:
        break;
    }
    if (target)
        Select(tree, state, target, TVC_BYKEYBOARD);
}

// ---- Painting ----

void Paint(HWND tree, TreeState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tree, &ps);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(state.font));
    RECT client;
    GetClientRect(tree, &client);
    HBRUSH back = CreateSolidBrush(state.background == CLR_NONE ? GetSysColor(COLOR_WINDOW) : state.background);
    // The whole client area is filled here because WM_ERASEBKGND leaves the background to this
    // method.
    FillRect(dc, &client, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = StyleOf(tree);
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const std::vector<HTREEITEM> rows = Visible(state);
    for (int row = state.top; row < static_cast<int>(rows.size()); ++row) {
        const HTREEITEM item = rows[static_cast<std::size_t>(row)];
        const Node& node = state.nodes[item];
        const Parts parts = PartsOf(tree, state, item, row);
        // Rows run downwards, so the first one below the window ends the loop. A partly visible
        // last row is still drawn.
        if (parts.row.top >= client.bottom)
            break;
        const int middle = (parts.row.top + parts.row.bottom) / 2;
        const int centre = (parts.button.left + parts.button.right) / 2;
        // Without TVS_LINESATROOT the root items have no cell inside the window for a line or a
        // button.
        if ((style & TVS_HASLINES) && (node.parent || (style & TVS_LINESATROOT))) {
            MoveToEx(dc, centre, middle, nullptr);
            LineTo(dc, parts.button.right, middle);
        }
        if ((style & TVS_HASBUTTONS) && HasButton(node) && (node.parent || (style & TVS_LINESATROOT))) {
            // A box 9 pixels wide, drawn after the line so that it covers the line's start.
            RECT box{centre - 4, middle - 4, centre + 5, middle + 5};
            FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            MoveToEx(dc, centre - 2, middle, nullptr);
            LineTo(dc, centre + 3, middle);
            // The horizontal stroke alone is a minus. A collapsed item gets the vertical one too,
            // which makes a plus. LineTo leaves out its end point, so both strokes are 5 pixels
            // long.
            if (!Expanded(node)) {
                MoveToEx(dc, centre, middle - 2, nullptr);
                LineTo(dc, centre, middle + 3);
            }
        }
        // The index in the state bits starts at 1, with 0 for no image: 0x2000 draws image 1 of
        // the list.
        if (state.stateImages && (node.state & TVIS_STATEIMAGEMASK))
            ImageList_Draw(state.stateImages, static_cast<int>(node.state >> 12) - 1, dc, parts.stateIcon.left,
                           parts.stateIcon.top, ILD_TRANSPARENT);
        if (state.images)
            ImageList_Draw(state.images, item == state.selected ? node.selectedImage : node.image, dc, parts.icon.left,
                           parts.icon.top, ILD_TRANSPARENT);
        // Without focus the selection is marked only under TVS_SHOWSELALWAYS, and then in the
        // button face colour. The drop target is highlighted whatever the focus.
        const bool marked = item == state.selected && (state.focused || (style & TVS_SHOWSELALWAYS));
        RECT label = parts.label;
        if (marked || item == state.dropTarget) {
            FillRect(dc, &label, GetSysColorBrush(state.focused || item == state.dropTarget ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(state.focused || item == state.dropTarget ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
        } else {
            SetTextColor(dc, state.textColor == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : state.textColor);
        }
        const std::u16string text = TextOf(tree, state, item);
        label.left += 2;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
    EndPaint(tree, &ps);
}

// ---- The driver ----

HTREEITEM FindText(HWND tree, TreeState& state, const std::vector<HTREEITEM>& items, const std::u16string& text) {
    // Searches depth first and includes collapsed branches. The match is exact, and of several
    // equal labels the first in tree order wins.
    for (HTREEITEM item : items) {
        if (TextOf(tree, state, item) == text)
            return item;
        if (HTREEITEM deeper = FindText(tree, state, state.nodes[item].children, text))
            return deeper;
    }
    return nullptr;
}

// Carries out a driver command by finding the item, bringing it into view and handing mouse
// messages to PostClickAt, rather than by calling Select or UserExpand itself.
LRESULT Action(HWND tree, TreeState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    const std::string& verb = action.verb;
    if (verb != "choose" && verb != "expand" && verb != "dblclick" && verb != "rclick" && verb != "click")
        return TRM_ACTION_NOTUNDERSTOOD;
    // choose and expand make no sense without an item and are refused with a reason. The plain
    // click verbs are reported as not understood.
    if (action.args.size() < 2)
        return verb == "choose" || verb == "expand" ? RefuseAction(lParam, verb + " needs an item", verb + " нужен пункт")
                                                    : TRM_ACTION_NOTUNDERSTOOD;
    HTREEITEM item = nullptr;
    int row = -1;
    // A number is a zero-based row among the visible items. Any other text is searched for in the
    // whole tree.
    if (ArgNumber(action.args[1], row)) {
        const std::vector<HTREEITEM> rows = Visible(state);
        item = row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
    } else {
        item = FindText(tree, state, state.roots, action.args[1].text);
    }
    if (!item)
        return RefuseAction(lParam, (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "нет пункта '" : "has no item '") + trm::ToUtf8(action.args[1].text) + "'");
    // Must come before the layout: it gives the item a row and scrolls it into view, so the click
    // points lie on it.
    EnsureVisible(tree, state, item);
    const Parts parts = PartsOf(tree, state, item, RowOf(state, item));
    const POINT label{(parts.label.left + parts.label.right) / 2, (parts.row.top + parts.row.bottom) / 2};
    if (verb == "expand") {
        if (!HasButton(state.nodes[item]))
            return RefuseAction(lParam, "item '" + trm::ToUtf8(action.args[1].text) + "' has no children",
                                "у пункта '" + trm::ToUtf8(action.args[1].text) + "' нет дочерних");
        // Without buttons there is nothing to press, so a double click on the label is used, which
        // WM_LBUTTONDBLCLK turns into a toggle.
        if (StyleOf(tree) & TVS_HASBUTTONS)
            PostClickAt(tree, {(parts.button.left + parts.button.right) / 2, label.y}, WM_LBUTTONDOWN, WM_LBUTTONUP);
        else
            PostClickAt(tree, label, WM_LBUTTONDOWN, WM_LBUTTONUP, true);
        return TRM_ACTION_DONE;
    }
    const bool onIcon = action.args.size() > 2 && action.args[2].text == u"icon";
    // An icon cell of zero width means the tree has no images to click.
    if (onIcon && parts.icon.right <= parts.icon.left)
        return RefuseAction(lParam, "item '" + trm::ToUtf8(action.args[1].text) + "' has no icon",
                            "у пункта '" + trm::ToUtf8(action.args[1].text) + "' нет значка");
    if (onIcon)
        PostClickAt(tree, {(parts.icon.left + parts.icon.right) / 2, label.y}, WM_LBUTTONDOWN, WM_LBUTTONUP);
    else if (verb == "rclick")
        PostClickAt(tree, label, WM_RBUTTONDOWN, WM_RBUTTONUP);
    else
        PostClickAt(tree, label, WM_LBUTTONDOWN, WM_LBUTTONUP, verb == "dblclick");
    return TRM_ACTION_DONE;
}

// handled tells a message answered with 0 from one this method doesn't know. It starts true, and
// only the default case clears it.
LRESULT TreeMessage(HWND tree, TreeState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    // Meaningful only for messages that pass a handle in lParam. The others read lParam as their
    // own type.
    const auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
    case TVM_INSERTITEMW:
        return Insert(tree, state, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
        return Delete(tree, state, item);
    case TVM_GETITEMW:
        return GetItem(tree, state, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: {
        auto* in = reinterpret_cast<const TVITEMW*>(lParam);
        Node* node = in ? NodeOf(state, in->hItem) : nullptr;
        if (!node)
            return FALSE;
        Apply(*node, *in);
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    }
    case TVM_SELECTITEM:
        if (wParam == TVGN_DROPHILITE) {
            // The drop highlight is separate from the selection and sends no notification.
            state.dropTarget = item;
            InvalidateRect(tree, nullptr, TRUE);
            return TRUE;
        }
        if (wParam == TVGN_FIRSTVISIBLE) {
            // Opens the ancestors so that RowOf finds a row. Near the end of the list ScrollTo's
            // clamp can leave the item below the top.
            EnsureVisible(tree, state, item);
            ScrollTo(tree, state, RowOf(state, item));
            return TRUE;
        }
        return Select(tree, state, item, TVC_UNKNOWN);
    case TVM_EXPAND:
        return Expand(tree, state, item, static_cast<UINT>(wParam));
    case TVM_ENSUREVISIBLE:
        return EnsureVisible(tree, state, item);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info)
            return 0;
        const TVHITTESTINFO hit = HitTest(tree, state, info->pt);
        info->flags = hit.flags;
        info->hItem = hit.hItem;
        return reinterpret_cast<LRESULT>(hit.hItem);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(state, item, static_cast<UINT>(wParam)));
    case TVM_GETCOUNT:
        // Counts hidden items as well as visible ones.
        return static_cast<LRESULT>(state.nodes.size());
    case TVM_GETVISIBLECOUNT: {
        RECT client;
        GetClientRect(tree, &client);
        // Whole rows that fit, whether or not there are items to fill them: a height of 100 at 17
        // per row gives 5.
        return client.bottom / RowHeight(state);
    }
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect)
            return FALSE;
        // The caller passes the handle in the first bytes of the rectangle, so it must be read
        // before the result overwrites it.
        const HTREEITEM target = *reinterpret_cast<HTREEITEM*>(rect);
        const int row = NodeOf(state, target) ? RowOf(state, target) : -1;
        // Unknown items and those under a collapsed ancestor have no rectangle. Items merely
        // scrolled out of view do have one, outside the client area.
        if (row < 0)
            return FALSE;
        const Parts parts = PartsOf(tree, state, target, row);
        *rect = wParam ? RECT{parts.label.left, parts.row.top, parts.label.right, parts.row.bottom} : parts.row;
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        // Sorts the direct children of item and nothing deeper. Equal texts keep their order, and
        // callback items compare as empty because the stored text is used.
        std::vector<HTREEITEM>& siblings = IsRoot(item) ? state.roots : Siblings(state, item);
        std::stable_sort(siblings.begin(), siblings.end(), [&](HTREEITEM a, HTREEITEM b) {
            return lstrcmpW(state.nodes[a].text.c_str(), state.nodes[b].text.c_str()) < 0;
        });
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    }
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? state.stateImages : state.images;
        InvalidateRect(tree, nullptr, TRUE);
        // The replaced list goes back to the caller. The tree doesn't destroy it.
        return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HIMAGELIST>(lParam)));
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? state.stateImages : state.images);
    case TVM_GETINDENT:
        return state.indent;
    case TVM_SETINDENT:
        state.indent = std::max(static_cast<int>(wParam), 5);
        InvalidateRect(tree, nullptr, TRUE);
        return 0;
    case TVM_SETITEMHEIGHT:
        // -1 restores the derived height. The result is the earlier stored value, which is 0 if
        // the height was being derived.
        return std::exchange(state.itemHeight, static_cast<SHORT>(wParam) == -1 ? 0 : static_cast<int>(wParam));
    case TVM_GETITEMHEIGHT:
        return RowHeight(state);
    case TVM_SETBKCOLOR:
        return static_cast<LRESULT>(std::exchange(state.background, static_cast<COLORREF>(lParam)));
    case TVM_SETTEXTCOLOR:
        return static_cast<LRESULT>(std::exchange(state.textColor, static_cast<COLORREF>(lParam)));
    default:
        handled = false;
        return 0;
    }
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK TreeViewProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    // The tree's own messages are tried first, and what remains is treated as ordinary window
    // messages.
    TreeState& state = State(tree);
    bool handled = false;
    const LRESULT result = TreeMessage(tree, state, message, wParam, lParam, handled);
    if (handled)
        return result;
    switch (message) {
    case WM_SETFONT:
        // Label widths are measured anew at each layout, so no stored size has to be refreshed.
        state.font = reinterpret_cast<HFONT>(wParam);
        InvalidateRect(tree, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FocusChanged(tree, state.focused, message == WM_SETFOCUS);
        return 0;
    case WM_GETDLGCODE:
        // Without these codes a dialog would take the arrow keys to move between its controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        ButtonDown(tree, state, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        state.pressed = nullptr;
        SendNotify(tree, NM_CLICK);
        return 0;
    case WM_LBUTTONDBLCLK: {
        const TVHITTESTINFO hit = HitTest(tree, state, PointOf(lParam));
        // A nonzero answer to NM_DBLCLK suppresses the toggle. The item is found before the
        // notification, and UserExpand checks that it still exists.
        if (SendNotify(tree, NM_DBLCLK) == 0 && hit.hItem && (hit.flags & TVHT_ONITEM))
            UserExpand(tree, state, hit.hItem, TVE_TOGGLE);
        return 0;
    }
    case WM_RBUTTONDOWN:
        // A right press takes the focus but leaves the selection alone.
        if (GetFocus() != tree)
            SetFocus(tree);
        return 0;
    case WM_RBUTTONUP:
        // On a zero answer the default procedure runs and produces WM_CONTEXTMENU from this
        // message.
        if (SendNotify(tree, NM_RCLICK) == 0)
            return DefWindowProcW(tree, message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        KeyDown(tree, state, wParam);
        return 0;
    case WM_VSCROLL: {
        const WORD code = LOWORD(wParam);
        // Indexed by the scroll codes 0 to 3: line up, line down, page up, page down. A page is a
        // fixed ten rows. The check below keeps other codes from reading past the array.
        const int moves[] = {-1, 1, -10, 10};
        if (code <= SB_PAGEDOWN)
            ScrollTo(tree, state, state.top + moves[code]);
        else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
            ScrollTo(tree, state, HIWORD(wParam));
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One notch of 120 moves three rows, upwards when positive. Multiplying before dividing
        // keeps parts of a notch: a delta of 40 moves one row, while 30 rounds to none.
        ScrollTo(tree, state, state.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased. Paint fills it, which avoids a flash between the two.
        return 1;
    case WM_PAINT:
        Paint(tree, state);
        return 0;
    case WM_TRM_DRIVERACTION:
        return Action(tree, state, wParam, lParam);
    default:
        return DefWindowProcW(tree, message, wParam, lParam);
    }
}

}  // namespace trm::detail
