// `CRemoveSpcItemDlg`: a record's drawing objects are gone; remove the record or keep it without
// its link, once or for all such records. `RemoveSpcItemQuestion` runs it for the update from
// the drawing.
#pragma once

#include "utb/trmstring.h"
#include "win/afxwin.h"

class CRemoveSpcItemDlg : public CDialog {
public:
    enum Answer { kRemove = 0, kRemoveAll = 1, kLeave = 2, kLeaveAll = 3, kCancelled = 4 };

    explicit CRemoveSpcItemDlg(CWnd* parent);

    TrmStringW m_question;
    // In: the preset choice; out: the answer.
    INT m_answer = kRemoveAll;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};

// The answer of `CRemoveSpcItemDlg` to `question`, opened on `preset`.
INT RemoveSpcItemQuestion(LPCWSTR question, INT preset);
