// Segment and dimension editing: preparing the edit of a segment or an angle dimension (the
// participating elements and the chains that move with it), applying a typed value and
// accepting or refusing the re-fitted route, and small editing queries.
#include "routemgr.h"

#include <limits>

#include "pipegeom.h"
#include "resource.h"
#include "routegeom.h"
#include "routeobj.h"
#include "tmtyp/context.h"

namespace {

using routegeom::kPi;

constexpr UINT kFixedLock = 0x1;
constexpr UINT kProtected = 0x2;
constexpr UINT kLocked = 0x4;
constexpr UINT kMoving = 0x10;
constexpr UINT kCapabilityBits = 0x3f;
constexpr UINT kActiveBits = 0xff00;

bool IsHalfTurn(const trmGeomEnt& geometry) {
    const TmGeCircArc3d* arc = geometry.AsArc();
    return arc && IsInRange(kPi, arc->endAng() - arc->startAng(), 1e-4);
}

// The mode after a toggle; 0 when the mode cannot move on.
INT ToggledSegmentMode(INT mode, const trmGeomEnt& geometry) {
    switch (mode) {
    case 1:
        return 2;
    case 2:
        return IsHalfTurn(geometry) ? 0 : 1;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return 3;
    default:
        return mode;
    }
}

INT ModeOfActiveSide(UINT flags) {
    for (INT k = 0; k < 6; ++k) {
        if (flags & (0x100u << k))
            return 6 + k;
    }
    return 0;
}

// The side a toggle moves to: the first one the dimension allows among two of the next family.
INT ToggledDimensionMode(INT mode, UINT flags) {
    static const INT kTargets[6][2] = {{8, 9}, {9, 8}, {10, 11}, {11, 10}, {6, 7}, {7, 6}};
    for (const INT target : kTargets[mode - 6]) {
        if (flags & (1u << (target - 6)))
            return target;
    }
    return mode;
}

TmGeLineSeg3d Reversed(const TmGeLineSeg3d& line) {
    return TmGeLineSeg3d(line.endPoint(), line.startPoint());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Preparing an edit

void TmRouteManager::MarkChainCopies(bool includeFirst) {
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        Subroute& chain = subroutes.ElementAt(c);
        for (INT i = includeFirst ? 0 : 1; i < chain.segments.GetSize(); ++i)
            chain.segments.ElementAt(i).flags |= kMoving;
        for (INT i = 0; i < chain.points.GetSize(); ++i)
            chain.points.ElementAt(i).flags |= kMoving;
    }
}

bool TmRouteManager::BeginSegmentEdit(INT elementId, bool toggle) {
    if (elementId == -1)
        return false;
    HighlightSelection(false);
    selection.RemoveAll();
    subroutes.RemoveAll();
    editedId = elementId;
    TmRouteSegment segment;
    TmRoutePoint start, end;
    if (!GetSegment(elementId, segment) || !GetPoint(segment.startPointId, start) || !GetPoint(segment.endPointId, end))
        return false;
    if (toggle) {
        const INT next = ToggledSegmentMode(editMode, segment.geometry);
        if (next == 0)
            return false;
        editMode = next;
    }
    const bool prepared = editMode == 1 || editMode == 2 ? PrepareBendEdit(segment, start, end)
                          : editMode >= 3 && editMode <= 5 ? PrepareLineEdit(segment, start, end)
                                                           : true;
    if (!prepared)
        return false;
    HighlightSelection(true);
    MarkChainCopies(false);
    BuildSubroutePatterns(!(segment.flags & kRouteSegmentDimensionSide));
    return true;
}

// Mode 1 takes the bend's points and neighbours into the edit; mode 2 the whole branch beyond
// its moving end.
bool TmRouteManager::PrepareBendEdit(const TmRouteSegment& segment, const TmRoutePoint& start, const TmRoutePoint& end) {
    if (TmRouteSegment* stored = FindSegment(segment.id))
        UpdateSegmentAnnotation(*stored);
    if (editMode == 1 && IsHalfTurn(segment.geometry))
        return false;
    if (editMode == 1 && !((segment.flags | start.flags | end.flags) & kLocked)) {
        for (const TmRoutePoint* point : {&start, &end}) {
            selection.AddUnique(point->id);
            for (const TrmArray<INT>* list : {&point->startingSegments, &point->endingSegments}) {
                for (INT i = 0; i < list->GetSize(); ++i) {
                    if (list->ElementAt(i) != segment.id)
                        selection.AddUnique(list->ElementAt(i));
                }
            }
        }
    }
    if (editMode == 2 && !(segment.flags & kLocked)) {
        const bool reversed = (segment.flags & kRouteSegmentDimensionSide) != 0;
        subroutes.SetSize(1);
        subroutes.ElementAt(0).segments.Add(segment);
        subroutes.ElementAt(0).points.Add(reversed ? start : end);
        CollectSubroutes(geometry.points.GetCount() + geometry.segments.GetCount(), reversed ? start.id : end.id, true,
                         true, 0);
    }
    return true;
}

// The line modes collect from the moving end: one bend and line deep in mode 3, one line more in
// mode 4, the whole branch in mode 5.
bool TmRouteManager::PrepareLineEdit(const TmRouteSegment& segment, const TmRoutePoint& start, const TmRoutePoint& end) {
    if (!segment.geometry.AsLineSeg())
        return false;
    const INT allElements = geometry.points.GetCount() + geometry.segments.GetCount();
    const INT depth = editMode == 3 ? 0 : editMode == 4 ? 1 : allElements;
    const bool reversed = (segment.flags & kRouteSegmentDimensionSide) != 0;
    const TmRoutePoint& staying = reversed ? end : start;
    const TmRoutePoint& moving = reversed ? start : end;
    subroutes.SetSize(1);
    subroutes.ElementAt(0).segments.Add(segment);
    subroutes.ElementAt(0).points.Add(moving);
    // The staying point keeps the collection from passing through it.
    selection.Add(staying.id);
    CollectSubroutes(depth, moving.id, true, true, 0);
    INT index = -1;
    if (selection.Find(staying.id, index))
        selection.RemoveAt(index);
    return true;
}

bool TmRouteManager::BeginDimensionEdit(const RouteDimensionKey& key, INT toggle) {
    HighlightSelection(false);
    selection.RemoveAll();
    subroutes.RemoveAll();
    editedDimension = key;
    RouteDimension* dimension = dimensions.PLookup(key);
    if (!dimension || !(dimension->flags & kCapabilityBits))
        return false;
    // The reference points follow the route: an earlier edit may have moved the lines.
    RefreshDimensionPoints(*dimension);
    const INT mode = ModeOfActiveSide(dimension->flags);
    if (mode == 0)
        return false;
    editMode = mode;
    TmRouteSegment first, second;
    TmRoutePoint ends[4];
    if (!GetSegment(key.k0, first) || !GetSegment(key.k1, second) || !GetPoint(first.startPointId, ends[0]) ||
        !GetPoint(first.endPointId, ends[1]) || !GetPoint(second.startPointId, ends[2]) ||
        !GetPoint(second.endPointId, ends[3]))
        return false;
    TmRoutePoint anchorPoint;
    TmRouteSegment anchorSegment;
    const INT anchorKind = dimension->dimensionFlags;
    if (!(anchorKind == 1 && GetPoint(key.k2, anchorPoint)) && !(anchorKind == 2 && GetSegment(key.k2, anchorSegment)))
        return false;
    if (toggle) {
        const INT next = ToggledDimensionMode(editMode, dimension->flags);
        dimension->flags = (dimension->flags & ~kActiveBits) | (0x100u << (next - 6));
        editMode = next;
        DrawDimensionArc(*dimension);
    }
    if (!PrepareDimensionChain(*dimension))
        return false;
    HighlightSelection(true);
    MarkChainCopies(true);
    const Subroute& chain = subroutes.ElementAt(0);
    BuildSubroutePatterns(chain.points.GetSize() > 0 &&
                          chain.segments.ElementAt(0).endPointId == chain.points.ElementAt(0).id);
    return true;
}

namespace {

// The end of a line that lies at a reference point of a dimension.
INT EndAt(const TmRouteSegment& line, const TmGePoint3d& place, const TmRouteManager& route) {
    TmRoutePoint start;
    route.GetPoint(line.startPointId, start);
    return start.Position().isEqualTo(place) ? line.startPointId : line.endPointId;
}

}  // namespace

// Chain 0 for the dimension's active side. The sliding modes move the vertex end of the line
// that changes length and drag the turning line behind it; the turning modes move the far end
// of the turning line and what hangs on it.
bool TmRouteManager::PrepareDimensionChain(const RouteDimension& dimension) {
    const RouteDimensionKey& key = dimension.key;
    const bool bendAnchor = dimension.dimensionFlags == 2;
    const bool onFirst = editMode == 7 || editMode == 8 || editMode == 10;
    const bool sliding = editMode == 6 || editMode == 7;
    TmRouteSegment moving, other, bend;
    GetSegment(onFirst ? key.k0 : key.k1, moving);
    GetSegment(onFirst ? key.k1 : key.k0, other);
    const TmGePoint3d& corner = onFirst ? dimension.point0 : dimension.point2;
    const TmGePoint3d& far = onFirst ? dimension.point1 : dimension.point3;
    const INT pointId = EndAt(moving, sliding ? corner : far, *this);
    TmRoutePoint point;
    GetPoint(pointId, point);
    editedId = moving.id;
    subroutes.SetSize(1);
    subroutes.ElementAt(0).segments.Add(moving);
    subroutes.ElementAt(0).points.Add(point);
    if (sliding) {
        // Behind the first line only the segment that continues it from the vertex is followed.
        const bool atStart = moving.startPointId == pointId;
        editMode = 3;
        CollectSubroutes(0, pointId, !onFirst || !atStart, !onFirst || atStart, 0);
        editMode = onFirst ? 7 : 6;
        selection.AddUnique(key.k0);
        selection.AddUnique(key.k1);
        if (!bendAnchor)
            selection.AddUnique(key.k2);
    } else {
        if (editMode == 8 || editMode == 9)
            CollectAdjacentSubroutes(pointId, true, true, 0);
        else
            CollectSubroutes(geometry.points.GetCount() + geometry.segments.GetCount(), pointId, true, true, 0);
        selection.AddUnique(pointId);
        selection.AddUnique(moving.id);
        if (bendAnchor && GetSegment(key.k2, bend)) {
            selection.AddUnique(other.id);
            // The other line and the bend come first: the chain runs from the far end of the
            // other line through the bend into the turning line.
            Subroute& chain = subroutes.ElementAt(0);
            TmRoutePoint bendNear, bendFar;
            const INT nearId = EndAt(moving, corner, *this);
            GetPoint(nearId, bendNear);
            GetPoint(bend.startPointId == nearId ? bend.endPointId : bend.startPointId, bendFar);
            chain.segments.InsertAt(0, bend);
            chain.segments.InsertAt(0, other);
            chain.points.InsertAt(0, bendNear);
            chain.points.InsertAt(0, bendFar);
        }
    }
    if (bendAnchor && GetSegment(key.k2, bend)) {
        selection.AddUnique(bend.id);
        selection.AddUnique(bend.startPointId);
        selection.AddUnique(bend.endPointId);
        if (editMode == 10 || editMode == 11) {
            TmRouteSegment away;
            GetSegment(editMode == 10 ? key.k1 : key.k0, away);
            for (const INT id : {away.id, away.startPointId, away.endPointId}) {
                INT index = -1;
                if (selection.Find(id, index))
                    selection.RemoveAt(index);
            }
        }
    }
    return true;
}

bool TmRouteManager::BuildSubroutePatterns(bool forward) {
    if (subroutes.GetSize() == 0)
        return false;
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        Subroute& chain = subroutes.ElementAt(c);
        chain.pattern.RemoveAll();
        chain.shapes.RemoveAll();
        chain.text.Empty();
        const TmGeLineSeg3d* first = chain.segments.GetSize() > 0 ? chain.segments.ElementAt(0).geometry.AsLineSeg() : nullptr;
        if (!first)
            return false;
        TrmStringW letters(u"L");
        chain.pattern.Add(forward ? 1 : 0);
        chain.shapes.Add(trmGeomEnt(forward ? *first : Reversed(*first)));
        for (INT k = 1; k < chain.segments.GetSize(); ++k) {
            const trmGeomEnt& curve = chain.segments.ElementAt(k).geometry;
            TmGePoint3d start, end;
            if (k - 1 >= chain.points.GetSize() || !routegeom::CurveEnds(curve, start, end))
                return false;
            letters += curve.AsLineSeg() ? u"L" : IsHalfTurn(curve) ? u"T" : u"B";
            const bool along = start.isEqualTo(chain.points.ElementAt(k - 1).Position());
            chain.pattern.Add(along ? 1 : 0);
            if (along)
                chain.shapes.Add(curve);
            else if (const TmGeLineSeg3d* line = curve.AsLineSeg())
                chain.shapes.Add(trmGeomEnt(Reversed(*line)));
            else
                chain.shapes.Add(trmGeomEnt(routegeom::ReversedArc(*curve.AsArc())));
        }
        chain.text = letters;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Applying a typed value

void TmRouteManager::RefuseValue() const {
    if (IsPreviewEdit() || !gpTmContext)
        return;
    TrmStringW text;
    LoadResString(text, IDS_INVALID_NEW_DIMENSION);
    gpTmContext->showMessage(text.GetString());
}

// The states of the selected elements in world coordinates, taken from the stored elements
// without copying them whole.
void TmRouteManager::TakeSnapshots(TrmArray<RouteEditValue>& points, TrmArray<RouteEditValue>& segments) const {
    const auto take = [this](TrmArray<RouteEditValue>& list, const auto& element) {
        const INT at = list.GetSize();
        list.SetSize(at + 1, at < 16 ? 16 : at);
        RouteEditValue& value = list.ElementAt(at);
        value = RouteEditValue(element);
        TransformPoint(value.geometry, kRouteToWorld);
    };
    for (INT i = 0; i < selection.GetSize(); ++i) {
        if (const TmRouteSegment* segment = FindSegment(selection.ElementAt(i)))
            take(segments, *segment);
        else if (const TmRoutePoint* point = FindPoint(selection.ElementAt(i)))
            take(points, *point);
    }
}

// The chains' copies take the states the model has now, so that the next value starts from them.
void TmRouteManager::RefreshChainCopies() {
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        Subroute& chain = subroutes.ElementAt(c);
        for (INT i = 0; i < chain.points.GetSize(); ++i) {
            TmRoutePoint& copy = chain.points.ElementAt(i);
            const UINT moving = copy.flags & kMoving;
            if (GetPoint(copy.id, copy))
                copy.flags |= moving;
        }
        for (INT i = 0; i < chain.segments.GetSize(); ++i) {
            TmRouteSegment& copy = chain.segments.ElementAt(i);
            const UINT moving = copy.flags & kMoving;
            if (GetSegment(copy.id, copy))
                copy.flags |= moving;
        }
    }
    if (subroutes.GetSize() > 0) {
        const Subroute& chain = subroutes.ElementAt(0);
        BuildSubroutePatterns(chain.pattern.GetSize() > 0 ? chain.pattern.ElementAt(0) != 0 : true);
    }
}

bool TmRouteManager::ApplySegmentValue(INT segmentId, double value) {
    valuePoints.SetSize(0);
    valueSegments.SetSize(0);
    TmRouteSegment segment;
    if (!GetSegment(segmentId, segment)) {
        RefuseValue();
        return false;
    }
    TrmArray<RouteEditValue> pointsBefore, segmentsBefore;
    TakeSnapshots(pointsBefore, segmentsBefore);
    if (!SetElementValue(segment, value)) {
        RefuseValue();
        return false;
    }
    for (INT i = 0; i < segmentsBefore.GetSize(); ++i) {
        TmRouteSegment now;
        if (GetSegment(segmentsBefore.ElementAt(i).elementId, now))
            valueSegments.Add(RouteEditValue(now));
    }
    // A bend's radius about its centre is taken whatever the chain behind it becomes.
    if (!ValidateRefit(segmentsBefore, valueSegments) && editMode != 2) {
        RefuseValue();
        return false;
    }
    if (IsPreviewEdit()) {
        TrmArray<RouteEditValue> unused;
        TakeSnapshots(valuePoints, unused);
        if (GetSegment(segmentId, segment))
            valueSegments.Add(RouteEditValue(segment));
        return true;
    }
    RefreshChainCopies();
    HighlightSelection(true);
    CheckSegmentEnds();
    valuePoints.SetSize(0);
    valueSegments.SetSize(0);
    return true;
}

bool TmRouteManager::ApplyDimensionValue(const RouteDimensionKey& key, double value) {
    valuePoints.SetSize(0);
    valueSegments.SetSize(0);
    RouteDimension dimension;
    if (!dimensions.Lookup(key, dimension)) {
        RefuseValue();
        return false;
    }
    RefreshDimensionPoints(dimension);
    TrmArray<RouteEditValue> pointsBefore, segmentsBefore;
    TakeSnapshots(pointsBefore, segmentsBefore);
    if (!SetDimensionAngle(dimension, value)) {
        RefuseValue();
        return false;
    }
    for (INT i = 0; i < segmentsBefore.GetSize(); ++i) {
        TmRouteSegment now;
        if (GetSegment(segmentsBefore.ElementAt(i).elementId, now))
            valueSegments.Add(RouteEditValue(now));
    }
    // Turning a whole branch is taken whatever limits the branch then breaks.
    const bool branch = (dimension.flags & (0x1000 | 0x2000)) != 0;
    if (!ValidateRefit(segmentsBefore, valueSegments) && !branch) {
        RefuseValue();
        return false;
    }
    if (IsPreviewEdit()) {
        TrmArray<RouteEditValue> unused;
        TakeSnapshots(valuePoints, unused);
        return true;
    }
    RefreshChainCopies();
    if (IsInRange(180.0, value, 1e-4)) {
        DropDimension(dimension);
    } else {
        HighlightSelection(true);
        if (RouteDimension* stored = dimensions.PLookup(key); stored && stored->flags != dimension.flags)
            stored->flags = dimension.flags;
        SelectDimension(key, true);
    }
    CheckSegmentEnds();
    valuePoints.SetSize(0);
    valueSegments.SetSize(0);
    return true;
}

// A dimension whose lines became one straight line is gone, with its references.
void TmRouteManager::DropDimension(const RouteDimension& dimension) {
    const RouteDimensionKey key = dimension.key;
    if (RouteDimension* stored = dimensions.PLookup(key))
        stored->EraseLabel();
    dimensions.RemoveKey(key);
    for (const INT element : {key.k0, key.k1, key.k2}) {
        TrmArray<RouteDimensionKey>* listed = segmentDimensions.PLookup(element);
        INT index = -1;
        while (listed && listed->Find(key, index))
            listed->RemoveAt(index);
        if (listed && listed->GetSize() == 0)
            segmentDimensions.RemoveKey(element);
    }
}

// ---------------------------------------------------------------------------------------------
// Checking a re-fitted route

namespace {

// The states of a list by element id: a re-fit checks every element of a long branch against
// its state before, and a search of the list for each would grow with the square of the branch.
class SnapshotIndex {
public:
    explicit SnapshotIndex(const TrmArray<RouteEditValue>& list) : m_list(list) {
        m_index.InitHashTable(static_cast<ULONGLONG>(list.GetSize()) * 2, false);
        // The first state of an id is the one found, as a search from the front would find it.
        for (INT i = list.GetSize() - 1; i >= 0; --i)
            m_index.SetAt(list.ElementAt(i).elementId, i);
    }

    const RouteEditValue* Find(INT id) {
        const INT* at = m_index.PLookup(id);
        return at ? &m_list.GetData()[*at] : nullptr;
    }

private:
    const TrmArray<RouteEditValue>& m_list;
    TrmMapEx<INT, INT, INT, INT> m_index;
};

bool ZeroOrParallel(const TmGeVector3d& v, const TmGeVector3d& direction) {
    return v.isZeroLength() || v.isParallelTo(direction);
}

constexpr double kNoValueBefore = std::numeric_limits<double>::max();

// A value below its limit breaks it only when the edit made it smaller: a route may hold bends
// and lines made before the pipeline's limits were raised, and an edit that leaves them as they
// were must not be refused for them.
bool BreaksLimit(double value, double before, double limit, double tolerance) {
    return IsLessTol(value, limit, tolerance) && IsLessTol(value, before, 1e-4);
}

bool LineFits(const TmGeLineSeg3d& line, const RouteEditValue* before, double minLength) {
    const TmGeLineSeg3d* old = before ? before->geometry.AsLineSeg() : nullptr;
    if (BreaksLimit(line.length(), old ? old->length() : kNoValueBefore, minLength, 1e-4))
        return false;
    if (!old)
        return true;
    const TmGeVector3d oldDirection = (old->endPoint() - old->startPoint()).normal();
    const TmGeVector3d newDirection = (line.endPoint() - line.startPoint()).normal();
    if (newDirection.isCodirectionalTo(-oldDirection))
        return false;
    if (!(before->flags & kLocked))
        return true;
    // A locked line may only slide along itself.
    return newDirection.isParallelTo(oldDirection) && ZeroOrParallel(line.startPoint() - old->startPoint(), oldDirection) &&
           ZeroOrParallel(line.endPoint() - old->startPoint(), oldDirection);
}

bool ArcFits(const TmGeCircArc3d& arc, const RouteEditValue* before, double minRadius) {
    const TmGeCircArc3d* old = before ? before->geometry.AsArc() : nullptr;
    if (BreaksLimit(arc.radius(), old ? old->radius() : kNoValueBefore, minRadius, 1e-5))
        return false;
    if (!old || !(before->flags & kLocked))
        return true;
    return IsInRange(old->radius(), arc.radius(), 1e-4) && arc.center().isEqualTo(old->center());
}

}  // namespace

bool TmRouteManager::ValidateRefit(const TrmArray<RouteEditValue>& before, const TrmArray<RouteEditValue>& after) const {
    if (before.GetSize() == 0 || after.GetSize() == 0)
        return before.GetSize() == after.GetSize();
    SnapshotIndex states(before);
    for (INT i = 0; i < after.GetSize(); ++i) {
        const RouteEditValue& state = after.ElementAt(i);
        const TmRoutePoint* start = FindPoint(state.startPointId);
        const TmRoutePoint* end = FindPoint(state.endPointId);
        TmGePoint3d from, to;
        if (!start || !end || !routegeom::CurveEnds(state.geometry, from, to))
            return false;
        TmGePoint3d startPosition = start->Position(), endPosition = end->Position();
        TransformPointCopy(startPosition, kRouteToWorld);
        TransformPointCopy(endPosition, kRouteToWorld);
        if (!from.isEqualTo(startPosition) || !to.isEqualTo(endPosition))
            return false;
        const RouteEditValue* old = states.Find(state.elementId);
        if (const TmGeLineSeg3d* line = state.geometry.AsLineSeg(); line && !LineFits(*line, old, settings.minSegmentLength))
            return false;
        if (const TmGeCircArc3d* arc = state.geometry.AsArc(); arc && !ArcFits(*arc, old, settings.minBendRadius))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Small queries

bool TmRouteManager::CanMovePointAlong(INT pointId, INT segmentId) const {
    TmRouteSegment segment;
    TmRoutePoint point;
    if (!GetSegment(segmentId, segment) || !GetPoint(pointId, point) || (point.flags & kLocked))
        return false;
    for (const TrmArray<INT>* list : {&point.endingSegments, &point.startingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            TmRouteSegment neighbour;
            if (list->GetAt(i) == segmentId || !GetSegment(list->GetAt(i), neighbour) || !(neighbour.flags & kLocked))
                continue;
            const TmGeLineSeg3d* a = segment.geometry.AsLineSeg();
            const TmGeLineSeg3d* b = neighbour.geometry.AsLineSeg();
            if (!a || !b || !(a->endPoint() - a->startPoint()).isParallelTo(b->endPoint() - b->startPoint()))
                return false;
        }
    }
    return true;
}

// A route finished without bends keeps its lines joined: each bend gives way to the corner of
// its two lines, or to a straight line between its ends where the lines have no corner.
bool TmRouteManager::EraseArcSegments() {
    TrmArray<INT> arcs;
    ForEachEntry(geometry.segments, [&](INT id, const TmRouteSegment& segment) {
        if (segment.geometry.AsArc())
            arcs.Add(id);
    });
    for (INT i = 0; i < arcs.GetSize(); ++i) {
        if (!ReplaceBendByCorner(arcs.ElementAt(i)))
            ReplaceBendByLine(arcs.ElementAt(i));
    }
    return true;
}

bool TmRouteManager::ReplaceBendByCorner(INT bendId) {
    TmRouteSegment bend, lines[2];
    TmRoutePoint ends[2];
    if (!GetSegment(bendId, bend) || !GetPoint(bend.startPointId, ends[0]) || !GetPoint(bend.endPointId, ends[1]))
        return false;
    for (INT k = 0; k < 2; ++k) {
        TrmArray<INT> around(ends[k].startingSegments);
        around.InsertAt(around.GetSize(), ends[k].endingSegments);
        INT index = -1;
        if (around.GetSize() != 2 || !around.Find(bendId, index))
            return false;
        if (!GetSegment(around.ElementAt(1 - index), lines[k]) || !lines[k].geometry.AsLineSeg())
            return false;
    }
    const TmGeLineSeg3d a = *lines[0].geometry.AsLineSeg(), b = *lines[1].geometry.AsLineSeg();
    TmGePoint3d corner;
    if (lines[0].id == lines[1].id ||
        !IntersectLines(a.startPoint(), a.endPoint(), b.startPoint(), b.endPoint(), corner, kIntersectLines))
        return false;
    if (!EraseSegment(bendId) || !MovePointTo(ends[0].id, corner) || !MovePointTo(ends[1].id, corner))
        return false;
    for (INT k = 0; k < 2; ++k) {
        const TmGeLineSeg3d& line = k == 0 ? a : b;
        const bool startsHere = lines[k].startPointId == ends[k].id;
        if (!WriteLine(lines[k].id, startsHere ? corner : line.startPoint(), startsHere ? line.endPoint() : corner, true))
            return false;
    }
    return JoinPoints(ends[0].id, ends[1].id) != -1;
}

bool TmRouteManager::ReplaceBendByLine(INT bendId) {
    TmRouteSegment bend;
    TmGePoint3d from, to;
    if (!GetSegment(bendId, bend) || !routegeom::CurveEnds(bend.geometry, from, to) || !EraseSegment(bendId))
        return false;
    TmRouteSegment line;
    line.geometry.SetLineSeg(TmGeLineSeg3d(from, to));
    line.startPointId = bend.startPointId;
    line.endPointId = bend.endPointId;
    line.flags = bend.flags & ~kMoving;
    return AddSegment(line);
}

bool TmRouteManager::GetDimension(const RouteDimensionKey& key, RouteDimension& dimension) {
    RouteDimension* stored = dimensions.PLookup(key);
    if (!stored)
        return false;
    UpdateDimension(*stored);
    dimension = *stored;
    return true;
}

bool TmRouteManager::CollectElementObjects(INT kind, trmWorkIDArray& objectIds) const {
    objectIds.RemoveAll();
    const UINT excluded = kind == 1 ? kProtected : kind == 2 ? kLocked : kind == 3 ? kFixedLock : 0;
    if (excluded == 0)
        return false;
    // An element is picked as its host sketch item or, where the route draws its own entity, as
    // that entity: both stand for it in a selection.
    const auto take = [&](const TmRouteObject& element) {
        if (element.flags & excluded)
            return;
        if (!element.sketchIdA.IsNull())
            objectIds.Add(element.sketchIdA);
        if (!element.drawnObjectId.IsNull())
            objectIds.Add(element.drawnObjectId);
    };
    ForEachEntry(geometry.points, [&](INT, const TmRoutePoint& point) { take(point); });
    ForEachEntry(geometry.segments, [&](INT, const TmRouteSegment& segment) { take(segment); });
    return objectIds.GetSize() > 0;
}
