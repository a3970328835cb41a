// Byte buffers: see the header.
#include "io/IBuffer.h"

#include <cstring>

#include "core/Base64.h"
#include "core/Builtin.h"
#include "core/LoadSave.h"
#include "core/MD5.h"
#include "core/MemoryManager.h"
#include "core/SHA1.h"


// Takes the low nine bits of the request and rounds them up to a power of two, because the code
// below uses alignment - 1 as a bit mask. A request of 0 or 1 gives 1, 5 gives 8 and 511 gives
// 512; 512 itself masks to 0 and so gives 1.
static int AlignmentFor(int request)
{
    int wanted = request & 511;
    int alignment = 1;
    while (alignment < wanted) alignment <<= 1;
    return alignment;
}

// 0 means that the id has no fixed size, which holds for the zero entry in the table and for ids
// outside 1 to 12. Read and Peek test for it; a text's length comes from strlen in MakeValueBytes
// instead.
int Buffer_SizeOfType(int dataType)
{
    static const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
    return dataType >= 1 && dataType <= 12 ? sizes[dataType] : 0;
}

// value mod size in [0, size), for any sign; size >= 1.
static int64_t Modulo(int64_t value, int64_t size)
{
    // The remainder takes the sign of the dividend, so -3 with size 8 gives -3 here and 5 after
    // the correction.
    int64_t rest = value % size;
    return rest < 0 ? rest + size : rest;
}

// Positions are worked out in 64 bits and saturate here, so a sum past the int range can't turn
// into a negative position.
static int ClampToInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : (int)value;
}

// Overwrites the value without releasing it, so it suits a value that is fresh, already released
// or holding a plain number. The constructors rely on this for the scratch value, which has no
// contents yet.
static void UndefinedValue(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = KIND_UNDEFINED;
}

// Releases what the value held first, so it must be given an initialised value, never raw memory.
static void SetReal(RValue* value, double real)
{
    RValue_Release(value);
    value->flags = 0;
    value->kind = KIND_REAL;
    value->val = real;
}

// ---- Construction ----

// A zero-filled block of size + alignment bytes; data rounded up to the alignment.
static bool AllocateBlock(IBuffer* buffer, int64_t size)
{
    // The extra bytes pay for the rounding below: with alignment 16 and a block at an address
    // ending in 4, data starts 12 bytes in and size + 4 bytes still follow it.
    int64_t blockSize = size + buffer->alignment;
    auto* block = (uint8_t*)MEMORY_ALLOC((size_t)blockSize);
    // No field has been touched yet, so a failed allocation leaves the buffer as it was.
    if (block == nullptr) return false;
    buffer->rawBlock = block;
    buffer->blockSize = (int)blockSize;
    uintptr_t mask = (uintptr_t)buffer->alignment - 1;
    buffer->data = (uint8_t*)(((uintptr_t)block + mask) & ~mask);
    buffer->size = (int)size;
    buffer->owns = 1;
    return true;
}

// Starts as an empty grow buffer with no block at all; the first Write gets one through GrowToFit.
IBuffer::IBuffer()
    : rawBlock(nullptr), blockSize(0), data(nullptr), size(0), alignment(1), type(eBuffer_Grow), position(0),
      usedSize(0), wrapPhase(0), useCount(0), owns(1)
{
    UndefinedValue(&scratch);
}

// A size out of range is brought to 0 or to the maximum rather than refused.
IBuffer::IBuffer(int size, int type, int alignmentRequest)
    : rawBlock(nullptr), blockSize(0), data(nullptr), size(0), alignment(AlignmentFor(alignmentRequest)), type(type),
      position(0), usedSize(0), wrapPhase(0), useCount(0), owns(1)
{
    UndefinedValue(&scratch);
    int64_t wanted = size < 0 ? 0 : size > BUFFER_MAX_SIZE ? BUFFER_MAX_SIZE : size;
    AllocateBlock(this, wanted);
    // The whole zero-filled block counts as used from the start. The member is named with this->
    // because the parameter of the same name holds the size before it was cut.
    usedSize = this->size;
}

// Works directly on the given memory, without copying it or rounding its address; the alignment
// then applies to positions only. With owns false the memory stays the caller's to free, but a
// later Resize moves the contents to a block that the buffer does own.
IBuffer::IBuffer(void* memory, int size, int type, int alignmentRequest, bool owns)
    : rawBlock((uint8_t*)memory), blockSize(size), data((uint8_t*)memory), size(memory != nullptr && size > 0 ? size : 0),
      alignment(AlignmentFor(alignmentRequest)), type(type), position(0), usedSize(this->size), wrapPhase(0),
      useCount(0), owns(owns ? 1 : 0)
{
    UndefinedValue(&scratch);
}

IBuffer::~IBuffer()
{
    RValue_Release(&scratch);
    // Frees rawBlock and not data, since data may have been rounded up to a place inside the
    // block.
    if (owns) MEMORY_FREE(rawBlock);
    rawBlock = data = nullptr;
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

// Moves the contents to a new block even when shrinking, so pointers into data are stale after a
// success. On false the buffer keeps its old block and contents.
bool IBuffer::Resize(int64_t newSize)
{
    if (newSize < 0) newSize = 0;
    if (newSize > BUFFER_MAX_SIZE) return false;
    // AllocateBlock overwrites these fields, and the old values are still needed to copy the
    // contents and to free the old block.
    uint8_t* oldBlock = rawBlock;
    uint8_t* oldData = data;
    int oldSize = size;
    bool ownedOld = owns;
    if (!AllocateBlock(this, newSize)) {
        rawBlock = oldBlock;
        data = oldData;
        size = oldSize;
        owns = ownedOld;
        return false;
    }
    // Bytes past the kept ones are zero, as the new block comes zero-filled.
    int64_t kept = newSize < oldSize ? newSize : oldSize;
    if (kept > 0 && oldData != nullptr) memcpy(data, oldData, (size_t)kept);
    // Memory that belonged to the caller is left alone; from here on the buffer owns its new
    // block.
    if (ownedOld) MEMORY_FREE(oldBlock);
    // A position that no longer lies inside goes back to the start: shrinking from 100 to 10 bytes
    // with the position at 50 gives 0, and so does a position of exactly 10.
    if (position >= size) {
        position = 0;
        wrapPhase = 0;
    }
    // Everything before the position counts as used too, cut to the new size.
    int used = usedSize > position ? usedSize : position;
    usedSize = used < size ? used : size;
    return true;
}

// ---- Values as bytes ----

// The bytes of one value as Write, Poke and Fill make them: the length and
// where they are (bytes for numbers, the text for strings). False for f16,
// an id not in the table, or a string/text value with no text.
struct ValueBytes {
    uint8_t bytes[8];
    // For numbers this points into the same struct, so a copied struct would still refer to the
    // first one. For texts it borrows the value's own characters, so the value must stay unchanged
    // until the bytes have been written.
    const uint8_t* at;
    int64_t length;
};

// The numbers' fixed sizes copied inline; texts through memcpy.
static inline void CopyValueBytes(uint8_t* to, const uint8_t* from, int64_t length)
{
    // With a constant length the compiler can turn memcpy into a single load and store, which a
    // length known only at run time would prevent.
    switch (length) {
    case 1: *to = *from; break;
    case 2: memcpy(to, from, 2); break;
    case 4: memcpy(to, from, 4); break;
    case 8: memcpy(to, from, 8); break;
    default: memcpy(to, from, (size_t)length); break;
    }
}

static bool MakeValueBytes(int dataType, RValue* value, ValueBytes* out)
{
    out->at = out->bytes;
    // Right for the numbers; the text case below replaces it with the text's own length.
    out->length = Buffer_SizeOfType(dataType);
    // A real, the common case, is read here as the getters would read it.
    bool real = RValue_Kind(value) == KIND_REAL;
    switch (dataType) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_S32: {
        // All four bytes are stored, but length is still that of the type, so the narrower types
        // take just the low bytes. 300 is 0x12C, and as one byte it becomes 0x2C, which is 44;
        // nothing is clamped.
        int32_t number = real ? Builtin_RealToInt32(value->val) : TNGetInt32(value, 0);
        memcpy(out->bytes, &number, 4);
        return true;
    }
    case eBuffer_U32: {
        uint32_t number = real ? Builtin_RealToUint32(value->val) : TNGetUint32(value, 0);
        memcpy(out->bytes, &number, 4);
        return true;
    }
    case eBuffer_F32: {
        // A real that is not finite becomes 0 in an f32, while the f64 case below stores the real
        // as it is.
        float number = real ? (Builtin_NotFinite(value->val) ? 0.0f : (float)value->val) : TNGetFloat(value, 0);
        memcpy(out->bytes, &number, 4);
        return true;
    }
    case eBuffer_F64: {
        double number = real ? value->val : TNGetReal(value, 0);
        memcpy(out->bytes, &number, 8);
        return true;
    }
    case eBuffer_Bool:
        out->bytes[0] = TNGetBool(value, 0) ? 1 : 0;
        return true;
    case eBuffer_U64: {
        int64_t number = TNGetInt64(value, 0);
        memcpy(out->bytes, &number, 8);
        return true;
    }
    case eBuffer_String:
    case eBuffer_Text: {
        const char* text = TNGetString(value, 0);
        if (text == nullptr) return false;
        out->at = (const uint8_t*)text;
        // The string form counts the terminating zero and the text form does not: "abc" takes 4
        // bytes as a string and 3 as a text.
        out->length = (int64_t)strlen(text) + (dataType == eBuffer_String ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}

// The value of n little-endian bytes as Read, Peek give it. False for f16,
// string, text and ids not in the table (out stays as it is).
static bool ConvertBytes(int dataType, const uint8_t* bytes, RValue* out)
{
    switch (dataType) {
    case eBuffer_U8:
    case eBuffer_Bool: SetReal(out, bytes[0]); return true;
    // The cast brings back the sign: the byte 0xFF reads as -1 here and as 255 in the unsigned
    // case above.
    case eBuffer_S8: SetReal(out, (int8_t)bytes[0]); return true;
    case eBuffer_U16: {
        uint16_t number;
        memcpy(&number, bytes, 2);
        SetReal(out, number);
        return true;
    }
    case eBuffer_S16: {
        int16_t number;
        memcpy(&number, bytes, 2);
        SetReal(out, number);
        return true;
    }
    case eBuffer_U32: {
        uint32_t number;
        memcpy(&number, bytes, 4);
        SetReal(out, number);
        return true;
    }
    case eBuffer_S32: {
        int32_t number;
        memcpy(&number, bytes, 4);
        SetReal(out, number);
        return true;
    }
    case eBuffer_F32: {
        float number;
        memcpy(&number, bytes, 4);
        SetReal(out, number);
        return true;
    }
    case eBuffer_F64: {
        double number;
        memcpy(&number, bytes, 8);
        SetReal(out, number);
        return true;
    }
    case eBuffer_U64: {
        // Kept as a 64-bit integer, because a double holds whole numbers exactly only up to 2^53.
        // A value with its top bit set comes out negative.
        RValue_Release(out);
        out->flags = 0;
        out->kind = KIND_INT64;
        memcpy(&out->v64, bytes, 8);
        return true;
    }
    default: return false;
    }
}

// ---- Position, alignment and the wrap phase ----

// A wrap buffer's position from 0 up, run back into [0, size), the phase
// advancing by each lap; size >= 1.
static int RunRound(IBuffer* buffer, int64_t position)
{
    // A position still inside the buffer leaves the phase alone.
    if (position < buffer->size) return (int)position;
    int64_t laps = position / buffer->size;
    // The phase is what to add to a position to get the alignment it would have had without
    // running round. With size 10 and alignment 4, position 13 becomes 3 with phase 2: 3 + 2 is 5,
    // which has the same remainder by 4 as 13. The laps are reduced first to keep the product
    // small.
    buffer->wrapPhase = (int)Modulo(buffer->wrapPhase + Modulo(laps, buffer->alignment) * buffer->size,
                                    buffer->alignment);
    return (int)(position - laps * buffer->size);
}

static void AlignPosition(IBuffer* buffer)
{
    int64_t mask = buffer->alignment - 1;
    // Rounds the unwrapped place up, then takes the phase off again. Position 3 with phase 2 and
    // alignment 4 gives 8 - 2 = 6, which stands for 16 in a buffer of 10 bytes. With phase 0 this
    // is a plain rounding up.
    int64_t aligned = ((buffer->position + (int64_t)buffer->wrapPhase + mask) & ~mask) - buffer->wrapPhase;
    if (buffer->type == eBuffer_Wrap && buffer->size > 0)
        buffer->position = RunRound(buffer, aligned);
    else
        buffer->position = ClampToInt(aligned);
}

// usedSize is a high-water mark: it is raised to end, at most to size, and never lowered here.
static void GrowUsed(IBuffer* buffer, int64_t end)
{
    if (end > buffer->usedSize) buffer->usedSize = end < buffer->size ? (int)end : buffer->size;
}

// Copies n bytes into a wrap buffer at its position, byte by byte round the
// end; the position and phase follow.
static void WrapWrite(IBuffer* buffer, const uint8_t* bytes, int64_t length)
{
    int64_t size = buffer->size;
    // Only the last lap of a value longer than the buffer survives.
    if (length > size) {
        // With size 4 and a value of 6 bytes, the first 2 would be overwritten by the last 2, so
        // they are passed over. The position still advances by them, which keeps both the place
        // and the phase as if they had been written.
        int64_t skipped = length - size;
        bytes += skipped;
        buffer->position = RunRound(buffer, buffer->position + skipped);
        length = size;
    }
    for (int64_t i = 0; i < length; i++) {
        buffer->data[buffer->position] = bytes[i];
        // The position goes to 0 as soon as it reaches the end and never rests at size, so the
        // next index is valid. The phase moves by one lap, as in RunRound.
        if (++buffer->position == buffer->size) {
            buffer->position = 0;
            buffer->wrapPhase = (buffer->wrapPhase + buffer->size) % buffer->alignment;
        }
    }
}

// Grows a grow buffer by doubling until end fits; false when that passes the maximum.
static bool GrowToFit(IBuffer* buffer, int64_t end)
{
    if (end <= buffer->size) return true;
    if (end > BUFFER_MAX_SIZE) return false;
    // Starts from 1 for an empty buffer, as doubling 0 would never end. A buffer of 100 bytes that
    // must hold 250 goes to 200 and then 400.
    int64_t grown = buffer->size > 0 ? buffer->size : 1;
    while (grown < end) grown *= 2;
    // end was checked against the maximum above, so it still fits after this cut.
    if (grown > BUFFER_MAX_SIZE) grown = BUFFER_MAX_SIZE;
    return buffer->Resize(grown);
}

// Returns 0 when the value is stored, -1 when it can't be turned into bytes and -2 when there is
// no room. The position is aligned before these checks, so it may move even when nothing is
// written.
int IBuffer::Write(int dataType, RValue* value)
{
    AlignPosition(this);
    // Only a grow buffer may stand at or past its end here, since it can still make room.
    if (position >= size && type != eBuffer_Grow) return -2;
    ValueBytes value_;
    if (!MakeValueBytes(dataType, value, &value_)) return -1;
    int64_t end = (int64_t)position + value_.length;
    if (end > size) {
        if (type == eBuffer_Grow) {
            if (!GrowToFit(this, end)) return -2;
        } else if (type != eBuffer_Wrap) {
            return -2;
        }
    }
    if (type == eBuffer_Wrap && size > 0) {
        WrapWrite(this, value_.at, value_.length);
    } else {
        // data is read after GrowToFit, which may have moved the block.
        CopyValueBytes(data + position, value_.at, value_.length);
        position = (int)end;
    }
    GrowUsed(this, position);
    return 0;
}

// Returns 0 on success and -1 otherwise. A position outside the buffer, or a number that does not
// fit before the end, also leaves -3 in out; an id without a size leaves 0.
int IBuffer::Read(int dataType, RValue* out)
{
    // Gives out a defined value for each return below that sets nothing else.
    SetReal(out, 0.0);
    AlignPosition(this);
    if (position < 0 || position >= size) {
        SetReal(out, -3.0);
        return -1;
    }
    if (dataType == eBuffer_String || dataType == eBuffer_Text) {
        // Both text forms end at a zero byte or at usedSize, whichever comes first, so an
        // unterminated text at the end of the used bytes is still read.
        int64_t length = 0;
        while (position + length < usedSize && data[position + length] != 0) length++;
        auto* text = (char*)MEMORY_ALLOC((size_t)length + 1);
        memcpy(text, data + position, (size_t)length);
        text[length] = '\0';
        RValue_SetString(out, text);
        MEMORY_FREE(text);
        // Steps over the terminator, and by the same one byte when the text ended at usedSize. The
        // position may then lie past the end; the next AlignPosition runs it round in a wrap
        // buffer.
        position = ClampToInt(position + length + 1);
        return 0;
    }
    int length = Buffer_SizeOfType(dataType);
    if (length == 0) return -1;
    uint8_t bytes[8];
    // Only a wrap buffer can split a number over its end: 4 bytes read at position 8 of 10, with
    // alignment 1, come from places 8, 9, 0 and 1.
    if ((int64_t)position + length > size) {
        if (type != eBuffer_Wrap) {
            SetReal(out, -3.0);
            return -1;
        }
        for (int i = 0; i < length; i++) {
            bytes[i] = data[position];
            if (++position == size) {
                position = 0;
                wrapPhase = (wrapPhase + size) % alignment;
            }
        }
    } else {
        CopyValueBytes(bytes, data + position, length);
        position += length;
    }
    // The position has already passed the bytes by now, even if the type turns out to have no
    // conversion.
    return ConvertBytes(dataType, bytes, out) ? 0 : -1;
}

// Returns the new position; an unknown base changes nothing and returns the current one.
int IBuffer::Seek(int base, int offset)
{
    switch (base) {
    case eBuffer_SeekStart:
        // There is no upper limit: a position past the end is dealt with by the next Write or
        // Read, which grows, runs round or refuses by the buffer's type.
        position = offset > 0 ? offset : 0;
        wrapPhase = 0;
        break;
    case eBuffer_SeekEnd: {
        // The offset counts backwards from the end: 10 in a buffer of 100 bytes gives 90. Zero or
        // a negative offset gives the end itself, and one larger than the buffer gives the start.
        int back = offset > 0 ? (offset < size ? offset : size) : 0;
        position = size - back;
        wrapPhase = 0;
        break;
    }
    case eBuffer_SeekRelative: {
        int64_t moved = (int64_t)position + offset;
        if (type == eBuffer_Wrap && size > 0) {
            if (moved < 0) {
                // Rounds up to the laps needed to reach 0 or more: with size 10, -13 takes 2 laps
                // and becomes 7.
                int64_t laps = (-moved + size - 1) / size;
                moved += laps * size;
                // Going back a lap must take size off the phase; this is the same step as a number
                // that is not negative. For size 10 and alignment 4 it is 2, which has the same
                // remainder by 4 as -10.
                int64_t step = alignment - size % alignment;
                wrapPhase = (int)Modulo(wrapPhase + Modulo(laps, alignment) * step, alignment);
            }
            position = RunRound(this, moved);
        } else {
            // Stops at 0 going back; going forward it may pass the end.
            position = ClampToInt(moved > 0 ? moved : 0);
        }
        break;
    }
    default:
        break;
    }
    return position;
}

// Reads n bytes at a wrap buffer's offset, running round its end; size >= 1.
static void WrapGather(const IBuffer* buffer, int64_t offset, uint8_t* out, int length)
{
    for (int i = 0; i < length; i++) out[i] = buffer->data[Modulo(offset + i, buffer->size)];
}

// Uses the offset as it is, without alignment, and leaves the position alone. out is 0 whenever
// nothing can be read.
void IBuffer::Peek(int offset, int dataType, RValue* out)
{
    SetReal(out, 0.0);
    int length = Buffer_SizeOfType(dataType);
    // u64 is turned away here although ConvertBytes could make it, so peeking one gives 0 while
    // Read gives the integer.
    if (offset < 0 || length == 0 || dataType == eBuffer_F16 || dataType == eBuffer_U64) return;
    uint8_t bytes[8];
    if (type == eBuffer_Wrap) {
        if (size < 1) return;
        WrapGather(this, offset, bytes, length);
    } else {
        // A number that would cross the end is not read in part.
        if ((int64_t)offset + length > size) return;
        memcpy(bytes, data + offset, (size_t)length);
    }
    ConvertBytes(dataType, bytes, out);
}

// Writes bytes at offset of a wrap buffer, running round its end, lap after
// lap; size >= 1.
static void WrapScatter(IBuffer* buffer, int64_t offset, const uint8_t* bytes, int64_t length)
{
    int64_t size = buffer->size;
    if (length > size) {
        // Drops all but the last lap and moves the offset by the same amount, so each byte kept
        // lands where a full write would have put it.
        offset += length - size;
        bytes += length - size;
        length = size;
    }
    int64_t at = Modulo(offset, size);
    // With at most one lap left this takes no more than two pieces, one up to the end and one from
    // the start.
    while (length > 0) {
        int64_t piece = size - at < length ? size - at : length;
        memcpy(buffer->data + at, bytes, (size_t)piece);
        bytes += piece;
        length -= piece;
        at = 0;
    }
}

// Writes at the exact offset, with neither alignment nor a change of position. Outside a wrap
// buffer a value that does not fit is dropped whole; even a grow buffer does not grow here.
void IBuffer::Poke(int offset, int dataType, RValue* value)
{
    if (offset < 0) return;
    ValueBytes value_;
    if (!MakeValueBytes(dataType, value, &value_)) return;
    int64_t end = (int64_t)offset + value_.length;
    if (type == eBuffer_Wrap) {
        if (size < 1) return;
        WrapScatter(this, offset, value_.at, value_.length);
    } else {
        if (end > size) return;
        memcpy(data + offset, value_.at, (size_t)value_.length);
    }
    // end has not been run round, so a write that crosses a wrap buffer's end marks the whole
    // buffer as used.
    GrowUsed(this, end);
}

// ---- Ranges, files and digests ----

void Buffer_TakeRange(const IBuffer* buffer, int* offset, int* count)
{
    if (buffer->size <= 0) {
        *offset = 0;
        *count = 0;
        return;
    }
    // An offset past the end is moved to the last byte instead of giving an empty range: offset 15
    // and count 5 in 10 bytes become 9 and 1.
    int at = *offset < 0 ? 0 : *offset >= buffer->size ? buffer->size - 1 : *offset;
    int64_t wanted = *count < 0 ? buffer->size : *count;
    int64_t left = buffer->size - at;
    *offset = at;
    *count = (int)(wanted < left ? wanted : left);
}

int IBuffer::Save(const char* fileName, int offset, int count)
{
    if (fileName == nullptr) return 0;
    Buffer_TakeRange(this, &offset, &count);
    // Passes a valid pointer even for an empty range, where data may be null.
    return LoadSave_WriteFile(fileName, count > 0 ? data + offset : (const uint8_t*)"", count);
}

int IBuffer::Load(const char* fileName, int sourceOffset, int sourceSize, int destinationOffset)
{
    if (fileName == nullptr) return 0;
    // Web addresses are not file names for this call; they are refused before any file is looked
    // up.
    if (strncmp(fileName, "http://", 7) == 0 || strncmp(fileName, "https://", 8) == 0) return 0;
    int length = 0;
    void* bytes = nullptr;
    // A save file hides a bundle file of the same name.
    if (LoadSave_SaveFileExists(fileName)) {
        bytes = LoadSave_ReadSaveFile(fileName, &length);
    } else if (LoadSave_BundleFileExists(fileName)) {
        bytes = LoadSave_ReadBundleFile(fileName, &length);
    }
    if (bytes == nullptr) return 0;
    CopyMemoryToBuffer(this, (const uint8_t*)bytes, length, sourceOffset, sourceSize, destinationOffset,
                       type == eBuffer_Grow || size == 0, type == eBuffer_Wrap, false);
    MEMORY_FREE(bytes);
    return 1;
}

void IBuffer::Base64Encode(RValue* out, int offset, int count)
{
    if (out == nullptr) return;
    Buffer_TakeRange(this, &offset, &count);
    // Room for the padded text and its terminator: 10 bytes need 16 characters and one zero, and
    // 40 / 3 + 4 is 17. Multiplying in 64 bits keeps a large count from overflowing.
    auto* text = (char*)MEMORY_ALLOC((size_t)(4 * (int64_t)count / 3 + 4));
    ::Base64Encode(count > 0 ? data + offset : nullptr, count, text);
    RValue_SetString(out, text);
    MEMORY_FREE(text);
}

int IBuffer::Base64Decode(const char* text, int destinationOffset, int count)
{
    if (text == nullptr) return 0;
    // Four characters decode to three bytes; the 4 on top covers the rounding down of the
    // division.
    int64_t capacity = (int64_t)strlen(text) * 3 / 4 + 4;
    if (capacity > BUFFER_MAX_SIZE) return 0;
    auto* bytes = (uint8_t*)MEMORY_ALLOC((size_t)capacity);
    ::Base64Decode(text, (int)capacity, bytes, false);
    CopyMemoryToBuffer(this, bytes, (int)capacity, 0, count, destinationOffset, type == eBuffer_Grow || size == 0,
                       type == eBuffer_Wrap, false);
    MEMORY_FREE(bytes);
    return 1;
}

// Feeds the digest's range: a wrap buffer from its offset lap after lap,
// others by the range rule. The laps of a small wrap buffer go in blocks of
// many laps, so a long range costs its bytes and not a call per lap.
template <typename Feed>
static void DigestRange(const IBuffer* buffer, int offset, int count, Feed feed)
{
    // An empty buffer feeds nothing, which leaves the digest of no bytes.
    if (buffer->size <= 0) return;
    // In a wrap buffer the count may exceed the size, and the bytes then repeat; for the other
    // types the range below replaces it.
    int64_t left = count < 0 ? buffer->size : count;
    int64_t at;
    if (buffer->type == eBuffer_Wrap) {
        at = Modulo(offset, buffer->size);
    } else {
        int start = offset, taken = count;
        Buffer_TakeRange(buffer, &start, &taken);
        at = start;
        left = taken;
    }
    const int64_t blockBytes = 1 << 16;
    if (buffer->type == eBuffer_Wrap && buffer->size < blockBytes && left > 2 * blockBytes) {
        // The block must be a whole number of laps, so that the byte after its last is its first
        // again and it can be fed repeatedly. A buffer of 100 bytes gives 65500. What remains at
        // the end is then simply the beginning of the block.
        int64_t block = blockBytes / buffer->size * buffer->size;
        auto* bytes = (uint8_t*)MEMORY_ALLOC((size_t)block);
        for (int64_t i = 0; i < block; i++) bytes[i] = buffer->data[(at + i) % buffer->size];
        for (; left >= block; left -= block) feed(bytes, (size_t)block);
        if (left > 0) feed(bytes, (size_t)left);
        MEMORY_FREE(bytes);
        return;
    }
    while (left > 0) {
        int64_t piece = buffer->size - at < left ? buffer->size - at : left;
        feed(buffer->data + at, (size_t)piece);
        left -= piece;
        at = 0;
    }
}

void IBuffer::MD5(RValue* out, int offset, int count)
{
    // Unlike SHA1 below, which gives the digest of no bytes, an empty buffer leaves out untouched.
    if (out == nullptr || size <= 0) return;
    MD5Context context;
    MD5_Init(&context);
    DigestRange(this, offset, count, [&](const uint8_t* bytes, size_t length) { MD5_Update(&context, bytes, length); });
    MD5_Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    RValue_SetString(out, text);
}

void IBuffer::SHA1(RValue* out, int offset, int count)
{
    if (out == nullptr) return;
    SHA1Context context;
    SHA1_Reset(&context);
    DigestRange(this, offset, count, [&](const uint8_t* bytes, size_t length) { SHA1_Input(&context, bytes, length); });
    SHA1_Result(&context);
    char text[41];
    SHA1_DigestText(&context, text);
    RValue_SetString(out, text);
}

// ---- Copies ----

// The piecewise copy shared by the two copy operations: count bytes from the
// source offset to the destination offset, each side running round its end
// when it wraps. The offsets are already in range and count is already cut
// for a side that does not wrap. usedSize (may be null) grows over each
// piece. The destination offset after the last piece.
static int64_t CopyPieces(uint8_t* destination, int64_t destinationSize, const uint8_t* source, int64_t sourceSize,
                          int64_t sourceAt, int64_t count, int64_t destinationAt, bool wrapDestination,
                          bool wrapSource, int* usedSize)
{
    // Of a copy longer than a wrapping destination only the last lap survives.
    if (wrapDestination && count > destinationSize) {
        // Both offsets move on by the bytes passed over, so what remains pairs the same source and
        // destination places as the full copy. With 10 bytes into a destination of 4, copying
        // starts 6 bytes later on each side.
        int64_t skipped = count - destinationSize;
        sourceAt = wrapSource ? Modulo(sourceAt + skipped, sourceSize) : sourceAt + skipped;
        destinationAt = Modulo(destinationAt + skipped, destinationSize);
        count = destinationSize;
    }
    while (count > 0) {
        // Each piece stops at the nearest end of a side that wraps, so a single memmove never
        // crosses one.
        int64_t piece = count;
        if (wrapSource && sourceSize - sourceAt < piece) piece = sourceSize - sourceAt;
        if (wrapDestination && destinationSize - destinationAt < piece) piece = destinationSize - destinationAt;
        // memmove, because the two sides may lie in the same memory and overlap.
        memmove(destination + destinationAt, source + sourceAt, (size_t)piece);
        if (usedSize != nullptr && destinationAt + piece > *usedSize)
            *usedSize = (int)(destinationAt + piece < destinationSize ? destinationAt + piece : destinationSize);
        count -= piece;
        sourceAt += piece;
        destinationAt += piece;
        if (wrapSource && sourceAt == sourceSize) sourceAt = 0;
        if (wrapDestination && destinationAt == destinationSize) destinationAt = 0;
    }
    // Equal to the size when a destination that does not wrap was filled to its end; a wrapping
    // one gives 0 there.
    return destinationAt;
}

// Source side of a copy: the offset into range and the count cut (negative:
// the whole source). False when there is no source.
static bool TakeSource(int sourceSize, int* sourceOffset, int64_t* count, bool wrapSource, int requested)
{
    if (sourceSize < 1) return false;
    *count = requested < 0 ? sourceSize : requested;
    // A wrapping source keeps its full count, so 7 bytes asked of a source of 3 repeat it.
    // Otherwise an offset past the end takes the last byte and the count is cut to what follows.
    if (wrapSource) {
        *sourceOffset = (int)Modulo(*sourceOffset, sourceSize);
    } else {
        int at = *sourceOffset < 0 ? 0 : *sourceOffset >= sourceSize ? sourceSize - 1 : *sourceOffset;
        *sourceOffset = at;
        if (*count > sourceSize - at) *count = sourceSize - at;
    }
    return true;
}

// Returns the destination offset after the copy, or -1 when nothing was copied. The source must
// not lie in the buffer's own block, since Resize may free that block before the copy.
int IBuffer::CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int sourceSize, int sourceOffset,
                                int count, int destinationOffset, bool grow, bool wrapDestination, bool wrapSource)
{
    if (buffer == nullptr || source == nullptr) return -1;
    int64_t n;
    if (!TakeSource(sourceSize, &sourceOffset, &n, wrapSource, count)) return -1;
    int64_t at = destinationOffset > 0 ? destinationOffset : 0;
    bool wraps = false;
    if (grow) {
        // Grows to exactly what is needed, without the doubling of GrowToFit. The destination then
        // never runs round, even for a wrap buffer that was empty.
        if (at + n > buffer->size && !buffer->Resize(at + n)) return -1;
    } else {
        if (buffer->size < 1) return -1;
        if (wrapDestination) {
            at = Modulo(at, buffer->size);
            wraps = true;
        } else {
            // A destination offset past the end fails, whereas a source offset past the end is
            // moved back to the last byte.
            if (at >= buffer->size) return -1;
            if (n > buffer->size - at) n = buffer->size - at;
        }
    }
    return (int)CopyPieces(buffer->data, buffer->size, source, sourceSize, sourceOffset, n, at, wraps, wrapSource,
                           &buffer->usedSize);
}

// The same copy between plain memory blocks: the destination can't grow, and there is no usedSize
// to follow it.
int Buffer_CopyMemory(uint8_t* destination, int destinationSize, const uint8_t* source, int sourceSize,
                      int sourceOffset, int count, int destinationOffset, bool wrapDestination, bool wrapSource)
{
    if (destination == nullptr || source == nullptr || destinationSize < 1) return -1;
    int64_t n;
    if (!TakeSource(sourceSize, &sourceOffset, &n, wrapSource, count)) return -1;
    int64_t at = destinationOffset > 0 ? destinationOffset : 0;
    if (wrapDestination) {
        at = Modulo(at, destinationSize);
    } else {
        if (at >= destinationSize) return -1;
        if (n > destinationSize - at) n = destinationSize - at;
    }
    return (int)CopyPieces(destination, destinationSize, source, sourceSize, sourceOffset, n, at, wrapDestination,
                           wrapSource, nullptr);
}

int IBuffer::Copy(int sourceOffset, int count, IBuffer* destination, int destinationOffset)
{
    if (destination == nullptr) return -1;
    // An empty destination may grow whatever its type, as it could not take a single byte
    // otherwise.
    bool grow = destination->type == eBuffer_Grow || destination->size == 0;
    bool wrapDestination = destination->type == eBuffer_Wrap;
    bool wrapSource = type == eBuffer_Wrap;
    if (destination != this)
        return CopyMemoryToBuffer(destination, data, size, sourceOffset, count, destinationOffset, grow,
                                  wrapDestination, wrapSource);
    // Within one buffer the source bytes are taken first: growing moves the block.
    if (size < 1) return -1;
    auto* copy = (uint8_t*)MEMORY_ALLOC((size_t)size);
    memcpy(copy, data, (size_t)size);
    int result = CopyMemoryToBuffer(this, copy, size, sourceOffset, count, destinationOffset, grow, wrapDestination,
                                    wrapSource);
    MEMORY_FREE(copy);
    return result;
}

// ---- Fill ----

// Writes (or zeroes, with bytes null) length bytes at offset, running round
// a wrap buffer's end (of more than one lap only the last survives); the
// offset and length are within the fill's range.
static void PutBytes(IBuffer* buffer, int64_t offset, const uint8_t* bytes, int64_t length)
{
    if (length <= 0) return;
    if (buffer->type == eBuffer_Wrap) {
        if (length > buffer->size) {
            // Both the offset and the bytes skip ahead, so the surviving lap lands where the full
            // write would have left it. A null bytes must stay null, since that is what asks for
            // zeroes.
            int64_t skipped = length - buffer->size;
            offset += skipped;
            if (bytes != nullptr) bytes += skipped;
            length = buffer->size;
        }
        int64_t at = Modulo(offset, buffer->size);
        while (length > 0) {
            int64_t piece = buffer->size - at < length ? buffer->size - at : length;
            if (bytes != nullptr) {
                memcpy(buffer->data + at, bytes, (size_t)piece);
                bytes += piece;
            } else {
                memset(buffer->data + at, 0, (size_t)piece);
            }
            length -= piece;
            at = 0;
        }
    } else {
        if (bytes != nullptr)
            memcpy(buffer->data + offset, bytes, (size_t)length);
        else
            memset(buffer->data + offset, 0, (size_t)length);
    }
}

// Euclid's method: for 10 and 4 the pair goes to 4 and 2, then to 2 and 0, which gives 2.
// FillResumePoint needs it for the least common multiple.
static int64_t GreatestCommonDivisor(int64_t a, int64_t b)
{
    while (b != 0) {
        int64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// Where a zero-gap fill of a wrap buffer over [start, end) may begin instead
// of start and leave the same bytes: a place the walk really reaches, at
// least one lap (and one element) before the end, so that every byte is still written and the
// last write of each is the walk's own. The walk's step depends only on its
// place modulo lcm(size, alignment): from a place on its cycle (found by
// Brent's method, in no more steps than the buffer has aligned places) it
// comes back in the same state a whole number of cycles on. start when no
// later place is worth it.
static int64_t FillResumePoint(const IBuffer* buffer, int64_t start, int64_t end, int64_t element, int stride)
{
    int64_t size = buffer->size;
    // The last place from which a full lap, and at least one whole element, still follows.
    int64_t limit = end - (size > element ? size : element);
    if (limit <= start) return start;
    // A fixed stride reaches start plus any multiple of it, so this takes the last multiple up to
    // the limit: from 0 with limit 90 and stride 4 it is 88.
    if (stride >= 1) return start + (limit - start) / stride * stride;
    int64_t mask = buffer->alignment - 1;
    // The least common multiple, divided before multiplying to stay small; 20 for size 10 and
    // alignment 4. The write test depends on the place modulo size and the rounding on the place
    // modulo alignment, so equal remainders by this number mean equal steps from there on.
    int64_t period = size / GreatestCommonDivisor(size, buffer->alignment) * buffer->alignment;
    // Must stay the same walk as the loop in Fill; if the two differ, the place returned may be
    // one that Fill never reaches.
    auto step = [&](int64_t at) {
        bool write = (Modulo(at, size) & mask) == 0;
        return ((write ? at + element : at + 1) + mask) & ~mask;
    };
    int64_t tortoise = start;
    int64_t hare = step(start);
    int64_t power = 1, lap = 1;
    while ((hare - tortoise) % period != 0) {
        // The walk has passed the limit before repeating itself, so there is no cycle to jump by.
        if (hare > limit) return start;
        // Moves the saved place up to the hare after 1, 2, 4 and so on steps, so that it ends up
        // on the cycle even if the walk began outside it.
        if (power == lap) {
            tortoise = hare;
            power *= 2;
            lap = 0;
        }
        hare = step(hare);
        lap++;
    }
    if (tortoise > limit) return start;
    int64_t cycle = hare - tortoise;
    // Jumps over as many whole cycles as fit before the limit, landing where the walk would arrive
    // in the same state.
    return tortoise + (limit - tortoise) / cycle * cycle;
}

void IBuffer::Fill(int offset, int count, int dataType, RValue* value, int stride, bool zeroGaps)
{
    if (size <= 0) return;
    ValueBytes value_;
    if (!MakeValueBytes(dataType, value, &value_) || value_.length == 0) return;
    // An empty string still has its terminator, so the length test above does not catch it; it
    // fills nothing, like an empty text.
    if ((dataType == eBuffer_String || dataType == eBuffer_Text) && value_.at[0] == 0) return;
    int64_t range = count < 0 ? size : count;
    int64_t start = offset;
    if (type == eBuffer_Wrap) {
        // Only the start is brought into range. The walk then runs on past size, and PutBytes
        // turns each place into one inside the buffer.
        start = Modulo(offset, size);
    } else {
        if (offset < 0 || offset >= size) return;
        if (range > size - start) range = size - start;
    }
    int64_t end = start + range;
    // A stride smaller than the value cuts the value: 8 bytes with a stride of 4 write their first
    // 4 bytes each time.
    int64_t element = stride >= 1 && stride < value_.length ? stride : value_.length;
    int64_t mask = alignment - 1;
    // A range of many laps: only the last lap's writes survive.
    if (type == eBuffer_Wrap && zeroGaps) start = FillResumePoint(this, start, end, element, stride);
    int64_t usedEnd = start;
    while (start < end) {
        // A tail too short for an element never gets part of one; it is zeroed or left as it was.
        if (end - start < element) {
            if (zeroGaps) {
                PutBytes(this, start, nullptr, end - start);
                usedEnd = end;
            }
            break;
        }
        // Without a stride only aligned places in the buffer are written. In a wrap buffer of 10
        // bytes with alignment 4, the walk's place 12 is place 2 of the buffer, so it is passed
        // over.
        bool write = stride >= 1 || (Modulo(start, size) & mask) == 0;
        int64_t written = start;
        if (write) {
            PutBytes(this, start, value_.at, element);
            written = start + element;
            usedEnd = written;
        }
        // Without a stride the next place is the first aligned one after the element, or after
        // this byte if nothing was written. One-byte values with alignment 4 go to 0, 4 and 8.
        int64_t next = stride >= 1 ? start + stride : ((write ? written : start + 1) + mask) & ~mask;
        if (next > end) next = end;
        // The bytes between two elements count as used only when they are zeroed.
        if (zeroGaps && next > written) {
            PutBytes(this, written, nullptr, next - written);
            usedEnd = next;
        }
        start = next;
    }
    GrowUsed(this, type == eBuffer_Wrap && usedEnd > size ? size : usedEnd);
}

// ---- Surfaces ----

uint8_t* IBuffer::SurfaceRows(int64_t width, int64_t height, int offset, int rowGap) const
{
    // A negative offset or row gap would reach before the block.
    if (width < 1 || height < 1 || offset < 0 || rowGap < 0) return nullptr;
    int64_t row = 4 * width;
    // Four bytes a pixel, and no gap needed after the last row: 2 by 3 pixels with a gap of 4 take
    // 2 * 12 + 8 = 32 bytes from the offset.
    if (offset + (height - 1) * (row + rowGap) + row > size) return nullptr;
    return data + offset;
}

// ---- Texts and raw bytes ----

int IBuffer::WriteString(IBuffer* buffer, const char* text)
{
    // A null text is stored as the single character 4, which keeps it apart from an empty text,
    // stored as its terminator alone.
    RValue_SetString(&buffer->scratch, text != nullptr ? text : "\x04");
    int result = buffer->Write(eBuffer_String, &buffer->scratch);
    // The release has to come first, since UndefinedValue only overwrites.
    RValue_Release(&buffer->scratch);
    UndefinedValue(&buffer->scratch);
    return result;
}

// Returns a duplicate, as the scratch value holding the text is released before the return. A
// failed Read leaves a number in the scratch value, which gives null.
char* IBuffer::ReadString(IBuffer* buffer)
{
    char* text = nullptr;
    buffer->Read(eBuffer_String, &buffer->scratch);
    if (RValue_Kind(&buffer->scratch) == KIND_STRING && buffer->scratch.pRefString != nullptr &&
        buffer->scratch.pRefString->text != nullptr)
        text = VM_StrDup(buffer->scratch.pRefString->text);
    RValue_Release(&buffer->scratch);
    UndefinedValue(&buffer->scratch);
    return text;
}

bool IBuffer::WriteS32(IBuffer* buffer, int32_t number)
{
    SetReal(&buffer->scratch, number);
    int result = buffer->Write(eBuffer_S32, &buffer->scratch);
    // Needs no release, as the scratch value holds only a number.
    UndefinedValue(&buffer->scratch);
    return result == 0;
}

// Sets number to 0 when the read fails, so the result tells a stored 0 from a failure.
bool IBuffer::ReadS32(IBuffer* buffer, int32_t* number)
{
    bool read = buffer->Read(eBuffer_S32, &buffer->scratch) == 0;
    *number = read ? (int32_t)buffer->scratch.val : 0;
    RValue_Release(&buffer->scratch);
    UndefinedValue(&buffer->scratch);
    return read;
}

// Returns the count of bytes written, not of elements. The bytes go to the position as it stands,
// without the alignment that Write applies.
int IBuffer::WriteBytes(IBuffer* buffer, const void* source, int elementSize, int elementCount)
{
    int64_t n = (int64_t)elementSize * elementCount;
    if (buffer == nullptr || source == nullptr || n <= 0 || n > BUFFER_MAX_SIZE) return 0;
    int64_t at = buffer->position > 0 ? buffer->position : 0;
    const auto* bytes = (const uint8_t*)source;
    if (buffer->type == eBuffer_Grow) {
        if (at + n > buffer->size && !buffer->Resize(at + n)) return 0;
    } else if (buffer->type == eBuffer_Wrap) {
        if (buffer->size < 1) return 0;
        at = Modulo(at, buffer->size);
        WrapScatter(buffer, at, bytes, n);
        int64_t end = at + n;
        buffer->position = (int)Modulo(end, buffer->size);
        // Takes the end before it was run round, so passing the buffer's end marks all of it as
        // used.
        GrowUsed(buffer, end);
        return (int)n;
    } else {
        if (buffer->size < 1 || at >= buffer->size) return 0;
        // A buffer that can't grow takes what fits, which may end in the middle of an element; the
        // smaller count is returned.
        if (n > buffer->size - at) n = buffer->size - at;
    }
    memcpy(buffer->data + at, bytes, (size_t)n);
    buffer->position = (int)(at + n);
    GrowUsed(buffer, at + n);
    return (int)n;
}

// Returns the bytes read, limited by size and not by usedSize. A wrap buffer always delivers the
// full count, repeating its contents when more than a lap is asked for; the other types stop at
// the end.
int IBuffer::ReadBytes(IBuffer* buffer, void* destination, int elementSize, int elementCount)
{
    int64_t n = (int64_t)elementSize * elementCount;
    if (buffer == nullptr || destination == nullptr || n <= 0 || n > INT32_MAX) return 0;
    auto* out = (uint8_t*)destination;
    if (buffer->type == eBuffer_Wrap) {
        if (buffer->size < 1) return 0;
        int64_t at = Modulo(buffer->position, buffer->size);
        for (int64_t left = n; left > 0;) {
            int64_t piece = buffer->size - at < left ? buffer->size - at : left;
            memcpy(out, buffer->data + at, (size_t)piece);
            out += piece;
            left -= piece;
            at = (at + piece) % buffer->size;
        }
        buffer->position = (int)Modulo(buffer->position + n, buffer->size);
        return (int)n;
    }
    int64_t at = buffer->position > 0 ? buffer->position : 0;
    if (at >= buffer->size) return 0;
    if (n > buffer->size - at) n = buffer->size - at;
    memcpy(out, buffer->data + at, (size_t)n);
    buffer->position = (int)(at + n);
    return (int)n;
}

// ---- The fast kind ----

int Buffer_Fast::Write(int dataType, RValue* value)
{
    if (dataType != eBuffer_U8) return -4;
    if (position < 0 || position >= size) return -2;
    // Keeps the low 8 bits: 300 is stored as 44.
    data[position++] = (uint8_t)TNGetInt32(value, 0);
    return 0;
}

int Buffer_Fast::Read(int dataType, RValue* out)
{
    // out is 0 on each failing path; unlike the general Read, a position at the end is told by -2
    // and not by -3 in out.
    SetReal(out, 0.0);
    if (dataType != eBuffer_U8) return -4;
    if (position < 0 || position >= size) return -2;
    SetReal(out, data[position++]);
    return 0;
}

void Buffer_Fast::Peek(int offset, int dataType, RValue* out)
{
    SetReal(out, 0.0);
    if (dataType == eBuffer_U8 && offset >= 0 && offset < size) SetReal(out, data[offset]);
}

void Buffer_Fast::Poke(int offset, int dataType, RValue* value)
{
    // Another type or an offset outside the buffer is ignored without a sign to the caller.
    if (dataType == eBuffer_U8 && offset >= 0 && offset < size) data[offset] = (uint8_t)TNGetInt32(value, 0);
}
