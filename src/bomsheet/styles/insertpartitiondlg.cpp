// The "Add partition" dialog.
#include "insertpartitiondlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/specstyle.h"
#include "win/controls.h"
#include "win/msgbox.h"
#include "win/text.h"

namespace {

// Lets the user pick one standard partition the style lacks, or name a new one, and keeps the
// accepted choice in `m_result`. Standard partitions become candidates in the constructor;
// `AddExisting` then marks the style's own, and has to run before the dialog opens because the
// list is filled from the unmarked ones. `OnOK` builds the choice in a local, checks its name
// against the marked candidates and stores it only when it passes.
constexpr int kStandard = 27715;
constexpr int kUser = 27716;
constexpr int kList = 30040;
constexpr int kNameLabel = 27733;
constexpr int kName = 30039;
constexpr int kHasLeaders = 27707;

}  // namespace

// Null text gives an empty string. The terminator is always written, so `size` must be at least 1;
// with a size of 4, "Parts" becomes "Par".
void CopyCut(WCHAR* buffer, INT size, LPCWSTR text) {
    INT length = 0;
    for (; text && text[length] && length < size - 1; ++length)
        buffer[length] = text[length];
    buffer[length] = 0;
}

CInsertPartitionDlg::CInsertPartitionDlg(CWnd* parent) : CDialog(IDD_INSERTPARTITION, parent) {
    for (INT i = 0; i < GetStandardPartitionCount(); ++i) {
        const SpcStandardPartition standard = GetStandardPartition(i);
        PartitionEx candidate{};
        candidate.id = standard.id;
        CopyCut(candidate.name, kNameBuffer, LoadModuleString(standard.caption).GetString());
        candidate.hasLeaders = standard.numbered;
        m_candidates.Add(candidate);
    }
    // Until an OK is accepted the id reads -1 and the name is empty, so callers should go by the
    // result of the dialog, not by the id.
    m_result.id = -1;
}

void CInsertPartitionDlg::AddExisting(INT id, LPCWSTR name, INT hasLeaders) {
    for (INT i = 0; i < m_candidates.GetSize(); ++i) {
        PartitionEx candidate = m_candidates.GetAt(i);
        if (candidate.id != id)
            continue;
        // The name the style uses replaces the standard caption, so `NameExists` compares with
        // what the style really holds.
        CopyCut(candidate.name, kNameBuffer, name);
        candidate.hasLeaders = hasLeaders;
        candidate.present = 1;
        m_candidates.SetAt(i, candidate);
        return;
    }
    PartitionEx added{};
    added.id = id;
    CopyCut(added.name, kNameBuffer, name);
    added.hasLeaders = hasLeaders;
    added.present = 1;
    m_candidates.Add(added);
}

BOOL CInsertPartitionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (INT i = 0; i < m_candidates.GetSize(); ++i) {
        if (m_candidates.GetAt(i).present)
            continue;
        const LRESULT item = SendDlgItemMessage(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_candidates.GetAt(i).name));
        // Present candidates are skipped, so a row number is not a candidate index; `OnOK` reads
        // the index back from here.
        SendDlgItemMessage(kList, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
    }
    if (SendDlgItemMessage(kList, LB_GETCOUNT) > 0) {
        CheckDlgButton(kStandard, BST_CHECKED);
        SendDlgItemMessage(kList, LB_SETCURSEL, 0);
    } else {
        CheckDlgButton(kUser, BST_CHECKED);
        GetDlgItem(kStandard)->EnableWindow(FALSE);
    }
    SwitchControls();
    return TRUE;
}

void CInsertPartitionDlg::SwitchControls() {
    const BOOL user = IsDlgButtonChecked(kUser) == BST_CHECKED;
    for (int id : {kName, kNameLabel, kHasLeaders})
        GetDlgItem(id)->EnableWindow(user);
    GetDlgItem(kList)->EnableWindow(!user);
}

BOOL CInsertPartitionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kStandard || LOWORD(wParam) == kUser))
        SwitchControls();
    return handled;
}

bool CInsertPartitionDlg::NameExists(LPCWSTR name) const {
    // Only marked candidates count. A typed name equal to a standard partition still on offer is
    // accepted, as a user partition with id -1.
    for (INT i = 0; i < m_candidates.GetSize(); ++i)
        if (m_candidates.GetAt(i).present && trm::View(m_candidates.GetAt(i).name) == trm::View(name))
            return true;
    return false;
}

void CInsertPartitionDlg::OnOK() {
    PartitionEx chosen{};
    chosen.id = -1;
    if (IsDlgButtonChecked(kUser) == BST_CHECKED) {
        GetDlgItemText(kName, chosen.name, kNameBuffer);
        chosen.hasLeaders = IsDlgButtonChecked(kHasLeaders) == BST_CHECKED;
    } else {
        const LRESULT item = SendDlgItemMessage(kList, LB_GETCURSEL);
        // With no row selected `chosen` keeps its empty name and ends in the same warning as a
        // user name left blank.
        if (item >= 0)
            chosen = m_candidates.GetAt(static_cast<INT>(SendDlgItemMessage(kList, LB_GETITEMDATA, static_cast<WPARAM>(item))));
    }
    if (!chosen.name[0]) {
        ShowSpcMessage(LoadModuleString(IDS_INPUT_PARTITION_NAME), MB_ICONWARNING);
        return;
    }
    if (NameExists(chosen.name)) {
        ShowSpcMessage(LoadModuleString(IDS_PARTITION_EXISTS), MB_ICONWARNING);
        return;
    }
    // Set after both checks, so a refused or cancelled dialog leaves the earlier result as it was.
    m_result = chosen;
    EndDialog(IDOK);
}
