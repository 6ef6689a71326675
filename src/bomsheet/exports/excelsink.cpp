// The Excel sink of a specification export: the four form layouts, the column measurement,
// the sheets that a long specification adds, and CSpecification::ExportToExcel.
#include "excelsink.h"

#include <cmath>

#include "bomsheetmodule.h"
#include "exportlines.h"
#include "office/excel.h"
#include "resource.h"
#include "tmtyp/context.h"

namespace {

// Fills a workbook made from a form template through automation calls, with Excel hidden until the
// end. The settings pick the form, BeginExport turns it into a layout and measured column widths,
// and later writes find their cell from the layout and the current line. Lines count from 1 on a
// sheet, and a line past the sheet's end makes the export turn to the next sheet. Settings,
// execution group and highest execution belong before BeginExport, which already uses them. A
// current line of 0 means that no export has started.
constexpr UINT kMessageStyle = 48;
// The form's execution headings are cells merged over rows 4 to 6 holding the labels 0 .. 9; a
// merged range shows the value of its first cell only, so the numbers go into row 4.
constexpr INT kExecutionRow = 4;
// Column indexes count from 1 into the layout's columns, whose entry 0 is a filler. The count
// columns follow the name directly, from index 6.
constexpr INT kNameIndex = 5;
constexpr INT kFirstExecutionIndex = 6;
constexpr INT kCellDesignation = 0, kCellDrawingName = 1, kCellFirstSheet = 2, kCellSheetNumber = 3, kCellSheetCount = 4;
// Numbers of the platform texts that hold the template paths, indexed by excelForm - 1 like
// kLayouts.
constexpr INT kFormTextNumbers[] = {34, 35, 36, 102};

// The forms by `excelLayout` 1 .. 4. In the "Plaz" form the first sheet's number goes to X42,
// beside the other cells of its title block in rows 38 to 45.
constexpr ExcelSheetLayout kLayouts[] = {
    {{u"Z58", u"Z61", u"AY62", u"BG63", u"BD62", u"K61", u"K62", u"K64", u"K65", u"E63", u"K63", u"AS63", u"C2"},
     26, 28, u"AG", u"AY", 6, 7, {0, 5, 7, 9, 12, 33, 52, 55, 62}},
    {{u"Z58", u"Z61", u"AY62", u"BG63", u"BD62", u"K61", u"K62", u"K64", u"K65", u"E63", u"K63", u"AS63", u"C2"},
     26, 28, u"AG", u"AS", 6, 9, {0, 5, 7, 9, 12, 33, 46, 49, 52, 55, 62}},
    {{u"AY36", u"AY39", u"BX40", u"CF42", u"CC40", u"AJ39", u"AJ40", u"AJ42", u"AJ43", u"AD41", u"AJ41", u"BR41", u"BQ2"},
     10, 17, u"AC", u"AS", 7, 16, {0, 1, 3, 5, 8, 29, 46, 49, 52, 55, 58, 61, 64, 67, 70, 73, 76, 87}},
    {{u"Q38", u"Q41", u"X42", u"Z42", u"Z42", u"L41", u"L42", u"L44", u"L45", u"L43", u"L43", u"U43", u"T2"},
     15, 19, u"H", u"O", 6, 8, {0, 1, 2, 3, 4, 8, 16, 25, 18, 19}},
};

// Title fields and the cells 5 .. 12 that receive them.
constexpr const char16_t* kTitleCells[] = {u"Author",   u"Control",     u"NormControl", u"Approve",
                                           u"Add.text", u"Add.subject", u"Enterprise",  u"First use"};

// Stands for an optional automation argument that is left out: an error variant with
// DISP_E_PARAMNOTFOUND.
const COleVariant& Omitted() {
    static const COleVariant omitted(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR);
    return omitted;
}

COleVariant Number(LONG value) {
    return COleVariant(value);
}

// The value of a key made of digits only; -1 for any other key.
INT DigitKeyValue(const TrmStringW& key) {
    // Without this an empty key would come out as 0 and could pass for an execution column.
    if (key.IsEmpty())
        return -1;
    INT value = 0;
    for (const WCHAR* c = key.GetString(); *c; ++c) {
        // The bound is tested before the multiplication, so the value stays at 10009 or less and
        // cannot overflow.
        if (*c < u'0' || *c > u'9' || value > 1000)
            return -1;
        value = value * 10 + (*c - u'0');
    }
    return value;
}

// An automation error is shown and becomes the sink's failure.
template <class Call>
INT Guarded(Call call) {
    // Catches dispatch exceptions alone; other exceptions pass through to the caller. MFC throws
    // them by pointer, so the handler has to delete the object.
    try {
        return call();
    } catch (COleDispatchException* error) {
        error->ReportError();
        error->Delete();
        return kSpcExportFailed;
    }
}

}  // namespace

// The automation objects of one export. The sheet and its cells belong together and change through
// Activate, so an object fetched from an earlier sheet must not be reused after a turn.
struct CExcelSpecificationExport::Automation {
    Excel::Application application;
    Excel::Workbook book;
    Excel::Worksheet sheet;
    Excel::Range cells;

    Excel::Range Cell(const char16_t* reference) const { return sheet.GetRange(COleVariant(reference), Omitted()); }
    Excel::Range Cell(LONG row, LONG column) const { return cells.GetItem(Number(row), Number(column)); }
    // Joins two cells given by number into one range by way of their addresses, because GetRange
    // takes references as text.
    Excel::Range Span(LONG row, LONG first, LONG lastRow, LONG last) const {
        return sheet.GetRange(COleVariant(Cell(row, first).GetAddress()), COleVariant(Cell(lastRow, last).GetAddress()));
    }
    void Activate(LONG number) {
        sheet = book.GetWorksheets().GetItem(Number(number));
        sheet.Activate();
        cells = sheet.GetCells();
    }
};

CExcelSpecificationExport::CExcelSpecificationExport() {
    m_settings.Clear();
}

CExcelSpecificationExport::~CExcelSpecificationExport() = default;

// The form is read again when keys are matched to columns, while the layout is fixed in
// BeginExport. Changing the settings during an export would make the two disagree. Null keeps the
// settings already held.
INT CExcelSpecificationExport::SetTableSettings(const SpcTableExportSettings* settings, LPCWSTR) {
    if (settings)
        m_settings = *settings;
    return kSpcExportOk;
}

INT CExcelSpecificationExport::BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT, LPCWSTR) {
    m_layout = ExcelSheetLayout{};
    // The form and its workbook are known before Excel starts: a refused export leaves no
    // hidden Excel behind.
    const INT form = m_settings.excelForm;
    if (form < 1 || form > 4 || !gpTmContext)
        return kSpcExportFailed;
    const LPCWSTR path = gpTmContext->getPlatformText(kFormTextNumbers[form - 1]);
    if (!path || !*path)
        return kSpcExportFailed;
    m_excel = std::make_unique<Automation>();
    // A failed start drops the automation objects at once and tells the person, since no dispatch
    // exception is raised here for Guarded to report.
    if (!m_excel->application.CreateDispatch(u"Excel.Application")) {
        m_excel.reset();
        ShowSpcMessage(LoadModuleString(IDS_EXCEL_NOT_STARTED), kMessageStyle);
        return kSpcExportFailed;
    }
    m_layout = kLayouts[form - 1];
    const INT result = Guarded([&] { return StartForm(path, drawingName, designation); });
    // StartForm may have set the line to 1 before it failed; putting it back to 0 makes Started()
    // false, so later cell calls are refused instead of using the released objects.
    if (result != kSpcExportOk) {
        m_excel->application.ReleaseDispatch();
        m_excel.reset();
        m_line = 0;
    }
    return result;
}

INT CExcelSpecificationExport::StartForm(LPCWSTR templatePath, LPCWSTR drawingName, LPCWSTR designation) {
    // Adding a workbook with a template path creates a new workbook from it, so the template
    // itself is not written to.
    m_excel->book = m_excel->application.GetWorkbooks().Add(COleVariant(templatePath));
    m_excel->Activate(1);
    m_line = 1;
    m_sheet = 1;
    m_excel->Cell(m_layout.cells[kCellDesignation]).SetValue2(COleVariant(designation ? designation : u""));
    m_excel->Cell(m_layout.cells[kCellDrawingName]).SetValue2(COleVariant(drawingName ? drawingName : u""));
    MeasureColumns();
    WriteExecutionNumbers();
    return kSpcExportOk;
}

// How many characters of the form's font fit into each column, measured against a cell of
// 29 zeros in the name column's font.
void CExcelSpecificationExport::MeasureColumns() {
    // Uses cell HH1 as a scratch cell: its column width is saved first and put back after the
    // measurement, and its text is emptied.
    Automation& x = *m_excel;
    Excel::Range probe = x.Cell(u"HH1");
    const COleVariant savedWidth = probe.GetColumnWidth();
    TrmStringW r1c1;
    // The layout holds column numbers while Cell takes an A1 reference. For the first form R6C33
    // is converted to $AG$6, and without the dollar signs it is AG6.
    r1c1.Format(u"R%iC%i", m_layout.firstRow, m_layout.columns[kNameIndex]);
    COleVariant reference = x.application.ConvertFormula(COleVariant(r1c1.GetString()), Excel::xlR1C1, Number(Excel::xlA1));
    CString a1(reference.bstrVal);
    a1.Remove(u'$');
    Excel::Font sample = x.Cell(a1.GetString()).GetFont();
    Excel::Font font = probe.GetFont();
    font.SetName(sample.GetName());
    font.SetFontStyle(sample.GetFontStyle());
    font.SetSize(sample.GetSize());
    // The leading apostrophe makes Excel keep the zeros as text; as a number they would shrink to
    // a single 0.
    probe.SetFormula(COleVariant(u"'00000000000000000000000000000"));
    probe.SetIndentLevel(Number(0));
    // AutoFit makes the column as wide as the text, so the width read next is that of the zeros in
    // the form's font.
    probe.GetEntireColumn().AutoFit();
    const double zeros = probe.GetWidth().dblVal;
    probe.SetFormula(COleVariant(u""));
    probe.SetColumnWidth(savedWidth);
    for (INT k = 1; k <= m_layout.measured; ++k) {
        const LONG row = m_layout.firstRow;
        // A column reaches up to the one before the next index, so the layout needs an entry after
        // the last measured one. In the first form the name spans worksheet columns 33 to 51.
        const double width = x.Span(row, m_layout.columns[k], row, m_layout.columns[k + 1] - 1).GetWidth().dblVal;
        // Adding 0.4 before truncation rounds up from a fraction of 0.6. With zeros 150 wide the
        // unit is 5, so a width of 100 gives 20.4, cut to 20, and as that is above 10 the result
        // is 21.
        INT characters = static_cast<INT>(width / (zeros / 30) + 0.4);
        m_widths[k] = characters > 10 ? characters + 1 : characters;
    }
}

// The execution numbers over the ten count columns of the Group type B form.
void CExcelSpecificationExport::WriteExecutionNumbers() {
    // The other forms have no row of ten execution labels, and a group of -1 means that none has
    // been set.
    if (m_settings.excelForm != 3 || m_group < 0)
        return;
    try {
        for (INT i = 0; i < 10; ++i) {
            const INT value = m_group * 10 + i;
            TrmStringW text;
            // Group 0 pads to two digits, so execution 3 reads 03; group 1 gives 10 to 19.
            text.Format(m_group <= 0 ? u"0%i" : u"%i", value);
            text.Replace(u"00", u"-");
            // A highest execution of -1 sets no limit. With 12 as the highest, group 1 keeps 10,
            // 11 and 12 and blanks the other seven.
            if (m_maxExecution >= 0 && m_maxExecution < value)
                text.Empty();
            // A column past the last execution loses the form's label: it counts no execution.
            Excel::Range cell = m_excel->Cell(kExecutionRow, m_layout.columns[kFirstExecutionIndex + i]);
            // The text format has to come before the value, or Excel would turn 03 into the number
            // 3.
            cell.SetNumberFormat(COleVariant(u"@"));
            cell.SetValue2(text.IsEmpty() ? COleVariant() : COleVariant(text.GetString()));
        }
    } catch (COleDispatchException* error) {
        // Dropped without a message: a failed heading does not fail the export.
        error->Delete();
    }
}

INT CExcelSpecificationExport::LastLine() const {
    return m_sheet == 1 ? m_layout.lastLineFirst : m_layout.lastLineNext;
}

// The next sheet is the blank copy of the later-sheets form; it leaves a copy of itself for
// the sheet after it.
void CExcelSpecificationExport::TurnSheetIfFull() {
    // The line may stand one past the end after a write; the turn is put off until something needs
    // the next line, so a full last sheet does not force another.
    if (!Started() || m_line <= LastLine())
        return;
    ++m_sheet;
    m_sheetBlank = true;
    m_excel->Activate(m_sheet);
    // The copy goes after the current sheet and is taken before anything is written, so it stays
    // blank for the next turn. Excel activates the copy, hence the second Activate.
    m_excel->sheet.Copy(nullptr, &m_excel->sheet);
    m_excel->Activate(m_sheet);
    m_line = 1;
    m_excel->Cell(m_layout.cells[kCellSheetNumber]).SetValue2(Number(m_sheet));
    WriteExecutionNumbers();
}

INT CExcelSpecificationExport::EndExport() {
    if (!Started())
        return kSpcExportFailed;
    return Guarded([&] {
        Excel::Application& excel = m_excel->application;
        const BOOL alerts = excel.GetDisplayAlerts();
        // Excel would otherwise ask for confirmation before deleting a sheet.
        excel.SetDisplayAlerts(FALSE);
        // The spare copy left by the last turn lies right after the current sheet. It goes first,
        // so that the number of the sheet before it still holds for the deletion below.
        m_excel->book.GetWorksheets().GetItem(Number(m_sheet + 1)).Delete();
        // A sheet turned to after the last line and never written is no sheet of the form.
        if (m_sheetBlank && m_sheet > 1) {
            m_excel->book.GetWorksheets().GetItem(Number(m_sheet)).Delete();
            --m_sheet;
        }
        excel.SetDisplayAlerts(alerts);
        m_excel->Activate(1);
        // A single sheet carries no sheet number, just the count.
        if (m_sheet > 1)
            m_excel->Cell(m_layout.cells[kCellFirstSheet]).SetValue2(Number(1));
        m_excel->Cell(m_layout.cells[kCellSheetCount]).SetValue2(Number(m_sheet));
        excel.SetVisible(TRUE);
        return kSpcExportOk;
    });
}

// Before BeginExport the group is merely remembered. During an export the labels are rewritten if
// the sheet still stands at its first usable line; otherwise the next sheet turned to gets the new
// ones.
void CExcelSpecificationExport::SetExecutionGroup(const SpcStyleSettings* settings, INT group) {
    m_group = group;
    const INT firstLine = settings && settings->SkipFirstAndLastLines ? 2 : 1;
    if (Started() && m_line == firstLine)
        Guarded([&] {
            WriteExecutionNumbers();
            return kSpcExportOk;
        });
}

void CExcelSpecificationExport::SetMaxExecution(INT execution) {
    m_maxExecution = execution;
}

// Finds the layout index for a key, or -1 when the form has no such column. The flag asks for text
// format, which keeps Excel from reading a mark, name or mass as a number or date.
INT CExcelSpecificationExport::ColumnIndexOf(const TrmStringW& key, bool& asText) const {
    static constexpr const char16_t* kCommon[] = {u"Format", u"Zone", u"Position", u"Mark", u"Name"};
    const INT form = m_settings.excelForm;
    asText = false;
    for (INT i = 0; i < 5; ++i) {
        if (key == kCommon[i]) {
            asText = i >= 3;
            return i + 1;
        }
    }
    if (form == 4 && key == u"Mass")
        return asText = true, 8;
    if (form == 4 && key == u"Material")
        return 9;
    if ((form == 1 || form == 4) && key == u"Count")
        return 6;
    if (key == u"Note")
        return form == 2 ? 9 : form == 3 ? 16 : 7;
    const INT value = DigitKeyValue(key);
    // This form has three count columns: 00, 1 and 2 go to indexes 6, 7 and 8. A bare 0 is not
    // accepted.
    if (form == 2 && (value == 1 || value == 2 || key == u"00"))
        return kFirstExecutionIndex + value;
    // Keys 0 to 9 take indexes 6 to 15, just before the note at 16.
    if (form == 3 && value >= 0 && value <= 9)
        return kFirstExecutionIndex + value;
    return -1;
}

void CExcelSpecificationExport::WriteAt(INT index, const TrmStringW& text, bool asText, INT alignment) {
    m_sheetBlank = false;
    Excel::Range cell = m_excel->Cell(m_layout.firstRow + 2 * (m_line - 1), m_layout.columns[index]);
    if (asText)
        cell.SetNumberFormat(COleVariant(u"@"));
    m_excel->cells.SetItem(Number(m_layout.firstRow + 2 * (m_line - 1)), Number(m_layout.columns[index]),
                           COleVariant(text.GetString()));
    if (alignment != 0 && alignment != kSpcAlignTemplate)
        cell.SetHorizontalAlignment(Number(Excel::xlCenter));
}

INT CExcelSpecificationExport::SetCell(LPCWSTR key, LPCWSTR, LPCWSTR text, INT alignment) {
    if (!Started())
        return kSpcExportFailed;
    bool asText = false;
    const TrmStringW name(key);
    const INT index = ColumnIndexOf(name, asText);
    TrmStringW value(text);
    value.Replace(u"|", u" ");
    // A key without a column counts as success, so the driver can send the same fields to any
    // form. A position starting with 0 means no position and leaves the cell empty.
    if (index < 0 || (name == u"Position" && value.GetString()[0] == u'0'))
        return kSpcExportOk;
    return Guarded([&] {
        WriteAt(index, value, asText, alignment);
        return kSpcExportOk;
    });
}

INT CExcelSpecificationExport::AddHeaderLine(LPCWSTR text, LPCWSTR, LPCWSTR) {
    if (!Started())
        return kSpcExportFailed;
    return Guarded([&] {
        // A heading may come when the line is already past the end, so the turn precedes the
        // write.
        TurnSheetIfFull();
        WriteAt(kNameIndex, TrmStringW(text), false, kSpcAlignTemplate);
        const LONG row = m_layout.firstRow + 2 * (m_line - 1);
        TrmStringW from(m_layout.spanFrom), to(m_layout.spanTo);
        from.Format(u"%s%i", m_layout.spanFrom, row);
        to.Format(u"%s%i", m_layout.spanTo, row + 1);
        Excel::Range span = m_excel->sheet.GetRange(COleVariant(from.GetString()), COleVariant(to.GetString()));
        span.SetHorizontalAlignment(Number(Excel::xlCenter));
        span.GetFont().SetUnderline(Number(Excel::xlUnderlineStyleSingle));
        ++m_line;
        return kSpcExportOk;
    });
}

INT CExcelSpecificationExport::NextLine() {
    ++m_line;
    Guarded([&] {
        TurnSheetIfFull();
        return kSpcExportOk;
    });
    return m_line;
}

INT CExcelSpecificationExport::GetLinePosition(INT* line, INT* lastLine) {
    // A heading advances the line without turning the sheet, so the turn is made here before the
    // position is reported.
    Guarded([&] {
        TurnSheetIfFull();
        return kSpcExportOk;
    });
    *line = m_line;
    *lastLine = LastLine();
    return kSpcExportOk;
}

INT CExcelSpecificationExport::GetFitLength(LPCWSTR key, LPCWSTR, LPCWSTR) {
    const TrmStringW name(key);
    if (name == u"Name")
        return m_widths[5];
    if (name == u"Mark")
        return m_widths[4];
    if (name == u"Note")
        return m_widths[m_settings.excelForm == 2 ? 9 : m_settings.excelForm == 3 ? 16 : 7];
    // Large enough that texts of the other columns are in practice not wrapped.
    return 1000000;
}

void CExcelSpecificationExport::SetNamedCell(INT cell, LPCWSTR value) {
    // Has no guard of its own; the caller wraps it in Guarded.
    m_excel->Cell(m_layout.cells[cell]).SetValue2(COleVariant(value ? value : u""));
}

INT CExcelSpecificationExport::SetTitleField(LPCWSTR name, LPCWSTR, LPCWSTR value) {
    if (!Started())
        return kSpcExportOk;
    const TrmStringW field(name);
    for (INT i = 0; i < 8; ++i) {
        if (field == kTitleCells[i])
            Guarded([&] {
                // Title names follow the order of the layout's cells: Approve is entry 3 and goes
                // to cell 8. Names outside the table are ignored.
                SetNamedCell(5 + i, value);
                return kSpcExportOk;
            });
    }
    return kSpcExportOk;
}

INT CSpecification::ExportToExcel() {
    CExcelSpecificationExport exporter;
    if (ISpecificationStyle* style = GetStyle()) {
        // The settings have to reach the exporter before ExportTo, because BeginExport chooses the
        // form from them.
        const SpcTableExportSettings settings = ReadTableExportSettings(style);
        exporter.SetTableSettings(&settings, style->GetName());
    }
    return ExportTo(&exporter) ? 1 : 0;
}
