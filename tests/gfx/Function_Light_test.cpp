/*
 * Checks the script built-ins for lights by calling each through BuiltinCall and reading what it
 * left behind. Values are looked at in the global script light state, in the copy the GPU back end
 * holds, and in what the matching getters return. Both stores are global, so the fixture resets
 * the runner around each test. Refused calls are checked by their error text and by the state
 * staying the same.
 */
#include "gfx/Function_Light.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "gfx/Shader.h"
#include "gpu/BuiltinShaders.h"
#include "host/Runner_Reset.h"

namespace {

// Copies the four floats into a vector, so one EXPECT_EQ compares and prints them together. The
// comparison is exact, but -0.0f equals 0.0f, so the sign of a zero is not tested.
std::vector<float> Four(const float* v) { return std::vector<float>(v, v + 4); }

class LightBuiltinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        BuiltinShaders_Reset();  // no programs: the lights reach no shader
    }
    void TearDown() override { Runner_ResetAll(); }
    static void Run(BuiltinFunctionProc function, std::initializer_list<RValue> args) { BuiltinCall call(function, args); }
    ErrorCapture errors_;
};

TEST_F(LightBuiltinTest, DirectionsAreStoredAsTheUnitVectorNegated)
{
    // The vector (0, 0, 2) has length 2, so it becomes (0, 0, 1) and is stored as (0, 0, -1) with
    // a fourth component of 1. Red is the low byte of a colour, so 255 gives {1, 0, 0, 1}.
    Run(F_LightDefineDirection, {Real(0), Real(0), Real(0), Real(2), Real(255)});
    EXPECT_EQ(Four(g_GfxLights.direction[0]), (std::vector<float>{-0.0f, -0.0f, -1, 1}));
    EXPECT_EQ(Four(g_GfxLights.colour[0]), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Four(g_GfxLights.position[0]), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(g_GfxLights.kind[0], 0u);
    // The back end gets the unit direction and an opaque colour.
    EXPECT_EQ(g_GPUShaders.lights.kind[0], 0);
    EXPECT_FLOAT_EQ(g_GPUShaders.lights.colour[0][0], 1.0f);
    EXPECT_FLOAT_EQ(g_GPUShaders.lights.colour[0][3], 1.0f);
    // A zero vector stays zero rather than becoming 0 / 0.
    Run(F_LightDefineDirection, {Real(1), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(Four(g_GfxLights.direction[1]), (std::vector<float>{0, 0, 0, 1}));

    Run(F_LightDefinePoint, {Real(2), Real(10), Real(20), Real(30), Real(100), Real(0x00FF00)});
    Run(F_LightEnable, {Real(2), Real(1)});
    BuiltinCall point(F_LightGet, {Real(2)});
    // The colour went in as 0x00FF00 and comes back with its alpha byte set to FF.
    EXPECT_EQ(FirstRowReals(point.result), (std::vector<double>{1, 1, 10, 20, 30, 100, (double)0xFF00FF00u}));
    BuiltinCall direction(F_LightGet, {Real(0)});
    EXPECT_EQ(FirstRowReals(direction.result), (std::vector<double>{0, 0, -0.0, -0.0, -1, 1, (double)0xFF0000FFu}));
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_F(LightBuiltinTest, AmbientAndLightingReadBack)
{
    BuiltinCall initial(F_LightGetAmbient, {});
    // 4294967295 is 0xFFFFFFFF: opaque white before a script sets the ambient.
    EXPECT_EQ(initial.Real(), 4294967295.0);
    Run(F_LightDefineAmbient, {Real(0x102030)});
    BuiltinCall ambient(F_LightGetAmbient, {});
    EXPECT_EQ(ambient.Real(), (double)0x102030);
    BuiltinCall off(F_GetLighting, {});
    EXPECT_EQ(off.Real(), 0);
    Run(F_SetLighting, {Real(1)});
    BuiltinCall on(F_GetLighting, {});
    EXPECT_EQ(on.Real(), 1);
}

TEST_F(LightBuiltinTest, IndicesOutsideTheEightAreRefused)
{
    // Index 7 is the last one accepted. Filling it first gives the snapshot non-zero bytes next to
    // the end of the arrays.
    Run(F_LightDefinePoint, {Real(7), Real(1), Real(2), Real(3), Real(4), Real(0xFFFFFF)});
    ScriptLightStateRecord before = g_GfxLights;
    const struct {
        BuiltinFunctionProc function;
        std::vector<RValue> args;
    } cases[] = {{F_LightDefinePoint, {Real(8), Real(0), Real(0), Real(0), Real(0), Real(0)}},
                 {F_LightDefineDirection, {Real(-1), Real(0), Real(0), Real(1), Real(0)}},
                 {F_LightEnable, {Real(8), Real(1)}}};
    for (const auto& c : cases) {
        EXPECT_EQ(BuiltinError(c.function, c.args), "Light index out of range - must be between 0 and 7 (inclusive)");
    }
    EXPECT_EQ(memcmp(&before, &g_GfxLights, sizeof before), 0);

    const struct {
        std::vector<RValue> args;
        const char* text;
    } gets[] = {{{Real(8)}, "draw_light_get() - light index out of range"},
                {{}, "draw_light_get() - wrong number of arguments - should take light index"}};
    for (const auto& g : gets) {
        // Starts at -1, so the 0 expected below cannot be a leftover.
        double result = -1;
        EXPECT_EQ(BuiltinError(F_LightGet, g.args, &result), g.text);
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
