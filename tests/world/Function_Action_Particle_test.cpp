/*
 * Checks the action builtins that reach particle types and emitters through small slot numbers,
 * and the action that makes a ready effect. A slot holds the id of the real object, so the tests
 * read the id from the slot and then inspect the object behind it. The system is created first,
 * then types and emitters in their slots, and only then can an emitter burst or stream.
 * Argument_Relative is a global read by the actions, so it has to be set before the call it is
 * meant for.
 */
#include "world/Function_Action_Particle.h"

#include <gtest/gtest.h>

#include "world/MotionTestSupport.h"
#include "world/Particle_Effect.h"
#include "world/Particle_Main.h"
#include "world/Run_Globals.h"

using motiontest::SelfCall;

namespace {

class ActionParticleTest : public motiontest::ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
    }
};

TEST_F(ActionParticleTest, SystemSlotsAndTypes)
{
    EXPECT_EQ(Action_ParticleSystem(), -1);
    // The slot reads 0 before a system has been created and -1 afterwards, so -1 marks an empty
    // slot only once the create action has run.
    EXPECT_EQ(Action_ParticleTypeSlot(3), 0);
    SelfCall create(F_ActionPartsystCreate, nullptr, {Real(-20)});
    int system = Action_ParticleSystem();
    ASSERT_EQ(ParticleSystem_Exists(system), 1);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, -20.0f);
    EXPECT_EQ(Action_ParticleTypeSlot(3), -1);
    EXPECT_EQ(Action_ParticleEmitterSlot(15), -1);

    SelfCall type(F_ActionParttypeCreate, nullptr, {Real(2), Real(PT_SHAPE_DISK), Real(-1), Real(0.5), Real(1), Real(0.1)});
    int t = Action_ParticleTypeSlot(2);
    ASSERT_EQ(ParticleType_Exists(t), 1);
    EXPECT_EQ(ParticleType_Get(t)->shape, PT_SHAPE_DISK);
    EXPECT_EQ(ParticleType_Get(t)->sizeIncr, 0.1f);
    // The action takes a start and an end alpha, and the middle one is their mean: (1 + 0) / 2 =
    // 0.5.
    SelfCall colour(F_ActionParttypeColor, nullptr, {Real(2), Real(0), Real(0xFF), Real(0xFF00), Real(1), Real(0)});
    EXPECT_EQ(ParticleType_Get(t)->colourMode, PT_COLOUR_MIX);
    EXPECT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
    // The last argument slows the particles, so 0.25 is stored as an increment of -0.25.
    SelfCall speed(F_ActionParttypeSpeed, nullptr, {Real(2), Real(1), Real(2), Real(10), Real(20), Real(0.25)});
    EXPECT_EQ(ParticleType_Get(t)->speedIncr, -0.25f);
    EXPECT_EQ(ParticleType_Get(t)->directionMax, 20.0f);
    // Slot 4 had no type yet, so this action also makes one. The secondary types are given as
    // slots but stored as ids: slot 2 becomes t.
    SelfCall secondary(F_ActionParttypeSecondary, nullptr, {Real(4), Real(2), Real(1), Real(9), Real(3)});
    const CParticleType* other = ParticleType_Get(Action_ParticleTypeSlot(4));
    EXPECT_EQ(other->stepType, t);
    EXPECT_EQ(other->deathType, -1);  // slot 9 is empty
    EXPECT_EQ(other->deathNumber, 3);
    // A slot outside the table makes nothing.
    int types = ParticleTypes.count;
    SelfCall outside(F_ActionParttypeLife, nullptr, {Real(16), Real(1), Real(2)});
    EXPECT_EQ(ParticleTypes.count, types);

    SelfCall destroy(F_ActionPartsystDestroy, nullptr, {});
    EXPECT_EQ(ParticleSystem_Exists(system), 0);
    EXPECT_EQ(Action_ParticleSystem(), -1);
    EXPECT_EQ(Action_ParticleTypeSlot(2), t);  // the slots keep their values
}

TEST_F(ActionParticleTest, EmittersMustBeCreatedBeforeTheyBurst)
{
    SelfCall create(F_ActionPartsystCreate, nullptr, {Real(0)});
    SelfCall type(F_ActionParttypeLife, nullptr, {Real(0), Real(50), Real(50)});
    Error_ResetState();
    SelfCall early(F_ActionPartemitBurst, nullptr, {Real(1), Real(0), Real(5)});
    EXPECT_STREQ(Error_GetLastMessage(), "The particle emitter must first be created.");
    CInstance* self = Add(1, 100, 200);
    Argument_Relative = 1;
    // The region is offset by the position of self at creation, so 0 to 10 becomes x 100 to 110
    // and y 200 to 210. Later bursts keep that region although the flag is cleared.
    SelfCall emitter(F_ActionPartemitCreate, self, {Real(1), Real(PS_SHAPE_LINE), Real(0), Real(10), Real(0), Real(10)});
    Argument_Relative = 0;
    int system = Action_ParticleSystem();
    SelfCall burst(F_ActionPartemitBurst, nullptr, {Real(1), Real(0), Real(5)});
    ASSERT_EQ(ParticleSystem_CountParticles(system), 5);
    EXPECT_GE(ParticleSystem_Get(system)->particles[0].x, 100.0f);
    EXPECT_LE(ParticleSystem_Get(system)->particles[0].y, 210.0f);
    SelfCall stream(F_ActionPartemitStream, nullptr, {Real(1), Real(0), Real(2)});
    // One update adds the two streamed particles to the five from the burst. The type's life of 50
    // steps keeps those five alive.
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 7);

    // The id must be saved now, because destroying the emitter sets its slot back to -1.
    int first = Action_ParticleEmitterSlot(1);
    SelfCall destroy(F_ActionPartemitDestroy, nullptr, {Real(1)});
    EXPECT_EQ(Action_ParticleEmitterSlot(1), -1);
    EXPECT_EQ(ParticleEmitter_Exists(system, first), 0);
    SelfCall again(F_ActionPartemitCreate, nullptr, {Real(1), Real(0), Real(0), Real(1), Real(0), Real(1)});
    EXPECT_EQ(ParticleEmitter_Exists(system, Action_ParticleEmitterSlot(1)), 1);
}

TEST_F(ActionParticleTest, EffectAtThePositionOrRelative)
{
    CInstance* self = Add(1, 40, 50);
    // The last argument picks the system: 0 draws above and 1 below. Without the relative flag the
    // position of self plays no part, so x stays 5.
    SelfCall above(F_ActionEffect, self, {Real(EF_RING), Real(5), Real(6), Real(0), Real(0xFF), Real(0)});
    const CParticleSystem* system = ParticleSystem_Get(Effect_AboveSystem());
    ASSERT_EQ(system->liveCount, 1);
    EXPECT_EQ(system->particles[0].x, 5.0f);
    Argument_Relative = 1;
    SelfCall below(F_ActionEffect, self, {Real(EF_RING), Real(5), Real(6), Real(0), Real(0xFF), Real(1)});
    system = ParticleSystem_Get(Effect_BelowSystem());
    ASSERT_EQ(system->liveCount, 1);
    // The offset is added to self: 40 + 5 and 50 + 6.
    EXPECT_EQ(system->particles[0].x, 45.0f);
    EXPECT_EQ(system->particles[0].y, 56.0f);
}

}  // namespace
