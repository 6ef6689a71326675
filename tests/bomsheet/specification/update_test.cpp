// Bringing records and drawing in step: link entries, leaders, lost objects, file links.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "specification/specvalues.h"
#include "tmtyp/defparams.h"
#include "trmspecification/spcservices.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// A linked-file manager that plays one opened document with its properties.
class FakeFiles : public ILinkedFileManager {
public:
    INT OpenFile(LPCWSTR path, ULONGLONG* time, const trmWorkID&, INT) override {
        opened.push_back(path ? Utf8(path) : std::string("<none>"));
        if (time)
            *time = 0x200000007ull;
        return result;
    }
    INT LinkFile(TrmStringW&) override { return 0; }
    void CloseFile() override { ++closed; }
    INT GetFileTime(ULONGLONG*) override { return 0; }
    TrmStringW GetPath() override { return u"C:\\lost\\part.doc"; }
    INT CheckFormat() override { return 0; }
    INT SetMass(double value) override {
        mass = value;
        return 1;
    }
    // An unknown key leaves value untouched and still returns 1, so the caller has to look at the
    // value to learn that a property is absent.
    INT GetFileProperty(LPCWSTR key, TRMVariant& value) override {
        for (const auto& [name, caption, stored] : properties) {
            if (name == Utf8(key))
                value = stored;
        }
        return 1;
    }
    INT GetFormatProperty(LPCWSTR, TRMVariant&) override { return 0; }
    INT GetPropertyNames(TrmArray<TrmStringW>& names) override {
        for (const auto& [name, caption, stored] : properties)
            names.Add(TrmStringW(trm::FromUtf8(name).c_str()));
        return 1;
    }
    TrmStringW GetPropertyCaption(LPCWSTR key) override {
        for (const auto& [name, caption, stored] : properties) {
            if (name == Utf8(key))
                return TrmStringW(trm::FromUtf8(caption).c_str());
        }
        return TrmStringW();
    }
    INT CountLeaders() override { return leaders; }
    TrmStringW GetFormatNames(bool) override { return TrmStringW(); }
    INT CallFormatOrStyle(INT, INT, INT) override { return 0; }
    INT GetDraftingMode() override { return 0; }

    // Returned by OpenFile: the tests use 0 for a document that opens and -2 for one that does
    // not.
    INT result = 0;
    INT leaders = 0;
    int closed = 0;
    // The starting value -1 lets a test tell a mass that was never set from one that was.
    double mass = -1;
    std::vector<std::string> opened;
    // Name, caption and value of each property; both lookups search by the name, and
    // GetPropertyNames keeps this order.
    std::vector<std::tuple<std::string, std::string, TRMVariant>> properties;
};

class LinkedSpec : public CSpecification {
public:
    // The caller receives a reference of its own. While files is null the specification has no
    // file manager at all.
    ILinkedFileManager* GetLinkedFileManager() override {
        if (!files)
            return nullptr;
        files->AddRef();
        return files;
    }
    // Not owned: a test points it at an object on its stack and must set it back to null before
    // that object ends, because the specification lives until TearDown.
    FakeFiles* files = nullptr;
};

// Global because RecordQuestion is a plain function; SetUp empties both so that the questions of
// one test are not counted in the next.
std::vector<std::string> gQuestions;
INT gAnswer = 0;

// Plays the removal question without a dialog: the text is kept and gAnswer goes back as the
// user's choice.
INT RecordQuestion(LPCWSTR text, INT) {
    gQuestions.push_back(Utf8(text));
    return gAnswer;
}

class UpdateTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        ResetPositionServices();
        PositionServices().askRemoveItem = RecordQuestion;
        gQuestions.clear();
        gAnswer = 0;
        m_spec = new LinkedSpec;
        m_spec->CreateDefaultStyle(kSpcTypeSimple);
    }
    void TearDown() override {
        m_spec->Release();
        ResetPositionServices();
        SpecTest::TearDown();
    }
    // Stores a link entry for one drawing object. A recordId of -1 leaves it without a record, so
    // the next update has to find or make one; offered lists the values the object brings, by
    // field number.
    void Link(ULONGLONG object, INT recordId, std::initializer_list<std::pair<INT, TRMVariant>> offered) {
        SpcLinkEntry entry;
        entry.ObjectId = TRMVariant(trmWorkID(object, 0));
        entry.RecordId = recordId;
        for (const auto& [field, value] : offered)
            entry.SetField(field, value);
        m_spec->SetLinkEntry(entry);
    }
    // Reads the stored entry, so after an update it gives the record that was chosen for the
    // object.
    INT RecordOf(ULONGLONG object) {
        SpcLinkEntry entry;
        m_spec->GetLinkEntry(TRMVariant(trmWorkID(object, 0)), entry);
        return entry.RecordId;
    }
    // Stores the leader and returns a copy of its content. A test that changes the copy has to
    // pass it to SetRecordContent again.
    SpcRecordContent Leader(ULONGLONG id, std::initializer_list<std::pair<INT, INT>> items) {
        SpcRecordContent content;
        content.LeaderId = TRMVariant(trmWorkID(id, 0));
        for (const auto& [record, count] : items) {
            SpcLeaderItem item;
            item.RecordId = record;
            item.Count = count;
            content.Items.Add(item);
        }
        m_spec->SetRecordContent(content);
        return content;
    }
    LinkedSpec* m_spec = nullptr;
};

TEST_F(UpdateTest, EqualStandardPartsShareOneRecord) {
    // 7 includes the bit 4, which the next test checks to be absent by default.
    m_spec->SetBehaviourFlags(7);
    // Field 0 is the partition, 5 the name and 6 the count. The two objects differ only in the
    // count, so they end in one record with 2 + 3 = 5.
    Link(1, -1, {{0, TRMVariant(4)}, {5, TRMVariant(u"Bolt M8")}, {6, TRMVariant(2)}});
    Link(2, -1, {{0, TRMVariant(4)}, {5, TRMVariant(u"Bolt M8")}, {6, TRMVariant(3)}});
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    EXPECT_EQ(RecordOf(1), RecordOf(2));
    EXPECT_EQ(m_spec->GetRecordCount(), 1);
    EXPECT_EQ(Get(m_spec, RecordOf(1), kSpcFieldCount).ToDouble(), 5.0);
    // Counts of linked records are cleared before recounting.
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    EXPECT_EQ(Get(m_spec, RecordOf(1), kSpcFieldCount).ToDouble(), 5.0);
    EXPECT_EQ(Get(m_spec, RecordOf(1), kSpcFieldPartition).ToInt(), 4);
    EXPECT_TRUE(Get(m_spec, RecordOf(1), kSpcFieldFlags).ToInt() & kSpcRecordFromObject);
}

// Outside document mode the behaviour flags lack 4; the count must still not grow per update.
TEST_F(UpdateTest, RepeatedUpdatesRecountLinkedRecords) {
    ASSERT_EQ(m_spec->GetBehaviourFlags() & 4, 0);
    Link(1, -1, {{5, TRMVariant(u"Pin")}, {6, TRMVariant(2)}});
    // Three rounds, because a count that was added to without being cleared would read 2, 4, 6.
    for (int update = 0; update < 3; ++update) {
        ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
        EXPECT_EQ(Get(m_spec, RecordOf(1), kSpcFieldCount).ToDouble(), 2.0) << update;
    }
    // The update of one leader recounts the records of its items the same way.
    SpcRecordContent content = Leader(9, {{RecordOf(1), 1}});
    // The helper fills in only the record and the count, so the item is tied to object 1 here. The
    // 1 on the leader must not replace the 2 that the object offers.
    content.Items.ElementAt(0).ObjectId = TRMVariant(trmWorkID(1, 0));
    m_spec->SetRecordContent(content);
    for (int update = 0; update < 3; ++update) {
        ASSERT_TRUE(m_spec->UpdateLinks(trmWorkID(9, 0), trmWorkID()));
        EXPECT_EQ(Get(m_spec, RecordOf(1), kSpcFieldCount).ToDouble(), 2.0) << update;
    }
}

TEST_F(UpdateTest, LostObjectsAndTheRemovalQuestion) {
    // Field 19 holds the flags. These records claim to come from a drawing object, yet no link
    // entry names them, so the update takes them as lost. This one is on no leader either and goes
    // without a question.
    const INT quiet = Add(m_spec, {{5, TRMVariant(u"Washer")}, {19, TRMVariant(kSpcRecordFromObject)}});
    const INT shown = Add(m_spec, {{5, TRMVariant(u"Bolt #M8#")}, {3, TRMVariant(4)}, {19, TRMVariant(kSpcRecordFromObject)}});
    const INT second = Add(m_spec, {{5, TRMVariant(u"Nut")}, {19, TRMVariant(kSpcRecordFromObject)}});
    Leader(9, {{shown, 1}, {second, 1}});
    // Answer 1 covers the rest of the update: both records on the leader are removed after a
    // single question.
    gAnswer = 1;
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    EXPECT_EQ(m_spec->GetRecord(quiet), nullptr);
    EXPECT_EQ(m_spec->GetRecord(shown), nullptr);
    EXPECT_EQ(m_spec->GetRecord(second), nullptr);
    ASSERT_EQ(gQuestions.size(), 1u);
    // The # marks are taken out of the name, and the position is mentioned because field 3 is 4.
    // The question about "Pin" below has no position part, as that record has none.
    EXPECT_EQ(gQuestions[0], "Drawing objects refered to specification item \"Bolt M8\", position N4, not found.");

    const INT kept = Add(m_spec, {{5, TRMVariant(u"Pin")}, {19, TRMVariant(kSpcRecordFromObject)}});
    Leader(10, {{kept, 1}});
    // Answer 2 keeps the record but clears its from-object flag, which turns it into an ordinary
    // record. That is why the flag is put back by hand before the last question.
    gAnswer = 2;
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    EXPECT_EQ(Get(m_spec, kept, kSpcFieldFlags).ToInt() & kSpcRecordFromObject, 0);
    EXPECT_EQ(gQuestions.back(), "Drawing objects refered to specification item \"Pin\", not found.");

    m_spec->GetRecord(kept)->SetField(kSpcFieldFlags, TRMVariant(kSpcRecordFromObject));
    // Answer 4 stops the update: it returns 0 and the record stays.
    gAnswer = 4;
    EXPECT_EQ(m_spec->UpdateFromDrawing(1), 0);
    EXPECT_NE(m_spec->GetRecord(kept), nullptr);
}

TEST_F(UpdateTest, NamesPositionsAndZones) {
    // Field 22 is the linked name, the text last taken from the drawing. The record's own name
    // differs from it only between the marks, M10 against M8.
    const INT bolt = Add(m_spec, {{5, TRMVariant(u"Bolt #M10#")}, {22, TRMVariant(u"Bolt #M8#")}, {0, TRMVariant(4)}});
    // Already holds position 3, the number that the linked object brings for the other record.
    const INT other = Add(m_spec, {{3, TRMVariant(3)}});
    Link(1, bolt, {{0, TRMVariant(4)}, {5, TRMVariant(u"Screw #M8#")}, {3, TRMVariant(3)}});
    SpcRecordContent content = Leader(9, {{bolt, 1}});
    content.SetZone(0, u"B2");
    content.SheetNumber = 2;
    m_spec->SetRecordContent(content);
    ISpecificationStyle* style = m_spec->GetStyle();
    SpcStyleSettings settings;
    // Adds the sheet to the zone text, so the leader's zone B2 on sheet 2 becomes "B2 Sheet 2".
    settings.ShowZoneLocationSheet = 1;
    WriteStyleSettings(style, settings);
    style->Release();
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    // The text outside the marks follows the drawing, Bolt to Screw, while the marked M10 of the
    // record survives. The linked name takes the offered text as it is.
    EXPECT_EQ(Utf8(Get(m_spec, bolt, kSpcFieldName).ToText()), "Screw #M10#");
    EXPECT_EQ(Utf8(Get(m_spec, bolt, kSpcFieldLinkedName).ToText()), "Screw #M8#");
    EXPECT_EQ(Get(m_spec, bolt, kSpcFieldPosition).ToInt(), 3);
    // The position went to the linked record, so this one gives it up and falls to 0.
    EXPECT_EQ(Get(m_spec, other, kSpcFieldPosition).ToInt(), 0);
    EXPECT_EQ(Utf8(Get(m_spec, bolt, kSpcFieldZone).ToText()), "B2 Sheet 2");

    // A record known to the product-data system keeps its name.
    const INT kept = Add(m_spec, {{5, TRMVariant(u"Pin")}, {999, TRMVariant(12)}, {0, TRMVariant(3)}});
    // The object offers "Rivet", but field 999 of the record is filled, so "Pin" stays.
    Link(2, kept, {{0, TRMVariant(3)}, {5, TRMVariant(u"Rivet")}});
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    EXPECT_EQ(Utf8(Get(m_spec, kept, kSpcFieldName).ToText()), "Pin");
}

TEST_F(UpdateTest, LeaderItems) {
    const INT a = Add(m_spec, {{5, TRMVariant(u"A")}});
    Leader(1, {{a, 2}});
    Leader(2, {{a, 3}});
    // Object 50 has no link entry yet, so the call gives 0 for a leader that exists.
    EXPECT_EQ(m_spec->AddLeaderItem(TRMVariant(trmWorkID(50, 0)), TRMVariant(trmWorkID(1, 0))), 0);
    // Leader 77 has no stored content, and the result is 1 although object 50 is still not linked.
    // A result of 1 alone does not prove that an item was added.
    EXPECT_EQ(m_spec->AddLeaderItem(TRMVariant(trmWorkID(50, 0)), TRMVariant(trmWorkID(77, 0))), 1);
    Link(50, -1, {{0, TRMVariant(3)}, {5, TRMVariant(u"B")}});
    // Now the object has an entry, and leader 1 grows from one item to two. The record of the new
    // item is the one its link entry names.
    EXPECT_EQ(m_spec->AddLeaderItem(TRMVariant(trmWorkID(50, 0)), TRMVariant(trmWorkID(1, 0))), 1);
    SpcRecordContent content;
    m_spec->GetRecordContent(TRMVariant(trmWorkID(1, 0)), content);
    EXPECT_EQ(content.Items.GetSize(), 2);
    EXPECT_EQ(m_spec->GetItemRecordId(content, 1), RecordOf(50));

    SpcLinkEntry unbound;
    unbound.ObjectId = TRMVariant(trmWorkID(60, 0));
    m_spec->SetLinkEntry(unbound);
    SpcRecordContent own;
    SpcLeaderItem item;
    item.ObjectId = TRMVariant(trmWorkID(60, 0));
    item.RecordId = a;
    own.Items.Add(item);
    // The entry of object 60 was stored without a record, so the id kept in the item itself is
    // used.
    EXPECT_EQ(m_spec->GetItemRecordId(own, 0), a);

    EXPECT_TRUE(m_spec->UpdateLeaderItems(TRMVariant(trmWorkID(2, 0))));
    m_spec->GetRecordContent(TRMVariant(trmWorkID(2, 0)), content);
    EXPECT_EQ(content.Items.GetAt(0).Shown, 0);
    // No content is stored for leader 99, which gives false.
    EXPECT_FALSE(m_spec->UpdateLeaderItems(TRMVariant(trmWorkID(99, 0))));

    // With parameter 5066 on, the count is summed over the leaders: 2 on leader 1 and 3 on leader
    // 2 make 5.
    gpTmDefParamManager->setDefaultValue(5066, TRMVariant(true));
    ASSERT_EQ(m_spec->UpdateFromDrawing(1), 1);
    EXPECT_EQ(Get(m_spec, a, kSpcFieldCount).ToInt(), 5);
}

TEST_F(UpdateTest, FileLinksAndMassAfterEditing) {
    FakeFiles files;
    m_spec->files = &files;
    files.properties = {{"Designation", "", TRMVariant(u"АБВГ.100")},
                        {"DrawingName", "", TRMVariant(u"Housing")},
                        {"Mass", "Mass", TRMVariant(2.5)},
                        {"Empty", "Note", TRMVariant(u" \r\n")},
                        {"Format", "Format", TRMVariant(u"A3")}};
    // Field 12 is the path of the linked file. The empty record further down has none, and
    // LinkFile answers it with -2.
    const INT record = Add(m_spec, {{12, TRMVariant(u"housing.doc")}});
    EXPECT_EQ(m_spec->LinkFile(m_spec->GetRecord(record)), 0);
    EXPECT_EQ(Utf8(Get(m_spec, record, kSpcFieldMark).ToText()), "АБВГ.100");
    EXPECT_EQ(Utf8(Get(m_spec, record, kSpcFieldName).ToText()), "Housing");
    // The file offers A3, but the format is not taken over from it.
    EXPECT_TRUE(Get(m_spec, record, kSpcFieldFormat).IsEmpty());
    // The property captioned Note holds only a blank and a line break, so nothing is written.
    EXPECT_TRUE(Get(m_spec, record, kSpcFieldNote).IsEmpty());
    EXPECT_EQ(Get(m_spec, record, kSpcFieldPartition).ToInt(), 3);
    // The id that OpenFile reported through time is kept in the record.
    EXPECT_EQ(ReadLinkId(Get(m_spec, record, kSpcFieldLinkId)), 0x200000007ull);
    EXPECT_EQ(m_spec->LinkFile(m_spec->GetRecord(Add(m_spec, {}))), -2);

    // A file that cannot be opened: the question, and the answers kept in the data block.
    files.result = -2;
    // Static storage lets the hook use the list without capturing it.
    static std::vector<std::string> paths;
    PositionServices().askBrokenLink = [](LPCWSTR path) {
        paths.push_back(Utf8(path));
        return 2;
    };
    m_spec->LinkFile(m_spec->GetRecord(record));
    ASSERT_EQ(paths.size(), 1u);
    // The question names the path given by the file manager, not the "housing.doc" of the record.
    EXPECT_EQ(paths[0], "C:\\lost\\part.doc");
    m_spec->LinkFile(m_spec->GetRecord(record));
    EXPECT_EQ(paths.size(), 1u);

    files.result = 0;
    files.properties.clear();
    m_spec->GetRecord(record)->SetField(kSpcFieldMass, TRMVariant(1.5));
    m_spec->GetRecord(record)->SetField(kSpcFieldFile, TRMVariant());
    ASSERT_EQ(m_spec->UpdateFromDrawing(0), 1);
    // Still the starting value: without the data block set below, an update does not pass the mass
    // on.
    EXPECT_EQ(files.mass, -1);
    m_spec->SetDataBlock(u"Specification.bUpdateMass", "\1\0\0\0", 4);
    ASSERT_EQ(m_spec->UpdateFromDrawing(0), 1);
    EXPECT_EQ(files.mass, 1.5);
    // With the file field emptied, the path handed to OpenFile is null.
    EXPECT_EQ(files.opened.back(), "<none>");
    m_spec->files = nullptr;
}

TEST(PositionTexts, MergeMarkedNamesAndPaths) {
    // Marked parts are paired in order. Text outside the marks comes from the first argument and
    // text between them from the second, so M8 becomes M10 and 20 becomes 30.
    EXPECT_EQ(Utf8(MergeMarkedText(u"Screw #M8# x #20#", u"Bolt #M10# x #30#", 0)), "Screw #M10# x #30#");
    // The second text has no marked part to offer, so the first stays whole.
    EXPECT_EQ(Utf8(MergeMarkedText(u"Screw #M8#", u"Bolt", 0)), "Screw #M8#");
    EXPECT_EQ(Utf8(MergeMarkedText(u"Screw", u"Bolt", 1)), "Bolt");
    EXPECT_EQ(TitleFieldRecordField(u"Designation"), 4);
    EXPECT_EQ(TitleFieldRecordField(u"Author"), -1);
    // The base is a file, so its name is dropped first; the ".." then climbs from C:\work\asm to
    // C:\work.
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"..\\parts\\a.doc", u"C:\\work\\asm\\main.doc")), "C:\\work\\parts\\a.doc");
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"a.doc", u"C:\\work\\main.doc")), "C:\\work\\a.doc");
    // A path with a drive, or one that starts with two backslashes as below, is absolute already
    // and comes back unchanged.
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"D:\\a.doc", u"C:\\work\\main.doc")), "D:\\a.doc");
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"\\\\server\\a.doc", u"C:\\main.doc")), "\\\\server\\a.doc");
    // An empty path stays empty and does not turn into the folder of the base.
    EXPECT_TRUE(MakeAbsolutePath(u"", u"C:\\main.doc").IsEmpty());
}

}  // namespace
}  // namespace bomsheet::test
