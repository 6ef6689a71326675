// The route entity: five route streams, the drawable geometry and the name of a route.
#include "routeobj.h"

#include "routestart.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "win/module.h"

namespace {

// Keeps a route's persistent data: five streams, a geometry array and a name, with a second
// geometry array for display. Store and CopyOut move stream content in and out by copying, so
// callers don't share a stream with the entity. Save writes one versioned block and Load reads it
// back in the same order, swapping the result in once the whole block has been read. Editing hands
// the entity's id to the piping command instead of changing the route here.
constexpr const char* kSource = "routeobj";
// The oldest major version Load still accepts; its block holds four nested streams instead of
// five.
constexpr WORD kRouteEntityVersion3 = 3;
// What the route entity of a debug build wrote: it cannot be read any more.
constexpr const WCHAR* kDebugRouteMessage = u"Трасса создана в отладочной версии. Отныне недоступна!";

}  // namespace

void LoadResString(TrmStringW& text, UINT id) {
    text.LoadString(id, GetModuleHandleW(u"TrmPipe.dll"));
}

// The result is an empty holder when creation fails, so callers test it before use.
TmStreamHolder NewRouteStream() {
    TmStreamHolder holder;
    ITrmStream* stream = nullptr;
    if (trmCreateStream(&stream, 0) >= 0 && stream) {
        holder = stream;
        // The holder has its own reference by now; this gives up the one from creation.
        stream->Release();
    }
    return holder;
}

HRESULT RouteObjectFailed(HRESULT status, INT line) {
    TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, kSource, line);
    return status;
}

CTmRouteEntity::CTmRouteEntity()
    : headerStream(NewRouteStream()), geometryStream(NewRouteStream()), settingsStream(NewRouteStream()),
      modelStream(NewRouteStream()), referencesStream(NewRouteStream()) {
    LoadResString(name, IDS_ROUTE_CLASS_NAME);
}

// The result is cleared first, so an unsupported interface leaves the caller with null. What isn't
// the route interface goes to ITmEntity, and a success there with a null pointer still counts as
// unsupported.
HRESULT CTmRouteEntity::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (GuidEquals(iid, IID_ITmRouteEntity)) {
        *object = static_cast<ITmRouteEntity*>(this);
        AddRef();
        return S_OK;
    }
    if (ITmEntity::QueryInterface(iid, object) >= 0 && *object)
        return S_OK;
    // The solid body the host builds for a route would answer here; this platform has none.
    return E_NOINTERFACE;
}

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
        return RouteObjectFailed(E_OUTOFMEMORY, __LINE__);
    ROUTE_OBJECT_CHECK(stream->copyTo(copy));
    // Rewound so that the next reader starts at the first byte, not where the copying ended.
    copy->seek(0, kTrmSeekStart);
    stored = copy;
    return S_OK;
}

HRESULT CTmRouteEntity::SetGeometryArray(const trmGeomEntArray& array) {
    writeEnabled();
    geometry = array;
    displayGeometry = array;
    return S_OK;
}

// Discards whatever the display array held and takes the stored geometry again; Save never writes
// the display array.
HRESULT CTmRouteEntity::RefreshGeometry() {
    displayGeometry = geometry;
    return S_OK;
}

HRESULT CTmRouteEntity::Save(ITrmStream* stream) {
    if (!stream)
        return RouteObjectFailed(E_INVALIDARG, __LINE__);
    // The order of the writes is the file format: Load must read streams, geometry and name in
    // this same sequence.
    ROUTE_OBJECT_CHECK(stream->beginBlock(kRouteEntityMajor, kRouteEntityMinor));
    for (ITrmStream* stored : {headerStream.p, geometryStream.p, settingsStream.p, modelStream.p, referencesStream.p})
        ROUTE_OBJECT_CHECK(stream->writeStream(stored));
    ROUTE_OBJECT_CHECK(trmWriteGeomEntArray(stream, geometry));
    ROUTE_OBJECT_CHECK(stream->writeString(name));
    ROUTE_OBJECT_CHECK(stream->endBlock());
    return S_OK;
}

// Everything is read into fresh holders first: a stream that breaks off leaves the entity with
// the route it had.
HRESULT CTmRouteEntity::Load(ITrmStream* stream) {
    writeEnabled();
    if (!stream)
        return RouteObjectFailed(E_INVALIDARG, __LINE__);
    WORD major = 0, minor = 0;
    ROUTE_OBJECT_CHECK(stream->readVersion(major, minor));
    // Refused before any member changes. Only the major number decides; both are reported packed,
    // so 5 and 2 give 0x00050002.
    if (major > kRouteEntityMajor) {
        TrmStringW routeName;
        LoadResString(routeName, IDS_ROUTE_CLASS_NAME);
        if (gpTmContext)
            gpTmContext->reportNewerVersion(routeName.GetString(), (static_cast<DWORD>(major) << 16) | minor);
        return kRouteNewerVersion;
    }
    if (major < kRouteEntityVersion3) {
        // Unlike a stream that breaks off, a version below 3 empties the stored geometry and all
        // five streams, and the load still fails.
        geometry.RemoveAll();
        for (TmStreamHolder* stored : {&headerStream, &geometryStream, &settingsStream, &modelStream, &referencesStream})
            (*stored)->setSize(0);
        if (gpTmContext)
            gpTmContext->showMessage(kDebugRouteMessage);
        stream->readBlockEnd();
        return E_FAIL;
    }
    TmStreamHolder read[5];
    // For version 3 the loop skips reading the fifth stream, yet still creates it, so
    // referencesStream becomes an empty stream rather than a null holder.
    const INT nested = major == kRouteEntityVersion3 ? 4 : 5;
    for (INT i = 0; i < 5; ++i) {
        read[i] = NewRouteStream();
        if (!read[i])
            return RouteObjectFailed(E_OUTOFMEMORY, __LINE__);
        if (i < nested)
            ROUTE_OBJECT_CHECK(stream->readStream(read[i]));
    }
    trmGeomEntArray readGeometry;
    TrmStringW readName;
    ROUTE_OBJECT_CHECK(trmReadGeomEntArray(stream, readGeometry));
    ROUTE_OBJECT_CHECK(stream->readString(readName));
    ROUTE_OBJECT_CHECK(stream->readBlockEnd());
    // No step from here on returns early, so the members change together.
    headerStream = read[0];
    geometryStream = read[1];
    settingsStream = read[2];
    modelStream = read[3];
    referencesStream = read[4];
    geometry = readGeometry;
    name = readName;
    displayGeometry = geometry;
    return S_OK;
}

HRESULT CTmRouteEntity::onEdit(const TmGePoint3d&, DWORD) {
    if (IsPipingCommandRunning())
        return 1;
    PipingStartArgs request;
    request.kind = kPipingNewOrEdit;
    request.routeId = getWorkID();
    // The variant carries the address of a local variable as an integer, so the command must not
    // use it after this call returns.
    RunPipingCommand(TRMVariant(static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(&request))));
    return S_OK;
}

// "Name" is the one property known here; for others the value comes back empty with E_NOTIMPL.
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

HRESULT CreateRouteEntity(ITmObject** out) {
    if (!out)
        return E_POINTER;
    CTmRouteEntity* entity = new CTmRouteEntity();
    *out = entity ? static_cast<ITmObject*>(static_cast<ITmEntity*>(entity)) : nullptr;
    return S_OK;
}
