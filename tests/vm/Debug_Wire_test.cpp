/*
 * Checks the debug protocol's reader against hand-built packets and its writer against exact
 * bytes. On the reading side, Packet lays out words and text, DebugReader_Init points a reader at
 * them, and each test looks at the returned value and the failed flag. The reader is given only a
 * pointer and a length, so the byte vector must stay alive while it is used.
 */
#include "vm/Debug_Wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "io/IBuffer.h"

namespace {

// Words go in with the host's byte order; tail is copied by length, so zeros inside it survive.
std::vector<uint8_t> Packet(std::initializer_list<uint32_t> words, const std::string& tail = "")
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        uint8_t b[4];
        memcpy(b, &w, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(DebugReader, StringsAreReadOnlyWhenThePacketHoldsThem)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;  // null: refused
    } cases[] = {
        {"whole", Packet({3}, std::string("ab\0", 3)), "ab"},
        {"no terminator", Packet({2}, "ab"), "ab"},
        {"zero inside", Packet({4}, std::string("a\0bc", 4)), "a"},
        {"empty", Packet({0}), ""},
        {"cut short", Packet({5}, "ab"), nullptr},
        {"huge count", Packet({0xFFFFFFFF}, "ab"), nullptr},
        {"no count", Packet({}, "ab"), nullptr},
    };
    // An accepted string must use up its whole count even when the text ends sooner: "a\0bc" reads
    // as "a" yet leaves 0 bytes.
    for (const Case& c : cases) {
        DebugReader reader;
        DebugReader_Init(&reader, c.bytes.data(), (int)c.bytes.size());
        char* text = Debug_ReadString(&reader);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << c.what;
            EXPECT_TRUE(reader.failed) << c.what;
        } else {
            ASSERT_NE(text, nullptr) << c.what;
            EXPECT_STREQ(text, c.text) << c.what;
            EXPECT_FALSE(reader.failed) << c.what;
            EXPECT_EQ(DebugReader_Left(&reader), 0) << c.what;
        }
        MEMORY_FREE(text);
    }
}

TEST(DebugReader, CountsMustFitTheBytesLeftAndFailureSticks)
{
    // 2 x 8 fills the 16 bytes exactly, while 3 x 8 = 24 is refused. 0x20000000 x 8 is 2^32, which
    // would wrap to 0 in 32 bits and seem to fit.
    struct Case {
        uint32_t count;
        int entrySize;
        int extraBytes;
        uint32_t accepted;
    } cases[] = {{2, 8, 16, 2}, {3, 8, 16, 0}, {0x20000000, 8, 16, 0}, {0, 8, 0, 0}, {5, 0, 0, 5}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Packet({c.count}, std::string((size_t)c.extraBytes, 'x'));
        DebugReader reader;
        DebugReader_Init(&reader, bytes.data(), (int)bytes.size());
        EXPECT_EQ(DebugReader_Count(&reader, c.entrySize), c.accepted) << c.count;
    }
    // The value is 7, not 0, so a U32 read that ignored the earlier failure would show.
    std::vector<uint8_t> bytes = Packet({7});
    DebugReader reader;
    DebugReader_Init(&reader, bytes.data(), (int)bytes.size());
    EXPECT_EQ(DebugReader_U64(&reader), 0u);  // 4 bytes are not a u64
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(DebugReader_U32(&reader), 0u);  // nothing more is read once failed
}

TEST(DebugWire, FieldsAreLittleEndianAndCountsArePatchedInPlace)
{
    Buffer_Standard buffer(4, eBuffer_Grow, 1);
    Debug_WriteU8(&buffer, 0x1FF);
    int at = Debug_WriteCountPlaceholder(&buffer);
    Debug_WriteS32(&buffer, -2);
    Debug_WriteU64(&buffer, 0x8877665544332211ull);
    Debug_WriteF32(&buffer, 1.0f);
    Debug_WriteString(&buffer, nullptr);
    // Patching must not move the write position, which is checked below to be the full 32 bytes.
    Debug_PatchCount(&buffer, at, 0xA0B0C0D0);
    const uint8_t expected[] = {0xFF, 0xD0, 0xC0, 0xB0, 0xA0, 0xFE, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44,
                                0x55, 0x66, 0x77, 0x88, 0,    0,    0x80, 0x3F, 7,    0,    0,    0,    '<',
                                'n',  'u',  'l',  'l',  '>',  0};
    ASSERT_EQ(buffer.position, (int)sizeof expected);
    EXPECT_EQ(0, memcmp(buffer.data, expected, sizeof expected));
}

}  // namespace
