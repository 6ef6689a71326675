// The target, plane, frame, dimension and fitting modes of the piping command: what the cursor
// tracks in them, what a pick does, the compass moved onto the route or a picked frame, the
// compass handles that switch the routing page's plane and axis, and the value panel's trial and
// side switch of a typed value.
#include <algorithm>
#include <cmath>

#include "route/pipegeom.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routegeom.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"
#include "win/window.h"

namespace {

constexpr double kTolerance = 1e-4;
constexpr double kGuideReach = 5000.0;
constexpr double kTargetRadius = 10.0;
constexpr INT kGridStepParam = 14154;
constexpr INT kGridSnapParam = 14155;
constexpr INT kRouteScope = 0x8000;
constexpr INT kValuePanelLock = 57842;
// The split distances are shown this far across the segment.
constexpr double kSplitHandleOffset = 50.0;
constexpr INT kMarkerKind = 0x100000;
constexpr INT kPlaneTools[3] = {1061, 1062, 1063};
constexpr INT kAxisTools[3] = {1064, 1065, 1066};
// The markers that select their point's fitting: virtual fittings, trimmings, assembled bends
// with sections, joints and part links.
constexpr UINT kFittingPointBits = 0x740 | 0x8000;
constexpr INT kAssembledBendCategory = 38;
constexpr INT kTubeJointCategory = 39;
constexpr INT kWorkPlaneCategory = 40;
constexpr INT kCuttingInCategory = 41;
constexpr INT kAssembledBendChoice = 26;

double GridSnapped(double value) {
    if (!gpTmDefParamManager || !gpTmDefParamManager->getBool(kGridSnapParam, kRouteScope))
        return value;
    const double step = gpTmDefParamManager->getDouble(kGridStepParam, kRouteScope);
    return IsGreaterTol(step, kTolerance, kTolerance) ? std::trunc(value / step) * step : value;
}

// A route point is joinable with its segments no arcs and at most three lines, or one arc alone.
bool IsJoinable(const TrmArray<TmRouteSegment>& segments) {
    INT lines = 0, arcs = 0;
    for (INT i = 0; i < segments.GetSize(); ++i)
        (segments.GetData()[i].geometry.AsArc() ? arcs : lines) += 1;
    return (arcs == 0 && lines <= 3) || (arcs == 1 && lines == 0);
}

// The end of a line, cylinder or cone nearer to the cursor, seen along the view; the direction
// runs from the other end to it. The first end wins only when clearly nearer.
bool NearerEnd(trmGeomEnt& geometry, const TmGePoint3d& cursor, const TmGeVector3d& view, TmGePoint3d& end,
               TmGeVector3d& direction) {
    TmGePoint3d a, b;
    if (const TmGeLineSeg3d* line = geometry.AsLineSeg()) {
        a = line->startPoint(), b = line->endPoint();
    } else if (const trmCylinder* cylinder = geometry.AsCylinder()) {
        a = cylinder->baseCenter(), b = a + cylinder->axis() * cylinder->height();
    } else if (const trmCone* cone = geometry.AsCone()) {
        a = cone->baseCenter(), b = a + cone->axis() * cone->height();
    } else {
        return false;
    }
    const TmGeVector3d v = view.normal();
    const auto seen = [&](const TmGePoint3d& p) { return ((p - cursor) - v * (p - cursor).dotProduct(v)).length(); };
    const bool firstWins = seen(a) + kTolerance < seen(b);
    end = firstWins ? a : b;
    direction = firstWins ? a - b : b - a;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RouteStart: where a new route starts and which way it leaves.

// A touched pipe gives its own connection; otherwise the geometry under the cursor does, and
// Ctrl turns a direction so found round. The marker and arrow show the start while there is one.
void trmCmdPiping::TrackRouteStart(const PipeGeometryItem& input, const TmGeVector3d& view) {
    const bool found = StartFromGeometry(input, view);
    const bool touched = TakeStartTouch(input, found);
    if (found && !touched && m_startDirectionKnown && (GetKeyState(VK_CONTROL) & 0x8000))
        m_startDirection = -m_startDirection;
    if (m_display)
        ShowStartMarker(found || touched, false);
}

bool trmCmdPiping::StartFromGeometry(const PipeGeometryItem& input, const TmGeVector3d& view) {
    trmGeomEnt g = input.geometry;
    if (g.kind == kTrmGeomPoint || g.kind == kTrmGeomVector) {
        m_startPoint = *g.AsPointOrVector();
        TmGeVector3d normal;
        if (!input.objectId.IsNull() && m_sketchGate &&
            m_sketchGate->getObjectNormal(input.objectId, m_startPoint, normal) == S_OK) {
            m_startDirection = normal;
            m_startDirectionKnown = 1;
        }
        return true;
    }
    TmGePoint3d start;
    TmGeVector3d direction;
    if (const TmGeCircArc3d* arc = g.AsArc()) {
        start = arc->center();
        direction = arc->normal();
    } else if (const TmGePlane* plane = PickedPlane(input)) {
        if (!plane->intersectWith(TmGeLine3d(input.cursorPoint, view), start))
            return false;
        direction = plane->normal();
    } else if (!NearerEnd(g, input.cursorPoint, view, start, direction)) {
        return false;
    }
    m_startPoint = start;
    m_startDirection = direction;
    m_startDirectionKnown = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// BuildToPoint: the target a route is built to, shown by a sphere and axis lines.

bool trmCmdPiping::TargetFromGeometry(const PipeGeometryItem& input, TmGePoint3d& target, TmGeVector3d& axis) {
    trmGeomEnt g = input.geometry;
    const TmGeVector3d view = input.view ? input.view->getViewDirection() : TmGeVector3d(0, 0, -1);
    if (g.kind == kTrmGeomPoint) {
        RouteElementRef element;
        if (input.objectId.IsNull() || m_route.FindElementByEntity(input.objectId, element))
            return false;
        target = *g.AsPointOrVector();
        axis = TmGeVector3d(1, 0, 0);
        TmGeVector3d normal;
        if (m_sketchGate && m_sketchGate->getObjectNormal(input.objectId, target, normal) == S_OK)
            axis = normal;
        return true;
    }
    if (const TmGeCircArc3d* arc = g.AsArc()) {
        target = arc->center();
        axis = arc->normal();
        return true;
    }
    if (const TmGePlane* plane = PickedPlane(input))
        return plane->intersectWith(TmGeLine3d(input.cursorPoint, view), target) &&
               ((axis = plane->normal()), true);
    return NearerEnd(g, input.cursorPoint, view, target, axis);
}

const TmGePlane* PickedPlane(const PipeGeometryItem& input) {
    if (const TmGePlane* plane = const_cast<trmGeomEnt&>(input.geometry).AsPlane())
        return plane;
    return input.kind == kTrmGeomPlane ? &input.plane : nullptr;
}

void trmCmdPiping::TrackTarget(const PipeGeometryItem& input, BYTE& accept) {
    m_targetValid = m_targetIsRoutePoint = 0;
    if (TakeTargetTouch(input)) {
        accept = 1;
        return;
    }
    TmGeVector3d axis;
    if (TargetFromGeometry(input, m_targetPoint, axis)) {
        m_targetValid = 1;
        m_targetAxes[0] = axis.normal();
        ShowTarget(false);
        return;
    }
    accept = 0;
    RouteElementRef element;
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    INT* ids = m_editState.currentIds;
    if (!input.objectId.IsNull() && m_route.FindElementByEntity(input.objectId, element) && element.drawnKind == 1 &&
        element.elementId != ids[kCurrentPoint] && m_route.GetPointWithSegments(element.elementId, point, segments)) {
        if (element.elementId == ids[kPickedPoint] || IsJoinable(segments)) {
            ids[kPickedPoint] = point.id;
            accept = 1;
            m_targetPoint = point.Position();
            m_targetAxes[0] = point.axisX, m_targetAxes[1] = point.axisY, m_targetAxes[2] = point.axisZ;
        }
    }
    m_targetValid = m_targetIsRoutePoint = accept;
    ShowTarget(accept != 0);
}

// A touched object that can join the route: its connection point is the target, and the one
// line runs from it along its direction.
bool trmCmdPiping::TakeTargetTouch(const PipeGeometryItem& input) {
    const TmGePoint3d& probe = input.cursorPoint;
    if (input.objectId.IsNull() || !TestTouch(input.objectId, probe)) {
        m_targetTouch = TouchResult();
        return false;
    }
    m_targetValid = 1;
    m_targetPoint = m_targetTouch.point;
    m_targetAxes[0] = m_targetTouch.direction.normal();
    ShowTarget(false);
    LayLine(kItemGuideLine1, m_targetPoint, m_targetPoint + m_targetAxes[0] * kGuideReach);
    return true;
}

// A route point shows all three of its axes; any other target only its own direction.
void trmCmdPiping::ShowTarget(bool onRoutePoint) {
    INT* ids = m_editState.currentIds;
    const INT lines[3] = {kItemGuideLine1, kItemGuideLine2, kItemGuideLine3};
    if (!m_targetValid) {
        for (const INT item : {kItemReferenceSphere, kItemGuideLine1, kItemGuideLine2, kItemGuideLine3})
            if (m_items[item])
                m_items[item]->show(false);
        return;
    }
    if (onRoutePoint) {
        ids[kTargetPoint] = ids[kPickedPoint];
    } else {
        ids[kPickedPoint] = ids[kTargetPoint] = -1;
    }
    PlaceSphere(kItemReferenceSphere, m_targetPoint, kTargetRadius);
    if (m_items[kItemReferenceSphere])
        m_items[kItemReferenceSphere]->show(true);
    for (INT i = 0; i < 3; ++i) {
        const bool shown = onRoutePoint || i == 0;
        if (shown)
            LayLine(lines[i], m_targetPoint - m_targetAxes[i] * kGuideReach, m_targetPoint + m_targetAxes[i] * kGuideReach);
        if (m_items[lines[i]])
            m_items[lines[i]]->show(shown);
    }
}

// ---------------------------------------------------------------------------------------------
// MoveAlongAxis: the target moved along one of its axis lines, or the route built freely.

void trmCmdPiping::TrackMoveAlongAxis(const PipeGeometryItem& input, const TmGeVector3d& view, BYTE& accept) {
    accept = 0;
    m_onTargetSphere = 0;
    const CompassState& s = m_editState;
    const trmWorkID& id = input.objectId;
    const auto is = [&](INT item) { return m_items[item] && !id.IsNull() && m_items[item]->getId() == id; };
    const bool onSphere = is(kItemReferenceSphere);
    m_moveAxis = -1;
    if (s.state3 != 0) {
        const bool singleAxis = s.state2 >= 1 && s.state2 <= 3;
        accept = singleAxis ? onSphere : CompassHandleOf(id) >= 0;
    } else {
        for (INT i = 0; i < 3; ++i)
            if (is(kItemGuideLine1 + i))
                m_moveAxis = i + 1;
        accept = onSphere || m_moveAxis != -1;
    }
    if (onSphere && s.currentIds[kPickedPoint] != -1)
        m_onTargetSphere = 1;
    accept = accept || id.IsNull();
    if (m_moveAxis == -1) {
        if (m_wizard)
            m_wizard->HideValuePanel();
        ShowSegmentHandles(false, false);
        TrackPoint(input.cursorPoint, view, id);
        return;
    }
    trmGeomEntArray* line = m_items[kItemGuideLine1 + m_moveAxis - 1]->getGeometry(false);
    const TmGeLineSeg3d* guide = line->GetSize() > 0 ? line->ElementAt(0).AsLineSeg() : nullptr;
    if (!guide)
        return;
    const TmGeVector3d a = (guide->endPoint() - guide->startPoint()).normal();
    const TmGePoint3d centre = m_targetPoint;
    TmGePoint3d met;
    const TmGePlane plane(centre, a.crossProduct(view));
    if (!plane.intersectWith(TmGeLine3d(input.cursorPoint, view), met))
        met = input.cursorPoint;
    double d = (met - centre).dotProduct(a);
    double locked = 0.0;
    d = LockedValue(kValuePanelLock, locked) ? locked : GridSnapped(d);
    const double minLength = m_route.GetPipelineSettings().minSegmentLength;
    if (IsLessTol(std::fabs(d), minLength, kTolerance))
        d = d < 0.0 ? -minLength : minLength;
    m_moveDirection = d < 0.0 ? -a : a;
    const TmGePoint3d moved = centre + a * d;
    TrmStringW text;
    text.Format(u"%.1lf", d);
    ShowMoveDimension(centre, moved, a.perpVector().normal() * (0.1 * d), text, view);
    if (m_wizard)
        m_wizard->ShowValueText(text);
    TrackPoint(moved, view, trmWorkID());
}

// The move's dimension: witness lines from both points to the dimension line `offset` beside
// them, and the line with its text.
void trmCmdPiping::ShowMoveDimension(const TmGePoint3d& from, const TmGePoint3d& to, const TmGeVector3d& offset,
                                     const TrmStringW& text, const TmGeVector3d& view) {
    if (!m_items[kItemHandleLines] || !m_items[kItemHandleArrows] || !m_items[kItemHandlePoint])
        return;
    InitSegmentHandles();
    trmGeomEntArray* lines = m_items[kItemHandleLines]->getGeometry(true);
    trmGeomEntArray* arrows = m_items[kItemHandleArrows]->getGeometry(true);
    lines->ElementAt(0).SetLineSeg(TmGeLineSeg3d(from, from + offset));
    lines->ElementAt(1).SetLineSeg(TmGeLineSeg3d(to, to + offset));
    arrows->ElementAt(0).SetDimArrow(TmGeLineSeg3d(from + offset, to + offset), text,
                                     gRouteDisplay.Get(kOptRouteTextHeight),
                                     view.length() > kTolerance ? -view.normal() : TmGeVector3d::kZAxis, 0);
    ApplyHandleColours();
    ShowItems({kItemHandleLines, kItemHandleArrows}, true);
}

// ---------------------------------------------------------------------------------------------
// PlaneOffset and BuildToPlane.

void trmCmdPiping::TrackPlaneOffset(const PipeGeometryItem& input) {
    if (!m_planePicked)
        return;
    double distance = 0.0;
    const bool locked = LockedValue(kValuePanelLock, distance);
    if (!locked)
        distance = GridSnapped(m_pickedPlane.signedDistanceTo(input.cursorPoint));
    SetTargetPlane(distance, true);
    if (locked || !m_wizard)
        return;
    TrmStringW text;
    text.Format(u"%.3lf", distance);
    m_wizard->ShowValueText(text);
}

// The split point on the line under the cursor: where the cursor lies along the line as the user
// sees it, or the locked distance from the edited end; snapped to the grid, and kept at least
// Lmin from both ends. Both distances are shown, the edited one in the value panel too.
bool trmCmdPiping::TrackSplitPoint(const PipeGeometryItem& input, const TmGeVector3d& view) {
    RouteElementRef element;
    TmRouteSegment segment;
    if (RouteElementUnder(input, &element) && element.drawnKind == 256 &&
        m_route.GetSegment(element.elementId, segment)) {
        m_editState.currentIds[kPickedSegment] = segment.id;
        m_editState.geometry1 = segment.geometry;
    }
    const TmGeLineSeg3d* line = m_editState.geometry1.AsLineSeg();
    m_splitValid = 0;
    if (m_editState.currentIds[kPickedSegment] == -1 || !line)
        return false;
    const TmGePoint3d s = line->startPoint(), e = line->endPoint();
    const double length = line->length();
    const double minLength = m_route.GetPipelineSettings().minSegmentLength;
    const TmGeVector3d u = (e - s).normal();
    const bool fromStart = m_editState.options[kMeasureFromStart] != 0;
    double v = 0.0, locked = 0.0;
    if (LockedValue(kValuePanelLock, locked))
        v = fromStart ? locked : length - locked;
    else
        v = GridSnapped(std::clamp(DistanceAlongUnderCursor(s, u, input.cursorPoint, view), 0.0, length));
    if (length - 2.0 * minLength < -kTolerance)
        return false;
    v = std::clamp(v, minLength, length - minLength);
    m_editState.trackPoint = s + u * v;
    m_editState.value = v;
    m_splitValid = 1;
    ShowSplitHandles(s, e, view);
    return true;
}

// How far along the line from `s` the cursor lies: the view line through the cursor meets the
// plane that holds the line and faces the viewer.
double trmCmdPiping::DistanceAlongUnderCursor(const TmGePoint3d& s, const TmGeVector3d& u, const TmGePoint3d& cursor,
                                              const TmGeVector3d& view) const {
    const TmGeVector3d across = view.crossProduct(u);
    TmGePoint3d met = cursor;
    if (across.length() > kTolerance)
        TmGePlane(s, u.crossProduct(across).normal()).intersectWith(TmGeLine3d(cursor, view), met);
    return (met - s).dotProduct(u);
}

// The distances of the split point from both ends, each between witness lines 50 across the
// segment, the split marker, and the edited distance in the value panel.
void trmCmdPiping::ShowSplitHandles(const TmGePoint3d& s, const TmGePoint3d& e, const TmGeVector3d& view) {
    const TmGePoint3d& p = m_editState.trackPoint;
    TrmStringW texts[2];
    texts[0].Format(u"%.1lf", (p - s).length());
    texts[1].Format(u"%.1lf", (e - p).length());
    // The panel shows the distance whether or not the preview figures could be made.
    if (m_wizard)
        m_wizard->ShowValueText(texts[m_editState.options[kMeasureFromStart] ? 0 : 1]);
    if (!m_items[kItemHandleLines] || !m_items[kItemHandleArrows] || !m_items[kItemHandlePoint])
        return;
    InitSegmentHandles();
    TmGeVector3d across = view.crossProduct(e - s);
    if (across.length() <= kTolerance)
        across = (e - s).perpVector();
    const TmGeVector3d offset = across.normal() * kSplitHandleOffset;
    trmGeomEntArray* lines = m_items[kItemHandleLines]->getGeometry(true);
    const TmGePoint3d ends[3] = {s, p, e};
    for (INT i = 0; i < 3 && i < lines->GetSize(); ++i)
        lines->ElementAt(i).SetLineSeg(TmGeLineSeg3d(ends[i], ends[i] + offset));
    trmGeomEntArray* arrows = m_items[kItemHandleArrows]->getGeometry(true);
    const double size = gRouteDisplay.Get(kOptRouteTextHeight);
    for (INT i = 0; i < 2 && i < arrows->GetSize(); ++i)
        arrows->ElementAt(i).SetDimArrow(TmGeLineSeg3d(ends[i] + offset, ends[i + 1] + offset), texts[i], size,
                                         view.length() > kTolerance ? -view.normal() : TmGeVector3d::kZAxis, 0);
    m_items[kItemHandlePoint]->getGeometry(true)->ElementAt(0).SetPoint(p);
    ApplyHandleColours();
    ShowSegmentHandles(true, false);
}

void trmCmdPiping::TrackBuildToPlane(const PipeGeometryItem& input, const TmGeVector3d& view, BYTE& accept) {
    const bool onPlane = m_items[kItemTargetPlane] && !input.objectId.IsNull() &&
                         m_items[kItemTargetPlane]->getId() == input.objectId;
    accept = onPlane ? 0 : 1;
    TrackPoint(input.cursorPoint, view, input.objectId);
}

// A picked guide gives the tracked point: a marker its centre, the reference sphere the spot
// level with it along the chosen axis, a guide line the cursor's foot on it.
bool trmCmdPiping::SnapToGuide(const trmWorkID& picked, TmGePoint3d& t) {
    const INT mode = m_editState.mode;
    if (picked.IsNull() || (mode != kModeMoveAlongAxis && mode != kModeBuildToPlane))
        return false;
    INT item = -1;
    for (INT i = kItemReferenceSphere; i <= kItemTargetPlane; ++i)
        if (m_items[i] && m_items[i]->getId() == picked)
            item = i;
    const auto centre = [&](INT sphere) {
        trmGeomEntArray* g = m_items[sphere]->getGeometry(false);
        const trmSphere* found = g->GetSize() > 0 ? g->ElementAt(0).AsSphere() : nullptr;
        return found ? found->center() : m_editState.origin;
    };
    if (mode == kModeBuildToPlane) {
        if (item == kItemTargetPlane || item == kItemGuideMarkerX)
            t = centre(kItemGuideMarkerX);
        else if (item == kItemGuideMarkerY || item == kItemGuideMarkerZ)
            t = centre(item);
        else
            return false;
        return m_onTargetSphere = 1, true;
    }
    const CompassState& s = m_editState;
    if (item >= kItemGuideMarkerX && item <= kItemGuideMarkerZ) {
        t = centre(item);
    } else if (item == kItemReferenceSphere) {
        const TmGeVector3d axes[3] = {s.axisX, s.axisY, s.axisZ};
        if (s.state2 >= 1 && s.state2 <= 3) {
            const TmGeVector3d& a = axes[s.state2 - 1];
            t = s.origin + a * (centre(item) - s.origin).dotProduct(a);
        } else if (s.state2 == 0 && s.state3 == 0) {
            t = centre(item);
        } else {
            return false;
        }
    } else if (item >= kItemGuideLine1 && item <= kItemGuideLine3) {
        const TmGeLineSeg3d* line = m_items[item]->getGeometry(false)->ElementAt(0).AsLineSeg();
        ProjectPointOnRay(line->startPoint(), line->endPoint() - line->startPoint(), t, t);
    } else {
        return false;
    }
    m_onTargetSphere = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Points, dimensions and fittings under the cursor.

bool trmCmdPiping::AcceptAnyPoint(const PipeGeometryItem& input) {
    RouteElementRef element;
    if (input.objectId.IsNull() || !m_route.FindElementByEntity(input.objectId, element) || element.drawnKind != 1)
        return false;
    m_editState.currentIds[kPickedPoint] = element.elementId;
    return true;
}

bool trmCmdPiping::AcceptDimension(const PipeGeometryItem& input) {
    CompassState& s = m_editState;
    RouteElementRef element;
    if (input.objectId.IsNull()) {
        s.currentIds[kPickedSegment] = -1;
        s.selection = RouteDimensionKey();
        return true;
    }
    if (!m_route.FindElementByEntity(input.objectId, element) || element.drawnKind != kTrmGeomDimArrow)
        return false;
    TmRouteSegment segment;
    if (element.elementId != -1 && m_route.GetSegment(element.elementId, segment)) {
        s.currentIds[kPickedSegment] = segment.id;
        s.geometry1 = segment.geometry;
        s.selection = RouteDimensionKey();
        return true;
    }
    s.selection = element.dimensionKey;
    s.currentIds[kPickedSegment] = -1;
    return true;
}

bool trmCmdPiping::AcceptFittingMarker(const PipeGeometryItem& input) {
    RouteElementRef element;
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (input.objectId.IsNull() || !m_route.FindElementByEntity(input.objectId, element) ||
        element.drawnKind != kMarkerKind || !m_route.GetPointWithSegments(element.elementId, point, segments))
        return false;
    if (point.id == m_markerUnderCursor)
        return true;
    const INT count = segments.GetSize();
    const auto has = [&](UINT category) { return point.partNumbers.Contains(category); };
    // The joint, the flange joint and the cutting-in share one rule: a straight pass that takes
    // any of them (a catalogue need not hold all three), or a route end that takes a flange.
    const bool straightStretch =
        (count == 2 && (has(kTubeJointCategory) || has(kWorkPlaneCategory) || has(kCuttingInCategory))) ||
        (count == 1 && has(kWorkPlaneCategory));
    bool accepted = false;
    switch (m_editState.mode) {
    case kModeInsertPointFitting: accepted = true; break;
    case kModeInsertAssembledBend: accepted = count == 2 && has(kAssembledBendChoice); break;
    case kModeInsertTubeJoint:
    case kModeInsertFlangeJoint:
    case kModeInsertCuttingIn: accepted = straightStretch; break;
    default: break;
    }
    if (accepted)
        m_markerUnderCursor = point.id;
    return accepted;
}

// A section of an assembled bend, a joint's lining or either flange of a flange joint stands for
// the record of its point: the record's own part, which the placement names, is the fitting
// picked.
trmWorkID trmCmdPiping::RecordPart(const RoutePartRef& part, const trmWorkID& picked) const {
    const bool record = part.category == kAssembledBendCategory || part.category == kTubeJointCategory ||
                        part.category == kWorkPlaneCategory;
    FittingPlacement placement;
    if (!record || !m_route.GetFittingPlacement(part.pointId, placement) || placement.objectId.IsNull())
        return picked;
    return placement.objectId;
}

// The route's part a pick names: the part itself or, for an assembled bend of several sections,
// also an occurrence that shows one of its sections or the sub-assembly holding them, which the
// host lets a person pick as well.
bool trmCmdPiping::LookupPickedPart(const trmWorkID& picked, RoutePartRef& part) {
    if (m_route.LookupPart(picked, part))
        return true;
    if (!m_sketchGate)
        return false;
    trmWorkID shown;
    if (SUCCEEDED(m_sketchGate->resolveOccurrence(picked, shown)) && m_route.LookupPart(shown, part))
        return true;
    bool found = false;
    ForEachEntry(m_route.GetReferences().bends, [&](INT, const AssembledBendSettings& bend) {
        trmWorkID holder;
        found = found || (bend.sectionCount > 1 && SUCCEEDED(m_sketchGate->resolveOccurrence(bend.partId, holder)) &&
                          holder == picked && m_route.LookupPart(bend.partId, part));
    });
    return found;
}

// A part of the route, or the marker of a point that carries a fitting, is highlighted as the
// fitting under the cursor.
bool trmCmdPiping::AcceptPointFitting(const PipeGeometryItem& input) {
    if (input.objectId.IsNull()) {
        if (!m_hoveredFitting.IsNull())
            gpTmObjManager->unhighlightObject(m_hoveredFitting);
        m_hoveredFitting = trmWorkID();
        m_selectedFittingPoint = -1;
        return false;
    }
    if (input.objectId == m_hoveredFitting)
        return true;
    bool accepted = false;
    trmWorkID shown = input.objectId;
    RoutePartRef part;
    RouteElementRef element;
    TmRoutePoint point;
    if (LookupPickedPart(input.objectId, part)) {
        accepted = true;
        m_selectedFittingPoint = -1;
        shown = RecordPart(part, input.objectId);
    } else if (m_route.FindElementByEntity(input.objectId, element) && element.drawnKind == kMarkerKind &&
               m_route.GetPoint(element.elementId, point) && (point.flags & kFittingPointBits)) {
        accepted = true;
        m_selectedFittingPoint = point.id;
    }
    if (!accepted)
        return false;
    if (!m_hoveredFitting.IsNull() && m_hoveredFitting != shown)
        gpTmObjManager->unhighlightObject(m_hoveredFitting);
    if (!shown.IsNull())
        gpTmObjManager->highlightObject(shown, 0);
    m_hoveredFitting = shown;
    return true;
}

// ---------------------------------------------------------------------------------------------
// What a pick does in these modes.

void trmCmdPiping::ActOnMovePick() {
    CompassState& s = m_editState;
    if (ApplyTrackedStep()) {
        if (m_onTargetSphere && s.currentIds[kTargetPoint] != -1)
            SwitchMode(kModeSerialBuilding);
        else if (EndsOnTouchedObject()) {
            // Joined to the touched object: the route goes on from another point.
            m_targetTouch = TouchResult();
            SwitchMode(kModeContinueFromPoint);
        }
    }
    if (s.mode != kModeMoveAlongAxis || (m_onTargetSphere && s.currentIds[kPickedPoint] == s.currentIds[kTargetPoint])) {
        m_onTargetSphere = 0;
        s.currentIds[kTargetPoint] = -1;
    }
}

// The new current point is the touched connection point and the current segment runs along it.
bool trmCmdPiping::EndsOnTouchedObject() {
    TmRoutePoint point;
    TmRouteSegment segment;
    if (m_targetTouch.objectId.IsNull() || !m_route.GetPoint(m_editState.currentIds[kCurrentPoint], point) ||
        !m_route.GetSegment(m_editState.currentIds[kCurrentSegment], segment) ||
        !point.Position().isEqualTo(m_targetTouch.point))
        return false;
    const TmGeVector3d direction = routegeom::CurveDirection(segment.geometry);
    return !direction.isZeroLength() && direction.isParallelTo(m_targetTouch.direction);
}

// The picked plane becomes the target plane at distance 0, sized by the picked object's bounds.
void trmCmdPiping::ActOnPlanePick() {
    if (!m_planePicked || !m_sketchGate)
        return;
    if (m_sketchGate->getObjectBounds(m_inputResult.objectId, m_pickedBounds) != S_OK)
        return;
    SetTargetPlane(0.0, true);
    m_editState.mode = kModePlaneOffset;
    if (m_wizard)
        m_wizard->RefreshRoutingPage(kModePlaneOffset);
}

// The picked segment's or dimension's label goes into the value panel; true when it was shown.
bool trmCmdPiping::ActOnDimensionPick(bool picked) {
    CompassState& s = m_editState;
    m_route.SelectSegment(s.currentIds[kPreviousSegment], false);
    m_route.SelectDimension(s.previousSelection, false);
    if (picked && !m_interrupted && m_wizard && ShowPickedValue())
        return true;
    s.currentIds[kPreviousSegment] = -1;
    s.previousSelection = RouteDimensionKey();
    if (m_wizard)
        m_wizard->HideValuePanel();
    return false;
}

// The value of the picked segment or dimension in the panel. What was picked is highlighted
// first, so that the panel opens on it: its caption and choice follow the edit mode the pick
// set, its side and mode buttons what the picked element allows.
bool trmCmdPiping::ShowPickedValue() {
    CompassState& s = m_editState;
    TrmStringW text;
    if (s.currentIds[kPickedSegment] != -1 && ValueText(s.currentIds[kPickedSegment], RouteDimensionKey(), text)) {
        s.currentIds[kPreviousSegment] = s.currentIds[kPickedSegment];
        m_route.SelectSegment(s.currentIds[kPreviousSegment], true);
    } else if (s.selection.k0 != -1 && ValueText(-1, s.selection, text)) {
        s.previousSelection = s.selection;
        m_route.SelectDimension(s.selection, true);
    } else {
        return false;
    }
    if (m_wizard->ShowValueOfPick(text))
        return true;
    m_route.SelectSegment(s.currentIds[kPreviousSegment], false);
    m_route.SelectDimension(s.previousSelection, false);
    return false;
}

// A segment's length or radius; else a dimension's label without its unit sign.
bool trmCmdPiping::ValueText(INT segmentId, const RouteDimensionKey& key, TrmStringW& text) {
    TmRouteSegment segment;
    if (segmentId != -1) {
        if (!m_route.GetSegment(segmentId, segment))
            return false;
        text.Format(u"%g", segment.geometry.AsArc() ? segment.geometry.AsArc()->radius()
                                                   : segment.geometry.AsLineSeg()->length());
        return true;
    }
    RouteDimension dimension;
    if (!m_route.GetDimension(key, dimension) || !m_route.DimensionLabelText(dimension, text))
        return false;
    if (text.GetLength() > 1)
        text = TrmStringW(text.GetString(), text.GetLength() - 1);
    return true;
}

bool trmCmdPiping::EditedValueText(TrmStringW& text) {
    const CompassState& s = m_editState;
    if (s.mode != kModeEditDimensions)
        return false;
    if (s.currentIds[kPreviousSegment] != -1)
        return ValueText(s.currentIds[kPreviousSegment], RouteDimensionKey(), text);
    return ValueText(-1, s.previousSelection, text);
}

void trmCmdPiping::InsertFittingAt(INT mode) {
    const INT point = m_markerUnderCursor;
    IPipingFittings* fittings = PipingFittings();
    if (point == -1 || !fittings)
        return;
    INT code = 0;
    double key = 0.0;
    switch (mode) {
    case kModeInsertAssembledBend: fittings->BuildAssembledBend(*this, point); return;
    case kModeInsertTubeJoint: fittings->BuildTubeJoint(*this, point); return;
    case kModeInsertFlangeJoint: fittings->BuildWorkPlaneFitting(*this, point); return;
    case kModeInsertCuttingIn: fittings->InsertCuttingIn(*this, point); return;
    default: break;
    }
    if (!m_wizard || !m_wizard->ChoosePointFittingKey(point, code, key))
        return;
    switch (code) {
    case kAssembledBendCategory: fittings->BuildAssembledBend(*this, point); break;
    case kTubeJointCategory: fittings->BuildTubeJoint(*this, point); break;
    case kWorkPlaneCategory: fittings->BuildWorkPlaneFitting(*this, point); break;
    case kCuttingInCategory: fittings->InsertCuttingIn(*this, point); break;
    default: fittings->PlaceStandardFitting(*this, point, code, key); break;
    }
}

// ---------------------------------------------------------------------------------------------
// The compass and its handles.

bool trmCmdPiping::HandleCompassPick() {
    if (m_hoveredHandle.IsNull())
        return false;
    const INT item = CompassHandleOf(m_hoveredHandle);
    if (!m_wizard || item < 0)
        return true;
    if (item >= kItemPatchXY) {
        const INT tool = kPlaneTools[item - kItemPatchXY];
        if (m_wizard->ToolPressed(tool) && m_wizard->ToolsGrouped(kPlaneTools[0]))
            return true;
        const bool pressed = !m_wizard->ToolPressed(tool);
        for (const INT other : kPlaneTools)
            if (other != tool)
                m_wizard->PressTool(other, false);
        m_wizard->PressTool(tool, pressed);
        m_wizard->RunTool(tool);
        return true;
    }
    const INT tool = kAxisTools[item - kItemCompassX];
    if (m_wizard->ToolPressed(tool) && m_wizard->ToolsGrouped(kAxisTools[0]))
        return true;
    m_wizard->PressTool(tool, !m_wizard->ToolPressed(tool));
    m_wizard->RunTool(tool);
    return true;
}

bool trmCmdPiping::AlignCompassToSegment(bool update) {
    TmGePoint3d p;
    TmGeVector3d d;
    GetSegmentEnd(p, d);
    const TmGeVector3d y = d.perpVector().normal();
    SetCompassFrame(p, d, y, d.crossProduct(y));
    UpdateSegmentPreview();
    UpdateCompass(update);
    return true;
}

bool trmCmdPiping::AlignCompassToPoint(bool usePointPosition) {
    TmRoutePoint point;
    const INT id = m_editState.currentIds[kPickedPoint];
    if (id == -1 || !m_route.GetPoint(id, point))
        return false;
    const TmGePoint3d origin = usePointPosition ? point.Position() : m_editState.origin;
    SetCompassFrame(origin, point.axisX, point.axisY, point.axisZ);
    UpdateSegmentPreview();
    UpdateCompass(true);
    return true;
}

bool trmCmdPiping::AlignCompassToPlaneAndLine() {
    const TmGeVector3d l = m_newXAxis.normal(), n = m_newPlaneNormal.normal();
    if (!IsEqualTol(l.angleTo(n), M_PI / 2, kTolerance)) {
        TrmStringW text;
        LoadResString(text, IDS_SELECTED_LINE_OUT_OF_PLANE);
        gpTmContext->showMessage(text);
        return false;
    }
    TmGeVector3d y = l;
    y.rotateBy(M_PI / 2, n);
    SetCompassFrame(m_editState.origin, l, y, n);
    UpdateSegmentPreview();
    UpdateCompass(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The value panel.

// The typed value tried in a transaction that is cancelled again; what it would move is shown.
bool trmCmdPiping::PreviewTypedValue(double value) {
    CompassState& s = m_editState;
    if (!m_items[kItemValueLines] || s.mode != kModeEditDimensions || !m_wizard || !m_wizard->IsVisible())
        return false;
    const bool onRecord = s.selection.k0 != -1 && s.selection.k1 != -1;
    if (!onRecord && s.currentIds[kPreviousSegment] == -1)
        return false;
    if (!m_route.BeginEdit(s, true))
        return false;
    const bool accepted = onRecord ? m_route.ApplyDimensionValue(s.selection, value)
                                   : m_route.ApplySegmentValue(s.currentIds[kPreviousSegment], value);
    if (accepted) {
        // A trial records geometry only, in its saved-geometry lists.
        const RouteChangeSet& changes = m_route.GetCurrentChanges();
        trmGeomEntArray* lines = m_items[kItemValueLines]->getGeometry(true);
        trmGeomEntArray* arcs = m_items[kItemValueArcs]->getGeometry(true);
        trmGeomEntArray* points = m_items[kItemValuePoints]->getGeometry(true);
        lines->RemoveAll(), arcs->RemoveAll(), points->RemoveAll();
        for (INT i = 0; i < changes.pointGeometry.GetSize(); ++i)
            points->Add(changes.pointGeometry.ElementAt(i).after);
        for (INT i = 0; i < changes.segmentGeometry.GetSize(); ++i) {
            const trmGeomEnt& g = changes.segmentGeometry.ElementAt(i).after;
            if (g.AsLineSeg())
                lines->Add(g);
            else if (g.AsArc())
                arcs->Add(g);
        }
    }
    m_route.CancelEdit(s);
    ShowValuePreview(accepted, true);
    return accepted;
}

bool trmCmdPiping::ReverseTypedValue() {
    CompassState& s = m_editState;
    if (s.mode == kModeEditDimensions) {
        if (s.currentIds[kPreviousSegment] != -1)
            m_route.FlipSegmentDimension(s.currentIds[kPreviousSegment]);
        else if (s.selection.k0 != -1 && s.selection.k1 != -1)
            m_route.FlipDimensionSide(s.selection);
        return true;
    }
    if (s.mode != kModeBranchSegment && s.mode != kModeSeparateSegment)
        return false;
    const TmGeLineSeg3d* line = s.geometry1.AsLineSeg();
    if (s.currentIds[kPickedSegment] == -1 || !line)
        return false;
    s.options[kMeasureFromStart] = s.options[kMeasureFromStart] ? 0 : 1;
    // The distance shown on the start side stays where it is; only the side the panel edits
    // changes, so the point is handed back at the same distance from the start.
    const double x = m_splitValid ? s.value : 1.0;
    PipeGeometryItem input;
    input.kind = kTrmGeomPoint;
    input.cursorPoint = line->startPoint() + (line->endPoint() - line->startPoint()).normal() * x;
    input.pickPoint = input.cursorPoint;
    input.geometry.SetPoint(input.cursorPoint);
    BYTE accept = 1;
    OnMonitorInput(&input, &accept, nullptr);
    return true;
}

bool trmCmdPiping::ApplyTypedCoordinates(double x, double y, double z, double distance, double angle) {
    const CompassState& s = m_editState;
    TmGePoint3d point;
    if (s.options[kOrthogonalInput]) {
        point = s.origin + s.axisX * x + s.axisY * y + s.axisZ * z;
    } else if (s.options[kPolarInput]) {
        TmGeVector3d u = s.frameDisplay.refDirection.normal();
        u.rotateBy(angle, s.frameDisplay.normal);
        point = s.origin + u * distance;
    } else {
        return false;
    }
    const TrmArray<trmGeomEnt> lines = m_previewLines, arcs = m_previewArcs;
    const bool applied = BuildTypedStep(point);
    if (!applied) {
        m_previewLines = lines;
        m_previewArcs = arcs;
    } else if (s.mode == kModeTurnAngle && m_wizard) {
        m_wizard->RefreshRoutingPage(kModeSerialBuilding);
    }
    if (m_wizard)
        m_wizard->RefreshRoutingPage(m_editState.mode);
    ShowSegmentPreview(true, true);
    return applied;
}
