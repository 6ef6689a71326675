// The state of a window that the settings keep: its placement and a list's column widths, as
// the text a settings entry holds.
#pragma once

#include <string>

#include "win/types.h"

namespace trm {

bool ReadWindowPlacement(HWND window, std::u16string& text);
bool ApplyWindowPlacement(HWND window, const std::u16string& text);
bool ReadListLayout(HWND list, std::u16string& text);
bool ApplyListLayout(HWND list, const std::u16string& text);

}  // namespace trm
