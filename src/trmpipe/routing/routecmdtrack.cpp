// The geometry of the building modes: the cursor line becomes a tracked point under the chosen
// plane or axes (dial, grid, locked values), the lines and bends a pick would add are laid from
// the current end of the route, checked against the pipeline's limits, and turned into route
// points and segments when the pick is applied.
#include <cmath>
#include <cstdlib>
#include <string>

#include "route/pipegeom.h"
#include "route/typedvalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/defparams.h"

namespace {

constexpr double kTolerance = 1e-4;
constexpr double kFilletTolerance = 1e-5;
constexpr double kNoBendRadius = 0.01;
constexpr double kPlaceholderSize = 0.001;
constexpr INT kGridStepParam = 14154;
constexpr INT kGridSnapParam = 14155;
constexpr INT kRouteScope = 0x8000;
constexpr UINT kTouchedPoint = 0x4004;
constexpr UINT kLockedElement = 0x4;

// A touched object's IO items 1-4 and 11-14 are its ports 0-3.
INT PortOfIoItem(INT item) {
    if (item >= 1 && item <= 4)
        return item - 1;
    if (item >= 11 && item <= 14)
        return item - 11;
    return -1;
}

bool IsStraightAngle(const TmGeVector3d& a, const TmGeVector3d& b) {
    return std::fabs(a.angleTo(b) - M_PI) <= kTolerance;
}

bool IsParallelOrAnti(const TmGeVector3d& a, const TmGeVector3d& b) {
    const double angle = a.angleTo(b);
    return angle <= kTolerance || std::fabs(angle - M_PI) <= kTolerance;
}

// An arc of radius 0.01 or less stands for no bend at its corner.
bool IsRealBend(const trmGeomEnt& value) {
    const TmGeCircArc3d* arc = value.AsArc();
    return arc && arc->radius() > kNoBendRadius + kTolerance;
}

// Truncated towards zero to a multiple of the step: 19.9 gives 10 and -17 gives -10 for 10.
double TruncateToStep(double value, double step) {
    return std::trunc(value / step) * step;
}

// The grid step when grid snapping is on and the step is usable, else 0.
double GridStep() {
    if (!gpTmDefParamManager || !gpTmDefParamManager->getBool(kGridSnapParam, kRouteScope))
        return 0.0;
    const double step = gpTmDefParamManager->getDouble(kGridStepParam, kRouteScope);
    return IsGreaterTol(step, kTolerance, kTolerance) ? step : 0.0;
}

// The point where the line through `from` along `direction` meets the plane; false when parallel.
bool MeetPlane(const TmGePoint3d& from, const TmGeVector3d& direction, const TmGePoint3d& origin,
               const TmGeVector3d& normal, TmGePoint3d& meeting) {
    const double denominator = direction.dotProduct(normal);
    if (std::fabs(denominator) < 1e-12)
        return false;
    const double t = (origin - from).dotProduct(normal) / denominator;
    meeting = from + direction * t;
    return true;
}

// The angle from `zero` to `v` about `normal`, in [0, 2 pi).
double AngleAbout(const TmGeVector3d& zero, const TmGeVector3d& v, const TmGeVector3d& normal) {
    double angle = zero.angleTo(v, normal);
    if (angle < 0.0)
        angle += 2 * M_PI;
    return angle;
}

}  // namespace

double ReadTypedNumber(const TrmStringW& text) {
    double value = 0.0;
    return ReadFiniteNumber(text.GetString(), value) ? value : 0.0;
}

bool trmCmdPiping::LockedValue(INT lockButton, double& value) const {
    TrmStringW text;
    if (!m_wizard || !m_wizard->LockedText(lockButton, text))
        return false;
    // A disabled edit locks 0; a text the edit's quantity does not take ("nan", "1e999", a
    // coordinate beyond the geometry's size) locks nothing, so that no point is built from it:
    // the value follows the cursor. A locked angle is brought into one turn in degrees.
    if (text.IsEmpty()) {
        value = 0.0;
        return true;
    }
    const TypedQuantity kind = lockButton == IDC_RW_MEASURE_ANGLE ? TypedQuantity::kAngle : TypedQuantity::kCoordinate;
    TrmStringW refusal;
    return ReadTypedValue({kind}, text.GetString(), value, refusal);
}

// A half circle of radius 0.001 at the compass origin: no bend at that corner.
bool trmCmdPiping::MakePlaceholderBend(trmGeomEnt& value) const {
    const TmGePoint3d& o = m_editState.origin;
    const TmGeCircArc3d arc(o - m_editState.axisX * kPlaceholderSize, o + m_editState.axisY * kPlaceholderSize,
                            o + m_editState.axisX * kPlaceholderSize);
    if (arc.radius() <= 0.0)
        return false;
    value.SetArc(arc);
    return true;
}

void trmCmdPiping::UpdateSegmentPreview() {
    INT lines = 0, arcs = 0;
    const bool bending = m_editState.options[kBendingEnabled] != 0;
    switch (m_editState.mode) {
    case kModeTurnAngle: lines = 1, arcs = 1; break;
    case kModeBranchDirection: lines = 1; break;
    case kModeMakeBending: arcs = 1; break;
    case kModeRemoveBending: lines = 2; break;
    default:
        if (m_editState.state2 >= 0 && m_editState.state2 <= 3)
            lines = 1, arcs = bending ? 1 : 0;
        else if (m_editState.state2 >= 4 && m_editState.state2 <= 6)
            lines = 2, arcs = bending ? 2 : 0;
    }
    m_previewLines.SetSize(lines);
    m_previewArcs.SetSize(arcs);
    for (INT i = 0; i < lines; ++i)
        m_previewLines.ElementAt(i).SetLineSeg(TmGeLineSeg3d(m_editState.origin, m_editState.origin));
    for (INT i = 0; i < arcs; ++i)
        MakePlaceholderBend(m_previewArcs.ElementAt(i));
    ApplyModeVisibility();
}

bool trmCmdPiping::GetSegmentEnd(TmGePoint3d& point, TmGeVector3d& direction) const {
    const trmGeomEnt& segment = m_editState.geometry0;
    if (const TmGeLineSeg3d* line = segment.AsLineSeg()) {
        point = line->endPoint();
        direction = (line->endPoint() - line->startPoint()).normal();
        return true;
    }
    if (const TmGeCircArc3d* arc = segment.AsArc()) {
        point = arc->endPoint();
        direction = (point - arc->center()).normal().rotateBy(M_PI / 2, arc->normal());
        return true;
    }
    TmGeVector3d y, z;
    m_route.GetCoordinateSystem(point, direction, y, z);
    return false;
}

// The corner of a two-axis move: the leg along the axis the tracked direction leans to most,
// measured against the compass axes (not the world's, which need not be the compass frame).
void trmCmdPiping::ProjectOnConstraint(bool first, const TmGePoint3d& p, TmGePoint3d& q) const {
    const CompassState& s = m_editState;
    const TmGeVector3d* a = nullptr;
    const TmGeVector3d* b = nullptr;
    switch (s.state2) {
    case 4: a = &s.axisX, b = &s.axisY; break;
    case 5: a = &s.axisX, b = &s.axisZ; break;
    case 6: a = &s.axisY, b = &s.axisZ; break;
    default: return;
    }
    const TmGeVector3d v = (p - s.origin).normal();
    const bool aDominant = std::fabs(v.dotProduct(*a)) > std::fabs(v.dotProduct(*b)) + kTolerance;
    const TmGeVector3d& axis = (first == aDominant) ? *a : *b;
    ProjectPointOnRay(s.origin, axis, p, q);
}

// The bend at `corner` between the legs towards `a` and `b`, when both straight remainders are
// long enough (strictly longer than Lmin with the one-line rule off, at least Lmin with it on).
bool trmCmdPiping::FitBend(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, bool atLeast,
                           trmGeomEnt& bend) {
    const double minLength = m_route.GetPipelineSettings().minSegmentLength;
    TmGeCircArc3d arc;
    if (!FilletTangentPoints(a, corner, b, m_bendRadius, arc))
        return false;
    const double first = (arc.startPoint() - a).length(), second = (arc.endPoint() - b).length();
    const bool fits = atLeast ? IsGreaterOrEqualTol(first, minLength, kTolerance) &&
                                    IsGreaterOrEqualTol(second, minLength, kTolerance)
                              : first > minLength + kTolerance && second > minLength + kTolerance;
    if (!fits)
        return false;
    bend.SetArc(arc);
    return true;
}

bool trmCmdPiping::BuildSegmentPreview(const TmGePoint3d& p, TmGePoint3d& q) {
    ProjectOnConstraint(true, p, q);
    const TmGeVector3d d = (p - m_editState.origin).normal();
    if (!RefusesDirection(d, p, q))
        return false;
    if (m_previewLines.GetSize() == 2)
        return BuildTwoLinePreview(p, q);
    if (m_previewLines.GetSize() == 1)
        return BuildOneLinePreview(p);
    return true;
}

// Whether a move along `d` would run straight back along the route (behind the first line's
// start while the route is empty).
bool trmCmdPiping::RunsBackAlongRoute(const TmGeVector3d& d) const {
    if (m_route.IsEmpty())
        return IsStraightAngle(d, m_editState.direction);
    TmGePoint3d end;
    TmGeVector3d e;
    GetSegmentEnd(end, e);
    const bool backAllowed = m_editState.mode == kModeBranchDirection ||
                             (m_editState.mode == kModeSerialBuilding && m_editState.nextMode == kModeBranchDirection);
    return IsStraightAngle(d, e) && !backAllowed;
}

// False when the move would run straight back along the route.
bool trmCmdPiping::RefusesDirection(const TmGeVector3d& d, const TmGePoint3d& p, TmGePoint3d& q) {
    if (RunsBackAlongRoute(d))
        return false;
    if (m_route.IsEmpty())
        return true;
    TmGePoint3d end;
    TmGeVector3d e;
    GetSegmentEnd(end, e);
    if (m_editState.state2 >= 4 && m_editState.state2 <= 6 && IsParallelOrAnti((q - m_editState.origin).normal(), e))
        ProjectOnConstraint(false, p, q);
    return true;
}

bool trmCmdPiping::BuildTwoLinePreview(const TmGePoint3d& p, TmGePoint3d& q) {
    if (m_editState.state2 > 6)
        return true;
    const TmGePoint3d s = m_previewLines.GetAt(0).AsLineSeg()->startPoint();
    if (q.isEqualTo(s))
        q = p;
    m_previewLines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(s, q));
    m_previewLines.ElementAt(1).SetLineSeg(TmGeLineSeg3d(q, p));
    if (!p.isEqualTo(q))
        m_editState.direction = (p - q).normal();
    if (m_previewArcs.GetSize() < 2)
        return true;
    trmGeomEnt first, second;
    if (!MakePlaceholderBend(first) || !MakePlaceholderBend(second))
        return false;
    const bool bending = m_editState.options[kBendingEnabled] != 0;
    const TmGeLineSeg3d* current = m_editState.geometry0.AsLineSeg();
    bool tookFirst = bending && current && FitBend(current->startPoint(), s, q, false, first);
    const bool tookSecond = bending && FitBend(s, q, p, false, second);
    if (tookFirst && tookSecond) {
        const TmGePoint3d from = first.AsArc()->endPoint(), to = second.AsArc()->startPoint();
        const double minLength = m_route.GetPipelineSettings().minSegmentLength;
        const bool backwards = (to - from).dotProduct(q - s) < 0.0;
        if (IsLessTol((to - from).length(), minLength, kTolerance) || backwards) {
            MakePlaceholderBend(first);
            second = first;
            tookFirst = false;
        }
    }
    m_previewArcs.ElementAt(0) = first;
    m_previewArcs.ElementAt(1) = second;
    return true;
}

bool trmCmdPiping::BuildOneLinePreview(const TmGePoint3d& p) {
    const TmGePoint3d start = m_previewLines.GetAt(0).AsLineSeg()->startPoint();
    m_previewLines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(start, p));
    if (m_previewArcs.GetSize() == 0)
        return true;
    trmGeomEnt& arc = m_previewArcs.ElementAt(0);
    if (!MakePlaceholderBend(arc))
        return false;
    const TmGeLineSeg3d* current = m_editState.geometry0.AsLineSeg();
    if (m_editState.options[kBendingEnabled] && current && FitBend(current->startPoint(), current->endPoint(), p, true, arc))
        return true;
    if (m_editState.mode != kModeTurnAngle)
        return true;
    // A half turn: the half circle from the compass origin through the side the dial faces.
    const TmGePoint3d& o = m_editState.origin;
    const TmGePoint3d m = o + (p - o) * 0.5 + m_editState.frameDisplay.normal.normal() * ((p - o).length() * 0.5);
    const TmGeCircArc3d half(o, m, p);
    if (half.radius() <= 0.0)
        return false;
    arc.SetArc(half);
    m_previewLines.ElementAt(0).SetLineSeg(TmGeLineSeg3d(o, p));
    return true;
}

bool trmCmdPiping::CheckPreviewLimits() {
    const INT mode = m_editState.mode;
    if (mode != kModeSerialBuilding && mode != kModeMoveAlongAxis && mode != kModeBuildToPlane && mode != kModeTurnAngle)
        return true;
    if (m_previewLines.GetSize() == 0 && m_previewArcs.GetSize() == 0)
        return false;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    for (INT i = 0; i < m_previewLines.GetSize(); ++i) {
        const TmGeLineSeg3d* line = m_previewLines.GetData()[i].AsLineSeg();
        if (!line)
            return false;
        if (IsLessTol(line->length(), settings.minSegmentLength, kTolerance))
            return RefuseLimit(IDS_ROUTE_LINE_TOO_SHORT, line->length(), settings.minSegmentLength);
    }
    for (INT i = 0; i < m_previewArcs.GetSize(); ++i) {
        const TmGeCircArc3d* arc = m_previewArcs.GetData()[i].AsArc();
        if (!arc)
            return false;
        const double radius = arc->radius();
        if (IsLessTol(radius, settings.minBendRadius, kTolerance) && IsGreaterTol(radius, kNoBendRadius, kTolerance))
            return RefuseLimit(IDS_ROUTE_BEND_TOO_SMALL, radius, settings.minBendRadius);
    }
    return true;
}

// The refusal names what was drawn beside the least the route takes.
bool trmCmdPiping::RefuseLimit(UINT textId, double value, double limit) {
    TrmStringW format, text;
    LoadResString(format, textId);
    text.Format(format.GetString(), FormatNumberInWords(value, u"%.4lf").GetString(),
                FormatNumberInWords(limit, u"%.4lf").GetString());
    gpTmContext->showMessage(text);
    return false;
}

TmRoutePoint trmCmdPiping::NewPointAt(const TmGePoint3d& position, UINT flags) const {
    TmRoutePoint point;
    point.SetPosition(position);
    point.axisX = m_editState.axisX;
    point.axisY = m_editState.axisY;
    point.axisZ = m_editState.axisZ;
    point.flags = flags;
    return point;
}

// The first step of an empty route: two points and the line between them. A touched start gets
// its connection link, named by the ids the route model gave the new elements.
bool trmCmdPiping::StartRouteFromPreview() {
    const TmGeLineSeg3d line = *m_previewLines.GetAt(0).AsLineSeg();
    const bool touched = !m_startTouch.objectId.IsNull();
    TmRoutePoint start = NewPointAt(line.startPoint(), touched ? kTouchedPoint : 0);
    TmRoutePoint end = NewPointAt(line.endPoint(), 0);
    if (!m_route.AddPoint(start) || !m_route.AddPoint(end))
        return false;
    TmRouteSegment segment;
    segment.geometry.SetLineSeg(line);
    segment.startPointId = start.id;
    segment.endPointId = end.id;
    segment.flags = touched ? kLockedElement : 0;
    if (!m_route.AddSegment(segment))
        return false;
    if (touched)
        AddConnectionLink(m_startTouch, start.id, segment.id);
    m_editState.currentIds[kCurrentPoint] = end.id;
    m_editState.currentIds[kCurrentSegment] = segment.id;
    m_editState.geometry0 = segment.geometry;
    return true;
}

void trmCmdPiping::AddConnectionLink(const TouchResult& touch, INT pointId, INT segmentId) {
    RouteConnectionLink link;
    link.objectId = touch.objectId;
    link.pointId = pointId;
    link.connectionIndex = PortOfIoItem(touch.portIndex);
    link.port.position = touch.point;
    link.port.direction = touch.direction;
    link.port.portDiameter = m_route.GetPipelineSettings().GetMainSize();
    link.port.portSegmentId = segmentId;
    m_route.GetReferences().links.Add(link);
}

// Adds a point and the segment from the current point to it, which become current.
bool trmCmdPiping::AppendSegment(const trmGeomEnt& geometry, const TmGePoint3d& end, UINT flags) {
    TmRoutePoint point = NewPointAt(end, flags);
    if (!m_route.AddPoint(point))
        return false;
    return AppendSegmentTo(geometry, point.id, flags);
}

bool trmCmdPiping::AppendSegmentTo(const trmGeomEnt& geometry, INT endId, UINT flags) {
    TmRouteSegment segment;
    segment.geometry = geometry;
    segment.startPointId = m_editState.currentIds[kCurrentPoint];
    segment.endPointId = endId;
    segment.flags = flags;
    if (!m_route.AddSegment(segment))
        return false;
    m_editState.currentIds[kCurrentPoint] = endId;
    m_editState.currentIds[kCurrentSegment] = segment.id;
    m_editState.geometry0 = segment.geometry;
    return true;
}

// A bend at the end of the current line: the line is cut back to the bend's near end, and the
// bend runs on to a new point.
bool trmCmdPiping::AppendBend(const TmGeCircArc3d& bend, UINT flags) {
    TmRouteSegment current;
    TmRoutePoint point;
    if (!m_route.GetSegment(m_editState.currentIds[kCurrentSegment], current) ||
        !m_route.GetPoint(m_editState.currentIds[kCurrentPoint], point))
        return false;
    TmGePoint3d far = bend.endPoint();
    if (const TmGeLineSeg3d* line = current.geometry.AsLineSeg()) {
        // The bend starts at its end that lies on the current line.
        const TmGePoint3d a = line->startPoint();
        const TmGeVector3d u = (line->endPoint() - a).normal();
        const auto offLine = [&](const TmGePoint3d& p) { return (p - a).crossProduct(u).length(); };
        const bool startOnLine = offLine(bend.startPoint()) <= offLine(bend.endPoint());
        const TmGePoint3d near = startOnLine ? bend.startPoint() : bend.endPoint();
        far = startOnLine ? bend.endPoint() : bend.startPoint();
        point.SetPosition(near);
        current.geometry.SetLineSeg(TmGeLineSeg3d(a, near));
        if (!m_route.UpdatePoint(point.id, point) || !m_route.UpdateSegment(current.id, current))
            return false;
    }
    trmGeomEnt geometry;
    geometry.SetArc(bend);
    return AppendSegment(geometry, far, flags);
}

// A move onto a guide that left a line of length 0 beside the real one: the empty line goes.
void trmCmdPiping::DropEmptyGuideLine() {
    const CompassState& s = m_editState;
    if ((s.mode != kModeMoveAlongAxis && s.mode != kModeBuildToPlane) || !m_onTargetSphere || s.state2 < 4 ||
        s.state2 > 6 || m_previewLines.GetSize() != 2)
        return;
    for (INT i = 0; i < 2; ++i) {
        const TmGeLineSeg3d* line = m_previewLines.ElementAt(i).AsLineSeg();
        if (line && line->length() <= 1e-5) {
            m_previewLines.RemoveAt(i);
            return;
        }
    }
}

// In mode 8 a typed move of 0 towards a target route point ends the step at that point.
bool trmCmdPiping::StepEndsAtTarget(INT lines, INT arcs) {
    INT* ids = m_editState.currentIds;
    if (m_editState.mode != kModeMoveAlongAxis || ids[kTargetPoint] == -1 || lines != 1 || arcs >= 2)
        return false;
    if (m_typedValueActive && IsEqualTol(m_nearestDistance, 0.0, kTolerance)) {
        m_targetPending = 1;
        ids[kPickedPoint] = ids[kTargetPoint];
    }
    return m_targetPending != 0;
}

bool trmCmdPiping::ApplyPreviewToRoute() {
    DropEmptyGuideLine();
    if (!CheckPreviewLimits() || m_previewLines.GetSize() + m_previewArcs.GetSize() == 0)
        return false;
    if (m_route.IsEmpty()) {
        if (m_previewLines.GetSize() == 0 || !StartRouteFromPreview())
            return false;
        return FinishAppliedPreview();
    }
    TmRoutePoint current;
    if (!m_route.GetPoint(m_editState.currentIds[kCurrentPoint], current))
        return false;
    const INT arcs = m_previewArcs.GetSize();
    INT lines = m_previewLines.GetSize();
    const bool atTarget = StepEndsAtTarget(lines, arcs);
    if (m_editState.mode == kModeTurnAngle && arcs == 1 && lines == 1)
        lines = 0;
    // Elements that run into a target the user picked are locked, unless they end on its point.
    const UINT flags = m_onTargetSphere && !atTarget ? kLockedElement : 0;
    if (arcs >= 1 && IsRealBend(m_previewArcs.GetAt(0)) && !AppendBend(*m_previewArcs.GetAt(0).AsArc(), flags))
        return false;
    for (INT i = 0; i < lines; ++i) {
        if (i == 1 && arcs >= 2 && IsRealBend(m_previewArcs.GetAt(1)) && !AppendBend(*m_previewArcs.GetAt(1).AsArc(), flags))
            return false;
        if (!AppendPreviewLine(i, atTarget && i == 0, flags))
            return false;
    }
    if (m_editState.mode == kModeTurnAngle && arcs == 1)
        m_editState.geometry0 = m_previewArcs.GetAt(0);
    return FinishAppliedPreview();
}

// Preview line i from the current point to its end, or to the target route point.
bool trmCmdPiping::AppendPreviewLine(INT i, bool toTarget, UINT flags) {
    TmRoutePoint from;
    m_route.GetPoint(m_editState.currentIds[kCurrentPoint], from);
    if (toTarget) {
        TmRoutePoint target;
        if (!m_route.GetPoint(m_editState.currentIds[kTargetPoint], target))
            return false;
        trmGeomEnt line;
        line.SetLineSeg(TmGeLineSeg3d(from.Position(), target.Position()));
        return AppendSegmentTo(line, target.id, 0);
    }
    const TmGePoint3d to = m_previewLines.GetAt(i).AsLineSeg()->endPoint();
    trmGeomEnt line;
    line.SetLineSeg(TmGeLineSeg3d(from.Position(), to));
    return AppendSegment(line, to, flags);
}

// A step that ends on the connection point of an object touched in mode 7 links the route to it.
void trmCmdPiping::LinkTouchedTarget() {
    const INT* ids = m_editState.currentIds;
    TmRoutePoint end;
    if (!m_onTargetSphere || m_targetTouch.objectId.IsNull() || !m_route.GetPoint(ids[kCurrentPoint], end) ||
        !end.Position().isEqualTo(m_targetTouch.point))
        return;
    end.flags |= kRoutePointCheckLink;
    m_route.UpdatePoint(end.id, end);
    AddConnectionLink(m_targetTouch, end.id, ids[kCurrentSegment]);
}

// The compass moves to the new end of the route and the preview starts from there.
bool trmCmdPiping::FinishAppliedPreview() {
    m_route.CheckSegmentEnds();
    LinkTouchedTarget();
    TmRoutePoint last;
    if (m_route.GetPoint(m_editState.currentIds[kCurrentPoint], last))
        m_editState.origin = last.Position();
    StoreCurrentAxes();
    UpdateSegmentPreview();
    m_route.RedrawChangedElements(true);
    if (m_wizard)
        m_wizard->RefreshRoutingPage(m_editState.mode);
    return true;
}

// A typed point is built as a pick there is. A pick behind the line's start is held to the line's
// direction and draws a line of no length, which is refused in words: a typed point there is
// refused in the same words, not dropped unsaid.
bool trmCmdPiping::BuildTypedStep(const TmGePoint3d& point) {
    TmGePoint3d q;
    if (BuildSegmentPreview(point, q))
        return ApplyTrackedStep();
    if (RunsBackAlongRoute((point - m_editState.origin).normal()))
        RefuseLimit(IDS_ROUTE_LINE_TOO_SHORT, 0.0, m_route.GetPipelineSettings().minSegmentLength);
    return false;
}

bool trmCmdPiping::ApplyTrackedStep() {
    if (!BeginEdit())
        return false;
    return FinishStep(ApplyPreviewToRoute());
}

// The tracked point of the view line through `cursor` under the plane or axis constraint.
bool trmCmdPiping::TrackOnConstraint(const TmGePoint3d& cursor, const TmGeVector3d& view, TmGePoint3d& t) {
    const CompassState& s = m_editState;
    const TmGeVector3d planeNormals[4] = {s.axisZ, s.axisZ, s.axisY, s.axisX};
    const INT plane = s.state3 >= 0 && s.state3 <= 3 ? s.state3 : 0;
    if (s.state2 == 0) {
        if (!MeetPlane(cursor, view, s.origin, planeNormals[plane], t))
            return false;
        m_editState.direction = (t - s.origin).normal();
        return true;
    }
    if (s.state2 >= 4 && s.state2 <= 6) {
        const TmGeVector3d& normal = s.state2 == 4 ? s.axisZ : s.state2 == 5 ? s.axisY : s.axisX;
        return MeetPlane(cursor, view, s.origin, normal, t);
    }
    if (s.state2 < 1 || s.state2 > 3)
        return false;
    const TmGeVector3d& axis = s.state2 == 1 ? s.axisX : s.state2 == 2 ? s.axisY : s.axisZ;
    const bool onDial = s.mode == kModeTurnAngle || s.mode == kModeBranchDirection || s.options[kPolarInput];
    if (!onDial) {
        ProjectPointOnRay(s.origin, axis, cursor, t);
        return true;
    }
    const TmGeVector3d normal = s.mode == kModeTurnAngle        ? s.axisX
                                : s.mode == kModeBranchDirection ? s.frameDisplay.normal
                                                                 : planeNormals[plane];
    if (!MeetPlane(cursor, view, s.origin, normal, t))
        return false;
    t = OnDial(t);
    return true;
}

// The point turned onto the dial's snapped division when the dial snaps.
TmGePoint3d trmCmdPiping::OnDial(const TmGePoint3d& t) const {
    const FrameDisplaySettings& dial = m_editState.frameDisplay;
    const TmGeVector3d radius = t - m_editState.origin;
    double w = AngleAbout(dial.refDirection, radius, dial.normal);
    if (dial.snap) {
        double best = 2 * M_PI, chosen = w;
        for (INT i = 0; i < dial.tickAngles.GetSize(); ++i) {
            const double gap = std::fabs(dial.tickAngles.GetAt(i) - w);
            if (gap < best - kTolerance) {
                best = gap;
                chosen = dial.tickAngles.GetAt(i);
            }
        }
        w = chosen;
    }
    return dial.origin + dial.refDirection.normal().rotateBy(w, dial.normal) * radius.length();
}

// Locked coordinates of the routing page and the grid: free coordinates are truncated to the
// grid step, locked ones take the typed value.
void trmCmdPiping::ApplyInputLocks(TmGePoint3d& t) const {
    const CompassState& s = m_editState;
    const INT mode = s.mode;
    if (mode != kModeSerialBuilding && mode != kModeMoveAlongAxis && mode != kModeBuildToPlane &&
        mode != kModeTurnAngle && mode != kModeBranchDirection)
        return;
    const bool gridMode = mode != kModeBranchDirection;
    const double step = gridMode ? GridStep() : 0.0;
    if (s.options[kOrthogonalInput]) {
        const TmGeVector3d axes[3] = {s.axisX, s.axisY, s.axisZ};
        const TmGeVector3d offset = t - s.origin;
        TmGePoint3d result = s.origin;
        for (INT i = 0; i < 3; ++i) {
            double value = offset.dotProduct(axes[i]);
            double locked = 0.0;
            if (LockedValue(kLockX + i, locked))
                value = locked;
            else if (step > 0.0)
                value = TruncateToStep(value, step);
            result += axes[i] * value;
        }
        t = result;
        return;
    }
    if (!s.options[kPolarInput])
        return;
    const FrameDisplaySettings& dial = s.frameDisplay;
    double distance = 0.0, angle = 0.0;
    const bool distanceLocked = LockedValue(kLockDistance, distance);
    const bool angleLocked = LockedValue(kLockAngle, angle);
    const TmGeVector3d u = angleLocked ? dial.refDirection.normal().rotateBy(angle * M_PI / 180.0, dial.normal)
                                       : (t - dial.origin).normal();
    if (!distanceLocked) {
        distance = (t - dial.origin).length();
        if (step > 0.0)
            distance = TruncateToStep(distance, step);
    }
    t = dial.origin + u * distance;
}

// The point of the line from the compass origin through `t` that lies under the cursor as the
// user sees it: an axis seen at a slant is followed where it appears, not where the cursor's
// depth happens to be. A line seen end-on keeps `t`.
bool trmCmdPiping::ReprojectOnView(const TmGePoint3d& cursor, const TmGeVector3d& view, TmGePoint3d& t) const {
    const TmGeVector3d v = view.normal();
    const TmGePoint3d& o = m_editState.origin;
    const auto onViewPlane = [&](const TmGePoint3d& p) { return p - v * (p - cursor).dotProduct(v); };
    const TmGeVector3d across = onViewPlane(t) - onViewPlane(o);
    if (across.length() <= kTolerance)
        return true;
    const TmGeVector3d n = across.normal();
    const TmGeVector3d along = t - o;
    const double rate = along.dotProduct(n);
    if (std::fabs(rate) <= 1e-12)
        return false;
    t = o + along * ((cursor - o).dotProduct(n) / rate);
    return true;
}

bool trmCmdPiping::TrackPoint(const TmGePoint3d& cursor, const TmGeVector3d& view, const trmWorkID& picked) {
    m_onTargetSphere = 0;
    TmGePoint3d t = cursor;
    if (!TrackOnConstraint(cursor, view, t))
        return false;
    if (!SnapToGuide(picked, t)) {
        if (!ReprojectOnView(cursor, view, t))
            return false;
        ApplyInputLocks(t);
    }
    TmGePoint3d q;
    if (!BuildSegmentPreview(t, q))
        return false;
    ShowTrackedValues(t);
    if (m_display)
        ShowSegmentPreview(true, true);
    return true;
}

// The routing page follows the cursor: where the tracked point lies in the compass frame, or
// how far and at which angle from the dial's zero it lies (an angle past 180 shown negative).
void trmCmdPiping::ShowTrackedValues(const TmGePoint3d& t) {
    const CompassState& s = m_editState;
    if (!m_wizard)
        return;
    const TmGeVector3d offset = t - s.origin;
    if (s.options[kOrthogonalInput]) {
        const TmGeVector3d local(offset.dotProduct(s.axisX), offset.dotProduct(s.axisY), offset.dotProduct(s.axisZ));
        m_wizard->ShowTrackedValues(local, 0.0, 0.0);
        return;
    }
    if (!s.options[kPolarInput])
        return;
    const FrameDisplaySettings& dial = s.frameDisplay;
    double angle = AngleAbout(dial.refDirection, offset, dial.normal) * 180.0 / M_PI;
    if (angle - 180.0 > kTolerance)
        angle -= 360.0;
    m_wizard->ShowTrackedValues(TmGeVector3d(0.0, 0.0, 0.0), offset.length(), angle);
}
