// What tests ask of the texts a picture draws: the characters its font cannot show, and where
// a text item's lines are laid out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/gdi.h"

namespace trm {

// The characters of the text that the pictures cannot draw in the font (each shows as a box):
// those its font file has no glyph for, or all of them when the file is missing. Line breaks and
// tabs are laid out, not drawn, and count as present.
std::u16string MissingGlyphs(std::u16string_view text, const FontInfo& font);
// Where a text item's lines are laid out (the fixed metric's box of each line), in the item's
// coordinates; none for another kind of item.
std::vector<RECT> TextLineBoxes(const DrawItem& item);

}  // namespace trm
