// Shared helpers over the window side of the platform: the module's resources and the buttons
// of a tool bar control. Apart from the other core headers so that units without windows of
// their own do not compile them.
#pragma once

#include "trmtypes.h"
#include "win/afxwin.h"
#include "win/window.h"

// The resources of the module state in force: the caller's, once it has made its state current.
inline HINSTANCE GetModuleResourceHandle() {
    return AfxGetResourceHandle();
}

// What the tool bar control answers about one button, by command id.
inline constexpr UINT kTrmTbGetState = WM_USER + 18;
inline constexpr UINT kTrmTbGetButtonInfoW = WM_USER + 63;
inline constexpr DWORD kTrmTbifStyle = 0x8;
inline constexpr BYTE kTrmTbStateEnabled = 0x4;

// The button-information block of the tool bar control.
struct TrmToolbarButtonInfo {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};

static_assert(sizeof(TrmToolbarButtonInfo) == 48);

inline BYTE GetToolbarButtonStyle(HWND toolbar, INT command) {
    TrmToolbarButtonInfo info{};
    info.cbSize = sizeof info;
    info.dwMask = kTrmTbifStyle;
    SendMessageW(toolbar, kTrmTbGetButtonInfoW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info));
    return info.fsStyle;
}

inline bool IsToolbarButtonEnabled(HWND toolbar, INT command) {
    const LRESULT state = SendMessageW(toolbar, kTrmTbGetState, static_cast<WPARAM>(command), 0);
    return (state & kTrmTbStateEnabled) != 0;
}
