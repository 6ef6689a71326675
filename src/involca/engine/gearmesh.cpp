// The checks that a computed gear pair is one that can mesh, and their words.
#include "gearmesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bevelgeomchains.h"
#include "gearcalc.h"
#include "gearformulas.h"
#include "gearservices.h"
#include "resource.h"
#include "tmtyp/numbertext.h"

namespace {

using Kind = GearMeshFaultKind;

// Values left undefined or not finite are not judged here.
bool Below(double value, double least) { return std::isfinite(value) && value != TRMCLC_UNDEFINED && value < least; }

GearMeshFault GearFault(const SpurValues& g, int i) {
    const double z = g[g.geo.z1 + i];
    const double x = g[g.geo.x1 + i];
    if (Below(z, kLeastSpurTeeth))
        return {Kind::FewTeeth, i, z};
    const double tip = SpurTipThickness(g[72 + i], z, x, g[220], g[56], g[76 + i]);
    if (Below(tip, 0) || tip == 0)
        return {Kind::PointedTip, i, tip};
    if (const double rho = SpurLowerActivePoint(g, i); Below(rho, 0))
        return {Kind::Interference, i, rho};
    return {};
}

// The span the check settled on: over one tooth a caliper measures a thickness, not a normal.
GearMeshFault NormalFault(const SpurValues& g, int i) {
    if (g[346 + i] == 1)
        return {Kind::OneToothNormal, i, g[346 + i]};
    return {};
}

// The words of a fault said at the spur design's inputs, where the teeth and the module are the
// design's to choose: the advice names the shifts, the ratio and the loads instead.
UINT Words(UINT pairWords, GearMeshDoor door) {
    constexpr UINT kDesignWords[][2] = {{IDS_MESH_FEW_TEETH, IDS_MESH_FEW_TEETH_DESIGN},
                                        {IDS_MESH_POINTED_TIP, IDS_MESH_POINTED_TIP_DESIGN},
                                        {IDS_MESH_INTERFERENCE, IDS_MESH_INTERFERENCE_DESIGN},
                                        {IDS_MESH_ONE_TOOTH_NORMAL, IDS_MESH_ONE_TOOTH_NORMAL_DESIGN}};
    if (door != GearMeshDoor::DesignInputs)
        return pairWords;
    for (const auto& [pair, design] : kDesignWords) {
        if (pair == pairWords)
            return design;
    }
    return pairWords;
}

// The least head for one section of the face at cone distance `r`: the tooth line's angle there
// is asin(sin(spiral) * mean / r + (r / mean - mean / r) * mean / d0), which must stay within
// +-90 degrees. Outside the mean section it rises with a smaller head; at the mean it is the
// spiral angle whatever the head.
double LeastHeadAt(double r, double mean, double sine) {
    if (r > mean)
        return (r * r - mean * mean) / (r - mean * sine);
    if (r < mean && r > 0)
        return (mean * mean - r * r) / (r + mean * sine);
    return 0;
}

constexpr int kOuter = 0, kInner = 1;

// Whether both wheels' equivalent gears came out of numbers at one end of the ring.
bool FiniteEnd(const BevelMesh& mesh, int end) {
    for (int i = 0; i < 2; ++i) {
        if (!std::isfinite(mesh.tip[i][end]) || !std::isfinite(mesh.lowerPoint[i][end]))
            return false;
    }
    return true;
}

bool NotAbove(double value, double least) {
    return Below(value, least) || value == least;
}

// Teeth with no height above or below their pitch cones at one end of the ring.
GearMeshFault HeightFault(const BevelMesh& mesh, int end) {
    constexpr Kind kHeightKinds[] = {Kind::NoAddendum, Kind::NoDedendum};
    for (int i = 0; i < 2; ++i) {
        for (int h = 0; h < 2; ++h) {
            if (const double height = mesh.height[i][end][h]; NotAbove(height, 0))
                return {kHeightKinds[h], i, height};
        }
    }
    return {};
}

// One end of the ring judged as a spur pair is: teeth of some height above and below their
// pitch cones, tips not pointed, no tip cutting into the mate's root, a contact ratio of 1.
GearMeshFault EndFault(const BevelMesh& mesh, int end, bool straight) {
    if (const GearMeshFault height = HeightFault(mesh, end); height.kind != Kind::None)
        return height;
    for (int i = 0; i < 2; ++i) {
        if (const double tip = mesh.tip[i][end]; NotAbove(tip, 0))
            return {end == kOuter ? Kind::PointedOuterEnd : Kind::PointedInnerEnd, i, tip, 0, !straight};
    }
    for (int i = 0; i < 2; ++i) {
        if (Below(mesh.lowerPoint[i][end], 0))
            return {Kind::Interference, i, mesh.lowerPoint[i][end]};
    }
    if (Below(mesh.endContact[end], 1))
        return {Kind::ContactRatio, 0, mesh.endContact[end]};
    return {};
}

// A fault at the inner end said as the width's, which sets where that end lies; a circular
// tooth pointed there is its cutter head's to mend first.
GearMeshFault WidthFault(const BevelGeomValues& g, const GearMeshFault& inner, bool straight) {
    if (inner.kind == Kind::None || inner.cutterHead)
        return inner;
    GearMeshFault width{Kind::RingWidth, 0, g[kGeoB], g[2], !straight};
    width.innerKind = inner.kind;
    width.innerGear = inner.gear;
    width.innerValue = inner.value;
    return width;
}

// A contact ratio under 1: a larger addendum coefficient is advised where it is under 1; the
// shifts, where the calculation shows a way that helps (AdviseShifts).
GearMeshFault ContactFault(double ratio, double addendum) {
    GearMeshFault fault{Kind::ContactRatio, 0, ratio};
    fault.lowAddendum = addendum < 1;
    return fault;
}

UINT ContactWords(const GearMeshFault& fault, GearMeshDoor door) {
    using Advice = ShiftAdvice;
    if (door == GearMeshDoor::DesignInputs) {
        if (fault.shifts == Advice::None)
            return IDS_MESH_CONTACT_RATIO_DESIGN_UNSHIFTED;
        return fault.shifts == Advice::NearerZero ? IDS_MESH_CONTACT_RATIO_DESIGN : IDS_MESH_CONTACT_RATIO_DESIGN_FURTHER;
    }
    if (fault.shifts == Advice::NearerZero)
        return fault.lowAddendum ? IDS_MESH_CONTACT_RATIO_SHIFTS_ADDENDUM : IDS_MESH_CONTACT_RATIO;
    if (fault.shifts == Advice::FurtherFromZero)
        return fault.lowAddendum ? IDS_MESH_CONTACT_RATIO_FURTHER_ADDENDUM : IDS_MESH_CONTACT_RATIO_FURTHER;
    return fault.lowAddendum ? IDS_MESH_CONTACT_RATIO_ADDENDUM : IDS_MESH_CONTACT_RATIO_TEETH;
}

// The height a tooth lacks: its addendum or its dedendum.
static TrmStringW HeightWord(Kind kind) {
    return LoadResourceText(kind == Kind::NoAddendum ? IDS_MESH_ADDENDUM : IDS_MESH_DEDENDUM);
}

// The clause naming what fails at the inner end of a ring too wide.
TrmStringW InnerEndText(const GearMeshFault& fault) {
    const TrmStringW gear = LoadResourceText(fault.innerGear == 0 ? IDS_WHEEL_PINION : IDS_WHEEL_GEAR);
    const TrmStringW mate = LoadResourceText(fault.innerGear == 0 ? IDS_WHEEL_GEAR : IDS_WHEEL_PINION);
    const TrmStringW value = FormatNumberInWords(fault.innerValue);
    TrmStringW text;
    switch (fault.innerKind) {
    case Kind::NoAddendum:
    case Kind::NoDedendum: {
        text.Format(LoadResourceText(IDS_MESH_INNER_HEIGHT), HeightWord(fault.innerKind).GetString(), gear.GetString(),
                    value.GetString());
        break;
    }
    case Kind::PointedInnerEnd: text.Format(LoadResourceText(IDS_MESH_INNER_POINTED), gear.GetString(), value.GetString()); break;
    case Kind::Interference:
        text.Format(LoadResourceText(IDS_MESH_INNER_INTERFERENCE), mate.GetString(), gear.GetString(), value.GetString());
        break;
    default: text.Format(LoadResourceText(IDS_MESH_INNER_CONTACT), value.GetString()); break;
    }
    return text;
}

}  // namespace

double LeastCutterHead(double mean, double outer, double inner, double spiral) {
    if (!(mean > 0) || !std::isfinite(outer) || !std::isfinite(inner) || !std::isfinite(spiral))
        return std::nan("");
    const double sine = std::sin(spiral);
    return std::max(LeastHeadAt(outer, mean, sine), LeastHeadAt(inner, mean, sine));
}

ShiftAdvice AdviseShifts(double ratio, double x1, double x2, const ContactRatioAt& ratioAt) {
    if (x1 == 0 && x2 == 0)
        return ShiftAdvice::None;
    // A ratio that came out of no number (teeth gone at those shifts) raises nothing.
    const auto raises = [&](double scale) { return ratioAt(x1 * scale, x2 * scale) > ratio; };
    if (raises(0.5))
        return ShiftAdvice::NearerZero;
    if (raises(1.5))
        return ShiftAdvice::FurtherFromZero;
    return ShiftAdvice::None;
}

bool CutterHeadRange::Takes(double head) const {
    return std::any_of(runs.begin(), runs.end(), [head](const CutterHeadRun& run) { return head >= run.low && head <= run.high; });
}

TrmStringW CutterHeadInWords(double value) {
    return FormatNumberInWords(value);
}

TrmStringW CutterHeadsText(const CutterHeadRange& heads, CutterHeadNumber number) {
    TrmStringW text;
    for (const CutterHeadRun& run : heads.runs) {
        const bool first = text.IsEmpty();
        TrmStringW one;
        const TrmStringW low = number(run.low), high = number(run.high);
        if (run.high >= kLargestCutterHead)
            one.Format(LoadResourceText(first ? IDS_HEADS_AT_LEAST : IDS_HEADS_OR_AT_LEAST), low.GetString());
        else if (low == high)  // a run of one head: "of 9.9 mm", not "from 9.9 to 9.9 mm"
            one.Format(LoadResourceText(first ? IDS_HEADS_OF : IDS_HEADS_OR_OF), low.GetString());
        else
            one.Format(LoadResourceText(first ? IDS_HEADS_FROM_TO : IDS_HEADS_OR_FROM_TO), low.GetString(), high.GetString());
        if (!first)
            text += u" ";
        text += one.GetString();
    }
    return text;
}

TrmStringW CutterHeadText(double head, const CutterHeadRange& heads) {
    TrmStringW text;
    if (!heads.Any()) {
        text.Format(LoadResourceText(IDS_CUTTER_NONE), FormatNumberInWords(head).GetString(),
                    FormatNumberInWords(kLargestCutterHead).GetString());
        return text;
    }
    // A head under the heads taken turns the tooth line too steeply at the outer end; one over
    // them too little at the inner end, where the teeth then thin; one between two runs takes
    // either way: the advice follows the side.
    UINT advice = IDS_CUTTER_TAKE_WITHIN;
    if (head < heads.runs.front().low)
        advice = IDS_CUTTER_TAKE_LARGER;
    else if (head > heads.runs.back().high)
        advice = IDS_CUTTER_TAKE_SMALLER;
    text.Format(LoadResourceText(IDS_CUTTER_UNSUITED), FormatNumberInWords(head).GetString(),
                CutterHeadsText(heads, CutterHeadInWords).GetString(), LoadResourceText(advice).GetString());
    return text;
}

double SpurTipThickness(double tipDiameter, double z, double x, double alpha, double alphaT, double alphaA) {
    return tipDiameter *
           (InvoluteFunction(alphaT) + (std::numbers::pi / 2 + 2 * x * std::tan(alpha)) / z - InvoluteFunction(alphaA));
}

double LowerActivePoint(double centreDistance, double workingAngle, double mateBase, double mateTipAngle) {
    return centreDistance * std::sin(workingAngle) - 0.5 * mateBase * std::tan(mateTipAngle);
}

double SpurLowerActivePoint(const SpurValues& g, int gear) {
    const int mate = 1 - gear;
    return LowerActivePoint(g[g.geo.aw], g[48], g[74 + mate], g[76 + mate]);
}

GearMeshFault FindSpurMeshFault(const SpurValues& g, bool check) {
    if (check && g.Helical() && std::sin(g[kSpBeta]) == 0)
        return {Kind::FlatHelix, 0, g[kSpBeta] * 180 / std::numbers::pi};
    for (int i = 0; i < 2; ++i) {
        if (const GearMeshFault fault = GearFault(g, i); fault.kind != Kind::None)
            return fault;
    }
    // Helical teeth overlap along the face as well: the total contact ratio is what must reach 1.
    // Spur teeth have the standard addendum.
    if (Below(g[kSpTotalContactRatio], 1))
        return ContactFault(g[kSpTotalContactRatio], 1);
    for (int i = 0; check && i < 2; ++i) {
        if (const GearMeshFault fault = NormalFault(g, i); fault.kind != Kind::None)
            return fault;
    }
    return {};
}

double LeastCutterHeadOfCone(const BevelGeomValues& g) {
    constexpr INT kOuterCone = 2, kMeanCone = 3;
    return LeastCutterHead(g[kMeanCone], g[kOuterCone], g[kOuterCone] - g[kGeoB], g[kGeoBetaN]);
}

GearMeshFault FindBevelMeshFault(const BevelGeomValues& g) {
    const bool straight = g.Int(kGeoGearType) == 0;
    const GearMeshFault width{Kind::RingWidth, 0, g[kGeoB], g[2], !straight};
    const bool pastApex = std::isfinite(g[2]) && g.Given(2) && !(g[kGeoB] < g[2]);
    const BevelMesh mesh = BevelMeshValues(g);
    // What no other input mends is said first. Straight teeth have their outer end whatever the
    // width: a fault there comes before the width's. Circular teeth have theirs shaped by the
    // cutter head and the spiral, their heights not: a ring reaching the cone apex, or whose
    // inner end has no height, is said before a head too small, so that no head is blamed for
    // a ring too wide. A head too small leaves the tooth line at the ends of the face without
    // an angle: said then, as the cause of every value that came out of no number.
    if (!straight) {
        if (pastApex)
            return width;
        if (const GearMeshFault fault = HeightFault(mesh, kOuter); fault.kind != Kind::None)
            return fault;
        if (const GearMeshFault fault = WidthFault(g, HeightFault(mesh, kInner), straight); fault.kind != Kind::None)
            return fault;
        if (Below(g[kGeoD0], LeastCutterHeadOfCone(g)))
            return {Kind::CutterHead, 0, g[kGeoD0], 0, true};
    }
    // Teeth whose equivalent gears came out of no number at the outer end (no teeth, no module)
    // are the results check's to refuse, not this rule's, but for their heights.
    if (!FiniteEnd(mesh, kOuter))
        return HeightFault(mesh, kOuter);
    const GearMeshFault outer = EndFault(mesh, kOuter, straight);
    if (outer.kind == Kind::ContactRatio)
        return ContactFault(outer.value, g[kGeoHa]);
    if (outer.kind != Kind::None)
        return outer;
    // An inner end that leaves a tip inside its base circle has no involute there, so no
    // number either: the ring is too wide, whatever else the pair has.
    if (pastApex || !FiniteEnd(mesh, kInner))
        return width;
    return WidthFault(g, EndFault(mesh, kInner, straight), straight);
}

bool IsCutterHeadFault(const GearMeshFault& fault) {
    return fault.kind == Kind::CutterHead ||
           (fault.cutterHead && (fault.kind == Kind::PointedOuterEnd || fault.kind == Kind::PointedInnerEnd));
}

TrmStringW GearMeshFaultText(const GearMeshFault& fault, GearMeshDoor door) {
    const TrmStringW gear = LoadResourceText(fault.gear == 0 ? IDS_WHEEL_PINION : IDS_WHEEL_GEAR);
    const TrmStringW value = FormatNumberInWords(fault.value);
    TrmStringW text;
    switch (fault.kind) {
    case Kind::FlatHelix: text.Format(LoadResourceText(IDS_MESH_FLAT_HELIX), value.GetString()); break;
    case Kind::FewTeeth:
        text.Format(LoadResourceText(Words(IDS_MESH_FEW_TEETH, door)), gear.GetString(), value.GetString(),
                    FormatNumberInWords(kLeastSpurTeeth).GetString());
        break;
    case Kind::PointedTip: text.Format(LoadResourceText(Words(IDS_MESH_POINTED_TIP, door)), gear.GetString(), value.GetString()); break;
    case Kind::PointedOuterEnd:
    case Kind::PointedInnerEnd: {
        // A cutter head small beside the cone turns circular teeth steeply at the outer end: the
        // head's size is the first thing to change there. Straight teeth have neither head nor
        // spiral: their shifts and numbers of teeth are what can change.
        const TrmStringW end =
            LoadResourceText(fault.kind == Kind::PointedOuterEnd ? IDS_MESH_OUTER_END : IDS_MESH_INNER_END);
        const UINT words = fault.cutterHead ? IDS_MESH_POINTED_CONE_TIP : IDS_MESH_POINTED_STRAIGHT_TIP;
        text.Format(LoadResourceText(words), gear.GetString(), end.GetString(), value.GetString());
        break;
    }
    case Kind::NoAddendum:
    case Kind::NoDedendum: {
        text.Format(LoadResourceText(IDS_MESH_NO_HEIGHT), HeightWord(fault.kind).GetString(), gear.GetString(),
                    value.GetString());
        break;
    }
    case Kind::ContactRatio: text.Format(LoadResourceText(ContactWords(fault, door)), value.GetString()); break;
    case Kind::Interference: {
        const TrmStringW mate = LoadResourceText(fault.gear == 0 ? IDS_WHEEL_GEAR : IDS_WHEEL_PINION);
        text.Format(LoadResourceText(Words(IDS_MESH_INTERFERENCE, door)), mate.GetString(), gear.GetString(), value.GetString());
        break;
    }
    case Kind::RingWidth:
        if (fault.innerKind != Kind::None)
            text.Format(LoadResourceText(IDS_MESH_RING_WIDTH_INNER), value.GetString(), InnerEndText(fault).GetString());
        else
            text.Format(LoadResourceText(IDS_MESH_RING_WIDTH), value.GetString(), FormatNumberInWords(fault.bound).GetString());
        break;
    case Kind::OneToothNormal:
        text.Format(LoadResourceText(Words(IDS_MESH_ONE_TOOTH_NORMAL, door)), gear.GetString(), value.GetString());
        break;
    case Kind::CutterHead: text = CutterHeadText(fault.value, fault.heads); break;
    case Kind::None: break;
    }
    return text;
}
