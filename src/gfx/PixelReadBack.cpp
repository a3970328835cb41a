// Pixel read-back and texture copies: see the header.
#include "gfx/PixelReadBack.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Surface.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPUApply.h"
#include "gpu/Graphics_3D.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "image/TBitmap.h"
#include "room/Room.h"

// True when (x, y, width, height) lies wholly inside width x height.
static bool Inside(int x, int y, int width, int height, int boundWidth, int boundHeight)
{
    return width >= 1 && height >= 1 && x >= 0 && y >= 0 && x <= boundWidth - width && y <= boundHeight - height;
}

uint8_t* GR_ReadScreenPixels(int boundWidth, int boundHeight, int x, int y, int width, int height, int* outWidth,
                             int* outRows)
{
    *outWidth = *outRows = 0;
    if (!GR_GraphicsUp || width < 1 || height < 1) return nullptr;
    int backWidth = GR_Display_GetWidth(), backHeight = GR_Display_GetHeight();
    // Drawing into a surface (the application surface in a draw event): the
    // read is of that surface, which keeps its top row first.
    const Surface* target = GR_YFlipSign == -1 ? Surface_Get(SurfaceTargets[0]) : nullptr;
    if (target != nullptr) {
        backWidth = boundWidth = target->width;
        backHeight = boundHeight = target->height;
    }
    int64_t sx = x, sy = y;
    // A surface is read in its own pixels.
    if (target == nullptr && Current_Room != nullptr && Current_Room->width > 0 && Current_Room->height > 0) {
        sx = (int64_t)((double)x * backWidth / Current_Room->width + 0.5);
        sy = (int64_t)((double)y * backHeight / Current_Room->height + 0.5);
    }
    // Clipped in back-buffer pixels only.
    int64_t left = sx < 0 ? 0 : sx, top = sy < 0 ? 0 : sy;
    int64_t right = sx + width < boundWidth ? sx + width : boundWidth;
    int64_t bottom = sy + height < boundHeight ? sy + height : boundHeight;
    if (right - left < 1 || bottom - top < 1) return nullptr;
    int columns = (int)(right - left), rows = (int)(bottom - top);
    VertexBatch_Flush();
    size_t rowBytes = (size_t)columns * 4;
    auto* read = (uint8_t*)MEMORY_ALLOC(rowBytes * rows);
    GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    if (target != nullptr) {
        GL.ReadPixels((GLint)left, (GLint)top, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, read);
        *outWidth = columns;
        *outRows = rows;
        return read;
    }
    GL.ReadPixels((GLint)left, backHeight - (GLint)top - rows, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, read);
    auto* out = (uint8_t*)MEMORY_ALLOC(rowBytes * rows);
    for (int row = 0; row < rows; row++) memcpy(out + row * rowBytes, read + (size_t)(rows - 1 - row) * rowBytes, rowBytes);
    MEMORY_FREE(read);
    *outWidth = columns;
    *outRows = rows;
    return out;
}

uint32_t GR_GetPixel(int x, int y)
{
    int columns = 0, rows = 0;
    uint8_t* pixel = GR_ReadScreenPixels(GR_ScreenWidth, GR_ScreenHeight, x, y, 1, 1, &columns, &rows);
    if (pixel == nullptr) return 0;
    uint32_t colour = (uint32_t)pixel[0] | (uint32_t)pixel[1] << 8 | (uint32_t)pixel[2] << 16 | (uint32_t)pixel[3] << 24;
    MEMORY_FREE(pixel);
    return colour;
}

// Reads the rectangle of the framebuffer bound now, rows in GL order.
static uint8_t* ReadBound(int x, int y, int width, int height)
{
    auto* out = (uint8_t*)MEMORY_ALLOC((size_t)width * height * 4);
    GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return out;
}

uint8_t* GR_ReadTexturePixels(GLTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr) return nullptr;
    if (texture->framebuffer == TEXTURE_NO_NAME) {
        bool mustFree = false;
        int pixelsWidth = 0, pixelsHeight = 0;
        uint32_t* pixels = GetTexturePixels(texture, &mustFree, &pixelsWidth, &pixelsHeight);
        if (pixels == nullptr) return nullptr;
        uint8_t* out = nullptr;
        if (Inside(x, y, width, height, pixelsWidth, pixelsHeight)) {
            out = (uint8_t*)MEMORY_ALLOC((size_t)width * height * 4);
            for (int row = 0; row < height; row++) {
                memcpy(out + (size_t)row * width * 4, pixels + (size_t)(y + row) * pixelsWidth + x, (size_t)width * 4);
            }
        }
        if (mustFree) MEMORY_FREE(pixels);
        return out;
    }
    if (!GR_GraphicsUp || !TextureIsRealised(texture) ||
        !Inside(x, y, width, height, TextureWidth(texture), TextureHeight(texture))) {
        return nullptr;
    }
    VertexBatch_Flush();
    GL.Flush();
    GLuint framebuffer = 0;
    GL.GenFramebuffers(1, &framebuffer);
    GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glName, 0);
    uint8_t* out = ReadBound(x, y, width, height);
    GL.DeleteFramebuffers(1, &framebuffer);
    BindFramebuffer(g_FramebufferStack.current);
    return out;
}

uint8_t* GR_ReadSurfacePixels(GLTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr || !GR_GraphicsUp || texture->framebuffer == TEXTURE_NO_NAME ||
        !Inside(x, y, width, height, TextureWidth(texture), TextureHeight(texture))) {
        return nullptr;
    }
    VertexBatch_Flush();
    BindFramebuffer(texture->framebuffer);
    uint8_t* out = ReadBound(x, y, width, height);
    BindFramebuffer(g_FramebufferStack.current);
    return out;
}

void GR_WriteTexturePixels(const uint8_t*, GLTexture*, int, int, int, int) {}

// A surface copied onto itself: the bytes, since GL cannot draw a texture
// into its own framebuffer.
static void CopyWithinTexture(GLTexture* texture, int dx, int dy, int sx, int sy, int width, int height)
{
    BindFramebuffer(texture->framebuffer);
    GL.BindTexture(GL_TEXTURE_2D, texture->glName);
    GL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, width, height);
    BindFramebuffer(g_FramebufferStack.current);
    // The texture was bound behind the stages' backs.
    ResetTextureBinding();
}

void GR_CopyTextureRect(GLTexture* destination, int dx, int dy, GLTexture* source, int sx, int sy, int width,
                        int height)
{
    if (destination == nullptr || source == nullptr || !GR_GraphicsUp) return;
    if (!TextureIsRealised(destination)) RealiseTexture(destination, true);
    if (!TextureIsRealised(source)) RealiseTexture(source, true);
    if (!TextureIsRealised(destination) || !TextureIsRealised(source)) return;
    if (destination->framebuffer == TEXTURE_NO_NAME) return;
    // Clip to the source, then to the destination, moving both corners alike.
    int64_t left = 0, top = 0, right = width, bottom = height;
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
    VertexBatch_Flush();
    int x0 = (int)(dx + left), y0 = (int)(dy + top), u0 = (int)(sx + left), v0 = (int)(sy + top);
    int w = (int)(right - left), h = (int)(bottom - top);
    if (source == destination) {
        CopyWithinTexture(source, x0, y0, u0, v0, w, h);
        return;
    }
    // Drawn, so the current render states (blending, colour mask) apply.
    float saved[3][16];
    for (int m = 0; m < 3; m++) GR_GetMatrix(m, saved[m]);
    uint8_t projectionKind = GR_ProjectionKind, targetOrthographic = GR_TargetOrthographic;
    float projectionNear = GR_ProjectionNear, projectionFar = GR_ProjectionFar;
    BindFramebuffer(destination->framebuffer);
    int32_t flip = GR_YFlipSign;
    GR_YFlipSign = -1;
    GR_3D_SetProjectionOrtho(0, 0, (float)targetWidth, (float)targetHeight, 0);
    GL.Viewport(0, 0, targetWidth, targetHeight);
    GL.Scissor(0, 0, targetWidth, targetHeight);
    GR_YFlipSign = flip;
    const uint32_t white = 0xFFFFFFFFu;
    GR_Texture_WriteQuad(source, white, white, white, white, (float)x0, (float)y0, (float)(x0 + w), (float)y0,
                         (float)(x0 + w), (float)(y0 + h), (float)x0, (float)(y0 + h), (float)u0 / sourceWidth,
                         (float)v0 / sourceHeight, (float)(u0 + w) / sourceWidth, (float)(v0 + h) / sourceHeight);
    VertexBatch_Flush();
    GR_SetMatrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
    GR_SetMatrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
    GR_SetMatrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
    GR_MarkTransformChanged();
    GR_ProjectionKind = projectionKind;
    GR_TargetOrthographic = targetOrthographic;
    GR_ProjectionNear = projectionNear;
    GR_ProjectionFar = projectionFar;
    GL.Viewport(GR_GLViewport[0], GR_GLViewport[1], GR_GLViewport[2], GR_GLViewport[3]);
    GL.Scissor(GR_GLViewport[0], GR_GLViewport[1], GR_GLViewport[2], GR_GLViewport[3]);
    BindFramebuffer(g_FramebufferStack.current);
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
    IBitmap* image = ImageOf(pixels, columns, rows);
    MEMORY_FREE(pixels);
    return image;
}

IBitmap* GR_BitmapFromSurface(GLTexture* texture, int x, int y, int width, int height)
{
    uint8_t* pixels = GR_ReadSurfacePixels(texture, x, y, width, height);
    if (pixels == nullptr) return nullptr;
    IBitmap* image = ImageOf(pixels, width, height);
    MEMORY_FREE(pixels);
    return image;
}
