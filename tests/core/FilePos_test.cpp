/*
 * Checks that a stdio file position converts to the plain byte offset, cut to its low 32 bits.
 */
#include "core/FilePos.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePos, PositionAtTheEndIsTheFileLength)
{
    for (long length : { 0L, 1L, 5000L }) {
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        for (long i = 0; i < length; i++) std::fputc('x', file);
        ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
        fpos_t position;
        ASSERT_EQ(std::fgetpos(file, &position), 0);
        EXPECT_EQ(FilePos_ToInt(position), length);
        std::fclose(file);
    }
}

TEST(FilePos, KeepsTheLowThirtyTwoBits)
{
    // Seeking past the end writes nothing, so this needs no disk space.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The offset is 2^32 + 5, so dropping the upper half leaves 5. fseek takes a long, which has
    // to be 64 bits wide for this.
    ASSERT_EQ(std::fseek(file, 0x100000005L, SEEK_SET), 0);
    fpos_t position;
    ASSERT_EQ(std::fgetpos(file, &position), 0);
    EXPECT_EQ(FilePos_ToInt(position), 5);
    std::fclose(file);
}

} // namespace
