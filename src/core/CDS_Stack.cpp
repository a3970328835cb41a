// Stack storage and its text form.
#include "core/CDS_Stack.h"

#include <cstring>

#include "core/CStream.h"
#include "core/DS_Core.h"

// Keeps values in a contiguous array whose top is the last counted slot, so pushing and popping
// touch only the end. Growth, release and the text form are delegated to shared DS_ helpers, while
// this code keeps count and capacity in step with the block. Reading a text replaces the whole
// block.
static const uint32_t STACK_FORM = 102;
static const int STACK_KIND_BASE = 1;

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value)
{
    if (count >= capacity) {
        // Grows from the count: a 17th push onto 16 full slots asks for 32. On failure the value
        // is dropped and the stack stays as it was.
        if (!DS_ResizeValues(&items, capacity, count + 16)) return;
        capacity = count + 16;
    }
    RValue_Copy(&items[count], value);
    count++;
}

bool CDS_Stack::Pop(RValue* out)
{
    if (count == 0) return false;
    count--;
    RValue_Release(out);
    *out = items[count];
    // The plain assignment handed over the slot's contents, so the slot is zeroed to leave one
    // owner.
    memset(&items[count], 0, sizeof(RValue));
    return true;
}

RValue* CDS_Stack::Top() { return count == 0 ? nullptr : &items[count - 1]; }

void CDS_Stack::Clear()
{
    DS_ReleaseValues(items, count);
    DS_ResizeValues(&items, capacity, 0);
    count = 0;
    capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (source == this) return;
    if (!DS_ResizeValues(&items, capacity, source->capacity)) return;
    DS_ReleaseValues(items, count);
    capacity = source->capacity;
    count = source->count;
    for (int i = 0; i < count; i++) RValue_Copy(&items[i], &source->items[i]);
}

char* CDS_Stack::WriteToString() const
{
    CStream stream(0);
    DS_BeginTextForm(&stream, STACK_FORM);
    stream.WriteU32((uint32_t)count);
    for (int i = 0; i < count; i++) WriteValue(&stream, &items[i]);
    return DS_EndTextForm(&stream);
}

int CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    CStream stream(0);
    int mode = DS_OpenTextForm(&stream, text, STACK_KIND_BASE, legacy);
    if (mode < 0) return 0;
    int readCount;
    if (!DS_ReadCount(&stream, 4, &readCount)) return 0;
    bool ok;
    RValue* read = DS_ReadValues(&stream, readCount, mode, &ok);
    if (!ok) return 0;
    // Runs only after the values were read in full, so a damaged text cannot empty the stack.
    Clear();
    items = read;
    count = readCount;
    capacity = readCount;
    return 1;
}

void CDS_Stack::VisitValues(const ValueVisitor* visitor) const
{
    for (int i = 0; i < count; i++) visitor->visit(&items[i], visitor->context);
}
