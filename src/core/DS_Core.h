// What the six data-structure kinds share: the handle tables, the comparison
// precision, value comparison, hashing and combination, and the stored value
// encoding with the hexadecimal text forms built on it.
//
// A script holds a handle: the index of a structure in its kind's table.
// Tables grow (16 slots, then doubling), never shrink, and a destroyed
// structure leaves a null slot that the next create of that kind reuses,
// lowest first. Game thread only.
#pragma once

#include <cstdint>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/SlotHeap.h"

class CStream;
class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

template <class T>
struct DSTable {
    int capacity;
    T** slots;   // null marks a free slot; slots from count on are always null
    int count;   // every handle below count has been handed out at some time
    // A min-heap of slots below count that were left null; an entry whose
    // slot has since been filled (directly, after a reservation) is dropped
    // when it comes to the top.
    int* freeSlots;
    int freeCount;
    int freeCapacity;

    // Puts the structure in the first null slot below count, else at count
    // (the slots doubling from 16); returns its handle. A null structure reserves
    // the handle the caller fills in itself.
    int Add(T* structure)
    {
        int slot = LowestFree();
        if (slot >= 0) {
            slots[slot] = structure;
            if (structure != nullptr) PopFree();
            return slot;
        }
        if (count >= capacity) {
            // Doubling keeps many creates from copying the slots again and again.
            int grown = capacity == 0 ? 16 : capacity <= INT32_MAX / 2 ? capacity * 2 : INT32_MAX;
            // A table that cannot grow refuses the structure: -1, and it is freed.
            if (!MEMORY_GROW(slots, (size_t)grown)) {
                delete structure;
                return -1;
            }
            for (int i = capacity; i < grown; i++) slots[i] = nullptr;
            capacity = grown;
        }
        slots[count] = structure;
        if (structure == nullptr) PushFree(count);
        return count++;
    }

    // The structure behind a handle, or null when the handle is not valid.
    T* Get(int handle) const
    {
        return (handle >= 0 && handle < count) ? slots[handle] : nullptr;
    }

    // Empties the slot and hands back what it held (null for an invalid handle).
    T* Remove(int handle)
    {
        T* structure = Get(handle);
        if (structure != nullptr) {
            slots[handle] = nullptr;
            PushFree(handle);
        }
        return structure;
    }

    // Frees the slot arrays (not the structures) and empties the table.
    void Free()
    {
        MEMORY_FREE(slots);
        MEMORY_FREE(freeSlots);
        *this = DSTable{};
    }

private:
    // The lowest null slot below count, or -1.
    int LowestFree()
    {
        while (freeCount > 0 && slots[freeSlots[0]] != nullptr) PopFree();
        return freeCount > 0 ? freeSlots[0] : -1;
    }
    void PushFree(int slot)
    {
        // Without room the slot is only not reused.
        if (freeCount == freeCapacity) {
            int grown = freeCapacity > 0 ? freeCapacity * 2 : 16;
            if (!MEMORY_GROW(freeSlots, (size_t)grown)) return;
            freeCapacity = grown;
        }
        SlotHeap_Push(freeSlots, &freeCount, slot);
    }
    void PopFree() { SlotHeap_Pop(freeSlots, &freeCount); }
};

extern DSTable<CDS_Stack> g_DSStackTable;
extern DSTable<CDS_Queue> g_DSQueueTable;
extern DSTable<CDS_List> g_DSListTable;
extern DSTable<CDS_Map> g_DSMapTable;
extern DSTable<CDS_Priority> g_DSPriorityTable;
extern DSTable<CDS_Grid> g_DSGridTable;

// Destroys every structure of the six kinds, frees the tables and puts the
// comparison precision back to its default; the release mode stays.
void DS_Reset();

// Table walks: the slot array and its used count. Walkers skip null slots.
CDS_Stack** DS_GetStackTable(int* count);
CDS_Queue** DS_GetQueueTable(int* count);
CDS_Priority** DS_GetPriorityTable(int* count);

// Kind numbers of ds_exists (the ds_type_* constants).
enum DSKindNumber {
    DS_TYPE_MAP = 1,
    DS_TYPE_LIST = 2,
    DS_TYPE_STACK = 3,
    DS_TYPE_QUEUE = 4,
    DS_TYPE_GRID = 5,
    DS_TYPE_PRIORITY = 6,
};

// True when handle names a live structure of that kind; any other kind number is false.
bool DS_Exists(int kind, int handle);

int DS_CreateStack();

// The message every ds built-in reports for a bad handle (not fatal).
extern const char* const DS_BAD_HANDLE_MESSAGE;
void DS_ReportBadHandle();

// Comparison precision: set only by ds_set_precision, which stores an absolute value.
extern double g_DSPrecision;
// The release-mode byte: 1 (at start) checks are on, 0 release mode (set by
// the run's SetReleaseMode). The grid extreme queries read it.
extern uint8_t g_ReleaseModeFlag;
const double DS_DEFAULT_PRECISION = 1e-8;

// Three-way comparison under a precision: -1, 0 (equal) or 1.
int DS_CompareValues(const RValue* a, const RValue* b, double precision);
// Hash that places a map key in its bucket.
uint32_t DS_HashValue(const RValue* value);

// Grid arithmetic step: operation 1 set, 2 add, 3 multiply (others do nothing).
enum DSCombineOperation { DS_COMBINE_SET = 1, DS_COMBINE_ADD = 2, DS_COMBINE_MULTIPLY = 3 };
void DS_CombineValue(int operation, RValue* target, const RValue* source);

// Grows or shrinks a block of values; new slots are real 0. Values in slots
// cut off must have been released by the caller. False, with the block as it
// was, when it cannot grow.
bool DS_ResizeValues(RValue** items, int oldCount, int newCount);
// Releases count values to undefined.
void DS_ReleaseValues(RValue* items, int count);

// Stored encoding of one value (little-endian, kind word first).
enum DSReadMode { DS_READ_CURRENT = 0, DS_READ_LEGACY = 1, DS_READ_FIRST_VERSION = 2 };
void WriteValue(CStream* stream, const RValue* value);
// Replaces value with the next one in the stream. Returns false when the data
// is damaged (a count larger than the bytes left can hold, or nesting too
// deep); value then holds what was read so far and must be released.
bool ReadValue(RValue* value, CStream* stream, int mode);

// Text forms. A writer starts a stream with the form identifier, writes its
// fields, and turns the stream into hexadecimal text owned by the caller
// (MEMORY_FREE). A reader decodes the text and checks the identifier.
void DS_BeginTextForm(CStream* stream, uint32_t identifier);
char* DS_EndTextForm(CStream* stream);
// Decodes text into the stream and reads the identifier; returns the read
// mode for the values, or -1 when the identifier is neither kindBase * 100 + 1
// nor kindBase * 100 + 2.
int DS_OpenTextForm(CStream* stream, const char* text, int kindBase, bool legacy);
// Bytes left to read; text-form counts are checked against it.
int DS_BytesLeft(CStream* stream);
// Reads a count of things that each take at least minBytes of the stream.
// Returns false when the bytes left cannot hold that many.
bool DS_ReadCount(CStream* stream, int minBytes, int* count);
// Reads count values into a new block of count slots; null with *ok false
// when the data is damaged (nothing is kept then).
RValue* DS_ReadValues(CStream* stream, int count, int mode, bool* ok);
