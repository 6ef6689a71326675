// The dBASE III sink of a specification export: title, title-field, record, standard-reference
// and execution-count rows tagged with their kind, written into one file at the end of a run.
#pragma once

#include <memory>
#include <vector>

#include "trmspecification/specexport.h"
#include "utb/trmstring.h"

// The bytes of one row after its deletion mark.
inline constexpr INT kDbfRowSize = 890;
// The rows of a file as they go into it, each with its deletion mark, in blocks of a fixed
// number of rows (no block is moved as the rows grow).
inline constexpr INT kDbfRowsPerBlock = 64;
using DbfRows = std::vector<std::unique_ptr<BYTE[]>>;

// Writes the header, the field descriptors, the first `count` rows and the end mark; false when
// the rows are fewer or the file cannot be written. The path is a wide one all the way to the
// file system.
bool WriteDbfFile(LPCWSTR path, const DbfRows& rows, INT count);

class CExportSpcDbf : public ISpecificationExport {
public:
    CExportSpcDbf() = default;

    INT BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT kind, LPCWSTR version) override;
    INT EndExport() override;
    INT SetCell(LPCWSTR key, LPCWSTR caption, LPCWSTR text, INT alignment) override;
    INT NextLine() override;
    INT AddHeaderLine(LPCWSTR text, LPCWSTR key, LPCWSTR caption) override;
    INT GetLinePosition(INT* line, INT* lastLine) override;
    INT SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) override;
    void AddExecutionCount(INT execution, INT count) override;

    // The file of the run, as the Save As dialog gave it; empty before.
    const TrmStringW& GetPath() const { return m_path; }

private:
    bool AskForFile();
    BYTE* CurrentRow();
    BYTE* RowAt(INT index);
    void MaterializeRows(INT end, bool startLast);
    bool RowStarted() const;
    INT CloseRow();
    void Put(INT field, LPCWSTR text);
    void WriteReferenceRows();
    void ForgetReferences();

    DbfRows m_rows;
    INT m_count = 0;
    INT m_materialized = 0;  // rows that have their bytes in m_rows
    TrmStringW m_path;
    TrmStringW m_documentKind;
    TrmStringW m_gost, m_code, m_param;
    bool m_askForFile = true;
};
