// Window placement and list layout for the settings. The window system does not give a
// window's rectangle or a list's columns yet, so nothing is read or applied: the callers keep
// their windows as they are.
#include "windowstate.h"

namespace trm {

bool ReadWindowPlacement(HWND, std::u16string&) {
    return false;
}

bool ApplyWindowPlacement(HWND, const std::u16string&) {
    return false;
}

bool ReadListLayout(HWND, std::u16string&) {
    return false;
}

bool ApplyListLayout(HWND, const std::u16string&) {
    return false;
}

}  // namespace trm
