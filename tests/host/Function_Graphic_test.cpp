#include "host/Function_Graphic.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/BuiltinCall.h"
#include "gfx/Function_Text.h"
#include "room/Function_Tile.h"
#include "vm/Code_Function.h"

namespace {

TEST(GraphicFunctions, TheTextTextureAndTileBuiltinsAreRegisteredInTheirOrder)
{
    int first = g_BuiltinFunctionCount;
    InitGraphicFunctions();
    const RegisteredEntry expected[] = {
        {"sprite_get_uvs", 2, 0},
        {"background_get_uvs", 2, 0},
        {"font_get_uvs", 2, 0},
        {"sprite_get_texture", 2, 0},
        {"background_get_texture", 1, 0},
        {"font_get_texture", 1, 0},
        {"texture_exists", 1, 0},
        {"texture_set_interpolation", 1, 0},
        {"texture_set_interpolation_ext", 2, 0},
        {"texture_set_blending", 1, 0},
        {"texture_set_repeat", 1, 0},
        {"texture_set_repeat_ext", 2, 0},
        {"texture_get_width", 1, 0},
        {"texture_get_height", 1, 0},
        {"texture_preload", 1, 0},
        {"texture_set_priority", 2, 0},
        {"texture_global_scale", 1, 0},
        {"texture_get_uvs", 1, 0},
        {"draw_set_font", 1, 0},
        {"draw_set_halign", 1, 0},
        {"draw_set_valign", 1, 0},
        {"string_width", 1, 0},
        {"string_height", 1, 0},
        {"string_width_ext", 3, 0},
        {"string_height_ext", 3, 0},
        {"draw_text", 3, 0},
        {"draw_text_ext", 5, 0},
        {"draw_text_transformed", 6, 0},
        {"draw_text_ext_transformed", 8, 0},
        {"draw_text_color", 8, 0},
        {"draw_text_colour", 8, 0},
        {"draw_text_transformed_color", 11, 0},
        {"draw_text_transformed_colour", 11, 0},
        {"draw_text_ext_color", 10, 0},
        {"draw_text_ext_colour", 10, 0},
        {"draw_text_ext_transformed_color", 13, 0},
        {"draw_text_ext_transformed_colour", 13, 0},
        {"tile_get_x", 1, 0},
        {"tile_get_y", 1, 0},
        {"tile_get_left", 1, 0},
        {"tile_get_top", 1, 0},
        {"tile_get_width", 1, 0},
        {"tile_get_height", 1, 0},
        {"tile_get_depth", 1, 0},
        {"tile_get_visible", 1, 0},
        {"tile_get_xscale", 1, 0},
        {"tile_get_yscale", 1, 0},
        {"tile_get_blend", 1, 0},
        {"tile_get_alpha", 1, 0},
        {"tile_get_background", 1, 0},
        {"tile_set_visible", 2, 0},
        {"tile_set_background", 2, 0},
        {"tile_set_region", 5, 0},
        {"tile_set_position", 3, 0},
        {"tile_set_depth", 2, 0},
        {"tile_set_scale", 3, 0},
        {"tile_set_blend", 2, 0},
        {"tile_set_alpha", 2, 0},
        {"tile_get_count", 0, 0},
        {"tile_get_id", 1, 0},
        {"tile_get_ids", 0, 0},
        {"tile_get_ids_at_depth", 1, 0},
        {"tile_add", 8, 0},
        {"tile_exists", 1, 0},
        {"tile_delete", 1, 0},
        {"tile_layer_hide", 1, 0},
        {"tile_layer_show", 1, 0},
        {"tile_layer_delete", 1, 0},
        {"tile_layer_shift", 3, 0},
        {"tile_layer_find", 3, 0},
        {"tile_layer_delete_at", 3, 0},
        {"tile_layer_depth", 2, 0},
    };
    const int count = (int)(sizeof expected / sizeof expected[0]);
    ExpectRegistered(first, expected, count);
    // Each color name calls the colour name's function.
    for (int i = first; i < first + count; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[i];
        const char* colour = strstr(entry.name, "colour");
        if (colour == nullptr) continue;
        const BuiltinFunctionEntry& twin = g_BuiltinFunctions[i - 1];
        EXPECT_EQ(std::string(twin.name), std::string(entry.name).replace((size_t)(colour - entry.name), 6, "color"));
        EXPECT_EQ(twin.function, entry.function) << entry.name;
    }
    EXPECT_EQ(g_BuiltinFunctions[first + 3].function, F_SpriteGetTexture);
    EXPECT_EQ(g_BuiltinFunctions[first + 25].function, F_DrawText);
    EXPECT_EQ(g_BuiltinFunctions[first + 37].function, F_TileGetX);
}

}  // namespace
