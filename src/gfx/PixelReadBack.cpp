// Pixel read-back and texture copies: see the header.
#include "gfx/PixelReadBack.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Surface.h"
#include "gpu/GPUApply.h"
#include "gpu/Graphics_3D.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ReadBack.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "image/TBitmap.h"
#include "room/Room.h"

// Reads pixels back from whatever is being drawn into, and copies rectangles from one texture to
// another. A read turns a room position into target pixels, clips the rectangle, fetches the rows
// and puts the top one first; the single-pixel and screen-capture calls are built on that path,
// and a shared helper wraps the rows in a bitmap. A texture copy is instead drawn as a quad, so it
// has to borrow the matrices, viewport and framebuffer and put them back afterwards.
uint8_t* GR_ReadScreenPixels(int boundWidth, int boundHeight, int x, int y, int width, int height, int* outWidth,
                             int* outRows)
{
    *outWidth = *outRows = 0;
    // Both output sizes are already 0 here, so a null result comes with an empty size on each
    // early return.
    if (!GR_Device().graphicsUp || width < 1 || height < 1) return nullptr;
    int backWidth = GR_Display_GetWidth(), backHeight = GR_Display_GetHeight();
    // Drawing into a surface (the application surface in a draw event): the
    // read is of that surface, which keeps its top row first.
    const Surface* target = GR_Apply().yFlipSign == -1 ? Surface_Get(g_GfxSurfaces.targets[0]) : nullptr;
    if (target != nullptr) {
        // The surface's own size replaces the caller's bounds, so clipping follows the surface and
        // not the screen.
        backWidth = boundWidth = target->width;
        backHeight = boundHeight = target->height;
    }
    // Held in 64 bits so that adding width or height to a far-off position cannot overflow before
    // the clipping.
    int64_t sx = x, sy = y;
    // A surface is read in its own pixels.
    if (target == nullptr && Current_Room != nullptr && Current_Room->width > 0 && Current_Room->height > 0) {
        // Only the position is scaled; width and height stay counts of target pixels. With a 640
        // wide room on a 1280 wide back buffer, x = 100 becomes 200.
        sx = (int64_t)((double)x * backWidth / Current_Room->width + 0.5);
        sy = (int64_t)((double)y * backHeight / Current_Room->height + 0.5);
    }
    // Clipped in back-buffer pixels only.
    int64_t left = sx < 0 ? 0 : sx, top = sy < 0 ? 0 : sy;
    // right and bottom are exclusive. With sx = -10 and width 30 the columns kept are 0 to 19, so
    // the result is narrower than asked for and the caller must use *outWidth.
    int64_t right = sx + width < boundWidth ? sx + width : boundWidth;
    int64_t bottom = sy + height < boundHeight ? sy + height : boundHeight;
    if (right - left < 1 || bottom - top < 1) return nullptr;
    int columns = (int)(right - left), rows = (int)(bottom - top);
    size_t rowBytes = (size_t)columns * 4;
    if (target != nullptr) {
        *outWidth = columns;
        *outRows = rows;
        return GR_ReadTargetPixels((int)left, (int)top, columns, rows);
    }
    // The back buffer counts its rows from the bottom: with a height of 480, top = 10 and 20 rows,
    // the read starts at row 450.
    uint8_t* read = GR_ReadTargetPixels((int)left, backHeight - (int)top - rows, columns, rows);
    auto* out = (uint8_t*)MEMORY_ALLOC(rowBytes * rows);
    // Those rows arrive bottom first, so they are copied in reverse: the last row read becomes row
    // 0 of the result.
    for (int row = 0; row < rows; row++) memcpy(out + row * rowBytes, read + (size_t)(rows - 1 - row) * rowBytes, rowBytes);
    MEMORY_FREE(read);
    *outWidth = columns;
    *outRows = rows;
    return out;
}

uint32_t GR_GetPixel(int x, int y)
{
    int columns = 0, rows = 0;
    uint8_t* pixel = GR_ReadScreenPixels(GR_Device().screenWidth, GR_Device().screenHeight, x, y, 1, 1, &columns, &rows);
    if (pixel == nullptr) return 0;
    // Put together byte by byte, so the value does not depend on the byte order of the machine.
    uint32_t colour = (uint32_t)pixel[0] | (uint32_t)pixel[1] << 8 | (uint32_t)pixel[2] << 16 | (uint32_t)pixel[3] << 24;
    MEMORY_FREE(pixel);
    return colour;
}

void GR_CopyTextureRect(GLTexture* destination, int dx, int dy, GLTexture* source, int sx, int sy, int width,
                        int height)
{
    if (destination == nullptr || source == nullptr || !GR_Device().graphicsUp) return;
    // Either texture may not exist on the GPU yet, so both are realised first and tested again,
    // since that can fail.
    if (!TextureIsRealised(destination)) RealiseTexture(destination, true);
    if (!TextureIsRealised(source)) RealiseTexture(source, true);
    if (!TextureIsRealised(destination) || !TextureIsRealised(source)) return;
    if (destination->framebuffer == TEXTURE_NO_NAME) return;
    // Clip to the source, then to the destination, moving both corners alike.
    int64_t left = 0, top = 0, right = width, bottom = height;
    // The corners are offsets shared by both rectangles, which keeps each source pixel with its
    // destination pixel. For sx = -5, dx = 0 and width = 20, left becomes 5: the copy reads from
    // source column 0 and writes from destination column 5.
    auto clip = [&](int64_t ox, int64_t oy, int boundWidth, int boundHeight) {
        if (ox + left < 0) left = -ox;
        if (oy + top < 0) top = -oy;
        if (ox + right > boundWidth) right = boundWidth - ox;
        if (oy + bottom > boundHeight) bottom = boundHeight - oy;
    };
    int sourceWidth = TextureWidth(source), sourceHeight = TextureHeight(source);
    int targetWidth = TextureWidth(destination), targetHeight = TextureHeight(destination);
    clip(sx, sy, sourceWidth, sourceHeight);
    clip(dx, dy, targetWidth, targetHeight);
    if (right - left < 1 || bottom - top < 1) return;
    // Quads still waiting in the batch belong to the old framebuffer and matrices, and may also
    // draw into the source, so they go out first.
    VertexBatch_Flush();
    int x0 = (int)(dx + left), y0 = (int)(dy + top), u0 = (int)(sx + left), v0 = (int)(sy + top);
    int w = (int)(right - left), h = (int)(bottom - top);
    // GL leaves the result undefined when a texture is sampled while it is being drawn into, so
    // this case does not use the quad.
    if (source == destination) {
        GR_CopyWithinTexture(source, x0, y0, u0, v0, w, h);
        return;
    }
    // Drawn, so the current render states (blending, colour mask) apply.
    float saved[3][16];
    for (int m = 0; m < 3; m++) GR_GetMatrix(m, saved[m]);
    uint8_t projectionKind = GR_Device().projectionKind, targetOrthographic = GR_3D().targetOrthographic;
    float projectionNear = GR_Device().projectionNear, projectionFar = GR_Device().projectionFar;
    BindFramebuffer(destination->framebuffer);
    int32_t flip = GR_Apply().yFlipSign;
    // The flip is forced to the surface setting just while the projection and viewport are set up,
    // then given back before drawing.
    GR_Apply().yFlipSign = -1;
    GR_3D_SetProjectionOrtho(0, 0, (float)targetWidth, (float)targetHeight, 0);
    GR_SetGLViewport(0, 0, targetWidth, targetHeight);
    GR_Apply().yFlipSign = flip;
    const uint32_t white = 0xFFFFFFFFu;
    // Positions are destination pixels, while texture coordinates are fractions of the source:
    // column 32 of a 128 wide source is 0.25.
    GR_Texture_WriteQuad(source, white, white, white, white, (float)x0, (float)y0, (float)(x0 + w), (float)y0,
                         (float)(x0 + w), (float)(y0 + h), (float)x0, (float)(y0 + h), (float)u0 / sourceWidth,
                         (float)v0 / sourceHeight, (float)(u0 + w) / sourceWidth, (float)(v0 + h) / sourceHeight);
    // The quad has to be drawn while the destination is still bound; left in the batch, it would
    // land in the framebuffer restored below.
    VertexBatch_Flush();
    GR_SetMatrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
    GR_SetMatrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
    GR_SetMatrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
    GR_MarkTransformChanged();
    // These fields describe the projection that was just put back, so they return together with
    // the matrices.
    GR_Device().projectionKind = projectionKind;
    GR_3D().targetOrthographic = targetOrthographic;
    GR_Device().projectionNear = projectionNear;
    GR_Device().projectionFar = projectionFar;
    GR_RestoreGLViewport();
    BindFramebuffer(TexturesM_State().framebuffers.current);
}

// A new 32-bit image of rows of width pixels.
static IBitmap* ImageOf(const uint8_t* pixels, int width, int rows)
{
    TBitmap* image = TBitmap_Create();
    image->SetPixelFormat(BITMAP_FORMAT_32);
    image->SetWidth(width);
    image->SetHeight(rows);
    int pitch = 0;
    uint8_t* lines = image->Lock(0, nullptr, &pitch);
    // The bitmap's rows may be longer than width * 4 bytes, so each row is placed by the pitch.
    // When Lock gives no memory the image is returned with its size set but no pixels copied.
    for (int row = 0; lines && row < rows; row++) {
        memcpy(lines + (size_t)row * pitch, pixels + (size_t)row * width * 4, (size_t)width * 4);
    }
    image->Unlock();
    return image;
}

IBitmap* GR_CaptureScreenRect(int x, int y, int width, int height)
{
    int columns = 0, rows = 0;
    uint8_t* pixels =
        GR_ReadScreenPixels(GR_Display_GetWidth(), GR_Display_GetHeight(), x, y, width, height, &columns, &rows);
    if (pixels == nullptr) return nullptr;
    // Uses the clipped size that came back, not the size asked for, because the block holds no
    // more than that.
    IBitmap* image = ImageOf(pixels, columns, rows);
    MEMORY_FREE(pixels);
    return image;
}

IBitmap* GR_BitmapFromSurface(GLTexture* texture, int x, int y, int width, int height)
{
    uint8_t* pixels = GR_ReadSurfacePixels(texture, x, y, width, height);
    if (pixels == nullptr) return nullptr;
    // No clipped size comes back from this read, so the block is taken to hold the full width x
    // height pixels.
    IBitmap* image = ImageOf(pixels, width, height);
    MEMORY_FREE(pixels);
    return image;
}
