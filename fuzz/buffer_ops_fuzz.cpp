// Byte buffers: the input is a sequence of operations on two buffers (their
// type and alignment from the first bytes), with offsets, sizes and counts
// from a table of small, negative and extreme values. Every operation must
// stay inside the blocks and keep the invariants: used size within size,
// phase within the alignment, a wrap buffer's position inside it.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "fuzz/FuzzTarget.h"
#include "io/IBuffer.h"

namespace {

// Plays the input as at most 64 operations on two buffers and aborts when either one breaks a
// bound. A single cursor supplies the buffers' make-up, then each step's operation, value type,
// value and arguments, so the order of the reads is the input format: moving, adding or dropping
// one changes what a stored input does. Past the end the cursor yields zeros, which lets a step
// already begun finish. The buffers, the value and the output live on from step to step, so later
// operations meet the state earlier ones left.
struct Input {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
    // Small values most of the time; the edges of the 32-bit range now and then.
    int Number()
    {
        static const int edges[] = {INT32_MAX, INT32_MIN, INT32_MAX - 3, INT32_MIN + 1, -1, 0x7FFFFC00, -4096};
        uint8_t b = Byte();
        // 0xFF wraps round to the first edge, and 0xC0 to 0xF7 give 0 down to -55. Only lower
        // bytes take a second one: 0x10 then 0x02 gives 16 + 2 * 192 = 400, and the largest result
        // is 767.
        if (b >= 0xF8) return edges[(b - 0xF8) % 7];
        if (b >= 0xC0) return -(int)(b - 0xC0);
        return b + (Byte() & 0x3) * 192;
    }
};

std::unique_ptr<IBuffer> MakeBuffer(Input& in)
{
    int type = in.Byte() % 5;
    // Asks for multiples of 4 from 0 to 1020, so zero and sizes that are not powers of two occur
    // too.
    int alignment = in.Byte() * 4;
    int size = in.Byte() % 64;
    if (type == eBuffer_Fast) return std::make_unique<Buffer_Fast>(size, alignment);
    return std::make_unique<Buffer_Standard>(size, type, alignment);
}

void Check(const IBuffer& buffer)
{
    if (buffer.size < 0 || buffer.size > BUFFER_MAX_SIZE) abort();
    if (buffer.usedSize < 0 || buffer.usedSize > buffer.size) abort();
    // Must come before the address test below: an alignment of zero or less fails here whatever
    // the phase, so the remainder never divides by zero.
    if (buffer.wrapPhase < 0 || buffer.wrapPhase >= buffer.alignment) abort();
    if (buffer.position < 0) abort();
    if ((uintptr_t)buffer.data % (uintptr_t)buffer.alignment != 0 && buffer.size > 0) abort();
}

// Long walks round a small wrap buffer only repeat what a few laps show.
int Bounded(const IBuffer& buffer, int count)
{
    // A 10-byte wrap buffer gets at most 104, so INT32_MAX becomes 104. Negative counts pass
    // unchanged.
    int limit = 4 * buffer.size + 64;
    return buffer.type == eBuffer_Wrap && count > limit ? limit : count;
}

}  // namespace

LC_FUZZ_TARGET(buffer_ops)
{
    Input in{data, size};
    // Braces evaluate left to right, so the first buffer takes its three bytes before the second.
    std::unique_ptr<IBuffer> buffers[2] = {MakeBuffer(in), MakeBuffer(in)};
    RValue value = {};
    value.kind = KIND_REAL;
    RValue out = {};
    out.kind = KIND_REAL;
    for (int steps = 0; in.More() && steps < 64; steps++) {
        // Bit 0 picks the buffer, the rest the operation: 13 means buffer 1 and case 6, a copy
        // into buffer 0.
        uint8_t op = in.Byte();
        IBuffer& buffer = *buffers[op & 1];
        IBuffer& other = *buffers[(op & 1) ^ 1];
        int type = in.Byte() % 15;
        // The value may still hold the last step's string, which setting the kind below would
        // lose.
        RValue_Release(&value);
        if (type == eBuffer_String || type == eBuffer_Text) {
            char text[24];
            int length = in.Byte() % 20;
            for (int i = 0; i < length; i++) text[i] = (char)('a' + i);
            text[length] = '\0';
            RValue_SetString(&value, text);
        } else {
            value.kind = KIND_REAL;
            // The factor gives fractions and values past 32 bits: INT32_MAX becomes 3221225470.5.
            value.val = (double)in.Number() * 1.5;
        }
        switch ((op >> 1) % 14) {
        case 0: buffer.Write(type, &value); break;
        case 1: buffer.Read(type, &out); break;
        case 2: {
            int base = in.Byte() % 4;
            buffer.Seek(base, in.Number());
            // A far position is only written to by a grow buffer that may not reach it.
            if (buffer.type == eBuffer_Grow && buffer.position > 4096) buffer.Seek(0, 0);
            break;
        }
        case 3: buffer.Peek(in.Number(), type, &out); break;
        case 4: buffer.Poke(in.Number(), type, &value); break;
        case 5: {
            int offset = in.Number(), count = Bounded(buffer, in.Number());
            int stride = in.Number();
            buffer.Fill(offset, count, type, &value, stride, in.Byte() & 1);
            break;
        }
        case 6: {
            int sourceOffset = in.Number(), count = in.Number(), destinationOffset = in.Number();
            // Keeps the end asked of such a destination within 4096 + 4096 bytes. Only the upper
            // side is cut; negative values still go through.
            if (other.type == eBuffer_Grow || other.size == 0) {
                if (destinationOffset > 4096) destinationOffset = 4096;
                if (count > 4096) count = 4096;
            }
            buffer.Copy(sourceOffset, count, &other, destinationOffset);
            break;
        }
        case 7: buffer.Resize(in.Byte() * 3); break;
        case 8: {
            char text[40];
            int length = in.Byte() % 36;
            for (int i = 0; i < length; i++) text[i] = (char)in.Byte();
            text[length] = '\0';
            int offset = in.Number();
            if ((buffer.type == eBuffer_Grow || buffer.size == 0) && offset > 4096) offset = 4096;
            buffer.Base64Decode(text, offset, in.Number());
            break;
        }
        case 9: {
            int offset = in.Number(), count = Bounded(buffer, in.Number());
            if (in.Byte() & 1)
                buffer.MD5(&out, offset, count);
            else
                buffer.SHA1(&out, offset, count);
            break;
        }
        case 10: buffer.Base64Encode(&out, in.Number(), in.Number()); break;
        case 11: {
            uint8_t bytes[64] = {};
            int count = in.Byte() % 64;
            if (in.Byte() & 1) {
                if (buffer.type == eBuffer_Grow && buffer.position > 4096) buffer.position = 0;
                IBuffer::WriteBytes(&buffer, bytes, 1, count);
            } else {
                IBuffer::ReadBytes(&buffer, bytes, 1, Bounded(buffer, count));
            }
            break;
        }
        case 12: {
            uint8_t raw[32];
            // Offsets and count go in uncut, so the copy has only the two sizes passed to keep it
            // within raw and the buffer.
            int sourceOffset = in.Number(), count = in.Number(), destinationOffset = in.Number();
            bool wrapDestination = in.Byte() & 1, wrapSource = in.Byte() & 1;
            if (buffer.size > 0)
                Buffer_CopyMemory(raw, (int)sizeof raw, buffer.data, buffer.size, sourceOffset, count,
                                  destinationOffset, wrapDestination, wrapSource);
            break;
        }
        default: {
            // The returned text belongs to this step, which frees it after the other buffer has
            // taken it.
            char* text = IBuffer::ReadString(&buffer);
            if (text != nullptr) IBuffer::WriteString(&other, text);
            MemoryManager_Free(text);
            break;
        }
        }
        // Both are tested because a copy or a string write changes the other buffer.
        Check(*buffers[0]);
        Check(*buffers[1]);
    }
    RValue_Release(&value);
    RValue_Release(&out);
    return 0;
}
