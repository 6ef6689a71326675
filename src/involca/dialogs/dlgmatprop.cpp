// The material properties dialog: the record's fields in edits and lists, a generated
// description on request, the recommended bending values through "Select...", and a typing
// filter that keeps letters out of the number edits.
#include "dlgmatprop.h"

#include <iterator>

#include "dlgcreatemat.h"
#include "dlgservices.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "utb/services.h"
#include "win/afxcmn.h"

namespace {

constexpr GearTip kTips[] = {{ID_GEAR_AUTOMATIC, IDS_TIP_AUTOMATIC}, {ID_GEAR_HELP, IDS_TIP_HELP}};

constexpr UINT kAutomaticImage = 1;
constexpr UINT kHelpImage = 0;

struct CodeCombo {
    int id;
    UINT firstText;
    int count;
    INT GearMaterial::*field;
};
constexpr CodeCombo kCombos[] = {
    {IDC_MP_TT, kHeatTreatmentTextId, kHeatTreatmentCount, &GearMaterial::TT},
    {IDC_MP_BM, kHalfProductTextId, kHalfProductCount, &GearMaterial::BM},
    {IDC_MP_H0U, kHardnessUnitTextId, kHardnessUnitCount, &GearMaterial::H_0U},
    {IDC_MP_HKU, kHardnessUnitTextId, kHardnessUnitCount, &GearMaterial::H_KU},
};

struct NumberEdit {
    int id;
    double GearMaterial::*field;
};
constexpr NumberEdit kNumbers[] = {
    {IDC_MP_H0, &GearMaterial::H_0},           {IDC_MP_HK, &GearMaterial::H_K},
    {IDC_MP_SF, &GearMaterial::S_F},           {IDC_MP_SIGFLIMB, &GearMaterial::SIG_Flimb},
    {IDC_MP_SIGFST, &GearMaterial::SIG_FSt},   {IDC_MP_SIGT, &GearMaterial::SIG_T},
    {IDC_MP_YD, &GearMaterial::Y_d},           {IDC_MP_YG, &GearMaterial::Y_g},
};

// Edits where any character may be typed; the others take digits and the decimal point.
bool TakesAnyCharacter(HWND control, HWND dialog) {
    return control == GetDlgItem(dialog, IDC_MP_QUALITY) || control == GetDlgItem(dialog, IDC_MP_COMMENT);
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgMatProp, CDialog)
    ON_BN_CLICKED(IDC_MP_CLEAR, OnClear)
    ON_BN_CLICKED(IDC_MP_SELECT, OnSelect)
    ON_BN_CLICKED(IDC_MP_NO_GRINDING, OnNoGrinding)
    ON_BN_CLICKED(IDC_MP_NO_TREATMENT, OnNoTreatment)
    ON_EN_CHANGE(IDC_MP_COMMENT, OnCommentChange)
    ON_EN_CHANGE(IDC_MP_H0, OnDescribedChange)
    ON_EN_CHANGE(IDC_MP_HK, OnDescribedChange)
    ON_CBN_SELCHANGE(IDC_MP_TT, OnDescribedChange)
    ON_CBN_SELCHANGE(IDC_MP_BM, OnDescribedChange)
    ON_CBN_SELCHANGE(IDC_MP_H0U, OnDescribedChange)
    ON_CBN_SELCHANGE(IDC_MP_HKU, OnDescribedChange)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgMatProp::CdlgMatProp(GearMaterial* material, CWnd* parent) : CDialog(IDD_MATPROP, parent), m_pMaterial(material) {}

CdlgMatProp::~CdlgMatProp() = default;

BOOL CdlgMatProp::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_MATPROP_TITLE));
    EnableToolTips(TRUE);
    m_pHelpBar = NewDialogToolBar(*this, IDC_MP_HELPBAR, kHelpImage, ID_GEAR_HELP, "dlgmatprop", __LINE__);
    m_pAutoBar = NewDialogToolBar(*this, IDC_MP_AUTOBAR, kAutomaticImage, ID_GEAR_AUTOMATIC, "dlgmatprop", __LINE__);
    OpenGearDialog(*this, u"MatProp", IDD_MATPROP);
    FillCombos();
    FillFields(*m_pMaterial);
    return TRUE;
}

void CdlgMatProp::FillCombos() {
    for (const CodeCombo& combo : kCombos) {
        SendDlgItemMessage(combo.id, CB_RESETCONTENT);
        for (int code = 0; code < combo.count; ++code)
            SendDlgItemMessage(combo.id, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(LoadResourceText(combo.firstText + static_cast<UINT>(code)).GetString()));
    }
}

void CdlgMatProp::SetNumber(int id, double value) {
    SetDlgItemText(id, FormatDouble(value));
}

double CdlgMatProp::ReadNumber(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return ParseDouble(text);
}

void CdlgMatProp::FillFields(const GearMaterial& material) {
    SetDlgItemText(IDC_MP_QUALITY, material.Quality);
    for (const NumberEdit& each : kNumbers)
        SetNumber(each.id, material.*each.field);
    TrmStringW description;
    DescribeGearMaterial(material, description, false);
    SetDlgItemText(IDC_MP_COMMENT, description);
    if (material.Comment.IsEmpty())
        m_generated = description;
    for (const CodeCombo& combo : kCombos)
        SendDlgItemMessage(combo.id, CB_SETCURSEL, static_cast<WPARAM>(material.*combo.field));
    CheckDlgButton(IDC_MP_NO_GRINDING, material.Y_g == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MP_NO_TREATMENT, material.Y_d == 1 ? BST_CHECKED : BST_UNCHECKED);
    OnNoGrinding();
    OnNoTreatment();
}

// A code the list cannot show reads back as it was.
void CdlgMatProp::ReadFields(GearMaterial& material) const {
    CString text;
    GetDlgItemText(IDC_MP_QUALITY, text);
    material.Quality = TrmStringW(text);
    for (const NumberEdit& each : kNumbers)
        material.*each.field = ReadNumber(each.id);
    for (const CodeCombo& combo : kCombos) {
        const int item = static_cast<int>(SendDlgItemMessage(combo.id, CB_GETCURSEL));
        if (item >= 0)
            material.*combo.field = item;
    }
    GetDlgItemText(IDC_MP_COMMENT, text);
    material.Comment = TrmStringW(text);
}

// A coefficient without its treatment is 1 and not to be typed.
void CdlgMatProp::FollowCheck(int checkId, int editId) {
    const bool without = IsDlgButtonChecked(checkId) == BST_CHECKED;
    if (without)
        SetDlgItemText(editId, u"1");
    GetDlgItem(editId)->EnableWindow(!without);
}

void CdlgMatProp::OnNoGrinding() {
    FollowCheck(IDC_MP_NO_GRINDING, IDC_MP_YG);
}

void CdlgMatProp::OnNoTreatment() {
    FollowCheck(IDC_MP_NO_TREATMENT, IDC_MP_YD);
}

// A commentary that is still the description generated for the values shown follows the
// values it describes as they are changed (a copied steel's, typed over); one written or
// changed by hand stays as it is.
void CdlgMatProp::OnDescribedChange() {
    if (m_generated.IsEmpty() || DialogItemText(*this, IDC_MP_COMMENT) != m_generated)
        return;
    GearMaterial shown;
    ReadFields(shown);
    DescribeGearMaterial(shown, m_generated, true);
    SetDlgItemText(IDC_MP_COMMENT, m_generated);
}

void CdlgMatProp::OnClear() {
    SetDlgItemText(IDC_MP_QUALITY, LoadResourceText(IDS_STEEL_SORT));
    for (int id : {IDC_MP_H0, IDC_MP_HK, IDC_MP_SF, IDC_MP_SIGFLIMB, IDC_MP_SIGFST, IDC_MP_SIGT})
        SetDlgItemText(id, u"0");
    SetDlgItemText(IDC_MP_YD, u"1");
    SetDlgItemText(IDC_MP_YG, u"1");
    SetDlgItemText(IDC_MP_COMMENT, u"");
    for (const CodeCombo& combo : kCombos)
        SendDlgItemMessage(combo.id, CB_SETCURSEL, 0);
}

void CdlgMatProp::ShowCoefficient(int editId, int checkId, double value) {
    SetNumber(editId, value);
    GetDlgItem(editId)->EnableWindow(value != 1);
    CheckDlgButton(checkId, value == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// The recommendation dialog starts from the values shown here, so that its OK without a change
// leaves them as they are.
void CdlgMatProp::OnSelect() {
    GearMaterial proposal;
    ReadFields(proposal);
    CdlgCreateMat* dialog = new CdlgCreateMat(&proposal, this);
    if (!dialog)
        return;
    const INT_PTR result = dialog->DoModal();
    delete dialog;
    if (result != IDOK)
        return;
    SetNumber(IDC_MP_SF, proposal.S_F);
    SetNumber(IDC_MP_SIGFLIMB, proposal.SIG_Flimb);
    SetNumber(IDC_MP_SIGFST, proposal.SIG_FSt);
    ShowCoefficient(IDC_MP_YD, IDC_MP_NO_TREATMENT, proposal.Y_d);
    ShowCoefficient(IDC_MP_YG, IDC_MP_NO_GRINDING, proposal.Y_g);
}

BOOL CdlgMatProp::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case ID_GEAR_AUTOMATIC: {
        GearMaterial shown;
        ReadFields(shown);
        DescribeGearMaterial(shown, m_generated, true);
        SetDlgItemText(IDC_MP_COMMENT, m_generated);
        return TRUE;
    }
    case ID_GEAR_HELP:
        ShowGearHelp(u"TRM_HELP_GEARS_MATPROP", this);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CdlgMatProp::OnHelpInfo(HELPINFO*) {
    ShowGearHelp(u"TRM_HELP_GEARS_MATPROP", this);
    return TRUE;
}

BOOL CdlgMatProp::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_CHAR && msg->wParam >= 32 && !TakesAnyCharacter(msg->hwnd, m_hWnd)) {
        const WCHAR typed = static_cast<WCHAR>(msg->wParam);
        if ((typed < u'0' || typed > u'9') && typed != DecimalPointChar())
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// A steel needs a name, and each number its range: the first that fails is named and gets the
// focus.
bool CdlgMatProp::CheckValues() {
    if (!CheckSteelName(this, DialogItemText(*this, IDC_MP_QUALITY))) {
        GotoDlgCtrl(GetDlgItem(IDC_MP_QUALITY));
        return false;
    }
    for (const NumberEdit& each : kNumbers) {
        if (!CheckMaterialValue(this, each.field, DialogItemText(*this, each.id))) {
            GotoDlgCtrl(GetDlgItem(each.id));
            return false;
        }
    }
    GearMaterial typed = *m_pMaterial;
    ReadFields(typed);
    if (CheckHardness(this, typed))
        return true;
    GotoDlgCtrl(GetDlgItem(IsInBounds(typed.H_0, HardnessBounds(typed.H_0U)) ? IDC_MP_HK : IDC_MP_H0));
    return false;
}

// A comment that says no more than a generated description is not kept, also when it was
// generated for values changed since (a copied steel's): the description follows the values.
// Text pasted past the typing filter that is no number, a value out of its range and an empty
// steel sort are refused, the record untouched; so is a commentary longer than the table
// stores (set whole rather than typed), which would otherwise be cut.
void CdlgMatProp::OnOK() {
    const int numbers[] = {IDC_MP_H0,     IDC_MP_HK,     IDC_MP_SIGFLIMB, IDC_MP_SF,
                           IDC_MP_SIGFST, IDC_MP_SIGT,   IDC_MP_YG,       IDC_MP_YD};
    if (!CheckNumberItems(*this, numbers, static_cast<int>(std::size(numbers))) || !CheckValues())
        return;
    GearMaterial typed = *m_pMaterial;
    ReadFields(typed);
    TrmStringW generated;
    DescribeGearMaterial(typed, generated, true);
    if (generated == typed.Comment || (!m_generated.IsEmpty() && m_generated == typed.Comment))
        typed.Comment.Empty();
    if (!CheckCommentLength(typed.Comment))
        return;
    *m_pMaterial = typed;
    SaveLayout();
    EndDialog(IDOK);
}

// Typing or pasting past the stored length is stopped at it, counted in characters as the
// table's cut counts them (an edit's own limit counts UTF-16 units), and the person told so.
// What the dialog puts there itself (a generated description) is not the person's typing: the
// edit marks it unmodified, and it is left to OK to judge.
void CdlgMatProp::OnCommentChange() {
    const TrmStringW comment = DialogItemText(*this, IDC_MP_COMMENT);
    INT start = 0, count = 0;
    if (!SendDlgItemMessage(IDC_MP_COMMENT, EM_GETMODIFY) || !CommentOverflow(m_comment, comment, start, count)) {
        m_comment = comment;
        return;
    }
    // Taking the part that does not fit away changes the text again, which then fits.
    SendDlgItemMessage(IDC_MP_COMMENT, EM_SETSEL, static_cast<WPARAM>(start), start + count);
    SendDlgItemMessage(IDC_MP_COMMENT, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u""));
    OnCommentFull();
}

void CdlgMatProp::OnCommentFull() {
    TrmStringW message;
    message.Format(LoadResourceText(IDS_COMMENT_FULL), kMostMaterialComment);
    GearMessageBoxText(this, message, MB_OK | MB_ICONWARNING, IDS_COMMENT_FULL);
}

bool CdlgMatProp::CheckCommentLength(const TrmStringW& comment) {
    const INT characters = CommentCharacters(comment);
    if (characters <= kMostMaterialComment)
        return true;
    TrmStringW message;
    message.Format(LoadResourceText(IDS_COMMENT_TOO_LONG), kMostMaterialComment, characters);
    GearMessageBoxText(this, message, MB_OK | MB_ICONERROR, IDS_COMMENT_TOO_LONG);
    GotoDlgCtrl(GetDlgItem(IDC_MP_COMMENT));
    return false;
}

void CdlgMatProp::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgMatProp::SaveLayout() {
    CloseGearDialog(*this, u"MatProp");
}

void CdlgMatProp::OnDestroy() {
    FreeDialogToolBar(m_pAutoBar);
    FreeDialogToolBar(m_pHelpBar);
    CDialog::OnDestroy();
}

BOOL CdlgMatProp::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}
