// The written workbook as another program reads it (openpyxl): texts with markup, control
// characters and spaces at either end, numbers, formulas and indented cells; a copied sheet that
// changes apart from its original; the same workbook written twice as the same bytes; and the
// sheet names Excel refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "office/excel.h"
#include "office/office.h"
#include "readback.h"
#include "trmtest/fixture.h"
#include "win/com.h"
#include "win/files.h"
#include "win/text.h"

namespace {

// An error variant holding DISP_E_PARAMNOTFOUND is how Automation marks an optional argument as
// left out; an empty variant would be passed as a value.
const COleVariant kOmitted(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR);

COleVariant Text(const char16_t* text) {
    return COleVariant(text);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison of two results also needs a check that one of them has content.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class XlsxWriteTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The tests save under bare names such as "values" and then look for the .xlsx in
        // TempDir(), so the documents folder has to point there before the first save.
        trm::SetDocumentsFolder(TempDir());
        ASSERT_TRUE(m_excel.CreateDispatch(u"Excel.Application"));
        m_book = m_excel.GetWorkbooks().Add(kOmitted);
        // The new book's active sheet is the one the expected lines call Sheet1.
        m_sheet = m_book.GetActiveSheet();
    }

    Excel::Range Cell(const Excel::Worksheet& sheet, const char16_t* reference) const {
        // The second corner of the range is omitted, so the reference alone names the cell.
        return sheet.GetRange(Text(reference), kOmitted);
    }

    // Whether saving under `name` raises; the error report is taken off.
    bool SaveRaises(const char16_t* name) {
        // MFC exceptions are thrown and caught by pointer, and the handler that ends one has to
        // delete it. An exception of another type passes through and fails the test.
        try {
            m_book.SaveAs(Text(name));
        } catch (COleDispatchException* error) {
            error->Delete();
            return true;
        }
        return false;
    }

    Excel::Application m_excel;
    Excel::Workbook m_book;
    Excel::Worksheet m_sheet;
};

TEST_F(XlsxWriteTest, ValuesReadBackAsTheyWereSet) {
    const struct {
        const char16_t* cell;
        COleVariant value;
        // The expected line is the word cell, the sheet and reference, a kind (s for text, n for
        // number, f for formula) and the value as Python prints it, hence 1e+20 and the trailing
        // .0 of 123456789012345.0.
        const char* line;
    } cases[] = {
        {u"A1", Text(u"a&b<c>\"d'"), "cell Sheet1!A1 s a&b<c>\"d'"},
        {u"A2", Text(u"  both ends  "), "cell Sheet1!A2 s   both ends  "},
        // Control characters travel as Excel's escapes, which openpyxl shows as they are.
        {u"A3", Text(u"tab\tvertical\x0Breturn\rend"), "cell Sheet1!A3 s tab\tvertical_x000B_return_x000D_end"},
        {u"A4", Text(u"Гайка М12 ø"), "cell Sheet1!A4 s Гайка М12 ø"},
        {u"B1", COleVariant(0.1), "cell Sheet1!B1 n 0.1"},
        {u"B2", COleVariant(1e20), "cell Sheet1!B2 n 1e+20"},
        {u"B3", COleVariant(-2.5e-7), "cell Sheet1!B3 n -2.5e-07"},
        {u"B4", COleVariant(123456789012345.0), "cell Sheet1!B4 n 123456789012345.0"},
        {u"C1", Text(u"=A1&\"<\"&B1"), "cell Sheet1!C1 f =A1&\"<\"&B1"},
    };
    // The values go in before the one save, so the cases share a single workbook and must use
    // different cells.
    for (const auto& each : cases)
        Cell(m_sheet, each.cell).SetValue2(each.value);
    // Excel indents only left- or right-aligned text.
    Excel::Range indented = Cell(m_sheet, u"A4");
    // Centring comes first on purpose: the indent level set next has to turn the alignment to
    // left, and the format line at the end of the test expects left with indent 2.
    indented.SetHorizontalAlignment(COleVariant(Excel::xlCenter));
    indented.SetIndentLevel(COleVariant(2L));
    m_book.SaveAs(Text(u"values"));

    const trm::test::ReadBack read = trm::test::ReadWorkbook(TempDir() + "/values.xlsx");
    ASSERT_TRUE(read.opened) << read.error;
    for (const auto& each : cases)
        EXPECT_TRUE(read.Has(each.line)) << each.line;
    // Has() shows that the expected cells are there; the equal count shows that no further cell
    // was written.
    EXPECT_EQ(read.Starting("cell ").size(), std::size(cases));
    EXPECT_TRUE(read.Has("format Sheet1!A4 General|left|2"));
}

// A copy shares the original's rows only until one of the two changes them.
TEST_F(XlsxWriteTest, ACopiedSheetChangesApartFromItsOriginal) {
    Cell(m_sheet, u"A1").SetValue2(Text(u"form"));
    Cell(m_sheet, u"B1").SetValue2(Text(u"kept"));
    // Copy takes the sheet to go before and the sheet to go after. With the first null, the copy
    // lands behind Sheet1, becomes item 2 and is named Sheet1 (2).
    m_sheet.Copy(nullptr, &m_sheet);
    Excel::Worksheet copy = m_book.GetWorksheets().GetItem(COleVariant(2L));
    Cell(copy, u"A1").SetValue2(Text(u"copy"));
    // Only the format of B1 changes here, so its text must stay "kept" in both sheets while the
    // alignments differ.
    Cell(copy, u"B1").SetHorizontalAlignment(COleVariant(Excel::xlRight));
    // The original is changed after the copy as well, to check the separation in the other
    // direction: C1 must not turn up in the copy.
    Cell(m_sheet, u"C1").SetValue2(Text(u"original"));
    m_book.SaveAs(Text(u"copied"));

    const trm::test::ReadBack read = trm::test::ReadWorkbook(TempDir() + "/copied.xlsx");
    ASSERT_TRUE(read.opened) << read.error;
    // Comparing whole sets catches a cell that leaked into the wrong sheet as well as one that was
    // lost.
    EXPECT_EQ(read.Starting("cell "), (std::set<std::string>{"cell Sheet1!A1 s form", "cell Sheet1!B1 s kept",
                                                              "cell Sheet1!C1 s original", "cell Sheet1 (2)!A1 s copy",
                                                              "cell Sheet1 (2)!B1 s kept"}));
    EXPECT_TRUE(read.Has("format Sheet1!B1 General|general|0"));
    EXPECT_TRUE(read.Has("format Sheet1 (2)!B1 General|right|0"));
}

TEST_F(XlsxWriteTest, TheSameWorkbookIsWrittenAsTheSameBytes) {
    // The references double as cell texts and lie apart, with gaps between rows and a two-letter
    // column.
    for (const char16_t* reference : {u"A1", u"B7", u"AB3"})
        Cell(m_sheet, reference).SetValue2(Text(reference));
    Cell(m_sheet, u"C2").SetValue2(COleVariant(2.5));
    Cell(m_sheet, u"C2").SetNumberFormat(Text(u"0.00"));
    m_book.SaveAs(Text(u"first"));
    // Nothing changes between the two saves, so a difference in the bytes could only come from the
    // writing itself, such as a time stamp or an unstable order of parts.
    m_book.SaveAs(Text(u"second"));
    const std::string first = FileBytes(TempDir() + "/first.xlsx");
    // Two missing files would compare equal as empty strings; this rules that out.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, FileBytes(TempDir() + "/second.xlsx"));
}

TEST_F(XlsxWriteTest, SheetNamesExcelRefusesAreNotWritten) {
    // A second sheet is needed for the duplicate case: its new name has to clash with Sheet1,
    // which keeps its own.
    m_sheet.Copy(nullptr, &m_sheet);
    Excel::Worksheet second = m_book.GetWorksheets().GetItem(COleVariant(2L));
    // The limit is 31 characters, not bytes: the refused Latin name has 32, while the accepted
    // Cyrillic one has 31 letters that take more bytes in UTF-8. An apostrophe is refused at the
    // ends of a name but accepted inside it.
    const struct {
        const char16_t* name;
        bool refused;
    } cases[] = {
        {u"", true},
        {u"a[1]", true},
        {u"'quoted'", true},
        {u"SHEET1", true},  // the other sheet's name in another case
        {u"abcdefghijabcdefghijabcdefghij12", true},
        {u"Спецификация изделия, листы 2-й", false},  // 31 letters
        {u"Pump's parts", false},
    };
    for (const auto& each : cases) {
        // Setting the name is not expected to raise; a bad name is reported by the save that
        // follows.
        second.SetName(CString(each.name));
        EXPECT_EQ(SaveRaises(u"named"), each.refused) << trm::ToUtf8(each.name);
        // A refused save must leave no file behind, not even a partial one.
        EXPECT_EQ(std::filesystem::exists(TempDir() + "/named.xlsx"), !each.refused) << trm::ToUtf8(each.name);
        // The next case starts without a file, or a leftover would look like its own result.
        // Removing a file that does not exist is not an error.
        std::filesystem::remove(TempDir() + "/named.xlsx");
    }
}

}  // namespace
