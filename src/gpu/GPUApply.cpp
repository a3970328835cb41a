// Render and sampler states to OpenGL ES: see the header.
#include "gpu/GPUApply.h"

#include <cstring>

#include "gpu/GLFunctions.h"
#include "gpu/GPUState.h"
#include "gpu/TexturesM.h"

int32_t GR_YFlipSign = 1;

uint8_t GR_AlphaTestOn;
int32_t GR_AlphaRef;
uint8_t GR_FogEnabled;
float GR_FogColourRGBA[4];
float GR_FogStartDistance;
float GR_FogEndDistance;
uint8_t GR_LightingOn;
int32_t GR_CurrentCullMode;

int32_t GR_SamplerMagFilter[8];
int32_t GR_SamplerMinFilter[8];
int32_t GR_SamplerAddressU[8];
int32_t GR_SamplerAddressV[8];

static GLenum g_blendSource = GL_ZERO, g_blendDest = GL_ZERO;
static int32_t g_stencilFail, g_stencilDepthFail, g_stencilPass;
static int32_t g_stencilFunc, g_stencilRef, g_stencilMask;

void GR_ResetApplyCopies()
{
    GR_AlphaTestOn = 0;
    GR_AlphaRef = 0;
    GR_FogEnabled = 0;
    memset(GR_FogColourRGBA, 0, sizeof GR_FogColourRGBA);
    GR_FogStartDistance = GR_FogEndDistance = 0.0f;
    GR_LightingOn = 0;
    GR_CurrentCullMode = 0;
    memset(GR_SamplerMagFilter, 0, sizeof GR_SamplerMagFilter);
    memset(GR_SamplerMinFilter, 0, sizeof GR_SamplerMinFilter);
    memset(GR_SamplerAddressU, 0, sizeof GR_SamplerAddressU);
    memset(GR_SamplerAddressV, 0, sizeof GR_SamplerAddressV);
    g_blendSource = g_blendDest = GL_ZERO;
    g_stencilFail = g_stencilDepthFail = g_stencilPass = 0;
    g_stencilFunc = g_stencilRef = g_stencilMask = 0;
}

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
    GL.StencilOp(GR_StencilOpToGL(g_stencilFail), GR_StencilOpToGL(g_stencilDepthFail),
                 GR_StencilOpToGL(g_stencilPass));
}

static void ApplyStencilFunc() { GL.StencilFunc(GR_CompareToGL(g_stencilFunc), g_stencilRef, (GLuint)g_stencilMask); }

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
    case RS_ALPHATESTENABLE: GR_AlphaTestOn = value != 0; break;
    case RS_SRCBLEND:
        g_blendSource = GR_BlendFactorToGL(value);
        GL.BlendFunc(g_blendSource, g_blendDest);
        break;
    case RS_DESTBLEND:
        g_blendDest = GR_BlendFactorToGL(value);
        GL.BlendFunc(g_blendSource, g_blendDest);
        break;
    case RS_CULLMODE:
        GR_CurrentCullMode = value;
        if (value == 1 || value == 2) {
            GL.Enable(GL_CULL_FACE);
            bool clockwise = (value == 2) == (GR_YFlipSign == 1);
            GL.FrontFace(clockwise ? GL_CW : GL_CCW);
        } else {
            GL.Disable(GL_CULL_FACE);
        }
        break;
    case RS_ZFUNC: GL.DepthFunc(GR_CompareToGL(value)); break;
    case RS_ALPHATESTREF: GR_AlphaRef = value; break;
    case RS_BLENDENABLE: Toggle(GL_BLEND, value); break;
    case RS_FOGENABLE: GR_FogEnabled = value != 0; break;
    case RS_FOGCOLOR:
        GR_FogColourRGBA[0] = (float)(value & 0xFF) * 0.003921569f;
        GR_FogColourRGBA[1] = (float)(value >> 8 & 0xFF) * 0.003921569f;
        GR_FogColourRGBA[2] = (float)(value >> 16 & 0xFF) * 0.003921569f;
        GR_FogColourRGBA[3] = 1.0f;
        break;
    case RS_FOGSTART: GR_FogStartDistance = FloatOf(value); break;
    case RS_FOGEND: GR_FogEndDistance = FloatOf(value); break;
    case RS_LIGHTING: GR_LightingOn = value != 0; break;
    case RS_COLORWRITEENABLE: GL.ColorMask(value & 1, value >> 1 & 1, value >> 2 & 1, value >> 3 & 1); break;
    case RS_STENCILENABLE: Toggle(GL_STENCIL_TEST, value); break;
    case RS_STENCILFAIL:
        g_stencilFail = value;
        ApplyStencilOp();
        break;
    case RS_STENCILZFAIL:
        g_stencilDepthFail = value;
        ApplyStencilOp();
        break;
    case RS_STENCILPASS:
        g_stencilPass = value;
        ApplyStencilOp();
        break;
    case RS_STENCILFUNC:
        g_stencilFunc = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILREF:
        g_stencilRef = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILMASK:
        g_stencilMask = value;
        ApplyStencilFunc();
        break;
    case RS_STENCILWRITEMASK: GL.StencilMask((GLuint)value); break;
    default: break;
    }
}

void GR_ApplySamplerState(int stage, int type, int32_t value)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES) return;
    int32_t* copies[] = {GR_SamplerMagFilter, GR_SamplerMinFilter, GR_SamplerAddressU, GR_SamplerAddressV};
    if (type < 0 || type > 3) return;
    copies[type][stage] = value;
    SetTextureStage(stage);
}
