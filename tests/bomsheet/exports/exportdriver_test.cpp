// The export driver over a recording sink: blank lines, page edges, headings kept with their
// first record, numbering breaks, groups of standard parts, mark variants, executions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bomsheettest.h"
#include "exportsink.h"
#include "tmtyp/context.h"

namespace bomsheet::test {
namespace {

using Lines = std::vector<std::string>;

class ExportDriverTest : public SpecTest {
protected:
    CSpecification* Spec(INT type = kSpcTypeSimple) { return m_spec = NewSpec(type); }
    void Change(const std::function<void(SpcStyleSettings&)>& change) {
        SpcStyleSettings settings = ReadStyleSettings(m_spec->GetStyle());
        change(settings);
        WriteStyleSettings(m_spec->GetStyle(), settings);
    }
    INT Part(INT partition, INT position, const char16_t* name, const char16_t* mark = nullptr) {
        const INT id = Add(m_spec, {{kSpcFieldPartition, TRMVariant(partition)}});
        IRecord* record = m_spec->GetRecord(id);
        if (position)
            record->SetField(kSpcFieldPosition, TRMVariant(position));
        if (mark)
            record->SetField(kSpcFieldMark, TRMVariant(mark));
        record->SetField(kSpcFieldName, TRMVariant(name));
        return id;
    }
    // The executions 0 .. count - 1 in place of the style's own.
    void NumberedExecutions(INT count) {
        for (INT left = m_spec->GetExecutionCount(); left > 0; --left)
            m_spec->RemoveExecution(0);
        for (INT number = 0; number < count; ++number)
            m_spec->InsertExecution(number, number);
    }
    Lines Export(RecordingExport& sink) {
        EXPECT_TRUE(m_spec->ExportTo(&sink));
        return sink.Lines();
    }

    CSpecification* m_spec = nullptr;
};

TEST_F(ExportDriverTest, EmptySpecificationAndRefusedExports) {
    Spec();
    SpcTitleField designation{u"Designation", u"", u"", u"ABC.001"};
    m_spec->SetTitleField(designation);
    RecordingExport sink;
    EXPECT_TRUE(m_spec->ExportTo(&sink));
    EXPECT_EQ(sink.m_calls, (Lines{"begin |ABC.001|0", "group 0", "end"}));
    EXPECT_EQ(sink.m_line, 2);
    EXPECT_TRUE(sink.Written().empty());

    struct Case {
        INT begin, end;
        bool messaged;
    } cases[] = {{-1, 0, true}, {-2, 0, false}, {0, -1, true}};
    for (const Case& c : cases) {
        if (c.messaged)
            Script("answer 57748 ok\n");
        RecordingExport refusing;
        refusing.m_beginResult = c.begin;
        refusing.m_endResult = c.end;
        EXPECT_FALSE(m_spec->ExportTo(&refusing));
        // A cancelled export writes nothing more.
        EXPECT_EQ(refusing.m_calls.back(), c.end ? "end" : "begin |ABC.001|0");
    }
    const Lines messages = EventsOf("context");
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& e) { return e.find("Error exporting specification\" 48") != std::string::npos; }),
              2);
}

TEST_F(ExportDriverTest, BlankLinesBetweenPartitionsAndPageEdges) {
    Spec();
    Part(3, 1, u"Plate");
    Part(3, 2, u"Rib");
    Part(5, 3, u"Motor");
    RecordingExport sink;
    EXPECT_EQ(Export(sink), (Lines{"", "# Parts", "", "Position=1 Name=Plate", "Position=2 Name=Rib", "", "", "",
                                   "# Others", "", "Position=3 Name=Motor"}));

    // Pages of eight lines: the first and the last line of each stay empty, and the blank
    // lines before a partition are not carried to the top of a page.
    Spec();
    for (INT position = 1; position <= 5; ++position)
        Part(3, position, u"P");
    Part(5, 6, u"M");
    RecordingExport paged(8);
    // The heading of Others would fit at the foot of the second page, its first record would
    // not: both go to the third.
    EXPECT_EQ(Export(paged), (Lines{"", "# Parts", "", "Position=1 Name=P", "Position=2 Name=P", "Position=3 Name=P",
                                    "Position=4 Name=P", "--", "", "Position=5 Name=P", "--", "", "# Others", "",
                                    "Position=6 Name=M"}));
}

// An export reads the records once for all its partitions: what changes after it shows in the
// next export and in the partition queries.
TEST_F(ExportDriverTest, ChangesAfterAnExportShowInTheNext) {
    Spec();
    Part(3, 1, u"Plate");
    const INT rib = Part(3, 2, u"Rib");
    const INT motor = Part(5, 3, u"Motor");
    RecordingExport first;
    Export(first);
    m_spec->GetRecord(rib)->SetField(kSpcFieldPartition, TRMVariant(5));
    m_spec->GetRecord(motor)->SetField(kSpcFieldFlags, TRMVariant(kSpcRecordHidden));
    SpcIdList others;
    m_spec->QueryRecordIds(others, 1, MakePartitionKey(5, -1));
    ASSERT_EQ(others.GetSize(), 1);
    EXPECT_EQ(others.GetAt(0), rib);
    RecordingExport second;
    EXPECT_EQ(Export(second), (Lines{"", "# Parts", "", "Position=1 Name=Plate", "", "", "", "# Others", "",
                                     "Position=2 Name=Rib"}));
}

TEST_F(ExportDriverTest, NumberingBreaks) {
    struct Case {
        INT skip, throughLine, increaseBy;
        size_t blanks;
    } cases[] = {{-1, 0, 1, 3}, {1, 0, 1, 1}, {0, 0, 1, 0}, {-1, 1, 1, 1}, {-1, 0, 2, 1},
                 // A numbering step of 0 counts as 1 for the missing positions.
                 {-1, 0, 0, 3}};
    for (const Case& c : cases) {
        Spec();
        Change([&](SpcStyleSettings& s) {
            s.SkipLineOnNumberingBreak = c.skip;
            s.OutputThroughLine = c.throughLine;
        });
        SpcNumberingRule rule;
        rule.increaseBy = c.increaseBy;
        m_spec->GetStyle()->SetNumberingRule(3, &rule);
        // Only records with a position and a mark are looked ahead of.
        Part(3, 3, u"A", u"M1");
        Part(3, 7, u"B", u"M2");
        RecordingExport sink;
        const Lines lines = Export(sink);
        const auto first = std::find(lines.begin(), lines.end(), "Position=3 Mark=M1 Name=A");
        const auto second = std::find(lines.begin(), lines.end(), "Position=7 Mark=M2 Name=B");
        ASSERT_LT(first, second);
        // With an empty line after every record the break adds none of its own.
        EXPECT_EQ(static_cast<size_t>(second - first - 1), c.blanks) << c.skip << " " << c.throughLine << " " << c.increaseBy;
    }
}

TEST_F(ExportDriverTest, MarkVariantsShareTheirPosition) {
    Spec();
    Part(3, 4, u"Bracket", u"ABC.123-01");
    Part(3, 4, u"Bracket", u"ABC.123-02");
    Part(3, 5, u"Plate", u"ABC.124");
    RecordingExport sink;
    Export(sink);
    EXPECT_EQ(sink.Written(), (Lines{"# Parts", "Position=4 Mark=ABC.123-01 Name=Bracket", "Mark=       -02 Name=Bracket",
                                     "Position=5 Mark=ABC.124 Name=Plate"}));
}

// A record's lines start from its own fields: what the lines of the record before gained (a
// footnote, a wrapped name) shows neither on them nor on the stored record.
TEST_F(ExportDriverTest, EachRecordIsWrittenFromItsOwnFields) {
    Spec();
    Change([](SpcStyleSettings& s) {
        s.FormatExportTarget = 1;
        s.WrapToNextLine = 1;
    });
    const INT frame = Part(3, 1, u"Frame of the long name");
    m_spec->GetRecord(frame)->SetField(kSpcFieldFormat, TRMVariant(u"A3,A4"));
    Part(3, 2, u"Rib");
    Part(3, 3, u"Plate of a long name");
    RecordingExport sink;
    sink.m_widths["Name"] = 10;
    Export(sink);
    EXPECT_EQ(sink.Written(), (Lines{"# Parts", "Position=1 Name=Frame of  Format=*)", "Name=the long ",
                                     "Name=name Note=*) A4,A3", "Position=2 Name=Rib", "Position=3 Name=Plate of ",
                                     "Name=a long ", "Name=name"}));
    TRMVariant format, name;
    m_spec->GetRecord(frame)->GetField(kSpcFieldFormat, format);
    m_spec->GetRecord(frame)->GetField(kSpcFieldName, name);
    EXPECT_EQ(format, TRMVariant(u"A3,A4"));
    EXPECT_EQ(name, TRMVariant(u"Frame of the long name"));
}

TEST_F(ExportDriverTest, StandardPartsAndDollarNamesGroup) {
    Spec();
    Change([](SpcStyleSettings& s) { s.GroupByGost = 1; });
    Part(4, 1, u"Bolt M10x30 GOST 7798-70");
    Part(4, 2, u"Bolt M12x40 GOST 7798-70");
    Part(4, 3, u"Nut M10 GOST 5915-70");
    Part(4, 4, u"Washer 10 GOST 11371-78");
    Part(4, 5, u"Washer 12 GOST 11371-78");
    Part(3, 6, u"Pin $6x20$ steel");
    Part(3, 7, u"Pin $8x30$ steel");
    RecordingExport sink;
    EXPECT_EQ(Export(sink), (Lines{"", "# Parts", "", "Name=Pin   steel", "Position=6 Name=6x20", "Position=7 Name=8x30",
                                   "", "", "", "# Standart parts", "", "Name=Bolt GOST 7798-70",
                                   "Position=1 Name=M10x30", "Position=2 Name=M12x40", "",
                                   "Position=3 Name=Nut M10 GOST 5915-70", "Name=Washer GOST 11371-78",
                                   "Position=4 Name=Washer 10", "Position=5 Name=Washer 12"}));
}

TEST_F(ExportDriverTest, GroupHeadingRepeatsOnANewPage) {
    Spec();
    Change([](SpcStyleSettings& s) { s.GroupByGost = 1; });
    for (INT position = 1; position <= 4; ++position)
        Part(4, position, u"Bolt M10x30 GOST 7798-70");
    RecordingExport sink(8);
    EXPECT_EQ(Export(sink), (Lines{"", "# Standart parts", "", "Name=Bolt GOST 7798-70", "Position=1 Name=M10x30",
                                   "Position=2 Name=M10x30", "Position=3 Name=M10x30", "--", "",
                                   "Name=Bolt GOST 7798-70", "Position=4 Name=M10x30"}));
}

TEST_F(ExportDriverTest, GroupTypeAHeadingsOfExecutions) {
    Spec(kSpcTypeGroupA);
    SpcTitleField designation{u"Designation", u"", u"", u"D"};
    m_spec->SetTitleField(designation);
    for (INT count = m_spec->GetExecutionCount(); count > 0; --count)
        m_spec->RemoveExecution(0);
    m_spec->InsertExecution(0, 0);
    m_spec->InsertExecution(1, 5);
    m_spec->InsertExecution(2, 12);
    SpcExecution lettered{12, u'A'};
    m_spec->GetStyle()->SetExecution(2, &lettered);
    Part(3, 1, u"Base");
    for (INT performance : {0, 1, 2, 5, 12}) {
        const INT id = Part(3, 2 + performance, u"Variant");
        m_spec->GetRecord(id)->SetField(kSpcFieldPerformance, TRMVariant(performance));
    }
    RecordingExport sink;
    Export(sink);
    // Pass k lists Performance k - 1 under the execution at index k - 1: with the numbers 0, 5
    // and 12, Performance 1 comes under D-05 and Performances 5 and 12 are not listed.
    EXPECT_EQ(sink.Written(), (Lines{"# Parts", "Position=1 Name=Base", "# Alternating performace data", "# D",
                                     "# Parts", "Position=2 Name=Variant", "# D-05", "# Parts", "Position=3 Name=Variant",
                                     "# D-12", "Name=Lit. \"A\"@c", "# Parts", "Position=4 Name=Variant"}));
}

TEST_F(ExportDriverTest, GroupTypeBPassesOfTenExecutions) {
    Spec(kSpcTypeGroupB);
    NumberedExecutions(25);
    const INT first = Part(3, 1, u"Plate");
    m_spec->GetRecord(first)->SetField(kSpcFieldPerformance, TRMVariant(3));
    m_spec->GetRecord(first)->SetField(kSpcFieldCount, TRMVariant(2.0));
    const INT late = Part(3, 2, u"Rib");
    m_spec->GetRecord(late)->SetField(kSpcFieldPerformance, TRMVariant(15));
    m_spec->GetRecord(late)->SetField(kSpcFieldCount, TRMVariant(4.0));
    const INT common = Part(3, 3, u"Screw");
    m_spec->GetRecord(common)->SetField(kSpcFieldCount, TRMVariant(1.0));
    RecordingExport sink(20);
    Export(sink);
    EXPECT_EQ(sink.m_calls.front(), "group 0");
    EXPECT_EQ(sink.m_calls[1], "max 15");
    EXPECT_EQ(sink.m_calls[2], "begin ||4");
    const Lines lines = sink.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "--"), 2);
    // Each pass keeps the items of its ten executions; an item of every execution writes its
    // count into each column up to the largest execution that has a count.
    EXPECT_EQ(sink.Written(),
              (Lines{"# Parts", "Position=1 Name=Plate Count=2 03=2",
                     "Position=3 Name=Screw Count=1 00=1 01=1 02=1 03=1 04=1 05=1 06=1 07=1 08=1 09=1", "# Parts",
                     "Position=2 Name=Rib Count=4 05=4", "Position=3 Name=Screw Count=1 00=1 01=1 02=1 03=1 04=1 05=1",
                     "# Parts", "Position=3 Name=Screw Count=1"}));
}

// The first pass numbers the unordered records of an item with the order of its first one, so
// the next pass lists them together, before the records that came between them.
TEST_F(ExportDriverTest, GroupTypeBLaterPassesFollowTheOrdersOfTheFirst) {
    Spec(kSpcTypeGroupB);
    NumberedExecutions(12);
    for (const char16_t* name : {u"Plate", u"Rib", u"Plate"})
        m_spec->GetRecord(Part(3, 0, name))->SetField(kSpcFieldPerformance, TRMVariant(11));
    RecordingExport sink;
    Export(sink);
    EXPECT_EQ(sink.Written(), (Lines{"# Parts", "Name=Plate", "Name=Plate", "Name=Rib"}));
}

// A Wiring list writes its set (additional partition 1) after the rest under the heading "Set";
// a partition or the set marked "Start with a new sheet" begins a new page, unless the page has
// just begun.
TEST_F(ExportDriverTest, WiringSetAndStartWithANewSheet) {
    Spec(kSpcTypeWiring);
    Part(3, 1, u"Plate");
    const INT cable = Part(7, 2, u"Cable");
    const INT set = Part(3, 3, u"Clamp");
    m_spec->GetRecord(set)->SetField(kSpcFieldAdditionalPartition, TRMVariant(1));
    m_spec->GetRecord(cable)->SetField(kSpcFieldAdditionalPartition, TRMVariant(0));
    RecordingExport plain;
    const Lines written = [&] {
        Export(plain);
        return plain.Written();
    }();
    ASSERT_EQ(std::count(written.begin(), written.end(), "# Set"), 1) << ::testing::PrintToString(written);
    EXPECT_EQ(written.back(), "Position=3 Name=Clamp");

    m_spec->SetOpenedByKey(MakePartitionKey(7, 0), true);
    m_spec->SetOpenedByKey(0x1FFFF, true);
    RecordingExport marked;
    const Lines lines = Export(marked);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "--"), 2) << ::testing::PrintToString(lines);
    const auto page = std::find(lines.begin(), lines.end(), "--");
    ASSERT_NE(page, lines.end());
    EXPECT_EQ(std::find(page, lines.end(), "# Set") != lines.end(), true);
}

}  // namespace
}  // namespace bomsheet::test
