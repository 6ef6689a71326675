// The spur design input dialog: what "Analysis" writes (ids and types), the reverse run that
// follows the forward values while collapsed, the kept expanded state, the helix angle of
// straight teeth, the steels and their grinding, the ratio menu and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dialogs/dlgmaterialchoice.h"
#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "dialogs/spurdialogs.h"
#include "tmtyp/context.h"

namespace involca::test {
namespace {

constexpr double kPi = 3.141592653589793;

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

int Selection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

class SpurCalcDialog : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        RegisterMaterialDatabase();
        m_calc = Make(CreateSpurGearCalc);
    }
    INT Run() { return ShowSpurCalcInputDialog(m_calc, nullptr); }
    TRMVariant Param(INT id) {
        TRMVariant value;
        m_calc->GetParam(value, id);
        return value;
    }

    ITmGearCalculator* m_calc = nullptr;
};

TEST_F(SpurCalcDialog, AnalysisWritesEveryInputWithItsType) {
    Set(m_calc, kSpScheme, TRMVariant(INT(8)));
    PlayDialog(IDD_SPUR_CALC, {
        "choose 1606 1",
        "set 1607 \"15\"",
        "set 1608 \"3,15\"",
        "set 1609 \"100\"",
        "set 1610 \"250\"",
        "set 1611 \"12000\"",
        "set 1612 \"2.2\"",
        "choose 1614 3",
        "check 1615 on",
        "check 1616 on",
        "set 1617 \"0,1\"",
        "set 1618 \"-0.1\"",
        "set 1619 \"1\"",
        "set 1620 \"2\"",
        "click 1628",
        "set 1629 \"90\"",
        "set 1630 \"200\"",
        "set 1631 \"5000\"",
        "check 1632 on",
        "check 1635 on",
        "choose 1637 2",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    const struct {
        INT id;
        INT type;
        double value;
    } expected[] = {
        {kSpGearType, TRMVT_INT, 1},     {kSpBeta, TRMVT_DOUBLE, 15 * kPi / 180}, {kSpU, TRMVT_DOUBLE, 3.15},
        {kSpN2, TRMVT_DOUBLE, 100},      {kSpT2, TRMVT_DOUBLE, 250},     {kSpLh, TRMVT_DOUBLE, 12000},
        {kSpTmaxTnom, TRMVT_DOUBLE, 2.2}, {kSpRegime, TRMVT_INT, 3},     {kSpModified, TRMVT_BOOL, 1},
        {kSpReversing, TRMVT_BOOL, 1},   {kSpX1, TRMVT_DOUBLE, 0.1},     {kSpX2, TRMVT_DOUBLE, -0.1},
        {kSpC1, TRMVT_DOUBLE, 1},        {kSpC2, TRMVT_DOUBLE, 2},       {kSpNR2, TRMVT_DOUBLE, 90},
        {kSpTR2, TRMVT_DOUBLE, 200},     {kSpLhR, TRMVT_DOUBLE, 5000},   {kSpPolished, TRMVT_BOOL, 1},
        {kSpPolished + 1, TRMVT_BOOL, 0}, {kSpSweep, TRMVT_BOOL, 0},      {kSpSweep + 1, TRMVT_BOOL, 1},
        {kSpClean, TRMVT_BOOL, 0},       {kSpClean + 1, TRMVT_BOOL, 1},  {kSpScheme, TRMVT_INT, 8},
        {kSpYg, TRMVT_DOUBLE, 0.75},     {kSpH0U, TRMVT_INT, 0},
    };
    for (const auto& e : expected) {
        const TRMVariant value = Param(e.id);
        EXPECT_EQ(value.GetType(), e.type) << e.id;
        EXPECT_NEAR(value.ToDouble(), e.value, 1e-12) << e.id;
    }
    EXPECT_EQ(Utf8(Param(kSpQuality).ToText()), "12Х2Н4ВА");
}

// Collapsed, the hidden reverse run copies the forward values as they are left; once the
// dialog was expanded they are the user's own, also when collapsed again.
TEST_F(SpurCalcDialog, ReverseRunFollowsOnlyWhileNeverExpanded) {
    PlayDialog(IDD_SPUR_CALC, {
        "focus 1610",
        "set 1610 \"250\"",
        "focus 1609",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_TR2), "250"); },
        "click 1628",
        "click 1628",
        "focus 1610",
        "set 1610 \"300\"",
        "focus 1609",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_TR2), "250"); },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpT2).ToDouble(), 300);
    EXPECT_EQ(Param(kSpTR2).ToDouble(), 250);
}

TEST_F(SpurCalcDialog, TheExpandedStateIsKeptBetweenRuns) {
    PlayDialog(IDD_SPUR_CALC, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SC_MORE), "More...");
            EXPECT_FALSE(Enabled(dialog, IDC_SC_POLISHED1));
        },
        "click 1628",
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
    PlayDialog(IDD_SPUR_CALC, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SC_MORE), "Less...");
            EXPECT_TRUE(Enabled(dialog, IDC_SC_POLISHED1));
            EXPECT_FALSE(Enabled(dialog, IDC_SC_TR2));  // no reverse run
        },
        // Opened expanded, nothing follows.
        "focus 1610",
        "set 1610 \"777\"",
        "focus 1609",
        [](HWND dialog) { EXPECT_NE(ItemText(dialog, IDC_SC_TR2), "777"); },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    INT status = 0;
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
    EXPECT_TRUE(section->readInt(u"dlgSpurGearCalcStatus", status));
    section->Release();
    EXPECT_EQ(status, 1);
}

TEST_F(SpurCalcDialog, StraightTeethShowNoAngleAndKeepTheLastTyped) {
    Set(m_calc, kSpGearType, TRMVariant(INT(1)));
    Set(m_calc, kSpBeta, TRMVariant(0.2617993877991494));
    PlayDialog(IDD_SPUR_CALC, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_BETA), "15"); },
        "set 1607 \"12\"",
        "choose 1606 0",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SC_BETA), "0");
            EXPECT_FALSE(Enabled(dialog, IDC_SC_BETA));
        },
        "choose 1606 1",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_BETA), "12"); },
        "choose 1606 0",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpBeta).ToDouble(), 0);
    EXPECT_EQ(Param(kSpGearType).ToInt(), 0);
}

// A steel with Y_g = 1 allows no grinding: its list is disabled. A stored "Finishing" then
// opens on "Roughing" and "Analysis" stores false, as the stored flag is read.
TEST_F(SpurCalcDialog, GrindingFollowsTheSteel) {
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    ASSERT_TRUE(manager);
    GearMaterial noGrinding;
    manager->GetRecord(noGrinding, 1);
    manager->Release();
    WriteGearMaterial(*m_calc, kSpurPinionMaterial, noGrinding);
    Set(m_calc, kSpClean, TRMVariant(true));
    Set(m_calc, kSpClean + 1, TRMVariant(true));
    PlayDialog(IDD_SPUR_CALC, {
        "click 1628",
        [](HWND dialog) {
            EXPECT_EQ(Selection(dialog, IDC_SC_CLEAN1), 1);
            EXPECT_FALSE(Enabled(dialog, IDC_SC_CLEAN1));
            EXPECT_EQ(Selection(dialog, IDC_SC_CLEAN2), 2);
            EXPECT_TRUE(Enabled(dialog, IDC_SC_CLEAN2));
        },
        "choose 1637 0",
        "choose 1623 \"40Х\"",
        [](HWND dialog) {
            EXPECT_EQ(Selection(dialog, IDC_SC_CLEAN2), 0);
            EXPECT_FALSE(Enabled(dialog, IDC_SC_CLEAN2));
        },
        "choose 1623 \"12Х2Н4ВА\"",
        [](HWND dialog) { EXPECT_EQ(Selection(dialog, IDC_SC_CLEAN2), 1); },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(Param(kSpClean).ToBool());
    EXPECT_FALSE(Param(kSpClean + 1).ToBool());
}

// A steel the database lacks is offered for adding; refused, the list stays on "not
// selected" and "Analysis" is refused until one is chosen.
TEST_F(SpurCalcDialog, AMissingSteelIsAddedOnlyWhenTheUserAgrees) {
    Set(m_calc, kSpQuality + kSpMaterialStep, TRMVariant(u"Steel 45"));
    Script("answer 45609 no\n");  // asked while the dialog opens
    PlayDialog(IDD_SPUR_CALC, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_GEAR_MAT), "-= Not selected =-"); },
        "click ok",
        "answer 45003 ok",
        "choose 1623 \"12Х2Н4ВА\"",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    Set(m_calc, kSpQuality, TRMVariant(u"Steel 45"));
    Script("answer 45609 yes\n");
    PlayDialog(IDD_SPUR_CALC, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_PINION_MAT), "Steel 45"); },
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    EXPECT_EQ(manager->GetCount(), 4);
    manager->Release();
}

// Both wheels on one steel the database lacks: added once, it is in both wheels' lists and
// each wheel shows it, so "Analysis" goes through.
TEST_F(SpurCalcDialog, ASteelAddedForOneWheelIsInTheOtherWheelsListToo) {
    Set(m_calc, kSpQuality, TRMVariant(u"Steel 45"));
    Set(m_calc, kSpQuality + kSpMaterialStep, TRMVariant(u"Steel 45"));
    Script("answer 45609 yes\n");
    PlayDialog(IDD_SPUR_CALC, {
        [](HWND dialog) {
            EXPECT_EQ(ComboCount(dialog, IDC_SC_PINION_MAT), 5);
            EXPECT_EQ(ComboCount(dialog, IDC_SC_GEAR_MAT), 5);
            EXPECT_EQ(ItemText(dialog, IDC_SC_PINION_MAT), "Steel 45");
            EXPECT_EQ(ItemText(dialog, IDC_SC_GEAR_MAT), "Steel 45");
        },
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
}

// A row deleted in the materials list moves the rows after it up, also when the list is then
// cancelled: both drop-downs are filled anew and each wheel keeps its own steel, so
// "Analysis" writes the steels shown, not those now at their old rows.
TEST_F(SpurCalcDialog, ADeleteInTheDatabaseListKeepsBothSteels) {
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    ASSERT_TRUE(manager);
    GearMaterial hardened, martempered;  // two steels of one name, rows 1 and 2
    manager->GetRecord(hardened, 1);
    manager->GetRecord(martempered, 2);
    manager->Release();
    WriteGearMaterial(*m_calc, kSpurPinionMaterial, hardened);
    WriteGearMaterial(*m_calc, kSpurGearMaterial, martempered);
    PlayDialog(IDD_SPUR_CALC, {
        "press " + std::to_string(IDC_SC_GEAR_DB) + " " + std::to_string(ID_GEAR_DB),
        DeleteFirstMaterialThen("click cancel"),
        [](HWND dialog) {
            EXPECT_EQ(ComboCount(dialog, IDC_SC_PINION_MAT), 3);
            EXPECT_EQ(ComboCount(dialog, IDC_SC_GEAR_MAT), 3);
            EXPECT_EQ(ItemText(dialog, IDC_SC_PINION_MAT), "40Х");
            EXPECT_EQ(ItemText(dialog, IDC_SC_GEAR_MAT), "40Х");
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    GearMaterial written;
    ReadGearMaterial(*m_calc, kSpurPinionMaterial, written);
    EXPECT_EQ(written.TT, hardened.TT);
    ReadGearMaterial(*m_calc, kSpurGearMaterial, written);
    EXPECT_EQ(written.TT, martempered.TT);
}

// Another session on the same database deletes the first steel while the dialog is open, so
// that the rows after it move up: each wheel stays on the steel it shows, through the materials
// list and "Analysis".
TEST_F(SpurCalcDialog, ADeleteByAnotherSessionKeepsBothSteels) {
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    ASSERT_TRUE(manager);
    GearMaterial hardened, martempered;  // two steels of one name, rows 1 and 2
    manager->GetRecord(hardened, 1);
    manager->GetRecord(martempered, 2);
    WriteGearMaterial(*m_calc, kSpurPinionMaterial, hardened);
    WriteGearMaterial(*m_calc, kSpurGearMaterial, martempered);
    PlayDialog(IDD_SPUR_CALC, {
        [&](HWND) { EXPECT_EQ(manager->DeleteRecord(0), S_OK); },
        "press " + std::to_string(IDC_SC_PINION_DB) + " " + std::to_string(ID_PINION_DB),
        "dialog " + std::to_string(IDD_MATERIALS) + "\n click cancel\nend",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SC_PINION_MAT), "40Х");
            EXPECT_EQ(ItemText(dialog, IDC_SC_GEAR_MAT), "40Х");
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    manager->Release();
    GearMaterial written;
    ReadGearMaterial(*m_calc, kSpurPinionMaterial, written);
    EXPECT_EQ(written.TT, hardened.TT);
    ReadGearMaterial(*m_calc, kSpurGearMaterial, written);
    EXPECT_EQ(written.TT, martempered.TT);
}

// The gear's steel deleted by another session while the dialog shows it: "Analysis" says which
// wheel lost which steel (not that no steel is chosen), and the analysis keeps its steel.
TEST_F(SpurCalcDialog, ASteelDeletedByAnotherSessionIsNamedWithItsWheel) {
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    ASSERT_TRUE(manager);
    GearMaterial pinion, gear;
    manager->GetRecord(pinion, 1);
    manager->GetRecord(gear, 2);
    WriteGearMaterial(*m_calc, kSpurPinionMaterial, pinion);
    WriteGearMaterial(*m_calc, kSpurGearMaterial, gear);
    trm::MessageBoxWait told;
    PlayDialog(IDD_SPUR_CALC, {[&](HWND) { EXPECT_EQ(manager->DeleteRecord(2), S_OK); }, "click ok"});
    Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
        told = wait;
        return IDOK;
    });
    PlayDialog(IDD_SPUR_CALC, {"click cancel"});
    EXPECT_EQ(Run(), 1);
    manager->Release();
    EXPECT_EQ(told.stringId, 46031u);
    EXPECT_NE(trm::ToUtf8(told.text).find("The steel of the gear, \"40Х\", is no longer in the database"),
              std::string::npos)
        << trm::ToUtf8(told.text);
    GearMaterial kept;
    ReadGearMaterial(*m_calc, kSpurGearMaterial, kept);
    EXPECT_EQ(kept.TT, gear.TT);
}

// The gear's steel, one of two of the same name, corrected in the materials list: the gear
// stays on that steel with its new hardness, not on the other steel of its name, and the
// pinion keeps its own.
TEST_F(SpurCalcDialog, AnEditInTheDatabaseListKeepsTheWheelOnItsOwnSteel) {
    ITmGearMaterialManager* manager = OpenGearMaterialDatabase();
    ASSERT_TRUE(manager);
    GearMaterial hardened, martempered;  // two steels of one name, rows 1 and 2
    manager->GetRecord(hardened, 1);
    manager->GetRecord(martempered, 2);
    manager->Release();
    WriteGearMaterial(*m_calc, kSpurPinionMaterial, hardened);
    WriteGearMaterial(*m_calc, kSpurGearMaterial, martempered);
    PlayDialog(IDD_SPUR_CALC, {
        "press " + std::to_string(IDC_SC_GEAR_DB) + " " + std::to_string(ID_GEAR_DB),
        "dialog " + std::to_string(IDD_MATERIALS) + "\n edit " + std::to_string(IDC_MAT_LIST) +
            " 2 3 \"250\"\n click cancel\nend",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    GearMaterial written;
    ReadGearMaterial(*m_calc, kSpurGearMaterial, written);
    EXPECT_EQ(written.TT, martempered.TT);
    EXPECT_EQ(written.H_0, 250);
    ReadGearMaterial(*m_calc, kSpurPinionMaterial, written);
    EXPECT_EQ(written.TT, hardened.TT);
    EXPECT_EQ(written.H_0, hardened.H_0);
}

// The ratio edit's menu offers both standard series; a text that is no number is refused
// with a message instead of being read as 0.
TEST_F(SpurCalcDialog, RatioSeriesMenuAndRefusedNumbers) {
    PlayDialog(IDD_SPUR_CALC, {
        "rclick 1608",
        "menu 26305",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_RATIO), "3.15"); },
        "rclick 1608",
        "menu 26401",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SC_RATIO), "1.4"); },
        "set 1609 \"fast\"",
        "click ok",
        "answer 46001 ok",
        "set 1609 \"1e2\"",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpU).ToDouble(), 1.4);
    EXPECT_EQ(Param(kSpN2).ToDouble(), 100);
}

// A torque of 0 or less, one too small for any wheel, or one no shaft carries, is refused as it
// is typed, saying that the torque must be positive and between which bounds; the analysis
// keeps its torque.
TEST_F(SpurCalcDialog, ATorqueThatIsNotPositiveIsRefusedSayingSo) {
    const double before = Param(kSpT2).ToDouble();
    std::vector<std::string> told;
    for (const char* torque : {"-250", "0", "1e300", "1e-9", "0.0099"}) {
        PlayDialog(IDD_SPUR_CALC, {"set 1610 \"" + std::string(torque) + "\"", "click ok"});
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told.push_back(trm::ToUtf8(wait.text));
            return IDOK;
        });
        PlayDialog(IDD_SPUR_CALC, {"click cancel"});
        EXPECT_EQ(Run(), 1) << torque;
    }
    EXPECT_EQ(Param(kSpT2).ToDouble(), before);
    ASSERT_EQ(told.size(), 5u);
    EXPECT_NE(told[0].find("cannot be \"-250\": the torque must be positive"), std::string::npos) << told[0];
    EXPECT_NE(told[3].find("cannot be \"1e-9\": the torque must be positive, at least 0.01 and at most 10000000 N·m"),
              std::string::npos)
        << told[3];
    PlayDialog(IDD_SPUR_CALC, {"set 1610 \"0.01\"", "click ok"});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpT2).ToDouble(), 0.01);
}

// A load too small for helical teeth of the least module is named as what it is, with the
// centre distance it gives, rather than as data from which no helix angle can be found.
TEST_F(SpurCalcDialog, ALoadTooSmallForHelicalTeethIsNamed) {
    PlayDialog(IDD_SPUR_CALC, {"choose 1606 1", "set 1607 \"12\"", "set 1608 \"3,15\"", "set 1610 \"0.1\"",
                               "click ok"});
    ASSERT_EQ(Run(), 0);
    const HRESULT status = m_calc->Calculate(0);
    ASSERT_TRUE(FAILED(status));
    TrmStringW text;
    ASSERT_TRUE(m_calc->GetErrorText(text, status));
    EXPECT_EQ(trm::ToUtf8(text.GetString()),
              "Calculation error: the load is too small for helical teeth. The module it needs is below the least "
              "module, 1 mm, and the centre distance of 5 mm it gives leaves no angle of teeth inclination from 8 to "
              "40 degrees. Enter a larger torque, or choose straight teeth.");
    // Straight teeth size a pinion of 5 teeth for that load, whose roots the gear's tips cut into
    // at any shift the design may give it: named so, where the pair was given as it was.
    Set(m_calc, kSpGearType, TRMVariant(INT(0)));
    const HRESULT straight = m_calc->Calculate(0);
    EXPECT_EQ(straight, TRM_E_CANNOT_MESH);
    m_calc->GetErrorText(text, straight);
    EXPECT_NE(Utf8(text).find("the teeth of the gear cut into the roots of the pinion"), std::string::npos) << Utf8(text);
    EXPECT_EQ(Number(m_calc, 54), 5);
}

// A ratio, a speed or a life of 0 or less is refused naming the field; the analysis keeps
// its value.
TEST_F(SpurCalcDialog, ARatioSpeedOrLifeThatIsNotPositiveIsRefusedNamingIt) {
    const struct {
        const char* control;
        INT id;
        const char* told;
    } cases[] = {
        {"1608", kSpU, "\"Ratio of gear transmission\" cannot take \"-3\": it must be positive"},
        {"1609", kSpN2, "\"Rotation frequency of driven gear shaft (1/min)\" cannot take \"-3\""},
        {"1611", kSpLh, "\"Required resource (hour)\" cannot take \"-3\""},
    };
    for (const auto& c : cases) {
        const double before = Param(c.id).ToDouble();
        std::string told;
        PlayDialog(IDD_SPUR_CALC, {"set " + std::string(c.control) + " \"-3\"", "click ok"});
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = trm::ToUtf8(wait.text);
            return IDOK;
        });
        PlayDialog(IDD_SPUR_CALC, {"click cancel"});
        EXPECT_EQ(Run(), 1) << c.control;
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_EQ(Param(c.id).ToDouble(), before) << c.control;
    }
}

// The reverse run's torque, speed and life (while the reverse box is ticked) are refused like
// the forward ones, and the forward speed, life and peak ratio have an upper bound too; each
// refusal names the field and the analysis keeps its value.
TEST_F(SpurCalcDialog, AReverseRunOrALoadPastAnyDriveIsRefusedNamingTheField) {
    const struct {
        const char* control;
        const char* text;
        INT id;
        UINT messageId;
        const char* told;
    } cases[] = {
        {"1630", "-5", kSpTR2, 46018, "\"Reverse transmission: torque moment on driven gear shaft (Nm)\" cannot take \"-5\""},
        {"1630", "1e300", kSpTR2, 46018, "at most 10000000 N·m"},
        {"1629", "-5", kSpNR2, 46013, "\"Reverse transmission: rotation frequency of driven gear shaft (1/min)\""},
        {"1631", "0", kSpLhR, 46013, "\"Reverse transmission: required resource (hour)\" cannot take \"0\""},
        {"1609", "1e300", kSpN2, 46008, "\"Rotation frequency of driven gear shaft (1/min)\" cannot take \"1e300\""},
        {"1609", "1e-300", kSpN2, 46008, "cannot take \"1e-300\": enter a number from 0.01 to 1000000"},
        {"1629", "1e-300", kSpNR2, 46008, "\"Reverse transmission: rotation frequency of driven gear shaft (1/min)\""},
        {"1608", "1e4", kSpU, 46008, "\"Ratio of gear transmission\" cannot take \"1e4\": enter a number from 1 to 12.5"},
        {"1608", "0.0001", kSpU, 46008, "\"Ratio of gear transmission\" cannot take \"0.0001\""},
        {"1611", "1e300", kSpLh, 46017, "greater than 0 and at most 1000000"},
        {"1612", "1e300", kSpTmaxTnom, 46017, "\"Divisibly of max moment of motor\" cannot take \"1e300\""},
        {"1612", "-1", kSpTmaxTnom, 46013, "\"Divisibly of max moment of motor\" cannot take \"-1\""},
    };
    // The first run expands the dialog; it stays expanded for the next ones.
    bool expanded = false;
    for (const auto& c : cases) {
        const double before = Param(c.id).ToDouble();
        trm::MessageBoxWait told;
        std::vector<DialogStep> steps = {"click 1616", "set " + std::string(c.control) + " \"" + c.text + "\"", "click ok"};
        if (!expanded)
            steps.insert(steps.begin(), "click 1628");
        expanded = true;
        PlayDialog(IDD_SPUR_CALC, steps);
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = wait;
            return IDOK;
        });
        PlayDialog(IDD_SPUR_CALC, {"click cancel"});
        EXPECT_EQ(Run(), 1) << c.control << " " << c.text;
        EXPECT_EQ(told.stringId, c.messageId) << c.control << " " << c.text;
        EXPECT_NE(trm::ToUtf8(told.text).find(c.told), std::string::npos) << trm::ToUtf8(told.text);
        EXPECT_EQ(Param(c.id).ToDouble(), before) << c.control;
    }
    // Within the bounds the reverse run is written.
    PlayDialog(IDD_SPUR_CALC, {"click 1616", "set 1630 \"50\"", "set 1629 \"30\"", "set 1631 \"900\"",
                               "click ok"});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpTR2).ToDouble(), 50);
    EXPECT_EQ(Param(kSpNR2).ToDouble(), 30);
    EXPECT_EQ(Param(kSpLhR).ToDouble(), 900);
}

// The scheme palette closed without a choice keeps the scheme the calculator had.
TEST_F(SpurCalcDialog, ThePaletteChoosesTheSchemeAndKeepsItWhenClosedWithoutAChoice) {
    Set(m_calc, kSpScheme, TRMVariant(INT(4)));
    PlayDialog(IDD_SPUR_CALC, {
        "press 1613 35105",
        "dialog 129\n key esc\nend",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpScheme).ToInt(), 4);
    PlayDialog(IDD_SPUR_CALC, {
        "press 1613 35105",
        "dialog 129\n press 1343 35107\nend",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(kSpScheme).ToInt(), 2);
}

}  // namespace
}  // namespace involca::test
