// The Excel sink: the forms filled through Excel automation and read back with openpyxl (sheet
// copies and numbers, the Group type B columns, the "Plaz" first-sheet cell), the refusals
// before Excel starts, and the export driver's run into a workbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bomsheettest.h"
#include "exports/excelsink.h"
#include "office/office.h"
#include "readback.h"
#include "win/com.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

class ExcelSinkTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        // The sink is given no path in these tests: its books are looked for in the documents
        // folder, so that folder is pointed at the test's own directory, where Read opens them.
        trm::SetDocumentsFolder(TempDir());
    }
    void Begin(CExcelSpecificationExport& sink, INT form) {
        SpcTableExportSettings settings;
        settings.excelForm = form;
        // The settings go in before BeginExport, which refuses to run when no form is chosen. The
        // object is local to this helper, so the pointer is good only until Begin returns.
        sink.SetTableSettings(&settings, nullptr);
        ASSERT_EQ(sink.BeginExport(u"Pump", u"AB.001", 0, nullptr), 0);
    }
    // Fills just the name cell and closes the line, so one call takes one line of the form.
    static void Line(CExcelSpecificationExport& sink, const std::u16string& name) {
        sink.SetCell(u"Name", u"Name", name.c_str(), 4);
        sink.NextLine();
    }
    trm::test::ReadBack Read(const char* book) {
        const trm::test::ReadBack read = trm::test::ReadWorkbook(TempDir() + "/" + book);
        // A book that does not open is recorded as a failure with its reason, but the test goes on
        // with whatever was read.
        EXPECT_TRUE(read.opened) << read.error;
        return read;
    }
};

TEST_F(ExcelSinkTest, TwentySevenLinesOfTheSimpleFormTakeTwoSheets) {
    CExcelSpecificationExport sink;
    Begin(sink, 1);
    sink.SetTitleField(u"Author", u"Developer", u"Smith");
    sink.SetTitleField(u"Colour", u"", u"red");
    for (int i = 1; i <= 25; ++i)
        Line(sink, u"Line " + trm::FromUtf8(std::to_string(i)));
    // A heading on the last line leaves the line past the sheet: asking for the position turns
    // to the next sheet.
    sink.AddHeaderLine(u"Others", nullptr, nullptr);
    INT line = 0, last = 0;
    sink.GetLinePosition(&line, &last);
    EXPECT_EQ(line, 1);
    // Later sheets hold 28 lines, two more than the first.
    EXPECT_EQ(last, 28);
    // Position and Count are stored as numbers, while Mark stays text even when it looks like a
    // number; the expected cells show this by n and s.
    sink.SetCell(u"Position", u"", u"7", -1);
    sink.SetCell(u"Mark", u"", u"12", -1);
    sink.SetCell(u"Count", u"", u"3", -1);
    // The bar comes out as a blank, so the stored text has three blanks before "end".
    Line(sink, u"Line 27 | end");
    ASSERT_EQ(sink.EndExport(), 0);
    const trm::test::ReadBack read = Read("spc_simple1.xlsx");
    // The exact set is compared, so a sheet too many fails as surely as a missing one.
    EXPECT_EQ(read.Starting("sheet "), (std::set<std::string>{"sheet Лист1", "sheet Лист2"}));
    for (const char* expected :
         {"cell Лист1!Z58 s AB.001", "cell Лист1!Z61 s Pump", "cell Лист1!K61 s Smith", "cell Лист1!AG6 s Line 1",
          "cell Лист1!AG56 s Others", "cell Лист1!AY62 n 1.0", "cell Лист1!BD62 n 2.0", "cell Лист2!BG63 n 2.0",
          "cell Лист2!AG6 s Line 27   end", "cell Лист2!I6 n 7.0", "cell Лист2!L6 s 12", "cell Лист2!AZ6 n 3.0",
          "format Лист2!AG6 @|center|0"})
        EXPECT_TRUE(read.Has(expected)) << expected;
}

// A sheet filled to its last line turns to the next one at once; when nothing follows, that
// blank sheet is not left in the workbook nor counted.
TEST_F(ExcelSinkTest, ASheetFilledToItsLastLineLeavesNoBlankSheet) {
    // 26 lines just fill the first sheet and 54 just fill two; 27 needs the second sheet for a
    // single line. BD62 holds the total number of sheets.
    const struct {
        int lines;
        std::set<std::string> sheets;
        const char* count;
    } cases[] = {
        {26, {"sheet Лист1"}, "cell Лист1!BD62 n 1.0"},
        {26 + 28, {"sheet Лист1", "sheet Лист2"}, "cell Лист1!BD62 n 2.0"},
        {27, {"sheet Лист1", "sheet Лист2"}, "cell Лист1!BD62 n 2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        CExcelSpecificationExport sink;
        Begin(sink, 1);
        for (int i = 1; i <= c.lines; ++i)
            Line(sink, u"Line " + trm::FromUtf8(std::to_string(i)));
        ASSERT_EQ(sink.EndExport(), 0);
        const trm::test::ReadBack read = Read("spc_simple1.xlsx");
        EXPECT_EQ(read.Starting("sheet "), c.sheets);
        EXPECT_TRUE(read.Has(c.count)) << c.count;
        // Each case writes the same file name, so the book is removed lest the next case read an
        // old one.
        std::filesystem::remove(TempDir() + "/spc_simple1.xlsx");
    }
}

TEST_F(ExcelSinkTest, GroupTypeBColumnsExecutionNumbersAndHeadings) {
    CExcelSpecificationExport sink;
    SpcStyleSettings style;
    sink.SetExecutionGroup(&style, 0);
    // The group and the largest execution are set before BeginExport, and the heading test below
    // keeps the same order.
    sink.SetMaxExecution(3);
    Begin(sink, 3);
    sink.SetCell(u"Position", u"", u"05", -1);
    sink.SetCell(u"Note", u"", u"see drawing", -1);
    // The execution columns are keyed by two-digit numbers: 00 goes to AT and 01 to AW, each three
    // sheet columns wide.
    sink.SetCell(u"00", u"00", u"2", -1);
    sink.SetCell(u"01", u"01", u"4", -1);
    sink.SetCell(u"Material", u"", u"Steel", -1);
    sink.NextLine();
    sink.AddHeaderLine(u"Parts", nullptr, nullptr);
    // Count has no practical width limit and reports 1000000, whereas Name gives a real fit length
    // for callers that wrap text.
    EXPECT_EQ(sink.GetFitLength(u"Count", u"", u""), 1000000);
    EXPECT_GT(sink.GetFitLength(u"Name", u"", u""), 10);
    ASSERT_EQ(sink.EndExport(), 0);
    const trm::test::ReadBack read = Read("spc_groupb1.xlsx");
    for (const char* expected : {"cell Лист1!BX7 s see drawing", "cell Лист1!AT7 n 2.0", "cell Лист1!AW7 n 4.0",
                                 "cell Лист1!AC9 s Parts", "format Лист1!AC9 General|center|0"})
        EXPECT_TRUE(read.Has(expected)) << expected;
    // The font entry is looked up by its cell and must be the only one; "single" is openpyxl's
    // word for a plain underline.
    const std::set<std::string> font = read.Starting("font Лист1!AC9 ");
    ASSERT_EQ(font.size(), 1u);
    EXPECT_NE(font.begin()->find("|single"), std::string::npos);
    // A position beginning with 0 is not written.
    EXPECT_TRUE(read.Starting("cell Лист1!E7 ").empty());
}

// The form shows its execution headings in cells merged over rows 4 to 6: the numbers of the
// group's executions stand there, and a column past the last execution carries no label.
TEST_F(ExcelSinkTest, GroupTypeBHeadingsNameTheExecutionsOfTheirColumns) {
    // The left columns of the ten heading blocks, three apart; in a merged block only the top left
    // cell holds the value.
    const char* const columns[] = {"AT", "AW", "AZ", "BC", "BF", "BI", "BL", "BO", "BR", "BU"};
    // A group covers ten executions: column i of group g stands for 10 * g + i. Group 1 with
    // largest 12 labels 10, 11 and 12 and leaves seven columns empty. Execution 0 is shown as a
    // dash.
    const struct {
        INT group;
        INT largest;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 3, {"-", "01", "02", "03"}},
        {1, 12, {"10", "11", "12"}},
        {0, 9, {"-", "01", "02", "03", "04", "05", "06", "07", "08", "09"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.largest);
        CExcelSpecificationExport sink;
        SpcStyleSettings style;
        sink.SetExecutionGroup(&style, c.group);
        sink.SetMaxExecution(c.largest);
        Begin(sink, 3);
        // No line is written, so the headings must be filled even for an empty table.
        ASSERT_EQ(sink.EndExport(), 0);
        const trm::test::ReadBack read = Read("spc_groupb1.xlsx");
        EXPECT_TRUE(read.Has("merged Лист1!AT4:AV6")) << "the form keeps its merged headings";
        for (size_t i = 0; i < 10; ++i) {
            // The blank after the row number keeps row 4 from matching rows such as 40.
            const std::set<std::string> shown = read.Starting(std::string("cell Лист1!") + columns[i] + "4 ");
            if (i < c.labels.size())
                EXPECT_EQ(shown, (std::set<std::string>{std::string("cell Лист1!") + columns[i] + "4 s " + c.labels[i]}));
            else
                EXPECT_TRUE(shown.empty()) << columns[i] << " is labelled past the last execution";
        }
        std::filesystem::remove(TempDir() + "/spc_groupb1.xlsx");
    }
}

TEST_F(ExcelSinkTest, PlazFormNumbersItsFirstSheetBesideTheTitleBlock) {
    CExcelSpecificationExport sink;
    Begin(sink, 4);
    // Sixteen lines are enough to reach a second sheet of this form, where the sheet number moves
    // from X42 to Z42.
    for (int i = 1; i <= 16; ++i)
        Line(sink, u"Strip");
    ASSERT_EQ(sink.EndExport(), 0);
    const trm::test::ReadBack read = Read("spc_plaz1.xlsx");
    EXPECT_TRUE(read.Has("cell Лист1!X42 n 1.0"));
    EXPECT_TRUE(read.Has("cell Лист2!Z42 n 2.0"));
}

TEST_F(ExcelSinkTest, RefusedBeforeExcelStartsAndWhenItCannot) {
    // No form: refused without a word, and Excel is never asked for (it would not start).
    trm::HideProgId(u"Excel.Application");
    CExcelSpecificationExport noForm;
    SpcTableExportSettings settings;
    settings.excelForm = 0;
    noForm.SetTableSettings(&settings, nullptr);
    EXPECT_EQ(noForm.BeginExport(u"", u"", 0, nullptr), -1);
    // After a refused start the other calls must answer -1 too, although no workbook exists.
    EXPECT_EQ(noForm.SetCell(u"Name", u"", u"x", -1), -1);
    EXPECT_EQ(noForm.EndExport(), -1);

    // Here a message is expected, so its answer is scripted, unlike the silent refusal above. The
    // second sink gets no settings and runs on its defaults.
    Script("answer 6 ok\n");
    CExcelSpecificationExport notInstalled;
    EXPECT_EQ(notInstalled.BeginExport(u"", u"", 0, nullptr), -1);
}

TEST_F(ExcelSinkTest, SpecificationExportFillsTheStyleForm) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    spec->SetTitleField(SpcTitleField{u"Designation", u"", u"", u"AB.001"});
    // The partition is given by number, 3, and comes out as the heading "Parts".
    Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldPosition, TRMVariant(1)}, {kSpcFieldName, TRMVariant(u"Plate")}});
    // Export reports success with 1, while the sink's own methods use 0.
    EXPECT_EQ(spec->Export(1), 1);
    const trm::test::ReadBack read = Read("spc_simple1.xlsx");
    EXPECT_TRUE(read.Has("cell Лист1!Z58 s AB.001"));
    std::set<std::string> names;
    // Only the texts of the name column are collected, without their rows, so the check does not
    // depend on where the driver puts headings and blank lines.
    for (const std::string& line : read.Starting("cell Лист1!AG"))
        names.insert(line.substr(line.find(" s ") + 3));
    EXPECT_TRUE(names.count("Parts") && names.count("Plate"));
}

}  // namespace
}  // namespace bomsheet::test
