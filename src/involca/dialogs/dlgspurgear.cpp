// The spur gear part dialog. Sections: fields and sides; tool bars and commands; the table;
// the runner.
#include "dlgspurgear.h"

#include <iterator>
#include <numbers>

#include "dlgservices.h"
#include "dlgspurtable.h"
#include "engine/gearcalc.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP},
                             {ID_GEAR_WIZARD, IDS_TIP_WIZARD},
                             {ID_GEARING, IDS_TIP_GEARING},
                             {ID_REMOVE_GEARING, IDS_TIP_REMOVE_GEARING}};

constexpr GearPartKind kSpur = {
    IDD_SPUR_GEAR, IDS_SPUR_GEAR_TITLE, u"SpurGear",
    {u"TRM_HELP_GEARS_SPURGEAR", kTips, static_cast<int>(std::size(kTips))}, 8, 7,
    IDC_SG_LIST, IDC_SG_ANALYSIS, IDC_SG_MODULE, IDC_SG_PINION, IDC_SG_GEAR, IDC_SG_TABLE,
    {CLSID_TmSpurGearCalc, CLSID_TmSpurGearTest},
    u"x", GearPartType::Spur, IDS_OWN_SHIFT_NAME,
};

// Items 0 to 6 and their fields.
constexpr int kFields[] = {IDC_SG_MODULE, IDC_SG_WIDTH, IDC_SG_TEETH, IDC_SG_HELIX, IDC_SG_PRESSURE,
                           IDC_SG_MATE_SHIFT, IDC_SG_MATE_TEETH};

constexpr BoundedField kBounded[] = {
    {IDC_SG_MODULE, 0, u"m"},     {IDC_SG_WIDTH, 1, u"b"},       {IDC_SG_TEETH, 2, u"z"},
    {IDC_SG_HELIX, 3, u"beta"},   {IDC_SG_PRESSURE, 4, u"alpha"}, {IDC_SG_MATE_SHIFT, 5, u"x2"},
    {IDC_SG_MATE_TEETH, 6, u"z2"},
};

// The analysis parameters of each field: design pinion, design gear, check pinion, check gear.
struct SideValue {
    int control;
    INT ids[4];
    bool angle;
};
constexpr SideValue kSideValues[] = {
    {IDC_SG_MODULE, {41, 41, 232, 232}, false},      {IDC_SG_TEETH, {54, 55, 230, 231}, false},
    {IDC_SG_WIDTH, {67, 68, 233, 234}, false},       {IDC_SG_HELIX, {52, 52, 166, 166}, true},
    {IDC_SG_PRESSURE, {48, 48, 48, 48}, true},       {IDC_SG_MATE_SHIFT, {50, 49, 177, 176}, false},
    {IDC_SG_MATE_TEETH, {55, 54, 231, 230}, false},
};

// The side's own displacement coefficient, the list's "x": design pinion, design gear, check
// pinion, check gear. The pair the part holds is the analysis's whole, both shifts with it.
constexpr INT kOwnShiftIds[4] = {49, 50, 176, 177};

bool IsCheckAnalysis(ITmCalculator& analysis) {
    const CLSID* classId = analysis.getClassID();
    return classId && *classId == CLSID_TmSpurGearTest;
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgSpurGear, CGearPartDlg)
    ON_BN_CLICKED(IDC_SG_PINION, OnPinion)
    ON_BN_CLICKED(IDC_SG_GEAR, OnGear)
    ON_BN_CLICKED(IDC_SG_TABLE, OnTable)
    ON_CBN_SELCHANGE(IDC_SG_ANALYSIS, OnTakeFromAnalysis)
END_MESSAGE_MAP()

CdlgSpurGear::CdlgSpurGear(int count, TmParamItem* items, const trmWorkID& partId, CWnd* parent)
    : CGearPartDlg(kSpur, count, items, partId, parent) {}

// ---------------------------------------------------------------------------------------------
// Fields and sides.

void CdlgSpurGear::LoadFields() {
    for (int item = 0; item < static_cast<int>(std::size(kFields)); ++item)
        ItemToField(item, kFields[item]);
}

bool CdlgSpurGear::CheckFields() {
    for (int item = 0; item < static_cast<int>(std::size(kFields)); ++item) {
        if (!CheckNumberField(kFields[item], item))
            return false;
    }
    return CheckBoundsFields(kBounded, static_cast<int>(std::size(kBounded)));
}

void CdlgSpurGear::WriteFields() {
    for (int item = 0; item < static_cast<int>(std::size(kFields)); ++item)
        FieldToItem(kFields[item], item);
}

void CdlgSpurGear::UnlockFields() {
    for (int control : kFields)
        SetReadOnly(control, false);
}

// A check analysis has its own parameters; any other is read as a design analysis. Angles
// come in radians and show in degrees; the side's own shift goes into its list row.
void CdlgSpurGear::TakeSide(ITmCalculator& analysis, bool pinion) {
    const int column = (IsCheckAnalysis(analysis) ? 2 : 0) + (pinion ? 0 : 1);
    for (const SideValue& value : kSideValues) {
        TRMVariant read;
        analysis.GetParam(read, value.ids[column]);
        const double number = read.ToDouble();
        SetDlgItemText(value.control, FormatDouble(value.angle ? number * 180 / std::numbers::pi : number));
        SetReadOnly(value.control, true);
    }
    TRMVariant shift;
    analysis.GetParam(shift, kOwnShiftIds[column]);
    ShowOwnListValue(shift.ToDouble());
}

// ---------------------------------------------------------------------------------------------
// Tool bars and commands.

void CdlgSpurGear::CreateToolBars() {
    const int images[] = {0, 0, 12, 13};
    const UINT commands[] = {ID_GEAR_HELP, 0, ID_GEARING, ID_REMOVE_GEARING};
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), "dlgspurgear", __LINE__, 0);
    if (memory) {
        m_pHelpBar = new (memory) CToolBar();
        if (!CreateDialogToolBar(*m_pHelpBar, *this, IDC_SG_TOOLBAR, 4, images, commands))
            FreeDialogToolBar(m_pHelpBar);
    }
    m_pWizardBar = NewDialogToolBar(*this, IDC_SG_WIZARDBAR, 2, ID_GEAR_WIZARD, "dlgspurgear", __LINE__);
}

bool CdlgSpurGear::PickGearParts(trmWorkIDArray& ids) {
    if (!gpTmObjManager)
        return false;
    TmSelectFilter filter;
    filter.classId = CLSID_TmParametricPart;
    BeginPick();
    ShowWindow(SW_HIDE);
    const HRESULT picked = gpTmObjManager->selectObject(ids, 1, LoadResourceText(IDS_SELECT_GEAR_PART), filter);
    ShowWindow(SW_SHOW);
    EndPick();
    return picked == S_OK && ids.GetSize() > 0;
}

// Gearing links this part with the picked gear parts; removing it tells the part's script
// which one to let go.
bool CdlgSpurGear::OnKindCommand(UINT command) {
    if (command != ID_GEARING && command != ID_REMOVE_GEARING)
        return false;
    trmWorkIDArray ids;
    if (!PickGearParts(ids))
        return true;
    ITmIfaceEB98CA4F* part = Part();
    if (!part)
        return true;
    if (command == ID_GEARING) {
        part->addLinks(ids, 0, 0);
    } else {
        TmParamItem item;
        item.name = u"idToDisconnect";
        item.SetText(ids.GetAt(0).ToString());
        part->setParam(item);
    }
    part->Release();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The table.

// The table needs a check analysis; the table dialog builds it and it is placed at once.
void CdlgSpurGear::OnTable() {
    if (!AnalysisChosen()) {
        GearMessageBox(this, IDS_TABLE_NEEDS_CHECK, MB_ICONINFORMATION);
        return;
    }
    ITmCalculator* analysis = ChosenAnalysis();
    if (!analysis)
        return;
    if (!IsCheckAnalysis(*analysis)) {
        analysis->Release();
        GearMessageBox(this, IDS_TABLE_NEEDS_CHECK, MB_ICONINFORMATION);
        return;
    }
    ITmObject* table = nullptr;
    INT_PTR result;
    {
        CdlgSpurTable dialog(table, analysis, IsDialogItemChecked(*this, IDC_SG_PINION), this);
        result = dialog.DoModal();
    }
    PlaceBuiltTable(result, table);
    analysis->Release();
}

// ---------------------------------------------------------------------------------------------
// The runner.

int RunSpurGearDialog(int* count, TmParamItem** items, const trmWorkID* partId) {
    return RunGearPartDialog(
        [](int itemCount, TmParamItem* first, const trmWorkID& id, CWnd* parent) -> CGearPartDlg* {
            return new CdlgSpurGear(itemCount, first, id, parent);
        },
        count, items, partId);
}
