// Top-level windows as far as the debug-monitor client looks for them. The window system
// grows this header; until then no window exists.
#pragma once

#include "win/types.h"

// The top-level window of a class (and title, when given), or null.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL IsWindow(HWND window);
// Dispatches at once to the window's procedure; 0 for a handle that names no window.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
