// The library of standard gear factors, series and conversions shared by the four gear
// calculators and the gear tables. Every function is pure: lengths in mm, stresses in MPa,
// angles in radians, speeds in m/s.
#pragma once

#include <cmath>

#include "utb/trmstring.h"
#include "win/types.h"

// Heat treatment codes (`TT` of a gear material).
enum GearHeatTreatment : INT {
    kTtNormalizing = 0,
    kTtMartempering = 1,
    kTtVolumeHardening = 2,
    kTtCarburizing = 3,
    kTtNitriding = 4,
    kTtNitridingCarburizing = 5,
    kTtHfHardening = 6,
};

// Hardness units.
enum GearHardnessUnit : INT { kHrc = 0, kHb = 1, kHv = 2 };

inline constexpr double kGearUndefined = -7777777.0;

inline constexpr double Sq(double v) { return v * v; }
inline constexpr double Cube(double v) { return v * v * v; }
// Rounded to the nearest thousandth and hundredth.
inline double Round3(double v) { return std::floor(v / 0.001 + 0.5) * 0.001; }
inline double Round2(double v) { return std::floor(v / 0.01 + 0.5) * 0.01; }

inline constexpr int kStandardModuleCount = 21;
inline constexpr int kSecondModuleCount = 20;
inline constexpr int kCutterPointWidthCount = 36;
inline constexpr int kRollerDiameterCount = 40;
extern const double StandardModules[kStandardModuleCount];
extern const double SecondStandardModules[kSecondModuleCount];
extern const double CutterPointWidths[kCutterPointWidthCount];
extern const double StandardRollerDiameters[kRollerDiameterCount];

TrmStringW FormatAngleDegMinSec(TrmStringW& text, double angle, int decimals);

double HrcToHb(double x);
double HrcToHv(double x);
double HvToHrc(double x);
double HvToHb(double x);
double HbToHrc(double x);
double HbToHv(double x);
double HardnessToHrc(double value, INT unit);
double HardnessToHv(double value, INT unit);
double HardnessToHb(double value, INT unit);

double InvoluteFunction(double angle);
// Newton's iteration is bounded: a value without a root in (0, pi/2) gives NaN, never a hang.
double InverseInvolute(double value);

double ContactFatigueLimit(INT tt, double hardness, INT unit);
double ContactRegimeFactor(INT regime);
double BendingCurveExponent(INT tt, bool rootGround);
double BendingRegimeFactor(INT regime, double qF);
double ContactLifeFactor(double nHlim, double nHE, bool homogeneous);
bool IsHomogeneousStructure(INT tt, double module);
double BendingLifeFactor(double qF, double nFlim, double nFE);
double BevelContactConcentrationFactor(double psi, INT gearType, INT scheme, INT bearingType, double hv1, double hv2);
double ContactConcentrationFactor(INT scheme, double psiBd, double hardness1, double hardness2);
double BevelBendingConcentrationFactor(double psi, INT gearType, INT scheme, INT bearingType, double hv1, double hv2);
double BevelContactTypeFactor(INT gearType, double u, double hv1, double hv2);
double BevelBendingTypeFactor(INT gearType, double u, double hv1, double hv2);
double BevelAllowableContactStress(INT gearType, double s1, double s2);
double AllowableContactStress(bool helical, double s1, double s2);
double HalfProductFactor(INT bm);
double ReverseLoadFactor(bool reversing, INT tt, double hrc, double t, double yN, double tR, double yNR);
double StressGradientFactor(INT tt, bool sweep, double m, double x, double z, double hrc, double sigmaT);
double RootSurfaceFactor(INT tt, bool polished, bool sweep);
// The size factors of bending (Y_X) and of contact (Z_X, bevel pairs) of a wheel of pitch
// diameter d. Their linear fits hold for wheels up to kLargestSizeFactorDiameter; a larger
// wheel takes the factor of that diameter, so that no allowable stress goes to 0 or below.
inline constexpr double kLargestSizeFactorDiameter = 2000;
double BendingSizeFactor(double d);
double ContactSizeFactor(double d);
double MaxContactStressLimit(INT tt, double hrc, double sigmaT);
double StaticRootTreatmentFactor(INT tt, double yG, bool cleaned, double m);

double BevelAccuracyDegreeBySpeed(bool circular, double v);
double AccuracyDegreeBySpeed(bool helical, double v);
double ToothKindDeltaFactor(INT gearType, bool modified, double hv1, double hv2);
double PitchErrorFactorG0(double m, double degree);
double MaxSpecificDynamicForce(double m, double degree);
double PitchDeviationLimit(double d, double m, double degree);
double ContactLoadSharingFactor(double degree, double v, bool helical);

double NearestStandardModule(double m);
INT MinBevelGearTeeth(INT gearType, INT z1, double beta);
double BevelTangentialCorrection(INT gearType, double u, double beta, bool reducing);
bool BevelCorrectionCoefficients(double& k1, double& k2, double u, double beta, double z);
void RecommendedWidthRatio(double& psi1, double& psi2, INT scheme, double hardness1, double hardness2);
double RoundCutterSawSetting(double width);
INT NearestRollerDiameterIndex(double diameter);
