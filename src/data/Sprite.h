// Sprites: the sprite record, the sprite table and the SPRT chunk, bounding
// boxes and collision masks, and the precise collision tests.
//
// A loaded sprite draws from texture-page entries that lie in the game image
// (not owned, never freed); a sprite made at run time owns its frame bitmaps,
// their textures and the page entries made for them. Masks are width x height
// bytes (1 solid) per record; frame f uses record f modulo the mask count.
// Stored masks stay packed in the image and are unpacked on first use. The
// table owns the names; a sprite's name points at the table's text.
//
// The script layer includes this header (sizes, boxes, masks, names), so it
// includes nothing above it: bitmaps and textures of the graphics layer are
// reached through SpriteHooks, which the start-up installs. The graphics
// layer's operations on the record (frames from images) are in
// gfx/Sprite_Image.h, its drawing in draw/Sprite_Draw.h. Game thread only.
#pragma once

#include <cstdint>

class CBitmap32;
struct ChunkReader;
struct CSkeletonSprite;
struct FormChunk;
struct TPageEntry;
struct VectorBitmapSource;
struct VectorItem;
struct VectorTimeline;

enum SpriteKind : int32_t {
    SPRITE_BITMAP = 0,
    SPRITE_VECTOR = 1,
    SPRITE_SKELETON = 2,
};

enum SpriteBBoxMode : int32_t {
    BBOX_AUTOMATIC = 0,
    BBOX_FULL_IMAGE = 1,
    BBOX_MANUAL = 2,
};

enum SpriteMaskKind : int32_t {
    MASK_PRECISE = 0,
    MASK_RECTANGLE = 1,
    MASK_ELLIPSE = 2,
    MASK_DIAMOND = 3,
};

// The frame count of a skeleton sprite.
const int32_t SPRITE_SKELETON_FRAMES = 0x7FFFFFFF;

struct SpriteMask {
    int32_t size;  // bytes
    uint8_t* pixels;
};

// Inclusive rectangle.
struct SpriteRect {
    int32_t left, top, right, bottom;
};

// What the sprite needs of the graphics layer: vector bitmaps' textures and
// skeleton data. Unset entries do nothing (no texture or skeleton is then
// made).
struct SpriteHookTable {
    // The texture of a vector bitmap item and its size; -1 when nothing decodes.
    int (*vectorBitmapTexture)(const VectorBitmapSource* source, int* width, int* height);
    // Skeleton data from a skeleton block's data (size bytes) and its five
    // words (JSON, atlas and image lengths, page width and height); null
    // when it does not read.
    CSkeletonSprite* (*createSkeleton)(const uint8_t* data, uint64_t size, const uint32_t words[5]);
    void (*destroySkeleton)(CSkeletonSprite* skeleton);
};

extern SpriteHookTable SpriteHooks;

class CSprite {
public:
    int32_t bboxMode;
    int32_t bboxLeft, bboxTop, bboxRight, bboxBottom;
    int32_t frameCount;
    int32_t width, height;
    int32_t xOrigin, yOrigin;
    int32_t boundingRadius;
    uint8_t precise;
    uint8_t masksPresent;
    uint8_t transparent;
    uint8_t smooth;
    uint8_t preload;
    uint8_t separateMasks;
    uint8_t ownsPageEntries;
    int32_t ownedEntryCount;
    int32_t maskCount;
    SpriteMask* masks;
    int32_t bitmapCount;
    CBitmap32** bitmaps;
    int32_t textureCount;
    int32_t* textureIds;
    TPageEntry** pageEntries;
    CSkeletonSprite* skeleton;
    const char* name;
    int32_t index;
    int32_t storedMaskCount;
    const uint8_t* storedMasks;
    float playbackSpeed;
    int32_t kind;
    uint8_t vectorFromChunk;
    VectorItem* vectorItems;
    int32_t vectorItemCount;
    VectorTimeline* vectorTimeline;

    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Back to an empty bitmap sprite; stored masks, playback speed, separate
    // masks and vector-from-chunk stay.
    void Clear();
    // One SPRT entry at an image offset. False (reported through Form_Fail,
    // naming the sprite) when the entry, its frame list, its stored masks or
    // its skeleton block do not lie in the chunk, a page entry is outside the
    // image, or the skeleton does not read.
    bool LoadFromChunk(const ChunkReader& reader, uint32_t entry);

    // Vector data (data/Sprite_Vector.h). A block of size bytes; false (with
    // why set, nothing kept) when it is damaged. A block not from the chunk
    // decides the box, origin and precise flag itself.
    bool LoadVectorData(const uint8_t* block, uint32_t size, int xorigin, int yorigin, const char** why);
    // A whole file (save area, else bundle) as a block; the sprite becomes a
    // vector sprite. False when the file is missing or damaged.
    bool LoadVectorFile(const char* path, int xorigin, int yorigin);
    void FreeVectorData();
    // count run-length masks of width x height (blocks[i] of lengths[i]
    // bytes); made only for a precise sprite.
    void LoadVectorMasks(const uint8_t* const* blocks, const uint32_t* lengths, int count);
    void CreateTextures();
    void CreatePageEntries();
    // The frame's page entry (as an address) or texture id; -1 for a vector
    // sprite or one without frames. The frame wraps.
    intptr_t GetTexture(int frame) const;
    // The frame's page entry when the sprite draws from page entries (wraps);
    // null otherwise.
    TPageEntry* GetPageEntry(int frame) const;

    // Bounding boxes and masks.
    void ComputeBoundingRadius();
    void ComputeBoundingBox();
    void SetBoundingBox(const SpriteRect& rect);
    void SetBoundingBoxMode(int mode);
    void SetPrecise(bool flag);
    void FreeMasks();
    void CreateMasks();
    void UnpackMasks();
    void SetCollisionMask(bool separate, int mode, const SpriteRect& rect, int kind, uint32_t tolerance);
    void BuildMask(const SpriteMask* previous, SpriteMask* mask, const CBitmap32* bitmap, int kind,
                   uint32_t tolerance) const;
    // The mask record of a frame (wraps), or null without masks.
    const SpriteMask* MaskOf(int frame) const;

    // Precise collision tests (Sprite_Collision.cpp). Positions and
    // rectangles in room pixels, angles in degrees.
    bool CollidesPoint(int frame, int xpos, int ypos, int px, int py, float xscale, float yscale, float angle);
    bool CollidesRectangle(int frame, const SpriteRect& box, int xpos, int ypos, const SpriteRect& rect,
                           float xscale, float yscale, float angle);
    bool CollidesEllipse(int frame, const SpriteRect& box, int xpos, int ypos, const SpriteRect& rect, float xscale,
                         float yscale, float angle);
    bool CollidesLine(int frame, const SpriteRect& box, int xpos, int ypos, int x1, int y1, int x2, int y2,
                      float xscale, float yscale, float angle);
    bool CollidesSprite(int frame1, const SpriteRect& box1, int xpos1, int ypos1, CSprite* other, int frame2,
                        const SpriteRect& box2, float xscale1, float yscale1, float angle1, float xscale2,
                        float yscale2, float angle2, int xpos2, int ypos2);

    // The frame index taken modulo the frame count, negative ones wrapping
    // to the end; 0 without frames.
    int WrapFrame(int frame) const;
};

// The table.
int Sprite_Count();
bool Sprite_Exists(int index);
CSprite* Sprite_Get(int index);  // null for an empty slot or an index out of range
const char* Sprite_GetName(int index);  // "<undefined>" for a missing sprite
// The sprite of that name (through the name map; with several, the first
// placed); -1 when none.
int Sprite_Find(const char* name);
// A new empty sprite at the end of the table under a copy of name; its index,
// or -1 when the table cannot grow (as for every add below).
int Sprite_AddNamed(const char* name);
// A new empty sprite named "__newsprite<index>"; its index.
int Sprite_AddEmpty();
// Gives back the last slot after a failed add: sprite, name and map entry go.
void Sprite_GiveBackLast();
// The slot's sprite, made empty (under the generated name when the slot was
// emptied) when it has none; null out of range.
CSprite* Sprite_Ensure(int index);
// Sets the sprite's index and name back to its slot's and maps the name.
void Sprite_RestoreIdentity(int index);
// Clears and deletes the sprite and its name; the slot stays empty.
bool Sprite_Delete(int index);

// The name map over the table's names (Robin Hood open addressing; names are
// compared, not only hashed). MurmurHash3 x86 32 of the text, seed 0.
uint32_t SpriteNameMap_Hash(const char* name);
void SpriteNameMap_Init();
void SpriteNameMap_Destroy();
void SpriteNameMap_Insert(const char* name, int index);
void SpriteNameMap_Delete(const char* name);
void SpriteNameMap_Grow();
int SpriteNameMap_Count();
int SpriteNameMap_Capacity();
void Sprite_FreeAll();
// The SPRT chunk handler: a second chunk replaces the first. False on damage.
bool Sprite_Load(const FormChunk* chunk);
void Sprite_InitTextures();
