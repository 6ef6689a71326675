// `ChangeNameDlg`: asks for a name that is not taken yet; the style editor's "Save" and its
// renames run it through `RunChangeNameDialog`.
#pragma once

#include "stylepage.h"

class ChangeNameDlg : public CDialog {
public:
    explicit ChangeNameDlg(CWnd* parent);

    // Empty caption or label: the template's.
    TrmStringW m_caption;
    TrmStringW m_label;
    // In: the initial text; out: the accepted name.
    TrmStringW m_name;
    TrmArray<TrmStringW> m_taken;
    bool m_storedWithoutDot = false;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The style editor's name runner: the dialog filled from `request`, the name written back on IDOK.
INT_PTR RunChangeNameDialog(SpcNameRequest& request);
