// The out-of-memory sweep: an operation is run once to count the allocations it asks of the
// runtime's tracked allocator, then once for every n up to that count with the n-th of them
// refused. Each refused run must fail (a failed status, or the out-of-memory status that the
// containers raise), leak nothing, and leave what it worked on as it was.
#pragma once

#include <cstdint>
#include <functional>

#include "win/types.h"

namespace trm::test {

struct AllocationSweep {
    // Fresh inputs for the next run; their allocations are neither counted nor refused.
    std::function<void()> prepare = [] {};
    // The operation under test, giving its status.
    std::function<HRESULT()> operation;
    // After a refused run: whatever the operation worked on is as `prepare` left it.
    std::function<void()> checkIntact = [] {};
    // Drops whatever `prepare` and the operation made, so that what is left is a leak.
    std::function<void()> cleanUp = [] {};
};

// Runs the sweep, reporting each broken rule as a test failure naming n; gives back the number
// of allocations the operation makes (a sweep over none proves nothing: callers check it).
std::uint64_t SweepAllocationFailures(const AllocationSweep& sweep);

}  // namespace trm::test
