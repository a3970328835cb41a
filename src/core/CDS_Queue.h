// Queue: a first-in, first-out sequence of script values in one array.
// Values are items[head] to items[tail - 1]; the front of the array is
// reclaimed by an occasional compaction, not a ring. Every slot keeps what was
// last stored in it (dequeued values too) until written again, and the text
// form writes every slot, so these leftovers are part of the stored format.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_Queue {
public:
    int tail = 0;      // next slot to write
    int head = 0;      // next slot to read
    int capacity = 0;  // slots in use by the queue's storage
    RValue* items = nullptr;

    CDS_Queue() = default;
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;
    ~CDS_Queue();

    void Enqueue(const RValue* value);
    // The value taken, still held in its slot; null when empty.
    RValue* Dequeue();
    RValue* Head();  // null when empty
    RValue* Tail();  // null when empty
    int Empty() const { return tail == head ? 1 : 0; }
    int Size() const { return tail - head; }
    void Clear();
    void Copy(const CDS_Queue* source);

    // Passes every held value to the visitor (the collector marks through it).
    void VisitValues(const ValueVisitor* visitor) const;

    // Text form 202: tail, head, capacity, then every slot. The caller frees the text.
    char* WriteToString() const;
    // 1 when read; 0 when the text is not a queue form or is damaged (the queue is then unchanged).
    int ReadFromString(const char* text, bool legacy);

private:
    int allocated = 0;  // slots in the block; Clear keeps the block for the next enqueue

    bool SetCapacity(int slots);
};
