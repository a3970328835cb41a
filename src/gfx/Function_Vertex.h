// The vertex_* built-ins over the vertex buffer table (gfx/VertexBuffer.h):
// creation, vertex_begin and vertex_end, the element writers, submit,
// freeze, the queries and the creation from a byte buffer. The writers,
// vertex_submit and vertex_freeze come in two forms: the validating ones
// (registered) check every argument and match each element against the
// format; the fast ones (release mode) append the bytes in call order and
// check only what keeps them inside the buffer's memory. Errors of the
// vertex built-ins are fatal runtime errors. Game thread only.
#pragma once

#include "core/Builtin.h"
#include "io/Function_Buffer.h"

// Registers the 22 built-ins in their order (right after the buffer family).
void InitVertexFunctions();
// The buffer family's three copies out of vertex buffers, for its registration.
const BufferVertexBuiltinTable& Vertex_BufferCopies();
// Nonzero installs the validating writers, submit and freeze; zero the fast ones.
void Vertex_SetReleaseMode(int validating);

BUILTIN(F_VertexCreateBuffer);
BUILTIN(F_VertexCreateBufferExt);
BUILTIN(F_VertexDeleteBuffer);
BUILTIN(F_VertexBegin);
BUILTIN(F_VertexEnd);
BUILTIN(F_VertexPosition);
BUILTIN(F_VertexPosition3D);
BUILTIN(F_VertexColour);
BUILTIN(F_VertexARGB);
BUILTIN(F_VertexTexcoord);
BUILTIN(F_VertexNormal);
BUILTIN(F_VertexFloat1);
BUILTIN(F_VertexFloat2);
BUILTIN(F_VertexFloat3);
BUILTIN(F_VertexFloat4);
BUILTIN(F_VertexUByte4);
BUILTIN(F_VertexSubmit);
BUILTIN(F_VertexFreeze);
BUILTIN(F_VertexGetNumber);
BUILTIN(F_VertexGetBufferSize);
BUILTIN(F_VertexCreateBufferFromBuffer);
BUILTIN(F_VertexCreateBufferFromBufferExt);
// The buffer family's three copies out of vertex buffers (non-fatal errors),
// registered in the buffer family's order.
BUILTIN(F_BufferCreateFromVertexBuffer);
BUILTIN(F_BufferCreateFromVertexBufferExt);
BUILTIN(F_BufferCopyFromVertexBuffer);

// The release-mode forms.
BUILTIN(F_VertexPosition_Release);
BUILTIN(F_VertexPosition3D_Release);
BUILTIN(F_VertexColour_Release);
BUILTIN(F_VertexARGB_Release);
BUILTIN(F_VertexTexcoord_Release);
BUILTIN(F_VertexNormal_Release);
BUILTIN(F_VertexFloat1_Release);
BUILTIN(F_VertexFloat2_Release);
BUILTIN(F_VertexFloat3_Release);
BUILTIN(F_VertexFloat4_Release);
BUILTIN(F_VertexUByte4_Release);
BUILTIN(F_VertexSubmit_Release);
BUILTIN(F_VertexFreeze_Release);
