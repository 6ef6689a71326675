// The sink a specification is written out through, page by page and line by line, and the
// line arithmetic the export drivers do on it.
#pragma once

#include "tmtyp/objbase.h"
#include "win/types.h"

struct SpcStyleSettings;
struct SpcTableExportSettings;

// Results of the sinks.
inline constexpr INT kSpcExportOk = 0;
inline constexpr INT kSpcExportFailed = -1;
inline constexpr INT kSpcExportCancelled = -2;

// Alignment codes of `SetCell`: the template's own, the Name cells of records, centred texts.
inline constexpr INT kSpcAlignTemplate = -1;
inline constexpr INT kSpcAlignName = 4;
inline constexpr INT kSpcAlignCentred = 5;

class ISpecificationExport : public ITObject {
public:
    // (drawing name, designation, kind, extra text): 0 ready, -1 failed, -2 cancelled.
    virtual INT BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT kind, LPCWSTR extra) = 0;
    virtual INT EndExport() = 0;
    virtual INT SetTableSettings(const SpcTableExportSettings* settings, LPCWSTR styleName);
    virtual void SetWordWrap(bool wrap);
    // The following lines belong to executions group*10 .. group*10+9; -1 none.
    virtual void SetExecutionGroup(const SpcStyleSettings* settings, INT group);
    virtual void SetMaxExecution(INT execution);
    virtual void SetRecreateTables(INT flag);
    // Writes one field on the current line; the line stays.
    virtual INT SetCell(LPCWSTR key, LPCWSTR caption, LPCWSTR text, INT alignment) = 0;
    // Closes the current line; the new current line, 1 when a new page began.
    virtual INT NextLine() = 0;
    virtual INT AddHeaderLine(LPCWSTR text, LPCWSTR key, LPCWSTR caption) = 0;
    // The current line and the last line of the page; -1, both untouched, without bookkeeping.
    virtual INT GetLinePosition(INT* line, INT* lastLine);
    // How many leading characters of `text` fit on one line of the field's column.
    virtual INT GetFitLength(LPCWSTR key, LPCWSTR caption, LPCWSTR text);
    virtual INT SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) = 0;
    // One execution's count of the record just written, as the record holds it (fractions too).
    virtual void AddExecutionCount(INT execution, double count);
    // A drawing table that grows without pages caps its rows here (zero or more); -1 otherwise.
    virtual INT GetRowLimit() { return -1; }

    // Moves `count` empty lines on, keeping the first and last lines of a page empty with
    // `skipEdges`; unforced single lines are not written at the top of a page. The current line.
    INT SkipLines(INT skipEdges, INT count, INT force);
    // The line where `needed` lines fit on one page, starting a new page when they do not.
    INT ReserveLines(INT needed, INT skipEdges);
    bool IsAtPageTop(INT skipEdges);
    // A new page, unless the sink has no pages.
    void StartNewPage(INT skipEdges);
};
