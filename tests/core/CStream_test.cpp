/*
 * Checks a growable byte buffer with one position shared by reads and writes. GetSize is the size
 * of the buffer, not the count of bytes written, while ToHex shows the bytes before the position,
 * so tests move the position before they look. Reads and writes report how much they moved, and a
 * number that cannot be read whole gives 0. The later tests build on this with views into another
 * stream's buffer, files, and zlib blocks stored behind a u32 length.
 */
#include "core/CStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/MemoryManager.h"
#include "TempRoots.h"

namespace {

// ToHex gives null when nothing lies before the position, shown here as <null>. The text belongs
// to the caller and goes back through MemoryManager_Free.
std::string Hex(CStream& stream)
{
    char* text = nullptr;
    stream.ToHex(&text);
    if (text == nullptr) return "<null>";
    std::string result = text;
    MemoryManager_Free(text);
    return result;
}

// Keeps null and empty apart, since ReadString gives null for a stored count of 0 but an empty
// text at the end of the stream.
std::string ReadText(CStream& stream)
{
    char* text = nullptr;
    stream.ReadString(&text);
    if (text == nullptr) return "<null>";
    std::string result = text;
    MemoryManager_Free(text);
    return result;
}

// A stream of exactly the bytes the hex text gives, at position 0.
void FromBytes(CStream& stream, const char* hex) { stream.FromHex(hex); }

// A stream holding a u32 length and the zlib form of payload.
CStream* Compressed(const std::string& payload, int storedLengthDelta = 0, int cutBytes = 0, bool trailer = false)
{
    // compressBound gives the worst case; compress2 then sets length to the real packed size, and
    // that is what the u32 stores, not the payload's size.
    uLongf length = compressBound(payload.size());
    std::vector<uint8_t> packed(length);
    compress2(packed.data(), &length, (const Bytef*)payload.data(), payload.size(), 6);
    CStream* stream = new CStream(0);
    stream->WriteU32((uint32_t)(length + storedLengthDelta));
    // The buffer grows to just what this write needs, so without a trailer the block ends where
    // the buffer ends and a cut leaves no spare bytes behind it.
    stream->WriteBytes(packed.data(), (int32_t)length - cutBytes);
    if (trailer) stream->WriteU32(0xCAFEF00D);
    stream->SetPosition(0);
    return stream;
}

TEST(CStream, GrowsToTwiceItsSizeOrWhatTheWriteNeeds)
{
    CStream stream(0);
    EXPECT_EQ(stream.GetData(), nullptr);
    uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(stream.WriteBytes(bytes, 10), 10);
    EXPECT_EQ(stream.GetSize(), 10);
    // Doubling 10 gives 20, more than the 15 bytes this write needs.
    EXPECT_EQ(stream.WriteBytes(bytes, 5), 5);
    EXPECT_EQ(stream.GetSize(), 20);
    EXPECT_EQ(stream.GetPosition(), 15);
    EXPECT_EQ(Hex(stream), "0102030405060708090A0102030405");
    EXPECT_EQ(stream.GetData()[19], 0) << "the grown part is zero";

    EXPECT_EQ(stream.WriteBytes(nullptr, 4), 0);
    EXPECT_EQ(stream.WriteBytes(bytes, 0), 0);
    EXPECT_EQ(stream.GetPosition(), 15);

    // Writing past the end leaves a zero gap.
    stream.Seek(5, 2);
    // Origin 2 counts from the buffer size, so the position is 20 + 5 = 25 and the write ends at
    // 29; bytes 15 to 24 stay zero.
    stream.WriteU32(0xAABBCCDD);
    EXPECT_EQ(stream.GetPosition(), 29);
    EXPECT_EQ(stream.GetData()[25], 0xDD);
    EXPECT_EQ(stream.GetData()[22], 0);
}

TEST(CStream, PositionsOutsideTheBufferReadAndWriteNothing)
{
    CStream stream(8);
    // Origin 2 is the end, 1 the current position and 0 the start: 8 - 4 = 4, 4 + 2 = 6, then 3.
    EXPECT_EQ(stream.Seek(-4, 2), 4);
    EXPECT_EQ(stream.Seek(2, 1), 6);
    EXPECT_EQ(stream.Seek(3, 0), 3);
    EXPECT_EQ(stream.Seek(100, 9), 3) << "an unknown origin changes nothing";

    uint8_t buffer[16];
    struct Case {
        int32_t position;
        int32_t expectedRead;
    } cases[] = {{-1, 0}, {-100000, 0}, {8, 0}, {9, 0}, {6, 2}, {0, 8}};
    for (const Case& c : cases) {
        stream.SetPosition(c.position);
        EXPECT_EQ(stream.Read(buffer, 16), c.expectedRead) << c.position;
        // With four or more bytes left ReadU32 would succeed and move the position.
        if (c.expectedRead >= 4) continue;
        stream.SetPosition(c.position);
        EXPECT_EQ(stream.ReadU32(), 0u);
        EXPECT_EQ(stream.GetPosition(), c.position) << "a short number read leaves the position";
    }
    stream.SetPosition(-2);
    EXPECT_EQ(stream.WriteBytes("ab", 2), 0);
    // INT32_MAX + 2 does not fit a 32-bit position, so the write must be refused before such a sum
    // is used.
    stream.Seek(INT32_MAX, 0);
    EXPECT_EQ(stream.WriteBytes("ab", 2), 0) << "a write past the largest size fails";
    EXPECT_EQ(stream.GetSize(), 8);

    stream.SetPosition(100);
    EXPECT_EQ(Hex(stream), "0000000000000000") << "only the buffer's bytes are shown";
    stream.SetPosition(0);
    EXPECT_EQ(Hex(stream), "<null>");
}

TEST(CStream, NumbersAreLittleEndian)
{
    CStream stream(0);
    stream.WriteU32(0x01020304);
    stream.WriteU64(0x1122334455667788ull);
    stream.WriteDouble(1.5);
    EXPECT_EQ(Hex(stream), "04030201" "8877665544332211" "000000000000F83F");
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadU32(), 0x01020304u);
    EXPECT_EQ(stream.ReadU64(), 0x1122334455667788ull);
    EXPECT_EQ(stream.ReadDouble(), 1.5);

    CStream six(0);
    FromBytes(six, "010203040506");
    // Eight bytes are wanted and six are there: the read gives 0 and takes none, so ReadU32 still
    // starts at byte 0.
    EXPECT_EQ(six.ReadU64(), 0u);
    EXPECT_EQ(six.GetPosition(), 0);
    EXPECT_EQ(six.ReadU32(), 0x04030201u);
}

TEST(CStream, StringsAndTheirEnds)
{
    CStream written(0);
    written.WriteString("hello");
    // Null and an empty text are both stored as a count of 0, and both come back as null.
    written.WriteString(nullptr);
    written.WriteString("");
    EXPECT_EQ(Hex(written), "0500000068656C6C6F" "00000000" "00000000");

    CStream stream(0);
    FromBytes(stream, "0500000068656C6C6F" "00000000" "00000000");
    EXPECT_EQ(ReadText(stream), "hello");
    EXPECT_EQ(ReadText(stream), "<null>");
    EXPECT_EQ(ReadText(stream), "<null>");
    EXPECT_EQ(ReadText(stream), "") << "nothing left: an empty text";

    // A stored count far beyond the bytes there gives what is there.
    CStream lying(0);
    FromBytes(lying, "F0FFFFFF616263");
    // The count is 0xFFFFFFF0, or -16 as a signed number; it is cut to the three bytes left, so
    // the position ends at 4 + 3 = 7.
    EXPECT_EQ(ReadText(lying), "abc");
    EXPECT_EQ(lying.GetPosition(), 7);

    // Two bytes left: the count is made of them.
    CStream cut(0);
    FromBytes(cut, "0200");
    // ReadU32 leaves a short number alone, but ReadString takes the two bytes as its count and
    // then finds no text.
    EXPECT_EQ(ReadText(cut), "");
    EXPECT_EQ(cut.GetPosition(), 2);
}

TEST(CStream, FromHex)
{
    // An odd last digit is dropped, so abc gives the one byte AB, and text without hex digits
    // gives no bytes.
    struct Case {
        const char* text;
        const char* bytesAsHex;
    } cases[] = {
        {"0aFF", "0AFF"},
        {"abc", "AB"},
        {"00112233", "00112233"},
        {"zz", "<null>"},
    };
    for (const Case& c : cases) {
        CStream stream(0);
        stream.FromHex(c.text);
        EXPECT_EQ(stream.GetPosition(), 0);
        stream.SetPosition(stream.GetSize());
        EXPECT_EQ(Hex(stream), c.bytesAsHex) << c.text;
    }
    CStream kept(0);
    kept.WriteBytes("xy", 2);
    kept.FromHex("");
    EXPECT_EQ(kept.GetSize(), 2);
    EXPECT_EQ(kept.GetPosition(), 2);
}

TEST(CStream, BorrowedViewStaysInsideItsSource)
{
    CStream source(0);
    // Written one byte at a time, the buffer doubles through 1, 2, 4, 8 and 16, so it ends at
    // exactly 16 and the counts of what is left below include no spare bytes.
    for (int i = 0; i < 16; i++) source.WriteBytes(&i, 1);
    source.SetPosition(4);

    CStream* view = new CStream(0);
    // The true asks for a view: its data points into the source's buffer from position 4, so that
    // buffer has to outlive the view. Both positions move on by 8.
    EXPECT_EQ(view->CopyFrom(&source, 8, true), 8);
    EXPECT_EQ(view->borrowed, 1);
    EXPECT_EQ(view->GetPosition(), 8);
    EXPECT_EQ(view->GetSize(), 8);
    EXPECT_EQ(view->GetData(), source.GetData() + 4);
    EXPECT_EQ(source.GetPosition(), 12);
    CStream::Free(view);
    EXPECT_EQ(source.GetData()[15], 15) << "the source's bytes were not freed";

    // Asking for more than the source holds gives a view of what is there.
    CStream clipped(0);
    EXPECT_EQ(clipped.CopyFrom(&source, 1000, true), 4);
    EXPECT_EQ(source.GetPosition(), 16);
    clipped.SetPosition(0);
    uint8_t buffer[64];
    EXPECT_EQ(clipped.Read(buffer, 64), 4);
    EXPECT_EQ(buffer[0], 12);

    // Growing a view gives it its own copy and leaves the source alone.
    clipped.SetPosition(4);
    // The view is full at 4 bytes, so this write has to grow it.
    EXPECT_EQ(clipped.WriteBytes("zz", 2), 2);
    EXPECT_EQ(clipped.borrowed, 0);
    EXPECT_NE(clipped.GetData(), source.GetData() + 12);
    EXPECT_EQ(clipped.GetData()[0], 12);
    EXPECT_EQ(source.GetSize(), 16);

    // Refilling a view from hex also takes a buffer of its own.
    source.SetPosition(0);
    CStream hexView(0);
    hexView.CopyFrom(&source, 4, true);
    hexView.FromHex("AABBCCDDEEFF");
    EXPECT_EQ(hexView.borrowed, 0);
    EXPECT_EQ(hexView.GetSize(), 6);
    EXPECT_EQ(source.GetData()[0], 0) << "the source's bytes are untouched";
}

TEST(CStream, CopyFromCopies)
{
    CStream source(0);
    source.WriteBytes("abcdef", 6);
    source.SetPosition(2);
    CStream target(0);
    EXPECT_EQ(target.CopyFrom(&source, 3, false), 3);
    EXPECT_EQ(source.GetPosition(), 5);
    EXPECT_EQ(std::string((char*)target.GetData(), 3), "cde");
    EXPECT_EQ(target.CopyFrom(&source, 10, false), 1);
    EXPECT_EQ(target.CopyFrom(&source, 10, false), 0);

    CStream whole(0);
    whole.WriteBytes("X", 1);
    // The source's position is already at its end, yet length 0 copies from byte 0, and the copy
    // is added after the X.
    EXPECT_EQ(whole.CopyFrom(&source, 0, false), 6) << "length 0 takes the whole source buffer";
    EXPECT_EQ(source.GetPosition(), 6);
    EXPECT_EQ(std::string((char*)whole.GetData(), 7), "Xabcdef");
    EXPECT_EQ(whole.CopyFrom(&whole, 0, false), 0);
}

TEST(CStream, LoadFromFile)
{
    TempRoots roots;
    roots.Put("bundle/model.bin", "HEADdata");
    roots.Put("save/model.bin", "HEADsaved");

    CStream stream(4);
    // The file under save wins over the one under bundle, and its first 4 bytes are skipped: 9 - 4
    // = 5.
    stream.LoadFromFile("model.bin", 4);
    EXPECT_EQ(stream.GetSize(), 5);
    EXPECT_EQ(std::string((char*)stream.GetData(), 5), "saved");

    // A missing file or a skip that reaches the end empties the stream, even if it held bytes
    // before; a negative skip counts as 0.
    struct Case {
        const char* name;
        int skip;
        int expectedSize;
    } cases[] = {{"missing.bin", 0, 0}, {"model.bin", 9, 0}, {"model.bin", 100, 0}, {"model.bin", -5, 9}};
    for (const Case& c : cases) {
        stream.LoadFromFile(c.name, c.skip);
        EXPECT_EQ(stream.GetSize(), c.expectedSize) << c.name << " " << c.skip;
    }
}

TEST(CStream, ZDecompress)
{
    std::string payload;
    for (int i = 0; i < 50000; i++) payload += (char)('a' + i % 7 + (i / 1000) % 3);

    CStream* source = Compressed(payload, 0, 0, true);
    CStream* output = CStream::ZDecompress(source);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetPosition(), 0);
    EXPECT_EQ(std::string((char*)output->GetData(), payload.size()), payload);
    EXPECT_EQ(source->ReadU32(), 0xCAFEF00Du) << "the source is left just past the block";
    CStream::Free(output);
    CStream::Free(source);

    // A stored length beyond the bytes there inflates what is there; damaged
    // or incomplete blocks give null, never a read outside those bytes.
    struct Case {
        const char* what;
        int storedLengthDelta;
        int cutBytes;
        int corruptAt;  // -1 for none
        bool inflates;
    } cases[] = {
        {"stored length beyond a complete block", 1000, 0, -1, true},
        {"huge stored length, complete block", 0x7FFFFF00, 0, -1, true},
        {"truncated", 0, 40, -1, false},
        {"truncated, length says more", 100, 100, -1, false},
        {"stored length shorter than the block", -50, 0, -1, false},
        {"damaged header", 0, 0, 4, false},
    };
    for (const Case& c : cases) {
        CStream* block = Compressed(payload, c.storedLengthDelta, c.cutBytes);
        // Offset 4 is the first byte after the u32 length, so this spoils the zlib header.
        if (c.corruptAt >= 0) block->GetData()[c.corruptAt] ^= 0xFF;
        CStream* result = CStream::ZDecompress(block);
        EXPECT_EQ(result != nullptr, c.inflates) << c.what;
        if (result) EXPECT_EQ(std::string((char*)result->GetData(), payload.size()), payload) << c.what;
        CStream::Free(result);
        CStream::Free(block);
    }
    CStream empty(0);
    EXPECT_EQ(CStream::ZDecompress(&empty), nullptr);
}

TEST(CStream, InflateResults)
{
    CStream* truncated = Compressed("some text that compresses", 0, 6);
    // Inflate starts at the position and knows nothing of the length prefix, so the test steps
    // over it. A block that ends early is reported as Z_DATA_ERROR, just like bytes that are not
    // zlib.
    truncated->SetPosition(4);
    CStream out(0);
    EXPECT_EQ(CStream::Inflate(truncated, &out), Z_DATA_ERROR);
    CStream::Free(truncated);

    CStream garbage(0);
    garbage.WriteBytes("not zlib at all", 15);
    garbage.SetPosition(0);
    EXPECT_EQ(CStream::Inflate(&garbage, &out), Z_DATA_ERROR);

    CStream* good = Compressed("abc");
    good->SetPosition(4);
    CStream appended(0);
    appended.WriteBytes(">", 1);
    // Output goes in at the target's position, after the byte already there: 1 + 3 = 4.
    EXPECT_EQ(CStream::Inflate(good, &appended), Z_OK);
    EXPECT_EQ(appended.GetPosition(), 4);
    EXPECT_EQ(std::string((char*)appended.GetData(), 4), ">abc");
    CStream::Free(good);
}

TEST(CStream, ScriptTextScramblingIsItsOwnInverse)
{
    const std::string text(700, 'q');
    for (int variantB = 0; variantB < 2; variantB++) {
        CStream stream(0);
        stream.WriteBytes(text.data(), (int32_t)text.size());
        CStream::DecodeScriptText(&stream, 0x1234, 3, variantB);
        EXPECT_NE(std::string((char*)stream.GetData(), text.size()), text);
        // The same arguments a second time restore the text, so one function serves both
        // directions.
        CStream::DecodeScriptText(&stream, 0x1234, 3, variantB);
        EXPECT_EQ(std::string((char*)stream.GetData(), text.size()), text);
    }
    CStream::Free(nullptr);
}

}  // namespace
