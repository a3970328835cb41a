// The sprite table: slots of sprites with the names the table owns, the name
// map over them, the SPRT chunk and the start-up's textures.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "data/Sprite.h"

// Keeps sprites and their names in two parallel arrays and finds an index by name through a hash
// map. Sprite_Load empties the table, sizes it, loads each entry and passes it to PlaceSprite,
// which copies the name, ties it to the sprite and maps it; Sprite_InitTextures then makes the
// textures. The map's keys are the very pointers held in g_names, so a name has to leave the map
// before its text is freed, unless the whole map is emptied without reading the keys.
static CSprite** g_sprites;
static char** g_names;
static int g_count;

// The name map: open addressing with Robin Hood probing. Keys are the
// table's own name texts (not copied); a hash of 0 marks an empty entry.
struct NameEntry {
    const char* key;
    int32_t value;
    uint32_t hash;
};

static NameEntry* g_entries;
static int32_t g_capacity;
static int32_t g_used;
// Capacity less one, used to cut a hash down to a slot; this works only while the capacity is a
// power of two.
static int32_t g_mask;
static int32_t g_threshold;

static const int32_t MAP_START_CAPACITY = 128;

static uint32_t Rotate(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

uint32_t SpriteNameMap_Hash(const char* name)
{
    const auto* bytes = (const uint8_t*)name;
    size_t length = strlen(name);
    const uint32_t c1 = 0xCC9E2D51u, c2 = 0x1B873593u;
    uint32_t h = 0;
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; i++) {
        uint32_t k;
        // Copying the four bytes avoids an unaligned read, since the text may start at any
        // address.
        memcpy(&k, bytes + 4 * i, 4);
        k = Rotate(k * c1, 15) * c2;
        h = Rotate(h ^ k, 13) * 5 + 0xE6546B64u;
    }
    const uint8_t* tail = bytes + 4 * blocks;
    uint32_t k = 0;
    // The cases fall through to gather the 1 to 3 bytes left after the blocks. A name of 6
    // characters is one block, then case 2 and case 1.
    switch (length & 3) {
    case 3: k ^= (uint32_t)tail[2] << 16; [[fallthrough]];
    case 2: k ^= (uint32_t)tail[1] << 8; [[fallthrough]];
    case 1: k ^= tail[0]; h ^= Rotate(k * c1, 15) * c2;
    }
    h ^= (uint32_t)length;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The 31-bit hash kept in the map; never 0, which marks an empty entry.
static uint32_t KeyHash(const char* name)
{
    uint32_t hash = SpriteNameMap_Hash(name) & 0x7FFFFFFFu;
    return hash ? hash : 1;
}

// How many steps a slot lies past the home slot of a hash, across the wrap at the end. With 128
// slots, home 126 and slot 1 give (128 + 1 - 126) & 127 = 3.
static int32_t Distance(int32_t slot, uint32_t hash) { return (g_capacity + slot - (int32_t)(hash & g_mask)) & g_mask; }

// A zeroed entry array of capacity entries.
static void MakeEntries(int32_t capacity)
{
    g_entries = (NameEntry*)MEMORY_ALLOC(sizeof(NameEntry) * (size_t)capacity);
    g_capacity = capacity;
    g_mask = capacity - 1;
    g_threshold = (int32_t)(capacity * 0.8);
    g_used = 0;
}

void SpriteNameMap_Init()
{
    if (g_entries == nullptr) MakeEntries(MAP_START_CAPACITY);
}

void SpriteNameMap_Destroy()
{
    MEMORY_FREE(g_entries);
    g_entries = nullptr;
    g_capacity = g_used = g_mask = g_threshold = 0;
}

// Walks from the home slot and lets the carried entry take the place of one that is nearer its own
// home, then carries that one on. At equal distance the resident stays, so a newcomer with the
// same hash lands behind it. The loop ends only at an empty slot, so the map must never be full.
static void Place(NameEntry carried)
{
    int32_t slot = (int32_t)(carried.hash & g_mask);
    int32_t d = 0;
    while (g_entries[slot].hash != 0) {
        NameEntry& e = g_entries[slot];
        int32_t de = Distance(slot, e.hash);
        if (de < d) {
            NameEntry swapped = e;
            e = carried;
            carried = swapped;
            d = de;
        } else if (e.hash == carried.hash && de == d && e.key == carried.key) {
            e.value = carried.value;
            return;
        }
        slot = (slot + 1) & g_mask;
        d++;
    }
    g_entries[slot] = carried;
    g_used++;
}

void SpriteNameMap_Grow()
{
    NameEntry* old = g_entries;
    int32_t oldCapacity = g_capacity;
    // Entries are placed afresh because their home slots change with the mask: hash 200 belongs in
    // slot 72 of 128 but in slot 200 of 256.
    MakeEntries(oldCapacity * 2);
    for (int32_t i = 0; i < oldCapacity; i++) {
        if (old[i].hash != 0) Place(old[i]);
    }
    MEMORY_FREE(old);
}

void SpriteNameMap_Insert(const char* name, int index)
{
    if (name == nullptr) return;
    // The map must exist before the growth test, as growing doubles the capacity and cannot start
    // from 0. At 128 slots the threshold is 102, so the insert that finds 103 entries doubles the
    // map.
    SpriteNameMap_Init();
    if (g_used > g_threshold) SpriteNameMap_Grow();
    Place(NameEntry{name, index, KeyHash(name)});
}

// The slot of an entry whose text equals name, or -1.
static int32_t FindSlot(const char* name)
{
    if (name == nullptr || g_entries == nullptr) return -1;
    uint32_t hash = KeyHash(name);
    int32_t slot = (int32_t)(hash & g_mask);
    for (int32_t i = 0; g_entries[slot].hash != 0; i++) {
        const NameEntry& e = g_entries[slot];
        // An entry nearer its home than the steps walked so far would have been displaced by the
        // name sought, so the name is absent and the search can stop before an empty slot.
        if (Distance(slot, e.hash) < i) return -1;
        if (e.hash == hash && strcmp(e.key, name) == 0) return slot;
        slot = (slot + 1) & g_mask;
    }
    return -1;
}

// Removes the entry whose key is that very text (another sprite of the
// same name, or a name of the same hash, keeps its entry).
static void RemoveKey(const char* key)
{
    if (key == nullptr || g_entries == nullptr) return;
    uint32_t hash = KeyHash(key);
    int32_t slot = (int32_t)(hash & g_mask);
    for (int32_t i = 0; g_entries[slot].key != key; i++) {
        if (g_entries[slot].hash == 0 || Distance(slot, g_entries[slot].hash) < i) return;
        slot = (slot + 1) & g_mask;
    }
    // Closes the gap by moving the following entries back one slot, up to an empty slot or an
    // entry already at home. Simply emptying the slot would cut the run short, and searches for
    // the entries behind it would fail.
    for (;;) {
        int32_t next = (slot + 1) & g_mask;
        if (g_entries[next].hash == 0 || Distance(next, g_entries[next].hash) == 0) break;
        g_entries[slot] = g_entries[next];
        slot = next;
    }
    g_entries[slot] = NameEntry{};
    g_used--;
}

void SpriteNameMap_Delete(const char* name)
{
    int32_t slot = FindSlot(name);
    // The caller's name may be another buffer with equal text, so the table's own key is handed on
    // for the pointer comparison.
    if (slot >= 0) RemoveKey(g_entries[slot].key);
}

// Empties the map, keeping its capacity.
static void ClearMap()
{
    int32_t capacity = g_capacity ? g_capacity : MAP_START_CAPACITY;
    MEMORY_FREE(g_entries);
    MakeEntries(capacity);
}

int SpriteNameMap_Count() { return g_used; }
int SpriteNameMap_Capacity() { return g_capacity; }

// Grows the table to count slots (new ones empty); false, with the count as
// it was, when it cannot grow.
static bool Resize(int count)
{
    // At least one slot is asked for, so an empty table still gets its arrays.
    size_t slots = (size_t)(count ? count : 1);
    if (!MEMORY_GROW(g_sprites, slots) || !MEMORY_GROW(g_names, slots)) return false;
    for (int i = g_count; i < count; i++) {
        g_sprites[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_count = count;
    return true;
}

// Puts a sprite under a copy of name into slot index and the name map.
static void PlaceSprite(int index, CSprite* sprite, const char* name)
{
    if (g_names[index]) RemoveKey(g_names[index]);
    MEMORY_FREE(g_names[index]);
    g_names[index] = VM_StrDup(name ? name : "");
    g_sprites[index] = sprite;
    sprite->index = index;
    sprite->name = g_names[index];
    SpriteNameMap_Insert(g_names[index], index);
}

void Sprite_FreeAll()
{
    for (int i = 0; i < g_count; i++) {
        delete g_sprites[i];
        MEMORY_FREE(g_names[i]);
    }
    MEMORY_FREE(g_sprites);
    MEMORY_FREE(g_names);
    g_sprites = nullptr;
    g_names = nullptr;
    g_count = 0;
    // The keys point at freed text by now; emptying the map at once is enough, as it does not read
    // them.
    ClearMap();
}

bool Sprite_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    // The table is checked before the old sprites go, so a damaged one leaves them in place. Later
    // failures keep the entries placed up to then.
    if (!reader.Table(0, &count, &entries, "sprite table")) return false;
    Sprite_FreeAll();
    if (!Resize((int)count)) return Form_Fail(chunk, "no memory for %u sprites", count);
    for (uint32_t i = 0; i < count; i++) {
        // A zero offset leaves an empty slot, so the sprites after it keep their indices.
        if (entries[i] == 0) continue;
        auto* sprite = new CSprite();
        if (!sprite->LoadFromChunk(reader, entries[i])) {
            delete sprite;
            return false;
        }
        const char* name = nullptr;
        reader.Text(Form_ReadU32(chunk->base + entries[i]), &name, "sprite name");
        // Placing follows loading because LoadFromChunk starts with Clear, which would wipe the
        // index and name set here.
        PlaceSprite((int)i, sprite, name);
    }
    return true;
}

void Sprite_InitTextures()
{
    for (int i = 0; i < g_count; i++) {
        if (g_sprites[i] == nullptr) continue;
        // Textures come first, since the page entries copy their ids.
        g_sprites[i]->CreateTextures();
        g_sprites[i]->CreatePageEntries();
    }
}

int Sprite_Count() { return g_count; }

bool Sprite_Exists(int index) { return Sprite_Get(index) != nullptr; }

CSprite* Sprite_Get(int index) { return index >= 0 && index < g_count ? g_sprites[index] : nullptr; }

const char* Sprite_GetName(int index) { return Sprite_Exists(index) ? g_names[index] : "<undefined>"; }

int Sprite_Find(const char* name)
{
    int32_t slot = FindSlot(name);
    return slot < 0 ? -1 : g_entries[slot].value;
}

int Sprite_AddNamed(const char* name)
{
    int index = g_count;
    if (!Resize(g_count + 1)) return -1;
    PlaceSprite(index, new CSprite(), name);
    return index;
}

int Sprite_AddEmpty()
{
    char name[64];
    // The present count is the index the new sprite will get. The local buffer suffices because
    // PlaceSprite copies the name.
    snprintf(name, sizeof name, "__newsprite%d", g_count);
    return Sprite_AddNamed(name);
}

void Sprite_GiveBackLast()
{
    if (g_count == 0) return;
    int last = g_count - 1;
    if (g_names[last]) RemoveKey(g_names[last]);
    delete g_sprites[last];
    MEMORY_FREE(g_names[last]);
    g_sprites[last] = nullptr;
    g_names[last] = nullptr;
    // Only the count drops; the arrays keep their room, and Resize sets the slot to null again
    // when it is next used.
    g_count = last;
}

CSprite* Sprite_Ensure(int index)
{
    if (index < 0 || index >= g_count) return nullptr;
    if (g_sprites[index] == nullptr) {
        // A deleted slot lost its name: it gets the generated one again.
        char name[64];
        snprintf(name, sizeof name, "__newsprite%d", index);
        g_names[index] = nullptr;
        PlaceSprite(index, new CSprite(), name);
    }
    return g_sprites[index];
}

void Sprite_RestoreIdentity(int index)
{
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    sprite->index = index;
    sprite->name = g_names[index];
    // The key is the pointer already in the map, so this normally refreshes its entry and adds no
    // second one.
    if (g_names[index]) SpriteNameMap_Insert(g_names[index], index);
}

bool Sprite_Delete(int index)
{
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return false;
    sprite->Clear();
    delete sprite;
    // The slot is kept, so later sprites do not shift; Sprite_Ensure can fill it again.
    g_sprites[index] = nullptr;
    if (g_names[index]) RemoveKey(g_names[index]);
    MEMORY_FREE(g_names[index]);
    g_names[index] = nullptr;
    return true;
}
