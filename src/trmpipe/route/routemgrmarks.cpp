// Route manager: the markers an element carries besides its curve (the lock glyph of a locked
// point or segment, the fitting marker of a point) and the colours of curves, glyphs and markers
// from the route display settings.
#include "routemgr.h"

#include <limits>

#include "pipeoptions.h"

namespace {

constexpr WCHAR kLockGlyph[] = {0xE738, 0};
constexpr LPCWSTR kRoutingTextStyle = u"tmRouting_TextStyle_Drawing";
constexpr UINT kMovesWithEdit = 0x10;
constexpr UINT kHighlighted = 0x8;
constexpr UINT kLocked = 0x4;
constexpr UINT kPlacedFitting = 0x100 | 0x400;
constexpr UINT kLinkedFitting = 0x40 | 0x8000;
constexpr UINT kMarkerSuppressed = 0x3a00;
constexpr INT kMarkerKind = 0x100000;
constexpr double kMarkerRadius = 15.0;

bool Holds(const TrmArray<UINT>& categories, UINT code) {
    return categories.Contains(code);
}

// The lock glyph's text at `position`: its character and style name are one buffer for every
// glyph, which a copy shares.
// The height is one no text has, so that the height setter takes any height given exactly.
trmText LockGlyphText(const TmGePoint3d& position, const TmGeVector3d& direction, double height) {
    static const trmText glyph(kLockGlyph, kRoutingTextStyle, TmGePoint3d(), TmGeVector3d(1.0, 0.0, 0.0),
                               std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
    trmText text = glyph;
    text.SetPosition(position);
    text.SetDirection(direction);
    text.SetHeight(height);
    // A text made whole is no changed one.
    text.SetState(glyph.State());
    return text;
}

}  // namespace

UINT RouteDisplayColour(INT setting) {
    return static_cast<UINT>(gRouteDisplay.Get(setting));
}

double RouteLabelHeight() {
    return gRouteDisplay.Get(kOptRouteTextHeight);
}

UINT RouteElementColour(UINT flags) {
    if (flags & kMovesWithEdit)
        return RouteDisplayColour(kRouteColourChanged);
    if (flags & kHighlighted)
        return RouteDisplayColour(kRouteColourEdited);
    if (flags & kLocked)
        return RouteDisplayColour(kRouteColourLocked);
    return RouteDisplayColour(kRouteColourPlain);
}

UINT FittingMarkerColour(UINT flags) {
    if (flags & kPlacedFitting)
        return RouteDisplayColour(kRouteColourEdited);
    if (flags & kLinkedFitting)
        return RouteDisplayColour(kRouteColourVirtualMarker);
    return RouteDisplayColour(kRouteColourMarker);
}

UINT SegmentLabelColour(UINT flags) {
    return RouteDisplayColour((flags & kHighlighted) ? kRouteColourEditedDimension : kRouteColourDimension);
}

// The glyph stands on a point, at a line's midpoint across the line, or at an arc's middle point
// facing away from its centre.
trmGeomEntArray TmRouteManager::LockGlyphShape(const TmRouteObject& element) const {
    trmGeomEnt world = element.geometry;
    world.TransformBy(routeToWorld);
    TmGePoint3d position;
    TmGeVector3d direction(1.0, 0.0, 0.0);
    if (const TmGeLineSeg3d* line = world.AsLineSeg()) {
        position = line->startPoint() + (line->endPoint() - line->startPoint()) * 0.5;
        direction = (line->endPoint() - line->startPoint()).perpVector().normal();
    } else if (const TmGeCircArc3d* arc = world.AsArc()) {
        position = arc->evalPoint((arc->startAng() + arc->endAng()) / 2);
        direction = (position - arc->center()).normal();
    } else if (const TmGePoint3d* point = world.AsPointOrVector()) {
        position = *point;
    }
    trmGeomEnt glyph;
    glyph.SetText(LockGlyphText(position, direction, RouteLabelHeight()));
    trmGeomEntArray shape;
    shape.Add(glyph);
    shape.setColor(RouteElementColour(element.flags));
    return shape;
}

void ColourLockGlyph(TmRouteObject& element, UINT colour) {
    if (element.labelObject)
        element.labelObject->setColor(colour);
    else if (element.glyphColour != kNoLockGlyph)
        element.glyphColour = colour;
}

void TmRouteManager::OweLockGlyph(TmRouteObject& element) {
    if (!element.labelObject)
        element.glyphColour = RouteElementColour(element.flags);
}

// The glyph is made in the colour its element last gave it, as if it had stood hidden since the
// element was drawn.
bool TmRouteManager::BuildLockGlyph(TmRouteObject& element) {
    if (!drawContext || element.labelObject || element.glyphColour == kNoLockGlyph)
        return false;
    trmGeomEntArray shape = LockGlyphShape(element);
    shape.setColor(element.glyphColour);
    ITmDrawable* glyph = nullptr;
    if (drawContext->createDrawable(shape, false, &glyph) < 0 || !glyph)
        return false;
    element.labelObject = glyph;
    glyph->Release();
    return true;
}

bool TmRouteManager::ShowLockGlyph(TmRouteObject& element, bool shown) {
    if (shown)
        BuildLockGlyph(element);
    return element.labelObject && element.labelObject->show(shown) >= 0;
}

bool TmRouteManager::PlaceLockGlyph(TmRouteObject& element) {
    if (!element.labelObject) {
        ColourLockGlyph(element, RouteElementColour(element.flags));
        return false;
    }
    return element.labelObject->setGeometry(LockGlyphShape(element)) >= 0;
}

bool TmRouteManager::ColourElementMarkers(TmRouteObject& element) {
    const UINT colour = RouteElementColour(element.flags);
    if (element.drawnObject)
        element.drawnObject->setColor(colour);
    ColourLockGlyph(element, colour);
    return element.drawnObject || element.labelObject;
}

bool TmRouteManager::BuildFittingMarker(TmRoutePoint& point) {
    if (!drawContext || point.markerObject)
        return false;
    TmGePoint3d centre = point.Position();
    TransformPointCopy(centre, kRouteToWorld);
    trmGeomEnt sphere;
    sphere.Create(kTrmGeomSphere);
    sphere.AsSphere()->setData(centre, kMarkerRadius);
    trmGeomEntArray shape;
    shape.Add(sphere);
    ITmDrawable* marker = nullptr;
    if (drawContext->createDrawable(shape, true, &marker) < 0 || !marker)
        return false;
    point.markerObject = marker;
    marker->Release();
    point.markerObjectId = point.markerObject->getId();
    RouteElementRef entry;
    entry.elementId = point.id;
    entry.drawnKind = kMarkerKind;
    if (!point.markerObjectId.IsNull())
        entityMap.SetAt(point.markerObjectId, entry);
    point.markerObject->show(false);
    return true;
}

bool TmRouteManager::SetFittingMarkerVisible(INT pointId, bool visible, INT kind) {
    TmRoutePoint* point = FindPoint(pointId);
    if (!point)
        return false;
    const TrmArray<UINT>& categories = point->partNumbers;
    if (!point->markerObject && (categories.GetSize() == 0 || !BuildFittingMarker(*point)))
        return true;
    bool show = visible && categories.GetSize() > 0 && !(point->flags & kMarkerSuppressed);
    if (visible)
        point->markerObject->setColor(FittingMarkerColour(point->flags));
    const INT segments = point->startingSegments.GetSize() + point->endingSegments.GetSize();
    switch (kind) {
    case 2: show = show && Holds(categories, 38) && segments == 2; break;
    case 3:
    case 5: show = show && (Holds(categories, 39) || Holds(categories, 41)) && segments == 2; break;
    case 4: show = show && Holds(categories, 40) && (segments == 1 || segments == 2); break;
    default: break;
    }
    return point->markerObject->show(show) >= 0;
}
