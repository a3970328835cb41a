// Id maps of the physics layer.
#include "physics/PhysicsIdMap.h"

#include "core/MemoryManager.h"

// Stores items in an array sorted by id and finds them by binary search. New ids come from a
// rising counter, so appending keeps the order without a sort. PhysicsIdMap_Reserve must succeed
// before PhysicsIdMap_Add, which writes to the next slot unchecked.
static int IndexOf(const PhysicsIdMap* map, int id)
{
    int low = 0, high = map->count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int found = map->entries[middle].id;
        if (found == id) return middle;
        if (found < id) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

bool PhysicsIdMap_Reserve(PhysicsIdMap* map)
{
    if (map->count < map->capacity) return true;
    // Capacity runs 16, 32, 64 and so on.
    int capacity = map->capacity ? map->capacity * 2 : 16;
    if (capacity < map->capacity || !MEMORY_GROW(map->entries, (size_t)capacity)) return false;
    map->capacity = capacity;
    return true;
}

int PhysicsIdMap_Add(PhysicsIdMap* map, void* item)
{
    int id = ++map->lastId;
    map->entries[map->count++] = {id, item};
    return id;
}

void* PhysicsIdMap_Find(const PhysicsIdMap* map, int id)
{
    int i = IndexOf(map, id);
    return i < 0 ? nullptr : map->entries[i].item;
}

void* PhysicsIdMap_Remove(PhysicsIdMap* map, int id)
{
    int i = IndexOf(map, id);
    if (i < 0) return nullptr;
    void* item = map->entries[i].item;
    // The later entries move down one place; filling the gap with the last entry would break the
    // order that IndexOf relies on.
    for (int j = i + 1; j < map->count; j++) map->entries[j - 1] = map->entries[j];
    map->count--;
    return item;
}

void PhysicsIdMap_Clear(PhysicsIdMap* map)
{
    MEMORY_FREE(map->entries);
    *map = PhysicsIdMap();
}
