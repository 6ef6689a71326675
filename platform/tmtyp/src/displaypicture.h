// The picture a temporary display shows in the window it is attached to.
#pragma once

#include "trmgeometry.h"
#include "win/types.h"

namespace trm::detail {

// Puts the picture, centred on the background colour, into the window as its bitmap (the
// window then draws it); the bitmap it replaced is deleted. False for a window that is gone.
bool ShowPictureInWindow(HWND window, const VxImage& picture, COLORREF background);

}  // namespace trm::detail
