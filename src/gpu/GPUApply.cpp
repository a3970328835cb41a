// Render and sampler states to OpenGL ES: see the header.
#include "gpu/GPUApply.h"

#include <cstring>

#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/TexturesM.h"

// Translates numbered render and sampler states into GL calls or into copies kept in g_GPUApply.
// GR_FlushStates calls the two apply functions for each changed state. Where one GL call takes
// several states, the new value is stored first and the call is then made from all the stored
// ones, so the states can arrive in any order. Sampler values are stored per stage and handed on
// through SetTextureStage.
GPUApplyState g_GPUApply;
GPUApplyState& GR_Apply() { return g_GPUApply; }

uint32_t GR_BlendFactorToGL(int32_t value)
{
    // The numbering starts at 1, so entry 0 is only a filler. For example 5 gives GL_SRC_ALPHA and
    // 6 GL_ONE_MINUS_SRC_ALPHA, while 0 or 12 fails the range test and gives GL_ZERO.
    static const GLenum FACTORS[] = {GL_ZERO,          GL_ZERO,      GL_ONE,
                                     GL_SRC_COLOR,     GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,     GL_ONE_MINUS_DST_ALPHA,
                                     GL_DST_COLOR,     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA_SATURATE};
    return value >= 1 && value <= 11 ? FACTORS[value] : GL_ZERO;
}

uint32_t GR_CompareToGL(int32_t value)
{
    // Also counted from 1: 4 gives GL_LEQUAL, and 0 or 9 falls back to GL_ALWAYS, which lets
    // everything pass.
    static const GLenum COMPARES[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value >= 1 && value <= 8 ? COMPARES[value] : GL_ALWAYS;
}

uint32_t GR_StencilOpToGL(int32_t value)
{
    static const GLenum OPS[] = {GL_KEEP, GL_KEEP, GL_ZERO,   GL_REPLACE, GL_INCR,
                                 GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    return value >= 1 && value <= 8 ? OPS[value] : GL_KEEP;
}

static void Toggle(GLenum cap, int32_t value)
{
    if (value != 0) {
        GL.Enable(cap);
    } else {
        GL.Disable(cap);
    }
}

static void ApplyStencilOp()
{
    GL.StencilOp(GR_StencilOpToGL(g_GPUApply.stencilFail), GR_StencilOpToGL(g_GPUApply.stencilDepthFail),
                 GR_StencilOpToGL(g_GPUApply.stencilPass));
}

// The mask is kept signed like the other state values; the cast turns a stored -1 into a mask with
// all bits set.
static void ApplyStencilFunc() { GL.StencilFunc(GR_CompareToGL(g_GPUApply.stencilFunc), g_GPUApply.stencilRef, (GLuint)g_GPUApply.stencilMask); }

// Reinterprets the bits instead of converting the number, undoing FloatBits in GPUState.cpp:
// 0x3F800000 becomes 1.0f. The memcpy avoids the undefined behaviour of reading an int through a
// float pointer.
static float FloatOf(int32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

void GR_ApplyRenderState(int state, int32_t value)
{
    switch (state) {
    case RS_ZTESTENABLE: Toggle(GL_DEPTH_TEST, value); break;
    case RS_ZWRITEENABLE: GL.DepthMask(value != 0); break;
    case RS_ALPHATESTENABLE: g_GPUApply.alphaTestOn = value != 0; break;
    case RS_SRCBLEND:
        // BlendFunc sets both factors at once, so the other one comes from its copy. If both
        // states change in one flush, the first call still pairs with the old partner and the
        // second call puts the pair right.
        g_GPUApply.blendSource = GR_BlendFactorToGL(value);
        GL.BlendFunc(g_GPUApply.blendSource, g_GPUApply.blendDest);
        break;
    case RS_DESTBLEND:
        g_GPUApply.blendDest = GR_BlendFactorToGL(value);
        GL.BlendFunc(g_GPUApply.blendSource, g_GPUApply.blendDest);
        break;
    case RS_CULLMODE:
        g_GPUApply.cullMode = value;
        if (value == 1 || value == 2) {
            GL.Enable(GL_CULL_FACE);
            // A flipped target reverses the winding on screen, so the front face swaps with it.
            // Value 2 gives GL_CW when yFlipSign is 1 and GL_CCW when it is -1; value 1 gives the
            // reverse. The sign is read only at this moment, so after a change of target the
            // winding stays as it was until the cull mode is applied again.
            bool clockwise = (value == 2) == (g_GPUApply.yFlipSign == 1);
            GL.FrontFace(clockwise ? GL_CW : GL_CCW);
        } else {
            GL.Disable(GL_CULL_FACE);
        }
        break;
    case RS_ZFUNC: GL.DepthFunc(GR_CompareToGL(value)); break;
    case RS_ALPHATESTREF: g_GPUApply.alphaRef = value; break;
    case RS_BLENDENABLE: Toggle(GL_BLEND, value); break;
    case RS_FOGENABLE: g_GPUApply.fogEnabled = value != 0; break;
    case RS_FOGCOLOR:
        // Red sits in the lowest byte and the factor is about 1/255: 0xFF0080FF gives red 1.0,
        // green about 0.502 and blue 0. The top byte is ignored.
        g_GPUApply.fogColourRGBA[0] = (float)(value & 0xFF) * 0.003921569f;
        g_GPUApply.fogColourRGBA[1] = (float)(value >> 8 & 0xFF) * 0.003921569f;
        g_GPUApply.fogColourRGBA[2] = (float)(value >> 16 & 0xFF) * 0.003921569f;
        g_GPUApply.fogColourRGBA[3] = 1.0f;
        break;
    case RS_FOGSTART: g_GPUApply.fogStartDistance = FloatOf(value); break;
    case RS_FOGEND: g_GPUApply.fogEndDistance = FloatOf(value); break;
    case RS_LIGHTING: g_GPUApply.lightingOn = value != 0; break;
    // One bit per channel from red in bit 0 to alpha in bit 3: 15 writes all four, 7 leaves the
    // target's alpha alone.
    case RS_COLORWRITEENABLE: GL.ColorMask(value & 1, value >> 1 & 1, value >> 2 & 1, value >> 3 & 1); break;
    case RS_STENCILENABLE: Toggle(GL_STENCIL_TEST, value); break;
    case RS_STENCILFAIL:
        g_GPUApply.stencilFail = value;
        ApplyStencilOp();
        break;
    case RS_STENCILZFAIL:
        g_GPUApply.stencilDepthFail = value;
        ApplyStencilOp();
        break;
    case RS_STENCILPASS:
        g_GPUApply.stencilPass = value;
        ApplyStencilOp();
        break;
    case RS_STENCILFUNC:
        g_GPUApply.stencilFunc = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILREF:
        g_GPUApply.stencilRef = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILMASK:
        g_GPUApply.stencilMask = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILWRITEMASK: GL.StencilMask((GLuint)value); break;
    // States without a case stay in the cache and never reach GL, among them RS_SHADING,
    // RS_FOGMODE and the separate alpha blend factors.
    default: break;
    }
}

void GR_ApplySamplerState(int stage, int type, int32_t value)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES) return;
    // The order of this list is the numbering of the sampler types, 0 to 3, so it must stay in
    // step with the SS_ constants.
    int32_t* copies[] = {g_GPUApply.samplerMagFilter, g_GPUApply.samplerMinFilter, g_GPUApply.samplerAddressU, g_GPUApply.samplerAddressV};
    if (type < 0 || type > 3) return;
    // Stored before the call below, because the texture layer reads these copies when it sets a
    // texture's parameters.
    copies[type][stage] = value;
    SetTextureStage(stage);
}
