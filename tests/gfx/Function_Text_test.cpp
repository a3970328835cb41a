#include "gfx/Function_Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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
    // The screen's rows y0 .. y0 + h over the whole width, with the batch drawn.
    static std::vector<std::string> Rows(int y0, int h)
    {
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + h; y++) rows.push_back(Row(y, 0, WIDTH));
        return rows;
    }

    static std::vector<double> UVs(BuiltinFunctionProc function, std::initializer_list<RValue> args)
    {
        BuiltinCall call(function, args);
        return FirstRowReals(call.result);
    }
};

TEST_F(TextFunctionsTest, DrawTextDrawsTheTextFormOfAnyValue)
{
    // The built-in font has digits; each value draws as its text would.
    GR_Text_SetFont(-1);
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {{Real(3), "3"}, {Real(2.5), "2.50"}, {Real(-1.0 / 3), "-0.33"}, {Str("A#B"), "A#B"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear();
        GR_Text_Draw(c.text, -1, -1, 4, 4);
        std::vector<std::string> expected = Rows(0, 40);
        Clear();
        BuiltinCall call(F_DrawText, {Real(4), Real(4), c.value});
        EXPECT_EQ(Rows(0, 40), expected);
        EXPECT_EQ(call.Real(), 0);
    }
}

TEST_F(TextFunctionsTest, EveryFormReadsItsArgumentsInItsOrder)
{
    // Each form draws "AB#B" with separation 10 (or the line height 8),
    // scale 2 where it has one, white or green corners.
    struct Case {
        const char* name;
        BuiltinFunctionProc function;
        std::vector<RValue> extra;
        int step, xscale;
        char paint;
    } cases[] = {
        {"draw_text", F_DrawText, {}, 8, 1, 'W'},
        {"draw_text_ext", F_DrawTextExt, {Real(10), Real(-1)}, 10, 1, 'W'},
        {"draw_text_transformed", F_DrawTextTransformed, {Real(2), Real(1), Real(0)}, 8, 2, 'W'},
        {"draw_text_ext_transformed", F_DrawTextExtTransformed, {Real(10), Real(-1), Real(2), Real(1), Real(0)}, 10, 2,
         'W'},
        {"draw_text_colour", F_DrawTextColour,
         {Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(1)}, 8, 1, 'G'},
        {"draw_text_transformed_colour", F_DrawTextTransformedColour,
         {Real(2), Real(1), Real(0), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(1)}, 8, 2, 'G'},
        {"draw_text_ext_colour", F_DrawTextExtColour,
         {Real(10), Real(-1), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(1)}, 10, 1, 'G'},
        {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour,
         {Real(10), Real(-1), Real(2), Real(1), Real(0), Real(0xFF00), Real(0xFF00), Real(0xFF00), Real(0xFF00),
          Real(1)},
         10, 2, 'G'},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        std::vector<RValue> args = {Real(10), Real(10), Str("W#W")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(BuiltinError(c.function, args), "");
        std::string line = "." + std::string((size_t)(8 * c.xscale), c.paint) + ".";
        EXPECT_EQ(Row(10, 9, (int)line.size()), line);
        EXPECT_EQ(Row(10 + c.step, 9, (int)line.size()), line);
        EXPECT_EQ(Row(10 + c.step - 1, 9, (int)line.size()), c.step > 8 ? std::string(line.size(), '.') : line);
    }
}

TEST_F(TextFunctionsTest, ALongTextIsDrawnWhole)
{
    // 4999 line breaks before a B: bottom alignment puts the B one line
    // above y, so the text's last character was reached.
    std::string text(4999, '#');
    text += "B";
    GR_Text_SetVAlign(2);
    BuiltinCall draw(F_DrawTextExt, {Real(10), Real(30), Str(text.c_str()), Real(8), Real(-1)});
    EXPECT_EQ(Row(22, 9, 8), ".GGGGGG.");
    EXPECT_EQ(Row(21, 9, 8), "........");
    EXPECT_EQ(BuiltinReal(F_StringHeightExt, {Str(text.c_str()), Real(8), Real(-1)}), 8 * 5000);
}

TEST_F(TextFunctionsTest, MeasuringTakesStringsWithTheCurrentFont)
{
    EXPECT_EQ(BuiltinReal(F_StringWidth, {Str("AB#ABBA")}), 20);
    EXPECT_EQ(BuiltinReal(F_StringHeight, {Str("AB#ABBA")}), 16);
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
    static TPageEntry entry;
    entry = TPageEntry{64, 32, 32, 16, 4, 8, 32, 16, 40, 32, (int16_t)page};
    int64_t value = TPageEntry_HandOut(&entry);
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
    BuiltinCall again(F_BackgroundGetTexture, {Real(0)});
    EXPECT_EQ(again.result.v64, texture.result.v64);
    std::vector<double> uvs = UVs(F_SpriteGetUVs, {Real(0), Real(-1)});
    EXPECT_EQ(uvs, UVs(F_TextureGetUVs, {OfKind(KIND_PTR, texture.result.v64)}));
    ASSERT_EQ(uvs.size(), 8u);
    EXPECT_EQ(uvs[0], 0);
    EXPECT_GT(uvs[2], 0);
    EXPECT_EQ(std::vector<double>(uvs.begin() + 4, uvs.end()), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(UVs(F_BackgroundGetUVs, {Real(0)}), std::vector<double>(uvs.begin(), uvs.begin() + 4));
    // A background without a page entry is a whole texture.
    EXPECT_EQ(UVs(F_BackgroundGetUVs, {Real(1)}), (std::vector<double>{0, 0, 1, 1}));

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
        double result = 99;
        EXPECT_EQ(BuiltinError(c.function, c.args, &result), c.message);
        EXPECT_EQ(result, c.result);
    }
    sprite->kind = SPRITE_BITMAP;
}

TEST_F(TextFunctionsTest, TextureQueriesReadTheValueAsAnIndex)
{
    int texture = GR_Texture_Create(100, 60, false, false, GR_TEXTURE_FORMAT_32BIT);
    EXPECT_EQ(BuiltinReal(F_TextureExists, {Real(texture)}), 1);
    EXPECT_EQ(BuiltinReal(F_TextureExists, {Real(texture + 50)}), 0);
    BuiltinCall font(F_FontGetTexture, {Real(0)});
    EXPECT_EQ(BuiltinReal(F_TextureExists, {font.result}), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(GR_Texture_GetTextureSize(texture, &w, &h));
    EXPECT_DOUBLE_EQ(BuiltinReal(F_TextureGetWidth, {Real(texture)}), (double)(100.0f / (float)w));
    EXPECT_DOUBLE_EQ(BuiltinReal(F_TextureGetHeight, {Real(texture)}), (double)(60.0f / (float)h));
    EXPECT_EQ(BuiltinReal(F_TextureGetWidth, {Real(texture + 50)}), 1);
}

TEST_F(TextFunctionsTest, GlobalScaleTakesPowersOfTwoOnly)
{
    int kept = TextureScaleOption;
    EXPECT_EQ(BuiltinError(F_TextureGlobalScale, {Real(4)}), "");
    EXPECT_EQ(TextureScaleOption, 4);
    for (double bad : {3.0, 0.0, -2.0}) {
        EXPECT_EQ(BuiltinError(F_TextureGlobalScale, {Real(bad)}),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << bad;
        EXPECT_EQ(TextureScaleOption, 4) << bad;
    }
    TextureScaleOption = kept;
}

TEST_F(TextFunctionsTest, AFontAddedAtRunTimeFromAFileDraws)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    Put("sans.ttf", std::vector<uint8_t>(data.begin(), data.end()));
    BuiltinCall add(F_FontAdd, {Str("sans.ttf"), Real(16), Real(0), Real(0), Real(32), Real(127)});
    int font = (int)add.Real();
    ASSERT_EQ(font, 1);
    BuiltinCall set(F_DrawSetFont, {Real(font)});
    int width = (int)BuiltinReal(F_StringWidth, {Str("H")});
    EXPECT_GT(width, 6);
    EXPECT_EQ(BuiltinReal(F_StringWidth, {Str("HH")}), 2 * width);

    // An H: two white stems with a bar between, within the line below y.
    BuiltinCall draw(F_DrawText, {Real(20), Real(10), Str("H")});
    VertexBatch_Flush();
    int lit = 0, left = WIDTH, right = 0, top = HEIGHT, bottom = 0;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            if (GLTest_ScreenPixel(x, y) == BLACK) continue;
            lit++;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_GE(left, 20);
    EXPECT_LT(right, 20 + width);
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 10 + (int)BuiltinReal(F_StringHeight, {Str("H")}));
    // Full coverage somewhere on the row through the bar.
    std::string bar;
    for (int x = left; x <= right; x++) bar += GLTest_ScreenPixel(x, (top + bottom) / 2) == 0xFFFFFFFFu ? 'W' : '.';
    EXPECT_NE(bar.find('W'), std::string::npos) << bar;
}

}  // namespace
