// The basic controls: button, static, edit, list box, combo box and scroll bar, with their
// state, their drawing and the notifications a real control sends, in its order.
#include <algorithm>
#include <climits>

#include "win/clipboard.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/text.h"
#include "commctrlimpl.h"
#include "windowimpl.h"

using namespace trm::detail;

namespace {

// Height of a list row until a parent's WM_MEASUREITEM answer or a set-height message gives
// another. The group box's label and the combo box's field take their measures from it as well.
constexpr int kItemHeight = 13;
// Starting text limit, in characters, of edits and combo boxes. EM_LIMITTEXT and CB_LIMITTEXT
// replace it for one control.
constexpr LPARAM kDefaultLimit = 30000;

// The part of a control's state that Common and PaintWith work on; each control's own state
// derives from it. The font is kept as the caller's handle and is not deleted here, and a null one
// draws with DEFAULT_GUI_FONT.
struct BasicState : trm::WindowState {
    HFONT font = nullptr;
    bool focused = false;
};

// Gives a copy, so the result stays as it was when the window's text changes later. A handle that
// Get does not know yields an empty text.
std::u16string TextOf(HWND window) {
    Window* w = Get(window);
    return w ? w->text : std::u16string();
}

// Writes the window's text without sending WM_SETTEXT, so nothing is redrawn or notified: the
// caller has to invalidate the control and tell the parent.
void SetTextOf(HWND window, std::u16string text) {
    if (Window* w = Get(window))
        w->text = std::move(text);
}

int ControlId(HWND window) {
    return GetDlgCtrlID(window);
}

// The background brush the parent chooses (WM_CTLCOLORxxx), with the colours it sets on the DC.
HBRUSH ParentBrush(HWND control, HDC dc, UINT message, int fallback) {
    HWND parent = GetParent(control);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                   reinterpret_cast<LPARAM>(control)))
                          : nullptr;
    // A parent that answers null may have set no colours, so the text and background colours are
    // set here along with the fallback brush.
    if (!brush) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(fallback));
        brush = GetSysColorBrush(fallback);
    }
    return brush;
}

// The frame shared by the WM_PAINT handlers: it selects the control's font, runs the given paint
// routine on the client area, and puts the old font back before EndPaint gives the DC up.
template <class Paint>
LRESULT PaintWith(HWND window, BasicState& state, Paint paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ oldFont = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
    RECT client;
    GetClientRect(window, &client);
    paint(dc, client);
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
    return 0;
}

// Messages every control answers the same way; true when handled.
bool Common(HWND window, BasicState& state, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        // WM_SETFONT carries in lParam whether to redraw at once; without it the new font shows at
        // the next paint.
        if (lParam)
            InvalidateRect(window, nullptr, TRUE);
        result = 0;
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(state.font);
        return true;
    // The paint routines grey a disabled control, so a change of the enabled state has to be
    // redrawn.
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        result = 0;
        return true;
    // Answering 1 says the background is already erased. The paint routines fill what they need
    // themselves, and a group box relies on this to leave the controls inside its frame untouched.
    case WM_ERASEBKGND:
        result = 1;
        return true;
    default:
        return false;
    }
}

void DrawImage(HDC dc, HGDIOBJ image, const RECT& box, bool center) {
    const trm::Image* pixels = trm::ImageOf(image);
    // A null handle, or one without pixels, draws nothing.
    if (!pixels)
        return;
    int x = box.left;
    int y = box.top;
    if (center) {
        // A 16-pixel image in a box 100 wide starts 42 pixels in. An image larger than the box
        // gets a negative offset and overhangs both sides alike: 32 in 20 starts at -6.
        x += (box.right - box.left - pixels->width) / 2;
        y += (box.bottom - box.top - pixels->height) / 2;
    }
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = trm::CreateBitmapFromImage(*pixels);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, pixels->width, pixels->height, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before it is deleted, since a bitmap still selected
    // into a DC cannot be.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// ---- Button ----

struct ButtonState : BasicState {
    // One of BST_UNCHECKED (0), BST_CHECKED (1) and BST_INDETERMINATE (2). Click and ClicksToReach
    // count through these values modulo 3.
    UINT check = BST_UNCHECKED;
    // True from a press of the mouse or of Space until its release or the loss of focus. A release
    // that finds it false makes no click.
    bool pushed = false;
    // The caller's handle, drawn in place of the text of a push button. BM_SETIMAGE hands the
    // previous one back, so freeing either is left to the caller.
    HGDIOBJ image = nullptr;
    WPARAM imageType = IMAGE_BITMAP;
};

// Read from the style at each use, because BM_SETSTYLE can turn one type into another while the
// button lives.
DWORD ButtonType(HWND button) {
    return StyleOf(button) & BS_TYPEMASK;
}

bool Checkable(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// These types ask their parent for a brush with WM_CTLCOLORBTN; the others use WM_CTLCOLORSTATIC.
// The answer also decides between a push face and a check mark when painting.
bool IsPush(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX ||
           type == BS_OWNERDRAW;
}

// Sets the mark without telling the parent; Click sends the notification for a person's action. A
// type that cannot be checked ignores the call, and an unchanged mark causes no redraw.
void SetCheck(HWND button, UINT check) {
    ButtonState& state = ControlState<ButtonState>(button);
    const DWORD type = ButtonType(button);
    if (!Checkable(type))
        return;
    // Just the two three-state types can hold the indeterminate mark; for the others a request for
    // it counts as checked.
    if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
        check = BST_CHECKED;
    if (state.check != check) {
        state.check = check;
        InvalidateRect(button, nullptr, TRUE);
    }
}

// Lets CheckInGroup pass over siblings of other kinds, such as a label or an edit standing between
// two radio buttons.
bool IsButton(HWND window) {
    return trm::StateOf<ButtonState>(window) != nullptr;
}

// An automatic radio button checks itself and clears the others of its group (the siblings
// from the last WS_GROUP up to the next one, disabled ones included).
void CheckInGroup(HWND button) {
    std::vector<HWND> siblings;
    for (HWND w = GetWindow(button, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        siblings.push_back(w);
    const auto at = std::find(siblings.begin(), siblings.end(), button);
    auto start = at;
    // The walk back stops on the sibling that carries WS_GROUP, which belongs to the group. A
    // button that carries the style itself is therefore its group's first.
    while (start != siblings.begin() && !(StyleOf(*start) & WS_GROUP))
        --start;
    // The search for the end begins after the button, so its own WS_GROUP does not close the
    // group. With A (WS_GROUP), B, C and D (WS_GROUP), a click on B covers A to C and leaves D
    // alone.
    auto end = at + 1;
    while (end != siblings.end() && !(StyleOf(*end) & WS_GROUP))
        ++end;
    for (auto it = start; it != end; ++it) {
        // Radio buttons of the non-automatic type keep their marks, since their parent manages
        // those.
        if (*it != button && IsButton(*it) && ButtonType(*it) == BS_AUTORADIOBUTTON)
            SetCheck(*it, BST_UNCHECKED);
    }
    SetCheck(button, BST_CHECKED);
}

// Updates the mark first and notifies last, so a parent that asks BM_GETCHECK while handling
// BN_CLICKED sees the new state. For the non-automatic types the mark is left to the parent, which
// gets the notification alone.
void Click(HWND button) {
    ButtonState& state = ControlState<ButtonState>(button);
    switch (ButtonType(button)) {
    case BS_AUTOCHECKBOX:
        SetCheck(button, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // Goes round from unchecked to checked to indeterminate and back: 0, 1, 2, 0.
        SetCheck(button, (state.check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        CheckInGroup(button);
        break;
    default:
        break;
    }
    NotifyParent(button, BN_CLICKED);
}

// How many clicks bring a mark to the wanted one. A three-state box moves one way round: from
// indeterminate (2) to checked (1) takes (1 + 3 - 2) % 3 = 2 clicks. For the other types one click
// is enough.
int ClicksToReach(DWORD type, UINT from, bool on) {
    const UINT to = on ? BST_CHECKED : BST_UNCHECKED;
    if (from == to)
        return 0;
    if (type == BS_AUTO3STATE)
        return static_cast<int>((to + 3 - from) % 3);
    return 1;
}

// Handles the driver's "check" by clicking, so the program gets the messages and notifications a
// person's click would cause. A "click" on anything but a group box is left to the caller as not
// understood.
LRESULT ButtonAction(HWND button, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    const DWORD type = ButtonType(button);
    if (action.verb == "click" && type == BS_GROUPBOX)
        return RefuseAction(lParam, "a group box takes no clicks", "рамка группы не принимает щелчков");
    if (action.verb != "check")
        return TRM_ACTION_NOTUNDERSTOOD;
    if (!Checkable(type))
        return RefuseAction(lParam, "is not a check box or radio button", "не флажок и не переключатель");
    // The first argument is the control's ID and the second the wanted state; anything but "on", a
    // missing argument included, means off.
    const bool on = action.args.size() > 1 && action.args[1].text == u"on";
    const UINT current = ControlState<ButtonState>(button).check;
    // Clicking a radio button never clears it, so clearing a checked one is refused with a reason
    // instead of being tried in vain.
    if (IsRadio(type) && !on && current != BST_UNCHECKED)
        return RefuseAction(lParam, "a radio button is cleared by checking another one of its group",
                            "переключатель снимается выбором другого из его группы");
    for (int i = ClicksToReach(type, current, on); i > 0; --i)
        PostClick(button, WM_LBUTTONDOWN, WM_LBUTTONUP);
    return TRM_ACTION_DONE;
}

void PaintButton(HWND button, ButtonState& state, HDC dc, RECT client) {
    const DWORD type = ButtonType(button);
    const bool enabled = IsWindowEnabled(button);
    // The parent draws an owner-drawn button whole, from the state flags given here. Returning now
    // also spares the parent a colour message for a background that is not filled.
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(ControlId(button)), 0, ODA_DRAWENTIRE,
                            (state.pushed ? ODS_SELECTED : 0u) | (state.focused ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                            button, dc, client, 0};
        SendMessageW(GetParent(button), WM_DRAWITEM, static_cast<WPARAM>(ControlId(button)), reinterpret_cast<LPARAM>(&item));
        return;
    }
    // A group box paints its frame and label only: the controls it frames show through.
    HBRUSH background = ParentBrush(button, dc, IsPush(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    if (type != BS_GROUPBOX)
        FillRect(dc, &client, background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    std::u16string text = TextOf(button);
    RECT textBox = client;
    if (type == BS_GROUPBOX) {
        RECT frame = client;
        // The frame's top line runs 6 pixels down, half the label's height, so that the label
        // straddles it.
        frame.top += kItemHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // The label's background is filled to break the frame's line behind the words. A text 40
        // pixels wide clears 8 to 52 and is written from 10.
        RECT label{8, 0, 8 + extent.cx + 4, kItemHeight};
        FillRect(dc, &label, background);
        label.left += 2;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_SINGLELINE);
        return;
    }
    if (IsPush(type)) {
        RECT face = client;
        // The default button wears a black frame one pixel wide, and its face shrinks by as much
        // so that the frame stays visible.
        const bool isDefault = (StyleOf(button) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        if (isDefault) {
            FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            InflateRect(&face, -1, -1);
        }
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (state.pushed ? DFCS_PUSHED : 0u) |
                                                    (enabled ? 0u : DFCS_INACTIVE));
        if (state.image) {
            DrawImage(dc, state.image, face, true);
        } else {
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (state.focused) {
            InflateRect(&face, -3, -3);
            DrawFocusRect(dc, &face);
        }
        return;
    }
    // The mark is 13 pixels square, halfway down the button: with a height of 20 it runs from 3 to
    // 16. The label starts at 17, which leaves a gap of four pixels.
    RECT box{0, (client.bottom - 13) / 2, 13, (client.bottom - 13) / 2 + 13};
    UINT look = IsRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (state.check == BST_CHECKED)
        look |= DFCS_CHECKED;
    // The indeterminate look takes both flags together; DFCS_CHECKED is what puts the mark into
    // the three-state box.
    if (state.check == BST_INDETERMINATE)
        look |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (!enabled)
        look |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, look);
    textBox.left = 17;
    if (StyleOf(button) & BS_MULTILINE) {
        // A multi-line label wraps at the button's width and stands centred in its height.
        RECT measure = textBox;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
        // A label taller than the button starts at 0, so that its first lines are seen and the
        // overflow is at the bottom.
        textBox.top = std::max<LONG>(0, (client.bottom - (measure.bottom - measure.top)) / 2);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox, DT_LEFT | DT_WORDBREAK);
    } else {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (state.focused) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // The focus rectangle stands a little outside the text: a label 40 by 13 in a button 20
        // high gives 16, 2, 58, 17.
        RECT focus{16, (client.bottom - extent.cy) / 2 - 1, 18 + extent.cx, (client.bottom + extent.cy) / 2 + 1};
        DrawFocusRect(dc, &focus);
    }
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState& state = ControlState<ButtonState>(button);
    LRESULT result = 0;
    if (Common(button, state, message, wParam, lParam, result))
        return result;
    const DWORD type = ButtonType(button);
    switch (message) {
    // The dialog manager reads these codes to move the default button along with the focus and to
    // treat radio buttons as a group, so they must follow the type the button has now.
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPush(type))
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return Checkable(type) ? state.check : BST_UNCHECKED;
    case BM_SETCHECK:
        SetCheck(button, static_cast<UINT>(wParam));
        return 0;
    case BM_GETSTATE:
        return state.check | (state.pushed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        state.pushed = wParam != 0;
        InvalidateRect(button, nullptr, TRUE);
        return 0;
    case BM_SETSTYLE:
        // Replaces the low 16 bits, which hold the button's own styles, and keeps the window
        // styles above them. This is how a dialog turns a plain push button into the default one
        // and back.
        SetWindowLongPtrW(button, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(button) & ~0xFFFFu) | LOWORD(wParam)));
        if (lParam)
            InvalidateRect(button, nullptr, TRUE);
        return 0;
    // Runs the same path as the mouse, focus and capture included. The release carries the point
    // 0,0, which lies inside any button that has an area, so the click counts.
    case BM_CLICK:
        SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(button, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(state.image);
    case BM_SETIMAGE: {
        HGDIOBJ old = state.image;
        state.image = reinterpret_cast<HGDIOBJ>(lParam);
        state.imageType = wParam;
        InvalidateRect(button, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; handled as a plain press, it
    // makes two fast clicks count as two.
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        if (GetFocus() != button)
            SetFocus(button);
        // With the capture the release comes here even when the pointer has left the button, so
        // the pushed look cannot get stuck.
        SetCapture(button);
        state.pushed = true;
        InvalidateRect(button, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP: {
        if (!state.pushed)
            return 0;
        // The button is up and the capture free before Click notifies the parent, whose handler
        // may open a dialog and pump messages. Click comes last, and the state is not touched
        // after it.
        state.pushed = false;
        if (GetCapture() == button)
            ReleaseCapture();
        InvalidateRect(button, nullptr, TRUE);
        RECT client;
        GetClientRect(button, &client);
        // A release outside the button gives the click up: the button is redrawn unpushed and the
        // parent hears nothing.
        if (PtInRect(&client, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            Click(button);
        return 0;
    }
    case WM_KEYDOWN:
        // Space only presses the button here; the click follows on key up, so a key held down
        // repeats the press without repeating the click.
        if (wParam == VK_SPACE && type != BS_GROUPBOX) {
            state.pushed = true;
            InvalidateRect(button, nullptr, TRUE);
        }
        return DefWindowProcW(button, message, wParam, lParam);
    case WM_KEYUP:
        // Space counts when it was pressed on this button: a key up whose key down went to another
        // window finds pushed false.
        if (wParam == VK_SPACE && state.pushed) {
            state.pushed = false;
            InvalidateRect(button, nullptr, TRUE);
            Click(button);
        }
        return 0;
    case WM_SETFOCUS:
        state.focused = true;
        InvalidateRect(button, nullptr, TRUE);
        // Focus notifications need BS_NOTIFY, while BN_CLICKED is sent without it.
        if (StyleOf(button) & BS_NOTIFY)
            NotifyParent(button, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.focused = false;
        // Losing the focus drops a half-made press, so that a Space released later does not click.
        state.pushed = false;
        InvalidateRect(button, nullptr, TRUE);
        if (StyleOf(button) & BS_NOTIFY)
            NotifyParent(button, BN_KILLFOCUS);
        return 0;
    case WM_SETTEXT:
        InvalidateRect(button, nullptr, TRUE);
        return DefWindowProcW(button, message, wParam, lParam);
    case WM_PAINT:
        return PaintWith(button, state, [&](HDC dc, RECT client) { PaintButton(button, state, dc, client); });
    case WM_TRM_DRIVERACTION:
        return ButtonAction(button, wParam, lParam);
    default:
        return DefWindowProcW(button, message, wParam, lParam);
    }
}

// ---- Static ----

struct StaticState : BasicState {
    // The caller's handle; setting another returns this one, and nothing here deletes it.
    HGDIOBJ image = nullptr;
    WPARAM imageType = IMAGE_BITMAP;
};

LRESULT SetStaticImage(HWND control, StaticState& state, WPARAM type, HGDIOBJ image) {
    HGDIOBJ old = state.image;
    state.image = image;
    state.imageType = type;
    const trm::Image* pixels = trm::ImageOf(image);
    // The control takes the size of its image, its place and order unchanged, unless
    // SS_CENTERIMAGE asks for the image to be centred in the size the control has.
    if (pixels && !(StyleOf(control) & SS_CENTERIMAGE))
        SetWindowPos(control, nullptr, 0, 0, pixels->width, pixels->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(control, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

void PaintStatic(HWND control, StaticState& state, HDC dc, RECT client) {
    const DWORD style = StyleOf(control);
    const DWORD type = style & SS_TYPEMASK;
    // An owner-drawn static is left to its parent before any filling. The item state is 0, since
    // selection and focus are not kept for a static.
    if (type == SS_OWNERDRAW) {
        DRAWITEMSTRUCT item{ODT_STATIC, static_cast<UINT>(ControlId(control)), 0, ODA_DRAWENTIRE, 0, control, dc, client, 0};
        SendMessageW(GetParent(control), WM_DRAWITEM, static_cast<WPARAM>(ControlId(control)), reinterpret_cast<LPARAM>(&item));
        return;
    }
    FillRect(dc, &client, ParentBrush(control, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        // The three styles have consecutive values, so the difference from the first picks the
        // colour: window frame, button shadow, window. The order of the array has to follow that
        // of the styles, here and for the frames below.
        const int colors[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
        FillRect(dc, &client, GetSysColorBrush(colors[type - SS_BLACKRECT]));
        break;
    }
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        const int colors[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
        FrameRect(dc, &client, GetSysColorBrush(colors[type - SS_BLACKFRAME]));
        break;
    }
    case SS_ETCHEDHORZ:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
        break;
    case SS_BITMAP:
    case SS_ICON:
        DrawImage(dc, state.image, client, (style & SS_CENTERIMAGE) != 0);
        break;
    default: {
        std::u16string text = TextOf(control);
        UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        // Simple and no-wrap labels stay on one line; the others break at words to the control's
        // width.
        format |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        // On a text label SS_CENTERIMAGE means centring in the height. DT_VCENTER works on a
        // single line, so word breaking is taken out of the format.
        if (style & SS_CENTERIMAGE)
            format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        if (style & SS_ENDELLIPSIS)
            format |= DT_END_ELLIPSIS;
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(control))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
        break;
    }
    }
    // The edge goes on last, so that neither the background nor the contents cover it.
    if (style & SS_SUNKEN)
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
}

LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    StaticState& state = ControlState<StaticState>(control);
    LRESULT result = 0;
    // WM_ENABLE is kept from Common, which would only redraw: a static with SS_NOTIFY also has to
    // tell its parent, as the case below does.
    if (message != WM_ENABLE && Common(control, state, message, wParam, lParam, result))
        return result;
    const bool notify = (StyleOf(control) & SS_NOTIFY) != 0;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETIMAGE:
        return SetStaticImage(control, state, wParam, reinterpret_cast<HGDIOBJ>(lParam));
    case STM_SETICON:
        return SetStaticImage(control, state, IMAGE_ICON, reinterpret_cast<HGDIOBJ>(wParam));
    case STM_GETIMAGE:
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(state.image);
    // Clicks reach the parent from a static with SS_NOTIFY; without the style they are taken and
    // dropped.
    case WM_LBUTTONDOWN:
        if (notify)
            NotifyParent(control, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notify)
            NotifyParent(control, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (notify)
            NotifyParent(control, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(control, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        InvalidateRect(control, nullptr, TRUE);
        return DefWindowProcW(control, message, wParam, lParam);
    case WM_PAINT:
        return PaintWith(control, state, [&](HDC dc, RECT client) { PaintStatic(control, state, dc, client); });
    default:
        return DefWindowProcW(control, message, wParam, lParam);
    }
}

// A scroll bar in the box: its two arrows, the track and the thumb at the position. A bar
// shorter than two square arrows shares its length between them and shows no thumb.
void DrawScrollBar(HDC dc, const RECT& place, const ScrollBarState& s, bool vertical) {
    constexpr int kLeastThumb = 8;
    FillRect(dc, &place, GetSysColorBrush(COLOR_SCROLLBAR));
    const int length = vertical ? place.bottom - place.top : place.right - place.left;
    const int thickness = vertical ? place.right - place.left : place.bottom - place.top;
    // Arrows are square until they would overlap: a bar 16 thick and 20 long has two of 10, which
    // leaves no track and so no thumb.
    const int arrow = std::min(thickness, length / 2);
    const int x = place.left;
    const int y = place.top;
    RECT first = vertical ? RECT{x, y, x + thickness, y + arrow} : RECT{x, y, x + arrow, y + thickness};
    RECT last = vertical ? RECT{x, y + length - arrow, x + thickness, y + length}
                         : RECT{x + length - arrow, y, x + length, y + thickness};
    DrawFrameControl(dc, &first, DFC_SCROLL, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
    DrawFrameControl(dc, &last, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
    const int track = length - 2 * arrow;
    if (track < kLeastThumb)
        return;
    // Both ends of the range count, so 0..99 is 100 positions. The lower bound of 1 keeps the
    // division below valid for an empty or reversed range.
    const int range = std::max(1, s.max - s.min + 1);
    // The thumb takes the page's share of the track: a page of 25 out of 100 on a track of 100 is
    // 25 pixels long. It is at least 8 pixels with a page, and square where the track allows it
    // without one.
    const int thumb = s.page ? std::max(kLeastThumb, static_cast<int>(track * static_cast<int>(s.page) / range))
                             : std::min(thickness, track);
    // Steps between the first and the last position the thumb can take. With range 0..99 and page
    // 25 that is 75, so at position 75 the 25-pixel thumb ends exactly at the end of a 100-pixel
    // track. The bound of 1 avoids a division by zero when the page covers the range.
    const int travel = std::max(1, range - static_cast<int>(s.page ? s.page : 1));
    const int at = arrow + (track - thumb) * (s.pos - s.min) / travel;
    RECT box = vertical ? RECT{x, y + at, x + thickness, y + at + thumb} : RECT{x + at, y, x + at + thumb, y + thickness};
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// Where a scroll bar's code (WM_VSCROLL) takes a first line or item shown: a line or a page up
// or down, the top or the bottom, or the thumb's place; not yet held within the range.
int ScrollTarget(WORD code, int current, int page, int thumb) {
    switch (code) {
    case SB_LINEUP: return current - 1;
    case SB_LINEDOWN: return current + 1;
    case SB_PAGEUP: return current - page;
    case SB_PAGEDOWN: return current + page;
    case SB_TOP: return 0;
    // Stands for "as far as it goes"; ScrollLines and ScrollItemsTo cut it down to the last place
    // they allow.
    case SB_BOTTOM: return INT_MAX;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return thumb;
    // SB_ENDSCROLL and other codes stay where the list or text is.
    default: return current;
    }
}

// ---- Edit ----

struct EditState : BasicState {
    // The selection in UTF-16 units, with the caret at selEnd; equal values mean a caret alone.
    // The text can get shorter behind them, so the code that replaces or draws the selection holds
    // them to its length first.
    std::size_t selStart = 0;
    std::size_t selEnd = 0;
    std::size_t limit = kDefaultLimit;
    // Set by an edit to the text and cleared by WM_SETTEXT; EM_SETMODIFY sets it either way.
    bool modified = false;
    bool canUndo = false;
    // The whole text from before the last undoable change. There is a single step, and Undo swaps
    // it with the present text.
    std::u16string undoText;
    // Zero for none; an edit with ES_PASSWORD then shows asterisks.
    WCHAR passwordChar = 0;
    int firstLine = 0;  // the first line shown of a multi-line edit that scrolls
};

// Announces a change in the order of a real edit, EN_UPDATE and then EN_CHANGE. The text and the
// selection must be stored before the call, because the parent may read them or set new ones while
// it handles either.
void Changed(HWND edit) {
    InvalidateRect(edit, nullptr, TRUE);
    NotifyParent(edit, EN_UPDATE);
    NotifyParent(edit, EN_CHANGE);
}

// Replaces the selection as typing or pasting does: within the limit (EN_MAXTEXT when it
// cuts), undoable, notified.
void ReplaceSelection(HWND edit, std::u16string text, bool undoable) {
    EditState& state = ControlState<EditState>(edit);
    std::u16string current = TextOf(edit);
    const std::size_t start = std::min(state.selStart, current.size());
    const std::size_t end = std::min(state.selEnd, current.size());
    // Room is the limit less what stays after the selection is gone: limit 10, 8 characters, 3 of
    // them selected, leaves room for 5. The comparison avoids an unsigned wrap when WM_SETTEXT,
    // which does not apply the limit, has left a longer text; the room is then 0 and the selection
    // is still deleted.
    const std::size_t room = state.limit > current.size() - (end - start) ? state.limit - (current.size() - (end - start)) : 0;
    const bool cut = text.size() > room;
    if (cut)
        text.resize(room);
    // A cut never keeps half of a character outside the basic plane.
    if (cut && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.pop_back();
    // A replacement that is not undoable leaves the earlier undo text as it was.
    if (undoable) {
        state.undoText = current;
        state.canUndo = true;
    }
    current.replace(start, end - start, text);
    SetTextOf(edit, current);
    // The caret lands after the inserted part as it went in, so a cut text moves it less.
    state.selStart = state.selEnd = start + text.size();
    state.modified = true;
    Changed(edit);
    // EN_MAXTEXT follows the update and change notices, so the parent hears of the cut when the
    // shortened text is already in place.
    if (cut)
        NotifyParent(edit, EN_MAXTEXT);
}

std::u16string Selected(HWND edit) {
    EditState& state = ControlState<EditState>(edit);
    const std::u16string text = TextOf(edit);
    const std::size_t start = std::min(state.selStart, text.size());
    return text.substr(start, std::min(state.selEnd, text.size()) - start);
}

void CopyToClipboard(HWND edit) {
    const std::u16string text = Selected(edit);
    // With nothing selected the clipboard keeps what it has, as it is emptied further down.
    if (text.empty() || !OpenClipboard(edit))
        return;
    EmptyClipboard();
    // The clipboard takes movable memory. One character more than the text is for the terminator
    // that CF_UNICODETEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    auto* out = static_cast<WCHAR*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    GlobalUnlock(block);
    // From here the block belongs to the system, so it is not freed.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// Gives an empty text when the clipboard cannot be opened or holds no Unicode text, so a caller
// needs no error path.
std::u16string FromClipboard(HWND edit) {
    std::u16string text;
    if (!OpenClipboard(edit))
        return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        // The characters are copied while the block is locked. The block remains the clipboard's
        // and must not be freed or kept.
        text = trm::View(static_cast<const WCHAR*>(GlobalLock(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

bool ReadOnly(HWND edit) {
    return (StyleOf(edit) & ES_READONLY) != 0;
}

// True for an empty text too, which lets a driver clear an edit that takes numbers.
bool AllDigits(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Changes the case of the letters A to Z alone, 32 apart in the two cases; other alphabets pass
// unchanged.
std::u16string Cased(HWND edit, std::u16string text) {
    const DWORD style = StyleOf(edit);
    for (char16_t& c : text) {
        if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
    return text;
}

// Swaps the text with the saved one, so that a second undo brings the change back. For the same
// reason canUndo stays true, and the whole text is replaced with the caret at its end.
void Undo(HWND edit) {
    EditState& state = ControlState<EditState>(edit);
    if (!state.canUndo)
        return;
    std::u16string previous = state.undoText;
    state.undoText = TextOf(edit);
    SetTextOf(edit, previous);
    state.selStart = state.selEnd = previous.size();
    Changed(edit);
}

// Turns one WM_CHAR into an edit. The Ctrl combinations come before the read-only test, since
// selecting all and copying are allowed in a read-only edit; what then changes the text goes
// through ReplaceSelection.
void TypeChar(HWND edit, WCHAR c) {
    EditState& state = ControlState<EditState>(edit);
    const bool multiLine = (StyleOf(edit) & ES_MULTILINE) != 0;
    switch (c) {
    case 1:  // Ctrl+A
        state.selStart = 0;
        state.selEnd = TextOf(edit).size();
        InvalidateRect(edit, nullptr, TRUE);
        return;
    // Ctrl+C goes through the control's own message, as do Ctrl+V (22), Ctrl+X (24) and Ctrl+Z
    // (26) below, so a key press and a message from the program take the same path.
    case 3:
        SendMessageW(edit, WM_COPY, 0, 0);
        return;
    case 22:
        SendMessageW(edit, WM_PASTE, 0, 0);
        return;
    case 24:
        SendMessageW(edit, WM_CUT, 0, 0);
        return;
    case 26:
        SendMessageW(edit, WM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    if (ReadOnly(edit)) {
        MessageBeep(0);
        return;
    }
    if (c == 8) {
        // Without a selection Backspace first selects the character before the caret, so one call
        // deletes in both cases. At the start of the text nothing is selected and nothing is sent.
        if (state.selStart == state.selEnd && state.selStart > 0)
            --state.selStart;
        if (state.selStart != state.selEnd)
            ReplaceSelection(edit, u"", true);
        return;
    }
    // Enter goes in as the pair that Lines splits on. In a single-line edit it falls to the test
    // below and is dropped with the other control characters.
    if (c == u'\r' && multiLine) {
        ReplaceSelection(edit, u"\r\n", true);
        return;
    }
    if (c < 0x20)
        return;
    if ((StyleOf(edit) & ES_NUMBER) && !(c >= u'0' && c <= u'9')) {
        MessageBeep(0);
        return;
    }
    ReplaceSelection(edit, Cased(edit, std::u16string(1, c)), true);
}

void EditKey(HWND edit, WPARAM key) {
    EditState& state = ControlState<EditState>(edit);
    const std::size_t size = TextOf(edit).size();
    // GetKeyState sets the top bit of its short for a key that is down, which makes the result
    // negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    std::size_t caret = state.selEnd;
    switch (key) {
    case VK_DELETE:
        if (ReadOnly(edit))
            return;
        // Delete takes the character after the caret in the way Backspace takes the one before it,
        // and does nothing at the end of the text.
        if (state.selStart == state.selEnd && state.selEnd < size)
            ++state.selEnd;
        if (state.selStart != state.selEnd)
            ReplaceSelection(edit, u"", true);
        return;
    case VK_LEFT:
        caret = caret > 0 ? caret - 1 : 0;
        break;
    case VK_RIGHT:
        caret = std::min(caret + 1, size);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = size;
        break;
    default:
        return;
    }
    // Shift leaves selStart where it is and moves the other end; without Shift both go to the new
    // place and the selection is gone.
    state.selEnd = caret;
    if (!shift)
        state.selStart = caret;
    InvalidateRect(edit, nullptr, TRUE);
}

// Lines of a multi-line edit: start index and length (without the line break).
std::vector<std::pair<std::size_t, std::size_t>> Lines(const std::u16string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    // There is always at least one line. "ab\r\ncd" gives (0, 2) and (4, 2), an empty text gives
    // (0, 0), and a break at the very end adds an empty last line. A lone \r or \n does not split.
    for (;;) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            lines.emplace_back(start, text.size() - start);
            return lines;
        }
        lines.emplace_back(start, end - start);
        start = end + 2;
    }
}

std::size_t LineOf(const std::u16string& text, std::size_t index) {
    const auto lines = Lines(text);
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (index >= lines[i].first)
            return i;
    }
    return 0;
}

UINT EditDlgCode(HWND edit, LPARAM lParam) {
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const DWORD style = StyleOf(edit);
    if (!(style & ES_MULTILINE))
        return code;
    // lParam may carry the message the dialog is asking about, or null. Without one the key counts
    // as 0, and the edit asks for all keys.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    const WPARAM key = msg ? msg->wParam : 0;
    // Tab and Esc are left to the dialog, and so is Enter unless ES_WANTRETURN says that it should
    // start a new line.
    const bool dialogKey = key == VK_TAB || key == VK_ESCAPE || (key == VK_RETURN && !(style & ES_WANTRETURN));
    if (!dialogKey)
        code |= DLGC_WANTALLKEYS;
    return code;
}

// Where a multi-line edit with a vertical scroll bar (WS_VSCROLL) draws its text: once the text
// has more lines than its box holds, the bar takes the right side and the lines from the first
// one shown are drawn, as a real edit's non-client bar would let a person reach them.
struct EditLines {
    RECT text{};
    RECT bar{};  // empty when every line fits
    int lines = 1;
    // Whole lines that fit the box, at least one. With the defaults Last is 0, which the callers
    // read as nothing to scroll.
    int shown = 1;
    int height = 1;  // of a line
    // The highest line that can stand first: with 20 lines and 5 shown it is 15, and the last page
    // is then full.
    int Last() const { return std::max(0, lines - shown); }
};

// Measures with the font selected in the DC, so the caller must select the edit's font first.
// Painting and scrolling both go through here and thus agree on how many lines there are.
EditLines LayOutLines(HWND edit, HDC dc, RECT client, const std::u16string& text, UINT format) {
    EditLines layout;
    layout.text = client;
    InflateRect(&layout.text, -1, -1);
    const DWORD style = StyleOf(edit);
    // Without both styles the layout keeps its defaults: an empty bar and the full box.
    if (!(style & ES_MULTILINE) || !(style & WS_VSCROLL))
        return layout;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    layout.height = std::max<int>(1, metrics.tmHeight);
    const int room = layout.text.bottom - layout.text.top;
    // Takes its rectangle by value: DT_CALCRECT widens or lengthens the copy and draws nothing.
    auto height = [&](RECT box) {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format | DT_CALCRECT);
        return static_cast<int>(box.bottom - box.top);
    };
    if (height(layout.text) <= room)
        return layout;
    layout.bar = {client.right - GetSystemMetrics(SM_CXVSCROLL), client.top, client.right, client.bottom};
    layout.text.right = layout.bar.left;
    // Measured again in the narrower box, since the bar may make more lines wrap. The division
    // rounds up: with lines of 13 pixels, 130 pixels are 10 lines and 131 are 11.
    layout.lines = (height(layout.text) + layout.height - 1) / layout.height;
    layout.shown = std::max(1, room / layout.height);
    return layout;
}

// One format for measuring and drawing, so that both wrap alike. DT_NOPREFIX keeps an ampersand in
// the text from being drawn as an underline.
UINT EditFormat(HWND edit) {
    const DWORD style = StyleOf(edit);
    const UINT align = (style & ES_CENTER) ? DT_CENTER : (style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
    return align | DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
}

// The edit's lines as its font lays them out now, measured outside a paint.
EditLines MeasureLines(HWND edit, EditState& state) {
    HDC dc = GetDC(edit);
    // A DC from GetDC does not have the control's font, and the line height and wrapping depend on
    // it. The old font goes back before the DC is released.
    HGDIOBJ oldFont = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
    RECT client;
    GetClientRect(edit, &client);
    const EditLines layout = LayOutLines(edit, dc, client, TextOf(edit), EditFormat(edit));
    SelectObject(dc, oldFont);
    ReleaseDC(edit, dc);
    return layout;
}

// Scrolls a multi-line edit to a first line within its text; answers the line it shows first.
int ScrollLines(HWND edit, EditState& state, int first) {
    // The layout is measured anew at each call, so the limit fits the present text, font and size.
    const int scrolled = std::clamp(first, 0, MeasureLines(edit, state).Last());
    if (scrolled != state.firstLine) {
        state.firstLine = scrolled;
        InvalidateRect(edit, nullptr, TRUE);
    }
    return state.firstLine;
}

// WM_VSCROLL and EM_SCROLL: a line or a page up or down, or the thumb's line.
int ScrollByCode(HWND edit, EditState& state, WORD code, int thumb) {
    // A page is the number of whole lines shown. A target out of range, as SB_BOTTOM gives, is cut
    // by ScrollLines.
    return ScrollLines(edit, state, ScrollTarget(code, state.firstLine, MeasureLines(edit, state).shown, thumb));
}

// The lines of a multi-line edit from its first one shown, beside its scroll bar; the lines
// above fall outside the box and are clipped away.
void DrawScrolledLines(HDC dc, EditState& state, const EditLines& layout, const std::u16string& text, UINT format) {
    // The text may have shrunk or the box grown since the last scroll, so the first line is held
    // to the new limit before it is used.
    state.firstLine = std::min(state.firstLine, layout.Last());
    ScrollBarState bar;
    // The bar's range includes its end: 20 lines with 5 shown give 0..19 with a page of 5, and the
    // position runs to 15.
    bar.max = layout.lines - 1;
    bar.page = static_cast<UINT>(layout.shown);
    bar.pos = state.firstLine;
    DrawScrollBar(dc, layout.bar, bar, true);
    RECT box = layout.text;
    // The saved DC state brings the old clipping back, so what is drawn after this is not cut to
    // the text's box.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    box.top -= state.firstLine * layout.height;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
    RestoreDC(dc, saved);
}

// "scroll ID LINE": the line a person scrolls a multi-line edit to, shown first.
LRESULT ScrollEditAction(HWND edit, const trm::DriverAction& action, LPARAM lParam) {
    if (!(StyleOf(edit) & ES_MULTILINE) || !(StyleOf(edit) & WS_VSCROLL))
        return RefuseAction(lParam, "has no scroll bar", "нет полосы прокрутки");
    if (action.args.size() < 2)
        return RefuseAction(lParam, "scroll needs a line", "scroll нужен номер строки");
    const int line = std::atoi(trm::ToUtf8(action.args[1].text).c_str());
    EditState& state = ControlState<EditState>(edit);
    const int last = MeasureLines(edit, state).Last();
    // A line out of range is refused with the limits in the message, instead of being moved to the
    // nearest one, so that whoever drives the edit learns of it.
    if (line < 0 || line > last)
        return RefuseAction(lParam, "line " + std::to_string(line) + " is outside 0.." + std::to_string(last),
                            "строка " + std::to_string(line) + " вне 0.." + std::to_string(last));
    ScrollLines(edit, state, line);
    return TRM_ACTION_DONE;
}

LRESULT EditAction(HWND edit, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb == "scroll")
        return ScrollEditAction(edit, action, lParam);
    if (action.verb != "set")
        return TRM_ACTION_NOTUNDERSTOOD;
    // Without a text argument the edit is emptied. The conditional makes a temporary string, and
    // binding it to the reference keeps it alive to the end of the function.
    const std::u16string& text = action.args.size() > 1 ? action.args[1].text : std::u16string();
    if (ReadOnly(edit))
        return RefuseAction(lParam, "is read-only", "только для чтения");
    // The checks come before the focus moves, so a refused action leaves the edit as it was.
    if ((StyleOf(edit) & ES_NUMBER) && !AllDigits(text))
        return RefuseAction(lParam, "takes digits only", "принимает только цифры");
    SetFocus(edit);
    // Selecting the whole text and replacing it applies the limit, the undo text and the
    // notifications just as pasting over it would.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ReplaceSelection(edit, Cased(edit, text), true);
    return TRM_ACTION_DONE;
}

void PaintEdit(HWND edit, EditState& state, HDC dc, RECT client) {
    const bool enabled = IsWindowEnabled(edit);
    // A read-only or disabled edit asks for its colours as a static does, which lets a parent tell
    // it from one that can be typed into.
    const UINT message = ReadOnly(edit) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    FillRect(dc, &client, ParentBrush(edit, dc, message, ReadOnly(edit) ? COLOR_BTNFACE : COLOR_WINDOW));
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::u16string text = TextOf(edit);
    // The mask replaces a local copy before the text is measured or drawn, one mark for each
    // character; the stored text stays as it is.
    if (state.passwordChar || (StyleOf(edit) & ES_PASSWORD))
        text.assign(text.size(), state.passwordChar ? state.passwordChar : u'*');
    const DWORD style = StyleOf(edit);
    const UINT format = EditFormat(edit);
    const EditLines layout = LayOutLines(edit, dc, client, text, format);
    RECT box = layout.text;
    SetBkMode(dc, TRANSPARENT);
    // The highlight is drawn for a focused single-line edit; other cases draw plain text, through
    // the scrolled path when the layout has a bar.
    const bool selection = state.focused && state.selStart < state.selEnd && !(style & ES_MULTILINE);
    if (!selection) {
        if (IsRectEmpty(&layout.bar))
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
        else
            DrawScrolledLines(dc, state, layout, text, format);
        return;
    }
    // The selected part on the highlight colour, laid out from the left.
    const std::size_t start = std::min(state.selStart, text.size());
    const std::size_t end = std::min(state.selEnd, text.size());
    SIZE before{}, marked{};
    // The widths before and inside the selection place the highlight: with the box at 1, 20 pixels
    // before and 15 marked, it runs from 21 to 36. The whole text is drawn first, and the marked
    // part goes over it in the highlight colours.
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(start), &before);
    GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(end - start), &marked);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    RECT highlight{box.left + before.cx, box.top, box.left + before.cx + marked.cx, box.top + marked.cy};
    FillRect(dc, &highlight, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawTextW(dc, text.c_str() + start, static_cast<int>(end - start), &highlight, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

// Answers the EM_ messages and WM_UNDO from one copy of the text taken at the start. A negative
// line or character index stands for the place of the caret or selection.
LRESULT EditMessage(HWND edit, EditState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::u16string text = TextOf(edit);
    switch (message) {
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(state.selStart);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(state.selEnd);
        // The packed result has 16 bits for each end; the two pointers, either of which may be
        // null, receive them in full.
        return MAKELRESULT(state.selStart, state.selEnd);
    case EM_SETSEL: {
        const auto start = static_cast<INT>(wParam);
        const auto end = static_cast<INT>(lParam);
        // A start of -1 drops the selection and leaves the caret at its end.
        if (start == -1) {
            state.selStart = state.selEnd;
        } else {
            std::size_t a = static_cast<std::size_t>(start < 0 ? 0 : start);
            // A negative end means the end of the text, so 0 and -1 select everything. Both ends
            // are then held to the text and put in order.
            std::size_t b = end < 0 ? text.size() : static_cast<std::size_t>(end);
            a = std::min(a, text.size());
            b = std::min(b, text.size());
            state.selStart = std::min(a, b);
            state.selEnd = std::max(a, b);
        }
        InvalidateRect(edit, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL:
        // wParam says whether the replacement can be undone.
        ReplaceSelection(edit, std::u16string(trm::View(reinterpret_cast<LPCWSTR>(lParam))), wParam != 0);
        return 0;
    case EM_LIMITTEXT:
        // Zero stands for no practical limit. A text already longer is not cut; the limit tells on
        // the next insertion.
        state.limit = wParam ? wParam : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state.limit);
    case EM_SETREADONLY:
        // The window style is the one place where this is kept; ReadOnly looks there at each use.
        SetWindowLongPtrW(edit, GWL_STYLE, wParam ? (StyleOf(edit) | ES_READONLY) : (StyleOf(edit) & ~ES_READONLY));
        InvalidateRect(edit, nullptr, TRUE);
        return TRUE;
    case EM_CANUNDO:
        return state.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        Undo(edit);
        return state.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        state.canUndo = false;
        state.undoText.clear();
        return 0;
    case EM_GETMODIFY:
        return state.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state.modified = wParam != 0;
        return 0;
    case EM_SETPASSWORDCHAR:
        state.passwordChar = static_cast<WCHAR>(wParam);
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(Lines(text).size());
    case EM_LINEINDEX: {
        const auto lines = Lines(text);
        // A negative line means the one the caret is on; a line past the last gives -1.
        const std::size_t line = static_cast<INT>(wParam) < 0 ? LineOf(text, state.selEnd) : wParam;
        return line < lines.size() ? static_cast<LRESULT>(lines[line].first) : -1;
    }
    case EM_LINEFROMCHAR:
        return static_cast<LRESULT>(LineOf(text, static_cast<INT>(wParam) < 0 ? state.selEnd : wParam));
    case EM_LINELENGTH: {
        const auto lines = Lines(text);
        if (static_cast<INT>(wParam) < 0) {
            // The unselected characters of the lines the selection touches.
            const auto& first = lines[LineOf(text, state.selStart)];
            const auto& last = lines[LineOf(text, state.selEnd)];
            // With "abc\r\ndef" and characters 1 to 6 selected, the touched lines span 8
            // characters, break included, and 5 are selected, so the answer is 3. The inner
            // minimum keeps the unsigned difference from wrapping.
            const std::size_t span = last.first + last.second - first.first;
            return static_cast<LRESULT>(span - std::min(span, state.selEnd - state.selStart));
        }
        // wParam is a character index here, not a line number.
        return static_cast<LRESULT>(lines[LineOf(text, wParam)].second);
    }
    case EM_GETLINE: {
        const auto lines = Lines(text);
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        if (wParam >= lines.size() || !buffer)
            return 0;
        // The buffer's first WORD holds its capacity on entry, so it has to be read before the
        // copy overwrites it. The copied line gets no terminator, and the count returned is all
        // that tells its length.
        const std::size_t count = std::min<std::size_t>(*reinterpret_cast<WORD*>(buffer), lines[wParam].second);
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(lines[wParam].first), count, buffer);
        return static_cast<LRESULT>(count);
    }
    case EM_SCROLLCARET:
    case EM_SETMARGINS:
        return TRUE;
    case EM_SCROLL: {
        const int before = state.firstLine;
        // The low word of the answer is the signed number of lines moved: -1 for a line up, 0 at
        // either end.
        const int moved = ScrollByCode(edit, state, static_cast<WORD>(wParam), 0) - before;
        return MAKELRESULT(static_cast<WORD>(moved), TRUE);
    }
    case EM_LINESCROLL:
        ScrollLines(edit, state, state.firstLine + static_cast<int>(lParam));
        return TRUE;
    case EM_GETFIRSTVISIBLELINE:
        return state.firstLine;
    default:
        return -1;
    }
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState& state = ControlState<EditState>(edit);
    LRESULT result = 0;
    if (Common(edit, state, message, wParam, lParam, result))
        return result;
    // The EM_ messages are a contiguous range, handed on as a block. WM_UNDO lies outside it and
    // has its own case below.
    if (message >= EM_GETSEL && message <= EM_GETLIMITTEXT) {
        result = EditMessage(edit, state, message, wParam, lParam);
        return result;
    }
    switch (message) {
    // Stores the text itself and starts afresh: caret and scroll at the top, nothing modified,
    // nothing to undo. The parent is notified as after typing.
    case WM_SETTEXT:
        SetTextOf(edit, std::u16string(trm::View(reinterpret_cast<LPCWSTR>(lParam))));
        state.selStart = state.selEnd = 0;
        state.firstLine = 0;
        state.modified = false;
        state.canUndo = false;
        Changed(edit);
        return TRUE;
    case WM_GETDLGCODE:
        return EditDlgCode(edit, lParam);
    case WM_UNDO:
        return EditMessage(edit, state, message, wParam, lParam);
    case WM_CUT:
        if (ReadOnly(edit) || state.selStart == state.selEnd)
            return 0;
        // The copy must come first, because replacing the selection removes the text it reads.
        CopyToClipboard(edit);
        ReplaceSelection(edit, u"", true);
        return 0;
    case WM_COPY:
        if (!(StyleOf(edit) & ES_PASSWORD))
            CopyToClipboard(edit);
        return 0;
    case WM_PASTE: {
        if (ReadOnly(edit))
            return 0;
        std::u16string pasted = FromClipboard(edit);
        if (!(StyleOf(edit) & ES_MULTILINE)) {
            // A single-line edit takes the pasted text up to its first line break; when nothing is
            // left, the selection is not replaced.
            const std::size_t lineEnd = pasted.find_first_of(u"\r\n");
            if (lineEnd != std::u16string::npos)
                pasted.resize(lineEnd);
        }
        if (!pasted.empty())
            ReplaceSelection(edit, Cased(edit, pasted), true);
        return 0;
    }
    case WM_CLEAR:
        if (!ReadOnly(edit) && state.selStart != state.selEnd)
            ReplaceSelection(edit, u"", true);
        return 0;
    case WM_CHAR:
        TypeChar(edit, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN:
        EditKey(edit, wParam);
        return DefWindowProcW(edit, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (GetFocus() != edit)
            SetFocus(edit);
        state.selStart = state.selEnd = TextOf(edit).size();
        return 0;
    case WM_SETFOCUS:
        state.focused = true;
        InvalidateRect(edit, nullptr, TRUE);
        NotifyParent(edit, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.focused = false;
        InvalidateRect(edit, nullptr, TRUE);
        NotifyParent(edit, EN_KILLFOCUS);
        return 0;
    case WM_VSCROLL:
        // The high word is the thumb's line, read as a signed 16-bit number.
        ScrollByCode(edit, state, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL:
        // An edit with nothing to scroll passes the wheel on to its parent, as the window system does.
        if (MeasureLines(edit, state).Last() == 0)
            return DefWindowProcW(edit, message, wParam, lParam);
        // Three lines for a notch of the wheel, and a positive delta scrolls up. Multiplying
        // before dividing lets part of a notch count: a delta of 40 still moves one line.
        ScrollLines(edit, state, state.firstLine - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    case WM_PAINT:
        return PaintWith(edit, state, [&](HDC dc, RECT client) { PaintEdit(edit, state, dc, client); });
    case WM_TRM_DRIVERACTION:
        return EditAction(edit, wParam, lParam);
    default:
        return DefWindowProcW(edit, message, wParam, lParam);
    }
}

// ---- Item lists (list box, and the list of a combo box) ----

struct Item {
    std::u16string text;
    // The parent's value for the item. In a list without strings it is what LB_ADDSTRING or
    // CB_ADDSTRING was given in place of a text.
    ULONG_PTR data = 0;
    bool selected = false;
    // Kept for each item, since an LBS_OWNERDRAWVARIABLE list may give every row its own height;
    // the functions that place rows add these up.
    UINT height = kItemHeight;
};

// The items and selection behind both the list box and the combo box. It neither draws nor
// notifies: the controls around it redraw themselves and tell the parent.
struct ItemList {
    std::vector<Item> items;
    int current = -1;  // the selection of a single-selection list; the caret otherwise
    int top = 0;
    int anchor = -1;
    // The height that newly inserted items get.
    UINT itemHeight = kItemHeight;
    bool sorted = false;
    // False for an owner-drawn list without the strings style: its items have just their data, and
    // their texts stay empty.
    bool hasStrings = true;

    int Count() const { return static_cast<int>(items.size()); }
    bool Valid(INT_PTR index) const { return index >= 0 && index < Count(); }

    int Insert(INT_PTR index, std::u16string text, ULONG_PTR data) {
        if (sorted && hasStrings) {
            // A sorted list ignores the index and inserts before the first greater item, so equal
            // texts keep the order they came in: another "b" in a, b, c goes to 2. The comparison
            // ignores case and goes by the UTF-8 bytes.
            auto before = std::find_if(items.begin(), items.end(),
                                       [&](const Item& item) { return trm::ToUtf8(LowerCase(item.text)) > trm::ToUtf8(LowerCase(text)); });
            index = before - items.begin();
        } else if (index < 0 || index > Count()) {
            // A negative index appends, and one past the end is refused with -1; an index equal to
            // the count appends too.
            if (index > Count())
                return -1;
            index = Count();
        }
        items.insert(items.begin() + index, Item{std::move(text), data, false, itemHeight});
        // The current item keeps its selection or caret when another goes in before it: current 2
        // becomes 3 after an insertion at 0.
        if (current >= index)
            ++current;
        return static_cast<int>(index);
    }

    // Answers how many items are left, or -1 for a bad index. Deleting the current item leaves
    // none current, and deleting one before it moves the index down with its item.
    int Delete(INT_PTR index) {
        if (!Valid(index))
            return -1;
        items.erase(items.begin() + index);
        if (current == index)
            current = -1;
        else if (current > index)
            --current;
        return Count();
    }

    int Find(INT_PTR start, std::u16string_view text, bool exact) const {
        const int count = Count();
        const std::u16string wanted = LowerCase(std::u16string(text));
        for (int step = 1; step <= count; ++step) {
            // The search starts after `start`, goes round the end and tries `start` itself last:
            // with 4 items and start 2 the order is 3, 0, 1, 2, and with start -1 it is 0 to 3. An
            // empty list never enters the loop, so there is no division by zero.
            const int at = static_cast<int>(((start < 0 ? -1 : start) + step) % count);
            const std::u16string candidate = LowerCase(items[static_cast<std::size_t>(at)].text);
            // Without `exact` the wanted text has to be the beginning of the item's.
            if (exact ? candidate == wanted : candidate.compare(0, wanted.size(), wanted) == 0)
                return at;
        }
        return -1;
    }

    static std::u16string LowerCase(std::u16string text) {
        for (char16_t& c : text) {
            // Covers A to Z and the Cyrillic range 0x410 to 0x42F, in both of which the small
            // letters lie 32 higher. Other letters are compared as they are.
            if ((c >= u'A' && c <= u'Z') || (c >= 0x410 && c <= 0x42F))
                c = static_cast<char16_t>(c + 32);
        }
        return text;
    }
};

// Answers the length without the terminator, or -1 for a bad index. No size is passed, so the
// buffer must have room for the text and its terminator, or for one ULONG_PTR in a list without
// strings. A null buffer asks for the length alone.
LRESULT CopyItemText(const ItemList& list, WPARAM index, LPARAM buffer) {
    if (!list.Valid(static_cast<INT_PTR>(index)))
        return -1;
    const Item& item = list.items[index];
    if (!list.hasStrings) {
        if (buffer)
            *reinterpret_cast<ULONG_PTR*>(buffer) = item.data;
        return sizeof(ULONG_PTR);
    }
    if (buffer) {
        auto* out = reinterpret_cast<WCHAR*>(buffer);
        std::copy(item.text.begin(), item.text.end(), out);
        out[item.text.size()] = 0;
    }
    return static_cast<LRESULT>(item.text.size());
}

// The item to choose from a driver argument: an index, or a quoted item text.
bool ChoiceOf(const trm::DriverAction& action, const ItemList& list, int& index, std::string& error) {
    if (action.args.size() < 2) {
        error = PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "choose нужен пункт" : "choose needs an item";
        return false;
    }
    const trm::DriverArg& arg = action.args[1];
    // Quotes decide how the argument is read: 2 without them is an index, "2" in them is the item
    // with that text, matched whole and without regard to case.
    if (arg.quoted) {
        index = list.Find(-1, arg.text, true);
        if (index < 0)
            error = (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "нет пункта \"" : "has no item \"") + trm::ToUtf8(arg.text) + "\"";
        return index >= 0;
    }
    char* end = nullptr;
    const std::string text = trm::ToUtf8(arg.text);
    index = static_cast<int>(std::strtol(text.c_str(), &end, 10));
    // The whole argument has to be a number: "3x" leaves a rest at `end` and is refused. The empty
    // text is tested apart, since it leaves no rest either.
    if (text.empty() || *end || !list.Valid(index)) {
        error = (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? "нет пункта " + text + " (пунктов: " + std::to_string(list.Count()) + ")"
                      : "has no item " + text + " (" + std::to_string(list.Count()) + " items)");
        return false;
    }
    return true;
}

// Asks the parent once for a height that all new items share. A parent that does not answer leaves
// the default that was put into the structure.
void MeasureFixed(HWND control, ItemList& list, UINT type) {
    MEASUREITEMSTRUCT measure{type, static_cast<UINT>(ControlId(control)), 0, 0, kItemHeight, 0};
    SendMessageW(GetParent(control), WM_MEASUREITEM, static_cast<WPARAM>(ControlId(control)), reinterpret_cast<LPARAM>(&measure));
    list.itemHeight = measure.itemHeight;
}

void DrawItems(HWND control, const ItemList& list, HDC dc, RECT client, UINT ownerType, bool focused) {
    int y = client.top;
    // Rows are drawn from the top item until one starts below the box, so the last one shown may
    // be cut off.
    for (int i = list.top; i < list.Count() && y < client.bottom; ++i) {
        const Item& item = list.items[static_cast<std::size_t>(i)];
        const bool selected = item.selected || (ownerType == ODT_COMBOBOX ? false : i == list.current && item.selected);
        RECT row{client.left, y, client.right, y + static_cast<LONG>(item.height)};
        // A zero ownerType means the list draws its own text; otherwise each row goes to the
        // parent, with the item's data and state, and nothing is drawn here.
        if (ownerType) {
            DRAWITEMSTRUCT draw{ownerType, static_cast<UINT>(ControlId(control)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                                (selected ? ODS_SELECTED : 0u) | (focused && i == list.current ? ODS_FOCUS : 0u),
                                control, dc, row, item.data};
            SendMessageW(GetParent(control), WM_DRAWITEM, static_cast<WPARAM>(ControlId(control)), reinterpret_cast<LPARAM>(&draw));
        } else {
            if (selected)
                FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT text = row;
            text.left += 2;
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        y = row.bottom;
    }
}

// ---- List box ----

struct ListBoxState : BasicState {
    ItemList list;
};

// The highest first item a list box scrolls to: from it on, its last items fill its box.
int LastTop(const ItemList& list, int height) {
    int filled = 0;
    for (int i = list.Count() - 1; i > 0; --i) {
        // Adds up heights from the last item back until the box is full. Ten items of 13 pixels in
        // a box of 65: items 9 to 5 fill it, item 4 would go over, so the answer is 5.
        filled += static_cast<int>(list.items[static_cast<std::size_t>(i)].height);
        // When the last item alone is taller than the box, it is itself the answer, so that it can
        // still be reached.
        if (filled > height)
            return i + 1 < list.Count() ? i + 1 : i;
    }
    return 0;
}

// A list box with a vertical scroll bar (WS_VSCROLL) shows the bar at its right side while its
// items do not all fit its box; the bar's place, empty when they fit.
RECT ListBar(HWND listBox, const ItemList& list) {
    RECT client;
    GetClientRect(listBox, &client);
    if (!(StyleOf(listBox) & WS_VSCROLL) || LastTop(list, client.bottom) == 0)
        return {};
    return {client.right - GetSystemMetrics(SM_CXVSCROLL), client.top, client.right, client.bottom};
}

void ScrollItemsTo(HWND listBox, ItemList& list, int top) {
    RECT client;
    GetClientRect(listBox, &client);
    // The one place that holds a scroll target to the list: callers may pass negative or huge
    // values. An unchanged top causes no redraw.
    const int scrolled = std::clamp(top, 0, LastTop(list, client.bottom));
    if (scrolled == list.top)
        return;
    list.top = scrolled;
    InvalidateRect(listBox, nullptr, TRUE);
}

void PaintListBox(HWND listBox, ListBoxState& state, HDC dc, RECT client) {
    FillRect(dc, &client, ParentBrush(listBox, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    const UINT owner = (StyleOf(listBox) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) ? ODT_LISTBOX : 0;
    const RECT bar = ListBar(listBox, state.list);
    if (!IsRectEmpty(&bar)) {
        const int last = LastTop(state.list, client.bottom);
        // Deleted items or a larger box can leave the top too far down, so it is held to the limit
        // again before drawing.
        state.list.top = std::min(state.list.top, last);
        ScrollBarState position;
        position.max = state.list.Count() - 1;
        // The page is the number of items in the last screenful: 10 items with a last top of 5
        // give a range of 0..9 and a page of 5, so the thumb reaches the end exactly at top 5.
        position.page = static_cast<UINT>(state.list.Count() - last);
        position.pos = state.list.top;
        DrawScrollBar(dc, bar, position, true);
        // The rows end where the bar begins, so neither draws over the other.
        client.right = bar.left;
    }
    DrawItems(listBox, state.list, dc, client, owner, state.focused);
}

// A press on the bar pages towards its side of the thumb's middle, as the window system's does.
void PressListBar(HWND listBox, ListBoxState& state, const RECT& bar, int y) {
    const int page = std::max(1, state.list.Count() - LastTop(state.list, bar.bottom));
    ScrollItemsTo(listBox, state.list, state.list.top + (y < (bar.top + bar.bottom) / 2 ? -page : page));
}

bool MultiSelect(HWND listBox) {
    return (StyleOf(listBox) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Clears the marks first, so one item at most stays selected. An index of -1 leaves none selected
// and none current.
void SelectOnly(ItemList& list, int index) {
    for (Item& item : list.items)
        item.selected = false;
    if (list.Valid(index))
        list.items[static_cast<std::size_t>(index)].selected = true;
    list.current = index;
}

// Selection and double-click notices need LBS_NOTIFY; the focus notices are sent without it.
void NotifyIfAsked(HWND listBox, UINT code) {
    if (StyleOf(listBox) & LBS_NOTIFY)
        NotifyParent(listBox, code);
}

// The item scrolled into the box, as selecting it does: to the top when above it, else as far
// as its bottom shows.
void ShowItem(HWND listBox, ItemList& list, int index) {
    if (!list.Valid(index))
        return;
    if (index < list.top)
        return ScrollItemsTo(listBox, list, index);
    RECT client;
    GetClientRect(listBox, &client);
    int top = index;
    int filled = static_cast<int>(list.items[static_cast<std::size_t>(index)].height);
    // Takes in rows above the item while they still fit under it, and stops at the present top, so
    // an item already in view does not scroll. With rows of 13 in a box of 65, top 0 and item 7,
    // the new top is 3.
    while (top > list.top && filled + static_cast<int>(list.items[static_cast<std::size_t>(top - 1)].height) <= client.bottom)
        filled += static_cast<int>(list.items[static_cast<std::size_t>(--top)].height);
    ScrollItemsTo(listBox, list, top);
}

// The common path for a click, a key and the driver: it selects, scrolls the item into view and
// notifies. An index outside the list, such as the -1 of ItemAt below the last row, does nothing.
void UserSelect(HWND listBox, ListBoxState& state, int index) {
    ItemList& list = state.list;
    if (!list.Valid(index))
        return;
    if (MultiSelect(listBox)) {
        // In a multiple-selection list choosing an item toggles it, so choosing it twice takes the
        // selection back.
        list.items[static_cast<std::size_t>(index)].selected = !list.items[static_cast<std::size_t>(index)].selected;
        list.current = index;
    } else {
        // Choosing the item that is already selected is no change, and the parent is not told.
        if (list.current == index && list.items[static_cast<std::size_t>(index)].selected)
            return;
        SelectOnly(list, index);
    }
    ShowItem(listBox, list, index);
    InvalidateRect(listBox, nullptr, TRUE);
    NotifyIfAsked(listBox, LBN_SELCHANGE);
}

// Adds up row heights from the top item on, since rows may differ. A point below the last row
// gives -1.
int ItemAt(const ItemList& list, int y) {
    int top = 0;
    for (int i = list.top; i < list.Count(); ++i) {
        top += static_cast<int>(list.items[static_cast<std::size_t>(i)].height);
        if (y < top)
            return i;
    }
    return -1;
}

void ListBoxKey(HWND listBox, ListBoxState& state, WPARAM key) {
    ItemList& list = state.list;
    if (StyleOf(listBox) & LBS_WANTKEYBOARDINPUT) {
        // With LBS_WANTKEYBOARDINPUT the parent sees the key first: -2 means it has dealt with it,
        // an index selects that item, and -1 lets the list act as usual.
        const LRESULT answer = SendMessageW(GetParent(listBox), WM_VKEYTOITEM, MAKEWPARAM(key, list.current),
                                            reinterpret_cast<LPARAM>(listBox));
        if (answer == -2)
            return;
        if (answer >= 0) {
            UserSelect(listBox, state, static_cast<int>(answer));
            return;
        }
    }
    int target = list.current;
    switch (key) {
    case VK_UP:
        // With nothing current (-1), Up and Down both lead to the first item.
        target = std::max(0, target - 1);
        break;
    case VK_DOWN:
        target = std::min(list.Count() - 1, target + 1);
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = list.Count() - 1;
        break;
    case VK_PRIOR:
        target = std::max(0, target - 10);
        break;
    case VK_NEXT:
        target = std::min(list.Count() - 1, target + 10);
        break;
    default:
        return;
    }
    // The target may be the current item and still need selecting, for instance after
    // LB_SETCARETINDEX moved the caret without marking anything.
    if (target != list.current || (list.Valid(target) && !list.items[static_cast<std::size_t>(target)].selected)) {
        // In a multiple-selection list the keys move the caret and leave the marks alone.
        if (MultiSelect(listBox))
            list.current = target;
        else
            UserSelect(listBox, state, target);
    }
}

// A list whose items have heights of their own asks its parent for each new item's height.
LRESULT MeasureVariable(HWND listBox, ItemList& list, LRESULT index) {
    // Passes the index through, so callers can return the result directly; a failed insertion
    // arrives as -1 and goes out the same way.
    if (index < 0 || !(StyleOf(listBox) & LBS_OWNERDRAWVARIABLE) || !list.Valid(static_cast<int>(index)))
        return index;
    Item& item = list.items[static_cast<std::size_t>(index)];
    // The item goes out with its present height and data. A parent that does not answer thus
    // leaves the height as it was.
    MEASUREITEMSTRUCT measure{ODT_LISTBOX, static_cast<UINT>(ControlId(listBox)), static_cast<UINT>(index), 0,
                              item.height, item.data};
    SendMessageW(GetParent(listBox), WM_MEASUREITEM, static_cast<WPARAM>(ControlId(listBox)), reinterpret_cast<LPARAM>(&measure));
    item.height = measure.itemHeight;
    return index;
}

LRESULT ListBoxMessage(HWND listBox, ListBoxState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    ItemList& list = state.list;
    // Narrowing to 32 bits and widening with the sign makes a -1 given as a 32-bit value come out
    // as -1 here too.
    const auto index = static_cast<INT_PTR>(static_cast<INT>(wParam));
    // In a list without strings lParam is a value and not a pointer, so it must not be read as a
    // text; dataOf passes it on as the item's data.
    auto textOf = [&] { return list.hasStrings ? std::u16string(trm::View(reinterpret_cast<LPCWSTR>(lParam))) : std::u16string(); };
    auto dataOf = [&] { return list.hasStrings ? 0 : static_cast<ULONG_PTR>(lParam); };
    InvalidateRect(listBox, nullptr, TRUE);
    switch (message) {
    case LB_ADDSTRING:
        return MeasureVariable(listBox, list, list.Insert(-1, textOf(), dataOf()));
    case LB_INSERTSTRING: {
        const bool sorted = list.sorted;
        // LB_INSERTSTRING puts the item where it is told even in a sorted list. Sorting is
        // switched off for this one insertion and then restored.
        list.sorted = false;
        const int at = list.Insert(index, textOf(), dataOf());
        list.sorted = sorted;
        return MeasureVariable(listBox, list, at);
    }
    case LB_DELETESTRING:
        return list.Delete(index);
    case LB_RESETCONTENT:
        list.items.clear();
        list.current = -1;
        list.top = 0;
        return 0;
    case LB_GETCOUNT:
        return list.Count();
    case LB_GETTEXT:
        return CopyItemText(list, wParam, lParam);
    case LB_GETTEXTLEN:
        return list.Valid(index) ? static_cast<LRESULT>(list.items[wParam].text.size()) : LB_ERR;
    case LB_SETCURSEL:
        if (MultiSelect(listBox))
            return LB_ERR;
        SelectOnly(list, list.Valid(index) ? static_cast<int>(index) : -1);
        ShowItem(listBox, list, list.current);
        // An index of -1 clears the selection and still answers LB_ERR, so that value does not
        // always mean a failure.
        return list.Valid(index) ? index : LB_ERR;
    case LB_GETCURSEL:
        if (MultiSelect(listBox))
            return list.current;
        // `current` may be a mere caret, so the item has to be marked as well to count as the
        // selection.
        return list.Valid(list.current) && list.items[static_cast<std::size_t>(list.current)].selected ? list.current : LB_ERR;
    case LB_SETSEL: {
        if (!MultiSelect(listBox))
            return LB_ERR;
        const auto at = static_cast<INT_PTR>(static_cast<INT>(lParam));
        // An item of -1 sets or clears all the marks at once.
        if (at == -1) {
            for (Item& item : list.items)
                item.selected = wParam != 0;
            return 0;
        }
        if (!list.Valid(at))
            return LB_ERR;
        list.items[static_cast<std::size_t>(at)].selected = wParam != 0;
        return 0;
    }
    case LB_GETSEL:
        return list.Valid(index) ? (list.items[wParam].selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
        if (!MultiSelect(listBox))
            return LB_ERR;
        return std::count_if(list.items.begin(), list.items.end(), [](const Item& item) { return item.selected; });
    case LB_GETSELITEMS: {
        if (!MultiSelect(listBox))
            return LB_ERR;
        auto* out = reinterpret_cast<INT*>(lParam);
        INT count = 0;
        // wParam is the number of entries the caller's array holds; further selected items are
        // left out and the count says how many were written.
        for (int i = 0; i < list.Count() && static_cast<WPARAM>(count) < wParam; ++i) {
            if (list.items[static_cast<std::size_t>(i)].selected)
                out[count++] = i;
        }
        return count;
    }
    case LB_SELITEMRANGE:
        // The range has its first item in the low word and its last in the high word, both
        // included.
        for (int i = LOWORD(lParam); i <= HIWORD(lParam) && i < list.Count(); ++i)
            list.items[static_cast<std::size_t>(i)].selected = wParam != 0;
        return 0;
    case LB_GETITEMDATA:
        return list.Valid(index) ? static_cast<LRESULT>(list.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!list.Valid(index))
            return LB_ERR;
        list.items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return list.Find(index, trm::View(reinterpret_cast<LPCWSTR>(lParam)), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const int found = list.Find(index, trm::View(reinterpret_cast<LPCWSTR>(lParam)), false);
        if (found >= 0 && !MultiSelect(listBox))
            SelectOnly(list, found);
        return found;
    }
    case LB_GETTOPINDEX:
        return list.top;
    case LB_SETTOPINDEX:
        if (!list.Valid(index))
            return LB_ERR;
        list.top = static_cast<int>(index);
        return 0;
    case LB_SETITEMHEIGHT:
        // A list with variable heights changes the one item; any other list changes them all, and
        // the height for items still to come.
        if (StyleOf(listBox) & LBS_OWNERDRAWVARIABLE) {
            if (!list.Valid(index))
                return LB_ERR;
            list.items[wParam].height = LOWORD(lParam);
        } else {
            list.itemHeight = LOWORD(lParam);
            for (Item& item : list.items)
                item.height = list.itemHeight;
        }
        return 0;
    case LB_GETITEMHEIGHT:
        return list.Valid(index) ? list.items[wParam].height : list.itemHeight;
    case LB_GETITEMRECT: {
        if (!list.Valid(index))
            return LB_ERR;
        RECT client;
        GetClientRect(listBox, &client);
        int y = 0;
        // Places are counted from the top item, as in drawing and in ItemAt, so the rectangle
        // moves when the list scrolls.
        for (int i = list.top; i < index; ++i)
            y += static_cast<int>(list.items[static_cast<std::size_t>(i)].height);
        *reinterpret_cast<RECT*>(lParam) = {0, y, client.right, y + static_cast<LONG>(list.items[wParam].height)};
        return 1;
    }
    case LB_SETCARETINDEX:
        if (!list.Valid(index))
            return LB_ERR;
        list.current = static_cast<int>(index);
        return 0;
    case LB_GETCARETINDEX:
        return list.current;
    case LB_SETANCHORINDEX:
        list.anchor = static_cast<int>(index);
        return 0;
    case LB_GETANCHORINDEX:
        return list.anchor;
    case LB_ITEMFROMPOINT: {
        const int at = ItemAt(list, GET_Y_LPARAM(lParam));
        return at < 0 ? MAKELRESULT(list.Count(), 1) : MAKELRESULT(at, 0);
    }
    default:
        return LB_ERR;
    }
}

LRESULT ListBoxAction(HWND listBox, ListBoxState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb != "choose")
        return TRM_ACTION_NOTUNDERSTOOD;
    int index = -1;
    std::string error;
    if (!ChoiceOf(action, state.list, index, error))
        return RefuseAction(lParam, error);
    // The driver's choice takes the focus and then the path of a click, so the parent gets the
    // same notifications, and none when the item was already selected.
    SetFocus(listBox);
    UserSelect(listBox, state, index);
    return TRM_ACTION_DONE;
}

LRESULT CALLBACK ListBoxProc(HWND listBox, UINT message, WPARAM wParam, LPARAM lParam) {
    ListBoxState& state = ControlState<ListBoxState>(listBox);
    LRESULT result = 0;
    if (Common(listBox, state, message, wParam, lParam, result))
        return result;
    if (message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT)
        return ListBoxMessage(listBox, state, message, wParam, lParam);
    const DWORD style = StyleOf(listBox);
    switch (message) {
    case WM_CREATE:
        // Sorting and strings are taken from the style when the list is created; a later change of
        // the style has no effect on them.
        state.list.sorted = (style & LBS_SORT) != 0;
        // An ordinary list always has strings; an owner-drawn one has them just with
        // LBS_HASSTRINGS.
        state.list.hasStrings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
        // With a fixed height the parent is asked once, before there are items. With variable
        // heights MeasureVariable asks for each item as it goes in.
        if (style & LBS_OWNERDRAWFIXED)
            MeasureFixed(listBox, state.list, ODT_LISTBOX);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != listBox)
            SetFocus(listBox);
        const RECT bar = ListBar(listBox, state.list);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The bar is part of the client area, so a press on it has to be told from a press on a
        // row.
        if (PtInRect(&bar, at))
            PressListBar(listBox, state, bar, at.y);
        else
            UserSelect(listBox, state, ItemAt(state.list, at.y));
        return 0;
    }
    case WM_VSCROLL: {
        const int page = std::max(1, state.list.Count() - LastTop(state.list, ListBar(listBox, state.list).bottom));
        ScrollItemsTo(listBox, state.list, ScrollTarget(LOWORD(wParam), state.list.top, page, static_cast<short>(HIWORD(wParam))));
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // A list with nothing to scroll passes the wheel on to its parent, as the window system does.
        const RECT bar = ListBar(listBox, state.list);
        if (IsRectEmpty(&bar))
            return DefWindowProcW(listBox, message, wParam, lParam);
        ScrollItemsTo(listBox, state.list, state.list.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        NotifyIfAsked(listBox, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN:
        ListBoxKey(listBox, state, wParam);
        return DefWindowProcW(listBox, message, wParam, lParam);
    case WM_SETFOCUS:
        state.focused = true;
        NotifyParent(listBox, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.focused = false;
        NotifyParent(listBox, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        return PaintWith(listBox, state, [&](HDC dc, RECT client) { PaintListBox(listBox, state, dc, client); });
    case WM_TRM_DRIVERACTION:
        return ListBoxAction(listBox, state, wParam, lParam);
    default:
        return DefWindowProcW(listBox, message, wParam, lParam);
    }
}

// ---- Combo box ----

struct ComboState : BasicState {
    ItemList list;
    bool dropped = false;
    bool extendedUi = false;
    std::size_t limit = kDefaultLimit;
    // The field's selection as CB_SETEDITSEL gives it, start in the low word and end in the high
    // word. It may be out of range or -1, so it is read through EditSelection.
    DWORD editSel = 0;
    // The height inside the field's edges; painting adds 4 for them.
    UINT fieldHeight = kItemHeight + 5;
    // Zero until the program sets it, and then the list is as wide as the field.
    UINT droppedWidth = 0;
    // The window's width while closed, kept while an open list wider than the field widens it,
    // and how far the window moved left then so that the list stays inside its parent.
    LONG closedWidth = 0;
    LONG shiftedLeft = 0;
};

bool Editable(HWND combo) {
    // The low two bits hold the kind of combo box, and the drop-down list is the one whose field
    // cannot be typed into.
    return (StyleOf(combo) & 0x3) != CBS_DROPDOWNLIST;
}

// The caret of the edit field goes after the text whenever the text is set as a whole.
void SetComboText(HWND combo, ComboState& state, const std::u16string& text, std::size_t caret = std::u16string::npos) {
    SetTextOf(combo, text);
    // The default caret is the largest size_t, which the minimum turns into the end of the text.
    // Equal words mean a caret without a selection.
    const auto at = static_cast<WORD>(std::min(caret, text.size()));
    state.editSel = MAKELONG(at, at);
}

// Makes the field show the current item, or nothing when no item is current. A text typed into the
// field is replaced.
void ShowSelection(HWND combo, ComboState& state) {
    const ItemList& list = state.list;
    SetComboText(combo, state, list.Valid(list.current) ? list.items[static_cast<std::size_t>(list.current)].text : std::u16string());
    InvalidateRect(combo, nullptr, TRUE);
}

// The selection of the edit field as [start, end) within `size` characters; a start of -1
// selects nothing (the caret at the end), an end of -1 runs to the end.
std::pair<std::size_t, std::size_t> EditSelection(const ComboState& state, std::size_t size) {
    // Read as signed shorts, 0xFFFF is -1. With start 2, end -1 and 5 characters the result is 2
    // to 5.
    const auto start = static_cast<SHORT>(LOWORD(state.editSel));
    const auto end = static_cast<SHORT>(HIWORD(state.editSel));
    if (start < 0)
        return {size, size};
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(start), size);
    const std::size_t to = end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
    return {std::min(from, to), std::max(from, to)};
}

// Changes the selection and the field without notifying, as CB_SETCURSEL should. Where a person
// made the choice, the caller sends the notifications.
void SetCurrent(HWND combo, ComboState& state, int index) {
    for (Item& item : state.list.items)
        item.selected = false;
    state.list.current = state.list.Valid(index) ? index : -1;
    if (state.list.Valid(index))
        state.list.items[static_cast<std::size_t>(index)].selected = true;
    ShowSelection(combo, state);
}

// The open list takes the dropped width where it is wider than the field: the window widens
// while the list is open, the field keeping its width and place, and narrows back when it
// closes. A list that would run past its parent's right side opens leftward as far as it must
// (never past the parent's left side), since the parent cuts whatever of it lies outside.
void FitDroppedWidth(HWND combo, ComboState& state, bool open) {
    RECT window;
    GetWindowRect(combo, &window);
    // SetWindowPos places a child in its parent's coordinates, while GetWindowRect answers in
    // those of the screen.
    MapWindowPoints(HWND_DESKTOP, GetParent(combo), reinterpret_cast<POINT*>(&window), 2);
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    // A list no wider than the field needs no change, and closedWidth stays 0, which tells the
    // closing call that there is nothing to undo.
    if (open && static_cast<LONG>(state.droppedWidth) <= width)
        return;
    if (!open && state.closedWidth == 0)
        return;
    // Adding the shift gives the field's own left side: after a list that opened leftward it moves
    // the window back, otherwise it adds 0.
    LONG left = window.left + state.shiftedLeft;
    LONG wanted = state.closedWidth;
    state.closedWidth = 0;
    state.shiftedLeft = 0;
    if (open) {
        RECT parent{};
        GetClientRect(GetParent(combo), &parent);
        wanted = static_cast<LONG>(state.droppedWidth);
        state.closedWidth = width;
        // In a parent 200 wide, a box at 120 that is 60 wide and drops to 100 would end at 220, so
        // it moves 20 left, to 100. Closing restores 120 and 60. The upper bound keeps the left
        // side from going below 0.
        state.shiftedLeft = std::clamp<LONG>(window.left + wanted - parent.right, 0, std::max<LONG>(window.left, 0));
        left -= state.shiftedLeft;
    }
    SetWindowPos(combo, nullptr, left, window.top, wanted, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The open list's width: the dropped width, or the field's where the field is wider.
LRESULT DroppedWidth(HWND combo, const ComboState& state) {
    RECT window;
    GetWindowRect(combo, &window);
    // While the window is widened its rectangle is the list's, so the field's width comes from
    // closedWidth.
    const LONG field = state.closedWidth > 0 ? state.closedWidth : window.right - window.left;
    return std::max<LONG>(field, static_cast<LONG>(state.droppedWidth));
}

void Drop(HWND combo, ComboState& state, bool open) {
    // Asking for the state the list already has sends no second notification.
    if (state.dropped == open)
        return;
    if (open) {
        // The parent hears of the opening before it happens, so it can still fill the list or set
        // the dropped width; FitDroppedWidth below then uses what it set.
        NotifyParent(combo, CBN_DROPDOWN);
        state.dropped = true;
    } else {
        state.dropped = false;
        NotifyParent(combo, CBN_CLOSEUP);
    }
    FitDroppedWidth(combo, state, open);
    InvalidateRect(combo, nullptr, TRUE);
}

// A person's choice from the list: it opens, the item is taken, it closes.
void UserChoose(HWND combo, ComboState& state, int index) {
    if (GetFocus() != combo)
        SetFocus(combo);
    Drop(combo, state, true);
    // Has to be found out before SetCurrent overwrites the old index.
    const bool changed = index != state.list.current;
    SetCurrent(combo, state, index);
    // The parent sees CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP and then, for a different item,
    // CBN_SELCHANGE. By that last one the list is closed and the field shows the new item.
    NotifyParent(combo, CBN_SELENDOK);
    Drop(combo, state, false);
    if (changed)
        NotifyParent(combo, CBN_SELCHANGE);
}

void UserEdit(HWND combo, ComboState& state, std::u16string text, std::size_t caret = std::u16string::npos) {
    if (text.size() > state.limit)
        text.resize(state.limit);
    SetComboText(combo, state, text, caret);
    // The current item follows the text: the item with that text, whatever its case, or none.
    // CBN_EDITUPDATE and CBN_EDITCHANGE go out once both are in place.
    state.list.current = state.list.Find(-1, text, true);
    InvalidateRect(combo, nullptr, TRUE);
    NotifyParent(combo, CBN_EDITUPDATE);
    NotifyParent(combo, CBN_EDITCHANGE);
}

LRESULT ComboAction(HWND combo, ComboState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb == "choose") {
        int index = -1;
        std::string error;
        if (!ChoiceOf(action, state.list, index, error))
            return RefuseAction(lParam, error);
        UserChoose(combo, state, index);
        return TRM_ACTION_DONE;
    }
    if (action.verb != "set")
        return TRM_ACTION_NOTUNDERSTOOD;
    const std::u16string text = action.args.size() > 1 ? action.args[1].text : std::u16string();
    // A field that can be typed into takes any text, within its limit, as typing would put it
    // there.
    if (Editable(combo)) {
        SetFocus(combo);
        UserEdit(combo, state, text);
        return TRM_ACTION_DONE;
    }
    // In a drop-down list "set" means choosing the item with that text. A text without an item is
    // refused, because the field could not show it.
    const int index = state.list.Find(-1, text, true);
    if (index < 0)
        return RefuseAction(lParam, "is a drop-down list without the item \"" + trm::ToUtf8(text) + "\"",
                            "раскрывающийся список без пункта \"" + trm::ToUtf8(text) + "\"");
    UserChoose(combo, state, index);
    return TRM_ACTION_DONE;
}

LRESULT ComboMessage(HWND combo, ComboState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    ItemList& list = state.list;
    const auto index = static_cast<INT_PTR>(static_cast<INT>(wParam));
    auto textOf = [&] { return list.hasStrings ? std::u16string(trm::View(reinterpret_cast<LPCWSTR>(lParam))) : std::u16string(); };
    auto dataOf = [&] { return list.hasStrings ? 0 : static_cast<ULONG_PTR>(lParam); };
    switch (message) {
    case CB_ADDSTRING:
        return list.Insert(-1, textOf(), dataOf());
    case CB_INSERTSTRING: {
        const bool sorted = list.sorted;
        // As in the list box, an insertion at a given place suspends the sorting.
        list.sorted = false;
        const int at = list.Insert(index, textOf(), dataOf());
        list.sorted = sorted;
        return at;
    }
    case CB_DELETESTRING: {
        const int left = list.Delete(index);
        // When the current item of a drop-down list goes, its text leaves the field. In an
        // editable box the text may be a person's own and stays.
        if (left >= 0 && list.current < 0 && !Editable(combo))
            ShowSelection(combo, state);
        return left;
    }
    case CB_RESETCONTENT:
        list.items.clear();
        SetCurrent(combo, state, -1);
        return CB_OKAY;
    case CB_GETCOUNT:
        return list.Count();
    case CB_SETCURSEL:
        SetCurrent(combo, state, static_cast<int>(index));
        return list.Valid(index) ? index : CB_ERR;
    case CB_GETCURSEL:
        return list.current;
    case CB_GETLBTEXT:
        return CopyItemText(list, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return list.Valid(index) ? static_cast<LRESULT>(list.items[wParam].text.size()) : CB_ERR;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return list.Find(index, trm::View(reinterpret_cast<LPCWSTR>(lParam)), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int found = list.Find(index, trm::View(reinterpret_cast<LPCWSTR>(lParam)), false);
        if (found >= 0)
            SetCurrent(combo, state, found);
        return found;
    }
    case CB_GETITEMDATA:
        return list.Valid(index) ? static_cast<LRESULT>(list.items[wParam].data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!list.Valid(index))
            return CB_ERR;
        list.items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return CB_OKAY;
    case CB_SHOWDROPDOWN:
        Drop(combo, state, wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return state.dropped ? TRUE : FALSE;
    case CB_SETEXTENDEDUI:
        state.extendedUi = wParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return state.extendedUi ? TRUE : FALSE;
    case CB_SETITEMHEIGHT:
        // An index of -1 means the field and not an item.
        if (index == -1)
            state.fieldHeight = static_cast<UINT>(lParam);
        else
            list.itemHeight = static_cast<UINT>(lParam);
        return CB_OKAY;
    case CB_GETITEMHEIGHT:
        return index == -1 ? state.fieldHeight : list.itemHeight;
    case CB_LIMITTEXT:
        state.limit = wParam ? wParam : 0x7FFFFFFE;
        return TRUE;
    case CB_GETEDITSEL: {
        // Answers the selection as it applies to the present text, held to its length and put in
        // order, not the raw value that was set.
        const auto [from, to] = EditSelection(state, TextOf(combo).size());
        return MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to));
    }
    case CB_SETEDITSEL:
        state.editSel = static_cast<DWORD>(lParam);
        return Editable(combo) ? TRUE : CB_ERR;
    case CB_GETDROPPEDCONTROLRECT: {
        RECT rect;
        GetWindowRect(combo, &rect);
        // The rectangle of the open list is the window's, made eight rows longer at the bottom.
        rect.bottom += static_cast<LONG>(list.itemHeight * 8);
        *reinterpret_cast<RECT*>(lParam) = rect;
        return TRUE;
    }
    case CB_GETDROPPEDWIDTH:
        return DroppedWidth(combo, state);
    case CB_SETDROPPEDWIDTH:
        state.droppedWidth = static_cast<UINT>(wParam);
        return state.droppedWidth;
    case CB_GETTOPINDEX:
        return list.top;
    case CB_SETTOPINDEX:
        if (!list.Valid(index))
            return CB_ERR;
        list.top = static_cast<int>(index);
        return CB_OKAY;
    default:
        return CB_ERR;
    }
}

void ComboKey(HWND combo, ComboState& state, WPARAM key) {
    if (key == VK_F4) {
        Drop(combo, state, !state.dropped);
        return;
    }
    int target = state.list.current;
    if (key == VK_UP)
        target = std::max(0, target - 1);
    else if (key == VK_DOWN)
        target = std::min(state.list.Count() - 1, target + 1);
    else if (key == VK_RETURN && state.dropped) {
        // The arrow keys have already set the item and notified the change, so Enter confirms it
        // and closes the list.
        NotifyParent(combo, CBN_SELENDOK);
        Drop(combo, state, false);
        return;
    } else if (key == VK_ESCAPE && state.dropped) {
        NotifyParent(combo, CBN_SELENDCANCEL);
        Drop(combo, state, false);
        return;
    } else
        return;
    // At either end of the list, or in an empty one, nothing changes and nothing is sent.
    if (target == state.list.current || !state.list.Valid(target))
        return;
    SetCurrent(combo, state, target);
    NotifyParent(combo, CBN_SELCHANGE);
}

void PaintCombo(HWND combo, ComboState& state, HDC dc, RECT client) {
    const bool editable = Editable(combo);
    const bool enabled = IsWindowEnabled(combo);
    // While the list is wider than the field, the field is drawn where it stood: shifted 20 left
    // and 60 wide before, it takes 20 to 80 of the widened window.
    const LONG fieldLeft = client.left + state.shiftedLeft;
    const LONG fieldRight = state.closedWidth > 0 ? fieldLeft + state.closedWidth : client.right;
    const LONG fieldBottom = std::min<LONG>(client.bottom, static_cast<LONG>(state.fieldHeight + 4));
    RECT field{fieldLeft, client.top, fieldRight, fieldBottom};
    FillRect(dc, &field, ParentBrush(combo, dc, editable ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
    // The arrow is 17 wide and keeps 2 pixels off the field's right, top and bottom, clear of the
    // sunken edge. The text ends one pixel before it.
    RECT arrow{field.right - 19, field.top + 2, field.right - 2, field.bottom - 2};
    DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (enabled ? 0u : DFCS_INACTIVE));
    RECT text{field.left + 3, field.top + 2, arrow.left - 1, field.bottom - 2};
    const DWORD style = StyleOf(combo);
    // The parent draws the field of an owner-drawn drop-down list; a field that can be typed into
    // shows its text drawn here, even in an owner-drawn box. With no current item the item number
    // is -1 and the data 0.
    if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !editable) {
        const ItemList& list = state.list;
        DRAWITEMSTRUCT draw{ODT_COMBOBOX, static_cast<UINT>(ControlId(combo)), static_cast<UINT>(list.current), ODA_DRAWENTIRE,
                            ODS_COMBOBOXEDIT | (state.focused ? ODS_SELECTED | ODS_FOCUS : 0u), combo, dc, text,
                            list.Valid(list.current) ? list.items[static_cast<std::size_t>(list.current)].data : 0};
        SendMessageW(GetParent(combo), WM_DRAWITEM, static_cast<WPARAM>(ControlId(combo)), reinterpret_cast<LPARAM>(&draw));
    } else {
        const std::u16string value = TextOf(combo);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        if (state.focused && !editable) {
            FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        DrawTextW(dc, value.c_str(), static_cast<int>(value.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The open list is painted in the combo box's own window, in the part below the field. A
    // window no taller than its field has no place for it.
    if (!state.dropped || client.bottom <= field.bottom)
        return;
    RECT drop{client.left, field.bottom, client.right, client.bottom};
    FillRect(dc, &drop, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &drop, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&drop, -1, -1);
    DrawItems(combo, state.list, dc, drop, (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) ? ODT_COMBOBOX : 0, false);
}

LRESULT CALLBACK ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboState& state = ControlState<ComboState>(combo);
    LRESULT result = 0;
    if (Common(combo, state, message, wParam, lParam, result))
        return result;
    // The CB_ messages are a contiguous range, handed on as a block.
    if (message >= CB_GETEDITSEL && message <= CB_SETDROPPEDWIDTH)
        return ComboMessage(combo, state, message, wParam, lParam);
    const DWORD style = StyleOf(combo);
    switch (message) {
    case WM_CREATE:
        state.list.sorted = (style & CBS_SORT) != 0;
        state.list.hasStrings = !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
            MeasureFixed(combo, state.list, ODT_COMBOBOX);
        // The field of a drop-down list shows its current item, and at creation there is none, so
        // a text given to the window is dropped.
        if (!Editable(combo))
            SetTextOf(combo, u"");
        return 0;
    case WM_SETTEXT: {
        const std::u16string text(trm::View(reinterpret_cast<LPCWSTR>(lParam)));
        if (Editable(combo)) {
            SetComboText(combo, state, text);
            InvalidateRect(combo, nullptr, TRUE);
            return TRUE;
        }
        // Setting the text of a drop-down list selects the item that has it. Without such an item
        // the call fails and the selection stays.
        const int found = state.list.Find(-1, text, true);
        if (found < 0)
            return CB_ERR;
        SetCurrent(combo, state, found);
        return TRUE;
    }
    case WM_GETDLGCODE:
        // An open list takes Enter and Esc itself: they close it, not the dialog.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | (Editable(combo) ? DLGC_HASSETSEL : 0) |
               (state.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
        if (GetFocus() != combo)
            SetFocus(combo);
        Drop(combo, state, !state.dropped);
        return 0;
    case WM_CHAR: {
        const auto c = static_cast<WCHAR>(wParam);
        if (Editable(combo)) {
            // Typing replaces the selection of the edit field (a completed tail, say).
            std::u16string text = TextOf(combo);
            // The two ends are copies, so Backspace can move `from` back over the character before
            // the caret without touching the stored selection.
            auto [from, to] = EditSelection(state, text.size());
            if (c == 8 && from == to && from > 0)
                --from;
            else if (c < 0x20 && c != 8)
                return 0;
            text.replace(from, to - from, c == 8 ? std::u16string() : std::u16string(1, c));
            // The caret goes behind the typed character, or to where the deleted part began;
            // UserEdit then applies the limit and notifies.
            UserEdit(combo, state, text, from + (c == 8 ? 0 : 1));
            return 0;
        }
        // In a drop-down list a character moves to the next item that begins with it. The search
        // starts after the current item and wraps, so pressing the key again goes through all such
        // items.
        const int found = state.list.Find(state.list.current, std::u16string(1, c), false);
        if (found >= 0 && found != state.list.current) {
            SetCurrent(combo, state, found);
            NotifyParent(combo, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_KEYDOWN:
        ComboKey(combo, state, wParam);
        return DefWindowProcW(combo, message, wParam, lParam);
    case WM_SETFOCUS:
        state.focused = true;
        InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.focused = false;
        // An open list closes as cancelled when the focus leaves, and its notices come before
        // CBN_KILLFOCUS.
        if (state.dropped) {
            NotifyParent(combo, CBN_SELENDCANCEL);
            Drop(combo, state, false);
        }
        InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        return PaintWith(combo, state, [&](HDC dc, RECT client) { PaintCombo(combo, state, dc, client); });
    case WM_TRM_DRIVERACTION:
        return ComboAction(combo, state, wParam, lParam);
    default:
        return DefWindowProcW(combo, message, wParam, lParam);
    }
}

// ---- Scroll bar ----

struct ScrollState : BasicState {
    ScrollBarState bar;
};

bool Vertical(HWND bar) {
    return (StyleOf(bar) & SBS_VERT) != 0;
}

void SendScroll(HWND bar, WORD code, int pos) {
    HWND parent = GetParent(bar);
    // lParam carries the bar's handle, which is how the parent tells a scroll bar control from the
    // bars of its own window. The position travels in 16 bits.
    SendMessageW(parent, Vertical(bar) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(bar));
}

LRESULT ScrollAction(HWND bar, ScrollState& state, WPARAM wParam, LPARAM lParam) {
    const trm::DriverAction& action = ActionOf(wParam);
    if (action.verb != "scroll" && action.verb != "set")
        return TRM_ACTION_NOTUNDERSTOOD;
    if (action.args.size() < 2)
        return RefuseAction(lParam, "scroll needs a position", "scroll нужна позиция");
    const int pos = std::atoi(trm::ToUtf8(action.args[1].text).c_str());
    const std::string range = std::to_string(state.bar.min) + ".." + std::to_string(state.bar.max);
    // The limits are those of the range itself and do not take the page into account.
    if (pos < state.bar.min || pos > state.bar.max)
        return RefuseAction(lParam, "position " + std::to_string(pos) + " is outside " + range, "позиция " + std::to_string(pos) + " вне " + range);
    // Sends what a drag of the thumb would: tracking, the final place, the end. The bar's own
    // position is not changed here, so the parent has to set it in its handler.
    SendScroll(bar, SB_THUMBTRACK, pos);
    SendScroll(bar, SB_THUMBPOSITION, pos);
    SendScroll(bar, SB_ENDSCROLL, 0);
    return TRM_ACTION_DONE;
}

void PaintScroll(HWND bar, ScrollState& state, HDC dc, RECT client) {
    // A size box is drawn as a grip and has neither arrows nor a thumb.
    if (StyleOf(bar) & (SBS_SIZEGRIP | SBS_SIZEBOX)) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        DrawFrameControl(dc, &client, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        return;
    }
    DrawScrollBar(dc, client, state.bar, Vertical(bar));
}

LRESULT CALLBACK ScrollProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollState& state = ControlState<ScrollState>(bar);
    LRESULT result = 0;
    if (Common(bar, state, message, wParam, lParam, result))
        return result;
    ScrollBarState& s = state.bar;
    switch (message) {
    case SBM_SETPOS: {
        const int old = s.pos;
        // The last position leaves a full page in view: range 0..99 with page 25 stops at 75,
        // while a page of 0 or 1 allows 99. The outer maximum keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        s.pos = std::clamp(static_cast<int>(wParam), s.min, std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1)));
        InvalidateRect(bar, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        s.min = static_cast<int>(wParam);
        s.max = static_cast<int>(lParam);
        s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
        InvalidateRect(bar, nullptr, TRUE);
        return s.pos;
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        // fMask says which fields of the structure count; the others keep their present values.
        if (info->fMask & SIF_RANGE) {
            s.min = info->nMin;
            s.max = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            s.page = info->nPage;
        if (info->fMask & SIF_POS)
            s.pos = info->nPos;
        // Done after all the fields are in, so a new range, page and position set in one call are
        // checked against each other and not against the old values.
        s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1)));
        InvalidateRect(bar, nullptr, TRUE);
        return s.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (info->fMask & SIF_RANGE) {
            info->nMin = s.min;
            info->nMax = s.max;
        }
        if (info->fMask & SIF_PAGE)
            info->nPage = s.page;
        if (info->fMask & SIF_POS)
            info->nPos = s.pos;
        if (info->fMask & SIF_TRACKPOS)
            info->nTrackPos = s.pos;
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(bar, &client);
        // A press pages towards its side of the bar's middle, and SB_ENDSCROLL follows at once.
        // The parent does the scrolling and sets the new position.
        const int along = Vertical(bar) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        const int length = Vertical(bar) ? client.bottom : client.right;
        SendScroll(bar, along < length / 2 ? SB_PAGEUP : SB_PAGEDOWN, 0);
        SendScroll(bar, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_PAINT:
        return PaintWith(bar, state, [&](HDC dc, RECT client) { PaintScroll(bar, state, dc, client); });
    case WM_TRM_DRIVERACTION:
        return ScrollAction(bar, state, wParam, lParam);
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

// Finds the state behind a bar: a scroll bar control's own for SB_CTL, or the window's horizontal
// or vertical one, for which the constant serves as the index. A wrong kind of window or an
// unknown constant gives null.
ScrollBarState* BarOf(HWND window, int bar) {
    if (bar == SB_CTL) {
        ScrollState* state = trm::StateOf<ScrollState>(window);
        return state ? &state->bar : nullptr;
    }
    Window* w = Get(window);
    return w && (bar == SB_HORZ || bar == SB_VERT) ? &w->scroll[bar] : nullptr;
}

}  // namespace

// Lets code outside this file draw the same bar from plain numbers. The range starts at 0, and a
// negative page becomes 0, which gives a square thumb where the track has room.
void trm::detail::DrawScrollBarAt(HDC dc, const RECT& place, int max, int page, int pos, bool vertical) {
    ScrollBarState bar;
    bar.max = max;
    bar.page = static_cast<UINT>(std::max(0, page));
    bar.pos = pos;
    DrawScrollBar(dc, place, bar, vertical);
}

// ---- Scroll-bar calls ----

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
    // A scroll bar control keeps its own state and answers by message, so the null checks below
    // cover the window's own bars alone.
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
    ScrollBarState* s = BarOf(window, bar);
    if (!s || !info)
        return 0;
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        s->page = info->nPage;
    if (info->fMask & SIF_POS)
        s->pos = info->nPos;
    // The same rule as in the control: position held to the range less the page, after all the
    // masked fields are taken in.
    s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max - std::max(0, static_cast<int>(s->page) - 1)));
    return s->pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    ScrollBarState* s = BarOf(window, bar);
    if (!s || !info)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s->page;
    // Either flag fills both fields, as no separate tracking position is kept.
    if (info->fMask & (SIF_POS | SIF_TRACKPOS)) {
        info->nPos = s->pos;
        info->nTrackPos = s->pos;
    }
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    // Read first, because the call answers the position from before the change. The structure
    // starts with zeros, so a bar that is not there gives 0.
    SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &old);
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return old.nPos;
}

int GetScrollPos(HWND window, int bar) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
    // Only the range is in the mask, so the page stays, and SetScrollInfo moves the position if
    // the new range no longer holds it.
    SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos) {
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure the caller's two variables are not written.
    if (!GetScrollInfo(window, bar, &info))
        return FALSE;
    if (minPos)
        *minPos = info.nMin;
    if (maxPos)
        *maxPos = info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    if (bar == SB_CTL)
        return ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE;
    Window* w = Get(window);
    if (!w)
        return FALSE;
    for (int which : {SB_HORZ, SB_VERT}) {
        // SB_BOTH is a value of its own and matches neither constant, so it is tested for each bar
        // in turn.
        if (bar == which || bar == SB_BOTH)
            w->scroll[which].shown = show != 0;
    }
    return TRUE;
}

namespace trm {

// Ties each class name to its window procedure. CS_DBLCLKS makes the system send double-click
// messages, which the buttons, statics and list boxes above handle; without it they would get two
// plain presses.
void RegisterBasicControls() {
    const ControlClass classes[] = {
        {WC_BUTTONW, ButtonProc, CS_DBLCLKS | CS_PARENTDC}, {WC_STATICW, StaticProc, CS_DBLCLKS | CS_PARENTDC},
        {WC_EDITW, EditProc, CS_DBLCLKS | CS_PARENTDC},     {WC_LISTBOXW, ListBoxProc, CS_DBLCLKS | CS_PARENTDC},
        {WC_COMBOBOXW, ComboProc, CS_DBLCLKS | CS_PARENTDC}, {WC_SCROLLBARW, ScrollProc, CS_DBLCLKS | CS_PARENTDC},
    };
    RegisterControlClasses(classes);
}

}  // namespace trm
