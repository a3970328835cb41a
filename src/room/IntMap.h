// Integer-keyed map from an id to a pointer: open addressing with linear
// probing, Robin Hood displacement on insertion, early exit on lookup and
// backward-shift deletion. A room finds its layers and layer elements by id
// through two of these. The capacity is a power of two and never shrinks.
#pragma once

#include <cstdint>

struct IntMapSlot {
    int32_t key;
    void* value;
    uint32_t hash;  // 0: empty
};

struct IntMap {
    int32_t capacity;
    int32_t count;
    int32_t mask;
    int32_t growthLimit;  // capacity * 0.8, truncated
    IntMapSlot* slots;
};

const int INTMAP_ROOM_CAPACITY = 128;

// capacity must be a power of two.
void IntMap_Init(IntMap* map, int capacity);
void IntMap_Free(IntMap* map);
// Adds the key, or replaces the value it holds.
void IntMap_Insert(IntMap* map, int32_t key, void* value);
// The key's value, or null.
void* IntMap_Find(const IntMap* map, int32_t key);
void IntMap_Remove(IntMap* map, int32_t key);
// Doubles the capacity and inserts every entry again in old slot order.
void IntMap_Grow(IntMap* map);
// Every slot empty at the current capacity.
void IntMap_Empty(IntMap* map);
