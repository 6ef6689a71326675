// The count of libraries the module table has unloaded, for caches keyed by addresses inside
// libraries: another library may come to live at a remembered address after an unload.
#pragma once

#include <atomic>
#include <cstdint>

namespace trm {

// A counter to read rather than a call, so that a hot path checks it for the cost of a load.
const std::atomic<std::uint64_t>& ModuleUnloadCount();

}  // namespace trm
