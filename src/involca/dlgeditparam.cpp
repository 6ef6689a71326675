// The single parameter editor.
#include "dlgeditparam.h"

#include <iterator>

#include "dlgservices.h"
#include "gearservices.h"
#include "resource.h"
#include "utb/dlgcenter.h"
#include "win/afxcmn.h"

namespace {

// Edits one parameter of a calculator and, where it belongs to a pair, its partner beside it.
// OnInitDialog fetches the display values and settles m_partner, whose value 0 means no partner
// for the rest of the dialog. The type the calculator reports decides both how FormatValue writes
// a value and how ParseValue reads it back. OnOK parses every text and has the change checked
// before it stores anything, so a refused input leaves the dialog open with nothing set.
constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}};

bool IsNumberType(INT type) {
    return type == TRMVT_INT || type == TRMVT_DOUBLE;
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

// A type outside the four cases gives an empty text.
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

// The variant must arrive holding a value of the wanted type, which picks the conversion, and
// leaves with the parsed one. Only the number types can refuse a text, and then the variant is
// unchanged; an unlisted type is kept as it is and reported as success.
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
    // Without a value there is nothing to edit, so the dialog ends as cancelled during its own
    // start-up, after the message.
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
        // OnOK decides by m_partner whether to read the second edit, so it must be 0 whenever that
        // edit is disabled, whatever the failed lookup left in it.
        m_partner = 0;
        EnableDialogItem(*this, IDC_EP_PARTNER, false);
    }
    TrmStringW description;
    m_pCalc->GetParamDescription(description, m_id);
    SetDlgItemText(IDC_EP_DESCRIPTION, description);
    return TRUE;
}

// The value's current type decides how its text is read; a number type refuses a text that
// is no number with a message and the focus on its edit.
bool CdlgEditParam::ReadEdit(int editId, INT id, TRMVariant& value) {
    // Fetched for its type rather than its content: ParseValue needs it to choose the conversion.
    m_pCalc->GetDisplayValue(value, id);
    if (ParseValue(DialogItemText(*this, editId), value))
        return true;
    return CheckNumberItems(*this, &editId, 1);
}

void CdlgEditParam::OnOK() {
    TRMVariant value;
    TRMVariant partner;
    if (!ReadEdit(IDC_EP_VALUE, m_id, value))
        return;
    // Without a partner the variant stays as constructed and goes to CheckParamChange in that
    // state.
    if (m_partner && !ReadEdit(IDC_EP_PARTNER, m_partner, partner))
        return;
    // Both new values are checked together before either is stored. Any status other than S_OK
    // refuses the change, even a success code such as S_FALSE.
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
