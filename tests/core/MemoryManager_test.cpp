/*
 * Exercises the memory manager through its public calls, the MEMORY_ macros and the global
 * operator new and delete. Requests up to 128 bytes belong to one of five block classes, while
 * larger ones are tracked one by one behind a header. Most checks work by difference: a test reads
 * the running total, tracked count or pool counters, acts, and compares, so it does not depend on
 * what earlier tests left behind. Pool pages count as tracked blocks and stay once carved, so
 * tests that may carve some subtract the page figures first. Settings that outlast a call, such as
 * the pool switch, growth limit, log sink and exit hook, have to be put back by the test that
 * changes them.
 */
#include "core/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Platform.h"
#include "core/Thread.h"

namespace {

// Both tables are indexed by pool class, whose blocks hold 8, 16, 32, 64 and 128 bytes. Each page
// size equals (blocks + 2) * block size + 8: for class 0, (16383 + 2) * 8 + 8 = 131088, and for
// class 4, (4095 + 2) * 128 + 8 = 524424. A change to one table needs the matching change in the
// other.
const size_t kPageSizes[5] = {131088, 262168, 262184, 524360, 524424};
const int kBlocksPerPage[5] = {16383, 16383, 8191, 8191, 4095};

// Sets the pool switch for one test and puts it back afterwards.
struct PoolSetting {
    // Holds the switch as it was before this object, so settings in nested scopes unwind in the
    // right order.
    bool previous;
    explicit PoolSetting(bool enabled) { previous = MemoryManager_SetPoolsEnabled(enabled); }
    ~PoolSetting() { MemoryManager_SetPoolsEnabled(previous); }
};

// Returns a copy of the counters, so a caller can hold a snapshot from before an action and
// compare it with a later one.
MemoryPoolStats Stats(int poolClass)
{
    MemoryPoolStats stats{};
    EXPECT_TRUE(MemoryManager_GetPoolStats(poolClass, &stats));
    return stats;
}

// The pool class whose blocks-in-use count rose by one across an allocation, or -1.
int ClassOfAllocation(size_t size, void** block)
{
    // All five classes are read before the request, because the class that will serve it is what
    // the function has to find out.
    MemoryPoolStats before[5];
    for (int c = 0; c < 5; c++) before[c] = Stats(c);
    *block = MemoryManager_Alloc(size, __FILE__, __LINE__, true);
    // The result stays -1 when no pool counter moves, as for a tracked block or with the pools
    // switched off.
    int found = -1;
    for (int c = 0; c < 5; c++) {
        MemoryPoolStats after = Stats(c);
        if (after.blocksInUse == before[c].blocksInUse + 1) {
            // Fails if a second class also rose, since one request may take a block from one class
            // at most.
            EXPECT_EQ(found, -1);
            found = c;
        }
    }
    return found;
}

// Checks the half-open range from..to, so the byte at to is not read. An empty range gives true:
// an 8-byte pool block checked from 8 to 8 passes without a look at its content.
bool AllBytesAre(const void* block, size_t from, size_t to, unsigned char value)
{
    const unsigned char* bytes = (const unsigned char*)block;
    for (size_t i = from; i < to; i++) {
        if (bytes[i] != value) return false;
    }
    return true;
}

// Pool pages are tracked blocks that never go away.
int64_t PageBytes()
{
    // Summed in 64 bits to match MemoryManager_GetTotal, from which callers subtract it.
    int64_t bytes = 0;
    for (int c = 0; c < 5; c++) bytes += (int64_t)Stats(c).pages * (int64_t)kPageSizes[c];
    return bytes;
}

// Pairs with PageBytes: one corrects the tracked byte total for pool pages, the other the tracked
// block count.
int PageCount()
{
    int pages = 0;
    for (int c = 0; c < 5; c++) pages += Stats(c).pages;
    return pages;
}

// Shared by the tests that install CaptureLog, so each clears it before it starts to capture.
std::vector<std::string> g_logged;
void CaptureLog(const char* text) { g_logged.push_back(text); }

int g_exitStatus;
int g_exitCalls;
// Stands in for the real exit and returns, which lets the failing call run on and hand its result
// back to the test.
void RecordExit(int status)
{
    g_exitStatus = status;
    g_exitCalls++;
}

}  // namespace

TEST(MemoryManager, ZeroSizesAndNullBlocks)
{
    // Everything up to the second read of the total must leave it as it was: zero-byte requests,
    // and frees and deletes of null.
    int64_t total = MemoryManager_GetTotal();
    EXPECT_EQ(MemoryManager_Alloc(0, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager_Alloc(0, __FILE__, __LINE__, false), nullptr);
    // A null block with size 0 asks for nothing, so the result is null here as well.
    EXPECT_EQ(MEMORY_REALLOC(nullptr, 0), nullptr);
    MemoryManager_Free(nullptr);
    EXPECT_FALSE(MemoryManager_IsValid(nullptr));
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    EXPECT_EQ(MemoryManager_GetTotal(), total);

    // operator new owes every request, 0 bytes too, a unique non-null block.
    void* blocks[] = {::operator new(0), ::operator new[](0), ::operator new(0, std::nothrow),
                      ::operator new[](0, std::nothrow), ::operator new(0, std::align_val_t(64)),
                      ::operator new(0, std::align_val_t(64), std::nothrow)};
    for (void* block : blocks) ASSERT_NE(block, nullptr);
    // Two equal pointers would collapse into one set entry and make the set smaller than the
    // array. The blocks are all still live here, so a repeated address cannot be explained by
    // reuse.
    std::set<void*> distinct(std::begin(blocks), std::end(blocks));
    EXPECT_EQ(distinct.size(), std::size(blocks));
    EXPECT_EQ((uintptr_t)blocks[4] % 64, 0u);
    ::operator delete(blocks[0]);
    ::operator delete[](blocks[1]);
    ::operator delete(blocks[2]);
    ::operator delete[](blocks[3]);
    ::operator delete(blocks[4], std::align_val_t(64));
    ::operator delete(blocks[5], std::align_val_t(64));

    void* ptr = nullptr;
    // Goes through the pointer-to-pointer form: null with size 0 has to leave null in the
    // variable.
    MemoryManager_ReallocPtr(&ptr, 0, __FILE__, __LINE__);
    EXPECT_EQ(ptr, nullptr);
}

TEST(MemoryManager, RequestsTooLargeForTheHeaderGiveNull)
{
    int64_t total = MemoryManager_GetTotal();
    int count = MemoryManager_GetTrackedCount();
    // The sizes sit around the point where adding the 24 header bytes wraps. SIZE_MAX - 23 + 24
    // becomes 0, which would look like a tiny request, while SIZE_MAX - 24 + 24 is exactly
    // SIZE_MAX and does not wrap but can never be met.
    for (size_t size : {SIZE_MAX, SIZE_MAX - 23, SIZE_MAX - 24, SIZE_MAX - 31}) {
        EXPECT_EQ(MemoryManager_Alloc(size, __FILE__, __LINE__, true), nullptr) << size;
        EXPECT_EQ(MEMORY_REALLOC(nullptr, size), nullptr) << size;
        EXPECT_EQ(::operator new(size, std::nothrow), nullptr) << size;
        EXPECT_EQ(::operator new[](size, std::nothrow), nullptr) << size;
        // The nothrow aligned form has to refuse these sizes too, since room for alignment adds
        // still more to the sum.
        EXPECT_EQ(::operator new(size, std::align_val_t(64), std::nothrow), nullptr) << size;
    }
    // A refused request may leave no trace in the bookkeeping, or the total would drift with each
    // failure.
    EXPECT_EQ(MemoryManager_GetTotal(), total);
    EXPECT_EQ(MemoryManager_GetTrackedCount(), count);
}

TEST(MemoryManager, FailedGrowthKeepsTheOldBlock)
{
    char* block = (char*)MEMORY_ALLOC(300);
    memset(block, 0x5A, 300);
    // As with the standard realloc, a null result means that the old block still belongs to the
    // caller, which is why it is checked and freed below.
    EXPECT_EQ(MEMORY_REALLOC(block, SIZE_MAX), nullptr);
    EXPECT_TRUE(MemoryManager_IsValid(block));
    EXPECT_TRUE(AllBytesAre(block, 0, 300, 0x5A));
    MEMORY_FREE(block);
}

TEST(MemoryManagerDeath, PlainNewStopsWhenMemoryRunsOut)
{
    // The statement runs in a child process, so the test program itself survives. The volatile
    // pointer keeps the compiler from dropping an allocation whose result is not used.
    EXPECT_DEATH(
        {
            void* volatile block = ::operator new(SIZE_MAX);
            (void)block;
        },
        "Out of memory");
}

TEST(MemoryManager, TrackedBlockHeaderTotalsAndValidity)
{
    struct Case {
        size_t size;
    };
    // 129 is the smallest tracked size, one byte above the largest pool class.
    const Case cases[] = {{129}, {200}, {4096}, {100000}};
    for (const Case& c : cases) {
        int64_t total = MemoryManager_GetTotal();
        int count = MemoryManager_GetTrackedCount();
        unsigned char* block = (unsigned char*)MemoryManager_Alloc(c.size, __FILE__, __LINE__, false);
        ASSERT_NE(block, nullptr);
        // The header must not upset alignment: with 24 bytes in front, the block still has to
        // start on a multiple of 16.
        EXPECT_EQ((uintptr_t)block % 16, 0u) << c.size;
        EXPECT_TRUE(MemoryManager_IsValid(block));
        // The total counts the requested bytes without the header, so a 129-byte block adds 129
        // and not 153.
        EXPECT_EQ(MemoryManager_GetTotal(), total + (int64_t)c.size);
        EXPECT_EQ(MemoryManager_GetTrackedCount(), count + 1);

        // The header is read backwards from the block: a 32-bit size at -24, the two guard words
        // at -20 and -16, and eight zero bytes at -8. The four bytes at -12 are not checked.
        // memcpy avoids reading the char block through pointers of other types.
        uint32_t size, guard1, guard2;
        uint64_t reserved;
        memcpy(&size, block - 24, 4);
        memcpy(&guard1, block - 20, 4);
        memcpy(&guard2, block - 16, 4);
        memcpy(&reserved, block - 8, 8);
        EXPECT_EQ(size, (uint32_t)c.size);
        EXPECT_EQ(guard1, 0xDEADC0DEu);
        EXPECT_EQ(guard2, 0xBAADB00Bu);
        EXPECT_EQ(reserved, 0u);

        // Overwrites the whole requested range before the free. If any of it overlapped the
        // bookkeeping, the totals below would not return to their old values.
        memset(block, 0xEE, c.size);
        MemoryManager_Free(block);
        EXPECT_EQ(MemoryManager_GetTotal(), total);
        EXPECT_EQ(MemoryManager_GetTrackedCount(), count);
    }
}

TEST(MemoryManager, ClearedAllocationsAreZero)
{
    for (bool pools : {true, false}) {
        PoolSetting setting(pools);
        // The sizes cover both sides of the limit between pooled and tracked blocks, 128 and 129,
        // and run with the pools on and off.
        for (size_t size : {1, 7, 8, 24, 100, 128, 129, 5000}) {
            // Dirty a block first so reuse of the same memory shows.
            unsigned char* dirty = (unsigned char*)MemoryManager_Alloc(size, __FILE__, __LINE__, false);
            memset(dirty, 0xFF, size);
            MemoryManager_Free(dirty);
            unsigned char* block = (unsigned char*)MEMORY_ALLOC(size);
            EXPECT_TRUE(AllBytesAre(block, 0, size, 0)) << size << " pools " << pools;
            MemoryManager_Free(block);

            dirty = (unsigned char*)MemoryManager_Alloc(size, __FILE__, __LINE__, false);
            memset(dirty, 0xFF, size);
            MemoryManager_Free(dirty);
            // The array form without parentheses leaves the bytes uninitialised as far as the
            // language goes, so the zeros can only come from operator new.
            unsigned char* fromNew = new unsigned char[size];
            EXPECT_TRUE(AllBytesAre(fromNew, 0, size, 0)) << size << " pools " << pools;
            delete[] fromNew;
        }
    }
}

// The parameter is the state of the pool switch, so each TEST_P below runs once with pools on and
// once with them off.
class MemoryManagerPools : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(PoolsOnAndOff, MemoryManagerPools, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in the test output instead of
                             // index numbers.
                             return info.param ? std::string("PoolsOn") : std::string("PoolsOff");
                         });

TEST_P(MemoryManagerPools, SmallRequestsAreUntrackedAndAligned)
{
    PoolSetting setting(GetParam());
    struct Case {
        size_t size;
        int poolClass;  // -1: tracked
    };
    // Each class is tried at its edges. A request takes the smallest class that holds it: 16 bytes
    // fit class 1, 17 need the 32-byte blocks of class 2, and 129 fit none.
    const Case cases[] = {
        {1, 0},  {5, 0},  {8, 0},  {9, 1},   {16, 1},  {17, 2},  {32, 2},
        {33, 3}, {64, 3}, {65, 4}, {127, 4}, {128, 4}, {129, -1}, {1000, -1},
    };
    for (const Case& c : cases) {
        int64_t total = MemoryManager_GetTotal();
        int count = MemoryManager_GetTrackedCount();
        void* block = nullptr;
        int poolClass = ClassOfAllocation(c.size, &block);
        ASSERT_NE(block, nullptr);
        if (c.poolClass < 0) {
            EXPECT_EQ(poolClass, -1) << c.size;
            EXPECT_TRUE(MemoryManager_IsValid(block)) << c.size;
            EXPECT_EQ(MemoryManager_GetTotal(), total + (int64_t)c.size) << c.size;
            EXPECT_EQ(MemoryManager_GetTrackedCount(), count + 1) << c.size;
        } else {
            // The block size comes from the expected class, also with the pools off, because a
            // small system block has to be as roomy as the pool block it replaces.
            size_t blockSize = (size_t)Stats(c.poolClass).blockSize;
            // With the pools off no pool counter may move, so the expected class turns into -1.
            EXPECT_EQ(poolClass, GetParam() ? c.poolClass : -1) << c.size;
            EXPECT_FALSE(MemoryManager_IsValid(block)) << c.size;
            // Holds under both settings: an 8-byte block is aligned to 8, and larger ones to 16.
            EXPECT_EQ((uintptr_t)block % std::min<size_t>(blockSize, 16), 0u) << c.size;
            if (GetParam()) {
                // Pool blocks are stricter and start on a multiple of their own size, so a 64-byte
                // block sits on a 64-byte boundary.
                EXPECT_EQ((uintptr_t)block % blockSize, 0u) << c.size;
            }
            // A pool block's whole class size is usable.
            memset(block, 0xAB, blockSize);
        }
        MemoryManager_Free(block);
        // Pool pages may have been carved, but the block itself is gone.
        if (c.poolClass < 0) {
            EXPECT_EQ(MemoryManager_GetTotal(), total);
            EXPECT_EQ(MemoryManager_GetTrackedCount(), count);
        }
    }
}

TEST_P(MemoryManagerPools, ReallocNeverShrinksAndGrowsWithZeroes)
{
    PoolSetting setting(GetParam());
    // With same set, the call must return the same pointer. Otherwise the block has to grow, and
    // its address is left open.
    struct Case {
        size_t from;
        size_t to;
        size_t capacity;  // what the old block holds
        bool same;
    };
    // Capacity decides, not the requested size. 5 bytes live in an 8-byte block, so 5 to 8 stays
    // and 5 to 9 grows, while a tracked block of 129 holds exactly 129. Asking for less, even 0,
    // neither shrinks nor frees the block.
    const Case cases[] = {
        {5, 8, 8, true},        {5, 9, 8, false},       {5, 0, 8, true},       {5, 3, 8, true},
        {9, 16, 16, true},      {20, 33, 32, false},    {100, 128, 128, true}, {128, 129, 128, false},
        {129, 129, 129, true},  {129, 1, 129, true},    {200, 0, 200, true},   {200, 201, 200, false},
        {4000, 9000, 4000, false},
    };
    for (const Case& c : cases) {
        unsigned char* block = (unsigned char*)MemoryManager_Alloc(c.from, __FILE__, __LINE__, false);
        // Fills the whole capacity rather than only the requested bytes, since a grown block has
        // to carry over the slack as well. The factor 7 makes neighbouring bytes differ, so
        // shifted content would show.
        for (size_t i = 0; i < c.capacity; i++) block[i] = (unsigned char)(i * 7 + 1);
        // Read before the reallocation, because a block that grows may no longer be at this
        // address afterwards.
        bool tracked = MemoryManager_IsValid(block);
        int64_t total = MemoryManager_GetTotal();

        unsigned char* grown = (unsigned char*)MEMORY_REALLOC(block, c.to);
        ASSERT_NE(grown, nullptr);
        // A grown block may stay where it was (the system extended it).
        if (c.same) EXPECT_EQ(grown, block) << c.from << " -> " << c.to;
        if (c.same) {
            // Unchanged, and a tracked block keeps its header size.
            for (size_t i = 0; i < c.capacity; i++) ASSERT_EQ(grown[i], (unsigned char)(i * 7 + 1)) << i;
            EXPECT_EQ(MemoryManager_GetTotal(), total);
            if (tracked) {
                uint32_t size;
                // For 129 to 1 the header must still say 129. If it took the smaller number, the
                // later free would subtract too little from the total.
                memcpy(&size, grown - 24, 4);
                EXPECT_EQ(size, (uint32_t)c.from);
            }
        } else {
            for (size_t i = 0; i < c.capacity; i++) ASSERT_EQ(grown[i], (unsigned char)(i * 7 + 1)) << i;
            EXPECT_TRUE(AllBytesAre(grown, c.capacity, c.to, 0)) << c.from << " -> " << c.to;
            // The new size alone decides the kind of the grown block: 20 to 33 stays untracked,
            // while 128 to 129 becomes tracked.
            EXPECT_EQ(MemoryManager_IsValid(grown), c.to > 128);
        }
        MemoryManager_Free(grown);
    }
}

TEST(MemoryManager, LargeTrackedBlocksGrowKeepingContentHeaderAndTotals)
{
    size_t size = 1 << 16;
    unsigned char* block = (unsigned char*)MEMORY_ALLOC(size);
    for (size_t i = 0; i < size; i++) block[i] = (unsigned char)(i * 13 + 5);
    // Doubles in seven steps from 65536 to 8388608 bytes, large enough that the system may extend
    // the block in place or move it.
    for (size_t to = size * 2; to <= ((size_t)1 << 23); to *= 2) {
        int64_t total = MemoryManager_GetTotal();
        int count = MemoryManager_GetTrackedCount();
        unsigned char* grown = (unsigned char*)MEMORY_REALLOC(block, to);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(MemoryManager_IsValid(grown));
        // After a move the old address has to be forgotten, or a stale pointer would pass as a
        // live block.
        if (grown != block) EXPECT_FALSE(MemoryManager_IsValid(block));
        // Just the first 65536 bytes ever received the pattern. What lies above was zeroed by this
        // growth or an earlier one and kept since, so the next check expects zeros all the way up.
        for (size_t i = 0; i < 65536; i++) ASSERT_EQ(grown[i], (unsigned char)(i * 13 + 5)) << i;
        EXPECT_TRUE(AllBytesAre(grown, 65536, to, 0)) << size << " -> " << to;
        uint32_t header;
        memcpy(&header, grown - 24, 4);
        EXPECT_EQ(header, (uint32_t)to);
        // Growth replaces the old size by the new one: 65536 to 131072 raises the total by 65536,
        // and the block count stays the same.
        EXPECT_EQ(MemoryManager_GetTotal(), total + (int64_t)(to - size));
        EXPECT_EQ(MemoryManager_GetTrackedCount(), count);
        block = grown;
        size = to;
    }
    MemoryManager_Free(block);
}

TEST_P(MemoryManagerPools, ReallocPtrStoresTheGrownBlock)
{
    PoolSetting setting(GetParam());
    // Starting from null makes the first call a plain allocation, and the second one a growth of
    // that block.
    void* block = nullptr;
    MemoryManager_ReallocPtr(&block, 6, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllBytesAre(block, 0, 6, 0));
    // Six bytes include the terminator, which the string comparison after the growth relies on.
    memcpy(block, "abcde", 6);
    MemoryManager_ReallocPtr(&block, 300, __FILE__, __LINE__);
    EXPECT_STREQ((char*)block, "abcde");
    // Starts at 8 and not 6: the first block really held 8 bytes, and the zero fill covers what
    // lies beyond that capacity.
    EXPECT_TRUE(AllBytesAre(block, 8, 300, 0));
    EXPECT_TRUE(MemoryManager_IsValid(block));
    MemoryManager_Free(block);
}

TEST_P(MemoryManagerPools, GrowLeavesTheBlockWhenRefused)
{
    PoolSetting setting(GetParam());
    char* block = nullptr;
    ASSERT_TRUE(MEMORY_GROW(block, 6));
    memcpy(block, "abcde", 6);
    // The call returns the limit it replaces, which is kept to restore it at the end.
    size_t previous = MemoryManager_SetGrowthLimit(200);
    // The order matters, as each case works on the block the previous one left. The limit of 200
    // is inclusive, so 200 passes and 201 does not, and after a refusal the old block with its
    // text is still in use.
    struct Case {
        size_t count;
        bool grows;
    } cases[] = {
        {8, true},  // fits the block it has
        {200, true},
        {201, false},
        {SIZE_MAX, false},
        {0, true},  // asks for nothing
    };
    for (const Case& c : cases) {
        char* before = block;
        EXPECT_EQ(MEMORY_GROW(block, c.count), c.grows) << c.count;
        if (!c.grows) {
            // A refusal must not overwrite the caller's pointer with null, since that would lose
            // the only reference to the block.
            EXPECT_EQ(block, before) << c.count;
        }
        EXPECT_STREQ(block, "abcde") << c.count;
    }
    // A typed count whose byte size overflows is refused before any request.
    MemoryManager_SetGrowthLimit(SIZE_MAX);
    // SIZE_MAX / 4 elements of 8 bytes come to about twice what size_t can hold. With the limit
    // lifted to SIZE_MAX, the refusal has to come from the multiplication check.
    int64_t* wide = nullptr;
    EXPECT_FALSE(MEMORY_GROW(wide, SIZE_MAX / 4));
    EXPECT_EQ(wide, nullptr);
    // A fresh block above the limit is refused too.
    MemoryManager_SetGrowthLimit(100);
    // 20 elements of 8 bytes are 160 bytes, above the limit of 100. The limit is measured in
    // bytes, not elements.
    EXPECT_FALSE(MEMORY_GROW(wide, 20));
    EXPECT_EQ(wide, nullptr);
    EXPECT_EQ(MemoryManager_SetGrowthLimit(previous), 100u);
    MemoryManager_Free(block);
}

TEST(MemoryManagerDeath, OutOfMemoryReportsAndExits)
{
    // 100 items of 4 bytes make the 400 bytes named in the message. The low limit is set in the
    // child process, so it does not reach the other tests.
    EXPECT_EXIT(
        {
            MemoryManager_SetGrowthLimit(10);
            int32_t* items = nullptr;
            MEMORY_GROW_OR_EXIT(items, 100);
        },
        ::testing::ExitedWithCode(1), "Out of memory: 400 bytes could not be had");
}

TEST_P(MemoryManagerPools, ManyThreadsShareTheManager)
{
    PoolSetting setting(GetParam());
    // The totals and the page figures are read together before any thread starts, so that pages
    // carved during the run can be taken out at the end.
    int64_t total = MemoryManager_GetTotal();
    int count = MemoryManager_GetTrackedCount();
    int64_t pageBytes = PageBytes();
    int pageCount = PageCount();

    // One record per thread: seed goes in, ok comes out, and no thread touches another's record,
    // so the fields need no lock.
    struct Work {
        Thread thread{};
        unsigned seed;
        bool ok;
    };
    auto body = [](Thread* thread) -> void* {
        Work* work = (Work*)thread->argument;
        // A fixed seed per thread repeats the same sequence of requests in each run, though the
        // way the threads interleave still varies.
        std::mt19937 random(work->seed);
        void* live[64] = {};
        size_t sizes[64] = {};
        work->ok = true;
        for (int step = 0; step < 20000; step++) {
            int slot = (int)(random() % 64);
            if (live[slot] != nullptr) {
                // Each block carries its slot's pattern; another thread's write would show.
                if (!AllBytesAre(live[slot], 0, sizes[slot], (unsigned char)slot)) work->ok = false;
                if (random() % 2) {
                    // Adds 0 to 199 bytes, so the new size is never below the old one. Repeated
                    // growth carries blocks across class limits and from pooled to tracked.
                    size_t grown = sizes[slot] + random() % 200;
                    live[slot] = MEMORY_REALLOC(live[slot], grown);
                    if (!AllBytesAre(live[slot], 0, sizes[slot], (unsigned char)slot)) work->ok = false;
                    if (grown > sizes[slot]) sizes[slot] = grown;
                    // The added bytes arrive as zeros, so the whole block is filled again before
                    // its pattern is next checked.
                    memset(live[slot], slot, sizes[slot]);
                    continue;
                }
                MemoryManager_Free(live[slot]);
                live[slot] = nullptr;
                continue;
            }
            // Sizes from 1 to 300 mix pooled and tracked requests in the same thread.
            sizes[slot] = 1 + random() % 300;
            live[slot] = MemoryManager_Alloc(sizes[slot], __FILE__, __LINE__, false);
            memset(live[slot], slot, sizes[slot]);
        }
        // Empty slots are null, which the free call accepts.
        for (void* block : live) MemoryManager_Free(block);
        return nullptr;
    };

    // The threads hold pointers into this array, so it has to outlive them. The joins below come
    // before it is read or goes out of scope.
    Work work[6];
    for (int i = 0; i < 6; i++) {
        work[i].seed = 1234u + (unsigned)i;
        ASSERT_EQ(Thread_Start(&work[i].thread, body, &work[i]), 1);
    }
    for (Work& w : work) Thread_Join(&w.thread);
    for (Work& w : work) EXPECT_TRUE(w.ok);

    // Pages carved meanwhile stay; everything else is back.
    EXPECT_EQ(MemoryManager_GetTotal() - PageBytes(), total - pageBytes);
    // The same correction for the count: a carved page adds one tracked block that stays, so just
    // the rest has to match.
    EXPECT_EQ(MemoryManager_GetTrackedCount() - PageCount(), count - pageCount);
}

TEST(MemoryManagerPoolPages, FreshPagesAreFilledAndCarvedWhenTheFreeListRunsOut)
{
    PoolSetting setting(true);
    // One request size for each class, in class order: 5 goes to the 8-byte blocks and 100 to the
    // 128-byte ones.
    const size_t sizes[5] = {5, 16, 20, 64, 100};
    for (int c = 0; c < 5; c++) {
        std::vector<void*> blocks;
        // Reserved up front so that push_back does not reallocate while pools are being measured.
        // The loop below adds one page of blocks plus one, which leaves room for two pages plus
        // one from the draining.
        blocks.reserve(3 * (size_t)kBlocksPerPage[c] + 2);
        // Use up what is free, so the next request carves a page.
        while (Stats(c).freeBlocks > 0) blocks.push_back(MemoryManager_Alloc(sizes[c], __FILE__, __LINE__, true));

        // Nothing else may allocate in the loop: it would take blocks of the pools.
        size_t carvedAt[2];
        int carved = 0;
        // The free list is empty, so i = 0 carves the first page. The second comes when that page
        // is used up: for class 0 at i = 16383, and the distance between the two is the block
        // count.
        for (int i = 0; carved < 2; i++) {
            MemoryPoolStats before = Stats(c);
            int64_t total = MemoryManager_GetTotal();
            int count = MemoryManager_GetTrackedCount();
            unsigned char* block = (unsigned char*)MemoryManager_Alloc(sizes[c], __FILE__, __LINE__, false);
            blocks.push_back(block);
            MemoryPoolStats after = Stats(c);
            if (after.pages == before.pages) {
                // A block taken from an existing page does not change the total, because the whole
                // page was counted when it was carved.
                EXPECT_EQ(MemoryManager_GetTotal(), total);
                continue;
            }
            ASSERT_EQ(after.pages, before.pages + 1);
            carvedAt[carved++] = (size_t)i;
            EXPECT_EQ(MemoryManager_GetTotal(), total + (int64_t)kPageSizes[c]) << c;
            EXPECT_EQ(MemoryManager_GetTrackedCount(), count + 1);
            // The block just handed out is already off the list, so a fresh class 0 page shows
            // 16382 free blocks.
            EXPECT_EQ(after.freeBlocks, kBlocksPerPage[c] - 1);
            EXPECT_EQ(after.blocksInUse, before.blocksInUse + 1);
            // Not cleared: the page fill shows behind the free-list link.
            EXPECT_TRUE(AllBytesAre(block, 8, (size_t)after.blockSize, 0x78)) << c;
            // The page is tracked, but a block inside it is not known as a tracked block.
            EXPECT_FALSE(MemoryManager_IsValid(block));
        }
        // With none freed, a page serves exactly its block count.
        EXPECT_EQ(carvedAt[1] - carvedAt[0], (size_t)kBlocksPerPage[c]) << c;

        MemoryPoolStats full = Stats(c);
        int64_t total = MemoryManager_GetTotal();
        // Hands back the drained blocks as well as those from the loop, so the counters have to
        // move by the full length of the list.
        for (void* block : blocks) MemoryManager_Free(block);
        MemoryPoolStats emptied = Stats(c);
        EXPECT_EQ(emptied.blocksInUse, full.blocksInUse - (int)blocks.size());
        EXPECT_EQ(emptied.freeBlocks, full.freeBlocks + (int)blocks.size());
        // Pages stay when their blocks come back.
        EXPECT_EQ(emptied.pages, full.pages);
        EXPECT_EQ(MemoryManager_GetTotal(), total);
    }
}

TEST(MemoryManagerPoolPages, FreedBlocksAreReusedLastFreedFirst)
{
    PoolSetting setting(true);
    // All sizes in this test, 9 to 16 bytes, fall into the 16-byte class, so the requests share
    // one free list.
    void* a = MEMORY_ALLOC(12);
    void* b = MEMORY_ALLOC(12);
    void* c = MEMORY_ALLOC(12);
    MemoryManager_Free(a);
    MemoryManager_Free(c);
    MemoryManager_Free(b);
    // The frees ran a, c, b, so the list now hands out b, c, a. The differing sizes show that only
    // the class matters for reuse.
    EXPECT_EQ(MEMORY_ALLOC(16), b);
    EXPECT_EQ(MEMORY_ALLOC(9), c);
    EXPECT_EQ(MEMORY_ALLOC(13), a);
    MemoryManager_Free(a);
    MemoryManager_Free(b);
    MemoryManager_Free(c);
}

TEST(MemoryManagerPoolPages, BlocksSurviveASwitchOfThePools)
{
    void* pooled;
    void* system;
    {
        PoolSetting on(true);
        pooled = MEMORY_ALLOC(40);
        // Writes 64 bytes into a 40-byte request: the class size is usable and has to survive the
        // switches below.
        memset(pooled, 3, 64);
    }
    {
        PoolSetting off(false);
        system = MEMORY_ALLOC(40);
        memset(system, 4, 64);
    }
    for (bool pools : {true, false}) {
        PoolSetting setting(pools);
        // Both still hold their class size and grow with their contents.
        EXPECT_EQ(MEMORY_REALLOC(pooled, 64), pooled);
        EXPECT_EQ(MEMORY_REALLOC(system, 64), system);
    }
    {
        PoolSetting off(false);
        MemoryPoolStats before = Stats(3);
        MemoryManager_Free(pooled);
        // Though the pools are off, the freed block goes back to class 3, where it was taken.
        EXPECT_EQ(Stats(3).blocksInUse, before.blocksInUse - 1);
    }
    {
        PoolSetting on(true);
        MemoryPoolStats before = Stats(3);
        void* grown = MEMORY_REALLOC(system, 65);
        EXPECT_TRUE(AllBytesAre(grown, 0, 64, 4));
        // The system block was never counted in class 3, so its release there must not lower the
        // counter. The 65-byte result no longer fits that class and cannot raise it either.
        EXPECT_EQ(Stats(3).blocksInUse, before.blocksInUse);
        MemoryManager_Free(grown);
    }
}

TEST(MemoryManager, ForeignBlocksAreNeverTheManagers)
{
    static const char gameData[64] = "loaded game data";
    char local[32] = {};
    void* system = malloc(64);
    // Covers static data, an address in the middle of it, the stack and a block straight from
    // malloc. The check has to answer for arbitrary addresses.
    for (const void* block : {(const void*)gameData, (const void*)(gameData + 20), (const void*)local, (const void*)system}) {
        EXPECT_FALSE(MemoryManager_IsValid(block));
    }
    // A system block the manager never saw goes back to the system allocator.
    MemoryManager_Free(system);
}

TEST(MemoryManager, ReallocOfAForeignBlockReportsAndEnds)
{
    static char gameData[64];
    g_logged.clear();
    g_exitCalls = 0;
    PlatformLogSink previousSink = Platform_SetLogSink(CaptureLog);
    ErrorExitHook previousHook = Error_SetExitHook(RecordExit);
    void* result = MEMORY_REALLOC(gameData + 8, 100);
    // Both hooks are put back before the first assertion, because a failed ASSERT leaves the test
    // at once.
    Error_SetExitHook(previousHook);
    Platform_SetLogSink(previousSink);

    // With an exit hook that returns, the call still has to come back, and it gives null rather
    // than a new block.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(g_exitCalls, 1);
    EXPECT_EQ(g_exitStatus, 1);
    // An ASSERT, since the next line reads the first entry and may not do so on an empty list.
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], "Why are we reallocing a block that we didn't alloc?!");

    // The lock was let go: the manager still serves.
    void* block = MEMORY_ALLOC(500);
    EXPECT_TRUE(MemoryManager_IsValid(block));
    MemoryManager_Free(block);
}

TEST(MemoryManagerDeath, ReallocOfAForeignBlockEndsTheProgram)
{
    // No hook is installed here, so the real exit runs, with status 1, in the child process.
    static char gameData[64];
    EXPECT_EXIT(MEMORY_REALLOC(gameData, 100), ::testing::ExitedWithCode(1),
                "Why are we reallocing a block that we didn't alloc");
}

TEST(MemoryManager, ManyTrackedBlocksStayRecognisedInAnyFreeOrder)
{
    std::mt19937 random(77);
    std::vector<char*> blocks;
    for (int i = 0; i < 5000; i++) {
        // Sizes run from 129 to 528, so all of these blocks are tracked.
        size_t size = 129 + random() % 400;
        char* block = (char*)MEMORY_ALLOC(size);
        snprintf(block, size, "%d", i);
        blocks.push_back(block);
    }
    // Read after the list is filled, because the vector's own storage comes from operator new and
    // counts too. Erasing does not change its capacity, so just the frees move the figures from
    // here on.
    int64_t total = MemoryManager_GetTotal();
    int count = MemoryManager_GetTrackedCount();
    while (!blocks.empty()) {
        size_t at = random() % blocks.size();
        uint32_t size;
        // The size has to be taken from the header before the free, when the block may still be
        // read.
        memcpy(&size, blocks[at] - 24, 4);
        MemoryManager_Free(blocks[at]);
        total -= (int64_t)size;
        count--;
        blocks.erase(blocks.begin() + (long)at);
        // Rechecking all survivors after every free would be quadratic, so it happens at 4500,
        // 4000 and so on down to 0 blocks left.
        if (blocks.size() % 500 == 0) {
            for (char* block : blocks) ASSERT_TRUE(MemoryManager_IsValid(block));
            EXPECT_EQ(MemoryManager_GetTotal(), total);
            EXPECT_EQ(MemoryManager_GetTrackedCount(), count);
        }
    }
}

TEST(MemoryManager, OperatorNewServesObjectsZeroFilled)
{
    // Larger than 128 bytes because of its 40 doubles, so an instance is a tracked block. It has
    // no initialisers, so the zeros come from operator new.
    struct Record {
        int id;
        double values[40];
        char name[16];
    };
    // The alignment of 64 makes new pick the overloads that take an alignment, and rounds the
    // object size up from 200 to 256.
    struct alignas(64) Wide {
        unsigned char bytes[200];
    };
    int64_t total = MemoryManager_GetTotal();
    int count = MemoryManager_GetTrackedCount();
    int64_t pageBytes = PageBytes();
    int pageCount = PageCount();

    Record* record = new Record;
    EXPECT_EQ(record->id, 0);
    EXPECT_TRUE(AllBytesAre(record, 0, sizeof(Record), 0));
    EXPECT_TRUE(MemoryManager_IsValid(record));
    delete record;

    Wide* wide = new Wide;
    EXPECT_EQ((uintptr_t)wide % 64, 0u);
    EXPECT_TRUE(AllBytesAre(wide, 0, sizeof(Wide), 0));
    delete wide;

    Wide* wides = new Wide[3];
    EXPECT_EQ((uintptr_t)wides % 64, 0u);
    delete[] wides;

    // Includes alignments below the usual 16, which also reach the aligned overloads when passed
    // explicitly. The aligned blocks go back through the matching aligned delete.
    for (size_t align : {1, 2, 8, 16, 32, 64, 256, 4096}) {
        for (size_t size : {1, 24, 129, 5000}) {
            void* block = ::operator new(size, std::align_val_t(align));
            EXPECT_EQ((uintptr_t)block % align, 0u) << size << " @" << align;
            EXPECT_TRUE(AllBytesAre(block, 0, size, 0));
            memset(block, 0xCD, size);
            ::operator delete(block, size, std::align_val_t(align));
            block = ::operator new[](size, std::align_val_t(align), std::nothrow);
            EXPECT_EQ((uintptr_t)block % align, 0u) << size << " @" << align;
            ::operator delete[](block, std::align_val_t(align), std::nothrow);
        }
    }

    std::vector<std::string> texts;
    // Lengths 0 to 297 put the string storage inside the object, in the pools and in tracked
    // blocks.
    for (int i = 0; i < 100; i++) texts.push_back(std::string(i * 3, 'q'));
    texts.clear();
    // Clearing the vector keeps its storage, which would still count in the comparison below.
    texts.shrink_to_fit();

    EXPECT_EQ(MemoryManager_GetTotal() - PageBytes(), total - pageBytes);
    EXPECT_EQ(MemoryManager_GetTrackedCount() - PageCount(), count - pageCount);
}

TEST(MemoryManager, DumpTotalWritesTheTotal)
{
    void* block = MEMORY_ALLOC(1000);
    // Read while the block is live and before the capture starts, so it is the figure the dump has
    // to print.
    int64_t total = MemoryManager_GetTotal();
    g_logged.clear();
    PlatformLogSink previous = Platform_SetLogSink(CaptureLog);
    MemoryManager_DumpTotal();
    Platform_SetLogSink(previous);
    char expected[128];
    // The decimal part is cut to int, while the hexadecimal part is padded to at least eight
    // digits.
    snprintf(expected, sizeof expected, "Total memory used = %d(0x%08lx) bytes", (int)total, (unsigned long)total);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], expected);
    MemoryManager_Free(block);
}

TEST(MemoryManager, HooksOnlyKeepTheirCallSites)
{
    const char* label = "Sprites";
    int64_t total = MemoryManager_GetTotal();
    // These calls hand their argument straight back, null and negative numbers included.
    EXPECT_EQ(MemoryManager_SetLabel(label), label);
    EXPECT_EQ(MemoryManager_RestoreLabel(label), label);
    EXPECT_EQ(MemoryManager_SetLabel(nullptr), nullptr);
    EXPECT_EQ(MemoryManager_NextFrame(41), 41);
    EXPECT_EQ(MemoryManager_NextFrame(-1), -1);
    MemoryManager_LogEvent("event %d", 3);
    MemoryManager_DumpStats(-1, "Current Memory Stats");
    // Called twice after much use of the manager: a repeated call must not reset the total, which
    // is compared next.
    MemoryManager_Init();
    MemoryManager_Init();
    EXPECT_EQ(MemoryManager_GetTotal(), total);
}

TEST(MemoryManager, PoolStatsRejectUnknownClasses)
{
    MemoryPoolStats stats{};
    // The valid classes are 0 to 4, so -1 and 5 are the nearest values outside.
    EXPECT_FALSE(MemoryManager_GetPoolStats(-1, &stats));
    EXPECT_FALSE(MemoryManager_GetPoolStats(5, &stats));
    // The shift gives the class sizes 8, 16, 32, 64 and 128.
    for (int c = 0; c < 5; c++) EXPECT_EQ(Stats(c).blockSize, 8 << c);
}
