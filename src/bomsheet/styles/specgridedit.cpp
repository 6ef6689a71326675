// Cell editing in the specification grid: which cells open which editor, how an edited text
// reaches the record (positions, performances, Group type B counts, leader items), Boolean
// cells switched by a click, and the value lists of names and designations.
#include "specgrid.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/positionnumber.h"
#include "specification/spcleaders.h"
#include "specification/spcquantities.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/projectlink.h"
#include "trmspecification/spcservices.h"
#include "win/files.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/window.h"

namespace {

constexpr LPCWSTR kValueListSection = u"Specification";
// Values that GetFieldKind reports. FinalKindCheck opens a cell for 0 and for 4; kind 4 can also
// lead to the editor that keeps the '#' sections of a name.
constexpr INT kKindNotEditable = 1;
constexpr INT kKindHashName = 4;
constexpr INT kDocumentationPartition = 0;

// The caller picks what a missing record or field reads as. Searches that compare with -1 pass -2,
// so that a missing value does not match.
INT IntField(IRecord* record, INT field, INT absent) {
    TRMVariant value;
    return record && record->GetField(field, value) ? value.ToInt() : absent;
}

TrmStringW TextField(IRecord* record, INT field) {
    TRMVariant value;
    return record && record->GetField(field, value) ? value.ToText() : TrmStringW();
}

// Turns the performance list's text back into a number: the base performance's label gives -1 and
// "03" gives 3.
INT PerformanceFromText(LPCWSTR text) {
    return LoadModuleString(IDS_GRID_BASE_PERFORMANCE) == TrmStringW(text) ? -1 : _wtoi(text);
}

void Message(UINT id) {
    ShowSpcMessage(LoadModuleString(id), MB_ICONEXCLAMATION);
}

// A refusal that names what was typed.
void MessageNaming(UINT id, const TrmStringW& typed) {
    TrmStringW message;
    message.Format(LoadModuleString(id).GetString(), typed.GetString());
    ShowSpcMessage(message, MB_ICONEXCLAMATION);
}

// The number a cell's text holds ("," as the decimal point), or nothing for a text that is none.
std::optional<double> CellNumber(const TrmStringW& text) {
    return ReadSpecNumber(text);
}

// An empty cell clears the count; a typed one is a number from 0 up, whole where `whole`.
bool CountTaken(const TrmStringW& text, bool whole) {
    TrmStringW trimmed(text);
    trimmed.Trim(u" ");
    if (trimmed.IsEmpty())
        return true;
    // With the comma as decimal point "2,5" is a fair count for a record, but is refused where a
    // whole number is wanted, because its floor is 2.
    const std::optional<double> count = CellNumber(text);
    return count && CountWithinBounds(*count) && (!whole || *count == std::floor(*count));
}

// The 16 names of documents offered when the platform's names file cannot be read.
constexpr LPCWSTR kDocumentNames[] = {
    u"Ведомость держателей подлинников", u"Ведомость покупных изделий",
    u"Ведомость разрешения применения покупных изделий", u"Ведомость спецификаций",
    u"Ведомость ссылочных документов", u"Габаритный чертеж", u"Инструкция", u"Монтажный чертеж",
    u"Ремонтные документы", u"Сборочный чертеж", u"Схема", u"Теоретический чертеж", u"Технические условия",
    u"Упаковочный чертеж", u"Чертеж общего вида", u"Электромонтажный чертеж"};
// Built like the keys in BeforeEditByType, "Name" followed by the partition's name, so the list
// registered here is the one offered for that partition.
constexpr LPCWSTR kDocumentNamesKey = u"NameДокументация";

// False means the file could not be opened, and the caller then uses the built-in names. A file
// that opens but holds no lines returns true with an empty list. A missing path becomes an empty
// one, which does not open.
bool ReadNamesFile(std::vector<TrmStringW>& names) {
    LPCWSTR path = gpTmContext->getPlatformText(42);
    std::ifstream file(path ? trm::ToPosixPath(trm::View(path)) : std::string());
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        // At most 255 bytes are kept, so the converted line and its terminator fit the 256
        // characters below; the conversion makes no more characters than there are bytes.
        line.resize(std::min<std::size_t>(line.size(), 255));
        WCHAR wide[256] = {};
        MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, wide, 256);
        names.emplace_back(wide);
    }
    return true;
}

}  // namespace

// Offers the names from the platform's file, or the built-in ones, in the value list of the
// Documentation partition. ApplyCommon does not add names typed under that partition.
void CSpecificationTable::RegisterDocumentNames() {
    if (!gpTmContext)
        return;
    std::vector<TrmStringW> names;
    if (!ReadNamesFile(names))
        names.assign(std::begin(kDocumentNames), std::end(kDocumentNames));
    for (const TrmStringW& name : names)
        gpTmContext->writeValueList(kValueListSection, kDocumentNamesKey, name, 1, static_cast<INT>(names.size()));
}

// Answers in the reactor's terms, where 0 allows the edit: only the name of a record that came
// from an object may be edited, and other cases give -2.
INT CSpecificationTable::CanEditStandardName(IRecord* record, INT fieldId) {
    return fieldId == kSpcFieldName && (IntField(record, kSpcFieldFlags, 0) & kSpcRecordFromObject) ? 0 : -2;
}

// ---------------------------------------------------------------------------------------------
// Before an edit

int CSpecificationTable::BeforeEdit(int row, int column) {
    // The image column and rows without a record are not edited; 0 tells the caller that no editor
    // opens.
    IRecord* record = column == 0 ? nullptr : RowRecord(row);
    if (!record)
        return 0;
    const INT fieldId = GetColumnField(column);
    if (m_nViewMode == kViewLeader && fieldId == kGridHideColumn)
        return 0;
    // When leaders supply the counts, ApplyLeaderCount has the record's count summed from their
    // items. A record that leaders refer to therefore keeps its count cell closed.
    if (m_bLeaderCounts && fieldId == kSpcFieldCount && m_pSpecification->CountRecordRefs(record->GetId(), true) > 0)
        return 0;
    // Execution columns of Group type B are known by their caption, so they are handled before any
    // test that relies on the field id.
    if (m_nViewMode == kSpcTypeGroupB && ExecutionOfCaption(column) >= 0) {
        if (!BeforeEditGroupCount(record, column))
            return 0;
        SetInPlaceEdit(column, &m_textEdit);
        return CTableCtrl::BeforeEdit(row, column);
    }
    // The leader's count belongs to a leader item and not to a specification field, so it skips
    // the type and kind checks.
    if (fieldId == kGridLeaderCountColumn)
        return CTableCtrl::BeforeEdit(row, column);
    return BeforeEditByType(row, column, record, fieldId);
}

// A count needs a record that can be told apart: a position of 0 is refused, and so is a record
// with neither name nor mark. One of the two texts is enough, and a missing position reads as -1
// and passes.
bool CSpecificationTable::BeforeEditGroupCount(IRecord* record, int) {
    if (IntField(record, kSpcFieldPosition, -1) == 0) {
        Message(IDS_GRID_SET_POSITION_BEFORE);
        return false;
    }
    if (TextField(record, kSpcFieldName).IsEmpty() && TextField(record, kSpcFieldMark).IsEmpty()) {
        Message(IDS_GRID_SET_NAME_BEFORE);
        return false;
    }
    return true;
}

// Runs through the cases in order, and the first that fits decides: it picks the column's editor
// and opens it, or returns 0 to keep the cell closed. What fits no case ends in FinalKindCheck.
int CSpecificationTable::BeforeEditByType(int row, int column, IRecord* record, INT fieldId) {
    TRMVariant value;
    INT type = 0;
    // The stored value's own type goes first; the field's declared type is used only when the
    // record has no value yet.
    if (record->GetField(fieldId, value))
        type = value.GetType();
    else
        m_pSpecification->GetFieldType(fieldId, type);
    // Boolean cells have no editor; ClickCell switches them.
    if (type == TRMVT_BOOL)
        return 0;
    // The plain text editor is the starting choice, and the branches below replace it where they
    // need a list or the name editor.
    if (type == TRMVT_INT || type == TRMVT_DOUBLE || type == TRMVT_TEXT)
        SetInPlaceEdit(column, &m_textEdit);
    // A zone cell opens at once when zones are not filled automatically, or in the drafting
    // variant. Otherwise it goes on through the general checks.
    if (fieldId == kSpcFieldZone &&
        (!StyleSettingsOf(m_pSpecification).AutofillZone || PlatformFlagsWord() == 0x400000))
        return CTableCtrl::BeforeEdit(row, column);
    INT kind = 0;
    m_pSpecification->GetFieldKind(fieldId, kind);
    if (kind == kKindHashName && EditablePositionOrName(record, fieldId)) {
        SetInPlaceEdit(column, &m_nameEdit);
        return CTableCtrl::BeforeEdit(row, column);
    }
    if (fieldId == kSpcFieldFile) {
        // OnLinkFile works on the selected row, so this cell is selected first. The linking is the
        // whole edit, hence the 0.
        SelectItem(row, column);
        OnLinkFile();
        return 0;
    }
    const bool leader = m_nViewMode == kViewLeader;
    if (leader && fieldId == kSpcFieldPerformance) {
        // A leader's performance is offered only once its record has a partition; -1 stands for
        // none.
        if (IntField(record, kSpcFieldPartition, -1) == -1) {
            Message(IDS_GRID_SELECT_PARTITION_BEFORE);
            return 0;
        }
        TrmArray<TrmStringW> list;
        // The base performance is a choice in the two group types alone; elsewhere the list holds
        // just the executions.
        const INT type2 = m_pSpecification->GetSpecificationType();
        if (type2 == kSpcTypeGroupA || type2 == kSpcTypeGroupB)
            list.Add(LoadModuleString(IDS_GRID_BASE_PERFORMANCE));
        for (INT index = 0; index < m_pSpecification->GetExecutionCount(); ++index) {
            SpcExecution execution;
            m_pSpecification->GetExecution(index, execution);
            TrmStringW text;
            // Two digits, so execution 3 is listed as "03"; PerformanceFromText reads it back as
            // 3.
            text.Format(u"%02d", execution.number);
            list.Add(text);
        }
        m_listEdit.SetValueList(list);
        SetInPlaceEdit(column, &m_listEdit);
        return CTableCtrl::BeforeEdit(row, column);
    }
    if (fieldId == kSpcFieldName || fieldId == kSpcFieldMark) {
        TrmArray<TrmStringW> list;
        // The key is the field's word plus the partition's name. ApplyCommon writes under the same
        // key, and the two must stay alike or typed values would not be offered again.
        TrmStringW key = fieldId == kSpcFieldName ? u"Name" : u"Symbol";
        key += ValueListPartition(record);
        if (gpTmContext)
            gpTmContext->readValueList(kValueListSection, key, list);
        m_valueListEdit.SetValueList(list);
        SetInPlaceEdit(column, &m_valueListEdit);
        // Unlike the other lists, this one still passes the final check, which closes the name of
        // a record with a linked file.
        return FinalKindCheck(row, column, record, fieldId);
    }
    if (leader && fieldId == kSpcFieldPartition) {
        TrmArray<TrmStringW> list;
        for (INT index = 0; index < m_pSpecification->GetPartitionCount(); ++index) {
            const INT partition = m_pSpecification->GetPartitionId(index);
            // Partitions without numbering are left out of the leader's list. The choice is a
            // name, which SetFieldText turns back into an id.
            if (m_pSpecification->IsPartitionNumbered(partition))
                list.Add(m_pSpecification->GetPartitionName(partition));
        }
        m_listEdit.SetValueList(list);
        SetInPlaceEdit(column, &m_listEdit);
        return CTableCtrl::BeforeEdit(row, column);
    }
    // Two texts stand for a flag: SetFieldText stores 0 for the first and 1 for anything else.
    if (leader && fieldId == kSpcFieldAdditionalPartition) {
        TrmArray<TrmStringW> list;
        list.Add(LoadModuleString(IDS_GRID_BASE_PERFORMANCE));
        list.Add(LoadModuleString(IDS_GRID_ADDITIONAL));
        m_listEdit.SetValueList(list);
        SetInPlaceEdit(column, &m_listEdit);
        return CTableCtrl::BeforeEdit(row, column);
    }
    return FinalKindCheck(row, column, record, fieldId);
}

// A linked record's name is edited with its '#' sections kept; the reactor, when there is one,
// decides for the drawing's standard parts.
bool CSpecificationTable::EditablePositionOrName(IRecord* record, INT fieldId) {
    // Without a reactor nobody can look into the drawing, so being linked is enough for the
    // special name editor.
    if (!m_pReactor)
        return m_pSpecification->IsRecordLinked(record->GetId());
    TrmArray<TrmStringW> list;
    // The reactor may look into the drawing; that can take a while.
    const HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    INT answer = m_pReactor->CheckNameEdit(record, fieldId, list);
    SetCursor(cursor);
    // An answer of -1 leaves the decision to the grid's own rule for names of records that came
    // from an object.
    if (answer == -1)
        answer = CanEditStandardName(record, fieldId);
    return answer == 0;
}

int CSpecificationTable::FinalKindCheck(int row, int column, IRecord* record, INT fieldId) {
    INT kind = 0;
    m_pSpecification->GetFieldKind(fieldId, kind);
    // A position of -1 closes the cell. A missing one reads as 0 here and stays open, so a first
    // number can be typed.
    if (fieldId == kSpcFieldPosition && IntField(record, kSpcFieldPosition, 0) == -1)
        kind = kKindNotEditable;
    // While a file is linked, the record's name and mass are not typed by hand; OnBreakFileLink
    // empties the path and lifts this.
    if ((fieldId == kSpcFieldName || fieldId == kSpcFieldMass) && !TextField(record, kSpcFieldFile).IsEmpty())
        kind = kKindNotEditable;
    return kind == 0 || kind == kKindHashName ? CTableCtrl::BeforeEdit(row, column) : 0;
}

// Gives the partition's part of a value list key, with the label for unclassified records when
// there is none. Reading and writing the lists both go through it.
TrmStringW CSpecificationTable::ValueListPartition(IRecord* record) {
    const INT partition = IntField(record, kSpcFieldPartition, -1);
    return partition < 0 ? LoadModuleString(IDS_STYLE_UNCLASSIFIED) : m_pSpecification->GetPartitionName(partition);
}

// ---------------------------------------------------------------------------------------------
// After an edit

void CSpecificationTable::RestoreCell(int row, int column, IRecord* record, INT fieldId) {
    // Undoes a refused edit by putting the record's text back into the one cell. It works because
    // the refusals come before the record is changed.
    TrmStringW text;
    GetFieldText(m_pSpecification, record, fieldId, text);
    SetItemText(row, column, text);
}

// What the text typed into a number's cell gives its field (the leader's count column has checks
// of its own below).
SpcTypedValue CSpecificationTable::ReadTypedNumber(INT fieldId, const TrmStringW& text) const {
    // The leader's count column has no field, so it is read as a fractional number. "2,5"
    // therefore passes here and is refused later by the whole-number test, which has its own
    // message.
    INT type = TRMVT_DOUBLE;
    if (fieldId != kGridLeaderCountColumn)
        m_pSpecification->GetFieldType(fieldId, type);
    return ReadFieldValueText(type, m_pSpecification->GetFieldName(fieldId), text);
}

// The columns whose text is stored as a number. Partitions and additional partitions are
// chosen by name, positions and executions have checks of their own.
bool CSpecificationTable::TakesNumber(INT fieldId) const {
    if (fieldId == kGridLeaderCountColumn)
        return m_nViewMode == kViewLeader;
    if (fieldId < 0 || fieldId >= kGridHideColumn || fieldId == kSpcFieldPartition || fieldId == kSpcFieldPosition ||
        fieldId == kSpcFieldPerformance || fieldId == kSpcFieldAdditionalPartition)
        return false;
    INT type = TRMVT_TEXT;
    m_pSpecification->GetFieldType(fieldId, type);
    return type == TRMVT_INT || type == TRMVT_DOUBLE;
}

// The cell already shows the typed text while the record still holds the old value, so a refusal
// only has to rebuild the row. After the checks the edit goes one of four ways: to another record,
// to the leader item, to the Group type B records, or to the common store.
void CSpecificationTable::AfterEdit(int row, int column) {
    if (!m_pSpecification || column < 0 || column >= CountColumns())
        return;
    // Not constant, because RebindLeaderItem may put another record's id here.
    INT recordId = static_cast<INT>(GetItemData(row));
    const INT fieldId = GetColumnField(column);
    const TrmStringW text(GetItemText(row, column).GetString());
    // Text typed into a number's cell is refused, as is a fraction or a number past 32 bits in an
    // Integer field: the cell shows its value again.
    if (const SpcTypedValue typed = TakesNumber(fieldId) ? ReadTypedNumber(fieldId, text) : TakenAsTyped(); !typed.taken) {
        ShowSpcMessage(typed.refusal, MB_ICONEXCLAMATION);
        UpdateRow(row);
        return;
    }
    // A count below 0 or past what the records hold is refused as well (a Group type B
    // execution's column holds its count); a leader's is whole.
    const bool leaderCount = m_nViewMode == kViewLeader && fieldId == kGridLeaderCountColumn;
    const bool executionCount = m_nViewMode == kSpcTypeGroupB && ExecutionOfCaption(column) >= 0;
    if ((fieldId == kSpcFieldCount || leaderCount || executionCount) && !CountTaken(text, leaderCount)) {
        MessageNaming(leaderCount ? IDS_GRID_BAD_WHOLE_COUNT : IDS_GRID_BAD_COUNT, text);
        UpdateRow(row);
        return;
    }
    // A mass that was typed is marked as such in the record's flags, keeping the other bits. The
    // mark is written only if it is not there yet.
    if (IRecord* massRecord = fieldId == kSpcFieldMass ? m_pSpecification->GetRecord(recordId) : nullptr) {
        const INT flags = IntField(massRecord, kSpcFieldFlags, 0);
        if (!(flags & kSpcRecordMassByHand))
            massRecord->SetField(kSpcFieldFlags, TRMVariant(flags | kSpcRecordMassByHand));
    }
    // A nonzero answer means the edit is finished. The row then takes the id that came back, which
    // can be another record's, before it is rebuilt.
    if (RebindLeaderItem(recordId, fieldId, text, row)) {
        SetItemData(row, static_cast<DWORD_PTR>(recordId));
        UpdateRow(row);
        return;
    }
    IRecord* record = m_pSpecification->GetRecord(recordId);
    if (!record)
        return;
    if (m_nViewMode == kViewLeader && fieldId == kGridLeaderCountColumn) {
        ApplyLeaderCount(row, column);
        return;
    }
    // Collects the records whose leaders need synchronising: the edited one here, and in
    // ApplyPosition those that move with it.
    SpcIdList changed;
    changed.Add(recordId);
    if (fieldId == kSpcFieldPosition && !ApplyPosition(row, column, record, changed))
        return;
    if (fieldId == kSpcFieldPerformance && !ApplyPerformance(row, column, record))
        return;
    // In Group type B a row stands for several records, so most fields go to all of them. Position
    // and performance have been checked above and go on to ApplyCommon.
    if (m_nViewMode == kSpcTypeGroupB && fieldId != kSpcFieldPosition && fieldId != kSpcFieldPerformance) {
        ApplyGroupEdit(row, column, record, fieldId);
        return;
    }
    ApplyCommon(row, column, record, fieldId, changed);
}

bool CSpecificationTable::ApplyLeaderCount(int row, int column) {
    SpcRecordContent content;
    const INT item = GetRowLeaderItem(row);
    if (!LeaderContent(content) || item < 0 || item >= content.Items.GetSize())
        return false;
    // An emptied cell holds no number and is stored as 0. AfterEdit has already refused fractions
    // and values out of bounds.
    content.Items.ElementAt(item).Count =
        static_cast<INT>(CellNumber(TrmStringW(GetItemText(row, column).GetString())).value_or(0));
    m_pSpecification->SetRecordContent(content);
    // Summed after the content is stored, so that the record's total includes the count just
    // typed.
    if (m_bLeaderCounts)
        m_pSpecification->SumItemCounts(content.Items.ElementAt(item).RecordId);
    UpdateRow(row);
    return true;
}

bool CSpecificationTable::ApplyPosition(int row, int column, IRecord* record, SpcIdList& changed) {
    const TrmStringW typed(GetItemText(row, column).GetString());
    const INT old = IntField(record, kSpcFieldPosition, -1);
    // A blank cell is no number: the editor asks for a positive one, as it does for 0.
    const bool blank = TrmStringW(typed).Trim(u" \t").IsEmpty();
    // A blank is turned into 0 on purpose, so that it meets the test for a positive number below
    // and gets that message instead of the one for unreadable text.
    const std::optional<INT> read = blank ? std::optional<INT>(0) : ReadPositionNumber(typed);
    if (!read) {
        ShowSpcMessage(PositionRefusal(typed, PositionDoor::FromOne), MB_ICONEXCLAMATION);
        RestoreCell(row, column, record, kSpcFieldPosition);
        return false;
    }
    const INT number = *read;
    if (number <= 0) {
        Message(IDS_GRID_POSITIVE_POSITION);
        RestoreCell(row, column, record, kSpcFieldPosition);
        return false;
    }
    if (old == number || old == -1)
        return true;
    // A number held by another record is refused. Records that share the old position cannot trip
    // this, as the new number differs from the old one here.
    for (TrmPosition pos = m_pSpecification->GetFirstRecordPosition(); pos;) {
        IRecord* other = nullptr;
        m_pSpecification->GetNextRecord(pos, other);
        if (other && other != record && IntField(other, kSpcFieldPosition, -1) == number) {
            Message(IDS_GRID_POSITION_EXISTS);
            RestoreCell(row, column, record, kSpcFieldPosition);
            return false;
        }
    }
    // Records not numbered yet all hold 0, so 0 is not a shared position. Going from 0 to 5 must
    // move this record alone.
    if (old == 0)
        return true;
    // A position shared by several records (its performances) moves as one.
    for (TrmPosition pos = m_pSpecification->GetFirstRecordPosition(); pos;) {
        IRecord* other = nullptr;
        m_pSpecification->GetNextRecord(pos, other);
        if (!other || IntField(other, kSpcFieldPosition, -1) != old)
            continue;
        // Changing 7 to 12 gives 12 to each record that held 7, the edited one included. The
        // others join the changed list so that their leaders follow.
        other->SetField(kSpcFieldPosition, TRMVariant(number));
        if (other != record)
            changed.Add(other->GetId());
    }
    // The other rows showing moved records are rebuilt here. The edited row is skipped because
    // ApplyCommon rebuilds it after storing the text.
    for (int shown = 0; shown < GetItemCount(); ++shown) {
        for (INT i = 0; i < changed.GetSize(); ++i) {
            if (static_cast<INT>(GetItemData(shown)) == changed.ElementAt(i) && shown != row)
                UpdateRow(shown);
        }
    }
    return true;
}

// Checks the typed execution against the records at the same position and returns true when the
// text may be stored; the storing itself is left to ApplyCommon. Each refusal restores the cell.
bool CSpecificationTable::ApplyPerformance(int row, int column, IRecord* record) {
    const INT performance = PerformanceFromText(GetItemText(row, column));
    const INT position = IntField(record, kSpcFieldPosition, -1);
    // The base performance, -1, needs no execution of its own; any other number must exist in the
    // specification.
    if (performance >= 0 && m_pSpecification->FindExecution(performance) < 0) {
        Message(IDS_GRID_PERFORMANCE_NOT_FOUND);
        RestoreCell(row, column, record, kSpcFieldPerformance);
        return false;
    }
    SpcIdList samePosition;
    for (TrmPosition pos = m_pSpecification->GetFirstRecordPosition(); pos;) {
        IRecord* other = nullptr;
        m_pSpecification->GetNextRecord(pos, other);
        // A record without a position reads as -2 here and the edited one as -1, so records that
        // merely lack a position are not taken for companions.
        if (!other || other == record || IntField(other, kSpcFieldPosition, -2) != position)
            continue;
        if (performance >= 0 && IntField(other, kSpcFieldPerformance, -2) == performance) {
            Message(IDS_GRID_PERFORMANCE_EXISTS);
            RestoreCell(row, column, record, kSpcFieldPerformance);
            return false;
        }
        samePosition.Add(other->GetId());
    }
    // The base performance takes the place of the separate ones, so the other records at this
    // position have to go, and that is asked first. With no such records there is nothing to ask.
    if (performance != -1 || samePosition.GetSize() == 0)
        return true;
    if (ShowSpcMessage(LoadModuleString(IDS_GRID_MAIN_PERFORMANCE_QUESTION), MB_YESNO) != IDYES) {
        RestoreCell(row, column, record, kSpcFieldPerformance);
        return false;
    }
    for (INT i = 0; i < samePosition.GetSize(); ++i) {
        m_pSpecification->RemoveRecord(samePosition.ElementAt(i));
        ReportRemoved(samePosition.ElementAt(i));
    }
    // The leaders are cleaned after all the records are gone, in one pass over the full list.
    RemoveRecordsFromLeaders(samePosition);
    return true;
}

void CSpecificationTable::ReportRemoved(INT recordId) {
    if (m_pProject)
        m_pProject->OnRecordRemoved(m_pSpecification->GetOwnerId(), recordId);
}

void CSpecificationTable::ApplyGroupEdit(int row, int column, IRecord* record, INT fieldId) {
    const INT execution = ExecutionOfCaption(column);
    const TrmStringW text(GetItemText(row, column).GetString());
    const INT own = IntField(record, kSpcFieldPerformance, -1);
    // A common record's count stands for every execution: while only 00 is in use it is that
    // count; otherwise the record is split first, so the count typed lands in its own execution
    // and the others keep theirs.
    if (execution >= 0 && own < 0 && execution == 0 && m_pSpecification->GetMaxExecution() <= 0) {
        SetFieldText(m_pSpecification, record, kSpcFieldCount, text);
        UpdateRow(row);
        ShowTotalMass();
        return;
    }
    // The split has to come before the group is queried, so that the query already returns the
    // records it made.
    if (execution >= 0 && own < 0)
        SplitCommonRecord(record);
    SpcIdList group;
    m_pSpecification->QueryRecordIds(group, 4, record->GetId());
    // For a column that is no execution, found starts true, so no record is added below and the
    // text goes to each member of the group.
    bool found = execution < 0;
    for (INT i = 0; i < group.GetSize(); ++i) {
        IRecord* member = m_pSpecification->GetRecord(group.ElementAt(i));
        if (!member)
            continue;
        if (execution < 0) {
            SetFieldText(m_pSpecification, member, fieldId, text);
            continue;
        }
        if (IntField(member, kSpcFieldPerformance, -1) != execution)
            continue;
        found = true;
        SetFieldText(m_pSpecification, member, kSpcFieldCount, text);
        if (!text.IsEmpty())
            continue;
        // An emptied count may shorten the range of executions shown, so the stored value is
        // dropped here and InitShownExecutions runs again below.
        m_nShownExecutions = -1;
        // The emptied member is removed only if nothing uses it and the group has another one; the
        // last member stays, so the row still has a record behind it.
        if (m_pSpecification->IsRecordUsed(group.ElementAt(i)) || group.GetSize() < 2)
            continue;
        // Takes the next member, or the previous one for the last: in a group of three, index 0
        // gives 1 and index 2 gives 1. Rows are moved to it before the removal, or they would keep
        // the id of a record that is gone.
        const INT neighbour = group.ElementAt(i + 1 < group.GetSize() ? i + 1 : i - 1);
        for (int shown = 0; shown < GetItemCount(); ++shown) {
            if (static_cast<INT>(GetItemData(shown)) == group.ElementAt(i))
                SetItemData(shown, static_cast<DWORD_PTR>(neighbour));
        }
        // The flag is read while the member still exists. It is then handed to the remaining
        // members, so the group does not lose its drawing mark with the removed record.
        const bool drawing = IntField(member, kSpcFieldFlags, 0) & kSpcRecordIsDrawing;
        m_pSpecification->RemoveRecord(group.ElementAt(i));
        for (INT j = 0; drawing && j < group.GetSize(); ++j) {
            if (IRecord* rest = j == i ? nullptr : m_pSpecification->GetRecord(group.ElementAt(j)))
                rest->SetField(kSpcFieldFlags, TRMVariant(IntField(rest, kSpcFieldFlags, 0) | kSpcRecordIsDrawing));
        }
        // The list still holds the removed id, so the loop ends here instead of going on with it.
        break;
    }
    if (!found) {
        const INT id = m_pSpecification->AddRecord(-1);
        IRecord* added = m_pSpecification->GetRecord(id);
        // The copy comes first and the differences after it, because copying would overwrite them.
        // Flags are emptied so that marks such as a hand-typed mass do not pass to the new record.
        m_pSpecification->CopyRecordFields(added, record->GetId(), nullptr);
        added->SetField(kSpcFieldPerformance, TRMVariant(execution));
        added->SetField(kSpcFieldFlags, TRMVariant());
        SetFieldText(m_pSpecification, added, kSpcFieldCount, text);
        if (m_pProject)
            m_pProject->OnRecordCreated(m_pSpecification->GetOwnerId(), id);
        else if (!IsDocumentSpecificationMode())
            TrmTraceA("Error: cant create specification project interact object.", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    }
    UpdateRow(row);
    if (execution >= 0) {
        InitShownExecutions();
        // A count typed beyond the executions shown widens the range: with 2 shown, typing in 4
        // makes it 4. Rows of common records are rebuilt because their count stands for the added
        // executions too.
        if (m_nShownExecutions < execution) {
            m_nShownExecutions = execution;
            for (int other = 0; other < GetItemCount(); ++other) {
                IRecord* shown = other == row ? nullptr : RowRecord(other);
                if (shown && IntField(shown, kSpcFieldPerformance, -1) == -1)
                    UpdateRow(other);
            }
        }
    }
    ShowTotalMass();
}

// The last step of an ordinary edit: the record is stored first, and the value lists, the row, the
// total mass, the leaders and the notice follow, so that all of them work from the new value.
void CSpecificationTable::ApplyCommon(int row, int column, IRecord* record, INT fieldId, const SpcIdList& changed) {
    const TrmStringW text(GetItemText(row, column).GetString());
    SetFieldText(m_pSpecification, record, fieldId, text);
    const INT headerPartition = PartitionOfKey(GetRowKey(row));
    // Names typed in the Documentation partition are the document names' own list.
    if (fieldId == kSpcFieldName && headerPartition != kDocumentationPartition && !text.IsEmpty() && gpTmContext) {
        TrmStringW key = u"Name";
        key += ValueListPartition(record);
        gpTmContext->writeValueList(kValueListSection, key, text, 1, 20);
    }
    // Takes back the value-list editor that BeforeEditByType may have put on the column; the next
    // cell chooses its own.
    SetInPlaceEdit(column, &m_textEdit);
    if (fieldId == kSpcFieldMark && !text.IsEmpty() && gpTmContext) {
        TrmStringW key = u"Symbol";
        key += ValueListPartition(record);
        gpTmContext->writeValueList(kValueListSection, key, text, 1, 20);
    }
    UpdateRow(row);
    ShowTotalMass();
    SyncLeadersOf(changed);
    Notify(kMsgAfterEdit, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

// ---------------------------------------------------------------------------------------------
// Leaders

void CSpecificationTable::SyncLeader(const TRMVariant& leaderId) {
    // The reference obtained here is released at the end on both paths. A leader that cannot be
    // found is passed over quietly.
    ITmSpcLeader* leader = GetSpcLeader(leaderId.ToWorkID());
    if (!leader)
        return;
    leader->SyncWithSpecification(m_pSpecification, 0);
    // A leader that points at nothing any more leaves the drawing.
    if (leader->GetItemCount() == 0 && gpTmObjManager) {
        if (ITmObject* object = gpTmObjManager->getObject(leaderId.ToWorkID()))
            gpTmObjManager->eraseObject(object);
    } else {
        leader->UpdateGraphics();
    }
    leader->Release();
}

// Brings up to date the leaders that mention one of the given records. They are collected first
// and changed afterwards, so the walk over the contents is finished before anything is rewritten.
void CSpecificationTable::SyncLeadersOf(const SpcIdList& records) {
    TrmArray<TRMVariant> leaders;
    INT position = m_pSpecification->GetFirstRecordContentPosition();
    while (position > 0) {
        SpcRecordContent content;
        m_pSpecification->GetNextRecordContent(position, content);
        for (INT item = 0; item < content.Items.GetSize(); ++item) {
            bool refers = false;
            for (INT i = 0; i < records.GetSize(); ++i)
                refers = refers || content.Items.ElementAt(item).RecordId == records.ElementAt(i);
            if (refers) {
                leaders.Add(content.LeaderId);
                // One matching item is enough; leaving the loop keeps the leader from being listed
                // twice.
                break;
            }
        }
    }
    for (INT i = 0; i < leaders.GetSize(); ++i) {
        m_pSpecification->UpdateRecordContent(leaders.ElementAt(i));
        SyncLeader(leaders.ElementAt(i));
    }
}

// Takes the items of the removed records out of one leader, or out of all of them when no leader
// is given. Changed contents are gathered during the walk and written after it.
void CSpecificationTable::RemoveRecordsFromLeaders(const SpcIdList& removed, const TRMVariant* onlyLeader) {
    TrmArray<SpcRecordContent> changed;
    INT position = m_pSpecification->GetFirstRecordContentPosition();
    while (position > 0) {
        SpcRecordContent content;
        m_pSpecification->GetNextRecordContent(position, content);
        if (onlyLeader && !(content.LeaderId.ToWorkID() == onlyLeader->ToWorkID()))
            continue;
        bool touched = false;
        // Runs backwards so that a removal does not shift items still to be checked: taking out
        // item 2 moves item 3 into its place, and that one has been seen already.
        for (INT item = content.Items.GetSize() - 1; item >= 0; --item) {
            for (INT i = 0; i < removed.GetSize(); ++i) {
                if (content.Items.ElementAt(item).RecordId == removed.ElementAt(i)) {
                    content.Items.RemoveAt(item, 1);
                    touched = true;
                    break;
                }
            }
        }
        if (touched)
            changed.Add(content);
    }
    for (INT i = 0; i < changed.GetSize(); ++i) {
        // The content is stored before the leader synchronises with it. SyncLeader then erases a
        // leader that has no items left.
        m_pSpecification->SetRecordContent(changed.ElementAt(i));
        SyncLeader(changed.ElementAt(i).LeaderId);
    }
}

// In a leader's grid, a new name, mark or performance can mean another record. Returns 0 when the
// edit is not its business and 1 when it is done, with recordId changed to the record the row now
// stands for.
INT CSpecificationTable::RebindLeaderItem(INT& recordId, INT fieldId, LPCWSTR text, int row) {
    IRecord* record = m_pSpecification ? m_pSpecification->GetRecord(recordId) : nullptr;
    if (!record || m_params.LeaderId.IsEmpty() ||
        (fieldId != kSpcFieldName && fieldId != kSpcFieldMark && fieldId != kSpcFieldPerformance) ||
        !m_pSpecification->IsRecordLinked(recordId))
        return 0;
    // Puts together what the record would be called after the edit, two parts from the record and
    // one from the typed text, to search for a record that already fits.
    TrmStringW name = TextField(record, kSpcFieldName);
    TrmStringW mark = TextField(record, kSpcFieldMark);
    INT performance = IntField(record, kSpcFieldPerformance, -1);
    if (fieldId == kSpcFieldName)
        name = text;
    else if (fieldId == kSpcFieldMark)
        mark = text;
    else
        performance = PerformanceFromText(text);
    INT found = m_pSpecification->FindRecordAnyPartition(name, mark, performance);
    TRMVariant foundPerformance;
    // When the performance was typed, a match that stores no performance of its own does not
    // count.
    if (found >= 0 && fieldId == kSpcFieldPerformance &&
        !m_pSpecification->GetRecord(found)->GetField(kSpcFieldPerformance, foundPerformance))
        found = -1;
    if (found == recordId)
        return 1;
    // The reference count decides what happens to the old record. With one reference it is changed
    // in place, or removed if a fitting record exists; with three it stays for the other two, and
    // this item moves to the match or to a copy.
    const INT references = m_pSpecification->GetRecordRefCount(recordId);
    INT target = found;
    if (found < 0 && references <= 1) {
        SetFieldText(m_pSpecification, record, fieldId, text);
        return 1;
    }
    if (found < 0) {
        target = m_pSpecification->AddRecord(-1);
        IRecord* added = m_pSpecification->GetRecord(target);
        m_pSpecification->CopyRecordFields(added, recordId, nullptr);
        SetFieldText(m_pSpecification, added, fieldId, text);
        // The copy carried the old position along; 0 sets it back, so two different records do not
        // share a number.
        added->SetField(kSpcFieldPosition, TRMVariant(0));
    } else if (references <= 1) {
        m_pSpecification->RemoveRecord(recordId);
    }
    SpcRecordContent content;
    const INT item = GetRowLeaderItem(row);
    // The item is moved only if it still names the old record, since the content was read afresh
    // and the row's index alone does not prove it.
    if (LeaderContent(content) && item >= 0 && item < content.Items.GetSize() && content.Items.ElementAt(item).RecordId == recordId) {
        content.Items.ElementAt(item).RecordId = target;
        m_pSpecification->SetRecordContent(content);
        SpcLinkEntry entry;
        // An item tied to a drawing object has a link entry as well. It has to move together with
        // the item, or the object would still lead to the old record.
        if (!content.Items.ElementAt(item).ObjectId.IsEmpty() && m_pSpecification->GetLinkEntry(content.Items.ElementAt(item).ObjectId, entry) &&
            entry.RecordId == recordId) {
            entry.RecordId = target;
            m_pSpecification->SetLinkEntry(entry);
        }
    }
    recordId = target;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Storing a text

void CSpecificationTable::TellRefusals(TrmStringW refusals) {
    // The gathered refusals each end in a line break, so the last one is trimmed; nothing gathered
    // means no message.
    refusals.TrimRight(u"\n");
    if (!refusals.IsEmpty())
        ShowSpcMessage(refusals, MB_ICONEXCLAMATION);
}

// Turns a text into a field's value and stores it, returning 1, or 0 if nothing was stored. The
// four special fields have their own reading; the rest follow the field's type. Without a refusals
// string a refused text is dropped without a message.
INT CSpecificationTable::SetFieldText(CSpecification* specification, IRecord* record, INT fieldId, LPCWSTR text,
                                      TrmStringW* refusals) {
    if (!specification || !record)
        return 0;
    const TrmStringW value(text ? text : u"");
    switch (fieldId) {
    case kSpcFieldPartition:
        record->SetField(fieldId, TRMVariant(specification->FindPartitionByName(value)));
        return 1;
    case kSpcFieldPosition:
        // Negative numbers become 0 and so does text without a number: "12" gives 12, "-5" gives
        // 0. The value -1, which closes the cell, therefore cannot come in as text.
        record->SetField(fieldId, TRMVariant(std::max(_wtoi(value), 0)));
        return 1;
    case kSpcFieldPerformance: {
        TrmStringW trimmed = value;
        trimmed.Trim(u" ");
        // Only text starting with a digit is a performance: "03" gives 3, while the base
        // performance's label, an empty text or "-2" gives -1.
        const bool number = !trimmed.IsEmpty() && trimmed.GetString()[0] >= u'0' && trimmed.GetString()[0] <= u'9';
        record->SetField(fieldId, TRMVariant(number ? std::max(_wtoi(trimmed), -1) : -1));
        return 1;
    }
    case kSpcFieldAdditionalPartition:
        record->SetField(fieldId, TRMVariant(value == LoadModuleString(IDS_GRID_BASE_PERFORMANCE) ? 0 : 1));
        return 1;
    default:
        break;
    }
    INT type = TRMVT_TEXT;
    specification->GetFieldType(fieldId, type);
    // A text the field cannot hold leaves the record as it was (pasted and imported values come
    // this way too).
    const SpcTypedValue typed = ReadFieldValueText(type, specification->GetFieldName(fieldId), value);
    if (!typed.taken) {
        if (refusals) {
            *refusals += typed.refusal;
            *refusals += u"\n";
        }
        return 0;
    }
    return record->SetField(fieldId, typed.value) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Clicks on Boolean cells

bool CSpecificationTable::ClickCell(CPoint point) {
    // Returns true when the point lies in a cell, whether or not anything was switched there; a
    // header row changes nothing.
    int row = -1;
    int column = -1;
    if (!getCellFromPoint(point, row, column))
        return false;
    IRecord* record = RowRecord(row);
    if (!record)
        return true;
    const INT fieldId = GetColumnField(column);
    INT type = 0;
    if (fieldId >= 0 && fieldId < kGridHideColumn && m_pSpecification->GetFieldType(fieldId, type) && type == TRMVT_BOOL) {
        TRMVariant value;
        // A missing value or one of another type counts as off, so the first click stores true.
        const bool on = record->GetField(fieldId, value) && value.GetType() == TRMVT_BOOL && value.ToBool();
        record->SetField(fieldId, TRMVariant(!on));
        UpdateRow(row);
        Notify(kMsgAfterEdit, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
        return true;
    }
    SpcRecordContent content;
    const INT item = GetRowLeaderItem(row);
    if (m_nViewMode == kViewLeader && fieldId == kGridHideColumn && LeaderContent(content) && item >= 0 &&
        item < content.Items.GetSize()) {
        // Flips the item's Shown flag. DrawItem ticks the box when the flag is 0, so the first
        // click on a shown item ticks it and hides the item.
        content.Items.ElementAt(item).Shown = content.Items.ElementAt(item).Shown ? 0 : 1;
        m_pSpecification->SetRecordContent(content);
        UpdateRow(row);
        Notify(kMsgAfterEdit, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
    }
    return true;
}

// The cell is switched first and the control then handles the click as usual. BeforeEdit opens no
// editor for Boolean cells or the hide column, so the two do not get in each other's way.
void CSpecificationTable::OnLButtonDown(UINT flags, CPoint point) {
    if (m_pSpecification)
        ClickCell(point);
    CTableCtrl::OnLButtonDown(flags, point);
}
