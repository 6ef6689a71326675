// Tests of the piping command's preview model: the groups each mode shows and the rotation dial's
// divisions, labels and orientation.
#include "routecmd_test_support.h"

#include <cmath>

#include "route/pipeoptions.h"
#include "win/text.h"

namespace {

using routecmdtest::PipingCommandTest;

// Its tests write to the global gPipeOptions, so the fixture puts the old values back after each
// one; otherwise a step or diameter set here would leak into later tests.
class PipingPreviewTest : public PipingCommandTest {
protected:
    void TearDown() override {
        gPipeOptions = m_savedOptions;
        PipingCommandTest::TearDown();
    }

    // Sets the mode and the dial switch, has the command work out its visibility again, then joins
    // the names of the groups that are on. The names come in the fixed order of the list below,
    // each with a trailing space, so an expected string must keep both: "segment compass dial ",
    // not "dial compass segment ".
    std::string Shown(INT mode, bool dialOn) {
        State().mode = mode;
        State().frameDisplay.enabled = dialOn ? 1 : 0;
        Command().ApplyModeVisibility();
        const PreviewVisibility& v = Command().PreviewShown();
        std::string groups;
        for (const auto& [on, name] : {std::pair{v.segmentHandles, "handles "}, {v.axisGuides, "guides "},
                                       {v.planeTargets, "targets "}, {v.segmentPreview, "segment "},
                                       {v.compass, "compass "}, {v.dial, "dial "}, {v.startMarker, "start "}})
            if (on)
                groups += name;
        return groups;
    }

    // Copied while the fixture is constructed, before a test body can change the options.
    const PipeOptions m_savedOptions = gPipeOptions;
};

TEST_F(PipingPreviewTest, EachModeShowsItsGroups) {
    // The dial switch alone does not show the dial: kModeBranchSegment and kModeMakeBending have
    // it on and still expect no dial.
    const struct {
        INT mode;
        bool dial;
        const char* groups;
    } cases[] = {
        {0, true, ""},
        {1, false, "start "},
        {kModeSerialBuilding, false, "segment compass "},
        {kModeSerialBuilding, true, "segment compass dial "},
        {kModeMoveAlongAxis, false, "guides segment compass "},
        {kModeBuildToPlane, false, "targets segment compass "},
        {kModeTurnAngle, true, "segment compass dial "},
        {kModeBranchSegment, true, "handles "},
        {kModeSeparateSegment, false, "handles "},
        {kModeBranchDirection, true, "dial "},
        {kModeBranchDirection, false, ""},
        {26, false, "compass "},
        {kModeMakeBending, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Shown(c.mode, c.dial), c.groups);
    }
    // Must follow the loop, since the mode 1 row expects the start marker of a route that has no
    // points yet.
    Point(0, 0);
    EXPECT_EQ(Shown(1, false), "") << "no start marker on a route with points";
}

TEST_F(PipingPreviewTest, TheDialIsDividedByItsStep) {
    gPipeOptions.compassStep = 45;
    gPipeOptions.compassDiameter = 150.0;
    gPipeOptions.compassSnap = true;
    State().frameDisplay.refDirection = TmGeVector3d(1, 0, 0);
    State().frameDisplay.normal = TmGeVector3d(0, 0, 1);
    Command().BuildDial();
    // A reference, so the tick counts read after each later BuildDial are the new ones.
    const FrameDisplaySettings& dial = State().frameDisplay;
    ASSERT_EQ(dial.tickAngles.GetSize(), 8);
    // Angles are in radians: tick 2 at a step of 45 degrees is 90 degrees.
    EXPECT_DOUBLE_EQ(dial.tickAngles.GetAt(2), M_PI / 2);
    std::vector<std::string> labels;
    for (INT i = 0; i < Command().DialLabels().GetSize(); ++i)
        labels.push_back(trm::ToUtf8(trm::View(Command().DialLabels().GetData()[i].AsText()->String())));
    // Past 180 the labels turn negative: tick 5 is 225 degrees, shown as 225 - 360 = -135.
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "45", "90", "135", "180", "-135", "-90", "-45"}));
    // The label of 90 degrees stands on the Y side, outside the ticks.
    const trmText& ninety = *Command().DialLabels().GetData()[2].AsText();
    // The radius is 150 / 2 = 75, so the label stands at y = 80.
    EXPECT_TRUE(ninety.Position().isEqualTo(TmGePoint3d(0, 75 - 3 + 8, 0)));
    EXPECT_TRUE(ninety.StyleName() == u"tmRouting_TextStyle_Drawing");

    // Steps that don't divide the circle evenly: 0 gives 360 ticks, as a step of 1 would; 360 / 7
    // is cut down to 51; 500 still gives 2, as 180 would.
    for (const auto& [step, count] : {std::pair{0, 360}, {7, 51}, {500, 2}}) {
        gPipeOptions.compassStep = step;
        Command().BuildDial();
        EXPECT_EQ(dial.tickAngles.GetSize(), count) << step;
    }
}

TEST_F(PipingPreviewTest, ToggledDialLiesInTheBasePlane) {
    gPipeOptions.compassStep = 15;
    State().origin = TmGePoint3d(5, 6, 7);
    // The base plane picks the normal (1 is Z, 2 is Y, 3 is X) and the axis direction picks the
    // zero direction (1 is X, 2 is Y, 3 is Z). Direction 0 gives Y in plane 1 and Z in plane 3.
    const struct {
        INT basePlane, axisDirection;
        TmGeVector3d normal, zero;
    } cases[] = {
        {1, 1, TmGeVector3d(0, 0, 1), TmGeVector3d(1, 0, 0)}, {1, 0, TmGeVector3d(0, 0, 1), TmGeVector3d(0, 1, 0)},
        {2, 1, TmGeVector3d(0, 1, 0), TmGeVector3d(1, 0, 0)}, {2, 3, TmGeVector3d(0, 1, 0), TmGeVector3d(0, 0, 1)},
        {3, 2, TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0)}, {3, 0, TmGeVector3d(1, 0, 0), TmGeVector3d(0, 0, 1)},
    };
    for (const auto& c : cases) {
        State().state3 = c.basePlane;
        State().state2 = c.axisDirection;
        // The switch carries over from one case to the next, so the check is against its previous
        // value; the orientation is expected whichever way it flips.
        const BYTE before = State().frameDisplay.enabled;
        Command().ToggleDial(true);
        EXPECT_NE(State().frameDisplay.enabled, before);
        EXPECT_TRUE(State().frameDisplay.origin.isEqualTo(TmGePoint3d(5, 6, 7)));
        EXPECT_TRUE(State().frameDisplay.normal.isEqualTo(c.normal));
        EXPECT_TRUE(State().frameDisplay.refDirection.isEqualTo(c.zero));
    }
}

}  // namespace
