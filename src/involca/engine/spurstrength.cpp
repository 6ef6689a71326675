// The values of the spur calculators and the steps they share: fatigue limits and life factors
// at the start, the contact and bending checks at the end.
#include "spurvalues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gearformulas.h"

namespace {

constexpr double kPi = std::numbers::pi;

using G = SpurValues;
using Step = GearChainStep<G>;

// The id of the module the strength steps use.
INT M(const G& g) { return g.geo.m; }
// The geometry ids come from g.geo, so the same steps serve calculators that keep their geometry
// under different ids. The angle is in radians.
double Beta(const G& g) { return g[g.geo.beta]; }
// Here and below, i is 0 for the pinion and 1 for the gear, and is simply added to the id. The
// gear's value must therefore sit at the id right after the pinion's.
double X(const G& g, int i) { return g[g.geo.x1 + i]; }
double Z(const G& g, int i) { return g[g.geo.z1 + i]; }
double Width(const G& g, int i) { return g[g.geo.b1 + i]; }
bool Homogeneous(const G& g, int i) { return IsHomogeneousStructure(g.TT(i), -1.0); }

// Degree of loading in percent.
double Loading(double stress, double allowed) { return 100 * stress / allowed; }

// Shared by the contact (301) and bending (304) dynamic steps, so a change here moves both checks.
double DynamicSpan(const G& g) {
    return g[82] * std::sqrt(g[g.geo.aw] / g[59]);
}

// Each step after the first lists as its entry the ids written by the step above it, so a restart
// after an id resumes with the first value that follows. Table order decides, not id order: 94
// leads to 300, then 301, then 95. A restart from 87 or 88 begins at the step for 89. A new step
// needs its own id, and the entry of the step after it must be changed to that id, or restarts
// will skip or miss it.
const Step kStrength[] = {
    {{{86, 86}}, [](G& g) { Both(g, 87, [&](int i) { return Z(g, i) / Cube(std::cos(Beta(g))); }); }},
    {{{87, 88}}, [](G& g) { g[89] = 190; }},
    {{{89, 89}}, [](G& g) { g[90] = std::sqrt(2 * std::cos(g[53]) / std::tan(g[48])) / std::cos(g[56]); }},
    {{{90, 90}}, [](G& g) {
         const double epsA = g[80];
         const double epsB = g[66];
         // Both branches meet at epsB = 1, where each gives 1 / epsA. With epsA = 1.6, epsB = 0
         // gives sqrt(0.8), about 0.894, and epsB of 1 or more gives about 0.791.
         g[91] = std::sqrt(epsB < 1 ? (4 - epsA) * (1 - epsB) / 3 + epsB / epsA : 1 / epsA);
     }},
    {{{91, 91}}, [](G& g) { g[92] = 1; }},
    {{{92, 92}}, [](G& g) { g[93] = ToothKindDeltaFactor(g.Int(kSpGearType), g.Flag(kSpModified), g.HV(0), g.HV(1)); }},
    {{{93, 93}}, [](G& g) { g[94] = PitchErrorFactorG0(g[M(g)], g[83]); }},
    {{{94, 94}}, [](G& g) { g[300] = MaxSpecificDynamicForce(g[M(g)], g[83]); }},
    {{{300, 300}}, [](G& g) { g[301] = g[93] * g[94] * DynamicSpan(g); }},
    {{{301, 301}}, [](G& g) { g[95] = std::min(g[300], g[301]); }},
    {{{95, 95}}, [](G& g) { g[96] = 1 + g[95] * g[64] / (g[84] * g[92]); }},
    {{{96, 96}}, [](G& g) {
         const double zv1 = g[87], zv2 = g[88], x1 = X(g, 0), x2 = X(g, 1);
         // Without profile shift only the first three terms count: zv1 = 20 and zv2 = 80 give 1 /
         // 0.06084, about 16.4.
         g[97] = 1 / (0.1425 / zv1 + 0.05139 + 0.186 / zv2 - (0.1027 / zv1 + 0.01 - 0.00734 * x1) * x1 +
                      (0.3762 / zv2 + 0.00455 - 0.00054 * x2) * x2);
     }},
    {{{97, 97}}, [](G& g) { g[98] = (0.75 * g[80] + 0.25) * g[97]; }},
    {{{98, 98}}, [](G& g) {
         Both(g, 99, [&](int i) { return PitchDeviationLimit(g[69 + i], g[M(g)], g[83]) * std::cos(g[220]); });
     }},
    {{{99, 100}}, [](G& g) { g[101] = std::sqrt(Sq(g[99]) + Sq(g[100])); }},
    {{{101, 101}}, [](G& g) { g[102] = 0; }},
    {{{102, 102}}, [](G& g) { g[103] = g.HV(0) > 350 && g.HV(1) > 350 ? 0.6 : 0.4; }},
    {{{103, 103}}, [](G& g) { g[104] = ContactConcentrationFactor(g.Int(kSpScheme), g[65], g.HV(0), g.HV(1)); }},
    {{{104, 104}}, [](G& g) { g[302] = ContactLoadSharingFactor(g[83], g[82], g.Helical()); }},
    {{{302, 302}}, [](G& g) {
         // The limit is applied last and wins over the floor of 1: a g[302] of 0.9 is raised to 1,
         // but a limit of 0.95 then brings the result down to 0.95.
         const double limit = g[81] / (Sq(g[91]) * g[80]);
         g[105] = std::min(std::max(g[302], 1.0), limit);
     }},
    {{{105, 105}}, [](G& g) { g[106] = g[92] * g[96] * g[104] * g[105]; }},
    {{{106, 106}}, [](G& g) {
         const double u = g[59];
         // The load factor product g[106] stands under the root, so with all else equal a load
         // 1.21 times higher raises the stress only 1.1 times.
         g[107] = g[89] * g[90] * g[91] * std::sqrt(g[84] * g[106] * (u + 1) / (g[64] * g[69] * u));
     }},
    {{{107, 107}}, [](G& g) { g[108] = g[83] <= 7 ? 1.0 : (g[83] <= 8 ? 0.95 : 0.9); }},
    {{{108, 108}}, [](G& g) {
         Both(g, 109, [&](int i) {
             const double v = g[82];
             // The floor of 1 holds at low v. At v = 10 the softer branch gives about 1.07 and the
             // harder one about 1.04; at v = 1 both would fall below 1 and are raised to it.
             return std::max(g.HV(i) <= 350 ? 0.85 * std::pow(v, 0.1) : 0.925 * std::pow(v, 0.05), 1.0);
         });
     }},
    {{{109, 110}}, [](G& g) {
         Both(g, 111, [&](int i) { return ContactSizeFactor(g[69 + i]); });
     }},
    {{{111, 112}}, [](G& g) {
         // Reads the fatigue limits (3, 4), life factors (21, 22) and safety factors (23, 24), so
         // the fatigue functions at the end of the file must have run before this step.
         Both(g, 113, [&](int i) { return g[3 + i] * g[21 + i] * g[108] * g[109 + i] * g[111 + i] / g[23 + i]; });
     }},
    {{{113, 114}}, [](G& g) { g[115] = AllowableContactStress(g.Helical(), g[113], g[114]); }},
    {{{115, 115}}, [](G& g) { g[116] = Loading(g[107], g[115]); }},
    {{{116, 116}}, [](G& g) { g[117] = g.Helical() ? 0.06 : (g.Flag(kSpModified) ? 0.11 : 0.16); }},
    {{{117, 117}}, [](G& g) { g[303] = MaxSpecificDynamicForce(g[M(g)], g[83]); }},
    {{{303, 303}}, [](G& g) { g[304] = g[117] * g[94] * DynamicSpan(g); }},
    {{{304, 304}}, [](G& g) { g[118] = std::min(g[303], g[304]); }},
    {{{118, 118}}, [](G& g) { g[119] = 1 + g[118] * g[64] / (g[84] * g[92]); }},
    {{{119, 119}}, [](G& g) {
         const double h = g.Helical() ? 2 * g[M(g)] : 2 * g[M(g)] / g[80];
         const double r = g[64] / h;
         // The exponent stays below 1 for a positive r, so the bending factor lies between 1 and
         // the contact factor g[104]. With r = 5 it is 25 / 31, and a g[104] of 1.2 becomes about
         // 1.16.
         g[120] = std::pow(g[104], r * r / (1 + r + r * r));
     }},
    {{{120, 120}}, [](G& g) {
         const double k = std::max(g[105], 1.0);
         // As in the step for 105, the cap wins over the floor: a g[81] below 1 gives a result
         // below 1.
         g[121] = k > g[81] ? g[81] : k;
     }},
    {{{121, 121}}, [](G& g) { g[122] = g[92] * g[119] * g[120] * g[121]; }},
    {{{122, 122}}, [](G& g) {
         Both(g, 123, [&](int i) {
             const double x = X(g, i);
             return 3.47 + (13.2 - 29.7 * x) / g[87 + i] + 0.092 * x * x;
         });
     }},
    {{{123, 124}}, [](G& g) { g[125] = std::max(1 - g[66] * (Beta(g) * 180 / kPi) / 120, 0.7); }},
    {{{125, 125}}, [](G& g) {
         if (!g.Helical())
             g[126] = 1;
         else
             g[126] = g[66] < 1 ? 0.2 + 0.8 / g[80] : 1 / g[80];
     }},
    {{{126, 126}}, [](G& g) {
         Both(g, 127, [&](int i) {
             // Load and load factors are common to both gears; only the form factor and the width
             // differ between them.
             return g[122] * g[84] * g[123 + i] * g[125] * g[126] / (Width(g, i) * g[M(g)]);
         });
     }},
    {{{127, 128}}, [](G& g) { Both(g, 129, [&](int i) { return HalfProductFactor(g.Int(kSpBM + kSpMaterialStep * i)); }); }},
    {{{129, 130}}, [](G& g) {
         Both(g, 131, [&](int i) {
             return ReverseLoadFactor(g.Reversing(), g.TT(i), g.HRC(i), g[61], g[28 + i], g[227], g[215 + i]);
         });
     }},
    {{{131, 132}}, [](G& g) {
         Both(g, 133, [&](int i) {
             return StressGradientFactor(g.TT(i), g.Flag(kSpSweep + i), g[M(g)], X(g, i), Z(g, i), g.HRC(i),
                                         g.Mat(kSpSigT, i));
         });
     }},
    {{{133, 134}}, [](G& g) {
         Both(g, 135, [&](int i) { return RootSurfaceFactor(g.TT(i), g.Flag(kSpPolished + i), g.Flag(kSpSweep + i)); });
     }},
    {{{135, 136}}, [](G& g) { Both(g, 137, [&](int i) { return BendingSizeFactor(g[69 + i]); }); }},
    {{{137, 138}}, [](G& g) {
         Both(g, 139, [&](int i) {
             // S_F divides here and a fresh GearMaterial holds 0 in it, so a material must carry a
             // nonzero S_F before the chain runs.
             return g.Mat(kSpSigFlimb, i) / g.Mat(kSpSF, i) * g[28 + i] * g[129 + i] * g.Mat(kSpYg, i) *
                    g.Mat(kSpYd, i) * g[131 + i] * g[133 + i] * g[135 + i] * g[137 + i];
         });
     }},
    {{{139, 140}}, [](G& g) { Both(g, 141, [&](int i) { return Loading(g[127 + i], g[139 + i]); }); }},
    {{{141, 142}}, [](G& g) { g[143] = g[107] * std::sqrt(g[kSpTmaxTnom]); }},
    {{{143, 143}}, [](G& g) {
         Both(g, 144, [&](int i) { return MaxContactStressLimit(g.TT(i), g.HRC(i), g.Mat(kSpSigT, i)); });
     }},
    {{{144, 145}}, [](G& g) { Both(g, 146, [&](int i) { return Loading(g[143], g[144 + i]); }); }},
    {{{146, 147}}, [](G& g) { Both(g, 148, [&](int i) { return g[127 + i] * g[kSpTmaxTnom]; }); }},
    {{{148, 149}}, [](G& g) {
         Both(g, 150, [&](int i) {
             return StaticRootTreatmentFactor(g.TT(i), g.Mat(kSpYg, i), g.Flag(kSpClean + i), g[M(g)]);
         });
     }},
    {{{150, 151}}, [](G& g) {
         // The reduction needs both factors to differ from exactly 1. The default material, with
         // Y_g 0.75 and Y_d 1.0, gets 1.0.
         Both(g, 152, [&](int i) { return g.Mat(kSpYg, i) != 1 && g.Mat(kSpYd, i) != 1 ? 0.95 : 1.0; });
     }},
    {{{152, 153}}, [](G& g) { Both(g, 154, [&](int i) { return 1.75 * g[129 + i]; }); }},
    {{{154, 155}}, [](G& g) {
         Both(g, 156, [&](int i) { return g.Mat(kSpSigFSt, i) * g[150 + i] * g[152 + i] * g[137 + i] / g[154 + i]; });
     }},
    {{{156, 157}}, [](G& g) { Both(g, 158, [&](int i) { return Loading(g[148 + i], g[156 + i]); }); }},
    {{{158, 159}}, [](G& g) {
         // Redesign estimates that hold the load factors constant. Contact stress falls with the
         // square root of g[64], hence r squared: a stress 1.1 times the allowed one asks for 1.21
         // times g[64], or about 1.066 times the centre distance. An r below 1 shrinks both.
         const double r = g[107] / g[115];
         g[160] = g[g.geo.aw] * std::pow(r, 0.6666666666666666);
         g[161] = g[64] * r * r;
         // The worse of the two gears decides. Bending stress is inversely proportional to module
         // and width, so the ratio scales either one directly.
         g[162] = std::max(g[127] / g[139], g[128] / g[140]);
         g[163] = g[162] * g[M(g)];
         g[164] = g[162] * g[64];
     }},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

SpurValues::SpurValues() {
    // Ids not yet written hold this marker. Reading one raises no error, so a step run too early
    // computes with it.
    std::fill(std::begin(v), std::end(v), -7777777.0);
}

GearMaterial SpurValues::Material(int gear) const {
    GearMaterial m;
    m.Quality = quality[gear];
    m.H_0 = Mat(kSpH0, gear);
    m.H_K = Mat(kSpHK, gear);
    m.SIG_Flimb = Mat(kSpSigFlimb, gear);
    m.Y_g = Mat(kSpYg, gear);
    m.Y_d = Mat(kSpYd, gear);
    m.S_F = Mat(kSpSF, gear);
    m.SIG_FSt = Mat(kSpSigFSt, gear);
    m.SIG_T = Mat(kSpSigT, gear);
    // Enumerations are kept as doubles among the other values and cast back here.
    m.BM = static_cast<INT>(Mat(kSpBM, gear));
    m.TT = static_cast<INT>(Mat(kSpTT, gear));
    m.H_0U = static_cast<INT>(Mat(kSpH0U, gear));
    m.H_KU = static_cast<INT>(Mat(kSpHKU, gear));
    m.Comment = comment[gear];
    return m;
}

void SpurValues::SetMaterial(int gear, const GearMaterial& m) {
    // The gear's numeric fields lie 13 ids above the pinion's, for example H_0 at 191 and 204. The
    // two strings can't go into the double array and have their own members.
    const INT step = kSpMaterialStep * gear;
    quality[gear] = m.Quality;
    (*this)[kSpH0 + step] = m.H_0;
    (*this)[kSpHK + step] = m.H_K;
    (*this)[kSpSigFlimb + step] = m.SIG_Flimb;
    (*this)[kSpYg + step] = m.Y_g;
    (*this)[kSpYd + step] = m.Y_d;
    (*this)[kSpSF + step] = m.S_F;
    (*this)[kSpSigFSt + step] = m.SIG_FSt;
    (*this)[kSpSigT + step] = m.SIG_T;
    (*this)[kSpBM + step] = m.BM;
    (*this)[kSpTT + step] = m.TT;
    (*this)[kSpH0U + step] = m.H_0U;
    (*this)[kSpHKU + step] = m.H_KU;
    comment[gear] = m.Comment;
}

double SpurValues::HV(int gear) const {
    // Converted from H_0 and its unit on each call, so the result follows a changed material at
    // once.
    return HardnessToHv(Mat(kSpH0, gear), static_cast<INT>(Mat(kSpH0U, gear)));
}

double SpurValues::HB(int gear) const {
    return HardnessToHb(Mat(kSpH0, gear), static_cast<INT>(Mat(kSpH0U, gear)));
}

double SpurValues::HRC(int gear) const {
    return HardnessToHrc(Mat(kSpH0, gear), static_cast<INT>(Mat(kSpH0U, gear)));
}

GearMaterial DefaultSpurMaterial() {
    GearMaterial m;
    m.Quality = u"12\u0425\u0032\u041D\u0034\u0412\u0410";
    // The number has meaning only with the unit in H_0U; change the two together.
    m.H_0 = 58;
    m.H_0U = kHrc;
    m.H_K = 400;
    m.H_KU = kHb;
    m.SIG_Flimb = 820;
    m.Y_g = 0.75;
    m.Y_d = 1.0;
    m.S_F = 1.55;
    m.SIG_FSt = 2800;
    m.SIG_T = 850;
    m.BM = 0;
    m.TT = kTtCarburizing;
    return m;
}

void SetSpurDefaults(SpurValues& g) {
    g[kSpN2] = g[kSpNR2] = 200.0;
    g[kSpT2] = g[kSpTR2] = 600.0;
    g[kSpLh] = g[kSpLhR] = 10000.0;
    g[kSpC1] = g[kSpC2] = 1.0;
    g[kSpX2] = 0.0;
    // 15 degrees in radians.
    g[kSpBeta] = 0.2617993877991494;
    g[kSpTmaxTnom] = 1.0;
    g[kSpRegime] = 1;
    g[kSpGearType] = 0;
    g[kSpScheme] = 8;
    g[kSpReversing] = 0;
    g[kSpModified] = 1;
    // Clears six consecutive ids, 183 to 188: the polished, clean and sweep flags, each for pinion
    // and gear.
    for (INT id = kSpPolished; id <= kSpSweep + 1; ++id)
        g[id] = 0;
    GearMaterial pinion = DefaultSpurMaterial();
    GearMaterial gear = DefaultSpurMaterial();
    // Must come before SetMaterial, which copies the records into g; a later replacement would not
    // reach the values.
    MatchDefaultMaterials(pinion, gear);
    g.SetMaterial(0, pinion);
    g.SetMaterial(1, gear);
}

std::span<const GearChainStep<SpurValues>> SpurStrengthSteps() {
    return kStrength;
}

// ---------------------------------------------------------------------------------------------
// Fatigue steps

void SpurContactLimits(G& g) {
    Both(g, 3, [&](int i) { return ContactFatigueLimit(g.TT(i), g.Mat(kSpH0, i), static_cast<INT>(g.Mat(kSpH0U, i))); });
}

void SpurStressCycles(G& g, INT n1Id, INT) {
    // The factor 60 turns revolutions per minute and hours into cycles: 200 rpm for 10000 hours
    // with one contact per turn gives 120 million.
    g[5] = 60 * g[kSpC1] * g[n1Id] * g[kSpLh];
    g[6] = 60 * g[kSpC2] * g[kSpN2] * g[kSpLh];
}

void SpurReverseCycles(G& g, INT nR1Id) {
    // Zero is written when the drive does not reverse, so a rerun leaves no cycles from an earlier
    // reversing setup.
    g[224] = g.Reversing() ? 60 * g[kSpC1] * g[nR1Id] * g[kSpLhR] : 0;
    g[225] = g.Reversing() ? 60 * g[kSpC2] * g[kSpNR2] * g[kSpLhR] : 0;
}

void SpurLimitCycles(G& g) {
    // The cap takes over above roughly 563 HB; 300 HB gives about 26 million.
    Both(g, 7, [&](int i) { return std::min(30 * std::pow(g.HB(i), 2.4), 120000000.0); });
}

void SpurBendingExponents(G& g) {
    // These exponents feed the regime factors (13, 14) and both sets of bending life factors, so
    // they have to be computed first.
    Both(g, 11, [&](int i) { return BendingCurveExponent(g.TT(i), g.Mat(kSpYg, i) != 1.0); });
}

void SpurBendingRegimes(G& g) {
    Both(g, 13, [&](int i) { return BendingRegimeFactor(g.Int(kSpRegime), g[11 + i]); });
}

void SpurEquivalentBendingCycles(G& g) {
    g[15] = g[5] * g[13];
    g[16] = g[6] * g[14];
}

void SpurEquivalentReverseCycles(G& g) {
    g[17] = g.Reversing() ? g[224] * g[13] : 0;
    g[18] = g.Reversing() ? g[225] * g[14] : 0;
}

void SpurEquivalentContactCycles(G& g) {
    // One factor, g[10], serves both gears, while bending has one for each in 13 and 14. It must
    // be set beforehand.
    g[19] = g[10] * g[5];
    g[20] = g[10] * g[6];
}

void SpurContactLifeFactors(G& g) {
    Both(g, 21, [&](int i) { return ContactLifeFactor(g[7 + i], g[19 + i], Homogeneous(g, i)); });
}

void SpurContactSafety(G& g) {
    Both(g, 23, [&](int i) { return Homogeneous(g, i) ? 1.1 : 1.2; });
}

void SpurBendingLifeFactors(G& g) {
    Both(g, 28, [&](int i) { return BendingLifeFactor(g[11 + i], g[9], g[15 + i]); });
}

void SpurReverseLifeFactors(G& g) {
    // Same exponent and g[9] as the forward factor, but with the reverse cycles of 17 and 18.
    // ReverseLoadFactor later receives both factors.
    Both(g, 215, [&](int i) { return g.Reversing() ? BendingLifeFactor(g[11 + i], g[9], g[17 + i]) : 0.0; });
}
