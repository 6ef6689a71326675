// The tracked allocator: a header in front of every block, the live list, per-site accounting,
// the call recorder and fault injection.
#include "utb/memtracker.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "win/unloads.h"

namespace {

// Requests beyond 1 TiB fail at once: no real caller asks for that, and a negative size
// passed by a caller arrives here as such a request.
constexpr ULONGLONG kLargestRequest = ULONGLONG{1} << 40;

// Every block carries a header in front of it: the live blocks form a list (for the leak
// report) and each knows its size, site and birth, so a free needs no look-up. The header is
// packed into 32 bytes: a route drawn point by point keeps a score of small blocks a point, and
// a header of 48 took a kilobyte a point of its own. The fields are as wide as what they hold
// can be: a size up to the largest request, millions of sites, a birth number that would take
// years of allocations to run out.
struct alignas(16) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    ULONGLONG size : 41;
    ULONGLONG site : 23;
    ULONGLONG serial : 48;
    ULONGLONG magic : 16;
};
static_assert(sizeof(BlockHeader) == 32, "a block's header takes two 16-byte units");
static_assert(kLargestRequest < (ULONGLONG{1} << 41), "the size field holds the largest request");

constexpr ULONGLONG kLiveMagic = 0x7E3B;
constexpr ULONGLONG kFreedMagic = 0xF4EE;
constexpr std::size_t kRecordedCallsKept = 10000;
constexpr int kHeapBlockLimit = 32 << 20;
constexpr int kHeapKeptFree = 256 << 20;
constexpr int kHeapStep = 64 << 20;

struct Site {
    std::string file;
    INT line;
    TrmMemUsage live;
};

struct PointerKey {
    const char* file;
    INT line;
    bool operator==(const PointerKey&) const = default;
};

struct PointerKeyHash {
    std::size_t operator()(const PointerKey& key) const {
        return std::hash<const void*>()(key.file) ^ (static_cast<std::size_t>(key.line) * 0x9E3779B97F4A7C15ull);
    }
};

// A site already seen, found again by its file pointer and line alone. The cache is emptied when
// a module is unloaded, since another text may then come to live at a remembered address.
struct CachedSite {
    const char* file = nullptr;
    INT line = 0;
    std::uint32_t site = 0;
};
constexpr std::size_t kSiteCacheSize = 256;

std::size_t SiteSlot(const char* file, INT line) {
    const auto bits = reinterpret_cast<std::uintptr_t>(file) ^ (static_cast<std::uintptr_t>(line) * 0x9E3779B9u);
    return (bits ^ (bits >> 9)) % kSiteCacheSize;
}

// Takes the lock only once the process has more than one thread: until then nobody can race
// the tracker, and the lock would cost as much as the allocation it guards.
class StateLock {
public:
    explicit StateLock(std::mutex& mutex) : m_mutex(__libc_single_threaded ? nullptr : &mutex) {
        if (m_mutex)
            m_mutex->lock();
    }
    ~StateLock() {
        if (m_mutex)
            m_mutex->unlock();
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    std::mutex* m_mutex;
};

std::string_view BaseName(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool FileMatches(std::string_view file, std::string_view pattern) {
    if (file == pattern)
        return true;
    std::string_view base = BaseName(file);
    if (base == pattern)
        return true;
    return base.substr(0, base.find_last_of('.')) == pattern;
}

BlockHeader* HeaderOf(void* block) {
    return static_cast<BlockHeader*>(block) - 1;
}

}  // namespace

struct TrmMemTracker::State {
    mutable std::mutex mutex;
    BlockHeader head{&head, &head, 0, 0, 0, 0};  // sentinel of the live list
    ULONGLONG serial = 0;
    std::int64_t refusedFrees = 0;

    std::vector<Site> sites;
    std::unordered_map<PointerKey, std::uint32_t, PointerKeyHash> siteByPointer;
    std::map<std::pair<std::string, INT>, std::uint32_t> siteByName;

    bool recording = false;
    std::deque<TrmMemCall> calls;

    std::uint64_t requests = 0;
    std::uint64_t failCountdown = 0;
    std::vector<std::pair<std::string, INT>> failingSites;

    std::array<CachedSite, kSiteCacheSize> siteCache{};
    const std::atomic<std::uint64_t>& unloads = trm::ModuleUnloadCount();
    std::uint64_t siteCacheUnloads = 0;

    std::uint32_t SiteIndex(const char* file, INT line) {
        if (!file)
            file = "";
        if (unloads.load(std::memory_order_relaxed) != siteCacheUnloads) [[unlikely]]
            ForgetCachedSites();
        // Containers allocate from a few sites again and again: a cached site costs no search.
        CachedSite& cached = siteCache[SiteSlot(file, line)];
        if (cached.file != file || cached.line != line) [[unlikely]]
            cached = {file, line, LookUpSite(file, line)};
        return cached.site;
    }

    [[gnu::noinline]] void ForgetCachedSites() {
        siteCache.fill({});
        siteCacheUnloads = unloads.load(std::memory_order_relaxed);
    }

    [[gnu::noinline]] std::uint32_t LookUpSite(const char* file, INT line) {
        auto byPointer = siteByPointer.find({file, line});
        if (byPointer != siteByPointer.end() && sites[byPointer->second].file == file)
            return byPointer->second;
        auto [byName, added] = siteByName.try_emplace({file, line}, static_cast<std::uint32_t>(sites.size()));
        if (added)
            sites.push_back({file, line, {}});
        siteByPointer[{file, line}] = byName->second;
        return byName->second;
    }

    bool ShouldFail(const char* file, INT line) {
        ++requests;
        if (failCountdown > 0 && --failCountdown == 0) [[unlikely]]
            return true;
        return !failingSites.empty() && FailsAtSite(file, line);
    }

    [[gnu::noinline]] bool FailsAtSite(const char* file, INT line) const {
        std::string_view name = file ? file : "";
        for (const auto& [pattern, failLine] : failingSites) {
            if (failLine == line && FileMatches(name, pattern))
                return true;
        }
        return false;
    }

    void Link(BlockHeader* header) {
        header->prev = head.prev;
        header->next = &head;
        head.prev->next = header;
        head.prev = header;
        Count(header, +1);
    }

    void Unlink(BlockHeader* header) {
        header->prev->next = header->next;
        header->next->prev = header->prev;
        Count(header, -1);
    }

    // Only the site's figures move: the total is summed over the sites when asked for.
    void Count(const BlockHeader* header, int direction) {
        TrmMemUsage& site = sites[header->site].live;
        site.blocks += direction;
        if (direction > 0)
            site.bytes += header->size;
        else
            site.bytes -= header->size;
    }

    void Record(TrmMemOp op, void* block, ULONGLONG size, const char* file, INT line, BYTE flag, void* result) {
        if (recording) [[unlikely]]
            Keep(op, block, size, file, line, flag, result);
    }

    [[gnu::noinline]] void Keep(TrmMemOp op, void* block, ULONGLONG size, const char* file, INT line, BYTE flag,
                                void* result) {
        if (calls.size() == kRecordedCallsKept)
            calls.pop_front();
        calls.push_back({op, block, size, file ? file : "", line, flag, result});
    }

    void* NewBlock(ULONGLONG size, const char* file, INT line) {
        if (ShouldFail(file, line) || size > kLargestRequest)
            return nullptr;
        auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
        if (!header)
            return nullptr;
        header->size = size;
        header->serial = ++serial;
        header->site = SiteIndex(file, line);
        header->magic = kLiveMagic;
        Link(header);
        return header + 1;
    }

    // Ends a block's life; false when the block is not one of ours (never made, or freed).
    bool ReleaseBlock(void* block) {
        BlockHeader* header = HeaderOf(block);
        if (header->magic != kLiveMagic) {
            ++refusedFrees;
            return false;
        }
        header->magic = kFreedMagic;
        Unlink(header);
        std::free(header);
        return true;
    }

    void* ResizeBlock(void* block, ULONGLONG size, const char* file, INT line) {
        BlockHeader* header = HeaderOf(block);
        if (header->magic != kLiveMagic) {
            ++refusedFrees;
            return nullptr;
        }
        if (ShouldFail(file, line) || size > kLargestRequest)
            return nullptr;
        Unlink(header);
        auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
        if (!moved) {
            Link(header);
            return nullptr;
        }
        // A resized block belongs to the site that resized it; it keeps its birth.
        moved->size = size;
        moved->site = SiteIndex(file, line);
        Link(moved);
        return moved + 1;
    }
};

namespace {

// The first build of a large route writes tens of megabytes of small blocks into fresh heap,
// and each 4 KB page faults on its first write. The heap grows in one large step instead, and
// that step is marked for huge pages, so it faults a few hundred times, not thousands. Where
// the system gives no huge pages this only leaves the step as it was.
void GrowHeapInLargePages() {
    mallopt(M_TOP_PAD, kHeapStep);
    // A block larger than the heap's free room makes it grow by the step at once; freed, it
    // stays with the heap (below the trimming threshold), untouched.
    void* first = malloc(kHeapStep / 4);
    const auto firstAt = reinterpret_cast<std::uintptr_t>(first);
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    free(first);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = firstAt & ~(page - 1);
    // A block from elsewhere (a sanitizer's allocator, a mapping) leaves nothing to mark.
    if (!first || top == static_cast<std::uintptr_t>(-1) || start >= top)
        return;
    madvise(reinterpret_cast<void*>(start), top - start, MADV_HUGEPAGE);
}

}  // namespace

TrmMemTracker& TrmMemTracker::Instance() {
    // Never destroyed: modules unloaded at exit still free their blocks through it.
    alignas(TrmMemTracker) static unsigned char storage[sizeof(TrmMemTracker)];
    static TrmMemTracker* instance = new (storage) TrmMemTracker();
    return *instance;
}

TrmMemTracker::TrmMemTracker() : m_state(new State) {
    // Freed memory stays with the process: a route of thousands of points or a plant's parts
    // are built, freed and built again, and every page handed back to the system would be
    // faulted in afresh, zeroed, by the next build. Blocks below the mapping threshold come
    // from the heap, which is only given back beyond the trimming threshold.
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kHeapKeptFree);
    GrowHeapInLargePages();
}

void* TrmMemTracker::Alloc(ULONGLONG size, LPCSTR file, INT line, BYTE flag) {
    StateLock lock(m_state->mutex);
    void* block = m_state->NewBlock(size, file, line);
    m_state->Record(TrmMemOp::Alloc, nullptr, size, file, line, flag, block);
    return block;
}

void* TrmMemTracker::Realloc(void* block, ULONGLONG size, LPCSTR file, INT line) {
    StateLock lock(m_state->mutex);
    void* result = nullptr;
    if (!block)
        result = m_state->NewBlock(size, file, line);
    else if (size == 0)
        m_state->ReleaseBlock(block);
    else
        result = m_state->ResizeBlock(block, size, file, line);
    m_state->Record(TrmMemOp::Realloc, block, size, file, line, 0, result);
    return result;
}

void TrmMemTracker::Free(void* block, LPCSTR file, INT line, BYTE flag) {
    StateLock lock(m_state->mutex);
    if (block)
        m_state->ReleaseBlock(block);
    m_state->Record(TrmMemOp::Free, block, 0, file, line, flag, nullptr);
}

TrmMemUsage TrmMemTracker::Total() const {
    StateLock lock(m_state->mutex);
    TrmMemUsage sum;
    for (const Site& site : m_state->sites) {
        sum.blocks += site.live.blocks;
        sum.bytes += site.live.bytes;
    }
    return sum;
}

TrmMemUsage TrmMemTracker::Usage(const char* file, INT line) const {
    StateLock lock(m_state->mutex);
    TrmMemUsage sum;
    for (const Site& site : m_state->sites) {
        if (site.line == line && FileMatches(site.file, file ? file : "")) {
            sum.blocks += site.live.blocks;
            sum.bytes += site.live.bytes;
        }
    }
    return sum;
}

std::int64_t TrmMemTracker::RefusedFrees() const {
    StateLock lock(m_state->mutex);
    return m_state->refusedFrees;
}

ULONGLONG TrmMemTracker::Mark() const {
    StateLock lock(m_state->mutex);
    return m_state->serial;
}

std::uint64_t TrmMemTracker::Requests() const {
    StateLock lock(m_state->mutex);
    return m_state->requests;
}

std::string TrmMemTracker::LeakReport(ULONGLONG sinceMark) const {
    StateLock lock(m_state->mutex);
    std::map<std::pair<std::string, INT>, TrmMemUsage> bySite;
    for (const BlockHeader* h = m_state->head.next; h != &m_state->head; h = h->next) {
        if (h->serial <= sinceMark)
            continue;
        const Site& site = m_state->sites[h->site];
        TrmMemUsage& usage = bySite[{site.file, site.line}];
        ++usage.blocks;
        usage.bytes += h->size;
    }
    std::string report;
    for (const auto& [site, usage] : bySite) {
        report += site.first + ":" + std::to_string(site.second) + ": " + std::to_string(usage.blocks) + " blocks, " +
                  std::to_string(usage.bytes) + " bytes\n";
    }
    return report;
}

void TrmMemTracker::StartRecording() {
    StateLock lock(m_state->mutex);
    m_state->recording = true;
}

void TrmMemTracker::StopRecording() {
    StateLock lock(m_state->mutex);
    m_state->recording = false;
}

std::vector<TrmMemCall> TrmMemTracker::Calls() const {
    StateLock lock(m_state->mutex);
    return {m_state->calls.begin(), m_state->calls.end()};
}

void TrmMemTracker::ClearCalls() {
    StateLock lock(m_state->mutex);
    m_state->calls.clear();
}

void TrmMemTracker::FailNthAllocation(std::uint64_t n) {
    StateLock lock(m_state->mutex);
    m_state->failCountdown = n;
}

void TrmMemTracker::FailAllocationsAt(const char* file, INT line) {
    StateLock lock(m_state->mutex);
    m_state->failingSites.emplace_back(file ? file : "", line);
}

void TrmMemTracker::ClearFaults() {
    StateLock lock(m_state->mutex);
    m_state->failCountdown = 0;
    m_state->failingSites.clear();
}

void TrmMemTracker::ResetForTest() {
    ClearFaults();
    StateLock lock(m_state->mutex);
    m_state->recording = false;
    m_state->calls.clear();
}
