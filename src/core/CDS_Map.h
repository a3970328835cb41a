// Map: script values (keys, usually strings) to script values (ds_map), in a
// chained HashMap whose bucket array keeps its size for the map's life. Keys
// match when their DS_HashValue hashes are equal and DS_CompareValues calls
// them equal. Iteration runs over buckets 0 to mask, each bucket in insertion
// order. A value (never a key) that is a real with the nested list or map
// mark names a structure the map owns (DS_Nested.h). Game thread only.
#pragma once

#include <cstdint>

#include "core/HashMap.h"
#include "core/RValue.h"

// One entry; the map owns copies of both values.
struct MapEntry {
    RValue key;
    RValue value;

    MapEntry();
    ~MapEntry();  // releases both; a marked value is released, not destroyed
    MapEntry(const MapEntry&) = delete;
    MapEntry& operator=(const MapEntry&) = delete;
};

const int DS_MAP_DEFAULT_BUCKETS = 4096;

class CDS_Map {
public:
    HashMap<MapEntry>* map;
    // A number no other map of the run has: a handle held while game code
    // runs is checked against it (DS_Native.h, DSMapRef).
    const uint64_t serial;
    mutable uint8_t busy = 0;  // set while Clear or Copy walks the entries (cycles of marks)

    // A bucket count below 1 gives the default; counts are capped at DS_MAP_MAX_BUCKETS.
    explicit CDS_Map(int bucketCount = DS_MAP_DEFAULT_BUCKETS);
    ~CDS_Map();  // Clear (nested structures destroyed), then the storage freed
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static const int DS_MAP_MAX_BUCKETS = 1 << 20;

    int BucketCount() const { return map->BucketCount(); }

    MapEntry* Find(const RValue* key) const;
    // 1 when added, 0 when the key exists (nothing changes then).
    int Add(const RValue* key, const RValue* value);
    // old (if given) receives the previous value, or the new one when the key was absent.
    void Set(const RValue* key, const RValue* value, RValue* old);
    // 1 when the key existed and its value was replaced, 0 when the pair was added.
    int Replace(const RValue* key, const RValue* value);
    void Delete(const RValue* key);
    int Exists(const RValue* key) const { return Find(key) != nullptr ? 1 : 0; }
    int Empty() const { return map->count == 0 ? 1 : 0; }
    int Size() const { return map->count; }
    // Keys in iteration order; null at either end or when no key equals the given one.
    RValue* FindFirst() const;
    RValue* FindLast() const;
    RValue* FindNext(const RValue* key) const;
    RValue* FindPrevious(const RValue* key) const;
    // Add of a string key with the text as a string value, or the real when text is null.
    int AddNamed(const char* key, double real, const char* text);
    // Destroys marked nested structures, then frees every entry; the buckets stay.
    void Clear();
    // Replaces the entries by copies of the source's, in the source's
    // iteration order, rehashed into this map's buckets. Nested structures
    // are copied deeply into new handles. The old marked values are released.
    void Copy(const CDS_Map* source);

    // Passes every held value to the visitor (the collector marks through it).
    void VisitValues(const ValueVisitor* visitor) const;

    // Text form 402. The caller frees the text (MEMORY_FREE).
    char* WriteToString() const;
    // Reads form 401/402 or the old "d:key:value" form. 1 when read, the old
    // entries then released (marked values not destroyed); 0 when the text is
    // not a map form or is damaged, the map then unchanged.
    int ReadFromString(const char* text);

private:
    HashNode<MapEntry>* FindNode(const RValue* key) const;
    HashNode<MapEntry>* FindEqualKey(const RValue* key) const;
    void AppendEntry(MapEntry* entry);
};

// Native creation and destruction through the map table (no error reports).
int DS_CreateMap(int bucketCount = DS_MAP_DEFAULT_BUCKETS);
// Destroys the map of a valid handle with its nested structures and empties
// its slot; an invalid handle does nothing.
void DS_FreeMap(int handle);
