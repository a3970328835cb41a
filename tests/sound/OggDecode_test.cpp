// Ogg Vorbis data read from memory: the data source's seeks and whole decodes.
#include "sound/OggDecode.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "SoundFixtures.h"
#include "core/MemoryManager.h"

namespace {

using soundtest::Fixture;

TEST(OggMemorySourceTest, SeeksStayInsideTheData)
{
    uint8_t bytes[100] = {};
    // The source spans 100 bytes and starts at position 40. The rows share it, so each relative
    // seek starts where the row before ended: 10, then 10 + 5 = 15.
    OggMemorySource source = {bytes, 100, 40};
    struct Case {
        ogg_int64_t offset;
        int whence;
        int result;
        uint32_t position;
    } cases[] = {
        {10, SEEK_SET, 0, 10},  {5, SEEK_CUR, 0, 15},    {-10, SEEK_END, 0, 90}, {10, SEEK_END, -1, 100},
        {-1, SEEK_SET, -1, 100}, {-200, SEEK_CUR, -1, 100}, {0, 7, -1, 100},     {0, SEEK_SET, 0, 0},
        {101, SEEK_SET, -1, 100},
    };
    for (const Case& c : cases) {
        // A refused seek returns -1 and moves the position to the end: 90 becomes 100 in the
        // fourth row and 0 becomes 100 in the last. An unknown whence, here 7, is refused the same
        // way.
        EXPECT_EQ(Ogg_MemorySeek(&source, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
        EXPECT_EQ(source.position, c.position) << c.offset << " " << c.whence;
    }
}

TEST(OggDecodeTest, AWholeDecodeAllocatesTheStreamsLengthAndRefusesDamage)
{
    std::vector<uint8_t> ogg = Fixture("melody.ogg");
    int16_t* samples;
    uint32_t bytes;
    int rate, channels;
    ASSERT_TRUE(Ogg_DecodeAll(ogg.data(), (uint32_t)ogg.size(), &samples, &bytes, &rate, &channels));
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    // The size is in bytes: 1.5 s * 22050 = 33075 mono samples, at two bytes each 66150.
    EXPECT_EQ(bytes, (uint32_t)(1.5 * 22050) * 2);
    // The decoder allocates the samples and the caller owns them, so they go back through the same
    // memory manager.
    MEMORY_FREE(samples);
    // Cut short: no length to check against, so nothing is allocated; not
    // Ogg at all, or nothing: refused.
    struct Case {
        const uint8_t* data;
        uint32_t length;
    } cases[] = {{ogg.data(), (uint32_t)ogg.size() / 2}, {ogg.data() + 1, (uint32_t)ogg.size() - 1}, {ogg.data(), 0}};
    // The first pass starts with the freed pointer and the old size still in these variables, so
    // the checks also prove that a refusal resets both to null and 0. Starting one byte late
    // shifts the leading "OggS" out of place.
    for (const Case& c : cases) {
        EXPECT_FALSE(Ogg_DecodeAll(c.data, c.length, &samples, &bytes, &rate, &channels)) << c.length;
        EXPECT_EQ(samples, nullptr);
        EXPECT_EQ(bytes, 0u);
    }
}

}  // namespace
