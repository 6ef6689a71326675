// The stored form of parameter sets and their reading and writing through the value lists.
#include "paramsets.h"

#include <algorithm>
#include <string_view>

#include "tmtyp/objmanager.h"
#include "tmtyp/settings.h"
#include "trmtypes.h"
#include "win/com.h"

namespace {

constexpr char16_t kSection[] = u"Involca.dll";

TrmStringW ClassKey(LPCWSTR prefix, REFCLSID classId) {
    LPOLESTR text = nullptr;
    TrmStringW key(prefix);
    if (SUCCEEDED(StringFromCLSID(classId, &text)) && text) {
        key += text;
        CoTaskMemFree(text);
    }
    return key;
}

// A store with the list of `key` selected; null when the platform gives none or the key
// cannot be opened. The caller releases it.
ITmValueListStore* OpenStoreKey(const TrmStringW& key) {
    if (!gpTmObjManager)
        return nullptr;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmValueListStore);
    ITmValueListStore* store = nullptr;
    if (!object || FAILED(object->QueryInterface(CLSID_TmValueListStore, reinterpret_cast<void**>(&store))) || !store)
        return nullptr;
    if (store->openKey(kSection, key) != 0) {
        store->Release();
        return nullptr;
    }
    return store;
}

}  // namespace

TrmStringW ParamSetText(const ParamSet& set) {
    TrmStringW text = set.name;
    text += u";";
    for (INT id : set.ids) {
        TrmStringW number;
        number.Format(u"%d;", id);
        text += number;
    }
    return text;
}

ParamSet ParseParamSet(const TrmStringW& text) {
    ParamSet set;
    const std::vector<TrmStringW> pieces = text.Split(u";");
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == 0)
            set.name = pieces[i];
        else
            set.ids.push_back(pieces[i].ToInt());
    }
    return set;
}

bool IsStorableSetName(LPCWSTR name) {
    const std::u16string_view text(name ? name : u"");
    return !text.empty() && text.find(u';') == std::u16string_view::npos;
}

void LoadParamSets(REFCLSID classId, std::vector<ParamSet>& sets, TrmStringW& active) {
    active.Empty();
    ITmValueListStore* store = OpenStoreKey(ClassKey(u"SetsList_", classId));
    if (!store)
        return;
    TrmArray<TrmStringW> values;
    store->readValues(values, -1, 0);
    store->Release();
    // The store gives the last added first: walked backwards, the sets come in written order.
    for (INT i = values.GetSize() - 1; i >= 0; --i)
        sets.push_back(ParseParamSet(values.GetAt(i)));
    ITmValueListStore* activeStore = OpenStoreKey(ClassKey(u"Active_", classId));
    if (!activeStore)
        return;
    TrmArray<TrmStringW> names;
    activeStore->readValues(names, -1, 0);
    activeStore->Release();
    if (names.GetSize() > 0)
        active = names.GetAt(0);
}

namespace {

bool HoldsText(const std::vector<ParamSet>& sets, size_t first, const TrmStringW& text) {
    for (size_t i = first; i < sets.size(); ++i) {
        if (ParamSetText(sets[i]) == text)
            return true;
    }
    return false;
}

}  // namespace

// Another session on the same settings folder may have stored or deleted sets since this one
// read them: only this session's own changes are written, over what the store holds now. New
// sets alone are added to the list; when a set went (deleted, or replaced by its edit) the list
// is written anew: this session's sets in its order, then those another session stored meanwhile.
void SaveParamSets(REFCLSID classId, const std::vector<ParamSet>& read, const std::vector<ParamSet>& sets, size_t first,
                   const TrmStringW* active) {
    ITmValueListStore* store = OpenStoreKey(ClassKey(u"SetsList_", classId));
    if (!store)
        return;
    const bool anyGone = std::any_of(read.begin(), read.end(),
                                     [&](const ParamSet& set) { return !HoldsText(sets, first, ParamSetText(set)); });
    if (!anyGone) {
        for (size_t i = first; i < sets.size(); ++i) {
            if (!HoldsText(read, 0, ParamSetText(sets[i])))
                store->addValue(ParamSetText(sets[i]), 0);
        }
    } else {
        TrmArray<TrmStringW> stored;
        store->readValues(stored, -1, 0);
        const auto storedNow = [&](const TrmStringW& text) {
            for (INT i = 0; i < stored.GetSize(); ++i) {
                if (stored.GetAt(i) == text)
                    return true;
            }
            return false;
        };
        store->clearValues(0);
        // A set this session read and kept unchanged that is no longer stored was deleted by
        // another session: it stays deleted.
        for (size_t i = first; i < sets.size(); ++i) {
            const TrmStringW text = ParamSetText(sets[i]);
            if (!HoldsText(read, 0, text) || storedNow(text))
                store->addValue(text, 0);
        }
        // The store gives the last added first: walked backwards, the others' sets keep their order.
        for (INT i = stored.GetSize() - 1; i >= 0; --i) {
            if (!HoldsText(read, 0, stored.GetAt(i)) && !HoldsText(sets, first, stored.GetAt(i)))
                store->addValue(stored.GetAt(i), 0);
        }
    }
    store->Release();
    if (!active)
        return;
    ITmValueListStore* activeStore = OpenStoreKey(ClassKey(u"Active_", classId));
    if (!activeStore)
        return;
    activeStore->clearValues(0);
    activeStore->addValue(*active, 0);
    activeStore->Release();
}
