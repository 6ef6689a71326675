// The starter of the piping command and the factory of piping sessions.
#include "routestart.h"

namespace {

PipingCommandBody gPipingCommandBody = nullptr;
PipingSessionFactory gPipingSessionFactory = nullptr;
bool gPipingCommandRunning = false;

}  // namespace

bool IsPipingCommandRunning() {
    return gPipingCommandRunning;
}

void SetPipingCommandBody(PipingCommandBody body) {
    gPipingCommandBody = body;
}

void RunPipingCommand(TRMVariant argument) {
    // A call made while the body is running returns at once, so commands never nest.
    if (gPipingCommandRunning)
        return;
    PipingStartArgs request;
    // An int64 argument carries the address of the caller's struct, copied here so that later
    // rounds leave the original alone; zero or another type starts with defaults.
    if (argument.GetType() == TRMVT_INT64 && argument.ToInt64() != 0)
        request = *reinterpret_cast<const PipingStartArgs*>(static_cast<INT_PTR>(argument.ToInt64()));
    for (;;) {
        if (!gPipingCommandBody)
            return;
        gPipingCommandRunning = true;
        gPipingCommandBody(request);
        gPipingCommandRunning = false;
        if (request.nextRouteId.IsNull())
            return;
        // Saved first, since the reset wipes it; the next round keeps nothing else of the finished
        // one.
        const trmWorkID next = request.nextRouteId;
        request = PipingStartArgs();
        request.routeId = next;
    }
}

void SetPipingSessionFactory(PipingSessionFactory factory) {
    gPipingSessionFactory = factory;
}

// Null until a factory is set.
IPipingSession* CreatePipingSession() {
    return gPipingSessionFactory ? gPipingSessionFactory() : nullptr;
}
