// GIF pictures kept in a module's raw-data (RT_RCDATA) resources, loaded as bitmaps.
#pragma once

#include <cstddef>

#include "win/gdi.h"
#include "win/types.h"

// The first image of the GIF in raw-data resource `id` of `module` as a bitmap of the GIF's
// screen size; null when the resource is missing or is not a GIF that reads whole.
HBITMAP TrmLoadGifBitmap(HINSTANCE module, UINT id);

namespace trm {

// Decodes the first image of a GIF (87a or 89a; global or local palette, interlaced or not,
// a transparent index of its graphic control) onto a canvas of the screen size: pixels the
// image does not cover and transparent ones have alpha 0. False, without reading past
// `size`, for data that is not such a GIF, is cut short, holds a code or colour index out
// of range, or has a screen over 16M pixels or a frame wider or taller than its screen.
bool DecodeGif(const void* data, std::size_t size, Image& out);

}  // namespace trm
