// Tooth thickness and the three control dimensions of the spur check: constant chord, common
// normal and dimension over rollers, with their tolerances and recommendation flags.
#include <cmath>
#include <numbers>

#include "gearformulas.h"
#include "gearmesh.h"
#include "spurgeartest.h"

namespace {

// Works out tooth thickness and three control dimensions for both gears of the pair, each with
// limits and a flag saying whether the measuring points lie on the active flank. The kControl rows
// pass values on by id, and the curvature radii at ids 316 to 319 are the bounds that each flag
// tests against. Constant chord is a direct formula, while common normal and rollers start from an
// estimate and then search in SpurCommonNormalSearch and SpurRollerSearch. Limits come last for
// each dimension, and those of the rollers need the angle its search settled on.
constexpr double kPi = std::numbers::pi;
// The span search can swing between two neighbouring spans, one too low and the next too high,
// without leaving its range; this cap ends it.
constexpr int kMaxNormalSteps = 1000;

using G = SpurValues;
using Step = GearChainStep<G>;

double M(const G& g) { return g[kSpM]; }
// Index 0 is the pinion and 1 the gear, here and in the helpers below, which therefore need the
// gear's id to follow the pinion's directly.
double Z(const G& g, int i) { return g[kSpZ1 + i]; }
double X(const G& g, int i) { return g[kSpX1 + i]; }
double TanA(const G& g) { return std::tan(g[220]); }
// Pitch and base diameters, tip diameter, curvature radii at the lower and top active points.
double D(const G& g, int i) { return g[69 + i]; }
double Db(const G& g, int i) { return g[74 + i]; }
double RoP(const G& g, int i) { return g[318 + i]; }
double RoA(const G& g, int i) { return g[316 + i]; }

double ChordThickness(const G& g, int i) {
    const double a = g[220];
    // For module 3, shift 0.17 and 20 degrees this is 3 * (1.3870 + 0.1093) = 4.489. Id 320 stores
    // it rounded, while the curvature radius at id 334 uses it unrounded.
    return M(g) * (kPi / 2 * Sq(std::cos(a)) + X(g, i) * std::sin(2 * a));
}

// The common normal over k teeth.
double CommonNormal(const G& g, int i, double k) {
    // One more tooth adds pi * m * cos(alpha), 8.856 for module 3 at 20 degrees. For 21 straight
    // teeth, shift 0.17 and k = 3 the length is 2.8191 * (7.8540 + 0.1238 + 0.3130) = 23.372.
    return M(g) * std::cos(g[220]) * ((k - 0.5) * kPi + 2 * X(g, i) * TanA(g) + Z(g, i) * InvoluteFunction(g[56]));
}

// The profile angle at the centre of a roller of diameter `d`.
double RollerAngle(const G& g, int i, double d) {
    // The base diameter times the cosine of the base helix angle equals module * teeth *
    // cos(alpha), so the formula serves straight and helical teeth alike.
    return InverseInvolute(d / (Db(g, i) * std::cos(g[53])) - kPi / (2 * Z(g, i)) + InvoluteFunction(g[56]) +
                           2 * X(g, i) * TanA(g) / Z(g, i));
}

void ChordLimits(G& g, int i) {
    double e = 0, t = 0;
    ConstantChordDeviations(e, t, g.fullAccuracy, M(g), D(g, i));
    // The odd id holds the upper limit and the even id below it the lower one. Both deviations are
    // negated because they thin the tooth.
    g[372 + 2 * i + 1] = -e;
    g[372 + 2 * i] = -(e + t);
}

void NormalLimits(G& g, int i, bool meanOnly) {
    double a = 0, b = 0, c = 0, d = 0;
    CommonNormalDeviations(a, b, c, d, g.fullAccuracy, M(g), D(g, i));
    // With meanOnly the limits from id 376 on stay as they are. The rows that wait on those very
    // ids need this, or they would overwrite the values they start from.
    if (!meanOnly) {
        g[376 + 2 * i + 1] = -a;
        g[376 + 2 * i] = -(a + c);
    }
    g[382 + 2 * i + 1] = -(a + b);
    g[382 + 2 * i] = -(a + b + d);
}

void RollerLimits(G& g, int i) {
    double a = 0, b = 0, c = 0, d = 0;
    CommonNormalDeviations(a, b, c, d, g.fullAccuracy, M(g), D(g, i));
    // Dividing by this factor turns a deviation of the common normal into one over rollers: at a
    // roller angle of 30 degrees on straight teeth, 0.1 becomes 0.2. The angle is the one
    // SpurRollerSearch left at id 359 or 360.
    const double k = std::sin(g[359 + i]) * std::cos(g[53]);
    g[386 + 2 * i + 1] = Round3(-(a + b) / k);
    g[386 + 2 * i] = Round3(-(a + b + d) / k);
}

const Step kControl[] = {
    {{{309, 309}}, [](G& g) { g[310] = kPi * M(g) * std::cos(g[220]); }},
    {{{310, 310}}, [](G& g) {
         // Straight teeth have a zero sine here, so ids 311 to 313 are written for helical teeth
         // alone.
         if (g.Helical())
             g[311] = kPi * M(g) / std::sin(g[kSpBeta]);
     }},
    {{{311, 311}}, [](G& g) {
         if (g.Helical())
             Both(g, 312, [&](int i) { return Z(g, i) * g[311]; });
     }},
    {{{312, 313}}, [](G& g) { Both(g, 314, [&](int i) { return M(g) * (kPi / 2 + 2 * X(g, i) * TanA(g)); }); }},
    {{{314, 315}}, [](G& g) {
         Both(g, 316, [&](int i) {
             // A modified head ends the usable involute below the tip, so the radius is taken
             // where the modification begins. With straight teeth, module 3, 21 teeth, shift 0.17
             // and 0.45 this gives 0.72 * 3 / 0.3420 + 10.774 = 17.089. Otherwise it follows from
             // the tip and base diameters.
             if (g.Flag(kSpModified))
                 return (g[309] - g[kSpHg] + X(g, i)) * M(g) / std::sin(g[56]) + 0.5 * D(g, i) * std::sin(g[56]);
             return 0.5 * std::sqrt(Sq(g[72 + i]) - Sq(Db(g, i)));
         });
     }},
    {{{316, 317}}, [](G& g) { Both(g, 318, [&](int i) { return SpurLowerActivePoint(g, i); }); }},
    {{{318, 319}}, [](G& g) { Both(g, 320, [&](int i) { return Round3(ChordThickness(g, i)); }); }},
    {{{320, 321}}, [](G& g) { ChordLimits(g, 0); }},
    {{{372, 373}}, [](G& g) { ChordLimits(g, 1); }},
    {{{374, 375}}, [](G& g) {
         // The two heights have ids that are not adjacent, so they are written one by one and the
         // next row names two ranges.
         g[322] = Round3((g[72] - D(g, 0) - g[320] * TanA(g)) * 0.5);
         g[333] = Round3((g[73] - D(g, 1) - g[321] * TanA(g)) * 0.5);
     }},
    {{{322, 322}, {333, 333}}, [](G& g) {
         Both(g, 334, [&](int i) {
             return 0.5 * (ChordThickness(g, i) * std::cos(g[53]) / std::cos(g[220]) + Db(g, i) * std::tan(g[56]));
         });
     }},
    {{{334, 335}}, [](G& g) {
         Both(g, 336, [&](int i) { return RoP(g, i) < g[334 + i] && g[334 + i] < RoA(g, i) ? 1.0 : 0.0; });
     }},
    {{{336, 337}}, [](G& g) {
         Both(g, 338, [&](int i) { return Z(g, i) * std::cos(g[56]) / (Z(g, i) + 2 * X(g, i) * std::cos(g[kSpBeta])); });
     }},
    {{{338, 339}}, [](G& g) {
         Both(g, 340, [&](int i) {
             const double c = g[338 + i];
             // The arccosine of a number above 1 is NaN, so a span of three teeth serves as the
             // starting value instead.
             if (c > 1)
                 return 3.0;
             const double z = Z(g, i);
             // The first 0.5 belongs to the span formula and the second makes floor round to the
             // nearest whole. For 21 straight teeth and shift 0.17 the product is 2.61, so
             // floor(3.61) gives 3.
             return std::floor(z / kPi * (std::tan(std::acos(c)) / Sq(std::cos(g[53])) - 2 * X(g, i) * TanA(g) / z -
                                          InvoluteFunction(g[56])) + 0.5 + 0.5);
         });
     }},
    {{{340, 341}}, [](G& g) { Both(g, 342, [&](int i) { return CommonNormal(g, i, g[340 + i]); }); }},
    {{{342, 343}}, [](G& g) {
         SpurCommonNormalSearch(g, 0);
         SpurCommonNormalSearch(g, 1);
         g[380] = g[348];
         g[381] = g[349];
     }},
    {{{346, 349}, {352, 353}, {380, 381}}, [](G& g) { NormalLimits(g, 0, false); }},
    {{{376, 377}}, [](G& g) { NormalLimits(g, 0, true); }, true},
    {{{382, 383}}, [](G& g) { NormalLimits(g, 1, false); }},
    {{{378, 379}}, [](G& g) { NormalLimits(g, 1, true); }, true},
    {{{384, 385}}, [](G& g) { g[354] = g[369] = 1.7 * M(g); }},
    {{{354, 354}, {369, 369}}, [](G& g) {
         g[355] = StandardRollerDiameters[NearestRollerDiameterIndex(g[354])];
         g[370] = StandardRollerDiameters[NearestRollerDiameterIndex(g[369])];
     }},
    {{{355, 355}, {370, 370}}, [](G& g) {
         g[356] = RollerAngle(g, 0, g[355]);
         g[357] = RollerAngle(g, 1, g[370]);
     }},
    {{{356, 357}}, [](G& g) {
         SpurRollerSearch(g, 0);
         SpurRollerSearch(g, 1);
     }},
    {{{358, 364}, {371, 371}}, [](G& g) {
         Both(g, 365, [&](int i) {
             // Returning the stored value leaves the entry unchanged when the search found no
             // roller that fits.
             if (!g.Flag(363 + i))
                 return g[365 + i];
             return M(g) * Z(g, i) * std::cos(g[56]) / (std::cos(g[kSpBeta]) * std::cos(g[359 + i]));
         });
     }},
    {{{365, 366}}, [](G& g) {
         Both(g, 367, [&](int i) {
             if (!g.Flag(363 + i))
                 return g[367 + i];
             const double roller = i == 0 ? g[358] : g[371];
             const double teeth = std::trunc(Z(g, i));
             // With an odd number of teeth no two spaces lie exactly opposite, so the distance
             // between roller centres shrinks by a cosine: 0.9972 for 21 teeth.
             const bool even = std::fmod(teeth, 2.0) == 0;
             return even ? roller + g[365 + i] : roller + g[365 + i] * std::cos(kPi / (2 * teeth));
         });
     }},
    {{{367, 368}}, [](G& g) { RollerLimits(g, 0); }},
    {{{386, 387}}, [](G& g) { RollerLimits(g, 1); }},
};

}  // namespace

void SpurCommonNormalSearch(SpurValues& g, int i) {
    const INT span = 346 + i;
    const INT length = 348 + i;
    const INT radius = 344 + i;
    const INT valid = 352 + i;
    g[span] = g[340 + i];
    const double width = g[kSpB1 + i];
    for (int steps = 0;; ++steps) {
        g[length] = CommonNormal(g, i, g[span]);
        g[radius] = 0.5 * g[length] * std::cos(g[53]);
        // A helical normal runs obliquely across the face and must end within its width. The test
        // on straight teeth comes first and keeps the zero sine out of the division.
        const bool fitsFace = !g.Helical() || g[length] < width / std::sin(g[53]);
        if (RoP(g, i) < g[radius] && g[radius] < RoA(g, i) && fitsFace) {
            g[valid] = 1;
            return;
        }
        // NaN spans and radii end here too, as positions that never fit.
        if (!(g[span] <= 1000 && g[span] >= 1) || steps > kMaxNormalSteps) {
            // The flag marks the failure. The length written below is a filler that the calling
            // row still copies to id 380 or 381.
            g[valid] = 0;
            g[length] = i == 0 ? -7777777.0 : 0.0;
            return;
        }
        // A radius too low on the flank needs more teeth. The other cases, including a normal too
        // long for the face, need fewer.
        g[span] += g[radius] <= RoP(g, i) ? 1 : -1;
    }
}

void SpurRollerSearch(SpurValues& g, int i) {
    const INT diameter = i == 0 ? 358 : 371;
    const INT angle = 359 + i;
    const INT radius = 361 + i;
    const INT valid = 363 + i;
    // The flag starts at 0, so leaving early at either return below reports failure, with the last
    // roller tried still in the diameter, angle and radius.
    g[valid] = 0;
    int j = NearestRollerDiameterIndex(i == 0 ? g[355] : g[370]);
    bool tried[kRollerDiameterCount] = {};
    for (;;) {
        tried[j] = true;
        g[diameter] = StandardRollerDiameters[j];
        g[angle] = RollerAngle(g, i, g[diameter]);
        g[radius] = 0.5 * (Db(g, i) * std::tan(g[angle]) - g[diameter] * std::cos(g[53]));
        if (RoP(g, i) < g[radius] && g[radius] < RoA(g, i)) {
            g[valid] = 1;
            return;
        }
        // A larger roller touches higher on the flank, so the search moves up the table when the
        // contact is too low and down when it is too high.
        if (g[radius] <= RoP(g, i))
            ++j;
        else if (g[radius] >= RoA(g, i))
            --j;
        else
            return;  // a radius that is not a number fits nowhere
        // The range test must come before tried[j] is read. A size already tried means the search
        // has turned back between neighbours, and going on would loop forever.
        if (j < 0 || j >= kRollerDiameterCount || tried[j])
            return;
    }
}

std::span<const GearChainStep<SpurValues>> SpurTestControlSteps() {
    return kControl;
}
