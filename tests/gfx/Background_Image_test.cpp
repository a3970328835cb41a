/*
 * Puts encoded pictures into temporary save and bundle folders, or feeds them through a simulated
 * download, and checks what the background table makes of them. A load decodes the bytes into a
 * record's bitmap, makes a texture and answers with the slot number, or -1. Slots are global and
 * the tests count on the first being 0, so BackgroundImageTest resets the runner after each test.
 * Web loads take two steps: the call queues a request, and Finish later fills the slot and returns
 * the event. The last test loads a game file whose background draws from a texture page instead of
 * a bitmap.
 */
#include "gfx/Background_Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Background.h"
#include "gfx/DownloadTestSupport.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "host/Runner_Reset.h"
#include "image/CBitmap32.h"
#include "image/ImageFixtures.h"
#include "load/LoaderTestSupport.h"

using downloadtest::Finish;
using downloadtest::Outcome;

namespace {

// A w x h RGBA PNG: every pixel colour (0xAABBGGRR), the bottom-left one key.
Bytes PNGOf(int w, int h, uint32_t colour, uint32_t key)
{
    Bytes pixels;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Rows are written top to bottom, so the bottom-left pixel is x 0 in the last row. In
            // a one-row picture that is the first pixel, which makes key win over colour there.
            uint32_t p = x == 0 && y == h - 1 ? key : colour;
            // Lowest byte first: 0xFF112233 is stored as 33 22 11 FF, which is the red, green,
            // blue, alpha order that the PNG fixture takes.
            for (int b = 0; b < 4; b++) pixels.push_back((uint8_t)(p >> (8 * b)));
        }
    }
    return Fixture_RGBAPNG(w, h, pixels);
}

// Copies by range, so zero bytes inside an encoded image survive; building the string from a char
// pointer would stop at the first one.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reads the decoded bitmap, not the texture, as tightly packed rows from the top. The record must
// have a bitmap, which one drawing from a texture page has not, and x and y are not checked
// against its size.
uint32_t Pixel(const CBackground* record, int x, int y)
{
    return record->bitmap->data.pixels[y * record->bitmap->width + x];
}

class BackgroundImageTest : public ::testing::Test {
protected:
    TempRoots roots_;
    DebugConsoleCapture console_;

    void TearDown() override
    {
        // Runs while roots_ and console_ still exist, since the test framework calls TearDown
        // before it destroys the fixture's members.
        Runner_ResetAll();
    }

    void PutSave(const std::string& name, const Bytes& bytes) { roots_.Put("save/" + name, Text(bytes)); }
    void PutBundle(const std::string& name, const Bytes& bytes) { roots_.Put("bundle/" + name, Text(bytes)); }
};

TEST_F(BackgroundImageTest, AddsDecodePNGJPEGAndGIFFromTheSaveAreaBeforeTheBundle)
{
    PutSave("a.png", PNGOf(5, 3, 0xFF112233u, 0xFF445566u));
    // The same name with another size and colour: a result of 5 x 3 can come from the save area's
    // copy alone.
    PutBundle("a.png", PNGOf(9, 9, 0xFF000000u, 0xFF000000u));
    // Four by two pixels of three components, all mid grey. JPEG is lossy, so this picture is
    // compared by its size and not by a pixel value.
    PutBundle("b.jpg", Fixture_JPEG(4, 2, 3, Bytes(4 * 2 * 3, 0x80)));
    GIFFixture gif;
    gif.width = 3;
    gif.height = 2;
    gif.globalMap = {{10, 20, 30}, {40, 50, 60}};
    // All six pixels hold palette index 1, the second colour of the map, so the whole frame is
    // {40, 50, 60}.
    gif.frames = {GIFFrame{0, 0, 3, 2, false, Bytes(6, 1), {}, -1}};
    PutBundle("c.gif", gif.Encode());

    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"a.png", 5, 3}, {"b.jpg", 4, 2}, {"c.gif", 3, 2}};
    for (const Case& c : cases) {
        // The adds take slots 0, 1 and 2 in the order of the cases, which the pixel checks after
        // the loop rely on.
        int index = Background_AddFromFile(c.name, false, false, true);
        ASSERT_GE(index, 0) << c.name;
        const CBackground* record = Background_Get(index);
        EXPECT_EQ(record->width, c.width) << c.name;
        EXPECT_EQ(record->height, c.height) << c.name;
        ASSERT_NE(record->bitmap, nullptr);
        // A picture loaded from a file has its own bitmap and texture and no place on a texture
        // page.
        EXPECT_EQ(record->pageEntry, nullptr);
        EXPECT_GE(record->texture, 0);
        EXPECT_TRUE(GR_Texture_Exists(record->texture));
        EXPECT_EQ(Background_GetName(index), "__newbackground" + std::to_string(index));
    }
    EXPECT_EQ(Pixel(Background_Get(0), 0, 0), 0xFF112233u);
    // The palette's 40, 50, 60 are 0x28, 0x32, 0x3C in hex; with red in the lowest byte and full
    // alpha that reads 0xFF3C3228.
    EXPECT_EQ(Pixel(Background_Get(2), 0, 0), 0xFF3C3228u);
}

TEST_F(BackgroundImageTest, TransparentAddsKeyOutTheBackgroundAndAlphaAddsKeepAlpha)
{
    // The body is half transparent and the bottom-left pixel opaque, so a keyed load has to change
    // the alpha of both, while a plain load changes neither.
    PutSave("half.png", PNGOf(3, 2, 0x80112233u, 0xFF445566u));
    int keyed = Background_AddFromFile("half.png", true, false, false);
    int kept = Background_AddFromFile("half.png", false, false, false);
    int alpha = Background_AddAlpha("half.png", false);
    ASSERT_EQ(alpha, 2);
    // Keyed: opaque, the bottom-left colour removed.
    EXPECT_EQ(Pixel(Background_Get(keyed), 1, 0) >> 24, 0xFFu);
    // The picture is two rows high, so (0, 1) is its bottom-left pixel, the one holding the key
    // colour.
    EXPECT_EQ(Pixel(Background_Get(keyed), 0, 1) >> 24, 0u);
    EXPECT_TRUE(Background_Get(keyed)->transparent);
    // Kept and alpha: the file's alpha as it is.
    EXPECT_EQ(Pixel(Background_Get(kept), 1, 0), 0x80112233u);
    EXPECT_EQ(Pixel(Background_Get(alpha), 1, 0), 0x80112233u);
    EXPECT_TRUE(Background_Get(alpha)->transparent);
    EXPECT_FALSE(Background_Get(alpha)->smooth);
}

TEST_F(BackgroundImageTest, FailedAddsGiveTheirSlotBack)
{
    // Two kinds of undecodable data: text with no image signature at all, and bytes that begin
    // like a PNG but break off before its signature is complete.
    PutSave("junk.png", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    PutSave("bad.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    PutSave("ok.png", PNGOf(2, 2, 0xFF000000u, 0xFF000000u));
    EXPECT_EQ(Background_AddFromFile(nullptr, false, false, true), -1);
    EXPECT_EQ(Background_AddFromFile("missing.png", false, false, true), -1);
    EXPECT_EQ(Background_AddAlpha("missing.png", true), -1);
    // A null name or a missing file fails silently. Console text appears once bytes were found but
    // could not be decoded, so this check has to come before the junk loads.
    EXPECT_EQ(console_.text, "");
    EXPECT_EQ(Background_AddFromFile("junk.png", false, false, true), -1);
    EXPECT_EQ(Background_AddFromFile("bad.png", false, false, true), -1);
    EXPECT_EQ(Background_AddAlpha("bad.png", true), -1);
    EXPECT_EQ(Background_GetCount(), 0);
    EXPECT_NE(console_.text.find("Failed to decode background data in junk.png\n"), std::string::npos);
    EXPECT_NE(console_.text.find("Failed to decode background data in bad.png\n"), std::string::npos);
    // Had one of the six failures kept its slot, this add would get a higher number, and the
    // generated name, built from the slot number, would differ too.
    EXPECT_EQ(Background_AddFromFile("ok.png", false, false, true), 0);
    EXPECT_STREQ(Background_GetName(0), "__newbackground0");
}

TEST_F(BackgroundImageTest, ReplaceLoadsIntoTheSlotAndKeepsThePictureOnFailure)
{
    PutSave("small.png", PNGOf(2, 2, 0xFF0000FFu, 0xFF0000FFu));
    PutSave("wide.png", PNGOf(6, 1, 0xFF00FF00u, 0xFF00FF00u));
    PutSave("junk.png", Bytes{1, 2, 3, 4});
    int index = Background_AddFromFile("small.png", false, false, true);
    // The table holds one slot, so index + 1 is the first number past its end. These four calls
    // fail before any picture is decoded, and the 2 x 2 one must survive them.
    EXPECT_FALSE(Background_Replace(index + 1, "wide.png", false, false, true));
    EXPECT_FALSE(Background_Replace(-1, "wide.png", false, false, true));
    EXPECT_FALSE(Background_Replace(index, nullptr, false, false, true));
    EXPECT_FALSE(Background_Replace(index, "missing.png", false, false, true));
    EXPECT_EQ(Background_Get(index)->width, 2);
    EXPECT_TRUE(Background_Replace(index, "wide.png", false, false, true));
    EXPECT_EQ(Background_Get(index)->width, 6);
    EXPECT_EQ(Pixel(Background_Get(index), 5, 0), 0xFF00FF00u);
    // Here the file is found and decoding fails, which must also leave the earlier picture in
    // place: the width stays 6 from the successful replace.
    EXPECT_FALSE(Background_Replace(index, "junk.png", false, false, true));
    EXPECT_EQ(Background_Get(index)->width, 6);

    // A deleted slot gets a record again; the alpha form likewise.
    ASSERT_TRUE(Background_Delete(index));
    // Deleting empties the slot but keeps its number valid, so a replace can fill it again. A
    // number that was never handed out, such as 7 below, is refused.
    EXPECT_TRUE(Background_ReplaceAlpha(index, "small.png", false));
    ASSERT_TRUE(Background_Exists(index));
    EXPECT_TRUE(Background_Get(index)->transparent);
    EXPECT_FALSE(Background_ReplaceAlpha(index, "missing.png", false));
    EXPECT_FALSE(Background_ReplaceAlpha(7, "small.png", false));
}

TEST_F(BackgroundImageTest, ColoursAndGradientsFillTheRecord)
{
    int a = Background_AddEmpty();
    int b = Background_AddEmpty();
    Background_CreateColour(Background_Get(a), 4, 3, 0x00336699u, false);
    Background_CreateGradient(Background_Get(b), 8, 2, 0x000000u, 0xFFFFFFu, GRADIENT_HORIZONTAL, true);
    const CBackground* colour = Background_Get(a);
    EXPECT_EQ(colour->width, 4);
    EXPECT_EQ(colour->height, 3);
    // The colour went in with alpha 0 and is stored opaque: 0x00336699 becomes 0xFF336699. (3, 2)
    // is the last pixel, so the fill reached the far corner.
    EXPECT_EQ(Pixel(colour, 3, 2), 0xFF336699u);
    EXPECT_FALSE(colour->transparent);
    EXPECT_GE(colour->texture, 0);
    const CBackground* gradient = Background_Get(b);
    EXPECT_EQ(gradient->width, 8);
    // Compares the lowest byte, red, at both ends of the top row. From black to white it must rise
    // from left to right; the exact steps in between are left open.
    EXPECT_LT(Pixel(gradient, 0, 0) & 0xFF, Pixel(gradient, 7, 0) & 0xFF);
    EXPECT_TRUE(GR_Texture_Exists(gradient->texture));
}

TEST_F(BackgroundImageTest, ImagesBeyondTheTextureLimitBecomeClampedOpaqueRed)
{
    SetMaxTextureSize(64);
    // Only the width is over the limit of 64, so 100 x 10 becomes 64 x 10 and the height is kept.
    // The source is green, so a red pixel shows that the content was replaced and not cropped or
    // scaled.
    PutSave("big.png", PNGOf(100, 10, 0xFF00FF00u, 0xFF00FF00u));
    int index = Background_AddFromFile("big.png", false, false, true);
    ASSERT_GE(index, 0);
    const CBackground* record = Background_Get(index);
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(record->height, 10);
    EXPECT_EQ(record->bitmap->width, 64);
    EXPECT_EQ(Pixel(record, 63, 9), 0xFF0000FFu);
    EXPECT_EQ(console_.text,
              "Error creating background: image width or height exceeds maximum texture size of 64\n"
              "Check TextureID\nfinished(2)!!\n");
}

TEST_F(BackgroundImageTest, AlphaFromAnotherNeedsBitmapsOnBothSides)
{
    TPageEntry entry = {};
    int file = Background_AddEmpty();
    // Makes this record look like one from a game file, with a page entry and no bitmap, without
    // having to load such a file.
    Background_Get(file)->pageEntry = &entry;
    int a = Background_AddEmpty();
    int b = Background_AddEmpty();
    Background_CreateColour(Background_Get(a), 2, 1, 0xFFFFFFu, false);
    Background_CreateColour(Background_Get(b), 2, 1, 0x000000u, false);
    // The comparison below is for the exact text, so anything printed while the textures were made
    // has to go first.
    console_.text.clear();  // the textures' uploads
    Background_SetAlphaFrom(Background_Get(a), Background_Get(file));
    EXPECT_EQ(console_.text, "Both bitmaps need to be duplicated first\n");
    // A refused call leaves the target as it was, opaque white.
    EXPECT_EQ(Pixel(Background_Get(a), 0, 0), 0xFFFFFFFFu);
    Background_SetAlphaFrom(Background_Get(a), Background_Get(b));
    // The source is black but opaque, and the result is fully transparent: the new alpha comes
    // from the source's colour, not from its alpha.
    EXPECT_EQ(Pixel(Background_Get(a), 0, 0) >> 24, 0u);
    // The texture has to follow the bitmap, otherwise drawing would still show the old alpha.
    EXPECT_EQ(GR_Texture_GetPixels(Background_Get(a)->texture)[0] >> 24, 0u);
    // The entry lives on this function's stack, and TearDown resets the table after it is gone, so
    // the record must not point to it any longer.
    Background_Get(file)->pageEntry = nullptr;
}

TEST_F(BackgroundImageTest, DuplicateAndAssignCopyDeeplyAndCheckTheirIndices)
{
    int a = Background_AddEmpty();
    Background_CreateColour(Background_Get(a), 3, 2, 0x0000FFu, true);
    EXPECT_EQ(Background_Duplicate(5), -1);
    EXPECT_EQ(Background_Duplicate(-1), -1);
    int copy = Background_Duplicate(a);
    ASSERT_EQ(copy, 1);
    const CBackground* record = Background_Get(copy);
    // Separate bitmap and texture, so changing or deleting one background leaves the other intact.
    EXPECT_NE(record->bitmap, Background_Get(a)->bitmap);
    EXPECT_NE(record->texture, Background_Get(a)->texture);
    EXPECT_EQ(Pixel(record, 2, 1), 0xFF0000FFu);
    EXPECT_TRUE(record->preload);

    EXPECT_FALSE(Background_Assign(a, 9));
    EXPECT_FALSE(Background_Assign(9, a));
    ASSERT_TRUE(Background_Delete(copy));
    EXPECT_TRUE(Background_Assign(copy, a));  // an emptied slot is filled again
    EXPECT_EQ(Background_Get(copy)->width, 3);
    // Assigning a slot to itself must not free the picture before it is copied; the pixel check
    // after it would catch that.
    EXPECT_TRUE(Background_Assign(a, a));  // onto itself: unchanged
    EXPECT_EQ(Pixel(Background_Get(a), 0, 0), 0xFF0000FFu);
    EXPECT_FALSE(Background_Delete(9));
    // A deleted slot that was filled again is reused, not appended, so two slots remain.
    EXPECT_EQ(Background_GetCount(), 2);
}

TEST_F(BackgroundImageTest, WebAddressesFillTheSlotWhenTheImageLoadedEventRuns)
{
    Bytes png = PNGOf(4, 4, 0xFF00FF00u, 0xFF00FF00u);
    int index = Background_AddFromFile("https://example.invalid/a.png", false, false, true);
    ASSERT_EQ(index, 0);
    // The slot number is handed out at once with an empty record, so the caller can keep it while
    // the download is still pending.
    EXPECT_EQ(Background_Get(index)->width, 0);
    ASSERT_NE(AsyncRequestList, nullptr);
    EXPECT_STREQ(AsyncRequestList->url, "https://example.invalid/a.png");
    // Plays the server's answer, a status code and a body, and returns the event that reports it.
    // The slot is filled by the time this returns.
    Outcome done = Finish(200, png);
    EXPECT_EQ(done.subtype, 60);
    EXPECT_EQ(done.keys, (std::vector<std::string>{"filename", "id", "http_status", "status"}));
    EXPECT_EQ(done.texts["filename"], "https://example.invalid/a.png");
    EXPECT_EQ(done.reals["id"], 0);
    EXPECT_EQ(done.reals["http_status"], 200);
    EXPECT_EQ(done.reals["status"], 0);
    EXPECT_EQ(Background_Get(index)->width, 4);
    EXPECT_TRUE(GR_Texture_Exists(Background_Get(index)->texture));

    // Replacing by address answers false at once; the picture comes later.
    EXPECT_FALSE(Background_Replace(index, "http://example.invalid/b.png", true, false, false));
    Finish(200, PNGOf(2, 3, 0xFF000000u, 0xFF000000u));
    EXPECT_EQ(Background_Get(index)->height, 3);
    // The transparent flag given to the replace call is kept with the request and applied when the
    // picture arrives.
    EXPECT_TRUE(Background_Get(index)->transparent);
}

TEST_F(BackgroundImageTest, FailedDownloadsReportFailureAndLeaveThePicture)
{
    Bytes png = PNGOf(4, 4, 0xFF00FF00u, 0xFF00FF00u);
    PutSave("keep.png", PNGOf(7, 7, 0xFF0000FFu, 0xFF0000FFu));
    int kept = Background_AddFromFile("keep.png", false, false, true);
    struct Case {
        const char* what;
        int httpStatus;
        Bytes body;
        bool deleteFirst;
        const char* console;
    } cases[] = {
        {"not found", 404, png, false, ""},
        {"nothing arrived", 200, {}, false, ""},
        {"undecodable", 200, Bytes{'<', 'h', 't', 'm', 'l', '>'}, false,
         "Failed to decode data in Sprite_Add http://example.invalid/x\n"},
        {"slot deleted meanwhile", 200, png, true, ""},
    };
    for (const Case& c : cases) {
        console_.text.clear();
        int index = Background_AddFromFile("http://example.invalid/x", false, false, true);
        // The slots whose requests are pending, in the order in which Finish answers them.
        std::vector<int> targets = {index};
        if (c.deleteFirst) {
            // The request outlives its slot: the event still arrives with the old number and
            // status -1, and the slot must not come back.
            Background_Delete(index);
        } else {
            EXPECT_FALSE(Background_Replace(kept, "http://example.invalid/x", false, false, true));
            // Goes in front because the newest request is finished first: the replace was queued
            // after the add, so its event comes before the add's.
            targets.insert(targets.begin(), kept);
        }
        for (int target : targets) {
            Outcome done = Finish(c.httpStatus, c.body);
            EXPECT_EQ(done.subtype, 60) << c.what;
            // Status tells whether a picture was loaded, apart from the HTTP code: an empty or
            // undecodable body gives -1 even with code 200.
            EXPECT_EQ(done.reals["status"], -1) << c.what;
            EXPECT_EQ(done.reals["http_status"], c.httpStatus) << c.what;
            EXPECT_EQ(done.reals["id"], target) << c.what;
        }
        EXPECT_EQ(Background_Get(kept)->width, 7) << c.what;
        // Unlike a failed add from a file, a failed download does not give its slot back; the
        // record stays there, empty.
        if (!c.deleteFirst) EXPECT_EQ(Background_Get(index)->width, 0) << c.what;
        else EXPECT_FALSE(Background_Exists(index)) << c.what;
        if (*c.console) EXPECT_NE(console_.text.find(c.console), std::string::npos) << c.what;
    }
}

// Duplicating a background from the game file reads its pixels back from the
// texture page.
class BackgroundPageTest : public loadertest::LoaderTest {};

TEST_F(BackgroundPageTest, DuplicateOfAFileBackgroundOwnsPixelsReadFromItsPage)
{
    // A 4 x 2 page: the left half red, the right half blue; the entry is the
    // right half.
    Bytes pixels;
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            // Blue is the third byte, so 0xFFFF0000 is opaque blue and 0xFF0000FF opaque red.
            uint32_t p = x < 2 ? 0xFF0000FFu : 0xFFFF0000u;
            for (int b = 0; b < 4; b++) pixels.push_back((uint8_t)(p >> (8 * b)));
        }
    }
    gamebuild::GameFile file;
    gamebuild::FilePageEntry entry;
    // The entry starts at x 2 of the page and is 2 x 2. Its size, crop size and full size agree,
    // so no trimming or scaling comes into the expected pixels.
    entry.x = 2;
    entry.w = entry.cropWidth = entry.fullWidth = 2;
    entry.h = entry.cropHeight = entry.fullHeight = 2;
    file.pageEntries = {entry};
    file.textures.push_back({0, Fixture_RGBAPNG(4, 2, pixels)});
    gamebuild::FileBackground background;
    background.name = "bg_page";
    background.pageEntry = 0;
    file.backgrounds = {background};
    ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");

    // This pointer is used again after the duplicate has added a slot, so the test also relies on
    // records staying where they are when the table grows.
    const CBackground* source = Background_Get(0);
    ASSERT_NE(source->pageEntry, nullptr);
    int copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CBackground* record = Background_Get(copy);
    EXPECT_EQ(record->pageEntry, nullptr);
    ASSERT_NE(record->bitmap, nullptr);
    EXPECT_EQ(record->bitmap->width, 2);
    // Blue shows that the copy began at the entry's corner; reading from the page's own corner
    // would give red.
    EXPECT_EQ(Pixel(record, 0, 0), 0xFFFF0000u);
    EXPECT_GE(record->texture, 0);
    EXPECT_EQ(Background_GetTexture(record), record->texture);
    // The source is unchanged and still draws from its page.
    EXPECT_EQ(source->bitmap, nullptr);
    EXPECT_EQ(source->texture, -1);
    EXPECT_NE(source->pageEntry, nullptr);
}

}  // namespace
