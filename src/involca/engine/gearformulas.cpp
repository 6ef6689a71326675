// Standard gear factors, series and conversions.
#include "gearformulas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

struct Cubic {
    double c3, c2, c1, c0;
    double operator()(double x) const { return ((c3 * x + c2) * x + c1) * x + c0; }
};

// Tables have no rows outside their range: an index beyond them takes the nearest row.
int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

// A module on a boundary belongs to the band above it: 3.5 gives 1 and 6.3 gives 2.
// PitchDeviationLimit uses the result as a row offset, so the bands must match its groups of three
// rows.
int ModuleBand(double m) {
    return m < 3.5 ? 0 : (m < 6.3 ? 1 : 2);
}

// Strictly above 350 for both wheels; one wheel at exactly 350 puts the pair among the softer
// ones.
bool BothHard(double hv1, double hv2) {
    return hv1 > 350 && hv2 > 350;
}

}  // namespace

// Must stay ascending, with 1 first and 100 last: NearestStandardModule returns those two ends as
// literals and searches only between them.
const double StandardModules[kStandardModuleCount] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10,
                                                       12, 16, 20, 25, 32, 40, 50, 60, 80, 100};
const double SecondStandardModules[kSecondModuleCount] = {1.125, 1.375, 1.75, 2.25, 2.75, 3.5, 4.5,
                                                          5.5, 7, 9, 11, 14, 18, 22, 28, 36, 45, 55, 70, 90};
// Must stay ascending, as RoundCutterSawSetting walks it to the first width that is not below the
// wanted one.
const double CutterPointWidths[kCutterPointWidthCount] = {
    0.2, 0.25, 0.32, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.3, 1.4, 1.6, 1.8, 2.0, 2.2, 2.6,
    2.8, 3.2, 3.6, 4.0, 4.6, 5.2, 6.0, 6.5, 7.0, 8.0, 9.0, 10, 12, 13, 14, 16, 18, 20};
// Must stay ascending; NearestRollerDiameterIndex hands out positions in this table, so moving an
// entry changes what an index refers to.
const double StandardRollerDiameters[kRollerDiameterCount] = {
    1.302, 1.441, 1.553, 1.591, 1.732, 1.833, 2.02, 2.071, 2.217, 2.311, 2.595, 2.866, 3.106, 3.177,
    3.287, 3.31, 3.468, 3.58, 3.666, 4.091, 4.141, 4.211, 4.4, 4.773, 5.176, 5.493, 6.212, 6.585,
    8.282, 8.767, 10.353, 10.95, 12.423, 13.133, 16.565, 17.362, 20.706, 21.863, 24.287, 26.231};

// ---------------------------------------------------------------------------------------------
// Angle text

TrmStringW FormatAngleDegMinSec(TrmStringW& text, double angle, int decimals) {
    // The smallest remainder worth printing, in degrees: one second of arc, divided by ten for
    // each decimal. A remainder at or below it ends the text early, so exactly 12.5 degrees prints
    // 12°30' with no seconds.
    double eps = 1.0 / 3600.0;
    if (decimals != 0)
        eps /= std::pow(10.0, decimals);
    double deg = angle * 180.0 / kPi;
    text.Empty();
    // The sign is written and removed before any rounding down, because the floor of -12.5 is -13
    // and would give the wrong whole degrees.
    if (deg < 0) {
        text += u'-';
        deg = std::fabs(deg);
    }
    TrmStringW part;
    part.Format(u"%d\u00B0", static_cast<int>(std::floor(deg)));
    text += part;
    // Each smaller unit is nested in the larger one, so seconds never appear without minutes.
    // Every part is cut down, not rounded, which keeps minutes and seconds from reaching 60.
    if (eps < deg - std::floor(deg)) {
        const double minutes = (deg - std::floor(deg)) * 60.0;
        part.Format(u"%d'", static_cast<int>(std::floor(minutes)));
        text += part;
        if (eps < (minutes - std::floor(minutes)) / 60.0) {
            const double seconds = (minutes - std::floor(minutes)) * 60.0;
            part.Format(u"%d", static_cast<int>(std::floor(seconds)));
            text += part;
            if (decimals != 0 && eps < (seconds - std::floor(seconds)) / 3600.0) {
                part.Format(u".%d", static_cast<int>(std::floor(std::pow(10.0, decimals) * (seconds - std::floor(seconds)))));
                text += part;
            }
            text += u'"';
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Hardness

double HrcToHb(double x) { return Cubic{0.00021945085, 0.0127655, 8.4828542, 0.5666733}(x); }
double HrcToHv(double x) { return Cubic{0.0032022, -0.1742675, 11.462433, -0.9952241}(x); }
double HvToHrc(double x) { return Cubic{1.4613406e-8, -8.062854e-5, 0.1328943, -0.3066936}(x); }
double HvToHb(double x) { return Cubic{-4.4063365e-8, -0.00038752319, 1.1228112, -1.5445227}(x); }
double HbToHrc(double x) { return Cubic{3.0230039e-9, -3.5291608e-5, 0.1198371, -0.0814382}(x); }
double HbToHv(double x) { return Cubic{1.8947984e-6, -0.00092865265, 1.118381, -0.5889094}(x); }

double HardnessToHrc(double value, INT unit) {
    // Any unit other than HB and HV is taken as HRC already and returned unchanged; the two
    // functions below treat their own target scale the same way.
    if (unit == kHb)
        return HbToHrc(value);
    return unit == kHv ? HvToHrc(value) : value;
}

double HardnessToHv(double value, INT unit) {
    if (unit == kHrc)
        return HrcToHv(value);
    return unit == kHb ? HbToHv(value) : value;
}

double HardnessToHb(double value, INT unit) {
    if (unit == kHrc)
        return HrcToHb(value);
    return unit == kHv ? HvToHb(value) : value;
}

// ---------------------------------------------------------------------------------------------
// Involute

double InvoluteFunction(double angle) {
    // The angle is in radians.
    return std::tan(angle) - angle;
}

double InverseInvolute(double value) {
    // Newton's method converges in a handful of steps for every involute of a real gear; the
    // bound only keeps a meaningless argument (negative, NaN) from looping for ever.
    constexpr int kMaxSteps = 200;
    // The search starts at 45 degrees, where the tangent is 1 and the first division is well
    // defined.
    double a = kPi / 4.0;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double f = std::tan(a) - a - value;
        // The tolerance applies to the involute, not to the angle. Near zero the involute grows
        // only as a third of the angle cubed, so an argument of 0 returns a small positive angle
        // of up to about 0.003 radians.
        if (std::fabs(f) <= 1e-8)
            return a;
        const double t = std::tan(a);
        // The derivative of tan(a) - a is tan(a) squared, hence the divisor of the Newton step.
        a -= f / (t * t);
        if (!std::isfinite(a))
            break;
    }
    // Reached when an iterate stops being finite or the steps run out; callers get NaN and not the
    // last iterate.
    return std::nan("");
}

// ---------------------------------------------------------------------------------------------
// Strength factors

double ContactFatigueLimit(INT tt, double hardness, INT unit) {
    // The hardness is first converted to the scale its formula expects, HB for the first group and
    // HRC for the next two. Volume hardening at 50 HRC gives 17 * 50 + 200 = 1050. Every treatment
    // not listed, plain nitriding among them, gets a constant that ignores the hardness.
    switch (tt) {
    case kTtNormalizing:
    case kTtMartempering:
        return 2.0 * HardnessToHb(hardness, unit) + 70.0;
    case kTtVolumeHardening:
    case kTtHfHardening:
        return 17.0 * HardnessToHrc(hardness, unit) + 200.0;
    case kTtCarburizing:
    case kTtNitridingCarburizing:
        return 23.0 * HardnessToHrc(hardness, unit);
    default:
        return 1050.0;
    }
}

double ContactRegimeFactor(INT regime) {
    static const double kMuH[5] = {0.5, 0.25, 0.18, 0.125, 0.063};
    return kMuH[Clamp(regime, 0, 4)];
}

double BendingCurveExponent(INT tt, bool rootGround) {
    // HF hardening has the exponent 9 whether or not the root is ground; the treatments in the
    // next test lose it when the root is ground.
    if (tt == kTtHfHardening)
        return 9.0;
    if ((tt == kTtCarburizing || tt == kTtNitriding || tt == kTtNitridingCarburizing) && !rootGround)
        return 9.0;
    return 6.0;
}

double BendingRegimeFactor(INT regime, double qF) {
    static const double kSix[5] = {0.3, 0.143, 0.065, 0.038, 0.013};
    static const double kOther[5] = {0.2, 0.1, 0.063, 0.016, 0.004};
    const int index = Clamp(regime, 0, 4);
    // The exact comparison relies on BendingCurveExponent returning the literals 6.0 and 9.0. An
    // exponent that is only close to 6 would select the other row; BendingLifeFactor depends on
    // the same thing.
    return qF == 6.0 ? kSix[index] : kOther[index];
}

double ContactLifeFactor(double nHlim, double nHE, bool homogeneous) {
    const double ratio = nHlim / nHE;
    // Up to the limit number of cycles the factor rises with exponent 1/6 to a cap; beyond it the
    // factor falls slowly, but not below 0.75. A ratio of 64 gives about 2.0 for a homogeneous
    // structure, while any other is capped at 1.8.
    if (nHlim >= nHE)
        return std::min(std::pow(ratio, 0.166667), homogeneous ? 2.6 : 1.8);
    return std::max(std::pow(ratio, 0.05), 0.75);
}

bool IsHomogeneousStructure(INT tt, double module) {
    if (tt < 0)
        return false;
    // Relies on the enumeration's order: every treatment from 0 up to volume hardening counts as
    // homogeneous whatever the module. HF hardening counts only for modules below 4, and a module
    // of -1 is excluded explicitly because it would pass that test.
    if (tt <= kTtVolumeHardening)
        return true;
    return tt == kTtHfHardening && module < 4.0 && module != -1.0;
}

double BendingLifeFactor(double qF, double nFlim, double nFE) {
    const double yN = std::pow(nFlim / nFE, 1.0 / qF);
    // The lower bound is applied last, so cycles beyond the limit never reduce the factor below 1.
    // The upper bound depends on the exponent: 4 for 6, otherwise 2.5.
    return std::max(std::min(yN, qF == 6.0 ? 4.0 : 2.5), 1.0);
}

double BevelContactConcentrationFactor(double psi, INT gearType, INT scheme, INT bearingType, double hv1, double hv2) {
    static const Cubic kHard[6] = {
        {-0.6481481, 0.8789683, 0.6626323, 1.0001587}, {-0.2119883, 0.4066416, 0.3474206, 1.0005263},
        {0.0328283, 0.0522727, 0.1539899, 1.0006364}, {-0.1287879, 0.3108225, 0.334881, 1.0003939},
        {-0.0530417, 0.1842315, 0.1576009, 1.0022756}, {-0.0042278, 0.0535171, 0.0673315, 1.000429}};
    if (BothHard(hv1, hv2)) {
        // Rows 0 to 2 serve gear type 0 and rows 3 to 5 the others. Within a group, schemes 4 and
        // 5 take the third row whatever the bearing: type 3 with scheme 2 and bearing type 1 uses
        // row 4. This branch precedes the scheme checks below, so a hard pair gets a curve even
        // for a scheme outside 1 to 5.
        int row = gearType == 0 ? 0 : 3;
        if (scheme == 4 || scheme == 5)
            row += 2;
        else if (bearingType == 1)
            row += 1;
        return kHard[row](psi);
    }
    if (gearType == 3 || scheme <= 0)
        return 1.0;
    if (scheme <= 3)
        return bearingType == 0 ? Cubic{0.0651215, 0.0735477, 0.3173177, 1.0001412}(psi)
                                : Cubic{-0.0063971, 0.0659529, 0.17425, 1.0000596}(psi);
    if (scheme <= 5)
        return Cubic{-0.0034722, 0.0619048, 0.0416865, 0.9998333}(psi);
    return 1.0;
}

double BevelBendingConcentrationFactor(double psi, INT gearType, INT scheme, INT bearingType, double hv1, double hv2) {
    static const Cubic kRows[12] = {
        {0.0138889, 0.1928571, 0.6550992, 0.9991667}, {-0.0107257, 0.1312953, 0.3460379, 0.999238},
        {-0.0399241, 0.1516728, 0.071924, 1.001273}, {0.0580808, 0.0467532, 0.3332937, 0.9993485},
        {-0.0429293, 0.1159091, 0.1527778, 0.9999091}, {0.0269094, 0.0159845, 0.0473145, 1.0000976},
        {0.1388889, 0.5297619, 1.1742063, 1.0008333}, {0.0816498, 0.1181457, 0.6844901, 0.9978889},
        {-0.0463915, 0.2206157, 0.1820613, 1.0012361}, {0, 0.125, 0.6334524, 0.9971667},
        {0.1069024, 0.0310245, 0.3382528, 0.9984949}, {-0.0444947, 0.1730426, 0.0559187, 1.0007884}};
    // The twelve rows are two hardness halves, each split into three rows for gear types other
    // than 3 and three for type 3. A hard pair of type 3 with scheme 4 gives 6 + 3 + 2 = 11, the
    // last row. The split is at type 3 here, not at type 0 as in the contact factor.
    int row = BothHard(hv1, hv2) ? 6 : 0;
    if (gearType == 3)
        row += 3;
    if (scheme == 4 || scheme == 5)
        row += 2;
    else if (bearingType == 1)
        row += 1;
    return kRows[row](psi);
}

double ContactConcentrationFactor(INT scheme, double psiBd, double hardness1, double hardness2) {
    static const Cubic kRows[18] = {
        {0.1010703, 0.1036486, 0.3990022, 1.0002255}, {0.0201745, 0.0990103, 0.2532484, 0.9999292},
        {0.0109606, 0.0203315, 0.123492, 0.9993332}, {0.0149357, 0.0018677, 0.0587402, 1.0000066},
        {0.0109606, 0.0203315, 0.123492, 0.9993332}, {0.0146911, -0.0179335, 0.0364357, 0.9992738},
        {0.0149357, 0.0018677, 0.0587402, 1.0000066}, {0.0181097, -0.005069, 0.0876017, 0.999841},
        {0.0028695, 0.0251805, 0.0231131, 1.0003431}, {0, 0, 1.1111111, 1},
        {0.3209718, 0.3462574, 0.4107682, 1.0002761}, {-0.023421, 0.165837, 0.2404394, 0.9992628},
        {-0.0400707, 0.1750278, 0.0573566, 1.0002366}, {-0.023421, 0.165837, 0.2404394, 0.9992628},
        {0.0086531, 0.0434957, 0.0083341, 0.9998402}, {-0.0400707, 0.1750278, 0.0573566, 1.0002366},
        {-0.0035273, 0.1170966, 0.1609764, 0.9997154}, {-0.0060269, 0.097581, 0.0252749, 0.9999549}};
    // The scheme is clamped before the hardness offset is added, so one that is too large stays in
    // its own half of the table. Scheme 0 with both wheels hard takes row 9, where psiBd = 0.9
    // gives about 2.0.
    const int row = Clamp(scheme, 0, 8) + (BothHard(hardness1, hardness2) ? 9 : 0);
    return kRows[row](psiBd);
}

namespace {

// The three hardness cases of the bevel type factors, in the order the tables give them.
int BevelTypeCase(double hv1, double hv2) {
    // Both hardnesses must be in HV. The last case takes everything the first two leave, including
    // pairs with only a moderately hard first wheel: 400 HV is about 40.9 HRC, so 400 with 300 is
    // case 2, not 1.
    if (hv1 <= 350 && hv2 <= 350)
        return 0;
    if (HardnessToHrc(hv1, kHv) >= 45 && hv2 <= 350)
        return 1;
    return 2;
}

}  // namespace

double BevelContactTypeFactor(INT gearType, double u, double hv1, double hv2) {
    if (gearType == 0)
        return 0.85;
    static const double kA[3] = {1.22, 1.13, 0.81};
    static const double kB[3] = {0.21, 0.13, 0.15};
    const int c = BevelTypeCase(hv1, hv2);
    // Linear in the ratio u: with both wheels at or below 350 HV and u = 3 the result is 1.22 +
    // 0.21 * 3 = 1.85.
    return kA[c] + kB[c] * u;
}

double BevelBendingTypeFactor(INT gearType, double u, double hv1, double hv2) {
    if (gearType == 0)
        return 0.85;
    static const double kA[3] = {0.94, 0.85, 0.65};
    static const double kB[3] = {0.08, 0.043, 0.11};
    const int c = BevelTypeCase(hv1, hv2);
    return kA[c] + kB[c] * u;
}

namespace {

// A straight pair is held to its weaker wheel. Otherwise 0.45 of the sum applies, capped at
// `limit` times the weaker value and never below that value. For 600 and 1000 the sum gives 720: a
// limit of 1.25 allows it (cap 750), while 1.15 cuts it to 690. For 1000 and 1000 the sum gives
// only 900, so 1000 is returned.
double PairAllowableStress(bool straight, double s1, double s2, double limit) {
    const double m = std::min(s1, s2);
    if (straight)
        return m;
    const double a = 0.45 * (s1 + s2);
    return m > a ? m : std::min(a, limit * m);
}

}  // namespace

double BevelAllowableContactStress(INT gearType, double s1, double s2) {
    return PairAllowableStress(gearType == 0, s1, s2, 1.15);
}

double AllowableContactStress(bool helical, double s1, double s2) {
    return PairAllowableStress(!helical, s1, s2, 1.25);
}

double HalfProductFactor(INT bm) {
    if (bm == 2)
        return 0.9;
    return bm == 3 ? 0.8 : 1.0;
}

double ReverseLoadFactor(bool reversing, INT tt, double hrc, double t, double yN, double tR, double yNR) {
    // The reverse torque matters only above 0.6 of the forward one. The negated comparison also
    // sends a NaN torque to the neutral factor 1.
    if (!reversing || !(tR > 0.6 * t))
        return 1.0;
    double gamma = 0.35;
    // Nitriding is tested first because it sets gamma regardless of hardness; the rest go from
    // hardest to softest.
    if (tt == kTtNitriding)
        gamma = 0.1;
    else if (hrc > 45)
        gamma = 0.25;
    else if (HrcToHv(hrc) >= 350)
        gamma = 0.3;
    const double a = t / yN;
    const double b = tR / yNR;
    // The smaller stress measure is divided by the larger, so for positive inputs the factor stays
    // between 1 - gamma and 1. With torques 100 and 80, both life factors 1 and gamma 0.25, it is
    // 1 - 0.25 * 0.8 = 0.8.
    return 1.0 - gamma * std::min(a, b) / std::max(a, b);
}

double StressGradientFactor(INT tt, bool sweep, double m, double x, double z, double hrc, double sigmaT) {
    // The size of rho decides which formula applies. With x = 0 and z = 20 it is 0.633 * m, so
    // module 10 gives 6.33 and takes the short formula, while module 12 gives 7.6 and goes on. The
    // module must be positive for the logarithms.
    const double rho = m * (x * ((6.03 * x - 10.34) / z - 0.071 + 0.036 * x) + 4.32 / z + 0.417);
    if (rho <= 7)
        return 1.082 - 0.172 * std::log10(m);
    const double chi = 2.3 / rho;
    const double hardened = 0.84 * (1.0 + std::pow(10.0, -0.72) * std::pow(chi, 0.55));
    if (tt == kTtCarburizing || tt == kTtNitridingCarburizing)
        return hardened;
    const bool homogeneous = IsHomogeneousStructure(tt, m);
    if (!homogeneous && sweep)
        return hardened;
    // A homogeneous structure above 350 HV returns to the module-only formula although rho is
    // large; only the remaining cases use sigmaT.
    if (HrcToHv(hrc) > 350 && homogeneous)
        return 1.082 - 0.172 * std::log10(m);
    return (1.0 - 0.07 * std::log10(m)) * (1.0 + std::pow(10.0, -(sigmaT / 875.0 + 0.47)) * std::pow(chi, 0.55));
}

double RootSurfaceFactor(INT tt, bool polished, bool sweep) {
    if (!polished)
        return 1.0;
    // A range test on the enumeration: a treatment inserted between these two constants would also
    // get 1.05.
    if (tt >= kTtCarburizing && tt <= kTtNitridingCarburizing)
        return 1.05;
    if (tt == kTtHfHardening)
        return sweep ? 1.05 : 1.2;
    return 1.2;
}

double BendingSizeFactor(double d) {
    // The diameter is capped, so the factor stops falling beyond the largest one; a diameter of
    // 400 gives 1.0.
    return 1.05 - 0.000125 * std::min(d, kLargestSizeFactorDiameter);
}

double ContactSizeFactor(double d) {
    // The two branches meet at 700, where the root is of 1.07 - 0.07 = 1, so the factor has no
    // jump.
    return d < 700 ? 1.0 : std::sqrt(1.07 - 0.0001 * std::min(d, kLargestSizeFactorDiameter));
}

double MaxContactStressLimit(INT tt, double hrc, double sigmaT) {
    // Only this group uses sigmaT; the others depend on hardness alone, which must be in HRC.
    // Carburized teeth at 60 HRC give 2640.
    if (tt >= 0 && tt <= kTtVolumeHardening)
        return 2.8 * sigmaT;
    if (tt == kTtNitriding)
        return 3.0 * HrcToHv(hrc);
    return 44.0 * hrc;
}

double StaticRootTreatmentFactor(INT tt, double yG, bool cleaned, double m) {
    // A yG of exactly 1 switches the treatment factor off, whatever the treatment.
    if (yG == 1.0)
        return 1.0;
    if (tt == kTtCarburizing)
        return cleaned ? 1.05 : 1.0;
    if (tt == kTtNitridingCarburizing)
        return cleaned ? 0.95 : 0.9;
    if (IsHomogeneousStructure(tt, m))
        return cleaned ? 1.1 : 0.95;
    return 1.0;
}

// ---------------------------------------------------------------------------------------------
// Dynamics and accuracy

double BevelAccuracyDegreeBySpeed(bool circular, double v) {
    // The limits descend and the first one exceeded decides, so a speed equal to a limit gets the
    // next coarser degree. A circular tooth at 10 passes over 16, exceeds 8 and gets degree 7.
    const double limits[3] = {circular ? 16.0 : 10.0, circular ? 8.0 : 5.0, circular ? 4.0 : 2.0};
    for (int i = 0; i < 3; ++i) {
        if (v > limits[i])
            return 6.0 + i;
    }
    return 9.0;
}

double AccuracyDegreeBySpeed(bool helical, double v) {
    static const double kSpur[4] = {3, 6, 12, 20};
    static const double kHelical[4] = {5, 10, 20, 30};
    const double* limits = helical ? kHelical : kSpur;
    for (int i = 0; i < 4; ++i) {
        // Here the limits ascend and a speed equal to one moves to the finer degree: a spur gear
        // at 6 is not below 6 but is below 12, which gives 7.
        if (v < limits[i])
            return 9.0 - i;
    }
    return 5.0;
}

double ToothKindDeltaFactor(INT gearType, bool modified, double hv1, double hv2) {
    static const double kDelta[6] = {0.06, 0.04, 0.02, 0.14, 0.10, 0.04};
    // Three entries for softer pairs, then three for hard ones. The modification counts only for
    // gear type 0; every other type takes the third entry of its group.
    int index = BothHard(hv1, hv2) ? 3 : 0;
    if (gearType != 0)
        index += 2;
    else if (modified)
        index += 1;
    return kDelta[index];
}

namespace {

int DynamicRow(double m) {
    if (m < 3.55)
        return 0;
    return m > 10 ? 2 : 1;
}

// The column of an accuracy degree; degrees beyond the table (or not numbers) take its ends.
int DegreeColumn(double degree, int first, int count) {
    // Written as a negation so that NaN also takes the first column. With both ends handled first,
    // the cast below sees only values inside the table; it truncates, so degree 7.9 in a table
    // starting at 5 uses column 2.
    if (!(degree >= first))
        return 0;
    if (degree >= first + count - 1)
        return count - 1;
    return static_cast<int>(degree) - first;
}

}  // namespace

double PitchErrorFactorG0(double m, double degree) {
    static const double kG0[3][6] = {{2.8, 3.8, 4.7, 5.6, 7.3, 10}, {3.1, 4.2, 5.3, 6.1, 8.2, 11}, {3.7, 4.8, 6.4, 7.3, 10, 13.5}};
    return kG0[DynamicRow(m)][DegreeColumn(degree, 5, 6)];
}

double MaxSpecificDynamicForce(double m, double degree) {
    static const double kW[3][6] = {{85, 160, 240, 380, 700, 1200}, {105, 194, 310, 410, 880, 1500}, {150, 250, 450, 590, 1050, 1800}};
    return kW[DynamicRow(m)][DegreeColumn(degree, 5, 6)];
}

double PitchDeviationLimit(double d, double m, double degree) {
    static const double kFpt[9][8] = {
        {4, 6, 10, 14, 20, 28, 40, 56},  {5, 8, 13, 18, 25, 36, 50, 71},  {5.5, 10, 14, 20, 28, 40, 56, 80},
        {4.5, 7, 11, 16, 22, 32, 45, 63}, {5.5, 9, 14, 20, 28, 40, 56, 80}, {6, 10, 16, 22, 32, 45, 63, 90},
        {5, 8, 13, 18, 25, 36, 50, 71},  {5.5, 9, 14, 20, 28, 40, 56, 80}, {7, 11, 18, 25, 36, 50, 71, 100}};
    // Rows are three diameter groups of three module bands, and a diameter above 400 passes both
    // tests and adds 6. Diameter 200, module 4 and degree 8 give row 4 and column 4, which is 28.
    int row = ModuleBand(m);
    if (d > 125)
        row += 3;
    if (d > 400)
        row += 3;
    return kFpt[row][DegreeColumn(degree, 4, 8)];
}

double ContactLoadSharingFactor(double degree, double v, bool helical) {
    if (!helical)
        return 1.0;
    static const double kA[6] = {0.001, 0.00256, 0.005, 0.008, 0.012, 0.017};
    static const double kB[6] = {0.996, 1.0, 1.02, 1.052, 1.1, 1.165};
    int c = 0;
    if (degree >= 10)
        c = 5;
    else if (degree > 5)
        c = static_cast<int>(degree) - 5;
    // Linear in speed, with the column taken from the truncated degree: degree 8 at speed 10 gives
    // 0.008 * 10 + 1.052 = 1.132.
    return kA[c] * v + kB[c];
}

// ---------------------------------------------------------------------------------------------
// Geometry choices

double NearestStandardModule(double m) {
    // Handling both ends first guarantees that the loop stops inside the table and that entry i -
    // 1 exists.
    if (m <= 1)
        return 1;
    if (m >= 100)
        return 100;
    int i = 1;
    while (StandardModules[i] < m)
        ++i;
    // A tie goes to the larger module: 3.5 lies midway between 3 and 4 and gives 4.
    return StandardModules[i] - m > m - StandardModules[i - 1] ? StandardModules[i - 1] : StandardModules[i];
}

double RoundCutterSawSetting(double width) {
    if (width < CutterPointWidths[0])
        return CutterPointWidths[0];
    if (width > CutterPointWidths[kCutterPointWidthCount - 1])
        return CutterPointWidths[kCutterPointWidthCount - 1];
    int i = 1;
    while (i < kCutterPointWidthCount - 1 && CutterPointWidths[i] < width)
        ++i;
    const double lower = CutterPointWidths[i - 1];
    const double upper = CutterPointWidths[i];
    // A tie goes to the smaller width, unlike the module choice: 19 gives 18, not 20.
    return upper - width < width - lower ? upper : lower;
}

INT NearestRollerDiameterIndex(double diameter) {
    if (diameter <= StandardRollerDiameters[0])
        return 0;
    int i = 1;
    while (i < kRollerDiameterCount && StandardRollerDiameters[i] < diameter)
        ++i;
    if (i == kRollerDiameterCount)
        return kRollerDiameterCount - 1;
    // A diameter exactly on the midpoint takes the upper index.
    return diameter < (StandardRollerDiameters[i - 1] + StandardRollerDiameters[i]) / 2 ? i - 1 : i;
}

INT MinBevelGearTeeth(INT gearType, INT z1, double beta) {
    const double deg = beta / kDegree;
    if (gearType != 0) {
        // These five tests must stay ahead of the 45 degree cut-off, since tooth counts 6 to 10
        // keep their answer above it, while 11, 12 and 13 get 0 there. A result of 0 means that no
        // minimum is listed.
        if (z1 == 6 && deg >= 42) return 34;
        if (z1 == 7 && deg >= 40) return 33;
        if (z1 == 8 && deg >= 38) return 32;
        if (z1 == 9 && deg >= 35) return 31;
        if (z1 == 10 && deg >= 28) return deg < 32 ? 32 : 30;
        if (z1 == 11 && deg >= 25 && deg < 29) return 30;
        if (z1 == 11 && deg >= 29 && deg < 45) return 28;
        if (deg > 45) return 0;
        if (z1 == 12) return deg < 15 ? 30 : (deg < 29 ? 28 : 26);
        if (z1 == 13) return deg < 15 ? 26 : (deg < 29 ? 24 : 22);
    }
    switch (z1) {
    case 12: return gearType == 0 ? 30 : 0;
    case 13: return gearType == 0 ? 26 : 0;
    case 14: return 20;
    // Tooth counts 14 to 17 do not depend on the gear type, except that types other than 0 have
    // already returned 0 above 45 degrees.
    case 15: return 19;
    case 16: return 18;
    case 17: return 17;
    default: return 0;
    }
}

double BevelTangentialCorrection(INT gearType, double u, double beta, bool reducing) {
    // When `reducing` is false, type 3 never gets a correction and type 0 gets one only up to a
    // ratio of 3.15; other types go on to the common rules.
    if (!reducing && (gearType == 3 || (gearType == 0 && u > 3.15)))
        return 0.0;
    if (u < 2.5)
        return 0.0;
    const double w = u - 2.5;
    const double deg = beta / kDegree;
    // Gear type 0 uses the lowest angle band whatever beta is. For another type at 35 degrees and
    // u = 4.5, w is 2 and the result is 0.11 + 0.02 = 0.13.
    if (gearType == 0 || deg <= 15)
        return 0.03 + 0.008 * w;
    if (deg <= 29)
        return 0.07 + 0.01 * w;
    if (deg <= 40)
        return 0.11 + 0.01 * w;
    return 0.15 + 0.12 * w;
}

bool BevelCorrectionCoefficients(double& k1, double& k2, double u, double beta, double z) {
    // Seven rows for angles below 15 degrees, eight up to 29 and nine above, with one column per
    // band of u. A {0, 0} cell marks a combination that has no coefficients.
    static const double kTable[24][5][2] = {
        {{0, 0}, {0, 0}, {0, 0}, {0.7, 0.95}, {0.65, 0.95}},
        {{0, 0}, {0.75, 0.85}, {0.75, 0.9}, {0.75, 0.95}, {0.7, 0.95}},
        {{0.8, 0.8}, {0.8, 0.85}, {0.8, 0.95}, {0.75, 0.95}, {0.75, 1.0}},
        {{0.85, 0.85}, {0.8, 0.85}, {0.8, 0.95}, {0.8, 0.95}, {0.8, 1.0}},
        {{0.85, 0.85}, {0.85, 0.9}, {0.85, 0.95}, {0.85, 0.95}, {0.8, 1.0}},
        {{0.9, 0.9}, {0.85, 0.9}, {0.85, 0.95}, {0.85, 0.95}, {0.85, 1.0}},
        {{0.9, 0.9}, {0.9, 0.95}, {0.85, 0.95}, {0.85, 0.95}, {0.85, 1.0}},
        {{0, 0}, {0, 0}, {0, 0}, {0.75, 0.95}, {0.75, 1.0}},
        {{0, 0}, {0, 0}, {0.8, 0.9}, {0.8, 0.95}, {0.75, 1.0}},
        {{0, 0}, {0.85, 0.9}, {0.8, 0.9}, {0.8, 0.95}, {0.8, 1.0}},
        {{0.85, 0.85}, {0.85, 0.9}, {0.85, 0.95}, {0.85, 0.95}, {0.85, 1.0}},
        {{0.9, 0.9}, {0.85, 0.9}, {0.85, 0.95}, {0.85, 0.95}, {0.85, 1.0}},
        {{0.9, 0.9}, {0.9, 0.9}, {0.9, 0.95}, {0.9, 0.95}, {0.9, 1.0}},
        {{0.9, 0.9}, {0.9, 0.95}, {0.9, 0.95}, {0.9, 1.0}, {0.9, 1.0}},
        {{0.95, 0.95}, {0.95, 0.95}, {0.9, 0.95}, {0.9, 1.0}, {0.9, 1.0}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.75, 1.0}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.75, 1.0}},
        {{0, 0}, {0, 0}, {0, 0}, {0.8, 1.0}, {0.8, 1.0}},
        {{0, 0}, {0, 0}, {0.9, 1.0}, {0.85, 1.0}, {0.85, 1.0}},
        {{0, 0}, {0.9, 0.9}, {0.9, 1.0}, {0.9, 1.0}, {0.85, 1.0}},
        {{0.9, 0.9}, {0.9, 1.0}, {0.9, 1.0}, {0.9, 1.0}, {0.9, 1.0}},
        {{0.9, 0.9}, {0.9, 1.0}, {0.9, 1.0}, {0.9, 1.0}, {0.9, 1.0}},
        {{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {0.9, 1.0}, {0.9, 1.0}},
        {{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}}};
    static const double kSmall[6] = {14, 16, 20, 25, 30, 41};
    static const double kMiddle[7] = {12, 14, 16, 20, 25, 30, 41};
    static const double kLarge[8] = {8, 10, 12, 14, 16, 18, 20, 25};
    // Counts the limits not above z, so a z equal to a limit belongs to the next row. The result
    // can equal `count`, which is why each block has one row more than its limit list. At 20
    // degrees with z = 20 and u = 3 this gives 4, so row 11 and column 3: 0.85 and 0.95.
    const auto firstAbove = [z](const double* limits, int count) {
        int i = 0;
        while (i < count && limits[i] <= z)
            ++i;
        return i;
    };
    const double deg = beta / kDegree;
    int row = 0;
    if (deg < 15)
        row = firstAbove(kSmall, 6);
    else if (deg <= 29)
        row = 7 + firstAbove(kMiddle, 7);
    else
        row = 15 + firstAbove(kLarge, 8);
    int column = 4;
    if (u < 1.25) column = 0;
    else if (u < 1.6) column = 1;
    else if (u < 2.5) column = 2;
    else if (u < 4) column = 3;
    k1 = kTable[row][column][0];
    k2 = kTable[row][column][1];
    // Both outputs are set to the neutral 1 before answering false, so the caller never sees the
    // zero marker.
    if (k1 == 0 || k2 == 0) {
        k1 = k2 = 1.0;
        return false;
    }
    return true;
}

// Gives the lower and upper ends of the recommended range. One wheel below 350 is enough to choose
// the soft tables, and exactly 350 counts as hard here, unlike in BothHard. Schemes of 9 and above
// get 0 for both ends, while negative ones use scheme 0.
void RecommendedWidthRatio(double& psi1, double& psi2, INT scheme, double hardness1, double hardness2) {
    static const double kSoft1[10] = {0.4, 0.45, 0.65, 0.55, 0.6, 0.8, 0.25, 0.7, 0.8, 0};
    static const double kSoft2[10] = {0.55, 0.55, 0.8, 0.8, 0.8, 1.0, 1.0, 0.8, 1.0, 0};
    static const double kHard1[10] = {0.55, 0.6, 0.9, 0.8, 0.8, 1.1, 0.25, 1.0, 1.1, 0};
    static const double kHard2[10] = {0.7, 0.8, 1.025, 1.25, 1.25, 1.6, 1.25, 1.6, 1.6, 0};
    const int i = Clamp(scheme, 0, 9);
    const bool soft = hardness1 < 350 || hardness2 < 350;
    psi1 = soft ? kSoft1[i] : kHard1[i];
    psi2 = soft ? kSoft2[i] : kHard2[i];
}
