// Module entry point and the platform's start-up and shut-down calls.
#include "win/debug.h"
#include "win/module.h"

HMODULE gModule = nullptr;

extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gModule = module;
        OutputDebugStringW(u"INVOLCA.DLL process attach\n");
    } else if (reason == DLL_PROCESS_DETACH) {
        OutputDebugStringW(u"INVOLCA.DLL process detach\n");
    }
    return TRUE;
}

extern "C" TRM_EXPORT void TRMInit() {}

extern "C" TRM_EXPORT void TRMUnInit() {}
