// What a script's "picture" of a window is shown to besides its file: a test looks at what the
// picture shows as it is taken.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

namespace trm {

// Shown each window whose picture a script's "picture" writes, as it is written (a dialog
// template's picture too); none after a platform reset.
void SetPictureObserver(std::function<void(HWND window, const std::string& path)> observer);

}  // namespace trm
