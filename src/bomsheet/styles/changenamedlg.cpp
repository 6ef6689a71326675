// The name input of the style editor ("Input").
#include "changenamedlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/specstyle.h"
#include "win/msgbox.h"

ChangeNameDlg::ChangeNameDlg(CWnd* parent) : CDialog(IDD_CHANGENAME, parent) {}

BOOL ChangeNameDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_label.IsEmpty())
        SetDlgItemText(IDC_CHANGENAME_LABEL, m_label.GetString());
    SetDlgItemText(IDC_CHANGENAME_EDIT, m_name.GetString());
    if (!m_caption.IsEmpty())
        SetWindowText(m_caption.GetString());
    return TRUE;
}

bool ChangeNameDlg::Taken() const {
    // With m_columns set, the style's columns decide and m_taken is ignored; otherwise the name is
    // looked up in m_taken.
    return m_columns ? ColumnNameTaken(m_columns, m_name.GetString(), m_column) : m_taken.Contains(m_name);
}

void ChangeNameDlg::OnOK() {
    // Stored before the check because Taken() reads m_name; after a refusal the member therefore
    // holds the refused text.
    m_name = DlgItemString(*this, IDC_CHANGENAME_EDIT);
    if (Taken()) {
        TrmStringW message;
        message.Format(LoadModuleString(IDS_NAME_EXISTS).GetString(), m_name.GetString());
        ShowSpcMessage(message, MB_ICONWARNING);
        // Leaving without EndDialog keeps the dialog open for another name.
        return;
    }
    EndDialog(IDOK);
}

INT_PTR RunChangeNameDialog(SpcNameRequest& request) {
    BomsheetResourceScope resources;
    ChangeNameDlg dialog(nullptr);
    dialog.m_caption = request.caption;
    dialog.m_label = request.label;
    dialog.m_name = request.name;
    dialog.m_taken = request.taken;
    dialog.m_columns = request.columns;
    dialog.m_column = request.column;
    const INT_PTR result = dialog.DoModal();
    // Cancel leaves request.name as it came, even if a refused name was typed before.
    if (result == IDOK)
        request.name = dialog.m_name;
    return result;
}
