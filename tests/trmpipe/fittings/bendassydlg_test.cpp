// The assembled bend dialog driven as a user drives it: the type menu, a typed trim solved into
// the other angles, the lock mark released, a radius clamped and fixed, OK refused while the
// diameter is red, Esc leaving a value alone, the bend built from the dialog, and its pictures.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fittings/bendassydlg.h"
#include "fit_test_support.h"
#include "fittings/fitsettings.h"
#include "resource.h"
#include "trmtest/dialogpicture.h"
#include "trmtest/dialogscript.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "uxctl/uxctl.h"
#include "win/gdi.h"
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
             "cell 1291 " + std::to_string(kRowRadiusIndex) + " 3", "set 1293 \"395\"", "key enter",
             "click ok"},
            1);
    EXPECT_EQ(trm::ToUtf8(b.subAssemblyName.GetString()), "Bend 57x3");
    EXPECT_NEAR(b.sections.GetData()[0].angle, 30 * kDeg, 1e-9);
    EXPECT_EQ(b.bendRadius, 395);  // radiusMax, and fixed
    EXPECT_NE(b.lockFlags & kBendLockRadius, 0);
}

// A typed radius or angle that is no finite number is named to the person and the row keeps its
// value: no bend of a radius or angle that is no number reaches OK.
TEST_F(BendDialogTest, TextsThatAreNoFiniteNumberAreNamedAndTheValueStays) {
    std::vector<trm::test::DialogStep> steps;
    for (const INT row : {kRowRadiusIndex, kRowSection1Index})
        for (const char* typed : {"abc", "nan", "1e999"})
            steps.push_back("cell 1291 " + std::to_string(row) + " 3\nset 1293 \"" + typed +
                            "\"\nkey enter\nanswer \"not a finite number\" ok\n");
    steps.push_back([](HWND d) { EXPECT_TRUE(OkEnabled(d)); });
    steps.push_back("click ok");
    const AssembledBendSettings untouched = Run(Corner(kBendCustom, 2), {"click ok"}, 1);
    const AssembledBendSettings b = Run(Corner(kBendCustom, 2), steps, 1);
    EXPECT_EQ(b.bendRadius, untouched.bendRadius);
    EXPECT_EQ(b.sections.GetData()[0].angle, untouched.sections.GetData()[0].angle);
    EXPECT_EQ(b.lockFlags, untouched.lockFlags);
}

// A typed radius no bend at the corner can have is named to the person with the bound it breaks,
// and the radius keeps its value: one longer than the legs allow (395), a negative one, one
// shorter than the tube's diameter (57), a hexadecimal one.
TEST_F(BendDialogTest, RadiiTheBendCannotHaveAreNamedAndTheRadiusStays) {
    const std::string row = "cell 1291 " + std::to_string(kRowRadiusIndex) + " 3";
    const AssembledBendSettings untouched = Run(Corner(kBendCustom, 2), {"click ok"}, 1);
    std::vector<trm::test::DialogStep> steps;
    for (const auto& [typed, says] : std::vector<std::pair<std::string, std::string>>{
             {"1e9", R"(Assembled bend radius: the value \"1e9\" is not taken, for at most 395 fits here.)"},
             {"-37.5", R"(the value \"-37.5\" is not taken, for it may not be negative.)"},
             {"10", R"(the value \"10\" is not taken, for at least 57 is needed here.)"},
             {"0x100", "not a finite number"}})
        steps.push_back(row + "\nset 1293 \"" + typed + "\"\nkey enter\nanswer \"" + says + "\" ok\n");
    steps.push_back("click ok");
    const AssembledBendSettings b = Run(Corner(kBendCustom, 2), steps, 1);
    EXPECT_EQ(b.bendRadius, untouched.bendRadius);
    EXPECT_EQ(b.lockFlags, untouched.lockFlags);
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

// The row numbers up to the last and the headings show whole in both languages.
TEST_F(BendDialogTest, TheRowNumbersAndTheHeadingsShowWhole) {
    for (LANGID language : {0x0409, 0x0419}) {
        trm::SetUiLanguage(language);
        Run(Corner(kBendCustom, 2),
            {[&](HWND d) {
                 const HWND list = GetDlgItem(d, IDC_PF_LIST);
                 EXPECT_EQ(trm::test::CutHeadingFaults(list), std::vector<std::string>{}) << language;
                 const INT rows = static_cast<INT>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                 ASSERT_GE(rows, 10);
                 const std::u16string last = trm::FromUtf8(std::to_string(rows));
                 // The cell's text starts 3 pixels in and ends one short of its right edge.
                 const INT needs =
                     static_cast<INT>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(last.c_str()))) + 4;
                 EXPECT_LE(needs, static_cast<INT>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0))) << language;
             },
             "click cancel"},
            2);
    }
    trm::SetUiLanguage(0x0409);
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

// What a row's cells show in the list's picture: the fills of its caption cell, the lock icons
// drawn in its lock cell and the colour of the lock cell's left edge (none: flat).
struct RowPicture {
    std::vector<COLORREF> captionFills;
    std::vector<const trm::Image*> icons;
    std::vector<RECT> iconRects;
    COLORREF leftEdge = CLR_INVALID;
};

RowPicture PictureOfRow(HWND dialog, INT row) {
    const HWND list = GetDlgItem(dialog, IDC_PF_LIST);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RowPicture out;
    const trm::DisplayList* picture = trm::WindowPicture(list);
    EXPECT_NE(picture, nullptr);
    if (!picture)
        return out;
    RECT caption{}, lock{};
    GetListCellRect(list, row, 1, &caption);
    GetListCellRect(list, row, 2, &lock);
    const auto inside = [](const RECT& r, const RECT& cell) {
        return r.left >= cell.left && r.right <= cell.right && r.top >= cell.top && r.bottom <= cell.bottom;
    };
    for (const trm::DrawItem& item : *picture) {
        if (item.kind == trm::DrawItem::Kind::Fill && inside(item.rect, caption))
            out.captionFills.push_back(item.brushColor);
        const POINT centre{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
        if (item.kind == trm::DrawItem::Kind::Image && PtInRect(&lock, centre)) {
            out.icons.push_back(item.image.get());
            out.iconRects.push_back(item.rect);
        }
        if (item.kind == trm::DrawItem::Kind::Line && item.points.size() == 2 && item.points[0].x == lock.left + 1 &&
            item.points[1].x == lock.left + 1 && item.points[0].y > lock.top && item.points[0].y <= lock.bottom)
            out.leftEdge = item.penColor;
    }
    return out;
}

bool SameImage(const trm::Image* drawn, int common) {
    const trm::Image* expected = trm::ImageListImage(GetCommonImageList16x16(), common);
    return drawn && expected && drawn->width == expected->width && drawn->pixels == expected->pixels;
}

// The lock column shows the platform's lock icons: a fixed value as a pressed button with the
// closed lock moved one pixel, a free one flat with the open lock, raised while the mouse rests
// on it. The captions of the trims and sections are filled in their preview colours.
TEST_F(BendDialogTest, LockIconsAndLegendColoursAreDrawn) {
    constexpr INT kTrim1 = 6, kSection1 = 7, kSection2 = 8, kTrim2 = 9, kLength1 = 10;
    const std::string radius = std::to_string(kRowRadiusIndex);
    Run(Corner(kBendCustom, 2),
        {[&](HWND d) {
             const struct {
                 INT row;
                 COLORREF fill;
             } legend[] = {{kTrim1, 0x0000FF}, {kSection1, 0x00FFFF}, {kSection2, 0x00FF00}, {kTrim2, 0xFFFF00},
                           {kLength1, 0x00FFFF}, {kRowRadiusIndex, 0xFFFFFF}};
             for (const auto& l : legend) {
                 SCOPED_TRACE(l.row);
                 const RowPicture row = PictureOfRow(d, l.row);
                 ASSERT_FALSE(row.captionFills.empty());
                 EXPECT_EQ(row.captionFills.back(), l.fill);
             }
             const RowPicture free = PictureOfRow(d, kTrim1);
             ASSERT_EQ(free.icons.size(), 1u);
             EXPECT_TRUE(SameImage(free.icons[0], kCommonImageUnlocked));
             EXPECT_EQ(free.leftEdge, CLR_INVALID);
             EXPECT_TRUE(PictureOfRow(d, kLength1).icons.empty());
         },
         "cell 1291 " + radius + " 3", "set 1293 \"100\"", "key enter",
         [&](HWND d) {
             const RowPicture fixed = PictureOfRow(d, kRowRadiusIndex);
             ASSERT_EQ(fixed.icons.size(), 1u);
             EXPECT_TRUE(SameImage(fixed.icons[0], kCommonImageLocked));
             EXPECT_EQ(fixed.leftEdge, GetSysColor(COLOR_BTNSHADOW));
             RECT lock{};
             GetListCellRect(GetDlgItem(d, IDC_PF_LIST), kRowRadiusIndex, 2, &lock);
             EXPECT_EQ(fixed.iconRects[0].left, lock.left + (lock.right - lock.left - 16) / 2 + 1);
         },
         "hover 1291 " + std::to_string(kTrim1) + " 2",
         [&](HWND d) {
             const RowPicture hot = PictureOfRow(d, kTrim1);
             EXPECT_EQ(hot.leftEdge, GetSysColor(COLOR_BTNHIGHLIGHT));
             ASSERT_EQ(hot.icons.size(), 1u);
             EXPECT_TRUE(SameImage(hot.icons[0], kCommonImageUnlocked));
             trm::test::ExpectDialogPicture(d, "bendassydlg_locks");
         },
         "click cancel"},
        2);
}

}  // namespace
