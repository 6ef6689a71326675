// CTmPipelineCommander: the pipeline commander of other modules (ITmPipelineCommander).
#pragma once

#include "3droute/3droute.h"
#include "routemgr.h"

class IPipingSession;

// One object serves two bases: the commander interface that other modules call, and ITmObject,
// which supplies the reference count. Routes are named by trmWorkID, and a point or segment by an
// INT passed along with its route's id.
class CTmPipelineCommander : public ITmPipelineCommander, public ITmObject {
public:
    CTmPipelineCommander();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // AddRef and Release must forward to the same base, so that references taken through either
    // interface share one count.
    ULONG STDMETHODCALLTYPE AddRef() override { return ITmObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ITmObject::Release(); }
    const CLSID* getClassID() override { return &CLSID_TmPipelineCommander; }
    // E_NOTIMPL is a failure code, so a caller testing with FAILED sees an error here, not an
    // empty success.
    HRESULT _onResetGrpPtrs() override { return E_NOTIMPL; }
    HRESULT _onAppendGrpObjPtrs() override { return E_NOTIMPL; }
    // Not a document object.
    trmWorkID getWorkID() override { return trmWorkID(); }

    HRESULT NewPipelineFromStream(const PipelineParams& params, const trmWorkID& objectId, ITrmStream* stream) override;
    HRESULT NewPipeline(const PipelineParams& params) override;
    HRESULT SetEndPartData(const trmWorkID& routeId, INT dataValue, const trmWorkID& partId, const trmWorkID& linkedId,
                           INT pointId, INT segmentId, const trmWorkID& extraId, TmStreamHolder stream) override;
    HRESULT RemoveEndPart(const trmWorkID& routeId, INT pointId) override;
    HRESULT SetPointPartLink(const trmWorkID& routeId, INT pointId, const trmWorkID& partId, INT linkValue,
                             const trmWorkID& linkedId, const trmWorkID& extraId, TmStreamHolder stream) override;
    HRESULT ClearPointPartLink(const trmWorkID& routeId, INT pointId) override;
    // Unlike in the create and resize calls, `params` is a non-const reference here, so the
    // caller's object can be written to.
    HRESULT GetRouteInfo(const trmWorkID& routeId, PipelineParams& params) override;
    HRESULT ChangePipelineSize(const trmWorkID& routeId, const PipelineParams& params) override;

    // The last create request, with its copy of the caller's stream.
    const PipingStartArgs& LastRequest() const { return request; }

private:
    // Takes no arguments, so `request` has to be filled before the call.
    HRESULT StartPiping();
    HRESULT StoreHeaderAndModel(ITmRouteEntity* entity, TmRouteManager& route);
    HRESULT StoreWholeRoute(ITmRouteEntity* entity, TmRouteManager& route);
    HRESULT MovePipeline(TmRouteManager& route, ITrmStream* loadedGeometry, const TmGePoint3d& from,
                         const TmGePoint3d& to);
    HRESULT ChangeLength(IPipingSession& session, double length);

    // A single slot: LastRequest hands out a reference to it, so a caller that needs the values
    // beyond the next create request must copy them.
    PipingStartArgs request;
};
