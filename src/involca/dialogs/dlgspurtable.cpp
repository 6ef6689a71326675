// The spur gear table dialog. Sections: opening; the handlers; the table built on OK.
#include "dlgspurtable.h"

#include <iterator>

#include "dlgservices.h"
#include "engine/gearcalc.h"
#include "geartable.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "utb/services.h"

namespace {

// Shows the data of one gear ring from a check analysis and turns it into a table for the drawing.
// Opening the dialog fills the controls from the calculator, blanks the control methods it has no
// result for and preselects one that is left. From then on the controls are the only store: OK
// reads the texts back from them, not from the calculator, so the table holds what the dialog
// shows. The common rows come first, then one or two rows for the chosen method, the pitch
// diameter and the optional row.
constexpr double kPi = 3.141592653589793;
constexpr int kCellBorder = 30;
constexpr double kLabelTipVersion = 5.8;
constexpr UINT kNotCalculated = IDS_GEAR_UNDEFINED;

// Tooth control methods, as the radio buttons choose them.
enum ControlMethod : INT { kNoMethod = 0, kChord = 1, kMeanNormal = 2, kNormal = 3, kRollers = 4 };

// A field and the check analysis parameter it shows, for the pinion and for the gear.
struct Field {
    int control;
    INT pinion;
    INT gear;
};
// LoadValues picks the pinion or the gear id by m_bPinion. Where both ids are equal, as with 232
// for the module, the two rings share one parameter.
constexpr Field kFields[] = {
    {IDC_TS_MODULE, 232, 232},          {IDC_TS_TEETH, 230, 231},          {IDC_TS_SHIFT, 176, 177},
    {IDC_TS_PITCH_DIAMETER, 69, 70},    {IDC_TS_CHORD, 320, 321},          {IDC_TS_CHORD_UPPER, 373, 375},
    {IDC_TS_CHORD_LOWER, 372, 374},     {IDC_TS_CHORD_HEIGHT, 322, 333},   {IDC_TS_MEAN_NORMAL, 380, 381},
    {IDC_TS_MEAN_NORMAL_UPPER, 383, 385}, {IDC_TS_MEAN_NORMAL_LOWER, 382, 384}, {IDC_TS_NORMAL, 348, 349},
    {IDC_TS_NORMAL_UPPER, 377, 379},    {IDC_TS_NORMAL_LOWER, 376, 378},   {IDC_TS_ROLLERS, 367, 368},
    {IDC_TS_ROLLERS_UPPER, 387, 389},   {IDC_TS_ROLLERS_LOWER, 386, 388},  {IDC_TS_ROLLER_DIAMETER, 358, 371},
};
constexpr INT kBeta = 166;
constexpr INT kAccuracy = 308;
constexpr Field kThickness = {0, 314, 315};

// A control method with the flag that makes it available and what it shows.
struct MethodControls {
    // Only the two ids of `valid` are used, so its control is 0. Unused places in `controls` are
    // zero, and the first zero ends the list.
    Field valid;
    int controls[8];
};
// The order matters: chord, common normal, rollers. DisableMissingMethods uses the same index for
// kMethodLabels and for its `available` flags. The second entry serves two radio buttons, since
// the mean normal and the normal share one flag.
constexpr MethodControls kMethods[] = {
    {{0, 336, 337}, {IDC_TS_CHORD, IDC_TS_CHORD_LOWER, IDC_TS_CHORD_UPPER, IDC_TS_CHORD_HEIGHT}},
    {{0, 352, 353},
     {IDC_TS_NORMAL, IDC_TS_NORMAL_LOWER, IDC_TS_NORMAL_UPPER, IDC_TS_MEAN_NORMAL, IDC_TS_MEAN_NORMAL_LOWER,
      IDC_TS_MEAN_NORMAL_UPPER}},
    {{0, 363, 364}, {IDC_TS_ROLLERS, IDC_TS_ROLLERS_LOWER, IDC_TS_ROLLERS_UPPER, IDC_TS_ROLLER_DIAMETER}},
};
constexpr int kMethodLabels[][3] = {
    {IDC_TS_CHORD_RADIO, IDC_TS_CHORD_HEIGHT_LABEL, 0},
    {IDC_TS_NORMAL_RADIO, IDC_TS_MEAN_NORMAL_RADIO, 0},
    {IDC_TS_ROLLERS_RADIO, IDC_TS_ROLLER_DIAMETER_LABEL, 0},
};

// The rows every spur gear table starts with: name, symbol and the field of its value.
struct CommonRow {
    UINT name;
    LPCWSTR symbol;
    int control;
};
constexpr CommonRow kCommonRows[] = {
    {IDS_TR_MODULE, u"m", IDC_TS_MODULE},       {IDS_TR_TEETH, u"z", IDC_TS_TEETH},
    {IDS_TR_BETA, u"\\U+03B2", IDC_TS_BETA},    {IDS_TR_DIRECTION, u"-", IDC_TS_DIRECTION},
    {IDS_TR_CONTOUR, u"-", IDC_TS_CONTOUR},     {IDS_TR_SHIFT, u"x", IDC_TS_SHIFT},
    {IDS_TR_ACCURACY, u"-", IDC_TS_ACCURACY},
};
// This is the index of the last common row, not a count. WriteControlRows continues with the
// literal rows 7 and 8, so a row added to kCommonRows means changing this constant and those
// literals together.
constexpr INT kLastCommonRow = 6;

}  // namespace

BEGIN_MESSAGE_MAP(CdlgSpurTable, CGearTableDlg)
    ON_NOTIFY(VXTLN_TOGGLED, IDC_TS_LIST, OnListToggled)
END_MESSAGE_MAP()

CdlgSpurTable::CdlgSpurTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent)
    : CGearTableDlg(IDD_SPUR_TABLE, u"TRM_HELP_GEARS_SPURTABLE", holder, calculator, pinion, parent) {}

void CdlgSpurTable::DoDataExchange(CDataExchange* dx) {
    // The base OnInitDialog runs this exchange, which attaches m_list to its window; the list can
    // be used only after that call.
    DDX_Control(dx, IDC_TS_LIST, m_list);
}

BOOL CdlgSpurTable::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_SPUR_TABLE_TITLE));
    EnableToolTips(TRUE);
    InsertColumns();
    OpenGearDialog(*this, u"SpurTable", 0);
    RestoreGearListLayout(u"SpurTable", m_list.m_hWnd);
    m_pHelpBar = NewDialogToolBar(*this, IDC_TS_HELPBAR, 0, ID_GEAR_HELP, "dlgspurtable", __LINE__);
    ActivateGearDialog(*this, IDD_SPUR_TABLE);
    // LoadValues sets no direction, so the user picks it here, and OnOK copies the text of the
    // choice into the table.
    auto* direction = static_cast<CComboBox*>(GetDlgItem(IDC_TS_DIRECTION));
    direction->ResetContent();
    for (UINT text : {IDS_DIRECTION_RIGHT, IDS_DIRECTION_LEFT, IDS_DIRECTION_HERRINGBONE})
        direction->AddString(LoadResourceText(text));
    SetDlgItemText(IDC_TS_CONTOUR, LoadResourceText(IDS_CONTOUR_STANDARD));
    // Without a calculator the list stays empty; OnOK allows for that and leaves the optional row
    // out.
    if (m_pCalc)
        LoadValues();
    return TRUE;
}

void CdlgSpurTable::InsertColumns() {
    // Column 0 has no caption and no width. The visible texts are in columns 1 to 3: name, value
    // and the mark that adds the row to the table.
    const struct {
        UINT caption;
        int width;
    } columns[] = {{0, 0}, {IDS_TABLE_COLUMN_NAME, 440}, {IDS_TABLE_COLUMN_VALUE, 80}, {IDS_TABLE_COLUMN_ADD, 30}};
    for (int column = 0; column < static_cast<int>(std::size(columns)); ++column) {
        const TrmStringW caption = columns[column].caption ? LoadResourceText(columns[column].caption) : TrmStringW();
        m_list.InsertColumn(column, caption, LVCFMT_LEFT, columns[column].width);
        m_list.SetColumnBorder(column, kCellBorder);
    }
    m_list.EnableDlgKey(VK_ESCAPE, VK_RETURN);
    m_list.SetColumnTextFormat(3, 1);
    m_list.SetColumnEditKind(3, VXTL_EDIT_TOGGLE);
    m_list.SetSelectionType(1, GetSysColor(COLOR_HIGHLIGHT));
    // LVS_EX_LABELTIP, which shows cut-off labels in a tooltip, exists from version 5.80 of the
    // common controls on.
    if (TrmGetFileVersion(u"comctl32.dll") >= kLabelTipVersion)
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP);
}

void CdlgSpurTable::LoadValues() {
    auto value = [this](INT id) {
        TRMVariant v;
        m_pCalc->GetParam(v, id);
        return v;
    };
    for (const Field& field : kFields)
        SetDlgItemText(field.control, FormatDouble(value(m_bPinion ? field.pinion : field.gear).ToDouble()));
    // The analysis keeps the angle in radians while the dialog shows degrees: 0.2618 is shown as
    // about 15.
    SetDlgItemText(IDC_TS_BETA, FormatDouble(value(kBeta).ToDouble() * 180 / kPi));
    SetDlgItemText(IDC_TS_ACCURACY, value(kAccuracy).ToText());
    // This has to follow the loop over kFields, because it overwrites the numbers of the missing
    // methods with the placeholder text.
    DisableMissingMethods();
    const INT thicknessId = m_bPinion ? kThickness.pinion : kThickness.gear;
    TrmStringW description;
    m_pCalc->GetParamDescription(description, thicknessId);
    HTREEITEM row = m_list.InsertItem();
    m_list.SetItemText(row, 1, description);
    m_list.SetItemText(row, 2, FormatDouble(value(thicknessId).ToDouble()));
    // The optional row starts marked, so the tooth thickness goes into the table unless the user
    // clears the mark.
    m_list.SetItemText(row, 3, u"X");
}

// A method the analysis cannot give shows "-" and cannot be chosen. The first available of
// chord and common normal is checked; else the rollers, available or not.
void CdlgSpurTable::DisableMissingMethods() {
    bool available[std::size(kMethods)] = {};
    for (size_t i = 0; i < std::size(kMethods); ++i) {
        TRMVariant valid;
        m_pCalc->GetParam(valid, m_bPinion ? kMethods[i].valid.pinion : kMethods[i].valid.gear);
        available[i] = valid.ToDouble() != 0;
        if (available[i])
            continue;
        for (int control : kMethods[i].controls) {
            if (!control)
                break;
            SetDlgItemText(control, LoadResourceText(kNotCalculated));
            EnableDialogItem(*this, control, false);
        }
        // The zeros are skipped here, so the labels and radio buttons may stand at any place in
        // their row.
        for (int control : kMethodLabels[i])
            if (control)
                EnableDialogItem(*this, control, false);
    }
    const int checked = available[0] ? IDC_TS_CHORD_RADIO : available[1] ? IDC_TS_MEAN_NORMAL_RADIO
                                                                          : IDC_TS_ROLLERS_RADIO;
    CheckDialogItem(*this, checked, true);
}

// ---------------------------------------------------------------------------------------------
// Handlers.

void CdlgSpurTable::OnListToggled(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* notice = reinterpret_cast<const NMVXTREELIST*>(header);
    if (!notice->hItem)
        return;
    // The cell text itself is the state: OnOK looks for the same "X" in column 3, so the two
    // places must use the same mark.
    const bool marked = m_list.GetItemText(notice->hItem, notice->iColumn) == u"X";
    m_list.SetItemText(notice->hItem, notice->iColumn, marked ? u"" : u"X");
}

BOOL CdlgSpurTable::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int radios[] = {IDC_TS_CHORD_RADIO, IDC_TS_MEAN_NORMAL_RADIO, IDC_TS_NORMAL_RADIO, IDC_TS_ROLLERS_RADIO};
    if (CheckClickedRadio(*this, wParam, radios, static_cast<int>(std::size(radios))))
        return TRUE;
    return CGearTableDlg::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// The table.

INT CdlgSpurTable::ChosenMethod() {
    const std::pair<int, INT> radios[] = {
        {IDC_TS_CHORD_RADIO, kChord}, {IDC_TS_MEAN_NORMAL_RADIO, kMeanNormal}, {IDC_TS_NORMAL_RADIO, kNormal},
        {IDC_TS_ROLLERS_RADIO, kRollers}};
    for (const auto& [radio, method] : radios)
        if (IsDialogItemChecked(*this, radio))
            return method;
    return kNoMethod;
}

void CdlgSpurTable::WriteControlRows(GearTableBuilder& table, INT method) {
    auto text = [this](int id) { return DialogItemText(*this, id); };
    auto row = [&table](INT index, UINT name, const TrmStringW& symbol, const TrmStringW& value) {
        table.SetText(index, 0, LoadResourceText(name));
        table.SetText(index, 1, symbol);
        table.SetText(index, 2, value);
    };
    // Table.Tolerance takes the upper deviation before the lower one, the reverse of the order in
    // kMethods. The chord and the rollers fill rows 7 and 8, the two normals only row 7, and OnOK
    // has to count the rows the same way.
    switch (method) {
    case kChord:
        row(7, IDS_TR_CHORD, table.Symbol(u"s", u"c", true),
            table.Tolerance(text(IDC_TS_CHORD), text(IDC_TS_CHORD_UPPER), text(IDC_TS_CHORD_LOWER)));
        row(8, IDS_TR_CHORD_HEIGHT, table.Symbol(u"h", u"c"), text(IDC_TS_CHORD_HEIGHT));
        break;
    case kMeanNormal:
        row(7, IDS_TR_MEAN_NORMAL, table.Symbol(u"W", u"m"),
            table.Tolerance(text(IDC_TS_MEAN_NORMAL), text(IDC_TS_MEAN_NORMAL_UPPER), text(IDC_TS_MEAN_NORMAL_LOWER)));
        break;
    case kNormal:
        row(7, IDS_TR_NORMAL, table.Symbol(u"W"),
            table.Tolerance(text(IDC_TS_NORMAL), text(IDC_TS_NORMAL_UPPER), text(IDC_TS_NORMAL_LOWER)));
        break;
    case kRollers:
        row(7, IDS_TR_ROLLERS, table.Symbol(u"M"),
            table.Tolerance(text(IDC_TS_ROLLERS), text(IDC_TS_ROLLERS_UPPER), text(IDC_TS_ROLLERS_LOWER)));
        row(8, IDS_TR_ROLLER_DIAMETER, table.Symbol(u"D"), text(IDC_TS_ROLLER_DIAMETER));
        break;
    default:
        break;
    }
}

void CdlgSpurTable::OnOK() {
    GearTableBuilder table;
    // A failed Create leaves the dialog open, with nothing handed over and no layout saved.
    if (!table.Create(this))
        return;
    const INT method = ChosenMethod();
    HTREEITEM extra = m_list.GetItemByIndex(0);
    const bool withExtra = extra && m_list.GetItemText(extra, 3) == u"X";
    const INT controlRows = method == kChord || method == kRollers ? 2 : 1;
    // The terms are the common rows, the control rows, the pitch diameter and the optional row. A
    // chord with the optional row gives 7 + 2 + 1 + 1 = 11, so the pitch diameter is in row 9 and
    // the optional row in row 10. A normal without it gives 9 rows.
    const INT rows = kLastCommonRow + 1 + controlRows + 1 + (withExtra ? 1 : 0);
    table.Format(rows);
    for (INT row = 0; row <= kLastCommonRow; ++row) {
        table.SetText(row, 0, LoadResourceText(kCommonRows[row].name));
        table.SetText(row, 1, table.Symbol(kCommonRows[row].symbol));
        table.SetText(row, 2, DialogItemText(*this, kCommonRows[row].control));
    }
    WriteControlRows(table, method);
    const INT pitchRow = kLastCommonRow + controlRows + 1;
    table.SetText(pitchRow, 0, LoadResourceText(IDS_TR_PITCH_DIAMETER));
    table.SetText(pitchRow, 1, table.Symbol(u"d"));
    table.SetText(pitchRow, 2, DialogItemText(*this, IDC_TS_PITCH_DIAMETER));
    // The optional row is the last one and gets a name and a value; nothing is written to its
    // symbol column.
    if (withExtra) {
        table.SetText(rows - 1, 0, TrmStringW(m_list.GetItemText(extra, 1)));
        table.SetText(rows - 1, 2, TrmStringW(m_list.GetItemText(extra, 2)));
    }
    // These are the indexes of the last row of each block, in the 11-row example 6, 8 and 10.
    const INT blockEnds[] = {kLastCommonRow, kLastCommonRow + controlRows, rows - 1};
    table.CloseBlocks(blockEnds, static_cast<int>(std::size(blockEnds)));
    // The holder is filled only on this path, so after Cancel the caller's pointer is as it was.
    table.HandOver(m_holder);
    SaveLayout();
    CDialog::OnOK();
}

void CdlgSpurTable::SaveLayout() {
    CloseGearDialog(*this, u"SpurTable");
    SaveGearListLayout(u"SpurTable", m_list.m_hWnd);
}

void CdlgSpurTable::OnCancel() {
    SaveLayout();
    CDialog::OnCancel();
}
