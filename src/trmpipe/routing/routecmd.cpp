// One run of the piping command: the request is read, the route entity's five streams are loaded
// (or the remembered settings of the last new route), the mode loop or the straight route runs,
// and a committed run writes five new streams, the drawable geometry and the caption into the
// entity. Also the change of a route's pipe diameter from outside and the reading of the
// pipeline types.
#include "routecmd.h"

#include "pipestartup.h"
#include "resource.h"
#include "route/routecheck.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "3droute/3droute.h"
#include "routesink.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/settings.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/threed.h"
#include "tmtyp/transactions.h"

namespace {

constexpr LONG kRouteHostKind = 1;
constexpr LPCWSTR kSettingsSection = u"TRM_TRMPipe";
constexpr LPCWSTR kSettingsValue = u"PipelineSettings";
constexpr LPCWSTR kCaptionValue = u"RouteCaption";
constexpr UINT kQuestionYesNoWarning = 52;
constexpr INT kAnswerYes = 6;
constexpr INT kMessageKind = 0x8040002;
constexpr UINT kNewSizesGiven = 0x1;
constexpr UINT kReapplyParameters = 0x2;
// The host that makes drawings of its models.
constexpr UINT kDrawingHostFlavour = 0x2000;
constexpr LPCWSTR kRoutingTextStyle = u"tmRouting_TextStyle_Drawing";
// The cutting-in of a tube into another route.
constexpr CLSID kCuttingInClass = trmMakeClassId(0x1000000C, 0x0017);

IPipingFittings* gFittings = nullptr;

ITmDocument* ActiveDocument() {
    return gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
}

// A settings text that a route model reads whole; a corrupt one is refused, never half-used.
TmStreamHolder ReadRememberedSettings(const TrmStringW& text) {
    TmStreamHolder stream = NewRouteStream();
    if (!stream || text.IsEmpty() || FAILED(stream->fromText(text)))
        return TmStreamHolder();
    TmRouteManager trial;
    if (FAILED(trial.LoadSettings(stream)))
        return TmStreamHolder();
    stream->seek(0, kTrmSeekStart);
    return stream;
}

}  // namespace

// The name an object was given (its "Name" property); a catalogue part without one is known by
// its element's name, as the bill of materials names it.
HRESULT GetObjectName(ITmObject* object, TrmStringW& name) {
    TComQIPtr<ITmEntity> entity(static_cast<IUnknown*>(object));
    TRMVariant value;
    if (!entity)
        return E_NOINTERFACE;
    const HRESULT status = entity->GetProperty(u"Name", value);
    if (SUCCEEDED(status)) {
        name = value.ToText();
        return status;
    }
    TComQIPtr<ITmIfaceEB98CA4F> part(static_cast<IUnknown*>(object));
    if (!part || part->name.IsEmpty())
        return status;
    name = part->name;
    return S_OK;
}

HRESULT SetObjectName(ITmObject* object, const TrmStringW& name) {
    TComQIPtr<ITmEntity> entity(static_cast<IUnknown*>(object));
    return entity ? entity->SetProperty(u"Name", TRMVariant(name)) : E_NOINTERFACE;
}

void SetPipingFittings(IPipingFittings* fittings) {
    gFittings = fittings;
}

IPipingFittings* PipingFittings() {
    return gFittings;
}

trmCmdPiping::trmCmdPiping() {
    ResetPendingStep();
    if (gpTmContext) {
        m_hostFlavour = static_cast<UINT>(gpTmContext->getHostFlavour());
        m_hostKind = static_cast<UINT>(gpTmContext->getHostKind());
    }
    LoadResString(m_caption, IDS_ROUTE_CLASS_NAME);
    m_hoverTooltips = HoverTipsOn() ? 1 : 0;
    SetUpTextStyle();
    IRouteSketchGate* gate = nullptr;
    if (gp3dSite && SUCCEEDED(gp3dSite->getGeneratedBody(&gate)) && gate) {
        m_sketchGate = gate;
        gate->Release();
    }
    if (gpTmObjManager) {
        m_commander = gpTmObjManager->createObject(CLSID_TmPipelineCommander);
        m_cuttingInObject = gpTmObjManager->createObject(kCuttingInClass);
    }
}

// Dimension texts are written in the drafting font where the host makes drawings; elsewhere in
// the host's current style.
void trmCmdPiping::SetUpTextStyle() {
    if (!gpTmStyleManager)
        return;
    if (m_hostFlavour != kDrawingHostFlavour) {
        m_textStyle = gpTmStyleManager->getStyleByName(nullptr);
        return;
    }
    m_textStyle = gpTmStyleManager->ensureStyle(kRoutingTextStyle);
    if (m_textStyle)
        m_textStyle->setFont(kRoutingTextStyle, u"GOST 2.304 type A", 0, false, 1, 0);
}

// The pickable preview items live in the document: they go with the command. So does the touch
// probe, a part put into the document only to ask its script about touched objects: left there,
// it would be saved as a pipe of no length.
trmCmdPiping::~trmCmdPiping() {
    if (m_display)
        ClearGraphics();
    if (m_touchProbe && gpTmObjManager)
        gpTmObjManager->removeObject(m_touchProbe->getWorkID());
}

HRESULT trmCmdPiping::LoadPipelineTables() {
    WaitCursor wait;
    m_pipelineTypes.RemoveAll();
    if (!gFittings)
        return S_OK;
    ROUTE_CHECK(gFittings->LoadPipelineTypes(*this, m_pipelineTypes));
    return S_OK;
}

INT trmCmdPiping::PipelineTypeIndex(INT kind) const {
    for (INT i = 0; i < m_pipelineTypes.GetSize(); ++i)
        if (m_pipelineTypes.GetData()[i].kind == kind)
            return i;
    return -1;
}

bool trmCmdPiping::LoadPipelineParameters(double diameter, INT kind, ITmIfaceEB98CA4F* part, TmParamList& target) {
    if (!part)
        return false;
    if (m_route.LoadPipelineParameters(diameter, kind, part, target))
        return true;
    PartSelection entry;
    if (!m_pipelineEntries.GetAt(FindPipelineEntry(diameter), entry))
        return false;
    const FitPart source(static_cast<IUnknown*>(entry.part.p));
    TmStreamHolder data = NewRouteStream();
    if (!source || !data || FAILED(source->Save(data)))
        return false;
    m_route.CachePipelineParameters(diameter, kind, data);
    return m_route.LoadPipelineParameters(diameter, kind, part, target);
}

HRESULT trmCmdPiping::NotInThisDocument() {
    return E_NOTIMPL;
}

// Steps 4 to 7 of a run: the request, and the entity with its streams (or the settings and
// caption remembered from the last new route).
void trmCmdPiping::TakeRequest(const PipingStartArgs* request, TmStreamHolder (&streams)[5]) {
    m_newRoute = 1;
    LoadResString(m_caption, IDS_ROUTE_CLASS_NAME);
    m_request = request ? *request : PipingStartArgs();
    m_routeEntity.Release();
    m_entityObject = nullptr;
    if (!m_request.routeId.IsNull() && gpTmObjManager) {
        if (ITmObject* object = gpTmObjManager->getObject(m_request.routeId)) {
            m_routeEntity = static_cast<IUnknown*>(object);
            if (m_routeEntity)
                m_entityObject = object;
        }
    }
    if (m_routeEntity) {
        FetchEntityStreams(streams);
        return;
    }
    if (m_request.kind != kPipingNewOrEdit || !gpTmContext)
        return;
    TComPtr<ITmSettingsSection> section(gpTmContext->getSettingsSection(kSettingsSection));
    if (!section)
        return;
    TrmStringW settings, caption;
    section->readString(kSettingsValue, settings);
    if (section->readString(kCaptionValue, caption) && !caption.IsEmpty())
        m_caption = caption;
    streams[2] = ReadRememberedSettings(settings);
}

void trmCmdPiping::FetchEntityStreams(TmStreamHolder (&streams)[5]) {
    m_newRoute = 0;
    m_routeEntity->GetHeaderStream(streams[0]);
    m_routeEntity->GetGeometryStream(streams[1]);
    m_routeEntity->GetSettingsStream(streams[2]);
    m_routeEntity->GetModelStream(streams[3]);
    m_routeEntity->GetReferencesStream(streams[4]);
    GetObjectName(m_entityObject, m_caption);
}

// Step 10: an existing route is checked against the database and its sketch switched off.
HRESULT trmCmdPiping::PrepareExistingRoute(bool& sketchHidden) {
    sketchHidden = false;
    m_suppressedAtStart = 0;
    if (!m_routeEntity)
        return S_OK;
    m_suppressedAtStart = m_route.GetReferences().fittingsSuppressed ? 1 : 0;
    PipelineSettings& settings = m_route.GetPipelineSettings();
    if (PipelineTypeIndex(settings.kind) < 0) {
        TrmStringW question;
        LoadResString(question, IDS_UNKNOWN_PIPELINE_TYPE);
        if (gpTmContext->askUser(question, kQuestionYesNoWarning) != kAnswerYes)
            return 1;
        settings = PipelineSettings();
    }
    const trmWorkID& sketch = m_route.GetHeader().objectId;
    if (sketch.IsNull() || !m_sketchGate)
        return S_OK;
    if (m_sketchGate->isSketchShown(sketch)) {
        m_sketchGate->showSketch(sketch, 0);
        sketchHidden = true;
    }
    const bool suppressed = m_sketchGate->getFittingsSuppressed(sketch);
    m_suppressedAtStart = suppressed ? 1 : 0;
    m_route.GetReferences().fittingsSuppressed = suppressed;
    return S_OK;
}

HRESULT trmCmdPiping::CreateRouteEntity() {
    if (m_routeEntity || !m_newRoute)
        return S_OK;
    TComPtr<ITmObject> created = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    if (!created || FAILED(gpTmObjManager->updateObject(created, 0)))
        ERRRET(E_FAIL);
    m_routeEntity = static_cast<IUnknown*>(created.p);
    if (!m_routeEntity)
        ERRRET(E_FAIL);
    m_entityObject = created.p;
    return S_OK;
}

HRESULT trmCmdPiping::RunRequest() {
    ITmDocument* document = ActiveDocument();
    if (!document || !document->acceptsRoutes())
        return NotInThisDocument();
    if (m_request.kind == kPipingNewOrEdit || m_request.kind == kPipingNewFromParams)
        return RunInteractive();
    if (m_request.kind == kPipingStraightFromStream)
        return BuildStraightRoute();
    return S_OK;
}

// Writes the five streams, the drawable geometry and the caption into the entity. The streams
// reach the entity only once all of them are written.
HRESULT trmCmdPiping::CommitRun() {
    if (!m_routeEntity)
        ERRRET(E_POINTER);
    TmStreamHolder streams[5];
    for (TmStreamHolder& stream : streams) {
        stream = NewRouteStream();
        if (!stream)
            ERRRET(E_OUTOFMEMORY);
    }
    trmGeomEntArray drawables;
    ROUTE_CHECK(m_route.SaveHeader(streams[0]));
    ROUTE_CHECK(m_route.SaveGeometry(streams[1], drawables));
    ROUTE_CHECK(m_route.SaveSettings(streams[2]));
    ROUTE_CHECK(m_route.SaveModel(streams[3]));
    ROUTE_CHECK(m_route.SaveReferences(streams[4]));
    ROUTE_CHECK(m_routeEntity->SetHeaderStream(streams[0]));
    ROUTE_CHECK(m_routeEntity->SetGeometryStream(streams[1]));
    ROUTE_CHECK(m_routeEntity->SetSettingsStream(streams[2]));
    ROUTE_CHECK(m_routeEntity->SetModelStream(streams[3]));
    ROUTE_CHECK(m_routeEntity->SetReferencesStream(streams[4]));
    ROUTE_CHECK(m_routeEntity->SetGeometryArray(drawables));
    ROUTE_CHECK(SetObjectName(m_entityObject, m_caption));
    return S_OK;
}

void trmCmdPiping::AttachRouteEntity(ITmObject* object) {
    m_routeEntity.Release();
    m_entityObject = nullptr;
    if (!object)
        return;
    m_routeEntity = static_cast<IUnknown*>(object);
    if (m_routeEntity)
        m_entityObject = object;
}

// A run that is not committed takes the entity it created out of the document again.
void trmCmdPiping::DropNewEntity() {
    if (!m_newRoute || !m_routeEntity)
        return;
    const trmWorkID id = m_entityObject->getWorkID();
    m_routeEntity.Release();
    m_entityObject = nullptr;
    gpTmObjManager->removeObject(id);
}

// The settings and caption of a new-route run are remembered for the next new route.
HRESULT trmCmdPiping::RememberSettings() {
    TmStreamHolder stream = NewRouteStream();
    if (!stream)
        ERRRET(E_OUTOFMEMORY);
    ROUTE_CHECK(m_route.SaveSettings(stream));
    TrmStringW text;
    ROUTE_CHECK(stream->toText(text));
    TComPtr<ITmSettingsSection> section(gpTmContext->getSettingsSection(kSettingsSection));
    if (!section || !section->writeString(kSettingsValue, text) || !section->writeString(kCaptionValue, m_caption))
        ERRRET(E_FAIL);
    return S_OK;
}

// The run is one platform transaction: a run that is not committed (cancelled at any step, an
// Escape in a prompt, a refused start) leaves the document as it was before, parts built or
// erased on the way included; a committed run keeps everything.
HRESULT trmCmdPiping::Start(const PipingStartArgs* request) {
    if (m_hostKind != kRouteHostKind)
        return E_NOTIMPL;
    gpTmTransManager->startTransaction();
    bool committed = false;
    const HRESULT status = RunStart(request, committed);
    if (committed)
        gpTmTransManager->endTransaction();
    else
        gpTmTransManager->abortTransaction();
    return status;
}

HRESULT trmCmdPiping::RunStart(const PipingStartArgs* request, bool& committed) {
    if (gFittings)
        gFittings->ReloadRouteSettings();
    DefaultFlagsGuard flags;
    TmStreamHolder streams[5];
    TakeRequest(request, streams);
    ROUTE_CHECK(LoadPipelineTables());
    ROUTE_CHECK(LoadRoute(streams[0], streams[1], streams[2], streams[3], streams[4]));
    bool sketchHidden = false;
    const HRESULT prepared = PrepareExistingRoute(sketchHidden);
    if (prepared != S_OK)
        return prepared;
    ROUTE_CHECK(CreateRouteEntity());
    HRESULT status = RunRequest();
    // The run is over and none of its steps is undone any more. A route drawn point by point
    // keeps a few hundred bytes of history a point: freed before the route is written, that
    // room takes the streams the commit writes instead of fresh pages.
    DropEditHistory();
    if (m_route.HasReferences() || m_route.HasLinks())
        if (!m_route.GetReferences().fittingsSuppressed && !m_partsActive && gFittings)
            gFittings->SetRoutePartsState(*this, 1);
    const bool commit = SUCCEEDED(status) && m_commitRequested;
    if (commit)
        status = CommitRun();
    committed = commit && SUCCEEDED(status);
    // A failed commit cleans up as a run that was not committed: the entity keeps its streams.
    // Nor do the run's lines stay in the notification list: they told of changes not kept (a
    // tube named as removed is still there).
    if (!committed) {
        DropNewEntity();
        if (gpTmNotificator && gRouteReactor.Get())
            gpTmNotificator->clearReactor(gRouteReactor.Get());
    }
    if (m_request.kind == kPipingNewOrEdit) {
        const HRESULT remembered = RememberSettings();
        if (SUCCEEDED(status))
            status = remembered;
    }
    if (sketchHidden && m_routeEntity)
        m_sketchGate->showSketch(m_route.GetHeader().objectId, 1);
    if (!committed)
        return status;
    const HRESULT updated = UpdateSuppression();
    if (FAILED(updated))
        return updated;
    if (flags.AnyWasOn())
        gpTmContext->runCommand(u"update", 1, 0, 0, 0);
    return status;
}

// A changed "Suppress fittings" state goes to the host sketch with the parts of every route.
HRESULT trmCmdPiping::UpdateSuppression() {
    const bool suppressed = m_route.GetReferences().fittingsSuppressed;
    if (suppressed == (m_suppressedAtStart != 0) || !m_sketchGate)
        return S_OK;
    m_routeEntity.Release();
    m_entityObject = nullptr;
    trmWorkIDArray linkIds, tubeIds;
    if (suppressed)
        ROUTE_CHECK(CollectSuppressedParts(linkIds, tubeIds));
    return m_sketchGate->applyFittingsSuppression(m_route.GetHeader().objectId, linkIds, tubeIds, suppressed);
}

HRESULT trmCmdPiping::CollectSuppressedParts(trmWorkIDArray& linkIds, trmWorkIDArray& tubeIds) {
    ITmDocument* document = ActiveDocument();
    if (!document)
        return 1;
    // Code 17 asks for the objects of the document that the request names.
    DocViewRequest query;
    query.code = 17;
    query.objectIds.Add(document->getWorkID());
    query.classes.Add(CLSID_TmRouteEntity);
    trmWorkIDArray routes;
    gpTmObjManager->getObjectsByClass(query, routes);
    for (INT i = 0; i < routes.GetSize(); ++i) {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routes.GetAt(i))));
        if (!entity)
            ERRCONTINUE;
        TmStreamHolder header, geometry, settings, model, references;
        entity->GetHeaderStream(header);
        entity->GetGeometryStream(geometry);
        entity->GetSettingsStream(settings);
        entity->GetModelStream(model);
        entity->GetReferencesStream(references);
        TmRouteManager other;
        if (FAILED(other.LoadHeader(header)) || FAILED(other.LoadGeometry(geometry)) ||
            FAILED(other.LoadSettings(settings)) || FAILED(other.LoadModel(model)))
            ERRCONTINUE;
        // The model keeps only the occurrences of a sectioned bend: its parts are asked of the
        // host again before the problem parts are read over them.
        RegisterBendPieces(other);
        if (FAILED(other.LoadReferences(references)))
            ERRCONTINUE;
        const TrmArray<RouteConnectionLink>& links = other.GetReferences().links;
        for (INT k = 0; k < links.GetSize(); ++k)
            linkIds.Add(links.GetAt(k).objectId);
        other.ListTubeObjects(tubeIds);
    }
    return S_OK;
}

HRESULT trmCmdPiping::ApplyOutsideDiameterChange(const DiameterChangeRequest& change) {
    if (m_hostKind != kRouteHostKind)
        return E_NOTIMPL;
    ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(change.routeId) : nullptr;
    if (object)
        m_routeEntity = static_cast<IUnknown*>(object);
    if (!m_routeEntity)
        ERRRET(E_FAIL);
    m_entityObject = object;
    TmStreamHolder streams[5];
    FetchEntityStreams(streams);
    ROUTE_CHECK(LoadPipelineTables());
    ROUTE_CHECK(LoadRoute(streams[0], streams[1], streams[2], streams[3], streams[4]));
    if (change.flags & kNewSizesGiven)
        return ApplyNewSizes(change);
    if ((change.flags & kReapplyParameters) && gFittings)
        gFittings->ReapplyPipelineParameters(*this);
    return S_OK;
}

// The new sizes go to every fitting and tube; the route is then stored whole, so that its parts
// lists agree with the parts. A failed propagation goes back to the old sizes.
HRESULT trmCmdPiping::ApplyNewSizes(const DiameterChangeRequest& change) {
    PipelineSettings& settings = m_route.GetPipelineSettings();
    const double oldB = settings.B, oldS = settings.s, oldPassage = settings.Passage;
    settings.B = change.B;
    settings.Passage = change.passage;
    settings.s = change.s;
    if (!gFittings || gFittings->ApplyNewDiameter(*this))
        return CommitRun();
    TrmTraceW(u"Apply New Diameter from external action failed! Rollback to previous state!", kMessageKind,
              kTrmColourSelfInsert, __FILE__, __LINE__);
    settings.B = oldB;
    settings.s = oldS;
    settings.Passage = oldPassage;
    if (!gFittings->ApplyNewDiameter(*this))
        ERRRET(E_FAIL);
    return 1;
}
