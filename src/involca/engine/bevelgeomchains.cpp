// Geometry of a one-stage bevel pair after GOST 19326-73 (straight teeth) and GOST 19326-73 /
// GOST 19325 (circular teeth): fixed chains of steps that can be re-entered after an edit.
#include "bevelgeomchains.h"

#include <cmath>
#include <numbers>

#include "gearchain.h"
#include "gearformulas.h"
#include "gearmesh.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

using G = BevelGeomValues;
using Step = GearChainStep<G>;

double ConeTeeth(const G& g) {
    return std::sqrt(Sq(g[kGeoZ1]) + Sq(g[kGeoZ2]) + 2 * g[kGeoZ1] * g[kGeoZ2] * std::cos(g[kGeoSum])) /
           std::sin(g[kGeoSum]);
}

void EquivalentRatio(G& g) {
    g[11] = g.RightShaftAngle() ? g[8] : std::sqrt(g[8] * std::cos(g[9]) / std::cos(g[10]));
}

void EquivalentPinionTeeth(G& g) {
    g[12] = g.RightShaftAngle() ? g[kGeoZ1] : g[11] * g[kGeoZ1] / (std::sqrt(Sq(g[11]) + 1) * std::cos(g[9]));
}

// Outer tip diameters from the outer pitch diameters and addenda.
void OuterTipDiameters(G& g) {
    g[34] = g[32] + 2 * g[17] * std::cos(g[9]);
    g[35] = g[33] + 2 * g[18] * std::cos(g[10]);
}

// Distances from the cone apex to the planes of the outer tip circles.
void TipCircleDistances(G& g) {
    g[36] = g[2] * std::cos(g[9]) - g[17] * std::sin(g[9]);
    g[37] = g[2] * std::cos(g[10]) - g[18] * std::sin(g[10]);
}

// Distance of the measured section from the outer face, from the tip diameters after facing.
double FacedSectionDistance(double dae, double daeFaced, double deltaA, double delta) {
    return 0.5 * (dae - daeFaced) * (1 / std::tan(deltaA) + std::tan(delta)) * std::cos(delta);
}

// ---------------------------------------------------------------------------------------------
// Straight teeth

void StraightDeviations(G& g) {
    double e1 = 0, t1 = 0, e2 = 0, t2 = 0;
    BevelChordThicknessDeviation(e1, g.accuracy, g[kGeoMe], g[5], g[9]);
    BevelChordThicknessTolerance(t1, g.accuracy, g[kGeoMe], g[5]);
    BevelChordThicknessDeviation(e2, g.accuracy, g[kGeoMe], g[6], g[10]);
    BevelChordThicknessTolerance(t2, g.accuracy, g[kGeoMe], g[6]);
    const double outer = g[2] / g[3];
    g[62] = g[66] = Round3(-e1 * outer);
    g[63] = g[67] = Round3(-(e1 + t1) * outer);
    g[70] = Round3(-e1 * g[50] / g[3]);
    g[71] = Round3(-(e1 + t1) * g[50] / g[3]);
    g[64] = g[68] = Round3(-e2 * outer);
    g[65] = g[69] = Round3(-(e2 + t2) * outer);
    g[72] = g[146] = Round3(-e2 * g[51] / g[3]);
    g[73] = g[147] = Round3(-(e2 + t2) * g[51] / g[3]);
}

const Step kStraight[] = {
    {{{0, 0}}, [](G& g) { g[1] = ConeTeeth(g); }},
    {{{1, 1}}, [](G& g) { g[2] = 0.5 * g[kGeoMe] * g[1]; }},
    {{{2, 2}}, [](G& g) { g[3] = g[2] - 0.5 * g[kGeoB]; }},
    {{{3, 3}}, [](G& g) { g[4] = g[3] * g[kGeoMe] / g[2]; }},
    {{{4, 4}}, [](G& g) { g[5] = g[4] * g[kGeoZ1]; g[6] = g[4] * g[kGeoZ2]; }},
    {{{5, 6}}, [](G& g) { g[7] = (g[2] - g[kGeoB]) * g[kGeoMe] / g[2]; }},
    {{{7, 7}}, [](G& g) { g[8] = g[kGeoZ2] / g[kGeoZ1]; }},
    {{{8, 8}}, [](G& g) {
         g[9] = std::atan(std::sin(g[kGeoSum]) / (std::cos(g[kGeoSum]) + g[8]));
         g[10] = g[kGeoSum] - g[9];
     }},
    {{{9, 10}}, EquivalentRatio},
    {{{11, 11}}, EquivalentPinionTeeth},
    {{{12, 12}}, [](G& g) {
         g[13] = g.Given(kGeoX1) ? g[kGeoX1] : 2 * (1 - 1 / Sq(g[8])) * std::sqrt(1 / g[kGeoZ1]);
         g[14] = g.Given(kGeoX2) ? g[kGeoX2] : -g[13];
     }},
    {{{13, 14}}, [](G& g) {
         g[15] = g.Given(kGeoXTau1) ? g[kGeoXTau1] : BevelTangentialCorrection(0, g[8], 0.0, g[kGeoReducing] != 0);
         g[16] = g.Given(kGeoXTau2) ? g[kGeoXTau2] : -g[15];
     }},
    {{{15, 16}}, [](G& g) {
         g[17] = (g[kGeoHa] + g[13]) * g[kGeoMe];
         g[18] = (g[kGeoHa] + g[14]) * g[kGeoMe];
     }},
    {{{17, 18}}, [](G& g) {
         g[19] = g[18] + g[kGeoC] * g[kGeoMe];
         g[20] = g[17] + g[kGeoC] * g[kGeoMe];
     }},
    {{{19, 20}}, [](G& g) { g[21] = g[19] + g[17]; }},
    {{{21, 21}}, [](G& g) {
         g[22] = (kPi / 2 + 2 * g[13] * std::tan(g[kGeoAlpha]) + g[15]) * g[kGeoMe];
         g[23] = kPi * g[kGeoMe] - g[22];
     }},
    {{{22, 23}}, [](G& g) { g[24] = std::atan2(g[19], g[2]); g[25] = std::atan2(g[20], g[2]); }},
    {{{24, 25}}, [](G& g) { g[26] = g[25]; g[27] = g[24]; }},
    {{{26, 27}}, [](G& g) { g[28] = g[9] + g[26]; g[29] = g[10] + g[27]; }},
    {{{28, 29}}, [](G& g) { g[30] = g[9] - g[24]; g[31] = g[10] - g[25]; }},
    {{{30, 31}}, [](G& g) { g[32] = g[kGeoMe] * g[kGeoZ1]; g[33] = g[kGeoMe] * g[kGeoZ2]; }},
    {{{32, 33}}, OuterTipDiameters},
    {{{34, 35}}, TipCircleDistances},
    {{{36, 37}}, [](G& g) {
         g[38] = Round3(g[22] * Sq(std::cos(g[kGeoAlpha])));
         g[39] = Round3(g[23] * Sq(std::cos(g[kGeoAlpha])));
     }},
    {{{38, 39}}, [](G& g) {
         g[40] = Round3(g[17] - 0.25 * g[22] * std::sin(2 * g[kGeoAlpha]));
         g[41] = Round3(g[18] - 0.25 * g[23] * std::sin(2 * g[kGeoAlpha]));
     }},
    {{{40, 41}}, [](G& g) {
         g[42] = g[22] * std::cos(g[9]) / g[32];
         g[43] = g[23] * std::cos(g[10]) / g[33];
     }},
    {{{42, 43}}, [](G& g) {
         g[44] = Round3(g[32] * std::sin(g[42]) / std::cos(g[9]));
         g[45] = Round3(g[33] * std::sin(g[43]) / std::cos(g[10]));
     }},
    {{{44, 45}}, [](G& g) {
         g[46] = Round3(g[17] + 0.25 * g[22] * g[42]);
         g[47] = Round3(g[18] + 0.25 * g[23] * g[43]);
     }},
    {{{46, 47}}, [](G& g) { g[210] = g[33] - g[kGeoMe] * std::cos(g[10]); }},
    {{{210, 210}}, [](G& g) {
         g[48] = g[33] * std::sin(g[43]) / std::cos(g[10]) + g[kGeoMe] * std::tan(g[kGeoAlpha]);
     }},
    {{{48, 48}}, [](G& g) { g[49] = g[18] + 0.25 * g[23] * g[43] + 0.5 * g[kGeoMe]; }},
    {{{49, 49}}, [](G& g) {
         if (g.Given(kGeoDae1)) {
             g[52] = FacedSectionDistance(g[34], g[kGeoDae1], g[28], g[9]);
             g[53] = FacedSectionDistance(g[35], g[kGeoDae2], g[29], g[10]);
         } else if (g.Given(kGeoRx1)) {
             g[52] = g[2] - g[kGeoRx1];
             g[53] = g[2] - g[kGeoRx2];
         } else {
             g[52] = g[kGeoLx1];
             g[53] = g[kGeoLx2];
         }
     }},
    {{{52, 53}}, [](G& g) {
         const bool given = g.Given(kGeoRx1);
         g[50] = given ? g[kGeoRx1] : g[2] - g[52];
         g[51] = given ? g[kGeoRx2] : g[2] - g[53];
     }},
    {{{50, 51}}, [](G& g) { g[54] = g[22] * g[50] / g[2]; g[55] = g[23] * g[51] / g[2]; }},
    {{{54, 55}}, [](G& g) {
         g[56] = Round3((g[32] / std::cos(g[9])) * (g[50] / g[2]) * std::sin(g[42]));
         g[57] = Round3((g[33] / std::cos(g[10])) * (g[51] / g[2]) * std::sin(g[43]));
     }},
    {{{56, 57}}, [](G& g) {
         g[58] = Round3(g[17] + 0.25 * g[54] * g[42] - g[52] * std::tan(g[26]));
         g[59] = Round3(g[18] + 0.25 * g[55] * g[43] - g[53] * std::tan(g[27]));
     }},
    {{{58, 59}}, [](G& g) { g[212] = g[33] * g[51] / g[2] - g[kGeoMe] * std::cos(g[10]); }},
    {{{212, 212}}, [](G& g) {
         g[60] = Round3((g[33] / std::cos(g[10])) * (g[51] / g[2]) * std::sin(g[43]) + g[kGeoMe] * std::tan(g[kGeoAlpha]));
     }},
    {{{60, 60}}, [](G& g) {
         g[61] = g[18] + 0.25 * g[55] * g[43] - g[53] * std::tan(g[27]) + 0.5 * g[kGeoMe];
     }},
    {{{61, 61}}, StraightDeviations},
};

// ---------------------------------------------------------------------------------------------
// Circular teeth

bool TwoSide(const G& g) {
    return g.Int(kGeoFinishing) == 1;
}

bool NoParent(const G& g) {
    return g.parent.IsNull();
}

double K(const G& g) {
    return 2 * (g[kGeoHa] + g[kGeoC]) * std::tan(g[kGeoAlpha]);
}

double LimitConeAngle(double angle) {
    if (angle < 5 * kDeg)
        return 0.08726646259971647;
    return angle > 85 * kDeg ? 1.4835298641951802 : angle;
}

const Step kStage1[] = {
    {{{0, 0}}, [](G& g) { g[1] = ConeTeeth(g); }},
    {{{1, 1}}, [](G& g) {
         const double del1 = std::atan(std::sin(g[kGeoSum]) / (std::cos(g[kGeoSum]) + g[kGeoZ2] / g[kGeoZ1]));
         g[9] = LimitConeAngle(del1);
         g[10] = LimitConeAngle(g[kGeoSum] - del1);
     }},
    {{{9, 10}}, [](G& g) { g[8] = g[kGeoZ2] / g[kGeoZ1]; }},
    {{{8, 8}}, EquivalentRatio},
    {{{11, 11}}, EquivalentPinionTeeth},
    {{{12, 12}}, [](G& g) {
         g[13] = g.Given(kGeoX1) ? g[kGeoX1]
                                 : 2 * (1 - 1 / Sq(g[8])) * std::sqrt(Cube(std::cos(g[kGeoBetaN])) / g[kGeoZ1]);
         g[14] = g.Given(kGeoX2) ? g[kGeoX2] : -g[13];
     }},
    {{{13, 14}}, [](G& g) {
         g[15] = g[148] = g.Given(kGeoXTau1) ? g[kGeoXTau1]
                                             : BevelTangentialCorrection(g.Int(kGeoGearType), g[11], g[kGeoBetaN],
                                                                         g[kGeoReducing] != 0);
         g[16] = g[149] = g.Given(kGeoXTau2) ? g[kGeoXTau2] : -g[15];
     }},
};

// Variant A: the outer circumferential module is given.
double OuterModuleSpan(const G& g, double kl) {
    return g[kGeoMte] - kl * g[kGeoB] / g[1];
}

const Step kStageA[] = {
    {{{0, 1}, {8, 14}, {148, 149}}, [](G& g) { g[82] = g[kGeoMte]; g[80] = 0; g[75] = 1; }},
    {{{75, 75}}, [](G& g) {
         if (TwoSide(g))
             g[76] = (kPi / 2 - K(g) + g[148]) * OuterModuleSpan(g, g[75]) * std::cos(g[kGeoBetaN]);
     }},
    {{{76, 76}}, [](G& g) {
         if (TwoSide(g))
             g[77] = RoundCutterSawSetting(g[76]);
     }},
    {{{77, 77}}, [](G& g) {
         if (TwoSide(g) && NoParent(g))
             g[83] = g[77] / OuterModuleSpan(g, g[75]) / std::cos(g[kGeoBetaN]) - kPi / 2 + K(g);
     }},
    {{{83, 83}}, [](G& g) {
         // Without two-side finishing no saw-setting is used, so nothing can need correcting.
         g[136] = g[137] = TwoSide(g) ? 1 : 0;
         if (!(TwoSide(g) && NoParent(g)))
             return;
         if (std::fabs(g[83] - g[148]) <= 0.05) {
             g[15] = g[83];
             g[136] = g[137] = 0;
         } else {
             g[15] = g[83] > g[148] ? g[148] + 0.05 : g[148] - 0.05;
         }
         g[16] = -g[15];
         g[15] = Round2(g[15]);
         g[16] = Round2(g[16]);
     }},
    {{{15, 16}}, [](G& g) {
         g[85] = g[kGeoBetaN];
         if (g[kGeoBetaN] < 0.4363323129985824)
             g[136] = 0;
         if (TwoSide(g) && NoParent(g) && g[136] != 0)
             g[84] = std::acos(g[77] / ((kPi / 2 - K(g) + g[15]) * OuterModuleSpan(g, g[75])));
     }},
    {{{84, 84}}, [](G& g) {
         if (!(TwoSide(g) && NoParent(g) && g[136] != 0))
             return;
         if (std::fabs(g[84] - g[kGeoBetaN]) <= 0.05235987755982988) {
             g[85] = g[84];
             g[137] = 0;
         } else {
             g[85] = g[84] > g[kGeoBetaN] ? g[kGeoBetaN] + 0.05235987755982988 : g[kGeoBetaN] - 0.05235987755982988;
         }
     }},
    {{{85, 85}}, [](G& g) {
         if (TwoSide(g) && NoParent(g) && g[137] != 0)
             g[86] = (g[kGeoMte] - g[77] / (kPi / 2 - K(g) + g[15]) / std::cos(g[85])) * g[1] / g[kGeoB];
     }},
    {{{86, 86}}, [](G& g) {
         g[88] = g[75];
         g[87] = 1;
         if (!(TwoSide(g) && NoParent(g) && g[137] != 0))
             return;
         if (std::fabs(g[86] - g[75]) <= 0.2)
             g[88] = g[86];
         else
             g[87] = 0;
     }},
    {{{88, 88}}, [](G& g) {
         g[74] = Round3(OuterModuleSpan(g, NoParent(g) ? g[88] : 1.0) * std::cos(g[85]));
     }},
    {{{74, 74}}, [](G& g) { g[2] = 0.5 * g[1] * g[kGeoMte]; }},
    {{{2, 2}}, [](G& g) { g[3] = g[74] * g[1] / (2 * std::cos(g[85])); }},
    {{{3, 3}}, [](G& g) { g[81] = g[2] - g[3]; }},
};

// Variant B: the mean normal module is given.
double SawTooth(const G& g) {
    return kPi / 2 - K(g) + g[148];
}

bool ZeroTauTest(const G& g) {
    return g[148] == 0 && g[78] != 0;
}

bool NonZeroTauTest(const G& g) {
    return g[148] != 0 && g[kGeoMn] >= 2 && g[79] != 0;
}

const Step kStageB[] = {
    {{{0, 1}, {8, 14}, {148, 149}}, [](G& g) {
         g[85] = g[kGeoBetaN];
         if (TwoSide(g))
             g[76] = SawTooth(g) * g[kGeoMn];
     }},
    {{{76, 76}}, [](G& g) {
         if (TwoSide(g))
             g[77] = RoundCutterSawSetting(g[76]);
     }},
    {{{77, 77}}, [](G& g) {
         if (!TwoSide(g))
             return;
         const double diff = g[76] - g[77];
         g[78] = g[148] == 0 && -0.02 * g[kGeoMn] <= diff && diff <= 0.06 * g[kGeoMn];
     }},
    {{{78, 78}}, [](G& g) {
         if (!TwoSide(g))
             return;
         const double diff = g[76] - g[77];
         g[79] = g[148] != 0 && g[kGeoMn] >= 2 && -0.05 * g[kGeoMn] <= diff && diff <= 0.05 * g[kGeoMn];
     }},
    {{{79, 79}}, [](G& g) {
         g[74] = g[kGeoMn];
         if (!TwoSide(g))
             return;
         const bool zeroFails = g[148] == 0 && g[78] == 0;
         const bool nonZeroFails = g[148] != 0 && g[kGeoMn] >= 2 && g[79] == 0;
         if (zeroFails || nonZeroFails)
             g[74] = g[77] / SawTooth(g);
     }},
    {{{74, 74}}, [](G& g) {
         g[80] = 0;
         if (TwoSide(g) && ZeroTauTest(g))
             g[80] = 0.5 * (g[76] - g[77]) / std::tan(g[kGeoAlpha]);
     }},
    {{{80, 80}}, [](G& g) {
         if (TwoSide(g) && NonZeroTauTest(g)) {
             g[15] = g[77] / g[kGeoMn] - kPi / 2 + K(g);
             g[16] = -g[15];
         }
     }},
    {{{15, 16}}, [](G& g) { g[3] = 0.5 * g[74] * g[1] / std::cos(g[kGeoBetaN]); }},
    {{{3, 3}}, [](G& g) { g[81] = 0.5 * g[kGeoB]; }},
    {{{81, 81}}, [](G& g) {
         g[2] = g[81] + g[3];
         g[82] = 2 * g[2] / g[1];
     }},
};

void RunVariantB(G& g, INT fromId) {
    if (fromId == 2) {
        g[81] = g[2] - g[3];
        g[82] = 2 * g[2] / g[1];
        return;
    }
    if (fromId == 82) {
        g[2] = 0.5 * g[82] * g[1];
        g[81] = g[2] - g[3];
        return;
    }
    RunChain(kStageB, g, fromId);
}

// Stage 3, tooth geometry.
int CogForm(const G& g) {
    return g.Int(kGeoCogForm);
}

bool FormI(const G& g) { return CogForm(g) == 1; }
bool FormII(const G& g) { return CogForm(g) == 2; }
bool FormIII(const G& g) { return CogForm(g) == 4; }

double RootAngleSumMinutes(const G& g) {
    if (!FormII(g))
        return 0;
    const double tanA = std::tan(g[kGeoAlpha]);
    if (g[85] == 0)
        return std::min(10800 / (g[1] * tanA), 900.0);
    return (1 - 2 * g[3] * std::sin(g[85]) / g[kGeoD0]) * 10800 * std::tan(g[85]) / (g[1] * tanA) /
           std::sin(g[kGeoBetaN]);
}

double SectionSpiral(const G& g, double rx) {
    return std::asin(std::sin(g[kGeoBetaN]) * g[3] / rx + (rx / g[3] - g[3] / rx) * g[3] / g[kGeoD0]);
}

double SectionDistance(double lPrime, double lSecond) {
    return lPrime > lSecond ? lPrime : lSecond;
}

double TransverseContact(double zv, double ha, const G& g) {
    return EquivalentGearContact(zv, ha * std::cos(g[85]) / g[74], g[152]);
}

void CircularDeviations(G& g) {
    double e1 = 0, t1 = 0, e2 = 0, t2 = 0;
    BevelChordThicknessDeviation(e1, g.accuracy, g[74], g[5], g[9]);
    BevelChordThicknessTolerance(t1, g.accuracy, g[74], g[5]);
    BevelChordThicknessDeviation(e2, g.accuracy, g[74], g[6], g[10]);
    BevelChordThicknessTolerance(t2, g.accuracy, g[74], g[6]);
    g[138] = g[142] = Round3(-e1);
    g[139] = g[143] = Round3(-(e1 + t1));
    g[70] = Round3(-e1 * g[50] / g[3]);
    g[71] = Round3(-(e1 + t1) * g[50] / g[3]);
    g[140] = g[144] = g[204] = Round3(-e2);
    g[141] = g[145] = g[205] = Round3(-(e2 + t2));
    g[72] = g[206] = Round3(-e2 * g[51] / g[3]);
    g[73] = g[207] = Round3(-(e2 + t2) * g[51] / g[3]);
}

const Step kStage3[] = {
    {{{0, 3}, {8, 16}, {74, 86}, {88, 88}, {148, 149}}, [](G& g) {
         g[89] = (g[kGeoHa] + g[kGeoC] - g[13]) * g[74] + g[80];
         g[90] = (g[kGeoHa] + g[kGeoC] - g[14]) * g[74] + g[80];
     }},
    {{{89, 90}}, [](G& g) {
         const double tanA = std::tan(g[kGeoAlpha]);
         g[91] = (kPi / 2 + 2 * g[13] * tanA + g[15]) * g[74];
         g[92] = (kPi / 2 + 2 * g[14] * tanA + g[16]) * g[74];
     }},
    {{{91, 92}}, [](G& g) { g[93] = RootAngleSumMinutes(g) * kPi / 10800; }},
    {{{93, 93}}, [](G& g) {
         if (FormI(g)) {
             g[24] = std::atan(g[89] / g[3]);
             g[25] = std::atan(g[90] / g[3]);
         } else if (FormII(g)) {
             g[24] = (0.5 - 2 * g[13] * std::tan(g[kGeoAlpha]) / kPi) * g[93];
             g[25] = g[93] - g[24];
         } else {
             g[24] = g[25] = 0;
         }
     }},
    {{{24, 25}}, [](G& g) {
         g[94] = 0;
         if (FormII(g)) {
             double k1 = 1, k2 = 1;
             g[94] = BevelCorrectionCoefficients(k1, k2, g[11], g[85], g[12]);
             g[208] = k1;
             g[209] = k2;
         } else {
             g[208] = g[209] = 1;
         }
     }},
    {{{94, 94}, {208, 209}}, [](G& g) {
         if (FormI(g)) {
             g[26] = g[25];
             g[27] = g[24];
         } else if (FormII(g)) {
             g[26] = g[208] * g[25];
             g[27] = g[209] * g[24];
         } else {
             g[26] = g[27] = 0;
         }
     }},
    {{{26, 27}}, [](G& g) {
         g[95] = FormIII(g) ? 0 : g[81] * std::tan(g[26]);
         g[96] = FormIII(g) ? 0 : g[81] * std::tan(g[27]);
     }},
    {{{95, 96}}, [](G& g) {
         g[97] = FormIII(g) ? 0 : g[81] * std::tan(g[24]);
         g[98] = FormIII(g) ? 0 : g[81] * std::tan(g[25]);
     }},
    {{{97, 98}}, [](G& g) {
         if (FormII(g)) {
             g[99] = (std::tan(g[25]) - std::tan(g[26])) * (g[kGeoB] - g[81]);
             g[100] = (std::tan(g[24]) - std::tan(g[27])) * (g[kGeoB] - g[81]);
         } else {
             g[99] = g[100] = 0;
         }
     }},
    {{{99, 100}}, [](G& g) {
         g[101] = (g[kGeoHa] + g[13]) * g[74] - g[99];
         g[102] = (g[kGeoHa] + g[14]) * g[74] - g[100];
     }},
    {{{101, 102}}, [](G& g) {
         g[17] = FormIII(g) ? g[101] : g[101] + g[95];
         g[18] = FormIII(g) ? g[102] : g[102] + g[96];
     }},
    {{{17, 18}}, [](G& g) {
         g[19] = FormIII(g) ? g[89] : g[89] + g[97];
         g[20] = FormIII(g) ? g[90] : g[90] + g[98];
     }},
    {{{19, 20}}, [](G& g) { g[103] = g[19] + g[17]; g[104] = g[20] + g[18]; }},
    {{{103, 104}}, [](G& g) {
         g[28] = FormIII(g) ? g[9] : g[9] + g[26];
         g[29] = FormIII(g) ? g[10] : g[10] + g[27];
     }},
    {{{28, 29}}, [](G& g) {
         g[30] = FormIII(g) ? g[9] : g[9] - g[24];
         g[31] = FormIII(g) ? g[10] : g[10] - g[25];
     }},
    {{{30, 31}}, [](G& g) {
         g[5] = g[74] * g[kGeoZ1] / std::cos(g[85]);
         g[6] = g[74] * g[kGeoZ2] / std::cos(g[85]);
     }},
    {{{5, 6}}, [](G& g) { g[32] = g[82] * g[kGeoZ1]; g[33] = g[82] * g[kGeoZ2]; }},
    {{{32, 33}}, OuterTipDiameters},
    {{{34, 35}}, TipCircleDistances},
    {{{36, 37}}, [](G& g) {
         g[105] = g[91] * Sq(std::cos(g[kGeoAlpha]));
         g[106] = g[92] * Sq(std::cos(g[kGeoAlpha]));
     }},
    {{{105, 106}}, [](G& g) {
         // The constant chord lies below the tip by a quarter of the chord's projection, as at
         // the outer face of straight teeth.
         g[107] = Round3(g[101] - 0.25 * g[91] * std::sin(2 * g[kGeoAlpha]));
         g[108] = Round3(g[102] - 0.25 * g[92] * std::sin(2 * g[kGeoAlpha]));
     }},
    {{{107, 108}}, [](G& g) {
         const double c3 = Cube(std::cos(g[85]));
         g[109] = g[91] * std::cos(g[9]) * c3 / (g[74] * g[kGeoZ1]);
         g[110] = g[92] * std::cos(g[10]) * c3 / (g[74] * g[kGeoZ2]);
     }},
    {{{109, 110}}, [](G& g) { g[111] = 1 - Sq(g[109]) / 6; g[112] = 1 - Sq(g[110]) / 6; }},
    {{{111, 112}}, [](G& g) { g[113] = Round3(g[111] * g[91]); g[114] = Round3(g[112] * g[92]); }},
    {{{113, 114}}, [](G& g) {
         g[115] = g[101] + 0.25 * g[91] * g[109];
         g[116] = g[102] + 0.25 * g[92] * g[110];
     }},
    {{{115, 116}}, [](G& g) { g[211] = g[6] - g[74] * std::cos(g[10]); }},
    {{{211, 211}}, [](G& g) { g[117] = g[112] * g[92] + g[74] * std::tan(g[kGeoAlpha]); }},
    {{{117, 117}}, [](G& g) { g[118] = g[102] + 0.25 * g[92] * g[110] + 0.5 * g[74]; }},
    {{{118, 118}}, [](G& g) { g[119] = SectionSpiral(g, g[2]); }},
    {{{119, 119}}, [](G& g) { g[120] = SectionSpiral(g, g[2] - g[kGeoB]); }},
    {{{120, 120}}, [](G& g) {
         const double f = g[2] * std::sin(g[119]) * std::cos(g[119]) / (g[3] * std::cos(g[kGeoBetaN]));
         g[121] = 0.5 * g[91] * f;
         g[122] = 0.5 * g[92] * f;
     }},
    {{{121, 122}}, [](G& g) {
         if (g.Given(kGeoDae1) && g.Given(kGeoDae2)) {
             g[123] = FacedSectionDistance(g[34], g[kGeoDae1], g[28], g[9]);
             g[124] = FacedSectionDistance(g[35], g[kGeoDae2], g[29], g[10]);
         } else if (g.Given(kGeoRx1) && g.Given(kGeoRx2)) {
             g[123] = g[2] - g[kGeoRx1];
             g[124] = g[2] - g[kGeoRx2];
         } else {
             g[123] = g[kGeoLx1];
             g[124] = g[kGeoLx2];
         }
     }},
    {{{123, 124}}, [](G& g) {
         g[52] = SectionDistance(g[121], g[123]);
         g[53] = SectionDistance(g[122], g[124]);
     }},
    {{{52, 53}}, [](G& g) {
         const bool given = g.Given(kGeoRx1) && g.Given(kGeoRx2);
         g[50] = given ? g[kGeoRx1] : g[2] - g[52];
         g[51] = given ? g[kGeoRx2] : g[2] - g[53];
     }},
    {{{50, 51}}, [](G& g) { g[125] = SectionSpiral(g, g[50]); g[126] = SectionSpiral(g, g[51]); }},
    {{{125, 126}}, [](G& g) {
         const double tanA = std::tan(g[kGeoAlpha]);
         if (TwoSide(g)) {
             g[127] = (2 * (g[20] - g[52] * std::tan(g[25])) * tanA + g[77]) / std::cos(g[125]);
             g[128] = kPi * g[74] * g[51] / (g[3] * std::cos(g[kGeoBetaN])) -
                      (2 * (g[20] - g[53] * std::tan(g[25])) * tanA + g[77]) / std::cos(g[126]);
         } else {
             g[127] = g[91] * g[50] / (g[3] * std::cos(g[kGeoBetaN]));
             g[128] = g[92] * g[51] / (g[3] * std::cos(g[kGeoBetaN]));
         }
     }},
    {{{127, 128}}, [](G& g) {
         g[129] = Cube(std::cos(g[125])) * g[127] * g[2] * std::cos(g[9]) / (g[50] * g[32]);
         g[130] = Cube(std::cos(g[126])) * g[128] * g[2] * std::cos(g[10]) / (g[51] * g[33]);
     }},
    {{{129, 130}}, [](G& g) { g[131] = 1 - Sq(g[129]) / 6; g[132] = 1 - Sq(g[130]) / 6; }},
    {{{131, 132}}, [](G& g) {
         g[56] = Round3(g[131] * g[127] * std::cos(g[125]));
         g[57] = Round3(g[132] * g[128] * std::cos(g[126]));
     }},
    {{{56, 57}}, [](G& g) { g[133] = 0.25 * std::cos(g[125]); g[134] = 0.25 * std::cos(g[126]); }},
    {{{133, 134}}, [](G& g) {
         g[58] = g[17] + g[133] * g[127] * g[129] - g[52] * std::tan(g[26]);
         g[59] = g[18] + g[134] * g[128] * g[130] - g[53] * std::tan(g[27]);
     }},
    {{{58, 59}}, [](G& g) { g[212] = g[6] * g[51] / g[3] - g[74] * std::cos(g[10]); }},
    {{{212, 212}}, [](G& g) {
         g[135] = g[132] * g[128] * std::cos(g[126]) + g[74] * std::tan(g[kGeoAlpha]);
     }},
    {{{135, 135}}, [](G& g) {
         g[61] = g[18] + g[134] * g[128] * g[130] - g[53] * std::tan(g[27]) + 0.5 * g[74];
     }},
    {{{61, 61}}, CircularDeviations},
    {{{70, 73}, {138, 145}, {204, 207}}, [](G& g) { g[150] = std::atan(std::tan(g[kGeoAlpha]) / std::cos(g[119])); }},
    {{{150, 150}}, [](G& g) { g[151] = std::atan(std::tan(g[kGeoAlpha]) / std::cos(g[120])); }},
    {{{151, 151}}, [](G& g) { g[152] = std::atan(std::tan(g[kGeoAlpha]) / std::cos(g[85])); }},
    {{{152, 152}}, [](G& g) { g[153] = g[kGeoZ1] / std::cos(g[9]); g[154] = g[kGeoZ2] / std::cos(g[10]); }},
    {{{153, 154}}, [](G& g) {
         g[155] = g[153] * g[74] / std::cos(g[85]);
         g[156] = g[154] * g[74] / std::cos(g[85]);
     }},
    {{{155, 156}}, [](G& g) { g[157] = g[155] + 2 * g[101]; g[158] = g[156] + 2 * g[102]; }},
    {{{157, 158}}, [](G& g) {
         g[159] = std::acos(g[155] * std::cos(g[152]) / g[157]);
         g[160] = std::acos(g[156] * std::cos(g[152]) / g[158]);
     }},
    {{{159, 160}}, [](G& g) {
         g[161] = std::atan(std::tan(g[85]) * g[157] / g[155]);
         g[162] = std::atan(std::tan(g[85]) * g[158] / g[156]);
     }},
    {{{161, 162}}, [](G& g) {
         const double invAt = InvoluteFunction(g[152]);
         const double c = std::cos(g[85]);
         g[163] = std::cos(g[161]) * (g[157] / g[74]) * (invAt + g[91] / (g[155] * c) - InvoluteFunction(g[159]));
         g[164] = std::cos(g[162]) * (g[158] / g[74]) * (invAt + g[92] / (g[156] * c) - InvoluteFunction(g[160]));
     }},
    {{{163, 164}}, [](G& g) { g[165] = g[155] * g[2] / g[3]; g[166] = g[156] * g[2] / g[3]; }},
    {{{165, 166}}, [](G& g) {
         g[167] = g[155] * (g[2] - g[kGeoB]) / g[3];
         g[168] = g[156] * (g[2] - g[kGeoB]) / g[3];
     }},
    {{{167, 168}}, [](G& g) {
         g[169] = g[17] - g[kGeoB] * std::tan(g[26]);
         g[170] = g[18] - g[kGeoB] * std::tan(g[27]);
     }},
    {{{169, 170}}, [](G& g) { g[171] = g[165] + 2 * g[17]; g[172] = g[166] + 2 * g[18]; }},
    {{{171, 172}}, [](G& g) { g[173] = g[167] + 2 * g[169]; g[174] = g[168] + 2 * g[170]; }},
    {{{173, 174}}, [](G& g) {
         g[175] = std::acos(std::cos(g[150]) * g[165] / g[171]);
         g[176] = std::acos(std::cos(g[150]) * g[166] / g[172]);
     }},
    {{{175, 176}}, [](G& g) {
         g[177] = std::acos(std::cos(g[151]) * g[167] / g[173]);
         g[178] = std::acos(std::cos(g[151]) * g[168] / g[174]);
     }},
    {{{177, 178}}, [](G& g) {
         g[179] = std::atan(std::tan(g[119]) * g[171] / g[165]);
         g[180] = std::atan(std::tan(g[119]) * g[172] / g[166]);
     }},
    {{{179, 180}}, [](G& g) {
         g[181] = std::atan(std::tan(g[120]) * g[173] / g[167]);
         g[182] = std::atan(std::tan(g[120]) * g[174] / g[168]);
     }},
    {{{181, 182}}, [](G& g) {
         g[183] = TwoSide(g) ? (2 * g[20] * std::tan(g[kGeoAlpha]) + g[77]) / std::cos(g[119])
                             : g[91] * g[2] / (g[3] * std::cos(g[85]));
     }},
    {{{183, 183}}, [](G& g) {
         g[202] = g[19] - g[kGeoB] * std::tan(g[24]);
         g[203] = g[20] - g[kGeoB] * std::tan(g[25]);
     }},
    {{{202, 203}}, [](G& g) {
         g[184] = TwoSide(g) ? (2 * g[203] * std::tan(g[kGeoAlpha]) + g[77]) / std::cos(g[120])
                             : g[91] * (g[2] - g[kGeoB]) / (g[3] * std::cos(g[85]));
     }},
    {{{184, 184}}, [](G& g) { g[185] = kPi * g[74] * g[2] / (g[3] * std::cos(g[85])) - g[183]; }},
    {{{185, 185}}, [](G& g) { g[186] = kPi * g[74] * (g[2] - g[kGeoB]) / (g[3] * std::cos(g[85])) - g[184]; }},
    {{{186, 186}}, [](G& g) {
         const double tanA = std::tan(g[kGeoAlpha]);
         g[187] = ThicknessAtTip(g[153], g[183], g[119], g[17], tanA, g[179], g[171], g[165], g[150], g[175]);
         g[188] = ThicknessAtTip(g[154], g[185], g[119], g[18], tanA, g[180], g[172], g[166], g[150], g[176]);
     }},
    {{{187, 188}}, [](G& g) {
         const double tanA = std::tan(g[kGeoAlpha]);
         g[189] = ThicknessAtTip(g[153], g[184], g[120], g[169], tanA, g[181], g[173], g[167], g[151], g[177]);
         g[190] = ThicknessAtTip(g[154], g[186], g[120], g[170], tanA, g[182], g[174], g[168], g[151], g[178]);
     }},
    {{{189, 190}}, [](G& g) { g[191] = g[187] / g[189]; g[192] = g[188] / g[190]; }},
    {{{191, 192}}, [](G& g) {
         g[193] = (g[189] - g[187]) * std::cos(g[85]) / g[kGeoB];
         g[194] = (g[190] - g[188]) * std::cos(g[85]) / g[kGeoB];
     }},
    {{{193, 194}}, [](G& g) { g[195] = TransverseContact(g[153], g[101], g); }},
    {{{195, 195}}, [](G& g) { g[196] = TransverseContact(g[154], g[102], g); }},
    {{{196, 196}}, [](G& g) { g[197] = 0.5 * (g[153] + g[154]) * std::tan(g[152]) / kPi; }},
    {{{197, 197}}, [](G& g) { g[198] = g[195] + g[196] - g[197]; }},
    {{{198, 198}}, [](G& g) { g[199] = g[kGeoB] * std::sin(g[85]) / (kPi * g[74]); }},
};

}  // namespace

double ThicknessAtTip(double zv, double st, double betaN, double ha, double tanA, double betaNa, double dav,
                      double dv, double at, double ata) {
    if (zv > 150)
        return st * std::cos(betaN) - 2 * ha * tanA;
    return std::cos(betaNa) * dav * (InvoluteFunction(at) + st / dv - InvoluteFunction(ata));
}

double EquivalentGearContact(double zv, double haOverM, double at) {
    return std::sqrt(Sq(0.5 * zv + haOverM) - Sq(0.5 * zv * std::cos(at))) / (kPi * std::cos(at));
}

namespace {

// The heights of the teeth at each end: the outer ones as the chain gives them, the inner ones
// less what the tip and root cones fall over the width of the ring (angles 24 to 27).
void EndHeights(BevelMesh& mesh, const BevelGeomValues& g) {
    for (int i = 0; i < 2; ++i) {
        const double outer[2] = {g[17 + i], g[19 + i]};
        const double angle[2] = {g[26 + i], g[24 + i]};
        for (int h = 0; h < 2; ++h) {
            const bool known = g.Given(17 + i) && g.Given(19 + i) && g.Given(24 + i) && g.Given(26 + i);
            mesh.height[i][0][h] = outer[h];
            mesh.height[i][1][h] = known ? outer[h] - g[kGeoB] * std::tan(angle[h]) : kGearUndefined;
        }
    }
}

// The lower active points and the transverse contact ratio of the equivalent spur gears of
// `zv` teeth at each end, which mesh on their pitch circles (`pitch`, the shifts moving the
// heights of the teeth, not the pitch cones) at the transverse profile angle of that end, whose
// tips have the diameters `tip`; `overlap` is what the spiral adds to the contact along the face.
void EquivalentEnds(BevelMesh& mesh, const double (&pitch)[2][2], const double (&tip)[2][2], const double (&angle)[2],
                    double zv, double overlap) {
    for (int end = 0; end < 2; ++end) {
        const double centreDistance = 0.5 * (pitch[0][end] + pitch[1][end]);
        double paths = -centreDistance * std::sin(angle[end]);
        for (int i = 0; i < 2; ++i) {
            const int mate = 1 - i;
            const double base = pitch[mate][end] * std::cos(angle[end]);
            mesh.lowerPoint[i][end] =
                LowerActivePoint(centreDistance, angle[end], base, std::acos(base / tip[mate][end]));
            paths += 0.5 * std::sqrt(Sq(tip[i][end]) - Sq(pitch[i][end] * std::cos(angle[end])));
        }
        const double basePitch = kPi * pitch[0][end] / zv * std::cos(angle[end]);
        mesh.endContact[end] = paths / basePitch + overlap;
    }
}

// Straight teeth have no spiral: their equivalent spur gears are those of the circular chain
// with the spiral angle 0, at the outer end, the inner end and (for the contact ratio) the
// middle of the face.
BevelMesh StraightMesh(const BevelGeomValues& g) {
    BevelMesh mesh;
    const double alpha = g[kGeoAlpha];
    const double tanA = std::tan(alpha);
    const double b = g[kGeoB];
    const double inner = (g[2] - b) / g[2];
    double contact = 0;
    double pitch[2][2] = {};
    double tip[2][2] = {};
    for (int i = 0; i < 2; ++i) {
        const double zv = g[kGeoZ1 + i] / std::cos(g[9 + i]);
        const double dv = g[kGeoMe] * zv;
        const double tanTip = std::tan(g[26 + i]);
        const double ends[2][3] = {{dv, g[22 + i], g[17 + i]}, {dv * inner, g[22 + i] * inner, g[17 + i] - b * tanTip}};
        for (int end = 0; end < 2; ++end) {
            const auto [d, s, ha] = ends[end];
            const double da = d + 2 * ha;
            pitch[i][end] = d;
            tip[i][end] = da;
            mesh.tip[i][end] = ThicknessAtTip(zv, s, 0, ha, tanA, 0, da, d, alpha, std::acos(d * std::cos(alpha) / da));
        }
        contact += EquivalentGearContact(zv, (g[17 + i] - 0.5 * b * tanTip) / g[4], alpha);
        mesh.contactRatio -= 0.5 * zv * tanA / kPi;
    }
    mesh.contactRatio += contact;
    EquivalentEnds(mesh, pitch, tip, {alpha, alpha}, g[kGeoZ1] / std::cos(g[9]), 0);
    EndHeights(mesh, g);
    return mesh;
}

// The circular chain gives its equivalent gears at the outer and inner end (pitch diameters 165
// to 168, tip diameters 171 to 174, transverse profile angles 150 and 151) and their tip
// thicknesses (187 to 190).
BevelMesh CircularMesh(const BevelGeomValues& g) {
    BevelMesh mesh;
    constexpr INT kTips[][2] = {{187, 189}, {188, 190}};
    double pitch[2][2] = {};
    double tip[2][2] = {};
    for (int i = 0; i < 2; ++i) {
        for (int end = 0; end < 2; ++end) {
            mesh.tip[i][end] = g[kTips[i][end]];
            pitch[i][end] = g[165 + 2 * end + i];
            tip[i][end] = g[171 + 2 * end + i];
        }
    }
    EndHeights(mesh, g);
    const bool known = g.Given(198) && g.Given(199) && g.Given(150) && g.Given(151);
    mesh.contactRatio = known ? g[198] + g[199] : kGearUndefined;
    if (!known) {
        for (auto& ends : mesh.lowerPoint)
            ends[0] = ends[1] = kGearUndefined;
        mesh.endContact[0] = mesh.endContact[1] = kGearUndefined;
        return mesh;
    }
    EquivalentEnds(mesh, pitch, tip, {g[150], g[151]}, g[153], g[199]);
    return mesh;
}

}  // namespace

BevelMesh BevelMeshValues(const BevelGeomValues& g) {
    BevelMesh mesh = g.Int(kGeoGearType) == 0 ? StraightMesh(g) : CircularMesh(g);
    // The outer end's contact is judged as the pair's, at the mean section the results list:
    // the outer end's own is never under it, the heights falling toward the inner end.
    mesh.endContact[0] = mesh.contactRatio;
    return mesh;
}

BevelGeomValues::BevelGeomValues() {
    for (double& value : v)
        value = kGearUndefined;
}

int BevelGeomValues::Slot(INT id) {
    if (id == 200)
        return 13;
    if (id == 201)
        return 14;
    return id >= 0 && id < kGeoValueCount ? id : 0;
}

bool BevelGeomValues::Given(INT id) const {
    return (*this)[id] != kGearUndefined;
}

bool BevelGeomValues::RightShaftAngle() const {
    return std::fabs((*this)[kGeoSum] - kPi / 2) <= 1e-4;
}

void SetBevelGeomDefaults(BevelGeomValues& g) {
    g = BevelGeomValues();
    g[kGeoSum] = kPi / 2;
    g[kGeoBetaN] = 0.6108652381980153;
    g[kGeoZ1] = 52;
    g[kGeoZ2] = 104;
    g[kGeoMe] = 2.5;
    g[kGeoB] = 41;
    g[kGeoLx1] = g[kGeoLx2] = 0;
    g[kGeoX1] = 0.2;
    g[kGeoX2] = -0.2;
    g[kGeoXTau1] = g[kGeoXTau2] = 0;
    g[kGeoAlpha] = 0.3490658503988659;
    g[kGeoHa] = 1.0;
    g[kGeoC] = BevelStandardClearance(false);
    g[kGeoCogForm] = 1;
    g[kGeoGearType] = 0;
    g[kGeoReducing] = 1;
    g[kGeoMn] = 2.5;
    g[kGeoFinishing] = 0;
    g[kGeoD0] = 100;
    g.accuracy = AccuracyGrade();
    ParseAccuracyGrade(u"9-B", g.accuracy);
}

double BevelStandardClearance(bool circular) {
    return circular ? 0.25 : 0.2;
}

INT BevelCalcStraight(BevelGeomValues& g, INT fromId) {
    g.version = 4.0;
    RunChain(kStraight, g, fromId);
    return 0;
}

INT BevelCalcCircular(BevelGeomValues& g, INT fromId) {
    g.version = 4.0;
    // Each stage is entered at the step listing the id; stages 1 and 2 are skipped when none
    // does, and stage 3 then computes nothing.
    RunChain(kStage1, g, fromId);
    if (!g.Given(kGeoMn))
        RunChain(kStageA, g, fromId);
    else
        RunVariantB(g, fromId);
    RunChain(kStage3, g, fromId);
    return 0;
}
