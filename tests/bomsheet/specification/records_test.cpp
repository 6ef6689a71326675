// Records, fields, title fields, link entries, leader contents and data blocks of a specification.
#include <gtest/gtest.h>

#include <map>

#include "bomsheettest.h"
#include "specification/fieldcarry.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Turns a wide text into UTF-8, so that it can be compared with plain literals and is readable
// when a check fails.
std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

using RecordTest = SpecTest;

// An empty value means no field: setting one on a new record succeeds but stores nothing, and
// setting one on a filled field removes it. The fields are walked with an id that is both input
// and output, starting from -1.
TEST_F(RecordTest, FieldsOfARecord) {
    CRecord* record = NewSpcRecord();
    EXPECT_TRUE(record->SetField(7, TRMVariant()));
    EXPECT_EQ(record->GetFieldCount(), 0);
    INT id = -1;
    TRMVariant value;
    EXPECT_FALSE(record->GetNextField(id, value));
    EXPECT_EQ(id, -1);
    record->SetField(5, TRMVariant(u"Bolt"));
    record->SetField(3, TRMVariant(2));
    // Setting a field again replaces its value in place, so 5 still comes before 3 in the walk.
    record->SetField(5, TRMVariant(u"Nut"));
    std::vector<INT> order;
    for (id = -1; record->GetNextField(id, value);)
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<INT>{5, 3}));
    // The assignment hands id itself to the call, so the call can write back to it. After the last
    // field it returns false and sets id to -1, ready for a new walk.
    EXPECT_FALSE(record->GetNextField(id = 3, value));
    EXPECT_EQ(id, -1);
    record->SetField(5, TRMVariant());
    EXPECT_FALSE(record->GetField(5, value));
    // The copy is made after field 5 was removed and so has one field left.
    CRecord copy(*record);
    EXPECT_EQ(copy.GetFieldCount(), 1);
    record->Release();
}

// With -1 the specification chooses the id, any other value asks for that very id. A taken id
// gives -1 and adds nothing.
TEST_F(RecordTest, RecordIds) {
    CSpecification* spec = NewSpec();
    EXPECT_EQ(spec->AddRecord(-1), 1);
    EXPECT_EQ(spec->AddRecord(-1), 2);
    EXPECT_EQ(spec->AddRecord(1), -1);
    EXPECT_EQ(spec->GetRecordCount(), 2);
    EXPECT_TRUE(spec->RemoveRecord(2));
    // A removed id is not handed out again: after 2 is gone the next one is 3.
    EXPECT_EQ(spec->AddRecord(-1), 3);
    EXPECT_EQ(spec->GetRecord(-1), nullptr);

    CRecord* inserted = NewSpcRecord();
    EXPECT_EQ(spec->InsertRecord(inserted), 4);
    // A record inserted without an order gets its new id as the order, here 4, not the count of
    // records, which is 3.
    EXPECT_EQ(Get(spec, 4, kSpcFieldOrder).ToInt(), 4);
    CRecord* clash = NewSpcRecord();
    clash->SetId(1);
    clash->SetField(kSpcFieldOrder, TRMVariant(9));
    // The id 1 is taken, so the record is given 5 in place of a refusal. The order it brings
    // along, 9, is kept.
    EXPECT_EQ(spec->InsertRecord(clash), 5);
    EXPECT_EQ(Get(spec, 5, kSpcFieldOrder).ToInt(), 9);
    inserted->Release();
    clash->Release();
    // Emptying the specification also starts the ids again from 1.
    spec->RemoveAllRecords();
    EXPECT_EQ(spec->AddRecord(-1), 1);
}

// A look-up by id must find what the record map holds after every kind of change: ids handed
// out one after another, chosen ids far beyond the count, removals, emptying and a load.
TEST_F(RecordTest, LookUpByIdFindsWhatTheMapHolds) {
    // Collects what a walk over the record map yields and compares GetRecord with it in two ways:
    // for fixed ids, which may or may not be held, and for each held id. The step name shows in a
    // failure which change broke the look-up.
    const auto expectLookUpsMatchTheWalk = [](CSpecification* spec, const char* step) {
        std::map<INT, IRecord*> held;
        for (TrmPosition position = spec->GetFirstRecordPosition(); position;) {
            INT id = -1;
            // Two positions walk side by side, one for the id and one for the record. The second
            // is copied before the first moves on, so both calls read the same entry.
            TrmPosition at = position;
            spec->GetNextRecordId(position, id);
            IRecord* record = nullptr;
            spec->GetNextRecord(at, record);
            held[id] = record;
        }
        // The list has ids that this test adds, removes or never uses, such as 50, 5000 and 6000.
        // An id that is not held must give null, not a record left from before.
        for (INT id : {-1, 0, 1, 50, 63, 64, 100, 101, 4000, 5000, 5001, 5999, 6000, 1000000}) {
            const auto found = held.find(id);
            EXPECT_EQ(spec->GetRecord(id), found == held.end() ? nullptr : found->second) << step << ", id " << id;
        }
        for (const auto& [id, record] : held)
            EXPECT_EQ(spec->GetRecord(id), record) << step << ", id " << id;
    };
    CSpecification* spec = NewSpec();
    for (INT i = 0; i < 100; ++i)
        spec->AddRecord(-1);
    expectLookUpsMatchTheWalk(spec, "ids one after another");
    // A chosen id may lie far beyond the count of records, and 0 is an id like the others, unlike
    // -1.
    ASSERT_EQ(spec->AddRecord(5000), 5000);
    ASSERT_EQ(spec->AddRecord(0), 0);
    expectLookUpsMatchTheWalk(spec, "an id far beyond the count");
    for (INT id = 101; id < 6000; ++id) {
        // 5000 is taken already, and asking for it again would return -1.
        if (id != 5000) {
            ASSERT_EQ(spec->AddRecord(id), id);
        }
    }
    expectLookUpsMatchTheWalk(spec, "the ids grown past the far one");
    EXPECT_TRUE(spec->RemoveRecord(5000));
    EXPECT_TRUE(spec->RemoveRecord(50));
    ASSERT_EQ(spec->AddRecord(1000000), 1000000);
    expectLookUpsMatchTheWalk(spec, "removals");
    EXPECT_TRUE(spec->RemoveRecord(1000000));
    // An id that was removed can still be asked for by number, though the specification does not
    // pick it by itself.
    EXPECT_EQ(spec->AddRecord(50), 50);
    expectLookUpsMatchTheWalk(spec, "an id removed and added again");

    TObjPtr<ITrmStream> stream;
    trmCreateStream(&stream.p, 0);
    ASSERT_EQ(spec->Save(stream), S_OK);
    // Saving leaves the stream at its end, so it must be set back to the start before the load.
    stream->seek(0, kTrmSeekStart);
    CSpecification* loaded = NewSpec();
    // The stream has a record 4000 as well. If the look-up still held the record from before the
    // load, it would differ from the walk.
    loaded->AddRecord(4000);
    ASSERT_EQ(loaded->Load(stream), S_OK);
    expectLookUpsMatchTheWalk(loaded, "a load over a record");
    spec->RemoveAllRecords();
    // After the emptying just one record exists, with a high id; every other id in the fixed list
    // must give null.
    spec->AddRecord(5001);
    expectLookUpsMatchTheWalk(spec, "emptied");
}

TEST_F(RecordTest, PartitionFieldAndFieldsByKeyAndText) {
    CSpecification* spec = NewSpec();
    const INT id = spec->AddRecord(-1);
    spec->SetRecordField(id, kSpcFieldPartition, TRMVariant(3));
    EXPECT_EQ(Get(spec, id, kSpcFieldPartition).ToInt(), 3);
    TRMVariant value;
    // GetRecordField gives the partition as its name, while the record itself stores the number: 3
    // is read as "Parts".
    spec->GetRecordField(id, kSpcFieldPartition, value);
    EXPECT_EQ(Utf8(value.ToText()), "Parts");
    // A name is looked up in the style and stored as its id, here 4, so the spelling must be that
    // of the style. A value that is neither a whole number nor a name, such as 2.5, is stored as
    // -1.
    spec->SetRecordField(id, kSpcFieldPartition, TRMVariant(u"Standart parts"));
    EXPECT_EQ(Get(spec, id, kSpcFieldPartition).ToInt(), 4);
    spec->SetRecordField(id, kSpcFieldPartition, TRMVariant(2.5));
    EXPECT_EQ(Get(spec, id, kSpcFieldPartition).ToInt(), -1);

    EXPECT_EQ(spec->SetRecordFieldByKey(id, u"Mark", TRMVariant(u"AB.01")), 1);
    EXPECT_EQ(spec->SetRecordFieldByKey(id, u"Mass", TRMVariant(1.0)), 0);
    // The comma is read as the decimal sign. A text that is no number is refused with 0, and the
    // value before it stays.
    EXPECT_EQ(spec->SetRecordFieldText(id, u"Count", u"2,5"), 1);
    EXPECT_EQ(Get(spec, id, kSpcFieldCount).ToDouble(), 2.5);
    EXPECT_EQ(spec->SetRecordFieldText(id, u"Count", u"many"), 0);
    EXPECT_EQ(Get(spec, id, kSpcFieldCount).ToDouble(), 2.5);
    // Four characters hold three of the text and the closing zero, so "AB.01" is cut to "AB." and
    // the call still returns 1.
    WCHAR buffer[4];
    EXPECT_EQ(spec->GetRecordFieldText(id, u"Mark", buffer, 4), 1);
    EXPECT_EQ(trm::ToUtf8(buffer), "AB.");
    EXPECT_EQ(spec->GetRecordFieldText(id, u"Nothing", buffer, 4), 0);
}

// A text is read through the field's one reader, as a cell typed by a person is: a whole number
// of 32 bits for an Integer field, whose value stays, and is read back, when the text is refused.
TEST_F(RecordTest, FieldTextIsReadAsTheFieldsTypeTakesIt) {
    struct Case {
        const char16_t* text;
        INT result;
        const char* kept;  // the value read back and reloaded
    };
    // Each case starts from the value 12. The fraction, the number one above the 32-bit maximum
    // and the word are refused and leave 12. Spaces around 7 are dropped, and an empty text is
    // accepted and clears the field.
    const Case cases[] = {
        {u"1,5", 0, "12"}, {u"2147483648", 0, "12"}, {u"abc", 0, "12"}, {u" 7 ", 1, "7"}, {u"-3", 1, "-3"}, {u"", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        CSpecification* spec = NewSpec();
        ISpecificationStyle* style = spec->GetStyle();
        style->InsertColumn(99, 1001, u"Pieces", TRMVT_INT, 0);
        style->Release();
        const INT id = Add(spec, {{1001, TRMVariant(12)}});
        SetLastError(0);
        EXPECT_EQ(spec->SetRecordFieldText(id, u"Pieces", c.text), c.result);
        EXPECT_EQ(GetLastError(), c.result ? 0u : kSpcErrorValueRefused);
        WCHAR buffer[16];
        // Reading succeeds for a cleared field too and gives an empty text.
        ASSERT_EQ(spec->GetRecordFieldText(id, u"Pieces", buffer, 16), 1);
        EXPECT_EQ(trm::ToUtf8(buffer), c.kept);
        TObjPtr<ITrmStream> stream;
        trmCreateStream(&stream.p, 0);
        ASSERT_EQ(spec->Save(stream), S_OK);
        stream->seek(0, kTrmSeekStart);
        CSpecification* reopened = NewSpec();
        ASSERT_EQ(reopened->Load(stream), S_OK);
        const TRMVariant value = Get(reopened, id, 1001);
        EXPECT_EQ(Utf8(value.ToText()), c.kept);
        // After the reload the value must still be an integer and not a text that looks the same;
        // in the last case it is empty.
        EXPECT_TRUE(value.IsEmpty() || value.GetType() == TRMVT_INT);
    }
}

// A user field is matched by its name, not its number: "Coating" moves from 1001 to 1007.
TEST_F(RecordTest, CopyFieldsAcrossStyles) {
    CSpecification* spec = NewSpec();
    ISpecificationStyle* style = spec->GetStyle();
    style->InsertColumn(99, 1001, u"Coating", 9, 0);
    style->InsertColumn(99, 1002, u"Lost", 9, 0);
    const INT id = Add(spec, {{5, TRMVariant(u"Bolt")}, {1001, TRMVariant(u"Zn")}, {1002, TRMVariant(u"x")}});
    CSpecificationStyle other;
    other.CreateDefault(kSpcTypeSimple);
    other.InsertColumn(99, 1007, u"Coating", 9, 0);
    CRecord* target = NewSpcRecord();
    EXPECT_EQ(spec->CopyRecordFields(target, id, &other), 1);
    TRMVariant value;
    EXPECT_TRUE(target->GetField(1007, value));
    // Two fields arrive, the name and the coating. "Lost" has no counterpart in the other style
    // and is left out.
    EXPECT_EQ(target->GetFieldCount(), 2);
    // An unknown record id gives 0, and so does a null source, which also sets the error for a
    // missing argument.
    EXPECT_EQ(spec->CopyRecordFields(target, 77, nullptr), 0);
    SetLastError(0);
    EXPECT_EQ(spec->CopyFields(nullptr, target), 0);
    EXPECT_EQ(GetLastError(), kSpcErrorMissingArgument);
    target->Release();
    style->Release();
}

// A user field's values stay with the field that is the same field to the person. After the
// style editor (a copy of the style) that is the field of the same id, renamed or not: a field
// deleted and another added is no rename, the new one never takes the deleted one's id. Between
// a style and a stored template, numbered apart, only the name and type tell. What finds neither
// is dropped, and counted before, in a record that leaves a user partition the new style lacks
// too. The values come back as they went from a save and a reload.
TEST_F(RecordTest, SetStyleKeepsAValueWithTheSameFieldToThePerson) {
    struct Column {
        INT id;  // -1: added in the editor, numbered by the style
        const char16_t* name;
        INT type;
    };
    struct Case {
        const char* what;
        bool edited;  // a copy changed in the editor, else a template made apart
        std::vector<INT> deleted;
        std::vector<std::pair<INT, const char16_t*>> renamed;
        std::vector<Column> added;
        const char* coatingField;  // the field "Zn" and "Cr" are found under after the change, "": dropped
        INT pricesLost;            // records whose "Price" value the change counts as lost
    };
    // In the template whose 1002 is "Origin", "Zn" has to move from 1002 to 1001, where "Coating"
    // stands. In the retyped one the name matches but the type 3 differs from 9, so the value is
    // dropped.
    const Case cases[] = {
        {"renamed in the editor", true, {}, {{1002, u"Finish"}}, {}, "Finish", 0},
        {"deleted and another added in the editor", true, {1002}, {}, {{-1, u"Origin", 9}}, "", 0},
        {"deleted and one of its name added in the editor", true, {1002}, {}, {{-1, u"Coating", 9}}, "Coating", 0},
        {"a template with the field under another id", false, {}, {}, {{1007, u"Coating", 9}, {1002, u"Price", 3}},
         "Coating", 0},
        {"a template whose ids name other fields", false, {}, {},
         {{1002, u"Origin", 9}, {1001, u"Coating", 9}, {1003, u"Price", 3}}, "Coating", 0},
        {"a template with the field retyped", false, {}, {}, {{1002, u"Coating", 3}, {1001, u"Price", 3}}, "", 0},
        {"a template without either", false, {}, {}, {{1001, u"Cost", 9}}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSpecification* spec = NewSpec();
        ISpecificationStyle* style = spec->GetStyle();
        style->InsertColumn(99, 1001, u"Price", 3, 0);
        style->InsertColumn(99, 1002, u"Coating", 9, 0);
        style->InsertPartition(99, 150, u"Kits", 1);
        // Two records hold a price and two hold a coating, one of the latter in the user partition
        // 150. That is where the counts 2 for "Price" and "Coating" come from.
        const INT known = Add(spec, {{0, TRMVariant(3)}, {1002, TRMVariant(u"Zn")}, {1001, TRMVariant(2.5)}});
        Add(spec, {{0, TRMVariant(3)}, {1001, TRMVariant(4.0)}});
        const INT inKits = Add(spec, {{0, TRMVariant(150)}, {1002, TRMVariant(u"Cr")}});
        auto* changed = new CSpecificationStyle;
        // A copy keeps the ids of the fields and the partition "Kits". A style made with
        // CreateDefault has neither and is filled from the case.
        if (c.edited)
            changed->CopyFrom(style);
        else
            changed->CreateDefault(kSpcTypeSimple);
        // Columns are removed before others are added. The field added with -1 therefore gets its
        // id while the deleted one is already gone, which is when an old id could be reused.
        for (INT id : c.deleted)
            changed->RemoveColumn(changed->FindColumn(id));
        for (const auto& [id, name] : c.renamed)
            changed->SetColumnName(id, name);
        for (const Column& column : c.added)
            changed->InsertColumn(99, column.id, column.name, column.type, 0);
        std::vector<std::string> lost;
        // The count has to be taken before SetStyle, because the values it reports are dropped
        // there.
        for (const SpcLostValues& field : ValuesLostWithStyle(*spec, changed))
            lost.push_back(Utf8(field.field) + " " + std::to_string(field.records));
        std::vector<std::string> expected;
        if (c.pricesLost > 0)
            expected.push_back("Price " + std::to_string(c.pricesLost));
        if (!*c.coatingField)
            expected.push_back("Coating 2");
        EXPECT_EQ(lost, expected);
        spec->SetStyle(changed);
        // The test gives up its own reference here; the specification goes on using the style for
        // the save below.
        changed->Release();
        style->Release();

        CSpecification* reopened = NewSpec();
        TObjPtr<ITrmStream> stream;
        trmCreateStream(&stream.p, 0);
        ASSERT_EQ(spec->Save(stream), S_OK);
        stream->seek(0, kTrmSeekStart);
        ASSERT_EQ(reopened->Load(stream), S_OK);
        for (const auto& [record, value] : {std::pair{known, u"Zn"}, std::pair{inKits, u"Cr"}}) {
            // The names of all fields that hold the value are joined. A value kept in two places
            // would give two names and fail, and a dropped one gives an empty text.
            std::string holding;
            for (INT i = 0; i < reopened->GetFieldCount(); ++i) {
                const INT field = reopened->GetFieldId(i);
                if (Get(reopened, record, field).ToText() == TrmStringW(value))
                    holding += Utf8(reopened->GetFieldName(field));
            }
            EXPECT_EQ(holding, c.coatingField) << Utf8(value);
        }
        EXPECT_EQ(Get(reopened, inKits, kSpcFieldPartition).ToInt(), c.edited ? 150 : -1) << "a template lacks Kits";
    }
}

// A field the editor adds never takes an id a record still holds a value under, as one whose
// field was deleted earlier while the record stood in a partition the style no longer has.
TEST_F(RecordTest, AFieldAddedInTheEditorTakesNoIdARecordHolds) {
    CSpecification* spec = NewSpec();
    // The record holds a value under 1001 although no column of that id was added to the style.
    const INT kept = Add(spec, {{1001, TRMVariant(u"Cr")}});
    // This has to run before the style is copied, so that the copy knows the ids in use and
    // numbers its new field above them.
    ReserveRecordFieldIds(*spec);
    ISpecificationStyle* style = spec->GetStyle();
    auto* edited = new CSpecificationStyle;
    edited->CopyFrom(style);
    const INT origin = edited->InsertColumn(99, -1, u"Origin", 9, 0);
    EXPECT_EQ(origin, 1002) << "above 1001, which the record holds";
    spec->SetStyle(edited);
    // The new field starts empty for the old record, and the old value stays under its own id.
    EXPECT_EQ(Get(spec, kept, origin).ToText(), TrmStringW());
    EXPECT_EQ(Get(spec, kept, 1001).ToText(), TrmStringW(u"Cr"));
    edited->Release();
    style->Release();
}

TEST_F(RecordTest, TitleFieldsLinkEntriesAndContents) {
    CSpecification* spec = NewSpec();
    // The second "A" replaces the first in its place, so the walk gives each key once, in the
    // order they were first set.
    for (LPCWSTR key : {u"A", u"B", u"A"}) {
        SpcTitleField field;
        field.Key = key;
        field.Value = key;
        spec->SetTitleField(field);
    }
    std::string keys;
    SpcTitleField field;
    // HasTitleFields returns the position of the first entry, and GetNextTitleField moves it on
    // until it is 0, which ends the loop.
    for (INT position = spec->HasTitleFields(); position;) {
        spec->GetNextTitleField(position, field);
        keys += Utf8(field.Key);
    }
    EXPECT_EQ(keys, "AB");
    EXPECT_EQ(spec->GetTitleField(u"C", field), 0);
    // A key that is not found also clears the field passed in, which still held the last entry of
    // the walk.
    EXPECT_TRUE(field.Key.IsEmpty());

    for (INT i = 0; i < 3; ++i) {
        SpcLinkEntry entry;
        entry.ObjectId = TRMVariant(trmWorkID(i + 1, 0));
        entry.RecordId = 10 + i;
        EXPECT_EQ(spec->SetLinkEntry(entry), 1);
    }
    SpcLinkEntry entry;
    entry.ObjectId = TRMVariant(trmWorkID(2, 0));
    entry.RecordId = 7;
    // Object 2 has an entry already, so its record changes from 11 to 7 and the result is 0
    // instead of 1.
    EXPECT_EQ(spec->SetLinkEntry(entry), 0);
    std::vector<INT> visited;
    for (INT position = spec->GetFirstLinkEntryPosition(); position;) {
        spec->GetNextLinkEntry(position, entry);
        visited.push_back(entry.RecordId);
    }
    // Entries are walked from the newest to the oldest: object 3 with 12, object 2 with the
    // replaced 7, object 1 with 10. A changed entry keeps its place.
    EXPECT_EQ(visited, (std::vector<INT>{12, 7, 10}));
    EXPECT_TRUE(spec->IsRecordLinked(7));
    EXPECT_EQ(spec->GetRecordRefCount(7), 1);

    SpcRecordContent content;
    content.LeaderId = TRMVariant(trmWorkID(9, 9));
    SpcLeaderItem direct;
    direct.RecordId = 7;
    direct.Count = 2;
    SpcLeaderItem viaObject;
    viaObject.ObjectId = TRMVariant(trmWorkID(3, 0));
    viaObject.RecordId = 1;
    viaObject.Count = 5;
    content.Items.Add(direct);
    content.Items.Add(viaObject);
    spec->SetRecordContent(content);
    // An item that names an object is resolved through the link entries: object 3 leads to record
    // 12, and the item's own record 1 is ignored. Index 2 is past the two items and gives -1.
    EXPECT_EQ(spec->GetItemRecordId(content, 1), 12);
    EXPECT_EQ(spec->GetItemRecordId(content, 2), -1);
    EXPECT_EQ(spec->CountRecordRefs(7, true), 1);
    // Record 7 is now referred to twice, by the link entry of object 2 and by the first item of
    // the leader.
    EXPECT_EQ(spec->GetRecordRefCount(7), 2);
    // The inner call runs first and adds a record with an id of the specification's choice. Times
    // 0 it leaves 7 as the id asked for. Up to here record 7 was named by links and items without
    // existing.
    const INT record = spec->AddRecord(7 + 0 * spec->AddRecord(-1));
    (void)record;
    spec->SumItemCounts(7);
    // Items that resolve to record 7 are summed, which is the first with 2. The 5 of the second
    // item belongs to record 12.
    EXPECT_EQ(Get(spec, 7, kSpcFieldCount).ToInt(), 2);
}

TEST_F(RecordTest, DataBlocksAndOpenedGroups) {
    CSpecification* spec = NewSpec();
    BYTE block[200] = {1, 2, 3, 4, 5};
    spec->SetDataBlock(u"Bomsheet.OpenedPartitions", block, 200);
    BYTE out[4] = {9, 9, 9, 9};
    // The result is the full size of the block, 200, even when the buffer takes just 4 bytes. For
    // a name without a block it is 0 and the buffer is not touched.
    EXPECT_EQ(spec->GetDataBlock(u"Bomsheet.OpenedPartitions", out, 4), 200);
    EXPECT_EQ(out[3], 4);
    BYTE untouched[4] = {9, 9, 9, 9};
    EXPECT_EQ(spec->GetDataBlock(u"Specification.bUpdateMass", untouched, 4), 0);
    EXPECT_EQ(untouched[0], 9);

    spec->SetOpenedByKey(MakePartitionKey(3, -1), true);
    // Opening a group twice counts once, so a single close is enough below.
    spec->SetOpenedByKey(MakePartitionKey(3, -1), true);
    spec->SetOpenedByName(u"Kits", true);
    // The key has the partition in its low 16 bits and the execution above them, where -1 is
    // 0xFFFF: partition 3 without an execution is 0xFFFF0003.
    EXPECT_TRUE(spec->IsOpenedByKey(0xFFFF0003));
    spec->SetOpenedByKey(0xFFFF0003, false);
    EXPECT_FALSE(spec->IsOpenedByKey(0xFFFF0003));
    EXPECT_TRUE(spec->IsOpenedByName(u"Kits"));
    // Groups opened by name are kept apart from those opened by key, and this clears the names as
    // well.
    spec->ClearOpened();
    EXPECT_FALSE(spec->IsOpenedByName(u"Kits"));
}

TEST_F(RecordTest, ForwardingWithoutAStyle) {
    // Made directly, so that it has no style yet. Look-ups must then answer with -1, 0 or false,
    // and may not create a style on the way.
    auto* spec = new CSpecification;
    EXPECT_EQ(spec->GetSpecificationType(), -1);
    EXPECT_EQ(spec->FindFieldByName(u"Name"), -1);
    EXPECT_EQ(spec->GetPartitionId(0), -1);
    EXPECT_EQ(spec->GetExecutionCount(), 0);
    EXPECT_EQ(spec->FindExecution(1), -1);
    INT type = 5;
    EXPECT_FALSE(spec->GetFieldType(5, type));
    TRMVariant value;
    EXPECT_EQ(spec->GetRecordFieldByKey(1, u"Name", value), 0);
    // The lack of a style is reported even though the stream is null. This must come before
    // GetStyle, which makes one.
    EXPECT_EQ(spec->Save(nullptr), kSpcNoStyle);
    // The first style request makes a style.
    ISpecificationStyle* style = spec->GetStyle();
    ASSERT_NE(style, nullptr);
    style->Release();
    spec->Release();
}

TEST_F(RecordTest, ExportKinds) {
    CSpecification* spec = NewSpec();
    // One entry for each kind from 0 to 6: 0, 1, 3 and 5 are available.
    const INT expected[] = {1, 1, 0, 1, 0, 1, 0};
    for (INT kind = 0; kind < 7; ++kind)
        EXPECT_EQ(spec->IsExportAvailable(kind), expected[kind]) << kind;
    SetLastError(0);
    EXPECT_EQ(spec->Export(9), 0);
    EXPECT_EQ(GetLastError(), kSpcErrorUnsupportedKind);
    // The list is static so that the lambda can reach it without a capture.
    static std::vector<INT> kinds;
    PositionServices().exportSpecification = [](CSpecification*, INT kind) {
        kinds.push_back(kind);
        return 7;
    };
    for (INT kind : {0, 1, 2, 3, 4, 5})
        spec->Export(kind);
    // Kind 4 never reaches the service, while kind 2 does although it is not reported as
    // available. The list is compared before the further export below adds to it.
    EXPECT_EQ(kinds, (std::vector<INT>{0, 1, 2, 3, 5}));
    EXPECT_EQ(spec->Export(2), 7);
    // The replaced service is shared beyond this test, so it has to be put back for the tests that
    // run later.
    ResetPositionServices();
}

}  // namespace
}  // namespace bomsheet::test
