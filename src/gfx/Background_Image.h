// Backgrounds made and changed at run time: records filled from images,
// files, colours, gradients and other records, their textures, and the table
// operations behind the background built-ins, with the asynchronous load of
// a picture named by a web address. Every fill starts with Background_Reset.
// Files are looked up in the save area, then the bundle. Game thread only.
#pragma once

#include <cstdint>

struct CBackground;
struct HTTP_REQ_CONTEXT;
class IBitmap;

// Fills from an image; a side above the maximum texture size is clamped and
// the image replaced by opaque red (with a console line).
void Background_SetFromImage(CBackground* record, IBitmap* image, bool transparent, bool smooth, bool preload,
                             bool keepAlpha);
void Background_CreateColour(CBackground* record, int width, int height, uint32_t colour, bool preload);
void Background_CreateGradient(CBackground* record, int width, int height, uint32_t colour1, uint32_t colour2,
                               int kind, bool preload);
// A copy: the page entry shared, the bitmap deep-copied; tile set not copied.
void Background_CopyFrom(CBackground* record, const CBackground* source);
// False (nothing changed) unless the file's data decodes.
bool Background_LoadFromFile(CBackground* record, const char* path, bool transparent, bool smooth, bool preload,
                             bool keepAlpha);
// Console line and no change unless both records have bitmaps.
void Background_SetAlphaFrom(CBackground* record, const CBackground* source);
// Gives a file background pixels of its own read back from its page; false
// when it has a bitmap already, no page entry, or nothing can be read.
bool Background_MakeBitmapFromPage(CBackground* record);

int Background_AddFromFile(const char* name, bool transparent, bool smooth, bool preload);
int Background_AddAlpha(const char* name, bool preload);
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload);
bool Background_ReplaceAlpha(int index, const char* name, bool preload);
int Background_Duplicate(int index);
bool Background_Assign(int destination, int source);

// The download's completion and clean-up (LoadSave_HttpGet).
int Background_OnImageLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
void Background_FreeRequestData(HTTP_REQ_CONTEXT* request);
