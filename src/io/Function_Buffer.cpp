// The buffer_* built-ins: see the header.
#include "io/Function_Buffer.h"

#include "core/Error.h"
#include "core/RValue.h"
#include "io/AsyncSaveLoad.h"
#include "io/Buffer_Manager.h"


// The buffer an argument names, or null after "Illegal Buffer Index".
static IBuffer* CheckedBuffer(RValue* args, int index)
{
    // The index goes through Buffer_Get on each call and no pointer is kept between built-ins.
    // Callers set their result before calling this, so a null return needs no more than a plain
    // return.
    IBuffer* buffer = Buffer_Get(TNGetInt32(args, index));
    if (buffer == nullptr) Error_Report("Illegal Buffer Index", 0);
    return buffer;
}

// A size argument read in 64 bits, so that a huge real is not wrapped into range.
static bool SizeInRange(int64_t size) { return size >= 1 && size <= BUFFER_MAX_SIZE; }

// Refusals leave the preset -1, which a script can tell from a slot number. The size is narrowed
// to int only after the range check: 4294967312 (2^32 + 16) cut to 32 bits first would pass as 16.
static BUILTIN(F_BUFFER_Create)
{
    RValue_SetReal(result, -1);
    int64_t size = TNGetInt64(args, 0);
    int type = TNGetInt32(args, 1);
    int alignment = TNGetInt32(args, 2);
    if (!SizeInRange(size)) {
        Error_Report("buffer_create: Illegal size", 0);
        return;
    }
    // Both ends are allowed: 1 and 1024 pass, 0 and 1025 are refused.
    if (alignment < 1 || alignment > 1024) {
        Error_Report("buffer_create: Illegal alignment size", 0);
        return;
    }
    RValue_SetReal(result, Buffer_Create((int)size, type, alignment));
}

// Unlike most of the family, an index that names no buffer is ignored without an error, so
// deleting twice does no harm to a script.
static BUILTIN(F_BUFFER_Delete)
{
    RValue_SetReal(result, 0);
    int index = TNGetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    // A positive count means something else still works on the buffer, so it must stay in its slot
    // until that use ends.
    if (buffer->useCount > 0) {
        Error_Report("Cannot delete buffer, it's in use", 0);
        return;
    }
    Buffer_Delete(index);
}

static BUILTIN(F_BUFFER_Write)
{
    RValue_SetReal(result, -1);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int type = TNGetInt32(args, 1);
    // The value is passed on as the script gave it, because the buffer converts it according to
    // the type.
    RValue_SetReal(result, buffer->Write(type, &args[2]));
}

static BUILTIN(F_BUFFER_Read)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int type = TNGetInt32(args, 1);
    // Two signs together mean a read past the end: a nonzero return and a real -3 left in the
    // result. A -3 that was truly stored and read with a return of 0 is kept as it is.
    if (buffer->Read(type, result) != 0 && RValue_Kind(result) == KIND_REAL && result->val == -3.0) {
        Error_Report("Attempting to read from outside the buffer, returning 0", 0);
        RValue_SetReal(result, 0);
    }
}

// The result is 0 in every case, so a script can't see from it whether the poke took place.
static BUILTIN(F_BUFFER_Poke)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int offset = TNGetInt32(args, 1);
    int type = TNGetInt32(args, 2);
    buffer->Poke(offset, type, &args[3]);
}

static BUILTIN(F_BUFFER_Peek)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    // The offset is read in a statement of its own because C++ doesn't fix the order in which the
    // arguments of one call are evaluated. This way the script's arguments are converted from left
    // to right; the other built-ins here do the same.
    int offset = TNGetInt32(args, 1);
    buffer->Peek(offset, TNGetInt32(args, 2), result);
}

// A bad index gives -1; otherwise the result is whatever the buffer's own Seek returns.
static BUILTIN(F_BUFFER_Seek)
{
    RValue_SetReal(result, -1);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int base = TNGetInt32(args, 1);
    RValue_SetReal(result, buffer->Seek(base, TNGetInt32(args, 2)));
}

static BUILTIN(F_BUFFER_Save)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    // Same call as buffer_save_ext, with 0 as the offset and -1 in place of a size.
    RValue_SetReal(result, buffer->Save(TNGetString(args, 1), 0, -1));
}

static BUILTIN(F_BUFFER_Save_Ext)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* name = TNGetString(args, 1);
    int offset = TNGetInt32(args, 2);
    RValue_SetReal(result, buffer->Save(name, offset, TNGetInt32(args, 3)));
}

// A new buffer that loaded takes a slot; one that did not is destroyed with
// "Cannot load buffer file".
static void AdoptLoaded(RValue* result, IBuffer* buffer, bool loaded)
{
    // Takes over the buffer in both outcomes, so the caller must not touch it afterwards. On
    // failure the result isn't written and the caller's preset -1 stands.
    if (!loaded) {
        delete buffer;
        Error_Report("Cannot load buffer file", 0);
        return;
    }
    RValue_SetReal(result, Buffer_Add(buffer));
}

static BUILTIN(F_BUFFER_Load)
{
    RValue_SetReal(result, -1);
    auto* buffer = new Buffer_Standard();
    // The load runs while the arguments are evaluated, before AdoptLoaded is entered. The buffer
    // has no slot until then, so a failed load leaves nothing to take out of the slot table.
    AdoptLoaded(result, buffer, buffer->Load(TNGetString(args, 0), 0, -1, 0) != 0);
}

// Loads into a buffer that already exists, so nothing is adopted or destroyed when it fails. The
// result is the return of Load, and no error is reported here.
static BUILTIN(F_BUFFER_Load_Ext)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* name = TNGetString(args, 1);
    RValue_SetReal(result, buffer->Load(name, 0, -1, TNGetInt32(args, 2)));
}

static BUILTIN(F_BUFFER_Load_Partial)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* name = TNGetString(args, 1);
    int sourceOffset = TNGetInt32(args, 2), sourceSize = TNGetInt32(args, 3);
    // The file's offset and size come before the offset in the buffer. buffer_load and
    // buffer_load_ext make the same call with 0 and -1 for the first two.
    RValue_SetReal(result, buffer->Load(name, sourceOffset, sourceSize, TNGetInt32(args, 4)));
}

// Uses Buffer_Get directly because one message serves for both indices. The result is 0 whether or
// not the copy is made.
static BUILTIN(F_BUFFER_Copy)
{
    RValue_SetReal(result, 0);
    int sourceIndex = TNGetInt32(args, 0), destinationIndex = TNGetInt32(args, 3);
    IBuffer* source = Buffer_Get(sourceIndex);
    IBuffer* destination = Buffer_Get(destinationIndex);
    // This test must come before the comparison below: two missing buffers are both null and would
    // be reported as the same buffer.
    if (source == nullptr || destination == nullptr) {
        Error_Report("Illegal Source Buffer Index", 0);
        return;
    }
    if (source == destination) {
        Error_Report("Source and Destination buffers can't be the same", 0);
        return;
    }
    int sourceOffset = TNGetInt32(args, 1), size = TNGetInt32(args, 2);
    source->Copy(sourceOffset, size, destination, TNGetInt32(args, 4));
}

static BUILTIN(F_BUFFER_Exists)
{
    bool exists = Buffer_Get(TNGetInt32(args, 0)) != nullptr;
    // The result becomes a bool, not a real, so its fields are set by hand. Its old value is
    // released first, since overwriting the kind would lose anything it still refers to.
    RValue_Release(result);
    result->flags = 0;
    result->kind = KIND_BOOL;
    result->val = exists ? 1.0 : 0.0;
}

static BUILTIN(F_BUFFER_Fill)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int offset = TNGetInt32(args, 1), type = TNGetInt32(args, 2);
    // The script gives the value before the size, so the value is argument 3 and the size argument
    // 4, while Fill wants the size second.
    buffer->Fill(offset, TNGetInt32(args, 4), type, &args[3], -1, true);
}

// Gives -1 for a bad index, which no buffer has as its size.
static BUILTIN(F_BUFFER_Get_Size)
{
    RValue_SetReal(result, -1);
    if (IBuffer* buffer = CheckedBuffer(args, 0)) RValue_SetReal(result, buffer->size);
}

static BUILTIN(F_BUFFER_Tell)
{
    RValue_SetReal(result, -1);
    if (IBuffer* buffer = CheckedBuffer(args, 0)) RValue_SetReal(result, buffer->position);
}

// The size is read in 64 bits for the same reason as in buffer_create. One above the limit is
// refused and the buffer keeps its old size.
static BUILTIN(F_BUFFER_Resize)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int64_t size = TNGetInt64(args, 1);
    if (size > BUFFER_MAX_SIZE) {
        Error_Report("buffer_resize: Illegal size", 0);
        return;
    }
    buffer->Resize(size);
}

static BUILTIN(F_BUFFER_MD5)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int offset = TNGetInt32(args, 1);
    // The buffer writes the digest into the result itself, replacing the preset 0. buffer_sha1 and
    // buffer_base64_encode work the same way.
    buffer->MD5(result, offset, TNGetInt32(args, 2));
}

static BUILTIN(F_BUFFER_SHA1)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int offset = TNGetInt32(args, 1);
    buffer->SHA1(result, offset, TNGetInt32(args, 2));
}

static BUILTIN(F_BUFFER_Base64_Encode)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    int offset = TNGetInt32(args, 1);
    buffer->Base64Encode(result, offset, TNGetInt32(args, 2));
}

static BUILTIN(F_BUFFER_Base64_Decode)
{
    RValue_SetReal(result, -1);
    auto* buffer = new Buffer_Standard();
    // Follows the path of buffer_load, with the text as the source: the new buffer gets a slot
    // only if the decoding succeeded.
    AdoptLoaded(result, buffer, buffer->Base64Decode(TNGetString(args, 0), 0, -1) != 0);
}

// Decodes into an existing buffer at the offset in argument 2, so it returns what Base64Decode
// returns and not a slot.
static BUILTIN(F_BUFFER_Base64_Decode_Ext)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = CheckedBuffer(args, 0);
    if (buffer == nullptr) return;
    const char* text = TNGetString(args, 1);
    RValue_SetReal(result, buffer->Base64Decode(text, TNGetInt32(args, 2), -1));
}

// Works on a type alone and needs no buffer, so it has no index to check.
static BUILTIN(F_BUFFER_Sizeof)
{
    RValue_SetReal(result, Buffer_SizeOfType(TNGetInt32(args, 0)));
}

static BUILTIN(F_BUFFER_Get_Address)
{
    RValue_SetReal(result, 0);
    IBuffer* buffer = Buffer_Get(TNGetInt32(args, 0));
    if (buffer == nullptr) {
        Error_Report("buffer_get_address: Illegal Buffer Index", 0);
        return;
    }
    RValue_Release(result);
    result->flags = 0;
    result->kind = KIND_PTR;
    // The bare address is handed out and no use is counted, so the result doesn't keep the buffer
    // alive. It must not be used once the buffer is deleted or its memory has moved.
    result->ptr = buffer->data;
}

void InitBufferFunctions(const BufferVertexBuiltinTable& vertexCopies)
{
    // The table is built on each call because its last three rows come from the parameter. The
    // number in a row is the count of script arguments, and it must cover the highest args index
    // the body reads.
    const BuiltinTableEntry table[] = {
        {"buffer_create", F_BUFFER_Create, 3},
        {"buffer_delete", F_BUFFER_Delete, 1},
        {"buffer_write", F_BUFFER_Write, 3},
        {"buffer_read", F_BUFFER_Read, 2},
        {"buffer_poke", F_BUFFER_Poke, 4},
        {"buffer_peek", F_BUFFER_Peek, 3},
        {"buffer_seek", F_BUFFER_Seek, 3},
        {"buffer_save", F_BUFFER_Save, 2},
        {"buffer_save_ext", F_BUFFER_Save_Ext, 4},
        {"buffer_load", F_BUFFER_Load, 1},
        {"buffer_load_ext", F_BUFFER_Load_Ext, 3},
        {"buffer_load_partial", F_BUFFER_Load_Partial, 5},
        {"buffer_save_async", F_BUFFER_Save_Async, 4},
        {"buffer_load_async", F_BUFFER_Load_Async, 4},
        {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1},
        {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0},
        {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
        {"buffer_copy", F_BUFFER_Copy, 5},
        {"buffer_exists", F_BUFFER_Exists, 1},
        {"buffer_fill", F_BUFFER_Fill, 5},
        {"buffer_get_size", F_BUFFER_Get_Size, 1},
        {"buffer_tell", F_BUFFER_Tell, 1},
        {"buffer_resize", F_BUFFER_Resize, 2},
        {"buffer_md5", F_BUFFER_MD5, 3},
        {"buffer_sha1", F_BUFFER_SHA1, 3},
        {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3},
        {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1},
        {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3},
        {"buffer_sizeof", F_BUFFER_Sizeof, 1},
        {"buffer_get_address", F_BUFFER_Get_Address, 1},
        {"buffer_get_surface", F_BUFFER_Get_Surface, 5},
        {"buffer_set_surface", F_BUFFER_Set_Surface, 5},
        {"buffer_create_from_vertex_buffer", vertexCopies.createFromVertexBuffer, 3},
        {"buffer_create_from_vertex_buffer_ext", vertexCopies.createFromVertexBufferExt, 5},
        {"buffer_copy_from_vertex_buffer", vertexCopies.copyFromVertexBuffer, 5},
    };
    // The count comes from the array itself, so a new row needs no change here.
    Code_Function_AddTable(table, (int)(sizeof table / sizeof table[0]), 0);
}
