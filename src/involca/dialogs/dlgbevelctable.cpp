// The circular-tooth bevel table dialog: its fields, check methods and rows, and the two lists
// of the axial tooth form and the direction of the tooth line.
#include "dlgbevelctable.h"

#include <iterator>

#include "dlgservices.h"
#include "engine/gearservices.h"
#include "resource.h"

namespace {

// Each entry gives the pinion's parameter first and the gear's second, so the teeth come from 302
// or 303. Equal ids, as in 74 and 74 for the normal module, mark a value both gears share.
constexpr BevelField kFields[] = {
    {IDC_BC_NORMAL_MODULE, 74, 74, BevelShown::kRounded},    {IDC_BC_TEETH, 302, 303, BevelShown::kNumber},
    {IDC_BC_BETA, 85, 85, BevelShown::kAngle},               {IDC_BC_SHIFT, 13, 14, BevelShown::kRounded},
    {IDC_BC_THICKNESS_CHANGE, 15, 16, BevelShown::kRounded}, {IDC_BC_PITCH_CONE, 9, 10, BevelShown::kAngle},
    {IDC_BC_CUTTER, 336, 336, BevelShown::kRounded},         {IDC_BC_SUM, 300, 300, BevelShown::kAngle},
    {IDC_BC_OUTER_MODULE, 82, 82, BevelShown::kRounded},     {IDC_BC_OUTER_DISTANCE, 2, 2, BevelShown::kRounded},
    {IDC_BC_MEAN_DISTANCE, 3, 3, BevelShown::kRounded},      {IDC_BC_MEAN_DIAMETER, 5, 6, BevelShown::kRounded},
    {IDC_BC_ROOT_CONE, 30, 31, BevelShown::kAngle},          {IDC_BC_TOOTH_HEIGHT, 103, 104, BevelShown::kRounded},
};

// The kind carries no count for this array, so it must keep five entries in the order named in
// `BevelTableKind`. For the pinion, the first method takes thickness 105, deviations 138 and 139
// and height 107; for the gear 106, 140, 141 and 108.
constexpr BevelMethod kMethods[] = {
    {IDC_BC_METHOD0, IDC_BC_S0, IDC_BC_S0_UPPER, IDC_BC_S0_LOWER, IDC_BC_H0_LABEL, IDC_BC_H0,
     {{105, 106}, {138, 140}, {139, 141}, {107, 108}}, IDS_TB_CHORD, IDS_TB_CHORD_HEIGHT, u"c", u"c"},
    {IDC_BC_METHOD1, IDC_BC_S1, IDC_BC_S1_UPPER, IDC_BC_S1_LOWER, IDC_BC_H1_LABEL, IDC_BC_H1,
     {{113, 114}, {142, 144}, {143, 145}, {115, 116}}, IDS_TB_NORMAL_PITCH_CHORD, IDS_TB_NORMAL_PITCH_CHORD_HEIGHT,
     u"n", u"a"},
    {IDC_BC_METHOD2, IDC_BC_S2, IDC_BC_S2_UPPER, IDC_BC_S2_LOWER, IDC_BC_H2_LABEL, IDC_BC_H2,
     {{56, 57}, {70, 72}, {71, 73}, {58, 59}}, IDS_TB_SECTION_CHORD, IDS_TB_SECTION_CHORD_HEIGHT, u"x", u"ax"},
    // The concentric-circle methods show the gear's values for either side; the first reuses
    // the gear's deviations of the pitch chord.
    {IDC_BC_METHOD3, IDC_BC_S3, IDC_BC_S3_UPPER, IDC_BC_S3_LOWER, IDC_BC_H3_LABEL, IDC_BC_H3,
     {{117, 117}, {144, 144}, {145, 145}, {118, 118}}, IDS_TB_CIRCLE_CHORD, IDS_TB_CIRCLE_CHORD_HEIGHT, u"y", u"ay"},
    {IDC_BC_METHOD4, IDC_BC_S4, IDC_BC_S4_UPPER, IDC_BC_S4_LOWER, IDC_BC_H4_LABEL, IDC_BC_H4,
     {{135, 135}, {206, 206}, {207, 207}, {61, 61}}, IDS_TB_SECTION_CIRCLE_CHORD, IDS_TB_SECTION_CIRCLE_CHORD_HEIGHT,
     u"yx", u"ayx"},
};

// Row numbers jump from 11 to 14 and stop at 20, because the check rows and the part number fill
// the gaps. The doubled backslash keeps the code \U+03B2 in the string as plain characters, not as
// the Greek letter.
constexpr BevelRow kRows[] = {
    {0, IDS_TB_NORMAL_MODULE, u"m", u"n", IDC_BC_NORMAL_MODULE},
    {1, IDS_TB_TEETH, u"z", nullptr, IDC_BC_TEETH},
    {2, IDS_TB_TOOTH_TYPE, u"-", nullptr, IDC_BC_TOOTH_TYPE},
    {3, IDS_TB_AXIAL_FORM, u"-", nullptr, IDC_BC_AXIAL_FORM},
    {4, IDS_TB_BETA, u"\\U+03B2", u"n", IDC_BC_BETA},
    {5, IDS_TB_DIRECTION, u"-", nullptr, IDC_BC_DIRECTION},
    {6, IDS_TB_CONTOUR, u"-", nullptr, IDC_BC_CONTOUR},
    {7, IDS_TB_SHIFT, u"x", u"n", IDC_BC_SHIFT},
    {8, IDS_TB_THICKNESS_CHANGE, u"x", u"\\U+03C4", IDC_BC_THICKNESS_CHANGE},
    {9, IDS_TB_PITCH_CONE, u"\\U+03B4", nullptr, IDC_BC_PITCH_CONE},
    {10, IDS_TB_CUTTER, u"d", u"0", IDC_BC_CUTTER},
    {11, IDS_TB_ACCURACY, u"-", nullptr, IDC_BC_ACCURACY},
    {14, IDS_TB_SUM, u"\\U+03A3", nullptr, IDC_BC_SUM},
    {15, IDS_TB_OUTER_MODULE, u"m", u"te", IDC_BC_OUTER_MODULE},
    {16, IDS_TB_OUTER_DISTANCE, u"R", u"e", IDC_BC_OUTER_DISTANCE},
    {17, IDS_TB_MEAN_DISTANCE, u"R", nullptr, IDC_BC_MEAN_DISTANCE},
    {18, IDS_TB_MEAN_DIAMETER, u"d", nullptr, IDC_BC_MEAN_DIAMETER},
    {19, IDS_TB_ROOT_CONE, u"\\U+03B4", u"f", IDC_BC_ROOT_CONE},
    {20, IDS_TB_TOOTH_HEIGHT, u"h", u"e", IDC_BC_TOOTH_HEIGHT},
};

// Every method gives 23 rows: the general block to row 11, the check rows 12 and 13, the
// obligatory block from row 14, the part number in rows 21 and 22.
constexpr BevelTableKind kCircular = {
    IDD_BEVEL_CTABLE, IDS_BEVEL_CTABLE_TITLE, u"BevelCTable", u"TRM_HELP_GEARS_BEVELCTABLE", IDC_BC_HELPBAR,
    kFields, static_cast<int>(std::size(kFields)), kMethods, {211, 212}, kRows, static_cast<int>(std::size(kRows)),
    IDC_BC_ACCURACY, IDC_BC_TOOTH_TYPE, IDC_BC_CONTOUR, IDC_BC_PART_NUMBER, IDS_TOOTH_CIRCULAR,
    IDS_CONTOUR_BEVEL_CIRCULAR, 23, 11, 12, 14, 21, true, false,
};

// The bevel gear dialog writes its form code, 1, 2 or 4, to this same parameter when it makes a
// geometry analysis.
constexpr INT kAxialForm = 319;
constexpr LPCWSTR kAxialForms[] = {u"I", u"II", u"III"};
// "Right" must stay first, since LoadKindValues selects entry 0.
constexpr UINT kDirections[] = {IDS_DIRECTION_RIGHT, IDS_DIRECTION_LEFT, IDS_DIRECTION_HERRINGBONE};

}  // namespace

// The base class keeps only a reference to the kind, which is sound because kCircular is a
// constant that outlives every dialog.
CdlgBevelCTable::CdlgBevelCTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent)
    : CBevelTableDlg(kCircular, holder, calculator, pinion, parent) {}

// The axial form is shown, not chosen: form 1 is "I", 2 is "II", anything else "III". The
// direction starts at "right".
void CdlgBevelCTable::LoadKindValues() {
    // The entries must be in the list before one is selected, or CB_SETCURSEL finds nothing to
    // select.
    for (LPCWSTR form : kAxialForms)
        SendDlgItemMessage(IDC_BC_AXIAL_FORM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(form));
    const double form = Value(kAxialForm);
    // The comparison works on the stored code and gives a list index: code 1 gives 0, 2 gives 1,
    // and 4 falls through to 2, "III".
    const WPARAM selected = form == 1 ? 0 : form == 2 ? 1 : 2;
    SendDlgItemMessage(IDC_BC_AXIAL_FORM, CB_SETCURSEL, selected);
    // A disabled list still holds its text, and row 3 of the table takes its value from that text.
    EnableDialogItem(*this, IDC_BC_AXIAL_FORM, false);
    for (UINT direction : kDirections) {
        // The message carries only a pointer, so the loaded text needs a variable that lives until
        // the send returns.
        const TrmStringW text = LoadResourceText(direction);
        SendDlgItemMessage(IDC_BC_DIRECTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text)));
    }
    // Without a selection the list would be blank, and so would the direction in row 5. The list
    // stays enabled, so the user can pick another entry.
    SendDlgItemMessage(IDC_BC_DIRECTION, CB_SETCURSEL, 0);
}
