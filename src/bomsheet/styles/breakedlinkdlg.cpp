// The "Can't link file" question of the specification's file linking.
#include "breakedlinkdlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcutils.h"

namespace {

constexpr INT kShownPathLength = 50;

}  // namespace

CBreakedLinkDlg::CBreakedLinkDlg(CWnd* parent) : CDialog(IDD_BREAKEDLINK, parent) {}

BOOL CBreakedLinkDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Exactly one button of the range starts checked, and it matches the default answer set below.
    CheckRadioButton(IDC_BREAK_LINK, IDC_LEAVE_LINK_DONT_ASK, IDC_LEAVE_LINK);
    TrmStringW shown(u"\"");
    shown += ShortenPath(m_path.GetString(), kShownPathLength).GetString();
    shown += u"\"";
    SetDlgItemText(IDC_BREAKEDLINK_PATH, shown.GetString());
    // Cancel does not pass through OnOK, so this value is what the caller then gets.
    m_answer = kLeaveLink;
    return TRUE;
}

void CBreakedLinkDlg::OnOK() {
    // The order must follow the Answer enum, because the index becomes the answer: the third
    // button gives 2, kLeaveLinkDontAsk.
    const int choices[] = {IDC_BREAK_LINK, IDC_LEAVE_LINK, IDC_LEAVE_LINK_DONT_ASK};
    for (INT i = 0; i < 3; ++i) {
        if (IsDlgButtonChecked(choices[i]) == BST_CHECKED) {
            m_answer = i;
            break;
        }
    }
    EndDialog(IDOK);
}

INT AskBreakLink(LPCWSTR path) {
    BomsheetResourceScope resources;
    CBreakedLinkDlg dialog(nullptr);
    dialog.m_path = path;
    // The modal result can be ignored, since m_answer already tells leaving the link from breaking
    // it.
    dialog.DoModal();
    return dialog.m_answer;
}
