// The position editor: start and layout, closing (every way out ends in OK), the command
// states, and the notices to the project system.
#include "positioneditdlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "styles/spctooltips.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/projectlink.h"
#include "tmtyp/settings.h"
#include "trmspcleader.h"
#include "win/commctrl.h"

namespace {

constexpr COLORREF kMaskColour = RGB(192, 192, 192);
constexpr LPCWSTR kHelpTopic = u"TRM_HELP_POSITION";
// These ids must agree with the menu and tool bar resources, because EnableCommand looks each
// command up by its id in both.
constexpr UINT kCmdAddStandardParts = 32771;
constexpr UINT kCmdSelectFromKpx = 32773;
constexpr UINT kCmdLinkFile = 32779;
constexpr UINT kCmdBreakLink = 32780;
constexpr UINT kCmdSpecificationDialog = 32801;
constexpr UINT kCmdLinkInfo = 32812;
constexpr UINT kCmdClose = 32785;
constexpr UINT kCmdAddPosition = 32828;
constexpr UINT kCmdAutoSort = 27760;
constexpr UINT kCmdHelp = 57670;

void Trace(const char* text) {
    TrmTraceA(text, kTrmKindError, kTrmColourError, "positioneditdlg", __LINE__);
}

// The leader the grid shows, add-referenced; null when it cannot be fetched.
ITmSpcLeader* LeaderOf(const CSpecificationTable& grid) {
    // An empty variant and a null work id both mean that the grid shows no leader, and neither is
    // looked up. A caller that gets a leader must release it.
    const TRMVariant id = grid.GetLeaderId();
    return id.IsEmpty() || id.ToWorkID().IsNull() ? nullptr : GetSpcLeader(id.ToWorkID());
}

}  // namespace

IPositionDialog* CreatePositionEditDlg(CWnd* parent) {
    return new CPositionEditDlg(parent);
}

// The project object is asked for only outside document mode. If it cannot be made, m_pProject
// stays null and the editor still works; NoticeSpecification traces the fault when there is
// something to report.
CPositionEditDlg::CPositionEditDlg(CWnd* parent) : CDialog(IDD_POSEDIT, parent), m_session(u"PosDlg") {
    if (!ProjectMode() || !gpTmObjManager)
        return;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmProjectInteraction);
    // QueryInterface gives m_pProject a reference of its own, which the destructor releases.
    if (object)
        object->QueryInterface(IID_ITmSpcProjectInteract, reinterpret_cast<void**>(&m_pProject));
}

CPositionEditDlg::~CPositionEditDlg() {
    if (m_pProject)
        m_pProject->Release();
}

bool CPositionEditDlg::ProjectMode() const {
    return !IsDocumentSpecificationMode();
}

// ---------------------------------------------------------------------------------------------
// Start and layout

BOOL CPositionEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_POSEDIT_GRID, this);
    m_session.SilenceBeep();
    // The dialog can run without its menu: EnableCommand checks for one before it sets a state.
    if (m_menu.LoadMenu(IDR_POSEDIT_MENU))
        SetMenu(&m_menu);
    if (!CreateControlToolTips(m_toolTips, *this) || !CreateToolBar())
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // Laid out by hand, because the tool bar and the subclassed grid exist only from here on.
    OnSize(client.Width(), client.Height());
    m_session.Enter(*this);
    // A new leader writes its content before its rows are filled: one placed on a part shows
    // that part, an empty one starts on a new record row.
    const bool newLeader = m_grid.GetEditorParams().Mode && m_grid.GetSpecification();
    SpcRecordContent content;
    // For a leader that is not new the test stops at `newLeader`, so EnsureLeaderContent is not
    // called and the leader's content is left alone.
    const bool hasContent = newLeader && m_grid.EnsureLeaderContent(content);
    m_grid.SetViewMode(kViewLeader);
    // Runs after the view mode is set. A new leader whose content holds one item gets no extra
    // row; one with no content, or with an empty item list, gets a record to type into.
    if (newLeader && (!hasContent || content.Items.GetSize() == 0))
        m_grid.OnInsertRecord();
    // Sets the command states for the first time, by the same message that reports later changes
    // of the table.
    SendMessageW(m_hWnd, kMsgTableChanged, 0, 0);
    m_nStandardPartsRequested = 0;
    return TRUE;
}

bool CPositionEditDlg::CreateToolBar() {
    if (!m_toolBar.Create(this, IDC_POSEDIT_TOOLBAR, IDR_POSEDIT_TOOLBAR, FALSE))
        return false;
    if (!m_toolBar.LoadIDR(IDR_POSEDIT_TOOLBAR, kMaskColour, IDB_POSEDIT_HOT, kMaskColour))
        return false;
    m_toolBar.UpdatePosition(0);
    return true;
}

// Works from the client rectangle and not from its arguments, so it can be called with any size.
// With a tool bar 26 high, the bar stands at 4 and the grid starts at 32; a client height of 200
// leaves the grid 168.
void CPositionEditDlg::OnSize(int width, int height) {
    (void)width;
    (void)height;
    CWnd* place = GetDlgItem(IDC_POSEDIT_TOOLBAR);
    if (!place)
        return;
    SetFocus();
    CRect client;
    GetClientRect(&client);
    int top = 4;
    // The placeholder's own style: while the dialog starts, no child counts as shown yet.
    if ((place->GetStyle() & WS_VISIBLE) && m_toolBar.GetSafeHwnd()) {
        const CSize size = m_toolBar.CalcFixedLayout();
        place->SetWindowPos(nullptr, 0, 0, size.cx, size.cy + 4, SWP_NOMOVE | SWP_NOZORDER);
        m_toolBar.SetWindowPos(nullptr, 0, 4, size.cx, size.cy, SWP_NOZORDER);
        if (CWnd* separator = GetDlgItem(IDC_POSEDIT_SEPARATOR))
            separator->SetWindowPos(nullptr, client.left, client.top, client.Width(), 2, SWP_NOZORDER);
        top = size.cy + 6;
    }
    // The lower limit of 0 keeps a very small window from giving the grid a negative height:
    // client height 20 with top 32 gives 0, not -12.
    if (m_grid.GetSafeHwnd())
        m_grid.SetWindowPos(nullptr, client.left, top, client.Width(), std::max<int>(client.bottom - top, 0), SWP_NOZORDER);
}

// ---------------------------------------------------------------------------------------------
// Closing: Cancel, Escape, "Close" and the close box all keep the edits

void CPositionEditDlg::OnCancel() {
    // Goes through WM_CLOSE so that Cancel and Escape take the same path as the close box: OnClose
    // keeps the placement, then OnOK ends the session.
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CPositionEditDlg::OnClose() {
    // The placement is read while the window still stands; OnOK may end the dialog.
    m_session.KeepPlacement(*this);
    OnOK();
}

void CPositionEditDlg::OnOK() {
    // The session can refuse to end, and then the dialog stays open.
    if (m_session.End(m_grid))
        EndDialog(IDOK);
}

void CPositionEditDlg::CloseFor(INT& request) {
    // The request is noted before closing, because whoever ran DoModal asks for it through
    // IPositionDialog once the dialog has ended.
    request = 1;
    OnClose();
}

// ---------------------------------------------------------------------------------------------
// Commands and messages

BOOL CPositionEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The grid is offered each command first, so the record commands it knows are dealt with
    // there, and the switch sees only what it leaves.
    if (m_grid.GetSafeHwnd() && m_grid.OnCmdMsg(id, 0, nullptr, nullptr))
        return TRUE;
    switch (id) {
    case kCmdSpecificationDialog:
        CloseFor(m_nSpecificationRequested);
        return TRUE;
    case kCmdAddStandardParts:
        CloseFor(m_nStandardPartsRequested);
        return TRUE;
    case kCmdClose:
        OnClose();
        return TRUE;
    case kCmdAutoSort:
        OnAutoSort();
        return TRUE;
    case kCmdHelp:
        OnHelp();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CPositionEditDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TTN_NEEDTEXTW)
        return AnswerToolTipText(header, result);
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CPositionEditDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        OnHelp();
        return TRUE;
    }
    // Tab and Enter belong to the grid's cell editing, not to the dialog's navigation.
    if (msg->wParam == VK_TAB || msg->wParam == VK_RETURN) {
        TranslateMessage(msg);
        DispatchMessageW(msg);
        return TRUE;
    }
    // The tool tip control has to see the mouse messages meant for the other controls to know when
    // to show.
    if (m_toolTips.GetSafeHwnd())
        m_toolTips.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CPositionEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        const int width = LOWORD(lParam);
        const int height = HIWORD(lParam);
        // A minimised window reports 0 by 0, and the base class is not told of that size. OnSize
        // still runs and reads the client area itself.
        const LRESULT result = width && height ? CDialog::WindowProc(message, wParam, lParam) : 0;
        OnSize(width, height);
        return result;
    }
    case WM_CLOSE:
        // Answered here and not passed on: the standard dialog handling turns WM_CLOSE into
        // Cancel, and OnCancel would send WM_CLOSE again.
        OnClose();
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus();
        return CDialog::WindowProc(message, wParam, lParam);
    case WM_HELP:
        // F1 is already answered in PreTranslateMessage, so the message that Windows sends for the
        // same key is dropped and the help does not open twice.
        return 0;
    case kMsgGridHelp:
        OnHelp();
        return 0;
    case kMsgTableChanged:
        UpdateCommands();
        return 0;
    case kMsgRecordAdded:
        return OnRecordAdded(static_cast<INT>(wParam));
    case kMsgRecordRemoved:
        return OnRecordRemoved(static_cast<INT>(wParam));
    case kMsgAfterEdit:
        return OnCellEdited(static_cast<int>(wParam), static_cast<int>(lParam));
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

void CPositionEditDlg::OnHelp() {
    if (gpTmContext)
        gpTmContext->showHelp(kHelpTopic, m_hWnd);
}

void CPositionEditDlg::OnAutoSort() {
    ITmSpcLeader* leader = m_grid.GetSafeHwnd() ? LeaderOf(m_grid) : nullptr;
    if (leader) {
        // Flips the leader's flag, then brings leader and specification into step, mode 0 before
        // mode 1, and only then refills the rows, so that the grid shows the resulting order.
        leader->SetAutoSort(!leader->GetAutoSort());
        if (CSpecification* specification = m_grid.GetSpecification()) {
            leader->SyncWithSpecification(specification, 0);
            leader->SyncWithSpecification(specification, 1);
            m_grid.FillRows();
        }
        leader->Release();
    }
    // Sent even when there was no leader: UpdateCommands then sets the check mark from the actual
    // state and not from the click.
    SendMessageW(m_hWnd, kMsgTableChanged, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Command states

void CPositionEditDlg::EnableCommand(UINT id, bool enabled) {
    if (m_toolBar.GetSafeHwnd() && m_toolBar.CommandToIndex(id) >= 0)
        m_toolBar.EnableButton(static_cast<int>(id), enabled);
    if (CMenu* menu = GetMenu())
        menu->EnableMenuItem(id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void CPositionEditDlg::UpdateCommands() {
    // Without a leader the sort counts as on, which checks the button and keeps both move commands
    // disabled.
    bool autoSort = true;
    if (ITmSpcLeader* leader = m_grid.GetSafeHwnd() ? LeaderOf(m_grid) : nullptr) {
        autoSort = leader->GetAutoSort() != 0;
        leader->Release();
    }
    if (m_toolBar.GetSafeHwnd())
        m_toolBar.CheckButton(static_cast<int>(kCmdAutoSort), autoSort);
    const int row = m_grid.GetSafeHwnd() ? m_grid.GetSelectedItem() : -1;
    const int rows = m_grid.GetSafeHwnd() ? m_grid.GetItemCount() : 0;
    const bool clipboard = m_grid.GetSafeHwnd() && !m_grid.ClipboardIsEmpty();
    EnableCommand(kCmdAddPosition, false);
    EnableCommand(kCmdAddStandardParts, m_grid.GetEditorParams().Flag != 0);
    // With no row selected, only the commands that bring a record in can be open; paste also needs
    // something on the clipboard.
    if (row < 0) {
        for (UINT id : {kCmdCutRecord, kCmdCopyRecord, kCmdDeleteRecord, kCmdMoveDown, kCmdMoveUp, kCmdLinkFile,
                        kCmdBreakLink, kCmdLinkInfo})
            EnableCommand(id, false);
        EnableCommand(kCmdInsertRecord, true);
        EnableCommand(kCmdSelectFromKpx, true);
        EnableCommand(kCmdPasteRecord, clipboard);
        return;
    }
    // These are switched on as a group and some are narrowed below, so the order matters: linking
    // a file is turned off again for a standard part.
    for (UINT id : {kCmdAddPosition, kCmdInsertRecord, kCmdSelectFromKpx, kCmdLinkFile, kCmdCutRecord,
                    kCmdCopyRecord, kCmdDeleteRecord})
        EnableCommand(id, true);
    // Moving by hand needs a second row and an order that the leader does not sort itself. Three
    // rows with auto sort off allow it; one row, or auto sort on, does not.
    EnableCommand(kCmdMoveDown, rows >= 2 && !autoSort);
    EnableCommand(kCmdMoveUp, rows >= 2 && !autoSort);
    EnableCommand(kCmdPasteRecord, clipboard);
    // The row's image tells what kind of record it is: only a linked file has a link to break or
    // to show.
    const int image = m_grid.GetItemImage(row);
    EnableCommand(kCmdLinkFile, image != kImageStandardPart);
    EnableCommand(kCmdBreakLink, image == kImageLinkedFile);
    EnableCommand(kCmdLinkInfo, image == kImageLinkedFile);
}

// ---------------------------------------------------------------------------------------------
// Notices to the project system (outside document mode)

// The specification whose record the project system is to hear about; null when there is
// nothing to tell (document mode) or it cannot be told, traced as a fault. A grid without a
// specification is a fault only when a record was added to it.
CSpecification* CPositionEditDlg::NoticeSpecification(INT recordId, bool specificationExpected) {
    CSpecification* specification = m_grid.GetSpecification();
    // Asked before the faults are looked for, so document mode leaves no trace lines.
    if (!ProjectMode())
        return nullptr;
    if (!specification) {
        if (specificationExpected)
            Trace("Error: specification is null.");
        return nullptr;
    }
    if (recordId < 0) {
        Trace("Error: incorrect record id.");
        return nullptr;
    }
    if (!m_pProject) {
        Trace("Error: cant create specification project interact object.");
        return nullptr;
    }
    return specification;
}

LRESULT CPositionEditDlg::OnRecordAdded(INT recordId) {
    if (CSpecification* specification = NoticeSpecification(recordId, true))
        m_pProject->OnRecordAdded(specification->GetOwnerId(), recordId);
    return 0;
}

LRESULT CPositionEditDlg::OnRecordRemoved(INT recordId) {
    // A removal reported by a grid without a specification is passed over silently, unlike an
    // addition.
    if (CSpecification* specification = NoticeSpecification(recordId, false))
        m_pProject->OnRecordRemoved(specification->GetOwnerId(), recordId);
    return 0;
}

LRESULT CPositionEditDlg::OnCellEdited(int row, int column) {
    // Without a specification there is nothing to report, so this returns before a bad row index
    // could be traced.
    if (!ProjectMode() || !m_grid.GetSpecification())
        return 0;
    if (row < 0) {
        Trace("Error: incorrect row index.");
        return 0;
    }
    // The message gives a row and a column, while the project system is told a record and a field:
    // the row's item data holds the record id, and the grid translates the column.
    const INT recordId = static_cast<INT>(m_grid.GetItemData(row));
    if (CSpecification* specification = NoticeSpecification(recordId, false))
        m_pProject->OnRecordFieldChanged(specification->GetOwnerId(), recordId, m_grid.GetColumnField(column));
    return 0;
}
