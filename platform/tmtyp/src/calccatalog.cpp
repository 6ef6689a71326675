// The calculation catalogue and the report dictionary of the object library.
#include "tmtyp/calccatalog.h"

#include <cstring>

#include "tmtyp/objmanager.h"
#include "win/eventlog.h"

namespace {

std::vector<trm::CalculatorEntry>& Entries() {
    static std::vector<trm::CalculatorEntry> entries;
    return entries;
}

const bool gResetHooked = (trm::AddResetHook([] { Entries().clear(); }), true);

class TmReportDictionary final : public ITmReportDictionary {
public:
    TmReportDictionary() { addInterface(IID_ITmReportDictionary, static_cast<ITmReportDictionary*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmReportDictionary; }

    HRESULT setValue(LPCWSTR key, LPCWSTR text) override {
        if (!key)
            return E_INVALIDARG;
        const INT index = Find(key);
        if (index >= 0) {
            m_texts.ElementAt(index) = text ? text : u"";
            return S_OK;
        }
        m_keys.Add(TrmStringW(key));
        m_texts.Add(TrmStringW(text ? text : u""));
        return S_OK;
    }

    HRESULT getValue(LPCWSTR key, TrmStringW& text) override {
        text.Empty();
        const INT index = key ? Find(key) : -1;
        if (index < 0)
            return S_FALSE;
        text = m_texts.ElementAt(index);
        return S_OK;
    }

    INT getCount() override { return m_keys.GetSize(); }

    HRESULT getAt(INT index, TrmStringW& key, TrmStringW& text) override {
        if (index < 0 || index >= m_keys.GetSize())
            return E_INVALIDARG;
        key = m_keys.ElementAt(index);
        text = m_texts.ElementAt(index);
        return S_OK;
    }

private:
    INT Find(LPCWSTR key) {
        for (INT i = 0; i < m_keys.GetSize(); ++i) {
            if (m_keys.ElementAt(i) == key)
                return i;
        }
        return -1;
    }

    TrmArray<TrmStringW> m_keys;
    TrmArray<TrmStringW> m_texts;
};

class TmAnalysisManager final : public ITmAnalysisManager {
public:
    TmAnalysisManager() { addInterface(IID_ITmAnalysisManager, static_cast<ITmAnalysisManager*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmAnalysisManager; }

    HRESULT registerCalculator(LPCWSTR group, LPCWSTR name, double catalogueId, REFCLSID classId) override {
        trm::CalculatorEntry entry;
        entry.hasGroup = group != nullptr;
        entry.hasName = name != nullptr;
        if (group)
            entry.group = group;
        if (name)
            entry.name = name;
        entry.catalogueId = trm::CatalogueIdBits(catalogueId);
        entry.classId = classId;
        for (trm::CalculatorEntry& existing : Entries()) {
            if (existing.catalogueId == entry.catalogueId) {
                existing = entry;
                return S_FALSE;
            }
        }
        Entries().push_back(entry);
        return S_OK;
    }
};

template <typename T>
HRESULT Create(ITmObject** out) {
    if (!out)
        return E_POINTER;
    // The tracked allocator answers null rather than throwing.
    *out = new T();
    return S_OK;
}

}  // namespace

HRESULT trmCreateReportDictionary(ITmObject** out) {
    return Create<TmReportDictionary>(out);
}

HRESULT trmCreateAnalysisManager(ITmObject** out) {
    return Create<TmAnalysisManager>(out);
}

namespace {

// Both are platform classes: they stay registered through every reset of the platform.
const bool gClassesRegistered = (trm::RegisterPlatformClass(CLSID_TmReportDictionary, trmCreateReportDictionary, nullptr),
                                 trm::RegisterPlatformClass(CLSID_TmAnalysisManager, trmCreateAnalysisManager, nullptr),
                                 true);

}  // namespace

namespace trm {

const std::vector<CalculatorEntry>& CalculatorEntries() {
    return Entries();
}

std::uint64_t CatalogueIdBits(double catalogueId) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &catalogueId, sizeof bits);
    return bits;
}

}  // namespace trm
