#pragma once

#include <QMutex>
#include <cstddef>

// Fixed-size blocks for what cells hold by the million (a formula's block),
// carved from slabs of 256 KiB instead of taken one by one from the general
// allocator, which adds 8 bytes to each and rounds it up to a multiple of 16.
// Any thread may take and give back blocks: each keeps a few free ones of its
// own, so the readers filling a sheet on several threads seldom wait for one
// another. A slab whose blocks all came back goes back to the system. A pool
// lives as long as the process. The first few pools have a place in every
// thread's table of caches; any pool made after those takes and gives back
// each block under its lock, as does a thread whose caches have ended.
class SlotPool {
public:
    // `slotSize` is a multiple of 8, at least 8.
    explicit SlotPool(size_t slotSize);
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // An uninitialised block of slotSize() bytes, aligned to 8.
    void* allocate();
    // Gives back a block allocate() handed out, on any thread.
    void deallocate(void* slot);
    size_t slotSize() const { return m_slotSize; }

    // Slabs this pool holds from the system now.
    size_t slabCount() const;
    // Bytes all pools hold from the system now, for measurements that count
    // the heap: these slabs lie outside the general allocator.
    static size_t heldBytes();
    static constexpr size_t kSlabBytes = size_t(1) << 18;

    // A thread's free blocks of one pool.
    struct Cache;

private:
    struct Slab;
    Cache& cache();
    // Moves free blocks from the slabs into `c` (taken by the thread).
    void refill(Cache& c);
    // Hands `count` blocks of `c`'s back to their slabs.
    void giveBack(Cache& c, int count);
    // One block taken from, or given back to, the slabs; the lock is held.
    void* takeLocked();
    void returnLocked(void* slot);
    bool hasCache() const;
    void list(Slab* s);
    void unlist(Slab* s);
    Slab* newSlab();
    void freeSlab(Slab* s);

    const size_t m_slotSize;
    const size_t m_slotsPerSlab;
    const int m_id; // its caches' place in every thread's table, if it has one
    mutable QMutex m_mutex;
    Slab* m_roomy = nullptr; // slabs with a free block, newest first
    size_t m_slabs = 0;
};
