// The output lines of one specification record: the line records an export writes, their
// footnotes and wrapping (CSpecification::PrepareRecordLines) and the cells of one line.
#pragma once

#include "trmspecification/specification.h"

class ISpecificationExport;

// A record never yields more lines than this.
inline constexpr INT kSpcMaxRecordLines = 40;

// A new empty record (no fields, id -1); null when no memory is given.
CRecord* CreateSpcRecord();
// Releases every line record and empties the list.
void ReleaseLines(TrmArray<CRecord*>& lines);
// Writes the cells of one line and moves to the next line. Without settings the Mass is not
// rounded and the page edges are not kept empty.
void EmitRecordLine(ISpecificationExport* exporter, CSpecification* specification, IRecord* line,
                    const SpcStyleSettings* settings, INT executionGroup, LPCWSTR prefix);
// The style's drawing-table settings (block 0) over the cleared ones; cleared without a style.
SpcTableExportSettings ReadTableExportSettings(ISpecificationStyle* style);
