// Native access to lists, maps and queues for the runner's own code: the
// producers of asynchronous results (HTTP, dialogs, buffers, audio groups,
// network, store) build their result maps here, JSON decoding reserves
// handles here, and the store drives its queue of deferred requests by
// handle. Nothing here has state of its own: everything lives in the ds
// handle tables. Game thread only; results from other threads must be handed
// to the game thread first.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_Map;

// One key/value pair of a result map: the value is the text when text is
// not null, else the real.
struct DSMapPair {
    const char* key;
    double real;
    const char* text;
};

// A new map (4096 buckets) holding the pairs in order, under string keys; a
// key repeated within the call keeps its first value. Returns its handle.
// A count of 0 (pairs may then be null) makes an empty map.
int DS_MapCreateFromPairs(int count, const DSMapPair* pairs);
// Add of a string key with a real or string value: 1 when added, 0 when the
// key exists or the handle names no map.
int DS_MapAddReal(int map, const char* key, double real);
int DS_MapAddString(int map, const char* key, const char* text);
// The map of a handle, or null when the handle names none.
CDS_Map* DS_GetMap(int handle);
// As ds_map_destroy: a handle outside the table reports the bad-handle
// error, an empty slot does nothing, else the map and what it owns go.
void DS_MapDestroy(int handle);

// A map handle held while game code runs (an event, a pending request): the
// slot and the serial of the map in it. A map made later in the same slot has
// another serial, so it is never taken for the held one.
struct DSMapRef {
    int32_t handle;
    uint64_t serial;  // 0: no map
};
// The reference of the map the handle names now (serial 0 when none).
DSMapRef DS_MapRef(int handle);
// The referenced map while its slot still holds it, else null.
CDS_Map* DS_MapGetRef(DSMapRef ref);
// Destroys the referenced map while its slot still holds it; else nothing.
void DS_MapDestroyRef(DSMapRef ref);

// Handle reservation for code that builds the container itself: the first
// free slot of the table (the table grows when it has none). The slot stays
// empty, so the caller must store the new structure in it (slots[handle])
// before any other map (list) is created.
int DS_ReserveMapIndex();
int DS_ReserveListIndex();

// Queue driving. A negative queue handle makes each call do nothing (size
// 0); any other handle goes through the ds_queue_* built-in, so one that
// names no queue reports the bad-handle error.
struct DSQueueItem {
    double real;
    void* pointer;  // enqueued as an unowned pointer value when not null, else the real
};
int DS_QueueCreate();
void DS_QueueEnqueue(int queue, int count, const DSQueueItem* items);
// out becomes a copy of the head value, or undefined when the queue is empty.
void DS_QueueDequeue(int queue, RValue* out);
int DS_QueueSize(int queue);
void DS_QueueClear(int queue);
