// The picture of a temporary display drawn into its window: the window's own size filled with
// the display's background, the kept picture centred on it (cut where it is larger), and the
// display's items over it, seen through the display's view and fitted into the window: 3D images
// as flat-shaded triangles painted far to near, curves and labels as lines with their arrows and
// texts (labels keep the dialog font's size whatever the zoom, and the fit leaves room for them).
#include "displaypicture.h"

#include <algorithm>
#include <cmath>

#include "geomstroke.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

constexpr int kMargin = 8;
constexpr int kArrowPixels = 8;
constexpr double kTinyExtent = 1e-9;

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

// View coordinates to window pixels: the view's X to the right, its Y up, centred and scaled so
// that everything drawn fits inside the margin.
struct ViewFit {
    TmGeMatrix3d view;
    double scale = 1.0, midX = 0.0, midY = 0.0;
    int centreX = 0, centreY = 0;

    TmGePoint3d InView(const TmGePoint3d& point) const { return TmGePoint3d(point).transformBy(view); }
    POINT At(const TmGePoint3d& point) const {
        const TmGePoint3d v = InView(point);
        return POINT{static_cast<LONG>(std::lround(centreX + (v.x - midX) * scale)),
                     static_cast<LONG>(std::lround(centreY - (v.y - midY) * scale))};
    }
};

template <class Fn>
void ForEachPoint(const trm::detail::DisplayScene& scene, Fn&& fn) {
    std::vector<TmGePoint3d> stroke;
    for (const trmGeomEntArray* item : scene.items) {
        for (INT i = 0; i < item->GetSize(); ++i) {
            const trmGeomEnt& entity = item->GetData()[i];
            if (const ThreePointBlock* triangle = entity.AsThreePoints()) {
                for (const TmGePoint3d& corner : triangle->points)
                    fn(corner);
                continue;
            }
            stroke.clear();
            trm::detail::AppendStroke(entity, stroke);
            for (const TmGePoint3d& point : stroke)
                fn(point);
        }
    }
}

// The room the picture keeps free at each side of the window.
struct Margins {
    int left = kMargin, top = kMargin, right = kMargin, bottom = kMargin;
};

// False when the items draw nothing.
bool Fit(const trm::detail::DisplayScene& scene, int width, int height, const Margins& margins, ViewFit& fit) {
    fit.view = scene.view;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    ForEachPoint(scene, [&](const TmGePoint3d& point) {
        const TmGePoint3d v = fit.InView(point);
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    });
    if (minX > maxX)
        return false;
    const int across = std::max(1, width - margins.left - margins.right);
    const int down = std::max(1, height - margins.top - margins.bottom);
    fit.scale = std::min(across / std::max(maxX - minX, kTinyExtent), down / std::max(maxY - minY, kTinyExtent));
    if (maxX - minX <= kTinyExtent && maxY - minY <= kTinyExtent)
        fit.scale = 1.0;
    fit.midX = (minX + maxX) / 2, fit.midY = (minY + maxY) / 2;
    fit.centreX = margins.left + across / 2, fit.centreY = margins.top + down / 2;
    return true;
}

// Where a label's text is written: centred just above the middle of its curve.
RECT LabelTextBox(HDC dc, const trmDimArrow& label, const std::vector<POINT>& stroke) {
    const std::size_t last = stroke.size() - 1;
    const POINT a = stroke[last / 2], b = stroke[(last + 1) / 2];
    const LONG x = (a.x + b.x) / 2, y = (a.y + b.y) / 2;
    SIZE extent{};
    GetTextExtentPoint32W(dc, label.text.GetString(), label.text.GetLength(), &extent);
    return RECT{x - extent.cx / 2, y - 1 - extent.cy, x + (extent.cx + 1) / 2, y - 1};
}

// The curve of an item in window pixels; false when it draws none.
bool StrokeOf(const ViewFit& fit, const trmGeomEnt& entity, std::vector<POINT>& stroke) {
    std::vector<TmGePoint3d> points;
    stroke.clear();
    if (!trm::detail::AppendStroke(entity, points) || points.empty())
        return false;
    for (const TmGePoint3d& point : points)
        stroke.push_back(fit.At(point));
    return true;
}

// Label texts keep the font's size whatever the zoom, so the fit of the curves alone may put a
// text at the edge out of the window: the margins grow by as much as the texts stick out.
Margins LabelMargins(HDC dc, const trm::detail::DisplayScene& scene, const ViewFit& fit, int width, int height) {
    Margins margins;
    std::vector<POINT> stroke;
    for (const trmGeomEntArray* item : scene.items) {
        for (INT i = 0; i < item->GetSize(); ++i) {
            const trmDimArrow* label = item->GetData()[i].AsDimArrow();
            if (!label || label->text.IsEmpty() || !StrokeOf(fit, item->GetData()[i], stroke))
                continue;
            const RECT box = LabelTextBox(dc, *label, stroke);
            margins.left = std::max<int>(margins.left, kMargin + kMargin - box.left);
            margins.top = std::max<int>(margins.top, kMargin + kMargin - box.top);
            margins.right = std::max<int>(margins.right, kMargin + box.right - (width - kMargin));
            margins.bottom = std::max<int>(margins.bottom, kMargin + box.bottom - (height - kMargin));
        }
    }
    return margins;
}

// `paint` with a pen and a brush of the colour selected into the context.
template <class Paint>
void PaintInColour(HDC dc, COLORREF colour, Paint&& paint) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    paint();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

struct ShadedTriangle {
    POINT corners[3];
    double depth;
    COLORREF colour;
};

// Faces turned to the viewer show the full colour, faces seen edge-on a darker one.
COLORREF Shade(COLORREF colour, const TmGeVector3d& normal) {
    const double length = normal.length();
    const double light = 0.45 + 0.55 * (length > 0 ? std::fabs(normal.z) / length : 1.0);
    auto channel = [light](BYTE value) { return static_cast<BYTE>(std::lround(value * light)); };
    return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

void PaintTriangles(HDC dc, const ViewFit& fit, const trm::detail::DisplayScene& scene) {
    std::vector<ShadedTriangle> triangles;
    for (const trmGeomEntArray* item : scene.items) {
        for (INT i = 0; i < item->GetSize(); ++i) {
            const ThreePointBlock* block = item->GetData()[i].AsThreePoints();
            if (!block)
                continue;
            const TmGePoint3d a = fit.InView(block->points[0]), b = fit.InView(block->points[1]),
                              c = fit.InView(block->points[2]);
            const COLORREF colour = Shade(item->GetData()[i].color & 0xFFFFFF, (b - a).crossProduct(c - a));
            triangles.push_back({{fit.At(block->points[0]), fit.At(block->points[1]), fit.At(block->points[2])},
                                 (a.z + b.z + c.z) / 3, colour});
        }
    }
    // The viewer looks along -Z: the lowest faces are painted first.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const ShadedTriangle& l, const ShadedTriangle& r) { return l.depth < r.depth; });
    for (const ShadedTriangle& triangle : triangles)
        PaintInColour(dc, triangle.colour, [&] { Polygon(dc, triangle.corners, 3); });
}

// A filled arrowhead with its tip at `tip`, pointing away from `from`.
void PaintArrowhead(HDC dc, POINT tip, POINT from) {
    const double dx = tip.x - from.x, dy = tip.y - from.y, length = std::hypot(dx, dy);
    if (length < 1)
        return;
    const double ux = dx / length * kArrowPixels, uy = dy / length * kArrowPixels;
    const POINT head[3] = {tip, {static_cast<LONG>(std::lround(tip.x - ux - uy / 3)), static_cast<LONG>(std::lround(tip.y - uy + ux / 3))},
                           {static_cast<LONG>(std::lround(tip.x - ux + uy / 3)), static_cast<LONG>(std::lround(tip.y - uy - ux / 3))}};
    Polygon(dc, head, 3);
}

// A label's arrowheads at the ends it asks for and its text above the middle of its curve.
void PaintLabel(HDC dc, const trmDimArrow& label, const std::vector<POINT>& stroke) {
    const std::size_t last = stroke.size() - 1;
    if (label.s2)
        PaintArrowhead(dc, stroke.front(), stroke[std::min<std::size_t>(1, last)]);
    if (label.s3)
        PaintArrowhead(dc, stroke.back(), stroke[last > 0 ? last - 1 : 0]);
    if (label.text.IsEmpty())
        return;
    RECT box = LabelTextBox(dc, label, stroke);
    DrawTextW(dc, label.text.GetString(), label.text.GetLength(), &box, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP);
}

void PaintStroke(HDC dc, const ViewFit& fit, const trmGeomEnt& entity, std::vector<POINT>& stroke) {
    if (!StrokeOf(fit, entity, stroke))
        return;
    const COLORREF colour = entity.color & 0xFFFFFF;
    PaintInColour(dc, colour, [&] {
        Polyline(dc, stroke.data(), static_cast<int>(stroke.size()));
        SetTextColor(dc, colour);
        if (const trmDimArrow* label = entity.AsDimArrow())
            PaintLabel(dc, *label, stroke);
    });
}

void PaintItems(HBITMAP bitmap, int width, int height, const trm::detail::DisplayScene& scene) {
    ViewFit fit;
    if (!Fit(scene, width, height, Margins(), fit))
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    Fit(scene, width, height, LabelMargins(dc, scene, fit, width, height), fit);
    PaintTriangles(dc, fit, scene);
    std::vector<POINT> stroke;
    for (const trmGeomEntArray* item : scene.items) {
        for (INT i = 0; i < item->GetSize(); ++i)
            PaintStroke(dc, fit, item->GetData()[i], stroke);
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
}

}  // namespace

namespace trm::detail {

bool ShowPictureInWindow(HWND window, const DisplayScene& scene) {
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return false;
    const int width = client.right - client.left, height = client.bottom - client.top;
    const VxImage none;
    const HBITMAP bitmap = CreateBitmapFromImage(Compose(width, height, scene.picture ? *scene.picture : none, scene.background));
    if (bitmap && !scene.items.empty())
        PaintItems(bitmap, width, height, scene);
    const auto old = reinterpret_cast<HGDIOBJ>(
        SendMessageW(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (old && old != bitmap)
        DeleteObject(old);
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

}  // namespace trm::detail
