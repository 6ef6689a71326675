#include "routeinvariants.h"

#include <any>

#include "routemgr.h"
#include "routeobj.h"
#include "routerules.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

using trm::InvariantNumber;
using trm::InvariantPoint;

const char* RuleWords(RouteRule rule) {
    switch (rule) {
    case RouteRule::kSegmentTubes:
        return "every segment lies in exactly one tube or is named";
    case RouteRule::kTubeEnd:
        return "every tube end meets a fitting's port or a route end";
    case RouteRule::kLegsOverlap:
        return "no two fittings' legs overlap";
    case RouteRule::kShortTube:
        return "no tube is shorter than the least straight unless named";
    }
    return "";
}

ITmIfaceEB98CA4F* TubePart(const trmWorkID& id) {
    return id.IsNull() || !gpTmObjManager ? nullptr : dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
}

// The build names a run it could not keep whole, or a short tube, by the route points it begins
// and ends at; the route keeps the points it named, so a reopen judges as the session did.
bool TubeNamed(const TmRouteManager& route, const trmWorkID& id) {
    bool named = false;
    route.GetReferences().tubes.ForEach([&](const TrmStringW&, const RouteTube& tube) {
        const INT count = tube.path.pointIds.GetSize();
        if (tube.objectId == id && count > 0)
            named = named || route.IsPointNamed(tube.path.pointIds.GetAt(0)) ||
                    route.IsPointNamed(tube.path.pointIds.GetAt(count - 1));
    });
    return named;
}

// What the build named in the notification list, and the route keeps, is no break: a run it
// could not lay, a short tube it reported.
bool Excused(const TmRouteManager& route, const RouteRuleBreach& breach) {
    TmRouteSegment segment;
    switch (breach.rule) {
    case RouteRule::kSegmentTubes:
        return breach.value == 0 && route.GetSegment(breach.segmentId, segment) &&
               (route.IsPointNamed(segment.startPointId) || route.IsPointNamed(segment.endPointId));
    case RouteRule::kShortTube:
        return TubeNamed(route, breach.objectId);
    case RouteRule::kTubeEnd:
        // A tube record whose part is gone (erased by hand) has no ends to judge.
        return breach.value < 0;
    case RouteRule::kLegsOverlap:
        return false;
    }
    return false;
}

std::string SegmentWords(const TmRouteManager& route, INT segmentId) {
    TmRouteSegment segment;
    TmRoutePoint start, end;
    if (!route.GetSegment(segmentId, segment) || !route.GetPoint(segment.startPointId, start) ||
        !route.GetPoint(segment.endPointId, end))
        return "segment " + std::to_string(segmentId);
    return "segment " + std::to_string(segmentId) + " from " + InvariantPoint(start.Position()) + " to " +
           InvariantPoint(end.Position());
}

std::string TubeWords(const trmWorkID& id) {
    ITmIfaceEB98CA4F* part = TubePart(id);
    const long number = part && part->platformPart() ? part->platformPart()->number() : 0;
    return "tube " + std::to_string(number) + (part ? " from " + InvariantPoint(part->origin) : std::string());
}

std::string BreachValues(const TmRouteManager& route, const RouteRuleBreach& breach) {
    switch (breach.rule) {
    case RouteRule::kSegmentTubes:
        return SegmentWords(route, breach.segmentId) + ": it lies in " + InvariantNumber(breach.value) + " tubes";
    case RouteRule::kTubeEnd: {
        TmRoutePoint point;
        const std::string at = route.GetPoint(breach.pointId, point) ? InvariantPoint(point.Position()) : "?";
        return TubeWords(breach.objectId) + ": its end at the route point " + at + " lies " +
               InvariantNumber(breach.value) + " from its place";
    }
    case RouteRule::kLegsOverlap:
        return SegmentWords(route, breach.segmentId) + ", " + InvariantNumber(breach.limit) +
               " long: the fittings at its ends take " + InvariantNumber(breach.value) + " together";
    case RouteRule::kShortTube:
        return TubeWords(breach.objectId) + " is " + InvariantNumber(breach.value) + " long, the least straight " +
               InvariantNumber(breach.limit);
    }
    return {};
}

// The parts naming each route, read once while the document is checked, not once per route.
const RouteNamingParts& NamingParts() {
    std::any& memo = trm::CheckMemo("trmpipe: the parts naming each route");
    if (!memo.has_value())
        memo = PartsNamingRoutes();
    return std::any_cast<const RouteNamingParts&>(memo);
}

// The route as its entity stores it, read into a model of its own, as the piping command reads
// it: the route itself is left as it is.
void CheckRoute(ITmObject& object, TmInvariantReport& report) {
    auto* entity = dynamic_cast<ITmRouteEntity*>(&object);
    TmRouteManager route;
    if (!entity || !ReadRouteEntity(*entity, route))
        return;
    for (RouteRuleBreak& broken : JudgeRouteRules(route))
        report.Broken(broken.rule, std::move(broken.values));
    // A copy of a route's tube that kept the route's id would be counted by nothing the route
    // keeps: the host's copy makes a free part, and a part naming the route is one it lays.
    for (ITmIfaceEB98CA4F* part : StrayRouteParts(object.getWorkID(), route, NamingParts())) {
        const TmObjectPart* own = part->platformPart();
        report.Broken("every part that names the route is one it lays",
                      "part " + std::to_string(own ? own->number() : 0) + " from " + InvariantPoint(part->origin) +
                          " names the route, which does not lay it");
    }
}

}  // namespace

std::vector<RouteRuleBreak> JudgeRouteRules(TmRouteManager& route) {
    std::vector<RouteRuleBreak> broken;
    for (const RouteRuleBreach& breach : CheckRouteRules(route)) {
        if (!Excused(route, breach))
            broken.push_back({RuleWords(breach.rule), BreachValues(route, breach)});
    }
    return broken;
}

void RegisterRouteCheck(bool on) {
    trm::RegisterObjectCheck(CLSID_TmRouteEntity, on ? TmObjectCheck(CheckRoute) : TmObjectCheck());
}
