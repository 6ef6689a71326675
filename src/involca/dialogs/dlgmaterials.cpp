// The materials list dialog. Each list row holds the lasting key of its table row, so that an
// edit reaches the steel the person sees however the table's rows moved meanwhile (another
// session on the same database adding or deleting rows); a steel deleted elsewhere is refused
// and its row taken off the list.
#include "dlgmaterials.h"

#include <iterator>
#include <new>

#include "dlgmatprop.h"
#include "dlgservices.h"
#include "engine/gearservices.h"
#include "engine/gearmaterialmanager.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "utb/services.h"
#include "win/afxcmn.h"

namespace {

constexpr GearTip kTips[] = {{ID_MAT_NEW, IDS_TIP_NEW_MATERIAL},
                             {ID_MAT_DELETE, IDS_TIP_DELETE_MATERIAL},
                             {ID_MAT_EDIT, IDS_TIP_EDIT},
                             {ID_GEAR_HELP, IDS_TIP_HELP}};

constexpr int kColumnWidth = 80;
constexpr int kCellBorder = 30;
constexpr UINT kFirstHeaderText = 40004;  // Steel sort; the others follow from 40026
constexpr UINT kSecondHeaderText = 40026;
constexpr double kLabelTipVersion = 5.8;

enum MaterialColumn : int {
    kColQuality,
    kColBM,
    kColTT,
    kColH0,
    kColH0U,
    kColHK,
    kColHKU,
    kColSigFlimb,
    kColSF,
    kColSigFSt,
    kColSigT,
    kColYg,
    kColYd,
    kColumnCount
};

struct NumberColumn {
    int column;
    double GearMaterial::*field;
};
constexpr NumberColumn kNumberColumns[] = {
    {kColH0, &GearMaterial::H_0},       {kColHK, &GearMaterial::H_K},     {kColSigFlimb, &GearMaterial::SIG_Flimb},
    {kColSF, &GearMaterial::S_F},       {kColSigFSt, &GearMaterial::SIG_FSt}, {kColSigT, &GearMaterial::SIG_T},
    {kColYg, &GearMaterial::Y_g},       {kColYd, &GearMaterial::Y_d},
};

struct CodeColumn {
    int column;
    INT GearMaterial::*field;
    TrmStringW (*text)(INT code);
    INT (*code)(const TrmStringW& text);
    UINT firstText;
    int count;
};
const CodeColumn kCodeColumns[] = {
    {kColBM, &GearMaterial::BM, HalfProductText, HalfProductCode, kHalfProductTextId, kHalfProductCount},
    {kColTT, &GearMaterial::TT, HeatTreatmentText, HeatTreatmentCode, kHeatTreatmentTextId, kHeatTreatmentCount},
    {kColH0U, &GearMaterial::H_0U, HardnessUnitText, HardnessUnitCode, kHardnessUnitTextId, kHardnessUnitCount},
    {kColHKU, &GearMaterial::H_KU, HardnessUnitText, HardnessUnitCode, kHardnessUnitTextId, kHardnessUnitCount},
};

const CodeColumn* CodeColumnOf(int column) {
    for (const CodeColumn& each : kCodeColumns) {
        if (each.column == column)
            return &each;
    }
    return nullptr;
}

const NumberColumn* NumberColumnOf(int column) {
    for (const NumberColumn& each : kNumberColumns) {
        if (each.column == column)
            return &each;
    }
    return nullptr;
}

UINT HeaderText(int column) {
    return column == kColQuality ? kFirstHeaderText : kSecondHeaderText + static_cast<UINT>(column) - 1;
}

// A choice cell takes only its choices: another text is named with the choices, and the cell
// keeps the value stored.
bool CheckChoice(CWnd* owner, const CodeColumn& code, LPCWSTR text) {
    if (code.code(TrmStringW(text)) >= 0)
        return true;
    TrmStringW choices;
    for (int value = 0; value < code.count; ++value) {
        if (value > 0)
            choices += u", ";
        choices += LoadResourceText(code.firstText + static_cast<UINT>(value));
    }
    TrmStringW message;
    message.Format(LoadResourceText(IDS_NOT_A_CHOICE), LoadResourceText(HeaderText(code.column)).GetString(),
                   text ? text : u"", choices.GetString());
    GearMessageBoxText(owner, message, MB_OK | MB_ICONERROR, IDS_NOT_A_CHOICE);
    return false;
}

// The one field of a column set from its text; a code keeps its value when no text equals it.
void SetField(GearMaterial& material, int column, LPCWSTR text) {
    if (column == kColQuality) {
        material.Quality = text;
    } else if (const CodeColumn* code = CodeColumnOf(column)) {
        const INT value = code->code(TrmStringW(text));
        if (value >= 0)
            material.*code->field = value;
    } else if (const NumberColumn* number = NumberColumnOf(column)) {
        material.*number->field = ParseDouble(text);
    }
}

// The fields the person changed from BEFORE to EDITED go onto the steel as STORED now: what
// another session corrected meanwhile in the others stays.
void TakeChangedFields(GearMaterial& stored, const GearMaterial& before, const GearMaterial& edited) {
    if (edited.Quality != before.Quality)
        stored.Quality = edited.Quality;
    if (edited.Comment != before.Comment)
        stored.Comment = edited.Comment;
    for (const CodeColumn& code : kCodeColumns) {
        if (edited.*code.field != before.*code.field)
            stored.*code.field = edited.*code.field;
    }
    for (const NumberColumn& number : kNumberColumns) {
        if (edited.*number.field != before.*number.field)
            stored.*number.field = edited.*number.field;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgMaterials, CDialog)
    ON_COMMAND(ID_MAT_EDIT, OnEditMaterial)
    ON_COMMAND(ID_MAT_NEW, OnNewMaterial)
    ON_COMMAND(ID_MAT_DELETE, OnDeleteMaterial)
    ON_COMMAND(ID_GEAR_HELP, OnHelp)
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
    ON_NOTIFY(VXTLN_ENDEDIT, IDC_MAT_LIST, OnEndEdit)
    ON_NOTIFY(VXTLN_GETCHOICES, IDC_MAT_LIST, OnGetChoices)
    ON_NOTIFY(VXTLN_SELCHANGED, IDC_MAT_LIST, OnSelChanged)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgMaterials::CdlgMaterials(ITmGearMaterialManager* manager, INT& index, CWnd* parent)
    : CDialog(IDD_MATERIALS, parent), m_pManager(manager), m_index(index) {}

CdlgMaterials::~CdlgMaterials() = default;

void CdlgMaterials::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_MAT_LIST, m_list);
}

BOOL CdlgMaterials::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_MATERIALS_TITLE));
    EnableToolTips(TRUE);
    m_pHelpBar = NewDialogToolBar(*this, IDC_MAT_HELPBAR, 0, ID_GEAR_HELP, "dlgmaterials", __LINE__);
    const int images[] = {8, 9, 0, 6};
    const UINT commands[] = {ID_MAT_NEW, ID_MAT_DELETE, 0, ID_MAT_EDIT};
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), "dlgmaterials", __LINE__, 0);
    if (memory) {
        m_pMaterialBar = new (memory) CToolBar();
        if (!CreateDialogToolBar(*m_pMaterialBar, *this, IDC_MAT_TOOLBAR, 4, images, commands))
            FreeDialogToolBar(m_pMaterialBar);
    }
    InsertColumns();
    OpenGearDialog(*this, u"Materials", IDD_MATERIALS);
    RestoreGearListLayout(u"Materials", m_list.m_hWnd);
    FillRows();
    HTREEITEM preselected = m_list.GetItemByIndex(m_index);
    if (m_index >= 0 && preselected) {
        m_list.SelectItem(preselected);
        m_list.EnsureVisible(preselected);
    }
    UpdateOkButton();
    return TRUE;
}

void CdlgMaterials::InsertColumns() {
    for (int column = 0; column < kColumnCount; ++column) {
        m_list.InsertColumn(column, LoadResourceText(HeaderText(column)), LVCFMT_LEFT, kColumnWidth);
        const bool choice = CodeColumnOf(column) != nullptr;
        m_list.SetColumnEditKind(column, choice ? VXTL_EDIT_CHOICE : VXTL_EDIT_TEXT);
        m_list.SetColumnBorder(column, kCellBorder);
    }
    m_list.SetSelectionType(1, GetSysColor(COLOR_HIGHLIGHT));
    if (TrmGetFileVersion(u"comctl32.dll") >= kLabelTipVersion)
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP);
}

void CdlgMaterials::FillRows() {
    const INT count = m_pManager->GetCount();
    for (INT row = 0; row < count; ++row) {
        GearMaterial material;
        m_pManager->GetRecord(material, row);
        InsertRecord(row, material);
    }
}

void CdlgMaterials::InsertRecord(INT row, const GearMaterial& material) {
    HTREEITEM item = m_list.InsertItem();
    m_list.SetItemData(item, static_cast<DWORD_PTR>(GearMaterialRowKey(m_pManager, row)));
    ShowRecord(item, material);
}

// The table row of the steel the list row shows; -1 once that steel is gone: the person is
// told and the list row goes. A database that could not be read has told the person why, and
// the steel may be there still: its row stays.
int CdlgMaterials::TableRow(HTREEITEM item) {
    if (!item)
        return -1;
    const auto key = static_cast<LONGLONG>(m_list.GetItemData(item));
    const INT row = key ? GearMaterialKeyRow(m_pManager, key) : -1;
    if (row >= 0)
        return row;
    if (row == kGearRowUnread)
        return -1;
    GearMessageBox(this, IDS_STEEL_GONE, MB_OK | MB_ICONWARNING);
    m_list.DeleteItem(item);
    UpdateOkButton();
    return -1;
}

void CdlgMaterials::ShowRecord(HTREEITEM item, const GearMaterial& material) {
    m_list.SetItemText(item, kColQuality, material.Quality);
    for (const CodeColumn& code : kCodeColumns)
        m_list.SetItemText(item, code.column, code.text(material.*code.field));
    for (const NumberColumn& number : kNumberColumns)
        m_list.SetItemText(item, number.column, FormatDouble(material.*number.field));
}

int CdlgMaterials::SelectedRow() const {
    HTREEITEM item = m_list.GetSelectedItem();
    return item ? m_list.GetItemIndex(item) : -1;
}

int CdlgMaterials::SelectedTableRow() {
    return TableRow(m_list.GetSelectedItem());
}

// Without a chosen row there is nothing to hand back: OK waits for one.
void CdlgMaterials::UpdateOkButton() {
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(SelectedRow() >= 0);
}

void CdlgMaterials::OnSelChanged(NMHDR*, LRESULT* result) {
    UpdateOkButton();
    *result = 0;
}

// The steel is found again by its key after the dialog, which another session may have
// outlasted by moving or deleting rows, or by correcting the steel: only the fields changed
// here are written over its stored values.
void CdlgMaterials::OnEditMaterial() {
    HTREEITEM item = m_list.GetSelectedItem();
    const int row = TableRow(item);
    GearMaterial before;
    if (row < 0 || FAILED(m_pManager->GetRecord(before, row)))
        return;
    GearMaterial material = before;
    CdlgMatProp* dialog = new CdlgMatProp(&material, this);
    if (!dialog)
        return;
    const INT_PTR result = dialog->DoModal();
    delete dialog;
    if (result != IDOK)
        return;
    const int now = TableRow(item);
    GearMaterial stored;
    if (now < 0 || FAILED(m_pManager->GetRecord(stored, now)))
        return;
    TakeChangedFields(stored, before, material);
    if (SUCCEEDED(m_pManager->SetRecord(stored, now)))
        ShowRecord(item, stored);
}

// A new steel starts from the selected one; when that one is gone meanwhile the person has
// been told and no blank steel is offered in its place.
void CdlgMaterials::OnNewMaterial() {
    GearMaterial material;
    const bool fromSelected = m_list.GetSelectedItem() != nullptr;
    const int row = fromSelected ? SelectedTableRow() : -1;
    if (fromSelected && row < 0)
        return;
    if (row >= 0)
        m_pManager->GetRecord(material, row);
    CdlgMatProp* dialog = new CdlgMatProp(&material, this);
    if (!dialog)
        return;
    const INT_PTR result = dialog->DoModal();
    delete dialog;
    INT added = -1;
    if (result != IDOK || FAILED(m_pManager->AppendRecord(material, added)))
        return;
    InsertRecord(added, material);
}

// The steel is looked for once the person agreed: the row it holds then is the one deleted.
// The list row goes only with the table row.
void CdlgMaterials::OnDeleteMaterial() {
    HTREEITEM item = m_list.GetSelectedItem();
    if (!item)
        return;
    if (GearMessageBox(this, IDS_DELETE_MATERIAL, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    const int row = TableRow(item);
    if (row >= 0 && SUCCEEDED(m_pManager->DeleteRecord(row)))
        m_list.DeleteItem(item);
    UpdateOkButton();
}

// A number cell refuses a text that is no number or a value out of its range, a choice cell a
// text that is none of its choices, the steel sort an empty name: the person is told, and the
// cell and the record keep their value. A change the table does not store (a database that
// cannot be written, which tells the person itself) leaves the cell as it was too.
LRESULT CdlgMaterials::ApplyCellEdit(HTREEITEM item, int column, LPCWSTR text) {
    if (!item || m_list.GetItemIndex(item) < 0)
        return 1;
    const NumberColumn* number = NumberColumnOf(column);
    if (number && !IsNumberText(text)) {
        SayNotANumber(this, text);
        return 1;
    }
    if ((number && !CheckMaterialValue(this, number->field, text)) || (column == kColQuality && !CheckSteelName(this, text)))
        return 1;
    if (const CodeColumn* code = CodeColumnOf(column); code && !CheckChoice(this, *code, text))
        return 1;
    const int row = TableRow(item);
    if (row < 0)
        return 1;
    GearMaterial material;
    if (FAILED(m_pManager->GetRecord(material, row)))
        return 1;
    SetField(material, column, text);
    if (!CheckHardness(this, material))
        return 1;
    if (FAILED(m_pManager->SetRecord(material, row)))
        return 1;
    // The row shows the steel as stored: "4,8e1" as 48, and the other cells with what another
    // session corrected since the list was filled.
    ShowRecord(item, material);
    return 0;
}

LRESULT CdlgMaterials::FillCellChoices(int column, HWND editor) {
    if (const CodeColumn* code = CodeColumnOf(column)) {
        for (int value = 0; value < code->count; ++value)
            SendMessageW(editor, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(LoadResourceText(code->firstText + static_cast<UINT>(value)).GetString()));
    }
    return 1;
}

void CdlgMaterials::OnEndEdit(NMHDR* header, LRESULT* result) {
    const auto* edit = reinterpret_cast<const NMVXTREELIST*>(header);
    *result = ApplyCellEdit(edit->hItem, edit->iColumn, edit->pszText);
}

void CdlgMaterials::OnGetChoices(NMHDR* header, LRESULT* result) {
    const auto* edit = reinterpret_cast<const NMVXTREELIST*>(header);
    *result = FillCellChoices(edit->iColumn, edit->hwndEditor);
}

void CdlgMaterials::OnOK() {
    const int row = SelectedTableRow();
    if (row < 0)
        return;
    m_index = row;
    SaveLayout();
    EndDialog(IDOK);
}

void CdlgMaterials::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgMaterials::SaveLayout() {
    if (gpTmContext)
        SaveGearListLayout(u"Materials", m_list.m_hWnd);
    CloseGearDialog(*this, u"Materials");
}

void CdlgMaterials::OnHelp() {
    ShowGearHelp(u"TRM_HELP_GEARS_MATERIALS", this);
}

BOOL CdlgMaterials::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

void CdlgMaterials::OnDestroy() {
    FreeDialogToolBar(m_pMaterialBar);
    FreeDialogToolBar(m_pHelpBar);
    CDialog::OnDestroy();
}

BOOL CdlgMaterials::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}
