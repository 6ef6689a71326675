// The framework layer of the stand-in: the classes dialogs of the plug-ins are written with.
//
//   module states   AFX_MODULE_STATE, AFX_MANAGE_STATE, the current resource handle
//   geometry        CPoint, CSize, CRect
//   exceptions      CException, CMemoryException, CUserException (raised by the framework only
//                   where its contract says so: DDV failures, exhausted memory)
//   windows         CCmdTarget, CWnd with message maps, CDialog with DDX/DDV, CWinApp
//   controls        CStatic, CButton, CEdit, CComboBox, CListBox (common controls: afxcmn.h)
//   menus, drawing  CMenu, CGdiObject, CPen, CBrush, CFont, CBitmap, CDC, CClientDC, CPaintDC
//   dialogs         AfxMessageBox, CFileDialog
//
// Message maps. A class with handlers writes DECLARE_MESSAGE_MAP() in its declaration and a
// table between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP(); each entry macro
// (ON_COMMAND, ON_NOTIFY, ON_MESSAGE, ON_WM_SIZE, ...) becomes one row: the message, the
// notification code and id range it answers, and a small function that unpacks wParam and
// lParam and calls the handler. CWnd::OnWndMsg looks a message up in the class's table, then
// in its base's, and so on. Notifications of a control (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
// WM_MEASUREITEM, WM_CTLCOLOR*, scroll messages) are offered to the control's own object first
// (the *_REFLECT entries, DrawItem/MeasureItem), then to the parent's table.
//
// Windows and objects. A CWnd that created, subclassed or was handed a window is its
// permanent object (FromHandlePermanent) and gets its messages through AfxWndProc; FromHandle
// of any other window gives a temporary plain CWnd that lives until the window is gone. A
// temporary object is a CWnd and nothing more: a control's object of a derived class is had
// by SubclassDlgItem, DDX_Control or Attach, never by casting GetDlgItem's result.
#pragma once

#include "win/afxstr.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/module.h"
#include "win/msgbox.h"

class CWnd;
class CWinApp;
class CDC;
class CFont;
class CMenu;
class CDataExchange;

// ---- Module states and resources ----

// The instance and resource handles the framework works with while a module's code runs.
struct AFX_MODULE_STATE {
    explicit AFX_MODULE_STATE(HINSTANCE instance = nullptr)
        : m_hCurrentInstanceHandle(instance), m_hCurrentResourceHandle(instance) {}
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    CWinApp* m_pCurrentWinApp = nullptr;
};

// The state in force: the one last made current, else the process's.
AFX_MODULE_STATE* AfxGetModuleState();
AFX_MODULE_STATE* AfxGetAppModuleState();
// The state of a module (one per handle, made on first ask; a null handle is the process's).
AFX_MODULE_STATE* AfxModuleStateOf(HMODULE module);
// Makes `state` current and returns the one it replaces.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The state of the module whose code calls it (the process's for the executable).
inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static const char anchor = 0;
    return AfxModuleStateOf(trm::ModuleFromAddress(&anchor));
}

// Makes a state current for a scope; the previous one comes back on every way out.
class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_previous); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_previous;
};
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 afxManagedState(state)

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
// The module that holds resource `name` of `type`: the current resource handle when it has it,
// else the current instance, else the application's; the current resource handle when none does.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);

// ---- Geometry ----

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx, int cy) : SIZE{cx, cy} {}
    CSize(SIZE size) : SIZE(size) {}
    bool operator==(SIZE other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(SIZE other) const { return !(*this == other); }
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT point) : POINT(point) {}
    explicit CPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    bool operator==(POINT other) const { return x == other.x && y == other.y; }
    bool operator!=(POINT other) const { return !(*this == other); }
    CPoint operator+(SIZE size) const { return {x + size.cx, y + size.cy}; }
    CPoint operator-(SIZE size) const { return {x - size.cx, y - size.cy}; }
    CSize operator-(POINT other) const { return {x - other.x, y - other.y}; }
    CPoint operator-() const { return {-x, -y}; }
    operator LPPOINT() { return this; }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }

    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
    void NormalizeRect();
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    bool operator==(const RECT& other) const { return ::EqualRect(this, &other); }
    bool operator!=(const RECT& other) const { return !(*this == other); }
};

// ---- Objects and exceptions ----

class CObject {
public:
    virtual ~CObject() = default;
};

// Raised as a pointer (throw new CUserException) and ended with Delete().
class CException : public CObject {
public:
    virtual void Delete() { delete this; }
};
class CMemoryException : public CException {};
// A failure the user has been told of already (a DDV message).
class CUserException : public CException {};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowUserException();

// ---- Command targets and message maps ----

class CCmdTarget;
// The id a notification is looked up by in the tables: that of the control it comes from (0
// for a tip window), or its idFrom when it names no window.
UINT AfxNotifyId(const NMHDR* header);
// Unpacks the message and calls the handler; FALSE when the handler declined it (the _EX forms).
using AFX_PMSG = BOOL (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_xxx, or WM_REFLECT_BASE + WM_xxx for a control's own notification
    UINT nCode;     // notification code of WM_COMMAND / WM_NOTIFY
    UINT nID;       // control or command id range of WM_COMMAND / WM_NOTIFY
    UINT nLastID;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// A control's notification offered to the control itself before its parent sees it.
#define WM_REFLECT_BASE 0xBC00

class CCmdTarget : public CObject {
public:
    // The handler row of a message: this class's table first, then its bases'.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
    // A command (menu, button, ...) to the table: TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* GetThisMessageMap();    \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
        using ThisClass [[maybe_unused]] = theClass;                                   \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                       \
    {0, 0, 0, 0, nullptr}};                                                     \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                \
    }

// The row's function: `self` is the object, wParam, lParam and afxResult the message's.
#define AFX_MSG_FN(...)                                                                                     \
    [](CCmdTarget* afxTarget, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam,               \
       [[maybe_unused]] LRESULT* afxResult) -> BOOL {                                                        \
        [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(afxTarget);                               \
        __VA_ARGS__                                                                                          \
    }
#define AFX_MSG_ROW(message, code, id, lastId, ...)                                                  \
    {static_cast<UINT>(message), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId), \
     AFX_MSG_FN(__VA_ARGS__)},

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, fn) AFX_MSG_ROW(WM_COMMAND, 0, id, id, self->fn(); return TRUE;)
#define ON_COMMAND_RANGE(id, lastId, fn) AFX_MSG_ROW(WM_COMMAND, 0, id, lastId, self->fn(LOWORD(wParam)); return TRUE;)
#define ON_CONTROL(code, id, fn) AFX_MSG_ROW(WM_COMMAND, code, id, id, self->fn(); return TRUE;)
#define ON_CONTROL_RANGE(code, id, lastId, fn) \
    AFX_MSG_ROW(WM_COMMAND, code, id, lastId, self->fn(LOWORD(wParam)); return TRUE;)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// WM_NOTIFY: fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, fn) \
    AFX_MSG_ROW(WM_NOTIFY, code, id, id, self->fn(reinterpret_cast<NMHDR*>(lParam), afxResult); return TRUE;)
#define ON_NOTIFY_RANGE(code, id, lastId, fn)                                                                  \
    AFX_MSG_ROW(WM_NOTIFY, code, id, lastId, self->fn(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), \
                                                      afxResult);                                               \
                return TRUE;)
// The _EX forms: BOOL fn(UINT id, NMHDR*, LRESULT*), FALSE leaves the notification unhandled
// (a tip without text). The id is the one the table was searched with (AfxNotifyId).
#define ON_NOTIFY_EX(code, id, fn) ON_NOTIFY_EX_RANGE(code, id, id, fn)
#define ON_NOTIFY_EX_RANGE(code, id, lastId, fn)                                                             \
    AFX_MSG_ROW(WM_NOTIFY, code, id, lastId,                                                                  \
                return self->fn(AfxNotifyId(reinterpret_cast<const NMHDR*>(lParam)), reinterpret_cast<NMHDR*>(lParam), \
                                afxResult);)
// A control's own notifications, before its parent: fn(NMHDR*, LRESULT*) or fn(); the _EX
// forms answer TRUE to keep the notification from the parent.
#define ON_NOTIFY_REFLECT(code, fn)                                                                         \
    AFX_MSG_ROW(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, self->fn(reinterpret_cast<NMHDR*>(lParam), afxResult); \
                return TRUE;)
#define ON_NOTIFY_REFLECT_EX(code, fn) \
    AFX_MSG_ROW(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, return self->fn(reinterpret_cast<NMHDR*>(lParam), afxResult);)
#define ON_CONTROL_REFLECT(code, fn) AFX_MSG_ROW(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, self->fn(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(code, fn) AFX_MSG_ROW(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return self->fn();)
// HBRUSH CtlColor(CDC*, UINT ctlColor) for every WM_CTLCOLOR* message; a null brush leaves the
// message to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                          \
    AFX_MSG_ROW(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                   \
                *afxResult = reinterpret_cast<LRESULT>(self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), \
                                                                      CWnd::CurrentCtlColor()));          \
                return *afxResult != 0;)
// Any message: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn) AFX_MSG_ROW(message, 0, 0, 0, *afxResult = self->fn(wParam, lParam); return TRUE;)

// Window messages with their parameters unpacked.
#define ON_WM_CREATE()                                                                                   \
    AFX_MSG_ROW(WM_CREATE, 0, 0, 0, *afxResult = self->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)); \
                return TRUE;)
#define ON_WM_DESTROY() AFX_MSG_ROW(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_MSG_ROW(WM_CLOSE, 0, 0, 0, self->OnClose(); return TRUE;)
#define ON_WM_PAINT() AFX_MSG_ROW(WM_PAINT, 0, 0, 0, self->OnPaint(); return TRUE;)
#define ON_WM_SIZE() \
    AFX_MSG_ROW(WM_SIZE, 0, 0, 0, self->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;)
#define ON_WM_SIZING()                                                                          \
    AFX_MSG_ROW(WM_SIZING, 0, 0, 0, self->OnSizing(static_cast<UINT>(wParam), reinterpret_cast<LPRECT>(lParam)); \
                return TRUE;)
#define ON_WM_MOVE() \
    AFX_MSG_ROW(WM_MOVE, 0, 0, 0, self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return TRUE;)
#define ON_WM_GETMINMAXINFO() \
    AFX_MSG_ROW(WM_GETMINMAXINFO, 0, 0, 0, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return TRUE;)
#define ON_WM_SHOWWINDOW()                                                                                   \
    AFX_MSG_ROW(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); \
                return TRUE;)
#define ON_WM_TIMER() AFX_MSG_ROW(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)); return TRUE;)
#define ON_WM_HELPINFO() \
    AFX_MSG_ROW(WM_HELP, 0, 0, 0, *afxResult = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return TRUE;)
#define ON_WM_SETFOCUS() \
    AFX_MSG_ROW(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return TRUE;)
#define ON_WM_KILLFOCUS()                                                                                  \
    AFX_MSG_ROW(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); \
                return TRUE;)
#define AFX_KEY_ROW(message, fn) \
    AFX_MSG_ROW(message, 0, 0, 0, self->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;)
#define ON_WM_KEYDOWN() AFX_KEY_ROW(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ROW(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ROW(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ROW(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_GETDLGCODE() AFX_MSG_ROW(WM_GETDLGCODE, 0, 0, 0, *afxResult = self->OnGetDlgCode(); return TRUE;)
#define AFX_MOUSE_ROW(message, fn) \
    AFX_MSG_ROW(message, 0, 0, 0, self->fn(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ROW(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ROW(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ROW(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ROW(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ROW(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ROW(WM_RBUTTONUP, OnRButtonUp)
#define AFX_SCROLL_ROW(message, fn)                                                                       \
    AFX_MSG_ROW(message, 0, 0, 0,                                                                        \
                self->fn(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)),                             \
                         reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
                return TRUE;)
#define ON_WM_HSCROLL() AFX_SCROLL_ROW(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_ROW(WM_VSCROLL, OnVScroll)
#define ON_WM_CONTEXTMENU()                                                                               \
    AFX_MSG_ROW(WM_CONTEXTMENU, 0, 0, 0,                                                                  \
                self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam)); return TRUE;)
#define ON_WM_CTLCOLOR()                                                                                  \
    AFX_MSG_ROW(WM_CTLCOLOR, 0, 0, 0,                                                                    \
                *afxResult = reinterpret_cast<LRESULT>(                                                \
                    self->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),                  \
                                     CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), CWnd::CurrentCtlColor())); \
                return TRUE;)
#define ON_WM_DRAWITEM()                                                                                   \
    AFX_MSG_ROW(WM_DRAWITEM, 0, 0, 0,                                                                      \
                self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                   \
    AFX_MSG_ROW(WM_MEASUREITEM, 0, 0, 0,                                                                      \
                self->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); \
                return TRUE;)

// Every WM_CTLCOLOR* message is looked up in the tables as WM_CTLCOLOR, with the kind in
// nCtlColor of OnCtlColor / CtlColor.
#define WM_CTLCOLOR 0x0019
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- Windows ----

// CWnd::m_nFlags.
#define WF_TOOLTIPS 0x0001       // tool tips for the child controls are on
#define WF_CONTINUEMODAL 0x0004  // the modal loop goes on
#define WF_MODALLOOP 0x0008      // a modal loop runs
// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001  // no WM_ENTERIDLE to the parent
#define MLF_NOKICKIDLE 0x0002  // no WM_KICKIDLE to the window
#define MLF_SHOWONIDLE 0x0004  // shown when the queue first runs empty
#define MSGF_DIALOGBOX 0

class CScrollBar;

// The procedure of every window a CWnd object owns.
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The next window created with a framework procedure is given to `window`; a dialog made by
// CreateDlgIndirect takes it at its first message.
void AfxHookWindowCreate(CWnd* window);
// Clears the hook; TRUE when a window took it.
BOOL AfxUnhookWindowCreate();

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    UINT m_nFlags = 0;
    int m_nModalResult = 0;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    static CWnd* FromHandle(HWND window);  // null for null
    static CWnd* FromHandlePermanent(HWND window);
    BOOL Attach(HWND window);
    HWND Detach();
    // Routes the window's messages to this object (its procedure becomes AfxWndProc).
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // ---- Messages ----
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();
    // The message being handled now (null outside a handler).
    static const MSG* GetCurrentMessage();
    // CTLCOLOR_xxx of the WM_CTLCOLOR* message being handled now.
    static UINT CurrentCtlColor();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification of this control, before its parent handles it; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Called by framework loops for every message meant for this window or a child of it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers `msg` to PreTranslateMessage of its window and every parent up to `stop`; the
    // tool tips of those windows see its mouse messages first.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    // Tool tips over the child controls: resting the mouse on a visible child with an id (not
    // a group box) shows a tip whose text the window gives on TTN_NEEDTEXTW: the notification
    // carries TTF_IDISHWND and the child's handle as its id. A window inside another with tips
    // on (a list's header) shows its parent's tip for the control it belongs to.
    BOOL EnableToolTips(BOOL enable = TRUE);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // ---- Modal loops ----
    virtual int RunModalLoop(DWORD flags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int result);
    virtual BOOL BeginModalState();
    virtual void EndModalState();

    // ---- Data exchange ----
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // ---- State ----
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    BOOL IsChild(const CWnd* window) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    CWnd* SetCapture();

    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR buffer, int bufferMax) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    int GetDlgItemText(int id, LPWSTR buffer, int bufferMax) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void MapWindowPoints(CWnd* to, LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    void CenterWindow(CWnd* alternateOwner = nullptr);

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    void SetRedraw(BOOL redraw = TRUE);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL big);
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

protected:
    virtual void PreSubclassWindow();
    // After the window's last message; the object may delete itself here.
    virtual void PostNcDestroy();

    // Handlers the ON_WM_ rows call; each does the default handling.
    int OnCreate(LPCREATESTRUCTW create);
    void OnDestroy();
    void OnClose();
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnSizing(UINT side, LPRECT rect);
    void OnMove(int x, int y);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnShowWindow(BOOL show, UINT status);
    void OnTimer(UINT_PTR id);
    BOOL OnHelpInfo(HELPINFO* info);
    void OnSetFocus(CWnd* oldWindow);
    void OnKillFocus(CWnd* newWindow);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    UINT OnGetDlgCode();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnContextMenu(CWnd* window, CPoint point);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);

    WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before the framework's

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    void FinishNcDestroy();
};

class CScrollBar : public CWnd {};

// ---- Dialogs ----

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless: the window exists (OnInitDialog done) when it returns.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);
    // Modal from an in-memory template instead of a resource.
    BOOL InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);

    // IDOK, IDCANCEL or what EndDialog was given; -1 when the template cannot be had or a
    // framework exception ended the loop.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const;

    // The modal machinery, open to dialogs that run their own loop.
    LPCWSTR m_lpszTemplateName = nullptr;  // a name, or MAKEINTRESOURCE of the id
    UINT m_nIDHelp = 0;
    LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;
    HWND m_hWndTop = nullptr;  // the top-level window PreModal disabled

    // Finds the owner of the modal dialog, disables its top-level window when that is another
    // window (m_hWndTop), hooks window creation and puts the application out of its modeless state.
    HWND PreModal();
    // Undoes PreModal: unhooks, enables m_hWndTop, the application modeless again.
    void PostModal();
    // Creates the dialog window from the template for this object; the modal loop is due
    // (WF_CONTINUEMODAL) unless OnInitDialog ended the dialog.
    BOOL CreateDlgIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent, HINSTANCE instance);
    // The template a modal run uses: the resource m_lpszTemplateName names (its handle goes to
    // `resource`, to be freed after the run) or the in-memory one; null when there is none.
    LPCDLGTEMPLATEW LoadModalTemplate(HINSTANCE& instance, HGLOBAL& resource);

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    UINT TemplateId() const;
};

// The procedure of every framework dialog: it hands the window to its CDialog at the first message.
INT_PTR CALLBACK AfxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Data exchange ----

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control `id` (a missing control is a fault of the dialog, reported and failed).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Gives the last prepared control the focus (selecting an edit's text) and raises
    // CUserException, which ends UpdateData with FALSE.
    [[noreturn]] void Fail();
    HWND LastControl() const { return m_lastControl; }

private:
    HWND m_lastControl = nullptr;
    bool m_lastIsEdit = false;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);  // the group starting at `id`; -1 none
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Loading limits the last edit's text to `maxChars`; saving refuses a longer text.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);

// ---- The application ----

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Modal framework dialogs turn the modeless state off while they run; calls nest.
    virtual void EnableModeless(BOOL enable);
    BOOL IsModeless() const { return m_disableCount == 0; }

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CString m_pszAppName;

private:
    int m_disableCount = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// A message box owned by the active window, captioned with the application's name; the
// string id form tells the user driver which string it shows (so "answer ID ..." matches).
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// ---- Basic controls ----

class CStatic : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
};

class CButton : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HICON SetIcon(HICON icon);
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void LimitText(int maxChars = 0);
    void SetLimitText(UINT maxChars);
    UINT GetLimitText() const;
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    int LineLength(int line = -1) const;
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
};

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetLBText(int index, LPWSTR buffer) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data);
    void* GetItemDataPtr(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    BOOL LimitText(int maxChars);
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int SetExtendedUI(BOOL extended = TRUE);
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    int SetDroppedWidth(UINT width);
    int GetDroppedWidth() const;
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetText(int index, LPWSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data);
    void* GetItemDataPtr(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int maxItems, int* items) const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    int GetCaretIndex() const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    int GetItemRect(int index, LPRECT rect) const;
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// ---- Menus ----

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;  // destroys a menu it holds
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return GetSafeHmenu(); }

    // A temporary object for a menu no CMenu holds; it lives until the menu is gone.
    static CMenu* FromHandle(HMENU menu);
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // From the module of AfxFindResourceHandle(name, RT_MENU).
    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCWSTR name);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR item = 0, LPCWSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR item = 0, LPCWSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR item = 0, LPCWSTR text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags);
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, LPWSTR buffer, int bufferMax, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

// ---- Drawing ----

class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override;  // deletes an object it holds
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return GetSafeHandle(); }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID out) const;
    BOOL CreateStockObject(int index);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color);
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCWSTR faceName);
    BOOL CreateFontIndirect(const LOGFONTW* font);
    int GetLogFont(LOGFONTW* font) const;
    operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT id);  // from AfxFindResourceHandle(id, RT_BITMAP)
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;  // deletes a DC it made (CreateCompatibleDC)
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return GetSafeHdc(); }
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // The previous object, as a temporary object of its kind.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    HGDIOBJ SelectObject(HGDIOBJ object);
    HGDIOBJ SelectStockObject(int index);
    int SaveDC();
    BOOL RestoreDC(int saved);

    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Polyline(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    void FillRect(LPCRECT rect, CBrush* brush);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush);
    void DrawFocusRect(LPCRECT rect);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    BOOL TextOut(int x, int y, LPCWSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    CSize GetTextExtent(LPCWSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(LPTEXTMETRICW metrics) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);

private:
    bool m_owned = false;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* window);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// ---- Common dialogs ----

class CFileDialog : public CObject {
public:
    // `filter` as the framework writes it: "Text files (*.txt)|*.txt|All files|*.*||".
    explicit CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                         CWnd* parent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    virtual INT_PTR DoModal();  // IDOK with the path, IDCANCEL

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    OPENFILENAMEW m_ofn{};

private:
    BOOL m_open;
    std::u16string m_filter;
    std::u16string m_defaultExt;
    WCHAR m_file[1024] = {};
};
