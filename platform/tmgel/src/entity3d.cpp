#include "tmgel/entity3d.h"

#include <cmath>

#include "imp.h"

namespace {

void Release(TmGeImpEntity3d* imp) {
    if (imp && imp->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete imp;
}

}  // namespace

TmGeEntity3d::TmGeEntity3d(TmGeImpEntity3d* imp) : m_imp(imp) {}

TmGeEntity3d::TmGeEntity3d(const TmGeEntity3d& other) : m_imp(tmge::Share(other.m_imp)) {}

TmGeEntity3d& TmGeEntity3d::operator=(const TmGeEntity3d& other) {
    // Shared first, so that assigning an entity its own data never releases it.
    TmGeImpEntity3d* held = tmge::Share(other.m_imp);
    Release(m_imp);
    m_imp = held;
    return *this;
}

TmGeEntity3d::~TmGeEntity3d() { Release(m_imp); }

TmGeImpEntity3d* TmGeEntity3d::OwnImp() {
    if (m_imp->owners.load(std::memory_order_acquire) == 1)
        return m_imp;
    TmGeImpEntity3d* own = m_imp->clone();
    Release(m_imp);
    m_imp = own;
    return m_imp;
}

TmGe::EntityId TmGeEntity3d::type() const { return m_imp->type(); }

bool TmGeEntity3d::isKindOf(TmGe::EntityId id) const {
    const TmGe::EntityId own = type();
    switch (id) {
    case TmGe::kEntity3d:
        return true;
    case TmGe::kCurve3d:
        return own != TmGe::kPlane && own != TmGe::kNurbSurface;
    case TmGe::kLinearEnt3d:
        return own == TmGe::kLine3d || own == TmGe::kLineSeg3d || own == TmGe::kRay3d;
    case TmGe::kSurface:
        return own == TmGe::kPlane || own == TmGe::kNurbSurface;
    default:
        return own == id;
    }
}

TmGeEntity3d& TmGeEntity3d::transformBy(const TmGeMatrix3d& m) {
    OwnImp()->transformBy(m);
    return *this;
}

TmGeEntity3d& TmGeEntity3d::translateBy(const TmGeVector3d& v) { return transformBy(TmGeMatrix3d::translation(v)); }

TmGeEntity3d& TmGeEntity3d::mirror(const TmGePlane& plane) { return transformBy(TmGeMatrix3d::mirroring(plane)); }

bool TmGeEntity3d::isEqualTo(const TmGeEntity3d& other, const TmGeTol& tol) const {
    return type() == other.type() && m_imp->isEqualTo(*other.m_imp, tol);
}

void TmGeCurve3d::getInterval(TmGeInterval& interval) const {
    interval = static_cast<const TmGeImpCurve3d*>(m_imp)->interval();
}

bool TmGeCurve3d::setInterval(const TmGeInterval& interval) {
    return static_cast<TmGeImpCurve3d*>(OwnImp())->setInterval(interval);
}

TmGeCurve3d& TmGeCurve3d::reverseParam() {
    static_cast<TmGeImpCurve3d*>(OwnImp())->reverseParam();
    return *this;
}

namespace tmge {

namespace {

// Cached blocks by size class (16, 32, ... 128 bytes), at most kCacheDepth of each. Plain data,
// so that a block freed while the thread ends (after the guard below has run) is still safe to
// hand back: it then goes straight to the heap.
constexpr std::size_t kClassCount = 8;
constexpr int kCacheDepth = 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct BlockCache {
    FreeBlock* lists[kClassCount];
    int counts[kClassCount];
    bool closed;
    bool guarded;
};

// Initial-exec: the library is loaded with its program, and the cache is reached on every
// allocation; the general model makes each access a call into the loader.
[[gnu::tls_model("initial-exec")]] thread_local BlockCache tCache{};

// Empties the thread's cache when the thread ends.
struct BlockCacheGuard {
    ~BlockCacheGuard() {
        tCache.closed = true;
        for (FreeBlock*& list : tCache.lists) {
            while (FreeBlock* block = list) {
                list = block->next;
                ::operator delete(block);
            }
        }
    }
};

// The sanitizer builds give every block its own allocation, so that a use after free is found.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCaching = false;
#else
constexpr bool kCaching = true;
#endif

std::size_t ClassOf(std::size_t size) {
    return (size + 15) / 16 - 1;
}

// The guard of the thread's cache, made when the thread first caches or takes a block. The
// cache's own flag spares the guard's thread-local look-up on every later call.
void KeepGuard(BlockCache& cache) {
    if (cache.guarded)
        return;
    thread_local BlockCacheGuard guard;
    (void)guard;
    cache.guarded = true;
}

}  // namespace

void* TakeBlock(std::size_t size) {
    const std::size_t sizeClass = ClassOf(size);
    if (!kCaching || sizeClass >= kClassCount)
        return ::operator new(size);
    BlockCache& cache = tCache;
    if (cache.closed)
        return ::operator new(size);
    KeepGuard(cache);
    if (FreeBlock* block = cache.lists[sizeClass]) {
        cache.lists[sizeClass] = block->next;
        --cache.counts[sizeClass];
        return block;
    }
    return ::operator new((sizeClass + 1) * 16);
}

void GiveBlock(void* block, std::size_t size) {
    const std::size_t sizeClass = ClassOf(size);
    if (!block)
        return;
    if (!kCaching || sizeClass >= kClassCount) {
        ::operator delete(block);
        return;
    }
    BlockCache& cache = tCache;
    if (cache.closed || cache.counts[sizeClass] >= kCacheDepth) {
        ::operator delete(block);
        return;
    }
    KeepGuard(cache);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = cache.lists[sizeClass];
    cache.lists[sizeClass] = free;
    ++cache.counts[sizeClass];
}

TmGeVector3d UnitOrZero(const TmGeVector3d& v) {
    const double len = v.length();
    return len > 0.0 ? v * (1.0 / len) : TmGeVector3d();
}

TmGeVector3d SettledUnit(const TmGeVector3d& v) {
    const auto isUnit = [](const TmGeVector3d& u) { return std::fabs(u.lengthSqrd() - 1.0) <= kRoundingSlack; };
    if (isUnit(v))
        return v;
    const TmGeVector3d unit = UnitOrZero(v);
    return isUnit(unit) ? unit : TmGeVector3d();
}

bool SpanPlane(const TmGePoint3d& p1, const TmGePoint3d& p2, const TmGePoint3d& p3, const TmGeTol& tol) {
    if (p1.isEqualTo(p2, tol) || p1.isEqualTo(p3, tol) || p2.isEqualTo(p3, tol))
        return false;
    const TmGeVector3d u = p2 - p1;
    const TmGeVector3d v = p3 - p1;
    return u.crossProduct(v).length() > tol.equalVector() * u.length() * v.length();
}

int Orientation(const TmGeMatrix3d& m) {
    const auto& e = m.entry;
    const TmGeVector3d c0(e[0][0], e[1][0], e[2][0]);
    const TmGeVector3d c1(e[0][1], e[1][1], e[2][1]);
    const TmGeVector3d c2(e[0][2], e[1][2], e[2][2]);
    const double det = c0.dotProduct(c1.crossProduct(c2));
    return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
}

bool MatricesEqual(const TmGeMatrix3d& a, const TmGeMatrix3d& b, double tol) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (!(std::fabs(a.entry[i][j] - b.entry[i][j]) <= tol))
                return false;
        }
    }
    return true;
}

}  // namespace tmge
