// The window system's records, shared by its sources (windows, dialogs, controls, menus,
// drawing). Not part of the platform's interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/resource.h"
#include "win/userdriver.h"
#include "win/window.h"

namespace trm::detail {

struct ClassRecord {
    std::u16string name;
    ATOM atom = 0;
    WNDCLASSEXW info{};
    bool system = false;
};

struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    bool shown = false;
};

struct DialogData {
    DLGPROC proc = nullptr;
    UINT templateId = 0;
    INT_PTR result = 0;
    bool ended = false;
    bool modal = false;
    UINT defaultId = 0;  // 0: the template's BS_DEFPUSHBUTTON
    HWND savedFocus = nullptr;
    HFONT font = nullptr;
    SIZE units{};  // the base units of the template's font; none for a dialog not made from one
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<ClassRecord> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    std::vector<HWND> children;  // z-order, top first
    RECT rect{};  // parent's client coordinates (children) or screen (top-level)
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    HMENU menu = nullptr;
    HICON icons[2] = {nullptr, nullptr};
    std::unique_ptr<WindowState> state;
    std::unique_ptr<DialogData> dialog;
    std::unique_ptr<IDriverTarget> target;
    bool shownToDriver = false;
    bool destroying = false;
    bool invalid = true;
    bool erase = true;
    bool redraw = true;
    std::shared_ptr<DisplayList> picture;
    ScrollBarState scroll[2];
};

std::shared_ptr<Window> Find(HWND window);
Window* Get(HWND window);  // null when gone

// Frame and caption sizes of the style (see win/window.h).
int FrameWidth(const Window& window);
int TopInset(const Window& window);  // frame + caption + menu bar
POINT ClientOrigin(const Window& window);  // on the screen
SIZE ClientSize(const Window& window);

// Paints the window now (erase and WM_PAINT) into its picture.
void PaintNow(HWND window);
// Sends WM_COMMAND (id, code, control) to the control's parent.
void NotifyParent(HWND control, UINT code);
// The control's id in its dialog for messages ("control 1105").
std::string ControlName(HWND control);

// Menus, drawing and the clipboard drop their handles at a platform reset.
void ResetMenus();
void ResetGdi();
void ResetClipboard();
// The dialog's driver target is told the window is gone.
void ForgetDriverWindow(Window& window);

// A font handle that the text metric knows.
FontInfo FontInfoOf(HFONT font);

}  // namespace trm::detail

namespace trm::detail {

// Posts a mouse click (or two) at the centre of the control, as the driver's actions do.
void PostClick(HWND control, UINT down, UINT up, bool twice = false);

}  // namespace trm::detail
