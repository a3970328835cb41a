// The splash: see the header.
#include "host/Splash.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/TexturesM.h"
#include "host/Screen.h"
#include "image/PNG.h"

// Loads a PNG and draws it as one textured quad stretched over the whole screen. Splash_Load only
// reads the file; the shader program and the texture are made at the first Splash_Draw, which
// therefore needs a current GL context. Later draws reuse both. Splash_Free releases the file data
// and the texture but keeps the program, so a splash loaded afterwards does not link it again.
static const char SPLASH_FILE[] = "splash.png";

static const char VERTEX_SHADER[] =
    "attribute vec4 i_vPosition;\n"
    "attribute vec2 i_vTexcoord;\n"
    "varying vec2 o_vTexcoord;\n"
    "void main() { gl_Position = i_vPosition; o_vTexcoord = i_vTexcoord; }\n";
static const char FRAGMENT_SHADER[] =
    "precision mediump float;\n"
    "varying vec2 o_vTexcoord;\n"
    "uniform sampler2D s_TexSampler;\n"
    "void main() { gl_FragColor = texture2D(s_TexSampler, o_vTexcoord); }\n";

// The undecoded file, owned here. It also marks the splash as loaded, and Splash_Draw does nothing
// while it is null.
static void* g_data;
static int g_length;
static GLuint g_program, g_texture;
// Set by MakeTexture and used as the far texture coordinates, so that the unused part of the
// texture is not drawn.
static float g_u, g_v;  // the image's share of its texture

bool Splash_Load()
{
    // Releases an earlier splash first; otherwise its data would be lost and its texture would be
    // drawn in place of the new image.
    Splash_Free();
    g_data = LoadSave_ReadBundleFile(SPLASH_FILE, &g_length);
    return g_data != nullptr;
}

bool Splash_IsLoaded() { return g_data != nullptr; }

static GLuint MakeProgram()
{
    const char* sources[2] = {VERTEX_SHADER, FRAGMENT_SHADER};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint program = GL.CreateProgram();
    for (int i = 0; i < 2; i++) {
        GLuint shader = GL.CreateShader(kinds[i]);
        GL.ShaderSource(shader, 1, &sources[i], nullptr);
        GL.CompileShader(shader);
        GL.AttachShader(program, shader);
        // An attached shader is only marked for deletion and lives on until the program goes, so
        // no shader names need keeping.
        GL.DeleteShader(shader);
    }
    // Attribute locations take effect at linking, so they are bound before it. Splash_Draw relies
    // on 0 for the position and 1 for the texture coordinates.
    GL.BindAttribLocation(program, 0, "i_vPosition");
    GL.BindAttribLocation(program, 1, "i_vTexcoord");
    GL.LinkProgram(program);
    GLint linked = 0;
    GL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // A shader that failed to compile also shows up here, as the link then fails. Returning 0
    // leaves g_program unset, so the next draw tries again.
    if (!linked) {
        char log[512] = {};
        GL.GetProgramInfoLog(program, sizeof log, nullptr, log);
        dbg_csol->Output("Error linking program:\n%s\n", log);
        GL.DeleteProgram(program);
        return 0;
    }
    return program;
}

// The decoded image in the top-left corner of a power-of-two texture.
static bool MakeTexture()
{
    int width, height;
    uint8_t* pixels = PNG_Decode(g_data, g_length, &width, &height, true);
    if (pixels == nullptr) return false;
    int textureWidth = NextPowerOfTwoTextureSize(width), textureHeight = NextPowerOfTwoTextureSize(height);
    // Catches an image for which no large enough texture size was given. The decoded pixels are
    // released on this path too.
    if (textureWidth < width || textureHeight < height) {
        PNG_FreeDecoded();
        return false;
    }
    GL.GenTextures(1, &g_texture);
    GL.BindTexture(GL_TEXTURE_2D, g_texture);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Allocates the full texture without data; the image then fills only its top-left part.
    GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The rows of pixels follow one another without padding.
    GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    PNG_FreeDecoded();
    // An image of 640 x 480 in a texture of 1024 x 512 gives 0.625 and 0.9375.
    g_u = (float)width / (float)textureWidth;
    g_v = (float)height / (float)textureHeight;
    return true;
}

void Splash_Draw()
{
    if (g_data == nullptr) return;
    GL.Viewport(0, 0, Display_Width, Display_Height);
    // The box is widened before the clear because a scissor test left on would limit it. If the
    // program or texture cannot be made, the screen is left black.
    GL.Scissor(0, 0, Display_Width, Display_Height);
    GL.ClearColor(0, 0, 0, 1);
    GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (g_program == 0) g_program = MakeProgram();
    if (g_program == 0) return;
    if (g_texture == 0 && !MakeTexture()) return;
    // Each corner is x, y, u, v, in the order top left, top right, bottom left, bottom right. The
    // first image row is at v 0, so the top corners take 0 and the picture stands upright.
    const float strip[16] = {-1, 1, 0, 0, 1, 1, g_u, 0, -1, -1, 0, g_v, 1, -1, g_u, g_v};
    GL.Disable(GL_BLEND);
    GL.Disable(GL_DEPTH_TEST);
    GL.Disable(GL_SCISSOR_TEST);
    GL.UseProgram(g_program);
    GL.ActiveTexture(GL_TEXTURE0);
    GL.BindTexture(GL_TEXTURE_2D, g_texture);
    GL.Uniform1i(GL.GetUniformLocation(g_program, "s_TexSampler"), 0);
    // The vertices come straight from memory. With a buffer bound, GL would read the pointers
    // below as offsets into it.
    GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    GL.EnableVertexAttribArray(0);
    GL.EnableVertexAttribArray(1);
    GL.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), strip);
    GL.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), strip + 2);
    GL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GL.DisableVertexAttribArray(0);
    GL.DisableVertexAttribArray(1);
    GL.UseProgram(0);
    GL.BindTexture(GL_TEXTURE_2D, 0);
}

void Splash_Free()
{
    // Returning early keeps the log quiet when there is nothing to free, as on a first
    // Splash_Load.
    if (g_data == nullptr && g_texture == 0) return;
    dbg_csol->Output("FreeSplash\n");
    if (g_texture != 0) GL.DeleteTextures(1, &g_texture);
    g_texture = 0;
    MemoryManager_Free(g_data);
    g_data = nullptr;
    g_length = 0;
    dbg_csol->Output("FreeSplash - finished\n");
}
