// Turns render and sampler states into OpenGL ES calls, the only place that
// does. States with no GL counterpart in a shader pipeline (alpha test, fog,
// lighting) only leave a copy here for the built-in programs; the blend and
// stencil copies give the other arguments of the combined GL calls.
#pragma once

#include <cstdint>

// The copies, held by g_GPUApply.
struct GPUApplyState {
    // 1 while the screen is the target, -1 while a surface's framebuffer is
    // bound (set by the render-target code); the cull winding reads it.
    int32_t yFlipSign = 1;

    // Shader-state copies.
    uint8_t alphaTestOn = 0;
    int32_t alphaRef = 0;
    uint8_t fogEnabled = 0;
    float fogColourRGBA[4] = {};
    float fogStartDistance = 0.0f;
    float fogEndDistance = 0.0f;
    uint8_t lightingOn = 0;
    int32_t cullMode = 0;

    // Sampler-state copies per texture stage, read by the texture layer when
    // it sets the parameters of the texture bound to a stage.
    int32_t samplerMagFilter[8] = {};
    int32_t samplerMinFilter[8] = {};
    int32_t samplerAddressU[8] = {};
    int32_t samplerAddressV[8] = {};

    // The other arguments of the combined blend and stencil calls (GL enums;
    // 0 is GL_ZERO).
    uint32_t blendSource = 0, blendDest = 0;
    int32_t stencilFail = 0, stencilDepthFail = 0, stencilPass = 0;
    int32_t stencilFunc = 0, stencilRef = 0, stencilMask = 0;

    bool operator==(const GPUApplyState&) const = default;
};
extern GPUApplyState g_GPUApply;  // this module's part of the gpu state, reset by GPU_ResetState
// What the last application sent to GL (the target's y flip among it).
GPUApplyState& GR_Apply();

void GR_ApplyRenderState(int state, int32_t value);
// Stages outside 0..7 are ignored.
void GR_ApplySamplerState(int stage, int type, int32_t value);

// The GL values of the state numbering: unlisted blend factors give GL_ZERO,
// comparisons GL_ALWAYS, stencil operations GL_KEEP.
uint32_t GR_BlendFactorToGL(int32_t value);
uint32_t GR_CompareToGL(int32_t value);
uint32_t GR_StencilOpToGL(int32_t value);
