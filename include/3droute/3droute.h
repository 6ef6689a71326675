// What the route model shares with its callers and with the host: the records exchanged with
// the host's 3D sketch and its gate (declared with the host's stand-in, tmtyp/sketchgate.h), the
// route entity's interface and the pipeline commander's interface, with their ids.
#pragma once

#include "3droute/routetypes.h"
#include "tmtyp/objbase.h"
#include "tmtyp/sketchgate.h"

// ---------------------------------------------------------------------------------------------
// Host sketch exchange

// The sketch exchange lists of the piping command.
struct SketchExchangeLists {
    TrmArray<RouteSketchPoint> points0;
    TrmArray<RouteSketchPoint> points1;
    TrmArray<RouteSketchSegment> segments0;
    TrmArray<RouteSketchSegment> segments1;
    TrmArray<INT> ids0, ids1, ids2, ids3, ids4, ids5;
};

// ---------------------------------------------------------------------------------------------
// Route entity

inline constexpr IID IID_ITmRouteEntity = trmMakeClassId(0x1, 0x0015);
inline constexpr CLSID CLSID_TmRouteEntity = IID_ITmRouteEntity;

// The route entity's block in the document, and what it answers to data of a newer version.
inline constexpr WORD kRouteEntityMajor = 4;
inline constexpr WORD kRouteEntityMinor = 1;
inline constexpr HRESULT kRouteNewerVersion = static_cast<HRESULT>(0x8004BA10);

class ITmRouteEntity : public virtual IUnknown {
public:
    static constexpr IID kIid = IID_ITmRouteEntity;

    virtual TmStreamHolder& GetHeaderStream(TmStreamHolder& stream) = 0;
    virtual TmStreamHolder& GetGeometryStream(TmStreamHolder& stream) = 0;
    virtual TmStreamHolder& GetSettingsStream(TmStreamHolder& stream) = 0;
    virtual TmStreamHolder& GetModelStream(TmStreamHolder& stream) = 0;
    virtual TmStreamHolder& GetReferencesStream(TmStreamHolder& stream) = 0;
    virtual HRESULT SetHeaderStream(ITrmStream* stream) = 0;
    virtual HRESULT SetGeometryStream(ITrmStream* stream) = 0;
    virtual HRESULT SetSettingsStream(ITrmStream* stream) = 0;
    virtual HRESULT SetModelStream(ITrmStream* stream) = 0;
    virtual HRESULT SetReferencesStream(ITrmStream* stream) = 0;
    virtual HRESULT SetGeometryArray(const trmGeomEntArray& geometry) = 0;

protected:
    ~ITmRouteEntity() = default;
};

// The factory registered for the route entity class.
HRESULT CreateRouteEntity(ITmObject** out);

// ---------------------------------------------------------------------------------------------
// Pipeline commander

inline constexpr IID IID_ITmPipelineCommander = trmMakeClassId(0x2, 0x0015);
inline constexpr CLSID CLSID_TmPipelineCommander = IID_ITmPipelineCommander;

class ITmPipelineCommander : public virtual IUnknown {
public:
    static constexpr IID kIid = IID_ITmPipelineCommander;

    virtual HRESULT NewPipelineFromStream(const PipelineParams& params, const trmWorkID& objectId, ITrmStream* stream) = 0;
    virtual HRESULT NewPipeline(const PipelineParams& params) = 0;
    virtual HRESULT SetEndPartData(const trmWorkID& routeId, INT dataValue, const trmWorkID& partId,
                                   const trmWorkID& linkedId, INT pointId, INT segmentId, const trmWorkID& extraId,
                                   TmStreamHolder stream) = 0;
    virtual HRESULT RemoveEndPart(const trmWorkID& routeId, INT pointId) = 0;
    virtual HRESULT SetPointPartLink(const trmWorkID& routeId, INT pointId, const trmWorkID& partId, INT linkValue,
                                     const trmWorkID& linkedId, const trmWorkID& extraId, TmStreamHolder stream) = 0;
    virtual HRESULT ClearPointPartLink(const trmWorkID& routeId, INT pointId) = 0;
    virtual HRESULT GetRouteInfo(const trmWorkID& routeId, PipelineParams& params) = 0;
    virtual HRESULT ChangePipelineSize(const trmWorkID& routeId, const PipelineParams& params) = 0;

protected:
    ~ITmPipelineCommander() = default;
};

HRESULT CreatePipelineCommander(ITmObject** out);
