// Windows: the handle table, classes, creation and destruction, the window procedure's
// defaults, styles, visibility, enabling, activation and focus, text and geometry.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "win/controls.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/menu.h"
#include "win/strings.h"
#include "win/text.h"
#include "windowimpl.h"

namespace trm::detail {

namespace {

// Sizes in pixels of a fixed make-believe desktop. The work area is the screen less the task bar,
// 1280 by 984. The window geometry and GetSystemMetrics share these values, so layout code that
// asks for metrics agrees with the real insets.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kTaskBar = 40;
constexpr int kCaption = 18;
constexpr int kMenuBar = 19;

// The table owns the windows; the lists, focus, active and capture hold bare handles, which have
// to be looked up again after any message, because a procedure may destroy windows.
struct Registry {
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel;  // z-order, top first
    std::vector<std::shared_ptr<ClassRecord>> classes;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    bool beep = true;
    // Not set back by ResetWindows, so atoms of dropped classes are not given out again after a
    // reset.
    ATOM nextAtom = 0xC000;
};

Registry& R() {
    // Built on first use, so that classes can be registered during static initialisation, whatever
    // the order of the source files.
    static Registry registry;
    return registry;
}

// Handles are never used twice in a run, so a stale handle names no window.
ULONG_PTR gNextHandle = 0x10000;

std::u16string Lower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        // Only the Latin letters A to Z are folded; class names that differ in the case of other
        // letters stay different.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

std::shared_ptr<ClassRecord> FindClass(LPCWSTR name) {
    for (const auto& record : R().classes) {
        // A class may be named by text or by its atom passed in place of the pointer; the test
        // must come first, because an atom cannot be read as a string.
        if (IS_INTRESOURCE(name) ? record->atom == reinterpret_cast<ULONG_PTR>(name)
                                 : Lower(record->name) == Lower(View(name)))
            return record;
    }
    return nullptr;
}

ATOM AddClass(const WNDCLASSEXW& info, bool system) {
    // A name may be registered once, whatever its letter case and whether or not the holder is a
    // system class. This keeps FindClass unambiguous.
    if (!info.lpszClassName || !info.lpfnWndProc || FindClass(info.lpszClassName))
        return 0;
    auto record = std::make_shared<ClassRecord>();
    // A numeric name is stored as text: 32770 becomes "#32770".
    record->name = IS_INTRESOURCE(info.lpszClassName) ? u"#" + FromUtf8(std::to_string(reinterpret_cast<ULONG_PTR>(
                                                                   info.lpszClassName)))
                                                      : std::u16string(View(info.lpszClassName));
    record->info = info;
    // The caller's strings need not outlive the call, so the pointers are not kept. The name lives
    // on in the record, and GetClassInfoExW supplies a pointer of its own.
    record->info.lpszClassName = nullptr;
    record->info.lpszMenuName = nullptr;
    record->system = system;
    // The dialog class needs its well-known atom, 0x8002, which is 32770, so that code naming it
    // by number finds it. Other classes take the next free atom.
    record->atom = record->name == u"#32770" ? 0x8002 : R().nextAtom++;
    R().classes.push_back(record);
    return record->atom;
}

// Resets drop every window without a message: the procedures of the previous test may be gone.
void ResetWindows() {
    Registry& r = R();
    r.windows.clear();
    r.topLevel.clear();
    // System classes stay, since a reset does not register them again; classes of the program go
    // and can be registered anew.
    std::erase_if(r.classes, [](const auto& record) { return !record->system; });
    r.focus = r.active = r.capture = nullptr;
    r.cursor = nullptr;
    r.beep = true;
}

const bool gResets = [] {
    AddResetHook([] {
        ResetWindows();
        ResetMenus();
        ResetGdi();
        ResetClipboard();
    });
    return true;
}();

// The list that holds the window: its parent's children, or the top-level windows when the parent
// is null or unknown. The reference points into the registry, so it should not be kept across a
// message that could free the parent.
std::vector<HWND>& Siblings(const Window& window) {
    if (Window* parent = Get(window.parent))
        return parent->children;
    return R().topLevel;
}

void Unlink(Window& window) {
    // The list is found through window.parent, so unlinking has to come before the parent is
    // changed or dropped from the table.
    std::vector<HWND>& siblings = Siblings(window);
    std::erase(siblings, window.handle);
}

HWND RootOf(HWND window) {
    Window* w = Get(window);
    // Climbs through children only and stops at the first window without WS_CHILD; an owner is not
    // followed. An unknown handle gives null.
    while (w && (w->style & WS_CHILD) && Get(w->parent))
        w = Get(w->parent);
    return w ? w->handle : nullptr;
}

bool IsDescendant(HWND ancestor, HWND window) {
    // The walk stops at a top-level window, so a popup is no descendant of its owner, and a window
    // is none of itself.
    for (Window* w = Get(window); w && (w->style & WS_CHILD); w = Get(w->parent)) {
        if (w->parent == ancestor)
            return true;
    }
    return false;
}

bool InTree(HWND root, HWND window) {
    // A null window is in no tree, so the current focus can be passed without a test.
    return window && (window == root || IsDescendant(root, window));
}

// Sends WM_WINDOWPOSCHANGED only; WM_SIZE and WM_MOVE follow from DefWindowProcW. A procedure that
// keeps this message to itself gets neither. SWP_NOSIZE and SWP_NOMOVE in flags hold back the one
// or the other.
void SendSizeAndMove(HWND window, UINT flags) {
    Window* w = Get(window);
    if (!w)
        return;
    WINDOWPOS pos{window, nullptr, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                  w->rect.bottom - w->rect.top, flags};
    SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

HWND NextToActivate(HWND leaving) {
    Window* w = Get(leaving);
    // The owner comes first, so closing a dialog goes back to the window that opened it; failing
    // that, the topmost visible and enabled window is taken, or null when there is none.
    if (w && w->owner && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner))
        return w->owner;
    for (HWND top : R().topLevel) {
        if (top != leaving && IsWindowVisible(top) && IsWindowEnabled(top))
            return top;
    }
    return nullptr;
}

// Runs in two passes over the tree. WM_DESTROY goes to a parent before its children, WM_NCDESTROY
// to the children before their parent. The shared pointer keeps the window alive during its
// handlers, and the child lists are copied because handlers may change them.
void DestroyTree(HWND window, bool ncDestroy) {
    std::shared_ptr<Window> keep = Find(window);
    if (!keep)
        return;
    if (!ncDestroy) {
        SendMessageW(window, WM_DESTROY, 0, 0);
        for (HWND child : std::vector<HWND>(keep->children))
            DestroyTree(child, false);
        return;
    }
    for (HWND child : std::vector<HWND>(keep->children))
        DestroyTree(child, true);
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    KillTimer(window, 0);
}

// A child dialog shown to the user driver goes with its parent: the driver is told, or it would
// keep a target that is freed with the window.
void Forget(HWND window) {
    std::shared_ptr<Window> keep = Find(window);
    if (!keep)
        return;
    ForgetDriverWindow(*keep);
    for (HWND child : std::vector<HWND>(keep->children))
        Forget(child);
    // The capture is dropped without a message, since the window has already had its last one.
    if (R().capture == window)
        R().capture = nullptr;
    // Erased after the children, which are found through this window. From here on the handle
    // names nothing; the object itself lives until the last shared pointer goes.
    R().windows.erase(window);
}

}  // namespace

// Gives a share in the window, for code that must keep it alive while messages run. Get gives a
// bare pointer, which has to be fetched again after any call that can send a message.
std::shared_ptr<Window> Find(HWND window) {
    auto it = R().windows.find(window);
    return it == R().windows.end() ? nullptr : it->second;
}

Window* Get(HWND window) {
    auto it = R().windows.find(window);
    return it == R().windows.end() ? nullptr : it->second.get();
}

int FrameWidth(const Window& window) {
    int frame = 0;
    // Only the strongest border counts: a thick frame hides a dialog frame, which hides a thin
    // border. The sunken client edge comes on top, so WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2
    // = 3.
    if (window.style & WS_THICKFRAME)
        frame = 4;
    else if ((window.style & WS_DLGFRAME) || (window.exStyle & WS_EX_DLGMODALFRAME))
        frame = 3;
    else if (window.style & WS_BORDER)
        frame = 1;
    if (window.exStyle & WS_EX_CLIENTEDGE)
        frame += 2;
    return frame;
}

int TopInset(const Window& window) {
    int inset = FrameWidth(window);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
    // border alone must not count as a caption. A captioned window with a dialog frame and a menu
    // gets 3 + 18 + 19 = 40.
    if ((window.style & WS_CAPTION) == WS_CAPTION)
        inset += kCaption;
    if (window.menu && !(window.style & WS_CHILD))
        inset += kMenuBar;
    return inset;
}

// A top-level rect is in screen coordinates, a child's in its parent's client area, so the
// parents' origins are added up. A captioned window at 100,100 with a frame of 3 has its origin at
// 103,121; a frameless child at 10,10 in it has 113,131.
POINT ClientOrigin(const Window& window) {
    POINT origin{window.rect.left + FrameWidth(window), window.rect.top + TopInset(window)};
    if ((window.style & WS_CHILD) && window.parent) {
        if (Window* parent = Get(window.parent)) {
            const POINT base = ClientOrigin(*parent);
            origin.x += base.x;
            origin.y += base.y;
        }
    }
    return origin;
}

SIZE ClientSize(const Window& window) {
    const int frame = FrameWidth(window);
    // The top inset already contains the upper frame, so the height loses only one more. A
    // captioned window of 200 by 100 with a frame of 3 has a client area of 194 by 76. Windows
    // smaller than their frame give 0, not a negative size.
    return {std::max<LONG>(0, window.rect.right - window.rect.left - 2 * frame),
            std::max<LONG>(0, window.rect.bottom - window.rect.top - TopInset(window) - frame)};
}

void NotifyParent(HWND control, UINT code) {
    Window* w = Get(control);
    if (!w || !w->parent)
        return;
    // The id shares wParam with the code and is cut to its low 16 bits.
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

std::string ControlName(HWND control) {
    Window* w = Get(control);
    return "control " + std::to_string(w ? static_cast<int>(w->id) : 0);
}

}  // namespace trm::detail

using namespace trm::detail;

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    // Classes registered here are not system ones: they can be unregistered, and a reset drops
    // them.
    return windowClass ? AddClass(*windowClass, false) : 0;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass)
        return 0;
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), windowClass->style, windowClass->lpfnWndProc, windowClass->cbClsExtra,
                   windowClass->cbWndExtra, windowClass->hInstance, windowClass->hIcon, windowClass->hCursor,
                   windowClass->hbrBackground, windowClass->lpszMenuName, windowClass->lpszClassName, nullptr};
    return AddClass(ex, false);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    auto record = FindClass(className);
    // System classes cannot be removed, nor can a class that a window still uses.
    if (!record || record->system)
        return FALSE;
    for (const auto& [handle, window] : R().windows) {
        if (window->windowClass == record)
            return FALSE;
    }
    std::erase(R().classes, record);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out) {
    auto record = FindClass(className);
    if (!record || !out)
        return FALSE;
    *out = record->info;
    // The record holds no name pointer, so the caller gets back the one it passed in.
    out->lpszClassName = className;
    return TRUE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int bufferMax) {
    Window* w = Get(window);
    if (!w || !buffer || bufferMax <= 0)
        return 0;
    // One place is kept for the terminator, which the returned count leaves out: "Button" in a
    // buffer of 5 gives "Butt" and 4.
    const int count = std::min<int>(bufferMax - 1, static_cast<int>(w->windowClass->name.size()));
    std::copy_n(w->windowClass->name.begin(), count, buffer);
    buffer[count] = 0;
    return count;
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
    Window* w = Get(window);
    if (!w)
        return 0;
    const WNDCLASSEXW& info = w->windowClass->info;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(info.hbrBackground);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(info.hCursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(info.hIcon);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(info.lpfnWndProc);
    case GCL_STYLE:
        return info.style;
    default:
        return 0;
    }
}

namespace trm {

ATOM RegisterSystemClass(const WNDCLASSEXW& windowClass) {
    return AddClass(windowClass, true);
}

// The window takes ownership, and any earlier state is freed. If the handle is unknown, the new
// state is freed when the call ends.
void SetWindowState(HWND window, std::unique_ptr<WindowState> state) {
    if (Window* w = Get(window))
        w->state = std::move(state);
}

WindowState* GetWindowState(HWND window) {
    Window* w = Get(window);
    // The pointer is borrowed: it is good only while the window lives and its state is not
    // replaced.
    return w ? w->state.get() : nullptr;
}

}  // namespace trm

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    std::shared_ptr<ClassRecord> record = FindClass(className);
    if (!record)
        return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    // A child cannot exist without a living parent. A top-level window may do without an owner,
    // but one that is named has to exist.
    if (child && !Get(parent))
        return nullptr;
    if (!child && parent && !Get(parent))
        return nullptr;
    // The default in x decides y as well, and the default in width decides height, so the second
    // value of each pair is then ignored.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : 100;
        y = child ? 0 : 100;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 100 : 640;
        height = child ? 100 : 480;
    }

    auto window = std::make_shared<Window>();
    HWND handle = reinterpret_cast<HWND>(gNextHandle);
    // Advancing even when creation fails later keeps each handle unique.
    gNextHandle += 0x10;
    window->handle = handle;
    window->windowClass = record;
    // The window gets its own copy of the procedure, so subclassing it through GWLP_WNDPROC leaves
    // the class and other windows alone.
    window->proc = record->info.lpfnWndProc;
    // The window starts hidden whatever the style says; ShowWindow at the end sets the bit, so
    // that WM_SHOWWINDOW and activation take their usual course.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->instance = instance;
    window->extra.assign(static_cast<std::size_t>(std::max(0, record->info.cbWndExtra)), 0);
    window->rect = {x, y, x + width, y + height};
    if (child) {
        window->parent = parent;
        // The same argument is a child's id and a top-level window's menu.
        window->id = reinterpret_cast<LONG_PTR>(menuOrId);
        // Children are appended, so their list follows creation order, while a new top-level
        // window goes to the front, the top of the z-order.
        Get(parent)->children.push_back(handle);
    } else {
        // Only a top-level window can be an owner, so a child passed as parent stands for its
        // root.
        window->owner = parent ? RootOf(parent) : nullptr;
        window->menu = menuOrId;
        R().topLevel.insert(R().topLevel.begin(), handle);
    }
    // Entered before the first message, since the procedure already uses the handle while handling
    // it.
    R().windows.emplace(handle, window);

    CREATESTRUCTW create{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    if (!child) {
        MINMAXINFO info{{0, 0}, {kScreenWidth, kScreenHeight - kTaskBar}, {0, 0}, {112, 27}, {kScreenWidth + 12, kScreenHeight + 12}};
        SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    // Zero refuses the window. DefWindowProcW answers TRUE, so a procedure that handles
    // WM_NCCREATE itself must return nonzero, or creation fails.
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // A procedure may destroy its own window in WM_CREATE without returning -1.
    if (!IsWindow(handle))
        return nullptr;
    // The first WM_SIZE and WM_MOVE come after WM_CREATE, when the procedure has set up what it
    // lays out.
    SendSizeAndMove(handle, SWP_NOZORDER | SWP_NOACTIVATE);
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(window->id)),
                     reinterpret_cast<LPARAM>(handle));
    if ((style & WS_VISIBLE) && IsWindow(handle))
        ShowWindow(handle, SW_SHOW);
    // The size, parent and show messages can also end the window, so it is checked once more.
    return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
    std::shared_ptr<Window> keep = Find(window);
    // A handler may call this again for a window already being destroyed. That call succeeds and
    // does nothing; an unknown handle fails.
    if (!keep || keep->destroying)
        return keep ? TRUE : FALSE;
    keep->destroying = true;
    ForgetDriverWindow(*keep);
    // Owned windows go first. Each one destroyed changes the list and may take others with it,
    // hence the copy and the fresh lookup.
    for (HWND top : std::vector<HWND>(R().topLevel)) {
        Window* w = Get(top);
        if (w && w->owner == window)
            DestroyWindow(top);
    }
    // Taken now, because the steps below can change which window is active.
    const bool wasActive = R().active == window;
    if (keep->style & WS_VISIBLE) {
        keep->style &= ~WS_VISIBLE;
        // The bit is already cleared and the next window is activated while this one can still
        // receive its deactivation messages.
        if (!(keep->style & WS_CHILD) && wasActive)
            SetActiveWindow(NextToActivate(window));
    }
    // Focus leaves the tree before WM_DESTROY, so a control still gets WM_KILLFOCUS in working
    // order.
    if (InTree(window, R().focus))
        SetFocus(nullptr);
    // Covers a window that was active without being visible, which the branch above passes over.
    if (R().active == window)
        R().active = nullptr;
    if ((keep->style & WS_CHILD) && !(keep->exStyle & WS_EX_NOPARENTNOTIFY) && Get(keep->parent))
        SendMessageW(keep->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(keep->id)),
                     reinterpret_cast<LPARAM>(window));
    // The order matters: both message passes need all handles alive, Unlink needs the parent in
    // the table to find the list, and Forget then erases the entries.
    DestroyTree(window, false);
    DestroyTree(window, true);
    Unlink(*keep);
    Forget(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    Window* w = Get(window);
    return w != nullptr;
}

BOOL IsChild(HWND parent, HWND window) {
    return IsDescendant(parent, window) ? TRUE : FALSE;
}

HWND GetParent(HWND window) {
    Window* w = Get(window);
    if (!w)
        return nullptr;
    // For a top-level window the answer is its owner, so controls and popups alike can send their
    // notifications to it.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND window, HWND newParent) {
    Window* w = Get(window);
    // A window cannot move into itself or its own descendants: that would close a loop, and RootOf
    // and ClientOrigin would not end.
    if (!w || (newParent && !Get(newParent)) || InTree(window, newParent))
        return nullptr;
    HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
    // Has to precede the change of parent, because the old list is found through it.
    Unlink(*w);
    if (newParent) {
        w->parent = newParent;
        // WS_CHILD decides how the rect and the parent are read everywhere else, so it changes
        // together with the link.
        w->style = (w->style | WS_CHILD) & ~WS_POPUP;
        Get(newParent)->children.push_back(window);
    } else {
        w->parent = nullptr;
        w->style &= ~WS_CHILD;
        R().topLevel.insert(R().topLevel.begin(), window);
    }
    InvalidateRect(window, nullptr, TRUE);
    return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND window, UINT flags) {
    Window* w = Get(window);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    case GA_ROOT:
        return RootOf(window);
    case GA_ROOTOWNER: {
        HWND root = RootOf(window);
        // From the root the climb goes along owners, so a dialog opened from another dialog ends
        // at the main window.
        while (Window* r = Get(root)) {
            if (!r->owner)
                break;
            root = r->owner;
        }
        return root;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND window, UINT command) {
    Window* w = Get(window);
    if (!w)
        return nullptr;
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (command == GW_ENABLEDPOPUP) {
        // The list runs from the top down, so the uppermost usable popup wins.
        for (HWND top : R().topLevel) {
            Window* t = Get(top);
            // The lookup needs no null test: a handle leaves the top-level list in Unlink before
            // Forget erases it from the table.
            if (t->owner == window && IsWindowVisible(top) && IsWindowEnabled(top))
                return top;
        }
        return nullptr;
    }
    // The front of the list is the first window and GW_HWNDNEXT moves towards the back; at either
    // end the answer is null.
    const std::vector<HWND>& siblings = Siblings(*w);
    auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND window) {
    if (!window)
        return R().topLevel.empty() ? nullptr : R().topLevel.front();
    return GetWindow(window, GW_CHILD);
}

// The desktop is not a window of the table: it is the null parent of every top-level window.
HWND GetDesktopWindow() {
    return nullptr;
}

namespace {

bool EnumTree(HWND parent, WNDENUMPROC callback, LPARAM param) {
    Window* w = Get(parent);
    if (!w)
        return true;
    // Goes depth first, each child before its own children. The callback may destroy windows, so a
    // copy is walked and each handle is checked again. One refusal ends the whole walk, while a
    // window that has vanished just has no children to visit.
    for (HWND child : std::vector<HWND>(w->children)) {
        if (!IsWindow(child))
            continue;
        if (!callback(child, param))
            return false;
        if (!EnumTree(child, callback, param))
            return false;
    }
    return true;
}

// An empty class name and a null title each match anything. An empty title is not the same as
// null: it matches only windows without text, which is why it comes as a pointer. Class names
// ignore the case of Latin letters, titles do not.
HWND FindTopLevel(std::u16string_view className, const std::u16string* title) {
    for (HWND top : R().topLevel) {
        Window* w = Get(top);
        if (!className.empty() && Lower(w->windowClass->name) != Lower(className))
            continue;
        if (title && w->text != *title)
            continue;
        return top;
    }
    return nullptr;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
    return EnumTree(parent, callback, param) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    // A copy is walked because the callback may create, destroy or reorder windows; those gone in
    // the meantime are skipped.
    for (HWND top : std::vector<HWND>(R().topLevel)) {
        if (IsWindow(top) && !callback(top, param))
            return FALSE;
    }
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::u16string title = windowName ? std::u16string(trm::View(windowName)) : std::u16string();
    return FindTopLevel(className ? trm::View(className) : std::u16string_view(), windowName ? &title : nullptr);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    const std::u16string wideClass = className ? trm::FromCodePage(CP_ACP, className) : std::u16string();
    const std::u16string title = windowName ? trm::FromCodePage(CP_ACP, windowName) : std::u16string();
    return FindTopLevel(wideClass, windowName ? &title : nullptr);
}

// ---- Procedures ----

namespace {

LRESULT CopyText(const std::u16string& text, WPARAM bufferMax, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || bufferMax == 0)
        return 0;
    // The buffer size includes the terminator: "hello" with a size of 4 gives "hel" and 3. The
    // size is unsigned, so the test for 0 above keeps the subtraction from wrapping round.
    const std::size_t count = std::min<std::size_t>(bufferMax - 1, text.size());
    std::copy_n(text.begin(), count, out);
    out[count] = 0;
    return static_cast<LRESULT>(count);
}

// The brush returned belongs to the system, and the caller must not delete it.
LRESULT ColorControl(HDC dc, int background) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(background));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

void SendHelp(HWND window) {
    Window* w = Get(window);
    // The help request starts at the focused window itself and climbs from child to parent through
    // the WM_HELP default.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), window, 0, {}};
    GetCursorPos(&info.MousePos);
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

LRESULT CALLBACK DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Get(window);
    if (!w)
        return 0;
    const bool child = (w->style & WS_CHILD) != 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A name below the resource limit is a number, not text, and is not read. The title is
        // taken only here, so a procedure that does not pass WM_NCCREATE on starts with an empty
        // one.
        if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
            w->text = trm::View(create->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = trm::View(reinterpret_cast<LPCWSTR>(lParam));
        if (!child)
            InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXT:
        return CopyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are used by the system itself and must be masked off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        // Focus that is already on a control inside the window stays there. Otherwise the window
        // takes it; SetFocus finds it active by now and does not activate it again.
        if (LOWORD(wParam) != WA_INACTIVE && !InTree(window, R().focus))
            SetFocus(window);
        return 0;
    case WM_MOUSEACTIVATE:
        if (child && w->parent) {
            // The parent is asked first and its nonzero answer wins, so a dialog can decide for
            // its controls.
            const LRESULT answer = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (answer)
                return answer;
        }
        return MA_ACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->windowClass->info.hbrBackground;
        // Zero tells the sender that the background is still to be erased.
        if (!brush)
            return 0;
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    // Edits and list boxes get the window colour, the other controls the colour of a button face.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return ColorControl(reinterpret_cast<HDC>(wParam), COLOR_WINDOW);
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
        return ColorControl(reinterpret_cast<HDC>(wParam), COLOR_BTNFACE);
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!(pos->flags & SWP_NOSIZE)) {
            // WM_SIZE carries the client area, not the outer size.
            const SIZE client = ClientSize(*w);
            const WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                                                                     : SIZE_RESTORED;
            SendMessageW(window, WM_SIZE, kind, MAKELPARAM(client.cx, client.cy));
        }
        // Looked up again, since the handler of WM_SIZE may have destroyed the window.
        if (!(pos->flags & SWP_NOMOVE) && Get(window)) {
            POINT origin = ClientOrigin(*Get(window));
            // ClientOrigin is in screen coordinates, while WM_MOVE tells a child its place within
            // the parent.
            if (child)
                ScreenToClient(Get(window)->parent, &origin);
            SendMessageW(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_F1)
            SendHelp(window);
        return 0;
    case WM_RBUTTONUP: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Mouse messages carry client coordinates, WM_CONTEXTMENU screen ones.
        ClientToScreen(window, &point);
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(point.x, point.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
    case WM_MOUSEWHEEL:  // a wheel a window leaves goes on to its parent
        // Each parent that leaves the message to this default passes it further up, as far as the
        // top-level window.
        if (child && w->parent)
            return SendMessageW(w->parent, message, wParam, lParam);
        return message == WM_HELP ? TRUE : 0;
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        // Changes made while drawing was off have not been shown, so switching it on repaints the
        // whole window.
        if (w->redraw)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(w->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_SETICON: {
        HICON& slot = w->icons[wParam == ICON_BIG ? 1 : 0];
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_NOTIFYFORMAT:
        return 2;  // NFR_UNICODE
    default:
        return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    Window* w = Get(window);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(GetParent(window));
    case GWLP_ID:
        // A child's id and a top-level window's menu share this index, as they share an argument
        // at creation.
        return (w->style & WS_CHILD) ? w->id : reinterpret_cast<LONG_PTR>(w->menu);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    // An index from 0 up is a byte offset into the extra bytes, and the whole value has to fit:
    // with 16 extra bytes and 8-byte values, offsets 0 to 8 are accepted.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return 0;
    LONG_PTR value;
    // The offset need not be aligned for a LONG_PTR, so the bytes are copied instead of read
    // through a pointer.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    Window* w = Get(window);
    if (!w)
        return 0;
    const LONG_PTR old = GetWindowLongPtrW(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Only an owner can be set this way. A child's parent also sits in a list of children,
        // which SetParent keeps in step.
        if (!(w->style & WS_CHILD))
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        if (w->style & WS_CHILD)
            w->id = value;
        else
            w->menu = reinterpret_cast<HMENU>(value);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The handler of WM_STYLECHANGING may edit styleNew, so what is stored afterwards comes
        // from the structure, not from value.
        STYLESTRUCT change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        // That handler may also have destroyed the window.
        if (!(w = Get(window)))
            return old;
        (index == GWL_STYLE ? w->style : w->exStyle) = change.styleNew;
        SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        return old;
    }
    case GWLP_USERDATA:
        w->userData = value;
        return old;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return 0;
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

LONG GetWindowLongW(HWND window, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// ---- Visibility, enabling, activation, focus ----

BOOL ShowWindow(HWND window, int command) {
    Window* w = Get(window);
    if (!w)
        return FALSE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        // Sent while the window still counts as visible; the style changes only after the handler
        // returns.
        SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Get(window)))
            return TRUE;
        w->style &= ~WS_VISIBLE;
        // The bit is cleared first, so the window counts as hidden when the next one is activated.
        if (!(w->style & WS_CHILD) && R().active == window)
            SetActiveWindow(NextToActivate(window));
        if (Get(w->parent))
            InvalidateRect(w->parent, nullptr, TRUE);
        return TRUE;
    }
    if (command == SW_MAXIMIZE || command == SW_MINIMIZE || command == SW_RESTORE) {
        // The two states exclude each other, so both bits are cleared first. DefWindowProcW reads
        // them to choose the kind of WM_SIZE.
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        if (command == SW_MAXIMIZE)
            w->style |= WS_MAXIMIZE;
        else if (command == SW_MINIMIZE)
            w->style |= WS_MINIMIZE;
    }
    if (!wasVisible) {
        SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Get(window)))
            return FALSE;
        w->style |= WS_VISIBLE;
        InvalidateRect(window, nullptr, TRUE);
    }
    // These commands show a window without taking activation from the current one;
    // WS_EX_NOACTIVATE has the same effect for any command.
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                          !(w->exStyle & WS_EX_NOACTIVATE);
    if (!(w->style & WS_CHILD) && activate && IsWindowEnabled(window))
        SetActiveWindow(window);
    // The result is whether the window was visible before, not whether the call succeeded.
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    // A window counts as visible only if it and each parent up to the top-level window have the
    // bit.
    for (Window* w = Get(window); w; w = (w->style & WS_CHILD) ? Get(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
    }
    return Get(window) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = Get(window);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // The state asked for is already there: disabled with enable FALSE, or enabled with enable
    // TRUE. No message goes out then. The result is the earlier disabled state.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Keyboard input must not stay in a disabled tree, so the focus leaves before the window hears
    // of the change.
    if (!enable && InTree(window, R().focus))
        SetFocus(nullptr);
    SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(window, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    Window* w = Get(window);
    // Only the window's own bit counts here, unlike IsWindowVisible, which also asks the parents.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND window) {
    HWND old = R().active;
    if (window) {
        // Only top-level windows become active, so a child stands for its root.
        window = RootOf(window);
        if (!window)
            return nullptr;
    }
    if (old == window)
        return old;
    // Set before the messages, so that handlers already see the new state and a nested call for
    // the same window returns at the test above.
    R().active = window;
    if (Get(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
    }
    // The handlers of the old window may have destroyed the new one. If it still lives, it moves
    // to the top of the z-order before it is told.
    if (window && Get(window)) {
        std::vector<HWND>& top = R().topLevel;
        std::erase(top, window);
        top.insert(top.begin(), window);
        SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    } else if (!window && R().focus) {
        // With no active window there is no focus either.
        SetFocus(nullptr);
    }
    return old;
}

HWND GetActiveWindow() {
    return R().active;
}

HWND GetForegroundWindow() {
    return R().active;
}

BOOL SetForegroundWindow(HWND window) {
    if (!Get(window))
        return FALSE;
    SetActiveWindow(window);
    return TRUE;
}

HWND SetFocus(HWND window) {
    Registry& r = R();
    HWND old = r.focus;
    if (window && !Get(window))
        return nullptr;
    // Focus in another top-level window first activates that window. Handling WM_ACTIVATE can
    // itself move the focus, so the old one is read again.
    if (window && RootOf(window) != r.active) {
        SetActiveWindow(window);
        old = r.focus;
    }
    if (old == window)
        return old;
    // Stored before WM_KILLFOCUS, so GetFocus already answers with the new window in that handler.
    r.focus = window;
    if (Get(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The handler of WM_KILLFOCUS may have moved the focus on or destroyed the window; then
    // WM_SETFOCUS would be false news.
    if (r.focus == window && Get(window))
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return R().focus;
}

HWND SetCapture(HWND window) {
    HWND old = R().capture;
    // An unknown handle clears the capture instead of storing a handle that names nothing.
    R().capture = Get(window) ? window : nullptr;
    if (old && old != window && Get(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture() {
    HWND old = R().capture;
    // Cleared before the message, so a handler that releases the capture again finds nothing to
    // do.
    R().capture = nullptr;
    if (Get(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return R().capture;
}

// ---- Text ----

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!Get(window))
        return FALSE;
    static const WCHAR empty[] = {0};
    // A null text is sent as an empty one, because the handler reads the pointer as a string.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : empty)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax) {
    if (!Get(window) || !buffer || bufferMax <= 0)
        return 0;
    // A procedure that ignores WM_GETTEXT then leaves an empty string, not whatever was in the
    // buffer.
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(bufferMax), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
    return Get(window) ? static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// ---- Geometry ----

BOOL GetWindowRect(HWND window, LPRECT rect) {
    Window* w = Get(window);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    // A child's rect is kept relative to its parent's client area and is moved to screen
    // coordinates for the caller.
    if ((w->style & WS_CHILD) && Get(w->parent)) {
        const POINT origin = ClientOrigin(*Get(w->parent));
        OffsetRect(rect, origin.x, origin.y);
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    Window* w = Get(window);
    if (!w || !rect)
        return FALSE;
    const SIZE size = ClientSize(*w);
    *rect = {0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = Get(window);
    if (!w)
        return FALSE;
    WINDOWPOS pos{window, insertAfter, x, y, width, height, flags};
    // What the flags keep is filled with the present values, so the handler of
    // WM_WINDOWPOSCHANGING sees real numbers and the code below needs no special case.
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.right - w->rect.left;
        pos.cy = w->rect.bottom - w->rect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(w = Get(window)))
        return FALSE;
    const RECT old = w->rect;
    // The values come from pos, not from the arguments, since the handler may have changed them.
    w->rect = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    UINT changed = pos.flags;
    // A place or size that came out the same is flagged as unchanged, which spares the window a
    // WM_MOVE or WM_SIZE.
    if (old.left == w->rect.left && old.top == w->rect.top)
        changed |= SWP_NOMOVE;
    if (old.right - old.left == pos.cx && old.bottom - old.top == pos.cy)
        changed |= SWP_NOSIZE;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            w->exStyle &= ~WS_EX_TOPMOST;
        std::vector<HWND>& siblings = Siblings(*w);
        // Erased before a position is chosen, because erasing would make the iterator invalid.
        // With A, B, W and insertAfter A the list becomes A, W, B; an insertAfter that is not a
        // sibling puts the window in front.
        std::erase(siblings, window);
        auto at = siblings.begin();
        if (insertAfter == HWND_BOTTOM)
            at = siblings.end();
        else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
            auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
            at = after == siblings.end() ? siblings.begin() : after + 1;
        }
        siblings.insert(at, window);
    }
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        if (!(w->style & WS_CHILD) && R().active == window && !(flags & SWP_NOACTIVATE))
            SetActiveWindow(NextToActivate(window));
    }
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE))
        w->style |= WS_VISIBLE;
    if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE))
        SetActiveWindow(window);
    InvalidateRect(window, nullptr, TRUE);
    // Moving can uncover part of the parent, so it is repainted too. The window is looked up again
    // because activation runs handlers.
    if (Get(window) && Get(Get(window)->parent))
        InvalidateRect(Get(window)->parent, nullptr, TRUE);
    SendSizeAndMove(window, changed);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    // A null insertAfter would mean the top of the z-order; SWP_NOZORDER keeps it from being used.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    Window* w = Get(window);
    if (!w || !placement)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = (w->style & WS_VISIBLE) == 0      ? SW_HIDE
                         : (w->style & WS_MAXIMIZE) != 0 ? SW_SHOWMAXIMIZED
                         : (w->style & WS_MINIMIZE) != 0 ? SW_SHOWMINIMIZED
                                                         : SW_SHOWNORMAL;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    if (!Get(window) || !placement)
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // Placed first and shown after, so the window appears at its new place.
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, static_cast<int>(placement->showCmd));
    return TRUE;
}

namespace {

POINT OriginOf(HWND window) {
    Window* w = Get(window);
    // Null stands for the screen, whose origin is 0,0; an unknown handle is treated the same way.
    return w ? ClientOrigin(*w) : POINT{0, 0};
}

}  // namespace

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    // Both origins are in screen coordinates, so their difference turns one system into the other.
    // From a client area at 103,121 to the screen, the point 5,5 becomes 108,126. A RECT can be
    // passed as two points.
    const POINT a = OriginOf(from);
    const POINT b = OriginOf(to);
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    if (!Get(window) || !point)
        return FALSE;
    MapWindowPoints(window, nullptr, point, 1);
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    if (!Get(window) || !point)
        return FALSE;
    MapWindowPoints(nullptr, window, point, 1);
    return TRUE;
}

namespace {

HWND DeepestAt(HWND window, POINT screen) {
    Window* w = Get(window);
    // The first visible child in the list that holds the point is followed down. Window rectangles
    // are compared, so a child's frame counts as part of it, and a point on no child belongs to
    // the window itself.
    for (HWND child : w->children) {
        RECT rect;
        GetWindowRect(child, &rect);
        if ((Get(child)->style & WS_VISIBLE) && PtInRect(&rect, screen))
            return DeepestAt(child, screen);
    }
    return window;
}

}  // namespace

HWND WindowFromPoint(POINT screenPoint) {
    for (HWND top : R().topLevel) {
        RECT rect;
        GetWindowRect(top, &rect);
        if ((Get(top)->style & WS_VISIBLE) && PtInRect(&rect, screenPoint))
            return DeepestAt(top, screenPoint);
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT clientPoint, UINT flags) {
    Window* w = Get(parent);
    if (!w)
        return nullptr;
    RECT client;
    GetClientRect(parent, &client);
    // Outside the client area the answer is null; inside it but on no child, it is the parent.
    if (!PtInRect(&client, clientPoint))
        return nullptr;
    for (HWND child : w->children) {
        Window* c = Get(child);
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        // Only direct children are tried. Their rects are already in the parent's client
        // coordinates, so nothing is converted.
        if (PtInRect(&c->rect, clientPoint))
            return child;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
    return ChildWindowFromPointEx(parent, clientPoint, CWP_ALL);
}

BOOL InvalidateRect(HWND window, LPCRECT, BOOL erase) {
    Window* w = Get(window);
    if (!w)
        return FALSE;
    // Any rectangle invalidates the whole window; no region is kept.
    w->invalid = true;
    // A request to erase sticks: a later call with FALSE does not take back an earlier TRUE.
    w->erase = w->erase || erase;
    return TRUE;
}

BOOL ValidateRect(HWND window, LPCRECT) {
    Window* w = Get(window);
    if (!w)
        return FALSE;
    w->invalid = false;
    return TRUE;
}

BOOL RedrawWindow(HWND window, LPCRECT rect, void*, UINT flags) {
    if (flags & RDW_INVALIDATE)
        InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_ALLCHILDREN) {
        if (Window* w = Get(window)) {
            // The same flags go down the tree, so with RDW_UPDATENOW the children are painted
            // before their parent.
            for (HWND child : std::vector<HWND>(w->children))
                RedrawWindow(child, nullptr, nullptr, flags);
        }
    }
    if (flags & RDW_UPDATENOW)
        UpdateWindow(window);
    return Get(window) ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    Window* w = Get(window);
    if (!w)
        return FALSE;
    // A hidden window keeps its invalid mark, so the painting is put off, not lost.
    if (w->invalid && IsWindowVisible(window))
        PaintNow(window);
    return TRUE;
}

// ---- Cursor, metrics, rectangles ----

namespace {
POINT gCursorPoint{0, 0};
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point)
        return FALSE;
    *point = gCursorPoint;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    gCursorPoint = {x, y};
    return TRUE;
}

namespace trm {
void SetCursorPoint(POINT screenPoint) {
    gCursorPoint = screenPoint;
}
}  // namespace trm

// System cursors are small tokens: nothing shows them, code only keeps and restores them.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    if (!IS_INTRESOURCE(name))
        return nullptr;
    // The same name gives the same nonnull token, so cursors can be compared: IDC_ARROW, 0x7F00,
    // becomes 0xC0007F00.
    return reinterpret_cast<HCURSOR>(0xC0000000ull | reinterpret_cast<ULONG_PTR>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = R().cursor;
    R().cursor = cursor;
    return old;
}

HCURSOR GetCursor() {
    return R().cursor;
}

int ShowCursor(BOOL show) {
    // No display count is kept, so repeated calls with the same argument give the same answer.
    return show ? 0 : -1;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return kScreenWidth;
    case SM_CYSCREEN:
        return kScreenHeight;
    case SM_CYFULLSCREEN:
        // What a maximised window has left for its client area: 1024 - 40 - 18 = 966.
        return kScreenHeight - kTaskBar - kCaption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        // This and the next frame sizes (1, 3, 4 and 2) repeat the numbers used in FrameWidth; a
        // change there has to be made here as well.
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return kMenuBar;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_CMOUSEBUTTONS:
        return 3;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT) {
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pvParam)
            return FALSE;
        *static_cast<RECT*>(pvParam) = {0, 0, kScreenWidth, kScreenHeight - kTaskBar};
        return TRUE;
    case SPI_GETBEEP:
        if (!pvParam)
            return FALSE;
        *static_cast<BOOL*>(pvParam) = R().beep ? TRUE : FALSE;
        return TRUE;
    case SPI_SETBEEP:
        R().beep = uiParam != 0;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL MessageBeep(UINT type) {
    // A beep is a line in the event log, and SPI_SETBEEP with 0 silences it.
    if (R().beep)
        trm::LogEvent("beep", std::to_string(type));
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // The product of two ints fits in 64 bits, so only the final result has to fit in an int.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = (denominator < 0 ? -denominator : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // Half the divisor is added to the magnitude and the sign put back last, so halves round away
    // from zero: 10 * 3 / 4 is (30 + 2) / 4 = 8, and -10 * 3 / 4 is -8.
    const long long magnitude = (product < 0 ? -product : product) + half;
    const long long quotient = magnitude / (denominator < 0 ? -denominator : denominator);
    return static_cast<int>(negative ? -quotient : quotient);
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT to, const RECT* from) {
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
    // A null rectangle and one with its edges reversed count as empty too.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b)
        return FALSE;
    // Worked out in a local, so out may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Right and bottom edges lie outside, so rectangles that only touch, such as 0 to 10 and 10 to
    // 20, have nothing in common. The output is then zeroed.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing; otherwise one of all zeros would stretch the union to the
    // origin.
    if (IsRectEmpty(a)) {
        *out = *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(out) ? FALSE : TRUE;
}

BOOL SubtractRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b)
        return FALSE;
    *out = *a;
    RECT common;
    if (!IntersectRect(&common, a, b))
        return !IsRectEmpty(out);
    // The rest must itself be a rectangle, so something is cut only if the common part spans the
    // full height or width of a and touches an edge. With a from 0 to 10 both ways and b covering
    // x from 6 at full height, the right edge becomes 6. A hole or a corner leaves a whole.
    if (common.top == a->top && common.bottom == a->bottom) {
        if (common.left == a->left)
            out->left = common.right;
        else if (common.right == a->right)
            out->right = common.left;
    } else if (common.left == a->left && common.right == a->right) {
        if (common.top == a->top)
            out->top = common.bottom;
        else if (common.bottom == a->bottom)
            out->bottom = common.top;
    }
    return IsRectEmpty(out) ? FALSE : TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    // Left and top edges belong to the rectangle, right and bottom do not, so a point on the
    // border of two neighbours lies in just one.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom
               ? TRUE
               : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE
                                                                                                              : FALSE;
}
