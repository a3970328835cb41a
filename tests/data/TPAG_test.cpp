/*
 * Builds game files in memory from texture pages and page entries, loads them, and checks what the
 * loader leaves in its tables and log. A successful load gives each page a texture and replaces an
 * entry's page number with that texture's id. Damaged page images must instead make the load fail
 * with a message that names the page. The tables and Lines() are read only after Load has run.
 */
#include "data/TPAG.h"
#include "load/Texture_Load.h"

#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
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
    file.textures = {{0, gamebuild::PngImage(64, 32)}, {1, gamebuild::PngImage(8, 8)}, {0, {}}};
    // With three pages, only 0 to 2 are valid, so 7 and -1 miss the range on either side. Page 1
    // appears twice to show that entries can share a texture.
    file.pageEntries = {OnPage(1), OnPage(0), OnPage(1), OnPage(7), OnPage(-1)};
    // Emptying the table makes the ids predictable: the extra texture takes id 0, so page 0 gets
    // id 1 and an entry that merely kept its page number would fail.
    GR_Texture_FreeAll();
    GR_Texture_CreateFromData(nullptr, 0, 0);  // an earlier texture shifts the ids
    ASSERT_EQ(Load(file), 0);
    ASSERT_EQ(TXTR_Count, 3);
    EXPECT_EQ(TPageEntry_Get(0)->texture, TXTR_TextureIds[1]);
    EXPECT_EQ(TPageEntry_Get(2)->texture, TPageEntry_Get(0)->texture);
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
    // A page without an image is a 1 x 1 texture of no data.
    ASSERT_TRUE(GR_Texture_GetSize(TXTR_TextureIds[2], &width, &height));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(GR_Texture_Get(TXTR_TextureIds[2])->encoded, nullptr);
    // Page images stay in the file: the texture holds exactly the PNG.
    const GLTexture* page = GR_Texture_Get(TXTR_TextureIds[1]);
    EXPECT_EQ(page->encodedLength, (int)file.textures[1].image.size());
    EXPECT_FALSE(page->flags & TEXTURE_OWNS_ENCODED);
}

TEST_F(TPageEntryTest, DamagedPagesAreLoadErrorsNamingThePage)
{
    std::vector<uint8_t> good = gamebuild::PngImage(8, 8);
    // The cut leaves the header intact, so the message can still give the size as 8 x 8.
    std::vector<uint8_t> cut(good.begin(), good.end() - 20);
    std::vector<uint8_t> huge = gamebuild::PngImage(2, 2);
    // PNG keeps the width big-endian in bytes 16 to 19, so 2 becomes 0x7F000002, which is
    // 2130706434.
    huge[16] = 0x7F;  // the header's width: about 2 billion
    std::vector<uint8_t> zero = gamebuild::PngImage(2, 2);
    zero[22] = zero[23] = 0;  // height 0
    std::vector<uint8_t> noHeader = good;
    // Bytes 12 to 15 hold the chunk type IHDR, without which no size can be read.
    noHeader[12] = 'X';
    struct Case {
        std::vector<uint8_t> image;
        const char* message;
    } cases[] = {
        {cut, "texture page 1: its PNG of 8 x 8 runs past the end of the chunk"},
        {huge, "texture page 1: its PNG declares a size of 2130706434 x 2"},
        {zero, "texture page 1: its PNG declares a size of 2 x 0"},
        {noHeader, "texture page 1: its PNG has no readable header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GameFile file;
        // A good page comes first, so the message must carry the damaged page's own index, 1.
        file.textures = {{0, good}, {0, c.image}};
        EXPECT_NE(Load(file), 0);
        bool named = false;
        for (const std::string& line : Lines()) named |= line.find(c.message) != std::string::npos;
        EXPECT_TRUE(named);
    }
}

TEST_F(TPageEntryTest, WithoutTexturesEveryEntryIsReported)
{
    GameFile file;
    file.pageEntries = {OnPage(0), OnPage(0)};
    // With no pages even number 0 is out of range, yet that is only logged and the load succeeds.
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(TXTR_Count, 0);
    int whats = 0;
    for (const std::string& line : Lines()) whats += line == "what!!!!";
    EXPECT_EQ(whats, 2);
}

}  // namespace
