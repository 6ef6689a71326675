// The picture of a drawing or a document: the scene (documentscene.cpp) seen in a view, fitted
// into the picture with a margin and painted through the GDI stand-in on white: part bodies far
// to near as outlined runs at their size, then curves at their weights, then texts, route names
// last on a white ground; written as a PNG file so that a person can look at it.
#include "tmtyp/drawingpicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

#include "documentscene.h"
#include "tmtyp/document.h"
#include "win/text.h"

namespace {

using trm::detail::DocumentScene;

constexpr int kLargestPicture = 2400;
constexpr double kModelSide = 1200.0;
constexpr int kSheetMargin = 8;
// The longest a sheet's drawing may be drawn: the picture, its margins and its last pixel
// included, stays within a screenful.
constexpr double kLongestSheet = kLargestPicture - 2 * kSheetMargin - 1;
constexpr int kModelMargin = 24;
// A sheet's texts keep their size; a model's stay readable however small it is shown.
constexpr int kSmallestSheetText = 6;
constexpr int kSmallestModelText = 10;
constexpr int kThinnestBody = 3;
constexpr double kTinyExtent = 1e-9;

// The view's screen axes in the model: right, up, and towards the viewer.
struct Axes {
    TmGeVector3d right, up, toward;
};

Axes AxesOf(TmPictureView view) {
    switch (view) {
    case TmPictureView::Front: return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    case TmPictureView::Side: return {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    case TmPictureView::Isometric:
        return {TmGeVector3d(1, 1, 0).normal(), TmGeVector3d(-1, 1, 2).normal(), TmGeVector3d(1, -1, 1).normal()};
    default: return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    }
}

// Model points to picture pixels: the view's right to the right, its up up.
struct Frame {
    Axes axes;
    double minX = 0, maxY = 0, scale = 1;
    int margin = kSheetMargin;
    int smallestText = kSmallestSheetText;

    double X(const TmGePoint3d& p) const { return (p - TmGePoint3d(0, 0, 0)).dotProduct(axes.right); }
    double Y(const TmGePoint3d& p) const { return (p - TmGePoint3d(0, 0, 0)).dotProduct(axes.up); }
    double Depth(const TmGePoint3d& p) const { return (p - TmGePoint3d(0, 0, 0)).dotProduct(axes.toward); }
    POINT At(const TmGePoint3d& p) const {
        return POINT{static_cast<LONG>(std::lround((X(p) - minX) * scale + margin)),
                     static_cast<LONG>(std::lround((maxY - Y(p)) * scale + margin))};
    }
};

struct Extent {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    void Add(double x, double y, double reach = 0) {
        minX = std::min(minX, x - reach), maxX = std::max(maxX, x + reach);
        minY = std::min(minY, y - reach), maxY = std::max(maxY, y + reach);
    }
    bool Empty() const { return minX > maxX; }
};

// A balloon as the picture lays it out, in model units across the view (X right, Y up): its
// frame faces the viewer about its group's anchor, and `shift` moves the whole group clear of
// the balloons of other groups.
struct LaidBalloon {
    double x = 0, y = 0;  // the centre
    double anchorX = 0, anchorY = 0;
    double radius = 0, half = 0;
    int group = 0;
};

struct BalloonLayout {
    std::vector<LaidBalloon> balloons;
    std::vector<std::pair<double, double>> shift;  // per group
};

// The distance between the frames of two balloons, less than 0 where they overlap.
double Clearance(const LaidBalloon& a, const LaidBalloon& b, double dx, double dy) {
    const double across = std::max(0.0, std::abs(b.x + dx - a.x) - a.half - b.half);
    return std::hypot(across, b.y + dy - a.y) - a.radius - b.radius;
}

// Balloons of different leaders set apart in the drawing come close where a view foreshortens
// the distance between their anchors (a row seen from the front falls on one point): each group
// in turn is moved along the line that parts it from the first balloon it overlaps until it
// overlaps none of those placed before it. The views that show the drawing's plane as drawn
// move nothing.
void SetGroupsApart(BalloonLayout& layout, int groups, double gap) {
    layout.shift.assign(static_cast<std::size_t>(std::max(groups, 0)), {0.0, 0.0});
    for (int group = 0; group < groups; ++group) {
        double dirX = 0, dirY = 0, t = 0;
        // Each pair's overlap along the line is one stretch: once past it, never met again.
        for (std::size_t pass = 0; pass < layout.balloons.size() * layout.balloons.size() + 1; ++pass) {
            const LaidBalloon* mine = nullptr;
            const LaidBalloon* theirs = nullptr;
            for (const LaidBalloon& b : layout.balloons) {
                for (const LaidBalloon& other : layout.balloons) {
                    if (!mine && b.group == group && other.group < group &&
                        Clearance(other, b, dirX * t, dirY * t) < gap - kTinyExtent)
                        mine = &b, theirs = &other;
                }
            }
            if (!mine)
                break;
            if (dirX == 0 && dirY == 0) {
                dirX = mine->x - theirs->x, dirY = mine->y - theirs->y;
                const double length = std::hypot(dirX, dirY);
                if (length < kTinyExtent)
                    dirX = 1, dirY = 0;
                else
                    dirX /= length, dirY /= length;
            }
            // Past `outside` the two frames are farther apart than their reach.
            double inside = t;
            double outside = t + std::hypot(mine->x + dirX * t - theirs->x, mine->y + dirY * t - theirs->y) +
                             mine->radius + theirs->radius + mine->half + theirs->half + 2 * gap;
            for (int step = 0; step < 60; ++step) {
                const double middle = (inside + outside) / 2;
                (Clearance(*theirs, *mine, dirX * middle, dirY * middle) < gap ? inside : outside) = middle;
            }
            t = outside;
        }
        layout.shift[static_cast<std::size_t>(group)] = {dirX * t, dirY * t};
        for (LaidBalloon& b : layout.balloons) {
            if (b.group == group)
                b.x += dirX * t, b.y += dirY * t, b.anchorX += dirX * t, b.anchorY += dirY * t;
        }
    }
}

bool ShowsTheDrawingsPlane(TmPictureView view) {
    return view == TmPictureView::Sheet || view == TmPictureView::Plan;
}

BalloonLayout LayBalloons(const DocumentScene& scene, const Frame& frame, TmPictureView view) {
    BalloonLayout layout;
    double smallest = 1e300;
    for (const trm::detail::SceneBalloon& balloon : scene.balloons) {
        LaidBalloon laid;
        laid.anchorX = frame.X(balloon.anchor), laid.anchorY = frame.Y(balloon.anchor);
        laid.x = laid.anchorX + balloon.centre.x - balloon.anchor.x;
        laid.y = laid.anchorY + balloon.centre.y - balloon.anchor.y;
        laid.radius = balloon.radius, laid.half = balloon.halfLength, laid.group = balloon.group;
        smallest = std::min(smallest, balloon.radius);
        layout.balloons.push_back(laid);
    }
    if (ShowsTheDrawingsPlane(view))
        layout.shift.assign(static_cast<std::size_t>(std::max(scene.groups, 0)), {0.0, 0.0});
    else
        // A quarter of a balloon between a moved balloon and any other, so that none reads as a
        // link of another leader's chain.
        SetGroupsApart(layout, scene.groups, layout.balloons.empty() ? 0.0 : 0.5 * smallest);
    return layout;
}

Extent ExtentOf(const DocumentScene& scene, const Frame& frame, const BalloonLayout& balloons) {
    Extent extent;
    for (const trm::detail::SceneBody& body : scene.bodies) {
        for (const TmGePoint3d& p : body.path)
            extent.Add(frame.X(p), frame.Y(p), body.diameter / 2);
    }
    for (const trm::detail::SceneStroke& stroke : scene.strokes) {
        if (stroke.balloon >= 0)
            continue;  // a frame is drawn facing the viewer, where its balloon is laid out
        for (const TmGePoint3d& p : stroke.points)
            extent.Add(frame.X(p), frame.Y(p));
    }
    for (const trm::detail::SceneText& text : scene.texts) {
        if (text.balloon >= 0)
            continue;  // held by its frame
        extent.Add(frame.X(text.at), frame.Y(text.at));
        if (!text.label)
            extent.Add(frame.X(text.at) + 0.7 * text.height * static_cast<double>(text.text.size()),
                       frame.Y(text.at) + text.height);
    }
    for (const LaidBalloon& b : balloons.balloons) {
        extent.Add(b.x - b.half, b.y, b.radius);
        extent.Add(b.x + b.half, b.y, b.radius);
        extent.Add(b.anchorX, b.anchorY);
    }
    return extent;
}

template <class Paint>
void WithPen(HDC dc, COLORREF colour, int width, Paint&& paint) {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    paint();
    SelectObject(dc, old);
    DeleteObject(pen);
}

std::vector<POINT> Projected(const Frame& frame, const std::vector<TmGePoint3d>& points) {
    std::vector<POINT> projected;
    for (const TmGePoint3d& p : points)
        projected.push_back(frame.At(p));
    return projected;
}

double MeanDepth(const Frame& frame, const std::vector<TmGePoint3d>& path) {
    double sum = 0;
    for (const TmGePoint3d& p : path)
        sum += frame.Depth(p);
    return path.empty() ? 0 : sum / static_cast<double>(path.size());
}

// A band's end across its axis in pixels: along the mitre `cut` (seen in the picture) where the
// view shows it, so far that it reaches `half` to the side `nx`, `ny` of the axis; else square.
std::pair<double, double> BandEnd(const Frame& frame, const TmGeVector3d& cut, double nx, double ny, double half) {
    const double cx = cut.dotProduct(frame.axes.right), cy = -cut.dotProduct(frame.axes.up);
    const double across = (cx * nx + cy * ny) / half;
    if (std::fabs(across) < 1e-6 * (std::hypot(cx, cy) + kTinyExtent))
        return {nx, ny};
    return {cx * half / across, cy * half / across};
}

// The band of a run as a polygon per piece and a disc at each inner corner, `half` pixels to
// each side of its axis; its first and last ends along the body's mitres.
void PaintBand(HDC dc, const Frame& frame, const trm::detail::SceneBody& body, const std::vector<POINT>& run,
               double half) {
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        const double dx = run[i + 1].x - run[i].x, dy = run[i + 1].y - run[i].y, length = std::hypot(dx, dy);
        if (length < 0.5)
            continue;
        const double nx = -dy / length * half, ny = dx / length * half;
        auto at = [](POINT p, double x, double y) {
            return POINT{static_cast<LONG>(std::lround(p.x + x)), static_cast<LONG>(std::lround(p.y + y))};
        };
        const auto [sx, sy] = i == 0 ? BandEnd(frame, body.startCut, nx, ny, half) : std::pair{nx, ny};
        const auto [ex, ey] = i + 2 == run.size() ? BandEnd(frame, body.endCut, nx, ny, half) : std::pair{nx, ny};
        const POINT quad[4] = {at(run[i], sx, sy), at(run[i + 1], ex, ey), at(run[i + 1], -ex, -ey), at(run[i], -sx, -sy)};
        Polygon(dc, quad, 4);
    }
    const LONG r = static_cast<LONG>(std::lround(half));
    for (std::size_t i = 1; i + 1 < run.size(); ++i)
        Ellipse(dc, run[i].x - r, run[i].y - r, run[i].x + r + 1, run[i].y + r + 1);
}

void PaintBody(HDC dc, const Frame& frame, const trm::detail::SceneBody& body) {
    const std::vector<POINT> run = Projected(frame, body.path);
    const double half = std::max<double>(kThinnestBody, body.diameter * frame.scale) / 2;
    HPEN outline = CreatePen(PS_SOLID, 1, body.outline);
    HBRUSH outlineBrush = CreateSolidBrush(body.outline), fill = CreateSolidBrush(body.fill);
    HGDIOBJ oldPen = SelectObject(dc, outline), oldBrush = SelectObject(dc, outlineBrush);
    PaintBand(dc, frame, body, run, half + 1);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, fill);
    PaintBand(dc, frame, body, run, half);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(outline);
    DeleteObject(outlineBrush);
    DeleteObject(fill);
}

// Far bodies first, so that near ones cover them.
void PaintBodies(HDC dc, const Frame& frame, const DocumentScene& scene) {
    std::vector<std::size_t> order(scene.bodies.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
        return MeanDepth(frame, scene.bodies[l].path) < MeanDepth(frame, scene.bodies[r].path);
    });
    for (std::size_t index : order)
        PaintBody(dc, frame, scene.bodies[index]);
}

void PaintStrokes(HDC dc, const Frame& frame, const DocumentScene& scene) {
    for (const trm::detail::SceneStroke& stroke : scene.strokes) {
        if (stroke.balloon >= 0)
            continue;  // drawn with its text
        const std::vector<POINT> run = Projected(frame, stroke.points);
        WithPen(dc, stroke.colour, stroke.weight, [&] { Polyline(dc, run.data(), static_cast<int>(run.size())); });
    }
}

// Where a text is painted: the top left corner of its line, its size in pixels and the height
// of its line.
struct Placed {
    POINT at{};
    int pixels = 0;
    int line = 0;
};

int LineHeight(HDC dc, int pixels) {
    HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"X", 1, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    return std::max<int>(pixels, size.cy);
}

// A text's lower left corner at its point; a label's size is its own, another's at least the
// smallest readable one.
Placed PlaceText(const Frame& frame, const trm::detail::SceneText& text) {
    Placed placed;
    placed.pixels = text.label ? static_cast<int>(text.height)
                               : std::max(frame.smallestText, static_cast<int>(std::lround(text.height * frame.scale)));
    placed.at = frame.At(text.at);
    placed.at.y -= placed.pixels;
    return placed;
}

// Texts grown to the smallest readable size come to stand on one another where they were drawn
// one above the other in less room (the two values of a tolerance): each run of such texts that
// start at one place across is spread around the middle it had, a line each, in its order.
std::vector<Placed> PlaceTexts(HDC dc, const Frame& frame, const DocumentScene& scene) {
    std::vector<Placed> placed;
    std::vector<std::size_t> grown;
    for (std::size_t i = 0; i < scene.texts.size(); ++i) {
        const trm::detail::SceneText& text = scene.texts[i];
        placed.push_back(PlaceText(frame, text));
        if (text.label || text.balloon >= 0 || placed.back().pixels <= std::lround(text.height * frame.scale))
            continue;
        placed.back().line = LineHeight(dc, placed.back().pixels);
        grown.push_back(i);
    }
    std::sort(grown.begin(), grown.end(), [&](std::size_t l, std::size_t r) {
        return std::pair(placed[l].at.x, placed[l].at.y) < std::pair(placed[r].at.x, placed[r].at.y);
    });
    for (std::size_t first = 0; first < grown.size();) {
        std::size_t end = first + 1;
        while (end < grown.size() && std::abs(placed[grown[end]].at.x - placed[grown[first]].at.x) <= 1 &&
               placed[grown[end]].at.y - placed[grown[end - 1]].at.y < placed[grown[end - 1]].line)
            ++end;
        if (end - first > 1) {
            int middle = 0, lines = 0;
            for (std::size_t k = first; k < end; ++k) {
                middle += placed[grown[k]].at.y + placed[grown[k]].line / 2;
                lines += placed[grown[k]].line;
            }
            int top = middle / static_cast<int>(end - first) - lines / 2;
            for (std::size_t k = first; k < end; ++k) {
                placed[grown[k]].at.y = top;
                top += placed[grown[k]].line;
            }
        }
        first = end;
    }
    return placed;
}

// A label stands above and right of its point, kept in the picture.
void PaintText(HDC dc, const trm::detail::SceneText& text, Placed placed, int width, int height) {
    HFONT font = CreateFontW(-placed.pixels, 0, 0, 0, text.label ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, text.colour);
    POINT at = placed.at;
    if (text.label) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.text.c_str(), static_cast<int>(text.text.size()), &size);
        at.x = std::clamp<LONG>(at.x + 10, 2, std::max<LONG>(2, width - size.cx - 2));
        at.y = std::clamp<LONG>(at.y - 14, 2, std::max<LONG>(2, height - size.cy - 2));
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(255, 255, 255));
    }
    TextOutW(dc, at.x, at.y, text.text.c_str(), static_cast<int>(text.text.size()));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, old);
    DeleteObject(font);
}

SIZE TextSize(HDC dc, const std::u16string& text, int pixels) {
    HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    return size;
}

// Whether a balloon's frame drawn `unit` pixels to the model unit holds a text of `size`
// pixels centred in it (its ink: the lower three quarters of the line).
bool Holds(const trm::detail::SceneBalloon& balloon, double unit, SIZE size) {
    const double across = 0.5 * size.cx + 1, up = 0.375 * size.cy + 1;
    const double radius = balloon.radius * unit;
    if (radius <= up)
        return false;
    return across <= balloon.halfLength * unit + std::sqrt(radius * radius - up * up);
}

// The size a balloon's text is painted at: its own at the drawing's scale, or the smallest
// readable one, but never more than its frame holds: the frame follows the drawing's scale like
// everything else, and the text fits into it.
int BalloonTextPixels(HDC dc, const trm::detail::SceneBalloon& balloon, const trm::detail::SceneText& text,
                      double scale, int pixels) {
    while (pixels > 1 && !Holds(balloon, scale, TextSize(dc, text.text, pixels)))
        --pixels;
    return pixels;
}

COLORREF BalloonColour(const DocumentScene& scene, std::size_t index) {
    const trm::detail::SceneBalloon& balloon = scene.balloons[index];
    for (const trm::detail::SceneStroke& stroke : scene.strokes) {
        if (stroke.balloon == static_cast<int>(index))
            return stroke.colour;
    }
    return scene.texts[static_cast<std::size_t>(balloon.text)].colour;
}

// A group moved clear of others keeps a line from its leader's end to where its balloon went;
// the lines are painted before every balloon, so that the filled balloons hide what of them
// runs under another balloon's number.
void PaintMovedLines(HDC dc, const Frame& frame, const DocumentScene& scene, const BalloonLayout& balloons) {
    for (std::size_t i = 0; i < scene.balloons.size(); ++i) {
        const trm::detail::SceneBalloon& balloon = scene.balloons[i];
        const std::pair<double, double> shift = balloons.shift[static_cast<std::size_t>(balloon.group)];
        if (shift.first == 0 && shift.second == 0)
            continue;
        const POINT from = frame.At(balloon.anchor);
        const POINT to{static_cast<LONG>(std::lround(from.x + shift.first * frame.scale)),
                       static_cast<LONG>(std::lround(from.y - shift.second * frame.scale))};
        const POINT run[2] = {from, to};
        WithPen(dc, BalloonColour(scene, i), 1, [&] { Polyline(dc, run, 2); });
    }
}

// A balloon faces the viewer in every view: its frame and its text are laid out in the
// drawing's plane about the group's anchor, the text centred in its frame, which is filled.
void PaintBalloon(HDC dc, const Frame& frame, const DocumentScene& scene, std::size_t index, const LaidBalloon& laid,
                  int pixels) {
    const trm::detail::SceneBalloon& balloon = scene.balloons[index];
    const trm::detail::SceneText& text = scene.texts[static_cast<std::size_t>(balloon.text)];
    const double cx = (laid.x - frame.minX) * frame.scale + frame.margin;
    const double cy = (frame.maxY - laid.y) * frame.scale + frame.margin;
    pixels = BalloonTextPixels(dc, balloon, text, frame.scale, pixels);
    const SIZE size = TextSize(dc, text.text, pixels);
    const double radius = laid.radius * frame.scale, half = laid.half * frame.scale;
    const COLORREF colour = BalloonColour(scene, index);
    // The frame as one closed run: the right half circle upwards, then the left one downwards.
    std::vector<POINT> outline;
    constexpr int kSteps = 24;
    for (int side = 0; side < 2; ++side) {
        const double x = cx + (side == 0 ? half : -half);
        for (int i = 0; i <= kSteps; ++i) {
            const double angle = std::numbers::pi * ((side == 0 ? -0.5 : 0.5) + static_cast<double>(i) / kSteps);
            outline.push_back(POINT{static_cast<LONG>(std::lround(x + radius * std::cos(angle))),
                                    static_cast<LONG>(std::lround(cy - radius * std::sin(angle)))});
        }
    }
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    WithPen(dc, RGB(255, 255, 255), 1, [&] { Polygon(dc, outline.data(), static_cast<int>(outline.size())); });
    SelectObject(dc, oldBrush);
    outline.push_back(outline.front());
    WithPen(dc, colour, 1, [&] { Polyline(dc, outline.data(), static_cast<int>(outline.size())); });
    Placed centred;
    centred.pixels = pixels;
    centred.at = POINT{static_cast<LONG>(std::lround(cx - 0.5 * size.cx)), static_cast<LONG>(std::lround(cy - 0.5 * size.cy))};
    PaintText(dc, text, centred, 0, 0);
}

trm::DrawingPicture Paint(const DocumentScene& scene, TmPictureView view, double pixelsPerUnit) {
    trm::DrawingPicture picture;
    picture.view = view;
    Frame frame{AxesOf(view)};
    const BalloonLayout balloons = LayBalloons(scene, frame, view);
    const Extent extent = ExtentOf(scene, frame, balloons);
    if (extent.Empty())
        return picture;
    const double longest = std::max({extent.maxX - extent.minX, extent.maxY - extent.minY, kTinyExtent});
    if (view == TmPictureView::Sheet) {
        // A plant drawn in millimetres would make a picture nobody can open: its longer side is
        // kept to a screenful.
        frame.scale = std::min(pixelsPerUnit, kLongestSheet / longest);
    } else {
        frame.scale = longest > kTinyExtent ? kModelSide / longest : 1.0;
        frame.margin = kModelMargin;
        frame.smallestText = kSmallestModelText;
    }
    frame.minX = extent.minX, frame.maxY = extent.maxY;
    picture.scale = frame.scale;
    const int width = static_cast<int>(std::ceil((extent.maxX - extent.minX) * frame.scale + 2 * frame.margin)) + 1;
    const int height = static_cast<int>(std::ceil((extent.maxY - extent.minY) * frame.scale + 2 * frame.margin)) + 1;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const RECT sheet{0, 0, width, height};
    FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    PaintBodies(dc, frame, scene);
    PaintStrokes(dc, frame, scene);
    const std::vector<Placed> placed = PlaceTexts(dc, frame, scene);
    PaintMovedLines(dc, frame, scene, balloons);
    for (std::size_t i = 0; i < scene.balloons.size(); ++i) {
        const trm::detail::SceneBalloon& balloon = scene.balloons[i];
        PaintBalloon(dc, frame, scene, i, balloons.balloons[i], placed[static_cast<std::size_t>(balloon.text)].pixels);
    }
    for (bool labels : {false, true}) {
        for (std::size_t i = 0; i < scene.texts.size(); ++i) {
            if (scene.texts[i].label == labels && scene.texts[i].balloon < 0)
                PaintText(dc, scene.texts[i], placed[i], width, height);
        }
    }
    if (const trm::Image* image = trm::ImageOf(bitmap))
        picture.image = *image;
    if (const trm::DisplayList* painted = trm::RecordingOf(dc))
        picture.painted = *painted;
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

}  // namespace

namespace trm {

bool PictureViewByName(std::u16string_view name, TmPictureView& view) {
    static const std::pair<std::u16string_view, TmPictureView> names[] = {
        {u"sheet", TmPictureView::Sheet}, {u"plan", TmPictureView::Plan},      {u"front", TmPictureView::Front},
        {u"side", TmPictureView::Side},   {u"iso", TmPictureView::Isometric}, {u"isometric", TmPictureView::Isometric}};
    for (const auto& [text, named] : names) {
        if (name == text) {
            view = named;
            return true;
        }
    }
    return false;
}

DrawingPicture PaintDrawnPicture(const std::vector<TmDrawnItem>& items, TmPictureView view, double pixelsPerUnit) {
    DocumentScene scene;
    detail::AddDrawn(items, 1, scene);
    return Paint(scene, view == TmPictureView::Default ? TmPictureView::Sheet : view, pixelsPerUnit);
}

bool WriteDrawnPicturePng(const std::vector<TmDrawnItem>& items, const std::string& path, TmPictureView view,
                          double pixelsPerUnit) {
    const DrawingPicture picture = PaintDrawnPicture(items, view, pixelsPerUnit);
    return picture.image.width > 0 && WritePng(picture.image, path);
}

Image PaintDrawing(const std::vector<TmDrawnItem>& items, double pixelsPerUnit) {
    return PaintDrawnPicture(items, TmPictureView::Sheet, pixelsPerUnit).image;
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

DrawingPicture PaintDocumentPicture(ITmDocument* document, TmPictureView view, double pixelsPerUnit) {
    if (!document)
        return {};
    const DocumentScene scene = detail::SceneOf(*document);
    if (view == TmPictureView::Default)
        view = scene.model ? TmPictureView::Isometric : TmPictureView::Sheet;
    return Paint(scene, view, pixelsPerUnit);
}

bool WriteDocumentPicturePng(ITmDocument* document, const std::string& path, TmPictureView view, double pixelsPerUnit) {
    const DrawingPicture picture = PaintDocumentPicture(document, view, pixelsPerUnit);
    return picture.image.width > 0 && WritePng(picture.image, path);
}

bool WriteDocumentDrawingPng(ITmDocument* document, const std::string& path, double pixelsPerUnit) {
    return WriteDocumentPicturePng(document, path, TmPictureView::Default, pixelsPerUnit);
}

}  // namespace trm
