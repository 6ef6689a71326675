// The picture a temporary display shows in the window it is attached to.
#pragma once

#include <vector>

#include "trmgeometry.h"
#include "win/types.h"

namespace trm::detail {

// What a display shows: its kept picture on its background, and the geometry of its visible
// items (3D images, labels, curves) seen through its view.
struct DisplayScene {
    const VxImage* picture = nullptr;
    COLORREF background = 0xFFFFFF;
    TmGeMatrix3d view;
    std::vector<const trmGeomEntArray*> items;
};

// Puts the scene into the window as its bitmap (the window then draws it): the window's own
// size filled with the background, the picture centred on it, the items fitted over it. The
// bitmap it replaced is deleted. False for a window that is gone.
bool ShowPictureInWindow(HWND window, const DisplayScene& scene);

}  // namespace trm::detail
