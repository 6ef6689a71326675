// The host's 3D sketch as a route sees it: the gate (interface {F0EE0004-0005-AAAA-AAAA-
// 050B00000000}) that applies a route's points to the sketch of the route object, and the
// records exchanged with it. Host units are ten route units.
//
// The stand-in sketch keeps the last position of every point by route object and element id;
// a point that has no sketch ids yet gets a fresh pair, marked as changed (0x8). Every call is
// logged under the source "sketch".
#pragma once

#include "tmtyp/ids.h"
#include "trmgeometry.h"
#include "trmtypes.h"
#include "win/com.h"

struct RouteSketchItem {
    INT elementId = -1;
    INT flags = 0;
    trmWorkID sketchIdA;
    trmWorkID sketchIdB;

    bool operator==(const RouteSketchItem& other) const { return elementId == other.elementId; }
    bool operator<(const RouteSketchItem& other) const { return static_cast<UINT>(elementId) < static_cast<UINT>(other.elementId); }
    bool operator>(const RouteSketchItem& other) const { return static_cast<UINT>(elementId) > static_cast<UINT>(other.elementId); }
};

// Flags word of an item: the element's bit 0x4 travels as the top bit; the host marks items
// whose sketch ids it changed with 0x8.
inline constexpr UINT kSketchItemLabelShown = 0x80000000;
inline constexpr UINT kSketchItemIdsChanged = 0x8;

struct RouteSketchPoint : RouteSketchItem {
    TRM_DECLARE_TRMMEM_OPERATORS("routetypes", __LINE__)

    TmGePoint3d position;
    TrmArray<INT> startingSegments;
    TrmArray<INT> endingSegments;
    INT pointFlags = 0;
};

struct RouteSketchSegment : RouteSketchItem {
    TRM_DECLARE_TRMMEM_OPERATORS("routetypes", __LINE__)

    trmGeomEnt geometry;
    INT startPointId = -1;
    INT endPointId = -1;
};

inline constexpr IID IID_IRouteSketchGate = {0xF0EE0004, 0x0005, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The host's 3D sketch that mirrors the points of a route (host units are ten route units).
struct IRouteSketchGate : IUnknown {
    static constexpr IID kIid = IID_IRouteSketchGate;

    // Applies the points to the sketch of the route object; `count` is the number of records
    // handed back in `points`, whose flags carry 0x8 where the host changed their ids.
    virtual HRESULT applyPoints(const trmWorkID& routeObject, TrmArray<RouteSketchPoint>& points, INT& count) = 0;
    // The route changed as a whole (`header` is the route object).
    virtual HRESULT notifyRouteChanged(const trmWorkID& header, INT kind) = 0;

protected:
    ~IRouteSketchGate() = default;
};

namespace trm {

// A new stand-in gate with one reference in `*gate`.
HRESULT CreateRecordingSketchGate(IRouteSketchGate** gate);
// The position the stand-in last applied for an element of a route object; false when none.
bool SketchPointPosition(const trmWorkID& routeObject, INT elementId, TmGePoint3d& position);

}  // namespace trm
