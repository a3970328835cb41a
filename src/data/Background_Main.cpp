// The background table: slots of records with the names the table owns, the
// BGND chunk, and emptying, adding and deleting slots.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"

// Keeps the backgrounds in two parallel arrays indexed by background number. Background_Load
// empties both, sizes them with Resize and lets LoadEntry fill one record per non-zero table
// entry; Background_AddNamed appends at the end in the same way. Loading makes no textures: that
// waits for Background_InitTextures or Background_CreateTexture, which turn a record's bitmap into
// a texture id. Deleting a background leaves an empty slot, so the numbers of the others stay
// valid and code that walks the table must expect null records.
static CBackground** g_records;
// Entry i belongs to g_records[i]; Resize grows both arrays together under the one g_count.
static char** g_names;
static int g_count;

// Grows the table to count slots (new ones empty); false, with the count as
// it was, when it cannot grow.
static bool Resize(int count)
{
    // Zero slots are asked for as one, so a chunk with no backgrounds does not request an empty
    // block.
    size_t slots = (size_t)(count ? count : 1);
    // If only the first array grows, g_records is merely longer than g_count says, and the count
    // still describes both arrays. Nothing is freed here, so lowering the count would lose
    // records; neither caller does that.
    if (!MEMORY_GROW(g_records, slots) || !MEMORY_GROW(g_names, slots)) return false;
    for (int i = g_count; i < count; i++) {
        g_records[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_count = count;
    return true;
}

// The texture must be set to -1 because ReleaseTexture takes 0 and up as a live id, so a zero left
// here would free a texture the record never owned.
static CBackground* NewRecord()
{
    auto* record = (CBackground*)MEMORY_ALLOC(sizeof(CBackground));
    record->texture = -1;
    return record;
}

static void ReleaseTexture(CBackground* record)
{
    if (record->texture >= 0) GR_Texture_Free(record->texture);
    record->texture = -1;
}

// The record lives on after this, so the bitmap pointer is cleared as well as deleted. The page
// entry is only forgotten, not freed, since it lies in the loaded image.
void Background_Reset(CBackground* record)
{
    delete record->bitmap;
    record->bitmap = nullptr;
    record->width = record->height = 0;
    record->transparent = record->smooth = record->preload = 0;
    record->pageEntry = nullptr;
    ReleaseTexture(record);
    record->tileWidth = record->tileHeight = record->hBorder = record->vBorder = record->columns = 0;
}

void Background_DeleteRecord(CBackground* record)
{
    if (record == nullptr) return;
    delete record->bitmap;
    ReleaseTexture(record);
    MEMORY_FREE(record);
}

// The pointers and the count go back to their starting state, so Resize can build a new table
// afterwards and a second call finds nothing to free.
void Background_FreeAll()
{
    for (int i = 0; i < g_count; i++) {
        Background_DeleteRecord(g_records[i]);
        MEMORY_FREE(g_names[i]);
    }
    MEMORY_FREE(g_records);
    MEMORY_FREE(g_names);
    g_records = nullptr;
    g_names = nullptr;
    g_count = 0;
}

// Whether bytes at an image offset lie inside the chunk's data.
static bool InChunk(const FormChunk* chunk, uint64_t offset, uint64_t bytes)
{
    // Entry offsets count from the image while the chunk is known by its data pointer, so the
    // chunk's start is turned into an image offset first. The sums are 64-bit: an offset close to
    // 4 GiB plus its length does not wrap round to a small number.
    uint64_t start = (uint64_t)(chunk->data - chunk->base);
    return offset >= start && offset + bytes <= start + chunk->size;
}

static const uint32_t ENTRY_BYTES = 24;
static const uint32_t TILE_ENTRY_BYTES = 64;

// Fills a record from the entry at an image offset; false (reported) when
// the entry, its page entry or its tile ids do not lie where they must.
static bool LoadEntry(const ChunkReader& reader, uint32_t entry, CBackground* record, const char** name)
{
    const FormChunk* chunk = reader.chunk;
    const uint8_t* base = chunk->base;
    if (!InChunk(chunk, entry, ENTRY_BYTES)) {
        return Form_Fail(chunk, "background entry at offset %u runs past the chunk", entry);
    }
    const uint8_t* e = base + entry;
    if (!reader.Text(Form_ReadU32(e), name, "background name")) return false;
    // Text gives null for a name offset of 0, which must not reach a %s in the messages below.
    const char* shown = *name ? *name : "";
    record->transparent = Form_ReadU32(e + 4) != 0;
    record->smooth = Form_ReadU32(e + 8) != 0;
    record->preload = Form_ReadU32(e + 12) != 0;
    uint32_t page = Form_ReadU32(e + 16);
    if (page != 0) {
        // The page entry is checked against the whole image, not this chunk, because it may lie
        // elsewhere in the file. Comparing page with baseSize first keeps the subtraction from
        // wrapping, and the address must be even because the entry is used in place.
        if (page > chunk->baseSize || chunk->baseSize - page < sizeof(TPageEntry) ||
            (((uintptr_t)base + page) & 1) != 0) {
            return Form_Fail(chunk, "background %s: page entry at offset %u is not a page entry", shown, page);
        }
        record->pageEntry = (TPageEntry*)(base + page);
        record->width = record->pageEntry->fullWidth;
        record->height = record->pageEntry->fullHeight;
    }
    int32_t version = Form_ReadI32(e + 20);
    // Without a tile set the entry ends after 24 bytes, so nothing beyond the version may be read.
    if (!GameHeader.layerModel || version < 2) return true;
    if (!InChunk(chunk, entry, TILE_ENTRY_BYTES)) {
        return Form_Fail(chunk, "background %s: the tile set runs past the chunk", shown);
    }
    int32_t fields[7];
    for (int i = 0; i < 7; i++) fields[i] = Form_ReadI32(e + 24 + 4 * i);
    // Refusing negative fields also bounds the size sum below: two factors under 2^31, times 4
    // bytes, plus the entry offset still fit in 64 bits.
    for (int i = 0; i < 7; i++) {
        if (fields[i] < 0) return Form_Fail(chunk, "background %s: tile-set field %d is %d", shown, i, fields[i]);
    }
    // Ten tiles of 2 frames need 20 ids, so 80 bytes must follow the 64-byte entry. The ids are
    // used in place as 32-bit words, hence the alignment test.
    uint64_t ids = (uint64_t)fields[6] * (uint64_t)fields[5];
    if (!InChunk(chunk, (uint64_t)entry + TILE_ENTRY_BYTES, ids * 4) || (((uintptr_t)e + TILE_ENTRY_BYTES) & 3)) {
        return Form_Fail(chunk, "background %s: %d tiles of %d frames run past the chunk", shown, fields[6],
                         fields[5]);
    }
    record->tileWidth = fields[0];
    record->tileHeight = fields[1];
    record->hBorder = fields[2];
    record->vBorder = fields[3];
    record->columns = fields[4];
    record->framesPerTile = fields[5];
    record->tileCount = fields[6];
    // The frame time is copied bytewise because the entry is only known to be aligned to 4 bytes,
    // not 8. The seven fields end at byte 52, so bytes 52 to 55 are passed over.
    memcpy(&record->frameTime, e + 56, 8);
    record->tileIds = (const uint32_t*)(e + TILE_ENTRY_BYTES);
    return true;
}

bool Background_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    // The table is checked before the old one is freed, so a chunk with an unreadable table leaves
    // the present backgrounds in place.
    if (!reader.Table(0, &count, &entries, "background table")) return false;
    Background_FreeAll();
    if (!Resize((int)count)) return Form_Fail(chunk, "no memory for %u backgrounds", count);
    for (uint32_t i = 0; i < count; i++) {
        // A zero entry leaves its slot empty, which keeps later backgrounds at their own numbers.
        if (entries[i] == 0) continue;
        CBackground* record = NewRecord();
        const char* name = nullptr;
        if (!LoadEntry(reader, entries[i], record, &name)) {
            // A plain free is enough because LoadEntry gives the record neither bitmap nor
            // texture. Records loaded before the damage stay in the table.
            MEMORY_FREE(record);
            return false;
        }
        g_records[i] = record;
        g_names[i] = VM_StrDup(name ? name : "");
    }
    return true;
}

int Background_GetCount() { return g_count; }

bool Background_Exists(int index) { return index >= 0 && index < g_count && g_records[index] != nullptr; }

CBackground* Background_Get(int index) { return index >= 0 && index < g_count ? g_records[index] : nullptr; }

const char* Background_GetName(int index) { return Background_Exists(index) ? g_names[index] : "<undefined>"; }

int Background_Find(const char* name)
{
    for (int i = 0; name && i < g_count; i++) {
        if (g_records[i] && strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

int Background_GetWidth(const CBackground* record) { return record->width; }
int Background_GetHeight(const CBackground* record) { return record->height; }
bool Background_GetTransparent(const CBackground* record) { return record->transparent; }
bool Background_GetSmooth(const CBackground* record) { return record->smooth; }
bool Background_GetPreload(const CBackground* record) { return record->preload; }

intptr_t Background_GetTexture(const CBackground* record)
{
    // The result is an address or a small id, and nothing in the value itself says which.
    return record->pageEntry ? (intptr_t)TPageEntry_HandOut(record->pageEntry) : record->texture;
}

void Background_CreateTexture(CBackground* record)
{
    // The old texture goes first, so calling this again after a bitmap change does not leak it. A
    // record without a bitmap ends at -1 and skips the preload.
    ReleaseTexture(record);
    if (record->bitmap) record->texture = GR_Texture_CreateFromBitmap(record->bitmap);
    if (record->preload && record->texture >= 0) GR_Texture_Preload(record->texture);
}

void Background_InitTextures()
{
    for (int i = 0; i < g_count; i++) {
        if (g_records[i]) Background_CreateTexture(g_records[i]);
    }
}

int Background_AddNamed(const char* name)
{
    // The index is taken before Resize raises the count: with 12 slots the new one is number 12.
    int index = g_count;
    if (!Resize(g_count + 1)) return -1;
    g_names[index] = VM_StrDup(name ? name : "");
    g_records[index] = NewRecord();
    return index;
}

int Background_AddEmpty()
{
    char name[256];
    // The current count is the index the new record will get, so the name and the slot agree.
    snprintf(name, sizeof name, "__newbackground%d", g_count);
    return Background_AddNamed(name);
}

void Background_GiveBackLast()
{
    if (g_count == 0) return;
    // Lowering the count makes the next add use this same slot number again.
    g_count--;
    Background_DeleteRecord(g_records[g_count]);
    MEMORY_FREE(g_names[g_count]);
    g_records[g_count] = nullptr;
    g_names[g_count] = nullptr;
}

CBackground* Background_Ensure(int index)
{
    if (index < 0 || index >= g_count) return nullptr;
    // A slot emptied by Background_Delete, or left empty by a zero table entry, gets its record
    // back under the same number.
    if (g_records[index] == nullptr) g_records[index] = NewRecord();
    return g_records[index];
}

bool Background_Delete(int index)
{
    if (!Background_Exists(index)) return false;
    Background_DeleteRecord(g_records[index]);
    MEMORY_FREE(g_names[index]);
    g_records[index] = nullptr;
    g_names[index] = nullptr;
    return true;
}
