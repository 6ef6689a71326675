// The rules between a route's fittings and tubes, judged from the route model and the tube parts
// (see routerules.h): a segment's tubes, the tube ends at their ports, the fittings' legs on each
// segment and the tubes' lengths.
#include "routerules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "routemgr.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

// Lengths and positions are told apart as the route model tells its points apart.
constexpr double kRuleTol = 1e-4;

double SegmentLength(const TmRouteSegment& segment) {
    if (const TmGeLineSeg3d* line = segment.geometry.AsLineSeg())
        return line->length();
    if (const TmGeCircArc3d* arc = segment.geometry.AsArc())
        return arc->radius() * (arc->endAng() - arc->startAng());
    return 0.0;
}

// The port of the fitting at the point that serves the segment, if the point has such a fitting.
const RoutePort* ServingPort(const FittingPlacement& placement, INT segmentId) {
    for (const RoutePort& port : placement.ports)
        if (port.portSegmentId == segmentId)
            return &port;
    return nullptr;
}

// The fitting that stands at the point with its legs and ports: the one placed there, or the one
// the host erased there, whose ports the tubes were laid to. A fitting an edit left misplaced
// stands elsewhere: it takes no tube and its legs take nothing of the point's segments.
bool FittingAtPoint(const TmRouteManager& route, INT pointId, FittingPlacement& placement) {
    return (route.GetFittingPlacement(pointId, placement) || route.GetErasedFittingPlacement(pointId, placement)) &&
           !IsMisplacedFitting(route, placement.objectId);
}

// How far the leg of the fitting at the point reaches along the segment; 0 without one.
double LegAlong(const TmRouteManager& route, INT pointId, const TmRouteSegment& segment) {
    FittingPlacement placement;
    TmRoutePoint point;
    if (!FittingAtPoint(route, pointId, placement) || !route.GetPoint(pointId, point))
        return 0.0;
    const RoutePort* port = ServingPort(placement, segment.id);
    return port ? port->position.distanceTo(point.Position()) : 0.0;
}

struct TubeEnds {
    TmGePoint3d start;
    TmGePoint3d end;
};

bool ReadTubeEnds(const trmWorkID& id, TubeEnds& ends) {
    auto* part = gpTmObjManager ? dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id)) : nullptr;
    TmParamItem end;
    if (!part || !part->parameters.Find(u"pntEnd", end))
        return false;
    ends.start = part->origin;
    ends.end = end.point;
    return true;
}

// The segments of the runs whose tubes the host erased outside the route: the route's record
// keeps them, and they wait for the build to lay a tube again.
std::set<INT> ErasedRuns(const TmRouteManager& route) {
    std::set<INT> segments;
    const TrmArray<RouteTube>& erased = route.GetReferences().erasedTubes;
    for (INT i = 0; i < erased.GetSize(); ++i) {
        const TrmArray<INT>& run = erased.ElementAt(i).path.segmentIds;
        segments.insert(run.GetData(), run.GetData() + run.GetSize());
    }
    return segments;
}

void CheckSegments(const TmRouteManager& route, const std::map<INT, INT>& tubesOver,
                   std::vector<RouteRuleBreach>& breaches) {
    const std::set<INT> erased = ErasedRuns(route);
    TrmArray<INT> ids;
    route.GetSegmentIds(ids);
    std::sort(ids.GetData(), ids.GetData() + ids.GetSize());
    for (INT i = 0; i < ids.GetSize(); ++i) {
        TmRouteSegment segment;
        if (!route.GetSegment(ids.GetAt(i), segment))
            continue;
        const double length = SegmentLength(segment);
        const double legs =
            LegAlong(route, segment.startPointId, segment) + LegAlong(route, segment.endPointId, segment);
        if (legs > length + kRuleTol)
            breaches.push_back({RouteRule::kLegsOverlap, segment.id, segment.startPointId, trmWorkID(), legs, length});
        const auto found = tubesOver.find(segment.id);
        const INT tubes = found == tubesOver.end() ? 0 : found->second;
        const bool covered = std::fabs(legs - length) <= kRuleTol || erased.count(segment.id) > 0;
        if (tubes > 1 || (tubes == 0 && !covered))
            breaches.push_back({RouteRule::kSegmentTubes, segment.id, -1, trmWorkID(), double(tubes), 1.0});
    }
}

// A tube's ends against their places, and its length: its run's less what lies beyond its ends.
void CheckTube(const TmRouteManager& route, const RouteTube& tube, double lmin, std::vector<RouteRuleBreach>& breaches) {
    const RoutePath& run = tube.path;
    if (run.pointIds.GetSize() < 2 || run.segmentIds.GetSize() < 1)
        return;
    TmRoutePoint first, last;
    TmRouteSegment firstSegment, lastSegment;
    const INT lastIndex = run.segmentIds.GetSize() - 1;
    if (!route.GetPoint(run.pointIds.GetAt(0), first) ||
        !route.GetPoint(run.pointIds.GetAt(run.pointIds.GetSize() - 1), last) ||
        !route.GetSegment(run.segmentIds.GetAt(0), firstSegment) ||
        !route.GetSegment(run.segmentIds.GetAt(lastIndex), lastSegment))
        return;
    TubeEnds ends;
    if (!ReadTubeEnds(tube.objectId, ends)) {
        breaches.push_back({RouteRule::kTubeEnd, firstSegment.id, first.id, tube.objectId, -1.0, 0.0});
        return;
    }
    // A tube is read from either end: its start is the end nearer the run's first point.
    if (ends.end.distanceTo(first.Position()) < ends.start.distanceTo(first.Position()))
        std::swap(ends.start, ends.end);
    const TmGePoint3d startPlace = TubeEndPlace(route, first, firstSegment);
    const TmGePoint3d endPlace = TubeEndPlace(route, last, lastSegment);
    const double startGap = ends.start.distanceTo(startPlace), endGap = ends.end.distanceTo(endPlace);
    if (startGap > kRuleTol)
        breaches.push_back({RouteRule::kTubeEnd, firstSegment.id, first.id, tube.objectId, startGap, 0.0});
    if (endGap > kRuleTol)
        breaches.push_back({RouteRule::kTubeEnd, lastSegment.id, last.id, tube.objectId, endGap, 0.0});
    double length = 0.0;
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        TmRouteSegment segment;
        if (route.GetSegment(run.segmentIds.GetAt(i), segment))
            length += SegmentLength(segment);
    }
    length -= ends.start.distanceTo(first.Position()) + ends.end.distanceTo(last.Position());
    if (lmin > 0.0 && length < lmin - kRuleTol)
        breaches.push_back({RouteRule::kShortTube, firstSegment.id, first.id, tube.objectId, length, lmin});
}

}  // namespace

bool IsMisplacedFitting(const TmRouteManager& route, const trmWorkID& objectId) {
    const TrmArray<RouteObjectEntry>& misplaced = route.GetProblemParts().misplacedParts;
    for (INT i = 0; i < misplaced.GetSize(); ++i)
        if (misplaced.GetAt(i).objectId == objectId)
            return true;
    return false;
}

TmGePoint3d TubeEndPlace(const TmRouteManager& route, const TmRoutePoint& point, const TmRouteSegment& segment) {
    FittingPlacement placement;
    if (!FittingAtPoint(route, point.id, placement))
        return point.Position();
    const RoutePort* port = ServingPort(placement, segment.id);
    return port ? port->position : point.Position();
}

bool RouteTubesBuilt(const TmRouteManager& route) {
    return !route.GetReferences().tubes.IsEmpty();
}

std::vector<RouteRuleBreach> CheckRouteRules(const TmRouteManager& route) {
    std::vector<RouteRuleBreach> breaches;
    if (!RouteTubesBuilt(route))
        return breaches;
    const RouteTubeTable& tubes = route.GetReferences().tubes;
    std::map<INT, INT> tubesOver;
    std::vector<const RouteTube*> inKeyOrder;
    for (const auto& [key, tube] : tubes.SortedEntries()) {
        for (INT i = 0; i < tube->path.segmentIds.GetSize(); ++i)
            ++tubesOver[tube->path.segmentIds.GetAt(i)];
        inKeyOrder.push_back(tube);
    }
    CheckSegments(route, tubesOver, breaches);
    const double lmin = route.GetPipelineSettings().minSegmentLength;
    for (const RouteTube* tube : inKeyOrder)
        CheckTube(route, *tube, lmin, breaches);
    return breaches;
}
