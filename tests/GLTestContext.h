// OpenGL ES 2 for tests: one EGL surfaceless context per test program (Mesa's
// software driver: no display, no GPU), drawing into the framebuffer object
// that plays the screen; pixel read-back; a recorder that wraps the GL
// function table to log every call; a flat-colour triangle drawer.
//
//   ASSERT_TRUE(GLTest_StartGraphics(64, 64));  // context + GR_D3D_Init
//   GLCallRecorder calls;                        // logs until destroyed
//   ... EXPECT_EQ(calls.Count("Enable"), 1);
//   EXPECT_EQ(GLTest_ScreenPixel(3, 4), 0xFF0000FFu);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/MemoryManager.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Surface.h"
#include "gpu/GLFunctions.h"
#include "gpu/GPU.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ReadBack.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "host/HeadlessGL.h"
#include "host/Runner_Reset.h"

// The context with the screen framebuffer of width x height made, bound and
// reported as the display size. The context lives until the program ends.
inline bool GLTest_Context(int width = 64, int height = 64) { return HeadlessGL_Create(width, height); }

// The context, then the graphics device from program-load state through
// GR_D3D_Init, as start-up brings it up (screen = display size).
inline bool GLTest_StartGraphics(int width = 64, int height = 64, uint32_t infoFlags = 0)
{
    if (!GLTest_Context(width, height)) return false;
    GPU_ResetState();
    TexturesM_Init();
    SetCurrentFramebuffer(HeadlessGL_ScreenFramebuffer());
    return GR_D3D_Init(nullptr, width, height, infoFlags) == 1;
}

// A test of the drawing path: graphics up, the batch empty, the draw state
// at its defaults, nearest sampling and the screen cleared to the colour.
inline bool GLTest_StartDrawing(int width, int height, uint32_t clear)
{
    if (!GLTest_StartGraphics(width, height)) return false;
    VertexBatch_Reset();
    GR_Draw_Reset();
    GR_SetTextureInterpolation(0);
    GR_Clear(clear, 0, 1, 1.0f);
    return true;
}

// The end of such a test: the batch drawn, every subsystem reset, the screen
// bound.
inline void GLTest_EndDrawing()
{
    VertexBatch_Flush();
    Runner_ResetAll();
    HeadlessGL_BindScreen();
}

// A width x height texture whose pixel colour words colourAt(x, y) gives.
template <class F>
int GLTest_Texture(int width, int height, F colourAt)
{
    std::vector<uint32_t> pixels((size_t)(width * height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) pixels[(size_t)(y * width + x)] = colourAt(x, y);
    }
    return GR_Texture_CreateFromPixels(width, height, (const uint8_t*)pixels.data(), width * height * 4);
}

// A linked program of the two sources with "position" at attribute 0 and
// the second attribute (if named) at 1.
inline GLuint GLTest_Program(const char* vertex, const char* fragment, const char* second)
{
    GLuint shaders[2] = {GL.CreateShader(GL_VERTEX_SHADER), GL.CreateShader(GL_FRAGMENT_SHADER)};
    GL.ShaderSource(shaders[0], 1, &vertex, nullptr);
    GL.ShaderSource(shaders[1], 1, &fragment, nullptr);
    GLuint program = GL.CreateProgram();
    for (GLuint shader : shaders) {
        GL.CompileShader(shader);
        GL.AttachShader(program, shader);
    }
    GL.BindAttribLocation(program, 0, "position");
    if (second) GL.BindAttribLocation(program, 1, second);
    GL.LinkProgram(program);
    return program;
}

// Draws a texture bound on stage 0 through the texture module over the
// rectangle (x, y, w, h) of world positions with texture coordinates (u0, v0)
// to (u1, v1), writing the texel colours unblended, sampled at the nearest
// texel.
inline void GLTest_DrawTexture(GLTexture* texture, float x, float y, float w, float h, float u0 = 0.0f,
                               float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
{
    static GLuint program;
    static GLint matrixAt, samplerAt;
    if (program == 0) {
        const char* vertex =
            "attribute vec3 position; attribute vec2 uv; uniform mat4 matrix; varying vec2 coord;\n"
            "void main() { coord = uv; gl_Position = matrix * vec4(position, 1.0); }\n";
        const char* fragment =
            "precision mediump float; uniform sampler2D image; varying vec2 coord;\n"
            "void main() { gl_FragColor = texture2D(image, coord); }\n";
        program = GLTest_Program(vertex, fragment, "uv");
        matrixAt = GL.GetUniformLocation(program, "matrix");
        samplerAt = GL.GetUniformLocation(program, "image");
    }
    for (int stage = 0; stage < 8; stage++) {
        GR_Apply().samplerMagFilter[stage] = GR_Apply().samplerMinFilter[stage] = 1;
        GR_Apply().samplerAddressU[stage] = GR_Apply().samplerAddressV[stage] = 1;
    }
    BindTexture(0, texture);
    ApplySamplerToBoundTexture();
    const float corners[6][5] = {{x, y, 0, u0, v0},         {x + w, y, 0, u1, v0}, {x + w, y + h, 0, u1, v1},
                                 {x + w, y + h, 0, u1, v1}, {x, y + h, 0, u0, v1}, {x, y, 0, u0, v0}};
    float matrix[16];
    GR_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, matrix);
    GL.Disable(GL_BLEND);
    GL.UseProgram(program);
    GL.UniformMatrix4fv(matrixAt, 1, GL_FALSE, matrix);
    GL.Uniform1i(samplerAt, 0);
    GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    GL.EnableVertexAttribArray(0);
    GL.EnableVertexAttribArray(1);
    GL.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), &corners[0][0]);
    GL.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), &corners[0][3]);
    GL.DrawArrays(GL_TRIANGLES, 0, 6);
    GL.DisableVertexAttribArray(0);
    GL.DisableVertexAttribArray(1);
    GL.UseProgram(0);
    ShaderProgram_ForgetGL();  // the runner's draws bind their own again
}

// A pixel of the bound framebuffer at GL's coordinates (row 0 at the bottom),
// as a colour word: red in the low byte, alpha in the top byte.
inline uint32_t GLTest_ReadPixel(int x, int y)
{
    uint8_t rgba[4] = {};
    GL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (uint32_t)rgba[0] | (uint32_t)rgba[1] << 8 | (uint32_t)rgba[2] << 16 | (uint32_t)rgba[3] << 24;
}

// Fills a rectangle of the bound framebuffer given in GL's coordinates by a
// scissored clear; the scissor goes back to the device's viewport.
inline void GLTest_Fill(int x, int y, int w, int h, uint32_t colour)
{
    GL.Scissor(x, y, w, h);
    GL.ClearColor((colour & 0xFF) / 255.0f, (colour >> 8 & 0xFF) / 255.0f, (colour >> 16 & 0xFF) / 255.0f,
                  (colour >> 24) / 255.0f);
    GL.Clear(GL_COLOR_BUFFER_BIT);
    GL.Scissor(GR_Device().glViewport[0], GR_Device().glViewport[1], GR_Device().glViewport[2], GR_Device().glViewport[3]);
}

// The first count pixels of a memory-manager block of pixels, which it frees.
inline std::vector<uint32_t> GLTest_Words(uint8_t* block, int count)
{
    std::vector<uint32_t> words((uint32_t*)block, (uint32_t*)block + count);
    MEMORY_FREE(block);
    return words;
}

// A pixel of the screen at the game's coordinates (row 0 at the top).
inline uint32_t GLTest_ScreenPixel(int x, int y) { return GLTest_ReadPixel(x, GR_Display_GetHeight() - 1 - y); }

// Whether the screen holds the colour over exactly the rectangle (l, t) to
// (r, b): its corner pixels inside, the pixels just outside its edges not.
// The batch is drawn first.
inline void GLTest_ExpectCovers(int l, int t, int r, int b, uint32_t colour)
{
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(l, t), colour);
    EXPECT_EQ(GLTest_ScreenPixel(r - 1, b - 1), colour);
    EXPECT_NE(GLTest_ScreenPixel(l - 1, t), colour);
    EXPECT_NE(GLTest_ScreenPixel(l, t - 1), colour);
    EXPECT_NE(GLTest_ScreenPixel(r, b - 1), colour);
    EXPECT_NE(GLTest_ScreenPixel(r - 1, b), colour);
}

// Draws triangles of (x, y, z) world positions in one flat colour word through
// the device's world-view-projection matrix (row vectors), with whatever GL
// state the cache last flushed.
inline void GLTest_DrawTriangles(const float* positions, int vertexCount, uint32_t colour)
{
    static GLuint program;
    static GLint matrixAt, colourAt;
    if (program == 0) {
        const char* vertex =
            "attribute vec3 position; uniform mat4 matrix;\n"
            "void main() { gl_Position = matrix * vec4(position, 1.0); }\n";
        const char* fragment =
            "precision mediump float; uniform vec4 colour;\n"
            "void main() { gl_FragColor = colour; }\n";
        program = GLTest_Program(vertex, fragment, nullptr);
        matrixAt = GL.GetUniformLocation(program, "matrix");
        colourAt = GL.GetUniformLocation(program, "colour");
    }
    float matrix[16];
    GR_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, matrix);
    GL.UseProgram(program);
    // Row-major floats read as GLSL's column-major matrix: matrix * v is the
    // row vector v times the device's matrix.
    GL.UniformMatrix4fv(matrixAt, 1, GL_FALSE, matrix);
    GL.Uniform4f(colourAt, (float)(colour & 0xFF) / 255.0f, (float)(colour >> 8 & 0xFF) / 255.0f,
                 (float)(colour >> 16 & 0xFF) / 255.0f, (float)(colour >> 24 & 0xFF) / 255.0f);
    GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    GL.EnableVertexAttribArray(0);
    GL.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions);
    GL.DrawArrays(GL_TRIANGLES, 0, vertexCount);
    GL.DisableVertexAttribArray(0);
    GL.UseProgram(0);
    ShaderProgram_ForgetGL();
}

// One logged call: the function's name without the gl prefix and its
// arguments as numbers (a pointer as 1 when set, 0 when null).
struct GLCall {
    std::string name;
    std::vector<double> args;
};

namespace gltest {
inline GLFunctionTable real;
inline std::vector<GLCall>* callLog;

template <class T>
double ArgValue(T value)
{
    if constexpr (std::is_pointer_v<T>) {
        return value != nullptr ? 1.0 : 0.0;
    } else {
        return (double)value;
    }
}

template <class... Args>
void Log(const char* name, Args... args)
{
    if (callLog) callLog->push_back(GLCall{name, {ArgValue(args)...}});
}

#define LC_GL_WRAP(ret, name, params, ...)                     \
    inline ret Wrap##name params                               \
    {                                                          \
        Log(#name __VA_OPT__(, ) __VA_ARGS__);                 \
        return real.name(__VA_ARGS__);                         \
    }
LC_GL_FUNCTIONS(LC_GL_WRAP)
#undef LC_GL_WRAP
}  // namespace gltest

// Logs every call made through the GL table from construction to destruction
// and passes it on to the real function. One at a time.
class GLCallRecorder {
public:
    GLCallRecorder()
    {
        gltest::real = GL;
        gltest::callLog = &calls;
#define LC_GL_INSTALL(ret, name, params, ...) GL.name = gltest::Wrap##name;
        LC_GL_FUNCTIONS(LC_GL_INSTALL)
#undef LC_GL_INSTALL
    }
    ~GLCallRecorder()
    {
        GL = gltest::real;
        gltest::callLog = nullptr;
    }
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    const std::vector<GLCall>& Calls() const { return calls; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const GLCall& call : calls) names.push_back(call.name);
        return names;
    }
    int Count(const std::string& name) const
    {
        int count = 0;
        for (const GLCall& call : calls) count += call.name == name;
        return count;
    }
    void Clear() { calls.clear(); }

private:
    std::vector<GLCall> calls;
};

// A pixel of a surface, row 0 at the top as drawn; 0 when it cannot be read.
inline uint32_t GLTest_SurfacePixel(int id, int x, int y)
{
    uint8_t* pixels = GR_ReadSurfacePixels(GR_Texture_Get(Surface_GetTexture(id)), x, y, 1, 1);
    if (pixels == nullptr) return 0;
    uint32_t colour;
    memcpy(&colour, pixels, 4);
    MEMORY_FREE(pixels);
    return colour;
}
