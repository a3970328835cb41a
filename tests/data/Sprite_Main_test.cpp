/*
 * Checks how the sprite table is filled from a game file's SPRT chunk, and how it is searched and
 * changed at run time. The loader tests describe a game in a GameFile, build it into bytes,
 * sometimes overwrite one word of the first sprite entry, and load the result. They then read the
 * table through the Sprite_ functions or look for the log line that starts with "Damaged". The
 * SpriteRecord tests use a local CSprite outside the table, and the table tests add sprites
 * without a game file. Loaded data is process-wide, so loops that load repeatedly free the game
 * between rounds.
 */
#include "data/Sprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/GameHeader.h"
#include "data/SpriteTestSupport.h"
#include "data/TPAG.h"
#include "gamebuild/SkeletonFixture.h"
#include "gamebuild/VectorBlock.h"
#include "gfx/Sprite_Image.h"
#include "gpu/Graphics_Texture.h"
#include "host/Runner_Reset.h"
#include "image/TBitmap.h"
#include "load/LoaderTestSupport.h"
#include "load/Texture_Load.h"
#include "skeleton/SkeletonAnimation_Class.h"

using namespace loadertest;
using gamebuild::FilePageEntry;
using gamebuild::FileSprite;
using gamebuild::GameFile;

namespace {

// Gives the tests a game whose sprites can point at four different page entries, so that a wrong
// frame order shows up as a wrong pointer.
class SpriteLoadTest : public LoaderTest {
protected:
    // A file with four page entries on one texture page (entry i at x = 10 i).
    static GameFile WithPages()
    {
        GameFile file;
        // Entry 3 starts at x 30 and is 8 wide, so it ends at 38 and all four entries lie inside
        // the 64 x 64 page added below.
        for (int16_t i = 0; i < 4; i++) {
            FilePageEntry entry;
            entry.x = (int16_t)(10 * i);
            entry.xOffset = (int16_t)(i + 1);
            entry.yOffset = 2;
            entry.w = 8;
            entry.h = 6;
            file.pageEntries.push_back(entry);
        }
        file.textures.push_back({0, gamebuild::PngImage(64, 64)});
        return file;
    }

    static FileSprite Named(const char* name)
    {
        FileSprite sprite;
        sprite.name = name;
        return sprite;
    }
};

TEST_F(SpriteLoadTest, ChunkFillsTheTableWithFramesBoxesAndStoredMasks)
{
    GameFile file = WithPages();
    FileSprite a = Named("spr_a");
    a.width = 32;
    a.height = 32;
    a.bboxLeft = 1;
    a.bboxTop = 2;
    a.bboxRight = 30;
    a.bboxBottom = 29;
    a.bboxMode = 2;
    a.precise = true;
    a.smooth = true;
    a.preload = false;
    a.xOrigin = 16;
    a.yOrigin = 16;
    // The frame -1 has no page entry but still counts: frameCount becomes 3 and pageEntries[2] is
    // null.
    a.frames = {0, 1, -1};
    a.masks = {std::vector<uint8_t>(32 * 32, 1)};
    FileSprite gap;
    // An absent entry keeps its place in the table, so spr_b must get index 2, while index 1 reads
    // like an index outside the table.
    gap.present = false;
    FileSprite b = Named("spr_b");
    b.transparent = false;
    b.frames = {0, 1, 2, 3};
    b.masks = {{1}, {0}, {1}, {1}};
    file.sprites = {a, gap, b};
    ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");

    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Get(1), nullptr);
    EXPECT_EQ(Sprite_Get(3), nullptr);
    EXPECT_EQ(Sprite_Get(-1), nullptr);
    EXPECT_STREQ(Sprite_GetName(2), "spr_b");
    // The empty slot, the index just past the end and a negative index give the same text instead
    // of null.
    for (int missing : {1, 3, -1}) EXPECT_STREQ(Sprite_GetName(missing), "<undefined>") << missing;
    EXPECT_EQ(Sprite_Find("spr_b"), 2);
    EXPECT_EQ(Sprite_Find("none"), -1);
    EXPECT_EQ(Sprite_Find(nullptr), -1);

    CSprite* sa = Sprite_Get(0);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->index, 0);
    EXPECT_STREQ(sa->name, "spr_a");
    EXPECT_EQ(sa->kind, SPRITE_BITMAP);
    EXPECT_EQ(sa->frameCount, 3);
    EXPECT_EQ(sa->width, 32);
    EXPECT_EQ(sa->height, 32);
    EXPECT_EQ((std::vector<int>{sa->bboxLeft, sa->bboxTop, sa->bboxRight, sa->bboxBottom}),
              (std::vector<int>{1, 2, 30, 29}));
    EXPECT_EQ(sa->bboxMode, 2);
    EXPECT_EQ(sa->precise, 1);
    EXPECT_EQ(sa->transparent, 1);
    EXPECT_EQ(sa->smooth, 1);
    EXPECT_EQ(sa->preload, 0);
    EXPECT_EQ(sa->xOrigin, 16);
    // The origin is the centre, so each corner is 16 by 16 away: the square root of 512 is 22.6,
    // rounded up to 23.
    EXPECT_EQ(sa->boundingRadius, 23);
    // The frames point at the loaded page entries themselves and not at copies, which is why
    // ownsPageEntries is 0 for a sprite from the chunk.
    EXPECT_EQ(sa->pageEntries[0], TPageEntry_Get(0));
    EXPECT_EQ(sa->pageEntries[1], TPageEntry_Get(1));
    EXPECT_EQ(sa->pageEntries[2], nullptr);
    EXPECT_EQ(sa->ownsPageEntries, 0);
    EXPECT_EQ(sa->storedMaskCount, 1);
    EXPECT_EQ(sa->separateMasks, 0);  // one mask, three frames
    EXPECT_EQ(sa->masksPresent, 0);   // unpacked on first use
    // The entry is not in the extended form, so its speed is the 30 used when no speed is read.
    EXPECT_FLOAT_EQ(sa->playbackSpeed, 30.0f);

    CSprite* sb = Sprite_Get(2);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->index, 2);
    EXPECT_EQ(sb->transparent, 0);
    EXPECT_EQ(sb->separateMasks, 1);
    EXPECT_EQ(sb->storedMaskCount, 4);
    // The texture pass rewrote the page index into the texture id.
    EXPECT_EQ(sb->pageEntries[3]->texture, TXTR_TextureIds[0]);
    // For page entries from the file the result is the entry's pointer held in an integer, not a
    // texture id. The frame number wraps over the 4 frames in both directions: -1 gives frame 3,
    // and 9 gives 9 - 8 = 1.
    EXPECT_EQ(sb->GetTexture(-1), (intptr_t)TPageEntry_Get(3));
    EXPECT_EQ(sb->GetTexture(9), (intptr_t)TPageEntry_Get(1));
    EXPECT_EQ(sb->GetTexture(0), (intptr_t)TPageEntry_Get(0));
}

TEST_F(SpriteLoadTest, FormsAndKindsDecideWhereTheFramesAre)
{
    struct Case {
        const char* name;
        bool layerModel;
        bool extended;
        int32_t kind;
        bool countAfter;
        int32_t expectedFrames;
        int32_t expectedKind;
    };
    const Case cases[] = {
        {"plain", true, false, 0, false, 2, SPRITE_BITMAP},
        {"plain, count after a 0", true, false, 0, true, 2, SPRITE_BITMAP},
        {"plain, older header", false, false, 0, false, 2, SPRITE_BITMAP},
        {"extended bitmap", true, true, 0, false, 2, SPRITE_BITMAP},
        {"extended bitmap, older header: no frames", false, true, 0, false, 0, SPRITE_BITMAP},
        {"unknown kind: no frames", true, true, 3, false, 0, 3},
        {"vector", true, true, 1, false, 0, SPRITE_VECTOR},
        {"skeleton", true, true, 2, false, SPRITE_SKELETON_FRAMES, SPRITE_SKELETON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFile file = WithPages();
        // A version word of 1 makes the loader leave GameHeader.layerModel false. The assertion
        // after the load confirms that the case really ran under the header it asks for.
        if (!c.layerModel) file.header.versionWord = 1;
        FileSprite s = Named("spr");
        s.extended = c.extended;
        s.kind = c.kind;
        s.countAfter = c.countAfter;
        s.playbackSpeed = 12.5f;
        // The list starts with entry 3 so that a reader which ignored it and took entry 0 could
        // not pass.
        s.frames = {3, 2};
        s.masks = {{1}};
        // A vector entry carries a block (here without frames) after the unread word.
        s.body = c.kind == SPRITE_VECTOR     ? gamebuild::VectorSpriteBody(gamebuild::VectorBlock().Build())
                 : c.kind == SPRITE_SKELETON ? gamebuild::SkeletonSpriteBody(gamebuild::TestSkeleton())
                                             : std::vector<uint8_t>{0, 0, 0, 0};
        FileSprite after = Named("spr_after");
        file.sprites = {s, after};
        ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");
        ASSERT_EQ(GameHeader.layerModel, c.layerModel);
        CSprite* sprite = Sprite_Get(0);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->frameCount, c.expectedFrames);
        EXPECT_EQ(sprite->kind, c.expectedKind);
        EXPECT_EQ(sprite->vectorFromChunk, c.expectedKind == SPRITE_VECTOR);
        // The speed comes from the entry only when the entry is extended and the header has the
        // layer model. In the other cases the 12.5 set above has no effect and 30 is used.
        EXPECT_FLOAT_EQ(sprite->playbackSpeed, c.extended && c.layerModel ? 12.5f : 30.0f);
        if (c.expectedFrames == 2) {
            EXPECT_EQ(sprite->pageEntries[0], TPageEntry_Get(3));
            EXPECT_EQ(sprite->storedMaskCount, 1);
        } else {
            // Vector and skeleton sprites have no page entries even when frameCount is above 0, so
            // a caller has to expect null here and -1 from GetTexture.
            EXPECT_EQ(sprite->GetPageEntry(0), nullptr);
        }
        bool framed = c.expectedKind == SPRITE_BITMAP && c.expectedFrames > 0;
        EXPECT_EQ(sprite->GetTexture(0), framed ? (intptr_t)TPageEntry_Get(3) : -1);
        EXPECT_STREQ(Sprite_GetName(1), "spr_after");
        // The next case loads into the same process-wide table, so the sprites and then the game
        // are released here.
        Sprite_FreeAll();
        Runner_FreeGame();
    }
}

TEST_F(SpriteLoadTest, DataThatDoesNotFitIsRefusedNamingTheSprite)
{
    struct Case {
        const char* name;
        uint32_t at;  // inside the first entry
        uint32_t value;
        const char* expected;
    };
    // Offsets inside an entry that is not extended: name at 0, width at 4, height at 8, frame
    // count at 56, and from 60 one page entry offset for each frame. Two frames fill 60 and 64,
    // which puts the mask count at 68; changing the number of frames below would move it. The
    // counts are read as signed, so 0xFFFFFFFE is reported as -2.
    const Case cases[] = {
        {"frame count past the chunk", 56, 0x10000000, "Damaged game file: SPRT chunk: sprite spr_bad: 268435456 frames"},
        {"negative frame count", 56, 0xFFFFFFFE, "Damaged game file: SPRT chunk: sprite spr_bad: frame count -2"},
        {"mask count past the chunk", 68, 5000, "Damaged game file: SPRT chunk: sprite spr_bad: 5000 masks of 16 x 8"},
        {"mask width past the chunk", 4, 0x7FFFFFF0, "Damaged game file: SPRT chunk: sprite spr_bad: 1 masks of"},
        {"negative mask height", 8, 0xFFFFFFFF, "Damaged game file: SPRT chunk: sprite spr_bad: 1 masks of 16 x -1"},
        {"page entry outside the file", 60, 0xFFFFFF00, "Damaged game file: SPRT chunk: sprite spr_bad: frame 0's"},
        {"name outside the file", 0, 0xFFFFFFF0, "Damaged game file: SPRT chunk: sprite name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFile file = WithPages();
        FileSprite s = Named("spr_bad");
        s.width = 16;
        s.height = 8;
        s.frames = {0, 1};
        s.masks = {std::vector<uint8_t>(16 * 8, 1)};
        file.sprites = {s};
        std::vector<uint8_t> bytes = file.Build();
        DamageFirstEntry(bytes, file, "SPRT", c.at, c.value);
        EXPECT_EQ(LoadBytes(bytes), 1);
        // LineStarting gives an empty text when no line matches, so a refusal for another reason
        // fails here and the actual line is printed.
        EXPECT_NE(LineStarting(c.expected), "") << LineStarting("Damaged");
        Runner_FreeGame();
    }
}

// The skeleton block after the kind and speed (entry offset 72): an unread
// word, the JSON, atlas and image lengths at 76, 80 and 84, the page size,
// then the data at 96.
TEST_F(SpriteLoadTest, SkeletonBlocksThatDoNotFitOrDoNotReadAreRefusedNamingTheSprite)
{
    const gamebuild::SkeletonFiles skeleton = gamebuild::TestSkeleton();
    const std::vector<uint8_t> good = gamebuild::SkeletonSpriteBody(skeleton);
    // The first 24 bytes are the six words at entry offsets 72 to 95. They are kept as they are,
    // while the two texts and the image follow in plain form instead of the form that
    // SkeletonSpriteBody stores.
    std::vector<uint8_t> plain(good.begin(), good.begin() + 24);
    plain.insert(plain.end(), skeleton.json.begin(), skeleton.json.end());
    plain.insert(plain.end(), skeleton.atlas.begin(), skeleton.atlas.end());
    plain.insert(plain.end(), skeleton.png.begin(), skeleton.png.end());
    const char* pastTheChunk = "Damaged game file: SPRT chunk: sprite spr_skel: the skeleton data of";
    const char* unread = "Damaged game file: SPRT chunk: sprite spr_skel: the skeleton does not read";
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        uint32_t at;  // 0: not damaged
        uint32_t value;
        const char* expected;  // null: loads
    };
    // Two kinds of refusal are told apart. A length that leaves the chunk is caught before the
    // data is used, whereas a JSON length of 20 or an atlas length of 0 fits the chunk and fails
    // only when the skeleton is read. The last body holds the unread word and a single byte of the
    // JSON length, so the header words themselves are incomplete.
    const Case cases[] = {
        {"whole", good, 0, 0, nullptr},
        {"JSON length past the chunk", good, 76, 0x7FFFFFF0, pastTheChunk},
        {"atlas length past the chunk", good, 80, 0xFFFFFFFF, pastTheChunk},
        {"image size past the chunk", good, 84, 0xFFFFFFFF, pastTheChunk},
        {"JSON cut short", good, 76, 20, unread},
        {"no atlas", good, 80, 0, unread},
        {"texts stored plain", plain, 0, 0, unread},
        {"words cut off", {0, 0, 0, 0, 9}, 0, 0, "Damaged game file: SPRT chunk: sprite spr_skel: the skeleton block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFile file = WithPages();
        FileSprite s = Named("spr_skel");
        s.extended = true;
        s.kind = SPRITE_SKELETON;
        s.body = c.body;
        file.sprites = {s};
        std::string error;
        // A description that cannot be built gives no bytes and an error text. Stopping on that
        // keeps a mistake in the test data from passing as a refused file.
        std::vector<uint8_t> bytes = file.Build(&error);
        ASSERT_FALSE(bytes.empty()) << error;
        // Offset 0 is the entry's name word, which no case here changes, so 0 is free to mark an
        // undamaged file.
        if (c.at != 0) DamageFirstEntry(bytes, file, "SPRT", c.at, c.value);
        EXPECT_EQ(LoadBytes(bytes), c.expected ? 1 : 0) << LineStarting("Damaged");
        if (c.expected) {
            EXPECT_NE(LineStarting(c.expected), "") << LineStarting("Damaged");
        } else {
            ASSERT_NE(Sprite_Get(0), nullptr);
            ASSERT_NE(Sprite_Get(0)->skeleton, nullptr);
            EXPECT_TRUE(Sprite_Get(0)->skeleton->IsValid());
            EXPECT_EQ(Sprite_Get(0)->frameCount, SPRITE_SKELETON_FRAMES);
        }
        Sprite_FreeAll();
        Runner_FreeGame();
    }
}

// Masks of a 0-wide sprite take no bytes: their count is bounded by the frames.
TEST_F(SpriteLoadTest, EmptyMasksBeyondTheFramesAreRefused)
{
    // A mask of 0 x 8 pixels takes 0 bytes, so a check of the byte size alone would accept
    // 0x7FFFFFFF masks. With two frames a count of 2 loads and a count of 3 is refused.
    for (uint32_t count : {2u, 3u, 0x7FFFFFFFu}) {
        GameFile file = WithPages();
        FileSprite s = Named("spr_flat");
        s.width = 0;
        s.height = 8;
        s.frames = {0, 1};
        s.masks = {std::vector<uint8_t>()};
        file.sprites = {s};
        std::vector<uint8_t> bytes = file.Build();
        DamageFirstEntry(bytes, file, "SPRT", 68, count);
        EXPECT_EQ(LoadBytes(bytes), count <= 2 ? 0 : 1) << count;
        if (count > 2) EXPECT_NE(LineStarting("Damaged game file: SPRT chunk: sprite spr_flat: "), "") << count;
        Runner_FreeGame();
    }
}

TEST_F(SpriteLoadTest, PageEntryAtAnOddOffsetIsRefused)
{
    GameFile file = WithPages();
    FileSprite s = Named("spr_odd");
    s.frames = {0};
    file.sprites = {s};
    std::vector<uint8_t> bytes = file.Build();
    uint32_t entry;
    // The chunk's name, size and entry count take 4 bytes each, so the offset of the first entry
    // is at 12. It counts from the start of the file and can therefore index the bytes directly.
    // The chunk offsets are looked up after Build.
    memcpy(&entry, &bytes[file.chunkOffsets.at("SPRT") + 12], 4);
    uint32_t page;
    memcpy(&page, &bytes[entry + 60], 4);
    // One byte more makes the offset odd while the rest of the entry stays intact, so only the
    // position of the page entry can be the reason for the refusal.
    page += 1;
    memcpy(&bytes[entry + 60], &page, 4);
    EXPECT_EQ(LoadBytes(bytes), 1);
    EXPECT_NE(LineStarting("Damaged game file: SPRT chunk: sprite spr_odd: frame 0's page entry"), "");
}

TEST_F(SpriteLoadTest, ASecondChunkReplacesTheFirst)
{
    GameFile file = WithPages();
    file.sprites = {Named("spr_one"), Named("spr_two")};
    // The chunk now appears twice in the file and the loader reads the same two sprites again. If
    // the second reading appended to the table, the count would be 4.
    file.order.insert(file.order.begin() + 4, "SPRT");
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(Sprite_Count(), 2);
    EXPECT_EQ(Sprite_Find("spr_two"), 1);
}

TEST(SpriteRecord, BoundingRadiusIsTheFarthestCornerRoundedUp)
{
    // Distances run from the origin to the corners of the image. For 32 x 32 at 0, 0 the square
    // root of 2048 is 45.3, which becomes 46. With a width of 10 and an origin of -5 the right
    // side is 10 + 5 = 15 away and the left side only 5, so 15 is expected.
    struct Case {
        int w, h, xo, yo, radius;
    } cases[] = {{32, 32, 16, 16, 23},
                 {32, 32, 0, 0, 46},
                 {1, 1, 0, 0, 2},
                 {10, 0, -5, 0, 15},
                 // Corners 2^32 away: beyond the i32 range, held at its top.
                 {0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        CSprite sprite;
        sprite.width = c.w;
        sprite.height = c.h;
        sprite.xOrigin = c.xo;
        sprite.yOrigin = c.yo;
        sprite.ComputeBoundingRadius();
        EXPECT_EQ(sprite.boundingRadius, c.radius) << c.w << "x" << c.h << " at " << c.xo << "," << c.yo;
    }
}

TEST(SpriteRecord, FramesMadeFromBitmapsGetTexturesAndOwnedPageEntries)
{
    // The texture slots counted below are shared by the whole process, so textures left by other
    // tests have to go first.
    GR_Texture_FreeAll();
    {
        CSprite sprite;
        spritetest::GiveFrames(&sprite, 4, 3, {spritetest::Frame(4, 3), spritetest::Frame(4, 3)});
        sprite.preload = 1;
        Sprite_InitTextures();  // an empty table: nothing happens
        // The table does not hold this local sprite, so its textures are made by hand. They come
        // before the page entries because each entry records the texture id of its frame.
        sprite.CreateTextures();
        sprite.CreatePageEntries();
        ASSERT_EQ(sprite.textureCount, 2);
        int first = sprite.textureIds[0];
        int second = sprite.textureIds[1];
        EXPECT_TRUE(GR_Texture_Exists(first));
        EXPECT_TRUE(GR_Texture_Exists(second));
        EXPECT_EQ(sprite.ownsPageEntries, 1);
        EXPECT_EQ(sprite.ownedEntryCount, 2);
        TPageEntry* entry = sprite.pageEntries[1];
        // An entry made for a bitmap covers the whole frame: it starts at 0, 0, has the frame's
        // size of 4 x 3 and names the frame's own texture.
        EXPECT_EQ((std::vector<int>{entry->x, entry->y, entry->w, entry->h, entry->cropWidth, entry->fullHeight,
                                    entry->texture}),
                  (std::vector<int>{0, 0, 4, 3, 4, 3, second}));
        // Owned entries: the texture id, wrapping.
        EXPECT_EQ(sprite.GetTexture(-1), second);
        EXPECT_EQ(sprite.GetPageEntry(3), entry);
        // The image belongs to the caller, who deletes it. Frame numbers are not wrapped here,
        // unlike in GetTexture and GetPageEntry: frame 2 of two gives null, while GetPageEntry(3)
        // gives entry 1.
        IBitmap* image = Sprite_GetFrameImage(&sprite, 1);
        EXPECT_NE(image, nullptr);
        delete image;
        EXPECT_EQ(Sprite_GetFrameImage(&sprite, 2), nullptr);
        // Making them again frees the old textures first (their slots serve
        // again).
        int slots = GR_Texture_Count();
        sprite.CreateTextures();
        EXPECT_EQ(GR_Texture_Count(), slots);
        EXPECT_TRUE(GR_Texture_Exists(first));
        // The id is read again because CreateTextures has just replaced the sprite's textures.
        int remade = sprite.textureIds[0];
        sprite.Clear();
        EXPECT_FALSE(GR_Texture_Exists(remade));
        EXPECT_EQ(sprite.frameCount, 0);
        EXPECT_EQ(sprite.pageEntries, nullptr);
        EXPECT_EQ(sprite.GetTexture(0), -1);
    }
    GR_Texture_FreeAll();
}

}  // namespace

// The name map and the run-time slots of the table.
class SpriteTableTest : public ::testing::Test {
protected:
    // Tests in this class rely on exact indices and map counts, so each starts from an empty table
    // and leaves none behind.
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(SpriteTableTest, HashIsMurmur3OfTheTextWithSeedZero)
{
    // The values are those of the 32-bit hash. With seed 0 the empty text hashes to 0, which is
    // thus a valid hash and not a sign of a missing name.
    struct Case {
        const char* text;
        uint32_t hash;
    } cases[] = {{"", 0u}, {"hello", 0x248BFA47u}, {"spr_player", 0xEF5B1E4Du}};
    for (const Case& c : cases) EXPECT_EQ(SpriteNameMap_Hash(c.text), c.hash) << c.text;
}

TEST_F(SpriteTableTest, NamesWithEqualHashesAreToldApartAndDeletesKeepTheRest)
{
    // "s51317" and "s73089" share their 31-bit hash.
    ASSERT_EQ(SpriteNameMap_Hash("s51317") & 0x7FFFFFFF, SpriteNameMap_Hash("s73089") & 0x7FFFFFFF);
    int a = Sprite_AddNamed("s51317");
    int b = Sprite_AddNamed("s73089");
    int c = Sprite_AddNamed("other");
    // A second sprite of a name, placed behind the other name of its hash,
    // takes its own entry with it.
    int second = Sprite_AddNamed("s51317");
    ASSERT_EQ(SpriteNameMap_Count(), 4);
    // Both entries for "s51317" agree in hash and text, so the delete must also tell which sprite
    // an entry belongs to. Removing the first match instead would make the lookup of a fail below.
    ASSERT_TRUE(Sprite_Delete(second));
    EXPECT_EQ(SpriteNameMap_Count(), 3);
    EXPECT_EQ(Sprite_Find("s51317"), a);
    EXPECT_EQ(Sprite_Find("s73089"), b);
    EXPECT_EQ(Sprite_Find("s00000"), -1);
    EXPECT_EQ(Sprite_Find(nullptr), -1);
    // The name of b shares its hash with the entry removed here. The search for b must still get
    // past the place that a leaves.
    ASSERT_TRUE(Sprite_Delete(a));
    EXPECT_EQ(Sprite_Find("s51317"), -1);
    EXPECT_EQ(Sprite_Find("s73089"), b);
    EXPECT_EQ(Sprite_Find("other"), c);
    EXPECT_FALSE(Sprite_Exists(a));
    EXPECT_FALSE(Sprite_Delete(a));
    // Deleting empties slots without shortening the table, so the four indices handed out stay in
    // range and the other sprites keep theirs.
    EXPECT_EQ(Sprite_Count(), 4);
    // A second sprite of a name is found once the first is gone.
    int twin = Sprite_AddNamed("other");
    EXPECT_EQ(Sprite_Find("other"), c);
    ASSERT_TRUE(Sprite_Delete(c));
    EXPECT_EQ(Sprite_Find("other"), twin);
}

TEST_F(SpriteTableTest, TheMapGrowsPastFourFifthsAndKeepsEveryName)
{
    // Emptying the table keeps a grown map, as the end of this test shows, so the map is made anew
    // to start from 128 whatever ran before.
    SpriteNameMap_Destroy();
    SpriteNameMap_Init();
    ASSERT_EQ(SpriteNameMap_Capacity(), 128);
    // Four fifths of 128 is 102.4. The 103rd name still fits because the limit is compared with
    // the 102 names already there; the 104th finds 103 and doubles the capacity to 256.
    for (int i = 0; i < 103; i++) Sprite_AddNamed(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(SpriteNameMap_Capacity(), 128);
    EXPECT_EQ(SpriteNameMap_Count(), 103);
    Sprite_AddNamed("n103");
    EXPECT_EQ(SpriteNameMap_Capacity(), 256);
    for (int i = 0; i < 104; i++) EXPECT_EQ(Sprite_Find(("n" + std::to_string(i)).c_str()), i);
    // Emptying the table keeps the capacity.
    Sprite_FreeAll();
    EXPECT_EQ(SpriteNameMap_Capacity(), 256);
    EXPECT_EQ(SpriteNameMap_Count(), 0);
    EXPECT_EQ(Sprite_Find("n5"), -1);
}

TEST_F(SpriteTableTest, RunTimeSlotsAreNamedByIndexAndAFailedAddLeavesNoName)
{
    // Names need not be unique: ten sprites of one name take slots 0 to 9, so the next one gets
    // 10.
    for (int i = 0; i < 10; i++) Sprite_AddNamed("loaded");
    int added = Sprite_AddEmpty();
    ASSERT_EQ(added, 10);
    EXPECT_STREQ(Sprite_GetName(10), "__newsprite10");
    EXPECT_EQ(Sprite_Find("__newsprite10"), 10);
    // Slot 11 is taken and handed back, as after an add that fails. Its name has to leave the map
    // together with the slot, because the next add uses the same index and so the same generated
    // name.
    int next = Sprite_AddEmpty();
    Sprite_GiveBackLast();
    EXPECT_EQ(Sprite_Count(), next);
    EXPECT_EQ(Sprite_Find("__newsprite11"), -1);
    EXPECT_EQ(Sprite_AddEmpty(), next);
    EXPECT_EQ(Sprite_Find("__newsprite11"), 11);
    // An emptied slot gets a sprite under its generated name again.
    ASSERT_TRUE(Sprite_Delete(3));
    // Sprite_Ensure refills an empty slot inside the table but does not lengthen it: index 99 lies
    // past the 12 slots and gives null.
    CSprite* refilled = Sprite_Ensure(3);
    ASSERT_NE(refilled, nullptr);
    EXPECT_STREQ(Sprite_GetName(3), "__newsprite3");
    EXPECT_EQ(Sprite_Find("__newsprite3"), 3);
    EXPECT_EQ(Sprite_Ensure(99), nullptr);
}
