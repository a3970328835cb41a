// The GPU state cache and stack: see the header.
#include "gpu/GPUState.h"

#include <cstring>

#include "core/Console.h"
#include "gpu/GPUApply.h"
#include "gpu/Graphics_3D.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "io/IBuffer.h"

// Caches render and sampler states so that GL hears only of real changes. Setters write the
// pending values and keep a dirty bit for each slot that differs from the applied value;
// GR_FlushStates sends the dirty slots through GPUApply and makes them applied. Push and pop save
// and restore pending values, so they cost no GL call by themselves. g_GPUFlags remembers what was
// asked for in terms the states don't hold, which the getters and GR_RestoreStates read back.
GPUStateFlags g_GPUFlags;
GPUStateFlags& GR_StateFlags() { return g_GPUFlags; }

GPUState g_GPUStates = GR_DefaultStates();
GPUState* GR_States() { return &g_GPUStates; }

// Indexed by state number, so the order must not change. Float states are held as their bit
// patterns, as GR_SetRenderState takes them.
static const int32_t RENDER_DEFAULTS[GR_RENDER_STATES] = {
    0, 0, 3, 2, 1, 0, BF_SRC_ALPHA, BF_INV_SRC_ALPHA, 0, 4,     // 0-9
    0, 5, 1, 0, 0, 0, 1, 0, 0x3F800000 /* 1.0f */, 0,          // 10-19
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,                             // 20-29
    0, -1, -1, 0, BF_SRC_ALPHA, BF_INV_SRC_ALPHA,              // 30-35
};

GPUState GR_DefaultStates()
{
    // Pending and applied get the same values and no slot is marked dirty, so a flush right after
    // this sends nothing; GR_ReapplyStates is what forces the values out to GL.
    GPUState record = {};
    memcpy(record.appliedRender, RENDER_DEFAULTS, sizeof RENDER_DEFAULTS);
    memcpy(record.pendingRender, RENDER_DEFAULTS, sizeof RENDER_DEFAULTS);
    return record;
}

// The set rule on one slot of a pending/applied pair.
static void SetValue(GPUState* record, int32_t* pending, const int32_t* applied, uint64_t* dirty, int index,
                     int32_t value)
{
    // Going back to the applied value clears the bit again: with 0 applied, setting 1 marks the
    // slot and setting 0 before the flush unmarks it, so GL gets no call. The index is not checked
    // here; callers must pass a slot that exists.
    if (pending[index] == value) return;
    if (applied[index] == value) {
        *dirty &= ~(1ull << index);
    } else {
        *dirty |= 1ull << index;
    }
    pending[index] = value;
    record->anyDirty = record->dirtyRender | record->dirtySampler;
}

void GR_SetRenderState(GPUState* record, int state, int32_t value)
{
    SetValue(record, record->pendingRender, record->appliedRender, &record->dirtyRender, state, value);
}

int32_t GR_GetRenderState(GPUState* record, int state)
{
    return state >= 0 && state < GR_RENDER_STATES ? record->pendingRender[state] : 0;
}

void GR_SetSamplerState(GPUState* record, int stage, int type, int32_t value)
{
    // Sampler slots lie in groups of four per stage: stage 2, type 3 is slot 11. The flush and the
    // pop split it again with / 4 and % 4.
    SetValue(record, record->pendingSampler, record->appliedSampler, &record->dirtySampler, stage * 4 + type, value);
}

int32_t GR_GetSamplerState(GPUState* record, int stage, int type)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES || type < 0 || type > 3) return 0;
    return record->pendingSampler[stage * 4 + type];
}

void GR_PushState(GPUState* record)
{
    // A push on a full stack saves nothing and leaves the depth as it is.
    if (record->depth >= GR_STATE_STACK_SIZE) {
        dbg_csol->Output("GPU state stack has run out of space\n");
        return;
    }
    GPUStateEntry& entry = record->stack[record->depth++];
    // The pending values are saved, so changes not yet flushed are part of the saved state.
    memcpy(entry.render, record->pendingRender, sizeof entry.render);
    memcpy(entry.sampler, record->pendingSampler, sizeof entry.sampler);
}

void GR_PopState(GPUState* record)
{
    // With nothing pushed the bottom entry holds no saved states (all zeros
    // before the first push, after which nothing would draw): the states
    // stay as they are.
    if (record->depth < 1) {
        dbg_csol->Output("Attempting to drop below bottom of GPU state stack\n");
        return;
    }
    const GPUStateEntry& entry = record->stack[--record->depth];
    // Restoring through the setters marks only the slots that differ from what GL has. The change
    // reaches GL at the next flush.
    for (int i = 0; i < GR_RENDER_STATES; i++) GR_SetRenderState(record, i, entry.render[i]);
    for (int i = 0; i < GR_SAMPLER_STATES; i++) GR_SetSamplerState(record, i / 4, i % 4, entry.sampler[i]);
}

void GR_FlushStates(GPUState* record)
{
    // Visits the set bits from the lowest up; bits & (bits - 1) drops the lowest one. With bits 1
    // and 3 set (10), slot 1 is sent, 8 remains, then slot 3.
    for (uint64_t bits = record->dirtyRender; bits != 0; bits &= bits - 1) {
        int i = __builtin_ctzll(bits);
        // GR_ReapplyStates sets all 64 bits, more than there are states. As the bits come in
        // rising order, the first one past the end means that the rest are too.
        if (i >= GR_RENDER_STATES) break;
        GR_ApplyRenderState(i, record->pendingRender[i]);
        record->appliedRender[i] = record->pendingRender[i];
    }
    record->dirtyRender = 0;
    for (uint64_t bits = record->dirtySampler; bits != 0; bits &= bits - 1) {
        int i = __builtin_ctzll(bits);
        if (i >= GR_SAMPLER_STATES) break;
        GR_ApplySamplerState(i / 4, i % 4, record->pendingSampler[i]);
        record->appliedSampler[i] = record->pendingSampler[i];
    }
    record->dirtySampler = 0;
    record->anyDirty = 0;
}

void GR_ReapplyStates(GPUState* record)
{
    // Marks the slots even where pending equals applied, for the case where GL no longer holds
    // what the cache believes it does.
    record->dirtyRender = ~0ull;
    record->dirtySampler |= 0x3FF;
    record->anyDirty = ~0ull;
    GR_FlushStates(record);
}

void GR_ResetStates(GPUState* record)
{
    g_GPUFlags = GPUStateFlags{};
    // Slot 0 is left out: it keeps its applied value, which the copy below carries over to
    // pending.
    for (int i = 1; i < GR_RENDER_STATES; i++) record->appliedRender[i] = RENDER_DEFAULTS[i];
    memcpy(record->pendingRender, record->appliedRender, sizeof record->pendingRender);
    // Pending now equals applied, so without this the next flush would not send the defaults. No
    // GL call is made here.
    record->dirtyRender = ~0ull;
    memset(record->appliedSampler, 0, sizeof record->appliedSampler);
    memset(record->pendingSampler, 0, 4 * sizeof record->pendingSampler[0]);
    record->anyDirty = record->dirtyRender | record->dirtySampler;
    record->depth = 0;
}

void GR_RestoreStates()
{
    if (!g_GPUDevice.graphicsUp) return;
    GPUState* record = &g_GPUStates;
    VertexBatch_SetTextureStage(0);
    GR_SetRenderState(record, RS_BLENDENABLE, 1);
    // The depth test needs both the hidden-surface flag and 3D mode, the same pairing as in
    // GR_3D_SetHidden.
    GR_SetRenderState(record, RS_ZTESTENABLE, g_GPUFlags.hidden && g_GPU3D.mode ? 1 : 0);
    GR_3D_SetFog(g_GPUFlags.fogOn, g_GPUFlags.fogColour, (int)g_GPUFlags.fogStart, (int)g_GPUFlags.fogEnd);
    BindTexture(0, nullptr);
    GR_SetTextureInterpolation(g_GPUDevice.interpolationOption);
    VertexBatch_Flush();
    // The flag of stage 0 is given to every stage, so a repeat setting made for another stage
    // alone is lost here.
    GR_SetTextureRepeat(g_GPUFlags.repeat[0]);
    // Comes last, so that it sends the values set above together with those that the setters found
    // unchanged.
    GR_ReapplyStates(record);
}

int GR_WriteRenderStates(GPUState* record, IBuffer* buffer)
{
    // Starts at slot 1, so the count returned is at most GR_RENDER_STATES - 1. Pending values are
    // written, flushed or not.
    int written = IBuffer::WriteBytes(buffer, &record->pendingRender[1], 4, GR_RENDER_STATES - 1);
    return written / 4;
}

void GR_SetBlendMode(int mode)
{
    // Ordinary alpha blending, kept by any mode not listed below.
    int src = BF_SRC_ALPHA, dest = BF_INV_SRC_ALPHA;
    switch (mode) {
    case BM_ADD: dest = BF_ONE; break;
    case BM_MAX: dest = BF_INV_SRC_COLOUR; break;
    case BM_SUBTRACT:
        // The source adds nothing and only darkens: a source of 0.25 over 0.8 leaves 0.8 * 0.75 =
        // 0.6.
        src = BF_ZERO;
        dest = BF_INV_SRC_COLOUR;
        break;
    default: break;
    }
    GR_SetBlendModeExt(src, dest);
}

void GR_SetBlendModeExt(int src, int dest)
{
    GR_SetRenderState(&g_GPUStates, RS_SRCBLEND, src);
    GR_SetRenderState(&g_GPUStates, RS_DESTBLEND, dest);
    // The alpha pair is only recorded: GR_ApplyRenderState has no case for it, and BlendFunc
    // already uses the main pair for alpha as well.
    GR_SetRenderState(&g_GPUStates, RS_SRCBLENDALPHA, src);
    GR_SetRenderState(&g_GPUStates, RS_DESTBLENDALPHA, dest);
}

void GR_SetAlphaTest(int on)
{
    // Ignored until the graphics are up, unlike the reference value, which can be set at any time.
    if (g_GPUDevice.graphicsUp) GR_SetRenderState(&g_GPUStates, RS_ALPHATESTENABLE, on);
}

int GR_GetAlphaTest() { return GR_GetRenderState(&g_GPUStates, RS_ALPHATESTENABLE) != 0 ? 1 : 0; }

void GR_SetAlphaTestRef(int value) { GR_SetRenderState(&g_GPUStates, RS_ALPHATESTREF, value); }

int GR_GetAlphaTestRef() { return GR_GetRenderState(&g_GPUStates, RS_ALPHATESTREF); }

void GR_SetColourWriteEnable(int red, int green, int blue, int alpha)
{
    // Packs the channels as GR_ApplyRenderState unpacks them: red, green and blue on with alpha
    // off gives 1 + 2 + 4 = 7.
    int mask = red | (green != 0) * 2 | (blue != 0) * 4 | (alpha != 0) * 8;
    GR_SetRenderState(&g_GPUStates, RS_COLORWRITEENABLE, mask);
}

// A stage's flag and its pair of sampler states (filters or address modes),
// which are 0 (linear, repeat) when on and 1 (nearest, clamp) when off.
static void SetStageFlag(uint8_t* flags, int stage, int on, int firstType)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES) return;
    flags[stage] = on ? 1 : 0;
    // The flag and the state run opposite ways, on being 0. The second call relies on the two
    // types of a pair having neighbouring numbers.
    GR_SetSamplerState(&g_GPUStates, stage, firstType, on ? 0 : 1);
    GR_SetSamplerState(&g_GPUStates, stage, firstType + 1, on ? 0 : 1);
}

void GR_SetTextureInterpolationExt(int stage, int on) { SetStageFlag(g_GPUFlags.interpolation, stage, on, SS_MAGFILTER); }

void GR_SetTextureInterpolation(int on)
{
    for (int stage = 0; stage < GR_TEXTURE_STAGES; stage++) GR_SetTextureInterpolationExt(stage, on);
}

void GR_SetTextureRepeatExt(int stage, int on) { SetStageFlag(g_GPUFlags.repeat, stage, on, SS_ADDRESSU); }

void GR_SetTextureRepeat(int on)
{
    for (int stage = 0; stage < GR_TEXTURE_STAGES; stage++) GR_SetTextureRepeatExt(stage, on);
}

// Stage 0 answers for all stages; a setting made with the Ext function on another stage doesn't
// show here.
int GR_GetTextureInterpolation() { return g_GPUFlags.interpolation[0]; }

int GR_GetTextureRepeat() { return g_GPUFlags.repeat[0]; }

// Texture blending has no counterpart on this platform beyond the flush.
void GR_SetTextureBlending(int on) { VertexBatch_Flush(); }

void GR_3D_SetPerspective(int on) { g_GPUFlags.perspective = (uint8_t)on; }

void GR_3D_SetHidden(int on)
{
    // Remembered even outside 3D mode, where the depth test stays off, so that GR_RestoreStates
    // can take it into account later.
    g_GPUFlags.hidden = (uint8_t)on;
    GR_SetRenderState(&g_GPUStates, RS_ZTESTENABLE, g_GPU3D.mode && (on & 1) ? 1 : 0);
}

void GR_3D_SetCulling(int on) { GR_SetRenderState(&g_GPUStates, RS_CULLMODE, on ? 2 : 0); }

void GR_3D_SetLighting(int on) { GR_SetRenderState(&g_GPUStates, RS_LIGHTING, on); }

void GR_3D_SetShading(int smooth) { GR_SetRenderState(&g_GPUStates, RS_SHADING, smooth ? 2 : 1); }

void GR_3D_SetZWriteEnable(int on) { GR_SetRenderState(&g_GPUStates, RS_ZWRITEENABLE, on); }

static int32_t FloatBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

void GR_3D_SetFog(int on, uint32_t colour, int start, int end)
{
    // The settings are recorded even when fog is turned off, because GR_RestoreStates passes them
    // back in here. Turning it off changes only RS_FOGENABLE; the other fog states keep their last
    // values.
    g_GPUFlags.fogOn = (uint8_t)on;
    // The top byte is forced to full, whatever the caller passed: 0x0080FF is kept as 0xFF0080FF.
    g_GPUFlags.fogColour = 0xFF000000u | (colour & 0xFFFFFFu);
    g_GPUFlags.fogStart = (float)start;
    g_GPUFlags.fogEnd = (float)end;
    if (!on) {
        GR_SetRenderState(&g_GPUStates, RS_FOGENABLE, 0);
        return;
    }
    GR_SetRenderState(&g_GPUStates, RS_FOGENABLE, 1);
    GR_SetRenderState(&g_GPUStates, RS_FOGMODE, 3);
    GR_SetRenderState(&g_GPUStates, RS_FOGCOLOR, (int32_t)g_GPUFlags.fogColour);
    // States are 32-bit integers, so the distance travels as its bit pattern, and FloatOf turns it
    // back when the state is applied.
    GR_SetRenderState(&g_GPUStates, RS_FOGSTART, FloatBits(g_GPUFlags.fogStart));
    GR_SetRenderState(&g_GPUStates, RS_FOGEND, FloatBits(g_GPUFlags.fogEnd));
}
