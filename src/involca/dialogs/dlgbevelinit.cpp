// The bevel strength input dialog. Sections: opening; the handlers; "Analysis" and closing.
#include "dlgbevelinit.h"

#include <iterator>

#include "dlgservices.h"
#include "dlgtoolbar.h"
#include "engine/gearservices.h"
#include "engine/gearmaterialmanager.h"
#include "gearpartdlg.h"
#include "resource.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kEditLimit = 10;
// The value written for circular teeth; straight teeth are written as 0. It differs from the list
// index, which is 1 for circular, so the type can't be stored as a plain selection the way the
// regime and the bearing are.
constexpr INT kCircularTeeth = 3;

// The inputs of the bevel strength calculator.
enum BevelInput : INT {
    // These numbers are the calculator's parameter ids. They run from 300 to 326, and the material
    // tables below carry on from 327 to 354, so a new id must not fall in either range.
    kBiBeta = 300, kBiU = 301, kBiN2 = 302, kBiLh = 303, kBiT2 = 304, kBiC1 = 305, kBiC2 = 306, kBiTmax = 307,
    kBiTR2 = 308, kBiNR2 = 309, kBiLhR = 310, kBiSum = 311, kBiGearType = 312, kBiRegime = 313, kBiBearing = 314,
    kBiScheme = 315, kBiPolished1 = 316, kBiPolished2 = 317, kBiClean1 = 318, kBiClean2 = 319, kBiSweep1 = 320,
    kBiSweep2 = 321, kBiModified = 322, kBiReversing = 323, kBiAltitude = 324, kBiTangential = 325, kBiReducing = 326,
};

constexpr GearMaterialIds kPinionIds = {327, 329, 331, 333, 335, 337, 339, 341, 343, 345, 347, 349, 351, 353};
constexpr GearMaterialIds kGearIds = {328, 330, 332, 334, 336, 338, 340, 342, 344, 346, 348, 350, 352, 354};
// The two grinding inputs travel with the material tables, which is why they are absent from
// kChecks: m_materials is handed their ids here and is called separately on loading and writing.
constexpr GearMaterialParams kMaterials = {kPinionIds, kGearIds, kBiClean1, kBiClean2};

struct ControlParam {
    int control;
    // A calculator input in kNumberEdits and kChecks, but a second dialog control in kFollowed,
    // where the text goes from control to id.
    INT id;
};
// The plain number edits, in the order they are written.
constexpr ControlParam kNumberEdits[] = {
    {IDC_BI_RATIO, kBiU}, {IDC_BI_N2, kBiN2},   {IDC_BI_LH, kBiLh},     {IDC_BI_T2, kBiT2},
    {IDC_BI_C1, kBiC1},   {IDC_BI_C2, kBiC2},   {IDC_BI_TMAX, kBiTmax}, {IDC_BI_TR2, kBiTR2},
    {IDC_BI_NR2, kBiNR2}, {IDC_BI_LHR, kBiLhR},
};
// Check boxes whose state maps straight to an input: non-zero loads as checked, and the checked
// state is written back under the same id.
constexpr ControlParam kChecks[] = {
    {IDC_BI_POLISHED1, kBiPolished1}, {IDC_BI_POLISHED2, kBiPolished2}, {IDC_BI_SWEEP1, kBiSweep1},
    {IDC_BI_SWEEP2, kBiSweep2},       {IDC_BI_MODIFIED, kBiModified},   {IDC_BI_REVERSE, kBiReversing},
    {IDC_BI_ALTITUDE, kBiAltitude},   {IDC_BI_TANGENTIAL, kBiTangential}, {IDC_BI_REDUCING, kBiReducing},
};
// The reverse-run edits that follow the forward ones while the dialog has not been expanded.
constexpr ControlParam kFollowed[] = {{IDC_BI_LH, IDC_BI_LHR}, {IDC_BI_N2, IDC_BI_NR2}, {IDC_BI_T2, IDC_BI_TR2}};

constexpr GearTip kTips[] = {
    {ID_GEAR_HELP, IDS_TIP_HELP}, {ID_PINION_DB, IDS_TIP_FROM_DATABASE}, {ID_GEAR_DB, IDS_TIP_FROM_DATABASE}};
constexpr GearDialogAids kAids = {u"TRM_HELP_GEARS_BEVELCALC_INIT", kTips, static_cast<int>(std::size(kTips))};

// Reads every input as a double, whatever it means; callers cast the result to an integer for list
// and picture indexes or compare it with 0 for flags.
double Number(ITmGearCalculator& calculator, INT id) {
    TRMVariant value;
    calculator.GetParam(value, id);
    return value.ToDouble();
}

CComboBox* Combo(CWnd& dialog, int id) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgBevelInit, CDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_CBN_SELCHANGE(IDC_BI_GEARTYPE, OnGearTypeChange)
    ON_CBN_SELCHANGE(IDC_BI_PINION_MAT, OnPinionMaterialChange)
    ON_CBN_SELCHANGE(IDC_BI_GEAR_MAT, OnGearMaterialChange)
    ON_BN_CLICKED(IDC_BI_MORE, OnMoreLess)
    ON_BN_CLICKED(IDC_BI_REVERSE, OnReverse)
    ON_BN_CLICKED(ID_BEVEL_SCHEME_FIRST, OnSchemePicture)
    ON_EN_KILLFOCUS(IDC_BI_N2, OnForwardKillFocus)
    ON_EN_KILLFOCUS(IDC_BI_T2, OnForwardKillFocus)
    ON_EN_KILLFOCUS(IDC_BI_LH, OnForwardKillFocus)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgBevelInit::CdlgBevelInit(ITmGearCalculator* calculator, CWnd* parent)
    : CDialog(IDD_BEVEL_INIT, parent),
      m_pCalc(calculator),
      m_materials(*this, {IDC_BI_PINION_MAT, IDC_BI_PINION_DESC, IDC_BI_CLEAN1, IDC_BI_PINION_DB},
                  {IDC_BI_GEAR_MAT, IDC_BI_GEAR_DESC, IDC_BI_CLEAN2, IDC_BI_GEAR_DB}, kMaterials) {}

// The order matters. The toolbars must exist before the scheme picture is set, and the lists must
// be filled before LoadValues selects entries in them. Control states are worked out last because
// they depend on the reverse check box, which LoadValues sets.
BOOL CdlgBevelInit::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_BEVEL_INIT_TITLE));
    EnableToolTips(TRUE);
    if (!m_materials.Open())
        return FALSE;
    OpenGearDialog(*this, u"BevelGearInit", IDD_BEVEL_INIT);
    INT status = 0;
    // Without a stored status m_bExpanded keeps the value it already had.
    if (ReadGearDialogInt(u"BevelGearInitStatus", status))
        m_bExpanded = status != 0;
    CreateToolBars();
    FillLists();
    // OnMoreLess flips the flag itself, so it is inverted first to end up at the stored state: a
    // stored 1 becomes 0 here and 1 again in the call, which also sizes the dialog and sets the
    // button text.
    m_bExpanded = !m_bExpanded;
    OnMoreLess();
    // Must follow OnMoreLess, which clears this flag. The reverse-run edits therefore follow the
    // forward ones only if the dialog opens collapsed.
    m_bReverseFollows = !m_bExpanded;
    SetToolBarImage(m_pSchemeBar, ID_BEVEL_SCHEME_FIRST, static_cast<int>(Number(*m_pCalc, kBiScheme)));
    LoadValues();
    m_materials.Load(*m_pCalc);
    UpdateControlStates();
    return TRUE;
}

void CdlgBevelInit::CreateToolBars() {
    m_materials.CreateButtons("dlgbevelinit");
    m_pHelpBar = NewDialogToolBar(*this, IDC_BI_HELPBAR, 0, ID_GEAR_HELP, "dlgbevelinit", __LINE__);
    m_pSchemeBar = NewSchemeToolBar(*this, IDC_BI_SCHEME, m_imgSchemes, IDB_BEVEL_SCHEMES, 75, ID_BEVEL_SCHEME_FIRST,
                                    "dlgbevelinit", __LINE__);
}

void CdlgBevelInit::FillLists() {
    // Clears the list and adds the texts in the given order. That order is part of the data: for
    // the regime and the bearing the selected index itself is the stored value, so the second
    // bearing text stands for 1.
    auto fill = [this](int id, std::initializer_list<UINT> texts) {
        CComboBox* list = Combo(*this, id);
        list->ResetContent();
        for (UINT text : texts)
            list->AddString(LoadResourceText(text));
    };
    fill(IDC_BI_GEARTYPE, {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_CIRCULAR});
    fill(IDC_BI_REGIME, {IDS_REGIME_HARD, IDS_REGIME_EQUAL_PROBABLE, IDS_REGIME_NORMAL, IDS_REGIME_LIGHT,
                         IDS_REGIME_VERY_LIGHT});
    fill(IDC_BI_BEARING, {IDS_BEARING_BALL, IDS_BEARING_ROLLER});
    FillGrindingList(*this, IDC_BI_CLEAN1);
    FillGrindingList(*this, IDC_BI_CLEAN2);
}

void CdlgBevelInit::LoadValues() {
    for (const ControlParam& edit : kNumberEdits) {
        // The limit restrains typing only; a longer number set by the program is still shown in
        // full.
        static_cast<CEdit*>(GetDlgItem(edit.control))->LimitText(kEditLimit);
        SetDialogItemNumber(*this, edit.control, Number(*m_pCalc, edit.id));
    }
    static_cast<CEdit*>(GetDlgItem(IDC_BI_SUM))->LimitText(kEditLimit);
    SetDialogItemNumber(*this, IDC_BI_SUM, Number(*m_pCalc, kBiSum) * 180 / kPi);
    // The angle is remembered even for straight teeth, when the edit shows 0 and is disabled, so
    // that OnGearTypeChange still has it to hand on when the type is switched.
    m_strBeta = FormatDouble(Number(*m_pCalc, kBiBeta) * 180 / kPi);
    static_cast<CEdit*>(GetDlgItem(IDC_BI_BETA))->LimitText(kEditLimit);
    // Any non-zero type counts as circular on loading, although WriteInputs stores only 0 or
    // kCircularTeeth.
    const bool circular = static_cast<INT>(Number(*m_pCalc, kBiGearType)) != 0;
    SetDlgItemText(IDC_BI_BETA, circular ? m_strBeta.GetString() : u"0");
    EnableDialogItem(*this, IDC_BI_BETA, circular);
    Combo(*this, IDC_BI_GEARTYPE)->SetCurSel(circular ? 1 : 0);
    Combo(*this, IDC_BI_BEARING)->SetCurSel(static_cast<int>(Number(*m_pCalc, kBiBearing)));
    Combo(*this, IDC_BI_REGIME)->SetCurSel(static_cast<int>(Number(*m_pCalc, kBiRegime)));
    for (const ControlParam& check : kChecks)
        CheckDialogItem(*this, check.control, Number(*m_pCalc, check.id) != 0);
}

// ---------------------------------------------------------------------------------------------
// Handlers.

void CdlgBevelInit::UpdateControlStates() {
    for (int id : {IDC_BI_POLISHED1, IDC_BI_POLISHED2, IDC_BI_SWEEP1, IDC_BI_SWEEP2})
        EnableDialogItem(*this, id, m_bExpanded);
    // The reverse-run edits need both conditions: with the box checked but the dialog collapsed
    // they stay disabled.
    const bool reverse = m_bExpanded && IsDialogItemChecked(*this, IDC_BI_REVERSE);
    for (int id : {IDC_BI_NR2, IDC_BI_TR2, IDC_BI_LHR})
        EnableDialogItem(*this, id, reverse);
    m_materials.EnableGrinding(m_bExpanded);
}

void CdlgBevelInit::OnMoreLess() {
    m_bExpanded = !m_bExpanded;
    // The first use of the button ends the following for good; collapsing the dialog again does
    // not bring it back, so reverse-run values entered by hand are not overwritten.
    m_bReverseFollows = 0;
    FitDialogToControl(*this, m_bExpanded ? IDC_BI_CLEAN2 : IDOK);
    UpdateControlStates();
    SetDlgItemText(IDC_BI_MORE, LoadResourceText(m_bExpanded ? IDS_LESS : IDS_MORE));
}

void CdlgBevelInit::OnForwardKillFocus() {
    if (!m_bReverseFollows)
        return;
    // Leaving any one of the three forward edits copies all three pairs. With 500 typed as T2,
    // leaving that edit puts 500 into TR2 and also refreshes NR2 and LHR.
    for (const ControlParam& pair : kFollowed)
        SetDlgItemText(pair.id, DialogItemText(*this, pair.control));
}

void CdlgBevelInit::OnGearTypeChange() {
    FollowGearType(*this, IDC_BI_GEARTYPE, IDC_BI_BETA, m_strBeta);
}

void CdlgBevelInit::OnReverse() {
    UpdateControlStates();
}

void CdlgBevelInit::OnPinionMaterialChange() {
    m_materials.m_pinion.OnChange();
    UpdateControlStates();
}

void CdlgBevelInit::OnGearMaterialChange() {
    m_materials.m_gear.OnChange();
    UpdateControlStates();
}

// The toolbar image is the only place the choice is held until WriteInputs reads it back as the
// scheme input.
void CdlgBevelInit::OnSchemePicture() {
    const int current = ToolBarImage(m_pSchemeBar, ID_BEVEL_SCHEME_FIRST);
    SetToolBarImage(m_pSchemeBar, ID_BEVEL_SCHEME_FIRST, ChoosePicture(kPaletteBevelSchemes, this, current));
}

// Help is tried first, then the material buttons, which get a callback to refresh the control
// states. Whatever neither takes goes to the base class, which dispatches it through the message
// map.
BOOL CdlgBevelInit::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT command = LOWORD(wParam);
    if (kAids.HelpCommand(*this, command))
        return TRUE;
    if (m_materials.OnCommand(command, [this] { UpdateControlStates(); }))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgBevelInit::OnHelpInfo(HELPINFO*) {
    return kAids.ShowHelp(*this);
}

BOOL CdlgBevelInit::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return kAids.ToolTipText(header, result);
}

// ---------------------------------------------------------------------------------------------
// "Analysis" and closing.

void CdlgBevelInit::OnOK() {
    if (!m_materials.CheckSelected())
        return;
    // Beta and the axes angle take the first two places because they are not in kNumberEdits; the
    // loop puts its ten edits after them, twelve controls in all.
    int numbers[std::size(kNumberEdits) + 2] = {IDC_BI_BETA, IDC_BI_SUM};
    for (size_t i = 0; i < std::size(kNumberEdits); ++i)
        numbers[i + 2] = kNumberEdits[i].control;
    // The checks stop at the first failure, so the bounds, ratio and run checks are reached only
    // once all the edits have passed the number check.
    if (!CheckNumberItems(*this, numbers, static_cast<int>(std::size(numbers))) ||
        !CheckNamedBoundsItem(*this, IDC_BI_SUM, IDS_NAME_AXES, kAxesBounds) ||
        !CheckPositiveItem(*this, IDC_BI_RATIO, IDS_NAME_RATIO) ||
        !CheckRunItems(*this, {IDC_BI_T2, IDC_BI_N2, IDC_BI_LH, IDC_BI_TMAX, IDC_BI_REVERSE, IDC_BI_TR2, IDC_BI_NR2,
                               IDC_BI_LHR}))
        return;
    WriteInputs();
    SaveLayout();
    EndDialog(IDOK);
}

// Mirrors LoadValues and must be kept in step with it: an input added to one needs its counterpart
// in the other, with the same unit. Disabled edits are written too, with the text they hold.
void CdlgBevelInit::WriteInputs() {
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_BI_BETA) * kPi / 180), kBiBeta);
    for (const ControlParam& edit : kNumberEdits)
        m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, edit.control)), edit.id);
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_BI_SUM) * kPi / 180), kBiSum);
    const bool circular = Combo(*this, IDC_BI_GEARTYPE)->GetCurSel() == 1;
    m_pCalc->SetParam(TRMVariant(circular ? kCircularTeeth : 0), kBiGearType);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(Combo(*this, IDC_BI_REGIME)->GetCurSel())), kBiRegime);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(Combo(*this, IDC_BI_BEARING)->GetCurSel())), kBiBearing);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(ToolBarImage(m_pSchemeBar, ID_BEVEL_SCHEME_FIRST))), kBiScheme);
    for (const ControlParam& check : kChecks)
        m_pCalc->SetParam(TRMVariant(IsDialogItemChecked(*this, check.control)), check.id);
    m_materials.Write(*m_pCalc);
}

// Called on both ways out, before EndDialog, so the expanded state is remembered even when the
// inputs are dropped by cancelling.
void CdlgBevelInit::SaveLayout() {
    CloseGearDialog(*this, u"BevelGearInit");
    WriteGearDialogInt(u"BevelGearInitStatus", m_bExpanded);
}

void CdlgBevelInit::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgBevelInit::OnDestroy() {
    m_materials.FreeButtons();
    FreeDialogToolBar(m_pHelpBar);
    FreeDialogToolBar(m_pSchemeBar);
    CDialog::OnDestroy();
}

INT RunBevelInitDialog(ITmGearCalculator* calculator, HWND parent) {
    if (!calculator)
        return E_POINTER;
    // Declared before the dialog, so it is set up before the dialog is constructed and is released
    // only after the dialog has been destroyed.
    InvolcaResourceScope resources;
    // A null or stale parent handle is not an error; the dialog is then created without an
    // explicit parent.
    CdlgBevelInit dialog(calculator, IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr);
    return dialog.DoModal() == IDOK ? 0 : 1;
}
