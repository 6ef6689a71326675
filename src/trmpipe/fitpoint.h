// What the builders of fittings at a route point share: the point's segments seen from the point,
// the point's fitting bits, the route's record of a part, and a number written into a part.
#pragma once

#include "routecmd.h"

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
};

// False for a point of more than two segments or a segment without ends.
bool ReadLegs(TmRouteManager& route, INT pointId, Legs& legs);
// The point's fitting bits replaced by `bits`.
void SetPointBits(TmRouteManager& route, INT pointId, UINT bits);
void AddPartRef(TmRouteManager& route, const trmWorkID& id, INT category, INT pointId);
void SetNumber(const FitPart& part, LPCWSTR name, double value);

}  // namespace fitpoint
