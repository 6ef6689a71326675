// Assembled welded bend computations: the default splits of the overall angle, the sections'
// geometry, the angle solver's candidates and fallback, the checks and the radius search.
#include <cmath>
#include <vector>

#include "fittings/bendassydlg.h"
#include "trmtest/fixture.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/resourcetable.h"

// Checks the bend arithmetic of AssembledBendDialog without ever running the dialog as a window. A
// test loads a record with SetParameters, may change it through the reference that Settings()
// returns, and reads the outcome from Settings() and Checks(). With true as second argument
// SetParameters works out the angles, sections and radius itself; with false the given angles
// stay, and the test calls the steps it needs. Those steps have an order: SolveAngles settles the
// angles, ComputeSections turns them into geometry, and CheckBend or FitRadius then judges that
// geometry.
extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

using BendCalc = AssembledBendDialog;

class BendCalcTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Static, so that the address handed over as the module's anchor stays valid after SetUp
        // returns.
        static const char anchor = 0;
        trm::RegisterPlatformModule(u"TrmPipe.dll", &anchor, {});
        trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
    }
    // A 57x3 pipeline corner of `degrees` with legs long enough for any radius up to 1000.
    static AssembledBendSettings Corner(INT type, INT sections, double degrees) {
        AssembledBendSettings b;
        b.bendType = type;
        b.sectionCount = sections;
        b.overallAngle = degrees * kDeg;
        b.outerDiameter = b.tubeDiameter = b.radiusMin = 57;
        b.wallThickness = b.tubeWallThickness = 3;
        b.bendRadius = 1.5 * 57;
        b.radiusMax = 1000;
        return b;
    }
    // The trims and sections in degrees: a1, p1..pn, a2.
    static std::vector<double> Angles(const AssembledBendSettings& b) {
        // The result has sectionCount + 2 entries, so a trimming with no sections gives just the
        // two trims. The sections array must already hold sectionCount elements.
        std::vector<double> out{b.trimAngle1 / kDeg};
        for (INT i = 0; i < b.sectionCount; ++i)
            out.push_back(b.sections.GetData()[i].angle / kDeg);
        out.push_back(b.trimAngle2 / kDeg);
        return out;
    }
    static void ExpectAngles(const AssembledBendSettings& b, const std::vector<double>& expected) {
        const std::vector<double> got = Angles(b);
        // A wrong count leaves this helper before the loop can read past the shorter vector; the
        // calling test still goes on.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-6) << "angle " << i;
    }
    // Types a value into an angle row as the dialog does: set, fix, solve, recompute.
    static void TypeAngle(BendCalc& calc, INT row, double degrees) {
        // A reference into the dialog's own record, so the value and its lock are in place before
        // the solver runs.
        AssembledBendSettings& b = calc.Settings();
        if (row == kBendRowTrim1) {
            b.trimAngle1 = degrees * kDeg;
            b.lockFlags |= kBendLockTrim1;
        } else if (row == kBendRowTrim2) {
            b.trimAngle2 = degrees * kDeg;
            b.lockFlags |= kBendLockTrim2;
        } else {
            b.sections.ElementAt(row - kBendRowSection1).angle = degrees * kDeg;
            // The sections' lock bits follow one another: row kBendRowSection1 + 1 is index 1 and
            // takes the bit one place above kBendLockSection1. Locks are added and never cleared
            // here, so angles typed earlier stay fixed.
            b.lockFlags |= kBendLockSection1 << (row - kBendRowSection1);
        }
        // The solver is told which row was typed. The geometry must follow the solved angles, and
        // the radius is fitted last because section lengths depend on both.
        calc.SolveAngles(row);
        calc.ComputeSections();
        calc.FitRadius();
    }
};

// A trimming halves the angle. A custom bend of n sections gives each section θ/(n+1) and each
// trim half of that: 90 with n = 2 gives 30 and 15. A standard bend has no trims, inner sections
// of θ/(n-1) and end sections of half that: 120 with n = 4 gives 40 and 20.
TEST_F(BendCalcTest, DefaultSplitsByTypeAndSectionCount) {
    const struct {
        INT type, sections;
        double theta;
        std::vector<double> angles;
    } cases[] = {
        {kBendTrimming, 0, 90, {45, 45}},
        {kBendCustom, 1, 90, {22.5, 45, 22.5}},
        {kBendCustom, 2, 90, {15, 30, 30, 15}},
        {kBendCustom, 3, 90, {11.25, 22.5, 22.5, 22.5, 11.25}},
        {kBendCustom, 4, 90, {9, 18, 18, 18, 18, 9}},
        {kBendStandard, 2, 90, {0, 45, 45, 0}},
        {kBendStandard, 3, 90, {0, 22.5, 45, 22.5, 0}},
        {kBendStandard, 4, 120, {0, 20, 40, 40, 20, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", n " << c.sections);
        BendCalc calc;
        calc.SetParameters(Corner(c.type, c.sections, c.theta), true);
        ExpectAngles(calc.Settings(), c.angles);
        EXPECT_EQ(calc.Settings().sections.GetSize(), c.sections);
    }
}

// The seed database holds std90x2, std90x3, std45x2 and std60x3.
TEST_F(BendCalcTest, StandardBendListGivesTheSectionCount) {
    BendCalc calc;
    // A count of -1 accepts any count and yields the first entry with the angle; a given count
    // must match too, otherwise the result is -1.
    EXPECT_EQ(calc.FindStandardBend(90 * kDeg, -1), 0);
    EXPECT_EQ(calc.FindStandardBend(90 * kDeg, 3), 1);
    EXPECT_EQ(calc.FindStandardBend(60 * kDeg, 2), -1);
    double angle = -1;
    INT sections = -1;
    ASSERT_TRUE(calc.GetStandardBend(2, angle, sections));
    EXPECT_NEAR(angle, 45 * kDeg, 1e-12);
    EXPECT_EQ(sections, 2);
    // Four entries make 3 the last index. A failed lookup leaves the outputs as they were, hence
    // the 45 degrees still expected below.
    EXPECT_FALSE(calc.GetStandardBend(4, angle, sections));
    EXPECT_NEAR(angle, 45 * kDeg, 1e-12);

    calc.SetParameters(Corner(kBendStandard, -1, 90), true);
    EXPECT_EQ(calc.Settings().bendType, kBendStandard);
    ExpectAngles(calc.Settings(), {0, 45, 45, 0});
    // No entry for the angle: the bend becomes a trimming of tubes.
    calc.SetParameters(Corner(kBendStandard, -1, 30), true);
    EXPECT_EQ(calc.Settings().bendType, kBendTrimming);
    ExpectAngles(calc.Settings(), {15, 15});
}

TEST_F(BendCalcTest, DesignationNamesDiameterAndWall) {
    BendCalc calc;
    calc.SetParameters(Corner(kBendCustom, 2, 90), true);
    EXPECT_EQ(trm::ToUtf8(calc.Settings().subAssemblyName.GetString()), "Bend 57x3");
    calc.Settings().outerDiameter = 76.5;
    // The name is built from the diameter and wall when this is called, so it has to follow the
    // change of diameter.
    calc.UpdateDesignation();
    EXPECT_EQ(trm::ToUtf8(calc.Settings().subAssemblyName.GetString()), "Bend 76.5x3");
}

// Consistent splits give sections whose mitres meet, mirror images of each other from both ends.
TEST_F(BendCalcTest, ConsistentSectionsJoinSymmetrically) {
    for (const INT n : {1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        BendCalc calc;
        calc.SetParameters(Corner(kBendCustom, n, 90), true);
        const AssembledBendSettings& b = calc.Settings();
        EXPECT_TRUE(calc.Checks().ok);
        for (INT i = 0; i < n; ++i) {
            const BendPiece& piece = b.sections.GetData()[i];
            // With an odd n the middle section is its own mirror.
            const BendPiece& mirror = b.sections.GetData()[n - 1 - i];
            EXPECT_NEAR(piece.length, mirror.length, 1e-6);
            // The shortest section allowed is three walls, 3 × 3 = 9; the margin allows for a
            // radius found by search.
            EXPECT_GE(piece.length, 9 - 1e-4);
            EXPECT_EQ(piece.jointOk, 1);
            // Inner and outer sides sit a diameter apart at both planes.
            EXPECT_NEAR(piece.innerStart.distanceTo(piece.outerStart) * std::cos(piece.startCut), 57, 1e-6);
        }
        // The last outer end lies on the outgoing tube's mitre plane.
        const TmGePoint3d end = b.sections.GetData()[n - 1].outerEnd;
        // The bend's centre is the origin and angles are measured from the incoming side: for n =
        // 2 the last plane stands at 90 - 15 = 75 degrees.
        EXPECT_NEAR(std::atan2(end.y, end.x), b.overallAngle - b.trimAngle2, 1e-9);
    }
}

TEST_F(BendCalcTest, SolverKeepsFixedAnglesAndMakesThemAddUp) {
    struct Typed {
        INT row;
        double degrees;
    };
    // Entries are typed in order into one dialog, so their locks add up. In the asymmetric case 10
    // and 40 are both fixed, section 2 stays at 35 and trim 2 takes 90 - 10 - 40 - 35 = 5.
    const struct {
        const char* name;
        INT sections;
        std::vector<Typed> typed;
        std::vector<double> angles;
    } cases[] = {
        {"one section, trim 1", 1, {{kBendRowTrim1, 10}}, {10, 45, 35}},
        {"two sections, symmetric", 2, {{kBendRowTrim1, 10}}, {10, 35, 35, 10}},
        {"two sections, asymmetric", 2, {{kBendRowTrim1, 10}, {kBendRowSection1, 40}}, {10, 40, 35, 5}},
        {"three sections, equal trims", 3, {{kBendRowTrim1, 10}}, {10, 20, 25, 25, 10}},
        {"four sections, trim 2 dropped", 4, {{kBendRowSection1 + 1, 20}}, {12.5, 22.5, 20, 22.5, 12.5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BendCalc calc;
        calc.SetParameters(Corner(kBendCustom, c.sections, 90), true);
        for (const Typed& t : c.typed)
            TypeAngle(calc, t.row, t.degrees);
        ExpectAngles(calc.Settings(), c.angles);
        EXPECT_TRUE(calc.Checks().anglesOk);
    }
}

TEST_F(BendCalcTest, FallbackChangesOneFreeSectionOrNothing) {
    // One section fixed off θ/2: no candidate holds and the fallback's section is fixed.
    BendCalc one;
    one.SetParameters(Corner(kBendCustom, 1, 90), true);
    TypeAngle(one, kBendRowSection1, 50);
    TypeAngle(one, kBendRowTrim1, 10);
    // 10 + 50 + 22.5 is 82.5, which is 7.5 short of the overall angle, so the angle check has to
    // fail.
    ExpectAngles(one.Settings(), {10, 50, 22.5});
    EXPECT_FALSE(one.Checks().anglesOk);
    EXPECT_FALSE(one.Checks().ok);

    // Two sections: trim 2 typed with section 1 fixed; section 2 takes up the rest.
    BendCalc two;
    AssembledBendSettings b = Corner(kBendCustom, 2, 90);
    b.sections.SetSize(2);
    b.trimAngle1 = 15 * kDeg;
    b.trimAngle2 = 30 * kDeg;
    b.sections.ElementAt(0).angle = 50 * kDeg;
    b.sections.ElementAt(1).angle = 30 * kDeg;
    b.lockFlags = kBendLockTrim2 | kBendLockSection1;
    // False keeps these hand-made angles, which add up to 125 until the solver runs; true would
    // replace them with the default split.
    two.SetParameters(b, false);
    two.SolveAngles(kBendRowTrim2);
    // Section 2 gets 90 - 15 - 50 - 30 = -5. The solver stores it unclamped and leaves the refusal
    // to the checks, although the sum is now right.
    ExpectAngles(two.Settings(), {15, 50, -5, 30});
    two.ComputeSections();
    EXPECT_FALSE(two.CheckBend());
    EXPECT_FALSE(two.Checks().anglesOk);
}

TEST_F(BendCalcTest, ChecksFlagWhatBreaksItsRule) {
    // Each case spoils a passing 15, 30, 30, 15 bend and names the flag that must fall. Other
    // flags may fall too, since only the named one is read.
    const struct {
        const char* name;
        void (*change)(AssembledBendSettings&);
        BYTE BendChecks::*flag;
    } cases[] = {
        {"section below 1 degree",
         [](AssembledBendSettings& b) {
             // 0.5 + 59.5 keeps the sections' sum at 60, so only the one-degree minimum is broken.
             b.sections.ElementAt(0).angle = 0.5 * kDeg;
             b.sections.ElementAt(1).angle = 59.5 * kDeg;
         },
         &BendChecks::anglesOk},
        {"trim above the overall angle", [](AssembledBendSettings& b) { b.trimAngle1 = 91 * kDeg; },
         &BendChecks::anglesOk},
        {"radius out of range", [](AssembledBendSettings& b) { b.radiusMax = 80; }, &BendChecks::radiusOk},
        {"wall ring apart from the tube's", [](AssembledBendSettings& b) { b.outerDiameter = 45; },
         &BendChecks::diameterOk},
        {"sections built from both ends miss each other",
         [](AssembledBendSettings& b) {
             // 10 + 40 + 30 + 10 is still 90, so the angle sum holds and it is the unequal
             // sections that keep the mitres from meeting.
             b.trimAngle1 = b.trimAngle2 = 10 * kDeg;
             b.sections.ElementAt(0).angle = 40 * kDeg;
             b.sections.ElementAt(1).angle = 30 * kDeg;
         },
         &BendChecks::joinedOk},
        {"section longer than twice the radius", [](AssembledBendSettings& b) { b.bendRadius = 5; },
         &BendChecks::lengthsOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BendCalc calc;
        calc.SetParameters(Corner(kBendCustom, 2, 90), true);
        calc.Settings().lockFlags = kBendLockRadius;
        c.change(calc.Settings());
        // The change came after SetParameters had computed the sections, so they are computed
        // again before being judged.
        calc.ComputeSections();
        EXPECT_FALSE(calc.CheckBend());
        EXPECT_FALSE(calc.Checks().*c.flag);
    }
    BendCalc trimming;
    trimming.SetParameters(Corner(kBendTrimming, 0, 90), true);
    // A diameter of 1 would miss the tube's wall in a sectioned bend, but a trimming has no ring
    // to compare.
    trimming.Settings().outerDiameter = 1;
    EXPECT_TRUE(trimming.CheckBend());
}

TEST_F(BendCalcTest, RadiusGrowsToTheSmallestWithLongEnoughSections) {
    AssembledBendSettings b = Corner(kBendCustom, 4, 90);
    b.wallThickness = b.tubeWallThickness = 12;  // sections of 36 at least
    BendCalc calc;
    calc.SetParameters(b, true);
    const double found = calc.Settings().bendRadius;
    EXPECT_TRUE(calc.Checks().ok);
    EXPECT_GT(found, 1.5 * 57);

    // Fixed 0.01 below, the sections are too short and the radius stays.
    BendCalc below;
    // Takes over the solved angles as well, so the second dialog differs from the first only in
    // its lock and radius.
    calc.GetParameters(b);
    b.lockFlags = kBendLockRadius;
    b.bendRadius = found - 0.01;
    below.SetParameters(b, false);
    below.ComputeSections();
    below.FitRadius();
    EXPECT_EQ(below.Settings().bendRadius, found - 0.01);
    EXPECT_FALSE(below.Checks().lengthsOk);
    EXPECT_FALSE(below.Settings().sections.GetData()[0].lengthOk);
}

// When only radiusMax itself is long enough, no bisection step passes and the search must end
// on radiusMax rather than on a radius it never found.
TEST_F(BendCalcTest, RadiusSearchWithoutAPassingStepEndsOnRadiusMax) {
    AssembledBendSettings b = Corner(kBendCustom, 4, 90);
    b.wallThickness = b.tubeWallThickness = 12;
    // The smallest radius with long enough sections, to far better than the search's 0.01.
    double lo = 57, hi = 1000;
    // Bisection with hi on the passing side and lo on the failing one. The 943 wide range needs 34
    // halvings to get below 1e-7.
    while (hi - lo > 1e-7) {
        const double mid = (lo + hi) / 2;
        BendCalc probe;
        probe.SetParameters(b, true);
        // Set after SetParameters, which fits a radius of its own and would overwrite the one
        // being probed.
        probe.Settings().bendRadius = mid;
        probe.ComputeSections();
        probe.CheckBend();
        (probe.Checks().lengthsOk ? hi : lo) = mid;
    }
    const double threshold = hi;

    // The passing stretch is only 0.004 wide. Halving the 200.004 range fifteen times leaves
    // 0.0061, below the search's 0.01, and a midpoint that far under radiusMax is still too short.
    b.radiusMax = threshold + 0.004;
    b.radiusMin = threshold - 200;
    BendCalc calc;
    calc.SetParameters(b, true);
    // Compared exactly: the result must be radiusMax itself, not a midpoint close to it.
    EXPECT_EQ(calc.Settings().bendRadius, b.radiusMax);
    EXPECT_TRUE(calc.Checks().ok);
}

}  // namespace
