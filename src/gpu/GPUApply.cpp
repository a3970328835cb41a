// Render and sampler states to OpenGL ES: see the header.
#include "gpu/GPUApply.h"

#include <cstring>

#include "gpu/GLFunctions.h"
#include "gpu/GPU.h"
#include "gpu/GPUState.h"
#include "gpu/TexturesM.h"

uint32_t GR_BlendFactorToGL(int32_t value)
{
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
    GL.StencilOp(GR_StencilOpToGL(g_GPU.apply.stencilFail), GR_StencilOpToGL(g_GPU.apply.stencilDepthFail),
                 GR_StencilOpToGL(g_GPU.apply.stencilPass));
}

static void ApplyStencilFunc() { GL.StencilFunc(GR_CompareToGL(g_GPU.apply.stencilFunc), g_GPU.apply.stencilRef, (GLuint)g_GPU.apply.stencilMask); }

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
    case RS_ALPHATESTENABLE: g_GPU.apply.alphaTestOn = value != 0; break;
    case RS_SRCBLEND:
        g_GPU.apply.blendSource = GR_BlendFactorToGL(value);
        GL.BlendFunc(g_GPU.apply.blendSource, g_GPU.apply.blendDest);
        break;
    case RS_DESTBLEND:
        g_GPU.apply.blendDest = GR_BlendFactorToGL(value);
        GL.BlendFunc(g_GPU.apply.blendSource, g_GPU.apply.blendDest);
        break;
    case RS_CULLMODE:
        g_GPU.apply.cullMode = value;
        if (value == 1 || value == 2) {
            GL.Enable(GL_CULL_FACE);
            bool clockwise = (value == 2) == (g_GPU.apply.yFlipSign == 1);
            GL.FrontFace(clockwise ? GL_CW : GL_CCW);
        } else {
            GL.Disable(GL_CULL_FACE);
        }
        break;
    case RS_ZFUNC: GL.DepthFunc(GR_CompareToGL(value)); break;
    case RS_ALPHATESTREF: g_GPU.apply.alphaRef = value; break;
    case RS_BLENDENABLE: Toggle(GL_BLEND, value); break;
    case RS_FOGENABLE: g_GPU.apply.fogEnabled = value != 0; break;
    case RS_FOGCOLOR:
        g_GPU.apply.fogColourRGBA[0] = (float)(value & 0xFF) * 0.003921569f;
        g_GPU.apply.fogColourRGBA[1] = (float)(value >> 8 & 0xFF) * 0.003921569f;
        g_GPU.apply.fogColourRGBA[2] = (float)(value >> 16 & 0xFF) * 0.003921569f;
        g_GPU.apply.fogColourRGBA[3] = 1.0f;
        break;
    case RS_FOGSTART: g_GPU.apply.fogStartDistance = FloatOf(value); break;
    case RS_FOGEND: g_GPU.apply.fogEndDistance = FloatOf(value); break;
    case RS_LIGHTING: g_GPU.apply.lightingOn = value != 0; break;
    case RS_COLORWRITEENABLE: GL.ColorMask(value & 1, value >> 1 & 1, value >> 2 & 1, value >> 3 & 1); break;
    case RS_STENCILENABLE: Toggle(GL_STENCIL_TEST, value); break;
    case RS_STENCILFAIL:
        g_GPU.apply.stencilFail = value;
        ApplyStencilOp();
        break;
    case RS_STENCILZFAIL:
        g_GPU.apply.stencilDepthFail = value;
        ApplyStencilOp();
        break;
    case RS_STENCILPASS:
        g_GPU.apply.stencilPass = value;
        ApplyStencilOp();
        break;
    case RS_STENCILFUNC:
        g_GPU.apply.stencilFunc = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILREF:
        g_GPU.apply.stencilRef = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILMASK:
        g_GPU.apply.stencilMask = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILWRITEMASK: GL.StencilMask((GLuint)value); break;
    default: break;
    }
}

void GR_ApplySamplerState(int stage, int type, int32_t value)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES) return;
    int32_t* copies[] = {g_GPU.apply.samplerMagFilter, g_GPU.apply.samplerMinFilter, g_GPU.apply.samplerAddressU, g_GPU.apply.samplerAddressV};
    if (type < 0 || type > 3) return;
    copies[type][stage] = value;
    SetTextureStage(stage);
}
