// The recommended material values dialog and the steel table it recommends from: 24 steel rows
// in four groups; columns 0 SIG_Flimb, 1 and 2 Y_g with and without guaranteed burn-free
// grinding, 3-4 and 5-6 the Y_d range of shot or roller reinforcement before and after
// grinding, 7 S_F, 8 and 9 Y_d of electric-chemical treatment before and after grinding,
// 10 SIG_FSt; -1 where the table gives no value.
#include "dlgcreatemat.h"

#include <cmath>
#include <iterator>

#include "dlgservices.h"
#include "engine/gearformulas.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "win/afxcmn.h"

namespace {

constexpr GearTip kTips[] = {{IDC_CM_PIC_SIGFLIMB, 40067}, {IDC_CM_PIC_YG, 40068}, {IDC_CM_PIC_YD, 40069},
                             {IDC_CM_PIC_SF, 40070},       {IDC_CM_PIC_SIGFST, 45638}, {ID_GEAR_HELP, IDS_TIP_HELP}};

// The row index is shared: kSteelGroupRows cuts the table into groups, the list texts are
// IDS_STEEL_ROW_FIRST + row, and kRowBySurface and kNitridedRows point at single rows. Inserting
// or moving a row means changing all of them. Column 0 is -1 in rows 9, 14 and 15 and column 10 in
// row 9; RecommendMaterial computes these from the hardness, so that -1 is not passed on.
constexpr double kSteelTable[kSteelRowCount][11] = {
    {950, 0.75, 0.6, 1, 1.05, 1.1, 1.3, 1.55, 1, 1.2, 2800},
    {820, 0.75, 0.65, 1, 1.1, 1.1, 1.3, 1.55, 1.1, 1.2, 2000},
    {820, 0.75, 0.65, 1, 1.1, 1.1, 1.3, 1.55, 1.1, 1.2, 2800},
    {800, 0.8, 0.65, 1.1, 1.2, 1.15, 1.3, 1.65, 1.2, 1.25, 2800},
    {800, 0.8, 0.65, 1.1, 1.2, 1.15, 1.3, 1.65, 1.2, 1.25, 2000},
    {780, 0.8, 0.65, 1.1, 1.2, 1.15, 1.3, 1.7, 1.2, 1.25, 2800},
    {680, 0.8, 0.7, 1.1, 1.2, 1.15, 1.3, 1.7, 1.2, 1.25, 2000},
    {1000, 0.7, 0.7, 1, 1, 1, 1.35, 1.55, -1, -1, 2500},
    {750, 0.75, 0.75, 1.05, 1.1, 1.1, 1.35, 1.55, -1, -1, 2200},
    {-1, 1.1, 1.1, 1.1, 1.3, 1.1, 1.3, 1.7, -1, -1, -1},
    {580, 0.9, 0.75, 1.05, 1.15, 1.1, 1.2, 1.7, -1, -1, 2500},
    {580, 0.9, 0.75, 1.05, 1.15, 1.1, 1.2, 1.7, -1, -1, 2250},
    {500, 1, 0.8, 1.1, 1.3, 1.1, 1.2, 1.7, -1, -1, 2500},
    {460, 1, 0.8, 1.1, 1.3, 1.1, 1.2, 1.7, -1, -1, 2250},
    {-1, 1, 1, 1, 1, 1, 1, 1.7, -1, -1, 2000},
    {-1, 1, 1, 1, 1, 1, 1, 1.7, -1, -1, 1800},
    {870, 0.75, 0.55, 1, 1, 1.1, 1.2, 1.7, -1, -1, 1800},
    {730, 0.8, 0.7, 1, 1, 1.1, 1.2, 1.7, -1, -1, 2200},
    {730, 0.8, 0.7, 1, 1, 1.1, 1.2, 1.7, -1, -1, 1800},
    {680, 1, 0.8, 1.05, 1.1, 1.1, 1.2, 1.7, -1, -1, 2200},
    {580, 1, 0.8, 1.05, 1.1, 1.1, 1.2, 1.7, -1, -1, 1800},
    {580, 1, 0.8, 1.15, 1.35, 1.1, 1.2, 1.7, -1, -1, 2500},
    {480, 1, 0.8, 1.15, 1.35, 1.1, 1.2, 1.7, -1, -1, 2250},
    {390, 1, 0.8, 1.2, 1.4, 1.1, 1.3, 1.7, -1, -1, 1800},
};

// Rows whose values come from the hardness: annealed to martempered steels from the surface,
// nitrided steels from the core.
constexpr int kRowBySurface = 9;
constexpr int kNitridedRows[] = {14, 15};

// Codes held by H_0U and H_KU, the units of the surface and core hardness.
constexpr INT kUnitHrc = 0;
constexpr INT kUnitHb = 1;
constexpr INT kUnitHv = 2;

// Pixels added to the measured text height of a list item. The rows get more because OnDrawItem
// puts a separator line into that space.
constexpr int kGroupItemPadding = 5;
constexpr int kRowItemPadding = 10;
constexpr int kSeparatorInset = 5;
constexpr int kDisplayModeDark = 2;

// Adding 0.5 before floor sends a half upwards: 1625 becomes 162.5, then 163, and gives 1630.
double RoundToTen(double value) {
    return std::floor(value / 10 + 0.5) * 10;
}

// Any unit code other than HRC and HV is taken as HB. CoreHrc falls back to HRC instead, so a new
// unit code needs a branch in both.
double SurfaceHb(const GearMaterial& material) {
    if (material.H_0U == kUnitHrc)
        return HrcToHb(material.H_0);
    if (material.H_0U == kUnitHv)
        return HvToHb(material.H_0);
    return material.H_0;
}

double CoreHrc(const GearMaterial& material) {
    if (material.H_KU == kUnitHb)
        return HbToHrc(material.H_K);
    if (material.H_KU == kUnitHv)
        return HvToHrc(material.H_K);
    return material.H_K;
}

bool IsNitridedRow(int row) {
    return row == kNitridedRows[0] || row == kNitridedRows[1];
}

TrmStringW Shown(double value) {
    return FormatDouble(value);
}

}  // namespace

// The row is used as an index unchecked, so the caller must keep it within 0 to 23;
// UpdateRecommendations does so by stopping on -1.
MaterialRecommendation RecommendMaterial(const GearMaterial& material, int row, const RootTreatment& root) {
    const double* values = kSteelTable[row];
    MaterialRecommendation result;
    // With a surface of 250 HB this row gives 1.75 * 250 = 437.5, rounded to 440, and below a
    // SIG_FSt of 6.5 * 250 = 1625, rounded to 1630. A nitrided row with a core of 30.5 HRC gives
    // 12 * 30.5 + 290 = 656, rounded to 660.
    if (row == kRowBySurface)
        result.SIG_Flimb = RoundToTen(1.75 * SurfaceHb(material));
    else if (IsNitridedRow(row))
        result.SIG_Flimb = RoundToTen(12 * CoreHrc(material) + 290);
    else
        result.SIG_Flimb = values[0];
    result.S_F = values[7];
    result.Y_g = root.noGrindingBurns ? values[1] : values[2];
    // Electric-chemical treatment has one value, so both ends of the range are set equal. Row 0
    // gives 1 before grinding and 1.2 after. Rows with -1 in column 8 take the reinforcement range
    // even when shot is off. Comparing with -1 is exact because the table stores that very
    // literal.
    if (!root.shot && values[8] != -1) {
        result.Y_dLow = result.Y_dHigh = root.afterGrinding ? values[9] : values[8];
    } else {
        result.Y_dLow = root.afterGrinding ? values[5] : values[3];
        result.Y_dHigh = root.afterGrinding ? values[6] : values[4];
    }
    result.SIG_FSt = row == kRowBySurface ? RoundToTen(6.5 * SurfaceHb(material)) : values[10];
    return result;
}

BEGIN_MESSAGE_MAP(CdlgCreateMat, CDialog)
    ON_LBN_SELCHANGE(IDC_CM_GROUPS, OnGroupChange)
    ON_LBN_SELCHANGE(IDC_CM_ROWS, OnRowChange)
    ON_BN_CLICKED(IDC_CM_NO_BURNS, OnRowChange)
    ON_BN_CLICKED(IDC_CM_AFTER_GRINDING, OnRowChange)
    ON_BN_CLICKED(IDC_CM_SHOT, OnRowChange)
    ON_BN_CLICKED(IDC_CM_ELECTRO, OnRowChange)
    ON_BN_CLICKED(IDC_CM_AUTOFILL, OnAutoFill)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgCreateMat::CdlgCreateMat(GearMaterial* material, CWnd* parent)
    : CDialog(IDD_CREATEMAT, parent), m_pMaterial(material) {}

CdlgCreateMat::~CdlgCreateMat() = default;

BOOL CdlgCreateMat::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_CREATEMAT_TITLE));
    EnableToolTips(TRUE);
    OpenGearDialog(*this, u"CreateMat", IDD_CREATEMAT);
    // The group texts must have consecutive resource ids in the order of kSteelGroupRows, since
    // the list position later serves as the group index.
    for (int group = 0; group < kSteelGroupCount; ++group)
        SendDlgItemMessage(IDC_CM_GROUPS, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(LoadResourceText(IDS_STEEL_GROUP_FIRST + group).GetString()));
    // Selecting by message sends no LBN_SELCHANGE, so OnGroupChange is called by hand below to
    // fill the row list. The shot button is set before that call because the recommendation reads
    // it.
    SendDlgItemMessage(IDC_CM_GROUPS, LB_SETCURSEL, 0);
    CheckDlgButton(IDC_CM_SHOT, BST_CHECKED);
    FillEditsFromRecord();
    OnGroupChange();
    m_pHelpBar = NewDialogToolBar(*this, IDC_CM_HELPBAR, 0, ID_GEAR_HELP, "dlgcreatemat", __LINE__);
    const bool dark = gpTmContext && gpTmContext->getDisplayMode() == kDisplayModeDark;
    for (int id : {dark ? IDC_CM_HINT_FIRST_DARK : IDC_CM_HINT_FIRST, dark ? IDC_CM_HINT_LAST_DARK : IDC_CM_HINT_LAST}) {
        if (CWnd* picture = GetDlgItem(id))
            picture->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// The edits start from the record's own values, so that OK without a change keeps them.
void CdlgCreateMat::FillEditsFromRecord() {
    SetDlgItemText(IDC_CM_SIGFLIMB, Shown(m_pMaterial->SIG_Flimb));
    SetDlgItemText(IDC_CM_YG, Shown(m_pMaterial->Y_g));
    SetDlgItemText(IDC_CM_YD, Shown(m_pMaterial->Y_d));
    SetDlgItemText(IDC_CM_SF, Shown(m_pMaterial->S_F));
    SetDlgItemText(IDC_CM_SIGFST, Shown(m_pMaterial->SIG_FSt));
}

// Turns the two list positions into a table row, or -1 when either list has no selection (LB_ERR
// is negative). Group 1 starts at row 7, so its item 1 is row 8; an item 2 would be row 9, where
// group 2 starts, and is refused. The closing 24 in kSteelGroupRows gives the last group its end.
int CdlgCreateMat::SelectedRow() const {
    const int group = static_cast<int>(SendDlgItemMessage(IDC_CM_GROUPS, LB_GETCURSEL));
    const int item = static_cast<int>(SendDlgItemMessage(IDC_CM_ROWS, LB_GETCURSEL));
    if (group < 0 || group >= kSteelGroupCount || item < 0)
        return -1;
    const int row = kSteelGroupRows[group] + item;
    return row < kSteelGroupRows[group + 1] ? row : -1;
}

RootTreatment CdlgCreateMat::ReadRootTreatment() const {
    RootTreatment root;
    root.noGrindingBurns = IsDlgButtonChecked(IDC_CM_NO_BURNS) == BST_CHECKED;
    root.afterGrinding = IsDlgButtonChecked(IDC_CM_AFTER_GRINDING) == BST_CHECKED;
    // The electric-chemical button is not read: shot left unchecked stands for it.
    root.shot = IsDlgButtonChecked(IDC_CM_SHOT) == BST_CHECKED;
    return root;
}

// Rebuilds the row list for the chosen group. The old rows are cleared first, since the new ones
// are appended and SelectedRow counts from the top of the list. Selecting row 0 sends no
// notification, so the recommendations are refreshed directly.
void CdlgCreateMat::OnGroupChange() {
    SendDlgItemMessage(IDC_CM_ROWS, LB_RESETCONTENT);
    const int group = static_cast<int>(SendDlgItemMessage(IDC_CM_GROUPS, LB_GETCURSEL));
    if (group >= 0 && group < kSteelGroupCount) {
        for (int row = kSteelGroupRows[group]; row < kSteelGroupRows[group + 1]; ++row)
            SendDlgItemMessage(IDC_CM_ROWS, LB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(LoadResourceText(IDS_STEEL_ROW_FIRST + row).GetString()));
        SendDlgItemMessage(IDC_CM_ROWS, LB_SETCURSEL, 0);
    }
    UpdateRecommendations();
}

// Serves the row list and the four root treatment buttons alike, as each of them changes an input
// of RecommendMaterial.
void CdlgCreateMat::OnRowChange() {
    UpdateRecommendations();
}

// Ticking the box copies the current recommendations into the edits at once; clearing it leaves
// the edits as they are.
void CdlgCreateMat::OnAutoFill() {
    if (IsDlgButtonChecked(IDC_CM_AUTOFILL) == BST_CHECKED)
        UpdateRecommendations();
}

// The recommendation text is always refreshed, but the edit is overwritten only while auto-fill is
// checked, so typed values survive a change of row otherwise.
void CdlgCreateMat::ShowValue(UINT staticId, UINT editId, const TrmStringW& text, const TrmStringW& editText) {
    SetDlgItemText(static_cast<int>(staticId), text);
    if (IsDlgButtonChecked(IDC_CM_AUTOFILL) == BST_CHECKED)
        SetDlgItemText(static_cast<int>(editId), editText);
}

// Common end of every selection and button change: lists to row, row and buttons to
// recommendation, recommendation to controls. Without a valid row the earlier texts stay.
void CdlgCreateMat::UpdateRecommendations() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    const MaterialRecommendation values = RecommendMaterial(*m_pMaterial, row, ReadRootTreatment());
    TrmStringW yd = Shown(values.Y_dLow);
    // A range is shown as "1 - 1.05" for row 0 with shot before grinding, but the edit gets only
    // the low end, 1, because OnOK accepts a single number there.
    if (values.Y_dLow != values.Y_dHigh)
        yd.Format(u"%g - %g", values.Y_dLow, values.Y_dHigh);
    ShowValue(IDC_CM_REC_SIGFLIMB, IDC_CM_SIGFLIMB, Shown(values.SIG_Flimb), Shown(values.SIG_Flimb));
    ShowValue(IDC_CM_REC_SF, IDC_CM_SF, Shown(values.S_F), Shown(values.S_F));
    ShowValue(IDC_CM_REC_YG, IDC_CM_YG, Shown(values.Y_g), Shown(values.Y_g));
    ShowValue(IDC_CM_REC_YD, IDC_CM_YD, yd, Shown(values.Y_dLow));
    ShowValue(IDC_CM_REC_SIGFST, IDC_CM_SIGFST, Shown(values.SIG_FSt), Shown(values.SIG_FSt));
}

// A text that is no number, an edit left empty, and a value out of its range are refused by
// name, the record untouched.
void CdlgCreateMat::OnOK() {
    // Pairs each edit with the record member it fills, so that checking and writing run over the
    // same list. The member pointer also tells CheckMaterialValue which quantity it is judging.
    const struct {
        int id;
        double GearMaterial::*field;
    } kEdits[] = {{IDC_CM_SIGFLIMB, &GearMaterial::SIG_Flimb},
                  {IDC_CM_YG, &GearMaterial::Y_g},
                  {IDC_CM_YD, &GearMaterial::Y_d},
                  {IDC_CM_SF, &GearMaterial::S_F},
                  {IDC_CM_SIGFST, &GearMaterial::SIG_FSt}};
    for (const auto& each : kEdits) {
        if (!CheckNumberItems(*this, &each.id, 1))
            return;
        if (!CheckMaterialValue(this, each.field, DialogItemText(*this, each.id))) {
            GotoDlgCtrl(GetDlgItem(each.id));
            return;
        }
    }
    // Writing waits for a second loop so that a refusal at the last edit cannot leave the first
    // ones already stored.
    for (const auto& each : kEdits)
        m_pMaterial->*each.field = DialogItemNumber(*this, each.id);
    SaveLayout();
    EndDialog(IDOK);
}

void CdlgCreateMat::OnCancel() {
    SaveLayout();
    EndDialog(IDCANCEL);
}

void CdlgCreateMat::SaveLayout() {
    CloseGearDialog(*this, u"CreateMat");
}

BOOL CdlgCreateMat::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The help id has no entry in the message map, so it is caught here; all other commands must
    // reach the base class, which routes them to the mapped handlers.
    if (LOWORD(wParam) == ID_GEAR_HELP) {
        ShowGearHelp(u"TRM_HELP_GEARS_CREATEMAT", this);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgCreateMat::OnHelpInfo(HELPINFO*) {
    ShowGearHelp(u"TRM_HELP_GEARS_CREATEMAT", this);
    return TRUE;
}

void CdlgCreateMat::OnDestroy() {
    FreeDialogToolBar(m_pHelpBar);
    CDialog::OnDestroy();
}

// Returns an empty string for an empty item and for an invalid index, where LB_GETTEXTLEN gives
// LB_ERR. The buffer is one longer than the length because LB_GETTEXT also writes the terminating
// null.
CString CdlgCreateMat::ItemText(int listId, int item) const {
    CString text;
    const int length = static_cast<int>(SendDlgItemMessage(listId, LB_GETTEXTLEN, static_cast<WPARAM>(item)));
    if (length <= 0)
        return text;
    SendDlgItemMessage(listId, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
    text.ReleaseBuffer(length);
    return text;
}

// Sets the height of an item from its wrapped text: 32 pixels of text become 37 in the group list
// and 42 in the row list.
void CdlgCreateMat::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure) {
    if (id != IDC_CM_GROUPS && id != IDC_CM_ROWS)
        return;
    CWnd* list = GetDlgItem(id);
    const CString text = ItemText(id, static_cast<int>(measure->itemID));
    CRect box;
    list->GetClientRect(&box);
    // Measured for the width beside the list's scroll bar, which shows once the rows overflow.
    box.right -= GetSystemMetrics(SM_CXVSCROLL);
    CClientDC dc(this);
    // The dialog font must be the one OnDrawItem uses, or the wrapping would differ from the
    // measured height. DT_CALCRECT draws nothing and only resizes the box.
    CFont* old = dc.SelectObject(GetFont());
    dc.DrawText(text, &box, DT_CALCRECT | DT_WORDBREAK);
    dc.SelectObject(old);
    measure->itemHeight = static_cast<UINT>(box.Height() + (id == IDC_CM_GROUPS ? kGroupItemPadding : kRowItemPadding));
}

void CdlgCreateMat::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
    // An item id of -1 comes when an empty list has the focus; there is no text to draw then.
    if ((id != IDC_CM_GROUPS && id != IDC_CM_ROWS) || static_cast<int>(draw->itemID) < 0)
        return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    // The saved state brings back the font, colours and background mode in one step at the end, as
    // the device context belongs to the list.
    const int saved = dc->SaveDC();
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    CRect item(draw->rcItem);
    // The fill comes first because it covers the whole item; the focus frame and the text go on
    // top of it.
    dc->FillSolidRect(&item, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkMode(TRANSPARENT);
    if (draw->itemState & ODS_FOCUS) {
        CBrush red(RGB(255, 0, 0));
        dc->FrameRect(&item, &red);
    }
    const CString text = ItemText(id, static_cast<int>(draw->itemID));
    dc->SelectObject(GetFont());
    CRect textBox = item;
    dc->DrawText(text, &textBox, DT_WORDBREAK);
    if (id == IDC_CM_ROWS) {
        // The line falls in the padding below the text: an item 42 high with 32 of text has it at
        // 37.
        dc->MoveTo(item.left + kSeparatorInset, item.bottom - kSeparatorInset);
        dc->LineTo(item.right - kSeparatorInset, item.bottom - kSeparatorInset);
    }
    dc->RestoreDC(saved);
}

BOOL CdlgCreateMat::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}
