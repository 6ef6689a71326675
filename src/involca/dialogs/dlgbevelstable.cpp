// The straight-tooth bevel table dialog: its fields, check methods and rows.
#include "dlgbevelstable.h"

#include <iterator>

#include "resource.h"

namespace {

// Each entry ties a control to a pair of value ids, the pinion's first and the gear's second, and
// to the way the number is shown. Teeth read 302 for the pinion and 303 for the gear, while a
// value the pair shares repeats one id, as the outer distance does with 2 and 2.
constexpr BevelField kFields[] = {
    {IDC_BS_MODULE, 304, 304, BevelShown::kRounded},        {IDC_BS_TEETH, 302, 303, BevelShown::kNumber},
    {IDC_BS_SHIFT, 13, 14, BevelShown::kRounded},           {IDC_BS_THICKNESS_CHANGE, 15, 16, BevelShown::kRounded},
    {IDC_BS_PITCH_CONE, 9, 10, BevelShown::kAngle},         {IDC_BS_SUM, 300, 300, BevelShown::kAngle},
    {IDC_BS_MEAN_MODULE, 4, 4, BevelShown::kRounded},       {IDC_BS_OUTER_DISTANCE, 2, 2, BevelShown::kRounded},
    {IDC_BS_MEAN_DISTANCE, 3, 3, BevelShown::kRounded},     {IDC_BS_MEAN_DIAMETER, 5, 6, BevelShown::kRounded},
    {IDC_BS_ROOT_CONE, 30, 31, BevelShown::kAngle},         {IDC_BS_TOOTH_HEIGHT, 21, 21, BevelShown::kRounded},
};

// The id pairs keep the pinion-then-gear order of kFields. The pitch chord method has 66 and 67
// for the pinion and 68 and 69 for the gear; the circle chord method repeats 68 and 69 on both
// sides, so it shares the gear's numbers. kStraight takes this array without a count, unlike
// kFields and kRows, so a change in the number of methods has to be matched where the kind is
// read.
constexpr BevelMethod kMethods[] = {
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

// The first number is the table row. Rows 8, 9, 17 and 18 have no entry because the check and part
// number rows go there, so 15 entries and those 4 make 19. kStraight holds 19, 7, 8, 10 and 17 as
// plain literals and only the entry count follows by itself, so moving a row means adjusting them
// by hand. The doubled backslash keeps a code such as U+03C4 as characters in the string.
constexpr BevelRow kRows[] = {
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

// Every method gives 19 rows: the general block to row 7, the check rows 8 and 9, the
// obligatory block from row 10, the part number in rows 17 and 18.
constexpr BevelTableKind kStraight = {
    IDD_BEVEL_STABLE, IDS_BEVEL_STABLE_TITLE, u"BevelSTable", u"TRM_HELP_GEARS_BEVELSTABLE", IDC_BS_HELPBAR,
    kFields, static_cast<int>(std::size(kFields)), kMethods, {210, 212}, kRows, static_cast<int>(std::size(kRows)),
    IDC_BS_ACCURACY, IDC_BS_TOOTH_TYPE, IDC_BS_CONTOUR, IDC_BS_PART_NUMBER, IDS_TOOTH_STRAIGHT,
    IDS_CONTOUR_BEVEL_STRAIGHT, 19, 7, 8, 10, 17, false, true,
};

}  // namespace

// Adds no behaviour of its own: kStraight selects the controls, ids and rows, and the base class
// does the work. kStraight has static storage, so it outlives every dialog built from it.
CdlgBevelSTable::CdlgBevelSTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent)
    : CBevelTableDlg(kStraight, holder, calculator, pinion, parent) {}
