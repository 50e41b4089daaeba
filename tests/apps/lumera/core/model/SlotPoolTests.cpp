#include "platform/SlotPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// A pool of its own, so the counts are not those of the cells of other tests.
SlotPool& testPool() {
    static SlotPool* pool = new SlotPool(40);
    return *pool;
}

struct Mark {
    std::uint64_t owner;
    std::uint64_t index;
    char rest[24];
};
static_assert(sizeof(Mark) == 40);

} // namespace

// Blocks taken on several threads at once are distinct and keep what was
// written to them until given back, also when another thread gives them back;
// once every block is back and the threads have ended, no slab is held.
TEST(SlotPool, BlocksTakenAndGivenBackOnManyThreadsStayDistinctAndSlabsGoBack) {
    SlotPool& pool = testPool();
    constexpr int kThreads = 6;
    constexpr int kBlocks = 30000; // several slabs per thread
    std::vector<std::vector<void*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                auto* mark = static_cast<Mark*>(pool.allocate());
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(mark) % 8, 0u);
                *mark = Mark{std::uint64_t(t), std::uint64_t(i), {}};
                std::memset(mark->rest, t + 1, sizeof mark->rest);
                taken[size_t(t)].push_back(mark);
                // Some come back at once and are taken again.
                if (i % 7 == 0) {
                    pool.deallocate(taken[size_t(t)].back());
                    taken[size_t(t)].pop_back();
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    threads.clear();
    EXPECT_GT(pool.slabCount(), 0u);

    std::set<void*> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (size_t i = 0; i < taken[size_t(t)].size(); ++i) {
            const auto* mark = static_cast<const Mark*>(taken[size_t(t)][i]);
            ASSERT_EQ(mark->owner, std::uint64_t(t));
            ASSERT_TRUE(std::all_of(std::begin(mark->rest), std::end(mark->rest), [&](char c) { return c == t + 1; }));
            distinct.insert(taken[size_t(t)][i]);
        }
    }
    size_t total = 0;
    for (const auto& blocks : taken)
        total += blocks.size();
    EXPECT_EQ(distinct.size(), total);

    // Each thread gives back the blocks another one took.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (void* block : taken[size_t((t + 1) % kThreads)])
                pool.deallocate(block);
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(pool.slabCount(), 0u);
}

// More pools than a thread's table of caches holds: each still hands out
// distinct blocks that keep their contents, and gives every slab back.
TEST(SlotPool, PoolsBeyondTheThreadsTableWorkWithoutOverrunningIt) {
    // Pools live as long as the process: these stay reachable to its end.
    static std::vector<SlotPool*>& pools = *[] {
        auto* made = new std::vector<SlotPool*>;
        for (size_t size = 48; size <= 48 + 8 * 9; size += 8)
            made->push_back(new SlotPool(size));
        return made;
    }();
    std::thread worker([&] {
        std::vector<std::vector<unsigned char*>> taken(pools.size());
        for (int round = 0; round < 300; ++round) {
            for (size_t p = 0; p < pools.size(); ++p) {
                auto* block = static_cast<unsigned char*>(pools[p]->allocate());
                std::memset(block, int(p + 1), pools[p]->slotSize());
                taken[p].push_back(block);
            }
        }
        for (size_t p = 0; p < pools.size(); ++p) {
            for (unsigned char* block : taken[p]) {
                ASSERT_TRUE(std::all_of(block, block + pools[p]->slotSize(), [&](unsigned char c) { return c == p + 1; }))
                    << "pool " << p;
                pools[p]->deallocate(block);
            }
        }
    });
    worker.join();
    for (size_t p = 0; p < pools.size(); ++p)
        EXPECT_EQ(pools[p]->slabCount(), 0u) << "pool " << p;
}

namespace {

SlotPool& lateAllocationPool() {
    static SlotPool* pool = new SlotPool(56);
    return *pool;
}

void* g_lateBlock = nullptr;

// Destroyed after the thread's caches when made before them.
struct AllocatesAtThreadEnd {
    ~AllocatesAtThreadEnd() { g_lateBlock = lateAllocationPool().allocate(); }
};
thread_local AllocatesAtThreadEnd t_allocatesAtEnd;

} // namespace

// A block taken after the thread's caches have ended, and given back by
// another thread, leaves no block behind in the ended cache.
TEST(SlotPool, BlocksTakenAfterTheThreadsCachesEndedAllComeBack) {
    SlotPool& pool = lateAllocationPool();
    std::thread worker([&] {
        (void)&t_allocatesAtEnd;          // made first, so it ends last
        pool.deallocate(pool.allocate()); // makes this thread's caches
    });
    worker.join();
    ASSERT_NE(g_lateBlock, nullptr);
    EXPECT_EQ(pool.slabCount(), 1u);
    std::thread([&] { pool.deallocate(g_lateBlock); }).join();
    EXPECT_EQ(pool.slabCount(), 0u);
}
