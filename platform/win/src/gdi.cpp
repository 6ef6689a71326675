// GDI objects, the recording device contexts, system colours, bitmaps and icons, and the
// fixed text metric.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "gdiimpl.h"
#include "win/files.h"
#include "win/resource.h"
#include "win/text.h"
#include "windowimpl.h"

using namespace trm::detail;

namespace {

// Tells which members of a GdiObject are in use. The first four kinds have a slot in a device
// context; an icon has none and can't be selected.
enum class Kind { Pen, Brush, Font, Bitmap, Icon };

// One object behind a GDI handle. The kind says whether pen, brush, font or image holds the data;
// the others keep their defaults.
struct GdiObject {
    Kind kind = Kind::Pen;
    LOGPEN pen{};
    LOGBRUSH brush{};
    LOGFONTW font{};
    // Set for bitmaps and icons, and null for the other kinds.
    std::shared_ptr<trm::Image> image;
    // Stock objects outlive DeleteObject and ResetGdi.
    bool stock = false;
    // How many device context slots, current or saved, hold this object. DeleteObject refuses
    // while it is above zero, so whatever changes a slot has to keep the count in step.
    int selected = 0;
};

// The part of a device context that SaveDC copies and RestoreDC brings back as a whole. Objects
// are kept as handles and looked up at each use.
struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    COLORREF text = 0;
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    // The current point for LineTo, in logical coordinates: the origin is added when the line is
    // recorded.
    POINT position{0, 0};
    // Added to logical coordinates to get device ones. Both the viewport and the window origin
    // calls write it.
    POINT origin{0, 0};
    // Kept in device coordinates, so later origin changes don't move it. The huge default stands
    // for no clipping.
    RECT clip{-100000, -100000, 100000, 100000};
};

// A device context, which records drawing into its list. For a window that list is the window's
// own picture; a memory context also draws into its selected bitmap.
struct Dc {
    HWND window = nullptr;
    bool memory = false;
    DcState state;
    std::vector<DcState> saved;
    // Must be set before NewDc takes the context, as Record uses it without a check.
    std::shared_ptr<trm::DisplayList> list;
};

// All GDI state of the process: objects and contexts by handle, and the shared stock handles.
struct Gdi {
    std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>> objects;
    std::unordered_map<HDC, std::unique_ptr<Dc>> dcs;
    // Next handle value, drawn on by objects and device contexts alike so that the two never share
    // a number. It starts far above 1 to 31, which BrushColor reads as system colours.
    ULONG_PTR next = 0x100000;
    HGDIOBJ stock[20] = {};
    HBRUSH sysBrushes[31] = {};
};

// Indexed by system colour number. The size of 31 is repeated in sysBrushes, in MakeStock and in
// the range checks of the functions that use them.
const COLORREF kSysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};

// Built on first use, so the static set-up below finds it ready whatever the order of
// initialisation.
Gdi& G() {
    static Gdi gdi;
    return gdi;
}

// Hands out the next handle and gives the table ownership of the object. Numbers aren't reused, so
// a stale handle stays unknown instead of naming a newer object.
HGDIOBJ Add(std::shared_ptr<GdiObject> object) {
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(G().next);
    G().next += 0x10;
    G().objects.emplace(handle, std::move(object));
    return handle;
}

HGDIOBJ AddStock(GdiObject object) {
    object.stock = true;
    return Add(std::make_shared<GdiObject>(std::move(object)));
}

// Null for an unknown or deleted handle. The pointer holds until the object is erased from the
// table; adding other objects doesn't move it.
GdiObject* Object(HGDIOBJ handle) {
    auto it = G().objects.find(handle);
    return it == G().objects.end() ? nullptr : it->second.get();
}

GdiObject MakePen(UINT style, int width, COLORREF color) {
    GdiObject pen;
    pen.kind = Kind::Pen;
    pen.pen = {style, {width, 0}, color};
    return pen;
}

GdiObject MakeBrush(UINT style, COLORREF color) {
    GdiObject brush;
    brush.kind = Kind::Brush;
    brush.brush = {style, color, 0};
    return brush;
}

// Copies at most LF_FACESIZE - 1 characters into a zeroed array, so a name that is too long is cut
// but still terminated.
GdiObject MakeFont(LONG height, LONG weight, const char16_t* face) {
    GdiObject font;
    font.kind = Kind::Font;
    font.font.lfHeight = height;
    font.font.lfWeight = weight;
    std::u16string_view name(face);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), LF_FACESIZE - 1), font.font.lfFaceName);
    return font;
}

// Fills the stock and system colour tables. Indexes without an object stay null, and
// GetStockObject passes that null on.
void MakeStock() {
    Gdi& g = G();
    g.stock[WHITE_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(255, 255, 255)));
    g.stock[LTGRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(192, 192, 192)));
    g.stock[GRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(128, 128, 128)));
    g.stock[DKGRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(64, 64, 64)));
    g.stock[BLACK_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(0, 0, 0)));
    g.stock[NULL_BRUSH] = AddStock(MakeBrush(BS_NULL, 0));
    g.stock[WHITE_PEN] = AddStock(MakePen(PS_SOLID, 1, RGB(255, 255, 255)));
    g.stock[BLACK_PEN] = AddStock(MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
    g.stock[NULL_PEN] = AddStock(MakePen(PS_NULL, 1, 0));
    // All stock fonts share one description. Its height of -11 comes out of InfoOf as 13 pixels.
    for (int font : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT,
                     DEFAULT_GUI_FONT})
        g.stock[font] = AddStock(MakeFont(-11, FW_NORMAL, u"MS Shell Dlg"));
    for (int i = 0; i < 31; ++i)
        g.sysBrushes[i] = static_cast<HBRUSH>(AddStock(MakeBrush(BS_SOLID, kSysColors[i])));
}

Dc* DcOf(HDC dc) {
    auto it = G().dcs.find(dc);
    return it == G().dcs.end() ? nullptr : it->second.get();
}

// Counts the objects a saved or current state holds as selected once more (or once less).
void CountSelections(const DcState& state, int change) {
    // An empty slot, such as the bitmap of a window's context, isn't found in the table and is
    // skipped.
    for (HGDIOBJ object : {state.pen, state.brush, state.font, state.bitmap}) {
        if (GdiObject* found = Object(object))
            found->selected += change;
    }
}

// Sets one value of a device context's state and gives the old one; `none` for no context.
template <class T>
T ReplaceState(HDC handle, T DcState::*field, std::type_identity_t<T> value, std::type_identity_t<T> none) {
    Dc* dc = DcOf(handle);
    return dc ? std::exchange(dc->state.*field, value) : none;
}

// T is deduced from the field alone; type_identity_t lets `none` convert to it, so a plain 0 or
// CLR_INVALID fits any field type.
template <class T>
T StateOf(HDC handle, T DcState::*field, std::type_identity_t<T> none) {
    Dc* dc = DcOf(handle);
    return dc ? dc->state.*field : none;
}

// Moves one point of a device context's state, giving the old one where asked.
BOOL MoveStatePoint(HDC handle, POINT DcState::*field, int x, int y, LPPOINT old) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    // The old value is stored before the field is overwritten.
    if (old)
        *old = dc->state.*field;
    dc->state.*field = {x, y};
    return TRUE;
}

// Gives the context its default pen, brush and font and counts them as selected, so MakeStock has
// to have run. The caller sets the list and the window or memory flag beforehand.
HDC NewDc(std::unique_ptr<Dc> dc) {
    HDC handle = reinterpret_cast<HDC>(G().next);
    G().next += 0x10;
    Gdi& g = G();
    dc->state.pen = g.stock[BLACK_PEN];
    dc->state.brush = g.stock[WHITE_BRUSH];
    dc->state.font = g.stock[SYSTEM_FONT];
    CountSelections(dc->state, 1);
    g.dcs.emplace(handle, std::move(dc));
    return handle;
}

// Runs MakeStock during static initialisation, before main. A GDI call made earlier than that
// finds null stock handles.
const bool gSetUp = [] {
    MakeStock();
    return true;
}();

trm::FontInfo InfoOf(const LOGFONTW& font) {
    trm::FontInfo info;
    const LONG h = font.lfHeight;
    // A positive height is the cell height and is used as it stands. A negative one is the
    // character height and is scaled by 13/11: -11 gives 13 and -22 gives 26. Zero means the
    // default of 13.
    info.height = h > 0 ? h : h < 0 ? MulDiv(-h, 13, 11) : 13;
    info.weight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    info.italic = font.lfItalic != 0;
    info.underline = font.lfUnderline != 0;
    info.face = trm::View(font.lfFaceName);
    return info;
}

// Everything drawn goes to the DC's list, and onto its bitmap for a memory DC.
void Record(HDC handle, trm::DrawItem item) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return;
    // An item carries its place in rect, in points or in both, so both are shifted from logical to
    // device coordinates.
    const POINT o = dc->state.origin;
    OffsetRect(&item.rect, o.x, o.y);
    for (POINT& p : item.points) {
        p.x += o.x;
        p.y += o.y;
    }
    // The clip is already in device coordinates and must not be shifted along with the rest.
    item.clip = dc->state.clip;
    if (dc->memory && dc->state.bitmap) {
        if (GdiObject* bitmap = Object(dc->state.bitmap)) {
            // Limits drawing to the bitmap's own area, since the default clip reaches far beyond
            // it.
            const RECT all{0, 0, bitmap->image->width, bitmap->image->height};
            RECT clip;
            IntersectRect(&clip, &all, &item.clip);
            Rasterize(*bitmap->image, item, {0, 0}, clip);
        }
    }
    // Comes last because it moves the item away, after the rasteriser has used it.
    dc->list->push_back(std::move(item));
}

// Starts an item with a snapshot of the current pen, brush, font and colours. As values are copied
// rather than handles, the recorded item stays right after the objects are changed or deleted.
trm::DrawItem Styled(HDC handle, trm::DrawItem::Kind kind) {
    trm::DrawItem item;
    item.kind = kind;
    Dc* dc = DcOf(handle);
    if (!dc)
        return item;
    if (GdiObject* pen = Object(dc->state.pen)) {
        item.penColor = pen->pen.lopnColor;
        // A pen of width 0 still draws a line one pixel wide.
        item.penWidth = std::max<LONG>(1, pen->pen.lopnWidth.x);
        item.penStyle = static_cast<int>(pen->pen.lopnStyle & PS_STYLE_MASK);
    }
    if (GdiObject* brush = Object(dc->state.brush)) {
        item.brushColor = brush->brush.lbColor;
        item.hollow = brush->brush.lbStyle == BS_NULL;
    }
    item.font = trm::FontOf(static_cast<HFONT>(dc->state.font));
    item.textColor = dc->state.text;
    item.bkColor = dc->state.bk;
    item.opaque = dc->state.bkMode == OPAQUE;
    return item;
}

COLORREF BrushColor(HBRUSH brush, bool& hollow) {
    hollow = false;
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    // Small values aren't handles but a system colour index plus one, the form window classes use
    // for their background: 6 means colour 5. Zero is left out and ends up hollow below.
    if (value > 0 && value <= 31)
        return GetSysColor(static_cast<int>(value - 1));
    GdiObject* object = Object(brush);
    if (!object || object->kind != Kind::Brush) {
        // An unknown handle, a null one or an object of another kind counts as hollow, so callers
        // draw nothing.
        hollow = true;
        return 0;
    }
    hollow = object->brush.lbStyle == BS_NULL;
    return object->brush.lbColor;
}

// Maps a kind to the state field it is selected into, or null for an icon, which SelectObject then
// refuses.
HGDIOBJ* SlotFor(DcState& state, Kind kind) {
    switch (kind) {
    case Kind::Pen:
        return &state.pen;
    case Kind::Brush:
        return &state.brush;
    case Kind::Font:
        return &state.font;
    case Kind::Bitmap:
        return &state.bitmap;
    default:
        return nullptr;
    }
}

std::u16string Counted(LPCWSTR text, int count) {
    if (!text)
        return {};
    // A negative count means the text runs to its terminator. Otherwise exactly that many
    // characters are taken, so the caller has to have them all.
    return count < 0 ? std::u16string(trm::View(text)) : std::u16string(text, static_cast<std::size_t>(count));
}

}  // namespace

namespace trm::detail {

// Drops all contexts and all objects but the stock ones. The handle counter runs on, so handles
// from before the reset don't match anything created later.
void ResetGdi() {
    Gdi& g = G();
    g.dcs.clear();
    std::erase_if(g.objects, [](const auto& entry) { return !entry.second->stock; });
}

FontInfo FontInfoOf(HFONT font) {
    return trm::FontOf(font);
}

// Painting makes a fresh picture: the window's display list is what its last paint drew.
void PaintNow(HWND window) {
    Window* w = Get(window);
    if (!w)
        return;
    SendMessageW(window, WM_PAINT, 0, 0);
    // Looked up again because the paint handler may have destroyed the window, which would leave
    // the first pointer dangling.
    if ((w = Get(window)))
        w->invalid = false;
}

}  // namespace trm::detail

// ---- Colours and objects ----

DWORD GetSysColor(int index) {
    // An index outside 0 to 30 gives 0, which can't be told apart from black.
    return index >= 0 && index < 31 ? kSysColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
    // These brushes are shared and marked as stock, so a caller that passes one to DeleteObject
    // does no harm to the others using it.
    return index >= 0 && index < 31 ? G().sysBrushes[index] : nullptr;
}

HGDIOBJ GetStockObject(int index) {
    return index >= 0 && index < 20 ? G().stock[index] : nullptr;
}

// The new handle belongs to the caller, who frees it with DeleteObject. The other creators of
// objects below work the same way.
HPEN CreatePen(int style, int width, COLORREF color) {
    return static_cast<HPEN>(Add(std::make_shared<GdiObject>(MakePen(static_cast<UINT>(style), width, color))));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    // Takes the x part of the width alone; the y part of a LOGPEN isn't used.
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(Add(std::make_shared<GdiObject>(MakeBrush(BS_SOLID, color))));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    // Keeps the style and the colour. The hatch value isn't carried over, so GetObjectW reports it
    // as 0.
    return brush ? static_cast<HBRUSH>(Add(std::make_shared<GdiObject>(MakeBrush(brush->lbStyle, brush->lbColor))))
                 : nullptr;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font)
        return nullptr;
    auto object = std::make_shared<GdiObject>();
    object->kind = Kind::Font;
    // The whole description is kept so that GetObjectW can return it unchanged, including fields
    // that InfoOf doesn't read.
    object->font = *font;
    return static_cast<HFONT>(Add(object));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    // The values are given by position, so their order must follow the members of LOGFONTW. The
    // empty braces zero the face name, which keeps a shortened name terminated.
    LOGFONTW font{height, width, escapement, orientation, weight, static_cast<BYTE>(italic), static_cast<BYTE>(underline),
                  static_cast<BYTE>(strikeOut), static_cast<BYTE>(charSet), static_cast<BYTE>(outPrecision),
                  static_cast<BYTE>(clipPrecision), static_cast<BYTE>(quality), static_cast<BYTE>(pitchAndFamily), {}};
    const std::u16string_view face = trm::View(faceName);
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* found = Object(object);
    if (!found)
        return FALSE;
    // Deleting a stock object reports success but leaves it in place.
    if (found->stock)
        return TRUE;
    // An object still selected into a context, or held by a saved state, stays alive. The caller
    // has to select something else first.
    if (found->selected > 0)
        return FALSE;
    G().objects.erase(object);
    return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    GdiObject* found = Object(object);
    if (!found)
        return 0;
    // With no buffer it returns the size needed. Otherwise it copies as much as fits and returns
    // that count, so a short buffer gets a partial structure.
    auto copy = [&](const void* data, int bytes) {
        if (!out)
            return bytes;
        const int count = std::min(size, bytes);
        std::memcpy(out, data, static_cast<std::size_t>(count));
        return count;
    };
    switch (found->kind) {
    case Kind::Pen:
        return copy(&found->pen, sizeof found->pen);
    case Kind::Brush:
        return copy(&found->brush, sizeof found->brush);
    case Kind::Font:
        return copy(&found->font, sizeof found->font);
    case Kind::Bitmap:
    case Kind::Icon: {
        // Images hold 32 bits per pixel, so a row takes width * 4 bytes: 40 for a width of 10. The
        // pixel pointer is left null, so callers don't get at the bits this way.
        BITMAP bitmap{0, found->image->width, found->image->height, found->image->width * 4, 1, 32, nullptr};
        return copy(&bitmap, sizeof bitmap);
    }
    }
    return 0;
}

// ---- Bitmaps and icons ----

namespace trm {

// The image still belongs to the object, so the pointer is good until the handle is deleted.
const Image* ImageOf(HGDIOBJ bitmapOrIcon) {
    GdiObject* found = Object(bitmapOrIcon);
    return found && (found->kind == Kind::Bitmap || found->kind == Kind::Icon) ? found->image.get() : nullptr;
}

// Takes the image by value so that callers can move their pixels in without a copy.
HBITMAP CreateBitmapFromImage(Image image) {
    auto object = std::make_shared<GdiObject>();
    object->kind = Kind::Bitmap;
    object->image = std::make_shared<Image>(std::move(image));
    return static_cast<HBITMAP>(Add(object));
}

HICON CreateIconFromImage(Image image) {
    auto object = std::make_shared<GdiObject>();
    object->kind = Kind::Icon;
    object->image = std::make_shared<Image>(std::move(image));
    return static_cast<HICON>(Add(object));
}

FontInfo FontOf(HFONT font) {
    GdiObject* found = Object(font);
    // A null, deleted or mistaken handle falls back to the default GUI font, so callers get usable
    // metrics in any case.
    if (!found || found->kind != Kind::Font)
        found = Object(GetStockObject(DEFAULT_GUI_FONT));
    return InfoOf(found->font);
}

int CharWidth(const FontInfo& font) {
    // One width for all characters of a font, scaled from 6 pixels at height 13: (13 * 6 + 6) / 13
    // is 6, and height 26 gives 12. Semibold and heavier fonts are one pixel wider.
    return (font.height * 6 + 6) / 13 + (font.weight >= FW_SEMIBOLD ? 1 : 0);
}

namespace {

// Assembles the value byte by byte, so neither the alignment of the data nor the byte order of the
// machine matters.
std::uint32_t Read32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Read16(const BYTE* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// Decodes an uncompressed device-independent bitmap into 32-bit pixels, top row first. With `icon`
// set, the data also holds a one-bit transparency mask after the colours. It returns false for a
// form it doesn't handle, before touching `out`.
bool ReadDib(const void* data, std::size_t size, Image& out, bool icon) {
    const auto* bytes = static_cast<const BYTE*>(data);
    // Bitmap files start with a 14-byte file header, which resources lack. Skipping it lets both
    // take the same path.
    if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
        bytes += 14;
        size -= 14;
    }
    if (size < 40)
        return false;
    const std::uint32_t headerSize = Read32(bytes);
    const auto width = static_cast<std::int32_t>(Read32(bytes + 4));
    auto height = static_cast<std::int32_t>(Read32(bytes + 8));
    const int bits = Read16(bytes + 14);
    const std::uint32_t compression = Read32(bytes + 16);
    std::uint32_t colors = Read32(bytes + 32);
    // Compressed data is refused. A negative height is allowed, as it marks rows stored from the
    // top down.
    if (compression != 0 || width <= 0 || height == 0 || headerSize > size)
        return false;
    const bool topDown = height < 0;
    height = std::abs(height);
    // An icon's header counts the colour rows and the mask rows together, so a 32 x 32 icon states
    // a height of 64.
    if (icon)
        height /= 2;
    // A colour count of zero stands for a full palette: 16 entries at 4 bits, 256 at 8.
    if (bits <= 8 && colors == 0)
        colors = 1u << bits;
    // Deeper pixels hold their colour directly, so no palette is stepped over.
    if (bits > 8)
        colors = 0;
    const BYTE* palette = bytes + headerSize;
    const BYTE* pixels = palette + colors * 4;
    // Rows are padded to whole 32-bit units. At 24 bits, 10 pixels are 240 bits, which rounds up
    // to 8 units or 32 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    // Header, palette, colour rows and, for an icon, mask rows. The data must hold them all or the
    // image is refused.
    const std::size_t needed = static_cast<std::size_t>(pixels - static_cast<const BYTE*>(bytes)) + stride * height +
                               (icon ? maskStride * height : 0);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    if (needed > size)
        return false;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    const BYTE* mask = pixels + stride * height;
    for (int row = 0; row < height; ++row) {
        // Rows are normally stored bottom up: in a height of 32, stored row 0 is image row 31.
        const int y = topDown ? row : height - 1 - row;
        const BYTE* line = pixels + stride * row;
        for (int x = 0; x < width; ++x) {
            DWORD rgb = 0;
            if (bits >= 24) {
                // The bytes lie in the order blue, green, red. The fourth byte of a 32-bit pixel
                // isn't used, so alpha in the data has no effect.
                const BYTE* p = line + x * (bits / 8);
                rgb = (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                // Small pixels are packed with the leftmost in the high bits. At 4 bits, x = 0 is
                // shifted down by 4 and x = 1 by 0.
                const int index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                const BYTE* c = palette + index * 4;
                // An index beyond a shortened palette gives black.
                if (static_cast<std::uint32_t>(index) < colors)
                    rgb = (static_cast<DWORD>(c[2]) << 16) | (static_cast<DWORD>(c[1]) << 8) | c[0];
            }
            bool visible = true;
            if (icon) {
                const BYTE* m = mask + maskStride * row;
                // A set mask bit means transparent, so the bit is inverted. The mask rows run in
                // the same order as the colour rows.
                visible = !((m[x / 8] >> (7 - x % 8)) & 1);
            }
            // A visible pixel gets full alpha, a masked one becomes zero throughout.
            out.pixels[static_cast<std::size_t>(y) * width + x] = visible ? (0xFF000000u | rgb) : 0;
        }
    }
    return true;
}

}  // namespace trm

namespace {

// Null when the data can't be decoded, so callers pass the failure straight on.
HBITMAP BitmapFromBytes(const void* data, std::size_t size) {
    trm::Image image;
    return trm::ReadDib(data, size, image) ? trm::CreateBitmapFromImage(std::move(image)) : nullptr;
}

// Finds a resource and lends out its bytes without copying them. `data` and `size` are meaningful
// when the result is true.
bool ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, const void*& data, std::size_t& size) {
    HRSRC found = FindResourceW(instance, name, type);
    if (!found)
        return false;
    data = LockResource(LoadResource(instance, found));
    size = SizeofResource(instance, found);
    return data != nullptr;
}

// A file that can't be opened gives an empty vector, the same as an empty file; LoadImageW treats
// both as failure.
std::vector<BYTE> FileBytes(LPCWSTR path) {
    std::ifstream in(trm::ToPosixPath(trm::View(path)), std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint32_t Read32Le(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

WORD Read16Le(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// The stand-in's own picture for the system icons: a coloured disc 32 x 32.
HICON SystemIcon(ULONG_PTR id) {
    const COLORREF colors[] = {RGB(0, 120, 215), RGB(200, 30, 30), RGB(0, 120, 215), RGB(230, 180, 0), RGB(0, 120, 215)};
    // LoadIconW lets through 32512 to 32516, which map to entries 0 to 4; 32513 picks the second
    // colour. A smaller id would wrap around in the unsigned subtraction.
    const COLORREF color = colors[(id - 32512) % 5];
    trm::Image image;
    image.width = image.height = 32;
    image.pixels.assign(32 * 32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16;
            const int dy = y - 16;
            // Pixels less than 15 from the centre at (16, 16) are coloured; the rest stay
            // transparent.
            if (dx * dx + dy * dy < 15 * 15)
                image.pixels[static_cast<std::size_t>(y) * 32 + x] =
                    0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
        }
    }
    return trm::CreateIconFromImage(std::move(image));
}

// An icon group: the entry nearest 32 pixels, then its RT_ICON image.
HICON IconFromGroup(HINSTANCE instance, const BYTE* group, std::size_t size, bool fromFile, const BYTE* file,
                    std::size_t fileSize) {
    // The directory starts with six bytes, whose last two are the number of entries.
    if (size < 6)
        return nullptr;
    const int count = Read16Le(group + 4);
    // The two forms differ in the last field of an entry: a file has a four-byte offset to the
    // image, a resource the two-byte id of an RT_ICON.
    const std::size_t entrySize = fromFile ? 16 : 14;
    int best = -1;
    int bestDistance = 1 << 30;
    // Stops at the end of the data if the stated count promises more entries than there are.
    for (int i = 0; i < count && 6 + (i + 1) * entrySize <= size; ++i) {
        // The width is a single byte, in which 0 stands for 256.
        const int width = group[6 + i * entrySize] ? group[6 + i * entrySize] : 256;
        // The strict comparison keeps the first of equally near entries: of 16 and 48, both 16
        // away, the one listed earlier wins.
        if (std::abs(width - 32) < bestDistance) {
            bestDistance = std::abs(width - 32);
            best = i;
        }
    }
    if (best < 0)
        return nullptr;
    const BYTE* entry = group + 6 + best * entrySize;
    trm::Image image;
    // In a file the image is found by its offset from the file's start; in a module it is a
    // resource of its own, looked up by id.
    if (fromFile) {
        const std::uint32_t bytes = Read32Le(entry + 8);
        const std::uint32_t offset = Read32Le(entry + 12);
        if (offset + bytes > fileSize || !trm::ReadDib(file + offset, bytes, image, true))
            return nullptr;
    } else {
        const WORD id = Read16Le(entry + 12);
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (!ResourceBytes(instance, MAKEINTRESOURCEW(id), RT_ICON, data, bytes) || !trm::ReadDib(data, bytes, image, true))
            return nullptr;
    }
    return trm::CreateIconFromImage(std::move(image));
}

}  // namespace

// The context is ignored because all bitmaps are 32-bit here. The new bitmap starts out opaque
// black.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    trm::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    return trm::CreateBitmapFromImage(std::move(image));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    // Pixels are copied from 32-bit input alone. Any other depth gives the black bitmap without an
    // error.
    if (!bitmap || !bits || bitsPerPixel != 32)
        return bitmap;
    // Casting const away is sound because the image was created a moment ago and nobody else has
    // its handle yet.
    auto* image = const_cast<trm::Image*>(trm::ImageOf(bitmap));
    const auto* source = static_cast<const DWORD*>(bits);
    // The source must hold width * height values, rows from the top without padding. Its top byte
    // is replaced with full alpha.
    for (std::size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = 0xFF000000u | (source[i] & 0xFFFFFF);
    return bitmap;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    const void* data = nullptr;
    std::size_t size = 0;
    return ResourceBytes(instance, name, RT_BITMAP, data, size) ? BitmapFromBytes(data, size) : nullptr;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // System icons are asked for by number and without an instance. With an instance, the same
    // number is looked up as one of its own resources.
    if (IS_INTRESOURCE(name) && reinterpret_cast<ULONG_PTR>(name) >= 32512 && reinterpret_cast<ULONG_PTR>(name) <= 32516 &&
        !instance)
        return SystemIcon(reinterpret_cast<ULONG_PTR>(name));
    const void* data = nullptr;
    std::size_t size = 0;
    if (!ResourceBytes(instance, name, RT_GROUP_ICON, data, size))
        return nullptr;
    return IconFromGroup(instance, static_cast<const BYTE*>(data), size, false, nullptr, 0);
}

// The wanted size isn't used: images keep the size they are stored in.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int, int, UINT flags) {
    if (flags & LR_LOADFROMFILE) {
        const std::vector<BYTE> bytes = FileBytes(name);
        if (bytes.empty())
            return nullptr;
        if (type == IMAGE_BITMAP)
            return BitmapFromBytes(bytes.data(), bytes.size());
        // The entries' offsets count from the start of the file, so the same bytes serve as both
        // directory and image data. Any type other than a bitmap takes this path.
        return IconFromGroup(nullptr, bytes.data(), bytes.size(), true, bytes.data(), bytes.size());
    }
    if (type == IMAGE_BITMAP)
        return LoadBitmapW(instance, name);
    if (type == IMAGE_ICON)
        return LoadIconW(instance, name);
    return LoadCursorW(instance, name);
}

BOOL DestroyIcon(HICON icon) {
    GdiObject* found = Object(icon);
    if (!found || found->kind != Kind::Icon)
        return FALSE;
    // No check for selection is needed, as an icon has no slot in a device context.
    G().objects.erase(icon);
    return TRUE;
}

// ---- Device contexts ----

HDC GetDC(HWND window) {
    auto dc = std::make_unique<Dc>();
    dc->window = window;
    Window* w = Get(window);
    if (w) {
        // Drawing outside a paint adds to the window's existing picture, so the context shares the
        // list rather than starting its own.
        if (!w->picture)
            w->picture = std::make_shared<trm::DisplayList>();
        dc->list = w->picture;
    } else {
        // An unknown or null window still gets a working context, but its drawing ends up in a
        // private list that no window shows.
        dc->list = std::make_shared<trm::DisplayList>();
    }
    return NewDc(std::move(dc));
}

HDC GetWindowDC(HWND window) {
    // There is no separate frame area, so a window context has the same origin and picture as a
    // client one.
    return GetDC(window);
}

// Contexts aren't pooled: releasing one deletes it, and the handle is invalid afterwards.
int ReleaseDC(HWND, HDC dc) {
    return DeleteDC(dc);
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    Window* w = Get(window);
    if (!w || !paint)
        return nullptr;
    // Must come before GetDC, which picks up whatever picture the window has. Contexts obtained
    // earlier keep recording into the old list.
    w->picture = std::make_shared<trm::DisplayList>();
    HDC dc = GetDC(window);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    GetClientRect(window, &paint->rcPaint);
    // The flag is read, and both flags are cleared, before the message goes out. The handler may
    // destroy the window, so `w` isn't touched after that.
    const bool erase = w->erase;
    w->invalid = false;
    w->erase = false;
    // A handler that returns 0 hasn't erased the background, and fErase then tells the painting
    // code to do so itself.
    if (erase)
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// Takes the structure BeginPaint filled in, and deletes its context. The picture remains with the
// window.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint)
        return FALSE;
    DeleteDC(paint->hdc);
    return TRUE;
}

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<Dc>();
    dc->memory = true;
    dc->list = std::make_shared<trm::DisplayList>();
    HDC handle = NewDc(std::move(dc));
    // A memory context starts with a bitmap of one pixel, so there is something to draw on and the
    // first SelectObject of a bitmap has an old handle to return.
    SelectObject(handle, CreateCompatibleBitmap(nullptr, 1, 1));
    return handle;
}

BOOL DeleteDC(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    // Gives up the current state's selections before the context goes, so that its objects can be
    // deleted afterwards.
    CountSelections(dc->state, -1);
    G().dcs.erase(handle);
    return TRUE;
}

// Returns the level to pass to RestoreDC, counting from 1. The saved copy counts as a further
// selection of its objects, which keeps them from being deleted while it waits.
int SaveDC(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    CountSelections(dc->state, 1);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // A negative value counts back from the latest save: with three saved states, -1 is level 3
    // and -2 is level 2. A positive value is the level itself.
    const int level = saved < 0 ? count + saved + 1 : saved;
    if (level < 1 || level > count)
        return FALSE;
    CountSelections(dc->state, -1);
    dc->state = dc->saved[static_cast<std::size_t>(level - 1)];
    // States saved after the wanted one are dropped along with their selections.
    for (int i = count; i > level; --i) {
        CountSelections(dc->saved.back(), -1);
        dc->saved.pop_back();
    }
    // The restored state's own selections are not counted down: they pass from the saved copy to
    // the current state.
    dc->saved.pop_back();
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    Dc* dc = DcOf(handle);
    GdiObject* found = Object(object);
    if (!dc || !found)
        return nullptr;
    // A window's context has no bitmap to replace, so bitmaps can be selected into memory contexts
    // alone.
    if (found->kind == Kind::Bitmap && !dc->memory)
        return nullptr;
    HGDIOBJ* slot = SlotFor(dc->state, found->kind);
    if (!slot)
        return nullptr;
    HGDIOBJ old = *slot;
    // The old object's count goes down before the new one's goes up, so selecting the same object
    // again leaves it unchanged.
    if (GdiObject* previous = Object(old))
        --previous->selected;
    ++found->selected;
    *slot = object;
    // Callers keep this handle and select it back before deleting their own object, which
    // DeleteObject would otherwise refuse.
    return old;
}

int GetDeviceCaps(HDC, int index) {
    // Fixed values for a screen of 1280 x 1024 at 96 dots per inch, the same for any handle, even
    // an invalid one.
    switch (index) {
    case HORZRES:
        return 1280;
    case VERTRES:
        return 1024;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
    // Affects items recorded from now on; those already in the list hold their own copy of the
    // colour.
    return ReplaceState(handle, &DcState::text, color, CLR_INVALID);
}

COLORREF GetTextColor(HDC handle) {
    return StateOf(handle, &DcState::text, CLR_INVALID);
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
    return ReplaceState(handle, &DcState::bk, color, CLR_INVALID);
}

COLORREF GetBkColor(HDC handle) {
    return StateOf(handle, &DcState::bk, CLR_INVALID);
}

int SetBkMode(HDC handle, int mode) {
    // 0 for an unknown context, which is neither OPAQUE nor TRANSPARENT.
    return ReplaceState(handle, &DcState::bkMode, mode, 0);
}

int GetBkMode(HDC handle) {
    return StateOf(handle, &DcState::bkMode, 0);
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, LPPOINT old) {
    return MoveStatePoint(handle, &DcState::origin, x, y, old);
}

BOOL GetViewportOrgEx(HDC handle, LPPOINT origin) {
    Dc* dc = DcOf(handle);
    if (!dc || !origin)
        return FALSE;
    *origin = dc->state.origin;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC handle, int dx, int dy, LPPOINT old) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    // Goes through the absolute setter, which also stores the old origin where asked.
    return SetViewportOrgEx(handle, dc->state.origin.x + dx, dc->state.origin.y + dy, old);
}

// Stored as the negated origin: a window origin of (10, 20) becomes (-10, -20), so the logical
// point (10, 20) lands on device (0, 0). It shares the field with the viewport origin, so setting
// one replaces the other.
BOOL SetWindowOrgEx(HDC handle, int x, int y, LPPOINT old) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    if (old)
        *old = {-dc->state.origin.x, -dc->state.origin.y};
    dc->state.origin = {-x, -y};
    return TRUE;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return 0;
    // The rectangle comes in logical coordinates and the clip is held in device ones: with an
    // origin of (10, 0), 0 to 50 across becomes 10 to 60.
    RECT wanted{left + dc->state.origin.x, top + dc->state.origin.y, right + dc->state.origin.x, bottom + dc->state.origin.y};
    const RECT old = dc->state.clip;
    // The clip can shrink here but not grow, so callers wrap this in SaveDC and RestoreDC to get
    // the wider one back.
    return IntersectRect(&dc->state.clip, &old, &wanted) ? SIMPLEREGION : NULLREGION;
}

int GetClipBox(HDC handle, LPRECT rect) {
    Dc* dc = DcOf(handle);
    if (!dc || !rect)
        return 0;
    *rect = dc->state.clip;
    // The stored clip may still be the huge default, so a window's context narrows it to the
    // client area.
    if (dc->window) {
        RECT client;
        GetClientRect(dc->window, &client);
        IntersectRect(rect, rect, &client);
    }
    // Turned back into logical coordinates, in which callers draw.
    OffsetRect(rect, -dc->state.origin.x, -dc->state.origin.y);
    return IsRectEmpty(rect) ? NULLREGION : SIMPLEREGION;
}

// ---- Drawing ----

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT old) {
    return MoveStatePoint(handle, &DcState::position, x, y, old);
}

BOOL LineTo(HDC handle, int x, int y) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Line);
    // Both ends are logical points; Record adds the origin to them.
    item.points = {dc->state.position, {x, y}};
    // The end becomes the start of the next line, so a run of LineTo calls draws a connected path.
    dc->state.position = {x, y};
    Record(handle, std::move(item));
    return TRUE;
}

namespace {

// Shared by Polyline and Polygon. Fewer than two points are refused, and the points are copied, so
// the caller's array can go afterwards.
BOOL PointRun(HDC handle, trm::DrawItem::Kind kind, const POINT* points, int count) {
    if (!DcOf(handle) || !points || count < 2)
        return FALSE;
    trm::DrawItem item = Styled(handle, kind);
    item.points.assign(points, points + count);
    Record(handle, std::move(item));
    return TRUE;
}

// Records an item that is fully described by a rectangle and the current style.
BOOL Shape(HDC handle, trm::DrawItem::Kind kind, RECT rect) {
    if (!DcOf(handle))
        return FALSE;
    trm::DrawItem item = Styled(handle, kind);
    item.rect = rect;
    Record(handle, std::move(item));
    return TRUE;
}

// An edge or a frame control: its rectangle with the kind and state bits it is drawn with.
BOOL StyledFrame(HDC handle, trm::DrawItem::Kind kind, const RECT* rect, UINT type, UINT state) {
    if (!DcOf(handle) || !rect)
        return FALSE;
    trm::DrawItem item = Styled(handle, kind);
    item.rect = *rect;
    item.type = type;
    item.state = state;
    Record(handle, std::move(item));
    return TRUE;
}

}  // namespace

BOOL Polyline(HDC handle, const POINT* points, int count) {
    return PointRun(handle, trm::DrawItem::Kind::Polyline, points, count);
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    return PointRun(handle, trm::DrawItem::Kind::Polygon, points, count);
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    return Shape(handle, trm::DrawItem::Kind::Rectangle, {left, top, right, bottom});
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    return Shape(handle, trm::DrawItem::Kind::Ellipse, {left, top, right, bottom});
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    if (!DcOf(handle) || !rect)
        return 0;
    bool hollow = false;
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Fill);
    item.rect = *rect;
    // The brush given replaces the selected one that Styled filled in.
    item.brushColor = BrushColor(brush, hollow);
    item.hollow = hollow;
    // A hollow brush draws nothing, yet the call still reports success.
    if (!hollow)
        Record(handle, std::move(item));
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
    if (!DcOf(handle) || !rect)
        return 0;
    bool hollow = false;
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Frame);
    item.rect = *rect;
    item.brushColor = BrushColor(brush, hollow);
    // As in FillRect, a hollow brush leaves nothing in the list but still counts as success.
    if (!hollow)
        Record(handle, std::move(item));
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect) {
    return rect ? Shape(handle, trm::DrawItem::Kind::Invert, *rect) : FALSE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
    return rect ? Shape(handle, trm::DrawItem::Kind::FocusRect, *rect) : FALSE;
}

BOOL DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags) {
    if (!StyledFrame(handle, trm::DrawItem::Kind::Edge, rect, edge, flags))
        return FALSE;
    if (flags & BF_ADJUST) {
        // The low two bits of `edge` are the outer edge and the next two the inner one, each one
        // pixel thick. With both present the caller's rectangle shrinks by 2 on every side, ready
        // for the content inside.
        const int width = ((edge & 0x3) ? 1 : 0) + ((edge & 0xC) ? 1 : 0);
        InflateRect(rect, -width, -width);
    }
    return TRUE;
}

BOOL DrawFrameControl(HDC handle, LPRECT rect, UINT type, UINT state) {
    return StyledFrame(handle, trm::DrawItem::Kind::FrameControl, rect, type, state);
}

BOOL SetPixel(HDC handle, int x, int y, COLORREF color) {
    if (!DcOf(handle))
        return FALSE;
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Pixel);
    item.points = {{x, y}};
    // The pixel's colour travels in the pen field, replacing the selected pen's colour.
    item.penColor = color;
    Record(handle, std::move(item));
    return TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    Dc* dc = DcOf(handle);
    // A window's context holds a list of items and no pixels, so colours can be read from memory
    // contexts alone.
    if (!dc || !dc->memory)
        return CLR_INVALID;
    const trm::Image* image = trm::ImageOf(dc->state.bitmap);
    x += dc->state.origin.x;
    y += dc->state.origin.y;
    if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return CLR_INVALID;
    const DWORD argb = image->At(x, y);
    // Images store red in the high byte and a COLORREF in the low one, so the parts are swapped
    // over: 0xFF102030 becomes 0x00302010.
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    Dc* dc = DcOf(handle);
    if (!dc)
        return FALSE;
    RECT rect{x, y, x + width, y + height};
    if (rop == BLACKNESS)
        return FillRect(handle, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (rop == WHITENESS)
        return FillRect(handle, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Any raster operation other than these two fills with the selected brush.
    return FillRect(handle, &rect, static_cast<HBRUSH>(dc->state.brush));
}

BOOL StretchBlt(HDC handle, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD) {
    Dc* from = DcOf(source);
    if (!DcOf(handle) || !from || sw <= 0 || sh <= 0)
        return FALSE;
    const trm::Image* image = from->memory ? trm::ImageOf(from->state.bitmap) : nullptr;
    if (!image)
        return FALSE;
    // The source area is copied out, so drawing on the source bitmap later doesn't change what was
    // recorded.
    auto part = std::make_shared<trm::Image>();
    part->width = sw;
    part->height = sh;
    part->pixels.assign(static_cast<std::size_t>(sw) * sh, 0);
    for (int row = 0; row < sh; ++row) {
        for (int col = 0; col < sw; ++col) {
            // The source context's own origin shifts the area that is read.
            const int px = sx + from->state.origin.x + col;
            const int py = sy + from->state.origin.y + row;
            // Parts outside the source bitmap keep the value 0, which is transparent.
            if (px >= 0 && py >= 0 && px < image->width && py < image->height)
                part->pixels[static_cast<std::size_t>(row) * sw + col] = image->At(px, py);
        }
    }
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Image);
    // The copied part keeps its source size while the rectangle has the destination size; the
    // difference between them is the stretching.
    item.rect = {x, y, x + width, y + height};
    item.image = part;
    Record(handle, std::move(item));
    return TRUE;
}

BOOL BitBlt(HDC handle, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    // Without a source this is a pattern fill, as with BLACKNESS or WHITENESS.
    if (!source)
        return PatBlt(handle, x, y, width, height, rop);
    return StretchBlt(handle, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL DrawIconEx(HDC handle, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT) {
    const trm::Image* image = trm::ImageOf(icon);
    if (!DcOf(handle) || !image)
        return FALSE;
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Image);
    // A width or height of 0 means the icon's own size, which is how DrawIcon calls this.
    item.rect = {x, y, x + (width ? width : image->width), y + (height ? height : image->height)};
    // The item gets its own copy, so it stays drawable after DestroyIcon.
    item.image = std::make_shared<trm::Image>(*image);
    Record(handle, std::move(item));
    return TRUE;
}

BOOL DrawIcon(HDC handle, int x, int y, HICON icon) {
    return DrawIconEx(handle, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// ---- Text ----

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT*) {
    if (!DcOf(handle))
        return FALSE;
    if (rect && (options & ETO_OPAQUE)) {
        // The temporary brush can go at once, because the recorded fill holds the colour and not
        // the handle.
        HBRUSH brush = CreateSolidBrush(GetBkColor(handle));
        FillRect(handle, rect, brush);
        DeleteObject(brush);
    }
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Text);
    item.text = Counted(text, static_cast<int>(count));
    const int width = TextWidth(item.text, item.font);
    // The point given is the top left corner of the text, and the box is its measured size.
    item.rect = {x, y, x + width, y + item.font.height};
    // DT_NOPREFIX keeps an ampersand as a character instead of an underline mark.
    item.format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
    if (rect && (options & ETO_CLIPPED))
        IntersectRect(&item.rect, &item.rect, rect);
    Record(handle, std::move(item));
    return TRUE;
}

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int count) {
    // A negative count becomes 0. Passed on, -1 would reach Counted as a request to read up to the
    // terminator.
    return ExtTextOutW(handle, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, count)), nullptr);
}

int DrawTextW(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format) {
    if (!DcOf(handle) || !rect)
        return 0;
    trm::DrawItem item = Styled(handle, trm::DrawItem::Kind::Text);
    item.text = Counted(text, count);
    int height = 0;
    int width = 0;
    // Measures the text first, since the height is the return value whether or not anything is
    // drawn.
    LayoutText(item.text, *rect, format, item.font, height, width);
    // With DT_CALCRECT the rectangle is resized to fit the text and nothing is recorded.
    if (format & DT_CALCRECT) {
        // Text that wraps keeps the caller's width, because that width decided where the lines
        // break. Only the bottom is adjusted then.
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
            rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    item.rect = *rect;
    item.format = format;
    Record(handle, std::move(item));
    return height;
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, LPSIZE size) {
    Dc* dc = DcOf(handle);
    if (!dc || !size)
        return FALSE;
    // Measures with the selected font. A negative count is treated as 0, giving no width but still
    // the font's height.
    const trm::FontInfo font = trm::FontOf(static_cast<HFONT>(dc->state.font));
    *size = {TextWidth(Counted(text, std::max(0, count)), font), font.height};
    return TRUE;
}

BOOL GetTextMetricsW(HDC handle, LPTEXTMETRICW metrics) {
    Dc* dc = DcOf(handle);
    if (!dc || !metrics)
        return FALSE;
    const trm::FontInfo font = trm::FontOf(static_cast<HFONT>(dc->state.font));
    // The ascent is 10/13 of the height, rounded. At height 13 the ascent is 10, the descent 3 and
    // the internal leading 2.
    const LONG ascent = (font.height * 10 + 6) / 13;
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = font.height;
    metrics->tmAscent = ascent;
    metrics->tmDescent = font.height - ascent;
    metrics->tmInternalLeading = font.height - MulDiv(font.height, 11, 13);
    // Average and maximum width agree because CharWidth gives one width per font.
    metrics->tmAveCharWidth = trm::CharWidth(font);
    metrics->tmMaxCharWidth = trm::CharWidth(font);
    metrics->tmWeight = font.weight;
    metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmItalic = font.italic ? 1 : 0;
    metrics->tmUnderlined = font.underline ? 1 : 0;
    metrics->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    metrics->tmCharSet = DEFAULT_CHARSET;
    return TRUE;
}

UINT GetOutlineTextMetricsW(HDC handle, UINT size, LPOUTLINETEXTMETRICW metrics) {
    // Called without a buffer, it reports the size to allocate.
    if (!metrics)
        return sizeof(OUTLINETEXTMETRICW);
    if (size < sizeof(OUTLINETEXTMETRICW))
        return 0;
    // Built in a local structure, so the caller's buffer isn't touched if the context turns out to
    // be unknown.
    OUTLINETEXTMETRICW out{};
    if (!GetTextMetricsW(handle, &out.otmTextMetrics))
        return 0;
    const TEXTMETRICW& tm = out.otmTextMetrics;
    out.otmSize = sizeof out;
    out.otmEMSquare = 2048;
    out.otmAscent = tm.tmAscent;
    // Measured upwards from the baseline, so the descent is negative here while TEXTMETRICW has it
    // positive.
    out.otmDescent = -tm.tmDescent;
    out.otmMacAscent = tm.tmAscent;
    out.otmMacDescent = -tm.tmDescent;
    // Derived from the basic metrics: at height 13 the capitals are 10 - 2 = 8 high and the small
    // letters 5.
    out.otmsCapEmHeight = static_cast<UINT>(tm.tmAscent - tm.tmInternalLeading);
    out.otmsXHeight = static_cast<UINT>(tm.tmAscent / 2);
    out.otmrcFontBox = {0, tm.tmAscent, tm.tmMaxCharWidth, -tm.tmDescent};
    out.otmsUnderscoreSize = 1;
    out.otmsUnderscorePosition = -1;
    out.otmsStrikeoutSize = 1;
    out.otmsStrikeoutPosition = tm.tmAscent / 3;
    *metrics = out;
    return sizeof out;
}

namespace trm {

// The list still belongs to the context, so the pointer is good until DeleteDC, unless a window
// shares the list and keeps it alive.
const DisplayList* RecordingOf(HDC dc) {
    Dc* found = DcOf(dc);
    return found ? found->list.get() : nullptr;
}

// Null for an unknown window or one that nothing has drawn in yet. BeginPaint replaces the
// picture, so the pointer shouldn't be kept across a paint.
const DisplayList* WindowPicture(HWND window) {
    Window* w = Get(window);
    return w ? w->picture.get() : nullptr;
}

}  // namespace trm
