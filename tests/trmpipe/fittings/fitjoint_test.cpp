// Point fittings on a straight run: joints of tubes by type (ports, point bits, the lining of a
// butt strap or insert), the values a lining is refused for, rebuilding from a record, flange
// joints between work planes (also at a route end) and the cutting-in that the host cannot do.
#include <cmath>

#include "fit_test_support.h"
#include "fittings/jointdlg.h"
#include "tmtyp/objmanager.h"

namespace {

using fittest::Key;

const double kWeldTube = Key(0x52645C4596D2EF80);

class JointBuildTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        // Linings are tubes: their paths need the module's ex-data service.
        fittest::RegisterModuleWithPipeRecords();
        ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3;
        settings.minSegmentLength = 5;
    }
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }
    // A straight run through (100, y): legs of 100 and 200; the middle point's id.
    INT Run(double y) {
        const INT a = Point(0, y), b = Point(100, y), c = Point(300, y);
        Line(a, b);
        Line(b, c);
        return b;
    }
    static TubeJointParams Joint(INT type, double wall, double gap, double length) {
        TubeJointParams p;
        p.jointType = type;
        p.liningThickness = wall;
        p.gapLength = gap;
        p.liningLength = length;
        return p;
    }
    UINT Bits(INT pointId) {
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(pointId, point));
        return point.flags & kRoutePointFittingBits;
    }
    static double Number(const trmWorkID& id, LPCWSTR name) { return fittest::PartNumber(id, name); }
};

TEST_F(JointBuildTest, JointTypesGiveTheirPortsBitsAndLining) {
    const double flare = std::sqrt(5.0) * 3;
    const struct {
        INT type;
        UINT bits;
        double offset0, offset1, liningDn;
    } cases[] = {
        {kJointSimple, 0x400, 2, 2, 0},
        {kJointButtStrap, 0x1000, 2, 2, 57 + 2 * 2.5},
        {kJointInsert, 0x1000, 2, 2, 51},
        {kJointFlaringForward, 0x400, flare, 4, 0},
        {kJointFlaringBackward, 0x400, 4, flare, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const INT point = Run(10.0 * c.type);
        TubeJointParams given = Joint(c.type, 2.5, 4, 40);
        ASSERT_TRUE(Command().BuildTubeJoint(point, nullptr, &given, true));
        EXPECT_EQ(Bits(point), c.bits);
        FittingPlacement placement;
        ASSERT_TRUE(Route().GetFittingPlacement(point, placement));
        EXPECT_EQ(placement.category, 39);
        const TmGePoint3d at = Position(point);
        const double offsets[2] = {c.offset0, c.offset1};
        for (INT i = 0; i < 2; ++i) {
            const RoutePort& port = placement.ports[i];
            EXPECT_NEAR(port.position.distanceTo(at + port.direction * offsets[i]), 0, 1e-9) << "port " << i;
            EXPECT_EQ(port.portDiameter, 57);
        }
        EXPECT_NEAR(placement.ports[0].direction.dotProduct(placement.ports[1].direction), -1, 1e-9);
        TubeJointParams stored;
        ASSERT_TRUE(Route().GetTubeJoint(point, stored));
        EXPECT_EQ(stored.partId.IsNull(), c.liningDn == 0);
        if (c.liningDn == 0)
            continue;
        EXPECT_EQ(placement.objectId, stored.partId);
        EXPECT_EQ(Number(stored.partId, u"Dn"), c.liningDn);
        EXPECT_EQ(Number(stored.partId, u"s"), 2.5);
        // The lining is centred on the joint point, its path straight along the run.
        TComQIPtr<ITmIfaceEB98CA4F> lining(gpTmObjManager->getObject(stored.partId));
        EXPECT_NEAR(lining->origin.distanceTo(at), 20, 1e-9);
        const auto path = fittest::TubePath(stored.partId);
        ASSERT_EQ(path.size(), 2u);
        const TmGePoint3d ends[2] = {at - placement.ports[0].direction * 20, at + placement.ports[0].direction * 20};
        for (INT i = 0; i < 2; ++i)
            EXPECT_NEAR(TmGePoint3d(path[i].x, path[i].y, path[i].z).distanceTo(ends[i]), 0, 1e-9) << "path " << i;
    }
}

// A butt strap or insert must have a length within the legs and a wall up to 3·s; no gap may be
// negative nor set a tube's end back by more than a lining may be long (half the gap on either
// side, all of it on a flared joint's inserted tube). A refused joint leaves the point as it was
// and no part behind.
TEST_F(JointBuildTest, LiningsAndGapsOutsideTheirBoundsAreRefused) {
    const struct {
        const char* name;
        TubeJointParams params;
    } cases[] = {
        {"insert of no length", Joint(kJointInsert, 2, 3, 0)},
        {"butt strap longer than the shorter leg less Lmin", Joint(kJointButtStrap, 2, 3, 95.5)},
        {"butt strap wall above three walls", Joint(kJointButtStrap, 9.5, 3, 40)},
        {"negative gap", Joint(kJointSimple, 0, -0.5, 0)},
        {"gap setting the tubes back beyond the legs", Joint(kJointSimple, 0, 190.5, 0)},
        {"flared joint's gap beyond the legs", Joint(kJointFlaringForward, 0, 95.5, 15)},
    };
    const INT point = Run(0);
    const INT objects = static_cast<INT>(gpTmObjManager->counters().created);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeJointParams params = c.params;
        EXPECT_FALSE(Command().BuildTubeJoint(point, nullptr, &params, true));
        EXPECT_EQ(Bits(point), 0u);
        TubeJointParams stored;
        EXPECT_FALSE(Route().GetTubeJoint(point, stored));
    }
    EXPECT_EQ(static_cast<INT>(gpTmObjManager->counters().created), objects);
    TubeJointParams longest = Joint(kJointButtStrap, 9, 3, 95);
    EXPECT_TRUE(Command().BuildTubeJoint(point, nullptr, &longest, true));
    TubeJointParams widest = Joint(kJointSimple, 0, 190, 0);
    EXPECT_TRUE(Command().BuildTubeJoint(Run(30), nullptr, &widest, true));

    // A joint needs two segments in one line.
    const INT start = Point(0, 50), corner = Point(100, 50), end = Point(100, 150);
    Line(start, corner);
    Line(corner, end);
    TubeJointParams simple = Joint(kJointSimple, 0, 0, 0);
    EXPECT_FALSE(Command().BuildTubeJoint(corner, nullptr, &simple, true));
}

// A fitting at the far end of a leg takes its part of it: a gap may set the tube back only into
// what the fitting leaves, less Lmin, or the tube between them would run past the fitting's port.
TEST_F(JointBuildTest, GapIsHeldToWhatAFittingAtTheLegsFarEndLeaves) {
    // A corner at (0, 0) whose elbow reaches 30 along the leg to the joint point (100, 0).
    const INT corner = Point(0, 0), point = Point(100, 0);
    const INT up = Line(Point(0, 100), corner), leg = Line(corner, point);
    Line(point, Point(300, 0));
    FittingPlacement elbow;
    elbow.category = 5;
    elbow.pointId = corner;
    elbow.ports[0].portSegmentId = up;
    elbow.ports[0].position = TmGePoint3d(0, 30, 0);
    elbow.ports[1].portSegmentId = leg;
    elbow.ports[1].position = TmGePoint3d(30, 0, 0);
    Route().AddFittingPlacement(elbow);
    const struct {
        INT type;
        double gap;
        bool taken;
    } cases[] = {
        {kJointFlaringBackward, 65.5, false},
        {kJointFlaringForward, 65.5, false},
        {kJointSimple, 130.5, false},
        {kJointFlaringBackward, 65, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " gap " << c.gap);
        TubeJointParams params = Joint(c.type, 0, c.gap, 15);
        EXPECT_EQ(Command().BuildTubeJoint(point, nullptr, &params, true), c.taken);
        EXPECT_EQ(Bits(point), c.taken ? 0x400u : 0u);
    }
}

TEST_F(JointBuildTest, RebuildWritesBackAndRecordsNothing) {
    const INT point = Run(0);
    TubeJointParams params = Joint(kJointInsert, 2, 3, 30);
    FittingPlacement placement;
    ASSERT_TRUE(Command().BuildTubeJoint(point, &placement, &params, false));
    EXPECT_EQ(params.pointId, point);
    EXPECT_EQ(params.tubeDiameter, 57);
    EXPECT_EQ(params.liningThicknessMax, 9);
    EXPECT_EQ(params.liningLengthMax, 95);
    EXPECT_FALSE(params.partId.IsNull());
    EXPECT_EQ(placement.objectId, params.partId);
    FittingPlacement stored;
    EXPECT_FALSE(Route().GetFittingPlacement(point, stored));
    EXPECT_EQ(Bits(point), 0x1000u);
}

// A joint whose butt strap went outside the route keeps its record and is laid anew by the build
// with a new strap; one that no longer fits between its legs is named, the point left free; one
// erased by the route's own erase is gone for the build too.
TEST_F(JointBuildTest, AJointWhoseStrapWentOutsideTheRouteIsLaidAnew) {
    const INT laid = Run(0), tooLong = Run(50), erasedHere = Run(100);
    for (const INT point : {laid, tooLong, erasedHere}) {
        TubeJointParams given = Joint(kJointButtStrap, 2.5, 4, 40);
        ASSERT_TRUE(Command().BuildTubeJoint(point, nullptr, &given, true));
    }
    TubeJointParams record;
    ASSERT_TRUE(Route().GetTubeJoint(erasedHere, record));
    RoutePartRef strap;
    ASSERT_TRUE(Route().FindPart(record.partId, strap));
    Command().SetCurrentPart(strap);
    ASSERT_TRUE(Command().EraseStaleParts(false));
    // Outside the route: the straps go, and the route read again keeps no placement there.
    std::vector<trmWorkID> gone;
    for (const INT point : {laid, tooLong}) {
        ASSERT_TRUE(Route().GetTubeJoint(point, record));
        gone.push_back(record.partId);
        ASSERT_EQ(gpTmObjManager->removeObject(record.partId), S_OK);
        ASSERT_TRUE(Route().RemoveFittingPlacement(point));
    }
    ASSERT_TRUE(Route().GetTubeJoint(tooLong, record));
    record.liningLength = 250;
    ASSERT_TRUE(Route().SetTubeJoint(tooLong, record));
    trm::ClearEvents();

    Command().LayErasedJoints();
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(laid, placement));
    ASSERT_TRUE(Route().GetTubeJoint(laid, record));
    EXPECT_NE(record.partId, gone[0]);
    EXPECT_EQ(placement.objectId, record.partId);
    EXPECT_EQ(Number(record.partId, u"rPipeLen"), 40);
    EXPECT_EQ(Bits(laid), 0x1000u);
    EXPECT_FALSE(Route().GetFittingPlacement(tooLong, placement));
    EXPECT_FALSE(Route().GetFittingPlacement(erasedHere, placement));
    const auto said = trm::EventsOf("notify");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("erased outside the route and not laid again"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("(100, 50, 0)"), std::string::npos) << said[1];
}

TEST_F(JointBuildTest, FlangeJointsSitOnTheFlangesWorkPlanes) {
    const INT inner = Run(0);
    ASSERT_TRUE(Command().BuildPlaneFitting(inner, nullptr, nullptr));
    EXPECT_EQ(Bits(inner), 0x2000u);
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(inner, placement));
    EXPECT_EQ(placement.category, 40);
    RoutePartPlacement record;
    ASSERT_TRUE(Route().GetPlaneFitting(inner, record));
    EXPECT_EQ(placement.objectId, record.placement.objectIds[0]);
    const TmGePoint3d at = Position(inner);
    for (INT i = 0; i < 2; ++i) {
        const RoutePort& port = placement.ports[i];
        // Each flange face lies half a gasket off the joint plane, on its own side.
        EXPECT_NEAR(port.position.distanceTo(at + port.direction * 1.0), 0, 1e-9);
        EXPECT_NE(port.portSegmentId, -1);
    }

    // At a route end only port 0 is bound to a segment.
    const INT end = Point(0, 80);
    const INT next = Point(100, 80);
    const INT line = Line(end, next);
    ASSERT_TRUE(Command().BuildPlaneFitting(end, nullptr, nullptr));
    ASSERT_TRUE(Route().GetFittingPlacement(end, placement));
    EXPECT_EQ(placement.ports[0].portSegmentId, line);
    EXPECT_EQ(placement.ports[1].portSegmentId, -1);
    EXPECT_TRUE(placement.ports[0].direction.isEqualTo(TmGeVector3d(1, 0, 0)));
}

// A command made for one change from outside, as a diameter typed into the property list makes
// one, has read no tube entry yet: the joint it builds again reads the entry its lining needs,
// so the butt strap is kept, at the new size.
TEST_F(JointBuildTest, ALiningIsMadeByACommandThatHasReadNoTubeYet) {
    trmCmdPiping& fresh = Another();
    fresh.Route().GetPipelineSettings().B = 57;
    fresh.Route().GetPipelineSettings().s = 3;
    fresh.Route().GetPipelineSettings().minSegmentLength = 5;
    const INT a = routetest::AddPoint(fresh.Route(), 0, 0, 0, 0);
    const INT b = routetest::AddPoint(fresh.Route(), 100, 0, 0, 0);
    routetest::AddLine(fresh.Route(), a, b, 0);
    routetest::AddLine(fresh.Route(), b, routetest::AddPoint(fresh.Route(), 300, 0, 0, 0), 0);
    TubeJointParams given = Joint(kJointButtStrap, 2.5, 4, 40);
    ASSERT_TRUE(fresh.BuildTubeJoint(b, nullptr, &given, true));
    TubeJointParams stored;
    ASSERT_TRUE(fresh.Route().GetTubeJoint(b, stored));
    EXPECT_EQ(Number(stored.partId, u"Dn"), 57 + 2 * 2.5);
}

// Without a host cutting-in service the cutting-in ends after its checks and changes nothing.
TEST_F(JointBuildTest, CuttingInIsNeverDone) {
    const INT point = Run(0);
    const std::string before = Tables();
    EXPECT_FALSE(Command().InsertCuttingIn(point, nullptr));
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(Bits(point), 0u);
}

}  // namespace
