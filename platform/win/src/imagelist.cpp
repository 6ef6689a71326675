// Image lists: rows of equal-sized pictures kept as pixels (transparent where the mask says
// so), drawn into any DC; and the one drag image of the process.
#include <algorithm>
#include <utility>
#include <map>
#include <memory>

#include "win/commctrl.h"
#include "win/eventlog.h"

namespace {

// One list: its pictures all have the size width by height, and a pixel whose top byte is zero is
// transparent.
struct ImageList {
    int width = 16;
    int height = 16;
    UINT flags = 0;
    int grow = 1;
    std::vector<trm::Image> images;
    // CLR_NONE leaves transparent pixels transparent; another colour fills them in ImageList_Draw
    // unless ILD_TRANSPARENT is given.
    COLORREF background = CLR_NONE;
    // Slots 1 to 15 hold indexes of pictures in this same list; slot 0 is not used, because an
    // overlay number of 0 means no overlay.
    int overlays[16] = {};
};

// Owns all lists. Handles are map keys and not pointers, so a stale or invented one is found
// missing instead of being dereferenced.
struct Registry {
    std::map<HIMAGELIST, std::unique_ptr<ImageList>> lists;
    // Raised by 0x10 before each use, so the first handle is 0x7A010.
    ULONG_PTR next = 0x7A000;
    trm::DragImageState drag;
    HIMAGELIST dragList = nullptr;
};

// A function-local static is built on first use, so code that runs during static initialisation
// can already call it.
Registry& R() {
    static Registry registry;
    return registry;
}

// Registered during static initialisation. The reset drops all lists and the drag, and numbering
// starts over, so earlier handle values are given out again.
const bool gResetHooked = (trm::AddResetHook([] { R() = Registry(); }), true);

ImageList* ListOf(HIMAGELIST handle) {
    auto found = R().lists.find(handle);
    return found == R().lists.end() ? nullptr : found->second.get();
}

HIMAGELIST AddList(std::unique_ptr<ImageList> list) {
    auto handle = reinterpret_cast<HIMAGELIST>(R().next += 0x10);
    R().lists[handle] = std::move(list);
    return handle;
}

// A COLORREF has red in its low byte, while a pixel has blue there, so the two swap places and the
// top byte becomes opaque. RGB(255, 128, 0), which is 0x000080FF, gives 0xFFFF8000.
DWORD ToPixel(COLORREF color) {
    return 0xFF000000u | (static_cast<DWORD>(GetRValue(color)) << 16) | (static_cast<DWORD>(GetGValue(color)) << 8) |
           GetBValue(color);
}

bool SameColour(DWORD pixel, COLORREF color) {
    return (pixel & 0xFFFFFFu) == (ToPixel(color) & 0xFFFFFFu);
}

// Cuts a strip into images of the list's size; a pixel the predicate marks becomes transparent.
template <class Transparent>
int AddStrip(ImageList& list, const trm::Image& strip, Transparent transparent) {
    if (strip.width < list.width || strip.height < 1)
        return -1;
    const int first = static_cast<int>(list.images.size());
    // A remainder narrower than one picture is dropped: a strip 50 wide in a list of width 16
    // gives three pictures and ignores 2 columns.
    for (int left = 0; left + list.width <= strip.width; left += list.width) {
        trm::Image image;
        image.width = list.width;
        image.height = list.height;
        // Starts fully transparent, so the rows that a shorter strip does not reach stay that way.
        image.pixels.assign(static_cast<std::size_t>(list.width) * list.height, 0);
        for (int y = 0; y < std::min(list.height, strip.height); ++y) {
            for (int x = 0; x < list.width; ++x) {
                // The strip's own alpha is ignored: a bitmap whose top byte is 0 would otherwise
                // vanish entirely. Transparency comes from the predicate alone, and only in lists
                // created with ILC_MASK.
                DWORD pixel = strip.At(left + x, y) | 0xFF000000u;
                if ((list.flags & ILC_MASK) && transparent(left + x, y, pixel))
                    pixel = 0;
                image.pixels[static_cast<std::size_t>(y) * list.width + x] = pixel;
            }
        }
        list.images.push_back(std::move(image));
    }
    return first;
}

// Averages each colour channel with the given colour, so 200 and 100 give 150, and skips
// transparent pixels to keep the picture's outline. It works on its own copy, which leaves the
// stored picture unchanged.
trm::Image Blend(trm::Image image, COLORREF color) {
    const DWORD with = ToPixel(color);
    for (DWORD& pixel : image.pixels) {
        if (!(pixel >> 24))
            continue;
        DWORD mixed = 0xFF000000u;
        for (int shift : {0, 8, 16})
            mixed |= ((((pixel >> shift) & 0xFF) + ((with >> shift) & 0xFF)) / 2) << shift;
        pixel = mixed;
    }
    return image;
}

// Copies the non-transparent pixels of the top picture by plain index, which lines up because both
// pictures come from one list and share its width.
void Overlay(trm::Image& image, const trm::Image& top) {
    for (std::size_t i = 0; i < image.pixels.size() && i < top.pixels.size(); ++i) {
        if (top.pixels[i] >> 24)
            image.pixels[i] = top.pixels[i];
    }
}

// Draws through a temporary icon, which carries the transparency to DrawIconEx and must be
// destroyed here.
void Paint(HDC dc, int x, int y, const trm::Image& image) {
    HICON icon = trm::CreateIconFromImage(image);
    DrawIconEx(dc, x, y, icon, image.width, image.height, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto list = std::make_unique<ImageList>();
    list->width = width;
    list->height = height;
    list->flags = flags;
    list->grow = std::max(grow, 1);
    // The initial count just reserves room; the list still starts with no pictures.
    list->images.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    return AddList(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
    // A drag that shows this list is ended first, so the drag state does not keep a handle to a
    // list that is gone.
    if (R().dragList == handle)
        ImageList_EndDrag();
    return R().lists.erase(handle) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    ImageList* list = ListOf(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST handle, UINT count) {
    ImageList* list = ListOf(handle);
    if (!list)
        return FALSE;
    trm::Image blank;
    blank.width = list->width;
    blank.height = list->height;
    blank.pixels.assign(static_cast<std::size_t>(list->width) * list->height, 0);
    // Growing adds fully transparent pictures that ImageList_ReplaceIcon can fill later; shrinking
    // drops pictures from the end.
    list->images.resize(count, blank);
    return TRUE;
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
    ImageList* list = ListOf(handle);
    const trm::Image* pixels = trm::ImageOf(image);
    if (!list || !pixels)
        return -1;
    const trm::Image* maskPixels = trm::ImageOf(mask);
    // White in the mask means transparent. Pixels outside a smaller mask, or with no mask at all,
    // stay opaque.
    return AddStrip(*list, *pixels, [&](int x, int y, DWORD) {
        return maskPixels && x < maskPixels->width && y < maskPixels->height &&
               (maskPixels->At(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    });
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor) {
    ImageList* list = ListOf(handle);
    const trm::Image* pixels = trm::ImageOf(image);
    if (!list || !pixels)
        return -1;
    return AddStrip(*list, *pixels, [&](int, int, DWORD pixel) { return SameColour(pixel, maskColor); });
}

// Scales the icon to the list's size by nearest pixel and keeps its alpha. An index of -1 appends;
// another index must name an existing picture.
int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
    ImageList* list = ListOf(handle);
    const trm::Image* pixels = trm::ImageOf(icon);
    if (!list || !pixels || index < -1 || index >= static_cast<int>(list->images.size()))
        return -1;
    trm::Image image;
    image.width = list->width;
    image.height = list->height;
    image.pixels.assign(static_cast<std::size_t>(list->width) * list->height, 0);
    for (int y = 0; y < list->height; ++y) {
        for (int x = 0; x < list->width; ++x) {
            // For a 32-pixel icon in a 16-pixel list, x = 5 reads column 10. The division rounds
            // down, so the result stays below the icon's width.
            const int sx = x * pixels->width / list->width;
            const int sy = y * pixels->height / list->height;
            image.pixels[static_cast<std::size_t>(y) * list->width + x] = pixels->At(sx, sy);
        }
    }
    if (index == -1) {
        list->images.push_back(std::move(image));
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[static_cast<std::size_t>(index)] = std::move(image);
    return index;
}

BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask) {
    ImageList* list = ListOf(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    const std::size_t before = list->images.size();
    // Reuses the strip code by appending, moving the first new picture into place and cutting the
    // list back. With 3 pictures and a strip of two, the list grows to 5, picture 3 moves to the
    // index, and the resize to 3 drops the rest.
    if (ImageList_Add(handle, image, mask) < 0)
        return FALSE;
    list->images[static_cast<std::size_t>(index)] = std::move(list->images[before]);
    list->images.resize(before);
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index) {
    ImageList* list = ListOf(handle);
    if (!list || index < -1 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // -1 empties the list; otherwise the pictures after the index move down by one.
    if (index == -1)
        list->images.clear();
    else
        list->images.erase(list->images.begin() + index);
    return TRUE;
}

// Creates a new icon on each call, which the caller has to destroy.
HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT) {
    const trm::Image* image = trm::ImageListImage(handle, index);
    return image ? trm::CreateIconFromImage(*image) : nullptr;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) {
    ImageList* list = ListOf(handle);
    const trm::Image* source = trm::ImageListImage(handle, index);
    if (!list || !source)
        return FALSE;
    // Overlay, background and tint are applied to a copy, so drawing does not change the list.
    trm::Image image = *source;
    // The overlay number sits in bits 8 to 11 of the style: 0x0300 selects slot 3.
    const int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    if (overlay > 0 && overlay < 16) {
        if (const trm::Image* top = trm::ImageListImage(handle, list->overlays[overlay]))
            Overlay(image, *top);
    }
    if (list->background != CLR_NONE && !(style & ILD_TRANSPARENT)) {
        for (DWORD& pixel : image.pixels) {
            if (!(pixel >> 24))
                pixel = ToPixel(list->background);
        }
    }
    // Comes last, so the tint also covers the overlay and any filled background.
    if (style & (ILD_SELECTED | ILD_FOCUS))
        image = Blend(std::move(image), GetSysColor(COLOR_HIGHLIGHT));
    Paint(dc, x, y, image);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int, int, COLORREF background, COLORREF,
                      UINT style) {
    ImageList* list = ListOf(handle);
    if (!list)
        return FALSE;
    // ImageList_Draw reads the background from the list, so the requested colour is put there for
    // one call and the old one restored whether or not drawing succeeds. CLR_DEFAULT keeps the
    // list's own colour. The unnamed size and foreground arguments have no effect.
    const COLORREF kept = list->background;
    if (background != CLR_DEFAULT)
        list->background = background;
    const BOOL drawn = ImageList_Draw(handle, index, dc, x, y, style);
    list->background = kept;
    return drawn;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* width, int* height) {
    ImageList* list = ListOf(handle);
    if (!list || !width || !height)
        return FALSE;
    *width = list->width;
    *height = list->height;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST handle, int width, int height) {
    ImageList* list = ListOf(handle);
    if (!list || width <= 0 || height <= 0)
        return FALSE;
    list->width = width;
    list->height = height;
    // The stored pictures have the old size, so they are dropped and the caller must add them
    // again.
    list->images.clear();
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info) {
    ImageList* list = ListOf(handle);
    if (!list || !info || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    *info = IMAGEINFO{};
    // Places the pictures as if in a single row: at width 16, picture 2 spans x from 32 to 48. The
    // other fields stay zero.
    info->rcImage = {index * list->width, 0, (index + 1) * list->width, list->height};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
    ImageList* list = ListOf(handle);
    if (!list)
        return CLR_NONE;
    return std::exchange(list->background, color);
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
    ImageList* list = ListOf(handle);
    return list ? list->background : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST handle, int image, int overlay) {
    ImageList* list = ListOf(handle);
    if (!list || overlay < 1 || overlay > 15)
        return FALSE;
    // The picture index is not checked here; ImageList_Draw looks it up later and draws no overlay
    // if it does not exist.
    list->overlays[overlay] = image;
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST handle) {
    ImageList* list = ListOf(handle);
    return list ? AddList(std::make_unique<ImageList>(*list)) : nullptr;
}

// ---- The drag image ----

BOOL ImageList_BeginDrag(HIMAGELIST handle, int index, int hotspotX, int hotspotY) {
    ImageList* list = ListOf(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    ImageList_EndDrag();
    auto copy = std::make_unique<ImageList>(*list);
    // The drag gets its own list with just the dragged picture, so later changes to the source
    // list do not reach it.
    copy->images = {list->images[static_cast<std::size_t>(index)]};
    R().dragList = AddList(std::move(copy));
    // The drag exists from here on, but the image is not marked as shown until ImageList_DragEnter
    // or ImageList_DragShowNolock.
    R().drag.dragging = true;
    R().drag.hotspot = {hotspotX, hotspotY};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
    trm::DragImageState& drag = R().drag;
    if (!drag.dragging)
        return FALSE;
    drag.entered = true;
    drag.shown = true;
    drag.lock = lock;
    // Stores the picture's top left corner: a pointer at (100, 80) with hotspot (8, 8) gives (92,
    // 72).
    drag.position = {x - drag.hotspot.x, y - drag.hotspot.y};
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
    trm::DragImageState& drag = R().drag;
    if (!drag.dragging)
        return FALSE;
    drag.position = {x - drag.hotspot.x, y - drag.hotspot.y};
    return TRUE;
}

BOOL ImageList_DragLeave(HWND lock) {
    trm::DragImageState& drag = R().drag;
    // Must name the window that was entered. The drag itself goes on, so ImageList_DragEnter can
    // show the image again.
    if (!drag.entered || drag.lock != lock)
        return FALSE;
    drag.entered = false;
    drag.shown = false;
    drag.lock = nullptr;
    return TRUE;
}

// Also frees the temporary list, so a handle got from ImageList_GetDragImage is no longer valid.
// Without a drag it changes nothing.
void ImageList_EndDrag() {
    if (HIMAGELIST list = std::exchange(R().dragList, nullptr))
        R().lists.erase(list);
    R().drag = trm::DragImageState();
}

BOOL ImageList_DragShowNolock(BOOL show) {
    if (!R().drag.dragging)
        return FALSE;
    R().drag.shown = show != 0;
    return TRUE;
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot) {
    if (!R().drag.dragging)
        return nullptr;
    if (position)
        *position = R().drag.position;
    if (hotspot)
        *hotspot = R().drag.hotspot;
    // The handle still belongs to the drag and lasts until ImageList_EndDrag.
    return R().dragList;
}

namespace trm {

// Points into the list's own storage, so the result is valid only until pictures are added or
// removed or the list is destroyed.
const Image* ImageListImage(HIMAGELIST handle, int index) {
    ImageList* list = ListOf(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return nullptr;
    return &list->images[static_cast<std::size_t>(index)];
}

// Returns a copy, which does not follow later moves.
DragImageState DragState() {
    return R().drag;
}

}  // namespace trm
