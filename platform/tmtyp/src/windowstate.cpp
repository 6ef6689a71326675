// Window placement and list layout for the settings.
#include "windowstate.h"

#include <sstream>

#include "win/text.h"
#include "win/window.h"

namespace trm {

// "left top right bottom show": the normal rectangle and the show command.
bool ReadWindowPlacement(HWND window, std::u16string& text) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return false;
    const RECT& r = placement.rcNormalPosition;
    std::ostringstream out;
    out << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << ' ' << placement.showCmd;
    text = FromUtf8(out.str());
    return true;
}

// Only a maximised state comes back with the rectangle: a window saved while hidden or
// minimised must not come back out of sight.
bool ApplyWindowPlacement(HWND window, const std::u16string& text) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return false;
    std::istringstream in(ToUtf8(text));
    RECT r{};
    UINT show = 0;
    if (!(in >> r.left >> r.top >> r.right >> r.bottom >> show) || !(in >> std::ws).eof())
        return false;
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    placement.rcNormalPosition = r;
    if (show == SW_SHOWMAXIMIZED)
        placement.showCmd = SW_SHOWMAXIMIZED;
    return SetWindowPlacement(window, &placement);
}

// The window system has no list-view columns yet: nothing is read or applied, and the list
// keeps the layout its dialog gave it.
bool ReadListLayout(HWND, std::u16string&) {
    return false;
}

bool ApplyListLayout(HWND, const std::u16string&) {
    return false;
}

}  // namespace trm
