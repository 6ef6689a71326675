// The bevel gear part dialog. Sections: fields and sides; the axial form and the helix; the
// table; the runner.
#include "dlgbevelgear.h"

#include <iterator>
#include <numbers>
#include <utility>

#include "dlgbevelctable.h"
#include "dlgbevelstable.h"
#include "dlgservices.h"
#include "engine/bevelgeargeom.h"
#include "engine/gearcalc.h"
#include "engine/gearpartvalues.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "trmgeometry.h"

namespace {

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}, {ID_GEAR_WIZARD, IDS_TIP_WIZARD}};

constexpr GearPartKind kBevel = {
    IDD_BEVEL_GEAR, IDS_BEVEL_GEAR_TITLE, u"BevelGear",
    {u"TRM_HELP_GEARS_BEVELGEAR", kTips, static_cast<int>(std::size(kTips))}, 12, 11,
    IDC_BP_LIST, IDC_BP_ANALYSIS, IDC_BP_PITCH, IDC_BP_PINION, IDC_BP_GEAR, IDC_BP_TABLE,
    {CLSID_TmBevelGearCalc, CLSID_TmBevelGearGeom},
    u"da", GearPartType::Bevel, IDS_OWN_TIP_NAME,
};

// Items 1 to 8 and their fields.
constexpr int kFields[] = {IDC_BP_AXES, IDC_BP_HELIX, IDC_BP_PITCH, IDC_BP_TEETH,
                           IDC_BP_WIDTH, IDC_BP_SHIFT, IDC_BP_MATE_TEETH, IDC_BP_MATE_SHIFT};
constexpr int kHelixItem = 2, kHeadAngleItem = 9, kCutterItem = 10;
constexpr INT kFormCodes[] = {1, 2, 4};  // by entry of the form list
constexpr int kFormTwo = 1;

constexpr double kDegree = std::numbers::pi / 180;

// The head angle coefficient and the cutting head's diameter count only for form II: the
// part's table joins them to the form.
constexpr BoundedField kBounded[] = {
    {IDC_BP_AXES, 1, u"sigma"},     {IDC_BP_HELIX, 2, u"beta"},         {IDC_BP_PITCH, 3, u"m"},
    {IDC_BP_TEETH, 4, u"z"},        {IDC_BP_WIDTH, 5, u"b"},            {IDC_BP_SHIFT, 6, u"x"},
    {IDC_BP_MATE_TEETH, 7, u"z2"},  {IDC_BP_MATE_SHIFT, 8, u"x2"},
    {IDC_BP_HEAD_ANGLE, kHeadAngleItem, u"rHeadAngle"}, {IDC_BP_CUTTER, kCutterItem, u"dCutter"},
};

bool IsStrength(ITmCalculator& analysis) {
    const CLSID* classId = analysis.getClassID();
    return classId && *classId == CLSID_TmBevelGearCalc;
}

double Param(ITmCalculator& analysis, INT id) {
    TRMVariant value;
    analysis.GetParam(value, id);
    return value.ToDouble();
}

BevelPartSide StrengthSide(ITmCalculator& analysis, bool pinion) {
    BevelPartSide side;
    side.circular = Param(analysis, 312) != 0;
    side.helix = side.circular ? Param(analysis, 300) : 0;
    side.pitch = Param(analysis, side.circular ? 55 : 53);
    side.axes = Param(analysis, 311);
    side.teeth = Param(analysis, pinion ? 68 : 69);
    side.mateTeeth = Param(analysis, pinion ? 69 : 68);
    side.width = Param(analysis, 50);
    side.shift = Param(analysis, pinion ? 83 : 84);
    side.mateShift = Param(analysis, pinion ? 84 : 83);
    return side;
}

// The geometry analysis's side is the one its part is judged by (BevelPartPair).
BevelPartSide GeometrySide(ITmCalculator& analysis, bool pinion) {
    const auto* geometry = dynamic_cast<CTmBevelGearGeom*>(&analysis);
    return geometry ? BevelGeometrySide(geometry->Values(), pinion) : BevelPartSide{};
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgBevelGear, CGearPartDlg)
    ON_CBN_SELCHANGE(IDC_BP_ANALYSIS, OnTakeFromAnalysis)
    ON_BN_CLICKED(IDC_BP_GEAR, OnGear)
    ON_BN_CLICKED(IDC_BP_PINION, OnPinion)
    ON_CBN_SELCHANGE(IDC_BP_FORM, OnAxialFormChosen)
    ON_CONTROL(CBN_SELENDOK, IDC_BP_FORM, OnAxialFormTaken)
    ON_EN_KILLFOCUS(IDC_BP_HELIX, OnKillFocusHelix)
    ON_BN_CLICKED(IDC_BP_TABLE, OnTable)
END_MESSAGE_MAP()

CdlgBevelGear::CdlgBevelGear(int count, TmParamItem* items, const trmWorkID& partId, CWnd* parent)
    : CGearPartDlg(kBevel, count, items, partId, parent) {}

// ---------------------------------------------------------------------------------------------
// Fields and sides.

// A form code other than 1, 2 or 4 counts as form I.
void CdlgBevelGear::LoadFields() {
    for (LPCWSTR form : {u"I", u"II", u"III"})
        SendDlgItemMessage(IDC_BP_FORM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(form));
    const TmParamItem& form = m_pItems[0];
    ShowAxialForm(form.kind == kTmParamNumber ? static_cast<INT>(form.number) : 1);
    for (int i = 0; i < static_cast<int>(std::size(kFields)); ++i)
        ItemToField(i + 1, kFields[i]);
    ParamItemToText(m_strHeadAngleCoef, m_pItems[kHeadAngleItem]);
    SetDlgItemText(IDC_BP_HEAD_ANGLE, m_strHeadAngleCoef);
    ParamItemToText(m_strCutterDiameter, m_pItems[kCutterItem]);
    SetDlgItemText(IDC_BP_CUTTER, m_strCutterDiameter);
}

// The person's choice of a form, even of the one shown, replaces a stored form the list cannot
// show.
void CdlgBevelGear::OnAxialFormTaken() {
    m_formChosen = true;
}

void CdlgBevelGear::OnAxialFormChosen() {
    m_formChosen = true;
    OnAxialForm();
}

void CdlgBevelGear::ShowAxialForm(INT code) {
    SendDlgItemMessage(IDC_BP_FORM, CB_SETCURSEL, code == 4 ? 2 : code == 2 ? 1 : 0);
}

INT CdlgBevelGear::AxialFormCode() {
    const auto entry = static_cast<int>(SendDlgItemMessage(IDC_BP_FORM, CB_GETCURSEL));
    return entry >= 0 && entry < static_cast<int>(std::size(kFormCodes)) ? kFormCodes[entry] : 1;
}

// A stored form the list cannot show (a code of no form, forms II and III with straight teeth)
// is judged as the property grid and a part read back judge it: OK names it and stores the
// form shown only when the person says so, or has chosen a form. A linked analysis gives its
// own form.
bool CdlgBevelGear::StoredFormRefused() {
    const TmParamItem& stored = m_pItems[0];
    if (m_formChosen || AnalysisChosen() || stored.kind != kTmParamNumber)
        return false;
    TmParamList values;
    TmParamItem item;
    item.name = u"rForm";
    item.SetDouble(stored.number);
    values.Add(item);
    if (m_pItems[kHelixItem].kind == kTmParamNumber) {
        item.name = u"beta";
        item.SetDouble(m_pItems[kHelixItem].number);
        values.Add(item);
    }
    for (const GearPartValueFault& fault : GearPartValuesOutOfRange(GearPartType::Bevel, values)) {
        if (fault.value->kind != GearPartValueKind::Form)
            continue;
        TrmStringW text;
        text.Format(LoadResourceText(IDS_STORED_FORM_CHOOSE), StoredFaultText(fault).GetString(),
                    DialogItemText(*this, IDC_BP_FORM).GetString());
        if (GearMessageBoxText(this, text, MB_YESNO | MB_ICONQUESTION, IDS_STORED_FORM_CHOOSE) != IDYES)
            return true;
        m_formChosen = true;
        return false;
    }
    return false;
}

bool CdlgBevelGear::CheckFields() {
    if (StoredFormRefused())
        return false;
    for (int i = 0; i < static_cast<int>(std::size(kFields)); ++i) {
        if (!CheckNumberField(kFields[i], i + 1))
            return false;
    }
    if (AxialFormCode() == 2 &&
        !(CheckNumberField(IDC_BP_HEAD_ANGLE, kHeadAngleItem) && CheckNumberField(IDC_BP_CUTTER, kCutterItem)))
        return false;
    TmParamList form;
    TmParamItem code;
    code.name = u"rForm";
    code.SetDouble(AxialFormCode());
    form.Add(code);
    return CheckBoundsFields(kBounded, static_cast<int>(std::size(kBounded)), &form);
}

// The form-II values are written only for form II. The form item keeps its kind.
void CdlgBevelGear::WriteFields() {
    m_pItems[0].number = AxialFormCode();
    for (int i = 0; i < static_cast<int>(std::size(kFields)); ++i)
        FieldToItem(kFields[i], i + 1);
    if (m_pItems[0].number == 2.0) {
        FieldToItem(IDC_BP_HEAD_ANGLE, kHeadAngleItem);
        FieldToItem(IDC_BP_CUTTER, kCutterItem);
    }
}

void CdlgBevelGear::UnlockFields() {
    for (int control : kFields)
        SetReadOnly(control, false);
    SetReadOnly(IDC_BP_HEAD_ANGLE, false);
    SetReadOnly(IDC_BP_CUTTER, false);
    OnAxialForm();
    OnKillFocusHelix();
}

// A strength analysis leaves the form-II values to the user (its teeth decide whether a form
// can be chosen); a geometry analysis gives them, read-only, with its form.
void CdlgBevelGear::TakeSide(ITmCalculator& analysis, bool pinion) {
    const bool strength = IsStrength(analysis);
    const BevelPartSide side = strength ? StrengthSide(analysis, pinion) : GeometrySide(analysis, pinion);
    if (strength) {
        EnableDialogItem(*this, IDC_BP_FORM, side.circular);
        SetReadOnly(IDC_BP_HEAD_ANGLE, false);
        SetReadOnly(IDC_BP_CUTTER, false);
    } else {
        SetDlgItemText(IDC_BP_HEAD_ANGLE, FormatDouble(side.headAngle));
        SetDlgItemText(IDC_BP_CUTTER, FormatDouble(side.cutter));
        SetReadOnly(IDC_BP_HEAD_ANGLE, true);
        SetReadOnly(IDC_BP_CUTTER, true);
        EnableDialogItem(*this, IDC_BP_FORM, false);
    }
    const std::pair<int, double> shown[] = {
        {IDC_BP_PITCH, side.pitch},         {IDC_BP_HELIX, side.helix / kDegree}, {IDC_BP_AXES, side.axes / kDegree},
        {IDC_BP_TEETH, side.teeth},         {IDC_BP_WIDTH, side.width},           {IDC_BP_SHIFT, side.shift},
        {IDC_BP_MATE_TEETH, side.mateTeeth}, {IDC_BP_MATE_SHIFT, side.mateShift},
    };
    for (const auto& [control, value] : shown) {
        SetDlgItemText(control, FormatDouble(value));
        SetReadOnly(control, true);
    }
    ShowAxialForm(side.form);
    OnAxialForm();
}

void CdlgBevelGear::CreateToolBars() {
    m_pHelpBar = NewDialogToolBar(*this, IDC_BP_HELPBAR, 0, ID_GEAR_HELP, "dlgbevelgear", __LINE__);
    m_pWizardBar = NewDialogToolBar(*this, IDC_BP_WIZARDBAR, 2, ID_GEAR_WIZARD, "dlgbevelgear", __LINE__);
}

void CdlgBevelGear::AfterFill() {
    OnAxialForm();
    OnKillFocusHelix();
}

void CdlgBevelGear::AfterNoAnalysis() {
    OnAxialForm();
}

// ---------------------------------------------------------------------------------------------
// The axial form and the helix.

// Form II asks for the head angle and the cutter: the user's texts come back, unless a geometry
// analysis is linked, whose own values stay shown and are written on OK. Forms I and III show
// "-" and keep what was typed.
void CdlgBevelGear::OnAxialForm() {
    ITmCalculator* analysis = ChosenAnalysis();
    const bool geometry = analysis && !IsStrength(*analysis);
    if (analysis)
        analysis->Release();
    if (SendDlgItemMessage(IDC_BP_FORM, CB_GETCURSEL) == kFormTwo) {
        if (geometry)
            return;
        SetReadOnly(IDC_BP_HEAD_ANGLE, false);
        SetReadOnly(IDC_BP_CUTTER, false);
        SetDlgItemText(IDC_BP_HEAD_ANGLE, m_strHeadAngleCoef);
        SetDlgItemText(IDC_BP_CUTTER, m_strCutterDiameter);
        return;
    }
    const TrmStringW dash = LoadResourceText(IDS_GEAR_UNDEFINED);
    const std::pair<int, TrmStringW*> kept[] = {{IDC_BP_HEAD_ANGLE, &m_strHeadAngleCoef},
                                                {IDC_BP_CUTTER, &m_strCutterDiameter}};
    for (const auto& [control, text] : kept) {
        SetReadOnly(control, true);
        const TrmStringW shown = DialogItemText(*this, control);
        if (shown != dash)
            *text = shown;
        SetDlgItemText(control, dash);
    }
}

// Straight teeth (no helix) have form I only. A text that is no number (an empty field among
// them) is refused and changes no form: reading it as 0 would drop form II and its values.
void CdlgBevelGear::OnKillFocusHelix() {
    const TrmStringW helix = DialogItemText(*this, IDC_BP_HELIX);
    if (!IsNumberText(helix)) {
        SayNotANumber(this, helix);
        return;
    }
    if (ParseDouble(helix) == 0) {
        SendDlgItemMessage(IDC_BP_FORM, CB_SETCURSEL, 0);
        EnableDialogItem(*this, IDC_BP_FORM, false);
        OnAxialForm();
        return;
    }
    if (!AnalysisChosen())
        EnableDialogItem(*this, IDC_BP_FORM, true);
}

// ---------------------------------------------------------------------------------------------
// The table.

// The table is built on a geometry analysis; from a strength analysis one is made first (the
// user agreeing), with the smaller teeth count as the pinion's, from fields that pass the
// checks of OK (a cutter the part refuses makes no analysis either).
void CdlgBevelGear::OnTable() {
    const trmWorkID chosen = m_link.Chosen();
    ITmCalculator* analysis = ChosenAnalysis();
    if (!analysis)
        return;
    ITmCalculator* source = analysis;
    if (IsStrength(*analysis)) {
        analysis->Release();
        if (!CheckFields())
            return;
        if (GearMessageBox(this, IDS_TABLE_NEEDS_GEOMETRY, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        source = MakeGeometryAnalysis(chosen);
        if (!source)
            return;
    }
    PlaceTable(*source);
    source->Release();
}

ITmCalculator* CdlgBevelGear::MakeGeometryAnalysis(const trmWorkID& strengthId) {
    const double helix = ParseDouble(DialogItemText(*this, IDC_BP_HELIX)) * kDegree;
    INT teeth = ParseInt(DialogItemText(*this, IDC_BP_TEETH));
    INT mateTeeth = ParseInt(DialogItemText(*this, IDC_BP_MATE_TEETH));
    double shift = ParseDouble(DialogItemText(*this, IDC_BP_SHIFT));
    double mateShift = ParseDouble(DialogItemText(*this, IDC_BP_MATE_SHIFT));
    const bool gear = teeth > mateTeeth;
    if (gear) {
        std::swap(teeth, mateTeeth);
        std::swap(shift, mateShift);
    }
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmBevelGearGeom) : nullptr;
    auto* calculator = dynamic_cast<ITmCalculator*>(object.Get());
    if (!calculator || !m_link.Manager())
        return nullptr;
    const INT code = AxialFormCode();
    calculator->SetParam(TRMVariant(helix == 0 ? INT(0) : INT(3)), 320);
    calculator->SetParam(TRMVariant(code), 319);
    calculator->SetParam(TRMVariant(ParseDouble(DialogItemText(*this, IDC_BP_AXES)) * kDegree), 300);
    calculator->SetParam(TRMVariant(helix), 301);
    calculator->SetParam(TRMVariant(ParseDouble(DialogItemText(*this, IDC_BP_WIDTH))), 305);
    if (code == 2)
        calculator->SetParam(TRMVariant(ParseDouble(DialogItemText(*this, IDC_BP_CUTTER))), 336);
    calculator->SetParam(TRMVariant(ParseDouble(DialogItemText(*this, IDC_BP_PITCH))), helix == 0 ? 304 : 333);
    calculator->SetParam(TRMVariant(teeth), 302);
    calculator->SetParam(TRMVariant(mateTeeth), 303);
    calculator->SetParam(TRMVariant(shift), 312);
    calculator->SetParam(TRMVariant(mateShift), 313);
    calculator->SetParam(TRMVariant(strengthId), kParamParentId);
    // The strength analysis stays: the geometry analysis, which names it as its parent, is a
    // new one beside it.
    trmWorkID id;
    BeginPick();
    ShowWindow(SW_HIDE);
    HRESULT result = calculator->Run(m_hWnd);
    if (result == S_OK)
        result = m_link.Manager()->addAnalysis(calculator, id);
    ShowWindow(SW_SHOW);
    EndPick();
    if (result != S_OK)
        return nullptr;
    m_link.Fill();
    SelectAnalysis(id);
    if (gear) {
        CheckDialogItem(*this, IDC_BP_PINION, false);
        CheckDialogItem(*this, IDC_BP_GEAR, true);
        OnGear();
    }
    calculator->AddRef();
    return calculator;
}

void CdlgBevelGear::PlaceTable(ITmCalculator& source) {
    const bool pinion = IsDialogItemChecked(*this, IDC_BP_PINION);
    ITmObject* table = nullptr;
    INT_PTR result;
    if (Param(source, 320) != 0) {
        CdlgBevelCTable dialog(table, &source, pinion, this);
        result = dialog.DoModal();
    } else {
        CdlgBevelSTable dialog(table, &source, pinion, this);
        result = dialog.DoModal();
    }
    PlaceBuiltTable(result, table);
}

// ---------------------------------------------------------------------------------------------
// The runner.

int RunBevelGearDialog(int* count, TmParamItem** items, const trmWorkID* partId) {
    return RunGearPartDialog(
        [](int itemCount, TmParamItem* first, const trmWorkID& id, CWnd* parent) -> CGearPartDlg* {
            return new CdlgBevelGear(itemCount, first, id, parent);
        },
        count, items, partId);
}
