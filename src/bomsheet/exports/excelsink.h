// The Excel sink of a specification export: a specification form filled in a workbook made
// from one of four template forms, through Excel automation.
#pragma once

#include <memory>

#include "trmspecification/specexport.h"
#include "trmspecification/specstyle.h"

// Where a form puts its values: thirteen cells, the last line of the first and of later sheets,
// the columns a heading spans, the first data row, and the worksheet column of each column index.
struct ExcelSheetLayout {
    const char16_t* cells[13];
    INT lastLineFirst;
    INT lastLineNext;
    const char16_t* spanFrom;
    const char16_t* spanTo;
    INT firstRow;
    INT measured;
    INT columns[18];
};

class CExcelSpecificationExport : public ISpecificationExport {
public:
    CExcelSpecificationExport();
    ~CExcelSpecificationExport() override;

    INT SetTableSettings(const SpcTableExportSettings* settings, LPCWSTR styleName) override;
    INT BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT kind, LPCWSTR extra) override;
    INT EndExport() override;
    void SetExecutionGroup(const SpcStyleSettings* settings, INT group) override;
    void SetMaxExecution(INT execution) override;
    INT SetCell(LPCWSTR key, LPCWSTR caption, LPCWSTR text, INT alignment) override;
    INT NextLine() override;
    INT AddHeaderLine(LPCWSTR text, LPCWSTR key, LPCWSTR caption) override;
    // Turns to the next sheet first when the current line lies past the sheet's last line.
    INT GetLinePosition(INT* line, INT* lastLine) override;
    INT GetFitLength(LPCWSTR key, LPCWSTR caption, LPCWSTR text) override;
    INT SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) override;

private:
    struct Automation;

    INT StartForm(LPCWSTR templatePath, LPCWSTR drawingName, LPCWSTR designation);
    void MeasureColumns();
    void WriteExecutionNumbers();
    INT LastLine() const;
    void TurnSheetIfFull();
    INT ColumnIndexOf(const TrmStringW& key, bool& asText) const;
    void WriteAt(INT index, const TrmStringW& text, bool asText, INT alignment);
    void SetNamedCell(INT cell, LPCWSTR value);
    bool Started() const { return m_line > 0; }

    std::unique_ptr<Automation> m_excel;
    ExcelSheetLayout m_layout{};
    INT m_widths[18] = {};
    INT m_line = 0;
    INT m_sheet = 1;
    // The sheet turned to holds nothing yet: the export may end right after the line that
    // filled the sheet before it.
    bool m_sheetBlank = false;
    SpcTableExportSettings m_settings;
    INT m_group = -1;
    INT m_maxExecution = -1;
};
