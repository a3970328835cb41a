// The script buffer table: see the header.
#include "io/Buffer_Manager.h"

#include <cstring>

#include "core/Error.h"
#include "core/MemoryManager.h"

// Maps script indices to buffers through two parallel arrays, one of pointers and one of serials,
// both g_capacity long. A null pointer marks an empty slot. New buffers pass through FreeSlot,
// which finds or makes room, and then Fill, which stores the pointer and stamps the serial.
// FreeSlot reserves nothing, so Fill has to follow before another buffer is added.
static IBuffer** g_buffers;
static uint64_t* g_serials;  // beside each slot: the serial of its buffer
static int g_capacity;
static uint64_t g_lastSerial;

IBuffer* Buffer_Get(int index)
{
    return index >= 0 && index < g_capacity ? g_buffers[index] : nullptr;
}

int Buffer_TableCapacity() { return g_capacity; }

// The first empty slot; the table grows (32 slots, then doubling) when it has
// none. -1 when it cannot grow.
static int FreeSlot()
{
    for (int index = 0; index < g_capacity; index++) {
        if (g_buffers[index] == nullptr) return index;
    }
    int grown = g_capacity == 0 ? 32 : g_capacity * 2;
    // g_capacity changes only after both arrays have grown, so a failure here leaves the old slot
    // count in force.
    if (!MEMORY_GROW(g_serials, (size_t)grown) || !MEMORY_GROW(g_buffers, (size_t)grown)) return -1;
    // Growing from 32 to 64 clears slots 32 to 63 and returns 32. Uncleared slots would look
    // occupied.
    memset(g_buffers + g_capacity, 0, sizeof(IBuffer*) * (size_t)(grown - g_capacity));
    memset(g_serials + g_capacity, 0, sizeof(uint64_t) * (size_t)(grown - g_capacity));
    int first = g_capacity;
    g_capacity = grown;
    return first;
}

static void Fill(int index, IBuffer* buffer)
{
    g_buffers[index] = buffer;
    // Incremented before use, so the first serial is 1 and 0 stays free to mean no buffer.
    g_serials[index] = ++g_lastSerial;
}

BufferRef Buffer_Ref(int index)
{
    if (Buffer_Get(index) == nullptr) return BufferRef{index, 0};
    return BufferRef{index, g_serials[index]};
}

IBuffer* Buffer_GetRef(BufferRef ref)
{
    IBuffer* buffer = Buffer_Get(ref.index);
    // The null test comes first because it also proves the index is in range for g_serials. If
    // slot 5 was taken with serial 9 and refilled with serial 12, the reference {5, 9} gives null.
    return buffer != nullptr && ref.serial != 0 && g_serials[ref.index] == ref.serial ? buffer : nullptr;
}

void Buffer_DeleteRef(BufferRef ref)
{
    if (Buffer_GetRef(ref) != nullptr) Buffer_Delete(ref.index);
}

int Buffer_Add(IBuffer* buffer)
{
    int index = FreeSlot();
    if (index < 0) {
        delete buffer;
        return -1;
    }
    Fill(index, buffer);
    return index;
}

int Buffer_Create(int size, int type, int alignmentRequest)
{
    int index = FreeSlot();
    if (index < 0) return -1;
    switch (type) {
    case eBuffer_Fixed:
    case eBuffer_Grow:
    case eBuffer_Wrap:
    case eBuffer_VBuffer:
        Fill(index, new Buffer_Standard(size, type, alignmentRequest));
        break;
    case eBuffer_Fast:
        Fill(index, new Buffer_Fast(size, alignmentRequest));
        break;
    default:
        VM_Error("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                 "buffer_vbuffer");
        break;
    }
    return index;
}

int Buffer_CreateWrapper(void* memory, int size, bool owns)
{
    // If the table cannot grow, Buffer_Add destroys the wrapper, so with owns set the memory goes
    // with it.
    return Buffer_Add(new Buffer_Standard(memory, size, eBuffer_Fixed, 1, owns));
}

void Buffer_Delete(int index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    // Emptied before the destructor runs, so a lookup during it finds nothing. The old serial
    // stays until the next Fill.
    g_buffers[index] = nullptr;
    delete buffer;
}

void Buffer_Reset()
{
    for (int i = 0; i < g_capacity; i++) delete g_buffers[i];
    MEMORY_FREE(g_buffers);
    MEMORY_FREE(g_serials);
    g_buffers = nullptr;
    g_serials = nullptr;
    // g_lastSerial is kept, so references from before the reset cannot match buffers made later.
    g_capacity = 0;
}

int Buffer_WriteValue(int index, int dataType, RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Error_Report("Illegal Buffer Index", 0);
        return -1;
    }
    return buffer->Write(dataType, value);
}
