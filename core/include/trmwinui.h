// Shared helpers over the window side of the platform: the module's resources and the buttons
// of a tool bar control. Apart from the other core headers so that units without windows of
// their own do not compile them.
#pragma once

#include "trmtypes.h"
#include "win/afxwin.h"
#include "win/commctrl.h"

// The resources of the module state in force: the caller's, once it has made its state current.
inline HINSTANCE GetModuleResourceHandle() {
    return AfxGetResourceHandle();
}

inline BYTE GetToolbarButtonStyle(HWND toolbar, INT command) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE;
    SendMessageW(toolbar, TB_GETBUTTONINFOW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info));
    return info.fsStyle;
}

inline bool IsToolbarButtonEnabled(HWND toolbar, INT command) {
    const LRESULT state = SendMessageW(toolbar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
    return (state & TBSTATE_ENABLED) != 0;
}
