// Uxctl, the platform's controls library ("Uxctl.dll"): the services that are not a control
// class of their own — the text input box, the hover tip of the model, the common 16 x 16
// image lists, the material chooser and the name of the layer that is not plotted. The
// controls live in vxtreelistctrl.h, vxtoolbar.h and vxftedit.h.
#pragma once

#include "tmtyp/ids.h"
#include "utb/trmstring.h"
#include "win/afxstr.h"
#include "win/window.h"

// The module of the library: its dialogs are found there.
HMODULE UxctlModule();

// The text input box: a modal box with a prompt and one edit preset with `text`. Returns 0
// when the user confirmed, `text` then holding what was typed; 1 when cancelled (text kept).
class VxInputTextWnd {
public:
    int getText(TrmStringW& text, LPCWSTR prompt, HWND owner = nullptr, LPCWSTR title = nullptr);
};

// Shows the hover tip `text` at the cursor position (screen coordinates) for the object `id`;
// the same object and text again only moves the tip. An empty text hides it. `flags` is 0.
// Each showing is recorded in the event log under the source "uxctl".
void TRM_TrackToolTip(POINT cursor, LPCWSTR text, const trmWorkID& id, DWORD flags);
// The window of the hover tip ("tooltips_class32"), null before the first tip.
HWND TrackToolTipWindow();

// The common 16 x 16 images (24-bit with mask) every plug-in may use by index; the disabled
// list holds the same pictures greyed. Built once and kept for the process.
inline constexpr int kCommonImageCount = 100;
inline constexpr int kCommonImageLocked = 17;    // a closed lock: the value is fixed
inline constexpr int kCommonImageUnlocked = 18;  // an open lock
inline constexpr int kCommonImageHelp = 99;      // the help picture
HIMAGELIST GetCommonImageList16x16();
HIMAGELIST GetCommonImageListDisabled16x16();

// The material chooser, exported as "SelectMaterialDlg": the material's name, its standard and
// its grade in and out; 0 when the user chose (the texts then hold the choice), 1 when not.
extern "C" int SelectMaterialDlg(CString* name, CString* standard, CString* grade, HWND parent);
using SelectMaterialDlgProc = int (*)(CString* name, CString* standard, CString* grade, HWND parent);

// The layer whose objects are shown but never plotted.
LPCWSTR TmGetUnplottedLayerName();
