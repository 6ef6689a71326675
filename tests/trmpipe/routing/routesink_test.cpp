// Tests of the route event sink and the notification reactor: the queue of outside tube changes
// (one request per tube) applied when the host's edit command ends, the preview removed with
// the running command's route entity, the host constraints restored on "update", and the
// clicks on problem lines.
#include "routing/routecmd_test_support.h"
#include "pipestartup.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "routing/routesink.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"
#include "tmtyp/stream.h"
#include "tmtyp/threed.h"
#include "win/eventlog.h"

namespace {

using routecmdtest::PipingCommandTest;

// The builders as the outside change reaches them: the sizes each change propagates.
class RecordingFittings : public IPipingFittings {
public:
    HRESULT LoadPipelineTypes(trmCmdPiping&, TrmArray<PipelineSettings>&) override { return S_OK; }
    bool ReloadRouteSettings() override { return false; }
    // Records the route's settings as they stand at the call, so a test sees the sizes already
    // merged from the request rather than the request itself. True lets the caller go on as after
    // a successful rebuild.
    bool ApplyNewDiameter(trmCmdPiping& command) override {
        const PipelineSettings& settings = command.Route().GetPipelineSettings();
        applied.emplace_back(settings.B, settings.s);
        return true;
    }
    void ReapplyPipelineParameters(trmCmdPiping&) override { ++reapplied; }
    void SetRoutePartsState(trmCmdPiping&, INT) override {}
    bool BuildTubes(trmCmdPiping&) override { return true; }
    void UpdateAfterChange(trmCmdPiping&) override {}

    // One pair of B and s for each call, in call order, so comparing the whole vector checks the
    // order of the queue as well as the sizes.
    std::vector<std::pair<double, double>> applied;
    int reapplied = 0;
};

// Puts the recording fittings in place of the real builders and starts each test with an empty
// request queue. The queue, the active command and the fittings pointer are globals, so whatever a
// test leaves in them would reach the next one.
class RouteSinkTest : public PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        SetPipingFittings(&m_fittings);
        gRouteChangeRequests.RemoveAll();
    }
    // The fittings pointer refers to a member of this fixture, so it must be taken back before the
    // fixture is destroyed.
    void TearDown() override {
        gRouteChangeRequests.RemoveAll();
        gpActivePiping = nullptr;
        SetPipingFittings(nullptr);
        PipingCommandTest::TearDown();
    }

    // Stores a route of one segment, 100 long, with B 20 and s 2. The expected pairs in the queue
    // test start from these sizes.
    trmWorkID StoredRoute() {
        TmRouteManager route;
        routetest::AddLine(route, routetest::AddPoint(route, 0, 0, 0), routetest::AddPoint(route, 100, 0, 0));
        route.GetPipelineSettings().B = 20.0;
        route.GetPipelineSettings().s = 2.0;
        return routecmdtest::StoreRoute(route);
    }

    // The model as the stored entity holds it now. Equal bytes before and after a command show
    // that the stored route did not change.
    static std::string ModelBytes(const trmWorkID& id) {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
        TmStreamHolder stream;
        return routetest::Bytes(entity->GetModelStream(stream));
    }

    static RouteChangeRequest Request(const trmWorkID& route, const trmWorkID& tube, UINT changes, double Dn,
                                      double s) {
        RouteChangeRequest request;
        request.routeId = route;
        request.objectId = tube;
        request.changes = changes;
        request.Dn = Dn;
        request.s = s;
        return request;
    }

    RecordingFittings m_fittings;
};

// Requests are matched by tube, not by route: both tubes here belong to one route and still get an
// entry each.
TEST_F(RouteSinkTest, QueueKeepsOneRequestPerTube) {
    const trmWorkID route = trmWorkID().Generate(), tubeA = trmWorkID().Generate(), tubeB = trmWorkID().Generate();
    QueueRouteChange(Request(route, tubeA, kRouteChangeSizes, 30, 2));
    QueueRouteChange(Request(route, tubeB, kRouteChangeWall, 20, 3));
    ASSERT_EQ(gRouteChangeRequests.GetSize(), 2) << "a second tube of the same route is not dropped";

    // The tube changed again before the edit ended: the route gets what the tube now holds.
    QueueRouteChange(Request(route, tubeA, kRouteChangeEnd, 40, 2));
    ASSERT_EQ(gRouteChangeRequests.GetSize(), 2);
    EXPECT_EQ(gRouteChangeRequests.ElementAt(0).Dn, 40.0);
    // The later request is merged into the waiting one: the entry keeps its place at index 0, Dn
    // goes from 30 to 40, and the change bits are joined, so the earlier size change is not lost.
    EXPECT_EQ(gRouteChangeRequests.ElementAt(0).changes, kRouteChangeSizes | kRouteChangeEnd);
}

// Four requests wait while several calls must leave them alone, then one matching command empties
// the queue.
TEST_F(RouteSinkTest, TheEditCommandAppliesTheQueueInOrder) {
    const trmWorkID first = StoredRoute(), second = StoredRoute(), third = StoredRoute();
    QueueRouteChange(Request(first, trmWorkID().Generate(), kRouteChangeSizes, 30, 2));
    // A request with a null route id. Its sizes 99 and 9 occur nowhere else, so they would stand
    // out in the applied pairs if it were not skipped.
    QueueRouteChange(Request(trmWorkID(), trmWorkID().Generate(), kRouteChangeSizes, 99, 9));
    QueueRouteChange(Request(second, trmWorkID().Generate(), kRouteChangeWall, 20, 3));
    QueueRouteChange(Request(third, trmWorkID().Generate(), kRouteChangeEnd, 20, 2));

    EXPECT_EQ(OnRouteCommand(u"edit", true), 0) << "names are recognised only with the flag false";
    EXPECT_EQ(OnRouteCommand(u"regen", false), 0);
    {
        trmCmdPiping running;
        // Makes the command the active one until the brace closes. The block has to end before the
        // next "edit", which would otherwise be turned away as well.
        const ActivePipingScope active(running);
        EXPECT_EQ(OnRouteCommand(u"edit", false), 1) << "nothing while a piping command runs";
    }
    // The calls turned away must keep the requests, since a later command still has to apply them.
    EXPECT_EQ(gRouteChangeRequests.GetSize(), 4);
    EXPECT_TRUE(m_fittings.applied.empty());

    // Upper case here and lower case above: the command name is matched without regard to case.
    EXPECT_EQ(OnRouteCommand(u"EDIT", false), 0);
    // Each stored route starts at 20 and 2. The first becomes 30 and 2, the second 20 and 3, and
    // the third, with just a moved end, adds no pair.
    EXPECT_EQ(m_fittings.applied, (std::vector<std::pair<double, double>>{{30, 2}, {20, 3}}))
        << "the null route is skipped; a wall-only change brings its wall";
    EXPECT_EQ(m_fittings.reapplied, 1) << "a moved end only re-applies the parameters";
    EXPECT_EQ(gRouteChangeRequests.GetSize(), 0);
    // Applying the queue must not leave a command of its own registered as the running one.
    EXPECT_EQ(gpActivePiping, nullptr);

    QueueRouteChange(Request(first, trmWorkID().Generate(), kRouteChangeSizes, 25, 2));
    EXPECT_EQ(OnRouteCommand(u"MatchProperties", false), 0);
    EXPECT_EQ(m_fittings.applied.back(), (std::pair<double, double>{25, 2}));
}

// The result tells the cases apart: 1 without a running command, E_INVALIDARG for a null object
// while one runs, and 0 for an object that was looked at, whether or not it is the command's own.
TEST_F(RouteSinkTest, ErasingTheRunningRouteEntityRemovesThePreview) {
    EXPECT_EQ(OnRouteObjectErased(nullptr, 0, 0), 1) << "no piping command runs";
    TComPtr<ITmObject> entity = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    TComPtr<ITmObject> other = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_TRUE(SUCCEEDED(gpTmObjManager->updateObject(entity, 0)));
    ASSERT_TRUE(SUCCEEDED(gpTmObjManager->updateObject(other, 0)));
    Command().AttachRouteEntity(entity);
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const ActivePipingScope active(Command());
    EXPECT_EQ(OnRouteObjectErased(nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(OnRouteObjectErased(other, 0, 0), 0);
    // The compass item stands for the whole preview: erasing a foreign route entity leaves it,
    // erasing the attached one removes it.
    EXPECT_NE(Command().PreviewItem(kItemCompassX), nullptr);
    EXPECT_EQ(OnRouteObjectErased(entity, 0, 0), 0);
    EXPECT_EQ(Command().PreviewItem(kItemCompassX), nullptr);
}

// A route on a host sketch with a standard fitting whose constraint the host lost.
TEST_F(RouteSinkTest, UpdateRebuildsLostConstraintsOnInventorHostsOnly) {
    TmRouteManager route;
    const INT start = routetest::AddPoint(route, 0, 0, 0);
    routetest::AddLine(route, start, routetest::AddPoint(route, 100, 0, 0));
    route.GetHeader().objectId = trmWorkID().Generate();
    // The fitting is an object of the document (a route stands in for it): a route forgets the
    // placements of parts that are gone.
    TComPtr<ITmObject> fitting = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_TRUE(SUCCEEDED(gpTmObjManager->updateObject(fitting, 0)));
    FittingPlacement placement;
    placement.objectId = fitting->getWorkID();
    placement.pointId = start;
    placement.category = 3;
    // A freshly generated id that belongs to no object plays the constraint the host lost.
    placement.objectIds.Add(trmWorkID().Generate());
    route.AddFittingPlacement(placement);
    route.AddPart(placement);
    const trmWorkID id = routecmdtest::StoreRoute(route);
    const std::string before = ModelBytes(id);

    trm::SetCurrentHost(trm::kDwgHost);
    EXPECT_EQ(OnRouteCommand(u"update", false), 0);
    EXPECT_EQ(ModelBytes(id), before);

    trm::SetCurrentHost(trm::kInventorHost);
    EXPECT_EQ(OnRouteCommand(u"Update", false), 0);
    const std::string rebuilt = ModelBytes(id);
    // The placement holds one constraint id both before and after, so the count checked below
    // cannot show a rebuild by itself; the changed bytes do.
    ASSERT_NE(rebuilt, before);
    // Loaded into a fresh manager, so the checks read what was saved and not the local route that
    // was filled above.
    TmRouteManager stored;
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    TmStreamHolder stream;
    ASSERT_EQ(stored.LoadModel(entity->GetModelStream(stream)), S_OK);
    FittingPlacement restored;
    ASSERT_TRUE(stored.GetFittingPlacement(start, restored));
    ASSERT_EQ(restored.objectIds.GetSize(), 1) << "one constraint per segment at the point, the lost one gone";

    // Every constraint confirmed now: the route is not saved back.
    EXPECT_EQ(OnRouteCommand(u"update", false), 0);
    EXPECT_EQ(ModelBytes(id), rebuilt);
}

// Adds a reactor of its own, apart from the module's gRouteReactor, so clicks can be tried without
// a problem report.
class RouteReactorTest : public RouteSinkTest {
protected:
    static RouteProblemItem Item(ULONGLONG handle, UINT kind, const trmWorkID& object = trmWorkID()) {
        RouteProblemItem item;
        item.word0 = handle;
        // The kind goes into the low 32 bits and 3 into the high ones: kind 0x10000000 gives
        // 0x310000000.
        item.word1 = (static_cast<ULONGLONG>(3) << 32) | kind;
        item.objectId = object;
        return item;
    }
    static size_t Count(const std::vector<std::string>& events, const std::string& prefix) {
        size_t count = 0;
        for (const std::string& event : events)
            count += event.rfind(prefix, 0) == 0;
        return count;
    }

    TmRouteNotificationReactor m_reactor;
};

// Handle 7 names a part to highlight and zoom to; handle 8 is of the other kind and has no object.
TEST_F(RouteReactorTest, AClickShowsTheProblemPart) {
    TComPtr<ITmObject> part = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_TRUE(SUCCEEDED(gpTmObjManager->updateObject(part, 0)));
    m_reactor.AddItem(Item(7, 0x10000000u, part->getWorkID()));
    m_reactor.AddItem(Item(8, 0x4000000u));
    // Creating the part may have logged object manager events; clearing them makes the counts
    // below cover the clicks alone.
    trm::ClearEvents();

    EXPECT_TRUE(m_reactor.OnNotification(99));
    EXPECT_EQ(Count(trm::EventsOf("objmgr"), "unhighlightAll"), 0u) << "an unknown line does nothing";

    EXPECT_TRUE(m_reactor.OnNotification(7));
    const std::vector<std::string> events = trm::EventsOf("objmgr");
    EXPECT_EQ(Count(events, "unhighlightAll"), 1u);
    EXPECT_EQ(Count(events, "highlightObject"), 1u);
    ITmView* view = Document()->getActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoomedObject(), part->getWorkID());
    EXPECT_EQ(view->zoomFactor(), 0.4);

    trm::ClearEvents();
    EXPECT_TRUE(m_reactor.OnNotification(8)) << "a long tube path without a running command";
    EXPECT_EQ(Count(trm::EventsOf("objmgr"), "unhighlightAll"), 1u);
    EXPECT_EQ(Count(trm::EventsOf("objmgr"), "highlightObject"), 0u);

    // After clearing, handle 7 is as unknown as 99 was, and the click no longer touches the
    // highlighting.
    m_reactor.ClearItems();
    trm::ClearEvents();
    m_reactor.OnNotification(7);
    EXPECT_EQ(Count(trm::EventsOf("objmgr"), "unhighlightAll"), 0u);
}

// A segment the user had edited keeps its mark after the flash; the flash is no edit step.
TEST_F(RouteReactorTest, ALongTubePathFlashesAndEachSegmentKeepsItsState) {
    const Corner c = BuildCorner();
    TmRouteSegment edited = Segment(c.second);
    edited.flags |= 0x8;
    ASSERT_TRUE(Route().UpdateSegment(c.second, edited));
    const UINT firstState = Segment(c.first).flags, secondState = Segment(c.second).flags;
    RouteProblemItem item = Item(5, 0x4000000u);
    item.ids.Add(c.first);
    item.ids.Add(c.second);
    // An id that is neither of the corner's segments: the flash has to get past it and still
    // restore the other two.
    item.ids.Add(999);
    m_reactor.AddItem(item);
    // Taken after the segment was marked above, so that update is not mistaken for a step made by
    // the flash.
    const INT history = Route().GetHistorySize();

    // The flash works on the running command's route, so the command has to be active before the
    // click.
    const ActivePipingScope active(Command());
    EXPECT_TRUE(m_reactor.OnNotification(5));
    EXPECT_EQ(Segment(c.first).flags, firstState);
    EXPECT_EQ(Segment(c.second).flags, secondState);
    EXPECT_EQ(Route().GetHistorySize(), history);

    // Inside an open edit step nothing is written into the route.
    ASSERT_TRUE(Route().BeginEdit(State(), false));
    EXPECT_TRUE(m_reactor.OnNotification(5));
    // The step is committed with nothing in it, so an unchanged history size shows that the click
    // wrote nothing while it was open.
    EXPECT_TRUE(Route().CommitEdit());
    EXPECT_EQ(Route().GetHistorySize(), history);
}

// The problem report hands its clickable lines, with a long path's segments, to the reactor.
TEST_F(RouteReactorTest, TheProblemReportFillsTheModuleReactor) {
    gRouteReactor.Attach(new TmRouteNotificationReactor);
    // A line left from an earlier report, of another kind than the new one, which the report has
    // to clear away.
    gRouteReactor->AddItem(Item(1, 0x10000000u));
    TrmArray<INT> path;
    path.Add(3);
    path.Add(4);
    Route().GetProblemParts().longPaths.Add(path);
    // The state bit has the same value as the kind expected of the item below; the path's two
    // segment ids should arrive in that item.
    Route().GetHeader().state = 0x4000000u;
    Command().ReportBuildProblems();
    ASSERT_EQ(gRouteReactor->Items().GetSize(), 1) << "the last report's lines only";
    const RouteProblemItem& item = gRouteReactor->Items().GetAt(0);
    EXPECT_EQ(ProblemKind(item), 0x4000000u);
    EXPECT_EQ(item.ids.GetSize(), 2);
    // The command and the reactor each keep a list of the items, and the handle ties an entry of
    // one to its counterpart in the other.
    EXPECT_EQ(ProblemHandle(item), Command().ProblemItems().GetAt(0).word0);
    // A second report takes the place of the first: no line is left that the reactor forgot.
    Command().ReportBuildProblems();
    ASSERT_EQ(gpTmNotificator->lines().size(), 2u);
    // The newest line carries the handle of the reactor's one item, so a click on it finds that
    // item.
    EXPECT_EQ(gpTmNotificator->lines().back().handle, ProblemHandle(gRouteReactor->Items().GetAt(0)));
    // The module reactor is global and outlives the test, so it is dropped here before another
    // test can meet its items.
    gRouteReactor = static_cast<TmRouteNotificationReactor*>(nullptr);
}

}  // namespace
