// Accuracy grades and tolerances of cylindrical and bevel gears (GOST 1643-81, GOST 1758-81).
//
// Of the four large cylindrical tolerance tables below, only some rows are the standard's own:
// the first and last rows of E_cs, E_Ws and T_c, and row h of T_Wm and E_Wms. Every other row of
// those tables is reconstructed around them, not taken from the printed standard; check them
// before relying on those tolerances.
#include "gearaccuracy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The three strings serve as lookup keys, where a letter's position is its index. kMatingLetters
// and kDefaultTolerances run in parallel: position 1 pairs B with b, while E and H both map to h.
// They must stay the same length and in step.
constexpr char16_t kMatingLetters[] = u"ABCDEH";
constexpr char16_t kDefaultTolerances[] = u"abcdhh";
// The order matches the columns of kTc and the rows of kTWm and kEWms, so h is 0, b is 3 and x is
// 7. Reordering it without the tables would silently pick another letter's tolerance.
constexpr char16_t kToleranceLetters[] = u"hdcbazyx";

// The scan stops at the terminator before comparing it, so a zero letter gives -1, as does a
// letter that is not listed.
int IndexOf(const char16_t* letters, WCHAR letter) {
    for (int i = 0; letters[i] != 0; ++i) {
        if (letters[i] == letter)
            return i;
    }
    return -1;
}

// Zero for an unknown mating letter; FormatAccuracyGrade then writes out any nonzero tolerance,
// because none can equal that default.
WCHAR DefaultTolerance(WCHAR mating) {
    const int i = IndexOf(kMatingLetters, mating);
    return i < 0 ? 0 : kDefaultTolerances[i];
}

bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// One degree: up to two digits and a "-"; moves `p` past them.
bool ReadDegree(LPCWSTR& p, int& degree) {
    if (!IsDigit(*p))
        return false;
    degree = 0;
    for (int n = 0; n < 2 && IsDigit(*p); ++n, ++p)
        degree = degree * 10 + (*p - u'0');
    // A third digit fails here: "123-" stops at the 3. By then p has already moved, so a caller
    // has to give up on false and not retry from the same pointer.
    if (*p != u'-')
        return false;
    ++p;
    return true;
}

// Column of both runout tables and middle index of kE0. A limit belongs to the band below it: 125
// gives 0, 400 gives 1, and everything larger gives 2 with no upper bound.
int DiameterBand(double d) {
    if (d <= 125)
        return 0;
    return d <= 400 ? 1 : 2;
}

// Module bands of the runout tables: above 3.5 and above 6.3.
int RunoutModuleBand(double m) {
    if (m > 6.3)
        return 2;
    return m > 3.5 ? 1 : 0;
}

// Radial runout F_r in micrometres (rows: 3 x (degree - 4) + module band, columns: d bands).
const double kCylindricalRunout[24][3] = {
    {10, 15, 18}, {11, 16, 20}, {13, 18, 22}, {16, 22, 28}, {18, 25, 32}, {20, 28, 36},
    {25, 36, 45}, {28, 40, 50}, {32, 45, 56}, {36, 50, 63}, {40, 56, 71}, {45, 63, 80},
    {45, 63, 80}, {50, 71, 90}, {56, 80, 100}, {71, 80, 100}, {80, 100, 112}, {90, 112, 125},
    {100, 112, 125}, {125, 140, 140}, {140, 160, 160}, {125, 140, 160}, {160, 180, 180}, {180, 200, 200}};
// For degree 7, module 5 and diameter 200 the row is 3 * (7 - 4) + 1 = 10 and the column is 1,
// which gives 56 micrometres.
const double kBevelRunout[24][3] = {
    {10, 15, 18}, {11, 16, 20}, {13, 18, 22}, {16, 22, 28}, {18, 25, 32}, {20, 28, 38},
    {25, 36, 45}, {28, 40, 50}, {32, 45, 56}, {36, 50, 63}, {40, 56, 71}, {45, 63, 80},
    {45, 63, 80}, {50, 71, 90}, {56, 80, 100}, {56, 80, 100}, {63, 90, 112}, {71, 100, 125},
    {71, 100, 125}, {80, 112, 140}, {90, 125, 160}, {90, 125, 160}, {100, 140, 180}, {112, 160, 200}};

// Smallest deviation of the tooth thickness E_cs and of the common normal E_Ws, micrometres;
// rows by mating type and smoothness degree (H 3-6, 7; E 3-6, 7; D 3-6, 7, 8; C 3-6 .. 9;
// B 3-6 .. 11; A 3-6 .. 11), columns by pitch diameter up to 80, 125, 180, 250, 315, 400, 500,
// 630, 800.
const double kEcs[23][9] = {
    {9, 10, 12, 14, 16, 16, 18, 20, 22},           {15, 17, 20, 24, 26, 27, 30, 34, 38},
    {25, 29, 33, 38, 44, 46, 52, 57, 65},          {30, 35, 42, 48, 54, 57, 64, 71, 80},
    {33, 39, 46, 52, 59, 63, 70, 79, 88},          {39, 45, 54, 62, 69, 74, 82, 92, 104},
    {48, 56, 68, 79, 85, 92, 102, 115, 132},       {48, 56, 65, 75, 85, 90, 100, 113, 128},
    {54, 63, 74, 85, 95, 101, 113, 127, 144},      {63, 74, 88, 101, 111, 119, 133, 149, 172},
    {77, 91, 111, 129, 137, 149, 167, 188, 219},   {73, 84, 97, 112, 128, 138, 151, 169, 192},
    {78, 91, 105, 122, 138, 149, 163, 183, 208},   {87, 102, 120, 139, 154, 167, 183, 205, 236},
    {102, 120, 143, 167, 180, 197, 218, 243, 283}, {125, 149, 184, 214, 223, 247, 275, 307, 364},
    {163, 197, 252, 294, 291, 331, 370, 415, 504}, {110, 127, 145, 168, 186, 208, 231, 254, 288},
    {116, 134, 153, 178, 196, 218, 243, 268, 304}, {125, 144, 167, 194, 212, 236, 263, 290, 331},
    {139, 162, 191, 222, 239, 266, 297, 329, 379}, {162, 191, 232, 270, 281, 316, 354, 393, 460},
    {200, 240, 300, 350, 350, 400, 450, 500, 600}};
// DeviationRow and DiameterColumn index this table and kEcs alike, so a row or column moved in one
// has to be moved in the other.
const double kEWs[23][9] = {
    {8, 10, 11, 12, 14, 16, 18, 20, 22},           {13, 17, 19, 20, 24, 26, 29, 34, 37},
    {23, 28, 31, 35, 40, 44, 50, 55, 62},          {28, 34, 39, 43, 50, 54, 61, 69, 77},
    {31, 37, 42, 48, 54, 60, 66, 75, 84},          {36, 44, 50, 56, 64, 70, 78, 89, 100},
    {45, 56, 63, 69, 80, 86, 96, 112, 125},        {45, 54, 61, 70, 79, 86, 96, 108, 122},
    {50, 60, 69, 78, 89, 96, 107, 121, 137},       {59, 72, 82, 91, 105, 111, 125, 145, 163},
    {74, 92, 104, 113, 132, 136, 154, 185, 205},   {68, 80, 91, 104, 119, 131, 143, 160, 182},
    {73, 87, 99, 113, 129, 141, 154, 174, 197},    {82, 99, 112, 126, 145, 156, 172, 197, 223},
    {97, 119, 134, 148, 172, 181, 201, 237, 265},  {123, 153, 171, 185, 218, 221, 249, 305, 338},
    {165, 210, 235, 248, 295, 285, 325, 420, 460}, {103, 120, 136, 157, 174, 196, 218, 240, 272},
    {108, 127, 144, 165, 184, 206, 229, 254, 287}, {117, 139, 157, 178, 200, 221, 247, 277, 313},
    {132, 159, 179, 201, 227, 246, 276, 317, 355}, {158, 193, 216, 238, 273, 286, 324, 385, 428},
    {200, 250, 280, 300, 350, 350, 400, 500, 550}};

// Tooth thickness tolerance T_c, micrometres: rows by F_r up to 8 .. 200, columns by the
// tolerance letters h d c b a z y x.
const double kTc[15][8] = {
    {20, 25, 35, 40, 50, 70, 80, 100},     {22, 27, 38, 43, 54, 74, 86, 107},
    {23, 29, 41, 46, 57, 79, 93, 115},     {27, 32, 46, 53, 65, 88, 106, 129},
    {30, 36, 52, 59, 72, 97, 119, 144},    {34, 40, 58, 67, 81, 108, 135, 162},
    {40, 47, 68, 79, 94, 124, 158, 188},   {47, 54, 79, 92, 108, 142, 183, 217},
    {55, 63, 93, 108, 127, 164, 216, 253}, {63, 72, 107, 124, 145, 186, 248, 290},
    {80, 91, 134, 156, 181, 231, 312, 362}, {97, 109, 162, 189, 218, 276, 377, 435},
    {118, 132, 196, 229, 263, 332, 458, 527}, {147, 164, 245, 285, 327, 410, 571, 654},
    {180, 200, 300, 350, 400, 500, 700, 800}};

// Common normal: the deviation part by F_r alone, then the mean-normal tolerance T_Wm and
// deviation E_Wms by tolerance letter (rows h d c b a z y x) and F_r (below 6 .. 200, beyond).
const double kTW[16] = {2, 2, 2, 3, 3, 4, 5, 7, 9, 11, 14, 18, 22, 25, 35, 45};
// The inner index is the runout column found in CommonNormalDeviations. It also indexes kTW and
// kEWms, so all three need the same 16 runout bands.
const double kTWm[8][16] = {
    {16, 16, 16, 18, 20, 20, 20, 22, 25, 25, 28, 30, 40, 55, 70, 80},
    {20, 20, 20, 22, 24, 24, 24, 26, 29, 29, 32, 34, 45, 62, 78, 89},
    {28, 28, 28, 31, 35, 34, 34, 37, 42, 42, 47, 50, 67, 92, 117, 133},
    {32, 32, 32, 36, 40, 40, 39, 43, 49, 49, 55, 59, 78, 107, 136, 156},
    {40, 40, 40, 44, 48, 48, 47, 52, 58, 58, 64, 68, 90, 123, 156, 178},
    {56, 56, 55, 61, 66, 65, 63, 68, 76, 75, 82, 87, 114, 155, 196, 222},
    {64, 64, 64, 72, 79, 79, 79, 87, 98, 98, 110, 117, 156, 214, 272, 311},
    {80, 80, 79, 88, 97, 96, 95, 103, 116, 115, 128, 136, 180, 246, 312, 356}};
const double kEWms[8][16] = {
    {20, 20, 20, 25, 28, 28, 30, 35, 40, 50, 60, 70, 80, 100, 140, 160},
    {25, 25, 25, 31, 34, 34, 36, 41, 46, 58, 69, 79, 90, 112, 156, 178},
    {35, 35, 35, 43, 48, 48, 51, 60, 68, 85, 101, 118, 134, 167, 234, 267},
    {40, 40, 40, 50, 56, 55, 59, 69, 79, 98, 117, 137, 156, 195, 272, 311},
    {50, 50, 50, 61, 68, 67, 71, 82, 93, 115, 137, 159, 180, 224, 312, 356},
    {70, 70, 69, 85, 92, 90, 95, 108, 121, 149, 177, 202, 228, 283, 392, 444},
    {80, 80, 80, 100, 111, 111, 118, 138, 157, 196, 235, 273, 312, 390, 545, 622},
    {100, 100, 99, 123, 136, 134, 142, 164, 186, 230, 274, 317, 360, 448, 624, 711}};

// Row of the E_cs / E_Ws tables; `other` for a mating letter outside "ABCDEH".
int DeviationRow(WCHAR mating, int s, int other) {
    // Each listed letter owns a block of consecutive rows, with the degree as an offset into it.
    // Degrees up to 6 share the block's first row, and the upper limit keeps high degrees from
    // running into the next letter's rows. B with degree 7 gives 7 + 5 = 12; B with degree 12
    // stays at 16.
    switch (mating) {
    case u'A': return std::min(s < 6 ? 17 : s + 11, 22);
    case u'B': return std::min(s < 6 ? 11 : s + 5, 16);
    case u'C': return std::min(s < 6 ? 7 : s + 1, 10);
    case u'D': return s <= 6 ? 4 : (s == 7 ? 5 : 6);
    case u'E': return s <= 6 ? 2 : 3;
    case u'H': return s <= 6 ? 0 : 1;
    default: return other;
    }
}

int DiameterColumn(double d) {
    static const double kLimits[9] = {80, 125, 180, 250, 315, 400, 500, 630, 800};
    int c = 0;
    // The comparison is strict, so 79.9 gives column 0 and 80 gives column 1. Stopping at 8 puts
    // larger diameters in the last column, and the negated test sends a NaN there too.
    while (c < 8 && !(d < kLimits[c]))
        ++c;
    return c;
}

int ToleranceColumn(WCHAR letter) {
    const int j = IndexOf(kToleranceLetters, letter);
    // An unlisted letter takes the column of x, which holds the largest tolerances of kTc.
    return j < 0 ? 7 : j;
}

}  // namespace

TrmStringW FormatAccuracyGrade(TrmStringW& text, const AccuracyGrade& grade) {
    if (grade.kinematic == grade.smoothness && grade.smoothness == grade.contact)
        text.Format(u"%d-", grade.kinematic);
    else
        text.Format(u"%d-%d-%d-", grade.kinematic, grade.smoothness, grade.contact);
    text += grade.mating;
    // ParseAccuracyGrade fills in the same default for a missing letter, so leaving it out here
    // loses nothing: A with a is written "A", A with b is written "Ab".
    if (grade.tolerance != DefaultTolerance(grade.mating))
        text += grade.tolerance;
    return text;
}

// Reads one degree, then decides by the next character: a mating letter makes that degree count
// for all three, anything else must begin two more degrees. The grade is filled only after the
// whole text has passed, so a failed parse leaves the caller's values untouched.
bool ParseAccuracyGrade(LPCWSTR text, AccuracyGrade& grade) {
    if (text == nullptr)
        return false;
    LPCWSTR p = text;
    int degrees[3] = {0, 0, 0};
    if (!ReadDegree(p, degrees[0]))
        return false;
    if (IndexOf(kMatingLetters, *p) >= 0 && *p != 0) {
        degrees[1] = degrees[2] = degrees[0];
    } else if (!ReadDegree(p, degrees[1]) || !ReadDegree(p, degrees[2])) {
        return false;
    }
    if (*p == 0 || IndexOf(kMatingLetters, *p) < 0)
        return false;
    const WCHAR mating = *p++;
    WCHAR tolerance = DefaultTolerance(mating);
    if (*p != 0) {
        // At most one letter out of a, b, c, d and h may follow the mating letter, and it must end
        // the text; "7-Bab" fails on the second one.
        if (IndexOf(kDefaultTolerances, *p) < 0 || p[1] != 0)
            return false;
        tolerance = *p;
    }
    // ReadDegree yields at most 99, which fits a signed char. Degrees outside the tables are
    // accepted here; the lookup functions clamp them or report them.
    grade.kinematic = static_cast<signed char>(degrees[0]);
    grade.smoothness = static_cast<signed char>(degrees[1]);
    grade.contact = static_cast<signed char>(degrees[2]);
    grade.mating = mating;
    grade.tolerance = tolerance;
    return true;
}

// Multiplies a base deviation by a factor for degree and mating letter, and converts to
// millimetres; delta is in radians. For m 5, d 200, 30 degrees, smoothness 7 and B this is 32 *
// 3.8 / 1000 = 0.1216. The value is set before the range checks, so a negative code still comes
// with a number from the clamped cell.
int BevelChordThicknessDeviation(double& e, const AccuracyGrade& grade, double m, double d, double delta) {
    static const double kE0[3][3][3] = {{{20, 20, 22}, {28, 32, 30}, {36, 50, 45}},
                                        {{22, 22, 25}, {32, 32, 30}, {38, 55, 45}},
                                        {{25, 25, 28}, {36, 36, 34}, {40, 55, 50}}};
    // Rows are smoothness degrees 6 to 11, columns the letters H E D C B A. In the rows from
    // degree 8 on, 1.0 fills the cells whose degree exceeds kMaxDegree for that letter; the degree
    // check below rejects them.
    static const double kK[6][6] = {{0.9, 1.45, 1.8, 2.4, 3.4, 5.0}, {1.0, 1.6, 2.0, 2.7, 3.8, 5.5},
                                    {1.0, 1.0, 2.2, 3.0, 4.2, 6.0},  {1.0, 1.0, 1.0, 3.2, 4.6, 6.6},
                                    {1.0, 1.0, 1.0, 1.0, 4.9, 7.0},  {1.0, 1.0, 1.0, 1.0, 1.0, 7.8}};
    const double deg = delta * 180.0 / std::numbers::pi;
    const int moduleBand = m <= 3.5 ? 0 : (m <= 6.3 ? 1 : 2);
    const int angleBand = deg <= 20 ? 0 : (deg <= 45 ? 1 : 2);
    const int s = grade.smoothness;
    // A mating letter outside the table takes the loosest column, A.
    const int letter = IndexOf(u"HEDCBA", grade.mating);
    const int column = letter < 0 ? 5 : letter;
    e = kE0[moduleBand][DiameterBand(d)][angleBand] * kK[std::clamp(s - 6, 0, 5)][column] / 1000.0;
    // The first failed check decides the code: m 12 with d 900 answers -1, not -2.
    if (m > 10 || m < 1)
        return -1;
    if (d > 800)
        return -2;
    if (deg > 45)
        return -3;
    static const int kMaxDegree[6] = {7, 7, 8, 9, 10, 11};
    if (s < 4 || s > 11 || s > kMaxDegree[column])
        return -4;
    return 0;
}

int BevelChordThicknessTolerance(double& t, const AccuracyGrade& grade, double m, double d) {
    static const double kLimits[14] = {8, 10, 12, 16, 20, 25, 32, 40, 50, 60, 80, 100, 125, 160};
    static const double kT[5][15] = {
        {21, 22, 24, 26, 28, 32, 38, 42, 50, 60, 70, 90, 110, 130, 160},
        {25, 28, 30, 32, 36, 42, 48, 55, 65, 75, 90, 110, 130, 160, 200},
        {30, 34, 36, 40, 45, 52, 60, 70, 80, 95, 110, 140, 170, 200, 260},
        {40, 45, 48, 52, 58, 65, 75, 85, 100, 120, 130, 170, 200, 250, 320},
        {52, 55, 60, 65, 75, 85, 95, 110, 130, 150, 180, 220, 260, 320, 400}};
    // Degrees below the table (4) take its first rows.
    const int s = std::clamp(static_cast<int>(grade.smoothness), 4, 11);
    const double fr = kBevelRunout[3 * (s - 4) + RunoutModuleBand(m)][DiameterBand(d)];
    int i = 0;
    // A runout equal to a limit stays in that limit's column, and one above 160 gets the extra
    // column 14. A runout of 56 stops at 60, column 9, where letter b gives 120 micrometres,
    // returned as 0.12.
    while (i < 14 && kLimits[i] < fr)
        ++i;
    const int letter = IndexOf(u"hdcba", grade.tolerance);
    t = kT[letter < 0 ? 0 : letter][i] / 1000.0;
    if (m > 10 || m < 1)
        return -1;
    return d > 800 ? -2 : 0;
}

double RadialRunoutTolerance(const AccuracyGrade& grade, double m, double d) {
    // Limiting the base to 0 .. 21 leaves room for the module band of 0 .. 2 within the 24 rows.
    // Degree 3 therefore reads as 4, and degree 12 as 11.
    const int row = std::clamp(3 * (grade.kinematic - 4), 0, 21) + RunoutModuleBand(m);
    return kCylindricalRunout[row][DiameterBand(d)];
}

// The deviation depends on the smoothness degree, the tolerance on the runout and so on the
// kinematic degree. For 7-B, m 5 and d 200, row 12 and column 3 of kEcs give 0.122; the runout of
// 56 selects row 9 of kTc, where b gives 0.124.
void ConstantChordDeviations(double& eCs, double& tC, const AccuracyGrade& grade, double m, double d) {
    const double fr = RadialRunoutTolerance(grade, m, d);
    eCs = kEcs[DeviationRow(grade.mating, grade.smoothness, 0)][DiameterColumn(d)] / 1000.0;
    static const double kLimits[15] = {8, 10, 12, 16, 20, 25, 32, 40, 50, 60, 80, 100, 125, 160, 200};
    int i = 0;
    while (i < 14 && !(fr <= kLimits[i]))
        ++i;
    tC = kTc[i][ToleranceColumn(grade.tolerance)] / 1000.0;
}

void CommonNormalDeviations(double& eWs, double& tW, double& eWms, double& tWm, const AccuracyGrade& grade,
                            double m, double d) {
    const double fr = RadialRunoutTolerance(grade, m, d);
    eWs = kEWs[DeviationRow(grade.mating, grade.smoothness, 22)][DiameterColumn(d)] / 1000.0;
    static const double kLimits[16] = {6, 8, 10, 12, 16, 20, 25, 32, 40, 50, 60, 80, 100, 125, 160, 200};
    int i = 0;
    // Strict, unlike the search in ConstantChordDeviations: a runout of exactly 50 moves on to
    // column 10 here, and 160 or more ends in column 15. For 7-B, m 5 and d 200 the runout 56
    // gives column 10, hence tW 0.014, tWm 0.055 and eWms 0.117.
    while (i < 15 && !(fr < kLimits[i]))
        ++i;
    const int j = ToleranceColumn(grade.tolerance);
    tW = kTW[i] / 1000.0;
    tWm = kTWm[j][i] / 1000.0;
    eWms = kEWms[j][i] / 1000.0;
}
