/*
 * Calls the background built-ins the way a script would and compares what comes back: result
 * values, error messages, console lines and the background list. Functions are looked up by name
 * and argument count in the table that InitBackgroundFunctions fills, because some names are
 * registered in two forms. Indices are written out as plain numbers, so the order of calls inside
 * a test matters: one more creation in the middle shifts the indices expected after it. Files go
 * through the fixture's save area, where a script's "a.png" is stored as "save/a.png".
 */
#include "gfx/Function_Background.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "data/Background.h"
#include "gfx/Background_Image.h"
#include "gfx/ImageTableTestSupport.h"
#include "GLTestContext.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"
#include "image/ImageFixtures.h"
#include "io/LoadSaveFOpen.h"
#include "load/LoaderTestSupport.h"
#include "vm/Code_Function.h"

namespace {

BuiltinFunctionProc FunctionOf(const char* name, int argumentCount)
{
    // The count is part of the lookup: background_add with 3 arguments is the newer form, with 4
    // the older one.
    return imagetest::FamilyFunction(InitBackgroundFunctions, name, argumentCount);
}

// Adds nothing of its own; roots_ and console_, used in the tests below, are inherited.
class BackgroundFunctionsTest : public imagetest::ImageTableTest {};

TEST_F(BackgroundFunctionsTest, RegistrationFollowsTheTableInEitherFormat)
{
    const std::vector<std::string> head = {
        "background_name/1/0", "background_exists/1/0", "background_get_name/1/0", "background_get_width/1/0",
        "background_get_height/1/0", "background_get_transparent/1/0", "background_get_smooth/1/0",
        "background_get_preload/1/0", "background_set_alpha_from_background/2/1"};
    // A name found in both formats takes one argument fewer here than in the older list, such as
    // background_replace with 4 against 5. The last two entries differ by name as well.
    const std::vector<std::string> newer = {
        "background_create_color/3/1", "background_create_colour/3/1", "background_replace/4/1",
        "background_create_from_screen/6/1", "background_create_from_surface/7/1", "background_create_gradient/5/1",
        "background_add/3/1", "background_add_background/1/1", "background_replace_background/2/1"};
    const std::vector<std::string> older = {
        "background_create_color/4/1", "background_create_colour/4/1", "background_replace/5/1",
        "background_create_from_screen/7/1", "background_create_from_surface/8/1", "background_create_gradient/6/1",
        "background_add/4/1", "background_add_alpha/2/1", "background_replace_alpha/3/1"};
    const std::vector<std::string> tail = {
        "background_delete/1/1", "background_duplicate/1/1", "background_assign/2/1", "background_save/2/1",
        "background_prefetch/1/1", "background_prefetch_multi/1/1", "background_flush/1/1",
        "background_flush_multi/1/1"};
    imagetest::ExpectFamilyOrder(InitBackgroundFunctions, head, newer, older, tail);
    // Flush is prefetch under another name.
    EXPECT_EQ(FunctionOf("background_flush", 1), FunctionOf("background_prefetch", 1));
    // The shared function reports under its prefetch name, so a flush prints
    // "background_prefetch_multi: ..." too, as the last test expects.
    EXPECT_EQ(FunctionOf("background_flush_multi", 1), FunctionOf("background_prefetch_multi", 1));
}

TEST_F(BackgroundFunctionsTest, CreatorsAlwaysAddExactlyOneBackground)
{
    // The 4 x 4 size matters: the screen grabs further down are cut to it.
    ASSERT_TRUE(GLTest_StartGraphics(4, 4));
    // The result is the index of the new background, and the first one is 0.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_create_colour", 3), {Real(4), Real(3), Real(0xFF)}), 0);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_create_gradient", 5), {Real(8), Real(2), Real(0), Real(0xFFFFFF),
                                                                         Real(GRADIENT_VERTICAL)}),
              1);
    EXPECT_EQ(Background_GetCount(), 2);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(1)}), 8);
    // The newer, shorter form leaves preload on. The older form called next has one more argument,
    // and with 0 passed there preload reads back as 0.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_preload", 1), {Real(0)}), 1);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_create_color", 4), {Real(2), Real(2), Real(0), Real(0)}), 2);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_preload", 1), {Real(2)}), 0);
    // A grab without pixels (all off the screen) still gives a new, empty
    // background.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_create_from_screen", 6),
                          {Real(9), Real(0), Real(5), Real(5), Real(0), Real(0)}),
              3);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(3)}), 0);
    GR_Clear(0xFF00FF00u, 0, 1, 1.0f);
    // Asking for 9 pixels from x = 1 on a screen 4 wide leaves 4 - 1 = 3, the width checked below.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_create_from_screen", 7),
                          {Real(1), Real(1), Real(9), Real(9), Real(0), Real(0), Real(1)}),
              4);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(4)}), 3);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_preload", 1), {Real(4)}), 1);
    // Surface 77 was not created here, yet the call still takes the next index, 5.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_create_from_surface", 7),
                          {Real(77), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)}),
              5);
    EXPECT_EQ(Background_GetCount(), 6);
    // Sizes no texture can hold, or none at all, give a new empty background.
    for (double size : {1e9, -2147483648.0, 0.0}) {
        int made = (int)BuiltinReal(FunctionOf("background_create_gradient", 5),
                                    {Real(size), Real(size), Real(0), Real(0xFFFFFF), Real(GRADIENT_VERTICAL)});
        EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(made)}), 0) << size;
        made = (int)BuiltinReal(FunctionOf("background_create_colour", 3), {Real(size), Real(1), Real(0xFF)});
        EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(made)}), 0) << size;
    }
}

TEST_F(BackgroundFunctionsTest, MissingBackgroundsGiveTheirResultsAndErrors)
{
    struct Case {
        const char* name;
        int argumentCount;
        std::vector<RValue> args;
        double result;
        // An empty text means that the call must leave no error message behind.
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"background_get_width", 1, {Real(3)}, -1, ""});
    cases.push_back({"background_get_transparent", 1, {Real(3)}, -1, ""});
    cases.push_back({"background_exists", 1, {Real(3)}, 0, ""});
    cases.push_back({"background_replace", 4, {Real(3), Str("a.png"), Real(0), Real(0)}, 0,
                     "Trying to replace non-existing background."});
    cases.push_back({"background_replace_alpha", 3, {Real(3), Str("a.png"), Real(0)}, 0,
                     "Trying to replace non-existing background."});
    cases.push_back({"background_delete", 1, {Real(3)}, 0, "Trying to delete non-existing background."});
    cases.push_back({"background_duplicate", 1, {Real(3)}, -1, "Trying to duplicate non-existing background."});
    // Background 0 exists and 3 does not, so it is the missing source that makes the assignment
    // fail.
    cases.push_back({"background_assign", 2, {Real(0), Real(3)}, 0, "Error assigning a background."});
    cases.push_back({"background_save", 2, {Real(3), Str("x.png")}, 0, "Trying to save non-existing background bitmap."});
    // A file that cannot be found gives -1 without an error, unlike a missing background in the
    // replace calls above.
    cases.push_back({"background_add", 3, {Str("none.png"), Real(0), Real(0)}, -1, ""});
    // Takes index 0, so the list is not empty and index 3 in the rows lies past its end.
    Background_AddEmpty();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the message of the row before; otherwise a row that expects no error would see
        // the old text.
        Error_ResetState();
        BuiltinFunctionProc function = FunctionOf(c.name, c.argumentCount);
        ASSERT_NE(function, nullptr);
        RValue result = Real(0);
        function(&result, nullptr, nullptr, (int)c.args.size(), c.args.data());
        EXPECT_EQ(result.val, c.result);
        EXPECT_EQ(LastError(), c.error);
        // The call is made directly on the row's values, so the strings made by Str are released
        // by hand once the results have been compared.
        for (RValue& v : c.args) RValue_Release(&v);
    }
    // Kept out of the rows because its result is a text, while they compare a number.
    BuiltinCall name(FunctionOf("background_get_name", 1), {Real(3)});
    EXPECT_EQ(name.Text(), "<undefined>");
}

TEST_F(BackgroundFunctionsTest, AddsReplacesAndSavesThroughTheTable)
{
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    Bytes png = Fixture_RGBAPNG(2, 2, Bytes(16, 0xFF));
    roots_.Put("save/a.png", std::string(png.begin(), png.end()));
    EXPECT_EQ(BuiltinReal(FunctionOf("background_add", 3), {Str("a.png"), Real(1), Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_transparent", 1), {Real(0)}), 1);
    // A picture of more pixels than the largest texture (here 16 x 16) is
    // refused before it is decoded, and takes no index.
    const int most = TexturesM_State().display.maxTextureSize;
    SetMaxTextureSize(16);
    // 16 x 17 is 272 pixels, just over the 16 x 16 = 256 that are allowed.
    Bytes tall = Fixture_RGBAPNG(16, 17, Bytes(16 * 17 * 4, 0xFF));
    roots_.Put("save/tall.png", std::string(tall.begin(), tall.end()));
    EXPECT_EQ(BuiltinReal(FunctionOf("background_add", 3), {Str("tall.png"), Real(1), Real(0)}), -1);
    SetMaxTextureSize(most);
    double web = BuiltinReal(FunctionOf("background_add", 4), {Str("http://example.invalid/b.png"), Real(0), Real(0),
                                                               Real(1)});
    // An address gives an index at once, with width 0 for now. That the index is 1 also shows that
    // the refused picture took none.
    EXPECT_EQ(web, 1);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(web)}), 0);
    // Replacing from an address gives 0 in this form, and background 0 still has pixels to save
    // further down.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_replace", 4), {Real(0), Str("http://example.invalid/c.png"),
                                                                Real(0), Real(0)}),
              0);
    // The older form with a local file fills background 1, whose width goes from 0 to 2.
    EXPECT_EQ(BuiltinReal(FunctionOf("background_replace", 5), {Real(1), Str("a.png"), Real(0), Real(0), Real(1)}),
              1);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_get_width", 1), {Real(1)}), 2);

    BuiltinCall saved(FunctionOf("background_save", 2), {Real(0), Str("out/bg.png")});
    EXPECT_EQ(saved.Real(), 1);
    EXPECT_TRUE(roots_.Has("save/out/bg.png"));
    // A name that climbs above the save area gives 0.
    BuiltinCall outside(FunctionOf("background_save", 2), {Real(0), Str("../../bg.png")});
    EXPECT_EQ(outside.Real(), 0);

    // From the game file (no pixels): a console line and nothing written;
    // its duplicate would own pixels.
    TPageEntry entry = {};
    int paged = Background_AddEmpty();
    // The background now points at a local variable, so the pointer must be cleared again before
    // this test returns.
    Background_Get(paged)->pageEntry = &entry;
    // The console text is compared as a whole, so earlier output has to go first.
    console_.text.clear();
    BuiltinCall none(FunctionOf("background_save", 2), {Real(paged), Str("none.png")});
    EXPECT_EQ(none.Real(), 0);
    EXPECT_EQ(console_.text, "background_save() failed - no bitmap data available\n");
    EXPECT_FALSE(roots_.Has("save/none.png"));
    Background_Get(paged)->pageEntry = nullptr;

    EXPECT_EQ(BuiltinReal(FunctionOf("background_duplicate", 1), {Real(0)}), paged + 1);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_delete", 1), {Real(0)}), 1);
    EXPECT_EQ(BuiltinReal(FunctionOf("background_add_background", 1), {Real(0)}), -1);
}

TEST_F(BackgroundFunctionsTest, PrefetchOfListsReportsEachEntryAndGoesOn)
{
    Background_AddEmpty();
    RValue list = ArrayOf({{0, 0, 7}});
    // The list is now 0, a text, 7: one good entry, one of the wrong type and one id that does not
    // exist.
    RValue_SetString(&list.pRefArray->rows[0].elements[1], "text");
    BuiltinCall many(FunctionOf("background_prefetch_multi", 1), {list});
    // The result is 0 even though two entries were reported. The message for id 7 shows that the
    // loop went on past the text.
    EXPECT_EQ(many.Real(), 0);
    EXPECT_EQ(console_.text, "background_prefetch_multi: array entry 1 has wrong type\n"
                             "background_prefetch_multi: Background id 7 not found\n");
    console_.text.clear();
    // Two rows are refused as a whole with -1, before any entry is reported. A plain number in
    // place of an array gives -1 as well, with a message of its own.
    BuiltinCall grid(FunctionOf("background_flush_multi", 1), {ArrayOf({{0}, {0}})});
    EXPECT_EQ(grid.Real(), -1);
    BuiltinCall flat(FunctionOf("background_prefetch_multi", 1), {Real(0)});
    EXPECT_EQ(flat.Real(), -1);
    EXPECT_EQ(console_.text, "background_prefetch_multi: array parameter invalid\n"
                             "background_prefetch_multi: parameter should be array of sprite indices\n");
    console_.text.clear();
    EXPECT_EQ(BuiltinReal(FunctionOf("background_flush", 1), {Real(9)}), 0);
    EXPECT_EQ(console_.text, "background_prefetch: Background id 9 not found\n");
}

}  // namespace
