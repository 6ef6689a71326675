// The assembled bend dialog driven as a user drives it: the type menu, a typed trim solved into
// the other angles, the lock mark released, a radius clamped and fixed, OK refused while the
// diameter is red, Esc leaving a value alone, the bend built from the dialog, and its pictures.
#include <cmath>
#include <string>

#include "bendassydlg.h"
#include "fit_test_support.h"
#include "resource.h"
#include "trmtest/dialogscript.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/resource.h"

namespace {

constexpr double kDeg = M_PI / 180;

INT Rows(HWND dialog) {
    return static_cast<INT>(SendMessageW(GetDlgItem(dialog, IDC_PF_LIST), LVM_GETITEMCOUNT, 0, 0));
}

bool OkEnabled(HWND dialog) {
    return IsWindowEnabled(GetDlgItem(dialog, IDOK));
}

class BendDialogTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3;
        settings.minSegmentLength = 5;
    }
    // A 90 degree corner of a 57x3 pipeline with legs of 400.
    static AssembledBendSettings Corner(INT type, INT sections) {
        AssembledBendSettings b;
        b.bendType = type;
        b.sectionCount = sections;
        b.overallAngle = M_PI / 2;
        b.outerDiameter = b.tubeDiameter = b.radiusMin = 57;
        b.wallThickness = b.tubeWallThickness = 3;
        b.bendRadius = 85.5;
        b.radiusMax = 395;
        return b;
    }
    // Runs the dialog modal on the record with the steps; the record as the dialog left it.
    AssembledBendSettings Run(const AssembledBendSettings& start, const std::vector<trm::test::DialogStep>& steps,
                              INT expected) {
        AssembledBendDialog dialog;
        dialog.SetParameters(start, true);
        trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, steps);
        EXPECT_EQ(dialog.Run(nullptr, nullptr), expected);
        AssembledBendSettings out;
        dialog.GetParameters(out);
        return out;
    }
};

// Custom rows, two sections: type, count, overall angle, radius, diameter, wall, trim 1,
// section angles 1 and 2, trim 2, section lengths 1 and 2, sub-assembly name.
constexpr INT kRowRadiusIndex = 3;
constexpr INT kRowDiameterIndex = 4;
constexpr INT kRowSection1Index = 7;

TEST_F(BendDialogTest, TypeMenuTypedTrimAndLockMark) {
    const AssembledBendSettings b = Run(Corner(kBendStandard, -1),
                                        {[](HWND d) { EXPECT_EQ(Rows(d), 11); },  // no trim rows
                                         "cell 1291 0 3", "menu 2",
                                         [](HWND d) { EXPECT_EQ(Rows(d), 13); },
                                         "cell 1291 6 3", "set 1293 \"10\"", "key enter",
                                         "cell 1291 6 2",  // the lock mark releases trim 1
                                         "click ok"},
                                        1);
    EXPECT_EQ(b.bendType, kBendCustom);
    ASSERT_EQ(b.sectionCount, 2);
    EXPECT_NEAR(b.trimAngle1, 10 * kDeg, 1e-9);
    EXPECT_NEAR(b.trimAngle2, 10 * kDeg, 1e-9);
    EXPECT_NEAR(b.sections.GetData()[0].angle, 35 * kDeg, 1e-9);
    EXPECT_NEAR(b.sections.GetData()[1].angle, 35 * kDeg, 1e-9);
    EXPECT_EQ(b.lockFlags & kBendLockTrim1, 0);
}

TEST_F(BendDialogTest, RedDiameterRefusesOkAndEscLeavesTheValue) {
    const std::string row = std::to_string(kRowDiameterIndex), section = std::to_string(kRowSection1Index);
    const AssembledBendSettings b =
        Run(Corner(kBendCustom, 2),
            {"cell 1291 " + row + " 3", "set 1293 \"40\"", "key enter",
             [](HWND d) { EXPECT_FALSE(OkEnabled(d)); },  // a 40x3 ring misses the 57x3 tube
             "cell 1291 " + section + " 3", "set 1293 \"50\"", "key esc",
             "cell 1291 " + row + " 3", "set 1293 \"57\"", "key enter",
             [](HWND d) { EXPECT_TRUE(OkEnabled(d)); },
             "cell 1291 " + std::to_string(kRowRadiusIndex) + " 3", "set 1293 \"1000\"", "key enter",
             "click ok"},
            1);
    EXPECT_EQ(trm::ToUtf8(b.subAssemblyName.GetString()), "Bend 57x3");
    EXPECT_NEAR(b.sections.GetData()[0].angle, 30 * kDeg, 1e-9);
    EXPECT_EQ(b.bendRadius, 395);  // clamped to radiusMax and fixed
    EXPECT_NE(b.lockFlags & kBendLockRadius, 0);
}

TEST_F(BendDialogTest, TheUsersBendIsBuiltAndCancelBuildsNothing) {
    const INT start = Point(0, 0), corner = Point(400, 0), end = Point(400, 400);
    Line(start, corner);
    Line(corner, end);
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"click cancel"});
    EXPECT_FALSE(Command().BuildAssembledBend(corner, nullptr, nullptr, false));
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"click ok"});
    ASSERT_TRUE(Command().BuildAssembledBend(corner, nullptr, nullptr, false));
    AssembledBendSettings bend;
    ASSERT_TRUE(Route().GetAssembledBend(corner, bend));
    EXPECT_EQ(bend.bendType, kBendStandard);  // the seed list has a 90 degree bend
    EXPECT_EQ(bend.sectionCount, 2);
}

TEST_F(BendDialogTest, ShowsInEnglishAndRussian) {
    const struct {
        LANGID language;
        const char* name;
        const char* caption;
    } languages[] = {{0x0409, "bendassydlg_en", "Assembled welded bend"},
                     {0x0419, "bendassydlg_ru", "Сварной секционный отвод"}};
    for (const auto& l : languages) {
        trm::SetUiLanguage(l.language);
        Run(Corner(kBendCustom, 3),
            {[&](HWND d) {
                 WCHAR caption[128] = {};
                 GetWindowTextW(d, caption, 128);
                 EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                 trm::test::ExpectDialogPicture(d, l.name);
             },
             "click cancel"},
            2);
    }
}

}  // namespace
