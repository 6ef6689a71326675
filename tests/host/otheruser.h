// Sessions played as another user, since the superuser reads and writes any file.
#pragma once

#include <unistd.h>

#include "win/module.h"

namespace trm::test {

// How a child that runs as the other user ends when it cannot reach the plug-ins.
inline constexpr int kPluginsOutOfReach = 3;

// In a child that now runs as another user: whether it can load the plug-ins. A build inside a
// folder closed to others (a home folder of mode 700, say) cannot be reached by that user.
inline bool PluginsReachable() {
    return access(trm::ModuleFolder().c_str(), R_OK | X_OK) == 0;
}

inline constexpr const char* kPluginsOutOfReachWhy =
    "the other user cannot reach the plug-ins: the build lies in a folder closed to other users";

}  // namespace trm::test
