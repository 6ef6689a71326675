// `CBreakedLinkDlg`: a record's file cannot be linked; break the link, leave it, or leave it and
// stop asking. `AskBreakLink` runs it for the specification's file linking.
#pragma once

#include "utb/trmstring.h"
#include "win/afxwin.h"

class CBreakedLinkDlg : public CDialog {
public:
    enum Answer { kBreakLink = 0, kLeaveLink = 1, kLeaveLinkDontAsk = 2 };

    explicit CBreakedLinkDlg(CWnd* parent);

    TrmStringW m_path;
    INT m_answer = kLeaveLink;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The answer of `CBreakedLinkDlg` on `path` (Cancel: leave the link).
INT AskBreakLink(LPCWSTR path);
