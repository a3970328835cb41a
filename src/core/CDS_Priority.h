// Priority queue: unsorted pairs of (value, priority) in two parallel arrays
// that always grow together by 16 slots. Minimum and maximum queries scan
// every pair, ties go to the pair first in storage order, and a removal moves
// the last pair into the hole. Slots at or past count hold nothing to release.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_Priority {
public:
    int count = 0;
    int valueCapacity = 0;
    RValue* values = nullptr;
    int priorityCapacity = 0;
    RValue* priorities = nullptr;

    CDS_Priority() = default;
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;
    ~CDS_Priority();

    void Clear();
    void Add(const RValue* value, const RValue* priority);
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value);  // of the first pair holding value, or null
    void DeleteValue(const RValue* value);
    RValue* FindMin();  // value of the pair with the smallest priority, or null
    RValue* FindMax();
    // out becomes real 0, then, when not empty, the removed pair's value.
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    int Size() const { return count; }
    bool Empty() const { return count == 0; }
    // A copy of source; a null source clears.
    void Assign(const CDS_Priority* source);

    // Passes every held value to the visitor (the collector marks through it).
    void VisitValues(const ValueVisitor* visitor) const;

    // Text form 502: count, the priorities, then the values. The caller frees the text.
    char* WriteToString() const;
    // 1 when read; 0 when the text is not a priority form or is damaged (the queue is then unchanged).
    int ReadFromString(const char* text, bool legacy);

private:
    int FindValue(const RValue* value) const;  // index or -1
    int FindExtreme(int wanted) const;         // -1 for the minimum, 1 for the maximum; -1 when empty
    void RemoveAt(int index);
};
