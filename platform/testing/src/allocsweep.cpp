// The out-of-memory sweep over the tracked allocator.
#include "trmtest/allocsweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utb/memtracker.h"

namespace trm::test {

namespace {

// The operation's status, with the out-of-memory status the containers raise taken as one.
HRESULT Run(const AllocationSweep& sweep) {
    try {
        return sweep.operation();
    } catch (HRESULT raised) {
        return raised;
    }
}

// "file:line" of the n-th allocation request among the recorded calls, to name what was refused.
std::string RequestSite(const std::vector<TrmMemCall>& calls, std::uint64_t n) {
    for (const TrmMemCall& call : calls) {
        const bool request = call.op == TrmMemOp::Alloc || (call.op == TrmMemOp::Realloc && call.size != 0);
        if (request && --n == 0)
            return call.file + ":" + std::to_string(call.line);
    }
    return "a site past the recorded calls";
}

}  // namespace

std::uint64_t SweepAllocationFailures(const AllocationSweep& sweep) {
    TrmMemTracker& tracker = TrmMemTracker::Instance();
    tracker.ClearFaults();
    sweep.prepare();
    const std::uint64_t before = tracker.Requests();
    const HRESULT status = Run(sweep);
    const std::uint64_t count = tracker.Requests() - before;
    sweep.cleanUp();
    EXPECT_TRUE(SUCCEEDED(status)) << "the operation fails with every allocation granted";
    const bool failedBefore = ::testing::Test::HasFailure();
    for (std::uint64_t n = 1; n <= count; ++n) {
        const ULONGLONG mark = tracker.Mark();
        sweep.prepare();
        tracker.ClearCalls();
        tracker.StartRecording();
        tracker.FailNthAllocation(n);
        const HRESULT refused = Run(sweep);
        tracker.ClearFaults();
        tracker.StopRecording();
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count) + " refused, at " +
                     RequestSite(tracker.Calls(), n));
        EXPECT_TRUE(FAILED(refused)) << "the operation succeeded all the same";
        sweep.checkIntact();
        sweep.cleanUp();
        EXPECT_EQ(tracker.LeakReport(mark), "");
        if (!failedBefore && ::testing::Test::HasFailure())
            break;  // the first broken n says it; the rest would repeat it
    }
    return count;
}

}  // namespace trm::test
