// OpenGL ES textures and render targets. A GLTexture keeps what it needs to
// make its GL texture (a pixel store or encoded PNG/RAW/PVR data) and gets the
// GL object only when first bound; FlushTexture drops the GL objects and the
// next use makes them again. Render targets (a texture with its framebuffer
// and depth/stencil renderbuffers) are made at once. The eight texture stages
// remember what they hold so a stage is bound only when it changes; the
// framebuffer stack (100 levels, level 0 the screen) switches drawing between
// the screen and render targets and keeps the Y-flip sign. Before graphics
// start-up (g_GPUDevice.graphicsUp 0) no GL call is made: textures are kept and
// realised later. Main thread only, with the GL context current.
#pragma once

#include <cstdint>

const int32_t TEXTURE_FORMAT_RGBA8 = 6;
const int32_t TEXTURE_FORMAT_RGBA4 = 11;

const uint32_t TEXTURE_KEEP_FULL_SIZE = 2;
const uint32_t TEXTURE_NPOT = 4;
// The encoded data belongs to the texture and is freed with it.
const uint32_t TEXTURE_OWNS_ENCODED = 0x100;

const uint32_t TEXTURE_NO_NAME = 0xFFFFFFFFu;

// NewTexture flags.
const uint32_t NEW_TEXTURE_RENDER_TARGET = 2;
const uint32_t NEW_TEXTURE_EXTENDED = 8;

struct GLTexture {
    int32_t format;
    uint32_t packedSize;  // width - 1 (bits 0-12), height - 1 (13-25), levels - 1 (26-31)
    uint32_t flags;
    uint32_t glName;       // TEXTURE_NO_NAME until realised
    uint32_t framebuffer;  // TEXTURE_NO_NAME: none
    uint32_t depthBuffer;
    uint32_t stencilBuffer;
    uint32_t samplerState;  // filters and wrapping last set on glName; 0 unknown
    uint32_t* pixelStore;  // owned, store width x store height pixels
    uint32_t* uploadPixels;
    const uint8_t* encoded;
    int32_t encodedLength;
    GLTexture* next;
};

struct TextureInfo {
    int32_t width, height, bitsPerPixel, format;
};

// Window size, the device's largest texture side and the render-target count.
struct DisplayRecord {
    int32_t width = 0, height = 0;
    int32_t initialWidth = 0, initialHeight = 0;
    int32_t windowValue = 0;
    int32_t maxTextureSize = 2048;  // 2048 until the device reports its own
    int32_t renderTargetCount = 1;

    bool operator==(const DisplayRecord&) const = default;
};

const int FRAMEBUFFER_LEVELS = 100;

struct FramebufferLevel {
    uint32_t framebuffer;
    uint32_t attachments[4];  // textures on colour attachments 1-3 (slot 0 unused)

    bool operator==(const FramebufferLevel&) const = default;
};

struct FramebufferStack {
    uint8_t initialised = 0;
    int32_t level = 0;
    FramebufferLevel levels[FRAMEBUFFER_LEVELS] = {};
    uint32_t current = 0;
    uint32_t screen = 0;  // the renderer's screen framebuffer, set at level 0
    const char* bindFile = nullptr;
    int32_t bindLine = 0;

    bool operator==(const FramebufferStack&) const = default;
};

const int TEXTURE_STAGES = 8;

// The textures, the stages' bindings and the framebuffer stack, held by
// g_GPUTextures.
struct TexturesState {
    DisplayRecord display;
    FramebufferStack framebuffers;
    // Head of the list of every texture, newest first.
    GLTexture* list = nullptr;
    GLTexture* defaultTexture = nullptr;
    // One count per real glBindTexture, read by the debug overlay.
    int32_t swaps = 0;
    GLTexture* stageTextures[TEXTURE_STAGES] = {};
    // A stage whose texture was deleted while bound, or that a direct bind
    // changed behind its back, may not hold the default texture in GL though
    // it remembers none: the next bind of none must bind.
    bool stageEmptied[TEXTURE_STAGES] = {true, true, true, true, true, true, true, true};
    int activeStage = 0;

    bool operator==(const TexturesState&) const = default;
};
extern TexturesState g_GPUTextures;  // this module's part of the gpu state, reset by GPU_ResetState
// The textures, the display record and the framebuffer stack.
TexturesState& TexturesM_State();

int TextureWidth(const GLTexture* texture);
int TextureHeight(const GLTexture* texture);
bool TextureIsRealised(const GLTexture* texture);

// A texture of width x height (the store power-of-two sized unless it is a
// render target on a device with non-power-of-two support). A side below 1
// or above 8192, or a render target above the device's largest side, is
// refused with a console line: null. A render target whose framebuffer is
// incomplete is reported, freed and null.
GLTexture* NewTexture(int width, int height, int levels, uint32_t flags, int32_t format);
// 32-bit RGBA pixels, rows top first, copied into a new texture's store.
GLTexture* CreateTextureFromPixels(const uint32_t* pixels, int width, int height, TextureInfo* info);
// Encoded image data (PNG, RAW or PVR) kept for realisation; owned says the
// texture frees it. Flags bit 0 set lets a PNG be halved at decode.
GLTexture* CreateTextureFromData(const uint8_t* data, int length, TextureInfo* info, int32_t format, int flags,
                                 bool owned);
// Copies the pixels into the store (rows clipped to it), padding cleared,
// and uploads the store when realised. 1.
int UploadTextureData(GLTexture* texture, int width, int height, const uint32_t* pixels);
void RealiseTexture(GLTexture* texture, bool resetStage);
uint32_t LoadTextureFromPNG(GLTexture* texture);
// The texture's pixels in memory, rows of *width pixels, *height rows
// (decoded if needed, then *mustFree is set and the caller frees them with
// MEMORY_FREE); null when there are none.
uint32_t* GetTexturePixels(GLTexture* texture, bool* mustFree, int* width, int* height);
int GR_Texture_UpdateSubImage(GLTexture* texture, int x, int y, int w, int h);
void FlushTexture(GLTexture* texture);
void FreeTexture(GLTexture* texture);
void CreateDefaultTexture();
void ResetTextureBinding();
int NextPowerOfTwoTextureSize(int n);
int GetMaxTextureSize();
// The device's largest texture side, also handed to the image decoders.
void SetMaxTextureSize(int side);
void PreloadTexture(GLTexture* texture);
void SetTexturePriority(GLTexture* texture, int priority);
void SetTextureBlending(bool on);

void BindTexture(int stage, GLTexture* texture);
void SetTextureStage(int stage);
void ApplySamplerToBoundTexture();
// The texture a stage remembers (null: the default or none).
GLTexture* BoundTexture(int stage);

// Render-target objects of a realised texture; false when the framebuffer is
// incomplete (reported; the objects are deleted again).
bool CreateTexture(GLTexture* texture, int width, int height);
bool PushFramebuffer();
bool PopFramebuffer();
bool SetRenderTarget(int index, GLTexture* texture);
void SetCurrentFramebuffer(uint32_t framebuffer);
// Whether a level above the screen's draws into this framebuffer, now or
// once the levels above it are popped.
bool FramebufferInStack(uint32_t framebuffer);
void BindFramebuffer(uint32_t framebuffer);
// With the context current: stage 0 active.
void TexturesM_Init();
// Frees every texture (the subsystem's reset).
void TexturesM_FreeAll();
