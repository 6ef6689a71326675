// The host's "update" on an Inventor-type host: every route of the active document is loaded,
// and the host constraints of its fittings and tubes that the host no longer holds are built
// again; a route whose constraints changed gets its model stream back.
#include "routesink.h"

#include "route/routecheck.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"
#include "tmtyp/stream.h"
#include "tmtyp/threed.h"

namespace {

void TraceContinue(INT line) {
    TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, line);
}

bool AllConfirmed(IRouteSketchGate& gate, const trmWorkIDArray& constraints) {
    if (constraints.GetSize() == 0)
        return false;
    for (INT i = 0; i < constraints.GetSize(); ++i) {
        if (!gate.testConstraint(constraints.ElementAt(i)))
            return false;
    }
    return true;
}

// The constraints the host still holds of a lost set go with it: the set is built whole again.
void DropConstraints(IRouteSketchGate& gate, trmWorkIDArray& constraints) {
    if (constraints.GetSize() > 0)
        gate.deleteConstraints(constraints);
    constraints.RemoveAll();
}

RouteSketchSegment SketchSegment(const TmRouteSegment& segment) {
    RouteSketchSegment record;
    record.elementId = segment.id;
    record.sketchIdA = segment.sketchIdA;
    record.sketchIdB = segment.sketchIdB;
    record.geometry = segment.geometry;
    record.startPointId = segment.startPointId;
    record.endPointId = segment.endPointId;
    return record;
}

RouteSketchPoint SketchPoint(const TmRoutePoint& point, const TmRouteSegment& first, const TmRouteSegment& last) {
    RouteSketchPoint record;
    record.elementId = point.id;
    record.sketchIdA = point.sketchIdA;
    record.sketchIdB = point.sketchIdB;
    record.position = point.Position();
    for (const TmRouteSegment* segment : {&first, &last}) {
        if (segment->startPointId == point.id)
            record.startingSegments.Add(segment->id);
        if (segment->endPointId == point.id)
            record.endingSegments.Add(segment->id);
    }
    return record;
}

// One route of the document, loaded into a command of its own (not run).
class RouteConstraintRestorer {
public:
    explicit RouteConstraintRestorer(ITmRouteEntity& entity) : m_entity(entity) {}

    HRESULT Load();
    bool RestorePart(const RoutePartRef& part);
    bool RestoreTube(const trmWorkID& tubeId);
    HRESULT StoreModel();
    bool HasSketch() { return !Route().GetHeader().objectId.IsNull() && Route().GetSketchGate(); }
    TmRouteManager& Route() { return m_command.Route(); }

private:
    ITmRouteEntity& m_entity;
    trmCmdPiping m_command;
};

// The streams go straight into the route model: the command's own load would ask the user about
// a sketch it cannot find, and nothing here is shown. The references go before the model, as
// the command loads them.
HRESULT RouteConstraintRestorer::Load() {
    IRouteSketchGate* gate = nullptr;
    if (gp3dSite && SUCCEEDED(gp3dSite->getGeneratedBody(&gate)) && gate) {
        Route().SetSketchGate(gate);
        gate->Release();
    }
    TmStreamHolder header, geometry, settings, model, references;
    m_entity.GetHeaderStream(header);
    m_entity.GetGeometryStream(geometry);
    m_entity.GetSettingsStream(settings);
    m_entity.GetModelStream(model);
    m_entity.GetReferencesStream(references);
    ROUTE_CHECK(Route().LoadHeader(header));
    ROUTE_CHECK(Route().LoadGeometry(geometry));
    ROUTE_CHECK(Route().LoadSettings(settings));
    ROUTE_CHECK(Route().LoadReferences(references));
    ROUTE_CHECK(Route().LoadModel(model));
    // The parts that a sectioned bend's occurrences show, asked of the host again.
    m_command.RegisterBendPieces();
    return S_OK;
}

bool RouteConstraintRestorer::RestorePart(const RoutePartRef& part) {
    IRouteSketchGate& gate = *Route().GetSketchGate();
    FittingPlacement placement;
    if (!Route().GetFittingPlacement(part.pointId, placement) || AllConfirmed(gate, placement.objectIds))
        return false;
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!Route().GetPointWithSegments(part.pointId, point, segments))
        return false;
    TrmArray<RouteSketchSegment> records;
    for (INT i = 0; i < segments.GetSize(); ++i)
        records.Add(SketchSegment(segments.ElementAt(i)));
    DropConstraints(gate, placement.objectIds);
    if (FAILED(gate.buildFittingConstraints(placement.objectId, part.pointId, Route().GetHeader().objectId, records,
                                            placement.objectIds))) {
        TraceContinue(__LINE__);
        return false;
    }
    return Route().SetFittingPlacement(part.pointId, placement);
}

bool RouteConstraintRestorer::RestoreTube(const trmWorkID& tubeId) {
    IRouteSketchGate& gate = *Route().GetSketchGate();
    TrmStringW key;
    RouteTube tube;
    if (!Route().GetTubeKey(tubeId, key) || !Route().GetTube(key, tube) || tube.path.segmentIds.GetSize() == 0)
        return false;
    Route().SyncSketchPoints(tube.path.pointIds);
    TmRouteSegment first, last;
    TmRoutePoint start, end;
    const TrmArray<INT>& segmentIds = tube.path.segmentIds;
    const TrmArray<INT>& pointIds = tube.path.pointIds;
    if (pointIds.GetSize() == 0 || !Route().GetSegment(segmentIds.ElementAt(0), first) ||
        !Route().GetSegment(segmentIds.ElementAt(segmentIds.GetSize() - 1), last) || !Route().GetPoint(pointIds.ElementAt(0), start) ||
        !Route().GetPoint(pointIds.ElementAt(pointIds.GetSize() - 1), end))
        return false;
    if (AllConfirmed(gate, tube.partIds))
        return false;
    TrmArray<RouteSketchSegment> segments;
    segments.Add(SketchSegment(first));
    segments.Add(SketchSegment(last));
    TrmArray<RouteSketchPoint> points;
    points.Add(SketchPoint(start, first, last));
    points.Add(SketchPoint(end, first, last));
    DropConstraints(gate, tube.partIds);
    if (FAILED(gate.buildTubeConstraints(tube.objectId, Route().GetHeader().objectId, segments, points, tube.partIds))) {
        TraceContinue(__LINE__);
        return false;
    }
    return Route().SetTubeByKey(key, tube);
}

HRESULT RouteConstraintRestorer::StoreModel() {
    ITrmStream* created = nullptr;
    ROUTE_CHECK(trmCreateStream(&created, 0));
    TmStreamHolder model;
    model = created;
    created->Release();
    // The model written names no link to erased equipment: the parts placed at such a link go
    // now, or nothing would ever name them again.
    Route().RemoveAccessoriesOfGoneLinks();
    ROUTE_CHECK(Route().SaveModel(model));
    ROUTE_CHECK(m_entity.SetModelStream(model));
    TComQIPtr<ITmObject> object(static_cast<IUnknown*>(&m_entity));
    if (object && gpTmObjManager)
        gpTmObjManager->updateObject(object, 0);
    return S_OK;
}

void RestoreRoute(ITmRouteEntity& entity) {
    RouteConstraintRestorer restorer(entity);
    if (FAILED(restorer.Load())) {
        TraceContinue(__LINE__);
        return;
    }
    if (!restorer.HasSketch())
        return;
    TrmArray<RoutePartRef> parts;
    trmWorkIDArray tubes;
    restorer.Route().ListParts(parts);
    restorer.Route().ListTubeObjects(tubes);
    bool changed = false;
    for (INT i = 0; i < parts.GetSize(); ++i)
        changed = restorer.RestorePart(parts.ElementAt(i)) || changed;
    for (INT i = 0; i < tubes.GetSize(); ++i)
        changed = restorer.RestoreTube(tubes.ElementAt(i)) || changed;
    if (changed && FAILED(restorer.StoreModel()))
        TraceContinue(__LINE__);
}

}  // namespace

INT RestoreRouteConstraints() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document)
        return 1;
    DocViewRequest query(kDocViewDocument, CLSID_TmRouteEntity);
    query.objectIds.Add(document->getWorkID());
    trmWorkIDArray routes;
    gpTmObjManager->getObjectsByClass(query, routes);
    for (INT i = 0; i < routes.GetSize(); ++i) {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routes.ElementAt(i))));
        if (entity)
            RestoreRoute(*entity);
    }
    return 0;
}
