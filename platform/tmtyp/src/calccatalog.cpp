// The calculation catalogue and the report dictionary of the object library.
#include "tmtyp/calccatalog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blockread.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "win/eventlog.h"
#include "win/msgbox.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

// Keeps a process-wide list of calculators, keyed by the bit pattern of a double, and runs them or
// stores them in the active document. Registration fills the list; a lookup by id or name gives
// the class id from which the object manager creates a calculator. One kept in a document is
// wrapped in an entity that holds a reference and saves it as class id plus snapshot. The managers
// share the list, which a platform reset empties, while each has its own class filters. A
// dictionary of report keys and texts stands beside them, and static initialisation registers the
// classes with the platform.
std::vector<trm::CalculatorEntry>& Entries() {
    static std::vector<trm::CalculatorEntry> entries;
    return entries;
}

// The comma expression calls AddResetHook during static initialisation and yields true. The hook
// empties the list in place, so a reference from CalculatorEntries stays valid across a reset, but
// a pointer to one entry does not.
const bool gResetHooked = (trm::AddResetHook([] { Entries().clear(); }), true);

void Log(const std::string& text) {
    trm::LogEvent("calccatalog", text);
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(id.ToString().GetString());
}

// A calculator of another class added under an analysis's id (a geometry analysis made from a
// strength analysis) joins the document beside it: only its own class replaces it.
bool SameClass(ITmCalculator* held, ITmCalculator& calculator) {
    // An empty holder counts as the same class, so addAnalysis may fill it. getClassID returns a
    // pointer, hence the comparison of the ids behind it.
    return !held || *held->getClassID() == *calculator.getClassID();
}

// One analysis of a document: the calculator, saved as its class id and its own snapshot.
class TmAnalysis final : public ITmEntity {
public:
    ~TmAnalysis() override { Take(nullptr); }

    const CLSID* getClassID() override { return &CLSID_TmAnalysis; }

    // Borrowed: no reference is added, so a caller that keeps the pointer must add its own, as
    // getAnalysis does.
    ITmCalculator* calculator() const { return m_calculator; }

    // Holds the calculator (one reference of its own).
    void Take(ITmCalculator* calculator) {
        // AddRef comes before Release so that taking the calculator already held cannot destroy
        // it: a count of 1 goes to 2 and back, never to 0.
        if (calculator)
            calculator->AddRef();
        if (m_calculator)
            m_calculator->Release();
        m_calculator = calculator;
    }

    HRESULT Save(ITrmStream* stream) override {
        // Without a calculator there is no class id to write, so this is refused before anything
        // reaches the stream.
        if (!m_calculator)
            return E_UNEXPECTED;
        // The snapshot is filled before the block is opened, so a calculator that fails to save
        // leaves no part of a block in `stream`. Each later step runs only while the result is
        // good, and the single exit releases the snapshot.
        ITrmStream* snapshot = nullptr;
        HRESULT result = trmCreateStream(&snapshot, 0);
        if (SUCCEEDED(result))
            result = m_calculator->Save(snapshot);
        // This 1 is the version Load accepts as the newest; a new layout must raise both together,
        // or its own blocks would be refused on reading.
        if (SUCCEEDED(result))
            result = stream->beginBlock(1, 0, 0);
        if (SUCCEEDED(result))
            result = stream->writeGuid(*m_calculator->getClassID());
        if (SUCCEEDED(result))
            result = stream->writeStream(snapshot);
        if (SUCCEEDED(result))
            result = stream->endBlock();
        if (snapshot)
            snapshot->Release();
        return result;
    }

    // Only the major number is checked, and after LoadBody the stream moves to the block's end, so
    // data that follows the snapshot inside the block is skipped.
    HRESULT Load(ITrmStream* stream) override {
        return trm::detail::ReadVersionBlock(stream, 1, [&] { return LoadBody(stream); });
    }

    // The new object holds no calculator until Take or Load supplies one.
    static HRESULT Create(ITmObject** out) {
        *out = new TmAnalysis;
        return S_OK;
    }

private:
    // The calculator's class and its own snapshot.
    HRESULT LoadBody(ITrmStream* stream) {
        // The reading order must mirror Save: class id first, then the nested stream.
        GUID classId{};
        HRESULT result = stream->readGuid(classId);
        ITrmStream* snapshot = nullptr;
        if (SUCCEEDED(result))
            result = trmCreateStream(&snapshot, 0);
        if (SUCCEEDED(result))
            result = stream->readStream(snapshot);
        // Rewound so that the calculator reads its snapshot from the first byte, wherever
        // readStream left the position.
        if (SUCCEEDED(result))
            result = snapshot->seek(0, kTrmSeekStart);
        if (SUCCEEDED(result))
            result = LoadCalculator(classId, snapshot);
        if (snapshot)
            snapshot->Release();
        return result;
    }

    // Take comes only after a successful load, so a failure leaves the calculator held before in
    // place. `object` drops the creation reference on return; the one added by Take is what keeps
    // the calculator alive.
    HRESULT LoadCalculator(const GUID& classId, ITrmStream* snapshot) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(classId);
        auto* calculator = object ? dynamic_cast<ITmCalculator*>(object.Get()) : nullptr;
        if (!calculator)
            return REGDB_E_CLASSNOTREG;
        const HRESULT result = calculator->Load(snapshot);
        if (SUCCEEDED(result))
            Take(calculator);
        return result;
    }

    // Null or one owned reference; changed only through Take, which keeps the counts balanced.
    ITmCalculator* m_calculator = nullptr;
};

// A null id, a null answer from the object manager and an object of another class all give null,
// so callers test one result. They do not release the pointer.
TmAnalysis* AnalysisOf(const trmWorkID& id) {
    return id.IsNull() ? nullptr : dynamic_cast<TmAnalysis*>(gpTmObjManager->getObject(id));
}

// Two parallel arrays in order of insertion: a key and its text share an index. Keys stay unique
// because setValue overwrites the text of a key it finds.
class TmReportDictionary final : public ITmReportDictionary {
public:
    TmReportDictionary() { addInterface(IID_ITmReportDictionary, static_cast<ITmReportDictionary*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmReportDictionary; }

    // Null text is stored as empty text and removes nothing: the key still counts in getCount and
    // appears in the report.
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

    // The text is cleared first, so a null or missing key gives empty text with S_FALSE. That is a
    // success code: a caller testing only SUCCEEDED cannot tell a missing key from an empty text.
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

    // The numbers are only logged. Keys A and B with texts 1 and 2 give the lines "A: 1" and "B:
    // 2"; the line break goes before each line but the first, so none trails.
    HRESULT showReport(HWND window, INT a, INT b) override {
        Log("showReport " + std::to_string(m_keys.GetSize()) + " " + std::to_string(a) + " " + std::to_string(b));
        if (m_keys.GetSize() == 0)
            return S_FALSE;
        TrmStringW report;
        for (INT i = 0; i < m_keys.GetSize(); ++i) {
            if (i > 0)
                report += u"\n";
            report += m_keys.ElementAt(i);
            report += u": ";
            report += m_texts.ElementAt(i);
        }
        MessageBoxW(window, report, u"Report", MB_OK);
        return S_OK;
    }

private:
    // Linear search, -1 when absent. Both callers rule out a null key first.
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
        // These flags keep a null argument apart from an empty string, which the copied strings
        // alone could not show; FindByName and CalculatorName rely on hasName.
        entry.hasGroup = group != nullptr;
        entry.hasName = name != nullptr;
        if (group)
            entry.group = group;
        if (name)
            entry.name = name;
        // Ids are compared as bits, not as numbers: 0.0 and -0.0 are two different ids, and a NaN
        // pattern equals itself.
        entry.catalogueId = trm::CatalogueIdBits(catalogueId);
        entry.classId = classId;
        for (trm::CalculatorEntry& existing : Entries()) {
            if (existing.catalogueId == entry.catalogueId) {
                // Replaced in place, so a repeated registration keeps its position in the list;
                // S_FALSE tells the caller that the id was taken.
                existing = entry;
                return S_FALSE;
            }
        }
        // Growth may move the entries, so a pointer from a lookup must not be used after another
        // registration.
        Entries().push_back(entry);
        return S_OK;
    }

    // The flag is only logged. Order matters: the first filter is also the class that runWizard
    // creates.
    HRESULT addClassFilter(REFCLSID classId, INT flag) override {
        Log("addClassFilter " + IdText(trmWorkID(classId)) + " " + std::to_string(flag));
        m_filters.push_back(classId);
        return S_OK;
    }

    // The ids come in document order. Without an active document the list is left empty and the
    // answer is S_FALSE.
    HRESULT getAnalysisIds(trmWorkIDArray& ids) override {
        Log("getAnalysisIds");
        ids.RemoveAll();
        ITmDocument* document = gpTmDocManager->getActiveDocument();
        if (!document)
            return S_FALSE;
        const trmWorkIDArray all = document->objectIds();
        for (INT i = 0; i < all.GetSize(); ++i) {
            const TmAnalysis* analysis = AnalysisOf(all.ElementAt(i));
            if (analysis && analysis->calculator() && Listed(*analysis->calculator()->getClassID()))
                ids.Add(all.ElementAt(i));
        }
        return S_OK;
    }

    // On success the caller gets a reference of its own and must release it; an id that leads to
    // no calculator sets the pointer to null.
    HRESULT getAnalysis(ITmCalculator** analysis, const trmWorkID& id) override {
        Log("getAnalysis " + IdText(id));
        if (!analysis)
            return E_POINTER;
        const TmAnalysis* held = AnalysisOf(id);
        *analysis = held ? held->calculator() : nullptr;
        if (!*analysis)
            return E_INVALIDARG;
        (*analysis)->AddRef();
        return S_OK;
    }

    // An id that names an analysis edits its calculator. Any other id starts a new analysis of the
    // first filter's class, so without filters there is nothing to create.
    HRESULT runWizard(trmWorkID& id, HWND owner) override {
        Log("runWizard " + IdText(id));
        if (const TmAnalysis* held = AnalysisOf(id))
            return held->calculator() ? held->calculator()->Edit(owner) : E_UNEXPECTED;
        if (m_filters.empty())
            return E_FAIL;
        TComPtr<ITmObject> object = gpTmObjManager->createObject(m_filters.front());
        auto* calculator = object ? dynamic_cast<ITmCalculator*>(object.Get()) : nullptr;
        if (!calculator)
            return E_FAIL;
        const HRESULT ran = calculator->Run(owner);
        // Compared with S_OK rather than tested with FAILED: a Run that answers S_FALSE adds
        // nothing to the document, and its answer goes back unchanged.
        if (ran != S_OK)
            return ran;
        trmWorkID added;
        const HRESULT result = addAnalysis(calculator, added);
        if (SUCCEEDED(result))
            id = added;
        return result;
    }

    HRESULT addAnalysis(ITmCalculator* calculator, trmWorkID& id) override {
        Log("addAnalysis " + IdText(id));
        if (!calculator)
            return E_POINTER;
        // An analysis of the same class keeps its id and only swaps its calculator. Otherwise
        // control falls through to the append below, and `id` is overwritten with that of the new
        // analysis.
        if (TmAnalysis* held = AnalysisOf(id); held && SameClass(held->calculator(), *calculator)) {
            held->Take(calculator);
            return gpTmObjManager->updateObject(held);
        }
        if (!gpTmDocManager->getActiveDocument())
            return E_FAIL;
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysis);
        auto* analysis = object ? dynamic_cast<TmAnalysis*>(object.Get()) : nullptr;
        if (!analysis)
            return E_OUTOFMEMORY;
        // Filled before appendObject, so that the analysis never enters the document without a
        // calculator, which Save would refuse.
        analysis->Take(calculator);
        const HRESULT result = gpTmObjManager->appendObject(analysis);
        if (SUCCEEDED(result))
            id = analysis->getWorkID();
        return result;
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
    // No filters means that every class is listed; otherwise one match is enough.
    bool Listed(const CLSID& classId) const {
        if (m_filters.empty())
            return true;
        for (const CLSID& filter : m_filters) {
            if (filter == classId)
                return true;
        }
        return false;
    }

    static const trm::CalculatorEntry* FindById(std::uint64_t bits) {
        for (const trm::CalculatorEntry& entry : Entries()) {
            if (entry.catalogueId == bits)
                return &entry;
        }
        return nullptr;
    }

    // Exact comparison, unlike FindCalculator, which ignores case and extra blanks. Entries
    // registered with a null name are skipped, and the earliest match wins.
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
        // QueryInterface adds the caller's reference before Release drops the creation one; in the
        // reverse order the object could be gone before it was asked.
        const HRESULT asked = object->QueryInterface(IID_ITmCalculator, reinterpret_cast<void**>(out));
        object->Release();
        return SUCCEEDED(asked) && *out ? S_OK : E_NOINTERFACE;
    }

    // The calculator lives only for this run: nothing is added to the document, unlike in
    // runWizard.
    static HRESULT Run(const trm::CalculatorEntry& entry, HWND parent) {
        Log("run " + CatalogueIdText(entry.catalogueId));
        ITmCalculator* calculator = nullptr;
        const HRESULT created = Create(entry, &calculator);
        if (FAILED(created)) {
            Log("not created " + StatusText(created));
            return created;
        }
        const HRESULT result = calculator->Run(parent);
        calculator->Release();
        Log("ran " + StatusText(result));
        return result;
    }

    static std::string CatalogueIdText(std::uint64_t bits) {
        // Sixteen digits and a terminator fit. The id 1.0 becomes 3FF0000000000000, the same form
        // that FindCalculator matches.
        char text[24];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
        return text;
    }

    static std::string StatusText(HRESULT status) {
        // The cast to unsigned prints a failure as its usual code: E_FAIL gives 0x80004005.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
        return text;
    }

    std::vector<CLSID> m_filters;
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
                                 trm::RegisterPlatformClass(CLSID_TmAnalysis, &TmAnalysis::Create, u"Analysis"),
                                 true);

// How a person may type an analysis's name: any case, blanks around and between the words as
// they come, and "е" for "ё", as Russian is mostly typed.
std::u16string NameKey(std::u16string_view text) {
    // Two blanks, "Shaft", a tab, a blank, "design" and a blank become "Shaft design": leading
    // blanks meet an empty key and add nothing, a run adds one space, and the trailing one is
    // removed at the end.
    std::u16string key;
    for (char16_t ch : text) {
        const bool blank = ch == u' ' || ch == u'\t';
        if (blank) {
            if (!key.empty() && key.back() != u' ')
                key += u' ';
            continue;
        }
        // Small and capital letters are mapped separately, so case survives here and is left to
        // lstrcmpiW.
        key += ch == u'\u0451' ? u'\u0435' : ch == u'\u0401' ? u'\u0415' : ch;
    }
    if (!key.empty() && key.back() == u' ')
        key.pop_back();
    return key;
}

bool SameName(std::u16string_view typed, std::u16string_view name) {
    return lstrcmpiW(NameKey(typed).c_str(), NameKey(name).c_str()) == 0;
}

}  // namespace

namespace trm {

// A temporary manager is enough, because the catalogue is shared by all managers.
HRESULT RunCalculatorByName(LPCWSTR name, HWND parent) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    ITmAnalysisManager* manager = object ? dynamic_cast<ITmAnalysisManager*>(object.Get()) : nullptr;
    return manager ? manager->runCalculator(name, parent) : E_FAIL;
}

// The catalogue id first: naming a calculator without a registered name makes one.
const CalculatorEntry* FindCalculator(const std::u16string& nameOrId) {
    // The id goes through SameName too, so lower-case hex digits match, but all sixteen digits are
    // needed, leading zeros included.
    for (const CalculatorEntry& entry : Entries()) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(entry.catalogueId));
        if (SameName(nameOrId, FromUtf8(hex)))
            return &entry;
    }
    for (const CalculatorEntry& entry : Entries()) {
        if (SameName(nameOrId, CalculatorName(entry)))
            return &entry;
    }
    return nullptr;
}

// One name alone: a word past it is no part of the analysis started.
HRESULT RunAnalysisCommand(const std::vector<std::u16string>& args) {
    const CalculatorEntry* found = args.size() == 1 ? FindCalculator(args.front()) : nullptr;
    if (!found)
        return E_INVALIDARG;
    Log("analysis " + ToUtf8(args.front()));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    ITmAnalysisManager* manager = object ? dynamic_cast<ITmAnalysisManager*>(object.Get()) : nullptr;
    if (!manager)
        return E_FAIL;
    // The manager is new, so this filter is its first and decides which class runWizard creates.
    manager->addClassFilter(found->classId, 1);
    trmWorkID id;
    return manager->runWizard(id, GetActiveWindow());
}

// A registered name wins even when empty. Otherwise a calculator is created just to be asked for
// its type text; a failed creation or any answer but S_OK gives an empty name.
std::u16string CalculatorName(const CalculatorEntry& entry) {
    if (entry.hasName)
        return entry.name;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(entry.classId);
    auto* calculator = object ? dynamic_cast<ITmCalculator*>(object.Get()) : nullptr;
    TRMVariant kind;
    if (!calculator || calculator->GetParamByKey(kind, u"trm_StringType") != S_OK)
        return {};
    return std::u16string(View(kind.ToText()));
}

const std::vector<CalculatorEntry>& CalculatorEntries() {
    return Entries();
}

// The bytes are copied because a cast would convert the value: 1.0 must give 0x3FF0000000000000,
// not 1.
std::uint64_t CatalogueIdBits(double catalogueId) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &catalogueId, sizeof bits);
    return bits;
}

}  // namespace trm
