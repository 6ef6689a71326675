// The one rule for a pair that meshes, which the analyses that size a pair and those that check
// one both apply: enough teeth, teeth of some height that do not come to points, a contact
// ratio of at least 1 (teeth at a helix or spiral angle counting their overlap along the
// face), no interference at the roots; a check also wants a common normal over more than one
// tooth and an angle for helical teeth. A pair that fails is no result: the calculation is
// refused with the value that is wrong.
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
    NoAddendum,       // a bevel tooth with no height above its pitch cone at the outer end
    NoDedendum,       // ... nor below it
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

// The radius of curvature of the profile of the pinion (0) or the gear (1) at its lower active
// point, where the mating tip meets it: below 0 that tip cuts into its root.
double SpurLowerActivePoint(const SpurValues& g, int gear);

// The first fault of the pair whose geometry `g` holds (its ids in g.geo); the check's own
// values (the helix given, the span of the common normal) are read when `check` is true.
// Values that came out not finite are left to the results check.
GearMeshFault FindSpurMeshFault(const SpurValues& g, bool check);

// The first fault of a bevel pair, straight or circular: no height of a tooth above or below
// its pitch cone, a tooth pointed on its tip at the outer or inner end, or a contact ratio under
// 1 (for circular teeth the face and the overlap along it together).
struct BevelGeomValues;
GearMeshFault FindBevelMeshFault(const BevelGeomValues& g);

// The refusal naming the fault and its value, in the session's language.
TrmStringW GearMeshFaultText(const GearMeshFault& fault);
