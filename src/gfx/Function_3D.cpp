// The 3D family's registration: see the header.
#include "gfx/Function_3D.h"

#include "core/Builtin.h"
#include "core/RValue.h"
#include "gfx/Function_D3D.h"
#include "gfx/Function_GPU.h"
#include "gfx/Function_Light.h"
#include "gfx/Function_Matrix.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GPUState.h"
#include "gpu/VertexBatch.h"

namespace {

// Registers the built-in functions of the 3D family and holds the bodies of three small ones, for
// alpha blending and for flushing. Each table row gives a script name, the function behind it and
// its argument count, and several names may share one function: the color and colour spellings do,
// and the d3d_light names in LEGACY run the same light functions as their draw_light counterparts
// in NEWER. Init3DFunctions picks the tables by layout and passes them through Register to
// Code_Function_AddTable. The three bodies act on the shared render state, vertex batch and
// textures and keep no data of their own.
void F_DrawEnableAlphaBlend(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The argument goes to the render state as the integer read from it, not reduced to 0 or 1: a
    // script passing 0 sets 0, one passing 1 sets 1. The result is not written, unlike in the two
    // flush functions below, which answer 0.
    GR_SetRenderState(GR_States(), RS_BLENDENABLE, TNGetInt32(args, 0));
}

// Empties the vertex batch and leaves the textures alone. It sits in COMMON, so games of both
// layouts can call it, and it reads no arguments.
void F_DrawFlush(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Drawing gathers in one shared batch, so this sends out what was queued before the call ahead
    // of whatever the script does next.
    VertexBatch_Flush();
    // The result is a plain 0 whether or not anything was waiting in the batch, so a script can't
    // learn from it how much was drawn.
    RValue_SetReal(result, 0);
}

// Does the work of F_DrawFlush and then flushes the textures too. As with that function, the
// answer is 0 in every case.
void F_DrawTextureFlush(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The batch must go out first: vertices still queued may use a texture that the next call
    // flushes. With the two calls swapped, that drawing could reach the GPU after its texture was
    // dropped.
    VertexBatch_Flush();
    GR_Texture_FlushAll();
    RValue_SetReal(result, 0);
}

// Older games.
const BuiltinTableEntry LEGACY[] = {
    {"d3d_start", F_D3DStart, 0},
    {"d3d_end", F_D3DEnd, 0},
    {"d3d_set_perspective", F_D3DSetPerspective, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1},
    {"d3d_set_shading", F_D3DSetShading, 1},
    {"d3d_set_fog", F_D3DSetFog, 4},
    {"d3d_set_culling", F_D3DSetCulling, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0},
    {"d3d_vertex", F_D3DVertex, 3},
    {"d3d_vertex_color", F_D3DVertexColour, 5},
    {"d3d_vertex_colour", F_D3DVertexColour, 5},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10},
    {"d3d_draw_block", F_D3DDrawBlock, 9},
    {"d3d_draw_cylinder", F_D3DDrawCylinder, 11},
    {"d3d_draw_cone", F_D3DDrawCone, 11},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10},
    {"d3d_draw_wall", F_D3DDrawWall, 9},
    {"d3d_draw_floor", F_D3DDrawFloor, 9},
    {"d3d_set_projection", F_D3DSetProjection, 9},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3},
    {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3},
    {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1},
    {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1},
    {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4},
    {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3},
    {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3},
    {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1},
    {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1},
    {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0},
    {"d3d_transform_stack_push", F_D3DTransformStackPush, 0},
    {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0},
    {"d3d_transform_stack_top", F_D3DTransformStackTop, 0},
    {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3},
    {"d3d_model_create", F_D3DModelCreate, 0},
    {"d3d_model_destroy", F_D3DModelDestroy, 1},
    {"d3d_model_clear", F_D3DModelClear, 1},
    {"d3d_model_load", F_D3DModelLoad, 2},
    {"d3d_model_save", F_D3DModelSave, 2},
    {"d3d_model_draw", F_D3DModelDraw, 5},
    {"d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_D3DModelVertex, 4},
    {"d3d_model_vertex_color", F_D3DModelVertexColour, 6},
    {"d3d_model_vertex_colour", F_D3DModelVertexColour, 6},
    {"d3d_model_vertex_texture", F_D3DModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8},
    {"d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_D3DModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_colour", F_D3DModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11},
    {"d3d_model_block", F_D3DModelBlock, 9},
    {"d3d_model_cylinder", F_D3DModelCylinder, 11},
    {"d3d_model_cone", F_D3DModelCone, 11},
    {"d3d_model_ellipsoid", F_D3DModelEllipsoid, 10},
    {"d3d_model_wall", F_D3DModelWall, 9},
    {"d3d_model_floor", F_D3DModelFloor, 9},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5},
    {"d3d_light_define_point", F_LightDefinePoint, 6},
    {"d3d_light_enable", F_LightEnable, 2},
    {"d3d_set_lighting", F_SetLighting, 1},
    {"Tarn_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
};

// The set registered for both layouts. The matrix functions here take or return whole matrices,
// while the matrix_stack names are in NEWER and the d3d_transform_stack names in LEGACY, so a
// script sees one family of stack functions or the other, not both. The last two rows are the
// flush functions defined above. A row added here reaches every game, so its name should not also
// stand in LEGACY or NEWER.
const BuiltinTableEntry COMMON[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFOV, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// Newer games.
const BuiltinTableEntry NEWER[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
    {"gpu_set_blendenable", F_GPUSetBlendEnable, 1},
    {"gpu_set_ztestenable", F_GPUSetZTestEnable, 1},
    {"gpu_set_zfunc", F_GPUSetZFunc, 1},
    {"gpu_set_zwriteenable", F_GPUSetZWriteEnable, 1},
    {"gpu_set_fog", F_GPUSetFog, 4},
    {"gpu_set_cullmode", F_GPUSetCullMode, 1},
    {"gpu_set_blendmode", F_GPUSetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_GPUSetBlendModeExt, 2},
    {"gpu_set_blendmode_ext_sepalpha", F_GPUSetBlendModeExtSepAlpha, 4},
    {"gpu_set_colorwriteenable", F_GPUSetColourWriteEnable, 4},
    {"gpu_set_alphatestenable", F_GPUSetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_GPUSetAlphaTestRef, 1},
    {"gpu_set_alphatestfunc", F_GPUSetAlphaTestFunc, 1},
    {"gpu_set_texfilter", F_GPUSetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_GPUSetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_GPUSetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_GPUSetTexRepeatExt, 2},
    {"gpu_get_blendenable", F_GPUGetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GPUGetZTestEnable, 0},
    {"gpu_get_zfunc", F_GPUGetZFunc, 0},
    {"gpu_get_zwriteenable", F_GPUGetZWriteEnable, 0},
    {"gpu_get_fog", F_GPUGetFog, 0},
    {"gpu_get_cullmode", F_GPUGetCullMode, 0},
    {"gpu_get_blendmode", F_GPUGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GPUGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GPUGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GPUGetBlendModeSrc, 0},
    {"gpu_get_blendmode_dest", F_GPUGetBlendModeDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GPUGetBlendModeSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GPUGetBlendModeDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GPUGetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GPUGetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GPUGetAlphaTestRef, 0},
    {"gpu_get_alphatestfunc", F_GPUGetAlphaTestFunc, 0},
    {"gpu_get_texfilter", F_GPUGetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GPUGetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GPUGetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GPUGetTexRepeatExt, 1},
    {"gpu_push_state", F_GPUPushState, 0},
    {"gpu_pop_state", F_GPUPopState, 0},
    {"gpu_get_state", F_GPUGetState, 0},
    {"gpu_set_state", F_GPUSetState, 1},
    {"draw_light_define_ambient", F_LightDefineAmbient, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5},
    {"draw_light_define_point", F_LightDefinePoint, 6},
    {"draw_light_enable", F_LightEnable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
    {"draw_light_get_ambient", F_LightGetAmbient, 0},
    {"draw_light_get", F_LightGet, 1},
    {"draw_get_lighting", F_GetLighting, 0},
};

// Takes the table by reference to an array, so the compiler deduces N from the declaration: COMMON
// has 14 rows, so N is 14 there. Adding a row needs no count changed by hand. A plain pointer to
// entries would not compile here, which keeps a wrong length from slipping in.
template <int N>
void Register(const BuiltinTableEntry (&entries)[N])
{
    // The last argument is 0 for all three tables of this family; the camera family passes 1 in
    // the same place.
    Code_Function_AddTable(entries, N, 0);
}

}  // namespace

// Runs one of two sequences. With newerLayout false it registers LEGACY, then COMMON. With
// newerLayout true it registers COMMON, then NEWER, and then sets up the matrix stack. COMMON thus
// comes second for older games and first for newer ones, and that order has to survive any change
// to the tests below.
void Init3DFunctions(bool newerLayout)
{
    // The legacy set goes in ahead of the common one, which is why this test stands apart from the
    // one after COMMON instead of being joined with it.
    if (!newerLayout) Register(LEGACY);
    Register(COMMON);
    // Older games are finished here: they get neither the NEWER names nor the stack base.
    if (!newerLayout) return;
    Register(NEWER);
    // Only the newer layout has the matrix_stack built-ins, so only it needs the base matrix. This
    // puts it in place during registration, before a script can call matrix_stack_top or
    // matrix_stack_pop.
    MatrixStack_SetBase();
}
