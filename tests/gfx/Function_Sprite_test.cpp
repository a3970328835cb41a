/*
 * Calls the sprite built-ins by name and argument count and checks the sprite table, the console,
 * the last error and the files they write. Sprites come from solid pixels, picture files, web
 * addresses, screen grabs and surfaces; vector and skeleton sprites are stood in for by setting
 * the kind on an empty named sprite. Indices are handed out in order, so the tests that add
 * sprites depend on the order of their calls. The shared fixture supplies the file roots, the
 * captured console text and the last error.
 */
#include "gfx/Function_Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "data/Sprite.h"
#include "gfx/ImageTableTestSupport.h"
#include "gfx/Sprite_Image.h"
#include "gfx/Surface.h"
#include "GLTestContext.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TexturesM.h"
#include "image/CBitmap32.h"
#include "image/ImageFixtures.h"
#include "image/PNG.h"
#include "io/LoadSaveFOpen.h"
#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"

namespace {

// The argument count is part of the look-up because one name can have several forms: sprite_add
// takes 6 arguments in the newer set and 8 in the older.
BuiltinFunctionProc FunctionOf(const char* name, int argumentCount)
{
    return imagetest::FamilyFunction(InitSpriteFunctions, name, argumentCount);
}

class SpriteFunctionsTest : public imagetest::ImageTableTest {
protected:
    // A w x h bitmap sprite of one colour.
    static int Solid(int w, int h, int frames = 1)
    {
        // Four bytes of FF per pixel make opaque white. The width is that of the whole strip, so
        // Solid(6, 4, 2) gives two frames of 3 x 4. The cast makes the product a size_t before it
        // can overflow an int.
        std::vector<uint8_t> pixels((size_t)w * h * 4, 0xFF);
        return Sprite_AddFromPixels(pixels.data(), w, h, frames, false, false, 0, 0);
    }
};

TEST_F(SpriteFunctionsTest, RegistrationFollowsTheTableInEitherFormat)
{
    // The head and the tail are registered in either format, and only the middle part differs. The
    // order is compared as well, so a new function has to be entered at its place in the right
    // list.
    const std::vector<std::string> head = {
        "sprite_name/1/0",          "sprite_exists/1/0",         "sprite_get_name/1/0",
        "sprite_get_number/1/0",    "sprite_get_width/1/0",      "sprite_get_height/1/0",
        "sprite_get_transparent/1/0", "sprite_get_smooth/1/0",   "sprite_get_preload/1/0",
        "sprite_get_xoffset/1/0",   "sprite_get_yoffset/1/0",    "sprite_get_bbox_mode/1/0",
        "sprite_get_bbox_left/1/0", "sprite_get_bbox_right/1/0", "sprite_get_bbox_top/1/0",
        "sprite_get_bbox_bottom/1/0", "sprite_get_precise/1/0",  "sprite_collision_mask/9/0",
        "sprite_set_cache_size/2/0", "sprite_set_cache_size_ext/3/0", "font_set_cache_size/2/0",
        "sprite_get_tpe/2/0",       "sprite_set_offset/3/1",     "sprite_set_bbox_mode/2/1",
        "sprite_set_bbox/5/1",      "sprite_set_precise/2/1",    "sprite_set_alpha_from_sprite/2/1"};
    const std::vector<std::string> newer = {
        "sprite_add/6/1",           "sprite_create_from_screen/8/1", "sprite_add_from_screen/7/1",
        "sprite_create_from_surface/9/1", "sprite_add_from_surface/8/1", "sprite_replace/7/1",
        "sprite_add_sprite/1/1",    "sprite_replace_sprite/2/1", "sprite_save_strip/2/1"};
    const std::vector<std::string> older = {
        "sprite_add/8/1",           "sprite_create_from_screen/10/1", "sprite_add_from_screen/5/1",
        "sprite_create_from_surface/11/1", "sprite_add_from_surface/6/1", "sprite_replace/9/1",
        "sprite_add_alpha/6/1",     "sprite_replace_alpha/7/1"};
    const std::vector<std::string> tail = {
        "sprite_delete/1/1",  "sprite_duplicate/1/1",      "sprite_assign/2/1",
        "sprite_merge/2/1",   "sprite_save/3/1",           "sprite_prefetch/1/1",
        "sprite_prefetch_multi/1/1", "sprite_flush/1/1",   "sprite_flush_multi/1/1"};
    // Takes the lists in the order they are registered, with the two middle sets as alternatives
    // to each other.
    imagetest::ExpectFamilyOrder(InitSpriteFunctions, head, newer, older, tail);
}

TEST_F(SpriteFunctionsTest, ChangesMarkTheBoxesOfTheRoomsInstancesShowingTheSprite)
{
    int sprite = Solid(4, 4);
    int other = Solid(4, 4);
    CRoom room;
    auto* active = new CInstance(0, 0, 100001, -1, false);
    auto* inactive = new CInstance(0, 0, 100002, -1, false);
    auto* elsewhere = new CInstance(0, 0, 100003, -1, false);
    // The active and the inactive instance show the sprite that is changed, and the third shows
    // another one. Both lists of the room must be walked, and the sprite index must be compared.
    active->spriteIndex = inactive->spriteIndex = sprite;
    elsewhere->spriteIndex = other;
    room.InsertActive(active);
    room.InsertActive(elsewhere);
    room.AppendInactive(inactive);
    // The built-ins find the instances through the current room, so it must be set before the
    // cases run.
    Current_Room = &room;
    struct Case {
        const char* name;
        std::vector<double> args;
        bool marks;
    } cases[] = {
        {"sprite_set_offset", {(double)sprite, 2, 3}, true},
        {"sprite_set_bbox_mode", {(double)sprite, 2}, true},
        {"sprite_set_bbox", {(double)sprite, 0, 0, 2, 2}, true},
        {"sprite_set_precise", {(double)sprite, 0}, true},
        {"sprite_set_offset", {(double)sprite + 9, 2, 3}, false},  // missing: nothing marked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a mark left by the one before cannot count.
        active->boxDirty = inactive->boxDirty = elsewhere->boxDirty = 0;
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Real(v));
        RValue result = Real(0);
        FunctionOf(c.name, (int)c.args.size())(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(active->boxDirty != 0, c.marks);
        EXPECT_EQ(inactive->boxDirty != 0, c.marks);
        EXPECT_EQ(elsewhere->boxDirty, 0);
    }
    // The origin of the first case has survived the others, including the call for the missing
    // sprite with the same numbers.
    EXPECT_EQ(Sprite_Get(sprite)->xOrigin, 2);
    // The room lives on the stack, so the global pointer is cleared before the room goes away. The
    // instances were made with new and are deleted through the room's two lists.
    Current_Room = nullptr;
    room.DeleteActiveInstances();
    room.DeleteInactiveInstances();
}

TEST_F(SpriteFunctionsTest, QueriesAnswerMinusOneForAMissingSprite)
{
    // A strip of 6 x 4 with two frames makes each frame 3 x 4, hence the width of 3 and a box that
    // ends at 2 and 3, the last column and row.
    int index = Solid(6, 4, 2);
    // Differs from the y origin of 0, so a getter that read the wrong axis would fail.
    Sprite_Get(index)->xOrigin = 3;
    struct Case {
        const char* name;
        double value;
    } cases[] = {{"sprite_get_number", 2},  {"sprite_get_width", 3},       {"sprite_get_height", 4},
                 {"sprite_get_transparent", 0}, {"sprite_get_smooth", 0}, {"sprite_get_preload", 1},
                 {"sprite_get_xoffset", 3}, {"sprite_get_yoffset", 0},      {"sprite_get_bbox_mode", 0},
                 {"sprite_get_bbox_right", 2}, {"sprite_get_bbox_bottom", 3}, {"sprite_get_precise", 0}};
    for (const Case& c : cases) {
        BuiltinFunctionProc function = FunctionOf(c.name, 1);
        ASSERT_NE(function, nullptr) << c.name;
        EXPECT_EQ(BuiltinReal(function, {Real(index)}), c.value) << c.name;
        // The next index has not been handed out. -1 tells a missing sprite from one whose true
        // answer is 0, such as sprite_get_smooth here.
        EXPECT_EQ(BuiltinReal(function, {Real(index + 1)}), -1) << c.name;
    }
    // The exception to the -1 rule: existence is a yes or no, so a missing sprite gives 0. The
    // name look-up answers with a text instead.
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_exists", 1), {Real(index + 1)}), 0);
    BuiltinCall name(FunctionOf("sprite_get_name", 1), {Real(-1)});
    EXPECT_EQ(name.Text(), "<undefined>");
}

TEST_F(SpriteFunctionsTest, AddsFromFilesAndAddressesAndGrabsGiveNewIndices)
{
    // The screen of 8 x 8 is what the grabs further down are clipped to.
    ASSERT_TRUE(GLTest_StartGraphics(8, 8));
    Current_Room = nullptr;
    // 4 x 2 pixels of 4 bytes are 32 bytes. Split into two frames, each is 2 x 2.
    Bytes png = Fixture_RGBAPNG(4, 2, Bytes(32, 0xFF));
    roots_.Put("save/a.png", std::string(png.begin(), png.end()));
    // The first sprite of the test gets index 0; the checks on later sprites count on from there.
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_add", 6), {Str("a.png"), Real(2), Real(0), Real(0), Real(1), Real(1)}), 0);
    EXPECT_EQ(Sprite_Get(0)->frameCount, 2);
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_add", 6), {Str("none.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
              -1);
    // Pictures of more pixels than the largest texture are refused before
    // they are decoded (here a texture of 16 x 16), and a GIF whose 1 x 1
    // frame claims a screen of 16384 x 16384 (35 bytes).
    const int most = TexturesM_State().display.maxTextureSize;
    // The limit is global, so the old value is kept in most and put back after the two refusals.
    SetMaxTextureSize(16);
    // One column too wide: 17 * 16 = 272 pixels against the 16 * 16 = 256 allowed.
    Bytes wide = Fixture_RGBAPNG(17, 16, Bytes(17 * 16 * 4, 0xFF));
    roots_.Put("save/wide.png", std::string(wide.begin(), wide.end()));
    GIFFixture bomb;
    // 16384 * 16384 is 268435456 pixels, a gigabyte at four bytes each, so the refusal has to go
    // by the screen size and not by the tiny frame or file.
    bomb.width = bomb.height = 16384;
    bomb.globalMap = {{255, 0, 0}, {0, 255, 0}};
    GIFFrame dot;
    dot.indices = {1};
    bomb.frames = {dot};
    Bytes gif = bomb.Encode();
    roots_.Put("save/bomb.gif", std::string(gif.begin(), gif.end()));
    for (const char* file : {"wide.png", "bomb.gif"}) {
        EXPECT_EQ(BuiltinReal(FunctionOf("sprite_add", 6), {Str(file), Real(1), Real(0), Real(0), Real(0), Real(0)}),
                  -1) << file;
    }
    SetMaxTextureSize(most);
    double web = BuiltinReal(FunctionOf("sprite_add", 8),
                             {Str("http://example.invalid/s.png"), Real(1), Real(0), Real(0), Real(0), Real(0), Real(0),
                              Real(0)});
    // A web address gets its index at once, while the sprite still has no frames. That it is 1
    // also shows that the refused files used up no index.
    EXPECT_EQ(web, 1);
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_get_number", 1), {Real(web)}), 0);

    // A grab that gives no pixels (all off the screen) still makes a sprite.
    double empty = BuiltinReal(FunctionOf("sprite_create_from_screen", 8),
                               {Real(20), Real(20), Real(10), Real(10), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(Sprite_Get(2)->frameCount, 0);
    // Fills the screen with green, so the pixels taken by the next grab can be recognised.
    GR_Clear(0xFF00FF00u, 0, 1, 1.0f);
    // From (4, 4) only 4 of the 10 columns asked for are on the screen. The last two arguments are
    // the origin, 1 and 2.
    double grabbed = BuiltinReal(FunctionOf("sprite_create_from_screen", 8),
                                 {Real(4), Real(4), Real(10), Real(10), Real(0), Real(0), Real(1), Real(2)});
    EXPECT_EQ(grabbed, 3);
    EXPECT_EQ(Sprite_Get(3)->width, 4);  // clipped to the screen
    EXPECT_EQ(Sprite_Get(3)->xOrigin, 1);
    EXPECT_TRUE(Sprite_Get(3)->precise);
    // The older add-frame form: a second frame, resized.
    BuiltinCall frame(FunctionOf("sprite_add_from_screen", 5), {Real(3), Real(0), Real(0), Real(8), Real(8)});
    EXPECT_EQ(Sprite_Get(3)->frameCount, 2);
    // The second grab is 8 x 8, but the frames of one sprite share a size, so it is brought down
    // to the width of 4.
    EXPECT_EQ(Sprite_Get(3)->bitmaps[1]->width, 4);
    EXPECT_EQ(Sprite_Get(3)->bitmaps[0]->data.pixels[0], 0xFF00FF00u);
    // From a surface, the newer form.
    int surface = Surface_Create(3, 3, -1);
    double fromSurface = BuiltinReal(FunctionOf("sprite_create_from_surface", 9),
                                     {Real(surface), Real(0), Real(0), Real(3), Real(3), Real(0), Real(0), Real(0),
                                      Real(0)});
    // The index is taken from the result, as this sprite's number is not checked here.
    EXPECT_EQ(Sprite_Get((int)fromSurface)->width, 3);
    EXPECT_FALSE(Sprite_Get((int)fromSurface)->preload);

    // A strip holds no more frames than it has columns: a frame count of
    // 1e9 asks for no table of a billion frames.
    double many = BuiltinReal(FunctionOf("sprite_add", 6), {Str("a.png"), Real(1e9), Real(0), Real(0), Real(0), Real(0)});
    ASSERT_GE(many, 0);
    EXPECT_EQ(Sprite_Get((int)many)->frameCount, 4);
    EXPECT_EQ(Sprite_Get((int)many)->width, 1);
}

TEST_F(SpriteFunctionsTest, KindChecksReportTheirErrors)
{
    // One sprite of each kind. For the last two only the kind is set, which is enough to reach the
    // checks, as those are expected to answer before the sprite's data matter.
    int bitmap = Solid(2, 2);
    int vector = Sprite_AddNamed("spr_vector");
    Sprite_Get(vector)->kind = SPRITE_VECTOR;
    int skeleton = Sprite_AddNamed("spr_skeleton");
    Sprite_Get(skeleton)->kind = SPRITE_SKELETON;
    // Sprite 99 does not exist. Where two sprites are involved, the message names the one of the
    // wrong kind, so the cases put it on either side. An empty text means the call must pass
    // without an error.
    struct Case {
        const char* name;
        int argumentCount;
        std::vector<double> args;
        const char* error;
        double result;
    } cases[] = {
        {"sprite_set_precise", 2, {(double)vector, 1},
         "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated", 0},
        {"sprite_set_alpha_from_sprite", 2, {(double)vector, (double)bitmap},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite", 0},
        {"sprite_set_alpha_from_sprite", 2, {(double)bitmap, (double)vector},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
         "vector sprite",
         0},
        {"sprite_duplicate", 1, {(double)skeleton}, "sprite_duplicate: not supported for skeleton based sprites", -1},
        {"sprite_duplicate", 1, {(double)vector}, "sprite_duplicate: not supported for vector sprites", -1},
        {"sprite_assign", 2, {(double)bitmap, 99}, "Cannot assign to or from non-existing sprite", 0},
        {"sprite_assign", 2, {(double)vector, (double)bitmap},
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite", 0},
        {"sprite_assign", 2, {(double)bitmap, (double)vector},
         "sprite_assign: not supported for vector sprites - source sprite is a vector sprite", 0},
        {"sprite_assign", 2, {(double)skeleton, (double)bitmap},
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite", 0},
        {"sprite_assign", 2, {(double)bitmap, (double)skeleton},
         "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite", 0},
        {"sprite_merge", 2, {99, (double)bitmap}, "Cannot merge to or from non-existing sprite", 0},
        {"sprite_merge", 2, {(double)bitmap, (double)vector},
         "sprite_merge: not supported for vector sprites - source sprite is a vector sprite", 0},
        {"sprite_merge", 2, {(double)skeleton, (double)bitmap},
         "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite", 0},
        {"sprite_add_from_screen", 7, {(double)vector, 0, 0, 1, 1, 0, 0},
         "sprite_add_from_screen: not supported with vector sprites", 0},
        {"sprite_add_from_surface", 8, {(double)vector, 0, 0, 0, 1, 1, 0, 0},
         "sprite_add_from_surface: not supported with vector sprites", 0},
        {"sprite_save", 3, {(double)skeleton, 0, 0}, "sprite_save: not supported for vector sprites", 0},
        {"sprite_collision_mask", 9, {(double)vector, 0, 0, 0, 0, 1, 1, 0, 0}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.error);
        // The last message stays until it is replaced, so without this a case that reported
        // nothing could pass with the text of the one before.
        Error_ResetState();
        BuiltinFunctionProc function = FunctionOf(c.name, c.argumentCount);
        ASSERT_NE(function, nullptr);
        RValue result = Real(0);
        std::vector<RValue> values;
        for (double v : c.args) values.push_back(Real(v));
        // The table holds only numbers, so the file name sprite_save expects as its third argument
        // is put in here. The value it replaces is a plain number and owns nothing.
        if (std::string(c.name) == "sprite_save") values[2] = Str("out.png");
        function(&result, nullptr, nullptr, (int)values.size(), values.data());
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(result.val, c.result);
        // The function is called directly and not through BuiltinCall, so the test itself must
        // release its arguments, the string among them.
        for (RValue& v : values) RValue_Release(&v);
    }
    // Without the precise flag the vector sprite goes through.
    Error_ResetState();
    // Only switching precise collision on needs masks, so switching it off is allowed for a vector
    // sprite.
    BuiltinCall imprecise(FunctionOf("sprite_set_precise", 2), {Real(vector), Real(0)});
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(Sprite_Get(vector)->precise);
}

TEST_F(SpriteFunctionsTest, PrefetchAndFlushOfListsReportEachEntry)
{
    int sprite = Solid(2, 2, 2);
    console_.text.clear();  // the frames' uploads
    RValue list = ArrayOf({{(double)sprite, 0, 99}});
    // Turns the middle entry into a string. The list is then a good sprite, an entry of the wrong
    // type and a number without a sprite.
    RValue_SetString(&list.pRefArray->rows[0].elements[1], "text");
    BuiltinCall many(FunctionOf("sprite_prefetch_multi", 1), {list});
    // Bad entries do not fail the call or end the list: entry 1 is reported, and entry 2 is still
    // reached and reported after it.
    EXPECT_EQ(many.Real(), 0);
    EXPECT_EQ(console_.text,
              "sprite_prefetch_multi: array entry 1 has wrong type\nsprite_prefetch_multi: Sprite id 99 not found\n");

    console_.text.clear();
    // Two rows of one entry each are refused as a whole with -1; the list has to be a single row.
    BuiltinCall grid(FunctionOf("sprite_prefetch_multi", 1), {ArrayOf({{0}, {0}})});
    EXPECT_EQ(grid.Real(), -1);
    EXPECT_EQ(console_.text, "sprite_prefetch_multi: array parameter invalid\n");
    console_.text.clear();
    BuiltinCall flat(FunctionOf("sprite_flush_multi", 1), {Real(3)});
    EXPECT_EQ(flat.Real(), -1);
    EXPECT_EQ(console_.text, "sprite_flush_multi: parameter should be array of sprite indices\n");

    console_.text.clear();
    // Looks at the second frame's texture, so a flush that stopped after the first frame would be
    // caught.
    BuiltinCall flush(FunctionOf("sprite_flush", 1), {Real(sprite)});
    EXPECT_EQ(flush.Real(), 0);
    EXPECT_FALSE(TextureIsRealised(GR_Texture_Get(Sprite_Get(sprite)->textureIds[1])));
    // A missing sprite is only mentioned on the console; the answer stays 0, as it does for a
    // missing entry in a list.
    BuiltinCall missing(FunctionOf("sprite_prefetch", 1), {Real(42)});
    EXPECT_EQ(missing.Real(), 0);
    EXPECT_EQ(console_.text, "sprite_prefetch: Sprite id 42 not found\n");

    int vector = Sprite_AddNamed("spr_vector");
    Sprite_Get(vector)->kind = SPRITE_VECTOR;
    console_.text.clear();
    // The vector sprite comes first. Unlike a missing id it ends the call with -1, and the one
    // message is all the console gets.
    RValue withVector = ArrayOf({{(double)vector, (double)sprite}});
    BuiltinCall stopped(FunctionOf("sprite_flush_multi", 1), {withVector});
    EXPECT_EQ(stopped.Real(), -1);
    EXPECT_EQ(console_.text, "sprite_flush_multi: not supported for vector sprites (sprite id " +
                                 std::to_string(vector) + ")\n");
}

TEST_F(SpriteFunctionsTest, SavesWriteInsideTheSaveAreaAndSayWhetherTheyWrote)
{
    int sprite = Solid(6, 2, 2);  // two frames of 3 x 2
    // The second argument picks the frame, here the last of the two. The folder in the path did
    // not exist in the test's own set-up, yet the file is found there afterwards.
    BuiltinCall one(FunctionOf("sprite_save", 3), {Real(sprite), Real(1), Str("frames/one.png")});
    EXPECT_EQ(one.Real(), 1);
    EXPECT_TRUE(roots_.Has("save/frames/one.png"));
    BuiltinCall strip(FunctionOf("sprite_save_strip", 2), {Real(sprite), Str("strip.png")});
    EXPECT_EQ(strip.Real(), 1);
    int w = 0, h = 0;
    std::string bytes = roots_.Get("save/strip.png");
    ASSERT_TRUE(PNG_GetSize(bytes.data(), (int)bytes.size(), &w, &h));
    // The strip puts the frames side by side: 2 * 3 = 6 wide and 2 high.
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
    // The path climbs out of the save area. The call answers 0, and no file of that name turns up
    // at the root.
    BuiltinCall outside(FunctionOf("sprite_save", 3), {Real(sprite), Real(0), Str("../../escape.png")});
    EXPECT_EQ(outside.Real(), 0);
    EXPECT_FALSE(roots_.Has("escape.png"));

    // A sprite from the game's pages has no pixels to save.
    int paged = Sprite_AddNamed("spr_paged");
    // A frame count of 1 with no bitmap behind it: the sprite looks drawable, but the save has
    // nothing to read from.
    Sprite_Get(paged)->frameCount = 1;
    console_.text.clear();
    BuiltinCall none(FunctionOf("sprite_save", 3), {Real(paged), Real(0), Str("none.png")});
    EXPECT_EQ(none.Real(), 0);
    EXPECT_EQ(console_.text, "sprite_save() failed - no bitmap data available\n");
    BuiltinCall noStrip(FunctionOf("sprite_save_strip", 2), {Real(paged), Str("none.png")});
    // The console was not cleared in between, so the first line is still the one from sprite_save
    // and the strip call adds only the second.
    EXPECT_EQ(console_.text, "sprite_save() failed - no bitmap data available\n"
                             "sprite_save_strip() failed - Missing bitmap data\n");
    EXPECT_FALSE(roots_.Has("save/none.png"));
}

TEST_F(SpriteFunctionsTest, DeleteAndReplaceAnswerMinusOneForAMissingSprite)
{
    // The only sprite in the table, so five past its index is surely missing.
    int sprite = Solid(2, 2);
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_delete", 1), {Real(sprite + 5)}), -1);
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_replace", 7),
                          {Real(sprite + 5), Str("a.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
              -1);
    // For a sprite that exists, a web address is accepted and answered with 0, where the missing
    // sprite above gave -1.
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_replace", 7),
                          {Real(sprite), Str("http://example.invalid/a.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
              0);
    // Deleting answers 1 when a sprite was there. The index then no longer counts as existing.
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_delete", 1), {Real(sprite)}), 1);
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_exists", 1), {Real(sprite)}), 0);
    // This one is registered but only answers -1 and reports itself on the console as unsupported.
    EXPECT_EQ(BuiltinReal(FunctionOf("sprite_add_sprite", 1), {Real(0)}), -1);
    EXPECT_NE(console_.text.find("unsupported function"), std::string::npos);
}

}  // namespace
