// The module table: plug-ins loaded from the host's module folder and the platform's
// own modules, which register themselves when their library is loaded.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

using DllMainProc = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);

HMODULE LoadLibraryW(LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);
HMODULE GetModuleHandleW(LPCWSTR moduleName);  // loaded modules only, never loads
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);  // a name, or an ordinal in the low word
FARPROC GetProcAddress(HMODULE module, WORD ordinal);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);  // null module: the executable

namespace trm {

// One export of a platform module: a name, an ordinal or both.
struct ModuleExport {
    const char* name;  // null for an ordinal-only export
    WORD ordinal;      // 0 for a name-only export
    void* address;
};

// Registers a platform module under its Windows name ("Utb.DLL"). `anchor` is any address
// inside the module's library, so that address look-ups find it. Returns its handle.
HMODULE RegisterPlatformModule(const char16_t* name, const void* anchor, std::vector<ModuleExport> exports);

// Tests take a module out of the table and put it back, to provoke the "not loaded" paths.
// A hidden module is found neither by name nor by address and cannot be loaded; a handle taken
// before stays usable. trm::ResetPlatform puts every hidden module back.
bool HideModule(const char16_t* name);
bool RestoreModule(const char16_t* name);

// The loaded module whose library holds `address`, or null.
HMODULE ModuleFromAddress(const void* address);

// The folder plug-ins are loaded from: the folder set last, else TRM_MODULE_DIR, else the
// "modules" folder beside the executable's folder (build/X/bin -> build/X/modules).
std::string ModuleFolder();
void SetModuleFolder(const std::string& posixPath);

// A GetProcAddress result as the function type its caller knows it by.
template <typename Function>
Function ProcAs(FARPROC proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(proc));
}

// The dlopen handle of a plug-in (null for a platform module or an unknown handle).
void* ModuleLibraryHandle(HMODULE module);
// The Windows name a module is known by ("TrmPipe.dll"); empty for an unknown handle.
std::u16string ModuleName(HMODULE module);

}  // namespace trm
