/*
 * Tests fixture templates below the script functions: how they are made, which points they accept,
 * and what binding them to an instance does. Templates live in a store keyed by id, and a bind
 * builds a body's fixture from one without using it up. Lengths are given in metres here, since no
 * script call scales them. The chain tests at the end step the world and judge a chain by where a
 * falling box comes to rest.
 */
#include "physics/PhysicsFixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "physics/PhysicsTestSupport.h"
#include "world/Events.h"

namespace {

using physicstest::PhysicsTest;

class PhysicsFixtureTest : public PhysicsTest {
protected:
    // One object without events is enough, as these tests bind fixtures but need no collisions.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        LoadObjects({{}});
    }
};

// Ids are never handed out twice: after 1 is deleted the next template gets 3, so a stale id
// cannot reach a newer template.
TEST_F(PhysicsFixtureTest, TemplatesStartWithTheirDefaultsAndRisingIds)
{
    CPhysicsFixture* first = PhysicsFixture_Create();
    CPhysicsFixture* second = PhysicsFixture_Create();
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(second->id, 2);
    EXPECT_FLOAT_EQ(first->definition.friction, 0.2f);
    EXPECT_EQ(first->definition.density, 0);
    EXPECT_TRUE(first->awake);
    EXPECT_EQ(first->shape, nullptr);
    EXPECT_TRUE(PhysicsFixture_Delete(1));
    EXPECT_FALSE(PhysicsFixture_Delete(1));
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    EXPECT_EQ(PhysicsFixture_Find(2), second);
    EXPECT_EQ(PhysicsFixture_Create()->id, 3);
}

// The turn can be judged from the third point on, so the first two are accepted whatever they are.
// With y down, (0,0), (10,0), (10,10) turns clockwise; (0,0), (0,10), (10,10) turns the other way
// and is refused.
TEST_F(PhysicsFixtureTest, PolygonPointsMustStayConvexAndClockwise)
{
    const struct {
        std::vector<b2Vec2> points;
        // The expected return value of the add call for each point in turn.
        std::vector<bool> accepted;
        int exits;  // the concave report ends the game through the exit hook
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, {true, true, true}, 0},
        {{{0, 0}, {0, 10}, {10, 10}}, {true, true, false}, 1},
        {{{0, 0}, {5, 0}, {10, 0}}, {true, true, true}, 0},  // collinear passes the check
    };
    for (const auto& c : cases) {
        // The list of exits grows across rows, so it is emptied before each one.
        loadertest::Exits().clear();
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        PhysicsFixture_SetPolygonShape(fixture);
        for (size_t i = 0; i < c.points.size(); i++) {
            EXPECT_EQ(PhysicsFixture_AddPoint(fixture, c.points[i].x, c.points[i].y), c.accepted[i]) << i;
        }
        EXPECT_EQ(fixture->pointCount, 3);  // a refused third point stays
        EXPECT_EQ((int)loadertest::Exits().size(), c.exits);
    }
}

TEST_F(PhysicsFixtureTest, PolygonsHoldEightPointsAndChainsGrow)
{
    CPhysicsFixture* polygon = PhysicsFixture_Create();
    PhysicsFixture_SetPolygonShape(polygon);
    for (int i = 0; i < 8; i++) {
        float a = i * 3.14159265f / 4;  // clockwise on the screen (y down)
        EXPECT_TRUE(PhysicsFixture_AddPoint(polygon, std::cos(a), std::sin(a))) << i;
    }
    // The ninth point is refused and, unlike a concave one, is not stored.
    EXPECT_FALSE(PhysicsFixture_AddPoint(polygon, 0, 0));
    EXPECT_EQ(polygon->pointCount, 8);

    CPhysicsFixture* chain = PhysicsFixture_Create();
    PhysicsFixture_SetChainShape(chain, false);
    std::vector<int> capacities;
    // 28 points are just enough to outgrow a capacity of 27 and show the last step.
    for (int i = 0; i < 28; i++) {
        ASSERT_TRUE(PhysicsFixture_AddPoint(chain, (float)i, 0));
        if (capacities.empty() || capacities.back() != chain->pointCapacity) capacities.push_back(chain->pointCapacity);
    }
    // Each step adds half of the old capacity, rounded down: 27 becomes 40, not 40.5.
    EXPECT_EQ(capacities, (std::vector<int>{8, 12, 18, 27, 40}));

    CPhysicsFixture* circle = PhysicsFixture_Create();
    PhysicsFixture_SetCircleShape(circle, 1);
    EXPECT_FALSE(PhysicsFixture_AddPoint(circle, 0, 0));
    CPhysicsFixture* edge = PhysicsFixture_Create();
    // An edge stores its two ends as points but takes no more through the add call.
    PhysicsFixture_SetEdgeShape(edge, 1, 2, 3, 4);
    EXPECT_EQ(edge->pointCount, 2);
    EXPECT_EQ(edge->points[1].y, 4);
    EXPECT_FALSE(PhysicsFixture_AddPoint(edge, 0, 0));
    // A new shape drops the old points.
    PhysicsFixture_SetBoxShape(edge, 1, 1);
    EXPECT_EQ(edge->points, nullptr);
    EXPECT_FALSE(PhysicsFixture_AddPoint(PhysicsFixture_Create(), 0, 0));  // no shape
}

// Binding must leave the template's points alone; if it changed them, the second or third instance
// would get another vertex count.
TEST_F(PhysicsFixtureTest, OneChainTemplateBindsAgainAndAgain)
{
    MakeWorld();
    CPhysicsFixture* chain = PhysicsFixture_Create();
    PhysicsFixture_SetChainShape(chain, true);
    for (b2Vec2 p : {b2Vec2(0, 0), b2Vec2(4, 0), b2Vec2(4, 4), b2Vec2(0, 4)}) PhysicsFixture_AddPoint(chain, p.x, p.y);
    // Every instance is new, so the fixture id is 0 each time. Eight edges, four each way, need
    // nine vertices.
    for (int i = 0; i < 3; i++) {
        CInstance* instance = Add(0, 0, 0);
        EXPECT_EQ(world->BindFixture(chain, instance, 0, 0), 0);
        // Four edges there and back.
        EXPECT_EQ(((b2ChainShape*)Body(instance)->GetFixtureList()->GetShape())->m_count, 9);
    }
}

// A failed bind must leave nothing behind: no physics object on the instance and no body in the
// world. Some rows fail in the engine's own checks, others in a Box2D assertion.
TEST_F(PhysicsFixtureTest, ShapesThatCannotBeMadeAreNotBound)
{
    MakeWorld();
    // Turns the assertions into reported errors, which the rows from the collinear polygon on
    // expect as their message.
    Physics_SetAssertHandler();
    const struct {
        const char* name;
        // Sets up the template of the row; the lambdas capture nothing, so they convert to plain
        // function pointers.
        void (*shape)(CPhysicsFixture*);
        float density;
        const char* message;
    } cases[] = {
        {"no shape", [](CPhysicsFixture*) {}, 1, "No fixture shape data present for obj\n"},
        {"polygon of two points",
         [](CPhysicsFixture* f) {
             PhysicsFixture_SetPolygonShape(f);
             PhysicsFixture_AddPoint(f, 0, 0);
             PhysicsFixture_AddPoint(f, 1, 0);
         },
         1, "Too few vertices in polygon shape fixture for obj"},
        {"collinear polygon",
         [](CPhysicsFixture* f) {
             PhysicsFixture_SetPolygonShape(f);
             for (int i = 0; i < 3; i++) PhysicsFixture_AddPoint(f, (float)i, 0);
         },
         1, "m >= 3 "},
        {"chain of one point",
         [](CPhysicsFixture* f) {
             PhysicsFixture_SetChainShape(f, false);
             PhysicsFixture_AddPoint(f, 0, 0);
         },
         0, "count >= 2 "},
        {"flat box with density", [](CPhysicsFixture* f) { PhysicsFixture_SetBoxShape(f, 1, 0); }, 1,
         "area > b2_epsilon "},
    };
    for (const auto& c : cases) {
        Error_ResetState();
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        c.shape(fixture);
        // The flat box needs a density above 0, because its zero area only matters once a mass is
        // computed.
        fixture->definition.density = c.density;
        CInstance* instance = Add(0, 0, 0);
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), -1) << c.name;
        EXPECT_EQ(instance->physicsObject, nullptr) << c.name;
        EXPECT_EQ(LastError(), c.message) << c.name;
    }
    // Counts over all rows, so a body left by any of the failed binds would show.
    EXPECT_EQ(world->world->GetBodyCount(), 0);
}

// obj0 boxes fall onto obj1 chains (the two collide), 10 pixels a metre.
class ChainTest : public PhysicsTest {
protected:
    // Both objects list a collision with the other, so that boxes and chains touch.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        LoadObjects({{{EVENT_COLLISION, 1}}, {{EVENT_COLLISION, 0}}});
        MakeWorld(60, 0.1f);
    }

    // A static chain through the points (pixels) on an instance at the origin.
    void MakeChain(const std::vector<b2Vec2>& points, bool loop)
    {
        // The points are scaled by hand because PhysicsFixture_AddPoint takes them in metres. The
        // density stays at its default of 0, which makes the chain static.
        CPhysicsFixture* chain = PhysicsFixture_Create();
        PhysicsFixture_SetChainShape(chain, loop);
        for (b2Vec2 p : points) PhysicsFixture_AddPoint(chain, p.x * world->scale, p.y * world->scale);
        ASSERT_EQ(world->BindFixture(chain, Add(1, 0, 0), 0, 0), 0);
        // The bound fixture does not depend on the template, so it can be deleted at once.
        PhysicsFixture_Delete(chain->id);
    }
};

// A Box2D chain may collide on one side only, depending on its direction. Each row drops a box and
// expects it to rest on the line, whichever way the points run.
TEST_F(ChainTest, ChainsHoldBodiesOnBothSidesWhicheverWayTheyRun)
{
    const std::vector<b2Vec2> square = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    const std::vector<b2Vec2> backwards(square.rbegin(), square.rend());
    std::vector<b2Vec2> closed = square;
    closed.push_back({100, 100});  // the last point repeats the first
    // 0.02 pixels at scale 0.1 is 0.002 metres, under Box2D's linear slop of 0.005, so the two
    // points count as one.
    std::vector<b2Vec2> nearlyClosed = square;
    nearlyClosed.push_back({100.02f, 100});  // within the library's slop of it
    const struct {
        const char* name;
        std::vector<b2Vec2> points;
        bool loop;
        // The box rests with its centre 5 pixels above the line: 195 on a floor at 200, 295 on the
        // bottom of the square at 300, 95 on its top at 100.
        float boxY, restY;  // a box of 10 x 10 pixels dropped at x 200
    } cases[] = {
        {"floor left to right", {{0, 200}, {400, 200}}, false, 150, 195},
        {"floor right to left", {{400, 200}, {0, 200}}, false, 150, 195},
        {"floor of three points right to left", {{400, 200}, {200, 200}, {0, 200}}, false, 150, 195},
        {"inside a loop", square, true, 200, 295},
        {"inside a loop the other way round", backwards, true, 200, 295},
        {"on top of a loop", square, true, 50, 95},
        {"on top of a loop the other way round", backwards, true, 50, 95},
        {"inside a loop drawn back to its first point", closed, true, 200, 295},
        {"inside a loop drawn back nearly to its first point", nearlyClosed, true, 200, 295},
    };
    for (const auto& c : cases) {
        // A fresh world for each row, or the chain of an earlier row could catch the box.
        delete room->physicsWorld;
        MakeWorld(60, 0.1f);
        MakeChain(c.points, c.loop);
        CInstance* box = Add(0, 200, c.boxY);
        ASSERT_EQ(BindBox(box, 5, 5, 1), 0);
        // Time enough for the longest drop, 95 pixels from 200 to 295, and for the box to settle.
        for (int frame = 0; frame < 180; frame++) world->Update(60, false);
        // A box that fell through would be far below; the pixel allowed is for the small gap or
        // overlap of a resting contact.
        EXPECT_NEAR(box->y, c.restY, 1) << c.name;
        EXPECT_NEAR(box->x, 200, 1) << c.name;
    }
}

}  // namespace
