// The spur check input dialog. Sections: opening; the link with a design analysis and the
// wizard; the other handlers; "Analysis" (its checks in order) and closing.
#include "dlgspurtest.h"

#include <cmath>
#include <iterator>

#include "dlgservices.h"
#include "dlgspurinittest.h"
#include "dlgtoolbar.h"
#include "engine/gearaccuracy.h"
#include "engine/gearservices.h"
#include "engine/gearmaterialmanager.h"
#include "gearpartdlg.h"
#include "gearseries.h"
#include "resource.h"
#include "spurdialogs.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"

namespace {

// Collects the inputs of a spur check, either typed or taken from a linked design analysis, and
// writes them to the calculator only after the last check has passed. Until then the controls hold
// the working values and m_pCalc is only read, so Cancel loses nothing there. One table of edits
// drives loading, linking, locking, number checking and writing. Which controls are enabled
// depends on the link, the expanded state and the check boxes, so the handlers that change one of
// these end in the same update.
constexpr double kPi = 3.141592653589793;
constexpr int kEditLimit = 10;

// Results of the spur design analysis a check may be linked with.
enum SpurDesignResult : INT {
    kDesignM = 41, kDesignAw = 45, kDesignX1 = 49, kDesignX2 = 50, kDesignBeta = 52,
    kDesignZ1 = 54, kDesignZ2 = 55, kDesignB1 = 67, kDesignB2 = 68,
};

struct NumberEdit {
    int control;
    INT id;        // the check calculator's input
    INT designId;  // where a linked design analysis keeps it
};
// The number edits in the order they are filled (the helix angle apart).
constexpr NumberEdit kNumberEdits[] = {
    {IDC_ST_Z1, kSpZ1, kDesignZ1},     {IDC_ST_Z2, kSpZ2, kDesignZ2},       {IDC_ST_B1, kSpB1, kDesignB1},
    {IDC_ST_B2, kSpB2, kDesignB2},     {IDC_ST_MODULE, kSpM, kDesignM},     {IDC_ST_DISTANCE, kSpAw, kDesignAw},
    {IDC_ST_N2, kSpN2, kSpN2},         {IDC_ST_T2, kSpT2, kSpT2},           {IDC_ST_LH, kSpLh, kSpLh},
    {IDC_ST_X1, kSpX1, kDesignX1},     {IDC_ST_X2, kSpX2, kDesignX2},       {IDC_ST_C1, kSpC1, kSpC1},
    {IDC_ST_C2, kSpC2, kSpC2},         {IDC_ST_TR2, kSpTR2, kSpTR2},        {IDC_ST_LHR, kSpLhR, kSpLhR},
    {IDC_ST_NR2, kSpNR2, kSpNR2},      {IDC_ST_TMAX, kSpTmaxTnom, kSpTmaxTnom},
};
// The check boxes a design analysis also holds.
constexpr NumberEdit kChecks[] = {
    {IDC_ST_REVERSE, kSpReversing, kSpReversing}, {IDC_ST_MODIFIED, kSpModified, kSpModified},
    {IDC_ST_SWEEP1, kSpSweep, kSpSweep},          {IDC_ST_SWEEP2, kSpSweep + 1, kSpSweep + 1},
    {IDC_ST_POLISHED1, kSpPolished, kSpPolished}, {IDC_ST_POLISHED2, kSpPolished + 1, kSpPolished + 1},
};
// What a link locks besides the number edits and check boxes.
constexpr int kLockedControls[] = {IDC_ST_PINION_MAT, IDC_ST_GEAR_MAT, IDC_ST_PINION_DB, IDC_ST_GEAR_DB,
                                   IDC_ST_SCHEME,     IDC_ST_GEARTYPE, IDC_ST_REGIME,    IDC_ST_CLEAN1,
                                   IDC_ST_CLEAN2};

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP},
                             {ID_GEAR_WIZARD, IDS_TIP_WIZARD},
                             {ID_PINION_DB, IDS_TIP_FROM_DATABASE},
                             {ID_GEAR_DB, IDS_TIP_FROM_DATABASE}};
constexpr GearDialogAids kAids = {u"TRM_HELP_GEARS_SPURTEST_INIT", kTips, static_cast<int>(std::size(kTips))};

double Number(ITmCalculator& calculator, INT id) {
    TRMVariant value;
    calculator.GetParam(value, id);
    return value.ToDouble();
}

CComboBox* Combo(CWnd& dialog, int id) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

bool InRange(UINT command, UINT first, size_t count) {
    // The range is half open: with first 100 and count 3 it accepts 100, 101 and 102. The counts
    // must match the series put into the menus by BuildEditMenus.
    return command >= first && command < first + count;
}

}  // namespace

// BN_CLICKED is 0, the same code a tool bar button sends with its command, so ON_BN_CLICKED also
// serves the scheme picture and the wizard button.
BEGIN_MESSAGE_MAP(CdlgSpurTest, CTrmDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_CBN_SELCHANGE(IDC_ST_PINION_MAT, OnPinionMaterialChange)
    ON_CBN_SELCHANGE(IDC_ST_GEAR_MAT, OnGearMaterialChange)
    ON_CBN_SELCHANGE(IDC_ST_GEARTYPE, OnGearTypeChange)
    ON_CBN_SELCHANGE(IDC_ST_LINK, OnLinkAnalysisChange)
    ON_BN_CLICKED(ID_SPUR_SCHEME_FIRST, OnSchemePicture)
    ON_BN_CLICKED(IDC_ST_MORE, OnMoreLess)
    ON_BN_CLICKED(IDC_ST_REVERSE, OnReverse)
    ON_BN_CLICKED(IDC_ST_MODIFIED, OnModification)
    ON_BN_CLICKED(ID_GEAR_WIZARD, OnAnalysisWizard)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgSpurTest::CdlgSpurTest(ITmGearCalculator* calculator, CWnd* parent)
    : CTrmDialog(IDD_SPUR_TEST, parent),
      m_pCalc(calculator),
      m_link(*this, IDC_ST_LINK),
      m_materials(*this, {IDC_ST_PINION_MAT, IDC_ST_PINION_DESC, IDC_ST_CLEAN1, IDC_ST_PINION_DB},
                  {IDC_ST_GEAR_MAT, IDC_ST_GEAR_DESC, IDC_ST_CLEAN2, IDC_ST_GEAR_DB}, kSpurMaterials) {}

BOOL CdlgSpurTest::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_SPUR_TEST_TITLE));
    EnableToolTips(TRUE);
    if (!m_materials.Open())
        return FALSE;
    OpenGearDialog(*this, u"SpurGearTestInit", 0);
    // When no status was stored, m_bExpanded keeps the value it already has.
    INT status = 0;
    if (ReadGearDialogInt(u"SpurGearTestInitStatus", status))
        m_bExpanded = status != 0;
    CreateToolBars();
    ActivateGearDialog(*this, IDD_SPUR_TEST);
    m_link.Open(CLSID_TmSpurGearCalc);
    m_link.Fill();
    FillLists();
    BuildEditMenus();
    // OnMoreLess flips the flag before it lays the dialog out, so flipping it here first applies
    // the stored state. A stored 1 becomes false here and true again in the call.
    m_bExpanded = !m_bExpanded;
    OnMoreLess();
    SetToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST, static_cast<int>(Number(*m_pCalc, kSpScheme)));
    LoadValues();
    m_materials.Load(*m_pCalc);
    // The update inside OnMoreLess ran before LoadValues had set the reversing box, so the states
    // are worked out again from the loaded values.
    UpdateControlStates();
    TRMVariant parent;
    m_pCalc->GetParam(parent, kParamParentId);
    // A stored link is restored last, so the values of the design analysis replace the ones just
    // loaded. The handler is called directly because CBN_SELCHANGE reports a choice made by the
    // user, not a selection set from code.
    if (parent.ToWorkID() != trmWorkID::kNull) {
        m_link.Select(parent.ToWorkID());
        OnLinkAnalysisChange();
    }
    return TRUE;
}

void CdlgSpurTest::FillLists() {
    auto fill = [this](int id, std::initializer_list<UINT> texts) {
        CComboBox* list = Combo(*this, id);
        list->ResetContent();
        for (UINT text : texts)
            list->AddString(LoadResourceText(text));
    };
    // The position in the list is the stored value: WriteInputs saves the index, and 0 is tested
    // as straight teeth in several methods. The entries must keep this order; the same holds for
    // the five regimes below.
    fill(IDC_ST_GEARTYPE, {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRINGBONE});
    fill(IDC_ST_REGIME, {IDS_REGIME_HARD, IDS_REGIME_EQUAL_PROBABLE, IDS_REGIME_NORMAL, IDS_REGIME_LIGHT,
                         IDS_REGIME_VERY_LIGHT});
    FillGrindingList(*this, IDC_ST_CLEAN1);
    FillGrindingList(*this, IDC_ST_CLEAN2);
}

void CdlgSpurTest::CreateToolBars() {
    m_pHelpBar = NewDialogToolBar(*this, IDC_ST_HELPBAR, 0, ID_GEAR_HELP, "dlgspurtest", __LINE__);
    m_materials.CreateButtons("dlgspurtest");
    m_pSchemeBar = NewSchemeToolBar(*this, IDC_ST_SCHEME, m_imgSchemes, IDB_SPUR_SCHEMES, 45, ID_SPUR_SCHEME_FIRST,
                                    "dlgspurtest", __LINE__);
    m_pWizardBar = NewDialogToolBar(*this, IDC_ST_WIZARDBAR, 2, ID_GEAR_WIZARD, "dlgspurtest", __LINE__);
}

void CdlgSpurTest::BuildEditMenus() {
    m_pModuleMenu = NewStandardMenu("dlgspurtest", __LINE__);
    // When a menu could not be made its pointer stays null, and PreTranslateMessage leaves the
    // right click to the default handling.
    if (m_pModuleMenu) {
        InsertSeriesMenu(*m_pModuleMenu, 2, IDS_FIRST_SERIES, kModuleSeries1,
                         static_cast<int>(std::size(kModuleSeries1)), ID_MODULE_FIRST, kSeriesColumn);
        InsertSeriesMenu(*m_pModuleMenu, 3, IDS_SECOND_SERIES, kModuleSeries2,
                         static_cast<int>(std::size(kModuleSeries2)), ID_MODULE_SECOND, kSeriesColumn);
        // The separator goes in after the two series at positions 2 and 3. The distance menu has
        // one series, so its separator is at 3.
        m_pModuleMenu->InsertMenu(4, MF_BYPOSITION | MF_SEPARATOR);
    }
    m_pDistanceMenu = NewStandardMenu("dlgspurtest", __LINE__);
    if (m_pDistanceMenu) {
        InsertSeriesMenu(*m_pDistanceMenu, 2, IDS_STANDARD_SERIES, kCentreDistances,
                         static_cast<int>(std::size(kCentreDistances)), ID_DISTANCE_FIRST, kDistanceColumn);
        m_pDistanceMenu->InsertMenu(3, MF_BYPOSITION | MF_SEPARATOR);
    }
}

void CdlgSpurTest::LoadValues() {
    for (const NumberEdit& edit : kNumberEdits) {
        // LimitText restricts only what the user types; a longer text set from code is still shown
        // whole.
        static_cast<CEdit*>(GetDlgItem(edit.control))->LimitText(kEditLimit);
        SetDialogItemNumber(*this, edit.control, Number(*m_pCalc, edit.id));
    }
    TRMVariant accuracy;
    m_pCalc->GetParam(accuracy, kSpAccuracy);
    SetDlgItemText(IDC_ST_ACCURACY, accuracy.ToText());
    // The real angle is kept in m_strBeta even when the edit shows 0 for straight teeth, so that
    // OnGearTypeChange still has it when the type changes.
    m_strBeta = FormatDouble(Number(*m_pCalc, kSpBeta) * 180 / kPi);
    static_cast<CEdit*>(GetDlgItem(IDC_ST_BETA))->LimitText(kEditLimit);
    const bool helical = static_cast<INT>(Number(*m_pCalc, kSpGearType)) != 0;
    SetDlgItemText(IDC_ST_BETA, helical ? m_strBeta.GetString() : u"0");
    EnableDialogItem(*this, IDC_ST_BETA, helical);
    // The height is kept in the same way, and OnModification puts it back when the box is checked.
    m_strModHeight = FormatDouble(Number(*m_pCalc, kSpHg));
    static_cast<CEdit*>(GetDlgItem(IDC_ST_MODHEIGHT))->LimitText(kEditLimit);
    const bool modified = Number(*m_pCalc, kSpModified) != 0;
    SetDlgItemText(IDC_ST_MODHEIGHT, modified ? m_strModHeight.GetString() : u"0");
    EnableDialogItem(*this, IDC_ST_MODHEIGHT, modified);
    Combo(*this, IDC_ST_GEARTYPE)->SetCurSel(static_cast<int>(Number(*m_pCalc, kSpGearType)));
    Combo(*this, IDC_ST_REGIME)->SetCurSel(static_cast<int>(Number(*m_pCalc, kSpRegime)));
    CheckDialogItem(*this, IDC_ST_AUTOACC, Number(*m_pCalc, kSpAutoAcc) != 0);
    for (const NumberEdit& check : kChecks)
        CheckDialogItem(*this, check.control, Number(*m_pCalc, check.id) != 0);
}

// ---------------------------------------------------------------------------------------------
// The link with a design analysis and the wizard.

void CdlgSpurTest::OnLinkAnalysisChange() {
    const trmWorkID id = m_link.Chosen();
    // Without a link everything is unlocked first and then restricted again, because unlocking
    // also enables the controls that a collapsed dialog or an unchecked reversing box keeps
    // disabled. The numbers taken from the former link stay as a starting point.
    if (id == trmWorkID::kNull) {
        LockLinkedInputs(false);
        UpdateControlStates();
        return;
    }
    ITmCalculator* analysis = m_link.Get(id);
    // An analysis that cannot be fetched changes neither the values nor the locks.
    if (!analysis)
        return;
    LoadFromAnalysis(*analysis);
    // The flag is read before Release, as the reference must not be used after it.
    const bool modified = Number(*analysis, kSpModified) != 0;
    analysis->Release();
    // Locking comes after loading because LoadFromAnalysis updates the control states itself; the
    // lock must have the last word.
    LockLinkedInputs(true);
    if (!modified) {
        // The edit is emptied here, not set to 0 as elsewhere. OnOK skips it while the
        // modification is off, so the empty text is not refused.
        SetDlgItemText(IDC_ST_MODHEIGHT, u"");
        EnableDialogItem(*this, IDC_ST_MODHEIGHT, false);
    }
}

void CdlgSpurTest::LoadFromAnalysis(ITmCalculator& analysis) {
    SetToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST, static_cast<int>(Number(analysis, kSpScheme)));
    m_materials.Load(analysis);
    UpdateControlStates();
    for (const NumberEdit& edit : kNumberEdits)
        SetDialogItemNumber(*this, edit.control, Number(analysis, edit.designId));
    SetDialogItemNumber(*this, IDC_ST_BETA, Number(analysis, kDesignBeta) * 180 / kPi);
    Combo(*this, IDC_ST_GEARTYPE)->SetCurSel(static_cast<int>(Number(analysis, kSpGearType)));
    Combo(*this, IDC_ST_REGIME)->SetCurSel(static_cast<int>(Number(analysis, kSpRegime)));
    // Setting a check box from code sends no BN_CLICKED, so OnReverse and OnModification do not
    // run here.
    for (const NumberEdit& check : kChecks)
        CheckDialogItem(*this, check.control, Number(analysis, check.designId) != 0);
}

// What a design analysis gives is locked while the link stands; unlocking leaves the values.
void CdlgSpurTest::LockLinkedInputs(bool locked) {
    for (int id : kLockedControls)
        EnableDialogItem(*this, id, !locked);
    for (const NumberEdit& edit : kNumberEdits)
        EnableDialogItem(*this, edit.control, !locked);
    for (const NumberEdit& check : kChecks)
        EnableDialogItem(*this, check.control, !locked);
    // Unlocking must not open the angle edit for straight teeth, so the gear type in the list
    // decides.
    const bool helical = Combo(*this, IDC_ST_GEARTYPE)->GetCurSel() != 0;
    EnableDialogItem(*this, IDC_ST_BETA, !locked && helical);
}

void CdlgSpurTest::OnAnalysisWizard() {
    // A wizard that succeeds is followed by the same steps as an analysis picked by hand in the
    // list.
    if (m_link.RunWizard(*this))
        OnLinkAnalysisChange();
}

// ---------------------------------------------------------------------------------------------
// The other handlers.

void CdlgSpurTest::UpdateControlStates() {
    // This is the one place that combines the link, the expanded state and the reversing box. The
    // controls of the folded part are disabled as well, which keeps the Tab key from moving into
    // edits the user cannot see. Their values can still be read, so WriteInputs stores them in the
    // collapsed state too.
    const bool linked = !(m_link.Chosen() == trmWorkID::kNull);
    for (int id : {IDC_ST_POLISHED1, IDC_ST_POLISHED2, IDC_ST_SWEEP1, IDC_ST_SWEEP2})
        EnableDialogItem(*this, id, !linked && m_bExpanded);
    const bool reverse = !linked && m_bExpanded && IsDialogItemChecked(*this, IDC_ST_REVERSE);
    for (int id : {IDC_ST_NR2, IDC_ST_TR2, IDC_ST_LHR})
        EnableDialogItem(*this, id, reverse);
    m_materials.EnableGrinding(!linked && m_bExpanded);
}

void CdlgSpurTest::OnMoreLess() {
    m_bExpanded = !m_bExpanded;
    // The dialog is cut off at the lowest control to be shown: the second grinding list when
    // expanded, the OK button when collapsed. A control placed below these needs a new anchor
    // here.
    FitDialogToControl(*this, m_bExpanded ? IDC_ST_CLEAN2 : IDOK);
    UpdateControlStates();
    SetDlgItemText(IDC_ST_MORE, LoadResourceText(m_bExpanded ? IDS_LESS : IDS_MORE));
}

void CdlgSpurTest::OnModification() {
    if (IsDialogItemChecked(*this, IDC_ST_MODIFIED)) {
        SetDlgItemText(IDC_ST_MODHEIGHT, m_strModHeight);
        EnableDialogItem(*this, IDC_ST_MODHEIGHT, true);
        return;
    }
    // The typed height is saved before the edit is overwritten, so it survives switching off and
    // on: 0.6 goes to the member, the edit shows 0, and checking the box again brings 0.6 back.
    m_strModHeight = DialogItemText(*this, IDC_ST_MODHEIGHT);
    SetDlgItemText(IDC_ST_MODHEIGHT, u"0");
    EnableDialogItem(*this, IDC_ST_MODHEIGHT, false);
}

void CdlgSpurTest::OnGearTypeChange() {
    FollowGearType(*this, IDC_ST_GEARTYPE, IDC_ST_BETA, m_strBeta);
}

void CdlgSpurTest::OnReverse() {
    UpdateControlStates();
}

void CdlgSpurTest::OnPinionMaterialChange() {
    m_materials.m_pinion.OnChange();
    // The update runs after the material's own handler, so the rules for a link and a collapsed
    // dialog decide last whether the grinding lists are enabled.
    UpdateControlStates();
}

void CdlgSpurTest::OnGearMaterialChange() {
    m_materials.m_gear.OnChange();
    UpdateControlStates();
}

void CdlgSpurTest::OnSchemePicture() {
    const int current = ToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST);
    // The chosen scheme is kept only as the image on the tool bar button; WriteInputs reads it
    // back from there.
    SetToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST, ChoosePicture(kPaletteSpurSchemes, this, current));
}

BOOL CdlgSpurTest::PreTranslateMessage(MSG* msg) {
    // The click is taken before the edit sees it, and returning TRUE keeps it from the edit.
    // Clicks elsewhere, or on an edit without a menu, go on to the base class.
    if (msg->message == WM_RBUTTONDOWN) {
        for (int id : {IDC_ST_DISTANCE, IDC_ST_MODULE}) {
            CWnd* edit = GetDlgItem(id);
            CStandardMenu* menu = id == IDC_ST_DISTANCE ? m_pDistanceMenu : m_pModuleMenu;
            if (!edit || msg->hwnd != edit->m_hWnd || !menu)
                continue;
            // The edit is remembered because the menu's choice arrives later in OnCommand, which
            // has only the command id and needs to know which edit to change.
            m_nMenuEdit = id;
            edit->SetFocus();
            menu->UpdateItems(edit);
            // The position in the message is already in screen coordinates, as TrackPopupMenu
            // expects.
            menu->TrackPopupMenu(TPM_LEFTBUTTON, msg->pt.x, msg->pt.y, this);
            return TRUE;
        }
    }
    return CTrmDialog::PreTranslateMessage(msg);
}

BOOL CdlgSpurTest::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT command = LOWORD(wParam);
    CStandardMenu* menu = m_nMenuEdit == IDC_ST_DISTANCE ? m_pDistanceMenu : m_pModuleMenu;
    // This override sees a command before the message map does. The menu commands are tried first,
    // then the help, then the material buttons, and what is left reaches the map through the base
    // class.
    if (EditMenuCommand(*this, menu, command, m_nMenuEdit))
        return TRUE;
    const bool module = InRange(command, ID_MODULE_FIRST, std::size(kModuleSeries1)) ||
                        InRange(command, ID_MODULE_SECOND, std::size(kModuleSeries2));
    const bool distance = InRange(command, ID_DISTANCE_FIRST, std::size(kCentreDistances));
    if (module || distance) {
        TakeSeriesNumber(*this, module ? m_pModuleMenu : m_pDistanceMenu, command, m_nMenuEdit);
        return TRUE;
    }
    if (kAids.HelpCommand(*this, command))
        return TRUE;
    if (m_materials.OnCommand(command, [this] { UpdateControlStates(); }))
        return TRUE;
    return CTrmDialog::OnCommand(wParam, lParam);
}

BOOL CdlgSpurTest::OnHelpInfo(HELPINFO*) {
    return kAids.ShowHelp(*this);
}

BOOL CdlgSpurTest::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return kAids.ToolTipText(header, result);
}

// ---------------------------------------------------------------------------------------------
// "Analysis": materials, numbers, teeth, accuracy and the centre distance are checked in this
// order; the first refusal keeps the dialog open with nothing written.

bool CdlgSpurTest::CheckWheels() {
    const struct {
        int control;
        UINT nameId;
        NumberBounds bounds;
    } kWheels[] = {
        {IDC_ST_Z1, IDS_NAME_Z1, kTeethBounds},   {IDC_ST_Z2, IDS_NAME_Z2, kTeethBounds},
        {IDC_ST_MODULE, IDS_NAME_MODULE, kModuleBounds}, {IDC_ST_B1, IDS_NAME_B1, kWidthBounds},
        {IDC_ST_B2, IDS_NAME_B2, kWidthBounds},   {IDC_ST_X1, IDS_NAME_X1, kShiftBounds},
        {IDC_ST_X2, IDS_NAME_X2, kShiftBounds},
    };
    // The order of the table is the order of the checks, and the first value out of bounds ends
    // the loop, so the user deals with one refusal at a time.
    for (const auto& wheel : kWheels) {
        if (!CheckNamedBoundsItem(*this, wheel.control, wheel.nameId, wheel.bounds))
            return false;
    }
    return true;
}

bool CdlgSpurTest::CheckTeeth() {
    const INT z1 = ParseInt(DialogItemText(*this, IDC_ST_Z1));
    const INT z2 = ParseInt(DialogItemText(*this, IDC_ST_Z2));
    if (IsToothNumberPair(z1, z2))
        return true;
    GearMessageBox(this, IDS_BAD_TOOTH_NUMBERS, MB_OK | MB_ICONERROR);
    return false;
}

bool CdlgSpurTest::CheckCentreDistance() {
    SpurPairGeometry pair;
    pair.z1 = DialogItemNumber(*this, IDC_ST_Z1);
    pair.z2 = DialogItemNumber(*this, IDC_ST_Z2);
    pair.module = DialogItemNumber(*this, IDC_ST_MODULE);
    pair.x1 = DialogItemNumber(*this, IDC_ST_X1);
    pair.x2 = DialogItemNumber(*this, IDC_ST_X2);
    double entered = DialogItemNumber(*this, IDC_ST_DISTANCE);
    const double beta = DialogItemNumber(*this, IDC_ST_BETA) * kPi / 180;
    const double computed = SpurCentreDistance(pair, beta);
    // Distances within 0.001 count as equal and raise no question. The computed value uses the
    // angle now in the edit, converted to radians.
    if (IsEqualTol(entered, computed, 0.001))
        return true;
    const bool straight = Combo(*this, IDC_ST_GEARTYPE)->GetCurSel() == 0;
    CdlgSpurInitTest conflict(entered, computed, straight ? 1 : 0, this);
    // Cancelling the question refuses the whole check, so the input dialog stays open with its
    // values unchanged.
    if (conflict.DoModal() != IDOK)
        return false;
    // The computed distance is rounded to two decimals: 62.418 becomes 6241.8, then 6242 after
    // adding a half and cutting off, and so 62.42. This answer then leaves through the next test,
    // as does keeping the data, which changes nothing.
    if (conflict.m_nChoice == kConflictTakeDistance)
        SetDialogItemNumber(*this, IDC_ST_DISTANCE, std::floor(computed / 0.01 + 0.5) * 0.01);
    if (conflict.m_nChoice != kConflictCorrectAngle)
        return true;
    double found = 0;
    int steps = 0;
    // The search starts from the entered angle. When it fails, the edits keep their values and the
    // dialog stays open.
    if (!FindHelixAngle(pair, entered, beta, found, steps)) {
        GearMessageBox(this, IDS_ANGLE_NOT_FOUND, MB_OK);
        return false;
    }
    // Only the edit is corrected; WriteInputs converts its degrees back to radians later.
    SetDialogItemNumber(*this, IDC_ST_BETA, found * 180 / kPi);
    return true;
}

void CdlgSpurTest::OnOK() {
    if (!m_materials.CheckSelected())
        return;
    // The modification height counts only while the modification is on: a linked analysis
    // without one leaves its edit empty.
    int numbers[std::size(kNumberEdits) + 2] = {IDC_ST_BETA, IDC_ST_MODHEIGHT};
    // With the modification off, the count starts at 1 and the first number edit overwrites the
    // height's place in the array. The 17 number edits then give 18 entries to check, or 19 with
    // the modification on.
    int count = IsDialogItemChecked(*this, IDC_ST_MODIFIED) ? 2 : 1;
    for (const NumberEdit& edit : kNumberEdits)
        numbers[count++] = edit.control;
    // The number check comes first because the later checks read the same edits as numbers. The
    // chain stops at the first failure.
    if (!CheckNumberItems(*this, numbers, count) || !CheckWheels() ||
        !CheckRunItems(*this, {IDC_ST_T2, IDC_ST_N2, IDC_ST_LH, IDC_ST_TMAX, IDC_ST_REVERSE, IDC_ST_TR2, IDC_ST_NR2,
                               IDC_ST_LHR}) ||
        !CheckTeeth())
        return;
    AccuracyGrade grade;
    if (!ParseAccuracyGrade(DialogItemText(*this, IDC_ST_ACCURACY), grade)) {
        GearMessageBox(this, IDS_BAD_ACCURACY, MB_OK | MB_ICONERROR);
        return;
    }
    // A grade that can be read may still be refused for its degrees; the focus then goes back to
    // the accuracy edit.
    if (!CheckAccuracyDegrees(this, LoadResourceText(IDS_TR_ACCURACY), grade)) {
        GotoDlgCtrl(GetDlgItem(IDC_ST_ACCURACY));
        return;
    }
    // This check comes last because it can change the distance or the angle in the dialog. That
    // happens only once all other inputs have passed, and WriteInputs must follow it to pick up
    // the corrected value.
    if (!CheckCentreDistance())
        return;
    WriteInputs();
    SaveDialogState();
    CDialog::OnOK();
}

void CdlgSpurTest::WriteInputs() {
    for (const NumberEdit& edit : kNumberEdits)
        m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, edit.control)), edit.id);
    // The angle goes back to radians, so 15 degrees is stored as about 0.2618. LoadValues does the
    // reverse.
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_ST_BETA) * kPi / 180), kSpBeta);
    m_pCalc->SetParam(TRMVariant(DialogItemText(*this, IDC_ST_ACCURACY)), kSpAccuracy);
    const bool modified = IsDialogItemChecked(*this, IDC_ST_MODIFIED);
    // With the modification off, 0 is stored whatever the edit shows, so the remembered height is
    // not kept for the next opening.
    m_pCalc->SetParam(TRMVariant(modified ? DialogItemNumber(*this, IDC_ST_MODHEIGHT) : 0.0), kSpHg);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(Combo(*this, IDC_ST_GEARTYPE)->GetCurSel())), kSpGearType);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(Combo(*this, IDC_ST_REGIME)->GetCurSel())), kSpRegime);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(ToolBarImage(m_pSchemeBar, ID_SPUR_SCHEME_FIRST))), kSpScheme);
    for (const NumberEdit& check : kChecks)
        m_pCalc->SetParam(TRMVariant(IsDialogItemChecked(*this, check.control)), check.id);
    m_pCalc->SetParam(TRMVariant(IsDialogItemChecked(*this, IDC_ST_AUTOACC)), kSpAutoAcc);
    m_materials.Write(*m_pCalc);
    // The link is stored with the inputs, and OnInitDialog uses it to select the analysis again.
    // Without a link the null id is written, which clears an earlier one.
    m_pCalc->SetParam(TRMVariant(m_link.Chosen()), kParamParentId);
}

void CdlgSpurTest::SaveDialogState() {
    CloseGearDialog(*this, u"SpurGearTestInit");
    WriteGearDialogInt(u"SpurGearTestInitStatus", m_bExpanded);
}

void CdlgSpurTest::OnCancel() {
    SaveDialogState();
    CDialog::OnCancel();
}

void CdlgSpurTest::OnDestroy() {
    // WM_DESTROY arrives after OK and after Cancel alike, so the tool bars and menus made at
    // opening are released here and not in those handlers.
    CDialog::OnDestroy();
    FreeDialogToolBar(m_pHelpBar);
    m_materials.FreeButtons();
    FreeDialogToolBar(m_pSchemeBar);
    FreeDialogToolBar(m_pWizardBar);
    FreeStandardMenu(m_pModuleMenu);
    FreeStandardMenu(m_pDistanceMenu);
}

INT RunSpurTestInputDialog(ITmGearCalculator* calculator, HWND parent) {
    if (!calculator)
        return E_POINTER;
    // The resource scope is declared before the dialog and therefore destroyed after it, so it
    // covers the dialog's whole life.
    InvolcaResourceScope resources;
    // A handle that is not a window gives a dialog without a parent instead of an error.
    CdlgSpurTest dialog(calculator, IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr);
    // 0 means the inputs were written. 1 covers Cancel and also a dialog that could not be shown,
    // since DoModal then returns something other than IDOK.
    return dialog.DoModal() == IDOK ? 0 : 1;
}
