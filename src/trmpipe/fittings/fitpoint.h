// What the builders of fittings at a route point share: the point's segments seen from the point,
// the point's fitting bits, the route's record of a part, a number written into a part, and the
// pipe toolkit's path of a tube part, which the joint's lining writes as the tube builder does.
#pragma once

#include "routing/routecmd.h"

namespace fitpoint {

using FitPart = trmCmdPiping::FitPart;

// Set in the route header when a builder added or changed parts.
constexpr UINT kRouteStatePartsChanged = 0x200;
// Points closer than this are one.
extern const TmGeTol kModuleTol;

// The segments at a point (at most two), each with its unit direction to its far end and length.
struct Legs {
    TmGePoint3d at;
    INT count = 0;
    INT ids[2] = {-1, -1};
    TmGeVector3d directions[2];
    double lengths[2] = {0, 0};
    // What a fitting at the leg's far end (an elbow, a flange, another joint) leaves of it.
    double free[2] = {0, 0};
};

// False for a point of more than two segments or a segment without ends.
bool ReadLegs(TmRouteManager& route, INT pointId, Legs& legs);
// The point's fitting bits replaced by `bits`.
void SetPointBits(TmRouteManager& route, INT pointId, UINT bits);
void AddPartRef(TmRouteManager& route, const trmWorkID& id, INT category, INT pointId);
void SetNumber(const FitPart& part, LPCWSTR name, double value);

}  // namespace fitpoint

class CManipulationTools;

// The pipe toolkit on a tube part, its ends set to `start` (along `direction`) and `end` and its
// path emptied.
HRESULT OpenTubeTools(fitpoint::FitPart& part, TObjPtr<CManipulationTools>& tools, const TmGePoint3d& start,
                      const TmGeVector3d& direction, const TmGePoint3d& end);
// The toolkit's polyline path written into the part as points with bend radii; fails without
// the plug-in's ex-data service.
HRESULT WriteTubePath(CManipulationTools& tools);
// The straight path from `start` to `end` written the same way.
HRESULT WriteStraightTubePath(CManipulationTools& tools, const TmGePoint3d& start, const TmGePoint3d& end);
