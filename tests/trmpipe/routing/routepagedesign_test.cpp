// The routing page: which controls every mode enables and checks, the controls kept across a
// temporary mode, the turn and its fall-back, the axis and plane buttons, polar input, and a
// digit typed while the drawing has the focus.
#include <gtest/gtest.h>

#include "routewiz_test_support.h"
#include "typedvalues_table.h"
#include "routing/routedlgtools.h"
#include "trmwinui.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

class RoutingPage : public routewiztest::RouteWizardTest {
protected:
    // A stored L route of two lines, whose routing step opens idle; the current point is its
    // free end, and building goes on from there.
    void OpenOnCorner() {
        StoredRoute();
        m_corner = BuildCorner();
        State().currentIds[kCurrentPoint] = m_corner.end;
        Open(kStepRouting);
        EXPECT_EQ(State().mode, kModeIdle);
        Page().SetMode(kModeSerialBuilding);
    }
    DesignPage& Page() { return m_wizard->RoutingPage(); }
    bool Enabled(INT id) { return IsWindowEnabled(GetDlgItem(Page().window, id)) != FALSE; }
    bool Checked(INT id) { return IsDlgButtonChecked(Page().window, id) == BST_CHECKED; }
    std::string Text(INT id) { return pipetest::ItemText(Page().window, id); }

    // The controls a mode leaves, one letter per control, "-" when off: Enter, the two radios,
    // the five value edits, the three plane buttons enabled, the plane and axis buttons checked.
    std::string Controls() {
        std::string s;
        auto bit = [&](bool on, char c) { s += on ? c : '-'; };
        bit(Enabled(IDC_RW_ENTER), 'E');
        bit(Enabled(IDC_RW_ORTHOGONAL), 'o');
        bit(Enabled(IDC_RW_POLAR), 'p');
        s += ' ';
        const INT edits[] = {IDC_RW_X, IDC_RW_Y, IDC_RW_Z, IDC_RW_DISTANCE, IDC_RW_ANGLE};
        const char names[] = "xyzla";
        for (INT i = 0; i < 5; ++i)
            bit(Enabled(edits[i]), names[i]);
        s += ' ';
        for (INT id = ID_PC_PLANE_XY; id <= ID_PC_PLANE_YZ; ++id)
            bit(IsToolbarButtonEnabled(Page().planeBar, id), 'P');
        s += ' ';
        for (INT id = ID_PC_PLANE_XY; id <= ID_PC_PLANE_YZ; ++id)
            bit(IsToolbarButtonChecked(Page().planeBar, id), "123"[id - ID_PC_PLANE_XY]);
        for (INT id = ID_PC_AXIS_X; id <= ID_PC_AXIS_Z; ++id)
            bit(IsToolbarButtonChecked(Page().directionBar, id), "XYZ"[id - ID_PC_AXIS_X]);
        return s;
    }

    Corner m_corner{};
};

TEST_F(RoutingPage, AnEmptyRouteOffersOnlyTheModesThatStartARoute) {
    StoredRoute();
    Open(kStepRouting);
    EXPECT_EQ(State().mode, kModeSerialBuilding);
    std::vector<INT> enabled;
    for (INT i = 0; i < GetToolbarButtonCount(Page().modeBar); ++i) {
        TBBUTTON button;
        GetToolbarButton(Page().modeBar, i, button);
        if (button.fsState & TBSTATE_ENABLED)
            enabled.push_back(button.idCommand);
    }
    EXPECT_EQ(enabled, (std::vector<INT>{ID_RW_SERIAL, ID_P3D_CHANGE_UCS, ID_RW_IMPORT_SKETCH}));
    EXPECT_TRUE(IsToolbarButtonChecked(Page().modeBar, ID_RW_SERIAL));
    // Nothing to turn or branch from yet: the typed X starts the route.
    EXPECT_EQ(Controls(), "E-- x---- --- 1--X--");
}

TEST_F(RoutingPage, EveryModeSetsItsControls) {
    OpenOnCorner();
    const struct {
        INT mode;
        INT button;
        const char* controls;
    } modes[] = {
        {kModeSerialBuilding, ID_RW_SERIAL, "Eop x---- PPP 1--X--"},
        {kModeMoveAlongAxis, ID_RW_TO_POINT, "E-- ----- PPP ------"},
        {kModeTurnAngle, ID_RW_TURN, "E-- ---la --- --3-Y-"},
        {kModeBranchDirection, ID_RW_BRANCH, "--- ----a --- 1--X--"},
        {kModeEraseSubroute, ID_RW_ERASE, "--- ----- --- 1--X--"},
        {kModeIdle, 0, "--- ----- --- ------"},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        Page().SetMode(kModeSerialBuilding);
        Page().SetMode(m.mode);
        EXPECT_EQ(State().mode, m.mode);
        EXPECT_EQ(Controls(), m.controls);
        for (INT id : {ID_RW_SERIAL, ID_RW_TO_POINT, ID_RW_TURN, ID_RW_BRANCH, ID_RW_ERASE})
            EXPECT_EQ(IsToolbarButtonChecked(Page().modeBar, id), id == m.button) << id;
    }
}

// A one-shot mode keeps the controls it found and gives them back; the command returns to the
// mode it left.
TEST_F(RoutingPage, ATemporaryModeRestoresTheControlsItFound) {
    OpenOnCorner();
    Play("dialog 1118\n  press 1257 1662\nend\n");
    EXPECT_EQ(State().mode, kModeEraseSubroute);
    EXPECT_EQ(State().nextMode, kModeSerialBuilding);
    EXPECT_EQ(Controls(), "--- ----- --- 1--X--");
    Play("dialog 1118\n  press 1257 1750\nend\n");
    EXPECT_EQ(State().nextMode, kModeSerialBuilding);
    Page().SetMode(kModeSerialBuilding);
    EXPECT_EQ(Controls(), "Eop x---- PPP 1--X--");
}

TEST_F(RoutingPage, TheTurnNeedsAFreeLineEnd) {
    OpenOnCorner();
    Route().GetPipelineSettings().minBendRadius = 10.0;
    Command().SetBendRadius(25.0);
    Play("dialog 1118\n  press 1257 1649\nend\n");
    EXPECT_EQ(State().mode, kModeTurnAngle);
    EXPECT_EQ(Text(IDC_RW_DISTANCE), "50.000");
    EXPECT_EQ(Text(IDC_RW_ANGLE), "0.000");
    EXPECT_TRUE(IsToolbarButtonChecked(Page().measureBars[3], IDC_RW_MEASURE_DISTANCE));
    // At the corner two lines meet: the turn falls back to serial building.
    Page().SetMode(kModeSerialBuilding);
    State().currentIds[kCurrentPoint] = m_corner.corner;
    Page().SetMode(kModeTurnAngle);
    EXPECT_EQ(State().mode, kModeSerialBuilding);
}

TEST_F(RoutingPage, AxisAndPlaneButtonsSetTheConstraint) {
    OpenOnCorner();
    Play("dialog 1118\n  press 1005 1065\nend\n");
    EXPECT_EQ(State().state2, 4);
    EXPECT_EQ(Controls(), "Eop xy--- PPP 1--XY-");
    // Polar input on the XZ plane keeps one axis of the plane: X.
    Play("dialog 1118\n  press 1004 1062\n  press 1005 1064\n  check 1246 on\nend\n");
    EXPECT_EQ(State().state3, 2);
    EXPECT_TRUE(IsToolbarButtonChecked(Page().directionBar, ID_PC_AXIS_X));
    EXPECT_EQ(State().options[kPolarInput], 1);
    EXPECT_TRUE(Enabled(IDC_RW_DISTANCE));
}

TEST_F(RoutingPage, MovingAlongAnAxisLetsThePlaneGoAgain) {
    OpenOnCorner();
    Page().SetMode(kModeMoveAlongAxis);
    Play("dialog 1118\n  press 1004 1061\nend\n");
    EXPECT_EQ(State().state3, 1);
    EXPECT_TRUE(IsToolbarButtonEnabled(Page().directionBar, ID_PC_AXIS_X));
    Play("dialog 1118\n  press 1004 1061\nend\n");
    EXPECT_EQ(State().state3, 0);
    EXPECT_EQ(Controls(), "E-- ----- PPP ------");
    EXPECT_FALSE(IsToolbarButtonEnabled(Page().directionBar, ID_PC_AXIS_X));
}

TEST_F(RoutingPage, ADigitTypedInTheDrawingStartsTheFirstValueAndLocksIt) {
    OpenOnCorner();
    SendMessageW(Page().window, kTypedKey, '5', 0);
    EXPECT_EQ(Text(IDC_RW_X), "5");
    TrmStringW text;
    ASSERT_TRUE(m_wizard->LockedText(IDC_RW_MEASURE_X, text));
    EXPECT_EQ(std::u16string(text.GetString()), u"5");
    EXPECT_FALSE(m_wizard->LockedText(IDC_RW_MEASURE_Y, text));
    // A tracked position leaves the locked value alone.
    Page().ShowCoordinates(1.0, 2.0, 3.0);
    EXPECT_EQ(Text(IDC_RW_X), "5");
    Page().ReleaseMeasureButtons();
    Page().ShowCoordinates(1.0, 2.0, 3.0);
    EXPECT_EQ(Text(IDC_RW_X), "1.000");
    EXPECT_EQ(Text(IDC_RW_Y), "0.000");
}

// Enter with a typed value that is no finite number names it and builds nothing, where a text
// read as 0 or a value too large for a number would have built a line of no length or to nowhere.
TEST_F(RoutingPage, EnterWithAValueThatIsNoFiniteNumberBuildsNothing) {
    OpenOnCorner();
    const std::string before = routetest::DescribeTables(Route());
    const struct {
        const char* distance;
        const char* angle;
        const char* named;
    } cases[] = {{"nan", "0", "nan"}, {"1e999", "0", "1e999"}, {"abc", "0", "abc"}, {"100", "inf", "inf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        trm::ClearEvents();
        Play(std::string("dialog 1118\n  check 1246 on\n  set 1025 \"") + c.distance + "\"\n  set 1028 \"" + c.angle +
             "\"\n  click 1248\n  answer * ok\nend\n");
        const std::vector<std::string> asked = EventsOf("context");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], std::string("showMessage \"The text \"") + c.named +
                                "\" is not a finite number. Type a number with a point or a comma as the decimal "
                                "separator.\" 0");
        EXPECT_EQ(routetest::DescribeTables(Route()), before);
    }
}

// The orthogonal and polar fields refuse the table in the words of every other door (those of
// the value panel): nothing is built, where 1e300 once gave a line labelled "inf" and a tube of
// 0, 1e12 a tube of 1e12, and -5e9 nothing without a word.
TEST_F(RoutingPage, EnterRefusesTheTableInTheWordsOfEveryDoor) {
    OpenOnCorner();
    const std::string before = routetest::DescribeTables(Route());
    for (const char* field : {"  check 1245 on\n  set 1013", "  check 1246 on\n  set 1028 \"0\"\n  set 1025"}) {
        for (const auto& row : typedtable::kRefusedLengths) {
            SCOPED_TRACE(std::string(field) + " " + row.text);
            trm::ClearEvents();
            Play(std::string("dialog 1118\n") + field + " \"" + row.text + "\"\n  click 1248\n  answer * ok\nend\n");
            const std::vector<std::string> asked = EventsOf("context");
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find(row.words), std::string::npos) << asked[0];
            EXPECT_EQ(routetest::DescribeTables(Route()), before);
        }
    }
}

// A polar angle of 1e16 or 1e17 degrees is 280 degrees past whole turns: the line leaves along
// 280 degrees, where turning it into radians first set it several degrees off.
TEST_F(RoutingPage, AHugePolarAngleIsBroughtIntoOneTurnInDegrees) {
    OpenOnCorner();
    // Each line from the end of the one before.
    for (const char* angle : {"1e16", "1e17"}) {
        SCOPED_TRACE(angle);
        Page().SetMode(kModeSerialBuilding);
        Play("dialog 1118\n  check 1246 on\nend\n");
        const CompassState& s = State();
        TmGeVector3d u = s.frameDisplay.refDirection.normal();
        u.rotateBy(280 * 3.14159265358979323846 / 180, s.frameDisplay.normal);
        const TmGePoint3d expected = s.origin + u * 100;
        trm::ClearEvents();
        Play(std::string("dialog 1118\n  set 1025 \"100\"\n  set 1028 \"") + angle + "\"\n  click 1248\nend\n");
        EXPECT_TRUE(EventsOf("context").empty());
        EXPECT_TRUE(State().origin.isEqualTo(expected, TmGeTol(1e-6, 1e-6)))
            << State().origin.x << "," << State().origin.y << "," << State().origin.z << " for " << expected.x << ","
            << expected.y << "," << expected.z;
    }
}

// A locked value is what the route is built with: a locked text that is no finite number locks
// nothing (the value follows the cursor), and a bend radius too large for a number is not taken.
TEST_F(RoutingPage, ValuesThatAreNoFiniteNumbersLockAndSetNothing) {
    OpenOnCorner();
    SendMessageW(Page().window, kTypedKey, '5', 0);
    double value = 0.0;
    ASSERT_TRUE(PipingCommandInspector::LockedValue(Command(), IDC_RW_MEASURE_X, value));
    EXPECT_EQ(value, 5.0);
    for (const char16_t* typed : {u"nan", u"1e999", u"abc"}) {
        SetWindowTextW(GetDlgItem(Page().window, IDC_RW_X), typed);
        EXPECT_FALSE(PipingCommandInspector::LockedValue(Command(), IDC_RW_MEASURE_X, value))
            << trm::ToUtf8(std::u16string(typed));
    }

    Play("dialog 1118\n  check 1247 on\n  set 1031 \"300\"\nend\n");
    ASSERT_EQ(PipingCommandInspector::BendRadius(Command()), 300.0);
    // Leaving the edit with a text no bend can have names it and shows the radius kept.
    for (const char* typed : {"1e999", "nan", "inf", "abc", "-5", "0"}) {
        trm::ClearEvents();
        Play(std::string("dialog 1118\n  set 1031 \"") + typed + "\"\n  focus 1247\n  answer * ok\nend\n");
        EXPECT_EQ(PipingCommandInspector::BendRadius(Command()), 300.0) << typed;
        const std::vector<std::string> shown = EventsOf("context");
        const std::string quoted = std::string("\"") + typed + "\"";
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& line) {
            return line.rfind("showMessage", 0) == 0 && line.find(quoted) != std::string::npos;
        })) << typed;
        EXPECT_EQ(Text(IDC_RW_RADIUS), "300.000") << typed;
    }
}

TEST_F(RoutingPage, TheAngleMeasuredInTheDrawingIsWrittenInDegrees) {
    OpenOnCorner();
    Play("dialog 1118\n  check 1246 on\n  press 1289 1289\n  type \"45\"\nend\n");
    EXPECT_EQ(Text(IDC_RW_ANGLE), "45");
    EXPECT_TRUE(IsWindowVisible(m_wizard->Window()));
    const std::vector<std::string> events = EventsOf("context");
    EXPECT_NE(std::find(events.begin(), events.end(), "measureValue \"Measure angle\" 4"), events.end());
}

// Editing dimensions shows them all; switching them off leaves the dimension mode.
TEST_F(RoutingPage, DimensionsSwitchedOffEndTheirEditing) {
    OpenOnCorner();
    Page().SetMode(kModeEditDimensions);
    EXPECT_EQ(State().options[kShowAllDimensions], 1);
    EXPECT_TRUE(IsToolbarButtonChecked(Page().toolsBar, ID_RW_SHOW_ALL_DIMENSIONS));
    Play("dialog 1118\n  press 1034 1658\nend\n");
    EXPECT_EQ(State().options[kShowAllDimensions], 0);
    EXPECT_EQ(State().mode, kModeSerialBuilding);
}

}  // namespace
