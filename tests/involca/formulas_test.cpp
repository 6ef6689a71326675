// Gear formula library, accuracy grades and tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gearaccuracy.h"
#include "gearformulas.h"
#include "win/text.h"

namespace {

// The library takes angles in radians; the tests write them in degrees and multiply by this.
constexpr double kDeg = std::numbers::pi / 180.0;

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

TEST(GearFormulas, SeriesRoundToTheirNeighbours) {
    // 1.125 lies exactly between 1 and 1.25 and goes to the larger; 1.1 is nearer to 1. Arguments
    // beyond the series get its end values, so 0.3 gives 1 and 150 gives 100.
    EXPECT_DOUBLE_EQ(NearestStandardModule(1.125), 1.25);
    EXPECT_DOUBLE_EQ(NearestStandardModule(1.1), 1.0);
    EXPECT_DOUBLE_EQ(NearestStandardModule(0.3), 1.0);
    EXPECT_DOUBLE_EQ(NearestStandardModule(150), 100.0);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(0.225), 0.2);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(1.74317), 1.8);
    // Outside the series the setting is held at its ends: 0.1 is raised to 0.2 and 25 lowered to
    // 20.
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(0.1), 0.2);
    EXPECT_DOUBLE_EQ(RoundCutterSawSetting(25), 20.0);
    EXPECT_EQ(NearestRollerDiameterIndex(1.0), 0);
    EXPECT_EQ(NearestRollerDiameterIndex(1.4), 1);
    // The midpoint of two neighbouring diameters, 1.3715, goes to the larger one, index 1.
    EXPECT_EQ(NearestRollerDiameterIndex((1.302 + 1.441) / 2), 1);
    EXPECT_EQ(NearestRollerDiameterIndex(30.0), 39);
}

TEST(GearFormulas, AngleText) {
    TrmStringW text;
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, 35 * kDeg, 0)), "35°");
    // Parts that are zero at the end are left out, so 35 degrees has no minutes and 35.5 degrees
    // no seconds.
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, 35.5 * kDeg, 0)), "35°30'");
    // The sign has to survive although the degrees are 0; taken from the whole degrees alone it
    // would be lost.
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, -0.5 * kDeg, 0)), "-0°30'");
    // Going to radians and back can land a hair below 20, where plain truncation would print 19
    // degrees and 59 minutes.
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, 20 * kDeg, 0)), "20°");
    EXPECT_EQ(Utf8(FormatAngleDegMinSec(text, (10 + 15.0 / 60 + 30.5 / 3600) * kDeg, 0)), "10°15'30\"");
}

TEST(GearFormulas, InvoluteAndItsBoundedInverse) {
    for (double a : {0.2, 0.35, 0.6, 1.0}) {
        // The involute of an angle is its tangent less the angle, which has no closed inverse, so
        // the round trip is checked to a tolerance and not for equality.
        EXPECT_NEAR(InverseInvolute(InvoluteFunction(a)), a, 1e-7);
    }
    EXPECT_TRUE(std::isnan(InverseInvolute(std::nan(""))));
    // No pressure angle has the involute -5. The answer is NaN, and the search for it has to end.
    EXPECT_TRUE(std::isnan(InverseInvolute(-5.0)));
}

TEST(GearFormulas, LifeFactors) {
    EXPECT_DOUBLE_EQ(ContactLifeFactor(1e7, 1e7, true), 1.0);
    // The ratio is 1/64, and its power 0.05 is about 0.812. That is above the floor of 0.75, so
    // the power decides here and not the floor.
    EXPECT_DOUBLE_EQ(ContactLifeFactor(1e6, 64e6, false), std::max(std::pow(1.0 / 64, 0.05), 0.75));
    EXPECT_DOUBLE_EQ(ContactLifeFactor(64e7, 1e7, false), 1.8);
    // A ratio of 1e6 to 1e9 is below one, yet the factor does not fall under 1. The huge ratio in
    // the next check gives no more than 4.
    EXPECT_DOUBLE_EQ(BendingLifeFactor(6, 1e6, 1e9), 1.0);
    EXPECT_DOUBLE_EQ(BendingLifeFactor(6, 4e12, 1.0), 4.0);
}

TEST(GearFormulas, BevelTeethAndCorrections) {
    EXPECT_EQ(MinBevelGearTeeth(3, 12, 10 * kDeg), 30);
    // Zero is an answer callers must tell apart from a tooth count: the same 3 and 12 that give 30
    // at 10 degrees give 0 at 50.
    EXPECT_EQ(MinBevelGearTeeth(3, 12, 50 * kDeg), 0);
    EXPECT_EQ(MinBevelGearTeeth(0, 11, 0), 0);
    EXPECT_EQ(MinBevelGearTeeth(0, 14, 0), 20);
    EXPECT_EQ(MinBevelGearTeeth(3, 10, 30 * kDeg), 32);
    double k1 = 0, k2 = 0;
    // The coefficients start at 0 to show that they are set to 1 even when the function answers
    // false. The call with 2.0 gives 1 and 1 as well, so only the return value separates the two
    // cases.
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
    EXPECT_DOUBLE_EQ(ContactConcentrationFactor(20, 0.0, 300, 300), 1.0003431);
    double p1 = 0, p2 = 0;
    RecommendedWidthRatio(p1, p2, 40, 300, 300);
    EXPECT_EQ(p1, 0.0);
}

TEST(AccuracyGrade, TextForms) {
    AccuracyGrade grade;
    ASSERT_TRUE(ParseAccuracyGrade(u"7-8-9-Ab", grade));
    EXPECT_EQ(grade.kinematic, 7);
    EXPECT_EQ(grade.smoothness, 8);
    EXPECT_EQ(grade.contact, 9);
    EXPECT_EQ(grade.mating, u'A');
    EXPECT_EQ(grade.tolerance, u'b');
    // A single number fills all three grades, and a missing tolerance letter is taken from the
    // mating: b for B. In the next text the letter is written out, so H gets a.
    ASSERT_TRUE(ParseAccuracyGrade(u"9-B", grade));
    EXPECT_EQ(grade.kinematic, 9);
    EXPECT_EQ(grade.contact, 9);
    EXPECT_EQ(grade.tolerance, u'b');
    ASSERT_TRUE(ParseAccuracyGrade(u"10-Ha", grade));
    EXPECT_EQ(grade.smoothness, 10);
    EXPECT_EQ(grade.tolerance, u'a');

    // A rejected text must leave the grade as it was, here 10 with tolerance a, so callers can
    // parse straight into a value they want to keep.
    const AccuracyGrade before = grade;
    for (LPCWSTR bad : {u"7-8-B", u"7-Bz", u"7-B7", u"-B", u"7B", u"123-B", u"7-Ab-", u"", u"7-8-9-"}) {
        EXPECT_FALSE(ParseAccuracyGrade(bad, grade)) << trm::ToUtf8(bad);
        EXPECT_EQ(grade.smoothness, before.smoothness);
        EXPECT_EQ(grade.tolerance, before.tolerance);
    }

    TrmStringW text;
    // The short form is the reverse of parsing: equal grades are written once, and the tolerance
    // is dropped when it is the mating's usual one, b for B but h for E.
    EXPECT_EQ(Utf8(FormatAccuracyGrade(text, AccuracyGrade{7, 7, 7, u'B', u'b'})), "7-B");
    EXPECT_EQ(Utf8(FormatAccuracyGrade(text, AccuracyGrade{7, 8, 9, u'A', u'b'})), "7-8-9-Ab");
    EXPECT_EQ(Utf8(FormatAccuracyGrade(text, AccuracyGrade{9, 9, 9, u'E', u'h'})), "9-E");
}

TEST(AccuracyGrade, BevelThicknessTolerances) {
    AccuracyGrade grade;  // 9-B
    double e = 0;
    EXPECT_EQ(BevelChordThicknessDeviation(e, grade, 2.5, 100, 20 * kDeg), 0);
    // 20 times 4.6 is 92 thousandths, so the result is 0.092.
    EXPECT_DOUBLE_EQ(e, 20 * 4.6 / 1000);
    // Each of these calls breaks one condition and has its own code: 12 gives -1, 900 gives -2, 50
    // degrees give -3, and the grade 8-H gives -4.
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
    ConstantChordDeviations(eCs, tC, grade, 2, 50);  // F_r 10
    EXPECT_DOUBLE_EQ(eCs, 0.009);
    EXPECT_DOUBLE_EQ(tC, 0.022);
    // Only the diameter changes, from 50 to 700, and the deviation grows from 0.009 to 0.022.
    ConstantChordDeviations(eCs, tC, grade, 2, 700);
    EXPECT_DOUBLE_EQ(eCs, 0.022);
    double eWs = 0, tW = 0, eWms = 0, tWm = 0;
    CommonNormalDeviations(eWs, tW, eWms, tWm, grade, 2, 50);
    EXPECT_DOUBLE_EQ(eWs, 0.008);
    EXPECT_DOUBLE_EQ(tW, 0.003);  // F_r 10 is below the fourth bound, 12
    EXPECT_DOUBLE_EQ(tWm, 0.018);
    EXPECT_DOUBLE_EQ(eWms, 0.025);

    // The second text is tried only if the parser refuses the first. Setting the letter by hand
    // afterwards makes the tolerance x in both cases.
    ASSERT_TRUE(ParseAccuracyGrade(u"11-Ax", grade) || ParseAccuracyGrade(u"11-Aa", grade));
    grade.tolerance = u'x';
    ConstantChordDeviations(eCs, tC, grade, 8, 900);  // F_r 200, beyond every diameter
    EXPECT_DOUBLE_EQ(eCs, 0.600);
    EXPECT_DOUBLE_EQ(tC, 0.800);
    CommonNormalDeviations(eWs, tW, eWms, tWm, grade, 8, 900);
    EXPECT_DOUBLE_EQ(eWs, 0.550);
    EXPECT_DOUBLE_EQ(tW, 0.045);
    // The letter Q is set directly, past the parser, to see that the lookup still gives a definite
    // value.
    grade.mating = u'Q';
    CommonNormalDeviations(eWs, tW, eWms, tWm, grade, 8, 50);
    EXPECT_DOUBLE_EQ(eWs, 0.200);
}

}  // namespace
