// Memory manager: every allocation of the runner passes through here.
// Requests up to 128 bytes come from five fixed-size pools; larger ones are
// tracked blocks with a guarded 24-byte header. One recursive mutex guards all
// of it. Blocks never shrink and pool pages are never returned to the system.
#pragma once

#include <cstddef>
#include <cstdint>

void MemoryManager_Init();
void* MemoryManager_Alloc(size_t size, const char* file, int line, bool clear);
void* MemoryManager_AllocInternal(size_t size, const char* file, int line, bool clear);
void* MemoryManager_Realloc(void* block, size_t size, const char* file, int line);
void MemoryManager_ReallocPtr(void** block, size_t size, const char* file, int line);
// Checked growth: false, with *block untouched and still valid, when no memory
// can be had. A zero size asks for nothing and succeeds.
bool MemoryManager_Grow(void** block, size_t size, const char* file, int line);
// For growth nothing outside the runner can drive: reports the failed request
// on the console and exits with status 1.
[[noreturn]] void MemoryManager_OutOfMemory(size_t size, const char* file, int line);
void MemoryManager_Free(void* block);
bool MemoryManager_IsValid(const void* block);

// Totals over live tracked blocks (pool pages included, pool blocks not).
int64_t MemoryManager_GetTotal();
int MemoryManager_GetTrackedCount();
void MemoryManager_DumpTotal();

// Pool switch for tests and tools. With pools on, requests up to 128 bytes are
// carved from pool pages. With pools off (the default under the sanitizer
// build) each such request is a system block of its class's size, so
// AddressSanitizer sees every block; it answers like a pool block (untracked,
// same capacity). Blocks from either side may be freed after a switch.
// Returns the previous setting.
bool MemoryManager_SetPoolsEnabled(bool enabled);

// Test seam: every reallocation to more than limit bytes that needs a new or
// larger block fails as if the system had no memory. SIZE_MAX (the default)
// lifts the limit. Returns the previous limit.
size_t MemoryManager_SetGrowthLimit(size_t limit);

// Pool class 0-4 (block sizes 8, 16, 32, 64, 128); false for any other class.
struct MemoryPoolStats {
    int blockSize;
    int pages;
    int blocksInUse;
    int freeBlocks;
};
bool MemoryManager_GetPoolStats(int poolClass, MemoryPoolStats* stats);

// Hooks kept for their call sites; they do nothing here.
const char* MemoryManager_SetLabel(const char* label);
const char* MemoryManager_RestoreLabel(const char* previous);
void MemoryManager_LogEvent(const char* format, ...);
void MemoryManager_DumpStats(int sinceFrame, const char* title);
int MemoryManager_NextFrame(int frame);

#define MEMORY_ALLOC(size) MemoryManager_Alloc((size), __FILE__, __LINE__, true)
#define MEMORY_REALLOC(block, size) MemoryManager_Realloc((block), (size), __FILE__, __LINE__)
#define MEMORY_FREE(block) MemoryManager_Free(block)

// Grows the typed block to count elements; a count whose size overflows fails.
template <typename T>
inline bool MemoryManager_GrowItems(T** block, size_t count, const char* file, int line)
{
    if (count > SIZE_MAX / sizeof(T)) return false;
    void* raw = *block;
    if (!MemoryManager_Grow(&raw, sizeof(T) * count, file, line)) return false;
    *block = static_cast<T*>(raw);
    return true;
}

template <typename T>
inline void MemoryManager_GrowItemsOrExit(T** block, size_t count, const char* file, int line)
{
    if (!MemoryManager_GrowItems(block, count, file, line)) MemoryManager_OutOfMemory(sizeof(T) * count, file, line);
}

#define MEMORY_GROW(block, count) MemoryManager_GrowItems(&(block), (count), __FILE__, __LINE__)
#define MEMORY_GROW_OR_EXIT(block, count) MemoryManager_GrowItemsOrExit(&(block), (count), __FILE__, __LINE__)
