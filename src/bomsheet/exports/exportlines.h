// The output lines of one specification record: the line records an export writes, their
// footnotes and wrapping (CSpecification::PrepareRecordLines) and the cells of one line.
#pragma once

#include <map>

#include "specification/specrecord.h"
#include "trmspecification/specification.h"

class ISpecificationExport;

// A record never yields more lines than this.
inline constexpr INT kSpcMaxRecordLines = 40;

// Releases every line record and empties the list, which keeps its room.
void ReleaseLines(TrmArray<CRecord*>& lines);
// The record as a model record (the specification's own type); null for any other record.
CRecord* AsModelRecord(IRecord* record);
// The lines of `line`, a record of the caller's own that may change: it becomes the first of
// them as it is, without the copy PrepareRecordLines makes. True when the record wraps.
bool PrepareOwnLines(CSpecification* specification, ISpecificationExport* exporter, CRecord* line,
                     TrmArray<CRecord*>& lines, const SpcStyleSettings& settings, SpcLineCache* cache);
// The stored value of a field: in place for a model record, else copied into `scratch`; null
// when the record has none.
const TRMVariant* LineFieldValue(IRecord* record, INT id, TRMVariant& scratch);

// What the lines of one export look up once: the key and caption of each field, the style's
// table settings and the largest execution.
class SpcLineCache {
public:
    explicit SpcLineCache(CSpecification* specification);
    ~SpcLineCache();
    SpcLineCache(const SpcLineCache&) = delete;
    SpcLineCache& operator=(const SpcLineCache&) = delete;

    const TrmStringW& Key(INT id) { return Names(id).key; }
    const TrmStringW& Caption(INT id) { return Names(id).caption; }
    bool MaterialOnlyForWd() const { return m_materialOnlyForWd; }
    const TrmStringW& WdFormat() const { return m_wdFormat; }
    INT MaxExecution();
    // An empty line record for a wrapped line (null when no memory is given); one that was not
    // filled is given back with KeepLine and handed out again: most lines do not wrap.
    CRecord* TakeLine();
    void KeepLine(CRecord* line);

private:
    struct FieldNames {
        TrmStringW key, caption;
    };
    const FieldNames& Names(INT id) {
        if (id >= 0 && id < kNearIds && m_nearKnown[id])
            return m_nearNames[id];
        return LookUpNames(id);
    }
    const FieldNames& LookUpNames(INT id);
    // Every cell asks for names: the ids of the standard fields find theirs by index.
    static constexpr INT kNearIds = 32;

    CSpecification* m_spec;
    FieldNames m_nearNames[kNearIds];
    bool m_nearKnown[kNearIds] = {};
    std::map<INT, FieldNames> m_names;
    bool m_materialOnlyForWd = false;
    TrmStringW m_wdFormat;
    INT m_maxExecution = 0;
    bool m_maxExecutionKnown = false;
    CRecord* m_spareLine = nullptr;
};

// Writes the cells of one line and moves to the next line. Without settings the Mass is not
// rounded and the page edges are not kept empty.
void EmitRecordLine(ISpecificationExport* exporter, CSpecification* specification, IRecord* line,
                    const SpcStyleSettings* settings, INT executionGroup, LPCWSTR prefix);
void EmitRecordLine(ISpecificationExport* exporter, CSpecification* specification, IRecord* line,
                    const SpcStyleSettings* settings, INT executionGroup, LPCWSTR prefix, SpcLineCache& cache);
// A copy of every field of a record and its id in a line record, in place of what it held.
void CopyLineRecord(CSpecification* specification, CRecord* line, IRecord* source);
// The style's drawing-table settings (block 0) over the cleared ones; cleared without a style.
SpcTableExportSettings ReadTableExportSettings(ISpecificationStyle* style);
