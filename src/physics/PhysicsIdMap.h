// The id maps of the physics templates and joints: items by an id from the
// map's own counter (the first gets 1, ids never come back), kept in
// creation order, so by rising id, and found by halving. Game thread only.
#pragma once

#include <cstdint>

struct PhysicsIdEntry {
    int32_t id;
    void* item;
};

struct PhysicsIdMap {
    PhysicsIdEntry* entries = nullptr;
    int32_t count = 0, capacity = 0;
    int32_t lastId = 0;
};

// Room for one more entry; false (nothing changed) when none can be had.
bool PhysicsIdMap_Reserve(PhysicsIdMap* map);
// Adds the item under the next id, after a successful reserve.
int PhysicsIdMap_Add(PhysicsIdMap* map, void* item);
void* PhysicsIdMap_Find(const PhysicsIdMap* map, int id);  // null when absent
// The item removed, null when absent.
void* PhysicsIdMap_Remove(PhysicsIdMap* map, int id);
// The entries freed and the ids restarted; the items are the caller's.
void PhysicsIdMap_Clear(PhysicsIdMap* map);
