// The runtime's tracked allocator behind `TrmMem`: it accounts for every live block by the file
// and line that asked for it, writes a leak report, records calls for tests and fails
// allocations on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utb/trmmem.h"

enum class TrmMemOp { Alloc, Realloc, Free };

// One call as the tracker received it (recorded only while recording is on).
struct TrmMemCall {
    TrmMemOp op;
    void* block;        // the block passed in (Realloc, Free); null for Alloc
    ULONGLONG size;     // Alloc, Realloc
    std::string file;   // a null file is recorded as ""
    INT line;
    BYTE flag;          // Alloc, Free; 0 for Realloc
    void* result;       // the block handed out (Alloc, Realloc); null for Free
};

// Live blocks and bytes of one allocation site, or of a set of them.
struct TrmMemUsage {
    std::int64_t blocks = 0;
    ULONGLONG bytes = 0;
};

class TrmMemTracker final : public TrmMem {
public:
    // The process-wide allocator; it lives until the process ends.
    static TrmMemTracker& Instance();

    void* Alloc(ULONGLONG size, LPCSTR file, INT line, BYTE flag) override;
    // A null block allocates; a size of 0 frees the block and returns null. A block this
    // allocator does not hold is counted as a refused free and left alone (null is returned).
    void* Realloc(void* block, ULONGLONG size, LPCSTR file, INT line) override;
    // A null block is ignored; a block this allocator does not hold is counted and left alone.
    void Free(void* block, LPCSTR file, INT line, BYTE flag) override;

    // Accounting. A site is named by its file as passed, by the file's base name ("trmtempl.h")
    // or by the base name without extension ("trmtempl"); `Usage` sums every matching site.
    TrmMemUsage Total() const;
    TrmMemUsage Usage(const char* file, INT line) const;
    std::int64_t RefusedFrees() const;

    // Serial number of the most recent allocation; blocks made later count as new.
    ULONGLONG Mark() const;
    // Allocation requests so far, counted as fault injection counts them: every Alloc and every
    // Realloc to a non-zero size, granted or not.
    std::uint64_t Requests() const;
    // Live blocks made after `sinceMark`, one line per site: "file:line: N blocks, M bytes".
    // Empty when there are none.
    std::string LeakReport(ULONGLONG sinceMark = 0) const;

    // Call recorder for assertions on exact arguments; keeps the most recent calls.
    void StartRecording();
    void StopRecording();
    std::vector<TrmMemCall> Calls() const;
    void ClearCalls();

    // Fault injection: the n-th allocation request from now fails (1 = the next one); every
    // request from a site fails until the faults are cleared. Realloc to a non-zero size counts
    // as an allocation request.
    void FailNthAllocation(std::uint64_t n);
    void FailAllocationsAt(const char* file, INT line);
    void ClearFaults();

    // Back to a fresh state for the next test: no faults, recorder off and empty.
    void ResetForTest();

    struct State;

private:
    TrmMemTracker();
    ~TrmMemTracker() = default;
    State* m_state;
};
