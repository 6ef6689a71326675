// What the calculators use of the gear dialogs, settings and texts (the dialogs themselves
// belong to the dialog side of the library): the entry points of the input and result dialogs,
// the debug switch, string loading and number formatting, and the material records.
#pragma once

#include "gearcalc.h"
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

// The runners the dialog entry points call. Until the dialogs are attached, every input dialog
// answers "cancelled" (1) and the results dialog "closed" (1); the dialog side of the library
// (and tests) install their own runners.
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

// "CalculatorDebugMode" of the settings section "Involca.dll"; written as 0 when absent.
bool IsCalculatorDebugMode();
TrmStringW LoadResourceText(UINT id);
TrmStringW FormatDouble(double value);
bool IsEqualInterfaceId(REFIID first, REFIID second);

// A gear material record.
struct GearMaterial {
    TrmStringW Quality;
    double H_0 = 0;
    double H_K = 0;
    double SIG_Flimb = 0;
    double Y_g = 1;
    double Y_d = 1;
    double S_F = 0;
    double SIG_FSt = 0;
    double SIG_T = 0;
    INT BM = 0;
    INT TT = 0;
    INT H_0U = 0;
    INT H_KU = 0;
    TrmStringW Comment;
};

// The material database (class 4).
class ITmGearMaterialManager : public ITmObject {
public:
    static constexpr IID kIid = CLSID_TmGearMaterialManager;
    // 0 when the material table opened; E_FAIL without a database or when already open.
    virtual HRESULT Open() = 0;
    virtual INT GetCount() = 0;
    // The index of the first record from `start` equal to `material` in name, numbers and
    // enumerations (the comment is not compared); E_FAIL when none.
    virtual HRESULT FindRecord(INT& index, const GearMaterial& material, INT start) = 0;
    // E_FAIL for an index out of range.
    virtual HRESULT GetRecord(GearMaterial& material, INT index) = 0;
};

HRESULT CreateGearMaterialManager(ITmObject** out);

// A calculator's default materials checked against the database: each one the database does
// not hold exactly is replaced by its first record; without a database they stay.
void MatchDefaultMaterials(GearMaterial& pinion, GearMaterial& gear);
