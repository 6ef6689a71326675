// The material of one wheel in the input dialogs and its calculator parameters.
#include "dlgmaterialchoice.h"

#include "dlgservices.h"
#include "engine/gearservices.h"
#include "engine/gearmaterialmanager.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/objmanager.h"
#include "trmtypes.h"
#include "win/afxwin.h"

// Links the steel list of an input dialog to the gear material database and to the calculator
// parameters that hold a material. A caller opens the manager here, gets one reference to release,
// and attaches it to a GearMaterialChoice before filling the combo. Entries carry a lasting key,
// which is turned into a row number only when a record is needed, so moved rows do no harm. The
// description and grinding list follow from the record read for the selection. A manager that
// fails to open is released here and null is returned.
ITmGearMaterialManager* OpenGearMaterialDatabase() {
    if (!gpTmObjManager)
        return nullptr;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmGearMaterialManager);
    ITmGearMaterialManager* manager = nullptr;
    if (!object || FAILED(object->QueryInterface(CLSID_TmGearMaterialManager, reinterpret_cast<void**>(&manager))) ||
        !manager)
        return nullptr;
    if (FAILED(manager->Open())) {
        manager->Release();
        return nullptr;
    }
    return manager;
}

// getDatabase hands over a reference, so it is released after the question. Without a context or
// database the answer is false.
bool GearMaterialDatabaseHeld() {
    ITmDatabase* database = gpTmContext ? gpTmContext->getDatabase() : nullptr;
    if (!database)
        return false;
    const bool held = database->isReadHeld();
    database->Release();
    return held;
}

// Leaves material.Comment as it was, so a record passed on to WriteGearMaterial writes whatever
// comment it held before.
void ReadGearMaterial(ITmCalculator& calculator, const GearMaterialIds& ids, GearMaterial& material) {
    auto number = [&](INT id) {
        TRMVariant value;
        calculator.GetParam(value, id);
        return value.ToDouble();
    };
    // Codes are read through a double as well and cut to an integer, so 2.0 becomes 2.
    auto code = [&](INT id) { return static_cast<INT>(number(id)); };
    TRMVariant quality;
    calculator.GetParam(quality, ids.quality);
    material.Quality = quality.ToText();
    material.H_0 = number(ids.h0);
    material.H_K = number(ids.hk);
    material.SIG_Flimb = number(ids.sigFlimb);
    material.Y_g = number(ids.yg);
    material.Y_d = number(ids.yd);
    material.S_F = number(ids.sf);
    material.SIG_T = number(ids.sigT);
    material.SIG_FSt = number(ids.sigFst);
    material.BM = code(ids.bm);
    material.TT = code(ids.tt);
    material.H_0U = code(ids.h0u);
    material.H_KU = code(ids.hku);
}

void WriteGearMaterial(ITmGearCalculator& calculator, const GearMaterialIds& ids, const GearMaterial& material) {
    calculator.SetParam(TRMVariant(material.Quality), ids.quality);
    calculator.SetParam(TRMVariant(material.H_0), ids.h0);
    calculator.SetParam(TRMVariant(material.H_K), ids.hk);
    calculator.SetParam(TRMVariant(material.SIG_Flimb), ids.sigFlimb);
    calculator.SetParam(TRMVariant(material.Y_g), ids.yg);
    calculator.SetParam(TRMVariant(material.Y_d), ids.yd);
    calculator.SetParam(TRMVariant(material.S_F), ids.sf);
    calculator.SetParam(TRMVariant(material.SIG_FSt), ids.sigFst);
    calculator.SetParam(TRMVariant(material.SIG_T), ids.sigT);
    calculator.SetParam(TRMVariant(material.BM), ids.bm);
    calculator.SetParam(TRMVariant(material.TT), ids.tt);
    calculator.SetParam(TRMVariant(material.H_0U), ids.h0u);
    calculator.SetParam(TRMVariant(material.H_KU), ids.hku);
    calculator.SetParam(TRMVariant(material.Comment), ids.comment);
}

void FillGrindingList(CDialog& dialog, int listId) {
    auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(listId));
    if (!list)
        return;
    list->ResetContent();
    // The positions must equal kGrindingNone, kGrindingRoughing and kGrindingFinishing, because
    // the selection is read and set by index; a sorted list would break this.
    for (UINT text : {IDS_WITHOUT_GRINDING, IDS_ROUGHING, IDS_FINISHING})
        list->AddString(LoadResourceText(text));
}

namespace {

CComboBox* Combo(CDialog& dialog, int id) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

}  // namespace

void GearMaterialChoice::Fill() {
    CComboBox* combo = Combo(m_dialog, m_combo);
    if (!combo)
        return;
    combo->ResetContent();
    // Without a manager the list holds just the "not selected" entry.
    const INT count = m_pManager ? m_pManager->GetCount() : 0;
    for (INT row = 0; row < count; ++row) {
        GearMaterial material;
        m_pManager->GetRecord(material, row);
        combo->SetItemData(combo->AddString(material.Quality), static_cast<DWORD_PTR>(GearMaterialRowKey(m_pManager, row)));
    }
    // Added last, so no later insertion in the sorted list can shift this position before it is
    // selected.
    const int none = combo->AddString(LoadResourceText(IDS_NOT_SELECTED));
    combo->SetItemData(none, static_cast<DWORD_PTR>(-1));
    combo->SetCurSel(none);
    FitComboListToItems(m_dialog, m_combo);
}

INT GearMaterialChoice::RowOf(const GearMaterial& material) {
    INT row = -1;
    // Without a manager the row is still -1 and the user is not asked.
    if (!m_pManager || SUCCEEDED(m_pManager->FindRecord(row, material, 0)))
        return row;
    if (GearMessageBox(&m_dialog, IDS_ADD_MISSING_MATERIAL, MB_ICONWARNING | MB_YESNO) != IDYES)
        return -1;
    return SUCCEEDED(m_pManager->AppendRecord(material, row)) ? row : -1;
}

// Where the selected steel stands now: rows may have moved since the list was filled.
INT GearMaterialChoice::SelectedRow() const {
    const LONGLONG key = SelectedKey();
    // Key 0 means no steel is selected, so the database is not searched.
    return key ? GearMaterialKeyRow(m_pManager, key) : -1;
}

bool GearMaterialChoice::Read(GearMaterial& material) const {
    const INT row = SelectedRow();
    return row >= 0 && m_pManager && SUCCEEDED(m_pManager->GetRecord(material, row));
}

// Reads the record from the database on each call, so a Y_g edited since the list was filled
// counts.
bool GearMaterialChoice::GrindingApplies() const {
    GearMaterial material;
    return Read(material) && material.Y_g != 1;
}

// When no record reads, the empty description clears the old text. A steel that takes no grinding
// forces the list to none; one that does moves none to roughing, but leaves a chosen roughing or
// finishing alone.
void GearMaterialChoice::OnChange() {
    GearMaterial material;
    TrmStringW description;
    if (Read(material))
        DescribeGearMaterial(material, description, false);
    m_dialog.SetDlgItemText(m_description, description);
    CComboBox* grinding = Combo(m_dialog, m_grinding);
    if (!grinding)
        return;
    if (!GrindingApplies())
        grinding->SetCurSel(kGrindingNone);
    else if (grinding->GetCurSel() == kGrindingNone)
        grinding->SetCurSel(kGrindingRoughing);
}

void GearMaterialChoice::ShowGrinding(bool finishing) {
    // Relies on the order of the grinding constants: for a steel that takes grinding, 1 + 0
    // selects roughing and 1 + 1 finishing.
    if (CComboBox* grinding = Combo(m_dialog, m_grinding))
        grinding->SetCurSel((GrindingApplies() ? 1 : 0) + (finishing ? 1 : 0));
}

bool GearMaterialChoice::Finishing() const {
    CComboBox* grinding = Combo(m_dialog, m_grinding);
    return grinding && grinding->GetCurSel() == kGrindingFinishing;
}

void GearMaterialChoice::EnableGrinding(bool enabled) {
    EnableDialogItem(m_dialog, m_grinding, enabled && GrindingApplies());
}

void GearMaterialChoice::SelectRow(INT row) {
    SelectKey(row >= 0 ? GearMaterialRowKey(m_pManager, row) : 0);
}

void GearMaterialChoice::SelectKey(LONGLONG key) {
    CComboBox* combo = Combo(m_dialog, m_combo);
    if (!combo)
        return;
    // "-= Not selected =-" by its item data: a steel may be given that name too.
    const auto wanted = key ? static_cast<DWORD_PTR>(key) : static_cast<DWORD_PTR>(-1);
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (combo->GetItemData(i) == wanted) {
            combo->SetCurSel(i);
            return;
        }
    }
    // No entry holds this key, for example because the steel was deleted, so "not selected" is
    // chosen. The call with 0 cannot recurse again.
    if (key)
        SelectKey(0);
}

// Both an empty selection and the -1 of "not selected" come out as 0, so real keys must be
// positive.
LONGLONG GearMaterialChoice::SelectedKey() const {
    CComboBox* combo = Combo(m_dialog, m_combo);
    const int selected = combo ? combo->GetCurSel() : CB_ERR;
    const auto key = selected == CB_ERR ? LONGLONG(-1) : static_cast<LONGLONG>(combo->GetItemData(selected));
    return key > 0 ? key : 0;
}

// Gives an empty text when nothing is selected; the "not selected" entry gives its own caption.
TrmStringW GearMaterialChoice::SelectedName() const {
    CComboBox* combo = Combo(m_dialog, m_combo);
    const int selected = combo ? combo->GetCurSel() : CB_ERR;
    CString text;
    if (selected != CB_ERR)
        combo->GetLBText(selected, text);
    return TrmStringW(text.GetString());
}

// Filling resets the selection, so the caller must take SelectedKey beforehand. The description
// and grinding list are not updated here; OnChange does that.
void GearMaterialChoice::Refill(LONGLONG key) {
    Fill();
    SelectKey(key);
}
