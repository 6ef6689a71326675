// Assembled welded bends at a corner: the automatic trimming of tubes (two planes, no parts),
// bends of one, two and three sections with their parameters, the sub-assembly that gathers
// several sections, and the refusals.
#include <cmath>

#include "bendassydlg.h"
#include "fit_test_support.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

using fittest::Key;

class BendBuildTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3;
        settings.minSegmentLength = 5;
    }
    // Legs of 400 from the corner at (400, 0): the first along -X, the second turned by
    // `degrees` from the straight run; the corner's id.
    INT Corner(double degrees) {
        const double turn = degrees * M_PI / 180;
        const INT start = Point(0, 0), corner = Point(400, 0);
        const INT end = Point(400 + 400 * std::cos(turn), 400 * std::sin(turn));
        Line(start, corner);
        Line(corner, end);
        return corner;
    }
    UINT Bits(INT pointId) {
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(pointId, point));
        return point.flags & kRoutePointFittingBits;
    }
    static TComQIPtr<ITmIfaceEB98CA4F> Part(const trmWorkID& id) {
        return TComQIPtr<ITmIfaceEB98CA4F>(gpTmObjManager->getObject(id));
    }
    static double Number(const trmWorkID& id, LPCWSTR name) { return fittest::PartNumber(id, name); }
};

TEST_F(BendBuildTest, AutomaticPlacementTrimsTheTubesAtTheCorner) {
    const INT corner = Corner(90);
    const int created = gpTmObjManager->counters().created;
    ASSERT_TRUE(Command().BuildAssembledBend(corner, nullptr, nullptr, true));
    EXPECT_EQ(gpTmObjManager->counters().created, created);
    EXPECT_EQ(Bits(corner), 0x100u);
    AssembledBendSettings bend;
    ASSERT_TRUE(Route().GetAssembledBend(corner, bend));
    EXPECT_EQ(bend.bendType, kBendTrimming);
    EXPECT_NEAR(bend.trimAngle1, M_PI / 4, 1e-12);
    EXPECT_NEAR(bend.radiusMax, 395, 1e-9);
    // Both planes pass through the corner and mitre the tubes at 45 degrees.
    const TmGePoint3d at = Position(corner);
    for (const TmGePlane* plane : {&bend.plane0, &bend.plane1}) {
        EXPECT_NEAR(plane->distanceTo(at), 0, 1e-9);
        EXPECT_NEAR(std::fabs(plane->normal().x), std::sqrt(0.5), 1e-9);
    }
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(corner, placement));
    EXPECT_EQ(placement.category, 38);
    EXPECT_TRUE(placement.objectId.IsNull());
}

TEST_F(BendBuildTest, SectionsCarryTheirCutsAndGatherInASubAssembly) {
    const struct {
        const char* name;
        double turn;
        INT type, sections;
    } cases[] = {
        {"custom, one section", 90, kBendCustom, 1},
        {"standard 90, two sections", 90, kBendStandard, 2},
        {"standard 60, three sections", 60, kBendStandard, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const INT corner = Corner(c.turn);
        AssembledBendSettings bend;
        bend.bendType = c.type;
        bend.sectionCount = c.sections;
        FittingPlacement placement;
        ASSERT_TRUE(Command().BuildAssembledBend(corner, &placement, &bend, false));
        ASSERT_EQ(bend.sectionCount, c.sections);
        EXPECT_EQ(Bits(corner), 0x200u);
        EXPECT_EQ(placement.objectId, bend.partId);
        double cuts = bend.trimAngle1 + bend.trimAngle2;
        for (INT i = 0; i < c.sections; ++i) {
            const BendPiece& piece = bend.sections.GetData()[i];
            const trmWorkID id = piece.secondId;
            EXPECT_EQ(Number(id, u"Dn"), 57);
            EXPECT_EQ(Number(id, u"S"), 3);
            EXPECT_NEAR(Number(id, u"H"), piece.length, 1e-9);
            EXPECT_NEAR(Number(id, u"ang1"), piece.startCut * 180 / M_PI, 1e-9);
            EXPECT_NEAR(Number(id, u"ang2"), piece.endCut * 180 / M_PI, 1e-9);
            cuts += piece.angle;
        }
        EXPECT_NEAR(cuts, c.turn * M_PI / 180, 1e-9);
        // The last section ends on the outgoing leg's line.
        const TmGePoint3d at = Position(corner);
        const TmGeVector3d b = placement.ports[1].direction;
        const TmGeVector3d off = bend.plane1.pointOnPlane() - at;
        EXPECT_NEAR(off.crossProduct(b).length(), 0, 1e-6);
        // The bend and each section are parts of the route at the corner; a one-section bend is
        // its section.
        TrmArray<RoutePartRef> parts;
        Route().ListParts(parts);
        INT atCorner = 0;
        for (INT i = 0; i < parts.GetSize(); ++i)
            atCorner += parts.GetAt(i).pointId == corner && parts.GetAt(i).category == 38 ? 1 : 0;
        EXPECT_EQ(atCorner, c.sections == 1 ? 1 : c.sections + 1);
        if (c.sections > 1) {
            // The host names the sub-assembly after the bend and ties it in place.
            bool named = false;
            for (const std::string& event : trm::EventsOf("sketch"))
                named = named || (event.rfind("setSubAssemblyName", 0) == 0 && event.find("Bend 57x3") != std::string::npos);
            EXPECT_TRUE(named);
            EXPECT_NE(bend.sections.GetData()[0].partId, bend.sections.GetData()[0].secondId);
        }
    }
}

TEST_F(BendBuildTest, RefusalsLeaveNoPartBehind) {
    const INT corner = Corner(90);
    const int appended = gpTmObjManager->counters().appended;
    AssembledBendSettings noStandard;
    noStandard.bendType = kBendStandard;
    const INT odd = Corner(70);
    FittingPlacement placement;
    EXPECT_FALSE(Command().BuildAssembledBend(odd, &placement, &noStandard, false));
    const INT end = Point(900, 900);
    Line(end, Point(950, 900));
    EXPECT_FALSE(Command().BuildAssembledBend(end, nullptr, nullptr, true));
    EXPECT_EQ(gpTmObjManager->counters().appended, appended);
    EXPECT_EQ(Bits(corner), 0u);
}

// The route keeps a sectioned bend's occurrences only: a run that loads the route again finds the
// section parts through the host, so that a new wall still reaches them.
TEST_F(BendBuildTest, ALoadedRouteStillReachesTheBendSections) {
    const INT corner = Corner(90);
    AssembledBendSettings bend;
    bend.bendType = kBendCustom;
    bend.sectionCount = 2;
    ASSERT_TRUE(Command().BuildAssembledBend(corner, nullptr, &bend, false));
    ASSERT_TRUE(Route().GetAssembledBend(corner, bend));
    const trmWorkID section = bend.sections.GetAt(0).secondId;
    TmParamItem wall;
    wall.SetName(u"rS1");
    wall.SetDouble(3);
    Part(section)->setParam(wall);

    TmStreamHolder header = routetest::NewStream(), geometry = routetest::NewStream(),
                   settings = routetest::NewStream(), model = routetest::NewStream(),
                   references = routetest::NewStream();
    trmGeomEntArray drawables;
    ASSERT_EQ(Route().SaveHeader(header), S_OK);
    ASSERT_EQ(Route().SaveGeometry(geometry, drawables), S_OK);
    ASSERT_EQ(Route().SaveSettings(settings), S_OK);
    ASSERT_EQ(Route().SaveModel(model), S_OK);
    ASSERT_EQ(Route().SaveReferences(references), S_OK);
    for (ITrmStream* stream : {header.p, geometry.p, settings.p, model.p, references.p})
        stream->seek(0, kTrmSeekStart);
    trmCmdPiping& loaded = Another();
    ASSERT_EQ(loaded.LoadRoute(header, geometry, settings, model, references), S_OK);
    loaded.Route().GetPipelineSettings().s = 4;
    EXPECT_TRUE(loaded.ApplyWallThickness());
    EXPECT_EQ(Number(section, u"rS1"), 4.0);
}

}  // namespace
