// A plain GIF encoder for tests and fuzz seeds: the platform only ever decodes GIF pictures, so
// whatever needs one to decode makes it here.
#pragma once

#include <vector>

#include "win/types.h"

namespace trm::test {

using GifBytes = std::vector<BYTE>;

struct GifSpec {
    int screenWidth = 0, screenHeight = 0;
    GifBytes globalRgb;  // 3 bytes a colour, a power of two of them
    int left = 0, top = 0, width = 0, height = 0;
    GifBytes localRgb;
    bool interlaced = false;
    int transparent = -1;
    GifBytes rows;  // the frame's indices row by row from the top, in display order
    int minCodeSize = 2;
};

// A GIF89a file: header, palettes, a transparent index's graphic control, a comment to be
// skipped, one image with real LZW table codes (and a clear when the table fills), the trailer.
GifBytes MakeGif(const GifSpec& spec);

// Red, green, blue and white.
const GifBytes& GifFourColours();
// A picture of those colours filling its screen, in bands and runs that fill the LZW table more
// than once when it is large.
GifSpec SamplePicture(int width, int height);

}  // namespace trm::test
