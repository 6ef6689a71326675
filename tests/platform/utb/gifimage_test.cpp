#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "trmtest/fixture.h"
#include "utb/gifimage.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

using Bytes = std::vector<BYTE>;

// LSB-first packing of variable-width codes, as GIF stores them.
class BitWriter {
public:
    void Put(int code, int bits) {
        for (int i = 0; i < bits; ++i, ++m_bits) {
            if (m_bits % 8 == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<BYTE>(((code >> i) & 1) << (m_bits % 8));
        }
    }
    const Bytes& BytesOut() const { return m_bytes; }

private:
    Bytes m_bytes;
    int m_bits = 0;
};

// A plain LZW encoder, enough to give the decoder real table codes (and the case of a code
// that is defined by its own use) and a clear when the table fills.
Bytes Lzw(const Bytes& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    BitWriter out;
    std::map<std::pair<int, int>, int> table;
    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    auto reset = [&] {
        table.clear();
        codeSize = minCodeSize + 1;
        next = clear + 2;
    };
    out.Put(clear, codeSize);
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        if (auto found = table.find({prefix, k}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.Put(prefix, codeSize);
        if (next < 4096) {
            table[{prefix, k}] = next;
            if (next++ == (1 << codeSize))
                ++codeSize;
        } else {
            out.Put(clear, codeSize);
            reset();
        }
        prefix = k;
    }
    out.Put(prefix, codeSize);
    out.Put(clear + 1, codeSize);
    return out.BytesOut();
}

void PutWord(Bytes& out, int value) {
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void PutSubBlocks(Bytes& out, const Bytes& data) {
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<BYTE>(length));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
    }
    out.push_back(0);
}

struct GifSpec {
    int screenWidth = 0, screenHeight = 0;
    Bytes globalRgb;  // 3 bytes a colour, a power of two of them
    int left = 0, top = 0, width = 0, height = 0;
    Bytes localRgb;
    bool interlaced = false;
    int transparent = -1;
    Bytes rows;  // the frame's indices row by row from the top, in display order
    int minCodeSize = 2;
};

int TableBits(const Bytes& rgb) {
    int bits = 0;
    while ((2 << bits) * 3 < static_cast<int>(rgb.size()))
        ++bits;
    return bits;
}

Bytes InterlaceOrder(const GifSpec& spec) {
    Bytes ordered;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int row = start; row < spec.height; row += step)
            ordered.insert(ordered.end(), spec.rows.begin() + row * spec.width,
                           spec.rows.begin() + (row + 1) * spec.width);
    return ordered;
}

Bytes MakeGif(const GifSpec& spec) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(gif, spec.screenWidth);
    PutWord(gif, spec.screenHeight);
    gif.push_back(spec.globalRgb.empty() ? 0 : static_cast<BYTE>(0x80 | TableBits(spec.globalRgb)));
    gif.insert(gif.end(), {0, 0});
    gif.insert(gif.end(), spec.globalRgb.begin(), spec.globalRgb.end());
    if (spec.transparent >= 0)
        gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<BYTE>(spec.transparent), 0});
    gif.insert(gif.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});  // a comment to be skipped
    gif.push_back(0x2C);
    PutWord(gif, spec.left);
    PutWord(gif, spec.top);
    PutWord(gif, spec.width);
    PutWord(gif, spec.height);
    BYTE packed = spec.interlaced ? 0x40 : 0;
    if (!spec.localRgb.empty())
        packed |= static_cast<BYTE>(0x80 | TableBits(spec.localRgb));
    gif.push_back(packed);
    gif.insert(gif.end(), spec.localRgb.begin(), spec.localRgb.end());
    gif.push_back(static_cast<BYTE>(spec.minCodeSize));
    PutSubBlocks(gif, Lzw(spec.interlaced ? InterlaceOrder(spec) : spec.rows, spec.minCodeSize));
    gif.push_back(0x3B);
    return gif;
}

constexpr DWORD kOpaque = 0xFF000000;
const Bytes kFourColours = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr DWORD kColours[] = {kOpaque | 0xFF0000, kOpaque | 0x00FF00, kOpaque | 0x0000FF, kOpaque | 0xFFFFFF};

// A 205 x 205 picture of the kit chooser's size: bands and runs that fill the LZW table more
// than once.
GifSpec KitPicture() {
    GifSpec spec;
    spec.screenWidth = spec.width = 205;
    spec.screenHeight = spec.height = 205;
    spec.globalRgb = kFourColours;
    for (int y = 0; y < 205; ++y)
        for (int x = 0; x < 205; ++x)
            spec.rows.push_back(static_cast<BYTE>((x / 7 + y / 5 + (x * y) % 3) % 4));
    return spec;
}

TEST(GifDecode, DecodesEveryPixelOfALargeImage) {
    const GifSpec spec = KitPicture();
    const Bytes gif = MakeGif(spec);
    trm::Image image;
    ASSERT_TRUE(trm::DecodeGif(gif.data(), gif.size(), image));
    ASSERT_EQ(image.width, 205);
    ASSERT_EQ(image.height, 205);
    for (int y = 0; y < 205; ++y)
        for (int x = 0; x < 205; ++x)
            ASSERT_EQ(image.At(x, y), kColours[spec.rows[static_cast<std::size_t>(y) * 205 + x]]) << x << "," << y;
}

TEST(GifDecode, LocalPaletteInterlaceTransparencyAndOffset) {
    GifSpec spec;
    spec.screenWidth = 6;
    spec.screenHeight = 12;
    spec.globalRgb = kFourColours;
    spec.localRgb = {1, 2, 3, 4, 5, 6};  // two colours: replaces the global palette
    spec.left = 1;
    spec.top = 1;
    spec.width = 4;
    spec.height = 10;
    spec.interlaced = true;
    spec.transparent = 1;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            spec.rows.push_back(static_cast<BYTE>(y == x ? 1 : 0));
    const Bytes gif = MakeGif(spec);
    trm::Image image;
    ASSERT_TRUE(trm::DecodeGif(gif.data(), gif.size(), image));
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inFrame = x >= 1 && x < 5 && y >= 1 && y < 11;
            const bool transparent = !inFrame || (x - 1) == (y - 1);
            EXPECT_EQ(image.At(x, y), transparent ? 0u : kOpaque | 0x010203) << x << "," << y;
        }
    }
}

// Every cut of a good file and each kind of bad content is refused; under the sanitizers this
// also shows that nothing is read past the data.
TEST(GifDecode, RefusesMalformedData) {
    GifSpec small;
    small.screenWidth = small.width = 3;
    small.screenHeight = small.height = 2;
    small.globalRgb = kFourColours;
    small.rows = {0, 1, 2, 3, 2, 1};
    const Bytes good = MakeGif(small);
    trm::Image image;
    for (std::size_t length = 0; length + 1 < good.size(); ++length) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
        EXPECT_FALSE(trm::DecodeGif(cut.data(), cut.size(), image)) << length;
    }

    GifSpec badIndex = small;
    badIndex.globalRgb.resize(6);  // two colours, yet indices up to 3
    GifSpec noPalette = small;
    noPalette.globalRgb.clear();
    GifSpec badCodeSize = small;
    badCodeSize.minCodeSize = 12;
    Bytes badSignature = good;
    badSignature[3] = '7';
    badSignature[4] = '0';
    Bytes emptyScreen = good;
    emptyScreen[6] = emptyScreen[7] = 0;
    Bytes firstCodeNotLiteral = good;
    // Header and palette, the comment, the image descriptor: then the minimum code size, the
    // first block's length and the first LZW byte.
    const std::size_t codeSizeAt = 13 + 12 + 7 + 10;
    ASSERT_EQ(good[codeSizeAt], 2);
    firstCodeNotLiteral[codeSizeAt + 2] = 0x3C;  // clear (4), then 7, not yet in the table
    for (const Bytes& bad : {MakeGif(badIndex), MakeGif(noPalette), MakeGif(badCodeSize), badSignature, emptyScreen,
                             firstCodeNotLiteral, Bytes{0x3B}}) {
        EXPECT_FALSE(trm::DecodeGif(bad.data(), bad.size(), image));
    }
    EXPECT_FALSE(trm::DecodeGif(nullptr, 100, image));
}

// The test program's raw-data resource 1620 holds a generated picture; 1621 holds no GIF.
class GifResourceTest : public trm::test::PlatformTest {
protected:
    static HMODULE Module() {
        static const char anchor = 0;
        static const Bytes picture = MakeGif(KitPicture());
        static const Bytes notGif = {'n', 'o', 't', 0};
        static const trm::ResourceEntry entries[] = {
            {nullptr, 10, nullptr, 1620, 0x0409, picture.data(), static_cast<std::uint32_t>(picture.size())},
            {nullptr, 10, nullptr, 1621, 0x0409, notGif.data(), static_cast<std::uint32_t>(notGif.size())},
        };
        static const trm::ResourceTable table{2, entries};
        HMODULE module = trm::RegisterPlatformModule(u"GifTest.dll", &anchor, {});
        trm::RegisterModuleResources(u"GifTest.dll", &table);
        return module;
    }
};

TEST_F(GifResourceTest, LoadsRawDataAsBitmap) {
    HBITMAP bitmap = TrmLoadGifBitmap(Module(), 1620);
    ASSERT_NE(bitmap, nullptr);
    const trm::Image* image = trm::ImageOf(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 205);
    EXPECT_EQ(image->height, 205);
    EXPECT_EQ(image->At(0, 0), kColours[0]);
    DeleteObject(bitmap);

    EXPECT_EQ(TrmLoadGifBitmap(Module(), 1621), nullptr);
    EXPECT_EQ(TrmLoadGifBitmap(Module(), 1622), nullptr);
}

}  // namespace
