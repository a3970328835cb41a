// The GPU state cache: for each render and sampler state the value last sent
// to OpenGL ES (applied) and the value the next draw uses (pending), with
// masks of the states whose two values differ. Setters touch pending values
// only; GR_FlushStates sends the dirty ones (GPUApply). A state set back to
// its applied value before a flush is clean again and costs no GL call.
// Also the 32-entry stack of saved pending values and the blend, alpha-test,
// colour-mask, texture filter/repeat and 3D-flag setters built on the cache.
// One global record, main thread only.
#pragma once

#include <cstdint>

class IBuffer;

const int GR_RENDER_STATES = 36;
const int GR_SAMPLER_STATES = 32;  // index stage * 4 + type, 8 stages
const int GR_TEXTURE_STAGES = 8;
const int GR_STATE_STACK_SIZE = 32;

enum RenderState {
    RS_ZTESTENABLE = 1,
    RS_SHADING = 3,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHATESTREF = 10,
    RS_ALPHATESTFUNC = 11,
    RS_BLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGMODE = 16,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTING = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPALPHAENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};

enum SamplerType { SS_MAGFILTER = 0, SS_MINFILTER = 1, SS_ADDRESSU = 2, SS_ADDRESSV = 3 };

// BlendFactor values (states 6, 7, 34, 35).
enum BlendFactor {
    BF_ZERO = 1,
    BF_ONE = 2,
    BF_SRC_COLOUR = 3,
    BF_INV_SRC_COLOUR = 4,
    BF_SRC_ALPHA = 5,
    BF_INV_SRC_ALPHA = 6,
    BF_DEST_ALPHA = 7,
    BF_INV_DEST_ALPHA = 8,
    BF_DEST_COLOUR = 9,
    BF_INV_DEST_COLOUR = 10,
    BF_SRC_ALPHA_SAT = 11,
};

enum BlendMode { BM_NORMAL = 0, BM_ADD = 1, BM_MAX = 2, BM_SUBTRACT = 3 };

struct GPUStateEntry {
    int32_t render[GR_RENDER_STATES];
    int32_t sampler[GR_SAMPLER_STATES];

    bool operator==(const GPUStateEntry&) const = default;
};

struct GPUState {
    uint64_t dirtyRender;   // bit i: pending render[i] differs from applied render[i]
    uint64_t dirtySampler;  // the same for the sampler values
    int32_t appliedRender[GR_RENDER_STATES];
    int32_t appliedSampler[GR_SAMPLER_STATES];
    int32_t pendingRender[GR_RENDER_STATES];
    int32_t pendingSampler[GR_SAMPLER_STATES];
    uint64_t anyDirty;  // non-zero: a flush is due
    GPUStateEntry stack[GR_STATE_STACK_SIZE];
    int32_t depth;

    bool operator==(const GPUState&) const = default;
};
extern GPUState g_GPUStates;  // this module's part of the gpu state, reset by GPU_ResetState
// The render and sampler state cache the functions above work on.
GPUState* GR_States();

// Companion values beside the cache, held by g_GPUFlags as the
// cache is by g_GPUStates.
struct GPUStateFlags {
    uint8_t interpolation[GR_TEXTURE_STAGES] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t repeat[GR_TEXTURE_STAGES] = {};
    uint8_t perspective = 1;
    uint8_t hidden = 1;
    uint8_t fogOn = 0;
    uint32_t fogColour = 0;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;

    bool operator==(const GPUStateFlags&) const = default;
};
extern GPUStateFlags g_GPUFlags;  // this module's part of the gpu state, reset by GPU_ResetState
// The 3D switches kept beside the cache.
GPUStateFlags& GR_StateFlags();

// The set rule; states outside 0..35 (stages outside 0..7, types outside
// 0..3) are not to be passed. The getters give the pending value, 0 outside.
void GR_SetRenderState(GPUState* record, int state, int32_t value);
int32_t GR_GetRenderState(GPUState* record, int state);
void GR_SetSamplerState(GPUState* record, int stage, int type, int32_t value);
int32_t GR_GetSamplerState(GPUState* record, int stage, int type);

void GR_PushState(GPUState* record);
void GR_PopState(GPUState* record);
void GR_FlushStates(GPUState* record);
void GR_ReapplyStates(GPUState* record);
// The cache as at program load: every value at its default, nothing dirty.
GPUState GR_DefaultStates();
// The defaults as the pending and applied values, all dirty, the stack empty
// and the companion flags at theirs (graphics start-up).
void GR_ResetStates(GPUState* record);
void GR_RestoreStates();
// Writes the pending values of render states 1..35 as 35 four-byte integers
// at the buffer's position; returns the number of values really written
// (fewer when a fixed buffer runs out of room).
int GR_WriteRenderStates(GPUState* record, IBuffer* buffer);

void GR_SetBlendMode(int mode);
void GR_SetBlendModeExt(int src, int dest);
void GR_SetAlphaTest(int on);
int GR_GetAlphaTest();
void GR_SetAlphaTestRef(int value);
int GR_GetAlphaTestRef();
void GR_SetColourWriteEnable(int red, int green, int blue, int alpha);

void GR_SetTextureInterpolation(int on);
void GR_SetTextureInterpolationExt(int stage, int on);
void GR_SetTextureRepeat(int on);
void GR_SetTextureRepeatExt(int stage, int on);
int GR_GetTextureInterpolation();
int GR_GetTextureRepeat();
void GR_SetTextureBlending(int on);

void GR_3D_SetPerspective(int on);
void GR_3D_SetHidden(int on);
void GR_3D_SetCulling(int on);
void GR_3D_SetLighting(int on);
void GR_3D_SetShading(int smooth);
void GR_3D_SetZWriteEnable(int on);
void GR_3D_SetFog(int on, uint32_t colour, int start, int end);
