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
    // Set for a column's name (see SpcNameRequest).
    ISpecificationStyle* m_columns = nullptr;
    INT m_column = -1;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    bool Taken() const;
};

// The style editor's name runner: the dialog filled from `request`, the name written back on IDOK.
INT_PTR RunChangeNameDialog(SpcNameRequest& request);
