// The common 16 x 16 image lists: pictures drawn here, one per index, so that every index a
// plug-in asks for exists. The lock pictures (17 closed, 18 open) and the help picture (99)
// are drawn as what they mean; the other indexes get a distinct coloured tile each.
#include <algorithm>

#include "uxctl/uxctl.h"
#include "win/commctrl.h"
#include "win/eventlog.h"
#include "win/gdi.h"

namespace {

constexpr int kSize = 16;
constexpr DWORD kClear = 0x00000000;

HIMAGELIST gNormal = nullptr;
HIMAGELIST gDisabled = nullptr;

const bool gResetHooked = (trm::AddResetHook([] { gNormal = gDisabled = nullptr; }), true);

DWORD Opaque(DWORD rgb) {
    return 0xFF000000u | rgb;
}

void Fill(trm::Image& image, int left, int top, int right, int bottom, DWORD color) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            image.pixels[static_cast<std::size_t>(y) * kSize + x] = color;
}

void DrawLock(trm::Image& image, bool closed) {
    const DWORD metal = Opaque(0x505050);
    const DWORD body = Opaque(0xD4A017);
    const int shackleLeft = closed ? 4 : 8;
    Fill(image, shackleLeft, 1, shackleLeft + 8, 3, metal);
    Fill(image, shackleLeft, 1, shackleLeft + 2, 8, metal);
    Fill(image, shackleLeft + 6, 1, shackleLeft + 8, closed ? 8 : 5, metal);
    Fill(image, 2, 7, 14, 15, body);
    Fill(image, 7, 9, 9, 13, metal);
}

void DrawHelp(trm::Image& image) {
    const DWORD blue = Opaque(0x1F5FBF);
    const DWORD white = Opaque(0xFFFFFF);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 56.0)
                image.pixels[static_cast<std::size_t>(y) * kSize + x] = blue;
    Fill(image, 5, 3, 11, 5, white);
    Fill(image, 9, 5, 11, 8, white);
    Fill(image, 7, 7, 9, 10, white);
    Fill(image, 7, 11, 9, 13, white);
}

// A tile whose colour and inner mark follow the index, so that neighbouring images differ.
void DrawTile(trm::Image& image, int index) {
    const DWORD color = Opaque(static_cast<DWORD>(((index * 53) % 200 + 40) << 16 | ((index * 97) % 200 + 40) << 8 |
                                                  ((index * 151) % 200 + 40)));
    Fill(image, 1, 1, 15, 15, color);
    const int mark = 3 + index % 8;
    Fill(image, mark, 4, mark + 2, 12, Opaque(0xFFFFFF));
}

trm::Image Picture(int index) {
    trm::Image image{kSize, kSize, std::vector<DWORD>(kSize * kSize, kClear)};
    if (index == kCommonImageLocked || index == kCommonImageUnlocked)
        DrawLock(image, index == kCommonImageLocked);
    else if (index == kCommonImageHelp)
        DrawHelp(image);
    else
        DrawTile(image, index);
    return image;
}

// The disabled look: grey of the same brightness, lightened.
trm::Image Greyed(trm::Image image) {
    for (DWORD& pixel : image.pixels) {
        if ((pixel >> 24) == 0)
            continue;
        const DWORD grey = ((pixel >> 16 & 0xFF) * 30 + (pixel >> 8 & 0xFF) * 59 + (pixel & 0xFF) * 11) / 100;
        const DWORD light = std::min<DWORD>(255, 128 + grey / 2);
        pixel = 0xFF000000u | light << 16 | light << 8 | light;
    }
    return image;
}

HIMAGELIST Build(bool disabled) {
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, kCommonImageCount, 1);
    for (int i = 0; i < kCommonImageCount; ++i) {
        HICON icon = CreateIconFromImage(disabled ? Greyed(Picture(i)) : Picture(i));
        ImageList_AddIcon(list, icon);
        DestroyIcon(icon);
    }
    return list;
}

}  // namespace

HIMAGELIST GetCommonImageList16x16() {
    if (!gNormal)
        gNormal = Build(false);
    return gNormal;
}

HIMAGELIST GetCommonImageListDisabled16x16() {
    if (!gDisabled)
        gDisabled = Build(true);
    return gDisabled;
}
