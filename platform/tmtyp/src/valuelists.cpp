// The value-list store object over the host's settings.
#include "tmtyp/objmanager.h"
#include "tmtyp/settings.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace trm {

namespace {

class TmValueListStore final : public ITmObject, public ITmValueListStore {
public:
    TmValueListStore() { addInterface(CLSID_TmValueListStore, static_cast<ITmValueListStore*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmValueListStore; }

    HRESULT openKey(LPCWSTR section, LPCWSTR key) override {
        if (!section || !key)
            return E_INVALIDARG;
        m_section = View(section);
        m_key = View(key);
        m_open = true;
        LogEvent("context", "valueList openKey \"" + ToUtf8(m_section) + "\" \"" + ToUtf8(m_key) + "\"");
        return S_OK;
    }

    HRESULT addValue(LPCWSTR text, INT) override {
        if (!m_open)
            return E_FAIL;
        if (!text)
            return E_POINTER;
        PlatformSettings()->AddToList(m_section, m_key, View(text), false, 0);
        return S_OK;
    }

    HRESULT readValues(TrmArray<TrmStringW>& values, INT count, INT) override {
        values.RemoveAll();
        if (!m_open)
            return E_FAIL;
        // Value lists are what sessions on one folder share (parameter sets, say): a list is
        // read as the file holds it now, so that a change another session made meanwhile is
        // seen before this one writes over it.
        const std::shared_ptr<SettingsStore> settings = PlatformSettings();
        settings->Refresh();
        for (const std::u16string& value : settings->ReadList(m_section, m_key)) {
            if (count >= 0 && values.GetSize() >= count)
                break;
            values.Add(TrmStringW(value.c_str()));
        }
        return S_OK;
    }

    HRESULT clearValues(INT) override {
        if (!m_open)
            return E_FAIL;
        PlatformSettings()->ClearList(m_section, m_key);
        return S_OK;
    }

private:
    bool m_open = false;
    std::u16string m_section;
    std::u16string m_key;
};

HRESULT CreateValueListStore(ITmObject** out) {
    if (!out)
        return E_POINTER;
    *out = new TmValueListStore;
    return S_OK;
}

const bool gRegistered = [] {
    RegisterPlatformClass(CLSID_TmValueListStore, CreateValueListStore, nullptr);
    return true;
}();

}  // namespace

}  // namespace trm
