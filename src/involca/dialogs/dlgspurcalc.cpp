// The spur design input dialog. Sections: opening; the handlers; "Analysis" and closing.
#include "dlgspurcalc.h"

#include <iterator>

#include "dlgservices.h"
#include "dlgtoolbar.h"
#include "engine/gearservices.h"
#include "engine/gearmaterialmanager.h"
#include "gearseries.h"
#include "resource.h"
#include "spurdialogs.h"
#include "trmdialog.h"

namespace {

// The calculator keeps the helix angle in radians while its edit shows degrees; LoadValues and
// WriteInputs convert between them.
constexpr double kPi = 3.141592653589793;
// Most characters a user can type into an edit; text set by the program is not cut by this limit.
constexpr int kEditLimit = 10;

// The number edits and their parameters, in the order they are filled.
struct NumberEdit {
    int control;
    // A calculator parameter in kNumberEdits and kChecks, but in kFollowed the id of the edit that
    // receives the copy.
    INT id;
};
constexpr NumberEdit kNumberEdits[] = {
    {IDC_SC_RATIO, kSpU}, {IDC_SC_N2, kSpN2}, {IDC_SC_T2, kSpT2},   {IDC_SC_LH, kSpLh},   {IDC_SC_X1, kSpX1},
    {IDC_SC_X2, kSpX2},   {IDC_SC_C1, kSpC1}, {IDC_SC_C2, kSpC2},   {IDC_SC_TR2, kSpTR2}, {IDC_SC_LHR, kSpLhR},
    {IDC_SC_NR2, kSpNR2}, {IDC_SC_TMAX, kSpTmaxTnom},
};
// The check boxes and their flags.
constexpr NumberEdit kChecks[] = {
    {IDC_SC_REVERSE, kSpReversing}, {IDC_SC_MODIFIED, kSpModified},  {IDC_SC_SWEEP1, kSpSweep},
    {IDC_SC_SWEEP2, kSpSweep + 1},  {IDC_SC_POLISHED1, kSpPolished}, {IDC_SC_POLISHED2, kSpPolished + 1},
};
// The edits the reverse run copies while it follows the forward values.
constexpr NumberEdit kFollowed[] = {{IDC_SC_N2, IDC_SC_NR2}, {IDC_SC_T2, IDC_SC_TR2}, {IDC_SC_LH, IDC_SC_LHR}};

constexpr GearTip kTips[] = {
    {ID_GEAR_HELP, IDS_TIP_HELP}, {ID_PINION_DB, IDS_TIP_FROM_DATABASE}, {ID_GEAR_DB, IDS_TIP_FROM_DATABASE}};
// Help topic and tips in one place, shared by OnCommand, OnHelpInfo and OnToolTipText.
constexpr GearDialogAids kAids = {u"TRM_HELP_GEARS_SPURCALC_INIT", kTips, static_cast<int>(std::size(kTips))};

// Reads a parameter of whatever kind as a double; callers cast it to a list position or compare it
// with 0 for a flag.
double Number(ITmGearCalculator& calculator, INT id) {
    TRMVariant value;
    calculator.GetParam(value, id);
    return value.ToDouble();
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgSpurCalc, CDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_BN_CLICKED(IDC_SC_MORE, OnMoreLess)
    ON_BN_CLICKED(ID_SPUR_SCHEME_FIRST, OnSchemePicture)
    ON_BN_CLICKED(IDC_SC_REVERSE, OnReverse)
    ON_CBN_SELCHANGE(IDC_SC_PINION_MAT, OnPinionMaterialChange)
    ON_CBN_SELCHANGE(IDC_SC_GEAR_MAT, OnGearMaterialChange)
    ON_CBN_SELCHANGE(IDC_SC_GEARTYPE, OnGearTypeChange)
    ON_EN_KILLFOCUS(IDC_SC_T2, OnForwardKillFocus)
    ON_EN_KILLFOCUS(IDC_SC_N2, OnForwardKillFocus)
    ON_EN_KILLFOCUS(IDC_SC_LH, OnForwardKillFocus)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgSpurCalc::CdlgSpurCalc(ITmGearCalculator* calculator, CWnd* parent)
    : CDialog(IDD_SPUR_CALC, parent),
      m_pCalc(calculator),
      m_materials(*this, {IDC_SC_PINION_MAT, IDC_SC_PINION_DESC, IDC_SC_CLEAN1, IDC_SC_PINION_DB},
                  {IDC_SC_GEAR_MAT, IDC_SC_GEAR_DESC, IDC_SC_CLEAN2, IDC_SC_GEAR_DB}, kSpurMaterials) {}

BOOL CdlgSpurCalc::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_SPUR_CALC_TITLE));
    EnableToolTips(TRUE);
    if (!m_materials.Open())
        return FALSE;
    OpenGearDialog(*this, u"SpurGearCalc", 0);
    INT status = 0;
    // Without a stored status m_bExpanded keeps its initial 0 and the dialog opens collapsed.
    if (ReadGearDialogInt(u"SpurGearCalcStatus", status))
        m_bExpanded = status != 0;
    // The lists must have their entries before LoadValues can select one, and the scheme bar must
    // exist before its picture is set.
    FillLists();
    CreateToolBars();
    ActivateGearDialog(*this, IDD_SPUR_CALC);
    BuildEditMenu();
    // OnMoreLess toggles the state, so it is flipped beforehand to end on the stored one: a stored
    // 1 becomes 0 here and 1 again inside the call.
    m_bExpanded = !m_bExpanded;
    OnMoreLess();
    // Must follow OnMoreLess, which clears the flag. The reverse run follows the forward values
    // only when the dialog opens collapsed.
    m_bReverseFollows = !m_bExpanded;
    SetToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST, static_cast<int>(Number(*m_pCalc, kSpScheme)));
    LoadValues();
    m_materials.Load(*m_pCalc);
    // The call inside OnMoreLess ran before LoadValues had set the reverse check box, so the
    // states are worked out again.
    UpdateControlStates();
    return TRUE;
}

// The order of the texts carries meaning, since the list position is itself the parameter value:
// gear type 0 is straight, 1 helical, 2 herringbone. Reordering or sorting a list would change
// what LoadValues selects and WriteInputs stores.
void CdlgSpurCalc::FillLists() {
    auto fill = [this](int id, std::initializer_list<UINT> texts) {
        auto* list = static_cast<CComboBox*>(GetDlgItem(id));
        list->ResetContent();
        for (UINT text : texts)
            list->AddString(LoadResourceText(text));
    };
    fill(IDC_SC_GEARTYPE, {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRINGBONE});
    fill(IDC_SC_REGIME, {IDS_REGIME_HARD, IDS_REGIME_EQUAL_PROBABLE, IDS_REGIME_NORMAL, IDS_REGIME_LIGHT,
                         IDS_REGIME_VERY_LIGHT});
    FillGrindingList(*this, IDC_SC_CLEAN1);
    FillGrindingList(*this, IDC_SC_CLEAN2);
}

void CdlgSpurCalc::CreateToolBars() {
    m_pHelpBar = NewDialogToolBar(*this, IDC_SC_HELPBAR, 0, ID_GEAR_HELP, "dlgspurcalc", __LINE__);
    m_materials.CreateButtons("dlgspurcalc");
    // The picture index on this one button is the scheme number; no other member holds the choice.
    m_pSchemeBar = NewSchemeToolBar(*this, IDC_SC_SCHEME, m_imgSchemes, IDB_SPUR_SCHEMES, 45, ID_SPUR_SCHEME_FIRST,
                                    "dlgspurcalc", __LINE__);
}

void CdlgSpurCalc::BuildEditMenu() {
    m_pEditMenu = NewStandardMenu("dlgspurcalc", __LINE__);
    if (!m_pEditMenu)
        return;
    // Inserted by rising position, so each insertion counts the ones before it: the series land at
    // 2 and 3, the separator at 4. OnCommand recognises the numbers by their id ranges, which
    // start at ID_RATIO_FIRST and ID_RATIO_SECOND.
    InsertSeriesMenu(*m_pEditMenu, 2, IDS_FIRST_SERIES, kRatioSeries1, static_cast<int>(std::size(kRatioSeries1)),
                     ID_RATIO_FIRST, kSeriesColumn);
    InsertSeriesMenu(*m_pEditMenu, 3, IDS_SECOND_SERIES, kRatioSeries2, static_cast<int>(std::size(kRatioSeries2)),
                     ID_RATIO_SECOND, kSeriesColumn);
    m_pEditMenu->InsertMenu(4, MF_BYPOSITION | MF_SEPARATOR);
}


void CdlgSpurCalc::LoadValues() {
    for (const NumberEdit& edit : kNumberEdits) {
        static_cast<CEdit*>(GetDlgItem(edit.control))->LimitText(kEditLimit);
        SetDialogItemNumber(*this, edit.control, Number(*m_pCalc, edit.id));
    }
    // Kept apart from the field, which shows 0 and is disabled for a straight gear;
    // OnGearTypeChange passes it on when the type changes. A stored pi / 12 becomes 15 degrees.
    m_strBeta = FormatDouble(Number(*m_pCalc, kSpBeta) * 180 / kPi);
    static_cast<CEdit*>(GetDlgItem(IDC_SC_BETA))->LimitText(kEditLimit);
    const bool helical = static_cast<INT>(Number(*m_pCalc, kSpGearType)) != 0;
    SetDlgItemText(IDC_SC_BETA, helical ? m_strBeta.GetString() : u"0");
    EnableDialogItem(*this, IDC_SC_BETA, helical);
    static_cast<CComboBox*>(GetDlgItem(IDC_SC_GEARTYPE))->SetCurSel(static_cast<int>(Number(*m_pCalc, kSpGearType)));
    static_cast<CComboBox*>(GetDlgItem(IDC_SC_REGIME))->SetCurSel(static_cast<int>(Number(*m_pCalc, kSpRegime)));
    for (const NumberEdit& check : kChecks)
        CheckDialogItem(*this, check.control, Number(*m_pCalc, check.id) != 0);
}

// ---------------------------------------------------------------------------------------------
// Handlers.

void CdlgSpurCalc::UpdateControlStates() {
    // Disabled controls drop out of the tab order, so the keyboard cannot reach these while the
    // dialog is collapsed.
    for (int id : {IDC_SC_POLISHED1, IDC_SC_POLISHED2, IDC_SC_SWEEP1, IDC_SC_SWEEP2})
        EnableDialogItem(*this, id, m_bExpanded);
    // The reverse edits need both the expanded dialog and the check box; a ticked box alone does
    // not enable them.
    const bool reverse = m_bExpanded && IsDialogItemChecked(*this, IDC_SC_REVERSE);
    for (int id : {IDC_SC_NR2, IDC_SC_TR2, IDC_SC_LHR})
        EnableDialogItem(*this, id, reverse);
    m_materials.EnableGrinding(m_bExpanded);
}

void CdlgSpurCalc::OnMoreLess() {
    m_bExpanded = !m_bExpanded;
    // One press ends the copying for as long as the dialog is open, even if it is collapsed again,
    // so reverse values entered by hand are not overwritten.
    m_bReverseFollows = 0;
    FitDialogToControl(*this, m_bExpanded ? IDC_SC_CLEAN2 : IDOK);
    UpdateControlStates();
    SetDlgItemText(IDC_SC_MORE, LoadResourceText(m_bExpanded ? IDS_LESS : IDS_MORE));
}

// While a dialog opened collapsed has not been expanded, the hidden reverse run equals the
// forward values.
void CdlgSpurCalc::OnForwardKillFocus() {
    if (!m_bReverseFollows)
        return;
    // All three values are copied as text, whichever edit lost the focus; they are checked as
    // numbers only in OnOK. Until the first such loss of focus the reverse edits keep the
    // calculator's values.
    for (const NumberEdit& pair : kFollowed)
        SetDlgItemText(pair.id, DialogItemText(*this, pair.control));
}

void CdlgSpurCalc::OnGearTypeChange() {
    FollowGearType(*this, IDC_SC_GEARTYPE, IDC_SC_BETA, m_strBeta);
}

void CdlgSpurCalc::OnReverse() {
    UpdateControlStates();
}

void CdlgSpurCalc::OnPinionMaterialChange() {
    m_materials.m_pinion.OnChange();
    UpdateControlStates();
}

void CdlgSpurCalc::OnGearMaterialChange() {
    m_materials.m_gear.OnChange();
    UpdateControlStates();
}

// The scheme is written only on "Analysis"; closing the palette without a choice keeps it.
void CdlgSpurCalc::OnSchemePicture() {
    const int current = ToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST);
    // The chosen index goes straight back onto the button, where WriteInputs reads it.
    SetToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST, ChoosePicture(kPaletteSpurSchemes, this, current));
}

// Catches the right click on the ratio edit before the edit sees it and shows the menu with the
// series instead. Clicks on other windows, or a menu that could not be built, take the usual way.
BOOL CdlgSpurCalc::PreTranslateMessage(MSG* msg) {
    CWnd* ratio = GetDlgItem(IDC_SC_RATIO);
    if (msg->message != WM_RBUTTONDOWN || !ratio || msg->hwnd != ratio->m_hWnd || !m_pEditMenu)
        return CDialog::PreTranslateMessage(msg);
    // The chosen command arrives in OnCommand, which needs to know the edit it is meant for.
    m_nMenuEdit = IDC_SC_RATIO;
    ratio->SetFocus();
    m_pEditMenu->UpdateItems(ratio);
    // The message carries its point in screen coordinates, as TrackPopupMenu expects.
    POINT point = msg->pt;
    m_pEditMenu->TrackPopupMenu(TPM_LEFTBUTTON, point.x, point.y, this);
    return TRUE;
}

BOOL CdlgSpurCalc::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Each group of commands is tried in turn and the first that takes the id ends the search; the
    // rest reach the message map through the base class. The notification code is not looked at,
    // so control ids must not overlap the command ranges.
    const UINT command = LOWORD(wParam);
    if (EditMenuCommand(*this, m_pEditMenu, command, m_nMenuEdit))
        return TRUE;
    // Each series takes one id per number, the end excluded: a series of 5 covers its first id up
    // to first + 4.
    const bool series = (command >= ID_RATIO_FIRST && command < ID_RATIO_FIRST + std::size(kRatioSeries1)) ||
                        (command >= ID_RATIO_SECOND && command < ID_RATIO_SECOND + std::size(kRatioSeries2));
    if (series) {
        TakeSeriesNumber(*this, m_pEditMenu, command, m_nMenuEdit);
        return TRUE;
    }
    if (kAids.HelpCommand(*this, command))
        return TRUE;
    // The callback refreshes the enabled states from within the material part's own command
    // handling.
    if (m_materials.OnCommand(command, [this] { UpdateControlStates(); }))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgSpurCalc::OnHelpInfo(HELPINFO*) {
    return kAids.ShowHelp(*this);
}

BOOL CdlgSpurCalc::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return kAids.ToolTipText(header, result);
}

// ---------------------------------------------------------------------------------------------
// "Analysis" and closing.

void CdlgSpurCalc::OnOK() {
    if (!m_materials.CheckSelected())
        return;
    // The helix angle comes first because it is not in kNumberEdits; the 12 edits of that table
    // fill places 1 to 12.
    int numbers[std::size(kNumberEdits) + 1] = {IDC_SC_BETA};
    for (size_t i = 0; i < std::size(kNumberEdits); ++i)
        numbers[i + 1] = kNumberEdits[i].control;
    // The tests stop at the first failure, and the plain number check comes first so that the
    // range checks read real numbers. A return here leaves the dialog open and the calculator
    // untouched.
    if (!CheckNumberItems(*this, numbers, static_cast<int>(std::size(numbers))) ||
        !CheckPositiveItem(*this, IDC_SC_RATIO, IDS_NAME_RATIO, kMostSpurRatio, kLeastSpurRatio) ||
        !CheckRunItems(*this, {IDC_SC_T2, IDC_SC_N2, IDC_SC_LH, IDC_SC_TMAX, IDC_SC_REVERSE, IDC_SC_TR2, IDC_SC_NR2,
                               IDC_SC_LHR}))
        return;
    WriteInputs();
    SaveDialogState();
    CDialog::OnOK();
}

// The reverse of LoadValues: 15 degrees go back as about 0.2618 radians. Every edit of the table
// is written, so the reverse run reaches the calculator from a collapsed dialog too.
void CdlgSpurCalc::WriteInputs() {
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_SC_BETA) * kPi / 180), kSpBeta);
    for (const NumberEdit& edit : kNumberEdits)
        m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, edit.control)), edit.id);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(static_cast<CComboBox*>(GetDlgItem(IDC_SC_GEARTYPE))->GetCurSel())),
                      kSpGearType);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(static_cast<CComboBox*>(GetDlgItem(IDC_SC_REGIME))->GetCurSel())),
                      kSpRegime);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(ToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST))), kSpScheme);
    for (const NumberEdit& check : kChecks)
        m_pCalc->SetParam(TRMVariant(IsDialogItemChecked(*this, check.control)), check.id);
    m_materials.Write(*m_pCalc);
}

// Runs on "Analysis" and on cancel alike. Both keys must match those read in OnInitDialog.
void CdlgSpurCalc::SaveDialogState() {
    CloseGearDialog(*this, u"SpurGearCalc");
    WriteGearDialogInt(u"SpurGearCalcStatus", m_bExpanded);
}

void CdlgSpurCalc::OnCancel() {
    SaveDialogState();
    CDialog::OnCancel();
}

void CdlgSpurCalc::OnDestroy() {
    CDialog::OnDestroy();
    FreeDialogToolBar(m_pHelpBar);
    m_materials.FreeButtons();
    FreeDialogToolBar(m_pSchemeBar);
    FreeStandardMenu(m_pEditMenu);
}

INT RunSpurCalcInputDialog(ITmGearCalculator* calculator, HWND parent) {
    if (!calculator)
        return E_POINTER;
    // Declared before the dialog, so it is in place when the template is loaded and is released
    // only after the dialog is destroyed.
    InvolcaResourceScope resources;
    // A handle that is not a live window is replaced by no parent at all.
    CdlgSpurCalc dialog(calculator, IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr);
    return dialog.DoModal() == IDOK ? 0 : 1;
}
