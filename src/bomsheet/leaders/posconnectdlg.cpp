// The record choice by position number ("Select position record").
#include "posconnectdlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcutils.h"
#include "styles/specgrid.h"
#include "tmtyp/context.h"
#include "win/commctrl.h"

namespace {

// The image lists and the tool bar treat this grey as transparent, so a bitmap drawn on another
// background would show that background.
constexpr COLORREF kMaskColour = RGB(192, 192, 192);
constexpr LPCWSTR kHelpTopic = u"TRM_HELP_TT_LINK_POS";
constexpr int kGap = 4;

// One report column. The specification's own name for `field` becomes the caption; the string
// `fallback` stands in when that name is empty.
struct Column {
    INT field;
    UINT fallback;
    int image;  // -1: none
    int width;
};
// The order must match the field list in AppendRow, which writes its cells by column index.
// Performance stands last so that the position list can stop after three columns.
constexpr Column kColumns[] = {{kSpcFieldPosition, IDS_FIELD_POSITION, 4, 30},
                               {kSpcFieldMark, IDS_FIELD_MARK, 5, 120},
                               {kSpcFieldName, IDS_FIELD_NAME, 6, 150},
                               {kSpcFieldPerformance, IDS_FIELD_PERFORMANCE, -1, 35}};

// The keys that can move a list's selection; PreTranslateMessage refreshes the execution list when
// it sees one.
bool IsNavigationKey(WPARAM key) {
    return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN;
}

// A record whose position cannot be read counts as 0 and so sorts ahead of the positive numbers.
INT PositionOf(CSpecification* specification, INT recordId) {
    TRMVariant position;
    return specification->GetRecordField(recordId, kSpcFieldPosition, position) ? position.ToInt() : 0;
}

}  // namespace

PositionConnectionDlg::PositionConnectionDlg(CWnd* parent) : CDialog(IDD_POSCONNECT, parent) {}

// The answer decides the columns, the layout, the filling and what OnOK writes, so the
// specification must be set before DoModal and keep its type while the dialog is open.
bool PositionConnectionDlg::HasExecutions() const {
    const INT type = m_pSpecification->GetSpecificationType();
    return type != kSpcTypeSimple && type != kSpcTypeWiring;
}

BOOL PositionConnectionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The lists get their windows before anything else uses them. LayOut, which WM_SIZE can also
    // call, returns early while m_positions has none.
    m_positions.SubclassDlgItem(IDC_POSCONNECT_POSITIONS, this);
    m_executions.SubclassDlgItem(IDC_POSCONNECT_EXECUTIONS, this);
    if (gpTmContext)
        SetIcon(gpTmContext->getIcon(101), FALSE);
    if (!m_toolBar.Create(this, IDC_POSCONNECT_TOOLBAR, IDR_POSCONNECT_TOOLBAR, FALSE))
        return FALSE;
    if (m_toolBar.LoadIDR(IDR_POSCONNECT_TOOLBAR, kMaskColour, 0, 0))
        m_toolBar.UpdatePosition(0);
    // The columns keep their given widths: "Position" beside its image in 30 pixels, or a long
    // name, shows whole as a tip.
    for (CListCtrl* list : {&m_positions, &m_executions})
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_LABELTIP);
    m_rowImages.Create(IDB_SPCGRID_IMAGES, 12, 0, kMaskColour);
    m_headerImages.Create(IDB_SPCGRID_IMAGES, 12, 0, kMaskColour);
    for (CListCtrl* list : {&m_positions, &m_executions}) {
        list->SetImageList(&m_rowImages, LVSIL_SMALL);
        list->GetHeaderCtrl()->SetImageList(&m_headerImages);
    }
    // Columns come before rows, since AppendRow writes each cell into a column that must already
    // exist.
    AddColumns();
    LayOut();
    FillPositionList();
    return TRUE;
}

void PositionConnectionDlg::AddColumns() {
    for (int i = 0; i < 4; ++i) {
        TrmStringW caption = m_pSpecification->GetFieldName(kColumns[i].field);
        if (caption.IsEmpty()) {
            const TrmStringW text = LoadModuleString(kColumns[i].fallback);
            // A fallback text that opens with a dot loses it: ".Name" becomes "Name".
            caption = text.GetString()[0] == u'.' ? TrmStringW(text.GetString() + 1) : text;
        }
        LVCOLUMNW column{};
        // A column without an image must leave the image bits out. Performance has -1, so only its
        // text, width and format are passed.
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | (kColumns[i].image >= 0 ? LVCF_IMAGE : 0u);
        column.fmt = LVCFMT_LEFT | (kColumns[i].image >= 0 ? LVCFMT_IMAGE : 0);
        column.cx = kColumns[i].width;
        column.iImage = kColumns[i].image;
        // The control copies the text while inserting, so `caption` may end with this pass of the
        // loop.
        column.pszText = const_cast<LPWSTR>(caption.GetString());
        if (i < 3)
            m_positions.InsertColumn(i, &column);
        if (HasExecutions())
            m_executions.InsertColumn(i, &column);
    }
    // The control stays in the dialog but is hidden; LayOut then gives its height to the position
    // list.
    if (!HasExecutions())
        m_executions.ShowWindow(SW_HIDE);
}

// Adds the record at the end of the list and keeps its id as the item data, from which
// FillExecutionList and OnOK read the choice back. Callers first make sure that the record can be
// fetched.
void PositionConnectionDlg::AppendRow(CListCtrl& list, INT recordId, bool withPerformance) {
    IRecord* record = m_pSpecification->GetRecord(recordId);
    const int row = list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, list.GetItemCount(), u"", 0, 0, I_IMAGECALLBACK,
                                    recordId);
    const INT fields[] = {kSpcFieldPosition, kSpcFieldMark, kSpcFieldName, kSpcFieldPerformance};
    for (int column = 0; column < (withPerformance ? 4 : 3); ++column) {
        TrmStringW text;
        FormatRecordField(m_pSpecification, record, fields[column], text);
        // The '#' marks of kept name parts are not shown.
        if (fields[column] == kSpcFieldName || fields[column] == kSpcFieldPerformance)
            text = RemoveChar(text.GetString(), u'#');
        list.SetItemText(row, column, text.GetString());
    }
}

void PositionConnectionDlg::FillPositionList() {
    SpcIdList ids;
    m_pSpecification->QueryRecordIds(ids, 2, 1);
    // A plain exchange sort by position: the lists are short.
    for (INT pass = 0; pass + 1 < ids.GetSize(); ++pass) {
        for (INT i = 0; i + 1 < ids.GetSize(); ++i) {
            // The test is strict, so records with equal positions keep the order of the query.
            // Positions 3, 1, 2 become 1, 2, 3 within the first pass, and the second finds nothing
            // to swap.
            if (PositionOf(m_pSpecification, ids.ElementAt(i + 1)) < PositionOf(m_pSpecification, ids.ElementAt(i))) {
                const INT earlier = ids.ElementAt(i);
                ids.ElementAt(i) = ids.ElementAt(i + 1);
                ids.ElementAt(i + 1) = earlier;
            }
        }
    }
    for (INT i = 0; i < ids.GetSize(); ++i) {
        // An id whose record cannot be fetched gets no row.
        if (!m_pSpecification->GetRecord(ids.ElementAt(i)))
            continue;
        AppendRow(m_positions, ids.ElementAt(i), false);
        // The preset record is only marked, not selected: OK needs the user's choice.
        if (m_nRecordId != -1 && m_nRecordId == ids.ElementAt(i))
            m_positions.SetSelectionMark(m_positions.GetItemCount() - 1);
    }
    // At the start no row is selected, so the execution list stays empty until the user chooses a
    // position.
    FillExecutionList();
}

// Rebuilds the lower list from the row selected above: with a record at position 5 selected, each
// record whose position is 5 gets a row. Without a selection the rows stay as they were.
void PositionConnectionDlg::FillExecutionList() {
    if (!HasExecutions())
        return;
    const int selected = m_positions.GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0) {
        const INT recordId = static_cast<INT>(m_positions.GetItemData(selected));
        if (!m_pSpecification->GetRecord(recordId))
            return;
        const INT position = PositionOf(m_pSpecification, recordId);
        m_executions.DeleteAllItems();
        SpcIdList ids;
        m_pSpecification->QueryRecordIds(ids, 0, 0);
        for (INT i = 0; i < ids.GetSize(); ++i) {
            // The read is tested here instead of going through PositionOf, which would turn a
            // missing position into 0 and let that record join those really at 0.
            TRMVariant value;
            if (m_pSpecification->GetRecord(ids.ElementAt(i)) &&
                m_pSpecification->GetRecordField(ids.ElementAt(i), kSpcFieldPosition, value) && value.ToInt() == position)
                AppendRow(m_executions, ids.ElementAt(i), true);
        }
        // The id follows the user's browsing, but the caller does not see this: the export copies
        // it back only after IDOK.
        m_nRecordId = recordId;
    }
    m_executions.SetSelectionMark(0);
}

// Confirms only a selected record that can still be fetched. Otherwise the dialog ends as
// cancelled, and the caller's ids stay as they were.
void PositionConnectionDlg::OnOK() {
    const int selected = m_positions.GetSafeHwnd() ? m_positions.GetNextItem(-1, LVNI_SELECTED) : -1;
    const INT recordId = selected >= 0 ? static_cast<INT>(m_positions.GetItemData(selected)) : -1;
    if (recordId < 0 || !m_pSpecification->GetRecord(recordId)) {
        EndDialog(IDCANCEL);
        return;
    }
    m_nRecordId = recordId;
    if (HasExecutions()) {
        // Cleared first, so that the id passed in cannot come back as if the user had chosen it.
        // For types without executions it is left alone and goes back unchanged.
        m_nExecutionRecordId = -1;
        const int execution = m_executions.GetNextItem(-1, LVNI_SELECTED);
        const INT executionId = execution >= 0 ? static_cast<INT>(m_executions.GetItemData(execution)) : -1;
        if (executionId >= 0 && m_pSpecification->GetRecord(executionId))
            m_nExecutionRecordId = executionId;
    }
    EndDialog(IDOK);
}

BOOL PositionConnectionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDS_HELP_TIP) {
        ShowHelp();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL PositionConnectionDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == IDC_POSCONNECT_POSITIONS && header->code == NM_DBLCLK) {
        OnOK();
        return TRUE;
    }
    if (header->idFrom == IDC_POSCONNECT_POSITIONS && header->code == NM_CLICK) {
        FillExecutionList();
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL PositionConnectionDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        ShowHelp();
        return TRUE;
    }
    // The execution list follows before the key moves the selection, as the list was.
    if (msg->message == WM_KEYDOWN && IsNavigationKey(msg->wParam))
        FillExecutionList();
    // The key is not swallowed: the list still has to receive it to move its selection.
    return CDialog::PreTranslateMessage(msg);
}

LRESULT PositionConnectionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        // The base class handles the new size first; the controls are then placed from the
        // resulting client area.
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        LayOut();
        return result;
    }
    if (message == WM_VKEYTOITEM && LOWORD(wParam) == VK_F1) {
        ShowHelp();
        // For this message -2 means that the key was dealt with in full and the list box should do
        // nothing more.
        return -2;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void PositionConnectionDlg::ShowHelp() {
    if (gpTmContext)
        gpTmContext->showHelp(kHelpTopic, m_hWnd);
}

// Stacks the lists above a bottom row that holds the tool bar and the two buttons. It takes the
// size of both buttons from OK and does nothing until the windows it needs exist.
void PositionConnectionDlg::LayOut() {
    CWnd* okButton = GetDlgItem(IDOK);
    CWnd* cancelButton = GetDlgItem(IDCANCEL);
    if (!m_hWnd || !m_positions.GetSafeHwnd() || !okButton || !cancelButton)
        return;
    CRect client;
    GetClientRect(&client);
    CRect button;
    okButton->GetWindowRect(&button);
    const int h = button.Height();
    const int w = button.Width();
    const int listsBottom = client.bottom - h - 2 * kGap;
    int positionsBottom = listsBottom;
    if (HasExecutions()) {
        // The executions take the lower third, less a gap. With a client height of 331 and buttons
        // 23 high, listsBottom is 300, the positions end at 200, and the executions start at 208
        // with a height of 92.
        positionsBottom -= listsBottom / 3;
        m_executions.MoveWindow(0, positionsBottom + 2 * kGap, client.Width(), listsBottom - positionsBottom - 2 * kGap);
    }
    m_positions.MoveWindow(0, 0, client.Width(), positionsBottom);
    const int top = client.bottom - h - kGap;
    cancelButton->MoveWindow(client.right - kGap - w, top, w, h);
    // Placed from the right edge: in a client 400 wide with buttons of 75, Cancel starts at 321
    // and OK at 234, which leaves 12 pixels between them.
    okButton->MoveWindow(client.right - kGap - w - 3 * kGap - w, top, w, h);
    if (CWnd* place = GetDlgItem(IDC_POSCONNECT_TOOLBAR)) {
        CRect placeRect;
        place->GetWindowRect(&placeRect);
        place->MoveWindow(kGap, top, placeRect.Width(), h);
    }
    Invalidate();
    UpdateWindow();
}

extern "C" TRM_EXPORT INT SelectPositionRecordFromDlg(CSpecification* specification, INT* recordId, INT* executionRecordId) {
    // Other modules call this by name: a null argument is refused rather than followed.
    if (!specification || !recordId || !executionRecordId)
        return 0;
    // Declared before the dialog, so it is destroyed after it and covers its whole life.
    BomsheetResourceScope resources;
    PositionConnectionDlg dialog(nullptr);
    dialog.m_nRecordId = *recordId;
    dialog.m_nExecutionRecordId = *executionRecordId;
    dialog.m_pSpecification = specification;
    if (dialog.DoModal() != IDOK)
        return 0;
    *recordId = dialog.m_nRecordId;
    *executionRecordId = dialog.m_nExecutionRecordId;
    return 1;
}
