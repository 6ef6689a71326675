// The tool bar "ToolbarWindow32": buttons (TBBUTTON records) with images from a normal, a
// hot and a disabled image list, states (enabled, checked, pressed, hidden, wrap), check
// buttons and check groups, separators, drop-down buttons, rows ended by the wrap state (a
// separator that ends its row lies across the bar between rows), and tool tips from its
// parent. A click sends WM_COMMAND (command id, code 0) to the parent; a drop-down arrow
// sends TBN_DROPDOWN.
#include <algorithm>
#include <utility>
#include <vector>

#include "commctrlimpl.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// Used when a separator's record gives no positive width.
constexpr int kSeparatorWidth = 8;
// Width of the arrow part at a button's right end; layout, hit testing, painting and the driver's
// click point all use it.
constexpr int kArrowWidth = 14;

// In a separator, image holds its width and is no picture index. text is the button's own copy of
// its label, while string keeps the iString value as it came and goes back out in Record.
struct Button {
    int image = 0;
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = BTNS_BUTTON;
    DWORD_PTR data = 0;
    INT_PTR string = -1;
    std::u16string text;
};

// The tool tip window is destroyed in WM_DESTROY; the image lists and the font are only kept here.
// pressed and hot are button indexes, with -1 for none. structSize is the distance between records
// in the caller's array.
struct ToolbarState : trm::WindowState {
    std::vector<Button> buttons;
    UINT structSize = sizeof(TBBUTTON);
    HIMAGELIST images = nullptr;
    HIMAGELIST hotImages = nullptr;
    HIMAGELIST disabledImages = nullptr;
    SIZE bitmapSize{16, 15};
    SIZE buttonSize{23, 22};
    bool buttonSizeSet = false;
    DWORD exStyle = 0;
    HWND tooltips = nullptr;
    HWND notifyTarget = nullptr;  // TB_SETPARENT; null: the parent
    HFONT font = nullptr;
    int pressed = -1;
    bool pressedArrow = false;
    int hot = -1;
};

ToolbarState& State(HWND bar) {
    return ControlState<ToolbarState>(bar);
}

int Count(const ToolbarState& state) {
    return static_cast<int>(state.buttons.size());
}

bool Valid(const ToolbarState& state, int index) {
    return index >= 0 && index < Count(state);
}

// Separators are passed over, so one that shares a command id with a button cannot hide it. The
// first match wins, and -1 means that no button has the id.
int IndexOf(const ToolbarState& state, int command) {
    for (int i = 0; i < Count(state); ++i) {
        const Button& button = state.buttons[static_cast<std::size_t>(i)];
        if (button.command == command && !(button.style & BTNS_SEP))
            return i;
    }
    return -1;
}

HWND Target(HWND bar, const ToolbarState& state) {
    return state.notifyTarget ? state.notifyTarget : GetParent(bar);
}

// The size of a button as the bar is sized: the image list's images with a margin, unless
// TB_SETBUTTONSIZE fixed it.
SIZE ButtonSize(const ToolbarState& state) {
    // Once a size has been set, neither images nor bitmap size count any more, since buttonSizeSet
    // is never cleared.
    if (state.buttonSizeSet)
        return state.buttonSize;
    // bitmapSize is the starting value, which the icon size of the list may replace. The 7 pixels
    // are the margin: 16 by 15 gives a button of 23 by 22.
    int width = state.bitmapSize.cx;
    int height = state.bitmapSize.cy;
    ImageList_GetIconSize(state.images, &width, &height);
    return {width + 7, height + 7};
}

// Any button with text shows it, unless the mixed style is on. Then the bar must have the list
// style and the button must ask for its text.
bool ShowsText(HWND bar, const ToolbarState& state, const Button& button) {
    if (button.text.empty())
        return false;
    if (state.exStyle & TBSTYLE_EX_MIXEDBUTTONS)
        return (button.style & BTNS_SHOWTEXT) && (StyleOf(bar) & TBSTYLE_LIST);
    return true;
}

// Tells whether a separate arrow is drawn and takes up width. A plain drop-down button without the
// extended style has none, yet still drops down, as OnArrow decides.
bool HasArrow(const ToolbarState& state, const Button& button) {
    return (button.style & BTNS_WHOLEDROPDOWN) ||
           ((button.style & BTNS_DROPDOWN) && (state.exStyle & TBSTYLE_EX_DRAWDDARROWS));
}

// A button of 23 with a text of 30 and an arrow takes 23 + 30 + 6 + 14 = 73. The text adds to the
// button size and is not fitted into it.
int Width(HWND bar, const ToolbarState& state, const Button& button) {
    if (button.style & BTNS_SEP)
        return button.image > 0 ? button.image : kSeparatorWidth;
    int width = ButtonSize(state).cx;
    if (ShowsText(bar, state, button))
        width += TextWidthOfFont(button.text, state.font) + 6;
    if (HasArrow(state, button))
        width += kArrowWidth;
    return width;
}

// A hidden separator does not count, as Layout gives it an empty box before it looks at the wrap
// state.
bool IsRowSeparator(const Button& button) {
    return (button.style & BTNS_SEP) && (button.state & TBSTATE_WRAP) && !(button.state & TBSTATE_HIDDEN);
}

// Every button's rectangle; hidden buttons get an empty one. A wrap state ends the row. A
// separator that ends its row parts two rows: a gap of its width below the row, as wide as
// the bar's widest row, so that an upright bar shows its groups one above the other.
std::vector<RECT> Layout(HWND bar, const ToolbarState& state) {
    std::vector<RECT> boxes;
    const int height = ButtonSize(state).cy;
    int x = 0;
    int y = 0;
    int widest = 0;
    for (const Button& button : state.buttons) {
        if (button.state & TBSTATE_HIDDEN) {
            // The empty box keeps boxes and buttons on the same indexes, which the callers depend
            // on. A hidden button's wrap state is not looked at, so it does not end the row.
            boxes.push_back({x, y, x, y});
            continue;
        }
        const int width = Width(bar, state, button);
        if (IsRowSeparator(button)) {
            // With buttons in the current row the gap starts below them. When x is 0 the row is
            // still empty and the gap starts at y itself. After two buttons of 23 by 22, a
            // separator of 8 gets {0, 22, 46, 30} and the next row starts at 30.
            const int top = x > 0 ? y + height : y;
            boxes.push_back({0, top, 0, top + width});
            x = 0;
            y = top + width;
            continue;
        }
        boxes.push_back({x, y, x + width, y + height});
        x += width;
        widest = std::max(widest, x);
        if (button.state & TBSTATE_WRAP) {
            x = 0;
            y += height;
        }
    }
    // The widest row is known only after the first pass, so the right edges of the row separators
    // are filled in afterwards.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (IsRowSeparator(state.buttons[i]))
            boxes[i].right = widest;
    }
    return boxes;
}

// The rows start at the origin, so the largest right and bottom edges are the size itself.
SIZE MaxSize(HWND bar, const ToolbarState& state) {
    SIZE size{0, 0};
    for (const RECT& box : Layout(bar, state)) {
        size.cx = std::max(size.cx, box.right);
        size.cy = std::max(size.cy, box.bottom);
    }
    return size;
}

// Whole division drops the gaps of row separators while they add up to less than a row: two rows
// of 22 with a gap of 8 give 52 / 22 = 2. An empty bar counts as one row, and a button height of 0
// is kept out of the division.
int Rows(HWND bar, const ToolbarState& state) {
    const int height = ButtonSize(state).cy;
    return height > 0 ? std::max(1, static_cast<int>(MaxSize(bar, state).cy / height)) : 1;
}

// Hidden buttons have empty boxes and are never hit. Separators can be, so a caller that wants a
// real button has to check the style.
int HitTest(HWND bar, const ToolbarState& state, POINT point) {
    const std::vector<RECT> boxes = Layout(bar, state);
    for (int i = 0; i < Count(state); ++i) {
        if (PtInRect(&boxes[static_cast<std::size_t>(i)], point))
            return i;
    }
    return -1;
}

// A tool is known by the bar's window and the command id. With the callback text the tip asks for
// its words when it needs them, and ToolbarProc passes that request on to the notification target.
void AddTool(HWND bar, ToolbarState& state, const Button& button, const RECT& box) {
    if (!state.tooltips || (button.style & BTNS_SEP))
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = bar;
    tool.uId = static_cast<UINT_PTR>(button.command);
    tool.rect = box;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(state.tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The tips follow the buttons' places.
void UpdateTools(HWND bar, ToolbarState& state) {
    if (!state.tooltips)
        return;
    const std::vector<RECT> boxes = Layout(bar, state);
    for (int i = 0; i < Count(state); ++i) {
        const Button& button = state.buttons[static_cast<std::size_t>(i)];
        // Separators have no tip, so no tool is ever registered for them.
        if (button.style & BTNS_SEP)
            continue;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = bar;
        tool.uId = static_cast<UINT_PTR>(button.command);
        // This asks whether the tool is already known: an unknown one is added, a known one only
        // gets its new rectangle. Tools are never deleted here, so TB_DELETEBUTTON and TB_SETCMDID
        // do that themselves while the old command id is still at hand.
        if (!SendMessageW(state.tooltips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
            AddTool(bar, state, button, boxes[static_cast<std::size_t>(i)]);
            continue;
        }
        tool.rect = boxes[static_cast<std::size_t>(i)];
        SendMessageW(state.tooltips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// To be called after a change that can move buttons, because the tips' rectangles are worked out
// from the new layout.
void Changed(HWND bar, ToolbarState& state) {
    UpdateTools(bar, state);
    InvalidateRect(bar, nullptr, TRUE);
}

Button FromRecord(const TBBUTTON& record) {
    Button button;
    button.image = record.iBitmap;
    button.command = record.idCommand;
    button.state = record.fsState;
    button.style = record.fsStyle;
    button.data = record.dwData;
    button.string = record.iString;
    // A value that fits a resource id, up to 0xFFFF, stays a plain number. A larger one is taken
    // as a pointer to text, which is copied now, so the button's label does not depend on the
    // caller's memory.
    if (record.iString && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(record.iString)))
        button.text = reinterpret_cast<LPCWSTR>(record.iString);
    return button;
}

BOOL Insert(HWND bar, ToolbarState& state, int index, const TBBUTTON* records, int count) {
    if (!records || count < 0)
        return FALSE;
    // An index past the end appends and a negative one inserts at the front.
    index = std::clamp(index, 0, Count(state));
    for (int i = 0; i < count; ++i) {
        // A caller built for another record size is read with its own stride.
        const auto* record = reinterpret_cast<const TBBUTTON*>(reinterpret_cast<const BYTE*>(records) +
                                                                 static_cast<std::size_t>(i) * state.structSize);
        // Adding i keeps the records in the caller's order; inserting each at index would reverse
        // them.
        state.buttons.insert(state.buttons.begin() + index + i, FromRecord(*record));
    }
    Changed(bar, state);
    return TRUE;
}

// Clears the whole record first, so fields not set here read as 0. The text is not handed out;
// iString is the value that came in.
void Record(const Button& button, TBBUTTON& out) {
    out = TBBUTTON{};
    out.iBitmap = button.image;
    out.idCommand = button.command;
    out.fsState = button.state;
    out.fsStyle = button.style;
    out.dwData = button.data;
    out.iString = button.string;
}

// Checking a button of a check group clears the others of its group (neighbouring group
// buttons up to a separator or a button that is not of the group).
void CheckInGroup(ToolbarState& state, int index) {
    auto inGroup = [&](int i) {
        const Button& button = state.buttons[static_cast<std::size_t>(i)];
        // The group style is made of several bits, and a plain check button has some of them, so
        // all must be present.
        return (button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP;
    };
    // Walks outward both ways and leaves the button at index itself to the caller. With a
    // separator at 2, checking button 3 can clear 4 and those after it, but not 1.
    for (int i = index - 1; i >= 0 && inGroup(i); --i)
        state.buttons[static_cast<std::size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
    for (int i = index + 1; i < Count(state) && inGroup(i); ++i)
        state.buttons[static_cast<std::size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
}

BOOL SetStateBit(HWND bar, ToolbarState& state, int command, BYTE bit, bool on) {
    const int index = IndexOf(state, command);
    if (index < 0)
        return FALSE;
    Button& button = state.buttons[static_cast<std::size_t>(index)];
    // Only checking touches the neighbours. Clearing the bit leaves the group as it is, so a
    // program can leave a group with nothing checked.
    if (on && bit == TBSTATE_CHECKED && (button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP)
        CheckInGroup(state, index);
    button.state = on ? static_cast<BYTE>(button.state | bit) : static_cast<BYTE>(button.state & ~bit);
    // Hiding and wrapping move other buttons, so the tips must follow; the other bits change only
    // the look.
    if (bit & (TBSTATE_HIDDEN | TBSTATE_WRAP))
        Changed(bar, state);
    else
        InvalidateRect(bar, nullptr, TRUE);
    return TRUE;
}

LRESULT ButtonInfo(ToolbarState& state, WPARAM wParam, TBBUTTONINFOW* info, bool set, HWND bar) {
    // The size must match exactly, since it is the only sign of which layout the caller's
    // structure has.
    if (!info || info->cbSize != sizeof(TBBUTTONINFOW))
        return -1;
    // wParam is a command id unless the mask says index. Separators can be reached only by index,
    // as IndexOf skips them.
    const int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam) : IndexOf(state, static_cast<int>(wParam));
    if (!Valid(state, index))
        return -1;
    Button& button = state.buttons[static_cast<std::size_t>(index)];
    if (set) {
        if (info->dwMask & TBIF_COMMAND)
            button.command = info->idCommand;
        if (info->dwMask & TBIF_IMAGE)
            button.image = info->iImage;
        if (info->dwMask & TBIF_STATE)
            button.state = info->fsState;
        if (info->dwMask & TBIF_STYLE)
            button.style = info->fsStyle;
        if (info->dwMask & TBIF_LPARAM)
            button.data = info->lParam;
        // The text is copied, so the caller's buffer is free again after the call.
        if ((info->dwMask & TBIF_TEXT) && info->pszText)
            button.text = info->pszText;
        Changed(bar, state);
        return TRUE;
    }
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = button.command;
    if (info->dwMask & TBIF_IMAGE)
        info->iImage = button.image;
    if (info->dwMask & TBIF_STATE)
        info->fsState = button.state;
    if (info->dwMask & TBIF_STYLE)
        info->fsStyle = button.style;
    if (info->dwMask & TBIF_LPARAM)
        info->lParam = button.data;
    // Reports the width as laid out, with text and arrow, and not a stored number.
    if (info->dwMask & TBIF_SIZE)
        info->cx = static_cast<WORD>(Width(bar, state, button));
    if (info->dwMask & TBIF_TEXT)
        CopyText(button.text, info->pszText, info->cchText);
    // Reading returns the button's index, which may be 0, so only a negative result means failure.
    return index;
}

void AutoSize(HWND bar, ToolbarState& state) {
    const SIZE size = MaxSize(bar, state);
    const DWORD style = StyleOf(bar);
    if (style & CCS_NORESIZE)
        return;
    // The bar keeps its place and shrinks or grows to its buttons.
    if (style & CCS_NOPARENTALIGN) {
        SetWindowPos(bar, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT parent{};
    GetClientRect(GetParent(bar), &parent);
    // Without SWP_NOMOVE this also puts the bar at the parent's top left corner, across its whole
    // client width.
    SetWindowPos(bar, nullptr, 0, 0, parent.right, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Mouse ----

POINT PointOf(LPARAM lParam) {
    // These macros keep the sign, which matters while the mouse is captured: a point left of or
    // above the bar is negative.
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Mouse messages go to the bar's own procedure, so the tip window learns of them only through this
// relay.
void Relay(ToolbarState& state, HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!state.tooltips)
        return;
    MSG msg{bar, message, wParam, lParam, 0, {0, 0}};
    SendMessageW(state.tooltips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

bool OnArrow(HWND bar, const ToolbarState& state, int index, POINT point) {
    const Button& button = state.buttons[static_cast<std::size_t>(index)];
    if (button.style & BTNS_WHOLEDROPDOWN)
        return true;
    if (!(button.style & BTNS_DROPDOWN))
        return false;
    // With no separate arrow, a click anywhere on a drop-down button opens it.
    if (!(state.exStyle & TBSTYLE_EX_DRAWDDARROWS))
        return true;
    // The last 14 pixels are the arrow: with a right edge of 137 it starts at x = 123.
    return point.x >= Layout(bar, state)[static_cast<std::size_t>(index)].right - kArrowWidth;
}

void DropDown(HWND bar, ToolbarState& state, int index) {
    Button& button = state.buttons[static_cast<std::size_t>(index)];
    NMTOOLBARW note{};
    note.iItem = button.command;
    // Recorded before the pressed bit is set, so the parent gets the button's state from before
    // the click.
    Record(button, note.tbButton);
    note.rcButton = Layout(bar, state)[static_cast<std::size_t>(index)];
    button.state |= TBSTATE_PRESSED;
    InvalidateRect(bar, nullptr, TRUE);
    note.hdr.hwndFrom = bar;
    note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(bar));
    note.hdr.code = TBN_DROPDOWN;
    // The button looks pressed for as long as the parent handles this call, for instance while it
    // shows a menu.
    SendMessageW(Target(bar, state), WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
    // The parent may have changed the buttons in the meantime, so the earlier reference may be
    // stale. The button is looked up again by index, and only if that index still exists.
    if (Valid(state, index))
        state.buttons[static_cast<std::size_t>(index)].state &= static_cast<BYTE>(~TBSTATE_PRESSED);
    InvalidateRect(bar, nullptr, TRUE);
}

void ButtonDown(HWND bar, ToolbarState& state, POINT point) {
    const int index = HitTest(bar, state, point);
    if (!Valid(state, index))
        return;
    Button& button = state.buttons[static_cast<std::size_t>(index)];
    // A click on a separator or a disabled button does nothing.
    if ((button.style & BTNS_SEP) || !(button.state & TBSTATE_ENABLED))
        return;
    // A drop-down acts on the press and takes no capture, so the release that follows finds no
    // pressed button and sends no command.
    if (OnArrow(bar, state, index, point)) {
        DropDown(bar, state, index);
        return;
    }
    state.pressed = index;
    button.state |= TBSTATE_PRESSED;
    // With the capture the release reaches the bar even when the mouse has left it, so the button
    // cannot stay pressed.
    SetCapture(bar);
    InvalidateRect(bar, nullptr, TRUE);
}

void ButtonUp(HWND bar, ToolbarState& state, POINT point) {
    // Taking the index and clearing it in one step means that a second release finds nothing to
    // do.
    const int index = std::exchange(state.pressed, -1);
    if (GetCapture() == bar)
        ReleaseCapture();
    if (!Valid(state, index))
        return;
    Button& button = state.buttons[static_cast<std::size_t>(index)];
    button.state &= static_cast<BYTE>(~TBSTATE_PRESSED);
    InvalidateRect(bar, nullptr, TRUE);
    // A release away from the pressed button cancels the click; its pressed look is already gone
    // by now.
    if (HitTest(bar, state, point) != index)
        return;
    // Clicking the checked button of a group leaves it checked, while a plain check button
    // switches between on and off.
    if ((button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
        CheckInGroup(state, index);
        button.state |= TBSTATE_CHECKED;
    } else if (button.style & BTNS_CHECK) {
        button.state ^= TBSTATE_CHECKED;
    }
    // Sent last, so the parent already sees the new check state, and nothing here touches the
    // buttons after a handler that may have changed them. Only the low 16 bits of the command id
    // fit into the message.
    SendMessageW(Target(bar, state), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button.command), 0),
                 reinterpret_cast<LPARAM>(bar));
}

void MouseMove(HWND bar, ToolbarState& state, POINT point) {
    const int hot = HitTest(bar, state, point);
    // Repaints only when the mouse gets to another button, not on each move. Off the buttons the
    // index is -1.
    if (hot != state.hot) {
        state.hot = hot;
        InvalidateRect(bar, nullptr, TRUE);
    }
}

// ---- Painting ----

HIMAGELIST ListFor(const ToolbarState& state, const Button& button, bool hot) {
    // The disabled list comes before the hot one, and each falls back to the normal list when it
    // is not set.
    if (!(button.state & TBSTATE_ENABLED) && state.disabledImages)
        return state.disabledImages;
    if (hot && state.hotImages)
        return state.hotImages;
    return state.images;
}

void PaintButton(HWND bar, ToolbarState& state, HDC dc, int index, RECT box) {
    const Button& button = state.buttons[static_cast<std::size_t>(index)];
    if (IsRowSeparator(button)) {
        // Centres a line two pixels high in the gap: the box {0, 22, 46, 30} gives {2, 25, 44,
        // 27}.
        RECT line{box.left + 2, (box.top + box.bottom) / 2 - 1, box.right - 2, (box.top + box.bottom) / 2 + 1};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    if (button.style & BTNS_SEP) {
        RECT line{(box.left + box.right) / 2 - 1, box.top + 2, (box.left + box.right) / 2 + 1, box.bottom - 2};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    const bool enabled = button.state & TBSTATE_ENABLED;
    const bool hot = enabled && index == state.hot;
    // A checked button looks the same as one held down.
    const bool sunken = button.state & (TBSTATE_PRESSED | TBSTATE_CHECKED);
    const bool flat = StyleOf(bar) & TBSTYLE_FLAT;
    // A flat button has a border only under the mouse or when sunken; in other bars each button
    // has a raised one.
    if (sunken)
        DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    else if (hot || !flat)
        DrawEdge(dc, &box, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
    // The face is the part without the arrow. Image and text are placed in it, so they keep clear
    // of the arrow.
    RECT face = box;
    if (HasArrow(state, button)) {
        face.right -= kArrowWidth;
        RECT arrow{face.right, box.top, box.right, box.bottom};
        DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT | (enabled ? 0u : DFCS_INACTIVE));
    }
    // The bitmap size is the fallback for the icon size, as in ButtonSize.
    int width = state.bitmapSize.cx;
    int height = state.bitmapSize.cy;
    HIMAGELIST images = ListFor(state, button, hot);
    ImageList_GetIconSize(images, &width, &height);
    const int offset = sunken ? 1 : 0;
    // Without text the image is centred in what the margin of 7 leaves: a face of 30 with an image
    // of 16 gives 3 + (30 - 7 - 16) / 2 = 6. With text it stays at the left. A sunken button
    // shifts its image by one pixel right and down.
    const int x = face.left + 3 + offset + (ShowsText(bar, state, button) ? 0 : (face.right - face.left - 7 - width) / 2);
    const int y = face.top + (face.bottom - face.top - height) / 2 + offset;
    // A negative index draws no picture, but the label still starts after the space for one.
    if (button.image >= 0) {
        // Without a disabled list a disabled image is drawn washed out.
        const bool washed = !enabled && !state.disabledImages;
        ImageList_Draw(images, button.image, dc, x, y, ILD_TRANSPARENT | (washed ? ILD_BLEND50 : 0u));
    }
    if (ShowsText(bar, state, button)) {
        RECT label{x + width + 3, face.top, face.right, face.bottom};
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // DT_NOPREFIX draws an ampersand in the text as it is and does not underline the next
        // character.
        DrawTextW(dc, button.text.c_str(), static_cast<int>(button.text.size()), &label,
                  DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

void Paint(HWND bar, ToolbarState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(state.font));
    RECT client;
    GetClientRect(bar, &client);
    // A transparent bar does not fill its background, so what lies behind the buttons stays.
    if (!(StyleOf(bar) & TBSTYLE_TRANSPARENT))
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    // One layout serves the whole loop; box i belongs to button i.
    const std::vector<RECT> boxes = Layout(bar, state);
    for (int i = 0; i < Count(state); ++i) {
        if (!(state.buttons[static_cast<std::size_t>(i)].state & TBSTATE_HIDDEN))
            PaintButton(bar, state, dc, i, boxes[static_cast<std::size_t>(i)]);
    }
    SelectObject(dc, oldFont);
    EndPaint(bar, &ps);
}

// ---- The driver ----

// "hover ID COMMAND": the mouse rests on the button of that command (its tip shows once the
// clock passes the delay); any other hover is the placeholder's or the bar's own point.
LRESULT HoverButton(HWND bar, ToolbarState& state, const trm::DriverAction& action) {
    int command = 0;
    const int index = action.args.size() == 2 && ArgNumber(action.args[1], command) ? IndexOf(state, command) : -1;
    if (index < 0)
        return TRM_ACTION_NOTUNDERSTOOD;
    const RECT box = Layout(bar, state)[static_cast<std::size_t>(index)];
    // The button's middle is used, and the 0 says that no mouse button is held.
    PostMouseAt(bar, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, WM_MOUSEMOVE, 0);
    return TRM_ACTION_DONE;
}

LRESULT Action(HWND bar, ToolbarState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb == "hover")
        return HoverButton(bar, state, action);
    if (action.verb != "press" && action.verb != "dropdown")
        return TRM_ACTION_NOTUNDERSTOOD;
    int command = 0;
    // The first argument is not read here; the command id is the second.
    if (action.args.size() < 2 || !ArgNumber(action.args[1], command))
        return RefuseAction(lParam, action.verb + " needs a command id", action.verb + " нужен номер команды");
    const int index = IndexOf(state, command);
    if (index < 0)
        return RefuseAction(lParam, "has no button " + std::to_string(command), "нет кнопки " + std::to_string(command));
    const Button& button = state.buttons[static_cast<std::size_t>(index)];
    // Hidden and disabled buttons are refused with a reason, because a posted click would hit
    // nothing or be ignored by ButtonDown and the driver would learn nothing of it.
    if (button.state & TBSTATE_HIDDEN)
        return RefuseAction(lParam, "button " + std::to_string(command) + " is hidden", "кнопка " + std::to_string(command) + " скрыта");
    if (!(button.state & TBSTATE_ENABLED))
        return RefuseAction(lParam, "button " + std::to_string(command) + " is disabled", "кнопка " + std::to_string(command) + " недоступна");
    const RECT box = Layout(bar, state)[static_cast<std::size_t>(index)];
    const bool arrow = action.verb == "dropdown";
    if (arrow && !(button.style & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)))
        return RefuseAction(lParam, "button " + std::to_string(command) + " has no drop-down",
                            "у кнопки " + std::to_string(command) + " нет раскрывающегося меню");
    // A press aims at the middle of the face without the arrow: for a box from 100 to 160 the face
    // ends at 146 and the click goes to 123. A drop-down aims 3 pixels from the right edge, at
    // 157, well inside the arrow.
    const int right = HasArrow(state, button) && !arrow ? box.right - kArrowWidth : box.right;
    const POINT point{arrow ? box.right - 3 : (box.left + right) / 2, (box.top + box.bottom) / 2};
    PostClickAt(bar, point, WM_LBUTTONDOWN, WM_LBUTTONUP);
    return TRM_ACTION_DONE;
}

LRESULT StateMessage(HWND bar, ToolbarState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Assumes the message is known; the default case takes that back, and ToolbarProc then tries
    // the next handler.
    handled = true;
    const int command = static_cast<int>(wParam);
    // Looked up for any message, even one whose wParam is no command id. This does no harm, as
    // only the cases below use the result.
    const int index = IndexOf(state, command);
    const BYTE current = index >= 0 ? state.buttons[static_cast<std::size_t>(index)].state : 0;
    switch (message) {
    case TB_ENABLEBUTTON:
        return SetStateBit(bar, state, command, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
        return SetStateBit(bar, state, command, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
        return SetStateBit(bar, state, command, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
        return SetStateBit(bar, state, command, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE:
        return SetStateBit(bar, state, command, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
        // Gives 0 or 1, and 0 for an unknown command too. TB_GETSTATE answers -1 for that, so
        // there a caller can tell the two apart.
        return index >= 0 && (current & TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
        return index >= 0 && (current & TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
        return index >= 0 && (current & TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
        return index >= 0 && (current & TBSTATE_HIDDEN);
    case TB_GETSTATE:
        return index >= 0 ? current : -1;
    case TB_SETSTATE:
        if (index < 0)
            return FALSE;
        // Replaces the whole state byte, so bits the caller leaves out are cleared. The other
        // buttons of a check group are not touched.
        state.buttons[static_cast<std::size_t>(index)].state = static_cast<BYTE>(LOWORD(lParam));
        Changed(bar, state);
        return TRUE;
    case TB_COMMANDTOINDEX:
        return index;
    default:
        handled = false;
        return 0;
    }
}

LRESULT ButtonMessage(HWND bar, ToolbarState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int index = static_cast<int>(wParam);
    switch (message) {
    case TB_BUTTONSTRUCTSIZE:
        // Has to arrive before the buttons are added, since Insert steps through the caller's
        // array with this size.
        state.structSize = static_cast<UINT>(wParam);
        return 0;
    case TB_ADDBUTTONSW:
        // Here wParam is the number of records, so the variable index holds a count and the
        // buttons go to the end.
        return Insert(bar, state, Count(state), reinterpret_cast<const TBBUTTON*>(lParam), index);
    case TB_INSERTBUTTONW:
        return Insert(bar, state, index, reinterpret_cast<const TBBUTTON*>(lParam), 1);
    case TB_DELETEBUTTON:
        if (!Valid(state, index))
            return FALSE;
        // The tool is removed before the button is erased, since its command id can be read only
        // until then.
        if (state.tooltips) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = bar;
            tool.uId = static_cast<UINT_PTR>(state.buttons[static_cast<std::size_t>(index)].command);
            SendMessageW(state.tooltips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
        state.buttons.erase(state.buttons.begin() + index);
        Changed(bar, state);
        return TRUE;
    case TB_MOVEBUTTON: {
        const int to = static_cast<int>(lParam);
        if (!Valid(state, index) || !Valid(state, to))
            return FALSE;
        Button moved = state.buttons[static_cast<std::size_t>(index)];
        state.buttons.erase(state.buttons.begin() + index);
        // The target is the place after the removal: moving button 0 of A B C to 2 leaves B C and
        // then gives B C A. The copy above is needed because erase destroys the original.
        state.buttons.insert(state.buttons.begin() + to, moved);
        Changed(bar, state);
        return TRUE;
    }
    case TB_BUTTONCOUNT:
        return Count(state);
    case TB_GETBUTTON:
        if (!Valid(state, index) || !lParam)
            return FALSE;
        Record(state.buttons[static_cast<std::size_t>(index)], *reinterpret_cast<TBBUTTON*>(lParam));
        return TRUE;
    case TB_GETBUTTONINFOW:
        return ButtonInfo(state, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam), false, bar);
    case TB_SETBUTTONINFOW:
        // Turns the -1 of a failure into FALSE.
        return ButtonInfo(state, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam), true, bar) >= 0;
    case TB_SETCMDID: {
        if (!Valid(state, index))
            return FALSE;
        Button& button = state.buttons[static_cast<std::size_t>(index)];
        // The tool is registered under the old id, so it is deleted first; Changed then adds one
        // with the new id.
        if (state.tooltips) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = bar;
            tool.uId = static_cast<UINT_PTR>(button.command);
            SendMessageW(state.tooltips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
        button.command = static_cast<int>(lParam);
        Changed(bar, state);
        return TRUE;
    }
    case TB_GETITEMRECT:
        if (!Valid(state, index) || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = Layout(bar, state)[static_cast<std::size_t>(index)];
        return TRUE;
    case TB_GETRECT: {
        // Finds the button by command id, where TB_GETITEMRECT takes an index.
        const int at = IndexOf(state, static_cast<int>(wParam));
        if (at < 0 || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = Layout(bar, state)[static_cast<std::size_t>(at)];
        return TRUE;
    }
    case TB_HITTEST:
        // Returns -1 both for a missing point and for a point on no button.
        return lParam ? HitTest(bar, state, *reinterpret_cast<const POINT*>(lParam)) : -1;
    default:
        handled = false;
        return 0;
    }
}

LRESULT BarMessage(HWND bar, ToolbarState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case TB_SETIMAGELIST:
        Changed(bar, state);
        return reinterpret_cast<LRESULT>(std::exchange(state.images, reinterpret_cast<HIMAGELIST>(lParam)));
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(state.images);
    case TB_SETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(std::exchange(state.hotImages, reinterpret_cast<HIMAGELIST>(lParam)));
    case TB_GETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(state.hotImages);
    case TB_SETDISABLEDIMAGELIST:
        InvalidateRect(bar, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(std::exchange(state.disabledImages, reinterpret_cast<HIMAGELIST>(lParam)));
    case TB_GETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(state.disabledImages);
    case TB_SETBITMAPSIZE:
        state.bitmapSize = {LOWORD(lParam), HIWORD(lParam)};
        Changed(bar, state);
        return TRUE;
    case TB_SETBUTTONSIZE:
        // Width in the low word, height in the high word, the same packing that TB_GETBUTTONSIZE
        // returns.
        state.buttonSize = {LOWORD(lParam), HIWORD(lParam)};
        state.buttonSizeSet = true;
        Changed(bar, state);
        return TRUE;
    case TB_GETBUTTONSIZE: {
        const SIZE size = ButtonSize(state);
        return MAKELONG(size.cx, size.cy);
    }
    case TB_GETMAXSIZE:
        if (!lParam)
            return FALSE;
        *reinterpret_cast<SIZE*>(lParam) = MaxSize(bar, state);
        return TRUE;
    case TB_GETROWS:
        return Rows(bar, state);
    case TB_AUTOSIZE:
        AutoSize(bar, state);
        return 0;
    case TB_SETEXTENDEDSTYLE: {
        const DWORD old = state.exStyle;
        state.exStyle = static_cast<DWORD>(lParam);
        // The extended style decides on arrows and on which texts are shown, so button widths can
        // change.
        Changed(bar, state);
        return old;
    }
    case TB_GETEXTENDEDSTYLE:
        return state.exStyle;
    case TB_SETSTYLE:
        SetWindowLongPtrW(bar, GWL_STYLE, static_cast<LONG_PTR>(lParam));
        return 0;
    case TB_GETSTYLE:
        return StyleOf(bar);
    case TB_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(state.tooltips);
    case TB_SETTOOLTIPS:
        state.tooltips = reinterpret_cast<HWND>(wParam);
        // The new tip window knows no tools yet, so each button that is not a separator is
        // registered with it.
        UpdateTools(bar, state);
        return 0;
    case TB_SETPARENT:
        // Null switches back to the bar's real parent, as Target falls back to it.
        return reinterpret_cast<LRESULT>(std::exchange(state.notifyTarget, reinterpret_cast<HWND>(wParam)));
    case TB_GETHOTITEM:
        return state.hot;
    case TB_SETHOTITEM:
        InvalidateRect(bar, nullptr, TRUE);
        return std::exchange(state.hot, static_cast<int>(wParam));
    default:
        handled = false;
        return 0;
    }
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK ToolbarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    ToolbarState& state = State(bar);
    bool handled = false;
    // The toolbar messages are offered to three handlers in turn, and the first that knows one
    // ends the search. Window messages fall through all three to the switch below.
    LRESULT result = StateMessage(bar, state, message, wParam, lParam, handled);
    if (!handled)
        result = ButtonMessage(bar, state, message, wParam, lParam, handled);
    if (!handled)
        result = BarMessage(bar, state, message, wParam, lParam, handled);
    if (handled)
        return result;
    switch (message) {
    case WM_CREATE:
        // The style is read just once, at creation; a program that wants tips later has to set a
        // window with TB_SETTOOLTIPS.
        if (StyleOf(bar) & TBSTYLE_TOOLTIPS)
            state.tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                                             0, 0, bar, nullptr, nullptr, nullptr);
        return 0;
    case WM_DESTROY:
        // The handle is cleared before the window is destroyed, so messages that arrive meanwhile
        // find no tip window to talk to.
        if (state.tooltips)
            DestroyWindow(std::exchange(state.tooltips, nullptr));
        return 0;
    case WM_NOTIFY: {
        // The tips ask the bar's parent for their texts, by command id.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // The second test matters when there is no tip window: a null sender would otherwise equal
        // the null handle. The structure is passed on itself, so the text that the parent writes
        // into it reaches the tip.
        if (header && header->hwndFrom == state.tooltips && state.tooltips)
            return SendMessageW(Target(bar, state), WM_NOTIFY, header->idFrom, lParam);
        return 0;
    }
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_LBUTTONDOWN:
    // The second press of a double click counts as an ordinary one, so quick clicks each send
    // their command.
    case WM_LBUTTONDBLCLK:
        // The tip window gets the message first, before the button's work, which can send messages
        // to the parent and take long.
        Relay(state, bar, message, wParam, lParam);
        ButtonDown(bar, state, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        Relay(state, bar, message, wParam, lParam);
        ButtonUp(bar, state, PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE:
        Relay(state, bar, message, wParam, lParam);
        MouseMove(bar, state, PointOf(lParam));
        return 0;
    case WM_RBUTTONUP:
        Relay(state, bar, message, wParam, lParam);
        // A zero answer means the parent did not deal with the click, so default handling goes on.
        if (SendNotify(bar, NM_RCLICK) == 0)
            return DefWindowProcW(bar, message, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        // Paint does the background itself or leaves it out for a transparent bar, so the default
        // erasing must not run.
        return 1;
    case WM_PAINT:
        Paint(bar, state);
        return 0;
    case WM_TRM_DRIVERACTION:
        return Action(bar, state, wParam, lParam);
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

}  // namespace trm::detail
