// Integer-keyed map: see the header. Keys compare as well as hashes, so keys
// that share a 31-bit hash (a negative id and a large one) stay apart, and a
// key whose hash would be 0 (the empty mark) gets the top bit instead.
#include "room/IntMap.h"

#include "core/MemoryManager.h"

// Open addressing with linear probing over a power-of-two table, where an entry far from its home
// slot takes the place of one nearer to its own. Insertion keeps that order, lookup uses it to
// stop early, and removal shifts entries back to preserve it. Values are held as bare pointers and
// are not freed here.
static uint32_t Hash(int32_t key)
{
    uint32_t hash = ((uint32_t)key + 1u) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 0x80000000u;
}

static int Distance(const IntMap* map, int slot, uint32_t hash)
{
    // Steps from the home slot, with wrap-around: at capacity 8, home 7 and slot 1 give (8 + 1 -
    // 7) & 7 = 2.
    return (map->capacity + slot - (int)(hash & (uint32_t)map->mask)) & map->mask;
}

static void SetCapacity(IntMap* map, int capacity)
{
    map->capacity = capacity;
    // Works as a mask only if the capacity is a power of two.
    map->mask = capacity - 1;
    map->growthLimit = (int32_t)(capacity * 0.8);
    map->count = 0;
    map->slots = (IntMapSlot*)MEMORY_ALLOC(sizeof(IntMapSlot) * (size_t)capacity);
}

void IntMap_Init(IntMap* map, int capacity) { SetCapacity(map, capacity); }

void IntMap_Free(IntMap* map)
{
    MEMORY_FREE(map->slots);
    *map = IntMap{};
}

void IntMap_Empty(IntMap* map)
{
    MEMORY_FREE(map->slots);
    SetCapacity(map, map->capacity);
}

void IntMap_Insert(IntMap* map, int32_t key, void* value)
{
    // Growing before the table fills keeps an empty slot to end the loop: capacity 8 has limit 6,
    // so it doubles when 7 are held.
    if (map->count > map->growthLimit) IntMap_Grow(map);
    IntMapSlot carried = {key, value, Hash(key)};
    int slot = (int)(carried.hash & (uint32_t)map->mask);
    int distance = 0;
    for (;;) {
        IntMapSlot* at = &map->slots[slot];
        if (at->hash == 0) {
            *at = carried;
            map->count++;
            return;
        }
        int held = Distance(map, slot, at->hash);
        if (held < distance) {
            IntMapSlot displaced = *at;
            *at = carried;
            carried = displaced;
            distance = held;
        } else if (at->hash == carried.hash && at->key == carried.key) {
            // Only the original key can meet itself: a displaced entry is
            // never present twice.
            at->value = carried.value;
            return;
        }
        slot = (slot + 1) & map->mask;
        distance++;
    }
}

static int FindSlot(const IntMap* map, int32_t key)
{
    if (map->slots == nullptr) return -1;
    uint32_t hash = Hash(key);
    int slot = (int)(hash & (uint32_t)map->mask);
    for (int distance = 0; distance < map->capacity; distance++) {
        const IntMapSlot* at = &map->slots[slot];
        // An entry closer to its home than this search proves the key absent, since insertion
        // would have displaced it.
        if (at->hash == 0 || Distance(map, slot, at->hash) < distance) return -1;
        if (at->hash == hash && at->key == key) return slot;
        slot = (slot + 1) & map->mask;
    }
    return -1;
}

void* IntMap_Find(const IntMap* map, int32_t key)
{
    int slot = FindSlot(map, key);
    return slot >= 0 ? map->slots[slot].value : nullptr;
}

void IntMap_Remove(IntMap* map, int32_t key)
{
    int slot = FindSlot(map, key);
    if (slot < 0) return;
    for (;;) {
        int next = (slot + 1) & map->mask;
        IntMapSlot* following = &map->slots[next];
        // Shifting stops at an empty slot or at an entry already in its home slot.
        if (following->hash == 0 || Distance(map, next, following->hash) == 0) break;
        map->slots[slot] = *following;
        slot = next;
    }
    map->slots[slot] = IntMapSlot{};
    map->count--;
}

void IntMap_Grow(IntMap* map)
{
    IntMapSlot* old = map->slots;
    int oldCapacity = map->capacity;
    // Replaces the slots and resets the count, so the old array is saved above and each entry is
    // inserted and counted again.
    SetCapacity(map, oldCapacity * 2);
    for (int i = 0; i < oldCapacity; i++) {
        if (old[i].hash != 0) IntMap_Insert(map, old[i].key, old[i].value);
    }
    MEMORY_FREE(old);
}
