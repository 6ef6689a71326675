// The spur check input dialog and its centre-distance conflict: the worked distances and the
// helix angle search, the checks of "Analysis" in their order, the link with a design analysis
// and the analysis wizard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dialogs/dlgmaterialchoice.h"
#include "dialogs/dlgservices.h"
#include "dialogs/dlgspurinittest.h"
#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "engine/spurvalues.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"

namespace involca::test {
namespace {

constexpr double kDegree = 3.141592653589793 / 180;

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

TEST(CentreDistance, WorkedDistancesAndAngles) {
    const SpurPairGeometry pair{20, 40, 2, 0, 0};
    EXPECT_NEAR(SpurCentreDistance(pair, 0), 60, 1e-6);
    EXPECT_NEAR(SpurCentreDistance(pair, 10 * kDegree), 60.9256, 5e-5);
    EXPECT_NEAR(SpurCentreDistance(pair, 8 * kDegree), 60.59, 5e-3);
    EXPECT_NEAR(SpurCentreDistance(pair, 40 * kDegree), 78.32, 5e-3);

    double found = 0;
    int steps = 0;
    ASSERT_TRUE(FindHelixAngle(pair, 62, 10 * kDegree, found, steps));
    EXPECT_EQ(steps, 12);
    EXPECT_NEAR(found / kDegree, 14.5923, 5e-5);
    EXPECT_NEAR(SpurCentreDistance(pair, found), 62, 1e-4);
    // No angle between 8 and 40 degrees gives 100 mm: the search gives up after its steps.
    EXPECT_FALSE(FindHelixAngle(pair, 100, 10 * kDegree, found, steps));
    EXPECT_EQ(steps, 100000);
}

// An entered angle of 8 degrees or less starts the search at 24 degrees with the deviation of
// 24 degrees: the root below 24 degrees is found (the entered angle's deviation used to send
// the first step upwards, away from it, and the search failed).
TEST(CentreDistance, ASearchFromASmallAngleFindsARootBelowItsStart) {
    const SpurPairGeometry pair{20, 40, 2, 0, 0};
    for (double entered : {0.0, 5.0, 8.0}) {
        double found = 0;
        int steps = 0;
        ASSERT_TRUE(FindHelixAngle(pair, 62, entered * kDegree, found, steps)) << entered;
        EXPECT_NEAR(found / kDegree, 14.592, 1e-3) << entered;
    }
}

class SpurTestDialog : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        RegisterMaterialDatabase();
        m_calc = Make(CreateSpurGearTest);
        Set(m_calc, kSpGearType, TRMVariant(INT(0)));
        Set(m_calc, kSpBeta, TRMVariant(0.0));
        for (auto [id, value] : {std::pair{kSpZ1, 20.0}, {kSpZ2, 40.0}, {kSpM, 2.0}, {kSpX1, 0.0}, {kSpX2, 0.0},
                                 {kSpAw, 60.0}})
            Set(m_calc, id, TRMVariant(value));
        Set(m_calc, kSpAccuracy, TRMVariant(u"7-8-9-Ab"));
    }
    INT Run() { return ShowSpurTestInputDialog(m_calc, nullptr); }

    ITmGearCalculator* m_calc = nullptr;
};

// Each check refuses with its own message and keeps the dialog open; they run in the order
// materials, numbers, teeth, accuracy, centre distance.
TEST_F(SpurTestDialog, AnalysisChecksInOrder) {
    Set(m_calc, kSpQuality, TRMVariant(u"Steel 45"));
    Script("answer 45609 no\n");  // asked while the dialog opens
    PlayDialog(IDD_SPUR_TEST, {
        "set 1638 \"x\"",
        "set 1658 \"7-8\"",
        "click ok",
        "answer 45003 ok",
        "choose 1660 \"12Х2Н4ВА\"",
        "click ok",
        "answer 46001 ok",
        "set 1638 \"21\"",
        "set 1639 \"20\"",
        "click ok",
        "answer 45064 ok",
        "set 1638 \"0\"",
        "set 1639 \"40\"",
        "click ok",
        "answer 46009 ok",
        "set 1638 \"19\"",
        "set 1639 \"80\"",
        "click ok",
        "answer 45488 ok",
        "set 1658 \"9-B\"",
        "set 1648 \"99\"",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Number(m_calc, kSpZ1), 19);
    EXPECT_EQ(Number(m_calc, kSpZ2), 80);
    EXPECT_EQ(Display(m_calc, kSpAccuracy), "9-B");
}

// Equal wheels are a pair of ratio 1, which the spur design gives: the check takes them, as the
// bevel geometry does, and calculates them.
TEST_F(SpurTestDialog, EqualWheelsAreAPairTheCheckCalculates) {
    PlayDialog(IDD_SPUR_TEST, {"choose 1646 0", "set 1638 \"14\"", "set 1639 \"14\"", "set 1649 \"2,5\"",
                               "set 1648 \"35\"", "set 1640 \"0\"", "set 1641 \"0\"", "click ok"});
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Number(m_calc, kSpZ1), 14);
    EXPECT_EQ(Number(m_calc, kSpZ2), 14);
    EXPECT_EQ(m_calc->Calculate(0), S_OK);
}

TEST_F(SpurTestDialog, ADistanceWithinAThousandthPassesWithoutAQuestion) {
    for (const char* distance : {"60", "60.0005", "60,0005"}) {
        PlayDialog(IDD_SPUR_TEST, {"set 1648 \"" + std::string(distance) + "\"", "click ok"});
        EXPECT_EQ(Run(), 0) << distance;
    }
}

TEST_F(SpurTestDialog, ANegativeTorqueIsRefusedAtInput) {
    PlayDialog(IDD_SPUR_TEST, {"set 1650 \"-1\"", "click ok", "answer 46012 ok", "set 1650 \"300\"", "click ok"});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Number(m_calc, kSpT2), 300);
}

// The reverse run's torque, speed and life are refused like the forward ones, and the wheels
// take the part dialogs' ranges; each refusal names the field and the analysis keeps its value.
TEST_F(SpurTestDialog, AReverseRunOrAWheelPastThePartRangesIsRefusedNamingTheField) {
    const struct {
        const char* control;
        const char* text;
        INT id;
        UINT messageId;
        const char* told;
    } cases[] = {
        {"1670", "1e300", kSpTR2, 46018, "\"Reverse transmission: torque moment on driven gear shaft (Nm)\" cannot take"},
        {"1669", "-5", kSpNR2, 46013, "\"Reverse transmission: rotation frequency of driven gear shaft (1/min)\""},
        {"1671", "0", kSpLhR, 46013, "\"Reverse transmission: required resource (hour)\" cannot take \"0\""},
        {"1642", "-5", kSpB1, 46008, "\"Ring width of the pinion\" cannot take \"-5\": enter a number from 0.1 to 10000"},
        {"1639", "1200", kSpZ2, 46009, "\"Number of teeth of the gear\" cannot take \"1200\": enter a whole number from 5"},
        {"1638", "20.5", kSpZ1, 46009, "\"Number of teeth of the pinion\" cannot take \"20.5\""},
        {"1640", "77", kSpX1, 46008, "\"Displacement coefficient of the pinion\" cannot take \"77\""},
        {"1657", "1e300", kSpTmaxTnom, 46017, "\"Divisibly of max moment of motor\" cannot take \"1e300\""},
    };
    bool expanded = false;
    for (const auto& c : cases) {
        const double before = Number(m_calc, c.id);
        trm::MessageBoxWait told;
        std::vector<DialogStep> steps = {"click 1652", "set " + std::string(c.control) + " \"" + c.text + "\"", "click ok"};
        if (!expanded)
            steps.insert(steps.begin(), "click 1668");
        expanded = true;
        PlayDialog(IDD_SPUR_TEST, steps);
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = wait;
            return IDOK;
        });
        PlayDialog(IDD_SPUR_TEST, {"click cancel"});
        EXPECT_EQ(Run(), 1) << c.control << " " << c.text;
        EXPECT_EQ(told.stringId, c.messageId) << c.control << " " << c.text;
        EXPECT_NE(trm::ToUtf8(told.text).find(c.told), std::string::npos) << trm::ToUtf8(told.text);
        EXPECT_EQ(Number(m_calc, c.id), before) << c.control;
    }
}

// Tolerances are given for the degrees from 4 to 11: a grade of the right form with another
// degree is refused naming it, the analysis keeping its grade; the end degrees are taken.
TEST_F(SpurTestDialog, AGradeWithADegreeNoTolerancesAreGivenForIsRefused) {
    const struct {
        const char* grade;
        const char* told;
    } refused[] = {
        {"3-B", "\"Degree of accuracy GOST 1643-81\" cannot take \"3\": enter a whole number from 4 to 11"},
        {"12-B", "cannot take \"12\""},
        {"7-8-12-Ab", "cannot take \"12\""},
        {"0-7-7-C", "cannot take \"0\""},
    };
    for (const auto& c : refused) {
        trm::MessageBoxWait told;
        PlayDialog(IDD_SPUR_TEST, {"set 1658 \"" + std::string(c.grade) + "\"", "click ok"});
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = wait;
            return IDOK;
        });
        PlayDialog(IDD_SPUR_TEST, {"click cancel"});
        EXPECT_EQ(Run(), 1) << c.grade;
        EXPECT_EQ(told.stringId, 46009u) << c.grade;
        EXPECT_NE(trm::ToUtf8(told.text).find(c.told), std::string::npos) << trm::ToUtf8(told.text);
        EXPECT_EQ(Display(m_calc, kSpAccuracy), "7-8-9-Ab") << c.grade;
    }
    for (const char* grade : {"4-B", "11-10-11-A"}) {
        PlayDialog(IDD_SPUR_TEST, {"set 1658 \"" + std::string(grade) + "\"", "click ok"});
        EXPECT_EQ(Run(), 0) << grade;
        EXPECT_EQ(Display(m_calc, kSpAccuracy), grade);
    }
}

// The conflict dialog: both distances in its message; straight teeth cannot have their angle
// corrected, so the second way is preselected.
TEST_F(SpurTestDialog, TheConflictDialogOffersTheWaysTheTeethAllow) {
    const struct {
        BYTE straight;
        double entered, computed;
        const char* message;
        const char* action;
        INT choice;
    } cases[] = {
        {1, 60.01, 60, "Entered distance between axes - 60.01 mm, calculated - 60 mm.", "", kConflictTakeDistance},
        {0, 62, 60.92563, "Entered distance between axes - 62 mm, calculated - 60.9256 mm.", "", kConflictCorrectAngle},
        {0, 62, 60.92563, "", "check 1702 on", kConflictKeepData},
    };
    InvolcaResourceScope resources;
    for (const auto& c : cases) {
        std::vector<DialogStep> steps = {[&c](HWND dialog) {
            EXPECT_NE(ItemText(dialog, IDC_IT_MESSAGE).find(c.message), std::string::npos) << ItemText(dialog, IDC_IT_MESSAGE);
            EXPECT_EQ(Enabled(dialog, IDC_IT_CORRECT_ANGLE), !c.straight);
        }};
        if (*c.action)
            steps.push_back(c.action);
        steps.push_back("click ok");
        PlayDialog(IDD_SPUR_INIT_TEST, steps);
        double entered = c.entered;
        CdlgSpurInitTest conflict(entered, c.computed, c.straight, nullptr);
        EXPECT_EQ(conflict.DoModal(), IDOK);
        EXPECT_EQ(conflict.m_nChoice, c.choice) << c.message;
    }
}

// In a Russian session the conflict said "90.5 мм" after "90,5" was typed: both distances are
// said with the session's comma; its OK then takes the typed distance, as in English.
TEST_F(SpurTestDialog, TheConflictSaysItsDistancesInTheSessionsWords) {
    InvolcaResourceScope resources;
    trm::SetUiLanguage(0x0419);
    PlayDialog(IDD_SPUR_INIT_TEST, {[](HWND dialog) {
                                        EXPECT_NE(ItemText(dialog, IDC_IT_MESSAGE)
                                                      .find("Введённое межосевое расстояние - 90,5 мм, расчётное - 87,5 мм."),
                                                  std::string::npos)
                                            << ItemText(dialog, IDC_IT_MESSAGE);
                                    },
                                    "click ok"});
    double entered = 90.5;
    CdlgSpurInitTest conflict(entered, 87.5, 1, nullptr);
    EXPECT_EQ(conflict.DoModal(), IDOK);
    trm::SetUiLanguage(0x0409);
    EXPECT_EQ(conflict.m_nChoice, kConflictTakeDistance);
}

// Cancel in the conflict keeps the check dialog open and writes nothing; the computed
// distance is taken rounded to hundredths; the corrected angle is the one that gives the
// entered distance.
TEST_F(SpurTestDialog, TheConflictTakesTheDistanceOrCorrectsTheAngle) {
    PlayDialog(IDD_SPUR_TEST, {
        "set 1648 \"60.01\"",
        "click ok",
        "dialog 221\n click cancel\nend",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_ST_DISTANCE), "60.01"); },
        "click ok",
        "dialog 221\n click ok\nend",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Number(m_calc, kSpAw), 60);

    Set(m_calc, kSpGearType, TRMVariant(INT(1)));
    Set(m_calc, kSpBeta, TRMVariant(10 * kDegree));
    const struct {
        const char* choice;
        double distance;
        double beta;
    } cases[] = {
        {"check 1701 on", 60.93, 10},
        {"check 1700 on", 62, 14.5923},
        {"check 1702 on", 62, 10},
    };
    for (const auto& c : cases) {
        Set(m_calc, kSpBeta, TRMVariant(10 * kDegree));
        PlayDialog(IDD_SPUR_TEST, {
            "set 1648 \"62\"",
            "click ok",
            std::string("dialog 221\n ") + c.choice + "\n click ok\nend",
        });
        EXPECT_EQ(Run(), 0) << c.choice;
        EXPECT_NEAR(Number(m_calc, kSpAw), c.distance, 1e-9) << c.choice;
        EXPECT_NEAR(Number(m_calc, kSpBeta) / kDegree, c.beta, 5e-5) << c.choice;
    }
}

// Linking a design analysis takes its geometry and loads and locks them; "no analysis"
// unlocks them with the values left; OK writes the link.
TEST_F(SpurTestDialog, ALinkedDesignAnalysisFillsAndLocksItsInputs) {
    ASSERT_TRUE(gpTmDocManager->newDocument());
    ITmGearCalculator* design = Make(CreateSpurGearCalc);
    ASSERT_EQ(design->Calculate(0), S_OK);
    Set(design, kParamName, TRMVariant(u"Design A"));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    auto* analyses = dynamic_cast<ITmAnalysisManager*>(object.Get());
    trmWorkID id;
    ASSERT_EQ(analyses->addAnalysis(design, id), S_OK);
    PlayDialog(IDD_SPUR_TEST, {
        "choose 1705 \"Design A\"",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_Z1), "22");
            EXPECT_EQ(ItemText(dialog, IDC_ST_Z2), "44");
            EXPECT_EQ(ItemText(dialog, IDC_ST_MODULE), "2.5");
            EXPECT_EQ(ItemText(dialog, IDC_ST_DISTANCE), "85");
            for (int id : {IDC_ST_Z1, IDC_ST_MODULE, IDC_ST_DISTANCE, IDC_ST_PINION_MAT, IDC_ST_GEARTYPE})
                EXPECT_FALSE(Enabled(dialog, id)) << id;
            EXPECT_TRUE(Enabled(dialog, IDC_ST_ACCURACY));
            EXPECT_TRUE(Enabled(dialog, IDC_ST_AUTOACC));
        },
        "choose 1705 \"-= No analysis =-\"",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_Z1), "22");
            EXPECT_TRUE(Enabled(dialog, IDC_ST_Z1));
            EXPECT_TRUE(Enabled(dialog, IDC_ST_PINION_MAT));
        },
        "choose 1705 \"Design A\"",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    TRMVariant parent;
    m_calc->GetParam(parent, kParamParentId);
    EXPECT_TRUE(parent.ToWorkID() == id);
    EXPECT_EQ(Number(m_calc, kSpZ1), 22);

    // Opened again, the link is shown and the inputs locked at once.
    PlayDialog(IDD_SPUR_TEST, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_LINK), "Design A");
            EXPECT_FALSE(Enabled(dialog, IDC_ST_Z1));
        },
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
}

// A design analysis without tip modification empties the height; "Analysis" still goes
// through and writes the modification off with height 0.
TEST_F(SpurTestDialog, ALinkedAnalysisWithoutTipModificationIsAccepted) {
    ASSERT_TRUE(gpTmDocManager->newDocument());
    Set(m_calc, kSpModified, TRMVariant(true));
    Set(m_calc, kSpHg, TRMVariant(0.45));
    ITmGearCalculator* design = Make(CreateSpurGearCalc);
    Set(design, kSpModified, TRMVariant(false));
    ASSERT_EQ(design->Calculate(0), S_OK);
    Set(design, kParamName, TRMVariant(u"Plain"));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    trmWorkID id;
    ASSERT_EQ(dynamic_cast<ITmAnalysisManager*>(object.Get())->addAnalysis(design, id), S_OK);
    PlayDialog(IDD_SPUR_TEST, {
        "choose 1705 \"Plain\"",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_MODHEIGHT), "");
            EXPECT_FALSE(Enabled(dialog, IDC_ST_MODHEIGHT));
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(Number(m_calc, kSpModified) != 0);
    EXPECT_EQ(Number(m_calc, kSpHg), 0);
}

// The wizard runs a new design analysis while the dialog stands aside; the analysis it made
// is listed, linked and loaded.
TEST_F(SpurTestDialog, TheWizardMakesAndLinksANewDesignAnalysis) {
    StartPlugin();
    ASSERT_TRUE(gpTmDocManager->newDocument());
    PlayDialog(IDD_SPUR_TEST, {
        "press 1706 35002",
        "dialog 211\n click ok\nend",
        "dialog 105\n set 1430 \"Wizard design\"\n click ok\nend",
        [](HWND dialog) {
            EXPECT_NE(ItemText(dialog, IDC_ST_LINK), "-= No analysis =-");
            EXPECT_NE(ItemText(dialog, IDC_ST_Z1), "20");  // the design's teeth, not the check's
            EXPECT_FALSE(Enabled(dialog, IDC_ST_Z1));
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    TRMVariant parent;
    m_calc->GetParam(parent, kParamParentId);
    EXPECT_FALSE(parent.ToWorkID() == trmWorkID::kNull);
}

// The module and distance edits offer their standard series.
// The pinion's steel deleted in the materials list and another chosen there: the gear, which
// had the same steel, shows none rather than the row that now holds another, and "Analysis"
// is refused until it has one. The delete stays after Cancel.
TEST_F(SpurTestDialog, ASteelDeletedInTheDatabaseListIsNoLongerShown) {
    PlayDialog(IDD_SPUR_TEST, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_ST_GEAR_MAT), "12Х2Н4ВА"); },
        "press " + std::to_string(IDC_ST_PINION_DB) + " " + std::to_string(ID_PINION_DB),
        DeleteFirstMaterialThen("choose " + std::to_string(IDC_MAT_LIST) + " 0\n click ok"),
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_PINION_MAT), "40Х");
            EXPECT_EQ(ItemText(dialog, IDC_ST_GEAR_MAT), "-= Not selected =-");
            EXPECT_EQ(ComboCount(dialog, IDC_ST_GEAR_MAT), 3);
        },
        "click ok",
        "answer 45003 ok",
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetCount(), 2);
    manager->Release();
}

TEST_F(SpurTestDialog, ModuleAndDistanceMenus) {
    PlayDialog(IDD_SPUR_TEST, {
        "rclick 1649",
        "menu 26105",
        "rclick 1648",
        "menu 26205",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_MODULE), "3.5");
            EXPECT_EQ(ItemText(dialog, IDC_ST_DISTANCE), "125");
        },
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
}

// Tip modification off shows "0" and keeps the coefficient typed, on gives it back; OK
// writes 0 while it is off.
TEST_F(SpurTestDialog, TipModificationKeepsItsCoefficient) {
    Set(m_calc, kSpModified, TRMVariant(true));
    Set(m_calc, kSpHg, TRMVariant(0.45));
    PlayDialog(IDD_SPUR_TEST, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_ST_MODHEIGHT), "0.45"); },
        "check 1653 off",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_ST_MODHEIGHT), "0");
            EXPECT_FALSE(Enabled(dialog, IDC_ST_MODHEIGHT));
        },
        "check 1653 on",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_ST_MODHEIGHT), "0.45"); },
        "check 1653 off",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Number(m_calc, kSpHg), 0);
    EXPECT_FALSE(Number(m_calc, kSpModified) != 0);
}

}  // namespace
}  // namespace involca::test
