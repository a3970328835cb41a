// Pixel read-back: see the header.
#include "gpu/ReadBack.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// True when (x, y, width, height) lies wholly inside width x height.
static bool Inside(int x, int y, int width, int height, int boundWidth, int boundHeight)
{
    // Subtracting from the bound avoids the overflow that x + width could cause. In a bound of 64
    // a width of 4 fits at x = 60 but not at 61, and a width over the bound makes the limit
    // negative, which no accepted x meets.
    return width >= 1 && height >= 1 && x >= 0 && y >= 0 && x <= boundWidth - width && y <= boundHeight - height;
}

// Reads the rectangle of the framebuffer bound now, rows in GL order.
static uint8_t* ReadBound(int x, int y, int width, int height)
{
    // The cast comes first so the product is computed in size_t, not int.
    auto* out = (uint8_t*)MEMORY_ALLOC((size_t)width * height * 4);
    // RGBA rows are multiples of 4 bytes, so this alignment adds no padding and the block is
    // filled exactly.
    GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return out;
}

uint8_t* GR_ReadTargetPixels(int x, int y, int width, int height)
{
    // Queued vertices have not reached the target yet and would be missing from the result.
    VertexBatch_Flush();
    return ReadBound(x, y, width, height);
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
                // out counts bytes while pixels counts whole 32-bit pixels, hence the factor 4 on
                // one side only. For an image 100 wide with x = 10 and y = 2, row 1 starts at
                // pixel 3 * 100 + 10 = 310.
                memcpy(out + (size_t)row * width * 4, pixels + (size_t)(y + row) * pixelsWidth + x, (size_t)width * 4);
            }
        }
        // Runs for a rejected rectangle too, since the image may be a temporary block either way.
        if (mustFree) MEMORY_FREE(pixels);
        return out;
    }
    if (!g_GPUDevice.graphicsUp || !TextureIsRealised(texture) ||
        !Inside(x, y, width, height, TextureWidth(texture), TextureHeight(texture))) {
        return nullptr;
    }
    VertexBatch_Flush();
    GL.Flush();
    GLuint framebuffer = 0;
    // GL reads pixels from framebuffers, not textures, so the texture is attached to a temporary
    // one.
    GL.GenFramebuffers(1, &framebuffer);
    GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glName, 0);
    uint8_t* out = ReadBound(x, y, width, height);
    GL.DeleteFramebuffers(1, &framebuffer);
    // Deleting the bound framebuffer makes GL fall back to framebuffer 0, so the current target
    // has to be bound again.
    BindFramebuffer(g_GPUTextures.framebuffers.current);
    return out;
}

uint8_t* GR_ReadSurfacePixels(GLTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr || !g_GPUDevice.graphicsUp || texture->framebuffer == TEXTURE_NO_NAME ||
        !Inside(x, y, width, height, TextureWidth(texture), TextureHeight(texture))) {
        return nullptr;
    }
    // Draws still queued belong to the old target and must be issued before the binding changes.
    VertexBatch_Flush();
    BindFramebuffer(texture->framebuffer);
    uint8_t* out = ReadBound(x, y, width, height);
    BindFramebuffer(g_GPUTextures.framebuffers.current);
    return out;
}

void GR_WriteTexturePixels(const uint8_t*, GLTexture*, int, int, int, int) {}

void GR_CopyWithinTexture(GLTexture* texture, int dx, int dy, int sx, int sy, int width, int height)
{
    VertexBatch_Flush();
    BindFramebuffer(texture->framebuffer);
    GL.BindTexture(GL_TEXTURE_2D, texture->glName);
    // Copies from the bound framebuffer into the bound texture, which here are the same surface.
    // The destination corner comes before the source corner.
    GL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, width, height);
    BindFramebuffer(g_GPUTextures.framebuffers.current);
    // The texture was bound behind the stages' backs.
    ResetTextureBinding();
}
