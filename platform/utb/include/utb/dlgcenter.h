// The dialog control centre: dialogs hand their window and template id to it when they open.
// It lays the window's controls out where the template placed them and then sends
// kSmartDlgLaidOut to the dialog, which places whatever it sizes itself. Every call is logged
// to the event list (source "dlgcenter"). The option values are kept as given in the log; the
// layout does not depend on them or on the script group.
#pragma once

#include "win/types.h"

// Sent to a dialog (wParam and lParam 0) after its controls were laid out.
inline constexpr UINT kSmartDlgLaidOut = 0x5075;
// Placement query: the left edge (client x) of an objects tree shown beside the dialog's controls.
inline constexpr DWORD kSmartDlgTreeLeft = 0x0F000000;

class TrmSmartDlgCenter {
public:
    // S_OK after laying out; E_INVALIDARG for a handle that is not a window, E_FAIL when the
    // activation was made to fail. A null script group means none.
    HRESULT activateDialog(HWND dialog, UINT templateId, INT option1, LPCWSTR scriptGroup, INT option2,
                           INT option3, INT option4);
    HRESULT activateDialog(HWND dialog, UINT templateId, LPCWSTR scriptGroup = nullptr);

    // Binds the window to a script group (null: none) and lays it out; results as for activation,
    // which a test cannot make fail here.
    HRESULT bindScriptGroup(HWND dialog, UINT templateId, INT option1, INT option2, INT option3,
                            LPCWSTR scriptGroup, INT option4, INT option5, INT option6, INT option7);
    HRESULT bindScriptGroup(HWND dialog, UINT templateId, INT option1, INT option2, INT option3,
                            LPCWSTR scriptGroup, INT option4, INT option5, INT option6);
    // The binding with two further options.
    HRESULT bindScriptGroupEx(HWND dialog, UINT templateId, INT option1, INT option2, INT option3,
                              LPCWSTR scriptGroup, INT option4, INT option5, INT option6, INT extra1, INT extra2);

    // kSmartDlgTreeLeft: the left edge of the leftmost control of the dialog's template (the
    // template id the dialog was created from), in pixels; 0 without a template. Other queries: 0.
    INT getPlacement(DWORD query, HWND dialog);
};

extern TrmSmartDlgCenter* gpSmartDlgCenter;

namespace trm {

// Makes every activation fail (E_FAIL) until cleared or the platform is reset.
void FailSmartDlgActivation(bool fail);

}  // namespace trm
