/*
 * Registers the particle built-ins and tests them through the function table, as a script would
 * reach them. One test fixes their order, names, argument counts and shared functions; the other
 * calls them by name and then looks into the particle types and systems to see where each argument
 * went. Everything is reset before and after each test.
 */
#include "draw/Function_Particle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RValue.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "vm/Code_Function.h"
#include "world/Particle_Effect.h"
#include "world/Particle_Main.h"

namespace {

class ParticleFunctionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        // Has to be read before the registration: the family is appended from here, and both the
        // lookup and the table offsets count from it.
        start_ = g_BuiltinFunctionCount;
        InitParticleFunctions();
    }
    void TearDown() override { Runner_ResetAll(); }

    // Calls the registered built-in by name with real arguments; the result
    // starts as the string "unset" so a built-in that answers nothing shows.
    RValue Call(const char* name, std::vector<double> values)
    {
        // The search does not stop at the first match, so with a repeated name the last entry
        // would be called. An unknown name fails the test but does not end it, hence the check
        // before the call.
        const BuiltinFunctionEntry* entry = nullptr;
        for (int i = start_; i < g_BuiltinFunctionCount; i++) {
            if (std::string(g_BuiltinFunctions[i].name) == name) entry = &g_BuiltinFunctions[i];
        }
        EXPECT_NE(entry, nullptr) << name;
        std::vector<RValue> args;
        for (double value : values) args.push_back(Real(value));
        RValue result = Real(-12345);
        if (entry) entry->function(&result, nullptr, nullptr, (int)args.size(), args.data());
        return result;
    }
    // Reads the result as a number; -12345 means the built-in wrote none.
    double Answer(const char* name, std::vector<double> values) { return Call(name, values).val; }

    int start_ = 0;
};

TEST_F(ParticleFunctionTest, TheFamilyIsRegisteredInItsOrder)
{
    // Stops the test on a wrong count, as the checks below index up to offset 60.
    ASSERT_EQ(g_BuiltinFunctionCount - start_, 61);
    const struct {
        int offset;
        const char* name;
        int argumentCount;
    } places[] = {
        {0, "part_type_create", 0},          {5, "part_type_sprite", 5},         {13, "part_type_orientation", 6},
        {15, "part_type_color_mix", 3},      {16, "part_type_color_rgb", 7},     {20, "part_type_color3", 4},
        {21, "part_type_color", 4},          {22, "part_type_colour_mix", 3},    {28, "part_type_colour", 4},
        {29, "part_type_alpha1", 2},         {32, "part_type_alpha", 4},         {33, "part_type_blend", 2},
        {34, "part_system_create", 0},       {44, "part_system_drawit", 1},      {45, "part_particles_create", 5},
        {46, "part_particles_create_color", 6}, {47, "part_particles_create_colour", 6},
        {49, "part_particles_count", 1},     {55, "part_emitter_region", 8},     {57, "part_emitter_stream", 4},
        {58, "effect_create_below", 5},      {59, "effect_create_above", 5},     {60, "effect_clear", 0},
    };
    for (const auto& p : places) {
        EXPECT_STREQ(g_BuiltinFunctions[start_ + p.offset].name, p.name);
        EXPECT_EQ(g_BuiltinFunctions[start_ + p.offset].argumentCount, p.argumentCount) << p.name;
    }
    // The spellings share one function each.
    const int pairs[][2] = {{15, 22}, {16, 23}, {17, 24}, {18, 25}, {19, 26}, {20, 21}, {20, 27}, {20, 28},
                            {31, 32}, {46, 47}};
    // Comparing the function pointers shows that part_type_color3, part_type_color and
    // part_type_colour, at 20, 21 and 28, all run the same code.
    for (const auto& pair : pairs) {
        EXPECT_EQ(g_BuiltinFunctions[start_ + pair[0]].function, g_BuiltinFunctions[start_ + pair[1]].function);
    }
}

TEST_F(ParticleFunctionTest, AnswersAndArgumentOrder)
{
    EXPECT_EQ(Answer("part_type_exists", {-1}), 0);
    int type = (int)Answer("part_type_create", {});
    int system = (int)Answer("part_system_create", {});
    EXPECT_EQ(Answer("part_type_exists", {(double)type}), 1);
    // No system was created with this number, so the emitter is refused with -1.
    EXPECT_EQ(Answer("part_emitter_create", {(double)system + 3}), -1);
    // A built-in without an answer leaves the result as it was.
    EXPECT_EQ(Answer("part_type_life", {(double)type, 5, 6}), -12345);
    Answer("part_type_colour", {(double)type, 1, 2, 3});
    // The pointer is kept across the later calls, so no further type should be created in between.
    const CParticleType* t = ParticleType_Get(type);
    EXPECT_EQ(t->colourMode, PT_COLOUR_THREE);
    EXPECT_EQ(t->colourParams[2], 3);
    // 0.6 sets the flag and 0.4 clears it; plain truncation would give 0 for both.
    Answer("part_type_orientation", {(double)type, 1, 2, 3, 4, 0.6});
    EXPECT_EQ(t->angleRelative, 1);
    Answer("part_type_orientation", {(double)type, 1, 2, 3, 4, 0.4});
    EXPECT_EQ(t->angleRelative, 0);

    // The order is system, x, y, type, colour, count. With three created, the check looks at the
    // last one, index 2.
    Answer("part_particles_create_colour", {(double)system, 10, 20, (double)type, 0x00FF00, 3});
    EXPECT_EQ(Answer("part_particles_count", {(double)system}), 3);
    // Refers into the system's own storage, so it may be used only until the system is destroyed
    // below.
    const CParticle& p = ParticleSystem_Get(system)->particles[2];
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(p.colour, 0x00FF00);
    Answer("part_system_position", {(double)system, 4, 5});
    EXPECT_EQ(ParticleSystem_Get(system)->y, 5.0f);
    Answer("part_system_update", {(double)system});
    EXPECT_EQ(p.age, 1);
    Answer("part_system_destroy", {(double)system});
    EXPECT_EQ(Answer("part_system_exists", {(double)system}), 0);
    EXPECT_EQ(Answer("part_particles_count", {(double)system}), 0);

    Answer("effect_create_below", {EF_RING, 7, 8, 0, 0xFF});
    // Still read after effect_clear, which removes the particles but leaves the system itself in
    // place.
    const CParticleSystem* below = ParticleSystem_Get(Effect_BelowSystem());
    ASSERT_EQ(below->liveCount, 1);
    EXPECT_EQ(below->particles[0].x, 7.0f);
    Answer("effect_clear", {});
    EXPECT_EQ(below->liveCount, 0);
}

}  // namespace
