// Destruction and deep copy of the lists and maps that other lists and maps own.
#include "core/DS_Nested.h"

#include <cmath>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"

bool DS_IsNested(const RValue* value)
{
    return (value->kind & (KIND_MARK_LIST | KIND_MARK_MAP)) != 0 && (value->kind & 0xFFFF) == 0;
}

int DS_NestedHandle(const RValue* value)
{
    double real = std::trunc(value->val);
    if (!(real >= INT32_MIN && real <= INT32_MAX)) return -1;
    return (int)real;
}

// Which nested structure a value names: the map when it has the map mark and
// the handle is a live map, else the list when it has the list mark and the
// handle is a live list.
static CDS_Map* NestedMap(const RValue* value)
{
    if (!DS_IsNested(value) || (value->kind & KIND_MARK_MAP) == 0) return nullptr;
    return g_DSMapTable.Get(DS_NestedHandle(value));
}

static CDS_List* NestedList(const RValue* value)
{
    if (!DS_IsNested(value) || (value->kind & KIND_MARK_LIST) == 0) return nullptr;
    return g_DSListTable.Get(DS_NestedHandle(value));
}

// Structures taken out of their tables and waiting to be deleted. Deleting
// one clears it, which dooms what it owns in turn: the outermost call deletes
// them one after another, so owned structures nested however deep never
// deepen the stack.
struct Doomed {
    CDS_Map* map;
    CDS_List* list;
};
static Doomed* g_doomed;
static int g_doomedCount;
static int g_doomedCapacity;
static bool g_draining;

static void DeleteDoomed(Doomed doomed)
{
    delete doomed.map;
    delete doomed.list;
}

static void Doom(Doomed doomed)
{
    if (g_doomedCount == g_doomedCapacity) {
        int grown = g_doomedCapacity > 0 ? g_doomedCapacity * 2 : 64;
        if (!MEMORY_GROW(g_doomed, (size_t)grown)) {
            DeleteDoomed(doomed);  // no memory for the queue: at once, as deep as it goes
            return;
        }
        g_doomedCapacity = grown;
    }
    g_doomed[g_doomedCount++] = doomed;
    if (g_draining) return;
    g_draining = true;
    while (g_doomedCount > 0) DeleteDoomed(g_doomed[--g_doomedCount]);
    g_draining = false;
}

void DS_DestroyNested(const RValue* value)
{
    if (CDS_Map* map = NestedMap(value)) {
        if (!map->busy) Doom({g_DSMapTable.Remove(DS_NestedHandle(value)), nullptr});
    } else if (CDS_List* list = NestedList(value)) {
        if (!list->busy) Doom({nullptr, g_DSListTable.Remove(DS_NestedHandle(value))});
    }
}

static void SetMarkedHandle(RValue* target, int handle, uint32_t mark)
{
    RValue_SetReal(target, handle);
    target->kind = KIND_REAL | mark;
}

void DS_CopyElement(RValue* target, const RValue* source)
{
    if (!DS_IsNested(source)) {
        RValue_Copy(target, source);
        return;
    }
    CDS_Map* map = NestedMap(source);
    CDS_List* list = map == nullptr ? NestedList(source) : nullptr;
    if (map != nullptr && !map->busy) {
        CDS_Map* copy = new CDS_Map(map->BucketCount());
        copy->Copy(map);
        SetMarkedHandle(target, g_DSMapTable.Add(copy), KIND_MARK_MAP);
    } else if (list != nullptr && !list->busy) {
        CDS_List* copy = new CDS_List;
        copy->Copy(list);
        SetMarkedHandle(target, g_DSListTable.Add(copy), KIND_MARK_LIST);
    } else {
        RValue_SetReal(target, source->val);
    }
}
