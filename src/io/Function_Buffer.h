// The buffer_* built-ins and their registration. Bad indices and arguments
// are non-fatal runtime errors with fixed texts, and the result keeps its
// preset value. Game thread only.
#pragma once

#include "core/Builtin.h"

// The bodies of the three vertex-buffer copies of the family, which belong to
// the vertex buffers: their module installs them before the registration.
// One left null registers a body that only presets the result to -1.
struct BufferVertexBuiltinTable {
    BuiltinFunctionProc createFromVertexBuffer;     // buffer_create_from_vertex_buffer
    BuiltinFunctionProc createFromVertexBufferExt;  // buffer_create_from_vertex_buffer_ext
    BuiltinFunctionProc copyFromVertexBuffer;       // buffer_copy_from_vertex_buffer
};
extern BufferVertexBuiltinTable BufferVertexBuiltins;

// Registers the 35 buffer built-ins in their order.
void InitBufferFunctions();
