// CTrmDialog's modal loop, which a pick in the drawing may leave and re-enter any number of
// times, and the edit controls' right-click menu.
#include "trmdialog.h"

#include "win/clipboard.h"

CTrmDialog::CTrmDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CTrmDialog::~CTrmDialog() = default;

BOOL CTrmDialog::PreTranslateMessage(MSG* msg) {
    m_pLastMsg = msg;
    return CDialog::PreTranslateMessage(msg);
}

void CTrmDialog::ActivateOwnerIfActive() {
    if (m_hOwner && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(m_hOwner);
}

// While a pick outlives the handler that began it, the owner and the dialog hear that the
// dialog is idle, as the modal loop would tell them, until a later callback ends the pick.
void CTrmDialog::IdleWhilePicking(DWORD flags) {
    while (m_bPicking && m_hWnd) {
        m_bPickStarted = 1;
        if (!(flags & MLF_NOIDLEMSG) && m_hOwner)
            ::SendMessageW(m_hOwner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
        SendMessage(WM_KICKIDLE, 0, 1);
    }
}

// Each pick makes the modal loop return; the loop is entered again until it returns without
// a pick having begun, which only EndDialog brings about.
void CTrmDialog::RunModalLoops(DWORD flags) {
    for (;;) {
        if (!m_bPicking) {
            m_bPickStarted = 0;
            RunModalLoop(flags);
            if (!m_bPicking && !m_bPickStarted)
                return;
        }
        IdleWhilePicking(flags);
        if (!m_hWnd)
            return;
    }
}

INT_PTR CTrmDialog::DoModal() {
    HINSTANCE instance = nullptr;
    HGLOBAL templateHandle = nullptr;
    LPCDLGTEMPLATEW dialogTemplate = LoadModalTemplate(instance, templateHandle);
    if (!dialogTemplate)
        return -1;

    m_hOwner = PreModal();
    AfxUnhookWindowCreate();
    m_bOwnerDisabled = 0;
    if (m_hOwner && ::IsWindowEnabled(m_hOwner)) {
        ::EnableWindow(m_hOwner, FALSE);
        m_bOwnerDisabled = 1;
    }
    try {
        AfxHookWindowCreate(this);
        if (CreateDlgIndirect(dialogTemplate, CWnd::FromHandle(m_hOwner), instance)) {
            if (m_nFlags & WF_CONTINUEMODAL)
                RunModalLoops(MLF_SHOWONIDLE | ((GetStyle() & DS_NOIDLEMSG) ? MLF_NOIDLEMSG : 0));
            if (m_hWnd)
                SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException* exception) {
        exception->Delete();
        m_nModalResult = -1;
    }
    if (m_bOwnerDisabled)
        ::EnableWindow(m_hOwner, TRUE);
    ActivateOwnerIfActive();
    DestroyWindow();
    PostModal();
    if (m_lpszTemplateName)
        FreeResource(templateHandle);
    return m_nModalResult;
}

void CTrmDialog::BeginPick() {
    m_bPicking = 1;
    m_bPickStarted = 1;
    EndModalLoop(IDOK);
    if (m_bOwnerDisabled)
        ::EnableWindow(m_hOwner, TRUE);
    ActivateOwnerIfActive();
    if (m_hWndTop && ::IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = nullptr;
    if (CWinApp* app = AfxGetApp())
        app->EnableModeless(TRUE);
}

// The continue-modal bit stays cleared, so that the loop that ran when the pick began
// returns and DoModal enters a fresh one.
void CTrmDialog::EndPick() {
    if (m_hOwner && ::IsWindowEnabled(m_hOwner)) {
        ::EnableWindow(m_hOwner, FALSE);
        m_bOwnerDisabled = 1;
    }
    if (m_hWnd) {
        SetActiveWindow();
        EnableWindow(TRUE);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    m_bPicking = 0;
}

// ---- CStandardMenu ----

namespace {

constexpr UINT kUndoTextId = 40008;
constexpr UINT kFirstEditTextId = 40013;  // Cut, Copy, Paste, Delete
constexpr UINT kSelectAllTextId = 40025;
constexpr int kTextChars = 64;

void AppendLoaded(CMenu& menu, HINSTANCE module, UINT textId, UINT command) {
    WCHAR text[kTextChars] = {};
    LoadStringW(module, textId, text, kTextChars);
    menu.AppendMenu(MF_STRING, command, text);
}

UINT Enabled(bool enabled) {
    return MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED);
}

}  // namespace

CStandardMenu::~CStandardMenu() {
    DestroyMenu();
}

void CStandardMenu::Create(HINSTANCE module) {
    if (!module)
        module = AfxGetResourceHandle();
    CreatePopupMenu();
    AppendLoaded(*this, module, kUndoTextId, kStdMenuUndo);
    AppendMenu(MF_SEPARATOR);
    for (UINT i = 0; i < 4; ++i)
        AppendLoaded(*this, module, kFirstEditTextId + i, kStdMenuCut + i);
    AppendMenu(MF_SEPARATOR);
    AppendLoaded(*this, module, kSelectAllTextId, kStdMenuSelectAll);
}

void CStandardMenu::UpdateItems(CWnd* edit) {
    EnableMenuItem(kStdMenuPaste, Enabled(IsClipboardFormatAvailable(CF_TEXT)));
    DWORD start = 0;
    DWORD end = 0;
    edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool selection = start != end;
    EnableMenuItem(kStdMenuCut, Enabled(selection));
    EnableMenuItem(kStdMenuCopy, Enabled(selection));
    EnableMenuItem(kStdMenuDelete, Enabled(selection));
    EnableMenuItem(kStdMenuUndo, Enabled(edit->SendMessage(EM_CANUNDO) != 0));
    EnableMenuItem(kStdMenuSelectAll, Enabled(edit->SendMessage(EM_LINELENGTH, static_cast<WPARAM>(-1)) > 0));
}

BOOL CStandardMenu::Execute(UINT id, CWnd* edit) {
    switch (id) {
    case kStdMenuUndo:
        edit->SendMessage(EM_UNDO);
        return TRUE;
    case kStdMenuCut:
        edit->SendMessage(WM_CUT);
        return TRUE;
    case kStdMenuCopy:
        edit->SendMessage(WM_COPY);
        return TRUE;
    case kStdMenuPaste:
        edit->SendMessage(WM_PASTE);
        return TRUE;
    case kStdMenuDelete:
        edit->SendMessage(WM_CLEAR);
        return TRUE;
    case kStdMenuSelectAll:
        edit->SendMessage(EM_SETSEL, 0, -1);
        edit->SendMessage(EM_SCROLLCARET);
        return TRUE;
    default:
        return FALSE;
    }
}
