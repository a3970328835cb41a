// Native list, map and queue access: see the header.
#include "core/DS_Native.h"

#include <cmath>

#include "core/Builtin.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/Function_Data_Structures.h"

// Gives native code access by handle to the shared map, list and queue tables. Map calls resolve
// the handle with DS_GetMap and work on the CDS_Map itself, while queue calls pack their arguments
// into RValues and run the script built-ins. A reference pairs a handle with its map's serial,
// which is compared again before use because slots are reused. A new map is filled first, then its
// slot is reserved and stored into at once, since the next Add would hand out a slot left null.
int DS_MapCreateFromPairs(int count, const DSMapPair* pairs)
{
    CDS_Map* map = new CDS_Map;
    for (int i = 0; i < count; i++) map->AddNamed(pairs[i].key, pairs[i].real, pairs[i].text);
    int handle = DS_ReserveMapIndex();
    g_DSMapTable.slots[handle] = map;
    return handle;
}

int DS_MapAddReal(int map, const char* key, double real)
{
    CDS_Map* target = DS_GetMap(map);
    return target != nullptr ? target->AddNamed(key, real, nullptr) : 0;
}

int DS_MapAddString(int map, const char* key, const char* text)
{
    CDS_Map* target = DS_GetMap(map);
    // Null becomes an empty string, because AddNamed takes a null text to mean the real value.
    return target != nullptr ? target->AddNamed(key, 0, text != nullptr ? text : "") : 0;
}

CDS_Map* DS_GetMap(int handle)
{
    // Testing against capacity is enough, as slots from count on are null.
    return handle >= 0 && handle < g_DSMapTable.capacity ? g_DSMapTable.slots[handle] : nullptr;
}

void DS_MapDestroy(int handle)
{
    if (handle < 0 || handle >= g_DSMapTable.count) {
        DS_ReportBadHandle();
        return;
    }
    DS_FreeMap(handle);
}

DSMapRef DS_MapRef(int handle)
{
    CDS_Map* map = DS_GetMap(handle);
    return DSMapRef{handle, map != nullptr ? map->serial : 0};
}

CDS_Map* DS_MapGetRef(DSMapRef ref)
{
    CDS_Map* map = DS_GetMap(ref.handle);
    // If the map in slot 5 is destroyed and a new one fills that slot, the handle still matches
    // but the serial does not, so null comes back.
    return map != nullptr && map->serial == ref.serial ? map : nullptr;
}

void DS_MapDestroyRef(DSMapRef ref)
{
    if (DS_MapGetRef(ref) != nullptr) DS_FreeMap(ref.handle);
}

int DS_ReserveMapIndex() { return g_DSMapTable.Add(nullptr); }

int DS_ReserveListIndex() { return g_DSListTable.Add(nullptr); }

// Every queue call runs the built-in itself with an argument array made here.
static void CallQueueBuiltin(BuiltinFunctionProc builtin, int queue, RValue* result, const RValue* value)
{
    RValue args[2] = {};
    RValue_SetReal(&args[0], queue);
    int argc = 1;
    if (value != nullptr) {
        // A plain copy of the caller's value; args are not released here, so releasing the
        // original stays with the caller.
        args[1] = *value;
        argc = 2;
    }
    builtin(result, nullptr, nullptr, argc, args);
}

int DS_QueueCreate()
{
    RValue result = {};
    F_DsQueueCreate(&result, nullptr, nullptr, 0, nullptr);
    int handle = (int)result.val;
    RValue_Release(&result);
    return handle;
}

void DS_QueueEnqueue(int queue, int count, const DSQueueItem* items)
{
    if (queue < 0) return;
    for (int i = 0; i < count; i++) {
        RValue value = {};
        if (items[i].pointer != nullptr) {
            value.kind = KIND_PTR;
            value.ptr = items[i].pointer;
        } else {
            // The zeroed value already has the real kind, so only the number is set.
            value.val = items[i].real;
        }
        RValue result = {};
        CallQueueBuiltin(F_DsQueueEnqueue, queue, &result, &value);
        RValue_Release(&result);
    }
}

void DS_QueueDequeue(int queue, RValue* out)
{
    if (queue < 0) return;
    CallQueueBuiltin(F_DsQueueDequeue, queue, out, nullptr);
}

int DS_QueueSize(int queue)
{
    if (queue < 0) return 0;
    RValue result = {};
    CallQueueBuiltin(F_DsQueueSize, queue, &result, nullptr);
    int size = (int)lrint(result.val);
    RValue_Release(&result);
    return size;
}

void DS_QueueClear(int queue)
{
    if (queue < 0) return;
    RValue result = {};
    CallQueueBuiltin(F_DsQueueClear, queue, &result, nullptr);
    RValue_Release(&result);
}
