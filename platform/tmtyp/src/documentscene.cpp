// The scene of a document's picture: what each entity draws into a recording drawing context,
// taken as strokes and texts, and the parametric parts as their bodies (partbody.cpp). Entities
// that name themselves and draw curves of their own (routes) are drawn heavier and labelled with
// their names.
#include "documentscene.h"

#include <cmath>

#include "partbody.h"
#include "tmtyp/document.h"
#include "tmtyp/parametricpart.h"
#include "win/gdi.h"
#include "win/text.h"

namespace {

constexpr int kCircleSteps = 48;
constexpr int kArcSteps = 24;
constexpr double kFlat = 1e-6;

using trm::detail::DocumentScene;
using trm::detail::SceneStroke;

TmGePoint3d OnEllipse(const TmDrawnItem& item, double angle) {
    return item.points[0] + item.axes[0] * (item.numbers[0] * std::cos(angle)) +
           item.axes[1] * (item.numbers[1] * std::sin(angle));
}

std::vector<TmGePoint3d> ArcPoints(const TmDrawnItem& item) {
    std::vector<TmGePoint3d> points;
    const double start = item.numbers[2], end = item.numbers[3];
    for (int i = 0; i <= kArcSteps; ++i)
        points.push_back(OnEllipse(item, start + (end - start) * i / kArcSteps));
    return points;
}

std::vector<TmGePoint3d> CirclePoints(const TmGePoint3d& centre, double radius, TmGeVector3d normal) {
    if (normal.length() <= kFlat)
        normal = TmGeVector3d(0, 0, 1);
    const TmGeVector3d x = normal.perpVector().normal() * radius;
    const TmGeVector3d y = normal.normal().crossProduct(x);
    std::vector<TmGePoint3d> points;
    for (int i = 0; i <= kCircleSteps; ++i) {
        const double angle = 2 * 3.14159265358979323846 * i / kCircleSteps;
        points.push_back(centre + x * std::cos(angle) + y * std::sin(angle));
    }
    return points;
}

// A leader's line and its origin mark: a dot (kind 2) or an arrow (kind 1).
void AddLeader(const TmDrawnItem& item, SceneStroke stroke, DocumentScene& scene) {
    stroke.points = {item.points[0], item.points[1]};
    scene.strokes.push_back(stroke);
    const double size = std::max(item.numbers[1], 0.5);
    if (item.numbers[0] == 2) {
        stroke.points = CirclePoints(item.points[0], size / 2, TmGeVector3d(0, 0, 1));
        scene.strokes.push_back(stroke);
    } else if (item.numbers[0] == 1) {
        const TmGeVector3d along = (item.points[1] - item.points[0]).normal() * size;
        const TmGeVector3d across(-along.y / 3, along.x / 3, 0);
        stroke.points = {item.points[0] + along + across, item.points[0], item.points[0] + along - across};
        scene.strokes.push_back(stroke);
    }
}

void AddItem(const TmDrawnItem& item, int weight, DocumentScene& scene) {
    SceneStroke stroke{{}, trm::detail::PictureColour(item.colour), weight};
    switch (item.kind) {
    case kDrawnLine: stroke.points = {item.points[0], item.points[1]}; break;
    case kDrawnCircle: stroke.points = CirclePoints(item.points[0], item.numbers[0], item.axes[0]); break;
    case kDrawnArc: stroke.points = ArcPoints(item); break;
    case kDrawnLeader: return AddLeader(item, stroke, scene);
    case kDrawnText:
        scene.texts.push_back({item.points[0], item.numbers[0], std::u16string(trm::View(item.text)), stroke.colour, false});
        return;
    default: return;
    }
    scene.strokes.push_back(std::move(stroke));
}

// A balloon's frame lies in the XY plane: a circle about Z, an arc of a circle in X and Y.
bool FlatCircle(const TmDrawnItem& item) {
    return item.kind == kDrawnCircle && item.numbers[0] > 0 && std::fabs(item.axes[0].x) <= kFlat &&
           std::fabs(item.axes[0].y) <= kFlat;
}

bool FlatHalfCircle(const TmDrawnItem& item) {
    return item.kind == kDrawnArc && item.numbers[0] > 0 && std::fabs(item.numbers[0] - item.numbers[1]) <= kFlat &&
           std::fabs(item.axes[0].z) <= kFlat && std::fabs(item.axes[1].z) <= kFlat;
}

double Flat(const TmGePoint3d& a, const TmGePoint3d& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The balloon whose frame starts at item `at` and holds the text whose lower left corner is
// `corner`: a circle, or two half circles of one radius followed by the two lines joining them.
// The items of the frame, or none.
std::vector<std::size_t> FrameAt(const std::vector<TmDrawnItem>& items, std::size_t at, const TmGePoint3d& corner,
                                 trm::detail::SceneBalloon& balloon) {
    const TmDrawnItem& first = items[at];
    if (FlatCircle(first) && Flat(corner, first.points[0]) < first.numbers[0]) {
        balloon.centre = first.points[0];
        balloon.radius = first.numbers[0];
        return {at};
    }
    if (at + 3 >= items.size() || !FlatHalfCircle(first) || !FlatHalfCircle(items[at + 1]) ||
        items[at + 2].kind != kDrawnLine || items[at + 3].kind != kDrawnLine)
        return {};
    const TmGePoint3d& left = first.points[0];
    const TmGePoint3d& right = items[at + 1].points[0];
    const double radius = first.numbers[0];
    const TmGePoint3d centre(0.5 * (left.x + right.x), 0.5 * (left.y + right.y), 0.5 * (left.z + right.z));
    const double halfLength = 0.5 * Flat(left, right);
    if (std::fabs(items[at + 1].numbers[0] - radius) > kFlat || std::fabs(left.y - right.y) > kFlat ||
        std::fabs(corner.y - centre.y) >= radius || std::fabs(corner.x - centre.x) >= halfLength + radius)
        return {};
    balloon.centre = centre;
    balloon.radius = radius;
    balloon.halfLength = halfLength;
    return {at, at + 1, at + 2, at + 3};
}

// Each text with a frame of its own drawn just before it becomes a balloon of the group, whose
// anchor is where the entity's leader line ends (the frame's centre without a leader).
void FindBalloons(const std::vector<TmDrawnItem>& items, const std::vector<int>& strokeOf, const std::vector<int>& textOf,
                  DocumentScene& scene) {
    const TmDrawnItem* leader = nullptr;
    for (const TmDrawnItem& item : items) {
        if (item.kind == kDrawnLeader && !leader)
            leader = &item;
    }
    std::vector<bool> taken(items.size(), false);
    for (std::size_t t = 0; t < items.size(); ++t) {
        if (items[t].kind != kDrawnText || textOf[t] < 0 || trm::View(items[t].text).empty())
            continue;
        // The frame comes before its text, with at most the colour's change between.
        for (std::size_t back = 1; back <= 4 && back <= t; ++back) {
            const std::size_t at = t - back;
            trm::detail::SceneBalloon balloon;
            const std::vector<std::size_t> frame = taken[at] ? std::vector<std::size_t>() : FrameAt(items, at, items[t].points[0], balloon);
            if (frame.empty() || frame.back() >= t)
                continue;
            balloon.anchor = leader ? leader->points[1] : balloon.centre;
            balloon.text = textOf[t];
            balloon.group = scene.groups;
            const int index = static_cast<int>(scene.balloons.size());
            for (std::size_t i : frame) {
                taken[i] = true;
                if (strokeOf[i] >= 0)
                    scene.strokes[static_cast<std::size_t>(strokeOf[i])].balloon = index;
            }
            scene.texts[static_cast<std::size_t>(textOf[t])].balloon = index;
            scene.balloons.push_back(balloon);
            break;
        }
    }
}

// An entity with a name of its own and curves of its own (a route): its name, or empty.
std::u16string LabelOf(ITmEntity& entity, const std::vector<TmDrawnItem>& drawn) {
    if (entity.displayGeometry().GetSize() == 0 || drawn.empty())
        return {};
    ITmNamedObject* named = nullptr;
    if (FAILED(entity.QueryInterface(IID_ITmNamedObject, reinterpret_cast<void**>(&named))) || !named)
        return {};
    TrmStringW name;
    named->getName(name);
    named->Release();
    return std::u16string(trm::View(name));
}

void AddEntity(ITmEntity& entity, DocumentScene& scene) {
    const std::vector<TmDrawnItem> drawn = trm::DrawingOf(entity);
    const std::u16string label = LabelOf(entity, drawn);
    trm::detail::AddDrawn(drawn, label.empty() ? 1 : trm::detail::kRouteWeight, scene);
    if (label.empty())
        return;
    const TmDrawnItem& first = drawn.front();
    scene.texts.push_back({first.points[0], 14.0, label, trm::detail::PictureColour(first.colour), true});
}

bool LeavesThePlane(const DocumentScene& scene) {
    for (const SceneStroke& stroke : scene.strokes) {
        for (const TmGePoint3d& point : stroke.points) {
            if (std::fabs(point.z) > kFlat)
                return true;
        }
    }
    for (const trm::detail::SceneBody& body : scene.bodies) {
        for (const TmGePoint3d& point : body.path) {
            if (std::fabs(point.z) > kFlat)
                return true;
        }
    }
    return false;
}

}  // namespace

namespace trm {

std::vector<TmDrawnItem> DrawingOf(ITmEntity& entity) {
    ITmGraphics* graphics = nullptr;
    if (FAILED(trm::CreateRecordingGraphics(&graphics)))
        return {};
    // An entity that draws nothing (E_NOTIMPL) or fails leaves the others drawn.
    entity.Draw(graphics);
    std::vector<TmDrawnItem> drawn = graphics->drawn();
    graphics->Release();
    return drawn;
}

}  // namespace trm

namespace trm::detail {

COLORREF PictureColour(UINT colour) {
    // "By layer" and "by block" colours (the high byte set) show black.
    return (colour & 0xFF000000u) ? RGB(0, 0, 0) : static_cast<COLORREF>(colour & 0xFFFFFF);
}

void AddDrawn(const std::vector<TmDrawnItem>& items, int weight, DocumentScene& scene) {
    // The stroke each item became (-1: none, or a text).
    std::vector<int> strokeOf;
    std::vector<int> textOf;
    for (const TmDrawnItem& item : items) {
        const std::size_t strokes = scene.strokes.size(), texts = scene.texts.size();
        AddItem(item, weight, scene);
        strokeOf.push_back(scene.strokes.size() > strokes ? static_cast<int>(scene.strokes.size() - 1) : -1);
        textOf.push_back(scene.texts.size() > texts ? static_cast<int>(texts) : -1);
    }
    FindBalloons(items, strokeOf, textOf, scene);
    ++scene.groups;
}

namespace {

// The document's entities in the scene, and its parts without a drawing of their own with what
// their bodies are built along.
std::vector<ITmIfaceEB98CA4F*> AddEntities(ITmDocument& document, DocumentScene& scene, PartContext& context) {
    const trmWorkIDArray ids = document.objectIds();
    std::vector<ITmIfaceEB98CA4F*> parts;
    for (INT i = 0; i < ids.GetSize(); ++i) {
        ITmObject* object = document.findObject(ids.GetAt(i));
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object);
        if (part && part->drawGeometry.GetSize() == 0)
            parts.push_back(part);
        else if (auto* entity = dynamic_cast<ITmEntity*>(object))
            AddEntity(*entity, scene);
    }
    for (const SceneStroke& stroke : scene.strokes) {
        if (stroke.weight == kRouteWeight)
            context.routes.push_back(stroke);
    }
    for (ITmIfaceEB98CA4F* part : parts) {
        if (IsTube(*part))
            context.tubeStarts.push_back(part->origin);
    }
    return parts;
}

}  // namespace

// Parts come last: a tube follows the curves of the route it was built on.
DocumentScene SceneOf(ITmDocument& document) {
    DocumentScene scene;
    PartContext context;
    for (ITmIfaceEB98CA4F* part : AddEntities(document, scene, context)) {
        if (!AddPartBody(*part, context, scene))
            AddDrawn(trm::DrawingOf(*part), 1, scene);
    }
    scene.model = document.isModelDocument() || LeavesThePlane(scene);
    return scene;
}

std::vector<SceneBody> PartBodiesIn(ITmDocument& document, const ITmIfaceEB98CA4F& part) {
    DocumentScene scene;
    PartContext context;
    AddEntities(document, scene, context);
    DocumentScene own;
    AddPartBody(part, context, own);
    return own.bodies;
}

}  // namespace trm::detail
