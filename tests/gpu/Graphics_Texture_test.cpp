/*
 * Checks how a 64-bit number is resolved to a texture: -1 means none, the index of a live texture
 * names that texture, and a number handed out for a page entry leads back to the entry and its
 * texture. The fixture resets the runner around each test, so textures, handed-out entries and the
 * last error do not carry over.
 */
#include "gpu/Graphics_Texture.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Error.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "host/Runner_Reset.h"

namespace {

class TextureValueTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }

    static std::string LastError()
    {
        const char* text = Error_GetLastMessage();
        return text ? text : "";
    }
};

TEST_F(TextureValueTest, NoneIndicesAndHandedOutEntriesResolve)
{
    int first = GR_Texture_Create(8, 8, false, false, 0);
    int second = GR_Texture_Create(4, 4, false, false, 0);
    ASSERT_GE(second, 0);
    TPageEntry entries[2] = {};
    // The entry names the second texture, so the index found through it cannot be mistaken for
    // first.
    entries[1].texture = (int16_t)second;
    int64_t value = TPageEntry_HandOut(&entries[1]);
    EXPECT_EQ(TPageEntry_HandOut(&entries[1]), value);  // handing out twice gives the same value
    EXPECT_EQ(TPageEntry_HandOut(nullptr), -1);

    TextureValue out;
    ASSERT_TRUE(GR_Texture_FromValue(-1, &out));
    EXPECT_EQ(out.kind, TEXTURE_VALUE_NONE);
    EXPECT_EQ(out.index, -1);
    ASSERT_TRUE(GR_Texture_FromValue(first, &out));
    EXPECT_EQ(out.kind, TEXTURE_VALUE_INDEX);
    EXPECT_EQ(out.index, first);
    ASSERT_TRUE(GR_Texture_FromValue(value, &out));
    EXPECT_EQ(out.kind, TEXTURE_VALUE_PAGE_ENTRY);
    EXPECT_EQ(out.entry, &entries[1]);
    EXPECT_EQ(out.index, second);
    EXPECT_EQ(LastError(), "");
}

TEST_F(TextureValueTest, AnyOtherNumberIsIllegalAndNeverRead)
{
    int texture = GR_Texture_Create(8, 8, false, false, 0);
    TPageEntry entries[2] = {};
    int64_t handed = TPageEntry_HandOut(&entries[0]);
    GR_Texture_Free(texture);
    // A freed index, a number past the table, an entry never handed out, an
    // address inside a handed-out entry, numbers no page entry lives at.
    const int64_t values[] = {texture, 5, -2, (int64_t)(intptr_t)&entries[1], handed + 2, 0x4001, 0x7FFFFFFFFFFFll};
    for (int64_t value : values) {
        // Cleared for each value, so a message left by the previous one cannot satisfy the check.
        Error_ResetState();
        TextureValue out;
        EXPECT_FALSE(GR_Texture_FromValue(value, &out)) << value;
        EXPECT_EQ(LastError(), "Illegal texture supplied.") << value;
        EXPECT_EQ(out.kind, TEXTURE_VALUE_NONE);
        EXPECT_EQ(out.entry, nullptr);
    }
    // The entry still exists in the array, but once the record of handed-out entries is reset its
    // number no longer resolves.
    TPageEntry_ResetHandedOut();
    TextureValue out;
    EXPECT_FALSE(GR_Texture_FromValue(handed, &out));
}

}  // namespace
