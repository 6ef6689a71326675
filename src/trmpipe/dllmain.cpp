// Module entry point, the platform's start-up and shut-down calls, and the functions TRMPipe
// exports by name: the ex-data manager's factory and the parser functions of pipes and routes.
#include "pipe/commands.h"
#include "pipe/pipeexdata.h"
#include "pipe/pipevalues.h"
#include "pipestartup.h"
#include "routing/routeparser.h"
#include "win/debug.h"
#include "win/module.h"

// Keeps the module handle for as long as the DLL is loaded and passes the exported calls on to the
// pipe and route code. Loading sets the handle first; TRMInit and TRMUnInit then bracket the
// module's working life, and the parser functions hand their four arguments on unchanged and
// return the callee's result. The handle is the state held here, so behaviour belongs in the
// called functions.
HMODULE gModule = nullptr;

// Thread notifications fall through both branches and change nothing. The TRUE matters on process
// attach, where FALSE would make the load fail.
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

// A separate export from DllMain, so start-up work need not run inside the loader's attach
// notification.
extern "C" TRM_EXPORT void TRMInit() {
    PipeModuleInit();
}

extern "C" TRM_EXPORT void TRMUnInit() {
    PipeModuleUnInit();
}

extern "C" TRM_EXPORT HRESULT CreateIExDataManager(ITRMPipeExDataManager** out) {
    return CreateIExDataManagerImpl(out);
}

// The C linkage keeps the name free of C++ decoration, so a lookup by plain name finds it;
// renaming this or a sibling breaks such lookups.
extern "C" TRM_EXPORT int ResetPipePathEnd(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return PipeResetPathEndWithFittings(count, items, id, extra);
}

extern "C" TRM_EXPORT int GetPipeEnd(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return PipeGetEnd(count, items, id, extra);
}

extern "C" TRM_EXPORT int MovePipePathPoint(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return PipeMovePathPoint(count, items, id, extra);
}

extern "C" TRM_EXPORT int UpdatePipeDraw(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return PipeUpdateDraw(count, items, id, extra);
}

extern "C" TRM_EXPORT int ChooseICEquipmentKit(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return PipeChooseICEquipmentKit(count, items, id, extra);
}

extern "C" TRM_EXPORT int ExecuteCreatePipeDialog(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return PipeExecuteCreateDialog(count, items, id, extra);
}

extern "C" TRM_EXPORT int URP_ChangeParametersEx(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return RouteChangeParameters(count, items, id, extra);
}

extern "C" TRM_EXPORT int URP_MakeParameters(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return RouteMakeParameters(count, items, id, extra);
}

extern "C" TRM_EXPORT int URP_IsExternalCone(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return RouteIsExternalCone(count, items, id, extra);
}

extern "C" TRM_EXPORT int URP_ModifyRoute(int* count, TmParamItem** items, const trmWorkID* id, void* extra) {
    return RouteModifyRoute(count, items, id, extra);
}
