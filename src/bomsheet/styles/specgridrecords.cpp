// Record operations of the specification grid: insert, delete, cut, copy and paste, moves and
// swaps of rows, moving a record to another partition, the "Main perfomance" and "Start with a
// new sheet" switches, and adding a position or performance to a leader. The specification
// changes first, the rows second.
#include "specgrid.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcleaders.h"
#include "tmtyp/context.h"
#include "tmtyp/projectlink.h"
#include "win/module.h"

namespace {

// Highest number AddFreeExecution may hand out; counting starts at 0, so a specification has room
// for 100 executions.
constexpr int kMaxExecutionNumber = 99;

// A null record and an unreadable field both give the caller's `absent` value. Choose one that
// cannot be mistaken for real data: FreeExecutions reads other records with -2, so a record
// without a position does not match a chosen position that came back as -1.
INT IntField(IRecord* record, INT field, INT absent) {
    TRMVariant value;
    return record && record->GetField(field, value) ? value.ToInt() : absent;
}

// A null record and an unreadable field read as empty text, so IsBlank need not tell a missing
// field from an empty one.
TrmStringW TextField(IRecord* record, INT field) {
    TRMVariant value;
    return record && record->GetField(field, value) ? value.ToText() : TrmStringW();
}

// A record nothing was entered in yet: no partition, no name, no mark.
bool IsBlank(IRecord* record) {
    // A null record also passes this test, because the helpers then return -1 and empty text.
    // Callers therefore check the pointer themselves before asking.
    return IntField(record, kSpcFieldPartition, -1) == -1 && TextField(record, kSpcFieldName).IsEmpty() &&
           TextField(record, kSpcFieldMark).IsEmpty();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Insert

int CSpecificationTable::OnInsertRecord() {
    return InsertNewRecord();
}

// Returns the new row's index, -1 when no row was made, or -2 when the record was added under a
// header that is not open and so has no row. The return value alone does not say whether a record
// exists; m_nInsertedRecord does, and OnPasteRecord and AddPositionOrPerformance rely on it.
int CSpecificationTable::InsertNewRecord() {
    if (!m_pSpecification)
        return -1;
    // Cleared before the early returns, so a caller that looks at it after a failed insertion does
    // not pick up the record of an earlier one.
    m_nInsertedRecord = -1;
    const int selected = GetSelectedItem();
    // The row comes first: a record the grid cannot show would stay in the specification
    // without a row and be saved with it.
    if (static_cast<unsigned int>(GetItemCount()) >= GetLengthLimit())
        return -1;
    // The -1 asks AddLeaderItemRow to create the record itself.
    if (m_nViewMode == kViewLeader)
        return AddLeaderItemRow(-1);
    if (m_nViewMode != kSpcTypeSimple && m_nViewMode != kSpcTypeGroupA && m_nViewMode != kSpcTypeGroupB &&
        m_nViewMode != kSpcTypeWiring)
        return -1;
    const INT key = GetRowKey(selected);
    const INT id = m_pSpecification->AddRecord(-1);
    IRecord* record = m_pSpecification->GetRecord(id);
    if (!record)
        return -1;
    m_nInsertedRecord = id;
    // In these two views the record takes the execution of the selected row's key. In the group B
    // and wiring views it gets -1, common to all executions.
    const bool byKey = m_nViewMode == kSpcTypeSimple || m_nViewMode == kSpcTypeGroupA;
    record->SetField(kSpcFieldPartition, TRMVariant(PartitionOfKey(key)));
    record->SetField(kSpcFieldPerformance, TRMVariant(byKey ? ExecutionOfKey(key) : -1));
    if (m_nViewMode == kSpcTypeWiring)
        record->SetField(kSpcFieldAdditionalPartition, TRMVariant(GetRowAdditionalPartition(selected)));
    record->SetField(kSpcFieldPosition, TRMVariant(-1));
    Notify(kMsgRecordAdded, static_cast<WPARAM>(id));
    // The header is not open, so there is no place to show a row. The image is set to closed,
    // which also changes a header that was marked empty until now, and -2 tells the caller that a
    // record exists without a row.
    if (selected >= 0 && IsActionHeader(selected) && GetItemImage(selected) != kImageOpen) {
        SetItemImage(selected, kImageClosed);
        RedrawItems(selected, selected);
        return -2;
    }
    const int row = CTableCtrl::OnInsertRecord();
    if (row >= 0) {
        // The item data holds the record id; delete and cut read it back to get from a row to its
        // record. It has to be set before UpdateRow fills the cells.
        SetItemData(row, static_cast<DWORD_PTR>(id));
        SetRecordLinkedData(row, static_cast<UINT>(id), nullptr);
        UpdateRow(row);
    }
    StoreOrder();
    return row;
}

// A new record of the leader: its item is appended to the leader's items, and its row, wherever
// it stands, remembers that item.
int CSpecificationTable::AddLeaderItemRow(INT recordId) {
    // An existing record is taken over as it stands; the starting values below are written only to
    // a record created here.
    const INT id = recordId >= 0 ? recordId : m_pSpecification->AddRecord(-1);
    IRecord* record = m_pSpecification->GetRecord(id);
    if (!record)
        return -1;
    if (recordId < 0) {
        if (m_pSpecification->GetSpecificationType() == kSpcTypeGroupB)
            record->SetField(kSpcFieldPerformance, TRMVariant(-1));
        record->SetField(kSpcFieldPartition, TRMVariant(-1));
        record->SetField(kSpcFieldPosition, TRMVariant(0));
        record->SetField(kSpcFieldOrder, TRMVariant(id));
    }
    m_nInsertedRecord = id;
    SpcRecordContent content;
    INT item = -1;
    // If the leader has no content and none can be made, item stays -1 and the row is added
    // without a link to a leader item.
    if (EnsureLeaderContent(content))
        item = AppendLeaderItem(content, id);
    Notify(kMsgRecordAdded, static_cast<WPARAM>(id));
    const int row = CTableCtrl::OnInsertRecord();
    if (row >= 0) {
        SetItemData(row, static_cast<DWORD_PTR>(id));
        // The link carries the item's index in the leader's content. SwapRecords later reads these
        // links to put the items in the order of the rows.
        SetRecordLinkedData(row, static_cast<UINT>(id), item >= 0 ? new LeaderItemLink(item) : nullptr);
        UpdateRow(row);
    }
    return row;
}

// The leader writes its zones only for the items it already has: a record added here would
// stand without one until the leader is drawn again, so its item takes the leader's zone now.
INT CSpecificationTable::AppendLeaderItem(SpcRecordContent& content, INT recordId) {
    // Changes the caller's content in place, then hands the whole of it back to the specification.
    // The returned index is what the row's LeaderItemLink must hold.
    SpcLeaderItem item;
    item.RecordId = recordId;
    const INT index = content.Items.Add(item);
    // The id is converted only when it really holds a work id. The leader obtained here has to be
    // released, which happens whether or not it had a zone to give.
    ITmSpcLeader* leader = content.LeaderId.GetType() == TRMVT_WORKID ? GetSpcLeader(content.LeaderId.ToWorkID()) : nullptr;
    if (leader) {
        TrmStringW format, zone;
        INT number = 0;
        if (leader->GetZone(format, zone, number))
            content.SetZone(index, zone);
        leader->Release();
    }
    m_pSpecification->SetRecordContent(content);
    return index;
}

// Reads the leader's content and, if there is none, synchronises the leader with the specification
// and reads once more. False means that no leader id is set, the leader cannot be obtained, or the
// second read failed too.
bool CSpecificationTable::EnsureLeaderContent(SpcRecordContent& content) {
    if (LeaderContent(content))
        return true;
    if (m_params.LeaderId.IsEmpty())
        return false;
    ITmSpcLeader* leader = GetSpcLeader(m_params.LeaderId.ToWorkID());
    if (!leader)
        return false;
    leader->SyncWithSpecification(m_pSpecification, 1);
    leader->Release();
    return LeaderContent(content);
}

// ---------------------------------------------------------------------------------------------
// Delete

void CSpecificationTable::AskDelete(int row, bool& go) {
    // Texts come from the grid's cells, not from the record, so the question shows what the user
    // sees. A field without a column counts as empty.
    auto cell = [&](INT field) {
        const int column = FindColumnByField(field);
        return column < 0 ? TrmStringW() : TrmStringW(GetItemText(row, column).GetString());
    };
    const TrmStringW position = cell(kSpcFieldPosition);
    const TrmStringW mark = cell(kSpcFieldMark);
    TrmStringW name = cell(kSpcFieldName);
    name.Replace(u"#", u"");
    // Set before the check below: a row with no position, mark or name is deleted without asking.
    go = true;
    if (position.IsEmpty() && mark.IsEmpty() && name.IsEmpty())
        return;
    TrmStringW question = LoadModuleString(IDS_GRID_DELETE_RECORD);
    // With position 5, mark AB and name Bolt the question ends in "(AB,Bolt)?" after the position;
    // without the mark it ends in "(Bolt)?".
    if (!position.IsEmpty()) {
        question += LoadModuleString(IDS_GRID_DELETE_POSITION);
        question += position;
        question += u" ";
    }
    if (!mark.IsEmpty()) {
        question += u" (";
        question += mark;
        if (!name.IsEmpty()) {
            question += u",";
            question += name;
        }
        question += u")";
    } else if (!name.IsEmpty()) {
        question += u"(";
        question += name;
        question += u")";
    }
    question += u"?";
    // Without a context the user cannot be asked, and the answer then counts as no.
    go = gpTmContext && gpTmContext->askUser(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Asks first, then removes the record from the specification, and deletes the row last. Fixed rows
// are refused. The record id and the row's key are read while the row still exists, since both are
// lost with it.
void CSpecificationTable::DeleteRecord() {
    const int row = GetSelectedItem();
    if (!m_pSpecification || row < 0 || (GetRecordAttributes(row) & kRowFixed))
        return;
    bool go = false;
    AskDelete(row, go);
    if (!go)
        return;
    const INT recordId = static_cast<INT>(GetItemData(row));
    // Sent before the removal, while the record can still be looked up by its id.
    if (PartitionOfKey(GetRowKey(row)) == kSpcPartitionAssemblies)
        Notify(kMsgRecordRemovedFromTree, static_cast<WPARAM>(recordId));
    RemoveDeletedRecord(recordId);
    Notify(kMsgRecordRemoved, static_cast<WPARAM>(recordId));
    CTableCtrl::DeleteRecord();
    MarkEmptyHeaderAbove(row);
    // Rows of the leader view hold indexes into the leader's items, and taking an item out can
    // shift those behind it, so the rows are built again.
    if (m_nViewMode == kViewLeader)
        FillRows();
    ShowTotalMass();
}

void CSpecificationTable::RemoveDeletedRecord(INT recordId) {
    SpcIdList removed;
    removed.Add(recordId);
    // A leader's editor takes the record out of its own leader only: the record stays while
    // another leader or a link still uses it.
    if (m_nViewMode == kViewLeader) {
        RemoveRecordsFromLeaders(removed, &m_params.LeaderId);
        if (!m_pSpecification->IsRecordUsed(recordId))
            m_pSpecification->RemoveRecord(recordId);
        return;
    }
    // In group B one row stands for a group of records, so the whole group is collected and
    // removed, not just the record the row points to.
    if (m_nViewMode == kSpcTypeGroupB)
        m_pSpecification->QueryRecordIds(removed, 4, recordId);
    for (INT i = 0; i < removed.GetSize(); ++i)
        m_pSpecification->RemoveRecord(removed.ElementAt(i));
    RemoveRecordsFromLeaders(removed);
}

// ---------------------------------------------------------------------------------------------
// Cut, copy and paste

INT CSpecificationTable::CanCopy() {
    // Not a pure test: with nothing selected in a grid that has rows, it selects the first one. In
    // the leader view it answers 1 even without a selected row, so callers must still check the
    // row.
    if (!m_pSpecification)
        return 0;
    if (GetSelectedItem() < 0 && GetItemCount() > 0)
        SelectItem(0, -1);
    const int row = GetSelectedItem();
    return m_nViewMode == kViewLeader || (row >= 0 && !(GetRecordAttributes(row) & kRowFixed)) ? 1 : 0;
}

void CSpecificationTable::OnCutRecord() {
    if (!m_pSpecification || !CanCopy())
        return;
    SetFocus();
    // Read after CanCopy, which may have just selected the first row.
    const int row = GetSelectedItem();
    if (row < 0 || (GetRecordAttributes(row) & kRowFixed))
        return;
    // Only one cut can be pending. A record cut earlier and not pasted has no row any more, so it
    // is removed from the specification before the new one takes its place.
    if (m_nCutRecord >= 0)
        m_pSpecification->RemoveRecord(m_nCutRecord);
    // Cutting removes only the row. The record stays in the specification under this id until it
    // is pasted, or until another cut or a copy drops it.
    m_nCutRecord = static_cast<INT>(GetItemData(row));
    // Has to come before DeleteItem, as it reads the row's contents.
    CopyRecord(row);
    DeleteItem(row);
    MarkEmptyHeaderAbove(row);
    // The last row was the one cut, so its index no longer exists and the selection goes back to
    // the top.
    if (row >= GetItemCount())
        SelectItem(0, -1);
    Notify(kMsgTableChanged);
}

void CSpecificationTable::OnCopyRecord() {
    const int row = GetSelectedItem();
    if (!m_pSpecification || !CanCopy() || row < 0 || (GetRecordAttributes(row) & kRowFixed))
        return;
    SetFocus();
    // Copy forgets a pending cut: the cut record goes for good.
    if (m_nCutRecord >= 0)
        m_pSpecification->RemoveRecord(m_nCutRecord);
    m_nCutRecord = -1;
    CopyRecord(row);
    Notify(kMsgTableChanged);
}

// Works in two ways. A pending cut puts the same record, with its id, at the new place; otherwise
// a new record is inserted and filled from the clipboard texts. No selection is accepted, a top
// header is not.
void CSpecificationTable::OnPasteRecord() {
    const int row = GetSelectedItem();
    if (!m_pSpecification || (row >= GetItemCount()) || (row >= 0 && (GetRecordAttributes(row) & kRowTopHeader)))
        return;
    SetFocus();
    if (m_nCutRecord >= 0 && m_pSpecification->GetRecord(m_nCutRecord)) {
        PasteCutRecord(row);
    } else {
        // Forgets a cut whose record has meanwhile disappeared from the specification.
        m_nCutRecord = -1;
        const int inserted = OnInsertRecord();
        // Tests the record, not the row: under a header that is not open OnInsertRecord returns
        // -2, yet there is a record whose fields must be filled.
        if (m_nInsertedRecord < 0)
            return;
        PasteClipboardFields(m_nInsertedRecord);
        if (inserted >= 0)
            UpdateRow(inserted);
    }
    UpdateRow(GetSelectedItem());
    StoreOrder();
}

// Only columns of fields the specification knows carry over; the special columns (hide, counts
// of executions and leaders) and Position, Performance and File stay behind.
void CSpecificationTable::PasteClipboardFields(INT recordId) {
    IRecord* record = m_pSpecification->GetRecord(recordId);
    if (!record)
        return;
    TrmStringW refusals;
    // Clipboard texts are matched to columns by position, so the loop stops at the shorter of the
    // two.
    for (int column = 0; column < GetClipboardColumnCount() && column < CountColumns(); ++column) {
        const INT fieldId = GetColumnField(column);
        const TrmStringW text = GetClipboardText(column);
        INT type = 0;
        const bool carried = (fieldId >= 0 && fieldId <= 10 && fieldId != kSpcFieldPosition) || fieldId > kSpcFieldFile;
        // An empty text is skipped, which leaves the value the insertion gave the field, such as
        // the partition.
        if (!carried || fieldId >= kGridHideColumn || text.IsEmpty() || !m_pSpecification->GetFieldType(fieldId, type))
            continue;
        // Refused values are gathered over all columns, so the user is told once and not for each
        // field.
        SetFieldText(m_pSpecification, record, fieldId, text, &refusals);
    }
    TellRefusals(refusals);
}

void CSpecificationTable::PasteCutRecord(int row) {
    const INT id = m_nCutRecord;
    // Cleared first, so a second paste takes the clipboard way and creates a new record instead of
    // placing this one twice.
    m_nCutRecord = -1;
    IRecord* record = m_pSpecification->GetRecord(id);
    // An ordinary row takes the paste at its own index, an open header at the row below it. Under
    // an empty header no row appears; only its image changes to closed.
    if (row >= 0 && !IsActionHeader(row)) {
        PasteRecord(row);
        SetItemData(row, static_cast<DWORD_PTR>(id));
        SetRecordLinkedData(row, static_cast<UINT>(id), nullptr);
    } else if (row >= 0 && GetItemImage(row) == kImageEmpty) {
        SetItemImage(row, kImageClosed);
    } else if (row >= 0 && GetItemImage(row) == kImageOpen) {
        PasteRecord(row + 1);
        SetItemData(row + 1, static_cast<DWORD_PTR>(id));
        SetRecordLinkedData(row + 1, static_cast<UINT>(id), nullptr);
    }
    // The record takes partition and execution from the place it is pasted at, so cut and paste
    // can move it to another partition.
    const INT key = GetRowKey(row);
    record->SetField(kSpcFieldPartition, TRMVariant(PartitionOfKey(key)));
    record->SetField(kSpcFieldPerformance, TRMVariant(ExecutionOfKey(key)));
    record->SetField(kSpcFieldAdditionalPartition, TRMVariant(GetRowAdditionalPartition(row)));
}

// ---------------------------------------------------------------------------------------------
// Moves

int CSpecificationTable::CanMove(int dragged, int target, int) {
    // Both rows must exist and the dragged one must have a record. The third argument plays no
    // part.
    const int count = GetItemCount();
    return m_pSpecification && dragged >= 0 && dragged < count && target >= 0 && target < count && RowRecord(dragged) ? 1 : 0;
}

// Writes the target's partition and execution into the record, then moves the row, stores the
// order and sends the notice. The target may be an ordinary row or a header that accepts records.
void CSpecificationTable::MoveRecord(int from, int to, int before) {
    const int count = GetItemCount();
    if (!m_pSpecification || from < 0 || from >= count || to < 0 || to >= count || IsHeaderRow(from))
        return;
    IRecord* record = RowRecord(from);
    const BYTE targetAttributes = GetRecordAttributes(to);
    if (!record || ((targetAttributes & kRowTopHeader) && !(targetAttributes & kRowAction)))
        return;
    // In the wiring view a header whose linked data is 0xFFFFFFFF, the key -1, takes no records.
    if (m_nViewMode == kSpcTypeWiring && IsHeaderRow(to) && GetRecordLinkedData(to) == 0xFFFFFFFFu)
        return;
    // Id and old partition are read before anything changes; the notice at the end needs the
    // partition the record came from.
    const INT recordId = record->GetId();
    const INT oldPartition = PartitionOfKey(GetRowKey(from));
    const INT key = GetRowKey(to);
    INT partition = PartitionOfKey(key);
    const INT execution = m_nViewMode == kSpcTypeWiring ? -1 : ExecutionOfKey(key);
    // In the leader view, or a mode outside the known range, neither the record nor the rows
    // change; only the notice is sent.
    if (m_nViewMode == kViewLeader || m_nViewMode > kSpcTypeWiring || m_nViewMode < 0) {
        Notify(kMsgRecordMoved, static_cast<WPARAM>(recordId), static_cast<LPARAM>(oldPartition));
        return;
    }
    // A target with an execution but no partition changes the execution alone. Dropping a record
    // of partition 5 on a key with partition -1 and execution 2 keeps partition 5 and sets
    // performance 2.
    if (m_nViewMode != kSpcTypeSimple && partition == -1 && execution != -1)
        partition = IntField(record, kSpcFieldPartition, -1);
    if (m_nViewMode == kSpcTypeWiring)
        record->SetField(kSpcFieldAdditionalPartition, TRMVariant(GetRowAdditionalPartition(to)));
    // In group B the partition goes to each record of the group so that they stay together, and
    // their performances are left as they are.
    if (m_nViewMode == kSpcTypeGroupB) {
        SpcIdList group;
        m_pSpecification->QueryRecordIds(group, 4, recordId);
        for (INT i = 0; i < group.GetSize(); ++i) {
            if (IRecord* member = m_pSpecification->GetRecord(group.ElementAt(i)))
                member->SetField(kSpcFieldPartition, TRMVariant(partition));
        }
        record->SetField(kSpcFieldPartition, TRMVariant(partition));
    } else {
        record->SetField(kSpcFieldPartition, TRMVariant(partition));
        record->SetField(kSpcFieldPerformance, TRMVariant(execution));
    }
    if (!IsActionHeader(to))
        CTableCtrl::MoveRecord(from, to, before);
    else
        MoveIntoHeader(from, to, partition, execution);
    UpdateRow(GetSelectedItem());
    StoreOrder();
    Invalidate();
    Notify(kMsgRecordMoved, static_cast<WPARAM>(recordId), static_cast<LPARAM>(oldPartition));
}

// The record already has its new fields when this runs; only the row is left to place. An open
// header takes it directly below, while under any other the row disappears.
void CSpecificationTable::MoveIntoHeader(int from, int header, INT partition, INT execution) {
    if (GetItemImage(header) != kImageOpen) {
        SetItemImage(header, kImageClosed);
        // Selected before the deletion: if the moved row stood above the header, deleting it would
        // shift the header's index by one.
        SelectItem(header, -1);
        DeleteItem(from);
        return;
    }
    if (!(GetRecordAttributes(header) & kRowTopHeader)) {
        CTableCtrl::MoveRecord(from, header + 1, 1);
        return;
    }
    // A top header holds further headers. The search covers its own section, up to the next top
    // header, for the one whose key has the wanted partition and execution.
    for (int row = header + 1; row < GetItemCount() && !(GetRecordAttributes(row) & kRowTopHeader); ++row) {
        const INT key = static_cast<INT>(GetRecordLinkedData(row));
        if (!IsActionHeader(row) || PartitionOfKey(key) != partition || ExecutionOfKey(key) != execution)
            continue;
        if (GetItemImage(row) != kImageOpen) {
            SetItemImage(row, kImageClosed);
            SelectItem(row, -1);
            DeleteItem(from);
        } else {
            CTableCtrl::MoveRecord(from, row + 1, 1);
        }
        return;
    }
}

// In the leader view the stored items must follow the rows. If items A, B, C are shown in order
// and the first two rows are swapped, the rows' links read 1, 0, 2; the items become B, A, C and
// the links are renumbered 0, 1, 2.
int CSpecificationTable::SwapRecords(int first, int second) {
    const int result = CTableCtrl::SwapRecords(first, second);
    StoreOrder();
    SpcRecordContent content;
    // Reordering needs one row for each item; with differing counts the items are left as they
    // were.
    if (m_nViewMode != kViewLeader || !result || !LeaderContent(content) || GetItemCount() != content.Items.GetSize())
        return result;
    // The leader's items follow the rows; each row keeps the item it shows.
    TrmArray<SpcLeaderItem> ordered;
    // Collects into a separate list, so a row without a valid item ends the work before any link
    // or item has changed.
    for (int row = 0; row < GetItemCount(); ++row) {
        const INT item = GetRowLeaderItem(row);
        if (item < 0 || item >= content.Items.GetSize())
            return result;
        ordered.Add(content.Items.ElementAt(item));
    }
    // Renumbering waits until all items are collected, because the loop above still needs the old
    // indexes.
    for (int row = 0; row < GetItemCount(); ++row) {
        if (auto* link = dynamic_cast<LeaderItemLink*>(GetRecordLinkedLargeData(row)))
            link->m_nItem = row;
    }
    content.Items.RemoveAll();
    content.Items.InsertAt(0, ordered);
    m_pSpecification->SetRecordContent(content);
    return result;
}

void CSpecificationTable::OnBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Leader rows cannot be dragged, since MoveRecord only sends a notice in that view; their
    // order changes through SwapRecords.
    if (m_nViewMode != kViewLeader)
        CTableCtrl::OnBeginDrag(header, result);
}

// Finds the header of the chosen partition and lets MoveRecord do the work, so the fields, order
// and notices are handled as in a drag. The command id less 33000 is the index of the partition:
// 33003 asks for index 3.
void CSpecificationTable::ChangePartition(UINT commandId) {
    if (!m_pSpecification)
        return;
    const INT partition = m_pSpecification->GetPartitionId(static_cast<INT>(commandId) - 33000);
    SetFocus();
    const int row = GetSelectedItem();
    if (row < 0 || IsActionHeader(row))
        return;
    // A header qualifies only if the upper 16 bits of its key equal those of the selected row; for
    // key 0x00020005 that part is 0x00020000.
    const UINT high = static_cast<UINT>(GetRowKey(row)) & 0xFFFF0000u;
    for (int header = 0; header < GetItemCount(); ++header) {
        const UINT key = GetRecordLinkedData(header);
        if (!IsActionHeader(header) || (key & 0xFFFF0000u) != high || PartitionOfKey(static_cast<INT>(key)) != partition)
            continue;
        if (GetItemImage(header) != kImageOpen) {
            MoveRecord(row, header, 0);
            return;
        }
        // Walks to the last row before the next header, so the record lands at the end of the
        // partition. If the section has no rows, last stays on the header and MoveRecord treats it
        // as a move into that header.
        int last = header;
        while (last + 1 < GetItemCount() && !IsActionHeader(last + 1))
            ++last;
        MoveRecord(row, last, 0);
        return;
    }
    StoreOrder();
}

// ---------------------------------------------------------------------------------------------
// Per-record switches

bool CSpecificationTable::SelectedRecordRow(int& row, IRecord*& record) {
    row = GetSelectedItem();
    record = RowRecord(row);
    return record != nullptr;
}

// Switching on keeps the selected record as the common one, with performance -1, and removes the
// others of its group. Switching off splits it by execution. A record already in the wanted state
// is left alone.
void CSpecificationTable::SetMainPerformance(bool yes) {
    int row = -1;
    IRecord* record = nullptr;
    if (!SelectedRecordRow(row, record))
        return;
    TRMVariant value;
    const bool hasInt = record->GetField(kSpcFieldPerformance, value) && value.GetType() == TRMVT_INT;
    // -2 marks a performance that is missing or not an integer. It differs from -1, so switching
    // on still writes the common value, and it is negative, so switching off still splits.
    const INT performance = hasInt ? value.ToInt() : -2;
    if (yes && performance != -1) {
        SpcIdList group;
        m_pSpecification->QueryRecordIds(group, 4, record->GetId());
        record->SetField(kSpcFieldPerformance, TRMVariant(-1));
        for (INT i = 0; i < group.GetSize(); ++i) {
            if (group.ElementAt(i) != record->GetId())
                m_pSpecification->RemoveRecord(group.ElementAt(i));
        }
        UpdateRow(row);
    } else if (!yes && (!hasInt || performance < 0)) {
        SplitCommonRecord(record);
        UpdateRow(row);
    }
}

// A record common to all executions becomes execution 00 with a copy for every used execution,
// so each execution's count can differ from then on.
void CSpecificationTable::SplitCommonRecord(IRecord* record) {
    const INT largest = m_pSpecification->GetMaxExecution();
    record->SetField(kSpcFieldPerformance, TRMVariant(0));
    // With a largest execution of 3 the original becomes 0 and three copies get 1, 2 and 3. With 0
    // no copy is made.
    for (INT number = 1; number <= largest; ++number) {
        const INT id = m_pSpecification->AddRecord(-1);
        IRecord* copy = m_pSpecification->GetRecord(id);
        m_pSpecification->CopyRecordFields(copy, record->GetId(), nullptr);
        // Set after the fields are copied, since the copy could otherwise replace the number with
        // the original's 0.
        copy->SetField(kSpcFieldPerformance, TRMVariant(number));
    }
}

void CSpecificationTable::SetNewSheet(bool yes) {
    const int row = GetSelectedItem();
    if (!m_pSpecification || row < 0 || !IsHeaderRow(row) || !(GetRecordAttributes(row) & (kRowAction | kRowTopHeader)))
        return;
    const INT key = static_cast<INT>(GetRecordLinkedData(row));
    // A header with key -1 cannot be told apart by its key, so its setting is stored under the
    // name shown in the row, or under the first column's text if the grid has no name column.
    if (key == -1) {
        const int column = FindColumnByField(kSpcFieldName);
        m_pSpecification->SetOpenedByName(GetItemText(row, column < 0 ? 0 : column), yes);
    } else {
        m_pSpecification->SetOpenedByKey(key, yes);
    }
    Notify(kMsgTableChanged);
}

// ---------------------------------------------------------------------------------------------
// Leader view: a position or a performance

// The executions no record of the position uses yet.
static void FreeExecutions(CSpecification* specification, INT position, SpcIdList& free) {
    // Starts with all executions of the specification and strikes out those in use. With
    // executions 0, 1 and 2 and records of the position in 0 and 2, only 1 remains.
    free.RemoveAll();
    for (INT index = 0; index < specification->GetExecutionCount(); ++index) {
        SpcExecution execution;
        specification->GetExecution(index, execution);
        free.Add(execution.number);
    }
    for (TrmPosition pos = specification->GetFirstRecordPosition(); pos;) {
        IRecord* other = nullptr;
        specification->GetNextRecord(pos, other);
        if (!other || IntField(other, kSpcFieldPosition, -2) != position)
            continue;
        // Runs backwards, because removing an element shifts those behind it.
        for (INT i = free.GetSize() - 1; i >= 0; --i) {
            if (free.ElementAt(i) == IntField(other, kSpcFieldPerformance, -2))
                free.RemoveAt(i, 1);
        }
    }
}

// A new execution for the position: the smallest number not yet used, in order. Execution
// numbers are two digits everywhere they are keyed, chosen and shown, so with 00 to 99 all
// used the user is told and nothing is added.
bool CSpecificationTable::AddFreeExecution(SpcIdList& free) {
    if (ShowSpcMessage(LoadModuleString(IDS_GRID_ALL_PERFORMANCES_EXIST), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    INT number = 0;
    // With 0, 1 and 3 in use this stops at 2.
    while (number <= kMaxExecutionNumber && m_pSpecification->FindExecution(number) >= 0)
        ++number;
    if (number > kMaxExecutionNumber) {
        ShowSpcMessage(LoadModuleString(IDS_GRID_PERFORMANCES_FULL), MB_ICONEXCLAMATION);
        return false;
    }
    INT index = 0;
    SpcExecution execution;
    // Looks for the first execution with a larger number, so the new one goes in before it: for 2
    // among 0, 1, 3 the index is 2.
    while (index < m_pSpecification->GetExecutionCount() && m_pSpecification->GetExecution(index, execution) &&
           execution.number < number)
        ++index;
    m_pSpecification->InsertExecution(index, number);
    // The caller takes the first element of this list, which was empty until now.
    free.Add(number);
    return true;
}

// The user picks a position in a dialog. Either an existing record joins the leader, or a record
// for a free execution of that position is set up in the selected blank row or a new one.
void CSpecificationTable::AddPositionOrPerformance() {
    if (m_nViewMode != kViewLeader || !m_pSpecification)
        return;
    using SelectProc = BOOL (*)(CSpecification*, INT*, INT*);
    // The dialog is looked up by name in another module, so SelectProc must match the exported
    // function's signature; the compiler cannot check it. A missing export or a cancelled dialog
    // ends the command.
    FARPROC proc = BomsheetExport("SelectPositionRecordFromDlg");
    INT chosen = -1;
    INT performance = -1;
    if (!proc || !trm::ProcAs<SelectProc>(proc)(m_pSpecification, &chosen, &performance))
        return;
    IRecord* record = m_pSpecification->GetRecord(chosen);
    if (!record)
        return;
    if (m_pSpecification->GetSpecificationType() == kSpcTypeSimple || performance >= 0) {
        // Here performance holds a record id, not an execution number: it is passed on as the
        // record to add and takes precedence over chosen.
        AddChosenToLeader(performance >= 0 ? performance : chosen);
        return;
    }
    SpcIdList free;
    FreeExecutions(m_pSpecification, IntField(record, kSpcFieldPosition, -1), free);
    if (free.GetSize() == 0 && !AddFreeExecution(free))
        return;
    // A blank selected record is filled in place, which avoids leaving an empty row behind next to
    // the new one.
    IRecord* target = RowRecord(GetSelectedItem());
    if (!target || !IsBlank(target)) {
        OnInsertRecord();
        target = m_nInsertedRecord >= 0 ? m_pSpecification->GetRecord(m_nInsertedRecord) : nullptr;
    }
    if (!target)
        return;
    TRMVariant value;
    // These fields make the target another record of the same position. The execution is left out,
    // as it must differ and is set from the free list below.
    for (INT field : {kSpcFieldPosition, kSpcFieldPartition, kSpcFieldName, kSpcFieldMark}) {
        if (record->GetField(field, value))
            target->SetField(field, value);
    }
    target->SetField(kSpcFieldPerformance, TRMVariant(free.ElementAt(0)));
    UpdateRow(GetSelectedItem());
    // The project is told only after all five fields are set, so it does not see a half-filled
    // record.
    for (INT field : {kSpcFieldPosition, kSpcFieldPartition, kSpcFieldName, kSpcFieldMark, kSpcFieldPerformance}) {
        if (m_pProject)
            m_pProject->OnRecordFieldChanged(m_pSpecification->GetOwnerId(), target->GetId(), field);
        else if (!IsDocumentSpecificationMode())
            TrmTraceA("Error: cant create specification project interact object.", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    }
}

// The chosen record joins the leader: in place of a blank selected record, or as a new item.
void CSpecificationTable::AddChosenToLeader(INT recordId) {
    const int row = GetSelectedItem();
    IRecord* selected = RowRecord(row);
    SpcRecordContent content;
    if (!selected || !LeaderContent(content))
        return;
    if (IsBlank(selected)) {
        // The id is kept because the record behind the pointer is removed on the next line.
        const INT blank = selected->GetId();
        m_pSpecification->RemoveRecord(blank);
        for (INT item = 0; item < content.Items.GetSize(); ++item) {
            if (content.Items.ElementAt(item).RecordId == blank) {
                // Starting from a fresh item drops whatever the old one held for the blank record,
                // so only the new record id is carried.
                content.Items.ElementAt(item) = SpcLeaderItem();
                content.Items.ElementAt(item).RecordId = recordId;
            }
        }
        m_pSpecification->SetRecordContent(content);
        SetItemData(row, static_cast<DWORD_PTR>(recordId));
        UpdateRow(row);
        return;
    }
    // The item is added before the row, because the row's link needs the item's index.
    const INT index = AppendLeaderItem(content, recordId);
    const int inserted = InsertRecord(1);
    if (inserted < 0)
        return;
    SetItemData(inserted, static_cast<DWORD_PTR>(recordId));
    SetRecordLinkedData(inserted, static_cast<UINT>(recordId), new LeaderItemLink(index));
    UpdateRow(inserted);
}
