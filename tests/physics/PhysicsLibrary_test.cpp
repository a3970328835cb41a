/*
 * Drives the adapter around Box2D with bad and sound geometry, definitions and filter bits, and
 * checks what it accepts and what it reports. The fixture resets the runner, installs the assert
 * handler and makes a world for each test. The large table holds one callback per bad input; a
 * loop clears the error state, runs the callback, and compares the recorded message with the text
 * of the failed check. The remaining tests cover refusal without a handler, sound shapes reaching
 * Box2D with the expected vertices and mass, and collision filtering with 32-bit categories.
 */
#include "physics/PhysicsLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/Error.h"
#include "host/Runner_Reset.h"
#include "physics/PhysicsAssert.h"

namespace {

// Every case hands the library input that fails one of its own checks (which
// would abort the process); the adapter refuses it and reports the check.
struct PhysicsLibraryTest : ::testing::Test {
    b2World* world = nullptr;

    void SetUp() override
    {
        Runner_ResetAll();
        g_ShowErrorDialogs = false;
        // Without this handler a refusal leaves no message, as WithoutDebugModeRefusalsAreSilent
        // shows, and the report comparisons would have nothing to compare.
        Physics_SetAssertHandler();
        world = PhysicsLibrary_CreateWorld(0, 10);
    }
    void TearDown() override
    {
        // Bodies and fixtures belong to the world, so this frees whatever a test made; no test
        // destroys them itself.
        PhysicsLibrary_DestroyWorld(world);
        Runner_ResetAll();
    }

    b2Body* MakeBody(b2BodyType type)
    {
        b2BodyDef def;
        def.type = type;
        return PhysicsLibrary_CreateBody(world, &def);
    }

    // The last message is null when nothing was reported. It becomes an empty string here, because
    // building a std::string from null is undefined and a missing report should simply fail the
    // comparison.
    static std::string LastError()
    {
        const char* text = Error_GetLastMessage();
        return text ? text : "";
    }
};

b2Vec2 P(float x, float y) { return b2Vec2(x, y); }

TEST_F(PhysicsLibraryTest, RefusedInputIsReportedWithTheCheckAndNeverReachesTheLibrary)
{
    const struct {
        const char* name;
        // The callbacks capture nothing and get the fixture as an argument, which gives them
        // MakeBody and the world.
        std::function<bool(PhysicsLibraryTest*)> call;  // true when accepted
        // Compared as a whole string, so the trailing space in each text counts.
        const char* report;
    } cases[] = {
        {"polygon of 2 points",
         [](PhysicsLibraryTest*) {
             b2PolygonShape shape;
             b2Vec2 points[] = {P(0, 0), P(1, 0)};
             return PhysicsLibrary_SetPolygon(&shape, points, 2);
         },
         "3 <= count && count <= b2_maxPolygonVertices "},
        {"polygon of 9 points",
         [](PhysicsLibraryTest*) {
             b2PolygonShape shape;
             b2Vec2 points[9];
             // Steps of 0.6 radians end at 4.8, short of a full turn, so all nine points are
             // distinct and convex and only the count is wrong (Box2D allows eight).
             for (int i = 0; i < 9; i++) points[i] = P(std::cos(i * 0.6f), std::sin(i * 0.6f));
             return PhysicsLibrary_SetPolygon(&shape, points, 9);
         },
         "3 <= count && count <= b2_maxPolygonVertices "},
        {"collinear polygon",
         [](PhysicsLibraryTest*) {
             b2PolygonShape shape;
             // The count of three passes, but the hull of points on one line keeps only its two
             // ends, so m is 2.
             b2Vec2 points[] = {P(0, 0), P(1, 0), P(2, 0)};
             return PhysicsLibrary_SetPolygon(&shape, points, 3);
         },
         "m >= 3 "},
        {"polygon of welded points",
         [](PhysicsLibraryTest*) {
             b2PolygonShape shape;
             // The first three points lie within about 0.0014 of each other and merge into one.
             // With (1, 1) that leaves two points, although four were passed.
             b2Vec2 points[] = {P(0, 0), P(0.001f, 0), P(0, 0.001f), P(1, 1)};
             return PhysicsLibrary_SetPolygon(&shape, points, 4);
         },
         "m >= 3 "},
        {"polygon with a NaN point",
         [](PhysicsLibraryTest*) {
             b2PolygonShape shape;
             b2Vec2 points[] = {P(0, 0), P(NAN, 0), P(0, 1)};
             return PhysicsLibrary_SetPolygon(&shape, points, 3);
         },
         "vertices[i].IsValid() "},
        {"chain of 1 point",
         [](PhysicsLibraryTest*) {
             b2ChainShape shape;
             b2Vec2 points[] = {P(0, 0)};
             return PhysicsLibrary_SetChain(&shape, points, 1, false);
         },
         "count >= 2 "},
        {"loop of 2 points",
         [](PhysicsLibraryTest*) {
             b2ChainShape shape;
             // Two points would do for an open chain; a closed one needs three.
             b2Vec2 points[] = {P(0, 0), P(1, 0)};
             return PhysicsLibrary_SetChain(&shape, points, 2, true);
         },
         "count >= 3 "},
        {"loop of three whose last point is its first",
         [](PhysicsLibraryTest*) {
             b2ChainShape shape;
             // The count passes, yet the first and last points coincide. Dropping the closing
             // point, as happens to the four-point loop in SoundInputIsPassedOn, would leave only
             // two here.
             b2Vec2 points[] = {P(0, 0), P(1, 0), P(0, 0)};
             return PhysicsLibrary_SetChain(&shape, points, 3, true);
         },
         "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"chain with a repeated point",
         [](PhysicsLibraryTest*) {
             b2ChainShape shape;
             b2Vec2 points[] = {P(0, 0), P(1, 0), P(1, 0), P(2, 1)};
             return PhysicsLibrary_SetChain(&shape, points, 4, false);
         },
         "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"box of no area with density on a dynamic body",
         [](PhysicsLibraryTest* test) {
             b2PolygonShape box;
             // The shape is filled by Box2D directly. The zero area matters once a density on a
             // dynamic body calls for a mass.
             box.SetAsBox(0, 0);
             b2FixtureDef def;
             def.shape = &box;
             def.density = 1;
             return PhysicsLibrary_CreateFixture(test->MakeBody(b2_dynamicBody), &def) != nullptr;
         },
         "area > b2_epsilon "},
        {"negative density",
         [](PhysicsLibraryTest* test) {
             b2CircleShape circle;
             circle.m_radius = 1;
             b2FixtureDef def;
             def.shape = &circle;
             def.density = -1;
             return PhysicsLibrary_CreateFixture(test->MakeBody(b2_dynamicBody), &def) != nullptr;
         },
         "b2IsValid(density) && density >= 0.0f "},
        {"negative linear damping",
         [](PhysicsLibraryTest* test) {
             b2BodyDef def;
             def.linearDamping = -1;
             return PhysicsLibrary_CreateBody(test->world, &def) != nullptr;
         },
         "b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f "},
        {"body at NaN",
         [](PhysicsLibraryTest* test) {
             b2BodyDef def;
             def.position.Set(NAN, 0);
             return PhysicsLibrary_CreateBody(test->world, &def) != nullptr;
         },
         "bd->position.IsValid() "},
        {"mass data whose inertia is below the centre's share",
         [](PhysicsLibraryTest* test) {
             b2Body* body = test->MakeBody(b2_dynamicBody);
             b2MassData data;
             data.mass = 1;
             data.center.Set(10, 0);
             // Box2D takes the inertia about the body origin and subtracts mass times the squared
             // distance of the centre: 1 - 1 × 10² = -99, which is not positive.
             data.I = 1;
             return PhysicsLibrary_SetMassData(body, &data);
         },
         "m_I > 0.0f "},
        {"negative fixture density",
         [](PhysicsLibraryTest* test) {
             b2CircleShape circle;
             circle.m_radius = 1;
             b2FixtureDef def;
             def.shape = &circle;
             // Sound at creation, so the refusal comes from the later change to -2.
             def.density = 1;
             b2Fixture* fixture = PhysicsLibrary_CreateFixture(test->MakeBody(b2_dynamicBody), &def);
             return PhysicsLibrary_SetDensity(fixture, -2);
         },
         "b2IsValid(density) && density >= 0.0f "},
        {"static box of no area turned dynamic",
         [](PhysicsLibraryTest* test) {
             // A static body needs no mass, so the box of zero width is accepted first; the change
             // to dynamic is what asks for its area.
             b2Body* body = test->MakeBody(b2_staticBody);
             b2PolygonShape box;
             box.SetAsBox(0, 1);
             b2FixtureDef def;
             def.shape = &box;
             def.density = 1;
             EXPECT_NE(PhysicsLibrary_CreateFixture(body, &def), nullptr);
             return PhysicsLibrary_SetType(body, b2_dynamicBody);
         },
         "area > b2_epsilon "},
    };
    for (const auto& c : cases) {
        // Neighbouring cases expect the same text, so a message left by the previous case could
        // hide a missing report.
        Error_ResetState();
        EXPECT_FALSE(c.call(this)) << c.name;
        EXPECT_EQ(LastError(), c.report) << c.name;
    }
}

TEST_F(PhysicsLibraryTest, WithoutDebugModeRefusalsAreSilent)
{
    // Undoes the handler that SetUp installed. The collinear triangle must still be refused; only
    // the report goes away.
    Physics_ResetAssertHandler();
    b2PolygonShape shape;
    b2Vec2 points[] = {P(0, 0), P(1, 0), P(2, 0)};
    EXPECT_FALSE(PhysicsLibrary_SetPolygon(&shape, points, 3));
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
}

TEST_F(PhysicsLibraryTest, SoundInputIsPassedOn)
{
    b2PolygonShape shape;
    b2Vec2 square[] = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    ASSERT_TRUE(PhysicsLibrary_SetPolygon(&shape, square, 4));
    EXPECT_EQ(shape.m_count, 4);
    EXPECT_NEAR(shape.m_centroid.x, 0.5f, 1e-6);

    // A chain shape is built again on every call.
    b2ChainShape chain;
    b2Vec2 line[] = {P(0, 0), P(1, 0), P(2, 1)};
    ASSERT_TRUE(PhysicsLibrary_SetChain(&chain, line, 3, false));
    // An open chain of n points is stored as 2n - 1 vertices: 0, 1, 2, 1, 0 for three.
    EXPECT_EQ(chain.m_count, 5);  // there and back
    ASSERT_TRUE(PhysicsLibrary_SetChain(&chain, line, 3, true));
    // A loop of n points takes 2n + 1 vertices, yet the edge count below is 3, since each edge
    // counts once and not once per direction.
    EXPECT_EQ(chain.m_count, 7);  // round to the first point, and back round
    EXPECT_EQ(PhysicsLibrary_ChainEdgeCount(&chain), 3);
    // The fourth point is 0.001 from the first and is dropped, so the result equals the
    // three-point loop above.
    b2Vec2 closed[] = {P(0, 0), P(1, 0), P(2, 1), P(0.001f, 0)};
    ASSERT_TRUE(PhysicsLibrary_SetChain(&chain, closed, 4, true));
    EXPECT_EQ(chain.m_count, 7);  // the closing point is the first one
    const b2Vec2 walk[] = {P(0, 0), P(1, 0), P(2, 1), P(0, 0), P(2, 1), P(1, 0), P(0, 0)};
    for (int i = 0; i < 7; i++) EXPECT_EQ(chain.m_vertices[i], walk[i]) << i;

    b2Body* body = MakeBody(b2_dynamicBody);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 2;
    ASSERT_NE(PhysicsLibrary_CreateFixture(body, &def), nullptr);
    // An area of 1 times a density of 2.
    EXPECT_NEAR(body->GetMass(), 2.0f, 1e-5);
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
}

TEST_F(PhysicsLibraryTest, FilterBitsAreThirtyTwoBitsWide)
{
    b2Body* body = MakeBody(b2_staticBody);
    b2CircleShape circle;
    circle.m_radius = 1;
    // Both fixtures can sit on one body because the world is never stepped; only the filter
    // decision is asked for.
    b2Fixture* a = body->CreateFixture(&circle, 0);
    b2Fixture* b = body->CreateFixture(&circle, 0);
    // Both sides must accept each other: in the third row A accepts B, but B's mask lacks bit 16,
    // so they do not collide. A shared non-zero group overrides the bits, while different groups
    // such as -3 and -4 fall back to them.
    const struct {
        uint32_t categoryA, maskA, categoryB, maskB;
        int16 groupA, groupB;
        bool collide;
    } cases[] = {
        {0x80000000u, 0x40000000u, 0x40000000u, 0x80000000u, 0, 0, true},  // above the library's 16 bits
        {0x80000000u, 0x40000000u, 0x40000000u, 0x00008000u, 0, 0, false},
        {0x00010000u, 0xFFFFFFFFu, 0x00000001u, 0x0000FFFFu, 0, 0, false},
        {0, 0, 0, 0, 3, 3, true},                                          // a shared positive group
        {1, 1, 1, 1, -3, -3, false},                                       // a shared negative group
        {1, 1, 1, 1, -3, -4, true},
    };
    for (const auto& c : cases) {
        PhysicsLibrary_SetFilterBits(a, c.categoryA, c.maskA);
        PhysicsLibrary_SetFilterBits(b, c.categoryB, c.maskB);
        b2Filter filter;
        filter.groupIndex = c.groupA;
        // The library's own filter is set after the wide bits and carries default 16-bit values.
        // The checks below show that it must not overwrite the wide ones.
        a->SetFilterData(filter);
        filter.groupIndex = c.groupB;
        b->SetFilterData(filter);
        EXPECT_EQ(PhysicsLibrary_CategoryBits(a), c.categoryA);
        EXPECT_EQ(PhysicsLibrary_MaskBits(a), c.maskA);
        EXPECT_EQ(PhysicsLibrary_ShouldCollide(a, b), c.collide) << std::hex << c.categoryA << " " << c.maskB;
        // The decision must not depend on the order of the two fixtures.
        EXPECT_EQ(PhysicsLibrary_ShouldCollide(b, a), c.collide);
    }
}

}  // namespace
