// Excel automation as the specification's Excel export drives it: a form from a template
// workbook, cells, ranges, fonts, widths and AutoFit, sheet copy and delete, and the workbook
// written when Excel is made visible, read back with openpyxl; and the errors Excel raises.
// Last, what the written file holds as another program reads it, and templates this reader
// refuses or must read within bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "office/excel.h"
#include "office/office.h"
#include "readback.h"
#include "trmtest/fixture.h"
#include "win/com.h"
#include "win/files.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

COleVariant Text(const char16_t* text) {
    return COleVariant(text);
}

const COleVariant kOmitted(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR);

std::u16string Template(const char* name) {
    return trm::ToWindowsPath(std::string(TEMPLATE_DIR) + "/" + name);
}

class ExcelTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        trm::SetDocumentsFolder(TempDir());
        ASSERT_TRUE(m_excel.CreateDispatch(u"Excel.Application"));
    }

    // The message of the automation error `call` raises, after the error report shows it.
    template <class Call>
    std::u16string Raised(Call call) {
        try {
            call();
        } catch (COleDispatchException* error) {
            const std::u16string text = error->m_strDescription.Str();
            error->Delete();
            return text;
        }
        ADD_FAILURE() << "no error raised";
        return {};
    }

    Excel::Application m_excel;
};

TEST_F(ExcelTest, ExcelThatIsNotInstalledCannotBeStarted) {
    trm::HideProgId(u"Excel.Application");
    Excel::Application excel;
    EXPECT_FALSE(excel.CreateDispatch(u"Excel.Application"));
    EXPECT_FALSE(Raised([&] { excel.GetWorkbooks(); }).empty());
}

// The export's column measurement: HH1 takes the reference cell's font and 29 zeros as text,
// is auto-fitted and measured, then emptied and given its width back.
TEST_F(ExcelTest, ColumnMeasurementIsDeterministicAndLeavesNoTrace) {
    Excel::Workbook book = m_excel.GetWorkbooks().Add(Text(Template("spc_simple.xlsx").c_str()));
    Excel::Worksheet sheet = book.GetWorksheets().GetItem(COleVariant(1L));
    sheet.Activate();
    Excel::Range hh1 = sheet.GetRange(Text(u"HH1"), kOmitted);
    const double saved = hh1.GetColumnWidth().dblVal;

    const COleVariant reference = m_excel.ConvertFormula(Text(u"R6C33"), Excel::xlR1C1, COleVariant(Excel::xlA1));
    EXPECT_EQ(std::u16string(reference.bstrVal), u"$AG$6");
    Excel::Range cell = sheet.GetRange(Text(u"AG6"), kOmitted);
    Excel::Font font = hh1.GetFont();
    font.SetName(cell.GetFont().GetName());
    font.SetFontStyle(cell.GetFont().GetFontStyle());
    font.SetSize(cell.GetFont().GetSize());
    EXPECT_EQ(std::u16string(font.GetFontStyle().bstrVal), u"Italic");
    hh1.SetFormula(Text(u"'00000000000000000000000000000"));
    hh1.SetIndentLevel(COleVariant(0L));
    EXPECT_EQ(std::u16string(hh1.GetValue2().bstrVal), u"00000000000000000000000000000");
    hh1.GetEntireColumn().AutoFit();
    // 29 characters at 10 points: 26.36 characters, 190 pixels, 142.5 points.
    EXPECT_DOUBLE_EQ(hh1.GetWidth().dblVal, 142.5);
    hh1.SetFormula(Text(u""));
    hh1.SetColumnWidth(COleVariant(saved));
    EXPECT_EQ(hh1.GetValue2().vt, VT_EMPTY);
    EXPECT_DOUBLE_EQ(hh1.GetColumnWidth().dblVal, saved);

    // The name column spans AG..AY; its width in points is its columns' together.
    Excel::Range cells = sheet.GetCells();
    Excel::Range name = sheet.GetRange(Text(cells.GetItem(COleVariant(6L), COleVariant(33L)).GetAddress()),
                                       Text(cells.GetItem(COleVariant(6L), COleVariant(51L)).GetAddress()));
    double expected = 0;
    for (LONG column = 33; column <= 51; ++column) {
        const double width = cells.GetItem(COleVariant(1L), COleVariant(column)).GetColumnWidth().dblVal;
        expected += (std::trunc(width * 7 + 0.5) + 5) * 0.75;
    }
    EXPECT_DOUBLE_EQ(name.GetWidth().dblVal, expected);
}

// Layout 1 with 27 lines: line 27 goes to a fresh copy of the later-sheets form; at the end
// the spare copy is deleted and the sheet numbers are written.
TEST_F(ExcelTest, FormFilledOverTwoSheetsIsWrittenWhenShown) {
    Excel::Workbook book = m_excel.GetWorkbooks().Add(Text(Template("spc_simple.xlsx").c_str()));
    Excel::Worksheets sheets = book.GetWorksheets();
    Excel::Worksheet first = sheets.GetItem(COleVariant(1L));
    first.Activate();
    first.GetRange(Text(u"Z58"), kOmitted).SetValue2(Text(u"АБВГ.123456.001"));
    Excel::Range cells = first.GetCells();
    cells.GetItem(COleVariant(6L), COleVariant(12L)).SetNumberFormat(Text(u"@"));
    cells.SetItem(COleVariant(6L), COleVariant(12L), Text(u"12"));  // a mark stays text
    cells.SetItem(COleVariant(6L), COleVariant(52L), Text(u"12"));  // a count becomes a number
    cells.SetItem(COleVariant(6L), COleVariant(33L), Text(u"Болт М12"));
    Excel::Range heading = first.GetRange(Text(u"AG8"), Text(u"AY9"));
    cells.SetItem(COleVariant(8L), COleVariant(33L), Text(u"Детали"));
    heading.SetHorizontalAlignment(COleVariant(Excel::xlCenter));
    heading.GetFont().SetUnderline(COleVariant(Excel::xlUnderlineStyleSingle));

    Excel::Worksheet second = sheets.GetItem(COleVariant(2L));
    second.Activate();
    second.Copy(nullptr, &second);
    EXPECT_EQ(sheets.GetCount(), 3);
    EXPECT_EQ(sheets.GetItem(COleVariant(3L)).GetName(), CString(u"Лист2 (2)"));
    // A copy of the copy counts on from the first name.
    Excel::Worksheet copy = sheets.GetItem(COleVariant(3L));
    copy.Copy(nullptr, &copy);
    EXPECT_EQ(sheets.GetItem(COleVariant(4L)).GetName(), CString(u"Лист2 (3)"));
    m_excel.SetDisplayAlerts(FALSE);
    sheets.GetItem(COleVariant(4L)).Delete();
    m_excel.SetDisplayAlerts(TRUE);
    second.GetCells().SetItem(COleVariant(6L), COleVariant(33L), Text(u"Гайка М12"));
    second.GetRange(Text(u"BG63"), kOmitted).SetValue2(COleVariant(2L));

    m_excel.SetDisplayAlerts(FALSE);
    sheets.GetItem(COleVariant(3L)).Delete();  // no question while alerts are off
    m_excel.SetDisplayAlerts(TRUE);
    first.Activate();
    first.GetRange(Text(u"AY62"), kOmitted).SetValue2(COleVariant(1L));
    first.GetRange(Text(u"BD62"), kOmitted).SetValue2(COleVariant(2L));
    EXPECT_FALSE(fs::exists(TempDir() + "/spc_simple1.xlsx"));
    m_excel.SetVisible(TRUE);

    const trm::test::ReadBack read = trm::test::ReadWorkbook(TempDir() + "/spc_simple1.xlsx");
    ASSERT_TRUE(read.opened) << read.error;
    EXPECT_EQ(read.Starting("sheet "), (std::set<std::string>{"sheet Лист1", "sheet Лист2"}));
    for (const char* line : {
             "cell Лист1!Z58 s АБВГ.123456.001", "cell Лист1!L6 s 12", "cell Лист1!AZ6 n 12.0",
             "cell Лист1!AG6 s Болт М12", "cell Лист1!AY62 n 1.0", "cell Лист1!BD62 n 2.0",
             "cell Лист2!AG6 s Гайка М12", "cell Лист2!BG63 n 2.0", "cell Лист1!E3 s Формат",
             "format Лист1!L6 @|general|0", "format Лист1!AG8 General|center|0",
             "font Лист1!AG8 Arial|10|0|1|single", "font Лист1!Z58 Arial|14|0|1|none",
             "border Лист1!AG6 thin|thin|thin|thin",
             "merged Лист1!AG6:AY7", "merged Лист2!AG60:AY61", "merged Лист1!E3:F5"})
        EXPECT_TRUE(read.Has(line)) << line;
    // Widths come back as the template stored them.
    const trm::test::ReadBack form = trm::test::ReadWorkbook(std::string(TEMPLATE_DIR) + "/spc_simple.xlsx");
    ASSERT_TRUE(form.opened) << form.error;
    EXPECT_EQ(read.Starting("width Лист1!AG "), form.Starting("width Лист1!AG "));
    EXPECT_EQ(read.Starting("merged Лист1!"), form.Starting("merged Лист1!"));
    EXPECT_EQ(trm::EventsOf("excel").back(), "saved " + TempDir() + "/spc_simple1.xlsx");
}

TEST_F(ExcelTest, ValuesTakeTheKindExcelGivesThem) {
    Excel::Worksheet sheet = m_excel.GetWorkbooks().Add(kOmitted).GetActiveSheet();
    Excel::Range cell = sheet.GetRange(Text(u"B2"), kOmitted);
    struct Case {
        COleVariant value;
        VARTYPE kind;  // of Value2 read back
        const char16_t* formula;
    };
    const Case cases[] = {
        {Text(u"12.5"), VT_R8, u"12.5"},
        {Text(u"'007"), VT_BSTR, u"007"},
        {Text(u"=A1+1"), VT_EMPTY, u"=A1+1"},
        {COleVariant(3L), VT_R8, u"3"},
        {Text(u"Труба"), VT_BSTR, u"Труба"},
        {Text(u""), VT_EMPTY, u""},
    };
    for (const Case& c : cases) {
        cell.SetValue2(c.value);
        EXPECT_EQ(cell.GetValue2().vt, c.kind) << trm::ToUtf8(c.formula);
        EXPECT_EQ(std::u16string(cell.GetFormula().bstrVal), c.formula);
    }
    cell.SetNumberFormat(Text(u"@"));
    cell.SetValue2(Text(u"=A1+1"));
    EXPECT_EQ(std::u16string(cell.GetValue2().bstrVal), u"=A1+1");  // a text cell keeps it as typed
}

TEST_F(ExcelTest, BadRequestsRaiseAutomationErrors) {
    const std::string notBook = TempDir() + "/notes.xlsx";
    std::ofstream(notBook) << "plain text";
    Excel::Workbooks books = m_excel.GetWorkbooks();
    EXPECT_NE(Raised([&] { books.Add(Text(trm::ToWindowsPath(notBook).c_str())); }).find(u"not a workbook"),
              std::u16string::npos);
    EXPECT_EQ(books.GetCount(), 0);

    Excel::Workbook book = books.Add(Text(Template("spc_plaz.xlsx").c_str()));
    Excel::Worksheets sheets = book.GetWorksheets();
    Excel::Worksheet sheet = sheets.GetItem(COleVariant(1L));
    Excel::Range cells = sheet.GetCells();
    const std::u16string raised[] = {
        Raised([&] { sheets.GetItem(COleVariant(3L)); }),
        Raised([&] { sheets.GetItem(Text(u"Лист9")); }),
        Raised([&] { sheet.GetRange(Text(u"X422A"), kOmitted); }),
        Raised([&] { cells.GetItem(COleVariant(0L), COleVariant(1L)); }),
        Raised([&] { cells.SetValue2(Text(u"everywhere")); }),
        Raised([&] { cells.GetItem(COleVariant(1L), COleVariant(1L)).SetHorizontalAlignment(COleVariant(77L)); }),
        Raised([&] { cells.GetItem(COleVariant(Text(u"one")), COleVariant(1L)); }),
        Raised([&] { m_excel.ConvertFormula(Text(u"X5"), Excel::xlR1C1, COleVariant(Excel::xlA1)); }),
    };
    for (const std::u16string& text : raised)
        EXPECT_FALSE(text.empty());
}

// What the workbook server says comes from its string tables: a Russian session reads it in
// Russian, names and all, and a new workbook's names are the session's.
TEST_F(ExcelTest, TextsFollowTheSessionsLanguage) {
    struct Case {
        LANGID language;
        const char16_t* noSheet;
        const char16_t* notBook;
        const char16_t* firstSheet;
    };
    const Case cases[] = {{0x0409, u"The workbook has no worksheet \"Лист9\".", u"is not a workbook", u"Sheet1"},
                          {0x0419, u"В книге нет листа «Лист9».", u"не является книгой", u"Лист1"}};
    const std::string notBook = TempDir() + "/notes.xlsx";
    std::ofstream(notBook) << "plain text";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        trm::SetUiLanguage(c.language);
        Excel::Workbooks books = m_excel.GetWorkbooks();
        EXPECT_NE(Raised([&] { books.Add(Text(trm::ToWindowsPath(notBook).c_str())); }).find(c.notBook),
                  std::u16string::npos);
        Excel::Workbook book = books.Add(Text(Template("spc_plaz.xlsx").c_str()));
        EXPECT_EQ(Raised([&] { book.GetWorksheets().GetItem(Text(u"Лист9")); }), c.noSheet);
        Excel::Workbook blank = books.Add(kOmitted);
        EXPECT_EQ(blank.GetWorksheets().GetItem(COleVariant(1L)).GetName(), CString(c.firstSheet));
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(ExcelTest, DeletingASheetAsksWhileAlertsAreOn) {
    Excel::Workbook book = m_excel.GetWorkbooks().Add(Text(Template("spc_groupb.xlsx").c_str()));
    Excel::Worksheets sheets = book.GetWorksheets();
    Script("answer \"Лист2\" cancel\nanswer \"Лист2\" ok");
    sheets.GetItem(COleVariant(2L)).Delete();
    EXPECT_EQ(sheets.GetCount(), 2);
    sheets.GetItem(COleVariant(2L)).Delete();
    EXPECT_EQ(sheets.GetCount(), 1);
    EXPECT_FALSE(Raised([&] { sheets.GetItem(COleVariant(1L)).Delete(); }).empty());
}

TEST_F(ExcelTest, FailedWriteLeavesNoFileAndRaises) {
    m_excel.GetWorkbooks().Add(kOmitted);
    trm::SetDocumentsFolder(TempDir() + "/missing");
    EXPECT_FALSE(Raised([&] { m_excel.SetVisible(TRUE); }).empty());
    EXPECT_FALSE(fs::exists(TempDir() + "/missing"));

    trm::SetDocumentsFolder(TempDir());
    Excel::Workbook book = m_excel.GetActiveWorkbook();
    book.GetActiveSheet().SetName(u"a/b");  // a name no workbook may hold
    EXPECT_FALSE(Raised([&] { book.SaveAs(Text(u"named")); }).empty());
    for (const auto& entry : fs::directory_iterator(TempDir()))
        EXPECT_EQ(entry.path().filename().string().find("named"), std::string::npos) << entry.path();
}

TEST_F(ExcelTest, EveryFormTemplateHoldsItsLayoutsCells) {
    struct Form {
        const char* file;
        const char16_t* designation;
        const char16_t* sheetNumber;
        LONG firstRow;
        LONG nameColumn;
    };
    const Form forms[] = {
        {"spc_simple.xlsx", u"Z58", u"BG63", 6, 33},
        {"spc_form5.xlsx", u"Z58", u"BG63", 6, 33},
        {"spc_groupb.xlsx", u"AY36", u"CF42", 7, 29},
        {"spc_plaz.xlsx", u"Q38", u"Z42", 6, 8},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file);
        Excel::Workbook book = m_excel.GetWorkbooks().Add(Text(Template(form.file).c_str()));
        Excel::Worksheets sheets = book.GetWorksheets();
        ASSERT_EQ(sheets.GetCount(), 2);
        const COleVariant designationFont =
            sheets.GetItem(COleVariant(1L)).GetRange(Text(form.designation), kOmitted).GetFont().GetName();
        EXPECT_EQ(std::u16string(designationFont.bstrVal), u"Arial");
        Excel::Range data = sheets.GetItem(COleVariant(1L)).GetCells().GetItem(COleVariant(form.firstRow),
                                                                                COleVariant(form.nameColumn));
        EXPECT_EQ(std::u16string(data.GetFont().GetName().bstrVal), u"Arial");
        EXPECT_EQ(sheets.GetItem(COleVariant(2L)).GetRange(Text(form.sheetNumber), kOmitted).GetValue2().vt, VT_EMPTY);
    }
}

// ---------------------------------------------------------------------------------------------
// The written workbook as another program reads it: texts with markup, control characters and
// spaces at either end, numbers, formulas and indented cells; a copied sheet that changes apart
// from its original; the same workbook written twice as the same bytes; sheet names Excel refuses.

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A workbook shown over a file of its name asks first, naming the file by the path the person
// finds it under (not as a Windows drive path); the answer No keeps the file.
TEST_F(ExcelTest, AWorkbookShownOverAFileAsksNamingItsPath) {
    const std::string path = TempDir() + "/spc_simple1.xlsx";
    std::ofstream(path) << "earlier";
    m_excel.GetWorkbooks().Add(Text(Template("spc_simple.xlsx").c_str()));
    Script("answer \"The file \\\"" + path + "\\\" already exists. Replace it with the new workbook?\" no");
    m_excel.SetVisible(TRUE);
    EXPECT_EQ(FileBytes(path), "earlier");
}

// A workbook takes the place of a file only where the person may write one: a read-only file
// keeps its bytes, a link stays a link and the file it leads to takes the workbook, and each
// refusal says why in words.
TEST_F(ExcelTest, SaveAsReplacesOnlyWhatItMayAndSaysWhy) {
    Excel::Workbook book = m_excel.GetWorkbooks().Add(kOmitted);
    const std::string readOnly = TempDir() + "/readonly.xlsx";
    std::ofstream(readOnly) << "kept";
    fs::permissions(readOnly, fs::perms::owner_read);
    const std::string pipe = TempDir() + "/pipe.xlsx";
    fs::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const struct {
        std::string path;
        const char16_t* reason;
    } refused[] = {
        {readOnly, u"cannot be created: the file is read-only."},
        {pipe, u"cannot be created: it is not a regular file."},
        {TempDir() + "/missing/book.xlsx", u"cannot be created: its folder does not exist."},
    };
    for (const auto& each : refused) {
        const std::u16string raised = Raised([&] { book.SaveAs(Text(trm::ToWindowsPath(each.path).c_str())); });
        EXPECT_NE(raised.find(each.reason), std::u16string::npos) << trm::ToUtf8(raised);
        EXPECT_NE(raised.find(trm::FromUtf8(each.path)), std::u16string::npos) << trm::ToUtf8(raised);
    }
    // A Russian session gives the reason in Russian as well.
    trm::SetUiLanguage(0x0419);
    for (const auto& [path, reason] : {std::pair{readOnly, u"нельзя создать: файл только для чтения."},
                                       {TempDir() + "/missing/book.xlsx", u"нельзя создать: его папка не существует."}}) {
        const std::u16string raised = Raised([&] { book.SaveAs(Text(trm::ToWindowsPath(path).c_str())); });
        EXPECT_NE(raised.find(reason), std::u16string::npos) << trm::ToUtf8(raised);
    }
    trm::SetUiLanguage(0x0409);
    std::ifstream kept(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(fs::is_fifo(pipe));

    const std::string target = TempDir() + "/target.xlsx";
    const std::string link = TempDir() + "/link.xlsx";
    std::ofstream(target) << "earlier";
    fs::remove(link);
    fs::create_symlink("target.xlsx", link);
    book.SaveAs(Text(trm::ToWindowsPath(link).c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    std::ifstream written(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}).substr(0, 2), "PK");
}

class WrittenWorkbookTest : public ExcelTest {
protected:
    void SetUp() override {
        ExcelTest::SetUp();
        m_book = m_excel.GetWorkbooks().Add(kOmitted);
        m_sheet = m_book.GetActiveSheet();
    }

    Excel::Range Cell(const Excel::Worksheet& sheet, const char16_t* reference) const {
        return sheet.GetRange(Text(reference), kOmitted);
    }

    Excel::Workbook m_book;
    Excel::Worksheet m_sheet;
};

TEST_F(WrittenWorkbookTest, ValuesReadBackAsTheyWereSet) {
    const struct {
        const char16_t* cell;
        COleVariant value;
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
    for (const auto& each : cases)
        Cell(m_sheet, each.cell).SetValue2(each.value);
    // Excel indents only left- or right-aligned text.
    Excel::Range indented = Cell(m_sheet, u"A4");
    indented.SetHorizontalAlignment(COleVariant(Excel::xlCenter));
    indented.SetIndentLevel(COleVariant(2L));
    m_book.SaveAs(Text(u"values"));

    const trm::test::ReadBack read = trm::test::ReadWorkbook(TempDir() + "/values.xlsx");
    ASSERT_TRUE(read.opened) << read.error;
    for (const auto& each : cases)
        EXPECT_TRUE(read.Has(each.line)) << each.line;
    EXPECT_EQ(read.Starting("cell ").size(), std::size(cases));
    EXPECT_TRUE(read.Has("format Sheet1!A4 General|left|2"));
}

// A copy shares the original's rows only until one of the two changes them.
TEST_F(WrittenWorkbookTest, ACopiedSheetChangesApartFromItsOriginal) {
    Cell(m_sheet, u"A1").SetValue2(Text(u"form"));
    Cell(m_sheet, u"B1").SetValue2(Text(u"kept"));
    m_sheet.Copy(nullptr, &m_sheet);
    Excel::Worksheet copy = m_book.GetWorksheets().GetItem(COleVariant(2L));
    Cell(copy, u"A1").SetValue2(Text(u"copy"));
    Cell(copy, u"B1").SetHorizontalAlignment(COleVariant(Excel::xlRight));
    Cell(m_sheet, u"C1").SetValue2(Text(u"original"));
    m_book.SaveAs(Text(u"copied"));

    const trm::test::ReadBack read = trm::test::ReadWorkbook(TempDir() + "/copied.xlsx");
    ASSERT_TRUE(read.opened) << read.error;
    EXPECT_EQ(read.Starting("cell "), (std::set<std::string>{"cell Sheet1!A1 s form", "cell Sheet1!B1 s kept",
                                                              "cell Sheet1!C1 s original", "cell Sheet1 (2)!A1 s copy",
                                                              "cell Sheet1 (2)!B1 s kept"}));
    EXPECT_TRUE(read.Has("format Sheet1!B1 General|general|0"));
    EXPECT_TRUE(read.Has("format Sheet1 (2)!B1 General|right|0"));
}

TEST_F(WrittenWorkbookTest, TheSameWorkbookIsWrittenAsTheSameBytes) {
    for (const char16_t* reference : {u"A1", u"B7", u"AB3"})
        Cell(m_sheet, reference).SetValue2(Text(reference));
    Cell(m_sheet, u"C2").SetValue2(COleVariant(2.5));
    Cell(m_sheet, u"C2").SetNumberFormat(Text(u"0.00"));
    m_book.SaveAs(Text(u"first"));
    m_book.SaveAs(Text(u"second"));
    const std::string first = FileBytes(TempDir() + "/first.xlsx");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, FileBytes(TempDir() + "/second.xlsx"));
}

TEST_F(WrittenWorkbookTest, SheetNamesExcelRefusesAreNotWritten) {
    m_sheet.Copy(nullptr, &m_sheet);
    Excel::Worksheet second = m_book.GetWorksheets().GetItem(COleVariant(2L));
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
        second.SetName(CString(each.name));
        if (each.refused)
            EXPECT_FALSE(Raised([&] { m_book.SaveAs(Text(u"named")); }).empty()) << trm::ToUtf8(each.name);
        else
            m_book.SaveAs(Text(u"named"));
        EXPECT_EQ(std::filesystem::exists(TempDir() + "/named.xlsx"), !each.refused) << trm::ToUtf8(each.name);
        std::filesystem::remove(TempDir() + "/named.xlsx");
    }
}

// A damaged package: a part's checksum that does not match its bytes (in both its headers), or a
// part left out of the central directory while the workbook's relationships name it.
enum class Damage { BadChecksum, MissingFromDirectory };

std::string Damaged(std::string zip, const std::string& part, Damage damage) {
    const std::size_t local = zip.find(part);
    const std::size_t central = zip.rfind(part);
    if (local == std::string::npos || local < 30 || central < 46 || zip.compare(local - 30, 4, "PK\3\4") != 0 ||
        zip.compare(central - 46, 4, "PK\1\2") != 0)
        return {};
    if (damage == Damage::MissingFromDirectory) {
        zip[central] = 'y';
    } else {
        zip[local - 30 + 14] ^= 1;
        zip[central - 46 + 16] ^= 1;
    }
    return zip;
}

// A template whose texts or styles cannot be read is refused, naming the part: read without
// them, the forms would be filled blank and the export reported as done.
TEST_F(WrittenWorkbookTest, ADamagedOrMissingPartRefusesTheWorkbookNamingIt) {
    Cell(m_sheet, u"A1").SetValue2(Text(u"Болт М12"));
    Cell(m_sheet, u"A1").SetHorizontalAlignment(COleVariant(Excel::xlRight));
    m_book.SaveAs(Text(u"whole"));
    const std::string whole = FileBytes(TempDir() + "/whole.xlsx");
    Excel::Workbooks books = m_excel.GetWorkbooks();
    Excel::Worksheet reopened = books.Add(Text(trm::ToWindowsPath(TempDir() + "/whole.xlsx").c_str())).GetActiveSheet();
    EXPECT_EQ(std::u16string(Cell(reopened, u"A1").GetValue2().bstrVal), u"Болт М12");

    for (const char* part : {"xl/sharedStrings.xml", "xl/styles.xml"}) {
        for (const Damage damage : {Damage::BadChecksum, Damage::MissingFromDirectory}) {
            SCOPED_TRACE(std::string(part) + (damage == Damage::BadChecksum ? " bad checksum" : " not in the directory"));
            const std::string bytes = Damaged(whole, part, damage);
            ASSERT_FALSE(bytes.empty());
            const std::string path = TempDir() + "/damaged.xlsx";
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            const LONG open = books.GetCount();
            const std::u16string raised = Raised([&] { books.Add(Text(trm::ToWindowsPath(path).c_str())); });
            EXPECT_NE(raised.find(u"\"" + trm::FromUtf8(part) + u"\""), std::u16string::npos) << trm::ToUtf8(raised);
            EXPECT_EQ(books.GetCount(), open);
        }
    }
}

// Rows of one cell far to the right, as a fuzzed template has them: the memory a sheet takes
// follows the cells it holds, not the width of its rows. Read in a child process given 1 GB
// more address space than it has.
TEST_F(ExcelTest, RowsWithOneFarCellReadWithinAMemoryLimit) {
    for (const char* file : {"workbook-wide-rows-2000.xlsx", "workbook-wide-rows.xlsx"}) {
        SCOPED_TRACE(file);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::ifstream statm("/proc/self/statm");
            unsigned long pages = 0;
            statm >> pages;
            const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
            const rlimit bound{limit, limit};
            if (setrlimit(RLIMIT_AS, &bound) != 0)
                _exit(2);
            Excel::Workbook book = m_excel.GetWorkbooks().Add(Text(trm::ToWindowsPath(std::string(RESOURCE_DIR) + "/" + file).c_str()));
            Excel::Worksheet sheet = book.GetActiveSheet();
            _exit(sheet.GetRange(Text(u"XFD2000"), kOmitted).GetValue2().vt == VT_EMPTY ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

}  // namespace
