/*
 * Keeps one process-wide host identity, which starts as kDwgHost; a reset hook, registered on
 * first use, restores that value.
 */
#include "win/hostidentity.h"

#include "win/eventlog.h"

namespace trm {

namespace {

HostIdentity& Current() {
    static HostIdentity host = kDwgHost;
    static const bool hooked = (AddResetHook([] { host = kDwgHost; }), true);
    (void)hooked;
    return host;
}

}  // namespace

HostIdentity CurrentHost() {
    return Current();
}

void SetCurrentHost(HostIdentity host) {
    Current() = host;
}

}  // namespace trm
