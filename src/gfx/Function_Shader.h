// The shader built-ins: choosing the game shader that draws (gfx/Shader.h),
// looking up its uniforms and samplers, setting uniform values on the shader
// in force, binding a texture to a sampler's stage and the size of one texel.
// Errors are non-fatal runtime errors with short texts. Game thread only,
// with the GL context current.
#pragma once

// Registers the 15 built-ins in their order (the "Shaders.." family, before
// the vertex formats).
void InitShaderFunctions();
