// Turns render and sampler states into OpenGL ES calls, the only place that
// does. States with no GL counterpart in a shader pipeline (alpha test, fog,
// lighting) only leave a copy here for the built-in programs; the blend and
// stencil copies give the other arguments of the combined GL calls.
#pragma once

#include <cstdint>

// 1 while the screen is the target, -1 while a surface's framebuffer is
// bound (set by the render-target code); the cull winding reads it.
extern int32_t GR_YFlipSign;

// Shader-state copies.
extern uint8_t GR_AlphaTestOn;
extern int32_t GR_AlphaRef;
extern uint8_t GR_FogEnabled;
extern float GR_FogColourRGBA[4];
extern float GR_FogStartDistance;
extern float GR_FogEndDistance;
extern uint8_t GR_LightingOn;
extern int32_t GR_CurrentCullMode;

// Sampler-state copies per texture stage, read by the texture layer when it
// sets the parameters of the texture bound to a stage.
extern int32_t GR_SamplerMagFilter[8];
extern int32_t GR_SamplerMinFilter[8];
extern int32_t GR_SamplerAddressU[8];
extern int32_t GR_SamplerAddressV[8];

void GR_ApplyRenderState(int state, int32_t value);
// Stages outside 0..7 are ignored.
void GR_ApplySamplerState(int stage, int type, int32_t value);

// The GL values of the state numbering: unlisted blend factors give GL_ZERO,
// comparisons GL_ALWAYS, stencil operations GL_KEEP.
uint32_t GR_BlendFactorToGL(int32_t value);
uint32_t GR_CompareToGL(int32_t value);
uint32_t GR_StencilOpToGL(int32_t value);

// Zeroes the copies (blend halves GL_ZERO), as at program load.
void GR_ResetApplyCopies();
