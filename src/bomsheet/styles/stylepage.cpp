// The style editor's page base and the runners of the name and performance dialogs.
#include "stylepage.h"

#include "changenamedlg.h"
#include "insertperformancedlg.h"
#include "win/window.h"

namespace {

// Gives the style editor's pages their common behaviour: a page keeps a counted reference to the
// style it edits, and block pages move a fixed-size data block between that style and their
// controls through Store and Load. Check box words are copied by table in both directions. The
// name and performance dialogs start through two replaceable pointers.
SpcNameDialogRunner gNameRunner = RunChangeNameDialog;
SpcPerformanceDialogRunner gPerformanceRunner = RunInsertPerformanceDialog;

}  // namespace

void SetStyleDialogRunners(SpcNameDialogRunner name, SpcPerformanceDialogRunner performance) {
    gNameRunner = name ? name : RunChangeNameDialog;
    gPerformanceRunner = performance ? performance : RunInsertPerformanceDialog;
}

INT_PTR RunNameDialog(SpcNameRequest& request) {
    return gNameRunner(request);
}

INT_PTR RunPerformanceDialog(SpcPerformanceRequest& request) {
    return gPerformanceRunner(request);
}

CSpcStylePage::~CSpcStylePage() {
    SetStyle(nullptr);
}

void CSpcStylePage::SetStyle(ISpecificationStyle* style) {
    // The new style gains its reference before the old one loses its own, so passing the style
    // already held cannot destroy it in between.
    if (style)
        style->AddRef();
    if (m_style)
        m_style->Release();
    m_style = style;
}

BOOL CSpcStylePage::PreTranslateMessage(MSG* msg) {
    // Enter, Escape and F1 reach the focused control and then the editor, which takes them as
    // OK, Cancel and help: the page's own dialog manager must not eat them.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_F1)) {
        return FALSE;
    }
    return CDialog::PreTranslateMessage(msg);
}

TrmStringW DlgItemString(const CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return TrmStringW(text.GetString());
}

INT CSpcStylePage::ItemInt(int id) const {
    // Read as signed; with no success flag asked for, text that is not a number comes back as 0.
    return static_cast<INT>(GetDlgItemInt(id, nullptr, TRUE));
}

void CSpcStylePage::ShowItem(int id, bool shown) {
    if (CWnd* item = GetDlgItem(id))
        item->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void CSpcStylePage::EnableItem(int id, bool enabled) {
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enabled);
}

void CSpcBlockPage::Exchange(int direction) {
    if (!ControlsExist())
        return;
    if (direction == 1)
        Store();
    else
        Load();
}

bool CSpcBlockPage::ReadBlock(BYTE* bytes) const {
    // The call without a buffer only asks for the size, so a block of another length is not copied
    // into the caller's m_blockSize bytes.
    if (!m_style || m_style->GetDataBlock(m_blockKey, nullptr, 0) != m_blockSize)
        return false;
    m_style->GetDataBlock(m_blockKey, bytes, m_blockSize);
    return true;
}

void CSpcBlockPage::WriteBlock(const BYTE* bytes) {
    if (m_style)
        m_style->SetDataBlock(m_blockKey, bytes, m_blockSize);
}

void CSpcBlockPage::StoreChecks(const SpcCheckWord* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (GetDlgItem(words[i].id))
            *words[i].word = Checked(words[i].id) ? 1 : 0;
    }
}

// Any value but 0 checks the box: a loaded -1 shows as checked, and the next StoreChecks writes it
// back as 1.
void CSpcBlockPage::LoadChecks(const SpcCheckWord* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (GetDlgItem(words[i].id))
            Check(words[i].id, *words[i].word != 0);
    }
}
