// The bevel strength input dialog: what "Analysis" writes, the grinding lists as the steels
// allow them, the helix angle of straight teeth, the reverse run that follows while collapsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dlgmaterialchoice.h"
#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"

namespace involca::test {
namespace {

// Radians in one degree. The edits hold degrees and the calculator radians, so "35" is stored as
// about 0.6109.
constexpr double kDegree = 3.141592653589793 / 180;
// Calculator parameters that hold the pinion's steel, one for each material field. The gear's copy
// of a field has the next number: the name is 327 here and 328 there. The fifth entry, 335, is
// Y_g.
constexpr GearMaterialIds kPinion = {327, 329, 331, 333, 335, 337, 339, 341, 343, 345, 347, 349, 351, 353};
constexpr GearMaterialIds kGear = {328, 330, 332, 334, 336, 338, 340, 342, 344, 346, 348, 350, 352, 354};

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Zero-based index of the chosen list row, or CB_ERR (-1) when no row is chosen.
int Selection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// The tests queue their steps first and then call Run, which shows the dialog on m_calc and comes
// back once a step closes it: 0 after OK, 1 after Cancel. What was written is then read from
// m_calc, which also carries its values from one Run to the next within a test.
class BevelInitDialog : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        RegisterMaterialDatabase();
        m_calc = Make(CreateBevelGearCalc);
    }
    INT Run() { return ShowBevelInitDialog(m_calc, nullptr); }
    TRMVariant Param(INT id) {
        TRMVariant value;
        m_calc->GetParam(value, id);
        return value;
    }

    ITmGearCalculator* m_calc = nullptr;
};

// List rows are not always the stored numbers: row 1 of 1522 is stored as 3, while row 2 of 1551
// is stored as 2. A decimal comma is accepted, so "2,5" gives 2.5. No step touches the reverse
// run, yet 308, 309 and 310 are expected to hold the forward 400, 300 and 8000, because the dialog
// is never expanded here.
TEST_F(BevelInitDialog, AnalysisWritesEveryInputWithItsType) {
    PlayDialog(IDD_BEVEL_INIT, {
        "choose 1522 1",
        "set 1523 \"35\"",
        "set 1466 \"90\"",
        "set 1524 \"2,5\"",
        "set 1525 \"300\"",
        "set 1526 \"400\"",
        "set 1527 \"8000\"",
        "set 1528 \"1.8\"",
        "choose 1551 2",
        "choose 1467 1",
        "set 1532 \"1\"",
        "set 1533 \"2\"",
        "check 1530 on",
        "check 1520 on",
        "check 1552 off",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    const struct {
        INT id;
        INT type;
        double value;
    } expected[] = {
        {312, TRMVT_INT, 3},      {300, TRMVT_DOUBLE, 35 * kDegree}, {311, TRMVT_DOUBLE, 90 * kDegree},
        {301, TRMVT_DOUBLE, 2.5}, {302, TRMVT_DOUBLE, 300},          {304, TRMVT_DOUBLE, 400},
        {303, TRMVT_DOUBLE, 8000}, {307, TRMVT_DOUBLE, 1.8},         {313, TRMVT_INT, 2},
        {314, TRMVT_INT, 1},      {305, TRMVT_DOUBLE, 1},            {306, TRMVT_DOUBLE, 2},
        {322, TRMVT_BOOL, 1},     {324, TRMVT_BOOL, 1},              {326, TRMVT_BOOL, 0},
        {308, TRMVT_DOUBLE, 400}, {309, TRMVT_DOUBLE, 300},          {310, TRMVT_DOUBLE, 8000},
    };
    for (const auto& e : expected) {
        const TRMVariant value = Param(e.id);
        EXPECT_EQ(value.GetType(), e.type) << e.id;
        EXPECT_NEAR(value.ToDouble(), e.value, 1e-12) << e.id;
    }
    EXPECT_EQ(Utf8(Param(327).ToText()), "40Х");
}

// A pinion steel with Y_g = 1 and a stored "Finishing" opens on "Roughing", disabled, and
// "Analysis" stores false: the stored flag changes without a word (kept as it always was).
// A steel with another Y_g opens on "Finishing".
TEST_F(BevelInitDialog, GrindingFollowsTheSteelAndTheStoredFlag) {
    // Stored as true so that the false found after OK can come from nothing but the dialog.
    Set(m_calc, 318, TRMVariant(true));
    PlayDialog(IDD_BEVEL_INIT, {
        "click 1540",
        [](HWND dialog) {
            EXPECT_EQ(Selection(dialog, IDC_BI_CLEAN1), 1);
            EXPECT_FALSE(Enabled(dialog, IDC_BI_CLEAN1));
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(Param(318).ToBool());

    // The whole record is read, changed in one field and written back, so the steel differs from
    // the first run's in Y_g alone.
    GearMaterial ground;
    ReadGearMaterial(*m_calc, kPinion, ground);
    ground.Y_g = 0.9;
    WriteGearMaterial(*m_calc, kPinion, ground);
    // The first run left false here, so the flag has to be set again before the second.
    Set(m_calc, 318, TRMVariant(true));
    Script("answer 45609 yes\n");  // asked while the dialog opens
    // There is no click on 1540 this time: the dialog reopens expanded, as the first run left it,
    // and another click would collapse it.
    PlayDialog(IDD_BEVEL_INIT, {
        [](HWND dialog) {
            EXPECT_EQ(Selection(dialog, IDC_BI_CLEAN1), 2);
            EXPECT_TRUE(Enabled(dialog, IDC_BI_CLEAN1));
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Param(318).ToBool());
    EXPECT_EQ(Param(335).ToDouble(), 0.9);
}

// The dialog remembers the angle while straight teeth show 0: 30 becomes 0 and disabled, then 30
// again for row 1. The last switch goes back to straight teeth, so OK must store 0 and not the
// remembered 30.
TEST_F(BevelInitDialog, StraightTeethStoreNoHelixAngle) {
    Set(m_calc, 312, TRMVariant(INT(3)));
    Set(m_calc, 300, TRMVariant(30 * kDegree));
    PlayDialog(IDD_BEVEL_INIT, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BI_BETA), "30"); },
        "choose 1522 0",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BI_BETA), "0");
            EXPECT_FALSE(Enabled(dialog, IDC_BI_BETA));
        },
        "choose 1522 1",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BI_BETA), "30"); },
        "choose 1522 0",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(300).ToDouble(), 0);
    EXPECT_EQ(Param(312).ToInt(), 0);
}

// The copy is checked after the focus has moved on from the edited field. While collapsed, 420
// reaches the reverse torque; after 1540 expands the dialog, 500 stays in the forward field and
// the reverse one keeps 420. The refused "many" leaves the dialog open with its other edits
// intact, so the corrected second OK stores 500 and 420.
TEST_F(BevelInitDialog, ReverseRunFollowsOnlyWhileNeverExpanded) {
    PlayDialog(IDD_BEVEL_INIT, {
        "focus 1526",
        "set 1526 \"420\"",
        "focus 1527",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BI_TR2), "420"); },
        "click 1540",
        "focus 1526",
        "set 1526 \"500\"",
        "focus 1527",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BI_TR2), "420"); },
        "set 1525 \"many\"",
        "click ok",
        "answer 46001 ok",
        "set 1525 \"300\"",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(304).ToDouble(), 500);
    EXPECT_EQ(Param(308).ToDouble(), 420);
}

// The refusal keeps the dialog open, which lets the same script correct the value and confirm it.
TEST_F(BevelInitDialog, ANegativeTorqueIsRefusedAtInput) {
    PlayDialog(IDD_BEVEL_INIT, {"set 1526 \"-420\"", "click ok", "answer 46012 ok", "set 1526 \"420\"", "click ok"});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Param(304).ToDouble(), 420);
}

// The reverse run's torque, speed and life are refused like the forward ones, the angle between
// the axes takes the part dialog's range and the peak ratio an upper bound; each refusal names
// the field and the analysis keeps its value.
TEST_F(BevelInitDialog, AReverseRunOrAValuePastAnyDriveIsRefusedNamingTheField) {
    // The control is kept as text because it is pasted into a script step, while id is the
    // calculator parameter that must stay unchanged. The expected text is a fragment, searched for
    // within the whole message.
    const struct {
        const char* control;
        const char* text;
        INT id;
        UINT messageId;
        const char* told;
    } cases[] = {
        {"1543", "1e300", 308, 46018, "\"Reverse transmission: torque moment on driven gear shaft (Nm)\" cannot take"},
        {"1542", "-5", 309, 46013, "\"Reverse transmission: rotation frequency of driven gear shaft (1/min)\""},
        {"1544", "0", 310, 46013, "\"Reverse transmission: required resource (hour)\" cannot take \"0\""},
        {"1466", "1e300", 311, 46008, "\"Angle between axes (deg)\" cannot take \"1e300\": enter a number from 1 to 179"},
        {"1466", "-90", 311, 46008, "\"Angle between axes (deg)\" cannot take \"-90\""},
        {"1528", "-1", 307, 46013, "\"Divisibly of max moment of motor\" cannot take \"-1\""},
        {"1525", "1e300", 302, 46008, "cannot take \"1e300\": enter a number from 0.01 to 1000000"},
    };
    // The expanded state outlasts a closed dialog, so 1540 is clicked in the first case alone; a
    // click in the second would collapse the reverse run's fields again.
    bool expanded = false;
    for (const auto& c : cases) {
        const double before = Param(c.id).ToDouble();
        trm::MessageBoxWait told;
        std::vector<DialogStep> steps = {"click 1531", "set " + std::string(c.control) + " \"" + c.text + "\"", "click ok"};
        if (!expanded)
            steps.insert(steps.begin(), "click 1540");
        expanded = true;
        // Queue order matters: the OK in these steps raises the message, the handler below records
        // and answers it, and the cancel queued last closes the dialog that the refusal left open.
        // That is why Run gives 1.
        PlayDialog(IDD_BEVEL_INIT, steps);
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = wait;
            return IDOK;
        });
        PlayDialog(IDD_BEVEL_INIT, {"click cancel"});
        EXPECT_EQ(Run(), 1) << c.control << " " << c.text;
        EXPECT_EQ(told.stringId, c.messageId) << c.control << " " << c.text;
        EXPECT_NE(trm::ToUtf8(told.text).find(c.told), std::string::npos) << trm::ToUtf8(told.text);
        EXPECT_EQ(Param(c.id).ToDouble(), before) << c.control;
    }
}

// The bevel steels are two rows of one name; a row before them deleted through the gear's
// button, the gear's own steel chosen anew: the pinion keeps its record, not the row that
// now holds the gear's steel.
TEST_F(BevelInitDialog, ADeleteInTheDatabaseListKeepsThePinionsSteel) {
    // Both steels have the same name, so TT is what tells them apart. The assertion guards this:
    // with equal values the final checks would pass even if the pinion had taken the gear's steel.
    GearMaterial pinion, gear;
    ReadGearMaterial(*m_calc, kPinion, pinion);
    ReadGearMaterial(*m_calc, kGear, gear);
    ASSERT_NE(pinion.TT, gear.TT);
    // Deleting the first row moves the later ones up by one, so row 1, chosen here for the gear,
    // is the steel that was in row 2. A pinion remembered by its old row number would now point at
    // the gear's steel, and OK would write that steel's TT to the pinion.
    PlayDialog(IDD_BEVEL_INIT, {
        "press " + std::to_string(IDC_BI_GEAR_DB) + " " + std::to_string(ID_GEAR_DB),
        DeleteFirstMaterialThen("choose " + std::to_string(IDC_MAT_LIST) + " 1\n click ok"),
        [](HWND dialog) { EXPECT_EQ(ComboCount(dialog, IDC_BI_PINION_MAT), 3); },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    GearMaterial written;
    ReadGearMaterial(*m_calc, kPinion, written);
    EXPECT_EQ(written.TT, pinion.TT);
    ReadGearMaterial(*m_calc, kGear, written);
    EXPECT_EQ(written.TT, gear.TT);
}

}  // namespace
}  // namespace involca::test
