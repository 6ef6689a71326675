// The single parameter editor.
#include "dlgeditparam.h"

#include <iterator>

#include "dlgservices.h"
#include "engine/gearcalc.h"
#include "engine/gearservices.h"
#include "gearpartdlg.h"
#include "resource.h"
#include "utb/dlgcenter.h"
#include "win/afxcmn.h"

namespace {

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}};

bool IsNumberType(INT type) {
    return type == TRMVT_INT || type == TRMVT_DOUBLE;
}

// The most stress cycles a tooth sees: the fastest shaft for the longest life an analysis takes
// gives 6e13 per engagement, and a wheel meets a few others a turn. Past it the equivalent
// cycles and the life factors read numbers of no meaning.
constexpr double kMostCycles = 1e15;
// Stresses and safety factors as a steel's are typed (the materials list), and the factors
// Y as a steel's Y_g and Y_d.
constexpr NumberBounds kStressBounds{1, 10000};
constexpr NumberBounds kSafetyBounds{1, 10};
constexpr NumberBounds kYFactorBounds{0.1, 5};
// The load factors K multiply the load: none of 0 or less, and none tenfold.
constexpr NumberBounds kLoadFactorBounds{0.1, 10};
// A distance between axes, or a wheel's diameter, of the largest module and most teeth stays
// within 100 m.
constexpr NumberBounds kLengthBounds{1, 1e5};
// A ring width from a tenth to twice the pinion's pitch diameter; a bevel ring at most as wide
// as its cone distance.
constexpr NumberBounds kRingRatioBounds{0.1, 2};
constexpr NumberBounds kBevelRingRatioBounds{0.1, 1};

// The values a recalculation can start from, by catalogue key: the analysis computes with
// them as given, so a value it cannot take is refused here, where the person typed it.
// A reverse run's cycles are 0 while the pair does not reverse.
struct ParamBounds {
    LPCWSTR key;
    NumberBounds bounds;
};
constexpr ParamBounds kParamBounds[] = {
    {u"trm_N_K1", {1, kMostCycles}},    {u"trm_N_K2", {1, kMostCycles}},    {u"trm_N_KR1", {0, kMostCycles}},
    {u"trm_N_KR2", {0, kMostCycles}},   {u"trm_SIG_Hlim1", kStressBounds}, {u"trm_SIG_Hlim2", kStressBounds},
    {u"trm_SIG_HP1", kStressBounds},    {u"trm_SIG_HP2", kStressBounds},   {u"trm_SIG_HP", kStressBounds},
    {u"trm_SIG_FP1", kStressBounds},    {u"trm_SIG_FP2", kStressBounds},   {u"trm_SIG_FPmax1", kStressBounds},
    {u"trm_SIG_FPmax2", kStressBounds}, {u"trm_S_H1", kSafetyBounds},      {u"trm_S_H2", kSafetyBounds},
    {u"trm_S_FSt1", kSafetyBounds},     {u"trm_S_FSt2", kSafetyBounds},    {u"trm_m", kModuleBounds},
    {u"trm_m_e", kModuleBounds},        {u"trm_m_e_f", kModuleBounds},     {u"trm_m_te_f", kModuleBounds},
    {u"trm_m_n", kModuleBounds},        {u"trm_m_n_f", kModuleBounds},     {u"trm_z1", kTeethBounds},
    {u"trm_z2", kTeethBounds},          {u"trm_z_SUM", {2 * kLeastSpurTeeth, 2000, true}},   {u"trm_x1", kShiftBounds},
    {u"trm_x2", kShiftBounds},          {u"trm_b1", kWidthBounds},         {u"trm_b2", kWidthBounds},
    {u"trm_b", kWidthBounds},           {u"trm_BETA_f", kHelixBounds},     {u"trm_Y_R1", kYFactorBounds},
    {u"trm_Y_R2", kYFactorBounds},      {u"trm_Y_gSt1", kYFactorBounds},   {u"trm_Y_gSt2", kYFactorBounds},
    {u"trm_Y_dSt1", kYFactorBounds},    {u"trm_Y_dSt2", kYFactorBounds},   {u"trm_K_A", kLoadFactorBounds},
    {u"trm_K_HBETA", kLoadFactorBounds}, {u"trm_K_HBETA_f", kLoadFactorBounds}, {u"trm_K_Ha", kLoadFactorBounds},
    {u"trm_K_Ha_f", kLoadFactorBounds}, {u"trm_K_Fa", kLoadFactorBounds},  {u"trm_K_FBETA", kLoadFactorBounds},
    {u"trm_K_FBETA_f", kLoadFactorBounds}, {u"trm_a_w", kLengthBounds},  {u"trm_a", kPressureBounds},
    {u"trm_d_e1_f", kLengthBounds},     {u"trm_PSI_bd_f", kRingRatioBounds}, {u"trm_K_be_f", kBevelRingRatioBounds},
    {u"trm_Accuracy", kAccuracyDegreeBounds},
};

const NumberBounds* BoundsOf(LPCWSTR key) {
    if (!key)
        return nullptr;
    for (const ParamBounds& each : kParamBounds) {
        if (TrmStringW(each.key) == key)
            return &each.bounds;
    }
    return nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgEditParam, CDialog)
    ON_COMMAND(ID_GEAR_HELP, OnHelp)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CdlgEditParam::CdlgEditParam(ITmGearCalculator* calculator, INT id, CWnd* parent)
    : CDialog(IDD_EDIT_PARAM, parent), m_pCalc(calculator), m_id(id) {}

CdlgEditParam::~CdlgEditParam() = default;

TrmStringW CdlgEditParam::FormatValue(const TRMVariant& value) {
    TrmStringW text;
    switch (value.GetType()) {
    case TRMVT_INT:
        text.Format(u"%d", value.ToInt());
        break;
    case TRMVT_DOUBLE:
        FormatDouble(text, value.ToDouble());
        break;
    case TRMVT_BOOL:
        text = value.ToBool() ? u"1" : u"0";
        break;
    case TRMVT_TEXT:
        text = value.ToText();
        break;
    default:
        break;
    }
    return text;
}

bool CdlgEditParam::ParseValue(LPCWSTR text, TRMVariant& value) {
    const INT type = value.GetType();
    if (IsNumberType(type) && !IsNumberText(text))
        return false;
    switch (type) {
    case TRMVT_INT:
        value = TRMVariant(ParseInt(text));
        break;
    case TRMVT_DOUBLE:
        value = TRMVariant(ParseDouble(text));
        break;
    case TRMVT_BOOL:
        value = TRMVariant(TrmStringW(text).Compare(u"1") == 1);
        break;
    case TRMVT_TEXT:
        value = TRMVariant(text);
        break;
    default:
        break;
    }
    return true;
}

BOOL CdlgEditParam::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_EDIT_PARAM_TITLE));
    OpenGearDialog(*this, u"EditParam", 0);
    EnableToolTips(TRUE);
    m_pHelpBar = NewDialogToolBar(*this, IDC_EP_HELPBAR, 0, ID_GEAR_HELP, "dlgeditparam", __LINE__);
    // This dialog alone takes the control centre's extended registration.
    if (gpSmartDlgCenter)
        gpSmartDlgCenter->activateDialog(m_hWnd, IDD_EDIT_PARAM, 1, nullptr, 1, 1, 1);
    TRMVariant value;
    if (!m_pCalc->GetDisplayValue(value, m_id)) {
        GearMessageBox(this, IDS_GEAR_UNKNOWN_PARAMETER, MB_OK | MB_ICONERROR);
        OnCancel();
        return FALSE;
    }
    SetDlgItemText(IDC_EP_VALUE, FormatValue(value));
    if (m_pCalc->GetPairId(m_id, m_partner) && m_partner) {
        TRMVariant partner;
        if (!m_pCalc->GetDisplayValue(partner, m_partner)) {
            GearMessageBox(this, IDS_GEAR_UNKNOWN_PARAMETER, MB_OK | MB_ICONERROR);
            OnCancel();
            return FALSE;
        }
        SetDlgItemText(IDC_EP_PARTNER, FormatValue(partner));
    } else {
        m_partner = 0;
        EnableDialogItem(*this, IDC_EP_PARTNER, false);
    }
    TrmStringW description;
    m_pCalc->GetParamDescription(description, m_id);
    SetDlgItemText(IDC_EP_DESCRIPTION, description);
    return TRUE;
}

// The value's current type decides how its text is read; a number type refuses a text that
// is no number, or a number outside what the parameter takes, with a message naming the
// parameter and the focus on its edit.
bool CdlgEditParam::ReadEdit(int editId, INT id, TRMVariant& value) {
    m_pCalc->GetDisplayValue(value, id);
    if (!ParseValue(DialogItemText(*this, editId), value))
        return CheckNumberItems(*this, &editId, 1);
    const NumberBounds* bounds = IsNumberType(value.GetType()) ? BoundsOf(m_pCalc->GetParamKey(id)) : nullptr;
    if (!bounds)
        return true;
    TrmStringW name;
    m_pCalc->GetParamDescription(name, id);
    return CheckNamedBoundsItem(*this, editId, name, *bounds);
}

void CdlgEditParam::OnOK() {
    TRMVariant value;
    TRMVariant partner;
    if (!ReadEdit(IDC_EP_VALUE, m_id, value))
        return;
    if (m_partner && !ReadEdit(IDC_EP_PARTNER, m_partner, partner))
        return;
    const HRESULT status = m_pCalc->CheckParamChange(m_id, value, partner);
    if (status != S_OK) {
        GearFailureBox(this, *m_pCalc, status);
        return;
    }
    m_pCalc->SetDisplayValue(value, m_id);
    if (m_partner)
        m_pCalc->SetDisplayValue(partner, m_partner);
    SaveLayout();
    EndDialog(IDOK);
}

void CdlgEditParam::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgEditParam::SaveLayout() {
    CloseGearDialog(*this, u"EditParam");
}

void CdlgEditParam::OnHelp() {
    ShowGearHelp(u"TRM_HELP_GEARS_EDITPARAM", this);
}

BOOL CdlgEditParam::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

BOOL CdlgEditParam::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}

void CdlgEditParam::OnDestroy() {
    FreeDialogToolBar(m_pHelpBar);
    CDialog::OnDestroy();
}
