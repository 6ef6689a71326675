// Gear formula library, accuracy grades and tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/gearaccuracy.h"
#include "engine/gearformulas.h"
#include "win/text.h"

namespace {

// Angles go to the formulas in radians, so degrees written in a test are multiplied by this first.
constexpr double kDeg = std::numbers::pi / 180.0;

// Turns wide text into a narrow string, so that expectations can be plain literals and a mismatch
// prints readably.
std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

// A value between two members of a series goes to the closer one, and a value beyond an end goes
// to that end. 1.1 is 0.1 from 1.0 and 0.15 from 1.25, so it gives 1.0, while 1.125 lies midway
// and goes up. The midpoint of 1.302 and 1.441, 1.3715, likewise takes the upper index.
TEST(GearFormulas, SeriesRoundToTheirNeighbours) {
    EXPECT_DOUBLE_EQ(NearestStandardModule(1.125), 1.25);
    EXPECT_DOUBLE_EQ(NearestStandardModule(1.1), 1.0);
    EXPECT_DOUBLE_EQ(NearestStandardModule(0.3), 1.0);
    EXPECT_DOUBLE_EQ(NearestStandardModule(150), 100.0);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(0.225), 0.2);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(1.74317), 1.8);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(0.1), 0.2);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(25), 20.0);
    EXPECT_EQ(NearestRollerDiameterIndex(1.0), 0);
    EXPECT_EQ(NearestRollerDiameterIndex(1.4), 1);
    EXPECT_EQ(NearestRollerDiameterIndex((1.302 + 1.441) / 2), 1);
    EXPECT_EQ(NearestRollerDiameterIndex(30.0), 39);
}

// Minutes and seconds are left out when they are zero. The sign has to survive when the whole
// degrees are zero, as in -0°30'. Whole angles pass through radians and back, so a value a hair
// under 20 must still read 20° and not 19°59'59". In the last case the half second past 30 is not
// shown.
TEST(GearFormulas, AngleText) {
    TrmStringW text;
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, 35 * kDeg, 0)), "35°");
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, 35.5 * kDeg, 0)), "35°30'");
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, -0.5 * kDeg, 0)), "-0°30'");
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, 20 * kDeg, 0)), "20°");
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, (10 + 15.0 / 60 + 30.5 / 3600) * kDeg, 0)), "10°15'30\"");
}

// The round trip goes through tan(a) - a, which is very flat for small angles: its slope is
// tan²(a), about 0.041 at 0.2, so an error in the involute grows some 24 times in the angle. That
// is why the comparison allows 1e-7 and not exact equality.
TEST(GearFormulas, InvoluteAndItsBoundedInverse) {
    for (double a : {0.2, 0.35, 0.6, 1.0}) {
        EXPECT_NEAR(InverseInvolute(InvoluteFunction(a)), a, 1e-7);
    }
    // Input without a usable answer has to come back as NaN, which a caller can test for, and the
    // search must still end.
    EXPECT_TRUE(std::isnan(InverseInvolute(std::nan(""))));
    EXPECT_TRUE(std::isnan(InverseInvolute(-5.0)));
}

TEST(GearFormulas, LifeFactors) {
    EXPECT_DOUBLE_EQ(ContactLifeFactor(1e7, 1e7, true), 1.0);
    // The smaller ratio is 1/64, and 1/64 to the power 0.05 is about 0.812, so the floor of 0.75
    // does not act here.
    EXPECT_DOUBLE_EQ(ContactLifeFactor(1e6, 64e6, false), std::max(std::pow(1.0 / 64, 0.05), 0.75));
    // The ratio turned round is 64. To the power 0.05 it would give only about 1.23, so factors
    // above 1 follow a steeper rule, ending here at 1.8.
    EXPECT_DOUBLE_EQ(ContactLifeFactor(64e7, 1e7, false), 1.8);
    // The bending factor is held between 1 and 4: a ratio of 0.001 does not lower it under 1, and
    // one of 4e12 does not raise it past 4.
    EXPECT_DOUBLE_EQ(BendingLifeFactor(6, 1e6, 1e9), 1.0);
    EXPECT_DOUBLE_EQ(BendingLifeFactor(6, 4e12, 1.0), 4.0);
}

TEST(GearFormulas, BevelTeethAndCorrections) {
    // The arguments are the tooth kind, the pinion's teeth and the helix angle in radians. A
    // result of 0 means that the table has no gear for them, as with 11 straight teeth or an angle
    // of 50 degrees, so a caller must not take it for a tooth count.
    EXPECT_EQ(MinBevelGearTeeth(3, 12, 10 * kDeg), 30);
    EXPECT_EQ(MinBevelGearTeeth(3, 12, 50 * kDeg), 0);
    EXPECT_EQ(MinBevelGearTeeth(0, 11, 0), 0);
    EXPECT_EQ(MinBevelGearTeeth(0, 14, 0), 20);
    EXPECT_EQ(MinBevelGearTeeth(3, 10, 30 * kDeg), 32);
    // Both start at 0 so that the 1.0 found after the refused call proves that the outputs are
    // written even then. The later call also yields 1.0 and 1.0 but returns true, so only the
    // return value tells the two cases apart.
    double k1 = 0, k2 = 0;
    EXPECT_FALSE(BevelCorrectionCoefficients(k1, k2, 1.1, 10 * kDeg, 12));
    EXPECT_EQ(k1, 1.0);
    EXPECT_EQ(k2, 1.0);
    EXPECT_TRUE(BevelCorrectionCoefficients(k1, k2, 2.0, 35 * kDeg, 52));
    EXPECT_DOUBLE_EQ(k1, 1.0);
    EXPECT_DOUBLE_EQ(k2, 1.0);
    EXPECT_DOUBLE_EQ(BevelTangentialCorrection(0, 2.0, 0, true), 0.0);
    EXPECT_DOUBLE_EQ(BevelTangentialCorrection(0, 3.5, 0, true), 0.038);
    EXPECT_DOUBLE_EQ(BevelTangentialCorrection(3, 3.5, 35 * kDeg, false), 0.0);
}

TEST(GearFormulas, TablesClampOutOfRangeArguments) {
    EXPECT_DOUBLE_EQ(ContactRegimeFactor(-3), 0.5);
    EXPECT_DOUBLE_EQ(ContactRegimeFactor(9), 0.063);
    EXPECT_DOUBLE_EQ(BendingRegimeFactor(7, 6), 0.013);
    EXPECT_DOUBLE_EQ(PitchDeviationLimit(100, 2, 2), 4);
    EXPECT_DOUBLE_EQ(PitchDeviationLimit(500, 8, 14), 100);
    // With a width ratio of 0 only the constant term of the cubic is left, so the expected value
    // is that table coefficient itself.
    EXPECT_DOUBLE_EQ(ContactConcentrationFactor(20, 0.0, 300, 300), 1.0003431);
    double p1 = 0, p2 = 0;
    RecommendedWidthRatio(p1, p2, 40, 300, 300);
    EXPECT_EQ(p1, 0.0);
}

// One cell inside each table, away from its clamps, so that a shifted row or column shows.
TEST(GearFormulas, TablesAtAnInnerCell) {
    // Takes the coefficients from the highest power down. For K_Hbeta soft at 0.8 it gives about
    // 1.02447.
    const auto cubic = [](double c3, double c2, double c1, double c0, double x) {
        return ((c3 * x + c2) * x + c1) * x + c0;
    };
    // The expected values are spelled out as table entries and interpolation steps: x_tau is 0.07
    // + 0.01 * 0.5 = 0.075. Integer results are cast because braces refuse to narrow an int to a
    // double.
    const struct {
        const char* table;
        double value, expected;
    } cases[] = {
        {"mu_H", ContactRegimeFactor(2), 0.18},
        {"mu_F, q_F 6", BendingRegimeFactor(2, 6), 0.065},
        {"mu_F, other q_F", BendingRegimeFactor(3, 9), 0.016},
        {"bevel K_Hbeta hard, circular, roller", BevelContactConcentrationFactor(0.3, 3, 1, 1, 400, 400),
         cubic(-0.0530417, 0.1842315, 0.1576009, 1.0022756, 0.3)},
        {"bevel K_Hbeta soft, ball", BevelContactConcentrationFactor(0.3, 0, 2, 0, 300, 300),
         cubic(0.0651215, 0.0735477, 0.3173177, 1.0001412, 0.3)},
        {"bevel K_Fbeta", BevelBendingConcentrationFactor(0.3, 3, 2, 1, 400, 400),
         cubic(0.1069024, 0.0310245, 0.3382528, 0.9984949, 0.3)},
        {"K_Hbeta soft", ContactConcentrationFactor(5, 0.8, 300, 300),
         cubic(0.0146911, -0.0179335, 0.0364357, 0.9992738, 0.8)},
        {"K_Hbeta hard", ContactConcentrationFactor(3, 0.8, 400, 400),
         cubic(-0.0400707, 0.1750278, 0.0573566, 1.0002366, 0.8)},
        {"theta_H", BevelContactTypeFactor(3, 2, 600, 300), 1.13 + 0.13 * 2},
        {"theta_F", BevelBendingTypeFactor(3, 2, 600, 300), 0.85 + 0.043 * 2},
        {"degree by speed, spur", AccuracyDegreeBySpeed(false, 8), 7},
        {"degree by speed, helical", AccuracyDegreeBySpeed(true, 15), 7},
        {"bevel degree by speed", BevelAccuracyDegreeBySpeed(true, 6), 8},
        {"delta, hard modified", ToothKindDeltaFactor(0, true, 400, 400), 0.10},
        {"g_0", PitchErrorFactorG0(5, 7), 5.3},
        {"w_vmax", MaxSpecificDynamicForce(5, 8), 410},
        {"f_pt", PitchDeviationLimit(200, 4, 7), 20},
        {"K_Halpha", ContactLoadSharingFactor(8, 10, true), 0.008 * 10 + 1.052},
        {"modules", NearestStandardModule(6.9), 6},
        {"cutter widths", RoundCutterSawSetting(2.45), 2.6},
        {"roller diameters", static_cast<double>(NearestRollerDiameterIndex(5.2)), 24},
        {"minimum gear teeth", static_cast<double>(MinBevelGearTeeth(3, 13, 20 * kDeg)), 24},
        {"x_tau", BevelTangentialCorrection(3, 3.0, 20 * kDeg, true), 0.07 + 0.01 * 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-12) << c.table;

    double k1 = 0, k2 = 0;
    // The two coefficients differ here, so swapped outputs would show.
    EXPECT_TRUE(BevelCorrectionCoefficients(k1, k2, 2.0, 20 * kDeg, 15));  // row 9, u band 3
    EXPECT_DOUBLE_EQ(k1, 0.8);
    EXPECT_DOUBLE_EQ(k2, 0.9);
    double psi1 = 0, psi2 = 0;
    RecommendedWidthRatio(psi1, psi2, 3, 300, 300);
    EXPECT_DOUBLE_EQ(psi1, 0.55);
    EXPECT_DOUBLE_EQ(psi2, 0.8);
    RecommendedWidthRatio(psi1, psi2, 4, 400, 400);
    EXPECT_DOUBLE_EQ(psi1, 0.8);
    EXPECT_DOUBLE_EQ(psi2, 1.25);

    // The runout tables part from each other at degree 9.
    const AccuracyGrade grade{9, 9, 9, u'C', u'c'};
    // At the same module and diameter the cylindrical runout is 100 and the bevel one 90, so using
    // the wrong table would show.
    EXPECT_DOUBLE_EQ(RadialRunoutTolerance(grade, 5, 200), 100);
    double t = 0;
    EXPECT_EQ(BevelChordThicknessTolerance(t, grade, 5, 200), 0);  // bevel F_r 90: limit 100
    EXPECT_DOUBLE_EQ(t, 0.140);
    double e = 0;
    const AccuracyGrade eighth{8, 8, 8, u'C', u'c'};
    EXPECT_EQ(BevelChordThicknessDeviation(e, eighth, 5, 200, 30 * kDeg), 0);
    // The base deviation 32 times the grade's factor 3.0, divided by 1000: 0.096.
    EXPECT_DOUBLE_EQ(e, 32 * 3.0 / 1000);
}

TEST(AccuracyGrade, TextForms) {
    AccuracyGrade grade;
    ASSERT_TRUE(ParseAccuracyGrade(u"7-8-9-Ab", grade));
    EXPECT_EQ(grade.kinematic, 7);
    EXPECT_EQ(grade.smoothness, 8);
    EXPECT_EQ(grade.contact, 9);
    EXPECT_EQ(grade.mating, u'A');
    EXPECT_EQ(grade.tolerance, u'b');
    // A single degree fills all three, and a missing tolerance letter follows from the mating
    // letter, here b from B.
    ASSERT_TRUE(ParseAccuracyGrade(u"9-B", grade));
    EXPECT_EQ(grade.kinematic, 9);
    EXPECT_EQ(grade.contact, 9);
    EXPECT_EQ(grade.tolerance, u'b');
    ASSERT_TRUE(ParseAccuracyGrade(u"10-Ha", grade));
    EXPECT_EQ(grade.smoothness, 10);
    EXPECT_EQ(grade.tolerance, u'a');

    // A refused text must leave the grade as it was, so the values from 10-Ha are compared after
    // each attempt.
    const AccuracyGrade before = grade;
    for (LPCWSTR bad : {u"7-8-B", u"7-Bz", u"7-B7", u"-B", u"7B", u"123-B", u"7-Ab-", u"", u"7-8-9-"}) {
        EXPECT_FALSE(ParseAccuracyGrade(bad, grade)) << trm::ToUtf8(bad);
        EXPECT_EQ(grade.smoothness, before.smoothness);
        EXPECT_EQ(grade.tolerance, before.tolerance);
    }

    TrmStringW text;
    // Formatting reverses the short forms: equal degrees are written once, and the tolerance
    // letter is dropped where the mating letter implies it. E implies h, so 9-E has no second
    // letter, while A with b needs both.
    EXPECT_EQ(Utf8(FormatAccuracyGrade(text, AccuracyGrade{7, 7, 7, u'B', u'b'})), "7-B");
    EXPECT_EQ(Utf8(FormatAccuracyGrade(text, AccuracyGrade{7, 8, 9, u'A', u'b'})), "7-8-9-Ab");
    EXPECT_EQ(Utf8(FormatAccuracyGrade(text, AccuracyGrade{9, 9, 9, u'E', u'h'})), "9-E");
}

TEST(AccuracyGrade, BevelThicknessTolerances) {
    AccuracyGrade grade;  // 9-B
    double e = 0;
    EXPECT_EQ(BevelChordThicknessDeviation(e, grade, 2.5, 100, 20 * kDeg), 0);
    EXPECT_DOUBLE_EQ(e, 20 * 4.6 / 1000);
    // Each refusal has its own code: -1 for the module, -2 for the diameter, -3 for the cone angle
    // and -4 for a grade without an entry. The angle 0.1 is in radians, about 5.7 degrees.
    EXPECT_EQ(BevelChordThicknessDeviation(e, grade, 12, 100, 0.1), -1);
    EXPECT_EQ(BevelChordThicknessDeviation(e, grade, 2, 900, 0.1), -2);
    EXPECT_EQ(BevelChordThicknessDeviation(e, grade, 2, 100, 50 * kDeg), -3);
    ASSERT_TRUE(ParseAccuracyGrade(u"8-H", grade));
    EXPECT_EQ(BevelChordThicknessDeviation(e, grade, 2, 100, 0.1), -4);
    ASSERT_TRUE(ParseAccuracyGrade(u"9-B", grade));
    double t = 0;
    EXPECT_EQ(BevelChordThicknessTolerance(t, grade, 2.5, 100), 0);  // F_r 56: limit 60
    EXPECT_DOUBLE_EQ(t, 0.120);
    EXPECT_EQ(BevelChordThicknessTolerance(t, grade, 0.5, 100), -1);
}

TEST(AccuracyGrade, CylindricalTolerancesMatchTheStandardsFirstAndLastRows) {
    AccuracyGrade grade;
    ASSERT_TRUE(ParseAccuracyGrade(u"4-H", grade));
    EXPECT_DOUBLE_EQ(RadialRunoutTolerance(grade, 2, 50), 10);
    double eCs = 0, tC = 0;
    // F_r is at least 10, past T_c's first row (up to 8): its T_c row is a reconstructed one.
    ConstantChordDeviations(eCs, tC, grade, 2, 50);
    EXPECT_DOUBLE_EQ(eCs, 0.009);
    ConstantChordDeviations(eCs, tC, grade, 2, 700);
    EXPECT_DOUBLE_EQ(eCs, 0.022);
    double eWs = 0, tW = 0, eWms = 0, tWm = 0;
    CommonNormalDeviations(eWs, tW, eWms, tWm, grade, 2, 50);
    EXPECT_DOUBLE_EQ(eWs, 0.008);
    EXPECT_DOUBLE_EQ(tW, 0.003);  // F_r 10 is below the fourth bound, 12
    EXPECT_DOUBLE_EQ(tWm, 0.018);
    EXPECT_DOUBLE_EQ(eWms, 0.025);

    // Either text will do, since the tolerance letter is set directly afterwards. What matters is
    // degree 11 with mating A.
    ASSERT_TRUE(ParseAccuracyGrade(u"11-Ax", grade) || ParseAccuracyGrade(u"11-Aa", grade));
    grade.tolerance = u'x';
    ConstantChordDeviations(eCs, tC, grade, 8, 900);  // F_r 200, beyond every diameter
    EXPECT_DOUBLE_EQ(eCs, 0.600);
    EXPECT_DOUBLE_EQ(tC, 0.800);
    CommonNormalDeviations(eWs, tW, eWms, tWm, grade, 8, 900);
    EXPECT_DOUBLE_EQ(eWs, 0.550);
    EXPECT_DOUBLE_EQ(tW, 0.045);
    // An unlisted mating letter still gets a value, so the 0.550 of the call before does not
    // linger.
    grade.mating = u'Q';
    CommonNormalDeviations(eWs, tW, eWms, tWm, grade, 8, 50);
    EXPECT_DOUBLE_EQ(eWs, 0.200);
}

}  // namespace
