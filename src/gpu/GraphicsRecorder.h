// The graphics recorder: the primitives of a legacy 3D model kept as plain
// vertex lists (triangles, lines, points; strips and fans turned into lists)
// so the model draws again without replaying its commands. Triangles are
// uploaded once into static vertex buffers of at most 999999 vertices and
// drawn without the batch; lines and points go through the batch. Vertices
// that took the draw colour (bit 0 clear) are recoloured when the model is
// drawn under another draw colour. The model owns its recorders. Main thread
// only, with the frame's GL context.
#pragma once

#include <cstdint>

#include "gpu/VertexBatch.h"

struct GLTexture;

const int RECORDER_BUFFER_VERTICES = 999999;

struct VertexBufferListEntry {
    uint32_t name;  // GL buffer
    int32_t count;  // vertices in it
};

struct VertexBufferList {
    VertexBufferListEntry* entries;
    int32_t count;
};

struct RecordedVertices {
    VertexPosNormalColourUV* vertices;  // null while empty
    int32_t count, capacity;
};

struct GraphicsRecorder {
    GraphicsRecorder* next;
    GraphicsRecorder* previous;
    bool hasDefaultColour;
    uint32_t defaultColour;  // bit 0 clear
    int64_t texture;         // the texture value it was made for
    GLTexture* textureObject;
    RecordedVertices triangles;
    VertexBufferList* buffers;  // of the triangles; null until drawn
    RecordedVertices lines;
    RecordedVertices points;
};

// Appends one primitive of a batch kind (1 point list .. 6 triangle fan).
void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, int kind, int count,
                                   const VertexPosNormalColourUV* vertices);
// The default-coloured vertices take colour (bit 0 cleared); the buffers are
// built again on the next draw.
void GraphicsRecorder_SetColour(GraphicsRecorder* recorder, uint32_t colour);
// Draws the recorder moved by (x, y, z) before the world transform.
void GraphicsRecorder_Draw(GraphicsRecorder* recorder, float x, float y, float z);
void GraphicsRecorder_FreeBuffers(GraphicsRecorder* recorder);
// The buffers and the vertex arrays; the record itself is the caller's.
void GraphicsRecorder_Free(GraphicsRecorder* recorder);
