// The module table. Plug-ins are shared libraries "X.so" in the module folder, loaded under
// their Windows names "X.dll"; platform modules register themselves when their library loads.
// Like the rest of the platform the table belongs to the user-interface thread.
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "win/debug.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"
#include "win/unloads.h"

namespace fs = std::filesystem;

namespace {

struct Module {
    std::u16string name;  // the Windows name: "TrmPipe.dll", "Utb.DLL"
    std::string folder;   // absolute POSIX folder of the library file
    void* library = nullptr;  // dlopen handle of a plug-in; null for platform modules
    const void* base = nullptr;  // load address of the library, for address look-ups
    std::vector<trm::ModuleExport> exports;
    int loadCount = 0;
    bool platform = false;
    bool hidden = false;
};

std::vector<std::unique_ptr<Module>>& Table() {
    static std::vector<std::unique_ptr<Module>> table;
    return table;
}

std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

fs::path ExecutablePath() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The file part of a Windows or POSIX path: a caller's folder never decides what is loaded.
std::u16string_view BaseName(std::u16string_view path) {
    const auto slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The name a module request stands for: Windows adds ".dll" to a name without an extension.
std::u16string RequestedName(LPCWSTR fileName) {
    std::u16string name(BaseName(trm::View(fileName)));
    if (!name.empty() && name.find(u'.') == std::u16string::npos)
        name += u".dll";
    return name;
}

std::u16string_view Stem(std::u16string_view dllName) {
    return EndsWithNoCase(dllName, u".dll") ? dllName.substr(0, dllName.size() - 4) : dllName;
}

Module* FindByHandle(HMODULE handle) {
    for (auto& module : Table()) {
        if (reinterpret_cast<HMODULE>(module.get()) == handle)
            return module.get();
    }
    return nullptr;
}

Module* FindByName(std::u16string_view name) {
    for (auto& module : Table()) {
        if (!module->hidden && EqualNoCase(module->name, name))
            return module.get();
    }
    return nullptr;
}

HMODULE HandleOf(const Module* module) {
    return reinterpret_cast<HMODULE>(const_cast<Module*>(module));
}

void Remove(const Module* module) {
    auto& table = Table();
    std::erase_if(table, [module](const auto& entry) { return entry.get() == module; });
}

std::atomic<std::uint64_t> gUnloads{0};

// Unloads a plug-in's library; addresses inside it may come to mean another library later.
void CloseLibrary(void* library) {
    dlclose(library);
    gUnloads.fetch_add(1, std::memory_order_release);
}

const void* LibraryBase(const void* address) {
    Dl_info info{};
    return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// LibraryBase for the few addresses asked again and again (the anchors of the modules' string
// look-ups and module states), without a dladdr each time. Per thread, so that it needs no lock.
const void* CachedLibraryBase(const void* address) {
    struct Entry {
        const void* address = nullptr;
        const void* base = nullptr;
    };
    constexpr std::size_t kEntries = 64;
    thread_local std::array<Entry, kEntries> cache{};
    thread_local std::uint64_t cachedUnloads = 0;
    if (const std::uint64_t unloads = gUnloads.load(std::memory_order_acquire); unloads != cachedUnloads) {
        cache.fill({});
        cachedUnloads = unloads;
    }
    const auto bits = reinterpret_cast<std::uintptr_t>(address);
    Entry& entry = cache[(bits ^ (bits >> 12)) % kEntries];
    if (entry.address != address || !entry.base)
        entry = {address, LibraryBase(address)};
    return entry.base;
}

const void* LoadedBase(void* library) {
    link_map* map = nullptr;
    return dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map ? LibraryBase(map->l_ld) : nullptr;
}

// The shared library for `stem` in `folder`, its name compared without regard to case;
// an exact match wins over one that differs in case only.
std::optional<fs::path> FindLibraryFile(const std::string& folder, std::u16string_view stem) {
    const std::u16string wanted = std::u16string(stem) + u".so";
    std::optional<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::u16string name = trm::FromUtf8(entry.path().filename().string());
        if (!EqualNoCase(name, wanted) || !entry.is_regular_file(error))
            continue;
        if (name == wanted)
            return entry.path();
        found = entry.path();
    }
    return found;
}

// A symbol the library defines itself: dlsym also searches the libraries it depends on,
// while a module exports only what it holds.
void* OwnSymbol(const Module& module, const char* name) {
    void* address = dlsym(module.library, name);
    return address && LibraryBase(address) == module.base ? address : nullptr;
}

DllMainProc EntryPoint(const Module& module) {
    return reinterpret_cast<DllMainProc>(OwnSymbol(module, "DllMain"));
}

BOOL CallEntryPoint(const Module& module, DWORD reason) {
    const DllMainProc entry = EntryPoint(module);
    return entry ? entry(HandleOf(&module), reason, nullptr) : TRUE;
}

// Whether a library failed to load for want of memory, which is no missing library. The loader
// says only that a segment did not map, and sets no errno: when the address space the library
// spans (its file's size, twice for what it reserves beyond) is not to be had either, memory
// ran out.
bool MemoryRanOut(const std::string& reason, const fs::path& file) {
    if (reason.find("annot allocate memory") != std::string::npos)
        return true;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || reason.find("failed to map segment") == std::string::npos)
        return false;
    const auto span = static_cast<std::size_t>(2 * size);
    void* probe = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED) {
        munmap(probe, span);
        return false;
    }
    return errno == ENOMEM;
}

HMODULE LoadPlugin(const std::u16string& requested) {
    const std::u16string_view stem = Stem(requested);
    const std::string folder = fs::absolute(trm::ModuleFolder()).lexically_normal().string();
    const auto file = FindLibraryFile(folder, stem);
    if (!file) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* library = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const std::string reason = dlerror();
        trm::LogEvent("loader", reason);
        SetLastError(MemoryRanOut(reason, *file) ? ERROR_NOT_ENOUGH_MEMORY : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->name = trm::FromUtf8(file->stem().string()) + u".dll";
    module->folder = file->parent_path().string();
    module->library = library;
    module->base = LoadedBase(library);
    module->loadCount = 1;
    Module* entry = module.get();
    Table().push_back(std::move(module));
    // Windows lists the module before its entry point runs, and detaches a module that refuses.
    if (!CallEntryPoint(*entry, DLL_PROCESS_ATTACH)) {
        CallEntryPoint(*entry, DLL_PROCESS_DETACH);
        Remove(entry);
        CloseLibrary(library);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return HandleOf(entry);
}

FARPROC ExportByName(const Module& module, LPCSTR procName) {
    if (!module.platform)
        return reinterpret_cast<FARPROC>(OwnSymbol(module, procName));
    for (const auto& item : module.exports) {
        if (item.name && std::string_view(item.name) == procName)
            return reinterpret_cast<FARPROC>(item.address);
    }
    return nullptr;
}

FARPROC ExportByOrdinal(const Module& module, WORD ordinal) {
    for (const auto& item : module.exports) {
        if (ordinal != 0 && item.ordinal == ordinal)
            return reinterpret_cast<FARPROC>(item.address);
    }
    return nullptr;
}

// Keeps a platform library in memory for good once it has put its exports in the table.
void PinLibrary(const void* anchor) {
    Dl_info info{};
    if (!anchor || !dladdr(anchor, &info) || !info.dli_fname)
        return;
    if (void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(handle);
}

std::string FolderOfLibrary(const void* anchor) {
    Dl_info info{};
    if (!anchor || !dladdr(anchor, &info) || !info.dli_fname)
        return {};
    return fs::absolute(info.dli_fname).lexically_normal().parent_path().string();
}

std::u16string WindowsFileName(const Module& module) {
    std::u16string path = trm::ToWindowsPath(module.folder);
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return path + module.name;
}

void RestoreAll() {
    for (auto& module : Table())
        module->hidden = false;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
    const std::u16string requested = RequestedName(fileName);
    if (requested.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (Module* loaded = FindByName(requested)) {
        if (!loaded->platform)
            ++loaded->loadCount;
        return HandleOf(loaded);
    }
    for (const auto& module : Table()) {
        if (module->hidden && EqualNoCase(module->name, requested)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    return LoadPlugin(requested);
}

BOOL FreeLibrary(HMODULE handle) {
    Module* module = FindByHandle(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (module->platform || --module->loadCount > 0)
        return TRUE;
    // Windows keeps the module listed while its entry point detaches.
    CallEntryPoint(*module, DLL_PROCESS_DETACH);
    void* library = module->library;
    Remove(module);
    CloseLibrary(library);
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    const std::u16string requested = RequestedName(moduleName);
    Module* module = requested.empty() ? nullptr : FindByName(requested);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return HandleOf(module);
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName) {
    if (IS_INTRESOURCE(procName))
        return GetProcAddress(handle, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName)));
    const Module* module = FindByHandle(handle);
    FARPROC address = module ? ExportByName(*module, procName) : nullptr;
    if (!address)
        SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return address;
}

FARPROC GetProcAddress(HMODULE handle, WORD ordinal) {
    const Module* module = FindByHandle(handle);
    FARPROC address = module ? ExportByOrdinal(*module, ordinal) : nullptr;
    if (!address)
        SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return address;
}

DWORD GetModuleFileNameW(HMODULE handle, LPWSTR fileName, DWORD size) {
    std::u16string path;
    if (!handle) {
        path = trm::ToWindowsPath(ExecutablePath().string());
    } else if (const Module* module = FindByHandle(handle)) {
        path = WindowsFileName(*module);
    } else {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0 || !fileName) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Like Windows: a short buffer gets what fits, terminated, and the call answers its size.
    const bool fits = path.size() < size;
    const std::size_t count = fits ? path.size() : size - 1;
    path.copy(fileName, count);
    fileName[count] = u'\0';
    if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(count);
}

namespace trm {

HMODULE RegisterPlatformModule(const char16_t* name, const void* anchor, std::vector<ModuleExport> exports) {
    const std::u16string moduleName(View(name));
    for (auto& module : Table()) {
        if (module->platform && EqualNoCase(module->name, moduleName)) {
            module->exports = std::move(exports);
            return HandleOf(module.get());
        }
    }
    PinLibrary(anchor);
    auto module = std::make_unique<Module>();
    module->name = moduleName;
    module->folder = FolderOfLibrary(anchor);
    module->base = LibraryBase(anchor);
    module->exports = std::move(exports);
    module->platform = true;
    Table().push_back(std::move(module));
    return HandleOf(Table().back().get());
}

bool HideModule(const char16_t* name) {
    // A test that hides a module gets it back with the next fresh platform.
    static const bool hooked = (AddResetHook(RestoreAll), true);
    (void)hooked;
    Module* module = FindByName(View(name));
    if (!module)
        return false;
    module->hidden = true;
    return true;
}

bool RestoreModule(const char16_t* name) {
    for (auto& module : Table()) {
        if (module->hidden && EqualNoCase(module->name, View(name))) {
            module->hidden = false;
            return true;
        }
    }
    return false;
}

HMODULE ModuleFromAddress(const void* address) {
    const void* base = CachedLibraryBase(address);
    if (!base)
        return nullptr;
    for (const auto& module : Table()) {
        if (!module->hidden && module->base == base)
            return HandleOf(module.get());
    }
    return nullptr;
}

std::string ModuleFolder() {
    if (!FolderOverride().empty())
        return FolderOverride();
    if (const char* folder = std::getenv("TRM_MODULE_DIR"); folder && *folder)
        return folder;
    return (ExecutablePath().parent_path().parent_path() / "modules").string();
}

void SetModuleFolder(const std::string& posixPath) {
    FolderOverride() = posixPath;
}

const std::atomic<std::uint64_t>& ModuleUnloadCount() {
    return gUnloads;
}

void* ModuleLibraryHandle(HMODULE handle) {
    const Module* module = FindByHandle(handle);
    return module ? module->library : nullptr;
}

std::u16string ModuleName(HMODULE handle) {
    const Module* module = FindByHandle(handle);
    return module ? module->name : std::u16string();
}

}  // namespace trm
