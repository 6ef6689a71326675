// The count of platform resets, for plug-ins that keep platform handles across calls.
#pragma once

namespace trm {

// How many times the platform was reset (ResetPlatform). A plug-in that keeps platform handles
// compares it rather than adding a reset hook, so that nothing of an unloaded plug-in stays
// behind in the platform.
unsigned ResetGeneration();

}  // namespace trm
