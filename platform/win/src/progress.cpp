// The progress bar "msctls_progress32": a position in a range, stepped or set, drawn as a
// filled part of the bar.
#include <algorithm>
#include <utility>

#include "commctrlimpl.h"

using namespace trm::detail;

namespace {

// `pos` is kept between `low` and the larger of `low` and `high` by SetPos and PBM_STEPIT.
// CLR_DEFAULT means no colour was set, and Paint then asks for the system colour.
struct ProgressState : trm::WindowState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF background = CLR_DEFAULT;
};

ProgressState& State(HWND bar) {
    return ControlState<ProgressState>(bar);
}

int SetPos(HWND bar, ProgressState& state, int pos) {
    const int old = state.pos;
    // std::clamp requires its bounds in order, so an upside-down range collapses to `low`.
    state.pos = std::clamp(pos, state.low, std::max(state.low, state.high));
    if (state.pos != old)
        InvalidateRect(bar, nullptr, TRUE);
    return old;
}

LRESULT SetRange(HWND bar, ProgressState& state, int low, int high) {
    // The old limits are packed as 16-bit halves, so a limit set by PBM_SETRANGE32 loses its upper
    // bits here: 100000 is returned as 34464.
    const LRESULT old = MAKELONG(static_cast<WORD>(state.low), static_cast<WORD>(state.high));
    state.low = low;
    state.high = high;
    SetPos(bar, state, state.pos);
    // The filled share changes with the range even when the position does not, for example 50 in
    // 0..100 against 50 in 0..200, and SetPos redraws only on a changed position.
    InvalidateRect(bar, nullptr, TRUE);
    return old;
}

void Paint(HWND bar, ProgressState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    RECT client;
    GetClientRect(bar, &client);
    HBRUSH back = CreateSolidBrush(state.background == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : state.background);
    FillRect(dc, &client, back);
    DeleteObject(back);
    // The lower bound keeps an empty range from dividing by zero; the position is then at `low`,
    // so nothing is filled. Otherwise a bar 200 wide at 25 of 0..100 fills 200 * 25 / 100 = 50
    // pixels.
    const int span = std::max(1, state.high - state.low);
    RECT filled = client;
    if (StyleOf(bar) & PBS_VERTICAL)
        filled.top = client.bottom - (client.bottom * (state.pos - state.low)) / span;
    else
        filled.right = (client.right * (state.pos - state.low)) / span;
    HBRUSH front = CreateSolidBrush(state.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : state.bar);
    FillRect(dc, &filled, front);
    DeleteObject(front);
    DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(bar, &ps);
}

}  // namespace

namespace trm::detail {

LRESULT CALLBACK ProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgressState& state = State(bar);
    switch (message) {
    case PBM_SETRANGE:
        return SetRange(bar, state, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
        return SetRange(bar, state, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        if (lParam)
            *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{state.low, state.high};
        return wParam ? state.low : state.high;
    case PBM_SETPOS:
        return SetPos(bar, state, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPos(bar, state, state.pos + static_cast<int>(wParam));
    case PBM_GETPOS:
        return state.pos;
    case PBM_SETSTEP:
        return std::exchange(state.step, static_cast<int>(wParam));
    case PBM_STEPIT: {
        // Past the end the bar starts again from the beginning.
        int next = state.pos + state.step;
        // From 95 with a step of 10 in 0..100 the sum 105 becomes 5. The clamp below catches what
        // this does not bring back, such as a step much longer than the range or a negative one
        // that passes `low`.
        if (next > state.high)
            next = state.low + (next - state.high);
        const int old = state.pos;
        state.pos = std::clamp(next, state.low, std::max(state.low, state.high));
        InvalidateRect(bar, nullptr, TRUE);
        return old;
    }
    case PBM_SETBARCOLOR:
        InvalidateRect(bar, nullptr, TRUE);
        return std::exchange(state.bar, static_cast<COLORREF>(lParam));
    case PBM_SETBKCOLOR:
        InvalidateRect(bar, nullptr, TRUE);
        return std::exchange(state.background, static_cast<COLORREF>(lParam));
    case WM_ERASEBKGND:
        // Nonzero says the background is dealt with; Paint fills it itself.
        return 1;
    case WM_PAINT:
        Paint(bar, state);
        return 0;
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

}  // namespace trm::detail
