// Start-up registrations, the commands, the event sinks and the rebinding of leaders, with a
// position leader and a project-interaction object played by test doubles of their contracts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bomsheettest.h"
#include "dialogtest.h"
#include "leaders/trmspcleader.h"
#include "specification/drawingrecord.h"
#include "specification/specentity.h"
#include "specification/specevents.h"
#include "specification/stylestorage.h"
#include "specification/tmspecification.h"
#include "startup.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/events.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcleader.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/hostidentity.h"
#include "win/script.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// A position leader that tells how it was synchronised and bound.
class FakeLeader : public CTmSpcLeader {
public:
    // Notes the mode and then lets the real leader do the work, so a test can check both the call
    // and its effect.
    INT SyncWithSpecification(CSpecification* specification, INT mode) override {
        syncs.push_back(mode);
        return CTmSpcLeader::SyncWithSpecification(specification, mode);
    }
    bool AddToSpecification(CSpecification* specification) override {
        ++added;
        return CTmSpcLeader::AddToSpecification(specification);
    }

    std::vector<INT> syncs;
    int added = 0;
};

// The project-interaction object: what it was told.
std::vector<std::string> gProjectCalls;
// The answer of getSpecificationEntity, set by a test that wants leaders without any other tie to
// reach an entity.
trmWorkID gProjectEntity;

class FakeProject : public ITmObject, public IProjectInteraction {
public:
    // QueryInterface is passed to ITmObject below, so the second interface has to be made known
    // there to be found.
    FakeProject() { addInterface(IID_IProjectInteraction, static_cast<IProjectInteraction*>(this)); }
    // Both bases declare these three calls. Sending them all to ITmObject gives the object one
    // reference count, whichever interface a caller holds.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return ITmObject::QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return ITmObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ITmObject::Release(); }
    HRESULT getSpecificationEntity(trmWorkID& id, INT) override {
        id = gProjectEntity;
        return S_OK;
    }
    HRESULT recordAdded(const trmWorkID&, INT record) override {
        gProjectCalls.push_back("added " + std::to_string(record));
        return S_OK;
    }
    HRESULT recordRemoved(const trmWorkID&, INT record) override {
        gProjectCalls.push_back("removed " + std::to_string(record));
        return S_OK;
    }
};

HRESULT CreateFakeProject(ITmObject** out) {
    *out = new FakeProject;
    return S_OK;
}

class StartupTest : public SpecTest {
protected:
    // Document specifications, leader lists and services are shared by the whole process, so they
    // are reset before and after each test. The classes are registered here because many of the
    // tests run without BomsheetInit.
    void SetUp() override {
        SpecTest::SetUp();
        ResetDocumentSpecifications();
        ResetLeaderBookkeeping();
        ResetPositionServices();
        gProjectCalls.clear();
        gpTmObjManager->registerClass(CLSID_SpcEntity, CreateSpcEntityObject, u"Specification entity", -1, u"SpcEntity", 0);
        gpTmObjManager->registerClass(IID_IProjectInteraction, CreateFakeProject, u"Project", -1, u"Project", 0);
        gpTmObjManager->registerClass(CLSID_SpecUtilities, CreateSpecUtilitiesObject, nullptr, -1, nullptr, 0);
    }
    // The shutdown runs after every test, including those that never started the module, and comes
    // before the shared state is reset.
    void TearDown() override {
        BomsheetUnInit();
        ResetDocumentSpecifications();
        ResetLeaderBookkeeping();
        ResetPositionServices();
        SpecTest::TearDown();
    }
    // The local reference is given up once the object manager holds the leader. The returned
    // pointer is therefore good only while the manager keeps the object; a test that has it
    // removed must take the id beforehand.
    FakeLeader* NewLeader(std::initializer_list<std::pair<INT, INT>> items) {
        auto* leader = new FakeLeader;
        for (const auto& [record, count] : items) {
            SpcLeaderItem item;
            item.RecordId = record;
            item.Count = count;
            leader->AddItem(item);
        }
        gpTmObjManager->appendObject(leader);
        leader->Release();
        return leader;
    }
    // Works like NewLeader: the manager keeps the entity alive and the returned pointer is
    // borrowed. The specification inside gets a default style, and the reference from
    // GetSpecification is released, as each caller of that method has to do.
    CTmSpecificationObject* NewEntity() {
        ITmObject* object = nullptr;
        CreateSpcEntityObject(&object);
        gpTmObjManager->appendObject(object);
        object->Release();
        auto* entity = dynamic_cast<CTmSpecificationObject*>(object);
        CSpecification* specification = entity->GetSpecification();
        specification->CreateDefaultStyle(kSpcTypeSimple);
        specification->Release();
        return entity;
    }
    // Reads the command names back from the context's event log, in the order of registration.
    // "registerCommand" and the blank after it are 16 characters; the name runs from there to the
    // next blank and keeps its quotes.
    static std::vector<std::string> Commands() {
        std::vector<std::string> names;
        for (const std::string& line : EventsOf("context")) {
            if (line.rfind("registerCommand", 0) == 0)
                names.push_back(line.substr(16, line.find(' ', 17) - 16));
        }
        return names;
    }
};

TEST_F(StartupTest, RegistrationsOfEachMode) {
    ASSERT_EQ(BomsheetInit(), S_OK);
    // There is no "specsettings" here. It appears, in second place, once the Inventor host is the
    // current one.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"\"Specification\"", "\"Position\"", "\"PosAlign\"", "\"specexport\""}));
    TmClassInfo info;
    ASSERT_TRUE(gpTmObjManager->findClass(CLSID_SpcLeader, info));
    EXPECT_EQ(Utf8(info.displayName), "Specification leader");
    EXPECT_EQ(info.group, 240);
    EXPECT_TRUE(gpTmObjManager->findClass(CLSID_SpecUtilities, info));
    ASSERT_TRUE(gpTmObjManager->findClass(CLSID_SpcEntity, info));
    EXPECT_EQ(Utf8(info.internalName), "SpcEntity");
    EXPECT_EQ(Utf8(info.displayName), "Specification entity");
    EXPECT_EQ(Utf8(EnumerationTexts()[0]), "Horizontal");
    EXPECT_EQ(Utf8(EnumerationTexts()[6]), "Descending");
    EXPECT_TRUE(TmIsEventsSinkRegistered(&EventsSink()));

    // Shut down and start again: the parameter sink is registered on the process's first start
    // only (StartupChild below, in a process of its own).
    BomsheetUnInit();
    EXPECT_FALSE(TmIsEventsSinkRegistered(&EventsSink()));
    trm::SetCurrentHost(trm::kInventorHost);
    // Commands reads the whole log, so the entries of the first start have to go or they would
    // stand in the second list too.
    trm::ClearEvents();
    ASSERT_EQ(BomsheetInit(), S_OK);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"\"Specification\"", "\"specsettings\"", "\"Position\"", "\"PosAlign\"", "\"specexport\""}));
    EXPECT_TRUE(TmIsEventsSinkRegistered(&EventsSink()));
    EXPECT_FALSE(TmIsEventsSinkRegistered(&ParamEvents()));

    // A Russian session's object list names the classes in Russian.
    BomsheetUnInit();
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
    ASSERT_EQ(BomsheetInit(), S_OK);
    for (const auto& [classId, name] : {std::pair{CLSID_SpcLeader, "Выноска спецификации"}, std::pair{CLSID_SpcEntity, "Объект спецификации"}}) {
        ASSERT_TRUE(gpTmObjManager->findClass(classId, info));
        EXPECT_EQ(Utf8(info.displayName), name);
    }
    // The language holds for the whole process, so it is set back for the tests that follow.
    trm::SetUiLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));

    // The first start of a process, in a fresh copy of this program.
    const std::string command = "TRM_BOMSHEET_FIRST_START=1 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter='StartupChild.*' > '" + TempDir() + "/child.txt' 2>&1";
    // The variable keeps the child's test from skipping and the filter runs that test alone. Both
    // output streams go to a file, so that a failure in the child can be shown here.
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(TempDir() + "/child.txt").rdbuf();
    EXPECT_EQ(status, 0) << text.str();
    // The exit status is not enough, since a run whose only test was skipped also ends with 0. The
    // text has to name one passed test.
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test."), std::string::npos) << text.str();
}

// Run only as the copy started above: the first start registers the parameter sink.
class StartupChild : public StartupTest {};

TEST_F(StartupChild, TheFirstStartRegistersTheParameterSink) {
    // In an ordinary run another test may have started the module already, and a first start
    // cannot be repeated within the process, so the test skips unless the parent has set the
    // variable.
    if (!std::getenv("TRM_BOMSHEET_FIRST_START"))
        GTEST_SKIP() << "started by StartupTest.RegistrationsOfEachMode";
    ASSERT_EQ(BomsheetInit(), S_OK);
    EXPECT_TRUE(TmIsEventsSinkRegistered(&ParamEvents()));
    BomsheetUnInit();
    EXPECT_FALSE(TmIsEventsSinkRegistered(&ParamEvents()));
}

TEST_F(StartupTest, SpecificationCommandOpensTheEditorAndStores) {
    trm::SetCurrentHost(trm::kInventorHost);
    BomsheetInit();
    INT calls = 0;
    // Takes the place of the editor window: it changes the specification by one record and returns
    // 1, after which the command has to store the result.
    gEditBomsheet = [&](CSpecification* specification, SpcEditorParams*, ISpcDlgReactor*) {
        ++calls;
        specification->AddRecord(-1);
        return 1;
    };
    ASSERT_EQ(gpTmContext->runCommand(u"Specification", 0, 0, 0, 0), S_OK);
    EXPECT_EQ(calls, 1);
    CTmSpecification* stored = TRM_GetDocSpecificationWithoutCreate(nullptr);
    ASSERT_NE(stored, nullptr);
    // The one record is the one the hook added, so the specification that was edited is the one
    // the document keeps.
    EXPECT_EQ(stored->GetRecordCount(), 1);
    stored->Release();
}

TEST_F(StartupTest, SpecSettingsReplacesTheStyle) {
    trm::SetCurrentHost(trm::kInventorHost);
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    specification->CreateDefaultStyle(kSpcTypeSimple);
    // Opened by hand so that the test can see it closed again: after the style is replaced, key 3
    // is no longer open, while 0x1FFFF is.
    specification->SetOpenedByKey(3, true);
    // Plays a style editor that was confirmed with a style of another type. The new style leaves
    // with the reference it was created with, which the command takes over.
    WindowServices().editStyle = [](HWND, ISpecificationStyle*, ISpecificationStyle** edited) {
        auto* style = new CSpecificationStyle;
        style->CreateDefault(kSpcTypeWiring);
        *edited = style;
        return IDOK;
    };
    OnSpecSettingsCommand(nullptr);
    EXPECT_EQ(specification->GetSpecificationType(), kSpcTypeWiring);
    EXPECT_FALSE(specification->IsOpenedByKey(3));
    EXPECT_TRUE(specification->IsOpenedByKey(0x1FFFF));
    specification->Release();
}

// A specification the document holds but this version cannot read (written by a newer version,
// or damaged) is refused at each door in the words of the specification editor, in either
// language: the editor, the style editor and every export. Nothing opens, nothing is written:
// an export that began would ask for its file or its place, which the script leaves unanswered.
TEST_F(StartupTest, AnUnreadableSpecificationIsRefusedAtEveryDoor) {
    struct Case {
        LANGID language;
        WORD major;  // 8: written by a newer version; 7: this version, cut short
        const char* words;
    };
    // Each of the two conditions is tried in both languages; 0x0409 is US English and 0x0419
    // Russian.
    const Case cases[] = {
        {0x0409, 8, "written by a newer version of the program and cannot be edited here"},
        {0x0419, 8, "записана более новой версией программы, и здесь её нельзя редактировать"},
        {0x0409, 7, "cannot be read (its data is damaged)"},
        {0x0419, 7, "не удалось прочитать"},
    };
    // The first text of a door is the command and the rest are its arguments.
    const std::vector<std::vector<std::u16string>> doors = {
        {u"Specification"}, {u"specsettings"}, {u"specexport", u"0"}, {u"specexport", u"1"}, {u"specexport", u"3"}};
    trm::SetCurrentHost(trm::kInventorHost);
    BomsheetInit();
    // Static so that both hooks can set it without capturing; it is cleared again before each door
    // is tried.
    static bool opened;
    gEditBomsheet = [](CSpecification*, SpcEditorParams*, ISpcDlgReactor*) {
        opened = true;
        return 1;
    };
    WindowServices().editStyle = [](HWND, ISpecificationStyle*, ISpecificationStyle** edited) {
        opened = true;
        *edited = nullptr;
        return IDCANCEL;
    };
    for (const Case& c : cases) {
        for (const std::vector<std::u16string>& door : doors) {
            SCOPED_TRACE(trm::ToUtf8(door.back().c_str()) + " " + c.words);
            // Lets go of the specification from the round before, so that each door meets the item
            // written below.
            ResetDocumentSpecifications();
            trm::SetUiLanguage(c.language);
            TObjPtr<ITrmStream> stream;
            trmCreateStream(&stream.p, 0);
            // One integer in a block serves both conditions. With major 8 the version alone is
            // enough to refuse it; with 7 the version fits, but the data ends long before a whole
            // specification.
            stream->beginBlock(c.major, 0, 0);
            stream->writeInt(1234);
            stream->endBlock();
            ULONGLONG written = 0;
            stream->getSize(written);
            ASSERT_EQ(Document()->writeItem(kSpecificationItem, stream, 1), S_OK);
            // Taken after the item is written and before the command runs, so a table placed by an
            // export would show as a higher count.
            const INT objects = Document()->objectCount();
            opened = false;
            // Only a message that contains these words is answered with ok. If it never comes, the
            // step stays unplayed and the check of PlayedOut below fails with the leftover text.
            Script(std::string("answer \"") + c.words + "\" ok\n");
            const std::vector<std::u16string> args(door.begin() + 1, door.end());
            // The refusal is told to the user and not to the caller: the command itself still ends
            // with S_OK.
            EXPECT_EQ(trm::RunRegisteredCommand(door.front(), args), S_OK);
            EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
            EXPECT_FALSE(opened);
            EXPECT_EQ(Document()->objectCount(), objects) << "no table placed";
            TObjPtr<ITrmStream> kept;
            trmCreateStream(&kept.p, 0);
            Document()->readItem(kSpecificationItem, kept, 1);
            ULONGLONG size = 0;
            kept->getSize(size);
            EXPECT_EQ(size, written) << "the stored item as it was";
        }
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(StartupTest, ErasingALeaderOutsideDocumentMode) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    // On both leaders, while the next record is only on the one erased first. That erasure must
    // spare this record and remove the other.
    const INT shared = Add(specification, {{5, TRMVariant(u"Bolt")}, {6, TRMVariant(9)}});
    const INT own = Add(specification, {{5, TRMVariant(u"Nut")}});
    FakeLeader* erased = NewLeader({{shared, 2}, {own, 1}});
    FakeLeader* other = NewLeader({{shared, 3}});
    for (FakeLeader* leader : {erased, other}) {
        // Binding takes two steps: the owner id names the entity, and the synchronisation gives
        // the specification a content for the leader.
        leader->SetOwnerObjectId(entity->getWorkID());
        leader->SyncWithSpecification(specification, 1);
    }
    // The sink is called directly and the manager is not asked to erase anything, so the leader
    // can still be used for its id at the end of the test.
    EXPECT_EQ(EventsSink().onObjectErasing(erased->getWorkID(), 0, 0), S_OK);
    EXPECT_EQ(specification->GetRecord(own), nullptr);
    EXPECT_EQ(gProjectCalls, (std::vector<std::string>{"removed " + std::to_string(own)}));
    // The count stays at 9: with parameter 5066 not yet set, the 2 of the erased leader is not
    // subtracted.
    EXPECT_EQ(Get(specification, shared, kSpcFieldCount).ToInt(), 9);
    // Two contents were stored, and only that of the remaining leader is left.
    EXPECT_EQ(specification->GetRecordContentCount(), 1);

    // With the parameter on, the record goes together with the last leader that points to it.
    gpTmDefParamManager->setDefaultValue(5066, TRMVariant(true));
    EXPECT_EQ(EventsSink().onObjectErasing(other->getWorkID(), 0, 0), S_OK);
    EXPECT_EQ(specification->GetRecord(shared), nullptr);
    specification->Release();

    trm::SetCurrentHost(trm::kInventorHost);
    EXPECT_EQ(EventsSink().onObjectErasing(erased->getWorkID(), 0, 0), S_OK);
    // For the entity the sink answers 1, where it answers S_OK for a leader.
    EXPECT_EQ(EventsSink().onObjectErasing(entity->getWorkID(), 0, 0), 1);
}

TEST_F(StartupTest, LeadersFollowTheSpecificationAndEmptyOnesGo) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    const INT record = Add(specification, {{5, TRMVariant(u"Bolt")}});
    FakeLeader* kept = NewLeader({{record, 1}});
    FakeLeader* emptied = NewLeader({{record, 1}});
    // Gets neither an owner nor a synchronisation, so the specification has no claim on it.
    FakeLeader* foreign = NewLeader({});
    for (FakeLeader* leader : {kept, emptied}) {
        leader->SetOwnerObjectId(entity->getWorkID());
        leader->SyncWithSpecification(specification, 1);
    }
    // A content without items replaces the one stored by the synchronisation, which leaves this
    // leader with nothing to show.
    SpcRecordContent content;
    content.LeaderId = TRMVariant(emptied->getWorkID());
    specification->SetRecordContent(content);
    // The ids are taken before the update because it removes one of the leaders, whose pointer
    // must not be used after that.
    const trmWorkID keptId = kept->getWorkID(), emptiedId = emptied->getWorkID(), foreignId = foreign->getWorkID();

    EXPECT_EQ(UpdateSpcLinks(specification, 0), 1);
    EXPECT_NE(gpTmObjManager->getObject(keptId), nullptr);
    // The leader that stays is refreshed, and just once for the whole update.
    EXPECT_EQ(kept->platformPart()->refreshCount(), 1);
    EXPECT_EQ(gpTmObjManager->getObject(emptiedId), nullptr);
    // A leader of another owner is not touched, even without items.
    EXPECT_NE(gpTmObjManager->getObject(foreignId), nullptr);
    EXPECT_TRUE(foreign->syncs.empty());
    // Without a specification there is nothing to update, and the result is 0.
    EXPECT_EQ(UpdateSpcLinks(nullptr, 0), 0);
    specification->Release();
}

TEST_F(StartupTest, DrawingRecordOfAnEntityFromItsFormat) {
    CTmSpecificationObject* parent = NewEntity();
    CSpecification* parentSpecification = parent->GetSpecification();
    const INT parentRecord = Add(parentSpecification, {{5, TRMVariant(u"Gear box")}});
    CTmSpecificationObject* entity = NewEntity();
    // Ties the entity to one record of its parent's specification. The sheet formats found for the
    // entity must therefore also arrive in that record, as checked near the end.
    entity->SetParentEntityId(parent->getWorkID());
    entity->SetParentRecordId(parentRecord);
    ITmFormat* first = trm::AddFormat(Document(), u"A1", 1, u"A1", TmGePoint3d());
    ITmFormat* format = trm::AddFormat(Document(), u"A3", 2, u"A3", TmGePoint3d(1000, 0, 0));
    format->setField(u"Designation", u"Designation", TRMVariant(u"АБВГ.200 СБ"));
    // The escape \U+03B1 stands for the Greek alpha; GetDrawingName gives the character itself.
    format->setField(u"DrawingName", u"DrawingName", TRMVariant(u"\\U+03B1-gear"));
    format->setField(u"Author", u"Developed", TRMVariant(u"Petrov"));
    // The entity watches the last sheet whichever sheet it is given; its title texts are plain.
    entity->SetFormatObjectId(first->getWorkID(), true);
    EXPECT_EQ(entity->GetFormatObjectId(), format->getWorkID());
    EXPECT_EQ(Utf8(entity->GetDrawingName()), "α-gear");
    CSpecification* specification = entity->GetSpecification();

    // This one update has to fill three places from the sheets: the entity's drawing record, the
    // record in the parent and the title field "Author".
    EXPECT_EQ(UpdateSpcLinks(specification, 1), 1);
    const TrmArray<IRecord*> records = ListDrawingRecords(specification);
    ASSERT_EQ(records.GetSize(), 1);
    TRMVariant value;
    records.GetAt(0)->GetField(kSpcFieldMark, value);
    EXPECT_EQ(Utf8(value.ToText()), "АБВГ.200 СБ");
    // The sheets around the entity's format, from the last one back.
    records.GetAt(0)->GetField(kSpcFieldFormat, value);
    EXPECT_EQ(Utf8(value.ToText()), "A3,A1");
    EXPECT_EQ(Utf8(entity->GetFormat()), "A3,A1");
    EXPECT_EQ(Utf8(Get(parentSpecification, parentRecord, kSpcFieldFormat).ToText()), "A3,A1");
    SpcTitleField field;
    ASSERT_EQ(specification->GetTitleField(u"Author", field), 1);
    EXPECT_EQ(Utf8(field.Value), "Petrov");
    specification->Release();
    parentSpecification->Release();
}

TEST_F(StartupTest, CountsFromRecordsWhenTheSwitchComesOn) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    // The record counts 7 while the leader's item says 1, so the two disagree when the switch
    // comes on.
    const INT record = Add(specification, {{6, TRMVariant(7)}});
    FakeLeader* leader = NewLeader({{record, 1}});
    leader->SetOwnerObjectId(entity->getWorkID());
    leader->SyncWithSpecification(specification, 1);
    TmParamKey key;
    key.id = 5066;
    // From here on counts are taken from the leaders. The record's 7 has to be moved into the item
    // first, or the next update would bring the count down to 1.
    EventsSink().onParamChanged(0, key, TRMVariant(true));
    SpcRecordContent content;
    ASSERT_TRUE(specification->GetRecordContent(TRMVariant(leader->getWorkID()), content));
    EXPECT_EQ(content.Items.GetAt(0).Count, 7);
    specification->Release();
}

TEST_F(StartupTest, AddedLeadersJoinTheDocumentSpecification) {
    trm::SetCurrentHost(trm::kInventorHost);
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    const INT record = specification->AddRecord(-1);
    FakeLeader* leader = NewLeader({{record, 1}});
    // With the flag set, the first event only clears it and does not add the leader. The second
    // event finds it at 0 and lets the leader join.
    leader->SetNewLeaderFlag(1);
    EventsSink().onObjectAdded(leader->getWorkID());
    EXPECT_EQ(leader->GetNewLeaderFlag(), 0);
    EXPECT_EQ(leader->added, 0);
    EventsSink().onObjectAdded(leader->getWorkID());
    EXPECT_EQ(leader->added, 1);
    // Joining leaves one content in the document specification, that of this leader.
    EXPECT_EQ(specification->GetRecordContentCount(), 1);
    specification->Release();
}

TEST_F(StartupTest, LoadedAndCopiedLeadersAreRebound) {
    CTmSpecificationObject* entity = NewEntity();
    FakeLeader* bound = NewLeader({});
    CSpecification* specification = entity->GetSpecification();
    // Synchronised, but the test sets no owner id. The event for the loaded document has to leave
    // the entity as its owner.
    bound->SyncWithSpecification(specification, 1);
    FakeLeader* loose = NewLeader({});
    const trmWorkID document = Document()->getId();
    // This leader has no tie to a specification. It is put on the list of loaded leaders, which
    // the event for the document works through and leaves empty.
    AddLoadedLeader(document, loose->getWorkID());
    EventsSink().onObjectAppended(Document());
    EXPECT_EQ(bound->GetOwnerObjectId(), entity->getWorkID());
    EXPECT_EQ(loose->added, 1);
    EXPECT_TRUE(DocumentsWithLoadedLeaders().GetSize() == 0);

    FakeLeader* copy = NewLeader({});
    // The copy knows only the leader it was made from and comes to its owner, the entity, by way
    // of it.
    copy->SetBoundLeaderId(bound->getWorkID());
    // The host tells a copied leader so; other events leave it alone.
    EXPECT_EQ(copy->OnEvent(4096), S_OK);
    EXPECT_EQ(copy->OnEvent(2048), S_OK);
    FakeLeader* stray = NewLeader({});
    // A leader without a bound one can still be placed, since the project object names the entity
    // that holds the specification.
    gProjectEntity = entity->getWorkID();
    // Put on the list of copied leaders by hand, whereas the copy above relies on the event it was
    // sent.
    AddCopiedLeader(document, stray->getWorkID());
    EventsSink().onDocumentEvent(13, nullptr, nullptr);
    EXPECT_EQ(copy->GetOwnerObjectId(), entity->getWorkID());
    EXPECT_EQ(stray->added, 1);
    EXPECT_FALSE(copy->syncs.empty());
    // The copy was last synchronised with mode 0, not with the 1 that the tests use to bind a
    // leader.
    EXPECT_EQ(copy->syncs.back(), 0);
    specification->Release();
}

TEST_F(StartupTest, OldEntitySpecificationsConvertedAndReported) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    std::vector<INT> group;
    // The three records are alike except for field 11. The conversion joins them into one: those
    // with 1 and 2 are reported as removed, so the record with -1 is the one that stays.
    for (INT performance : {1, 2, -1})
        group.push_back(Add(specification, {{3, TRMVariant(2)}, {0, TRMVariant(3)}, {5, TRMVariant(u"Pin")}, {11, TRMVariant(performance)}}));
    ResetDocumentSpecifications();
    // Only one answer is scripted, so a question from the second call would find none.
    Script("answer 38 yes\n");
    ConvertOldSpecifications();
    EXPECT_EQ(specification->GetRecordCount(), 1);
    EXPECT_EQ(gProjectCalls, (std::vector<std::string>{"removed " + std::to_string(group[0]), "removed " + std::to_string(group[1])}));
    // The document is examined once.
    ConvertOldSpecifications();
    specification->Release();
}

TEST_F(StartupTest, TemplateParameterEditedWithTheChooser) {
    static std::string preset;
    // The name goes both ways: it comes in as the current value and leaves as the chosen one.
    WindowServices().selectSpecTemplate = [](HWND, TrmStringW& name) {
        preset = Utf8(name);
        name = u"Group type A";
        return IDOK;
    };
    TmParamEditRecord record;
    // 5042 is the number of the template parameter. The event carries the edit record, and the
    // sink writes the chosen name straight into its value.
    record.id = 5042;
    record.value = TRMVariant(u"Simple");
    EXPECT_EQ(ParamEvents().onDocumentEvent(22, &record, nullptr), S_OK);
    EXPECT_EQ(preset, "Simple");
    EXPECT_EQ(Utf8(record.value.ToText()), "Group type A");
    // Takes the hook away, so the real dialog opens and the script cancels it. The event then
    // returns 1 and the value from the first round stays.
    ResetPositionServices();
    Script("dialog 27736\n click cancel\nend\n");
    EXPECT_EQ(ParamEvents().onDocumentEvent(22, &record, nullptr), 1);
    EXPECT_EQ(Utf8(record.value.ToText()), "Group type A");
    // Another parameter is left alone: the sink answers S_OK, and no dialog is scripted for it.
    record.id = 5043;
    EXPECT_EQ(ParamEvents().onDocumentEvent(22, &record, nullptr), S_OK);
}

// The platform's parameter list edits the template parameter in the select style dialog,
// preset with the current name: OK stores the chosen name, Cancel leaves the value.
TEST_F(StartupTest, TemplateParameterChosenInTheSelectStyleDialog) {
    ISpecificationStyle* style = NewSpcStyle();
    style->CreateDefault(kSpcTypeGroupB);
    // Stored under a name so that the dialog has an entry for the script to choose.
    ASSERT_TRUE(SaveStyle(u"Plant kits", style));
    style->Release();
    // This test does not run the start-up, so it adds the sink itself and removes it at the end.
    ASSERT_EQ(TmAddEventsSink(&ParamEvents(), 0, 0), S_OK);
    gpTmDefParamManager->setValue(5042, TRMVariant(u"Simple"));
    std::string preset;
    // The first step runs before the choice is changed and reads the selected list entry, which
    // shows the name the dialog was preset with.
    PlayDialog(Driver(), 27736, {[&](HWND dialog) {
                   const auto selected = SendDlgItemMessageW(dialog, 30040, LB_GETCURSEL, 0, 0);
                   WCHAR text[64] = {};
                   SendDlgItemMessageW(dialog, 30040, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
                   preset = trm::ToUtf8(text);
               },
                                 "choose 30040 \"Plant kits\"", "click ok"});
    EXPECT_EQ(gpTmDefParamManager->editValue(5042, nullptr), S_OK);
    EXPECT_EQ(preset, "Simple");
    EXPECT_EQ(Utf8(gpTmDefParamManager->getString(5042)), "Plant kits");
    PlayDialog(Driver(), 27736, {"click cancel"});
    // S_FALSE has the value 1, the same answer the sink gives for a cancelled dialog.
    EXPECT_EQ(gpTmDefParamManager->editValue(5042, nullptr), S_FALSE);
    EXPECT_EQ(Utf8(gpTmDefParamManager->getString(5042)), "Plant kits");
    TmRemoveEventsSink(&ParamEvents(), 0);
}

// The example script of the template parameter, played as trmhost plays it from a folder where
// its pictures go: the style stored from the style editor becomes the template.
TEST_F(StartupTest, TheTemplateExampleChoosesTheStoredStyle) {
    trm::SetCurrentHost(trm::kInventorHost);
    ASSERT_EQ(BomsheetInit(), S_OK);
    // The start-up adds this sink only on the first start of the process, so whether it is there
    // depends on the tests that ran before. The test adds it when it is missing and later removes
    // only what it added.
    const bool ownSink = !TmIsEventsSinkRegistered(&ParamEvents());
    if (ownSink)
        TmAddEventsSink(&ParamEvents(), 0, 0);
    // The script saves its pictures below this folder, which has to exist before it is played.
    std::filesystem::create_directories(TempDir() + "/build/demo");
    // A step named editParameter carries the parameter number as its first argument and goes to
    // the parameter manager; any other step is run as a command of the context.
    PlayScriptFile(std::string(TRM_EXAMPLES_DIR) + "/template.trms", TempDir(), [](const trm::HostStep& step) {
        if (step.command == u"editParameter")
            gpTmDefParamManager->editValue(std::stoi(trm::ToUtf8(step.args.at(0).c_str())), nullptr);
        else
            EXPECT_EQ(gpTmContext->runCommand(step.command.c_str(), 0, 0, 0, 0), S_OK);
    });
    if (ownSink)
        TmRemoveEventsSink(&ParamEvents(), 0);
    EXPECT_EQ(Utf8(gpTmDefParamManager->getString(5042)), "Assembly kits");
    // The parameter holds only a name. Loading the style by that name shows that the script really
    // stored one, and its type that it is the intended style.
    ISpecificationStyle* chosen = LoadStoredStyle(u"Assembly kits");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetType(), kSpcTypeGroupB);
    chosen->Release();
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/selectstyle_chosen.png"));
}

}  // namespace
}  // namespace bomsheet::test
