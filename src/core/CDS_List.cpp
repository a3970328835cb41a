// List storage and operations. Values that may point into this list's own
// storage (a native caller passing an element) are referenced before the
// storage moves or the slot is released.
#include "core/CDS_List.h"

#include <cstring>

#include "core/CStream.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/DS_Nested.h"
#include "core/MemoryManager.h"
#include "core/Random.h"

// Keeps an ordered run of script values in one block, the first `count` slots in use and
// `capacity` slots usable. Add, Insert and Set take their reference to the new value first, grow
// the block if needed, and only then place it. Insert, Delete, Sort and Shuffle move raw bits, so
// each reference must end up in exactly one slot. Clear and Copy also deal with the nested
// structures that marked elements name.
CDS_List::~CDS_List()
{
    Clear();
    DS_ResizeValues(&items, capacity, 0);
}

bool CDS_List::Grow(int slots)
{
    // `slots` is the new total, not an increase. The recorded capacity changes only after the
    // resize succeeded.
    if (!DS_ResizeValues(&items, capacity, slots)) return false;
    capacity = slots;
    return true;
}

// Puts a taken reference into a slot whose bits are a stale duplicate or hold nothing.
static void PlaceRaw(RValue* slot, const RValue& copy)
{
    // Marked undefined, the old bits are not released by the placing; in Insert their reference
    // now belongs to the next slot.
    slot->kind = KIND_UNDEFINED;
    RValue_Place(slot, copy);
}

void CDS_List::Add(const RValue* value)
{
    // The reference is taken first: growth may move value if it is an element.
    RValue copy = RValue_TakeReference(value);
    // Growth is 16 slots or an eighth of the capacity, whichever is larger: a full list of 160
    // goes to 180.
    int step = capacity / 8;
    if (count >= capacity && !Grow(count + (step > 16 ? step : 16))) {
        RValue_Release(&copy);
        return;
    }
    RValue_Place(&items[count], copy);
    count++;
}

void CDS_List::Insert(int position, const RValue* value)
{
    if (position < 0 || position > count) return;
    RValue copy = RValue_TakeReference(value);
    if (count >= capacity && !Grow(count + 16)) {
        RValue_Release(&copy);
        return;
    }
    RValue_Release(&items[count]);
    // With count 3 and position 1, slots 1 and 2 move to 2 and 3. At position == count nothing
    // moves and the value is appended.
    memmove(&items[position + 1], &items[position], sizeof(RValue) * (size_t)(count - position));
    PlaceRaw(&items[position], copy);
    count++;
}

void CDS_List::Set(int position, const RValue* value, RValue* old)
{
    if (position < 0) return;
    // Setting position 20 of an empty list without storage gives count 21 and capacity 37; slots 0
    // to 19 show what they already held.
    int newCount = position >= count ? position + 1 : count;
    RValue copy = RValue_TakeReference(value);
    if (newCount >= capacity && !Grow(newCount + 16)) {
        RValue_Release(&copy);
        return;
    }
    count = newCount;
    if (old != nullptr) RValue_Copy(old, &items[position]);
    RValue_Place(&items[position], copy);
}

void CDS_List::Replace(int position, const RValue* value)
{
    if (position < 0 || position >= count) return;
    RValue_Copy(&items[position], value);
}

void CDS_List::Delete(int position)
{
    if (position < 0 || position >= count) return;
    RValue_Release(&items[position]);
    memmove(&items[position], &items[position + 1], sizeof(RValue) * (size_t)(count - position - 1));
    // After the move the last slot still duplicates its neighbour's bits; zeroing it leaves one
    // owner.
    memset(&items[count - 1], 0, sizeof(RValue));  // real 0
    count--;
}

RValue* CDS_List::GetValue(int position)
{
    return (position >= 0 && position < count) ? &items[position] : nullptr;
}

int CDS_List::FindIndex(const RValue* value) const
{
    for (int i = 0; i < count; i++) {
        if (DS_CompareValues(&items[i], value, g_DSPrecision) == 0) return i;
    }
    return -1;
}

// Insertion sort: stable ascending; descending leaves equal values reversed.
void CDS_List::Sort(bool ascending)
{
    for (int i = 1; i < count; i++) {
        for (int j = i - 1; j >= 0; j--) {
            int c = DS_CompareValues(&items[j], &items[j + 1], g_DSPrecision);
            if (ascending ? c <= 0 : c > 0) break;
            RValue swap = items[j];
            items[j] = items[j + 1];
            items[j + 1] = swap;
        }
    }
}

void CDS_List::Shuffle()
{
    for (int n = count * 8; n > 0; n--) {
        // Both indexes are drawn before either is checked, so a skipped pass still uses two random
        // numbers.
        int first = (int)Random_Int(count);
        int second = (int)Random_Int(count);
        if (first < 0 || first >= count) {
            dbg_csol->Output("ind1=%d", first);
            continue;
        }
        if (second < 0 || second >= count) {
            dbg_csol->Output("ind2=%d", second);
            continue;
        }
        RValue swap = items[first];
        items[first] = items[second];
        items[second] = swap;
    }
}

void CDS_List::Clear()
{
    busy = 1;
    for (int i = 0; i < count; i++) {
        DS_DestroyNested(&items[i]);
        // The mark goes before the release, since the structure it named has just been handled.
        items[i].kind &= KIND_MASK;
        RValue_Release(&items[i]);
    }
    busy = 0;
    count = 0;
}

void CDS_List::Copy(const CDS_List* source)
{
    if (source == this) return;
    int kept = capacity;
    if (source->capacity > capacity) {
        if (!DS_ResizeValues(&items, capacity, source->capacity)) return;
        capacity = source->capacity;
    }
    // Every old slot is released here, including those past a smaller source's capacity, which the
    // list stops counting below.
    for (int i = 0; i < kept; i++) {
        items[i].kind &= KIND_MASK;
        RValue_Release(&items[i]);
    }
    capacity = source->capacity;
    count = source->count;
    busy = 1;
    source->busy = 1;
    for (int i = 0; i < count; i++) DS_CopyElement(&items[i], &source->items[i]);
    // Vacant slots are copied too, so a later Set that extends the list exposes the same values as
    // in the source.
    for (int i = count; i < capacity; i++) RValue_Copy(&items[i], &source->items[i]);
    source->busy = 0;
    busy = 0;
}

char* CDS_List::WriteToString() const
{
    CStream stream;
    DS_BeginTextForm(&stream, 302);
    stream.WriteU32((uint32_t)count);
    for (int i = 0; i < count; i++) WriteValue(&stream, &items[i]);
    return DS_EndTextForm(&stream);
}

int CDS_List::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    int mode = DS_OpenTextForm(&stream, text, 3, legacy);
    if (mode < 0) return 0;
    int n = 0;
    if (!DS_ReadCount(&stream, 4, &n)) return 0;
    bool ok = false;
    RValue* block = DS_ReadValues(&stream, n, mode, &ok);
    if (!ok) return 0;
    // The new block is complete by now, so any failure above left the list unchanged. The list
    // takes the block over without copying.
    Clear();
    DS_ResizeValues(&items, capacity, 0);
    items = block;
    count = n;
    capacity = n;
    return 1;
}

int DS_CreateList() { return g_DSListTable.Add(new CDS_List); }

void DS_FreeList(int handle) { delete g_DSListTable.Remove(handle); }

void CDS_List::VisitValues(const ValueVisitor* visitor) const
{
    for (int i = 0; i < count; i++) visitor->visit(&items[i], visitor->context);
}
