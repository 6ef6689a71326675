// Reference pictures: for the few pictures whose geometry is the point (a route with its bends, a
// gear table, a placed specification sheet), a reviewed PNG kept beside the tests that a new
// picture must match within a small tolerance.
//
// On a difference the test fails naming the reference and writes the new picture beside it as
// <name>.new.png for review. Running the tests with TRM_UPDATE_PICTURES=1 makes every compared
// picture the new reference instead (see README).
#pragma once

#include <string>

#include "win/gdi.h"

namespace trm::test {

// Reads an 8-bit RGB or RGBA PNG file (as WritePng writes them); false for anything else.
bool ReadPng(const std::string& path, Image& image);
// How many pixels differ by more than the tolerance in any channel; every pixel when the sizes
// differ.
std::size_t DifferingPixels(const Image& a, const Image& b);
// Compares the picture with <folder>/<name>.png (see above).
void ExpectReferencePicture(const Image& picture, const std::string& folder, const std::string& name);

}  // namespace trm::test
