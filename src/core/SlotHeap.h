// A binary min-heap of free slot numbers, so that a table hands out its
// lowest empty slot without a walk. The caller owns the array and makes room
// for one more entry before a push.
#pragma once

#include <cstdint>

inline void SlotHeap_Push(int32_t* heap, int32_t* count, int32_t slot)
{
    int32_t at = (*count)++;
    while (at > 0 && heap[(at - 1) / 2] > slot) {
        heap[at] = heap[(at - 1) / 2];
        at = (at - 1) / 2;
    }
    heap[at] = slot;
}

// Removes and returns the lowest slot; the heap must not be empty.
inline int32_t SlotHeap_Pop(int32_t* heap, int32_t* count)
{
    int32_t lowest = heap[0];
    int32_t last = heap[--*count];
    int32_t n = *count, at = 0;
    for (;;) {
        int32_t child = 2 * at + 1;
        if (child >= n) break;
        if (child + 1 < n && heap[child + 1] < heap[child]) child++;
        if (heap[child] >= last) break;
        heap[at] = heap[child];
        at = child;
    }
    if (n > 0) heap[at] = last;
    return lowest;
}
