// The route entity: five route streams, the drawable geometry and the name of a route.
#include "routeobj.h"

#include <unordered_set>
#include <vector>

#include "routecheck.h"
#include "routemgr.h"
#include "routestart.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/threed.h"
#include "win/module.h"

namespace {

// Keeps a route in a document as five opaque streams, a drawable geometry array and a name, and
// saves and loads them as one versioned block. The streams get their meaning only when a
// TmRouteManager reads them, which ReadRouteEntity does for the functions further down. Stored
// streams are replaced whole, so new content is built apart and then assigned. The free functions
// at the end scan the active document to find the route that lays a part, and to release parts
// that name a route which does not list them.
constexpr WORD kRouteEntityVersion3 = 3;
// The user's word for route data that cannot be read any more (what a debug build wrote, or a
// damaged stream).
constexpr const WCHAR* kDebugRouteMessage = u"Трасса создана в отладочной версии. Отныне недоступна!";

}  // namespace

// GetModuleHandleW adds no reference to the DLL, so there is no handle to free.
void LoadResString(TrmStringW& text, UINT id) {
    text.LoadString(id, GetModuleHandleW(u"TrmPipe.dll"));
}

TrmStringW ResString(UINT id) {
    TrmStringW text;
    LoadResString(text, id);
    return text;
}

// The holder takes its own reference, so the one from the creation is released. If no stream could
// be created the holder comes back empty, which callers have to check.
TmStreamHolder NewRouteStream() {
    TmStreamHolder holder;
    ITrmStream* stream = nullptr;
    if (trmCreateStream(&stream, 0) >= 0 && stream) {
        holder = stream;
        stream->Release();
    }
    return holder;
}

void ReportUnusableRoute() {
    if (gpTmContext)
        gpTmContext->showMessage(kDebugRouteMessage);
}

void ReportDamagedRoute() {
    if (gpTmContext)
        gpTmContext->showMessage(ResString(IDS_ROUTE_DATA_DAMAGED));
}

// The code is returned even when there is no context to show the message, so Load can pass it
// straight on.
HRESULT ReportNewerRoute(DWORD version) {
    TrmStringW routeName;
    LoadResString(routeName, IDS_ROUTE_CLASS_NAME);
    if (gpTmContext)
        gpTmContext->reportNewerVersion(routeName.GetString(), version);
    return kRouteNewerVersion;
}

// A new route has a stream in each of the five slots, so Save can write it before anything was
// stored.
CTmRouteEntity::CTmRouteEntity()
    : headerStream(NewRouteStream()), geometryStream(NewRouteStream()), settingsStream(NewRouteStream()),
      modelStream(NewRouteStream()), referencesStream(NewRouteStream()) {
    LoadResString(name, IDS_ROUTE_CLASS_NAME);
}

// The entity's own interfaces are tried first, then those of the base class, and only what neither
// answers goes to the generated body. That last step is the costly one, as it loads the route
// header.
HRESULT CTmRouteEntity::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (GuidEquals(iid, IID_ITmRouteEntity)) {
        *object = static_cast<ITmRouteEntity*>(this);
        AddRef();
        return S_OK;
    }
    if (GuidEquals(iid, IID_ITmNamedObject)) {
        *object = static_cast<ITmNamedObject*>(this);
        AddRef();
        return S_OK;
    }
    if (ITmEntity::QueryInterface(iid, object) >= 0 && *object)
        return S_OK;
    return QueryGeneratedBody(iid, object);
}

// The solid body the host built for the route answers for the route: it is found by the
// object id of the route's header.
HRESULT CTmRouteEntity::QueryGeneratedBody(REFIID iid, void** object) {
    // A route without header data has no object id to look up, so it is turned away before a
    // manager is loaded.
    ULONGLONG size = 0;
    if (!headerStream || FAILED(headerStream->getSize(size)) || size == 0)
        return E_NOINTERFACE;
    TmRouteManager route;
    TmStreamHolder header;
    // CopyOut returns the holder it fills, so the header can be loaded from a copy while
    // headerStream itself is not handed out.
    if (FAILED(route.LoadHeader(CopyOut(headerStream, header))) || route.GetHeader().objectId.IsNull())
        return E_NOINTERFACE;
    ITmGeneratedBody* body = nullptr;
    if (!gp3dSite || FAILED(gp3dSite->getGeneratedBody(&body)) || !body)
        return E_NOINTERFACE;
    // The answer is kept so that body can be released on success and failure alike.
    const HRESULT answer = body->getObjectInterface(route.GetHeader().objectId, iid, object);
    body->Release();
    if (SUCCEEDED(answer) && *object)
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// The caller receives a separate stream set to its start. It is empty when nothing is stored, and
// null when no stream could be created.
TmStreamHolder& CTmRouteEntity::CopyOut(const TmStreamHolder& stored, TmStreamHolder& stream) {
    stream = NewRouteStream();
    if (stream && stored) {
        stored->copyTo(stream);
        stream->seek(0, kTrmSeekStart);
    }
    return stream;
}

// The new content is complete before it replaces the stored stream, so that a failed copy
// leaves the route as it was.
HRESULT CTmRouteEntity::Store(TmStreamHolder& stored, ITrmStream* stream) {
    writeEnabled();
    if (!stream)
        return E_INVALIDARG;
    TmStreamHolder copy = NewRouteStream();
    if (!copy)
        ERRRET(E_OUTOFMEMORY);
    ROUTE_CHECK(stream->copyTo(copy));
    // The copy ends at its last byte, so it is rewound for the next reader.
    copy->seek(0, kTrmSeekStart);
    stored = copy;
    return S_OK;
}

// The array is kept as well as displayed: Save writes the kept one, and RefreshGeometry hands it
// to the display again.
HRESULT CTmRouteEntity::SetGeometryArray(const trmGeomEntArray& array) {
    writeEnabled();
    geometry = array;
    setDisplayGeometry(array);
    return S_OK;
}

HRESULT CTmRouteEntity::RefreshGeometry() {
    setDisplayGeometry(geometry);
    return S_OK;
}

HRESULT CTmRouteEntity::Save(ITrmStream* stream) {
    if (!stream)
        ERRRET(E_INVALIDARG);
    ROUTE_CHECK(stream->beginBlock(kRouteEntityMajor, kRouteEntityMinor));
    // The order is part of the format: Load assigns read[0] to read[4] to the same streams in this
    // order, followed by the geometry and the name.
    for (ITrmStream* stored : {headerStream.p, geometryStream.p, settingsStream.p, modelStream.p, referencesStream.p})
        ROUTE_CHECK(stream->writeStream(stored));
    ROUTE_CHECK(trmWriteGeomEntArray(stream, geometry));
    ROUTE_CHECK(stream->writeString(name));
    ROUTE_CHECK(stream->endBlock());
    return S_OK;
}

// A stored stream read from the entity's data: where the data lies in a document file being
// read, the stream shares the file's bytes (read-only, kept alive as long as it is) instead of
// copying them; a plain memory stream is copied. Stored streams are only ever replaced whole
// (Store), never written, so sharing is safe.
HRESULT CTmRouteEntity::ReadStoredStream(ITrmStream* stream, TmStreamHolder& stored) {
    ITrmStream* nested = nullptr;
    const HRESULT result = trmReadNestedStream(stream, &nested);
    if (FAILED(result))
        return result;
    // The holder has its own reference, so the one from trmReadNestedStream is released below.
    stored = nested;
    nested->Release();
    return S_OK;
}

// Everything is read into fresh holders first: a stream that breaks off leaves the entity with
// the route it had.
HRESULT CTmRouteEntity::Load(ITrmStream* stream) {
    writeEnabled();
    if (!stream)
        ERRRET(E_INVALIDARG);
    WORD major = 0, minor = 0;
    ROUTE_CHECK(stream->readVersion(major, minor));
    // A newer format is refused before anything is changed. The version is packed with the major
    // number in the high word, so major 5 and minor 1 give 0x00050001.
    if (major > kRouteEntityMajor)
        return ReportNewerRoute((static_cast<DWORD>(major) << 16) | minor);
    // This is the one failure that does not keep the old route: streams and geometry are emptied,
    // while the name stays.
    if (major < kRouteEntityVersion3) {
        geometry.RemoveAll();
        // Fresh empty streams rather than emptied ones: a stored stream may share a file's
        // bytes, which are read-only.
        for (TmStreamHolder* stored : {&headerStream, &geometryStream, &settingsStream, &modelStream, &referencesStream})
            *stored = NewRouteStream();
        ReportUnusableRoute();
        stream->readBlockEnd();
        return E_FAIL;
    }
    TmStreamHolder read[5];
    // Version 3 holds four nested streams and later ones five. For version 3 the loop below runs
    // once, for index 4, and gives the route an empty references stream.
    const INT nested = major == kRouteEntityVersion3 ? 4 : 5;
    for (INT i = 0; i < nested; ++i)
        ROUTE_CHECK(ReadStoredStream(stream, read[i]));
    for (INT i = nested; i < 5; ++i) {
        read[i] = NewRouteStream();
        if (!read[i])
            ERRRET(E_OUTOFMEMORY);
    }
    trmGeomEntArray readGeometry;
    TrmStringW readName;
    ROUTE_CHECK(trmReadGeomEntArray(stream, readGeometry));
    ROUTE_CHECK(stream->readString(readName));
    ROUTE_CHECK(stream->readBlockEnd());
    // No step from here on returns an error, so the route is replaced as a whole or not at all.
    headerStream = read[0];
    geometryStream = read[1];
    settingsStream = read[2];
    modelStream = read[3];
    referencesStream = read[4];
    // The old geometry goes into the local array and is freed on return.
    geometry.Swap(readGeometry);
    name = std::move(readName);
    setDisplayGeometry(geometry);
    return S_OK;
}

// While a piping command is running no second one is started, and the 1 returned is still a
// success code. Otherwise the command gets the route's id, not a pointer to this entity.
HRESULT CTmRouteEntity::onEdit(const TmGePoint3d&, DWORD) {
    if (IsPipingCommandRunning())
        return 1;
    PipingStartArgs request;
    request.kind = kPipingNewOrEdit;
    request.routeId = getWorkID();
    StartPipingCommand(request);
    return S_OK;
}

// The value is emptied first, so a caller that asks for an unknown property does not keep an old
// value.
HRESULT CTmRouteEntity::GetProperty(LPCWSTR propertyName, TRMVariant& value) {
    value.SetEmpty();
    if (!propertyName || !(TrmStringW(propertyName) == u"Name"))
        return E_NOTIMPL;
    value.SetText(name);
    return S_OK;
}

HRESULT CTmRouteEntity::SetProperty(LPCWSTR propertyName, const TRMVariant& value) {
    if (!propertyName || !(TrmStringW(propertyName) == u"Name"))
        return E_NOTIMPL;
    name = value.ToText();
    return S_OK;
}

// Loading stops at the first stream that fails, which can leave route partly filled. On false it
// should be thrown away, as the callers here do by using a new manager for each entity.
bool ReadRouteEntity(ITmRouteEntity& entity, TmRouteManager& route) {
    TmStreamHolder header, geometry, settings, model, references;
    entity.GetHeaderStream(header);
    entity.GetGeometryStream(geometry);
    entity.GetSettingsStream(settings);
    entity.GetModelStream(model);
    entity.GetReferencesStream(references);
    return SUCCEEDED(route.LoadHeader(header)) && SUCCEEDED(route.LoadGeometry(geometry)) &&
           SUCCEEDED(route.LoadSettings(settings)) && SUCCEEDED(route.LoadReferences(references)) &&
           SUCCEEDED(route.LoadModel(model));
}

// Returns the first route in document order that lists the id as a part or as a tube. Every route
// up to the match is read in full, so this is expensive to call in a loop.
ITmObject* RouteLayingPart(const trmWorkID& partId) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document || partId.IsNull())
        return nullptr;
    for (INT i = 0; i < document->objectCount(); ++i) {
        ITmObject* object = document->objectAt(i);
        auto* entity = dynamic_cast<ITmRouteEntity*>(object);
        TmRouteManager route;
        RoutePartRef part;
        TrmStringW key;
        if (entity && ReadRouteEntity(*entity, route) &&
            (route.LookupPart(partId, part) || route.GetTubeKey(partId, key)))
            return object;
    }
    return nullptr;
}

namespace {

// The route the part names; the null id when it names none.
trmWorkID NamedRoute(ITmIfaceEB98CA4F& part) {
    TmParamItem named;
    trmWorkID id;
    // A missing parameter and an unreadable id both end here, and a new null id is returned
    // instead of whatever FromString left behind.
    if (!part.parameters.Find(u"widRoute", named) || !id.FromString(named.text))
        return trmWorkID();
    return id;
}

void FreePart(ITmIfaceEB98CA4F& part) {
    TmParamItem item;
    item.SetName(u"widRoute");
    item.SetText(TrmStringW());
    part.setParam(item);
    part.releaseConnections();
    part.entries.RemoveAll();
    // The update comes last so that the object manager sees the part with its parameter,
    // connections and entries already changed.
    if (gpTmObjManager)
        gpTmObjManager->updateObject(&part, 0);
}

}  // namespace

// One pass groups the parts by the route they name, so that callers can look up each route without
// scanning the document again. The map holds plain pointers and is valid only as long as the parts
// exist.
RouteNamingParts PartsNamingRoutes() {
    RouteNamingParts naming;
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    for (INT i = 0; document && i < document->objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document->objectAt(i));
        const trmWorkID routeId = part ? NamedRoute(*part) : trmWorkID();
        if (!routeId.IsNull())
            naming[routeId].push_back(part);
    }
    return naming;
}

// A part is stray when it names the route but the route lists it neither as a part nor as a tube
// object. If A, B and C name the route and it lists A and B, the result is C.
std::vector<ITmIfaceEB98CA4F*> StrayRouteParts(const trmWorkID& routeId, const TmRouteManager& route,
                                               const RouteNamingParts& naming) {
    std::vector<ITmIfaceEB98CA4F*> stray;
    // A null id is treated like a route that no part names, and both give an empty result.
    const auto named = routeId.IsNull() ? naming.end() : naming.find(routeId);
    if (named == naming.end())
        return stray;
    std::unordered_set<trmWorkID> laid;
    trmWorkIDArray ids;
    route.ListParts(ids);
    laid.insert(ids.GetData(), ids.GetData() + ids.GetSize());
    // Tube objects must count as laid too, or the route's own tubes would be taken for stray. The
    // set ignores ids that arrive twice.
    route.ListTubeObjects(ids);
    laid.insert(ids.GetData(), ids.GetData() + ids.GetSize());
    for (ITmIfaceEB98CA4F* part : named->second) {
        if (!laid.count(part->getWorkID()))
            stray.push_back(part);
    }
    return stray;
}

void FreeCopiedRouteParts() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document)
        return;
    const RouteNamingParts naming = PartsNamingRoutes();
    std::vector<ITmIfaceEB98CA4F*> stray;
    // Stray parts are only collected here and freed after the loop, so the document is not updated
    // while it is being walked.
    for (INT i = 0; i < document->objectCount(); ++i) {
        ITmObject* object = document->objectAt(i);
        auto* entity = dynamic_cast<ITmRouteEntity*>(object);
        TmRouteManager route;
        // The lookup in naming comes before the costly reading of the route. A route that cannot
        // be read is skipped, since without its lists no part can be called stray.
        if (!entity || !naming.count(object->getWorkID()) || !ReadRouteEntity(*entity, route))
            continue;
        const std::vector<ITmIfaceEB98CA4F*> parts = StrayRouteParts(object->getWorkID(), route, naming);
        stray.insert(stray.end(), parts.begin(), parts.end());
    }
    for (ITmIfaceEB98CA4F* part : stray)
        FreePart(*part);
}

HRESULT CreateRouteEntity(ITmObject** out) {
    if (!out)
        return E_POINTER;
    // The cast goes through ITmEntity to fix which path leads to ITmObject.
    CTmRouteEntity* entity = new CTmRouteEntity();
    *out = entity ? static_cast<ITmObject*>(static_cast<ITmEntity*>(entity)) : nullptr;
    return S_OK;
}
