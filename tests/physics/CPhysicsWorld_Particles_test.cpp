/*
 * Tests particle support in the physics world: creating groups from a pending shape, keeping them
 * in a reusable slot table, stepping, deleting, setting flags, writing particle data to a buffer
 * and drawing particles as sprite quads. Calls take pixels while the particle arrays hold metres,
 * so checks on those arrays divide by the scale. A group is made by setting a shape, then
 * beginning and ending the group, which yields its slot number. Deleting particles only takes
 * effect in the arrays at the next world step, so many tests call Update before they count. The
 * drawing tests use their own fixture, with a small GL screen read back pixel by pixel.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "GLTestContext.h"
#include "data/Sprite.h"
#include "gpu/TPageEntry.h"
#include "host/Runner_Reset.h"
#include "io/IBuffer.h"
#include "PhysicsTestSupport.h"

namespace {

using physicstest::PhysicsTest;

// Metres per pixel. A particle created at x = 100 is stored at 10.0, so position / SCALE gives
// back pixels.
const float SCALE = 0.1f;

class PhysicsParticlesTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        MakeWorld(60, SCALE);
    }

    // A group of the shape the calls before set up, made with the flags.
    int EndGroup(uint32_t flags = 0, float x = 0, float y = 0, float angle = 0, int category = 0)
    {
        // The shape is not passed here: it is state kept in the world by the last SetParticleGroup
        // call, so a test must choose its shape before calling this. The result is the slot
        // number, or -1 when the shape cannot make a group.
        world->BeginParticleGroup(flags, 0, 0xFFFFFF, category, x, y, angle, 0, 0, 0, 1, 1);
        return world->EndParticleGroup();
    }
};

TEST_F(PhysicsParticlesTest, TheGroupShapeCallsMakeTheShapesTheyName)
{
    // The radius is in metres: a 0.02 diameter gives a spacing of 0.015, or 0.15 pixels. So fine a
    // lattice makes the particle count follow the area of the shape, which lets the counts below
    // stand for the shape itself.
    world->particles->SetRadius(0.01f);  // a lattice of 0.15 pixels
    world->SetParticleGroupBox(1, 1);
    int unit = world->GetParticleGroupCount(EndGroup());
    ASSERT_GT(unit, 0);
    world->SetParticleGroupBox(0, 0);
    EXPECT_EQ(world->GetParticleGroupCount(EndGroup()), unit) << "0 counts as 1 pixel";
    EXPECT_EQ(world->GetParticleGroupCount(EndGroup()), unit) << "the shape stays for the next group";

    const float octagon[8][2] = {{2, 0}, {1.4f, 1.4f}, {0, 2}, {-1.4f, 1.4f}, {-2, 0}, {-1.4f, -1.4f}, {0, -2}, {1.4f, -1.4f}};
    world->SetParticleGroupPolygon();
    for (const auto& p : octagon) world->AddParticleGroupPoint(p[0], p[1]);
    int eight = world->GetParticleGroupCount(EndGroup());
    // The octagon already holds eight points. A point this far out would enlarge the polygon
    // greatly if it were taken, so an equal count shows it was dropped.
    world->AddParticleGroupPoint(50, 50);
    EXPECT_EQ(world->GetParticleGroupCount(EndGroup()), eight) << "a ninth point is ignored";
    world->SetParticleGroupPolygon();
    for (const auto& p : octagon) world->AddParticleGroupPoint(p[0], p[1]);
    // The octagon's points are set again first, so the circle has to replace them. The radius is
    // negative, yet the group must fill a circle of radius 2: an area of about 12.6 against 11.2
    // for the octagon, or roughly 560 particles against 500.
    world->SetParticleGroupCircle(-2);
    int circle = world->GetParticleGroupCount(EndGroup());
    EXPECT_GT(circle, eight) << "the circle of radius 2 holds the octagon";
    world->AddParticleGroupPoint(3, 3);
    EXPECT_EQ(world->GetParticleGroupCount(EndGroup()), circle) << "a point does not change a circle";

    // Fewer than three points make no polygon: no group (reported in debug mode).
    Physics_SetAssertHandler();
    // Choosing the polygon again must also empty its point list. If the eight earlier points were
    // kept, the two added here would not leave it short and a group would be made.
    world->SetParticleGroupPolygon();
    world->AddParticleGroupPoint(0, 0);
    world->AddParticleGroupPoint(5, 0);
    int before = world->particles->count;
    // Failure must leave no trace but the error: no slot is handed out and no particle is added.
    EXPECT_EQ(EndGroup(), -1);
    EXPECT_EQ(world->particles->count, before);
    EXPECT_NE(LastError(), "");
}

TEST_F(PhysicsParticlesTest, GroupSlotsAreReusedAndReadBack)
{
    world->SetParticleGroupBox(20, 10);
    // The first group is moved, turned and given a category so that the readings below cannot pass
    // on default values.
    EXPECT_EQ(EndGroup(0, 100, 50, 30, 7), 0);
    EXPECT_EQ(EndGroup(), 1);
    EXPECT_EQ(EndGroup(), 2);
    EXPECT_EQ(world->particleGroupCount, 3) << "(0 × 3 + 3) ÷ 2 = 1, then 3";
    // The angle reads back with its sign turned: 30 goes in and -30 comes out.
    EXPECT_FLOAT_EQ(world->GetParticleGroupAngle(0), -30.0f);
    EXPECT_NEAR(world->GetParticleGroupX(0), 100, 1e-3);
    EXPECT_NEAR(world->GetParticleGroupY(0), 50, 1e-3);
    // The centre is that of the particles, which need not lie evenly about the origin of the
    // group, hence the wider tolerance than for X and Y.
    EXPECT_NEAR(world->GetParticleGroupCentreX(0), 100, 0.5);
    EXPECT_NEAR(world->GetParticleGroupCentreY(0), 50, 0.5);
    world->SetParticleGroupFlags(0, 3);
    EXPECT_EQ(world->GetParticleGroupFlags(0), 3u);
    int n = world->GetParticleGroupCount(0);
    EXPECT_FLOAT_EQ(world->GetParticleGroupMass(0), world->particles->ParticleMass() * (float)n);

    // The slot empties at once, without a step, unlike a group that loses its particles one by
    // one.
    world->DeleteParticleGroup(0);
    EXPECT_EQ(world->ParticleGroup(0), nullptr);
    EXPECT_EQ(EndGroup(), 0) << "the first empty slot";
    // The second group moves into the first and gives up its slot. Expecting 2 * n relies on the
    // count not depending on placement, since n was read from the earlier group that was moved and
    // turned.
    world->JoinParticleGroups(0, 2);
    EXPECT_EQ(world->GetParticleGroupCount(0), 2 * n);
    EXPECT_EQ(world->ParticleGroup(2), nullptr);
    EXPECT_EQ(EndGroup(), 2);
    // Slots 0 to 2 are all in use by now, so this group makes the table grow: (3 × 3 + 3) ÷ 2 = 6.
    EXPECT_EQ(EndGroup(), 3);
    EXPECT_EQ(world->particleGroupCount, 6);
}

TEST_F(PhysicsParticlesTest, EmptiedSlotsAreRefilledLowestFirst)
{
    // This radius spaces particles 0.75 pixels apart, so a circle of radius 0.1 has room for just
    // one.
    world->particles->SetRadius(0.05f);
    world->SetParticleGroupCircle(0.1f);  // one particle a group
    for (int i = 0; i < 20; i++) ASSERT_EQ(EndGroup(0, 10.0f * (float)i), i);
    // Growing by the same rule from 6 gives 10, 16 and then 25, the first size that holds 20
    // groups.
    ASSERT_EQ(world->particleGroupCount, 25);
    // Emptied in every way and in no order.
    world->DeleteParticleGroup(13);
    // Joining empties slot 4, the second argument; slot 3 stays in use.
    world->JoinParticleGroups(3, 4);
    world->DeleteParticleGroup(17);
    world->DeleteParticleGroup(0);
    const PhysicsParticleGroup* group = world->ParticleGroup(9);
    // The range runs from first up to but not including last. Slot 9 stays filled until the step
    // below frees its group.
    for (int i = group->first; i < group->last; i++) world->DeleteParticle(i);
    world->Update(60, false);
    ASSERT_EQ(world->ParticleGroup(9), nullptr);
    // The five emptied slots come first, in rising order whatever order they were emptied in, then
    // the unused 20 to 24. Slot 25 no longer fits, so the table grows to (25 × 3 + 3) ÷ 2 = 39.
    for (int expected : {0, 4, 9, 13, 17, 20, 21, 22, 23, 24, 25, 26}) EXPECT_EQ(EndGroup(), expected);
    EXPECT_EQ(world->particleGroupCount, 39);
}

// A group whose particles all go is freed by the particle step: its slot
// empties with it, rather than pointing at the freed group.
TEST_F(PhysicsParticlesTest, AGroupWhoseParticlesAllGoLeavesAnEmptySlot)
{
    world->SetParticleGroupBox(5, 5);
    int slot = EndGroup();
    // A second group, far away, shows that the step frees only the group that lost its particles.
    int keep = EndGroup(0, 500, 0);
    const PhysicsParticleGroup* group = world->ParticleGroup(slot);
    for (int i = group->first; i < group->last; i++) world->DeleteParticle(i);
    // DeleteParticle only marks a particle, so the group and its slot must stay valid until the
    // step removes the marked ones.
    EXPECT_EQ(world->ParticleGroup(slot), group) << "until the step";
    world->Update(60, false);
    EXPECT_EQ(world->ParticleGroup(slot), nullptr);
    EXPECT_EQ(world->GetParticleGroupCount(slot), 0);
    EXPECT_EQ(world->GetParticleGroupMass(slot), 0);
    EXPECT_GT(world->GetParticleGroupCount(keep), 0);
    EXPECT_EQ(EndGroup(), slot);
}

TEST_F(PhysicsParticlesTest, ParticlesStepInsideTheWorldStep)
{
    int index = world->CreateParticle(0, 0, 0, 100, 100, 60, 0, 1);
    ASSERT_EQ(index, 0);
    world->Update(60, false);
    b2Vec2 p = world->particles->position[0];
    // At 60 pixels per second one step of 1/60 s moves the particle by 1 pixel, to about 101.
    EXPECT_GT(p.x / SCALE, 100.5f);
    EXPECT_GT(p.y / SCALE, 100.0f) << "gravity";
    world->paused = true;
    world->Update(60, false);
    EXPECT_EQ(world->particles->position[0].x, p.x);
    world->paused = false;
    world->updateSpeed = 120;
    world->Update(60, false);
    // Each sub-step moves 60 ÷ 120 = 0.5 pixels, so two make 1.0. Sub-steps that each took the
    // full 1/60 s would move it by 2.
    EXPECT_NEAR(world->particles->position[0].x / SCALE, p.x / SCALE + 1.0f, 0.01f) << "two sub-steps of 1/120 s";
}

TEST_F(PhysicsParticlesTest, ParticlesInsideAShapeAreDeleted)
{
    struct Case {
        const char* name;
        int shape;  // 0 circle, 1 box, 2 polygon
        float a, b, c, d;
        int left;
    };
    // Particles at x = 0, 10, ..., 90 on y = 0.
    const Case cases[] = {
        {"circle", 0, 20, 0, 10, 0, 7},        // 10, 20, 30 go
        {"box", 1, 50, 0, 15, 5, 7},           // 40, 50, 60 go
        {"box of no area", 1, 50, 0, 0, 5, 10},
        {"triangle", 2, 0, 0, 0, 0, 8},        // 0 and 10 go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new world, since the particles left by the one before would spoil the
        // count.
        delete room->physicsWorld;
        MakeWorld(60, SCALE);
        world->SetGravity(0, 0);
        for (int i = 0; i < 10; i++) world->CreateParticle(0, 0, 0, 10.0f * (float)i, 0, 0, 0, 1);
        if (c.shape == 0) world->DeleteParticlesInCircle(c.a, c.b, c.c);
        if (c.shape == 1) world->DeleteParticlesInBox(c.a, c.b, c.c, c.d);
        if (c.shape == 2) {
            // The points are in pixels although they are b2Vec2. The slanted edge crosses y = 0 at
            // x = 15, so 0 and 10 are inside and 20 is not. Read as metres, it would cross at 150
            // pixels and all ten would go.
            const b2Vec2 triangle[3] = {b2Vec2(-5, -5), b2Vec2(35, -5), b2Vec2(-5, 5)};
            world->DeleteParticlesInPolygon(triangle, 3);
        }
        world->Update(60, false);
        EXPECT_EQ(world->particles->count, c.left);
    }
}

TEST_F(PhysicsParticlesTest, FlagsAreSetByNumberAndByCategory)
{
    // Categories alternate 0, 7, 0, 7, so a change by category must touch particles 1 and 3 and
    // skip particle 2.
    for (int i = 0; i < 4; i++) world->CreateParticle(0, 0, i % 2 ? 7 : 0, 10.0f * (float)i, 0, 0, 0, 1);
    world->SetParticleFlags(2, 0x80000001u);
    EXPECT_EQ(world->particles->flags[2], 0x80000001u);
    world->SetParticleCategoryFlags(7, 64);
    EXPECT_EQ(std::vector<uint32_t>(world->particles->flags, world->particles->flags + 4),
              (std::vector<uint32_t>{0, 64, 0x80000001u, 64}));
    // Category 0 stands for every particle, not just those created with 0: the two of category 7
    // change as well. The new flags replace the old ones instead of being added to them.
    world->SetParticleCategoryFlags(0, 4);
    EXPECT_EQ(std::vector<uint32_t>(world->particles->flags, world->particles->flags + 4),
              (std::vector<uint32_t>{4, 4, 4, 4}));
}

static std::vector<uint8_t> Bytes(const IBuffer* buffer, int from, int to)
{
    return std::vector<uint8_t>(buffer->data + from, buffer->data + to);
}

template <typename T>
static void PutBytes(std::vector<uint8_t>* out, T value)
{
    // Copies the value in the machine's own byte order. Callers name T outright so that the field
    // width is fixed by the call and not by the type of the argument.
    uint8_t bytes[sizeof(T)];
    memcpy(bytes, &value, sizeof(T));
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

TEST_F(PhysicsParticlesTest, ParticleDataGoesToTheBufferByteForByte)
{
    // The colour has red in its low byte, so 0x332211 is red 0x11, green 0x22 and blue 0x33. Alpha
    // 0.5 × 255 = 127.5 is cut to 127.
    world->CreateParticle(0x11, 0x332211, 5, 10, 20, 30, -40, 0.5f);
    world->CreateParticle(0, 0xFFFFFF, -3, -1.5f, 2.25f, 0, 0, 1.5f);  // alpha 382 keeps its low byte: 126
    world->SetParticleGroupBox(0.5f, 0.5f);
    // A radius of 10 pixels spaces the lattice 15 pixels apart, so the small box holds one
    // particle, which gets index 2. It has to be set before EndGroup, which fills the shape.
    world->particles->SetRadius(10 * SCALE);
    int slot = EndGroup(PARTICLE_WALL, 200, 100, 0, 9);
    ASSERT_EQ(world->GetParticleGroupCount(slot), 1);
    const PhysicsParticleSystem* system = world->particles;

    // Builds the bytes wanted for one particle. Fields are packed without gaps in the order of
    // their flag bits: flags, position, velocity, colour, category.
    auto expected = [&](int i, uint32_t flags) {
        std::vector<uint8_t> out;
        if (flags & 1) PutBytes<uint32_t>(&out, system->flags[i]);
        if (flags & 2) {
            PutBytes<float>(&out, system->position[i].x / SCALE);
            PutBytes<float>(&out, system->position[i].y / SCALE);
        }
        if (flags & 4) {
            PutBytes<float>(&out, system->velocity[i].x / SCALE);
            PutBytes<float>(&out, system->velocity[i].y / SCALE);
        }
        const PhysicsParticleColour& c = system->colour[i];
        // The written colour has another byte order than the one passed in, with alpha on top,
        // then red, green and blue: particle 0 becomes 0x7F112233.
        if (flags & 8) PutBytes<uint32_t>(&out, (uint32_t)c.a << 24 | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b);
        if (flags & 16) PutBytes<int32_t>(&out, (int32_t)system->userData[i]);
        return out;
    };
    EXPECT_EQ(system->colour[0].r, 0x11);
    EXPECT_EQ(system->colour[0].b, 0x33);
    EXPECT_EQ(system->colour[0].a, 127);
    EXPECT_EQ(system->colour[1].a, 126);
    std::vector<uint8_t> first = expected(0, 31);
    // All five fields take 4 + 8 + 8 + 4 + 4 = 28 bytes.
    ASSERT_EQ(first.size(), 28u);
    float x;
    // The lambda reads the same arrays as the code under test, so this ties it to a known number:
    // x follows the 4 bytes of flags and must be 10 pixels, not 1 metre.
    memcpy(&x, &first[4], 4);
    EXPECT_NEAR(x, 10.0f, 1e-4f);

    Buffer_Standard buffer(4, eBuffer_Grow, 1);
    // The position starts at the very end of the 4-byte buffer, so the first case, 3 × 28 = 84
    // bytes, can only succeed if the buffer grows.
    buffer.Seek(eBuffer_SeekStart, 4);
    struct Case {
        const char* name;
        int which;  // -1 all, -2 the group, else one particle
        uint32_t flags;
        std::vector<int> particles;
    };
    const Case cases[] = {
        {"all, every field", -1, 31, {0, 1, 2}},
        {"all, positions: 24 bytes", -1, 2, {0, 1, 2}},
        {"one, colour and category", 1, 24, {1}},
        {"the group", -2, 31, {2}},
        {"no fields", -1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, so that bytes left by an earlier one cannot pass for a fresh
        // write.
        memset(buffer.data, 0xEE, (size_t)buffer.size);
        if (c.which == -1) world->GetParticleData(&buffer, c.flags);
        if (c.which == -2) world->GetParticleGroupData(slot, &buffer, c.flags);
        if (c.which >= 0) world->GetOneParticleData(c.which, &buffer, c.flags);
        std::vector<uint8_t> want;
        for (int i : c.particles) {
            std::vector<uint8_t> one = expected(i, c.flags);
            want.insert(want.end(), one.begin(), one.end());
        }
        EXPECT_EQ(buffer.position, 4) << "the position is put back";
        // Must stop the test on failure, because the comparison below would otherwise read past
        // the end of the buffer.
        ASSERT_GE(buffer.size, 4 + (int)want.size());
        EXPECT_EQ(Bytes(&buffer, 4, 4 + (int)want.size()), want);
        EXPECT_EQ(Bytes(&buffer, 0, 4), std::vector<uint8_t>(4, 0xEE)) << "nothing before the position";
    }
}

// Numbers, slots and ranges that name nothing do nothing and read 0.
TEST_F(PhysicsParticlesTest, IndicesOutOfRangeDoNothing)
{
    // Flags of 1 make the particle's first written byte nonzero, so a stray write would show in
    // the zeroed buffer.
    world->CreateParticle(1, 0, 0, 10, 10, 0, 0, 1);
    world->SetParticleGroupBox(1, 1);
    int slot = EndGroup();
    world->DeleteParticleGroup(slot);  // an empty slot inside the table
    world->Update(60, false);
    ASSERT_EQ(world->particles->count, 1);
    Buffer_Standard buffer(16, eBuffer_Fixed, 1);
    // With one particle the only valid index is 0; 1 is the first one past the end.
    for (int index : {-1, 1, 2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        world->DeleteParticle(index);
        world->SetParticleFlags(index, 99);
        world->GetOneParticleData(index, &buffer, 31);
    }
    const int ranges[][2] = {{-1, 0}, {0, 2}, {1, 1}, {1, 2}, {0, -1}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}};
    for (const auto& range : ranges) world->WriteParticleData(&buffer, 31, range[0], range[1]);
    world->WriteParticleData(&buffer, 31, 0, 0);
    EXPECT_EQ(Bytes(&buffer, 0, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(world->particles->flags[0], 1u);
    // The table has just one slot, and it is empty: slot tests an empty entry, 1 the first index
    // past the table, and the rest lie far outside.
    for (int bad : {-1, slot, 1, 5, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        world->JoinParticleGroups(bad, slot);
        world->JoinParticleGroups(slot, bad);
        world->DeleteParticleGroup(bad);
        world->SetParticleGroupFlags(bad, 5);
        world->GetParticleGroupData(bad, &buffer, 31);
        EXPECT_EQ(world->GetParticleGroupFlags(bad), 0u);
        EXPECT_EQ(world->GetParticleGroupCount(bad), 0);
        for (float value : {world->GetParticleGroupMass(bad), world->GetParticleGroupInertia(bad),
                            world->GetParticleGroupCentreX(bad), world->GetParticleGroupCentreY(bad),
                            world->GetParticleGroupVelocityX(bad), world->GetParticleGroupVelocityY(bad),
                            world->GetParticleGroupAngularVelocity(bad), world->GetParticleGroupX(bad),
                            world->GetParticleGroupY(bad), world->GetParticleGroupAngle(bad)}) {
            EXPECT_EQ(value, 0.0f);
        }
    }
    // Deletions take effect in the step, so a particle wrongly marked above would only be missed
    // after this.
    world->Update(60, false);
    EXPECT_EQ(world->particles->count, 1);
    EXPECT_EQ(world->particles->flags[0], 1u);
}

// ---- drawing ----

const uint32_t BLACK = 0xFF000000, RED = 0xFF0000FF, GREEN = 0xFF00FF00, BLUE = 0xFFFF0000, WHITE = 0xFFFFFFFF;

// A 64 x 64 screen and a sprite of one frame: the white 4 x 2 part at (4, 4)
// of a red 16 x 16 page, origin (1, 1), trimmed one pixel from the left.
class PhysicsParticleDrawTest : public ::testing::Test {
protected:
    CPhysicsWorld* world = nullptr;
    // The sprite record points straight at this member, so it has to stay in place for as long as
    // the sprite is drawn.
    TPageEntry frame = {};
    int sprite = -1;

    void SetUp() override
    {
        Runner_ResetAll();
        ASSERT_TRUE(GLTest_StartDrawing(64, 64, BLACK));
        // White texels let a particle's colour come through unchanged, while the red around them
        // would betray texture coordinates that stray outside the frame.
        int page = GLTest_Texture(16, 16, [](int x, int y) { return x >= 4 && x < 8 && y >= 4 && y < 6 ? WHITE : RED; });
        frame.x = frame.y = 4;
        frame.w = 4;
        frame.h = 2;
        frame.xOffset = 1;
        frame.cropWidth = 4;
        frame.cropHeight = 2;
        frame.fullWidth = 5;
        frame.fullHeight = 2;
        frame.texture = (int16_t)page;
        sprite = Sprite_AddNamed("spr_particle");
        CSprite* record = Sprite_Get(sprite);
        record->frameCount = 1;
        record->xOrigin = record->yOrigin = 1;
        record->pageEntries = (TPageEntry**)MEMORY_ALLOC(sizeof(TPageEntry*));
        record->pageEntries[0] = &frame;
        world = new CPhysicsWorld(60, SCALE);
    }
    void TearDown() override
    {
        // Also runs when starting the GL screen fails in SetUp; world is then still null, and
        // deleting null does nothing.
        delete world;
        GLTest_EndDrawing();
    }
};

TEST_F(PhysicsParticleDrawTest, EachParticleIsAQuadOfTheFrameInItsColour)
{
    world->CreateParticle(0, 0x0000FF, 0, 10, 10, 0, 0, 1);                // red, flags 0
    world->CreateParticle(PARTICLE_WALL, 0x00FF00, 5, 30, 20, 0, 0, 1);  // green, category 5
    world->CreateParticle(PARTICLE_WALL, 0xFF0000, 6, 50, 40, 0, 0, 1);  // blue, category 6
    // Left = x + trim 1 - origin 1, top = y - origin 1; 4 x 2.
    world->DrawParticleSprites(0, 0, sprite, 0);
    GLTest_ExpectCovers(10, 9, 14, 11, RED);
    // This pixel lies inside the quad the green particle would have, 30 to 34 by 19 to 21, so
    // black proves it was skipped.
    EXPECT_EQ(GLTest_ScreenPixel(31, 20), BLACK) << "mask 0 draws only particles of flags 0";

    world->DrawParticleSprites(PARTICLE_WALL, 5, sprite, 0);
    GLTest_ExpectCovers(30, 19, 34, 21, GREEN);
    EXPECT_EQ(GLTest_ScreenPixel(51, 40), BLACK) << "another category";

    // Category 0 matches every category, so the blue particle would appear if any of these three
    // calls were accepted.
    world->DrawParticleSprites(PARTICLE_WALL, 0, sprite, 1);
    world->DrawParticleSprites(PARTICLE_WALL, 0, sprite + 1, 0);
    world->DrawParticleSprites(PARTICLE_WALL, 0, sprite, -1);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(51, 40), BLACK) << "no such frame or sprite";

    world->DeleteParticle(0);
    // The screen still shows the earlier quads; without clearing it they could be taken for the
    // result of the next draw.
    GR_Clear(BLACK, 0, 1, 1.0f);
    world->DrawParticleSprites(PARTICLE_WALL, 0, sprite, 0);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(11, 10), BLACK) << "a deleted particle is not drawn";
    GLTest_ExpectCovers(50, 39, 54, 41, BLUE);
}

TEST_F(PhysicsParticleDrawTest, TheExtFormScalesTurnsAndColoursEveryQuad)
{
    world->CreateParticle(0, 0x0000FF, 0, 20, 20, 0, 0, 1);
    world->CreateParticle(0, 0x0000FF, 0, 40, 40, 0, 0, 1);
    // Scale 2: corners from -(origin - trim) × 2 = (0, -2) to (8, 2).
    world->DrawParticleSpritesExt(0, 0, sprite, 0, 0x00FF00, 2, 2, 0, 1);
    GLTest_ExpectCovers(20, 18, 28, 22, GREEN);
    GLTest_ExpectCovers(40, 38, 48, 42, GREEN);
    GR_Clear(BLACK, 0, 1, 1.0f);
    // A quarter turn: (cx, cy) becomes (cy, -cx); the 4 x 2 quad from
    // (0, -1) to (4, 1) stands up from (-1, -4) to (1, 0).
    world->DrawParticleSpritesExt(0, 0, sprite, 0, 0xFF0000, 1, 1, 3.14159265f / 2, 1);
    // The angle is in radians. Added to the particle at (20, 20), the turned corners give 19 to 21
    // across and 16 to 20 down.
    GLTest_ExpectCovers(19, 16, 21, 20, BLUE);
}

TEST_F(PhysicsParticleDrawTest, ManyParticlesDrawInRunsTheBatchHolds)
{
    world->SetGravity(0, 0);
    // Positions repeat after 60 × 60 = 3600 particles; the other 2400 draw over the first 40 rows.
    // The point is the number of quads, not their layout.
    for (int i = 0; i < 6000; i++) world->CreateParticle(0, 0x00FF00, 0, (float)(i % 60), (float)(i / 60 % 60), 0, 0, 1);
    world->CreateParticle(0, 0xFF0000, 0, 60, 61, 0, 0, 1);
    world->DrawParticleSprites(0, 0, sprite, 0);
    VertexBatch_Flush();
    EXPECT_EQ(GLTest_ScreenPixel(30, 30), GREEN);
    // The green quads end above row 60, so only the last particle can colour this pixel. It would
    // stay black if the final run were dropped.
    EXPECT_EQ(GLTest_ScreenPixel(61, 60), BLUE) << "the last particle drawn, last";
}

}  // namespace
