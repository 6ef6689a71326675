// Window placement and list layout for the settings.
#include "windowstate.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "win/commctrl.h"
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

namespace {

// A rectangle saved on a larger screen, or written by hand, comes back no larger than the work
// area and inside it, as the system keeps a restored window in sight: a window far off the
// screen cannot be reached, and one of 90000 pixels cannot be drawn.
RECT FitToWorkArea(const RECT& r) {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The sides may lie the whole range of LONG apart.
    const long long width = std::min<long long>(static_cast<long long>(r.right) - r.left, area.right - area.left);
    const long long height = std::min<long long>(static_cast<long long>(r.bottom) - r.top, area.bottom - area.top);
    RECT fitted{};
    fitted.left = static_cast<LONG>(std::clamp<long long>(r.left, area.left, area.right - width));
    fitted.top = static_cast<LONG>(std::clamp<long long>(r.top, area.top, area.bottom - height));
    fitted.right = static_cast<LONG>(fitted.left + width);
    fitted.bottom = static_cast<LONG>(fitted.top + height);
    return fitted;
}

}  // namespace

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
    placement.rcNormalPosition = FitToWorkArea(r);
    if (show == SW_SHOWMAXIMIZED)
        placement.showCmd = SW_SHOWMAXIMIZED;
    return SetWindowPlacement(window, &placement);
}

namespace {

int ColumnCount(HWND list) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

}  // namespace

// The column widths, left to right, separated by spaces.
bool ReadListLayout(HWND list, std::u16string& text) {
    const int columns = ColumnCount(list);
    if (columns <= 0)
        return false;
    std::ostringstream out;
    for (int column = 0; column < columns; ++column)
        out << (column ? " " : "") << SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0);
    text = FromUtf8(out.str());
    return true;
}

// A layout saved for another set of columns is not applied: the list keeps its own.
bool ApplyListLayout(HWND list, const std::u16string& text) {
    const int columns = ColumnCount(list);
    std::istringstream in(ToUtf8(text));
    std::vector<int> widths;
    for (int width = 0; in >> width;)
        widths.push_back(width);
    if (!in.eof() || columns <= 0 || static_cast<int>(widths.size()) != columns)
        return false;
    for (int column = 0; column < columns; ++column)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(std::max(widths[column], 0), 0));
    return true;
}

}  // namespace trm
