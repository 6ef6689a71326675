// The renderer: paints display lists into pixels (text through the glyphs of glyphs.cpp),
// draws window frames and captions, and writes PNG files.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "gdiimpl.h"
#include "win/files.h"
#include "win/text.h"
#include "win/textcheck.h"
#include "windowimpl.h"

using namespace trm::detail;

namespace {

// COLORREF keeps red in the low byte, while an image pixel keeps it in bits 16 to 23, so red and
// blue change places. RGB(255, 128, 0), which is 0x000080FF, becomes 0xFFFF8000 with a full alpha
// byte.
DWORD Argb(COLORREF color) {
    return 0xFF000000u | (static_cast<DWORD>(GetRValue(color)) << 16) | (static_cast<DWORD>(GetGValue(color)) << 8) |
           GetBValue(color);
}

// A drawing surface over an image it does not own. Callers pass coordinates local to a window or
// client area; `offset` moves them into the image, and `clip` is already in image coordinates. Put
// and Blend apply both, and the other drawing methods go through them, so these may be given
// shapes that stick out.
struct Canvas {
    trm::Image& image;
    POINT offset;
    RECT clip;

    void Put(int x, int y, DWORD argb) const {
        x += offset.x;
        y += offset.y;
        if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom)
            return;
        // The clip is not known to lie inside the image, and this second test keeps the index
        // within the pixel array.
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        image.pixels[static_cast<std::size_t>(y) * image.width + x] = argb;
    }

    void Fill(RECT r, DWORD argb) const {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x)
                Put(x, y, argb);
        }
    }

    void HLine(int x0, int x1, int y, DWORD argb) const {
        for (int x = x0; x < x1; ++x)
            Put(x, y, argb);
    }

    void VLine(int x, int y0, int y1, DWORD argb) const {
        for (int y = y0; y < y1; ++y)
            Put(x, y, argb);
    }

    // Steps from `a` towards `b` with an integer error term and stops on reaching `b`, which is
    // not drawn, as with GDI lines. From (0,0) to (4,2) it visits (0,0), (1,1), (2,1) and (3,2).
    // In a chain the next segment starts on the point left out, and a line whose ends are equal
    // draws nothing.
    void Line(POINT a, POINT b, DWORD argb, int width, int style) const {
        const int dx = std::abs(b.x - a.x);
        const int dy = -std::abs(b.y - a.y);
        const int sx = a.x < b.x ? 1 : -1;
        const int sy = a.y < b.y ? 1 : -1;
        int error = dx + dy;
        int step = 0;
        POINT p = a;
        while (p.x != b.x || p.y != b.y) {
            // The step counts on through the gaps, so the pattern follows the path, and it starts
            // afresh with each call.
            if (Dashed(style, step++)) {
                // The pen is a square around the point: width 3 reaches one pixel to each side,
                // width 2 only to the left and above.
                for (int i = 0; i < width; ++i) {
                    for (int j = 0; j < width; ++j)
                        Put(p.x + i - width / 2, p.y + j - width / 2, argb);
                }
            }
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                p.x += sx;
            }
            if (e2 <= dx) {
                error += dx;
                p.y += sy;
            }
        }
    }

    // Patterns are counted in steps of Line. A dash is 6 on and 2 off; dash-dot repeats every 12
    // with a single pixel at 8; dash-dot-dot repeats every 14 with single pixels at 8 and 11.
    // PS_SOLID has no case and is drawn unbroken.
    static bool Dashed(int style, int step) {
        switch (style) {
        case PS_DASH:
            return step % 8 < 6;
        case PS_DOT:
            return step % 2 == 0;
        case PS_DASHDOT:
            return step % 12 < 6 || step % 12 == 8;
        case PS_DASHDOTDOT:
            return step % 14 < 6 || step % 14 == 8 || step % 14 == 11;
        default:
            return true;
        }
    }

    void Frame(RECT r, DWORD topLeft, DWORD bottomRight, UINT sides) const {
        if (sides & BF_TOP)
            HLine(r.left, r.right, r.top, topLeft);
        if (sides & BF_LEFT)
            VLine(r.left, r.top, r.bottom, topLeft);
        // Bottom and right come last, so with all sides on they own the top right and bottom left
        // corner pixels.
        if (sides & BF_BOTTOM)
            HLine(r.left, r.right, r.bottom - 1, bottomRight);
        if (sides & BF_RIGHT)
            VLine(r.right - 1, r.top, r.bottom, bottomRight);
    }

    // Mixes `argb` over the pixel by `alpha` (0..255): anti-aliased ink.
    void Blend(int x, int y, DWORD argb, BYTE alpha) const {
        x += offset.x;
        y += offset.y;
        if (alpha == 0 || x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom)
            return;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        DWORD& pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
        DWORD mixed = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int under = static_cast<int>((pixel >> shift) & 0xFF);
            const int ink = static_cast<int>((argb >> shift) & 0xFF);
            // Each channel moves from the old value towards the ink by alpha/255: 200 under ink 0
            // at alpha 128 becomes 200 - 100 = 100, and alpha 255 gives the ink exactly. The
            // difference can be negative, which is why the channels are signed.
            mixed |= static_cast<DWORD>(under + (ink - under) * alpha / 255) << shift;
        }
        pixel = mixed;
    }

    void Mask(const trm::detail::TextMask& mask, int x, int y, DWORD argb) const {
        for (int row = 0; row < mask.height; ++row) {
            for (int col = 0; col < mask.width; ++col)
                Blend(x + mask.left + col, y + mask.top + row, argb,
                      mask.coverage[static_cast<std::size_t>(row) * mask.width + col]);
        }
    }
};

void DrawText(const Canvas& canvas, const trm::DrawItem& item) {
    int height = 0;
    int width = 0;
    const std::vector<TextLine> lines = LayoutText(item.text, item.rect, item.format, item.font, height, width);
    const int cell = trm::CharWidth(item.font);
    const DWORD color = Argb(item.textColor);
    Canvas clipped = canvas;
    if (!(item.format & DT_NOCLIP)) {
        // The item's rectangle is local and must be moved by the offset before it meets the clip,
        // which is in image coordinates. When the two do not overlap the clip becomes empty and no
        // pixel is drawn.
        RECT box = item.rect;
        OffsetRect(&box, canvas.offset.x, canvas.offset.y);
        IntersectRect(&clipped.clip, &canvas.clip, &box);
    }
    const int underlineY = (item.font.height * 10 + 6) / 13 + 1;
    for (const TextLine& line : lines) {
        // The box the fixed metric gave the line; the glyphs are fitted into it.
        const int boxWidth = cell * static_cast<int>(line.text.size());
        if (item.opaque)
            clipped.Fill({line.x, line.y, line.x + boxWidth, line.y + item.font.height}, Argb(item.bkColor));
        const TextMask mask = MaskLine(line.text, item.font, boxWidth, item.format);
        clipped.Mask(mask, line.x, line.y, color);
        // An underlined character needs the start after its own as its right end, so its index has
        // to be below `last`. An underlined font takes precedence and draws one line from the
        // first start to the final one.
        const int last = static_cast<int>(mask.starts.size()) - 1;
        if (item.font.underline && last > 0)
            clipped.HLine(line.x + mask.starts.front(), line.x + mask.starts.back(), line.y + underlineY, color);
        else if (line.underline >= 0 && line.underline < last)
            clipped.HLine(line.x + mask.starts[static_cast<std::size_t>(line.underline)],
                          line.x + mask.starts[static_cast<std::size_t>(line.underline) + 1], line.y + underlineY,
                          color);
    }
}

void DrawEdgeItem(const Canvas& canvas, RECT r, UINT edge, UINT flags) {
    const DWORD light = Argb(GetSysColor(COLOR_3DLIGHT));
    const DWORD highlight = Argb(GetSysColor(COLOR_BTNHIGHLIGHT));
    const DWORD shadow = Argb(GetSysColor(COLOR_BTNSHADOW));
    const DWORD dark = Argb(GetSysColor(COLOR_3DDKSHADOW));
    const UINT sides = flags & BF_RECT;
    if (flags & BF_MIDDLE)
        canvas.Fill(r, Argb(GetSysColor(COLOR_BTNFACE)));
    // The outer ring is drawn first and the rectangle then shrinks by one, so the inner ring sits
    // just inside it. With no outer flag the inner ring takes the outer position. EDGE_RAISED and
    // EDGE_SUNKEN each combine both rings.
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        const bool raised = edge & BDR_RAISEDOUTER;
        canvas.Frame(r, raised ? light : shadow, raised ? dark : highlight, sides);
        InflateRect(&r, -1, -1);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        const bool raised = edge & BDR_RAISEDINNER;
        canvas.Frame(r, raised ? highlight : dark, raised ? shadow : light, sides);
    }
}

// Builds the arrow from four rows or columns of 1, 3, 5 and 7 pixels about the centre. Up and left
// start at the tip, where i = 0 covers one pixel; down and right start at the base, 3 pixels to
// each side of the centre.
void Triangle(const Canvas& canvas, RECT r, int direction, DWORD color) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        switch (direction) {
        case 0:  // up
            canvas.HLine(cx - i, cx + i + 1, cy - 2 + i, color);
            break;
        case 1:  // down
            canvas.HLine(cx - 3 + i, cx + 4 - i, cy - 1 + i, color);
            break;
        case 2:  // left
            canvas.VLine(cx - 2 + i, cy - i, cy + i + 1, color);
            break;
        default:  // right
            canvas.VLine(cx - 1 + i, cy - 3 + i, cy + 4 - i, color);
            break;
        }
    }
}

// The order of the tests matters: push buttons and radio buttons are taken out first, and what is
// left of DFC_BUTTON is drawn as a check box. A type that is neither button nor scroll gets an
// empty raised box.
void DrawFrameControlItem(const Canvas& canvas, const trm::DrawItem& item) {
    RECT r = item.rect;
    const UINT state = item.state;
    const DWORD text = Argb(GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    if (item.type == DFC_BUTTON && (state & DFCS_BUTTONPUSH)) {
        canvas.Fill(r, Argb(GetSysColor(COLOR_BTNFACE)));
        DrawEdgeItem(canvas, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        return;
    }
    // The low byte holds the kind and flags such as DFCS_CHECKED lie above it, so the mask lets a
    // checked radio button still match.
    if (item.type == DFC_BUTTON && (state & 0xFF) == DFCS_BUTTONRADIO) {
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        for (int y = -6; y <= 6; ++y) {
            for (int x = -6; x <= 6; ++x) {
                // Squared distances need no root: up to 30 is the disc, 20 to 30 its
                // shadow-coloured ring, and up to 5 the dot of a checked button, drawn over the
                // white.
                const int d = x * x + y * y;
                if (d <= 30)
                    canvas.Put(cx + x, cy + y, d >= 20 ? Argb(GetSysColor(COLOR_BTNSHADOW)) : 0xFFFFFFFFu);
                if ((state & DFCS_CHECKED) && d <= 5)
                    canvas.Put(cx + x, cy + y, text);
            }
        }
        return;
    }
    if (item.type == DFC_BUTTON) {
        const bool mixed = (state & DFCS_BUTTON3STATE) != 0;
        canvas.Fill(r, mixed ? Argb(GetSysColor(COLOR_3DLIGHT)) : 0xFFFFFFFFu);
        DrawEdgeItem(canvas, r, EDGE_SUNKEN, BF_RECT);
        if (state & DFCS_CHECKED) {
            const int x = r.left + 3;
            const int y = r.top + 5;
            // The tick is three copies of one stroke, each a row lower. The stroke goes two right
            // and two down, then five right and five up; its second line starts on the point that
            // the first leaves out.
            for (int i = 0; i < 3; ++i) {
                canvas.Line({x, y + i}, {x + 2, y + 2 + i}, text, 1, PS_SOLID);
                canvas.Line({x + 2, y + 2 + i}, {x + 7, y - 3 + i}, text, 1, PS_SOLID);
            }
        }
        return;
    }
    if (item.type == DFC_SCROLL) {
        canvas.Fill(r, Argb(GetSysColor(COLOR_BTNFACE)));
        if ((state & 0xFF) == DFCS_SCROLLSIZEGRIP) {
            for (int i = 3; i < 12; i += 4)
                canvas.Line({r.right - 1, r.bottom - i - 1}, {r.right - i - 1, r.bottom - 1}, Argb(GetSysColor(COLOR_BTNSHADOW)), 1, PS_SOLID);
            return;
        }
        DrawEdgeItem(canvas, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        const UINT kind = state & 0xFF;
        // Kinds other than up, left and right point down, which covers DFCS_SCROLLDOWN and the
        // combo box button.
        const int direction = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
        Triangle(canvas, r, direction, text);
        return;
    }
    canvas.Fill(r, Argb(GetSysColor(COLOR_BTNFACE)));
    DrawEdgeItem(canvas, r, EDGE_RAISED, BF_RECT);
}

// Fills row by row with the even-odd rule: the crossings of a row are sorted and the span within
// each pair is filled. The square (0,0), (4,0), (4,4), (0,4) crosses row 2 at 0 and 4, so pixels 0
// to 3 are set. The list must hold at least one point.
void FillPolygon(const Canvas& canvas, const std::vector<POINT>& points, DWORD color) {
    int top = points[0].y;
    int bottom = points[0].y;
    for (const POINT& p : points) {
        top = std::min<int>(top, p.y);
        bottom = std::max<int>(bottom, p.y);
    }
    for (int y = top; y < bottom; ++y) {
        std::vector<int> crossings;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const POINT a = points[i];
            const POINT b = points[(i + 1) % points.size()];
            // An edge owns its upper end but not its lower one, so a vertex where the outline
            // passes through a row is counted once and the crossings stay even in number.
            // Horizontal edges never match, which also keeps the divisor b.y - a.y from being
            // zero.
            if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y))
                crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            canvas.HLine(crossings[i], crossings[i + 1], y, color);
    }
}

void DrawImageItem(const Canvas& canvas, const trm::DrawItem& item) {
    if (!item.image || item.image->width == 0 || item.image->height == 0)
        return;
    const RECT& r = item.rect;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Scales by picking one source pixel: a 32-wide image drawn 16 wide takes column 10
            // for x = 5. A pixel with zero alpha is skipped below; one with a partial alpha is
            // stored as it is, without blending.
            const DWORD pixel = item.image->At(x * item.image->width / width, y * item.image->height / height);
            if (pixel >> 24)
                canvas.Put(r.left + x, r.top + y, pixel);
        }
    }
}

}  // namespace

namespace trm::detail {

// Counts a tab as the eight spaces LayoutText turns it into. Ampersands and line breaks count as
// one cell each, as no prefix or line handling is done here.
int TextWidth(std::u16string_view text, const FontInfo& font) {
    int count = 0;
    for (char16_t c : text)
        count += c == u'\t' ? 8 : 1;
    return count * CharWidth(font);
}

std::vector<TextLine> LayoutText(std::u16string_view text, const RECT& rect, UINT format, const FontInfo& font,
                                 int& height, int& width) {
    // Prefixes first: "&&" is an ampersand, "&x" underlines x.
    std::u16string plain;
    int underline = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ampersand at the very end has nothing to mark and is kept as text. When several
        // characters are marked the last one wins. "Save && &Exit" becomes "Save & Exit" with
        // `underline` at 7.
        if (!(format & DT_NOPREFIX) && text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                underline = static_cast<int>(plain.size());
        }
        if (text[i] == u'\t')
            plain.append(8, u' ');
        else if (text[i] != u'\r')
            plain += text[i];
    }
    const int cell = CharWidth(font);
    // At least one cell, so that `cut` below is never 0 and each wrapped piece takes something off
    // the line.
    const int available = std::max<int>(cell, rect.right - rect.left);
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // The `<=` lets empty text yield one empty line, and text ending in a line break a last empty
    // one, so the height counts them.
    while (start <= plain.size()) {
        std::size_t end = (format & DT_SINGLELINE) ? std::u16string::npos : plain.find(u'\n', start);
        std::u16string line = plain.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (format & DT_SINGLELINE)
            std::erase(line, u'\n');
        while ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) &&
               static_cast<int>(line.size()) * cell > available) {
            // Breaks at the last space within the width, or in mid-word if there is none. With 5
            // cells, "hello world" has its space at index 5, still found because the search
            // includes `cut`, and gives "hello" and "world"; one space at the break is dropped. A
            // space at index 0 is passed over, as it would give an empty line.
            std::size_t cut = static_cast<std::size_t>(available / cell);
            const std::size_t space = line.rfind(u' ', cut);
            if (space != std::u16string::npos && space > 0)
                cut = space;
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
            if (!line.empty() && line[0] == u' ')
                line.erase(0, 1);
        }
        lines.push_back(line);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && !lines.empty() &&
        static_cast<int>(lines[0].size()) * cell > available) {
        // Only the first line is shortened. Room for 10 cells keeps 7 characters and three dots;
        // with three cells or fewer the dots stand alone.
        const std::size_t keep = static_cast<std::size_t>(std::max(0, available / cell - 3));
        lines[0] = lines[0].substr(0, keep) + u"...";
    }
    height = static_cast<int>(lines.size()) * font.height;
    width = 0;
    for (const std::u16string& line : lines)
        width = std::max(width, static_cast<int>(line.size()) * cell);
    int y = rect.top;
    // Vertical placement needs DT_SINGLELINE; otherwise the text starts at the top.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect.top + (rect.bottom - rect.top - font.height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect.bottom - font.height;
    std::vector<TextLine> out;
    int offset = 0;
    for (const std::u16string& line : lines) {
        const int lineWidth = static_cast<int>(line.size()) * cell;
        int x = rect.left;
        if (format & DT_CENTER)
            x = rect.left + (rect.right - rect.left - lineWidth) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - lineWidth;
        TextLine laid{line, x, y, -1};
        if (underline >= offset && underline < offset + static_cast<int>(line.size()))
            laid.underline = underline - offset;
        out.push_back(laid);
        offset += static_cast<int>(line.size());
        y += font.height;
    }
    return out;
}

// Draws one item of a display list. The item's coordinates and its own clip are local and are
// moved by `offset`, while `clip` is in image coordinates. Only pixels in the overlap of both
// clips can change.
void Rasterize(Image& target, const DrawItem& item, POINT offset, const RECT& clip) {
    RECT itemClip = item.clip;
    OffsetRect(&itemClip, offset.x, offset.y);
    RECT effective;
    if (!IntersectRect(&effective, &clip, &itemClip))
        return;
    const Canvas canvas{target, offset, effective};
    const DWORD pen = Argb(item.penColor);
    const bool outline = item.penStyle != PS_NULL;
    const RECT& r = item.rect;
    switch (item.kind) {
    case DrawItem::Kind::Line:
    case DrawItem::Kind::Polyline:
        if (!outline)
            return;
        for (std::size_t i = 0; i + 1 < item.points.size(); ++i)
            canvas.Line(item.points[i], item.points[i + 1], pen, item.penWidth, item.penStyle);
        return;
    case DrawItem::Kind::Polygon:
        if (!item.hollow)
            FillPolygon(canvas, item.points, Argb(item.brushColor));
        if (outline) {
            // The modulo joins the last point back to the first, which closes the outline over the
            // fill.
            for (std::size_t i = 0; i < item.points.size(); ++i)
                canvas.Line(item.points[i], item.points[(i + 1) % item.points.size()], pen, item.penWidth, item.penStyle);
        }
        return;
    case DrawItem::Kind::Rectangle:
        if (!item.hollow)
            canvas.Fill(r, Argb(item.brushColor));
        if (outline) {
            // The four lines run round in one direction, each starting on the corner where the one
            // before stopped, so no corner is missed. Right and bottom are exclusive, hence the -
            // 1.
            canvas.Line({r.left, r.top}, {r.right - 1, r.top}, pen, item.penWidth, item.penStyle);
            canvas.Line({r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, pen, item.penWidth, item.penStyle);
            canvas.Line({r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, pen, item.penWidth, item.penStyle);
            canvas.Line({r.left, r.bottom - 1}, {r.left, r.top}, pen, item.penWidth, item.penStyle);
        }
        return;
    case DrawItem::Kind::Ellipse: {
        // The centre lies between the first and last pixel: for 0 to 10 it is 4.5 with a radius of
        // 5, which keeps the shape symmetric over pixels 0 to 9.
        const double cx = (r.left + r.right - 1) / 2.0;
        const double cy = (r.top + r.bottom - 1) / 2.0;
        const double rx = std::max(0.5, (r.right - r.left) / 2.0);
        const double ry = std::max(0.5, (r.bottom - r.top) / 2.0);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const double d = ((x - cx) * (x - cx)) / (rx * rx) + ((y - cy) * (y - cy)) / (ry * ry);
                // `d` is 0 at the centre and 1 on the rim. A pen of width 1 on a circle 20 across
                // sets the edge at 1 - 2/20 = 0.9, and pixels from there to 1 form the outline.
                const double edge = 1.0 - 2.0 * item.penWidth / std::min(rx * 2, ry * 2);
                if (d > 1.0)
                    continue;
                if (outline && d >= edge)
                    canvas.Put(x, y, pen);
                else if (!item.hollow)
                    canvas.Put(x, y, Argb(item.brushColor));
            }
        }
        return;
    }
    case DrawItem::Kind::Fill:
        canvas.Fill(r, Argb(item.brushColor));
        return;
    case DrawItem::Kind::Frame:
        canvas.Frame(r, Argb(item.brushColor), Argb(item.brushColor), BF_RECT);
        return;
    case DrawItem::Kind::Invert:
        // Put can only write, and this has to read the pixel, so the offset and bounds are handled
        // here. Flipping the colour bits twice restores them, so drawing the same item again takes
        // it away.
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const int px = x + offset.x;
                const int py = y + offset.y;
                if (px >= effective.left && py >= effective.top && px < effective.right && py < effective.bottom &&
                    px < target.width && py < target.height && px >= 0 && py >= 0) {
                    DWORD& p = target.pixels[static_cast<std::size_t>(py) * target.width + px];
                    p = 0xFF000000u | (~p & 0xFFFFFF);
                }
            }
        }
        return;
    case DrawItem::Kind::FocusRect:
        for (int x = r.left; x < r.right; x += 2) {
            canvas.Put(x, r.top, 0xFF000000u);
            canvas.Put(x, r.bottom - 1, 0xFF000000u);
        }
        for (int y = r.top; y < r.bottom; y += 2) {
            canvas.Put(r.left, y, 0xFF000000u);
            canvas.Put(r.right - 1, y, 0xFF000000u);
        }
        return;
    case DrawItem::Kind::Edge:
        // For this kind `type` carries the edge flags and `state` the BF_ flags.
        DrawEdgeItem(canvas, r, item.type, item.state);
        return;
    case DrawItem::Kind::FrameControl:
        DrawFrameControlItem(canvas, item);
        return;
    case DrawItem::Kind::Text:
        DrawText(canvas, item);
        return;
    case DrawItem::Kind::Image:
        DrawImageItem(canvas, item);
        return;
    case DrawItem::Kind::Pixel:
        if (!item.points.empty())
            canvas.Put(item.points[0].x, item.points[0].y, pen);
        return;
    }
}

}  // namespace trm::detail

namespace {

// The frame, caption and menu bar the window system draws around a client area.
void DrawNonClient(trm::Image& image, const Window& w, POINT at, const RECT& clip) {
    const Canvas canvas{image, at, clip};
    const RECT outer{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    // Leaves the outer frame alone: the two pixels of a client edge are part of FrameWidth and are
    // drawn at the end, below the caption.
    const int frame = FrameWidth(w) - ((w.exStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
    if (frame > 0) {
        canvas.Fill(outer, Argb(GetSysColor(COLOR_BTNFACE)));
        if (frame == 1)
            canvas.Frame(outer, Argb(GetSysColor(COLOR_WINDOWFRAME)), Argb(GetSysColor(COLOR_WINDOWFRAME)), BF_RECT);
        else
            DrawEdgeItem(canvas, outer, EDGE_RAISED, BF_RECT);
    }
    RECT inner = outer;
    InflateRect(&inner, -frame, -frame);
    // WS_CAPTION is made of two style bits, one of them WS_BORDER, so a nonzero test would give a
    // caption to a window with a plain border.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        RECT caption{inner.left, inner.top, inner.right, inner.top + 18};
        const bool active = GetActiveWindow() == w.handle;
        canvas.Fill(caption, Argb(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
        trm::DrawItem title;
        title.kind = trm::DrawItem::Kind::Text;
        title.text = w.text;
        title.rect = {caption.left + 4, caption.top, caption.right - 4, caption.bottom};
        title.format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
        title.font.weight = FW_BOLD;
        title.textColor = GetSysColor(COLOR_CAPTIONTEXT);
        title.clip = {-100000, -100000, 100000, 100000};
        Rasterize(image, title, at, clip);
        inner.top = caption.bottom;
    }
    if (w.exStyle & WS_EX_CLIENTEDGE) {
        RECT edge{inner.left, inner.top, inner.right, inner.bottom};
        if (w.menu && !(w.style & WS_CHILD))
            edge.top += 19;
        DrawEdgeItem(canvas, edge, EDGE_SUNKEN, BF_RECT);
    }
}

// `at` is the window's outer top left corner in the image. The clip shrinks at each level, first
// to the window and then to its client area, so a child cannot draw outside its parent. Visibility
// is tested for children before the call, not for the window passed in.
void RenderTree(trm::Image& image, HWND window, POINT at, const RECT& clip) {
    Window* w = Get(window);
    if (!w)
        return;
    const RECT bounds{at.x, at.y, at.x + w->rect.right - w->rect.left, at.y + w->rect.bottom - w->rect.top};
    RECT own;
    if (!IntersectRect(&own, &clip, &bounds))
        return;
    DrawNonClient(image, *w, at, own);
    const SIZE size = ClientSize(*w);
    const POINT origin{at.x + FrameWidth(*w), at.y + TopInset(*w)};
    const RECT client{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    RECT inside;
    if (!IntersectRect(&inside, &own, &client))
        return;
    if (w->picture) {
        for (const trm::DrawItem& item : *w->picture)
            Rasterize(image, item, origin, inside);
    }
    // `children` lists the topmost window first; drawing in reverse lets upper windows cover lower
    // ones.
    std::vector<HWND> children(w->children.rbegin(), w->children.rend());  // bottom first
    for (HWND child : children) {
        Window* c = Get(child);
        if (c && (c->style & WS_VISIBLE))
            RenderTree(image, child, {origin.x + c->rect.left, origin.y + c->rect.top}, inside);
    }
}

void PaintTree(HWND window) {
    Window* w = Get(window);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    // After this call the window is looked up again and its child list copied, so the loop rests
    // on no pointer or vector taken before painting.
    PaintNow(window);
    for (HWND child : std::vector<HWND>(Get(window) ? Get(window)->children : std::vector<HWND>()))
        PaintTree(child);
}

void Put32(std::vector<BYTE>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<BYTE>(value >> shift));
}

void Chunk(std::vector<BYTE>& out, const char* type, const std::vector<BYTE>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so `start` is taken after the
    // length is written. `type` must point to four characters.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

namespace trm {

Image RenderWindow(HWND window) {
    Image image;
    Window* w = Get(window);
    if (!w)
        return image;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    w->style |= WS_VISIBLE;  // a hidden window is rendered as it would look
    // PaintTree returns at once for a hidden window, so the flag has to be set before this.
    // Painting comes before RenderTree, which replays the stored pictures.
    PaintTree(window);
    w = Get(window);
    image.width = std::max<int>(1, w->rect.right - w->rect.left);
    image.height = std::max<int>(1, w->rect.bottom - w->rect.top);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, Argb(GetSysColor(COLOR_BTNFACE)));
    RenderTree(image, window, {0, 0}, {0, 0, image.width, image.height});
    if (!wasVisible)
        w->style &= ~WS_VISIBLE;
    return image;
}

// Uses the same layout and fixed cell width as DrawText, so the boxes match the rectangles it
// fills behind opaque text. They are in the item's own coordinates, before any offset or clipping.
std::vector<RECT> TextLineBoxes(const DrawItem& item) {
    std::vector<RECT> boxes;
    if (item.kind != DrawItem::Kind::Text)
        return boxes;
    int height = 0, width = 0;
    const int cell = CharWidth(item.font);
    for (const TextLine& line : LayoutText(item.text, item.rect, item.format, item.font, height, width))
        boxes.push_back({line.x, line.y, line.x + cell * static_cast<int>(line.text.size()), line.y + item.font.height});
    return boxes;
}

bool WritePng(const Image& image, const std::string& path) {
    std::vector<BYTE> raw;
    raw.reserve(static_cast<std::size_t>(image.width * 3 + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with filter type 0, meaning none, followed by three bytes per pixel;
        // alpha is dropped. An image of 10 by 2 makes 2 * 31 = 62 bytes.
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const DWORD p = image.At(x, y);
            raw.push_back(static_cast<BYTE>(p >> 16));
            raw.push_back(static_cast<BYTE>(p >> 8));
            raw.push_back(static_cast<BYTE>(p));
        }
    }
    // compressBound gives room for the worst case; compress2 then overwrites `packedSize` with the
    // real length, and the buffer has to be cut to it before it becomes a chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<BYTE> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<BYTE> header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<BYTE> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    const std::string posix = ToPosixPath(FromUtf8(path));
    // A pipe would be waited on for ever; a device or a folder takes no picture.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(posix, ignored);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return false;
    std::ofstream out(posix, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A full disk shows only as the buffer is written out.
    out.close();
    // A failed open is reported here too, since the stream then stays in its failed state.
    return !out.fail();
}

bool RenderWindowToPng(HWND window, const std::string& path) {
    // RenderWindow answers an Image it has not filled for an unknown handle; this test keeps that
    // from being written out.
    if (!IsWindow(window))
        return false;
    return WritePng(RenderWindow(window), path);
}

}  // namespace trm
