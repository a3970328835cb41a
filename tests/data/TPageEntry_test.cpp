/*
 * Loads small in-memory game files and checks how page entries are tied to textures: a valid page
 * number becomes the id of that page's texture, while an invalid one is kept and logged without
 * failing the load. The texture table is emptied and given one extra texture before the first
 * load, so that ids and page numbers differ.
 */
#include "data/TPageEntry.h"

#include "load/LoaderTestSupport.h"

using namespace loadertest;
using gamebuild::GameFile;
using gamebuild::FilePageEntry;

namespace {

class TPageEntryTest : public LoaderTest {};

FilePageEntry OnPage(int16_t page)
{
    FilePageEntry entry;
    entry.texture = page;
    return entry;
}

TEST_F(TPageEntryTest, EntriesTakeTheTextureIdsOfTheirPages)
{
    GameFile file;
    file.textures = {{0, gamebuild::PngHeader(64, 32)}, {1, gamebuild::PngHeader(8, 8)}, {0, {}}};
    file.pageEntries = {OnPage(1), OnPage(0), OnPage(1), OnPage(7), OnPage(-1)};
    GR_Texture_FreeAll();
    GR_Texture_CreateFromData(nullptr, 0, 0);  // an earlier texture shifts the ids
    ASSERT_EQ(Load(file), 0);
    ASSERT_EQ(TXTR_Count, 3);
    EXPECT_EQ(TPageEntry_Get(0)->texture, TXTR_TextureIds[1]);
    EXPECT_EQ(TPageEntry_Get(2)->texture, TPageEntry_Get(0)->texture);
    // This entry names page 0, whose texture has id 1 because the earlier texture holds id 0.
    EXPECT_EQ(TPageEntry_Get(1)->texture, 1);
    // Out of range: logged and left as the file has it.
    EXPECT_EQ(TPageEntry_Get(3)->texture, 7);
    EXPECT_EQ(TPageEntry_Get(4)->texture, -1);
    int whats = 0;
    for (const std::string& line : Lines()) whats += line == "what!!!!";
    EXPECT_EQ(whats, 2);
    int width, height;
    ASSERT_TRUE(GR_Texture_GetSize(TXTR_TextureIds[0], &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    ASSERT_TRUE(GR_Texture_GetSize(TXTR_TextureIds[2], &width, &height));
    // The page without an image still has a texture, so the size query succeeds, but its width
    // reads -1.
    EXPECT_EQ(width, -1);
}

TEST_F(TPageEntryTest, WithoutTexturesEveryEntryIsReported)
{
    GameFile file;
    file.pageEntries = {OnPage(0), OnPage(0)};
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(TXTR_Count, 0);
    int whats = 0;
    for (const std::string& line : Lines()) whats += line == "what!!!!";
    EXPECT_EQ(whats, 2);
}

}  // namespace
