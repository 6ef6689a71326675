// The "Add performance" dialog of the style editor.
#include "insertperformancedlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcutils.h"
#include "win/controls.h"
#include "win/msgbox.h"

namespace {

// Asks for the number and letter of an execution, in one of two modes set by whether
// `m_performance` is empty when the dialog opens. For a new one it offers the numbers from 0 to 99
// not in `m_present`; for an existing one the number is shown but locked. `OnOK` parses the
// number, checks it and writes it back as two digits. `RunInsertPerformanceDialog` fills the
// members before `DoModal` and copies them back on IDOK.
constexpr INT kPerformanceLimit = 100;

TrmStringW TwoDigits(INT number) {
    TrmStringW text;
    text.Format(u"%02d", number);
    return text;
}

}  // namespace

CInsertPerformanceDlg::CInsertPerformanceDlg(CWnd* parent) : CDialog(IDD_INSERTPERFORMANCE, parent) {}

BOOL CInsertPerformanceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_performance.IsEmpty()) {
        GetDlgItem(IDC_PERFORMANCE_NUMBER)->EnableWindow(FALSE);
        SetDlgItemText(IDC_PERFORMANCE_NUMBER, m_performance.GetString());
        SetDlgItemText(IDC_PERFORMANCE_LETTER, m_letter.GetString());
    } else {
        OfferFreeNumbers();
    }
    SendDlgItemMessage(IDC_PERFORMANCE_LETTER, EM_LIMITTEXT, 1);
    return TRUE;
}

void CInsertPerformanceDlg::OfferFreeNumbers() {
    for (INT number = 0; number < kPerformanceLimit; ++number) {
        if (m_present.Contains(number))
            continue;
        const TrmStringW text = TwoDigits(number);
        SendDlgItemMessage(IDC_PERFORMANCE_NUMBER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    // With all 100 numbers used the list is empty and nothing gets selected.
    SendDlgItemMessage(IDC_PERFORMANCE_NUMBER, CB_SETCURSEL, 0);
}

void CInsertPerformanceDlg::OnOK() {
    // The members are overwritten before the checks, but a refused entry goes no further, as the
    // request is updated only on IDOK.
    m_performance = DlgItemString(*this, IDC_PERFORMANCE_NUMBER);
    m_letter = DlgItemString(*this, IDC_PERFORMANCE_LETTER);
    INT position = 0;
    SkipSpaces(m_performance.GetString(), &position);
    const WCHAR* digits = m_performance.GetString() + position;
    if (*digits < u'0' || *digits > u'9') {
        ShowSpcMessage(LoadModuleString(IDS_PERFORMANCE_NOT_NUMBER), MB_ICONWARNING);
        return;
    }
    // "1234" counts 1, 12, 123 and stops there, already too big; " 7" gives 7 and is stored as
    // "07".
    INT value = 0;
    // Stop counting past the limit: a long row of digits must not overflow.
    for (; *digits >= u'0' && *digits <= u'9' && value < kPerformanceLimit; ++digits)
        value = value * 10 + (*digits - u'0');
    if (value >= kPerformanceLimit) {
        ShowSpcMessage(LoadModuleString(IDS_PERFORMANCE_TOO_BIG), MB_ICONWARNING);
        return;
    }
    // This check also runs when only the letter is changed, so the caller must leave the number of
    // that execution out of `used`, or OK is refused.
    if (m_present.Contains(value)) {
        ShowSpcMessage(LoadModuleString(IDS_PERFORMANCE_EXISTS), MB_ICONWARNING);
        return;
    }
    m_performance = TwoDigits(value);
    EndDialog(IDOK);
}

INT_PTR RunInsertPerformanceDialog(SpcPerformanceRequest& request) {
    // Declared before the dialog, so it is destroyed after it.
    BomsheetResourceScope resources;
    CInsertPerformanceDlg dialog(nullptr);
    dialog.m_present = request.used;
    dialog.m_performance = request.number;
    dialog.m_letter = request.letter;
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK) {
        request.number = dialog.m_performance;
        request.letter = dialog.m_letter;
    }
    return result;
}
