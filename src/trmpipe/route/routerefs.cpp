// Route part references: the part set of a route, the fitting placements, assembled bends, tube
// joints and work-plane fittings at its points, the fitting ports and the tubes with their runs,
// and the removal cascades between them.
#include "routemgr.h"

#include <algorithm>

#include "tmtyp/objmanager.h"

namespace {

// Scans all of b's ids for each id of a, so neither list has to be sorted. Paths {3, 7} and {7, 9}
// match at the second id of a; an empty path shares nothing with any other.
bool SharesSegment(const RoutePath& a, const RoutePath& b) {
    const INT* first = b.segmentIds.GetData();
    const INT* last = first + b.segmentIds.GetSize();
    for (INT i = 0; i < a.segmentIds.GetSize(); ++i) {
        if (std::find(first, last, a.segmentIds.GetAt(i)) != last)
            return true;
    }
    return false;
}

// A null id or a document without its object manager makes this a no-op, which is why callers here
// pass ids on without testing them first.
void RemoveFromDocument(const trmWorkID& id) {
    if (!id.IsNull() && gpTmObjManager)
        gpTmObjManager->removeObject(id);
}

// Empties the list once the objects are gone, so a second call on the same port finds nothing to
// remove. The port's tubeObjectId is left as it is; the tube is the caller's business.
void RemoveAttachedObjects(RoutePort& port) {
    for (INT i = 0; i < port.attachedObjects.GetSize(); ++i)
        RemoveFromDocument(port.attachedObjects.GetData()[i].objectId);
    port.attachedObjects.RemoveAll();
}

// Copies the record kept under the point; false when there is none.
template <class Table, class Record>
bool CopyRecord(const Table& table, INT pointId, Record& record) {
    const Record* stored = const_cast<Table&>(table).PLookup(pointId);
    if (!stored)
        return false;
    // The caller gets its own record to work on. Changes to it reach the table only through the
    // matching Set method.
    record = *stored;
    return true;
}

// Replaces a record only where one already stands: an unknown point gives false and nothing is
// added, unlike the Add methods. The record goes under the pointId passed in, whatever point id it
// carries itself.
template <class Table, class Record>
bool OverwriteRecord(Table& table, INT pointId, const Record& record) {
    Record* stored = table.PLookup(pointId);
    if (!stored)
        return false;
    *stored = record;
    return true;
}

// What the index of the tubes by segment must always agree with: a walk over every tube.
void ScanTubesBySegments(const RouteTubeTable& tubes, const TrmArray<INT>& segmentIds, TrmArray<TrmStringW>& keys) {
    // The halving search needs the ids sorted; callers pass them in the order they collected.
    TrmArray<INT> sorted(segmentIds);
    INT* first = sorted.GetData();
    // The comma expression sorts first and then yields the end of the range, so std::unique sees
    // sorted ids. For {5, 2, 5} the sort gives {2, 5, 5} and last ends up just past {2, 5}.
    INT* last = std::unique(first, (std::sort(first, first + sorted.GetSize()), first + sorted.GetSize()));
    ForEachEntry(tubes, [&](const TrmStringW& key, const RouteTube& tube) {
        const TrmArray<INT>& path = tube.path.segmentIds;
        for (INT i = 0; i < path.GetSize(); ++i) {
            // One shared segment is enough, so the lambda returns at the first hit and goes on to
            // the next tube.
            if (std::binary_search(first, last, path.GetData()[i])) {
                keys.AddUnique(key);
                return;
            }
        }
    });
}

// Order counts: {A, B} and {B, A} are different here. The sizes are compared first because
// std::equal reads as many entries from b as a has.
bool SameKeys(const TrmArray<TrmStringW>& a, const TrmArray<TrmStringW>& b) {
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Part set

bool TmRouteManager::AddPart(const RoutePartRef& part) {
    references.parts.SetAt(part.objectId, part);
    return true;
}

bool TmRouteManager::LookupPart(const trmWorkID& objectId, RoutePartRef& part) const {
    return const_cast<RouteReferences&>(references).parts.Lookup(objectId, part);
}

// Reports true even for an id the part set does not hold, and the document object is removed in
// that case too. A null id removes nothing from the document.
bool TmRouteManager::ErasePart(const trmWorkID& objectId) {
    references.parts.RemoveKey(objectId);
    RemoveFromDocument(objectId);
    return true;
}

// The caller's list is emptied first; false means that the route has no parts, not that the call
// failed.
bool TmRouteManager::ListParts(trmWorkIDArray& objectIds) const {
    objectIds.RemoveAll();
    ForEachEntry(references.parts, [&](const trmWorkID& id, const RoutePartRef&) { objectIds.Add(id); });
    return objectIds.GetSize() > 0;
}

bool TmRouteManager::ListParts(TrmArray<RoutePartRef>& parts) const {
    parts.RemoveAll();
    ForEachEntry(references.parts, [&](const trmWorkID&, const RoutePartRef& part) { parts.Add(part); });
    return parts.GetSize() > 0;
}

bool TmRouteManager::ClearPointPartBits() {
    geometry.points.ForEachToWrite([&](INT, TmRoutePoint& point) {
        // The bits are dropped before RebuildMarker runs, so the marker is rebuilt from a point
        // that no longer carries them.
        point.flags &= ~kRouteSketchPointMask;
        RebuildMarker(point);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Records at points

INT TmRouteManager::PlacementPortCount(const FittingPlacement& placement) const {
    // Categories that are not pass-through use every slot. For the others the catalogue's count is
    // capped at kFittingPortSlots, which keeps the loops over ports[] inside the array.
    if (!IsPassThroughCategory(catalogue, placement.category))
        return kFittingPortSlots;
    return std::min(FittingPortCount(catalogue, placement.category), kFittingPortSlots);
}

// Converts in place, so each record must go through exactly once per crossing: the tables hold
// ports in route coordinates, while callers of the Get methods receive world coordinates. Ports
// past the placement's count are left untouched.
void TmRouteManager::ConvertPorts(FittingPlacement& placement, INT direction) const {
    const INT count = PlacementPortCount(placement);
    for (INT i = 0; i < count; ++i) {
        TransformPointCopy(placement.ports[i].position, direction);
        TransformVector(placement.ports[i].direction, direction);
    }
}

// A fitting placed at a point takes the place of the one the host erased there.
bool TmRouteManager::AddFittingPlacement(FittingPlacement& placement) {
    // This changes the caller's own object: after the call its ports are in route coordinates, and
    // adding the same object again would convert them a second time.
    ConvertPorts(placement, kWorldToRoute);
    references.fittings.SetAt(placement.pointId, placement);
    references.erasedFittings.RemoveKey(placement.pointId);
    return true;
}

// Only the copy is turned into world coordinates; the stored record stays in route coordinates.
// With no fitting at the point, the output is left unchanged.
bool TmRouteManager::GetFittingPlacement(INT pointId, FittingPlacement& placement) const {
    if (!CopyRecord(references.fittings, pointId, placement))
        return false;
    ConvertPorts(placement, kRouteToWorld);
    return true;
}

bool TmRouteManager::GetErasedFittingPlacement(INT pointId, FittingPlacement& placement) const {
    if (!CopyRecord(references.erasedFittings, pointId, placement))
        return false;
    ConvertPorts(placement, kRouteToWorld);
    return true;
}

bool TmRouteManager::SetFittingPlacement(INT pointId, const FittingPlacement& placement) {
    FittingPlacement* stored = references.fittings.PLookup(pointId);
    if (!stored)
        return false;
    *stored = placement;
    // The stored record is converted rather than the argument, so the caller's placement keeps its
    // world coordinates, unlike in AddFittingPlacement.
    ConvertPorts(*stored, kWorldToRoute);
    return true;
}

bool TmRouteManager::AddAssembledBend(const AssembledBendSettings& bend) {
    references.bends.SetAt(bend.pointId, bend);
    return true;
}

bool TmRouteManager::GetAssembledBend(INT pointId, AssembledBendSettings& bend) const {
    return CopyRecord(references.bends, pointId, bend);
}

bool TmRouteManager::SetAssembledBend(INT pointId, const AssembledBendSettings& bend) {
    return OverwriteRecord(references.bends, pointId, bend);
}

// The bend's parts leave the document and the route's part set: a section is known there by its
// occurrence and by the part the occurrence shows.
bool TmRouteManager::RemoveAssembledBend(INT pointId) {
    AssembledBendSettings* bend = references.bends.PLookup(pointId);
    if (!bend)
        return false;
    // The smaller of the two counts bounds the loop: a sectionCount of 5 with 3 stored sections
    // handles 3 pieces, and a sectionCount of 2 with 4 stored handles 2.
    const INT pieces = std::min(bend->sectionCount, bend->sections.GetSize());
    for (INT i = 0; i < pieces; ++i) {
        const BendPiece& piece = bend->sections.GetData()[i];
        RemoveFromDocument(piece.partId);
        references.parts.RemoveKey(piece.partId);
        references.parts.RemoveKey(piece.secondId);
    }
    RemoveFromDocument(bend->partId);
    references.parts.RemoveKey(bend->partId);
    // The record goes last because bend points into this table and is read up to the line above.
    references.bends.RemoveKey(pointId);
    return true;
}

bool TmRouteManager::AddTubeJoint(const TubeJointParams& joint) {
    references.joints.SetAt(joint.pointId, joint);
    return true;
}

bool TmRouteManager::GetTubeJoint(INT pointId, TubeJointParams& joint) const {
    return CopyRecord(references.joints, pointId, joint);
}

bool TmRouteManager::SetTubeJoint(INT pointId, const TubeJointParams& joint) {
    return OverwriteRecord(references.joints, pointId, joint);
}

bool TmRouteManager::RemoveTubeJoint(INT pointId) {
    TubeJointParams* joint = references.joints.PLookup(pointId);
    if (!joint)
        return false;
    // The joint pointer refers to the table's own record, so the part id has to be used before the
    // key is removed.
    RemoveFromDocument(joint->partId);
    references.joints.RemoveKey(pointId);
    return true;
}

bool TmRouteManager::AddPlaneFitting(const RoutePartPlacement& fitting) {
    // The table is keyed by locationA, so that is the value the other plane fitting methods expect
    // as pointId.
    references.partPlacements.SetAt(fitting.locationA, fitting);
    return true;
}

bool TmRouteManager::GetPlaneFitting(INT pointId, RoutePartPlacement& fitting) const {
    return CopyRecord(references.partPlacements, pointId, fitting);
}

bool TmRouteManager::SetPlaneFitting(INT pointId, const RoutePartPlacement& fitting) {
    return OverwriteRecord(references.partPlacements, pointId, fitting);
}

bool TmRouteManager::RemovePlaneFitting(INT pointId) {
    RoutePartPlacement fitting;
    if (!GetPlaneFitting(pointId, fitting))
        return false;
    const PartPlacement& placement = fitting.placement;
    // The two main objects leave both the part set and the document through ErasePart, whereas the
    // objects in the two id lists below are removed from the document only.
    ErasePart(placement.objectIds[0]);
    ErasePart(placement.objectIds[1]);
    for (const trmWorkIDArray* list : {&placement.idList0, &placement.idList1}) {
        for (INT i = 0; i < list->GetSize(); ++i)
            RemoveFromDocument(list->GetData()[i]);
    }
    references.partPlacements.RemoveKey(pointId);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fitting ports

bool TmRouteManager::ClearFittingPorts(INT pointId) {
    // A pointId of -1 stands for no point and is turned away before the lookup.
    FittingPlacement* placement = pointId == -1 ? nullptr : references.fittings.PLookup(pointId);
    if (!placement)
        return false;
    const INT count = PlacementPortCount(*placement);
    for (INT i = 0; i < count; ++i) {
        RemoveAttachedObjects(placement->ports[i]);
        // The id is held by value because RemoveTubeOfObject still needs it after syncing the
        // tube's ends, and by then the port's own field may have been cleared. For a port without
        // a tube the call does nothing.
        const trmWorkID tube = placement->ports[i].tubeObjectId;
        RemoveTubeOfObject(tube);
        // Removing the tube may have cleared ports of this very placement: look it up again.
        placement = references.fittings.PLookup(pointId);
        placement->ports[i].tubeObjectId.setNull();
    }
    return true;
}

// The port index is checked against the slots of the array, not against the ports the fitting's
// category uses. The result is true even when the port had nothing attached.
bool TmRouteManager::ClearPortObjects(INT pointId, INT port) {
    if (pointId == -1 || port < 0 || port >= kFittingPortSlots)
        return false;
    FittingPlacement* placement = references.fittings.PLookup(pointId);
    if (!placement)
        return false;
    RemoveAttachedObjects(placement->ports[port]);
    return true;
}

// The port at the tube's other end is left without the tube's accessories; a tube with both
// ends at the point has no other end.
void TmRouteManager::ClearFarPort(INT pointId, const trmWorkID& tubeId) {
    TrmStringW key;
    RouteTube tube;
    // The far end is found through the tube's key and record, so this has to run before the tube
    // is removed; afterwards the lookup fails and the far port keeps its accessories.
    if (!GetTubeKey(tubeId, key) || !GetTube(key, tube))
        return;
    const INT* values = tube.key.values;
    if (values[0] == pointId && values[1] == pointId)
        return;
    // values[0] and values[1] are the end points, values[4] and values[5] the ports at them. With
    // ends 12 and 30 and ports 1 and 0, a call for point 30 clears port 1 at point 12, and a call
    // for point 12 clears port 0 at point 30.
    const bool secondIsHere = values[1] == pointId;
    ClearPortObjects(secondIsHere ? values[0] : values[1], secondIsHere ? values[4] : values[5]);
}

bool TmRouteManager::RemoveFittingPlacement(INT pointId) {
    if (!references.fittings.Contains(pointId))
        return false;
    // Goes through every slot, not just those the category uses. The placement is looked up afresh
    // at each use, because removing a tube can change the tables and a kept pointer might not
    // survive it.
    for (INT i = 0; i < kFittingPortSlots; ++i) {
        const trmWorkID tube = references.fittings.PLookup(pointId)->ports[i].tubeObjectId;
        if (!tube.IsNull()) {
            // The far port comes first, while the tube's key and record can still be found.
            ClearFarPort(pointId, tube);
            RemoveTubeOfObject(tube);
        }
        RemoveAttachedObjects(references.fittings.PLookup(pointId)->ports[i]);
    }
    // Copied out because the record is erased before the document object is removed.
    const trmWorkID fitting = references.fittings.PLookup(pointId)->objectId;
    references.parts.RemoveKey(fitting);
    references.fittings.RemoveKey(pointId);
    RemoveFromDocument(fitting);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tubes

// A tube laid on a run takes the place of the records of erased tubes that shared a segment with it.
bool TmRouteManager::AddTube(const TrmStringW& key, const RouteTube& tube) {
    // Only the tube's record is stored here. The link from object id to key is made by SetTubeKey,
    // and without it RemoveTubeOfObject and ClearFarPort do not find the tube.
    references.tubes.SetAt(key, tube);
    TrmArray<RouteTube>& erased = references.erasedTubes;
    // Runs backwards so that a removal shifts only entries already checked. Going forwards,
    // removing entry 1 would move entry 2 into its place and the loop would step over it.
    for (INT i = erased.GetSize() - 1; i >= 0; --i) {
        if (SharesSegment(erased.ElementAt(i).path, tube.path))
            erased.RemoveAt(i);
    }
    return true;
}

bool TmRouteManager::GetTube(const TrmStringW& key, RouteTube& tube) const {
    return references.tubes.Lookup(key, tube);
}

bool TmRouteManager::HasTube(const TrmStringW& key) const {
    return references.tubes.Contains(key);
}

bool TmRouteManager::SetTubeKey(const trmWorkID& tubeId, const TrmStringW& key) {
    references.tubeKeys.SetAt(tubeId, key);
    return true;
}

bool TmRouteManager::GetTubeKey(const trmWorkID& tubeId, TrmStringW& key) const {
    return const_cast<RouteReferences&>(references).tubeKeys.Lookup(tubeId, key);
}

void TmRouteManager::SyncTubeEnds(const RouteTubeKey& key) {
    TrmArray<INT> ends;
    ends.Add(key.values[0]);
    ends.Add(key.values[1]);
    SyncSketchPoints(ends);
}

// Works from a copy of the record, so the object id and end points stay at hand throughout. An
// unknown key returns false with nothing touched.
bool TmRouteManager::RemoveTube(const TrmStringW& key) {
    RouteTube tube;
    if (!GetTube(key, tube))
        return false;
    references.tubeKeys.RemoveKey(tube.objectId);
    RemoveFromDocument(tube.objectId);
    SyncTubeEnds(tube.key);
    references.tubes.RemoveKey(key);
    return true;
}

// Starts from the object id and needs only the key: the end points are parsed from the key text,
// since the record is already gone by then. If the key does not parse, the ends are not synced,
// but the id still leaves the index.
bool TmRouteManager::RemoveTubeOfObject(const trmWorkID& tubeId) {
    TrmStringW key;
    if (tubeId.IsNull() || !GetTubeKey(tubeId, key))
        return false;
    references.tubes.RemoveKey(key);
    RemoveFromDocument(tubeId);
    RouteTubeKey values;
    if (ParseLinkKey(key, values))
        SyncTubeEnds(values);
    references.tubeKeys.RemoveKey(tubeId);
    return true;
}

// Matches the first end only; FindTubesToPoint covers the second. A tube with both ends at the
// point is found by both.
bool TmRouteManager::FindTubesFromPoint(INT pointId, TrmArray<RouteTube>& tubes) const {
    tubes.RemoveAll();
    ForEachEntry(references.tubes, [&](const TrmStringW&, const RouteTube& tube) {
        if (tube.key.values[0] == pointId)
            tubes.Add(tube);
    });
    return tubes.GetSize() > 0;
}

bool TmRouteManager::FindTubesToPoint(INT pointId, TrmArray<RouteTube>& tubes) const {
    tubes.RemoveAll();
    ForEachEntry(references.tubes, [&](const TrmStringW&, const RouteTube& tube) {
        if (tube.key.values[1] == pointId)
            tubes.Add(tube);
    });
    return tubes.GetSize() > 0;
}

bool TmRouteManager::FindTubesBySegments(const TrmArray<INT>& segmentIds, TrmArray<TrmStringW>& keys) {
    if (segmentIds.GetSize() == 0)
        return false;
    if constexpr (kCheckRouteUpdates) {
        // The scan starts from the keys the caller passed in, as the indexed search does, since
        // this method does not clear them. Both lists must then agree in content and order.
        TrmArray<TrmStringW> scanned(keys);
        ScanTubesBySegments(references.tubes, segmentIds, scanned);
        references.tubes.FindBySegments(segmentIds, keys);
        if (!SameKeys(keys, scanned))
            RouteUpdateMismatch("the tubes found by segments");
    } else {
        references.tubes.FindBySegments(segmentIds, keys);
    }
    return keys.GetSize() > 0;
}

bool TmRouteManager::ListTubeObjects(trmWorkIDArray& objectIds) const {
    objectIds.RemoveAll();
    ForEachEntry(references.tubes, [&](const TrmStringW&, const RouteTube& tube) {
        if (!tube.objectId.IsNull())
            objectIds.Add(tube.objectId);
    });
    return objectIds.GetSize() > 0;
}

// The next segment of a walk through a point that two segments share; -1 elsewhere.
INT TmRouteManager::PassOnSegment(const TmRoutePoint& point, INT from) const {
    // The count must be exactly two: an open end has one segment and a branch has three or more,
    // and the walk cannot choose a way on there.
    if (point.startingSegments.GetSize() + point.endingSegments.GetSize() != 2)
        return -1;
    for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            // Which way the segments are drawn does not matter. Coming from 5, the answer is 8
            // whether the point starts both segments or starts one and ends the other.
            if (list->GetData()[i] != from)
                return list->GetData()[i];
        }
    }
    // Reached when both entries are the segment the walk came from, as when it starts and ends at
    // this point.
    return -1;
}

bool TmRouteManager::RebuildTubePath(RouteTube& tube) const {
    RoutePath& path = tube.path;
    // The old path is dropped before any check, so a false result leaves it empty or partly
    // filled, not as it was.
    path.pointIds.RemoveAll();
    path.segmentIds.RemoveAll();
    const INT* key = tube.key.values;
    if (key[0] == -1 || key[1] == -1 || key[2] == -1 || key[3] == -1)
        return false;
    path.pointIds.Add(key[0]);
    path.segmentIds.Add(key[2]);
    INT pointId = key[0];
    INT segmentId = key[2];
    // A walk never takes more steps than the route has segments.
    for (INT steps = 0; steps <= geometry.segments.GetCount(); ++steps) {
        // The last point is taken from the key. With end points 1 and 4 and end segments 10 and
        // 12, a chain through 11 gives points {1, 2, 3, 4} and segments {10, 11, 12}. A tube on a
        // single segment finishes here on the first step with two points.
        if (segmentId == key[3]) {
            path.pointIds.Add(key[1]);
            return true;
        }
        const TmRouteSegment* segment = FindSegment(segmentId);
        // A segment that is missing or does not touch the current point breaks the chain.
        if (!segment || (segment->startPointId != pointId && segment->endPointId != pointId))
            return false;
        pointId = segment->startPointId == pointId ? segment->endPointId : segment->startPointId;
        const TmRoutePoint* point = FindPoint(pointId);
        if (!point)
            return false;
        path.pointIds.Add(pointId);
        segmentId = PassOnSegment(*point, segmentId);
        // The walk met an open end or a branch before the key's last segment. It still counts as a
        // path: the key's end point closes it unless the walk already stands there, and the
        // segment list stops at the last one walked.
        if (segmentId == -1) {
            if (pointId != key[1])
                path.pointIds.Add(key[1]);
            return true;
        }
        path.segmentIds.Add(segmentId);
    }
    // The walk went round a closed ring without meeting the key's last segment.
    return false;
}
