// Device capabilities and display queries: see the header.
#include "gpu/GraphicsCaps.h"

#include <cstring>

#include "core/CDS_Map.h"
#include "core/Console.h"
#include "core/MemoryManager.h"
#include "gpu/GLFunctions.h"
#include "gpu/TexturesM.h"

// Probes the GL context at start-up and keeps the answers in g_GPUCaps, so that drawing code can
// test a flag instead of asking GL. GR_Caps reads GL's strings, has ParseVersion turn the version
// text into numbers, and derives the support flags from those numbers and the extension list.
// GR_GetDeviceInfo asks GL afresh and leaves that record alone. The display queries answer from
// the back-buffer size the host stored, or with fixed values.
BackBufferSize g_GPUBackBuffer;

GraphicsCapsState g_GPUCaps;

static const char* GLText(GLenum name) { return (const char*)GL.GetString(name); }

// The length counts the terminating zero, so the copy carries it too. The caller owns the block
// and releases it with MEMORY_FREE.
static char* CopyText(const char* text)
{
    size_t length = strlen(text) + 1;
    char* copy = (char*)MEMORY_ALLOC(length);
    memcpy(copy, text, length);
    return copy;
}

// Clearing the pointer keeps a later GR_Caps, which frees the old text first, from releasing the
// same block twice.
void GR_Caps_Free()
{
    MEMORY_FREE(g_GPUCaps.glslVersion);
    g_GPUCaps.glslVersion = nullptr;
}

// The version from the GL_VERSION text. ES 3 contexts (Mesa answers a 2.0
// request with one) offer all of ES 2 and count as at least 2.0.
static void ParseVersion(const char* version)
{
    // A text that matches none of the three patterns leaves the version numbers as they were, 1.0
    // by default.
    if (strstr(version, "OpenGL ES-CM 1.1")) {
        g_GPUCaps.glMajorVersion = 1;
        g_GPUCaps.glMinorVersion = 1;
    }
    if (strstr(version, "OpenGL ES 2.0")) {
        g_GPUCaps.glMajorVersion = 2;
        g_GPUCaps.glMinorVersion = 0;
    }
    if (const char* three = strstr(version, "OpenGL ES 3.")) {
        g_GPUCaps.glMajorVersion = 3;
        // The pattern is 12 characters long, so three[12] is the first one behind the point:
        // "OpenGL ES 3.2" gives 2. Anything but a digit, the end of the text included, gives 0.
        g_GPUCaps.glMinorVersion = three[12] >= '0' && three[12] <= '9' ? three[12] - '0' : 0;
    }
}

void GR_Caps()
{
    const char* version = GLText(GL_VERSION);
    if (version == nullptr) version = "";
    dbg_csol->Output("OpenGL: version string %s\n", version);
    MEMORY_FREE(g_GPUCaps.glslVersion);
    g_GPUCaps.glslVersion = nullptr;
    const char* vendor = GLText(GL_VENDOR);
    dbg_csol->Output("OpenGL: vendor string %s\n", vendor ? vendor : "");
    GLint maxSize = 0;
    GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    SetMaxTextureSize(maxSize);
    if (const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION)) {
        // The string belongs to GL, so the record keeps a copy of its own that GR_Caps_Free can
        // release.
        g_GPUCaps.glslVersion = CopyText(glsl);
        dbg_csol->Output("OpenGL GLSL: version string %s\n", glsl);
    } else {
        dbg_csol->Output("Error finding GLSL version, using 0\n");
        g_GPUCaps.glslVersion = CopyText("0");
    }
    ParseVersion(version);
    // ES 2.0 and 3.0 have minor number 0 and pass by their major number. An unrecognised version,
    // still at 1.0, ends the probe here.
    bool atLeast11 = g_GPUCaps.glMajorVersion > 1 || g_GPUCaps.glMinorVersion >= 1;
    if (!atLeast11) return;
    g_GPUCaps.vboSupported = 1;
    dbg_csol->Output("OpenGL: VBOs supported\n");
    if (g_GPUCaps.glMajorVersion >= 2) {
        g_GPUCaps.npotSupported = 1;
        dbg_csol->Output("OpenGL: Non-power-of-two textures supported\n");
    }
    const char* extensions = GLText(GL_EXTENSIONS);
    if (extensions && strstr(extensions, "GL_OES_depth24")) {
        g_GPUCaps.depth24Supported = 1;
        dbg_csol->Output("OpenGL: 24bit depth supported\n");
    }
    if (extensions && strstr(extensions, "GL_OES_packed_depth_stencil")) {
        g_GPUCaps.packedDepthStencilSupported = 1;
        dbg_csol->Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    // From ES 2 on the version alone is enough; only an older context needs the extension.
    if ((extensions && strstr(extensions, "GL_OES_stencil8")) || g_GPUCaps.glMajorVersion >= 2) {
        g_GPUCaps.stencil8Supported = 1;
        dbg_csol->Output("OpenGL: seperate 8bit stencil supported\n");
    }
}

void GR_GetDeviceInfo(CDS_Map* map)
{
    if (map == nullptr) return;
    static const struct {
        const char* key;
        GLenum name;
    } TEXTS[] = {{"GL_VERSION", GL_VERSION},
                 {"GL_VENDOR", GL_VENDOR},
                 {"GL_RENDERER", GL_RENDERER},
                 {"GL_EXTENSIONS", GL_EXTENSIONS},
                 {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION}};
    for (const auto& text : TEXTS) {
        const char* value = GLText(text.name);
        map->AddNamed(text.key, 0.0, value ? value : "");
    }
    // The value reported if GL writes no answer.
    GLint maxSize = 1024;
    GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    map->AddNamed("GL_MAX_TEXTURE_SIZE", maxSize, nullptr);
}

void GR_Display_SetBackBufferSize(int width, int height)
{
    g_GPUBackBuffer.width = width;
    g_GPUBackBuffer.height = height;
}

int GR_Display_GetWidth() { return g_GPUBackBuffer.width; }
int GR_Display_GetHeight() { return g_GPUBackBuffer.height; }
int GR_Display_GetFrequency() { return 60; }
// Passes the check in GR_D3D_Init, which accepts 16 or 32.
int GR_Display_GetColourDepth() { return 32; }
void GR_Display_SetVSync(int flag) {}
void GR_Display_SetAA(int level) {}
int GR_Display_TestAll(int w, int h, int frequency, int depth) { return 1; }
int GR_Display_SetAll(int w, int h, int frequency, int depth) { return 1; }
int GR_Display_SetSize(int w, int h) { return 1; }
int GR_Display_SetFrequency(int frequency) { return 1; }
int GR_Display_SetColourDepth(int depth) { return 1; }
int GR_Display_MouseGetX() { return 0; }
int GR_Display_MouseGetY() { return 0; }
void GR_Display_MouseSet(int x, int y) {}
