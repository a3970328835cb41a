// Vertex formats and buffer objects: see the header.
#include "gpu/VertexFormat.h"

#include <cstdio>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "gpu/GLFunctions.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"

// Lets scripts build custom vertex layouts and keeps the finished ones in a table, where the batch
// looks up their stride and GL attribute layout; it also swaps the byte order of vertex data and
// manages the GL buffer objects of frozen vertices. A begin call opens one format, each add call
// appends an element at the end of the vertex, and an end call puts the format in the table and
// returns its id. g_GPUFormats holds both the table and the single format being built, so the
// calls must come in that order.
VertexFormatState g_GPUFormats;


// Bytes an element takes in a vertex. The sizes are multiples of 4, which the endian swap relies
// on; an unknown type gives 0, so it takes no room and is not swapped.
int VertexFormat_TypeSize(int type)
{
    switch (type) {
    case VERTEX_FLOAT1: return 4;
    case VERTEX_FLOAT2: return 8;
    case VERTEX_FLOAT3: return 12;
    case VERTEX_FLOAT4: return 16;
    case VERTEX_COLOUR:
    case VERTEX_UBYTE4: return 4;
    default: return 0;
    }
}

// A custom id is the list slot with the base bits set, so clearing them gives the index. The
// result is null for a slot past the list and for a deleted format, whose slot holds null.
VertexFormat* VertexFormat_Lookup(int id)
{
    if (id < VERTEX_FORMAT_ID_BASE) return nullptr;
    int index = id & ~VERTEX_FORMAT_ID_BASE;
    return index < g_GPUFormats.count ? g_GPUFormats.list[index] : nullptr;
}

// A built-in format's id is its own size. 0 means nothing can be drawn: the id is unknown, or the
// custom format was ended without elements.
int VertexFormat_Stride(int format)
{
    if (format == 16 || format == 24 || format == 36) return format;
    const VertexFormat* custom = VertexFormat_Lookup(format);
    return custom ? custom->stride : 0;
}

// Frees a format with the two arrays it owns. Null is accepted because deleted formats leave null
// slots and there may be no format being built.
static void FreeFormat(VertexFormat* format)
{
    if (format == nullptr) return;
    MEMORY_FREE(format->attributes);
    MEMORY_FREE(format->elements);
    MEMORY_FREE(format);
}

// Also drops a format still being built. Ids handed out earlier no longer resolve afterwards.
void VertexFormat_FreeAll()
{
    for (int i = 0; i < g_GPUFormats.count; i++) FreeFormat(g_GPUFormats.list[i]);
    MEMORY_FREE(g_GPUFormats.list);
    g_GPUFormats.list = nullptr;
    g_GPUFormats.count = 0;
    FreeFormat(g_GPUFormats.building);
    g_GPUFormats.building = nullptr;
    g_GPUFormats.nextBit = 0;
}

// Derives the GL description of each element once the format is complete. normalised is not set
// for floats and usageIndex is only added to, so both rely on MEMORY_ALLOC returning zeroed
// memory.
static void BuildAttributes(VertexFormat* format)
{
    int count = format->elementCount;
    format->attributes = count ? (VertexAttributeDesc*)MEMORY_ALLOC(sizeof(VertexAttributeDesc) * (size_t)count)
                               : nullptr;
    for (int i = 0; i < count; i++) {
        const VertexElement& element = format->elements[i];
        VertexAttributeDesc& desc = format->attributes[i];
        switch (element.type) {
        case VERTEX_FLOAT1:
        case VERTEX_FLOAT2:
        case VERTEX_FLOAT3:
            desc.glType = GL_FLOAT;
            desc.components = element.type;
            break;
        case VERTEX_COLOUR:
        case VERTEX_UBYTE4:
            desc.glType = GL_UNSIGNED_BYTE;
            desc.components = 4;
            // GL scales normalised bytes to the range 0 to 1: a colour byte of 255 reaches the
            // shader as 1.0, a VERTEX_UBYTE4 byte of 255 as 255.0.
            desc.normalised = element.type == VERTEX_COLOUR;
            break;
        // VERTEX_FLOAT4 is handled here.
        default:
            desc.glType = GL_FLOAT;
            desc.components = 4;
            break;
        }
        // Counts the earlier elements of the same usage: position, texcoord, texcoord get 0, 0, 1.
        // The batch can match shader attributes by usage and this index, so the order of the add
        // calls matters.
        for (int k = 0; k < i; k++) desc.usageIndex += format->elements[k].usage == element.usage;
    }
}

// Swaps the four bytes at positions taken modulo size.
static void SwapWrapped(uint8_t* buffer, int64_t at, int size)
{
    // With size 10 and at 8 the positions are 8, 9, 0, 1, so bytes 8 and 1 change places, and
    // bytes 9 and 0.
    int64_t p[4];
    for (int i = 0; i < 4; i++) p[i] = (at + i) % size;
    uint8_t b0 = buffer[p[0]], b1 = buffer[p[1]];
    buffer[p[0]] = buffer[p[3]];
    buffer[p[3]] = b0;
    buffer[p[1]] = buffer[p[2]];
    buffer[p[2]] = b1;
}

// Reverses each 4-byte unit of the vertices in place, colours included. Without wrap, vertices
// that would run past size are left alone and a negative size means no limit. With wrap, the data
// continues at the buffer's start, so a negative size is refused.
void VertexFormat_SwapEndian(const VertexFormat* format, uint8_t* buffer, int count, int offset, int size, bool wrap)
{
    if (format == nullptr || buffer == nullptr || count <= 0 || offset < 0) return;
    if (size < 0 && wrap) return;
    int stride = format->stride;
    if (stride <= 0) return;
    int64_t end = (int64_t)offset + (int64_t)count * stride;
    if (!wrap) {
        if (size >= 0 && end > size) {
            // Whole vertices only: offset 8, stride 24, count 4 and size 60 give an end of 104, so
            // 52 / 24 = 2 vertices are swapped.
            int64_t fit = size > offset ? (size - offset) / stride : 0;
            count = (int)fit;
        }
        for (int v = 0; v < count; v++) {
            uint8_t* vertex = buffer + offset + (int64_t)v * stride;
            for (int e = 0; e < format->elementCount; e++) {
                const VertexElement& element = format->elements[e];
                int units = VertexFormat_TypeSize(element.type) / 4;
                for (int u = 0; u < units; u++) {
                    uint8_t* p = vertex + element.offset + 4 * u;
                    uint8_t b0 = p[0], b1 = p[1];
                    p[0] = p[3];
                    p[3] = b0;
                    p[1] = p[2];
                    p[2] = b1;
                }
            }
        }
        return;
    }
    if (size == 0) return;
    // At most one trip round the buffer, since bytes swapped twice would be back in their old
    // order. Size 100 and stride 24 allow 4 vertices.
    if ((int64_t)count * stride > size) count = size / stride;
    int64_t at = offset % size;
    for (int v = 0; v < count; v++) {
        for (int e = 0; e < format->elementCount; e++) {
            const VertexElement& element = format->elements[e];
            int units = VertexFormat_TypeSize(element.type) / 4;
            for (int u = 0; u < units; u++) SwapWrapped(buffer, at + element.offset + 4 * u, size);
        }
        at = (at + stride) % size;
    }
}

// Frozen buffers.

int VertexBuffer_CreateGL(VertexBufferGL* record, int format, int vertexCount, int usageFlags)
{
    // The description is filled in even before graphics start-up, when the result is 0 and no GL
    // buffer is made.
    record->format = format;
    int stride = VertexFormat_Stride(format);
    if (stride == 0) {
        dbg_csol->Output("Invalid vertex format: 0x%x\n", (unsigned)format);
        stride = 1;
    }
    record->stride = stride;
    record->vertexCount = vertexCount;
    record->usageFlags = usageFlags;
    if (!g_GPUDevice.graphicsUp) return 0;
    // A reused record gives up its old buffer first, or that GL name would be lost. bufferName
    // must therefore be null or valid on entry.
    VertexBuffer_FreeGL(record);
    record->bufferName = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t));
    GL.GenBuffers(1, record->bufferName);
    return 1;
}

void VertexBuffer_Upload(VertexBufferGL* record, const void* data, int size)
{
    if (!VertexBuffer_HasGL(record)) return;
    GL.BindBuffer(GL_ARRAY_BUFFER, *record->bufferName);
    GL.BufferData(GL_ARRAY_BUFFER, size, data, (record->usageFlags & 2) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    // The batch passes memory addresses as attribute pointers, which GL would read as offsets
    // while a buffer is bound, so the binding must return to 0.
    GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool VertexBuffer_HasGL(const VertexBufferGL* record) { return g_GPUDevice.graphicsUp && record->bufferName != nullptr; }

// The GL object is deleted only while graphics are up, but the memory holding its name is freed
// either way. The null left behind makes a second call do nothing.
void VertexBuffer_FreeGL(VertexBufferGL* record)
{
    if (record->bufferName == nullptr) return;
    if (g_GPUDevice.graphicsUp) GL.DeleteBuffers(1, record->bufferName);
    MEMORY_FREE(record->bufferName);
    record->bufferName = nullptr;
}

// The builder built-ins.

void F_VertexFormatBegin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The result stays -1 on success too, as the id is known only at the end call.
    RValue_SetReal(result, -1);
    if (argc != 0) {
        Error_Report("vertex_format_begin(): Illegal argument count", 0);
        return;
    }
    if (g_GPUFormats.building) {
        Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.", 0);
        return;
    }
    // The add calls build on stride, elementCount and mask without setting them first, so the
    // format must start zeroed.
    g_GPUFormats.building = (VertexFormat*)MEMORY_ALLOC(sizeof(VertexFormat));
    g_GPUFormats.nextBit = 1;
}

void F_VertexFormatEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    if (argc != 0) {
        Error_Report("vertex_format_end(): Illegal argument count", 0);
        return;
    }
    if (g_GPUFormats.building == nullptr) {
        Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.", 0);
        return;
    }
    // The first slot emptied by a deletion is used again, so a new format can receive a deleted
    // one's id. The list grows only when no slot is null.
    int slot = 0;
    while (slot < g_GPUFormats.count && g_GPUFormats.list[slot] != nullptr) slot++;
    if (slot == g_GPUFormats.count) {
        // A pointer for each format, which is already held.
        MEMORY_GROW_OR_EXIT(g_GPUFormats.list, (size_t)g_GPUFormats.count + 1);
        g_GPUFormats.count++;
    }
    VertexFormat* format = g_GPUFormats.building;
    g_GPUFormats.list[slot] = format;
    format->id = slot | VERTEX_FORMAT_ID_BASE;
    BuildAttributes(format);
    // The list owns the format now; left here as well, it would be freed twice by
    // VertexFormat_FreeAll.
    g_GPUFormats.building = nullptr;
    RValue_SetReal(result, format->id);
}

// Appends an element after the checks every add makes; name is the
// built-in's own for the messages.
static void AddElement(const char* name, int argc, int wantArgs, int type, int usage)
{
    char text[160];
    // A negative wantArgs skips this check for the custom add, which judges its own arguments.
    if (wantArgs >= 0 && argc != wantArgs) {
        snprintf(text, sizeof text, "%s(): Illegal argument count", name);
        Error_Report(text, 0);
        return;
    }
    if (g_GPUFormats.building == nullptr) {
        snprintf(text, sizeof text, "%s(): haven't started a new format.", name);
        Error_Report(text, 0);
        return;
    }
    // nextBit is a single bit that moves up with each add. Once shifted out of the top it is 0 and
    // the format is full.
    if (g_GPUFormats.nextBit == 0) {
        snprintf(text, sizeof text, "%s(): Too many elements", name);
        Error_Report(text, 0);
        return;
    }
    VertexFormat* format = g_GPUFormats.building;
    // Elements are packed without padding in the order added: a 3D position, a colour and a
    // texcoord land at 0, 12 and 16 and leave a stride of 24.
    int offset = format->stride;
    // At most one element per usage bit.
    MEMORY_GROW_OR_EXIT(format->elements, (size_t)format->elementCount + 1);
    format->elements[format->elementCount++] = VertexElement{offset, type, usage, (int32_t)g_GPUFormats.nextBit};
    format->mask |= g_GPUFormats.nextBit;
    format->stride = offset + VertexFormat_TypeSize(type);
    g_GPUFormats.nextBit <<= 1;
}

// Stores only x and y; for a wider shader input GL supplies z as 0 and w as 1.
void F_VertexFormatAddPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    AddElement("vertex_format_add_position", argc, 0, VERTEX_FLOAT2, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddPosition3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    AddElement("vertex_format_add_position_3d", argc, 0, VERTEX_FLOAT3, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    AddElement("vertex_format_add_colour", argc, 0, VERTEX_COLOUR, VERTEX_USAGE_COLOUR);
}

void F_VertexFormatAddNormal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    AddElement("vertex_format_add_normal", argc, 0, VERTEX_FLOAT3, VERTEX_USAGE_NORMAL);
}

void F_VertexFormatAddTexcoord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    AddElement("vertex_format_add_textcoord", argc, 0, VERTEX_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

void F_VertexFormatAddCustom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    if (g_GPUFormats.building == nullptr) {
        Error_Report("vertex_format_add_custom(): haven't started a new format.", 0);
        return;
    }
    if (g_GPUFormats.nextBit == 0) {
        Error_Report("vertex_format_add_custom(): Too many elements", 0);
        return;
    }
    // A missing argument counts as 0, which the range checks below refuse.
    int type = argc > 0 ? TNGetInt32(args, 0) : 0;
    int usage = argc > 1 ? TNGetInt32(args, 1) : 0;
    if (type < 1 || type > 6) {
        Error_Report("vertex_format_add_custom(): illegal types", 0);
        return;
    }
    if (usage < 1 || usage > 14) {
        Error_Report("vertex_format_add_custom(): illegal usage", 0);
        return;
    }
    AddElement("vertex_format_add_custom", argc, -1, type, usage);
}

void F_VertexFormatDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    if (argc != 1) {
        Error_Report("vertex_delete_buffer: Illegal argument count", 0);
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_REAL) {
        Error_Report("vertex_delete_buffer: Illegal argument type", 0);
        return;
    }
    VertexFormat* format = VertexFormat_Lookup(TNGetInt32(args, 0));
    if (format == nullptr) return;
    // Vertices queued in this format are drawn first, because the flush looks the format up by id
    // to set the attribute pointers.
    VertexBatch_Flush();
    // The slot is emptied, not removed, so the other formats keep their slots and their ids stay
    // valid.
    for (int i = 0; i < g_GPUFormats.count; i++) {
        if (g_GPUFormats.list[i] == format) g_GPUFormats.list[i] = nullptr;
    }
    FreeFormat(format);
}

void InitVertexFormatFunctions()
{
    Code_Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, 0);
    Code_Function_Add("vertex_format_end", F_VertexFormatEnd, 0, 0);
    Code_Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, 0);
    Code_Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, 0);
    Code_Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0, 0);
    Code_Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, 0);
    Code_Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, 0);
    // Both spellings reach the same function, whose messages use this one.
    Code_Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, 0);
    Code_Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, 0);
    Code_Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, 0);
}
