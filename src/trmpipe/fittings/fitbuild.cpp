// The pipe build driver of the piping command: divides the tube runs longer than the maximal
// pipe length, places a fitting at every route point that needs one and a joint at every
// division point, then the accessories at the ports, the tubes and the accessories at their ends.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "fitcatalog.h"
#include "fitpoint.h"
#include "fitrunjoints.h"
#include "pipe/pipevalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routing/routecmd.h"
#include "tmtyp/notificator.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr UINT kDivideLongSegments = 0x1000;
constexpr UINT kRouteStateGeometry = 0x100;
constexpr UINT kPointVirtualFitting = 0x40;
constexpr UINT kPointJointAtCut = 0x20000;
constexpr INT kMarkChosen = 1;
constexpr INT kMarkFurther = 2;
constexpr INT kTrimmingOfTubes = 3;
constexpr double kLengthTol = 1e-4;
const TmGeTol kModuleTol(1e-4, 1e-4);

double SegmentLength(const TmRouteSegment& segment) {
    if (const TmGeLineSeg3d* line = segment.geometry.AsLineSeg())
        return line->length();
    if (const TmGeCircArc3d* arc = segment.geometry.AsArc())
        return arc->radius() * (arc->endAng() - arc->startAng());
    return 0.0;
}

// Whether a tube of the route runs along a segment at the point.
bool HasTubesAt(TmRouteManager& route, INT pointId) {
    TmRoutePoint point;
    if (route.GetReferences().tubes.IsEmpty() || !route.GetPoint(pointId, point))
        return false;
    TrmArray<INT> segmentIds(point.startingSegments);
    for (INT i = 0; i < point.endingSegments.GetSize(); ++i)
        segmentIds.Add(point.endingSegments.GetAt(i));
    TrmArray<TrmStringW> keys;
    return route.FindTubesBySegments(segmentIds, keys);
}

// The length of the run from the start of its i-th segment to its end.
double RunLengthFrom(const TmRouteManager& route, const RoutePath& run, INT i) {
    double length = 0.0;
    for (; i < run.segmentIds.GetSize(); ++i) {
        TmRouteSegment segment;
        if (route.GetSegment(run.segmentIds.GetAt(i), segment))
            length += SegmentLength(segment);
    }
    return length;
}

// Where a line is cut whose cut at `v` would leave the run's last tube shorter than Lmin: the
// tube since the last joint (`before` of it ahead of the line) and the rest to the run's end
// (`whole` together) share their length, each at least Lmin, neither longer than the cut at `v`
// gave. `lowest` is the least cut the line takes (the lead after a bend before it). `v` itself
// where the run is too short to share or the line has no room for the shared cut.
double SharedCut(double v, double before, double whole, double lowest, double lmin) {
    if (whole - before - v >= lmin - kLengthTol || whole < 2 * lmin)
        return v;
    const double shared = std::clamp(whole / 2 - before, lowest, v);
    const bool fits = before + shared >= lmin - kLengthTol && whole - before - shared >= lmin - kLengthTol;
    return fits ? shared : v;
}

// Where a line is cut when Lmax is under twice Lmin, so that two tubes sharing what the limit
// leaves over could be shorter than Lmin: what is left of the run since the last joint (`whole`,
// `before` of it ahead of the line) is divided evenly into the fewest tubes within Lmax, the cut
// at the first tube's end, at least `lowest` and at most `v` (the cut at the limit). Empty when
// no such division leaves each tube Lmin long.
std::optional<double> EvenCut(double v, double before, double whole, double lowest, double lmin, double lmax) {
    const double tubes = std::ceil((whole - kLengthTol) / lmax);
    const double each = whole / tubes;
    if (each < lmin - kLengthTol)
        return std::nullopt;
    return std::clamp(each - before, lowest, v);
}

// The run's segments, their lengths and kinds, as far as they are read.
std::vector<RunJoints::Step> RunSteps(const TmRouteManager& route, const RoutePath& run) {
    std::vector<RunJoints::Step> steps;
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        TmRouteSegment segment;
        if (!route.GetSegment(run.segmentIds.GetAt(i), segment))
            break;
        steps.push_back({SegmentLength(segment), segment.geometry.AsLineSeg() != nullptr});
    }
    return steps;
}

// A run as the division knows it again: its points, then its segments, in the walk's order.
std::vector<INT> RunKey(const RoutePath& run) {
    std::vector<INT> key(run.pointIds.GetData(), run.pointIds.GetData() + run.pointIds.GetSize());
    key.insert(key.end(), run.segmentIds.GetData(), run.segmentIds.GetData() + run.segmentIds.GetSize());
    return key;
}

void SetPointFlag(TmRouteManager& route, INT pointId, UINT bit, bool on) {
    TmRoutePoint point;
    if (!route.GetPoint(pointId, point))
        return;
    point.flags = on ? point.flags | bit : point.flags & ~bit;
    route.UpdatePoint(pointId, point);
}

}  // namespace

// A line of a run as the run passes it: from its point `from` to its point `to`; the run's
// `index`-th segment.
struct RunLine {
    INT segmentId = -1;
    TmGePoint3d from;
    TmGePoint3d to;
    INT fromId = -1;
    INT toId = -1;
    INT index = -1;
};

bool trmCmdPiping::BuildPipes() {
    ClearEditHistory();
    UINT& state = m_route.GetHeader().state;
    ReleaseStandIns();
    // What this build names replaces what the last one named.
    m_route.GetProblemParts().namedPoints.RemoveAll();
    bool longRuns = false;
    if (state & kDivideLongSegments) {
        m_route.GetProblemParts().longPaths.RemoveAll();
        state &= ~kRouteStateLongPaths;
        DivisionPasses passes;
        MeasureFittingLegs();
        const bool divided = DivideLongRuns(passes);
        m_fittingLegs.clear();
        // A run no cut can bring within Lmax (a bend longer than a pipe may be) is reported, and
        // the rest of the route is built all the same; a division that failed otherwise builds
        // nothing.
        longRuns = (state & kRouteStateLongPaths) != 0;
        if (!divided && !longRuns) {
            ReportBuildProblems();
            return false;
        }
        if (passes.cuts > 0 && FAILED(CommitToSketch()))
            return false;
        state &= ~(kRouteStateLongPaths | kRouteStateGeometry);
    }
    m_route.RebuildPointLinks();
    FindEndConnections();
    BuildJointsAtCuts();
    LayErasedJoints();
    PlacePointFittings();
    ReportJointGapsTheLegsCannotHold();
    BuildPortAccessories();
    BuildTubes();
    ReportSegmentsWithoutTube();
    BuildTubeEndAccessories();
    gpTmObjManager->regenAll();
    LinkTubes();
    // The points' categories and the route's sketch catch up with the marks the build left on
    // nearly every point: left to the next commit, they would make a person's first edit after
    // the build walk the whole of a large route.
    m_route.RebuildPointLinks();
    if (!m_route.GetHeader().objectId.IsNull() && FAILED(CommitToSketch()))
        return false;
    if (longRuns) {
        state |= kRouteStateLongPaths;
        ReportBuildProblems();
    }
    return !longRuns;
}

// The tubes a placement took away are laid again to the fittings placed.
bool trmCmdPiping::AutoBuildPointFittings() {
    ClearEditHistory();
    ReleaseStandIns();
    m_route.RebuildPointLinks();
    const std::vector<INT> relaid = PlacePointFittings();
    if (!relaid.empty())
        BuildTubesAtPoints(relaid);
    gpTmObjManager->regenAll();
    return true;
}

// Where a build or an edit refused a fitting for its legs, the tubes end at the point with no
// part (and the point is named): that stands in for the fitting only until the next build, which
// tries the catalogue again, as an edit may since have given the corner room. A virtual fitting
// the person placed at a point nothing named stays.
void trmCmdPiping::ReleaseStandIns() {
    const TrmArray<INT>& named = m_route.GetProblemParts().namedPoints;
    for (INT i = 0; i < named.GetSize(); ++i) {
        TmRoutePoint point;
        FittingPlacement placement;
        if (m_route.GetPoint(named.GetAt(i), point) &&
            (point.flags & kRoutePointFittingBits) == kPointVirtualFitting &&
            !m_route.GetFittingPlacement(point.id, placement))
            SetPointFlag(m_route, point.id, kPointVirtualFitting, false);
    }
}

// A point without a fitting may still hold tubes: the host erased its fitting, whose record
// held their ends, or an edit left them ending on the point. Those tubes run through a fitting
// placed there, so they go, and the tube build lays them to its ports.
std::vector<INT> trmCmdPiping::PlacePointFittings() {
    std::vector<INT> relaid;
    TrmArray<INT> pointIds;
    if (!m_route.CollectFittingPoints(pointIds))
        return relaid;
    m_fittingsRefused.clear();
    for (INT i = 0; i < pointIds.GetSize(); ++i) {
        const INT pointId = pointIds.GetAt(i);
        const bool tubed = HasTubesAt(m_route, pointId);
        if (!PlaceFittingAt(pointId) || !tubed)
            continue;
        m_route.ForgetErasedFitting(pointId);
        RemoveTubesAtPoint(pointId);
        relaid.push_back(pointId);
    }
    ReportFittingsRefused();
    return relaid;
}

// The first candidate of the point's first category that fits and is placed; else an assembled
// bend where one is allowed, else the virtual fitting.
bool trmCmdPiping::PlaceFittingAt(INT pointId) {
    TmRoutePoint point;
    if (!m_route.GetPoint(pointId, point) || point.partNumbers.GetSize() == 0)
        return false;
    m_fittingRefused.pointId = -1;
    if (PlaceCatalogueFitting(point))
        return true;
    // A fitting refused for its legs is named with what stands in its place.
    FittingRefusal refused = m_fittingRefused;
    const bool built = PlaceFittingInstead(point, refused);
    if (refused.pointId == pointId)
        m_fittingsRefused.push_back(refused);
    return built;
}

// The first candidate of the point's first category, those marked for use first, that fits the
// point and is placed there.
bool trmCmdPiping::PlaceCatalogueFitting(const TmRoutePoint& point) {
    const INT category = static_cast<INT>(point.partNumbers.GetAt(0));
    TrmArray<double> candidates;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    m_catalogue.CollectValues(settings, category, kMarkChosen, &candidates);
    TrmArray<double> further;
    m_catalogue.CollectValues(settings, category, kMarkFurther, &further);
    for (INT i = 0; i < further.GetSize(); ++i)
        candidates.Add(further.GetAt(i));
    for (INT i = 0; i < candidates.GetSize(); ++i) {
        const double id = candidates.GetAt(i);
        if (FitsPoint(category, point.id, id) && PlaceStandardFitting(id, category, point.id, false))
            return true;
    }
    return false;
}

// The legs of the catalogue fittings the build will place, measured by placing them and taking
// them away again: the division counts the tubes from their ports, so that no cut takes the straight
// a corner's fitting needs where a division without it keeps every tube within Lmax.
void trmCmdPiping::MeasureFittingLegs() {
    m_fittingLegs.clear();
    // The choices of the catalogue as the placement after the division finds them.
    if (m_wizard)
        UpdateFittingParameters();
    m_route.RebuildPointLinks();
    TrmArray<INT> pointIds;
    if (!m_route.CollectFittingPoints(pointIds))
        return;
    std::vector<INT> placed;
    for (INT i = 0; i < pointIds.GetSize(); ++i) {
        TmRoutePoint point;
        if (m_route.GetPoint(pointIds.GetAt(i), point) && point.partNumbers.GetSize() > 0 &&
            PlaceCatalogueFitting(point))
            placed.push_back(point.id);
    }
    for (const INT id : placed) {
        FittingPlacement placement;
        TmRoutePoint point;
        if (!m_route.GetFittingPlacement(id, placement) || !m_route.GetPoint(id, point))
            continue;
        for (const RoutePort& port : placement.ports)
            if (port.portSegmentId >= 0)
                m_fittingLegs[id].push_back({(port.position - point.Position()).normal(),
                                             port.position.distanceTo(point.Position())});
        if (m_sketchGate && placement.objectIds.GetSize() > 0)
            m_sketchGate->deleteConstraints(placement.objectIds);
        m_route.RemoveFittingPlacement(id);
        fitpoint::SetPointBits(m_route, id, 0);
    }
}

// How far the leg of the fitting at the point reaches towards `toward`: of the one placed there,
// else of the one measured for it; 0 without either.
double trmCmdPiping::FittingLegTowards(INT pointId, const TmGePoint3d& toward) const {
    TmRoutePoint point;
    if (!m_route.GetPoint(pointId, point))
        return 0.0;
    const TmGePoint3d at = point.Position();
    const TmGeVector3d along = (toward - at).normal();
    const auto alongLeg = [&](const TmGeVector3d& direction) { return direction.dotProduct(along) > 1.0 - 1e-9; };
    FittingPlacement placement;
    if (m_route.GetFittingPlacement(pointId, placement)) {
        for (const RoutePort& port : placement.ports)
            if (port.portSegmentId >= 0 && alongLeg((port.position - at).normal()))
                return port.position.distanceTo(at);
        return 0.0;
    }
    const auto legs = m_fittingLegs.find(pointId);
    if (legs == m_fittingLegs.end())
        return 0.0;
    for (const auto& [direction, length] : legs->second)
        if (alongLeg(direction))
            return length;
    return 0.0;
}

// What stands at a point no catalogue fitting holds: the tubes mitred to each other where an
// assembled bend is allowed, else they end there at a virtual fitting. `refused` learns which.
bool trmCmdPiping::PlaceFittingInstead(const TmRoutePoint& point, FittingRefusal& refused) {
    INT found = -1;
    if (point.partNumbers.Find(static_cast<UINT>(kCategoryAssembledBend), found)) {
        AssembledBendSettings bend;
        bend.bendType = kTrimmingOfTubes;
        refused.mitred = BuildAssembledBend(point.id, nullptr, &bend, true);
        if (refused.mitred)
            return true;
    }
    TmRoutePoint stored;
    if (!m_route.GetPoint(point.id, stored))
        return false;
    fitpoint::SetPointBits(m_route, point.id, kPointVirtualFitting);
    return true;
}

bool trmCmdPiping::DivideLongRuns(DivisionPasses& passes) {
    passes = DivisionPasses();
    m_division = RunDivision();
    INT cuts = 0;
    bool divided = true;
    do {
        passes.whole += m_division.quick ? 0 : 1;
        divided = m_division.quick ? DivideChangedRuns(cuts) : DivideWholeRoute(cuts);
        passes.cuts += cuts;
        ++passes.passes;
    } while (cuts > 0);
    m_division = RunDivision();
    return divided;
}

bool trmCmdPiping::SplitLongTubePaths(INT& cuts) {
    m_division = RunDivision();
    return DivideWholeRoute(cuts);
}

// A pass over every run of the route; those a pass before looked at and left as they were keep
// what they came to.
bool trmCmdPiping::DivideWholeRoute(INT& cuts) {
    cuts = 0;
    m_division.quick = false;
    if (!(m_route.GetHeader().state & kDivideLongSegments))
        return true;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    if (settings.Lmax - kLengthTol <= settings.s)
        return false;
    m_route.RebuildPointLinks();
    TrmArray<RoutePath> runs;
    if (!CollectRunsToDivide(runs, &m_division.start))
        m_division.start = RouteWalkStart();
    m_division.walkedFrom = -1;
    m_division.farFirst = false;
    if (m_division.start.segmentId >= 0 && OnOneChain())
        MeetsChainFrom(m_division.start, m_division.walkedFrom, m_division.farFirst);
    return CutRuns(runs.GetData(), runs.GetSize(), true, cuts);
}

// The runs as the tube build walks them, except that the points that will carry a fitting end
// the runs, as their fittings will; `start`, when given, learns where the walk started.
bool trmCmdPiping::CollectRunsToDivide(TrmArray<RoutePath>& runs, RouteWalkStart* start) {
    TrmArray<INT> fittingPoints;
    m_route.CollectFittingPoints(fittingPoints);
    for (INT i = 0; i < fittingPoints.GetSize(); ++i)
        SetPointFlag(m_route, fittingPoints.GetAt(i), kPointVirtualFitting, true);
    m_route.CollectTubePaths(runs);
    const bool found = start && m_route.FindWalkStart(*start);
    for (INT i = 0; i < fittingPoints.GetSize(); ++i)
        SetPointFlag(m_route, fittingPoints.GetAt(i), kPointVirtualFitting, false);
    return found;
}

// A pass over the pieces of the runs the pass before changed, alone (see RunDivision).
bool trmCmdPiping::DivideChangedRuns(INT& cuts) {
    cuts = 0;
    m_route.RebuildPointLinks();
    const std::vector<RoutePath> pieces = std::move(m_division.next);
    m_division.next.clear();
    if (kCheckRouteUpdates)
        CheckChangedRuns(pieces);
    return CutRuns(pieces.data(), static_cast<INT>(pieces.size()), false, cuts);
}

// Looks at each run once, in the walk's order: a run the look changed leaves its pieces to the
// next pass, one left as it was keeps what it came to. In a pass over the whole route the runs
// left as they were before are not looked at again, and only the runs met keep what they came to.
// Whether every run of the route divides.
bool trmCmdPiping::CutRuns(const RoutePath* runs, INT count, bool whole, INT& cuts) {
    const CompassState saved = m_editState;
    std::map<std::vector<INT>, bool> before;
    if (whole) {
        before.swap(m_division.settled);
        m_division.settledUndivided = 0;
    }
    m_division.next.clear();
    m_division.splits.clear();
    m_division.marked.clear();
    bool result = m_division.settledUndivided == 0;
    INT changed = 0;
    size_t firstPieces = 0;  // the pieces of the first run looked at (one run alone keeps its order)
    for (INT i = 0; i < count; ++i) {
        if (i == 1)
            firstPieces = m_division.next.size();
        std::vector<INT> key = RunKey(runs[i]);
        const auto known = before.find(key);
        const size_t splits = m_division.splits.size(), marked = m_division.marked.size();
        bool cut = false;
        const bool divides = known != before.end() ? known->second : CutRun(runs[i], cut);
        result = result && divides;
        cuts += cut ? 1 : 0;
        if (m_division.splits.size() != splits || m_division.marked.size() != marked) {
            ++changed;
            AppendRunPieces(runs[i], splits, m_division.next);
            continue;
        }
        m_division.settled.emplace(std::move(key), divides);
        m_division.settledUndivided += divides ? 0 : 1;
    }
    // The list keeps the chain's order: the run at its far end, met first, goes back to its end.
    if (m_division.farFirst)
        std::rotate(m_division.next.begin(), m_division.next.begin() + static_cast<std::ptrdiff_t>(firstPieces),
                    m_division.next.end());
    m_division.quick = changed > 0 && SplitsKnown() && (!whole || WholeWalkFollowed(changed)) && NextWalkKnown();
    if (!m_division.quick)
        m_division.next.clear();
    if (cuts > 0) {
        m_editState = saved;
        UpdateCompass(true);
    }
    return result;
}

// The runs a run changed by its look falls into, in its order: its lines split where the look
// cut them, and the run ended at each point that took a joint.
void trmCmdPiping::AppendRunPieces(const RoutePath& run, size_t firstSplit, std::vector<RoutePath>& pieces) {
    const INT last = run.pointIds.GetAt(run.pointIds.GetSize() - 1);
    RoutePath piece;
    piece.pointIds.Add(run.pointIds.GetAt(0));
    const auto step = [&](INT segmentId, INT to) {
        piece.segmentIds.Add(segmentId);
        piece.pointIds.Add(to);
        TmRoutePoint point;
        if (to == last || !m_route.GetPoint(to, point) || !(point.flags & kRoutePointFittingBits))
            return;
        pieces.push_back(piece);
        piece = RoutePath();
        piece.pointIds.Add(to);
    };
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        const INT segmentId = run.segmentIds.GetAt(i), from = run.pointIds.GetAt(i), to = run.pointIds.GetAt(i + 1);
        const auto split = std::find_if(m_division.splits.begin() + static_cast<std::ptrdiff_t>(firstSplit),
                                        m_division.splits.end(),
                                        [&](const RunSplit& made) { return made.segmentId == segmentId; });
        TmRouteSegment segment;
        if (split == m_division.splits.end() || !m_route.GetSegment(segmentId, segment)) {
            step(segmentId, to);
            continue;
        }
        // The line kept its start and ends at the point made; the added line runs on to its end.
        const bool along = segment.startPointId == from;
        step(along ? segmentId : split->addedId, split->pointId);
        step(along ? split->addedId : segmentId, to);
    }
    if (piece.segmentIds.GetSize() > 0)
        pieces.push_back(piece);
}

// Whether the pieces of the runs the pass changed are known: each line split once, the line it
// added found.
bool trmCmdPiping::SplitsKnown() const {
    std::vector<INT> lines;
    for (const RunSplit& split : m_division.splits) {
        if (split.addedId < 0)
            return false;
        lines.push_back(split.segmentId);
    }
    std::sort(lines.begin(), lines.end());
    return std::adjacent_find(lines.begin(), lines.end()) == lines.end();
}

// Whether the route is one tree whose walk starts at one of its ends (see RunDivision). Whether
// it is one tree is worked out once a division, where a pass first changed a single run: a cut
// adds a point and a line, and leaves it one tree.
bool trmCmdPiping::WalkedFromAnEnd() {
    TmRoutePoint from;
    if (!m_route.GetPoint(m_division.start.fromId, from) ||
        from.startingSegments.GetSize() + from.endingSegments.GetSize() != 1)
        return false;
    if (m_division.oneTree < 0)
        m_division.oneTree = m_route.IsOneTree() ? 1 : 0;
    return m_division.oneTree > 0;
}

// Whether the pieces of the runs a pass over the whole route changed follow each other in the next
// walk as they do in the list. The walk leaves the run past a joint waiting behind the runs that
// wait already: on a tree, the pieces of two runs changed would be met in turns, one of each, and
// only those of one run are known. On a chain no two runs wait at once, and the pieces are met in
// the chain's order from the end the walk met them from.
bool trmCmdPiping::WholeWalkFollowed(INT changed) {
    if (OnOneChain())
        return m_division.walkedFrom >= 0;
    return changed == 1 && WalkedFromAnEnd();
}

// Whether the route is one chain, worked out once a division: a cut adds a point and a line, and
// leaves it one chain with the same ends.
bool trmCmdPiping::OnOneChain() {
    if (m_division.chain < 0)
        m_division.chain = m_route.FindChainEnds(m_division.chainEnds[0], m_division.chainEnds[1]) ? 1 : 0;
    return m_division.chain > 0;
}

// Whether the walk of the whole route would start where the last pass over it started, after the
// splits and joints of the pass: its segment not split, its ends no joints.
bool trmCmdPiping::DivisionStartHolds() {
    const RouteWalkStart& start = m_division.start;
    std::vector<INT> added;
    for (const RunSplit& split : m_division.splits) {
        if (split.segmentId == start.segmentId)
            return false;
        added.push_back(split.addedId);
    }
    const auto atStart = [&](INT id) { return id == start.fromId || id == start.toId; };
    if (std::any_of(m_division.marked.begin(), m_division.marked.end(), atStart))
        return false;
    return m_route.WalkStartHolds(start, std::move(added));
}

// Whether the walk of the whole route would meet the pieces the pass changed as the next pass
// looks at them, and every other run as a pass before met it. On a route that is one chain the
// walk's start is found at once wherever it moves; elsewhere it is to hold where the last pass
// over the whole route started.
bool trmCmdPiping::NextWalkKnown() {
    if (!OnOneChain())
        return DivisionStartHolds();
    return ChainWalkKnown();
}

// The end of the chain from which a walk from `start` meets the runs, and whether it meets the run
// at the other end first: a walk that starts from a part towards an end walks that end's run, and
// then the rest of the chain from its other end. False for a walk that starts inside the chain.
bool trmCmdPiping::MeetsChainFrom(const RouteWalkStart& start, INT& from, bool& farFirst) const {
    const INT* ends = m_division.chainEnds;
    farFirst = false;
    if (start.fromId == ends[0] || start.fromId == ends[1]) {
        from = start.fromId;
        return true;
    }
    if (start.toId != ends[0] && start.toId != ends[1])
        return false;
    from = start.toId == ends[0] ? ends[1] : ends[0];
    farFirst = true;
    return true;
}

// A chain walked from the end a pass over the whole route met its runs from meets them as that
// pass did. Walked first from a part towards the other end, it meets the run there first, then
// the others from the same end as before: the piece there, where the pass changed that run, is
// looked at first. Met from the other end, every run is walked the other way round, and only a
// walk of the whole route tells what they come to.
bool trmCmdPiping::ChainWalkKnown() {
    RouteWalkStart next;
    INT from = -1;
    bool farFirst = false;
    m_division.farFirst = false;
    if (!m_route.FindChainWalkStart(m_division.chainEnds[0], m_division.chainEnds[1], next) ||
        !MeetsChainFrom(next, from, farFirst) || from != m_division.walkedFrom)
        return false;
    if (!farFirst)
        return true;
    std::vector<RoutePath>& pieces = m_division.next;
    const auto far = std::find_if(pieces.begin(), pieces.end(), [&](const RoutePath& piece) {
        return piece.segmentIds.GetSize() > 0 && piece.segmentIds.GetAt(0) == next.segmentId &&
               piece.pointIds.GetAt(0) == next.fromId;
    });
    if (far == pieces.end())
        return true;
    std::rotate(pieces.begin(), far, far + 1);
    m_division.farFirst = true;
    return true;
}

// Checking builds: the pieces a pass looks at alone stand in the walk of the whole route in the
// order given, and every other run there is one a pass looked at and left as it was.
void trmCmdPiping::CheckChangedRuns(const std::vector<RoutePath>& pieces) {
    TrmArray<RoutePath> runs;
    CollectRunsToDivide(runs, nullptr);
    size_t next = 0;
    for (INT i = 0; i < runs.GetSize(); ++i) {
        const RoutePath& run = runs.GetAt(i);
        if (next < pieces.size() && run.pointIds == pieces[next].pointIds &&
            run.segmentIds == pieces[next].segmentIds) {
            ++next;
            continue;
        }
        if (!m_division.settled.contains(RunKey(run)))
            RouteUpdateMismatch("the runs a pass of the division looks at");
    }
    if (next != pieces.size() || static_cast<size_t>(runs.GetSize()) != pieces.size() + m_division.settled.size())
        RouteUpdateMismatch("the runs a pass of the division looks at");
}

void trmCmdPiping::MarkJointPoint(INT pointId) {
    TmRoutePoint point;
    if (!m_route.GetPoint(pointId, point))
        return;
    point.flags = (point.flags & ~kRoutePointFittingBits) | kPointJointAtCut;
    m_route.UpdatePoint(pointId, point);
    m_division.marked.push_back(pointId);
}

// Walks one run and divides it where its length reaches Lmax: a joint bit on a point between two
// lines standing there, or one cut of a line. False when the run cannot be divided or a line was
// cut (the runs are collected again before the next cut). No joint stands within Lmin of a
// bend's ends where the line leaves room for it. A bend no cut brings within Lmax keeps a tube of
// its own, too long and reported, and the lines before and after it are divided as any other.
bool trmCmdPiping::ReadRunStep(const RoutePath& run, INT i, TmRouteSegment& segment, TmRoutePoint& from,
                               TmRoutePoint& to) {
    return m_route.GetSegment(run.segmentIds.GetAt(i), segment) && m_route.GetPoint(run.pointIds.GetAt(i), from) &&
           m_route.GetPoint(run.pointIds.GetAt(i + 1), to);
}

// The legs of the fittings measured at the run's two ends, along its end lines.
void trmCmdPiping::RunEndLegs(const RoutePath& run, double& lead, double& trail) const {
    const INT last = run.pointIds.GetSize() - 1;
    TmRoutePoint second, beforeLast;
    if (last < 1 || !m_route.GetPoint(run.pointIds.GetAt(1), second) ||
        !m_route.GetPoint(run.pointIds.GetAt(last - 1), beforeLast))
        return;
    lead = FittingLegTowards(run.pointIds.GetAt(0), second.Position());
    trail = FittingLegTowards(run.pointIds.GetAt(last), beforeLast.Position());
}

bool trmCmdPiping::CutRun(const RoutePath& run, bool& cut) {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double lmax = settings.Lmax;
    const double lmin = std::max(settings.minSegmentLength, 0.0);
    const std::vector<RunJoints::Step> steps = RunSteps(m_route, run);
    const bool bendTooLong = std::any_of(steps.begin(), steps.end(), [&](const RunJoints::Step& step) {
        return !step.line && step.length + kLengthTol >= lmax;
    });
    // The first and last tubes end at the ports of the fittings the build places at the run's ends.
    double lead = 0.0, trail = 0.0;
    RunEndLegs(run, lead, trail);
    const RunJoints places(steps, lmin, lmax, lead, trail);
    const bool whole = steps.size() == static_cast<size_t>(run.segmentIds.GetSize());
    const bool divides = whole && places.End() > lmax + kLengthTol;
    // A run no joints divide into tubes within Lmin and Lmax is left whole and reported; where a
    // bend alone is too long, it keeps a tube of its own and the rest is divided as far as it goes.
    if (divides && !bendTooLong && !places.Divisible(0.0)) {
        ReportLongRun(run);
        return false;
    }
    const RunJoints* joints = divides && !bendTooLong ? &places : nullptr;
    double length = -lead;  // since the run's first tube's start or its last joint
    RunLine previous;
    bool previousIsLine = false;
    bool tooLong = false;  // the tube holds a bend no cut brings within Lmax
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        TmRouteSegment segment;
        TmRoutePoint from, to;
        if (!ReadRunStep(run, i, segment, from, to))
            break;
        const double u = SegmentLength(segment);
        const RunLine line{segment.id, from.Position(), to.Position(), from.id, to.id, i};
        const bool isLine = segment.geometry.AsLineSeg() != nullptr;
        const double lineBefore = previousIsLine ? previous.from.distanceTo(previous.to) : 0.0;
        length += u;
        if (!isLine) {
            const bool beyond = length + kLengthTol > lmax;
            // The limit just past the bend's end would leave a joint there: the line before is cut.
            const bool nearEnd = length + std::min(lmin, NextLineLength(run, i)) > lmax + kLengthTol;
            const bool leadable = segment.geometry.AsArc() && i > 0 && previousIsLine && u < lmax - kLengthTol;
            if ((beyond || nearEnd) && leadable) {
                const BendLimit limit = DivideBeforeBend(run, joints, i, length, beyond, cut);
                if (limit == BendLimit::kCut || limit == BendLimit::kTooLong)
                    return false;
            } else if (beyond && joints) {
                // No line right before the bend: the joint goes where the run divides within the limits.
                cut = JoinNearest(run, *joints, joints->Offset(i + 1) - length, joints->Offset(i + 1) - length + lmax);
                return false;
            } else if (beyond) {
                const double lead = TooLongBendLead();
                if (previousIsLine && lineBefore + kLengthTol >= 2 * lead) {
                    cut = CutLine(previous.segmentId,
                                  previous.from + (previous.to - previous.from).normal() * (lineBefore - lead));
                    return false;
                }
                tooLong = true;
            }
        }
        if (isLine && tooLong) {
            // The line after a too long bend: a lead of its own stays with the bend's tube.
            const double lead = TooLongBendLead();
            if (u + kLengthTol >= 2 * lead) {
                cut = CutLine(line.segmentId, line.from + (line.to - line.from).normal() * lead);
                return false;
            }
        }
        // Twice at most: a joint at the line's start leaves a line longer than Lmax to cut.
        const double beyondEnd = i + 1 == run.segmentIds.GetSize() ? trail : 0.0;
        while (isLine && !tooLong && length - beyondEnd - kLengthTol > lmax) {
            double v = std::max(u - (length - lmax), 0.0);
            if (lmin > 0 && NextIsBend(run, i))
                v = CutAheadOfBend(run, i, length - u, u, v);
            // The run's last tube shorter than Lmin: it shares the length of the tube before it,
            // or, where two shares may still be short, all tubes left share the run evenly.
            if (lmin > 0) {
                const double lowest = i > 0 && !previousIsLine ? std::min(lmin, v) : 0.0;
                const double whole = length - u + RunLengthFrom(m_route, run, i) - trail;
                if (lmax >= 2 * lmin - kLengthTol) {
                    v = SharedCut(v, length - u, whole, lowest, lmin);
                } else if (const std::optional<double> even = EvenCut(v, length - u, whole, lowest, lmin, lmax)) {
                    v = *even;
                } else if (!joints) {
                    // No division keeps every tube within Lmax and at least Lmin: the run is
                    // left whole and reported as too long.
                    ReportLongRun(run);
                    return false;
                }
            }
            const double from = joints ? joints->Offset(i + 1) - length : 0.0;
            if (v > kLengthTol) {
                PlaceRunJoint(run, joints, from, line, v, cut);
                return false;
            }
            // No joint stands at a bend's end: the limit reached there leaves the run too long.
            if (i > 0 && !previousIsLine && !joints) {
                ReportLongRun(run);
                return false;
            }
            if (!PlaceRunJoint(run, joints, from, line, 0.0, cut))
                return false;
            length = u;
        }
        previous = line;
        previousIsLine = isLine;
    }
    if (!tooLong)
        return true;
    ReportLongRun(run);
    return false;
}

// The limit reached in the run's i-th segment, a bend after a line, `length` since the tube's
// start up to the bend's end. No joint stands at a bend's ends (it would join no tubes), so the
// joint goes, in this order: on the latest line before the bend that leaves the stretch from it
// through the bend a straight lead (CutBeforeBend; of Lmin, but on the line right before the
// bend); where such a line starts when a line ends there; halfway along a line between bends; on
// a line before them with a shorter lead. None before the tube's start: the run is too long when
// the limit lies inside the bend, else the line after the bend takes the joint. A joint marked
// restarts `length` at it.
trmCmdPiping::BendLimit trmCmdPiping::DivideBeforeBend(const RoutePath& run, const RunJoints* joints, INT i,
                                                       double& length, bool beyond, bool& cut) {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double tubeStart = joints ? joints->Offset(i + 1) - length : 0.0;
    const double lmax = settings.Lmax;
    const double lmin = std::max(settings.minSegmentLength, 0.0);
    RunLine halved;     // the nearest line between bends that can be cut in two
    RunLine shortLead;  // the nearest earlier line whose cut leaves a lead shorter than Lmin
    double shortAt = 0.0;
    double stretch = 0.0;  // from the end of the line looked at to the bend's end
    for (INT j = i; j >= 0 && stretch < length - kLengthTol && stretch < lmax - kLengthTol; --j) {
        TmRouteSegment segment;
        TmRoutePoint from, to;
        if (!ReadRunStep(run, j, segment, from, to))
            break;
        const double u = SegmentLength(segment);
        if (!segment.geometry.AsLineSeg()) {
            stretch += u;
            continue;
        }
        const RunLine line{segment.id, from.Position(), to.Position(), from.id, to.id, j};
        const double at = CutBeforeBend(line, stretch);
        if (at > 0 && (j == i - 1 || u - at >= lmin - kLengthTol)) {
            PlaceRunJoint(run, joints, tubeStart, line, at, cut);
            return BendLimit::kCut;
        }
        if (at > 0 && shortLead.segmentId < 0) {
            shortLead = line;
            shortAt = at;
        }
        // The whole line is the lead: its start takes the joint where a line ends there. A line
        // between bends is cut in two, its halves leads shorter than Lmin, only where no line
        // before leaves a lead of Lmin.
        TmRouteSegment before;
        const bool startsTube = j == 0 || stretch + u >= length - kLengthTol;
        if (!startsTube && m_route.GetSegment(run.segmentIds.GetAt(j - 1), before)) {
            if (before.geometry.AsLineSeg()) {
                if (!PlaceRunJoint(run, joints, tubeStart, line, 0.0, cut))
                    return BendLimit::kCut;
                length = stretch + u;
                return BendLimit::kJoint;
            }
            if (halved.segmentId < 0 && u / 2 > kLengthTol && stretch + u / 2 <= lmax + kLengthTol)
                halved = line;
        }
        stretch += u;
    }
    return CutFallbackBeforeBend(run, joints, tubeStart, halved, shortLead, shortAt, beyond, cut);
}

// Where no line before the bend took the joint with a lead of Lmin: the nearest line between
// bends is cut in two, else the nearest line that leaves a shorter lead is cut there (`shortAt`
// along it). Without either the run is too long when the limit lies inside the bend.
trmCmdPiping::BendLimit trmCmdPiping::CutFallbackBeforeBend(const RoutePath& run, const RunJoints* joints,
                                                            double tubeStart, const RunLine& halved,
                                                            const RunLine& shortLead, double shortAt, bool beyond,
                                                            bool& cut) {
    if (halved.segmentId >= 0) {
        PlaceRunJoint(run, joints, tubeStart, halved, halved.from.distanceTo(halved.to) / 2, cut);
        return BendLimit::kCut;
    }
    if (shortLead.segmentId >= 0) {
        PlaceRunJoint(run, joints, tubeStart, shortLead, shortAt, cut);
        return BendLimit::kCut;
    }
    if (!beyond)
        return BendLimit::kNone;
    // A run that joints divide within the limits takes the one nearest the limit.
    if (joints) {
        cut = JoinNearest(run, *joints, tubeStart, tubeStart + m_route.GetPipelineSettings().Lmax);
        return BendLimit::kCut;
    }
    ReportLongRun(run);
    return BendLimit::kTooLong;
}

// Where the run's i-th segment, a line `u` long that a bend follows, is cut when the limit is
// reached `v` along it, `before` of the tube lying ahead of the line. Where the bend's tube cannot
// hold what the cut leaves of the line, a second joint will stand ahead of the bend, at its lead:
// the cut moves back so that the piece between the two joints is not shorter than Lmin, or, when
// less than the lead is left, so that the bend's tube starts at the cut. Else the bend keeps a
// straight lead of Lmin before it.
double trmCmdPiping::CutAheadOfBend(const RoutePath& run, INT i, double before, double u, double v) {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double lmax = settings.Lmax, lmin = settings.minSegmentLength;
    TmRouteSegment bend;
    if (!m_route.GetSegment(run.segmentIds.GetAt(i + 1), bend))
        return v;
    const double arc = SegmentLength(bend), tail = u - v;
    const bool leadOfLmin = tail < lmin - kLengthTol && u - lmin > kLengthTol;
    const double lead = std::min(lmin, (lmax - arc) / 2);
    const bool jointAhead = lead > kLengthTol && (leadOfLmin ? lmin : tail) + arc +
                                                         std::min(lmin, NextLineLength(run, i + 1)) >
                                                     lmax + kLengthTol;
    if (jointAhead && tail < lead + lmin - kLengthTol) {
        const double at = tail < lead - kLengthTol ? u - lead : u - lead - lmin;
        if (at > kLengthTol && before + at >= lmin - kLengthTol)
            return at;
    }
    return leadOfLmin ? u - lmin : v;
}

// The length of the run's segment after the i-th when it is a line, else 0.
double trmCmdPiping::NextLineLength(const RoutePath& run, INT i) {
    TmRouteSegment next;
    if (i + 1 >= run.segmentIds.GetSize() || !m_route.GetSegment(run.segmentIds.GetAt(i + 1), next))
        return 0.0;
    return next.geometry.AsLineSeg() ? SegmentLength(next) : 0.0;
}

bool trmCmdPiping::NextIsBend(const RoutePath& run, INT i) {
    TmRouteSegment next;
    return i + 1 < run.segmentIds.GetSize() && m_route.GetSegment(run.segmentIds.GetAt(i + 1), next) &&
           next.geometry.AsArc() != nullptr;
}

// The straight lead a too long bend's tube keeps on either side: Lmin, or half of Lmax without it.
double trmCmdPiping::TooLongBendLead() {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    return settings.minSegmentLength > 0 ? settings.minSegmentLength : settings.Lmax / 2;
}

// The limit reached inside a bend, at either of its ends or within Lmin past its end: the line
// before the bend is cut, for a tube begins and ends straight and no joint may stand at a bend.
// The cut lies as near the bend's start as leaves the bend's tube a straight lead of Lmin (at
// most half of what the line and the limit leave it), so that the tube before the bend is as long
// as it may be and no short piece is cut off the line again in the next pass. `bend` is the
// bend's length. The cut's distance from the line's start; 0 when the line already is that lead.
double trmCmdPiping::CutBeforeBend(const RunLine& line, double bend) {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double length = line.from.distanceTo(line.to);
    const double room = (settings.Lmax - bend) / 2;
    const double wanted = settings.minSegmentLength > 0 ? std::min(settings.minSegmentLength, room) : room;
    if (length <= wanted + kLengthTol)
        return 0.0;
    const double widest = std::min(length, settings.Lmax - bend) / 2;
    const double lead = settings.minSegmentLength > 0 ? std::min(settings.minSegmentLength, widest) : widest;
    return length - lead;
}

// Once per run, though every pass of the division meets it again.
void trmCmdPiping::ReportLongRun(const RoutePath& run) {
    m_route.GetHeader().state |= kRouteStateLongPaths;
    TrmArray<TrmArray<INT>>& longPaths = m_route.GetProblemParts().longPaths;
    for (INT i = 0; i < longPaths.GetSize(); ++i) {
        const TrmArray<INT>& known = longPaths.GetAt(i);
        if (known.GetSize() == run.segmentIds.GetSize() &&
            std::equal(known.GetData(), known.GetData() + known.GetSize(), run.segmentIds.GetData()))
            return;
    }
    longPaths.Add(run.segmentIds);
}

// A tube threaded again along a run an edit made longer than Lmax, on a pipeline that divides
// long runs: the edit cuts nothing, so the tube is reported as too long for the next build to
// divide, as a build reports a run it cannot divide.
void trmCmdPiping::ReportLongTube(const TrmStringW& key) {
    RouteTube tube;
    if (!(m_route.GetHeader().state & kDivideLongSegments) || !m_route.GetTube(key, tube))
        return;
    if (RunLengthFrom(m_route, tube.path, 0) > m_route.GetPipelineSettings().Lmax + kLengthTol)
        ReportLongRun(tube.path);
}

// A joint the division chose `along` the line (0: at its start point), for the tube that starts
// `from` along the run. Where that would leave a tube shorter than Lmin or longer than Lmax, or a
// rest of the run no joints divide within them, the joint goes to the nearest place that does
// not, and `cut` says the run is to be looked at again. True when the joint stands where chosen.
bool trmCmdPiping::PlaceRunJoint(const RoutePath& run, const RunJoints* joints, double from, const RunLine& line,
                                 double along, bool& cut) {
    const double wanted = joints ? joints->Offset(line.index) + along : 0.0;
    const std::optional<double> place = joints ? joints->Nearest(from, wanted) : std::nullopt;
    if (place && std::fabs(*place - wanted) > kLengthTol) {
        cut = JoinNearest(run, *joints, from, wanted);
        return false;
    }
    // Within the tolerance the place itself, which the rest of the run is divided from.
    if (place)
        along = *place - joints->Offset(line.index);
    if (along <= kLengthTol) {
        MarkJointPoint(line.fromId);
        return true;
    }
    cut = CutLine(line.segmentId, line.from + (line.to - line.from).normal() * along);
    return true;
}

// A joint at the place nearest `at` that a joint after one at `from` may take: the point there
// when one stands there, else a cut of the line. False when there is none or the cut is refused.
bool trmCmdPiping::JoinNearest(const RoutePath& run, const RunJoints& joints, double from, double wanted) {
    const std::optional<double> place = joints.Nearest(from, wanted);
    if (!place)
        return false;
    const double at = *place;
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        if (at > joints.Offset(i + 1) + kLengthTol)
            continue;
        TmRouteSegment segment;
        TmRoutePoint from, to;
        if (!ReadRunStep(run, i, segment, from, to) || !segment.geometry.AsLineSeg())
            return false;
        const double along = at - joints.Offset(i);
        if (along <= kLengthTol || joints.Offset(i + 1) - at <= kLengthTol) {
            MarkJointPoint(along <= kLengthTol ? from.id : to.id);
            return true;
        }
        return CutLine(segment.id, from.Position() + (to.Position() - from.Position()).normal() * along);
    }
    return false;
}

// Separates the line at the point; the new point between its two pieces gets the joint bit.
bool trmCmdPiping::CutLine(INT segmentId, const TmGePoint3d& at) {
    TmRouteSegment before;
    if (!m_route.GetSegment(segmentId, before) || !SeparateSegment(segmentId, at, false))
        return false;
    TmRouteSegment after;
    RunSplit split;
    split.segmentId = segmentId;
    if (m_route.GetSegment(segmentId, after)) {
        for (const INT id : {after.startPointId, after.endPointId}) {
            if (id != before.startPointId && id != before.endPointId) {
                MarkJointPoint(id);
                split.pointId = id;
            }
        }
    }
    // The line ends at the point made, and the line added starts there.
    TmRoutePoint made;
    if (m_route.GetPoint(split.pointId, made) && made.startingSegments.GetSize() == 1)
        split.addedId = made.startingSegments.GetAt(0);
    m_division.splits.push_back(split);
    return true;
}

bool trmCmdPiping::BuildJointsAtCuts() {
    PipelineSettings& settings = m_route.GetPipelineSettings();
    FittingCategory probe;
    probe.code = kCategoryTubeJoints;
    INT at = -1;
    if (!settings.categories.Find(probe, at))
        return false;
    // The rows themselves, not copies: a copy's stream would stand at its end.
    FittingCategory& category = settings.categories.ElementAt(at);
    const FittingReference* row = nullptr;
    for (INT i = 0; i < category.references.GetSize() && !row; ++i) {
        const FittingReference& candidate = category.references.ElementAt(i);
        // A row's stream is left at its end by whoever wrote it: what counts is that it holds
        // a joint.
        if (candidate.kind == kMarkChosen && candidate.data && !candidate.data->isEmpty())
            row = &candidate;
    }
    if (!row)
        return false;
    TubeJointParams joint;
    row->data->seek(0, 0);
    if (FAILED(TubeJointParams::ReadFromStream(joint, row->data)))
        return false;
    joint.tubeDiameter = settings.GetMainSize();
    joint.tubeWallThickness = settings.s;
    TrmArray<INT> pointIds;
    m_route.GetPointIds(pointIds);
    std::vector<std::pair<INT, TubeJointParams>> refused;
    for (INT i = 0; i < pointIds.GetSize(); ++i) {
        TmRoutePoint point;
        if (!m_route.GetPoint(pointIds.GetAt(i), point) || !(point.flags & kPointJointAtCut))
            continue;
        point.flags &= ~kRoutePointFittingBits;
        m_route.UpdatePoint(point.id, point);
        TubeJointParams atPoint = joint;
        if (BuildTubeJoint(point.id, nullptr, &atPoint, true))
            continue;
        // The division stands without its joint: the tubes still end there, within Lmax, and
        // the joint refused is named.
        MarkJointPoint(point.id);
        refused.emplace_back(point.id, joint);
    }
    // The tubes end at those points all the same.
    ReportJointsNotBuilt(IDS_JOINTS_AT_CUTS_NOT_BUILT, refused);
    return true;
}

// A joint whose lining the host erased keeps its record at its point: the build lays it anew
// there, as it stands on a route whose joint was never erased, and names the point where the legs
// no longer hold it, the tubes running through.
void trmCmdPiping::LayErasedJoints() {
    std::vector<TubeJointParams> erased;
    for (const auto& [pointId, joint] : TrmSortedEntries(m_route.GetReferences().joints)) {
        FittingPlacement placed;
        if (!joint->partId.IsNull() && !gpTmObjManager->getObject(joint->partId) &&
            !m_route.GetFittingPlacement(*pointId, placed))
            erased.push_back(*joint);
    }
    std::vector<std::pair<INT, TubeJointParams>> refused;
    for (TubeJointParams& joint : erased) {
        const TubeJointParams wanted = joint;
        if (!BuildTubeJoint(joint.pointId, nullptr, &joint, true))
            refused.emplace_back(joint.pointId, wanted);
    }
    ReportJointsNotBuilt(IDS_ERASED_JOINTS_NOT_LAID, refused);
}

namespace {

// Lengths of a route closer than this are one length in words.
constexpr double kLengthRounding = 1e-6;

// Why a leg refused a fitting, in words: what the leg leaves of the straight beside the least
// straight it had to leave, or, where the leg runs past the straight, by how much it is short (a
// leg that takes the whole straight, up to the rounding of the lengths, leaves 0).
TrmStringW LegRefusalWords(double reach, double room, double leastStraight) {
    const double left = room - reach;
    TrmStringW words;
    if (left < -kLengthRounding)
        words.Format(ResString(IDS_LEG_OVERRUNS_STRAIGHT), FormatNumberInWords(-left).GetString(),
                     FormatNumberInWords(leastStraight).GetString());
    else
        words.Format(ResString(IDS_LEG_LEAVES_STRAIGHT),
                     FormatNumberInWords(left > kLengthRounding ? left : 0.0).GetString(),
                     FormatNumberInWords(leastStraight).GetString());
    return words;
}

}  // namespace

void trmCmdPiping::ReportFittingsRefused() {
    ULONGLONG header = 0;
    for (const FittingRefusal& refused : m_fittingsRefused) {
        TmRoutePoint point;
        if (!m_route.GetPoint(refused.pointId, point))
            continue;
        m_route.NamePoint(point.id);
        if (header == 0)
            header = Notify(ResString(IDS_FITTINGS_NOT_FITTED), kNotifyError, 0);
        const TmGePoint3d at = point.Position();
        const TrmStringW why =
            LegRefusalWords(refused.reach, refused.room, m_route.GetPipelineSettings().minSegmentLength);
        TrmStringW line;
        line.Format(ResString(refused.mitred ? IDS_FITTING_NOT_FITTED_MITRED : IDS_FITTING_NOT_FITTED_BREAK),
                    refused.name.GetString(), PointInWords(at, u"%g").GetString(),
                    FormatNumberInWords(refused.reach).GetString(), FormatNumberInWords(refused.room).GetString(),
                    why.GetString());
        Notify(line, kNotifyError, header);
    }
}

// A segment the tube build left without a tube is named with its ends and its length, so that no
// length of the route goes without a word: most often a bend that begins or ends its run, where
// no tube can start or end.
void trmCmdPiping::ReportSegmentsWithoutTube() {
    std::vector<INT> covered;
    ForEachEntry(m_route.GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
        covered.insert(covered.end(), tube.path.segmentIds.GetData(),
                       tube.path.segmentIds.GetData() + tube.path.segmentIds.GetSize());
    });
    // Sorted: a large imported route has tens of thousands of segments.
    std::sort(covered.begin(), covered.end());
    TrmArray<INT> segmentIds;
    m_route.GetSegmentIds(segmentIds);
    ULONGLONG header = 0;
    for (INT i = 0; i < segmentIds.GetSize(); ++i) {
        TmRouteSegment segment;
        TmRoutePoint first, last;
        if (std::binary_search(covered.begin(), covered.end(), segmentIds.GetAt(i)) ||
            !m_route.GetSegment(segmentIds.GetAt(i), segment) || !m_route.GetPoint(segment.startPointId, first) ||
            !m_route.GetPoint(segment.endPointId, last))
            continue;
        m_route.NamePoint(first.id);
        m_route.NamePoint(last.id);
        if (header == 0)
            header = Notify(ResString(IDS_SEGMENTS_WITHOUT_TUBE), kNotifyError, 0);
        TrmStringW line;
        line.Format(ResString(segment.geometry.AsLineSeg() ? IDS_SEGMENT_WITHOUT_TUBE : IDS_BEND_WITHOUT_TUBE),
                    PointInWords(first.Position()).GetString(), PointInWords(last.Position()).GetString(),
                    FormatNumberInWords(SegmentLength(segment)).GetString());
        Notify(line, kNotifyError, header);
    }
}
