// The services the calculators and the dialogs of the library share: the entry points of the
// input and result dialogs, the debug switch, texts of the string table, number texts in both
// decimal separators, parser items as texts, and the material records with their database.
#pragma once

#include "gearmaterialmanager.h"
#include "gearcalc.h"
#include "tmtyp/numbertext.h"
#include "utb/trmstring.h"
#include "win/types.h"

// The module whose string tables the texts come from (set when the library is attached).
extern HINSTANCE gInvolcaModule;

// Input dialogs: 0 when the user confirmed, 1 otherwise, E_POINTER without a calculator.
INT ShowBevelInitDialog(ITmGearCalculator* calculator, HWND parent);
INT ShowBevelGeomDialog(ITmGearCalculator* calculator, HWND parent);
INT ShowSpurCalcInputDialog(ITmGearCalculator* calculator, HWND parent);
INT ShowSpurTestInputDialog(ITmGearCalculator* calculator, HWND parent);
// Results dialog: 0 on OK, kGearDialogBack for Back, 1 otherwise, E_POINTER without a calculator.
INT ShowGearsResultDialog(ITmGearCalculator* calculator, HWND parent);

// The runners the dialog entry points call: a runner left null is the library's own dialog;
// tests install their own in its place.
using GearDialogRunner = INT (*)(ITmGearCalculator* calculator, HWND parent);
struct GearDialogRunners {
    GearDialogRunner bevelInit = nullptr;
    GearDialogRunner bevelGeom = nullptr;
    GearDialogRunner spurCalcInput = nullptr;
    GearDialogRunner spurTestInput = nullptr;
    GearDialogRunner results = nullptr;
};
// Replaces the runners; answers the previous ones.
GearDialogRunners SetGearDialogRunners(const GearDialogRunners& runners);
// The library's own dialogs, which the calculators open but which live above them: the dialogs
// hand them down when the library is attached (InstallGearDialogs). Without them an entry point
// whose runner is not set answers 1, as a dialog the user did not confirm.
void SetLibraryGearDialogs(const GearDialogRunners& dialogs);

// "CalculatorDebugMode" of the settings section "Involca.dll"; written as 0 when absent.
bool IsCalculatorDebugMode();
// The text of `id` from this library's string table, in the language of the user interface.
TrmStringW& LoadResourceText(TrmStringW& text, UINT id);
TrmStringW LoadResourceText(UINT id);
// The number with "%g": 2.5, 100, 1e-06.
TrmStringW& FormatDouble(TrmStringW& text, double value);
TrmStringW FormatDouble(double value);
// The shortest "%g" text that reads back as the very number: what was typed for it, where "%g"
// would round 2.0000000001 to 2.
TrmStringW FormatDoubleExact(double value);
// Said to the person with the session's decimal separator: FormatExactInWords (tmtyp/numbertext.h).
// A number typed with "." or "," as the decimal separator; text that is no number reads as 0.
double ParseDouble(LPCWSTR text);
INT ParseInt(LPCWSTR text);
// True when the whole text, blanks around it aside, is a finite number in either decimal
// separator: a sign, digits with at most one "." or ",", and an exponent ("1e-06", as "%g"
// writes it).
bool IsNumberText(LPCWSTR text);
bool IsEqualInterfaceId(REFIID first, REFIID second);

struct TmParamItem;
// A number item as "%g", a text item as its text, any other kind as an empty text.
void ParamItemToText(TrmStringW& text, const TmParamItem& item);
// A number item takes the text as a number, a text item the text; any other item becomes the
// unset number.
void SetParamItemFromText(LPCWSTR text, TmParamItem& item);

// A calculator's default materials checked against the database: each one the database does
// not hold exactly is replaced by its first record; without a database they stay.
void MatchDefaultMaterials(GearMaterial& pinion, GearMaterial& gear);
