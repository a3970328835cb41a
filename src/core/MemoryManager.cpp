// Memory manager, first form: plain system allocation behind the final interface.
#include "core/MemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "core/Console.h"

void MemoryManager_Init() {}

void* MemoryManager_AllocInternal(size_t size, const char*, int, bool clear)
{
    return clear ? calloc(1, size) : malloc(size);
}

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    return MemoryManager_AllocInternal(size, file, line, clear);
}

void* MemoryManager_Realloc(void* block, size_t size, const char*, int)
{
    if (block == nullptr) return size == 0 ? nullptr : calloc(1, size);
    return realloc(block, size);
}

void MemoryManager_ReallocPtr(void** block, size_t size, const char* file, int line)
{
    *block = MemoryManager_Realloc(*block, size, file, line);
}

void MemoryManager_Free(void* block) { free(block); }
bool MemoryManager_IsValid(const void*) { return false; }
int64_t MemoryManager_GetTotal() { return 0; }
int MemoryManager_GetTrackedCount() { return 0; }

void MemoryManager_DumpTotal()
{
    int64_t total = MemoryManager_GetTotal();
    dbg_csol->Output("Total memory used = %d(0x%08lx) bytes\n", (int)total, (unsigned long)total);
}

const char* MemoryManager_SetLabel(const char* label) { return label; }
const char* MemoryManager_RestoreLabel(const char* previous) { return previous; }
void MemoryManager_LogEvent(const char*, ...) {}
void MemoryManager_DumpStats(int, const char*) {}

static int g_frameCounter;
int MemoryManager_NextFrame(int frame)
{
    g_frameCounter++;
    return frame;
}
