// The sprite table: slots of sprites with the names the table owns, the SPRT
// chunk and the start-up's textures.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "resources/GameData.h"
#include "resources/Sprite.h"

// Both arrays have g_count slots and share an index; a null sprite marks an empty slot.
static CSprite** g_sprites;
static char** g_names;
static int g_count;

// Grows the table to count slots (new ones empty).
static void Resize(int count)
{
    // At least one slot is requested, so a table of zero sprites never asks for zero bytes.
    g_sprites = (CSprite**)MEMORY_REALLOC(g_sprites, sizeof(CSprite*) * (size_t)(count ? count : 1));
    g_names = (char**)MEMORY_REALLOC(g_names, sizeof(char*) * (size_t)(count ? count : 1));
    for (int i = g_count; i < count; i++) {
        g_sprites[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_count = count;
}

// Puts a sprite under a copy of name into slot index.
static void Place(int index, CSprite* sprite, const char* name)
{
    // Only the old name is released; callers place sprites into empty slots.
    MEMORY_FREE(g_names[index]);
    g_names[index] = VM_StrDup(name ? name : "");
    g_sprites[index] = sprite;
    sprite->index = index;
    sprite->name = g_names[index];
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
}

bool Sprite_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "sprite table")) return false;
    // The old table goes only after the new entry table was read, so a bad table leaves the loaded
    // sprites alone.
    Sprite_FreeAll();
    Resize((int)count);
    for (uint32_t i = 0; i < count; i++) {
        // A zero offset leaves its slot empty and keeps later indices in step: offsets 40, 0, 90
        // fill slots 0 and 2.
        if (entries[i] == 0) continue;
        auto* sprite = new CSprite();
        if (!sprite->LoadFromChunk(reader, entries[i])) {
            delete sprite;
            return false;
        }
        const char* name = nullptr;
        reader.Text(Form_ReadU32(chunk->base + entries[i]), &name, "sprite name");
        Place((int)i, sprite, name);
    }
    return true;
}

void Sprite_InitTextures()
{
    for (int i = 0; i < g_count; i++) {
        if (g_sprites[i] == nullptr) continue;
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
    // A null name ends the loop at once. Empty slots are skipped before strcmp, since their name
    // is null; with duplicates the lowest index wins.
    for (int i = 0; name && i < g_count; i++) {
        if (g_sprites[i] && strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

int Sprite_AddNamed(const char* name)
{
    // The index is taken first because Resize raises g_count.
    int index = g_count;
    Resize(g_count + 1);
    Place(index, new CSprite(), name);
    return index;
}
