// Which CAD host the platform plays: the kind and flavour words the context reports.
// The host program chooses it; ResetPlatform brings back the drawing host.
#pragma once

#include "win/types.h"

namespace trm {

struct HostIdentity {
    LONG kind;
    LONG flavour;
    bool operator==(const HostIdentity&) const = default;
};

constexpr HostIdentity kDwgHost{1, 0x1000};
constexpr HostIdentity kInventorHost{1, 0x2000};

HostIdentity CurrentHost();
void SetCurrentHost(HostIdentity host);

}  // namespace trm
