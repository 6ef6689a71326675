// The drawing-table sink of a specification export: sheets made from table templates whose
// '$' cells say where values go, filled line by line, reused by later exports of the same
// specification, placed in the drawing and marked with their sheet properties.
#pragma once

#include <map>
#include <vector>

#include "specification/formattedtext.h"
#include "tmtyp/ids.h"
#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "trmspecification/specexport.h"
#include "trmspecification/specstyle.h"
#include "utb/trmstring.h"

class ITmTable;
class ITmDrawContext;
class TrmBoxSink;
struct SpcPickContext;

// The access flag of the sheet tables' named properties.
inline constexpr DWORD kTableAccess = 0x4000;

// A '$' cell of the current template: its key, the table written into, its place and how many
// characters fit on one line of it.
struct TemplateCell {
    TrmStringW key;
    ITmTable* table = nullptr;
    INT row = -1;
    INT column = -1;
    INT capacity = 100000;
};

// A table of an earlier export of the same specification.
struct ExportedSheetInfo {
    trmWorkID objectId;
    double templateId = 0;
    INT sheetNumber = 0;
    double sheetHeight = 0;
    TmGePoint3d corner;
    bool flagAttribute = false;  // recorded only
    INT intAttribute = 0;        // given to the table that takes the sheet's place
    INT marked = 0;
};

class TRMTableSpcExport : public ISpecificationExport {
public:
    TRMTableSpcExport(const trmWorkID& specificationId, INT recreate);
    ~TRMTableSpcExport() override;

    INT SetTableSettings(const SpcTableExportSettings* settings, LPCWSTR styleName) override;
    void SetWordWrap(bool wrap) override { m_wordWrap = wrap; }
    void SetRecreateTables(INT flag) override { m_recreate = flag; }
    void SetExecutionGroup(const SpcStyleSettings* settings, INT group) override;
    void SetMaxExecution(INT execution) override { m_maxExecution = execution; }
    INT BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT kind, LPCWSTR extra) override;
    INT EndExport() override;
    INT SetCell(LPCWSTR key, LPCWSTR caption, LPCWSTR text, INT alignment) override;
    INT NextLine() override;
    INT AddHeaderLine(LPCWSTR text, LPCWSTR key, LPCWSTR caption) override;
    INT AddTextLine(LPCWSTR text) { return AddHeaderLine(text, nullptr, nullptr); }
    INT GetLinePosition(INT* line, INT* lastLine) override;
    INT GetFitLength(LPCWSTR key, LPCWSTR caption, LPCWSTR text) override;
    INT SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) override;
    INT GetRowLimit() override;

    // The placement of a sheet (the one at `index`) that the person chooses: the column area
    // of the main format ("Auto" above the technical requirements, or from a top point the
    // person picks) or a rectangle the person shows. Sets the two corners and the sheet height
    // limit: 0 chosen, -1 no point input, -2 cancelled, -3 chosen with no further column area.
    INT AskSheetPosition(INT index);
    // Column area n of the active document's main format as its two extreme corners; -1 when
    // there is none.
    static INT GetFormatColumnArea(INT n, TmGePoint3d& lower, TmGePoint3d& upper);
    // The top of the free space that the technical requirements leave in the area between the
    // two corners; 0 when the requirements editor or its calculation is missing.
    static double CallCalcBottomFreeSpace(const TmGePoint3d& corner1, const TmGePoint3d& corner2);
    INT GetPlacementMode() const { return m_placementMode; }
    double GetSheetHeightLimit() const { return m_heightLimit; }

    ITmTable* GetSheetTable(INT index);
    INT GetSheetCount() const { return static_cast<INT>(m_sheets.size()); }
    INT GetRecreateTables() const { return m_recreate; }

    // The table parts of the sink (scanning, lines, values, fitting), shared with its sheets.
    void ScanTemplate(ITmTable* table, bool scan, ITmTable* target, bool sheetCells);
    INT RowOfLine(INT line, const TemplateCell* cell);
    INT InsertRepeatRows(ITmTable* table, INT count);
    const TemplateCell* FindCell(INT kind, LPCWSTR key, LPCWSTR caption) const;
    void WriteExecutionNumbers(ITmTable* table);
    void WriteTitleFields();
    INT MeasureCellCapacity(const TemplateCell& cell, LPCWSTR text) const;
    INT EstimateCapacity(const TemplateCell& cell, double width) const;
    static bool IsHeaderKey(const TrmStringW& key);

private:
    struct TitleField {
        TrmStringW name, lookupName, value;
    };

    void ResetLines();
    void ReadCells(ITmTable* table, ITmTable* target);
    void ComputeLastLine(ITmTable* table);
    INT LinesOfRows(const TemplateCell& cell, INT rows);
    bool ScanFilledSheet(ITmTable* table);
    INT WriteCell(const TemplateCell* cell, LPCWSTR text, INT alignment, bool heading, LPCWSTR key);
    ITmTable* CurrentSheet();

    // Sheets (the life cycle of the export's tables).
    void StartNewSheet();
    ITmTable* CreateSheetTable(bool first);
    ITmTable* LoadTemplateTable(double templateId, bool first);
    // The header captions the library knows, in the session's language and fitted to their cells.
    void ShowCaptions(ITmTable* table) const;
    void FitCaption(ITmTable* table, INT row, INT column, UINT caption, UINT shortCaption) const;
    void FitNumber(ITmTable* table, INT row, INT column, const TrmStringW& text) const;
    double FallbackTemplateId(bool first);
    ITmTable* AppendSheet(const TComPtr<ITmObject>& object);
    double TemplateIdOf(bool first) const;
    bool ReuseRecordedSheet(double templateId);
    void CollectExportedSheets();
    void EraseOldSheets(bool all);
    void PrepareExistingSheets();
    INT PlaceSheet(INT index, bool last);
    double MoveSheet(ITmTable* table, INT index);
    void MoveToFirstCorner(ITmTable* table);
    INT AskPlacementMode(ITmDrawContext* context, SpcPickContext& pick, bool& picked);
    INT AskRectangle(ITmDrawContext* context, TrmBoxSink& sink, SpcPickContext& pick);
    INT AskColumnTop(INT index, ITmDrawContext* context, SpcPickContext& pick, bool picked);
    INT AskCornerBeyondFormat(INT index, ITmDrawContext* context, SpcPickContext& pick);
    TmGePoint3d CornerBesideFormat(INT index);
    void WriteSheetProperties(ITmTable* table, INT index, double height);
    void ClearMarkers(ITmTable* table);
    void WriteExecutionSheetList();
    TrmStringW SheetListLine(INT group, INT firstSheet, INT lastSheet) const;
    void NumberSheets();
    void RemoveSurplusSheets();
    void KeepPlacedSheets();
    void DropLastSheet();

    std::vector<ExportedSheetInfo> m_exported;
    INT m_sheet = 0;
    INT m_line = 1;
    INT m_lastLine = 0;
    INT m_repeatRow = -1;
    INT m_limitingCell = -1;
    bool m_sheetEmpty = true;
    bool m_update = false;
    bool m_placeByRectangle = false;
    bool m_placementCancelled = false;
    // How many sheets, from the first, stand in the drawing where they belong.
    INT m_placedSheets = 0;
    // A later sheet's table could not be made: nothing more is written.
    bool m_sheetLost = false;
    INT m_recreate = 0;
    double m_heightLimit = 0;
    TmGePoint3d m_corner1;
    TmGePoint3d m_corner2;
    INT m_placementMode = 3;
    bool m_oldFirstSheet = false;
    bool m_wordWrap = false;
    TrmStringW m_styleName;
    SpcTableExportSettings m_settings;
    SpcTableExportSettings m_fallback;
    std::vector<TrmStringW> m_seenKeys;
    std::vector<TComPtr<ITmObject>> m_sheets;
    std::vector<TemplateCell> m_cells;
    TemplateCell m_endCell;
    std::vector<TitleField> m_titleFields;
    std::vector<TemplateCell> m_sheetCountCells;
    std::vector<TemplateCell> m_sheetNumberCells;
    trmWorkID m_specificationId;
    bool m_deferredPlacement = false;
    INT m_group = -1;
    INT m_maxExecution = -1;
    std::map<INT, INT> m_groupSheets;
};
