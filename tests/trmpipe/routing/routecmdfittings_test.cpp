// The piping command with the catalogue's fitting builders: pipeline types read into the
// command's catalogue, a standard fitting chosen in mode 30 and placed, a new diameter written
// into the placed fittings, the part choices derived again by the change bits, and the check
// that through-pass fittings keep one diameter on all ports.
#include <string>
#include <vector>

#include "fittings/fit_test_support.h"
#include "resource.h"
#include "tmtyp/notificator.h"
#include "trmtest/dialogscript.h"
#include "win/text.h"

namespace {

using fittest::Key;
using P = TmGePoint3d;

const double kWeldTee = Key(0x42B1593E995E1003);
const double kReducingTee = Key(0x42B1593E995E1004);

// The place-fittings page's answer in mode 30, with the full element key.
class ChoosingWizard : public routecmdtest::FakeWizard {
public:
    bool ChoosePointFittingKey(INT pointId, INT& code, double& key) override {
        askedFor = pointId;
        code = chosenCode;
        key = chosenKey;
        return chosenCode != 0;
    }
    void ReloadFittingChoices(bool all) override { reloads.push_back(all); }

    INT chosenCode = 0;
    double chosenKey = 0.0;
    INT askedFor = -1;
    std::vector<bool> reloads;
};

class CatalogueFittingsTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        SetPipingFittings(CatalogueFittings());
        Command().SetWizard(&m_chooser);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
    }
    void TearDown() override {
        SetPipingFittings(nullptr);
        FittingCommandTest::TearDown();
    }

    // A tee point: lines to the left, right and up from the origin.
    INT TeePoint() {
        const INT at = Point(0, 0);
        for (const P& end : {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)})
            Line(at, Point(end.x, end.y, end.z));
        return at;
    }

    // The point's fitting marker under the cursor in a fitting mode (30 unless given), the point
    // taking fittings of the category.
    // A category of 0 leaves the point the categories it has.
    bool HoverMarker(INT pointId, INT mode = kModeInsertPointFitting, UINT category = 3) {
        if (category)
            Route().GetGeometry().points.PLookup(pointId)->partNumbers.AddUnique(category);
        if (!Route().SetFittingMarkerVisible(pointId, true, 1))
            return false;
        Command().SwitchMode(kModeSerialBuilding);
        Command().SwitchMode(mode);
        PipeGeometryItem input;
        input.objectId = Route().GetGeometry().points.PLookup(pointId)->markerObjectId;
        BYTE accept = 0;
        Command().OnMonitorInput(&input, &accept, nullptr);
        return Command().MarkerUnderCursor() == pointId;
    }

    double PartNumber(const trmWorkID& id, LPCWSTR name) {
        trmCmdPiping::FitPart part(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
        TmParamList list;
        TmParamItem item;
        if (!part || FAILED(part->getParameters(list, 1)) || !list.Find(name, item))
            return -1.0;
        return item.number;
    }

    // Marks the rows of a category: default (1) for `chosen`, reserved (0) for the others.
    void Choose(INT code, double chosen) {
        TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
        for (INT c = 0; c < categories.GetSize(); ++c) {
            FittingCategory& category = categories.ElementAt(c);
            if (category.code != code)
                continue;
            for (INT r = 0; r < category.references.GetSize(); ++r)
                category.references.ElementAt(r).kind = category.references.GetAt(r).value == chosen ? 1 : 0;
        }
    }

    TrmStringW TeeCategoryName() {
        const TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
        for (INT c = 0; c < categories.GetSize(); ++c)
            if (categories.GetAt(c).code == 3)
                return categories.GetAt(c).name;
        return TrmStringW();
    }

    ChoosingWizard m_chooser;
};

TEST_F(CatalogueFittingsTest, PipelineTypesComeFromTheCatalogue) {
    ASSERT_EQ(Command().LoadPipelineTables(), S_OK);
    // The command's own catalogue now reads the database, so its part choices load.
    EXPECT_GE(Command().LoadPartChoice(kWeldTee, 3, true), 0);
    TrmArray<PipelineSettings> types;
    ASSERT_EQ(CatalogueFittings()->LoadPipelineTypes(Command(), types), S_OK);
    EXPECT_EQ(types.GetSize(), m_types.GetSize());
}

TEST_F(CatalogueFittingsTest, ModeThirtyPlacesTheChosenFittingAndANewSizeReachesIt) {
    const INT at = TeePoint();
    m_chooser.chosenCode = 3;
    m_chooser.chosenKey = kWeldTee;
    ASSERT_TRUE(HoverMarker(at));
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertPointFitting);
    EXPECT_EQ(m_chooser.askedFor, at);
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(at, placement));
    EXPECT_EQ(placement.category, 3);
    EXPECT_EQ(PartNumber(placement.objectId, u"rdE1"), 57.0);

    Route().GetPipelineSettings().B = 76;
    EXPECT_TRUE(CatalogueFittings()->ApplyNewDiameter(Command()));
    for (LPCWSTR port : {u"rdE1", u"rdE2", u"rdE3"})
        EXPECT_EQ(PartNumber(placement.objectId, port), 76.0) << trm::ToUtf8(trm::View(port));

    // Nothing chosen: nothing placed.
    m_chooser.chosenCode = 0;
    const INT other = TeePoint();
    ASSERT_TRUE(HoverMarker(other));
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertPointFitting);
    EXPECT_FALSE(Route().GetFittingPlacement(other, placement));
}

// The catalogue holds no folder of cutting-ins for a weld-joint route, so its straight points
// lose that code: the cutting-in's tool still takes their markers, as the joint's and the flange
// joint's do, and the cutting-in is tried there.
TEST_F(CatalogueFittingsTest, AWeldRoutesStraightPointTakesTheCuttingInTool) {
    const INT at = Point(100, 0);
    Line(Point(0, 0), at);
    Line(at, Point(300, 0));
    ASSERT_TRUE(Route().RebuildPointLinks());
    const TrmArray<UINT>& codes = Route().GetGeometry().points.PLookup(at)->partNumbers;
    ASSERT_TRUE(codes.Contains(39));
    ASSERT_FALSE(codes.Contains(41));
    for (const INT mode : {kModeInsertTubeJoint, kModeInsertFlangeJoint, kModeInsertCuttingIn}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(HoverMarker(at, mode, 0));
    }
    const std::string before = Tables();
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertCuttingIn);
    EXPECT_EQ(Tables(), before);
}

// The fitting modes 31 to 34, and mode 30's choices of the same fittings, build at the picked
// point: the bend and the joint through their dialog (a cancel builds nothing), the flange joint
// through the host's placement; the cutting-in changes nothing.
TEST_F(CatalogueFittingsTest, FittingModesBuildAtThePickedPoint) {
    Route().GetPipelineSettings().minSegmentLength = 5;
    const auto corner = [&](double y) {
        const INT at = Point(400, y);
        Line(Point(0, y), at);
        Line(at, Point(400, y + 400));
        return at;
    };
    const auto straight = [&](double y) {
        const INT at = Point(100, y);
        Line(Point(0, y), at);
        Line(at, Point(300, y));
        return at;
    };
    AssembledBendSettings bend;
    TubeJointParams joint;
    RoutePartPlacement flange;

    const INT bendAt = corner(0);
    ASSERT_TRUE(HoverMarker(bendAt, kModeInsertAssembledBend, 26));
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"click cancel"});
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertAssembledBend);
    EXPECT_FALSE(Route().GetAssembledBend(bendAt, bend));
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"click ok"});
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertAssembledBend);
    EXPECT_TRUE(Route().GetAssembledBend(bendAt, bend));

    const INT jointAt = straight(1000);
    ASSERT_TRUE(HoverMarker(jointAt, kModeInsertTubeJoint, 39));
    trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"click ok"});
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertTubeJoint);
    EXPECT_TRUE(Route().GetTubeJoint(jointAt, joint));

    const INT flangeAt = straight(2000);
    ASSERT_TRUE(HoverMarker(flangeAt, kModeInsertFlangeJoint, 40));
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertFlangeJoint);
    EXPECT_TRUE(Route().GetPlaneFitting(flangeAt, flange));

    const INT cutAt = straight(3000);
    ASSERT_TRUE(HoverMarker(cutAt, kModeInsertCuttingIn, 41));
    PipingCommandInspector::InsertFittingAt(Command(), kModeInsertCuttingIn);
    TmRoutePoint point;
    ASSERT_TRUE(Route().GetPoint(cutAt, point));
    EXPECT_EQ(point.flags & kRoutePointFittingBits, 0u);

    // Mode 30: the page's menu answers a category; the same builders run.
    const INT chosenBend = corner(4000), chosenJoint = straight(5000);
    for (const auto& [code, at] : {std::pair{38, chosenBend}, std::pair{39, chosenJoint}}) {
        m_chooser.chosenCode = code;
        ASSERT_TRUE(HoverMarker(at));
        trm::test::PlayDialog(Driver(), IDD_POINT_FITTING, {"click ok"});
        PipingCommandInspector::InsertFittingAt(Command(), kModeInsertPointFitting);
    }
    EXPECT_TRUE(Route().GetAssembledBend(chosenBend, bend));
    EXPECT_TRUE(Route().GetTubeJoint(chosenJoint, joint));
}

TEST_F(CatalogueFittingsTest, ChangeBitsChooseHowThePartChoicesAreDerived) {
    UINT& state = Route().GetHeader().state;
    struct Case {
        UINT bits;
        bool loadedBefore;
        bool reloadAll;
    } cases[] = {
        {0x0, false, true},  // an empty table is always rebuilt
        {0x40, true, true},
        {0x80, true, true},
        {0x0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Command().PartChoices().Clear();
        if (c.loadedBefore)
            Command().LoadPartChoices();
        state = c.bits | 0x1000;
        m_chooser.reloads.clear();
        const INT warnings = m_chooser.warningUpdates;
        Command().UpdateFittingParameters();
        EXPECT_EQ(state, 0x1000u);
        ASSERT_EQ(m_chooser.reloads.size(), 1u);
        EXPECT_EQ(m_chooser.reloads[0], c.reloadAll);
        EXPECT_EQ(m_chooser.warningUpdates, warnings + 1);
        EXPECT_GT(Command().PartChoices().GetSize(), 0);
    }
}

TEST_F(CatalogueFittingsTest, ThroughPassCategoriesNeedOneDiameterOnAllPorts) {
    // The seed's bends carry no port diameters (they would fail as well): only the tees count.
    TrmArray<FittingCategory>& all = Route().GetPipelineSettings().categories;
    for (INT c = all.GetSize() - 1; c >= 0; --c)
        if (all.GetAt(c).code == 26)
            all.RemoveAt(c);
    Command().LoadPartChoices();
    UINT& state = Route().GetHeader().state;
    TrmArray<INT>& failed = Route().GetProblemParts().blockedPoints;

    // Nothing to test: the old problem goes.
    state = 0x8000000;
    failed.Add(3);
    EXPECT_TRUE(Command().CheckThroughPassFittings());
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(failed.GetSize(), 0);

    // The reducing tee as the only choice of the tees fails; every other category passes.
    Choose(3, kReducingTee);
    state = 0x400;
    EXPECT_FALSE(Command().CheckThroughPassFittings());
    EXPECT_EQ(state, 0x8000400u);
    ASSERT_EQ(failed.GetSize(), 1);
    EXPECT_EQ(failed.GetAt(0), 3);
    const std::vector<TmNotificationLine>& lines = gpTmNotificator->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(trm::ToUtf8(trm::View(lines[0].text)), "There are not through-pass fittings");
    EXPECT_EQ(trm::ToUtf8(trm::View(lines[1].text)),
              "There are not selected through-pass fitting in category [" +
                  trm::ToUtf8(trm::View(TeeCategoryName())) + "].");

    // An equal tee beside it as the part for exchange is enough.
    Choose(3, kReducingTee);
    TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
    for (INT c = 0; c < categories.GetSize(); ++c)
        for (INT r = 0; r < categories.GetAt(c).references.GetSize(); ++r)
            if (categories.GetAt(c).references.GetAt(r).value == kWeldTee)
                categories.ElementAt(c).references.ElementAt(r).kind = 2;
    EXPECT_TRUE(Command().CheckThroughPassFittings());
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(failed.GetSize(), 0);
}

// A weld pipe of 57 answers the touch with its connection point (200, 0, 0), pointing back
// along -X, through its IO item 12 (port 1).
HRESULT AnswerTouch(ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList* list) {
    if (!list || TrmStringW(event) != u"OnTouchObject")
        return S_FALSE;
    for (const auto& [name, value] : {std::pair{u"typePipelineTouch", 4.0}, std::pair{u"rDnTouch", 57.0},
                                      std::pair{u"rWtTouch", 3.5}, std::pair{u"rTouchIOItem", 12.0}}) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        list->Add(item);
    }
    TmParamItem at, along;
    at.SetName(u"pntTouch");
    at.SetPoint(P(200, 0, 0));
    along.SetName(u"vecTouch");
    along.vector = TmGeVector3d(-1, 0, 0);
    along.kind = kTmParamVector;
    list->Add(at);
    list->Add(along);
    return S_OK;
}

// Mode 7 on a touched pipe, then a pick on the target sphere in mode 8: the route ends on the
// pipe's connection point, is linked to it, and goes on from another point.
TEST_F(CatalogueFittingsTest, ARouteEndingOnATouchedPipeIsLinkedToIt) {
    trm::RegisterPartBehaviour(u"pipe", AnswerTouch);
    const trmWorkID pipe = MakePart(Key(0x52645C4596D2EF80))->getWorkID();
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const INT a = Point(-100, 0), b = Point(0, 0);
    const INT first = Line(a, b);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = first;
    State().mode = kModeBuildToPoint;
    PipeGeometryItem input;
    input.objectId = pipe;
    input.cursorPoint = P(180, 5, 0);
    BYTE accept = 0;
    Command().OnMonitorInput(&input, &accept, nullptr);
    EXPECT_EQ(accept, 1);
    EXPECT_TRUE(Command().PreviewItem(kItemReferenceSphere)->isVisible());
    EXPECT_FALSE(Command().PreviewItem(kItemGuideLine2)->isVisible());

    Command().SwitchMode(kModeMoveAlongAxis);
    input.objectId = Command().PreviewItem(kItemReferenceSphere)->getId();
    Command().OnMonitorInput(&input, &accept, nullptr);
    PipingCommandInspector::ActOnMovePick(Command());

    const INT end = State().currentIds[kCurrentPoint];
    EXPECT_TRUE(Position(end).isEqualTo(P(200, 0, 0)));
    const TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
    ASSERT_EQ(links.GetSize(), 1);
    EXPECT_EQ(links.GetAt(0).objectId, pipe);
    EXPECT_EQ(links.GetAt(0).pointId, end);
    EXPECT_EQ(links.GetAt(0).connectionIndex, 1);
    EXPECT_EQ(links.GetAt(0).port.portSegmentId, State().currentIds[kCurrentSegment]);
    TmRoutePoint point;
    ASSERT_TRUE(Route().GetPoint(end, point));
    EXPECT_TRUE(point.flags & kRoutePointCheckLink);
    EXPECT_EQ(State().mode, kModeContinueFromPoint);
}

}  // namespace
