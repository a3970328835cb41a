// Priority queue storage, its linear queries and its text form.
#include "core/CDS_Priority.h"

#include <cstring>

#include "core/CStream.h"
#include "core/DS_Core.h"

// Holds values and their priorities in two parallel arrays, where index i of both makes one pair.
// The pairs are unsorted: adding appends, and each search for a value or an extreme scans from the
// start. Removal fills the gap with the last pair, so the arrays keep no lasting order. The text
// form stores the count, then all priorities, then all values, and reading replaces the queue only
// when both arrays were read.
static const uint32_t PRIORITY_FORM = 502;
// The leading digit of the form number, as lists pass 3 for 30x and maps 4 for 40x.
static const int PRIORITY_KIND_BASE = 5;

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Clear()
{
    // Each array is released and freed by its own capacity. Unlike a list's Clear this gives up
    // the storage too.
    DS_ReleaseValues(values, valueCapacity);
    DS_ReleaseValues(priorities, priorityCapacity);
    DS_ResizeValues(&values, valueCapacity, 0);
    DS_ResizeValues(&priorities, priorityCapacity, 0);
    count = 0;
    valueCapacity = 0;
    priorityCapacity = 0;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (count >= valueCapacity) {
        // A block that grew keeps its size even when its partner could not.
        if (!DS_ResizeValues(&values, valueCapacity, count + 16)) return;
        valueCapacity = count + 16;
        if (!DS_ResizeValues(&priorities, priorityCapacity, count + 16)) return;
        priorityCapacity = count + 16;
    }
    // Both halves go to the same index; the queue keeps copies of what the caller passed.
    RValue_Copy(&values[count], value);
    RValue_Copy(&priorities[count], priority);
    count++;
}

int CDS_Priority::FindValue(const RValue* value) const
{
    // A value added twice has two pairs, and only the one at the lowest index is found.
    // ChangePriority, FindPriority and DeleteValue therefore act on that pair alone.
    for (int i = 0; i < count; i++) {
        if (DS_CompareValues(&values[i], value, g_DSPrecision) == 0) return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    int index = FindValue(value);
    if (index >= 0) RValue_Copy(&priorities[index], priority);
}

RValue* CDS_Priority::FindPriority(const RValue* value)
{
    int index = FindValue(value);
    return index >= 0 ? &priorities[index] : nullptr;
}

// The caller must pass an index from 0 to count - 1. Removing index 1 of 4 pairs moves pair 3 to
// index 1 and leaves 3 pairs.
void CDS_Priority::RemoveAt(int index)
{
    RValue_Release(&values[index]);
    RValue_Release(&priorities[index]);
    int last = count - 1;
    if (index != last) {
        values[index] = values[last];
        priorities[index] = priorities[last];
    }
    // The last pair's bits may now also be in the gap; zeroing the old slot leaves one owner for
    // each reference.
    memset(&values[last], 0, sizeof(RValue));
    memset(&priorities[last], 0, sizeof(RValue));
    count--;
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    int index = FindValue(value);
    if (index >= 0) RemoveAt(index);
}

int CDS_Priority::FindExtreme(int wanted) const
{
    if (count == 0) return -1;
    int best = 0;
    for (int i = 1; i < count; i++) {
        // `wanted` is the comparison result that makes a newcomer better: -1 for the minimum, 1
        // for the maximum. Equal priorities keep the earlier index, so 5, 2, 8, 2 gives index 1
        // for the minimum and 2 for the maximum.
        if (DS_CompareValues(&priorities[i], &priorities[best], g_DSPrecision) == wanted) best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMin()
{
    int index = FindExtreme(-1);
    return index >= 0 ? &values[index] : nullptr;
}

RValue* CDS_Priority::FindMax()
{
    int index = FindExtreme(1);
    return index >= 0 ? &values[index] : nullptr;
}

static void TakeExtreme(CDS_Priority* queue, RValue* out, int index)
{
    // An empty queue thus answers real 0.
    RValue_SetReal(out, 0.0);
    if (index < 0) return;
    RValue_Copy(out, &queue->values[index]);
}

void CDS_Priority::DeleteMin(RValue* out)
{
    int index = FindExtreme(-1);
    // The copy is taken before RemoveAt releases the slot it comes from.
    TakeExtreme(this, out, index);
    if (index >= 0) RemoveAt(index);
}

void CDS_Priority::DeleteMax(RValue* out)
{
    int index = FindExtreme(1);
    TakeExtreme(this, out, index);
    if (index >= 0) RemoveAt(index);
}

void CDS_Priority::Assign(const CDS_Priority* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    // The old pairs are released before the blocks take the source's sizes
    // (a smaller or empty source shrinks them).
    DS_ReleaseValues(values, valueCapacity);
    DS_ReleaseValues(priorities, priorityCapacity);
    count = 0;
    // If either resize fails the queue ends up empty, not half copied.
    if (!DS_ResizeValues(&values, valueCapacity, source->valueCapacity)) return Clear();
    valueCapacity = source->valueCapacity;
    if (!DS_ResizeValues(&priorities, priorityCapacity, source->priorityCapacity)) return Clear();
    priorityCapacity = source->priorityCapacity;
    count = source->count;
    // Vacant slots are copied as well, each array up to its own capacity.
    for (int i = 0; i < valueCapacity; i++) RValue_Copy(&values[i], &source->values[i]);
    for (int i = 0; i < priorityCapacity; i++) RValue_Copy(&priorities[i], &source->priorities[i]);
}

char* CDS_Priority::WriteToString() const
{
    CStream stream(0);
    DS_BeginTextForm(&stream, PRIORITY_FORM);
    stream.WriteU32((uint32_t)count);
    // ReadFromString expects this order, priorities before values.
    for (int i = 0; i < count; i++) WriteValue(&stream, &priorities[i]);
    for (int i = 0; i < count; i++) WriteValue(&stream, &values[i]);
    return DS_EndTextForm(&stream);
}

int CDS_Priority::ReadFromString(const char* text, bool legacy)
{
    CStream stream(0);
    int mode = DS_OpenTextForm(&stream, text, PRIORITY_KIND_BASE, legacy);
    if (mode < 0) return 0;
    int pairs;
    if (!DS_ReadCount(&stream, 8, &pairs)) return 0;
    bool ok;
    RValue* readPriorities = DS_ReadValues(&stream, pairs, mode, &ok);
    if (!ok) return 0;
    RValue* readValues = DS_ReadValues(&stream, pairs, mode, &ok);
    if (!ok) {
        // The first array is not yet part of the queue, so it has to be freed here.
        DS_ReleaseValues(readPriorities, pairs);
        DS_ResizeValues(&readPriorities, pairs, 0);
        return 0;
    }
    Clear();
    priorities = readPriorities;
    values = readValues;
    count = pairs;
    // The capacity equals the count, so the next Add grows both arrays.
    priorityCapacity = pairs;
    valueCapacity = pairs;
    return 1;
}

void CDS_Priority::VisitValues(const ValueVisitor* visitor) const
{
    // Slots past the count are not visited, as they hold no pair.
    for (int i = 0; i < count; i++) {
        visitor->visit(&values[i], visitor->context);
        visitor->visit(&priorities[i], visitor->context);
    }
}
