#include "world/Particle_Main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Colour.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/Random.h"
#include "core/ValueTestSupport.h"
#include "data/GameHeader.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "room/Room_Layers.h"

namespace {

// Lines written to the debug console while it lives.
struct ConsoleLines : tagIConsole {
    tagIConsole* previous;
    std::string text;
    ConsoleLines() : previous(dbg_csol) { dbg_csol = this; }
    ~ConsoleLines() override { dbg_csol = previous; }
    void Output(const char* format, ...) override
    {
        char line[512];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        Random_Seed(1234);
    }
    void TearDown() override { Runner_ResetAll(); }
    static const CParticle& P(int system, int i) { return ParticleSystem_Get(system)->particles[i]; }
    static const char* LastError()
    {
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "";
    }
    ErrorCapture errors_;
};

TEST_F(ParticleTest, TablesReuseTheFirstEmptySlotAndGrowByOne)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    ParticleType_Destroy(0);
    EXPECT_EQ(ParticleType_Exists(0), 0);
    EXPECT_EQ(ParticleType_Exists(-1), 0);
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleTypes.count, 3);

    int a = ParticleSystem_Create(), b = ParticleSystem_Create();
    ParticleSystem_Destroy(a);
    EXPECT_EQ(ParticleSystem_Exists(a), 0);
    EXPECT_EQ(ParticleSystem_Create(), a);
    EXPECT_EQ(ParticleSystems.count, 2);
    EXPECT_EQ(ParticleSystem_Exists(b), 1);
}

TEST_F(ParticleTest, TypeSettersAndClear)
{
    int t = ParticleType_Create();
    const CParticleType* type = ParticleType_Get(t);
    EXPECT_EQ(type->sprite, -1);
    EXPECT_EQ(type->lifeMin, 100);
    EXPECT_EQ(type->gravityDirection, 270.0f);
    EXPECT_EQ(type->colourParams[0], 0xFFFFFF);
    ParticleType_SetAlpha2(t, 1, 0);
    EXPECT_EQ(type->alpha1, 1.0f);
    EXPECT_EQ(type->alpha2, 0.5f);
    EXPECT_EQ(type->alpha3, 0.0f);
    ParticleType_SetSprite(t, 3, false, true, true);
    ParticleType_SetShape(t, PT_SHAPE_STAR);
    EXPECT_EQ(type->sprite, -1);
    ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_SetBlend(t, true);
    ParticleType_SetSpeed(t, 1, 2, 3, 4);
    ParticleType_Clear(t);
    EXPECT_EQ(type->additive, 1);
    EXPECT_EQ(type->colourMode, PT_COLOUR_ONE);
    EXPECT_EQ(type->colourParams[0], 0xFFFFFF);
    EXPECT_EQ(type->colourParams[3], 4);
    EXPECT_EQ(type->colourParams[5], 6);
    EXPECT_EQ(type->speedMax, 0.0f);
    // Setters of a bad index change nothing and do not crash.
    ParticleType_SetLife(99, 1, 2);
    ParticleType_SetLife(-1, 1, 2);
}

TEST_F(ParticleTest, CreatingGrowsByAHundredAndRefusesBadIndices)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    Particle_Create(s, t, 0, 0, 0);
    Particle_Create(s, t, -5, 0, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
    Particle_Create(s, t, 250, 0, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 250);
    EXPECT_EQ(ParticleSystem_Get(s)->particleCapacity, 300);

    ConsoleLines console;
    Particle_Create(s, t + 1, 10, 0, 0);
    Particle_Create(s + 1, t, 10, 0, 0);
    EXPECT_EQ(console.text,
              "part_particles_create :: particle type does not exist!\n"
              "part_particles_create :: particle system does not exist!\n");
    EXPECT_EQ(ParticleSystem_CountParticles(s), 250);
    EXPECT_EQ(ParticleSystem_CountParticles(s + 1), 0);
    Particle_CreateColour(s, t, 0x123456, 2, 5, 6);
    EXPECT_EQ(P(s, 251).colour, 0x123456);
    EXPECT_EQ(P(s, 251).x, 5.0f);
    ParticleSystem_ClearParticles(s);
    EXPECT_EQ(ParticleSystem_Get(s)->particleCapacity, 0);
}

// Requests for more particles than a system holds make what fits, whether
// made directly or by a burst, and the count never wraps.
TEST_F(ParticleTest, ASystemHoldsAMillionParticlesAtMost)
{
    const int LIMIT = 1000000;
    for (bool burst : {false, true}) {
        SCOPED_TRACE(burst);
        ParticleSystems_Init();
        int s = ParticleSystem_Create(), t = ParticleType_Create();
        int e = ParticleEmitter_Create(s);
        ConsoleLines console;
        Particle_Create(s, t, 10, 0, 0);
        if (burst) {
            ParticleEmitter_Burst(s, e, t, 2147483647);
        } else {
            Particle_Create(s, t, 2147483647, 0, 0);
        }
        EXPECT_EQ(ParticleSystem_CountParticles(s), LIMIT);
        EXPECT_LE(ParticleSystem_Get(s)->particleCapacity, LIMIT);
        Particle_Create(s, t, 2147483647, 0, 0);
        ParticleEmitter_Burst(s, e, t, 5);
        EXPECT_EQ(ParticleSystem_CountParticles(s), LIMIT);
        EXPECT_NE(console.text.find("holds at most 1000000 particles"), std::string::npos);
    }
}

// The setup's draws in their order, recomputed here from the same seed.
TEST_F(ParticleTest, SetupDrawsInItsOrderFromTheSeed)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    ParticleType_SetSpeed(t, 1, 3, 0, 0);
    ParticleType_SetDirection(t, 0, 90, 0, 0);
    ParticleType_SetOrientation(t, 10, 20, 0, 0, false);
    ParticleType_SetLife(t, 10, 20);
    ParticleType_SetColourRGB(t, 0, 255, 10, 10, 100, 200);
    ParticleType_SetSize(t, 0.5f, 1.5f, 0, 0);
    ParticleType_SetSprite(t, -1, true, false, true);
    Random_Seed(77);
    Particle_Create(s, t, 1, 4, 5);
    Random_Seed(77);
    auto in = [](float a, float b) { return a + (b - a) * (float)Random_Real(1); };
    float speed = in(1, 3), direction = in(0, 90), angle = in(10, 20);
    int life = (int)in(10, 20);
    int red = (int)in(0, 255), blue = (int)in(100, 200);
    float size = in(0.5f, 1.5f);
    int image = (int)Random_Int(10000), seed = (int)Random_Int(100000);
    const CParticle& p = P(s, 0);
    EXPECT_EQ(p.speed, speed);
    EXPECT_EQ(p.direction, direction);
    EXPECT_EQ(p.angle, angle);
    EXPECT_EQ(p.lifetime, life);
    EXPECT_EQ(p.colour, red | 10 << 8 | blue << 16);
    EXPECT_EQ(p.size, size);
    EXPECT_EQ(p.imageBase, image);
    EXPECT_EQ(p.seed, seed);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.previousY, 5.0f);
}

TEST_F(ParticleTest, MotionGravityAndWiggleAfterSteps)
{
    int s = ParticleSystem_Create();
    int fall = ParticleType_Create(), run = ParticleType_Create(), wiggle = ParticleType_Create();
    ParticleType_SetGravity(fall, 0.5f, 270);
    ParticleType_SetSpeed(run, 2, 2, 0.5f, 0);
    ParticleType_SetDirection(run, 90, 90, 0, 0);
    ParticleType_SetSpeed(wiggle, 1, 1, 0, 0);
    ParticleType_SetDirection(wiggle, 0, 0, 0, 10);
    Particle_Create(s, fall, 1, 10, 10);
    Particle_Create(s, run, 1, 10, 10);
    Particle_Create(s, wiggle, 1, 10, 10);
    ParticleSystem_Update(s);
    EXPECT_NEAR(P(s, 0).speed, 0.5f, 1e-6);
    EXPECT_NEAR(P(s, 0).direction, 270.0f, 1e-4);
    EXPECT_NEAR(P(s, 0).x, 10.0f, 1e-5);
    EXPECT_NEAR(P(s, 0).y, 10.5f, 1e-5);
    EXPECT_EQ(P(s, 0).previousY, 10.0f);
    // Speed grows before the move: 2.5, then 3, 3.5 upward.
    for (int i = 0; i < 2; i++) ParticleSystem_Update(s);
    EXPECT_NEAR(P(s, 1).y, 10.0f - 2.5f - 3.0f - 3.5f, 1e-4);
    EXPECT_NEAR(P(s, 1).x, 10.0f, 1e-4);
    // The wiggle bends the move, not the stored direction.
    const CParticle& w = P(s, 2);
    EXPECT_EQ(w.direction, 0.0f);
    float x = 10, y = 10;
    for (int age = 1; age <= 3; age++) {
        float d = 10.0f * Particle_Tri((float)((age + 3 * w.seed) % 24) / 6.0f) * 3.1415927f / 180.0f;
        x += std::cos(d);
        y -= std::sin(d);
    }
    EXPECT_NEAR(w.x, x, 1e-4);
    EXPECT_NEAR(w.y, y, 1e-4);
}

TEST_F(ParticleTest, LifeAlphaAndColourOverTime)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create(), brief = ParticleType_Create();
    ParticleType_SetLife(t, 10, 10);
    ParticleType_SetAlpha3(t, 1, 0.5f, 0);
    ParticleType_SetColour2(t, 0x0000FF, 0xFF0000);
    ParticleType_SetLife(brief, 1, 1);
    ParticleType_SetSpeed(brief, 5, 5, 0, 0);
    Particle_Create(s, t, 1, 0, 0);
    Particle_Create(s, brief, 1, 0, 0);
    EXPECT_EQ(P(s, 0).alpha, 1.0f);
    EXPECT_EQ(P(s, 0).colour, 0x0000FF);
    ParticleSystem_Update(s);
    // The brief particle died in its first update, never moved.
    EXPECT_EQ(ParticleSystem_CountParticles(s), 1);
    for (int i = 0; i < 4; i++) ParticleSystem_Update(s);
    EXPECT_EQ(P(s, 0).age, 5);
    EXPECT_NEAR(P(s, 0).alpha, 0.5f, 1e-6);
    EXPECT_EQ((uint32_t)P(s, 0).colour, Colour_Merge(0x0000FF, 0xFF0000, 0.5f));
    for (int i = 0; i < 4; i++) ParticleSystem_Update(s);
    EXPECT_NEAR(P(s, 0).alpha, 0.1f, 1e-6);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
}

TEST_F(ParticleTest, ParticlesStayOldestFirstWhenOthersDie)
{
    int s = ParticleSystem_Create(), shortLived = ParticleType_Create(), longLived = ParticleType_Create();
    ParticleType_SetLife(shortLived, 2, 2);
    for (int i = 0; i < 4; i++) Particle_Create(s, i % 2 ? shortLived : longLived, 1, (float)i, 0);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    ASSERT_EQ(ParticleSystem_CountParticles(s), 2);
    EXPECT_EQ(P(s, 0).x, 0.0f);
    EXPECT_EQ(P(s, 1).x, 2.0f);
}

TEST_F(ParticleTest, DeathAndStepSpawning)
{
    int s = ParticleSystem_Create(), parent = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_SetLife(parent, 3, 3);
    ParticleType_SetStep(parent, -1, child);
    ParticleType_SetDeath(parent, 4, child);
    Particle_Create(s, parent, 1, 7, 8);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);  // one child a step
    ParticleSystem_Update(s);                          // dies: four more
    EXPECT_EQ(ParticleSystem_CountParticles(s), 6);
    // Children spawned during the pass were aged by the same pass.
    EXPECT_EQ(P(s, 5).age, 1);
    EXPECT_EQ(P(s, 5).previousX, 7.0f);
}

TEST_F(ParticleTest, ChanceSpawningMatchesItsRate)
{
    int s = ParticleSystem_Create(), parent = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_SetLife(parent, 1, 1);
    ParticleType_SetDeath(parent, -4, child);
    ParticleType_SetLife(child, 1000, 1000);
    Particle_Create(s, parent, 4000, 0, 0);
    ParticleSystem_Update(s);
    int children = ParticleSystem_CountParticles(s);
    EXPECT_GT(children, 850);
    EXPECT_LT(children, 1150);
}

TEST_F(ParticleTest, SpawningItsOwnTypeIsRefusedEachStep)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    ParticleType_SetStep(t, 2, t);
    Particle_Create(s, t, 2, 0, 0);
    ParticleSystem_Update(s);
    EXPECT_STREQ(LastError(), "Error: a particle cannot spawn another of the same type");
    EXPECT_EQ(ParticleSystem_CountParticles(s), 2);
}

// Chains that would spawn for ever in one pass are cut once they make a
// second particle of a type (two types spawning each other every step; death
// chains of lifetime 1); a chain that ends by itself runs to its end.
TEST_F(ParticleTest, SpawnCyclesAreCutAndChainsRunToTheirEnd)
{
    int s = ParticleSystem_Create(), a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_SetStep(a, 1, b);
    ParticleType_SetStep(b, 1, a);
    Particle_Create(s, a, 1, 0, 0);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);  // a made b, b a new a; its b was cut
    EXPECT_STREQ(LastError(), "Error: a particle cannot spawn another of the same type");

    // A (life 3) dies into B (life 1), which dies into A: the chain ends with
    // a new A each time the old one dies.
    int c = ParticleSystem_Create(), ta = ParticleType_Create(), tb = ParticleType_Create();
    ParticleType_SetLife(ta, 3, 3);
    ParticleType_SetDeath(ta, 1, tb);
    ParticleType_SetLife(tb, 1, 1);
    ParticleType_SetDeath(tb, 1, ta);
    Particle_Create(c, ta, 1, 0, 0);
    Error_ResetState();
    for (int step = 1; step <= 7; step++) {
        ParticleSystem_Update(c);
        ASSERT_EQ(ParticleSystem_CountParticles(c), 1) << step;
        EXPECT_EQ(P(c, 0).type, ta);
        EXPECT_EQ(P(c, 0).age, step % 2 == 1 ? 1 : 2) << step;  // the new A was aged by the pass
    }
    EXPECT_STREQ(LastError(), "");

    int d = ParticleSystem_Create(), x = ParticleType_Create(), y = ParticleType_Create(), z = ParticleType_Create();
    ParticleType_SetLife(x, 1, 1);
    ParticleType_SetDeath(x, 1, y);
    ParticleType_SetLife(y, 1, 1);
    ParticleType_SetDeath(y, 1, x);
    Particle_Create(d, x, 1, 0, 0);
    ParticleSystem_Update(d);
    EXPECT_EQ(ParticleSystem_CountParticles(d), 0);

    // A death chain x2 -> y2 -> z that repeats no type, and a particle that
    // dies into its own type once.
    int e = ParticleSystem_Create(), x2 = ParticleType_Create(), y2 = ParticleType_Create();
    ParticleType_SetLife(x2, 1, 1);
    ParticleType_SetDeath(x2, 2, y2);
    ParticleType_SetLife(y2, 1, 1);
    ParticleType_SetDeath(y2, 3, z);
    ParticleType_SetDeath(z, 1, z);
    ParticleType_SetLife(z, 2, 2);
    Particle_Create(e, x2, 1, 0, 0);
    Error_ResetState();
    ParticleSystem_Update(e);
    EXPECT_EQ(ParticleSystem_CountParticles(e), 6);
    ParticleSystem_Update(e);
    EXPECT_EQ(ParticleSystem_CountParticles(e), 6);  // each z died into a new z
    EXPECT_STREQ(LastError(), "");
}

TEST_F(ParticleTest, DestroyedTypeStillAgesButNeitherMovesNorSpawns)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_SetLife(t, 2, 2);
    ParticleType_SetSpeed(t, 3, 3, 0, 0);
    ParticleType_SetDeath(t, 5, child);
    Particle_Create(s, t, 1, 0, 0);
    ParticleType_Destroy(t);
    ParticleSystem_Update(s);
    EXPECT_EQ(P(s, 0).x, 0.0f);
    EXPECT_EQ(P(s, 0).age, 1);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
}

TEST_F(ParticleTest, EmitterRegionsAndBursts)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    int e = ParticleEmitter_Create(s);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(ParticleEmitter_Create(s + 5), -1);

    struct Case {
        int shape, distribution;
        float xmin, xmax, ymin, ymax;
    };
    const Case cases[] = {
        {PS_SHAPE_LINE, PS_DISTR_GAUSSIAN, 0, 100, 10, 60},     {PS_SHAPE_ELLIPSE, PS_DISTR_LINEAR, 0, 100, 0, 100},
        {PS_SHAPE_DIAMOND, PS_DISTR_INVGAUSSIAN, 0, 100, 0, 100}, {PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR, 5, 5, 0, 50},
    };
    for (const Case& c : cases) {
        ParticleSystem_ClearParticles(s);
        ParticleEmitter_SetRegion(s, e, c.xmin, c.xmax, c.ymin, c.ymax, c.shape, c.distribution);
        ParticleEmitter_Burst(s, e, t, 200);
        ASSERT_EQ(ParticleSystem_CountParticles(s), 200) << c.shape;
        for (int i = 0; i < 200; i++) {
            float u = (P(s, i).x - c.xmin) / 100.0f, y = P(s, i).y;
            if (c.shape == PS_SHAPE_LINE) {
                EXPECT_NEAR(y, 10.0f + u * 50.0f, 1e-3);
            }
            if (c.shape == PS_SHAPE_ELLIPSE) {
                float v = y / 100.0f;
                EXPECT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.25f + 1e-5);
            }
            if (c.shape == PS_SHAPE_DIAMOND) {
                EXPECT_LE(std::fabs(u - 0.5f) + std::fabs(y / 100 - 0.5f), 0.5f + 1e-5);
            }
            if (c.shape == PS_SHAPE_RECTANGLE) {
                EXPECT_EQ(P(s, i).x, 5.0f);
            }
        }
    }

    ParticleSystem_ClearParticles(s);
    ParticleEmitter_Burst(s, e, t, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
    for (int i = 0; i < 3000; i++) ParticleEmitter_Burst(s, e, t, -3);
    EXPECT_GT(ParticleSystem_CountParticles(s), 850);
    EXPECT_LT(ParticleSystem_CountParticles(s), 1150);
}

TEST_F(ParticleTest, StreamsAndEmitterSlots)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    int e = ParticleEmitter_Create(s);
    ParticleEmitter_SetStream(s, e, t, 3);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);
    EXPECT_EQ(P(s, 0).age, 0);  // born after the move

    ParticleEmitter_Destroy(s, e);
    EXPECT_EQ(ParticleEmitter_Exists(s, e), 0);
    ParticleEmitter_SetStream(s, e, t, 5);  // stored, but no stream runs
    EXPECT_EQ(ParticleSystem_Get(s)->emitters[e].streamNumber, 5);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);
    EXPECT_EQ(ParticleEmitter_Create(s), e);  // the slot again, zeroed
    EXPECT_EQ(ParticleSystem_Get(s)->emitters[e].streamNumber, 0);

    ConsoleLines console;
    ParticleEmitter_SetStream(s + 1, 0, t, 1);
    ParticleEmitter_SetStream(s, 4, t, 1);
    EXPECT_EQ(console.text,
              "part_emitter_stream :: particle system does not exist!\n"
              "part_emitter_stream :: specified emitter does not exist\n");
    ParticleEmitter_DestroyAll(s);
    EXPECT_EQ(ParticleSystem_Get(s)->emitterCount, 0);
}

TEST_F(ParticleTest, UpdateAllSkipsSystemsWithoutAutomaticUpdate)
{
    int a = ParticleSystem_Create(), b = ParticleSystem_Create(), t = ParticleType_Create();
    Particle_Create(a, t, 1, 0, 0);
    Particle_Create(b, t, 1, 0, 0);
    ParticleSystem_SetAutoUpdate(b, false);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(P(a, 0).age, 1);
    EXPECT_EQ(P(b, 0).age, 0);
    ParticleSystem_Update(b);
    EXPECT_EQ(P(b, 0).age, 1);
}

// Under the layer model a system owns an element of the running room at its
// depth truncated; clearing drops it until the depth is set or a room starts.
TEST_F(ParticleTest, LayerElementsFollowDepthClearAndRooms)
{
    GameHeader_SetLayerModel(true);
    CRoom room;
    CRoom* previous = Current_Room;
    Current_Room = &room;
    int a = ParticleSystem_Create(), b = ParticleSystem_Create();
    ParticleSystem_SetDepth(a, 10.2f);
    ParticleSystem_SetDepth(b, 10.9f);
    CLayerElement* ea = Layers_FindElement(&room, ParticleSystem_Get(a)->layerElement);
    CLayerElement* eb = Layers_FindElement(&room, ParticleSystem_Get(b)->layerElement);
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    EXPECT_EQ(ea->layer, eb->layer);
    EXPECT_EQ(ea->layer->depth, 10);
    EXPECT_EQ(ea->next, eb);
    EXPECT_EQ(((CLayerParticleElement*)ea)->systemIndex, a);

    ParticleSystem_Clear(a);
    EXPECT_EQ(ParticleSystem_Get(a)->layerElement, -1);
    ParticleSystems_DetachFromRoom();
    EXPECT_EQ(ParticleSystem_Get(b)->layerElement, -1);
    EXPECT_EQ(room.layerHead, nullptr);  // the emptied dynamic layer went too
    ParticleSystems_AttachToRoom();
    EXPECT_NE(ParticleSystem_Get(a)->layerElement, -1);
    EXPECT_NE(ParticleSystem_Get(b)->layerElement, -1);
    ParticleSystems_Init();
    EXPECT_EQ(room.layerHead, nullptr);
    Layers_ClearRoom(&room);
    Current_Room = previous;
}

}  // namespace
