// The services the calculators and the dialogs share.
#include "gearservices.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "win/resource.h"
#include "tmtyp/objmanager.h"
#include "trmgeometry.h"
#include "trmtypes.h"

// Gives the calculators and dialogs their common plumbing. A dialog entry point goes through
// RunDialog, which takes the runner installed for it or else the library's own dialog from a
// second table of the same shape. Texts are loaded through this module handle, and number texts
// are judged by IsNumberText and read by ParseDouble. The debug switch and the material matching
// ask the host through gpTmContext and gpTmObjManager, and give up quietly when those are null.
HINSTANCE gInvolcaModule = nullptr;

namespace {

// The table is built on the first call, so runners can be installed while the library is being
// attached without depending on the order in which globals are initialised.
GearDialogRunners& Runners() {
    static GearDialogRunners runners;
    return runners;
}

GearDialogRunners& LibraryDialogs() {
    static GearDialogRunners dialogs;
    return dialogs;
}

// A runner left unset is the library's own dialog.
INT RunDialog(GearDialogRunner runner, GearDialogRunner dialog, ITmGearCalculator* calculator, HWND parent) {
    if (!calculator)
        return E_POINTER;
    if (!runner)
        runner = dialog;
    // A copy of the library whose dialogs were never installed must not pass for a cancel.
    if (!runner)
        ERRRET(1);
    return runner(calculator, parent);
}

}  // namespace

INT ShowBevelInitDialog(ITmGearCalculator* calculator, HWND parent) {
    return RunDialog(Runners().bevelInit, LibraryDialogs().bevelInit, calculator, parent);
}

INT ShowBevelGeomDialog(ITmGearCalculator* calculator, HWND parent) {
    return RunDialog(Runners().bevelGeom, LibraryDialogs().bevelGeom, calculator, parent);
}

INT ShowSpurCalcInputDialog(ITmGearCalculator* calculator, HWND parent) {
    return RunDialog(Runners().spurCalcInput, LibraryDialogs().spurCalcInput, calculator, parent);
}

INT ShowSpurTestInputDialog(ITmGearCalculator* calculator, HWND parent) {
    return RunDialog(Runners().spurTestInput, LibraryDialogs().spurTestInput, calculator, parent);
}

INT ShowGearsResultDialog(ITmGearCalculator* calculator, HWND parent) {
    return RunDialog(Runners().results, LibraryDialogs().results, calculator, parent);
}

GearDialogRunners SetGearDialogRunners(const GearDialogRunners& runners) {
    // Copied before the assignment below, so that a caller can pass the result back to this
    // function and restore the earlier table.
    const GearDialogRunners previous = Runners();
    Runners() = runners;
    return previous;
}

void SetLibraryGearDialogs(const GearDialogRunners& dialogs) {
    LibraryDialogs() = dialogs;
}

bool IsCalculatorDebugMode() {
    if (!gpTmContext)
        return false;
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
    if (!section)
        return false;
    INT value = 0;
    // A failed read is taken as an absent entry: the 0 is written back, and value is set again
    // because nothing is known of what the read left in it.
    if (!section->readInt(u"CalculatorDebugMode", value)) {
        section->writeInt(u"CalculatorDebugMode", 0);
        value = 0;
    }
    // Both outcomes of the read run on to this release; a return added above it would leak the
    // section.
    section->Release();
    return value != 0;
}

TrmStringW& LoadResourceText(TrmStringW& text, UINT id) {
    text.LoadString(id, gInvolcaModule);
    return text;
}

TrmStringW LoadResourceText(UINT id) {
    TrmStringW text;
    return LoadResourceText(text, id);
}

TrmStringW& FormatDouble(TrmStringW& text, double value) {
    // "%g" keeps six significant digits: 1234567 becomes 1.23457e+06. A text that will be read
    // back needs FormatDoubleExact.
    text.Format(u"%g", value);
    return text;
}

TrmStringW FormatDouble(double value) {
    TrmStringW text;
    return FormatDouble(text, value);
}

TrmStringW FormatDoubleExact(double value) {
    return ExactNumberText(value);
}

double ParseDouble(LPCWSTR text) {
    return TrmStringW(text).ParseDouble(u".,");
}

INT ParseInt(LPCWSTR text) {
    return TrmStringW(text).ToInt();
}

namespace {

bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// Skips a run of digits; answers how many there were.
int SkipDigits(const WCHAR*& at) {
    int count = 0;
    for (; IsDigit(*at); ++at)
        ++count;
    return count;
}

}  // namespace

bool IsNumberText(LPCWSTR text) {
    TrmStringW trimmed(text ? text : u"");
    trimmed.Trim(u" \t");
    const WCHAR* at = trimmed.GetString();
    if (*at == u'+' || *at == u'-')
        ++at;
    // "2,5" counts 1 + 1 digits, and "5." or ".5" pass with one. A lone "." and a null text end
    // with none, so ParseDouble below is not reached with null.
    int digits = SkipDigits(at);
    if (*at == u'.' || *at == u',') {
        ++at;
        digits += SkipDigits(at);
    }
    if (digits == 0)
        return false;
    if (*at == u'e' || *at == u'E') {
        ++at;
        if (*at == u'+' || *at == u'-')
            ++at;
        // An exponent mark needs digits of its own: "1e" and "1e+" are refused.
        if (SkipDigits(at) == 0)
            return false;
    }
    // "1e400" is written like a number but no double holds it.
    return *at == 0 && std::isfinite(ParseDouble(text));
}

void ParamItemToText(TrmStringW& text, const TmParamItem& item) {
    text.Empty();
    if (item.kind == kTmParamNumber)
        FormatDouble(text, item.number);
    else if (item.kind == kTmParamText)
        text = item.text;
}

void SetParamItemFromText(LPCWSTR text, TmParamItem& item) {
    if (item.kind == kTmParamNumber)
        item.SetDouble(ParseDouble(text));
    else if (item.kind == kTmParamText)
        item.SetText(TrmStringW(text));
    else
        item.SetDouble(kTmParamUnset);
}

bool IsEqualInterfaceId(REFIID first, REFIID second) {
    return first == second;
}

void MatchDefaultMaterials(GearMaterial& pinion, GearMaterial& gear) {
    if (!gpTmObjManager)
        return;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmGearMaterialManager);
    if (!object)
        return;
    ITmGearMaterialManager* manager = nullptr;
    if (FAILED(object->QueryInterface(CLSID_TmGearMaterialManager, reinterpret_cast<void**>(&manager))) || !manager)
        return;
    // With an empty table there is no record 0 to fall back on, so both materials stay as they
    // came.
    if (manager->Open() == 0 && manager->GetCount() > 0) {
        INT index = 0;
        if (manager->FindRecord(index, pinion, 0) != 0)
            manager->GetRecord(pinion, 0);
        if (manager->FindRecord(index, gear, 0) != 0)
            manager->GetRecord(gear, 0);
    }
    // QueryInterface gave this pointer a reference of its own, apart from the one the smart
    // pointer holds.
    manager->Release();
}
