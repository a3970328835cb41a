/*
 * Calls the font builtins on a table of two loaded fonts and checks their results and the error
 * lines they log. Tests begin with LoadFonts, which loads a small game file, puts one sprite in
 * the sprite table and empties the captured log, so that later line counts cover only what the
 * test itself calls. Indices run on from there: 0 and 1 are the loaded fonts and 2 is the first
 * free one.
 */
#include "gfx/Function_Font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "data/Sprite.h"
#include "gfx/FontTestSupport.h"
#include "gfx/Font_Class.h"
#include "load/LoaderTestSupport.h"

using gamebuild::FileFont;
using gamebuild::GameFile;
using loadertest::Lines;

namespace {

class FontFunctionsTest : public fonttest::FontLoaderTest {
protected:
    // Font 0 "fnt_a" (Arial 14, bold, 32..127) and font 1 "fnt_b" (Courier 9,
    // italic, 48..57).
    void LoadFonts()
    {
        GameFile file;
        file.order.insert(file.order.begin() + 4, "FONT");
        FileFont a;
        a.name = "fnt_a";
        a.size = 14;
        a.bold = true;
        FileFont b;
        b.name = "fnt_b";
        b.face = "Courier";
        b.size = 9;
        b.italic = true;
        b.rangeWord = 48;
        b.last = 57;
        file.fonts = {a, b};
        ASSERT_EQ(Load(file), 0);
        fonttest::PutSprites({{3, 10, 16, {}}});  // the one sprite of the table
        Lines().clear();
    }
};

TEST_F(FontFunctionsTest, QueriesAndTheResultsOfMissingFonts)
{
    LoadFonts();
    // The fields a and b are the results for fonts 0 and 1; missing is the result for index 2,
    // just past the end, and for -1. Flags and sizes fall back to 0, the first and last characters
    // to -1.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        double a, b, missing;
    };
    const Case cases[] = {
        {"exists", F_FontExists, 1, 1, 0},  {"size", F_FontGetSize, 14, 9, 0},
        {"bold", F_FontGetBold, 1, 0, 0},   {"italic", F_FontGetItalic, 0, 1, 0},
        {"first", F_FontGetFirst, 32, 48, -1}, {"last", F_FontGetLast, 127, 57, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuiltinReal(c.function, {Real(0)}), c.a);
        EXPECT_EQ(BuiltinReal(c.function, {Real(1)}), c.b);
        EXPECT_EQ(BuiltinReal(c.function, {Real(2)}), c.missing);
        EXPECT_EQ(BuiltinReal(c.function, {Real(-1)}), c.missing);
    }
    struct TextCase {
        BuiltinFunctionProc function;
        int font;
        const char* expected;
    };
    const TextCase texts[] = {{F_FontName, 1, "fnt_b"},       {F_FontName, 2, "<undefined>"},
                              {F_FontGetFontName, 1, "Courier"}, {F_FontGetFontName, 2, ""}};
    for (const TextCase& c : texts) {
        BuiltinCall call(c.function, {Real(c.font)});
        EXPECT_EQ(call.Text(), c.expected);
    }
    // Asking about a missing font is not an error: nothing is logged, unlike deleting or replacing
    // one.
    EXPECT_EQ(LinesWith("ERROR"), 0);
}

TEST_F(FontFunctionsTest, AddingFromFilesAndSprites)
{
    LoadFonts();
    // A file FreeType cannot open as a font makes none.
    roots_.Put("bundle/junk.ttf", "not a font at all");
    roots_.Put("bundle/empty.ttf", "");
    for (const char* file : {"none.ttf", "junk.ttf", "empty.ttf"}) {
        EXPECT_EQ(BuiltinReal(F_FontAdd, {Str(file), Real(20), Real(1), Real(0), Real(32), Real(127)}), -1) << file;
    }
    // The three failed adds must not use up an index; the next font that does load gets 2, which
    // also ends its generated name.
    EXPECT_EQ(BuiltinReal(F_FontExists, {Real(2)}), 0);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::stringstream bytes;
    // If this system font isn't installed, the stream adds nothing and sans.ttf is as empty as
    // empty.ttf above, so the add below would give -1 and the test would fail.
    bytes << in.rdbuf();
    roots_.Put("bundle/sans.ttf", bytes.str());
    EXPECT_EQ(BuiltinReal(F_FontAdd, {Str("sans.ttf"), Real(20), Real(1), Real(0), Real(32), Real(127)}), 2);
    BuiltinCall name(F_FontName, {Real(2)});
    EXPECT_EQ(name.Text(), "__newfont2");
    EXPECT_EQ(BuiltinReal(F_FontGetSize, {Real(2)}), 20);
    EXPECT_EQ(BuiltinReal(F_FontAddSprite, {Real(0), Real(65), Real(0), Real(0)}), 3);
    EXPECT_EQ(BuiltinReal(F_FontAddSpriteExt, {Real(0), Str("xyz"), Real(1), Real(2)}), 4);
    EXPECT_EQ(LinesWith("ERROR"), 0);

    const BuiltinFunctionProc adds[] = {F_FontAddSprite, F_FontAddSpriteExt};
    for (BuiltinFunctionProc add : adds) {
        Lines().clear();
        // The same arguments serve both functions, though one takes a character number in second
        // place. The missing sprite 5 is what gets reported in both cases, with -1 as the result.
        EXPECT_EQ(BuiltinReal(add, {Real(5), Str("ab"), Real(0), Real(0)}), -1);
        EXPECT_EQ(LinesWith("Trying to create font from non-existing sprite."), 1);
    }
    EXPECT_EQ(BuiltinReal(F_FontExists, {Real(5)}), 0);
}

TEST_F(FontFunctionsTest, ReplacingChecksTheFontThenTheSprite)
{
    LoadFonts();
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        int font, sprite;
        double expected;
        const char* error;
    };
    // In the first case both the font and the sprite are missing and only the font is reported,
    // which fixes the order of the checks. Fonts 0 and 1 and sprite 0 exist, so the last two cases
    // return 1.
    const Case cases[] = {
        {"missing font", F_FontReplaceSprite, 7, 5, 0, "Trying to replace non-existing font."},
        {"missing sprite", F_FontReplaceSprite, 1, 5, 0, "Trying to replace font from non-existing sprite."},
        {"ext missing font", F_FontReplaceSpriteExt, 7, 0, 0, "Trying to replace non-existing font."},
        {"ext missing sprite", F_FontReplaceSpriteExt, 1, 5, 0,
         "Trying to replace font from non-existing sprite."},
        {"font 1 from sprite 0", F_FontReplaceSprite, 1, 0, 1, nullptr},
        {"ext font 0 from sprite 0", F_FontReplaceSpriteExt, 0, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines().clear();
        bool ext = c.function == F_FontReplaceSpriteExt;
        EXPECT_EQ(BuiltinReal(c.function, {Real(c.font), Real(c.sprite), ext ? Str("ab") : Real(65), Real(0), Real(0)}),
                  c.expected);
        EXPECT_EQ(LinesWith("ERROR"), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(LinesWith(c.error), 1);
        }
    }
    EXPECT_EQ(Font_Get(1)->sprite, 0);

    Lines().clear();
    EXPECT_EQ(BuiltinReal(F_FontReplace, {Real(3), Str("none.ttf"), Real(8), Real(0), Real(0), Real(32), Real(127)}), 0);
    EXPECT_EQ(LinesWith("Trying to replace non-existing font."), 1);
    // The file is missing, yet the call returns 1 and the new settings are in place: italic is on
    // and the last character goes from 127 to 90. Adding a font from the same missing file gives
    // -1 instead.
    EXPECT_EQ(BuiltinReal(F_FontReplace, {Real(0), Str("none.ttf"), Real(8), Real(0), Real(1), Real(32), Real(90)}), 1);
    EXPECT_EQ(BuiltinReal(F_FontGetItalic, {Real(0)}), 1);
    EXPECT_EQ(BuiltinReal(F_FontGetLast, {Real(0)}), 90);
}

TEST_F(FontFunctionsTest, DeleteKeepsTheOtherIndices)
{
    LoadFonts();
    EXPECT_EQ(BuiltinReal(F_FontDelete, {Real(0)}), 1);
    // Deleting leaves a gap: font 1 keeps its index and its size of 9, so numbers held by scripts
    // stay valid.
    EXPECT_EQ(BuiltinReal(F_FontExists, {Real(0)}), 0);
    EXPECT_EQ(BuiltinReal(F_FontGetSize, {Real(1)}), 9);
    EXPECT_EQ(LinesWith("ERROR"), 0);
    EXPECT_EQ(BuiltinReal(F_FontDelete, {Real(0)}), 0);
    EXPECT_EQ(LinesWith("Trying to delete non-existing font."), 1);
}

}  // namespace
