// A plug-in whose entry point refuses to attach.
#include "win/eventlog.h"
#include "win/module.h"

extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    trm::LogEvent("refusingplugin", reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
