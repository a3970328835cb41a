// OpenGL ES textures and render targets: see the header.
#include "gpu/TexturesM.h"

#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "gpu/GLFunctions.h"
#include "gpu/Graphics_Texture.h"
// After the core header, whose types it uses.
#include <GLES2/gl2ext.h>
#include "gpu/GPUApply.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "image/Image_Decode.h"
#include "image/PNG.h"

// Keeps a linked list of texture records and makes their GL objects late: a record holds pixels or
// encoded bytes, and RealiseTexture gives it a GL name when a bind or a render target first needs
// one. Code that binds directly resets the active stage first, so that the remembered stage
// textures do not claim a binding GL has lost. Sampler settings are cached per texture and sent on
// change. Render targets sit on a stack of framebuffer levels, where the top level and the current
// name must change together. Flushing drops the GL objects but keeps the record, from which they
// can be made again.
TexturesState g_GPUTextures;
TexturesState& TexturesM_State() { return g_GPUTextures; }

// The top six bits of packedSize, above two side fields of 13 bits each.
static const uint32_t LEVEL_BITS = 63u << 26;

static const uint8_t PNG_MAGIC[4] = {0x89, 'P', 'N', 'G'};
enum EncodedKind { ENCODED_NONE, ENCODED_PNG, ENCODED_RAW, ENCODED_PVR };

// Sides are stored less one, so 13 bits cover 1 to 8192 and a stored 0 means a side of 1.
int TextureWidth(const GLTexture* texture) { return (int)(texture->packedSize & 0x1FFF) + 1; }
int TextureHeight(const GLTexture* texture) { return (int)(texture->packedSize >> 13 & 0x1FFF) + 1; }
bool TextureIsRealised(const GLTexture* texture) { return texture->glName != TEXTURE_NO_NAME; }

// Nothing is masked here: sides must be 1 to 8192 and the level bits already shifted to bit 26.
// 256 x 128 without level bits packs to 255 | 127 << 13 = 1040639.
static uint32_t PackSize(int width, int height, uint32_t levelBits)
{
    return (uint32_t)(width - 1) | (uint32_t)(height - 1) << 13 | levelBits;
}

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64.
static bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Builds a little-endian value byte by byte, so the address needs no alignment.
static uint32_t ReadU32(const uint8_t* at) { return (uint32_t)at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24; }

// Tells the kind by its magic bytes alone. The length tests come first so that memcmp stays inside
// the data, and they also promise the size readers a whole header: 16 bytes for RAW, 52 for PVR,
// whose magic sits at offset 44.
static EncodedKind KindOf(const GLTexture* texture)
{
    const uint8_t* data = texture->encoded;
    int length = texture->encodedLength;
    if (data == nullptr) return ENCODED_NONE;
    if (length >= 4 && memcmp(data, PNG_MAGIC, 4) == 0) return ENCODED_PNG;
    if (length >= 16 && memcmp(data, "RAW ", 4) == 0) return ENCODED_RAW;
    if (length >= 52 && memcmp(data + 44, "PVR!", 4) == 0) return ENCODED_PVR;
    return ENCODED_NONE;
}

// A RAW header's size, false when the sides are out of range or the pixels
// are not all there.
static bool RawSize(const GLTexture* texture, int* width, int* height, bool* sixteenBit)
{
    // Width is at offset 4, height at 8, and a value of 1 at 12 means two bytes per pixel. The
    // sixteenBit result is set even when the size is refused; CreateTextureFromData uses it for
    // the format.
    uint32_t w = ReadU32(texture->encoded + 4), h = ReadU32(texture->encoded + 8);
    *sixteenBit = ReadU32(texture->encoded + 12) == 1;
    if (w < 1 || h < 1 || w > (uint32_t)TEXTURE_SIDE_LIMIT || h > (uint32_t)TEXTURE_SIDE_LIMIT) return false;
    // Counted in 64 bits so the product cannot wrap. A 64 x 32 image of 16-bit pixels needs 4096
    // bytes, so with its header encodedLength must be at least 4112.
    uint64_t bytes = (uint64_t)w * h * (*sixteenBit ? 2 : 4);
    if (16 + bytes > (uint64_t)texture->encodedLength) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

static bool PVRSize(const GLTexture* texture, int* width, int* height)
{
    // This header holds the height before the width, the reverse of RAW.
    uint32_t w = ReadU32(texture->encoded + 8), h = ReadU32(texture->encoded + 4);
    if (w < 1 || h < 1 || w > (uint32_t)TEXTURE_SIDE_LIMIT || h > (uint32_t)TEXTURE_SIDE_LIMIT) return false;
    // Four bits per pixel make half a byte each: 64 x 64 needs 2048 bytes after the 52 of the
    // header, 2100 in all.
    if (52 + (uint64_t)w * h / 2 > (uint64_t)texture->encodedLength) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

// Stage memory and binding.

static void ApplyStageSampler();

static void BindDefaultOnActiveStage()
{
    if (g_GPUTextures.defaultTexture == nullptr) return;
    // Must pass false: with true, RealiseTexture would reset the stage, which comes back here with
    // the default still unrealised, and so on without end.
    if (!TextureIsRealised(g_GPUTextures.defaultTexture)) RealiseTexture(g_GPUTextures.defaultTexture, false);
    if (!TextureIsRealised(g_GPUTextures.defaultTexture)) return;
    GL.BindTexture(GL_TEXTURE_2D, g_GPUTextures.defaultTexture->glName);
}

// Before a direct bind of this module: the active stage back to the default
// texture, remembering none, so the next BindTexture of the stage rebinds.
static void ResetActiveStage()
{
    if (!g_GPUDevice.graphicsUp) return;
    // Counts a swap only when a texture was remembered, so repeated resets do not raise the count.
    if (g_GPUTextures.stageTextures[g_GPUTextures.activeStage] != nullptr) g_GPUTextures.swaps++;
    g_GPUTextures.stageTextures[g_GPUTextures.activeStage] = nullptr;
    // Tells a stage emptied by a reset from one where null was bound on purpose. BindTexture skips
    // a repeated null bind only when this is false.
    g_GPUTextures.stageEmptied[g_GPUTextures.activeStage] = true;
    BindDefaultOnActiveStage();
    ApplyStageSampler();
}

void ResetTextureBinding() { ResetActiveStage(); }

// Null means a stage out of range, an emptied stage or one that holds the default texture; the
// caller cannot tell them apart.
GLTexture* BoundTexture(int stage) { return stage >= 0 && stage < TEXTURE_STAGES ? g_GPUTextures.stageTextures[stage] : nullptr; }

void BindTexture(int stage, GLTexture* texture)
{
    if (stage < 0 || stage >= TEXTURE_STAGES) return;
    // The same texture is skipped only while it has a GL name. After FlushTexture the stage still
    // remembers it, so this falls through and the texture is realised again.
    if (g_GPUTextures.stageTextures[stage] == texture) {
        if (texture != nullptr && TextureIsRealised(texture)) return;
        if (texture == nullptr && !g_GPUTextures.stageEmptied[stage] && g_GPUTextures.defaultTexture != nullptr &&
            TextureIsRealised(g_GPUTextures.defaultTexture)) {
            return;
        }
    }
    if (!g_GPUDevice.graphicsUp) return;
    // The stage is switched before anything is realised, because realising resets and binds on
    // whichever stage is active.
    if (stage != g_GPUTextures.activeStage) {
        GL.ActiveTexture(GL_TEXTURE0 + (GLenum)stage);
        g_GPUTextures.activeStage = stage;
    }
    GLuint name;
    if (texture != nullptr) {
        if (!TextureIsRealised(texture)) RealiseTexture(texture, true);
        // A PNG that failed to decode stays unrealised and is tried again.
        name = TextureIsRealised(texture) ? texture->glName : 0;
    } else {
        if (g_GPUTextures.defaultTexture == nullptr) return;
        if (!TextureIsRealised(g_GPUTextures.defaultTexture)) RealiseTexture(g_GPUTextures.defaultTexture, true);
        name = g_GPUTextures.defaultTexture->glName;
    }
    g_GPUTextures.swaps++;
    GL.BindTexture(GL_TEXTURE_2D, name);
    // Set after realising, which clears this entry through ResetActiveStage, and before the
    // sampler step, which reads the texture from it.
    g_GPUTextures.stageTextures[stage] = texture;
    g_GPUTextures.stageEmptied[stage] = false;
    ApplySamplerToBoundTexture();
}

void SetTextureStage(int stage)
{
    if (stage < 0 || stage >= TEXTURE_STAGES || !g_GPUDevice.graphicsUp) return;
    if (stage != g_GPUTextures.activeStage) {
        GL.ActiveTexture(GL_TEXTURE0 + (GLenum)stage);
        g_GPUTextures.activeStage = stage;
    }
    // Sampler settings are kept per stage, so the texture remembered here may need those of this
    // stage. A stage without a remembered texture is left alone.
    if (g_GPUTextures.stageTextures[stage] != nullptr) ApplySamplerToBoundTexture();
}

void ApplySamplerToBoundTexture()
{
    int s = g_GPUTextures.activeStage;
    // An address mode of 1 clamps and any other value repeats; a nonzero filter value means
    // nearest, zero means linear.
    int u = g_GPUApply.samplerAddressU[s], v = g_GPUApply.samplerAddressV[s];
    const GLTexture* texture = g_GPUTextures.stageTextures[s];
    // Non-power-of-two textures on OpenGL ES 2 sample only with clamping.
    if (texture != nullptr && (texture->flags & TEXTURE_NPOT) && !(u == 1 && v == 1)) u = v = 1;
    bool magNearest = g_GPUApply.samplerMagFilter[s] != 0, minNearest = g_GPUApply.samplerMinFilter[s] != 0;
    // Setting a texture's parameters costs the driver a revalidation: only
    // changes are sent.
    uint32_t state = 0x80000000u | (magNearest ? 1u : 0u) | (minNearest ? 2u : 0u) | (u == 1 ? 4u : 0u) |
                     (v == 1 ? 8u : 0u);
    // Bit 31 is set in each state sent, so a stored samplerState of 0 never matches and forces all
    // four calls. Nearest for both filters with clamping both ways gives 0x8000000F.
    GLTexture* bound = g_GPUTextures.stageTextures[s];
    // With no remembered texture, as for the default, there is no record to compare with here and
    // the parameters are sent each time.
    if (bound != nullptr) {
        if (bound->samplerState == state) return;
        bound->samplerState = state;
    }
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magNearest ? GL_NEAREST : GL_LINEAR);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minNearest ? GL_NEAREST : GL_LINEAR);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, u == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, v == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

static void ApplyStageSampler() { ApplySamplerToBoundTexture(); }

// Sizes.

int GetMaxTextureSize() { return g_GPUTextures.display.maxTextureSize; }

void SetMaxTextureSize(int side)
{
    g_GPUTextures.display.maxTextureSize = side;
    Image_SetMaxTextureSide(side);
}

// Rounds up but never past the largest side. With a limit of 4096, 300 gives 512 and 5000 gives
// 4096; with a limit of 3000, 2500 gives 3000, so the result need not be a power of two. A limit
// below 1 is returned as it is.
int NextPowerOfTwoTextureSize(int n)
{
    int most = g_GPUTextures.display.maxTextureSize;
    if (most < 1) return most;
    int size = 1;
    while (size < n) {
        // Doubled in 64 bits, so the test cannot overflow when the limit is near the top of int.
        if ((int64_t)size * 2 > most) return most;
        size *= 2;
    }
    return size;
}

// Texture objects.

static GLTexture* NewRecord(int32_t format)
{
    auto* texture = (GLTexture*)MEMORY_ALLOC(sizeof(GLTexture));
    memset(texture, 0, sizeof *texture);
    texture->format = format;
    // Zeroing is not enough for the names: TEXTURE_NO_NAME is the mark for no object, and
    // DeleteName and TextureIsRealised test for it.
    texture->glName = texture->framebuffer = texture->depthBuffer = texture->stencilBuffer = TEXTURE_NO_NAME;
    // Each record joins the list at its head; TexturesM_FreeAll finds it there, and FreeTexture
    // takes it out.
    texture->next = g_GPUTextures.list;
    g_GPUTextures.list = texture;
    return texture;
}

// Resets the name after deleting, so a second call on the same field does nothing.
static void DeleteName(void (*remove)(GLsizei, const GLuint*), uint32_t* name)
{
    if (*name != TEXTURE_NO_NAME) {
        if (g_GPUDevice.graphicsUp) remove(1, name);
        *name = TEXTURE_NO_NAME;
    }
}

static void DeleteGLObjects(GLTexture* texture)
{
    // With graphics down the names are only forgotten and no GL function is called.
    if (!g_GPUDevice.graphicsUp) {
        texture->glName = texture->framebuffer = texture->depthBuffer = texture->stencilBuffer = TEXTURE_NO_NAME;
        return;
    }
    DeleteName(GL.DeleteTextures, &texture->glName);
    DeleteName(GL.DeleteFramebuffers, &texture->framebuffer);
    DeleteName(GL.DeleteRenderbuffers, &texture->depthBuffer);
    DeleteName(GL.DeleteRenderbuffers, &texture->stencilBuffer);
}

// Keeps the record, its pixels and its encoded bytes, and leaves the stage entries alone. The next
// BindTexture sees a texture without a name and builds it again; a render target loses its
// picture.
void FlushTexture(GLTexture* texture)
{
    if (texture == nullptr) return;
    VertexBatch_ForgetTexture(texture);
    DeleteGLObjects(texture);
}

void FreeTexture(GLTexture* texture)
{
    if (texture == nullptr) return;
    VertexBatch_ForgetTexture(texture);
    DeleteGLObjects(texture);
    // A stage that remembers none holds the default texture.
    GLTexture* remembered = texture == g_GPUTextures.defaultTexture ? nullptr : texture;
    // When the default itself is freed, this marks each stage with a null entry as emptied, so a
    // later bind of null binds the new default instead of returning early.
    for (int stage = 0; stage < TEXTURE_STAGES; stage++) {
        if (g_GPUTextures.stageTextures[stage] != remembered) continue;
        g_GPUTextures.stageTextures[stage] = nullptr;
        g_GPUTextures.stageEmptied[stage] = true;
    }
    // Bytes that are not owned stay with the caller, who must keep them alive as long as the
    // record, since realising after a flush reads them again.
    if (texture->flags & TEXTURE_OWNS_ENCODED) MEMORY_FREE((void*)texture->encoded);
    MEMORY_FREE(texture->pixelStore);
    // Walks the links rather than the records, so the head of the list is unlinked in the same way
    // as a record further down.
    for (GLTexture** link = &g_GPUTextures.list; *link; link = &(*link)->next) {
        if (*link == texture) {
            *link = texture->next;
            break;
        }
    }
    if (texture == g_GPUTextures.defaultTexture) g_GPUTextures.defaultTexture = nullptr;
    MEMORY_FREE(texture);
}

// The power of two that holds a side, or the side itself where that power
// is past the largest side.
static int StoreSide(int side, int most)
{
    // With a largest side of 4096, 300 is stored as 512. With a largest side of 3000, 2500 would
    // need 4096, which is too large, so it stays 2500.
    int size = 1;
    while (size < side) size *= 2;
    return size <= most ? size : side;
}

GLTexture* NewTexture(int width, int height, int levels, uint32_t flags, int32_t format)
{
    bool renderTarget = (flags & NEW_TEXTURE_RENDER_TARGET) != 0;
    // Whole images only: a side the device cannot take is refused, never
    // stored cut down (before start-up the device's size is not known yet).
    int most = g_GPUDevice.graphicsUp && GetMaxTextureSize() < TEXTURE_SIDE_LIMIT ? GetMaxTextureSize() : TEXTURE_SIDE_LIMIT;
    // Refused sides would not fit the packed size either: a side below 1 wraps when it is stored
    // less one.
    if (width < 1 || height < 1 || width > most || height > most) {
        dbg_csol->Output("NewTexture(): refused a %s of %d x %d (the largest side is %d)\n",
                         renderTarget ? "render target" : "texture", width, height, most);
        return nullptr;
    }
    int storeWidth, storeHeight;
    uint32_t levelBits;
    // Only a render target on a device with non-power-of-two support keeps its exact size.
    // Everything else is rounded up, so callers must read the stored size back with TextureWidth
    // and TextureHeight.
    if (renderTarget && g_GPUCaps.npotSupported) {
        storeWidth = width;
        storeHeight = height;
        levelBits = LEVEL_BITS;
    } else {
        storeWidth = StoreSide(width, most);
        storeHeight = StoreSide(height, most);
        // The count is stored less one in six bits: 1 gives 0, while 0 wraps to 63, all bits set,
        // the same as LEVEL_BITS.
        levelBits = (uint32_t)((levels - 1) & 63) << 26;
    }
    GLTexture* texture = NewRecord(format);
    texture->packedSize = PackSize(storeWidth, storeHeight, levelBits);
    ResetActiveStage();
    if (!renderTarget) {
        // An ordinary texture gets memory only. The store is zeroed so that the part beyond a
        // smaller image is transparent, and uploadPixels points to it so that RealiseTexture can
        // send it later.
        texture->pixelStore = (uint32_t*)MEMORY_ALLOC((size_t)storeWidth * storeHeight * 4);
        memset(texture->pixelStore, 0, (size_t)storeWidth * storeHeight * 4);
        texture->uploadPixels = texture->pixelStore;
        return texture;
    }
    if (!IsPowerOfTwo(storeWidth) || !IsPowerOfTwo(storeHeight)) texture->flags |= TEXTURE_NPOT;
    // Before graphics start-up the render target is made at its first use.
    if (!g_GPUDevice.graphicsUp) return texture;
    GL.GenTextures(1, &texture->glName);
    texture->samplerState = 0;
    GL.BindTexture(GL_TEXTURE_2D, texture->glName);
    // Null pixels reserve storage with undefined contents; CreateTexture clears it through the new
    // framebuffer.
    GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, storeWidth, storeHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // An incomplete framebuffer frees the whole record, so the caller gets either a usable render
    // target or null.
    if (!CreateTexture(texture, storeWidth, storeHeight)) {
        FreeTexture(texture);
        return nullptr;
    }
    return texture;
}

GLTexture* CreateTextureFromPixels(const uint32_t* pixels, int width, int height, TextureInfo* info)
{
    GLTexture* texture = NewTexture(width, height, 0, 0, TEXTURE_FORMAT_RGBA8);
    if (texture == nullptr) return nullptr;
    // Reports the sides rounded up, not those of the image: 300 x 200 gives 512 x 256 where the
    // largest side allows it.
    if (info) *info = TextureInfo{NextPowerOfTwoTextureSize(width), NextPowerOfTwoTextureSize(height), 32,
                                  TEXTURE_FORMAT_RGBA8};
    // The texture has no GL name yet, so this only fills the pixel store; the upload waits for
    // RealiseTexture.
    UploadTextureData(texture, width, height, pixels);
    return texture;
}

// Reads no more than the header; decoding waits until the texture is realised. Data that is null,
// unknown or broken still yields a record, of size 1 x 1, so the result does not tell whether the
// image is usable.
GLTexture* CreateTextureFromData(const uint8_t* data, int length, TextureInfo* info, int32_t format, int flags,
                                 bool owned)
{
    GLTexture* texture = NewRecord(format);
    texture->encoded = data;
    texture->encodedLength = data ? length : 0;
    if (owned) texture->flags |= TEXTURE_OWNS_ENCODED;
    // Bit 0 clear asks for full size: LoadTextureFromPNG then passes false as the last argument of
    // PNG_Decode.
    if ((flags & 1) == 0) texture->flags |= TEXTURE_KEEP_FULL_SIZE;
    int width = 1, height = 1;
    bool sixteenBit = false;
    switch (KindOf(texture)) {
    case ENCODED_PNG:
        // PackSize needs sides of at least 1, so a header that cannot be read or is out of range
        // falls back to 1 x 1.
        if (!PNG_GetSize(data, length, &width, &height) || width < 1 || height < 1 || width > TEXTURE_SIDE_LIMIT ||
            height > TEXTURE_SIDE_LIMIT) {
            width = height = 1;
        }
        texture->format = TEXTURE_FORMAT_RGBA8;
        break;
    case ENCODED_RAW:
        if (!RawSize(texture, &width, &height, &sixteenBit)) width = height = 1;
        texture->format = sixteenBit ? TEXTURE_FORMAT_RGBA4 : TEXTURE_FORMAT_RGBA8;
        break;
    case ENCODED_PVR:
        if (!PVRSize(texture, &width, &height)) width = height = 1;
        texture->format = TEXTURE_FORMAT_RGBA8;
        break;
    // Keeps the format passed in, since no header names another.
    case ENCODED_NONE: break;
    }
    texture->packedSize = PackSize(width, height, 0);
    if (info) {
        *info = TextureInfo{width, height, texture->format == TEXTURE_FORMAT_RGBA8 ? 32 : 16, texture->format};
    }
    return texture;
}

// Returns 1 in every case, also when nothing was copied. Only textures with a pixel store take
// pixels; render targets and encoded textures have none and are passed over.
int UploadTextureData(GLTexture* texture, int width, int height, const uint32_t* pixels)
{
    if (width == 0 || height == 0 || texture == nullptr || texture->pixelStore == nullptr || pixels == nullptr) return 1;
    int storeWidth = TextureWidth(texture), storeHeight = TextureHeight(texture);
    // Clears the store when the image does not fill it, so pixels of an earlier, larger image do
    // not remain beside the new one.
    if (storeWidth > width || storeHeight > height) {
        memset(texture->pixelStore, 0, (size_t)storeWidth * storeHeight * 4);
    }
    // An image larger than its store keeps its top-left part, and says so.
    int rows = height < storeHeight ? height : storeHeight;
    int columns = width < storeWidth ? width : storeWidth;
    if (rows < height || columns < width) {
        dbg_csol->Output("UploadTextureData(): a %d x %d image cut to its %d x %d texture\n", width, height,
                         storeWidth, storeHeight);
    }
    for (int row = 0; row < rows; row++) {
        // The two row lengths differ: for a 300 wide image in a 512 wide store, row 2 is read from
        // pixel 600 and written at pixel 1024.
        memcpy(texture->pixelStore + (size_t)row * storeWidth, pixels + (size_t)row * width, (size_t)columns * 4);
    }
    dbg_csol->Output("Check TextureID\n");
    // Without a GL name the pixels simply wait in the store. With one, the whole store is sent,
    // including the cleared part.
    if (TextureIsRealised(texture) && g_GPUDevice.graphicsUp) {
        ResetActiveStage();
        GL.BindTexture(GL_TEXTURE_2D, texture->glName);
        dbg_csol->Output("Check glTexParameterf\n");
        dbg_csol->Output("Check glTexImage2D\n");
        GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, storeWidth, storeHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texture->pixelStore);
    }
    dbg_csol->Output("finished(2)!!\n");
    return 1;
}

uint32_t LoadTextureFromPNG(GLTexture* texture)
{
    int width = 0, height = 0;
    bool allow = (texture->flags & TEXTURE_KEEP_FULL_SIZE) == 0;
    uint8_t* pixels = PNG_Decode(texture->encoded, texture->encodedLength, &width, &height, allow);
    // Leaves before GenTextures, so a failed decode creates no GL object.
    if (pixels == nullptr) {
        dbg_csol->Output("LoadTextureFromPNG :: a PNG error occured");
        return 0;
    }
    ResetActiveStage();
    int fullWidth = width, fullHeight = height;
    PNG_GetSize(texture->encoded, texture->encodedLength, &fullWidth, &fullHeight);
    // The decoded picture may be smaller than the PNG. A 2048 wide file decoded to 1024 gives
    // scale 2, so packedSize records 2048 while GL receives 1024; TextureWidth goes on reporting
    // the full size.
    int scale = fullWidth / width > 1 ? fullWidth / width : 1;
    texture->packedSize = PackSize(width * scale, height * scale, texture->packedSize & LEVEL_BITS);
    GL.GenTextures(1, &texture->glName);
    texture->samplerState = 0;
    GL.BindTexture(GL_TEXTURE_2D, texture->glName);
    GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Freed only after TexImage2D, which has copied the pixels by the time it returns.
    PNG_FreeDecoded();
    texture->format = TEXTURE_FORMAT_RGBA8;
    return texture->glName;
}

// Picks the source in order: encoded bytes, then uploadPixels, else an empty render target. The
// callers here check TextureIsRealised first, because this makes a new GL name without looking at
// the old one. There is no result, so they must test the name again afterwards.
void RealiseTexture(GLTexture* texture, bool resetStage)
{
    if (texture == nullptr || !g_GPUDevice.graphicsUp) return;
    if (resetStage) ResetActiveStage();
    int width = TextureWidth(texture), height = TextureHeight(texture);
    if (texture->encoded != nullptr) {
        bool sixteenBit = false;
        switch (KindOf(texture)) {
        case ENCODED_PNG:
            dbg_csol->Output("Texture #3 %d,%d\n", width, height);
            LoadTextureFromPNG(texture);
            break;
        case ENCODED_RAW:
            // A bad header returns before GenTextures and leaves the texture unrealised.
            if (!RawSize(texture, &width, &height, &sixteenBit)) {
                dbg_csol->Output("FAILED\n");
                return;
            }
            // The size is packed anew from the header, keeping the level bits already there.
            texture->packedSize = PackSize(width, height, texture->packedSize & LEVEL_BITS);
            texture->format = sixteenBit ? TEXTURE_FORMAT_RGBA4 : TEXTURE_FORMAT_RGBA8;
            GL.GenTextures(1, &texture->glName);
            texture->samplerState = 0;
            GL.BindTexture(GL_TEXTURE_2D, texture->glName);
            GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA,
                          sixteenBit ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE, texture->encoded + 16);
            break;
        case ENCODED_PVR:
            if (!PVRSize(texture, &width, &height)) {
                dbg_csol->Output("FAILED\n");
                return;
            }
            texture->packedSize = PackSize(width, height, texture->packedSize & LEVEL_BITS);
            texture->format = TEXTURE_FORMAT_RGBA8;
            GL.GenTextures(1, &texture->glName);
            texture->samplerState = 0;
            GL.BindTexture(GL_TEXTURE_2D, texture->glName);
            // The byte count is half the pixel count, the same sum PVRSize checked against
            // encodedLength, so GL does not read past the data.
            GL.CompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, width, height, 0,
                                    width * height / 2, texture->encoded + 52);
            break;
        case ENCODED_NONE: dbg_csol->Output("FAILED\n"); return;
        }
        // Read back because LoadTextureFromPNG may have changed packedSize; the power-of-two test
        // below uses these values.
        width = TextureWidth(texture);
        height = TextureHeight(texture);
    } else {
        dbg_csol->Output("Texture #1 %d,%d\n", width, height);
        GL.GenTextures(1, &texture->glName);
        texture->samplerState = 0;
        GL.BindTexture(GL_TEXTURE_2D, texture->glName);
        if (texture->uploadPixels != nullptr) {
            dbg_csol->Output("Texture #2 %d,%d\n", width, height);
            GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          texture->uploadPixels);
        } else {
            // A render target, new or flushed, comes back empty.
            GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // If the framebuffer is incomplete the texture keeps its GL name but has no
            // framebuffer, and SetRenderTarget refuses it.
            CreateTexture(texture, width, height);
        }
    }
    // ApplySamplerToBoundTexture forces clamping from this flag, so it has to be set before
    // BindTexture reaches its sampler step.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) texture->flags |= TEXTURE_NPOT;
}

// Hands out pixels in one of three ways: the live pixel store, a pointer into the encoded RAW
// bytes, or a fresh copy of a decoded PNG. Only the copy sets mustFree, and the caller then
// releases it with MEMORY_FREE.
uint32_t* GetTexturePixels(GLTexture* texture, bool* mustFree, int* width, int* height)
{
    *mustFree = false;
    if (texture == nullptr) return nullptr;
    if (texture->encoded == nullptr) {
        *width = TextureWidth(texture);
        *height = TextureHeight(texture);
        // This is the store itself, so writes change what the next upload sends. It is null for a
        // render target, although the size has been filled in.
        return texture->pixelStore;
    }
    bool sixteenBit;
    switch (KindOf(texture)) {
    case ENCODED_PNG: {
        uint8_t* decoded = PNG_Decode(texture->encoded, texture->encodedLength, width, height, false);
        if (decoded == nullptr) return nullptr;
        // Copied because the decoder's own buffer is given up by PNG_FreeDecoded just below.
        auto* copy = (uint32_t*)MEMORY_ALLOC((size_t)*width * *height * 4);
        memcpy(copy, decoded, (size_t)*width * *height * 4);
        PNG_FreeDecoded();
        *mustFree = true;
        return copy;
    }
    case ENCODED_RAW:
        // 16-bit pixels are not widened to 32: they give null, with width and height already set.
        if (!RawSize(texture, width, height, &sixteenBit) || sixteenBit) return nullptr;
        // Points past the header into the encoded data, so it is valid only while those bytes are,
        // and writing through it alters the source image.
        return (uint32_t*)(texture->encoded + 16);
    case ENCODED_PVR: return nullptr;
    case ENCODED_NONE: break;
    }
    dbg_csol->Output("FAILED\n");
    return nullptr;
}

// Sends a rectangle of the pixel store to GL again after the store was changed. Returns 0 only
// when there is no store; a rectangle wholly outside, or a texture not realised yet, gives 1
// without any upload.
int GR_Texture_UpdateSubImage(GLTexture* texture, int x, int y, int w, int h)
{
    if (texture == nullptr || texture->pixelStore == nullptr) return 0;
    if (!TextureIsRealised(texture) || !g_GPUDevice.graphicsUp) return 1;
    // Added in 64 bits, so a large x and w cannot overflow before clipping.
    int64_t right = (int64_t)x + w, bottom = (int64_t)y + h;
    if (right < 0 || bottom < 0) return 1;
    int storeWidth = TextureWidth(texture), storeHeight = TextureHeight(texture);
    int x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    if (x0 > storeWidth - 1 || y0 > storeHeight - 1) return 1;
    // The width is taken from the clipped left edge: x = -10 and w = 30 in a 64 wide store give
    // right = 20, x0 = 0 and cw = 20.
    int cw = (int)((right < storeWidth ? right : storeWidth) - x0);
    int ch = (int)((bottom < storeHeight ? bottom : storeHeight) - y0);
    if (cw <= 0 || ch <= 0) return 1;
    // The rectangle is packed into rows of its own width, because core OpenGL ES 2 has no setting
    // for a source row longer than the uploaded one.
    auto* block = (uint32_t*)MEMORY_ALLOC((size_t)cw * ch * 4);
    for (int row = 0; row < ch; row++) {
        memcpy(block + (size_t)row * cw, texture->pixelStore + (size_t)(y0 + row) * storeWidth + x0, (size_t)cw * 4);
    }
    ResetActiveStage();
    GL.BindTexture(GL_TEXTURE_2D, texture->glName);
    GL.TexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, block);
    // TexSubImage2D has read the block by the time it returns, so it can go at once.
    MEMORY_FREE(block);
    return 1;
}

void CreateDefaultTexture()
{
    // Accepts null, so the first call works too. Freeing the old default also marks the stages
    // that held it as emptied.
    FreeTexture(g_GPUTextures.defaultTexture);
    g_GPUTextures.defaultTexture = nullptr;
    GLTexture* texture = NewTexture(16, 16, 1, 0, TEXTURE_FORMAT_RGBA8);
    uint32_t white[16 * 16];
    for (uint32_t& pixel : white) pixel = 0xFFFFFFFFu;
    UploadTextureData(texture, 16, 16, white);
    // Set only once the texture is filled, so the stage reset inside NewTexture finds no default
    // and binds none. The GL name is made when a stage first falls back to it.
    g_GPUTextures.defaultTexture = texture;
}

void PreloadTexture(GLTexture*) {}
void SetTexturePriority(GLTexture*, int) {}
void SetTextureBlending(bool) {}

// Render targets and the framebuffer stack.

// Binds with the bind site recorded; an invalid name is reported and still
// bound (the GL call then fails).
#define BIND_FRAMEBUFFER(name) BindFramebufferAt((name), __FILE__, __LINE__)

static void BindFramebufferAt(uint32_t framebuffer, const char* file, int line)
{
    g_GPUTextures.framebuffers.bindFile = file;
    g_GPUTextures.framebuffers.bindLine = line;
    if (framebuffer == TEXTURE_NO_NAME) dbg_csol->Output("File: %s\n, Line: %d\n\n", file, line);
    GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// Does not touch the stack: current and the level keep their old framebuffer.
// SetCurrentFramebuffer is the call that records the change.
void BindFramebuffer(uint32_t framebuffer) { BIND_FRAMEBUFFER(framebuffer); }

// Builds the framebuffer around a texture that already has its GL name and storage; NewTexture and
// RealiseTexture both call TexImage2D first. It binds the texture directly, so the active stage
// must have been reset before.
bool CreateTexture(GLTexture* texture, int width, int height)
{
    GL.BindTexture(GL_TEXTURE_2D, texture->glName);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The parameters above bypassed the cache, so 0 makes the next bind send the sampler settings
    // in full.
    texture->samplerState = 0;
    GL.GenFramebuffers(1, &texture->framebuffer);
    BIND_FRAMEBUFFER(texture->framebuffer);
    GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glName, 0);
    GL.GenRenderbuffers(1, &texture->depthBuffer);
    GL.BindRenderbuffer(GL_RENDERBUFFER, texture->depthBuffer);
    // One renderbuffer serves as both depth and stencil. stencilBuffer stays at TEXTURE_NO_NAME,
    // so the shared buffer is deleted once, as depthBuffer.
    if (g_GPUCaps.packedDepthStencilSupported) {
        GL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        GL.BindRenderbuffer(GL_RENDERBUFFER, 0);
        GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, texture->depthBuffer);
        GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, texture->depthBuffer);
    } else {
        GL.RenderbufferStorage(GL_RENDERBUFFER, g_GPUCaps.depth24Supported ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16,
                               width, height);
        GL.BindRenderbuffer(GL_RENDERBUFFER, 0);
        GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, texture->depthBuffer);
        // Without 8-bit stencil support the target has depth only, and stencilBuffer keeps
        // TEXTURE_NO_NAME.
        if (g_GPUCaps.stencil8Supported) {
            GL.GenRenderbuffers(1, &texture->stencilBuffer);
            dbg_csol->Output("StencilID: %d\n", (int)texture->stencilBuffer);
            GL.BindRenderbuffer(GL_RENDERBUFFER, texture->stencilBuffer);
            GL.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
            GL.BindRenderbuffer(GL_RENDERBUFFER, 0);
            GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       texture->stencilBuffer);
        }
    }
    GLenum status = GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
    bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // New storage has undefined contents and needs a clear. Clear is limited by the scissor
        // box, so that is first opened to the whole texture.
        GL.Viewport(0, 0, width, height);
        GL.Scissor(0, 0, width, height);
        GL.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        GL.ClearDepthf(1.0f);
        GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Puts back the device's rectangle, which serves for both viewport and scissor.
        GL.Viewport(g_GPUDevice.glViewport[0], g_GPUDevice.glViewport[1], g_GPUDevice.glViewport[2], g_GPUDevice.glViewport[3]);
        GL.Scissor(g_GPUDevice.glViewport[0], g_GPUDevice.glViewport[1], g_GPUDevice.glViewport[2], g_GPUDevice.glViewport[3]);
    } else {
        dbg_csol->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    }
    // Returns to the framebuffer that was in use, so making a render target in the middle of a
    // frame does not redirect later drawing.
    BIND_FRAMEBUFFER(g_GPUTextures.framebuffers.current);
    // An incomplete framebuffer is not used: drawing into it would go nowhere.
    if (!complete) {
        // Only the framebuffer and its buffers go; the texture's GL name is left for the caller to
        // keep or free.
        DeleteName(GL.DeleteFramebuffers, &texture->framebuffer);
        DeleteName(GL.DeleteRenderbuffers, &texture->depthBuffer);
        DeleteName(GL.DeleteRenderbuffers, &texture->stencilBuffer);
    }
    return complete;
}

static void InitialiseStack()
{
    g_GPUTextures.framebuffers.level = 0;
    memset(&g_GPUTextures.framebuffers.levels[0], 0, sizeof g_GPUTextures.framebuffers.levels[0]);
    // Level 0 keeps the screen the renderer set: popping back to it must
    // not bind framebuffer 0, which is no screen here.
    g_GPUTextures.framebuffers.levels[0].framebuffer = g_GPUTextures.framebuffers.current;
    // With a count of 1, SetRenderTarget accepts index 0 only.
    g_GPUTextures.display.renderTargetCount = 1;
    g_GPUTextures.framebuffers.initialised = 1;
}

// Takes the extra colour attachments of the current level off its framebuffer.
static void DetachExtras()
{
    FramebufferLevel& level = g_GPUTextures.framebuffers.levels[g_GPUTextures.framebuffers.level];
    // Starts at 1, because attachment 0 is the render target's own texture, and stops at the four
    // slots a level holds.
    for (int i = 1; i < g_GPUTextures.display.renderTargetCount && i < 4; i++) {
        if (level.attachments[i] == 0) continue;
        // Acts on the framebuffer bound now, so callers detach before they bind another one or
        // change the level.
        GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + (GLenum)i, GL_TEXTURE_2D, 0, 0);
        level.attachments[i] = 0;
    }
}

bool PushFramebuffer()
{
    FramebufferStack& stack = g_GPUTextures.framebuffers;
    if (!stack.initialised) {
        InitialiseStack();
    } else if (stack.level >= FRAMEBUFFER_LEVELS - 1) {
        // A full stack leaves the level as it was, so the caller must not pop for this push.
        return false;
    }
    stack.level++;
    // The new level starts as a copy, extra attachments included, so drawing goes on into the same
    // framebuffer until SetRenderTarget changes it. No GL call is needed.
    stack.levels[stack.level] = stack.levels[stack.level - 1];
    return true;
}

bool PopFramebuffer()
{
    // Queued drawing belongs to the framebuffer being left, so it is flushed while that one is
    // still bound.
    VertexBatch_Flush();
    FramebufferStack& stack = g_GPUTextures.framebuffers;
    if (!stack.initialised) {
        InitialiseStack();
        return false;
    }
    if (stack.level == 0) return false;
    // Done before the bind and before the level drops, since DetachExtras works on the bound
    // framebuffer and the current level.
    if (g_GPUTextures.display.renderTargetCount > 1) DetachExtras();
    uint32_t below = stack.levels[stack.level - 1].framebuffer;
    BIND_FRAMEBUFFER(below);
    stack.current = below;
    stack.level--;
    // SetRenderTarget makes this -1. It returns to 1 only at level 0, as a lower level above that
    // may still draw into a texture.
    if (stack.level == 0) g_GPUApply.yFlipSign = 1;
    return true;
}

bool SetRenderTarget(int index, GLTexture* texture)
{
    VertexBatch_Flush();
    if (index < 0 || index >= g_GPUTextures.display.renderTargetCount || texture == nullptr || !g_GPUDevice.graphicsUp) return false;
    // A flushed or not yet made target gets its texture and framebuffer here, before either is
    // used below.
    if (!TextureIsRealised(texture)) RealiseTexture(texture, true);
    FramebufferStack& stack = g_GPUTextures.framebuffers;
    FramebufferLevel& level = stack.levels[stack.level];
    if (index >= 1) {
        // An extra target is attached to the framebuffer of the current level, so index 0 must
        // have been set to a texture first; the screen and framebuffer 0 take none.
        if (level.framebuffer == 0 || level.framebuffer == stack.screen || index > 3) return false;
        GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + (GLenum)index, GL_TEXTURE_2D,
                                texture->glName, 0);
        // Recorded so that DetachExtras knows which slots to clear later.
        level.attachments[index] = texture->glName;
        return true;
    }
    // A texture without a usable framebuffer is refused: binding it would
    // leave drawing going nowhere.
    if (texture->framebuffer == 0 || texture->framebuffer == TEXTURE_NO_NAME) return false;
    // Takes the extras off the old framebuffer while it is still bound and the level still lists
    // them.
    DetachExtras();
    BIND_FRAMEBUFFER(texture->framebuffer);
    // The two change together: CreateTexture rebinds current when it is done, and PopFramebuffer
    // reads the name from the level.
    level.framebuffer = stack.current = texture->framebuffer;
    g_GPUApply.yFlipSign = -1;
    return true;
}

bool FramebufferInStack(uint32_t framebuffer)
{
    const FramebufferStack& stack = g_GPUTextures.framebuffers;
    if (framebuffer == TEXTURE_NO_NAME || framebuffer == 0 || !stack.initialised) return false;
    // Starts at 1, because level 0 is the screen and not a pushed target.
    for (int level = 1; level <= stack.level; level++) {
        if (stack.levels[level].framebuffer == framebuffer) return true;
    }
    return false;
}

void SetCurrentFramebuffer(uint32_t framebuffer)
{
    FramebufferStack& stack = g_GPUTextures.framebuffers;
    FramebufferLevel& level = stack.levels[stack.level];
    if (level.framebuffer != 0 && g_GPUTextures.display.renderTargetCount > 1) DetachExtras();
    BIND_FRAMEBUFFER(framebuffer);
    level.framebuffer = stack.current = framebuffer;
    // At level 0 the framebuffer is the screen. SetRenderTarget compares with this name to refuse
    // extra attachments there.
    if (stack.level == 0) stack.screen = framebuffer;
}

void TexturesM_Init()
{
    // The stage kept here is the one GL has active.
    if (GL.ActiveTexture != nullptr) GL.ActiveTexture(GL_TEXTURE0);
    g_GPUTextures.activeStage = 0;
    g_GPUTextures.framebuffers.bindFile = nullptr;
    g_GPUTextures.framebuffers.bindLine = 0;
    memset(g_GPUTextures.framebuffers.levels, 0, sizeof g_GPUTextures.framebuffers.levels);
}

// FreeTexture unlinks the record it frees, so the head of the list moves on each round and the
// loop ends when the list is empty; the default texture goes with the rest.
void TexturesM_FreeAll()
{
    while (g_GPUTextures.list) FreeTexture(g_GPUTextures.list);
}
