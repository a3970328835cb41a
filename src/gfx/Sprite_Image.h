// Run-time sprites: the table operations behind sprite_add, sprite_replace,
// their alpha forms, sprite_duplicate and sprite_assign, and the asynchronous
// load of a sprite image named by a web address. Files are looked up in the
// save area, then the bundle. New sprites are named "__newsprite<index>"; a
// failed add gives its slot, name and map entry back. Game thread only.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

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
