// The framework's module states, command targets and windows: handle maps, subclassing, the
// message tables and the reflection of control notifications, modal loops.
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "win/afxwin.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/unloads.h"
#include "afximpl.h"

namespace {

// Ties window handles to CWnd objects, carries each message of a subclassed window to a handler in
// a message table, and keeps the module states that say where instances and resources come from.
// One shared Framework object holds it all. SubclassWindow enters the object in the permanent map
// and routes the window to AfxWndProc, which records the message and calls WindowProc. OnWndMsg
// then offers notifications to the control they came from, searches the window's own tables, and
// leaves the rest to the procedure the window had before. A dialog's object has to be hooked
// before the dialog is created, since AfxDlgProc takes it at the first message.
struct Framework {
    AFX_MODULE_STATE app;
    // Null stands for the application's own state; AfxGetModuleState makes that substitution.
    AFX_MODULE_STATE* current = nullptr;
    // Filled on demand by AfxModuleStateOf. Each state is held by pointer, so an address handed
    // out stays valid while the map grows, until ResetFramework clears it.
    std::map<HMODULE, std::unique_ptr<AFX_MODULE_STATE>> modules;
    // Not owned: Attach enters an object and Detach removes it. Attach refuses a handle that is
    // already here, so a window has at most one permanent object.
    std::unordered_map<HWND, CWnd*> permanent;
    // Owned wrappers made by FromHandle for windows without a permanent object. One goes when its
    // window is found dead or when Attach claims the handle.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
    // The object waiting for the next dialog. AfxDlgProc sets it back to null on taking it, and
    // AfxUnhookWindowCreate reads that null as success.
    CWnd* hook = nullptr;
    const MSG* message = nullptr;  // the message being handled now

    // A temporary object only wraps a window someone else owns: at exit it goes without
    // destroying that window (whose message queue may already be gone).
    ~Framework() {
        for (auto& [window, object] : temporary)
            object->m_hWnd = nullptr;
    }
};

void ResetFramework();

Framework& F() {
    static Framework framework;
    // The second static registers the reset hook once, on the first call, however often F is
    // called later.
    static const bool hooked = (trm::AddResetHook(ResetFramework), true);
    static_cast<void>(hooked);
    return framework;
}

// The platform dropped every window without a message: objects forget their handles, and
// temporary objects go without destroying anything.
void ResetFramework() {
    Framework& f = F();
    for (auto& [window, object] : f.permanent)
        object->m_hWnd = nullptr;
    // Clearing the handles has to come before the map is emptied: the destructor of a wrapper that
    // still has one would try to restore and destroy the window.
    for (auto& [window, object] : f.temporary)
        object->m_hWnd = nullptr;
    f.permanent.clear();
    f.temporary.clear();
    f.modules.clear();
    f.app.m_hCurrentInstanceHandle = nullptr;
    f.app.m_hCurrentResourceHandle = nullptr;
    // The state pointed to may have been one of the modules just freed, so the current state falls
    // back to the application's.
    f.current = nullptr;
    f.hook = nullptr;
    f.message = nullptr;
}

// Wrapped windows are not subclassed, so no WM_NCDESTROY tells a wrapper that its window is gone.
// FromHandle calls this sweep before it looks up or adds a wrapper, which also means a pointer to
// a temporary object should not be kept for long.
void DropStaleTemporaries() {
    auto& temporary = F().temporary;
    for (auto it = temporary.begin(); it != temporary.end();) {
        if (IsWindow(it->first)) {
            ++it;
            continue;
        }
        it->second->m_hWnd = nullptr;
        it = temporary.erase(it);
    }
}

// Relies on the WM_CTLCOLOR messages being numbered consecutively, from WM_CTLCOLORMSGBOX (0x132)
// to WM_CTLCOLORSTATIC (0x138).
bool IsCtlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The control a notification of the parent's comes from, when it is one that the control
// itself may handle first.
HWND NotifyingChild(HWND parent, UINT message, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For an owner-drawn menu hwndItem holds a menu handle, not a window, so the message stays
        // with the parent.
        return draw->CtlType == ODT_MENU ? nullptr : draw->hwndItem;
    }
    if (message == WM_MEASUREITEM) {
        const auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // This structure carries no window handle, just the control's id, so the control is looked
        // up among the parent's children.
        return measure->CtlType == ODT_MENU ? nullptr : GetDlgItem(parent, static_cast<int>(measure->CtlID));
    }
    // These carry the control's handle in lParam. It is null for a window's own scroll bars, and
    // the message then goes straight to the window's table.
    if (IsCtlColor(message) || message == WM_HSCROLL || message == WM_VSCROLL || message == WM_VKEYTOITEM ||
        message == WM_CHARTOITEM)
        return reinterpret_cast<HWND>(lParam);
    return nullptr;
}

BOOL ReflectTo(const CWnd* parent, HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CWnd* control = CWnd::FromHandlePermanent(child);
    // Controls known just through a temporary wrapper have no handlers of their own and are passed
    // over. The second test keeps a window from being offered its own message as a reflected one.
    if (!control || control == parent)
        return FALSE;
    return control->OnChildNotify(message, wParam, lParam, result);
}

}  // namespace

// ---- Module states ----

AFX_MODULE_STATE* AfxGetAppModuleState() {
    return &F().app;
}

AFX_MODULE_STATE* AfxGetModuleState() {
    Framework& f = F();
    return f.current ? f.current : &f.app;
}

// Returns the same state for the same module on each call, creating it the first time; a null
// module means the application.
AFX_MODULE_STATE* AfxModuleStateOf(HMODULE module) {
    Framework& f = F();
    if (!module)
        return &f.app;
    auto& state = f.modules[module];
    if (!state)
        state = std::make_unique<AFX_MODULE_STATE>(module);
    return state.get();
}

// The return value is the state in effect, the application's if none was set, so handing it back
// in a second call restores the situation. Passing null selects the application's state.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    F().current = state;
    return previous;
}

HINSTANCE AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resources) {
    AfxGetModuleState()->m_hCurrentResourceHandle = resources;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
    const AFX_MODULE_STATE* state = AfxGetModuleState();
    // Searches the current state's resources, then the current module itself, then the
    // application's resources. Null handles are skipped because FindResourceW would take null to
    // mean the program's executable.
    for (HINSTANCE module : {state->m_hCurrentResourceHandle, state->m_hCurrentInstanceHandle,
                             AfxGetAppModuleState()->m_hCurrentResourceHandle}) {
        if (module && FindResourceW(module, name, type))
            return module;
    }
    // Nothing matched: the caller still gets the current resource handle, which may be null, and
    // its own load then reports the failure.
    return state->m_hCurrentResourceHandle;
}

// ---- Exceptions ----

void AfxThrowMemoryException() {
    // Exceptions are thrown as pointers to heap objects, so a handler has to catch
    // CMemoryException*; a catch by reference would not match.
    throw new CMemoryException;
}

void AfxThrowUserException() {
    throw new CUserException;
}

// ---- Command targets ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of the chain of maps. The null handler in its single entry ends the inner loop of
    // SearchMessageMaps, and the null base function ends the outer one.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

namespace {

// Walks from the most derived class's map to its bases, so a derived entry hides a base entry for
// the same key, and within one table the earlier entry wins. Ids match by range: an entry with nID
// 100 and nLastID 110 serves id 105. Message and code must be equal.
const AFX_MSGMAP_ENTRY* SearchMessageMaps(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
            if (entry->nMessage == message && entry->nCode == code && entry->nID <= id && id <= entry->nLastID)
                return entry;
        }
    }
    return nullptr;
}

// Message maps are fixed tables, and most messages a window gets (a control's own requests
// above all) have no handler in them: each look-up is remembered, per thread so that it needs
// no lock. The maps live in libraries, and an unloaded library's addresses may come to mean
// another's, so an unload forgets everything.
const AFX_MSGMAP_ENTRY* CachedMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    struct Entry {
        const AFX_MSGMAP* map = nullptr;
        UINT message = 0;
        UINT code = 0;
        UINT id = 0;
        const AFX_MSGMAP_ENTRY* found = nullptr;
        // Tells a filled slot from an empty one, so that a failed search, with found left null, is
        // remembered as well.
        bool known = false;
    };
    constexpr std::size_t kEntries = 512;
    thread_local std::array<Entry, kEntries> cache{};
    thread_local std::uint64_t cachedUnloads = 0;
    const std::uint64_t unloads = trm::ModuleUnloadCount().load(std::memory_order_acquire);
    // Each thread compares the count with the one it last saw and empties its own cache at its
    // next look-up, so an unload need not reach into other threads.
    if (unloads != cachedUnloads) {
        cache.fill({});
        cachedUnloads = unloads;
    }
    // The shift brings higher address bits into the slot number, as the lowest bits of aligned
    // addresses hardly differ. For message 0x111, code 0 and id 1, the part besides the map is
    // 0x111 ^ 131 = 402.
    const auto bits = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t hash = bits ^ (bits >> 9) ^ message ^ (std::uintptr_t{code} * 31) ^ (std::uintptr_t{id} * 131);
    Entry& entry = cache[hash % kEntries];
    // Each key has a single slot, and different keys can share it. The whole key is compared, so a
    // clash costs a new search and overwrites the older entry but does not return another key's
    // handler.
    if (!entry.known || entry.map != map || entry.message != message || entry.code != code || entry.id != id)
        entry = {map, message, code, id, SearchMessageMaps(map, message, code, id), true};
    return entry.found;
}

}  // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
    return CachedMessageEntry(GetMessageMap(), message, code, id);
}

// Handlers take the raw message form, so the id and code are packed back into a wParam, with no
// control handle. The answer is the handler's own, so a handler can be found and still decline
// with FALSE.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void*, void*) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(code), id);
    if (!entry)
        return FALSE;
    LRESULT result = 0;
    return entry->pfn(this, MAKEWPARAM(id, code), 0, &result);
}

// ---- Window creation hook and procedures ----

void AfxHookWindowCreate(CWnd* window) {
    F().hook = window;
}

BOOL AfxUnhookWindowCreate() {
    Framework& f = F();
    // A null hook means a dialog took the object, or that none was set. The hook is cleared either
    // way, so that a dialog created later does not pick up an object meant for this one.
    const bool taken = f.hook == nullptr;
    f.hook = nullptr;
    return taken;
}

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* object = CWnd::FromHandlePermanent(window);
    // Reached when a window outlives its object, or still has this procedure after a Detach.
    if (!object)
        return DefWindowProcW(window, message, wParam, lParam);
    Framework& f = F();
    const MSG current{window, message, wParam, lParam, 0, {0, 0}};
    // Handlers often send further messages, which re-enter this function. Saving the outer message
    // and putting it back lets Default work correctly after such a nested call.
    const MSG* outer = f.message;
    f.message = &current;
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    f.message = outer;
    // The handler may have deleted the object, so the pointer is compared with a fresh look-up
    // before it is used; the destructor removes the object from the map. FinishNcDestroy comes
    // last, since nothing may touch the object once PostNcDestroy has run.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object)
        object->FinishNcDestroy();
    return result;
}

// ---- CWnd: objects and handles ----

CWnd::~CWnd() {
    if (!m_hWnd)
        return;
    HWND window = m_hWnd;
    // The old procedure goes back before the window is destroyed, so the closing messages do not
    // reach an object whose derived parts are already gone. The handle was saved first because
    // this call clears m_hWnd.
    UnsubclassWindow();
    if (IsWindow(window))
        ::DestroyWindow(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    auto& permanent = F().permanent;
    auto it = permanent.find(window);
    return it == permanent.end() ? nullptr : it->second;
}

// Returns the permanent object if there is one, otherwise a wrapper that is shared by later calls
// for the same handle. Null or dead handles give null. A wrapper receives no messages, as the
// window's procedure is left alone.
CWnd* CWnd::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    if (CWnd* object = FromHandlePermanent(window))
        return object;
    if (!IsWindow(window))
        return nullptr;
    DropStaleTemporaries();
    auto& slot = F().temporary[window];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = window;
    }
    return slot.get();
}

// Refuses a null handle, an object that already has a window, and a window that already has a
// permanent object. It does not change the window's procedure; SubclassWindow does that.
BOOL CWnd::Attach(HWND window) {
    if (!window || m_hWnd || FromHandlePermanent(window))
        return FALSE;
    Framework& f = F();
    auto temporary = f.temporary.find(window);
    if (temporary != f.temporary.end()) {
        // Without this the wrapper's destructor would destroy the very window being attached.
        // Pointers to the wrapper obtained from FromHandle are invalid from here on.
        temporary->second->m_hWnd = nullptr;
        f.temporary.erase(temporary);
    }
    m_hWnd = window;
    f.permanent[window] = this;
    return TRUE;
}

// Breaks the tie without touching the window or its procedure, and returns the handle, or null if
// there was none.
HWND CWnd::Detach() {
    HWND window = m_hWnd;
    if (window)
        F().permanent.erase(window);
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
    // The object is attached before the procedure is swapped, so the first message that arrives at
    // AfxWndProc already finds it.
    if (!IsWindow(window) || !Attach(window))
        return FALSE;
    PreSubclassWindow();
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC,
                                                                 reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window may already use AfxWndProc, left from an earlier object. Storing that as the
    // previous procedure would make DefWindowProc call back into this object without end; with
    // null it goes to DefWindowProcW.
    if (previous != &AfxWndProc)
        m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

// Also fits an object that was attached but not subclassed: with no stored procedure it just
// detaches.
HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && m_pfnSuper && IsWindow(m_hWnd))
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

// Detaches first, so PostNcDestroy runs on an object without a window, and an override that
// deletes the object does not set off a second destruction. It has to remain the last call here.
void CWnd::FinishNcDestroy() {
    Detach();
    m_pfnSuper = nullptr;
    PostNcDestroy();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    if (m_hWnd)
        return FALSE;
    // The object is attached after CreateWindowExW has returned, so messages sent during creation,
    // WM_CREATE among them, do not pass through its tables. The rectangle holds edges, not sizes:
    // left 10 and right 110 give a width of 100.
    HWND window = CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), param);
    return window && SubclassWindow(window);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    const BOOL done = ::DestroyWindow(m_hWnd);
    if (m_hWnd && !IsWindow(m_hWnd))
        Detach();  // attached without subclassing: no WM_NCDESTROY came here
    return done;
}

// ---- CWnd: messages ----

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The result counts if OnWndMsg reports the message as handled; otherwise the default
    // procedure's answer replaces it.
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT scratch = 0;
    // Callers may pass no result; the handlers below can then still write through the pointer.
    if (!result)
        result = &scratch;
    if (message == WM_COMMAND) {
        // Commands and WM_NOTIFY have look-ups of their own, by id and code, and do not reach the
        // general search below. A declined command goes on to the default procedure.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, result);
    HWND child = NotifyingChild(m_hWnd, message, lParam);
    // The control gets the first chance. If it has no handler, or its handler returns FALSE, the
    // parent's own table is tried.
    if (child && ReflectTo(this, child, message, wParam, lParam, result))
        return TRUE;
    // All the colour messages share the one key WM_CTLCOLOR in the tables; a handler's wrapper can
    // learn the kind from CurrentCtlColor.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(IsCtlColor(message) ? WM_CTLCOLOR : message, 0, 0);
    return entry && entry->pfn(this, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper)
        return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the recorded message with its original wParam and lParam, whatever arguments a handler
// was called with. Outside a message there is nothing to repeat, and the answer is 0.
LRESULT CWnd::Default() {
    const MSG* current = F().message;
    return current ? DefWindowProc(current->message, current->wParam, current->lParam) : 0;
}

const MSG* CWnd::GetCurrentMessage() {
    return F().message;
}

UINT CWnd::CurrentCtlColor() {
    const MSG* current = F().message;
    // The CTLCOLOR codes follow the order of the messages, so subtracting gives the code: 0x138 -
    // 0x132 = 6, which is CTLCOLOR_STATIC. Outside a colour message the answer is CTLCOLOR_EDIT.
    return current && IsCtlColor(current->message) ? current->message - WM_CTLCOLORMSGBOX : CTLCOLOR_EDIT;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    LRESULT result = 0;
    // lParam is null for menu and accelerator commands, which therefore go directly to OnCmdMsg.
    // There a wParam of 0x00010064 is split into id 100 and code 1.
    if (control && ReflectTo(this, control, WM_COMMAND, wParam, lParam, &result))
        return TRUE;
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

// The tables are keyed by the id of the control the notification comes from: a tip over a
// whole window carries that window's handle as its idFrom, and the tip window has id 0.
UINT AfxNotifyId(const NMHDR* header) {
    if (::IsWindow(header->hwndFrom))
        return static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom));
    return static_cast<UINT>(header->idFrom);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return FALSE;
    // As with commands, the control is asked first, and what it declines goes to this window's
    // table.
    if (header->hwndFrom && ReflectTo(this, header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    // The code comes from the header and the id from AfxNotifyId, not from wParam.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_NOTIFY, header->code, AfxNotifyId(header));
    if (!entry)
        return FALSE;
    *result = 0;
    return entry->pfn(this, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Runs on the control's object. Adding WM_REFLECT_BASE gives reflected messages keys of their own,
// so an entry for a message the control receives itself is not confused with one sent to its
// parent. The id is 0 because the table belongs to the control and needs no id to tell it apart.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const AFX_MSGMAP_ENTRY* entry = nullptr;
    if (message == WM_COMMAND)
        entry = FindMessageEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    else if (message == WM_NOTIFY)
        entry = FindMessageEntry(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<const NMHDR*>(lParam)->code, 0);
    else
        entry = FindMessageEntry(WM_REFLECT_BASE + (IsCtlColor(message) ? WM_CTLCOLOR : message), 0, 0);
    if (!entry)
        return FALSE;
    *result = 0;
    return entry->pfn(this, wParam, lParam, result);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Goes from the window the message is for up through its parents, stop included, until an object
// claims the message; TRUE tells the caller not to dispatch it. Windows without a permanent object
// are passed over. If stop is not met, the walk ends at the top of the chain.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    // Done before the walk, so tool tips see the message even if a window then claims it.
    trm::detail::FilterToolTipMessage(*msg);
    for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
        CWnd* object = FromHandlePermanent(window);
        if (object && object->PreTranslateMessage(msg))
            return TRUE;
        if (window == stop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
}

// ---- CWnd: modal loops ----

// Pumps through the pre-translation of the windows the messages are for while the queue holds
// any; when it runs empty, shows the window (MLF_SHOWONIDLE), tells the parent and the window
// (WM_ENTERIDLE, WM_KICKIDLE) and asks the user driver, which may end the loop as cancelled.
int CWnd::RunModalLoop(DWORD flags) {
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    // A loop without MLF_SHOWONIDLE, or with a window already visible, counts as shown and leaves
    // visibility alone.
    bool shown = !(flags & MLF_SHOWONIDLE) || (GetStyle() & WS_VISIBLE);
    HWND parent = ::GetParent(m_hWnd);
    LPARAM idleCount = 0;
    // Any dispatched message may destroy the window or end the loop, so both are tested on each
    // round, and again between the idle steps below.
    while (m_hWnd && ContinueModal()) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message has been taken from the queue, so it is posted again for the
                // loop outside this one, which has to end too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                ::EndDialog(m_hWnd, IDCANCEL);
                EndModalLoop(IDCANCEL);
                break;
            }
            if (!WalkPreTranslateTree(m_hWnd, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Idle work waits until the queue is empty.
            continue;
        }
        if (!shown) {
            ShowWindow(SW_SHOWNORMAL);
            UpdateWindow();
            shown = true;
        }
        if (parent && !(flags & MLF_NOIDLEMSG))
            SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
        // The parent's WM_ENTERIDLE handler ran just before and may have closed the window, hence
        // the repeated test. The count starts at 0 and rises over the whole loop; messages in
        // between do not reset it.
        if (!(flags & MLF_NOKICKIDLE) && m_hWnd && ContinueModal())
            SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++);
        if (!m_hWnd || !ContinueModal())
            break;
        if (trm::DriverIdle(m_hWnd, true) == trm::IdleAnswer::Abandon && m_hWnd && ContinueModal()) {
            ::EndDialog(m_hWnd, IDCANCEL);
            EndModalLoop(IDCANCEL);
        }
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

// The result is stored even if no loop is running. Clearing the flag makes ContinueModal false,
// and the empty message that follows gives a loop waiting for input something to wake up for. A
// second call changes the result but posts nothing.
void CWnd::EndModalLoop(int result) {
    m_nModalResult = result;
    if (!(m_nFlags & WF_CONTINUEMODAL))
        return;
    m_nFlags &= ~WF_CONTINUEMODAL;
    PostMessage(WM_NULL);
}

// Nonzero means the window was already disabled, which a caller needs to know before deciding
// whether to enable it again.
BOOL CWnd::BeginModalState() {
    return ::EnableWindow(m_hWnd, FALSE);
}

void CWnd::EndModalState() {
    ::EnableWindow(m_hWnd, TRUE);
}

// ---- CWnd: state ----

CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int id) {
    return ::SetDlgCtrlID(m_hWnd, id);
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* parent) {
    return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr));
}

CWnd* CWnd::GetOwner() const {
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    // A window without an owner answers with its parent, so child windows get a useful result as
    // well.
    return FromHandle(owner ? owner : ::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND window = m_hWnd;
    // Stops at the first window without WS_CHILD, so a popup counts as top level even if it has an
    // owner.
    while (window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        window = ::GetParent(window);
    return FromHandle(window);
}

BOOL CWnd::IsChild(const CWnd* window) const {
    return window && ::IsChild(m_hWnd, window->m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

namespace {

BOOL ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT flags) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, index));
    // Bits are removed before others are added, so a bit named in both ends up set: style 5,
    // remove 4, add 2 gives 3. If nothing changes the answer is FALSE and the window is not
    // repositioned, even with flags given.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(static_cast<LONG>(changed)));
    // Position, size, order and activation stay as they are; the call is there for the caller's
    // extra flags, such as SWP_FRAMECHANGED, which makes a new border style take effect.
    if (flags)
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

void CWnd::SetWindowText(LPCWSTR text) {
    SetWindowTextW(m_hWnd, text);
}

int CWnd::GetWindowText(LPWSTR buffer, int bufferMax) const {
    return GetWindowTextW(m_hWnd, buffer, bufferMax);
}

void CWnd::GetWindowText(CString& text) const {
    const int length = GetWindowTextLengthW(m_hWnd);
    // The length leaves out the terminator, which the buffer size passed here has to count.
    // ReleaseBuffer then cuts the string at the terminator, as the reported length may exceed the
    // text copied.
    GetWindowTextW(m_hWnd, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const {
    return GetWindowTextLengthW(m_hWnd);
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) {
    SetDlgItemTextW(m_hWnd, id, text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND control = ::GetDlgItem(m_hWnd, id);
    // Emptied before the look-up, so a missing control leaves an empty string and not the caller's
    // old text.
    text.Empty();
    if (!control)
        return 0;
    FromHandle(control)->GetWindowText(text);
    return text.GetLength();
}

int CWnd::GetDlgItemText(int id, LPWSTR buffer, int bufferMax) const {
    return static_cast<int>(GetDlgItemTextW(m_hWnd, id, buffer, bufferMax));
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CWnd::CheckDlgButton(int id, UINT check) {
    ::CheckDlgButton(m_hWnd, id, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id);
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}

// Returns the first checked button in the range, bounds included, or 0 if none is checked. Ids
// without a control do not stop the search.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id) {
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    }
    return 0;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::ScreenToClient(LPPOINT point) const {
    ::ScreenToClient(m_hWnd, point);
}

// A RECT is laid out as two points, left-top and right-bottom, so both corners are converted in
// one call with a count of 2. The null window stands for the screen.
void CWnd::ScreenToClient(LPRECT rect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPPOINT point) const {
    ::ClientToScreen(m_hWnd, point);
}

void CWnd::ClientToScreen(LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

// A null target converts to screen coordinates.
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // A null insertAfter is the same value as HWND_TOP, so it raises the window unless the flags
    // include SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
    return ::SetWindowPlacement(m_hWnd, placement);
}

// Centres the window on its owner (or `alternateOwner`); a window without one on the work area.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    // A child is positioned in its parent's client coordinates, so the client area is used for it;
    // other windows are positioned on the screen and use the owner's whole rectangle.
    const bool child = GetStyle() & WS_CHILD;
    HWND around = alternateOwner ? alternateOwner->m_hWnd : child ? ::GetParent(m_hWnd) : GetWindow(m_hWnd, GW_OWNER);
    RECT area{};
    if (child)
        ::GetClientRect(around, &area);
    else if (around)
        ::GetWindowRect(around, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // Half the leftover space goes on each side: an area from 100 to 500 and a width of 200 give
    // (600 - 200) / 2 = 200, with 100 free left and right. A window larger than the area starts
    // before its edge.
    const int x = (area.left + area.right - width) / 2;
    const int y = (area.top + area.bottom - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

void CWnd::SetRedraw(BOOL redraw) {
    SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw));
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    // A null font sends a null handle, which asks the control to use the system font.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    const LRESULT old = SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return reinterpret_cast<HICON>(old);
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* menu) {
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
    const CWinApp* app = AfxGetApp();
    // A missing caption becomes the application's name; with no application object it stays null
    // and the platform's default title applies.
    if (!caption && app)
        caption = app->m_pszAppName;
    return MessageBoxW(m_hWnd, text, caption, type);
}

// ---- CWnd: default handlers ----

int CWnd::OnCreate(LPCREATESTRUCTW) {
    // This and the handlers below ignore their arguments and repeat the recorded message through
    // Default. An override that calls the base version with other values therefore does not change
    // what the default procedure receives.
    return static_cast<int>(Default());
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnClose() {
    Default();
}

void CWnd::OnPaint() {
    Default();
}

void CWnd::OnSize(UINT, int, int) {
    Default();
}

void CWnd::OnSizing(UINT, LPRECT) {
    Default();
}

void CWnd::OnMove(int, int) {
    Default();
}

void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}

void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}

void CWnd::OnTimer(UINT_PTR) {
    Default();
}

BOOL CWnd::OnHelpInfo(HELPINFO*) {
    return static_cast<BOOL>(Default());
}

void CWnd::OnSetFocus(CWnd*) {
    Default();
}

void CWnd::OnKillFocus(CWnd*) {
    Default();
}

void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}

void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}

void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}

void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}

UINT CWnd::OnGetDlgCode() {
    return static_cast<UINT>(Default());
}

void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}

void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}

void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}

void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    // The default procedure answers a colour message with a brush handle in its result, which is
    // passed on unchanged.
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) {
    Default();
}

// Puts swapped edges in order, so width and height are not negative: left 50 and right 10 become
// 10 and 50. Each axis is handled by itself.
void CRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

// The dialog procedure of framework dialogs. The dialog's first message hands the window to
// the object that hooked its creation: the window is subclassed, so every later message goes
// through AfxWndProc and only the defaults reach this procedure (answered FALSE).
INT_PTR CALLBACK AfxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CWnd::FromHandlePermanent(dialog))
        return FALSE;
    Framework& f = F();
    CWnd* object = f.hook;
    // Cleared even if subclassing then fails, so the hook serves one dialog, and one opened while
    // this is being set up does not take the same object.
    f.hook = nullptr;
    if (!object || !object->SubclassWindow(dialog))
        return FALSE;
    // An object that is not a CDialog stays subclassed, but gets no template id or initialisation
    // here.
    auto* owner = dynamic_cast<CDialog*>(object);
    if (!owner)
        return FALSE;
    if (owner->TemplateId())
        trm::SetDialogTemplateId(dialog, owner->TemplateId());
    // If another message comes first, such as WM_SETFONT, the take-over has already happened by
    // WM_INITDIALOG, which then reaches the object through AfxWndProc.
    return message == WM_INITDIALOG ? owner->HandleInitDialog(wParam, lParam) : FALSE;
}
