// The tube joint dialog driven as a user drives it: the rows of each joint type, the type and
// flaring menus with their defaults, Enter and Esc in the value editor, OK refused while a
// lining value or the gap is red, the modeless run that the host's Esc ends, and its pictures.
#include <string>

#include "fit_test_support.h"
#include "fittings/jointdlg.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "trmtest/dialogscript.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace {

using trm::test::DialogStep;


HWND ListOf(HWND dialog) {
    return GetDlgItem(dialog, IDC_PF_LIST);
}

INT Rows(HWND dialog) {
    return static_cast<INT>(SendMessageW(ListOf(dialog), LVM_GETITEMCOUNT, 0, 0));
}

std::string Caption(HWND dialog, INT row) {
    WCHAR text[128] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(ListOf(dialog), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return trm::ToUtf8(text);
}

// The pixels of the dialog's picture inside its preview that differ from the preview's grey.
INT PreviewInk(HWND dialog) {
    const trm::Image picture = trm::RenderWindow(dialog);
    RECT frame{}, area{};
    GetWindowRect(dialog, &frame);
    GetWindowRect(GetDlgItem(dialog, IDC_PF_PICTURE), &area);
    INT ink = 0;
    for (LONG y = area.top + 2; y < area.bottom - 2; ++y) {
        for (LONG x = area.left + 2; x < area.right - 2; ++x)
            ink += picture.At(x - frame.left, y - frame.top) != 0xFF808080u ? 1 : 0;
    }
    return ink;
}

class JointDialogTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        // A butt strap's or insert's lining is a tube whose path needs the ex-data service.
        fittest::RegisterModuleWithPipeRecords();
        ASSERT_GE(Command().FindPipelineEntry(fittest::Key(0x52645C4596D2EF80)), 0);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3;
        settings.minSegmentLength = 5;
        const INT a = Point(0, 0), b = Point(100, 0), c = Point(300, 0);
        Line(a, b);
        Line(b, c);
        m_point = b;
    }
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }
    // The joint the user builds at the run's middle point through the dialog.
    bool Build(const std::vector<DialogStep>& steps) {
        trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, steps);
        return Command().BuildTubeJoint(m_point, nullptr, nullptr, false);
    }
    TubeJointParams Stored() {
        TubeJointParams joint;
        EXPECT_TRUE(Route().GetTubeJoint(m_point, joint));
        return joint;
    }
    INT m_point = -1;
};

TEST_F(JointDialogTest, TypeMenusBringTheirDefaultsAndRows) {
    ASSERT_TRUE(Build({[](HWND d) {
                           EXPECT_EQ(Rows(d), 3);  // joint type, tube diameter, tube wall
                           EXPECT_EQ(Caption(d, 1), "Tube outer diameter");
                       },
                       "cell 1291 0 2", "menu 2",
                       [](HWND d) {
                           EXPECT_EQ(Rows(d), 6);
                           EXPECT_EQ(Caption(d, 3), "Butt strap wallthickness");
                       },
                       "cell 1291 0 2", "menu 4",
                       [](HWND d) {
                           EXPECT_EQ(Rows(d), 6);
                           EXPECT_EQ(Caption(d, 1), "Flared section length");
                       },
                       "cell 1291 3 2", "menu 5", "click ok"}));
    const TubeJointParams joint = Stored();
    EXPECT_EQ(joint.jointType, kJointFlaringBackward);
    EXPECT_EQ(joint.liningLength, 15);  // 5·s, kept by the direction
    EXPECT_EQ(joint.gapLength, 0);
    EXPECT_EQ(joint.liningThickness, 0);
}

TEST_F(JointDialogTest, EnterAppliesEscDropsAndRedValuesRefuseOk) {
    // Butt strap rows: type, gap, length, wall, diameter, tube wall.
    ASSERT_TRUE(Build({"cell 1291 0 2", "menu 2",
                       "cell 1291 1 2", "set 1293 \"4,5\"", "key enter",
                       "cell 1291 3 2", "set 1293 \"7\"", "key esc",
                       // Leaving the editor for another control drops what was typed as well.
                       "cell 1291 3 2", "set 1293 \"6\"", "focus 2",
                       "cell 1291 2 2", "set 1293 \"0\"", "key enter",
                       // A butt strap of no length: OK cannot be pressed.
                       [](HWND d) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK))); },
                       "cell 1291 2 2", "set 1293 \"-3\"", "key enter",  // below the floor: named, not taken
                       "answer \"may not be negative\" ok",
                       "cell 1291 2 2", "set 1293 \"80\"", "key enter",
                       [](HWND d) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK))); },
                       "click ok"}));
    const TubeJointParams joint = Stored();
    EXPECT_EQ(joint.jointType, kJointButtStrap);
    EXPECT_EQ(joint.gapLength, 4.5);
    EXPECT_EQ(joint.liningThickness, 3);  // Esc and the lost focus kept the default s
    EXPECT_EQ(joint.liningLength, 80);
}

// A typed gap the joint cannot take is named to the person and the gap keeps its value: a
// negative one, one that is no decimal number or too small to tell from 0, one that sets a flared joint's inserted tube back
// by more than the shorter leg less Lmin (95 here), and one wider than the butt strap is long; a
// flared section longer than that bound too.
TEST_F(JointDialogTest, AGapTheJointCannotTakeIsNamedAndTheGapStays) {
    const struct {
        const char* what;
        INT type;
        INT gapRow;
        std::string before;  // steps before the gap's
        std::vector<std::pair<const char*, const char*>> refused;  // typed, what the message says
        const char* taken;
        double gap;
    } cases[] = {
        // Flaring rows: type, flared length, gap, direction, diameter, tube wall.
        {"flared", 4, 2, "",
         {{"-1", R"(Gap length: the value \"-1\" is not taken, for it may not be negative. The value stays 2.)"},
          {"0x10", R"(Gap length: the text \"0x10\" is not a finite number)"},
          {"1e-400", R"(Gap length: the text \"1e-400\" is too small to tell from 0 and is not a representable number.)"},
          {"96", R"(Gap length: the value \"96\" is not taken, for at most 95 fits here. The value stays 2.)"}},
         "95", 95},
        // The flared section's length (row 1) is held to the same bound as the gap, which stays 0.
        {"flared section", 4, 1, "", {{"5000", R"(the value \"5000\" is not taken, for at most 95 fits here. The value stays 2.)"}}, "95", 0},
        // Butt strap rows: type, gap, length, wall, diameter, tube wall; a strap of 80 the legs hold.
        {"butt strap", 2, 1, "cell 1291 2 2\nset 1293 \"80\"\nkey enter\n",
         {{"81", "for at most 80 fits here. The value stays 2."}}, "80", 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string row = "cell 1291 " + std::to_string(c.gapRow) + " 2";
        std::vector<DialogStep> steps = {"cell 1291 0 2", "menu " + std::to_string(c.type), row, "set 1293 \"2\"",
                                         "key enter"};
        if (!c.before.empty())
            steps.push_back(c.before);
        for (const auto& [typed, says] : c.refused)
            steps.push_back(row + "\nset 1293 \"" + typed + "\"\nkey enter\nanswer \"" + says + "\" ok\n");
        steps.push_back([](HWND d) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK))); });
        steps.push_back(row + "\nset 1293 \"" + c.taken + "\"\nkey enter\nclick ok\n");
        ASSERT_TRUE(Build(steps));
        EXPECT_EQ(Stored().gapLength, c.gap);
        Command().EraseRouteParts(false);
    }
}

// A typed text that is no finite number is named to the person and the row keeps its value; a
// value below the floor is not taken either.
TEST_F(JointDialogTest, TextsThatAreNoFiniteNumberAreNamedAndTheValueStays) {
    // Butt strap rows: type, gap, length, wall; a length the legs hold.
    std::vector<DialogStep> steps = {"cell 1291 0 2", "menu 2", "cell 1291 1 2", "set 1293 \"4\"", "key enter",
                                     "cell 1291 2 2", "set 1293 \"80\"", "key enter"};
    for (const char* typed : {"abc", "nan", "inf", "1e999"})
        steps.push_back(std::string("cell 1291 1 2\nset 1293 \"") + typed +
                        "\"\nkey enter\nanswer \"not a finite number\" ok\n");
    steps.push_back([](HWND d) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK))); });
    steps.push_back("click ok");
    ASSERT_TRUE(Build(steps));
    EXPECT_EQ(Stored().gapLength, 4);
}

TEST_F(JointDialogTest, CancelBuildsNothing) {
    EXPECT_FALSE(Build({"click cancel"}));
    TubeJointParams joint;
    EXPECT_FALSE(Route().GetTubeJoint(m_point, joint));
}

// Inside a running command the dialog is modeless; Esc given to the host's input loop, or the
// window's close box, ends it as cancelled and gives the parent back.
TEST_F(JointDialogTest, ModelessRunEndsWithTheHostsEsc) {
    IEntityMonitor* monitor = gpTmContext->getDrawContext();
    ASSERT_NE(monitor, nullptr);
    TubeJointDialog dialog;
    TubeJointParams params;
    params.jointType = kJointSimple;
    dialog.SetParameters(params);
    Script("esc\n");
    EXPECT_EQ(dialog.Run(nullptr, monitor), 2);
    EXPECT_EQ(dialog.Window(), nullptr);

    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"close"});
    EXPECT_EQ(dialog.Run(nullptr, monitor), 2);
}

TEST_F(JointDialogTest, ShowsInEnglishAndRussian) {
    const struct {
        LANGID language;
        const char* name;
        const char* caption;
    } languages[] = {{0x0409, "jointdlg_en", "Joint of Tubes"}, {0x0419, "jointdlg_ru", "Стык труб"}};
    for (const auto& l : languages) {
        trm::SetUiLanguage(l.language);
        TubeJointDialog dialog;
        TubeJointParams params;
        params.jointType = kJointInsert;
        params.tubeDiameter = 57;
        params.tubeWallThickness = 3;
        SetJointBounds(params, 57, 3, 200, 5);
        dialog.SetParameters(params);
        dialog.SetJointDefaults();
        trm::test::PlayDialog(Driver(), IDD_POINT_FITTING,
                              {[&](HWND d) {
                                   WCHAR caption[128] = {};
                                   GetWindowTextW(d, caption, 128);
                                   EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                                   trm::test::ExpectDialogPicture(d, l.name);
                                   EXPECT_GT(PreviewInk(d), 1000) << "the joint's tubes and dimensions";
                               },
                               "click cancel"});
        EXPECT_EQ(dialog.Run(nullptr, nullptr), 2);
    }
}

}  // namespace
