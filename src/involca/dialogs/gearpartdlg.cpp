// The gear part dialogs' shared work. Sections: opening; the analyses and the sides; the
// pitch menu and the commands; OK, Cancel and closing.
#include "gearpartdlg.h"

#include <cmath>

#include <iterator>

#include "dlgservices.h"
#include "engine/gearcalc.h"
#include "engine/gearpartvalues.h"
#include "gearseries.h"
#include "geartable.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "utb/services.h"

namespace {

constexpr int kColHidden = 0, kColName = 1, kColValue = 2;
constexpr int kCellBorder = 30;
constexpr int kValueEditKind = 301;
constexpr double kLabelTipVersion = 5.8;
constexpr DWORD kHostFlavourNoTable = 0x2000;
constexpr DWORD kPartRecalculate = 0x2000;

// The parametric part of the object id, with one reference; null when it is none.
ITmIfaceEB98CA4F* GearPart(const trmWorkID& id) {
    if (!gpTmObjManager)
        return nullptr;
    TComPtr<ITmObject> object = gpTmObjManager->getObject(id);
    void* part = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_ITmIfaceEB98CA4F, &part)))
        return nullptr;
    return static_cast<ITmIfaceEB98CA4F*>(part);
}

// Takes the named parameter off the part into `item`: false when the part has none.
bool TakeParameter(ITmIfaceEB98CA4F& part, LPCWSTR name, TmParamItem& item) {
    INT index = -1;
    if (!part.parameters.FindIndex(index, name))
        return false;
    item = part.parameters.items.GetAt(index);
    part.parameters.items.RemoveAt(index);
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGearPartDlg, CTrmDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CGearPartDlg::CGearPartDlg(const GearPartKind& kind, int count, TmParamItem* items, const trmWorkID& partId,
                           CWnd* parent)
    : CTrmDialog(kind.templateId, parent),
      m_kind(kind),
      m_nItems(count),
      m_pItems(items),
      m_partId(partId),
      m_link(*this, kind.analyses) {}

CGearPartDlg::~CGearPartDlg() = default;

void CGearPartDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, m_kind.list, m_list);
}

// A refused item array (too few, or an odd count) ends the dialog at once.
BOOL CGearPartDlg::OnInitDialog() {
    CTrmDialog::OnInitDialog();
    SetWindowText(LoadResourceText(m_kind.titleId));
    if (m_nItems < m_kind.minItems || m_nItems % 2 != 0 || !m_pItems) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    EnableToolTips(TRUE);
    m_link.Open(m_kind.analysisClasses[0]);
    m_link.AlsoList(m_kind.analysisClasses[1]);
    InsertColumns();
    LoadFields();
    const TmParamItem& pinion = m_pItems[m_kind.pinionItem];
    CheckDialogItem(*this, pinion.kind == kTmParamNumber && pinion.number == 1.0 ? m_kind.pinion : m_kind.gear, true);
    FillList();
    m_link.Fill();
    AfterFill();
    OpenGearDialog(*this, m_kind.layoutKey, m_kind.templateId);
    RestoreGearListLayout(m_kind.layoutKey, m_list.m_hWnd);
    trmWorkID linked;
    if (ITmIfaceEB98CA4F* part = Part()) {
        const INT entry = AnalysisEntry(*part);
        if (entry >= 0)
            linked = part->links.GetAt(entry);
        part->Release();
    }
    SelectAnalysis(linked);
    CreateToolBars();
    BuildMenu();
    if (gpTmContext && gpTmContext->getHostFlavour() == kHostFlavourNoTable)
        EnableDialogItem(*this, m_kind.table, false);
    return TRUE;
}

void CGearPartDlg::InsertColumns() {
    m_list.InsertColumn(kColHidden, u"", LVCFMT_LEFT, 0);
    m_list.InsertColumn(kColName, LoadResourceText(IDS_PART_COL_PARAMETER), LVCFMT_LEFT, 250);
    m_list.InsertColumn(kColValue, LoadResourceText(IDS_PART_COL_VALUE), LVCFMT_LEFT, 80);
    for (int column = kColHidden; column <= kColValue; ++column)
        m_list.SetColumnBorder(column, kCellBorder);
    m_list.EnableDlgKey(VK_ESCAPE, VK_RETURN);
    m_list.SetColumnEditKind(kColValue, kValueEditKind);
    m_list.SetSelectionType(1, GetSysColor(COLOR_HIGHLIGHT));
    if (TrmGetFileVersion(u"comctl32.dll") >= kLabelTipVersion)
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP);
}

// One row a (value, name) pair. The parameter every part of the kind has is named by the
// dialog, in the session's language: the part's script names it once, in English.
void CGearPartDlg::FillList() {
    for (int i = m_kind.minItems; i < m_nItems - 1; i += 2) {
        HTREEITEM row = m_list.InsertItem(TVI_ROOT, VXTL_INSERT_LAST, 0, 0);
        TrmStringW text;
        ParamItemToText(text, m_pItems[i + 1]);
        if (m_pItems[i].name == TrmStringW(m_kind.ownListItem))
            text = LoadResourceText(m_kind.ownListName);
        m_list.SetItemText(row, kColName, text);
        ParamItemToText(text, m_pItems[i]);
        m_list.SetItemText(row, kColValue, text);
    }
}

void CGearPartDlg::ShowOwnListValue(double value) {
    int i = m_kind.minItems;
    for (HTREEITEM row = m_list.GetChildItem(TVI_ROOT); row && i < m_nItems - 1; row = m_list.GetNextSiblingItem(row), i += 2) {
        if (m_pItems[i].name == TrmStringW(m_kind.ownListItem))
            m_list.SetItemText(row, kColValue, FormatDouble(value));
    }
}

void CGearPartDlg::ItemToField(int item, int control) {
    TrmStringW text;
    ParamItemToText(text, m_pItems[item]);
    SetDlgItemText(control, text);
}

void CGearPartDlg::FieldToItem(int control, int item) {
    SetParamItemFromText(DialogItemText(*this, control), m_pItems[item]);
}

bool CGearPartDlg::CheckNumberField(int control, int item) {
    return m_pItems[item].kind != kTmParamNumber || CheckNumberItems(*this, &control, 1);
}

// The fields' numbers are judged by the part's own table (gearpartvalues.h), joint limits
// included, as the property grid and a part read back are judged: the first value outside it
// is refused in that value's words, its field getting the focus. `joined` holds what the
// fields' limits depend on beside them (the bevel part's axial form). A field of an item that
// is no number is not judged: the part keeps what it holds.
bool CGearPartDlg::CheckBoundsFields(const BoundedField* fields, int count, const TmParamList* joined) {
    TmParamList values;
    if (joined)
        values = *joined;
    for (int i = 0; i < count; ++i) {
        TmParamItem item = m_pItems[fields[i].item];
        item.name = fields[i].parameter;
        if (item.kind == kTmParamNumber)
            item.SetDouble(ParseDouble(DialogItemText(*this, fields[i].control)));
        values.Add(item);
    }
    // The analysis chosen is the one OK links the part to: its head is judged as that analysis cuts.
    const std::optional<BevelGeomValues> analysis = BevelGeometryOf(m_link.Chosen());
    const auto faults = GearPartValuesOutOfRange(m_kind.type, values, analysis ? &*analysis : nullptr);
    if (faults.empty())
        return true;
    const GearPartValueFault& fault = faults.front();
    const BoundedField* field = nullptr;
    for (int i = 0; i < count && !field; ++i) {
        if (TrmStringW(fields[i].parameter) == fault.value->parameter)
            field = &fields[i];
    }
    // A fault of a value joined to the fields (the form beside the helix) is said all the same.
    const TrmStringW text = field ? DialogItemText(*this, field->control) : TrmStringW();
    UINT textId = 0;
    const TrmStringW message = GearPartFaultText(fault, field ? text.GetString() : nullptr, textId);
    GearMessageBoxText(this, message, MB_OK | MB_ICONERROR, textId);
    if (CWnd* item = field ? GetDlgItem(field->control) : nullptr)
        GotoDlgCtrl(item);
    return false;
}

void CGearPartDlg::SetReadOnly(int control, bool readOnly) {
    SendDlgItemMessage(control, EM_SETREADONLY, readOnly ? TRUE : FALSE);
}

ITmIfaceEB98CA4F* CGearPartDlg::Part() {
    return GearPart(m_partId);
}

void CGearPartDlg::PlaceBuiltTable(INT_PTR result, ITmObject*& table) {
    if (result == IDOK && table) {
        BeginPick();
        ShowWindow(SW_HIDE);
        InsertGearTable(table);
        ShowWindow(SW_SHOW);
        EndPick();
    }
    if (table)
        table->Release();
    table = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The analyses and the sides.

ITmCalculator* CGearPartDlg::ChosenAnalysis() {
    const trmWorkID id = m_link.Chosen();
    return id == trmWorkID::kNull ? nullptr : m_link.Get(id);
}

// The analysis the part is linked to, else "none".
void CGearPartDlg::SelectAnalysis(const trmWorkID& id) {
    const bool found = !(id == trmWorkID::kNull) && m_link.Select(id);
    OnTakeFromAnalysis();
    if (!found)
        AfterNoAnalysis();
}

// Without an analysis the fields are the user's and the side means nothing; with one, the
// checked side (the pinion when none is) fills them.
void CGearPartDlg::OnTakeFromAnalysis() {
    const bool chosen = AnalysisChosen();
    EnableDialogItem(*this, m_kind.pinion, chosen);
    EnableDialogItem(*this, m_kind.gear, chosen);
    if (!chosen) {
        UnlockFields();
        CheckDialogItem(*this, m_kind.pinion, false);
        CheckDialogItem(*this, m_kind.gear, false);
        return;
    }
    if (IsDialogItemChecked(*this, m_kind.gear) && !IsDialogItemChecked(*this, m_kind.pinion))
        return OnGear();
    CheckDialogItem(*this, m_kind.pinion, true);
    OnPinion();
}

void CGearPartDlg::OnPinion() {
    if (ITmCalculator* analysis = ChosenAnalysis()) {
        TakeSide(*analysis, true);
        analysis->Release();
    }
}

void CGearPartDlg::OnGear() {
    if (ITmCalculator* analysis = ChosenAnalysis()) {
        TakeSide(*analysis, false);
        analysis->Release();
    }
}

void CGearPartDlg::RunAnalysisWizard() {
    if (const trmWorkID chosen = m_link.Chosen(); !(chosen == trmWorkID::kNull))
        m_wizardRanOn.push_back(chosen);
    m_link.RunWizard(*this);
    OnTakeFromAnalysis();
}

// ---------------------------------------------------------------------------------------------
// The pitch menu and the commands.

void CGearPartDlg::BuildMenu() {
    m_pMenu = NewStandardMenu("gearpartdlg", __LINE__);
    if (!m_pMenu)
        return;
    InsertSeriesMenu(*m_pMenu, 2, IDS_FIRST_SERIES, kModuleSeries1, static_cast<int>(std::size(kModuleSeries1)),
                     ID_BEVEL_MODULE_FIRST, kSeriesColumn);
    InsertSeriesMenu(*m_pMenu, 3, IDS_SECOND_SERIES, kModuleSeries2, static_cast<int>(std::size(kModuleSeries2)),
                     ID_BEVEL_MODULE_SECOND, kSeriesColumn);
    m_pMenu->InsertMenu(4, MF_BYPOSITION | MF_SEPARATOR);
}

BOOL CGearPartDlg::PreTranslateMessage(MSG* msg) {
    CWnd* pitch = GetDlgItem(m_kind.pitch);
    if (msg->message != WM_RBUTTONDOWN || !m_pMenu || !pitch || msg->hwnd != pitch->m_hWnd)
        return CTrmDialog::PreTranslateMessage(msg);
    m_nMenuCtrl = m_kind.pitch;
    pitch->SetFocus();
    m_pMenu->UpdateItems(pitch);
    m_pMenu->TrackPopupMenu(TPM_LEFTBUTTON, msg->pt.x, msg->pt.y, this);
    return TRUE;
}

// The edit commands of the menu on the pitch, then a module of a series into it.
bool CGearPartDlg::OnMenuCommand(UINT command) {
    if (EditMenuCommand(*this, m_pMenu, command, m_nMenuCtrl))
        return true;
    const bool series = (command >= ID_BEVEL_MODULE_FIRST && command < ID_BEVEL_MODULE_FIRST + std::size(kModuleSeries1)) ||
                        (command >= ID_BEVEL_MODULE_SECOND && command < ID_BEVEL_MODULE_SECOND + std::size(kModuleSeries2));
    if (!series)
        return false;
    TakeSeriesNumber(*this, m_pMenu, command, m_nMenuCtrl);
    return true;
}

BOOL CGearPartDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT command = LOWORD(wParam);
    if (OnMenuCommand(command))
        return TRUE;
    if (m_kind.aids.HelpCommand(*this, command))
        return TRUE;
    if (command == ID_GEAR_WIZARD) {
        RunAnalysisWizard();
        return TRUE;
    }
    if (OnKindCommand(command))
        return TRUE;
    return CTrmDialog::OnCommand(wParam, lParam);
}

BOOL CGearPartDlg::OnHelpInfo(HELPINFO*) {
    return m_kind.aids.ShowHelp(*this);
}

BOOL CGearPartDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return m_kind.aids.ToolTipText(header, result);
}

// ---------------------------------------------------------------------------------------------
// OK, Cancel and closing.

// Whether the value cell's text differs from the item the part brought.
bool CGearPartDlg::ChangedCell(LPCWSTR text, int item) const {
    TrmStringW held;
    ParamItemToText(held, m_pItems[item]);
    return held != TrmStringW(text);
}

// The further parameters' value cells of number items: the first that holds no number, or the
// kind's own parameter typed outside its range, is selected and named: false. A value the
// part holds already stays as it is.
bool CGearPartDlg::CheckListNumbers() {
    int i = m_kind.minItems;
    for (HTREEITEM row = m_list.GetChildItem(TVI_ROOT); row && i < m_nItems - 1; row = m_list.GetNextSiblingItem(row), i += 2) {
        const CString text = m_list.GetItemText(row, kColValue);
        if (m_pItems[i].kind != kTmParamNumber)
            continue;
        const bool number = IsNumberText(text);
        const GearPartValue* own =
            m_pItems[i].name == TrmStringW(m_kind.ownListItem) ? FindGearPartValue(m_kind.type, m_kind.ownListItem) : nullptr;
        TrmStringW message;
        UINT textId = 0;
        if (number && (!own || !ChangedCell(text, i) || !GearPartValueRefused(*own, ParseDouble(text), text, message, textId)))
            continue;
        m_list.SelectItem(row);
        m_list.EnsureVisible(row);
        if (number)
            GearMessageBoxText(this, message, MB_OK | MB_ICONERROR, textId);
        else
            SayNotANumber(this, text);
        return false;
    }
    return true;
}

// The values go back into the items (the names of the further parameters stay), then the part
// follows the chosen analysis. A number field or cell holding no number keeps the dialog open
// and every item as it was.
void CGearPartDlg::OnOK() {
    if (!CheckFields() || !CheckListNumbers())
        return;
    WriteFields();
    WriteSide();
    int i = m_kind.minItems;
    for (HTREEITEM row = m_list.GetChildItem(TVI_ROOT); row && i < m_nItems - 1; row = m_list.GetNextSiblingItem(row), i += 2)
        SetParamItemFromText(m_list.GetItemText(row, kColValue), m_pItems[i]);
    LinkPart();
    SaveLayout();
    CTrmDialog::OnOK();
    TellLinkedPartsOutOfStep(false);
}

// The side is the analysis's: without one the radios are off and mean nothing, so the part
// keeps the side it holds (an untouched OK changes nothing).
void CGearPartDlg::WriteSide() {
    if (!AnalysisChosen())
        return;
    TmParamItem& pinion = m_pItems[m_kind.pinionItem];
    pinion.number = IsDialogItemChecked(*this, m_kind.gear) ? 0.0 : 1.0;
}

// A part taken from an analysis is linked to it whether or not it holds links yet (its
// gearing): a new part's first link is its analysis, which it keeps in the document.
void CGearPartDlg::LinkPart() {
    ITmIfaceEB98CA4F* part = Part();
    if (!part)
        return;
    Relink(*part);
    part->Release();
}

// The part's links hold its gearing (other gear parts) beside its analysis, in the order they
// were made: the analysis is the link that is one. The entry, -1 when none is.
INT CGearPartDlg::AnalysisEntry(ITmIfaceEB98CA4F& part) {
    for (INT entry = 0; entry < part.links.GetSize(); ++entry) {
        if (ITmCalculator* analysis = m_link.Get(part.links.GetAt(entry))) {
            analysis->Release();
            return entry;
        }
    }
    return -1;
}

// The constraints of the old analysis go, and the part is linked to the chosen one (told
// which side it is) or left without one; its gearing links stay as they are.
void CGearPartDlg::Relink(ITmIfaceEB98CA4F& part) {
    const trmWorkID chosen = m_link.Chosen();
    const INT entry = AnalysisEntry(part);
    // A part of no analysis left without one stays as it is.
    if (entry < 0 && chosen == trmWorkID::kNull)
        return;
    const trmWorkID linked = entry < 0 ? trmWorkID::kNull : part.links.GetAt(entry);
    if (entry >= 0)
        part.callFunction(u"RemoveCalcConstraints", 0);
    if (chosen == trmWorkID::kNull) {
        if (entry >= 0)
            part.links.SetAt(entry, trmWorkID::kNull);
    } else {
        if (entry >= 0 && !(linked == chosen))
            part.unlink(linked);
        TmParamItem isGear;
        isGear.name = u"isGear";
        isGear.SetDouble(IsDialogItemChecked(*this, m_kind.pinion) ? 1.0 : 0.0);
        part.setParam(isGear);
        trmWorkIDArray ids;
        ids.Add(chosen);
        part.addLinks(ids, 0, 0);
    }
    part.stateFlags |= kPartRecalculate;
}

void CGearPartDlg::SaveLayout() {
    CloseGearDialog(*this, m_kind.layoutKey);
    SaveGearListLayout(m_kind.layoutKey, m_list.m_hWnd);
}

// Cancel keeps the part's values; an analysis the wizard changed meanwhile stays changed, so
// the parts linked to it, this one and any other, are told what of their values that analysis
// no longer takes. After OK, which gives this part its values, the others are.
void CGearPartDlg::OnCancel() {
    SaveLayout();
    CTrmDialog::OnCancel();
    TellLinkedPartsOutOfStep(true);
}

// The parts linked to an analysis the wizard ran on; this part too when it keeps its values.
void CGearPartDlg::TellLinkedPartsOutOfStep(bool ownKept) {
    if (m_wizardRanOn.empty())
        return;
    ITmIfaceEB98CA4F* part = Part();
    TellPartsOutOfStep(m_wizardRanOn, part, ownKept);
    if (part)
        part->Release();
}

void CGearPartDlg::OnDestroy() {
    CTrmDialog::OnDestroy();
    FreeDialogToolBar(m_pHelpBar);
    FreeDialogToolBar(m_pWizardBar);
    FreeStandardMenu(m_pMenu);
}

int RunGearPartDialog(GearPartMaker make, int* count, TmParamItem** items, const trmWorkID* partId) {
    if (!count || !items || !partId)
        return -1;
    InvolcaResourceScope resources;
    const HWND main = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    CGearPartDlg* dialog = make(*count, *items, *partId, IsWindow(main) ? CWnd::FromHandle(main) : nullptr);
    const INT_PTR result = dialog->DoModal();
    delete dialog;
    return static_cast<int>(result);
}

int TakeGearPartRequests(int* count, TmParamItem** items, const trmWorkID* partId) {
    if (!count || !items || !partId)
        return -1;
    ITmIfaceEB98CA4F* part = GearPart(*partId);
    if (!part)
        return 0;
    TmParamItem request;
    trmWorkID gear;
    if (TakeParameter(*part, u"idToDisconnect", request) && request.kind == kTmParamText &&
        gear.FromString(request.text) && !gear.IsNull())
        part->unlink(gear);
    if (TakeParameter(*part, u"isGear", request) && *count > 0 && *items)
        (*items)[0].SetDouble(request.number);
    part->Release();
    return 0;
}
