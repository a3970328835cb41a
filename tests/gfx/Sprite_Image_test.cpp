/*
 * Checks how sprites are made, replaced, merged and copied from image files, raw pixels, vector
 * blocks, skeleton files and web addresses. Many tests put encoded files into the save area or
 * build pixels in memory, call a Sprite_ function, then look the slot up by its index and read its
 * fields and bitmaps. Colours pass through the helpers as 32-bit values with red in the low byte
 * and alpha in the high byte. Web loads take two steps: the call itself, then Finish, which
 * delivers the answer and returns the event's outcome. SpritePageTest starts instead from a loaded
 * game file, whose sprite has page entries but no bitmaps.
 */
#include "gfx/Sprite_Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Error.h"
#include "data/Sprite.h"
#include "data/SpriteTestSupport.h"
#include "data/TPAG.h"
#include "gamebuild/SkeletonFixture.h"
#include "gamebuild/VectorBlock.h"
#include "gfx/DownloadTestSupport.h"
#include "gfx/ImageTableTestSupport.h"
#include "image/CBitmap32.h"
#include "image/ImageFixtures.h"
#include "image/TBitmap.h"
#include "load/LoaderTestSupport.h"
#include "skeleton/SkeletonAnimation_Class.h"

using downloadtest::Finish;
using downloadtest::Outcome;

namespace {

// w x h RGBA pixels, pixel (x, y) = colour(x, y).
template <typename F>
Bytes Pixels(int w, int h, F colour)
{
    Bytes out;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t p = colour(x, y);
            // The low byte goes out first, so 0xFF112233 becomes 33 22 11 FF: red, green, blue,
            // alpha. Rows run from the top without padding, which gives w * h * 4 bytes.
            for (int b = 0; b < 4; b++) out.push_back((uint8_t)(p >> (8 * b)));
        }
    }
    return out;
}

// The size decides what a test can tell apart: most files here have dimensions of their own, so
// the width or height of the resulting sprite shows which file was read.
Bytes SolidPNG(int w, int h, uint32_t colour)
{
    return Fixture_RGBAPNG(w, h, Pixels(w, h, [&](int, int) { return colour; }));
}

// Reads the frame's stored bitmap, not its texture, so the sprite must have bitmaps; one with page
// entries alone has none to read. Neither frame nor position is checked. In the result, & 0xFF
// gives red and >> 24 gives alpha.
uint32_t Pixel(const CSprite* sprite, int frame, int x, int y)
{
    const CBitmap32* bitmap = sprite->bitmaps[frame];
    return bitmap->data.pixels[y * bitmap->width + x];
}

// A 32-bit image of w x h in one colour.
IBitmap* Image(int w, int h, uint32_t colour)
{
    // The CBitmap32 ends with this function, and the IBitmap it returns belongs to the caller,
    // which deletes it. Callers pass colours without alpha, such as 0x00FF00, and a sprite made
    // from one reads back opaque, as 0xFF00FF00.
    CBitmap32 bitmap(w, h, colour);
    return bitmap.ToIBitmap();
}

// Adds nothing to the shared image table fixture; it only gives these tests a suite name of their
// own.
class SpriteImageTest : public imagetest::ImageTableTest {};

// The frame width is the strip's width divided by the frame count, rounded down: 100 / 3 gives 33,
// so the frames cover columns 0 to 98 and column 99 is dropped.
TEST_F(SpriteImageTest, StripsAreCutIntoEqualFramesAndTheRemainderBelongsToNone)
{
    // Column x has red x.
    Bytes pixels = Pixels(100, 20, [](int x, int) { return 0xFF000000u | (uint32_t)x; });
    // A frame count of zero or below is taken as one frame, so 0 and -4 both give the full width
    // of 100.
    struct Case {
        int frames;
        int count, width;
    } cases[] = {{3, 3, 33}, {0, 1, 100}, {-4, 1, 100}, {1, 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        int index = Sprite_AddFromPixels(pixels.data(), 100, 20, c.frames, false, false, 4, 5);
        ASSERT_GE(index, 0);
        const CSprite* sprite = Sprite_Get(index);
        EXPECT_EQ(sprite->frameCount, c.count);
        EXPECT_EQ(sprite->bitmapCount, c.count);
        EXPECT_EQ(sprite->width, c.width);
        EXPECT_EQ(sprite->height, 20);
        EXPECT_EQ(sprite->xOrigin, 4);
        EXPECT_EQ(sprite->yOrigin, 5);
        EXPECT_EQ(sprite->preload, 1);
        EXPECT_EQ(sprite->bboxMode, BBOX_AUTOMATIC);
        // Sprites of earlier cases stay in the table, so each case gets a new index, and the
        // generated name must follow it.
        EXPECT_EQ(sprite->name, std::string("__newsprite") + std::to_string(index));
        for (int f = 0; f < c.count; f++) {
            EXPECT_EQ(sprite->bitmaps[f]->width, c.width);
            // Red equals the column in the strip, so a frame's first pixel tells where it was cut:
            // 0, 33 and 66 for three frames.
            EXPECT_EQ(Pixel(sprite, f, 0, 0) & 0xFF, (uint32_t)(c.width * f));
            EXPECT_GE(sprite->textureIds[f], 0);
            EXPECT_NE(sprite->GetPageEntry(f), nullptr);
        }
    }
}

// The content picks the decoder, except that a vector name such as "e.TNS" is never tried as an
// image. A failed add must leave no trace, so both the slot count and the generated name are
// checked after it.
TEST_F(SpriteImageTest, FilesDecodeByTheirBytesAndFailuresGiveTheSlotBack)
{
    PutSave("a.png", SolidPNG(6, 4, 0xFF112233u));
    PutSave("b.JSON", SolidPNG(2, 2, 0xFF112233u));  // not a skeleton: read as an image
    PutSave("c.jpg", Fixture_JPEG(8, 8, 3, Bytes(8 * 8 * 3, 0x40)));
    PutSave("d.jpg", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x11});  // a JPEG that does not decode, and no PNG
    PutSave("e.TNS", SolidPNG(2, 2, 0xFF112233u));         // vector data by its name
    PutSave("f.bin", SolidPNG(3, 3, 0xFF112233u));         // any other bytes are tried as PNG
    struct Case {
        const char* name;
        int width;  // -1: the add fails
    } cases[] = {{"a.png", 6}, {"b.JSON", 2}, {"c.jpg", 8}, {"d.jpg", -1}, {"e.TNS", -1}, {"f.bin", 3},
                 {"missing.png", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the add, because a new sprite goes to the end of the table: the old count
        // is the index expected on success.
        int count = Sprite_Count();
        int index = Sprite_Add(c.name, 1, false, false, false, true, 0, 0);
        if (c.width < 0) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(Sprite_Count(), count);
            // This is the name the sprite would have had; finding it would mean that the failed
            // add left its entry in the name lookup.
            EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(count)).c_str()), -1);
            continue;
        }
        ASSERT_EQ(index, count);
        EXPECT_EQ(Sprite_Get(index)->width, c.width);
        EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(index)).c_str()), index);
    }
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, true, 0, 0), -1);
}

// A ".tns" file (any case; the bundle keeps lower-case names) is a vector data block: from the save area when it
// is there, else from the bundle; a damaged one adds nothing.
TEST_F(SpriteImageTest, VectorFilesAddVectorSpritesFromTheSaveAreaFirst)
{
    // Builds a block of three frames whose width depends on masks: without them the sprite takes
    // its width from maxX, with them from maskWidth. That is why "Shape.TNS", built with size 12,
    // is expected to be 2 wide.
    auto block = [](float size, bool masks) {
        gamebuild::VectorBlock out;
        // The shape's points are on a scale 20 times that of the block's bounds: for size 10 the
        // corners lie at 200 while maxX is 10.
        out.items = {gamebuild::VectorSolidShape(1, 0xFF0000FFu, {{0, 0}, {20 * size, 0}, {0, 20 * size}}, {0, 1, 2})};
        out.maxX = out.maxY = size;
        out.frames.resize(3);
        out.frames[2].minX = 1.5f;
        out.frames[2].maxX = 7.5f;
        out.frames[2].maxY = -2.5f;
        if (masks) {
            out.maskWidth = out.maskHeight = 2;
            out.masks = {gamebuild::VectorMaskRuns({1, 0, 0, 1})};
        }
        return out.Build();
    };
    // The two blocks share a name but differ in size, so the width tells which was read: 30 from
    // the save area, 10 from the bundle.
    roots_.Put("bundle/both.tns", imagetest::Text(block(10, false)));
    PutSave("both.tns", block(30, false));
    roots_.Put("bundle/shape.tns", imagetest::Text(block(12, true)));
    std::vector<uint8_t> damaged = block(10, false);
    // Dropping the last 8 bytes leaves the start of the block intact, so the reader has to notice
    // that the data ends too early.
    damaged.resize(damaged.size() - 8);
    PutSave("cut.tns", damaged);
    struct Case {
        const char* name;
        int width;  // -1: the add fails
        bool precise;
    } cases[] = {{"both.tns", 30, false}, {"Shape.TNS", 2, true}, {"cut.tns", -1, false}, {"gone.tns", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = Sprite_Count();
        // All four flags are false here, yet preload is expected to be 1 and precise to follow the
        // block's masks: for vector files these values do not come from the flags.
        int index = Sprite_Add(c.name, 1, false, false, false, false, 4, 5);
        if (c.width < 0) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(Sprite_Count(), count);
            continue;
        }
        ASSERT_EQ(index, count);
        CSprite* sprite = Sprite_Get(index);
        EXPECT_EQ(sprite->kind, SPRITE_VECTOR);
        EXPECT_EQ(sprite->vectorFromChunk, 0);
        EXPECT_EQ(sprite->frameCount, 3);
        EXPECT_EQ(sprite->width, c.width);
        EXPECT_EQ(sprite->xOrigin, 4);
        EXPECT_EQ(sprite->yOrigin, 5);
        EXPECT_EQ(sprite->precise, c.precise);
        EXPECT_EQ(sprite->masksPresent, c.precise);
        EXPECT_EQ(sprite->preload, 1);
        EXPECT_STREQ(sprite->name, ("__newsprite" + std::to_string(index)).c_str());
        // Frame bounds {left, top, right, bottom} from the timeline's frame.
        int32_t* bounds = Sprite_GetFrameBounds(sprite, 2);
        // The bounds are cut towards zero, not rounded down: 1.5 gives 1, 7.5 gives 7 and -2.5
        // gives -2, where rounding down would give -3. The top was never set and stays 0.
        EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{1, 0, 7, -2}));
        // Sprite_GetFrameBounds returns a new block at each call, and the caller has to free it
        // with MEMORY_FREE.
        MEMORY_FREE(bounds);
    }
}

// A ".json" file (by its name, in any case) with its ".atlas" beside it is a
// skeleton; the page image is found beside the atlas.
TEST_F(SpriteImageTest, AJsonFileWithItsAtlasAddsASkeletonSprite)
{
    gamebuild::SkeletonFiles skeleton = gamebuild::TestSkeleton();
    roots_.Put("save/anims/skel.json", skeleton.json);
    roots_.Put("save/anims/skel.atlas", skeleton.atlas);
    roots_.Put("save/anims/" + skeleton.pageName, imagetest::Text(skeleton.png));
    // Only the extension of the JSON file is in capitals; the atlas beside it keeps the lower-case
    // ".atlas". Both atlases have the same text and so name the same page image, which is why one
    // PNG serves both.
    roots_.Put("save/anims/SKEL2.JSON", skeleton.json);
    roots_.Put("save/anims/SKEL2.atlas", skeleton.atlas);
    for (const char* name : {"anims/skel.json", "anims/SKEL2.JSON"}) {
        SCOPED_TRACE(name);
        console_.text.clear();
        int index = Sprite_Add(name, 1, false, false, false, true, 0, 0);
        ASSERT_GE(index, 0);
        CSprite* sprite = Sprite_Get(index);
        EXPECT_EQ(sprite->kind, SPRITE_SKELETON);
        EXPECT_EQ(sprite->frameCount, SPRITE_SKELETON_FRAMES);
        ASSERT_NE(sprite->skeleton, nullptr);
        ASSERT_TRUE(sprite->skeleton->IsValid());
        EXPECT_NE(sprite->skeleton->atlas->pages->textureId, 0);
        // Searched for within the text instead of compared with all of it, so other lines on the
        // console do not matter.
        EXPECT_NE(console_.text.find("First region name: block, x: 0, y: 0\nFirst page name: skeleton.png, size: "
                                     "32, 16\nDefault skin name: default\n"),
                  std::string::npos)
            << console_.text;
    }
    // An atlas beside JSON that is not a skeleton: the reader's error, then
    // the file is tried as an image.
    roots_.Put("save/anims/bad.json", "{\"bones\": [{\"name\": \"arm\", \"parent\": \"nobody\"}]}");
    roots_.Put("save/anims/bad.atlas", skeleton.atlas);
    console_.text.clear();
    EXPECT_EQ(Sprite_Add("anims/bad.json", 1, false, false, false, true, 0, 0), -1);
    EXPECT_NE(console_.text.find("Error: "), std::string::npos) << console_.text;
}

// 214 bytes that claim a JPEG of 16000 x 16000 pixels: no sprite, and no
// block for its pixels.
TEST_F(SpriteImageTest, APictureLargerThanATextureAddsNoSprite)
{
    PutSave("bomb.jpg", Fixture_Regression("fuzz_jpeg-JPEG_Main_cpp_121-16000x16000-bomb.bin"));
    int count = Sprite_Count();
    // Made after the file is written and just before the add, so that what it measures is the
    // add's own allocations.
    LargestAllocation watch;
    EXPECT_EQ(Sprite_Add("bomb.jpg", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), count);
    // At four bytes a pixel the claimed picture would need 1,024,000,000 bytes, far above the
    // limit of 1 MiB. The size is compared only when Seen() is true; the result and the slot count
    // are checked either way.
    if (LargestAllocation::Seen()) {
        EXPECT_LT(watch.Size(), (size_t)1 << 20);
    }
}

TEST_F(SpriteImageTest, TransparentLoadsKeyOutTheCornerColourAndAlphaLoadsKeepAlpha)
{
    // Half-transparent blue with a red bottom-left corner.
    Bytes pixels = Pixels(4, 2, [](int x, int y) { return x == 0 && y == 1 ? 0xFF0000FFu : 0x80FF0000u; });
    PutSave("k.png", Fixture_RGBAPNG(4, 2, pixels));
    // The flag after the first false asks for transparency. The bottom-left pixel (0, 1) is red,
    // so red becomes fully transparent, and the blue pixels come out opaque although the file has
    // them at 0x80.
    int keyed = Sprite_Add("k.png", 1, false, true, false, true, 0, 0);
    int kept = Sprite_Add("k.png", 1, false, false, false, true, 0, 0);
    // The 4 pixel strip is cut into two frames of 2, so pixel (1, 0) of frame 0 is still blue and
    // must keep its alpha of 0x80.
    int alpha = Sprite_AddAlpha("k.png", 2, true, false, 1, 1);
    ASSERT_EQ(alpha, 2);
    EXPECT_EQ(Pixel(Sprite_Get(keyed), 0, 1, 0) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(Sprite_Get(keyed), 0, 0, 1) >> 24, 0u);
    EXPECT_EQ(Pixel(Sprite_Get(kept), 0, 1, 0), 0x80FF0000u);
    const CSprite* alphaSprite = Sprite_Get(alpha);
    EXPECT_EQ(alphaSprite->frameCount, 2);
    EXPECT_EQ(Pixel(alphaSprite, 0, 1, 0), 0x80FF0000u);
    EXPECT_TRUE(alphaSprite->transparent);
    EXPECT_TRUE(alphaSprite->precise);
    EXPECT_EQ(Sprite_AddAlpha("missing.png", 1, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), 3);
}

// A replacement changes the picture and its measures but not the slot: index, name and lookup by
// name stay. Slots that do not exist and files that cannot be read give false.
TEST_F(SpriteImageTest, ReplaceKeepsTheSlotsNameAndAWebAddressAnswersFalse)
{
    PutSave("a.png", SolidPNG(6, 4, 0xFF112233u));
    PutSave("b.png", SolidPNG(3, 9, 0xFF445566u));
    int index = Sprite_AddNamed("spr_hero");
    EXPECT_FALSE(Sprite_Replace(index + 1, "a.png", 1, false, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(index, "missing.png", 1, false, false, false, true, 0, 0));
    // The 6 pixel wide file is cut into two frames, hence the width of 3 below.
    EXPECT_TRUE(Sprite_Replace(index, "a.png", 2, false, false, false, true, 0, 0));
    const CSprite* sprite = Sprite_Get(index);
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_STREQ(sprite->name, "spr_hero");
    EXPECT_EQ(sprite->index, index);
    EXPECT_EQ(Sprite_Find("spr_hero"), index);
    EXPECT_TRUE(Sprite_ReplaceAlpha(index, "b.png", 1, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->height, 9);
    // False here means only that nothing was replaced yet. The old picture, 9 high, stays in use
    // until Finish delivers the 5 x 5 image, which then goes into the same slot under the same
    // name.
    EXPECT_FALSE(Sprite_Replace(index, "https://example.invalid/c.png", 1, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->height, 9);
    Finish(200, SolidPNG(5, 5, 0xFF000000u));
    EXPECT_EQ(Sprite_Get(index)->height, 5);
    EXPECT_STREQ(Sprite_Get(index)->name, "spr_hero");
}

TEST_F(SpriteImageTest, WebAddressesAddAnEmptySpriteThatTheImageLoadedEventFills)
{
    // The frame count and origin are given now but take effect when the image arrives: until then
    // the sprite has no frames, and afterwards the 8 pixel strip becomes two frames of 4 with the
    // origin's x at 3.
    int index = Sprite_Add("https://example.invalid/s.png", 2, false, false, false, true, 3, 4);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    Outcome done = Finish(200, SolidPNG(8, 4, 0xFF00FF00u));
    EXPECT_EQ(done.subtype, 60);
    EXPECT_EQ(done.keys, (std::vector<std::string>{"filename", "id", "http_status", "status"}));
    EXPECT_EQ(done.texts["filename"], "https://example.invalid/s.png");
    EXPECT_EQ(done.reals["id"], 0);
    EXPECT_EQ(done.reals["http_status"], 200);
    EXPECT_EQ(done.reals["status"], 0);
    const CSprite* sprite = Sprite_Get(index);
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->width, 4);
    EXPECT_EQ(sprite->xOrigin, 3);
    EXPECT_EQ(Sprite_Find("__newsprite0"), 0);

    // Each failure still raises the event, with status -1 and the sprite's id. The 404 case
    // carries a good PNG, so it fails by its HTTP status and not by decoding. Only undecodable
    // data writes to the console.
    struct Case {
        const char* what;
        int httpStatus;
        Bytes body;
        bool deleted;
        const char* console;
    } cases[] = {
        {"not found", 404, SolidPNG(2, 2, 0xFF000000u), false, ""},
        {"nothing arrived", 200, {}, false, ""},
        {"undecodable", 200, Bytes{'<', 'h', '>'}, false, "Failed to decode data in Sprite_Add http://example.invalid/x\n"},
        {"deleted meanwhile", 200, SolidPNG(2, 2, 0xFF000000u), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_.text.clear();
        int added = Sprite_Add("http://example.invalid/x", 1, false, false, false, true, 0, 0);
        // Deleting between the request and its answer leaves the image no slot to go to, so even a
        // good answer with status 200 has to end as a failure.
        if (c.deleted) Sprite_Delete(added);
        Outcome failed = Finish(c.httpStatus, c.body);
        EXPECT_EQ(failed.subtype, 60);
        EXPECT_EQ(failed.reals["status"], -1);
        EXPECT_EQ(failed.reals["id"], added);
        // A deleted slot has no sprite to look at, so the check for an empty sprite is left out in
        // that case.
        if (!c.deleted) EXPECT_EQ(Sprite_Get(added)->frameCount, 0);
        EXPECT_EQ(console_.text, c.console);
    }
}

TEST_F(SpriteImageTest, MergeAppendsTheSourcesFramesScaledToTheDestination)
{
    Bytes small = Pixels(32, 16, [](int, int) { return 0xFF0000FFu; });
    // Cut into three frames of 32, the source is green in frame 0, mixed in frame 1, where the
    // colour changes at column 48, and blue in frame 2. Merged behind two frames they become 2, 3
    // and 4, so only 2 and 4 are checked for a single colour.
    Bytes big = Pixels(96, 32, [](int x, int) { return x < 48 ? 0xFF00FF00u : 0xFFFF0000u; });
    int destination = Sprite_AddFromPixels(small.data(), 32, 16, 2, false, false, 0, 0);
    int source = Sprite_AddFromPixels(big.data(), 96, 32, 3, false, false, 0, 0);
    Sprite_Merge(Sprite_Get(destination), Sprite_Get(source));
    const CSprite* merged = Sprite_Get(destination);
    EXPECT_EQ(merged->frameCount, 5);
    EXPECT_EQ(merged->bitmapCount, 5);
    for (int f = 2; f < 5; f++) {
        // The source's frames are 32 x 32 and the destination's 16 x 16; the destination's size
        // wins.
        EXPECT_EQ(merged->bitmaps[f]->width, 16);
        EXPECT_EQ(merged->bitmaps[f]->height, 16);
    }
    EXPECT_EQ(Pixel(merged, 2, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(merged, 4, 15, 15), 0xFFFF0000u);
    EXPECT_EQ(merged->textureCount, 5);

    // A sprite whose frames are only page entries cannot take part.
    TPageEntry entry = {};
    // The entry is a local declared before the sprite, so it outlives the sprite that points to
    // it.
    CSprite paged;
    paged.frameCount = 1;
    paged.pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*));
    paged.pageEntries[0] = &entry;
    // Tried in both roles, as destination and as source: neither call may change a frame count.
    // The message checked below is the one left after the second call.
    Sprite_Merge(&paged, Sprite_Get(source));
    Sprite_Merge(Sprite_Get(destination), &paged);
    EXPECT_EQ(Sprite_Get(destination)->frameCount, 5);
    EXPECT_STREQ(Error_GetLastMessage(), "sprite_merge() requires the source sprite to have been duplicated");
    EXPECT_EQ(paged.frameCount, 1);
}

TEST_F(SpriteImageTest, AlphaFromASpriteUsesItsFramesInTurn)
{
    // Opaque white to begin with, so an alpha of 10, 20 or 30 can only have come from the source.
    Bytes white = Pixels(8, 1, [](int, int) { return 0xFFFFFFFFu; });
    // Source frame i has grey level 10 (i + 1).
    Bytes greys = Pixels(3, 1, [](int x, int) { uint32_t g = 10u * (uint32_t)(x + 1); return 0xFF000000u | g << 16 | g << 8 | g; });
    int destination = Sprite_AddFromPixels(white.data(), 8, 1, 4, false, false, 0, 0);
    int source = Sprite_AddFromPixels(greys.data(), 3, 1, 3, false, false, 0, 0);
    Sprite_SetAlphaFromSprite(Sprite_Get(destination), Sprite_Get(source));
    // The source has three frames for four, so frame 3 starts over with source frame 0 (3 % 3 = 0)
    // and gets 10 again.
    const uint32_t expected[] = {10, 20, 30, 10};
    for (int f = 0; f < 4; f++) EXPECT_EQ(Pixel(Sprite_Get(destination), f, 0, 0) >> 24, expected[f]) << f;
}

TEST_F(SpriteImageTest, AssignCopiesBitmapSpritesOnlyAndDuplicateRefusesOtherKinds)
{
    Bytes pixels = Pixels(4, 4, [](int, int) { return 0xFF123456u; });
    int source = Sprite_AddFromPixels(pixels.data(), 4, 4, 2, true, false, 1, 2);
    int target = Sprite_AddNamed("spr_target");
    ASSERT_TRUE(Sprite_Assign(target, source));
    const CSprite* copy = Sprite_Get(target);
    EXPECT_EQ(copy->frameCount, 2);
    // The copy must have bitmaps of its own; sharing the pointer would tie the two sprites to one
    // block of pixels.
    EXPECT_NE(copy->bitmaps[0], Sprite_Get(source)->bitmaps[0]);
    EXPECT_EQ(Pixel(copy, 1, 0, 0), 0xFF123456u);
    EXPECT_STREQ(copy->name, "spr_target");
    EXPECT_EQ(copy->xOrigin, 1);
    EXPECT_FALSE(Sprite_Assign(target, 99));
    EXPECT_FALSE(Sprite_Assign(99, source));

    for (int kind : {SPRITE_VECTOR, SPRITE_SKELETON}) {
        int other = Sprite_AddNamed("spr_other");
        Sprite_Get(other)->kind = kind;
        // Sprite_AssignFrom reports nothing here, so the refusal shows in the target, which keeps
        // its two frames.
        Sprite_AssignFrom(Sprite_Get(target), Sprite_Get(other));
        EXPECT_EQ(Sprite_Get(target)->frameCount, 2) << kind;
        // Counted after this round's "spr_other" was added, so that only a slot left behind by the
        // refused duplicate could change it.
        int count = Sprite_Count();
        EXPECT_EQ(Sprite_Duplicate(other), -1) << kind;
        EXPECT_EQ(Sprite_Count(), count);
    }
    EXPECT_EQ(Sprite_Duplicate(-1), -1);
    int duplicate = Sprite_Duplicate(source);
    EXPECT_EQ(duplicate, Sprite_Count() - 1);
    EXPECT_EQ(Sprite_Get(duplicate)->frameCount, 2);
    EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(duplicate)).c_str()), duplicate);
}

// The first frame given to an empty sprite sets its size, 6 x 3, and the 12 x 12 one after it is
// scaled to fit. Each bitmap is deleted right after the call, so the checks read only what the
// sprite keeps for itself.
TEST_F(SpriteImageTest, GrabbedFramesMakeOrExtendASprite)
{
    int index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Get(index);
    IBitmap* first = Image(6, 3, 0x0000FF);
    Sprite_AddFrameFromBitmap(sprite, first, false, false, true);
    delete first;
    EXPECT_EQ(sprite->frameCount, 1);
    EXPECT_EQ(sprite->width, 6);
    EXPECT_EQ(sprite->height, 3);
    IBitmap* second = Image(12, 12, 0x00FF00);
    Sprite_AddFrameFromBitmap(sprite, second, false, false, true);
    delete second;
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->bitmaps[1]->width, 6);
    EXPECT_EQ(sprite->bitmaps[1]->height, 3);
    EXPECT_EQ(sprite->textureCount, 2);
    EXPECT_EQ(sprite->ownedEntryCount, 2);

    IBitmap* grab = Image(5, 7, 0xFF0000);
    // Unlike adding a frame, this starts over: the two earlier frames are gone and the size is
    // that of the new bitmap.
    Sprite_CreateFromBitmap(sprite, grab, true, false, false, false, 2, 3, false);
    delete grab;
    EXPECT_EQ(sprite->frameCount, 1);
    EXPECT_EQ(sprite->width, 5);
    EXPECT_EQ(sprite->xOrigin, 2);
    EXPECT_FALSE(sprite->preload);
}

// Sprites loaded from the game file draw from page entries: duplicating
// them, or adding a frame, reads their frames back from the page.
class SpritePageTest : public loadertest::LoaderTest {
protected:
    // One sprite of two 2 x 2 frames on a 4 x 2 page: red, then blue.
    void LoadTwoFrames()
    {
        Bytes pixels = Pixels(4, 2, [](int x, int) { return x < 2 ? 0xFF0000FFu : 0xFFFF0000u; });
        gamebuild::GameFile file;
        // Entry i starts at x = 2 * i, so entry 0 covers the red columns 0 and 1 and entry 1 the
        // blue columns 2 and 3.
        for (int16_t i = 0; i < 2; i++) {
            gamebuild::FilePageEntry entry;
            entry.x = (int16_t)(2 * i);
            entry.w = entry.cropWidth = entry.fullWidth = 2;
            entry.h = entry.cropHeight = entry.fullHeight = 2;
            file.pageEntries.push_back(entry);
        }
        file.textures.push_back({0, Fixture_RGBAPNG(4, 2, pixels)});
        gamebuild::FileSprite sprite;
        sprite.name = "spr_file";
        sprite.width = sprite.height = 2;
        // These are indices into the file's page entries, not texture numbers.
        sprite.frames = {0, 1};
        file.sprites = {sprite};
        // A fatal failure in a helper leaves only the helper: the calling test goes on, and its
        // own assertions have to stop it.
        ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");
    }
};

TEST_F(SpritePageTest, DuplicateOfALoadedSpriteOwnsItsFrames)
{
    LoadTwoFrames();
    const CSprite* source = Sprite_Get(0);
    // Makes sure of the starting point: with no bitmaps in the source, the duplicate's pixels must
    // have been read back from the page.
    ASSERT_EQ(source->bitmapCount, 0);
    int copy = Sprite_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CSprite* duplicate = Sprite_Get(copy);
    ASSERT_EQ(duplicate->bitmapCount, 2);
    EXPECT_EQ(Pixel(duplicate, 0, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(duplicate, 1, 0, 0), 0xFFFF0000u);
    EXPECT_TRUE(duplicate->ownsPageEntries);
    EXPECT_GE(duplicate->textureIds[1], 0);
    EXPECT_EQ(Sprite_Find("__newsprite1"), 1);
    // The source still draws from the game's pages.
    EXPECT_FALSE(source->ownsPageEntries);
    // The source must still point at the game's own entry, not at one made for the duplicate.
    EXPECT_EQ(source->GetPageEntry(0), TPageEntry_Get(0));
}

TEST_F(SpritePageTest, AFrameAddedToALoadedSpriteKeepsTheOthersDrawable)
{
    LoadTwoFrames();
    CSprite* sprite = Sprite_Get(0);
    IBitmap* grab = Image(2, 2, 0x00FF00);
    Sprite_AddFrameFromBitmap(sprite, grab, false, false, true);
    delete grab;
    EXPECT_EQ(sprite->frameCount, 3);
    // All three frames need bitmaps now, not just the new one: the two loaded frames are read back
    // from the page when the sprite changes over.
    ASSERT_EQ(sprite->bitmapCount, 3);
    EXPECT_EQ(Pixel(sprite, 0, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(sprite, 2, 0, 0), 0xFF00FF00u);
    for (int f = 0; f < 3; f++) {
        EXPECT_GE(sprite->textureIds[f], 0) << f;
        ASSERT_NE(sprite->GetPageEntry(f), nullptr) << f;
        // Each frame's entry must name that frame's own texture; an entry still pointing at the
        // game's page would not match.
        EXPECT_EQ(sprite->GetPageEntry(f)->texture, sprite->textureIds[f]) << f;
    }
}

// Uses no fixture, since the sprites are locals and never enter the sprite table. An entry gives
// {xOffset, yOffset, xOffset + w, yOffset + h}, so entry 1 yields 3, 4, 3 + 10 = 13 and 4 + 20 =
// 24.
TEST(SpriteImage, FrameBoundsComeFromThePageEntryOrTheOpaquePixels)
{
    TPageEntry entries[2] = {};
    entries[1].xOffset = 3;
    entries[1].yOffset = 4;
    entries[1].w = 10;
    entries[1].h = 20;
    TPageEntry* list[2] = {&entries[0], &entries[1]};
    CSprite paged;
    paged.frameCount = 2;
    paged.pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof list);
    memcpy(paged.pageEntries, list, sizeof list);
    // Frame 2 is one past the end and -1 is before the start. Both give four zeros in an allocated
    // block, not null, so the caller reads and frees it as usual.
    struct Case {
        int frame;
        std::vector<int32_t> bounds;
    } cases[] = {{1, {3, 4, 13, 24}}, {2, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        int32_t* bounds = Sprite_GetFrameBounds(&paged, c.frame);
        EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), c.bounds) << c.frame;
        MEMORY_FREE(bounds);
    }

    // This sprite's bounds come from its pixels: the expected values are the rectangle handed to
    // Frame, not the full 16 x 16.
    CSprite drawn;
    spritetest::GiveFrames(&drawn, 16, 16, {spritetest::Frame(16, 16, 2, 5, 7, 9)});
    int32_t* bounds = Sprite_GetFrameBounds(&drawn, 0);
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{2, 5, 7, 9}));
    MEMORY_FREE(bounds);
}

}  // namespace
