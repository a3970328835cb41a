// Page entries handed out to scripts: see the header.
#include "gpu/TPageEntry.h"

#include "core/HashMap.h"

// Remembers the address of each entry given to scripts, so that a number coming back from a script
// becomes a pointer only when a lookup finds it. The table is made at first use and does not own
// the entries.
TPageEntryState g_GPUPageEntries;

// Handed-out entries by address.
static HashMap<TPageEntry>& HandedOut()
{
    HashMap<TPageEntry>*& map = g_GPUPageEntries.handedOut;
    if (map == nullptr) map = new HashMap<TPageEntry>(256);
    return *map;
}

// Folds the upper half of a 64-bit address into the lower and drops bit 0: 0x200000010 gives 8 ^ 1
// = 9.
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
    // Stops the -1 that stands for a null entry before it reaches the lookup.
    if (value <= 0) return nullptr;
    HashNode<TPageEntry>* node = FindHandedOut((uintptr_t)value);
    return node ? node->element : nullptr;
}

void TPageEntry_ResetHandedOut() { HandedOut().Clear(HASHMAP_KEEP_ELEMENTS); }

void TPageEntry_FreeHandedOut()
{
    delete g_GPUPageEntries.handedOut;  // the entries live in the game image
    g_GPUPageEntries.handedOut = nullptr;
}
