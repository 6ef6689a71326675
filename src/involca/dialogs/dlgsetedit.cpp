// The parameter set editor. A row stands for one parameter and, when it has one, its partner:
// the working id list holds both, the row only the first.
#include "dlgsetedit.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "dlgservices.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "utb/services.h"

namespace {

// Starting width in pixels of the single column; OnSize later fits the left list's column to its
// window.
constexpr int kColumnWidth = 243;
// Index into m_sets of the set shown on the left at opening. OnInitDialog reads that element
// directly, so the caller must pass at least one set.
constexpr int kBaseSet = 0;
// The LVS_EX_LABELTIP style exists from comctl32 5.80 on; SetUpList compares the loaded version
// with this number.
constexpr double kLabelTipVersion = 5.8;
constexpr int kMoveButtonWidth = 40;
constexpr COLORREF kButtonMask = RGB(0xC0, 0xC0, 0xC0);

// The move buttons' texts are addressed by offset, so their six string ids must stay consecutive
// from IDS_TIP_ADD_ALL, the last being + 5.
constexpr GearTip kTips[] = {
    {ID_SE_ADD_ALL, IDS_TIP_ADD_ALL},           {ID_SE_ADD, IDS_TIP_ADD_ALL + 1},
    {ID_SE_REMOVE, IDS_TIP_ADD_ALL + 2},        {ID_SE_REMOVE_ALL, IDS_TIP_ADD_ALL + 3},
    {ID_SE_UP, IDS_TIP_ADD_ALL + 4},            {ID_SE_DOWN, IDS_TIP_ADD_ALL + 5},
    {ID_GEAR_HELP, IDS_TIP_HELP},
};

// The search starts after the row it is given, so -1 begins at the top and the rows come back in
// ascending order. OnRemoveSelected relies on that order.
std::vector<int> SelectedRows(CListCtrl& list) {
    std::vector<int> rows;
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// Takes out one occurrence at most; an id that is not in the list changes nothing.
void RemoveFirst(std::vector<INT>& ids, INT id) {
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found != ids.end())
        ids.erase(found);
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgSetEdit, CDialog)
    ON_COMMAND(ID_GEAR_HELP, OnHelp)
    ON_COMMAND(ID_SE_ADD_ALL, OnAddAll)
    ON_COMMAND(ID_SE_ADD, OnAddSelected)
    ON_COMMAND(ID_SE_REMOVE, OnRemoveSelected)
    ON_COMMAND(ID_SE_REMOVE_ALL, OnRemoveAll)
    ON_COMMAND(ID_SE_UP, OnMoveUp)
    ON_COMMAND(ID_SE_DOWN, OnMoveDown)
    ON_CBN_SELCHANGE(IDC_SE_SOURCE, OnSourceSetChange)
    ON_NOTIFY(NM_DBLCLK, IDC_SE_LEFT, OnLeftDblClk)
    ON_NOTIFY(NM_DBLCLK, IDC_SE_RIGHT, OnRightDblClk)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_WM_HELPINFO()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CdlgSetEdit::CdlgSetEdit(const std::vector<ParamSet>& sets, ITmGearCalculator* calculator, TrmStringW& name,
                         std::vector<INT>& ids, CImageList* symbols, CWnd* parent)
    : CDialog(IDD_SET_EDIT, parent), m_sets(sets), m_pCalc(calculator), m_name(name), m_ids(ids), m_working(ids) {
    // The dialog works on its own copy of the image list, so destroying m_imgSymbols leaves the
    // caller's list alone.
    if (symbols && symbols->GetSafeHandle())
        m_imgSymbols.Attach(ImageList_Duplicate(symbols->GetSafeHandle()));
}

CdlgSetEdit::~CdlgSetEdit() = default;

void CdlgSetEdit::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_SE_LEFT, m_left);
    DDX_Control(dx, IDC_SE_RIGHT, m_right);
}

BOOL CdlgSetEdit::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_left and m_right; neither list may be
    // touched before it.
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_SET_EDIT_TITLE));
    OpenGearDialog(*this, u"SetEdit", IDD_SET_EDIT);
    EnableToolTips(TRUE);
    CreateToolBars();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SE_SOURCE));
    for (size_t set = 0; set < m_sets.size(); ++set) {
        // Sets can be skipped here, so a combo position is not a set index. The index travels as
        // item data, and OnSourceSetChange reads it back.
        if (m_sets[set].name.Compare(m_name) != 1)
            combo->SetItemData(combo->AddString(m_sets[set].name), set);
    }
    FitComboListToItems(*this, IDC_SE_SOURCE);
    // The base set is looked up by its data for the same reason. SetCurSel sends no change
    // notification, so the left list is filled explicitly below.
    for (int entry = 0; entry < combo->GetCount(); ++entry) {
        if (combo->GetItemData(entry) == kBaseSet)
            combo->SetCurSel(entry);
    }
    SetUpList(m_left);
    SetUpList(m_right);
    FillList(m_left, m_sets[kBaseSet].ids);
    FillList(m_right, m_working);
    SetDlgItemText(IDC_SE_NAME, m_name);
    return TRUE;
}

void CdlgSetEdit::CreateToolBars() {
    m_pHelpBar = NewDialogToolBar(*this, IDC_SE_HELPBAR, 0, ID_GEAR_HELP, "dlgsetedit", __LINE__);
    // Without the button pictures there is no move bar and m_pMoveBar stays null; double clicks
    // still carry rows across.
    if (!m_imgButtons.Create(IDB_MOVE_BUTTONS, kMoveButtonWidth, 1, kButtonMask))
        return;
    // Every button but the fourth ends a row, so the bar stands upright.
    const int images[] = {0, 1, 2, 3, 0, 4, 5};
    // The three arrays run in parallel, and the 7 passed below must match their length. Command 0
    // is the separator between the add and remove group and the two order buttons; its image 0 is
    // only a filler.
    const UINT commands[] = {ID_SE_ADD_ALL, ID_SE_ADD, ID_SE_REMOVE, ID_SE_REMOVE_ALL, 0, ID_SE_UP, ID_SE_DOWN};
    const UINT wrapped[] = {TBBS_WRAPPED, TBBS_WRAPPED, TBBS_WRAPPED, 0, TBBS_WRAPPED, TBBS_WRAPPED, TBBS_WRAPPED};
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), "dlgsetedit", __LINE__, 0);
    if (!memory)
        return;
    // Constructed in memory from GetTrmMem, so it must go back through FreeDialogToolBar, not
    // through a plain delete.
    m_pMoveBar = new (memory) CToolBar();
    if (!CreateDialogToolBar(*m_pMoveBar, *this, IDC_SE_MOVEBAR, 7, images, commands, wrapped, &m_imgButtons))
        FreeDialogToolBar(m_pMoveBar);
}

void CdlgSetEdit::SetUpList(CListCtrl& list) {
    list.InsertColumn(0, u"", LVCFMT_LEFT, kColumnWidth);
    if (m_imgSymbols.GetSafeHandle())
        list.SetImageList(&m_imgSymbols, LVSIL_SMALL);
    if (TrmGetFileVersion(u"comctl32.dll") >= kLabelTipVersion)
        list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_LABELTIP);
}

// Returns an index that is valid for the copied list, or 0 when the calculator has no symbol or
// its index lies outside. With 30 images 29 is kept and 30 becomes 0; with no list each id gets 0.
int CdlgSetEdit::SymbolOf(INT id) {
    INT image = 0;
    const int images = m_imgSymbols.GetSafeHandle() ? m_imgSymbols.GetImageCount() : 0;
    if (!m_pCalc->GetSymbolImage(image, id) || image < 0 || image >= images)
        return 0;
    return image;
}

void CdlgSetEdit::FillList(CListCtrl& list, const std::vector<INT>& ids) {
    list.DeleteAllItems();
    // Holds the ids already covered by a row, partners included. If 7 and 8 are partners, the ids
    // 7, 8, 9 give the rows 7 and 9; whichever partner comes first gets the row.
    std::vector<INT> shown;
    for (INT id : ids) {
        if (std::find(shown.begin(), shown.end(), id) != shown.end())
            continue;
        TrmStringW text;
        m_pCalc->GetParamDescription(text, id);
        const int row = list.InsertItem(list.GetItemCount(), text, SymbolOf(id));
        list.SetItemData(row, static_cast<DWORD_PTR>(id));
        shown.push_back(id);
        INT partner = 0;
        if (m_pCalc->GetPairId(id, partner) && partner)
            shown.push_back(partner);
    }
}

bool CdlgSetEdit::InWorkingList(INT id) const {
    return std::find(m_working.begin(), m_working.end(), id) != m_working.end();
}

// Keeps the right list and m_working in step: one row, but both ids of a pair. It does not look
// for duplicates, so the caller must test the id first.
void CdlgSetEdit::AppendRow(INT id, const CString& text) {
    const int row = m_right.InsertItem(m_right.GetItemCount(), text.GetString(), SymbolOf(id));
    m_right.SetItemData(row, static_cast<DWORD_PTR>(id));
    m_working.push_back(id);
    INT partner = 0;
    if (m_pCalc->GetPairId(id, partner) && partner)
        m_working.push_back(partner);
}

void CdlgSetEdit::AddRows(bool selectedOnly) {
    std::vector<int> rows = SelectedRows(m_left);
    if (!selectedOnly) {
        rows.clear();
        for (int row = 0; row < m_left.GetItemCount(); ++row)
            rows.push_back(row);
    }
    for (int row : rows) {
        const INT id = static_cast<INT>(m_left.GetItemData(row));
        // m_working also holds partners, so a left row is skipped when its parameter is already
        // present as the second half of a pair.
        if (!InWorkingList(id))
            AppendRow(id, m_left.GetItemText(row, 0));
    }
}

void CdlgSetEdit::OnAddAll() {
    AddRows(false);
}

void CdlgSetEdit::OnAddSelected() {
    AddRows(true);
}

void CdlgSetEdit::OnRemoveSelected() {
    const std::vector<int> rows = SelectedRows(m_right);
    // The ids are read while the row numbers still hold; the rows themselves are deleted only
    // afterwards.
    for (int row : rows) {
        const INT id = static_cast<INT>(m_right.GetItemData(row));
        RemoveFirst(m_working, id);
        INT partner = 0;
        if (m_pCalc->GetPairId(id, partner) && partner)
            RemoveFirst(m_working, partner);
    }
    // Deleting from the back keeps the remaining numbers valid. With rows 1 and 3 selected,
    // deleting 1 first would turn row 3 into row 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        m_right.DeleteItem(*row);
}

void CdlgSetEdit::OnRemoveAll() {
    m_right.DeleteAllItems();
    m_working.clear();
}

// One selected row moves one place; the working list is rebuilt from the rows on OK.
void CdlgSetEdit::MoveSelected(int step) {
    const std::vector<int> rows = SelectedRows(m_right);
    // No selection or several selected rows leave the order as it is.
    if (rows.size() != 1)
        return;
    const int from = rows.front();
    const int to = from + step;
    if (to < 0 || to >= m_right.GetItemCount())
        return;
    const INT id = static_cast<INT>(m_right.GetItemData(from));
    const CString text = m_right.GetItemText(from, 0);
    // Deleting first makes the same target index right in both directions: in A B C, moving B down
    // leaves A C, and inserting at 2 gives A C B.
    m_right.DeleteItem(from);
    const int row = m_right.InsertItem(to, text.GetString(), SymbolOf(id));
    m_right.SetItemData(row, static_cast<DWORD_PTR>(id));
    // The inserted row is a new item, so it is selected again; repeated presses then keep moving
    // the same parameter.
    m_right.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CdlgSetEdit::OnMoveUp() {
    MoveSelected(-1);
}

void CdlgSetEdit::OnMoveDown() {
    MoveSelected(1);
}

// Only the left list changes; what has been gathered on the right stays across source sets.
void CdlgSetEdit::OnSourceSetChange() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SE_SOURCE));
    const int entry = combo->GetCurSel();
    if (entry == CB_ERR)
        return;
    const size_t set = combo->GetItemData(entry);
    if (set < m_sets.size())
        FillList(m_left, m_sets[set].ids);
}

void CdlgSetEdit::OnLeftDblClk(NMHDR*, LRESULT* result) {
    OnAddSelected();
    *result = 0;
}

void CdlgSetEdit::OnRightDblClk(NMHDR*, LRESULT* result) {
    OnRemoveSelected();
    *result = 0;
}

void CdlgSetEdit::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive before the controls exist or m_left is attached.
    if (!GetDlgItem(IDOK) || !m_left.m_hWnd)
        return;
    CRect client;
    m_left.GetClientRect(&client);
    // A client width of 263 gives a column of 243.
    m_left.SetColumnWidth(0, client.Width() - 20);
}

// Whether another set than the one edited has the name, capitals aside.
bool CdlgSetEdit::NameTaken(const TrmStringW& name) const {
    for (const ParamSet& set : m_sets) {
        // m_name still holds the name from the opening here, because OnOK writes it only after
        // this check.
        if (set.name.Compare(m_name) != 1 && SameSetName(set.name, name))
            return true;
    }
    return false;
}

// A name the stored form would cut or lose is refused as well as one that is taken.
void CdlgSetEdit::OnOK() {
    // Both refusals return before anything is written, so the dialog stays open and the caller's
    // data is unchanged.
    const TrmStringW name = DialogItemText(*this, IDC_SE_NAME);
    if (!IsStorableSetName(name)) {
        GearMessageBox(this, IDS_BAD_SET_NAME, MB_OK | MB_ICONERROR);
        return;
    }
    if (NameTaken(name)) {
        GearMessageBox(this, IDS_SET_NAME_EXISTS, MB_OK | MB_ICONERROR);
        return;
    }
    m_name = name;
    // The ids are taken from the rows, not from m_working, so the order set by MoveSelected
    // counts. Each partner is put directly behind its row's id: rows 7 and 9 with partner 8 give
    // 7, 8, 9.
    m_ids.clear();
    for (int row = 0; row < m_right.GetItemCount(); ++row) {
        const INT id = static_cast<INT>(m_right.GetItemData(row));
        m_ids.push_back(id);
        INT partner = 0;
        if (m_pCalc->GetPairId(id, partner) && partner)
            m_ids.push_back(partner);
    }
    SaveLayout();
    EndDialog(IDOK);
}

// Edits went only into the list and m_working, so the caller's name and ids need no restoring.
void CdlgSetEdit::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgSetEdit::SaveLayout() {
    // The key must be the one OnInitDialog passes to OpenGearDialog.
    CloseGearDialog(*this, u"SetEdit");
}

void CdlgSetEdit::OnHelp() {
    ShowGearHelp(u"TRM_HELP_GEARS_SETEDIT", this);
}

BOOL CdlgSetEdit::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

BOOL CdlgSetEdit::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}

void CdlgSetEdit::OnDestroy() {
    FreeDialogToolBar(m_pMoveBar);
    FreeDialogToolBar(m_pHelpBar);
    CDialog::OnDestroy();
}
