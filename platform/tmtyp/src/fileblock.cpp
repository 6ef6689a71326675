// File blocks: a small file's bytes lie in the allocator's heap; a large one's (a plant's document
// is tens of megabytes) in a block of its own, which is kept for the next large file when it is
// given back.
#include "fileblock.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kOwnBlockFrom = std::size_t{16} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
};

// The largest block given back and not yet taken again. Every page of a fresh block faults on its
// first touch (dearly so under a hypervisor), and anything larger than the heap's block limit is
// fresh from the system each time: the spare makes the second open of a large document, and every
// later one of its size or smaller, read into pages that are already there.
std::mutex gSpareLock;
Mapping gSpare;

// A fresh block in whole huge pages, marked for them: a few hundred faults rather than thousands
// where the system has them, the same block where it has not.
Mapping MapBlock(std::size_t count) {
    const std::size_t length = (count + kHugePage - 1) / kHugePage * kHugePage;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return {};
    madvise(start, length, MADV_HUGEPAGE);
    return {start, length};
}

Mapping TakeBlock(std::size_t count) {
    {
        const std::lock_guard lock(gSpareLock);
        if (gSpare.length >= count)
            return std::exchange(gSpare, Mapping{});
    }
    return MapBlock(count);
}

// The larger of the block and the spare stays; the other goes back to the system.
void GiveBack(Mapping block) {
    {
        const std::lock_guard lock(gSpareLock);
        if (block.length > gSpare.length)
            std::swap(block, gSpare);
    }
    if (block.start)
        munmap(block.start, block.length);
}

}  // namespace

namespace trm::detail {

FileBlock NewFileBlock(std::size_t count) {
    // Memory running out is said as such, not as a file that could not be read.
    if (count < kOwnBlockFrom) {
        std::shared_ptr<BYTE[]> block(new BYTE[count]);
        BYTE* bytes = block.get();
        return {bytes, std::move(block)};
    }
    const Mapping block = TakeBlock(count);
    if (!block.start)
        throw std::bad_alloc();
    auto* bytes = static_cast<BYTE*>(block.start);
    return {bytes, std::shared_ptr<const void>(bytes, [block](const void*) { GiveBack(block); })};
}

}  // namespace trm::detail
