// Drawing internals shared by the recording DCs and the renderer.
#pragma once

#include <string>
#include <vector>

#include "win/gdi.h"

namespace trm::detail {

struct TextLine {
    std::u16string text;
    int x = 0;
    int y = 0;
    int underline = -1;  // the character a '&' prefix marks
};

// Lays a text out as DrawTextW does with the fixed metric; `height` receives its height.
std::vector<TextLine> LayoutText(std::u16string_view text, const RECT& rect, UINT format, const FontInfo& font,
                                 int& height, int& width);
int TextWidth(std::u16string_view text, const FontInfo& font);

// Paints one display-list item into the image, moved by `offset` and clipped to `clip`
// (image coordinates).
void Rasterize(Image& target, const DrawItem& item, POINT offset, const RECT& clip);

}  // namespace trm::detail
