// Helpers the controls share (the common controls and the basic ones): their state,
// notifications, fonts, class registration and the driver's actions. Not part of the platform's interface.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <typeinfo>

#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/resource.h"
#include "win/userdriver.h"

namespace trm::detail {

// The state of a control, made on first use and kept with the window. Asked for on every
// message: a state of exactly the type asked for is taken without the cast's search.
template <class T>
T& ControlState(HWND window) {
    trm::WindowState* kept = trm::GetWindowState(window);
    if (kept && typeid(*kept) == typeid(T))
        return *static_cast<T*>(kept);
    if (T* state = dynamic_cast<T*>(kept))
        return *state;
    auto state = std::make_unique<T>();
    T& ref = *state;
    trm::SetWindowState(window, std::move(state));
    return ref;
}

inline DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// A control class the platform registers for every module.
struct ControlClass {
    const char16_t* name;
    WNDPROC proc;
    UINT style;
};
void RegisterControlClasses(std::span<const ControlClass> classes);

// Fills the header (from, id, code) and sends WM_NOTIFY to the control's parent; its answer.
LRESULT SendNotify(HWND control, UINT code, NMHDR& header);
inline LRESULT SendNotify(HWND control, UINT code) {
    NMHDR header{};
    return SendNotify(control, code, header);
}

// A control taking (or losing) the focus: redraws its selection and tells its parent.
void FocusChanged(HWND control, bool& focused, bool gained);

// The font a control draws with: its WM_SETFONT font or the stock GUI font.
HGDIOBJ FontOrDefault(HFONT font);

// A scroll bar drawn in `place` for the range 0..max, of which `page` shows from `pos` on.
void DrawScrollBarAt(HDC dc, const RECT& place, int max, int page, int pos, bool vertical);

inline const trm::DriverAction& ActionOf(WPARAM wParam) {
    return *reinterpret_cast<const trm::DriverAction*>(wParam);
}
inline LRESULT RefuseAction(LPARAM lParam, const std::string& reason) {
    *reinterpret_cast<std::string*>(lParam) = reason;
    return TRM_ACTION_REFUSED;
}
// The refusal in the session's language.
inline LRESULT RefuseAction(LPARAM lParam, const std::string& english, const std::string& russian) {
    return RefuseAction(lParam, PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN ? russian : english);
}
// The width of a text in a font (null: the stock GUI font) with the fixed metric.
int TextWidthOfFont(const std::u16string& text, HFONT font);

// A list view's label tip for the header's caption under a point of the header.
void HeaderLabelTip(HWND list, HWND header, POINT point);

// An unquoted integer argument.
bool ArgNumber(const trm::DriverArg& arg, int& value);

// Posts a mouse click (or a double click) at a point of the control's client area, as a
// person's click arrives.
void PostClickAt(HWND control, POINT point, UINT down, UINT up, bool twice = false);

// An unquoted point "x,y" of a control's client area.
bool ArgPoint(const trm::DriverArg& arg, POINT& point);

// The innermost visible, enabled window under a point of the control's client area (a list's
// header over the list, the dialog under a disabled control); `point` becomes that window's.
HWND MouseTarget(HWND control, POINT& point);
// Moves the cursor to a point of the control and posts a mouse message there to the window
// under it, as the mouse sends it.
void PostMouseAt(HWND control, POINT point, UINT message, WPARAM keys);
// A drag with the left or right button: pressed at `from`, moved to `to` with the button held
// and released there.
void PostDragAt(HWND control, POINT from, POINT to, bool right);
// Turns the wheel over the control by notches (positive: away from the user).
void PostWheel(HWND control, int notches);

// Copies a text into a caller's buffer of `size` characters (terminated, cut to fit); the
// characters copied.
int CopyText(const std::u16string& text, LPWSTR buffer, int size);

// The window procedures of the common control classes.
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RichEditProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace trm::detail
