// Whether the pair a gear calculation has sized or been given can be made and run: enough
// teeth, teeth that do not come to points, a contact ratio of at least 1, no interference at
// the roots, a common normal over more than one tooth, and an angle for helical teeth. A pair
// that fails is no result: the calculation is refused with the value that is wrong.
#pragma once

#include "spurvalues.h"
#include "utb/trmstring.h"

enum class GearMeshFaultKind {
    None,
    FlatHelix,
    FewTeeth,
    PointedTip,
    PointedOuterEnd,  // a bevel tooth pointed on its tip surface at the outer end
    PointedInnerEnd,  // ... at the inner end
    ContactRatio,
    Interference,
    OneToothNormal
};

struct GearMeshFault {
    GearMeshFaultKind kind = GearMeshFaultKind::None;
    int gear = 0;  // 0 the pinion, 1 the gear
    double value = 0;
};

// No wheel of fewer teeth is cut with an involute profile that meshes: its teeth come to points
// or undercut away at any displacement.
inline constexpr double kLeastSpurTeeth = 5;

// The transverse tooth thickness on the tip circle of a wheel of `z` teeth and displacement `x`
// (profile angle `alpha`, transverse profile angle `alphaT`, profile angle at the tip `alphaA`).
double SpurTipThickness(double tipDiameter, double z, double x, double alpha, double alphaT, double alphaA);

// The first fault of the pair whose geometry `g` holds (its ids in g.geo); the check's own
// values (the helix given, the curvature at the lower active point, the span of the common
// normal) are read when `check` is true. Values that came out not finite are left to the
// results check.
GearMeshFault FindSpurMeshFault(const SpurValues& g, bool check);

// The first fault of a bevel pair of circular teeth: a tooth pointed on its tip surface at the
// outer or inner end, or a face contact ratio under 1. Straight teeth leave these undefined.
struct BevelGeomValues;
GearMeshFault FindBevelMeshFault(const BevelGeomValues& g);

// The refusal naming the fault and its value, in the session's language.
TrmStringW GearMeshFaultText(const GearMeshFault& fault);
