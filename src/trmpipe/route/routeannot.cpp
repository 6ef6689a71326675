// Connection links and the queries of a route's parts: links from route ends to equipment are
// checked when a route is loaded, and the piping command asks for the route's part objects and
// whether it has parts or tubes.
#include "routemgr.h"

#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

// The equipment's connection point that a link names: "WP" and the work point's number, which
// counts from 11 for the connections of pipeline kinds 5 and 6.
TrmStringW ConnectionPointName(const RouteConnectionLink& link, INT pipelineKind) {
    const bool shifted = (pipelineKind == 5 || pipelineKind == 6) && link.kind >= 2 && link.kind <= 6;
    TrmStringW name;
    name.Format(u"WP%d", (shifted ? 11 : 1) + link.connectionIndex);
    return name;
}

// Part scripts declare their connection points as work points: a point with its direction.
bool IsConnectionPoint(const TmParamItem& item) {
    return item.kind == kTmParamPointVector || item.kind == kTmParamPoint;
}

bool ZeroOrParallel(const TmGeVector3d& a, const TmGeVector3d& b) {
    return a.isZeroLength() || b.isZeroLength() || a.isParallelTo(b);
}

}  // namespace

double TmRouteManager::GetConnectionTolerance() const {
    return 2.0 * settings.GetMainSize();
}

// A link stays while its equipment is there, its connection point lies at the route point, and a
// route end's line runs along the connection's axis.
bool TmRouteManager::LinkStillHolds(const RouteConnectionLink& link, const TmRoutePoint& point) const {
    if (point.startingSegments.GetSize() + point.endingSegments.GetSize() > 1 || !gpTmObjManager)
        return false;
    auto* equipment = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(link.objectId));
    TmParamList parameters;
    TmParamItem connection;
    if (!equipment || equipment->getParameters(parameters, 0) < 0 ||
        !parameters.Find(ConnectionPointName(link, settings.kind), connection) || !IsConnectionPoint(connection))
        return false;
    TmGePoint3d position = point.Position();
    TransformPointCopy(position, kRouteToWorld);
    if (IsGreaterTol(connection.point.distanceTo(position), GetConnectionTolerance(), 1e-4))
        return false;
    const TrmArray<INT>& own = point.startingSegments.GetSize() ? point.startingSegments : point.endingSegments;
    TmRouteSegment segment;
    if (own.GetSize() == 0)
        return true;
    if (!GetSegment(own.ElementAt(0), segment) || !segment.geometry.AsLineSeg())
        return false;
    const TmGeLineSeg3d& line = *segment.geometry.AsLineSeg();
    return (line.endPoint() - line.startPoint()).isParallelTo(connection.vector) &&
           ZeroOrParallel(connection.point - line.startPoint(), connection.point - line.endPoint());
}

bool TmRouteManager::TouchedLinkHolds(const RouteConnectionLink& link) const {
    const TmRoutePoint* point = FindPoint(link.pointId);
    return point && (point->flags & kRoutePointCheckLink) && LinkStillHolds(link, *point);
}

// The parts placed at a linked route end are the route's and go with its other parts or with the
// link; the equipment the end is linked to was there before the route and stays.
void TmRouteManager::RemoveLinkAccessories(RouteConnectionLink& link) {
    TrmArray<RouteObjectEntry>& accessories = link.port.attachedObjects;
    for (INT i = 0; i < accessories.GetSize(); ++i) {
        const trmWorkID& id = accessories.GetAt(i).objectId;
        if (gpTmObjManager && !id.IsNull() && gpTmObjManager->getObject(id))
            gpTmObjManager->removeObject(id);
    }
    accessories.RemoveAll();
    link.port.tubeObjectId = trmWorkID();
}

void TmRouteManager::RemoveAccessoriesOfGoneLinks() {
    for (INT i = 0; i < m_linksToGoneEquipment.GetSize(); ++i)
        RemoveLinkAccessories(m_linksToGoneEquipment.ElementAt(i));
    m_linksToGoneEquipment.RemoveAll();
}

// A link that no longer holds leaves a plain route end: the parts that joined the route to the
// equipment go with it, so that the end takes the fittings of any other end.
bool TmRouteManager::CheckConnectionLinks() {
    RemoveAccessoriesOfGoneLinks();
    geometry.points.ForEachToWrite([&](INT id, TmRoutePoint& point) {
        if (!(point.flags & kRoutePointCheckLink))
            return;
        RouteConnectionLink probe;
        probe.pointId = id;
        INT index = -1;
        if (references.links.Find(probe, index) && LinkStillHolds(references.links.ElementAt(index), point))
            return;
        if (index >= 0) {
            RemoveLinkAccessories(references.links.ElementAt(index));
            references.links.RemoveAt(index);
        }
        point.flags &= ~kRoutePointCheckLink;
    });
    return true;
}

bool TmRouteManager::CollectPartObjects(trmWorkIDArray& objectIds) const {
    objectIds.RemoveAll();
    const auto take = [&](const trmWorkID& id) {
        if (!id.IsNull())
            objectIds.Add(id);
    };
    ForEachEntry(references.fittings, [&](INT, const FittingPlacement& placement) {
        take(placement.objectId);
        for (const RoutePort& port : placement.ports) {
            for (INT i = 0; i < port.attachedObjects.GetSize(); ++i)
                take(port.attachedObjects.ElementAt(i).objectId);
        }
    });
    ForEachEntry(references.bends, [&](INT, const AssembledBendSettings& bend) {
        for (INT i = 0; i < std::min(bend.sectionCount, bend.sections.GetSize()); ++i)
            take(bend.sections.ElementAt(i).partId);
    });
    ForEachEntry(references.partPlacements, [&](INT, const RoutePartPlacement& fitting) {
        take(fitting.placement.objectIds[1]);
        for (const trmWorkIDArray* list : {&fitting.placement.idList0, &fitting.placement.idList1}) {
            for (INT i = 0; i < list->GetSize(); ++i)
                take(list->GetAt(i));
        }
        take(fitting.placement.baseObjectId);
    });
    ForEachEntry(references.tubes, [&](const TrmStringW&, const RouteTube& tube) { take(tube.objectId); });
    return objectIds.GetSize() > 0;
}

bool TmRouteManager::HasReferences() const {
    return !references.parts.IsEmpty();
}

// Answers whether the route has tubes: the callers that ask it before building read it so.
bool TmRouteManager::HasLinks() const {
    return !references.tubes.IsEmpty();
}

namespace {

PipelineParamSet* FindParamSet(PipelineSettings& settings, double diameter, INT kind) {
    for (INT i = 0; i < settings.paramSets.GetSize(); ++i) {
        PipelineParamTable& table = settings.paramSets.ElementAt(i);
        if (table.kind != kind)
            continue;
        for (INT j = 0; j < table.sets.GetSize(); ++j) {
            if (table.sets.ElementAt(j).diameter == diameter)
                return &table.sets.ElementAt(j);
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace

bool TmRouteManager::LoadPipelineParameters(double diameter, INT kind, ITmIfaceEB98CA4F* part,
                                            TmParamList& target) {
    if (!part)
        return false;
    PipelineParamSet* set = FindParamSet(settings, diameter, kind);
    if (!set || !set->data || set->data->isEmpty())
        return false;
    bool loaded = false;
    do {
        if (FAILED(set->data->seek(0, kTrmSeekStart)))
            ERRBREAK;
        if (FAILED(part->load(set->data)))
            ERRBREAK;
        if (FAILED(part->getParameters(target, 1)))
            ERRBREAK;
        loaded = true;
    } while (false);
    // A set that cannot be read is fetched from the database next time.
    if (!loaded)
        set->data.Release();
    return loaded;
}

void TmRouteManager::CachePipelineParameters(double diameter, INT kind, ITrmStream* data) {
    if (PipelineParamSet* cached = FindParamSet(settings, diameter, kind)) {
        cached->data = data;
        return;
    }
    TrmArray<PipelineParamTable>& tables = settings.paramSets;
    INT table = 0;
    while (table < tables.GetSize() && tables.GetAt(table).kind != kind)
        ++table;
    if (table == tables.GetSize()) {
        PipelineParamTable added;
        added.kind = kind;
        table = tables.Add(added);
    }
    PipelineParamSet set;
    set.diameter = diameter;
    set.data = data;
    tables.ElementAt(table).sets.Add(set);
}

bool TmRouteManager::ResetPendingLists(IdListPair& lists) {
    lists.first.RemoveAll();
    lists.second.RemoveAll();
    header.state &= ~0x40000000u;
    return true;
}
