// CStream. Every access goes through BytesLeft and Reserve, which are the only
// places that look at the position against the buffer.
#include "core/CStream.h"

#include <climits>
#include <cstring>
#include <zlib.h>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"

// Moves bytes and little-endian numbers through one buffer with a single position shared by
// reading and writing, so data just written must be rewound before it is read back. Number and
// text writers end in WriteBytes, which reserves room first and then advances the position.
// Readers check what is left and do not advance when a fixed-size number is incomplete.
// Decompression chains these parts: input is taken in chunks from one stream and the inflated
// bytes are appended to another. The hex and script-text routines work on the buffer directly.
static const int kInflateChunk = 16384;

CStream::CStream(int initialSize)
{
    borrowed = 0;
    position = 0;
    size = initialSize > 0 ? initialSize : 0;
    data = size ? (uint8_t*)MemoryManager_Alloc((size_t)size, __FILE__, __LINE__, true) : nullptr;
    // A failed allocation must not leave a size without bytes behind it.
    if (data == nullptr) size = 0;
}

CStream::~CStream()
{
    if (!borrowed) MemoryManager_Free(data);
    data = nullptr;
    size = 0;
}

void CStream::Free(CStream* stream) { delete stream; }

int32_t CStream::Seek(int32_t offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = (int64_t)position + offset; break;
    case 2: target = (int64_t)size + offset; break;
    default: return position;
    }
    // Kept within int32 so later arithmetic on the position cannot overflow.
    if (target > INT32_MAX) target = INT32_MAX;
    if (target < INT32_MIN) target = INT32_MIN;
    // A position outside the buffer is accepted here. A later write past the end grows the buffer
    // across the gap, while a write before the start is refused by Reserve.
    position = (int32_t)target;
    return position;
}

// Bytes between the position and the end; 0 when the position is outside.
int32_t CStream::BytesLeft() const
{
    if (data == nullptr || position < 0 || position >= size) return 0;
    return size - position;
}

// Makes room for count bytes at the position. A borrowed stream that must
// grow gets a copy of its view as its own buffer first.
bool CStream::Reserve(int32_t count)
{
    if (position < 0 || count < 0) return false;
    // Summed in 64 bits, since position plus count can exceed int32.
    int64_t need = (int64_t)position + count;
    if (need > INT32_MAX) return false;
    if (data != nullptr && need <= size) return true;
    // With size 100 and position 90, writing 20 bytes needs 110 and grows to 200; writing 500
    // needs 590 and grows to exactly that.
    int64_t grown = need > 2 * (int64_t)size ? need : 2 * (int64_t)size;
    if (grown > INT32_MAX) grown = need;
    uint8_t* block;
    if (borrowed) {
        block = (uint8_t*)MemoryManager_Alloc((size_t)grown, __FILE__, __LINE__, true);
        if (block == nullptr) return false;
        if (data && size > 0) memcpy(block, data, (size_t)size);
        // From here the block belongs to this stream, so the destructor and later growth treat it
        // as its own.
        borrowed = 0;
    } else {
        block = (uint8_t*)MemoryManager_Realloc(data, (size_t)grown, __FILE__, __LINE__);
        if (block == nullptr) return false;
        int32_t kept = data ? size : 0;
        // The position may lie beyond the old end, so the added bytes are zeroed rather than left
        // with arbitrary contents.
        memset(block + kept, 0, (size_t)(grown - kept));
    }
    // Fields change only after the allocation succeeded, so a failed growth keeps the old buffer
    // and size.
    data = block;
    size = (int32_t)grown;
    return true;
}

int32_t CStream::WriteBytes(const void* source, int32_t length)
{
    // A write is all or nothing: it returns the full length or 0, and on 0 the position stays put.
    if (source == nullptr || length <= 0 || !Reserve(length)) return 0;
    memmove(data + position, source, (size_t)length);
    position += length;
    return length;
}

int32_t CStream::Read(void* destination, int32_t length)
{
    if (destination == nullptr) return 0;
    // A short read is not an error: asking for 10 bytes with 4 left returns 4.
    int32_t count = BytesLeft() < length ? BytesLeft() : length;
    if (count <= 0) return 0;
    memcpy(destination, data + position, (size_t)count);
    position += count;
    return count;
}

int32_t CStream::CopyFrom(CStream* source, int32_t length, bool borrow)
{
    if (source == nullptr || source == this) return 0;
    // Length 0 ignores the source's position and the borrow flag, and leaves the source at its
    // end.
    if (length == 0) {
        source->position = 0;
        int32_t count = source->data ? WriteBytes(source->data, source->size) : 0;
        source->position = source->size;
        return count;
    }
    int32_t available = source->BytesLeft();
    int32_t count = length < available ? length : available;
    if (count < 0) count = 0;
    if (borrow) {
        if (!borrowed) MemoryManager_Free(data);
        borrowed = 1;
        data = count ? source->data + source->position : nullptr;
        // The position starts at the end of the view, so a reader must rewind it first. Writes
        // that fit inside the view change the source's own bytes, because Reserve makes a copy
        // only for growth.
        size = position = count;
    } else {
        if (count == 0) return 0;
        // Returns 0 if this stream cannot grow, and then the source does not advance either.
        count = WriteBytes(source->data + source->position, count);
    }
    source->position += count;
    return count;
}

void CStream::LoadFromFile(const char* name, int32_t skip)
{
    if (!borrowed) MemoryManager_Free(data);
    borrowed = 0;
    data = nullptr;
    size = 0;
    int length = 0;
    uint8_t* file = (uint8_t*)LoadSave_ReadSaveOrBundleFile(name, &length);
    if (file == nullptr) return;
    if (skip < 0) skip = 0;
    // A skip of the whole length or more leaves the stream empty, like a missing file.
    if (skip < length) {
        data = (uint8_t*)MemoryManager_Alloc((size_t)(length - skip), __FILE__, __LINE__, true);
        if (data) {
            memcpy(data, file + skip, (size_t)(length - skip));
            size = length - skip;
        }
    }
    MemoryManager_Free(file);
}

uint32_t CStream::ReadU32()
{
    // Returns 0 without moving, so the result alone cannot tell a stored zero from missing data.
    if (BytesLeft() < 4) return 0;
    const uint8_t* bytes = data + position;
    position += 4;
    // Assembled byte by byte to be independent of the host's byte order: 01 02 00 00 gives 513.
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

uint64_t CStream::ReadU64()
{
    // Checked for all 8 bytes up front, so a truncated number does not lose its first half.
    if (BytesLeft() < 8) return 0;
    uint64_t low = ReadU32();
    uint64_t high = ReadU32();
    return low | high << 32;
}

double CStream::ReadDouble()
{
    uint64_t bits = ReadU64();
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

void CStream::WriteU32(uint32_t value)
{
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    WriteBytes(bytes, 4);
}

void CStream::WriteU64(uint64_t value)
{
    // Room for both halves is reserved first, so a failure cannot leave half a number in the
    // stream.
    if (!Reserve(8)) return;
    WriteU32((uint32_t)value);
    WriteU32((uint32_t)(value >> 32));
}

void CStream::WriteDouble(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    WriteU64(bits);
}

void CStream::WriteString(const char* text)
{
    size_t length = text ? strlen(text) : 0;
    if (length > INT32_MAX) length = 0;
    // Null and empty texts are both stored as count 0, which ReadString returns as null.
    WriteU32((uint32_t)length);
    if (length) WriteBytes(text, (int32_t)length);
}

void CStream::ReadString(char** text)
{
    int32_t left = BytesLeft();
    if (left <= 0) {
        *text = (char*)MemoryManager_Alloc(1, __FILE__, __LINE__, true);
        return;
    }
    // The count takes as many of its four bytes as remain.
    int32_t take = left < 4 ? left : 4;
    uint32_t count = 0;
    // If only 05 00 remains, the count is 5 with nothing after it, and the result is an empty
    // text.
    for (int32_t i = 0; i < take; i++) count |= (uint32_t)data[position + i] << (8 * i);
    position += take;
    if (count == 0) {
        *text = nullptr;
        return;
    }
    // Sized by the bytes really there, not by the stored count.
    left = BytesLeft();
    // A count of 10 with 4 bytes left copies 4.
    int32_t copied = count < (uint32_t)left ? (int32_t)count : left;
    char* result = (char*)MemoryManager_Alloc((size_t)copied + 1, __FILE__, __LINE__, true);
    if (result && copied) memcpy(result, data + position, (size_t)copied);
    if (result) position += copied;
    *text = result;
}

void CStream::ToHex(char** text)
{
    static const char digits[] = "0123456789ABCDEF";
    // Limited to the buffer, as the position may be past its end: position 5 with size 3 converts
    // 3 bytes.
    int32_t count = data == nullptr ? 0 : position < size ? position : size;
    if (count < 1) {
        *text = nullptr;
        return;
    }
    char* result = (char*)MemoryManager_Alloc(2 * (size_t)count + 1, __FILE__, __LINE__, true);
    if (result) {
        for (int32_t i = 0; i < count; i++) {
            result[2 * i] = digits[data[i] >> 4];
            result[2 * i + 1] = digits[data[i] & 15];
        }
    }
    *text = result;
}

static bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Letters count as their low four bits + 9, whatever they are.
static int HexValue(char c) { return c >= '0' && c <= '9' ? c - '0' : (c & 15) + 9; }

void CStream::FromHex(const char* text)
{
    if (text == nullptr || text[0] == '\0') return;
    size_t length = strlen(text);
    int64_t pairs = 0;
    // A trailing odd digit forms no pair, so "ABC" counts one.
    for (size_t i = 0; i + 1 < length; i += 2)
        if (IsHexDigit(text[i]) && IsHexDigit(text[i + 1])) pairs++;
    if (pairs > INT32_MAX) return;
    if (pairs > 0) {
        uint8_t* block;
        // A view gets a fresh block, because reallocating would touch memory owned by its source.
        if (borrowed) {
            block = (uint8_t*)MemoryManager_Alloc((size_t)pairs, __FILE__, __LINE__, true);
        } else {
            block = (uint8_t*)MemoryManager_Realloc(data, (size_t)pairs, __FILE__, __LINE__);
        }
        if (block == nullptr) return;
        borrowed = 0;
        data = block;
        for (int64_t i = 0; i < pairs; i++)
            data[i] = (uint8_t)(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
    }
    size = (int32_t)pairs;
    position = 0;
}

static voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    // Widened before multiplying, so the product is not computed in 32-bit uInt.
    return MemoryManager_Alloc((size_t)items * size, __FILE__, __LINE__, true);
}

static void ZFree(voidpf, voidpf block) { MemoryManager_Free(block); }

int CStream::Inflate(CStream* input, CStream* output)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    zs.zalloc = ZAlloc;
    zs.zfree = ZFree;
    int result = inflateInit(&zs);
    if (result != Z_OK) return result;

    // Static to keep 32 KB off the stack, and per thread so that parallel calls do not share
    // buffers.
    static thread_local uint8_t in[kInflateChunk];
    static thread_local uint8_t out[kInflateChunk];
    do {
        int32_t got = input->Read(in, kInflateChunk);
        // Input that ends before the stream's end marker leaves the loop here and is reported as
        // Z_DATA_ERROR below.
        if (got == 0) break;
        zs.avail_in = (uInt)got;
        zs.next_in = in;
        // A full output chunk may mean more is pending for the same input. For 40000 bytes from
        // one input chunk, the passes yield 16384, 16384 and 7232.
        do {
            zs.avail_out = kInflateChunk;
            zs.next_out = out;
            result = inflate(&zs, Z_NO_FLUSH);
            // No dictionary is ever supplied, so a request for one counts as damaged data.
            if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
            // Z_BUF_ERROR is deliberately absent: zlib returns it when a call can make no
            // progress, and more input can resolve that.
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
                inflateEnd(&zs);
                return result;
            }
            int32_t have = kInflateChunk - (int32_t)zs.avail_out;
            if (have > 0 && output->WriteBytes(out, have) != have) {
                inflateEnd(&zs);
                return Z_ERRNO;
            }
        } while (zs.avail_out == 0);
    } while (result != Z_STREAM_END);
    inflateEnd(&zs);
    return result == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

CStream* CStream::ZDecompress(CStream* source)
{
    CStream* output = new CStream(0);
    CStream* view = new CStream(0);
    uint32_t length = source->ReadU32();
    view->CopyFrom(source, length > INT32_MAX ? INT32_MAX : (int32_t)length, true);
    // CopyFrom leaves the position at the end, while Inflate reads from the position.
    view->position = 0;
    dbg_csol->Output("ZDecompressStream %d\n", (int)length);
    int result = Inflate(view, output);
    Free(view);
    if (result != 0) {
        // Output inflated before the failure is discarded, so callers get a complete result or
        // null.
        Free(output);
        return nullptr;
    }
    dbg_csol->Output("Done ZDecompressStream\n");
    // Writing left the position at the end of the output.
    output->position = 0;
    return output;
}

void CStream::DecodeScriptText(CStream* stream, uint32_t seed, int variantA, int variantB)
{
    if (stream == nullptr || stream->data == nullptr) return;
    // Key table from an xorshift generator; variant a shifts where the table
    // starts, variant b also mixes in the byte offset's high bits.
    uint8_t table[256];
    // The state must not be 0: xorshift would stay at 0, and the all-zero table would contribute
    // nothing to the key.
    uint32_t state = seed ? seed : 0x9E3779B9u;
    for (int i = 0; i < 256; i++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        table[i] = (uint8_t)(state >> 24);
    }
    for (int32_t i = 0; i < stream->size; i++) {
        // The index wraps at 256: with variantA 3, offset 0 uses table[3] and offset 253 uses
        // table[0].
        uint8_t key = table[((uint32_t)i + (uint32_t)variantA) & 255];
        // Varies the key between 256-byte stretches: offset 600 mixes in 2, and offsets below 256
        // mix in 0.
        if (variantB) key ^= (uint8_t)(i >> 8);
        stream->data[i] ^= key;
    }
}
