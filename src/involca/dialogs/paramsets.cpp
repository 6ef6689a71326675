// The stored form of parameter sets and their reading and writing through the value lists.
#include "paramsets.h"

#include <algorithm>
#include <string_view>

#include "tmtyp/objmanager.h"
#include "tmtyp/settings.h"
#include "trmtypes.h"
#include "win/com.h"
#include "win/strings.h"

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

bool SameSetName(LPCWSTR a, LPCWSTR b) {
    return lstrcmpiW(a ? a : u"", b ? b : u"") == 0;
}

namespace {

const ParamSet* Named(const std::vector<ParamSet>& sets, size_t first, const TrmStringW& name) {
    for (size_t i = first; i < sets.size(); ++i) {
        if (SameSetName(sets[i].name, name))
            return &sets[i];
    }
    return nullptr;
}

bool Same(const ParamSet* a, const ParamSet& b) {
    return a && ParamSetText(*a) == ParamSetText(b);
}

// The sets a store holds, one of each name: the one stored last (the store gives the last added
// first), in the order they were written.
std::vector<ParamSet> ReadSets(ITmValueListStore& store) {
    TrmArray<TrmStringW> values;
    store.readValues(values, -1, 0);
    std::vector<ParamSet> newestFirst;
    for (INT i = 0; i < values.GetSize(); ++i) {
        ParamSet set = ParseParamSet(values.GetAt(i));
        if (!Named(newestFirst, 0, set.name))
            newestFirst.push_back(std::move(set));
    }
    return {newestFirst.rbegin(), newestFirst.rend()};
}

// Whether another session stored the set of a name otherwise than this session read it
// (`before`; null: not read) since then: changed, stored anew, or deleted or renamed (`now` null).
bool ChangedElsewhere(const ParamSet* before, const ParamSet* now) {
    if (!before)
        return now != nullptr;
    return !now || !Same(before, *now);
}

// What the store is to hold after this session's sets: each set it kept as read stays as the
// store has it now (another session's change of it, or its deletion, stands); each it added or
// changed is its own, replacing what another session stored under that name meanwhile (the name
// goes into `replaced`) or bringing back what another session deleted or renamed (`restored`); a set it deleted stays deleted, but for one another session changed
// meanwhile, whose change is not lost unheard (kept, its name in `keptDeleted`); sets of names
// it never read follow.
std::vector<ParamSet> MergedSets(const std::vector<ParamSet>& read, const std::vector<ParamSet>& mine,
                                 const std::vector<ParamSet>& stored, ParamSetConflicts& conflicts) {
    std::vector<TrmStringW>& replaced = conflicts.replaced;
    std::vector<ParamSet> merged;
    for (const ParamSet& set : mine) {
        const ParamSet* before = Named(read, 0, set.name);
        const ParamSet* now = Named(stored, 0, set.name);
        if (Same(before, set)) {
            if (now && !Named(merged, 0, set.name))
                merged.push_back(*now);
            continue;
        }
        if (Named(merged, 0, set.name))
            continue;
        if (ChangedElsewhere(before, now) && !Same(now, set))
            (now ? replaced : conflicts.restored).push_back(set.name);
        merged.push_back(set);
    }
    for (const ParamSet& set : read) {
        const ParamSet* now = Named(stored, 0, set.name);
        if (Named(mine, 0, set.name) || !now || Same(now, set) || Named(merged, 0, now->name))
            continue;
        merged.push_back(*now);
        conflicts.keptDeleted.push_back(now->name);
    }
    for (const ParamSet& set : stored) {
        if (!Named(read, 0, set.name) && !Named(merged, 0, set.name))
            merged.push_back(set);
    }
    return merged;
}

}  // namespace

void LoadParamSets(REFCLSID classId, std::vector<ParamSet>& sets, TrmStringW& active) {
    active.Empty();
    ITmValueListStore* store = OpenStoreKey(ClassKey(u"SetsList_", classId));
    if (!store)
        return;
    const std::vector<ParamSet> stored = ReadSets(*store);
    store->Release();
    sets.insert(sets.end(), stored.begin(), stored.end());
    ITmValueListStore* activeStore = OpenStoreKey(ClassKey(u"Active_", classId));
    if (!activeStore)
        return;
    TrmArray<TrmStringW> names;
    activeStore->readValues(names, -1, 0);
    activeStore->Release();
    if (names.GetSize() > 0)
        active = names.GetAt(0);
}

// Another session on the same settings folder may have stored, changed or deleted sets since
// this one read them: only this session's own changes are written, over what the store holds
// now, and the list is written anew: one set of each name.
ParamSetConflicts SaveParamSets(REFCLSID classId, const std::vector<ParamSet>& read, const std::vector<ParamSet>& sets,
                                size_t first, const TrmStringW* active) {
    ParamSetConflicts replaced;
    ITmValueListStore* store = OpenStoreKey(ClassKey(u"SetsList_", classId));
    if (!store)
        return replaced;
    const std::vector<ParamSet> mine(sets.begin() + static_cast<std::ptrdiff_t>(std::min(first, sets.size())), sets.end());
    const std::vector<ParamSet> merged = MergedSets(read, mine, ReadSets(*store), replaced);
    store->clearValues(0);
    for (const ParamSet& set : merged)
        store->addValue(ParamSetText(set), 0);
    store->Release();
    if (!active)
        return replaced;
    ITmValueListStore* activeStore = OpenStoreKey(ClassKey(u"Active_", classId));
    if (!activeStore)
        return replaced;
    activeStore->clearValues(0);
    activeStore->addValue(*active, 0);
    activeStore->Release();
    return replaced;
}
