// Module entry point and the platform's start-up and shut-down calls.
#include "win/module.h"

namespace {
HMODULE gModule = nullptr;
}

extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        gModule = module;
    else if (reason == DLL_PROCESS_DETACH)
        gModule = nullptr;
    return TRUE;
}

extern "C" TRM_EXPORT void TRMInit() {}

extern "C" TRM_EXPORT void TRMUnInit() {}
