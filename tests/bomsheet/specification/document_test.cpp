// The specification bound to a document: shared use, the document item, the editor through the
// library's export, older specifications, and the drawing record from the title block.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "specification/drawingrecord.h"
#include "specification/linkedfiles.h"
#include "specification/tmspecification.h"
#include "win/hostidentity.h"
#include "win/resource.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

class DocumentSpecTest : public SpecTest {
protected:
    // Specifications are shared per document, so they are reset before and after each test;
    // otherwise one test could be handed an object that another had filled.
    void SetUp() override {
        SpecTest::SetUp();
        ResetDocumentSpecifications();
        trm::SetCurrentHost(trm::kInventorHost);
    }
    void TearDown() override {
        // The reset comes before the base class takes its own fixture down, the reverse of the
        // order in SetUp.
        ResetDocumentSpecifications();
        SpecTest::TearDown();
    }
    // A document item holding the stream written by `write`.
    void WriteItem(const std::function<void(ITrmStream*)>& write) {
        TObjPtr<ITrmStream> stream;
        trmCreateStream(&stream.p, 0);
        write(stream);
        ASSERT_EQ(Document()->writeItem(kSpecificationItem, stream, 1), S_OK);
    }
    // The result of readItem is not looked at: when nothing is read the new stream stays empty and
    // the size is 0, which is what the editor test relies on to see that an item was written.
    ULONGLONG ItemSize() {
        TObjPtr<ITrmStream> stream;
        trmCreateStream(&stream.p, 0);
        Document()->readItem(kSpecificationItem, stream, 1);
        ULONGLONG size = 0;
        stream->getSize(size);
        return size;
    }
};

// A null argument and the fixture's document must lead to one object while it is held. Each call
// hands out its own reference, hence the two Release calls before the third request.
TEST_F(DocumentSpecTest, SharedWhileHeldAndRebuiltFromTheItem) {
    CTmSpecification* first = TRM_GetDocSpecification(nullptr);
    ASSERT_NE(first, nullptr);
    CTmSpecification* second = TRM_GetDocSpecification(Document());
    EXPECT_EQ(first, second);
    first->SetRecordField(first->AddRecord(-1), kSpcFieldName, TRMVariant(u"Stored"));
    first->AddRecord(-1);
    // The records must be in the document item before the last reference goes, since the next
    // request rebuilds the specification from that item.
    ASSERT_EQ(first->StoreInDocument(1), S_OK);
    second->Release();
    first->Release();
    CTmSpecification* again = TRM_GetDocSpecification(nullptr);
    // Two records are expected: the named one and the blank one, so a record without fields
    // survives storing as well.
    EXPECT_EQ(again->GetRecordCount(), 2);
    again->Release();
}

// The stranger carries the same document id but is not the object the document shares. Giving up a
// reference to it must not drop the entry that belongs to the mapped object.
TEST_F(DocumentSpecTest, ReleaseLeavesAnotherObjectsEntryAlone) {
    CTmSpecification* mapped = TRM_GetDocSpecification(nullptr);
    CTmSpecification* stranger = CreateTmSpecification();
    stranger->SetDocumentId(Document()->getWorkID());
    // The extra reference keeps the stranger alive through the Release below, so the entry is
    // checked after a Release that does not destroy the object.
    stranger->AddRef();
    stranger->Release();
    CTmSpecification* again = TRM_GetDocSpecification(nullptr);
    EXPECT_EQ(again, mapped);
    again->Release();
    stranger->Release();
    mapped->Release();
}

// The lookup that does not create answers null until an item is stored, finds the specification
// from the item alone after the last Release, and answers null again once the item is erased.
TEST_F(DocumentSpecTest, WithoutCreateAndErase) {
    EXPECT_EQ(TRM_GetDocSpecificationWithoutCreate(nullptr), nullptr);
    CTmSpecification* made = TRM_GetDocSpecification(nullptr);
    made->StoreInDocument(1);
    made->Release();
    CTmSpecification* found = TRM_GetDocSpecificationWithoutCreate(nullptr);
    ASSERT_NE(found, nullptr);
    found->Release();
    EXPECT_EQ(TRM_EraseDocSpecification(nullptr), S_OK);
    EXPECT_EQ(TRM_GetDocSpecificationWithoutCreate(nullptr), nullptr);
    // With the document closed, the null argument no longer has a document to stand for, so
    // erasing fails instead of reporting success.
    gpTmDocManager->closeDocument(Document());
    EXPECT_EQ(TRM_EraseDocSpecification(nullptr), E_FAIL);
}

TEST_F(DocumentSpecTest, AnUnreadableItemIsNeverOverwritten) {
    // Major version 8 is newer than this code reads, so loading stops with kSpcNewerVersion. The
    // single number inside gives the item a size that a stored specification would change.
    WriteItem([](ITrmStream* stream) {
        stream->beginBlock(8, 0, 0);
        stream->writeInt(1234);
        stream->endBlock();
    });
    const ULONGLONG stored = ItemSize();
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    // A failed load still yields an object. It carries the failure, and StoreInDocument returns
    // that same code instead of writing.
    ASSERT_NE(specification, nullptr);
    EXPECT_EQ(specification->LoadFailure(), kSpcNewerVersion);
    // The added record gives the store something to write, so the unchanged size below comes from
    // the refusal and not from a lack of changes.
    specification->AddRecord(-1);
    EXPECT_EQ(specification->StoreInDocument(1), kSpcNewerVersion);
    EXPECT_EQ(ItemSize(), stored);
    specification->Release();
    // Asked for without making one, the item is still the document's specification, answered
    // with its failure, so that a door asking this way refuses it as the others do.
    CTmSpecification* found = TRM_GetDocSpecificationWithoutCreate(nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->LoadFailure(), kSpcNewerVersion);
    EXPECT_EQ(found->StoreInDocument(1), kSpcNewerVersion);
    EXPECT_EQ(ItemSize(), stored);
    found->Release();
}

// The editor is not opened on a specification this version could not read: an empty editor
// would drop what is typed at its close. The person is told why, in the session's language.
TEST_F(DocumentSpecTest, AnUnreadableItemIsNotEditedAndTheOpeningSaysWhy) {
    struct Case {
        LANGID language;
        WORD major;  // 8: written by a newer version; 7: this version, cut short
        const char* words;
    };
    const Case cases[] = {
        {0x0409, 8, "written by a newer version of the program and cannot be edited here"},
        {0x0419, 8, "записана более новой версией программы, и здесь её нельзя редактировать"},
        {0x0409, 7, "cannot be read (its data is damaged)"},
        {0x0419, 7, "не удалось прочитать"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // The reset makes each round read the item written for it, not a specification kept from
        // the round before.
        ResetDocumentSpecifications();
        trm::SetUiLanguage(c.language);
        WriteItem([&](ITrmStream* stream) {
            stream->beginBlock(c.major, 0, 0);
            stream->writeInt(1234);
            stream->endBlock();
        });
        CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
        ASSERT_NE(specification, nullptr);
        bool opened = false;
        gEditBomsheet = [&](CSpecification*, SpcEditorParams*, ISpcDlgReactor*) {
            opened = true;
            return 1;
        };
        Script(std::string("answer \"") + c.words + "\" ok\n");
        // The answer 1 means the editing did not go through, the same value that the next test
        // gets when the editor itself returns 2.
        EXPECT_EQ(specification->ShowEditor(TRMVariant(), 0), 1);
        EXPECT_FALSE(opened);
        EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
        specification->Release();
    }
    // The language is a global setting, so it goes back to English for the tests that compare
    // English captions.
    trm::SetUiLanguage(0x0409);
}

// The editor's return value decides what ShowEditor does: 1 gives 0 and the specification is
// stored, while 2 gives 1.
TEST_F(DocumentSpecTest, EditorThroughTheLibraryExport) {
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    SpcEditorParams seen;
    gEditBomsheet = [&](CSpecification* edited, SpcEditorParams* params, ISpcDlgReactor* reactor) {
        EXPECT_EQ(edited, specification);
        EXPECT_NE(reactor, nullptr);
        seen = *params;
        edited->AddRecord(-1);
        return 1;
    };
    EXPECT_EQ(specification->ShowEditor(TRMVariant(trmWorkID(4, 4)), 1), 0);
    EXPECT_EQ(seen.Mode, 1);
    EXPECT_EQ(seen.Flag, 0);
    // The test never calls StoreInDocument itself, so an item with content shows that ShowEditor
    // stored the edited specification.
    EXPECT_GT(ItemSize(), 0u);
    gEditBomsheet = [](CSpecification*, SpcEditorParams*, ISpcDlgReactor*) { return 2; };
    EXPECT_EQ(specification->ShowEditor(TRMVariant(), 0), 1);
    CRecord* record = CreateSpcRecordThroughLibrary(nullptr);
    ASSERT_NE(record, nullptr);
    record->Release();
    specification->Release();
}

TEST_F(DocumentSpecTest, OlderRecordsConverted) {
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    std::vector<INT> group;
    // Three records alike except for field 11, the performance. With the -1 record present,
    // conversion drops those for 1 and 2 and keeps the third.
    for (INT performance : {1, 2, -1})
        group.push_back(Add(spec, {{3, TRMVariant(2)}, {0, TRMVariant(3)}, {5, TRMVariant(u"Pin")}, {11, TRMVariant(performance)}}));
    const INT single = Add(spec, {{5, TRMVariant(u"Nut")}, {11, TRMVariant(0)}});
    const INT drawing = Add(spec, {{5, TRMVariant(u"Drawing")}, {19, TRMVariant(kSpcRecordIsDrawing)}});
    // The twin has the drawing record's name but no flag; marking must copy the flag to it on the
    // strength of the matching fields.
    const INT twin = Add(spec, {{5, TRMVariant(u"Drawing")}});
    MarkDrawingRecordTwins(spec);
    EXPECT_EQ(Get(spec, twin, kSpcFieldFlags).ToInt(), kSpcRecordIsDrawing);
    (void)drawing;

    // Refusing question 38 must leave all six records in place and the lone performance 0
    // unconverted.
    Script("answer 38 no\n");
    bool ask = true, answer = true;
    EXPECT_EQ(ConvertOldRecords(spec, ask, answer).GetSize(), 0);
    EXPECT_EQ(spec->GetRecordCount(), 6);
    EXPECT_EQ(Get(spec, single, kSpcFieldPerformance).ToInt(), 0);

    Script("answer 38 yes\n");
    // Both switches are passed to the conversion, so ask is set again to have the question put a
    // second time, now with yes as the answer.
    ask = true;
    const SpcIdList removed = ConvertOldRecords(spec, ask, answer);
    EXPECT_EQ(removed.GetSize(), 2);
    EXPECT_EQ(spec->GetRecord(group[0]), nullptr);
    EXPECT_EQ(spec->GetRecord(group[1]), nullptr);
    EXPECT_NE(spec->GetRecord(group[2]), nullptr);
    // A record with performance 0 and no counterparts is not removed; its performance is rewritten
    // to -1.
    EXPECT_EQ(Get(spec, single, kSpcFieldPerformance).ToInt(), -1);
}

TEST_F(DocumentSpecTest, OldDocumentsAreExaminedOnce) {
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    Add(specification, {{5, TRMVariant(u"Nut")}, {11, TRMVariant(0)}});
    specification->StoreInDocument(1);
    specification->Release();
    // The document was already requested once while it had no item. The reset lets the stored item
    // be examined as in a newly opened document.
    ResetDocumentSpecifications();
    // One answer is scripted for two loads, so the second load must not ask again. The performance
    // read at the end is still 0, which shows that the refusal was kept too.
    Script("answer 38 no\n");
    CTmSpecification* first = TRM_GetDocSpecification(nullptr);
    first->Release();
    CTmSpecification* second = TRM_GetDocSpecification(nullptr);
    TrmPosition position = second->GetFirstRecordPosition();
    IRecord* record;
    second->GetNextRecord(position, record);
    TRMVariant performance;
    record->GetField(kSpcFieldPerformance, performance);
    EXPECT_EQ(performance.ToInt(), 0);
    second->Release();
}

// The record keeps the full designation with its suffix, while the title field gets it without.
// The record's name is the kind of drawing, not the DrawingName property.
TEST_F(DocumentSpecTest, DrawingRecordFromTheDocument) {
    Document()->setProperty(u"Designation", TRMVariant(u"АБВГ.123456.001 СБ"));
    Document()->setProperty(u"DrawingName", TRMVariant(u"Gear box"));
    Document()->setProperty(u"Author", TRMVariant(u"Petrov"));
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    ASSERT_TRUE(UpdateDrawingRecord(specification));
    const TrmArray<IRecord*> records = ListDrawingRecords(specification);
    ASSERT_EQ(records.GetSize(), 1);
    TRMVariant value;
    records.GetAt(0)->GetField(kSpcFieldMark, value);
    EXPECT_EQ(Utf8(value.ToText()), "АБВГ.123456.001 СБ");
    records.GetAt(0)->GetField(kSpcFieldName, value);
    EXPECT_EQ(Utf8(value.ToText()), "Assembly Drawing");
    records.GetAt(0)->GetField(kSpcFieldPosition, value);
    EXPECT_EQ(value.ToInt(), -1);
    SpcTitleField field;
    ASSERT_EQ(specification->GetTitleField(u"Designation", field), 1);
    EXPECT_EQ(Utf8(field.Value), "АБВГ.123456.001");
    ASSERT_EQ(specification->GetTitleField(u"Author", field), 1);
    EXPECT_EQ(Utf8(field.Caption), "Developed");
    specification->Release();
}

// The title field takes the code of the drawing's designation: only its ending " СБ" goes.
TEST_F(DocumentSpecTest, DrawingRecordKeepsTheDesignationButItsAssemblySuffix) {
    // The cases mark the limits of the suffix rule: trailing spaces go, a final С alone stays, and
    // СБ without a space before it belongs to the code.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"СТП.100.001 СБ", "СТП.100.001"}, {u"БКВ.200.002", "БКВ.200.002"},
        {u"КВС.300.003С  ", "КВС.300.003С"}, {u"АБВ.400СБ", "АБВ.400СБ"},
    };
    for (auto [designation, code] : cases) {
        Document()->setProperty(u"Designation", TRMVariant(designation));
        CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
        ASSERT_TRUE(UpdateDrawingRecord(specification));
        SpcTitleField field;
        ASSERT_EQ(specification->GetTitleField(u"Designation", field), 1);
        EXPECT_EQ(Utf8(field.Value), code) << Utf8(designation);
        specification->Release();
    }
}

// A material alone does not describe a drawing. The update still reports success, but the record
// made for it is taken out again, leaving the specification empty.
TEST_F(DocumentSpecTest, NothingDescribedRemovesTheNewRecord) {
    Document()->setProperty(u"Material", TRMVariant(u"Steel"));
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    ASSERT_TRUE(UpdateDrawingRecord(specification));
    EXPECT_EQ(ListDrawingRecords(specification).GetSize(), 0);
    EXPECT_EQ(specification->GetRecordCount(), 0);
    specification->Release();
}

// White space alone is no value, yet the number 0 is one. Only a single leading dot is stripped,
// so "..Mass" keeps its second.
TEST(LinkValues, HasValueAndStrips) {
    EXPECT_FALSE(HasValue(TRMVariant(u" \t\r\n")));
    EXPECT_TRUE(HasValue(TRMVariant(0)));
    EXPECT_FALSE(HasValue(TRMVariant()));
    EXPECT_EQ(Utf8(StripLeadingDot(u".Mass")), "Mass");
    EXPECT_EQ(Utf8(StripLeadingDot(u"..Mass")), ".Mass");
    EXPECT_EQ(Utf8(StripLineBreaks(u"a\r\nb")), "ab");
    // The second path names a file, so its folder is the base: from C:\work\asm one step up and
    // then down into parts.
    EXPECT_EQ(Utf8(MakeRelativePath(u"C:\\work\\parts\\a.doc", u"C:\\work\\asm\\main.doc")), "..\\parts\\a.doc");
    EXPECT_EQ(Utf8(MakeRelativePath(u"C:\\work\\a.doc", u"C:\\work\\main.doc")), "a.doc");
}

}  // namespace
}  // namespace bomsheet::test

namespace bomsheet::test {
namespace {

TEST_F(DocumentSpecTest, ReactorCyclesThroughTheLeadersOfARecord) {
    CSpecification* spec = NewSpec();
    const INT record = spec->AddRecord(-1);
    // Three leaders all point at the same record, which gives the reactor a ring of 1, 2 and 3 to
    // step through.
    for (ULONGLONG leader : {1, 2, 3}) {
        SpcRecordContent content;
        content.LeaderId = TRMVariant(trmWorkID(leader, 0));
        SpcLeaderItem item;
        item.RecordId = record;
        content.Items.Add(item);
        spec->SetRecordContent(content);
    }
    CSpcDlgReactor reactor;
    struct Case {
        ULONGLONG current, next;
    };
    // From 1 the next is 2, from the last one, 3, it wraps to 1, and the unknown 9 starts at the
    // first leader.
    for (const Case& c : {Case{1, 2}, Case{3, 1}, Case{9, 1}}) {
        TRMVariant current(trmWorkID(c.current, 0));
        // The id is passed in as the current leader and comes back as the one now shown, so
        // repeated calls walk the ring.
        EXPECT_EQ(reactor.ShowRecordLeader(spec, spec->GetRecord(record), current), 0);
        EXPECT_EQ(current.ToWorkID(), trmWorkID(c.next, 0)) << c.current;
        ITmView* view = gpTmDocManager->getActiveDocument()->getActiveView();
        EXPECT_EQ(view->zoomedObject(), trmWorkID(c.next, 0)) << "the view shows the leader";
        EXPECT_EQ(view->zoomFactor(), 0.4);
    }
    TRMVariant current;
    // A missing record and a missing specification have separate codes, -1 and -2.
    EXPECT_EQ(reactor.ShowRecordLeader(spec, nullptr, current), -1);
    EXPECT_EQ(reactor.ShowRecordLeader(nullptr, spec->GetRecord(record), current), -2);
}

// Properties come from the fixture's document although the path opened is another. Line breaks
// inside a value are removed, so the two parts of the designation join up.
TEST_F(DocumentSpecTest, LinkedFilesInDocumentMode) {
    CLinkedFileManager files;
    EXPECT_EQ(files.OpenFile(u"C:\\parts\\a.doc", nullptr, trmWorkID(), 1), 1);
    // A null path is refused, but the file opened before it stays open: the property below can
    // still be read.
    EXPECT_EQ(files.OpenFile(nullptr, nullptr, trmWorkID(), 1), 0);
    Document()->setProperty(u"Designation", TRMVariant(u"АБВГ\r\n.001"));
    TRMVariant value;
    EXPECT_EQ(files.GetFileProperty(u"Designation", value), 1);
    EXPECT_EQ(Utf8(value.ToText()), "АБВГ.001");
    EXPECT_EQ(files.GetFileProperty(u"Nothing", value), 0);
    files.CloseFile();
    // The same property was found a moment ago, so 0 here comes from closing the file and not from
    // a missing name.
    EXPECT_EQ(files.GetFileProperty(u"Designation", value), 0);
}

}  // namespace
}  // namespace bomsheet::test
