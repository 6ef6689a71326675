// Excel automation ("Excel.Application") through typed classes over a workbook model:
//
//   Excel::Application excel;
//   if (!excel.CreateDispatch(u"Excel.Application")) ...          // not installed
//   Excel::Workbook book = excel.GetWorkbooks().Add(COleVariant(templatePath));
//   Excel::Worksheet sheet = book.GetWorksheets().GetItem(COleVariant(1L));
//   sheet.Activate();
//   Excel::Range cells = sheet.GetCells();
//   cells.SetItem(COleVariant(6L), COleVariant(33L), COleVariant(u"Bolt"));
//   sheet.GetRange(COleVariant(u"AG6"), COleVariant(u"AY7")).SetHorizontalAlignment(COleVariant(Excel::xlCenter));
//   excel.SetVisible(TRUE);                                     // writes the workbook
//
// Templates are Office Open XML workbooks; a workbook is written (as .xlsx) when it is saved
// and each time Excel is made visible, into the documents' folder (trm::SetDocumentsFolder)
// under the workbook's name ("spc_simple1.xlsx", "Book1.xlsx").
//
// Failures raise COleDispatchException (catch the pointer, ReportError, Delete): a template
// that is not a workbook, a sheet index or cell reference out of range, a value of a kind the
// property does not take, a range too large to change cell by cell, a write that fails.
//
// Widths are deterministic: a character of the standard font is 7 pixels, a column of w
// characters is w * 7 + 5 pixels (rounded) and a pixel is 0.75 points. AutoFit sizes a column
// to its longest shown text, a character taking fontSize / 11 of a standard character.
#pragma once

#include <memory>

#include "win/afxdisp.h"

namespace trm::office {
struct ExcelState;
struct BookState;
struct Sheet;
}  // namespace trm::office

namespace Excel {

inline constexpr LONG xlCenter = -4108;
inline constexpr LONG xlLeft = -4131;
inline constexpr LONG xlRight = -4152;
inline constexpr LONG xlGeneral = 1;
inline constexpr LONG xlUnderlineStyleNone = -4142;
inline constexpr LONG xlUnderlineStyleSingle = 2;
inline constexpr LONG xlUnderlineStyleDouble = -4119;
inline constexpr LONG xlA1 = 1;
inline constexpr LONG xlR1C1 = -4150;

class Font;

// A rectangle of cells of one worksheet.
class Range {
public:
    Range() = default;

    // The cell at (row, column) counted from this range's first cell, from 1.
    Range GetItem(const VARIANT& row, const VARIANT& column) const;
    void SetItem(const VARIANT& row, const VARIANT& column, const VARIANT& value) const;

    // The first cell's value: VT_R8, VT_BSTR, or VT_EMPTY (also for a formula, which is not
    // calculated here). Setting: a number; a text ("'" first keeps it a text, "=" first makes a
    // formula, and a number's text becomes a number unless the cell's format is "@"); empty
    // clears. Every cell of the range receives it.
    COleVariant GetValue2() const;
    void SetValue2(const VARIANT& value) const;
    // The first cell's formula, or its value as text. Setting works as Value2.
    COleVariant GetFormula() const;
    void SetFormula(const VARIANT& formula) const;

    COleVariant GetNumberFormat() const;
    void SetNumberFormat(const VARIANT& format) const;
    COleVariant GetHorizontalAlignment() const;
    void SetHorizontalAlignment(const VARIANT& alignment) const;
    COleVariant GetIndentLevel() const;
    void SetIndentLevel(const VARIANT& level) const;
    Font GetFont() const;

    // Characters of the standard font; VT_NULL when the range's columns differ.
    COleVariant GetColumnWidth() const;
    void SetColumnWidth(const VARIANT& width) const;
    // Points: the range's columns together.
    COleVariant GetWidth() const;
    Range GetEntireColumn() const;
    // Sizes every column of the range to its contents.
    void AutoFit() const;

    // "$A$1" or "$A$1:$B$2".
    CString GetAddress() const;

private:
    friend class Worksheet;
    friend class Font;
    Range(std::shared_ptr<trm::office::BookState> book, std::shared_ptr<trm::office::Sheet> sheet, LONG top, LONG left,
          LONG bottom, LONG right);
    template <class Change>
    void ChangeStyle(Change change) const;

    std::shared_ptr<trm::office::BookState> m_book;
    std::shared_ptr<trm::office::Sheet> m_sheet;
    LONG m_top = 0;
    LONG m_left = 0;
    LONG m_bottom = 0;
    LONG m_right = 0;
};

// The font of a range: read from its first cell, set on every cell.
class Font {
public:
    Font() = default;

    COleVariant GetName() const;
    void SetName(const VARIANT& name);
    // "Regular", "Bold", "Italic" or "Bold Italic".
    COleVariant GetFontStyle() const;
    void SetFontStyle(const VARIANT& style);
    COleVariant GetSize() const;
    void SetSize(const VARIANT& size);
    COleVariant GetUnderline() const;
    void SetUnderline(const VARIANT& style);

private:
    friend class Range;
    explicit Font(Range range) : m_range(std::move(range)) {}
    Range m_range;
};

class Worksheet {
public:
    Worksheet() = default;

    CString GetName() const;
    void SetName(const CString& name);
    void Activate();
    // A copy of this sheet placed before or after another sheet of the workbook (one of the
    // two given), named "<name> (2)" (or the next free number) and made active.
    void Copy(const Worksheet* before, const Worksheet* after);
    // With DisplayAlerts on, the user is asked first and may keep the sheet. The last sheet of
    // a workbook cannot be deleted.
    void Delete();
    Range GetCells() const;
    // "A1", "A1:B2", or two corner cells; `cell2` may be omitted.
    Range GetRange(const VARIANT& cell1, const VARIANT& cell2) const;

private:
    friend class Worksheets;
    friend class Workbook;
    friend class Application;
    Worksheet(std::shared_ptr<trm::office::BookState> book, std::shared_ptr<trm::office::Sheet> sheet)
        : m_book(std::move(book)), m_sheet(std::move(sheet)) {}

    std::shared_ptr<trm::office::BookState> m_book;
    std::shared_ptr<trm::office::Sheet> m_sheet;
};

class Worksheets {
public:
    Worksheets() = default;

    LONG GetCount() const;
    // By number (from 1) or by name.
    Worksheet GetItem(const VARIANT& index) const;

private:
    friend class Workbook;
    explicit Worksheets(std::shared_ptr<trm::office::BookState> book) : m_book(std::move(book)) {}
    std::shared_ptr<trm::office::BookState> m_book;
};

class Workbook {
public:
    Workbook() = default;

    CString GetName() const;
    Worksheets GetWorksheets() const;
    Worksheet GetActiveSheet() const;
    // A file name without a folder goes to the documents' folder; ".xlsx" is added when the
    // name has no extension.
    void SaveAs(const VARIANT& fileName);

private:
    friend class Workbooks;
    friend class Application;
    explicit Workbook(std::shared_ptr<trm::office::BookState> book) : m_book(std::move(book)) {}
    std::shared_ptr<trm::office::BookState> m_book;
};

class Workbooks {
public:
    Workbooks() = default;

    LONG GetCount() const;
    // A new workbook from a template workbook (a Windows path), or an empty one of one sheet
    // when the argument is omitted; it becomes the active workbook.
    Workbook Add(const VARIANT& templatePath);

private:
    friend class Application;
    explicit Workbooks(std::shared_ptr<trm::office::ExcelState> excel) : m_excel(std::move(excel)) {}
    std::shared_ptr<trm::office::ExcelState> m_excel;
};

class Application {
public:
    Application() = default;

    // Starts a new instance of the server of `progId`; FALSE when it is not installed.
    BOOL CreateDispatch(const WCHAR* progId);
    void ReleaseDispatch();

    Workbooks GetWorkbooks() const;
    Workbook GetActiveWorkbook() const;
    Worksheet GetActiveSheet() const;
    BOOL GetDisplayAlerts() const;
    void SetDisplayAlerts(BOOL on);
    BOOL GetVisible() const;
    // Making Excel visible writes every open workbook.
    void SetVisible(BOOL on);
    // A cell reference between the R1C1 form ("R6C33") and the A1 form ("$AG$6").
    COleVariant ConvertFormula(const VARIANT& formula, LONG fromStyle, const VARIANT& toStyle) const;

private:
    trm::office::ExcelState& State() const;
    std::shared_ptr<trm::office::ExcelState> m_excel;
};

}  // namespace Excel
