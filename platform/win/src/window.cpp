// Until the window system exists there are no windows: look-ups find nothing and messages
// go nowhere.
#include "win/window.h"

HWND FindWindowW(LPCWSTR, LPCWSTR) {
    return nullptr;
}

HWND FindWindowA(LPCSTR, LPCSTR) {
    return nullptr;
}

BOOL IsWindow(HWND) {
    return FALSE;
}

LRESULT SendMessageW(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
