/*
 * Checks which built-in functions for matrices, render state, lights and 3D drawing are registered
 * for each of two layouts. Init3DFunctions appends its entries to the global function table, and
 * the flag it takes picks the older or the newer layout. The table grows with each call, so a test
 * notes the count beforehand and looks from there on. Names meant to be aliases are compared by
 * function pointer, and one function is called to see the matrix state that registration leaves
 * behind.
 */
#include "gfx/Function_3D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/Function_Matrix.h"
#include "vm/Code_Function.h"

namespace {

// Names that both layouts have, each with its argument count. They come after the older layout's
// own names but before the newer layout's own, so they form a separate list.
const RegisteredEntry COMMON[] = {
    {"matrix_get", 1, 0},
    {"matrix_set", 2, 0},
    {"matrix_build_identity", 0, 0},
    {"matrix_build", 9, 0},
    {"matrix_build_lookat", 9, 0},
    {"matrix_build_projection_ortho", 4, 0},
    {"matrix_build_projection_perspective", 4, 0},
    {"matrix_build_projection_perspective_fov", 4, 0},
    {"matrix_multiply", 2, 0},
    {"matrix_transform_vertex", 4, 0},
    {"frustum_build", 0, 0},
    {"frustum_test_sphere", 4, 0},
    {"draw_texture_flush", 0, 0},
    {"draw_flush", 0, 0},
};

// Names of the newer layout alone. Their order is part of the check. Most getters take no
// argument, but gpu_get_texfilter_ext and gpu_get_texrepeat_ext take one where their setters take
// two, and draw_light_get takes one as well.
const RegisteredEntry NEWER[] = {
    {"matrix_stack_push", 0, 0},
    {"matrix_stack_pop", 0, 0},
    {"matrix_stack_set", 1, 0},
    {"matrix_stack_clear", 0, 0},
    {"matrix_stack_top", 0, 0},
    {"matrix_stack_is_empty", 0, 0},
    {"gpu_set_blendenable", 1, 0},
    {"gpu_set_ztestenable", 1, 0},
    {"gpu_set_zfunc", 1, 0},
    {"gpu_set_zwriteenable", 1, 0},
    {"gpu_set_fog", 4, 0},
    {"gpu_set_cullmode", 1, 0},
    {"gpu_set_blendmode", 1, 0},
    {"gpu_set_blendmode_ext", 2, 0},
    {"gpu_set_blendmode_ext_sepalpha", 4, 0},
    {"gpu_set_colorwriteenable", 4, 0},
    {"gpu_set_alphatestenable", 1, 0},
    {"gpu_set_alphatestref", 1, 0},
    {"gpu_set_alphatestfunc", 1, 0},
    {"gpu_set_texfilter", 1, 0},
    {"gpu_set_texfilter_ext", 2, 0},
    {"gpu_set_texrepeat", 1, 0},
    {"gpu_set_texrepeat_ext", 2, 0},
    {"gpu_get_blendenable", 0, 0},
    {"gpu_get_ztestenable", 0, 0},
    {"gpu_get_zfunc", 0, 0},
    {"gpu_get_zwriteenable", 0, 0},
    {"gpu_get_fog", 0, 0},
    {"gpu_get_cullmode", 0, 0},
    {"gpu_get_blendmode", 0, 0},
    {"gpu_get_blendmode_ext", 0, 0},
    {"gpu_get_blendmode_ext_sepalpha", 0, 0},
    {"gpu_get_blendmode_src", 0, 0},
    {"gpu_get_blendmode_dest", 0, 0},
    {"gpu_get_blendmode_srcalpha", 0, 0},
    {"gpu_get_blendmode_destalpha", 0, 0},
    {"gpu_get_colorwriteenable", 0, 0},
    {"gpu_get_alphatestenable", 0, 0},
    {"gpu_get_alphatestref", 0, 0},
    {"gpu_get_alphatestfunc", 0, 0},
    {"gpu_get_texfilter", 0, 0},
    {"gpu_get_texfilter_ext", 1, 0},
    {"gpu_get_texrepeat", 0, 0},
    {"gpu_get_texrepeat_ext", 1, 0},
    {"gpu_push_state", 0, 0},
    {"gpu_pop_state", 0, 0},
    {"gpu_get_state", 0, 0},
    {"gpu_set_state", 1, 0},
    {"draw_light_define_ambient", 1, 0},
    {"draw_light_define_direction", 5, 0},
    {"draw_light_define_point", 6, 0},
    {"draw_light_enable", 2, 0},
    {"draw_set_lighting", 1, 0},
    {"draw_light_get_ambient", 0, 0},
    {"draw_light_get", 1, 0},
    {"draw_get_lighting", 0, 0},
};

// Names of the older layout alone. The vertex counts add up by part: 3 for the position, 3 more
// for a normal, 2 for texture coordinates and 2 for colour, so d3d_vertex_normal_texture_color has
// 10. The d3d_model_vertex forms take one more, 11 in that case.
const RegisteredEntry LEGACY[] = {
    {"d3d_start", 0, 0},
    {"d3d_end", 0, 0},
    {"d3d_set_perspective", 1, 0},
    {"d3d_set_hidden", 1, 0},
    {"d3d_set_depth", 1, 0},
    {"d3d_set_shading", 1, 0},
    {"d3d_set_fog", 4, 0},
    {"d3d_set_culling", 1, 0},
    {"d3d_set_zwriteenable", 1, 0},
    {"d3d_primitive_begin", 1, 0},
    {"d3d_primitive_begin_texture", 2, 0},
    {"d3d_primitive_end", 0, 0},
    {"d3d_vertex", 3, 0},
    {"d3d_vertex_color", 5, 0},
    {"d3d_vertex_colour", 5, 0},
    {"d3d_vertex_texture", 5, 0},
    {"d3d_vertex_texture_color", 7, 0},
    {"d3d_vertex_texture_colour", 7, 0},
    {"d3d_vertex_normal", 6, 0},
    {"d3d_vertex_normal_color", 8, 0},
    {"d3d_vertex_normal_colour", 8, 0},
    {"d3d_vertex_normal_texture", 8, 0},
    {"d3d_vertex_normal_texture_color", 10, 0},
    {"d3d_vertex_normal_texture_colour", 10, 0},
    {"d3d_draw_block", 9, 0},
    {"d3d_draw_cylinder", 11, 0},
    {"d3d_draw_cone", 11, 0},
    {"d3d_draw_ellipsoid", 10, 0},
    {"d3d_draw_wall", 9, 0},
    {"d3d_draw_floor", 9, 0},
    {"d3d_set_projection", 9, 0},
    {"d3d_set_projection_ext", 13, 0},
    {"d3d_set_projection_ortho", 5, 0},
    {"d3d_set_projection_perspective", 5, 0},
    {"d3d_transform_set_identity", 0, 0},
    {"d3d_transform_set_translation", 3, 0},
    {"d3d_transform_set_scaling", 3, 0},
    {"d3d_transform_set_rotation_x", 1, 0},
    {"d3d_transform_set_rotation_y", 1, 0},
    {"d3d_transform_set_rotation_z", 1, 0},
    {"d3d_transform_set_rotation_axis", 4, 0},
    {"d3d_transform_add_translation", 3, 0},
    {"d3d_transform_add_scaling", 3, 0},
    {"d3d_transform_add_rotation_x", 1, 0},
    {"d3d_transform_add_rotation_y", 1, 0},
    {"d3d_transform_add_rotation_z", 1, 0},
    {"d3d_transform_add_rotation_axis", 4, 0},
    {"d3d_transform_stack_clear", 0, 0},
    {"d3d_transform_stack_empty", 0, 0},
    {"d3d_transform_stack_push", 0, 0},
    {"d3d_transform_stack_pop", 0, 0},
    {"d3d_transform_stack_top", 0, 0},
    {"d3d_transform_stack_discard", 0, 0},
    {"d3d_transform_vertex", 3, 0},
    {"d3d_model_create", 0, 0},
    {"d3d_model_destroy", 1, 0},
    {"d3d_model_clear", 1, 0},
    {"d3d_model_load", 2, 0},
    {"d3d_model_save", 2, 0},
    {"d3d_model_draw", 5, 0},
    {"d3d_model_primitive_begin", 2, 0},
    {"d3d_model_primitive_end", 1, 0},
    {"d3d_model_vertex", 4, 0},
    {"d3d_model_vertex_color", 6, 0},
    {"d3d_model_vertex_colour", 6, 0},
    {"d3d_model_vertex_texture", 6, 0},
    {"d3d_model_vertex_texture_color", 8, 0},
    {"d3d_model_vertex_texture_colour", 8, 0},
    {"d3d_model_vertex_normal", 7, 0},
    {"d3d_model_vertex_normal_color", 9, 0},
    {"d3d_model_vertex_normal_colour", 9, 0},
    {"d3d_model_vertex_normal_texture", 9, 0},
    {"d3d_model_vertex_normal_texture_color", 11, 0},
    {"d3d_model_vertex_normal_texture_colour", 11, 0},
    {"d3d_model_block", 9, 0},
    {"d3d_model_cylinder", 11, 0},
    {"d3d_model_cone", 11, 0},
    {"d3d_model_ellipsoid", 10, 0},
    {"d3d_model_wall", 9, 0},
    {"d3d_model_floor", 9, 0},
    {"d3d_light_define_ambient", 1, 0},
    {"d3d_light_define_direction", 5, 0},
    {"d3d_light_define_point", 6, 0},
    {"d3d_light_enable", 2, 0},
    {"d3d_set_lighting", 1, 0},
    {"Tarn_EnableAlphaBlend", 1, 0},
    {"draw_enable_alphablend", 1, 0},
};

// The array is taken by reference so that N is deduced from it, and a list can grow without a
// separate length to keep in step.
template <int N>
std::vector<RegisteredEntry> Set(const RegisteredEntry (&entries)[N])
{
    return std::vector<RegisteredEntry>(entries, entries + N);
}

// The index has to be that of a registered entry; IndexOf gives -1 for a name it does not find.
BuiltinFunctionProc FunctionAt(int index) { return g_BuiltinFunctions[index].function; }

// Searches from first to the current end of the table. Starting at 0 could find an entry of an
// earlier registration, since both layouts register the common names and the tests share one
// table. Returns -1 if the name is absent from there on.
int IndexOf(int first, const char* name)
{
    for (int i = first; i < g_BuiltinFunctionCount; i++) {
        if (std::string(g_BuiltinFunctions[i].name) == name) return i;
    }
    return -1;
}

TEST(Function3DTest, EachLayoutGetsItsSetsInOrder)
{
    // The two expected lists are joined in registration order: LEGACY then COMMON for the older
    // layout, 87 + 14 = 101, and COMMON then NEWER for the newer one, 14 + 56 = 70.
    std::vector<RegisteredEntry> older = Set(LEGACY), newer = Set(COMMON);
    older.insert(older.end(), std::begin(COMMON), std::end(COMMON));
    newer.insert(newer.end(), std::begin(NEWER), std::end(NEWER));
    ASSERT_EQ(older.size(), 101u);
    ASSERT_EQ(newer.size(), 70u);

    // The count before the call is the index of the first entry the call appends.
    int first = g_BuiltinFunctionCount;
    Init3DFunctions(false);
    ExpectRegistered(first, older.data(), (int)older.size());
    EXPECT_EQ(IndexOf(first, "gpu_set_blendenable"), -1);
    EXPECT_EQ(IndexOf(first, "matrix_stack_push"), -1);
    EXPECT_EQ(FunctionAt(IndexOf(first, "Tarn_EnableAlphaBlend")), FunctionAt(IndexOf(first, "draw_enable_alphablend")));
    // Every name with color is the colour one's function.
    for (const RegisteredEntry& entry : LEGACY) {
        std::string name = entry.name;
        // "_color" does not match inside "_colour", where a 'u' follows the second 'o', so the
        // names already spelt that way are skipped. The 6 below is the length of "_color":
        // d3d_vertex_color becomes d3d_vertex_colour.
        size_t at = name.find("_color");
        if (at == std::string::npos) continue;
        std::string colour = name.substr(0, at) + "_colour" + name.substr(at + 6);
        EXPECT_EQ(FunctionAt(IndexOf(first, name.c_str())), FunctionAt(IndexOf(first, colour.c_str()))) << name;
    }

    // Moved past the older entries, so that the last check sees the newer layout alone.
    first = g_BuiltinFunctionCount;
    Init3DFunctions(true);
    ExpectRegistered(first, newer.data(), (int)newer.size());
    EXPECT_EQ(IndexOf(first, "d3d_light_enable"), -1);
}

// The light setters are one set of functions under both names.
TEST(Function3DTest, LightNamesShareTheirFunctions)
{
    int older = g_BuiltinFunctionCount;
    Init3DFunctions(false);
    // Has to be read between the two calls: it marks where the older layout's entries end and the
    // newer ones begin.
    int newer = g_BuiltinFunctionCount;
    Init3DFunctions(true);
    // The left name is looked up from the older start and the right one from the newer start, as
    // each exists in one layout alone.
    const char* pairs[][2] = {{"d3d_light_define_ambient", "draw_light_define_ambient"},
                              {"d3d_light_define_direction", "draw_light_define_direction"},
                              {"d3d_light_define_point", "draw_light_define_point"},
                              {"d3d_light_enable", "draw_light_enable"},
                              {"d3d_set_lighting", "draw_set_lighting"}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(FunctionAt(IndexOf(older, pair[0])), FunctionAt(IndexOf(newer, pair[1]))) << pair[1];
    }
}

TEST(Function3DTest, TheNewerSetGivesTheStackAnIdentityBase)
{
    // The matrix state is global, so it is reset before registering, and any matrix found later
    // was put there by Init3DFunctions. The reset at the end keeps that matrix from other tests.
    g_GfxMatrices = MatrixBuiltinState{};
    int first = g_BuiltinFunctionCount;
    Init3DFunctions(true);
    // Calls the function through its table entry with no arguments; its return value is left in
    // top.result.
    BuiltinCall top(FunctionAt(IndexOf(first, "matrix_stack_top")), {});
    // Both checks below stop the test on failure, because the code after them reads the array and
    // its 16 elements directly.
    ASSERT_EQ(RValue_Kind(&top.result), KIND_ARRAY);
    const ArrayRow& row = top.result.pRefArray->rows[0];
    ASSERT_EQ(row.length, 16);
    // The 4 x 4 matrix comes back as one row of 16 values. Its diagonal lies at 0, 5, 10 and 15,
    // the multiples of 5, which hold 1 while the other twelve hold 0.
    for (int i = 0; i < 16; i++) EXPECT_EQ(row.elements[i].val, i % 5 == 0 ? 1 : 0) << i;
    g_GfxMatrices = MatrixBuiltinState{};
}

}  // namespace
