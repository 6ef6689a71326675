// The picture of a drawing: what entities drew into a recording drawing context, painted on a
// white sheet through the GDI stand-in (lines, circles, arcs as polylines, texts, leaders with
// their origin marks) and written as a PNG file, so that a person can look at it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "win/gdi.h"
#include "win/text.h"

namespace {

constexpr double kMargin = 8.0;
constexpr int kArcSteps = 24;
constexpr double kLongestSide = 3000.0;

// Drawing units to pixels: x to the right, y up on the sheet and down in the picture.
struct SheetFrame {
    double minX = 0, maxY = 0, scale = 1;
    POINT At(const TmGePoint3d& point) const {
        return POINT{static_cast<LONG>(std::lround((point.x - minX) * scale + kMargin)),
                     static_cast<LONG>(std::lround((maxY - point.y) * scale + kMargin))};
    }
};

COLORREF PictureColour(UINT colour) {
    // "By layer" and "by block" colours (the high byte set) show black.
    return (colour & 0xFF000000u) ? RGB(0, 0, 0) : static_cast<COLORREF>(colour & 0xFFFFFF);
}

void Extend(double& minX, double& minY, double& maxX, double& maxY, const TmGePoint3d& p, double r = 0) {
    minX = std::min(minX, p.x - r);
    minY = std::min(minY, p.y - r);
    maxX = std::max(maxX, p.x + r);
    maxY = std::max(maxY, p.y + r);
}

bool Bounds(const std::vector<TmDrawnItem>& items, double& minX, double& minY, double& maxX, double& maxY) {
    minX = minY = 1e300;
    maxX = maxY = -1e300;
    for (const TmDrawnItem& item : items) {
        Extend(minX, minY, maxX, maxY, item.points[0], item.kind == kDrawnCircle || item.kind == kDrawnArc ? item.numbers[0] : 0);
        if (item.kind == kDrawnLine || item.kind == kDrawnLeader)
            Extend(minX, minY, maxX, maxY, item.points[1]);
        if (item.kind == kDrawnText)
            Extend(minX, minY, maxX, maxY, item.points[0] + TmGeVector3d(0.7 * item.numbers[0] * item.text.GetLength(), item.numbers[0], 0));
    }
    return minX <= maxX;
}

void Line(HDC dc, const SheetFrame& frame, const TmGePoint3d& from, const TmGePoint3d& to) {
    const POINT a = frame.At(from), b = frame.At(to);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void Arc(HDC dc, const SheetFrame& frame, const TmDrawnItem& item) {
    POINT points[kArcSteps + 1];
    const double start = item.numbers[2], end = item.numbers[3];
    for (int i = 0; i <= kArcSteps; ++i) {
        const double angle = start + (end - start) * i / kArcSteps;
        points[i] = frame.At(item.points[0] + item.axes[0] * (item.numbers[0] * std::cos(angle)) +
                             item.axes[1] * (item.numbers[1] * std::sin(angle)));
    }
    Polyline(dc, points, kArcSteps + 1);
}

void Circle(HDC dc, const SheetFrame& frame, const TmGePoint3d& centre, double radius) {
    const POINT c = frame.At(centre);
    const LONG r = static_cast<LONG>(std::lround(radius * frame.scale));
    Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
}

void Text(HDC dc, const SheetFrame& frame, const TmDrawnItem& item) {
    const int height = std::max(6, static_cast<int>(std::lround(item.numbers[0] * frame.scale)));
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, PictureColour(item.colour));
    // The insertion point is the text's lower left corner; GDI places the upper one.
    const POINT at = frame.At(item.points[0]);
    TextOutW(dc, at.x, at.y - height, item.text, item.text.GetLength());
    SelectObject(dc, old);
    DeleteObject(font);
}

void Leader(HDC dc, const SheetFrame& frame, const TmDrawnItem& item) {
    Line(dc, frame, item.points[0], item.points[1]);
    const double size = std::max(item.numbers[1], 0.5);
    if (item.numbers[0] == 2) {
        Circle(dc, frame, item.points[0], size / 2);
    } else if (item.numbers[0] == 1) {
        const TmGeVector3d along = (item.points[1] - item.points[0]).normal() * size;
        const TmGeVector3d across(-along.y / 3, along.x / 3, 0);
        Line(dc, frame, item.points[0], item.points[0] + along + across);
        Line(dc, frame, item.points[0], item.points[0] + along - across);
    }
}

void Paint(HDC dc, const SheetFrame& frame, const TmDrawnItem& item) {
    HPEN pen = CreatePen(PS_SOLID, 1, PictureColour(item.colour));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    switch (item.kind) {
    case kDrawnLine: Line(dc, frame, item.points[0], item.points[1]); break;
    case kDrawnCircle: Circle(dc, frame, item.points[0], item.numbers[0]); break;
    case kDrawnArc: Arc(dc, frame, item); break;
    case kDrawnText: Text(dc, frame, item); break;
    case kDrawnLeader: Leader(dc, frame, item); break;
    default: break;
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

}  // namespace

namespace trm {

Image PaintDrawing(const std::vector<TmDrawnItem>& items, double pixelsPerUnit) {
    double minX, minY, maxX, maxY;
    if (!Bounds(items, minX, minY, maxX, maxY))
        return Image();
    // A plant drawn in millimetres would make a picture nobody can open: its longer side is kept
    // to a screenful or two.
    pixelsPerUnit = std::min(pixelsPerUnit, kLongestSide / std::max({maxX - minX, maxY - minY, 1e-9}));
    SheetFrame frame{minX, maxY, pixelsPerUnit};
    const int width = static_cast<int>(std::ceil((maxX - minX) * pixelsPerUnit + 2 * kMargin)) + 1;
    const int height = static_cast<int>(std::ceil((maxY - minY) * pixelsPerUnit + 2 * kMargin)) + 1;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const RECT sheet{0, 0, width, height};
    FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    for (const TmDrawnItem& item : items)
        Paint(dc, frame, item);
    const Image* image = ImageOf(bitmap);
    Image painted = image ? *image : Image();
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return painted;
}

bool WriteDrawingPng(const std::vector<TmDrawnItem>& items, const std::string& path, double pixelsPerUnit) {
    const Image image = PaintDrawing(items, pixelsPerUnit);
    return image.width > 0 && WritePng(image, path);
}

HRESULT DrawDocument(ITmDocument* document, ITmGraphics* graphics) {
    if (!document || !graphics)
        return E_POINTER;
    const trmWorkIDArray ids = document->objectIds();
    for (INT i = 0; i < ids.GetSize(); ++i) {
        // An entity that draws nothing (E_NOTIMPL) or fails leaves the others drawn.
        if (auto* entity = dynamic_cast<ITmEntity*>(document->findObject(ids.GetAt(i))))
            entity->Draw(graphics);
    }
    return S_OK;
}

bool WriteDocumentDrawingPng(ITmDocument* document, const std::string& path, double pixelsPerUnit) {
    ITmGraphics* graphics = nullptr;
    if (!document || FAILED(CreateRecordingGraphics(&graphics)))
        return false;
    DrawDocument(document, graphics);
    const bool written = WriteDrawingPng(graphics->drawn(), path, pixelsPerUnit);
    graphics->Release();
    return written;
}

}  // namespace trm
