// The bevel geometry input dialog: the order and values "Analysis" writes (undefined for the
// measured sections not chosen), its checks, the switches between edits, the module menu, the
// kept expanded state and the data taken from a strength analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/bevelgeargeom.h"
#include "engine/bevelgeomchains.h"
#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"

namespace involca::test {
namespace {

constexpr double kPi = 3.141592653589793;

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool ReadOnly(HWND dialog, int id) {
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
}

// The calculator with every write it is given recorded.
class RecordingGeom : public CTmBevelGearGeom {
public:
    HRESULT SetParam(const TRMVariant& value, INT id) override {
        writes.emplace_back(id, value.ToDouble());
        return CTmBevelGearGeom::SetParam(value, id);
    }
    std::vector<std::pair<INT, double>> writes;
};

class BevelGeomDialog : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        RegisterMaterialDatabase();
        m_calc = Make(CreateBevelGearGeom);
    }
    INT Run() { return ShowBevelGeomDialog(m_calc, nullptr); }

    ITmGearCalculator* m_calc = nullptr;
};

// With "Outer section (recommended)" on, the measured section is 308 = 309 = 0 and the other
// two pairs are written undefined; the order is the calculator's input order.
TEST_F(BevelGeomDialog, AnalysisWritesInOrderWithUnusedSectionsUndefined) {
    auto* spy = new RecordingGeom();
    PlayDialog(IDD_BEVEL_GEOM, {
        [](HWND dialog) { EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BG_OUTER_SECTION), BST_CHECKED); },
        "click ok",
    });
    EXPECT_EQ(ShowBevelGeomDialog(spy, nullptr), 0);
    std::vector<INT> order;
    for (const auto& write : spy->writes)
        order.push_back(write.first);
    const std::vector<INT> expected = {320, 319, 300, 301, 304, 333, 334, 305, 335, 321, 318, 317, 336, 316, 322,
                                       302, 303, 312, 313, 314, 315, 308, 309, 306, 307, 310, 311, 1010};
    EXPECT_EQ(std::vector<INT>(order.begin(), order.begin() + 21),
              std::vector<INT>(expected.begin(), expected.begin() + 21));
    EXPECT_EQ(order.back(), 1010);
    std::vector<std::pair<INT, double>> section(spy->writes.begin() + 21, spy->writes.end() - 1);
    std::sort(section.begin(), section.end());
    const std::vector<std::pair<INT, double>> undefinedButL = {
        {306, TRMCLC_UNDEFINED}, {307, TRMCLC_UNDEFINED}, {308, 0}, {309, 0}, {310, TRMCLC_UNDEFINED},
        {311, TRMCLC_UNDEFINED}};
    EXPECT_EQ(section, undefinedButL);
    EXPECT_EQ(spy->writes[6].second, TRMCLC_UNDEFINED);  // 334: the normal pitch is chosen
    spy->Release();
}

TEST_F(BevelGeomDialog, ChosenSectionPairIsWrittenAndTheOthersUndefined) {
    const struct {
        const char* radio;
        INT first;
    } cases[] = {{"check 1556 on", kGeoRx1}, {"check 1558 on", kGeoDae1}};
    for (const auto& c : cases) {
        PlayDialog(IDD_BEVEL_GEOM, {
            [](HWND dialog) {
                if (!IsWindowEnabled(GetDlgItem(dialog, IDC_BG_OUTER_SECTION)))
                    SendMessageW(dialog, WM_COMMAND, IDC_BG_MORE, 0);
            },
            "check 1559 off",
            c.radio,
            "set " + std::to_string(c.first == kGeoRx1 ? IDC_BG_R_X1 : IDC_BG_D_AE1) + " \"120\"",
            "set " + std::to_string(c.first == kGeoRx1 ? IDC_BG_R_X2 : IDC_BG_D_AE2) + " \"240\"",
            "click ok",
        });
        EXPECT_EQ(Run(), 0) << c.radio;
        for (INT id : {kGeoRx1, kGeoRx2, kGeoLx1, kGeoLx2, kGeoDae1, kGeoDae2}) {
            const double expected = id == c.first ? 120 : id == c.first + 1 ? 240 : TRMCLC_UNDEFINED;
            EXPECT_EQ(Number(m_calc, id), expected) << c.radio << " " << id;
        }
    }
}

// z1 = z2 passes (as it always did); a pinion with more teeth is refused, and teeth, a shaft
// angle and a cutter outside the part dialogs' ranges are refused by name; the accuracy must
// have the standard's form.
TEST_F(BevelGeomDialog, TeethAndAccuracyChecks) {
    PlayDialog(IDD_BEVEL_GEOM, {
        "choose 1561 1",  // circular teeth: the cutter counts
        "set 1581 \"31\"",
        "set 1582 \"30\"",
        "click ok",
        "answer 45064 ok",
        "set 1581 \"0\"",
        "click ok",
        "answer 46009 ok",
        "set 1581 \"30\"",
        "set 1582 \"1200\"",
        "click ok",
        "answer 46009 ok",
        "set 1582 \"30\"",
        "set 1562 \"-90\"",
        "click ok",
        "answer 46008 ok",
        "set 1562 \"90\"",
        "set 1583 \"9000\"",
        "click ok",
        "answer 46008 ok",
        "set 1583 \"150\"",
        "set 1579 \"7 8 9 Ab\"",
        "click ok",
        "answer 45488 ok",
        "set 1579 \"9-Ab\"",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Number(m_calc, kGeoZ1), 30);
    EXPECT_EQ(Number(m_calc, kGeoZ2), 30);
    EXPECT_EQ(Display(m_calc, kGeoAcc), "9-Ab");
}

// Degrees of accuracy the tolerance tables do not hold are refused naming the bevel field, the
// degree and the range, as the spur check refuses them in its own field's name; the analysis
// keeps its grade.
TEST_F(BevelGeomDialog, AccuracyDegreesOutsideTheTablesAreRefusedByName) {
    const std::string kept = Display(m_calc, kGeoAcc);
    for (const char* grade : {"99-B", "0-B", "3-H", "7-12-8-B"}) {
        std::string told;
        PlayDialog(IDD_BEVEL_GEOM, {std::string("set 1579 \"") + grade + "\"", "click ok"});
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = trm::ToUtf8(wait.text);
            return IDOK;
        });
        PlayDialog(IDD_BEVEL_GEOM, {"click cancel"});
        EXPECT_EQ(Run(), 1) << grade;
        EXPECT_NE(told.find("cannot take"), std::string::npos) << grade << ": " << told;
        EXPECT_NE(told.find("from 4 to 11"), std::string::npos) << grade << ": " << told;
        EXPECT_NE(told.find("\"Degree of accuracy by GOST 1758-81\""), std::string::npos) << grade << ": " << told;
        EXPECT_EQ(Display(m_calc, kGeoAcc), kept) << grade;
    }
}

// The standard contour is told by exact values; circular teeth take 0.25 as their gap.
TEST_F(BevelGeomDialog, TheStandardContourIsDetectedExactly) {
    Set(m_calc, kGeoGearType, TRMVariant(INT(3)));
    for (double gap : {0.25, 0.2}) {
        Set(m_calc, kGeoC, TRMVariant(gap));
        PlayDialog(IDD_BEVEL_GEOM, {
            [gap](HWND dialog) {
                const bool standard = gap == 0.25;
                EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BG_STANDARD) == BST_CHECKED, standard) << gap;
                EXPECT_EQ(ReadOnly(dialog, IDC_BG_C), standard) << gap;
                EXPECT_EQ(ReadOnly(dialog, IDC_BG_ALPHA), standard) << gap;
            },
            "click cancel",
        });
        EXPECT_EQ(Run(), 1);
    }
}

// Straight teeth force "0" and the axial form "I"; circular teeth give back what was there.
TEST_F(BevelGeomDialog, SwitchingTheGearTypeKeepsAngleAndAxialForm) {
    Set(m_calc, kGeoGearType, TRMVariant(INT(3)));
    Set(m_calc, kGeoCogForm, TRMVariant(INT(2)));
    PlayDialog(IDD_BEVEL_GEOM, {
        "set 1563 \"33\"",
        "choose 1561 0",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BG_BETA), "0");
            EXPECT_EQ(ItemText(dialog, IDC_BG_COGFORM), "I");
            EXPECT_FALSE(Enabled(dialog, IDC_BG_COGFORM));
            EXPECT_EQ(ItemText(dialog, IDC_BG_C), "0.2");
        },
        "choose 1561 1",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BG_BETA), "33");
            EXPECT_EQ(ItemText(dialog, IDC_BG_COGFORM), "II");
        },
        "rclick 1570",
        "menu 19001",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BG_M_N), "1.375"); },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_NEAR(Number(m_calc, kGeoBetaN), 33 * kPi / 180, 1e-12);
    EXPECT_EQ(Number(m_calc, kGeoCogForm), 2);
    EXPECT_EQ(Number(m_calc, kGeoMn), 1.375);
    EXPECT_EQ(Number(m_calc, kGeoMte), TRMCLC_UNDEFINED);
}

TEST_F(BevelGeomDialog, ReopensAsItWasClosed) {
    PlayDialog(IDD_BEVEL_GEOM, {"click 1571", "click cancel"});
    EXPECT_EQ(Run(), 1);
    PlayDialog(IDD_BEVEL_GEOM, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BG_MORE), "Less...");
            EXPECT_TRUE(Enabled(dialog, IDC_BG_OUTER_SECTION));
        },
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
}

// A strength analysis gives the main data and locks it; "no analysis" unlocks it and OK
// then stores the null link.
TEST_F(BevelGeomDialog, TakesTheMainDataFromAStrengthAnalysis) {
    ASSERT_TRUE(gpTmDocManager->newDocument());
    ITmGearCalculator* strength = Make(CreateBevelGearCalc);
    ASSERT_EQ(strength->Calculate(0), S_OK);
    Set(strength, kParamName, TRMVariant(u"Strength"));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    trmWorkID id;
    ASSERT_EQ(dynamic_cast<ITmAnalysisManager*>(object.Get())->addAnalysis(strength, id), S_OK);
    PlayDialog(IDD_BEVEL_GEOM, {
        "choose 1568 \"Strength\"",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BG_Z1), "52");
            EXPECT_EQ(ItemText(dialog, IDC_BG_Z2), "104");
            EXPECT_EQ(ItemText(dialog, IDC_BG_B), "41");
            EXPECT_FALSE(Enabled(dialog, IDC_BG_Z1));
            EXPECT_FALSE(Enabled(dialog, IDC_BG_GEARTYPE));
        },
        "choose 1568 \"-= No analysis =-\"",
        [](HWND dialog) {
            EXPECT_TRUE(Enabled(dialog, IDC_BG_Z1));
            EXPECT_TRUE(Enabled(dialog, IDC_BG_GEARTYPE));
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    TRMVariant parent;
    m_calc->GetParam(parent, kGeoParentId);
    EXPECT_TRUE(parent.ToWorkID() == trmWorkID::kNull);
}

}  // namespace
}  // namespace involca::test
