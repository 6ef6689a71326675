// The route entity: its streams, its document block of every version, its name and its edit.
#include "route/routeobj.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "route_test_support.h"
#include "route/routestart.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/threed.h"
#include "tmtyp/transactions.h"
#include "win/hostidentity.h"
#include "win/files.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/resource.h"

using namespace routetest;

namespace {

// Copies of the requests that reached the command body, in the order of the runs. It lives outside
// the fixture because command bodies are plain functions or lambdas without captures, so SetUp has
// to clear it.
std::vector<PipingStartArgs> gRuns;
// Makes RecordRun try a second edit while the first is still running.
bool gRunNested = false;

// Reads in binary mode so that two saved documents can be compared byte for byte. A file that
// cannot be opened gives an empty string rather than an error.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Stands in for the piping command. The request is stored before the nested edit is tried, so the
// outer run is counted first. The nested onEdit has to answer 1 without coming back here:
// gRunNested stays set, so a nested run that did reach this body would recurse without end.
void RecordRun(PipingStartArgs& request) {
    gRuns.push_back(request);
    if (gRunNested) {
        CTmRouteEntity nested;
        EXPECT_EQ(nested.onEdit(TmGePoint3d(), 0), 1);
    }
}

class RouteEntityTest : public trm::test::DocumentTest {
protected:
    // Puts the recorder in place of the command body after the base fixture and the module are set
    // up, so onEdit and StartPipingCommand only leave an entry in gRuns.
    void SetUp() override {
        DocumentTest::SetUp();
        RegisterTrmPipeModule();
        gRuns.clear();
        gRunNested = false;
        SetPipingCommandBody(RecordRun);
    }
    // Takes the body out before the base fixture is torn down, so a body set by one test is not
    // left for the next.
    void TearDown() override {
        SetPipingCommandBody(nullptr);
        DocumentTest::TearDown();
    }

    // Gives the entity a small route through its set operations.
    static void Fill(CTmRouteEntity& entity, const trmWorkID& routeObject = trmWorkID()) {
        // The route is one line from (0, 0, 0) to (10, 0, 0), which gives one display entity. Only
        // the header, geometry and model streams and the display array are set; settings and
        // references stay as the entity had them.
        TmRouteManager route;
        // Has to precede SaveHeader, since the header stream is the only way this id gets into the
        // entity.
        route.GetHeader().objectId = routeObject;
        AddLine(route, AddPoint(route, 0, 0, 0), AddPoint(route, 10, 0, 0));
        TmStreamHolder header = NewStream(), geometry = NewStream(), model = NewStream();
        trmGeomEntArray drawables;
        route.SaveHeader(header);
        // Fills both the stream and the drawables, so the array may be handed to the entity only
        // after this call.
        route.SaveGeometry(geometry, drawables);
        route.SaveModel(model);
        entity.SetHeaderStream(header);
        entity.SetGeometryStream(geometry);
        entity.SetModelStream(model);
        entity.SetGeometryArray(drawables);
    }

    // Joins the bytes of the five streams and the number of display entities into one string, so a
    // single comparison shows whether a load or a set changed the route. The name is not part of
    // it, and display entities are only counted, so tests that care about the name check it
    // separately.
    static std::string Content(CTmRouteEntity& entity) {
        TmStreamHolder header, geometry, settings, model, references;
        return Bytes(entity.GetHeaderStream(header)) + "|" + Bytes(entity.GetGeometryStream(geometry)) + "|" +
               Bytes(entity.GetSettingsStream(settings)) + "|" + Bytes(entity.GetModelStream(model)) + "|" +
               Bytes(entity.GetReferencesStream(references)) + "|" + std::to_string(entity.DisplayGeometry().GetSize());
    }
};

// Property names are matched by exact case: "Name" is answered, while "name" is as unknown as
// "Colour".
TEST_F(RouteEntityTest, NewEntityHasEmptyStreamsAndTheRouteName) {
    CTmRouteEntity entity;
    EXPECT_EQ(entity.Name(), u"Route");
    TmStreamHolder stream;
    EXPECT_TRUE(entity.GetModelStream(stream)->isEmpty());
    TRMVariant value;
    EXPECT_EQ(entity.GetProperty(u"Name", value), S_OK);
    EXPECT_EQ(value.ToText(), u"Route");
    EXPECT_EQ(entity.GetProperty(u"name", value), E_NOTIMPL);
    // The value still held "Route" from the successful call, so being empty here shows that a
    // failed query clears its result.
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(entity.SetProperty(u"Name", TRMVariant(u"Main line")), S_OK);
    EXPECT_EQ(entity.Name(), u"Main line");
    // Hover tips ask the route for its name through the named-object interface.
    TComQIPtr<ITmNamedObject> named(static_cast<IUnknown*>(static_cast<ITmEntity*>(&entity)));
    ASSERT_TRUE(named);
    TrmStringW hovered;
    EXPECT_EQ(named->getName(hovered), S_OK);
    EXPECT_EQ(hovered, u"Main line");
    EXPECT_EQ(entity.SetProperty(u"Colour", TRMVariant(1)), E_NOTIMPL);
    EXPECT_TRUE(GuidEquals(*entity.getEntityType(), IID_ITmEntity));
    EXPECT_TRUE(GuidEquals(*entity.getClassID(), CLSID_TmRouteEntity));
}

// Two requests give different stream objects with equal bytes, so a caller may read or write its
// copy without touching the entity or another caller.
TEST_F(RouteEntityTest, StreamsAreHandedOutAsIndependentRewoundCopies) {
    CTmRouteEntity entity;
    Fill(entity);
    TmStreamHolder first, second;
    entity.GetGeometryStream(first);
    entity.GetGeometryStream(second);
    EXPECT_NE(first.p, second.p);
    EXPECT_EQ(Bytes(first), Bytes(second));
    // Starts at 1 so that the 0 expected below must come from getPosition and not from the initial
    // value.
    ULONGLONG position = 1;
    second->getPosition(position);
    EXPECT_EQ(position, 0u);
    // Writes into one copy only. The third copy, fetched afterwards, must still match the second,
    // which shows that the stored stream was not reached.
    first->writeInt(5);
    TmStreamHolder third;
    EXPECT_EQ(Bytes(entity.GetGeometryStream(third)), Bytes(second));
    EXPECT_EQ(entity.SetHeaderStream(nullptr), E_INVALIDARG);
}

// A setter may replace the stored stream only once the copy has succeeded; copying straight over
// the old one would lose the model when a write fails.
TEST_F(RouteEntityTest, AFailedCopyKeepsTheStoredStream) {
    CTmRouteEntity entity;
    Fill(entity);
    const std::string before = Content(entity);
    TmStreamHolder replacement = NewStream();
    replacement->writeInt(1);
    // Armed only after the replacement has been filled, otherwise that writeInt would use up the
    // failure instead of the copy inside SetModelStream.
    trm::FailNthStreamWrite(1);
    EXPECT_LT(entity.SetModelStream(replacement), 0);
    EXPECT_EQ(Content(entity), before);
}

TEST_F(RouteEntityTest, SaveAndLoadRoundTrip) {
    CTmRouteEntity entity;
    Fill(entity);
    entity.SetProperty(u"Name", TRMVariant(u"Line 7"));
    TmStreamHolder document = NewStream();
    ASSERT_EQ(entity.Save(document), S_OK);
    CTmRouteEntity loaded;
    // Save leaves the stream positioned behind the block, and Load reads from the current
    // position.
    document->seek(0, kTrmSeekStart);
    ASSERT_EQ(loaded.Load(document), S_OK);
    EXPECT_EQ(Content(loaded), Content(entity));
    EXPECT_EQ(loaded.Name(), u"Line 7");
    // Guards the comparison above, which would also hold if both entities had lost their display
    // geometry.
    EXPECT_EQ(loaded.DisplayGeometry().GetSize(), 1);
}

// Builds a version 3 block by hand: four nested streams, the display array, then the name. Load
// has to go by the version and skip the references stream; reading a fifth stream would take the
// display array for one and put the name out of step.
TEST_F(RouteEntityTest, VersionThreeHasNoReferencesStream) {
    TmStreamHolder document = NewStream();
    document->beginBlock(3, 0);
    // Each stream holds one integer, so a stream that was read is told from one left empty.
    for (int i = 0; i < 4; ++i) {
        TmStreamHolder nested = NewStream();
        nested->writeInt(i);
        document->writeStream(nested);
    }
    trmWriteGeomEntArray(document, trmGeomEntArray());
    document->writeString(TrmStringW(u"Old"));
    document->endBlock();
    document->seek(0, kTrmSeekStart);
    CTmRouteEntity entity;
    ASSERT_EQ(entity.Load(document), S_OK);
    TmStreamHolder references, model;
    EXPECT_TRUE(entity.GetReferencesStream(references)->isEmpty());
    EXPECT_FALSE(entity.GetModelStream(model)->isEmpty());
    EXPECT_EQ(entity.Name(), u"Old");
}

// The block has a version but no content, so the refusal must come from the version alone. The
// entity is filled beforehand to show that nothing is cleared on the way.
TEST_F(RouteEntityTest, NewerDataIsRefusedAndTheRouteKept) {
    CTmRouteEntity entity;
    Fill(entity);
    const std::string before = Content(entity);
    TmStreamHolder document = NewStream();
    document->beginBlock(5, 2);
    document->endBlock();
    document->seek(0, kTrmSeekStart);
    // Supplies the reply to the message that Load brings up.
    Script("answer * ok");
    EXPECT_EQ(entity.Load(document), static_cast<HRESULT>(0x8004BA10));
    EXPECT_EQ(Content(entity), before);
    const auto events = trm::EventsOf("context");
    ASSERT_FALSE(events.empty());
    // The 5.2 is the pair given to beginBlock, and "Route" is the entity's name, which Fill does
    // not change.
    EXPECT_EQ(events.back(), "reportNewerVersion \"Route\" 5.2");
}

// Load has to read the whole block before it replaces anything. If it stored streams one by one, a
// cut near the end would leave a mix of old and new data.
TEST_F(RouteEntityTest, BrokenDataIsRefusedAndTheRouteKept) {
    CTmRouteEntity source;
    Fill(source);
    TmStreamHolder document = NewStream();
    ASSERT_EQ(source.Save(document), S_OK);
    ULONGLONG size = 0;
    document->getSize(size);
    // The cuts fall near the end, in the middle and just after the start: a document of 200 bytes
    // would be cut to 197, 100 and 6. The braces around 6 give the list one element type, which
    // the loop needs to deduce it.
    for (const ULONGLONG cut : {size - 3, size / 2, ULONGLONG{6}}) {
        // Truncating destroys the data, so each cut works on a fresh copy of the document.
        TmStreamHolder broken = NewStream();
        document->copyTo(broken);
        broken->setSize(cut);
        broken->seek(0, kTrmSeekStart);
        CTmRouteEntity entity;
        Fill(entity);
        // Differs from both the default name and the name in the document, so either a reset or a
        // partial load would show.
        entity.SetProperty(u"Name", TRMVariant(u"Kept"));
        const std::string before = Content(entity);
        EXPECT_LT(entity.Load(broken), 0) << cut;
        EXPECT_EQ(Content(entity), before) << cut;
        EXPECT_EQ(entity.Name(), u"Kept");
    }
}

// Version 2 data also fails to load, but unlike newer or broken data it empties the route. The
// filled entity makes the difference visible: its header must be gone afterwards.
TEST_F(RouteEntityTest, DebugVersionDataIsDroppedWithAMessage) {
    CTmRouteEntity entity;
    Fill(entity);
    TmStreamHolder document = NewStream();
    document->beginBlock(2, 0);
    document->writeInt(1);
    document->endBlock();
    document->seek(0, kTrmSeekStart);
    Script("answer * ok");
    EXPECT_EQ(entity.Load(document), E_FAIL);
    TmStreamHolder header;
    EXPECT_TRUE(entity.GetHeaderStream(header)->isEmpty());
    const auto events = trm::EventsOf("context");
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find("showMessage"), std::string::npos);
}

// The first edit records one run on the entity's own id. In the second, the outer run is recorded
// and the edit nested in it is turned away, so the total is 2 and not 3.
TEST_F(RouteEntityTest, EditStartsThePipingCommandOnItsOwnRoute) {
    CTmRouteEntity entity;
    EXPECT_EQ(entity.onEdit(TmGePoint3d(), 0), S_OK);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].kind, kPipingNewOrEdit);
    EXPECT_EQ(gRuns[0].routeId, entity.getWorkID());
    gRunNested = true;
    entity.onEdit(TmGePoint3d(), 0);
    EXPECT_EQ(gRuns.size(), 2u);
}

TEST_F(RouteEntityTest, RunsAgainOnTheRouteHandedBack) {
    const trmWorkID next = trmWorkID().Generate();
    // This body captures nothing, so the id to continue with travels in the request's own
    // parameters.
    SetPipingCommandBody([](PipingStartArgs& request) {
        gRuns.push_back(request);
        // Only the first run hands a route back; without this condition the command would be
        // started again and again.
        if (gRuns.size() == 1)
            request.nextRouteId = gRuns.front().params.touchObjectId;
    });
    PipingStartArgs request;
    request.kind = kPipingNewFromParams;
    request.params.touchObjectId = next;
    StartPipingCommand(request);
    ASSERT_EQ(gRuns.size(), 2u);
    // The follow-up run edits the route handed back, although the first run was started with
    // kPipingNewFromParams.
    EXPECT_EQ(gRuns[1].kind, kPipingNewOrEdit);
    EXPECT_EQ(gRuns[1].routeId, next);
    // The id handed back is consumed by the restart and does not remain in the caller's request.
    EXPECT_TRUE(request.nextRouteId.IsNull());
}

// A request of the library's own never travels through the host: the host command takes no
// argument, and a number given to it (once the address of a request) starts nothing.
TEST_F(RouteEntityTest, TheHostCommandRefusesAnyArgument) {
    SetPipingCommandBody([](PipingStartArgs& request) { gRuns.push_back(request); });
    PipingStartArgs request;
    request.kind = kPipingNewFromParams;
    // One reply for each of the two refusals below.
    Script("answer * ok\nanswer * ok");
    // Passes the address of a live request, whose kind would turn up in gRuns if the command
    // followed it.
    RunPipingCommand(TRMVariant(static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(&request))));
    RunPipingCommand(TRMVariant(u"12345"));
    EXPECT_TRUE(gRuns.empty());
    EXPECT_EQ(trm::EventsOf("context"), (std::vector<std::string>{"showMessage \"The route command takes no argument.\" 0",
                                                                   "showMessage \"The route command takes no argument.\" 0"}));
    // An empty variant counts as no argument and starts a run without a route id. It comes after
    // the event check, which compares the complete list of context events.
    RunPipingCommand(TRMVariant());
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].kind, kPipingNewOrEdit);
    EXPECT_TRUE(gRuns[0].routeId.IsNull());
}

// The entity answers its own interfaces first and passes other ids to the body that the 3D site
// holds for the object named in the route's header. Successful queries add a reference, so each is
// paired with a Release through the interface type that was asked for.
TEST_F(RouteEntityTest, AnswersItsOwnInterfacesAndThoseOfItsRoutesBody) {
    ITmObject* object = nullptr;
    ASSERT_EQ(CreateRouteEntity(&object), S_OK);
    ASSERT_NE(object, nullptr);
    void* answer = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_ITmRouteEntity, &answer), S_OK);
    static_cast<ITmRouteEntity*>(answer)->Release();
    EXPECT_EQ(object->QueryInterface(IID_ITmEntity, &answer), S_OK);
    static_cast<ITmEntity*>(answer)->Release();
    // A new entity has no header, and the 3D site is not asked.
    trm::ClearEvents();
    EXPECT_EQ(object->QueryInterface(IID_ITmIface00000013, &answer), E_NOINTERFACE);
    EXPECT_TRUE(trm::EventsOf("3d").empty());
    object->Release();

    // A route whose header names the object the host built a body for.
    trm::SetCurrentHost(trm::kInventorHost);
    const trmWorkID routeObject = trmWorkID().Generate();
    TComPtr<ITmObject> body = gpTmObjManager->createObject(IID_ITmIface00000013);
    ASSERT_TRUE(body);
    // The site finds the body by this id, so the header written by Fill below has to carry the
    // same one.
    gp3dSite->setGeneratedBody(routeObject, body.Get());
    CTmRouteEntity entity, unnamed;
    Fill(entity, routeObject);
    Fill(unnamed, trmWorkID());
    // The cases differ in one thing at a time: the first succeeds, the second changes the
    // interface, the third the header.
    const struct {
        const char* name;
        CTmRouteEntity* entity;
        REFIID iid;
        HRESULT status;
    } cases[] = {
        {"the body's interface", &entity, IID_ITmIface00000013, S_OK},
        {"an interface the body lacks", &entity, IID_IRouteSketchGate, E_NOINTERFACE},
        {"a header without an object", &unnamed, IID_ITmIface00000013, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        // A non-null start value shows that a failed query sets the result to null itself.
        answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(static_cast<ITmRouteEntity*>(c.entity)->QueryInterface(c.iid, &answer), c.status) << c.name;
        // Comparing addresses shows that the caller gets the body's own pointer.
        EXPECT_EQ(answer, c.status == S_OK ? static_cast<void*>(body.Get()) : nullptr) << c.name;
        if (answer)
            static_cast<IUnknown*>(answer)->Release();
    }
    // The DWG-type host has no route bodies.
    trm::SetCurrentHost(trm::kDwgHost);
    // The same entity and interface succeeded in the table above; only the host has changed.
    EXPECT_EQ(static_cast<ITmRouteEntity*>(&entity)->QueryInterface(IID_ITmIface00000013, &answer), E_NOINTERFACE);
}

TEST_F(RouteEntityTest, TheRouteTravelsWithItsDocument) {
    // Opening the document has to create the entity from its class id, so the class must be
    // registered first.
    gpTmObjManager->registerClass(CLSID_TmRouteEntity, CreateRouteEntity, u"Route", -1, nullptr, 0);
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_NE(object.p, nullptr);
    auto* entity = dynamic_cast<CTmRouteEntity*>(object.p);
    ASSERT_NE(entity, nullptr);
    Fill(*entity);
    ASSERT_GE(gpTmObjManager->appendObject(object.p), 0);
    const trmWorkID id = object.p->getWorkID();
    // Taken while the entity is still held, for the comparison with the object loaded later.
    const std::string saved = Content(*entity);
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/route.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    // Gives up the test's own reference before the document is closed; the raw entity pointer must
    // not be used from here on.
    object.Release();
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);

    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    // Looks the route up by the id it had before saving, so the id has to survive the file as
    // well.
    auto* loaded = dynamic_cast<CTmRouteEntity*>(gpTmObjManager->getObject(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Content(*loaded), saved);
    opened->Release();
}

// A route read from a document file shares the file's bytes rather than copying them: it reads
// the same once the file is gone and saves the same bytes again, and data of a debug build read
// later still leaves it with empty streams, the shared ones being read-only.
TEST_F(RouteEntityTest, ARouteOpenedFromAFileOutlivesTheFile) {
    gpTmObjManager->registerClass(CLSID_TmRouteEntity, CreateRouteEntity, u"Route", -1, nullptr, 0);
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_NE(object.p, nullptr);
    Fill(*dynamic_cast<CTmRouteEntity*>(object.p));
    ASSERT_GE(gpTmObjManager->appendObject(object.p), 0);
    const trmWorkID id = object.p->getWorkID();
    const std::string saved = Content(*dynamic_cast<CTmRouteEntity*>(object.p));
    object.Release();
    const std::string path = TempDir() + "/route.trmdoc";
    const std::u16string windowsPath = trm::ToWindowsPath(path);
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), windowsPath.c_str()), S_OK);
    // Kept in memory because the file is deleted below and then written anew under the same path.
    const std::string fileBytes = FileBytes(path);
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);

    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, windowsPath.c_str(), 0, 1), S_OK);
    opened->Release();
    // Asserted, since the comparisons below prove nothing if the file is still there.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    auto* loaded = dynamic_cast<CTmRouteEntity*>(gpTmObjManager->getObject(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Content(*loaded), saved);
    ASSERT_EQ(gpTmDocManager->saveDocument(opened, windowsPath.c_str()), S_OK);
    EXPECT_EQ(FileBytes(path), fileBytes);

    // This block holds no data at all, so version 2 by itself must be enough to empty the streams.
    TmStreamHolder debugData = NewStream();
    debugData->beginBlock(2, 0);
    debugData->endBlock();
    debugData->seek(0, kTrmSeekStart);
    Script("answer * ok");
    EXPECT_EQ(loaded->Load(debugData), E_FAIL);
    TmStreamHolder header, model;
    EXPECT_TRUE(loaded->GetHeaderStream(header)->isEmpty());
    EXPECT_TRUE(loaded->GetModelStream(model)->isEmpty());
}

}  // namespace
