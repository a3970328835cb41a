/*
 * Checks the builtins that measure text, set alignment, and answer questions about textures,
 * fonts, sprites and backgrounds, using the fonts and images of the shared text fixture. A test
 * passes script values to a builtin and compares its number, its array of coordinates or its error
 * text. Texture values come in two kinds, a plain texture index and a pointer value for a page
 * entry, and much of the checking is about which kind a builtin accepts. Tests that alter the
 * shared sprite or the global texture scale put it back at the end.
 */
#include "gfx/Function_Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Error.h"
#include "core/ValueTestSupport.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "gfx/Function_Font.h"
#include "gfx/TextTestSupport.h"
#include "gpu/TPageEntry.h"
#include "image/PNG.h"

using namespace texttest;

namespace {

class TextFunctionsTest : public TextTest {
protected:
    // Reads the first row of the returned array into a vector while the call object, and with it
    // the result, is still in scope.
    static std::vector<double> UVs(BuiltinFunctionProc function, std::initializer_list<RValue> args)
    {
        BuiltinCall call(function, args);
        return FirstRowReals(call.result);
    }
};

TEST_F(TextFunctionsTest, MeasuringTakesStringsWithTheCurrentFont)
{
    // '#' starts a new line and the widest line counts: ABBA is 20, twice the 10 of AB, and two
    // lines of 8 make a height of 16.
    EXPECT_EQ(BuiltinReal(F_StringWidth, {Str("AB#ABBA")}), 20);
    EXPECT_EQ(BuiltinReal(F_StringHeight, {Str("AB#ABBA")}), 16);
    // AB AB does not fit in a width of 11, so it wraps into two lines of 10. The height is one
    // separation of 20 plus the last line's 8, which makes 28.
    EXPECT_EQ(BuiltinReal(F_StringWidthExt, {Str("AB AB"), Real(20), Real(11)}), 10);
    EXPECT_EQ(BuiltinReal(F_StringHeightExt, {Str("AB AB"), Real(20), Real(11)}), 28);
    // The built-in font after an invalid index.
    BuiltinCall set(F_DrawSetFont, {Real(9)});
    EXPECT_EQ(BuiltinReal(F_StringWidth, {Str("AB")}), 12);
    EXPECT_EQ(BuiltinReal(F_StringHeight, {Str("AB")}), 13);
    // A number is the getter's error, and nothing is measured.
    double width = -1;
    EXPECT_NE(BuiltinError(F_StringWidth, {Real(12345)}, &width).find("expecting a String"), std::string::npos);
    EXPECT_EQ(width, 0);
}

TEST_F(TextFunctionsTest, AlignmentBuiltinsKeepOnlyTheirValues)
{
    struct Case {
        BuiltinFunctionProc function;
        int (*get)();
    } cases[] = {{F_DrawSetHAlign, GR_Text_GetHAlign}, {F_DrawSetVAlign, GR_Text_GetVAlign}};
    for (const Case& c : cases) {
        // Pairs of the value passed and the value the getter must report: 0, 1 and 2 are taken as
        // given, while after 3 or -1 the getter reads 0.
        const int values[][2] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}, {-1, 0}};
        for (const auto& v : values) {
            BuiltinCall call(c.function, {Real(v[0])});
            EXPECT_EQ(c.get(), v[1]) << v[0];
        }
    }
}

TEST_F(TextFunctionsTest, UVsOfPageEntriesAndWholeTextures)
{
    // A page entry at (64, 32), 32 x 16, on a 256 x 128 page, trimmed from
    // an image of 40 x 32 at offset (4, 8).
    int page = GR_Texture_Create(256, 128, false, false, GR_TEXTURE_FORMAT_32BIT);
    // Static storage keeps the entry's address valid after the test ends, since the address is
    // handed out as a script value. It is filled by assignment because the page index is known
    // only at run time.
    static TPageEntry entry;
    entry = TPageEntry{64, 32, 32, 16, 4, 8, 32, 16, 40, 32, (int16_t)page};
    int64_t value = TPageEntry_HandOut(&entry);
    // The edges are divided by the page size: 64/256 and 32/128 give 0.25, (64 + 32)/256 and (32 +
    // 16)/128 give 0.375. Then come the trim offsets 4 and 8, and the kept share of the image,
    // 32/40 and 16/32. The 0.8 is a float widened to double, so a double literal would not compare
    // equal.
    EXPECT_EQ(UVs(F_TextureGetUVs, {OfKind(KIND_PTR, value)}),
              (std::vector<double>{0.25, 0.25, 0.375, 0.375, 4, 8, (double)0.8f, 0.5}));
    EXPECT_EQ(UVs(F_TextureGetUVs, {Real(-1)}), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(UVs(F_TextureGetUVs, {Real(page)}), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // A large number the runner never handed out is no page entry.
    double bogus = -1;
    EXPECT_EQ(BuiltinError(F_TextureGetUVs, {Real(123456789)}, &bogus), "Illegal texture supplied.");
    EXPECT_EQ(bogus, 0);

    // The fixture font lies on a whole 48 x 8 page entry: four entries.
    BuiltinCall font(F_FontGetTexture, {Real(0)});
    EXPECT_EQ(font.Kind(), (uint32_t)KIND_PTR);
    std::vector<double> uvs = UVs(F_FontGetUVs, {Real(0)});
    // A font's coordinates stop after the four edges, without the trim values that a texture or
    // sprite adds.
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_EQ(uvs[0], 0);
    EXPECT_GT(uvs[2], 0);
    double missing = -1;
    EXPECT_EQ(BuiltinError(F_FontGetUVs, {Real(4)}, &missing), "trying to get texture from non-existing font");
    EXPECT_EQ(missing, 0);
}

TEST_F(TextFunctionsTest, SpriteAndBackgroundTexturesAndTheirUVs)
{
    // The page entry's texture value, handed out once: the same number each
    // time, and its coordinates through texture_get_uvs.
    BuiltinCall texture(F_SpriteGetTexture, {Real(0), Real(0)});
    ASSERT_EQ(texture.Kind(), (uint32_t)KIND_PTR);
    // Background 0 yields the same value as sprite 0, so both lead to one page entry and handing
    // it out again does not make a new value.
    BuiltinCall again(F_BackgroundGetTexture, {Real(0)});
    EXPECT_EQ(again.result.v64, texture.result.v64);
    // Frame -1 is accepted and gives the same coordinates as frame 0's texture.
    std::vector<double> uvs = UVs(F_SpriteGetUVs, {Real(0), Real(-1)});
    EXPECT_EQ(uvs, UVs(F_TextureGetUVs, {OfKind(KIND_PTR, texture.result.v64)}));
    ASSERT_EQ(uvs.size(), 8u);
    EXPECT_EQ(uvs[0], 0);
    EXPECT_GT(uvs[2], 0);
    // Nothing was trimmed from this image, so the offsets are 0 and the full width and height are
    // kept.
    EXPECT_EQ(std::vector<double>(uvs.begin() + 4, uvs.end()), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(UVs(F_BackgroundGetUVs, {Real(0)}), std::vector<double>(uvs.begin(), uvs.begin() + 4));
    // A background without a page entry is a whole texture.
    EXPECT_EQ(UVs(F_BackgroundGetUVs, {Real(1)}), (std::vector<double>{0, 0, 1, 1}));

    // The kind is written to sprite 0 before the call, even in rows that ask for another index.
    // Results differ by builtin: sprite_get_texture answers -1 for a vector or skeleton sprite,
    // but 0 for a missing one.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<RValue> args;
        int kind;
        const char* message;
        double result;
    } cases[] = {
        {"missing sprite", F_SpriteGetTexture, {Real(5), Real(0)}, SPRITE_BITMAP,
         "Trying to get texture from non-existing sprite.", 0},
        {"vector sprite", F_SpriteGetTexture, {Real(0), Real(0)}, SPRITE_VECTOR,
         "sprite_get_texture: not supported for vector sprites", -1},
        {"skeleton sprite", F_SpriteGetTexture, {Real(0), Real(0)}, SPRITE_SKELETON,
         "sprite_get_texture: not supported for skeleton based sprites", -1},
        {"uvs of a missing sprite", F_SpriteGetUVs, {Real(5), Real(0)}, SPRITE_BITMAP,
         "Trying to get texture from non-existing sprite.", 0},
        {"uvs of a skeleton sprite", F_SpriteGetUVs, {Real(0), Real(0)}, SPRITE_SKELETON,
         "sprite_get_uvs: not supported for vector sprites", 0},
        {"missing background", F_BackgroundGetUVs, {Real(7)}, SPRITE_BITMAP,
         "Trying to get texture from non-existing background.", 0},
        {"missing background's texture", F_BackgroundGetTexture, {Real(-1)}, SPRITE_BITMAP,
         "Trying to get texture from non-existing background.", 0},
    };
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->kind = c.kind;
        // 99 is no expected result, so a call that leaves the result unset fails the comparison.
        double result = 99;
        EXPECT_EQ(BuiltinError(c.function, c.args, &result), c.message);
        EXPECT_EQ(result, c.result);
    }
    // The sprite is altered in place, so it has to become a bitmap again. A failed EXPECT does not
    // leave the test, so this line still runs after a failing row.
    sprite->kind = SPRITE_BITMAP;
}

TEST_F(TextFunctionsTest, TextureQueriesReadTheValueAsAnIndex)
{
    int texture = GR_Texture_Create(100, 60, false, false, GR_TEXTURE_FORMAT_32BIT);
    EXPECT_EQ(BuiltinReal(F_TextureExists, {Real(texture)}), 1);
    EXPECT_EQ(BuiltinReal(F_TextureExists, {Real(texture + 50)}), 0);
    BuiltinCall font(F_FontGetTexture, {Real(0)});
    // The font's texture is a pointer value, not an index, so the query answers 0 although the
    // texture can be used for drawing.
    EXPECT_EQ(BuiltinReal(F_TextureExists, {font.result}), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(GR_Texture_GetTextureSize(texture, &w, &h));
    // The result is the used share of the stored texture, whose size may be larger than the one
    // asked for: stored 128 wide, 100 pixels would give 0.78125. The division is done in float to
    // match the builtin's precision.
    EXPECT_DOUBLE_EQ(BuiltinReal(F_TextureGetWidth, {Real(texture)}), (double)(100.0f / (float)w));
    EXPECT_DOUBLE_EQ(BuiltinReal(F_TextureGetHeight, {Real(texture)}), (double)(60.0f / (float)h));
    // An index without a texture answers 1, the share of a fully used one.
    EXPECT_EQ(BuiltinReal(F_TextureGetWidth, {Real(texture + 50)}), 1);
}

TEST_F(TextFunctionsTest, GlobalScaleTakesPowersOfTwoOnly)
{
    int kept = TextureScaleOption;
    EXPECT_EQ(BuiltinError(F_TextureGlobalScale, {Real(4)}), "");
    EXPECT_EQ(TextureScaleOption, 4);
    // 3 is positive but no power of two, while 0 and -2 are not positive. A refused value must
    // leave the 4 accepted above in place.
    for (double bad : {3.0, 0.0, -2.0}) {
        EXPECT_EQ(BuiltinError(F_TextureGlobalScale, {Real(bad)}),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << bad;
        EXPECT_EQ(TextureScaleOption, 4) << bad;
    }
    // The option is a global, so the value saved at the start is put back for whatever runs next.
    TextureScaleOption = kept;
}

}  // namespace
