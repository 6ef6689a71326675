// The dBASE III sink of a specification export: title, title-field, record, standard-reference
// and execution-count rows tagged with their kind, written into one file at the end of a run.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "trmspecification/specexport.h"
#include "utb/trmstring.h"

// The bytes of one row after its deletion mark.
inline constexpr INT kDbfRowSize = 890;
using DbfRow = std::array<BYTE, kDbfRowSize>;
// The rows of a file; a null row is a line closed without values and is written blank.
using DbfRows = std::vector<std::unique_ptr<DbfRow>>;

// Writes the header, the field descriptors, the first `count` rows and the end mark; false when
// the file cannot be written. The path is a wide one all the way to the file system.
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
    DbfRow& CurrentRow();
    bool RowStarted() const;
    INT CloseRow();
    void Put(INT field, LPCWSTR text);
    void WriteReferenceRows();
    void ForgetReferences();

    DbfRows m_rows;
    INT m_count = 0;
    TrmStringW m_path;
    TrmStringW m_documentKind;
    TrmStringW m_gost, m_code, m_param;
    bool m_askForFile = true;
};
