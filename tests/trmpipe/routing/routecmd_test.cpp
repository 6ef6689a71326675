// Tests of a run of the piping command: new, edited, cancelled and committed routes with the five
// streams the entity receives, the remembered settings, the questions and refusals of a run, a
// diameter changed from outside with its rollback, and the difference sent to the host sketch.
#include "routecmd_test_support.h"

#include "fittings/fitupdate_test_support.h"

#include "route/routeobj.h"
#include "route/routestart.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/settings.h"
#include "tmtyp/stream.h"
#include "tmtyp/stylemanager.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

using routecmdtest::PipingCommandTest;
using routecmdtest::StoreRoute;

TrmArray<INT> Ids(std::initializer_list<INT> ids) {
    TrmArray<INT> list;
    for (const INT id : ids)
        list.Add(id);
    return list;
}

// The fitting builders as the command sees them: pipeline types, and a diameter change that
// fails as often as asked.
class FakeFittings : public IPipingFittings {
public:
    HRESULT LoadPipelineTypes(trmCmdPiping& command, TrmArray<PipelineSettings>& out) override {
        out = types;
        // The user switches "Suppress fittings" on in the run that follows.
        if (suppressInRun)
            command.Route().GetReferences().fittingsSuppressed = true;
        return S_OK;
    }
    bool ReloadRouteSettings() override { return false; }
    bool ApplyNewDiameter(trmCmdPiping& command) override {
        applied.push_back(command.Route().GetPipelineSettings().B);
        return failures-- <= 0;
    }
    void ReapplyPipelineParameters(trmCmdPiping&) override { ++reapplied; }
    void SetRoutePartsState(trmCmdPiping&, INT) override {}
    bool BuildTubes(trmCmdPiping&) override { return true; }
    void UpdateAfterChange(trmCmdPiping&) override {}

    TrmArray<PipelineSettings> types;
    std::vector<double> applied;
    int failures = 0;
    int reapplied = 0;
    bool suppressInRun = false;
};

class PipingRunTest : public PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        SetPipingFittings(&m_fittings);
    }
    void TearDown() override {
        SetPipingFittings(nullptr);
        PipingCommandTest::TearDown();
    }

    // A stored route entity holding a straight route of that length.
    trmWorkID StoredRoute(double length, INT kind = 0) {
        TmRouteManager route;
        const INT a = routetest::AddPoint(route, 0, 0, 0), b = routetest::AddPoint(route, length, 0, 0);
        routetest::AddLine(route, a, b);
        route.GetPipelineSettings().kind = kind;
        route.GetPipelineSettings().B = 20.0;
        route.GetHeader().activePointId = b;
        return StoreRoute(route);
    }

    // The entity's five streams as text, to see that nothing reached it.
    std::string EntityStreams(const trmWorkID& id) {
        TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
        std::string all;
        TmStreamHolder stream;
        all += routetest::Bytes(entity->GetHeaderStream(stream)) + "|";
        all += routetest::Bytes(entity->GetGeometryStream(stream)) + "|";
        all += routetest::Bytes(entity->GetSettingsStream(stream)) + "|";
        all += routetest::Bytes(entity->GetModelStream(stream)) + "|";
        all += routetest::Bytes(entity->GetReferencesStream(stream));
        return all;
    }

    INT RouteEntityCount() {
        DocViewRequest query;
        query.classes.Add(CLSID_TmRouteEntity);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        return ids.GetSize();
    }

    TrmStringW Remembered(LPCWSTR key) {
        TComPtr<ITmSettingsSection> section(gpTmContext->getSettingsSection(u"TRM_TRMPipe"));
        TrmStringW value;
        section->readString(key, value);
        return value;
    }

    FakeFittings m_fittings;
};

TEST_F(PipingRunTest, AnotherHostKindIsRefusedBeforeAnything) {
    trm::SetCurrentHost({16, 0});
    trmCmdPiping command;
    trm::ClearEvents();
    EXPECT_EQ(command.Start(nullptr), E_NOTIMPL);
    EXPECT_EQ(command.ApplyOutsideDiameterChange(DiameterChangeRequest()), E_NOTIMPL);
    EXPECT_TRUE(trm::EventsOf("objmanager").empty());
}

// A route entity that notes what is handed to it, in order.
class RecordingRouteEntity : public CTmRouteEntity {
public:
    HRESULT SetHeaderStream(ITrmStream* stream) override {
        gHandedOver.push_back("1");
        return CTmRouteEntity::SetHeaderStream(stream);
    }
    HRESULT SetGeometryStream(ITrmStream* stream) override {
        gHandedOver.push_back("2");
        return CTmRouteEntity::SetGeometryStream(stream);
    }
    HRESULT SetSettingsStream(ITrmStream* stream) override {
        gHandedOver.push_back("3");
        return CTmRouteEntity::SetSettingsStream(stream);
    }
    HRESULT SetModelStream(ITrmStream* stream) override {
        gHandedOver.push_back("4");
        return CTmRouteEntity::SetModelStream(stream);
    }
    HRESULT SetReferencesStream(ITrmStream* stream) override {
        gHandedOver.push_back("5");
        return CTmRouteEntity::SetReferencesStream(stream);
    }
    HRESULT SetGeometryArray(const trmGeomEntArray& array) override {
        gHandedOver.push_back("drawables");
        return CTmRouteEntity::SetGeometryArray(array);
    }
    HRESULT SetProperty(LPCWSTR name, const TRMVariant& value) override {
        gHandedOver.push_back(trm::ToUtf8(std::u16string(name)));
        return CTmRouteEntity::SetProperty(name, value);
    }
    static HRESULT Create(ITmObject** out) {
        *out = static_cast<ITmObject*>(static_cast<ITmEntity*>(new RecordingRouteEntity()));
        return S_OK;
    }
    static inline std::vector<std::string> gHandedOver;
};

TEST_F(PipingRunTest, TheCommandSetsUpTheDimensionTextStyle) {
    ITmTextStyle* style = gpTmStyleManager->getStyleByName(u"tmRouting_TextStyle_Drawing");
    ASSERT_TRUE(style);
    TrmStringW font;
    style->getFont(font);
    EXPECT_TRUE(font == u"GOST 2.304 type A");
}

TEST_F(PipingRunTest, ANewRouteIsBuiltAndCommittedWithItsFiveStreams) {
    gpTmObjManager->registerClass(CLSID_TmRouteEntity, RecordingRouteEntity::Create, u"Route", -1, nullptr, 0);
    RecordingRouteEntity::gHandedOver.clear();
    PipelineSettings weld;
    weld.kind = 4;
    weld.B = 57.0;
    m_fittings.types.Add(weld);
    Route().GetPipelineSettings() = weld;
    Script("pick 0,0,0\npick 100,0,0\npick 100,80,0\nenter");
    ASSERT_EQ(Command().Start(nullptr), S_OK);
    ASSERT_EQ(RouteEntityCount(), 1);
    EXPECT_EQ(RecordingRouteEntity::gHandedOver,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "drawables", "Name"}));
    DocViewRequest query;
    query.classes.Add(CLSID_TmRouteEntity);
    trmWorkIDArray ids;
    gpTmObjManager->getObjectsByClass(query, ids);
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(ids.GetAt(0))));
    TmStreamHolder header, geometry, settings, model, references;
    TmRouteManager stored;
    ASSERT_EQ(stored.LoadHeader(entity->GetHeaderStream(header)), S_OK);
    ASSERT_EQ(stored.LoadGeometry(entity->GetGeometryStream(geometry)), S_OK);
    ASSERT_EQ(stored.LoadSettings(entity->GetSettingsStream(settings)), S_OK);
    ASSERT_EQ(stored.LoadReferences(entity->GetReferencesStream(references)), S_OK);
    ASSERT_EQ(stored.LoadModel(entity->GetModelStream(model)), S_OK);
    EXPECT_EQ(stored.GetGeometry().points.GetCount(), 3);
    EXPECT_EQ(stored.GetGeometry().segments.GetCount(), 2);
    EXPECT_EQ(stored.GetHeader().activePointId, Command().EditState().currentIds[kCurrentPoint]);
    EXPECT_EQ(stored.GetPipelineSettings().kind, 4);
    EXPECT_DOUBLE_EQ(stored.GetPipelineSettings().B, 57.0);
    // Streams 4 and 5 are the route's own, as it would write them again.
    TmStreamHolder ownModel = routetest::NewStream(), ownReferences = routetest::NewStream();
    ASSERT_EQ(Route().SaveModel(ownModel), S_OK);
    ASSERT_EQ(Route().SaveReferences(ownReferences), S_OK);
    EXPECT_EQ(routetest::Bytes(model), routetest::Bytes(ownModel));
    EXPECT_EQ(routetest::Bytes(references), routetest::Bytes(ownReferences));
    EXPECT_FALSE(Remembered(u"PipelineSettings").IsEmpty());
    EXPECT_TRUE(Remembered(u"RouteCaption") == u"Route");
}

// A new-route run answers the status of remembering its settings, also when it was cancelled.
TEST_F(PipingRunTest, ACancelledNewRouteLeavesNoEntityButRemembersItsSettings) {
    Script("esc");
    EXPECT_EQ(Command().Start(nullptr), S_OK);
    EXPECT_EQ(m_wizard.shownAt, -1);
    EXPECT_EQ(RouteEntityCount(), 0);
    EXPECT_FALSE(Remembered(u"PipelineSettings").IsEmpty());
    // The run's platform transaction is rolled back, not ended.
    const std::vector<std::string> expected{"startTransaction 1", "abortTransaction 1"};
    EXPECT_EQ(trm::EventsOf("trans"), expected);
}

TEST_F(PipingRunTest, ANewRouteTakesTheRememberedSettingsAndCaption) {
    TComPtr<ITmSettingsSection> section(gpTmContext->getSettingsSection(u"TRM_TRMPipe"));
    TmRouteManager source;
    source.GetPipelineSettings().B = 42.5;
    TmStreamHolder stream = routetest::NewStream();
    ASSERT_EQ(source.SaveSettings(stream), S_OK);
    TrmStringW text;
    stream->toText(text);
    section->writeString(u"PipelineSettings", text);
    section->writeString(u"RouteCaption", u"Steam");
    Script("esc");
    Command().Start(nullptr);
    EXPECT_DOUBLE_EQ(Route().GetPipelineSettings().B, 42.5);
    EXPECT_TRUE(Remembered(u"RouteCaption") == u"Steam");
}

// A damaged remembered text is refused whole: the new route starts from the defaults.
TEST_F(PipingRunTest, ACorruptRememberedSettingsTextGivesTheDefaults) {
    TComPtr<ITmSettingsSection> section(gpTmContext->getSettingsSection(u"TRM_TRMPipe"));
    TmRouteManager source;
    source.GetPipelineSettings().B = 42.5;
    TmStreamHolder stream = routetest::NewStream();
    ASSERT_EQ(source.SaveSettings(stream), S_OK);
    TrmStringW text;
    stream->toText(text);
    for (const LPCWSTR corrupt : {u"not a stream", u"0A0B"}) {
        section->writeString(u"PipelineSettings", corrupt);
        trmCmdPiping command;
        command.SetWizard(&m_wizard);
        Script("esc");
        EXPECT_EQ(command.Start(nullptr), S_OK);
        EXPECT_DOUBLE_EQ(command.Route().GetPipelineSettings().B, 0.0);
    }
    // A text cut in half reads nothing either.
    section->writeString(u"PipelineSettings", TrmStringW(text.GetString(), text.GetLength() / 2));
    Script("esc");
    EXPECT_EQ(Command().Start(nullptr), S_OK);
    EXPECT_DOUBLE_EQ(Route().GetPipelineSettings().B, 0.0);
}

TEST_F(PipingRunTest, ARunThatCommitsNothingLeavesAStoredRouteAlone) {
    const trmWorkID id = StoredRoute(100.0);
    const std::string before = EntityStreams(id);
    PipingStartArgs request;
    request.kind = 7;  // a kind no run acts on
    request.routeId = id;
    PipelineSettings none;
    m_fittings.types.Add(none);
    EXPECT_EQ(Command().Start(&request), S_OK);
    EXPECT_EQ(EntityStreams(id), before);
    EXPECT_EQ(RouteEntityCount(), 1);
}

TEST_F(PipingRunTest, AnEditedRouteIsCommittedOverItsEntity) {
    const trmWorkID id = StoredRoute(100.0);
    m_fittings.types.Add(PipelineSettings());
    PipingStartArgs request;
    request.routeId = id;
    Script("pick 100,50,0\nenter");
    ASSERT_EQ(Command().Start(&request), S_OK);
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    TmStreamHolder geometry;
    TmRouteManager stored;
    ASSERT_EQ(stored.LoadGeometry(entity->GetGeometryStream(geometry)), S_OK);
    EXPECT_EQ(stored.GetGeometry().segments.GetCount(), 2);
    EXPECT_EQ(RouteEntityCount(), 1);
}

TEST_F(PipingRunTest, AnUnknownPipelineTypeIsAskedAbout) {
    const trmWorkID id = StoredRoute(100.0, 5);
    const std::string before = EntityStreams(id);
    PipingStartArgs request;
    request.routeId = id;
    Script("answer 57795 no");
    EXPECT_EQ(Command().Start(&request), 1);
    EXPECT_EQ(EntityStreams(id), before);

    trmCmdPiping command;
    command.SetWizard(&m_wizard);
    Script("answer 57795 yes\nenter");
    EXPECT_EQ(command.Start(&request), S_OK);
    EXPECT_EQ(command.Route().GetPipelineSettings().kind, 0);
}

// A damaged or forged stream stops the run before anything is shown: the user is told, in the
// interface's language, that the route's data is damaged and the document left as it was, and
// nothing is committed over the stored route or added beside it.
TEST_F(PipingRunTest, ADamagedStreamStopsTheRunAndKeepsTheEntity) {
    using Get = TmStreamHolder& (ITmRouteEntity::*)(TmStreamHolder&);
    using Set = HRESULT (ITmRouteEntity::*)(ITrmStream*);
    const struct {
        const char* name;
        Get get;
        Set set;
        bool forged;
    } cases[] = {
        {"a model cut in half", &ITmRouteEntity::GetModelStream, &ITmRouteEntity::SetModelStream, false},
        {"a header cut in half", &ITmRouteEntity::GetHeaderStream, &ITmRouteEntity::SetHeaderStream, false},
        {"a geometry claiming more than it holds", &ITmRouteEntity::GetGeometryStream,
         &ITmRouteEntity::SetGeometryStream, true},
        {"problem parts claiming more than they hold", &ITmRouteEntity::GetReferencesStream,
         &ITmRouteEntity::SetReferencesStream, true},
    };
    const struct {
        LANGID language;
        const char* message;
    } languages[] = {
        {0x0409, "showMessage \"The route's data is damaged and cannot be read. The route was not edited; the document "
                 "was left as it was.\" 0"},
        {0x0419, "showMessage \"Данные трассы повреждены и не читаются. Трасса не редактировалась, документ оставлен "
                 "без изменений.\" 0"},
    };
    m_fittings.types.Add(PipelineSettings());
    for (const auto& [language, message] : languages) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            trm::SetUiLanguage(language);
            const trmWorkID id = StoredRoute(100.0);
            TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
            TmStreamHolder stream;
            (entity.p->*c.get)(stream);
            if (c.forged) {
                stream = routetest::NewStream();
                stream->writeVersion(1, 0);
                stream->writeInt(0x7FFFFFFF);
            } else {
                ULONGLONG size = 0;
                stream->getSize(size);
                stream->setSize(size / 2);
            }
            (entity.p->*c.set)(stream);
            const std::string before = EntityStreams(id);
            const INT entities = RouteEntityCount();
            trm::ClearEvents();
            Script("answer * ok");
            trmCmdPiping command;
            command.SetWizard(&m_wizard);
            PipingStartArgs request;
            request.routeId = id;
            EXPECT_LT(command.Start(&request), 0);
            std::vector<std::string> messages;
            for (const std::string& event : trm::EventsOf("context")) {
                if (event.starts_with("showMessage"))
                    messages.push_back(event);
            }
            EXPECT_EQ(messages, std::vector<std::string>{message});
            EXPECT_EQ(m_wizard.shownAt, -1);
            EXPECT_EQ(EntityStreams(id), before);
            EXPECT_EQ(RouteEntityCount(), entities);
        }
    }
    trm::SetUiLanguage(0x0409);
}

// Switching "Suppress fittings" hands the host the parts of every route of the document; each is
// read as a run reads it, the sections of its sectioned bends asked of the host again.
TEST_F(PipingRunTest, ASuppressionChangeReadsEveryRouteAsARunDoes) {
    TmRouteManager other;
    const INT a = routetest::AddPoint(other, 0, 0, 500), b = routetest::AddPoint(other, 100, 0, 500);
    const INT c = routetest::AddPoint(other, 100, 100, 500);
    routetest::AddLine(other, a, b);
    routetest::AddLine(other, b, c);
    AssembledBendSettings bend;
    bend.pointId = b;
    bend.sectionCount = 2;
    for (INT i = 0; i < bend.sectionCount; ++i) {
        BendPiece piece;
        piece.partId = trmWorkID().Generate();
        bend.sections.Add(piece);
    }
    ASSERT_TRUE(other.AddAssembledBend(bend));
    StoreRoute(other);
    m_fittings.types.Add(PipelineSettings());
    m_fittings.suppressInRun = true;
    Script("pick 0,0,0\npick 100,0,0\nenter");
    trm::ClearEvents();
    Command().Start(nullptr);
    std::vector<std::string> seen, expected;
    for (const std::string& event : trm::EventsOf("sketch")) {
        if (event.starts_with("resolveOccurrence"))
            seen.push_back(event);
        else if (event.starts_with("applyFittingsSuppression"))
            seen.push_back("applyFittingsSuppression");
    }
    for (INT i = 0; i < bend.sectionCount; ++i)
        expected.push_back("resolveOccurrence " + trm::ToUtf8(trm::View(bend.sections.GetAt(i).partId.ToString().GetString())));
    expected.push_back("applyFittingsSuppression");
    EXPECT_EQ(seen, expected);
}

// A writer that fails during the commit: no stream reaches the entity, the new entity goes.
TEST_F(PipingRunTest, AFailedCommitWritesNothingAndDropsTheNewEntity) {
    Script("pick 0,0,0\npick 100,0,0\nenter");
    trm::FailNthStreamWrite(3);
    EXPECT_LT(Command().Start(nullptr), 0);
    trm::FailNthStreamWrite(0);
    EXPECT_EQ(RouteEntityCount(), 0);
    EXPECT_FALSE(Remembered(u"PipelineSettings").IsEmpty());
}

// Streams 1 and 3 go back together, the header with the state the load and the change left;
// the geometry, the model and the references stay as they were.
TEST_F(PipingRunTest, AnOutsideDiameterChangeIsStoredWhole) {
    const trmWorkID id = StoredRoute(100.0, 4);
    PipelineSettings weld;
    weld.kind = 4;
    m_fittings.types.Add(weld);
    TComQIPtr<ITmRouteEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    const auto bytes = [&](TmStreamHolder& (ITmRouteEntity::*get)(TmStreamHolder&)) {
        TmStreamHolder stream;
        return routetest::Bytes((entity.p->*get)(stream));
    };
    const std::string geometry = bytes(&ITmRouteEntity::GetGeometryStream);
    const std::string model = bytes(&ITmRouteEntity::GetModelStream);
    const std::string references = bytes(&ITmRouteEntity::GetReferencesStream);
    DiameterChangeRequest change;
    change.routeId = id;
    change.flags = 0x1;
    change.B = 33.0;
    change.s = 2.0;
    EXPECT_EQ(Command().ApplyOutsideDiameterChange(change), S_OK);
    TmStreamHolder header, settings;
    TmRouteManager stored;
    ASSERT_EQ(stored.LoadHeader(entity->GetHeaderStream(header)), S_OK);
    ASSERT_EQ(stored.LoadSettings(entity->GetSettingsStream(settings)), S_OK);
    EXPECT_DOUBLE_EQ(stored.GetPipelineSettings().B, 33.0);
    EXPECT_DOUBLE_EQ(stored.GetPipelineSettings().s, 2.0);
    // The pipeline type was brought in step at the load: the header says what is to be derived.
    EXPECT_EQ(stored.GetHeader().state & 0x4C0u, 0x4C0u);
    EXPECT_EQ(stored.GetHeader().state, Route().GetHeader().state);
    EXPECT_EQ(bytes(&ITmRouteEntity::GetGeometryStream), geometry);
    EXPECT_EQ(bytes(&ITmRouteEntity::GetModelStream), model);
    EXPECT_EQ(bytes(&ITmRouteEntity::GetReferencesStream), references);
}

TEST_F(PipingRunTest, AFailedOutsideDiameterChangeRollsBack) {
    const trmWorkID id = StoredRoute(100.0);
    const std::string before = EntityStreams(id);
    DiameterChangeRequest change;
    change.routeId = id;
    change.flags = 0x1;
    change.B = 33.0;
    m_fittings.failures = 1;
    EXPECT_EQ(Command().ApplyOutsideDiameterChange(change), 1);
    EXPECT_EQ(m_fittings.applied, (std::vector<double>{33.0, 20.0}));
    EXPECT_DOUBLE_EQ(Route().GetPipelineSettings().B, 20.0);
    EXPECT_EQ(EntityStreams(id), before);

    // A rollback that fails too is a failure, not "rolled back".
    trmCmdPiping command;
    m_fittings.failures = 2;
    EXPECT_LT(command.ApplyOutsideDiameterChange(change), 0);

    trmCmdPiping reapply;
    change.flags = 0x2;
    EXPECT_EQ(reapply.ApplyOutsideDiameterChange(change), S_OK);
    EXPECT_EQ(m_fittings.reapplied, 1);
    EXPECT_EQ(EntityStreams(id), before);
}

TEST_F(PipingRunTest, AStoredRouteOpensAtItsWizardStepWithoutAStartPrompt) {
    const trmWorkID id = StoredRoute(100.0);
    m_fittings.types.Add(PipelineSettings());
    PipingStartArgs request;
    request.routeId = id;
    Script("enter");
    ASSERT_EQ(Command().Start(&request), S_OK);
    EXPECT_EQ(m_wizard.shownAt, 1);
    EXPECT_EQ(State().mode, kModeSerialBuilding);
    EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d(100, 0, 0)));
}

// ---------------------------------------------------------------------------------------------
// The difference sent to the host sketch

class SketchDiffTest : public PipingCommandTest {
protected:
    static RouteSketchPoint SketchPoint(INT id, double x, INT flags = 0) {
        RouteSketchPoint point;
        point.elementId = id;
        point.position = TmGePoint3d(x, 0, 0);
        point.flags = flags;
        return point;
    }
    static RouteSketchSegment SketchLine(INT id, INT from, INT to, double length) {
        RouteSketchSegment segment;
        segment.elementId = id;
        segment.startPointId = from;
        segment.endPointId = to;
        segment.geometry.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(), TmGePoint3d(length, 0, 0)));
        return segment;
    }
};

// A record is found from a guess of its place by id, in lists of any spread of ids: dense, with
// gaps, bunched at either end, and ids that count as large unsigned numbers (below zero); every
// id present is found, and one absent is not.
TEST(SketchRecordLookUp, EveryHeldIdIsFoundAndNoOtherWhateverTheSpread) {
    const std::vector<std::vector<INT>> lists = {
        {}, {7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987},
        {1, 2, 3, 4, 5, 6, 100000}, {1, 99990, 99991, 99992, 99993, 99994, 99995, 99996},
        {0, 10, 20, 30, 0x7FFFFFFF, -5, -1}};
    for (const std::vector<INT>& ids : lists) {
        TrmArray<RouteSketchPoint> records;
        for (const INT id : ids) {
            RouteSketchPoint record;
            record.elementId = id;
            records.Add(record);
        }
        for (const INT id : ids) {
            const RouteSketchPoint* found = FindSketchRecord(records, id);
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(found->elementId, id);
        }
        for (const INT absent : {-2, 4, 11, 50, 99989, 99997, 100001, 0x7FFFFFFE}) {
            if (std::find(ids.begin(), ids.end(), absent) == ids.end()) {
                EXPECT_EQ(FindSketchRecord(records, absent), nullptr) << absent;
            }
        }
    }
}

TEST_F(SketchDiffTest, WithoutWrittenRecordsOrSketchEverythingIsAdded) {
    SketchDiff& diff = Command().Sketch();
    diff.newPoints.Add(SketchPoint(0, 0));
    diff.newPoints.Add(SketchPoint(1, 10));
    diff.newSegments.Add(SketchLine(2, 0, 1, 10));
    ASSERT_TRUE(Command().DiffSketchRecords());
    EXPECT_EQ(diff.addedPoints.GetSize(), 2);
    EXPECT_EQ(diff.addedSegments.GetSize(), 1);
    EXPECT_EQ(diff.newSegments.GetAt(0).flags & kSketchItemAdded, kSketchItemAdded);
    // Written records without a sketch id: still everything.
    diff.writtenPoints = diff.newPoints;
    ASSERT_TRUE(Command().DiffSketchRecords());
    EXPECT_EQ(diff.addedPoints.GetSize(), 2);
}

TEST_F(SketchDiffTest, EachChangeIsSentAsItsKind) {
    Route().GetHeader().objectId = trmWorkID().Generate();
    SketchDiff& diff = Command().Sketch();
    diff.writtenPoints.Add(SketchPoint(0, 0));
    diff.writtenPoints.Add(SketchPoint(1, 10));
    diff.writtenPoints.Add(SketchPoint(3, 20));
    diff.writtenPoints.Add(SketchPoint(4, 30));
    diff.writtenSegments.Add(SketchLine(2, 0, 1, 10));
    diff.writtenSegments.Add(SketchLine(5, 3, 4, 10));
    diff.writtenSegments.Add(SketchLine(6, 1, 3, 10));
    // 0 only locked, moved by less than the tolerance; 1 moved; 3 gone; 7 new.
    diff.newPoints.Add(SketchPoint(0, 0.00005, static_cast<INT>(0x80000000u)));
    diff.newPoints.Add(SketchPoint(1, 12));
    diff.newPoints.Add(SketchPoint(4, 30));
    diff.newPoints.Add(SketchPoint(7, 40));
    // 2 reshaped; 5 with its ends exchanged; 6 gone; 8 new; 9 an arc where a line was.
    diff.newSegments.Add(SketchLine(2, 0, 1, 12));
    diff.newSegments.Add(SketchLine(5, 4, 3, 10));
    diff.newSegments.Add(SketchLine(8, 4, 7, 10));
    ASSERT_TRUE(Command().DiffSketchRecords());
    EXPECT_EQ(diff.changedPoints, Ids({0, 1}));
    EXPECT_EQ(diff.newPoints.GetAt(0).flags & 0xF, kSketchItemStateChanged);
    EXPECT_EQ(diff.newPoints.GetAt(1).flags & 0xF, kSketchItemMoved);
    EXPECT_EQ(diff.removedPoints, Ids({3}));
    EXPECT_EQ(diff.addedPoints, Ids({7}));
    EXPECT_EQ(diff.changedSegments, Ids({2}));
    EXPECT_EQ(diff.removedSegments, Ids({6, 5}));
    EXPECT_EQ(diff.addedSegments, Ids({5, 8}));
    EXPECT_EQ(diff.newSegments.GetAt(1).flags & 0xF, kSketchItemAdded);
}

// A segment whose kind changed is only traced: the host sketch does not hear of it.
TEST_F(SketchDiffTest, AChangedGeometryKindIsSkipped) {
    Route().GetHeader().objectId = trmWorkID().Generate();
    SketchDiff& diff = Command().Sketch();
    diff.writtenPoints.Add(SketchPoint(0, 0));
    diff.writtenPoints.Add(SketchPoint(1, 10));
    diff.writtenSegments.Add(SketchLine(2, 0, 1, 10));
    diff.newPoints = diff.writtenPoints;
    RouteSketchSegment arc = SketchLine(2, 0, 1, 10);
    arc.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGePoint3d(5, 5, 0), TmGePoint3d(10, 0, 0)));
    diff.newSegments.Add(arc);
    ASSERT_TRUE(Command().DiffSketchRecords());
    EXPECT_EQ(diff.changedSegments.GetSize(), 0);
    EXPECT_EQ(diff.removedSegments.GetSize(), 0);
    EXPECT_EQ(diff.addedSegments.GetSize(), 0);
}

}  // namespace

namespace {

// A straight pipeline from parameters, on the seed catalogue: it is built of the tube its request
// names, or not at all.
class StraightRouteTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        SetPipingFittings(CatalogueFittings());
        m_request.kind = kPipingStraightFromStream;
        m_request.params.kind = 4;
        m_request.params.mainSize = 20.0;
        m_request.params.wallThickness = 2.0;
        m_request.params.origin = TmGePoint3d(10, 20, 30);
        m_request.params.axisX = TmGeVector3d(0, 2, 0);
        m_request.params.axisY = TmGeVector3d(-1, 0, 0);
        m_request.params.length = 250.0;
    }
    void TearDown() override {
        SetPipingFittings(nullptr);
        FittingCommandTest::TearDown();
    }
    INT RouteEntityCount() {
        DocViewRequest query;
        query.classes.Add(CLSID_TmRouteEntity);
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(query, ids);
        return ids.GetSize();
    }
    PipingStartArgs m_request;
};

TEST_F(StraightRouteTest, AStraightRouteIsTwoPointsAndALineCommitted) {
    m_request.params.nominalSize = fittest::kWeldTube;
    ASSERT_EQ(Command().Start(&m_request), S_OK);
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 2);
    EXPECT_EQ(Route().GetGeometry().segments.GetCount(), 1);
    const RouteHeader& header = Route().GetHeader();
    EXPECT_EQ(header.activePointId, 1);
    EXPECT_EQ(header.activeSegmentId, 2);
    EXPECT_EQ(header.wizardPage, 2);
    EXPECT_TRUE(Position(1).isEqualTo(TmGePoint3d(10, 270, 30)));
    EXPECT_FALSE(header.objectId.IsNull()) << "written to the host sketch";
    EXPECT_EQ(RouteEntityCount(), 1);
    EXPECT_FALSE(Command().Request().routeEntityId.IsNull());
    // It is built of the tube the request named.
    const FittingCategory* tubes = nullptr;
    for (INT i = 0; i < Route().GetPipelineSettings().categories.GetSize(); ++i)
        if (Route().GetPipelineSettings().categories.GetAt(i).code == 1)
            tubes = &Route().GetPipelineSettings().categories.ElementAt(i);
    ASSERT_TRUE(tubes);
    for (INT i = 0; i < tubes->references.GetSize(); ++i)
        EXPECT_EQ(tubes->references.GetAt(i).kind == 1, tubes->references.GetAt(i).value == fittest::kWeldTube);
}

// Without a pipeline entry for its Dn nothing is built and nothing is committed.
TEST_F(StraightRouteTest, AStraightRouteOfNoKnownTubeIsRefused) {
    for (const double dn : {0.0, fittest::Key(0x1234)}) {
        trmCmdPiping command;
        m_request.params.nominalSize = dn;
        EXPECT_EQ(command.Start(&m_request), E_INVALIDARG);
        EXPECT_EQ(command.Route().GetGeometry().points.GetCount(), 0);
        EXPECT_EQ(RouteEntityCount(), 0);
    }
}

// A pipeline table's parameter set is read from the seed database the first time it is asked
// for, kept in the route's cache after that, and read again when the cached copy is damaged.
TEST_F(StraightRouteTest, APipelinesParametersComeFromTheSeedDatabase) {
    const trmCmdPiping::FitPart probe = MakePart(fittest::Key(0x52315BBAD8F3CE21));  // another tube
    const auto rBend = [this, &probe]() {
        TmParamList list;
        TmParamItem item;
        if (!Command().LoadPipelineParameters(fittest::kWeldTube, 1, probe, list) || !list.Find(u"R_isg", item))
            return -1.0;
        return item.number;
    };
    TmParamList cached;
    EXPECT_FALSE(Route().LoadPipelineParameters(fittest::kWeldTube, 1, probe, cached)) << "nothing cached";
    EXPECT_DOUBLE_EQ(rBend(), 40.0) << "the seed tube's own bend radius";
    const TrmArray<PipelineParamTable>& cache = Route().GetPipelineSettings().paramSets;
    ASSERT_EQ(cache.GetSize(), 1);
    EXPECT_EQ(cache.GetAt(0).kind, 1);
    ASSERT_EQ(cache.GetAt(0).sets.GetSize(), 1);
    EXPECT_EQ(cache.GetAt(0).sets.GetAt(0).diameter, fittest::kWeldTube);
    EXPECT_TRUE(Route().LoadPipelineParameters(fittest::kWeldTube, 1, probe, cached));
    // A damaged copy is dropped and fetched again.
    TmStreamHolder damaged = routetest::NewStream();
    damaged->writeInt(7);
    Route().GetPipelineSettings().paramSets.ElementAt(0).sets.ElementAt(0).data = damaged;
    EXPECT_DOUBLE_EQ(rBend(), 40.0);
    EXPECT_EQ(cache.GetAt(0).sets.GetSize(), 1);
    TmParamList none;
    EXPECT_FALSE(Command().LoadPipelineParameters(fittest::Key(0x1234), 1, probe, none)) << "no such element";
    EXPECT_FALSE(Command().LoadPipelineParameters(fittest::kWeldTube, 1, nullptr, none));
}

// The probe's answer about a touched pipe: a weld-joint pipe of 76 x 3.5.
HRESULT AnswerWeldPipe(ITmIfaceEB98CA4F&, LPCWSTR event, TmParamList* list) {
    if (!list || TrmStringW(event) != u"OnTouchObject")
        return S_FALSE;
    for (const auto& [name, value] : {std::pair{u"typePipelineTouch", 4.0}, std::pair{u"rDnTouch", 76.0},
                                      std::pair{u"rWtTouch", 3.5}, std::pair{u"rTouchIOItem", 1.0}}) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        list->Add(item);
    }
    return S_OK;
}

// A new route from parameters that starts at a pipe takes the pipe's kind and sizes, and so does
// every pipeline type the wizard will offer.
TEST_F(StraightRouteTest, ARouteStartingAtAPipeTakesItsSizes) {
    trm::RegisterPartBehaviour(u"pipe", AnswerWeldPipe);
    const trmCmdPiping::FitPart touched = MakePart(fittest::kWeldTube);
    m_request.kind = kPipingNewFromParams;
    m_request.params.touchObjectId = touched->getWorkID();
    Script("enter");
    ASSERT_GE(Command().Start(&m_request), 0);
    const PipelineSettings& settings = Route().GetPipelineSettings();
    EXPECT_EQ(settings.kind, 4);
    EXPECT_DOUBLE_EQ(settings.B, 76.0);
    EXPECT_DOUBLE_EQ(settings.s, 3.5);
    for (INT i = 0; i < Command().PipelineTypes().GetSize(); ++i)
        EXPECT_DOUBLE_EQ(Command().PipelineTypes().GetAt(i).B, 76.0);
}

// The pipeline commander's session is a piping command of its own: it answers the route's
// pipeline key and finds the key's entry as the command does.
TEST_F(StraightRouteTest, TheCommandersSessionUsesTheCommandsOwnTables) {
    InstallPipingCommand();
    const std::unique_ptr<IPipingSession> session(CreatePipingSession());
    SetPipingSessionFactory(nullptr);
    SetPipingCommandBody(nullptr);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->LoadPipelineTables(), S_OK);
    for (INT i = 0; i < m_types.GetSize(); ++i)
        if (m_types.GetAt(i).kind == 4)
            session->RouteManager().GetPipelineSettings() = m_types.GetAt(i);
    EXPECT_EQ(session->GetPipelineKey(), fittest::kWeldTube);
    EXPECT_GE(session->FindPipelineEntry(fittest::kWeldTube), 0);
}

}  // namespace
