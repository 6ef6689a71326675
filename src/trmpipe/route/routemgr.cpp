// The route manager: frame, points, segments and whole-route operations.
#include "routemgr.h"

#include <cstdio>
#include <cstdlib>

#include "tmtyp/objmanager.h"
#include "routegeom.h"

namespace {

using routegeom::CurveEnds;

constexpr INT kLargeTable = 1021;
constexpr INT kSmallTable = 101;
// Applied in SyncSketchPoints to the world position of a point: a coordinate of 250 goes to the
// gate as 25. The records made by FillSketchRecord are not scaled.
constexpr double kHostSketchScale = 0.1;

bool Coincide(const TmGePoint3d& a, const TmGePoint3d& b) {
    return a.isEqualTo(b, TmGeTol());
}

// A null id or a missing object manager counts as "does not exist". The tests run in this order so
// that the manager is not called through a null pointer.
bool ObjectExists(const trmWorkID& id) {
    return !id.IsNull() && gpTmObjManager && gpTmObjManager->getObject(id);
}

void RemoveId(TrmArray<INT>& ids, INT id) {
    // Takes out at most one occurrence of the id; an id that is not in the list leaves the list as
    // it was.
    INT index = -1;
    if (ids.Find(id, index))
        ids.RemoveAt(index);
}

// An edit of geometry alone keeps the shapes before and after, not whole change records.
void KeepGeometryStep(RouteRecordList<SavedGeometry>& steps, INT id, trmGeomEnt& stored, const trmGeomEnt& local) {
    // Filled in place: a re-fit of a long branch keeps a step per element.
    SavedGeometry& saved = steps.AddNew();
    saved.elementId = id;
    saved.before = stored;
    saved.after = local;
    // Overwritten last, because `before` has to be copied from the old shape first.
    stored = local;
}

// Sketch ids are written straight into the stored element: no change is recorded and the route is
// not marked as changed, so a transaction knows nothing of them.
bool SetSketchIds(TmRouteObject* stored, const trmWorkID& a, const trmWorkID& b) {
    if (!stored)
        return false;
    stored->sketchIdA = a;
    stored->sketchIdB = b;
    return true;
}

// Marks the label shown when `on`; an element under edit mark 1 keeps its label shown.
void ShowLabel(TmRouteObject& element, bool on) {
    // With `on` false and edit mark 1 set, the flag stays as it was. Callers therefore read the
    // flag back after this call instead of relying on `on`.
    if (on)
        element.flags |= kRouteElementLabelShown;
    else if (!(element.flags & kRouteElementEditMark1))
        element.flags &= ~kRouteElementLabelShown;
}

// Replaces the record kept under the point; false when there is none.
template <class Table, class Record>
bool ReplaceRecord(Table& table, INT pointId, const Record& record) {
    // Unlike SetAt, this does not create an entry: a point without a record stays without one and
    // the caller gets false.
    Record* stored = table.PLookup(pointId);
    if (!stored)
        return false;
    *stored = record;
    return true;
}

template <class Table, class Element>
Element& StoreElement(Table& table, const Element& element) {
    // The entry is made under the element's own id, so the id has to be assigned before this call.
    // The returned reference is the table's copy, which lets the caller go on to convert it in
    // place without touching its own element.
    Element& stored = table[element.id];
    stored = element;
    return stored;
}

// Marks 0x1 and 0x2 are dropped and the shift leaves only the label bit, as the top bit.
INT SketchItemFlags(UINT flags) {
    // With a 32-bit UINT, flags 0x7 become 0x4 after the mask and 0x80000000 after the shift,
    // which is a negative INT. Flags 0x8 and above are pushed out of the word, so 0xB gives 0.
    return static_cast<INT>((flags & ~3u) << 29);
}

// GetSketchData reuses records that may hold values of an earlier call, so a field left unset here
// would keep stale data. The position is copied as stored, that is in route coordinates.
void FillSketchRecord(const TmRoutePoint& point, RouteSketchPoint& record) {
    record.elementId = point.id;
    record.flags = SketchItemFlags(point.flags);
    record.sketchIdA = point.sketchIdA;
    record.sketchIdB = point.sketchIdB;
    record.position = point.Position();
    record.startingSegments = point.startingSegments;
    record.endingSegments = point.endingSegments;
    record.pointFlags = static_cast<INT>(point.flags & kRouteSketchPointMask);
}

void FillSketchRecord(const TmRouteSegment& segment, RouteSketchSegment& record) {
    record.elementId = segment.id;
    record.flags = SketchItemFlags(segment.flags);
    record.sketchIdA = segment.sketchIdA;
    record.sketchIdB = segment.sketchIdB;
    record.geometry = segment.geometry;
    record.startPointId = segment.startPointId;
    record.endPointId = segment.endPointId;
}

}  // namespace

// Does not return: the process ends after the message, so callers need no path for going on with
// mismatched data.
void RouteUpdateMismatch(const char* what) {
    std::fprintf(stderr, "the quick update of a route differs from the whole one: %s\n", what);
    std::abort();
}

RouteGeometry::RouteGeometry() {
    points.InitHashTable(kLargeTable, false);
    segments.InitHashTable(kLargeTable, false);
}

TmRoutePoint& RouteGeometry::Store(const TmRoutePoint& point) {
    return StoreElement(points, point);
}

TmRouteSegment& RouteGeometry::Store(const TmRouteSegment& segment) {
    return StoreElement(segments, segment);
}

RouteReferences::RouteReferences() : tubes(kLargeTable) {
    parts.InitHashTable(kLargeTable, false);
    fittings.InitHashTable(kLargeTable, false);
    bends.InitHashTable(kSmallTable, false);
    joints.InitHashTable(kSmallTable, false);
    partPlacements.InitHashTable(kSmallTable, false);
    tubeKeys.InitHashTable(kLargeTable, false);
    partData.InitHashTable(kSmallTable, false);
    partLinks.InitHashTable(kSmallTable, false);
}

TmRouteManager::TmRouteManager() {
    // Starts with the world frame, which makes both conversion matrices the identity. The element
    // tables are still empty here, so the two conversions inside the call have nothing to move.
    SetCoordinateSystem(TmGePoint3d(), TmGeVector3d(1.0, 0.0, 0.0), TmGeVector3d(0.0, 1.0, 0.0),
                        TmGeVector3d(0.0, 0.0, 1.0));
    entityMap.InitHashTable(kLargeTable, false);
    dimensions.InitHashTable(kLargeTable, false);
    segmentDimensions.InitHashTable(kLargeTable, false);
}

TmRouteManager::~TmRouteManager() {
    EraseAllDrawnObjects();
    entityMap.RemoveAll();
    dimensions.RemoveAll();
    segmentDimensions.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Curves

bool TmRouteManager::IsCurveKind(INT kind) {
    return kind == kTrmGeomLineSeg || kind == kTrmGeomArc;
}

// Kinds are compared first, then the curves within the default tolerance. When either value yields
// no curve entity the answer is false, so two such values count as different even if they are
// alike.
bool TmRouteManager::SameCurve(const trmGeomEnt& a, const trmGeomEnt& b) {
    if (a.kind != b.kind)
        return false;
    const TmGeEntity3d* first = a.AsGeEntity();
    const TmGeEntity3d* second = b.AsGeEntity();
    return first && second && first->isEqualTo(*second, TmGeTol());
}

// ---------------------------------------------------------------------------------------------
// Frame and conversion

bool TmRouteManager::SetCoordinateSystem(const TmGePoint3d& origin, const TmGeVector3d& x, const TmGeVector3d& y,
                                         const TmGeVector3d& z) {
    // Elements are stored in route coordinates, so they go to world with the old matrices, and
    // come back with the new ones once the frame is replaced. World positions thus stay put: with
    // the origin at (10,0,0) a stored (1,0,0) is world (11,0,0), and after the origin moves to
    // (4,0,0) it is stored as (7,0,0). Swapping any of these steps would shift the whole route.
    TransformAllElements(kRouteToWorld);
    geometry.origin = origin;
    geometry.axisX = x;
    geometry.axisY = y;
    geometry.axisZ = z;
    RebuildFrameMatrices();
    TransformAllElements(kWorldToRoute);
    return true;
}

bool TmRouteManager::GetCoordinateSystem(TmGePoint3d& origin, TmGeVector3d& x, TmGeVector3d& y,
                                         TmGeVector3d& z) const {
    origin = geometry.origin;
    x = geometry.axisX;
    y = geometry.axisY;
    z = geometry.axisZ;
    return true;
}

// Has to run after a change of the origin or axes and before the next conversion, since the
// Transform methods read just these two matrices. routeToWorld takes the route's (0,0,0) to
// geometry.origin, and worldToRoute takes it back.
bool TmRouteManager::RebuildFrameMatrices() {
    const TmGePoint3d worldOrigin;
    const TmGeVector3d worldX(1.0, 0.0, 0.0), worldY(0.0, 1.0, 0.0), worldZ(0.0, 0.0, 1.0);
    routeToWorld = TmGeMatrix3d::alignCoordSys(worldOrigin, worldX, worldY, worldZ, geometry.origin, geometry.axisX,
                                               geometry.axisY, geometry.axisZ);
    worldToRoute = TmGeMatrix3d::alignCoordSys(geometry.origin, geometry.axisX, geometry.axisY, geometry.axisZ,
                                               worldOrigin, worldX, worldY, worldZ);
    return true;
}

bool TmRouteManager::TransformAllElements(INT direction) {
    // Points go through ConvertPoint because their axes turn with the frame as well; a segment has
    // just its curve to convert. The elements are overwritten, so two runs in the same direction
    // would convert them twice.
    geometry.points.ForEachToWrite([&](INT, TmRoutePoint& point) { ConvertPoint(point, direction); });
    geometry.segments.ForEachToWrite([&](INT, TmRouteSegment& segment) { TransformPoint(segment.geometry, direction); });
    return true;
}

// A direction other than the two known ones gives null. The Transform methods then leave their
// value untouched and return false.
const TmGeMatrix3d* TmRouteManager::ConversionMatrix(INT direction) const {
    if (direction == kRouteToWorld)
        return &routeToWorld;
    return direction == kWorldToRoute ? &worldToRoute : nullptr;
}

bool TmRouteManager::TransformPoint(trmGeomEnt& value, INT direction) const {
    const TmGeMatrix3d* matrix = ConversionMatrix(direction);
    if (matrix)
        value.TransformBy(*matrix);
    return matrix != nullptr;
}

// The point passed in is itself changed; a caller that still needs the old position must copy it
// first.
bool TmRouteManager::TransformPointCopy(TmGePoint3d& point, INT direction) const {
    const TmGeMatrix3d* matrix = ConversionMatrix(direction);
    if (matrix)
        point.transformBy(*matrix);
    return matrix != nullptr;
}

bool TmRouteManager::TransformVector(TmGeVector3d& vector, INT direction) const {
    const TmGeMatrix3d* matrix = ConversionMatrix(direction);
    if (matrix)
        vector.transformBy(*matrix);
    return matrix != nullptr;
}

bool TmRouteManager::TransformEntity(TmGeEntity3d& curve, INT direction) const {
    const TmGeMatrix3d* matrix = ConversionMatrix(direction);
    if (matrix)
        curve.transformBy(*matrix);
    return matrix != nullptr;
}

// Position and axes must be converted together, or the point would mix two coordinate systems. The
// stored form is in route coordinates, while the form handed to callers is in world coordinates.
void TmRouteManager::ConvertPoint(TmRoutePoint& point, INT direction) const {
    TransformPoint(point.geometry, direction);
    TransformVector(point.axisX, direction);
    TransformVector(point.axisY, direction);
    TransformVector(point.axisZ, direction);
}

void TmRouteManager::SetWorldAxes(TmRoutePoint& stored, const TmGeVector3d& x, const TmGeVector3d& y,
                                  const TmGeVector3d& z) const {
    // The arguments are in world coordinates and are converted after being copied, so the caller's
    // vectors stay unchanged.
    stored.axisX = x;
    stored.axisY = y;
    stored.axisZ = z;
    TransformVector(stored.axisX, kWorldToRoute);
    TransformVector(stored.axisY, kWorldToRoute);
    TransformVector(stored.axisZ, kWorldToRoute);
}

// ---------------------------------------------------------------------------------------------
// Recording helpers

const RouteChangeSet* TmRouteManager::LastIndexedStep() const {
    // The index is of use only while the step it was built for is the last one applied. With
    // historyIndex 5 it must belong to step 4; once historyIndex moves to 4 or 6 the result is
    // null, and the recorders pass on no earlier step. The size test guards against a history that
    // has become shorter.
    if (indexedStep < 0 || indexedStep != historyIndex - 1 || indexedStep >= history.GetSize())
        return nullptr;
    return &history.ElementAt(indexedStep);
}

// Callers show an addition as NoPoint() before and a removal as NoPoint() after. Both states are
// expected in route coordinates, as stored. Outside a transaction the call does nothing.
void TmRouteManager::RecordPoint(const TmRoutePoint& before, const TmRoutePoint& after) {
    if (!inTransaction)
        return;
    const RouteChangeSet* last = LastIndexedStep();
    // NoPoint() has id -1, so an added point takes its id from `after`, while an update or a
    // removal takes it from `before`.
    RecordChange(current.points, current.pointsBefore, currentPointIndex, last ? &last->points : nullptr,
                 lastPointIndex, before.id != -1 ? before.id : after.id, before, after);
}

// Follows the same convention as RecordPoint, with NoSegment() standing for the absent side.
void TmRouteManager::RecordSegment(const TmRouteSegment& before, const TmRouteSegment& after) {
    if (!inTransaction)
        return;
    const RouteChangeSet* last = LastIndexedStep();
    RecordChange(current.segments, current.segmentsBefore, currentSegmentIndex, last ? &last->segments : nullptr,
                 lastSegmentIndex, before.id != -1 ? before.id : after.id, before, after);
}

void TmRouteManager::ForgetDrawn(TmRouteObject& element) {
    if (!element.drawnObjectId.IsNull()) {
        // The map entry is keyed by the drawn object's id, so it must go before that id is
        // cleared. Otherwise the map would still lead to an element that is about to be removed.
        entityMap.RemoveKey(element.drawnObjectId);
        element.drawnObjectId.setNull();
    }
    element.EraseDrawnObjects();
}

// ---------------------------------------------------------------------------------------------
// Points

bool TmRouteManager::AddPoint(TmRoutePoint& point) {
    // The caller's point receives the new id but keeps its world coordinates; the stored copy
    // alone is converted. Conversion comes before recording so that the change record holds route
    // coordinates like the table.
    point.id = geometry.nextId++;
    TmRoutePoint& stored = geometry.Store(point);
    ConvertPoint(stored, kWorldToRoute);
    RecordPoint(NoPoint(), stored);
    MarkChanged();
    return true;
}

bool TmRouteManager::GetPoint(INT id, TmRoutePoint& point) const {
    const TmRoutePoint* stored = FindPoint(id);
    if (!stored)
        return false;
    // The copy is converted, not the stored point. When the id is unknown, `point` is left as the
    // caller passed it.
    point = *stored;
    ConvertPoint(point, kRouteToWorld);
    return true;
}

bool TmRouteManager::UpdatePoint(INT id, const TmRoutePoint& point) {
    TmRoutePoint* stored = FindPoint(id);
    if (!stored)
        return false;
    trmGeomEnt local(point.geometry);
    TransformPoint(local, kWorldToRoute);
    // In this mode the shape alone is replaced and kept as a step. Axes, segment lists, flags,
    // drawn objects and the changed mark are left alone, so the caller has to deal with those
    // itself.
    if (geometryOnly) {
        KeepGeometryStep(current.pointGeometry, id, stored->geometry, local);
        return true;
    }
    const TmRoutePoint before(*stored);
    // Fields are set one by one, so the id, sketch ids, part numbers and drawn objects of the
    // stored point survive, whatever `point` holds for them.
    stored->geometry = local;
    SetWorldAxes(*stored, point.axisX, point.axisY, point.axisZ);
    stored->startingSegments = point.startingSegments;
    stored->endingSegments = point.endingSegments;
    stored->flags = point.flags;
    RecordPoint(before, *stored);
    // Both positions are in route coordinates, so they compare directly. A change of axes, lists
    // or flags alone is recorded above but does not rebuild the drawn objects here.
    if (!Coincide(before.Position(), stored->Position())) {
        RebuildDrawnObject(*stored);
        RebuildAxesObject(*stored);
        RebuildMarker(*stored);
        MarkChanged();
    }
    return true;
}

bool TmRouteManager::SetPointAxes(INT id, const TmGeVector3d& x, const TmGeVector3d& y, const TmGeVector3d& z) {
    TmRoutePoint* stored = FindPoint(id);
    if (!stored)
        return false;
    const TmRoutePoint before(*stored);
    SetWorldAxes(*stored, x, y, z);
    RecordPoint(before, *stored);
    RebuildAxesObject(*stored);
    // The axes object is rebuilt in either case, but shown just when the compass currently
    // displays point axes.
    if (compass.ShowsPointAxes())
        ShowAxesObject(*stored, true);
    return true;
}

bool TmRouteManager::SetPointSketchIds(INT id, const trmWorkID& a, const trmWorkID& b) {
    return SetSketchIds(FindPoint(id), a, b);
}

bool TmRouteManager::ErasePoint(INT id) {
    TmRoutePoint* stored = FindPoint(id);
    if (!stored)
        return false;
    // Recording and forgetting the drawn objects both read the stored point, so they must precede
    // RemoveKey. Segments that name this point are not changed here; callers detach or erase them
    // themselves.
    RecordPoint(*stored, NoPoint());
    ForgetDrawn(*stored);
    geometry.points.RemoveKey(id);
    MarkChanged();
    return true;
}

bool TmRouteManager::SetPointState4(INT id, bool on) {
    TmRoutePoint* stored = FindPoint(id);
    if (!stored)
        return false;
    const TmRoutePoint before(*stored);
    ShowLabel(*stored, on);
    // Reads the flag back, because ShowLabel leaves it set on a point under edit mark 1 even when
    // `on` is false.
    ShowLockGlyph(*stored, (stored->flags & kRouteElementLabelShown) != 0);
    MarkChanged();
    RecordPoint(before, *stored);
    // The loops walk copies, so they do not depend on the stored point or its lists staying in
    // place while the dimensions of the neighbouring segments are redrawn.
    const TrmArray<INT> starting(stored->startingSegments);
    const TrmArray<INT> ending(stored->endingSegments);
    for (const TrmArray<INT>* list : {&starting, &ending}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            if (TmRouteSegment* segment = geometry.segments.PLookup(list->GetData()[i]))
                RebuildDimensionArrows(*segment);
            RedrawDimensionsOf(list->GetData()[i]);
        }
    }
    return true;
}

bool TmRouteManager::GetPointWithSegments(INT id, TmRoutePoint& point, TrmArray<TmRouteSegment>& segments) const {
    const bool found = GetPoint(id, point);
    // The output list is emptied even when the point is missing. Starting segments come first,
    // then ending ones; ids without a stored segment are skipped, and a segment listed at both
    // ends appears twice.
    segments.RemoveAll();
    if (!found)
        return false;
    for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            TmRouteSegment segment;
            if (GetSegment(list->GetData()[i], segment))
                segments.Add(segment);
        }
    }
    return true;
}

// Merges two coinciding points and returns the id of the one that stays, or -1 when a point is
// missing, both are the same, both carry edit mark 2, or they lie apart. On -1 nothing has been
// changed.
INT TmRouteManager::JoinPoints(INT idA, INT idB) {
    TmRoutePoint* a = FindPoint(idA);
    TmRoutePoint* b = FindPoint(idB);
    if (!a || !b || a == b)
        return -1;
    if ((a->flags & kRouteElementEditMark2) && (b->flags & kRouteElementEditMark2))
        return -1;
    if (!Coincide(a->Position(), b->Position()))
        return -1;
    // Full copies are needed because the survivor's lists are about to grow and the absorbed point
    // will be gone by the time the changes are recorded.
    const TmRoutePoint beforeA(*a);
    const TmRoutePoint beforeB(*b);
    // Edit mark 2 protects a point from being absorbed. If b alone carries it, b stays and idB is
    // returned; if a carries it or neither does, a stays.
    const bool bSurvives = (b->flags & kRouteElementEditMark2) != 0;
    TmRoutePoint& survivor = bSurvives ? *b : *a;
    TmRoutePoint& absorbed = bSurvives ? *a : *b;
    survivor.startingSegments.InsertAt(survivor.startingSegments.GetSize(), absorbed.startingSegments, 0,
                                       absorbed.startingSegments.GetSize());
    survivor.endingSegments.InsertAt(survivor.endingSegments.GetSize(), absorbed.endingSegments, 0,
                                     absorbed.endingSegments.GetSize());
    survivor.partNumbers.RemoveAll();
    // The ids are copied out because the two references cannot be used once the absorbed point is
    // removed from the table.
    const INT survivorId = survivor.id;
    const INT absorbedId = absorbed.id;
    geometry.segments.ForEachToWrite([&](INT, TmRouteSegment& segment) {
        if (segment.startPointId != absorbedId && segment.endPointId != absorbedId)
            return;
        const TmRouteSegment before(segment);
        // The two ends are tested separately, not as alternatives: a segment that started and
        // ended at the absorbed point needs both replaced. A segment that joined the two points
        // ends up starting and ending at the survivor.
        if (segment.startPointId == absorbedId)
            segment.startPointId = survivorId;
        if (segment.endPointId == absorbedId)
            segment.endPointId = survivorId;
        RecordSegment(before, segment);
    });
    ForgetDrawn(absorbed);
    geometry.points.RemoveKey(absorbedId);
    // Both addresses may be gone now; the survivor is looked up again.
    const TmRoutePoint& kept = *geometry.points.PLookup(survivorId);
    // The survivor is recorded as changed and the other as removed. With idA 3, idB 8 and mark 2
    // on point 8, point 3 gets NoPoint() as its later state and point 8 gets `kept`.
    RecordPoint(beforeA, idA == survivorId ? kept : NoPoint());
    RecordPoint(beforeB, idB == survivorId ? kept : NoPoint());
    MarkChanged();
    return survivorId;
}

// Makes a second point at the same place and hands it those segments of the old point that are
// named in segmentIds. If none of them belongs to the point, the new point is still added, with
// empty lists. On failure newId is not written.
bool TmRouteManager::SplitPoint(INT id, INT& newId, const TrmArray<INT>& segmentIds) {
    TmRoutePoint* stored = FindPoint(id);
    if (!stored)
        return false;
    const TmRoutePoint before(*stored);
    TmRoutePoint added;
    added.id = newId = geometry.nextId++;
    // Geometry and axes are copied between two stored forms, so no conversion is needed. The flags
    // are not carried over, so the edit marks and label of the old point do not pass to the new
    // one.
    added.geometry = stored->geometry;
    added.axisX = stored->axisX;
    added.axisY = stored->axisY;
    added.axisZ = stored->axisZ;
    for (INT pass = 0; pass < 2; ++pass) {
        TrmArray<INT>& from = pass == 0 ? stored->startingSegments : stored->endingSegments;
        TrmArray<INT>& to = pass == 0 ? added.startingSegments : added.endingSegments;
        // The index advances only past ids that stay, since RemoveAt moves the next id into the
        // freed place. From {4, 7, 9} with 7 to be moved, index 1 is removed and then read again
        // as 9.
        for (INT i = 0; i < from.GetSize();) {
            const INT segmentId = from.GetData()[i];
            if (!segmentIds.Contains(segmentId)) {
                ++i;
                continue;
            }
            from.RemoveAt(i);
            to.Add(segmentId);
            if (TmRouteSegment* segment = geometry.segments.PLookup(segmentId)) {
                const TmRouteSegment segmentBefore(*segment);
                (pass == 0 ? segment->startPointId : segment->endPointId) = newId;
                RecordSegment(segmentBefore, *segment);
            }
        }
    }
    // Copied before the insertion below, because adding an entry to the table may leave `stored`
    // pointing at an old address.
    const TmRoutePoint after(*stored);
    geometry.points.SetAt(newId, added);
    RecordPoint(before, after);
    RecordPoint(NoPoint(), added);
    MarkChanged();
    return true;
}

bool TmRouteManager::GetPointIds(TrmArray<INT>& ids) const {
    ids.RemoveAll();
    ForEachEntry(geometry.points, [&](INT id, const TmRoutePoint&) { ids.Add(id); });
    return ids.GetSize() > 0;
}

// Collects the points that have exactly one segment, when that segment is a straight line; ends on
// arcs are left out. Entry i of `lines` belongs to entry i of `ends`, and both are in world
// coordinates.
bool TmRouteManager::GetOpenEnds(TrmArray<TmRoutePoint>& ends, TrmArray<TmGeLineSeg3d>& lines) const {
    ends.RemoveAll();
    lines.RemoveAll();
    ForEachEntry(geometry.points, [&](INT, const TmRoutePoint& point) {
        if (point.startingSegments.GetSize() + point.endingSegments.GetSize() != 1)
            return;
        const bool starting = point.startingSegments.GetSize() == 1;
        // The sum is 1, so when the starting list does not hold the segment, the ending list must,
        // and reading index 0 is valid.
        const INT segmentId = starting ? point.startingSegments.GetAt(0) : point.endingSegments.GetAt(0);
        TmRouteSegment segment;
        if (!GetSegment(segmentId, segment) || !segment.geometry.AsLineSeg())
            return;
        const TmGeLineSeg3d& line = *segment.geometry.AsLineSeg();
        TmRoutePoint end(point);
        // The point comes straight from the table in route coordinates, while GetSegment has
        // already converted the line, so this end needs its own conversion.
        ConvertPoint(end, kRouteToWorld);
        ends.Add(end);
        // Lines are turned to start at the open end and run into the route. If the open point is
        // where the segment ends, a line from (0,0,0) to (5,0,0) is given as (5,0,0) to (0,0,0).
        lines.Add(starting ? line : TmGeLineSeg3d(line.endPoint(), line.startPoint()));
    });
    return ends.GetSize() > 0;
}

// ---------------------------------------------------------------------------------------------
// Segments

void TmRouteManager::LinkSegmentToPoints(const TmRouteSegment& segment) {
    // AddUnique makes it harmless to link the same segment again. A missing point is skipped, and
    // nothing is recorded for the transaction.
    if (TmRoutePoint* start = geometry.points.PLookup(segment.startPointId))
        start->startingSegments.AddUnique(segment.id);
    if (TmRoutePoint* end = geometry.points.PLookup(segment.endPointId))
        end->endingSegments.AddUnique(segment.id);
}

void TmRouteManager::UnlinkSegmentFromPoints(const TmRouteSegment& segment) {
    if (TmRoutePoint* start = geometry.points.PLookup(segment.startPointId))
        RemoveId(start->startingSegments, segment.id);
    if (TmRoutePoint* end = geometry.points.PLookup(segment.endPointId))
        RemoveId(end->endingSegments, segment.id);
}

// The point's state before is copied only when the transaction holds no record of the point
// yet: an existing record keeps its first state and takes the new one as its last.
void TmRouteManager::AddSegmentToPoint(TmRoutePoint& point, INT segmentId, bool atStart) {
    TrmArray<INT>& list = atStart ? point.startingSegments : point.endingSegments;
    // Outside a transaction RecordPoint returns at once, and with an existing record the `before`
    // argument is not used, so the point can stand for both states without a copy of its lists.
    if (!inTransaction || currentPointIndex.Find(point.id) != -1) {
        list.Add(segmentId);
        RecordPoint(point, point);
        return;
    }
    const TmRoutePoint before(point);
    list.Add(segmentId);
    RecordPoint(before, point);
}

bool TmRouteManager::AddSegment(TmRouteSegment& segment) {
    // Both points must be in the table already, so points are added before the segments between
    // them. On refusal no id is used up.
    if (!FindPoint(segment.startPointId) || !FindPoint(segment.endPointId))
        return false;
    segment.id = geometry.nextId++;
    TmRouteSegment& stored = geometry.Store(segment);
    TransformPoint(stored.geometry, kWorldToRoute);
    RecordSegment(NoSegment(), stored);
    // The id goes into the starting list of one point and the ending list of the other. If both
    // are the same point, it gets the id in both lists, and the second pass continues the record
    // begun by the first.
    for (const bool atStart : {true, false}) {
        TmRoutePoint* point = geometry.points.PLookup(atStart ? segment.startPointId : segment.endPointId);
        if (point)
            AddSegmentToPoint(*point, segment.id, atStart);
    }
    MarkChanged();
    addedSegments.Add(segment.id);
    return true;
}

bool TmRouteManager::GetSegment(INT id, TmRouteSegment& segment) const {
    const TmRouteSegment* stored = FindSegment(id);
    if (!stored)
        return false;
    segment = *stored;
    TransformPoint(segment.geometry, kRouteToWorld);
    return true;
}

bool TmRouteManager::UpdateSegment(INT id, const TmRouteSegment& segment) {
    TmRouteSegment* stored = FindSegment(id);
    if (!stored)
        return false;
    const TmRoutePoint* start = geometry.points.PLookup(stored->startPointId);
    const TmRoutePoint* end = geometry.points.PLookup(stored->endPointId);
    // The curve kind is fixed for the life of a segment: a line cannot be updated to an arc, or
    // the reverse. Such a change takes an erase and an add.
    if (!start || !end || !IsCurveKind(segment.geometry.kind) || segment.geometry.kind != stored->geometry.kind)
        return false;
    trmGeomEnt local(segment.geometry);
    TransformPoint(local, kWorldToRoute);
    TmGePoint3d from, to;
    // The new curve must run from the stored start point to the stored end point within tolerance,
    // compared in route coordinates. When a route is moved, the points therefore have to be
    // updated before their segments, or this returns false.
    if (!CurveEnds(local, from, to) || !Coincide(from, start->Position()) || !Coincide(to, end->Position()))
        return false;
    if (geometryOnly) {
        KeepGeometryStep(current.segmentGeometry, id, stored->geometry, local);
        return true;
    }
    const TmRouteSegment before(*stored);
    // Both comparisons have to be made before the stored geometry and flags are overwritten below.
    const bool reshaped = !SameCurve(stored->geometry, local);
    const UINT sideBits = kRouteElementLabelShown | kRouteSegmentDimensionSide;
    const bool sideChanged = (stored->flags & sideBits) != (segment.flags & sideBits);
    stored->geometry = local;
    stored->startPointId = segment.startPointId;
    stored->endPointId = segment.endPointId;
    stored->flags = segment.flags;
    RecordSegment(before, *stored);
    // A new shape rebuilds the segment's drawing and arrows and notes the id in reshapedSegments.
    // When just the label or dimension side differs, the drawn curve is still right, so arrows and
    // dimensions alone are renewed.
    if (reshaped) {
        RebuildDrawnObject(*stored);
        RebuildDimensionArrows(*stored);
        MarkChanged();
        reshapedSegments.Add(id);
    } else if (sideChanged) {
        RebuildDimensionArrows(*stored);
        RedrawDimensionsOf(id);
    }
    return true;
}

bool TmRouteManager::SetSegmentSketchIds(INT id, const trmWorkID& a, const trmWorkID& b) {
    return SetSketchIds(FindSegment(id), a, b);
}

bool TmRouteManager::EraseSegment(INT id) {
    TmRouteSegment* stored = FindSegment(id);
    if (!stored)
        return false;
    // The record takes the segment while it still names both points. The stored segment is read
    // until its points are detached, so RemoveKey has to stay after the loop.
    RecordSegment(*stored, NoSegment());
    ForgetDrawn(*stored);
    for (const bool atStart : {true, false}) {
        TmRoutePoint* point = geometry.points.PLookup(atStart ? stored->startPointId : stored->endPointId);
        TrmArray<INT>* list = point ? &(atStart ? point->startingSegments : point->endingSegments) : nullptr;
        // A point that no longer lists the segment needs no change and gets no record. The points
        // themselves stay in the route, even when this was their last segment.
        if (!list || !list->Contains(id))
            continue;
        const TmRoutePoint before(*point);
        RemoveId(*list, id);
        RecordPoint(before, *point);
    }
    erasedSegments.Add(id);
    geometry.segments.RemoveKey(id);
    MarkChanged();
    return true;
}

bool TmRouteManager::SetSegmentState4(INT id, bool on) {
    TmRouteSegment* stored = FindSegment(id);
    if (!stored)
        return false;
    const TmRouteSegment before(*stored);
    ShowLabel(*stored, on);
    // As for points, the glyph follows the resulting flag rather than `on`, since edit mark 1 can
    // keep the label shown.
    ShowLockGlyph(*stored, (stored->flags & kRouteElementLabelShown) != 0);
    MarkChanged();
    RecordSegment(before, *stored);
    RedrawDimensionsOf(id);
    return true;
}

bool TmRouteManager::GetSegmentIds(TrmArray<INT>& ids) const {
    ids.RemoveAll();
    ForEachEntry(geometry.segments, [&](INT id, const TmRouteSegment&) { ids.Add(id); });
    return ids.GetSize() > 0;
}

void TmRouteManager::RedrawDimensionsOf(INT segmentId) {
    const TrmArray<RouteDimensionKey>* keys = segmentDimensions.PLookup(segmentId);
    if (!keys)
        return;
    // Works on a copy of the keys, so the loop holds even if updating a dimension alters the list
    // kept for the segment. Keys without a dimension are skipped.
    const TrmArray<RouteDimensionKey> copy(*keys);
    for (INT i = 0; i < copy.GetSize(); ++i) {
        if (RouteDimension* dimension = dimensions.PLookup(copy.GetData()[i]))
            UpdateDimension(*dimension);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole route

bool TmRouteManager::IsEmpty() const {
    return geometry.points.IsEmpty() && geometry.segments.IsEmpty();
}

// Clears state bits whose lists have become empty, but sets none. The diameter bit is shared by
// two lists and goes only when both are empty. To have vanished parts count, PruneProblemParts
// must run first.
bool TmRouteManager::UpdateProblemFlags() {
    if (problems.diameterFittings.GetSize() == 0 && problems.diameterPortParts.GetSize() == 0)
        header.state &= ~kRouteStateBadDiameter;
    if (problems.misplacedParts.GetSize() == 0)
        header.state &= ~kRouteStateMisplaced;
    if (problems.longPaths.GetSize() == 0)
        header.state &= ~kRouteStateLongPaths;
    return true;
}

bool TmRouteManager::PruneProblemParts() {
    for (TrmArray<RouteObjectEntry>* list :
         {&problems.diameterFittings, &problems.diameterPortParts, &problems.misplacedParts}) {
        // Runs from the end so that a removal does not shift entries still to be checked.
        for (INT i = list->GetSize() - 1; i >= 0; --i) {
            if (!ObjectExists(list->GetData()[i].objectId))
                list->RemoveAt(i);
        }
    }
    return true;
}

bool TmRouteManager::GetSketchData(TrmArray<RouteSketchPoint>& points, TrmArray<RouteSketchSegment>& segments) const {
    if (IsEmpty()) {
        points.RemoveAll();
        segments.RemoveAll();
        return false;
    }
    // Sized once and every field of every record set in place, so that the records of a large
    // route are neither regrown step by step nor made anew (with their lists) on every commit.
    points.SetSize(geometry.points.GetCount());
    INT at = 0;
    ForEachEntry(geometry.points,
                 [&](INT, const TmRoutePoint& point) { FillSketchRecord(point, points.ElementAt(at++)); });
    // Cuts the array to the number of records actually filled, so no leftover record of an earlier
    // call remains behind them.
    points.SetSize(at);
    segments.SetSize(geometry.segments.GetCount());
    at = 0;
    ForEachEntry(geometry.segments,
                 [&](INT, const TmRouteSegment& segment) { FillSketchRecord(segment, segments.ElementAt(at++)); });
    segments.SetSize(at);
    return true;
}

// Gives the same record as GetSketchData does, for one element. An unknown id returns false and
// leaves `record` untouched.
bool TmRouteManager::GetSketchRecord(INT id, RouteSketchPoint& record) const {
    const TmRoutePoint* point = FindPoint(id);
    if (point)
        FillSketchRecord(*point, record);
    return point != nullptr;
}

bool TmRouteManager::GetSketchRecord(INT id, RouteSketchSegment& record) const {
    const TmRouteSegment* segment = FindSegment(id);
    if (segment)
        FillSketchRecord(*segment, record);
    return segment != nullptr;
}

bool TmRouteManager::TakeSketchEdits(std::vector<INT>& pointIds, std::vector<INT>& segmentIds) {
    // Both tables are asked before the results are combined. Writing the calls directly into the
    // `&&` would skip the segments whenever the points gave false.
    const bool points = geometry.points.TakeTouched(RouteReader::kSketch, pointIds);
    const bool segments = geometry.segments.TakeTouched(RouteReader::kSketch, segmentIds);
    return points && segments;
}

bool TmRouteManager::FillSketchPointFlags(TrmArray<RouteSketchPoint>& points) const {
    for (INT i = 0; i < points.GetSize(); ++i) {
        RouteSketchPoint& record = points.GetData()[i];
        // The cast is there because PLookup is called on a non-const table; the point is merely
        // read. Records whose id is not in the route keep the flags they had, and the result tells
        // whether there were records, not whether they matched.
        if (const TmRoutePoint* point = const_cast<RoutePointTable&>(geometry.points).PLookup(record.elementId))
            record.pointFlags = static_cast<INT>(point->flags & kRouteSketchPointMask);
    }
    return points.GetSize() > 0;
}

bool TmRouteManager::SetSketchGate(IUnknown* gate) {
    // The old gate is released before the new one is taken. Passing null leaves no gate, after
    // which SyncSketchPoints returns false.
    sketchGate.Release();
    sketchGate = gate;
    return gate != nullptr;
}

bool TmRouteManager::SyncSketchPoints(const TrmArray<INT>& pointIds) {
    if (!sketchGate)
        return false;
    TrmArray<RouteSketchPoint> records;
    for (INT i = 0; i < pointIds.GetSize(); ++i) {
        TmRoutePoint point;
        // GetPoint gives world coordinates. Unknown ids are skipped, so the records can be fewer
        // than pointIds and an index in one does not match the other; elementId is what ties them
        // together.
        if (!GetPoint(pointIds.GetData()[i], point))
            continue;
        RouteSketchPoint record;
        record.elementId = point.id;
        record.sketchIdA = point.sketchIdA;
        record.sketchIdB = point.sketchIdB;
        TmGePoint3d position = point.Position();
        record.position = TmGePoint3d(position.x * kHostSketchScale, position.y * kHostSketchScale,
                                      position.z * kHostSketchScale);
        records.Add(record);
    }
    INT count = 0;
    // A negative result means failure, and the sketch ids of the route are then left as they were.
    if (sketchGate->applyPoints(header.objectId, records, count) < 0)
        return false;
    for (INT i = 0; count > 0 && i < records.GetSize(); ++i) {
        const RouteSketchPoint& record = records.GetData()[i];
        // The gate may fill in new sketch ids; these are copied back just for records it has
        // flagged. With a count of 0 the loop does not start.
        if (record.flags & kSketchItemIdsChanged)
            SetPointSketchIds(record.elementId, record.sketchIdA, record.sketchIdB);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Part records by point

bool TmRouteManager::AddPartData(INT pointId, const RoutePartData& data) {
    // An existing record for the point is replaced. The point id is not looked up in the route,
    // and the change does not enter the transaction's records.
    references.partData.SetAt(pointId, data);
    return true;
}

bool TmRouteManager::GetPartData(INT pointId, RoutePartData& data) {
    return references.partData.Lookup(pointId, data);
}

bool TmRouteManager::SetPartData(INT pointId, const RoutePartData& data) {
    // Requires a record to be there already and returns false otherwise; use AddPartData to create
    // one.
    return ReplaceRecord(references.partData, pointId, data);
}

bool TmRouteManager::RemovePartData(INT pointId) {
    return references.partData.RemoveKey(pointId);
}

bool TmRouteManager::AddPartLink(INT pointId, const RoutePartLink& link) {
    references.partLinks.SetAt(pointId, link);
    return true;
}

bool TmRouteManager::GetPartLink(INT pointId, RoutePartLink& link) {
    return references.partLinks.Lookup(pointId, link);
}

bool TmRouteManager::SetPartLink(INT pointId, const RoutePartLink& link) {
    // Part links follow the rule of part data: this call changes an existing link, and AddPartLink
    // is what creates one.
    return ReplaceRecord(references.partLinks, pointId, link);
}

bool TmRouteManager::RemovePartLink(INT pointId) {
    return references.partLinks.RemoveKey(pointId);
}
