// The legacy 3D primitives and shapes: vertices with position, normal, colour
// and texture coordinates are collected into one fixed staging array of 1000
// (999 for triangle lists, so it always holds whole triangles); a finished
// primitive, or a full array, goes to the vertex batch in format 36, or to
// the graphics recorder while a model is replayed. A full strip, fan or line
// strip goes on in a new part that repeats the vertices its triangles or
// lines still need. Vertices that take the draw colour carry it with bit 0
// cleared; explicitly coloured ones have bit 0 set, so a recorder can tell
// them apart. The state is kept between calls: vertices after an end
// without a new begin join the same primitive. Main thread only.
#pragma once

#include <cstdint>

#include "gpu/Graphics_Texture.h"
#include "gpu/VertexBatch.h"

struct GraphicsRecorder;

const int D3D_STAGING_VERTICES = 1000;

// The primitive being staged and where it goes (the batch, or a recorder),
// held by g_GfxD3DPrimitive.
struct D3DPrimitiveState {
    VertexPosNormalColourUV vertices[D3D_STAGING_VERTICES] = {};
    int32_t count = 0;
    int32_t kind = 0;
    TextureMapping texture = {-1, nullptr, 0.0f, 0.0f};
    int32_t limit = D3D_STAGING_VERTICES;
    GraphicsRecorder* target = nullptr;
};
extern D3DPrimitiveState g_GfxD3DPrimitive;  // this module's part of the gfx state, reset by Gfx_ResetState

// texture: a texture value from a script (-1 for none), resolved through
// GR_Texture_Mapping.
void GR_3D_PrimitiveBegin(int kind, int64_t texture);
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha);
// Emits what was collected; the vertices stay staged.
void GR_3D_PrimitiveEnd();

// Shapes, each drawn with texture repeat on and the batch flushed around it.
// Round shapes take 3..128 steps; an ellipsoid has (steps + 1) / 2 bands.
void GR_3D_DrawBlock(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat);
// closed: bit 0 adds the caps.
void GR_3D_DrawCylinder(int64_t texture, int closed, int steps, float x1, float y1, float z1, float x2, float y2,
                        float z2, float hrepeat, float vrepeat);
void GR_3D_DrawCone(int64_t texture, int closed, int steps, float x1, float y1, float z1, float x2, float y2,
                    float z2, float hrepeat, float vrepeat);
void GR_3D_DrawEllipsoid(int64_t texture, int steps, float x1, float y1, float z1, float x2, float y2, float z2,
                         float hrepeat, float vrepeat);
// A wall or floor of no length draws nothing.
void GR_3D_DrawWall(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat);
void GR_3D_DrawFloor(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat);

// While set (model replay), emitted primitives go to the recorder instead
// of the batch; null sets it back.
void GR_3D_SetRecordingTarget(GraphicsRecorder* recorder);

// The staged vertices (tests).
int GR_3D_StagedCount();
const VertexPosNormalColourUV* GR_3D_StagedVertices();
// The record back to its defaults: nothing staged, no recording target.
void D3DPrimitive_Reset();
