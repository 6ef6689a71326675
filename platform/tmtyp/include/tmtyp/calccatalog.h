// The platform's calculation catalogue (`ITmAnalysisManager`, class and interface
// {00000005-000A-AAAA-AAAA-050B00000000}) and report dictionary (`ITmReportDictionary`, class
// and interface {00000003-000A-AAAA-AAAA-050B00000000}), both created through the object
// manager like any platform object.
//
// The catalogue keeps the calculators registered with it (group and name texts, the 64-bit
// catalogue id carried as the bit pattern of a double, the class id) for the whole process;
// it starts one on request by creating an object of its class and calling its run operation.
// The report dictionary holds key to text pairs in the order they were first set.
#pragma once

#include <cstdint>
#include <vector>

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmReportDictionary = trmMakeClassId(0x3, 0x000A);
inline constexpr IID IID_ITmReportDictionary = CLSID_TmReportDictionary;
inline constexpr CLSID CLSID_TmAnalysisManager = trmMakeClassId(0x5, 0x000A);
inline constexpr IID IID_ITmAnalysisManager = CLSID_TmAnalysisManager;

class ITmReportDictionary : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmReportDictionary;

    // Sets the text of `key` (a later value replaces an earlier one).
    virtual HRESULT setValue(LPCWSTR key, LPCWSTR text) = 0;
    // S_FALSE and an empty text for a key that was never set.
    virtual HRESULT getValue(LPCWSTR key, TrmStringW& text) = 0;
    virtual INT getCount() = 0;
    virtual HRESULT getAt(INT index, TrmStringW& key, TrmStringW& text) = 0;
};

class ITmAnalysisManager : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmAnalysisManager;

    // `group` and `name` may be null. Registering a catalogue id again replaces its entry.
    virtual HRESULT registerCalculator(LPCWSTR group, LPCWSTR name, double catalogueId, REFCLSID classId) = 0;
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

// Every registration made since the platform was last reset, in order.
const std::vector<CalculatorEntry>& CalculatorEntries();
// The 64-bit catalogue id whose bit pattern the double carries.
std::uint64_t CatalogueIdBits(double catalogueId);

}  // namespace trm
