// The rules a built route keeps between its fittings and tubes, judged on the route as it stands
// (after a build, an edit, an undo or a reopen alike): every segment lies in one tube (or in the
// run of a tube the host erased, which the route's record keeps until a build lays one), every tube
// end meets the port of the fitting at its point or the point itself, no two fittings' legs
// overlap on a segment, and no tube is shorter than the least straight (Lmin).
#pragma once

#include <vector>

#include "3droute/routetypes.h"

class TmRouteManager;

enum class RouteRule {
    kSegmentTubes,  // a segment in no tube (while the route has tubes) or in more than one
    kTubeEnd,       // a tube end away from the port of its point's fitting, or from the point
    kLegsOverlap,   // the legs of the fittings at a segment's ends reach past each other
    kShortTube,     // a tube shorter than Lmin
};

// One broken rule: the ids it concerns (-1 or null where none) and what was found beside the limit.
struct RouteRuleBreach {
    RouteRule rule = RouteRule::kSegmentTubes;
    INT segmentId = -1;
    INT pointId = -1;
    trmWorkID objectId;  // the tube or fitting part
    double value = 0.0;  // the tubes counted, the gap from the port, the legs together, the tube's length
    double limit = 0.0;  // one tube, 0, the segment's length, Lmin
};

// Whether the route's tubes have been built: one with no tube has not been, so its rules of tubes
// judge nothing yet, and an edit of it lays no tube where a fitting gives way.
bool RouteTubesBuilt(const TmRouteManager& route);

// Whether the part is a fitting an edit left misplaced, which the route names in its problem list:
// such a fitting receives no tube, which ends on its point instead, for the build as for the rules.
bool IsMisplacedFitting(const TmRouteManager& route, const trmWorkID& objectId);

// Where a tube along the segment ends at the route point: on the port of the point's fitting that
// serves the segment, else on the point itself; a fitting an edit left misplaced, which the route
// names in its problem list, no longer receives the tube. Where the host erased the point's
// fitting, the tube still ends at the port it was laid to, as the route's record keeps it.
// The re-threading of tubes after an edit and the rules below both place tube ends by it.
TmGePoint3d TubeEndPlace(const TmRouteManager& route, const TmRoutePoint& point, const TmRouteSegment& segment);

// Every broken rule of the route, segments and points in id order. A route with no tube has not
// been built and breaks no rule of tubes. A segment that the legs of the fittings at its ends
// cover exactly needs no tube. Tube ends are read from the tube parts in the active document.
std::vector<RouteRuleBreach> CheckRouteRules(const TmRouteManager& route);
