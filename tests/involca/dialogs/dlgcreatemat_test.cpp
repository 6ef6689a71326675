// The recommended material values: the steel table's numbers with the hardness rows computed,
// and the dialog that shows them, fills its edits on request and writes them on OK.
#include <gtest/gtest.h>

#include "dialogs/dlgcreatemat.h"
#include "dialogs/dlgservices.h"
#include "involcatest.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "win/dialog.h"
#include "win/gdi.h"

namespace involca::test {
namespace {

GearMaterial Hardness(double surface, INT surfaceUnit, double core, INT coreUnit) {
    GearMaterial m;
    m.H_0 = surface;
    m.H_0U = surfaceUnit;
    m.H_K = core;
    m.H_KU = coreUnit;
    return m;
}

constexpr INT kHrc = 0;
constexpr INT kHb = 1;

TEST(RecommendMaterial, FollowsTheSteelTableAndTheHardness) {
    const RootTreatment shot;
    const struct {
        const char* name;
        GearMaterial material;
        int row;
        double sigFlimb;
        double sigFSt;
    } cases[] = {
        {"200 HB, annealed to martempered", Hardness(200, kHb, 0, kHrc), 9, 350, 1300},
        {"48 HRC is about 461.42 HB", Hardness(48, kHrc, 0, kHrc), 9, 810, 3000},
        {"core 30 HRC, nitrided with aluminium", Hardness(0, kHrc, 30, kHrc), 14, 650, 2000},
        {"core 300 HB is about 32.78 HRC", Hardness(0, kHrc, 300, kHb), 14, 680, 2000},
        {"carburized: from the table, hardness aside", Hardness(48, kHrc, 300, kHb), 0, 950, 2800},
    };
    for (const auto& c : cases) {
        const MaterialRecommendation values = RecommendMaterial(c.material, c.row, shot);
        EXPECT_EQ(values.SIG_Flimb, c.sigFlimb) << c.name;
        EXPECT_EQ(values.SIG_FSt, c.sigFSt) << c.name;
    }
}

TEST(RecommendMaterial, RootTreatmentChoosesTheCoefficientColumns) {
    const GearMaterial none;
    const struct {
        const char* name;
        int row;
        RootTreatment root;
        double yg;
        double ydLow;
        double ydHigh;
    } cases[] = {
        {"shot", 0, {false, false, true}, 0.6, 1, 1.05},
        {"shot after grinding, no burns", 0, {true, true, true}, 0.75, 1.1, 1.3},
        {"electric-chemical", 0, {false, false, false}, 0.6, 1, 1},
        {"electric-chemical after grinding", 0, {false, true, false}, 0.6, 1.2, 1.2},
        {"electric-chemical without its column: the shot columns", 7, {false, false, false}, 0.7, 1, 1},
    };
    for (const auto& c : cases) {
        const MaterialRecommendation values = RecommendMaterial(none, c.row, c.root);
        EXPECT_EQ(values.Y_g, c.yg) << c.name;
        EXPECT_EQ(values.Y_dLow, c.ydLow) << c.name;
        EXPECT_EQ(values.Y_dHigh, c.ydHigh) << c.name;
        EXPECT_EQ(values.S_F, 1.55) << c.name;
    }
}

class CreateMatDialog : public InvolcaTest {
protected:
    INT_PTR Run(GearMaterial& material) {
        InvolcaResourceScope resources;
        CdlgCreateMat dialog(&material, nullptr);
        return dialog.DoModal();
    }
};

// Opening shows the first steel of the first group; the edits hold the record's own values, so
// that OK without a change keeps them (an empty start would write zeros over the material).
TEST_F(CreateMatDialog, OkWithoutChangesKeepsTheRecordsValues) {
    GearMaterial material = Hardness(200, kHb, 30, kHrc);
    material.SIG_Flimb = 430;
    material.S_F = 1.7;
    material.SIG_FSt = 1590;
    PlayDialog(IDD_CREATEMAT, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_CM_REC_SIGFLIMB), "950");
            EXPECT_EQ(ItemText(dialog, IDC_CM_REC_YD), "1 - 1.05");
            EXPECT_EQ(ItemText(dialog, IDC_CM_SIGFLIMB), "430");
            EXPECT_EQ(ItemText(dialog, IDC_CM_YG), "1");
        },
        "click ok",
    });
    EXPECT_EQ(Run(material), IDOK);
    EXPECT_EQ(material.SIG_Flimb, 430);
    EXPECT_EQ(material.Y_g, 1);
    EXPECT_EQ(material.Y_d, 1);
    EXPECT_EQ(material.S_F, 1.7);
    EXPECT_EQ(material.SIG_FSt, 1590);
}

TEST_F(CreateMatDialog, AutomaticFillingCopiesTheRecommendationsIntoTheEdits) {
    GearMaterial material = Hardness(200, kHb, 30, kHrc);
    PlayDialog(IDD_CREATEMAT, {
        "choose 1387 2",  // annealed to martempered: its first row is the one computed from HB
        [](HWND dialog) {
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_CM_ROWS, LB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(ItemText(dialog, IDC_CM_REC_SIGFLIMB), "350");
            EXPECT_EQ(ItemText(dialog, IDC_CM_SIGFLIMB), "0");
        },
        "check 1395 on",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_CM_SIGFLIMB), "350");
            EXPECT_EQ(ItemText(dialog, IDC_CM_YD), "1.1");
            EXPECT_EQ(ItemText(dialog, IDC_CM_SIGFST), "1300");
        },
        "check 1395 off",
        "choose 1388 5",  // nitrided, with aluminium: from the core hardness
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_CM_REC_SIGFLIMB), "650");
            EXPECT_EQ(ItemText(dialog, IDC_CM_SIGFLIMB), "350");
        },
        "set 1394 \"1,8\"",
        "click ok",
    });
    EXPECT_EQ(Run(material), IDOK);
    EXPECT_EQ(material.SIG_Flimb, 350);
    EXPECT_EQ(material.Y_g, 1.1);
    EXPECT_EQ(material.Y_d, 1.1);
    EXPECT_EQ(material.S_F, 1.8);
    EXPECT_EQ(material.SIG_FSt, 1300);
}

// The carburized group has more steel rows than the list's box holds: the list shows its
// scroll bar, and the last row chosen is scrolled into sight and drawn whole above the box's
// bottom.
TEST_F(CreateMatDialog, AChosenRowBelowTheBoxIsScrolledIntoSight) {
    GearMaterial material = Hardness(200, kHb, 30, kHrc);
    PlayDialog(IDD_CREATEMAT, {
        "choose 1388 6",
        [](HWND dialog) {
            HWND rows = GetDlgItem(dialog, IDC_CM_ROWS);
            EXPECT_GT(SendMessageW(rows, LB_GETTOPINDEX, 0, 0), 0);
            WCHAR last[512] = {};
            SendMessageW(rows, LB_GETTEXT, 6, reinterpret_cast<LPARAM>(last));
            RECT client;
            GetClientRect(rows, &client);
            trm::RenderWindow(dialog);
            bool bar = false, drawn = false;
            for (const trm::DrawItem& item : *trm::WindowPicture(rows)) {
                bar = bar || (item.kind == trm::DrawItem::Kind::FrameControl && item.type == DFC_SCROLL);
                drawn = drawn || (item.kind == trm::DrawItem::Kind::Text && item.text == last &&
                                  item.rect.bottom <= client.bottom);
            }
            EXPECT_TRUE(bar);
            EXPECT_TRUE(drawn);
        },
        "click cancel",
    });
    EXPECT_EQ(Run(material), IDCANCEL);
}

// A text that is no finite number is refused by name and the dialog stays, the record as it
// was; an edit left empty gives 0.
// A text that is no number, an edit left empty and a value no steel has (a safety factor of 0
// or 1e300) are refused by name; the record takes nothing until each edit holds a fit number.
TEST_F(CreateMatDialog, TextsThatAreNoNumbersAreRefused) {
    GearMaterial material = Hardness(200, kHb, 30, kHrc);
    material.SIG_Flimb = 430;
    material.S_F = 1.7;
    material.SIG_FSt = 1590;
    PlayDialog(IDD_CREATEMAT, {
        "set 1391 \"abc\"",
        "click ok",
        "answer 46001 ok",
        [&](HWND dialog) {
            EXPECT_EQ(material.SIG_Flimb, 430);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_CM_SIGFLIMB));
        },
        "set 1391 \"\"",
        "set 1394 \"1e400\"",
        "click ok",
        "answer 46001 ok",
        [&](HWND) { EXPECT_EQ(material.S_F, 1.7); },
        "set 1394 \"0\"",
        "click ok",
        "answer 46001 ok",           // the empty edit comes first
        "set 1391 \"500\"",
        "click ok",
        "answer 46008 ok",
        [&](HWND dialog) {
            EXPECT_EQ(material.S_F, 1.7);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_CM_SF));
        },
        "set 1394 \"1e300\"",
        "click ok",
        "answer 46008 ok",
        "set 1394 \"2\"",
        "click ok",
    });
    EXPECT_EQ(Run(material), IDOK);
    EXPECT_EQ(material.SIG_Flimb, 500);
    EXPECT_EQ(material.S_F, 2);
}

TEST_F(CreateMatDialog, CancelLeavesTheRecordAndHelpOpensItsTopic) {
    GearMaterial material = Hardness(200, kHb, 30, kHrc);
    trm::SetDisplayMode(2);  // the other one of each pair of hint pictures
    PlayDialog(IDD_CREATEMAT, {
        [](HWND dialog) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_CM_HINT_FIRST_DARK)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_CM_HINT_FIRST)));
        },
        "check 1395 on", "press 1432 35000", "click cancel"});
    EXPECT_EQ(Run(material), IDCANCEL);
    EXPECT_EQ(material.SIG_Flimb, 0);
    EXPECT_EQ(material.Y_g, 1);
    const std::vector<std::string> help = EventsOf("help");
    ASSERT_FALSE(help.empty());
    EXPECT_NE(help.back().find("TRM_HELP_GEARS_CREATEMAT"), std::string::npos);
}

}  // namespace
}  // namespace involca::test
