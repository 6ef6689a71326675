// The bevel gear strength calculator: the design pass that sizes the pair and the checks of
// contact and bending strength, as one chain of steps that a restart can enter in the middle.
#include "bevelgearcalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gearchain.h"
#include "gearformulas.h"
#include "gearparams.h"
#include "resource.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Input ids.
enum : INT {
    // Input ids share one number space with the results: 1 to 186 are computed values, 300 and up
    // are inputs. IsNumericId and ValueType test these ids by range, so their order and their gaps
    // matter as much as their uniqueness.
    kBeta = 300, kU = 301, kN2 = 302, kLh = 303, kT2 = 304, kC1 = 305, kC2 = 306, kTmaxTnom = 307,
    kTR2 = 308, kNR2 = 309, kLhR = 310, kSum = 311, kGearType = 312, kRegime = 313, kBearing = 314,
    kScheme = 315, kPolished = 316, kClean = 318, kSweep = 320, kModified = 322, kReversing = 323,
    // Per-gear inputs sit at adjacent ids, so code holding a gear index i of 0 (pinion) or 1
    // (gear) reads kX + i. A field with one id only would break that addressing.
    kAltitudeCor = 324, kTangentialCor = 325, kReducing = 326,
    // Material fields: the pinion's id, the gear's id is one more.
    kQuality = 327, kH0 = 329, kHK = 331, kSigFlimb = 333, kYg = 335, kYd = 337, kSF = 339, kSigFSt = 341,
    kSigT = 343, kBM = 345, kTT = 347, kH0U = 349, kHKU = 351, kMatComment = 353,
};

using G = BevelCalcValues;
using Step = GearChainStep<G>;

// Type code 0 selects the straight-tooth formulas, and any other code takes the circular-tooth
// branch of the chain.
bool Straight(const G& g) { return g.Int(kGearType) == 0; }
bool Circular(const G& g) { return !Straight(g); }
bool Reverse(const G& g) { return g.Flag(kReversing); }

INT TT(const G& g, int i) { return g.Int(kTT + i); }
double H0(const G& g, int i) { return g[kH0 + i]; }
INT H0Unit(const G& g, int i) { return g.Int(kH0U + i); }
// H0 holds the number as entered, in the unit named by H0Unit. Formulas need one particular scale,
// so they go through HV, HB or HRC and do not compare H0 directly.
double HV(const G& g, int i) { return HardnessToHv(H0(g, i), H0Unit(g, i)); }
double HB(const G& g, int i) { return HardnessToHb(H0(g, i), H0Unit(g, i)); }
double HRC(const G& g, int i) { return HardnessToHrc(H0(g, i), H0Unit(g, i)); }
bool Homogeneous(const G& g, int i) { return IsHomogeneousStructure(TT(g, i), -1); }
// The module of the dynamic and gradient factors.
double Mc(const G& g) { return Straight(g) ? g[77] : g[55]; }
double SinSum(const G& g) { return std::sin(g[kSum]); }

// Writes f(0) to `pinionId` and f(1) to `pinionId` + 1.
void PitchConeAngles(G& g, double u, INT first, INT second) {
    // For a shaft angle of 90 degrees the cosine vanishes and this becomes atan(1/u): u = 2 gives
    // about 26.57 degrees. The second angle is taken as the remainder, 63.43 degrees, so the two
    // add up to the shaft angle by construction.
    g[first] = std::atan(SinSum(g) / (std::cos(g[kSum]) + u));
    g[second] = g[kSum] - g[first];
}

// Settles the final tooth numbers 66 and 67 from the rounded estimates 62 and 63 and the minimum
// gear count 64. A pinion of more than 17 teeth passes through unchanged, with 65 left at 0.
void TeethNumbers(G& g) {
    g[66] = g[62];
    g[67] = g[63];
    g[65] = 0;
    if (g[62] <= 17) {
        // The test is strict, but a gear count equal to a whole-number minimum still comes out
        // unchanged, because the floor below returns the same number.
        g[65] = g[63] > g[64];
        if (!g.Flag(65))
            g[67] = std::floor(g[64]);
        // The pinion follows the gear count that was kept or raised, to hold the ratio. With u = 2
        // and an estimate of 15/30 against a minimum of 34, the gear becomes 34 and the pinion
        // floor(34 / 2 + 0.5) = 17.
        g[66] = std::floor(g[67] / g[kU] + 0.5);
    }
}

void OuterDiameters(G& g) {
    if (Circular(g)) {
        // For circular teeth 55 is the normal module at the middle of the face, so z * m /
        // cos(beta) is the mean diameter. Going half a face width outwards along the cone adds b *
        // sin(delta) to the diameter. Straight teeth have their module at the outer end already
        // and need no such term.
        const double c = std::cos(g[kBeta]);
        g[73] = g[68] * g[55] / c + g[50] * std::sin(g[71]);
        g[74] = g[69] * g[55] / c + g[50] * std::sin(g[72]);
    } else {
        g[73] = g[68] * g[53];
        g[74] = g[69] * g[53];
    }
}

// Fills 99 to 114 with four groups of four forces: axial on pinion and gear, then radial on pinion
// and gear. The groups differ in the sign of the sin(beta) terms, which depends on the hand of the
// spiral and the sense of rotation. For straight teeth the sixteen values are left as they were.
void CircularForces(G& g) {
    if (!Circular(g))
        return;
    const double s = std::sin(g[kBeta]);
    const double t = std::tan(g[36]);
    const double ft = g[94] / std::cos(g[kBeta]);
    const double s1 = std::sin(g[71]), c1 = std::cos(g[71]), s2 = std::sin(g[72]), c2 = std::cos(g[72]);
    // At a shaft angle of 90 degrees sin(delta1) equals cos(delta2), so in each group the first
    // value equals the fourth and the second equals the third: the axial force on one wheel is the
    // radial force on the other. This is a quick test after editing a sign. The first and last
    // rows are alike, as are the two in the middle.
    const double x[16] = {t * s1 + s * c1, t * s2 - s * c2, t * c1 - s * s1, t * c2 + s * s2,
                          t * s1 - s * c1, t * s2 + s * c2, t * c1 + s * s1, t * c2 - s * s2,
                          t * s1 - s * c1, t * s2 + s * c2, t * c1 + s * s1, t * c2 - s * s2,
                          t * s1 + s * c1, t * s2 - s * c2, t * c1 - s * s1, t * c2 + s * s2};
    for (int i = 0; i < 16; ++i)
        g[99 + i] = ft * x[i];
}

// The part of the dynamic load that contact and bending have in common: speed times the root of
// the mean half-sum of diameters over the ratio. Steps 124 and 144 multiply it by their own tooth
// factor and by the shared pitch error factor 122.
double DynamicSpan(const G& g) {
    return g[92] * std::sqrt((g[78] + g[79]) / (2 * g[70]));
}

double SpeedFactor(const G& g, int i) {
    const double v = g[92];
    // Softer teeth gain more from speed. At v = 10 the factor is about 1.07 up to HV 350 and 1.04
    // above it. At v = 5 the soft branch gives just under 1, and the lower bound lifts it to 1, so
    // low speed never reduces the allowable stress.
    const double z = HV(g, i) <= 350 ? 0.85 * std::pow(v, 0.1) : 0.925 * std::pow(v, 0.05);
    return std::max(z, 1.0);
}

// Needs the final torque, load factor 147 and type factor 148, so it can run only after step 147.
// The squared bracket brings both the outer diameter and the outer module to the middle of the
// face. Id 57 shares the slot of 53, so for circular teeth this reads the module that was written
// as 57.
double BendingStress(const G& g, double yFS) {
    return 2000 * g[81] * g[147] * yFS / (Sq(1 - 0.5 * g[76]) * g[53] * g[50] * g[73] * g[148]);
}

// The pair in front of each step holds the ids written by the step before it, which makes it the
// place to resume after one of those values is replaced. Resuming at 3 or 4, for example, goes on
// with the cycle counts and leaves the fatigue limits alone. The order is therefore the order of
// dependence, not strictly of number: 57 comes after 77. A new step needs its own pair, and the
// next step's pair must name its results.
const Step kChain[] = {
    {{{0, 0}}, [](G& g) { g[1] = g[kU] * g[kN2]; }},
    {{{1, 1}}, [](G& g) { g[2] = Reverse(g) ? g[kU] * g[kNR2] : 0; }},
    {{{2, 2}}, [](G& g) { Both(g, 3, [&](int i) { return ContactFatigueLimit(TT(g, i), H0(g, i), H0Unit(g, i)); }); }},
    {{{3, 4}}, [](G& g) {
         // Load cycles are 60 * contacts per turn * speed * hours. The default input gives a
         // pinion speed of 400 and 60 * 1 * 400 * 10000 = 2.4e8 cycles, against 1.2e8 for the
         // gear.
         g[5] = 60 * g[kC1] * g[1] * g[kLh];
         g[6] = 60 * g[kC2] * g[kN2] * g[kLh];
     }},
    {{{5, 6}}, [](G& g) {
         // Without reversing, the reverse values are written as zero and not skipped, so later
         // steps read a defined number and nothing survives from an earlier reversing run.
         g[7] = Reverse(g) ? 60 * g[kC1] * g[2] * g[kLhR] : 0;
         g[8] = Reverse(g) ? 60 * g[kC2] * g[kNR2] * g[kLhR] : 0;
     }},
    {{{7, 8}}, [](G& g) { Both(g, 9, [&](int i) { return std::min(30 * std::pow(HB(g, i), 2.4), 1.2e8); }); }},
    {{{9, 10}}, [](G& g) { g[11] = 4000000; }},
    {{{11, 11}}, [](G& g) { g[12] = ContactRegimeFactor(g.Int(kRegime)); }},
    {{{12, 12}}, [](G& g) { Both(g, 13, [&](int i) { return BendingCurveExponent(TT(g, i), g[kYg + i] != 1); }); }},
    {{{13, 14}}, [](G& g) { Both(g, 15, [&](int i) { return BendingRegimeFactor(g.Int(kRegime), g[13 + i]); }); }},
    {{{15, 16}}, [](G& g) { g[17] = g[5] * g[15]; g[18] = g[6] * g[16]; }},
    {{{17, 18}}, [](G& g) {
         g[19] = Reverse(g) ? g[7] * g[15] : 0;
         g[20] = Reverse(g) ? g[8] * g[16] : 0;
     }},
    {{{19, 20}}, [](G& g) { g[21] = g[12] * g[5]; g[22] = g[12] * g[6]; }},
    {{{21, 22}}, [](G& g) { Both(g, 23, [&](int i) { return ContactLifeFactor(g[9 + i], g[21 + i], Homogeneous(g, i)); }); }},
    {{{23, 24}}, [](G& g) { Both(g, 25, [&](int i) { return Homogeneous(g, i) ? 1.1 : 1.2; }); }},
    {{{25, 26}}, [](G& g) { Both(g, 27, [&](int i) { return 0.9 * g[3 + i] * g[23 + i] / g[25 + i]; }); }},
    {{{27, 28}}, [](G& g) { g[29] = BevelAllowableContactStress(g.Int(kGearType), g[27], g[28]); }},
    {{{29, 29}}, [](G& g) { Both(g, 30, [&](int i) { return BendingLifeFactor(g[13 + i], g[11], g[17 + i]); }); }},
    {{{30, 31}}, [](G& g) {
         // The life factor is evaluated for reverse running only when there are reverse cycles.
         // Otherwise the counts in 19 and 20 are zero and the result is set to zero directly.
         Both(g, 32, [&](int i) { return Reverse(g) ? BendingLifeFactor(g[13 + i], g[11], g[19 + i]) : 0.0; });
     }},
    {{{32, 33}}, [](G& g) {
         // First estimate of the allowable bending stress, before any dimension is known. A limit
         // of 580 with a life factor of 1 gives 232, or 174 when the load reverses. Step 161 later
         // replaces this estimate with the full product of factors.
         const double k = Reverse(g) ? 0.3 : 0.4;
         Both(g, 34, [&](int i) { return k * g[kSigFlimb + i] * g[30 + i]; });
     }},
    {{{34, 35}}, [](G& g) { g[36] = 0.3490658503988659; }},
    {{{36, 36}}, [](G& g) { g[37] = 1000; }},
    {{{37, 37}}, [](G& g) { g[38] = 0.285; }},
    {{{38, 38}}, [](G& g) { g[39] = g[38] * g[kU] / (2 - g[38]); }},
    {{{39, 39}}, [](G& g) {
         // Uses the width ratio 39 derived from the chosen coefficient 38, since the real width
         // does not exist yet. Step 120 repeats the lookup with the ratio of the finished gear.
         g[40] = BevelContactConcentrationFactor(g[39], g.Int(kGearType), g.Int(kScheme), g.Int(kBearing), HV(g, 0), HV(g, 1));
     }},
    {{{40, 40}}, [](G& g) { g[41] = BevelContactTypeFactor(g.Int(kGearType), g[kU], HV(g, 0), HV(g, 1)); }},
    {{{41, 41}}, [](G& g) { g[42] = 1; }},
    {{{42, 42}}, [](G& g) {
         // Solves the contact strength condition for the outer pinion diameter. The cube root
         // damps the load: twice the torque gives a diameter only about 1.26 times larger. The
         // width coefficient k appears both as the face width and, in 1 - 0.5 * k, as the
         // reduction to the middle of the face.
         const double k = g[38];
         g[43] = g[37] * std::cbrt(g[kT2] * g[42] * g[40] * SinSum(g) /
                                   (k * g[41] * Sq((1 - 0.5 * k) * g[kU] * g[29])));
     }},
    {{{43, 43}}, [](G& g) { g[44] = 12000; }},
    {{{44, 44}}, [](G& g) { g[45] = BevelBendingTypeFactor(g.Int(kGearType), g[kU], HV(g, 0), HV(g, 1)); }},
    {{{45, 45}}, [](G& g) {
         g[46] = BevelBendingConcentrationFactor(g[39], g.Int(kGearType), g.Int(kScheme), g.Int(kBearing), HV(g, 0), HV(g, 1));
     }},
    {{{46, 46}}, [](G& g) { g[47] = std::atan(SinSum(g) / (std::cos(g[kSum]) + g[kU])); }},
    {{{47, 47}}, [](G& g) { g[48] = g[kSum] - g[47]; }},
    {{{48, 48}}, [](G& g) { g[49] = g[43] / (2 * std::sin(g[47])); }},
    {{{49, 49}}, [](G& g) { g[50] = std::floor(g[38] * g[49] + 0.5); }},
    {{{50, 50}}, [](G& g) {
         // The module is sized for the weaker of the two wheels, hence the smaller allowable
         // stress. Width 50 must be rounded before this step, because the module has to suit the
         // width that will be used.
         g[51] = g[kT2] * g[44] * g[42] * g[46] / (g[43] * g[50] * g[kU] * g[45] * std::min(g[34], g[35]));
     }},
    {{{51, 52}}, [](G& g) {
         // Straight teeth take their standard module at the outer end here. Circular teeth leave
         // 53 alone and choose theirs in the next three steps.
         if (Straight(g))
             g[53] = NearestStandardModule(g[51]);
     }},
    {{{53, 53}}, [](G& g) {
         // Converts the outer transverse module to the normal module at mid-face, where circular
         // teeth are standardised. For 35 degrees and k = 0.285 the factor is 0.819 * 0.8575 =
         // 0.702, so an outer module of 5 becomes 3.51.
         if (Circular(g))
             g[54] = std::cos(g[kBeta]) * (1 - 0.5 * g[38]) * g[51];
     }},
    {{{54, 54}}, [](G& g) {
         if (Circular(g))
             g[55] = NearestStandardModule(g[54]);
     }},
    {{{55, 55}}, [](G& g) {
         // Goes back to the outer end with the rounded module, so the width ratio and tooth count
         // that follow rest on the standard size: 3.5 gives about 4.98.
         if (Circular(g))
             g[56] = g[55] / (std::cos(g[kBeta]) * (1 - 0.5 * g[38]));
     }},
    {{{56, 56}}, [](G& g) { g[58] = g[50] / (Straight(g) ? g[53] : g[56]); }},
    {{{58, 58}}, [](G& g) { g[59] = std::floor(g[43] / (Straight(g) ? g[53] : g[56]) + 0.5); }},
    {{{59, 59}}, [](G& g) { g[60] = 18.4 * Cube(std::cos(g[kBeta])) * std::cos(g[47]); }},
    {{{60, 60}}, [](G& g) {
         // When the estimate is not above the limit 60, the count is set to the whole part of that
         // limit, and never below 12. A limit of 16.46 turns an estimate of 14 into 16, while an
         // estimate of 20 stays.
         g[61] = g[59] > g[60];
         g[62] = std::max(g.Flag(61) ? g[59] : std::floor(g[60]), 12.0);
     }},
    {{{62, 62}}, [](G& g) { g[63] = std::floor(g[kU] * g[62] + 0.5); }},
    {{{63, 63}}, [](G& g) {
         // A tooth count beyond any table entry (or not a number) allows no pair.
         const double z1 = g[62];
         // The range test must come before the cast, because converting a NaN or a too large
         // double to an integer is undefined. The 0 does no harm to such values in TeethNumbers,
         // which does not consult 64 unless the pinion has 17 teeth or fewer.
         g[64] = z1 >= 0 && z1 <= 100 ? MinBevelGearTeeth(g.Int(kGearType), static_cast<INT>(z1), g[kBeta]) : 0;
     }},
    {{{64, 64}}, TeethNumbers},
    {{{66, 67}}, [](G& g) { g[68] = g[66]; g[69] = g[67]; }},
    {{{68, 69}}, [](G& g) { g[70] = g[69] / g[68]; }},
    {{{70, 70}}, [](G& g) { PitchConeAngles(g, g[70], 71, 72); }},
    {{{71, 72}}, OuterDiameters},
    {{{73, 74}}, [](G& g) { g[75] = g[73] / (2 * std::sin(g[71])); }},
    {{{75, 75}}, [](G& g) { g[76] = g[50] / g[75]; }},
    {{{76, 76}}, [](G& g) {
         // From here on 76, the true ratio of width to cone distance, replaces the nominal
         // coefficient 38, since the rounded width, module and tooth numbers have shifted it.
         if (Straight(g))
             g[77] = (1 - 0.5 * g[76]) * g[53];
     }},
    {{{77, 77}}, [](G& g) {
         // Recomputes the outer module of circular teeth with the true ratio 76, which is why it
         // waits until after the diameters. It is stored under 57, in the slot that the bending
         // stress reads as 53.
         if (Circular(g))
             g[57] = g[55] / (std::cos(g[kBeta]) * (1 - 0.5 * g[76]));
     }},
    {{{57, 57}}, [](G& g) { Both(g, 78, [&](int i) { return (1 - 0.5 * g[76]) * g[73 + i]; }); }},
    {{{78, 79}}, [](G& g) { g[80] = g[78] / std::cos(g[71]); }},
    {{{80, 80}}, [](G& g) { g[81] = g[kT2] / g[70]; }},
    {{{81, 81}}, [](G& g) { g[82] = Reverse(g) ? g[kTR2] / g[70] : 0; }},
    {{{82, 82}}, [](G& g) {
         // The shift vanishes at a ratio of 1 and grows with it. For u = 2, beta = 0 and 20 pinion
         // teeth it is 2 * 0.75 * sqrt(1 / 20), about 0.335. The gear gets the opposite sign, so
         // the shifts cancel in the pair.
         const double x = g.Flag(kAltitudeCor)
                              ? 2 * (1 - 1 / Sq(g[70])) * std::sqrt(Cube(std::cos(g[kBeta])) / g[68])
                              : 0.0;
         g[83] = Round2(x);
         g[84] = Round2(-x);
     }},
    {{{83, 84}}, [](G& g) {
         // At 90 degrees cos(delta1) / cos(delta2) equals the ratio itself, so the root would
         // return u as well. The tolerance in radians lets an angle that went through degrees
         // still count as a right angle.
         g[87] = std::fabs(g[kSum] - kPi / 2) <= 1e-4 ? g[70] : std::sqrt(g[70] * std::cos(g[71]) / std::cos(g[72]));
     }},
    {{{87, 87}}, [](G& g) {
         const double x = g.Flag(kTangentialCor)
                              ? BevelTangentialCorrection(g.Int(kGearType), g[87], g[kBeta], g.Flag(kReducing))
                              : 0.0;
         g[88] = Round2(x);
         g[89] = Round2(-x);
     }},
    {{{88, 89}}, [](G& g) { g[90] = g[kN2] * g[70]; }},
    {{{90, 90}}, [](G& g) { g[91] = g[kNR2] * g[70]; }},
    {{{91, 91}}, [](G& g) { g[92] = kPi * g[80] * g[90] / 60000; }},
    {{{92, 92}}, [](G& g) { g[93] = BevelAccuracyDegreeBySpeed(Circular(g), g[92]); }},
    {{{93, 93}}, [](G& g) { g[94] = 2000 * g[81] / g[78]; }},
    {{{94, 94}}, [](G& g) {
         // Early return leaves 95 to 98 untouched for circular teeth, whose forces are written to
         // 99 and up by CircularForces.
         if (!Straight(g))
             return;
         const double t = g[94] * std::tan(g[36]);
         g[95] = t * std::sin(g[71]);
         g[96] = t * std::sin(g[72]);
     }},
    {{{95, 96}}, [](G& g) {
         if (!Straight(g))
             return;
         // At a right shaft angle the radial force on the pinion equals the axial force on the
         // gear, 97 = 96, and likewise 98 = 95.
         const double t = g[94] * std::tan(g[36]);
         g[97] = t * std::cos(g[71]);
         g[98] = t * std::cos(g[72]);
     }},
    {{{97, 98}}, CircularForces},
    {{{99, 114}}, [](G& g) {
         // Tooth numbers of the equivalent spur gears, used by the form factor. With beta = 0 and
         // 20/40 teeth at u = 2 they are about 22.4 and 89.4: the large cone angle raises the
         // gear's count far more.
         const double c3 = Cube(std::cos(g[kBeta]));
         g[115] = g[68] / (c3 * std::cos(g[71]));
         g[116] = g[69] / (c3 * std::cos(g[72]));
     }},
    {{{115, 116}}, [](G& g) { g[117] = 190; }},
    {{{117, 117}}, [](G& g) { g[118] = std::sqrt(2 * std::cos(g[kBeta]) / std::tan(g[36])) / std::cos(g[36]); }},
    {{{118, 118}}, [](G& g) { g[119] = g[50] * std::cos(g[71]) / g[78]; }},
    {{{119, 119}}, [](G& g) {
         g[120] = BevelContactConcentrationFactor(g[119], g.Int(kGearType), g.Int(kScheme), g.Int(kBearing), HV(g, 0), HV(g, 1));
     }},
    {{{120, 120}}, [](G& g) { g[121] = ToothKindDeltaFactor(g.Int(kGearType), g.Flag(kModified), HV(g, 0), HV(g, 1)); }},
    {{{121, 121}}, [](G& g) { g[122] = PitchErrorFactorG0(Mc(g), g[93]); }},
    {{{122, 122}}, [](G& g) { g[123] = MaxSpecificDynamicForce(Mc(g), g[93]); }},
    {{{123, 123}}, [](G& g) { g[124] = g[121] * g[122] * DynamicSpan(g); }},
    {{{124, 124}}, [](G& g) { g[125] = std::min(g[124], g[123]); }},
    {{{125, 125}}, [](G& g) { g[126] = 1 + g[50] * g[125] / (g[42] * g[94]); }},
    {{{126, 126}}, [](G& g) { g[127] = g[42] * g[126] * g[120]; }},
    {{{127, 127}}, [](G& g) { g[128] = BevelContactTypeFactor(g.Int(kGearType), g[70], HV(g, 0), HV(g, 1)); }},
    {{{128, 128}}, [](G& g) {
         // Contact stress in the finished pair. The load factor 127 already contains the dynamic
         // part 126, whose specific force was capped at 123, so this must follow the whole run of
         // steps from 121. The diameter enters cubed because the face width is expressed through
         // the ratio 76.
         g[129] = g[117] * g[118] *
                  std::sqrt(4000 * g[81] * g[127] * SinSum(g) /
                            (Sq(1 - 0.5 * g[76]) * Cube(g[73]) * g[76] * g[70] * g[128]));
     }},
    {{{129, 129}}, [](G& g) { g[130] = g[93] <= 7 ? 1.0 : (g[93] <= 8 ? 0.95 : 0.9); }},
    {{{130, 130}}, [](G& g) { Both(g, 131, [&](int i) { return SpeedFactor(g, i); }); }},
    {{{131, 132}}, [](G& g) { Both(g, 133, [&](int i) { return ContactSizeFactor(g[78 + i]); }); }},
    {{{133, 134}}, [](G& g) {
         // Same limit, life factor and safety factor as the estimate in 27, but the flat 0.9 gives
         // way to the factors for accuracy, speed and size, which need the finished dimensions.
         Both(g, 135, [&](int i) { return g[3 + i] * g[23 + i] * g[130] * g[131 + i] * g[133 + i] / g[25 + i]; });
     }},
    {{{135, 136}}, [](G& g) { g[137] = BevelAllowableContactStress(g.Int(kGearType), g[135], g[136]); }},
    {{{137, 137}}, [](G& g) { g[138] = 100 * g[129] / g[137]; }},
    {{{138, 138}}, [](G& g) {
         Both(g, 139, [&](int i) {
             // The form factor falls towards 3.47 as the equivalent tooth count grows. For 22.36
             // teeth without shift it is about 4.06, and a positive shift of 0.335 lowers it to
             // about 3.63, so the shift helps the pinion at the gear's expense.
             const double zv = g[115 + i];
             const double x = g[83 + i];
             return 3.47 + 13.2 / zv - 29.7 * x / zv + 0.092 * x * x;
         });
     }},
    {{{139, 140}}, [](G& g) {
         g[141] = BevelBendingConcentrationFactor(g[119], g.Int(kGearType), g.Int(kScheme), g.Int(kBearing), HV(g, 0), HV(g, 1));
     }},
    {{{141, 141}}, [](G& g) { g[142] = g.Int(kGearType) == 3 ? 0.06 : (g.Flag(kModified) ? 0.11 : 0.16); }},
    {{{142, 142}}, [](G& g) { g[143] = g[123]; }},
    {{{143, 143}}, [](G& g) { g[144] = g[142] * g[122] * DynamicSpan(g); }},
    {{{144, 144}}, [](G& g) { g[145] = std::min(g[143], g[144]); }},
    {{{145, 145}}, [](G& g) { g[146] = 1 + g[50] * g[145] / (g[42] * g[94]); }},
    {{{146, 146}}, [](G& g) { g[147] = g[42] * g[146] * g[141]; }},
    {{{147, 147}}, [](G& g) { g[148] = BevelBendingTypeFactor(g.Int(kGearType), g[70], HV(g, 0), HV(g, 1)); }},
    {{{148, 148}}, [](G& g) { Both(g, 149, [&](int i) { return BendingStress(g, g[139 + i]); }); }},
    {{{149, 150}}, [](G& g) { Both(g, 151, [&](int i) { return HalfProductFactor(g.Int(kBM + i)); }); }},
    {{{151, 152}}, [](G& g) {
         Both(g, 153, [&](int i) {
             // Takes the torque and life factor of both directions, 30 with 81 and 32 with 82. The
             // reverse pair is zero when the drive does not reverse, so the flag goes along to
             // tell the two cases apart.
             return ReverseLoadFactor(Reverse(g), TT(g, i), HRC(g, i), g[81], g[30 + i], g[82], g[32 + i]);
         });
     }},
    {{{153, 154}}, [](G& g) {
         Both(g, 155, [&](int i) {
             return StressGradientFactor(TT(g, i), g.Flag(kSweep + i), Mc(g), g[83 + i], g[68 + i], HRC(g, i), g[kSigT + i]);
         });
     }},
    {{{155, 156}}, [](G& g) {
         Both(g, 157, [&](int i) { return RootSurfaceFactor(TT(g, i), g.Flag(kPolished + i), g.Flag(kSweep + i)); });
     }},
    {{{157, 158}}, [](G& g) { Both(g, 159, [&](int i) { return BendingSizeFactor(g[78 + i]); }); }},
    {{{159, 160}}, [](G& g) {
         Both(g, 161, [&](int i) {
             // The limit is divided by the safety factor and then multiplied by life and
             // manufacturing factors in sequence. With the default pinion, 580 / 1.7 starts at
             // about 341. A zero in any one factor makes the whole allowable stress zero, and the
             // load percentage in the next step divides by it.
             return g[kSigFlimb + i] / g[kSF + i] * g[30 + i] * g[151 + i] * g[kYg + i] * g[kYd + i] * g[153 + i] *
                    g[155 + i] * g[157 + i] * g[159 + i];
         });
     }},
    {{{161, 162}}, [](G& g) { Both(g, 163, [&](int i) { return 100 * g[149 + i] / g[161 + i]; }); }},
    {{{163, 164}}, [](G& g) { g[165] = g[129] * std::sqrt(g[kTmaxTnom]); }},
    {{{165, 165}}, [](G& g) { Both(g, 166, [&](int i) { return MaxContactStressLimit(TT(g, i), HRC(g, i), g[kSigT + i]); }); }},
    {{{166, 167}}, [](G& g) { Both(g, 168, [&](int i) { return 100 * g[165] / g[166 + i]; }); }},
    {{{168, 169}}, [](G& g) { Both(g, 170, [&](int i) { return g[149 + i] * g[kTmaxTnom]; }); }},
    {{{170, 171}}, [](G& g) {
         Both(g, 172, [&](int i) { return StaticRootTreatmentFactor(TT(g, i), g[kYg + i], g.Flag(kClean + i), Mc(g)); });
     }},
    {{{172, 173}}, [](G& g) { Both(g, 174, [&](int i) { return g[kYg + i] != 1 && g[kYd + i] != 1 ? 0.95 : 1.0; }); }},
    {{{174, 175}}, [](G& g) { Both(g, 176, [&](int i) { return 1.75 * g[151 + i]; }); }},
    {{{176, 177}}, [](G& g) {
         // Static limit for the peak load. The stress it is compared with, 170, grows in direct
         // proportion to the overload ratio, while the contact stress 165 grows with its root: an
         // overload of 2.5 multiplies bending by 2.5 and contact by about 1.58.
         Both(g, 178, [&](int i) { return g[kSigFSt + i] * g[172 + i] * g[174 + i] * g[159 + i] / g[176 + i]; });
     }},
    {{{178, 179}}, [](G& g) { Both(g, 180, [&](int i) { return 100 * g[170 + i] / g[178 + i]; }); }},
    {{{180, 181}}, [](G& g) {
         // Estimates the sizes at which the stress would just meet the allowable one, each
         // changing one dimension alone. Contact stress varies as diameter to the power -3/2 and
         // width to the power -1/2, hence the exponents 2/3 and 2. A stress ratio of 1.1 asks for
         // a diameter 1.066 times or a width 1.21 times as large.
         const double k = g[129] / g[137];
         g[182] = std::pow(k, 2.0 / 3.0) * g[73];
         g[183] = k * k * g[50];
         // Bending is governed by the worse wheel, and its stress is inversely proportional to
         // module and width, so both are scaled by the plain ratio.
         g[184] = std::max(g[149] / g[161], g[150] / g[162]);
         g[185] = g[184] * (Circular(g) ? g[55] : g[53]);
         g[186] = g[184] * g[50];
     }},
};

// Angles are stored in radians and shown in degrees. DisplayById and SetDisplayValue both ask this
// list, so a new angle added here is converted in both directions.
bool ShownInDegrees(INT id) {
    return id == 36 || id == 47 || id == 48 || id == 71 || id == 72 || id == kBeta || id == kSum;
}

GearValueType ValueType(INT id) {
    // The whole span from kPolished to kReducing is on/off input, and 61 and 65 are the two
    // outcomes of the tooth count tests. An id inserted into that span becomes a flag as well.
    if (id == 61 || id == 65 || (id >= kPolished && id <= kReducing))
        return GearValueType::Flag;
    if ((id >= kGearType && id <= kScheme) || (id >= kBM && id <= kHKU + 1))
        return GearValueType::Int;
    return GearValueType::Real;
}

bool IsNumericId(INT id) {
    // Quality and material comment are text and lie outside these ranges. Ids that fail here are
    // refused by SetParam and GetParam before they can reach Slot.
    return (id >= 1 && id <= 186) || (id >= kBeta && id <= kReducing) || (id >= kH0 && id <= kHKU + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

BevelCalcValues::BevelCalcValues() {
    std::fill(std::begin(v), std::end(v), TRMCLC_UNDEFINED);
}

// Maps an id to its place in the value array. Four ids are second names for a quantity that has a
// separate id for each tooth kind, so writing 52 also changes 51. Ids outside the array fall to
// slot 0 and cannot index past its end.
INT BevelCalcValues::Slot(INT id) {
    switch (id) {
    case 52: return 51;
    case 57: return 53;
    case 85: return 83;
    case 86: return 84;
    default: return id >= 0 && id < kCount ? id : 0;
    }
}

GearMaterial BevelCalcValues::Material(int gear) const {
    // Gathers one wheel's fields, 0 for the pinion and 1 for the gear. SetMaterial is the mirror
    // image, and a field added to one must be added to the other or it is lost on a round trip.
    GearMaterial m;
    m.Quality = quality[gear];
    m.H_0 = (*this)[kH0 + gear];
    m.H_K = (*this)[kHK + gear];
    m.SIG_Flimb = (*this)[kSigFlimb + gear];
    m.Y_g = (*this)[kYg + gear];
    m.Y_d = (*this)[kYd + gear];
    m.S_F = (*this)[kSF + gear];
    m.SIG_FSt = (*this)[kSigFSt + gear];
    m.SIG_T = (*this)[kSigT + gear];
    m.BM = Int(kBM + gear);
    m.TT = Int(kTT + gear);
    m.H_0U = Int(kH0U + gear);
    m.H_KU = Int(kHKU + gear);
    m.Comment = comment[gear];
    return m;
}

void BevelCalcValues::SetMaterial(int gear, const GearMaterial& m) {
    quality[gear] = m.Quality;
    (*this)[kH0 + gear] = m.H_0;
    (*this)[kHK + gear] = m.H_K;
    (*this)[kSigFlimb + gear] = m.SIG_Flimb;
    (*this)[kYg + gear] = m.Y_g;
    (*this)[kYd + gear] = m.Y_d;
    (*this)[kSF + gear] = m.S_F;
    (*this)[kSigFSt + gear] = m.SIG_FSt;
    (*this)[kSigT + gear] = m.SIG_T;
    (*this)[kBM + gear] = m.BM;
    (*this)[kTT + gear] = m.TT;
    (*this)[kH0U + gear] = m.H_0U;
    (*this)[kHKU + gear] = m.H_KU;
    comment[gear] = m.Comment;
}

void BevelStrengthChain(BevelCalcValues& g, INT fromId) {
    // Each run stamps the version, replacing whatever SetParam had loaded, restarts included.
    g.version = 4.0;
    RunChain(kChain, g, fromId);
}

// ---------------------------------------------------------------------------------------------
// The calculator

HRESULT CreateBevelGearCalc(ITmObject** out) {
    return CreateGearCalculator<CTmBevelGearCalc>(out);
}

CTmBevelGearCalc::CTmBevelGearCalc()
    : CTmGearCalculator(BevelGearCalcParams, kBevelGearCalcParamsCount, IDS_BEVEL_CALC_COMMENT1, IDS_BEVEL_CALC_COMMENT2) {
    addInterface(CLSID_TmBevelGearCalc, static_cast<ITmBevelGearCalc*>(this));
    BevelCalcValues& g = m_values;
    // 35 degrees in radians, like the other angles held here.
    g[kBeta] = 0.6108652381980153;
    g[kU] = 2;
    g[kN2] = 200;
    g[kLh] = 10000;
    g[kT2] = 300;
    g[kC1] = g[kC2] = 1;
    g[kTmaxTnom] = 2.5;
    g[kTR2] = 300;
    g[kNR2] = 200;
    g[kLhR] = 10000;
    g[kSum] = kPi / 2;
    g[kGearType] = 0;
    g[kRegime] = 2;
    g[kBearing] = 1;
    g[kScheme] = 2;
    // Relies on the ids from kPolished to kReversing being contiguous: it clears the per-gear
    // treatment flags together with the modified and reversing switches.
    for (INT id = kPolished; id <= kReversing; ++id)
        g[id] = 0;
    g[kAltitudeCor] = g[kTangentialCor] = g[kReducing] = 1;

    GearMaterial pinion;
    pinion.Quality = u"40\u0425";
    pinion.H_0 = 54;
    pinion.H_0U = kHrc;
    pinion.H_K = 250;
    pinion.H_KU = kHb;
    pinion.SIG_Flimb = 580;
    pinion.S_F = 1.7;
    pinion.SIG_FSt = 1800;
    pinion.SIG_T = 850;
    pinion.BM = 2;
    pinion.TT = kTtHfHardening;
    // Starting from the pinion keeps the quality, safety factor, blank type and core hardness unit
    // the same, and only the differing fields follow.
    GearMaterial gear = pinion;
    gear.H_0 = 245;
    gear.H_0U = kHb;
    gear.H_K = 245;
    gear.SIG_Flimb = 430;
    gear.SIG_FSt = 1590;
    gear.SIG_T = 550;
    gear.TT = kTtMartempering;
    // Must come before SetMaterial, which copies the fields into the value array; a later change
    // to these locals would have no effect.
    MatchDefaultMaterials(pinion, gear);
    g.SetMaterial(0, pinion);
    g.SetMaterial(1, gear);
}

INT CTmBevelGearCalc::ShowInputDialog(HWND parent) {
    return ShowBevelInitDialog(this, parent);
}

HRESULT CTmBevelGearCalc::SetParam(const TRMVariant& value, INT id) {
    if (SetNameOrComment(value, id))
        return S_OK;
    switch (id) {
    case kParamVersion: m_values.version = value.ToDouble(); return S_OK;
    case kQuality: case kQuality + 1: m_values.quality[id - kQuality] = value.ToText(); return S_OK;
    case kMatComment: case kMatComment + 1: m_values.comment[id - kMatComment] = value.ToText(); return S_OK;
    default: break;
    }
    // Text ids have been dealt with above, so what remains must be numeric. ValueType then decides
    // whether the value is kept as a flag, an integer or a real.
    if (!IsNumericId(id))
        return S_FALSE;
    StoreTypedValue(m_values[id], value, ValueType(id));
    return S_OK;
}

HRESULT CTmBevelGearCalc::GetParam(TRMVariant& value, INT id) {
    if (GetNameOrComment(value, id))
        return S_OK;
    switch (id) {
    case kParamVersion: value = m_values.version; return S_OK;
    case kParamStringType: value = LoadResourceText(IDS_BEVEL_GEAR_STRENGTH); return S_OK;
    case kQuality: case kQuality + 1: value = m_values.quality[id - kQuality]; return S_OK;
    case kMatComment: case kMatComment + 1: value = m_values.comment[id - kMatComment]; return S_OK;
    default: break;
    }
    if (!IsNumericId(id))
        return S_FALSE;
    value = TypedValue(m_values[id], ValueType(id));
    return S_OK;
}

HRESULT CTmBevelGearCalc::RunCalculation(INT fromId) {
    // Only a full run clears old results. A restart needs the earlier values, since the later
    // steps read them.
    if (fromId == 0) {
        MarkUndefined(m_values, kGearParamsResults);
        // The result list depends on the tooth kind, and for straight teeth it has no 55. Clearing
        // both modules here keeps one from a run with the other kind from lingering.
        m_values[53] = m_values[55] = TRMCLC_UNDEFINED;
    }
    BevelStrengthChain(m_values, fromId);
    return CheckResults();
}

bool CTmBevelGearCalc::CanRecalculateFrom(INT id) {
    if (IsCalculatorDebugMode())
        return true;
    // Results a user may replace before the rest is recalculated. Each is named in the pair of
    // some step in kChain, which is what gives the restart a place to begin; an id added here
    // needs the same.
    static const INT kIds[] = {3, 4, 5, 6, 7, 8, 25, 26, 36, 38, 40, 42, 43, 46, 50, 51, 52, 53, 54, 55, 68, 69,
                               83, 84, 88, 89, 93, 120, 135, 136, 137, 141, 157, 158, 161, 162,
                               172, 173, 174, 175, 176, 177, 178, 179};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

bool CTmBevelGearCalc::GetParamIds(TrmArray<INT>& ids, INT category) {
    const bool reverse = m_values.Flag(kReversing);
    const bool straight = m_values.Int(kGearType) == 0;
    switch (category) {
    case kGearParamsStored:
        AddCatalogueIds(ids);
        return true;
    case kGearParamsInputs:
        // The range ends at the pinion's quality. The two loops then step by two, so the pinion's
        // material fields come out together, followed by the gear's.
        AddIdRange(ids, kBeta, kQuality);
        for (INT id = kH0; id <= kMatComment; id += 2)
            ids.Add(id);
        for (INT id = kQuality + 1; id <= kMatComment + 1; id += 2)
            ids.Add(id);
        AddIds(ids, {kParamVersion, kParamName, kParamStringType, kParamComment});
        return true;
    case kGearParamsResults:
        ids.Add(1);
        if (reverse) ids.Add(2);
        AddIdRange(ids, 3, 6);
        if (reverse) AddIdRange(ids, 7, 8);
        AddIdRange(ids, 9, 18);
        if (reverse) AddIdRange(ids, 19, 20);
        AddIdRange(ids, 21, 31);
        if (reverse) AddIdRange(ids, 32, 33);
        AddIdRange(ids, 34, 50);
        // 51 and 52 share one slot, and so do 53 and 57, so only the name belonging to the current
        // tooth kind is listed.
        if (straight) {
            ids.Add(51);
            ids.Add(53);
        } else {
            ids.Add(52);
            AddIdRange(ids, 54, 56);
        }
        AddIdRange(ids, 58, 65);
        AddIds(ids, {67, 66, 69, 68});
        AddIdRange(ids, 70, 76);
        ids.Add(straight ? 77 : 57);
        AddIdRange(ids, 78, 82);
        if (straight) AddIdRange(ids, 83, 84);
        else AddIdRange(ids, 85, 86);
        AddIdRange(ids, 87, 90);
        if (reverse) ids.Add(91);
        AddIdRange(ids, 92, 94);
        if (straight) AddIdRange(ids, 95, 98);
        // Stops at 181. The suggested sizes 182 to 186 are computed but not listed, and the
        // circular forces 99 to 114 are likewise absent.
        AddIdRange(ids, 115, 181);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Display

bool CTmBevelGearCalc::DisplayById(TRMVariant& value, INT id) const {
    // Turns a raw value into its display form in place. The order of tests matters: angles first,
    // then values that do not apply and become a dash, and only then the formatting by id.
    const BevelCalcValues& g = m_values;
    const bool reverse = g.Flag(kReversing);
    const INT gearType = g.Int(kGearType);
    const TRMVariant dash = TextValue(IDS_GEAR_UNDEFINED);
    if (ShownInDegrees(id)) {
        value = value.ToDouble() * 180 / kPi;
        return true;
    }
    // These are zero or without meaning when the drive does not reverse, and a dash keeps a stored
    // zero from looking like a result.
    static const INT kReverseIds[] = {2, 7, 8, 19, 20, 32, 33, 82, 91, kTR2, kNR2, kLhR};
    if (!reverse && std::find(std::begin(kReverseIds), std::end(kReverseIds), id) != std::end(kReverseIds)) {
        value = dash;
        return true;
    }
    static const INT kStraightOnly[] = {51, 53, 77, 83, 84};
    static const INT kCircularOnly[] = {52, 54, 55, 56, 57, 85, 86};
    if ((gearType == 3 && std::find(std::begin(kStraightOnly), std::end(kStraightOnly), id) != std::end(kStraightOnly)) ||
        (gearType == 0 && std::find(std::begin(kCircularOnly), std::end(kCircularOnly), id) != std::end(kCircularOnly))) {
        value = dash;
        return true;
    }
    // With more than 17 pinion teeth the minimum count sets no limit, so 64 and 65 are shown as
    // words. The tooth numbers 66 and 67 are shown only when the test failed and TeethNumbers had
    // to change them.
    const bool bigPinion = g[66] > 17;
    switch (id) {
    case 61:
        value = TextValue(value.ToBool() ? IDS_EXECUTED : IDS_NOT_EXECUTED);
        return true;
    case 65:
        value = bigPinion ? TextValue(IDS_NOT_REQUIRED) : TextValue(value.ToBool() ? IDS_EXECUTED : IDS_NOT_EXECUTED);
        return true;
    case 64:
        if (bigPinion)
            value = TextValue(IDS_NOT_LIMITED);
        return true;
    case 66: case 67:
        if (bigPinion || g.Flag(65))
            value = dash;
        return true;
    case kGearType: {
        // The stored code is the index into the table, here and in the cases below, so the entries
        // must keep the order of the codes.
        static const UINT kIds[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRINGBONE, IDS_GEAR_TYPE_CIRCULAR};
        value = EnumText(value.ToInt(), kIds, 4, IDS_GEAR_UNDEFINED);
        return true;
    }
    case kRegime: {
        static const UINT kIds[] = {IDS_REGIME_HARD, IDS_REGIME_EQUAL_PROBABLE, IDS_REGIME_NORMAL, IDS_REGIME_LIGHT, IDS_REGIME_VERY_LIGHT};
        value = EnumText(value.ToInt(), kIds, 5, IDS_GEAR_UNDEFINED);
        return true;
    }
    case kBearing: {
        static const UINT kIds[] = {IDS_BEARING_BALL, IDS_BEARING_ROLLER};
        value = EnumText(value.ToInt(), kIds, 2, IDS_GEAR_UNDEFINED);
        return true;
    }
    case kBM: case kBM + 1: {
        static const UINT kIds[] = {IDS_BM_FORGING, IDS_BM_FORMING, IDS_BM_ROLLED, IDS_BM_CASTING};
        value = EnumText(value.ToInt(), kIds, 4, IDS_GEAR_UNDEFINED);
        return true;
    }
    case kTT: case kTT + 1: {
        static const UINT kIds[] = {IDS_TT_NORMALIZING, IDS_TT_MARTEMPERING, IDS_TT_VOLUME_HARDENING, IDS_TT_CARBURIZING,
                                    IDS_TT_NITRIDING, IDS_TT_NITRIDING_CARBURIZING, IDS_TT_HF_HARDENING};
        value = EnumText(value.ToInt(), kIds, 7, IDS_GEAR_UNDEFINED);
        return true;
    }
    case kH0U: case kH0U + 1: case kHKU: case kHKU + 1: {
        static const UINT kIds[] = {IDS_UNIT_HRC, IDS_UNIT_HB, IDS_UNIT_HV};
        value = EnumText(value.ToInt(), kIds, 3, IDS_GEAR_UNDEFINED);
        return true;
    }
    case kScheme:
        // Stored from zero, shown from one.
        value = value.ToInt() + 1;
        return true;
    case kClean: case kClean + 1:
        // The finish choice counts only when the grinding factor kYg differs from 1; at exactly 1
        // its flag is ignored in the text.
        value = g[kYg + id - kClean] == 1 ? TextValue(IDS_WITHOUT_GRINDING) : TextValue(value.ToBool() ? IDS_FINISHING : IDS_ROUGHING);
        return true;
    case kParamVersion: {
        TrmStringW text;
        text.Format(u"%.2f", value.ToDouble());
        value = text;
        return true;
    }
    default:
        if (id == kPolished || id == kPolished + 1 || (id >= kSweep && id <= kReducing))
            value = TextValue(value.ToBool() ? IDS_YES : IDS_NO);
        return true;
    }
}

bool CTmBevelGearCalc::SetDisplayValue(const TRMVariant& value, INT id) {
    // Reverses the degree conversion of DisplayById, so an edited angle of 35 is stored as about
    // 0.611.
    if (ShownInDegrees(id))
        return SetParam(TRMVariant(value.ToDouble() * kPi / 180), id) >= 0;
    return SetParam(value, id) >= 0;
}

void CTmBevelGearCalc::AddReportValues(ITmReportDictionary& report) {
    // 58 is the face width divided by the module. The key is set either way, with empty text up to
    // and including 10, so the report has a value for it in both cases.
    report.setValue(u"trm_K_bm_test", m_values[58] > 10 ? LoadResourceText(IDS_KBM_TEST) : TrmStringW());
}
