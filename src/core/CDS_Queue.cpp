// Queue storage, dequeue with compaction, and the text form.
#include "core/CDS_Queue.h"

#include "core/CStream.h"
#include "core/DS_Core.h"

static const uint32_t QUEUE_FORM = 202;
static const int QUEUE_KIND_BASE = 2;

CDS_Queue::~CDS_Queue()
{
    DS_ReleaseValues(items, allocated);
    DS_ResizeValues(&items, allocated, 0);
}

// Slots past what the block ever held start as real 0; slots kept from before
// a Clear stay undefined.
bool CDS_Queue::SetCapacity(int slots)
{
    if (slots > allocated) {
        if (!DS_ResizeValues(&items, allocated, slots)) return false;
        allocated = slots;
    }
    capacity = slots;
    return true;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (tail >= capacity && !SetCapacity(tail + 16)) return;
    RValue_Copy(&items[tail], value);
    tail++;
}

RValue* CDS_Queue::Dequeue()
{
    if (tail == head) return nullptr;
    int taken = head;
    head = taken + 1;
    if (taken <= 15 || taken < tail / 2) return &items[taken];
    // The taken slot lies above every slot the move writes, so it survives.
    int remaining = tail - (taken + 1);
    for (int i = 0; i < remaining; i++) RValue_Copy(&items[i], &items[taken + 1 + i]);
    tail = remaining;
    head = 0;
    return &items[taken];
}

RValue* CDS_Queue::Head() { return tail == head ? nullptr : &items[head]; }
RValue* CDS_Queue::Tail() { return tail == head ? nullptr : &items[tail - 1]; }

void CDS_Queue::Clear()
{
    DS_ReleaseValues(items, allocated);
    tail = 0;
    head = 0;
    capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this) return;
    if (!SetCapacity(source->capacity)) return;
    tail = source->tail;
    head = source->head;
    for (int i = 0; i < capacity; i++) RValue_Copy(&items[i], &source->items[i]);
}

char* CDS_Queue::WriteToString() const
{
    CStream stream(0);
    DS_BeginTextForm(&stream, QUEUE_FORM);
    stream.WriteU32((uint32_t)tail);
    stream.WriteU32((uint32_t)head);
    stream.WriteU32((uint32_t)capacity);
    for (int i = 0; i < capacity; i++) WriteValue(&stream, &items[i]);
    return DS_EndTextForm(&stream);
}

int CDS_Queue::ReadFromString(const char* text, bool legacy)
{
    CStream stream(0);
    int mode = DS_OpenTextForm(&stream, text, QUEUE_KIND_BASE, legacy);
    if (mode < 0) return 0;
    uint32_t readTail = stream.ReadU32();
    uint32_t readHead = stream.ReadU32();
    int slots;
    if (!DS_ReadCount(&stream, 4, &slots)) return 0;
    // Positions outside the slots read would index outside the storage.
    if (readHead > readTail || readTail > (uint32_t)slots) return 0;
    bool ok;
    RValue* read = DS_ReadValues(&stream, slots, mode, &ok);
    if (!ok) return 0;
    Clear();
    DS_ResizeValues(&items, allocated, 0);
    items = read;
    allocated = slots;
    capacity = slots;
    tail = (int)readTail;
    head = (int)readHead;
    return 1;
}

// Every slot of the block: slots past the capacity keep their last values
// and come back into use when the queue grows over them.
void CDS_Queue::VisitValues(const ValueVisitor* visitor) const
{
    int slots = allocated > capacity ? allocated : capacity;
    for (int i = 0; i < slots; i++) visitor->visit(&items[i], visitor->context);
}
