// The export driver: lays a specification out into the pages and lines of any exporter, with
// the title fields, partition headings, groups of standard parts, blank lines where the
// numbering breaks, and the headings of executions and sets.
#include <algorithm>
#include <set>
#include <vector>

#include "bomsheetmodule.h"
#include "exportlines.h"
#include "exporttitles.h"
#include "resource.h"
#include "specification/spcquantities.h"
#include "specification/spcutils.h"
#include "tmtyp/context.h"
#include "trmspecification/specexport.h"
#include "win/text.h"
#include "win/window.h"

namespace {

// Walks a specification in one or more passes over its partitions and feeds any exporter with
// headings, record lines and blank lines. A pass stands for the common part, an execution, a set
// or ten executions, depending on the specification type. Within a partition the records go out in
// order, as plain records or as group members under a shared heading. Layout depends on
// neighbours: what a record learns about the next one, and the common texts of the current group,
// are kept in the run and used by the following record. The exporter supplies the line positions
// and page turns, so space is reserved before lines are written.
constexpr DWORD kFlavourTargetsInColumns = 0x20000000;
constexpr DWORD kFlavourNoTitleFields = 0x400000;
constexpr UINT kErrorMessageStyle = 0x30;
constexpr INT kMaxHeadingLength = 255;

DWORD HostFlavour() {
    return gpTmContext ? static_cast<DWORD>(gpTmContext->getHostFlavour()) : 0;
}

// A null record or a missing field reads as empty text; values of other types are converted.
TrmStringW TextField(IRecord* record, INT id) {
    TRMVariant scratch;
    const TRMVariant* value = record ? LineFieldValue(record, id, scratch) : nullptr;
    if (!value)
        return TrmStringW();
    return value->GetType() == TRMVT_TEXT ? value->Text() : value->ToText();
}

// A missing record or field gives 0, which the run treats as no position.
INT IntField(IRecord* record, INT id) {
    TRMVariant scratch;
    const TRMVariant* value = record ? LineFieldValue(record, id, scratch) : nullptr;
    return value ? value->ToInt() : 0;
}

TrmStringW Joined(const TrmStringW& a, const TrmStringW& b) {
    TrmStringW text(a);
    text += u' ';
    text += b.GetString();
    return text;
}

// A variant listed under the one before it: its designation base is blanked out.
TrmStringW MaskedMark(const TrmStringW& mark) {
    // Cuts at the last dash and keeps it: ABC.123-02 becomes seven spaces and -02, so the ending
    // keeps its character offset.
    const size_t dash = trm::View(mark).rfind(u'-');
    if (dash == std::u16string_view::npos)
        return mark;
    TrmStringW masked;
    for (size_t i = 0; i < dash; ++i)
        masked += u' ';
    masked += mark.GetString() + dash;
    return masked;
}

// The parts of a standard-part name that decide its group.
struct StandardName {
    TrmStringW kind, size, standard, rest;
};

StandardName SplitStandard(const TrmStringW& name) {
    StandardName split;
    SplitStandardDesignation(name, split.kind, split.size, split.standard, split.rest);
    return split;
}

bool SameStandard(const TrmStringW& a, const TrmStringW& b) {
    // The comparison has to return true and report order 0; a failed comparison counts as
    // different.
    INT order = 0;
    return CompareStandards(a, b, order) && order == 0;
}

// The state of one export, from settings to the last record. It owns its prepared lines and its
// record copy, and borrows the specification and the exporter, which must outlive it.
class ExportRun {
public:
    ExportRun(CSpecification& spec, ISpecificationExport* exporter) : m_spec(spec), m_exporter(exporter), m_cache(&spec) {}
    // The first prepared line can be the run's own record copy. The lines let go of their
    // references first, then the run gives up its own.
    ~ExportRun() {
        ReleaseLines(m_lines);
        if (m_line)
            m_line->Release();
    }
    bool Run();

private:
    void ReadSettings();
    INT DocumentKind() const;
    INT LastPass() const;
    bool Begin();
    bool End();
    void Pass(INT pass);
    void BreakGroupPage();
    void Partition(INT index, INT pass);
    INT PartitionKey(INT partitionId, INT index, INT pass) const;
    void PartitionHeading(INT partitionId, INT key);
    // Gives null past the end, so looking ahead from the last records needs no bounds check.
    IRecord* RowAt(size_t j) const { return j < m_rows.size() ? m_rows[j] : nullptr; }
    void Record(size_t j, INT partitionId, INT pass);
    CRecord* FreshLine();
    void LookAhead(IRecord* next, INT pos, const TrmStringW& mark);
    bool Grouped(CRecord* line, size_t j, INT partitionId, INT pass);
    bool DollarGroup(CRecord* line, size_t j, INT pass);
    bool StandardGroup(CRecord* line, size_t j, INT pass);
    void GroupMember(CRecord* line, const TrmStringW& heading, bool started, INT pass);
    void PlainRecord(CRecord* line, INT pass);
    void NumberingBreak(INT pos);
    void ExecutionHeading(INT pass);
    void SetHeading();
    void HeadingSpacing();
    INT Prepare(IRecord* record);
    INT PrepareOwn(CRecord* line);
    void EmitLines(INT pass);
    void EmitHeadingRecord(const TrmStringW& name, INT pass);
    void Heading(LPCWSTR text) { m_exporter->AddHeaderLine(text, m_nameKey, m_nameCaption); }
    void NewPageIfOpened(bool opened);
    INT SkipLines(INT count, INT force) { return m_exporter->SkipLines(m_edges, count, force); }

    CSpecification& m_spec;
    ISpecificationExport* m_exporter;
    ISpecificationStyle* m_style = nullptr;
    SpcStyleSettings m_settings;
    INT m_edges = 1;
    INT m_type = kSpcTypeSimple;
    INT m_kind = 0;
    INT m_lastPass = 0;
    TrmStringW m_nameKey, m_nameCaption, m_designation;
    SpcNumberingRule m_rule;
    TrmArray<CRecord*> m_lines;
    // The records of the partition being written, in its order.
    std::vector<IRecord*> m_rows;
    // The copy of the record being written, kept for the next one.
    CRecord* m_line = nullptr;
    SpcLineCache m_cache;

    // True at the start, after a page break for a group and after an execution or set heading: the
    // next partition then follows without blank lines.
    bool m_spacingSuppressed = true;
    bool m_inGroup = false;
    // Whether the next position follows on from this one; NumberingBreak sets it back to true once
    // used.
    bool m_continuous = true;
    // Set while writing one record and consumed by the next, whose position and designation base
    // are then blanked out.
    bool m_markPending = false;
    INT m_nextPosition = 0;
    // The common texts of the current group: '$' prefix and suffix, or kind and standard.
    TrmStringW m_prefix, m_suffix, m_standard;
    // The split of the record being written, when it is a standard part.
    StandardName m_split;
    // Execution numbers that occur in the records, collected once on the first execution heading.
    std::set<INT> m_executions;
    bool m_executionsKnown = false;
};

void ExportRun::ReadSettings() {
    m_style = m_spec.GetStyle();
    m_settings = ReadStyleSettings(m_style);
    m_settings.EmptyLinesBetweenPartitions = BoundedEmptyLines(m_settings.EmptyLinesBetweenPartitions);
    // The host's flavour overrides the style's own targets for zone and format.
    if (HostFlavour() & kFlavourTargetsInColumns) {
        m_settings.ZoneExportTarget = 2;
        m_settings.FormatExportTarget = 2;
    }
    m_edges = m_settings.SkipFirstAndLastLines;
}

// Also steers Partition: the kinds 2 and 4 have repeated records removed from their lists.
INT ExportRun::DocumentKind() const {
    if (m_type != kSpcTypeGroupB)
        return 0;
    return m_spec.GetExecutionCount() > 3 ? 4 : 2;
}

// Passes run from 0 to this number inclusive. Group A with three executions makes four passes, the
// common part and one per execution; group B with 23 makes three, for 0 to 9, 10 to 19 and 20 to
// 29.
INT ExportRun::LastPass() const {
    switch (m_type) {
    case kSpcTypeGroupA:
        return m_spec.GetExecutionCount();
    case kSpcTypeWiring:
        return 1;
    case kSpcTypeGroupB:
        return m_spec.GetExecutionCount() / 10;
    default:
        return 0;
    }
}

bool ExportRun::Begin() {
    m_type = m_spec.GetSpecificationType();
    m_kind = DocumentKind();
    SpcTitleField drawingName, designation;
    m_spec.GetTitleField(u"DrawingName", drawingName);
    m_spec.GetTitleField(u"Designation", designation);
    m_designation = designation.Value;
    // Has to precede BeginExport, because a sink may write the execution labels while it sets up
    // its first page.
    if (m_type == kSpcTypeGroupB) {
        m_exporter->SetExecutionGroup(&m_settings, 0);
        m_exporter->SetMaxExecution(std::max(m_spec.GetMaxExecution(), 0));
    }
    const INT begun = m_exporter->BeginExport(drawingName.Value, designation.Value, m_kind, nullptr);
    // A cancelled export ends without a message. It is tested before the sign, so it cannot fall
    // into the error branch.
    if (begun == kSpcExportCancelled)
        return false;
    if (begun < 0) {
        ShowSpcMessage(LoadModuleString(IDS_EXPORT_FAILED), kErrorMessageStyle);
        return false;
    }
    return true;
}

bool ExportRun::End() {
    const INT ended = m_exporter->EndExport();
    if (ended == kSpcExportCancelled)
        return false;
    // Results other than cancelled and failed count as a finished export.
    if (ended != kSpcExportFailed)
        return true;
    ShowSpcMessage(LoadModuleString(IDS_EXPORT_FAILED), kErrorMessageStyle);
    return false;
}

bool ExportRun::Run() {
    ReadSettings();
    TrmArray<TrmStringW> titleFields;
    // Asked before the exporter begins, so refusing here leaves nothing started. With the flavour
    // bit set the question is skipped and the list stays empty.
    if (!(HostFlavour() & kFlavourNoTitleFields) && !m_spec.ChooseTitleFields(titleFields, false))
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (!Begin())
        return false;
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_spec.ExportTitleFields(m_exporter, titleFields);
    m_lastPass = LastPass();
    // The headings go into the name column, so its key and caption are fetched once for the whole
    // run.
    m_nameKey = m_cache.Key(kSpcFieldName);
    m_nameCaption = m_cache.Caption(kSpcFieldName);
    SkipLines(1, 0);
    m_spacingSuppressed = true;
    for (INT pass = 0; pass <= m_lastPass; ++pass)
        Pass(pass);
    SetCursor(previous);
    return End();
}

void ExportRun::Pass(INT pass) {
    // The exporter learns the group before the page break, so a page opened by that break already
    // carries the new execution numbers.
    m_exporter->SetExecutionGroup(&m_settings, pass);
    if (m_type == kSpcTypeGroupB && pass > 0)
        BreakGroupPage();
    // Index -1 stands for the unclassified records, which appear in the first pass if the settings
    // ask for them.
    const INT first = pass == 0 && m_settings.ExportUnclassifiedItems ? -1 : 0;
    for (INT index = first; index < m_spec.GetPartitionCount(); ++index)
        Partition(index, pass);
    // This heading introduces the pass that follows, which is why it comes after the partitions.
    if (m_type == kSpcTypeGroupA)
        ExecutionHeading(pass);
    if (m_type == kSpcTypeWiring && pass == 0)
        SetHeading();
}

// A new group of ten executions starts on a page of its own; a table that grows without pages
// (its last line is the largest int) has no page to finish.
void ExportRun::BreakGroupPage() {
    m_spacingSuppressed = true;
    INT line = 0, last = 0;
    const INT firstUsable = m_edges ? 2 : 1;
    // A page on which nothing stands yet is used as it is, so no empty page arises.
    if (m_exporter->GetRowLimit() < 0 && m_exporter->GetLinePosition(&line, &last) == kSpcExportOk &&
        line > firstUsable && line <= last) {
        for (INT at = line; at <= last; ++at)
            m_exporter->NextLine();
    }
    SkipLines(1, 0);
}

INT ExportRun::PartitionKey(INT partitionId, INT index, INT pass) const {
    if (pass == 0 && index == -1)
        return -1;
    // For group A, pass 0 gives -1, the common part, and pass 1 gives execution 0. Wiring uses the
    // pass number itself, 0 or 1.
    return MakePartitionKey(partitionId, m_type == kSpcTypeWiring ? pass : pass - 1);
}

void ExportRun::Partition(INT index, INT pass) {
    const INT partitionId = index == -1 ? -1 : m_spec.GetPartitionId(index);
    const INT key = PartitionKey(partitionId, index, pass);
    SpcIdList list;
    m_spec.QueryRecordIds(list, 1, key);
    // These two kinds occur with group B alone.
    if (m_kind == 2 || m_kind == 4)
        m_spec.RemoveRepeatedRecords(list);
    // Pass 1 filters for executions 10 to 19, matching the ten count columns of its page.
    if (m_type == kSpcTypeGroupB)
        m_spec.FilterExecutionGroup(list, 10 * pass, 10 * pass + 9, true, false);
    // An empty partition writes neither heading nor spacing and leaves the spacing flag alone, so
    // the next partition with records is spaced correctly.
    if (list.GetSize() == 0)
        return;
    // With blank lines after records, one blank already stands above, so one fewer is added: three
    // requested lines become two.
    if (!m_spacingSuppressed)
        SkipLines(m_settings.EmptyLinesBetweenPartitions - (m_settings.OutputThroughLine ? 1 : 0), 0);
    m_spacingSuppressed = false;
    // Looked up in a loop of their own, whose misses overlap, not one at a time in the walk.
    m_rows.clear();
    for (INT j = 0; j < list.GetSize(); ++j)
        m_rows.push_back(m_spec.GetRecord(list.GetAt(j)));
    // The heading stays on the page of its first record.
    const INT firstLines = Prepare(m_rows[0]);
    // Counts the first record, the heading and the optional blanks: a record of two lines with
    // both options needs 2 + 1 + 1 + 1 = 5.
    m_exporter->ReserveLines(firstLines + 1 + (m_settings.SkipLineAfterPartitionName ? 1 : 0) +
                                 (m_settings.OutputThroughLine ? 1 : 0),
                             m_edges);
    if (m_settings.ShowPartitionNames && index != -1)
        PartitionHeading(partitionId, key);
    // Reset first, so that a partition without a rule does not inherit the one before it.
    m_rule = SpcNumberingRule();
    if (m_style)
        m_style->GetNumberingRule(partitionId, m_rule);
    // A group does not continue across partitions, even when the texts agree.
    m_inGroup = false;
    m_prefix.Empty();
    m_suffix.Empty();
    m_standard.Empty();
    for (size_t j = 0; j < m_rows.size(); ++j)
        Record(j, partitionId, pass);
}

void ExportRun::PartitionHeading(INT partitionId, INT key) {
    // For group B a page break set on the partition's common key counts too, because its passes
    // use other keys.
    const bool opened = m_spec.IsOpenedByKey(key) ||
                        (m_type == kSpcTypeGroupB && m_spec.IsOpenedByKey(MakePartitionKey(partitionId, -1)));
    NewPageIfOpened(opened);
    Heading(m_spec.GetPartitionName(partitionId));
    if (m_settings.SkipLineAfterPartitionName)
        SkipLines(1, 1);
}

void ExportRun::NewPageIfOpened(bool opened) {
    // At the top of a page the request is already met; starting another would leave an empty one.
    if (opened && !m_exporter->IsAtPageTop(m_edges))
        m_exporter->StartNewPage(m_edges);
}

// Used for its line count, so that the heading can be reserved together with the first record.
// Record prepares the lines again from its own copy.
INT ExportRun::Prepare(IRecord* record) {
    m_spec.PrepareRecordLines(m_exporter, record, m_lines, m_settings, &m_cache);
    return m_lines.GetSize();
}

// The lines of the run's own copy of a record, which becomes the first of them.
INT ExportRun::PrepareOwn(CRecord* line) {
    PrepareOwnLines(&m_spec, m_exporter, line, m_lines, m_settings, &m_cache);
    return m_lines.GetSize();
}

void ExportRun::EmitLines(INT pass) {
    for (INT i = 0; i < m_lines.GetSize(); ++i)
        EmitRecordLine(m_exporter, &m_spec, m_lines.GetAt(i), &m_settings, pass, nullptr, m_cache);
}

// Writes a group heading as a record with nothing but a name, so that it is wrapped and laid out
// like other records.
void ExportRun::EmitHeadingRecord(const TrmStringW& name, INT pass) {
    CRecord* heading = CreateSpcRecord();
    if (!heading)
        return;
    heading->SetField(kSpcFieldName, TRMVariant(name));
    // A separate array, because m_lines already holds the lines of the member that follows this
    // heading.
    TrmArray<CRecord*> lines;
    PrepareOwnLines(&m_spec, m_exporter, heading, lines, m_settings, &m_cache);
    // The prepared lines hold their own references, so the run can give up its reference here.
    heading->Release();
    for (INT i = 0; i < lines.GetSize(); ++i)
        EmitRecordLine(m_exporter, &m_spec, lines.GetAt(i), &m_settings, pass, nullptr, m_cache);
    ReleaseLines(lines);
}

// The lines of the record before are written by now; the first of them, the copy of that
// record, takes the next copy in its own storage unless someone else still holds it.
CRecord* ExportRun::FreshLine() {
    ReleaseLines(m_lines);
    // With the lines released, a count of 1 means that the run is the sole holder and may
    // overwrite the record.
    if (m_line && m_line->RefCount() == 1)
        return m_line;
    if (m_line)
        m_line->Release();
    m_line = CreateSpcRecord();
    return m_line;
}

void ExportRun::Record(size_t j, INT partitionId, INT pass) {
    IRecord* stored = m_rows[j];
    CRecord* line = stored ? FreshLine() : nullptr;
    // A record that is missing, or for which no copy could be made, is skipped.
    if (!line)
        return;
    // Memory asked for ahead: the object of the record after the next, the next one's fields
    // (read from its object, asked for a record ago) and, once they are here, its texts.
    if (const IRecord* later = RowAt(j + 2)) {
        __builtin_prefetch(later);
        __builtin_prefetch(reinterpret_cast<const char*>(later) + 64);
    }
    IRecord* next = RowAt(j + 1);
    CRecord* ahead = next ? AsModelRecord(next) : nullptr;
    if (ahead)
        ahead->PrefetchFields();
    // Works on a copy, since masking, grouping and wrapping change the fields and must not reach
    // the stored record.
    CopyLineRecord(&m_spec, line, stored);
    // Position and mark are read before masking, so the comparison with the next record uses the
    // true values. In a chain -01, -02, -03 the masked -02 can still mark -03 as a variant.
    const INT pos = IntField(line, kSpcFieldPosition);
    const TrmStringW mark = TextField(line, kSpcFieldMark);
    if (m_markPending) {
        line->SetField(kSpcFieldPosition, TRMVariant(0));
        if (trm::View(mark).find(u'-') != std::u16string_view::npos)
            line->SetField(kSpcFieldMark, TRMVariant(MaskedMark(mark)));
        m_markPending = false;
    }
    // Without a position there is no numbering to continue, and the last record has nothing to
    // compare with.
    if (pos != 0 && next)
        LookAhead(next, pos, mark);
    if (ahead)
        ahead->PrefetchTexts();
    const bool standards = m_settings.GroupByGost && partitionId == kSpcPartitionStandardProducts;
    m_split = standards ? SplitStandard(RemoveChar(TextField(line, kSpcFieldName), u'#')) : StandardName();
    // Grouped leaves the name untouched when it returns false, so the plain path writes the full
    // text.
    if (!(m_settings.GroupByGost && Grouped(line, j, partitionId, pass))) {
        PlainRecord(line, pass);
        NumberingBreak(pos);
        m_prefix = m_split.kind;
        m_standard = m_split.standard;
    }
}

void ExportRun::LookAhead(IRecord* next, INT pos, const TrmStringW& mark) {
    // Read in place: the next record is copied whole once it is written.
    TRMVariant positionScratch, markScratch;
    const TRMVariant* nextPosition = LineFieldValue(next, kSpcFieldPosition, positionScratch);
    const TRMVariant* nextMarkValue = LineFieldValue(next, kSpcFieldMark, markScratch);
    // If either field is missing, the earlier look-ahead results stay in force.
    if (!nextPosition || !nextMarkValue)
        return;
    m_nextPosition = nextPosition->ToInt();
    if (m_nextPosition == pos && pos > 0) {
        // A variant of the same part: ABC.123-02 after ABC.123-01.
        const TrmStringW nextMark = nextMarkValue->ToText();
        const size_t dash = trm::View(nextMark).find(u'-');
        if (dash != std::u16string_view::npos && dash > 0 &&
            trm::View(mark).substr(0, dash + 1) == trm::View(nextMark).substr(0, dash + 1)) {
            // Variants share a position, which is no break in the numbering.
            m_continuous = true;
            m_markPending = true;
        }
        return;
    }
    // No break is looked for when the option is off or a position is missing. Otherwise, with a
    // continuous count of 1 and a step of 5, position 10 expects 15; with another count it expects
    // 11.
    if (m_settings.SkipLineOnNumberingBreak == 0 || pos <= 0 || m_nextPosition <= 0)
        m_continuous = true;
    else if (m_rule.continuousCount == 1)
        m_continuous = pos + m_rule.increaseBy == m_nextPosition;
    else
        m_continuous = pos + 1 == m_nextPosition;
}

// The '$' grouping is tried first and applies in any partition; grouping by standard is limited to
// standard products.
bool ExportRun::Grouped(CRecord* line, size_t j, INT partitionId, INT pass) {
    if (DollarGroup(line, j, pass))
        return true;
    return partitionId == kSpcPartitionStandardProducts && StandardGroup(line, j, pass);
}

bool ExportRun::DollarGroup(CRecord* line, size_t j, INT pass) {
    TrmStringW prefix, variable, suffix;
    if (!SplitGroupName(RemoveChar(TextField(line, kSpcFieldName), u'#'), prefix, variable, suffix))
        return false;
    bool started = false;
    // With the same common texts as before, the record joins the running group. Otherwise a group
    // starts if the next record shares both texts, so a single record gets no heading of its own.
    if (prefix != m_prefix || suffix != m_suffix) {
        IRecord* next = RowAt(j + 1);
        TrmStringW nextPrefix, nextVariable, nextSuffix;
        if (!next || !SplitGroupName(TextField(next, kSpcFieldName), nextPrefix, nextVariable, nextSuffix) ||
            nextPrefix != prefix || nextSuffix != suffix)
            return false;
        started = true;
    }
    // The common texts move to the heading; the member keeps the part that varies.
    line->SetField(kSpcFieldName, TRMVariant(variable));
    TrmStringW heading(prefix);
    heading += u' ';
    heading += suffix.GetString();
    GroupMember(line, heading, started, pass);
    m_prefix = prefix;
    m_suffix = suffix;
    return true;
}

bool ExportRun::StandardGroup(CRecord* line, size_t j, INT pass) {
    const StandardName& split = m_split;
    // Text left over after the split would be lost in a group, so such a name stays whole, as does
    // one without a kind.
    if (!split.rest.IsEmpty() || split.kind.IsEmpty())
        return false;
    bool started = false;
    // As with '$' names, a new group needs a following record of the same kind and standard, with
    // nothing left over.
    if (split.kind != m_prefix || !SameStandard(split.standard, m_standard)) {
        IRecord* next = RowAt(j + 1);
        const StandardName nextSplit = next ? SplitStandard(TextField(next, kSpcFieldName)) : StandardName();
        if (!next || nextSplit.kind != split.kind || !nextSplit.rest.IsEmpty() ||
            !SameStandard(split.standard, nextSplit.standard))
            return false;
        started = true;
    }
    // A size of digits alone means little without its kind.
    const TrmStringW size = IsDigitsOrSpaces(split.size) ? Joined(split.kind, split.size) : split.size;
    // With the kind Pin, a size of 20 is written as Pin 20, while a size of M10 stays as it is.
    line->SetField(kSpcFieldName, TRMVariant(size));
    GroupMember(line, Joined(split.kind, split.standard), started, pass);
    m_prefix = split.kind;
    m_standard = split.standard;
    return true;
}

// One member of a group; the first one writes the group heading, and so does any member that
// opens a page.
void ExportRun::GroupMember(CRecord* line, const TrmStringW& heading, bool started, INT pass) {
    if (started) {
        // Separates two groups that follow each other directly; with blank lines after records the
        // gap is already there.
        if (m_inGroup && !m_settings.OutputThroughLine && m_settings.SkipLineAfterGroup)
            SkipLines(1, 0);
        m_inGroup = true;
    }
    const INT lines = PrepareOwn(line);
    // The heading is reserved with its first member, so that it does not end up alone at the foot
    // of a page.
    m_exporter->ReserveLines(lines + (started ? 1 : 0), m_edges);
    // Checked after the reservation, which may have moved to a new page; the heading is then
    // repeated there.
    if (started || m_exporter->IsAtPageTop(m_edges)) {
        EmitHeadingRecord(heading, pass);
        if (m_settings.OutputThroughLine)
            SkipLines(1, 1);
    }
    EmitLines(pass);
    if (m_settings.OutputThroughLine)
        SkipLines(1, 0);
}

void ExportRun::PlainRecord(CRecord* line, INT pass) {
    // The blank line that closes a group is written by the first plain record after it, so a group
    // at the end of a partition adds none.
    if (m_inGroup && !m_settings.OutputThroughLine && m_settings.SkipLineAfterGroup)
        SkipLines(1, 0);
    m_inGroup = false;
    // Read before the line becomes the first output line, which footnotes and wrapping change.
    const bool named = m_settings.OutputThroughLine &&
                       (!TextField(line, kSpcFieldName).IsEmpty() || !TextField(line, kSpcFieldMark).IsEmpty());
    const INT lines = PrepareOwn(line);
    m_exporter->ReserveLines(lines, m_edges);
    EmitLines(pass);
    if (!m_settings.OutputThroughLine)
        return;
    // A single line with neither name nor mark is followed directly by the next record.
    if (lines >= 2 || named)
        SkipLines(1, 0);
}

void ExportRun::NumberingBreak(INT pos) {
    if (!m_continuous && m_settings.SkipLineOnNumberingBreak != 0 && !m_settings.OutputThroughLine) {
        // The setting -1 asks for as many blank lines as there are missing positions; other
        // nonzero values give one.
        if (m_settings.SkipLineOnNumberingBreak == -1) {
            // A step of zero would make every position a break of unknown size.
            const INT step = m_rule.increaseBy > 0 ? m_rule.increaseBy : 1;
            // From 10 to 25 in steps of 5 the numbers 15 and 20 are missing: 15 / 5 - 1 = 2 blank
            // lines. A next position that is lower or nearer than a step gives less than 1 and
            // adds nothing.
            const INT missing = (m_nextPosition - pos) / step - 1;
            if (missing >= 1)
                SkipLines(missing, 1);
        } else {
            SkipLines(1, 1);
        }
    }
    m_continuous = true;
}

void ExportRun::HeadingSpacing() {
    if (m_spacingSuppressed)
        return;
    // The requested blanks are split into two calls: three lines become two and then one, or one
    // and one when a blank already follows the records.
    SkipLines(m_settings.EmptyLinesBetweenPartitions - 1 - (m_settings.OutputThroughLine ? 1 : 0), 0);
    SkipLines(1, 0);
}

void ExportRun::ExecutionHeading(INT pass) {
    if (!m_executionsKnown) {
        // A flag of its own, because an empty set is also a valid result and should not cause
        // another scan.
        m_executionsKnown = true;
        TRMVariant value;
        for (TrmPosition at = m_spec.GetFirstRecordPosition(); at;) {
            IRecord* record = nullptr;
            m_spec.GetNextRecord(at, record);
            if (record && record->GetField(kSpcFieldPerformance, value) && value.GetType() == TRMVT_INT && value.ToInt() >= 0)
                m_executions.insert(value.ToInt());
        }
    }
    // The last pass has no pass after it to introduce.
    if (m_executions.empty() || pass >= m_lastPass)
        return;
    HeadingSpacing();
    // Pass 0 reserves one line more for the heading of the alternating data, which stands above
    // the first execution's heading.
    m_exporter->ReserveLines((pass == 0 ? 3 : 2) + (m_settings.SkipLineAfterPartitionName ? 1 : 0), m_edges);
    if (pass == 0) {
        const TrmStringW alternating = LoadModuleString(IDS_EXPORT_ALTERNATING);
        NewPageIfOpened(m_spec.IsOpenedByName(alternating));
        Heading(alternating);
        if (m_settings.SkipLineAfterPartitionName)
            SkipLines(1, 1);
    }
    // The heading of the next pass: pass k lists Performance k - 1 under the execution at
    // index k - 1, which agrees when executions are numbered from 0 without gaps.
    SpcExecution execution;
    m_spec.GetExecution(pass, execution);
    // An execution that no record names gets no heading.
    if (m_executions.count(execution.number)) {
        TrmStringW suffix;
        // Execution 0 keeps the bare designation, 3 adds -03 and 12 adds -12.
        if (execution.number > 0)
            suffix.Format(execution.number < 10 ? u"-0%i" : u"-%i", execution.number);
        TrmStringW text(m_designation);
        text += suffix.GetString();
        if (text.GetLength() > kMaxHeadingLength)
            text = TrmStringW(text.GetString(), kMaxHeadingLength);
        // The key of a whole execution has its number in the high half and 0xFFFF in the low half:
        // execution 2 gives 0x2FFFF.
        NewPageIfOpened(m_spec.IsOpenedByKey(static_cast<INT>((static_cast<UINT>(execution.number) << 16) | 0xFFFF)));
        Heading(text);
        if (execution.letter) {
            TrmStringW litera = LoadModuleString(IDS_EXPORT_LITERA);
            litera += u" \"";
            litera += execution.letter;
            litera += u"\"";
            m_exporter->SetCell(m_nameKey, m_nameCaption, litera, kSpcAlignCentred);
            SkipLines(1, 1);
        }
        if (m_settings.SkipLineAfterPartitionName)
            SkipLines(1, 1);
    }
    m_spacingSuppressed = true;
}

// Stands between the two wiring passes; the second pass lists the records under this heading.
void ExportRun::SetHeading() {
    HeadingSpacing();
    // Built like the key of a whole execution, here with number 1, which is also the number the
    // second wiring pass uses for its partitions.
    NewPageIfOpened(m_spec.IsOpenedByKey(0x1FFFF));
    Heading(LoadModuleString(IDS_EXPORT_SET));
    const TrmStringW reference = m_style ? m_style->GetReferenceText() : TrmStringW();
    if (!reference.IsEmpty())
        Heading(reference);
    if (m_settings.SkipLineAfterPartitionName)
        SkipLines(1, 1);
    m_spacingSuppressed = true;
}

}  // namespace

bool CSpecification::ExportTo(ISpecificationExport* exporter) {
    if (!exporter)
        return false;
    // Queries are released at the end only if this call took the hold, so a hold that a caller
    // already has stays in place.
    const bool held = HoldQueries();
    ExportRun run(*this, exporter);
    // False covers a refused title question, a cancelled export and a failed one alike.
    const bool done = run.Run();
    if (held)
        ReleaseQueries();
    return done;
}
