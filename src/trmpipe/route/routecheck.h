// The route code's one check of a called step: a failed status is reported through the core's
// trace reporter (ERRRET, with this file and line) and returned unchanged to the caller.
#pragma once

#include "trmtypes.h"

#define ROUTE_CHECK(call)                          \
    do {                                           \
        const HRESULT routeCheckStatus = (call);   \
        if (FAILED(routeCheckStatus))              \
            ERRRET(routeCheckStatus);              \
    } while (0)
