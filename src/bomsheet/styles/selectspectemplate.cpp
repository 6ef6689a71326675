// The select style dialog: stored style names of the current kind (or of every kind), the
// chosen one returned on OK; Edit runs the style editor on a stored style and stores it back.
#include "selectspectemplate.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "spctooltips.h"
#include "specification/stylenames.h"
#include "specification/stylestorage.h"
#include "styledlg.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "trmtypes.h"
#include "win/controls.h"
#include "win/msgbox.h"

namespace {

constexpr int kList = 30040;
constexpr int kEdit = 27728;
constexpr int kDelete = 27701;
constexpr int kToolBarPlace = 9306;
constexpr int kShowAll = 27765;
constexpr UINT kToolBar = 30033;
constexpr UINT kHelpCommand = 57670;
constexpr DWORD kOwnBomVariant = 0x400000;
constexpr INT kTemplateParameter = 5042;
constexpr COLORREF kToolBarMask = RGB(192, 192, 192);

StyleEditorRunner gStyleEditorRunner = EditStoredStyle;

bool OwnBomVariant() {
    return (PlatformFlagsWord() & kOwnBomVariant) != 0;
}

}  // namespace

void SetStyleEditorRunner(StyleEditorRunner runner) {
    gStyleEditorRunner = runner ? runner : EditStoredStyle;
}

bool RunStyleEditor(ISpecificationStyle* style) {
    return gStyleEditorRunner && style && gStyleEditorRunner(style);
}

CSelectSpecTemplate::CSelectSpecTemplate(CWnd* parent) : CDialog(IDD_SELECTSTYLE, parent) {}

BOOL CSelectSpecTemplate::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!GetDlgItem(kToolBarPlace) || !m_toolBar.Create(this, kToolBarPlace, kToolBar))
        return FALSE;
    if (m_toolBar.LoadIDR(kToolBar, kToolBarMask))
        m_toolBar.UpdatePosition();
    if (OwnBomVariant()) {
        GetDlgItem(kShowAll)->ShowWindow(SW_HIDE);
        m_toolBar.ShowWindow(SW_HIDE);
    }
    FillList();
    UpdateButtons();
    return TRUE;
}

// The list shows a default style's name in the session's language; the items stand for the
// stored names, which the parameter and the database know.
void CSelectSpecTemplate::FillList() {
    SendDlgItemMessage(kList, LB_RESETCONTENT);
    TrmArray<TrmStringW> names;
    TrmStringW defaultName;
    ListStyleNames(names, defaultName, IsDlgButtonChecked(kShowAll) == BST_CHECKED);
    m_listed.clear();
    for (INT i = 0; i < names.GetSize(); ++i) {
        m_listed.push_back(names.GetAt(i));
        // A person's style keeps the name it was given, even one that reads as a built-in name.
        const TrmStringW shown = IsBuiltInStyle(names.GetAt(i)) ? ShownStyleName(names.GetAt(i)) : names.GetAt(i);
        SendDlgItemMessage(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.GetString()));
    }
    const int preset = ItemNamed(m_name);
    if (preset >= 0)
        SendDlgItemMessage(kList, LB_SETCURSEL, static_cast<WPARAM>(preset));
}

// Stored styles "Kits" and "kits" are two styles: the preset name is matched exactly.
int CSelectSpecTemplate::ItemNamed(const TrmStringW& name) const {
    for (std::size_t item = 0; item < m_listed.size(); ++item) {
        if (m_listed[item] == name)
            return static_cast<int>(item);
    }
    return -1;
}

TrmStringW CSelectSpecTemplate::SelectedName() const {
    const LRESULT item = SendDlgItemMessage(kList, LB_GETCURSEL);
    if (item < 0 || static_cast<std::size_t>(item) >= m_listed.size())
        return TrmStringW();
    return m_listed[static_cast<std::size_t>(item)];
}

void CSelectSpecTemplate::UpdateButtons() {
    const TrmStringW name = SelectedName();
    const bool selected = SendDlgItemMessage(kList, LB_GETCURSEL) >= 0;
    GetDlgItem(kEdit)->EnableWindow(selected);
    GetDlgItem(kDelete)->EnableWindow(selected && !IsBuiltInStyle(name));
}

void CSelectSpecTemplate::OnDelete() {
    if (SendDlgItemMessage(kList, LB_GETCURSEL) < 0)
        return UpdateButtons();
    const TrmStringW name = SelectedName();
    if (IsBuiltInStyle(name)) {
        ShowSpcMessage(LoadModuleString(IDS_SYSTEM_TYPE_UNDELETABLE), MB_ICONWARNING);
        return;
    }
    // The template new specifications take: the question says what they take once it is gone.
    TrmStringW question;
    if (gpTmDefParamManager && gpTmDefParamManager->getString(kTemplateParameter, kTmScopeDocument) == name)
        question.Format(LoadModuleString(IDS_REMOVE_TEMPLATE_IN_USE).GetString(), name.GetString(),
                        LoadModuleString(IDS_TYPE_SIMPLE).GetString());
    else
        question.Format(LoadModuleString(IDS_REMOVE_STYLE_QUESTION).GetString(), name.GetString());
    if (ShowSpcMessage(question, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    // A deletion the database did not store (it says why) leaves the template listed.
    if (!SaveStyle(name, nullptr))
        return;
    const LRESULT item = SendDlgItemMessage(kList, LB_GETCURSEL);
    SendDlgItemMessage(kList, LB_DELETESTRING, static_cast<WPARAM>(item));
    m_listed.erase(m_listed.begin() + item);
    UpdateButtons();
}

void CSelectSpecTemplate::OnEdit() {
    const TrmStringW name = SelectedName();
    if (name.IsEmpty() || !gStyleEditorRunner)
        return;
    // A style this version cannot read is neither edited nor stored back over the record.
    ISpecificationStyle* style = LoadStyleByName(name, nullptr);
    if (!style) {
        TrmStringW message;
        message.Format(LoadModuleString(IDS_TEMPLATE_NOT_EDITED).GetString(), ShownStyleName(name).GetString());
        ShowSpcMessage(message, MB_ICONWARNING);
        return;
    }
    if (gStyleEditorRunner(style))
        SaveStyle(name, style);
    style->Release();
}

void CSelectSpecTemplate::OnHelp() {
    if (!OwnBomVariant() && gpTmContext)
        gpTmContext->showHelp(u"TRM_HELP_SPECIFICATION_SELECTSTYLE", m_hWnd);
}

BOOL CSelectSpecTemplate::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kList && code == LBN_SELCHANGE)
        UpdateButtons();
    else if (id == kShowAll && code == BN_CLICKED) {
        FillList();
        UpdateButtons();
    } else if (id == kDelete && code == BN_CLICKED)
        OnDelete();
    else if (id == kEdit && code == BN_CLICKED)
        OnEdit();
    else if (id == kHelpCommand)
        OnHelp();
    else
        return CDialog::OnCommand(wParam, lParam);
    return TRUE;
}

BOOL CSelectSpecTemplate::PreTranslateMessage(MSG* msg) {
    // F1 is help before the dialog manager sees it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        OnHelp();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CSelectSpecTemplate::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TTN_NEEDTEXTW)
        return AnswerToolTipText(header, result);
    return CDialog::OnNotify(wParam, lParam, result);
}

void CSelectSpecTemplate::OnOK() {
    if (SendDlgItemMessage(kList, LB_GETCURSEL) < 0) {
        ShowSpcMessage(LoadModuleString(IDS_SELECT_STYLE_TYPE), MB_ICONWARNING);
        return;
    }
    m_name = SelectedName();
    EndDialog(IDOK);
}
