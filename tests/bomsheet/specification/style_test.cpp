// The specification style: defaults, columns and partitions, blocks, the stream and buffer
// forms, stored styles and style files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "resource.h"
#include "specification/flatbuffer.h"
#include "specification/stylenames.h"
#include "specification/stylestorage.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/stylemanager.h"
#include "win/resource.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// The fixture owns one reference to each style in m_styles. A test that obtains a style elsewhere,
// for example from LoadStoredStyle, pushes it here instead of releasing it, so a failed ASSERT
// that leaves the test early still frees it.
struct StyleTest : SpecTest {
    CSpecificationStyle* Style(INT type) {
        auto* style = new CSpecificationStyle;
        // CreateDefault prefers a style stored under the type's default name to the built-in one,
        // as StoredStylesByName shows. A test that saves or deletes a record under such a name
        // therefore changes what later Style() calls return.
        style->CreateDefault(type);
        m_styles.push_back(style);
        return style;
    }
    void TearDown() override {
        // The styles are let go before the base fixture is torn down, while whatever it set up for
        // them still stands.
        for (auto* style : m_styles)
            style->Release();
        SpecTest::TearDown();
    }
    std::vector<CSpecificationStyle*> m_styles;
};

// The ids come in position order, so comparing the vector checks both which columns exist and how
// they are arranged.
std::vector<INT> ColumnIds(ISpecificationStyle* style) {
    std::vector<INT> ids;
    for (INT i = 0; i < style->GetColumnCount(); ++i)
        ids.push_back(style->GetColumnId(i));
    return ids;
}

// Every member of two styles, in a comparable text.
std::string Describe(CSpecificationStyle* s) {
    std::string text = Utf8(s->GetName()) + "|" + std::to_string(s->GetType()) + "|" + std::to_string(s->GetStartNumber()) +
                       "|" + Utf8(s->GetReferenceText()) + "\n";
    for (INT i = 0; i < s->Columns().GetSize(); ++i) {
        // Columns and partitions are read from the stored records, not through GetColumnName or
        // GetPartitionName, which drop a leading dot or translate standard names. The text
        // therefore compares what is stored rather than what is shown.
        const SpcColumn& c = *s->Columns().GetAt(i);
        text += "C" + std::to_string(c.id) + Utf8(c.name) + std::to_string(c.type) + std::to_string(c.kind) +
                std::to_string(c.shownInSpecification) + std::to_string(c.shownInLeader) + std::to_string(c.widthInSpecification) +
                "," + std::to_string(c.widthInLeader) + "\n";
    }
    for (INT i = 0; i < s->Partitions().GetSize(); ++i) {
        const SpcPartition& p = *s->Partitions().GetAt(i);
        text += "P" + std::to_string(p.id) + Utf8(p.name) + std::to_string(p.numbered) + Utf8(p.quantitySymbol) + "\n";
    }
    for (INT i = 0; i < s->Executions().GetSize(); ++i)
        text += "E" + std::to_string(s->Executions().GetAt(i).number) + "/" + std::to_string(s->Executions().GetAt(i).letter) + "\n";
    // Fill sets keys 0 and 7 but not 4, so a load that invents a block or files one under the
    // wrong key also changes the text.
    for (INT key : {0, 4, 7}) {
        BYTE bytes[100] = {};
        // GetDataBlock returns the stored length even when it copies less, and the next line takes
        // that many bytes from the array. Blocks that tests store under these keys must therefore
        // fit in 100 bytes.
        const INT length = s->GetDataBlock(key, bytes, 100);
        text += "D" + std::to_string(key) + ":" + std::to_string(length) + ":" + std::string(bytes, bytes + length) + "\n";
    }
    BYTE named[10] = {};
    // Three bytes are appended whatever the returned length is. The array is zeroed first, so a
    // style without the "Grid" block still gives a repeatable text.
    text += "N" + std::to_string(s->GetNamedBlock(u"Grid", named, 10)) + std::string(named, named + 3) + "\n";
    // Fill stores a rule for partition 3 only. The other ids add the defaults that
    // GetNumberingRule supplies when it returns false, and the stored flag tells a real rule from
    // one that happens to equal the defaults.
    for (INT id : {3, 4, 101}) {
        SpcNumberingRule rule;
        const bool stored = s->GetNumberingRule(id, rule);
        text += "R" + std::to_string(stored) + std::to_string(rule.continuousCount) + std::to_string(rule.increaseBy) +
                std::to_string(rule.increaseAfterPartition) + "\n";
    }
    return text;
}

// A style with something in every member.
void Fill(CSpecificationStyle* s) {
    // Position -1 puts the column in front, and id -1 asks for the next free user id. On a style
    // without user columns that id is 1001, which the next line relies on, so Fill suits a fresh
    // style and not one that already has user columns.
    s->InsertColumn(-1, -1, u".Weight class", 9, 0);
    s->SetColumnWidth(1001, 1, -1);
    s->InsertPartition(99, -1, u"Kits", 1);
    s->SetQuantitySymbol(3, u"pcs");
    // The letter is outside ASCII, so a form that kept one byte of it would not survive a round
    // trip. Describe prints its code: this execution reads "E7/1041".
    const SpcExecution lettered{7, u'Б'};
    s->InsertExecution(3, &lettered);
    // The length 21 counts the characters without the terminating zero; blocks are raw bytes with
    // an explicit size.
    s->SetDataBlock(0, "table export settings", 21);
    s->SetDataBlock(7, "x", 1);
    s->SetNamedBlock(u"Grid", "abc", 3);
    s->SetStartNumber(5);
    // The three values, continuousCount 2, increaseBy 5 and increaseAfterPartition 4, differ from
    // one another so that a load that swaps two fields is noticed.
    const SpcNumberingRule rule{2, 5, 4};
    s->SetNumberingRule(3, &rule);
    s->SetReferenceText(u"by ABCD.123");
    s->SetName(u"Mine");
}

TEST_F(StyleTest, DefaultsOfEachType) {
    CSpecificationStyle* simple = Style(kSpcTypeSimple);
    EXPECT_EQ(ColumnIds(simple), (std::vector<INT>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Utf8(simple->GetName()), "Simple");
    EXPECT_EQ(Utf8(simple->GetColumnName(0)), "Partition");
    std::vector<INT> numbered;
    for (INT i = 0; i < simple->GetPartitionCount(); ++i)
        numbered.push_back(simple->IsPartitionNumbered(simple->GetPartitionId(i)));
    // Of the eight default partitions the first and the last are not numbered; the six between
    // them are.
    EXPECT_EQ(numbered, (std::vector<INT>{0, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(simple->GetExecutionCount(), 3);
    EXPECT_EQ(simple->GetStartNumber(), 1);

    CSpecificationStyle* groupB = Style(kSpcTypeGroupB);
    EXPECT_EQ(ColumnIds(groupB).back(), 11);
    // A hidden column is still a column: 11 belongs to group B, is shown in the leader but not in
    // the specification, and keeps a width of 100 for the place where it is hidden.
    EXPECT_EQ(groupB->GetColumnShown(11, kSpcInSpecification), 0);
    EXPECT_EQ(groupB->GetColumnShown(11, kSpcInLeader), 1);
    EXPECT_EQ(groupB->GetColumnWidth(11, kSpcInSpecification), 100);
    EXPECT_EQ(ColumnIds(Style(kSpcTypeWiring)).back(), 27);
    // Type 3 still gets eight columns and keeps its number, but has no default name.
    CSpecificationStyle* other = Style(3);
    EXPECT_EQ(other->GetColumnCount(), 8);
    EXPECT_EQ(other->GetType(), 3);
    EXPECT_TRUE(other->GetName().IsEmpty());
    // Type -1 gives a style without columns. Other tests use it as a blank target, so that
    // whatever they find in it afterwards came from the load.
    CSpecificationStyle* empty = Style(-1);
    EXPECT_EQ(empty->GetColumnCount(), 0);
    EXPECT_EQ(empty->GetType(), -1);
}

TEST_F(StyleTest, ColumnsPartitionsAndKeys) {
    CSpecificationStyle* s = Style(kSpcTypeSimple);
    // User column ids start at 1001. The next automatic id is one above the highest in use, not
    // the first gap: once 1005 has been given explicitly the following column gets 1006, and 1002
    // stays unused.
    EXPECT_EQ(s->InsertColumn(0, -1, u"A", 9, 0), 1001);
    EXPECT_EQ(s->InsertColumn(0, 1005, u"B", 9, 0), 1005);
    EXPECT_EQ(s->InsertColumn(0, -1, u"C", 9, 0), 1006);
    // An id that the style already holds is refused with -1, which keeps column ids unique.
    EXPECT_EQ(s->InsertColumn(0, 3, u"Again", 9, 0), -1);
    // Partitions have their own range of automatic ids, starting at 101, and position 100 is
    // accepted though it lies far past the last partition.
    EXPECT_EQ(s->InsertPartition(100, -1, u".Kits", 1), 101);
    EXPECT_EQ(s->FindPartitionByName(u".Kits"), 101);
    // A leading dot is not part of the name shown, yet a search with the dot still finds the
    // column.
    EXPECT_TRUE(s->SetColumnName(7, u".Note"));
    EXPECT_EQ(Utf8(s->GetColumnName(7)), "Note");
    EXPECT_EQ(s->FindColumnByName(u".Note"), 7);
    // The style makes up a key for a user column from its id. The free function GetFieldKey gives
    // none for the same id, so a caller that may meet user columns has to ask the style.
    EXPECT_EQ(Utf8(s->GetColumnKey(1001)), "UserField1001");
    EXPECT_TRUE(GetFieldKey(1001).IsEmpty());
    EXPECT_EQ(Utf8(GetFieldKey(18)), "SortOrder");
    // A field can have a key and no caption, as 18 does. LookupFieldCaption keeps the leading dot
    // that GetColumnName would drop.
    EXPECT_TRUE(LookupFieldCaption(18).IsEmpty());
    EXPECT_EQ(Utf8(LookupFieldCaption(8)), ".Mass");
}

// The target is the position in front of which the column lands, counted before it is taken out.
// Moving 2 to 5 therefore ends at index 4: 0 1 3 4 2 5. Moving 2 to 3 changes nothing yet returns
// 3, and a position outside the six columns returns -1 and leaves the order alone.
TEST_F(StyleTest, MoveColumnTable) {
    struct Case {
        INT to, from, result;
        std::vector<INT> order;
    };
    const Case cases[] = {{2, 2, 2, {0, 1, 2, 3, 4, 5}}, {3, 2, 3, {0, 1, 2, 3, 4, 5}}, {0, 3, 0, {3, 0, 1, 2, 4, 5}},
                          {5, 2, 4, {0, 1, 3, 4, 2, 5}}, {7, 2, -1, {0, 1, 2, 3, 4, 5}}, {0, 6, -1, {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        CSpecificationStyle* s = Style(-1);
        // Ids equal the starting positions, so the resulting id list reads directly as the
        // permutation the move made.
        for (INT id = 0; id < 6; ++id)
            s->InsertColumn(id, id, u"x", 9, 0);
        EXPECT_EQ(s->MoveColumn(c.to, c.from), c.result) << c.to << "," << c.from;
        EXPECT_EQ(ColumnIds(s), c.order) << c.to << "," << c.from;
    }
}

TEST_F(StyleTest, BlocksAndRules) {
    CSpecificationStyle* s = Style(kSpcTypeSimple);
    BYTE block[60];
    for (int i = 0; i < 60; ++i)
        block[i] = static_cast<BYTE>(i);
    s->SetDataBlock(0, block, 60);
    BYTE out[60] = {};
    // Given room for 40 bytes, the call copies 40 and still returns the full 60, so a caller can
    // learn the size it needs. Byte 39 is written and byte 40 keeps its zero.
    EXPECT_EQ(s->GetDataBlock(0, out, 40), 60);
    EXPECT_EQ(out[39], 39);
    EXPECT_EQ(out[40], 0);
    // A size of -1 means no limit: the whole block is copied, so the destination must be large
    // enough for it.
    EXPECT_EQ(s->GetDataBlock(0, out, -1), 60);
    EXPECT_EQ(out[59], 59);
    // A key without a block gives length 0, not an error.
    EXPECT_EQ(s->GetDataBlock(5, out, 60), 0);
    SpcNumberingRule rule;
    // False means that no rule is stored, but the rule is filled in all the same. Callers may use
    // the values without checking the result.
    EXPECT_FALSE(s->GetNumberingRule(3, rule));
    EXPECT_EQ(rule.increaseAfterPartition, 1);
    // This bit in the flags word changes the default increaseAfterPartition from 1 to 3; the
    // partition still has no stored rule.
    trm::SetFlagsWord(0x20000000);
    EXPECT_FALSE(s->GetNumberingRule(3, rule));
    EXPECT_EQ(rule.increaseAfterPartition, 3);
}

TEST_F(StyleTest, SettingsBlockBytes) {
    SpcStyleSettings settings;
    BYTE bytes[SpcStyleSettings::kSize];
    settings.ToBytes(bytes);
    // The block is 17 little-endian 32-bit values, 68 bytes in all. Entry 9 defaults to -1 and
    // starts at byte 4 * 9 = 36, hence the 0xFF there. Moving or inserting a field would change
    // how blocks already stored are read.
    const INT defaults[] = {3, 0, 0, 1, 0, 1, 1, 1, 1, -1, 1, 1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(GetLe32(bytes + 4 * i), defaults[i]) << i;
    EXPECT_EQ(bytes[36], 0xFF);
    settings.MassDigits = 2;
    // The four bytes differ so that their order shows: the lowest, 4, is at offset 64 and the
    // highest, 1, at 67, the last byte of the block.
    settings.ShowZoneLocationSheet = 0x01020304;
    CSpecificationStyle* s = Style(kSpcTypeSimple);
    WriteStyleSettings(s, settings);
    BYTE stored[68];
    EXPECT_EQ(s->GetDataBlock(kSpcBlockSettings, stored, 68), 68);
    EXPECT_EQ(stored[36], 2);
    EXPECT_EQ(stored[64], 4);
    EXPECT_EQ(stored[67], 1);
    EXPECT_EQ(ReadStyleSettings(s).ShowZoneLocationSheet, 0x01020304);

    SpcTableExportSettings table;
    // Eight distinct bytes check that the 64-bit id is written whole and low byte first, 0x88 at
    // offset 0 and 0x11 at offset 7, not cut to 32 bits.
    table.firstSheetTemplateId = 0x1122334455667788;
    BYTE tableBytes[SpcTableExportSettings::kSize];
    table.ToBytes(tableBytes);
    EXPECT_EQ(tableBytes[0], 0x88);
    EXPECT_EQ(tableBytes[7], 0x11);
    EXPECT_EQ(GetLe32(tableBytes + 28), 1);
    SpcTableExportSettings back;
    back.FromBytes(tableBytes);
    EXPECT_EQ(back.firstSheetTemplateId, table.firstSheetTemplateId);
}

TEST_F(StyleTest, StreamRoundTripAndOlderVersions) {
    CSpecificationStyle* source = Style(kSpcTypeGroupA);
    Fill(source);
    TObjPtr<ITrmStream> stream;
    ASSERT_EQ(trmCreateStream(&stream.p, 0), S_OK);
    ASSERT_EQ(source->Save(stream), S_OK);
    CSpecificationStyle* target = Style(-1);
    // Saving leaves the position behind the written data, so the stream is rewound before it is
    // read.
    stream->seek(0, kTrmSeekStart);
    ASSERT_EQ(target->Load(stream), S_OK);
    EXPECT_EQ(Describe(target), Describe(source));

    // Hand-built 2.0 and 2.1 blocks: no reference text or quantity symbols, then the text only.
    for (WORD minor : {0, 1}) {
        // The stream is written call by call, not by Save, which writes the current layout. The
        // order of the calls is the old format itself: changing it to follow a new Save would
        // defeat the test.
        TObjPtr<ITrmStream> old;
        trmCreateStream(&old.p, 0);
        old->beginBlock(2, minor, 0);
        old->writeString(u"Old");
        old->writeInt(0);
        old->writeInt(1);
        old->beginBlock(1, 0, 0);
        // The column block holds the id, the name, then type, kind, the two shown flags and the
        // two widths.
        for (INT v : {5})
            old->writeInt(v);
        old->writeString(u".Name");
        for (INT v : {9, 4, 1, 1, 240, 240})
            old->writeInt(v);
        old->endBlock();
        old->writeInt(1);
        old->beginBlock(1, 0, 0);
        old->writeInt(3);
        old->writeString(u"Parts");
        old->writeInt(1);
        old->endBlock();
        old->writeInt(1);
        old->beginBlock(1, 0, 0);
        old->writeInt(2);
        // In these versions the execution's letter is a string; an empty one must load as letter
        // 0.
        old->writeString(u"");
        old->endBlock();
        for (INT v : {0, 0, 1})
            old->writeInt(v);
        old->writeInt(1);
        old->beginBlock(1, 0, 0);
        old->writeInt(3);
        // The old rule has two values, 2 and 7, in eight bytes. The third, increaseAfterPartition,
        // is not there and is expected to read as 3, not as 0 or leftover memory.
        const BYTE rule[8] = {2, 0, 0, 0, 7, 0, 0, 0};
        old->writeBytes(rule, 8);
        old->endBlock();
        if (minor == 1)
            old->writeString(u"by OLD");
        old->endBlock();
        CSpecificationStyle* loaded = Style(-1);
        // A text set beforehand tells "not in the stream" from "in the stream and empty". Version
        // 2.0 has no reference text and must leave "kept"; version 2.1 has one and replaces it.
        loaded->SetReferenceText(u"kept");
        old->seek(0, kTrmSeekStart);
        ASSERT_EQ(loaded->Load(old), S_OK) << minor;
        EXPECT_EQ(Utf8(loaded->GetColumnName(5)), "Name");
        EXPECT_EQ(Utf8(loaded->GetReferenceText()), minor == 1 ? "by OLD" : "kept");
        EXPECT_TRUE(loaded->GetQuantitySymbol(3).IsEmpty());
        SpcExecution execution;
        loaded->GetExecution(0, execution);
        EXPECT_EQ(execution.letter, 0);
        SpcNumberingRule read;
        loaded->GetNumberingRule(3, read);
        EXPECT_EQ(read.continuousCount, 2);
        EXPECT_EQ(read.increaseBy, 7);
        EXPECT_EQ(read.increaseAfterPartition, 3);
    }

    // A higher major version is refused with its own error code before anything is changed: the
    // style still has its 10 columns, the 9 of group A and the one from Fill.
    TObjPtr<ITrmStream> newer;
    trmCreateStream(&newer.p, 0);
    newer->beginBlock(3, 0, 0);
    newer->endBlock();
    newer->seek(0, kTrmSeekStart);
    EXPECT_EQ(source->Load(newer), static_cast<HRESULT>(0x8004BA1C));
    EXPECT_EQ(source->GetColumnCount(), 10);
}

TEST_F(StyleTest, TruncatedStreamIsRefusedAndTheStyleKept) {
    CSpecificationStyle* source = Style(kSpcTypeSimple);
    Fill(source);
    TObjPtr<ITrmStream> stream;
    trmCreateStream(&stream.p, 0);
    source->Save(stream);
    ULONGLONG size = 0;
    stream->getSize(size);
    // The target is of another type than the source, and one object serves for all cuts. A member
    // taken over before the error was found would differ from the first description and stay
    // visible in the following rounds.
    CSpecificationStyle* target = Style(kSpcTypeGroupA);
    const std::string before = Describe(target);
    // The steps of 5 bytes do not line up with 4-byte values, so the cuts fall inside numbers,
    // strings and block headers as well as between them. Load must fail for each of these prefixes
    // and leave no partial change.
    for (ULONGLONG cut = 8; cut < size; cut += 5) {
        TObjPtr<ITrmStream> part;
        trmCreateStream(&part.p, 0);
        stream->copyTo(part);
        part->setSize(cut);
        part->seek(0, kTrmSeekStart);
        EXPECT_TRUE(FAILED(target->Load(part))) << cut;
        EXPECT_EQ(Describe(target), before) << cut;
    }
}

TEST_F(StyleTest, BufferFormBytesAndRoundTrip) {
    CSpecificationStyle* source = Style(kSpcTypeGroupA);
    Fill(source);
    const TrmArray<BYTE> buffer = WriteStyleBuffer(source);
    const BYTE* b = buffer.GetData();
    EXPECT_EQ(GetLe32(b), kStyleBufferVersion);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4)), "Mine");
    // The column list starts at byte 13: 4 bytes of version, "Mine" with its terminator in 5, and
    // 4 of type. It opens with the column count, and a length stands in front of each record, so
    // the first record begins at offset 8.
    const BYTE* columns = b + 4 + 5 + 4;
    EXPECT_EQ(GetLe32(columns), 10);
    EXPECT_EQ(GetLe32(columns + 4), kStyleColumnRecordSize);
    // The user column inserted first: id, name without its dot, type, kind, flags, widths.
    EXPECT_EQ(GetLe32(columns + 8), 1001);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(columns + 12)), "Weight class");
    // "Weight class" has 12 characters, so the byte after them is the terminator inside the
    // fixed-size name field.
    EXPECT_EQ(columns[12 + 12], 0);
    // Within a record the id takes bytes 0 to 3, the name 4 to 259, and the type starts at 260.
    // The widths at 276 and 280 end the record at 284, where the length of the next one follows,
    // and at 288 the next id, 0.
    EXPECT_EQ(GetLe32(columns + 8 + 260), 9);
    EXPECT_EQ(GetLe32(columns + 8 + 276), -1);
    EXPECT_EQ(GetLe32(columns + 8 + 280), 100);
    EXPECT_EQ(GetLe32(columns + 8 + 284), kStyleColumnRecordSize);
    EXPECT_EQ(GetLe32(columns + 8 + 288), 0);

    CSpecificationStyle* target = Style(-1);
    // The buffer carries no reference text either, so the target gets the source's text by hand
    // before the two are compared.
    target->SetReferenceText(u"by ABCD.123");
    // Success returns the number of bytes read, here the whole buffer. Failure returns less than
    // 1, so callers must compare with 1 and not test for nonzero.
    EXPECT_EQ(target->LoadFromBuffer(buffer.GetData(), buffer.GetSize()), buffer.GetSize());
    // The buffer form holds no quantity symbols.
    source->SetQuantitySymbol(3, u"");
    EXPECT_EQ(Describe(target), Describe(source));
    // Every shorter buffer is refused without reading past its end.
    for (INT cut = 0; cut < buffer.GetSize(); cut += 7)
        EXPECT_LT(Style(-1)->LoadFromBuffer(buffer.GetData(), cut), 1) << cut;
}

TEST_F(StyleTest, BufferVersionsAndShortRecords) {
    FlatWriter w;
    // The version comes first. 19 is accepted and 20, further down, is refused as newer.
    w.PutInt(19);
    w.PutText(u"Old");
    w.PutInt(0);
    w.PutInt(1);
    // Eight bytes hold the id 6 and the start of the name field, whose first byte is zero. What
    // the record does not reach takes defaults.
    BYTE column[8] = {};
    PutLe32(column, 6);
    w.PutBytes(column, 8);  // a short record: name empty, widths 100
    w.PutInt(0);
    w.PutInt(1);
    // The number 4, then the letter as a character code at byte 4, unlike the old stream form,
    // which writes it as a string.
    BYTE execution[8] = {4, 0, 0, 0, 'A', 0, 0, 0};
    w.PutBytes(execution, 8);
    w.PutInt(0);
    w.PutInt(0);
    w.PutInt(1);
    w.PutInt(1);
    // A rule record longer than its three values 2, 3 and 9 is accepted. The reader moves on by
    // the stored length, which the return value confirms by covering the whole buffer.
    const BYTE rule[16] = {2, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 1, 1, 1, 1};
    w.PutInt(3);
    w.PutBytes(rule, 16);
    CSpecificationStyle* s = Style(kSpcTypeSimple);
    EXPECT_EQ(s->LoadFromBuffer(w.Bytes().data(), static_cast<INT>(w.Bytes().size())), static_cast<INT>(w.Bytes().size()));
    EXPECT_EQ(s->GetColumnWidth(6, 1), 100);
    // With an empty stored name the column shows the standard caption of field 6, and here the
    // caption's leading dot stays.
    EXPECT_EQ(Utf8(s->GetColumnName(6)), ".Count");
    SpcExecution letter;
    s->GetExecution(0, letter);
    EXPECT_EQ(letter.letter, u'A');
    SpcNumberingRule read;
    s->GetNumberingRule(3, read);
    EXPECT_EQ(read.increaseAfterPartition, 9);

    // A refused buffer (here a newer version) leaves the style as the last load made it.
    const INT columns = s->GetColumnCount();
    const INT partitions = s->GetPartitionCount();
    const INT executions = s->GetExecutionCount();
    std::vector<BYTE> newer = w.Bytes();
    // Byte 0 is the low byte of the version, so 19 becomes 20 and nothing else changes. A newer
    // version gives -1, while a malformed buffer, tested below, gives 0; callers can tell the two
    // apart.
    newer[0] = 20;
    EXPECT_EQ(s->LoadFromBuffer(newer.data(), static_cast<INT>(newer.size())), -1);
    EXPECT_EQ(s->GetColumnCount(), columns);
    EXPECT_EQ(s->GetPartitionCount(), partitions);
    EXPECT_EQ(s->GetExecutionCount(), executions);

    FlatWriter forged;
    forged.PutInt(10);
    forged.PutText(u"x");
    forged.PutInt(0);
    forged.PutInt(1);
    // The length is close to the largest 32-bit int, so adding it to an offset could overflow. It
    // has to be compared with the bytes that remain.
    forged.PutInt(0x7FFFFFF0);  // a record longer than the buffer
    EXPECT_EQ(s->LoadFromBuffer(forged.Bytes().data(), static_cast<INT>(forged.Bytes().size())), 0);
}

TEST_F(StyleTest, StoredStylesByName) {
    CSpecificationStyle* mine = Style(kSpcTypeSimple);
    Fill(mine);
    mine->SetName(u"Group type A");
    // The name is the default one of another type, group A, while the content is of type Simple.
    // The comparison below can therefore succeed only if CreateDefault took the stored style.
    ASSERT_TRUE(SaveStyle(u"Group type A", mine));
    CSpecificationStyle* fromStore = Style(kSpcTypeGroupA);
    EXPECT_EQ(Describe(fromStore), Describe(mine));

    // Stored names are matched with regard to case.
    EXPECT_EQ(LoadStoredStyle(u"group type a"), nullptr);
    TrmArray<TrmStringW> names;
    TrmStringW defaultName;
    // With true the list takes in stored styles of any kind; false limits it to those that suit
    // the current one. The names are not sorted: "Simple" precedes "Group type A".
    ListStyleNames(names, defaultName, true);
    EXPECT_EQ(Utf8(defaultName), "Simple");
    ASSERT_EQ(names.GetSize(), 2) << "the seed's default template and the saved one";
    EXPECT_EQ(Utf8(names.GetAt(0)), "Simple");
    EXPECT_EQ(Utf8(names.GetAt(1)), "Group type A");

    // Saving a null style deletes the record and reports success.
    EXPECT_TRUE(SaveStyle(u"Group type A", nullptr));
    EXPECT_EQ(LoadStoredStyle(u"Group type A"), nullptr);
}

// The styles object's system children "DataStorage" and "Header" are no styles: a style saved
// under one of their names is a style of its own, listed, read back and removed as any other.
TEST_F(StyleTest, StylesNamedAsTheSystemChildrenAreKeptApart) {
    // Reads the value of a database element directly by id, past the style functions, to check
    // that saving a style under a system child's name did not write into that child.
    const auto systemValue = [](ULONGLONG id) {
        TObjPtr<ITmDatabase> database;
        database.Attach(gpTmContext->getDatabase());
        double key;
        // Element keys are passed as doubles. The bits are copied because a cast would convert the
        // number and give another key.
        std::memcpy(&key, &id, sizeof key);
        TObjPtr<IDBElement> element;
        element.Attach(database->getElement(0, key, 4096));
        TrmStringW value;
        element->getValueText(value);
        return Utf8(value);
    };
    CSpecificationStyle* mine = Style(kSpcTypeSimple);
    Fill(mine);
    for (LPCWSTR name : {u"DataStorage", u"Header"}) {
        SCOPED_TRACE(Utf8(name));
        mine->SetName(name);
        ASSERT_TRUE(SaveStyle(name, mine));
        auto* read = static_cast<CSpecificationStyle*>(LoadStoredStyle(name));
        ASSERT_NE(read, nullptr);
        // LoadStoredStyle hands its caller a reference; the fixture takes it over and releases it
        // at teardown.
        m_styles.push_back(read);
        EXPECT_EQ(Describe(read), Describe(mine));
    }
    EXPECT_EQ(systemValue(0x42B1593E995E0A00), "");
    EXPECT_EQ(systemValue(0x42B1593E995E0B00), "");
    TrmArray<TrmStringW> names;
    TrmStringW defaultName;
    ListStyleNames(names, defaultName, true);
    EXPECT_TRUE(names.Contains(TrmStringW(u"DataStorage")) && names.Contains(TrmStringW(u"Header")));
    EXPECT_TRUE(SaveStyle(u"Header", nullptr));
    EXPECT_EQ(LoadStoredStyle(u"Header"), nullptr);
    ListStyleNames(names, defaultName, true);
    EXPECT_FALSE(names.Contains(TrmStringW(u"Header")));
}

// A new specification takes the template that platform parameter 5042 names, and the seed
// database keeps it: the built-in Simple style, so a fresh document has columns and partitions.
TEST_F(StyleTest, ANewSpecificationTakesTheSeedsDefaultTemplate) {
    EXPECT_EQ(Utf8(gpTmDefParamManager->getString(5042)), "Simple");
    auto* specification = new CSpecification;
    specification->InitializeStyle();
    EXPECT_EQ(Utf8(specification->GetStyleName()), "Simple");
    EXPECT_EQ(specification->GetSpecificationType(), kSpcTypeSimple);
    EXPECT_GT(specification->GetPartitionCount(), 0);
    specification->Release();

    // The order matters: the stored copy is loaded first, then its record is deleted, and only
    // then is Style() called. With the record still there CreateDefault would return the stored
    // style, and the comparison would set it against itself.
    auto* stored = static_cast<CSpecificationStyle*>(LoadStoredStyle(u"Simple"));
    ASSERT_NE(stored, nullptr);
    m_styles.push_back(stored);
    ASSERT_TRUE(SaveStyle(u"Simple", nullptr));
    EXPECT_EQ(Describe(stored), Describe(Style(kSpcTypeSimple))) << "the seed's Simple is the built-in one";
}

// A template that is gone or cannot be read leaves no new specification blank: the default
// style stands in and the person is told which template could not be read.
TEST_F(StyleTest, ANewSpecificationWhoseTemplateCannotBeReadTakesTheDefaultStyle) {
    // Sums up a new specification as style name, type, partition count and field count, so "Simple
    // 0 8 8" is the complete default style and a blank one would show zeros.
    const auto newSpecification = [] {
        auto* specification = new CSpecification;
        specification->InitializeStyle();
        const std::string taken = Utf8(specification->GetStyleName()) + " " +
                                  std::to_string(specification->GetSpecificationType()) + " " +
                                  std::to_string(specification->GetPartitionCount()) + " " +
                                  std::to_string(specification->GetFieldCount());
        specification->Release();
        return taken;
    };
    // No record is called "Plant" yet, which is what the "gone" case needs. It must stay first,
    // because the later cases create that record.
    gpTmDefParamManager->setValue(5042, TRMVariant(u"Plant"));
    struct Case {
        const char* what;
        const char16_t* value;  // null: no such template
    };
    for (const Case& c : {Case{"gone", nullptr}, Case{"newer", u"TMSTREAM:010003000000000000"}, Case{"cut", u"abc9 4142z"}}) {
        SCOPED_TRACE(c.what);
        if (c.value) {
            TObjPtr<IDBElement> record;
            record.Attach(OpenStyleRecord(u"Plant", true));
            record->setValueText(c.value);
            record->commit();
        }
        // The script answers the message expected next. PlayedOut then proves that the message did
        // appear, since an answer not used up would be left over.
        Script("answer \"The specification template \\\"Plant\\\" could not be read (it was deleted or is damaged): "
               "the specification takes the default style \\\"Simple\\\".\" ok\n");
        EXPECT_EQ(newSpecification(), "Simple 0 8 8");
        EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    }
    // The seed's Simple gone as well: the built-in style, the same message.
    ASSERT_TRUE(SaveStyle(u"Simple", nullptr));
    Script("answer \"could not be read\" ok\n");
    EXPECT_EQ(newSpecification(), "Simple 0 8 8");
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
}

// The names of the standard fields and partitions, stored in one language, show in the
// session's; names the person gave, and what the style stores, stay as they are.
TEST_F(StyleTest, StandardNamesShowInTheSessionsLanguage) {
    CSpecificationStyle* style = Style(kSpcTypeSimple);
    style->SetPartitionName(5, u"Purchased");
    // 0x0419 is the Windows language id for Russian and 0x0409, used below, the one for US
    // English.
    trm::SetUiLanguage(0x0419);
    EXPECT_EQ(Utf8(style->GetPartitionName(3)), "Детали");
    EXPECT_EQ(Utf8(style->GetPartitionName(5)), "Purchased");
    EXPECT_EQ(Utf8(style->GetColumnName(5)), "Наименование");
    // A search accepts a standard name both in the session's language and as it is stored, so
    // names written in a document under another language still find their partition.
    EXPECT_EQ(style->FindPartitionByName(u"Детали"), 3);
    EXPECT_EQ(style->FindPartitionByName(u"Parts"), 3);
    EXPECT_EQ(style->FindColumnByName(u"Кол."), 6);
    // Translation happens on reading; the record keeps its English name, and switching the
    // language does not modify the style.
    EXPECT_EQ(Utf8(style->Partitions().GetAt(3)->name), "Parts");
    EXPECT_TRUE(IsBuiltInStyleName(u"Simple"));
    EXPECT_EQ(Utf8(ShownStyleName(u"Simple")), "Простая");
    EXPECT_EQ(Utf8(ShownStyleName(u"Mine")), "Mine");
    trm::SetUiLanguage(0x0409);
    EXPECT_EQ(Utf8(style->GetPartitionName(3)), "Parts");
    // Giving a partition its standard name in another language does not make it a custom name: in
    // English it reads "Parts" again.
    style->SetPartitionName(3, u"Детали");
    EXPECT_EQ(Utf8(style->GetPartitionName(3)), "Parts");
}

// The seed's templates are stored in English: the reference text a Wiring specification's set
// line shows ("Set by XXXX...") is the session's, as the standard names are; one the person
// wrote stays as written.
TEST_F(StyleTest, TheBuiltInReferenceTextShowsInTheSessionsLanguage) {
    trm::SetUiLanguage(0x0419);
    auto* specification = new CSpecification;
    specification->InitializeStyle();
    specification->SetSpecificationType(kSpcTypeWiring);
    // GetStyle returns a reference that the test must release itself, apart from the
    // specification's own.
    ISpecificationStyle* style = specification->GetStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Utf8(style->GetReferenceText()), "по XXXX.XXXXXX.XXXЭ");
    trm::SetUiLanguage(0x0409);
    // The same style object answers in the new language without being loaded again, so the text is
    // chosen on each read.
    EXPECT_EQ(Utf8(style->GetReferenceText()), "by XXXX.XXXXXX.XXXME");
    style->SetReferenceText(TrmStringW(u"per AB.01"));
    trm::SetUiLanguage(0x0419);
    EXPECT_EQ(Utf8(style->GetReferenceText()), "per AB.01");
    trm::SetUiLanguage(0x0409);
    style->Release();
    specification->Release();
}

// A name passes for a built-in one as it reads: surrounding blanks and Cyrillic letters that
// look like Latin ones do not make it another name; the Russian names themselves read right.
TEST_F(StyleTest, NamesThatReadAsBuiltInOnesAreBuiltIn) {
    // Several entries look alike on screen and differ in whether the last letter is Latin or
    // Cyrillic. Retyping or normalizing them would make them the same string and empty the test.
    for (const char16_t* name : {u"Simple ", u" Простая", u"Групповая тип А", u"Групповая тип A", u"Group type А\t",
                                 u"Групповая тип B", u"Групповая тип В"})
        EXPECT_TRUE(IsBuiltInStyleName(name)) << Utf8(name);
    // The match covers the whole name: neither a built-in name with something added, "Simple 2",
    // nor the beginning of one, "Групповая", counts.
    for (const char16_t* name : {u"Mine", u"Simple 2", u"Групповая"})
        EXPECT_FALSE(IsBuiltInStyleName(name)) << Utf8(name);
    EXPECT_EQ(Utf8(TrimmedStyleName(u"  Mine ")), "Mine");
    EXPECT_TRUE(TrimmedStyleName(u"   ").IsEmpty());
    trm::SetUiLanguage(0x0419);
    EXPECT_EQ(Utf8(LoadModuleString(IDS_TYPE_GROUP_A)), "Групповая тип А");
    trm::SetUiLanguage(0x0409);
}

TEST_F(StyleTest, StoredStylesOfTheCurrentKind) {
    // A new record takes its kind from the style manager's current one, so setCurrent has to come
    // before OpenStyleRecord. A failed ASSERT here leaves only the lambda; the test goes on.
    auto store = [](LPCWSTR name, INT kind) {
        gpTmStyleManager->setCurrent(kind, u"", 1.0, 0);
        TObjPtr<IDBElement> record;
        record.Attach(OpenStyleRecord(name, true));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getKind(), kind);
        record->commit();
    };
    store(u"drawing", 1);
    store(u"sheet", 0x10000);
    store(u"model", 5);
    store(u"plain", 0);
    struct Case {
        INT current;
        std::vector<std::string> listed;
    };
    // The seed's default template is stored with kind 0.
    for (const Case& c : {Case{1, {"drawing", "sheet"}}, Case{5, {"Simple", "model", "plain"}}}) {
        gpTmStyleManager->setCurrent(c.current, u"", 1.0, 0);
        TrmArray<TrmStringW> names;
        TrmStringW defaultName;
        ListStyleNames(names, defaultName, false);
        std::vector<std::string> listed;
        for (INT i = 0; i < names.GetSize(); ++i)
            listed.push_back(Utf8(names.GetAt(i)));
        EXPECT_EQ(listed, c.listed) << c.current;
        ListStyleNames(names, defaultName, true);
        // Without the filter there are five: the four stored here and the seed's template.
        EXPECT_EQ(names.GetSize(), 5);
    }
    // A record found by name keeps the kind it was made with.
    TObjPtr<IDBElement> record;
    // The current kind is 5 at this point, yet the record still says 1: opening an existing record
    // does not stamp it anew.
    record.Attach(OpenStyleRecord(u"drawing", true));
    EXPECT_EQ(record->getKind(), 1);
}

TEST_F(StyleTest, OlderValueTexts) {
    std::vector<BYTE> bytes;
    // The text is "abc", a byte count, a blank, two hex digits per byte and a closing "z". Count 3
    // with 414243 gives the bytes 0x41, 0x42, 0x43.
    EXPECT_TRUE(DecodeHexStyleText(u"abc3 414243z", bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x41, 0x42, 0x43}));
    // Refused are a missing count or missing digits, no closing "z", a negative count, one too
    // large for an integer, characters that are not hex digits, half a byte and a blank between
    // digits.
    for (LPCWSTR bad : {u"abc", u"abc3", u"abc3 4142", u"abc-1 ", u"abc99999999999999999999999999999999 00",
                        u"abc2 zz41z", u"abc2 414zz", u"abc2 41 4z"})
        EXPECT_FALSE(DecodeHexStyleText(bad, bytes)) << trm::ToUtf8(bad);

    // A record this version cannot read (a newer stream, a count beyond the digits) is no
    // style at all, never an empty one.
    for (LPCWSTR value : {u"TMSTREAM:010003000000000000", u"abc9 4142z"}) {
        TObjPtr<IDBElement> record;
        record.Attach(OpenStyleRecord(u"Future", true));
        record->setValueText(value);
        record->commit();
        EXPECT_EQ(LoadStoredStyle(u"Future"), nullptr) << trm::ToUtf8(value);
    }
}

TEST_F(StyleTest, KindCompatibility) {
    struct Case {
        LONG current, stored;
        bool listed;
    };
    // The relation depends on the current kind: 1 accepts itself and 0x10000 but not 0, while 5
    // accepts itself, 0 and 2 but not 0x10000.
    for (const Case& c : {Case{1, 1, true}, Case{1, 0x10000, true}, Case{1, 0, false}, Case{1, 2, false}, Case{5, 5, true},
                          Case{5, 0, true}, Case{5, 2, true}, Case{5, 0x10000, false}})
        EXPECT_EQ(IsStyleKindCompatible(c.current, c.stored), c.listed) << c.current << "," << c.stored;
}

TEST_F(StyleTest, StyleFiles) {
    CSpecificationStyle* source = Style(kSpcTypeWiring);
    Fill(source);
    const std::string path = TempDir() + "/mine.ssf";
    const TrmStringW windowsPath(trm::FromUtf8(path).c_str());
    ASSERT_TRUE(SaveStyleFile(windowsPath, source));
    // A style saved to a file and opened again: the file carries no reference text and no
    // quantity symbols, and the style keeps its own.
    CSpecificationStyle* target = Style(kSpcTypeSimple);
    // Both values equal what Fill put into the source, so the full comparison below can hold
    // although the file does not carry them.
    target->SetReferenceText(u"by ABCD.123");
    target->SetQuantitySymbol(3, u"pcs");
    ASSERT_EQ(LoadStyleFile(windowsPath, target), StyleFileRead::Loaded);
    EXPECT_EQ(Describe(target), Describe(source));
    // A style whose partitions have no symbols of their own gets none from the file.
    CSpecificationStyle* bare = Style(-1);
    ASSERT_EQ(LoadStyleFile(windowsPath, bare), StyleFileRead::Loaded);
    EXPECT_TRUE(bare->GetQuantitySymbol(3).IsEmpty());

    const std::vector<BYTE> file = MakeStyleFileBytes(source);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "SSF!@");
    // The count behind the 5-byte magic covers what follows it: the file size less 5 for the magic
    // and 4 for the count itself.
    EXPECT_EQ(GetLe32(file.data() + 5), static_cast<INT>(file.size()) - 9);
}

// A save that may not take the place of the chosen file leaves it as it was and says why in the
// session's language; a pipe is refused at once, never opened (which would wait for a reader).
TEST_F(StyleTest, StyleFileSavesThatAreRefused) {
    CSpecificationStyle* source = Style(kSpcTypeSimple);
    const std::string pipe = TempDir() + "/pipe.ssf";
    // mkfifo fails when the path exists, so a pipe left by an earlier run is removed first.
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const std::string readOnly = TempDir() + "/readonly.ssf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is made read-only.
    std::ofstream(readOnly) << "kept";
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    const struct {
        std::string path;
        const char* english;
        const char* russian;
    } cases[] = {
        {pipe, "it is not a regular file", "это не обычный файл"},
        {readOnly, "the file is read-only", "файл только для чтения"},
        {TempDir(), "it is a folder", "это папка"},
        {"", "no file name was given", "имя файла не задано"},
    };
    for (const auto& each : cases) {
        for (const bool russian : {false, true}) {
            trm::SetUiLanguage(russian ? 0x0419 : 0x0409);
            TrmStringW reason;
            EXPECT_FALSE(SaveStyleFile(TrmStringW(trm::FromUtf8(each.path).c_str()), source, &reason)) << each.path;
            EXPECT_EQ(trm::ToUtf8(reason.GetString()), russian ? each.russian : each.english);
        }
    }
    trm::SetUiLanguage(0x0409);
    // Returning false is not enough: the pipe must still be a pipe and the read-only file must
    // keep its text, so a save may not remove or replace the target before it refuses.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    std::ifstream kept(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    // Write permission is given back so that a later run can write the file again.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// A file that is no style file, or one this version cannot take, leaves the style as it was and
// tells why; so does a file of two columns of one field, which the style itself never holds.
TEST_F(StyleTest, StyleFilesThatCannotBeTaken) {
    CSpecificationStyle* source = Style(kSpcTypeSimple);
    const std::vector<BYTE> file = MakeStyleFileBytes(source);
    // Each case alters its own copy of a valid file, so exactly one thing is wrong in it and the
    // expected result can be traced to that change.
    const auto changed = [&file](auto change) {
        std::vector<BYTE> bytes = file;
        change(bytes);
        return bytes;
    };
    const std::vector<BYTE> magic(file.begin(), file.begin() + 5);
    // The second column (Format, id 1) given the id of the first (Partition, id 0): after the
    // magic and count, the version, the name and its terminator, the type, the column count,
    // and the first column's length and record, the second one's length.
    const std::size_t name = std::strlen(reinterpret_cast<const char*>(file.data() + 13)) + 1;
    // For "Simple" the name takes 7 bytes, so the type is at 20, the column count at 24, the first
    // length at 28, its record from 32, the second length at 316 and the second id at 320.
    const std::size_t secondColumn = 13 + name + 4 + 4 + 4 + kStyleColumnRecordSize + 4;
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        StyleFileRead read;
    };
    // The magic decides between the first two answers: without it the bytes are no style file,
    // with it alone they are a damaged one. The byte count must fit what really follows, and Newer
    // is kept for the version, so the person can be told which it was.
    const Case cases[] = {
        {"empty", {}, StyleFileRead::NotStyleFile},
        {"text", {'N', 'a', 'm', 'e', ';', 'Z', 'o', 'n', 'e', '\n'}, StyleFileRead::NotStyleFile},
        {"magic only", magic, StyleFileRead::Damaged},
        {"cut", std::vector<BYTE>(file.begin(), file.end() - 20), StyleFileRead::Damaged},
        {"count past the end", changed([](auto& b) { PutLe32(b.data() + 5, static_cast<INT>(b.size())); }), StyleFileRead::Damaged},
        {"negative count", changed([](auto& b) { PutLe32(b.data() + 5, -4); }), StyleFileRead::Damaged},
        {"version 20", changed([](auto& b) { PutLe32(b.data() + 9, 20); }), StyleFileRead::Newer},
        {"repeated field", changed([&](auto& b) { PutLe32(b.data() + secondColumn, 0); }), StyleFileRead::Damaged},
        {"type 7", changed([&](auto& b) { PutLe32(b.data() + 13 + name, 7); }), StyleFileRead::Damaged},
        {"type -1", changed([&](auto& b) { PutLe32(b.data() + 13 + name, -1); }), StyleFileRead::Damaged},
    };
    CSpecificationStyle* target = Style(kSpcTypeGroupA);
    target->SetQuantitySymbol(3, u"pcs");
    const std::string before = Describe(target);
    for (const Case& c : cases) {
        EXPECT_EQ(ReadStyleFileBytes(c.bytes, target), c.read) << c.what;
        EXPECT_EQ(Describe(target), before) << c.what;
    }
    // The offsets are checked on the unchanged file. If the layout shifted, the altered cases
    // could be refused for some other reason and still pass.
    EXPECT_EQ(GetLe32(file.data() + secondColumn), 1) << "the offset of the second column's id";
    EXPECT_EQ(GetLe32(file.data() + 13 + name), kSpcTypeSimple) << "the offset of the type";
    // A file that cannot be opened has its own result, apart from one that opens with the wrong
    // content.
    EXPECT_EQ(LoadStyleFile(u"C:\\no such folder\\mine.ssf", target), StyleFileRead::Unreadable);
}

}  // namespace
}  // namespace bomsheet::test
