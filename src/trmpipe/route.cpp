// CTmPipelineCommander: the automation object through which other modules create straight
// pipelines, attach part data to routes, read a route's main values and change a straight
// pipeline's size, position and length. No route stays open between calls.
#include "route.h"

#include <memory>

#include "routeobj.h"
#include "routestart.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"

namespace {

// Serves calls that name a route by id, and calls that ask for a new pipeline. The first kind
// opens the entity, loads its streams into a route manager, edits or reads there, and writes
// results into new streams before the entity gets them. Simple edits use a bare TmRouteManager,
// while removing a part, reading values and resizing go through a piping session that owns the
// manager. Creation touches no entity: it fills the member request and starts the piping command
// with its address. Result 1 means there was nothing to do, and negative results are failures.
constexpr double kSizeTolerance = 1e-4;
constexpr INT kStraightStart = 0;
constexpr INT kStraightEnd = 1;
constexpr INT kStraightSegment = 2;
constexpr INT kNoPipelineKind = 0;
constexpr INT kUnknownPipelineKind = 11;

// True when the value is above the bound by more than the tolerance.
bool Exceeds(double value, double bound) {
    // The bound itself and values up to 0.0001 above it do not count, so against 0.0 a size of
    // 0.00005 is refused and 0.001 passes.
    return value > bound + kSizeTolerance;
}

// Kinds 0 and 11 are refused and every other number passes, so a new kind needs no change here.
bool IsCreatableKind(INT kind) {
    return kind != kNoPipelineKind && kind != kUnknownPipelineKind;
}

// The route entity named by the id; empty (with the report) when there is none.
TComQIPtr<ITmRouteEntity> OpenRoute(const trmWorkID& routeId) {
    // The entity is obtained by querying the found object for ITmRouteEntity. A missing manager,
    // an unknown id and an object of another type therefore all end as the same empty pointer, and
    // callers turn that into E_INVALIDARG.
    TComQIPtr<ITmRouteEntity> entity;
    ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(routeId) : nullptr;
    if (object)
        entity = static_cast<IUnknown*>(object);
    if (!entity)
        RouteObjectFailed(E_INVALIDARG, __LINE__);
    return entity;
}

// The route entity named by the id, with its header and model loaded into `route`; false when
// there is none.
bool OpenHeaderAndModel(const trmWorkID& routeId, TComQIPtr<ITmRouteEntity>& entity, TmRouteManager& route) {
    // Only two of the five streams are loaded, so a route opened this way must be written back
    // with StoreHeaderAndModel. Saving its geometry, settings or references would write parts that
    // were not read.
    entity = OpenRoute(routeId);
    if (!entity)
        return false;
    TmStreamHolder header, model;
    route.LoadHeader(entity->GetHeaderStream(header));
    route.LoadModel(entity->GetModelStream(model));
    return true;
}

// Holds all five streams of an entity for the length of one call. ChangePipelineSize needs them
// beyond the first load: it passes the whole set to LoadRoute, and MovePipeline reloads the
// geometry stream when a move is refused half way.
struct RouteCopies {
    explicit RouteCopies(ITmRouteEntity* entity) {
        entity->GetHeaderStream(header);
        entity->GetGeometryStream(geometry);
        entity->GetSettingsStream(settings);
        entity->GetModelStream(model);
        entity->GetReferencesStream(references);
    }

    TmStreamHolder header, geometry, settings, model, references;
};

// New streams written from the route, handed to the entity only once all of them are written.
struct WrittenRoute {
    // All five streams are created even when the caller fills two or three of them. The ones left
    // unwritten must not be handed to the entity, as they would replace its data with an empty
    // stream.
    TmStreamHolder header = NewRouteStream(), geometry = NewRouteStream(), settings = NewRouteStream(),
                   model = NewRouteStream(), references = NewRouteStream();
    // Filled by SaveGeometry next to the geometry stream. RemoveEndPart and StoreWholeRoute pass
    // it on with SetGeometryArray.
    trmGeomEntArray drawables;
};

// Writes the header, geometry and model of an edited route and hands them to the entity; the
// drawable geometry stays in `written`.
HRESULT StoreEditedRoute(ITmRouteEntity* entity, TmRouteManager& route, WrittenRoute& written) {
    // The three saves stand before the first Set call, so the entity is not changed while a save
    // can still fail. Settings and references are not written here, so an edit that changes them
    // needs StoreWholeRoute.
    ROUTE_OBJECT_CHECK(route.SaveHeader(written.header));
    ROUTE_OBJECT_CHECK(route.SaveGeometry(written.geometry, written.drawables));
    ROUTE_OBJECT_CHECK(route.SaveModel(written.model));
    ROUTE_OBJECT_CHECK(entity->SetHeaderStream(written.header));
    ROUTE_OBJECT_CHECK(entity->SetGeometryStream(written.geometry));
    ROUTE_OBJECT_CHECK(entity->SetModelStream(written.model));
    return S_OK;
}

// The monitor that hosts the entity redraws it.
void UpdateMonitor(ITmRouteEntity* route) {
    // An entity without a monitor is a normal case and is passed over without a report, since the
    // redraw is not part of the stored result.
    TComQIPtr<ITmEntity> entity(static_cast<IUnknown*>(route));
    if (!entity || !entity->monitor())
        return;
    TComQIPtr<IEntityMonitor> monitor(entity->monitor());
    if (monitor)
        monitor->update();
}

// Sets the first three diagonal entries to 0.1, so a coordinate of 250 becomes 25 on each axis.
TmGeMatrix3d SketchScale() {
    TmGeMatrix3d scale;
    for (int i = 0; i < 3; ++i)
        scale.entry[i][i] = 0.1;
    return scale;
}

}  // namespace

CTmPipelineCommander::CTmPipelineCommander() = default;

// Answers its own interface here and leaves every other id to ITmObject. The output is cleared
// first, so the caller does not see an old pointer there.
HRESULT CTmPipelineCommander::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (GuidEquals(iid, IID_ITmPipelineCommander)) {
        *object = static_cast<ITmPipelineCommander*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    return ITmObject::QueryInterface(iid, object);
}

// A create request is refused when a piping command runs: the request would start nothing.
HRESULT CTmPipelineCommander::StartPiping() {
    if (IsPipingCommandRunning())
        return RouteObjectFailed(E_FAIL, __LINE__);
    // The variant carries the address of the member request as an integer, not a copy, and the
    // receiver has to cast it back. Because the request is a member and not a local, the address
    // stays valid after this method returns, for as long as the commander lives.
    RunPipingCommand(TRMVariant(static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(&request))));
    return S_OK;
}

// Refuses bad values before the request is touched. The length must exceed the wall thickness by
// more than the tolerance: with a wall of 5, a length of 5.00005 is refused and 5.001 is accepted.
HRESULT CTmPipelineCommander::NewPipelineFromStream(const PipelineParams& params, const trmWorkID& objectId,
                                                    ITrmStream* stream) {
    if (!stream || !IsCreatableKind(params.kind) || !Exceeds(params.mainSize, 0.0) ||
        !Exceeds(params.wallThickness, 0.0) || !Exceeds(params.length, params.wallThickness))
        return E_INVALIDARG;
    // Starting from a fresh value keeps the stream, object id and parameters of an earlier request
    // out of this one.
    request = PipingStartArgs();
    request.kind = kPipingStraightFromStream;
    request.params = params;
    request.callerObjectId = objectId;
    request.stream = NewRouteStream();
    if (!request.stream)
        return RouteObjectFailed(E_OUTOFMEMORY, __LINE__);
    request.stream->setSize(0);
    // The request gets its own stream filled from the caller's, so the command does not depend on
    // what the caller does with its stream later.
    ROUTE_OBJECT_CHECK(stream->copyTo(request.stream));
    // Writing leaves the position behind the last byte, so it goes back to the start for the
    // command to read the data.
    request.stream->seek(0, kTrmSeekStart);
    return StartPiping();
}

// The length is not checked here, unlike in NewPipelineFromStream. The request carries neither a
// stream nor a caller object id, and its kind tells the command which of the two forms it
// received.
HRESULT CTmPipelineCommander::NewPipeline(const PipelineParams& params) {
    if (!IsCreatableKind(params.kind) || !Exceeds(params.mainSize, 0.0) || !Exceeds(params.wallThickness, 0.0))
        return E_INVALIDARG;
    request = PipingStartArgs();
    request.kind = kPipingNewFromParams;
    request.params = params;
    return StartPiping();
}

// Updates the part record of a point or adds one. Only the header and model are loaded and stored,
// so geometry, settings and references stay as they were in the entity.
HRESULT CTmPipelineCommander::SetEndPartData(const trmWorkID& routeId, INT dataValue, const trmWorkID& partId,
                                             const trmWorkID& linkedId, INT pointId, INT segmentId,
                                             const trmWorkID& extraId, TmStreamHolder stream) {
    TComQIPtr<ITmRouteEntity> entity;
    TmRouteManager route;
    if (!OpenHeaderAndModel(routeId, entity, route))
        return E_INVALIDARG;
    RoutePartData data;
    // For a record that already exists only the part id and the stream are replaced. The data
    // value, linked id, segment id and extra id passed by the caller are ignored, and the stored
    // ones are kept.
    if (route.GetPartData(pointId, data)) {
        data.partId = partId;
        data.data = stream;
        route.SetPartData(pointId, data);
    } else {
        data.dataValue = dataValue;
        data.partId = partId;
        data.linkedId = linkedId;
        data.pointId = pointId;
        data.segmentId = segmentId;
        data.extraId = extraId;
        data.data = stream;
        route.AddPartData(pointId, data);
    }
    return StoreHeaderAndModel(entity, route);
}

// Works like SetEndPartData but on the link records of points. In an existing link the linked id
// and the stream are replaced, while the part id, link value and extra id passed in take effect
// only when the link is new.
HRESULT CTmPipelineCommander::SetPointPartLink(const trmWorkID& routeId, INT pointId, const trmWorkID& partId,
                                               INT linkValue, const trmWorkID& linkedId, const trmWorkID& extraId,
                                               TmStreamHolder stream) {
    TComQIPtr<ITmRouteEntity> entity;
    TmRouteManager route;
    if (!OpenHeaderAndModel(routeId, entity, route))
        return E_INVALIDARG;
    RoutePartLink link;
    if (route.GetPartLink(pointId, link)) {
        link.linkedId = linkedId;
        link.data = stream;
        route.SetPartLink(pointId, link);
    } else {
        link.pointId = pointId;
        link.partId = partId;
        link.linkValue = linkValue;
        link.linkedId = linkedId;
        link.extraId = extraId;
        link.data = stream;
        route.AddPartLink(pointId, link);
    }
    return StoreHeaderAndModel(entity, route);
}

HRESULT CTmPipelineCommander::StoreHeaderAndModel(ITmRouteEntity* entity, TmRouteManager& route) {
    WrittenRoute written;
    ROUTE_OBJECT_CHECK(route.SaveHeader(written.header));
    // The status is kept instead of being reduced to S_OK, so a success code other than S_OK from
    // SaveModel reaches the caller of SetEndPartData or SetPointPartLink.
    const HRESULT modelStatus = route.SaveModel(written.model);
    if (modelStatus < 0)
        return RouteObjectFailed(modelStatus, __LINE__);
    ROUTE_OBJECT_CHECK(entity->SetHeaderStream(written.header));
    ROUTE_OBJECT_CHECK(entity->SetModelStream(written.model));
    return modelStatus;
}

// Loads the header, geometry and model because StoreEditedRoute writes back exactly these three.
// Geometry is needed here, unlike when a link is set, since the point itself changes too.
HRESULT CTmPipelineCommander::ClearPointPartLink(const trmWorkID& routeId, INT pointId) {
    TComQIPtr<ITmRouteEntity> entity = OpenRoute(routeId);
    if (!entity)
        return E_INVALIDARG;
    TmRouteManager route;
    const RouteCopies copies(entity);
    route.LoadHeader(copies.header);
    route.LoadGeometry(copies.geometry);
    route.LoadModel(copies.model);
    route.RemovePartLink(pointId);
    TmRoutePoint point;
    if (route.GetPoint(pointId, point)) {
        // The link record and the flag on the point describe the same fact and must go together.
        // When the point is not found, the removal of the link is still stored.
        point.flags &= ~kRoutePointPartLink;
        route.UpdatePoint(pointId, point);
    }
    WrittenRoute written;
    const HRESULT stored = StoreEditedRoute(entity, route, written);
    if (stored < 0)
        return stored;
    UpdateMonitor(entity);
    return S_OK;
}

// Takes the part off a pipe end together with the segment that led to it. A route of one segment
// has nothing left after that, so its objects are erased; a longer route is shortened and stored.
HRESULT CTmPipelineCommander::RemoveEndPart(const trmWorkID& routeId, INT pointId) {
    TComQIPtr<ITmRouteEntity> entity = OpenRoute(routeId);
    if (!entity)
        return E_INVALIDARG;
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    if (!session)
        return RouteObjectFailed(E_FAIL, __LINE__);
    TmRouteManager& route = session->RouteManager();
    const RouteCopies copies(entity);
    route.LoadHeader(copies.header);
    route.LoadGeometry(copies.geometry);
    route.LoadSettings(copies.settings);
    route.LoadReferences(copies.references);
    const HRESULT modelStatus = route.LoadModel(copies.model);
    session->LoadPipelineTables();
    const bool wholeRoute = route.GetGeometry().segments.GetCount() == 1;
    // The sketch lists serve the commit further down, which the branch for a one-segment route
    // does not reach.
    if (!wholeRoute)
        session->PrepareSketchLists(SketchScale());
    RoutePartData data;
    // A point without part data ends the call with 1, before anything is changed or stored.
    if (!route.GetPartData(pointId, data))
        return 1;
    TmRouteSegment segment;
    if (route.GetSegment(data.segmentId, segment)) {
        // The fitting placement goes at the opposite end of the segment. With a segment from point
        // 4 to point 7 and pointId 7, the placement at point 4 is removed.
        route.RemoveFittingPlacement(pointId == segment.startPointId ? segment.endPointId : segment.startPointId);
        TrmArray<INT> segments;
        segments.Add(segment.id);
        TrmArray<TrmStringW> tubes;
        // Tubes are looked up by segment id, so this must come before EraseSegment takes the
        // segment away.
        route.FindTubesBySegments(segments, tubes);
        for (INT i = 0; i < tubes.GetSize(); ++i)
            route.RemoveTube(tubes.GetAt(i));
    }
    if (wholeRoute) {
        // The id is read before anything is erased, because it is needed to erase the header
        // object. The entity pointer is released first, so that this method holds no reference to
        // the object it is about to erase.
        const trmWorkID headerObject = route.GetHeader().objectId;
        entity.Release();
        gpTmObjManager->eraseObjectById(headerObject);
        gpTmObjManager->eraseObjectById(routeId);
        return modelStatus;
    }
    // The local copy in data still supplies the segment id after the record is gone. The segment
    // is erased before its end point, so it is not left naming a point that no longer exists.
    route.RemovePartData(pointId);
    route.EraseSegment(data.segmentId);
    route.ErasePoint(pointId);
    // The sketch takes over the shortened route before the gate is told of the change and before
    // the streams are written.
    session->CommitToSketch();
    if (IRouteSketchGate* gate = route.GetSketchGate())
        gate->notifyRouteChanged(route.GetHeader().objectId, 1);
    WrittenRoute written;
    const HRESULT stored = StoreEditedRoute(entity, route, written);
    if (stored < 0)
        return stored;
    ROUTE_OBJECT_CHECK(entity->SetGeometryArray(written.drawables));
    UpdateMonitor(entity);
    return S_OK;
}

// Reads only: nothing is handed back to the entity. The tables are loaded and the settings
// refreshed before any value is taken from them.
HRESULT CTmPipelineCommander::GetRouteInfo(const trmWorkID& routeId, PipelineParams& params) {
    TComQIPtr<ITmRouteEntity> entity = OpenRoute(routeId);
    if (!entity)
        return E_INVALIDARG;
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    if (!session)
        return RouteObjectFailed(E_FAIL, __LINE__);
    TmRouteManager& route = session->RouteManager();
    const RouteCopies copies(entity);
    route.LoadGeometry(copies.geometry);
    route.LoadSettings(copies.settings);
    route.LoadModel(copies.model);
    session->LoadPipelineTables();
    session->RefreshPipelineSettings();
    // Clears what the caller passed in, so a value that cannot be read below stays at its default
    // instead of keeping the caller's number.
    params = PipelineParams();
    const PipelineSettings& settings = route.GetPipelineSettings();
    params.kind = settings.kind;
    params.mainSize = settings.GetMainSize();
    params.wallThickness = settings.s;
    TmGeVector3d axisZ;
    route.GetCoordinateSystem(params.origin, params.axisX, params.axisY, axisZ);
    params.nominalSize = session->GetPipelineKey();
    TmRouteSegment segment;
    // The length is set only when segment 2 exists and is a line. For an arc or a missing segment
    // it keeps the default.
    if (route.GetSegment(kStraightSegment, segment) && segment.geometry.AsLineSeg())
        params.length = segment.geometry.AsLineSeg()->length();
    return S_OK;
}

// Compares the stored pipeline with the wanted values, applies the differences to the loaded route
// and writes the entity's streams as the last step. A failure on the way returns before that
// write.
HRESULT CTmPipelineCommander::ChangePipelineSize(const trmWorkID& routeId, const PipelineParams& params) {
    TComQIPtr<ITmRouteEntity> entity = OpenRoute(routeId);
    if (!entity)
        return E_INVALIDARG;
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    if (!session)
        return RouteObjectFailed(E_FAIL, __LINE__);
    TmRouteManager& route = session->RouteManager();
    const RouteCopies copies(entity);
    route.LoadHeader(copies.header);
    route.LoadGeometry(copies.geometry);
    route.LoadSettings(copies.settings);
    route.LoadReferences(copies.references);
    route.LoadModel(copies.model);
    ROUTE_OBJECT_CHECK(session->LoadPipelineTables());
    ROUTE_OBJECT_CHECK(session->LoadRoute(copies.header, copies.geometry, copies.settings, copies.model,
                                       copies.references));

    // This is a reference into the route, so the assignments to B and s below change the route's
    // own settings and are saved with it.
    PipelineSettings& settings = route.GetPipelineSettings();
    TmGePoint3d origin;
    TmGeVector3d axisX, axisY, axisZ;
    route.GetCoordinateSystem(origin, axisX, axisY, axisZ);
    TmRoutePoint start, end;
    TmRouteSegment straight;
    // The method relies on the numbering of a straight pipeline: points 0 and 1 joined by segment
    // 2. A route without all three is refused.
    if (!route.GetPoint(kStraightStart, start) || !route.GetPoint(kStraightEnd, end) ||
        !route.GetSegment(kStraightSegment, straight))
        return RouteObjectFailed(E_FAIL, __LINE__);
    // An arc is measured along its curve. A segment that is neither line nor arc counts as length
    // 0.
    const double length = straight.geometry.AsLineSeg()  ? straight.geometry.AsLineSeg()->length()
                          : straight.geometry.AsArc()    ? straight.geometry.AsArc()->length()
                                                         : 0.0;

    // Differences within 0.0001 count as equal, so a stored length of 100 and a wanted 100.00005
    // start no edit. All comparisons are made before the first change, so later steps still go by
    // the original values.
    const TmGeTol tolerance(kSizeTolerance, kSizeTolerance);
    const bool positionChanged = !origin.isEqualTo(params.origin, tolerance);
    const bool directionChanged = !axisX.isEqualTo(params.axisX, tolerance);
    const bool diameterChanged = IsNotEqualTol(settings.GetMainSize(), params.mainSize, kSizeTolerance);
    const bool wallChanged = IsNotEqualTol(settings.s, params.wallThickness, kSizeTolerance);
    const bool lengthChanged = IsNotEqualTol(length, params.length, kSizeTolerance);
    if (!positionChanged && !directionChanged && !diameterChanged && !wallChanged && !lengthChanged)
        return 1;

    // The move comes first, so ChangeLength works on the geometry at its new place.
    if (positionChanged)
        ROUTE_OBJECT_CHECK(MovePipeline(route, copies.geometry, origin, params.origin));
    if (lengthChanged)
        ROUTE_OBJECT_CHECK(ChangeLength(*session, params.length));
    // Both of these edits change geometry, so the sketch, the point links and the tubes have to
    // follow. A change of diameter or wall alone skips this block.
    if (positionChanged || lengthChanged) {
        ROUTE_OBJECT_CHECK(session->CommitToSketch());
        session->FindPipelineEntry(session->GetPipelineKey());
        session->RebuildPointLinks();
        if (!session->BuildTubes())
            return RouteObjectFailed(E_FAIL, __LINE__);
        // The new tubes are regenerated before they are linked, and the gate is told last.
        gpTmObjManager->regenAll();
        session->LinkTubes();
        if (IRouteSketchGate* gate = route.GetSketchGate())
            gate->notifyRouteChanged(route.GetHeader().objectId, 1);
    }
    // A new diameter takes the wall thickness with it. Going from 57 x 3 to 76 x 4, this branch
    // sets B to 76 and s to 4 and applies the diameter; wallChanged was worked out earlier and is
    // still true, so the fittings are updated next.
    if (diameterChanged) {
        settings.B = params.mainSize;
        settings.s = params.wallThickness;
        session->ApplyNewDiameter(true);
    }
    if (wallChanged) {
        settings.s = params.wallThickness;
        session->ApplyParametersToFittings();
    }
    return StoreWholeRoute(entity, route);
}

// Moves every point and segment by the translation between the origins, and the frame with
// them, so that the route reports its new origin and a second call finds nothing to move.
HRESULT CTmPipelineCommander::MovePipeline(TmRouteManager& route, ITrmStream* loadedGeometry,
                                           const TmGePoint3d& from, const TmGePoint3d& to) {
    // With origins (0, 0, 0) and (100, 0, 0) the shift is 100 along x, and a point at (50, 0, 0)
    // goes to (150, 0, 0). Both loops stop at the first update the route refuses.
    const TmGeMatrix3d shift = TmGeMatrix3d::translation(to - from);
    bool stored = true;
    TrmArray<INT> ids;
    route.GetPointIds(ids);
    for (INT i = 0; i < ids.GetSize() && stored; ++i) {
        TmRoutePoint point;
        route.GetPoint(ids.GetAt(i), point);
        point.geometry.TransformBy(shift);
        stored = route.UpdatePoint(point.id, point);
    }
    route.GetSegmentIds(ids);
    for (INT i = 0; i < ids.GetSize() && stored; ++i) {
        TmRouteSegment segment;
        route.GetSegment(ids.GetAt(i), segment);
        segment.geometry.TransformBy(shift);
        stored = route.UpdateSegment(segment.id, segment);
    }
    if (!stored) {
        // Reloading discards the points already shifted. Then only the start point moves and the
        // straight is drawn again to the old end: for a pipe from 0 to 500 moved to 100, the
        // segment runs from 100 to 500.
        route.LoadGeometry(loadedGeometry);
        TmRoutePoint start, end;
        route.GetPoint(kStraightStart, start);
        route.GetPoint(kStraightEnd, end);
        start.SetPosition(to);
        TmRouteSegment straight;
        route.GetSegment(kStraightSegment, straight);
        straight.geometry.SetLineSeg(TmGeLineSeg3d(to, end.Position()));
        if (!route.UpdatePoint(kStraightStart, start) || !route.UpdateSegment(kStraightSegment, straight))
            return RouteObjectFailed(E_FAIL, __LINE__);
    }
    TmGePoint3d origin;
    TmGeVector3d x, y, z;
    route.GetCoordinateSystem(origin, x, y, z);
    // The axes are read back and passed in unchanged, since the call sets the whole frame and only
    // the origin is to move.
    route.SetCoordinateSystem(to, x, y, z);
    return S_OK;
}

// A length the editing cannot apply is a failure: the route keeps its old length and nothing
// is stored.
HRESULT CTmPipelineCommander::ChangeLength(IPipingSession& session, double length) {
    // Clears the flag kRouteSegmentDimensionSide if set, then edits segment 2 in line mode. The
    // flag must be stored with UpdateSegment, because the segment read here is a local copy.
    TmRouteManager& route = session.RouteManager();
    TmRouteSegment straight;
    route.GetSegment(kStraightSegment, straight);
    if (straight.flags & kRouteSegmentDimensionSide) {
        straight.flags &= ~kRouteSegmentDimensionSide;
        route.UpdateSegment(kStraightSegment, straight);
    }
    route.SetEditMode(kRouteEditLine, kStraightSegment);
    route.BeginEdit(session.Compass(), false);
    if (session.ApplySegmentValue(kStraightSegment, length))
        return S_OK;
    // Closes the edit opened by BeginEdit, so a refused length leaves no edit running on the
    // route.
    route.CancelEdit(session.Compass());
    return RouteObjectFailed(E_FAIL, __LINE__);
}

// Used after a size change, which touches settings as well as geometry. All five saves come before
// the first Set call, so a failed save does not leave the entity with a mixture of old and new
// streams.
HRESULT CTmPipelineCommander::StoreWholeRoute(ITmRouteEntity* entity, TmRouteManager& route) {
    WrittenRoute written;
    ROUTE_OBJECT_CHECK(route.SaveHeader(written.header));
    ROUTE_OBJECT_CHECK(route.SaveGeometry(written.geometry, written.drawables));
    ROUTE_OBJECT_CHECK(route.SaveSettings(written.settings));
    ROUTE_OBJECT_CHECK(route.SaveModel(written.model));
    ROUTE_OBJECT_CHECK(route.SaveReferences(written.references));
    ROUTE_OBJECT_CHECK(entity->SetHeaderStream(written.header));
    ROUTE_OBJECT_CHECK(entity->SetGeometryStream(written.geometry));
    ROUTE_OBJECT_CHECK(entity->SetSettingsStream(written.settings));
    ROUTE_OBJECT_CHECK(entity->SetModelStream(written.model));
    ROUTE_OBJECT_CHECK(entity->SetReferencesStream(written.references));
    ROUTE_OBJECT_CHECK(entity->SetGeometryArray(written.drawables));
    return S_OK;
}

// Hands the object out as ITmObject; a caller gets ITmPipelineCommander from it through
// QueryInterface.
HRESULT CreatePipelineCommander(ITmObject** out) {
    if (!out)
        return E_POINTER;
    CTmPipelineCommander* commander = new CTmPipelineCommander();
    *out = commander ? static_cast<ITmObject*>(commander) : nullptr;
    return S_OK;
}
