// Bends and corners as edit steps of the piping command: the geometry of a corner that can be
// rounded by a bend (and of a bend that can give way to its corner), making and removing a bend,
// and joining two collinear lines into one.
#include <cmath>

#include "route/pipegeom.h"
#include "routecmd.h"

namespace {

// Works on points of m_route where exactly two segments meet. The Prepare methods only read the
// route: they fill a request with ids, far ends and computed geometry, or refuse. The Steps
// methods then write to the route, and must run between BeginEdit and CommitEdit; a step that
// fails sends its caller to FinishStep(false) instead. In a request, index 0 and 1 stand for the
// two sides of the corner, ordered by far end id. CheckSegmentEnds runs once the edit is
// committed.
constexpr double kAngleTolerance = 1e-4;
constexpr UINT kProtected = 0x2;

// The two segments of a point with exactly two: one in each list in list order, or the first
// two of the one list that holds both.
bool TwoSegmentsAt(const TmRoutePoint& point, INT (&ids)[2]) {
    const INT starting = point.startingSegments.GetSize(), ending = point.endingSegments.GetSize();
    // With a total of two, one starting segment means one ending segment, so the remaining cases
    // are 2+0 and 0+2. Free ends and branches are refused here, and ids is then left untouched.
    if (starting + ending != 2)
        return false;
    if (starting == 1) {
        ids[0] = point.startingSegments.GetAt(0);
        ids[1] = point.endingSegments.GetAt(0);
    } else {
        const TrmArray<INT>& list = starting == 2 ? point.startingSegments : point.endingSegments;
        ids[0] = list.GetAt(0);
        ids[1] = list.GetAt(1);
    }
    return true;
}

// Follows the stored start-to-end order, so the sign depends on how the line was drawn.
TmGeVector3d LineDirection(const TmGeLineSeg3d& line) {
    return (line.endPoint() - line.startPoint()).normal();
}

// Parallel or anti-parallel within the angle tolerance.
bool AreCollinearDirections(const TmGeVector3d& a, const TmGeVector3d& b) {
    // Two lines of one straight run give an angle near 0 when drawn head to tail, and near pi when
    // both start or both end at the shared point. An angle of 3.14155 is about 0.00004 from pi and
    // passes; 3.1410 is about 0.0006 away and does not.
    const double angle = a.angleTo(b);
    return angle <= kAngleTolerance || std::fabs(angle - M_PI) <= kAngleTolerance;
}

// The end of a line away from the point.
INT FarEndId(const TmRouteSegment& line, INT pointId) {
    return line.startPointId == pointId ? line.endPointId : line.startPointId;
}

TmGePoint3d FarEndPosition(const TmRouteSegment& line, INT pointId) {
    const TmGeLineSeg3d& seg = *line.geometry.AsLineSeg();
    return line.startPointId == pointId ? seg.endPoint() : seg.startPoint();
}

// The side with the smaller far end id goes first.
template <class Request>
void OrderByFarEnd(Request& request) {
    // Far ends 12 and 7 become 7 and 12, with positions and line ids swapped along, so an index
    // still names one side in all three arrays. The order thus depends on the far ends, not on
    // which line starts at the point.
    if (request.farEndIds[1] >= request.farEndIds[0])
        return;
    std::swap(request.farEndIds[0], request.farEndIds[1]);
    std::swap(request.farEnds[0], request.farEnds[1]);
    std::swap(request.lineIds[0], request.lineIds[1]);
}

}  // namespace

bool trmCmdPiping::PrepareBending(BendRequest& request) {
    TmRoutePoint corner;
    TmRouteSegment lines[2];
    if (!m_route.GetPoint(request.pointId, corner) || !TwoSegmentsAt(corner, request.lineIds))
        return false;
    for (INT k = 0; k < 2; ++k) {
        if (!m_route.GetSegment(request.lineIds[k], lines[k]) || !lines[k].geometry.AsLineSeg())
            return false;
        request.farEndIds[k] = FarEndId(lines[k], corner.id);
        request.farEnds[k] = FarEndPosition(lines[k], corner.id);
    }
    // A straight run has no corner to round, so it is refused before the fillet is computed.
    if (AreCollinearDirections(LineDirection(*lines[0].geometry.AsLineSeg()), LineDirection(*lines[1].geometry.AsLineSeg())))
        return false;
    OrderByFarEnd(request);
    if (!FilletTangentPoints(request.farEnds[0], corner.Position(), request.farEnds[1], request.radius, request.arc))
        return false;
    // The arc has to run from the side of farEnds[0] to that of farEnds[1], since each tangent is
    // paired with the far end of the same index from here on.
    request.tangents[0] = request.arc.startPoint();
    request.tangents[1] = request.arc.endPoint();
    // What is left of each line after the cut must not fall below the minimum. At a right angle
    // with radius 100 the tangent lies 100 from the corner, so a line of 250 keeps 150 and is
    // refused if the minimum is 200.
    for (INT k = 0; k < 2; ++k)
        if (IsLessTol((request.tangents[k] - request.farEnds[k]).length(), request.minLength, kAngleTolerance))
            return false;
    return true;
}

bool trmCmdPiping::PrepareUnbending(UnbendRequest& request) {
    TmRouteSegment arc;
    if (!m_route.GetSegment(request.arcId, arc) || (arc.flags & kProtected) || !arc.geometry.AsArc())
        return false;
    request.arcEndIds[0] = arc.startPointId;
    request.arcEndIds[1] = arc.endPointId;
    TmRouteSegment lines[2];
    for (INT k = 0; k < 2; ++k) {
        TmRoutePoint end;
        INT ids[2] = {-1, -1};
        if (!m_route.GetPoint(request.arcEndIds[k], end) || !TwoSegmentsAt(end, ids))
            return false;
        request.arcEnds[k] = end.Position();
        // A line id already set in the request is kept; -1 means taking the segment at this arc
        // end that is not the arc itself.
        if (request.lineIds[k] == -1)
            request.lineIds[k] = ids[0] == arc.id ? ids[1] : ids[0];
        if (!m_route.GetSegment(request.lineIds[k], lines[k]) || !lines[k].geometry.AsLineSeg())
            return false;
        request.farEndIds[k] = FarEndId(lines[k], end.id);
        request.farEnds[k] = FarEndPosition(lines[k], end.id);
    }
    const TmGeLineSeg3d& a = *lines[0].geometry.AsLineSeg();
    const TmGeLineSeg3d& b = *lines[1].geometry.AsLineSeg();
    // The corner lies beyond the arc ends of both lines, where their extensions meet. Parallel
    // lines have no such point and are refused first.
    if (AreCollinearDirections(LineDirection(a), LineDirection(b)) ||
        !IntersectLines(a.startPoint(), a.endPoint(), b.startPoint(), b.endPoint(), request.corner, kIntersectLines))
        return false;
    // Only the line side is reordered. arcEndIds and arcEnds stay in the arc's own order, so index
    // k may name different sides in the two groups.
    OrderByFarEnd(request);
    return true;
}

// A line rebuilt between its far end and a new end keeps its direction: it runs from the far
// end when that is its start point.
bool trmCmdPiping::RebuildLine(INT lineId, INT farEndId, const TmGePoint3d& farEnd, const TmGePoint3d& newEnd) {
    TmRouteSegment line;
    if (!m_route.GetSegment(lineId, line))
        return false;
    // The far end is the one to match on, because the id at the near end can change when the point
    // is split. Only the geometry of the record just read is replaced.
    const bool fromFarEnd = line.startPointId == farEndId;
    line.geometry.SetLineSeg(fromFarEnd ? TmGeLineSeg3d(farEnd, newEnd) : TmGeLineSeg3d(newEnd, farEnd));
    return m_route.UpdateSegment(lineId, line);
}

bool trmCmdPiping::MakeBending(INT pointId) {
    if (!WizardShown())
        return false;
    BendRequest request;
    request.pointId = pointId;
    request.radius = m_bendRadius;
    request.minLength = m_route.GetPipelineSettings().minSegmentLength;
    // BeginEdit comes last, so a refused corner leaves no edit open.
    if (!PrepareBending(request) || !BeginEdit())
        return false;
    if (!MakeBendingSteps(request))
        return FinishStep(false);
    CommitEdit();
    m_route.CheckSegmentEnds();
    return true;
}

bool trmCmdPiping::MakeBendingSteps(const BendRequest& request) {
    TrmArray<INT> second;
    second.Add(request.lineIds[1]);
    INT newId = -1;
    if (!m_route.SplitPoint(request.pointId, newId, second))
        return false;
    TmRoutePoint corner, added;
    if (!m_route.GetPoint(request.pointId, corner) || !m_route.GetPoint(newId, added))
        return false;
    // Points and lines are both moved to the tangents, as each stores its own position.
    corner.SetPosition(request.tangents[0]);
    added.SetPosition(request.tangents[1]);
    if (!m_route.UpdatePoint(corner.id, corner) || !m_route.UpdatePoint(newId, added))
        return false;
    if (!RebuildLine(request.lineIds[0], request.farEndIds[0], request.farEnds[0], request.tangents[0]) ||
        !RebuildLine(request.lineIds[1], request.farEndIds[1], request.farEnds[1], request.tangents[1]))
        return false;
    TmRouteSegment bend;
    bend.geometry.SetArc(request.arc);
    // The start point must be the one at tangents[0], where the arc geometry begins.
    bend.startPointId = corner.id;
    bend.endPointId = newId;
    if (!m_route.AddSegment(bend))
        return false;
    m_route.RedrawPoint(corner.id, false);
    m_route.RedrawPoint(corner.id, true);
    m_route.RedrawPoint(newId, true);
    m_route.RedrawSegment(bend.id, true);
    return true;
}

bool trmCmdPiping::RemoveBending(INT arcId) {
    if (!WizardShown())
        return false;
    UnbendRequest request;
    request.arcId = arcId;
    if (!PrepareUnbending(request) || !BeginEdit())
        return false;
    if (!RemoveBendingSteps(request))
        return FinishStep(false);
    CommitEdit();
    m_route.CheckSegmentEnds();
    return true;
}

bool trmCmdPiping::RemoveBendingSteps(const UnbendRequest& request) {
    // The arc goes first, leaving each of its end points with just its line before the two are
    // joined.
    if (!m_route.EraseSegment(request.arcId))
        return false;
    for (INT k = 0; k < 2; ++k) {
        TmRoutePoint end;
        if (!m_route.GetPoint(request.arcEndIds[k], end))
            return false;
        // Both arc ends move to the same corner and both lines are rebuilt up to it, so the result
        // does not depend on which end index k pairs with which line.
        end.SetPosition(request.corner);
        if (!m_route.UpdatePoint(end.id, end))
            return false;
        if (!RebuildLine(request.lineIds[k], request.farEndIds[k], request.farEnds[k], request.corner))
            return false;
    }
    const INT survivor = m_route.JoinPoints(request.arcEndIds[0], request.arcEndIds[1]);
    if (survivor == -1)
        return false;
    m_route.RedrawPoint(survivor, true);
    return true;
}

bool trmCmdPiping::CombineCollinearSegments(INT pointId) {
    if (!BeginEdit())
        return false;
    // The checks are part of the steps here, so even a point that cannot be combined is refused
    // through FinishStep(false).
    if (!CombineSteps(pointId))
        return FinishStep(false);
    CommitEdit();
    m_route.CheckSegmentEnds();
    return true;
}

// Of the two lines the protected one stays (else the first); the other is erased and the kept
// one runs on to its far end.
bool trmCmdPiping::CombineSteps(INT pointId) {
    TmRoutePoint point;
    INT ids[2] = {-1, -1};
    TmRouteSegment lines[2];
    if (!m_route.GetPoint(pointId, point) || !TwoSegmentsAt(point, ids))
        return false;
    for (INT k = 0; k < 2; ++k)
        if (!m_route.GetSegment(ids[k], lines[k]) || !lines[k].geometry.AsLineSeg())
            return false;
    // One of the two lines has to be erased, so two protected ones cannot be combined.
    if ((lines[0].flags & kProtected) && (lines[1].flags & kProtected))
        return false;
    if (!AreCollinearDirections(LineDirection(*lines[0].geometry.AsLineSeg()), LineDirection(*lines[1].geometry.AsLineSeg())))
        return false;
    const INT kept = (lines[1].flags & kProtected) ? 1 : 0;
    const TmRouteSegment& removed = lines[1 - kept];
    // Far ends are taken while both lines still exist, as the kept line and the point need them
    // after the erase.
    const INT removedFarId = FarEndId(removed, pointId);
    const TmGePoint3d removedFar = FarEndPosition(removed, pointId);
    const INT keptFarId = FarEndId(lines[kept], pointId);
    const TmGePoint3d keptFar = FarEndPosition(lines[kept], pointId);
    if (!m_route.EraseSegment(removed.id))
        return false;
    // The earlier copy of the point still lists the erased line, so it is read again before being
    // written back.
    if (!m_route.GetPoint(pointId, point))
        return false;
    // With the kept line from 0 to 100 and the removed one from 100 to 250, the point moves to 250
    // and the kept line becomes 0 to 250. The point then coincides with the removed line's far end
    // and is joined to it.
    point.SetPosition(removedFar);
    if (!m_route.UpdatePoint(pointId, point) || !RebuildLine(lines[kept].id, keptFarId, keptFar, removedFar))
        return false;
    const INT survivor = m_route.JoinPoints(pointId, removedFarId);
    if (survivor == -1)
        return false;
    m_route.RedrawPoint(survivor, true);
    return true;
}
