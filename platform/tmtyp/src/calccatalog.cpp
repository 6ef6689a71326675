// The calculation catalogue and the report dictionary of the object library.
#include "tmtyp/calccatalog.h"

#include <cstdio>
#include <cstring>
#include <string>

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

    HRESULT createCalculator(double catalogueId, ITmCalculator** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const trm::CalculatorEntry* entry = FindById(trm::CatalogueIdBits(catalogueId));
        return entry ? Create(*entry, out) : E_INVALIDARG;
    }

    HRESULT runCalculator(double catalogueId, HWND parent) override {
        const trm::CalculatorEntry* entry = FindById(trm::CatalogueIdBits(catalogueId));
        return entry ? Run(*entry, parent) : E_INVALIDARG;
    }

    HRESULT runCalculator(LPCWSTR name, HWND parent) override {
        const trm::CalculatorEntry* entry = FindByName(name);
        return entry ? Run(*entry, parent) : E_INVALIDARG;
    }

private:
    static const trm::CalculatorEntry* FindById(std::uint64_t bits) {
        for (const trm::CalculatorEntry& entry : Entries()) {
            if (entry.catalogueId == bits)
                return &entry;
        }
        return nullptr;
    }

    static const trm::CalculatorEntry* FindByName(LPCWSTR name) {
        if (!name)
            return nullptr;
        for (const trm::CalculatorEntry& entry : Entries()) {
            if (entry.hasName && entry.name == name)
                return &entry;
        }
        return nullptr;
    }

    static HRESULT Create(const trm::CalculatorEntry& entry, ITmCalculator** out) {
        ITmObject* object = nullptr;
        const HRESULT created = gpTmObjManager->createObject(&object, entry.classId, 0);
        if (FAILED(created))
            return created;
        const HRESULT asked = object->QueryInterface(IID_ITmCalculator, reinterpret_cast<void**>(out));
        object->Release();
        return SUCCEEDED(asked) && *out ? S_OK : E_NOINTERFACE;
    }

    static HRESULT Run(const trm::CalculatorEntry& entry, HWND parent) {
        trm::LogEvent("calccatalog", "run " + IdText(entry.catalogueId));
        ITmCalculator* calculator = nullptr;
        const HRESULT created = Create(entry, &calculator);
        if (FAILED(created)) {
            trm::LogEvent("calccatalog", "not created " + StatusText(created));
            return created;
        }
        const HRESULT result = calculator->Run(parent);
        calculator->Release();
        trm::LogEvent("calccatalog", "ran " + StatusText(result));
        return result;
    }

    static std::string IdText(std::uint64_t bits) {
        char text[24];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
        return text;
    }

    static std::string StatusText(HRESULT status) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
        return text;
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

HRESULT RunCalculatorByName(LPCWSTR name, HWND parent) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    ITmAnalysisManager* manager = object ? dynamic_cast<ITmAnalysisManager*>(object.Get()) : nullptr;
    return manager ? manager->runCalculator(name, parent) : E_FAIL;
}

const std::vector<CalculatorEntry>& CalculatorEntries() {
    return Entries();
}

std::uint64_t CatalogueIdBits(double catalogueId) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &catalogueId, sizeof bits);
    return bits;
}

}  // namespace trm
