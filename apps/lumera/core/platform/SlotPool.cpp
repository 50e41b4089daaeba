#include "platform/SlotPool.h"

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

namespace {

// Pools with a place in each thread's table of caches; later ones have none.
constexpr int kMaxPools = 4;
// A thread holds at most kCacheSlots free blocks of a pool and takes them
// kBatch at a time, so the pool's lock is taken once per kBatch blocks.
constexpr int kCacheSlots = 128;
constexpr int kBatch = 64;

std::atomic<int> g_poolCount{0};
std::atomic<size_t> g_heldBytes{0};

void* mapSlab() {
    constexpr size_t bytes = SlotPool::kSlabBytes;
#if defined(Q_OS_UNIX)
    // Twice the size, trimmed to the aligned half: a block finds its slab by
    // rounding its address down.
    void* mapped = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (base + bytes - 1) & ~std::uintptr_t(bytes - 1);
    if (aligned > base)
        munmap(mapped, aligned - base);
    if (aligned + bytes < base + 2 * bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), base + 2 * bytes - (aligned + bytes));
    return reinterpret_cast<void*>(aligned);
#else
    void* slab = std::aligned_alloc(bytes, bytes);
    if (!slab)
        throw std::bad_alloc();
    return slab;
#endif
}

void unmapSlab(void* slab) {
#if defined(Q_OS_UNIX)
    munmap(slab, SlotPool::kSlabBytes);
#else
    std::free(slab);
#endif
}

} // namespace

// The head of a slab; its blocks follow. Guarded by the pool's lock.
struct SlotPool::Slab {
    static constexpr size_t kHeader = 64;
    Slab* prev = nullptr;
    Slab* next = nullptr;
    void* freed = nullptr; // blocks given back, each holding the next
    size_t carved = 0;     // blocks handed out from the untouched end so far
    size_t live = 0;       // blocks out (in threads' caches too)
    bool listed = false;   // in m_roomy
    char* slots() { return reinterpret_cast<char*>(this) + kHeader; }
};

struct SlotPool::Cache {
    SlotPool* pool = nullptr;
    int count = 0;
    bool ended = false;
    void* slots[kCacheSlots];
    // A thread that ends gives its blocks back; what it frees after (in
    // destructors of its other thread-local objects) goes back one by one.
    ~Cache() {
        if (pool && count > 0)
            pool->giveBack(*this, count);
        ended = true;
    }
};

namespace {
thread_local SlotPool::Cache t_caches[kMaxPools];
}

SlotPool::SlotPool(size_t slotSize)
    : m_slotSize(slotSize), m_slotsPerSlab((kSlabBytes - Slab::kHeader) / slotSize), m_id(g_poolCount++) {
    static_assert(sizeof(Slab) <= Slab::kHeader);
    Q_ASSERT(slotSize >= sizeof(void*) && slotSize % 8 == 0);
}

bool SlotPool::hasCache() const {
    return m_id < kMaxPools;
}

SlotPool::Cache& SlotPool::cache() {
    Cache& c = t_caches[m_id];
    c.pool = this;
    return c;
}

void* SlotPool::allocate() {
    if (hasCache()) {
        Cache& c = cache();
        if (c.count > 0)
            return c.slots[--c.count];
        if (!c.ended) {
            refill(c);
            return c.slots[--c.count];
        }
    }
    // No cache to fill, or one that would never be emptied again.
    QMutexLocker lock(&m_mutex);
    return takeLocked();
}

void SlotPool::deallocate(void* slot) {
    if (!slot)
        return;
    if (hasCache()) {
        Cache& c = cache();
        if (!c.ended) {
            if (c.count == kCacheSlots)
                giveBack(c, kCacheSlots / 2);
            c.slots[c.count++] = slot;
            return;
        }
    }
    QMutexLocker lock(&m_mutex);
    returnLocked(slot);
}

size_t SlotPool::heldBytes() {
    return g_heldBytes.load(std::memory_order_relaxed);
}

size_t SlotPool::slabCount() const {
    QMutexLocker lock(&m_mutex);
    return m_slabs;
}

void SlotPool::refill(Cache& c) {
    QMutexLocker lock(&m_mutex);
    while (c.count < kBatch)
        c.slots[c.count++] = takeLocked();
}

void SlotPool::giveBack(Cache& c, int count) {
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < count; ++i)
            returnLocked(c.slots[i]);
    }
    std::memmove(c.slots, c.slots + count, size_t(c.count - count) * sizeof(void*));
    c.count -= count;
}

void* SlotPool::takeLocked() {
    Slab* s = m_roomy;
    if (!s) {
        s = newSlab();
        list(s);
    }
    void* slot;
    if (s->freed) {
        slot = s->freed;
        s->freed = *static_cast<void**>(slot);
    } else {
        slot = s->slots() + s->carved * m_slotSize;
        ++s->carved;
    }
    ++s->live;
    if (!s->freed && s->carved == m_slotsPerSlab)
        unlist(s);
    return slot;
}

void SlotPool::returnLocked(void* slot) {
    auto* s = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(slot) & ~std::uintptr_t(kSlabBytes - 1));
    *static_cast<void**>(slot) = s->freed;
    s->freed = slot;
    if (--s->live == 0) {
        if (s->listed)
            unlist(s);
        freeSlab(s);
    } else if (!s->listed) {
        list(s);
    }
}

void SlotPool::list(Slab* s) {
    s->prev = nullptr;
    s->next = m_roomy;
    if (m_roomy)
        m_roomy->prev = s;
    m_roomy = s;
    s->listed = true;
}

void SlotPool::unlist(Slab* s) {
    if (s->prev)
        s->prev->next = s->next;
    else
        m_roomy = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
}

SlotPool::Slab* SlotPool::newSlab() {
    Slab* s = new (mapSlab()) Slab;
    ++m_slabs;
    g_heldBytes += kSlabBytes;
    return s;
}

void SlotPool::freeSlab(Slab* s) {
    s->~Slab();
    unmapSlab(s);
    --m_slabs;
    g_heldBytes -= kSlabBytes;
}
