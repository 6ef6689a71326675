// Reference pictures: reading PNG files back, comparing pictures with a tolerance, and writing
// the new picture beside its reference.
#include "trmtest/picturereference.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace trm::test {

namespace {

// A channel may differ this much (font smoothing, rounding of a projection) ...
constexpr int kChannelTolerance = 48;
// ... and this share of the pixels may differ more.
constexpr double kPixelTolerance = 0.002;

// The caller makes sure that four bytes remain. The first byte is widened to unsigned before its
// shift, because a value above 127 would otherwise run into the sign bit of an int.
std::uint32_t Be32(const std::vector<BYTE>& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
}

// Picks whichever of left, up and corner lies nearest to left + up - corner. For 10, 20, 10 the
// estimate is 20, so up wins. Ties go to left, then up; PNG fixes that order, and another one
// would decode wrong bytes.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters in place; false for an unknown filter.
bool Unfilter(std::vector<BYTE>& raw, int width, int height, int channels) {
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        // Each row is preceded by its filter byte, hence stride + 1 here and the offsets of 1
        // below.
        BYTE* row = raw.data() + y * (stride + 1);
        // Rows are undone from top to bottom, so the row above already holds its final values, as
        // the filters require. The first row takes zeros instead.
        const BYTE* above = y > 0 ? row - (stride + 1) : nullptr;
        const BYTE filter = row[0];
        for (std::size_t x = 0; x < stride; ++x) {
            // The left neighbour is the same channel of the previous pixel, so it lies channels
            // bytes back, not one.
            const int left = x >= static_cast<std::size_t>(channels) ? row[1 + x - channels] : 0;
            const int up = above ? above[1 + x] : 0;
            const int corner = above && x >= static_cast<std::size_t>(channels) ? above[1 + x - channels] : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = left; break;
            case 2: add = up; break;
            case 3: add = (left + up) / 2; break;
            case 4: add = Paeth(left, up, corner); break;
            default: return false;
            }
            // The sum wraps at 256, as the filters are defined: 250 + 10 is stored as 4.
            row[1 + x] = static_cast<BYTE>(row[1 + x] + add);
        }
    }
    return true;
}

// Walks the chunks, joins the compressed data, inflates it and undoes the filters. The image is
// written only after the last check, so a failed read leaves it as it was.
bool Decode(const std::vector<BYTE>& bytes, Image& image) {
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) plus a whole IHDR chunk (25).
    if (bytes.size() < 33 || std::memcmp(bytes.data(), signature, 8) != 0)
        return false;
    int width = 0, height = 0, channels = 0;
    std::vector<BYTE> packed;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = Be32(bytes, at);
        // The 12 bytes around a chunk's data are its length, type and checksum; a chunk that
        // claims more than the file holds ends the read.
        if (at + 12 + length > bytes.size())
            return false;
        const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
        const BYTE* data = bytes.data() + at + 8;
        if (type == "IHDR") {
            width = static_cast<int>(Be32(bytes, at + 8));
            height = static_cast<int>(Be32(bytes, at + 12));
            // Takes only 8-bit RGB (colour type 2) or RGBA (6) without interlacing; anything else
            // is refused.
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
            if (data[8] != 8 || channels == 0 || data[12] != 0)
                return false;
        } else if (type == "IDAT") {
            // The IDAT chunks together carry one zlib stream, cut at arbitrary places, so they are
            // joined before being inflated.
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    // Catches a file without an IHDR as well as zero sizes.
    if (width <= 0 || height <= 0)
        return false;
    std::vector<BYTE> raw((static_cast<std::size_t>(width) * channels + 1) * height);
    uLongf size = static_cast<uLongf>(raw.size());
    // The inflated data must fill the buffer exactly, since Unfilter walks all rows of it without
    // checking again.
    if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != raw.size() ||
        !Unfilter(raw, width, height, channels))
        return false;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = raw.data() + y * (static_cast<std::size_t>(width) * channels + 1) + 1;
        for (int x = 0; x < width; ++x) {
            const BYTE* p = row + x * channels;
            // Alpha is dropped and each pixel made opaque, with red in bits 16 to 23 and blue
            // lowest.
            image.pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
        }
    }
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The buffer iterators leave the stream's state alone, so a file that could not be opened
    // still shows its failure here.
    return in.good() || in.eof() ? Decode(bytes, image) : false;
}

std::size_t DifferingPixels(const Image& a, const Image& b) {
    // Pictures of different sizes count as wholly different, which is always above the share that
    // ExpectReferencePicture allows.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.pixels.size(), b.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        // Compares the three colour channels and leaves alpha out. A difference of 48 passes and
        // 49 counts, once per pixel however many channels are off.
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF)) >
                kChannelTolerance) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

void ExpectReferencePicture(const Image& picture, const std::string& folder, const std::string& name) {
    ASSERT_GT(picture.width, 0) << name << ": nothing is drawn";
    const std::string reference = folder + "/" + name + ".png";
    const std::string fresh = folder + "/" + name + ".new.png";
    const char* update = std::getenv("TRM_UPDATE_PICTURES");
    std::filesystem::create_directories(folder);
    // In update mode the picture becomes the reference without any comparison, so the test passes
    // whatever was drawn.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(picture, reference)) << reference;
        std::filesystem::remove(fresh);
        return;
    }
    Image kept;
    const bool read = ReadPng(reference, kept);
    const std::size_t differing = read ? DifferingPixels(picture, kept) : picture.pixels.size();
    // A picture of 5000 pixels may have 10 that differ; the 11th fails it. An unreadable reference
    // fails whatever the count.
    if (read && static_cast<double>(differing) <= kPixelTolerance * static_cast<double>(picture.pixels.size())) {
        // Removes the picture left by an earlier failure, so that a .new.png stands only beside a
        // reference that did not match; removing a file that does not exist is no error.
        std::filesystem::remove(fresh);
        return;
    }
    WritePng(picture, fresh);
    ADD_FAILURE() << "the picture " << name << " differs from its reference " << reference << " ("
                  << (read ? std::to_string(differing) + " pixels of " + std::to_string(picture.pixels.size())
                           : std::string("no reference could be read"))
                  << "); the new one is " << fresh
                  << ": look at it, and when it is right, run the test with TRM_UPDATE_PICTURES=1";
}

}  // namespace trm::test
