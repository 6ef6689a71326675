// The straight-tooth bevel table dialog. Sections: opening and the methods offered; the
// handlers; the table built on OK.
#include "dlgbevelstable.h"

#include <cmath>
#include <iterator>

#include "dlgservices.h"
#include "gearcalc.h"
#include "gearformulas.h"
#include "geartable.h"
#include "gearservices.h"
#include "resource.h"

namespace {

// Fills a dialog with the values of one gear of a pair, read by parameter number from the
// calculator, and on OK turns them into a drawing table. Constant tables drive both halves:
// kFields and kMethods tie parameters to controls, kRowsShown and kMethods tie controls to table
// rows. The table is built from the control texts, not from the calculator, so the loading done in
// OnInitDialog decides what the drawing shows. m_bPinion picks the pinion or gear id of each pair.
constexpr INT kRows = 19;
// Rows count from 0: 0 to 7 end with this one, 8 and 9 belong to the check method, 10 to 16 follow
// from kFirstObligatoryRow, and the part number takes 17 and 18, which makes the 19 of kRows.
constexpr INT kLastGeneralRow = 7;
constexpr INT kFirstObligatoryRow = 10;
constexpr INT kPartNumberRow = 17;
constexpr double kLargePinionShift = 0.4;

// kRounded goes through Rounded to steps of 0.001, kNumber is formatted as read, which suits the
// tooth count, and kAngle is written in degrees, minutes and seconds.
enum class Shown { kNumber, kRounded, kAngle };

// A field and the geometry parameter it shows, for the pinion and for the gear.
struct Field {
    int control;
    // Both ids are equal where the value belongs to the pair as a whole, as 304 does for the
    // module.
    INT pinion;
    INT gear;
    Shown shown;
};
constexpr Field kFields[] = {
    {IDC_BS_MODULE, 304, 304, Shown::kRounded},        {IDC_BS_TEETH, 302, 303, Shown::kNumber},
    {IDC_BS_SHIFT, 13, 14, Shown::kRounded},           {IDC_BS_THICKNESS_CHANGE, 15, 16, Shown::kRounded},
    {IDC_BS_PITCH_CONE, 9, 10, Shown::kAngle},         {IDC_BS_SUM, 300, 300, Shown::kAngle},
    {IDC_BS_MEAN_MODULE, 4, 4, Shown::kRounded},       {IDC_BS_OUTER_DISTANCE, 2, 2, Shown::kRounded},
    {IDC_BS_MEAN_DISTANCE, 3, 3, Shown::kRounded},     {IDC_BS_MEAN_DIAMETER, 5, 6, Shown::kRounded},
    {IDC_BS_ROOT_CONE, 30, 31, Shown::kAngle},         {IDC_BS_TOOTH_HEIGHT, 21, 21, Shown::kRounded},
};
constexpr INT kAccuracy = 321;
// OfferMethods reads this for the gear as well, because the pinion's shift limits what the gear
// may state.
constexpr INT kPinionShift = 13;
constexpr INT kSectionDistance[] = {52, 53};  // pinion, gear

// A check method: its controls, the parameters of thickness, deviations and height (pinion,
// gear), its table labels and symbol subscripts.
struct Method {
    int radio, thickness, upper, lower, heightLabel, height;
    // The four rows are thickness, upper deviation, lower deviation and height; LoadValues pairs
    // them with the controls by position, so the order is fixed.
    INT ids[4][2];
    UINT label, heightText;
    LPCWSTR thicknessIndex, heightIndex;
};
// The position in this array is the method number that ChosenMethod returns and OfferMethods uses,
// so entries must not be reordered; FormatCircleCaptions also counts on the circle methods being 3
// and 4.
constexpr Method kMethods[] = {
    {IDC_BS_METHOD0, IDC_BS_S0, IDC_BS_S0_UPPER, IDC_BS_S0_LOWER, IDC_BS_H0_LABEL, IDC_BS_H0,
     {{38, 39}, {62, 64}, {63, 65}, {40, 41}}, IDS_TB_CHORD, IDS_TB_CHORD_HEIGHT, u"ce", u"ce"},
    {IDC_BS_METHOD1, IDC_BS_S1, IDC_BS_S1_UPPER, IDC_BS_S1_LOWER, IDC_BS_H1_LABEL, IDC_BS_H1,
     {{44, 45}, {66, 68}, {67, 69}, {46, 47}}, IDS_TB_PITCH_CHORD, IDS_TB_PITCH_CHORD_HEIGHT, u"e", u"ae"},
    {IDC_BS_METHOD2, IDC_BS_S2, IDC_BS_S2_UPPER, IDC_BS_S2_LOWER, IDC_BS_H2_LABEL, IDC_BS_H2,
     {{56, 57}, {70, 72}, {71, 73}, {58, 59}}, IDS_TB_SECTION_CHORD, IDS_TB_SECTION_CHORD_HEIGHT, u"x", u"ax"},
    // The concentric-circle methods show the gear's values for either side.
    {IDC_BS_METHOD3, IDC_BS_S3, IDC_BS_S3_UPPER, IDC_BS_S3_LOWER, IDC_BS_H3_LABEL, IDC_BS_H3,
     {{48, 48}, {68, 68}, {69, 69}, {49, 49}}, IDS_TB_CIRCLE_CHORD, IDS_TB_CIRCLE_CHORD_HEIGHT, u"y", u"ay"},
    {IDC_BS_METHOD4, IDC_BS_S4, IDC_BS_S4_UPPER, IDC_BS_S4_LOWER, IDC_BS_H4_LABEL, IDC_BS_H4,
     {{60, 60}, {146, 146}, {147, 147}, {61, 61}}, IDS_TB_SECTION_CIRCLE_CHORD, IDS_TB_SECTION_CIRCLE_CHORD_HEIGHT,
     u"yx", u"ayx"},
};
constexpr INT kCircleDiameter[] = {210, 212};  // methods 3 and 4
// WriteRows sets no flag on rows 8 and 9 for this method alone.
constexpr int kSectionMethod = 2;

// The rows of the table apart from the check rows: label, symbol (with a subscript) and field.
struct Row {
    INT row;
    UINT label;
    LPCWSTR symbol;
    LPCWSTR subscript;
    int control;
};
// Rows 8 and 9 are absent because they depend on the chosen method and come from WriteRows; 17 and
// 18 are written by OnOK. The doubled backslashes keep the character codes as literal text for the
// table.
constexpr Row kRowsShown[] = {
    {0, IDS_TB_OUTER_MODULE, u"m", u"e", IDC_BS_MODULE},
    {1, IDS_TB_TEETH, u"z", nullptr, IDC_BS_TEETH},
    {2, IDS_TB_TOOTH_TYPE, u"-", nullptr, IDC_BS_TOOTH_TYPE},
    {3, IDS_TB_CONTOUR, u"-", nullptr, IDC_BS_CONTOUR},
    {4, IDS_TB_SHIFT, u"x", u"e", IDC_BS_SHIFT},
    {5, IDS_TB_THICKNESS_CHANGE, u"x", u"\\U+03C4", IDC_BS_THICKNESS_CHANGE},
    {6, IDS_TB_PITCH_CONE, u"\\U+03B4", nullptr, IDC_BS_PITCH_CONE},
    {7, IDS_TB_ACCURACY, u"-", nullptr, IDC_BS_ACCURACY},
    {10, IDS_TB_SUM, u"\\U+03A3", nullptr, IDC_BS_SUM},
    {11, IDS_TB_MEAN_MODULE, u"m", u"m", IDC_BS_MEAN_MODULE},
    {12, IDS_TB_OUTER_DISTANCE, u"R", u"e", IDC_BS_OUTER_DISTANCE},
    {13, IDS_TB_MEAN_DISTANCE, u"R", u"m", IDC_BS_MEAN_DISTANCE},
    {14, IDS_TB_MEAN_DIAMETER, u"d", u"m", IDC_BS_MEAN_DIAMETER},
    {15, IDS_TB_ROOT_CONE, u"\\U+03B4", u"f", IDC_BS_ROOT_CONE},
    {16, IDS_TB_TOOTH_HEIGHT, u"h", u"e", IDC_BS_TOOTH_HEIGHT},
};

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}};

// Adding 0.5 before floor rounds to the nearest step, for negative values too: 2.3456 becomes
// floor(2346.1) = 2346 and so 2.346, and -1.2346 becomes floor(-1234.1) = -1235 and so -1.235.
TrmStringW Rounded(double value) {
    return FormatDouble(std::floor(value / 0.001 + 0.5) * 0.001);
}

// A label text that carries the diameter of its circle.
TrmStringW WithDiameter(UINT textId, double diameter) {
    TrmStringW text;
    // The loaded text is itself the format, so its string resource must keep one placeholder for a
    // double.
    text.Format(LoadResourceText(textId), diameter);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CdlgBevelSTable, CDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CdlgBevelSTable::CdlgBevelSTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent)
    : CDialog(IDD_BEVEL_STABLE, parent), m_holder(holder), m_bPinion(pinion ? 1 : 0) {
    // QueryInterface hands over the reference that the destructor releases. Without a calculator
    // m_pCalc stays null and the dialog opens unfilled.
    if (calculator)
        calculator->QueryInterface(IID_ITmGearCalculator, reinterpret_cast<void**>(&m_pCalc));
}

CdlgBevelSTable::~CdlgBevelSTable() {
    if (m_pCalc)
        m_pCalc->Release();
}

BOOL CdlgBevelSTable::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_BEVEL_STABLE_TITLE));
    EnableToolTips(TRUE);
    // The 0 keeps OpenGearDialog from registering with the layout service; ActivateGearDialog is
    // called separately once the controls are filled.
    OpenGearDialog(*this, u"BevelSTable", 0);
    m_pHelpBar = NewDialogToolBar(*this, IDC_BS_HELPBAR, 0, ID_GEAR_HELP, "dlgbevelstable", __LINE__);
    // Value uses m_pCalc without a test, so the three steps that call it must stay behind this
    // check.
    if (m_pCalc) {
        LoadValues();
        FormatCircleCaptions();
        OfferMethods();
    }
    ActivateGearDialog(*this, IDD_BEVEL_STABLE);
    return TRUE;
}

// Needs a non-null m_pCalc. The number is converted to double whatever type the parameter has, so
// text parameters must be read another way.
double CdlgBevelSTable::Value(INT id) {
    TRMVariant value;
    m_pCalc->GetParam(value, id);
    return value.ToDouble();
}

void CdlgBevelSTable::LoadValues() {
    for (const Field& field : kFields) {
        // For the tooth count this reads 302 for the pinion and 303 for the gear.
        const double value = Value(m_bPinion ? field.pinion : field.gear);
        TrmStringW text;
        if (field.shown == Shown::kAngle)
            FormatAngleDegMinSec(text, value, 0);
        else
            text = field.shown == Shown::kRounded ? Rounded(value) : FormatDouble(value);
        SetDlgItemText(field.control, text);
    }
    // The accuracy is shown as text, so it is read here directly instead of through Value.
    TRMVariant accuracy;
    m_pCalc->GetParam(accuracy, kAccuracy);
    SetDlgItemText(IDC_BS_ACCURACY, accuracy.ToText());
    SetDlgItemText(IDC_BS_TOOTH_TYPE, LoadResourceText(IDS_TOOTH_STRAIGHT));
    SetDlgItemText(IDC_BS_CONTOUR, LoadResourceText(IDS_CONTOUR_BEVEL_STRAIGHT));
    for (const Method& method : kMethods) {
        // The order must match the rows of Method::ids: for the gear's lower deviation of method
        // 0, i is 2 and ids[2][1] gives parameter 65.
        const int controls[] = {method.thickness, method.upper, method.lower, method.height};
        for (int i = 0; i < 4; ++i)
            SetDlgItemText(controls[i], Rounded(Value(method.ids[i][m_bPinion ? 0 : 1])));
    }
}

void CdlgBevelSTable::FormatCircleCaptions() {
    for (int i = 0; i < 2; ++i) {
        // Entry i belongs to method 3 + i, so parameter 210 labels method 3 and 212 method 4.
        // WriteRows later copies these captions into the table.
        const Method& method = kMethods[3 + i];
        const double diameter = Value(kCircleDiameter[i]);
        SetDlgItemText(method.radio, WithDiameter(method.label, diameter));
        SetDlgItemText(method.heightLabel, WithDiameter(method.heightText, diameter));
    }
}

void CdlgBevelSTable::EnableMethods(std::initializer_list<int> methods, bool enable) {
    for (int index : methods) {
        const Method& method = kMethods[index];
        // A method's six controls change state together, so no value or label looks available
        // beside a disabled radio button.
        for (int control : {method.radio, method.thickness, method.upper, method.lower, method.heightLabel,
                            method.height})
            EnableDialogItem(*this, control, enable);
    }
}

// The pinion states methods 0 to 2; the gear of a pinion shifted above 0.4 only the
// concentric circle, which then stands checked although it cannot be chosen. Without a measured
// section its methods go.
void CdlgBevelSTable::OfferMethods() {
    int checked = 0;
    // The comparison is strict and applies to the gear only: a pinion shift of 0.45 rules out
    // methods 0 to 2, one of 0.35 leaves them.
    if (!m_bPinion && Value(kPinionShift) > kLargePinionShift) {
        EnableMethods({0, 1, 2}, false);
        checked = 3;
    }
    CheckDialogItem(*this, kMethods[checked].radio, true);
    // A section distance within the tolerance of zero counts as not measured. The pinion reads
    // parameter 52, the gear 53.
    if (IsEqualTol(Value(kSectionDistance[m_bPinion ? 0 : 1]), 0, 0.001))
        EnableMethods({2, 4}, false);
    // This runs for either gear, so methods 3 and 4 are display only; method 3 is stated when the
    // branch above has checked it.
    EnableMethods({3, 4}, false);
}

// ---------------------------------------------------------------------------------------------
// Handlers.

BOOL CdlgBevelSTable::OnCommand(WPARAM wParam, LPARAM lParam) {
    int radios[std::size(kMethods)];
    for (size_t i = 0; i < std::size(kMethods); ++i)
        radios[i] = kMethods[i].radio;
    // All five radio buttons go in as one group; when the click belonged to it, the command goes
    // no further.
    if (CheckClickedRadio(*this, wParam, radios, static_cast<int>(std::size(radios))))
        return TRUE;
    if (LOWORD(wParam) == ID_GEAR_HELP) {
        ShowGearHelp(u"TRM_HELP_GEARS_BEVELSTABLE", nullptr);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgBevelSTable::OnHelpInfo(HELPINFO*) {
    ShowGearHelp(u"TRM_HELP_GEARS_BEVELSTABLE", nullptr);
    return TRUE;
}

BOOL CdlgBevelSTable::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}

// ---------------------------------------------------------------------------------------------
// The table.

int CdlgBevelSTable::ChosenMethod() {
    // Method 0 is the fallback, so the result is a valid index into kMethods even if nothing is
    // checked. Method 3 can come back although its controls are disabled.
    for (int index : {1, 2, 3, 4})
        if (IsDialogItemChecked(*this, kMethods[index].radio))
            return index;
    return 0;
}

// Every method, the concentric circles included, states its thickness and height in rows 8
// and 9, so that the table carries the data the dialog shows.
void CdlgBevelSTable::WriteRows(GearTableBuilder& table, int methodIndex) {
    for (const Row& row : kRowsShown) {
        // Rows 0 to 7 get the flag, rows 10 to 16 are left without it.
        if (row.row <= kLastGeneralRow)
            table.SetFlag(row.row, 0, 0);
        table.SetText(row.row, 0, LoadResourceText(row.label));
        table.SetText(row.row, 1, row.subscript ? table.Symbol(row.symbol, row.subscript) : TrmStringW(row.symbol));
        // Copying the control's text keeps the table's rounding and angle format identical to the
        // dialog's.
        table.SetText(row.row, 2, DialogItemText(*this, row.control));
    }
    const Method& method = kMethods[methodIndex];
    const TrmStringW labels[] = {DialogItemText(*this, method.radio), DialogItemText(*this, method.heightLabel)};
    for (INT row : {8, 9}) {
        if (methodIndex != kSectionMethod)
            table.SetFlag(row, 0, 0);
        // The circle methods take their labels from the dialog, where the diameter is already
        // filled in: row 8 uses labels[0] from the radio button, row 9 labels[1]. The other
        // methods load the plain resource text.
        table.SetText(row, 0, methodIndex >= 3 ? labels[row - 8] : LoadResourceText(row == 8 ? method.label : method.heightText));
    }
    table.SetText(8, 1, table.Symbol(u"s", method.thicknessIndex));
    table.SetText(8, 2, table.Tolerance(DialogItemText(*this, method.thickness), DialogItemText(*this, method.upper),
                                        DialogItemText(*this, method.lower)));
    table.SetText(9, 1, table.Symbol(u"h", method.heightIndex));
    table.SetText(9, 2, DialogItemText(*this, method.height));
}

void CdlgBevelSTable::OnOK() {
    GearTableBuilder table;
    // Returning before CDialog::OnOK leaves the dialog open and m_holder untouched.
    if (!table.Create(this))
        return;
    const int method = ChosenMethod();
    table.Format(kRows);
    WriteRows(table, method);
    table.ThickTop(kFirstObligatoryRow);
    // The part number of the adjacent gear: its label over two rows, its text over the value
    // columns of both.
    table.ThickBottom(kPartNumberRow + 1, 0);
    table.ThickBottom(kPartNumberRow + 1, 2);
    table.SetText(kPartNumberRow, 0, LoadResourceText(IDS_TB_PART_NUMBER));
    // Merge takes column before row, the reverse of SetText: this joins column 0 over rows 17 and
    // 18, and the later call joins columns 1 to 2 over the same rows.
    table.Merge(0, kPartNumberRow, 0, kPartNumberRow + 1);
    table.SetText(kPartNumberRow, 1, DialogItemText(*this, IDC_BS_PART_NUMBER));
    table.SetFlag(kPartNumberRow, 1, 1);
    table.Merge(1, kPartNumberRow, 2, kPartNumberRow + 1);
    const INT blockEnds[] = {kLastGeneralRow, kPartNumberRow + 1};
    table.CloseBlocks(blockEnds, static_cast<int>(std::size(blockEnds)));
    // m_holder refers to the caller's own pointer, so the caller finds the table there after the
    // dialog has closed.
    table.HandOver(m_holder);
    // The placement is read from the window, so it is saved before the base class ends the dialog.
    SaveLayout();
    CDialog::OnOK();
}

void CdlgBevelSTable::SaveLayout() {
    CloseGearDialog(*this, u"BevelSTable");
}

void CdlgBevelSTable::OnCancel() {
    SaveLayout();
    CDialog::OnCancel();
}

void CdlgBevelSTable::OnDestroy() {
    CDialog::OnDestroy();
    // FreeDialogToolBar accepts null, so a help bar that could not be made needs no test.
    FreeDialogToolBar(m_pHelpBar);
}
