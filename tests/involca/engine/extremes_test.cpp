// The four calculators on inputs at the ends of what their dialogs take: each run is refused in
// words, or gives a pair that can be made and loaded (teeth with a tip, a contact ratio of at
// least 1, allowable stresses above 0). Also the single pairs that once came out as results.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/bevelgearcalc.h"
#include "engine/bevelgeargeom.h"
#include "engine/gearformulas.h"
#include "engine/gearmesh.h"
#include "engine/gearparams.h"
#include "engine/spurgearcalc.h"
#include "engine/spurgeartest.h"
#include "involcatest.h"

namespace involca::test {
namespace {

constexpr double kPi = std::numbers::pi;

// Bevel strength inputs.
constexpr INT kBevelU = 301, kBevelN2 = 302, kBevelT2 = 304, kBevelType = 312;

// What a sound run shows, by result id.
struct Sound {
    std::vector<INT> tips;       // tip thicknesses, above 0
    std::vector<INT> contacts;   // total contact ratios, at least 1
    std::vector<INT> stresses;   // allowable stresses, above 0
};

const Sound kSpurDesign{{78, 79}, {81}, {25, 26, 27, 113, 114, 115, 139, 140, 144, 145, 156, 157}};
const Sound kSpurCheck{{}, {81}, {113, 114, 115, 139, 140, 144, 145, 156, 157}};
const Sound kBevelStrength{{}, {}, {135, 136, 137, 161, 162, 166, 167, 178, 179}};
const Sound kBevelGeometry{{187, 188, 189, 190}, {198}, {}};

using Inputs = std::function<void(ITmGearCalculator*)>;

class Extremes : public InvolcaTest {
protected:
    // Runs the calculator on its inputs (then from `restart` with the value it was given, when
    // not 0) and checks the outcome; `what` names the case in a failure.
    void Expect(HRESULT (*factory)(ITmObject**), const Inputs& inputs, const Sound& sound, const std::string& what,
                INT restart = 0, double typed = 0) {
        ITmGearCalculator* calculator = Make(factory);
        inputs(calculator);
        HRESULT status = calculator->Calculate(0);
        if (restart && SUCCEEDED(status)) {
            Set(calculator, restart, typed);
            status = calculator->Calculate(restart);
        }
        ++m_runs;
        if (FAILED(status)) {
            TrmStringW text;
            EXPECT_TRUE(calculator->GetErrorText(text, status)) << what;
            EXPECT_FALSE(text.IsEmpty()) << what;
            m_refused += 1;
            return;
        }
        ExpectSound(calculator, sound, what);
    }

    static void ExpectSound(ITmGearCalculator* calculator, const Sound& sound, const std::string& what) {
        const auto defined = [&](INT id, double& value) {
            value = Number(calculator, id);
            return value != TRMCLC_UNDEFINED;
        };
        double v = 0;
        for (INT id : sound.tips) {
            if (defined(id, v)) {
                EXPECT_GT(v, 0) << what << " tip thickness " << id;
            }
        }
        for (INT id : sound.contacts) {
            if (defined(id, v)) {
                EXPECT_GE(v, 1) << what << " contact ratio " << id;
            }
        }
        for (INT id : sound.stresses) {
            if (defined(id, v)) {
                EXPECT_GT(v, 0) << what << " allowable stress " << id;
            }
        }
        if (calculator->getClassID() && *calculator->getClassID() == CLSID_TmSpurGearTest) {
            const SpurValues& g = dynamic_cast<CTmSpurGearTest*>(calculator)->Values();
            for (int i = 0; i < 2; ++i) {
                EXPECT_GT(SpurTipThickness(g[72 + i], g[kSpZ1 + i], g[kSpX1 + i], g[220], g[56], g[76 + i]), 0)
                    << what << " tip thickness of wheel " << i;
            }
        }
    }

    int m_runs = 0;
    int m_refused = 0;
};

std::string Named(std::initializer_list<std::pair<const char*, double>> values) {
    std::string text;
    for (const auto& [name, value] : values)
        text += std::string(name) + "=" + std::to_string(value) + " ";
    return text;
}

// The check's centre distance for its teeth, module, shifts and helix: the one its dialog
// offers to take.
double CheckDistance(double z1, double z2, double m, double xs, double beta) {
    double angle = 0, distance = 0;
    CTmSpurGearCalc::CalcCentreDistance(angle, distance, xs, z1 + z2, beta, m, 20 * kPi / 180);
    return distance;
}

TEST_F(Extremes, EveryRunOverTheGridIsRefusedInWordsOrSound) {
    const double ratios[] = {0.08, 1, 3.15, 12.5};
    const double torques[] = {0.01, 250, 1e7};
    const double speeds[] = {0.01, 100, 1e5};
    const double shifts[] = {-3, 0, 3};
    for (double u : ratios)
        for (double t : torques)
            for (double n : speeds)
                for (int type : {0, 1}) {
                    Expect(CreateSpurGearCalc, [&](ITmGearCalculator* c) {
                        Set(c, kSpU, u), Set(c, kSpT2, t), Set(c, kSpN2, n), Set(c, kSpGearType, type);
                    }, kSpurDesign, "design " + Named({{"u", u}, {"T", t}, {"n", n}, {"type", type}}));
                    Expect(CreateBevelGearCalc, [&](ITmGearCalculator* c) {
                        Set(c, kBevelU, u), Set(c, kBevelT2, t), Set(c, kBevelN2, n),
                            Set(c, kBevelType, type * 3);
                    }, kBevelStrength, "bevel strength " + Named({{"u", u}, {"T", t}, {"n", n}, {"type", type}}));
                }
    // Shifts and modules typed into the design's results.
    for (double x : shifts)
        for (double m : {1.0, 50.0, 100.0})
            Expect(CreateSpurGearCalc, [&](ITmGearCalculator* c) { Set(c, kSpX1, x), Set(c, kSpX2, x); }, kSpurDesign,
                   "design " + Named({{"x", x}, {"m", m}}), 41, m);

    const std::pair<double, double> teeth[] = {{1, 2}, {3, 5}, {12, 13}, {21, 42}, {17, 200}, {200, 200}};
    for (const auto& [z1, z2] : teeth)
        for (double m : {1.0, 10.0, 100.0})
            for (double x : shifts)
                for (int type : {0, 1}) {
                    const double beta = type ? 15 * kPi / 180 : 0;
                    const std::string what = Named({{"z1", z1}, {"z2", z2}, {"m", m}, {"x", x}, {"type", type}});
                    Expect(CreateSpurGearTest, [&](ITmGearCalculator* c) {
                        Set(c, kSpZ1, z1), Set(c, kSpZ2, z2), Set(c, kSpM, m), Set(c, kSpX1, x), Set(c, kSpX2, x);
                        Set(c, kSpB1, std::min(10 * m, 10000.0)), Set(c, kSpB2, std::min(10 * m, 10000.0));
                        Set(c, kSpGearType, type), Set(c, kSpBeta, beta);
                        Set(c, kSpAw, CheckDistance(z1, z2, m, 2 * x, beta));
                    }, kSpurCheck, "check " + what);
                    Expect(CreateBevelGearGeom, [&](ITmGearCalculator* c) {
                        Set(c, kGeoZ1, z1), Set(c, kGeoZ2, z2), Set(c, kGeoMe, m), Set(c, kGeoMn, m);
                        Set(c, kGeoB, 4 * m), Set(c, kGeoX1, x), Set(c, kGeoX2, -x), Set(c, kGeoGearType, type * 3);
                        if (type)
                            Set(c, kGeoD0, std::min(20 * m * std::sqrt(z1 * z1 + z2 * z2) / 2, 5000.0));
                    }, kBevelGeometry, "bevel geometry " + what);
                }
    EXPECT_GT(m_refused, 0);
    EXPECT_LT(m_refused, m_runs);
}

// The pairs that once came out as results: each is refused, the text naming what is wrong.
TEST_F(Extremes, PairsThatCannotMeshAreRefusedNamingTheValue) {
    const struct {
        const char* what;
        HRESULT (*factory)(ITmObject**);
        Inputs inputs;
        INT restart;
        double typed;
        const char* named;
    } cases[] = {
        {"a ratio of 12.5 on the least load", CreateSpurGearCalc,
         [](ITmGearCalculator* c) { Set(c, kSpU, 12.5), Set(c, kSpT2, 0.01), Set(c, kSpN2, 1.0); }, 0, 0,
         "the number of teeth of the pinion would be 1,"},
        {"a ratio of 0.08 on the least load", CreateSpurGearCalc,
         [](ITmGearCalculator* c) { Set(c, kSpU, 0.08), Set(c, kSpT2, 0.01), Set(c, kSpN2, 1.0); }, 0, 0,
         "where a gear has at least 5"},
        {"shifts of 3", CreateSpurGearCalc, [](ITmGearCalculator* c) { Set(c, kSpX1, 3.0), Set(c, kSpX2, 3.0); }, 0, 0,
         "come to a point, their tip thickness would be -"},
        {"a module of 50 typed", CreateSpurGearCalc, [](ITmGearCalculator*) {}, 41, 50, "the number of teeth of the pinion would be 1,"},
        {"a checked pair of straight teeth shifted by 3", CreateSpurGearTest,
         [](ITmGearCalculator* c) {
             Set(c, kSpX1, 3.0), Set(c, kSpX2, 3.0), Set(c, kSpGearType, 0), Set(c, kSpBeta, 0.0);
             Set(c, kSpAw, CheckDistance(21, 42, 3, 6, 0));
         },
         0, 0, "the contact ratio would be 0.17"},
        {"a checked pair of 3 and 5 teeth", CreateSpurGearTest,
         [](ITmGearCalculator* c) {
             Set(c, kSpZ1, 3.0), Set(c, kSpZ2, 5.0), Set(c, kSpX1, 0.0), Set(c, kSpGearType, 0), Set(c, kSpBeta, 0.0);
             Set(c, kSpAw, CheckDistance(3, 5, 3, 0, 0));
         },
         0, 0, "cannot mesh"},
        {"helical teeth without an angle", CreateSpurGearTest,
         [](ITmGearCalculator* c) {
             Set(c, kSpGearType, 1), Set(c, kSpBeta, 0.0), Set(c, kSpAw, CheckDistance(21, 42, 3, 0.17, 0));
         },
         0, 0, "the angle is 0 degrees"},
        // The analysis's own circular pair: a cutter head of 100 mm on a cone of about 200 mm
        // turns the teeth to 64 degrees at the outer end, where the pinion's come to a point
        // (-0.02 mm); the head is what the pair wants larger, and the heads it takes are named.
        {"the default circular bevel pair", CreateBevelGearGeom,
         [](ITmGearCalculator* c) { Set(c, kGeoGearType, 3); }, 0, 0,
         "The cutter head d0 = 100 mm does not suit these gears: they take a cutter head of at least 100.6 mm"},
    };
    for (const auto& c : cases) {
        ITmGearCalculator* calculator = Make(c.factory);
        c.inputs(calculator);
        HRESULT status = calculator->Calculate(0);
        if (c.restart && SUCCEEDED(status)) {
            Set(calculator, c.restart, c.typed);
            status = calculator->Calculate(c.restart);
        }
        EXPECT_EQ(status, TRM_E_CANNOT_MESH) << c.what;
        TrmStringW text;
        calculator->GetErrorText(text, status);
        EXPECT_NE(Utf8(text).find(c.named), std::string::npos) << c.what << ": " << Utf8(text);
    }
}

// A common normal the check could only take over one tooth measures a thickness, not a normal:
// the pair is refused naming the span (the searches reach it only on pairs refused before).
TEST_F(Extremes, ACommonNormalOverOneToothIsRefused) {
    ITmGearCalculator* check = Make(CreateSpurGearTest);
    ASSERT_EQ(check->Calculate(0), S_OK);
    SpurValues g = dynamic_cast<CTmSpurGearTest*>(check)->Values();
    EXPECT_EQ(FindSpurMeshFault(g, true).kind, GearMeshFaultKind::None);
    g[347] = 1;
    const GearMeshFault fault = FindSpurMeshFault(g, true);
    EXPECT_EQ(fault.kind, GearMeshFaultKind::OneToothNormal);
    EXPECT_EQ(fault.gear, 1);
    EXPECT_NE(Utf8(GearMeshFaultText(fault)).find("the common normal of the gear would span 1 tooth"), std::string::npos)
        << Utf8(GearMeshFaultText(fault));
    // The design has no common normal: its span ids are never read.
    EXPECT_EQ(FindSpurMeshFault(g, false).kind, GearMeshFaultKind::None);
}

// Past a pitch diameter of 2 m the size factor of bending keeps its value there, so that the
// allowable bending stresses of the largest wheels stay above 0.
TEST_F(Extremes, TheSizeFactorOfTheLargestWheelsKeepsAllowableStressesPositive) {
    ITmGearCalculator* check = Make(CreateSpurGearTest);
    Set(check, kSpGearType, 0), Set(check, kSpBeta, 0.0), Set(check, kSpZ1, 95.0), Set(check, kSpZ2, 105.0);
    Set(check, kSpM, 100.0), Set(check, kSpX1, 0.0), Set(check, kSpAw, 10000.0), Set(check, kSpB1, 1000.0);
    Set(check, kSpB2, 1000.0);
    ASSERT_EQ(check->Calculate(0), S_OK);
    EXPECT_DOUBLE_EQ(Number(check, 137), 0.8);
    EXPECT_DOUBLE_EQ(Number(check, 138), 0.8);
    EXPECT_GT(Number(check, 139), 0);
    EXPECT_GT(Number(check, 141), 0);

    ITmGearCalculator* bevel = Make(CreateBevelGearCalc);
    Set(bevel, kBevelType, 0), Set(bevel, kBevelU, 11.0), Set(bevel, kBevelN2, 0.01), Set(bevel, kBevelT2, 1e7);
    ASSERT_EQ(bevel->Calculate(0), S_OK);
    EXPECT_GT(Number(bevel, 78 + 1), 2000);
    EXPECT_DOUBLE_EQ(Number(bevel, 160), 0.8);
    EXPECT_GT(Number(bevel, 162), 0);
    EXPECT_GT(Number(bevel, 164), 0);
    // Within the fit the factor is the standard's line.
    EXPECT_DOUBLE_EQ(BendingSizeFactor(1000), 1.05 - 0.125);
}

}  // namespace
}  // namespace involca::test
