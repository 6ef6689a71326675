// The starter of the piping command and the factory of piping sessions.
#include "routestart.h"

#include "resource.h"
#include "routeobj.h"
#include "tmtyp/context.h"

namespace {

PipingCommandBody gPipingCommandBody = nullptr;
PipingSessionFactory gPipingSessionFactory = nullptr;
bool gPipingCommandRunning = false;

}  // namespace

trmCmdPiping* gpActivePiping = nullptr;

// The flag covers a run from the moment StartPipingCommand calls the body, and the pointer covers
// a command that an ActivePipingScope announces. Either one alone is enough to refuse a new start.
bool IsPipingCommandRunning() {
    return gPipingCommandRunning || gpActivePiping;
}

void SetPipingCommandBody(PipingCommandBody body) {
    gPipingCommandBody = body;
}

HRESULT RunPipingCommand(TRMVariant argument) {
    if (argument.GetType() != TRMVT_EMPTY) {
        TrmStringW text;
        LoadResString(text, IDS_ROUTE_TAKES_NO_ARGUMENT);
        if (gpTmContext)
            gpTmContext->showMessage(text);
        return E_ACCESSDENIED;
    }
    StartPipingCommand(PipingStartArgs());
    return S_OK;
}

void StartPipingCommand(const PipingStartArgs& caller) {
    if (IsPipingCommandRunning())
        return;
    PipingStartArgs request = caller;
    for (;;) {
        if (!gPipingCommandBody)
            return;
        gPipingCommandRunning = true;
        gPipingCommandBody(request);
        gPipingCommandRunning = false;
        if (request.nextRouteId.IsNull())
            return;
        // The id is saved first because the next line wipes the whole request. Starting from fresh
        // arguments also drops the old nextRouteId; if it stayed set and the body did not touch
        // it, the loop would run the same route again and again.
        const trmWorkID next = request.nextRouteId;
        request = PipingStartArgs();
        request.routeId = next;
    }
}

void SetPipingSessionFactory(PipingSessionFactory factory) {
    gPipingSessionFactory = factory;
}

IPipingSession* CreatePipingSession() {
    return gPipingSessionFactory ? gPipingSessionFactory() : nullptr;
}
