// The picture of a temporary display drawn into its window: the window's own size filled with
// the display's background, the picture centred on it (cut where it is larger).
#include "displaypicture.h"

#include <algorithm>

#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

// A colour word (red in the low byte) as an opaque pixel (0xAARRGGBB).
DWORD Pixel(COLORREF colour) {
    return 0xFF000000u | (static_cast<DWORD>(GetRValue(colour)) << 16) | (static_cast<DWORD>(GetGValue(colour)) << 8) |
           GetBValue(colour);
}

trm::Image Compose(int width, int height, const VxImage& picture, COLORREF background) {
    trm::Image image;
    image.width = std::max(width, 1);
    image.height = std::max(height, 1);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, Pixel(background));
    const int left = (image.width - picture.width()) / 2;
    const int top = (image.height - picture.height()) / 2;
    for (int y = std::max(0, -top); y < picture.height() && top + y < image.height; ++y) {
        for (int x = std::max(0, -left); x < picture.width() && left + x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(top + y) * image.width + left + x] =
                picture.pixels().GetAt(y * picture.width() + x);
    }
    return image;
}

}  // namespace

namespace trm::detail {

bool ShowPictureInWindow(HWND window, const VxImage& picture, COLORREF background) {
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return false;
    const HBITMAP bitmap =
        CreateBitmapFromImage(Compose(client.right - client.left, client.bottom - client.top, picture, background));
    const auto old = reinterpret_cast<HGDIOBJ>(
        SendMessageW(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (old && old != bitmap)
        DeleteObject(old);
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

}  // namespace trm::detail
