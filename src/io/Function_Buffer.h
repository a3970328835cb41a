// The buffer_* built-ins and their registration. Bad indices and arguments
// are non-fatal runtime errors with fixed texts, and the result keeps its
// preset value. Game thread only.
#pragma once

#include "core/Builtin.h"

// The bodies of the family's three copies out of vertex buffers, which belong
// to the vertex buffers: the start-up hands them to the registration.
struct BufferVertexBuiltinTable {
    BuiltinFunctionProc createFromVertexBuffer;     // buffer_create_from_vertex_buffer
    BuiltinFunctionProc createFromVertexBufferExt;  // buffer_create_from_vertex_buffer_ext
    BuiltinFunctionProc copyFromVertexBuffer;       // buffer_copy_from_vertex_buffer
};

// The surface copies, whose bodies belong to the surfaces
// (gfx/Function_Surface.cpp): a missing buffer or surface is the built-in's
// own message; rows that would not fit copy nothing.
BUILTIN(F_BUFFER_Get_Surface);
BUILTIN(F_BUFFER_Set_Surface);

// Registers the 35 buffer built-ins in their order.
void InitBufferFunctions(const BufferVertexBuiltinTable& vertexCopies);
