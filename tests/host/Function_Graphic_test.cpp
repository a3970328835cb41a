/*
 * Checks the block of entries that InitGraphicFunctions appends to the global built-in table. The
 * block is read back by position, counted from g_BuiltinFunctionCount just before the call, and by
 * name through Builtin_Find. Positions are compared with a hand-written list of names, then
 * neighbouring entries are compared to show that the color and colour spellings run the same code,
 * and last a set of argument counts is pinned by name. The three tests each register for
 * themselves, so none needs another to have run first. They inspect the table and do not call the
 * registered functions.
 */
#include "host/Function_Graphic.h"

#include <gtest/gtest.h>

#include <string>

#include "core/BuiltinCall.h"
#include "draw/Function_Skeleton_Draw.h"
#include "draw/Function_Text_Draw.h"
#include "gfx/Function_Text.h"
#include "room/Function_Tile.h"
#include "vm/Code_Function.h"
#include "world/Function_Skeleton.h"

namespace {

// The whole family in the order the game file expects.
const char* const FAMILY[] = {
    "display_get_width", "display_get_height", "display_get_colordepth", "display_get_frequency",
    "display_get_orientation", "display_set_size", "display_set_colordepth", "display_set_frequency",
    "display_set_all", "display_test_all", "display_reset", "display_mouse_get_x", "display_mouse_get_y",
    "display_mouse_set", "draw_enable_drawevent", "display_get_windows_vertex_buffer_method",
    "display_get_windows_alternate_sync", "display_set_windows_vertex_buffer_method",
    "display_set_windows_alternate_sync", "display_set_ui_visibility", "window_set_visible", "window_get_visible",
    "window_set_fullscreen", "window_get_fullscreen", "window_set_showborder", "window_get_showborder",
    "window_set_showicons", "window_get_showicons", "window_set_stayontop", "window_get_stayontop",
    "window_set_sizeable", "window_get_sizeable", "window_set_caption", "window_get_caption", "window_set_cursor",
    "window_get_cursor", "window_set_color", "window_set_colour", "window_get_color", "window_get_colour",
    "window_set_min_width", "window_set_max_width", "window_set_min_height", "window_set_max_height",
    "window_set_position", "window_set_size", "window_set_rectangle", "window_center", "window_default",
    "window_get_x", "window_get_y", "window_get_width", "window_get_height", "window_get_visible_rects",
    "window_mouse_get_x", "window_mouse_get_y", "window_mouse_set", "window_view_mouse_get_x",
    "window_view_mouse_get_y", "window_view_mouse_set", "window_views_mouse_get_x", "window_views_mouse_get_y",
    "window_views_mouse_set", "screen_save", "screen_save_part", "draw_getpixel", "draw_getpixel_ext",
    "draw_set_color", "draw_set_colour", "draw_set_alpha", "draw_get_color", "draw_get_colour", "draw_get_alpha",
    "make_color", "make_colour", "make_color_rgb", "make_colour_rgb", "make_color_hsv", "make_colour_hsv",
    "color_get_red", "colour_get_red", "color_get_green", "colour_get_green", "color_get_blue", "colour_get_blue",
    "color_get_hue", "colour_get_hue", "color_get_saturation", "colour_get_saturation", "color_get_value",
    "colour_get_value", "merge_color", "merge_colour", "draw_set_blend_mode", "draw_set_blend_mode_ext",
    "draw_set_color_write_enable", "draw_set_colour_write_enable", "draw_set_alpha_test",
    "draw_set_alpha_test_ref_value", "draw_get_alpha_test", "draw_get_alpha_test_ref_value", "draw_clear",
    "draw_clear_alpha", "draw_point", "draw_line", "draw_line_width", "draw_rectangle", "draw_roundrect",
    "draw_roundrect_ext", "draw_triangle", "draw_circle", "draw_ellipse", "draw_arrow", "draw_button",
    "draw_healthbar", "draw_path", "draw_point_color", "draw_point_colour", "draw_line_color", "draw_line_colour",
    "draw_line_width_color", "draw_line_width_colour", "draw_rectangle_color", "draw_rectangle_colour",
    "draw_roundrect_color", "draw_roundrect_colour", "draw_roundrect_color_ext", "draw_roundrect_colour_ext",
    "draw_triangle_color", "draw_triangle_colour", "draw_circle_color", "draw_circle_colour", "draw_ellipse_color",
    "draw_ellipse_colour", "draw_set_circle_precision", "draw_primitive_begin", "draw_primitive_begin_texture",
    "draw_primitive_end", "draw_vertex", "draw_vertex_color", "draw_vertex_colour", "draw_vertex_texture",
    "draw_vertex_texture_color", "draw_vertex_texture_colour", "sprite_get_uvs", "background_get_uvs",
    "font_get_uvs", "sprite_get_texture", "background_get_texture", "font_get_texture", "texture_exists",
    "texture_set_interpolation", "texture_set_interpolation_ext", "texture_set_blending", "texture_set_repeat",
    "texture_set_repeat_ext", "texture_get_width", "texture_get_height", "texture_preload", "texture_set_priority",
    "texture_global_scale", "texture_get_uvs", "draw_set_font", "draw_set_halign", "draw_set_valign", "string_width",
    "string_height", "string_width_ext", "string_height_ext", "draw_text", "draw_text_ext", "draw_text_transformed",
    "draw_text_ext_transformed", "draw_text_color", "draw_text_colour", "draw_text_transformed_color",
    "draw_text_transformed_colour", "draw_text_ext_color", "draw_text_ext_colour", "draw_text_ext_transformed_color",
    "draw_text_ext_transformed_colour", "draw_self", "draw_sprite", "draw_sprite_ext", "draw_sprite_pos",
    "draw_sprite_stretched", "draw_sprite_stretched_ext", "draw_sprite_part", "draw_sprite_part_ext",
    "draw_sprite_general", "draw_sprite_tiled", "draw_sprite_tiled_ext", "draw_background", "draw_background_ext",
    "draw_background_stretched", "draw_background_stretched_ext", "draw_background_part", "draw_background_part_ext",
    "draw_background_general", "draw_background_tiled", "draw_background_tiled_ext", "shader_enable_corner_id",
    "tile_get_x", "tile_get_y", "tile_get_left", "tile_get_top", "tile_get_width", "tile_get_height",
    "tile_get_depth", "tile_get_visible", "tile_get_xscale", "tile_get_yscale", "tile_get_blend", "tile_get_alpha",
    "tile_get_background", "tile_set_visible", "tile_set_background", "tile_set_region", "tile_set_position",
    "tile_set_depth", "tile_set_scale", "tile_set_blend", "tile_set_alpha", "tile_get_count", "tile_get_id",
    "tile_get_ids", "tile_get_ids_at_depth", "tile_add", "tile_exists", "tile_delete", "tile_layer_hide",
    "tile_layer_show", "tile_layer_delete", "tile_layer_shift", "tile_layer_find", "tile_layer_delete_at",
    "tile_layer_depth", "surface_create", "surface_create_ext", "surface_create_special", "surface_resize",
    "surface_free", "surface_exists", "surface_get_width", "surface_get_height", "surface_get_texture",
    "surface_set_target", "surface_set_target_ext", "surface_reset_target", "draw_surface", "draw_surface_ext",
    "draw_surface_stretched", "draw_surface_stretched_ext", "draw_surface_part", "draw_surface_part_ext",
    "draw_surface_general", "draw_surface_tiled", "draw_surface_tiled_ext", "surface_save", "surface_save_part",
    "surface_getpixel", "surface_getpixel_ext", "surface_copy", "surface_copy_part", "skeleton_animation_set",
    "skeleton_animation_get", "skeleton_animation_mix", "skeleton_animation_set_ext", "skeleton_animation_get_ext",
    "skeleton_animation_get_duration", "skeleton_animation_clear", "skeleton_skin_set", "skeleton_skin_get",
    "skeleton_attachment_set", "skeleton_attachment_get", "skeleton_attachment_create",
    "skeleton_collision_draw_set", "skeleton_bone_data_get", "skeleton_bone_data_set", "skeleton_bone_state_get",
    "skeleton_bone_state_set", "draw_skeleton", "draw_skeleton_time", "draw_skeleton_collision",
    "skeleton_animation_list", "skeleton_skin_list", "skeleton_slot_data", "draw_enable_swf_aa",
    "draw_set_swf_aa_level", "draw_get_swf_aa_level",
};

// Walks the new block and FAMILY in step: entry start + i must carry the name FAMILY[i], so
// display_get_width sits at start and display_get_height at start + 1. A name put in or taken out
// in the middle shifts all that follow it, so a change to the registration needs the same change
// at the same place in FAMILY.
TEST(GraphicFamily, RegistersTheFamilyInItsOrder)
{
    const int count = (int)(sizeof FAMILY / sizeof FAMILY[0]);
    // Guards the list itself: a name dropped from both FAMILY and the registration would still
    // match pair by pair, but not this number. Two names that lose the comma between them would
    // merge into one string and lower the count as well.
    ASSERT_EQ(count, 290);
    // The table may already hold entries from elsewhere, so positions are counted from here and
    // not from zero.
    int start = g_BuiltinFunctionCount;
    InitGraphicFunctions();
    // Fatal on a mismatch, because the loop below indexes the table up to start + count - 1 and
    // must not run past what was registered.
    ASSERT_EQ(g_BuiltinFunctionCount - start, count);
    for (int i = 0; i < count; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[start + i];
        // Compares the characters, not the pointers. The message adds the place in the block,
        // which shows where a shift began.
        EXPECT_STREQ(entry.name, FAMILY[i]) << "entry " << i;
        // Flag 0 holds for this whole block but not for all built-ins: asset_get_type, for one, is
        // registered with 1.
        EXPECT_EQ(entry.flag, 0) << entry.name;
    }
}

// Scans the new block for names that contain colour and compares each with the entry one place
// before it. draw_set_colour must follow draw_set_color and have the same function pointer and
// argument count, so a game may use either spelling. Registering the colour form first, or putting
// another name between the two, fails here even if both names work.
TEST(GraphicFamily, ColourTwinsShareOneFunction)
{
    int start = g_BuiltinFunctionCount;
    InitGraphicFunctions();
    int twins = 0;
    for (int i = start; i < g_BuiltinFunctionCount; i++) {
        std::string name = g_BuiltinFunctions[i].name;
        size_t at = name.find("colour");
        // Names such as display_set_colordepth hold color but not colour; they have no twin and
        // are passed over.
        if (at == std::string::npos) continue;
        // The color name comes just before its colour twin.
        std::string twin = name;
        // Six letters give way to five at the place found: make_colour_rgb, found at 5, becomes
        // make_color_rgb. What follows the word is kept, so suffixes need no handling of their
        // own.
        twin.replace(at, 6, "color");
        // A colour name in first place would have its neighbour outside this block, or before the
        // table itself when start is 0.
        ASSERT_GT(i, start);
        // twin is a std::string, so this compares text and not addresses.
        EXPECT_EQ(g_BuiltinFunctions[i - 1].name, twin);
        EXPECT_EQ(g_BuiltinFunctions[i - 1].function, g_BuiltinFunctions[i].function) << name;
        EXPECT_EQ(g_BuiltinFunctions[i - 1].argumentCount, g_BuiltinFunctions[i].argumentCount) << name;
        twins++;
    }
    // Without a total, the loop would also pass on a block with no colour names at all. It counts
    // pairs, so 60 of the 290 entries belong to one.
    EXPECT_EQ(twins, 30);
    // make_colour_rgb answers to four names.
    BuiltinFunctionProc rgb = Builtin_Find("make_colour_rgb");
    // The loop has already tied each color name to its colour twin. This joins the two pairs
    // make_color and make_color_rgb, which are not twins by name.
    for (const char* name : {"make_color", "make_colour", "make_color_rgb"}) EXPECT_EQ(Builtin_Find(name), rgb) << name;
    // One sample each from sprites, text and tiles, to show that a name leads to the intended
    // function and not just to some entry.
    EXPECT_EQ(Builtin_Find("sprite_get_texture"), F_SpriteGetTexture);
    EXPECT_EQ(Builtin_Find("draw_text"), F_DrawText);
    EXPECT_EQ(Builtin_Find("tile_get_x"), F_TileGetX);
    // One track getter answers to both names.
    EXPECT_EQ(Builtin_Find("skeleton_animation_get"), F_SkeletonAnimationGet);
    // Sharing a function does not mean sharing a count: RegisteredCounts expects 0 arguments for
    // the plain name and 1 for the _ext one, unlike the colour twins, whose counts must agree.
    EXPECT_EQ(Builtin_Find("skeleton_animation_get_ext"), F_SkeletonAnimationGet);
}

// Looks each name up and compares the argument count stored at registration. That number is what
// the table says, which for some rows is not what the function reads, so a row must not be
// corrected from the body of its built-in.
TEST(GraphicFamily, RegisteredCounts)
{
    InitGraphicFunctions();
    struct Case {
        const char* name;
        int count;
    } cases[] = {
        // Registered with fewer arguments than the built-ins read.
        {"display_reset", 1}, {"draw_roundrect_ext", 5}, {"draw_roundrect_color_ext", 7},
        {"draw_roundrect_colour_ext", 7},
        // Arguments that are not read still count.
        {"surface_create_ext", 3}, {"window_view_mouse_set", 3}, {"window_get_visible_rects", 4},
        {"draw_healthbar", 11}, {"draw_sprite_general", 16}, {"draw_surface_general", 15},
        {"draw_self", 0}, {"screen_save_part", 5}, {"surface_copy_part", 8}, {"draw_get_swf_aa_level", 0},
        {"background_get_uvs", 2}, {"font_get_uvs", 2}, {"sprite_get_texture", 2}, {"tile_add", 8},
        {"tile_set_region", 5}, {"tile_get_count", 0}, {"tile_layer_shift", 3},
        // The skeleton forms registered otherwise than they read.
        {"skeleton_skin_set", 2}, {"skeleton_skin_get", 2}, {"skeleton_attachment_get", 2},
        {"skeleton_attachment_create", 1},
        {"skeleton_animation_get", 0}, {"skeleton_animation_get_ext", 1}, {"skeleton_animation_mix", 3},
        {"draw_skeleton", 11}, {"draw_skeleton_time", 11}, {"draw_skeleton_collision", 9},
        {"skeleton_slot_data", 2},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a lookup that writes no count fails instead of passing on a value
        // left from the row before.
        int count = -1;
        // The count comes back through the second argument; the function that is returned is not
        // needed here.
        Builtin_Find(c.name, &count);
        EXPECT_EQ(count, c.count) << c.name;
    }
}

}  // namespace
