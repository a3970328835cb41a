// The surface built-ins: see the header.
#include "gfx/Function_Surface.h"

#include <cstdio>
#include <cstring>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/PixelReadBack.h"
#include "gfx/Surface.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/ReadBack.h"
#include "image/PNG_Write.h"
#include "io/Buffer_Manager.h"
#include "io/Function_Buffer.h"
#include "io/IBuffer.h"
#include "room/Room.h"

namespace {

// Script-callable functions that create, resize, target, draw, save, read and copy surfaces.
// Arguments are read by position; the surface id is then either looked up here through Existing,
// or passed on to a Surface_ function that does its own check. Pixel work goes one step further,
// from surface record to texture, and from there to the GR_ read, write and copy calls. Blocks
// returned by GR_ReadSurfacePixels belong to the caller, who frees them with MEMORY_FREE. No state
// is kept here: the application surface's settings, the current room and the draw alpha are all
// read or written where they live.
const char* const MISSING = "Trying to use non-existing surface.";
// The plain stretched, part and tiled forms pass this where their Ext forms pass the script's own
// colour.
const uint32_t WHITE = 0xFFFFFF;
// Inclusive limit for both sides in F_SurfaceResize: 8192 is accepted, 8193 is refused.
const int MAX_SURFACE_SIZE = 8192;

void Real(RValue* result, double value) { RValue_SetReal(result, value); }

float F(RValue* args, int index) { return TNGetFloat(args, index); }

// Read as a signed integer and reinterpreted, so the bits survive unchanged: a script value of -1
// arrives as 0xFFFFFFFF.
uint32_t Colour(RValue* args, int index) { return (uint32_t)TNGetInt32(args, index); }

// The surface of argument index, reported when missing.
Surface* Existing(RValue* args, int index)
{
    Surface* surface = Surface_Get(TNGetInt32(args, index));
    // The 0 makes the message non-fatal, so control comes back and the null return must be handled
    // by each caller before it uses the record.
    if (surface == nullptr) Error_Report(MISSING, 0);
    return surface;
}

// Dereferences the surface, so callers pass only a record they have already checked. The texture
// is looked up again on each call rather than held, which matters because a surface stores an
// index and not a pointer.
GLTexture* TextureOf(const Surface* surface) { return GR_Texture_Get(surface->texture); }

// The room's area, the tiling area of the tiled forms.
void RoomArea(float* width, float* height)
{
    *width = Current_Room != nullptr ? (float)Current_Room->width : 0.0f;
    *height = Current_Room != nullptr ? (float)Current_Room->height : 0.0f;
}

// The four bytes of a pixel as one little-endian number; 0 when unread.
uint32_t PixelOf(RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return 0;
    int x = TNGetInt32(args, 1), y = TNGetInt32(args, 2);
    uint8_t* pixel = GR_ReadSurfacePixels(TextureOf(surface), x, y, 1, 1);
    if (pixel == nullptr) return 0;
    // The first byte read ends up lowest: bytes 10, 20, 30, FF (hex) give 0xFF302010. Widening
    // each byte to uint32_t before the shift matters for the fourth one, since 0xFF shifted by 24
    // does not fit a signed int.
    uint32_t value = (uint32_t)pixel[0] | (uint32_t)pixel[1] << 8 | (uint32_t)pixel[2] << 16 | (uint32_t)pixel[3] << 24;
    MEMORY_FREE(pixel);
    return value;
}

// The rectangle's pixels as read, alpha included.
bool SavePart(const Surface* surface, const char* name, int x, int y, int width, int height)
{
    // The rectangle is handed on as given, with no clipping at this level. A null block means
    // there is nothing to write and nothing to free, so no file is attempted.
    uint8_t* pixels = GR_ReadSurfacePixels(TextureOf(surface), x, y, width, height);
    if (pixels == nullptr) return false;
    bool written = write_png_file(name, pixels, width, height);
    // Freed whether or not the write succeeded, which is why the outcome is kept in a variable
    // first.
    MEMORY_FREE(pixels);
    return written;
}

}  // namespace

// ---- Creation, queries and targets ----

void F_SurfaceCreate(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int width = TNGetInt32(args, 0), height = TNGetInt32(args, 1);
    Real(result, Surface_Create(width, height, -1));
}

void F_SurfaceCreateExt(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Reads none of its arguments: each call reports the message and answers -1, so a script that
    // stores the result does not hold a surface id.
    Error_Report("surface_create_ext() not supported", 0);
    Real(result, -1);
}

void F_SurfaceCreateSpecial(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int width = TNGetInt32(args, 0), height = TNGetInt32(args, 1), format = TNGetInt32(args, 2);
    Real(result, Surface_CreateSpecial(width, height, -1, format));
}

void F_SurfaceResize(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int id = TNGetInt32(args, 0), width = TNGetInt32(args, 1), height = TNGetInt32(args, 2);
    // The range is tested before the application surface branch, so the size recorded there is
    // also within 1 to 8192 and whoever applies it later can rely on that.
    if (width < 1 || width > MAX_SURFACE_SIZE || height < 1 || height > MAX_SURFACE_SIZE) {
        Error_Report("Invalid surface dimensions", 0);
        return;
    }
    // The application surface is not touched here. Its new size is only noted and flagged as
    // pending, so a result of 1 means the request was recorded, and a width query straight
    // afterwards is not answered from these fields.
    if (id == g_GfxSurfaces.appSurfaceId) {
        g_GfxSurfaces.appSettings.resizeWidth = width;
        g_GfxSurfaces.appSettings.resizeHeight = height;
        g_GfxSurfaces.appSettings.resizePending = 1;
        Real(result, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        Error_Report("Surface does not exist", 0);
        return;
    }
    // Any other surface is resized at once, and the result tells whether that worked.
    Real(result, Surface_Resize(id, width, height) ? 1 : 0);
}

// Sets no result value; the id goes to Surface_Free without a check or a message at this level.
void F_SurfaceFree(RValue*, CInstance*, CInstance*, int, RValue* args) { Surface_Free(TNGetInt32(args, 0), 0); }

void F_SurfaceExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, Surface_Exists(TNGetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceGetWidth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, Surface_GetWidth(TNGetInt32(args, 0)));
}

void F_SurfaceGetHeight(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, Surface_GetHeight(TNGetInt32(args, 0)));
}

// A texture value, as the texture built-ins hand out: a pointer value
// holding the texture index.
void F_SurfaceGetTexture(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // A negative index means no texture. It is answered as the plain real -1, so a script can tell
    // it from the pointer value returned otherwise.
    int texture = Surface_GetTexture(TNGetInt32(args, 0));
    if (texture < 0) {
        Real(result, -1);
        return;
    }
    // Whatever the result held must be released before its payload and kind are overwritten, or a
    // counted value in it would leak. The index itself is stored in the pointer field; it is not
    // an address to follow.
    RValue_Release(result);
    result->ptr = (void*)(intptr_t)texture;
    result->kind = KIND_PTR;
}

void F_SurfaceSetTarget(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Same call as the Ext form with the target index fixed at 0.
    Real(result, Surface_SetTarget(0, TNGetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceSetTargetExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int index = TNGetInt32(args, 0), id = TNGetInt32(args, 1);
    Real(result, Surface_SetTarget(index, id) ? 1 : 0);
}

void F_SurfaceResetTarget(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, Surface_ResetTarget() ? 1 : 0);
}

// ---- Drawing ----

void F_DrawSurface(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    // The back end is given the id from the record found, not the record itself, and looks the
    // surface up on its own.
    if (surface != nullptr) Surface_Draw(surface->id, F(args, 1), F(args, 2));
}

void F_DrawSurfaceExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return;
    // Back-end order differs from script order: the colour, argument 6, moves up to follow the id,
    // then come arguments 1 to 5, and argument 7 closes the call. Keep this in mind when comparing
    // the two lists.
    Surface_DrawExt(surface->id, Colour(args, 6), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                    F(args, 7));
}

void F_DrawSurfaceStretched(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return;
    // With no colour or alpha argument, this form uses white and the current draw alpha. The Ext
    // form takes both from the script and ignores the draw alpha.
    Surface_DrawStretched(surface->id, WHITE, F(args, 1), F(args, 2), F(args, 3), F(args, 4), GR_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return;
    Surface_DrawStretched(surface->id, Colour(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 6));
}

// The part forms leave the check to the back end, which reports a missing
// surface itself; the built-in then reports it once more.
void F_DrawSurfacePart(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int id = TNGetInt32(args, 0);
    // The two 1.0f values stand where the Ext form passes arguments 7 and 8, so the part is drawn
    // unscaled.
    if (!Surface_DrawPart(id, WHITE, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1.0f,
                          1.0f, GR_GetAlpha())) {
        Error_Report(MISSING, 0);
    }
}

void F_DrawSurfacePartExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int id = TNGetInt32(args, 0);
    // Colour is argument 9 and alpha argument 10, after the two scales in 7 and 8. A false return
    // is taken to mean a missing surface.
    if (!Surface_DrawPart(id, Colour(args, 9), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                          F(args, 7), F(args, 8), F(args, 10))) {
        Error_Report(MISSING, 0);
    }
}

void F_DrawSurfaceGeneral(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return;
    // Takes fifteen arguments, 0 to 14: the four colours sit at 10 to 13 but are passed first,
    // then the floats 1 to 9 in script order, then 14.
    Surface_DrawGeneral(surface->id, Colour(args, 10), Colour(args, 11), Colour(args, 12), Colour(args, 13),
                        F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                        F(args, 8), F(args, 9), F(args, 14));
}

void F_DrawSurfaceTiled(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return;
    float width, height;
    // Read at each call, so the tiling follows a room change. With no current room both sides are
    // 0 and the area passed on is empty.
    RoomArea(&width, &height);
    Surface_DrawTiled(surface->id, true, true, WHITE, F(args, 1), F(args, 2), 1.0f, 1.0f, 0.0f, 0.0f, width, height,
                      GR_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* surface = Existing(args, 0);
    if (surface == nullptr) return;
    float width, height;
    RoomArea(&width, &height);
    // Arguments 3 and 4 replace the plain form's scale of 1, while the area still starts at 0, 0
    // and spans the room.
    Surface_DrawTiled(surface->id, true, true, Colour(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4), 0.0f,
                      0.0f, width, height, F(args, 6));
}

// ---- Saving, pixels and copies ----

void F_SurfaceSave(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int id = TNGetInt32(args, 0);
    const char* name = TNGetString(args, 1);
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) {
        Error_Report(MISSING, 0);
        return;
    }
    // Saves from the top left corner over the record's full width and height, through the same
    // helper as the part form.
    Real(result, SavePart(surface, name, 0, 0, surface->width, surface->height) ? 1 : 0);
}

void F_SurfaceSavePart(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int id = TNGetInt32(args, 0);
    const char* name = TNGetString(args, 1);
    int x = TNGetInt32(args, 2), y = TNGetInt32(args, 3), width = TNGetInt32(args, 4), height = TNGetInt32(args, 5);
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) {
        Error_Report(MISSING, 0);
        return;
    }
    // The rectangle comes from the script unchanged: arguments 2 and 3 are its corner, 4 and 5 its
    // size.
    Real(result, SavePart(surface, name, x, y, width, height) ? 1 : 0);
}

void F_SurfaceGetPixel(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Drops the fourth byte: 0xFF302010 becomes 0x302010. A missing surface or a failed read also
    // gives 0, so a script cannot tell either from a pixel whose first three bytes are 0.
    Real(result, PixelOf(args) & 0xFFFFFF);
}

// Keeps all four bytes. The value is unsigned and a double holds any 32-bit number exactly, so a
// high fourth byte does not turn the result negative.
void F_SurfaceGetPixelExt(RValue* result, CInstance*, CInstance*, int, RValue* args) { Real(result, PixelOf(args)); }

void F_SurfaceCopy(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The destination is argument 0 and is checked before the source, argument 3, so when both are
    // missing only the destination is reported.
    Surface* destination = Existing(args, 0);
    if (destination == nullptr) return;
    Surface* source = Existing(args, 3);
    if (source == nullptr) return;
    int x = TNGetInt32(args, 1), y = TNGetInt32(args, 2);
    // Copies the entire source from 0, 0, with its top left corner placed at x, y in the
    // destination.
    GR_CopyTextureRect(TextureOf(destination), x, y, TextureOf(source), 0, 0, source->width, source->height);
}

void F_SurfaceCopyPart(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Surface* destination = Existing(args, 0);
    if (destination == nullptr) return;
    Surface* source = Existing(args, 3);
    if (source == nullptr) return;
    int x = TNGetInt32(args, 1), y = TNGetInt32(args, 2);
    int sx = TNGetInt32(args, 4), sy = TNGetInt32(args, 5), width = TNGetInt32(args, 6), height = TNGetInt32(args, 7);
    // Arguments 4 to 7 choose the source rectangle; 1 and 2 place it. None of them is clipped
    // here.
    GR_CopyTextureRect(TextureOf(destination), x, y, TextureOf(source), sx, sy, width, height);
}

// ---- buffers ----

// The buffer of a surface copy, or null after the built-in's own message.
static IBuffer* SurfaceCopyBuffer(RValue* args, const char* name)
{
    // The longer message with either caller's name takes 53 characters, so it fits; snprintf would
    // cut a longer one instead of overrunning.
    char message[96];
    IBuffer* buffer = Buffer_Get(TNGetInt32(args, 0));
    if (buffer == nullptr) {
        snprintf(message, sizeof message, "Error in %s(): Illegal Buffer Index", name);
        Error_Report(message, 0);
        return nullptr;
    }
    if (!Surface_Exists(TNGetInt32(args, 1))) {
        snprintf(message, sizeof message, "Error in %s(): surface does not exist", name);
        Error_Report(message, 0);
        return nullptr;
    }
    return buffer;
}

// The whole surface, read through its framebuffer.
BUILTIN(F_BUFFER_Get_Surface)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = SurfaceCopyBuffer(args, "buffer_get_surface");
    if (buffer == nullptr) return;
    int surface = TNGetInt32(args, 1), rowGap = TNGetInt32(args, 4);
    int width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    // Asked for before the read-back, so a refusal costs no read and leaves no block to free. The
    // row gap goes along because it widens the span the rows cover.
    uint8_t* rows = buffer->SurfaceRows(width, height, TNGetInt32(args, 3), rowGap);
    if (rows == nullptr) return;
    uint8_t* pixels = GR_ReadSurfacePixels(GR_Texture_Get(Surface_GetTexture(surface)), 0, 0, width, height);
    if (pixels == nullptr) return;
    size_t row = 4 * (size_t)width;
    // The source rows are packed while the buffer's rows are spaced by the gap: with width 100 and
    // gap 28, row 2 is copied from byte 800 to byte 856. Bytes in the gap are left as they were.
    for (size_t r = 0; r < (size_t)height; r++) memcpy(rows + r * (row + (size_t)rowGap), pixels + r * row, row);
    MEMORY_FREE(pixels);
}

BUILTIN(F_BUFFER_Set_Surface)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = SurfaceCopyBuffer(args, "buffer_set_surface");
    if (buffer == nullptr) return;
    int surface = TNGetInt32(args, 1);
    int width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    // The gap is 0 here because GR_WriteTexturePixels takes no row spacing and needs packed rows.
    // The pointer comes from the buffer, so it is not freed.
    const uint8_t* rows = buffer->SurfaceRows(width, height, TNGetInt32(args, 3), 0);
    if (rows == nullptr) return;
    GR_WriteTexturePixels(rows, GR_Texture_Get(Surface_GetTexture(surface)), 0, 0, width, height);
}
