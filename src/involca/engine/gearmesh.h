// The one rule for a pair that meshes, which the analyses that size a pair and those that check
// one both apply: enough teeth, teeth of some height that do not come to points, a contact
// ratio of at least 1 (teeth at a helix or spiral angle counting their overlap along the
// face), no interference at the roots; a check also wants a common normal over more than one
// tooth and an angle for helical teeth. A pair that fails is no result: the calculation is
// refused with the value that is wrong.
#pragma once

#include <functional>
#include <vector>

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
    RingWidth,  // a bevel ring too wide for its outer cone distance: no flank left at its inner end
    OneToothNormal,
    CutterHead  // circular bevel teeth: a cutter head the pair does not take (value: its d0)
};

// A run of cutter heads, in mm, at which a circular bevel pair passes its whole calculation,
// its ends rounded inward to 0.1 mm so that both heads named are taken.
struct CutterHeadRun {
    double low = 0;
    double high = 0;
};

// Every run of heads a pair takes, from the smallest up: a pair may take small heads and large
// ones but not those between (the teeth pointed at an end there). None when empty.
struct CutterHeadRange {
    std::vector<CutterHeadRun> runs;
    bool Any() const { return !runs.empty(); }
    bool Takes(double head) const;
};

// Which way a short contact's advice sends the displacement coefficients: only a way in which
// the calculation gives the pair a larger contact ratio, none for a pair with no shifts.
enum class ShiftAdvice { None, NearerZero, FurtherFromZero };

struct GearMeshFault {
    GearMeshFaultKind kind = GearMeshFaultKind::None;
    int gear = 0;  // 0 the pinion, 1 the gear; for interference the wheel whose roots are cut
    double value = 0;
    double bound = 0;  // for a ring width, the outer cone distance it must stay within
    bool cutterHead = false;  // circular bevel teeth, whose cutter head and spiral angle shape them
    CutterHeadRange heads{};  // the heads the pair takes (CutterHead)
    // For a contact ratio, the way the shifts are advised to go and an addendum coefficient
    // under 1: the advice names what the inputs have and what raises the ratio.
    ShiftAdvice shifts = ShiftAdvice::None;
    bool lowAddendum = false;
    // For a ring too wide whose inner end is judged: what fails there (heights, a pointed tip,
    // interference, the contact ratio), of which wheel, and its value.
    GearMeshFaultKind innerKind = GearMeshFaultKind::None;
    int innerGear = 0;
    double innerValue = 0;
};

// No wheel of fewer teeth is cut with an involute profile that meshes: its teeth come to points
// or undercut away at any displacement.
inline constexpr double kLeastSpurTeeth = 5;

// The numbers of teeth of a pair as every analysis takes them: neither 0, and the pinion's no
// more than the gear's. Equal wheels (a ratio of 1) are a pair; a pinion with more teeth would
// be the gear of the pair.
inline bool IsToothNumberPair(int z1, int z2) {
    return z1 != 0 && z2 != 0 && z1 <= z2;
}

// The transverse tooth thickness on the tip circle of a wheel of `z` teeth and displacement `x`
// (profile angle `alpha`, transverse profile angle `alphaT`, profile angle at the tip `alphaA`).
double SpurTipThickness(double tipDiameter, double z, double x, double alpha, double alphaT, double alphaA);

// The radius of curvature of a wheel's profile at its lower active point, where the mating tip
// meets it, for wheels at `centreDistance` meshing at `workingAngle` whose mate has the base
// diameter and the profile angle at its tip given: below 0 the mate's tip cuts into the wheel's
// root. Spur pairs and the equivalent spur gears of a bevel pair are judged by it alike.
double LowerActivePoint(double centreDistance, double workingAngle, double mateBase, double mateTipAngle);
// The same of the pinion (0) or the gear (1) of a spur pair.
double SpurLowerActivePoint(const SpurValues& g, int gear);

// The contact ratio the calculation gives the pair with the displacement coefficients given.
using ContactRatioAt = std::function<double(double x1, double x2)>;
// The way to advise the shifts `x1`, `x2` of a pair whose contact ratio `ratio` is short: the
// ratio is computed with the shifts halved toward 0 and, failing that, half as far again from
// 0; the first way that raises it is advised, none when neither does or both shifts are 0.
ShiftAdvice AdviseShifts(double ratio, double x1, double x2, const ContactRatioAt& ratioAt);

// The first fault of the pair whose geometry `g` holds (its ids in g.geo); the check's own
// values (the helix given, the span of the common normal) are read when `check` is true.
// Values that came out not finite are left to the results check.
GearMeshFault FindSpurMeshFault(const SpurValues& g, bool check);

struct BevelGeomValues;

// The first fault of a bevel pair, straight or circular, each end of its ring judged alike on
// its equivalent spur gears, as spur pairs are: no height of a tooth above or below its pitch
// cone, a tooth pointed on its tip, a tip that cuts into the mate's root, a contact ratio under 1
// (the outer end's the pair's; for circular teeth the face and the overlap along it together).
// The inner end lies where the width sets it, so a fault there (but a circular tooth pointed,
// which its cutter head shapes) is the width's, as is a ring reaching the cone apex or an inner
// end that leaves the teeth no involute flank; a circular pair's cutter head below the cone's
// bound is said after the faults of its heights, which no head mends.
GearMeshFault FindBevelMeshFault(const BevelGeomValues& g);
// Whether the fault is one a circular pair's cutter head can cause: a head under the cone's
// bound, or teeth pointed at an end of the face.
bool IsCutterHeadFault(const GearMeshFault& fault);

// The largest cutter head a pair is cut with, in mm.
inline constexpr double kLargestCutterHead = 5000;

// The least nominal diameter of a cutter head that cuts circular bevel teeth of mean spiral angle
// `spiral` (radians) about the mean cone distance `mean`, along a face from the cone distance
// `inner` to `outer`: a smaller head cannot turn the tooth line as far as an end of the face
// asks (the sine of the tooth line's angle there would pass 1, at the outer end as a rule). Not
// a number when the cone is none.
double LeastCutterHead(double mean, double outer, double inner, double spiral);
// The same bound of the pair the geometry values `g` hold.
double LeastCutterHeadOfCone(const BevelGeomValues& g);
// "from 19.3 to 99.8 mm", "of 9.9 mm" (a run whose ends are written alike) or "of at least
// 60.7 mm" (the top being the largest head), each run after the first joined by "or", of the
// ends as `number` writes them.
using CutterHeadNumber = TrmStringW (*)(double value);
TrmStringW CutterHeadsText(const CutterHeadRange& heads, CutterHeadNumber number);
// A head's diameter as the session's words write a number.
TrmStringW CutterHeadInWords(double value);
// "The cutter head d0 = 40 mm does not suit these gears: they take a cutter head from ...", with
// advice by the side the head lies on, or naming that no head suits; said alike by the analysis
// and by the gear part.
TrmStringW CutterHeadText(double head, const CutterHeadRange& heads);

// Where the person meets a refusal, which decides what its advice names: a door that gives the
// pair's numbers of teeth, module and shifts (the spur check, the bevel geometry, the design's
// results), or the spur design's inputs, which have the ratio, the loads, the materials and the
// shifts but no teeth nor module.
enum class GearMeshDoor { Pair, DesignInputs };

// The refusal naming the fault and its value, in the session's language, with advice on what
// the person can change at `door`.
TrmStringW GearMeshFaultText(const GearMeshFault& fault, GearMeshDoor door = GearMeshDoor::Pair);
