/*
 * Builds small game files in memory, loads them and checks the background table that results. A
 * test takes the page entries from WithPages, adds backgrounds made by Named or TileSet, changes
 * the fields it is about and calls Load, which gives 0 on success. The damage tests instead edit
 * the built bytes and pass them to LoadBytes, then look for the logged line that names the fault.
 * The last test needs no file and fills table entries at run time.
 */
#include "data/Background.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/GameHeader.h"
#include "data/TPAG.h"
#include "gpu/Graphics_Texture.h"
#include "image/CBitmap32.h"
#include "load/LoaderTestSupport.h"

using namespace loadertest;
using gamebuild::FileBackground;
using gamebuild::FilePageEntry;
using gamebuild::GameFile;

namespace {

class BackgroundLoadTest : public LoaderTest {
protected:
    // Two page entries: 40 x 30 untrimmed, and 8 x 6.
    static GameFile WithPages()
    {
        GameFile file;
        FilePageEntry big;
        big.w = big.cropWidth = big.fullWidth = 40;
        big.h = big.cropHeight = big.fullHeight = 30;
        FilePageEntry small;
        // Placed to the right of the 40-wide entry, so the two do not overlap and both fit the 64
        // x 64 texture.
        small.x = 40;
        small.w = small.cropWidth = small.fullWidth = 8;
        small.h = small.cropHeight = small.fullHeight = 6;
        file.pageEntries = {big, small};
        file.textures.push_back({0, gamebuild::PngImage(64, 64)});
        return file;
    }

    // The page is an index into pageEntries; -1 stands for a background without a page entry,
    // which loads with width 0.
    static FileBackground Named(const char* name, int page = 0)
    {
        FileBackground background;
        background.name = name;
        background.pageEntry = page;
        return background;
    }

    // A tile set of two tiles of two frames each.
    static FileBackground TileSet(const char* name)
    {
        FileBackground background = Named(name);
        background.tileWidth = 16;
        background.tileHeight = 8;
        background.hBorder = 2;
        background.vBorder = 1;
        background.columns = 3;
        background.framesPerTile = 2;
        background.tileCount = 2;
        background.frameTime = 66666;
        // One id for each frame of each tile, so the length must be tileCount * framesPerTile: 2 *
        // 2 = 4. The damage test breaks this balance on purpose.
        background.tileIds = {0, 1, 4, 5};
        return background;
    }
};

TEST_F(BackgroundLoadTest, ChunkFillsTheTableWithPageEntriesFlagsAndNames)
{
    GameFile file = WithPages();
    FileBackground a = Named("bg_sky");
    a.transparent = true;
    a.smooth = true;
    a.preload = false;
    // An absent entry still takes its index: slot 1 stays empty, the next background is number 2
    // and the count is 4.
    FileBackground gap;
    gap.present = false;
    FileBackground b = Named("bg_small", 1);
    FileBackground none = Named("bg_none", -1);
    file.backgrounds = {a, gap, b, none};
    ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");

    ASSERT_EQ(Background_GetCount(), 4);
    const CBackground* sky = Background_Get(0);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->width, 40);
    EXPECT_EQ(sky->height, 30);
    EXPECT_TRUE(sky->transparent);
    EXPECT_TRUE(sky->smooth);
    EXPECT_FALSE(sky->preload);
    EXPECT_EQ(sky->texture, -1);
    EXPECT_EQ(sky->bitmap, nullptr);
    // With no texture of its own, a background gives the address of its page entry as an integer.
    // Callers so get either a texture index or an address; -1 comes back when there is neither, as
    // for slot 3.
    EXPECT_EQ(Background_GetTexture(sky), (intptr_t)sky->pageEntry);
    EXPECT_EQ(sky->pageEntry, TPageEntry_Get(0));
    EXPECT_EQ(Background_Get(2)->width, 8);
    const CBackground* bare = Background_Get(3);
    EXPECT_EQ(bare->width, 0);
    EXPECT_EQ(Background_GetTexture(bare), -1);

    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Get(1), nullptr);
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(2), "bg_small");
    // An index past the end gets the same fallback name as the empty slot 1, so callers can print
    // a name without checking the index first.
    EXPECT_STREQ(Background_GetName(9), "<undefined>");
    EXPECT_EQ(Background_Get(-1), nullptr);
    EXPECT_EQ(Background_Find("bg_small"), 2);
    EXPECT_EQ(Background_Find(""), -1);
    // The search respects case.
    EXPECT_EQ(Background_Find("BG_SMALL"), -1);
}

TEST_F(BackgroundLoadTest, FindGivesTheLowestFilledSlotOfAName)
{
    GameFile file = WithPages();
    file.backgrounds = {Named("twin"), Named("other"), Named("twin")};
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(Background_Find("twin"), 0);
    ASSERT_TRUE(Background_Delete(0));
    EXPECT_EQ(Background_Find("twin"), 2);
    // Deleting empties the slot but does not shrink the table, so other indexes stay valid. The
    // next added background goes to index 3, not into the free slot 0, and its default name is
    // built from that index.
    EXPECT_EQ(Background_GetCount(), 3);
    EXPECT_EQ(Background_AddEmpty(), 3);
    EXPECT_STREQ(Background_GetName(3), "__newbackground3");
}

TEST_F(BackgroundLoadTest, TileSetIsReadOnlyUnderTheLayerModelFromVersionTwo)
{
    struct Case {
        uint32_t versionWord;
        int32_t entryVersion;
        bool read;
    } cases[] = {{2, 2, true}, {2, 3, true}, {2, 1, false}, {1, 2, false}};
    // Both numbers must be at least 2: a new entry in a file of version word 1 is left unread, and
    // so is an old entry in a file of version word 2.
    for (const Case& c : cases) {
        GameFile file = WithPages();
        file.header.versionWord = c.versionWord;
        FileBackground tiles = TileSet("bg_tiles");
        tiles.version = c.entryVersion;
        file.backgrounds = {tiles};
        ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");
        const CBackground* record = Background_Get(0);
        SCOPED_TRACE(testing::Message() << "version word " << c.versionWord << ", entry " << c.entryVersion);
        ASSERT_NE(record, nullptr);
        // Skipping the tile set is not damage: the load succeeds and the record exists, with zero
        // fields and no id array.
        if (!c.read) {
            EXPECT_EQ(record->tileWidth, 0);
            EXPECT_EQ(record->tileCount, 0);
            EXPECT_EQ(record->tileIds, nullptr);
            continue;
        }
        EXPECT_EQ(record->tileWidth, 16);
        EXPECT_EQ(record->tileHeight, 8);
        EXPECT_EQ(record->hBorder, 2);
        EXPECT_EQ(record->vBorder, 1);
        EXPECT_EQ(record->columns, 3);
        EXPECT_EQ(record->framesPerTile, 2);
        EXPECT_EQ(record->tileCount, 2);
        EXPECT_EQ(record->frameTime, 66666);
        // Stops the test here on null, since the next line reads four ids through the pointer.
        ASSERT_NE(record->tileIds, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(record->tileIds, record->tileIds + 4), (std::vector<uint32_t>{0, 1, 4, 5}));
    }
}

TEST_F(BackgroundLoadTest, DamagedEntriesStopTheLoad)
{
    // Word offsets within the first entry: 16 page entry, 44 frames per
    // tile, 48 tile count.
    struct Case {
        // Each row spoils one word. Three tiles of two frames need 6 ids where the file holds 4.
        // 0x40000000 frames for 2 tiles need 0x200000000 bytes of ids, which a 32-bit product
        // would wrap to 0 and so seem to fit. 0xFFFFFFFF is -1 as a signed count and must be
        // refused as a field value before any size is worked out from it.
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"page entry outside the file", 16, 0x7FFFFFF0u, "page entry"},
        {"more tiles than ids", 48, 3, "run past the chunk"},
        {"frames per tile past the chunk", 44, 0x40000000u, "run past the chunk"},
        {"negative tile count", 48, 0xFFFFFFFFu, "tile-set field"},
    };
    for (const Case& c : cases) {
        GameFile file = WithPages();
        file.backgrounds = {TileSet("bg_tiles")};
        std::vector<uint8_t> bytes = file.Build();
        // The damage goes into the finished bytes, so the rest of the file stays consistent and
        // the message can be tied to this one word.
        DamageFirstEntry(bytes, file, "BGND", c.at, c.value);
        EXPECT_NE(LoadBytes(bytes), 0) << c.what;
        EXPECT_NE(LineStarting("Damaged game file: BGND chunk").find(c.message), std::string::npos)
            << c.what << ": " << LineStarting("Damaged");
        // Drops what the stopped load left behind, so the next case begins without it.
        Runner_FreeGame();
    }
}

TEST_F(BackgroundLoadTest, EntryRunningPastTheChunkIsDamage)
{
    GameFile file = WithPages();
    file.backgrounds = {Named("bg")};
    std::vector<uint8_t> bytes = file.Build();
    // Point the first entry at the chunk's last word.
    uint32_t chunk = file.chunkOffsets.at("BGND");
    uint32_t size;
    memcpy(&size, &bytes[chunk + 4], 4);
    // The chunk's data begins 8 bytes in and the first entry's offset is stored at +12, counted
    // from the start of the file. With a chunk at 1000 and a size of 100 the data ends at 1108 and
    // this gives 1104: the offset itself is inside the chunk, but only 4 bytes of the entry are.
    uint32_t last = chunk + 8 + size - 4;
    memcpy(&bytes[chunk + 12], &last, 4);
    EXPECT_NE(LoadBytes(bytes), 0);
    EXPECT_NE(LineStarting("Damaged game file: BGND chunk").find("runs past the chunk"), std::string::npos);
}

TEST_F(BackgroundLoadTest, TexturesAreMadeOnlyForBitmapsAndPreloadedWhenAsked)
{
    int plain = Background_AddEmpty();
    int empty = Background_AddEmpty();
    CBackground* record = Background_Get(plain);
    // The record takes over the bitmap; Background_Reset releases it below, so the test must not
    // delete it.
    record->bitmap = new CBitmap32(4, 2, 0x123456u);
    record->preload = 1;
    Background_InitTextures();
    EXPECT_GE(record->texture, 0);
    EXPECT_TRUE(GR_Texture_Exists(record->texture));
    // Once a texture exists its index is returned, unlike the loaded backgrounds, which answer
    // with their page entry.
    EXPECT_EQ(Background_GetTexture(record), record->texture);
    // Without a bitmap there is nothing to make a texture from, so the field keeps its -1.
    EXPECT_EQ(Background_Get(empty)->texture, -1);
    // A reset releases the texture and the bitmap but keeps the tile animation.
    int texture = record->texture;
    record->tileCount = 5;
    record->columns = 2;
    Background_Reset(record);
    // Asked through the saved index, because the reset has already put -1 in the record.
    EXPECT_FALSE(GR_Texture_Exists(texture));
    EXPECT_EQ(record->bitmap, nullptr);
    EXPECT_EQ(record->texture, -1);
    EXPECT_EQ(record->tileCount, 5);
    EXPECT_EQ(record->columns, 0);
}

}  // namespace
