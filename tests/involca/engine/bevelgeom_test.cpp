// Bevel geometry chains: the worked examples of straight and circular teeth, restarts and the
// variants of the circular chain.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/bevelgeomchains.h"
#include "engine/gearformulas.h"

namespace {

// Runs the straight and circular geometry chains over one table of numbered values and compares
// the results with worked numbers. Inputs and results share that table, and the second argument of
// a chain is the id to start from: 0 runs it whole, another id keeps the earlier values and
// recomputes from there. An input set to kGearUndefined is left for the chain to work out. Values
// of one run stay for the next, so a test that changes variant fills in the defaults again first.
// Angles are in radians.
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

class BevelGeom : public ::testing::Test {
protected:
    void SetUp() override { SetBevelGeomDefaults(g); }
    // Has to be called again after SetBevelGeomDefaults, which puts the gear type and the
    // finishing back.
    void Circular(int finishing) {
        g[kGeoGearType] = 3;
        g[kGeoFinishing] = finishing;
    }
    BevelGeomValues g;
};

TEST_F(BevelGeom, StraightWorkedExample) {
    EXPECT_EQ(BevelCalcStraight(g, 0), 0);
    EXPECT_NEAR(g[1], 116.2755, 1e-4);
    EXPECT_NEAR(g[2], 145.3444, 1e-4);
    EXPECT_NEAR(g[3], 124.8444, 1e-4);
    EXPECT_NEAR(g[9] / kDeg, 26.565, 1e-3);
    EXPECT_EQ(g[11], 2.0);
    EXPECT_EQ(g[12], 52.0);
    // The measured section is the outer face.
    EXPECT_DOUBLE_EQ(g[50], g[2]);
    EXPECT_DOUBLE_EQ(g[54], g[22]);
    for (int id = 1; id <= 73; ++id) {
        EXPECT_TRUE(std::isfinite(g[id]) && g[id] != kGearUndefined) << id;
    }
    // Ids 74 and 148 belong to the circular chain's range and must stay undefined after a straight
    // run.
    EXPECT_EQ(g[148], kGearUndefined);
    EXPECT_EQ(g[74], kGearUndefined);
    EXPECT_LT(g[63], g[62]);
}

TEST_F(BevelGeom, StraightShaftAngleToleranceAndComputedCoefficients) {
    // A shaft angle 0.00005 rad off 90° still counts as a right angle, so g[11] equals g[8];
    // 0.0002 rad off does not.
    g[kGeoSum] = kPi / 2 + 0.00005;
    BevelCalcStraight(g, 0);
    EXPECT_EQ(g[11], g[8]);
    g[kGeoSum] = kPi / 2 + 0.0002;
    BevelCalcStraight(g, 0);
    EXPECT_NE(g[11], g[8]);

    SetBevelGeomDefaults(g);
    g[kGeoX1] = g[kGeoX2] = kGearUndefined;
    g[kGeoXTau1] = g[kGeoXTau2] = kGearUndefined;
    g[kGeoZ2] = 182;  // u = 3.5
    BevelCalcStraight(g, 0);
    // With 52 pinion teeth and the ratio 3.5 this is 2 · (1 - 1/12.25) / 7.2111, about 0.2547.
    EXPECT_DOUBLE_EQ(g[13], 2 * (1 - 1 / (3.5 * 3.5)) / std::sqrt(52.0));
    EXPECT_DOUBLE_EQ(g[14], -g[13]);
    EXPECT_DOUBLE_EQ(g[15], BevelTangentialCorrection(0, 3.5, 0, true));
    EXPECT_DOUBLE_EQ(g[16], -g[15]);
}

TEST_F(BevelGeom, StraightMeasuredSectionSources) {
    g[kGeoRx1] = 140;
    g[kGeoRx2] = 141;
    BevelCalcStraight(g, 0);
    // With the default outer cone distance of 145.3444 the section lies 5.3444 inside the outer
    // face.
    EXPECT_NEAR(g[52], g[2] - 140, 1e-12);
    EXPECT_EQ(g[50], 140);
    // Both are read before either input is set. They lie 2 below the computed diameters, the same
    // 2 that appears in the expected length below.
    const double dae1 = g[34] - 2;
    const double dae2 = g[35] - 2;
    g[kGeoDae1] = dae1;
    g[kGeoDae2] = dae2;
    BevelCalcStraight(g, 0);
    // The faced tip diameters win over the given cone distances for l_x.
    EXPECT_NEAR(g[52], 0.5 * 2 * (1 / std::tan(g[28]) + std::tan(g[9])) * std::cos(g[9]), 1e-9);
}

TEST_F(BevelGeom, StraightRestartKeepsWhatCameBefore) {
    BevelCalcStraight(g, 0);
    const double zc = g[1];
    const double re = g[2];
    // An edited result: the restart at 3 keeps it and derives g[4] = 120 · 2.5 / 145.3444, about
    // 2.0641, and from that g[5], about 107.33.
    g[3] = 120.0;
    BevelCalcStraight(g, 3);
    EXPECT_EQ(g[1], zc);
    EXPECT_EQ(g[2], re);
    EXPECT_DOUBLE_EQ(g[4], 120.0 * 2.5 / re);
    EXPECT_DOUBLE_EQ(g[5], g[4] * 52);

    const double before = g[61];
    g[kGeoMe] = 3.0;  // would change everything, but a restart from 62 writes nothing
    g.version = 1.0;
    BevelCalcStraight(g, 62);
    EXPECT_EQ(g[61], before);
    // The version is renewed even when the restart recomputes nothing.
    EXPECT_EQ(g.version, 4.0);
}

TEST_F(BevelGeom, CircularWorkedExampleTwoSideVariantB) {
    Circular(1);
    BevelCalcCircular(g, 0);
    EXPECT_NEAR(g[76], 1.74317, 1e-5);
    EXPECT_DOUBLE_EQ(g[77], 1.8);
    EXPECT_EQ(g[78], 0.0);
    // π/2 - k is 0.69727. The default module 2.5 gives g[76] = 1.74317, and taking 1.8 instead
    // moves the module to 1.8 / 0.69727 = 2.5815.
    const double k = 2 * 1.2 * std::tan(20 * kDeg);
    EXPECT_NEAR(g[74], 1.8 / (kPi / 2 - k), 1e-12);
    EXPECT_NEAR(g[74], 2.58150, 1e-5);
    EXPECT_NEAR(g[3], 183.2174, 1e-4);
    EXPECT_DOUBLE_EQ(g[81], 20.5);
    EXPECT_NEAR(g[2], 203.7174, 1e-4);
    EXPECT_NEAR(g[82], 3.50405, 1e-5);
    for (int id : {89, 91, 105, 113, 119, 120, 127, 150, 163, 187, 195, 198, 199})
        EXPECT_TRUE(std::isfinite(g[id])) << id;
}

TEST_F(BevelGeom, CircularConeAnglesAreLimited) {
    Circular(0);
    // 1 to 20 teeth would give a pinion cone angle of about 2.9°; it is raised to 5° and the
    // gear's becomes 85°, so the sum stays 90°.
    g[kGeoZ1] = 1;
    g[kGeoZ2] = 20;
    BevelCalcCircular(g, 0);
    EXPECT_DOUBLE_EQ(g[9], 5 * kDeg);
    EXPECT_DOUBLE_EQ(g[10], 85 * kDeg);
}

TEST_F(BevelGeom, CircularComputedShift) {
    Circular(0);
    g[kGeoX1] = kGearUndefined;
    BevelCalcCircular(g, 0);
    // Ratio 2 and 52 teeth at 35° give about 0.154.
    EXPECT_DOUBLE_EQ(g[13], 2 * (1 - 1 / 4.0) * std::sqrt(std::pow(std::cos(35 * kDeg), 3) / 52));
}

TEST_F(BevelGeom, CircularVariantBSawTests) {
    Circular(1);
    const double k = 2 * 1.2 * std::tan(20 * kDeg);
    // x_tau = 0 and W2_f - W2 = 0.05 m_n: the root height absorbs the difference.
    const double mn = 1.8 / (kPi / 2 - k) * 1.0;  // W2_f equals W2 exactly for this module
    g[kGeoMn] = mn;
    BevelCalcCircular(g, 0);
    // With the module 2.5815 both widths are 1.8, so g[78] turns to 1 and the module stays as
    // given.
    EXPECT_NEAR(g[76] - g[77], 0.0, 1e-12);
    EXPECT_EQ(g[78], 1.0);
    EXPECT_NEAR(g[80], 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(g[74], mn);

    // x_tau = 0.1 with m_n below 2: neither the module nor the thickness is corrected.
    SetBevelGeomDefaults(g);
    Circular(1);
    g[kGeoMn] = 1.5;
    g[kGeoXTau1] = 0.1;
    g[kGeoXTau2] = -0.1;
    BevelCalcCircular(g, 0);
    EXPECT_EQ(g[79], 0.0);
    EXPECT_DOUBLE_EQ(g[74], 1.5);
    EXPECT_DOUBLE_EQ(g[15], 0.1);
}

TEST_F(BevelGeom, CircularVariantAWithAndWithoutParent) {
    Circular(1);
    g[kGeoMn] = kGearUndefined;
    g[kGeoMte] = 3.5;
    BevelCalcCircular(g, 0);
    EXPECT_DOUBLE_EQ(g[82], 3.5);
    EXPECT_DOUBLE_EQ(g[2], 0.5 * g[1] * 3.5);
    EXPECT_NEAR(g[81], g[2] - g[3], 1e-12);
    EXPECT_TRUE(std::isfinite(g[74]));
    // The computed coefficient is rounded to hundredths.
    EXPECT_EQ(std::round(g[15] * 100), g[15] * 100);

    SetBevelGeomDefaults(g);
    Circular(1);
    g[kGeoMn] = kGearUndefined;
    g[kGeoMte] = 3.5;
    // Setting the id alone is enough: the chain then keeps the given angle and coefficient instead
    // of computing its own.
    g.parent = trmWorkID(1, 2);
    BevelCalcCircular(g, 0);
    EXPECT_DOUBLE_EQ(g[15], 0.0);
    EXPECT_DOUBLE_EQ(g[85], g[kGeoBetaN]);
    EXPECT_DOUBLE_EQ(g[88], 1.0);
    EXPECT_EQ(g[87], 1.0);
}

TEST_F(BevelGeom, CircularFormsIIAndIII) {
    Circular(0);
    g[kGeoCogForm] = 4;
    BevelCalcCircular(g, 0);
    // With these four angles at zero, g[28] equals the cone angle g[9].
    for (int id : {24, 25, 26, 27})
        EXPECT_EQ(g[id], 0.0);
    EXPECT_DOUBLE_EQ(g[17], g[101]);
    EXPECT_DOUBLE_EQ(g[28], g[9]);

    SetBevelGeomDefaults(g);
    Circular(0);
    g[kGeoCogForm] = 2;
    g[kGeoBetaN] = 0;
    BevelCalcCircular(g, 0);
    // 900 · π / 10800 is 15° in radians; the small addend allows for rounding.
    EXPECT_LE(g[93], 900 * kPi / 10800 + 1e-15);
    EXPECT_NEAR(g[24] + g[25], g[93], 1e-15);

    // A restart from a changed root angle sum splits the new sum.
    g[93] = 0.01;
    BevelCalcCircular(g, 93);
    EXPECT_NEAR(g[24] + g[25], 0.01, 1e-15);
}

}  // namespace
