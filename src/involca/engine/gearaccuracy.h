// The accuracy grade of a gear pair (three accuracy degrees, mating type and tolerance letter),
// its text form ("7-B", "7-8-9-Ab"), and the runout and tooth-thickness tolerances taken from it.
#pragma once

#include "utb/trmstring.h"
#include "win/types.h"

struct AccuracyGrade {
    signed char kinematic = 9;
    signed char smoothness = 9;
    signed char contact = 9;
    WCHAR mating = u'B';
    WCHAR tolerance = u'b';
};

TrmStringW FormatAccuracyGrade(TrmStringW& text, const AccuracyGrade& grade);
bool ParseAccuracyGrade(LPCWSTR text, AccuracyGrade& grade);

// Bevel gears (mm); the codes are 0 or -1 .. -4 for arguments the tables do not cover.
int BevelChordThicknessDeviation(double& e, const AccuracyGrade& grade, double m, double d, double delta);
int BevelChordThicknessTolerance(double& t, const AccuracyGrade& grade, double m, double d);

// Cylindrical gears.
double RadialRunoutTolerance(const AccuracyGrade& grade, double m, double d);  // micrometres
void ConstantChordDeviations(double& eCs, double& tC, const AccuracyGrade& grade, double m, double d);
void CommonNormalDeviations(double& eWs, double& tW, double& eWms, double& tWm, const AccuracyGrade& grade,
                            double m, double d);
