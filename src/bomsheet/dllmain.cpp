// Module entry point and the platform's start-up and shut-down calls.
#include "startup.h"
#include "win/debug.h"
#include "win/module.h"

HMODULE gModule = nullptr;

// Attaching only logs and stores the handle; BomsheetInit is not called from here but through
// TRMInit.
extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        OutputDebugStringW(u"BOMSHEET.DLL process attach\n");
        gModule = module;
    } else if (reason == DLL_PROCESS_DETACH) {
        OutputDebugStringW(u"BOMSHEET.DLL process detach\n");
    }
    return TRUE;
}

// The result of BomsheetInit goes back to the platform unchanged, so a failed start-up is visible
// to it.
extern "C" TRM_EXPORT HRESULT TRMInit() {
    return BomsheetInit();
}

extern "C" TRM_EXPORT HRESULT TRMUnInit() {
    return BomsheetUnInit();
}
