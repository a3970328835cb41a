// The vertex buffer built-ins: see the header.
#include "gfx/Function_Vertex.h"

#include <cstring>
#include <string>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "gfx/VertexBuffer.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "io/Buffer_Manager.h"
#include "io/IBuffer.h"

// Script built-ins that fill vertex buffers, draw them and copy them to and from byte buffers.
// Vertex_begin rewinds a buffer and records the format being built, the writers append at
// writeOffset and count whole vertices, and vertex_end turns the building format into the
// committed one, which submitting and copying out rely on. The validating and fast writers share
// the WRITERS table and PackElement, and differ in how they choose the place and notice the end of
// a vertex. Most built-ins store a failure or default result first, so that an early return leaves
// the script a defined value.
static void Fatal(const char* message) { Error_Report(message, 1); }

BUILTIN(F_VertexCreateBuffer)
{
    RValue_SetReal(result, 0);
    if (argc != 0) {
        Fatal("vertex_create_buffer: Illegal argument count");
        return;
    }
    // This is only the starting capacity in bytes; the writers reserve more when a vertex or
    // element would not fit.
    RValue_SetReal(result, VertexBuffer_Create(32768));
}

BUILTIN(F_VertexCreateBufferExt)
{
    uint32_t capacity = TNGetUint32(args, 0);
    // Small requests are raised to 256 bytes: 100 gives 256, while 1000 is passed on as it is.
    RValue_SetReal(result, VertexBuffer_Create(capacity < 256 ? 256 : capacity));
}

BUILTIN(F_VertexDeleteBuffer)
{
    RValue_SetReal(result, -1);
    if (argc != 1) {
        Fatal("vertex_delete_buffer: Illegal argument count");
        return;
    }
    // The result stays -1 whether or not the deletion succeeds; a return of 0 from the table is
    // what marks an index that names no buffer.
    if (VertexBuffer_Delete(TNGetInt32(args, 0)) == 0) Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

// The buffer an argument names when it is not frozen, else null.
static VertexBuffer* OpenBuffer(RValue* args, int index)
{
    // Missing and frozen buffers both come back as null, so callers report them with one message.
    // Code that must accept frozen buffers, such as vertex_submit, calls VertexBuffer_Get itself.
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, index));
    return buffer != nullptr && !buffer->frozen ? buffer : nullptr;
}

BUILTIN(F_VertexBegin)
{
    RValue_SetReal(result, 0);
    if (argc != 2) {
        Fatal("vertex_begin: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = OpenBuffer(args, 0);
    if (buffer == nullptr) {
        Fatal("vertex_begin: Illegal vertex buffer specified.");
        return;
    }
    const VertexFormat* format = VertexFormat_Lookup(TNGetInt32(args, 1));
    if (format == nullptr) {
        Fatal("vertex_create_buffer: Illegal vertex format specified");
        return;
    }
    // The reset starts only after both arguments have passed, so a refused call leaves the earlier
    // contents alone. Two progress markers are cleared because each kind of writer has its own:
    // writtenMask for the validating writers, elementCounter for the fast ones.
    buffer->writtenMask = 0;
    buffer->vertexCount = 0;
    buffer->buildingFormat = format->id;
    buffer->writeOffset = 0;
    buffer->elementCounter = 0;
    // Kept in the buffer so that the fast writers can find the end of a vertex without looking up
    // the format on each call.
    buffer->elementsPerVertex = (uint32_t)format->elementCount;
}

BUILTIN(F_VertexEnd)
{
    RValue_SetReal(result, 0);
    if (argc != 1) {
        Fatal("vertex_end: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = OpenBuffer(args, 0);
    if (buffer == nullptr) {
        Fatal("vertex_end: Illegal vertex buffer specified.");
        return;
    }
    // A nonzero mask means some elements of the current vertex are stored but not all; the mask
    // returns to 0 when the last one arrives. The fast writers never set it, so this catches only
    // vertices left open by the validating ones.
    if (buffer->writtenMask != 0) {
        Fatal("vertex_end: Must finish writing vertex before end.");
        return;
    }
    // The format must be copied before it is cleared. A buildingFormat of 0 is the closed state:
    // the fast writers then do nothing, and the validating vertex_freeze requires it.
    buffer->committedFormat = buffer->buildingFormat;
    buffer->buildingFormat = 0;
}

// ---- The writers ----

// What a writer stores, from arguments 1 on.
enum WriterBytes { WRITE_FLOATS, WRITE_COLOUR, WRITE_ARGB, WRITE_UBYTE4 };

// Describes one writer for both forms. The fast form uses only bytes and floats; argc, type and
// usage serve the validating checks.
struct WriterRow {
    // Counts the buffer argument too, so a writer of three floats has 4 here.
    int argc;
    WriterBytes bytes;
    int floats;  // WRITE_FLOATS: how many
    int type;    // VertexElementType the element must have
    // With 0 a generic writer such as vertex_float2 may fill any two-float element, including a
    // position or a texture coordinate.
    int usage;   // VertexUsage it must have; 0 any
};

// These values index WRITERS, so both lists must keep the same order; a row inserted in only one
// of them would give later writers the wrong layout.
enum {
    W_POSITION, W_POSITION_3D, W_COLOUR, W_ARGB, W_TEXCOORD, W_NORMAL,
    W_FLOAT1, W_FLOAT2, W_FLOAT3, W_FLOAT4, W_UBYTE4,
};

// The first row, for example, reads the buffer, x and y (argc 3), packs two floats into 8 bytes,
// and accepts only a two-float element whose usage is position.
static const WriterRow WRITERS[] = {
    {3, WRITE_FLOATS, 2, VERTEX_FLOAT2, VERTEX_USAGE_POSITION},
    {4, WRITE_FLOATS, 3, VERTEX_FLOAT3, VERTEX_USAGE_POSITION},
    {3, WRITE_COLOUR, 0, VERTEX_COLOUR, VERTEX_USAGE_COLOUR},
    {2, WRITE_ARGB, 0, VERTEX_COLOUR, VERTEX_USAGE_COLOUR},
    {3, WRITE_FLOATS, 2, VERTEX_FLOAT2, VERTEX_USAGE_TEXCOORD},
    {4, WRITE_FLOATS, 3, VERTEX_FLOAT3, VERTEX_USAGE_NORMAL},
    {2, WRITE_FLOATS, 1, VERTEX_FLOAT1, 0},
    {3, WRITE_FLOATS, 2, VERTEX_FLOAT2, 0},
    {4, WRITE_FLOATS, 3, VERTEX_FLOAT3, 0},
    {5, WRITE_FLOATS, 4, VERTEX_FLOAT4, 0},
    {5, WRITE_UBYTE4, 0, VERTEX_UBYTE4, 0},
};

// The element's bytes (little-endian) into out; returns their count.
static int PackElement(const WriterRow& row, RValue* args, uint8_t* out)
{
    uint32_t word;
    switch (row.bytes) {
    case WRITE_FLOATS:
        // Argument 0 is the buffer, so value i comes from argument 1 + i. Four floats, 16 bytes,
        // is the largest element packed, and WriteFast sizes its local array by that.
        for (int i = 0; i < row.floats; i++) {
            float value = TNGetFloat(args, 1 + i);
            memcpy(out + 4 * i, &value, 4);
        }
        return 4 * row.floats;
    case WRITE_COLOUR: {
        // Alpha arrives as a fraction and is cut, not rounded: 0.5 gives 127.5 and is stored as
        // 127. Clamping before the conversion keeps values outside 0 to 1 from overflowing the
        // byte, and a NaN fails both comparisons and becomes 0.
        float alpha = TNGetFloat(args, 2) * 255.0f;
        uint32_t byte = alpha >= 255.0f ? 255u : (alpha > 0.0f ? (uint32_t)(int)alpha : 0u);
        // The colour's own top byte is masked off so that it can't mix with the alpha. Colour
        // 0x0000FF with alpha 1 gives 0xFF0000FF, stored as the bytes FF 00 00 FF.
        word = (TNGetUint32(args, 1) & 0xFFFFFFu) | byte << 24;
        break;
    }
    case WRITE_ARGB: {
        uint32_t argb = TNGetUint32(args, 1);
        // Swaps the lowest and third bytes and keeps alpha and green in place, which gives the
        // same byte order as the colour writer. 0xFF112233 becomes 0xFF332211, stored as 11 22 33
        // FF.
        word = (argb & 0xFF00FF00u) | (argb & 0xFFu) << 16 | (argb >> 16 & 0xFFu);
        break;
    }
    case WRITE_UBYTE4:
        // Each value keeps only its low eight bits, without clamping: 256 is stored as 0 and 300
        // as 44.
        for (int i = 0; i < 4; i++) out[i] = (uint8_t)TNGetUint32(args, 1 + i);
        return 4;
    }
    // Writing the word by shifts fixes the byte order whatever the host's own order is.
    out[0] = (uint8_t)word;
    out[1] = (uint8_t)(word >> 8);
    out[2] = (uint8_t)(word >> 16);
    out[3] = (uint8_t)(word >> 24);
    return 4;
}

// The common start of the validating writers: the buffer, open and with a
// building format, and room for the current vertex; null after a fatal error.
static VertexBuffer* VertexBuilder_Prepare(RValue* result, int argc, RValue* args, int expected,
                                           const VertexFormat** format)
{
    RValue_SetReal(result, 0);
    if (argc != expected) {
        Fatal("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    // The format is handed back only after this check, so callers must test the returned buffer
    // before they use the format.
    VertexBuffer* buffer = OpenBuffer(args, 0);
    if (buffer == nullptr) {
        Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    *format = VertexBuffer_BuildingFormat(buffer);
    if (*format == nullptr) {
        Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    // Checked within a vertex too: a format made in a deleted one's slot
    // may be wider than the vertex begun.
    int stride = (*format)->stride;
    // Room is asked for the whole vertex from its start, since an element may land at any offset
    // within the stride. The sum is made in 64 bits so that a large writeOffset can't wrap round
    // and appear to fit.
    if (!VertexBuffer_Reserve(buffer, (uint64_t)buffer->writeOffset + (uint64_t)stride, stride)) return nullptr;
    return buffer;
}

static void WriteChecked(int writer, RValue* result, int argc, RValue* args)
{
    // The element is found by type and usage, so a script may write the elements of a vertex in
    // any order.
    const WriterRow& row = WRITERS[writer];
    const VertexFormat* format;
    VertexBuffer* buffer = VertexBuilder_Prepare(result, argc, args, row.argc, &format);
    if (buffer == nullptr) return;
    // While no element has been taken, written records whether a matching one exists but is
    // already filled. It decides between the two error messages below.
    const VertexElement* taken = nullptr;
    bool written = false;
    for (int e = 0; e < format->elementCount; e++) {
        const VertexElement& element = format->elements[e];
        if (element.type != row.type || (row.usage != 0 && element.usage != row.usage)) continue;
        // Skipping filled elements lets a format hold several alike. With two texture coordinates,
        // the first vertex_texcoord of a vertex fills the earlier one, the second call the later
        // one, and a third call before the vertex is complete is an error.
        if (buffer->writtenMask & (uint32_t)element.bit) {
            written = true;
            continue;
        }
        taken = &element;
        break;
    }
    if (taken == nullptr) {
        Fatal(written ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                      : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return;
    }
    buffer->writtenMask |= (uint32_t)taken->bit;
    // The address must be taken before writeOffset moves on, or the last element of a vertex would
    // land in the next one.
    uint8_t* at = buffer->data + buffer->writeOffset + taken->offset;
    // The vertex is complete once every bit of the format is set. With a position at offset 0, a
    // colour at offset 12 and a stride of 16, the first call leaves writeOffset at 0 and the
    // second moves it to 16 and counts one vertex.
    if (buffer->writtenMask == format->mask) {
        buffer->writeOffset += (uint32_t)format->stride;
        buffer->vertexCount++;
        buffer->writtenMask = 0;
    }
    PackElement(row, args, at);
}

static void WriteFast(int writer, RValue* result, int, RValue* args)
{
    // Nothing is matched against the format here: bytes go down in call order, so the script must
    // write the elements in the order the format lays them out. A missing, frozen or unopened
    // buffer is ignored without an error.
    RValue_SetReal(result, 0);
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, 0));
    if (buffer == nullptr || buffer->frozen || buffer->buildingFormat == 0) return;
    uint8_t bytes[16];
    int size = PackElement(WRITERS[writer], args, bytes);
    // Only this element's bytes have to fit, unlike the validating path, which reserves a whole
    // stride. The format is looked up just when room runs out, and a stride of 0 is passed if it
    // can't be found.
    if ((uint64_t)buffer->writeOffset + (uint64_t)size > buffer->capacity) {
        const VertexFormat* format = VertexBuffer_BuildingFormat(buffer);
        if (!VertexBuffer_Reserve(buffer, (uint64_t)buffer->writeOffset + (uint64_t)size, format ? format->stride : 0))
            return;
    }
    memcpy(buffer->data + buffer->writeOffset, bytes, (size_t)size);
    buffer->writeOffset += (uint32_t)size;
    // Calls are counted instead of element bits. With three elements per vertex, the first two
    // calls raise the counter to 2, and the third resets it to 0 and adds a vertex.
    if (++buffer->elementCounter >= buffer->elementsPerVertex) {
        buffer->elementCounter = 0;
        buffer->vertexCount++;
    }
}

// Defines both forms of a writer from one table index. A new writer also needs its WRITERS row and
// index, its declarations, and entries in VERTEX_BUILTINS and RELEASE_FORMS.
#define VERTEX_WRITER(checked, fast, writer)  \
    BUILTIN(checked) { WriteChecked(writer, result, argc, args); } \
    BUILTIN(fast) { WriteFast(writer, result, argc, args); }

VERTEX_WRITER(F_VertexPosition, F_VertexPosition_Release, W_POSITION)
VERTEX_WRITER(F_VertexPosition3D, F_VertexPosition3D_Release, W_POSITION_3D)
VERTEX_WRITER(F_VertexColour, F_VertexColour_Release, W_COLOUR)
VERTEX_WRITER(F_VertexARGB, F_VertexARGB_Release, W_ARGB)
VERTEX_WRITER(F_VertexTexcoord, F_VertexTexcoord_Release, W_TEXCOORD)
VERTEX_WRITER(F_VertexNormal, F_VertexNormal_Release, W_NORMAL)
VERTEX_WRITER(F_VertexFloat1, F_VertexFloat1_Release, W_FLOAT1)
VERTEX_WRITER(F_VertexFloat2, F_VertexFloat2_Release, W_FLOAT2)
VERTEX_WRITER(F_VertexFloat3, F_VertexFloat3_Release, W_FLOAT3)
VERTEX_WRITER(F_VertexFloat4, F_VertexFloat4_Release, W_FLOAT4)
VERTEX_WRITER(F_VertexUByte4, F_VertexUByte4_Release, W_UBYTE4)

#undef VERTEX_WRITER

// ---- Submit and freeze ----

// The texture object of vertex_submit's third argument: -1 none, a texture
// index in use, or a page entry the runner handed out. Anything else is
// refused with the texture error and never read as an address.
static bool SubmitTexture(RValue* args, GLTexture** texture)
{
    *texture = nullptr;
    TextureValue value;
    // The return value, not the pointer, tells success: a null texture with true means drawing
    // without one.
    if (!GR_Texture_FromValue(TNGetPtrOrInt(args, 2), &value)) return false;
    if (value.kind != TEXTURE_VALUE_NONE) *texture = GR_Texture_Get(value.index);
    return true;
}

BUILTIN(F_VertexSubmit)
{
    RValue_SetReal(result, -1);
    if (argc != 3) {
        Fatal("vertex_submit: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, 0));
    if (buffer == nullptr) {
        Fatal("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    // Looks at the committed format, which vertex_end or creation from a byte buffer sets; a
    // buffer that has only been begun doesn't have one yet.
    if (VertexBuffer_CommittedFormat(buffer) == nullptr) {
        Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    int kind = TNGetInt32(args, 1);
    // The range test relies on the primitive constants being consecutive from PR_POINTLIST to
    // PR_TRIANGLEFAN. Triangle fans are refused only for frozen buffers.
    if (kind < PR_POINTLIST || kind > PR_TRIANGLEFAN || (kind == PR_TRIANGLEFAN && buffer->frozen)) {
        Fatal("vertex_submit: Primitive type error.");
        return;
    }
    GLTexture* texture;
    if (!SubmitTexture(args, &texture)) return;
    VertexBuffer_Submit(buffer, kind, texture);
}

BUILTIN(F_VertexSubmit_Release)
{
    RValue_SetReal(result, -1);
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, 0));
    int kind = TNGetInt32(args, 1);
    GLTexture* texture;
    // The texture is converted only once the buffer is known to exist, and it's still checked in
    // this form because a script number must not be used as a pointer. The primitive kind goes on
    // as given.
    if (buffer == nullptr || !SubmitTexture(args, &texture)) return;
    VertexBuffer_Submit(buffer, kind, texture);
}

BUILTIN(F_VertexFreeze)
{
    RValue_SetReal(result, -1);
    if (argc != 1) {
        Fatal("vertex_freeze: Illegal argument count");
        return;
    }
    // Because OpenBuffer rejects frozen buffers, freezing the same buffer twice is an error in
    // this form.
    VertexBuffer* buffer = OpenBuffer(args, 0);
    if (buffer == nullptr) {
        Fatal("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (buffer->buildingFormat != 0) {
        Fatal("vertex_freeze: must end the vertex builder first");
        return;
    }
    VertexBuffer_Freeze(buffer);
}

BUILTIN(F_VertexFreeze_Release)
{
    RValue_SetReal(result, -1);
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, 0));
    if (buffer != nullptr) VertexBuffer_Freeze(buffer);
}

// ---- Queries ----

BUILTIN(F_VertexGetNumber)
{
    RValue_SetReal(result, 0);
    if (argc != 1) {
        Fatal("vertex_get_number: Illegal argument count");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, 0));
    if (buffer == nullptr) {
        Fatal("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // Counts completed vertices only; one still being written is not included until its last
    // element arrives.
    RValue_SetReal(result, buffer->vertexCount);
}

BUILTIN(F_VertexGetBufferSize)
{
    VertexBuffer* buffer = VertexBuffer_Get(TNGetInt32(args, 0));
    // Unlike the neighbouring built-ins, this reports through VM_Error, and the result is -1
    // rather than 0.
    if (buffer == nullptr) {
        RValue_SetReal(result, -1);
        VM_Error("Vertex Buffer index is out of range");
        return;
    }
    // This is the memory held in bytes, not the part written so far, which is writeOffset.
    RValue_SetReal(result, buffer->capacity);
}

// ---- From byte buffers ----

// A new vertex buffer of capacity bytes with the format committed; null
// after the creation error of the built-in named by prefix.
static VertexBuffer* CreateFromBuffer(const char* prefix, uint32_t capacity, const VertexFormat* format, int* index)
{
    *index = VertexBuffer_Create(capacity);
    // Looking the new index up again catches a failed creation, whatever index was returned for
    // it.
    VertexBuffer* buffer = VertexBuffer_Get(*index);
    if (buffer == nullptr) {
        std::string text = std::string(prefix) + ": could not create vertex buffer";
        Fatal(text.c_str());
        return nullptr;
    }
    // Committing the format directly makes the buffer ready for vertex_submit without a
    // vertex_begin and vertex_end pair.
    buffer->committedFormat = format->id;
    buffer->elementsPerVertex = (uint32_t)format->elementCount;
    return buffer;
}

BUILTIN(F_VertexCreateBufferFromBuffer)
{
    RValue_SetReal(result, -1);
    if (argc != 2) {
        Fatal("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    IBuffer* source = Buffer_Get(TNGetInt32(args, 0));
    if (source == nullptr) {
        Fatal("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* format = VertexFormat_Lookup(TNGetInt32(args, 1));
    if (format == nullptr) {
        Fatal("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
        return;
    }
    // The used size is held to between 0 and the real size, so the copy below can't read past the
    // source's memory.
    int used = source->usedSize;
    if (used < 0) used = 0;
    if (used > source->size) used = source->size;
    int index;
    VertexBuffer* buffer =
        CreateFromBuffer("vertex_create_buffer_from_buffer", (uint32_t)(used < 256 ? 256 : used), format, &index);
    if (buffer == nullptr) return;
    if (used > 0) memcpy(buffer->data, source->data, (size_t)used);
    buffer->writeOffset = (uint32_t)used;
    // Only whole vertices count. With 100 used bytes and a stride of 24, the count is 4; the 4
    // bytes left over are still copied and included in writeOffset.
    buffer->vertexCount = format->stride > 0 ? used / format->stride : 0;
    RValue_SetReal(result, index);
}

BUILTIN(F_VertexCreateBufferFromBufferExt)
{
    RValue_SetReal(result, -1);
    if (argc != 4) {
        Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    IBuffer* source = Buffer_Get(TNGetInt32(args, 0));
    if (source == nullptr) {
        Fatal("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
        return;
    }
    const VertexFormat* format = VertexFormat_Lookup(TNGetInt32(args, 1));
    if (format == nullptr) {
        Fatal("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
        return;
    }
    int offset = TNGetInt32(args, 2);
    int count = TNGetInt32(args, 3);
    // The count is held to the bytes the byte buffer really gives: the
    // vertices claimed are the vertices copied. A wrap buffer runs round.
    bool wrap = source->type == eBuffer_Wrap;
    // Multiplied in 64 bits so that the limit can be tested before narrowing to int. A stride of
    // 24 and a count of 100,000,000 give 2,400,000,000, which is over INT32_MAX and is refused.
    int64_t bytes = (int64_t)format->stride * count;
    if (count < 0 || bytes > INT32_MAX || (!wrap && bytes > source->size)) {
        Fatal("vertex_create_buffer_from_buffer_ext: Specified number of verts invalid.");
        return;
    }
    int index;
    VertexBuffer* buffer = CreateFromBuffer("vertex_create_buffer_from_buffer_ext", (uint32_t)bytes, format, &index);
    if (buffer == nullptr) return;
    // A count of 0 skips the copy and gives an empty buffer. Any other copied length than the one
    // asked for counts as failure.
    if (bytes > 0 && Buffer_CopyMemory(buffer->data, (int)bytes, source->data, source->size, offset, (int)bytes, 0,
                                       false, wrap) != bytes) {
        // The script still has -1 as its result and would never learn this index, so the half-made
        // buffer has to be removed here.
        VertexBuffer_Delete(index);
        Fatal("vertex_create_buffer_from_buffer_ext: Specified number of verts invalid.");
        return;
    }
    buffer->writeOffset = (uint32_t)bytes;
    buffer->vertexCount = count;
    RValue_SetReal(result, index);
}

// ---- Into byte buffers ----

// The vertex buffer of a copy into a byte buffer with its format, or null
// after the error (prefix: the built-in's name). Checks in the order the
// errors are reported: no buffer, frozen, empty.
static const VertexBuffer* CopySource(int index, const char* prefix, const char* missing, const char* verb,
                                      const VertexFormat** format)
{
    const VertexBuffer* buffer = VertexBuffer_Get(index);
    std::string text;
    if (buffer == nullptr) {
        text = std::string(prefix) + missing;
    } else if (buffer->frozen) {
        text = std::string(prefix) + ": Can't " + verb + " frozen vertex buffer.";
    } else {
        *format = VertexBuffer_CommittedFormat(buffer);
        // A buffer without a committed format and one without vertices share the "empty" message.
        // On success the caller can therefore rely on a valid format and at least one vertex.
        if (*format != nullptr && VertexBuffer_Vertices(buffer, (*format)->stride) > 0) return buffer;
        text = std::string(prefix) + ": Can't " + verb + " empty vertex buffer.";
    }
    // The 0 makes this a non-fatal report, unlike Fatal, which passes 1; the script goes on with
    // the result already set.
    Error_Report(text.c_str(), 0);
    return nullptr;
}

// The first vertex and the count of a range form, cut to the vertices
// there are; false after the error.
static bool TakeVertexRange(const char* prefix, int vertices, int first, int* count)
{
    std::string text;
    // The count is tested before the start, so a call with both wrong reports the count.
    if (*count < 1) {
        text = std::string(prefix) + ": Specified number of verts invalid.";
    } else if (first < 0 || first > vertices - 1) {
        text = std::string(prefix) + ": Specified start vertex out of range.";
    } else {
        // Of 10 vertices, a start of 8 and a count of 5 leave 2. Subtracting from the total avoids
        // the overflow that first + count could have with a huge count.
        if (*count > vertices - first) *count = vertices - first;
        return true;
    }
    Error_Report(text.c_str(), 0);
    return false;
}

static bool AlignmentAllowed(const char* prefix, int alignment)
{
    if (alignment >= 1 && alignment <= 1024) return true;
    std::string text = std::string(prefix) + ": Illegal alignment size";
    Error_Report(text.c_str(), 0);
    return false;
}

// A new byte buffer holding count vertices from first; its index, or -1.
static int CreateBufferFromVertices(const VertexBuffer* vertices, int stride, int first, int count, int type,
                                    int alignment)
{
    int index = Buffer_Create(count * stride, type, alignment);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer", 0);
        return -1;
    }
    // The source pointer is already moved to the first vertex, and the new buffer was made exactly
    // count * stride bytes long. The cast widens the offset before the multiplication.
    IBuffer::CopyMemoryToBuffer(buffer, vertices->data + (size_t)first * stride, count * stride, 0, -1, 0, false,
                                false, false);
    return index;
}

BUILTIN(F_BufferCreateFromVertexBuffer)
{
    RValue_SetReal(result, -1);
    const VertexFormat* format = nullptr;
    const VertexBuffer* vertices = CopySource(TNGetInt32(args, 0), "buffer_create_from_vertex_buffer",
                                              ": Specified vertex buffer doesn't exist.", "create buffer from", &format);
    // The alignment is checked before anything is created, so a refusal leaves no byte buffer
    // behind.
    if (vertices == nullptr || !AlignmentAllowed("buffer_create_from_vertex_buffer", TNGetInt32(args, 2))) return;
    int count = VertexBuffer_Vertices(vertices, format->stride);
    RValue_SetReal(result, CreateBufferFromVertices(vertices, format->stride, 0, count, TNGetInt32(args, 1),
                                                    TNGetInt32(args, 2)));
}

BUILTIN(F_BufferCreateFromVertexBufferExt)
{
    RValue_SetReal(result, -1);
    const char* prefix = "buffer_create_from_vertex_buffer_ext";
    const VertexFormat* format = nullptr;
    const VertexBuffer* vertices = CopySource(TNGetInt32(args, 0), prefix, ": Specified vertex buffer doesn't exist.",
                                              "create buffer from", &format);
    if (vertices == nullptr || !AlignmentAllowed(prefix, TNGetInt32(args, 2))) return;
    int first = TNGetInt32(args, 3), count = TNGetInt32(args, 4);
    // The count may be reduced here, so the size of the new buffer follows from the cut value, not
    // from argument 4.
    if (!TakeVertexRange(prefix, VertexBuffer_Vertices(vertices, format->stride), first, &count)) return;
    RValue_SetReal(result, CreateBufferFromVertices(vertices, format->stride, first, count, TNGetInt32(args, 1),
                                                    TNGetInt32(args, 2)));
}

BUILTIN(F_BufferCopyFromVertexBuffer)
{
    const char* prefix = "buffer_copy_from_vertex_buffer";
    const VertexFormat* format = nullptr;
    const VertexBuffer* vertices =
        CopySource(TNGetInt32(args, 0), prefix, ": Illegal Vertex Buffer Index", "copy from", &format);
    if (vertices == nullptr) return;
    int first = TNGetInt32(args, 1), count = TNGetInt32(args, 2);
    int stride = format->stride;
    int total = VertexBuffer_Vertices(vertices, stride);
    // The source and its range are checked before the destination is looked up, which fixes the
    // error reported when several arguments are wrong.
    if (!TakeVertexRange(prefix, total, first, &count)) return;
    IBuffer* buffer = Buffer_Get(TNGetInt32(args, 3));
    if (buffer == nullptr) {
        Error_Report("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index", 0);
        return;
    }
    // A destination of size 0 may grow whatever its type.
    bool grow = buffer->type == eBuffer_Grow || buffer->size == 0;
    // Here the whole vertex area is passed together with a byte offset, rather than a moved
    // pointer. With a stride of 24, a start of 2 and a count of 3, the copy starts at byte 48 and
    // takes 72 bytes.
    IBuffer::CopyMemoryToBuffer(buffer, vertices->data, total * stride, first * stride, count * stride,
                                TNGetInt32(args, 4), grow, buffer->type == eBuffer_Wrap, false);
}

// ---- Registration and release mode ----

static const BuiltinTableEntry VERTEX_BUILTINS[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexPosition, 3},
    {"vertex_position_3d", F_VertexPosition3D, 4},
    {"vertex_colour", F_VertexColour, 3},
    {"vertex_argb", F_VertexARGB, 2},
    {"vertex_texcoord", F_VertexTexcoord, 3},
    {"vertex_normal", F_VertexNormal, 4},
    {"vertex_float1", F_VertexFloat1, 2},
    {"vertex_float2", F_VertexFloat2, 3},
    {"vertex_float3", F_VertexFloat3, 4},
    {"vertex_float4", F_VertexFloat4, 5},
    {"vertex_ubyte4", F_VertexUByte4, 5},
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_freeze", F_VertexFreeze, 1},
    {"vertex_get_number", F_VertexGetNumber, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
};

const BufferVertexBuiltinTable& Vertex_BufferCopies()
{
    // Static, so the returned reference stays valid for the rest of the program. These three are
    // missing from VERTEX_BUILTINS because the buffer family registers them.
    static const BufferVertexBuiltinTable copies = {F_BufferCreateFromVertexBuffer, F_BufferCreateFromVertexBufferExt,
                                                    F_BufferCopyFromVertexBuffer};
    return copies;
}

void InitVertexFunctions()
{
    // Installs the validating forms, which stay in use until Vertex_SetReleaseMode is called with
    // 0. The length comes from the array, so a new row needs no count changed.
    Code_Function_AddTable(VERTEX_BUILTINS, (int)(sizeof VERTEX_BUILTINS / sizeof VERTEX_BUILTINS[0]), 0);
}

// The 13 built-ins with two forms: name, validating, fast.
static const struct {
    // Must be spelled as in VERTEX_BUILTINS, since the replacement finds the built-in by this
    // name.
    const char* name;
    BuiltinFunctionProc validating, fast;
} RELEASE_FORMS[] = {
    {"vertex_position", F_VertexPosition, F_VertexPosition_Release},
    {"vertex_position_3d", F_VertexPosition3D, F_VertexPosition3D_Release},
    {"vertex_colour", F_VertexColour, F_VertexColour_Release},
    {"vertex_argb", F_VertexARGB, F_VertexARGB_Release},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexTexcoord_Release},
    {"vertex_normal", F_VertexNormal, F_VertexNormal_Release},
    {"vertex_float1", F_VertexFloat1, F_VertexFloat1_Release},
    {"vertex_float2", F_VertexFloat2, F_VertexFloat2_Release},
    {"vertex_float3", F_VertexFloat3, F_VertexFloat3_Release},
    {"vertex_float4", F_VertexFloat4, F_VertexFloat4_Release},
    {"vertex_ubyte4", F_VertexUByte4, F_VertexUByte4_Release},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmit_Release},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreeze_Release},
};

void Vertex_SetReleaseMode(int validating)
{
    // The whole list is walked for either mode, so the forms are switched together and can be
    // switched back later.
    for (const auto& form : RELEASE_FORMS) Code_Function_Replace(form.name, validating != 0 ? form.validating : form.fast);
}
