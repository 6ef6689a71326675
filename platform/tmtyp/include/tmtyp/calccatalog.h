// The platform's calculation catalogue (`ITmAnalysisManager`, class and interface
// {00000005-000A-AAAA-AAAA-050B00000000}), report dictionary (`ITmReportDictionary`, class
// and interface {00000003-000A-AAAA-AAAA-050B00000000}), both created through the object
// manager like any platform object, and the calculator interface (`ITmCalculator`,
// {00000001-000A-AAAA-AAAA-050B00000000}) the catalogue drives.
//
// The catalogue keeps the calculators registered with it (group and name texts, the 64-bit
// catalogue id carried as the bit pattern of a double, the class id) for the whole process;
// it starts one on request by creating an object of its class through the object manager and
// calling its run operation. Analyses are calculators kept in a document. Starting a
// calculator and every analysis call are logged under the source "calccatalog".
// The report dictionary holds key to text pairs in the order they were first set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmReportDictionary = trmMakeClassId(0x3, 0x000A);
inline constexpr IID IID_ITmReportDictionary = CLSID_TmReportDictionary;
inline constexpr CLSID CLSID_TmAnalysisManager = trmMakeClassId(0x5, 0x000A);
inline constexpr IID IID_ITmAnalysisManager = CLSID_TmAnalysisManager;
inline constexpr IID IID_ITmCalculator = trmMakeClassId(0x1, 0x000A);
// The document object that keeps one analysis (the stand-in's own class).
inline constexpr CLSID CLSID_TmAnalysis = trmMakeClassId(0x10, 0x000A);

struct ITrmStream;

class ITmReportDictionary : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmReportDictionary;

    // Sets the text of `key` (a later value replaces an earlier one).
    virtual HRESULT setValue(LPCWSTR key, LPCWSTR text) = 0;
    // S_FALSE and an empty text for a key that was never set.
    virtual HRESULT getValue(LPCWSTR key, TrmStringW& text) = 0;
    virtual INT getCount() = 0;
    virtual HRESULT getAt(INT index, TrmStringW& key, TrmStringW& text) = 0;
    // Shows the report of the values for the window: a message box listing "key: text" lines
    // (S_FALSE, nothing shown, when the dictionary is empty).
    virtual HRESULT showReport(HWND window, INT a, INT b) = 0;
};

// A calculation: its operations follow those of ITmObject.
class ITmCalculator : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmCalculator;

    virtual HRESULT Run(HWND parent) = 0;
    virtual HRESULT Edit(HWND parent) = 0;
    virtual HRESULT Load(ITrmStream* stream) = 0;
    virtual HRESULT Save(ITrmStream* stream) = 0;
    virtual HRESULT SetParamByKey(const TRMVariant& value, LPCWSTR key) = 0;
    virtual HRESULT SetParam(const TRMVariant& value, INT id) = 0;
    virtual HRESULT GetParamByKey(TRMVariant& value, LPCWSTR key) = 0;
    virtual HRESULT GetParam(TRMVariant& value, INT id) = 0;
    // The report dictionary (one reference) in `*dictionary`, null when none could be made.
    virtual void GetReportValues(ITmReportDictionary** dictionary) = 0;
    virtual bool IsAvailable() = 0;
};

class ITmAnalysisManager : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmAnalysisManager;

    // `group` and `name` may be null. Registering a catalogue id again replaces its entry.
    virtual HRESULT registerCalculator(LPCWSTR group, LPCWSTR name, double catalogueId, REFCLSID classId) = 0;

    // Analyses: calculators kept in the active document (as analysis objects of the class
    // CLSID_TmAnalysis, saved with the document). The filters of this catalogue object choose
    // which calculator classes it lists (none: every class).
    virtual HRESULT addClassFilter(REFCLSID classId, INT flag) = 0;
    // The ids of the listed analyses in the order they were added.
    virtual HRESULT getAnalysisIds(trmWorkIDArray& ids) = 0;
    // The calculator of the analysis with one reference; E_INVALIDARG (null) for an id that is
    // no analysis.
    virtual HRESULT getAnalysis(ITmCalculator** analysis, const trmWorkID& id) = 0;
    // The analysis wizard: an existing analysis is edited (`Edit`), for the null id a new
    // calculator of the first filtered class is run and, when it finished (0), added; `id`
    // names the analysis afterwards. 0 when the person finished the wizard.
    virtual HRESULT runWizard(trmWorkID& id, HWND owner) = 0;
    // Takes the calculator into the active document: as the analysis `id` names when there is
    // one of the calculator's class (its calculator replaced), else as a new analysis whose id
    // goes to `id`; an analysis of another class stays beside it. E_FAIL without a document.
    virtual HRESULT addAnalysis(ITmCalculator* calculator, trmWorkID& id) = 0;

    // A new calculator of the registered catalogue id with one reference in `*out`:
    // E_INVALIDARG for an id never registered, REGDB_E_CLASSNOTREG when its class is unknown
    // to the object manager, E_NOINTERFACE when the object is no calculator.
    virtual HRESULT createCalculator(double catalogueId, ITmCalculator** out) = 0;
    // Creates the calculator and runs it under `parent`; the run's own answer, or the failure
    // of creating it.
    virtual HRESULT runCalculator(double catalogueId, HWND parent) = 0;
    // The same for the calculator registered under `name` (the first registered of that name).
    virtual HRESULT runCalculator(LPCWSTR name, HWND parent) = 0;
};

// The platform's own factories of the two classes (the object manager knows them).
HRESULT trmCreateReportDictionary(ITmObject** out);
HRESULT trmCreateAnalysisManager(ITmObject** out);

namespace trm {

struct CalculatorEntry {
    std::u16string group;  // empty when none was given
    std::u16string name;
    bool hasGroup = false;
    bool hasName = false;
    std::uint64_t catalogueId = 0;
    CLSID classId{};
};

// Runs the calculator registered under `name` through a fresh catalogue object (the host's
// way of starting a calculation by name).
HRESULT RunCalculatorByName(LPCWSTR name, HWND parent);

// The host's "analysis" command: the calculator of the catalogue id written as 16 hexadecimal
// digits, or of the name CalculatorName gives, is run through the analysis wizard and, when
// the person finished it, kept as an analysis of the active document. E_INVALIDARG for a
// calculator never registered; otherwise the wizard's answer.
HRESULT RunAnalysisCommand(const std::vector<std::u16string>& args);
// The calculator "analysis" would start for a catalogue id or a name as a person types them
// (any case, blanks to spare, "е" for "ё"); null for none.
const CalculatorEntry* FindCalculator(const std::u16string& nameOrId);
// The name a person starts a calculator by, in the language of the user interface: the name
// it was registered under, else the kind of analysis the calculator itself gives (its
// "trm_StringType"); empty when it has neither.
std::u16string CalculatorName(const CalculatorEntry& entry);

// Every registration made since the platform was last reset, in order.
const std::vector<CalculatorEntry>& CalculatorEntries();
// The 64-bit catalogue id whose bit pattern the double carries.
std::uint64_t CatalogueIdBits(double catalogueId);

}  // namespace trm
