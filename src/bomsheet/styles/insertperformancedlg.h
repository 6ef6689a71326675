// `CInsertPerformanceDlg`: the number (0 to 99, not yet present) and letter of a new execution,
// or the letter of one being changed; the style editor runs it through
// `RunInsertPerformanceDialog`.
#pragma once

#include "stylepage.h"

class CInsertPerformanceDlg : public CDialog {
public:
    explicit CInsertPerformanceDlg(CWnd* parent);

    TrmArray<INT> m_present;
    // In: the execution changed (empty for a new one); out: its two digits.
    TrmStringW m_performance;
    TrmStringW m_letter;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OfferFreeNumbers();
};

// The style editor's performance runner: the dialog filled from `request`, number and letter
// written back on IDOK.
INT_PTR RunInsertPerformanceDialog(SpcPerformanceRequest& request);
