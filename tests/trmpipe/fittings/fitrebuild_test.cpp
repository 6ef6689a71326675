// Bends, joints and work-plane fittings rebuilt in place: the point bits after a bend's new
// section count, the size the tubes beside a rebuilt bend or joint take on a threaded pipeline,
// and a work-plane fitting that follows its point or refuses a point of three segments.
#include "fittings/bendassydlg.h"
#include "fittings/jointdlg.h"
#include "fitupdate_test_support.h"

namespace {

using P = TmGePoint3d;

class RebuildTest : public fittest::RouteUpdateTest {
protected:
    // A straight run (0,0) - (100,0) - (300,0) with a recorded tube on each leg; the middle id.
    INT Run() {
        const INT a = Point(0, 0), b = Point(100, 0), c = Point(300, 0);
        m_legs[0] = Line(a, b);
        m_legs[1] = Line(b, c);
        m_ends[0] = a;
        m_ends[1] = c;
        return b;
    }
    INT Corner() {
        const INT a = Point(0, 0), b = Point(400, 0), c = Point(400, 400);
        m_legs[0] = Line(a, b);
        m_legs[1] = Line(b, c);
        m_ends[0] = a;
        m_ends[1] = c;
        return b;
    }
    // Tubes along both legs, recorded and sitting in the placement's two ports (made after the
    // fitting, whose placement clears the tubes at its point).
    void SeatTubes(INT pointId) {
        m_tubes[0] = Tube({m_ends[0], pointId}, {m_legs[0]}, -1, 0);
        m_tubes[1] = Tube({pointId, m_ends[1]}, {m_legs[1]}, 1, -1);
        FittingPlacement placement;
        ASSERT_TRUE(Route().GetFittingPlacement(pointId, placement));
        for (INT i = 0; i < 2; ++i)
            placement.ports[i].tubeObjectId = TubePart(m_tubes[i])->getWorkID();
        Route().SetFittingPlacement(pointId, placement);
    }
    UINT Bits(INT pointId) {
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(pointId, point));
        return point.flags & kRoutePointFittingBits;
    }
    double TubeNumber(INT i, LPCWSTR name) {
        TmParamList params;
        TubePart(m_tubes[i])->getParameters(params, 1);
        TmParamItem item;
        return params.Find(name, item) ? item.number : -1;
    }

    INT m_legs[2] = {-1, -1};
    INT m_ends[2] = {-1, -1};
    TrmStringW m_tubes[2];
};

TEST_F(RebuildTest, BendTakesItsNewSectionsAndPointBit) {
    const INT corner = Corner();
    ASSERT_TRUE(Command().BuildAssembledBend(corner, nullptr, nullptr, true));
    SeatTubes(corner);
    AssembledBendSettings bend;
    ASSERT_TRUE(Route().GetAssembledBend(corner, bend));
    EXPECT_EQ(Bits(corner), 0x100u);
    AssembledBendSettings fresh = bend;
    fresh.bendType = kBendCustom;
    fresh.sectionCount = 1;
    ASSERT_TRUE(Command().UpdateAssembledBend(bend, fresh));
    EXPECT_EQ(bend.sectionCount, 1);
    EXPECT_EQ(bend.sections.GetSize(), 1);
    EXPECT_EQ(Bits(corner), 0x200u);
    AssembledBendSettings none;
    none.pointId = 999;
    EXPECT_FALSE(Command().UpdateAssembledBend(none, fresh));
}

// A threaded pipeline is measured by its passage: the tubes of a rebuilt joint take it, those of
// a rebuilt bend keep B all the same.
TEST_F(RebuildTest, ThreadedTubesTakeThePassageAtJointsAndBAtBends) {
    PipelineSettings& settings = Route().GetPipelineSettings();
    const INT joint = Run();
    TubeJointParams params;
    params.jointType = kJointSimple;
    ASSERT_TRUE(Command().BuildTubeJoint(joint, nullptr, &params, true));
    SeatTubes(joint);
    settings.kind = 9;
    settings.Passage = 50;
    TubeJointParams stored;
    ASSERT_TRUE(Route().GetTubeJoint(joint, stored));
    ASSERT_TRUE(Command().UpdateTubeJoint(stored, stored));
    EXPECT_EQ(TubeNumber(0, u"Dn"), 50.0);
    EXPECT_EQ(TubeNumber(1, u"Dn"), 50.0);
    EXPECT_EQ(Bits(joint), 0x400u);

    settings.kind = 4;
    const INT corner = Corner();
    ASSERT_TRUE(Command().BuildAssembledBend(corner, nullptr, nullptr, true));
    SeatTubes(corner);
    settings.kind = 9;
    AssembledBendSettings bend;
    ASSERT_TRUE(Route().GetAssembledBend(corner, bend));
    ASSERT_TRUE(Command().UpdateAssembledBend(bend, bend));
    EXPECT_EQ(TubeNumber(0, u"Dn"), 57.0);
    EXPECT_EQ(TubeNumber(1, u"s"), 3.5);
}

TEST_F(RebuildTest, WorkPlaneFittingFollowsItsPointAndKeepsItsTubes) {
    const INT at = Run();
    ASSERT_TRUE(Command().BuildPlaneFitting(at, nullptr, nullptr));
    SeatTubes(at);
    RoutePartPlacement stored;
    ASSERT_TRUE(Route().GetPlaneFitting(at, stored));
    trmCmdPiping::FitPart flange(static_cast<IUnknown*>(gpTmObjManager->getObject(stored.placement.objectIds[0])));
    const P origin = flange->origin;
    // In place already: nothing moves.
    RoutePartPlacement copy = stored;
    ASSERT_TRUE(Command().UpdatePlaneFitting(copy, stored));
    EXPECT_TRUE(flange->origin.isEqualTo(origin));

    // The point moves along the run: the flanges follow, the tubes keep their links.
    TmRoutePoint point;
    ASSERT_TRUE(Route().GetPoint(at, point));
    point.SetPosition(P(150, 0, 0));
    Route().UpdatePoint(at, point);
    for (const INT id : m_legs) {
        TmRouteSegment segment = Segment(id);
        TmGePoint3d s = segment.startPointId == at ? P(150, 0, 0) : Position(segment.startPointId);
        TmGePoint3d e = segment.endPointId == at ? P(150, 0, 0) : Position(segment.endPointId);
        segment.geometry.SetLineSeg(TmGeLineSeg3d(s, e));
        Route().UpdateSegment(id, segment);
    }
    trmCmdPiping::FitPart tube = TubePart(m_tubes[0]);
    const INT links = tube->links.GetSize();
    copy = stored;
    ASSERT_TRUE(Command().UpdatePlaneFitting(copy, stored));
    EXPECT_TRUE(flange->origin.isEqualTo(origin + TmGeVector3d(50, 0, 0)));
    EXPECT_EQ(tube->links.GetSize(), links);
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(at, placement));
    EXPECT_NEAR(placement.ports[0].position.distanceTo(P(150, 0, 0)), 1.0, 1e-9);

    // A point of three segments takes no work-plane fitting.
    Line(at, Point(150, 100));
    EXPECT_FALSE(Command().UpdatePlaneFitting(copy, stored));
}

}  // namespace
