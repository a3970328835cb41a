// Every drawing built-in called with extreme arguments: -1, 1e9, NaN and
// -2147483648 in every position, inside a frame with a sprite, a background
// and an instance in the room. The sanitizers stop the program at the first
// fault, so the test passes when every call comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/TempRoots.h"
#include "draw/SpriteWorld.h"
#include "gfx/Surface.h"
#include "GLTestContext.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/VertexBatch.h"
#include "host/BuiltinFamilies.h"
#include "vm/Code_Function.h"

namespace {

// Built-ins of the drawing families by the start of their names.
const char* const PREFIXES[] = {"draw_",   "surface_", "sprite_",  "background_", "font_",    "texture_",
                                "screen_", "d3d_",     "gpu_",     "matrix_",     "part_",    "effect_",
                                "tile_",   "layer_",   "tilemap_", "camera_",     "view_",    "shader_",
                                "skeleton_", "string_width", "string_height", "color_", "colour_", "make_col",
                                "merge_col", "display_", "window_", "action_draw", "action_part", "action_effect"};

// Left out: they end the process or the device, which is not what is swept.
const char* const LEFT_OUT[] = {"display_reset"};

bool Swept(const std::string& name)
{
    for (const char* out : LEFT_OUT) {
        if (name == out) return false;
    }
    for (const char* prefix : PREFIXES) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

class DrawingSweepTest : public drawtest::SpriteWorld {};

TEST_F(DrawingSweepTest, ExtremeArgumentsReachNoFault)
{
    ASSERT_TRUE(GLTest_StartGraphics(64, 64));
    TempRoots roots;
    if (g_BuiltinFunctionCount == 0) InitLCLFunctions();
    CInstance* self = Add(1, 10, 10);
    self->spriteIndex = sprite_;
    std::vector<int> swept;
    for (int i = 0; i < g_BuiltinFunctionCount; i++) {
        if (Swept(g_BuiltinFunctions[i].name)) swept.push_back(i);
    }
    ASSERT_GT(swept.size(), 300u);
    const double values[] = {-1, 1e9, std::nan(""), -2147483648.0};
    for (double value : values) {
        for (int index : swept) {
            const BuiltinFunctionEntry entry = g_BuiltinFunctions[index];
            int count = entry.argumentCount >= 0 ? entry.argumentCount : 8;
            std::vector<RValue> args(count > 0 ? (size_t)count : 1, Real(value));
            RValue result = Real(0);
            Start_Frame();
            // As the interpreter calls: arguments past the count read as undefined.
            const BuiltinArguments saved = g_BuiltinArguments;
            g_BuiltinArguments = BuiltinArguments{args.data(), count, nullptr};
            RunningBuiltin = &g_BuiltinFunctions[index];
            entry.function(&result, self, self, count, args.data());
            RunningBuiltin = nullptr;
            g_BuiltinArguments = saved;
            RValue_Release(&result);
            // What a call left pushed or pending is undone before the next.
            VertexBatch_Flush();
            while (Surface_StackDepth() > 0 && Surface_ResetTarget()) {
            }
            End_Frame(0);
            Error_ResetState();
        }
    }
}

}  // namespace
