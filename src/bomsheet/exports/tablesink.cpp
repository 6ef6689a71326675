// The drawing-table sink: the '$' markers of a sheet template, the lines of a sheet, values and
// headings written into their cells, rows that grow by copies of a repeat row and text fitting.
#include "tablesink.h"

#include <cmath>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/specstyle.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/table.h"
#include "trmspecification/specification.h"
#include "trmspecification/specstyle.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

// Turns a table whose cells hold '$' markers into a sheet that can be filled line by line.
// ScanTemplate collects the markers and works out how many lines there are; SetCell and
// AddHeaderLine then find a cell by key or caption and write at the current line. The cells, line
// counters and repeat row describe one sheet at a time, so a scan has to come before values.
// SetCell stays on its line until NextLine is called, while AddHeaderLine moves on itself. A sheet
// ends by line count in NextLine or by height in InsertRepeatRows.
constexpr INT kUnlimitedLines = 0x3FFFFFFF;
// The largest INT: the incremented line can never exceed it, so NextLine never turns a sheet that
// has a repeat row.
constexpr INT kRepeatLines = 2147483647;
constexpr DWORD kFlagsFixedTextHeight = 0x400000;
constexpr INT kAlignCentre = 5;
// Width and ascent both scale with this size, so it cancels out of the estimate; a large value
// keeps the rounding to whole pixels small.
constexpr int kEstimateFontHeight = 100;

TrmStringW Joined(LPCWSTR a, LPCWSTR b) {
    TrmStringW text(a);
    text += b ? b : u"";
    return text;
}

// The caption of the Name column as the templates name it: the text without its leading '.'.
TrmStringW NameCaption() {
    TrmStringW caption = LoadModuleString(IDS_TABLE_NAME_CAPTION);
    if (caption.GetLength() > 0 && caption.GetString()[0] == u'.')
        caption = TrmStringW(caption.GetString() + 1);
    return caption;
}

// The pointer is borrowed: the reference from QueryInterface is given back at once, so callers
// must not release it or use it after the table is gone. Null means the table offers no such
// interface.
ITmTableCellFormat* CellFormat(ITmTable* table) {
    ITmTableCellFormat* format = nullptr;
    if (!table || FAILED(table->QueryInterface(IID_ITmTableGeometry, reinterpret_cast<void**>(&format))) || !format)
        return nullptr;
    format->Release();  // the table holds it
    return format;
}

// A property of another type counts as missing, with no conversion, and value is then left as the
// caller set it.
bool ReadDouble(ITmTable* table, LPCWSTR name, double& value) {
    TRMVariant held;
    if (FAILED(table->getObjectProperty(name, held, kTableAccess)) || held.GetType() != TRMVT_DOUBLE)
        return false;
    value = held.ToDouble();
    return true;
}

}  // namespace

TRMTableSpcExport::TRMTableSpcExport(const trmWorkID& specificationId, INT recreate)
    : m_recreate(recreate), m_specificationId(specificationId) {
    m_settings.Clear();
    m_fallback.Clear();
    m_fallback.firstSheetTemplateId = 0;
}

TRMTableSpcExport::~TRMTableSpcExport() = default;

INT TRMTableSpcExport::SetTableSettings(const SpcTableExportSettings* settings, LPCWSTR styleName) {
    // Null settings keep the ones set before, whereas a null style name clears the name.
    if (settings)
        m_settings = *settings;
    m_styleName = styleName ? styleName : u"";
    m_fallback = SpcTableExportSettings();
    m_fallback.firstSheetTemplateId = 0;
    return kSpcExportOk;
}

bool TRMTableSpcExport::IsHeaderKey(const TrmStringW& key) {
    const std::u16string_view text(key.GetString());
    const TrmStringW local = LoadModuleString(IDS_TABLE_HEADER_PREFIX);
    // rfind with position 0 is a starts-with test. An empty local prefix would match every key, so
    // it is ruled out first.
    return text.rfind(u"HEADER_", 0) == 0 || (!local.IsEmpty() && text.rfind(local.GetString(), 0) == 0);
}

// Tries every spelling a template may use, such as HEADER_Mark for key Mark, with kind 1 for
// column headers and other kinds for stamp fields. Cells are the outer loop, so the earliest cell
// matching any form wins, whatever the order of the forms. The result points into m_cells and is
// dead after the next ResetLines.
const TemplateCell* TRMTableSpcExport::FindCell(INT kind, LPCWSTR key, LPCWSTR caption) const {
    std::vector<TrmStringW> forms;
    if (kind == 1) {
        const TrmStringW local = LoadModuleString(IDS_TABLE_HEADER_PREFIX);
        forms = {Joined(u"HEADER_", key), Joined(u"HEADER_", caption), Joined(local, caption),
                 Joined(Joined(local, u"."), caption)};
    } else {
        const TrmStringW local = LoadModuleString(IDS_TABLE_STAMP_PREFIX);
        forms = {Joined(u"STAMP_", key), Joined(u"STAMP_", caption), Joined(local, caption)};
    }
    for (const TemplateCell& cell : m_cells) {
        for (const TrmStringW& form : forms) {
            if (cell.key == form)
                return &cell;
        }
    }
    return nullptr;
}

// Clears what belongs to a single sheet. The sheet number and sheet count cells are left alone,
// because they gather over all sheets.
void TRMTableSpcExport::ResetLines() {
    m_lastLine = kUnlimitedLines;
    m_line = 1;
    m_limitingCell = -1;
    m_repeatRow = -1;
    m_cells.clear();
    m_seenKeys.clear();
    m_endCell = TemplateCell();
}

// Finds markers in one table but records the other as the place to write, which lets a template
// describe a sheet that has already been filled. Both must have the same layout, since row and
// column are taken over unchanged.
void TRMTableSpcExport::ReadCells(ITmTable* table, ITmTable* target) {
    const TrmStringW localEnd = LoadModuleString(IDS_TABLE_END);
    INT row = -1, column = -1;
    // row and column carry the position of the last hit into the next search; -1 starts before the
    // first cell.
    while (table->findText(u"$", row, column, 1) == S_OK) {
        TrmStringW text;
        table->getCellText(row, column, text);
        if (text.GetLength() < 1 || text.GetString()[0] != u'$')
            continue;
        const TrmStringW key(text.GetString() + 1);
        // The first marker with a given key wins and later duplicates are dropped, END and REPEAT
        // included.
        if (std::find(m_seenKeys.begin(), m_seenKeys.end(), key) != m_seenKeys.end())
            continue;
        m_seenKeys.push_back(key);
        TemplateCell cell{key, target, row, column, 100000};
        // Without a text the capacity is the estimate in the drafting font; GetFitLength measures
        // the real text later.
        cell.capacity = MeasureCellCapacity(cell, nullptr);
        if (key == u"END" || key == localEnd)
            m_endCell = cell;
        else if (key == u"REPEAT")
            m_repeatRow = row;
        else
            m_cells.push_back(cell);
    }
}

// The logical lines that `rows` rows of the cell's column hold, walking its merged ranges; the
// walk ends at the last row of the table whatever the rows asked for.
INT TRMTableSpcExport::LinesOfRows(const TemplateCell& cell, INT rows) {
    const INT rowCount = cell.table->getRowCount();
    INT covered = 0, lines = 0;
    for (INT row = cell.row; covered < rows && row < rowCount; ++lines) {
        // The range starts out as the single row, and the height is kept at 1 or more, so the walk
        // advances even when the call reports nothing useful.
        INT left = 0, top = row, right = 0, bottom = row;
        cell.table->getMergedRange(row, cell.column, left, top, right, bottom);
        const INT height = std::max(bottom - top + 1, 1);
        covered += height;
        row += height;
    }
    return lines;
}

// Takes the tightest row limit over all header columns, then converts it from rows to lines. With
// 32 rows and a header cell in row 2, 29 rows lie below; an end marker in row 25 of that column
// gives 25 - 2 + 1 = 24, which wins. If each line is two merged rows, the sheet has 12 lines.
void TRMTableSpcExport::ComputeLastLine(ITmTable* table) {
    const INT rowCount = table->getRowCount();
    const INT columnCount = table->getColumnCount();
    // Has to come before the loop: m_limitingCell is an index into m_cells, and a later erase
    // would shift it to another cell.
    std::erase_if(m_cells, [&](const TemplateCell& cell) {
        return cell.row < 0 || cell.column < 0 || cell.row >= rowCount || cell.column >= columnCount;
    });
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const TemplateCell& cell = m_cells[i];
        if (!IsHeaderKey(cell.key))
            continue;
        const INT rowsBelow = rowCount - 1 - cell.row;
        if (rowsBelow > 0 && rowsBelow < m_lastLine) {
            m_lastLine = rowsBelow;
            m_limitingCell = static_cast<INT>(i);
        }
        if (m_endCell.column == cell.column && m_endCell.row >= cell.row) {
            const INT span = m_endCell.row - cell.row + 1;
            if (span < m_lastLine) {
                m_lastLine = span;
                m_limitingCell = static_cast<INT>(i);
            }
        }
    }
    // When no header cell set a limit, the Name column is walked instead, and LinesOfRows stops at
    // the end of the table. Without that column as well, the line count stays unlimited.
    const TemplateCell* limiting = m_limitingCell >= 0 ? &m_cells[static_cast<size_t>(m_limitingCell)]
                                                       : FindCell(1, GetFieldKey(kSpcFieldName), NameCaption());
    if (limiting && m_lastLine > 0)
        m_lastLine = LinesOfRows(*limiting, m_lastLine);
}

// A sheet filled by an earlier export has lost its markers: they are read from its template,
// and the cells found write into the sheet.
bool TRMTableSpcExport::ScanFilledSheet(ITmTable* table) {
    TRMVariant owner;
    double templateId = 0;
    // Only a sheet carrying both the owner and the template id counts as filled by an export. When
    // tables are to be recreated, the markers are read from the table itself.
    if (m_recreate || FAILED(table->getObjectProperty(u"Specification object ID", owner, kTableAccess)) ||
        owner.GetType() != TRMVT_WORKID || !ReadDouble(table, u"Specification table template UID", templateId))
        return false;
    TComPtr<ITmObject> holder = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTable) : TComPtr<ITmObject>();
    ITmTable* source = nullptr;
    if (!holder || FAILED(holder->QueryInterface(IID_ITmTable, reinterpret_cast<void**>(&source))) || !source)
        return false;
    // holder keeps the template table alive until the end of this method. The cells refer to the
    // sheet and not to this table, so they remain valid afterwards.
    source->Release();
    if (!source->loadTemplate(templateId))
        return false;
    ResetLines();
    ReadCells(source, table);
    if (m_repeatRow < 0)
        ComputeLastLine(source);
    else
        m_lastLine = kRepeatLines;
    return true;
}

// With scan false the known cells are kept and just the execution numbers are written again. The
// target, when given, receives the values in place of the scanned table.
void TRMTableSpcExport::ScanTemplate(ITmTable* table, bool scan, ITmTable* target, bool sheetCells) {
    if (!table)
        return;
    if (scan && !ScanFilledSheet(table)) {
        ResetLines();
        ReadCells(table, target ? target : table);
        if (m_repeatRow < 0)
            ComputeLastLine(table);
        else
            m_lastLine = kRepeatLines;
    }
    // These cells are copied out because m_cells is emptied at the next scan, while the page
    // numbers and the total concern every sheet.
    if (scan && sheetCells) {
        if (const TemplateCell* cell = FindCell(2, u"SheetNum", LoadModuleString(IDS_TABLE_SHEET)))
            m_sheetNumberCells.push_back(*cell);
        if (const TemplateCell* cell = FindCell(2, u"Sheets", LoadModuleString(IDS_TABLE_SHEETS)))
            m_sheetCountCells.push_back(*cell);
    }
    WriteExecutionNumbers(target ? target : table);
}

// Labels the ten execution columns of the group in the row above their header cells. Group 1 gives
// 10 to 19, and with a maximum of 12 the columns for 13 to 19 are blanked. A negative group means
// there are no executions to label.
void TRMTableSpcExport::WriteExecutionNumbers(ITmTable* table) {
    if (m_group < 0 || !table)
        return;
    ITmTableCellFormat* format = CellFormat(table);
    for (INT i = 0; i < 10; ++i) {
        const INT value = m_group * 10 + i;
        TrmStringW text;
        text.Format(m_group < 1 ? u"0%i" : u"%i", value);
        // In group 0 the labels run from 00 to 09, and the base execution 00 is shown as a dash.
        text.Replace(u"00", u"-");
        if (m_maxExecution >= 0 && m_maxExecution < value)
            text.Empty();
        TrmStringW key;
        // The key is the position within the group, 00 to 09, so the same template columns serve
        // every group.
        key.Format(u"0%i", i);
        const TemplateCell* cell = FindCell(1, key, key);
        if (!cell || cell->row <= 1)
            continue;
        table->setCellText(cell->row - 1, cell->column, text);
        if (format)
            format->setCellMode(cell->row, cell->column, 2);
    }
    // Keeps the first sheet on which a group appears; later sheets of the same group do not
    // overwrite it.
    if (m_group > 0 && !m_groupSheets.count(m_group))
        m_groupSheets[m_group] = m_sheet;
}

INT TRMTableSpcExport::RowOfLine(INT line, const TemplateCell* cell) {
    if (!cell || !cell->table)
        return -1;
    INT row = cell->row;
    for (INT i = 1; i < line; ++i) {
        INT left = 0, top = row, right = 0, bottom = row;
        cell->table->getMergedRange(row, cell->column, left, top, right, bottom);
        row += std::max(bottom - top + 1, 1);
    }
    return row;
}

// Adds count + 1 copies, so that the wanted row exists and the repeat row still stands below it. A
// negative count returns -2: the row is already there, as for the second value written on a line.
// -3 means a new sheet was started and cell pointers found earlier are stale.
INT TRMTableSpcExport::InsertRepeatRows(ITmTable* table, INT count) {
    if (m_repeatRow < 0 || count < 0 || !table)
        return -2;
    const double height = table->getRowHeight(m_repeatRow);
    double total = 0;
    for (INT row = 0; row < table->getRowCount(); ++row)
        total += table->getRowHeight(row);
    ITmTableCellFormat* format = CellFormat(table);
    for (INT c = 0; c <= count; ++c) {
        // The total includes the repeat row, which is deleted when the sheet ends. With a limit of
        // 100 and rows of 8, a table of 96 still takes a copy and becomes 104; the next pass
        // stops, and removing the repeat row brings it back to 96.
        if (m_placeByRectangle && !m_placementCancelled && m_heightLimit > 0 && m_heightLimit <= total) {
            table->deleteRow(m_repeatRow);
            StartNewSheet();
            // Carries the rows still owed over to the new sheet. When none are left, c equals
            // count, the line does not move and the nested call returns at once on its count of
            // -1.
            m_line += count - c;
            InsertRepeatRows(GetSheetTable(m_sheet), count - c - 1);
            return -3;
        }
        const INT inserted = format ? format->insertRowCopy(m_repeatRow) : table->insertRow(m_repeatRow);
        if (inserted < 0)
            return -1;
        table->setRowHeight(inserted, height);
        // The repeat row has moved down by one; without this step the next copy would be taken
        // from the wrong row.
        ++m_repeatRow;
        total += height;
    }
    return 0;
}

ITmTable* TRMTableSpcExport::CurrentSheet() {
    return GetSheetTable(m_sheet);
}

// Gives null for an index outside the list. The caller borrows the pointer and must not release
// it.
ITmTable* TRMTableSpcExport::GetSheetTable(INT index) {
    if (index < 0 || index >= GetSheetCount())
        return nullptr;
    ITmTable* table = nullptr;
    if (FAILED(m_sheets[static_cast<size_t>(index)]->QueryInterface(IID_ITmTable, reinterpret_cast<void**>(&table))) ||
        !table)
        return nullptr;
    table->Release();  // the sheet list holds it
    return table;
}

// The row of the current line in the cell's column, grown by repeat rows when the template
// has one; -3 when the value went to a new sheet meanwhile.
INT TRMTableSpcExport::WriteCell(const TemplateCell* cell, LPCWSTR text, INT alignment, bool heading, LPCWSTR key) {
    if (!cell || cell->row < 0 || cell->row >= cell->table->getRowCount())
        return kSpcExportFailed;
    // The row comes from the merged blocks as they stand now, and its distance to the repeat row
    // tells how many copies are needed.
    const INT row = RowOfLine(m_line, cell);
    if (m_repeatRow >= 0 && InsertRepeatRows(cell->table, row - m_repeatRow) == -3)
        return -3;
    ITmTableCellFormat* format = CellFormat(cell->table);
    if (format) {
        format->setCellMode(row, cell->column, 1);
        const TrmStringW name(key);
        if (!heading && (name == u"Mark" || name == u"Name" || name == u"Format"))
            format->setCellMode(row, cell->column, 2);
    }
    cell->table->setCellText(row, cell->column, text);
    if (alignment != kSpcAlignTemplate)
        cell->table->setCellAlignment(row, cell->column, alignment);
    // Headings and ordinary texts keep their height; just values that read as a number are shrunk
    // to fit.
    if (!heading && ReadSpecNumber(TrmStringW(text)))
        FitNumber(cell->table, row, cell->column, TrmStringW(text));
    m_sheetEmpty = false;
    return kSpcExportOk;
}

INT TRMTableSpcExport::SetCell(LPCWSTR key, LPCWSTR caption, LPCWSTR text, INT alignment) {
    TrmStringW value(text);
    if (std::u16string_view(value.GetString()).find(u'|') != std::u16string_view::npos)
        value = MarkupToFormattedText(value);
    if (!CurrentSheet())
        return kSpcExportFailed;
    const INT result = WriteCell(FindCell(1, key, caption), value, alignment, false, key);
    // The scan of a new sheet rebuilds the cells, so the cell is looked up afresh. The original
    // text is passed on, not the converted one, so the markup is converted once.
    return result == -3 ? SetCell(key, caption, text, alignment) : result;
}

// A null caption sends the text to the Name column. The line advances only after a successful
// write, so a failure uses up no line.
INT TRMTableSpcExport::AddHeaderLine(LPCWSTR text, LPCWSTR key, LPCWSTR caption) {
    if (!CurrentSheet())
        return kSpcExportFailed;
    const TemplateCell* cell = caption ? FindCell(1, key, caption) : FindCell(1, GetFieldKey(kSpcFieldName), NameCaption());
    const INT result = WriteCell(cell, UnderlinedFormattedText(TrmStringW(text)), kAlignCentre, true, key);
    if (result == -3)
        return AddHeaderLine(text, key, caption);
    if (result != kSpcExportOk)
        return kSpcExportFailed;
    NextLine();
    return kSpcExportOk;
}

INT TRMTableSpcExport::NextLine() {
    if (++m_line > m_lastLine)
        StartNewSheet();
    return m_line;
}

INT TRMTableSpcExport::GetLinePosition(INT* line, INT* lastLine) {
    *line = m_line;
    *lastLine = m_lastLine;
    return kSpcExportOk;
}

INT TRMTableSpcExport::GetRowLimit() {
    return m_repeatRow;
}

// Only stores the value; WriteTitleFields puts it into a sheet. The list is kept, so the same
// fields can be written to several sheets.
INT TRMTableSpcExport::SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) {
    m_titleFields.push_back(TitleField{TrmStringW(name), TrmStringW(lookupName), TrmStringW(value)});
    return kSpcExportOk;
}

void TRMTableSpcExport::WriteTitleFields() {
    for (const TitleField& field : m_titleFields) {
        if (const TemplateCell* cell = FindCell(2, field.name, field.lookupName))
            cell->table->setCellText(cell->row, cell->column, field.value);
    }
}

void TRMTableSpcExport::SetExecutionGroup(const SpcStyleSettings* settings, INT group) {
    m_group = group;
    const INT firstLine = settings && settings->SkipFirstAndLastLines ? 2 : 1;
    // The numbers are rewritten at once only while the sheet is still at its first usable line,
    // which is 2 when first and last lines are skipped. Further down, the group waits for the next
    // scan, so the columns of a started sheet keep their labels.
    if (m_line == firstLine && CurrentSheet())
        ScanTemplate(CurrentSheet(), false, nullptr, false);
}

INT TRMTableSpcExport::GetFitLength(LPCWSTR key, LPCWSTR caption, LPCWSTR text) {
    const TemplateCell* cell = FindCell(1, key, caption);
    // A column the template lacks sets no limit on the text.
    if (!cell)
        return 100000;
    TemplateCell moved = *cell;
    moved.row = RowOfLine(m_line, cell);
    // Rows below the repeat row do not exist yet. The repeat row is what they will be copied from,
    // so it is measured in their place.
    if (m_repeatRow >= 0 && m_repeatRow < moved.row)
        moved.row = m_repeatRow;
    return MeasureCellCapacity(moved, text);
}

// Letters of the drafting font that a cell `width` wide holds, measured on the main window's
// device context: capital A's are added while the text still fits. The cell's capacity when
// the font measures nothing.
INT TRMTableSpcExport::EstimateCapacity(const TemplateCell& cell, double width) const {
    const HWND window = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    HDC dc = GetDC(window);
    if (!dc)
        return cell.capacity;
    HFONT font = CreateFontW(kEstimateFontHeight, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, 0, 0, 0, 0, 0,
                             u"GOST 2.134 type A");
    HGDIOBJ previous = SelectObject(dc, font);
    OUTLINETEXTMETRICW metrics{};
    const bool measured = GetOutlineTextMetricsW(dc, sizeof metrics, &metrics) && metrics.otmMacAscent > 0;
    const double textHeight = cell.table->getCellTextHeight(cell.row, cell.column);
    std::u16string letters = u"ААА";
    INT count = 1;
    INT capacity = cell.capacity;
    for (double scaled = 0; measured;) {
        RECT rect{0, 0, 0, 0};
        DrawTextW(dc, letters.c_str(), -1, &rect, DT_CALCRECT);
        // Converts pixels to table units: the font's ascent stands for the text height of the
        // cell.
        scaled = (rect.right - rect.left) * textHeight / metrics.otmMacAscent;
        // Without this exit a zero width would keep the loop adding letters forever.
        if (scaled <= 0)
            break;
        letters += u'А';
        ++count;
        // The text starts at three letters and the count at 1, so after the step the count is one
        // less than the letters just measured. With letters 2.5 wide and a cell of 20, eight
        // letters reach the width and the result is 7.
        if (width <= scaled) {
            capacity = count;
            break;
        }
    }
    // GDI does not delete a font that is still selected into a device context, so the previous one
    // goes back first.
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(window, dc);
    return capacity;
}

// A number wider than its cell (a large count or position) is drawn smaller until it fits,
// measured as the captions are: a digit cut off would read as another number.
void TRMTableSpcExport::FitNumber(ITmTable* table, INT row, INT column, const TrmStringW& text) const {
    constexpr double kSmallestDraftingHeight = 1.8;
    constexpr double kSmallestHeight = 0.1;
    const TemplateCell cell{TrmStringW(), table, row, column};
    // Measures the cell as it stands in the table, so each new height has to be set before the
    // next test. The cell here has the default capacity of 100000, so one that cannot be measured
    // counts as fitting.
    const auto fits = [&] { return MeasureCellCapacity(cell, text) >= text.GetLength(); };
    double height = table->getCellTextHeight(row, column);
    if (fits() || height <= kSmallestHeight)
        return;
    if (height > kSmallestDraftingHeight) {
        height = kSmallestDraftingHeight;
        table->setCellTextHeight(row, column, height);
    }
    // Goes down in steps of a tenth, from 1.8 to 1.62 to 1.458 and so on. The bound ends the loop
    // even for a number that never fits.
    while (!fits() && height * 0.9 >= kSmallestHeight) {
        height *= 0.9;
        table->setCellTextHeight(row, column, height);
    }
}

// The characters of `text` that fit on one line of the cell in its text style; the estimate of
// the drafting font when there is no text, no cell format or no style to measure with.
INT TRMTableSpcExport::MeasureCellCapacity(const TemplateCell& cell, LPCWSTR text) const {
    ITmTable* table = cell.table;
    INT left = 0, top = 0, right = 0, bottom = 0;
    if (!table || cell.row < 0 || cell.column < 0 ||
        FAILED(table->getMergedRange(cell.row, cell.column, left, top, right, bottom)))
        return cell.capacity;
    double width = 0;
    // A merged cell offers the width of all its columns together.
    for (INT column = left; column <= right; ++column)
        width += table->getColumnWidth(column);
    const bool fixedHeight = (PlatformFlagsWord() & kFlagsFixedTextHeight) != 0;
    width -= fixedHeight ? 1.0 : 2.0 * table->getCellMargin(cell.row, cell.column);
    ITmTableCellFormat* format = CellFormat(table);
    ITmStyleManager* styles = gpTmStyleManager;
    if (!text || !format || !styles)
        return EstimateCapacity(cell, width);
    TrmStringW styleName;
    format->getCellTextStyle(cell.row, cell.column, styleName);
    ITmTextStyle* style = styles->getStyleByName(styleName);
    if (!style && SUCCEEDED(styles->getDefaultStyle(0, styleName)))
        style = styles->getStyleByName(styleName);
    if (!style)
        return EstimateCapacity(cell, width);
    const double height = fixedHeight ? 3.5 : format->getCellTextHeight(cell.row, cell.column);
    // A factor of zero in the cell means it sets none of its own, so the style's factor applies.
    double factor = format->getCellWidthFactor(cell.row, cell.column);
    if (std::fabs(factor) < 1e-5)
        factor = style->getWidthFactor();
    double oblique = format->getCellOblique(cell.row, cell.column);
    // -10 marks a cell without its own slant; used as an angle it would distort the width.
    if (std::fabs(oblique + 10) < 1e-5)
        oblique = 0;
    const double slant = std::tan(oblique) * height;
    const double styleHeight = style->getHeight() > 0 ? style->getHeight() : 1.0;
    auto drawn = [&](INT length) {
        const TrmStringW part(text, length);
        // Scales the style's width to the cell's height: 40 wide at style height 5 becomes 20 at
        // height 2.5, and 16 with a factor of 0.8. The slant is added once, since only the last
        // letter leans out beyond the text.
        return style->getTextWidth(part) / styleHeight * height * factor + slant;
    };
    const INT length = static_cast<INT>(std::u16string_view(text).size());
    if (width > drawn(length))
        return length;
    if (length == 1 || width <= drawn(1))
        return 0;
    // Halves the gap while fits always fits and fails never does, which relies on longer text
    // being wider. For ten characters of which six fit, the middles 5, 7 and 6 lead to 6. Text
    // exactly as wide as the cell counts as too long.
    INT fits = 1, fails = length;
    while (fails - fits > 1) {
        const INT middle = (fits + fails) / 2;
        (width > drawn(middle) ? fits : fails) = middle;
    }
    return fits;
}
