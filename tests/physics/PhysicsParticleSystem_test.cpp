/*
 * Steps a particle system against Box2D worlds and checks where the particles end up, how they are
 * numbered and what input is refused. The fixture owns a world and a separate particle system,
 * with helpers that add boxes, particle blocks and single particles. Tests read and write the
 * system's arrays directly by particle index, and a group is the half-open index range from first
 * to last. Destruction takes effect at the next step, which renumbers the particles, so indices
 * taken before it may no longer fit. The physical tests compare positions, widths or speeds with
 * bounds, often beside a control case without the flag in question.
 */
#include "physics/PhysicsParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Error.h"
#include "host/Runner_Reset.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsLibrary.h"

namespace {

const float DT = 1.0f / 60.0f;

struct PhysicsParticleSystemTest : ::testing::Test {
    b2World* world = nullptr;
    PhysicsParticleSystem* system = nullptr;

    void SetUp() override
    {
        Runner_ResetAll();
        g_ShowErrorDialogs = false;
        world = PhysicsLibrary_CreateWorld(0, 10);
        system = new PhysicsParticleSystem();
    }
    void TearDown() override
    {
        // The system is not part of the world and has to be deleted separately. Some tests replace
        // it, so this frees whichever one is current.
        delete system;
        PhysicsLibrary_DestroyWorld(world);
        Runner_ResetAll();
    }

    // The extents are half sizes: a half height of 0.5 at y 10.5 puts the top face at y 10. A
    // sensor fixture is reported by Box2D but gives no solid contact.
    b2Body* Box(b2BodyType type, float x, float y, float hx, float hy, bool sensor = false)
    {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(hx, hy);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1;
        fixture.isSensor = sensor;
        body->CreateFixture(&fixture);
        return body;
    }

    // Null when the system refuses the definition. The shape is a local, so the definition's
    // pointer to it is good only during the call. The user data is given to every particle of the
    // group.
    PhysicsParticleGroup* Block(uint32_t flags, float x, float y, float hx, float hy, int64_t userData = 0)
    {
        b2PolygonShape shape;
        shape.SetAsBox(hx, hy);
        PhysicsParticleGroupDef def;
        def.flags = flags;
        def.position.Set(x, y);
        def.shape = &shape;
        def.userData = userData;
        return system->CreateParticleGroup(def);
    }

    // The new particle's index, or -1 when it is refused.
    int32_t Particle(uint32_t flags, float x, float y, float vx = 0, float vy = 0, int64_t userData = 0)
    {
        PhysicsParticleDef def;
        def.flags = flags;
        def.position.Set(x, y);
        def.velocity.Set(vx, vy);
        def.userData = userData;
        return system->CreateParticle(def);
    }

    // Steps the particles alone. Bodies do not move by themselves here, so a test that needs them
    // to move must also step the world.
    void Run(int steps)
    {
        for (int i = 0; i < steps; i++) system->Step(world, DT);
    }

    // Measures between the centres of the outermost particles, not their edges. An empty group
    // would give -2e9, so the group needs at least one particle.
    float Width(const PhysicsParticleGroup* g) const
    {
        float low = 1e9f, high = -1e9f;
        for (int32_t i = g->first; i < g->last; i++) {
            low = std::min(low, system->position[i].x);
            high = std::max(high, system->position[i].x);
        }
        return high - low;
    }

    std::vector<int64_t> UserData() const { return std::vector<int64_t>(system->userData, system->userData + system->count); }
};

// The lattice points k × stride (k whole) of the interval [-h, h].
static int LatticeCount(float h, float stride)
{
    // Counts by trial instead of dividing, which is right as long as h is under about 1000
    // strides.
    int n = 0;
    for (int k = -1000; k <= 1000; k++) n += std::fabs(k * stride) <= h ? 1 : 0;
    return n;
}

TEST_F(PhysicsParticleSystemTest, AGroupFillsItsShapeWithTheCountTheSpacingGives)
{
    // A circle above zero selects the circle shape; otherwise hx and hy give the box.
    struct Case {
        float radius, hx, hy, circle, angle;
        b2Vec2 at;
    };
    const Case cases[] = {
        {0.5f, 2.0f, 1.0f, 0, 0, b2Vec2(0, 0)},
        {0.5f, 2.0f, 1.0f, 0, 0.7f, b2Vec2(30, -4)},  // the frame moves and turns the lattice with it
        {0.2f, 1.1f, 3.05f, 0, 0, b2Vec2(1, 1)},
        {0.5f, 0, 0, 2.0f, 0, b2Vec2(5, 5)},
        {0.25f, 0, 0, 0.1f, 0, b2Vec2(0, 0)},  // only the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " box " << c.hx << "x" << c.hy << " circle " << c.circle);
        // A new system per case, so that the total count equals the group's count.
        delete system;
        system = new PhysicsParticleSystem();
        ASSERT_TRUE(system->SetRadius(c.radius));
        float stride = PARTICLE_STRIDE * 2 * c.radius;
        b2PolygonShape box;
        box.SetAsBox(c.hx, c.hy);
        b2CircleShape circle;
        circle.m_radius = c.circle;
        PhysicsParticleGroupDef def;
        def.position = c.at;
        def.angle = c.angle;
        def.shape = c.circle > 0 ? (const b2Shape*)&circle : &box;
        PhysicsParticleGroup* g = system->CreateParticleGroup(def);
        ASSERT_NE(g, nullptr);
        int expected = 0;
        if (c.circle > 0) {
            for (int i = -100; i <= 100; i++) {
                for (int j = -100; j <= 100; j++) {
                    // The comparison adds 0 or 1. For radius 2 and stride 0.75 the squares i² + j²
                    // may reach 7, which gives 21 points.
                    expected += (i * stride) * (i * stride) + (j * stride) * (j * stride) <= c.circle * c.circle;
                }
            }
        } else {
            // In the first case the stride is 0.75, so a half width of 2 holds k = -2..2 and a
            // half height of 1 holds k = -1..1: 5 × 3 = 15 particles.
            expected = LatticeCount(c.hx, stride) * LatticeCount(c.hy, stride);
        }
        EXPECT_EQ(g->last - g->first, expected);
        EXPECT_EQ(system->count, expected);
        // The lattice is symmetric about the shape's origin, so its centre is the group's position
        // whatever the angle.
        b2Vec2 centre = system->GroupCentre(g);
        EXPECT_NEAR(centre.x, c.at.x, 1e-3f);
        EXPECT_NEAR(centre.y, c.at.y, 1e-3f);
    }
}

TEST_F(PhysicsParticleSystemTest, WaterSpreadsAndStaysAboveTheGround)
{
    Box(b2_staticBody, 0, 10.5f, 8, 0.5f);  // top at y 10 (gravity points down the y axis)
    // The inner faces of the two walls are at x -8 and 8, the limits checked below.
    Box(b2_staticBody, -8.5f, 5, 0.5f, 6);
    Box(b2_staticBody, 8.5f, 5, 0.5f, 6);
    system->SetRadius(0.1f);
    // A stride of 0.15 puts 13 particles on each side, 169 in all.
    PhysicsParticleGroup* water = Block(0, 0, 7, 1, 1);
    int32_t count = system->count;
    ASSERT_GT(count, 100);
    float before = Width(water);
    Run(300);
    ASSERT_EQ(system->count, count);
    for (int32_t i = 0; i < count; i++) {
        ASSERT_TRUE(std::isfinite(system->position[i].x) && std::isfinite(system->position[i].y));
        ASSERT_LE(system->position[i].y, 10.0f) << "particle " << i << " went through the ground";
        ASSERT_LE(std::fabs(system->position[i].x), 8.0f) << "particle " << i << " went through a wall";
    }
    EXPECT_GT(Width(water), 1.5f * before);
    // The y axis points down, so the lowest particle has the greatest y.
    float lowest = 0;
    for (int32_t i = 0; i < count; i++) lowest = std::max(lowest, system->position[i].y);
    EXPECT_GT(lowest, 9.5f) << "the water reached the ground";
}

TEST_F(PhysicsParticleSystemTest, AnElasticBlockKeepsItsShapeWhereWaterSpreads)
{
    struct Case {
        uint32_t flags;
        float lowest, highest;  // width after falling, as a share of the width before
    };
    // Plain water is the control: it must widen by at least half, with 100 as a loose upper bound,
    // while the elastic block may change by 15 percent. Both start 0.9 wide, so the elastic one
    // must end between 0.765 and 1.035.
    const Case cases[] = {{0, 1.5f, 100}, {PARTICLE_ELASTIC, 0.85f, 1.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        // Gives every case a new world and system. The framework's own TearDown frees the last
        // pair.
        TearDown();
        SetUp();
        Box(b2_staticBody, 0, 10.5f, 20, 0.5f);
        system->SetRadius(0.1f);
        PhysicsParticleGroup* g = Block(c.flags, 0, 8, 0.5f, 0.5f);
        float before = Width(g);
        Run(240);
        float ratio = Width(g) / before;
        EXPECT_GE(ratio, c.lowest);
        EXPECT_LE(ratio, c.highest);
    }
}

// A frame whose rate does not divide the update speed ends with a short
// sub-step; the neighbour forces must not grow with its shortness, or
// resting water blows apart.
TEST_F(PhysicsParticleSystemTest, AShortSubStepLeavesRestingWaterAtRest)
{
    Box(b2_staticBody, 0, 10.5f, 8, 0.5f);
    Box(b2_staticBody, -8.5f, 5, 0.5f, 6);
    Box(b2_staticBody, 8.5f, 5, 0.5f, 6);
    system->SetRadius(0.1f);
    Block(0, 0, 7, 2, 2);
    // Five seconds to settle, so that speed found afterwards comes from the uneven steps and not
    // from the fall.
    Run(300);
    for (int frame = 0; frame < 10; frame++) {
        system->Step(world, DT, DT);
        // A hundredth of the step before it. A force that grew with one over the step's length
        // would be a hundred times stronger here.
        system->Step(world, DT / 100, DT);
    }
    for (int32_t i = 0; i < system->count; i++) {
        // Settled water still moves a little, so the limit is well above zero yet below what a
        // burst would give.
        ASSERT_LT(system->velocity[i].Length(), 3.0f) << "particle " << i;
        ASSERT_LE(system->position[i].y, 10.0f) << "particle " << i;
    }
}

TEST_F(PhysicsParticleSystemTest, AWallParticleDoesNotMove)
{
    Box(b2_staticBody, 0, 10.5f, 20, 0.5f);
    system->SetRadius(0.1f);
    Block(0, 0, 8, 1, 1);
    // Placed inside the falling block and given a starting velocity, so gravity, neighbours and
    // its own speed all try to move it. The comparisons are exact because it must not drift at
    // all.
    int32_t wall = Particle(PARTICLE_WALL, 0, 8, 5, -3);
    // Lies beneath the block, whose lowest particles start at 8.9, so the water falls onto it.
    int32_t under = Particle(PARTICLE_WALL, 0.3f, 9.2f);
    Run(200);
    EXPECT_EQ(system->position[wall].x, 0.0f);
    EXPECT_EQ(system->position[wall].y, 8.0f);
    EXPECT_EQ(system->position[under].x, 0.3f);
    EXPECT_EQ(system->position[under].y, 9.2f);
    EXPECT_EQ(system->velocity[wall].x, 0.0f);
}

// Two particles alone without gravity: what each flag does to the pair.
TEST_F(PhysicsParticleSystemTest, EachFlagActsOnAPairAsItsNameSays)
{
    enum Measure { DISTANCE, TANGENTIAL_SPEED };
    struct Case {
        const char* name;
        uint32_t flags;
        float distance;       // start, in diameters
        float separation;     // start speed apart (diameters a second)
        float sideways;       // start speed of b along the pair's normal (diameters a second)
        // The sliding cases run only five steps: 6 diameters a second for 5/60 s is half a
        // diameter, which takes the pair from 0.5 to about 0.71 diameters apart, still
        // overlapping. Over 30 steps they would part and viscosity could no longer act.
        int steps;
        Measure measure;
        float low, high;      // the measure after the steps
    };
    const Case cases[] = {
        {"water pair half overlapping stays", 0, 0.5f, 0, 0, 30, DISTANCE, 0.49f, 0.51f},
        {"powder pair half overlapping parts", PARTICLE_POWDER, 0.5f, 0, 0, 30, DISTANCE, 0.7f, 10},
        {"water pair apart stays", 0, 0.8f, 0, 0, 30, DISTANCE, 0.79f, 0.81f},
        {"tensile pair apart pulls together", PARTICLE_TENSILE, 0.8f, 0, 0, 30, DISTANCE, 0, 0.75f},
        {"sliding water pair keeps sliding", 0, 0.5f, 0, 6, 5, TANGENTIAL_SPEED, 5.5f, 6.5f},
        {"sliding viscous pair slows", PARTICLE_VISCOUS, 0.5f, 0, 6, 5, TANGENTIAL_SPEED, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        world->SetGravity(b2Vec2(0, 0));
        // Distances and speeds scale with the diameter, so the bounds do not depend on the default
        // radius.
        float d = 2 * system->radius;
        int32_t a = Particle(c.flags, 0, 0, -0.5f * c.separation * d, 0);
        int32_t b = Particle(c.flags, c.distance * d, 0, 0.5f * c.separation * d, c.sideways * d);
        Run(c.steps);
        float value = c.measure == DISTANCE
                          ? b2Distance(system->position[a], system->position[b]) / d
                          : (system->velocity[b].y - system->velocity[a].y) / d;
        EXPECT_GE(value, c.low);
        EXPECT_LE(value, c.high);
    }
}

TEST_F(PhysicsParticleSystemTest, SpringsPullAStretchedPairBackToItsLength)
{
    world->SetGravity(b2Vec2(0, 0));
    system->SetRadius(0.5f);
    // A box of two lattice points: 0 and one stride.
    b2PolygonShape shape;
    // At radius 0.5 the stride is 0.75, so x from -0.1 to 0.8 holds 0 and 0.75, and y holds only
    // the row at 0.
    b2Vec2 corners[4] = {b2Vec2(-0.1f, -0.1f), b2Vec2(0.8f, -0.1f), b2Vec2(0.8f, 0.1f), b2Vec2(-0.1f, 0.1f)};
    shape.Set(corners, 4);
    // The run without springs shows that the same push does part the pair when nothing holds it.
    for (uint32_t flags : {PARTICLE_SPRING, 0u}) {
        SCOPED_TRACE(flags);
        delete system;
        system = new PhysicsParticleSystem();
        system->SetRadius(0.5f);
        PhysicsParticleGroupDef def;
        def.flags = flags;
        def.shape = &shape;
        PhysicsParticleGroup* g = system->CreateParticleGroup(def);
        ASSERT_EQ(g->last - g->first, 2);
        EXPECT_EQ(system->springCount, flags ? 1 : 0);
        // The pair parts at 4 units a second, so over the two seconds of the run loose particles
        // get far beyond the limit of 2.
        system->velocity[0].Set(-2, 0);
        system->velocity[1].Set(2, 0);
        Run(120);
        float distance = b2Distance(system->position[0], system->position[1]);
        if (flags) {
            // The spring's rest length is the distance at creation, one stride.
            EXPECT_NEAR(distance, 0.75f, 0.1f);
        } else {
            EXPECT_GT(distance, 2.0f);
        }
    }
}

TEST_F(PhysicsParticleSystemTest, ParticlesCollideWithFixturesThatAreNotSensors)
{
    for (bool sensor : {false, true}) {
        SCOPED_TRACE(sensor ? "sensor" : "solid");
        TearDown();
        SetUp();
        Box(b2_staticBody, 0, 10.5f, 5, 0.5f, sensor);
        system->SetRadius(0.1f);
        int32_t p = Particle(0, 0, 8);
        Run(120);
        if (sensor) {
            // Past the bottom face of the box at y 11, so it fell right through.
            EXPECT_GT(system->position[p].y, 11.0f);
        } else {
            // Resting on the top face at y 10, the centre stays one radius of 0.1 above it.
            EXPECT_NEAR(system->position[p].y, 9.9f, 0.02f);
        }
    }
}

TEST_F(PhysicsParticleSystemTest, ParticlesPushADynamicBody)
{
    world->SetGravity(b2Vec2(0, 0));
    b2Body* box = Box(b2_dynamicBody, 2, 0, 0.5f, 0.5f);
    system->SetRadius(0.1f);
    Block(0, 0, 0, 0.5f, 0.5f);
    for (int32_t i = 0; i < system->count; i++) system->velocity[i].Set(5, 0);
    for (int i = 0; i < 30; i++) {
        // Both must be stepped: the particles change the box's velocity and the world moves the
        // box. The block's front needs about 12 of the 30 steps to cover the gap at 5 units a
        // second.
        world->Step(DT, 8, 3);
        system->Step(world, DT);
    }
    EXPECT_GT(box->GetLinearVelocity().x, 0.1f);
}

TEST_F(PhysicsParticleSystemTest, DestroyedParticlesGoAtTheNextStepAndTheRestCloseUp)
{
    world->SetGravity(b2Vec2(0, 0));
    // Ten units apart the particles do not touch, and each one's user data equals its first index,
    // so the survivors can be told apart after renumbering.
    for (int i = 0; i < 5; i++) Particle(0, 10.0f * (float)i, 0, 0, 0, i);
    EXPECT_TRUE(system->DestroyParticle(1));
    EXPECT_TRUE(system->DestroyParticle(3));
    // A second request for the same particle is still accepted, because its index stays valid
    // until the step.
    EXPECT_TRUE(system->DestroyParticle(3));
    EXPECT_FALSE(system->DestroyParticle(5));
    EXPECT_FALSE(system->DestroyParticle(-1));
    EXPECT_EQ(system->count, 5) << "numbers stay until the step";
    system->Step(world, DT);
    EXPECT_EQ(UserData(), (std::vector<int64_t>{0, 2, 4}));
    // Index 2 now holds the former particle 4, which started at x 40: positions move along with
    // the user data.
    EXPECT_EQ(system->position[2].x, 40.0f);
}

TEST_F(PhysicsParticleSystemTest, AGroupKeepsItsRangeAndIsFreedWithItsLastParticle)
{
    world->SetGravity(b2Vec2(0, 0));
    system->SetRadius(0.5f);
    std::vector<PhysicsParticleGroup*> freed;
    system->context = &freed;
    // The lambda captures nothing; the vector reaches it through the context pointer set above.
    system->groupFreed = [](void* context, PhysicsParticleGroup* g) {
        ((std::vector<PhysicsParticleGroup*>*)context)->push_back(g);
    };
    // A loose particle at index 0, so the first group starts at 1 and its range is not trivially
    // right.
    Particle(0, -50, 0, 0, 0, 100);
    PhysicsParticleGroup* a = Block(0, 0, 0, 1, 1, 1);  // 9 particles
    PhysicsParticleGroup* b = Block(0, 20, 0, 1, 1, 2);
    ASSERT_EQ(a->last - a->first, 9);
    system->DestroyParticle(a->first + 4);
    system->DestroyParticlesInGroup(b);
    system->Step(world, DT);
    // Group a held 1 to 10 and lost one particle, so it ends at 9. With the loose particle that
    // leaves 9 of the 19.
    EXPECT_EQ(a->first, 1);
    EXPECT_EQ(a->last, 9);
    EXPECT_EQ(system->count, 9);
    EXPECT_EQ(freed, std::vector<PhysicsParticleGroup*>{b});
    // The group is freed by now, so b may be compared as a pointer but not read.
    EXPECT_FALSE(system->Owns(b));
    EXPECT_EQ(system->groupCount, 1);

    // A group whose shape holds no lattice point goes at the next step.
    b2PolygonShape between;
    // The corners lie between lattice points 0 and 0.75, so none falls inside. Creation still
    // succeeds, with an empty range.
    b2Vec2 corners[4] = {b2Vec2(0.1f, 0.1f), b2Vec2(0.2f, 0.1f), b2Vec2(0.2f, 0.2f), b2Vec2(0.1f, 0.2f)};
    between.Set(corners, 4);
    PhysicsParticleGroupDef def;
    def.shape = &between;
    PhysicsParticleGroup* empty = system->CreateParticleGroup(def);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->last - empty->first, 0);
    system->Step(world, DT);
    EXPECT_EQ(freed.back(), empty);
    EXPECT_EQ(system->groupCount, 1);
}

TEST_F(PhysicsParticleSystemTest, JoiningMovesTheSecondGroupBehindTheFirst)
{
    world->SetGravity(b2Vec2(0, 0));
    system->SetRadius(0.5f);
    PhysicsParticleGroup* a = Block(PARTICLE_SPRING, 0, 0, 0.8f, 0.1f, 1);  // rows of 3, 0.75 apart
    Particle(0, -50, 0, 0, 0, 9);
    // Centred three strides from a, so its first particle at 1.5 is one stride from a's last at
    // 0.75.
    PhysicsParticleGroup* b = Block(PARTICLE_SPRING, 2.25f, 0, 0.8f, 0.1f, 2);
    PhysicsParticleGroup* c = Block(0, 20, 0, 0.8f, 0.1f, 3);
    // Each row of three has two springs; group c has no spring flag and adds none.
    ASSERT_EQ(system->springCount, 4);
    system->JoinParticleGroups(a, b);
    EXPECT_FALSE(system->Owns(b));
    // The loose particle stood at index 3 between the groups. Joining moves b's three ahead of it
    // to 3..5 and pushes it to 6, while c keeps its place.
    EXPECT_EQ(UserData(), (std::vector<int64_t>{1, 1, 1, 2, 2, 2, 9, 3, 3, 3}));
    EXPECT_EQ(a->first, 0);
    EXPECT_EQ(a->last, 6);
    EXPECT_EQ(c->first, 7);
    EXPECT_EQ(system->group[3], a);
    // The two rows touch end to end: one spring joins them.
    EXPECT_EQ(system->springCount, 5);
    // Springs hold particle indices, so they must follow the move; after it they all lie within
    // the joined range 0..5.
    for (int32_t k = 0; k < system->springCount; k++) {
        EXPECT_LT(system->springs[k].a, 6);
        EXPECT_LT(system->springs[k].b, 6);
    }
}

TEST_F(PhysicsParticleSystemTest, CountsAreBounded)
{
    ASSERT_TRUE(system->SetMaxCount(3));
    EXPECT_EQ(Particle(0, 0, 0), 0);
    // The shape holds more points than there is room for. The group is cut short at the maximum
    // and not refused.
    Block(0, 5, 5, 2, 2);
    EXPECT_EQ(system->count, 3);
    EXPECT_EQ(Particle(0, 0, 0), -1);
    Physics_SetAssertHandler();
    EXPECT_FALSE(system->SetMaxCount(2)) << "below the count";
    EXPECT_FALSE(system->SetMaxCount(-1));
    EXPECT_EQ(system->maxCount, 3);
    // Zero removes the maximum, so it is accepted although it is below the present count.
    ASSERT_TRUE(system->SetMaxCount(0));

    // Without a maximum the cap holds; a shape of too many lattice points is refused.
    system->SetRadius(0.5f);
    // 667 points on each side make 444889, so the group is filled only until the cap is reached.
    EXPECT_NE(Block(0, 0, 0, 250, 250), nullptr);
    EXPECT_EQ(system->count, PARTICLE_COUNT_CAP);
    EXPECT_EQ(Particle(0, 0, 0), -1);
    // 5333 points on each side, over 28 million: refused outright with null, unlike the block
    // above that was cut short.
    EXPECT_EQ(Block(0, 0, 0, 2000, 2000), nullptr);
}

TEST_F(PhysicsParticleSystemTest, ValuesThatAreNotFiniteOrOutOfRangeAreRefused)
{
    Physics_SetAssertHandler();
    EXPECT_EQ(Particle(0, NAN, 0), -1);
    EXPECT_EQ(Particle(0, 0, 0, INFINITY, 0), -1);
    EXPECT_EQ(Block(0, NAN, 0, 1, 1), nullptr);
    EXPECT_EQ(Block(0, 0, 0, INFINITY, 1), nullptr);
    EXPECT_FALSE(system->SetRadius(0));
    EXPECT_FALSE(system->SetRadius(NAN));
    EXPECT_FALSE(system->SetDensity(-1));
    EXPECT_FALSE(system->SetDamping(-0.5f));
    EXPECT_FALSE(system->SetGravityScale(INFINITY));
    // A refused setter leaves the old value, here the default radius.
    EXPECT_EQ(system->radius, 1.0f);
    EXPECT_EQ(system->count, 0);
    EXPECT_NE(std::string(Error_GetLastMessage() ? Error_GetLastMessage() : ""), "");
}

TEST_F(PhysicsParticleSystemTest, AHeapOnOnePointAndParticlesFarAwayStepSafely)
{
    system->SetRadius(0.1f);
    // Particles on exactly the same point have no direction between them along which to push
    // apart, and every one neighbours all the others.
    for (int i = 0; i < 3000; i++) Particle(0, 1, 1);
    // Squaring 1e30 overflows a float, and 3e9 below exceeds a 32-bit integer, so distances and
    // any cell numbers worked out from such positions are put to the test.
    Particle(0, 1e30f, -1e30f);
    Particle(0, -3e9f, 3e9f, 1e6f, 0);
    Run(20);
    ASSERT_EQ(system->count, 3002);
    float spread = 0;
    for (int32_t i = 0; i < 3000; i++) {
        ASSERT_TRUE(std::isfinite(system->position[i].x) && std::isfinite(system->position[i].y));
        // Measured from where free fall would take the starting point: 20 steps are a third of a
        // second, so y is about 1.56. A heap that merely fell together would show almost no
        // spread.
        spread = std::max(spread, b2Distance(system->position[i], b2Vec2(1, 1 + 0.5f * 10 * (20 * DT) * (20 * DT))));
    }
    EXPECT_GT(spread, 0.2f) << "the heap comes apart";
}

}  // namespace
