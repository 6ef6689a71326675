// The specification stream: a full round trip, hand-built older versions, the flat buffer of
// major version 1, and refused input that leaves the specification as it was.
#include <gtest/gtest.h>

#include "bomsheetmodule.h"
#include "trmspecification/spcleader.h"
#include "bomsheettest.h"
#include "specification/flatbuffer.h"
#include "specification/specvalues.h"
#include "tmtyp/document.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Saves, loads and compares whole specifications, using a text description of their content as the
// measure of equality. Full() fills a specification, RoundTrip() sends it through a stream into
// another one, and Describe() turns either into text. Older formats are written by hand with
// OldStream(), FlatBuffer() and WrapFlat(), so they do not depend on what Save() writes today.
// Refusal tests take a description before the failing load and expect the same one after it. A
// stream has to be moved back to its start between writing and loading.
std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

TObjPtr<ITrmStream> NewStream() {
    TObjPtr<ITrmStream> stream;
    trmCreateStream(&stream.p, 0);
    return stream;
}

// Everything a specification holds, as comparable text.
std::string Describe(CSpecification* spec) {
    std::string text = Utf8(spec->GetStyleName()) + " type " + std::to_string(spec->GetSpecificationType()) + " columns " +
                       std::to_string(spec->GetFieldCount()) + " executions " + std::to_string(spec->GetExecutionCount()) + "\n";
    // Records come in table order, which differs between a saved and a loaded specification, so
    // they are gathered with their ids and sorted before being written out. Data blocks are
    // treated alike; title fields, links and leader contents are not sorted, so their order counts
    // in a comparison.
    std::vector<std::pair<INT, std::string>> records;
    for (TrmPosition position = spec->GetFirstRecordPosition(); position;) {
        IRecord* record;
        spec->GetNextRecord(position, record);
        std::string fields = std::to_string(record->GetId()) + ":";
        // The field walk starts from -1, which comes before the first field id.
        INT id = -1;
        TRMVariant value;
        // The type number is written beside the text, so a value that comes back with the same
        // text but another type still shows as a difference.
        while (record->GetNextField(id, value))
            fields += " " + std::to_string(id) + "=" + std::to_string(value.GetType()) + "/" + Utf8(value.ToText());
        records.emplace_back(record->GetId(), fields);
    }
    std::sort(records.begin(), records.end());
    for (const auto& [id, fields] : records)
        text += fields + "\n";
    SpcTitleField field;
    // The result of HasTitleFields() serves as the first position, and 0 ends the walk.
    for (INT position = spec->HasTitleFields(); position;) {
        spec->GetNextTitleField(position, field);
        text += "T " + Utf8(field.Key) + "|" + Utf8(field.Name) + "|" + Utf8(field.Caption) + "|" + Utf8(field.Value) + "\n";
    }
    std::vector<std::string> blocks;
    for (TrmPosition position = spec->GetFirstDataBlockPosition(); position;) {
        WCHAR name[256];
        spec->GetNextDataBlockName(position, name);
        BYTE bytes[16] = {};
        // Only the length and the first byte of a block enter the description; a change in later
        // bytes would not show here.
        const INT length = spec->GetDataBlock(name, bytes, 16);
        blocks.push_back("B " + trm::ToUtf8(name) + " " + std::to_string(length) + " " + std::to_string(bytes[0]));
    }
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& block : blocks)
        text += block + "\n";
    SpcLinkEntry entry;
    for (INT position = spec->GetFirstLinkEntryPosition(); position;) {
        spec->GetNextLinkEntry(position, entry);
        text += "L " + Utf8(entry.ObjectId.ToText()) + " " + std::to_string(entry.RecordId) + "\n";
    }
    SpcRecordContent content;
    for (INT position = spec->GetFirstRecordContentPosition(); position;) {
        spec->GetNextRecordContent(position, content);
        text += "C " + Utf8(content.LeaderId.ToText()) + " " + Utf8(content.Text) + " sheet " + std::to_string(content.SheetNumber);
        for (INT z = 0; z < content.ZoneKeys.GetSize(); ++z)
            text += " z" + std::to_string(content.ZoneKeys.GetAt(z)) + "=" + Utf8(content.ZoneTexts.GetAt(z));
        for (INT k = 0; k < content.Items.GetSize(); ++k) {
            const SpcLeaderItem& item = content.Items.GetData()[k];
            text += " [" + std::to_string(item.Position) + "," + std::to_string(item.RecordId) + "," + Utf8(item.ObjectId.ToText()) +
                    "," + Utf8(item.Label) + "," + Utf8(item.Name) + "," + std::to_string(item.Shown) + "," +
                    std::to_string(item.Pending) + "," + std::to_string(item.Count) + "]";
        }
        text += "\n";
    }
    text += "opened " + std::to_string(spec->IsOpenedByKey(MakePartitionKey(3, -1))) + std::to_string(spec->IsOpenedByName(u"Kits"));
    text += " owner " + Utf8(spec->GetOwnerId().ToString()) + " modified " + std::to_string(spec->GetModifiedFlag()) + " edit " +
            std::to_string(spec->GetEditMode()) + " id " + Utf8(spec->GetId().ToText());
    return text;
}

class StreamTest : public SpecTest {
protected:
    // A full specification: partitions, executions, every kind of field, title block, data
    // blocks, links, leader contents and editor state.
    CSpecification* Full() {
        CSpecification* spec = NewSpec(kSpcTypeGroupA);
        ISpecificationStyle* style = spec->GetStyle();
        // With -1 the style chooses the id. This first user column becomes 1001, the id under
        // which the record below stores "Zn".
        style->InsertColumn(99, -1, u"Coating", 9, 0);
        style->InsertPartition(99, -1, u"Kits", 1);
        // The execution's own number 5 differs from the index 3 it is inserted at, so mixing up
        // the two would show in FindExecution().
        const SpcExecution lettered{5, u'a'};
        style->InsertExecution(3, &lettered);
        style->Release();
        TrmArray<double> sizes;
        sizes.Add(8);
        sizes.Add(1.25);
        TrmArray<TrmStringW> words;
        words.Add(u"alpha");
        BYTE raw[3] = {1, 2, 3};
        TRMVariant blob;
        blob.SetUnknownData(raw, 3);
        // The fields mix whole numbers, a fraction, a flag, texts, arrays of doubles and of texts,
        // a link id and raw bytes, so that each kind of value passes through the stream.
        Add(spec, {{0, TRMVariant(3)}, {3, TRMVariant(1)}, {4, TRMVariant(u"АБВГ.123")}, {5, TRMVariant(u"Bolt #M8#")},
                   {6, TRMVariant(2.5)}, {9, TRMVariant(true)}, {11, TRMVariant(5)}, {1001, TRMVariant(u"Zn")},
                   {16, TRMVariant(sizes)}, {17, MakeLinkIdValue(0x100000005ull)}, {22, TRMVariant(words)}, {12, blob}});
        Add(spec, {{0, TRMVariant(101)}, {18, TRMVariant(2)}, {999, TRMVariant(trmWorkID(7, 8))}});
        // A record that was added and removed must not come back after a load; the source's
        // description no longer lists it.
        spec->RemoveRecord(spec->AddRecord(-1));
        SpcTitleField field{u"Designation", u"Designation", u"Designation", u"АБВГ.000"};
        spec->SetTitleField(field);
        // The length is given because the data holds zero bytes; measured as a C string it would
        // be 1 instead of 4.
        spec->SetDataBlock(u"Specification.bUpdateMass", "\1\0\0\0", 4);
        SpcLinkEntry entry;
        entry.ObjectId = TRMVariant(trmWorkID(1, 2));
        entry.RecordId = 1;
        spec->SetLinkEntry(entry);
        SpcRecordContent content;
        content.LeaderId = TRMVariant(trmWorkID(3, 4));
        content.Text = u"1";
        content.SheetNumber = 2;
        content.SetZone(0, u"A3");
        // The item's count is left unset and is described as 0. A count set here would be lost in
        // the stream, and the two descriptions would differ.
        SpcLeaderItem item;
        item.Position = 1;
        item.RecordId = 1;
        item.Label = u"1(2)";
        item.Name = u"Bolt M8";
        item.Shown = 0;
        item.Pending = 1;
        content.Items.Add(item);
        spec->SetRecordContent(content);
        spec->SetOpenedByKey(MakePartitionKey(3, -1), true);
        spec->SetOpenedByName(u"Kits", true);
        spec->SetOwnerId(trmWorkID(9, 9, 4));
        spec->SetModifiedFlag(1);
        spec->SetEditMode(1);
        spec->SetId(TRMVariant(trmWorkID(5, 5)));
        return spec;
    }

    std::string RoundTrip(CSpecification* source, CSpecification* target) {
        TObjPtr<ITrmStream> stream = NewStream();
        EXPECT_EQ(source->Save(stream), S_OK);
        // Saving leaves the stream at its end, so without this the load would find nothing to
        // read.
        stream->seek(0, kTrmSeekStart);
        WORD major = 0, minor = 0;
        EXPECT_EQ(target->Load(stream, &major, &minor), S_OK);
        // These are the versions Save() writes; a change of the stream format has to change them
        // here too.
        EXPECT_EQ(major, 7);
        EXPECT_EQ(minor, 10);
        return Describe(target);
    }
};

TEST_F(StreamTest, FullSpecificationRoundTrip) {
    CSpecification* source = Full();
    // The target starts with another type than the source, so a matching description cannot come
    // from what it held before.
    CSpecification* target = NewSpec(kSpcTypeSimple);
    // Taken before the save, so a save that changed its own source would show as well.
    const std::string expected = Describe(source);
    // The items' counts are not kept.
    EXPECT_EQ(RoundTrip(source, target), expected);
    // Makes sure the leader item is in the description at all, with Shown 0, Pending 1 and Count
    // 0; otherwise two texts that both lack it would compare equal.
    EXPECT_NE(expected.find("Bolt M8,0,1,0]"), std::string::npos);
    EXPECT_EQ(target->GetSpecificationType(), kSpcTypeGroupA);
    EXPECT_EQ(Utf8(target->GetFieldName(1001)), "Coating");
    EXPECT_EQ(target->FindExecution(5), 3);
    // A new record after the load does not reuse an id.
    EXPECT_EQ(target->AddRecord(-1), 3);
}

TEST_F(StreamTest, StyleLessSaveAndNewerVersion) {
    auto* bare = new CSpecification;
    TObjPtr<ITrmStream> stream = NewStream();
    EXPECT_EQ(bare->Save(stream), kSpcNoStyle);
    // Starts at 1 so that the 0 expected below has to come from getSize(). A save without a style
    // must not leave even a block header behind.
    ULONGLONG size = 1;
    stream->getSize(size);
    EXPECT_EQ(size, 0u);
    bare->Release();

    CSpecification* spec = Full();
    const std::string before = Describe(spec);
    // The block of version 8 is empty, so the version has to be judged before any content is read;
    // otherwise the load would report a read error instead of kSpcNewerVersion.
    stream->beginBlock(8, 0, 0);
    stream->endBlock();
    stream->seek(0, kTrmSeekStart);
    EXPECT_EQ(spec->Load(stream), kSpcNewerVersion);
    EXPECT_EQ(Describe(spec), before);
}

TEST_F(StreamTest, DamagedStreamsLeaveTheSpecificationAsItWas) {
    CSpecification* spec = Full();
    const std::string before = Describe(spec);
    TObjPtr<ITrmStream> stream = NewStream();
    ASSERT_EQ(Full()->Save(stream), S_OK);
    ULONGLONG size = 0;
    stream->getSize(size);
    // The step gives at most 23 cuts spread over the stream: for 2300 bytes it is 101, with cuts
    // at 1, 102 and so on up to 2223. The full length is left out because it would load.
    for (ULONGLONG cut = 1; cut < size; cut += size / 23 + 1) {
        TObjPtr<ITrmStream> part = NewStream();
        stream->copyTo(part);
        part->setSize(cut);
        part->seek(0, kTrmSeekStart);
        EXPECT_TRUE(FAILED(spec->Load(part))) << cut;
        // The same specification takes every failed load, so a small change left by one of them is
        // still seen at the next cut.
        EXPECT_EQ(Describe(spec), before) << cut;
    }
}

// A load fills the record and block tables in another order than the save wrote them; with
// enough records (ids 4 and 15 share a chain) and blocks the next save must still give the same bytes.
TEST_F(StreamTest, AnUnchangedSpecificationSavesTheSameBytes) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    for (INT i = 0; i < 40; ++i)
        spec->GetRecord(spec->AddRecord(-1))->SetField(kSpcFieldCount, TRMVariant(i));
    for (const char16_t* name : {u"Specification.bUpdateMass", u"Block A", u"Block B", u"Block C", u"Z", u"a"})
        spec->SetDataBlock(name, "\1\0\0\0", 4);
    // The first text comes from the original, the second from a specification loaded once and the
    // third from one loaded twice, because each turn goes on with what it has just loaded.
    TrmStringW saved[3];
    for (TrmStringW& text : saved) {
        TObjPtr<ITrmStream> stream = NewStream();
        ASSERT_EQ(spec->Save(stream), S_OK);
        stream->toText(text);
        stream->seek(0, kTrmSeekStart);
        CSpecification* loaded = NewSpec(kSpcTypeSimple);
        ASSERT_EQ(loaded->Load(stream), S_OK);
        spec = loaded;
    }
    EXPECT_TRUE(saved[1] == saved[0]);
    // The two comparisons catch different faults: a load that reversed an order would give equal
    // bytes on every second save and fail only the first check.
    EXPECT_TRUE(saved[2] == saved[0]);
}

TEST_F(StreamTest, RepeatedRecordIdIsRefused) {
    TObjPtr<ITrmStream> stream = NewStream();
    TObjPtr<ITrmStream> style = NewStream();
    CSpecificationStyle simple;
    simple.CreateDefault(kSpcTypeSimple);
    simple.Save(style);
    // The stream holds a style, no title fields and two records; each record block has the id 4
    // and a field count of 0.
    stream->beginBlock(2, 0, 0);
    stream->writeStream(style);
    stream->writeInt(0);
    stream->writeInt(2);
    for (int i = 0; i < 2; ++i) {
        stream->beginBlock(1, 0, 0);
        stream->writeInt(4);
        stream->writeInt(0);
        stream->endBlock();
    }
    stream->endBlock();
    stream->seek(0, kTrmSeekStart);
    CSpecification* spec = Full();
    const std::string before = Describe(spec);
    EXPECT_EQ(spec->Load(stream), E_NOINTERFACE);
    // The first of the two records is valid by itself, and still neither it nor the new style may
    // show after the refusal.
    EXPECT_EQ(Describe(spec), before);
}

// A hand-built stream of an older version: style, one title field in a (1, 0) block, one
// record, no blocks, one link entry, the reserved words and the id, then what the version has.
TObjPtr<ITrmStream> OldStream(WORD major, WORD minor, LPCWSTR titleName) {
    TObjPtr<ITrmStream> stream = NewStream();
    // The style is saved to a stream of its own and then embedded whole, as the first item of the
    // block.
    TObjPtr<ITrmStream> style = NewStream();
    CSpecificationStyle simple;
    simple.CreateDefault(kSpcTypeSimple);
    simple.Save(style);
    stream->beginBlock(major, minor, 0);
    stream->writeStream(style);
    stream->writeInt(1);
    stream->beginBlock(1, 0, 0);
    // The block holds only a name and a value, without a key, so the load has to find the key from
    // the name: "Developed" is later looked up as "Author".
    stream->writeString(titleName);
    stream->writeString(u"АБВГ");
    stream->endBlock();
    stream->writeInt(1);
    stream->beginBlock(1, 0, 0);
    // An id of -1 leaves the numbering to the load. The record becomes number 1, which is the id
    // that the link entry below refers to and that the tests read.
    stream->writeInt(-1);
    stream->writeInt(1);
    stream->writeInt(5);
    stream->writeVariant(TRMVariant(u"Old"));
    stream->endBlock();
    stream->writeInt(0);
    stream->writeInt(1);
    stream->beginBlock(1, 0, 0);
    stream->writeVariant(TRMVariant(trmWorkID(1, 1)));
    stream->writeInt(1);
    stream->endBlock();
    stream->writeInt(-1);
    stream->writeInt(1);
    stream->writeVariant(TRMVariant());
    // Streams from (5, 1) on carry a GUID after the id; leaving it out would make the block too
    // short for its version.
    if (major >= 5 && minor >= 1)
        stream->writeGuid(GUID{});
    stream->endBlock();
    stream->seek(0, kTrmSeekStart);
    return stream;
}

TEST_F(StreamTest, OlderStreamVersions) {
    // The list is shared by all loads in the process, so entries left by other tests would spoil
    // the count at the end.
    DocumentsWithLoadedLeaders().RemoveAll();
    // Major version 1 is left out because its block holds a flat buffer, which has its own tests.
    for (WORD major : {0, 2, 3, 4, 5}) {
        CSpecification* spec = NewSpec(kSpcTypeSimple);
        // Owner, edit mode and opened keys are not in these streams, so the load must leave them
        // as set here. The leader content is treated differently: it is dropped, even though the
        // stream has none to replace it.
        spec->SetOwnerId(trmWorkID(3, 3));
        spec->SetEditMode(4);
        spec->SetOpenedByKey(7, true);
        SpcRecordContent content;
        content.LeaderId = TRMVariant(1);
        spec->SetRecordContent(content);
        ASSERT_EQ(spec->Load(OldStream(major, major == 5 ? 1 : 0, u"Developed")), S_OK) << major;
        EXPECT_EQ(Utf8(Get(spec, 1, 5).ToText()), "Old");
        SpcTitleField field;
        // Looking the field up by its key shows that the stored name was translated, while the
        // caption keeps the stored text.
        EXPECT_EQ(spec->GetTitleField(u"Author", field), 1);
        EXPECT_EQ(Utf8(field.Caption), "Developed");
        EXPECT_EQ(spec->GetLinkEntryCount(), 1);
        EXPECT_EQ(spec->GetOwnerId(), trmWorkID(3, 3));
        EXPECT_EQ(spec->GetEditMode(), 4);
        EXPECT_TRUE(spec->IsOpenedByKey(7));
        EXPECT_EQ(spec->GetRecordContentCount(), 0) << major;
    }
    // Only (5, 1) .. (5, 4) streams, which had no leader contents, ask for a refresh.
    ASSERT_EQ(DocumentsWithLoadedLeaders().GetSize(), 1);
    EXPECT_EQ(DocumentsWithLoadedLeaders().GetAt(0), Document()->getId());

    // A field whose name has no key keeps its name as key and caption; none at all is dropped.
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    ASSERT_EQ(spec->Load(OldStream(2, 0, u"Weight")), S_OK);
    SpcTitleField field;
    EXPECT_EQ(spec->GetTitleField(u"Weight", field), 1);
    // Loading into the same specification also shows that title fields are replaced: "Weight" from
    // the load before is gone, so the count is 0.
    ASSERT_EQ(spec->Load(OldStream(2, 0, u"")), S_OK);
    EXPECT_EQ(spec->GetTitleFieldCount(), 0);
}

TEST_F(StreamTest, LoadKeepsOpenedSetsAndAddsTheStoredOnes) {
    CSpecification* source = Full();
    CSpecification* target = NewSpec(kSpcTypeSimple);
    target->SetOpenedByKey(42, true);
    // The returned description is not needed here, only the load and the checks inside
    // RoundTrip(). It cannot equal the source's, because key 42 stays opened in the target.
    RoundTrip(source, target);
    EXPECT_TRUE(target->IsOpenedByKey(42));
    EXPECT_TRUE(target->IsOpenedByKey(MakePartitionKey(3, -1)));
}

// A flat buffer of version `version`: a style, a title field, two records, a data block and,
// by version, link entries and the reserved words with the id.
std::vector<BYTE> FlatBuffer(INT version, bool withStyle = true) {
    FlatWriter w;
    // The buffer's own version comes first and the length of the style follows at offset 4, where
    // a later test plants a false one.
    w.PutInt(version);
    CSpecificationStyle style;
    style.CreateDefault(kSpcTypeSimple);
    const TrmArray<BYTE> styleBytes = WriteStyleBuffer(&style);
    if (withStyle) {
        w.PutInt(styleBytes.GetSize());
        w.PutRaw(styleBytes.GetData(), styleBytes.GetSize());
    } else {
        w.PutInt(0);
    }
    // Title fields are pairs of caption and value. The second caption has no key, so only one of
    // the two fields survives the load.
    w.PutInt(2);
    w.PutText(u"Developed");
    w.PutText(u"Ivanov");
    w.PutText(u"Unknown caption");
    w.PutText(u"x");
    // Two records follow. The first has the id 4 and two fields, 5 and 12; the second has the id 6
    // and no fields.
    w.PutInt(2);
    w.PutInt(4);
    w.PutInt(2);
    w.PutInt(5);
    // A value is a 16-byte head that starts with its type, here 9 for text, followed by its data.
    // Of the 21 bytes 20 are written: the head, "Nut" and one closing zero.
    BYTE name[16 + 5] = {9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'N', 'u', 't', 0, 0};
    w.PutRaw(name, 20);
    w.PutInt(12);
    std::vector<BYTE> file(300, 0);
    // The two words form a 64-bit link id with the low half first: 5 and 1 give 0x100000005. The
    // path starts at byte 268 of the same 300 bytes, and the load splits them into the file field
    // and the link id field.
    PutLe32(file.data(), 5);
    PutLe32(file.data() + 4, 1);
    const char path[] = "C:\\parts\\nut.part";
    std::memcpy(file.data() + 268, path, sizeof path);
    BYTE head[16] = {11, 0, 0, 0, 0, 0, 0, 0};
    // Data of variable size has its length in the head at offset 8, and the bytes follow the head
    // directly.
    PutLe32(head + 8, 300);
    w.PutRaw(head, 16);
    w.PutRaw(file.data(), 300);
    w.PutInt(6);
    w.PutInt(0);
    w.PutInt(1);
    w.PutText(u"Specification.bUpdateMass");
    w.PutBytes("\1\0\0\0", 4);
    // Version 39 ends after the data blocks. Version 40 adds the link entries, here one that leads
    // to record 4.
    if (version >= 40) {
        w.PutInt(1);
        BYTE id[32] = {20, 0, 0, 0, 0, 0, 0, 0, 1};
        id[16] = 0xAB;
        w.PutRaw(id, 32);
        w.PutInt(4);
    }
    // Version 41 adds two reserved words and then the id, a whole number whose value 77 stands at
    // offset 8 of its head.
    if (version >= 41) {
        w.PutInt(-5);
        w.PutInt(6);
        BYTE id[16] = {1, 0, 0, 0, 0, 0, 0, 0, 77};
        w.PutRaw(id, 16);
    }
    return w.Bytes();
}

TObjPtr<ITrmStream> WrapFlat(const std::vector<BYTE>& bytes) {
    TObjPtr<ITrmStream> stream = NewStream();
    // The block's version 1 only says that a flat buffer is inside; the version of its layout, 39
    // to 41 here, is the first integer of the bytes.
    stream->beginBlock(1, 0, 0);
    stream->writeBytes(bytes.data(), static_cast<UINT>(bytes.size()));
    stream->endBlock();
    stream->seek(0, kTrmSeekStart);
    return stream;
}

TEST_F(StreamTest, FlatBuffersOfEachVersion) {
    for (INT version : {39, 40, 41}) {
        CSpecification* spec = NewSpec(kSpcTypeGroupA);
        SpcLinkEntry kept;
        // A link entry with a whole number as its object shows whether links were replaced. The
        // buffer of version 39 has no links and leaves this one; from 40 on the stored entry with
        // a work id takes its place. The count is 1 either way, so the type is what tells them
        // apart.
        kept.ObjectId = TRMVariant(9);
        spec->SetLinkEntry(kept);
        ASSERT_EQ(spec->Load(WrapFlat(FlatBuffer(version))), S_OK) << version;
        EXPECT_EQ(spec->GetSpecificationType(), kSpcTypeSimple);
        EXPECT_EQ(spec->GetTitleFieldCount(), 1);
        SpcTitleField field;
        EXPECT_EQ(spec->GetTitleField(u"Author", field), 1);
        EXPECT_EQ(Utf8(field.Value), "Ivanov");
        EXPECT_EQ(Utf8(Get(spec, 4, 5).ToText()), "Nut");
        EXPECT_EQ(Utf8(Get(spec, 4, kSpcFieldFile).ToText()), "C:\\parts\\nut.part");
        EXPECT_EQ(ReadLinkId(Get(spec, 4, kSpcFieldLinkId)), 0x100000005ull);
        EXPECT_EQ(spec->GetLinkEntryCount(), 1);
        SpcLinkEntry entry;
        INT position = 1;
        spec->GetNextLinkEntry(position, entry);
        EXPECT_EQ(entry.ObjectId.GetType(), version >= 40 ? TRMVT_WORKID : TRMVT_INT) << version;
        EXPECT_EQ(spec->GetId().ToInt(), version >= 41 ? 77 : 0) << version;
    }
}

TEST_F(StreamTest, FlatBuffersRefused) {
    CSpecification* spec = Full();
    const std::string before = Describe(spec);
    std::vector<BYTE> newer = FlatBuffer(50);
    // A newer buffer gives -1 when read directly and E_FAIL through a stream, unlike a newer
    // stream version, which has a code of its own.
    EXPECT_EQ(spec->LoadFromBuffer(newer.data(), static_cast<INT>(newer.size())), -1);
    EXPECT_EQ(spec->Load(WrapFlat(newer)), E_FAIL);
    const std::vector<BYTE> good = FlatBuffer(41);
    // Each cut is shorter than the buffer, down to an empty one. Success returns the number of
    // bytes read, so both 0 and negative results count as refusals.
    for (size_t cut = 0; cut < good.size(); cut += 13)
        EXPECT_LT(spec->LoadFromBuffer(good.data(), static_cast<INT>(cut)), 1) << cut;
    std::vector<BYTE> forged = good;
    // Added to the offset 8 where the style begins, this length would exceed the range of INT, so
    // it has to be compared with the bytes that are left.
    PutLe32(forged.data() + 4, 0x7FFFFFFF);  // a style longer than the buffer
    EXPECT_LT(spec->LoadFromBuffer(forged.data(), static_cast<INT>(forged.size())), 1);
    EXPECT_EQ(Describe(spec), before);
    // The same bytes uncut do load, and the result equals the full size, which shows that the
    // refusals came from the cuts and that nothing is left unread.
    EXPECT_EQ(spec->LoadFromBuffer(good.data(), static_cast<INT>(good.size())), static_cast<INT>(good.size()));
}

}  // namespace
}  // namespace bomsheet::test
