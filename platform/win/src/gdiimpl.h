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

// The ink of one laid-out line of text: coverage 0..255 per pixel, from `left`, `top` relative
// to the line's box (its left edge and its top), a little larger than the box for overhangs.
struct TextMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<BYTE> coverage;  // row by row
    std::vector<int> starts;     // where each character begins, from the box's left; then the end
};
// Rasterizes a line in the face, size and weight of the font, fitted into `boxWidth` pixels
// (the width the fixed metric gave it) and aligned in it as DT_CENTER or DT_RIGHT say.
TextMask MaskLine(std::u16string_view text, const FontInfo& font, int boxWidth, UINT format);

// The width of the letters A to Z and a to z in a row as the pictures draw them (the font's
// glyphs at its size, whole pixels each), or as the fixed metric lays them out without the font.
int AlphabetWidth(const FontInfo& font);

// Paints one display-list item into the image, moved by `offset` and clipped to `clip`
// (image coordinates).
void Rasterize(Image& target, const DrawItem& item, POINT offset, const RECT& clip);

}  // namespace trm::detail
