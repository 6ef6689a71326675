// The results dialog. Sections: construction and opening; the set combo and the list; the
// commands (sets, recalculation, report, help); closing.
#include "dlggearsresult.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "dlgeditparam.h"
#include "dlgservices.h"
#include "dlgsetedit.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/stream.h"
#include "utb/services.h"
#include "win/afxcmn.h"

namespace {

// Shows a gear calculator's results row by row and lets the user choose through named parameter
// sets which rows appear. OnInitDialog puts the set of all results at index 0 of m_sets and the
// stored sets behind it. The combo keeps a set's index as item data, and choosing an entry refills
// the list from that set's ids. A list row keeps its parameter id, so that its values can be
// fetched again after a recalculation. Set changes stay in memory until OnOK or OnBack saves them,
// while the analysis name and recalculated values go into the calculator at once.
constexpr UINT kSymbolStrips[] = {IDB_SYMBOLS_0, IDB_SYMBOLS_1, IDB_SYMBOLS_2, IDB_SYMBOLS_3,
                                  IDB_SYMBOLS_4, IDB_SYMBOLS_5, IDB_SYMBOLS_6};
constexpr int kSymbolWidth = 50;
constexpr COLORREF kSymbolMask = RGB(0xFF, 0xFF, 0xFF);
constexpr int kCellBorder = 30;
constexpr double kLabelTipVersion = 5.8;
// The index in m_sets of the set with all results. Editing and deleting refuse this index, so it
// stays 0 whatever happens to the other sets.
constexpr int kBaseSet = 0;

// The values double as insertion positions in InsertColumns, so both must keep the same order.
enum ResultColumn : int { kColHidden, kColName, kColFirst, kColSecond };

constexpr GearTip kTips[] = {
    {ID_SET_EDIT, IDS_TIP_EDIT},        {ID_SET_NEW, IDS_TIP_CREATE},   {ID_SET_DELETE, IDS_TIP_DELETE},
    {ID_RECALCULATE, IDS_TIP_RECALCULATE}, {ID_GEAR_REPORT, IDS_TIP_REPORT}, {ID_GEAR_HELP, IDS_TIP_HELP},
};

CComboBox* SetCombo(CWnd& dialog) {
    return static_cast<CComboBox*>(dialog.GetDlgItem(IDC_RES_SETS));
}

}  // namespace

// The tooltip range covers every 16-bit control id, so one handler serves both toolbars; the text
// is then looked up by command in kTips.
BEGIN_MESSAGE_MAP(CdlgGearsResult, CDialog)
    ON_COMMAND(ID_GEAR_HELP, OnHelp)
    ON_COMMAND(ID_GEAR_REPORT, OnReport)
    ON_COMMAND(ID_SET_NEW, OnNewSet)
    ON_COMMAND(ID_SET_EDIT, OnEditSet)
    ON_COMMAND(ID_SET_DELETE, OnDeleteSet)
    ON_COMMAND(ID_RECALCULATE, OnRecalculate)
    ON_BN_CLICKED(IDC_RES_BACK, OnBack)
    ON_CBN_SELCHANGE(IDC_RES_SETS, OnSetSelChange)
    ON_EN_KILLFOCUS(IDC_RES_NAME, OnNameKillFocus)
    ON_NOTIFY(NM_DBLCLK, IDC_RES_LIST, OnListDblClk)
    ON_NOTIFY(VXTLN_SELCHANGED, IDC_RES_LIST, OnListSelChanged)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CdlgGearsResult::CdlgGearsResult(ITmGearCalculator* calculator, CWnd* parent)
    : CDialog(IDD_GEARS_RESULT, parent), m_pCalc(calculator) {}

CdlgGearsResult::~CdlgGearsResult() = default;

// Runs inside CDialog::OnInitDialog, which attaches m_list to its window; nothing may use m_list
// before that call returns.
void CdlgGearsResult::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_RES_LIST, m_list);
}

// The order matters: the base call attaches the list, the columns must exist before the saved
// layout is restored, and the symbol images must be loaded before the first fill, because
// FillParamList checks image numbers against their count.
BOOL CdlgGearsResult::OnInitDialog() {
    CDialog::OnInitDialog();
    TRMVariant type;
    m_pCalc->GetParam(type, kParamStringType);
    TrmStringW caption;
    caption.Format(LoadResourceText(IDS_RESULT_TITLE), type.ToText().GetString());
    SetWindowText(caption);
    InsertColumns();
    OpenGearDialog(*this, u"Result", IDD_GEARS_RESULT);
    RestoreGearListLayout(u"Result", m_list.m_hWnd);
    EnableToolTips(TRUE);
    CreateToolBars();
    TRMVariant name;
    m_pCalc->GetParam(name, kParamName);
    SetDlgItemText(IDC_RES_NAME, name.ToText());
    BuildSymbolImages();

    ParamSet base;
    base.name = LoadResourceText(IDS_ALL_PARAMETERS);
    TrmArray<INT> ids;
    m_pCalc->GetParamIds(ids, kGearParamsResults);
    for (INT i = 0; i < ids.GetSize(); ++i)
        base.ids.push_back(ids.GetAt(i));
    // Pushed before the stored sets are loaded, which gives it index kBaseSet.
    m_sets.push_back(base);
    TrmStringW active;
    LoadParamSets(*m_pCalc->getClassID(), m_sets, active);
    // Copied without the base set, so m_setsRead[0] matches m_sets[1] at opening. SaveSets
    // compares against this copy, so it must be taken before the user can change a set.
    m_setsRead.assign(m_sets.begin() + 1, m_sets.end());
    FillSetCombo(active);
    // Selecting a combo entry from code sends no CBN_SELCHANGE, so the list has to be filled by a
    // direct call.
    OnSetSelChange();
    // No row has been chosen yet; OnListSelChanged enables the button once a suitable one is.
    if (m_pSetBar)
        m_pSetBar->EnableButton(ID_RECALCULATE, FALSE);
    return TRUE;
}

void CdlgGearsResult::InsertColumns() {
    m_list.InsertColumn(kColHidden, u"", LVCFMT_LEFT, 0);
    m_list.InsertColumn(kColName, LoadResourceText(IDS_COL_PARAMETER), LVCFMT_LEFT, 400);
    m_list.InsertColumn(kColFirst, LoadResourceText(IDS_COL_PINION), LVCFMT_LEFT, 85);
    m_list.InsertColumn(kColSecond, LoadResourceText(IDS_COL_GEAR), LVCFMT_LEFT, 85);
    for (int column = kColName; column <= kColSecond; ++column)
        m_list.SetColumnBorder(column, kCellBorder);
    m_list.EnableDlgKey(VK_ESCAPE, VK_RETURN);
    m_list.SetSelectionType(1, GetSysColor(COLOR_HIGHLIGHT));
    // LVS_EX_LABELTIP, which shows the full text of a cut-off label, needs common controls 5.80 or
    // later.
    if (TrmGetFileVersion(u"comctl32.dll") >= kLabelTipVersion)
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP);
}

void CdlgGearsResult::CreateToolBars() {
    // Entries at the same position in the two arrays belong together, and the 7 passed below is
    // the length of both. All three must change together when a button is added.
    const int images[] = {6, 3, 7, 0, 10, 0, 1};
    const UINT commands[] = {ID_SET_EDIT, ID_SET_NEW, ID_SET_DELETE, 0, ID_RECALCULATE, 0, ID_GEAR_REPORT};
    // The memory comes from the platform allocator and the toolbar is constructed in place. When
    // it cannot be had, the dialog runs without this bar, which is why users of m_pSetBar test it
    // for null.
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), "dlggearsresult", __LINE__, 0);
    if (memory) {
        m_pSetBar = new (memory) CToolBar();
        if (!CreateDialogToolBar(*m_pSetBar, *this, IDC_RES_SETBAR, 7, images, commands))
            FreeDialogToolBar(m_pSetBar);
    }
    m_pHelpBar = NewDialogToolBar(*this, IDC_RES_HELPBAR, 0, ID_GEAR_HELP, "dlggearsresult", __LINE__);
}

// The strips are appended to one image list, cut into cells kSymbolWidth wide, so image numbers
// run on from one strip to the next and the order of kSymbolStrips matters. If the first strip
// fails, no list is set and FillParamList gives image 0 to every row.
void CdlgGearsResult::BuildSymbolImages() {
    if (!m_imgSymbols.Create(kSymbolStrips[0], kSymbolWidth, 40, kSymbolMask))
        return;
    for (size_t i = 1; i < std::size(kSymbolStrips); ++i) {
        CBitmap strip;
        if (strip.LoadBitmap(kSymbolStrips[i]))
            m_imgSymbols.Add(&strip, kSymbolMask);
    }
    m_list.SetImageList(m_imgSymbols.GetSafeHandle(), LVSIL_SMALL);
}

// ---------------------------------------------------------------------------------------------
// The set combo and the list.

void CdlgGearsResult::FillSetCombo(const TrmStringW& active) {
    CComboBox* combo = SetCombo(*this);
    combo->ResetContent();
    int chosen = kBaseSet;
    for (size_t set = 0; set < m_sets.size(); ++set) {
        // AddString returns the position where the text landed, which need not equal the set's
        // index, so the index is stored as item data and read back from there.
        combo->SetItemData(combo->AddString(m_sets[set].name), set);
        if (set != kBaseSet && chosen == kBaseSet && m_sets[set].name.Compare(active) == 1)
            chosen = static_cast<int>(set);
    }
    FitComboListToItems(*this, IDC_RES_SETS);
    SelectSetEntry(chosen);
}

// Returns an index into m_sets, not a combo position. The const_cast is needed only because
// SetCombo takes a non-const window.
int CdlgGearsResult::SelectedSet() const {
    CComboBox* combo = SetCombo(const_cast<CdlgGearsResult&>(*this));
    const int entry = combo->GetCurSel();
    return entry == CB_ERR ? -1 : static_cast<int>(combo->GetItemData(entry));
}

// Entries are found by their set, not by text: two names that share a prefix stay apart.
void CdlgGearsResult::SelectSetEntry(int set) {
    CComboBox* combo = SetCombo(*this);
    for (int entry = 0; entry < combo->GetCount(); ++entry) {
        if (static_cast<int>(combo->GetItemData(entry)) == set) {
            combo->SetCurSel(entry);
            return;
        }
    }
}

void CdlgGearsResult::OnSetSelChange() {
    const int set = SelectedSet();
    if (set >= 0 && set < static_cast<int>(m_sets.size()))
        FillParamList(m_sets[set].ids);
}

// A pair of wheels takes one row. Once an id is listed, its partner also counts as shown: with ids
// 12 and 13 being partners, 12 makes a row with both values and 13 is skipped. The same test drops
// an id that occurs twice in a set.
void CdlgGearsResult::FillParamList(const std::vector<INT>& ids) {
    m_list.DeleteAllItems();
    std::vector<INT> shown;
    auto isShown = [&shown](INT id) { return std::find(shown.begin(), shown.end(), id) != shown.end(); };
    const int images = m_imgSymbols.GetSafeHandle() ? m_imgSymbols.GetImageCount() : 0;
    for (INT id : ids) {
        if (isShown(id))
            continue;
        INT image = 0;
        // A parameter without a symbol, or with a number beyond the loaded images, falls back to
        // image 0.
        if (!m_pCalc->GetSymbolImage(image, id) || image < 0 || image >= images)
            image = 0;
        HTREEITEM item = m_list.InsertItem(TVI_ROOT, VXTL_INSERT_LAST, image, static_cast<DWORD_PTR>(id));
        TrmStringW description;
        m_pCalc->GetParamDescription(description, id);
        m_list.SetItemText(item, kColName, description);
        ShowValues(item, id);
        shown.push_back(id);
        INT partner = 0;
        if (m_pCalc->GetPairId(id, partner) && partner)
            shown.push_back(partner);
    }
}

// Text values are shown unchanged; other types are converted to double and formatted.
TrmStringW CdlgGearsResult::DisplayText(INT id) {
    TRMVariant value;
    m_pCalc->GetDisplayValue(value, id);
    return value.GetType() == TRMVT_TEXT ? value.ToText() : FormatDouble(value.ToDouble());
}

// The columns do not depend on which partner the row was made for: a row for id 13 with partner 12
// still shows 12 in the first value column and 13 in the second. Without a partner the second
// column is cleared, since the row may be refreshed in place.
void CdlgGearsResult::ShowValues(HTREEITEM item, INT id) {
    INT partner = 0;
    if (!m_pCalc->GetPairId(id, partner) || !partner) {
        m_list.SetItemText(item, kColFirst, DisplayText(id));
        m_list.SetItemText(item, kColSecond, u"");
        return;
    }
    m_list.SetItemText(item, kColFirst, DisplayText(id < partner ? id : partner));
    m_list.SetItemText(item, kColSecond, DisplayText(id < partner ? partner : id));
}

// Rewrites only the value texts of the existing rows, which all lie directly under the root, so
// the rows and the selection stay.
void CdlgGearsResult::RefreshValues() {
    for (HTREEITEM item = m_list.GetChildItem(TVI_ROOT); item; item = m_list.GetNextSiblingItem(item))
        ShowValues(item, static_cast<INT>(m_list.GetItemData(item)));
}

void CdlgGearsResult::OnListSelChanged(NMHDR*, LRESULT* result) {
    HTREEITEM item = m_list.GetSelectedItem();
    const bool can = item && m_pCalc->CanRecalculateFrom(static_cast<INT>(m_list.GetItemData(item)));
    if (m_pSetBar)
        m_pSetBar->EnableButton(ID_RECALCULATE, can ? TRUE : FALSE);
    *result = 0;
}

void CdlgGearsResult::OnListDblClk(NMHDR*, LRESULT* result) {
    OnRecalculate();
    *result = 0;
}

// ---------------------------------------------------------------------------------------------
// Commands.

// A failed recalculation gives the calculator back as it was before the edit (outside debug
// mode): the snapshot taken before the editor opened is read back.
void CdlgGearsResult::OnRecalculate() {
    HTREEITEM item = m_list.GetSelectedItem();
    if (!item)
        return;
    const INT id = static_cast<INT>(m_list.GetItemData(item));
    // A double click comes here whatever the state of the toolbar button, so the check is made
    // again.
    if (!m_pCalc->CanRecalculateFrom(id))
        return;
    ITrmStream* snapshot = nullptr;
    if (FAILED(trmCreateStream(&snapshot, 0)) || !snapshot)
        return;
    // Must come before the editor opens, because the editor writes into the calculator on OK.
    if (m_pCalc->Save(snapshot) != S_OK) {
        snapshot->Release();
        return;
    }
    CdlgEditParam editor(m_pCalc, id, nullptr);
    if (editor.DoModal() == IDOK) {
        const HRESULT status = m_pCalc->Calculate(id);
        if (status != S_OK) {
            // The box is given the calculator while it still holds the failed state, so it comes
            // before the restore.
            GearFailureBox(this, *m_pCalc, status);
            if (!IsCalculatorDebugMode()) {
                // Saving left the stream position behind the written data; loading has to start at
                // its beginning.
                snapshot->seek(0, kTrmSeekStart);
                m_pCalc->Load(snapshot);
            }
        }
    }
    RefreshValues();
    snapshot->Release();
}

void CdlgGearsResult::OnNewSet() {
    CComboBox* combo = SetCombo(*this);
    const TrmStringW base = LoadResourceText(IDS_NEW_SET);
    TrmStringW name = base;
    // Counts up until the combo has no entry of that name: if the base text is taken, it tries the
    // text with 1, then 2, and so on.
    for (int counter = 1; combo->FindStringExact(-1, name) != CB_ERR; ++counter)
        name.Format(u"%s%d", base.GetString(), counter);
    ParamSet set;
    set.name = name;
    CdlgSetEdit editor(m_sets, m_pCalc, set.name, set.ids, &m_imgSymbols, nullptr);
    if (editor.DoModal() != IDOK)
        return;
    // The set joins m_sets only after OK, so a cancelled editor leaves nothing behind. Being
    // appended, it leaves the indices in the combo's item data valid.
    m_sets.push_back(set);
    const int index = static_cast<int>(m_sets.size()) - 1;
    combo->SetItemData(combo->AddString(set.name), static_cast<DWORD_PTR>(index));
    FitComboListToItems(*this, IDC_RES_SETS);
    SelectSetEntry(index);
    FillParamList(set.ids);
}

// The base set is told by its place, never by its name, which may read differently in
// another language.
void CdlgGearsResult::OnEditSet() {
    const int index = SelectedSet();
    if (index < 0)
        return;
    if (index == kBaseSet) {
        GearMessageBox(this, IDS_BASE_SET_NO_EDIT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    ParamSet& set = m_sets[index];
    CdlgSetEdit editor(m_sets, m_pCalc, set.name, set.ids, &m_imgSymbols, nullptr);
    if (editor.DoModal() != IDOK)
        return;
    CComboBox* combo = SetCombo(*this);
    // The name may have changed, so the entry is removed and added anew, possibly at another
    // position. The set keeps its place in m_sets, so the same index goes back into the item data.
    combo->DeleteString(static_cast<UINT>(combo->GetCurSel()));
    combo->SetItemData(combo->AddString(set.name), static_cast<DWORD_PTR>(index));
    FitComboListToItems(*this, IDC_RES_SETS);
    SelectSetEntry(index);
    FillParamList(set.ids);
}

void CdlgGearsResult::OnDeleteSet() {
    const int index = SelectedSet();
    if (index < 0)
        return;
    if (index == kBaseSet) {
        GearMessageBox(this, IDS_BASE_SET_NO_DELETE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_sets.erase(m_sets.begin() + index);
    CComboBox* combo = SetCombo(*this);
    combo->DeleteString(static_cast<UINT>(combo->GetCurSel()));
    // Erasing moved the later sets down by one, and the item data must follow. After deleting set
    // 2 of 0 to 4, the entries holding 3 and 4 now hold 2 and 3.
    for (int entry = 0; entry < combo->GetCount(); ++entry) {
        const int set = static_cast<int>(combo->GetItemData(entry));
        if (set > index)
            combo->SetItemData(entry, static_cast<DWORD_PTR>(set - 1));
    }
    SelectSetEntry(kBaseSet);
    FillParamList(m_sets[kBaseSet].ids);
}

void CdlgGearsResult::OnReport() {
    ITmReportDictionary* dictionary = nullptr;
    m_pCalc->GetReportValues(&dictionary);
    if (!dictionary)
        return;
    dictionary->showReport(m_hWnd, 0, 0);
    // The dictionary came with a reference for the caller, given back once the report has been
    // shown.
    dictionary->Release();
}

// Writes the name to the calculator as soon as the edit loses focus; OnCancel does not take it
// back.
void CdlgGearsResult::OnNameKillFocus() {
    m_pCalc->SetParam(TRMVariant(DialogItemText(*this, IDC_RES_NAME)), kParamName);
}

void CdlgGearsResult::OnHelp() {
    ShowGearHelp(u"TRM_HELP_GEARS_RESULT", this);
}

BOOL CdlgGearsResult::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

BOOL CdlgGearsResult::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}

// ---------------------------------------------------------------------------------------------
// Closing.

void CdlgGearsResult::SaveSets() {
    // Read from the combo, so this has to run while the dialog's controls still exist. The name of
    // the selected set is passed along, or null when none is selected.
    const int active = SelectedSet();
    const TrmStringW* name = active >= 0 ? &m_sets[active].name : nullptr;
    // A set another session changed, deleted or renamed meanwhile and this one changed is this
    // session's now: the person hears that the other change is gone. One this session deleted stays as the
    // other changed it, and the person hears that too.
    const ParamSetConflicts conflicts = SaveParamSets(*m_pCalc->getClassID(), m_setsRead, m_sets, 1, name);
    for (const TrmStringW& replaced : conflicts.replaced)
        TellSetConflict(IDS_SET_REPLACED, replaced);
    for (const TrmStringW& restored : conflicts.restored)
        TellSetConflict(IDS_SET_RESTORED, restored);
    for (const TrmStringW& kept : conflicts.keptDeleted)
        TellSetConflict(IDS_SET_KEPT, kept);
}

void CdlgGearsResult::TellSetConflict(UINT textId, const TrmStringW& name) {
    TrmStringW message;
    message.Format(LoadResourceText(textId), name.GetString());
    GearMessageBoxText(this, message, MB_OK | MB_ICONINFORMATION, textId);
}

// The key "Result" must match the one OnInitDialog restores from.
void CdlgGearsResult::SaveLayout() {
    CloseGearDialog(*this, u"Result");
    SaveGearListLayout(u"Result", m_list.m_hWnd);
}

void CdlgGearsResult::OnOK() {
    SaveSets();
    SaveLayout();
    EndDialog(IDOK);
}

// Saves just as OK does; only the end code differs, which RunGearsResultDialog turns into
// kGearDialogBack.
void CdlgGearsResult::OnBack() {
    SaveSets();
    SaveLayout();
    EndDialog(kResultBack);
}

// Drops the set changes made in this dialog but keeps the window and list layout.
void CdlgGearsResult::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgGearsResult::OnDestroy() {
    FreeDialogToolBar(m_pSetBar);
    FreeDialogToolBar(m_pHelpBar);
    m_imgSymbols.DeleteImageList();
    CDialog::OnDestroy();
}

INT RunGearsResultDialog(ITmGearCalculator* calculator, HWND parent) {
    if (!calculator)
        return E_POINTER;
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
    InvolcaResourceScope resources;
    CdlgGearsResult dialog(calculator, IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr);
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK)
        return 0;
    // Cancel and a dialog that could not be created both end up as 1.
    return result == kResultBack ? kGearDialogBack : 1;
}
