// Dialogs built from templates (the resource reader's DialogTemplate), modal and modeless,
// the dialog manager's keyboard (IsDialogMessageW) and the dialog-item helpers; and the
// bridge to the user driver: every dialog is an IDriverTarget whose actions reach its
// controls through the messages a person's action would cause.
//
// Dialog units: as on the system, a dialog's base units come from the font its template names
// (trm::DialogBaseUnits): the average width of a letter as the pictures draw it, and the font's
// height. A horizontal unit is a quarter of the first, a vertical one an eighth of the second
// (MulDiv, rounded); the 8-point shell font makes 7 x 13 pixels. A template's cx, cy size the client area; x, y place the dialog
// relative to its owner's client area (the screen without an owner), DS_CENTER centres it
// on the owner (the work area without one).
//
// The modal loop (DialogBoxParamW): pumps the queue through IsDialogMessageW until the queue
// is empty, then asks the user driver (DialogIdle with the dialog as target). An answer
// that acted pumps again; a driver that gives up (nothing scripted) ends the dialog with
// IDCANCEL, so a modal dialog never hangs.
#pragma once

#include "win/msgbox.h"
#include "win/resource.h"
#include "win/types.h"
#include "win/userdriver.h"
#include "win/window.h"



#pragma pack(push, 2)
// The head of an in-memory template of the older form (see win/resource.h for the layout);
// the extended form starts with WORD 1, WORD 0xFFFF and is taken as well.
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Dialog messages and codes.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Extra bytes of a dialog window (GetWindowLongPtrW with these indexes).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30
#define WC_DIALOG MAKEINTRESOURCEW(0x8002)  // the dialog class "#32770"

// Modeless: the dialog exists (WM_INITDIALOG done, shown when its style has WS_VISIBLE)
// when the call returns; `param` reaches WM_INITDIALOG. Null when the template is missing.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc) {
    return CreateDialogParamW(instance, templateName, parent, proc, 0);
}
// Modal: disables the owner, runs the modal loop, enables the owner, destroys the dialog and
// returns EndDialog's result; -1 when the dialog cannot be created.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
// Records the result and ends the modal loop (the dialog is hidden); for a modeless dialog
// it only records and hides.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog class's procedure: the dialog procedure first, then the defaults (WM_CLOSE as
// IDCANCEL, DM_GETDEFID/DM_SETDEFID, WM_NEXTDLGCTL, focus kept across activation).
LRESULT CALLBACK DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Tab, Shift+Tab, arrows within a group, Enter (the focused push button, else the default
// button, else IDOK), Esc (IDCANCEL); every other message for the dialog or its controls is
// translated and dispatched. TRUE when the message was the dialog's.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
int SetDlgCtrlID(HWND control, int id);  // returns the previous id
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);  // the dialog's units to pixels (trm::DialogBaseUnits)
LONG GetDialogBaseUnits();                      // the units of the system's dialog font

namespace trm {

// The driver's view of a window: any window can be one (a dialog always is). Actions name
// controls by id (a descendant of the window):
//   set ID "text"     an edit (or an editable combo): focus, the whole text replaced as typed
//                     (EN_UPDATE, EN_CHANGE); a drop-down list combo: the item of that text
//   choose ID N|"t"   combo box or list box: item N (from 0) or the item of that text, with
//                     the notifications of a person's choice
//   check ID on|off   check box, 3-state or radio: clicked until it is in that state
//   click ID          a mouse click on the control (a button: focus, BN_CLICKED)
//   dblclick ID, rclick ID   double and right click (WM_CONTEXTMENU follows a right click)
//   key NAME          a key typed to the focus window ("Enter", "Esc", "Tab", "Shift+Tab",
//                     "F1", "Down", "Ctrl+V", "A"); the loop pumps it
//   focus ID          gives the control the focus
//   close             the close box (WM_SYSCOMMAND SC_CLOSE)
//   hover ID [x,y]    the mouse moved onto the control (its centre) and resting there
//   drag ID x,y x,y   pressed, moved and released with the left button (rdrag: the right one)
//   wheel ID N        the wheel turned by N notches over the control (WM_MOUSEWHEEL)
//   picture "file"    the window's picture written as a PNG file
// "ok"/"cancel" may stand for ids 1 and 2. An action on a missing, hidden or disabled control
// fails with a message naming the dialog and the control. A control class extends the verbs
// by answering WM_TRM_DRIVERACTION (below).
IDriverTarget& DriverTargetOf(HWND window);
// Asks the driver on behalf of the window's loop (for loops other than DialogBoxParamW's).
IdleAnswer DriverIdle(HWND window, bool modal);
// Windows that are not dialogs become reachable by scripts of open modeless windows when
// shown to the driver; dialogs are shown at creation and withdrawn when destroyed.
void ShowToDriver(HWND window);
void HideFromDriver(HWND window);
// The template id the driver matches "dialog N" against; set from the resource name. A
// dialog made from an in-memory copy of template N (the framework's way) is given its id
// here, before it first waits.
void SetDialogTemplateId(HWND dialog, UINT templateId);
UINT DialogTemplateId(HWND dialog);
// The base units a dialog in the font is laid out in, as the system derives them: the average
// width of a letter of the alphabet (rounded) as the pictures draw the font, and the font's
// height; 4 horizontal and 8 vertical dialog units make one. A null font is the system's dialog
// font, as for a template without a font of its own.
SIZE DialogBaseUnits(HFONT font);
// Shows dialog `templateId` of the module as it is laid out (without its dialog procedure),
// writes its picture as a PNG file and destroys it; false when there is no such template or
// the file cannot be written.
bool PictureOfTemplate(HMODULE module, UINT templateId, const std::string& path);
// Whether EndDialog was called for the dialog, and with which result.
bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);
// Builds a dialog from a template read by the resource reader; the modeless creation path.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent, DLGPROC proc,
                              LPARAM param, UINT templateId = 0);

}  // namespace trm

// Sent to a control by a driver action aimed at it: wParam points to the trm::DriverAction,
// lParam to a std::string for the refusal. Answer 1 done, 2 refused (reason set), 0 (the
// default) not understood: the generic behaviour follows (click, dblclick, rclick: mouse
// messages at the control's centre). A private value of the stand-in, in the range of
// registered messages.
#define WM_TRM_DRIVERACTION 0xC0DE
#define TRM_ACTION_NOTUNDERSTOOD 0
#define TRM_ACTION_DONE 1
#define TRM_ACTION_REFUSED 2
