// Backgrounds: the background record, the background table with its names
// and the BGND chunk.
//
// A background from the game file draws from its texture-page entry, which
// lies in the loaded image (not owned); one made at run time owns a bitmap
// and the texture made from it. Never both once filled: a record with a
// bitmap has no page entry, and texture is -1 whenever bitmap is null. The
// table owns the records and their names; slots are never reused (a delete
// empties its slot, the count only grows, except that a failed file add
// gives its new slot back). Bitmaps and textures of the graphics layer are
// reached through SpriteHooks. The run-time fills and the downloads are in
// gfx/Background_Image.h, drawing in draw/Background_Draw.h. Game thread only.
#pragma once

#include <cstdint>

class CBitmap32;
struct FormChunk;
struct TPageEntry;

struct CBackground {
    int32_t width;
    int32_t height;
    uint8_t transparent;
    uint8_t smooth;
    uint8_t preload;
    int32_t texture;  // own texture id, -1 when none
    CBitmap32* bitmap;
    TPageEntry* pageEntry;
    // Tile set (newer game files): the set image holds columns tiles a row,
    // each with a border around it; tileIds holds tileCount x framesPerTile
    // image-tile numbers in the image (not owned).
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t hBorder;
    int32_t vBorder;
    int32_t columns;
    int32_t framesPerTile;
    int32_t tileCount;
    int64_t frameTime;  // microseconds
    const uint32_t* tileIds;
};

// Table access; none of these report errors.
int Background_GetCount();
bool Background_Exists(int index);
// The record, or null out of range (a slot may be empty too).
CBackground* Background_Get(int index);
const char* Background_GetName(int index);  // "<undefined>" when missing
// The lowest filled slot of exactly that name; -1 when none.
int Background_Find(const char* name);
int Background_GetWidth(const CBackground* record);
int Background_GetHeight(const CBackground* record);
bool Background_GetTransparent(const CBackground* record);
bool Background_GetSmooth(const CBackground* record);
bool Background_GetPreload(const CBackground* record);
// The page entry (as an address) when the record has one, else its texture id.
intptr_t Background_GetTexture(const CBackground* record);

// The BGND chunk handler: a second chunk replaces the first. False on damage.
bool Background_Load(const FormChunk* chunk);
void Background_FreeAll();

// The first step of every fill: bitmap deleted, texture released, sizes,
// flags and the tile-set geometry cleared (frames per tile, tile count,
// frame time and tile ids stay).
void Background_Reset(CBackground* record);
// Deletes the bitmap, releases the texture and frees the record.
void Background_DeleteRecord(CBackground* record);

// Makes the record's texture from its bitmap (-1 without one), realised at
// once when preload is set.
void Background_CreateTexture(CBackground* record);
// The textures of every record, at graphics start-up.
void Background_InitTextures();

// Index of a new empty record named "__newbackground<index>"; -1 when the
// table cannot grow (as for the named form).
int Background_AddEmpty();
// Index of a new empty record under a copy of name.
int Background_AddNamed(const char* name);
// Gives back the last slot (a failed add): record and name freed.
void Background_GiveBackLast();
// The slot's record, made empty when the slot has none; null out of range.
CBackground* Background_Ensure(int index);
bool Background_Delete(int index);
