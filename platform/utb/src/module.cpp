// Registers the runtime as the platform module "Utb.DLL" when its library is loaded.
#include "utb/memtracker.h"
#include "utb/utb.h"
#include "win/eventlog.h"
#include "win/module.h"

INT gTrmErrorCount = 0;
INT gTrmWarningCount = 0;

namespace {

// The export 552 is a variable holding the allocator, not the allocator itself.
TrmMem* gpTrmMem = nullptr;

void ResetRuntime() {
    gTrmErrorCount = 0;
    gTrmWarningCount = 0;
    TrmMemTracker::Instance().ResetForTest();
}

const bool gRegistered = [] {
    gpTrmMem = &TrmMemTracker::Instance();
    trm::RegisterPlatformModule(u"Utb.DLL", &gpTrmMem,
                                {{nullptr, kUtbOrdinalTrmMem, &gpTrmMem},
                                 {"TrmErrorCount", kUtbOrdinalErrorCount, &gTrmErrorCount},
                                 {"TrmWarningCount", kUtbOrdinalWarningCount, &gTrmWarningCount}});
    trm::AddResetHook(ResetRuntime);
    return true;
}();

}  // namespace
