// Tubes held at assembled bends and joints: trims and fixes made once however often they are
// asked for, sides without an angle or a tube left alone, undoing what was never done, and the
// touch test that matches the pipeline of a touched object with the route's.
#include <string>
#include <tuple>

#include "fit_test_support.h"
#include "tmtyp/parametricpart.h"

namespace {

using fittest::Key;

const double kTubeElement = Key(0x52645C4596D2EF80);

// Counts the sketch events logged since the last ClearEvents whose text begins with `call`. The
// arguments that follow are ignored, so "trimByPlane" counts a trim of any tube.
size_t SketchCalls(const std::string& call) {
    size_t count = 0;
    for (const std::string& event : trm::EventsOf("sketch"))
        count += event.rfind(call, 0) == 0 ? 1 : 0;
    return count;
}

class TubeLinkTest : public fittest::FittingCommandTest {
protected:
    // A bend point whose placement has a tube part at each of its two ports; the first leg is
    // the segment at `firstLegPort`.
    AssembledBendSettings BendWithTubes(INT firstLegPort) {
        // The parts are kept in members so that they outlive this helper and a test can compare
        // their ids with the logged events.
        m_tubes[0] = MakePart(kTubeElement);
        m_tubes[1] = MakePart(kTubeElement);
        m_section = MakePart(kTubeElement);
        FittingPlacement placement;
        // Point 7 and segments 10 and 11 exist in the placement alone; no route geometry is drawn
        // for them. The tube part m_tubes[i] belongs to segment 10 + i.
        placement.pointId = 7;
        placement.category = 38;
        for (INT i = 0; i < 2; ++i) {
            placement.ports[i].tubeObjectId = m_tubes[i]->getWorkID();
            placement.ports[i].portSegmentId = 10 + i;
        }
        Route().AddFittingPlacement(placement);
        AssembledBendSettings bend;
        bend.pointId = 7;
        // With firstLegPort 1 the first leg is segment 11, and its tube is m_tubes[1]; with 0 it
        // is segment 10 and m_tubes[0].
        bend.segmentId1 = 10 + firstLegPort;
        bend.bendType = 1;
        bend.trimAngle1 = 0.3;  // trim angles
        bend.trimAngle2 = 0.3;
        bend.sections.SetSize(1);
        bend.sections.ElementAt(0).secondId = m_section->getWorkID();
        return bend;
    }

    trmCmdPiping::FitPart m_tubes[2];
    trmCmdPiping::FitPart m_section;
};

TEST_F(TubeLinkTest, TrimsAndFixesAreMadeOnce) {
    AssembledBendSettings bend = BendWithTubes(0);
    trm::ClearEvents();
    ASSERT_TRUE(Command().TrimTubeAtFitting(&bend, true));
    // Both trim angles are 0.3, so there is one cut for each side.
    EXPECT_EQ(SketchCalls("trimByPlane"), 2u);
    EXPECT_EQ(SketchCalls("fixObjects"), 2u);
    EXPECT_FALSE(bend.firstObjectId.IsNull());
    EXPECT_EQ(bend.idList0.GetSize(), 3);
    EXPECT_FALSE(bend.idList1.GetAt(2).IsNull());

    trm::ClearEvents();
    // The same bend object is passed again, still carrying the ids that the first call stored in
    // it, and nothing is made a second time.
    ASSERT_TRUE(Command().TrimTubeAtFitting(&bend, true));
    // The counts are unsigned, so a sum of zero means that both are zero.
    EXPECT_EQ(SketchCalls("trimByPlane") + SketchCalls("fixObjects"), 0u);

    ASSERT_TRUE(Command().TrimTubeAtFitting(&bend, false));
    EXPECT_EQ(SketchCalls("removeTrim"), 2u);
    EXPECT_EQ(SketchCalls("removeFix"), 2u);
    // Undoing also clears the stored ids; if they stayed, the bend would still look trimmed and
    // fixed to a later call.
    EXPECT_TRUE(bend.firstObjectId.IsNull() && bend.secondObjectId.IsNull());
    EXPECT_EQ(bend.idList0.GetSize() + bend.idList1.GetSize(), 0);

    // Undoing what was never done removes nothing.
    trm::ClearEvents();
    ASSERT_TRUE(Command().TrimTubeAtFitting(&bend, false));
    EXPECT_EQ(SketchCalls("removeTrim") + SketchCalls("removeFix"), 0u);
}

TEST_F(TubeLinkTest, FirstCutGoesToTheTubeOfTheFirstLeg) {
    AssembledBendSettings bend = BendWithTubes(1);
    // An angle of zero means no cut on that side, so one trim is left and its tube can be checked
    // without regard to order.
    bend.trimAngle2 = 0.0;  // no second cut
    trm::ClearEvents();
    ASSERT_TRUE(Command().TrimTubeAtFitting(&bend, true));
    const std::vector<std::string> trims = [] {
        std::vector<std::string> out;
        for (const std::string& event : trm::EventsOf("sketch"))
            if (event.rfind("trimByPlane", 0) == 0)
                out.push_back(event);
        return out;
    }();
    ASSERT_EQ(trims.size(), 1u);
    // The event text names the trimmed part by its id. Since the first leg is at port 1, that must
    // be the second tube, which shows that the tube is found by segment and not by port order.
    EXPECT_NE(trims[0].find(trm::ToUtf8(m_tubes[1]->getWorkID().ToString().GetString())), std::string::npos);
    EXPECT_TRUE(bend.secondObjectId.IsNull());

    AssembledBendSettings orphan;
    // Nothing is placed at point 99, so there are no tubes to find and the call fails, as it does
    // for a null bend.
    orphan.pointId = 99;
    EXPECT_FALSE(Command().TrimTubeAtFitting(&orphan, true));
    EXPECT_FALSE(Command().TrimTubeAtFitting(nullptr, true));
}

TEST_F(TubeLinkTest, JointsHoldTheirTubesByKind) {
    // The returned bend is not needed here; the call is made for the placement it records at point
    // 7, where the joints look for their tubes.
    BendWithTubes(0);
    const trmCmdPiping::FitPart lining = MakePart(kTubeElement);
    // Pairs of joint kind and the number of fixes it makes. The joint is built afresh for each
    // kind, so ids from one do not hold back the fixes of the next.
    for (const auto& [kind, fixes] : {std::pair{1, 1u}, std::pair{2, 2u}, std::pair{4, 1u}}) {
        SCOPED_TRACE(kind);
        TubeJointParams joint;
        joint.pointId = 7;
        joint.jointType = kind;
        joint.partId = lining->getWorkID();
        trm::ClearEvents();
        ASSERT_TRUE(Command().FixTubesAtJoint(&joint, true));
        // The log runs over both calls, so a repeated fix would show as a doubled count: 4 and not
        // 2 for kind 2.
        ASSERT_TRUE(Command().FixTubesAtJoint(&joint, true));
        EXPECT_EQ(SketchCalls("fixObjects"), fixes);
        ASSERT_TRUE(Command().FixTubesAtJoint(&joint, false));
        EXPECT_EQ(SketchCalls("removeFix"), fixes);
        EXPECT_EQ(joint.partIds.GetSize() + joint.extraIds.GetSize(), 0);
    }
    TubeJointParams elsewhere;
    elsewhere.pointId = 3;
    EXPECT_FALSE(Command().FixTubesAtJoint(&elsewhere, true));
}

TEST_F(TubeLinkTest, LinkingTrimsEveryBendOfTheRoute) {
    Route().AddAssembledBend(BendWithTubes(0));
    trm::ClearEvents();
    EXPECT_TRUE(Command().LinkTubes());
    // The bend is read back from the route because LinkTubes is given none: the ids must have
    // reached the stored bend.
    AssembledBendSettings stored;
    ASSERT_TRUE(Route().GetAssembledBend(7, stored));
    EXPECT_FALSE(stored.firstObjectId.IsNull());
    EXPECT_EQ(SketchCalls("trimByPlane"), 2u);
}

// The probe answers what the touched object is: its connection type and size.
struct TouchAnswer {
    double type, size;
};
// The probe is a plain function with no case data passed to it, so the answer goes through this
// global, which has to be set before TestTouch is called.
TouchAnswer gAnswer;

HRESULT AnswerTouch(ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList* list) {
    // Other events, and a call without a list to fill, are left unanswered with S_FALSE.
    if (!list || TrmStringW(event) != u"OnTouchObject")
        return S_FALSE;
    for (const auto& [name, value] :
         {std::pair{u"typePipelineTouch", gAnswer.type}, std::pair{u"rDnTouch", gAnswer.size},
          std::pair{u"rWtTouch", 2.0}, std::pair{u"rTouchIOItem", 1.0}}) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        list->Add(item);
    }
    return S_OK;
}

TEST_F(TubeLinkTest, TouchedPipelineMustMatchTheRoute) {
    trm::RegisterPartBehaviour(u"pipe", AnswerTouch);
    const trmCmdPiping::FitPart touched = MakePart(kTubeElement);
    const trmWorkID id = touched->getWorkID();
    PipelineSettings& settings = Route().GetPipelineSettings();
    struct Case {
        INT routeKind;
        double routeSize;
        TouchAnswer answer;
        bool joins;
    };
    // Matching is not plain equality of kinds: a route of kind 5 joins a touched 8, while a route
    // of kind 7 refuses a 5. An answer of type 0 does not join even when the sizes agree.
    const Case cases[] = {
        {7, 10, {7, 10}, true},  {7, 10, {5, 10}, false}, {5, 10, {8, 10}, true},
        {6, 10, {5, 12}, false}, {9, 15, {9, 15}, true},  {4, 10, {0, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.routeKind << " touched " << c.answer.type);
        settings.kind = c.routeKind;
        settings.B = c.routeSize;
        // Both sizes are set alike, so a case does not hang on which of them is compared.
        settings.Passage = c.routeSize;
        gAnswer = c.answer;
        State().mode = kModeBuildToPoint;
        EXPECT_EQ(Command().TestTouch(id, TmGePoint3d(1, 2, 3)), c.joins);
    }
    // The route's start takes any pipeline it touches.
    gAnswer = {7, 99};
    // The settings are still those of the last case, kind 4 and size 10, so the touched 7 of size
    // 99 agrees in neither and is taken all the same.
    State().mode = kModeRouteStart;
    EXPECT_TRUE(Command().TestTouch(id, TmGePoint3d()));
    State().mode = kModeSerialBuilding;
    EXPECT_FALSE(Command().TestTouch(id, TmGePoint3d()));
    State().mode = kModeRouteStart;
    EXPECT_FALSE(Command().TestTouch(trmWorkID(), TmGePoint3d()));
}

// A part of the library declares its ports as work points and leaves the touch unanswered: a
// route started at it starts at the port nearest the pick within twice the route's size, along
// the port's direction, and keeps its own pipeline. Farther off, or in other modes, nothing is
// touched.
TEST_F(TubeLinkTest, ARouteStartsAtTheNearestPortOfAPartThatLeavesTheTouchUnanswered) {
    trm::RegisterPartBehaviour(u"pipe", AnswerTouch);
    // Type 0 and size 0 stand for a touch left unanswered, which sends the command to the part's
    // work points.
    gAnswer = {0, 0};
    const trmCmdPiping::FitPart touched = MakePart(kTubeElement);
    // The first direction has length 2 on purpose: the result is expected as (-1, 0, 0), so the
    // port's vector is brought to unit length.
    for (const auto& [name, at, along] : {std::tuple{u"WP1", TmGePoint3d(0, 0, 0), TmGeVector3d(-2, 0, 0)},
                                          std::tuple{u"WP2", TmGePoint3d(20, 20, 0), TmGeVector3d(0, 1, 0)}}) {
        TmParamItem port;
        port.SetName(name);
        port.kind = kTmParamPointVector;
        port.point = at;
        port.vector = along;
        ASSERT_EQ(touched->setParam(port), S_OK);
    }
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.kind = 7;
    settings.B = 10;
    struct Case {
        TmGePoint3d pick;
        bool touches;
        INT port;
    };
    // With B = 10 the reach is 20. The pick (3, 1) lies about 3.2 from WP1, and (18, 21) about 2.2
    // from WP2 but 27.7 from WP1. From (60, 0) the nearer port is WP2 at about 44.7, out of reach.
    const Case cases[] = {{{0, 0, 0}, true, 1}, {{3, 1, 0}, true, 1}, {{18, 21, 0}, true, 2}, {{60, 0, 0}, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pick.x << "," << c.pick.y);
        State().mode = kModeRouteStart;
        ASSERT_EQ(Command().TestTouch(touched->getWorkID(), c.pick), c.touches);
        if (!c.touches)
            continue;
        const TouchResult& start = Command().StartTouch();
        EXPECT_EQ(start.objectId, touched->getWorkID());
        EXPECT_EQ(start.portIndex, c.port);
        // The kind is the route's own 7 and not the 0 that the part answered.
        EXPECT_EQ(start.pipelineKind, 7);
        EXPECT_EQ(start.B + start.passage, 0.0);  // the route keeps its sizes
        EXPECT_TRUE(start.point.isEqualTo(c.port == 1 ? TmGePoint3d(0, 0, 0) : TmGePoint3d(20, 20, 0)));
        EXPECT_TRUE(start.direction.isEqualTo(c.port == 1 ? TmGeVector3d(-1, 0, 0) : TmGeVector3d(0, 1, 0)));
    }
    State().mode = kModeBuildToPoint;
    // The pick lies exactly on WP1, so it is the mode and not the distance that refuses the touch.
    EXPECT_FALSE(Command().TestTouch(touched->getWorkID(), TmGePoint3d()));
}

}  // namespace
