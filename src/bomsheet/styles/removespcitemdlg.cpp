// The question for a record whose drawing objects were not found.
#include "removespcitemdlg.h"

#include "bomsheetmodule.h"
#include "resource.h"

namespace {

// Shows a modal question with four choices and returns the chosen one as a number.
// RemoveSpcItemQuestion sets text and preset, OnInitDialog checks the matching button, and OnOK or
// OnCancel leaves the result in `m_answer`. A button's index here is its answer value, so the
// order must follow `Answer`: IDC_LEAVE_ITEM stands at 2, as kLeave does.
constexpr int kChoices[] = {IDC_REMOVE_ITEM, IDC_REMOVE_ALL_ITEMS, IDC_LEAVE_ITEM, IDC_LEAVE_ALL_ITEMS};
constexpr INT kChoiceCount = 4;

}  // namespace

CRemoveSpcItemDlg::CRemoveSpcItemDlg(CWnd* parent) : CDialog(IDD_REMOVESPCITEM, parent) {}

BOOL CRemoveSpcItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (INT i = 0; i < kChoiceCount; ++i)
        CheckDlgButton(kChoices[i], m_answer == i ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REMOVESPCITEM_QUESTION, m_question.GetString());
    // With the preset already shown, this becomes the answer OnOK returns if it finds no button
    // checked.
    m_answer = kRemoveAll;
    return TRUE;
}

void CRemoveSpcItemDlg::OnOK() {
    for (INT i = 0; i < kChoiceCount; ++i) {
        if (IsDlgButtonChecked(kChoices[i]) == BST_CHECKED) {
            m_answer = i;
            break;
        }
    }
    EndDialog(IDOK);
}

void CRemoveSpcItemDlg::OnCancel() {
    m_answer = kCancelled;
    EndDialog(IDCANCEL);
}

INT RemoveSpcItemQuestion(LPCWSTR question, INT preset) {
    BomsheetResourceScope resources;
    CRemoveSpcItemDlg dialog(nullptr);
    dialog.m_question = question;
    dialog.m_answer = preset;
    dialog.DoModal();
    return dialog.m_answer;
}
