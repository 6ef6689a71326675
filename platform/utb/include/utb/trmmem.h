// The allocator interface every module allocates through: three virtual slots in a fixed order
// and nothing else, so the core library can call it through the pointer it reads from export
// 552 of "Utb.DLL". The runtime's object behind it is `TrmMemTracker` (utb/memtracker.h).
#pragma once

#include "win/types.h"

class TrmMem {
public:
    virtual void* Alloc(ULONGLONG size, LPCSTR file, INT line, BYTE flag) = 0;
    virtual void* Realloc(void* block, ULONGLONG size, LPCSTR file, INT line) = 0;
    virtual void Free(void* block, LPCSTR file, INT line, BYTE flag) = 0;

protected:
    // Not virtual: the interface has exactly the three slots above, and nobody deletes
    // the runtime's allocator through it.
    ~TrmMem() = default;
};
