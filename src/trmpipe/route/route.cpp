// CTmPipelineCommander: the automation object through which other modules create straight
// pipelines, attach part data to routes, read a route's main values and change a straight
// pipeline's size, position and length. No route stays open between calls.
#include "route.h"

#include <memory>

#include "routecheck.h"
#include "routeobj.h"
#include "routestart.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"

namespace {

// The margin serves twice: Exceeds uses it to judge create requests, and ChangePipelineSize uses
// it to decide whether a requested value differs from the stored one at all.
constexpr double kSizeTolerance = 1e-4;
// These are ids handed to GetPoint and GetSegment, not positions in a list. Code that uses them
// holds only for a route that is one straight with points 0 and 1 and segment 2.
constexpr INT kStraightStart = 0;
constexpr INT kStraightEnd = 1;
constexpr INT kStraightSegment = 2;
constexpr INT kNoPipelineKind = 0;
constexpr INT kUnknownPipelineKind = 11;

// True when the value is above the bound by more than the tolerance.
bool Exceeds(double value, double bound) {
    // The test is strict: against a bound of 0, the value 0.00005 does not pass and 0.001 does. A
    // NaN compares false, so the create checks, which negate the result, refuse it too.
    return value > bound + kSizeTolerance;
}

bool IsCreatableKind(INT kind) {
    return kind != kNoPipelineKind && kind != kUnknownPipelineKind;
}

// The route entity named by the id; E_INVALIDARG when there is none. The helpers that open and
// read a route leave the report to the operation that called them, so each failure is traced once.
HRESULT OpenRoute(const trmWorkID& routeId, TComQIPtr<ITmRouteEntity>& entity) {
    // The static_cast to IUnknown makes the smart pointer ask the object for the route interface.
    // An unknown id and an object of another kind therefore end alike, with an empty `entity` and
    // E_INVALIDARG.
    ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(routeId) : nullptr;
    if (object)
        entity = static_cast<IUnknown*>(object);
    return entity ? S_OK : E_INVALIDARG;
}

// Fetches all five streams in one go, whichever of them the caller then reads. The holders must
// outlive every use of the raw stream pointers taken from them, as in the step table of
// LoadCopies.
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

// One bit per stream, so that a set of them fits in one argument: header and model together are 1
// + 8 = 9, and all five give 31. The bits are not the stream numbers used for reporting; the
// references have bit 16 but number 5.
enum RouteStreams : UINT { kHeader = 1, kGeometry = 2, kSettings = 4, kModel = 8, kReferences = 16, kAllStreams = 31 };

// A stream that does not read stops the operation: a newer one is reported to the user as the
// entity reports it, any other with the reader's status.
HRESULT RefusedStream(HRESULT status, INT number, ITrmStream* stream) {
    // This runs only after a reader has failed, to tell a stream of a newer version from one that
    // is unreadable for another reason. `version` is an output that matters only in the newer
    // case.
    DWORD version = 0;
    return TmRouteManager::IsNewerStream(number, stream, version) ? ReportNewerRoute(version) : status;
}

// Reads the chosen copies into the route, the references before the model (an old model
// empties some of the problem lists). An operation never goes on from a half-read model: it
// would write it back over the stored route.
HRESULT LoadCopies(const RouteCopies& copies, TmRouteManager& route, UINT streams) {
    using Reader = HRESULT (TmRouteManager::*)(ITrmStream*);
    // The rows run from top to bottom, so their order is the reading order; that is why number 5
    // stands before number 4. With the mask 9, only the first and the last row run.
    const struct {
        UINT bit;
        INT number;
        ITrmStream* stream;
        Reader read;
    } steps[] = {{kHeader, 1, copies.header, &TmRouteManager::LoadHeader},
                 {kGeometry, 2, copies.geometry, &TmRouteManager::LoadGeometry},
                 {kSettings, 3, copies.settings, &TmRouteManager::LoadSettings},
                 {kReferences, 5, copies.references, &TmRouteManager::LoadReferences},
                 {kModel, 4, copies.model, &TmRouteManager::LoadModel}};
    for (const auto& step : steps) {
        if (!(streams & step.bit))
            continue;
        // FAILED is true for negative statuses only, so a positive one lets the loop go on. After
        // a failure the streams read so far stay in `route`, which the caller must then drop
        // without saving.
        if (const HRESULT status = (route.*step.read)(step.stream); FAILED(status))
            return RefusedStream(status, step.number, step.stream);
    }
    return S_OK;
}

// The route entity named by the id, with its header and model loaded into `route`.
HRESULT OpenHeaderAndModel(const trmWorkID& routeId, TComQIPtr<ITmRouteEntity>& entity, TmRouteManager& route) {
    if (const HRESULT status = OpenRoute(routeId, entity); FAILED(status))
        return status;
    // Geometry, settings and references stay unread, so a caller may write back only the header
    // and the model. StoreHeaderAndModel is the matching way to save such a route.
    return LoadCopies(RouteCopies(entity), route, kHeader | kModel);
}

// New streams written from the route, handed to the entity only once all of them are written.
struct WrittenRoute {
    // Each member starts with a new stream of its own, including those a particular caller never
    // writes. SaveGeometry fills `drawables` along with the geometry stream.
    TmStreamHolder header = NewRouteStream(), geometry = NewRouteStream(), settings = NewRouteStream(),
                   model = NewRouteStream(), references = NewRouteStream();
    trmGeomEntArray drawables;
};

// Writes the header, geometry and model of an edited route and hands them to the entity; the
// drawable geometry stays in `written`.
HRESULT StoreEditedRoute(ITmRouteEntity* entity, TmRouteManager& route, WrittenRoute& written) {
    // All three saves come before the first Set call, so a save that fails leaves the entity's
    // streams as they were. The route must have been loaded with at least these three streams.
    // Changes to settings or references do not reach the entity this way; StoreWholeRoute writes
    // those as well.
    ROUTE_CHECK(route.SaveHeader(written.header));
    ROUTE_CHECK(route.SaveGeometry(written.geometry, written.drawables));
    ROUTE_CHECK(route.SaveModel(written.model));
    ROUTE_CHECK(entity->SetHeaderStream(written.header));
    ROUTE_CHECK(entity->SetGeometryStream(written.geometry));
    ROUTE_CHECK(entity->SetModelStream(written.model));
    return S_OK;
}

// The monitor that hosts the entity redraws it.
void UpdateMonitor(ITmRouteEntity* route) {
    TComQIPtr<ITmEntity> entity(static_cast<IUnknown*>(route));
    // An entity that no monitor hosts has nothing to redraw, and that is no error. The caller must
    // have handed over the new streams before this call.
    if (!entity || !entity->monitor())
        return;
    TComQIPtr<IEntityMonitor> monitor(entity->monitor());
    if (monitor)
        monitor->update();
}

// The length of a straight pipeline's segment 2; E_FAIL (reported) when its points 0 and 1 or
// the segment itself are missing.
HRESULT StraightLength(TmRouteManager& route, double& length) {
    // The two points are fetched only to prove that they exist; the length comes from the segment
    // alone.
    TmRoutePoint start, end;
    TmRouteSegment straight;
    if (!route.GetPoint(kStraightStart, start) || !route.GetPoint(kStraightEnd, end) ||
        !route.GetSegment(kStraightSegment, straight))
        ERRRET(E_FAIL);
    // Geometry that is neither a line nor an arc gives 0.0 with S_OK. In ChangePipelineSize a
    // requested length of 500 then counts as a change from 0.
    length = straight.geometry.AsLineSeg() ? straight.geometry.AsLineSeg()->length()
             : straight.geometry.AsArc()   ? straight.geometry.AsArc()->length()
                                           : 0.0;
    return S_OK;
}

// A moved or stretched route goes into the host sketch, and its tubes are built anew.
HRESULT RebuildMovedRoute(IPipingSession& session) {
    TmRouteManager& route = session.RouteManager();
    // A failed commit or tube build ends the work before the drawing is regenerated and before the
    // sketch gate is told. The gate thus hears of the change only once the tubes have been built
    // and linked.
    ROUTE_CHECK(session.CommitToSketch());
    session.FindPipelineEntry(session.GetPipelineKey());
    session.RebuildPointLinks();
    if (!session.BuildTubes())
        ERRRET(E_FAIL);
    gpTmObjManager->regenAll();
    session.LinkTubes();
    if (IRouteSketchGate* gate = route.GetSketchGate())
        gate->notifyRouteChanged(route.GetHeader().objectId, 1);
    return S_OK;
}

// Only the three axis entries of the diagonal are set, so the matrix scales x, y and z alike: a
// coordinate of 150 becomes 15. The fourth diagonal entry must not get the factor, or it would act
// on the scale as well.
TmGeMatrix3d SketchScale() {
    TmGeMatrix3d scale;
    for (int i = 0; i < 3; ++i)
        scale.entry[i][i] = 0.1;
    return scale;
}

}  // namespace

CTmPipelineCommander::CTmPipelineCommander() = default;

// The output is cleared before the id is compared. The reference added for the commander interface
// belongs to the caller, who must release it; other ids are left to the base class.
HRESULT CTmPipelineCommander::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (GuidEquals(iid, IID_ITmPipelineCommander)) {
        *object = static_cast<ITmPipelineCommander*>(this);
        AddRef();
        return S_OK;
    }
    return ITmObject::QueryInterface(iid, object);
}

// A create request is refused when a piping command runs: the request would start nothing.
HRESULT CTmPipelineCommander::StartPiping() {
    // The caller fills `request` before coming here. S_OK says only that StartPipingCommand was
    // called; nothing about a finished pipeline is reported back.
    if (IsPipingCommandRunning())
        ERRRET(E_FAIL);
    StartPipingCommand(request);
    return S_OK;
}

HRESULT CTmPipelineCommander::NewPipelineFromStream(const PipelineParams& params, const trmWorkID& objectId,
                                                    ITrmStream* stream) {
    // The length must exceed the wall thickness, not just zero: with a wall of 2.0, a length of
    // 2.0 is refused and 2.1 is accepted. A refusal here leaves the earlier `request` as it was.
    if (!stream || !IsCreatableKind(params.kind) || !Exceeds(params.mainSize, 0.0) ||
        !Exceeds(params.wallThickness, 0.0) || !Exceeds(params.length, params.wallThickness))
        return E_INVALIDARG;
    // The member is reused between calls, so it is reset first. Otherwise a stream or caller id
    // from an earlier request would stay in this one.
    request = PipingStartArgs();
    request.kind = kPipingStraightFromStream;
    request.params = params;
    request.callerObjectId = objectId;
    // The request gets its own copy of the data, so it does not depend on what the caller does
    // with its stream after this method returns.
    request.stream = NewRouteStream();
    if (!request.stream)
        ERRRET(E_OUTOFMEMORY);
    request.stream->setSize(0);
    ROUTE_CHECK(stream->copyTo(request.stream));
    // Copying leaves the position behind the last byte written, so it is set back for whoever
    // reads the request from its beginning.
    request.stream->seek(0, kTrmSeekStart);
    return StartPiping();
}

HRESULT CTmPipelineCommander::NewPipeline(const PipelineParams& params) {
    // Unlike the stream form, this one does not check `params.length`, so a request without a
    // length is accepted.
    if (!IsCreatableKind(params.kind) || !Exceeds(params.mainSize, 0.0) || !Exceeds(params.wallThickness, 0.0))
        return E_INVALIDARG;
    request = PipingStartArgs();
    request.kind = kPipingNewFromParams;
    request.params = params;
    return StartPiping();
}

HRESULT CTmPipelineCommander::SetEndPartData(const trmWorkID& routeId, INT dataValue, const trmWorkID& partId,
                                             const trmWorkID& linkedId, INT pointId, INT segmentId,
                                             const trmWorkID& extraId, TmStreamHolder stream) {
    TComQIPtr<ITmRouteEntity> entity;
    TmRouteManager route;
    ROUTE_CHECK(OpenHeaderAndModel(routeId, entity, route));
    RoutePartData data;
    // A point has one record. If it exists, only the part id and the stream are replaced, and the
    // arguments `dataValue`, `linkedId`, `segmentId` and `extraId` are ignored; they count only
    // when the record is first added.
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

HRESULT CTmPipelineCommander::SetPointPartLink(const trmWorkID& routeId, INT pointId, const trmWorkID& partId,
                                               INT linkValue, const trmWorkID& linkedId, const trmWorkID& extraId,
                                               TmStreamHolder stream) {
    TComQIPtr<ITmRouteEntity> entity;
    TmRouteManager route;
    ROUTE_CHECK(OpenHeaderAndModel(routeId, entity, route));
    RoutePartLink link;
    // Here an existing link takes the new `linkedId` and stream but keeps its old part id, unlike
    // SetEndPartData, which replaces the part id. `partId`, `linkValue` and `extraId` are used
    // only for a new link.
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

// Counterpart of OpenHeaderAndModel: it saves just the two streams that were loaded, so the
// entity's geometry, settings and references stay untouched. Both are written before either is
// handed over.
HRESULT CTmPipelineCommander::StoreHeaderAndModel(ITmRouteEntity* entity, TmRouteManager& route) {
    WrittenRoute written;
    ROUTE_CHECK(route.SaveHeader(written.header));
    ROUTE_CHECK(route.SaveModel(written.model));
    ROUTE_CHECK(entity->SetHeaderStream(written.header));
    ROUTE_CHECK(entity->SetModelStream(written.model));
    return S_OK;
}

HRESULT CTmPipelineCommander::ClearPointPartLink(const trmWorkID& routeId, INT pointId) {
    TComQIPtr<ITmRouteEntity> entity;
    ROUTE_CHECK(OpenRoute(routeId, entity));
    TmRouteManager route;
    // The geometry is needed besides the header and model because the point's link flag is cleared
    // and saved too.
    ROUTE_CHECK(LoadCopies(RouteCopies(entity), route, kHeader | kGeometry | kModel));
    route.RemovePartLink(pointId);
    TmRoutePoint point;
    if (route.GetPoint(pointId, point)) {
        // GetPoint fills a local copy, so the cleared flag counts only after UpdatePoint. A point
        // that is not found is no error; the removal of the link is still stored.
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

HRESULT CTmPipelineCommander::RemoveEndPart(const trmWorkID& routeId, INT pointId) {
    TComQIPtr<ITmRouteEntity> entity;
    ROUTE_CHECK(OpenRoute(routeId, entity));
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    if (!session)
        ERRRET(E_FAIL);
    TmRouteManager& route = session->RouteManager();
    ROUTE_CHECK(LoadCopies(RouteCopies(entity), route, kAllStreams));
    session->LoadPipelineTables();
    // The count is taken before anything is removed. When the route has a single segment, removing
    // it would leave nothing, so the objects themselves are erased further down instead of an
    // empty route being stored.
    const bool wholeRoute = route.GetGeometry().segments.GetCount() == 1;
    if (!wholeRoute)
        session->PrepareSketchLists(SketchScale());
    RoutePartData data;
    // The answer 1 means that the point has no part data and nothing was stored. It is positive,
    // so a caller testing with FAILED will not notice it.
    if (!route.GetPartData(pointId, data))
        return 1;
    TmRouteSegment segment;
    if (route.GetSegment(data.segmentId, segment)) {
        // The placement removed is the one at the segment's other end: for a segment from point 0
        // to point 1, `pointId` 1 gives 0, and 0 gives 1.
        route.RemoveFittingPlacement(pointId == segment.startPointId ? segment.endPointId : segment.startPointId);
        TrmArray<INT> segments;
        segments.Add(segment.id);
        TrmArray<TrmStringW> tubes;
        // The tubes are looked up through the segment id while the segment still exists, and
        // gathered in a list of their own before the first one is removed.
        route.FindTubesBySegments(segments, tubes);
        for (INT i = 0; i < tubes.GetSize(); ++i)
            route.RemoveTube(tubes.GetAt(i));
    }
    if (wholeRoute) {
        // The id is copied first, then this method's reference to the entity is given up before
        // the objects are erased. `entity` is empty from here on, so this branch has to return.
        const trmWorkID headerObject = route.GetHeader().objectId;
        entity.Release();
        gpTmObjManager->eraseObjectById(headerObject);
        gpTmObjManager->eraseObjectById(routeId);
        return S_OK;
    }
    // `data` is a local copy, so its segment id is still valid after the record has been removed
    // from the route.
    route.RemovePartData(pointId);
    route.EraseSegment(data.segmentId);
    route.ErasePoint(pointId);
    session->CommitToSketch();
    if (IRouteSketchGate* gate = route.GetSketchGate())
        gate->notifyRouteChanged(route.GetHeader().objectId, 1);
    WrittenRoute written;
    const HRESULT stored = StoreEditedRoute(entity, route, written);
    if (stored < 0)
        return stored;
    // A segment has gone, so the entity also needs the new drawables. ClearPointPartLink changes
    // only a flag and does without this step.
    ROUTE_CHECK(entity->SetGeometryArray(written.drawables));
    UpdateMonitor(entity);
    return S_OK;
}

HRESULT CTmPipelineCommander::GetRouteInfo(const trmWorkID& routeId, PipelineParams& params) {
    TComQIPtr<ITmRouteEntity> entity;
    ROUTE_CHECK(OpenRoute(routeId, entity));
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    if (!session)
        ERRRET(E_FAIL);
    TmRouteManager& route = session->RouteManager();
    ROUTE_CHECK(LoadCopies(RouteCopies(entity), route, kGeometry | kSettings | kModel));
    session->LoadPipelineTables();
    // The settings are refreshed before they are read. `params` is first written after that, so a
    // failure in the checks above leaves the caller's values alone.
    session->RefreshPipelineSettings();
    params = PipelineParams();
    const PipelineSettings& settings = route.GetPipelineSettings();
    params.kind = settings.kind;
    params.mainSize = settings.GetMainSize();
    params.wallThickness = settings.s;
    TmGeVector3d axisZ;
    route.GetCoordinateSystem(params.origin, params.axisX, params.axisY, axisZ);
    params.nominalSize = session->GetPipelineKey();
    TmRouteSegment segment;
    // If segment 2 is missing or is not a line, the length keeps the default that the reset above
    // gave it, and the call still succeeds.
    if (route.GetSegment(kStraightSegment, segment) && segment.geometry.AsLineSeg())
        params.length = segment.geometry.AsLineSeg()->length();
    return S_OK;
}

HRESULT CTmPipelineCommander::ChangePipelineSize(const trmWorkID& routeId, const PipelineParams& params) {
    TComQIPtr<ITmRouteEntity> entity;
    ROUTE_CHECK(OpenRoute(routeId, entity));
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    if (!session)
        ERRRET(E_FAIL);
    TmRouteManager& route = session->RouteManager();
    // The streams are kept in a named object because they are needed three times: by LoadCopies,
    // by LoadRoute and by MovePipeline, which may have to read the geometry again.
    const RouteCopies copies(entity);
    ROUTE_CHECK(LoadCopies(copies, route, kAllStreams));
    ROUTE_CHECK(session->LoadPipelineTables());
    ROUTE_CHECK(session->LoadRoute(copies.header, copies.geometry, copies.settings, copies.model,
                                   copies.references));
    TmGePoint3d origin;
    TmGeVector3d axisX, axisY, axisZ;
    route.GetCoordinateSystem(origin, axisX, axisY, axisZ);
    double length = 0.0;
    ROUTE_CHECK(StraightLength(route, length));

    PipelineSettings& settings = route.GetPipelineSettings();
    const TmGeTol tolerance(kSizeTolerance, kSizeTolerance);
    const bool positionChanged = !origin.isEqualTo(params.origin, tolerance);
    const bool directionChanged = !axisX.isEqualTo(params.axisX, tolerance);
    const bool diameterChanged = IsNotEqualTol(settings.GetMainSize(), params.mainSize, kSizeTolerance);
    const bool wallChanged = IsNotEqualTol(settings.s, params.wallThickness, kSizeTolerance);
    const bool lengthChanged = IsNotEqualTol(length, params.length, kSizeTolerance);
    // A request within the tolerance on every value ends here with 1, before anything is rebuilt
    // or stored. A second identical call thus costs no rebuild.
    if (!positionChanged && !directionChanged && !diameterChanged && !wallChanged && !lengthChanged)
        return 1;

    // The move comes before the length change, so the length is edited on the straight at its new
    // place, and one rebuild serves both.
    if (positionChanged)
        ROUTE_CHECK(MovePipeline(route, copies.geometry, origin, params.origin));
    // A refused length leaves the route at its old length; the rest of the request is still
    // applied and stored, and the refusal is what the call answers.
    const HRESULT lengthStatus = lengthChanged ? ChangeLength(*session, params.length) : S_OK;
    if (positionChanged || lengthChanged)
        ROUTE_CHECK(RebuildMovedRoute(*session));
    // The flags were set before any change, so both blocks run when both values differ: going from
    // 100 x 2 to 150 x 3 sets the two sizes here, and the next block still updates the fittings
    // for the new wall.
    if (diameterChanged) {
        settings.B = params.mainSize;
        settings.s = params.wallThickness;
        session->ApplyNewDiameter(true);
    }
    if (wallChanged) {
        settings.s = params.wallThickness;
        session->ApplyParametersToFittings();
    }
    ROUTE_CHECK(StoreWholeRoute(entity, route));
    return lengthStatus;
}

// Moves every point and segment by the translation between the origins, and the frame with
// them, so that the route reports its new origin and a second call finds nothing to move.
HRESULT CTmPipelineCommander::MovePipeline(TmRouteManager& route, ITrmStream* loadedGeometry,
                                           const TmGePoint3d& from, const TmGePoint3d& to) {
    // From (10, 0, 0) to (15, 0, 0) the shift is (5, 0, 0), which takes a point at x = 110 to 115.
    const TmGeMatrix3d shift = TmGeMatrix3d::translation(to - from);
    bool stored = true;
    TrmArray<INT> ids;
    route.GetPointIds(ids);
    for (INT i = 0; i < ids.GetSize() && stored; ++i) {
        TmRoutePoint point;
        route.GetPoint(ids.GetAt(i), point);
        point.geometry.TransformBy(shift);
        // The transformed point is a copy and has to be written back. The first refusal clears
        // `stored`, which stops this loop and skips the segment loop, leaving the route partly
        // moved for the fallback to deal with.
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
        // Reading the geometry again discards the partial move. Then only point 0 goes to the new
        // origin and the line is drawn anew to the end point, which keeps its loaded position.
        route.LoadGeometry(loadedGeometry);
        TmRoutePoint start, end;
        route.GetPoint(kStraightStart, start);
        route.GetPoint(kStraightEnd, end);
        start.SetPosition(to);
        TmRouteSegment straight;
        route.GetSegment(kStraightSegment, straight);
        straight.geometry.SetLineSeg(TmGeLineSeg3d(to, end.Position()));
        if (!route.UpdatePoint(kStraightStart, start) || !route.UpdateSegment(kStraightSegment, straight))
            ERRRET(E_FAIL);
    }
    TmGePoint3d origin;
    TmGeVector3d x, y, z;
    // The axes are read and written back unchanged; only the origin of the frame is replaced.
    route.GetCoordinateSystem(origin, x, y, z);
    route.SetCoordinateSystem(to, x, y, z);
    return S_OK;
}

// A length the editing cannot apply is a failure: the transaction is cancelled, so the route
// keeps its old length.
HRESULT CTmPipelineCommander::ChangeLength(IPipingSession& session, double length) {
    TmRouteManager& route = session.RouteManager();
    TmRouteSegment straight;
    route.GetSegment(kStraightSegment, straight);
    if (straight.flags & kRouteSegmentDimensionSide) {
        // The segment is a copy, so the cleared flag is written back, and this happens before the
        // edit begins.
        straight.flags &= ~kRouteSegmentDimensionSide;
        route.UpdateSegment(kStraightSegment, straight);
    }
    // The mode names the segment to be edited and is set before BeginEdit. CancelEdit belongs to
    // the failure path only.
    route.SetEditMode(kRouteEditLine, kStraightSegment);
    route.BeginEdit(session.Compass(), false);
    if (session.ApplySegmentValue(kStraightSegment, length))
        return S_OK;
    route.CancelEdit(session.Compass());
    ERRRET(E_FAIL);
}

// The route must have been loaded with kAllStreams, since all five streams are replaced; a part
// that was not read would overwrite the stored one. Every save precedes the first Set call, so a
// failed save changes nothing in the entity.
HRESULT CTmPipelineCommander::StoreWholeRoute(ITmRouteEntity* entity, TmRouteManager& route) {
    WrittenRoute written;
    ROUTE_CHECK(route.SaveHeader(written.header));
    ROUTE_CHECK(route.SaveGeometry(written.geometry, written.drawables));
    ROUTE_CHECK(route.SaveSettings(written.settings));
    ROUTE_CHECK(route.SaveModel(written.model));
    ROUTE_CHECK(route.SaveReferences(written.references));
    ROUTE_CHECK(entity->SetHeaderStream(written.header));
    ROUTE_CHECK(entity->SetGeometryStream(written.geometry));
    ROUTE_CHECK(entity->SetSettingsStream(written.settings));
    ROUTE_CHECK(entity->SetModelStream(written.model));
    ROUTE_CHECK(entity->SetReferencesStream(written.references));
    ROUTE_CHECK(entity->SetGeometryArray(written.drawables));
    return S_OK;
}

// The new object is passed out as its ITmObject base without an added reference; callers reach the
// commander's own methods through QueryInterface.
HRESULT CreatePipelineCommander(ITmObject** out) {
    if (!out)
        return E_POINTER;
    CTmPipelineCommander* commander = new CTmPipelineCommander();
    *out = commander ? static_cast<ITmObject*>(commander) : nullptr;
    return S_OK;
}
