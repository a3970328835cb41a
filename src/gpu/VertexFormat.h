// Vertex formats that games describe (vertex_format_begin .. _end): records
// by id (table index OR 0x1000000; deleted slots are reused), their OpenGL ES
// attribute descriptions, the byte-order swap of vertex data, and the buffer
// objects of frozen vertex buffers. Main thread only.
#pragma once

#include <cstdint>

struct RValue;
struct CInstance;

const int32_t VERTEX_FORMAT_ID_BASE = 0x1000000;
const int VERTEX_FORMAT_MAX_ELEMENTS = 32;
// The widest vertex a custom format can describe (32 four-float elements).
const int VERTEX_FORMAT_MAX_STRIDE = VERTEX_FORMAT_MAX_ELEMENTS * 16;

enum VertexElementType {
    VERTEX_FLOAT1 = 1,
    VERTEX_FLOAT2 = 2,
    VERTEX_FLOAT3 = 3,
    VERTEX_FLOAT4 = 4,
    VERTEX_COLOUR = 5,
    VERTEX_UBYTE4 = 6,
};

enum VertexUsage {
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
};

struct VertexElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    int32_t bit;
};

struct VertexAttributeDesc {
    uint16_t glType;
    int32_t components;
    uint8_t normalised;
    int32_t usageIndex;  // earlier elements of the same usage
};

struct VertexFormat {
    int32_t id;
    int32_t elementCount;
    VertexElement* elements;
    VertexAttributeDesc* attributes;  // one per element once ended, else null
    uint32_t mask;
    int32_t stride;
};

// The format table and the format under construction, held by
// g_GPUFormats.
struct VertexFormatState {
    VertexFormat** list = nullptr;
    int count = 0;
    VertexFormat* building = nullptr;
    uint32_t nextBit = 0;

    bool operator==(const VertexFormatState&) const = default;
};
extern VertexFormatState g_GPUFormats;  // this module's part of the gpu state, reset by GPU_ResetState

// Bytes of an element type; 0 for a type outside 1..6.
int VertexFormat_TypeSize(int type);
// null for an id below 0x1000000, an index past the table or a deleted format.
VertexFormat* VertexFormat_Lookup(int id);
// The stride of a batch format: 16, 24 and 36 are their own; a custom id its
// format's stride; 0 for an id that names no format.
int VertexFormat_Stride(int format);

// Reverses the bytes of every 4-byte unit of every element of count
// vertices from offset on, within size bytes (negative: no limit unless
// wrap), wrapping positions modulo size when wrap is set.
void VertexFormat_SwapEndian(const VertexFormat* format, uint8_t* buffer, int count, int offset, int size, bool wrap);

// The part of a frozen vertex buffer that holds its buffer object.
struct VertexBufferGL {
    int32_t usageFlags;  // bit 1: stream drawing
    uint32_t* bufferName;  // allocated cell, null when none
    int32_t format;
    int32_t stride;
    int32_t vertexCount;
    int32_t reserved;
};

int VertexBuffer_CreateGL(VertexBufferGL* record, int format, int vertexCount, int usageFlags);
void VertexBuffer_Upload(VertexBufferGL* record, const void* data, int size);
bool VertexBuffer_HasGL(const VertexBufferGL* record);
void VertexBuffer_FreeGL(VertexBufferGL* record);

// The builder built-ins (vertex_format_*).
void InitVertexFormatFunctions();
void F_VertexFormatBegin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddPosition3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddNormal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddTexcoord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddCustom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Frees every format and the one under construction (tests, a new game).
void VertexFormat_FreeAll();
