// The vertex_* built-ins over the vertex buffer table (gfx/VertexBuffer.h):
// creation, vertex_begin and vertex_end, the element writers, submit,
// freeze, the queries and the creation from a byte buffer. The writers,
// vertex_submit and vertex_freeze come in two forms: the validating ones
// (registered) check every argument and match each element against the
// format; the fast ones (release mode) append the bytes in call order and
// check only what keeps them inside the buffer's memory. Errors of the
// vertex built-ins are fatal runtime errors. Game thread only.
#pragma once

struct RValue;
struct CInstance;

// Registers the 22 built-ins in their order (right after the buffer family).
void InitVertexFunctions();
// Nonzero installs the validating writers, submit and freeze; zero the fast ones.
void Vertex_SetReleaseMode(int validating);

#define VERTEX_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

VERTEX_BUILTIN(F_VertexCreateBuffer);
VERTEX_BUILTIN(F_VertexCreateBufferExt);
VERTEX_BUILTIN(F_VertexDeleteBuffer);
VERTEX_BUILTIN(F_VertexBegin);
VERTEX_BUILTIN(F_VertexEnd);
VERTEX_BUILTIN(F_VertexPosition);
VERTEX_BUILTIN(F_VertexPosition3D);
VERTEX_BUILTIN(F_VertexColour);
VERTEX_BUILTIN(F_VertexARGB);
VERTEX_BUILTIN(F_VertexTexcoord);
VERTEX_BUILTIN(F_VertexNormal);
VERTEX_BUILTIN(F_VertexFloat1);
VERTEX_BUILTIN(F_VertexFloat2);
VERTEX_BUILTIN(F_VertexFloat3);
VERTEX_BUILTIN(F_VertexFloat4);
VERTEX_BUILTIN(F_VertexUByte4);
VERTEX_BUILTIN(F_VertexSubmit);
VERTEX_BUILTIN(F_VertexFreeze);
VERTEX_BUILTIN(F_VertexGetNumber);
VERTEX_BUILTIN(F_VertexGetBufferSize);
VERTEX_BUILTIN(F_VertexCreateBufferFromBuffer);
VERTEX_BUILTIN(F_VertexCreateBufferFromBufferExt);

// The release-mode forms.
VERTEX_BUILTIN(F_VertexPosition_Release);
VERTEX_BUILTIN(F_VertexPosition3D_Release);
VERTEX_BUILTIN(F_VertexColour_Release);
VERTEX_BUILTIN(F_VertexARGB_Release);
VERTEX_BUILTIN(F_VertexTexcoord_Release);
VERTEX_BUILTIN(F_VertexNormal_Release);
VERTEX_BUILTIN(F_VertexFloat1_Release);
VERTEX_BUILTIN(F_VertexFloat2_Release);
VERTEX_BUILTIN(F_VertexFloat3_Release);
VERTEX_BUILTIN(F_VertexFloat4_Release);
VERTEX_BUILTIN(F_VertexUByte4_Release);
VERTEX_BUILTIN(F_VertexSubmit_Release);
VERTEX_BUILTIN(F_VertexFreeze_Release);

#undef VERTEX_BUILTIN
