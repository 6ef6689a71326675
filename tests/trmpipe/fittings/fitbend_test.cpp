// Assembled welded bends at a corner: the automatic trimming of tubes (two planes, no parts),
// bends of one, two and three sections with their parameters, the sub-assembly that gathers
// several sections, the refusals, and a sectioned bend of a document saved and opened again:
// its placement, its parts found anew, its erasing and editing and the report that names it.
#include <cmath>

#include "fit_test_support.h"
#include "fittings/bendassydlg.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/occurrence.h"
#include "tmtyp/parametricpart.h"
#include "win/files.h"
#include "win/text.h"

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

    // The streams of the route as a commit writes them, rewound.
    struct RouteStreams {
        TmStreamHolder header = routetest::NewStream(), geometry = routetest::NewStream(),
                       settings = routetest::NewStream(), model = routetest::NewStream(),
                       references = routetest::NewStream();
    };
    void SaveRoute(TmRouteManager& route, RouteStreams& streams) {
        trmGeomEntArray drawables;
        ASSERT_EQ(route.SaveHeader(streams.header), S_OK);
        ASSERT_EQ(route.SaveGeometry(streams.geometry, drawables), S_OK);
        ASSERT_EQ(route.SaveSettings(streams.settings), S_OK);
        ASSERT_EQ(route.SaveModel(streams.model), S_OK);
        ASSERT_EQ(route.SaveReferences(streams.references), S_OK);
        for (ITrmStream* stream : {streams.header.p, streams.geometry.p, streams.settings.p, streams.model.p,
                                   streams.references.p})
            stream->seek(0, kTrmSeekStart);
    }

    // The standard bend of two sections at a right-angled corner, its route committed and the
    // document saved, closed and opened again; the route read back by the next run of the
    // command, as opening the reopened route does. The bend as it was built.
    trmCmdPiping& ReopenedBend(INT& corner, AssembledBendSettings& built) {
        corner = Corner(90);
        built.bendType = kBendStandard;
        built.sectionCount = 2;
        EXPECT_TRUE(Command().BuildAssembledBend(corner, nullptr, &built, false));
        EXPECT_TRUE(Route().GetAssembledBend(corner, built));
        RouteStreams streams;
        SaveRoute(Route(), streams);
        const std::u16string path = trm::ToWindowsPath(TempDir() + "/bend.trmdoc");
        EXPECT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
        EXPECT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
        ITmDocument* opened = nullptr;
        EXPECT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
        if (opened)
            opened->Release();
        trmCmdPiping& loaded = Another();
        EXPECT_EQ(loaded.LoadRoute(streams.header, streams.geometry, streams.settings, streams.model,
                                   streams.references),
                  S_OK);
        return loaded;
    }

    // How many objects of the class the open documents hold.
    static INT Count(const CLSID& classId) {
        DocViewRequest query;
        query.classes.Add(classId);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        return ids.GetSize();
    }
    // No part of the bend is left: its sections, its sub-assembly and their occurrences.
    static void ExpectBendGone(const AssembledBendSettings& bend) {
        for (INT i = 0; i < bend.sections.GetSize(); ++i) {
            EXPECT_EQ(gpTmObjManager->getObject(bend.sections.GetAt(i).secondId), nullptr) << "section " << i;
            EXPECT_EQ(gpTmObjManager->getObject(bend.sections.GetAt(i).partId), nullptr) << "occurrence " << i;
        }
        EXPECT_EQ(Count(CLSID_TmSubAssemblyHolder), 0);
        EXPECT_EQ(Count(CLSID_TmOccurrence), 0);
    }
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

// The route read back from the reopened document keeps the bend's placement and fitting bit, and
// the parts its occurrences show are found again: the bend is still a fitting of the corner.
TEST_F(BendBuildTest, AReopenedDocumentsBendKeepsItsPlacementAndParts) {
    INT corner = -1;
    AssembledBendSettings built;
    trmCmdPiping& loaded = ReopenedBend(corner, built);
    FittingPlacement placement;
    ASSERT_TRUE(loaded.Route().GetFittingPlacement(corner, placement));
    EXPECT_EQ(placement.category, 38);
    EXPECT_EQ(placement.objectId, built.partId);
    EXPECT_NE(gpTmObjManager->getObject(placement.objectId), nullptr);
    TmRoutePoint point;
    ASSERT_TRUE(loaded.Route().GetPoint(corner, point));
    EXPECT_EQ(point.flags & kRoutePointFittingBits, 0x200u);
    AssembledBendSettings bend;
    ASSERT_TRUE(loaded.Route().GetAssembledBend(corner, bend));
    for (INT i = 0; i < bend.sectionCount; ++i) {
        RoutePartRef part;
        EXPECT_EQ(bend.sections.GetAt(i).secondId, built.sections.GetAt(i).secondId);
        ASSERT_TRUE(loaded.Route().LookupPart(bend.sections.GetAt(i).secondId, part)) << "section " << i;
        EXPECT_EQ(part.pointId, corner);
    }
    // Nothing new is built at the corner.
    TrmArray<INT> needing;
    loaded.Route().RebuildPointLinks();
    loaded.Route().CollectFittingPoints(needing);
    INT found = -1;
    EXPECT_FALSE(needing.Find(corner, found));
}

// Erasing all fittings of the reopened document takes every part of the bend.
TEST_F(BendBuildTest, AReopenedDocumentsBendGoesWithAllFittings) {
    INT corner = -1;
    AssembledBendSettings built;
    trmCmdPiping& loaded = ReopenedBend(corner, built);
    EXPECT_TRUE(loaded.EraseRouteParts(true));
    ExpectBendGone(built);
}

// The bend of the reopened document picked by one of its sections on the place-fittings step is
// the fitting selected: erasing it takes every part of it, and the route names none of them.
TEST_F(BendBuildTest, AReopenedDocumentsPickedBendIsErasedWhole) {
    INT corner = -1;
    AssembledBendSettings built;
    trmCmdPiping& loaded = ReopenedBend(corner, built);
    loaded.SwitchMode(kModeSelectPointFitting);
    PipeGeometryItem input;
    input.objectId = built.sections.GetAt(1).secondId;
    BYTE accept = 0;
    loaded.OnMonitorInput(&input, &accept, nullptr);
    EXPECT_EQ(loaded.CurrentPart().pointId, corner);
    EXPECT_TRUE(loaded.EraseStaleParts(true));
    ExpectBendGone(built);
    AssembledBendSettings bend;
    EXPECT_FALSE(loaded.Route().GetAssembledBend(corner, bend));
    TrmArray<RoutePartRef> parts;
    EXPECT_FALSE(loaded.Route().ListParts(parts)) << "the route still names parts that are gone";
}

// The bend of the reopened document, selected by the marker of its corner, is edited through its
// dialog: the bend is made again and its old parts leave the document.
TEST_F(BendBuildTest, AReopenedDocumentsBendIsEditedInPlace) {
    INT corner = -1;
    AssembledBendSettings built;
    trmCmdPiping& loaded = ReopenedBend(corner, built);
    TmRouteManager& route = loaded.Route();
    route.SetDrawContext(&m_context);
    route.GetGeometry().points.PLookup(corner)->partNumbers.AddUnique(38);
    ASSERT_TRUE(route.SetFittingMarkerVisible(corner, true, 1));
    loaded.SwitchMode(kModeSelectPointFitting);
    PipeGeometryItem input;
    input.objectId = route.GetGeometry().points.PLookup(corner)->markerObjectId;
    BYTE accept = 0;
    loaded.OnMonitorInput(&input, &accept, nullptr);
    ASSERT_EQ(loaded.SelectedFittingPoint(), corner);
    Script("dialog 1150\n  click ok\nend\n");
    ASSERT_TRUE(loaded.EditPointFitting());
    AssembledBendSettings bend;
    ASSERT_TRUE(route.GetAssembledBend(corner, bend));
    EXPECT_NE(bend.partId, built.partId);
    for (INT i = 0; i < built.sectionCount; ++i)
        EXPECT_EQ(gpTmObjManager->getObject(built.sections.GetAt(i).secondId), nullptr) << "old section " << i;
    EXPECT_EQ(Count(CLSID_TmSubAssemblyHolder), 1);
    EXPECT_EQ(Count(CLSID_TmOccurrence), bend.sectionCount + 1);
}

// A host without assemblies (the DWG-type host) cannot be asked after the occurrences of a
// reopened route's bend: the bend keeps its record, its placement and its parts, where it was
// taken out as if the host had erased a section of it.
TEST_F(BendBuildTest, AHostWithoutAssembliesLeavesAReopenedBendAsItIs) {
    trm::SetCurrentHost(trm::kDwgHost);
    INT corner = -1;
    AssembledBendSettings built;
    trmCmdPiping& loaded = ReopenedBend(corner, built);
    AssembledBendSettings bend;
    EXPECT_TRUE(loaded.Route().GetAssembledBend(corner, bend));
    FittingPlacement placement;
    EXPECT_TRUE(loaded.Route().GetFittingPlacement(corner, placement));
    for (INT i = 0; i < built.sectionCount; ++i)
        EXPECT_NE(gpTmObjManager->getObject(built.sections.GetAt(i).secondId), nullptr) << "section " << i;
    EXPECT_EQ(Count(CLSID_TmSubAssemblyHolder), 1);
}

// A bend that stays misplaced is listed in the problem report by its name.
TEST_F(BendBuildTest, AMisplacedBendIsNamedInTheReport) {
    INT corner = -1;
    AssembledBendSettings built;
    trmCmdPiping& loaded = ReopenedBend(corner, built);
    RouteObjectEntry misplaced;
    misplaced.objectId = built.partId;
    misplaced.code = 38;
    loaded.Route().GetProblemParts().misplacedParts.Add(misplaced);
    loaded.Route().GetHeader().state |= 0x10000000u;
    loaded.ReportBuildProblem(0x10000000u);
    const std::vector<TmNotificationLine>& lines = gpTmNotificator->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(trm::ToUtf8(trm::View(lines[1].text)), "Bend 57x3");
}

}  // namespace
