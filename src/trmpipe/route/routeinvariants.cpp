#include "routeinvariants.h"

#include <cmath>
#include <map>
#include <string_view>

#include "routemgr.h"
#include "routeobj.h"
#include "tmtyp/invariants.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "win/text.h"

namespace {

constexpr double kSame = 1e-4;

constexpr const char* kOneTube = "every segment lies in exactly one tube or is named";
constexpr const char* kTubeEnd = "every tube end meets a fitting's port or a route end";
constexpr const char* kLegs = "no two fittings' legs overlap";
constexpr const char* kShortTube = "no tube is shorter than the least straight unless named";

using trm::InvariantNumber;
using trm::InvariantPoint;

// A point the build's problem reports name: its coordinates as the notification list says them.
bool Named(const TmGePoint3d& point) {
    if (!gpTmNotificator)
        return false;
    const std::u16string said = trm::FromUtf8(InvariantPoint(point));
    for (const TmNotificationLine& line : gpTmNotificator->lines()) {
        if (std::u16string_view(line.text.GetString()).find(said) != std::u16string_view::npos)
            return true;
    }
    return false;
}

// A straight segment with its ends and the legs the fittings at its ends take along it.
struct SegmentRun;
bool OnRun(const SegmentRun& run, const TmGePoint3d& point);

struct SegmentRun {
    INT id = -1;
    TmGePoint3d start, end;
    double legs[2] = {0, 0};
    bool hasPort[2] = {false, false};
    TmGePoint3d port[2];

    double Length() const { return start.distanceTo(end); }
};

bool OnRun(const SegmentRun& run, const TmGePoint3d& point) {
    return std::fabs(point.distanceTo(run.start) + point.distanceTo(run.end) - run.Length()) <= kSame;
}

class RouteJudge {
public:
    explicit RouteJudge(TmRouteManager& route) : m_route(route) {}

    std::vector<RouteRuleBreak> Judge() {
        if (m_route.GetReferences().tubes.IsEmpty())
            return {};
        ReadSegments();
        CountTubes();
        for (const auto& [id, run] : m_runs)
            JudgeSegment(run);
        m_route.GetReferences().tubes.ForEach([&](const TrmStringW&, const RouteTube& tube) { JudgeTube(tube); });
        return std::move(m_broken);
    }

private:
    void ReadSegments() {
        m_route.GetGeometry().segments.ForEach([&](INT id, const TmRouteSegment& segment) {
            TmRoutePoint start, end;
            if (segment.geometry.AsArc() || !m_route.GetPoint(segment.startPointId, start) ||
                !m_route.GetPoint(segment.endPointId, end))
                return;
            SegmentRun run;
            run.id = id;
            run.start = start.Position();
            run.end = end.Position();
            TakeLeg(run, segment.startPointId, 0);
            TakeLeg(run, segment.endPointId, 1);
            m_runs[id] = run;
        });
    }

    // The leg the fitting at the point takes along the run: from the point to its port there. A
    // port kept for the segment but off it (a record left from before the corner moved) gives no
    // leg to judge.
    void TakeLeg(SegmentRun& run, INT pointId, INT side) {
        FittingPlacement placement;
        if (!m_route.GetFittingPlacement(pointId, placement) || Misplaced(placement.objectId))
            return;
        for (const RoutePort& port : placement.ports) {
            if (port.portSegmentId != run.id || !OnRun(run, port.position))
                continue;
            run.hasPort[side] = true;
            run.port[side] = port.position;
            run.legs[side] = port.position.distanceTo(side == 0 ? run.start : run.end);
        }
    }

    // A fitting the build left where no fitting fits any more, named in the notification list
    // as misplaced: its ports are where it stands, not where the route runs.
    bool Misplaced(const trmWorkID& fitting) {
        const TrmArray<RouteObjectEntry>& misplaced = m_route.GetProblemParts().misplacedParts;
        for (INT i = 0; i < misplaced.GetSize(); ++i) {
            if (misplaced.GetAt(i).objectId == fitting)
                return true;
        }
        return false;
    }

    void CountTubes() {
        m_route.GetReferences().tubes.ForEach([&](const TrmStringW&, const RouteTube& tube) {
            for (INT i = 0; i < tube.path.segmentIds.GetSize(); ++i)
                ++m_tubes[tube.path.segmentIds.GetAt(i)];
        });
    }

    void Broken(const char* rule, std::string values) { m_broken.push_back({rule, std::move(values)}); }

    void JudgeSegment(const SegmentRun& run) {
        const std::string segment = "segment " + std::to_string(run.id) + " from " + InvariantPoint(run.start) + " to " +
                                    InvariantPoint(run.end) + ", " + InvariantNumber(run.Length()) + " long";
        if (run.legs[0] + run.legs[1] > run.Length() + kSame)
            Broken(kLegs, segment + ": the fittings at its ends take " + InvariantNumber(run.legs[0]) + " and " +
                              InvariantNumber(run.legs[1]));
        const INT tubes = m_tubes.count(run.id) ? m_tubes.at(run.id) : 0;
        if (tubes > 1)
            Broken(kOneTube, segment + ": it lies in " + std::to_string(tubes) + " tubes");
        // Fittings that meet over a segment leave no straight for a tube.
        const bool covered = run.legs[0] + run.legs[1] >= run.Length() - kSame;
        if (tubes == 0 && !covered && !Named(run.start) && !Named(run.end))
            Broken(kOneTube, segment + ": it lies in no tube");
    }

    void JudgeTube(const RouteTube& tube) {
        auto* part = tube.objectId.IsNull() ? nullptr : dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(tube.objectId));
        const INT segments = tube.path.segmentIds.GetSize();
        if (!part || segments == 0)
            return;
        const std::string named = "tube " + std::to_string(part->platformPart() ? part->platformPart()->number() : 0);
        TmParamItem end;
        const bool hasEnd = part->parameters.Find(u"pntEnd", end);
        JudgeTubeEnd(named + "'s start", part->origin, tube.path.segmentIds.GetAt(0), tube.path.pointIds.GetSize() > 0
                                                                                        ? tube.path.pointIds.GetAt(0)
                                                                                        : -1);
        if (hasEnd)
            JudgeTubeEnd(named + "'s end", end.point, tube.path.segmentIds.GetAt(segments - 1),
                         tube.path.pointIds.GetSize() > 0 ? tube.path.pointIds.GetAt(tube.path.pointIds.GetSize() - 1) : -1);
        TmParamItem length;
        const double least = m_route.GetPipelineSettings().minSegmentLength;
        if (least <= 0 || !part->parameters.Find(u"rPipeLen", length) || length.kind != kTmParamNumber ||
            length.number >= least - kSame || Named(part->origin) || (hasEnd && Named(end.point)) || PathNamed(tube.path))
            return;
        Broken(kShortTube, named + " from " + InvariantPoint(part->origin) + " is " + InvariantNumber(length.number) +
                               " long, the least straight " + InvariantNumber(least));
    }

    // The build names a run by the route points it begins and ends at.
    bool PathNamed(const RoutePath& path) const {
        TmRoutePoint point;
        const INT count = path.pointIds.GetSize();
        return count > 0 && ((m_route.GetPoint(path.pointIds.GetAt(0), point) && Named(point.Position())) ||
                             (m_route.GetPoint(path.pointIds.GetAt(count - 1), point) && Named(point.Position())));
    }

    // A tube that ends at a point whose fitting has a port on the tube's segment ends at that
    // port.
    void JudgeTubeEnd(const std::string& which, const TmGePoint3d& at, INT segmentId, INT pointId) {
        const auto run = m_runs.find(segmentId);
        if (run == m_runs.end())
            return;
        TmRoutePoint point;
        if (!m_route.GetPoint(pointId, point))
            return;
        const INT side = point.Position().distanceTo(run->second.start) <= kSame ? 0 : 1;
        if (!run->second.hasPort[side] || at.distanceTo(run->second.port[side]) <= kSame)
            return;
        Broken(kTubeEnd, which + " at " + InvariantPoint(at) + ", the port of the fitting at " +
                             InvariantPoint(point.Position()) + " at " + InvariantPoint(run->second.port[side]));
    }

    TmRouteManager& m_route;
    std::map<INT, SegmentRun> m_runs;
    std::map<INT, INT> m_tubes;
    std::vector<RouteRuleBreak> m_broken;
};

// The route as its entity stores it, read into a model of its own, as the piping command reads
// it: the route itself is left as it is.
void CheckRoute(ITmObject& object, TmInvariantReport& report) {
    auto* entity = dynamic_cast<ITmRouteEntity*>(&object);
    if (!entity)
        return;
    TmStreamHolder header, geometry, settings, model, references;
    entity->GetHeaderStream(header);
    entity->GetGeometryStream(geometry);
    entity->GetSettingsStream(settings);
    entity->GetModelStream(model);
    entity->GetReferencesStream(references);
    TmRouteManager route;
    if (FAILED(route.LoadHeader(header)) || FAILED(route.LoadGeometry(geometry)) || FAILED(route.LoadSettings(settings)) ||
        FAILED(route.LoadReferences(references)) || FAILED(route.LoadModel(model)))
        return;
    for (RouteRuleBreak& broken : JudgeRouteRules(route))
        report.Broken(broken.rule, std::move(broken.values));
}

}  // namespace

std::vector<RouteRuleBreak> JudgeRouteRules(TmRouteManager& route) {
    return RouteJudge(route).Judge();
}

void RegisterRouteCheck(bool on) {
    trm::RegisterObjectCheck(CLSID_TmRouteEntity, on ? TmObjectCheck(CheckRoute) : TmObjectCheck());
}
