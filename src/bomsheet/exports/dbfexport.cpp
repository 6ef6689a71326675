// The raw export driver: a specification written record by record into a DBF file or into
// Kordapex documents, one document per execution for the group types, with a summary
// document of every item's counts for Group type B.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "bomsheetmodule.h"
#include "dbfsink.h"
#include "exportlines.h"
#include "exporttitles.h"
#include "resource.h"
#include "specification/specvalues.h"
#include "specification/titlefields.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/specstyle.h"
#include "win/msgbox.h"
#include "win/strings.h"

namespace {

constexpr UINT kMessageStyle = 0x30;
constexpr INT kDocumentationPartition = 0;

using RecordIds = std::vector<INT>;

TrmStringW TitleValue(CSpecification& spec, LPCWSTR name) {
    SpcTitleField field;
    spec.GetTitleField(name, field);
    return field.Value;
}

// Here kind 1 goes with a key from MakePartitionKey, and kind 4 with a record's id, whose result
// the run treats as the records of one item.
RecordIds Query(CSpecification& spec, INT kind, INT key) {
    SpcIdList list;
    spec.QueryRecordIds(list, kind, key);
    return RecordIds(list.GetData(), list.GetData() + list.GetSize());
}

void Append(RecordIds& to, const RecordIds& more) {
    to.insert(to.end(), more.begin(), more.end());
}

bool Holds(const RecordIds& list, INT id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A field's number: an int, a double cut to an int; false when the record has no number there.
bool NumberField(IRecord* record, INT id, double& number) {
    TRMVariant value;
    if (!record || !record->GetField(id, value))
        return false;
    if (value.GetType() != TRMVT_INT && value.GetType() != TRMVT_DOUBLE)
        return false;
    // The caller's variable changes only on success, so callers preload the value that means "no
    // number": -1 for a performance or a count, 0 for a position.
    number = value.ToDouble();
    return true;
}

// A record without a number here yields -1, the same key under which the run keeps records common
// to all executions.
INT Performance(IRecord* record) {
    double performance = -1;
    NumberField(record, kSpcFieldPerformance, performance);
    return static_cast<INT>(performance);
}

TrmStringW TextField(IRecord* record, INT id) {
    TRMVariant value;
    if (!record || !record->GetField(id, value))
        return TrmStringW();
    return value.GetType() == TRMVT_TEXT ? value.Text() : value.ToText();
}

// Gives 0 for a record without a number, which AdjustPartsRun reads as "no position".
INT PositionOf(IRecord* record) {
    double position = 0;
    NumberField(record, kSpcFieldPosition, position);
    return static_cast<INT>(position);
}

// What one item counts in each execution (executions in ascending order).
using ExecutionCounts = std::map<INT, double>;

}  // namespace

// One run of the raw export: the titles, the documents and the adjusted copies of the records.
class RawExportRun {
public:
    // Mode 1 selects the DBF file; any other value selects Kordapex documents.
    RawExportRun(CSpecification& spec, INT mode) : m_spec(spec), m_dbf(mode == 1) {}
    INT Run();

private:
    bool Open();
    void Close();
    bool BeginDocument(const TrmStringW& suffix, bool summary);
    void EndDocument();
    void Heading(INT partitionId);
    void PartitionDone();
    void Write(IRecord* record, INT partitionId);
    INT Finish();
    INT FinishDbf();
    bool AgreeToLosses();
    INT Cancelled();

    INT Single();
    RecordIds SingleRecords(INT partitionId);
    INT PerExecution();
    void BuildExecutionMap();
    void AssignItem(INT id);
    bool ExecutionDocument(INT execution);
    void SummaryDocument();
    RecordIds ExecutionRecords(INT partitionId, INT execution);
    void WriteAdjusted(IRecord* record, INT partitionId, INT execution, bool summary);
    CRecord* Adjusted(IRecord* record, INT partitionId, const ExecutionCounts& counts);
    bool AdjustPartsRun(CRecord* copy, IRecord* record);
    bool AdjustStandardZone(CRecord* copy, IRecord* record);
    ExecutionCounts CountsOf(IRecord* record);
    bool CountsVary(const ExecutionCounts& counts) const;

    CSpecification& m_spec;
    const bool m_dbf;
    INT m_type = kSpcTypeSimple;
    TrmArray<TrmStringW> m_titleNames;
    TrmStringW m_drawingName, m_designation, m_version;
    // Owned by the run and released in Close; null in a Kordapex run, which is how Finish knows
    // there is no file failure to ask about.
    CExportSpcDbf* m_exporter = nullptr;
    IKpxDocument* m_document = nullptr;
    // Tells whether the latest open succeeded; Write, PartitionDone and EndDocument do nothing for
    // Kordapex while it is false.
    bool m_documentOpen = false;
    // Once true it stays true, so that Finish can record the document even if a later one failed
    // to open.
    bool m_anyDocumentOpened = false;
    INT m_failures = 0;
    // The person cancelled the choice of the file: nothing is exported and nothing is wrong.
    bool m_cancelled = false;
    // The keys of the items written to the current Kordapex document. BeginDocument empties them,
    // ExportRecord receives them, and EndDocument deletes the items they do not hold.
    TrmArray<TrmStringW> m_marks, m_names;
    // Record ids by execution number; key -1 holds the records that belong to no single execution.
    std::map<INT, RecordIds> m_executions;
    // Set only for Group type B; it stays 0 otherwise, which makes CountsVary answer false.
    INT m_largestPerformance = 0;
    // The run of parts or assemblies that the last record with a position began.
    struct PartsRun {
        bool started = false;
        TrmStringW name, zone;
        INT position = 0;
    } m_run;
};

// ---------------------------------------------------------------------------------------------
// Destinations

bool RawExportRun::Open() {
    if (m_dbf) {
        m_exporter = new CExportSpcDbf;
        return m_exporter != nullptr;
    }
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_KpxDocument) : TComPtr<ITmObject>();
    if (!object || FAILED(object->QueryInterface(IKpxDocument::kIid, reinterpret_cast<void**>(&m_document))))
        m_document = nullptr;
    return m_document != nullptr;
}

// Both pointers are cleared after their release, so a second call releases nothing twice.
void RawExportRun::Close() {
    if (m_exporter)
        m_exporter->Release();
    m_exporter = nullptr;
    if (m_document)
        m_document->Release();
    m_document = nullptr;
}

bool RawExportRun::BeginDocument(const TrmStringW& suffix, bool summary) {
    // A designation "AB.1" becomes "AB.1-02" for execution 2 and "*AB.1" for the summary, which
    // keeps the documents apart within one file.
    TrmStringW designation = summary ? TrmStringW(u"*") : TrmStringW();
    designation += m_designation.GetString();
    designation += suffix.GetString();
    if (m_dbf) {
        // The sink asks for a file once and goes on in it until EndExport, so the documents of a
        // group export follow each other in one DBF.
        const INT begun = m_exporter->BeginExport(m_drawingName, designation, 0, m_version);
        // Kept apart from a failure: the callers end a cancelled run without a message and without
        // counting an error.
        m_cancelled = begun == kSpcExportCancelled;
        if (begun != kSpcExportOk)
            return false;
        // The title rows have to come right after the document's opening row, before the first
        // partition.
        m_spec.ExportTitleFields(m_exporter, m_titleNames);
        return true;
    }
    TrmStringW name(m_drawingName);
    name += suffix.GetString();
    // The keys of the previous document must go, or EndDocument would keep items here that were
    // written only there.
    m_marks.RemoveAll();
    m_names.RemoveAll();
    m_documentOpen = m_document->open(designation, name, -1) >= 0;
    m_anyDocumentOpened = m_anyDocumentOpened || m_documentOpen;
    return m_documentOpen;
}

// Kordapex: the items this run did not write go, those of other people included.
void RawExportRun::EndDocument() {
    if (m_dbf || !m_documentOpen)
        return;
    for (INT at = m_document->firstItem(); at >= 0;) {
        TrmStringW mark, name;
        m_document->getItemKeys(mark, name);
        bool written = false;
        // An item counts as written only when mark and name match at the same index; a mark shared
        // by two items is not enough.
        for (INT i = 0; i < m_marks.GetSize() && !written; ++i)
            written = m_marks.GetAt(i) == mark && m_names.GetAt(i) == name;
        if (written) {
            at = m_document->nextItem();
            continue;
        }
        m_document->deleteItem();
        // After a deletion the loop examines the item the document now stands on instead of
        // calling nextItem. The value is only a flag here: 0 goes on, -1 ends the loop when no
        // current item is left.
        at = m_document->getItemId() >= 0 ? 0 : -1;
    }
    // The deletions are part of the document as it is stored.
    m_document->commit();
}

void RawExportRun::Heading(INT partitionId) {
    if (m_dbf)
        m_exporter->StartPartition(partitionId, m_spec.GetPartitionName(partitionId));
}

void RawExportRun::PartitionDone() {
    if (!m_dbf && m_documentOpen)
        m_document->commit();
}

void RawExportRun::Write(IRecord* record, INT partitionId) {
    // Lines of the documentation partition carry the drawing's name as a prefix; the other
    // partitions pass an empty one.
    const TrmStringW prefix = partitionId == kDocumentationPartition ? m_drawingName : TrmStringW();
    if (m_dbf) {
        EmitRecordLine(m_exporter, &m_spec, record, nullptr, 0, prefix);
        return;
    }
    // A document that could not be opened takes no items: they would land in another one.
    if (!m_documentOpen)
        return;
    // A failed record is only counted: the export goes on with the rest, and Finish reports the
    // failure once.
    if (!m_spec.ExportRecord(m_document, m_marks, m_names, m_spec.GetPartitionName(partitionId), record, prefix))
        ++m_failures;
}

INT RawExportRun::Finish() {
    // Has to run before Close releases the document. After a group export this is the document
    // that was opened last.
    if (m_document && m_anyDocumentOpened)
        m_spec.SetKordapexDocument(m_document->getNumber(), m_document->getVersion());
    // A file that could not be written is told by its name and the reason.
    const TrmStringW fileFailure = m_exporter ? m_exporter->FailureText() : TrmStringW();
    Close();
    if (!fileFailure.IsEmpty())
        ShowSpcMessage(fileFailure, kMessageStyle);
    else
        ShowSpcMessage(LoadModuleString(m_failures ? IDS_EXPORT_FAILED : IDS_EXPORT_SUCCEEDED), kMessageStyle);
    // The result is 1 only when nothing failed; a single failed record is enough for 0.
    return m_failures ? 0 : 1;
}

// The file keeps the format the importing systems read: texts its code page cannot carry are
// named before it is written, and written with '?' only when the person says so; No leaves the
// chosen file as it was.
bool RawExportRun::AgreeToLosses() {
    const TrmStringW losses = m_exporter->Losses();
    if (losses.IsEmpty())
        return true;
    TrmStringW codePage;
    codePage.Format(u"CP%i", static_cast<INT>(GetOEMCP()));
    TrmStringW question;
    question.Format(LoadModuleString(IDS_DBF_CODE_PAGE).GetString(), codePage.GetString(), losses.GetString());
    // An answer other than Yes counts as a refusal.
    return ShowSpcMessage(question, MB_YESNO | MB_ICONWARNING) == IDYES;
}

INT RawExportRun::FinishDbf() {
    // The question must come before EndExport, because that call puts the finished file in place
    // of the chosen one.
    if (!AgreeToLosses())
        return Cancelled();
    if (m_exporter->EndExport() != kSpcExportOk)
        ++m_failures;
    return Finish();
}

// Ends the run without a message. EndExport has not been called on the paths that lead here, so
// the rows gathered so far do not replace the chosen file.
INT RawExportRun::Cancelled() {
    Close();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Single document

RecordIds RawExportRun::SingleRecords(INT partitionId) {
    // The wiring type keeps its records under execution keys 0 and 1, written in that order; the
    // other single-document types are queried with -1.
    if (m_type != kSpcTypeWiring)
        return Query(m_spec, 1, MakePartitionKey(partitionId, -1));
    RecordIds ids = Query(m_spec, 1, MakePartitionKey(partitionId, 0));
    Append(ids, Query(m_spec, 1, MakePartitionKey(partitionId, 1)));
    return ids;
}

INT RawExportRun::Single() {
    if (!BeginDocument(TrmStringW(), false)) {
        // A cancel must be tested first, or closing the file dialog would be reported as a failed
        // export.
        if (m_cancelled)
            return Cancelled();
        ++m_failures;
        return Finish();
    }
    for (INT i = 0; i < m_spec.GetPartitionCount(); ++i) {
        const INT partitionId = m_spec.GetPartitionId(i);
        Heading(partitionId);
        for (INT id : SingleRecords(partitionId))
            Write(m_spec.GetRecord(id), partitionId);
        PartitionDone();
    }
    EndDocument();
    return m_dbf ? FinishDbf() : Finish();
}

INT RawExportRun::Run() {
    if (m_dbf) {
        // A DBF export adds an empty Version field to the specification itself when it has none,
        // before the title fields are chosen.
        SpcTitleField version;
        if (!m_spec.GetTitleField(u"Version", version))
            m_spec.SetTitleField(MakeTitleField(u"Version", u""));
    }
    m_type = m_spec.GetSpecificationType();
    if (m_dbf && !Open())
        return 0;
    // A false result ends the run without a message, and Close is needed because a DBF run already
    // holds its exporter.
    if (!m_spec.ChooseTitleFields(m_titleNames, m_dbf)) {
        Close();
        return 0;
    }
    // The Kordapex document object is created only after the title fields are chosen, so backing
    // out of that choice creates none.
    if (!m_dbf && !Open()) {
        ShowSpcMessage(LoadModuleString(IDS_EXPORT_FAILED), kMessageStyle);
        return 0;
    }
    m_drawingName = TitleValue(m_spec, u"DrawingName");
    m_designation = TitleValue(m_spec, u"Designation");
    m_version = TitleValue(m_spec, u"Version");
    if (m_type == kSpcTypeGroupA || m_type == kSpcTypeGroupB)
        return PerExecution();
    return Single();
}

// ---------------------------------------------------------------------------------------------
// Per-execution documents

void RawExportRun::AssignItem(INT id) {
    // Files the members of a Group type B item under their own executions, skipping those without
    // a count of zero or more. With counts 2 for execution 0 and 5 for execution 1, each member
    // lands in its own list. If no member has a count, the item's first record goes under -1 and
    // so appears in each execution's document.
    const RecordIds members = Query(m_spec, 4, id);
    bool assigned = false;
    for (INT member : members) {
        IRecord* record = m_spec.GetRecord(member);
        double count = -1;
        if (!NumberField(record, kSpcFieldCount, count) || count < 0)
            continue;
        m_executions[Performance(record)].push_back(member);
        assigned = true;
    }
    if (!assigned)
        m_executions[-1].push_back(id);
}

void RawExportRun::BuildExecutionMap() {
    // Indexing alone creates the empty entry, so the key exists even if no record is common.
    m_executions[-1];
    // The bound is inclusive because 0 is the base execution: a count of 2 creates 0, 1 and 2.
    for (INT e = 0; e <= m_spec.GetExecutionCount(); ++e)
        m_executions[e];
    std::set<INT> seen;
    TrmPosition at = m_spec.GetFirstRecordPosition();
    while (at) {
        INT id = -1;
        m_spec.GetNextRecordId(at, id);
        // For Group type B the first record met stands for its item; its other members are marked
        // as seen and not assigned again.
        if (seen.count(id))
            continue;
        // Group type A has no items spread over several records here: each record is filed by its
        // own performance.
        if (m_type == kSpcTypeGroupA) {
            seen.insert(id);
            m_executions[Performance(m_spec.GetRecord(id))].push_back(id);
            continue;
        }
        for (INT member : Query(m_spec, 4, id))
            seen.insert(member);
        seen.insert(id);
        AssignItem(id);
    }
    // Drops empty executions from the top end only and stops at 0. With records in 0 and 2 but
    // none in 1 and 3, execution 3 goes while 1 stays.
    while (m_executions.size() > 1 && m_executions.rbegin()->first >= 1 && m_executions.rbegin()->second.empty())
        m_executions.erase(std::prev(m_executions.end()));
}

RecordIds RawExportRun::ExecutionRecords(INT partitionId, INT execution) {
    RecordIds ids = Query(m_spec, 1, MakePartitionKey(partitionId, execution));
    // Only Group type A needs the common records asked for separately; a Group type B query uses
    // the execution's key alone.
    if (m_type == kSpcTypeGroupA)
        Append(ids, Query(m_spec, 1, MakePartitionKey(partitionId, -1)));
    SpcIdList list;
    for (INT id : ids)
        list.Add(id);
    // The two query results were merely joined, so the whole list is put in order again before it
    // is written.
    m_spec.OrderRecords(list, 0);
    return RecordIds(list.GetData(), list.GetData() + list.GetSize());
}

// False when the execution's document could not be begun.
bool RawExportRun::ExecutionDocument(INT execution) {
    // References into a std::map survive later insertions, so both stay valid even if an index
    // below creates an entry.
    const RecordIds& own = m_executions[execution];
    const RecordIds& common = m_executions[-1];
    TrmStringW suffix;
    // The base execution has no suffix; execution 3 gives "-03" and 12 gives "-12".
    if (execution != 0)
        suffix.Format(u"-%02i", execution);
    // Kordapex opens a document only for an execution with records of its own.
    if (!m_dbf && own.empty())
        return true;
    if (!BeginDocument(suffix, false)) {
        if (!m_cancelled)
            ++m_failures;
        return false;
    }
    for (INT i = 0; i < m_spec.GetPartitionCount(); ++i) {
        const INT partitionId = m_spec.GetPartitionId(i);
        Heading(partitionId);
        // A run must not cross partitions, or the first unnumbered part would take its position
        // from the previous partition.
        m_run = PartsRun();
        for (INT id : ExecutionRecords(partitionId, execution)) {
            // The query decides the order, the map decides membership: ids filed under neither
            // this execution nor -1 are left out.
            if (Holds(own, id) || Holds(common, id))
                WriteAdjusted(m_spec.GetRecord(id), partitionId, execution, false);
        }
        PartitionDone();
    }
    EndDocument();
    return true;
}

// Runs only for a DBF export, for which EndDocument has nothing to do, so it is not called here.
void RawExportRun::SummaryDocument() {
    if (!BeginDocument(TrmStringW(), true)) {
        ++m_failures;
        return;
    }
    for (INT i = 0; i < m_spec.GetPartitionCount(); ++i) {
        const INT partitionId = m_spec.GetPartitionId(i);
        Heading(partitionId);
        m_run = PartsRun();
        std::set<INT> seen;
        for (INT id : ExecutionRecords(partitionId, -1)) {
            if (seen.count(id))
                continue;
            // Marks all records of the item, so that an item with records in three executions
            // still gets one line in the summary.
            for (INT member : Query(m_spec, 4, id))
                seen.insert(member);
            WriteAdjusted(m_spec.GetRecord(id), partitionId, -1, true);
        }
    }
}

INT RawExportRun::PerExecution() {
    // Has to come first: the loop over executions and the membership tests read the map it fills.
    BuildExecutionMap();
    if (m_type == kSpcTypeGroupB) {
        // The largest performance among counted records must be known before the first line is
        // written, since CountsOf fills executions up to it and CountsVary compares against it.
        TrmPosition at = m_spec.GetFirstRecordPosition();
        while (at) {
            IRecord* record = nullptr;
            m_spec.GetNextRecord(at, record);
            double count = -1;
            if (NumberField(record, kSpcFieldCount, count) && count >= 0)
                m_largestPerformance = std::max(m_largestPerformance, Performance(record));
        }
    }
    // Walks a copy, so indexing m_executions inside the loop cannot change which executions are
    // visited.
    for (const auto& [execution, ids] : std::map<INT, RecordIds>(m_executions)) {
        // Key -1 is no execution: its records are written within the others. An execution without
        // records is still visited when common ones exist.
        if (execution == -1 || (ids.empty() && m_executions[-1].empty()))
            continue;
        // The run stops at the first document that cannot be begun, and reports it.
        if (!ExecutionDocument(execution))
            break;
    }
    if (m_cancelled)
        return Cancelled();
    if (m_dbf && m_type == kSpcTypeGroupB)
        SummaryDocument();
    return m_dbf ? FinishDbf() : Finish();
}

// ---------------------------------------------------------------------------------------------
// Adjusted copies of the group types

ExecutionCounts RawExportRun::CountsOf(IRecord* record) {
    // Gathers the item's counts by execution. With a common count of 2, a count of 5 for execution
    // 1 and a largest performance of 2, the result is 0: 2, 1: 5, 2: 2, because emplace leaves an
    // execution's own count alone.
    ExecutionCounts counts;
    double common = -1;
    for (INT member : Query(m_spec, 4, record->GetId())) {
        IRecord* other = m_spec.GetRecord(member);
        double count = -1;
        if (!NumberField(other, kSpcFieldCount, count) || count < 0)
            continue;
        // A negative performance marks the count as common; if several records have one, the last
        // read is used.
        if (Performance(other) < 0)
            common = count;
        else
            counts[Performance(other)] = count;
    }
    // A record common to all executions counts in each of them, where the item has no record of
    // that execution's own: its count is the same everywhere, not a count that varies.
    for (INT execution = 0; common >= 0 && execution <= std::max(m_largestPerformance, 0); ++execution)
        counts.emplace(execution, common);
    return counts;
}

// Tells whether one Count on the line can serve all executions. With a largest performance of 2,
// three equal counts do not vary, but counts for 0 and 1 alone do, since execution 2 is missing.
bool RawExportRun::CountsVary(const ExecutionCounts& counts) const {
    if (m_largestPerformance < 1)
        return false;
    if (static_cast<INT>(counts.size()) != m_largestPerformance + 1)
        return true;
    for (const auto& [execution, count] : counts) {
        if (count != counts.begin()->second)
            return true;
    }
    return false;
}

// True when the copy took the run's Position or Zone.
bool RawExportRun::AdjustPartsRun(CRecord* copy, IRecord* record) {
    const TrmStringW name = TextField(record, kSpcFieldName);
    const INT position = PositionOf(record);
    // A numbered record begins a new run unless it repeats the current name and position. After
    // "Plate" at position 5 in zone A1, an unnumbered "Plate" takes position 5, and in a DBF zone
    // A1 as well.
    if (position > 0 && !(m_run.started && name == m_run.name && position == m_run.position)) {
        m_run = PartsRun{true, name, TextField(record, kSpcFieldZone), position};
        return false;
    }
    // An unnumbered record with another name is left as it is and does not end the run.
    if (!m_run.started || name != m_run.name)
        return false;
    bool adjusted = false;
    if (position <= 0) {
        copy->SetField(kSpcFieldPosition, TRMVariant(m_run.position));
        adjusted = true;
    }
    if (m_dbf && TextField(record, kSpcFieldZone) != m_run.zone) {
        copy->SetField(kSpcFieldZone, TRMVariant(m_run.zone));
        adjusted = true;
    }
    return adjusted;
}

// Looks up the item's records, removes repeats, and takes the Zone only if exactly one record is
// left and it is not this one.
bool RawExportRun::AdjustStandardZone(CRecord* copy, IRecord* record) {
    SpcIdList item;
    m_spec.QueryRecordIds(item, 4, record->GetId());
    if (item.GetSize() < 2)
        return false;
    m_spec.RemoveRepeatedRecords(item);
    if (item.GetSize() != 1 || item.GetAt(0) == record->GetId())
        return false;
    const TrmStringW zone = TextField(m_spec.GetRecord(item.GetAt(0)), kSpcFieldZone);
    // An empty zone is not copied, so it cannot wipe out the record's own.
    if (zone.IsEmpty() || zone == TextField(record, kSpcFieldZone))
        return false;
    copy->SetField(kSpcFieldZone, TRMVariant(zone));
    return true;
}

// A copy of the record with what the group type changes in its line; null when nothing changes,
// so that the stored record itself is written (and receives its Kordapex id).
CRecord* RawExportRun::Adjusted(IRecord* record, INT partitionId, const ExecutionCounts& counts) {
    // The caller owns the returned copy and must release it; the other types never get one.
    if (m_type != kSpcTypeGroupB)
        return nullptr;
    CRecord* copy = CreateSpcRecord();
    if (!copy)
        return nullptr;
    CopyLineRecord(&m_spec, copy, record);
    bool adjusted = false;
    if (partitionId == kSpcPartitionParts || partitionId == kSpcPartitionAssemblies)
        adjusted = AdjustPartsRun(copy, record);
    if (m_dbf && partitionId == kSpcPartitionStandardProducts)
        adjusted = AdjustStandardZone(copy, record) || adjusted;
    if (CountsVary(counts)) {
        // An empty variant blanks the Count on the line, as no single number is true for all
        // executions. In a DBF the numbers follow in rows of their own.
        copy->SetField(kSpcFieldCount, TRMVariant());
        adjusted = true;
    }
    if (adjusted)
        return copy;
    copy->Release();
    return nullptr;
}

void RawExportRun::WriteAdjusted(IRecord* record, INT partitionId, INT execution, bool summary) {
    if (!record)
        return;
    const ExecutionCounts counts = m_type == kSpcTypeGroupB ? CountsOf(record) : ExecutionCounts();
    CRecord* copy = Adjusted(record, partitionId, counts);
    // The line must be written before AddExecutionCount is called, since the count rows belong
    // below it.
    Write(copy ? copy : record, partitionId);
    if (copy)
        copy->Release();
    if (!m_dbf || !CountsVary(counts))
        return;
    if (summary) {
        // The summary gets one row for each execution, in ascending order because the map is
        // sorted.
        for (const auto& [number, count] : counts)
            m_exporter->AddExecutionCount(number, count);
    } else if (Holds(m_executions[execution], record->GetId())) {
        // Only a record of the execution's own gets the row, not a common one. A missing count is
        // passed as 0, which the sink writes as blank.
        m_exporter->AddExecutionCount(execution, counts.count(execution) ? counts.at(execution) : 0);
    }
}

// Also serves the Kordapex export, for a mode other than 1. Returns 1 on success and 0 on failure
// or cancel.
INT CSpecification::ExportToDbf(INT mode) {
    RawExportRun run(*this, mode);
    return run.Run();
}
