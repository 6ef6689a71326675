// The defaults of the specification sink and the line arithmetic of the export drivers.
#include "trmspecification/specexport.h"

namespace {

// The first line a record may take: the first line of a page stays empty with skipEdges.
INT FirstUsableLine(INT skipEdges) {
    return skipEdges ? 2 : 1;
}

}  // namespace

INT ISpecificationExport::SetTableSettings(const SpcTableExportSettings*, LPCWSTR) {
    return kSpcExportFailed;
}

void ISpecificationExport::SetWordWrap(bool) {}
void ISpecificationExport::SetExecutionGroup(const SpcStyleSettings*, INT) {}
void ISpecificationExport::SetMaxExecution(INT) {}
void ISpecificationExport::SetRecreateTables(INT) {}
void ISpecificationExport::AddExecutionCount(INT, double) {}

INT ISpecificationExport::GetLinePosition(INT*, INT*) {
    return kSpcExportFailed;
}

INT ISpecificationExport::GetFitLength(LPCWSTR, LPCWSTR, LPCWSTR) {
    return 1000000;
}

INT ISpecificationExport::SkipLines(INT skipEdges, INT count, INT force) {
    INT line = 0, last = 0;
    GetLinePosition(&line, &last);
    if (line < 1 || count < 1)
        return line;
    const INT first = FirstUsableLine(skipEdges);
    if (!force && count == 1 && line == first)
        return line;
    for (INT left = count; left > 0; --left) {
        line = NextLine();
        if (skipEdges && line == last)
            line = NextLine();
        if (skipEdges && line == 1)
            line = NextLine();
        // A blank line that would open a page is not worth writing.
        if (!force && left == 2 && line == first)
            break;
    }
    if (skipEdges && line == last)
        line = NextLine();
    if (skipEdges && line == 1)
        line = NextLine();
    return line;
}

INT ISpecificationExport::ReserveLines(INT needed, INT skipEdges) {
    INT line = 0, last = 0;
    if (GetLinePosition(&line, &last) != kSpcExportOk)
        return line;
    if (line + needed - (skipEdges ? 0 : 1) <= last)
        return line;
    while ((line = NextLine()) != 1) {
    }
    if (skipEdges)
        line = NextLine();
    return line;
}

bool ISpecificationExport::IsAtPageTop(INT skipEdges) {
    INT line = 0, last = 0;
    GetLinePosition(&line, &last);
    return line <= FirstUsableLine(skipEdges);
}

void ISpecificationExport::StartNewPage(INT skipEdges) {
    if (GetRowLimit() >= 0)
        return;
    while (NextLine() != 1) {
    }
    if (skipEdges)
        NextLine();
}
