// Memory manager. Requests up to 128 bytes come from five pools of fixed-size
// blocks carved from pages; pages and every larger request are tracked blocks:
// a system allocation with the 24-byte guarded header right in front of the
// block. The header is written for its readers, but the manager recognises its
// tracked blocks through a registry (an open-addressing set in mapped memory),
// so it never reads in front of a foreign pointer. Pool blocks are found
// through a sorted index of page ranges; pages never go away, so the index
// only grows and a pointer lies in at most one page.
//
// One recursive mutex guards all of this state. It is made lazily from system
// memory because operator new runs before any static constructor; every other
// piece of state is zero-initialised for the same reason and never destroyed.
#include "core/MemoryManager.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Console.h"
#include "core/Error.h"
#include "core/Thread.h"

namespace {

struct TrackedBlockHeader {
    uint32_t size;  // low 32 bits of the requested size
    uint32_t guard1;
    uint32_t guard2;
    uint32_t unused;
    uint64_t reserved;
};
static_assert(sizeof(TrackedBlockHeader) == 24);

const uint32_t kGuard1 = 0xDEADC0DE;
const uint32_t kGuard2 = 0xBAADB00B;
// A tracked block starts this far into its system allocation: the header sits
// right in front of it and the block keeps the system's 16-byte alignment,
// which operator new owes its callers.
const size_t kTrackedOffset = 32;
const size_t kSystemAlign = 16;

const int kPoolClasses = 5;
const size_t kPoolMaxSize = 128;
const size_t kPageLinkSize = 8;
const unsigned char kPageFill = 0x78;

struct PoolClassInfo {
    size_t blockSize;
    int blocksPerPage;
};
const PoolClassInfo kPoolClass[kPoolClasses] = {
    {8, 16383}, {16, 16383}, {32, 8191}, {64, 8191}, {128, 4095},
};

struct MemoryPool {
    void* pages;     // newest page; a page's first word links the one made before it
    void* freeList;  // a free block's first word links the next free block
    int32_t blocksInUse;
    int32_t freeBlocks;
};

// The block area of one page: [start, end).
struct PageRange {
    uintptr_t start;
    uintptr_t end;
    int poolClass;
};

// Registry kinds: a tracked block, or (pools off) a pool-class block that came
// straight from the system allocator, kind = its class.
const int kKindTracked = -1;

struct BlockEntry {
    uintptr_t block;  // 0: empty slot
    void* raw;        // what the system allocator returned
    size_t size;      // tracked: the requested size; pool class: the block size
    int kind;
};

const size_t kRegistryFirstCapacity = 1024;

}  // namespace

static std::atomic<Mutex*> g_mutex;
static pthread_once_t g_mutexOnce = PTHREAD_ONCE_INIT;

static MemoryPool g_pools[kPoolClasses];
static PageRange* g_pageIndex;
static int g_pageCount;
static int g_pageCapacity;

static BlockEntry* g_registry;
static size_t g_registryCapacity;  // a power of two, or 0 before the first entry
static int g_registryShift;
static size_t g_registryCount;

static int64_t g_total;
static std::atomic<size_t> g_growthLimit{SIZE_MAX};
static int32_t g_trackedCount;
#ifdef LC_SANITIZE
static bool g_poolsEnabled = false;
#else
static bool g_poolsEnabled = true;
#endif

// Games free and make large blocks (arrays, buffers, surfaces) over and over:
// the system allocator keeps freed memory instead of handing it back to the
// operating system and faulting it in again on the next request.
static const int kKeepFreedBytes = 128 << 20;
static const int kMappedBlockBytes = 32 << 20;

static void MemoryManager_CreateMutex()
{
    mallopt(M_TRIM_THRESHOLD, kKeepFreedBytes);
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    void* place = malloc(sizeof(Mutex));
    if (place == nullptr) abort();
    g_mutex.store(new (place) Mutex("MemoryManagerMutex"), std::memory_order_release);
}

void MemoryManager_Init() { pthread_once(&g_mutexOnce, MemoryManager_CreateMutex); }

namespace {
struct ManagerLock {
    Mutex* mutex;
    ManagerLock()
    {
        mutex = g_mutex.load(std::memory_order_acquire);
        if (mutex == nullptr) {
            MemoryManager_Init();
            mutex = g_mutex.load(std::memory_order_acquire);
        }
        mutex->Lock();
    }
    ~ManagerLock() { mutex->Unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;
};
}  // namespace

// ---- Registry of the manager's system blocks ----

static size_t Registry_Home(uintptr_t block)
{
    return (size_t)(((uint64_t)block * 0x9E3779B97F4A7C15ull) >> g_registryShift);
}

static void Registry_Place(const BlockEntry& entry)
{
    size_t mask = g_registryCapacity - 1;
    size_t slot = Registry_Home(entry.block);
    while (g_registry[slot].block != 0) slot = (slot + 1) & mask;
    g_registry[slot] = entry;
}

// The table lives in mapped memory, which the leak checker does not scan: a
// block that only the registry still knows is then reported as the leak it is.
static BlockEntry* Registry_NewTable(size_t capacity)
{
    void* table = mmap(nullptr, capacity * sizeof(BlockEntry), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return table == MAP_FAILED ? nullptr : (BlockEntry*)table;
}

static bool Registry_Grow()
{
    size_t capacity = g_registryCapacity ? g_registryCapacity * 2 : kRegistryFirstCapacity;
    BlockEntry* table = Registry_NewTable(capacity);
    if (table == nullptr) return false;
    BlockEntry* old = g_registry;
    size_t oldCapacity = g_registryCapacity;
    g_registry = table;
    g_registryCapacity = capacity;
    g_registryShift = 64 - std::countr_zero(capacity);
    for (size_t i = 0; i < oldCapacity; i++) {
        if (old[i].block != 0) Registry_Place(old[i]);
    }
    if (old != nullptr) munmap(old, oldCapacity * sizeof(BlockEntry));
    return true;
}

static bool Registry_Insert(const BlockEntry& entry)
{
    if ((g_registryCount + 1) * 2 > g_registryCapacity && !Registry_Grow()) return false;
    Registry_Place(entry);
    g_registryCount++;
    return true;
}

static BlockEntry* Registry_Find(uintptr_t block)
{
    if (g_registryCount == 0) return nullptr;
    size_t mask = g_registryCapacity - 1;
    for (size_t slot = Registry_Home(block);; slot = (slot + 1) & mask) {
        if (g_registry[slot].block == block) return &g_registry[slot];
        if (g_registry[slot].block == 0) return nullptr;
    }
}

// Backward-shift deletion keeps every probe chain whole without tombstones.
static void Registry_Remove(BlockEntry* entry)
{
    size_t mask = g_registryCapacity - 1;
    size_t hole = (size_t)(entry - g_registry);
    for (size_t slot = (hole + 1) & mask; g_registry[slot].block != 0; slot = (slot + 1) & mask) {
        size_t home = Registry_Home(g_registry[slot].block);
        if (((slot - home) & mask) >= ((slot - hole) & mask)) {
            g_registry[hole] = g_registry[slot];
            hole = slot;
        }
    }
    g_registry[hole] = BlockEntry{};
    g_registryCount--;
}

// ---- Tracked blocks ----

static void* Tracked_Alloc(size_t size, bool clear, size_t align)
{
    size_t offset = std::max(align, kTrackedOffset);
    if (size > SIZE_MAX - offset) return nullptr;
    char* raw;
    if (align <= kSystemAlign) {
        raw = (char*)(clear ? calloc(1, size + offset) : malloc(size + offset));
    } else {
        void* aligned = nullptr;
        raw = posix_memalign(&aligned, align, size + offset) == 0 ? (char*)aligned : nullptr;
        if (raw != nullptr && clear) memset(raw + offset, 0, size);
    }
    if (raw == nullptr) return nullptr;

    char* block = raw + offset;
    TrackedBlockHeader* header = (TrackedBlockHeader*)(block - sizeof(TrackedBlockHeader));
    header->size = (uint32_t)size;
    header->guard1 = kGuard1;
    header->guard2 = kGuard2;
    header->reserved = 0;
    if (!Registry_Insert(BlockEntry{(uintptr_t)block, raw, size, kKindTracked})) {
        free(raw);
        return nullptr;
    }
    g_total += (int64_t)size;
    g_trackedCount++;
    return block;
}

// Gives a registered block back to the system allocator.
static void Block_Release(BlockEntry* entry)
{
    if (entry->kind == kKindTracked) {
        g_total -= (int64_t)entry->size;
        g_trackedCount--;
    }
    void* raw = entry->raw;
    Registry_Remove(entry);
    free(raw);
}

// ---- Pools ----

static int Pool_ClassFor(size_t size)
{
    if (size <= kPoolClass[0].blockSize) return 0;
    return (int)std::bit_width(size - 1) - 3;
}

static PageRange* PageIndex_Find(uintptr_t address)
{
    int low = 0;
    int high = g_pageCount;
    while (low < high) {
        int middle = (low + high) / 2;
        if (g_pageIndex[middle].start <= address) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) return nullptr;
    PageRange* range = &g_pageIndex[low - 1];
    return address < range->end ? range : nullptr;
}

static bool PageIndex_Add(const PageRange& range)
{
    if (g_pageCount == g_pageCapacity) {
        int capacity = g_pageCapacity ? g_pageCapacity * 2 : 16;
        PageRange* grown = (PageRange*)realloc(g_pageIndex, (size_t)capacity * sizeof(PageRange));
        if (grown == nullptr) return false;
        g_pageIndex = grown;
        g_pageCapacity = capacity;
    }
    int at = g_pageCount;
    while (at > 0 && g_pageIndex[at - 1].start > range.start) at--;
    memmove(&g_pageIndex[at + 1], &g_pageIndex[at], (size_t)(g_pageCount - at) * sizeof(PageRange));
    g_pageIndex[at] = range;
    g_pageCount++;
    return true;
}

static bool MemoryPool_CarvePage(int poolClass)
{
    const PoolClassInfo& info = kPoolClass[poolClass];
    size_t blockSize = info.blockSize;
    size_t pageSize = kPageLinkSize + (size_t)(info.blocksPerPage + 2) * blockSize;
    // Every byte after the link word is filled below, so the page needs no clearing.
    char* page = (char*)Tracked_Alloc(pageSize, false, kSystemAlign);
    if (page == nullptr) return false;
    memset(page + kPageLinkSize, kPageFill, pageSize - kPageLinkSize);

    uintptr_t areaStart = (uintptr_t)page + kPageLinkSize;
    uintptr_t areaEnd = areaStart + (size_t)(info.blocksPerPage + 1) * blockSize;
    if (!PageIndex_Add(PageRange{areaStart, areaEnd, poolClass})) {
        Block_Release(Registry_Find((uintptr_t)page));
        return false;
    }

    MemoryPool& pool = g_pools[poolClass];
    *(void**)page = pool.pages;
    pool.pages = page;

    // Lowest block at the head, so a fresh page hands out rising addresses.
    uintptr_t first = (areaStart + blockSize - 1) & ~(uintptr_t)(blockSize - 1);
    void* next = pool.freeList;
    for (int i = info.blocksPerPage - 1; i >= 0; i--) {
        void* block = (void*)(first + (size_t)i * blockSize);
        *(void**)block = next;
        next = block;
    }
    pool.freeList = next;
    pool.freeBlocks += info.blocksPerPage;
    return true;
}

// Pools off: the block comes straight from the system allocator at its class
// size and is registered, so Free and Realloc know it.
static void* MemoryPool_SystemBlock(int poolClass, bool clear)
{
    size_t blockSize = kPoolClass[poolClass].blockSize;
    void* raw = clear ? calloc(1, blockSize) : malloc(blockSize);
    if (raw == nullptr) return nullptr;
    if (!Registry_Insert(BlockEntry{(uintptr_t)raw, raw, blockSize, poolClass})) {
        free(raw);
        return nullptr;
    }
    return raw;
}

static void* MemoryPool_Alloc(size_t size, bool clear)
{
    if (size > kPoolMaxSize) return nullptr;
    int poolClass = Pool_ClassFor(size);
    if (!g_poolsEnabled) return MemoryPool_SystemBlock(poolClass, clear);

    MemoryPool& pool = g_pools[poolClass];
    if (pool.freeList == nullptr && !MemoryPool_CarvePage(poolClass)) return nullptr;
    void* block = pool.freeList;
    pool.freeList = *(void**)block;
    pool.blocksInUse++;
    pool.freeBlocks--;
    if (clear) memset(block, 0, kPoolClass[poolClass].blockSize);
    return block;
}

static bool MemoryPool_Free(void* block)
{
    PageRange* range = PageIndex_Find((uintptr_t)block);
    if (range == nullptr) return false;
    MemoryPool& pool = g_pools[range->poolClass];
    *(void**)block = pool.freeList;
    pool.freeList = block;
    pool.blocksInUse--;
    pool.freeBlocks++;
    return true;
}

// How many bytes one of the manager's blocks holds; false for a foreign block.
static bool Block_Capacity(void* block, size_t* capacity)
{
    PageRange* range = PageIndex_Find((uintptr_t)block);
    if (range != nullptr) {
        *capacity = kPoolClass[range->poolClass].blockSize;
        return true;
    }
    BlockEntry* entry = Registry_Find((uintptr_t)block);
    if (entry == nullptr) return false;
    *capacity = entry->size;
    return true;
}

// Grows a tracked block of the system alignment with the system allocator's
// own reallocation, which can extend or remap a large block instead of
// copying it; the new part is cleared. Null (nothing changed) for any other
// block or when the system has no memory.
static void* Tracked_Grow(void* block, size_t size)
{
    const size_t offset = std::max(kSystemAlign, kTrackedOffset);
    if (size > SIZE_MAX - offset) return nullptr;
    BlockEntry* entry = Registry_Find((uintptr_t)block);
    if (entry == nullptr || entry->kind != kKindTracked || (char*)entry->raw + offset != (char*)block) return nullptr;
    BlockEntry old = *entry;
    char* raw = (char*)realloc(old.raw, size + offset);
    if (raw == nullptr) return nullptr;
    // The old entry's place is free again, so the new one always fits.
    Registry_Remove(entry);
    char* grown = raw + offset;
    TrackedBlockHeader* header = (TrackedBlockHeader*)(grown - sizeof(TrackedBlockHeader));
    header->size = (uint32_t)size;
    memset(grown + old.size, 0, size - old.size);
    Registry_Place(BlockEntry{(uintptr_t)grown, raw, size, kKindTracked});
    g_registryCount++;
    g_total += (int64_t)(size - old.size);
    return grown;
}

// ---- Interface ----

void* MemoryManager_AllocInternal(size_t size, const char*, int, bool clear)
{
    ManagerLock lock;
    void* block = MemoryPool_Alloc(size, clear);
    if (block != nullptr) return block;
    return Tracked_Alloc(size, clear, kSystemAlign);
}

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    // The internal path already clears: pool blocks whole, tracked blocks over size.
    return MemoryManager_AllocInternal(size, file, line, clear);
}

void* MemoryManager_Realloc(void* block, size_t size, const char* file, int line)
{
    if (block == nullptr) {
        if (size == 0 || size > g_growthLimit.load(std::memory_order_relaxed)) return nullptr;
        return MemoryManager_AllocInternal(size, file, line, true);
    }
    {
        ManagerLock lock;
        size_t capacity;
        if (Block_Capacity(block, &capacity)) {
            // Blocks never shrink; a tracked block keeps its header size.
            if (capacity >= size) return block;
            if (size > g_growthLimit.load(std::memory_order_relaxed)) return nullptr;
            void* grown = Tracked_Grow(block, size);
            if (grown != nullptr) return grown;
            grown = MemoryManager_AllocInternal(size, file, line, true);
            // The old block stays valid when no new one can be had.
            if (grown == nullptr) return nullptr;
            memcpy(grown, block, capacity);
            MemoryManager_Free(block);
            return grown;
        }
    }
    // Only the manager's own blocks can be grown: this is a fault of the caller.
    dbg_csol->Output("Why are we reallocing a block that we didn't alloc?!\n");
    Error_Exit(1);
    return nullptr;
}

void MemoryManager_ReallocPtr(void** block, size_t size, const char* file, int line)
{
    *block = MemoryManager_Realloc(*block, size, file, line);
}

bool MemoryManager_Grow(void** block, size_t size, const char* file, int line)
{
    if (size == 0) return true;
    void* grown = MemoryManager_Realloc(*block, size, file, line);
    if (grown == nullptr) return false;
    *block = grown;
    return true;
}

void MemoryManager_OutOfMemory(size_t size, const char* file, int line)
{
    dbg_csol->Output("Out of memory: %zu bytes could not be had (%s:%d)\n", size, file, line);
    Error_Exit(1);
    abort();
}

size_t MemoryManager_SetGrowthLimit(size_t limit)
{
    return g_growthLimit.exchange(limit);
}

void MemoryManager_Free(void* block)
{
    if (block == nullptr) return;
    {
        ManagerLock lock;
        if (MemoryPool_Free(block)) return;
        BlockEntry* entry = Registry_Find((uintptr_t)block);
        if (entry != nullptr) {
            Block_Release(entry);
            return;
        }
    }
    free(block);
}

bool MemoryManager_IsValid(const void* block)
{
    if (block == nullptr) return false;
    ManagerLock lock;
    BlockEntry* entry = Registry_Find((uintptr_t)block);
    return entry != nullptr && entry->kind == kKindTracked;
}

int64_t MemoryManager_GetTotal()
{
    ManagerLock lock;
    return g_total;
}

int MemoryManager_GetTrackedCount()
{
    ManagerLock lock;
    return g_trackedCount;
}

void MemoryManager_DumpTotal()
{
    int64_t total = MemoryManager_GetTotal();
    dbg_csol->Output("Total memory used = %d(0x%08lx) bytes\n", (int)total, (unsigned long)total);
}

bool MemoryManager_SetPoolsEnabled(bool enabled)
{
    ManagerLock lock;
    bool previous = g_poolsEnabled;
    g_poolsEnabled = enabled;
    return previous;
}

bool MemoryManager_GetPoolStats(int poolClass, MemoryPoolStats* stats)
{
    if (poolClass < 0 || poolClass >= kPoolClasses) return false;
    ManagerLock lock;
    const MemoryPool& pool = g_pools[poolClass];
    stats->blockSize = (int)kPoolClass[poolClass].blockSize;
    stats->pages = 0;
    for (void* page = pool.pages; page != nullptr; page = *(void**)page) stats->pages++;
    stats->blocksInUse = pool.blocksInUse;
    stats->freeBlocks = pool.freeBlocks;
    return true;
}

const char* MemoryManager_SetLabel(const char* label) { return label; }
const char* MemoryManager_RestoreLabel(const char* previous) { return previous; }
void MemoryManager_LogEvent(const char*, ...) {}
void MemoryManager_DumpStats(int, const char*) {}

int MemoryManager_NextFrame(int frame) { return frame; }

// ---- The runner's global operator new and delete ----
// New memory is always zero-filled. A request of 0 bytes still gets a block of
// its own (the language wants a unique non-null pointer). The nothrow forms
// give null when memory runs out; the plain forms stop the program instead,
// because the standard library builds on them and never checks for null.

static void* New_Block(size_t size, size_t align)
{
    if (size == 0) size = 1;
    if (align <= kSystemAlign) {
        // Pool blocks are aligned to their block size, tracked blocks to 16.
        return MemoryManager_AllocInternal(std::max(size, align), __FILE__, __LINE__, true);
    }
    ManagerLock lock;
    return Tracked_Alloc(size, true, align);
}

[[noreturn]] static void New_OutOfMemory(size_t size)
{
    err_csol->Output("Out of memory: %zu bytes requested\n", size);
    abort();
}

static void* New_BlockOrStop(size_t size, size_t align)
{
    void* block = New_Block(size, align);
    if (block == nullptr) New_OutOfMemory(size);
    return block;
}

void* operator new(size_t size) { return New_BlockOrStop(size, 0); }
void* operator new[](size_t size) { return New_BlockOrStop(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return New_Block(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return New_Block(size, 0); }
void* operator new(size_t size, std::align_val_t align) { return New_BlockOrStop(size, (size_t)align); }
void* operator new[](size_t size, std::align_val_t align) { return New_BlockOrStop(size, (size_t)align); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return New_Block(size, (size_t)align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return New_Block(size, (size_t)align);
}

void operator delete(void* block) noexcept { MemoryManager_Free(block); }
void operator delete[](void* block) noexcept { MemoryManager_Free(block); }
void operator delete(void* block, size_t) noexcept { MemoryManager_Free(block); }
void operator delete[](void* block, size_t) noexcept { MemoryManager_Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemoryManager_Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemoryManager_Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { MemoryManager_Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { MemoryManager_Free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { MemoryManager_Free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { MemoryManager_Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager_Free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager_Free(block); }
