// The bevel geometry input dialog. Sections: opening and the values; the switches between
// edits (gear type, pitch, measured section, shifts, contour); the analysis link and the
// wizard; commands and "Analysis".
#include "dlgbevelgeom.h"

#include <cmath>
#include <iterator>

#include "dlgservices.h"
#include "engine/bevelgeomchains.h"
#include "engine/gearaccuracy.h"
#include "engine/gearservices.h"
#include "gearpartdlg.h"
#include "gearseries.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kEditLimit = 10;
// WriteInputs stores 3 for circular teeth and 0 for straight ones, while LoadValues shows any
// nonzero type as circular.
constexpr INT kCircularTeeth = 3;
// This is an index in the form list; the code stored for that entry is 1.
constexpr int kAxialFormI = 0;

// The edits that can be switched to read-only, in the order of their kept texts.
constexpr int kSwitchedEdits[] = {IDC_BG_L_X1, IDC_BG_L_X2,  IDC_BG_R_X1, IDC_BG_R_X2, IDC_BG_D_AE1, IDC_BG_D_AE2,
                                  IDC_BG_M_N,  IDC_BG_M_TE,  IDC_BG_X1,   IDC_BG_X2,   IDC_BG_XTAU1, IDC_BG_XTAU2};
// Each of these must also stand in kSwitchedEdits, because OnSectionRadio keeps and restores their
// texts through Kept.
constexpr int kSectionEdits[] = {IDC_BG_R_X1, IDC_BG_R_X2, IDC_BG_D_AE1, IDC_BG_D_AE2, IDC_BG_L_X1, IDC_BG_L_X2};

// Results of a bevel strength analysis the geometry may take over.
enum BevelStrengthValue : INT {
    // These ids hold only for a strength analysis. The same number can mean something else in a
    // geometry analysis: 300 is the helix angle here, but the bevel table dialog reads 300 there
    // as the sum angle.
    kStrB = 50, kStrMe = 53, kStrMn = 55, kStrZ1 = 68, kStrZ2 = 69, kStrX1 = 83, kStrX2 = 84,
    kStrXTau1 = 88, kStrXTau2 = 89, kStrBetaN = 300, kStrSum = 311, kStrGearType = 312, kStrReducing = 326,
};

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}, {ID_GEAR_WIZARD, IDS_TIP_WIZARD}};
constexpr GearDialogAids kAids = {u"TRM_HELP_GEARS_BEVELGEOM_INIT", kTips, static_cast<int>(std::size(kTips))};

double Value(ITmCalculator& calculator, INT id) {
    TRMVariant value;
    calculator.GetParam(value, id);
    return value.ToDouble();
}

// An unset parameter holds this exact marker, which WritePair and WriteInputs store for the
// alternatives the user did not choose.
bool Defined(double value) {
    return value != TRMCLC_UNDEFINED;
}

// The angle fields are filled through the display value, not the raw parameter, because the dialog
// works in degrees and WriteInputs converts them to radians. A display value that is already text
// is passed on unchanged.
TrmStringW DisplayText(ITmGearCalculator& calculator, INT id) {
    TRMVariant value;
    calculator.GetDisplayValue(value, id);
    return value.GetType() == TRMVT_TEXT ? value.ToText() : FormatDouble(value.ToDouble());
}

// A value shown as "%g", or `undefined` when it is not set.
TrmStringW ValueText(ITmCalculator& calculator, INT id, LPCWSTR undefined) {
    const double value = Value(calculator, id);
    return Defined(value) ? FormatDouble(value) : TrmStringW(undefined);
}

// The cast is not checked, so `id` must name a combo box of this dialog.
CComboBox* Combo(CWnd& dialog, int id) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

}  // namespace

// The three section radios share one handler and so do the two pitch radios; each handler reads
// the checked radio itself instead of being told which was clicked.
BEGIN_MESSAGE_MAP(CdlgBevelGeom, CTrmDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_BN_CLICKED(IDC_BG_MORE, OnMoreLess)
    ON_BN_CLICKED(IDC_BG_OUTER_SECTION, OnOuterSection)
    ON_BN_CLICKED(IDC_BG_SECTION_R, OnSectionRadio)
    ON_BN_CLICKED(IDC_BG_SECTION_L, OnSectionRadio)
    ON_BN_CLICKED(IDC_BG_SECTION_D, OnSectionRadio)
    ON_BN_CLICKED(IDC_BG_PITCH_NORMAL, OnPitchRadio)
    ON_BN_CLICKED(IDC_BG_PITCH_FACE, OnPitchRadio)
    ON_BN_CLICKED(IDC_BG_SHIFT, OnShift)
    ON_BN_CLICKED(IDC_BG_THICKNESS, OnThickness)
    ON_BN_CLICKED(IDC_BG_STANDARD, OnStandardContour)
    ON_CBN_SELCHANGE(IDC_BG_GEARTYPE, OnGearTypeChange)
    ON_CBN_SELCHANGE(IDC_BG_ANALYSIS, OnTakeFromAnalysis)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgBevelGeom::CdlgBevelGeom(ITmGearCalculator* calculator, CWnd* parent)
    : CTrmDialog(IDD_BEVEL_GEOM, parent), m_pCalc(calculator), m_link(*this, IDC_BG_ANALYSIS) {}

// The order matters: the lists are filled before LoadValues selects in them, and a linked strength
// analysis is taken over last so that its values replace the loaded ones.
BOOL CdlgBevelGeom::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_BEVEL_GEOM_TITLE));
    EnableToolTips(TRUE);
    OpenGearDialog(*this, u"BevelGearGeom", IDD_BEVEL_GEOM);
    INT status = 0;
    // When no state can be read, m_bExpanded keeps the value it already had.
    if (ReadGearDialogInt(u"BevelGearGeomStatus", status))
        m_bExpanded = status != 0;
    m_pWizardBar = NewDialogToolBar(*this, IDC_BG_WIZARDBAR, 2, ID_GEAR_WIZARD, "dlgbevelgeom", __LINE__);
    m_pHelpBar = NewDialogToolBar(*this, IDC_BG_HELPBAR, 0, ID_GEAR_HELP, "dlgbevelgeom", __LINE__);
    m_link.Open(CLSID_TmBevelGearCalc);
    m_link.Fill();
    // IsCircular relies on this order: entry 0 is straight, entry 1 circular.
    for (UINT text : {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_CIRCULAR})
        Combo(*this, IDC_BG_GEARTYPE)->AddString(LoadResourceText(text));
    // The index of an entry is itself the stored finishing value, so reordering the list would
    // change the meaning of saved analyses.
    for (UINT text : {IDS_FINISH_ONE_SIDE, IDS_FINISH_TWO_SIDE, IDS_FINISH_ROTARY})
        Combo(*this, IDC_BG_FINISHING)->AddString(LoadResourceText(text));
    for (LPCWSTR form : {u"I", u"II", u"III"})
        Combo(*this, IDC_BG_COGFORM)->AddString(form);
    // OnMoreLess flips the flag, so it is flipped beforehand to end at the stored state: a stored
    // 1 gives true, then false here, then true again with the dialog expanded.
    m_bExpanded = !m_bExpanded;
    OnMoreLess();
    LoadValues();
    // OnMoreLess ran before LoadValues set the outer-section box, on which the state of the
    // section radios depends, so the enabling is worked out again.
    EnableMeasuredSection();
    BuildEditMenu();
    TRMVariant parent;
    m_pCalc->GetParam(parent, kGeoParentId);
    // A null id means the geometry was entered without a strength analysis, and the loaded values
    // then stay editable.
    if (parent.ToWorkID() != trmWorkID::kNull) {
        m_link.Select(parent.ToWorkID());
        OnTakeFromAnalysis();
    }
    return TRUE;
}

void CdlgBevelGeom::BuildEditMenu() {
    m_pEditMenu = NewStandardMenu("dlgbevelgeom", __LINE__);
    // Without a menu m_pEditMenu stays null, and PreTranslateMessage leaves the right click to the
    // edit.
    if (!m_pEditMenu)
        return;
    // The command ids run upward from the base id, one for each module of the series; OnCommand
    // recognises the same ranges.
    InsertSeriesMenu(*m_pEditMenu, 2, IDS_FIRST_SERIES, kModuleSeries1, static_cast<int>(std::size(kModuleSeries1)),
                     ID_BEVEL_MODULE_FIRST, kSeriesColumn);
    InsertSeriesMenu(*m_pEditMenu, 3, IDS_SECOND_SERIES, kModuleSeries2, static_cast<int>(std::size(kModuleSeries2)),
                     ID_BEVEL_MODULE_SECOND, kSeriesColumn);
    m_pEditMenu->InsertMenu(4, MF_BYPOSITION | MF_SEPARATOR);
}

// Fills the fields first, then sets the boxes and radios from which values are defined, and last
// runs the switch handlers, which derive the read-only and enabled states from those controls.
void CdlgBevelGeom::LoadValues() {
    ITmGearCalculator& calc = *m_pCalc;
    Combo(*this, IDC_BG_GEARTYPE)->SetCurSel(Value(calc, kGeoGearType) != 0 ? 1 : 0);
    const INT form = static_cast<INT>(Value(calc, kGeoCogForm));
    // The list index is not the code: 1 gives entry 0, 2 gives entry 1, and anything else, such as
    // the 4 that WriteInputs stores, gives entry 2.
    Combo(*this, IDC_BG_COGFORM)->SetCurSel(form == 1 ? 0 : form == 2 ? 1 : 2);
    // An unset module leaves its field empty, while unset shifts, thickness changes and section
    // values start as "0", a usable number if the user switches them on.
    const struct {
        int control;
        TrmStringW text;
    } texts[] = {
        {IDC_BG_SUM, DisplayText(calc, kGeoSum)},       {IDC_BG_BETA, DisplayText(calc, kGeoBetaN)},
        {IDC_BG_M_E, ValueText(calc, kGeoMe, u"")},     {IDC_BG_M_N, ValueText(calc, kGeoMn, u"")},
        {IDC_BG_M_TE, ValueText(calc, kGeoMte, u"")},   {IDC_BG_B, DisplayText(calc, kGeoB)},
        {IDC_BG_D0, ValueText(calc, kGeoD0, u"")},      {IDC_BG_ALPHA, DisplayText(calc, kGeoAlpha)},
        {IDC_BG_HA, DisplayText(calc, kGeoHa)},         {IDC_BG_C, DisplayText(calc, kGeoC)},
        {IDC_BG_Z1, DisplayText(calc, kGeoZ1)},         {IDC_BG_Z2, DisplayText(calc, kGeoZ2)},
        {IDC_BG_X1, ValueText(calc, kGeoX1, u"0")},     {IDC_BG_X2, ValueText(calc, kGeoX2, u"0")},
        {IDC_BG_XTAU1, ValueText(calc, kGeoXTau1, u"0")}, {IDC_BG_XTAU2, ValueText(calc, kGeoXTau2, u"0")},
        {IDC_BG_R_X1, ValueText(calc, kGeoRx1, u"0")},  {IDC_BG_R_X2, ValueText(calc, kGeoRx2, u"0")},
        {IDC_BG_D_AE1, ValueText(calc, kGeoDae1, u"0")}, {IDC_BG_D_AE2, ValueText(calc, kGeoDae2, u"0")},
        {IDC_BG_L_X1, ValueText(calc, kGeoLx1, u"0")},  {IDC_BG_L_X2, ValueText(calc, kGeoLx2, u"0")},
    };
    for (const auto& each : texts) {
        // The limit holds for typing only; a longer text set by the program is not cut.
        static_cast<CEdit*>(GetDlgItem(each.control))->LimitText(kEditLimit);
        SetDlgItemText(each.control, each.text);
    }
    TRMVariant accuracy;
    calc.GetDisplayValue(accuracy, kGeoAcc);
    SetDlgItemText(IDC_BG_ACCURACY, accuracy.ToText());
    Combo(*this, IDC_BG_FINISHING)->SetCurSel(static_cast<int>(Value(calc, kGeoFinishing)));
    CheckDialogItem(*this, IDC_BG_REDUCING, Value(calc, kGeoReducing) != 0);
    // Testing the first of the pair is enough, since WritePair stores both as numbers or both as
    // undefined.
    CheckDialogItem(*this, IDC_BG_SHIFT, Defined(Value(calc, kGeoX1)));
    CheckDialogItem(*this, IDC_BG_THICKNESS, Defined(Value(calc, kGeoXTau1)));
    // WriteInputs leaves one of the three pairs defined, which tells the section used. With none
    // defined the choice falls to the D section.
    const int section = Defined(Value(calc, kGeoLx1))   ? IDC_BG_SECTION_L
                        : Defined(Value(calc, kGeoRx2)) ? IDC_BG_SECTION_R
                                                        : IDC_BG_SECTION_D;
    CheckDialogItem(*this, section, true);
    // The outer section has no parameter of its own: it is the L section with both values 0, just
    // as OnOuterSection fills it in.
    CheckDialogItem(*this, IDC_BG_OUTER_SECTION, Value(calc, kGeoLx1) == 0 && Value(calc, kGeoLx2) == 0);
    CheckDialogItem(*this, Defined(Value(calc, kGeoMn)) ? IDC_BG_PITCH_NORMAL : IDC_BG_PITCH_FACE, true);
    // The standard contour is told by exact values: 20 degrees, 1 and its tooth kind's clearance.
    const double gearType = Value(calc, kGeoGearType);
    // A gear type other than 0 and 3 never counts as standard, although the list shows it as
    // circular.
    const bool standard = Value(calc, kGeoAlpha) == kPi / 9 && Value(calc, kGeoHa) == 1 &&
                          (gearType == 0 || gearType == kCircularTeeth) &&
                          Value(calc, kGeoC) == BevelStandardClearance(gearType == kCircularTeeth);
    CheckDialogItem(*this, IDC_BG_STANDARD, standard);
    // This must come before OnGearTypeChange, which for circular teeth writes m_strBeta and
    // m_nAxialForm back into the controls and would otherwise replace the loaded values.
    m_strBeta = DialogItemText(*this, IDC_BG_BETA);
    m_nAxialForm = Combo(*this, IDC_BG_COGFORM)->GetCurSel();
    // OnSectionRadio has to run before OnOuterSection, so that the loaded section texts are kept
    // before the outer section blanks or zeroes them.
    OnStandardContour();
    OnSectionRadio();
    OnOuterSection();
    OnPitchRadio();
    OnGearTypeChange();
    OnShift();
    OnThickness();
}

// ---------------------------------------------------------------------------------------------
// Switches between edits.

TrmStringW& CdlgBevelGeom::Kept(int id) {
    // The position in kSwitchedEdits is also the position in m_kept, so the two must have the same
    // length. An id not listed shares the text of the helix angle, so a new switched edit has to
    // be added to the list.
    for (size_t i = 0; i < std::size(kSwitchedEdits); ++i) {
        if (kSwitchedEdits[i] == id)
            return m_kept[i];
    }
    return m_strBeta;
}

bool CdlgBevelGeom::IsWritable(int id) {
    // Only the read-only style is looked at: a disabled edit still counts as writable, a control
    // that does not exist does not.
    CWnd* edit = GetDlgItem(id);
    return edit && !(edit->GetStyle() & ES_READONLY);
}

void CdlgBevelGeom::Remember(int id) {
    // A read-only edit shows a blank or a fixed text put there by a switch. Keeping that would
    // wipe out what the user typed, so only writable edits are remembered.
    if (IsWritable(id))
        Kept(id) = DialogItemText(*this, id);
}

// The kept text replaces whatever the edit shows, so callers run Remember first, or anything typed
// since the last switch is lost.
void CdlgBevelGeom::MakeWritable(int id) {
    static_cast<CEdit*>(GetDlgItem(id))->SetReadOnly(FALSE);
    SetDlgItemText(id, Kept(id));
}

// The old text is overwritten without being kept; that is the caller's task.
void CdlgBevelGeom::MakeReadOnly(int id, LPCWSTR text) {
    static_cast<CEdit*>(GetDlgItem(id))->SetReadOnly(TRUE);
    SetDlgItemText(id, text);
}

bool CdlgBevelGeom::IsCircular() {
    // With no selection the index is -1, which counts as straight teeth.
    return Combo(*this, IDC_BG_GEARTYPE)->GetCurSel() == 1;
}

// Circular teeth use the helix, form, cutter and the normal or face module; straight teeth use
// only the outer module, with helix 0 and form I.
void CdlgBevelGeom::OnGearTypeChange() {
    const bool circular = IsCircular();
    if (circular) {
        static_cast<CEdit*>(GetDlgItem(IDC_BG_BETA))->SetReadOnly(FALSE);
        SetDlgItemText(IDC_BG_BETA, m_strBeta);
        Combo(*this, IDC_BG_COGFORM)->SetCurSel(m_nAxialForm);
    } else {
        // The circular values are saved before being replaced. With helix 35 and form II, a change
        // to straight shows 0 and I, and a change back brings 35 and II again.
        m_strBeta = DialogItemText(*this, IDC_BG_BETA);
        MakeReadOnly(IDC_BG_BETA, u"0");
        m_nAxialForm = Combo(*this, IDC_BG_COGFORM)->GetCurSel();
        Combo(*this, IDC_BG_COGFORM)->SetCurSel(kAxialFormI);
    }
    for (int id : {IDC_BG_PITCH_NORMAL, IDC_BG_PITCH_FACE, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_D0, IDC_BG_COGFORM})
        EnableDialogItem(*this, id, circular);
    EnableDialogItem(*this, IDC_BG_M_E, !circular);
    // The block above enabled both module edits, so the pitch choice is applied again to leave
    // just one of them writable.
    if (circular)
        OnPitchRadio();
    // The standard clearance depends on the tooth kind, so a ticked standard contour needs its
    // clearance renewed here.
    if (IsDialogItemChecked(*this, IDC_BG_STANDARD))
        SetDlgItemText(IDC_BG_C, FormatDouble(BevelStandardClearance(circular)).GetString());
}

void CdlgBevelGeom::OnPitchRadio() {
    // Both edits are offered, but just the writable one is kept. With 4 typed as the normal
    // module, a click on the face module blanks that edit, and a click back restores the 4.
    Remember(IDC_BG_M_N);
    Remember(IDC_BG_M_TE);
    const bool normal = IsDialogItemChecked(*this, IDC_BG_PITCH_NORMAL);
    MakeWritable(normal ? IDC_BG_M_N : IDC_BG_M_TE);
    MakeReadOnly(normal ? IDC_BG_M_TE : IDC_BG_M_N, u"");
}

void CdlgBevelGeom::OnSectionRadio() {
    // All six texts are kept before the loop changes an edit, since the loop blanks the pairs that
    // are not chosen.
    for (int id : kSectionEdits)
        Remember(id);
    const struct {
        int radio, first, second;
    } pairs[] = {{IDC_BG_SECTION_R, IDC_BG_R_X1, IDC_BG_R_X2},
                 {IDC_BG_SECTION_D, IDC_BG_D_AE1, IDC_BG_D_AE2},
                 {IDC_BG_SECTION_L, IDC_BG_L_X1, IDC_BG_L_X2}};
    // Exactly the checked radio's pair becomes writable; if none is checked, all three pairs end
    // blank and read-only.
    for (const auto& pair : pairs) {
        const bool chosen = IsDialogItemChecked(*this, pair.radio);
        for (int id : {pair.first, pair.second}) {
            if (chosen)
                MakeWritable(id);
            else
                MakeReadOnly(id, u"");
        }
    }
}

void CdlgBevelGeom::OnOuterSection() {
    if (!IsDialogItemChecked(*this, IDC_BG_OUTER_SECTION)) {
        // The L radio is still checked from when the box was ticked, so its pair becomes writable
        // with its kept texts, and EnableMeasuredSection then gives the radios back.
        OnSectionRadio();
        EnableMeasuredSection();
        return;
    }
    for (int id : kSectionEdits)
        static_cast<CEdit*>(GetDlgItem(id))->SetReadOnly(TRUE);
    for (int id : {IDC_BG_SECTION_R, IDC_BG_SECTION_D, IDC_BG_SECTION_L})
        EnableDialogItem(*this, id, false);
    // Checking a radio from code does not uncheck the others of its group, so each of the three is
    // set explicitly.
    CheckDialogItem(*this, IDC_BG_SECTION_R, false);
    CheckDialogItem(*this, IDC_BG_SECTION_D, false);
    CheckDialogItem(*this, IDC_BG_SECTION_L, true);
    for (int id : {IDC_BG_R_X1, IDC_BG_R_X2, IDC_BG_D_AE1, IDC_BG_D_AE2})
        SetDlgItemText(id, u"");
    // With the L radio checked, WriteInputs stores these zeros and leaves the other two pairs
    // undefined, which LoadValues later reads back as the outer section.
    SetDlgItemText(IDC_BG_L_X1, u"0");
    SetDlgItemText(IDC_BG_L_X2, u"0");
}

void CdlgBevelGeom::OnShift() {
    const bool on = IsDialogItemChecked(*this, IDC_BG_SHIFT);
    for (int id : {IDC_BG_X1, IDC_BG_X2}) {
        // Remembering before the switch makes the handler repeatable: with the box still ticked,
        // the same text is kept and put back.
        Remember(id);
        if (on)
            MakeWritable(id);
        else
            MakeReadOnly(id, u"");
    }
}

void CdlgBevelGeom::OnThickness() {
    // An unticked box blanks the pair and makes WriteInputs store both thickness changes as
    // undefined; the typed texts return when the box is ticked again.
    const bool on = IsDialogItemChecked(*this, IDC_BG_THICKNESS);
    for (int id : {IDC_BG_XTAU1, IDC_BG_XTAU2}) {
        Remember(id);
        if (on)
            MakeWritable(id);
        else
            MakeReadOnly(id, u"");
    }
}

// Unticking leaves the standard numbers in place as a start for editing. Ticking overwrites typed
// values, and these are not kept anywhere.
void CdlgBevelGeom::OnStandardContour() {
    const bool on = IsDialogItemChecked(*this, IDC_BG_STANDARD);
    for (int id : {IDC_BG_ALPHA, IDC_BG_HA, IDC_BG_C})
        static_cast<CEdit*>(GetDlgItem(id))->SetReadOnly(on ? TRUE : FALSE);
    if (!on)
        return;
    SetDlgItemText(IDC_BG_ALPHA, u"20");
    SetDlgItemText(IDC_BG_HA, u"1");
    SetDlgItemText(IDC_BG_C, FormatDouble(BevelStandardClearance(IsCircular())).GetString());
}

void CdlgBevelGeom::OnMoreLess() {
    m_bExpanded = !m_bExpanded;
    // The control named here marks how far the dialog reaches: down to the last measured-section
    // edit when expanded, to the OK button when not.
    FitDialogToControl(*this, m_bExpanded ? IDC_BG_L_X2 : IDOK);
    // The button names what the next click does, so an expanded dialog shows "less".
    SetDlgItemText(IDC_BG_MORE, LoadResourceText(m_bExpanded ? IDS_LESS : IDS_MORE));
    EnableMeasuredSection();
}

void CdlgBevelGeom::EnableMeasuredSection() {
    // Disabling the edits of the folded part keeps the Tab key from moving into controls out of
    // view. Their texts remain and are still checked and written on OK.
    for (int id : kSectionEdits)
        EnableDialogItem(*this, id, m_bExpanded);
    EnableDialogItem(*this, IDC_BG_OUTER_SECTION, m_bExpanded);
    // While the outer section is ticked the L radio is fixed, so the radios stay disabled even in
    // the expanded dialog.
    const bool radios = m_bExpanded && !IsDialogItemChecked(*this, IDC_BG_OUTER_SECTION);
    for (int id : {IDC_BG_SECTION_R, IDC_BG_SECTION_D, IDC_BG_SECTION_L})
        EnableDialogItem(*this, id, radios);
}

// ---------------------------------------------------------------------------------------------
// The analysis link and the wizard.

void CdlgBevelGeom::UnlockAnalysisControls() {
    // Undoes the locking done by LoadFromAnalysis when the user goes back to no analysis. The
    // values taken over stay in the fields as a starting point.
    if (IsCircular()) {
        for (int id : {IDC_BG_BETA, IDC_BG_PITCH_NORMAL, IDC_BG_PITCH_FACE})
            EnableDialogItem(*this, id, true);
        EnableDialogItem(*this, IsDialogItemChecked(*this, IDC_BG_PITCH_NORMAL) ? IDC_BG_M_N : IDC_BG_M_TE, true);
    } else {
        EnableDialogItem(*this, IDC_BG_M_E, true);
    }
    for (int id : {IDC_BG_GEARTYPE, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_SUM, IDC_BG_B, IDC_BG_REDUCING, IDC_BG_Z1,
                   IDC_BG_Z2, IDC_BG_SHIFT, IDC_BG_THICKNESS})
        EnableDialogItem(*this, id, true);
    // The shift and thickness edits follow their boxes, so a pair that is switched off is not
    // enabled with the rest.
    EnableDialogItem(*this, IDC_BG_X1, IsDialogItemChecked(*this, IDC_BG_SHIFT));
    EnableDialogItem(*this, IDC_BG_X2, IsDialogItemChecked(*this, IDC_BG_SHIFT));
    EnableDialogItem(*this, IDC_BG_XTAU1, IsDialogItemChecked(*this, IDC_BG_THICKNESS));
    EnableDialogItem(*this, IDC_BG_XTAU2, IsDialogItemChecked(*this, IDC_BG_THICKNESS));
}

void CdlgBevelGeom::OnTakeFromAnalysis() {
    const trmWorkID id = m_link.Chosen();
    if (id == trmWorkID::kNull) {
        UnlockAnalysisControls();
        return;
    }
    ITmCalculator* analysis = m_link.Get(id);
    // An analysis that cannot be fetched leaves the dialog as it was, without unlocking anything.
    if (!analysis)
        return;
    LoadFromAnalysis(*analysis);
    // The link hands out a reference, which is given back once the values have been copied into
    // the controls.
    analysis->Release();
}

// Copies the strength results into the fields and locks them. The cutter, contour, finishing,
// accuracy and measured section are not among them and remain the user's input.
void CdlgBevelGeom::LoadFromAnalysis(ITmCalculator& analysis) {
    const bool circular = Value(analysis, kStrGearType) != 0;
    // Selecting from code sends no change notice, so OnGearTypeChange does not run and the
    // dependent controls are set by hand below.
    Combo(*this, IDC_BG_GEARTYPE)->SetCurSel(circular ? 1 : 0);
    EnableDialogItem(*this, IDC_BG_COGFORM, circular);
    EnableDialogItem(*this, IDC_BG_D0, circular);
    if (circular) {
        // The analysis holds radians and the field shows degrees: 0.610865 becomes about 35.
        SetDialogItemNumber(*this, IDC_BG_BETA, Value(analysis, kStrBetaN) * 180 / kPi);
        SetDialogItemNumber(*this, IDC_BG_M_N, Value(analysis, kStrMn));
        SetDlgItemText(IDC_BG_M_TE, u"");
        // The normal module is the one taken over, so its radio is set too; CheckInputs and
        // WriteInputs go by that radio and then ignore the blank face module.
        CheckDialogItem(*this, IDC_BG_PITCH_NORMAL, true);
        CheckDialogItem(*this, IDC_BG_PITCH_FACE, false);
    } else {
        Combo(*this, IDC_BG_COGFORM)->SetCurSel(kAxialFormI);
        SetDlgItemText(IDC_BG_BETA, u"0");
        SetDialogItemNumber(*this, IDC_BG_M_E, Value(analysis, kStrMe));
    }
    SetDialogItemNumber(*this, IDC_BG_SUM, Value(analysis, kStrSum) * 180 / kPi);
    SetDialogItemNumber(*this, IDC_BG_B, Value(analysis, kStrB));
    CheckDialogItem(*this, IDC_BG_REDUCING, Value(analysis, kStrReducing) != 0);
    const struct {
        int control;
        INT id;
    } numbers[] = {{IDC_BG_Z1, kStrZ1}, {IDC_BG_Z2, kStrZ2}, {IDC_BG_X1, kStrX1},
                   {IDC_BG_X2, kStrX2}, {IDC_BG_XTAU1, kStrXTau1}, {IDC_BG_XTAU2, kStrXTau2}};
    for (const auto& number : numbers)
        SetDialogItemNumber(*this, number.control, Value(analysis, number.id));
    // Both boxes must be ticked, or WriteInputs would store the shifts and thickness changes just
    // taken over as undefined.
    CheckDialogItem(*this, IDC_BG_SHIFT, true);
    CheckDialogItem(*this, IDC_BG_THICKNESS, true);
    for (int id : {IDC_BG_GEARTYPE, IDC_BG_BETA, IDC_BG_M_E, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_PITCH_NORMAL,
                   IDC_BG_PITCH_FACE, IDC_BG_SUM, IDC_BG_B, IDC_BG_REDUCING, IDC_BG_Z1, IDC_BG_Z2, IDC_BG_X1, IDC_BG_X2,
                   IDC_BG_XTAU1, IDC_BG_XTAU2, IDC_BG_SHIFT, IDC_BG_THICKNESS})
        EnableDialogItem(*this, id, false);
    // Comes after the gear type is selected, because the standard clearance is looked up for the
    // tooth kind now shown.
    OnStandardContour();
}

void CdlgBevelGeom::OnAnalysisWizard() {
    if (m_link.RunWizard(*this))
        OnTakeFromAnalysis();
}

// ---------------------------------------------------------------------------------------------
// Commands and "Analysis".

BOOL CdlgBevelGeom::PreTranslateMessage(MSG* msg) {
    // The click is caught before the edit receives it, so that the module menu opens in place of
    // the edit's own. Only the outer and normal module edits have this menu.
    if (msg->message == WM_RBUTTONDOWN && m_pEditMenu) {
        for (int id : {IDC_BG_M_E, IDC_BG_M_N}) {
            CWnd* edit = GetDlgItem(id);
            if (!edit || msg->hwnd != edit->m_hWnd)
                continue;
            // The menu's commands reach OnCommand without naming an edit, so the one clicked is
            // recorded here for it.
            m_nMenuEdit = id;
            edit->SetFocus();
            m_pEditMenu->UpdateItems(edit);
            // The message's point is already in screen coordinates, as the popup menu expects.
            m_pEditMenu->TrackPopupMenu(TPM_LEFTBUTTON, msg->pt.x, msg->pt.y, this);
            return TRUE;
        }
    }
    return CTrmDialog::PreTranslateMessage(msg);
}

BOOL CdlgBevelGeom::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT command = LOWORD(wParam);
    if (EditMenuCommand(*this, m_pEditMenu, command, m_nMenuEdit))
        return TRUE;
    // Each range ends before its first id plus the number of modules, so a series of 10 would
    // cover offsets 0 to 9.
    const bool series = (command >= ID_BEVEL_MODULE_FIRST && command < ID_BEVEL_MODULE_FIRST + std::size(kModuleSeries1)) ||
                        (command >= ID_BEVEL_MODULE_SECOND && command < ID_BEVEL_MODULE_SECOND + std::size(kModuleSeries2));
    if (series) {
        TakeSeriesNumber(*this, m_pEditMenu, command, m_nMenuEdit);
        return TRUE;
    }
    if (kAids.HelpCommand(*this, command))
        return TRUE;
    if (command == ID_GEAR_WIZARD) {
        OnAnalysisWizard();
        return TRUE;
    }
    return CTrmDialog::OnCommand(wParam, lParam);
}

BOOL CdlgBevelGeom::OnHelpInfo(HELPINFO*) {
    return kAids.ShowHelp(*this);
}

BOOL CdlgBevelGeom::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return kAids.ToolTipText(header, result);
}

// Numbers first (a text that is none is never read as 0), then the teeth and the accuracy.
bool CdlgBevelGeom::CheckInputs() {
    std::vector<int> numbers = {IDC_BG_SUM, IDC_BG_BETA, IDC_BG_M_E, IDC_BG_B, IDC_BG_C, IDC_BG_HA, IDC_BG_D0,
                                IDC_BG_ALPHA, IDC_BG_Z1, IDC_BG_Z2};
    // Only the chosen module is checked, since OnPitchRadio leaves the other one blank and a blank
    // is no number.
    numbers.push_back(IsDialogItemChecked(*this, IDC_BG_PITCH_NORMAL) ? IDC_BG_M_N : IDC_BG_M_TE);
    if (IsDialogItemChecked(*this, IDC_BG_SHIFT))
        numbers.insert(numbers.end(), {IDC_BG_X1, IDC_BG_X2});
    if (IsDialogItemChecked(*this, IDC_BG_THICKNESS))
        numbers.insert(numbers.end(), {IDC_BG_XTAU1, IDC_BG_XTAU2});
    // The section is picked exactly as in WriteInputs, L before R and D otherwise, so the pair
    // checked is the pair stored.
    const bool l = IsDialogItemChecked(*this, IDC_BG_SECTION_L);
    const bool r = !l && IsDialogItemChecked(*this, IDC_BG_SECTION_R);
    numbers.insert(numbers.end(), {l ? IDC_BG_L_X1 : r ? IDC_BG_R_X1 : IDC_BG_D_AE1,
                                   l ? IDC_BG_L_X2 : r ? IDC_BG_R_X2 : IDC_BG_D_AE2});
    if (!CheckNumberItems(*this, numbers.data(), static_cast<int>(numbers.size())))
        return false;
    // The ranges the gear part dialogs take; the cutter counts only for circular teeth.
    const CWnd* cutter = GetDlgItem(IDC_BG_D0);
    // The chain stops at the first value out of range, so later fields are not looked at until
    // this one is corrected.
    if (!CheckNamedBoundsItem(*this, IDC_BG_SUM, IDS_NAME_AXES, kAxesBounds) ||
        !CheckNamedBoundsItem(*this, IDC_BG_Z1, IDS_NAME_Z1, kTeethBounds) ||
        !CheckNamedBoundsItem(*this, IDC_BG_Z2, IDS_NAME_Z2, kTeethBounds) ||
        (cutter && cutter->IsWindowEnabled() && !CheckNamedBoundsItem(*this, IDC_BG_D0, IDS_TB_CUTTER, kCutterBounds)))
        return false;
    // The texts have passed the number and range checks by now, so the pair test works on real
    // tooth counts.
    const INT z1 = ParseInt(DialogItemText(*this, IDC_BG_Z1));
    const INT z2 = ParseInt(DialogItemText(*this, IDC_BG_Z2));
    if (!IsToothNumberPair(z1, z2)) {
        GearMessageBox(this, IDS_BAD_TOOTH_NUMBERS, MB_OK | MB_ICONERROR);
        GotoDlgCtrl(GetDlgItem(IDC_BG_Z1));
        return false;
    }
    AccuracyGrade grade;
    // The grade is parsed first because the check of its degrees below works on the parsed result.
    if (!ParseAccuracyGrade(DialogItemText(*this, IDC_BG_ACCURACY), grade)) {
        GearMessageBox(this, IDS_BAD_ACCURACY, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!CheckAccuracyDegrees(this, LoadResourceText(IDS_TB_ACCURACY), grade)) {
        GotoDlgCtrl(GetDlgItem(IDC_BG_ACCURACY));
        return false;
    }
    return true;
}

void CdlgBevelGeom::OnOK() {
    // Nothing is written to the calculator until every check has passed, so a refused OK leaves
    // its parameters untouched and the dialog open.
    if (!CheckInputs())
        return;
    WriteInputs();
    SaveLayout();
    EndDialog(IDOK);
}

void CdlgBevelGeom::WriteNumber(int control, INT id) {
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, control)), id);
}

void CdlgBevelGeom::WritePair(int first, int second, INT id, bool used) {
    // Only the first id is passed, so the second gear's parameter must directly follow the
    // first's. An unused pair is overwritten with the undefined marker, which clears numbers from
    // an earlier run.
    m_pCalc->SetParam(TRMVariant(used ? DialogItemNumber(*this, first) : TRMCLC_UNDEFINED), id);
    m_pCalc->SetParam(TRMVariant(used ? DialogItemNumber(*this, second) : TRMCLC_UNDEFINED), id + 1);
}

void CdlgBevelGeom::WriteInputs() {
    m_pCalc->SetParam(TRMVariant(IsCircular() ? kCircularTeeth : 0), kGeoGearType);
    // Indexed by list entry, the reverse of the mapping in LoadValues: entry 2, "III", is stored
    // as 4, not 3.
    const INT forms[] = {1, 2, 4};
    m_pCalc->SetParam(TRMVariant(forms[Combo(*this, IDC_BG_COGFORM)->GetCurSel() % 3]), kGeoCogForm);
    // Angles are typed in degrees and stored in radians, so 90 becomes about 1.5708.
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_BG_SUM) * kPi / 180), kGeoSum);
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_BG_BETA) * kPi / 180), kGeoBetaN);
    WriteNumber(IDC_BG_M_E, kGeoMe);
    const bool normal = IsDialogItemChecked(*this, IDC_BG_PITCH_NORMAL);
    // One of the two modules is always stored as undefined; LoadValues finds the pitch radio again
    // by seeing which one is set.
    m_pCalc->SetParam(TRMVariant(normal ? DialogItemNumber(*this, IDC_BG_M_N) : TRMCLC_UNDEFINED), kGeoMn);
    m_pCalc->SetParam(TRMVariant(normal ? TRMCLC_UNDEFINED : DialogItemNumber(*this, IDC_BG_M_TE)), kGeoMte);
    WriteNumber(IDC_BG_B, kGeoB);
    m_pCalc->SetParam(TRMVariant(static_cast<INT>(Combo(*this, IDC_BG_FINISHING)->GetCurSel())), kGeoFinishing);
    m_pCalc->SetParam(TRMVariant(DialogItemText(*this, IDC_BG_ACCURACY)), kGeoAcc);
    WriteNumber(IDC_BG_C, kGeoC);
    WriteNumber(IDC_BG_HA, kGeoHa);
    WriteNumber(IDC_BG_D0, kGeoD0);
    m_pCalc->SetParam(TRMVariant(DialogItemNumber(*this, IDC_BG_ALPHA) * kPi / 180), kGeoAlpha);
    m_pCalc->SetParam(TRMVariant(IsDialogItemChecked(*this, IDC_BG_REDUCING)), kGeoReducing);
    WriteNumber(IDC_BG_Z1, kGeoZ1);
    WriteNumber(IDC_BG_Z2, kGeoZ2);
    WritePair(IDC_BG_X1, IDC_BG_X2, kGeoX1, IsDialogItemChecked(*this, IDC_BG_SHIFT));
    WritePair(IDC_BG_XTAU1, IDC_BG_XTAU2, kGeoXTau1, IsDialogItemChecked(*this, IDC_BG_THICKNESS));
    const bool l = IsDialogItemChecked(*this, IDC_BG_SECTION_L);
    const bool r = !l && IsDialogItemChecked(*this, IDC_BG_SECTION_R);
    // All three pairs are written each time, so that numbers of a section chosen earlier do not
    // survive. With D chosen, L and R become undefined and only the D pair gets numbers.
    if (l) {
        WritePair(IDC_BG_R_X1, IDC_BG_R_X2, kGeoRx1, false);
        WritePair(IDC_BG_D_AE1, IDC_BG_D_AE2, kGeoDae1, false);
        WritePair(IDC_BG_L_X1, IDC_BG_L_X2, kGeoLx1, true);
    } else {
        WritePair(IDC_BG_L_X1, IDC_BG_L_X2, kGeoLx1, false);
        WritePair(IDC_BG_D_AE1, IDC_BG_D_AE2, kGeoDae1, !r);
        WritePair(IDC_BG_R_X1, IDC_BG_R_X2, kGeoRx1, r);
    }
    // With no analysis chosen this stores the null id, which OnInitDialog takes as no link when
    // the dialog is opened again.
    m_pCalc->SetParam(TRMVariant(m_link.Chosen()), kGeoParentId);
}

void CdlgBevelGeom::SaveLayout() {
    // Runs for OK and Cancel alike and before EndDialog, so the layout is kept even when the input
    // is dropped.
    CloseGearDialog(*this, u"BevelGearGeom");
    WriteGearDialogInt(u"BevelGearGeomStatus", m_bExpanded);
}

void CdlgBevelGeom::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgBevelGeom::OnDestroy() {
    // The bars and the menu are released while the dialog is being destroyed, before the base
    // class finishes its own part.
    FreeDialogToolBar(m_pWizardBar);
    FreeDialogToolBar(m_pHelpBar);
    FreeStandardMenu(m_pEditMenu);
    CDialog::OnDestroy();
}

INT RunBevelGeomDialog(ITmGearCalculator* calculator, HWND parent) {
    if (!calculator)
        return E_POINTER;
    // Declared before the dialog, so it is in force when the dialog is built and ends only after
    // the dialog is gone.
    InvolcaResourceScope resources;
    // A handle that is no window gives a dialog without a parent instead of a failure.
    CdlgBevelGeom dialog(calculator, IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr);
    // Anything but OK returns 1, so a dialog that could not be shown looks the same to the caller
    // as a cancelled one.
    return dialog.DoModal() == IDOK ? 0 : 1;
}
