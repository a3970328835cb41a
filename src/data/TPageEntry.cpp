// TPAG: page entries in place.
#include "data/TPageEntry.h"

#include "data/ChunkReader.h"
#include "core/HashMap.h"
#include "data/GameImage.h"

// Publishes the page entry table only after each entry has passed its checks, then lets scripts
// hold entries as plain numbers. TPageEntry_HandOut records an entry's address in a shared map,
// and TPageEntry_FromValue looks a number up there, so a number is never turned into a pointer
// directly.
bool TPAG_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "page entry table")) return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!reader.Record(entries[i], sizeof(TPageEntry), "page entry")) return false;
        if ((((uintptr_t)chunk->base + entries[i]) & 1) != 0) {
            return Form_Fail(chunk, "page entry %u at offset %u is not 2-byte aligned", i, entries[i]);
        }
    }
    GameData_TPageCount = (int)count;
    GameData_TPageOffsets = entries;
    return true;
}

TPageEntry* TPageEntry_Get(int index)
{
    if (index < 0 || index >= GameData_TPageCount || GameData_Base == nullptr) return nullptr;
    return (TPageEntry*)(GameData_Base + GameData_TPageOffsets[index]);
}

// Handed-out entries by address.
static HashMap<TPageEntry>& HandedOut()
{
    static HashMap<TPageEntry>* map = new HashMap<TPageEntry>(256);
    return *map;
}

// Entries are 2-byte aligned, so the always-zero low bit is dropped, and the bits from 33 up are
// mixed in: 0x200000010 gives 8 ^ 1 = 9.
static uint32_t AddressHash(uintptr_t address) { return (uint32_t)(address >> 1) ^ (uint32_t)(address >> 33); }

static HashNode<TPageEntry>* FindHandedOut(uintptr_t address)
{
    return HandedOut().Find(AddressHash(address),
                            [address](const TPageEntry* entry) { return (uintptr_t)entry == address; });
}

int64_t TPageEntry_HandOut(const TPageEntry* entry)
{
    if (entry == nullptr) return -1;
    uintptr_t address = (uintptr_t)entry;
    if (FindHandedOut(address) == nullptr) HandedOut().Append(AddressHash(address), (TPageEntry*)entry);
    return (int64_t)address;
}

const TPageEntry* TPageEntry_FromValue(int64_t value)
{
    // Turns away the -1 that stands for a null entry before any lookup.
    if (value <= 0) return nullptr;
    HashNode<TPageEntry>* node = FindHandedOut((uintptr_t)value);
    return node ? node->element : nullptr;
}

// The entries belong to the game image, so the map drops its nodes but must not free them.
void TPageEntry_ResetHandedOut() { HandedOut().Clear(HASHMAP_KEEP_ELEMENTS); }
