/*
 * Checks the ready-made effects, which are built from two shared particle systems, one below and
 * one above the instances, and a fixed set of particle types. Creating an effect makes whatever of
 * these is missing and then adds particles to the chosen system. Speeds and lifetimes are scaled
 * by a factor taken from the room speed and the frame rate, so the fixture sets both to 30, where
 * the factor is 1.
 */
#include "world/Particle_Effect.h"

#include <gtest/gtest.h>

#include "core/Random.h"
#include "data/GameHeader.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "world/Particle_Main.h"
#include "world/Run.h"

namespace {

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        // A fixed seed keeps the random positions and lifetimes the same from run to run.
        Random_Seed(99);
        room_.width = 1000;
        room_.height = 400;
        room_.speed = 30;
        Current_Room = &room_;
        Fps = 30;
    }
    void TearDown() override
    {
        Runner_ResetAll();  // the systems leave the fixture's room first
        Layers_ClearRoom(&room_);
        Current_Room = nullptr;
    }
    static const CParticleSystem* System(bool below)
    {
        // Looks the index up on each call, because a destroyed system comes back under another
        // index.
        return ParticleSystem_Get(below ? Effect_BelowSystem() : Effect_AboveSystem());
    }
    CRoom room_;
};

TEST_F(EffectTest, SpeedFactorFollowsTheStepAndFrameRates)
{
    struct Case {
        int speed, fps;
        float g;
    };
    // The factor is 30 divided by the rate and at most 1: 40 frames give 0.75, and 20 would give
    // 1.5 but stay at 1. A rate of 55 in a room of 60 gives 0.5 and not 30 / 55, so a frame rate
    // close to the room speed counts as the room speed.
    const Case cases[] = {{30, 30, 1}, {60, 60, 0.5f}, {60, 40, 0.75f}, {60, 20, 1}, {25, 60, 1}, {60, 55, 0.5f}};
    for (const Case& c : cases) {
        room_.speed = c.speed;
        Fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.g) << c.speed << " " << c.fps;
    }
}

TEST_F(EffectTest, SmallExplosionAtThirtyAndSixtySteps)
{
    Effect_Create(false, EF_EXPLOSION, 0, 0x00FF00, 50, 60);
    const CParticleSystem* above = System(false);
    ASSERT_NE(above, nullptr);
    // Twenty particles in the requested colour and then a single black one, which therefore has
    // index 20.
    ASSERT_EQ(above->liveCount, 21);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(above->particles[i].speed, 2.0f);
        EXPECT_GE(above->particles[i].lifetime, 10);
        EXPECT_LE(above->particles[i].lifetime, 15);
        EXPECT_EQ(above->particles[i].colour, 0x00FF00);
    }
    EXPECT_EQ(above->particles[20].colour, 0);
    EXPECT_EQ(above->particles[20].lifetime, 15);
    EXPECT_EQ(System(true)->liveCount, 0);

    room_.speed = 60;
    Fps = 60;
    Effect_ClearSystems();
    Effect_Create(true, EF_EXPLOSION, 0, 0xFF, 0, 0);
    const CParticleSystem* below = System(true);
    ASSERT_EQ(below->liveCount, 21);
    EXPECT_EQ(below->particles[0].speed, 1.0f);
    // The factor is now 0.5, so the speed halves from 2 to 1 and the lifetime range doubles from
    // 10..15 to 20..30. The types must be set again after the rates change for this to hold.
    const CParticleType* a = ParticleType_Get(Effect_Type(0));
    EXPECT_EQ(a->lifeMin, 20);
    EXPECT_EQ(a->lifeMax, 30);
    EXPECT_EQ(System(false)->liveCount, 0);
}

TEST_F(EffectTest, KindsSizesAndCounts)
{
    struct Case {
        int kind, size, count;
    };
    const Case cases[] = {
        {EF_FIREWORK, 5, 150}, {EF_FIREWORK, 2, 250}, {EF_SMOKE, 0, 6}, {EF_SMOKEUP, 1, 11}, {EF_RING, 2, 1},
        {EF_ELLIPSE, 0, 1},    {EF_STAR, 0, 1},       {EF_SPARK, 2, 1}, {EF_FLARE, 1, 1},   {EF_CLOUD, 0, 1},
        {EF_RAIN, 2, 9},       {EF_SNOW, 1, 3},       {12, 0, 0},       {-1, 0, 0},
    };
    for (const Case& c : cases) {
        // Without this the counts of earlier cases would add up.
        Effect_ClearSystems();
        Effect_Create(false, c.kind, c.size, 0xFFFFFF, 100, 100);
        EXPECT_EQ(System(false)->liveCount, c.count) << c.kind << " " << c.size;
    }
    // Repeated effects must reuse the same types instead of adding new ones.
    EXPECT_EQ(ParticleTypes.count, EFFECT_TYPE_COUNT);
    // The small star starts at the larger end of its inverted range.
    Effect_ClearSystems();
    Effect_Create(false, EF_STAR, 0, 0, 0, 0);
    EXPECT_EQ(System(false)->particles[0].size, 0.4f);
}

TEST_F(EffectTest, UnknownKindStillMakesSystemsAndTypes)
{
    Effect_Create(true, 12, 0, 0, 0, 0);
    EXPECT_EQ(ParticleSystem_Exists(Effect_BelowSystem()), 1);
    EXPECT_EQ(ParticleSystem_Exists(Effect_AboveSystem()), 1);
    EXPECT_EQ(ParticleType_Exists(Effect_Type(34)), 1);
    EXPECT_EQ(System(true)->depth, 100000.0f);
    EXPECT_EQ(System(false)->depth, -100000.0f);
    // A destroyed effect system is made again with a new index.
    int above = Effect_AboveSystem();
    ParticleSystem_Destroy(above);
    // Only the missing system is remade; the number of types must not grow.
    Effect_Create(false, EF_RING, 0, 0, 0, 0);
    EXPECT_EQ(ParticleSystem_Exists(Effect_AboveSystem()), 1);
    EXPECT_EQ(ParticleTypes.count, EFFECT_TYPE_COUNT);
}

TEST_F(EffectTest, BelowSystemDepthUnderTheLayerModel)
{
    GameHeader_SetLayerModel(true);
    Effect_Create(true, EF_RING, 0, 0, 0, 0);
    // With the layer model on, the depth is 50 in place of the 100000 used without it, and the
    // layer that holds the element has to agree.
    EXPECT_EQ(System(true)->depth, 50.0f);
    CLayerElement* element = Layers_FindElement(&room_, System(true)->layerElement);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->layer->depth, 50);
}

TEST_F(EffectTest, RainAndSnowFallAcrossTheRoom)
{
    // The given position (500, 500) is ignored: the drops spread over 1.2 times the room width of
    // 1000 and start above the top edge.
    Effect_Create(false, EF_RAIN, 2, 0, 500, 500);
    const CParticleSystem* system = System(false);
    for (int i = 0; i < system->liveCount; i++) {
        EXPECT_GE(system->particles[i].x, 0.0f);
        EXPECT_LT(system->particles[i].x, 1200.0f);
        EXPECT_GE(system->particles[i].y, -30.0f);
        EXPECT_LT(system->particles[i].y, -10.0f);
        EXPECT_EQ(system->particles[i].lifetime, 80);  // room height * 0.2
    }
    Effect_ClearSystems();
    Effect_Create(false, EF_SNOW, 2, 0, 500, 500);
    // The pointer fetched before the clear is still in use, so Effect_ClearSystems must empty the
    // system and keep the object.
    for (int i = 0; i < system->liveCount; i++) {
        EXPECT_GE(system->particles[i].x, -60.0f);
        EXPECT_LT(system->particles[i].x, 1140.0f);
        // Half the room height of 400; the range of x is as wide as for rain but shifted left by
        // 60.
        EXPECT_EQ(system->particles[i].lifetime, 200);
    }
}

}  // namespace
