/*
 * Drives typed memory buffers with small known values and compares the bytes, size, position and
 * result code they leave. Write, Read and Seek share one position, so tests seek back between
 * writing and reading, while Peek and Poke take an offset and leave the position alone. Wrap
 * buffers run round at their end and also keep a phase, which holds the alignment grid steady from
 * lap to lap. Where the expected bytes are too many to list, a second, simpler calculation gives
 * them: a place by place walk for fills, and a digest of the bytes laid end to end.
 */
#include "io/IBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MD5.h"
#include "core/MemoryManager.h"
#include "core/TempRoots.h"

namespace {

// A real owns no memory, so unlike the string in Str it can be dropped without a release.
RValue Real(double value)
{
    RValue v = {};
    v.kind = KIND_REAL;
    v.val = value;
    return v;
}

// Owns a string value for the length of a scope, so a failed assertion that leaves the test early
// still releases it.
struct Str {
    RValue value = {};
    explicit Str(const char* text) { RValue_SetString(&value, text); }
    ~Str() { RValue_Release(&value); }
};

struct Out {
    RValue value = {};
    ~Out() { RValue_Release(&value); }
    double real() const { return value.val; }
    std::string text() const
    {
        return RValue_Kind(&value) == KIND_STRING && value.pRefString->text ? value.pRefString->text : "<none>";
    }
};

// The fast buffer is a class of its own, whereas the other types are one class told apart by the
// type code.
std::unique_ptr<IBuffer> Make(int size, int type, int alignment = 1)
{
    if (type == eBuffer_Fast) return std::make_unique<Buffer_Fast>(size, alignment);
    return std::make_unique<Buffer_Standard>(size, type, alignment);
}

// Copies the whole block by size and not by usedSize, so bytes never written are compared too.
std::vector<uint8_t> Bytes(const IBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.size);
}

int WriteReal(IBuffer& buffer, int type, double value)
{
    RValue v = Real(value);
    return buffer.Write(type, &v);
}

TEST(IBufferTest, AlignmentRequestsRoundUpToAPowerOfTwoModulo512)
{
    // The request is reduced modulo 512 before rounding up, so 511 becomes 512 but 512 itself
    // becomes 0 and ends as 1. -1 counts as 511 and gives 512.
    const struct {
        int request, alignment;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {16, 16}, {17, 32}, {100, 128}, {300, 512},
                 {511, 512}, {512, 1}, {1024, 1}, {-1, 512}};
    for (const auto& c : cases) {
        Buffer_Standard buffer(8, eBuffer_Fixed, c.request);
        EXPECT_EQ(buffer.alignment, c.alignment) << c.request;
        // The address of the block has to be aligned, not just the offsets inside it.
        EXPECT_EQ((uintptr_t)buffer.data % (uintptr_t)c.alignment, 0u) << c.request;
        EXPECT_EQ(buffer.usedSize, 8);
    }
}

TEST(IBufferTest, EveryDataTypeRoundTripsAndHasItsSize)
{
    // Values too large for a type keep their low bits: 300 - 256 = 44, 200 - 256 = -56 as signed,
    // 70000 - 65536 = 4464 and 40000 - 65536 = -25536. A bool stores any non-zero number as 1.
    const struct {
        int type;
        double written, read;
        int bytes;
    } cases[] = {
        {eBuffer_U8, 300, 44, 1},         {eBuffer_S8, 200, -56, 1},           {eBuffer_U16, 70000, 4464, 2},
        {eBuffer_S16, 40000, -25536, 2},  {eBuffer_U32, 4294967295.0, 4294967295.0, 4},
        {eBuffer_S32, -5, -5, 4},         {eBuffer_F32, 1.5, 1.5, 4},          {eBuffer_F64, 0.1, 0.1, 8},
        {eBuffer_Bool, 7, 1, 1},
    };
    for (const auto& c : cases) {
        for (int type : {eBuffer_Fixed, eBuffer_Grow, eBuffer_Wrap, eBuffer_VBuffer}) {
            auto buffer = Make(16, type);
            EXPECT_EQ(WriteReal(*buffer, c.type, c.written), 0) << c.type;
            // With alignment 1 nothing is skipped, so the position equals the size of the value.
            EXPECT_EQ(buffer->position, c.bytes) << c.type;
            EXPECT_EQ(Buffer_SizeOfType(c.type), c.bytes);
            buffer->Seek(eBuffer_SeekStart, 0);
            Out out;
            EXPECT_EQ(buffer->Read(c.type, &out.value), 0);
            EXPECT_EQ(out.real(), c.read) << c.type << " in type " << type;
            Out peeked;
            buffer->Peek(0, c.type, &peeked.value);
            EXPECT_EQ(peeked.real(), c.read) << c.type;
        }
    }
    // Indexed by type code. It covers the codes the table above leaves out, and gives 0 for those
    // without a fixed size and for 14, the unknown code that a later test writes with.
    const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int type = 0; type <= 14; type++) EXPECT_EQ(Buffer_SizeOfType(type), sizes[type]) << type;
}

TEST(IBufferTest, U64ReadsBackAsAnIntegerAndPokedF64PeeksBack)
{
    Buffer_Standard buffer(16, eBuffer_Fixed, 1);
    ASSERT_EQ(WriteReal(buffer, eBuffer_U64, 5), 0);
    buffer.Seek(eBuffer_SeekStart, 0);
    Out out;
    ASSERT_EQ(buffer.Read(eBuffer_U64, &out.value), 0);
    // The number is in v64 and not in val, so callers must look at the kind before they use a u64
    // that was read.
    EXPECT_EQ(RValue_Kind(&out.value), (uint32_t)KIND_INT64);
    EXPECT_EQ(out.value.v64, 5);
    RValue v = Real(1.5);
    buffer.Poke(8, eBuffer_F64, &v);
    Out peeked;
    buffer.Peek(8, eBuffer_F64, &peeked.value);
    EXPECT_EQ(peeked.real(), 1.5);
    // Peek gives 0 for u64, f16 and texts.
    buffer.Peek(0, eBuffer_U64, &peeked.value);
    EXPECT_EQ(peeked.real(), 0);
}

TEST(IBufferTest, F16AndUnknownTypesAreRefused)
{
    Buffer_Standard buffer(8, eBuffer_Fixed, 1);
    EXPECT_EQ(WriteReal(buffer, eBuffer_F16, 1), -1);
    EXPECT_EQ(WriteReal(buffer, 14, 1), -1);
    Out out;
    // The refused read still gives 0 and moves on by two bytes. That the position is 2 afterwards
    // also shows that the two refused writes did not move it.
    EXPECT_EQ(buffer.Read(eBuffer_F16, &out.value), -1);
    EXPECT_EQ(out.real(), 0);
    EXPECT_EQ(buffer.position, 2);  // f16 has used its bytes
    EXPECT_EQ(buffer.Read(99, &out.value), -1);
    EXPECT_EQ(buffer.position, 2);
}

TEST(IBufferTest, AlignedWritesSkipBytesAndKeepThem)
{
    Buffer_Standard buffer(16, eBuffer_Fixed, 4);
    // A marker other than zero, so that skipped bytes can be told from cleared ones.
    memset(buffer.data, 0xEE, 16);
    WriteReal(buffer, eBuffer_U8, 1);
    WriteReal(buffer, eBuffer_U32, 0x01020304);
    // The u8 ends at 1, the u32 is moved up to the next multiple of 4 and ends at 8.
    EXPECT_EQ(buffer.position, 8);
    // Bytes 1 to 3 keep the marker, and the number lies with its lowest byte first.
    std::vector<uint8_t> expected = {1, 0xEE, 0xEE, 0xEE, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<uint8_t>(buffer.data, buffer.data + 8), expected);
}

TEST(IBufferTest, WrapBufferKeepsTheAlignmentGridAcrossLaps)
{
    Buffer_Standard buffer(10, eBuffer_Wrap, 4);
    WriteReal(buffer, eBuffer_U32, 0x11111111);
    WriteReal(buffer, eBuffer_U32, 0x22222222);
    // Starts at 8, so two bytes go to 8 and 9 and the other two to 0 and 1.
    EXPECT_EQ(WriteReal(buffer, eBuffer_U32, 0x33333333), 0);
    EXPECT_EQ(buffer.position, 2);
    // One lap is 10 bytes, and 10 % 4 leaves 2. Position 2 plus phase 2 is 4, a multiple of the
    // alignment, so the next u32 starts right here; a grid counted from the block's first byte
    // would have pushed it on to 4.
    EXPECT_EQ(buffer.wrapPhase, 2);
    WriteReal(buffer, eBuffer_U32, 0x44444444);  // offset 12 of everything written
    EXPECT_EQ(buffer.position, 6);
    std::vector<uint8_t> expected = {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x22, 0x22, 0x33, 0x33};
    EXPECT_EQ(Bytes(buffer), expected);
    // Read runs round the same way.
    buffer.Seek(eBuffer_SeekStart, 8);
    Out out;
    // The value shows that the read began at 8 itself, so the seek from the start counts the grid
    // from the first byte again.
    EXPECT_EQ(buffer.Read(eBuffer_U32, &out.value), 0);
    EXPECT_EQ(out.real(), (double)0x33333333);
    EXPECT_EQ(buffer.position, 2);
}

TEST(IBufferTest, WriteAtTheEndOfEachBufferType)
{
    // Four bytes from position 2 need six. The fixed kinds refuse, the growing one doubles from 4
    // to 8, and the wrapping one goes on at the front and ends at (2 + 4) % 4 = 2.
    const struct {
        int type;
        int result, size, position;
    } cases[] = {
        {eBuffer_Fixed, -2, 4, 2},
        {eBuffer_VBuffer, -2, 4, 2},
        {eBuffer_Grow, 0, 8, 6},
        {eBuffer_Wrap, 0, 4, 2},
    };
    for (const auto& c : cases) {
        auto buffer = Make(4, c.type);
        buffer->Seek(eBuffer_SeekStart, 2);
        EXPECT_EQ(WriteReal(*buffer, eBuffer_U32, 0x01020304), c.result) << c.type;
        EXPECT_EQ(buffer->size, c.size) << c.type;
        EXPECT_EQ(buffer->position, c.position) << c.type;
        // A refused write is all or nothing: the two bytes that would have fitted stay 0 as well.
        if (c.result != 0) {
            EXPECT_EQ(Bytes(*buffer), std::vector<uint8_t>(4, 0));
        }
    }
}

TEST(IBufferTest, GrowBufferDoublesPastAFarPositionButNotPastTheMaximum)
{
    Buffer_Standard buffer(4, eBuffer_Grow, 1);
    buffer.Seek(eBuffer_SeekStart, 100);
    // The seek may go past the end, and the write makes the room: 101 bytes are needed, so 4
    // doubles up to 128.
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 9), 0);
    EXPECT_EQ(buffer.size, 128);
    EXPECT_EQ(buffer.data[100], 9);
    // A position near the top of the 32-bit range neither wraps the bound
    // check nor doubles without end: the write is refused.
    buffer.Seek(eBuffer_SeekStart, INT32_MAX - 2);
    // Position plus 8 is more than a 32-bit int can hold, so the bound has to be worked out in a
    // wider type.
    EXPECT_EQ(WriteReal(buffer, eBuffer_F64, 1), -2);
    EXPECT_EQ(buffer.size, 128);
    buffer.Seek(eBuffer_SeekStart, INT32_MAX);
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 1), -2);
    // A refused resize returns false and leaves the buffer as it was.
    EXPECT_FALSE(buffer.Resize(BUFFER_MAX_SIZE + 1));
    EXPECT_EQ(buffer.size, 128);
}

TEST(IBufferTest, StringsAndTexts)
{
    Buffer_Standard buffer(8, eBuffer_Fixed, 1);
    Str abc("abc");
    EXPECT_EQ(buffer.Write(eBuffer_String, &abc.value), 0);
    // A string takes its three letters and a closing zero; the text written next has no closing
    // zero and takes three.
    EXPECT_EQ(buffer.position, 4);
    EXPECT_EQ(buffer.Write(eBuffer_Text, &abc.value), 0);
    EXPECT_EQ(buffer.position, 7);
    buffer.Seek(eBuffer_SeekStart, 0);
    Out out;
    // Reading a text also stops at a zero and steps over it, which is why the position is 4 and
    // not 3.
    EXPECT_EQ(buffer.Read(eBuffer_Text, &out.value), 0);
    EXPECT_EQ(out.text(), "abc");
    EXPECT_EQ(buffer.position, 4);
    EXPECT_EQ(buffer.Read(eBuffer_String, &out.value), 0);  // stops at the end of the data
    EXPECT_EQ(out.text(), "abc");
    EXPECT_EQ(buffer.position, 8);
    // Too long for a fixed buffer: nothing written.
    Str longer("abcdefghij");
    buffer.Seek(eBuffer_SeekStart, 0);
    // Ten letters and the zero need 11 bytes, and there are 8. Byte 3 is still the first string's
    // closing zero; a cut-off write would have put 'd' there.
    EXPECT_EQ(buffer.Write(eBuffer_String, &longer.value), -2);
    EXPECT_EQ(buffer.data[3], 0);
    // The helpers go through the scratch value and leave it undefined.
    buffer.Seek(eBuffer_SeekStart, 0);
    EXPECT_EQ(IBuffer::WriteString(&buffer, nullptr), 0);
    buffer.Seek(eBuffer_SeekStart, 0);
    // The text belongs to the caller and goes back through MEMORY_FREE. A null text is stored as
    // the single character 4, not as an empty string.
    char* text = IBuffer::ReadString(&buffer);
    EXPECT_STREQ(text, "\x04");
    MEMORY_FREE(text);
    EXPECT_EQ(RValue_Kind(&buffer.scratch), (uint32_t)KIND_UNDEFINED);
}

// A read that does not fit whole gives -3 as its value and does not move. At position 2 of 4 a u32
// would find two of its bytes, and even those are not used.
TEST(IBufferTest, ReadOutsideGivesTheMarker)
{
    Buffer_Standard buffer(4, eBuffer_Fixed, 1);
    buffer.Seek(eBuffer_SeekStart, 4);
    Out out;
    EXPECT_EQ(buffer.Read(eBuffer_U8, &out.value), -1);
    EXPECT_EQ(out.real(), -3);
    EXPECT_EQ(buffer.position, 4);
    buffer.Seek(eBuffer_SeekStart, 2);
    EXPECT_EQ(buffer.Read(eBuffer_U32, &out.value), -1);
    EXPECT_EQ(out.real(), -3);
    EXPECT_EQ(buffer.position, 2);
}

TEST(IBufferTest, SeekFromEachBase)
{
    // The buffers have 10 bytes. A wrap seek is taken modulo the size: 1 - 3 gives 8 and 1 + 25
    // gives 6. Others stop at 0 but may go past the end by a relative seek. SeekEnd subtracts the
    // offset, so 3 gives 7 and -4 is held at 10. An unknown base leaves the position alone. The
    // rows with extreme offsets must not overflow: 5 + INT32_MAX is 2147483652, so 2.
    const struct {
        int type, start, base, offset, position;
    } cases[] = {
        {eBuffer_Wrap, 1, eBuffer_SeekRelative, -3, 8},   {eBuffer_Wrap, 1, eBuffer_SeekRelative, 25, 6},
        {eBuffer_Fixed, 1, eBuffer_SeekRelative, -3, 0},  {eBuffer_Fixed, 1, eBuffer_SeekRelative, 30, 31},
        {eBuffer_Fixed, 5, eBuffer_SeekEnd, 3, 7},        {eBuffer_Fixed, 5, eBuffer_SeekEnd, 20, 0},
        {eBuffer_Fixed, 5, eBuffer_SeekEnd, -4, 10},      {eBuffer_Fixed, 5, eBuffer_SeekStart, -4, 0},
        {eBuffer_Fixed, 5, 7, 3, 5},
        {eBuffer_Wrap, 0, eBuffer_SeekRelative, INT32_MIN, 2},
        {eBuffer_Wrap, 5, eBuffer_SeekRelative, INT32_MAX, 2},
        {eBuffer_Fixed, INT32_MAX, eBuffer_SeekRelative, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) {
        auto buffer = Make(10, c.type);
        buffer->position = c.start;
        EXPECT_EQ(buffer->Seek(c.base, c.offset), c.position) << c.type << " " << c.base << " " << c.offset;
    }
}

TEST(IBufferTest, SeekBackRoundAWrapBufferMovesThePhase)
{
    // After one lap back the grid is counted from the same first byte:
    // 10 bytes back on a 4-aligned wrap of 10 makes the phase 2.
    Buffer_Standard buffer(10, eBuffer_Wrap, 4);
    // Going back a lap takes 10 off the running count, and -10 counted on a grid of 4 lies 2 past
    // a multiple. The lap forward adds 10 again: 2 + 10 = 12, phase 0.
    buffer.Seek(eBuffer_SeekRelative, -10);
    EXPECT_EQ(buffer.position, 0);
    EXPECT_EQ(buffer.wrapPhase, 2);
    buffer.Seek(eBuffer_SeekRelative, 10);
    EXPECT_EQ(buffer.wrapPhase, 0);
}

TEST(IBufferTest, PeekAndPokeStayInsideTheBlock)
{
    // A u32 at 6 is the last to fit in 10 bytes. Poke never enlarges, so 7 is outside for a
    // growing buffer too. A wrap buffer takes any of these offsets modulo 10: INT32_MAX lands on 7
    // and runs round to 0.
    const struct {
        int type, offset;
        bool inside;
    } cases[] = {
        {eBuffer_Fixed, -1, false}, {eBuffer_Fixed, 6, true},  {eBuffer_Fixed, 7, false},
        {eBuffer_Fixed, INT32_MAX, false}, {eBuffer_Grow, 7, false}, {eBuffer_Wrap, 8, true},
        {eBuffer_Wrap, INT32_MAX, true},
    };
    for (const auto& c : cases) {
        auto buffer = Make(10, c.type);
        // Cleared so that the last check sees what Poke makes of it: a value running round must
        // not count past the end of the block.
        buffer->usedSize = 0;
        RValue v = Real(0x0A0B0C0D);
        buffer->Poke(c.offset, eBuffer_U32, &v);
        Out out;
        buffer->Peek(c.offset, eBuffer_U32, &out.value);
        EXPECT_EQ(out.real(), c.inside ? (double)0x0A0B0C0D : 0.0) << c.type << " " << c.offset;
        EXPECT_EQ(buffer->size, 10);
        EXPECT_EQ(buffer->position, 0);
        EXPECT_LE(buffer->usedSize, 10);
    }
}

TEST(IBufferTest, FastBufferTakesBytesOnly)
{
    Buffer_Fast buffer(2, 8);
    // Code -4 stands for a type this buffer does not take, unlike -2 for no room. Even s8 is
    // refused below, though it is one byte too.
    EXPECT_EQ(WriteReal(buffer, eBuffer_U16, 1), -4);
    // Keeps the low byte, 257 - 256 = 1, which the read below returns.
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 257), 0);
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 2), 0);
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 3), -2);
    buffer.Seek(eBuffer_SeekStart, 0);
    Out out;
    EXPECT_EQ(buffer.Read(eBuffer_U8, &out.value), 0);
    EXPECT_EQ(out.real(), 1);
    EXPECT_EQ(buffer.Read(eBuffer_S8, &out.value), -4);
    RValue v = Real(7);
    buffer.Poke(1, eBuffer_U8, &v);
    // Offset 2 is just past the two bytes, so this poke does nothing.
    buffer.Poke(2, eBuffer_U8, &v);
    buffer.Peek(1, eBuffer_U8, &out.value);
    EXPECT_EQ(out.real(), 7);
    buffer.Peek(-1, eBuffer_U8, &out.value);
    EXPECT_EQ(out.real(), 0);
}

TEST(IBufferTest, FillWritesOnTheAlignmentGridAndZeroesGaps)
{
    // A stride of -1 follows the alignment. In row two the fill starts at 1, off the grid, so 1 to
    // 3 are zeroed, the value goes to 4, and the two bytes left before 10 are too few for another
    // and become 0. A stride of 6 zeroes the two bytes after each value, and one of 2 lets the
    // next value overwrite the tail of the last. Offset 12 is the end, so nothing is written.
    const struct {
        int alignment, offset, size, stride;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {4, 0, 10, -1, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 9}},
        {4, 1, 9, -1, {9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 9}},
        {1, 0, 12, 6, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {1, 2, -1, 2, {9, 9, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
        {1, 12, 4, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        Buffer_Standard buffer(12, eBuffer_Fixed, c.alignment);
        // The 9s show which bytes the fill left alone.
        memset(buffer.data, 9, 12);
        RValue one = Real(1);
        buffer.Fill(c.offset, c.size, eBuffer_U32, &one, c.stride, true);
        EXPECT_EQ(Bytes(buffer), c.bytes) << c.offset << " " << c.stride;
    }
}

TEST(IBufferTest, FillRunsRoundAWrapBuffer)
{
    Buffer_Standard buffer(6, eBuffer_Wrap, 1);
    // Its bytes are 1, 2, 3, 4 from the lowest up, so the place of each one can be seen after the
    // run round.
    RValue v = Real(0x04030201);
    buffer.Fill(4, 6, eBuffer_U32, &v, 4, false);
    // Elements at 4 (running round to 0..1), then 2 bytes left: a gap.
    std::vector<uint8_t> expected = {3, 4, 0, 0, 1, 2};
    EXPECT_EQ(Bytes(buffer), expected);
}

// The fill of a wrap buffer walked place by place over its whole range, as
// the walk is defined: the reference a fill of many laps must match.
std::vector<uint8_t> WalkedFill(std::vector<uint8_t> bytes, int alignment, int offset, int count,
                                const std::vector<uint8_t>& value)
{
    int64_t size = (int64_t)bytes.size(), mask = alignment - 1, element = (int64_t)value.size();
    // Writes along the running offset and takes each place modulo the size; a null source means
    // zeros.
    auto put = [&](int64_t at, const uint8_t* from, int64_t length) {
        for (int64_t i = 0; i < length; i++) bytes[(size_t)((at + i) % size)] = from != nullptr ? from[i] : 0;
    };
    // The second modulo brings a negative offset into range, since % keeps the sign in C++.
    int64_t start = ((offset % size) + size) % size;
    // A negative count stands for one whole lap.
    int64_t end = start + (count < 0 ? size : count);
    for (int64_t at = start; at < end;) {
        // What is left is too short for a value, so it is zeroed and the walk ends.
        if (end - at < element) {
            put(at, nullptr, end - at);
            break;
        }
        // Whether to write is decided by the place in the block, while the next stop is rounded on
        // the running offset. They part when the size is no multiple of the alignment: with size 6
        // and alignment 4, offset 8 is place 2 and is skipped, and 12 is place 0 and is written.
        bool write = ((at % size) & mask) == 0;
        int64_t written = at;
        if (write) {
            put(at, value.data(), element);
            written = at + element;
        }
        // Rounds up to the grid from the end of the value, or from one place further on if none
        // was written. A one-byte value at 0 with alignment 4 goes on at 4, and 1 to 3 are zeroed.
        int64_t next = ((write ? written : at + 1) + mask) & ~mask;
        if (next > end) next = end;
        if (next > written) put(written, nullptr, next - written);
        at = next;
    }
    return bytes;
}

// A fill of many laps leaves what the walk over every lap leaves, for every
// mix of buffer size, alignment, value size and offset.
TEST(IBufferTest, FillOfManyLapsMatchesTheWalkOverEveryLap)
{
    const struct {
        int type;
        double value;
        std::vector<uint8_t> bytes;
    } values[] = {{eBuffer_U8, 7, {7}}, {eBuffer_U16, 0x0201, {1, 2}}, {eBuffer_U32, 0x04030201, {1, 2, 3, 4}}};
    int checked = 0;
    for (int size : {1, 2, 3, 5, 6, 7, 12}) {
        for (int alignment : {1, 2, 4, 8}) {
            for (const auto& v : values) {
                for (int offset : {0, 1, 5}) {
                    // The first count is three laps and one byte, so the fill stops just after
                    // running round again; the others go through many more laps of the small
                    // sizes.
                    for (int count : {size * 3 + 1, 97, 1000, 4099}) {
                        Buffer_Standard buffer(size, eBuffer_Wrap, alignment);
                        // Different in each place and unlike the fill values, so a byte left
                        // untouched or moved can be recognised.
                        for (int i = 0; i < size; i++) buffer.data[i] = (uint8_t)(0xA0 + i);
                        std::vector<uint8_t> expected = WalkedFill(Bytes(buffer), alignment, offset, count, v.bytes);
                        RValue value = Real(v.value);
                        buffer.Fill(offset, count, v.type, &value, -1, true);
                        ASSERT_EQ(Bytes(buffer), expected) << "size " << size << " alignment " << alignment
                                                           << " value bytes " << v.bytes.size() << " offset "
                                                           << offset << " count " << count;
                        EXPECT_EQ(buffer.usedSize, size);
                        checked++;
                    }
                }
            }
        }
    }
    // 1008 combinations. The count makes sure that the loops really ran over all of them.
    EXPECT_EQ(checked, 7 * 4 * 3 * 3 * 4);
}

TEST(IBufferTest, CopyMemoryToBufferOfEachKind)
{
    const uint8_t source[] = {1, 2, 3, 4, 5, 6};
    // The result is the destination offset after the copy, taken modulo the size for a wrap
    // buffer. Six bytes from 3 into 4 end at 9 % 4 = 1, and the last lap wins. A count of -1 takes
    // the rest of the source, a negative source offset counts as 0, and a fixed destination cuts
    // the copy at its end. Starting at that end is refused with -1.
    const struct {
        int type;
        int sourceOffset, count, destinationOffset;
        bool grow, wrapDestination, wrapSource;
        int result, size;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {eBuffer_Fixed, 0, -1, 1, false, false, false, 4, 4, {0, 1, 2, 3}},
        {eBuffer_Fixed, 4, 10, 0, false, false, false, 2, 4, {5, 6, 0, 0}},
        {eBuffer_Fixed, -5, 2, 0, false, false, false, 2, 4, {1, 2, 0, 0}},
        {eBuffer_Fixed, 0, 2, 4, false, false, false, -1, 4, {0, 0, 0, 0}},
        {eBuffer_Grow, 0, -1, 2, true, false, false, 8, 8, {0, 0, 1, 2, 3, 4, 5, 6}},
        {eBuffer_Wrap, 0, 6, 3, false, true, false, 1, 4, {6, 3, 4, 5}},
        {eBuffer_Wrap, 4, 4, 0, false, true, true, 0, 4, {5, 6, 1, 2}},
        {eBuffer_Fixed, 5, 3, 0, false, false, true, 3, 4, {6, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        Buffer_Standard buffer(4, c.type, 1);
        buffer.usedSize = 0;
        int result = IBuffer::CopyMemoryToBuffer(&buffer, source, 6, c.sourceOffset, c.count, c.destinationOffset,
                                                 c.grow, c.wrapDestination, c.wrapSource);
        EXPECT_EQ(result, c.result) << c.type << " " << c.sourceOffset;
        EXPECT_EQ(buffer.size, c.size);
        EXPECT_EQ(Bytes(buffer), c.bytes) << c.type << " " << c.sourceOffset;
        // The copy goes by its offsets and never touches the position.
        EXPECT_EQ(buffer.position, 0);
    }
    Buffer_Standard buffer(4, eBuffer_Fixed, 1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&buffer, source, 0, 0, 1, 0, false, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&buffer, nullptr, 6, 0, 1, 0, false, false, false), -1);
    uint8_t raw[3] = {};
    // Ends at (1 + 4) % 3 = 2, which is the result.
    EXPECT_EQ(Buffer_CopyMemory(raw, 3, source, 6, 2, -1, 1, true, false), 2);
    // Of 4 bytes into 3 running round, the last lap: 3 lands at 1, then 4, 5, 6.
    EXPECT_EQ(raw[0], 5);
    EXPECT_EQ(raw[1], 6);
    EXPECT_EQ(raw[2], 4);
}

TEST(IBufferTest, CopyWithinOneGrowingBufferReadsTheOldBytes)
{
    Buffer_Standard buffer(4, eBuffer_Grow, 1);
    for (int i = 0; i < 4; i++) buffer.data[i] = (uint8_t)(i + 1);
    // Source and destination are the same buffer, and the copy has to enlarge it first, so the
    // source bytes must be found in the block as it is after growing. The size becomes exactly the
    // 10 needed, not a doubling, and the gap at 4 and 5 is zero.
    EXPECT_EQ(buffer.Copy(0, 4, &buffer, 6), 10);
    EXPECT_EQ(buffer.size, 10);
    std::vector<uint8_t> expected = {1, 2, 3, 4, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(Bytes(buffer), expected);
    EXPECT_EQ(buffer.Copy(0, 4, nullptr, 0), -1);
}

TEST(IBufferTest, ResizeKeepsBytesAndResetsAPositionPastTheEnd)
{
    Buffer_Standard buffer(8, eBuffer_Fixed, 16);
    for (int i = 0; i < 8; i++) buffer.data[i] = (uint8_t)(i + 1);
    buffer.position = 6;
    ASSERT_TRUE(buffer.Resize(4));
    // A position past the new end goes back to 0 and not to the end.
    EXPECT_EQ(buffer.position, 0);
    EXPECT_EQ(buffer.usedSize, 4);
    ASSERT_TRUE(buffer.Resize(6));
    // The bytes cut off by the smaller size do not come back; the room gained is zero.
    std::vector<uint8_t> expected = {1, 2, 3, 4, 0, 0};
    EXPECT_EQ(Bytes(buffer), expected);
    EXPECT_EQ((uintptr_t)buffer.data % 16, 0u);
    ASSERT_TRUE(buffer.Resize(-5));
    EXPECT_EQ(buffer.size, 0);
    // A buffer of size 0 neither hangs nor touches memory.
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 1), -2);
    // Changing the type in place tests the same empty block as a wrap buffer, where taking a
    // position modulo the size would divide by zero.
    buffer.type = eBuffer_Wrap;
    EXPECT_EQ(WriteReal(buffer, eBuffer_U8, 1), -2);
    EXPECT_EQ(buffer.Seek(eBuffer_SeekRelative, -7), 0);
    Out out;
    EXPECT_EQ(buffer.Read(eBuffer_U8, &out.value), -1);
    buffer.type = eBuffer_Grow;
    // Doubling 0 would stay 0 for ever, so growing from an empty block needs a start of its own.
    EXPECT_EQ(WriteReal(buffer, eBuffer_U16, 1), 0);
    EXPECT_EQ(buffer.size, 2);
}

TEST(IBufferTest, WriteBytesAndReadBytes)
{
    const uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Buffer_Standard fixed(10, eBuffer_Fixed, 1);
    fixed.position = 6;
    // Four bytes are left, so four of the eight are written. The result counts bytes, as the last
    // read shows: three elements of 4 bytes with two bytes left give 2.
    EXPECT_EQ(IBuffer::WriteBytes(&fixed, eight, 1, 8), 4);
    EXPECT_EQ(fixed.position, 10);
    EXPECT_EQ(IBuffer::WriteBytes(&fixed, eight, 1, 8), 0);
    EXPECT_EQ(IBuffer::WriteBytes(&fixed, eight, 0x10000, 0x10000), 0);  // no 32-bit overflow
    Buffer_Standard wrap(5, eBuffer_Wrap, 1);
    wrap.position = 3;
    EXPECT_EQ(IBuffer::WriteBytes(&wrap, eight, 1, 8), 8);
    // From 3 the bytes 1 to 8 run round twice, and 6, 7 and 8 replace 1, 2 and 3. The end is (3 +
    // 8) % 5 = 1.
    std::vector<uint8_t> wrapped = {8, 4, 5, 6, 7};
    EXPECT_EQ(Bytes(wrap), wrapped);
    EXPECT_EQ(wrap.position, 1);
    uint8_t out[12] = {};
    // Seven bytes from 1 pass the end of the block, so out[5] is the byte at 1 again, and the
    // position ends at 8 % 5 = 3.
    EXPECT_EQ(IBuffer::ReadBytes(&wrap, out, 1, 7), 7);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[4], 8);
    EXPECT_EQ(out[5], 4);
    EXPECT_EQ(wrap.position, 3);
    fixed.position = 8;
    EXPECT_EQ(IBuffer::ReadBytes(&fixed, out, 4, 3), 2);
    EXPECT_EQ(fixed.position, 10);
}

TEST(IBufferTest, Base64BothWays)
{
    Buffer_Standard empty;
    EXPECT_EQ(empty.Base64Decode("AAAA", 0, -1), 1);
    EXPECT_EQ(empty.size, 7);
    EXPECT_EQ(empty.Base64Decode(nullptr, 0, -1), 0);
    Buffer_Standard buffer(5, eBuffer_Fixed, 1);
    memcpy(buffer.data, "hello", 5);
    Out out;
    buffer.Base64Encode(&out.value, 0, -1);
    EXPECT_EQ(out.text(), "aGVsbG8=");
    // The count is cut to the two bytes left, "lo". Below, the offset -9 counts as 0 and gives
    // "h".
    buffer.Base64Encode(&out.value, 3, 100);
    EXPECT_EQ(out.text(), "bG8=");
    buffer.Base64Encode(&out.value, -9, 1);
    EXPECT_EQ(out.text(), "aA==");
    Buffer_Standard decoded(2, eBuffer_Fixed, 1);
    EXPECT_EQ(decoded.Base64Decode("aGVsbG8=", 0, -1), 1);
    // The five decoded bytes do not enlarge a fixed buffer; those that fit are kept.
    EXPECT_EQ(std::string((char*)decoded.data, 2), "he");
}

TEST(IBufferTest, DigestsOfRangesAndWrapLaps)
{
    Buffer_Standard buffer(3, eBuffer_Fixed, 1);
    memcpy(buffer.data, "abc", 3);
    Out md5, sha1;
    buffer.MD5(&md5.value, 0, -1);
    EXPECT_EQ(md5.text(), "900150983cd24fb0d6963f7d28e17f72");
    buffer.SHA1(&sha1.value, 0, 3);
    EXPECT_EQ(sha1.text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A wrap buffer's range runs on from its start: "cab" from offset 2.
    Buffer_Standard wrap(3, eBuffer_Wrap, 1);
    memcpy(wrap.data, "bca", 3);
    wrap.MD5(&md5.value, 2, 3);
    EXPECT_EQ(md5.text(), "900150983cd24fb0d6963f7d28e17f72");
    // Many laps of a small wrap buffer digest as the bytes laid end to end.
    for (int count : {131072, 200003}) {
        std::string laid;
        for (int i = 0; i < count; i++) laid += "abc"[i % 3];
        MD5Context context;
        MD5_Init(&context);
        MD5_Update(&context, (const uint8_t*)laid.data(), laid.size());
        MD5_Final(&context);
        // 32 hex digits and the closing zero.
        char text[33];
        MD5_DigestText(&context, text);
        wrap.MD5(&md5.value, 2, count);
        EXPECT_EQ(md5.text(), text) << count;
    }
    Buffer_Standard none(0, eBuffer_Fixed, 1);
    Out kept;
    none.MD5(&kept.value, 0, -1);
    // For an empty buffer MD5 leaves the value as it was, a zeroed real, while SHA1 gives the
    // digest of no bytes.
    EXPECT_EQ(RValue_Kind(&kept.value), (uint32_t)KIND_REAL);
    none.SHA1(&sha1.value, 0, -1);
    EXPECT_EQ(sha1.text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(IBufferTest, SaveAndLoadStayInTheSaveAreaOrBundle)
{
    TempRoots roots;
    Buffer_Standard buffer(6, eBuffer_Fixed, 1);
    memcpy(buffer.data, "abcdef", 6);
    // The folder "out" is made on the way if it is not there.
    EXPECT_EQ(buffer.Save("out/whole.bin", 0, -1), 1);
    EXPECT_EQ(roots.Get("save/out/whole.bin"), "abcdef");
    // Ten bytes from 4 are cut to the two that exist.
    EXPECT_EQ(buffer.Save("part.bin", 4, 10), 1);
    EXPECT_EQ(roots.Get("save/part.bin"), "ef");
    // Climbing out directly, climbing out through a folder and two absolute paths: all must be
    // refused, and none may leave a file beside the save folder.
    for (const std::string& name : std::vector<std::string>{"../escaped.bin", "a/../../escaped.bin", roots.base + "/escaped.bin", "/tmp/lcescaped.bin"}) {
        EXPECT_EQ(buffer.Save(name.c_str(), 0, -1), 0) << name;
    }
    EXPECT_FALSE(roots.Has("escaped.bin"));
    roots.Put("bundle/from-bundle.bin", "XYZ");
    roots.Put("outside.bin", "secret");
    Buffer_Standard loaded;
    EXPECT_EQ(loaded.Load("from-bundle.bin", 0, -1, 0), 1);
    EXPECT_EQ(std::string((char*)loaded.data, (size_t)loaded.size), "XYZ");
    // Takes "part.bin" from its second byte, "f", and puts it at 3 behind "XYZ", so the buffer
    // grows to 4. The file comes from the save area, the one before from the bundle.
    EXPECT_EQ(loaded.Load("part.bin", 1, -1, 3), 1);
    EXPECT_EQ(std::string((char*)loaded.data, (size_t)loaded.size), "XYZf");
    EXPECT_EQ(loaded.Load("../outside.bin", 0, -1, 0), 0);
    EXPECT_EQ(loaded.Load("http://example.invalid/x", 0, -1, 0), 0);
    EXPECT_EQ(loaded.Load("missing.bin", 0, -1, 0), 0);
    // The three failed loads left the buffer at its size.
    EXPECT_EQ(loaded.size, 4);
    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    EXPECT_EQ(wrap.Load("whole.bin", 0, -1, 0), 0);
    EXPECT_EQ(wrap.Load("out/whole.bin", 0, -1, 2), 1);
    // Six bytes from offset 2 of 4 run round: "a" and "b" land at 2 and 3 and are then overwritten
    // by "e" and "f".
    EXPECT_EQ(std::string((char*)wrap.data, 4), "cdef");
}

}  // namespace

namespace {

// The rows of a 2 x 3 surface copy: where they start, only when they fit.
TEST(IBufferSurfaceTest, RowsLieAtTheOffsetOnlyWhenTheyFitWithTheirGap)
{
    // A pixel has 4 bytes, so a row of 2 takes 8. With offset 2 and gap 2 the need is 2 + 3 * 8 +
    // 2 * 2 = 30, as the gap counts between rows and not after the last; 29 is one short. Negative
    // offsets and gaps are refused, and the INT32_MAX rows must not overflow into a small sum.
    const struct {
        int size, offset, rowGap;
        int64_t width, height;
        bool fits;
    } cases[] = {
        {24, 0, 0, 2, 3, true},    {30, 2, 2, 2, 3, true},         {29, 2, 2, 2, 3, false},
        {40, -1, 0, 2, 3, false},  {40, 4, -8, 2, 3, false},       {40, 0, INT32_MAX, 2, 3, false},
        {40, INT32_MAX, 0, 2, 3, false}, {40, 0, 0, 0, 3, false},  {40, 0, 0, 2, 0, false},
        {8, 0, INT32_MAX, 2, 1, true},   // one row: the gap after it is never reached
    };
    for (const auto& c : cases) {
        Buffer_Standard buffer(c.size, eBuffer_Fixed, 1);
        uint8_t* rows = buffer.SurfaceRows(c.width, c.height, c.offset, c.rowGap);
        EXPECT_EQ(rows, c.fits ? buffer.data + c.offset : nullptr) << c.size << " " << c.offset << " " << c.rowGap;
    }
}

}  // namespace
