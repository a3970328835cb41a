// The state of the gpu subsystem: one record per module, all held by g_GPU,
// each field with its default, the state that start-up leaves before the
// graphics start. GPU_ResetState frees what the records own and restores the
// defaults. What lives as long as the GL context (the GL function table, the
// shader programs with the built-in slots, the host's back-buffer size) and
// the hooks installed at start-up are kept. Main thread only.
#pragma once

#include "gpu/BuiltinShaders.h"
#include "gpu/DebugTiming.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/ShaderProgram.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"

struct GPURecord {
    GraphicsDeviceState device;
    GraphicsCapsState caps;
    BackBufferSize backBuffer;
    GPUState states = GR_DefaultStates();  // the render and sampler state cache
    GPUStateFlags flags;
    GPUApplyState apply;
    Graphics3DState d3d;
    TexturesState textures;
    TextureTableState textureIds;
    ShaderProgramState programs;
    BuiltinShaderState shaders;
    VertexFormatState formats;
    VertexBatchRecord batch;
    DebugTimingRecord timing;
    TPageEntryState pageEntries;
};

extern GPURecord g_GPU;

// Frees the textures, the texture table, the vertex formats, the handed-out
// page entries and the probe's text, then puts every record back to its
// defaults; the programs forget their use and the matrices they were sent.
void GPU_ResetState();
