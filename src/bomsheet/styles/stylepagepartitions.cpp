// The "Partitions" page: one row per partition (name, "Has leader", quantity symbol); user
// partitions get ids above every id the style holds.
#include "stylepagepartitions.h"

#include <algorithm>

#include "bomsheetmodule.h"
#include "insertpartitiondlg.h"
#include "resource.h"

namespace {

// Shows the style's partitions as list rows, where row i stands for partition i, and gives ids to
// partitions the user makes. Adding and renaming change the style at once; the leader marks and
// quantity symbols edited in the list wait until Exchange stores them, which GetStyle does before
// it hands the style out. m_maxUserPartitionId carries the highest id seen across SetStyle and
// later adds, and it never goes down.
constexpr int kLeaderColumn = 1;
constexpr int kSymbolColumn = 2;
// The dialog returns this id for a partition of the user's own; OnAdd replaces it with a new id
// before the style sees it.
constexpr INT kUserPartition = -1;
constexpr CSpcStyleListPage::ColumnSpec kColumns[] = {
    {IDS_STYLE_PARTITION, 150}, {IDS_STYLE_HAS_LEADER, 50}, {IDS_STYLE_QUANTITY_SYMBOL, 50}};

}  // namespace

CSpcStylePartitionsEmb::CSpcStylePartitionsEmb() : CSpcStyleListPage(IDD_STYLE_PARTITIONS) {}

const CSpcStyleListPage::ColumnSpec* CSpcStylePartitionsEmb::Columns(int& count) const {
    count = static_cast<int>(std::size(kColumns));
    return kColumns;
}

void CSpcStylePartitionsEmb::SetStyle(ISpecificationStyle* style) {
    CSpcStylePage::SetStyle(style);
    // A null style ends the loop at once and leaves the highest id as it was.
    for (INT i = 0; style && i < style->GetPartitionCount(); ++i)
        m_maxUserPartitionId = std::max(m_maxUserPartitionId, style->GetPartitionId(i));
}

ISpecificationStyle* CSpcStylePartitionsEmb::GetStyle() {
    Exchange(1);
    // The added reference belongs to the caller, who must release it.
    if (m_style)
        m_style->AddRef();
    return m_style;
}

void CSpcStylePartitionsEmb::InsertRow(INT index, INT id) {
    HTREEITEM row = m_list.InsertItemAt(index);
    m_list.SetItemText(row, 0, m_style->GetPartitionName(id).GetString());
    // The "Has leader" mark is the style's numbered flag, so ticking it also decides whether the
    // "Numbering" page lists the partition.
    m_list.SetCheck(row, kLeaderColumn, m_style->IsPartitionNumbered(id) ? TRUE : FALSE);
    m_list.SetItemText(row, kSymbolColumn, m_style->GetQuantitySymbol(id).GetString());
}

void CSpcStylePartitionsEmb::Exchange(int direction) {
    if (!Ready())
        return;
    if (direction == 0) {
        m_list.DeleteAllItems();
        for (INT i = 0; i < m_style->GetPartitionCount(); ++i)
            InsertRow(i, m_style->GetPartitionId(i));
        m_list.SetColumnEditKind(kSymbolColumn, VXTL_EDIT_TEXT);
        UpdateButtons();
        return;
    }
    // Rows and partitions are matched by index, and the loop stops at the shorter of the two.
    for (INT i = 0; i < m_style->GetPartitionCount() && i < m_list.GetItemCount(); ++i) {
        const INT id = m_style->GetPartitionId(i);
        HTREEITEM row = RowAt(i);
        const INT numbered = m_list.GetCheck(row, kLeaderColumn) ? 1 : 0;
        // Both sides are compared as yes or no, so a stored flag other than 0 or 1 does not count
        // as a change; the style is called only for a real one.
        if ((m_style->IsPartitionNumbered(id) != 0) != (numbered != 0))
            m_style->SetPartitionNumbered(id, numbered);
        m_style->SetQuantitySymbol(id, TrmStringW(m_list.GetItemText(row, kSymbolColumn).GetString()));
    }
}

void CSpcStylePartitionsEmb::OnAdd() {
    // No selection gives -1, so the new partition goes to index 0, the top of the list; with row 2
    // selected it goes to 3.
    const INT position = SelectedIndex();
    CInsertPartitionDlg dialog(this);
    for (INT i = 0; i < m_style->GetPartitionCount(); ++i) {
        const INT id = m_style->GetPartitionId(i);
        dialog.AddExisting(id, m_style->GetPartitionName(id).GetString(), m_style->IsPartitionNumbered(id));
    }
    if (dialog.DoModal() != IDOK)
        return;
    INT id = dialog.GetPartitionId();
    if (id == kUserPartition)
        id = NextUserPartitionId();
    // A refusal leaves the list untouched, so rows and partitions still match. An id taken from
    // NextUserPartitionId is used up all the same.
    if (m_style->InsertPartition(position + 1, id, dialog.GetPartitionName(), dialog.GetHasLeaders()) == -1) {
        TrmStringW message;
        message.Format(LoadModuleString(IDS_STYLE_PARTITION_NOT_ADDED).GetString(), dialog.GetPartitionName());
        ShowSpcMessage(message, MB_ICONWARNING);
        return;
    }
    InsertRow(position + 1, id);
}

// Above every id the style holds now (a style file may have been read into it since it was
// set) and above every one given out on this page, so a removed partition's id is not reused.
INT CSpcStylePartitionsEmb::NextUserPartitionId() {
    for (INT i = 0; i < m_style->GetPartitionCount(); ++i)
        m_maxUserPartitionId = std::max(m_maxUserPartitionId, m_style->GetPartitionId(i));
    // The field starts at 100, so the first id given is 101 or higher. With 105 the highest in the
    // style the new id is 106; if 106 is then removed, the next is 107.
    return ++m_maxUserPartitionId;
}

void CSpcStylePartitionsEmb::OnChangeName() {
    const INT index = SelectedIndex();
    if (index < 0 || index >= m_style->GetPartitionCount())
        return;
    const INT id = m_style->GetPartitionId(index);
    SpcNameRequest request;
    request.caption = LoadModuleString(IDS_INPUT_PARTITION_NAME);
    request.label = LoadModuleString(IDS_STYLE_PARTITION);
    request.name = m_style->GetPartitionName(id);
    for (INT i = 0; i < m_style->GetPartitionCount(); ++i)
        if (i != index)
            request.taken.Add(m_style->GetPartitionName(m_style->GetPartitionId(i)));
    const TrmStringW old = request.name;
    // Cancelling or keeping the same name changes nothing.
    if (RunNameDialog(request) != IDOK || request.name == old)
        return;
    m_style->SetPartitionName(id, request.name.GetString());
    m_list.SetItemText(RowAt(index), 0, request.name.GetString());
}
