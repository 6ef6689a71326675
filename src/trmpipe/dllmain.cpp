// Module entry point and the platform's start-up and shut-down calls.
#include "win/debug.h"
#include "win/module.h"

HMODULE gModule = nullptr;

extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        OutputDebugStringW(u"TRMPIPE.DLL process attach\n");
        gModule = module;
    } else if (reason == DLL_PROCESS_DETACH) {
        gModule = nullptr;
        OutputDebugStringW(u"TRMPIPE.DLL process detach\n");
    }
    return TRUE;
}

extern "C" TRM_EXPORT void TRMInit() {}

extern "C" TRM_EXPORT void TRMUnInit() {}
