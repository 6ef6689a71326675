// The tool tip control "tooltips_class32": tools (a rectangle of a window, or a whole
// window with TTF_IDISHWND) whose text is given, loaded from a string table, or asked of the
// tool's window (TTN_GETDISPINFOW). Relayed mouse messages show the tip after the initial
// delay of the virtual clock and a button hides it; a tracking tip (TTF_TRACK) is shown and
// moved by its owner.
#include <algorithm>
#include <utility>
#include <vector>

#include "commctrlimpl.h"
#include "win/resource.h"
#include "win/text.h"

using namespace trm::detail;

namespace {

// Turns window messages into one tip window that opens, moves and closes for a list of tools.
// ToolTipProc first offers a message to ToolMessage, which edits or reads the list; other messages
// change settings or drive the display. A relayed move makes Relay look up the tool and start a
// timer, Timer then calls Show, and Show fetches the text, measures it and opens the window for
// Paint to draw. The hovered and shown tools are kept as indexes into the list, so code that
// removes a tool has to correct both.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

// One registered tool. The pair of window and id is its key, and with TTF_IDISHWND the id is
// itself a window handle.
struct Tool {
    UINT flags = 0;
    HWND window = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE instance = nullptr;
    LPWSTR textSource = nullptr;  // LPSTR_TEXTCALLBACKW, a string id, or null for `text`
    std::u16string text;
    LPARAM param = 0;
};

// The state of one tip window. hovered and shown are indexes into tools, with -1 for none, and
// they differ while a show timer is pending or after a tip has been hidden under a resting cursor.
struct TipState : trm::WindowState {
    std::vector<Tool> tools;
    bool active = true;
    int hovered = -1;  // the tool under the relayed cursor
    int shown = -1;
    bool tracking = false;
    POINT trackPoint{};
    // Zero or less means no limit: the text is then measured and drawn as a single line.
    int maxWidth = -1;
    RECT margin{2, 2, 2, 2};
    COLORREF background = GetSysColor(COLOR_INFOBK);
    COLORREF textColor = GetSysColor(COLOR_INFOTEXT);
    // Milliseconds, indexed by the TTDT_ constants.
    int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, autopop, initial
    // The text fetched by the last Show or text update. TipSize and Paint both read it, so
    // painting does not ask the tool's window again.
    std::u16string showing;
    HFONT font = nullptr;
};

TipState& State(HWND tip) {
    return ControlState<TipState>(tip);
}

// Returns the index of the tool with this window and id, or -1. Both must match, since different
// windows may use the same id.
int Find(const TipState& state, HWND window, UINT_PTR id) {
    for (std::size_t i = 0; i < state.tools.size(); ++i) {
        if (state.tools[i].window == window && state.tools[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Overwrites every field of the tool, so a caller that wants to keep some must fill info with the
// old values first. Literal text is copied, and the caller's buffer need not outlive the call.
void Take(Tool& tool, const TTTOOLINFOW& info) {
    tool.flags = info.uFlags;
    tool.window = info.hwnd;
    tool.id = info.uId;
    tool.rect = info.rect;
    tool.instance = info.hinst;
    tool.param = info.lParam;
    tool.text.clear();
    tool.textSource = nullptr;
    // The callback marker is a pointer value too large to pass as a string id, so it needs its own
    // test. Both must be caught before the last branch, which reads the pointer as a string.
    if (info.lpszText == LPSTR_TEXTCALLBACKW || (info.lpszText && IS_INTRESOURCE(info.lpszText)))
        tool.textSource = info.lpszText;
    else if (info.lpszText)
        tool.text = info.lpszText;
}

// The reverse of Take. A callback marker or string id is handed back as it is, while literal text
// is copied into the caller's buffer, for which a size of 80 characters is assumed.
void Give(const Tool& tool, TTTOOLINFOW& info) {
    info.uFlags = tool.flags;
    info.hwnd = tool.window;
    info.uId = tool.id;
    info.rect = tool.rect;
    info.hinst = tool.instance;
    info.lParam = tool.param;
    if (tool.textSource)
        info.lpszText = tool.textSource;
    else if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW)
        CopyText(tool.text, info.lpszText, 80);
}

std::u16string Loaded(HINSTANCE instance, LPCWSTR id) {
    // Zeroed so that a failed load gives an empty string, which Show treats as nothing to show.
    WCHAR buffer[256] = {};
    LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(id)), buffer, 256);
    return buffer;
}

// The tool's text now: asked of its window when it is a callback.
std::u16string TextOf(HWND tip, const Tool& tool) {
    if (tool.textSource == LPSTR_TEXTCALLBACKW) {
        NMTTDISPINFOW info{};
        // The window may write into szText, point lpszText at its own string, or set a string id
        // with hinst. Because szText starts zeroed, a window that does not answer yields empty
        // text.
        info.lpszText = info.szText;
        info.hinst = nullptr;
        info.uFlags = tool.flags;
        info.lParam = tool.param;
        info.hdr.hwndFrom = tip;
        info.hdr.idFrom = tool.id;
        info.hdr.code = TTN_GETDISPINFOW;
        SendMessageW(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
        if (!info.lpszText)
            return {};
        if (IS_INTRESOURCE(info.lpszText))
            return Loaded(info.hinst, info.lpszText);
        // Copied into a string here because lpszText may still point into info, which ends with
        // this call.
        return std::u16string(trm::View(info.lpszText));
    }
    if (tool.textSource)
        return Loaded(tool.instance, tool.textSource);
    return tool.text;
}

void Notify(HWND tip, const Tool& tool, UINT code) {
    NMHDR header{tip, tool.id, code};
    SendMessageW(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
}

// Closes the tip and sends TTN_POP, but only if one was shown, so it can be called at any time. It
// reads the tool from the list and therefore has to run before that tool is erased.
void Hide(HWND tip, TipState& state) {
    KillTimer(tip, kPopTimer);
    // Cleared before the calls below, so that a Hide reached again from the TTN_POP handler finds
    // nothing to do.
    const int shown = std::exchange(state.shown, -1);
    if (shown < 0)
        return;
    ShowWindow(tip, SW_HIDE);
    Notify(tip, state.tools[static_cast<std::size_t>(shown)], TTN_POP);
}

SIZE TipSize(TipState& state) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(state.font));
    // DT_CALCRECT needs a starting width: with a limit the text wraps and the box grows downward,
    // without one the right edge is set to the width of the line.
    RECT box{0, 0, state.maxWidth > 0 ? state.maxWidth : 10000, 0};
    const UINT format = state.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc, state.showing.c_str(), static_cast<int>(state.showing.size()), &box, format | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The extra 4 and 2 leave room around the text beside the margins. Text of 100 by 16 with
    // margins of 2 gives a window of 108 by 22.
    return {box.right + state.margin.left + state.margin.right + 4, box.bottom + state.margin.top + state.margin.bottom + 2};
}

void Show(HWND tip, TipState& state, int index, POINT at) {
    // Closes the earlier tip first, so its tool gets TTN_POP before the new one gets TTN_SHOW. If
    // the new text is empty, the tip simply stays hidden.
    Hide(tip, state);
    const Tool& tool = state.tools[static_cast<std::size_t>(index)];
    state.showing = TextOf(tip, tool);
    if (state.showing.empty())
        return;
    state.shown = index;
    DefWindowProcW(tip, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.showing.c_str()));
    // Sent before measuring, so a margin or width limit set by the handler already counts in the
    // size.
    Notify(tip, tool, TTN_SHOW);
    const SIZE size = TipSize(state);
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    InvalidateRect(tip, nullptr, TRUE);
    // A tracking tip gets no pop timer and stays until its owner turns it off.
    if (!(tool.flags & TTF_TRACK))
        SetTimer(tip, kPopTimer, static_cast<UINT>(state.delays[TTDT_AUTOPOP]), nullptr);
}

// Returns the first match in list order, or -1. The point is in client coordinates of the window,
// like the tool rectangles, and PtInRect leaves out the right and bottom edges: a rectangle from 0
// to 10 contains 9 but not 10.
int ToolAt(const TipState& state, HWND window, POINT point) {
    for (std::size_t i = 0; i < state.tools.size(); ++i) {
        const Tool& tool = state.tools[i];
        if (tool.flags & TTF_TRACK)
            continue;
        if ((tool.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(tool.id) == window)
            return static_cast<int>(i);
        if (!(tool.flags & TTF_IDISHWND) && tool.window == window && PtInRect(&tool.rect, point))
            return static_cast<int>(i);
    }
    return -1;
}

void Relay(HWND tip, TipState& state, const MSG* msg) {
    if (!msg || !state.active)
        return;
    if (msg->message != WM_MOUSEMOVE) {
        // This range of message numbers covers the left, right and middle buttons, releases
        // included. hovered is left alone, so further moves over the same tool do not bring the
        // tip back.
        if (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MBUTTONDBLCLK) {
            KillTimer(tip, kShowTimer);
            Hide(tip, state);
        }
        return;
    }
    const int tool = ToolAt(state, msg->hwnd, {GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
    // Moves within one tool must not restart the timer, or the tip would wait until the mouse came
    // to rest.
    if (tool == state.hovered)
        return;
    state.hovered = tool;
    KillTimer(tip, kShowTimer);
    // Read before Hide clears shown. Going straight from a visible tip to another tool uses the
    // shorter reshow delay, by default 100 instead of 500.
    const bool wasShown = state.shown >= 0;
    Hide(tip, state);
    if (tool >= 0)
        SetTimer(tip, kShowTimer, static_cast<UINT>(state.delays[wasShown ? TTDT_RESHOW : TTDT_INITIAL]), nullptr);
}

void Timer(HWND tip, TipState& state, UINT_PTR id) {
    // A window timer repeats until killed, so this makes both timers fire once.
    KillTimer(tip, id);
    if (id == kPopTimer) {
        Hide(tip, state);
        return;
    }
    // The tool may have been deleted since the timer was set, which resets hovered to -1.
    if (state.hovered < 0 || !state.active)
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    // Placed below the pointer so as not to cover the spot: a cursor at (300, 200) opens the tip
    // at (300, 220).
    Show(tip, state, state.hovered, {cursor.x, cursor.y + 20});
}

void TrackActivate(HWND tip, TipState& state, bool on, const TTTOOLINFOW* info) {
    if (!on) {
        state.tracking = false;
        Hide(tip, state);
        return;
    }
    // Without info or a matching tool nothing changes, and a tip already open stays.
    const int index = info ? Find(state, info->hwnd, info->uId) : -1;
    if (index < 0)
        return;
    state.tracking = true;
    Show(tip, state, index, state.trackPoint);
}

void Paint(HWND tip, TipState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tip, &ps);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(state.font));
    RECT client;
    GetClientRect(tip, &client);
    HBRUSH brush = CreateSolidBrush(state.background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state.textColor);
    // Starts 2 right of and 1 below the margin, inside the frame and within the extra room that
    // TipSize added.
    RECT text{client.left + state.margin.left + 2, client.top + state.margin.top + 1, client.right - state.margin.right,
              client.bottom - state.margin.bottom};
    const UINT prefix = (StyleOf(tip) & TTS_NOPREFIX) ? DT_NOPREFIX : 0u;
    DrawTextW(dc, state.showing.c_str(), static_cast<int>(state.showing.size()), &text,
              (state.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | prefix);
    SelectObject(dc, oldFont);
    EndPaint(tip, &ps);
}

// Handles the messages that concern the tool list and sets handled for them, even when info is
// null or no tool matches, so ToolTipProc does not pass them on.
LRESULT ToolMessage(HWND tip, TipState& state, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    const bool takesTool = message == TTM_ADDTOOLW || message == TTM_DELTOOLW || message == TTM_NEWTOOLRECTW ||
                           message == TTM_GETTOOLINFOW || message == TTM_SETTOOLINFOW ||
                           message == TTM_UPDATETIPTEXTW || message == TTM_GETTEXTW;
    handled = takesTool || message == TTM_GETTOOLCOUNT;
    if (!handled)
        return 0;
    auto* info = takesTool ? reinterpret_cast<TTTOOLINFOW*>(lParam) : nullptr;
    if (takesTool && !info)
        return 0;
    const int index = info ? Find(state, info->hwnd, info->uId) : -1;
    switch (message) {
    case TTM_ADDTOOLW: {
        Tool tool;
        Take(tool, *info);
        // Adding a key that already exists replaces the tool in place, which keeps the key unique
        // and the other indexes valid.
        if (index >= 0)
            state.tools[static_cast<std::size_t>(index)] = tool;
        else
            state.tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLW:
        if (index < 0)
            return 0;
        if (state.shown == index)
            Hide(tip, state);
        state.tools.erase(state.tools.begin() + index);
        // The next relayed move looks the tool up afresh, and a show timer still pending finds
        // nothing to show.
        state.hovered = -1;
        // Erasing moves later tools down by one: with tool 2 shown, deleting tool 0 makes it tool
        // 1.
        if (state.shown > index)
            --state.shown;
        return 0;
    case TTM_NEWTOOLRECTW:
        if (index >= 0)
            state.tools[static_cast<std::size_t>(index)].rect = info->rect;
        return 0;
    case TTM_GETTOOLINFOW:
        if (index < 0)
            return FALSE;
        Give(state.tools[static_cast<std::size_t>(index)], *info);
        return TRUE;
    case TTM_SETTOOLINFOW:
        if (index >= 0)
            Take(state.tools[static_cast<std::size_t>(index)], *info);
        return 0;
    case TTM_UPDATETIPTEXTW:
        if (index < 0)
            return 0;
        {
            Tool& tool = state.tools[static_cast<std::size_t>(index)];
            // Only the text (and the module of a string id) changes; the caller's text is the new
            // one and must not be overwritten with the old.
            TTTOOLINFOW changed = *info;
            changed.lpszText = nullptr;
            // Fills in the tool's present flags, rectangle and lParam, so that Take below, which
            // replaces everything, puts them back unchanged.
            Give(tool, changed);
            // Set again after Give, which writes the old callback marker or string id here if the
            // tool had one.
            changed.lpszText = info->lpszText;
            changed.hinst = info->hinst;
            Take(tool, changed);
            if (state.shown == index) {
                state.showing = TextOf(tip, tool);
                DefWindowProcW(tip, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.showing.c_str()));
                InvalidateRect(tip, nullptr, TRUE);
            }
        }
        return 0;
    case TTM_GETTEXTW:
        if (index < 0 || !info->lpszText)
            return 0;
        // Callback text is asked for anew on each request. A wParam of 0 gives no buffer size, so
        // 80 is used.
        return CopyText(TextOf(tip, state.tools[static_cast<std::size_t>(index)]), info->lpszText,
                        wParam ? static_cast<int>(wParam) : 80);
    default:
        // Only TTM_GETTOOLCOUNT gets here, as the other handled messages have their own case.
        return static_cast<LRESULT>(state.tools.size());
    }
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK ToolTipProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
    TipState& state = State(tip);
    bool handled = false;
    const LRESULT result = ToolMessage(tip, state, message, wParam, lParam, handled);
    if (handled)
        return result;
    switch (message) {
    case TTM_ACTIVATE:
        state.active = wParam != 0;
        if (!state.active) {
            KillTimer(tip, kShowTimer);
            Hide(tip, state);
        }
        return 0;
    case TTM_RELAYEVENT:
        Relay(tip, state, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_TRACKACTIVATE:
        TrackActivate(tip, state, wParam != 0, reinterpret_cast<const TTTOOLINFOW*>(lParam));
        return 0;
    case TTM_TRACKPOSITION:
        // Stored even when nothing is tracked, so a position sent before TTM_TRACKACTIVATE is
        // where the tip opens. The macros keep the sign, as needed for monitors left of or above
        // the primary one: a low word of 0xFFF6 is -10.
        state.trackPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (state.tracking && state.shown >= 0)
            SetWindowPos(tip, nullptr, state.trackPoint.x, state.trackPoint.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case TTM_POP:
        Hide(tip, state);
        return 0;
    case TTM_UPDATE:
        InvalidateRect(tip, nullptr, TRUE);
        return 0;
    case TTM_SETMAXTIPWIDTH:
        return std::exchange(state.maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH:
        return state.maxWidth;
    case TTM_SETMARGIN:
        if (lParam)
            state.margin = *reinterpret_cast<const RECT*>(lParam);
        return 0;
    case TTM_GETMARGIN:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = state.margin;
        return 0;
    case TTM_SETTIPBKCOLOR:
        state.background = static_cast<COLORREF>(wParam);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return state.background;
    case TTM_SETTIPTEXTCOLOR:
        state.textColor = static_cast<COLORREF>(wParam);
        return 0;
    case TTM_GETTIPTEXTCOLOR:
        return state.textColor;
    case TTM_SETDELAYTIME: {
        // The low word is read as signed so that a negative delay, which asks for the default, can
        // be recognised.
        const int delay = static_cast<SHORT>(LOWORD(lParam));
        // One value sets the other three in the ratio of the defaults: 500 gives 500 initial, 100
        // reshow and 5000 autopop.
        if (wParam == TTDT_AUTOMATIC) {
            const int base = delay < 0 ? 500 : delay;
            state.delays[TTDT_INITIAL] = base;
            state.delays[TTDT_RESHOW] = base / 5;
            state.delays[TTDT_AUTOPOP] = base * 10;
        } else if (wParam <= TTDT_INITIAL) {
            state.delays[wParam] = delay < 0 ? 500 : delay;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // wParam is unsigned and TTDT_INITIAL is the highest index, so this one test keeps the
        // access inside the array.
        return wParam <= TTDT_INITIAL ? state.delays[wParam] : 0;
    case WM_SETFONT:
        // Only the handle is kept. This code never deletes the font, so it has to stay valid while
        // the tip uses it.
        state.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_TIMER:
        Timer(tip, state, wParam);
        return 0;
    case WM_MOUSEACTIVATE:
        // A click on the tip must not take activation from the window the user is working in.
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint fills the whole client area itself;
        // erasing first would only add flicker.
        return 1;
    case WM_PAINT:
        Paint(tip, state);
        return 0;
    default:
        return DefWindowProcW(tip, message, wParam, lParam);
    }
}

}  // namespace trm::detail
