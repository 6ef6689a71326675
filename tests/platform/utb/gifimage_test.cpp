// The GIF decoder: every pixel of large and framed pictures, refused malformed data, and GIF
// pictures of a module's raw-data resources as bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "trmtest/fixture.h"
#include "trmtest/gifencode.h"
#include "utb/gifimage.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

using Bytes = std::vector<BYTE>;
using trm::test::GifSpec;
using trm::test::MakeGif;

constexpr DWORD kOpaque = 0xFF000000;
const Bytes kFourColours = trm::test::GifFourColours();
constexpr DWORD kColours[] = {kOpaque | 0xFF0000, kOpaque | 0x00FF00, kOpaque | 0x0000FF, kOpaque | 0xFFFFFF};

// A 205 x 205 picture of the kit chooser's size.
GifSpec KitPicture() {
    return trm::test::SamplePicture(205, 205);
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
    GifSpec frameWiderThanScreen = small;
    frameWiderThanScreen.width = 4;
    frameWiderThanScreen.height = 1;
    frameWiderThanScreen.rows = {0, 1, 2, 3};
    GifSpec frameTallerThanScreen = small;
    frameTallerThanScreen.width = 2;
    frameTallerThanScreen.height = 3;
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
    for (const Bytes& bad : {MakeGif(badIndex), MakeGif(noPalette), MakeGif(badCodeSize), MakeGif(frameWiderThanScreen),
                             MakeGif(frameTallerThanScreen), badSignature, emptyScreen,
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
