// The resource tables of the modules and the look-ups over them: FindResourceW and friends,
// LoadStringW and the UI language.
#include "win/resource.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "win/eventlog.h"
#include "win/module.h"
#include "win/strings.h"
#include "win/unloads.h"

static_assert(std::endian::native == std::endian::little, "resource texts are read in place as UTF-16LE");

namespace {

constexpr LANGID kEnglish = 0x0409;

std::atomic<LANGID> gUiLanguage{kEnglish};
// Registrations and removals of tables so far: a remembered table is good until this changes.
std::atomic<std::uint64_t> gTableChanges{0};

struct Registry {
    std::mutex lock;
    std::map<std::u16string, const trm::ResourceTable*> tables;  // keyed by module name
};

Registry& Tables() {
    static Registry registry;
    return registry;
}

const bool gResetHooked = (trm::AddResetHook([] { gUiLanguage = kEnglish; }), true);

const trm::ResourceTable* RegisteredTable(const std::u16string& moduleName) {
    Registry& registry = Tables();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& [name, table] : registry.tables) {
        if (lstrcmpiW(name.c_str(), moduleName.c_str()) == 0)
            return table;
    }
    return nullptr;
}

// A plug-in's table is in its library; a platform module's was registered by name.
const trm::ResourceTable* LookUpTable(HMODULE module) {
    if (void* library = trm::ModuleLibraryHandle(module)) {
        if (void* symbol = dlsym(library, TRM_MODULE_RESOURCES_SYMBOL))
            return reinterpret_cast<TrmModuleResourcesProc>(symbol)();
    }
    const std::u16string name = trm::ModuleName(module);
    return name.empty() ? nullptr : RegisteredTable(name);
}

// What is remembered of the tables holds until a table is registered or removed or a library
// unloads (after which an address may hold another table).
struct TablesState {
    std::uint64_t unloads = 0;
    std::uint64_t tableChanges = 0;
    bool operator==(const TablesState&) const = default;
};

TablesState CurrentTablesState() {
    return {trm::ModuleUnloadCount().load(std::memory_order_acquire), gTableChanges.load(std::memory_order_acquire)};
}

// Look-ups come in runs from one module (a dialog's controls, a loader's captions): the table
// found last is kept, per thread, while the tables stay as they were.
const trm::ResourceTable* TableOf(HMODULE module) {
    struct Found {
        HMODULE module = nullptr;
        const trm::ResourceTable* table = nullptr;
        TablesState state;
        bool known = false;
    };
    thread_local Found found;
    const TablesState state = CurrentTablesState();
    if (!found.known || found.module != module || found.state != state)
        found = {module, LookUpTable(module), state, true};
    return found.table;
}

bool SameTextName(const char16_t* stored, LPCWSTR asked) {
    for (;; ++stored, ++asked) {
        char16_t a = *asked;
        if (a >= u'a' && a <= u'z')
            a = static_cast<char16_t>(a - u'a' + u'A');
        if (*stored != a)
            return false;
        if (a == 0)
            return true;
    }
}

// Lower is better: the language asked for, its family, neutral, US English, any English, any.
int LanguageRank(LANGID language, LANGID preferred) {
    if (language == preferred)
        return 0;
    if (PRIMARYLANGID(language) == PRIMARYLANGID(preferred))
        return 1;
    if (PRIMARYLANGID(language) == LANG_NEUTRAL)
        return 2;
    if (language == kEnglish)
        return 3;
    if (PRIMARYLANGID(language) == LANG_ENGLISH)
        return 4;
    return 5;
}

// The number an integer resource or "#123" asks for (beyond a WORD when it names no resource);
// none for a name.
std::optional<std::uint32_t> AskedNumber(LPCWSTR asked) {
    if (IS_INTRESOURCE(asked))
        return LOWORD(reinterpret_cast<ULONG_PTR>(asked));
    if (asked[0] != u'#')
        return std::nullopt;
    constexpr std::uint32_t kNoResource = 0x10000;
    std::uint32_t value = 0;
    const WCHAR* p = asked + 1;
    for (; *p >= u'0' && *p <= u'9' && value <= 0xFFFF; ++p)
        value = value * 10 + (*p - u'0');
    return *p == 0 && p != asked + 1 ? std::min(value, kNoResource) : kNoResource;
}

// A type or name asked for: an integer resource, "#123" (the same integer) or a name.
bool Matches(const char16_t* storedName, WORD storedId, LPCWSTR asked) {
    if (!asked)
        return false;
    if (const std::optional<std::uint32_t> number = AskedNumber(asked))
        return !storedName && storedId == *number;
    return storedName && SameTextName(storedName, asked);
}

constexpr std::uint32_t NumberKey(std::uint32_t type, std::uint32_t name) {
    return type << 16 | name;
}

// The entries of a table with a numbered type and name, by both numbers, in the table's order.
using NumberedEntries = std::unordered_map<std::uint32_t, std::vector<const trm::ResourceEntry*>>;

NumberedEntries IndexNumbered(const trm::ResourceTable& table) {
    NumberedEntries index;
    for (std::uint32_t i = 0; i < table.count; ++i) {
        const trm::ResourceEntry& e = table.entries[i];
        if (!e.typeName && !e.name)
            index[NumberKey(e.typeId, e.nameId)].push_back(&e);
    }
    return index;
}

// A dialog's controls and a loader's texts ask for numbered resources again and again: each
// table's numbered entries are indexed once, per thread, while the tables stay as they were.
const NumberedEntries& NumberedEntriesOf(const trm::ResourceTable& table) {
    struct Indexes {
        std::map<const trm::ResourceTable*, NumberedEntries> byTable;
        TablesState state;
    };
    thread_local Indexes indexes;
    const TablesState state = CurrentTablesState();
    if (indexes.state != state)
        indexes = {{}, state};
    auto found = indexes.byTable.find(&table);
    if (found == indexes.byTable.end())
        found = indexes.byTable.emplace(&table, IndexNumbered(table)).first;
    return found->second;
}

// Every entry of the type and name, best language first.
std::vector<const trm::ResourceEntry*> Candidates(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID preferred) {
    std::vector<const trm::ResourceEntry*> found;
    const trm::ResourceTable* table = TableOf(module);
    if (!table || !type || !name)
        return found;
    const std::optional<std::uint32_t> typeNumber = AskedNumber(type), nameNumber = AskedNumber(name);
    if (typeNumber && nameNumber) {
        if (*typeNumber > 0xFFFF || *nameNumber > 0xFFFF)
            return found;
        const NumberedEntries& numbered = NumberedEntriesOf(*table);
        const auto entries = numbered.find(NumberKey(*typeNumber, *nameNumber));
        if (entries != numbered.end())
            found = entries->second;
    } else {
        for (std::uint32_t i = 0; i < table->count; ++i) {
            const trm::ResourceEntry& e = table->entries[i];
            if (Matches(e.typeName, e.typeId, type) && Matches(e.name, e.nameId, name))
                found.push_back(&e);
        }
    }
    std::stable_sort(found.begin(), found.end(), [preferred](const auto* a, const auto* b) {
        return LanguageRank(a->language, preferred) < LanguageRank(b->language, preferred);
    });
    return found;
}

const trm::ResourceEntry* Entry(HRSRC resource) {
    return reinterpret_cast<const trm::ResourceEntry*>(resource);
}

// String `index` of a block (0..15), or an empty view when the block lacks it.
std::u16string_view BlockString(const trm::ResourceEntry& block, unsigned index) {
    std::size_t pos = 0;
    for (unsigned i = 0;; ++i) {
        if (pos + 2 > block.size)
            return {};
        const std::size_t length = block.data[pos] | (block.data[pos + 1] << 8);
        pos += 2;
        if (pos + 2 * length > block.size)
            return {};
        if (i == index)
            return {reinterpret_cast<const char16_t*>(block.data + pos), length};
        pos += 2 * length;
    }
}

// A string is looked for language by language, so that a text missing from one language's
// table comes from the next one rather than coming out empty.
std::u16string_view FindString(HINSTANCE instance, UINT id) {
    if (id > 0xFFFF)
        return {};
    const LPCWSTR block = MAKEINTRESOURCEW((id >> 4) + 1);
    for (const trm::ResourceEntry* e : Candidates(instance, RT_STRING, block, gUiLanguage.load())) {
        std::u16string_view text = BlockString(*e, id & 15);
        if (!text.empty())
            return text;
    }
    return {};
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return FindResourceExW(module, type, name, 0);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    const LANGID preferred = language ? language : gUiLanguage.load();
    auto found = Candidates(module, type, name, preferred);
    return found.empty() ? nullptr : reinterpret_cast<HRSRC>(const_cast<trm::ResourceEntry*>(found.front()));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? const_cast<unsigned char*>(Entry(resource)->data) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? Entry(resource)->size : 0;
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0)
        return 0;
    const std::u16string_view text = FindString(instance, id);
    if (bufferMax == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = text.empty() ? nullptr : text.data();
        return static_cast<int>(text.size());
    }
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(bufferMax - 1));
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

namespace trm {

void RegisterModuleResources(const char16_t* moduleName, const ResourceTable* table) {
    if (!moduleName || !table)
        return;
    UnregisterModuleResources(moduleName);
    Registry& registry = Tables();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.tables[moduleName] = table;
    gTableChanges.fetch_add(1, std::memory_order_release);
}

void UnregisterModuleResources(const char16_t* moduleName) {
    if (!moduleName)
        return;
    Registry& registry = Tables();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase_if(registry.tables,
                  [moduleName](const auto& item) { return lstrcmpiW(item.first.c_str(), moduleName) == 0; });
    gTableChanges.fetch_add(1, std::memory_order_release);
}

void SetUiLanguage(LANGID language) {
    gUiLanguage = language;
}

LANGID UiLanguage() {
    return gUiLanguage.load();
}

}  // namespace trm
