// CTmRouteEntity: the document object that stores one pipeline route as its five route streams,
// the drawable geometry of the route and a name.
#pragma once

#include <unordered_map>
#include <vector>

#include "3droute/3droute.h"

class CTmRouteEntity : public ITmRouteEntity, public ITmEntity, public ITmNamedObject {
public:
    CTmRouteEntity();

    // IUnknown and ITmObject.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ITmObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ITmObject::Release(); }
    const CLSID* getClassID() override { return &CLSID_TmRouteEntity; }

    // ITmRouteEntity.
    TmStreamHolder& GetHeaderStream(TmStreamHolder& stream) override { return CopyOut(headerStream, stream); }
    TmStreamHolder& GetGeometryStream(TmStreamHolder& stream) override { return CopyOut(geometryStream, stream); }
    TmStreamHolder& GetSettingsStream(TmStreamHolder& stream) override { return CopyOut(settingsStream, stream); }
    TmStreamHolder& GetModelStream(TmStreamHolder& stream) override { return CopyOut(modelStream, stream); }
    TmStreamHolder& GetReferencesStream(TmStreamHolder& stream) override { return CopyOut(referencesStream, stream); }
    HRESULT SetHeaderStream(ITrmStream* stream) override { return Store(headerStream, stream); }
    HRESULT SetGeometryStream(ITrmStream* stream) override { return Store(geometryStream, stream); }
    HRESULT SetSettingsStream(ITrmStream* stream) override { return Store(settingsStream, stream); }
    HRESULT SetModelStream(ITrmStream* stream) override { return Store(modelStream, stream); }
    HRESULT SetReferencesStream(ITrmStream* stream) override { return Store(referencesStream, stream); }
    HRESULT SetGeometryArray(const trmGeomEntArray& array) override;

    // ITmEntity.
    const IID* getEntityType() override { return &IID_ITmEntity; }
    HRESULT RefreshGeometry() override;
    HRESULT Save(ITrmStream* stream) override;
    HRESULT Load(ITrmStream* stream) override;
    HRESULT onEdit(const TmGePoint3d& point, DWORD flags) override;
    HRESULT GetProperty(LPCWSTR name, TRMVariant& value) override;
    HRESULT SetProperty(LPCWSTR name, const TRMVariant& value) override;

    // ITmNamedObject: the name a hover tip shows.
    HRESULT getName(TrmStringW& text) override {
        text = name;
        return S_OK;
    }

    const trmGeomEntArray& DisplayGeometry() const { return displayGeometry(); }
    const TrmStringW& Name() const { return name; }

private:
    static TmStreamHolder& CopyOut(const TmStreamHolder& stored, TmStreamHolder& stream);
    HRESULT QueryGeneratedBody(REFIID iid, void** object);
    HRESULT Store(TmStreamHolder& stored, ITrmStream* stream);
    static HRESULT ReadStoredStream(ITrmStream* stream, TmStreamHolder& stored);

    TmStreamHolder headerStream;
    TmStreamHolder geometryStream;
    TmStreamHolder settingsStream;
    TmStreamHolder modelStream;
    TmStreamHolder referencesStream;
    trmGeomEntArray geometry;
    TrmStringW name;
};

// The text of TRMPipe's string table with that id.
void LoadResString(TrmStringW& text, UINT id);
// The same string as a value.
TrmStringW ResString(UINT id);

class ITmIfaceEB98CA4F;
class TmRouteManager;

// The route the entity stores, read into the manager as the piping command reads it (the parts
// gone from the document left out); false when a stream does not read.
bool ReadRouteEntity(ITmRouteEntity& entity, TmRouteManager& route);
// The route of the active document that lays the part as one of its tubes or fittings; null
// when none does.
ITmObject* RouteLayingPart(const trmWorkID& partId);
// The parts of the active document that name a route (their widRoute), by the route's id: read
// in one walk of the document for all its routes.
using RouteNamingParts = std::unordered_map<trmWorkID, std::vector<ITmIfaceEB98CA4F*>>;
RouteNamingParts PartsNamingRoutes();
// The parts that name the route but that the route does not lay, as the host's copy of a route's
// tube would: a route's parts are those it holds.
std::vector<ITmIfaceEB98CA4F*> StrayRouteParts(const trmWorkID& routeId, const TmRouteManager& route,
                                               const RouteNamingParts& naming);
// The host's copy of a route's part is a free part: the route's id and its links go from every
// stray part of the document's routes.
void FreeCopiedRouteParts();

// A new empty memory stream; empty when none can be made.
TmStreamHolder NewRouteStream();

// Tells the user that the route's data cannot be used any more.
void ReportUnusableRoute();
// Tells the user that the route's data does not read, so the document was left as it was.
void ReportDamagedRoute();
// Tells the user that the route was written by a newer version (major << 16 | minor) and gives
// the status of such a route, 0x8004BA10.
HRESULT ReportNewerRoute(DWORD version);
