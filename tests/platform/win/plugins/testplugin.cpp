// A plug-in for the loader's tests: reports its entry point and start-up calls to the event list.
#include "win/eventlog.h"
#include "win/module.h"

namespace {

HMODULE gModule = nullptr;
int gMarker = 0;

void Report(const char* what) {
    trm::LogEvent("testplugin", what);
}

}  // namespace

extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gModule = module;
        Report("attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        Report("detach");
    }
    return TRUE;
}

extern "C" TRM_EXPORT void TRMInit() {
    Report("TRMInit");
}

extern "C" TRM_EXPORT void TRMUnInit() {
    Report("TRMUnInit");
}

// The handle the entry point was given, and an address inside the library.
extern "C" TRM_EXPORT HMODULE PluginModule() {
    return gModule;
}

extern "C" TRM_EXPORT const void* PluginAddress() {
    return &gMarker;
}

// Not exported: the loader must not find it.
extern "C" int PluginHidden() {
    return gMarker;
}
