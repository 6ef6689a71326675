// The "Header" page: one row per column (name, type, shown in the specification, shown in the
// leader); fields chosen together are inserted in the order chosen.
#include "stylepageheader.h"

#include "bomsheetmodule.h"
#include "insertfielddlg.h"
#include "resource.h"

namespace {

// Shows the style's columns as rows of the list and keeps the two in step: row i stands for the
// style's column i. Adding and renaming change the style at once, while check marks clicked in the
// list wait until Exchange stores the page. Exchange(0) rebuilds the rows from the style, and
// InsertRow fills each row both there and after an add, so the style must hold a column's data
// before its row is made.
constexpr int kTypeColumn = 1;
constexpr int kSpecificationColumn = 2;
constexpr int kLeaderColumn = 3;
// The order of the entries gives the column numbers above: the name is 0, the type 1 and the check
// columns 2 and 3. An entry put in between needs those constants renumbered.
constexpr CSpcStyleListPage::ColumnSpec kColumns[] = {{IDS_STYLE_FIELD_NAME, 150},
                                                      {IDS_STYLE_FIELD_TYPE, 100},
                                                      {IDS_STYLE_SHOW_IN_SPECIFICATION, 50},
                                                      {IDS_STYLE_SHOW_IN_LEADER, 50}};

}  // namespace

CSpcStyleHeaderEmb::CSpcStyleHeaderEmb() : CSpcStyleListPage(IDD_STYLE_HEADER) {}

const CSpcStyleListPage::ColumnSpec* CSpcStyleHeaderEmb::Columns(int& count) const {
    count = static_cast<int>(std::size(kColumns));
    return kColumns;
}

void CSpcStyleHeaderEmb::InsertRow(INT index, INT id) {
    // Starts at 0, which GetFieldTypeName shows as the undefined type, so a type the style does
    // not fill in still gets a text.
    INT type = 0;
    m_style->GetColumnType(id, type);
    HTREEITEM row = m_list.InsertItemAt(index);
    m_list.SetItemText(row, 0, m_style->GetColumnName(id).GetString());
    m_list.SetItemText(row, kTypeColumn, GetFieldTypeName(type).GetString());
    m_list.SetCheck(row, kSpecificationColumn, m_style->GetColumnShown(id, kSpcInSpecification) ? TRUE : FALSE);
    m_list.SetCheck(row, kLeaderColumn, m_style->GetColumnShown(id, kSpcInLeader) ? TRUE : FALSE);
}

void CSpcStyleHeaderEmb::Exchange(int direction) {
    if (!Ready())
        return;
    if (direction == 0) {
        m_list.DeleteAllItems();
        for (INT i = 0; i < m_style->GetColumnCount(); ++i)
            InsertRow(i, m_style->GetColumnId(i));
        UpdateButtons();
        return;
    }
    // Stores the check marks alone; names and order are already in the style. Both counts bound
    // the loop, so a list with fewer rows than the style has columns leaves the remaining columns
    // as they are.
    for (INT i = 0; i < m_style->GetColumnCount() && i < m_list.GetItemCount(); ++i) {
        const INT id = m_style->GetColumnId(i);
        HTREEITEM row = RowAt(i);
        m_style->SetColumnShown(id, kSpcInSpecification, m_list.GetCheck(row, kSpecificationColumn) ? 1 : 0);
        m_style->SetColumnShown(id, kSpcInLeader, m_list.GetCheck(row, kLeaderColumn) ? 1 : 0);
    }
}

void CSpcStyleHeaderEmb::OnAdd() {
    INT position = SelectedIndex();
    // With no row selected the fields go to the end: 5 rows give position 4, so the first field is
    // inserted at 5.
    if (position < 0)
        position = m_list.GetItemCount() - 1;
    CInsertField dialog(this);
    for (INT i = 0; i < m_style->GetColumnCount(); ++i) {
        const INT id = m_style->GetColumnId(i);
        INT type = 0;
        INT kind = 0;
        m_style->GetColumnType(id, type);
        m_style->GetColumnKind(id, kind);
        dialog.AddExisting(id, m_style->GetColumnName(id).GetString(), type, kind);
    }
    if (dialog.DoModal() != IDOK)
        return;
    for (INT i = 0; i < dialog.GetChosenCount(); ++i) {
        const INT id = m_style->InsertColumn(position + 1, dialog.GetChosenId(i), dialog.GetChosenName(i),
                                             dialog.GetChosenType(i), dialog.GetChosenKind(i));
        // A refused field is skipped and position stays, so the next field takes the place this
        // one would have had.
        if (id == -1)
            continue;
        // The flags must be set before InsertRow below, which reads them back from the style for
        // the check marks.
        m_style->SetColumnShown(id, kSpcInSpecification, dialog.GetChosenShow(i, true));
        m_style->SetColumnShown(id, kSpcInLeader, dialog.GetChosenShow(i, false));
        m_style->SetColumnWidth(id, kSpcInSpecification, dialog.GetChosenWidth(i, true));
        m_style->SetColumnWidth(id, kSpcInLeader, dialog.GetChosenWidth(i, false));
        // Asking the style for the index puts the next field right after this one: with row 1
        // selected, two accepted fields land at 2 and 3.
        position = m_style->FindColumn(id);
        InsertRow(position, id);
    }
}

void CSpcStyleHeaderEmb::OnChangeName() {
    const INT index = SelectedIndex();
    if (index < 0 || index >= m_style->GetColumnCount())
        return;
    const INT id = m_style->GetColumnId(index);
    SpcNameRequest request;
    request.caption = LoadModuleString(IDS_STYLE_CHANGE_FIELD_NAME);
    request.label = LoadModuleString(IDS_STYLE_FIELD_NAME);
    request.name = m_style->GetColumnName(id);
    request.columns = m_style;
    request.column = id;
    const TrmStringW old = request.name;
    // Cancelling or keeping the same name leaves here, before the message and before the style is
    // touched.
    if (RunNameDialog(request) != IDOK || request.name == old)
        return;
    ShowSpcMessage(LoadModuleString(IDS_STYLE_FIELD_RENAMED), MB_ICONWARNING);
    m_style->SetColumnName(id, request.name.GetString());
    m_list.SetItemText(RowAt(index), 0, request.name.GetString());
}
