// Messages: sending, the thread's queue and its pump, timers on the virtual clock, keyboard
// hooks and the keyboard state.
#include <algorithm>
#include <array>
#include <deque>

#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "windowimpl.h"

using namespace trm::detail;

namespace {

// Runs a single message queue with timers, keyboard hooks and key state, all held in one static
// object. Posted messages, timer messages and key messages go into one deque, from which
// PeekMessageW takes them; the quit and paint messages are made up on demand once no queued
// message matches. Time is virtual: when the clock moves, a listener turns due timers into
// messages. Key state changes when a key message is removed from the queue, not when it is posted,
// so TranslateMessage should follow retrieval directly. When GetMessageW finds nothing, the user
// driver is asked to act.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    ULONGLONG due;
    TIMERPROC proc;
    ULONGLONG order;  // when it was set, for timers due at the same time
};

// Identifies one installed hook; the handle is what CallNextHookEx uses to find its place in the
// chain.
struct Hook {
    HHOOK handle;
    int kind;
    HOOKPROC proc;
};

struct Queue {
    std::deque<MSG> messages;
    // A flag and not a queued message, so that WM_QUIT comes after the messages already waiting.
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    ULONGLONG timerOrder = 0;
    // Incremented before use, so the first timer without a window gets 0x7001.
    UINT_PTR nextThreadTimer = 0x7000;
    std::vector<Hook> hooks;  // newest first
    ULONG_PTR nextHook = 0x1000;
    // Indexed by virtual key: bit 0x80 is set while the key is down, and bit 0x01 flips with each
    // new press.
    std::array<BYTE, 256> keys{};
};

Queue& Q() {
    static Queue queue;
    return queue;
}

// Stamps the message with the virtual clock and the cursor position at the time it is made.
MSG Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{window, message, wParam, lParam, static_cast<DWORD>(trm::ClockNow()), {}};
    GetCursorPos(&msg.pt);
    return msg;
}

// Lets a timer have at most one WM_TIMER waiting, so a slow loop does not pile them up.
bool TimerQueued(const Timer& timer) {
    for (const MSG& msg : Q().messages) {
        if (msg.message == WM_TIMER && msg.hwnd == timer.window && msg.wParam == timer.id)
            return true;
    }
    return false;
}

// Called by the clock with the new time. Messages are queued in order of due time, with the timer
// set earlier going first on a tie.
void FireDueTimers(ULONGLONG now) {
    // Pointers into the timer list are fine here because the list is neither grown nor shrunk
    // before the function ends.
    std::vector<Timer*> due;
    for (Timer& timer : Q().timers) {
        if (timer.due <= now)
            due.push_back(&timer);
    }
    std::sort(due.begin(), due.end(), [](const Timer* a, const Timer* b) {
        return a->due != b->due ? a->due < b->due : a->order < b->order;
    });
    std::vector<MSG> posts;
    for (Timer* timer : due) {
        if (!TimerQueued(*timer))
            posts.push_back(Make(timer->window, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc)));
        // Skips missed periods instead of posting one message for each. A 100 ms timer due at 100
        // with the clock at 350 posts once and moves on to 400. SetTimer's minimum of 10 keeps
        // this loop finite.
        while (timer->due <= now)
            timer->due += timer->elapse;
    }
    for (const MSG& msg : posts)
        Q().messages.push_back(msg);
}

// The initializer runs at program start for its side effects. The reset hook assigns a fresh Queue
// to the same object, so timers, hooks and key state go together.
const bool gSetUp = [] {
    trm::AddClockListener(FireDueTimers);
    trm::AddResetHook([] { Q() = Queue(); });
    return true;
}();

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

void TrackKey(const MSG& msg) {
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    BYTE& state = Q().keys[msg.wParam & 0xFF];
    // Flips on the change from up to down, so auto-repeat leaves it alone. Starting at 0x00,
    // press, release, press, release gives 0x81, 0x01, 0x80, 0x00.
    if (down && !(state & 0x80))
        state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

// The hooks of the thread, newest first, until one swallows the key.
bool HooksSwallow(const MSG& msg, bool removing) {
    // Copied because a hook may install or remove hooks while it runs.
    const std::vector<Hook> hooks = Q().hooks;
    for (const Hook& hook : hooks) {
        if (hook.kind != WH_KEYBOARD)
            continue;
        // Calls the newest keyboard hook only; older ones run if it passes the key on through
        // CallNextHookEx. A nonzero result swallows the key.
        return hook.proc(removing ? HC_ACTION : HC_NOREMOVE, msg.wParam, msg.lParam) != 0;
    }
    return false;
}

// A window filter takes in the window and its children, and null takes all messages. The handle
// value -1 selects messages posted to no window.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window == reinterpret_cast<HWND>(-1) && msg.hwnd)
        return false;
    if (window && window != reinterpret_cast<HWND>(-1) && msg.hwnd != window && !IsChild(window, msg.hwnd))
        return false;
    // Two zeros mean no range; otherwise both ends are included.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Looks through the tree with parents before children, so a parent paints first. A hidden window
// rules out its whole subtree.
HWND InvalidWindow(HWND root) {
    Window* w = Get(root);
    if (!w || !(w->style & WS_VISIBLE))
        return nullptr;
    // A window with redrawing turned off is not offered itself, but its children are still
    // searched.
    if (w->invalid && w->redraw)
        return root;
    for (HWND child : w->children) {
        if (HWND found = InvalidWindow(child))
            return found;
    }
    return nullptr;
}

// Without a particular window, top-level windows are tried starting from the top of the Z order.
HWND WindowToPaint(HWND filter) {
    if (filter && filter != reinterpret_cast<HWND>(-1))
        return InvalidWindow(GetAncestor(filter, GA_ROOT));
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
        if (HWND found = InvalidWindow(top))
            return found;
    }
    return nullptr;
}

// Scan codes of the keys scripts type; arrows and the block above them are extended keys.
UINT ScanCode(UINT key, bool& extended) {
    // VK_PRIOR to VK_DOWN is an unbroken run of codes that holds the paging keys, End, Home and
    // the four arrows.
    extended = (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
    static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const UINT rowStart[] = {16, 30, 44};
    for (int row = 0; row < 3; ++row) {
        for (const char* c = rows[row]; *c; ++c) {
            // Keys in a row have consecutive scan codes: 'S' is second in the row starting at 30,
            // so it gives 31.
            if (key == static_cast<UINT>(*c))
                return rowStart[row] + static_cast<UINT>(c - rows[row]);
        }
    }
    // '1' gives 2 and '9' gives 10. '0' follows '9' on the keyboard, not '1', so it has its own
    // entry in the table below.
    if (key >= '1' && key <= '9')
        return key - '1' + 2;
    if (key >= VK_F1 && key <= VK_F10)
        return key - VK_F1 + 59;
    static const std::pair<UINT, UINT> others[] = {
        {'0', 11},       {VK_ESCAPE, 1},  {VK_BACK, 14},   {VK_TAB, 15},     {VK_RETURN, 28},
        {VK_CONTROL, 29}, {VK_SHIFT, 42}, {VK_MENU, 56},   {VK_SPACE, 57},   {VK_HOME, 71},
        {VK_UP, 72},     {VK_PRIOR, 73},  {VK_LEFT, 75},   {VK_RIGHT, 77},   {VK_END, 79},
        {VK_DOWN, 80},   {VK_NEXT, 81},   {VK_INSERT, 82}, {VK_DELETE, 83},  {VK_F11, 87},
        {VK_F12, 88},    {VK_OEM_MINUS, 12}, {VK_OEM_PLUS, 13}, {VK_OEM_COMMA, 51}, {VK_OEM_PERIOD, 52}};
    for (const auto& [vk, scan] : others) {
        if (vk == key)
            return scan;
    }
    return 0;
}

LPARAM KeyParam(UINT key, bool up) {
    bool extended = false;
    const UINT scan = ScanCode(key, extended);
    // Packs a repeat count of 1, the scan code from bit 16 and the extended flag in bit 24.
    // Pressing 'A' (scan 30) gives 0x001E0001, and the up arrow (scan 72) gives 0x01480001.
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? (1 << 24) : 0);
    // Bit 30 says the key was down before and bit 31 that it is being released; both hold for a
    // key going up.
    if (up)
        lParam |= (1L << 30) | (1L << 31);
    return lParam;
}

void PostKey(HWND window, UINT key, bool up, bool alt) {
    // Keys pressed while Alt is held, and Alt itself, use the WM_SYSKEY messages.
    const UINT message = alt || key == VK_MENU ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    Q().messages.push_back(Make(window, message, key, KeyParam(key, up)));
}

// The character a key gives, 0 for none.
WCHAR CharOf(UINT key) {
    const auto& keys = Q().keys;
    const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
    const bool control = (keys[VK_CONTROL] & 0x80) != 0;
    if (key >= 'A' && key <= 'Z') {
        // Control with a letter gives the control character: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (control)
            return static_cast<WCHAR>(key - 'A' + 1);
        return static_cast<WCHAR>(shift ? key : key - 'A' + 'a');
    }
    if (control)
        return 0;
    if (key >= '0' && key <= '9' && !shift)
        return static_cast<WCHAR>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<WCHAR>('0' + key - VK_NUMPAD0);
    switch (key) {
    case VK_SPACE:
        return u' ';
    case VK_RETURN:
        return u'\r';
    case VK_TAB:
        return u'\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_BACK:
        return 8;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
        return u'-';
    case VK_OEM_PERIOD:
    case VK_DECIMAL:
        return u'.';
    case VK_OEM_COMMA:
        return u',';
    case VK_OEM_PLUS:
        return shift ? u'+' : u'=';
    case VK_ADD:
        return u'+';
    default:
        return 0;
    }
}

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the window object alive until its procedure returns, even if the
    // procedure destroys the window.
    std::shared_ptr<Window> keep = Find(window);
    if (!keep || !keep->proc)
        return 0;
    // Called directly, without the queue, so the message is handled before this returns and ahead
    // of posted ones.
    return keep->proc(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and makes a message for the thread itself.
    if (window && !IsWindow(window))
        return FALSE;
    Q().messages.push_back(Make(window, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Q().quit = true;
    Q().quitCode = exitCode;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    Queue& q = Q();
    const bool removing = (remove & PM_REMOVE) != 0;
    // The index moves on only past messages that do not match; after an erase the same index
    // already holds the next message.
    for (std::size_t i = 0; i < q.messages.size();) {
        // A copy, because the entry may be erased and hooks may change the queue before it is
        // handed out.
        MSG found = q.messages[i];
        if (!Matches(found, window, filterMin, filterMax)) {
            ++i;
            continue;
        }
        // Messages for windows destroyed since posting are dropped here, even when the caller is
        // only peeking.
        if (found.hwnd && !IsWindow(found.hwnd)) {
            q.messages.erase(q.messages.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (IsKeyMessage(found.message)) {
            if (removing) {
                // Taken out before the hooks run, so a hook that itself pumps messages does not
                // meet the same key again.
                q.messages.erase(q.messages.begin() + static_cast<std::ptrdiff_t>(i));
                TrackKey(found);
                // The key state has already been updated, so a swallowed key still counts as
                // pressed or released. The search then goes on with the next message.
                if (HooksSwallow(found, true))
                    continue;
            } else {
                HooksSwallow(found, false);
            }
        } else if (removing) {
            q.messages.erase(q.messages.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (msg)
            *msg = found;
        return TRUE;
    }
    // Reached when no queued message matches. Only an unfiltered call sees the quit, and removing
    // it clears the flag so that it is delivered once.
    if (q.quit && (filterMin == 0 && filterMax == 0)) {
        if (msg)
            *msg = Make(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (removing)
            q.quit = false;
        return TRUE;
    }
    if ((filterMin == 0 && filterMax == 0) || (WM_PAINT >= filterMin && WM_PAINT <= filterMax)) {
        // Paint messages are not stored: one is made for as long as a window is invalid, whether
        // or not the caller removes. They come last, after queued messages and the quit.
        if (HWND paint = WindowToPaint(window)) {
            if (msg)
                *msg = Make(paint, WM_PAINT, 0, 0);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    for (;;) {
        MSG found;
        if (PeekMessageW(&found, window, filterMin, filterMax, PM_REMOVE)) {
            if (msg)
                *msg = found;
            return found.message == WM_QUIT ? FALSE : TRUE;
        }
        // Nothing would ever arrive: the user driver acts for the active window or the wait
        // ends as if the loop were told to quit.
        HWND active = GetActiveWindow();
        // The driver may have posted input or changed a window, so the queue is looked at again.
        if (active && trm::DriverIdle(active, false) == trm::IdleAnswer::Acted)
            continue;
        if (!active)
            trm::GetUserDriver().ReportFailure("unanswered: GetMessageW waits with nothing to retrieve");
        if (msg)
            *msg = Make(nullptr, WM_QUIT, 0, 0);
        return FALSE;
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const WCHAR c = CharOf(static_cast<UINT>(msg->wParam));
    if (!c)
        return FALSE;
    MSG chr = *msg;
    chr.message = msg->message == WM_KEYDOWN ? WM_CHAR : 0x0106;  // WM_SYSCHAR
    chr.wParam = c;
    // Put at the front so the character is retrieved before later input, above all the release of
    // the same key.
    Q().messages.push_front(chr);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg)
        return 0;
    // A timer with a callback carries its address in lParam. The callback runs instead of the
    // window procedure and gets the message time.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    const LRESULT result = SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A window that does not validate itself is not painted over and over.
    if (msg->message == WM_PAINT)
        ValidateRect(msg->hwnd, nullptr);
    return result;
}

DWORD GetMessagePos() {
    POINT point;
    GetCursorPos(&point);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

LONG GetMessageTime() {
    return static_cast<LONG>(trm::ClockNow());
}

// ---- Timers ----

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window && !IsWindow(window))
        return 0;
    Queue& q = Q();
    // Timers without a window get a fresh id whatever the caller passed, so they do not replace
    // one another.
    if (!window)
        id = ++q.nextThreadTimer;
    // Periods below 10 ms are raised to 10: a timer set with 1 when the clock reads 1000 is due at
    // 1010.
    elapse = std::max<UINT>(elapse, 10);
    // Setting the same window and id again replaces the timer and starts its period anew.
    std::erase_if(q.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    q.timers.push_back({window, id, elapse, trm::ClockNow() + elapse, proc, ++q.timerOrder});
    return window ? (id ? id : 1) : id;
}

// Id 0 of a window kills all its timers (the window system's own use when a window goes).
BOOL KillTimer(HWND window, UINT_PTR id) {
    Queue& q = Q();
    const std::size_t before = q.timers.size();
    auto matches = [&](HWND w, UINT_PTR i) { return w == window && (i == id || (id == 0 && window)); };
    std::erase_if(q.timers, [&](const Timer& t) { return matches(t.window, t.id); });
    // Messages already queued go too; otherwise the window would still get a WM_TIMER after the
    // kill.
    std::erase_if(q.messages, [&](const MSG& m) { return m.message == WM_TIMER && matches(m.hwnd, m.wParam); });
    return q.timers.size() != before ? TRUE : FALSE;
}

// ---- Hooks and keys ----

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD) {
    // Keyboard hooks are the one kind supported; other kinds and a null procedure give a null
    // handle.
    if (!proc || kind != WH_KEYBOARD)
        return nullptr;
    Queue& q = Q();
    HHOOK handle = reinterpret_cast<HHOOK>(q.nextHook++);
    // Inserted at the front, since HooksSwallow and CallNextHookEx rely on newest first.
    q.hooks.insert(q.hooks.begin(), {handle, kind, proc});
    return handle;
}

// Finds the calling hook and runs the next older one, which may call on in turn. At the end of the
// chain, or for an unknown handle, the result is 0, meaning not swallowed.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    const std::vector<Hook> hooks = Q().hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const Hook& h) { return h.handle == hook; });
    if (it == hooks.end())
        return 0;
    for (++it; it != hooks.end(); ++it) {
        if (it->kind == WH_KEYBOARD)
            return it->proc(code, wParam, lParam);
    }
    return 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    return std::erase_if(Q().hooks, [hook](const Hook& h) { return h.handle == hook; }) ? TRUE : FALSE;
}

SHORT GetKeyState(int virtualKey) {
    const BYTE state = Q().keys[static_cast<std::size_t>(virtualKey) & 0xFF];
    // 0xFF80 sets the top bit, so the SHORT is negative while the key is down. A key that is down
    // and toggled, 0x81 in the table, gives 0xFF81.
    return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    return static_cast<SHORT>((GetKeyState(virtualKey) & 0x8000) ? 0x8000 : 0);
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR) {
    // Keys go to the focused window, or to the active one when nothing has the focus.
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    const bool alt = (Q().keys[VK_MENU] & 0x80) != 0 && virtualKey != VK_MENU;
    PostKey(target, virtualKey, (flags & KEYEVENTF_KEYUP) != 0, alt);
    if (flags & KEYEVENTF_EXTENDEDKEY)
        Q().messages.back().lParam |= 1 << 24;
}

namespace trm {

int PumpMessages() {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Removing WM_QUIT cleared the flag, so it is set again with the same code for the
            // outer loop to see. The quit is not counted.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

// Looks at stored messages alone; a pending quit or a window waiting for paint does not count.
bool QueueEmpty() {
    return Q().messages.empty();
}

// Queues a full chord: modifiers down in order, the key down and up, then the modifiers up in
// reverse. Nothing is dispatched here.
void PostKeyPress(HWND window, UINT virtualKey, const UINT* modifiers, int modifierCount) {
    HWND target = GetFocus() ? GetFocus() : window;
    bool alt = false;
    for (int i = 0; i < modifierCount; ++i) {
        PostKey(target, modifiers[i], false, alt);
        alt = alt || modifiers[i] == VK_MENU;
    }
    PostKey(target, virtualKey, false, alt);
    PostKey(target, virtualKey, true, alt);
    for (int i = modifierCount - 1; i >= 0; --i) {
        alt = false;
        // Alt counts for a release only if it is among the modifiers still held. For Alt+Shift+X,
        // Shift goes up as WM_SYSKEYUP because Alt is released after it.
        for (int j = 0; j < i; ++j)
            alt = alt || modifiers[j] == VK_MENU;
        PostKey(target, modifiers[i], true, alt);
    }
}

// Splits names such as "ctrl+shift+f5", which gives two modifiers and VK_F1 + 4. Case does not
// matter. On failure virtualKey is untouched, but the modifiers may be partly filled in.
bool ParseKeyName(const std::u16string& name, UINT& virtualKey, UINT modifiers[3], int& modifierCount) {
    static const std::pair<const char*, UINT> names[] = {
        {"enter", VK_RETURN}, {"return", VK_RETURN}, {"esc", VK_ESCAPE},   {"escape", VK_ESCAPE},
        {"tab", VK_TAB},      {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
        {"del", VK_DELETE},   {"insert", VK_INSERT}, {"home", VK_HOME},    {"end", VK_END},
        {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}, {"up", VK_UP},        {"down", VK_DOWN},
        {"left", VK_LEFT},    {"right", VK_RIGHT},   {"minus", VK_OEM_MINUS}, {"period", VK_OEM_PERIOD},
        {"comma", VK_OEM_COMMA}, {"apps", VK_APPS}};
    static const std::pair<const char*, UINT> mods[] = {{"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"alt", VK_MENU}};
    modifierCount = 0;
    std::string text = ToUtf8(name);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t plus;
    // A plus sign at the very end is not taken as a separator, so the key part is never left empty
    // by the split.
    while ((plus = text.find('+')) != std::string::npos && plus + 1 < text.size()) {
        const std::string mod = text.substr(0, plus);
        auto it = std::find_if(std::begin(mods), std::end(mods), [&](const auto& m) { return mod == m.first; });
        // The caller's array has room for three modifiers, so a fourth is refused before it is
        // written.
        if (it == std::end(mods) || modifierCount == 3)
            return false;
        modifiers[modifierCount++] = it->second;
        text.erase(0, plus + 1);
    }
    for (const auto& [keyName, vk] : names) {
        if (text == keyName) {
            virtualKey = vk;
            return true;
        }
    }
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        // Virtual key codes of letters and digits equal their upper-case ASCII codes. Being tested
        // first, a lone "f" is the letter and not a function key.
        virtualKey = static_cast<UINT>(std::toupper(static_cast<unsigned char>(text[0])));
        return true;
    }
    if (text.size() >= 2 && text[0] == 'f') {
        const int n = std::atoi(text.c_str() + 1);
        if (n >= 1 && n <= 12) {
            virtualKey = VK_F1 + static_cast<UINT>(n - 1);
            return true;
        }
    }
    return false;
}

}  // namespace trm
