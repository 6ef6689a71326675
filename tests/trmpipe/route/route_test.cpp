// The pipeline commander, on route entities of the active document and a piping session double.
#include "route/route.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "route/routeobj.h"
#include "route/routestart.h"
#include "route_test_support.h"
#include "tmtyp/monitor.h"
#include "win/eventlog.h"
#include "win/window.h"

using namespace routetest;

namespace {

// A piping command of the commander's own, as the route editing code would build it: the
// route manager is real, the editing steps answer as the test sets them.
class FakeSession : public IPipingSession {
public:
    TmRouteManager& RouteManager() override { return route; }
    CompassState& Compass() override { return compass; }
    HRESULT LoadRoute(ITrmStream*, ITrmStream*, ITrmStream*, ITrmStream*, ITrmStream*) override { return S_OK; }
    HRESULT LoadPipelineTables() override { return S_OK; }
    bool RefreshPipelineSettings() override { return true; }
    // RouteInfoOfAStraightPipeline expects this 15.0 back as the nominal size.
    double GetPipelineKey() override { return 15.0; }
    INT FindPipelineEntry(double) override { return 0; }
    bool PrepareSketchLists(const TmGeMatrix3d&) override { return true; }
    HRESULT CommitToSketch() override { return S_OK; }
    // Stretches segment 2 along its line from its start, as the editing code would.
    bool ApplySegmentValue(INT segmentId, double value) override {
        // Counted before the refusal below, so a test can tell a refused length from one that was
        // never asked for.
        ++gLengthRequests;
        if (!gLengthApplies)
            return false;
        TmRouteSegment segment;
        TmRoutePoint end;
        route.GetSegment(segmentId, segment);
        route.GetPoint(segment.endPointId, end);
        // The segment has to hold a line here, because the result of AsLineSeg is dereferenced
        // directly.
        const TmGeLineSeg3d& line = *segment.geometry.AsLineSeg();
        // The value is a total length measured from the start, not an increment: from (0, 0, 0)
        // towards +X a value of 150 puts the end at (150, 0, 0), whatever the length was before.
        const TmGePoint3d to = line.startPoint() + (line.endPoint() - line.startPoint()).normal() * value;
        // The end point and the segment's line both store the end position, so both are updated;
        // changing one alone would leave the route contradicting itself.
        end.SetPosition(to);
        route.UpdatePoint(end.id, end);
        segment.geometry.SetLineSeg(TmGeLineSeg3d(line.startPoint(), to));
        return route.UpdateSegment(segmentId, segment);
    }
    bool RebuildPointLinks() override { return true; }
    bool BuildTubes() override { return true; }
    void LinkTubes() override {}
    void ApplyNewDiameter(bool) override { ++gDiameterUpdates; }
    void ApplyParametersToFittings() override {}

    TmRouteManager route;
    CompassState compass;

    // Static because sessions are created through the factory and the tests never hold one. The
    // values outlive a test, so SetUp resets them.
    static inline bool gLengthApplies = true;
    static inline int gLengthRequests = 0;
    static inline int gDiameterUpdates = 0;
};

// The start requests that reached the piping command body, in order of arrival. The recorder
// installed in SetUp stores a copy of each.
std::vector<PipingStartArgs> gRuns;

// The monitor hosting a route entity: counts its redraws.
class FakeMonitor : public IEntityMonitor {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = GuidEquals(iid, IID_IEntityMonitor) || GuidEquals(iid, IID_IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The monitor lives on the test's stack, so the reference count is constant and Release
    // deletes nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT setSink(IUniEntMonitorSink*, const PipeEndFlags*) override { return S_OK; }
    HRESULT setContextObjects(const trmWorkIDArray&) override { return S_OK; }
    INT getInput(LPCWSTR, DWORD, PipeGeometryItem*, INT, INT*) override { return 0; }
    HRESULT cancelInput() override { return S_OK; }
    HRESULT setKeywords(INT, LPCWSTR) override { return S_OK; }
    HRESULT refresh() override {
        ++refreshes;
        return S_OK;
    }
    ITmObject* getPickedObject() override { return nullptr; }

    int refreshes = 0;
};

class PipelineCommanderTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        RegisterTrmPipeModule();
        gRuns.clear();
        FakeSession::gLengthApplies = true;
        FakeSession::gLengthRequests = 0;
        FakeSession::gDiameterUpdates = 0;
        // In place of a real piping command, the body just records its request, so a test can
        // check what would have been started.
        SetPipingCommandBody([](PipingStartArgs& request) { gRuns.push_back(request); });
        // Hands out a new session for each request; the fake keeps nothing between two commander
        // calls but its static counters and switch.
        SetPipingSessionFactory([]() -> IPipingSession* { return new FakeSession(); });
        // Route entities are created by class ID, so the class has to be registered before
        // StraightRoute calls createObject.
        gpTmObjManager->registerClass(CLSID_TmRouteEntity, CreateRouteEntity, u"Route", -1, nullptr, 0);
        m_commander = new CTmPipelineCommander();
    }
    void TearDown() override {
        m_commander->Release();
        // Both hooks are global. They are cleared here so that the recorder and the fake sessions
        // do not carry over into later tests.
        SetPipingCommandBody(nullptr);
        SetPipingSessionFactory(nullptr);
        DocumentTest::TearDown();
    }

    // A straight pipeline as the piping command builds it from parameters: points 0 and 1,
    // segment 2, the frame at its start.
    trmWorkID StraightRoute(const TmGePoint3d& origin, double length, bool arc = false) {
        TmRouteManager route;
        route.SetCoordinateSystem(origin, TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), TmGeVector3d(0, 0, 1));
        AddPoint(route, origin.x, origin.y, origin.z);
        AddPoint(route, origin.x + length, origin.y, origin.z);
        // The line runs from point 0 to point 1. For an arc it is replaced by a curve through
        // three points: with the origin at zero and a length of 50 these are (0, 0), (25, 25) and
        // (50, 0), a half circle of radius 25.
        TmRouteSegment segment = MakeLine(origin, TmGePoint3d(origin.x + length, origin.y, origin.z), 0, 1);
        if (arc)
            segment.geometry.SetArc(TmGeCircArc3d(origin, TmGePoint3d(origin.x + length / 2, length / 2, origin.z),
                                                  TmGePoint3d(origin.x + length, origin.y, origin.z)));
        route.AddSegment(segment);
        PipelineSettings& settings = route.GetPipelineSettings();
        // The same kind, size and wall as Params gives, so a ChangePipelineSize request with the
        // same origin and length finds no difference.
        settings.kind = 4;
        settings.B = 20;
        settings.s = 2;
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmRouteEntity);
        EXPECT_GE(gpTmObjManager->appendObject(object.p), 0);
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(object.p));
        // The entity's ID goes into the header before SaveHeader runs, so the stored header names
        // the entity that holds it. That is why the object is created and appended first.
        route.GetHeader().objectId = object.p->getWorkID();
        TmStreamHolder streams[5] = {NewStream(), NewStream(), NewStream(), NewStream(), NewStream()};
        // Filled by SaveGeometry along with its stream, then handed to the entity separately
        // through SetGeometryArray.
        trmGeomEntArray drawables;
        route.SaveHeader(streams[0]);
        route.SaveGeometry(streams[1], drawables);
        route.SaveSettings(streams[2]);
        route.SaveModel(streams[3]);
        route.SaveReferences(streams[4]);
        entity->SetHeaderStream(streams[0]);
        entity->SetGeometryStream(streams[1]);
        entity->SetSettingsStream(streams[2]);
        entity->SetModelStream(streams[3]);
        entity->SetReferencesStream(streams[4]);
        entity->SetGeometryArray(drawables);
        return object.p->getWorkID();
    }

    // The stored route read back through the entity's streams.
    void Read(const trmWorkID& routeId, TmRouteManager& route) {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
        // A fatal assertion returns from this helper only and needs a void function, hence the
        // result by reference. The calling test continues after a failure here.
        ASSERT_TRUE(entity);
        TmStreamHolder header, geometry, settings, model, references;
        route.LoadHeader(entity->GetHeaderStream(header));
        route.LoadGeometry(entity->GetGeometryStream(geometry));
        route.LoadSettings(entity->GetSettingsStream(settings));
        route.LoadModel(entity->GetModelStream(model));
        route.LoadReferences(entity->GetReferencesStream(references));
    }

    // The geometry, settings and model bytes in one string, for comparing a route before and after
    // an operation. The header is not part of it; a test that needs it adds it.
    std::string Stored(const trmWorkID& routeId) {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
        TmStreamHolder header, geometry, settings, model;
        return Bytes(entity->GetGeometryStream(geometry)) + Bytes(entity->GetSettingsStream(settings)) +
               Bytes(entity->GetModelStream(model));
    }

    // An object that is in the document but is no route: it serves as a part to link to, and as an
    // ID that exists yet must be refused as a route.
    trmWorkID Existing() {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
        gpTmObjManager->appendObject(object.p);
        return object.p->getWorkID();
    }

    static PipelineParams Params(const TmGePoint3d& origin, double length) {
        PipelineParams params;
        params.kind = 4;
        params.mainSize = 20;
        params.wallThickness = 2;
        params.length = length;
        params.origin = origin;
        return params;
    }

    CTmPipelineCommander* m_commander = nullptr;
};

TEST_F(PipelineCommanderTest, CreateRequestsAreCheckedAndCopied) {
    TmStreamHolder data = NewStream();
    data->writeInt(42);
    // Each row breaks one limit: kinds 0 and 11, a size of 0.00005, a wall of 0.0001. The last row
    // differs by request: with a wall of 2, a length of 2.00005 is refused from a stream but
    // accepted by the plain request.
    const struct {
        INT kind;
        double mainSize, wall, length;
        HRESULT fromStream, plain;
    } cases[] = {
        {4, 20, 2, 100, S_OK, S_OK},
        {0, 20, 2, 100, E_INVALIDARG, E_INVALIDARG},
        {11, 20, 2, 100, E_INVALIDARG, E_INVALIDARG},
        {4, 0.00005, 2, 100, E_INVALIDARG, E_INVALIDARG},
        {4, 20, 0.0001, 100, E_INVALIDARG, E_INVALIDARG},
        {4, 20, 2, 2.00005, E_INVALIDARG, S_OK},
    };
    for (const auto& c : cases) {
        PipelineParams params;
        params.kind = c.kind;
        params.mainSize = c.mainSize;
        params.wallThickness = c.wall;
        params.length = c.length;
        EXPECT_EQ(m_commander->NewPipelineFromStream(params, trmWorkID(), data), c.fromStream) << c.kind << c.length;
        EXPECT_EQ(m_commander->NewPipeline(params), c.plain) << c.kind << c.length;
    }
    EXPECT_EQ(m_commander->NewPipelineFromStream(Params(TmGePoint3d(), 100), trmWorkID(), nullptr), E_INVALIDARG);

    // Drops the requests recorded by the accepted rows above, so that the size check below counts
    // this one call.
    gRuns.clear();
    const trmWorkID caller = trmWorkID().Generate();
    ASSERT_EQ(m_commander->NewPipelineFromStream(Params(TmGePoint3d(), 100), caller, data), S_OK);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].kind, kPipingStraightFromStream);
    EXPECT_EQ(gRuns[0].callerObjectId, caller);
    // The request carries a stream of its own with equal bytes, so what the caller does to its
    // stream afterwards cannot change the request.
    EXPECT_NE(gRuns[0].stream.p, data.p);
    EXPECT_EQ(Bytes(gRuns[0].stream), Bytes(data));
}

TEST_F(PipelineCommanderTest, AStreamThatCannotBeCopiedFailsTheRequest) {
    TmStreamHolder data = NewStream();
    data->writeInt(42);
    gRuns.clear();
    // Armed after the test's own data is written, so the failure strikes the copy made inside the
    // request. No command may start with a partial stream.
    trm::FailNthStreamWrite(1);
    EXPECT_LT(m_commander->NewPipelineFromStream(Params(TmGePoint3d(), 100), trmWorkID(), data), 0);
    EXPECT_TRUE(gRuns.empty());
    // This time no stream for the copy can be created at all, which is answered E_OUTOFMEMORY,
    // again without a command being started.
    trm::FailNthStreamCreation(1);
    EXPECT_EQ(m_commander->NewPipelineFromStream(Params(TmGePoint3d(), 100), trmWorkID(), data), E_OUTOFMEMORY);
    EXPECT_TRUE(gRuns.empty());
}

// Only one piping command runs at a time, so a nested request would start nothing: it is
// answered E_FAIL rather than success, though the request itself is still taken.
TEST_F(PipelineCommanderTest, CreateRequestsFailWhileAPipingCommandRuns) {
    // Static so that the command body, a lambda that captures nothing, can reach both variables.
    static CTmPipelineCommander* commander = nullptr;
    static HRESULT nested = S_OK;
    commander = m_commander;
    // The second request is made from inside the running command, and its status is kept for the
    // check after the outer call has returned.
    SetPipingCommandBody([](PipingStartArgs&) { nested = commander->NewPipeline(Params(TmGePoint3d(), 10)); });
    EXPECT_EQ(m_commander->NewPipeline(Params(TmGePoint3d(), 10)), S_OK);
    EXPECT_EQ(nested, E_FAIL);
    EXPECT_EQ(m_commander->LastRequest().kind, kPipingNewFromParams);
}

TEST_F(PipelineCommanderTest, UnknownRoutesAreRefused) {
    // A freshly generated ID that belongs to no object. Existing below covers the other case, an
    // object of another class.
    const trmWorkID gone = trmWorkID().Generate();
    PipelineParams params;
    EXPECT_EQ(m_commander->GetRouteInfo(gone, params), E_INVALIDARG);
    EXPECT_EQ(m_commander->ChangePipelineSize(Existing(), params), E_INVALIDARG);
    EXPECT_EQ(m_commander->ClearPointPartLink(gone, 0), E_INVALIDARG);
    EXPECT_EQ(m_commander->RemoveEndPart(gone, 0), E_INVALIDARG);
}

TEST_F(PipelineCommanderTest, EndPartDataAndPartLinksAreStored) {
    const trmWorkID routeId = StraightRoute(TmGePoint3d(), 100);
    const trmWorkID linked = Existing();
    TmStreamHolder data = NewStream();
    data->writeInt(9);
    ASSERT_EQ(m_commander->SetEndPartData(routeId, 3, Existing(), linked, 1, 2, trmWorkID(), data), S_OK);
    const trmWorkID newPart = Existing();
    TmStreamHolder other = NewStream();
    other->writeInt(10);
    // Second call for the same point 1: the part and the stream are replaced, but the data value
    // stays 3 although 7 is passed, and the segment stays 2 although 5 is passed.
    ASSERT_EQ(m_commander->SetEndPartData(routeId, 7, newPart, trmWorkID(), 1, 5, trmWorkID(), other), S_OK);
    TmRouteManager route;
    Read(routeId, route);
    RoutePartData stored;
    ASSERT_TRUE(route.GetPartData(1, stored));
    EXPECT_EQ(stored.partId, newPart);
    EXPECT_EQ(stored.dataValue, 3);
    EXPECT_EQ(stored.segmentId, 2);
    EXPECT_EQ(Bytes(stored.data), Bytes(other));

    const trmWorkID extra = Existing();
    ASSERT_EQ(m_commander->SetPointPartLink(routeId, 0, Existing(), 4, linked, extra, data), S_OK);
    // Links behave alike: the linked ID is replaced, while the link value stays 4 although 8 is
    // passed, and the extra ID survives the null ID of the second call.
    ASSERT_EQ(m_commander->SetPointPartLink(routeId, 0, Existing(), 8, newPart, trmWorkID(), other), S_OK);
    TmRouteManager linkedRoute;
    Read(routeId, linkedRoute);
    RoutePartLink link;
    ASSERT_TRUE(linkedRoute.GetPartLink(0, link));
    EXPECT_EQ(link.linkValue, 4);
    EXPECT_EQ(link.linkedId, newPart);
    EXPECT_EQ(link.extraId, extra);

    FakeMonitor monitor;
    TComQIPtr<ITmEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
    entity->setMonitor(&monitor);
    ASSERT_EQ(m_commander->ClearPointPartLink(routeId, 0), S_OK);
    // Exactly one redraw for the cleared link. The monitor is detached right after, because the
    // entity outlives this local object.
    EXPECT_EQ(monitor.refreshes, 1);
    entity->setMonitor(nullptr);
    TmRouteManager cleared;
    Read(routeId, cleared);
    EXPECT_FALSE(cleared.GetPartLink(0, link));
}

TEST_F(PipelineCommanderTest, RemoveEndPart) {
    const trmWorkID routeId = StraightRoute(TmGePoint3d(), 100);
    // Point 1 has no part data yet, so there is nothing to remove: the answer is 1, neither S_OK
    // nor an error.
    EXPECT_EQ(m_commander->RemoveEndPart(routeId, 1), 1);
    TmStreamHolder data = NewStream();
    ASSERT_EQ(m_commander->SetEndPartData(routeId, 3, Existing(), Existing(), 1, 2, trmWorkID(), data), S_OK);
    // A one-segment route goes as a whole.
    EXPECT_EQ(m_commander->RemoveEndPart(routeId, 1), S_OK);
    // Removing the part at the end of the only segment leaves no pipeline, so the entity itself is
    // gone from the document.
    EXPECT_EQ(gpTmObjManager->getObject(routeId), nullptr);
}

TEST_F(PipelineCommanderTest, RouteInfoOfAStraightPipeline) {
    const trmWorkID routeId = StraightRoute(TmGePoint3d(5, 6, 7), 120);
    PipelineParams params;
    ASSERT_EQ(m_commander->GetRouteInfo(routeId, params), S_OK);
    EXPECT_EQ(params.kind, 4);
    EXPECT_EQ(params.mainSize, 20.0);
    EXPECT_EQ(params.wallThickness, 2.0);
    EXPECT_EQ(params.nominalSize, 15.0);
    EXPECT_NEAR(params.length, 120.0, 1e-9);
    EXPECT_TRUE(SamePoint(params.origin, TmGePoint3d(5, 6, 7)));

    const trmWorkID arcRoute = StraightRoute(TmGePoint3d(), 50, true);
    // An arc has no straight length to report: the call still succeeds and overwrites the 120 left
    // from the first route with 0.
    ASSERT_EQ(m_commander->GetRouteInfo(arcRoute, params), S_OK);
    EXPECT_EQ(params.length, 0.0);
}

TEST_F(PipelineCommanderTest, ChangePipelineSize) {
    const trmWorkID routeId = StraightRoute(TmGePoint3d(), 100);
    // The request matches what is stored in kind, size, wall, origin and length, so the answer is
    // 1 for nothing to do.
    EXPECT_EQ(m_commander->ChangePipelineSize(routeId, Params(TmGePoint3d(), 100)), 1);

    // Moved: world positions follow, and the same request afterwards finds nothing to do.
    ASSERT_EQ(m_commander->ChangePipelineSize(routeId, Params(TmGePoint3d(0, 50, 0), 100)), S_OK);
    TmRouteManager moved;
    Read(routeId, moved);
    TmRoutePoint end;
    ASSERT_TRUE(moved.GetPoint(1, end));
    EXPECT_TRUE(SamePoint(end.Position(), TmGePoint3d(100, 50, 0), 1e-9));
    EXPECT_EQ(m_commander->ChangePipelineSize(routeId, Params(TmGePoint3d(0, 50, 0), 100)), 1);

    // Only the length differs now. The start stays at (0, 50, 0), and the end moves from x = 100
    // to x = 150.
    ASSERT_EQ(m_commander->ChangePipelineSize(routeId, Params(TmGePoint3d(0, 50, 0), 150)), S_OK);
    TmRouteManager longer;
    Read(routeId, longer);
    ASSERT_TRUE(longer.GetPoint(1, end));
    EXPECT_TRUE(SamePoint(end.Position(), TmGePoint3d(150, 50, 0), 1e-9));

    PipelineParams thicker = Params(TmGePoint3d(0, 50, 0), 150);
    thicker.mainSize = 25;
    ASSERT_EQ(m_commander->ChangePipelineSize(routeId, thicker), S_OK);
    // The count covers the whole test, so it also shows that the move and the new length before it
    // triggered no diameter update.
    EXPECT_EQ(FakeSession::gDiameterUpdates, 1);
    TmRouteManager resized;
    Read(routeId, resized);
    EXPECT_EQ(resized.GetPipelineSettings().B, 25.0);
}

// A refused length fails the call, but the move asked for with it is still made and stored.
TEST_F(PipelineCommanderTest, ChangePipelineSizeReportsAFailedLength) {
    const trmWorkID routeId = StraightRoute(TmGePoint3d(), 100);
    FakeSession::gLengthApplies = false;
    EXPECT_EQ(m_commander->ChangePipelineSize(routeId, Params(TmGePoint3d(0, 50, 0), 180)), E_FAIL);
    // The length was really passed to the session and refused there. Below, the end is at x = 100
    // and not 180, with the move to y = 50 stored.
    EXPECT_EQ(FakeSession::gLengthRequests, 1);
    TmRouteManager moved;
    Read(routeId, moved);
    TmRoutePoint end;
    ASSERT_TRUE(moved.GetPoint(1, end));
    EXPECT_TRUE(SamePoint(end.Position(), TmGePoint3d(100, 50, 0), 1e-9));

    // The move is already stored, so this time just the length is left to do. It is refused again,
    // and the route stays as it was.
    EXPECT_EQ(m_commander->ChangePipelineSize(routeId, Params(TmGePoint3d(0, 50, 0), 180)), E_FAIL);
    TmRouteManager kept;
    Read(routeId, kept);
    ASSERT_TRUE(kept.GetPoint(1, end));
    EXPECT_TRUE(SamePoint(end.Position(), TmGePoint3d(100, 50, 0), 1e-9));

    const trmWorkID arcRoute = StraightRoute(TmGePoint3d(), 50, true);
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(arcRoute)));
    // The arc's geometry is replaced by that of an empty route manager, while the entity's other
    // streams stay. A new length then has no segment geometry to work on, and the call fails.
    TmRouteManager empty;
    TmStreamHolder geometry = NewStream();
    trmGeomEntArray drawables;
    empty.SaveGeometry(geometry, drawables);
    entity->SetGeometryStream(geometry);
    EXPECT_EQ(m_commander->ChangePipelineSize(arcRoute, Params(TmGePoint3d(), 60)), E_FAIL);
}

// A route is never edited from a half-read model: each operation stops with the reader's
// status and the entity keeps every stream it had. A newer stream is also told to the user.
TEST_F(PipelineCommanderTest, RoutesThatDoNotReadAreLeftAsStored) {
    using Operation = HRESULT (*)(CTmPipelineCommander*, const trmWorkID&);
    const struct {
        const char* name;
        Operation run;
    } operations[] = {
        {"SetEndPartData", [](CTmPipelineCommander* c, const trmWorkID& id) {
             return c->SetEndPartData(id, 3, trmWorkID(), trmWorkID(), 1, 2, trmWorkID(), NewStream());
         }},
        {"SetPointPartLink", [](CTmPipelineCommander* c, const trmWorkID& id) {
             return c->SetPointPartLink(id, 0, trmWorkID(), 4, trmWorkID(), trmWorkID(), NewStream());
         }},
        {"ClearPointPartLink", [](CTmPipelineCommander* c, const trmWorkID& id) { return c->ClearPointPartLink(id, 0); }},
        {"RemoveEndPart", [](CTmPipelineCommander* c, const trmWorkID& id) { return c->RemoveEndPart(id, 1); }},
        {"ChangePipelineSize", [](CTmPipelineCommander* c, const trmWorkID& id) {
             return c->ChangePipelineSize(id, Params(TmGePoint3d(0, 50, 0), 100));
         }},
    };
    for (const auto& operation : operations) {
        // Each operation meets two kinds of bad model stream on a route of its own: one from a
        // newer version and one cut short.
        for (const bool newer : {true, false}) {
            const trmWorkID routeId = StraightRoute(TmGePoint3d(), 100);
            TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
            TmStreamHolder model, header;
            entity->GetModelStream(model);
            TmStreamHolder damaged = NewStream();
            if (newer) {
                // An empty block marked as version 3.0, the version that the report to the user
                // has to name further down.
                damaged->beginBlock(3, 0);
                damaged->endBlock();
            } else {
                // A genuine model stream cut to half its bytes, so that it starts properly and
                // ends in the middle of the data.
                model->copyTo(damaged);
                ULONGLONG size = 0;
                damaged->getSize(size);
                damaged->setSize(size / 2);
            }
            entity->SetModelStream(damaged);
            // Taken after the bad model stream is set, so the comparison also shows that the
            // operation left that stream alone. The header is added because Stored leaves it out.
            const std::string before = Bytes(entity->GetHeaderStream(header)) + Stored(routeId);
            // The newer version brings up a message to the user, which needs a scripted answer.
            // The cut stream must bring up none, so no answer is prepared for it.
            if (newer)
                Script("answer * ok");
            // Forgets the events of the setup, so that the exact comparison below sees those of
            // the operation alone.
            trm::ClearEvents();
            const HRESULT status = operation.run(m_commander, routeId);
            // Comes first because Stored looks the entity up again, and because RemoveEndPart
            // deletes a one-segment route when it succeeds.
            ASSERT_TRUE(gpTmObjManager->getObject(routeId)) << operation.name;
            EXPECT_EQ(Bytes(entity->GetHeaderStream(header)) + Stored(routeId), before) << operation.name;
            if (newer) {
                EXPECT_EQ(status, kRouteNewerVersion) << operation.name;
                EXPECT_EQ(trm::EventsOf("context"), std::vector<std::string>{"reportNewerVersion \"Route\" 3.0"})
                    << operation.name;
            } else {
                EXPECT_LT(status, 0) << operation.name;
                EXPECT_TRUE(trm::EventsOf("context").empty()) << operation.name;
            }
        }
    }
}

// The debug monitor's window: keeps the text and the file of each report it is sent.
std::vector<std::pair<std::u16string, std::string>> gReports;

LRESULT CALLBACK MonitorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != 0x5002)
        return DefWindowProcW(window, message, wParam, lParam);
    // wParam carries the address of the report record. The text pointer is read at byte 16 and the
    // file pointer at byte 32; either may be null and is then kept as an empty string.
    const BYTE* record = reinterpret_cast<const BYTE*>(wParam);
    const WCHAR* text = nullptr;
    const char* file = nullptr;
    std::memcpy(&text, record + 16, sizeof text);
    std::memcpy(&file, record + 32, sizeof file);
    // Both texts are copied into strings here, so the checks do not depend on the sender's memory
    // after the message returns.
    gReports.emplace_back(text ? text : u"", file ? file : "");
    return 0;
}

// Failures of the route code reach the monitor through the core's reporter, naming the source
// file of the failed step. A report made while no monitor runs silences the reporter for the
// rest of its process, so the check runs in a fresh copy of this program.
TEST_F(PipelineCommanderTest, FailuresAreReportedThroughTheCoreReporter) {
    const std::string output = TempDir() + "/reporter.txt";
    // The link /proc/self/exe leads to the running test program. The variable set in front of it
    // lets the child test run, and the filter limits the copy to that test.
    const std::string command = "TRM_ROUTE_REPORTER_CHILD=1 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter='ReporterChild.*' > '" + output + "' 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    EXPECT_EQ(status, 0) << text.str();
    // The exit status alone is not enough: a skipped test, or a filter that matches nothing, also
    // exits with 0. This line appears when one test has really passed.
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test."), std::string::npos) << text.str();
}

// Run only as the copy started above.
class ReporterChild : public PipelineCommanderTest {};

TEST_F(ReporterChild, AnUnknownRouteIsReportedOnce) {
    // An ordinary run of all tests reaches this one too. Without the variable it is skipped, so
    // the reporter is not used in the main process.
    if (!std::getenv("TRM_ROUTE_REPORTER_CHILD"))
        GTEST_SKIP() << "started by FailuresAreReportedThroughTheCoreReporter";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MonitorProc;
    windowClass.lpszClassName = u"_indebmon";
    RegisterClassW(&windowClass);
    // The monitor window has to exist before the failing call, since a report that finds no
    // monitor silences the reporter for the rest of the process.
    ASSERT_TRUE(CreateWindowExW(0, u"_indebmon", u"Debug monitor", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr));
    PipelineParams params;
    EXPECT_EQ(m_commander->GetRouteInfo(trmWorkID().Generate(), params), E_INVALIDARG);
    // One failure gives one report: the error is not reported a second time on its way out.
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_EQ(gReports[0].first, u"ERRRET : ");
    EXPECT_TRUE(gReports[0].second.ends_with("trmpipe/route/route.cpp")) << gReports[0].second;
}

TEST_F(PipelineCommanderTest, WithoutTheEditingCodeSessionsFail) {
    // Without a factory no session can be made. The route itself is valid, so the answer is E_FAIL
    // and not the E_INVALIDARG given for an unknown route.
    SetPipingSessionFactory(nullptr);
    const trmWorkID routeId = StraightRoute(TmGePoint3d(), 100);
    PipelineParams params;
    EXPECT_EQ(m_commander->GetRouteInfo(routeId, params), E_FAIL);
    EXPECT_EQ(m_commander->ChangePipelineSize(routeId, params), E_FAIL);
}

TEST_F(PipelineCommanderTest, AnswersItsInterfaceAndIsNoDocumentObject) {
    void* answer = nullptr;
    ASSERT_EQ(m_commander->QueryInterface(IID_ITmPipelineCommander, &answer), S_OK);
    // QueryInterface added a reference for the caller, which is given back here; TearDown releases
    // the fixture's own.
    static_cast<ITmPipelineCommander*>(answer)->Release();
    EXPECT_TRUE(m_commander->getWorkID().IsNull());
    EXPECT_EQ(m_commander->_onResetGrpPtrs(), E_NOTIMPL);
    ITmObject* created = nullptr;
    // The creating function hands over a reference as well, released at the end of the test.
    ASSERT_EQ(CreatePipelineCommander(&created), S_OK);
    EXPECT_TRUE(GuidEquals(*created->getClassID(), CLSID_TmPipelineCommander));
    created->Release();
}

}  // namespace
