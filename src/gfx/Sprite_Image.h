// Sprite images: the operations of the graphics layer over the sprite record
// (frames from image files, encoded data, pixels and grabbed images, merges,
// alpha, copies, frames read back from the texture pages, frame images and
// bounds) and the run-time table operations behind sprite_add,
// sprite_replace, their alpha forms, sprite_duplicate and sprite_assign, and
// the asynchronous load of a sprite image named by a web address. Files are
// looked up in the save area, then the bundle. New sprites are named
// "__newsprite<index>"; a failed add gives its slot, name and map entry back.
// Game thread only.
#pragma once

#include <cstdint>

class CSprite;
class IBitmap;
class CBitmap32;
struct HTTP_REQ_CONTEXT;

// Frames from images. Each ends by remaking the textures, page entries,
// bounding box and masks. Keep alpha keeps the image's alpha, else the image
// is made opaque; transparent keys out the bottom-left pixel's colour and
// smooth softens the cut edges.
// A file of the save area, else the bundle; false (sprite unchanged) when it
// is in neither or does not decode.
bool Sprite_LoadFromFile(CSprite* sprite, const char* path, int frames, bool precise, bool transparent, bool smooth,
                         bool preload, int xorigin, int yorigin, bool keepAlpha);
bool Sprite_LoadFromJPEGData(CSprite* sprite, const uint8_t* data, int length, int frames, bool precise,
                             bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
bool Sprite_LoadFromGIFData(CSprite* sprite, const uint8_t* data, int length, int frames, bool precise,
                            bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
bool Sprite_LoadFromPNGData(CSprite* sprite, const uint8_t* data, int length, int frames, bool precise,
                            bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
// width x height RGBA pixels cut into frames side by side.
bool Sprite_LoadFromPixels(CSprite* sprite, const uint8_t* pixels, int width, int height, int frames, bool precise,
                           bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
// The strip (taken: one frame keeps it, more are cut from it) as frames (at
// least 1) of equal width; columns past the last whole frame belong to none.
void Sprite_LoadStrip(CSprite* sprite, CBitmap32* strip, bool transparent, bool smooth, int frames);
// A one-frame sprite of a grabbed image.
void Sprite_CreateFromBitmap(CSprite* sprite, IBitmap* image, bool precise, bool transparent, bool smooth, bool preload,
                             int xorigin, int yorigin, bool keepAlpha);
// Appends a grabbed image, resized to the sprite's size, as a frame.
void Sprite_AddFrameFromBitmap(CSprite* sprite, IBitmap* image, bool transparent, bool smooth, bool keepAlpha);
// Appends the source's frames resized to the sprite's size.
void Sprite_Merge(CSprite* sprite, const CSprite* source);
// Each frame's alpha from the source's frame of the same number (wrapping).
void Sprite_SetAlphaFromSprite(CSprite* sprite, const CSprite* source);
// Copies a bitmap source (frames, sizes, flags); other kinds change nothing.
void Sprite_AssignFrom(CSprite* sprite, const CSprite* source);
// Frame bitmaps read back from the page entries; false when the sprite is
// not a bitmap sprite or a frame cannot be read.
bool Sprite_RestoreBitmapsFromPages(CSprite* sprite);
// New 32-bit image of a frame bitmap; the caller releases it.
IBitmap* Sprite_GetFrameImage(const CSprite* sprite, int frame);
// New memory-manager block {left, top, right, bottom}; the caller frees it.
int32_t* Sprite_GetFrameBounds(const CSprite* sprite, int frame);

// The table.

int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorigin,
               int yorigin);
int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorigin, int yorigin);
int Sprite_AddFromPixels(const uint8_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                         int xorigin, int yorigin);
// False for a web address too (the picture arrives later).
bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                    int xorigin, int yorigin);
bool Sprite_ReplaceAlpha(int index, const char* name, int frames, bool precise, bool preload, int xorigin,
                         int yorigin);
// -1 unless the sprite exists and is a bitmap sprite.
int Sprite_Duplicate(int index);
bool Sprite_Assign(int destination, int source);

// The download's completion and clean-up (LoadSave_HttpGet).
int Sprite_ImageDownloaded(HTTP_REQ_CONTEXT* request, void* record, int32_t* asyncMap);
void Sprite_DownloadRecordFree(HTTP_REQ_CONTEXT* request);
