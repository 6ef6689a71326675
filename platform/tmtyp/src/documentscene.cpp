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
    for (const TmDrawnItem& item : items)
        AddItem(item, weight, scene);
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
