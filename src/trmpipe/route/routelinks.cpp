// Analyses of a route's skeleton for the placement of parts: the fitting categories each point
// can take, the segment a route is walked from, the tube runs between parts and the points
// that still need a fitting.
#include "routemgr.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "routegeom.h"

namespace {

using routegeom::kPi;

constexpr double kAngleTolerance = 1e-4;
constexpr UINT kEndCategories[] = {6, 5, 4, 26, 25, 40, 3, 2};
constexpr UINT kStraightCategories[] = {6, 3, 2, 39, 40, 41, 27};
constexpr UINT kTurn45Categories[] = {5, 26, 38, 27};
constexpr UINT kTurn90Categories[] = {4, 26, 38, 3, 2, 27};
constexpr UINT kOtherTurnCategories[] = {26, 38, 27};
constexpr UINT kTeeCategories[] = {3, 2, 27};
constexpr UINT kCrossCategories[] = {2, 27};
constexpr UINT kBreakCategories[] = {27};
constexpr UINT kAdaptorCategory = 6;
constexpr UINT kTubeJointCategory = 39;

template <size_t N>
void Append(TrmArray<UINT>& list, const UINT (&codes)[N]) {
    for (const UINT code : codes)
        list.Add(code);
}

bool Near(double angle, double target) {
    return IsInRange(target, angle, kAngleTolerance);
}

INT SegmentCount(const TmRoutePoint& point) {
    return point.startingSegments.GetSize() + point.endingSegments.GetSize();
}

// A straight pass that an adaptor or a tube joint can take: no fitting is needed there.
bool IsJoinablePass(const TmRoutePoint& point) {
    return SegmentCount(point) == 2 &&
           (point.partNumbers.Contains(kAdaptorCategory) || point.partNumbers.Contains(kTubeJointCategory));
}

// Pairs of lines at right angles and pairs on one line.
void CountPairs(const TrmArray<TmGeVector3d>& lines, INT& square, INT& collinear) {
    square = collinear = 0;
    for (INT i = 0; i < lines.GetSize(); ++i) {
        for (INT j = i + 1; j < lines.GetSize(); ++j) {
            const double angle = lines.ElementAt(i).angleTo(lines.ElementAt(j));
            square += Near(angle, kPi / 2) ? 1 : 0;
            collinear += routegeom::IsStraightAngle(angle, kAngleTolerance) ? 1 : 0;
        }
    }
}

// One of the three cross products vanishes and the other two are parallel.
bool CrossesInOnePlane(const TmGeVector3d (&crosses)[3]) {
    for (INT zero = 0; zero < 3; ++zero) {
        if (!crosses[zero].isZeroLength())
            continue;
        const TmGeVector3d& a = crosses[(zero + 1) % 3];
        const TmGeVector3d& b = crosses[(zero + 2) % 3];
        return a.isParallelTo(b);
    }
    return false;
}

bool InOnePlane(const TrmArray<TmGeVector3d>& lines) {
    const TmGeVector3d& t = lines.ElementAt(0);
    if (lines.GetSize() == 3) {
        const TmGeVector3d crosses[3] = {t.crossProduct(lines.ElementAt(1)), t.crossProduct(lines.ElementAt(2)),
                                         lines.ElementAt(1).crossProduct(lines.ElementAt(2))};
        return CrossesInOnePlane(crosses);
    }
    const TmGeVector3d crosses[3] = {t.crossProduct(lines.ElementAt(1)), t.crossProduct(lines.ElementAt(2)),
                                     t.crossProduct(lines.ElementAt(3))};
    return CrossesInOnePlane(crosses);
}

// Two lines, both taken away from the point: a straight pass is half a turn between them.
void AppendTwoLineCategories(const TrmArray<TmGeVector3d>& lines, TrmArray<UINT>& list) {
    const double angle = lines.ElementAt(0).angleTo(lines.ElementAt(1));
    if (Near(angle, kPi))
        Append(list, kStraightCategories);
    else if (Near(angle, 3 * kPi / 4))
        Append(list, kTurn45Categories);
    else if (Near(angle, kPi / 2))
        Append(list, kTurn90Categories);
    else
        Append(list, kOtherTurnCategories);
}

void AppendJunctionCategories(const TrmArray<TmGeVector3d>& lines, TrmArray<UINT>& list) {
    INT square = 0, collinear = 0;
    CountPairs(lines, square, collinear);
    const bool tee = lines.GetSize() == 3 && square == 2 && collinear == 1;
    const bool cross = lines.GetSize() == 4 && square == 4 && collinear == 2;
    if (tee && InOnePlane(lines))
        Append(list, kTeeCategories);
    else if (cross && InOnePlane(lines))
        Append(list, kCrossCategories);
    else
        Append(list, kBreakCategories);
}

bool SameCodes(const TrmArray<UINT>& a, const TrmArray<UINT>& b) {
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

// The end of the segment that is not the point.
INT OtherEnd(const TmRouteSegment& segment, INT pointId) {
    return segment.startPointId == pointId ? segment.endPointId : segment.startPointId;
}

// A run that reaches the point walks on through it: no part stands there and one more segment
// leaves it.
bool WalksThrough(const TmRoutePoint* point) {
    return point && !(point->flags & kRoutePointFittingBits) && SegmentCount(*point) == 2;
}

// A point the build gives a fitting: one of more than one segment, with fitting categories, none
// of its fitting bits set yet, and no pass a joint or an adaptor may take.
bool TakesFitting(const TmRoutePoint& point) {
    return !(point.flags & kRoutePointFittingBits) && point.partNumbers.GetSize() > 0 && SegmentCount(point) != 1 &&
           !IsJoinablePass(point);
}

void AppendRun(TrmArray<RoutePath>& work, INT from, INT to, INT segmentId) {
    RoutePath run;
    run.pointIds.Add(from);
    run.pointIds.Add(to);
    run.segmentIds.Add(segmentId);
    work.Add(run);
}

}  // namespace

// The stored directions of the lines at a point, each turned to run away from it, into `lines`
// (emptied first); the categories they allow are added to `list`.
void TmRouteManager::AppendPointLinks(const TmRoutePoint& point, TrmArray<TmGeVector3d>& lines,
                                      TrmArray<UINT>& list) const {
    lines.SetSize(0);
    for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments}) {
        const bool starting = list == &point.startingSegments;
        for (INT i = 0; i < list->GetSize(); ++i) {
            const TmRouteSegment* segment = FindSegment(list->GetData()[i]);
            if (segment && segment->geometry.AsArc())
                return;
            const TmGeLineSeg3d* line = segment ? segment->geometry.AsLineSeg() : nullptr;
            if (!line)
                continue;
            const TmGeVector3d along = (line->endPoint() - line->startPoint()).normal();
            lines.Add(starting ? along : -along);
        }
    }
    if (lines.GetSize() == 1 && !(point.flags & (kRoutePointCheckLink | kRoutePointPartData)))
        Append(list, kEndCategories);
    else if (lines.GetSize() == 2)
        AppendTwoLineCategories(lines, list);
    else if (lines.GetSize() == 3 || lines.GetSize() == 4)
        AppendJunctionCategories(lines, list);
}

// A point's categories follow from its lines, its two flags and the categories the pipeline
// knows. After a small edit only the points written since the last rebuild and the ends of the
// segments written since are worked out again; a change of the known categories, or a table
// whose writes were not followed, takes every point.
bool TmRouteManager::RebuildPointLinks() {
    TrmArray<INT> known;
    for (INT i = 0; i < settings.categories.GetSize(); ++i)
        known.Add(settings.categories.GetData()[i].code);
    std::vector<INT> ids;
    const bool pointsKnown = geometry.points.TakeTouched(RouteReader::kPointLinks, ids);
    const bool segmentsKnown = AddSegmentEnds(ids);
    // The working lists are reused, and only a point whose list comes out otherwise is written,
    // so that a large route costs no allocation a point.
    // A point's categories are read by neither the sketch nor this rebuild: writing them is no
    // edit, or the first rebuild of a large route would leave both to walk it again.
    UnnotedRouteWrites unnoted(geometry);
    TrmArray<TmGeVector3d> lines;
    TrmArray<UINT> codes;
    const auto relink = [&](INT id, const TmRoutePoint& point) {
        if (PointCodes(point, known, lines, codes))
            FindPoint(id)->partNumbers = codes;
    };
    relinkedEditsAlone = pointsKnown && segmentsKnown && known == linkedCategories;
    if (!relinkedEditsAlone) {
        linkedCategories = known;
        ForEachEntry(geometry.points, relink);
        return true;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const INT id : ids)
        if (const TmRoutePoint* point = std::as_const(*this).FindPoint(id))
            relink(id, *point);
    if (kCheckRouteUpdates)
        CheckPointLinks(known);
    return true;
}

// The ends of the segments written since the last rebuild join `ids`. A segment gone is passed
// over: taking it off its ends wrote them, so they are listed already.
bool TmRouteManager::AddSegmentEnds(std::vector<INT>& ids) {
    std::vector<INT> segmentIds;
    if (!geometry.segments.TakeTouched(RouteReader::kPointLinks, segmentIds))
        return false;
    for (const INT id : segmentIds) {
        const TmRouteSegment* segment = std::as_const(*this).FindSegment(id);
        if (!segment)
            continue;
        ids.push_back(segment->startPointId);
        ids.push_back(segment->endPointId);
    }
    return true;
}

// Whether the point's categories come out other than it keeps them; they are then in `codes`.
bool TmRouteManager::PointCodes(const TmRoutePoint& point, const TrmArray<INT>& known, TrmArray<TmGeVector3d>& lines,
                                TrmArray<UINT>& codes) const {
    codes.SetSize(0);
    AppendPointLinks(point, lines, codes);
    for (INT i = codes.GetSize() - 1; i >= 0; --i)
        if (!known.Contains(static_cast<INT>(codes.GetData()[i])))
            codes.RemoveAt(i);
    return !SameCodes(point.partNumbers, codes);
}

void TmRouteManager::CheckPointLinks(const TrmArray<INT>& known) const {
    TrmArray<TmGeVector3d> lines;
    TrmArray<UINT> codes;
    ForEachEntry(geometry.points, [&](INT, const TmRoutePoint& point) {
        if (PointCodes(point, known, lines, codes))
            RouteUpdateMismatch("the categories of a point");
    });
}

// The route's first line, drawn from its first point, where that point still ends the route.
const TmRouteSegment* TmRouteManager::FirstDrawnLine() const {
    const TmRouteSegment* found = FindSegment(2);
    const TmRoutePoint* first = FindPoint(0);
    if (!found || found->startPointId != 0 || found->endPointId != 1 || !first || SegmentCount(*first) != 1)
        return nullptr;
    return found;
}

// A line one of whose ends ends the route.
bool TmRouteManager::EndsRoute(const TmRouteSegment& segment) const {
    if (!segment.geometry.AsLineSeg())
        return false;
    const TmRoutePoint* start = FindPoint(segment.startPointId);
    const TmRoutePoint* end = FindPoint(segment.endPointId);
    return (start && SegmentCount(*start) == 1) || (end && SegmentCount(*end) == 1);
}

bool TmRouteManager::FindStartSegment(INT& segmentId, INT& startId, INT& endId) const {
    segmentId = startId = endId = -1;
    const TmRouteSegment* found = FirstDrawnLine();
    if (!found) {
        const TmRouteSegment* firstLine = nullptr;
        ForEachEntry(geometry.segments, [&](INT, const TmRouteSegment& segment) {
            if (found || !segment.geometry.AsLineSeg())
                return;
            if (!firstLine)
                firstLine = &segment;
            if (EndsRoute(segment))
                found = &segment;
        });
        if (!found)
            found = firstLine;
    }
    if (!found)
        return false;
    segmentId = found->id;
    startId = found->startPointId;
    endId = found->endPointId;
    return true;
}

// The walk goes on from the run's last point only: a line that ends the route, drawn into that
// end, is walked from there, or the run would stop at once and the run that reaches its other end
// from the far side would end on the bend there and leave it to no tube.
bool TmRouteManager::FindWalkStart(RouteWalkStart& start) const {
    start = RouteWalkStart();
    if (!FindStartSegment(start.segmentId, start.fromId, start.toId))
        return false;
    OrientWalkStart(start);
    return true;
}

// Only a line that ends the route starts the walk where the first drawn line does not, and on a
// chain those are the lines at its two ends: the one the table walks first starts it. A point
// that takes a fitting ends a run as the fitting will, as in the division's walk.
bool TmRouteManager::FindChainWalkStart(INT oneEnd, INT otherEnd, RouteWalkStart& start) {
    start = RouteWalkStart();
    const TmRouteSegment* found = FirstDrawnLine();
    if (!found) {
        std::vector<INT> lines;
        for (const INT end : {oneEnd, otherEnd}) {
            const TmRoutePoint* point = FindPoint(end);
            if (!point || SegmentCount(*point) != 1)
                return false;
            const INT id = point->startingSegments.GetSize() > 0 ? point->startingSegments.GetAt(0)
                                                                  : point->endingSegments.GetAt(0);
            const TmRouteSegment* segment = FindSegment(id);
            if (segment && segment->geometry.AsLineSeg())
                lines.push_back(id);
        }
        // Without a line at either end the walk starts at the table's first line.
        if (lines.empty())
            return false;
        geometry.segments.KeepStoredInWalkOrder(lines);
        found = FindSegment(lines.front());
    }
    start.segmentId = found->id;
    start.fromId = found->startPointId;
    start.toId = found->endPointId;
    OrientWalkStart(start, true);
    return true;
}

void TmRouteManager::OrientWalkStart(RouteWalkStart& start, bool fittingsToCome) const {
    const TmRoutePoint* end = FindPoint(start.toId);
    const TmRoutePoint* from = FindPoint(start.fromId);
    const bool walksOn = WalksThrough(from) && !(fittingsToCome && TakesFitting(*from));
    if (end && SegmentCount(*end) == 1 && walksOn)
        std::swap(start.fromId, start.toId);
    start.firstDrawnLine = FirstDrawnLine() != nullptr;
    start.tableSize = geometry.segments.GetHashTableSize();
}

bool TmRouteManager::WalkStartHolds(const RouteWalkStart& start, std::vector<INT> added) {
    if (start.firstDrawnLine)
        return true;
    const TmRouteSegment* found = FindSegment(start.segmentId);
    if (!found || !EndsRoute(*found) || geometry.segments.GetHashTableSize() != start.tableSize)
        return false;
    std::erase_if(added, [&](INT id) {
        const TmRouteSegment* segment = FindSegment(id);
        return !segment || !EndsRoute(*segment);
    });
    added.push_back(start.segmentId);
    geometry.segments.KeepStoredInWalkOrder(added);
    return added.front() == start.segmentId;
}

// One tree none of whose points has more than two segments: its two ends.
bool TmRouteManager::FindChainEnds(INT& oneEnd, INT& otherEnd) const {
    std::vector<INT> ends;
    bool chain = true;
    ForEachEntry(geometry.points, [&](INT id, const TmRoutePoint& point) {
        const INT count = SegmentCount(point);
        chain = chain && count <= 2;
        if (count == 1)
            ends.push_back(id);
    });
    if (!chain || ends.size() != 2 || !IsOneTree())
        return false;
    oneEnd = ends[0];
    otherEnd = ends[1];
    return true;
}

// Connected, and a segment fewer than it has points.
bool TmRouteManager::IsOneTree() const {
    const INT points = geometry.points.GetCount();
    if (points == 0 || geometry.segments.GetCount() != points - 1)
        return false;
    std::vector<INT> open;
    ForEachEntry(geometry.points, [&](INT id, const TmRoutePoint&) {
        if (open.empty())
            open.push_back(id);
    });
    std::unordered_set<INT> reached(open.begin(), open.end());
    while (!open.empty()) {
        const TmRoutePoint* point = FindPoint(open.back());
        open.pop_back();
        for (const TrmArray<INT>* list : {&point->startingSegments, &point->endingSegments}) {
            for (INT i = 0; i < list->GetSize(); ++i) {
                const TmRouteSegment* segment = FindSegment(list->GetData()[i]);
                if (!segment)
                    continue;
                for (const INT end : {segment->startPointId, segment->endPointId}) {
                    if (!FindPoint(end))
                        return false;
                    if (reached.insert(end).second)
                        open.push_back(end);
                }
            }
        }
    }
    return reached.size() == static_cast<size_t>(points);
}

bool TmRouteManager::CollectTubePaths(TrmArray<RoutePath>& runs) const {
    runs.RemoveAll();
    if (IsEmpty())
        return false;
    // Point and segment ids come from one counter, so one set marks both.
    TrmMapEx<INT, INT, BYTE, BYTE> visited{10};
    visited.InitHashTable(1021, false);
    RouteWalkStart start;
    if (!FindWalkStart(start))
        return false;
    const INT segmentId = start.segmentId, startId = start.fromId, endId = start.toId;
    TrmArray<RoutePath> work;
    AppendRun(work, startId, endId, segmentId);
    for (const INT id : {startId, endId, segmentId})
        visited.SetAt(id, 1);
    do {
        while (work.GetSize() > 0) {
            RoutePath run = work.ElementAt(0);
            work.RemoveAt(0);
            ExtendRun(run, work, runs, visited);
        }
    } while (SeedRun(work, visited));
    for (INT i = runs.GetSize() - 1; i >= 0; --i) {
        if (!TrimRun(runs.ElementAt(i)))
            runs.RemoveAt(i);
    }
    return runs.GetSize() > 0;
}

// Walks the run on until it meets a part, a junction or the end of the route, then moves it to
// the finished runs; every segment leaving a part or a junction starts a run of its own.
bool TmRouteManager::ExtendRun(RoutePath& run, TrmArray<RoutePath>& work, TrmArray<RoutePath>& runs,
                               TrmMapEx<INT, INT, BYTE, BYTE>& visited) const {
    for (;;) {
        const INT pointId = run.pointIds.ElementAt(run.pointIds.GetSize() - 1);
        const TmRoutePoint* point = FindPoint(pointId);
        if (!point) {
            runs.Add(run);
            return false;
        }
        TrmArray<INT> open;
        for (const TrmArray<INT>* list : {&point->startingSegments, &point->endingSegments}) {
            for (INT i = 0; i < list->GetSize(); ++i) {
                if (!visited.Contains(list->GetData()[i]) && FindSegment(list->GetData()[i]))
                    open.Add(list->GetData()[i]);
            }
        }
        const bool atPart = (point->flags & kRoutePointFittingBits) != 0;
        if (!atPart && open.GetSize() == 1) {
            const TmRouteSegment* segment = FindSegment(open.ElementAt(0));
            const INT next = OtherEnd(*segment, pointId);
            // A run that comes back to a point it passed closes a loop: it ends there.
            const bool closing = visited.Contains(next);
            run.pointIds.Add(next);
            run.segmentIds.Add(segment->id);
            visited.SetAt(next, 1);
            visited.SetAt(segment->id, 1);
            if (!closing && FindPoint(next))
                continue;
        } else if (!atPart && open.GetSize() > 1) {
            TrmTraceW(u"Alert! No RPFitting at this point!", kTrmKindWarning, kTrmColourWarning, __FILE__, __LINE__);
        }
        if (open.GetSize() > 1 || (atPart && open.GetSize() == 1)) {
            for (INT i = 0; i < open.GetSize(); ++i) {
                // A segment drawn into the point is walked from it where its far end walks on,
                // as above for the line that ends the route.
                const TmRouteSegment* segment = FindSegment(open.ElementAt(i));
                INT from = segment->startPointId, next = segment->endPointId;
                if (next == pointId && !visited.Contains(from) && WalksThrough(FindPoint(from)))
                    std::swap(from, next);
                AppendRun(work, from, next, segment->id);
                for (const INT id : {from, next, segment->id})
                    visited.SetAt(id, 1);
            }
        }
        runs.Add(run);
        return true;
    }
}

bool TmRouteManager::SeedRun(TrmArray<RoutePath>& work, TrmMapEx<INT, INT, BYTE, BYTE>& visited) const {
    bool open = false;
    ForEachEntry(geometry.segments, [&](INT id, const TmRouteSegment&) { open = open || !visited.Contains(id); });
    if (!open)
        return false;
    for (const bool endsOnly : {true, false}) {
        INT seedPoint = -1, seedSegment = -1;
        ForEachEntry(geometry.points, [&](INT id, const TmRoutePoint& point) {
            if (seedPoint != -1 || visited.Contains(id) || (endsOnly ? SegmentCount(point) != 1 : IsJoinablePass(point)))
                return;
            for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments}) {
                for (INT i = 0; i < list->GetSize() && seedSegment == -1; ++i) {
                    if (!visited.Contains(list->GetData()[i]) && FindSegment(list->GetData()[i]))
                        seedSegment = list->GetData()[i];
                }
            }
            seedPoint = seedSegment == -1 ? -1 : id;
        });
        if (seedPoint == -1)
            continue;
        const TmRouteSegment* segment = FindSegment(seedSegment);
        const INT other = OtherEnd(*segment, seedPoint);
        AppendRun(work, seedPoint, other, seedSegment);
        for (const INT id : {seedPoint, other, seedSegment})
            visited.SetAt(id, 1);
        return true;
    }
    return false;
}

// Arcs at either end of a run are left to the fittings there; the first segment stays.
bool TmRouteManager::TrimRun(RoutePath& run) const {
    const auto isArc = [&](INT id) {
        const TmRouteSegment* segment = FindSegment(id);
        return segment && segment->geometry.AsArc();
    };
    while (run.segmentIds.GetSize() > 0 && isArc(run.segmentIds.ElementAt(0))) {
        run.segmentIds.RemoveAt(0);
        run.pointIds.RemoveAt(0);
    }
    while (run.segmentIds.GetSize() > 1 && isArc(run.segmentIds.ElementAt(run.segmentIds.GetSize() - 1))) {
        run.segmentIds.RemoveAt(run.segmentIds.GetSize() - 1);
        run.pointIds.RemoveAt(run.pointIds.GetSize() - 1);
    }
    return run.segmentIds.GetSize() > 0;
}

bool TmRouteManager::CollectFittingPoints(TrmArray<INT>& pointIds) const {
    pointIds.RemoveAll();
    ForEachEntry(geometry.points, [&](INT id, const TmRoutePoint& point) {
        if (TakesFitting(point))
            pointIds.Add(id);
    });
    return pointIds.GetSize() > 0;
}
