/*
 * Tests the particle engine: tables of types and systems, particles created directly or by
 * emitters, and the update that ages, moves, recolours, spawns and removes them. A particle takes
 * its random start values from its type when it is created, while motion, colour and spawning look
 * the type up again during updates, so later changes to the type reach living particles. Expected
 * values are worked out by hand, recomputed from the same random seed, or read from a recorded
 * table. Because of this, the order and number of random draws are part of what the tests fix.
 */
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
    // Takes the place of the global console and remembers the old one. Captures that overlap must
    // end in the reverse order of their creation, or the wrong console is put back.
    ConsoleLines() : previous(dbg_csol) { dbg_csol = this; }
    ~ConsoleLines() override { dbg_csol = previous; }
    void Output(const char* format, ...) override
    {
        // One message is cut to 511 characters; the text itself gathers without a limit until the
        // object goes.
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
    // The reference points into the system's particle array, and the index is a position in it,
    // not an identity. Growth can move the array and deaths shift later particles down, so fetch
    // it again after creating or updating.
    static const CParticle& P(int system, int i) { return ParticleSystem_Get(system)->particles[i]; }
    static const char* LastError()
    {
        const char* text = Error_GetLastMessage();
        // Turns a missing message into an empty string so that string comparisons work.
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
    // Takes the slot freed above; the call after it finds no gap and appends slot 2.
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 2);
    // Counts slots, so the reuse of slot 0 has not raised it.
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
    // The two-value setter fills the middle with the average, (1 + 0) / 2.
    EXPECT_EQ(type->alpha2, 0.5f);
    EXPECT_EQ(type->alpha3, 0.0f);
    ParticleType_SetSprite(t, 3, false, true, true);
    ParticleType_SetShape(t, PT_SHAPE_STAR);
    // Choosing a shape must drop the sprite, as the two exclude each other.
    EXPECT_EQ(type->sprite, -1);
    ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_SetBlend(t, true);
    ParticleType_SetSpeed(t, 1, 2, 3, 4);
    // Clearing is partial: blending keeps its value, and of the six colour parameters the checks
    // below expect a reset of the first while the fourth and sixth keep 4 and 6 from the call
    // above.
    ParticleType_Clear(t);
    EXPECT_EQ(type->additive, 1);
    EXPECT_EQ(type->colourMode, PT_COLOUR_ONE);
    EXPECT_EQ(type->colourParams[0], 0xFFFFFF);
    EXPECT_EQ(type->colourParams[3], 4);
    EXPECT_EQ(type->colourParams[5], 6);
    EXPECT_EQ(type->speedMax, 0.0f);
    // Setters of a bad index change nothing and do not crash.
    ParticleType_SetLife(99, 1, 2);
    // Both ends are tried, since a check against the count alone would let -1 through.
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
    // Storage grows in steps of 100, so 250 particles need 300 places.
    EXPECT_EQ(ParticleSystem_Get(s)->particleCapacity, 300);

    ConsoleLines console;
    // One past the last type, then one past the last system; each must name what is missing and
    // add nothing.
    Particle_Create(s, t + 1, 10, 0, 0);
    Particle_Create(s + 1, t, 10, 0, 0);
    EXPECT_EQ(console.text,
              "part_particles_create :: particle type does not exist!\n"
              "part_particles_create :: particle system does not exist!\n");
    EXPECT_EQ(ParticleSystem_CountParticles(s), 250);
    EXPECT_EQ(ParticleSystem_CountParticles(s + 1), 0);
    Particle_CreateColour(s, t, 0x123456, 2, 5, 6);
    // The two new particles sit at 250 and 251, behind the existing ones.
    EXPECT_EQ(P(s, 251).colour, 0x123456);
    EXPECT_EQ(P(s, 251).x, 5.0f);
    ParticleSystem_ClearParticles(s);
    // Clearing gives the storage back as well as setting the count to 0.
    EXPECT_EQ(ParticleSystem_Get(s)->particleCapacity, 0);
}

// Requests for more particles than a system holds make what fits, whether
// made directly or by a burst, and the count never wraps.
TEST_F(ParticleTest, ASystemHoldsAMillionParticlesAtMost)
{
    const int LIMIT = 1000000;
    for (bool burst : {false, true}) {
        SCOPED_TRACE(burst);
        // Starts the second round without the full system of the first.
        ParticleSystems_Init();
        int s = ParticleSystem_Create(), t = ParticleType_Create();
        int e = ParticleEmitter_Create(s);
        ConsoleLines console;
        // Ten particles are present before the huge request, so adding 2147483647 to the count
        // would overflow an int. The engine has to work out the places left instead of the sum.
        Particle_Create(s, t, 10, 0, 0);
        if (burst) {
            ParticleEmitter_Burst(s, e, t, 2147483647);
        } else {
            Particle_Create(s, t, 2147483647, 0, 0);
        }
        EXPECT_EQ(ParticleSystem_CountParticles(s), LIMIT);
        EXPECT_LE(ParticleSystem_Get(s)->particleCapacity, LIMIT);
        // The system is full now, so both ways of asking must add nothing.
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
    // The same seed again, so the draws below repeat those the setup just made.
    Random_Seed(77);
    // One draw for each call. The arithmetic must stay in float with the same form, because the
    // results are compared exactly.
    auto in = [](float a, float b) { return a + (b - a) * (float)Random_Real(1); };
    // Declarators in one statement are evaluated from left to right, so the draws happen in the
    // written order.
    float speed = in(1, 3), direction = in(0, 90), angle = in(10, 20);
    int life = (int)in(10, 20);
    // There is no draw for green, whose range is 10 to 10. The setup must skip it too, or blue and
    // everything after it would use shifted values.
    int red = (int)in(0, 255), blue = (int)in(100, 200);
    float size = in(0.5f, 1.5f);
    int image = (int)Random_Int(10000), seed = (int)Random_Int(100000);
    const CParticle& p = P(s, 0);
    EXPECT_EQ(p.speed, speed);
    EXPECT_EQ(p.direction, direction);
    EXPECT_EQ(p.angle, angle);
    EXPECT_EQ(p.lifetime, life);
    // Red is in the lowest byte, green in the next and blue in the third.
    EXPECT_EQ(p.colour, red | 10 << 8 | blue << 16);
    EXPECT_EQ(p.size, size);
    EXPECT_EQ(p.imageBase, image);
    EXPECT_EQ(p.seed, seed);
    EXPECT_EQ(p.x, 4.0f);
    // The previous position starts equal to the position.
    EXPECT_EQ(p.previousY, 5.0f);
}

TEST_F(ParticleTest, MotionGravityAndWiggleAfterSteps)
{
    int s = ParticleSystem_Create();
    int fall = ParticleType_Create(), run = ParticleType_Create(), wiggle = ParticleType_Create();
    // Direction 270 points down the screen, where y grows.
    ParticleType_SetGravity(fall, 0.5f, 270);
    ParticleType_SetSpeed(run, 2, 2, 0.5f, 0);
    ParticleType_SetDirection(run, 90, 90, 0, 0);
    ParticleType_SetSpeed(wiggle, 1, 1, 0, 0);
    ParticleType_SetDirection(wiggle, 0, 0, 0, 10);
    Particle_Create(s, fall, 1, 10, 10);
    Particle_Create(s, run, 1, 10, 10);
    Particle_Create(s, wiggle, 1, 10, 10);
    ParticleSystem_Update(s);
    // The fall starts at rest and gains 0.5 before it moves, so the first step already covers 0.5.
    EXPECT_NEAR(P(s, 0).speed, 0.5f, 1e-6);
    EXPECT_NEAR(Particle_Direction(P(s, 0)), 270.0f, 1e-4);
    EXPECT_NEAR(P(s, 0).x, 10.0f, 1e-5);
    EXPECT_NEAR(P(s, 0).y, 10.5f, 1e-5);
    EXPECT_EQ(P(s, 0).previousY, 10.0f);
    // Speed grows before the move: 2.5, then 3, 3.5 upward.
    for (int i = 0; i < 2; i++) ParticleSystem_Update(s);
    // Three updates have run by now, one above and two in the loop. The start speed of 2 is never
    // used for a move, because the gain of 0.5 comes first.
    EXPECT_NEAR(P(s, 1).y, 10.0f - 2.5f - 3.0f - 3.5f, 1e-4);
    EXPECT_NEAR(P(s, 1).x, 10.0f, 1e-4);
    // The wiggle bends the move, not the stored direction.
    const CParticle& w = P(s, 2);
    EXPECT_EQ(w.direction, 0.0f);
    float x = 10, y = 10;
    for (int age = 1; age <= 3; age++) {
        // The wiggle repeats every 24 steps: the remainder divided by 6 runs from 0 up to just
        // under 4, and the wave scales the 10 degrees. The particle's seed shifts the phase, so
        // particles of one type do not sway together. The last factors turn degrees into radians.
        float d = 10.0f * Particle_Tri((float)((age + 3 * w.seed) % 24) / 6.0f) * 3.1415927f / 180.0f;
        x += std::cos(d);
        // Subtracted because angles turn anticlockwise while y grows downwards.
        y -= std::sin(d);
    }
    EXPECT_NEAR(w.x, x, 1e-4);
    EXPECT_NEAR(w.y, y, 1e-4);
}

// Each kind of motion against positions recorded from the step as first
// written (the velocity turned to and from its angle every step), for four
// particles of each kind after 1, 10, 60 and 120 steps, some kinds changing
// their type's motion half way. The constant motion must stay bit for bit;
// the rest within float rounding of 120 steps.
struct MotionKind {
    const char* name;
    // The twelve numbers from here to the gravity direction stand in the order in which SetMotion
    // passes them on.
    float speedMin, speedMax, speedIncr, speedWiggle;
    float directionMin, directionMax, directionIncr, directionWiggle;
    float gravity, gravityDirection;
    // True asks for equality of the floats, false for a tolerance that grows with the distance.
    bool exact;
    int then;  // the kind the type turns into after 60 steps, -1 none
};
// The position in this table matters: the field then holds a row number (0, 3 and 4 are used), and
// the recorded positions are matched by the same row. Insert a kind only at the end, together with
// its block of positions. Two rows have ends that can be checked by hand: slowing from at most 3
// by 0.05 halts within 60 steps, so the records for 60 and 120 agree, and turning 3 degrees for
// 120 steps closes a circle back at the start.
static const MotionKind MOTION_KINDS[] = {
    {"constant", 0.5f, 3, 0, 0, 0, 360, 0, 0, 0, 270, true, -1},
    {"speeding up", 0.5f, 3, 0.05f, 0, 0, 360, 0, 0, 0, 270, false, -1},
    {"slowing to a halt", 0.5f, 3, -0.05f, 0, 0, 360, 2, 0, 0, 270, false, -1},
    {"turning", 1, 2, 0, 0, 0, 360, 3, 0, 0, 270, false, -1},
    {"falling", 0.5f, 3, 0, 0, 0, 360, 0, 0, 0.2f, 270, false, -1},
    {"blown sideways", 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 30, false, -1},
    {"direction wiggle", 1, 2, 0, 0, 0, 360, 0, 20, 0, 270, false, -1},
    {"speed wiggle", 1, 2, 0, 0.5f, 0, 360, 0, 0, 0, 270, false, -1},
    {"negative start speed", -2, -1, 0.1f, 0, 0, 360, 1, 0, 0, 270, false, -1},
    {"everything", 0.5f, 2, -0.01f, 0.2f, 0, 360, 0.5f, 5, 0.01f, 270, false, -1},
    {"falling, then constant", 0.5f, 3, 0, 0, 0, 360, 0, 0, 0.2f, 270, false, 0},
    {"constant, then falling", 0.5f, 3, 0, 0, 0, 360, 0, 0, 0, 270, false, 4},
    {"falling, then turning", 0.5f, 3, 0, 0, 0, 360, 0, 0, 0.2f, 270, false, 3},
};
// Must rise, and must end with the 120 at which the test loop stops: the index moves on after each
// record, and a further step would read past the end. The positions that follow are hexadecimal
// floats, which hold a float without rounding; 0x1.9p+6 is 1.5625 * 64 = 100, the start
// coordinate.
static const int MOTION_STEPS[] = {1, 10, 60, 120};

// Positions of the four particles of each kind after each recorded step, as
// the angle form gave them.
static const float MOTION_EXPECTED[][4][4][2] = {
    {  // 0
        {{0x1.8fd4d4p+6, 0x1.9ba2c2p+6}, {0x1.91840ap+6, 0x1.8cbf64p+6}, {0x1.96439ap+6, 0x1.8ec7b4p+6}, {0x1.96a9bcp+6, 0x1.924d66p+6}},
        {{0x1.8e5048p+6, 0x1.022dcap+7}, {0x1.9f2864p+6, 0x1.6f79e8p+6}, {0x1.cea404p+6, 0x1.83cd08p+6}, {0x1.d2a158p+6, 0x1.a705fcp+6}},
        {{0x1.85e1bp+6, 0x1.12897p+8}, {0x1.eaf258p+6, 0x1.99b7p+5}, {0x1.83ec36p+7, 0x1.46ce3p+6}, {0x1.8fe408p+7, 0x1.0d11e8p+7}},
        {{0x1.7bc36p+6, 0x1.c112bp+8}, {0x1.22f22ap+7, 0x1.36e4fcp+1}, {0x1.1fec2ap+8, 0x1.fb38cp+5}, {0x1.2be3eep+8, 0x1.5223ap+7}},
    },
    {  // 1
        {{0x1.8fd416p+6, 0x1.9bd5f4p+6}, {0x1.9199aap+6, 0x1.8c90fcp+6}, {0x1.9675dcp+6, 0x1.8ebdeap+6}, {0x1.96da2p+6, 0x1.925e1ep+6}},
        {{0x1.8e2776p+6, 0x1.07ada8p+7}, {0x1.a3cdeep+6, 0x1.658186p+6}, {0x1.d9701ep+6, 0x1.81b2cp+6}, {0x1.dd06ecp+6, 0x1.aa9da8p+6}},
        {{0x1.80938ep+6, 0x1.6e06fap+8}, {0x1.42c6fcp+7, -0x1.fb8834p+4}, {0x1.1bc61cp+8, 0x1.00d7c6p+6}, {0x1.1e6d8ep+8, 0x1.48d618p+7}},
        {{0x1.66b7c2p+6, 0x1.9604a2p+9}, {0x1.2ad078p+8, -0x1.4697d4p+8}, {0x1.421d4ep+9, -0x1.7f24p+2}, {0x1.417e3ap+9, 0x1.1f9f7ap+8}},
    },
    {  // 2
        {{0x1.903bc4p+6, 0x1.9b6f44p+6}, {0x1.9152cp+6, 0x1.8ce17ep+6}, {0x1.9605d8p+6, 0x1.8e9b76p+6}, {0x1.968c52p+6, 0x1.92027cp+6}},
        {{0x1.a1f22p+6, 0x1.f74ba6p+6}, {0x1.968aa4p+6, 0x1.781d8cp+6}, {0x1.c0ef2cp+6, 0x1.7cd424p+6}, {0x1.ca881ep+6, 0x1.98dee4p+6}},
        {{0x1.23745ap+7, 0x1.3cf5d2p+7}, {0x1.96728p+6, 0x1.729bc8p+6}, {0x1.e01ecep+6, 0x1.5c3b0cp+6}, {0x1.01b94ap+7, 0x1.85efcap+6}},
        {{0x1.23745ap+7, 0x1.3cf5d2p+7}, {0x1.96728p+6, 0x1.729bc8p+6}, {0x1.e01ecep+6, 0x1.5c3b0cp+6}, {0x1.01b94ap+7, 0x1.85efcap+6}},
    },
    {  // 3
        {{0x1.904c2p+6, 0x1.97d964p+6}, {0x1.91bc4ap+6, 0x1.8bb3aep+6}, {0x1.9594d2p+6, 0x1.8e9b38p+6}, {0x1.95c8eap+6, 0x1.91aa62p+6}},
        {{0x1.a4f9d2p+6, 0x1.dac6cp+6}, {0x1.96c3cp+6, 0x1.62abe4p+6}, {0x1.c27158p+6, 0x1.75b7f4p+6}, {0x1.cb75d6p+6, 0x1.92a91ep+6}},
        {{0x1.5e05cap+7, 0x1.8c7e4cp+6}, {0x1.db314ap+5, 0x1.496ceap+6}, {0x1.605bfp+6, 0x1.72ed76p+5}, {0x1.d563c6p+6, 0x1.6980d8p+5}},
        {{0x1.900002p+6, 0x1.8ffffap+6}, {0x1.9p+6, 0x1.900002p+6}, {0x1.9p+6, 0x1.900002p+6}, {0x1.900002p+6, 0x1.900002p+6}},
    },
    {  // 4
        {{0x1.8fd4d4p+6, 0x1.9c6f9p+6}, {0x1.91840ap+6, 0x1.8d8c32p+6}, {0x1.96439ap+6, 0x1.8f948p+6}, {0x1.96a9bcp+6, 0x1.931a32p+6}},
        {{0x1.8e5048p+6, 0x1.182dccp+7}, {0x1.9f2864p+6, 0x1.9b79fp+6}, {0x1.cea404p+6, 0x1.afcd0ap+6}, {0x1.d2a158p+6, 0x1.d305fep+6}},
        {{0x1.85e1bp+6, 0x1.4044acp+9}, {0x1.eaf1ecp+6, 0x1.a136e6p+8}, {0x1.83ebep+7, 0x1.bfb38ep+8}, {0x1.8fe3c2p+7, 0x1.f489p+8}},
        {{0x1.7bc31ap+6, 0x1.db44b8p+10}, {0x1.22f084p+7, 0x1.6b9b76p+10}, {0x1.1feaeap+8, 0x1.7ad9cep+10}, {0x1.2be354p+8, 0x1.95448cp+10}},
    },
    {  // 5
        {{0x1.9058aep+6, 0x1.8fccccp+6}, {0x1.9058aep+6, 0x1.8fccccp+6}, {0x1.9058aep+6, 0x1.8fccccp+6}, {0x1.9058aep+6, 0x1.8fccccp+6}},
        {{0x1.a30d74p+6, 0x1.85p+6}, {0x1.a30d74p+6, 0x1.85p+6}, {0x1.a30d74p+6, 0x1.85p+6}, {0x1.a30d74p+6, 0x1.85p+6}},
        {{0x1.027b8ep+8, 0x1.10003ap+3}, {0x1.027b8ep+8, 0x1.10003ap+3}, {0x1.027b8ep+8, 0x1.10003ap+3}, {0x1.027b8ep+8, 0x1.10003ap+3}},
        {{0x1.6c5e0ap+9, -0x1.06fffap+8}, {0x1.6c5e0ap+9, -0x1.06fffap+8}, {0x1.6c5e0ap+9, -0x1.06fffap+8}, {0x1.6c5e0ap+9, -0x1.06fffap+8}},
    },
    {  // 6
        {{0x1.9057dp+6, 0x1.97d8eap+6}, {0x1.9314bp+6, 0x1.8c8964p+6}, {0x1.95b376p+6, 0x1.8f3b04p+6}, {0x1.95e128p+6, 0x1.914acep+6}},
        {{0x1.9eb606p+6, 0x1.dcda9ep+6}, {0x1.a4815ep+6, 0x1.67262ep+6}, {0x1.c94dfep+6, 0x1.90a58ap+6}, {0x1.c5253p+6, 0x1.aac52ep+6}},
        {{0x1.99966ap+6, 0x1.aeea9cp+7}, {0x1.00d26ap+7, 0x1.30ce74p+5}, {0x1.6f1278p+7, 0x1.5b12eep+6}, {0x1.6d813cp+7, 0x1.06add4p+7}},
        {{0x1.829e4cp+6, 0x1.4acc5ep+8}, {0x1.3b14aep+7, -0x1.776ab4p+4}, {0x1.09eebap+8, 0x1.0ebdbap+6}, {0x1.0b331ep+8, 0x1.3b8c3ep+7}},
    },
    {  // 7
        {{0x1.8fe8ccp+6, 0x1.96411p+6}, {0x1.91f544p+6, 0x1.8bcc7p+6}, {0x1.94137ep+6, 0x1.8f34c8p+6}, {0x1.95b092p+6, 0x1.91f74ep+6}},
        {{0x1.8ed52cp+6, 0x1.e08a2p+6}, {0x1.a7ce18p+6, 0x1.5cecp+6}, {0x1.ca6deep+6, 0x1.849efep+6}, {0x1.d2595ap+6, 0x1.a6ed1ep+6}},
        {{0x1.892b9p+6, 0x1.b39e8cp+7}, {0x1.02be0ap+7, 0x1.27d48p+5}, {0x1.71661cp+7, 0x1.4e052ep+6}, {0x1.72b13p+7, 0x1.02fb1ap+7}},
        {{0x1.82572p+6, 0x1.4f9e88p+8}, {0x1.3d7c0ep+7, -0x1.a0ae06p+4}, {0x1.0d661ap+8, 0x1.0c0a5cp+6}, {0x1.0eb13p+8, 0x1.3df62cp+7}},
    },
    {  // 8
        {{0x1.9p+6, 0x1.9p+6}, {0x1.9p+6, 0x1.9p+6}, {0x1.9p+6, 0x1.9p+6}, {0x1.9p+6, 0x1.9p+6}},
        {{0x1.920984p+6, 0x1.a1deeep+6}, {0x1.95747p+6, 0x1.7edc48p+6}, {0x1.a11256p+6, 0x1.8a5616p+6}, {0x1.a19c7p+6, 0x1.93a7fcp+6}},
        {{0x1.a46e8cp+7, 0x1.cf7ad4p+7}, {0x1.aacdd4p+5, -0x1.053b7cp+6}, {0x1.9c989p+7, -0x1.175e3cp+5}, {0x1.039bcap+8, 0x1.2443acp+5}},
        {{0x1.6997fcp+9, 0x1.9848eap+7}, {-0x1.a9fdacp+8, -0x1.f41e72p+7}, {0x1.27c74p+6, -0x1.09a556p+9}, {0x1.89e26ep+8, -0x1.cb522ep+8}},
    },
    {  // 9
        {{0x1.90101ap+6, 0x1.972456p+6}, {0x1.9164d8p+6, 0x1.8d7bd4p+6}, {0x1.93e106p+6, 0x1.8f4d64p+6}, {0x1.94c68ap+6, 0x1.917d7ap+6}},
        {{0x1.96b88cp+6, 0x1.de47e4p+6}, {0x1.9c422ep+6, 0x1.7565c6p+6}, {0x1.bc038cp+6, 0x1.89c8cp+6}, {0x1.c15f16p+6, 0x1.a29fb8p+6}},
        {{0x1.fc6d1ap+6, 0x1.a82072p+7}, {0x1.a66ca6p+6, 0x1.5d94b4p+6}, {0x1.273bcep+7, 0x1.7897ap+6}, {0x1.3ebd64p+7, 0x1.e20bb8p+6}},
        {{0x1.7ddf1p+7, 0x1.2fff46p+8}, {0x1.a7589p+6, 0x1.60d352p+6}, {0x1.44b878p+7, 0x1.9912b6p+6}, {0x1.8654cep+7, 0x1.14a598p+7}},
    },
    {  // 10
        {{0x1.8fd4d4p+6, 0x1.9c6f9p+6}, {0x1.91840ap+6, 0x1.8d8c32p+6}, {0x1.96439ap+6, 0x1.8f948p+6}, {0x1.96a9bcp+6, 0x1.931a32p+6}},
        {{0x1.8e5048p+6, 0x1.182dccp+7}, {0x1.9f2864p+6, 0x1.9b79fp+6}, {0x1.cea404p+6, 0x1.afcd0ap+6}, {0x1.d2a158p+6, 0x1.d305fep+6}},
        {{0x1.85e1bp+6, 0x1.4044acp+9}, {0x1.eaf1ecp+6, 0x1.a136e6p+8}, {0x1.83ebep+7, 0x1.bfb38ep+8}, {0x1.8fe3c2p+7, 0x1.f489p+8}},
        {{0x1.7bc2e8p+6, 0x1.7fc4a6p+10}, {0x1.22f16p+7, 0x1.101b62p+10}, {0x1.1feb88p+8, 0x1.1f59c2p+10}, {0x1.2be388p+8, 0x1.39c468p+10}},
    },
    {  // 11
        {{0x1.8fd4d4p+6, 0x1.9ba2c2p+6}, {0x1.91840ap+6, 0x1.8cbf64p+6}, {0x1.96439ap+6, 0x1.8ec7b4p+6}, {0x1.96a9bcp+6, 0x1.924d66p+6}},
        {{0x1.8e5048p+6, 0x1.022dcap+7}, {0x1.9f2864p+6, 0x1.6f79e8p+6}, {0x1.cea404p+6, 0x1.83cd08p+6}, {0x1.d2a158p+6, 0x1.a705fcp+6}},
        {{0x1.85e1bp+6, 0x1.12897p+8}, {0x1.eaf258p+6, 0x1.99b7p+5}, {0x1.83ec36p+7, 0x1.46ce3p+6}, {0x1.8fe408p+7, 0x1.0d11e8p+7}},
        {{0x1.7bc36p+6, 0x1.978962p+9}, {0x1.22f216p+7, 0x1.706dc6p+8}, {0x1.1fec16p+8, 0x1.ad671ap+8}, {0x1.2be3e6p+8, 0x1.0b88fap+9}},
    },
    {  // 12
        {{0x1.8fd4d4p+6, 0x1.9c6f9p+6}, {0x1.91840ap+6, 0x1.8d8c32p+6}, {0x1.96439ap+6, 0x1.8f948p+6}, {0x1.96a9bcp+6, 0x1.931a32p+6}},
        {{0x1.8e5048p+6, 0x1.182dccp+7}, {0x1.9f2864p+6, 0x1.9b79fp+6}, {0x1.cea404p+6, 0x1.afcd0ap+6}, {0x1.d2a158p+6, 0x1.d305fep+6}},
        {{0x1.85e1bp+6, 0x1.4044acp+9}, {0x1.eaf1ecp+6, 0x1.a136e6p+8}, {0x1.83ebep+7, 0x1.bfb38ep+8}, {0x1.8fe3c2p+7, 0x1.f489p+8}},
        {{0x1.4d6e54p+9, 0x1.399e72p+9}, {0x1.12c8bp+9, 0x1.878eaap+8}, {0x1.3f813ep+9, 0x1.783424p+8}, {0x1.5342bap+9, 0x1.a85912p+8}},
    },
};

// Sets the whole motion, zeros included, so that a type switched half way keeps nothing of its
// former kind.
static void SetMotion(int type, const MotionKind& k)
{
    ParticleType_SetSpeed(type, k.speedMin, k.speedMax, k.speedIncr, k.speedWiggle);
    ParticleType_SetDirection(type, k.directionMin, k.directionMax, k.directionIncr, k.directionWiggle);
    ParticleType_SetGravity(type, k.gravity, k.gravityDirection);
}

TEST_F(ParticleTest, EachKindOfMotionKeepsItsPositions)
{
    // A kind without recorded positions, or the reverse, stops the build.
    static_assert(std::size(MOTION_EXPECTED) == std::size(MOTION_KINDS));
    for (size_t kind = 0; kind < std::size(MOTION_KINDS); kind++) {
        const MotionKind& k = MOTION_KINDS[kind];
        SCOPED_TRACE(k.name);
        // Each kind starts from an empty engine and the same seed, so its four particles depend
        // neither on the kinds before it nor on their order in the table.
        Runner_ResetAll();
        Random_Seed(99);
        int s = ParticleSystem_Create(), t = ParticleType_Create();
        SetMotion(t, k);
        // Far longer than the 120 steps, so no particle dies and the indices keep naming the same
        // four.
        ParticleType_SetLife(t, 1000, 1000);
        Particle_Create(s, t, 4, 100, 100);
        int record = 0;
        // The length travelled by each particle, which sets how much rounding is accepted.
        float path[4] = {};
        for (int step = 1; step <= 120; step++) {
            // Changes the type after the record of step 60 was compared. The four living particles
            // must follow the new motion from their present velocity, so an engine that stores
            // motion in its own form has to notice the change.
            if (step == 61 && k.then >= 0) SetMotion(t, MOTION_KINDS[k.then]);
            ParticleSystem_Update(s);
            for (int i = 0; i < 4; i++) path[i] += std::hypot(P(s, i).x - P(s, i).previousX, P(s, i).y - P(s, i).previousY);
            if (step != MOTION_STEPS[record]) continue;
            for (int i = 0; i < 4; i++) {
                const float* expected = MOTION_EXPECTED[kind][record][i];
                for (int axis = 0; axis < 2; axis++) {
                    float got = axis == 0 ? P(s, i).x : P(s, i).y;
                    if (k.exact) {
                        EXPECT_EQ(got, expected[axis]) << "particle " << i << " step " << step << " axis " << axis;
                    } else {
                        // The heading rounds differently each step: errors of a
                        // few units in the last place, along the way travelled.
                        float allowed = 1e-4f + 2e-5f * path[i];
                        // After 100 pixels of travel the allowance is 0.0001 + 0.002 = 0.0021.
                        EXPECT_NEAR(got, expected[axis], allowed) << "particle " << i << " step " << step << " axis " << axis;
                    }
                }
            }
            // Reached on recorded steps only, because the other steps leave the loop body early.
            record++;
        }
    }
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
    // Alpha and colour have to be right before the first update, as a particle may be drawn in the
    // step that creates it.
    EXPECT_EQ(P(s, 0).alpha, 1.0f);
    EXPECT_EQ(P(s, 0).colour, 0x0000FF);
    ParticleSystem_Update(s);
    // The brief particle died in its first update, never moved.
    EXPECT_EQ(ParticleSystem_CountParticles(s), 1);
    for (int i = 0; i < 4; i++) ParticleSystem_Update(s);
    EXPECT_EQ(P(s, 0).age, 5);
    // At age 5 of 10 the particle is half way, which is where the middle alpha of 0.5 applies and
    // where the two colours mix equally.
    EXPECT_NEAR(P(s, 0).alpha, 0.5f, 1e-6);
    EXPECT_EQ((uint32_t)P(s, 0).colour, Colour_Merge(0x0000FF, 0xFF0000, 0.5f));
    for (int i = 0; i < 4; i++) ParticleSystem_Update(s);
    // Age 9 of 10 is 0.8 of the way through the second half, so alpha is 0.5 - 0.8 * 0.5 = 0.1.
    EXPECT_NEAR(P(s, 0).alpha, 0.1f, 1e-6);
    // The tenth update brings the age up to the lifetime, and the particle goes without being seen
    // at age 10.
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
}

TEST_F(ParticleTest, ParticlesStayOldestFirstWhenOthersDie)
{
    int s = ParticleSystem_Create(), shortLived = ParticleType_Create(), longLived = ParticleType_Create();
    ParticleType_SetLife(shortLived, 2, 2);
    // The particles at x = 1 and x = 3 live for two steps; the others keep the default lifetime of
    // 100.
    for (int i = 0; i < 4; i++) Particle_Create(s, i % 2 ? shortLived : longLived, 1, (float)i, 0);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    ASSERT_EQ(ParticleSystem_CountParticles(s), 2);
    // The survivors close up in their old order. Filling a gap with the last particle would be
    // quicker but would change the drawing order.
    EXPECT_EQ(P(s, 0).x, 0.0f);
    EXPECT_EQ(P(s, 1).x, 2.0f);
}

TEST_F(ParticleTest, DeathAndStepSpawning)
{
    int s = ParticleSystem_Create(), parent = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_SetLife(parent, 3, 3);
    // A negative number is a chance of one in that many, so -1 gives one child on every step.
    ParticleType_SetStep(parent, -1, child);
    ParticleType_SetDeath(parent, 4, child);
    Particle_Create(s, parent, 1, 7, 8);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);  // one child a step
    ParticleSystem_Update(s);                          // dies: four more
    // The parent is gone and makes no step child as it dies: two children from before and four new
    // ones.
    EXPECT_EQ(ParticleSystem_CountParticles(s), 6);
    // Children spawned during the pass were aged by the same pass.
    EXPECT_EQ(P(s, 5).age, 1);
    EXPECT_EQ(P(s, 5).previousX, 7.0f);
}

TEST_F(ParticleTest, ChanceSpawningMatchesItsRate)
{
    int s = ParticleSystem_Create(), parent = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_SetLife(parent, 1, 1);
    // One death in four leaves a child, so about 1000 are expected from 4000 parents. The standard
    // deviation is the root of 4000 * 0.25 * 0.75, about 27, so the limits of 150 either side
    // leave ample room.
    ParticleType_SetDeath(parent, -4, child);
    // A long life keeps the children from dying in the pass that creates them, which would spoil
    // the count.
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
    // The spawn is refused and reported, while the two particles themselves live on.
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
        // The old A dies on steps 3, 5 and 7. The B it leaves dies in the same pass and leaves a
        // new A, which that pass ages to 1, so one particle remains after each step and its age
        // alternates between 1 and 2.
        ASSERT_EQ(ParticleSystem_CountParticles(c), 1) << step;
        EXPECT_EQ(P(c, 0).type, ta);
        EXPECT_EQ(P(c, 0).age, step % 2 == 1 ? 1 : 2) << step;  // the new A was aged by the pass
    }
    // Making one new A in a pass is allowed, so this chain must not report an error. The message
    // from the first part was reset above for this check.
    EXPECT_STREQ(LastError(), "");

    int d = ParticleSystem_Create(), x = ParticleType_Create(), y = ParticleType_Create(), z = ParticleType_Create();
    ParticleType_SetLife(x, 1, 1);
    ParticleType_SetDeath(x, 1, y);
    ParticleType_SetLife(y, 1, 1);
    ParticleType_SetDeath(y, 1, x);
    Particle_Create(d, x, 1, 0, 0);
    ParticleSystem_Update(d);
    // Both types live for one step, so whatever the chain makes dies in the same pass until the
    // cut, and nothing is left over.
    EXPECT_EQ(ParticleSystem_CountParticles(d), 0);

    // A death chain x2 -> y2 -> z that repeats no type, and a particle that
    // dies into its own type once.
    int e = ParticleSystem_Create(), x2 = ParticleType_Create(), y2 = ParticleType_Create();
    ParticleType_SetLife(x2, 1, 1);
    ParticleType_SetDeath(x2, 2, y2);
    ParticleType_SetLife(y2, 1, 1);
    ParticleType_SetDeath(y2, 3, z);
    ParticleType_SetDeath(z, 1, z);
    // Two steps of life let a z outlast the pass that creates it, which is what ends the chain.
    ParticleType_SetLife(z, 2, 2);
    Particle_Create(e, x2, 1, 0, 0);
    Error_ResetState();
    ParticleSystem_Update(e);
    // One x2 leaves 2 y2, and each of these leaves 3 z, so 2 * 3 = 6 remain.
    EXPECT_EQ(ParticleSystem_CountParticles(e), 6);
    ParticleSystem_Update(e);
    // Dying into the own type is accepted here, unlike spawning it on each step: the new z gets
    // age 1 of 2 in this pass and lives on.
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
    // Destroyed while its particle lives. The particle holds its own lifetime of 2 and can still
    // age, but speed and children come from the type and are gone with it.
    ParticleType_Destroy(t);
    ParticleSystem_Update(s);
    EXPECT_EQ(P(s, 0).x, 0.0f);
    EXPECT_EQ(P(s, 0).age, 1);
    ParticleSystem_Update(s);
    // It dies at the second step, and the count of 0 shows that none of the five children was
    // made.
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
}

TEST_F(ParticleTest, EmitterRegionsAndBursts)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    int e = ParticleEmitter_Create(s);
    EXPECT_EQ(e, 0);
    // An emitter needs an existing system; without one the result is -1 instead of an index.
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
        // Removes the particles of the last case but keeps the emitter, whose region is then set
        // anew.
        ParticleSystem_ClearParticles(s);
        ParticleEmitter_SetRegion(s, e, c.xmin, c.xmax, c.ymin, c.ymax, c.shape, c.distribution);
        ParticleEmitter_Burst(s, e, t, 200);
        ASSERT_EQ(ParticleSystem_CountParticles(s), 200) << c.shape;
        for (int i = 0; i < 200; i++) {
            // Scales x to 0..1 across a region 100 wide. The rectangle is the exception with its
            // width of 0, and its branch does not use this value.
            float u = (P(s, i).x - c.xmin) / 100.0f, y = P(s, i).y;
            if (c.shape == PS_SHAPE_LINE) {
                // The line runs from the corner (0, 10) to (100, 60), so y follows from x whatever
                // the distribution.
                EXPECT_NEAR(y, 10.0f + u * 50.0f, 1e-3);
            }
            if (c.shape == PS_SHAPE_ELLIPSE) {
                float v = y / 100.0f;
                // In scaled coordinates the ellipse is a circle of radius 0.5 around the middle,
                // and 0.5 squared is 0.25. The small extra allows for rounding.
                EXPECT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.25f + 1e-5);
            }
            if (c.shape == PS_SHAPE_DIAMOND) {
                // The diamond's edge is where the distances along both axes add up to 0.5.
                EXPECT_LE(std::fabs(u - 0.5f) + std::fabs(y / 100 - 0.5f), 0.5f + 1e-5);
            }
            if (c.shape == PS_SHAPE_RECTANGLE) {
                // With equal limits the result must be exactly 5, not a value near it.
                EXPECT_EQ(P(s, i).x, 5.0f);
            }
        }
    }

    ParticleSystem_ClearParticles(s);
    ParticleEmitter_Burst(s, e, t, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
    // Each call has a chance of one in three to make a particle, so 3000 calls give about 1000. A
    // loop is needed because a negative number makes at most one per burst.
    for (int i = 0; i < 3000; i++) ParticleEmitter_Burst(s, e, t, -3);
    EXPECT_GT(ParticleSystem_CountParticles(s), 850);
    EXPECT_LT(ParticleSystem_CountParticles(s), 1150);
}

TEST_F(ParticleTest, StreamsAndEmitterSlots)
{
    int s = ParticleSystem_Create(), t = ParticleType_Create();
    int e = ParticleEmitter_Create(s);
    // A positive stream number adds that many particles at each update of the system.
    ParticleEmitter_SetStream(s, e, t, 3);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);
    EXPECT_EQ(P(s, 0).age, 0);  // born after the move

    ParticleEmitter_Destroy(s, e);
    EXPECT_EQ(ParticleEmitter_Exists(s, e), 0);
    // The slot still lies within the table, so the number is kept there, but the update passes
    // over an emitter that does not exist.
    ParticleEmitter_SetStream(s, e, t, 5);  // stored, but no stream runs
    EXPECT_EQ(ParticleSystem_Get(s)->emitters[e].streamNumber, 5);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 3);
    EXPECT_EQ(ParticleEmitter_Create(s), e);  // the slot again, zeroed
    // Without the zeroing, the reused emitter would start with the stream of 5 stored above.
    EXPECT_EQ(ParticleSystem_Get(s)->emitters[e].streamNumber, 0);

    ConsoleLines console;
    // The two ways to fail have separate messages: a missing system is noticed first, then a
    // missing emitter in a system that exists.
    ParticleEmitter_SetStream(s + 1, 0, t, 1);
    ParticleEmitter_SetStream(s, 4, t, 1);
    EXPECT_EQ(console.text,
              "part_emitter_stream :: particle system does not exist!\n"
              "part_emitter_stream :: specified emitter does not exist\n");
    ParticleEmitter_DestroyAll(s);
    // Destroying them all also empties the table, unlike destroying one, which leaves its slot for
    // reuse.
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
    // Turning automatic updates off affects the common update alone; a direct call still moves the
    // system on.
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
    // Both depths truncate to 10, so the two systems must share one layer. Rounding 10.9 to 11
    // would split them.
    ParticleSystem_SetDepth(a, 10.2f);
    ParticleSystem_SetDepth(b, 10.9f);
    CLayerElement* ea = Layers_FindElement(&room, ParticleSystem_Get(a)->layerElement);
    CLayerElement* eb = Layers_FindElement(&room, ParticleSystem_Get(b)->layerElement);
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    EXPECT_EQ(ea->layer, eb->layer);
    EXPECT_EQ(ea->layer->depth, 10);
    // Within the layer the elements keep the order in which they were added.
    EXPECT_EQ(ea->next, eb);
    // The cast relies on particle systems being entered as elements of this type; the index leads
    // back to the system.
    EXPECT_EQ(((CLayerParticleElement*)ea)->systemIndex, a);

    ParticleSystem_Clear(a);
    EXPECT_EQ(ParticleSystem_Get(a)->layerElement, -1);
    ParticleSystems_DetachFromRoom();
    EXPECT_EQ(ParticleSystem_Get(b)->layerElement, -1);
    EXPECT_EQ(room.layerHead, nullptr);  // the emptied dynamic layer went too
    // Attaching covers system a too, although its element was dropped by the clear and not by the
    // detach.
    ParticleSystems_AttachToRoom();
    EXPECT_NE(ParticleSystem_Get(a)->layerElement, -1);
    EXPECT_NE(ParticleSystem_Get(b)->layerElement, -1);
    // Resetting the systems has to take their elements out of the running room, and the layer made
    // for them goes as well.
    ParticleSystems_Init();
    EXPECT_EQ(room.layerHead, nullptr);
    Layers_ClearRoom(&room);
    // The room is a local object that ends with this function, while TearDown resets the runner
    // afterwards, so the global pointer must not refer to it any longer.
    Current_Room = previous;
}

}  // namespace
