// Tests of the route tube's parser functions: which parts they accept, the end parameters, the
// connection-type test, and outside changes of a tube's sizes and ends, queued per tube while no
// piping command runs or applied to the running command's own route.
#include "fittings/fit_test_support.h"
#include "routing/routeparser.h"
#include "route/routestart.h"
#include "routing/routesink.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"

namespace {

const double kRouteTube = 8.667547593518002e108;
const double kWeldTube = fittest::Key(0x52645C4596D2EF80);
const double kConeOffset = 11.556499927478466;  // D 20, s 2

class RouteParserTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        gRouteChangeRequests.RemoveAll();
        m_routeId = trmWorkID().Generate();
        m_tube = MakeTube(4, 24.0, 2.0);
    }
    void TearDown() override {
        gRouteChangeRequests.RemoveAll();
        gpActivePiping = nullptr;
        m_tube.Release();
        FittingCommandTest::TearDown();
    }

    void Set(trmCmdPiping::FitPart& part, LPCWSTR name, double value) {
        TmParamItem item;
        item.name = name;
        item.SetDouble(value);
        part->setParam(item);
    }
    void SetPlane(trmCmdPiping::FitPart& part, LPCWSTR name, const TmGePoint3d& point, const TmGeVector3d& vector) {
        TmParamItem item;
        item.name = name;
        item.point = point;
        item.vector = vector;
        item.kind = kTmParamPoint;
        part->setParam(item);
    }

    // A route tube from (0,0,0) to (100,0,0) of the connection type and sizes.
    trmCmdPiping::FitPart MakeTube(INT type, double Dn, double s) {
        trmCmdPiping::FitPart part = MakePart(kRouteTube);
        TmParamItem route;
        route.name = u"widRoute";
        route.SetText(m_routeId.ToString());
        part->setParam(route);
        Set(part, u"uidReferencePipe", kWeldTube);
        Set(part, u"PipelineType", type);
        Set(part, u"Tube_Type", 3);
        Set(part, u"Tube_Series", 2);
        Set(part, u"Dn", Dn);
        Set(part, u"s", s);
        Set(part, u"D", 20.0);
        Set(part, u"Passage", 0.0);
        SetPlane(part, u"pntEnd", TmGePoint3d(100, 0, 0), TmGeVector3d(1, 0, 0));
        SetPlane(part, u"vecEnd", TmGePoint3d(), TmGeVector3d(1, 0, 0));
        SetPlane(part, u"WP1", TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0));
        SetPlane(part, u"WP2", TmGePoint3d(100, 0, 0), TmGeVector3d(-1, 0, 0));
        part->flags = 0;
        return part;
    }

    double Number(trmCmdPiping::FitPart& part, LPCWSTR name) {
        TmParamItem item;
        EXPECT_TRUE(part->parameters.Find(name, item)) << trm::ToUtf8(name);
        return item.number;
    }

    // The seven items of a change: the work points as they are, then the sizes.
    struct Items {
        TmParamItem item[7];
        TmParamItem* first = item;
        int count = 7;
    };
    static Items Unchanged(double Dn, double s) {
        Items items;
        items.item[0].point = TmGePoint3d(0, 0, 0);
        items.item[1].vector = TmGeVector3d(1, 0, 0);
        items.item[2].point = TmGePoint3d(100, 0, 0);
        items.item[3].vector = TmGeVector3d(-1, 0, 0);
        items.item[4].number = Dn;
        items.item[5].number = s;
        items.item[6].number = 0.0;
        return items;
    }

    int Change(Items& items, trmCmdPiping::FitPart& part) {
        const trmWorkID id = part->getWorkID();
        return RouteChangeParameters(&items.count, &items.first, &id, nullptr);
    }

    trmWorkID m_routeId;
    trmCmdPiping::FitPart m_tube;
};

TEST_F(RouteParserTest, NullPointersAndOtherPartsAreRefused) {
    Items items = Unchanged(24, 2);
    const trmWorkID nullId;
    EXPECT_EQ(RouteChangeParameters(&items.count, &items.first, nullptr, nullptr), 0);
    EXPECT_EQ(RouteChangeParameters(nullptr, &items.first, &nullId, nullptr), 0);
    EXPECT_EQ(RouteModifyRoute(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(RouteMakeParameters(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(RouteChangeParameters(&items.count, &items.first, &nullId, nullptr), -1);
    EXPECT_EQ(RouteModifyRoute(nullptr, nullptr, &nullId, nullptr), -1);

    // A part of another catalogue element, and an id that names no object.
    trmCmdPiping::FitPart other = MakePart(kWeldTube);
    const trmWorkID otherId = other->getWorkID(), unknown = trmWorkID().Generate();
    for (const trmWorkID* id : {&otherId, &unknown}) {
        EXPECT_EQ(RouteModifyRoute(nullptr, nullptr, id, nullptr), -1);
        EXPECT_EQ(RouteMakeParameters(nullptr, nullptr, id, nullptr), -1);
        EXPECT_EQ(RouteChangeParameters(&items.count, &items.first, id, nullptr), -1);
    }
    items.count = 6;
    EXPECT_EQ(Change(items, m_tube), -1);
    EXPECT_EQ(gRouteChangeRequests.GetSize(), 0);
}

TEST_F(RouteParserTest, ExternalConeTestReadsOneItem) {
    const struct {
        int count;
        double value;
        int result;
    } cases[] = {{1, 3.0, 1}, {1, 1.9, 1}, {1, 2.0, 0}, {2, 3.0, 0}, {0, 1.0, 0}};
    for (const auto& c : cases) {
        TmParamItem items[2];
        items[0].number = c.value;
        TmParamItem* first = items;
        int count = c.count;
        EXPECT_EQ(RouteIsExternalCone(&count, &first, nullptr, nullptr), c.result) << c.count << " " << c.value;
    }
    EXPECT_EQ(RouteIsExternalCone(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(RouteParserTest, UnchangedTubeQueuesNothing) {
    Items items = Unchanged(24, 2);
    EXPECT_EQ(Change(items, m_tube), 1);
    EXPECT_EQ(gRouteChangeRequests.GetSize(), 0);
    EXPECT_EQ(m_tube->flags, 0u);
}

// The reference pipe a size is looked up in is made only to be read: the document holds no more
// objects after the change than before.
TEST_F(RouteParserTest, ChangesAreQueuedPerTube) {
    Items items = Unchanged(25, 2.5);
    items.item[2].point = TmGePoint3d(120, 0, 0);
    const INT objects = Document()->objectCount();
    ASSERT_EQ(Change(items, m_tube), 1);
    EXPECT_EQ(Document()->objectCount(), objects);
    EXPECT_EQ(Number(m_tube, u"Dn"), 25.0);
    EXPECT_EQ(Number(m_tube, u"s"), 2.5);
    EXPECT_EQ(m_tube->flags & 0x2001u, 0x2001u);

    // A wall-only change of a second tube of the same route gets its own request and bit.
    trmCmdPiping::FitPart second = MakeTube(5, 24.0, 2.0);
    Items wall = Unchanged(24, 3);
    ASSERT_EQ(Change(wall, second), 1);
    ASSERT_EQ(gRouteChangeRequests.GetSize(), 2);
    const RouteChangeRequest& first = gRouteChangeRequests.ElementAt(0);
    EXPECT_EQ(first.routeId, m_routeId);
    EXPECT_EQ(first.objectId, m_tube->getWorkID());
    EXPECT_EQ(first.changes, kRouteChangeSizes | kRouteChangeWall | kRouteChangeEnd);
    EXPECT_TRUE(first.endPoint.isEqualTo(TmGePoint3d(120, 0, 0)));
    const RouteChangeRequest& other = gRouteChangeRequests.ElementAt(1);
    EXPECT_EQ(other.objectId, second->getWorkID());
    EXPECT_EQ(other.changes, kRouteChangeWall);
    EXPECT_EQ(other.s, 3.0);
}

// An external-cone tube's ends sit back from its work points by the cone's length.
TEST_F(RouteParserTest, ConeEndsMoveBackByTheConeOffset) {
    trmCmdPiping::FitPart cone = MakeTube(1, 16.0, 2.0);
    Items items = Unchanged(16, 2);
    items.item[2].point = TmGePoint3d(150, 0, 0);
    ASSERT_EQ(Change(items, cone), 1);
    ASSERT_EQ(gRouteChangeRequests.GetSize(), 1);
    const RouteChangeRequest& request = gRouteChangeRequests.ElementAt(0);
    EXPECT_NEAR(request.endPoint.x, 150.0 + kConeOffset, 1e-9);
    EXPECT_NEAR(request.startPoint.x, -kConeOffset, 1e-9);
    EXPECT_EQ(request.changes, kRouteChangeEnd);
}

// The catalogue's tube comes only in 25 x 2.5.
HRESULT FixedTube(ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList* list) {
    if (list && TrmStringW(event) == u"SetParameters") {
        list->SetDouble(u"B", 25.0);
        list->SetDouble(u"s", 2.5);
    }
    return S_FALSE;
}

TEST_F(RouteParserTest, RefusedSizesLeaveTheTubeAsItWas) {
    trm::RegisterPartBehaviour(u"pipe", FixedTube);
    // Weld joint with no end moved: found sizes whose wall ring overlaps the tube's old one are
    // refused, even when compatible.
    Items items = Unchanged(26, 2.5);
    Script("answer \"has no tube of that diameter and wall\" ok");
    EXPECT_EQ(Change(items, m_tube), -1);
    EXPECT_EQ(Number(m_tube, u"Dn"), 24.0);
    EXPECT_EQ(Number(m_tube, u"s"), 2.0);
    EXPECT_EQ(m_tube->flags, 0u);
    EXPECT_EQ(gRouteChangeRequests.GetSize(), 0);
    // The same with an end moved is taken, with the catalogue's sizes.
    items.item[2].point = TmGePoint3d(110, 0, 0);
    EXPECT_EQ(Change(items, m_tube), 1);
    EXPECT_EQ(Number(m_tube, u"Dn"), 25.0);

    // Another connection type: a diameter the catalogue does not have.
    trmCmdPiping::FitPart other = MakeTube(5, 24.0, 2.0);
    Items diameter = Unchanged(30, 2.5);
    Script("answer \"has no tube of that diameter and wall\" ok");
    EXPECT_EQ(Change(diameter, other), -1);
    EXPECT_EQ(Number(other, u"Dn"), 24.0);
    EXPECT_EQ(Number(other, u"s"), 2.0);
    trm::RegisterPartBehaviour(u"pipe", nullptr);
}

TEST_F(RouteParserTest, WithACommandRunningOnlyItsRouteIsChanged) {
    TComPtr<ITmObject> entity = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    Command().AttachRouteEntity(entity);
    const ActivePipingScope active(Command());
    Items items = Unchanged(30, 2);
    EXPECT_EQ(Change(items, m_tube), -1) << "the tube belongs to another route";

    trmCmdPiping::FitPart own = MakeTube(5, 24.0, 2.0);
    TmParamItem route;
    route.name = u"widRoute";
    route.SetText(entity->getWorkID().ToString());
    own->setParam(route);
    EXPECT_EQ(Change(items, own), 1);
    EXPECT_EQ(Number(own, u"Dn"), 30.0);
    EXPECT_EQ(gRouteChangeRequests.GetSize(), 0) << "applied, not queued";

    // A moved end on a tube without a path record fails, and the new sizes go back too.
    Items moved = Unchanged(32, 2);
    moved.item[2].point = TmGePoint3d(120, 0, 0);
    EXPECT_EQ(Change(moved, own), -1);
    EXPECT_EQ(Number(own, u"Dn"), 30.0);
}

std::vector<PipingStartArgs> gStarted;

TEST_F(RouteParserTest, ModifyRouteStartsTheCommandOnTheTubesRoute) {
    SetPipingCommandBody([](PipingStartArgs& request) { gStarted.push_back(request); });
    const trmWorkID id = m_tube->getWorkID();
    EXPECT_EQ(RouteModifyRoute(nullptr, nullptr, &id, nullptr), 1);
    ASSERT_EQ(gStarted.size(), 1u);
    EXPECT_EQ(gStarted[0].kind, kPipingNewOrEdit);
    EXPECT_EQ(gStarted[0].routeId, m_routeId);
    EXPECT_EQ(m_tube->flags & 0x2001u, 0x2001u);
    {
        const ActivePipingScope active(Command());
        EXPECT_EQ(RouteModifyRoute(nullptr, nullptr, &id, nullptr), 0);
    }
    TmParamItem route;
    route.name = u"widRoute";
    route.SetText(u"not an id");
    m_tube->setParam(route);
    EXPECT_EQ(RouteModifyRoute(nullptr, nullptr, &id, nullptr), -1);
    EXPECT_EQ(gStarted.size(), 1u);
    SetPipingCommandBody(nullptr);
    gStarted.clear();

    EXPECT_EQ(RouteMakeParameters(nullptr, nullptr, &id, nullptr), 0) << "no path record";
}

}  // namespace
