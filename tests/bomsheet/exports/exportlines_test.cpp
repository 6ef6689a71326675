// The lines of one record: footnotes of formats and zones, wrapping to the exporter's columns
// and the cells one line writes.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "exports/exportlines.h"
#include "exportsink.h"

namespace bomsheet::test {
namespace {

using Lines = std::vector<std::string>;

class ExportLinesTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        m_spec = NewSpec();
    }
    void TearDown() override {
        ReleaseLines(m_lines);
        SpecTest::TearDown();
    }
    // Prepares the record and writes its lines into a fresh sink; the written lines.
    Lines Emit(std::initializer_list<std::pair<INT, TRMVariant>> fields) {
        m_lastId = Add(m_spec, fields);
        RecordingExport sink;
        sink.m_widths = m_widths;
        m_spec->PrepareRecordLines(&sink, m_spec->GetRecord(m_lastId), m_lines, m_settings);
        for (INT i = 0; i < m_lines.GetSize(); ++i)
            EmitRecordLine(&sink, m_spec, m_lines.GetAt(i), &m_settings, 0, nullptr);
        return sink.Written();
    }

    CSpecification* m_spec = nullptr;
    SpcStyleSettings m_settings;
    TrmArray<CRecord*> m_lines;
    std::map<std::string, INT> m_widths;
    INT m_lastId = -1;
};

TEST_F(ExportLinesTest, FootnotesOfFormatsAndZones) {
    const TRMVariant parts(kSpcPartitionParts);
    EXPECT_EQ(Emit({{0, parts}, {1, TRMVariant(u"A3,A4x3,A4")}, {5, TRMVariant(u"Frame")}, {7, TRMVariant(u"see")}}),
              (Lines{"Format=*) Name=Frame Note=*) A4,A4x3,A3", "Note=see"}));
    const INT frame = m_lastId;
    EXPECT_EQ(Emit({{0, parts}, {1, TRMVariant(u"A4")}, {5, TRMVariant(u"Rib")}}), (Lines{"Format=A4 Name=Rib"}));
    EXPECT_EQ(Emit({{0, parts}, {1, TRMVariant(u"A4x3")}, {2, TRMVariant(u"B2,C4")}, {7, TRMVariant(u"old")}}),
              (Lines{"Format=*) Zone=**) Note=*) A4x3", "Note=**) B2,C4", "Note=old"}));
    m_settings.ZoneExportTarget = 0;
    EXPECT_EQ(Emit({{0, parts}, {2, TRMVariant(u"B2,C4")}, {5, TRMVariant(u"Rib")}}), (Lines{"Name=Rib"}));
    m_settings.ZoneExportTarget = 2;
    m_settings.FormatExportTarget = 0;
    EXPECT_EQ(Emit({{0, parts}, {1, TRMVariant(u"A4x3")}, {2, TRMVariant(u"B2,C4")}}), (Lines{"Zone=B2,C4"}));
    // The stored record keeps its own values.
    TRMVariant format;
    m_spec->GetRecord(frame)->GetField(kSpcFieldFormat, format);
    EXPECT_EQ(format, TRMVariant(u"A3,A4x3,A4"));
}

TEST_F(ExportLinesTest, NamesWrapToTheirColumn) {
    m_widths["Name"] = 12;
    m_widths["Note"] = 6;
    auto emit = [&](const char16_t* name) {
        return Emit({{5, TRMVariant(name)}, {6, TRMVariant(2)}, {7, TRMVariant(u"note")}});
    };
    // Split at the last blank within the width, count and note on the last line.
    EXPECT_EQ(emit(u"Plate with a hole"), (Lines{"Name=Plate with ", "Name=a hole Count=2 Note=note"}));
    // Never inside a standard designation.
    EXPECT_EQ(emit(u"Bolt GOST 7798-70"), (Lines{"Name=Bolt ", "Name=GOST 7798-70 Count=2 Note=note"}));
    // A break mark breaks a name that fits; a '|' keeps it on one line.
    EXPECT_EQ(emit(u"Pin\\nlong"), (Lines{"Name=Pin", "Name=long Count=2 Note=note"}));
    EXPECT_EQ(emit(u"Plate|with a hole"), (Lines{"Name=Plate|with a hole Count=2 Note=note"}));
    m_settings.OutputAtSameLevel = 1;
    EXPECT_EQ(emit(u"Plate with a hole"), (Lines{"Name=Plate with  Count=2 Note=note", "Name=a hole"}));

    // At most forty lines: the rest stays on the fortieth.
    m_settings.OutputAtSameLevel = 0;
    m_widths["Name"] = 2;
    std::u16string words;
    for (int i = 0; i < 45; ++i)
        words += u"ab ";
    words += u"end";
    const Lines lines = emit(words.c_str());
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[38], "Name=ab ");
    EXPECT_EQ(lines[39], "Name=ab ab ab ab ab ab end Count=2 Note=note");
}

TEST_F(ExportLinesTest, TextFieldsWrapAtBlanksAndBreaks) {
    m_widths["Note"] = 6;
    EXPECT_EQ(Emit({{7, TRMVariant(u"one two three")}}), (Lines{"Note=one ", "Note=two ", "Note=three"}));
    EXPECT_EQ(Emit({{7, TRMVariant(u"a\\nb")}}), (Lines{"Note=a", "Note=b"}));
    EXPECT_EQ(Emit({{7, TRMVariant(u"unbreakable")}}), (Lines{"Note=unbreakable"}));
}

TEST_F(ExportLinesTest, CellTextsOfALine) {
    m_spec->GetStyle()->SetQuantitySymbol(kSpcPartitionParts, u"as req.");
    m_settings.MassDigits = 2;
    EXPECT_EQ(Emit({{0, TRMVariant(kSpcPartitionParts)}, {3, TRMVariant(0)}, {5, TRMVariant(u"Bolt #M8#")},
                    {6, TRMVariant(4)}, {8, TRMVariant(1.23456)}}),
              (Lines{"Name=Bolt M8 Count=as req. Mass=1.23"}));
    m_settings.MassDigits = -1;
    EXPECT_EQ(Emit({{3, TRMVariant(7)}, {8, TRMVariant(u"1.23456")}}), (Lines{"Position=7 Mass=1.23456"}));
    // A count is written in full, a whole one and a fraction alike.
    EXPECT_EQ(Emit({{6, TRMVariant(1234567.0)}}), (Lines{"Count=1234567"}));
    EXPECT_EQ(Emit({{6, TRMVariant(2.5)}}), (Lines{"Count=2.5"}));

    // Material only for WD details when the style says so.
    SpcTableExportSettings table;
    table.materialOnlyForWd = 1;
    BYTE bytes[SpcTableExportSettings::kSize];
    table.ToBytes(bytes);
    m_spec->GetStyle()->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
    EXPECT_EQ(Emit({{0, TRMVariant(kSpcPartitionParts)}, {1, TRMVariant(u"WD")}, {10, TRMVariant(u"Steel")}}),
              (Lines{"Format=WD Material=Steel"}));
    EXPECT_EQ(Emit({{0, TRMVariant(kSpcPartitionParts)}, {1, TRMVariant(u"A4")}, {10, TRMVariant(u"Steel")}}),
              (Lines{"Format=A4"}));
}

TEST_F(ExportLinesTest, LineRecordsAreNewAndEmpty) {
    CRecord* record = CreateSpcRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetId(), -1);
    EXPECT_EQ(record->GetFieldCount(), 0);
    record->Release();
}

}  // namespace
}  // namespace bomsheet::test
