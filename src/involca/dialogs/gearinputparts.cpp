// The steels of pinion and gear with their grinding and database buttons, the helix angle that
// follows the gear type, and the analysis link list with the wizard, as the gear input dialogs
// share them.
#include "gearinputparts.h"

#include <utility>

#include "dlgservices.h"
#include "engine/gearcalc.h"
#include "engine/gearservices.h"
#include "engine/gearmaterialmanager.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"
#include "trmdialog.h"

namespace {

CComboBox* Combo(CDialog& dialog, int id) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

bool Flag(ITmCalculator& source, INT id) {
    TRMVariant value;
    source.GetParam(value, id);
    return value.ToDouble() != 0;
}

}  // namespace

GearMaterialPair::GearMaterialPair(CDialog& dialog, const GearMaterialControls& pinion,
                                   const GearMaterialControls& gear, const GearMaterialParams& params)
    : m_pinion(dialog, pinion.combo, pinion.description, pinion.grinding),
      m_gear(dialog, gear.combo, gear.description, gear.grinding),
      m_dialog(dialog),
      m_params(params),
      m_pinionButton(pinion.databaseButton),
      m_gearButton(gear.databaseButton) {}

GearMaterialPair::~GearMaterialPair() {
    FreeButtons();
    if (m_pMaterials)
        m_pMaterials->Release();
}

bool GearMaterialPair::Open() {
    m_pMaterials = OpenGearMaterialDatabase();
    if (!m_pMaterials) {
        // A database another session holds has said so itself: it is not missing.
        if (!GearMaterialDatabaseHeld())
            GearMessageBox(&m_dialog, IDS_NO_MATERIAL_DB, MB_OK | MB_ICONERROR);
        m_dialog.EndDialog(IDCANCEL);
        return false;
    }
    m_pinion.Attach(m_pMaterials);
    m_gear.Attach(m_pMaterials);
    return true;
}

void GearMaterialPair::CreateButtons(const char* file) {
    m_pPinionDbBar = NewDialogToolBar(m_dialog, m_pinionButton, 11, ID_PINION_DB, file, __LINE__);
    m_pGearDbBar = NewDialogToolBar(m_dialog, m_gearButton, 11, ID_GEAR_DB, file, __LINE__);
}

void GearMaterialPair::FreeButtons() {
    FreeDialogToolBar(m_pPinionDbBar);
    FreeDialogToolBar(m_pGearDbBar);
}

void GearMaterialPair::Load(ITmCalculator& source) {
    GearMaterial material;
    ReadGearMaterial(source, m_params.pinion, material);
    const INT pinionRow = m_pinion.RowOf(material);
    ReadGearMaterial(source, m_params.gear, material);
    const INT gearRow = m_gear.RowOf(material);
    m_pinion.Fill();
    m_gear.Fill();
    m_pinion.SelectRow(pinionRow);
    m_gear.SelectRow(gearRow);
    m_pinion.OnChange();
    m_gear.OnChange();
    m_pinion.ShowGrinding(Flag(source, m_params.pinionFinishing));
    m_gear.ShowGrinding(Flag(source, m_params.gearFinishing));
}

// A wheel whose list still shows a steel that another session has deleted is told apart from
// one with no steel chosen: the person is told which wheel lost which steel. A database that
// could not be read has told the person so itself.
bool GearMaterialPair::CheckSelected() {
    const std::pair<const GearMaterialChoice*, UINT> wheels[] = {{&m_pinion, IDS_WHEEL_PINION},
                                                                 {&m_gear, IDS_WHEEL_GEAR}};
    for (const auto& [wheel, nameId] : wheels) {
        const INT row = wheel->SelectedRow();
        if (row >= 0)
            continue;
        if (row == kGearRowUnread)
            return false;
        if (!wheel->SelectedKey()) {
            GearMessageBox(&m_dialog, IDS_MATERIAL_NOT_SELECTED, MB_OK | MB_ICONERROR);
            return false;
        }
        TrmStringW message;
        message.Format(LoadResourceText(IDS_WHEEL_STEEL_GONE), LoadResourceText(nameId).GetString(),
                       wheel->SelectedName().GetString());
        GearMessageBoxText(&m_dialog, message, MB_OK | MB_ICONERROR, IDS_WHEEL_STEEL_GONE);
        return false;
    }
    return true;
}

void GearMaterialPair::Write(ITmGearCalculator& calculator) {
    calculator.SetParam(TRMVariant(m_pinion.Finishing()), m_params.pinionFinishing);
    calculator.SetParam(TRMVariant(m_gear.Finishing()), m_params.gearFinishing);
    GearMaterial material;
    if (m_pinion.Read(material))
        WriteGearMaterial(calculator, m_params.pinion, material);
    if (m_gear.Read(material))
        WriteGearMaterial(calculator, m_params.gear, material);
}

void GearMaterialPair::EnableGrinding(bool enabled) {
    m_pinion.EnableGrinding(enabled);
    m_gear.EnableGrinding(enabled);
}

bool GearMaterialPair::OnCommand(UINT command, const std::function<void()>& changed) {
    if (command != ID_PINION_DB && command != ID_GEAR_DB)
        return false;
    if (!ChooseFromDatabase(command == ID_PINION_DB ? m_pinion : m_gear))
        return true;
    m_pinion.OnChange();
    m_gear.OnChange();
    changed();
    return true;
}

// Rows may be added, edited or deleted in the materials list even when it is cancelled; a
// wheel's old row may then hold another steel, so each wheel finds its own row again by its
// key, with the values edited there; a wheel whose steel was deleted has none. The wheel whose
// button was pressed takes the row chosen there. A database that cannot be read as the list
// closes (another session holds it) has told the person so; it deleted nothing, so both wheels
// keep the lists and steels they had: false.
bool GearMaterialPair::ChooseFromDatabase(GearMaterialChoice& wheel) {
    if (!m_pMaterials)
        return false;
    const LONGLONG pinion = m_pinion.SelectedKey();
    const LONGLONG gear = m_gear.SelectedKey();
    INT row = wheel.SelectedRow();
    const bool chosen = m_pMaterials->ChooseRecord(row, m_dialog.m_hWnd) == S_OK;
    const bool unread = (pinion && GearMaterialKeyRow(m_pMaterials, pinion) == kGearRowUnread) ||
                        (gear && GearMaterialKeyRow(m_pMaterials, gear) == kGearRowUnread) ||
                        (!pinion && !gear && m_pMaterials->GetCount() == 0);
    if (unread)
        return false;
    m_pinion.Refill(pinion);
    m_gear.Refill(gear);
    if (chosen)
        wheel.SelectRow(row);
    return true;
}

void FollowGearType(CDialog& dialog, int typeList, int helixEdit, TrmStringW& kept) {
    if (Combo(dialog, typeList)->GetCurSel() != 0) {
        EnableDialogItem(dialog, helixEdit, true);
        dialog.SetDlgItemText(helixEdit, kept);
        return;
    }
    kept = DialogItemText(dialog, helixEdit);
    dialog.SetDlgItemText(helixEdit, u"0");
    EnableDialogItem(dialog, helixEdit, false);
}

// ---------------------------------------------------------------------------------------------

GearAnalysisLink::~GearAnalysisLink() {
    if (m_pAnalyses)
        m_pAnalyses->Release();
}

void GearAnalysisLink::Open(REFCLSID classId) {
    if (!gpTmObjManager)
        return;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    if (object && SUCCEEDED(object->QueryInterface(IID_ITmAnalysisManager, reinterpret_cast<void**>(&m_pAnalyses))) &&
        m_pAnalyses)
        m_pAnalyses->addClassFilter(classId, 1);
}

void GearAnalysisLink::AlsoList(REFCLSID classId) {
    if (m_pAnalyses)
        m_pAnalyses->addClassFilter(classId, 1);
}

void GearAnalysisLink::Fill() {
    CComboBox* combo = Combo(m_dialog, m_combo);
    combo->ResetContent();
    m_ids.clear();
    const int none = combo->AddString(LoadResourceText(IDS_NO_ANALYSIS));
    combo->SetItemData(none, static_cast<DWORD_PTR>(-1));
    combo->SetCurSel(none);
    if (!m_pAnalyses)
        return;
    trmWorkIDArray ids;
    m_pAnalyses->getAnalysisIds(ids);
    for (INT i = ids.GetSize() - 1; i >= 0; --i) {
        ITmCalculator* analysis = Get(ids.GetAt(i));
        if (!analysis)
            continue;
        TRMVariant name;
        analysis->GetParam(name, kParamName);
        analysis->Release();
        combo->SetItemData(combo->AddString(name.ToText()), m_ids.size());
        m_ids.push_back(ids.GetAt(i));
    }
    FitComboListToItems(m_dialog, m_combo);
}

trmWorkID GearAnalysisLink::Chosen() const {
    CComboBox* combo = Combo(m_dialog, m_combo);
    const int entry = combo->GetCurSel();
    const auto index = entry == CB_ERR ? -1 : static_cast<INT>(combo->GetItemData(entry));
    return index < 0 ? trmWorkID::kNull : m_ids[static_cast<size_t>(index)];
}

bool GearAnalysisLink::Select(const trmWorkID& id) {
    CComboBox* combo = Combo(m_dialog, m_combo);
    for (int entry = 0; entry < combo->GetCount(); ++entry) {
        const auto index = static_cast<INT>(combo->GetItemData(entry));
        if (index >= 0 && m_ids[static_cast<size_t>(index)] == id) {
            combo->SetCurSel(entry);
            return true;
        }
    }
    return false;
}

ITmCalculator* GearAnalysisLink::Get(const trmWorkID& id) {
    ITmCalculator* analysis = nullptr;
    if (m_pAnalyses)
        m_pAnalyses->getAnalysis(&analysis, id);
    return analysis;
}

bool GearAnalysisLink::RunWizard(CTrmDialog& dialog) {
    if (!m_pAnalyses)
        return false;
    trmWorkID id = Chosen();
    const trmWorkID before = id;
    dialog.BeginPick();
    dialog.ShowWindow(SW_HIDE);
    const HRESULT finished = m_pAnalyses->runWizard(id, dialog.m_hWnd);
    dialog.ShowWindow(SW_SHOW);
    dialog.EndPick();
    if (finished != S_OK)
        return false;
    Fill();
    Select(id);
    return !(id == before);
}
