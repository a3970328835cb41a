// Run-time backgrounds: see the header.
#include "gfx/Background_Image.h"

#include <cstring>

#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "data/Background.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/ReadBack.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"
#include "image/Image_Decode.h"
#include "image/TBitmap.h"
#include "io/LoadSaveFOpen.h"

// Fills background records at run time from images, files, downloads, plain colours, gradients or
// other records. Filling starts with Background_Reset, then sets sizes and flags, attaches a
// bitmap if there is one, and ends with Background_CreateTexture, which has to see the finished
// record. Encoded data passes through Decode and SetFromPixels, whether it was read from disk or
// downloaded. A download is split in two: StartDownload packs these flag bits into a request, and
// Background_OnImageLoaded unpacks them when the data arrives.
const uint32_t FLAG_TRANSPARENT = 1, FLAG_SMOOTH = 2, FLAG_PRELOAD = 4;

// What a download must remember until it ends. It holds the slot's index and not a record pointer,
// so the record is looked up afresh on arrival and may be absent by then.
struct BackgroundRequest {
    int32_t index;
    int32_t flags;
};

// Starts the record over for an image of width x height; false, with the
// sides cut to the largest texture, when the image is larger than that.
static bool StartImage(CBackground* record, int width, int height, bool transparent, bool smooth, bool preload)
{
    Background_Reset(record);
    record->transparent = transparent;
    record->smooth = smooth;
    record->preload = preload;
    record->width = width;
    record->height = height;
    int most = GetMaxTextureSize();
    if (width <= most && height <= most) return true;
    dbg_csol->Output("Error creating background: image width or height exceeds maximum texture size of %d\n", most);
    // Each side is cut by itself, so the shape may change: with a limit of 4096, 8000 x 1000
    // becomes 4096 x 1000. The record then no longer matches the image, and callers must supply
    // pixels of the record's size instead.
    if (record->width > most) record->width = most;
    if (record->height > most) record->height = most;
    return false;
}

// A red block of the record's size, in place of an image too large for a texture.
static uint8_t* RedPixels(const CBackground* record)
{
    CBitmap32 red(record->width, record->height, 0xFF0000FFu);
    if (!red.valid || red.data.length == 0) return nullptr;
    // The pixels are copied out because red is local to this function, while the returned block is
    // handed to the record's new bitmap.
    auto* pixels = (uint8_t*)MEMORY_ALLOC((size_t)red.data.length);
    if (pixels != nullptr) memcpy(pixels, red.data.pixels, (size_t)red.data.length);
    return pixels;
}

void Background_SetFromImage(CBackground* record, IBitmap* image, bool transparent, bool smooth, bool preload,
                             bool keepAlpha)
{
    // A null image counts as 0 x 0, which passes the size test and takes the first branch.
    if (StartImage(record, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0, transparent, smooth,
                   preload)) {
        record->bitmap = new CBitmap32(image, transparent, smooth, keepAlpha);
    } else {
        record->bitmap = new CBitmap32(RedPixels(record), record->width, record->height, transparent, smooth, keepAlpha);
    }
    Background_CreateTexture(record);
}

// As Background_SetFromImage, from a block of width x height colour words that it takes.
static void SetFromPixels(CBackground* record, uint8_t* pixels, int width, int height, bool transparent, bool smooth,
                          bool preload, bool keepAlpha)
{
    // The block belongs to this function from the call on. When the image is too large it is freed
    // here and replaced by a red one, and the bitmap below is built with the record's cut sizes,
    // not the sizes passed in.
    if (!StartImage(record, width, height, transparent, smooth, preload)) {
        MEMORY_FREE(pixels);
        pixels = RedPixels(record);
    }
    record->bitmap = new CBitmap32(pixels, record->width, record->height, transparent, smooth, keepAlpha);
    Background_CreateTexture(record);
}

// Whether a background made at run time can be width x height: each side
// 1 to the largest texture; a console line names one that cannot, which is
// left empty.
static bool MadeSizeFits(int width, int height)
{
    // Sides below 1 are refused before the casts to unsigned below, which would turn a negative
    // side into a huge one.
    if (width < 1 || height < 1) {
        dbg_csol->Output("Background of %d x %d refused\n", width, height);
        return false;
    }
    return Image_FitsTexture((uint64_t)width, (uint64_t)height);
}

// Fills from a bitmap made by the caller (sizes as given).
static void FillFromBitmap(CBackground* record, int width, int height, CBitmap32* bitmap, bool preload)
{
    // The reset must come before the fields are set, as it starts the record over. The transparent
    // and smooth flags are not set here and stay as the reset leaves them.
    Background_Reset(record);
    record->preload = preload;
    record->width = width;
    record->height = height;
    record->bitmap = bitmap;
    Background_CreateTexture(record);
}

void Background_CreateColour(CBackground* record, int width, int height, uint32_t colour, bool preload)
{
    // A refused size still resets the record, so its earlier picture is lost.
    if (!MadeSizeFits(width, height)) return Background_Reset(record);
    FillFromBitmap(record, width, height, new CBitmap32(width, height, colour), preload);
}

void Background_CreateGradient(CBackground* record, int width, int height, uint32_t colour1, uint32_t colour2,
                               int kind, bool preload)
{
    // As for a plain colour, the size is tested before the bitmap is made, so a refused gradient
    // allocates nothing.
    if (!MadeSizeFits(width, height)) return Background_Reset(record);
    FillFromBitmap(record, width, height, new CBitmap32(width, height, colour1, colour2, kind), preload);
}

void Background_CopyFrom(CBackground* record, const CBackground* source)
{
    // The source must be a different record, or this reset would wipe what is about to be copied;
    // Background_Assign tests for that.
    Background_Reset(record);
    record->width = source->width;
    record->height = source->height;
    record->transparent = source->transparent;
    record->smooth = source->smooth;
    record->preload = source->preload;
    // The page entry is shared by pointer, while the bitmap is duplicated. Changing the copy's
    // bitmap therefore leaves the source's pixels alone.
    record->pageEntry = source->pageEntry;
    if (source->bitmap) record->bitmap = new CBitmap32(*source->bitmap);
    Background_CreateTexture(record);
}

// Decodes image data into the record; false (with the message) when it is
// not an image the runner reads.
static bool Decode(CBackground* record, const uint8_t* data, int length, bool transparent, bool smooth, bool preload,
                   bool keepAlpha, const char* message, const char* source)
{
    int width = 0, height = 0;
    uint8_t* pixels = Image_Decode(data, length, &width, &height, false);
    // The record has not been touched by this function yet, so undecodable data leaves it as it
    // was on entry.
    if (pixels == nullptr) {
        // The message is a format string and needs exactly one %s, which is filled with the path
        // or address.
        dbg_csol->Output(message, source);
        return false;
    }
    // The decoded block becomes the background's bitmap: no copy before the upload.
    SetFromPixels(record, pixels, width, height, transparent, smooth, preload, keepAlpha);
    // No bitmap (the memory for it could not be had): nothing was loaded.
    return record->bitmap != nullptr && record->bitmap->valid;
}

bool Background_LoadFromFile(CBackground* record, const char* path, bool transparent, bool smooth, bool preload,
                             bool keepAlpha)
{
    int length = 0;
    auto* data = (uint8_t*)LoadSave_ReadSaveOrBundleFile(path, &length);
    // The old texture goes even when the file could not be read, so a failed load leaves the
    // record without one. Setting -1 afterwards marks it as gone, so the same texture is not freed
    // twice.
    if (record->texture >= 0) GR_Texture_Free(record->texture);
    record->texture = -1;
    if (data == nullptr) return false;
    bool loaded = Decode(record, data, length, transparent, smooth, preload, keepAlpha,
                         "Failed to decode background data in %s\n", path);
    // Decode only reads the file data and puts the picture in a block of its own, so the data is
    // freed here whether or not it succeeded.
    MEMORY_FREE(data);
    return loaded;
}

void Background_SetAlphaFrom(CBackground* record, const CBackground* source)
{
    // A background drawn from a texture page may have no bitmap; Background_MakeBitmapFromPage
    // gives it one.
    if (record->bitmap == nullptr || source->bitmap == nullptr) {
        dbg_csol->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    record->bitmap->SetAlphaFromBitmap(source->bitmap);
    // The alpha was changed in the bitmap only, so the texture has to be made again to show it.
    Background_CreateTexture(record);
}

bool Background_MakeBitmapFromPage(CBackground* record)
{
    const TPageEntry* entry = record->pageEntry;
    // False here means there was nothing to do: the record already has its own bitmap, or it has
    // no page to read from.
    if (record->bitmap || entry == nullptr) return false;
    uint8_t* pixels = GR_ReadTexturePixels(GR_Texture_Get(entry->texture), entry->x, entry->y, entry->w, entry->h);
    if (pixels == nullptr) return false;
    record->bitmap = new CBitmap32(pixels, entry->w, entry->h, false, false, true);
    // The page entry is dropped only once its pixels have been read, so a failed read leaves the
    // record still using the page. It is cleared before the texture is made, so that the record
    // now stands on its own bitmap.
    record->pageEntry = nullptr;
    Background_CreateTexture(record);
    return true;
}

static void StartDownload(const char* url, int index, bool transparent, bool smooth, bool preload)
{
    auto* request = (BackgroundRequest*)MEMORY_ALLOC(sizeof(BackgroundRequest));
    request->index = index;
    // One bit for each option: transparent and preload without smooth give 1 + 4 = 5.
    request->flags = (transparent ? FLAG_TRANSPARENT : 0) | (smooth ? FLAG_SMOOTH : 0) | (preload ? FLAG_PRELOAD : 0);
    // The request block is passed along as user data, and Background_FreeRequestData releases it;
    // nothing here may free it.
    LoadSave_HttpGet(url, 0, Background_OnImageLoaded, Background_FreeRequestData, request);
}

// Loads a file into a new slot; the slot is given back when it fails.
static int AddLoaded(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    int index = Background_AddEmpty();
    if (index < 0) return -1;
    if (!Background_LoadFromFile(Background_Get(index), name, transparent, smooth, preload, keepAlpha)) {
        // This call takes no index and relies on the slot added above still being the last, so
        // nothing may add another background in between.
        Background_GiveBackLast();
        return -1;
    }
    return index;
}

int Background_AddFromFile(const char* name, bool transparent, bool smooth, bool preload)
{
    if (name == nullptr) return -1;
    if (Image_IsWebAddress(name)) {
        // The slot is reserved and its index returned at once, before any picture exists. A
        // download that fails later does not give the slot back, unlike a failed file load.
        int index = Background_AddEmpty();
        if (index < 0) return -1;
        StartDownload(name, index, transparent, smooth, preload);
        return index;
    }
    if (!Image_FileFound(name)) return -1;
    // The file's own alpha is kept only when transparent is off; Background_AddAlpha is the
    // variant that asks for both.
    return AddLoaded(name, transparent, smooth, preload, !transparent);
}

int Background_AddAlpha(const char* name, bool preload)
{
    if (name == nullptr || !Image_FileFound(name)) return -1;
    return AddLoaded(name, true, false, preload, true);
}

bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload)
{
    // The index must lie within the current count, but the slot itself may be empty, since
    // Background_Ensure is used to obtain its record.
    if (index < 0 || index >= Background_GetCount() || name == nullptr) return false;
    if (Image_IsWebAddress(name)) {
        Background_Ensure(index);
        StartDownload(name, index, transparent, smooth, preload);
        // False also for a download that has just started, because nothing is loaded yet; the
        // outcome comes through Background_OnImageLoaded.
        return false;
    }
    // Tested before the record is touched, so a missing file leaves the old background in place.
    if (!Image_FileFound(name)) return false;
    return Background_LoadFromFile(Background_Ensure(index), name, transparent, smooth, preload, !transparent);
}

bool Background_ReplaceAlpha(int index, const char* name, bool preload)
{
    if (index < 0 || index >= Background_GetCount() || name == nullptr || !Image_FileFound(name)) return false;
    return Background_LoadFromFile(Background_Ensure(index), name, true, false, preload, true);
}

int Background_Duplicate(int index)
{
    const CBackground* source = Background_Get(index);
    if (source == nullptr) return -1;
    int copy = Background_AddEmpty();
    if (copy < 0) return -1;
    CBackground* record = Background_Get(copy);
    // The source is looked up again by index, so the copy does not depend on the pointer taken
    // before Background_AddEmpty changed the list.
    Background_CopyFrom(record, Background_Get(index));
    // Gives a copy of a page background its own pixels, which Background_SetAlphaFrom needs. The
    // result is ignored: if the page cannot be read, the copy keeps using the page entry.
    Background_MakeBitmapFromPage(record);
    return copy;
}

bool Background_Assign(int destination, int source)
{
    int count = Background_GetCount();
    if (destination < 0 || destination >= count || !Background_Exists(source)) return false;
    CBackground* record = Background_Ensure(destination);
    // Assigning a background to itself succeeds without copying, because Background_CopyFrom would
    // reset its own source.
    if (record != Background_Get(source)) Background_CopyFrom(record, Background_Get(source));
    return true;
}

int Background_OnImageLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap)
{
    const auto* download = (const BackgroundRequest*)userData;
    bool loaded = false;
    CBackground* record = Background_Get(download->index);
    // Any other HTTP status, an empty body or a vanished record skips the decoding and leaves
    // loaded false.
    if (request->httpStatus == 200 && request->received > 0 && record) {
        bool transparent = (download->flags & FLAG_TRANSPARENT) != 0;
        loaded = Decode(record, request->data, request->received, transparent,
                        (download->flags & FLAG_SMOOTH) != 0, (download->flags & FLAG_PRELOAD) != 0, !transparent,
                        "Failed to decode data in Sprite_Add %s\n", request->url);
    }
    // The map is built on success and failure alike, so a script always gets an answer: status is
    // 0 when the picture was loaded and -1 otherwise. Each pair carries either a string or, with a
    // null string, a number.
    const DSMapPair pairs[] = {
        {"filename", 0, request->url},
        {"id", (double)download->index, nullptr},
        {"http_status", (double)request->httpStatus, nullptr},
        {"status", loaded ? 0.0 : -1.0, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs(4, pairs);
    return 60;
}

void Background_FreeRequestData(HTTP_REQ_CONTEXT* request)
{
    MEMORY_FREE(request->userData);
    // Cleared so that the request does not keep a pointer to freed memory.
    request->userData = nullptr;
}
