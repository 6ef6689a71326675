// The parts follow new pipeline sizes: a tee that cannot take a new diameter is listed and flagged
// (the flag cleared again by a change it takes, left alone by a check), tubes of a threaded
// pipeline take its passage and pass the check, a tube's outside diameter follows its new size, a new wall reaches fittings, tubes, the sections
// of assembled bends and the joints of tubes.
#include "fittings/bendassydlg.h"
#include "fittings/jointdlg.h"
#include "fitupdate_test_support.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/sketchgate.h"
#include "tmtyp/threed.h"

namespace {

using P = TmGePoint3d;

class SizeChangeTest : public fittest::RouteUpdateTest {
protected:
    static double Number(const trmWorkID& id, LPCWSTR name) { return fittest::PartNumber(id, name); }
    static trmCmdPiping::FitPart Part(const trmWorkID& id) {
        return trmCmdPiping::FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    }
    INT Tee() {
        const INT at = Point(0, 0);
        for (const P& end : {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)})
            Line(at, Point(end.x, end.y, end.z));
        EXPECT_GE(Command().LoadPartChoice(fittest::kWeldTee, 3, false), 0);
        EXPECT_TRUE(Command().PlaceStandardFitting(fittest::kWeldTee, 3, at, false));
        return at;
    }
};

TEST_F(SizeChangeTest, FittingThatCannotTakeTheSizeIsListedAndFlagged) {
    const INT at = Tee();
    FittingPlacement tee;
    ASSERT_TRUE(Route().GetFittingPlacement(at, tee));
    trm::RegisterPartBehaviour(u"node", fittest::FixedSizes);
    UINT& state = Route().GetHeader().state;
    const auto& problems = Route().GetProblemParts().diameterFittings;
    Route().GetPipelineSettings().B = 76;

    EXPECT_FALSE(Command().ApplyNewDiameter(true));
    EXPECT_EQ(state & kRouteStateBadDiameter, 0u);  // a check only
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_TRUE(state & kRouteStateBadDiameter);
    ASSERT_EQ(problems.GetSize(), 1);
    EXPECT_EQ(problems.GetAt(0).objectId, tee.objectId);
    EXPECT_EQ(problems.GetAt(0).code, 3);

    Route().GetPipelineSettings().B = 57;
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_EQ(state & kRouteStateBadDiameter, 0u);
    EXPECT_EQ(problems.GetSize(), 0);
    EXPECT_TRUE(Command().RepositionAllFittings());
}

// The tubes are given the main size, which is the passage of a threaded pipeline, and the check
// compares with that: the change is taken and nothing is flagged.
TEST_F(SizeChangeTest, ThreadedTubesTakeThePassageAndPassTheCheck) {
    const INT a = Point(0, 0), b = Point(300, 0);
    const TrmStringW key = Tube({a, b}, {Line(a, b)});
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.kind = 9;
    settings.Passage = 40;
    EXPECT_TRUE(Command().ApplyNewDiameter(true));
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_EQ(Route().GetHeader().state & kRouteStateBadDiameter, 0u);
    EXPECT_EQ(Number(TubePart(key)->getWorkID(), u"Dn"), 40.0);
}

// A tube given a new diameter takes the outside diameter that a tube built at that size has.
TEST_F(SizeChangeTest, ANewDiameterReachesTheTubesOutsideDiameter) {
    PipelineSettings& settings = Route().GetPipelineSettings();
    const INT a = Point(0, 0), b = Point(300, 0), c = Point(0, 500), d = Point(300, 500);
    const TrmStringW resized = Tube({a, b}, {Line(a, b)});
    settings.B = 76;
    const TrmStringW built = Tube({c, d}, {Line(c, d)});
    const double wanted = Number(TubePart(built)->getWorkID(), u"D");
    ASSERT_NE(Number(TubePart(resized)->getWorkID(), u"D"), wanted);
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_EQ(Number(TubePart(resized)->getWorkID(), u"Dn"), 76.0);
    EXPECT_EQ(Number(TubePart(resized)->getWorkID(), u"D"), wanted);
}

// Every part of a weld-joint route takes a new wall: an elbow's port walls, the tube, an assembled
// bend's record and the walls its section parts have (a section without them keeps none), a
// bend without sections its record, and a joint's lining (an insert joint's lining tube its
// passage D - 2s).
TEST_F(SizeChangeTest, NewWallReachesFittingsTubesBendsAndJoints) {
    const INT elbowAt = Point(0, 0), bendAt = Point(1000, 0), trimAt = Point(2000, 0), jointAt = Point(3000, 0);
    const INT tubeEnd = Point(0, 300);
    Line(Point(-300, 0), elbowAt);
    const INT elbowLeg = Line(elbowAt, tubeEnd);
    for (const INT at : {bendAt, trimAt}) {
        Line(Point(Position(at).x - 400, 0), at);
        Line(at, Point(Position(at).x, 400));
    }
    Line(Point(2700, 0), jointAt);
    Line(jointAt, Point(3300, 0));
    ASSERT_GE(Command().LoadPartChoice(fittest::kElbow90, 26, false), 0);
    ASSERT_TRUE(Command().PlaceStandardFitting(fittest::kElbow90, 26, elbowAt, false));
    const TrmStringW tube = Tube({elbowAt, tubeEnd}, {elbowLeg}, 1, -1);
    for (const INT at : {bendAt, trimAt})
        ASSERT_TRUE(Command().BuildAssembledBend(at, nullptr, nullptr, true));
    AssembledBendSettings bend, sectioned;
    ASSERT_TRUE(Route().GetAssembledBend(bendAt, bend));
    sectioned = bend;
    sectioned.bendType = kBendCustom;
    sectioned.sectionCount = 2;
    ASSERT_TRUE(Command().UpdateAssembledBend(bend, sectioned));
    Route().SetAssembledBend(bendAt, bend);
    ASSERT_EQ(bend.sections.GetSize(), 2);
    TmParamItem wall;
    wall.SetName(u"rS1");
    wall.SetDouble(3.5);
    // On this host the sections sit in a sub-assembly: the record names each occurrence, then its part.
    Part(bend.sections.GetAt(0).secondId)->setParam(wall);
    TubeJointParams joint;
    joint.jointType = kJointInsert;
    joint.liningThickness = 3.5;
    joint.liningLength = 100;
    ASSERT_TRUE(Command().BuildTubeJoint(jointAt, nullptr, &joint, true));

    Route().GetPipelineSettings().s = 4;
    EXPECT_TRUE(Command().ApplyWallThickness());

    FittingPlacement elbow;
    ASSERT_TRUE(Route().GetFittingPlacement(elbowAt, elbow));
    EXPECT_EQ(Number(elbow.objectId, u"rS1"), 4.0);
    EXPECT_EQ(Number(elbow.objectId, u"rS2"), 4.0);
    EXPECT_EQ(Number(TubePart(tube)->getWorkID(), u"s"), 4.0);
    for (const INT at : {bendAt, trimAt}) {
        ASSERT_TRUE(Route().GetAssembledBend(at, bend));
        EXPECT_EQ(bend.wallThickness, 4.0);
    }
    ASSERT_TRUE(Route().GetAssembledBend(bendAt, bend));
    EXPECT_EQ(Number(bend.sections.GetAt(0).secondId, u"rS1"), 4.0);
    EXPECT_EQ(Number(bend.sections.GetAt(1).secondId, u"rS1"), -1);
    ASSERT_TRUE(Route().GetTubeJoint(jointAt, joint));
    EXPECT_EQ(joint.liningThickness, 4.0);
    ASSERT_TRUE(Part(joint.partId));
    EXPECT_EQ(Number(joint.partId, u"Dn"), 49.0);
}

// Before a new diameter moves the fittings, the route's host constraints go, the fittings' and the
// tubes' alike, and no list names them afterwards.
TEST_F(SizeChangeTest, NewDiameterDropsTheRouteConstraints) {
    const INT at = Tee(), end = Point(0, 400);
    const INT leg = Line(Point(0, 200), end);
    const TrmStringW key = Tube({Point(0, 200), end}, {leg});
    IRouteSketchGate* gate = nullptr;
    ASSERT_TRUE(SUCCEEDED(gp3dSite->getGeneratedBody(&gate)) && gate);
    RouteTube tube;
    ASSERT_TRUE(Route().GetTube(key, tube));
    TrmArray<RouteSketchSegment> segments;
    segments.Add(RouteSketchSegment());
    segments.ElementAt(0).elementId = leg;
    segments.ElementAt(0).geometry = Segment(leg).geometry;
    ASSERT_EQ(gate->buildTubeConstraints(tube.objectId, Route().GetHeader().objectId, segments, {}, tube.partIds), S_OK);
    Route().SetTubeByKey(key, tube);
    FittingPlacement tee;
    ASSERT_TRUE(Route().GetFittingPlacement(at, tee));
    trmWorkIDArray held = tee.objectIds;
    for (INT i = 0; i < tube.partIds.GetSize(); ++i)
        held.Add(tube.partIds.GetAt(i));
    ASSERT_GT(tee.objectIds.GetSize(), 0);

    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    for (INT i = 0; i < held.GetSize(); ++i)
        EXPECT_FALSE(gate->testConstraint(held.GetAt(i)));
    ASSERT_TRUE(Route().GetFittingPlacement(at, tee));
    ASSERT_TRUE(Route().GetTube(key, tube));
    EXPECT_EQ(tee.objectIds.GetSize(), 0);
    EXPECT_EQ(tube.partIds.GetSize(), 0);
    gate->Release();
}

}  // namespace
