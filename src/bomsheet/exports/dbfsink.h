// The dBASE III sink of a specification export: title, title-field, record, standard-reference
// and execution-count rows tagged with their kind. A run streams its rows into a temporary file
// beside the chosen one, which takes the chosen name only when the whole file is written. A
// chosen name that is a link stays one: the file it leads to is written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "trmspecification/specexport.h"
#include "utb/trmstring.h"
#include "win/replacefile.h"

// The bytes of one row after its deletion mark.
inline constexpr INT kDbfRowSize = 890;
// Rows go to the file in blocks of this many rows; only the block being filled is in memory.
inline constexpr INT kDbfRowsPerBlock = 64;

class CExportSpcDbf : public ISpecificationExport {
public:
    CExportSpcDbf() = default;
    ~CExportSpcDbf() override;

    INT BeginExport(LPCWSTR drawingName, LPCWSTR designation, INT kind, LPCWSTR version) override;
    INT EndExport() override;
    INT SetCell(LPCWSTR key, LPCWSTR caption, LPCWSTR text, INT alignment) override;
    INT NextLine() override;
    INT AddHeaderLine(LPCWSTR text, LPCWSTR key, LPCWSTR caption) override;
    INT GetLinePosition(INT* line, INT* lastLine) override;
    INT SetTitleField(LPCWSTR name, LPCWSTR lookupName, LPCWSTR value) override;
    void AddExecutionCount(INT execution, double count) override;

    // The rows that follow belong to the partition of `partitionId`, named `name`.
    void StartPartition(INT partitionId, LPCWSTR name);

    // The file of the run, as the Save As dialog gave it; empty before.
    const TrmStringW& GetPath() const { return m_path; }
    // Why the last run's file was not written, naming it, in the session's language; empty
    // after a run that wrote it.
    TrmStringW FailureText() const;
    // The rows whose characters the file's code page has no place for, one line each naming the
    // row and those characters (written as '?'); empty when the file keeps every text.
    TrmStringW Losses() const;

private:
    bool AskForFile();
    BYTE* CurrentRow();
    BYTE* RowAt(INT index);
    void MaterializeRows(INT end, bool startLast);
    bool RowStarted() const;
    INT CloseRow();
    void Put(INT field, LPCWSTR text);
    void NoteLosses(INT field, std::u16string_view text);
    void NameRowLosses();
    void WriteReferenceRows();
    void ForgetReferences();
    void OpenPartFile();
    void FlushRows(INT end);
    bool FinishFile();
    void DropPartFile();

    std::unique_ptr<BYTE[]> m_block;  // rows from m_blockFirst on, not yet in the file
    INT m_blockFirst = 0;
    INT m_count = 0;
    INT m_materialized = 0;  // rows that have their bytes in the block or the file
    // The temporary file while a run writes, and the first failure of the run.
    trm::FileReplacement m_file;
    TrmStringW m_path;
    TrmStringW m_documentKind;
    TrmStringW m_gost, m_code, m_param;
    bool m_askForFile = true;
    // The texts of the current row, and its Position, Mark and Name to name it by.
    std::u16string m_rowTexts;
    TrmStringW m_rowNames[3];
    std::vector<TrmStringW> m_lossLines;
    std::unordered_set<std::u16string> m_lossLinesSeen;
};
