// The spur gear design calculator: its parameters and the sizing steps of its calculation; the
// strength steps it shares with the check calculator are in spurstrength.
#include "spurgearcalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gearformulas.h"
#include "gearmesh.h"
#include "gearparams.h"
#include "gearservices.h"
#include "resource.h"
#include "spurgeartest.h"
#include "tmtyp/numbertext.h"

namespace {

// Sizes a spur or helical pair from its load and ratio, then checks that the teeth can mesh. The
// values live in one array indexed by parameter id, and kSizing is a table of steps that each
// compute the next ids from earlier ones; RunCalculation runs it, followed by the shared strength
// steps, from the start or from an id the person changed. After the run it looks for a mesh fault,
// may move shift between the gears and run again from the shifts, and otherwise keeps the fault
// for GetErrorText. The remaining methods pass values in and out by id and turn them into what the
// person reads, such as degrees for radians.
constexpr double kPi = std::numbers::pi;
constexpr double kBetaLow = 0.13962634015954636;   // 8 degrees
constexpr double kBetaHigh = 0.6981317007977318;   // 40 degrees
constexpr int kMaxBisections = 100000;
constexpr int kMaxToothSums = 10001;
constexpr double kMaxToothSumSearched = 100000;

using G = SpurValues;
using Step = GearChainStep<G>;

// Halves go up, towards the larger number: 2.5 gives 3 and -2.5 gives -2.
double Round(double v) { return std::floor(v + 0.5); }

// The centre distance for a trial tooth sum, helix angle and shift sum, with the module g[41] and
// profile angle g[220] already chosen. The working angle is dropped, so whoever settles on a trial
// must compute it again.
double Distance(const G& g, double z, double beta, double xs) {
    double angle = 0;
    double distance = 0;
    CTmSpurGearCalc::CalcCentreDistance(angle, distance, xs, z, beta, g[41], g[220]);
    return distance;
}

// The helix angle that meets the centre distance, by bisection between 8 and 40 degrees.
void FitHelixAngle(G& g, double start) {
    // The distance grows with the helix angle (without shift it is z * m / (2 * cos(beta))), so
    // one comparison tells which half holds the answer.
    double low = kBetaLow;
    double high = kBetaHigh;
    double beta = start;
    double d = g[45] - Distance(g, g[47], beta, g[51]);
    for (int steps = 0; std::fabs(d) > 0.000001; ++steps) {
        // When the wanted distance lies outside what the range can give, the interval shrinks onto
        // one end and d stays above the tolerance; the step count is what ends the loop then.
        if (steps >= kMaxBisections || !std::isfinite(d)) {
            g.status = TRM_E_NO_HELIX_ANGLE;
            return;
        }
        // A negative d means this angle already gives too large a distance, so it becomes the
        // upper end.
        if (d < 0)
            high = beta;
        else
            low = beta;
        beta = 0.5 * (low + high);
        d = g[45] - Distance(g, g[47], beta, g[51]);
    }
    // Distance threw the working angle away, so it is computed once more for the angle found.
    // g[52] and g[48] are written here alone, and a failed search leaves both as they were.
    double angle = 0;
    double distance = 0;
    CTmSpurGearCalc::CalcCentreDistance(angle, distance, g[51], g[47], beta, g[41], g[220]);
    g[52] = beta;
    g[48] = angle;
}

// Gives the whole extra shift to one gear: a positive dx to gear 0, a negative one to gear 1. With
// both inputs 0, dx = 0.25 gives 0.25 and 0, and dx = -0.25 gives 0 and -0.25.
void SplitShift(G& g, double dx) {
    if (dx > 0) {
        g[49] = g[kSpX1] + dx;
        g[50] = g[kSpX2];
    } else {
        g[49] = g[kSpX1];
        g[50] = g[kSpX2] + dx;
    }
    g[49] = Round3(g[49]);
    g[50] = Round3(g[50]);
}

void FitHelical(G& g) {
    g[49] = g[kSpX1];
    g[50] = g[kSpX2];
    g[51] = g[49] + g[50];
    // Kept apart because the loop below overwrites g[47] while its limits are still worked out
    // from the first estimate.
    const double zSum = g[47];
    // No gear pair has this many teeth; searching a window of such sums would only hold the
    // user up on input that cannot be meant.
    if (!(zSum >= 1 && zSum <= kMaxToothSumSearched)) {
        g.status = TRM_E_NO_HELIX_ANGLE;
        return;
    }
    double best = 1.7e307;
    // Tries the whole tooth sums within 15 percent of the estimate, about 85 to 115 for 100, at
    // the helix angle g[43]. The strict comparison keeps the smaller sum when two are equally
    // near.
    for (double i = std::floor(0.85 * zSum); i <= std::ceil(1.15 * zSum); ++i) {
        const double gap = std::fabs(Distance(g, i, g[43], g[51]) - g[45]);
        if (gap < best) {
            best = gap;
            g[47] = i;
        }
    }
    // The bisection needs the wanted distance to lie between those at 8 and 40 degrees. If 8
    // degrees already gives as much or more, a tooth is taken off; if 40 degrees does not give
    // more, one is added.
    if (!(g[45] > Distance(g, g[47], kBetaLow, g[51])))
        g[47] -= 1;
    else if (!(g[45] < Distance(g, g[47], kBetaHigh, g[51])))
        g[47] += 1;
    FitHelixAngle(g, g[43]);
}

// Straight teeth have no helix angle to adjust, so the centre distance is met by shift: the
// working angle follows from the distance, and the shift sum from the working angle.
void FitStraight(G& g) {
    const double alpha = g[220];
    const double tanA = std::tan(alpha);
    g[52] = 0;
    for (int tries = 0; tries < kMaxToothSums; ++tries) {
        double angle = 0;
        double distance = 0;
        CTmSpurGearCalc::CalcCentreDistance(angle, distance, g[46], g[47], 0, g[41], alpha);
        // The cosine of the working angle the wanted distance calls for. The shift cancels out of
        // cos(angle) * distance, which is z * m * cos(alpha) / 2. Above 1 no such angle exists,
        // because the base circles are too large for the distance, and a tooth comes off.
        const double c = std::cos(angle) * distance / g[45];
        if (c <= 1) {
            g[48] = std::acos(c);
            // The shift sum that gives this working angle, less what the inputs hold already. For
            // a distance of 100, m = 2.25 and 89 teeth at 20 degrees, the unshifted distance is
            // 100.125, the working angle about 19.8 degrees and dx about -0.055, which goes to
            // gear 1.
            const double dx = (InvoluteFunction(g[48]) - InvoluteFunction(alpha)) * g[47] / (2 * tanA) - g[46];
            SplitShift(g, dx);
            return;
        }
        g[47] -= 1;
    }
    g.status = TRM_E_NO_TOOTH_SUM;
}

void FitToothSum(G& g) {
    // The tooth sum of an unshifted pair at this distance, to the nearest whole: 100 with m = 2 at
    // 10 degrees gives 98.48, so 98. The fit that follows takes up the remainder by helix angle or
    // by shift.
    g[47] = Round(2 * g[45] * std::cos(g[43]) / g[41]);
    if (g.Helical())
        FitHelical(g);
    else
        FitStraight(g);
}

// Meets the same centre distance after the tooth sum g[47] was changed. It needs the results of an
// earlier run, namely the old teeth, shifts and angles, which a run from the start has just marked
// undefined.
void RefitToothSum(G& g) {
    if (g.Helical()) {
        FitHelixAngle(g, g[52]);
        return;
    }
    const double alpha = g[220];
    // g[54] and g[55] still hold the old teeth, since the step that splits the sum comes later. At
    // a fixed distance and module the cosine of the working angle goes with the tooth sum, so it
    // is scaled by new over old.
    g[48] = std::acos(std::cos(g[48]) * g[47] / (g[54] + g[55]));
    // Measured against g[51], the shift sum now in force, so the correction is added to the
    // present shifts and not to the input ones as in SplitShift.
    const double dx = (InvoluteFunction(g[48]) - InvoluteFunction(alpha)) * g[47] / (2 * std::tan(alpha)) - g[51];
    if (dx > 0)
        g[49] += dx;
    else
        g[50] += dx;
    g[49] = Round3(g[49]);
    g[50] = Round3(g[50]);
    g[52] = 0;
}

// Settles which widths lead. A run entered at 67 or 68 keeps the widths given and derives g[64]
// and its ratio to the diameter from g[68]. Otherwise g[64] leads, and gear 0 is made wider: 50
// gives 54 for g[67] and 50 for g[68].
void FaceWidths(G& g) {
    if (g.from == 67 || g.from == 68) {
        g[64] = g[68];
        g[65] = g[68] / g[62];
    } else {
        g[68] = g[64];
        g[67] = Round(1.08 * g[64]);
    }
    g[69] = g[54] * g[41] / std::cos(g[52]);
    g[70] = g[55] * g[41] / std::cos(g[52]);
}

// The order is the calculation: the braces name the ids after which a step runs, and the step
// fills the ids the next one names. An id also serves as the place a later run enters, so a step
// may read just what steps above it, the inputs or an earlier run have set. Moving a step or
// changing its ids changes both the order and where a recalculation begins.
const Step kSizing[] = {
    {{{0, 0}}, [](G& g) { g[1] = g[kSpU] * g[kSpN2]; }},
    {{{1, 1}}, [](G& g) { g[221] = g.Reversing() ? g[kSpU] * g[kSpNR2] : 0; }},
    {{{221, 221}}, SpurContactLimits},
    {{{3, 4}}, [](G& g) { SpurStressCycles(g, 1, 221); }},
    {{{5, 6}}, [](G& g) { SpurReverseCycles(g, 221); }},
    {{{224, 225}}, SpurLimitCycles},
    {{{7, 8}}, [](G& g) { g[9] = 4000000; }},
    {{{9, 9}}, [](G& g) { g[10] = ContactRegimeFactor(g.Int(kSpRegime)); }},
    {{{10, 10}}, SpurBendingExponents},
    {{{11, 12}}, SpurBendingRegimes},
    {{{13, 14}}, SpurEquivalentBendingCycles},
    {{{15, 16}}, SpurEquivalentReverseCycles},
    {{{17, 18}}, SpurEquivalentContactCycles},
    {{{19, 20}}, SpurContactLifeFactors},
    {{{21, 22}}, SpurContactSafety},
    {{{23, 24}}, [](G& g) { Both(g, 25, [&](int i) { return 0.9 * g[3 + i] * g[21 + i] / g[23 + i]; }); }},
    {{{25, 26}}, [](G& g) { g[27] = AllowableContactStress(g.Helical(), g[25], g[26]); }},
    {{{27, 27}}, SpurBendingLifeFactors},
    {{{28, 29}}, SpurReverseLifeFactors},
    {{{215, 216}}, [](G& g) {
         // A reversing drive is allowed three quarters of the bending stress of a one-way drive. A
         // material limit of 500 with a life factor of 1 gives 150 against 200.
         const double k = g.Reversing() ? 0.3 : 0.4;
         Both(g, 30, [&](int i) { return k * g.Mat(kSpSigFlimb, i) * g[28 + i]; });
     }},
    {{{30, 31}}, [](G& g) { g[220] = 0.3490658503988659; }},
    {{{220, 220}}, [](G& g) { g[32] = g.Helical() ? 675 : 770; }},
    {{{32, 32}}, [](G& g) {
         double second = 0;
         // The second result has no place in the array and is dropped; g[34] alone goes on to the
         // load concentration and the diameter.
         RecommendedWidthRatio(g[34], second, g.Int(kSpScheme), g.HV(0), g.HV(1));
     }},
    {{{34, 34}}, [](G& g) { g[35] = ContactConcentrationFactor(g.Int(kSpScheme), g[34], g.HV(0), g.HV(1)); }},
    {{{35, 35}}, [](G& g) {
         const double u = g[kSpU];
         // The first estimate of gear 0's diameter, from contact strength; the centre distance is
         // built on it. The power is a cube root, so eight times the torque about doubles the
         // diameter.
         g[36] = g[32] * std::pow(g[kSpT2] * g[35] * (u + 1) / ((u * g[27]) * (u * g[27]) * g[34]), 0.333333);
     }},
    {{{36, 36}}, [](G& g) { g[37] = g.Helical() ? 8 : 10; }},
    {{{37, 37}}, [](G& g) { g[38] = g[kSpT2] / g[kSpU]; }},
    {{{38, 38}}, [](G& g) { g[226] = g.Reversing() ? g[kSpTR2] / g[kSpU] : 0; }},
    {{{226, 226}}, [](G& g) { g[39] = g[34] * g[36]; }},
    {{{39, 39}}, [](G& g) { g[40] = 1000 * g[37] * g[38] / (g[36] * g[39] * std::min(g[30], g[31])); }},
    {{{40, 40}}, [](G& g) { g[41] = NearestStandardModule(g[40]); }},
    {{{41, 41}}, [](G& g) { g[42] = g.Helical() ? std::sin(g[kSpBeta]) * g[39] / (kPi * g[41]) : 0; }},
    {{{42, 42}}, [](G& g) {
         g[43] = g[kSpBeta];
         // 3.4557... is 1.1 * pi, so the angle is set to the one that brings the overlap g[42] to
         // 1.1. With m = 2.5 and a width of 50 the sine is 0.173 and the angle about 9.95 degrees.
         if (g.Helical() && g[42] <= 1.1)
             g[43] = std::asin(3.455751918948773 * g[41] / g[39]);
     }},
    {{{43, 43}}, [](G& g) { g[44] = 0.5 * (g[kSpU] + 1) * g[36]; }},
    {{{44, 44}}, [](G& g) { g[45] = 5 * std::ceil(g[44] / 5); }},
    {{{45, 45}}, [](G& g) { g[46] = g[kSpX1] + g[kSpX2]; }},
    {{{46, 46}}, FitToothSum},
    {{{47, 47}}, RefitToothSum, true},
    {{{52, 52}}, [](G& g) {
         // With no shift in total the pair runs on its reference circles, and the working angle is
         // simply the transverse profile angle.
         if (g[49] + g[50] == 0)
             g[48] = std::atan(std::tan(g[220]) / std::cos(g[52]));
     }},
    {{{48, 50}}, [](G& g) { g[53] = std::asin(std::cos(g[220]) * std::sin(g[52])); }},
    {{{53, 53}}, [](G& g) { g[51] = g[49] + g[50]; }},
    {{{51, 51}}, [](G& g) {
         // Gear 1's share is rounded and gear 0 takes the rest, so the sum is kept exactly. A sum
         // of 100 with u = 2 gives 67 and 33, and the ratio used from here on is the real 2.03.
         g[55] = Round(g[kSpU] * g[47] / (g[kSpU] + 1));
         g[54] = g[47] - g[55];
     }},
    {{{54, 55}}, [](G& g) { g[56] = std::atan(std::tan(g[220]) / std::cos(g[52])); }},
    {{{56, 56}}, [](G& g) {
         // The least shift that keeps a gear's teeth from being undercut, which
         // RaiseShiftOverUndercut reads. For 12 straight teeth at 20 degrees it is about 0.298;
         // from 18 teeth on it is negative.
         const double s = std::sin(g[56]);
         Both(g, 57, [&](int i) { return 1 - g[54 + i] * s * s / 2; });
     }},
    {{{57, 58}}, [](G& g) { g[59] = g[55] / g[54]; }},
    {{{59, 59}}, [](G& g) { g[60] = g[kSpN2] * g[59]; }},
    {{{60, 60}}, [](G& g) { g[222] = g.Reversing() ? g[kSpNR2] * g[59] : 0; }},
    {{{222, 222}}, [](G& g) { g[61] = g[kSpT2] / g[59]; }},
    {{{61, 61}}, [](G& g) { g[227] = g.Reversing() ? g[kSpTR2] / g[59] : 0; }},
    {{{227, 227}}, [](G& g) {
         // The diameters the gears roll on at the working angle, not the reference ones of
         // FaceWidths. The two agree when the working angle equals the transverse profile angle.
         Both(g, 62, [&](int i) {
             return std::cos(g[56]) * g[54 + i] * g[41] / (std::cos(g[48]) * std::cos(g[52]));
         });
     }},
    {{{62, 63}}, [](G& g) { g[64] = Round(g[34] * g[62]); }},
    {{{64, 64}}, [](G& g) { g[65] = g[64] / g[62]; }},
    {{{65, 65}}, [](G& g) { g[66] = std::sin(g[52]) * g[64] / (kPi * g[41]); }},
    {{{66, 68}}, FaceWidths},
    {{{69, 70}}, [](G& g) {
         // The shift sum less the part of it that really moved the axes apart, in modules. The
         // next step takes it off both tips, which keeps the clearance at the roots; it is 0 for
         // an unshifted pair.
         g[71] = g[51] - (std::cos(g[56]) / std::cos(g[48]) - 1) * g[47] / (2 * std::cos(g[52]));
     }},
    {{{71, 71}}, [](G& g) { Both(g, 72, [&](int i) { return g[69 + i] + 2 * g[41] * (g[49 + i] + 1 - g[71]); }); }},
    {{{72, 73}}, [](G& g) { Both(g, 74, [&](int i) { return g[69 + i] * std::cos(g[56]); }); }},
    {{{74, 75}}, [](G& g) { Both(g, 76, [&](int i) { return std::acos(g[74 + i] / g[72 + i]); }); }},
    {{{76, 77}}, [](G& g) {
         Both(g, 78, [&](int i) { return SpurTipThickness(g[72 + i], g[54 + i], g[49 + i], g[220], g[56], g[76 + i]); });
     }},
    {{{78, 79}}, [](G& g) {
         // The transverse contact ratio: what each tip adds beyond the pitch point, in tooth
         // pitches. The next step adds the overlap g[66] for the total.
         const double t = std::tan(g[48]);
         g[80] = (g[54] * (std::tan(g[76]) - t) + g[55] * (std::tan(g[77]) - t)) / (2 * kPi);
     }},
    {{{80, 80}}, [](G& g) { g[81] = g[66] + g[80]; }},
    {{{81, 81}}, [](G& g) { g[82] = kPi * g[69] * g[60] / 60000; }},
    {{{82, 82}}, [](G& g) { g[83] = AccuracyDegreeBySpeed(g.Helical(), g[82]); }},
    {{{83, 83}}, [](G& g) { g[84] = 2000 * g[61] / g[62]; }},
    {{{84, 84}}, [](G& g) { g[85] = g[84] * std::tan(g[48]) / std::cos(g[52]); }},
    {{{85, 85}}, [](G& g) { g[86] = g[84] * std::tan(g[52]); }},
};

// Whether a run entered at `fromId` fitted the shifts itself, rather than taking the person's.
bool FitsShifts(INT fromId) {
    // The step of id 47 is the last that sets the shifts. A run entered beyond it, at 49 for
    // example, works with the shifts it was given, and an id this table does not hold answers
    // below 0.
    const int entry = FindChainEntry(kSizing, fromId);
    return entry >= 0 && entry <= FindChainEntry(kSizing, 47);
}

// The fitting leaves all the shift on one gear and none on the other, which the teeth of a
// small pinion cannot do without: the gear whose root the mating tip cuts into takes at least
// the least shift that keeps its teeth from being undercut, the other the rest of the sum, as
// the person may redistribute them. False when that gear has that much already.
bool RaiseShiftOverUndercut(G& g, int gear) {
    // Rounded up to the next thousandth, so that the shift is not short of the limit. The small
    // allowance stops a quotient such as 298.0000000001 from being raised to 299.
    const double least = std::ceil(g[57 + gear] / 0.001 - 1e-9) * 0.001;
    if (!(g[49 + gear] < least))
        return false;
    // 50 - gear is the other gear's id. A least shift of 0.299 with a sum of 0 gives 0.299 and
    // -0.299; with the sum kept, the centre distance still holds.
    const double sum = g[51];
    g[49 + gear] = least;
    g[50 - gear] = Round3(sum - least);
    return true;
}

// Both SpurSetValue and SpurGetValue convert by this type, so an id classed wrongly here would be
// stored and read back as the wrong kind.
GearValueType SpurValueType(INT id) {
    // Every flag and enumeration is an input or a check flag, none numbered below the gear type.
    if (id < kSpGearType)
        return GearValueType::Real;
    if ((id >= kSpPolished && id <= kSpSweep + 1) || id == kSpModified || id == kSpReversing || id == kSpAutoAcc ||
        IdInList(id, {336, 337, 352, 353, 363, 364}))
        return GearValueType::Flag;
    if (IdInList(id, {kSpGearType, kSpRegime, kSpScheme, kSpTT, kSpTT + kSpMaterialStep, kSpH0U, kSpH0U + kSpMaterialStep,
                      kSpHKU, kSpHKU + kSpMaterialStep, kSpBM, kSpBM + kSpMaterialStep}))
        return GearValueType::Int;
    return GearValueType::Real;
}

// The strength ids of a design's results, in their order; the last of them is `last`.
void AddStrengthIds(TrmArray<INT>& ids, INT last) {
    AddIdRange(ids, 62, 94);
    AddIds(ids, {300, 301});
    AddIdRange(ids, 95, 104);
    ids.Add(302);
    AddIdRange(ids, 105, 117);
    AddIds(ids, {303, 304});
    // The results list stops at 159 and the reset list at 164, so ids 160 to 164 are cleared
    // before a run without being listed as results.
    AddIdRange(ids, 118, last);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared by both spur calculators

void SpurSetValue(SpurValues& g, const TRMVariant& value, INT id) {
    // Version, accuracy text and material comments are kept outside the number array and must be
    // caught before the index below. The accuracy ids of the two gears lie kSpMaterialStep apart,
    // the comment ids 1 apart, and each difference becomes index 0 or 1.
    if (id == kParamVersion)
        g.version = value.ToDouble();
    else if (id == kSpQuality || id == kSpQuality + kSpMaterialStep)
        g.quality[(id - kSpQuality) / kSpMaterialStep] = value.ToText();
    else if (id == kSpMatComment || id == kSpMatComment + 1)
        g.comment[id - kSpMatComment] = value.ToText();
    else
        StoreTypedValue(g[id], value, SpurValueType(id));
}

TRMVariant SpurGetValue(const SpurValues& g, INT id) {
    if (id == kParamVersion)
        return TRMVariant(g.version);
    if (id == kSpQuality || id == kSpQuality + kSpMaterialStep)
        return TRMVariant(g.quality[(id - kSpQuality) / kSpMaterialStep]);
    if (id == kSpMatComment || id == kSpMatComment + 1)
        return TRMVariant(g.comment[id - kSpMatComment]);
    return TypedValue(g[id], SpurValueType(id));
}

TrmStringW SpurHardeningWarning(const SpurValues& g, double module) {
    const bool surfaceHardened = (g.Flag(kSpSweep) && g.TT(0) == kTtHfHardening) ||
                                 (g.Flag(kSpSweep + 1) && g.TT(1) == kTtHfHardening);
    TrmStringW text;
    // A module of 3 draws the warning, 3.5 does not. The sweep flag and the treatment must belong
    // to the same gear; with no warning the text is empty.
    if (module < 3.5 && surfaceHardened)
        text.Format(LoadResourceText(IDS_TT_WARNING), FormatNumberInWords(module).GetString());
    return text;
}

bool SpurDisplayEnumeration(const SpurValues& g, TRMVariant& value, INT id) {
    static const UINT kTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRINGBONE,
                                  IDS_GEAR_TYPE_CIRCULAR};
    static const UINT kRegimes[] = {IDS_REGIME_HARD, IDS_REGIME_EQUAL_PROBABLE, IDS_REGIME_NORMAL, IDS_REGIME_LIGHT,
                                    IDS_REGIME_VERY_LIGHT};
    static const UINT kTreatments[] = {IDS_TT_NORMALIZING, IDS_TT_MARTEMPERING, IDS_TT_VOLUME_HARDENING,
                                       IDS_TT_CARBURIZING, IDS_TT_NITRIDING, IDS_TT_NITRIDING_CARBURIZING,
                                       IDS_TT_HF_HARDENING};
    static const UINT kHalfProducts[] = {IDS_BM_FORGING, IDS_BM_FORMING, IDS_BM_ROLLED, IDS_BM_CASTING};
    static const UINT kUnits[] = {IDS_UNIT_HRC, IDS_UNIT_HB, IDS_UNIT_HV};
    // Read before value is overwritten with a text. An id that is no enumeration or flag leaves
    // value untouched and answers false.
    const INT n = value.ToInt();
    if (id == kSpGearType)
        value = EnumText(n, kTypes, 4, IDS_GEAR_UNDEFINED);
    else if (id == kSpRegime)
        value = EnumText(n, kRegimes, 5, IDS_GEAR_UNDEFINED);
    else if (id == kSpTT || id == kSpTT + kSpMaterialStep)
        value = EnumText(n, kTreatments, 7, IDS_GEAR_UNDEFINED);
    else if (id == kSpBM || id == kSpBM + kSpMaterialStep)
        value = EnumText(n, kHalfProducts, 4, IDS_GEAR_UNDEFINED);
    else if (IdInList(id, {kSpH0U, kSpHKU, kSpH0U + kSpMaterialStep, kSpHKU + kSpMaterialStep}))
        value = EnumText(n, kUnits, 3, IDS_GEAR_UNDEFINED);
    else if (id == kSpScheme)
        value = n + 1;
    else if (IdInList(id, {kSpModified, kSpReversing, kSpPolished, kSpPolished + 1, kSpSweep, kSpSweep + 1}))
        value = TextValue(value.ToBool() ? IDS_YES : IDS_NO);
    else if (id == kSpClean || id == kSpClean + 1)
        value = g.Mat(kSpYg, id - kSpClean) == 1.0 ? TextValue(IDS_WITHOUT_GRINDING)
                                                   : TextValue(value.ToBool() ? IDS_FINISHING : IDS_ROUGHING);
    else if (id == kParamVersion) {
        TrmStringW text;
        text.Format(u"%.2f", value.ToDouble());
        value = text;
    } else
        return false;
    return true;
}

bool SpurDisplayReverseOnly(const SpurValues& g, TRMVariant& value, INT id) {
    // For a one-way drive these ids hold no result worth showing, some being set to a bare 0, so
    // they read as undefined.
    if (g.Reversing() || !IdInList(id, {17, 18, 175, 181, 182, 215, 216, 221, 222, 224, 225, 226, 227}))
        return false;
    value = TextValue(IDS_GEAR_UNDEFINED);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The calculator

HRESULT CreateSpurGearCalc(ITmObject** out) {
    return CreateGearCalculator<CTmSpurGearCalc>(out);
}

CTmSpurGearCalc::CTmSpurGearCalc()
    : CTmGearCalculator(SpurGearCalcParams, kSpurGearCalcParamsCount, IDS_SPUR_CALC_COMMENT1, IDS_SPUR_CALC_COMMENT2) {
    addInterface(CLSID_TmSpurGearCalc, static_cast<ITmSpurGearCalc*>(this));
    SpurValues& g = m_values;
    // Tells the shared spur code under which ids this calculator keeps module, helix angle, centre
    // distance, shifts, teeth and widths; for the last three it is gear 0's id, with gear 1's
    // following.
    g.geo = SpurGeometryIds{41, 52, 45, 49, 54, 67};
    // The defaults come first, since the ratio and shift set below are meant to replace theirs.
    SetSpurDefaults(g);
    g[kSpU] = 2.0;
    g[kSpX1] = 0.0;
}

INT CTmSpurGearCalc::ShowInputDialog(HWND parent) {
    return ShowSpurCalcInputDialog(this, parent);
}

void CTmSpurGearCalc::CalcCentreDistance(double& workingAngle, double& distance, double xs, double z, double beta,
                                         double m, double alpha) {
    // The profile angle in the transverse plane; for beta = 0 it is alpha itself. The tooth sum z
    // divides in the next line, so it must not be 0.
    const double at = std::atan(std::tan(alpha) / std::cos(beta));
    // The shift enlarges the involute of the working angle. With xs = 0 the working angle equals
    // the transverse one and the distance is plain: 100 teeth of module 2 give 100.
    workingAngle = InverseInvolute(InvoluteFunction(at) + 2 * xs * std::tan(alpha) / z);
    distance = z * m * std::cos(at) / (2 * std::cos(beta) * std::cos(workingAngle));
}

HRESULT CTmSpurGearCalc::SetParam(const TRMVariant& value, INT id) {
    // S_FALSE still counts as success to FAILED, so a caller that must know whether the value was
    // stored has to compare with S_OK.
    if (!InCatalogue(id) || id == kParamStringType)
        return S_FALSE;
    if (!SetNameOrComment(value, id))
        SpurSetValue(m_values, value, id);
    return S_OK;
}

HRESULT CTmSpurGearCalc::GetParam(TRMVariant& value, INT id) {
    if (id == kParamStringType) {
        value = LoadResourceText(IDS_SPUR_GEAR_CALC);
        return S_OK;
    }
    if (!InCatalogue(id))
        return S_FALSE;
    if (!GetNameOrComment(value, id))
        value = SpurGetValue(m_values, id);
    return S_OK;
}

HRESULT CTmSpurGearCalc::RunCalculation(INT fromId) {
    // A full run clears the old results first, so a step that fails midway does not leave values
    // of the last design behind it. A partial run needs them and keeps them.
    if (fromId == 0)
        MarkUndefined(m_values, kGearParamsResetOnRun);
    // Remembered for GetErrorText, which words a mesh fault by whether the person gave design
    // inputs or changed a finished pair.
    m_meshDoor = fromId == 0 ? GearMeshDoor::DesignInputs : GearMeshDoor::Pair;
    m_values.Start(fromId);
    RunChains<SpurValues>({std::span<const Step>(kSizing), SpurStrengthSteps()}, m_values, fromId);
    if (FAILED(m_values.status))
        return m_values.status;
    m_meshFault = FindSpurMeshFault(m_values, false);
    // Shift is moved just when the run chose it. Shifts the person gave are left alone, and the
    // interference is reported instead.
    if (m_meshFault.kind == GearMeshFaultKind::Interference && FitsShifts(fromId)) {
        const GearMeshFault interference = m_meshFault;
        const double fitted[] = {m_values[49], m_values[50]};
        if (RaiseShiftOverUndercut(m_values, interference.gear)) {
            m_meshFault = RunFromShifts();
            // A pair no shift of that sum mends keeps the fit's shifts, refused for the
            // interference they give.
            if (m_meshFault.kind != GearMeshFaultKind::None && SUCCEEDED(m_values.status)) {
                // The second run puts every dependent value back in step with the restored shifts.
                // Its own fault is ignored, and the one found first is reported.
                m_values[49] = fitted[0];
                m_values[50] = fitted[1];
                RunFromShifts();
                m_meshFault = interference;
            }
        }
        if (FAILED(m_values.status))
            return m_values.status;
    }
    if (m_meshFault.kind == GearMeshFaultKind::None)
        m_meshFault = SpurMeshFaultAsChecked(m_values);
    // The advice tries other shifts through ContactRatioWithShifts, which restores the design
    // after each trial, so the values shown stay those of the refused pair.
    if (m_meshFault.kind == GearMeshFaultKind::ContactRatio)
        m_meshFault.shifts = AdviseShifts(m_meshFault.value, m_values[49], m_values[50],
                                          [this](double x1, double x2) { return ContactRatioWithShifts(x1, x2); });
    if (m_meshFault.kind != GearMeshFaultKind::None)
        return TRM_E_CANNOT_MESH;
    return CheckResults();
}

double CTmSpurGearCalc::ContactRatioWithShifts(double x1, double x2) {
    // The whole set is copied, status included, so a trial leaves no trace in the design. The
    // ratio must be read before the copy goes back; a trial that fails answers NaN.
    const SpurValues design = m_values;
    m_values[49] = x1;
    m_values[50] = x2;
    RunFromShifts();
    const double ratio = SUCCEEDED(m_values.status) ? m_values[kSpTotalContactRatio] : std::nan("");
    m_values = design;
    return ratio;
}

// Everything after the shifts follows them, as after the person's own redistribution.
GearMeshFault CTmSpurGearCalc::RunFromShifts() {
    // Entering at 49 skips the sizing and the fits, so module, centre distance, tooth sum and
    // helix angle stand, while the shift sum, the tooth split and what follows are worked out
    // anew.
    constexpr INT kShiftsChanged = 49;
    m_values.Start(kShiftsChanged);
    RunChains<SpurValues>({std::span<const Step>(kSizing), SpurStrengthSteps()}, m_values, kShiftsChanged);
    // A failed run answers an empty fault, so the caller must look at the status before taking
    // that for a pair that meshes.
    return SUCCEEDED(m_values.status) ? FindSpurMeshFault(m_values, false) : GearMeshFault{};
}

bool CTmSpurGearCalc::GetParamIds(TrmArray<INT>& ids, INT category) {
    const bool reverse = m_values.Reversing();
    switch (category) {
    case kGearParamsStored:
        AddCatalogueIds(ids);
        return true;
    case kGearParamsResults:
        ids.Add(1);
        if (reverse) ids.Add(221);
        AddIdRange(ids, 3, 6);
        if (reverse) AddIds(ids, {224, 225});
        AddIdRange(ids, 7, 16);
        if (reverse) AddIds(ids, {17, 18});
        AddIdRange(ids, 19, 29);
        if (reverse) AddIds(ids, {215, 216});
        AddIds(ids, {30, 31, 220, 32, 34, 35, 36, 37, 38});
        if (reverse) ids.Add(226);
        AddIds(ids, {39, 40, 41});
        if (m_values.Helical()) AddIds(ids, {42, 43});
        AddIds(ids, {44, 45, 46, 47, 48, 52, 53, 49, 50, 51});
        AddIdRange(ids, 54, 60);
        if (reverse) ids.Add(222);
        ids.Add(61);
        if (reverse) ids.Add(227);
        AddStrengthIds(ids, 159);
        return true;
    case kGearParamsInputs:
        AddIds(ids, {167, 168, 181, 173, 175, 169, 182, 178, 179, 176, 177, 166, 180, 172, 165, 174, 171, 170,
                      187, 188, 183, 184, 185, 186});
        // The two gears' values of the same kind are listed side by side, gear 0 first.
        for (INT id = kSpQuality; id <= kSpSigT; ++id) {
            ids.Add(id);
            ids.Add(id + kSpMaterialStep);
        }
        AddIds(ids, {305, 306});
        return true;
    case kGearParamsResetOnRun:
        // Unlike the results list, this one takes the reversing and helical ids whatever the
        // present inputs say, so values of an earlier reversing design are cleared as well.
        AddIds(ids, {1, 221, 3, 4, 5, 6, 224, 225});
        AddIdRange(ids, 7, 29);
        AddIds(ids, {215, 216, 30, 31, 220, 32, 34, 35, 36, 37, 38, 226});
        AddIdRange(ids, 39, 60);
        AddIds(ids, {222, 61, 227});
        AddStrengthIds(ids, 164);
        return true;
    default:
        return false;
    }
}

bool CTmSpurGearCalc::CanRecalculateFrom(INT id) {
    if (IsCalculatorDebugMode())
        return true;
    return IdInList(id, {3, 4, 5, 6, 23, 24, 34, 41, 43, 45, 47, 49, 50, 54, 55, 67, 68, 83, 92, 104, 105, 113, 114,
                       115, 121, 135, 136, 139, 140, 150, 151, 152, 153, 154, 155, 220, 224, 225, 302});
}

// ---------------------------------------------------------------------------------------------
// Display

bool CTmSpurGearCalc::DisplayById(TRMVariant& value, INT id) const {
    const bool helical = m_values.Helical();
    // Angles are stored in radians and shown in degrees. Id 43 is converted for helical teeth; for
    // straight ones it is shown as undefined further down.
    if (IdInList(id, {48, 52, 53, 56, 76, 77, 166, 220}) || (id == 43 && helical)) {
        value = value.ToDouble() * 180 / kPi;
        return true;
    }
    if ((id == 43 || id == 42) && !helical) {
        value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    }
    if (!SpurDisplayReverseOnly(m_values, value, id))
        SpurDisplayEnumeration(m_values, value, id);
    return true;
}

bool CTmSpurGearCalc::SetDisplayValue(const TRMVariant& value, INT id) {
    if (id == kParamVersion)
        return false;
    // The way back from DisplayById: 20 degrees is stored as about 0.349. A flag is true when the
    // text is the "yes" of the present interface language, and any other text makes it false.
    TRMVariant stored = value;
    if (IdInList(id, {43, 48, 52, 53, 56, 76, 77, 166, 220}))
        stored = value.ToDouble() * kPi / 180;
    else if (IdInList(id, {170, 171, 183, 184, 187, 188}))
        stored = value.ToText() == LoadResourceText(IDS_YES);
    return SetParam(stored, id) >= 0;
}

HRESULT CTmSpurGearCalc::CheckParamChange(INT id, const TRMVariant& value, const TRMVariant& partnerValue) {
    const auto isDouble = [](const TRMVariant& v) { return v.GetType() == TRMVT_DOUBLE; };
    switch (id) {
    case 47:
        // The sum may move by up to 2 teeth from the present one: with 100, the values 98 to 102
        // pass.
        return isDouble(value) && std::fabs(value.ToDouble() - m_values[47]) <= 2 ? S_OK : TRM_E_TOOTH_SUM_CHANGE;
    case 49: case 50:
        // A shift may be moved from one gear to the other but not added, so both new values are
        // needed at once and must give g[51] with no tolerance.
        return isDouble(value) && isDouble(partnerValue) && value.ToDouble() + partnerValue.ToDouble() == m_values[51]
                   ? S_OK
                   : TRM_E_SHIFT_SUM_KEPT;
    case 54: case 55:
        return isDouble(value) && isDouble(partnerValue) && value.ToDouble() + partnerValue.ToDouble() == m_values[47]
                   ? S_OK
                   : TRM_E_TOOTH_SUM_KEPT;
    default:
        return S_OK;
    }
}

// A helix angle not found for a module the load wanted below the least standard one: the load
// is too small for helical teeth, and the person is told so rather than that the data are wrong.
bool CTmSpurGearCalc::GetErrorText(TrmStringW& text, HRESULT status) {
    const double wanted = m_values[40];
    if (status == TRM_E_NO_HELIX_ANGLE && wanted > 0 && wanted < NearestStandardModule(0)) {
        text.Format(LoadResourceText(IDS_LOAD_TOO_SMALL), FormatNumberInWords(m_values[45]).GetString());
        return true;
    }
    // The text comes from the fault and the door kept by the last run, so it has to be asked for
    // before another calculation replaces them.
    if (status == TRM_E_CANNOT_MESH) {
        text = GearMeshFaultText(m_meshFault, m_meshDoor);
        return true;
    }
    UINT id = 0;
    switch (status) {
    case TRM_E_NO_HELIX_ANGLE: id = IDS_NO_HELIX_ANGLE; break;
    case TRM_E_TOOTH_SUM_CHANGE: id = IDS_TOOTH_SUM_CHANGE; break;
    case TRM_E_TOOTH_SUM_KEPT: id = IDS_TOOTH_SUM_KEPT; break;
    case TRM_E_SHIFT_SUM_KEPT: id = IDS_SHIFT_SUM_KEPT; break;
    case TRM_E_NO_TOOTH_SUM: id = IDS_CALC_UNDEFINED_RESULT; break;
    default: return CTmGearCalculator::GetErrorText(text, status);
    }
    text = LoadResourceText(id);
    return true;
}

void CTmSpurGearCalc::AddReportValues(ITmReportDictionary& report) {
    const double m = m_values[41];
    TrmStringW text;
    // For m = 2.5 the report gets 0.625 here and 1 for the 0.4 share below.
    text.Format(u"%g", 0.25 * m);
    report.setValue(u"trm_0.25m", text);
    text.Format(u"%g", 0.4 * m);
    report.setValue(u"trm_0.4m", text);
    report.setValue(u"trm_IsTTValid", SpurHardeningWarning(m_values, m));
}
