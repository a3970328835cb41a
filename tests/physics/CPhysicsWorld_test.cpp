/*
 * Runs a physics world built on Box2D through whole frames and single calls, and checks the Box2D
 * bodies, the instances and the recorded event calls. A test loads its objects first, since their
 * collision events decide which pairs may touch, then makes the world, adds instances and binds
 * fixtures to them. The contact tests lay boxes on a ground, then either run frames or fill the
 * contact stack by hand and dispatch it. Room, world, current room and event hook are shared
 * state, so a test that changes a global puts it back.
 */
#include "physics/CPhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "physics/PhysicsTestSupport.h"
#include "world/Command.h"
#include "world/Events.h"

namespace {

using physicstest::PhysicsTest;
using worldtest::Calls;
using worldtest::Hook;

const float PI = 3.14159265358979f;

class PhysicsWorldTest : public PhysicsTest {
protected:
    // obj0 and obj1 collide with each other; obj2 has no collision event.
    void LoadPair()
    {
        // One inner list for each object, in index order. An event is its type and a subtype,
        // which for a collision is the index of the other object: {EVENT_COLLISION, 1} in the
        // first list makes obj0 react to obj1.
        LoadObjects({{{EVENT_COLLISION, 1}}, {{EVENT_COLLISION, 0}}, {}});
    }
};

TEST_F(PhysicsWorldTest, AFrameRunsTheSubStepsOfTheUpdateSpeed)
{
    LoadPair();
    // With both numbers above zero a frame lasts 1 / fps, whatever the speed. At speed 60 and 45
    // frames it holds 60 / 45 = 1.33 steps: a full one of 1/60 and a rest of 1/180, together 1/45.
    // The last case comes to 16777215 steps, one below 2^24, up to which a float holds every
    // integer.
    const struct {
        int speed, fps;
        float seconds;  // the library time of one frame
    } cases[] = {
        {60, 60, 1 / 60.0f}, {60, 30, 2 / 60.0f}, {60, 45, 1 / 60.0f + 1 / 180.0f},
        {30, 60, 1 / 60.0f}, {0, 60, 0},          {60, 0, 0},
        // Beyond 10,000 steps a frame: 10,000 shorter ones.
        {1000000000, 60, 1 / 60.0f}, {INT32_MAX, 60, 1 / 60.0f}, {16777216 * 60 - 60, 60, 1 / 60.0f},
    };
    for (const auto& c : cases) {
        delete room->physicsWorld;
        MakeWorld(c.speed, 0.1f);
        CInstance* ball = Add(0, 100, 100);
        ASSERT_EQ(BindBox(ball, 4, 4, 1), 0);
        world->Update(c.fps, false);
        // Free fall under (0, 10): the speed is 10 times the time stepped.
        EXPECT_NEAR(Body(ball)->GetLinearVelocity().y, 10 * c.seconds, 1e-4) << c.speed << " at " << c.fps;
    }
}

static int LinesWith(const char* text)
{
    int count = 0;
    for (const std::string& line : loadertest::Lines()) count += line.find(text) != std::string::npos;
    return count;
}

// INT32_MAX steps a second would be about 35.8 million steps a frame. The cap must not slow the
// simulation down: three frames still add up to 3/60 of a second, a speed of 0.5. Each of them
// hits the cap, yet the message comes once.
TEST_F(PhysicsWorldTest, StepsAndIterationsBeyondAnyGamesNeedAreCappedWithOneLine)
{
    LoadPair();
    MakeWorld(INT32_MAX, 0.1f);
    CInstance* ball = Add(0, 100, 100);
    ASSERT_EQ(BindBox(ball, 4, 4, 1), 0);
    for (int frame = 0; frame < 3; frame++) world->Update(60, false);
    EXPECT_NEAR(Body(ball)->GetLinearVelocity().y, 10 * 3 / 60.0f, 1e-3);
    EXPECT_EQ(LinesWith("capped at 10000 steps a frame"), 1);

    Call("physics_world_update_iterations", {2e9});
    EXPECT_EQ(world->iterations, PHYSICS_MAX_ITERATIONS);
    EXPECT_EQ(LinesWith("iterations 2000000000 capped at 1000"), 1);
    // Back to one step a frame while 1000 iterations are in force; otherwise this frame would run
    // 10000 steps of 1000 iterations each.
    world->updateSpeed = 60;
    world->Update(60, false);
    Call("physics_world_update_iterations", {7});
    EXPECT_EQ(world->iterations, 7);
}

TEST_F(PhysicsWorldTest, BindingPlacesTheBodyAndTheWriteBackFollowsIt)
{
    LoadPair();
    MakeWorld(60, 0.1f);
    world->SetGravity(0, 0);
    CInstance* a = Add(0, 50, 40);
    a->SetImageAngle(90);
    ASSERT_EQ(BindBox(a, 4, 4, 1, 16, 0), 0);
    // The offset (16, 0) turned by -90 degrees: the body lies at (x, y + 16).
    EXPECT_NEAR(Body(a)->GetPosition().x, 5.0f, 1e-5);
    EXPECT_NEAR(Body(a)->GetPosition().y, 5.6f, 1e-5);
    EXPECT_NEAR(Body(a)->GetAngle(), -PI / 2, 1e-6);

    // A body at angle +90 degrees (image_angle -90) with offset (10, 0)
    // writes the instance back 10 pixels below the body.
    CInstance* b = Add(0, 0, 0);
    ASSERT_EQ(BindBox(b, 4, 4, 1, 10, 0), 0);
    // Moves the library body without telling the instance. The update has to turn (20, 30) into
    // pixels, (200, 300), and add the offset turned by the body's angle, where (10, 0) becomes (0,
    // 10).
    Body(b)->SetTransform(b2Vec2(20, 30), PI / 2);
    world->Update(60, false);
    EXPECT_NEAR(b->x, 200, 1e-3);
    EXPECT_NEAR(b->y, 310, 1e-3);
    EXPECT_NEAR(b->imageAngle, -90, 1e-4);
    EXPECT_NEAR(a->x, 50, 1e-3);
    EXPECT_NEAR(a->y, 40, 1e-3);
}

// A density above zero gives a dynamic body and outranks the kinematic flag, which only decides
// between the two kinds of body without density.
TEST_F(PhysicsWorldTest, TheBodyTypeComesFromDensityAndTheKinematicFlag)
{
    LoadPair();
    MakeWorld();
    const struct {
        float density;
        bool kinematic;
        b2BodyType type;
    } cases[] = {
        {0, false, b2_staticBody}, {0, true, b2_kinematicBody}, {1, false, b2_dynamicBody}, {1, true, b2_dynamicBody},
    };
    for (const auto& c : cases) {
        CInstance* instance = Add(0, 0, 0);
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        PhysicsFixture_SetCircleShape(fixture, 1);
        fixture->definition.density = c.density;
        fixture->kinematic = c.kinematic;
        // The result is the fixture's id on its body. Binding the same CPhysicsFixture again adds
        // another fixture to that body and leaves the body type alone.
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), 0);
        EXPECT_EQ(Body(instance)->GetType(), c.type) << c.density << " " << c.kinematic;
        // More fixtures go onto the same body with the next ids.
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), 1);
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), 2);
        EXPECT_EQ(Body(instance)->GetType(), c.type);
    }
}

TEST_F(PhysicsWorldTest, CategoriesComeFromTheCollisionPairs)
{
    // obj0 and obj1 collide; obj2 is obj0's child with the same pairs
    // count (one); obj3 collides with nothing.
    gamebuild::GameFile file;
    int code = ProbeHookCode(file);
    for (int i = 0; i < 4; i++) {
        gamebuild::FileObject object;
        object.name = "obj" + std::to_string(i);
        file.objects.push_back(object);
    }
    file.objects[0].events = {{EVENT_COLLISION, 1, code}};
    file.objects[2].parent = 0;
    file.objects[2].events = {{EVENT_COLLISION, 1, code}};
    LoadGame(file);
    Object_BuildEventLists();
    MakeWorld();
    // Slots go out in the order asked for, and a category is the bit of its slot. obj0 in slot 0
    // has category 1 << 0 = 1 and mask 2, the bit of obj1 in slot 1; obj1's mask is 1 in return.
    // obj3 has no pair and gets -1.
    EXPECT_EQ(world->AssignCollisionCategory(0), 0);
    EXPECT_EQ(world->AssignCollisionCategory(1), 1);
    EXPECT_EQ(world->AssignCollisionCategory(3), -1);
    EXPECT_EQ(world->categories[0].owner, 0);
    EXPECT_EQ(world->categories[0].category, 1);
    EXPECT_EQ(world->categories[0].mask, 2);
    EXPECT_EQ(world->categories[1].mask, 1);
    EXPECT_EQ(CPhysicsWorld::FindCategoryOwner(2, 2), 2);
}

TEST_F(PhysicsWorldTest, AThirtyThirdCategoryIsRefused)
{
    // obj0 collides with each of obj1..obj33.
    gamebuild::GameFile file;
    int code = ProbeHookCode(file);
    gamebuild::FileObject first;
    first.name = "obj0";
    for (int i = 1; i <= 33; i++) first.events.push_back({EVENT_COLLISION, i, code});
    file.objects.push_back(first);
    for (int i = 1; i <= 33; i++) {
        gamebuild::FileObject object;
        object.name = "obj" + std::to_string(i);
        file.objects.push_back(object);
    }
    LoadGame(file);
    Object_BuildEventLists();
    MakeWorld();
    for (int i = 0; i < 32; i++) EXPECT_EQ(world->AssignCollisionCategory(i), i);
    // Slot 31 is the top bit of a 32-bit value, held sign-extended to 64 bits, so this category is
    // the negative number -2147483648.
    EXPECT_EQ(world->categories[31].category, (int64_t)0xFFFFFFFF80000000ll);
    EXPECT_EQ(world->AssignCollisionCategory(32), -1);
    EXPECT_EQ(LastError(), "Unable to assign a collision category for object obj32.\nConsider using parenting to "
                           "reduce collision overheads where possible.");
}

TEST_F(PhysicsWorldTest, AnObjectWithoutCategoryCollidesWithNothing)
{
    LoadPair();
    MakeWorld();
    CInstance* ground = Add(1, 100, 200);
    ASSERT_EQ(BindBox(ground, 100, 10, 0), 0);
    CInstance* ball = Add(0, 100, 150);
    CInstance* ghost = Add(2, 120, 150);
    ASSERT_EQ(BindBox(ball, 5, 5, 1), 0);
    ASSERT_EQ(BindBox(ghost, 5, 5, 1), 0);
    // 120 frames are two seconds. The ghost falls freely for 10 * 2 * 2 / 2 = 20 units, 200 pixels
    // at 0.1 units a pixel, from 150 to about 350. The ground spans x 0 to 200, so both boxes
    // start above it.
    for (int frame = 0; frame < 120; frame++) world->Update(60, false);
    EXPECT_NEAR(ball->y, 185, 1.0);  // resting on the ground
    EXPECT_GT(ghost->y, 300);        // fell through it
}

TEST_F(PhysicsWorldTest, APausedWorldStandsStill)
{
    LoadPair();
    MakeWorld();
    CInstance* ground = Add(1, 100, 200);
    BindBox(ground, 100, 10, 0);
    // The lower edge, 185 + 5, already meets the ground's top at 190, so the first step that
    // really runs has a collision to report.
    CInstance* box = Add(0, 100, 185);
    BindBox(box, 5, 5, 1);
    world->paused = true;
    for (int frame = 0; frame < 10; frame++) world->Update(60, false);
    EXPECT_EQ(box->y, 185);
    EXPECT_EQ(Body(box)->GetLinearVelocity().y, 0);
    EXPECT_TRUE(Calls().empty());
    world->paused = false;
    world->Update(60, false);
    EXPECT_FALSE(Calls().empty());
}

TEST_F(PhysicsWorldTest, GravityOtherThanNoneWakesSleepingBodies)
{
    LoadPair();
    MakeWorld();
    CInstance* box = Add(0, 0, 0);
    BindBox(box, 5, 5, 1);
    Body(box)->SetAwake(false);
    // Box2D leaves sleeping bodies out of its steps, so a body that slept through a change of
    // gravity would stay hanging where it is.
    world->SetGravity(0, 0);
    EXPECT_FALSE(Body(box)->IsAwake());
    world->SetGravity(1, 0);
    EXPECT_TRUE(Body(box)->IsAwake());
    EXPECT_EQ(world->world->GetGravity().x, 1);
}

TEST_F(PhysicsWorldTest, ACopyHasTheSettingsAndGravityButNoBodies)
{
    LoadPair();
    MakeWorld(50, 0.25f);
    world->iterations = 4;
    world->SetGravity(2, 3);
    world->paused = true;
    BindBox(Add(0, 0, 0), 5, 5, 1);
    CPhysicsWorld* copy = CPhysicsWorld::CopyConstruct(world);
    EXPECT_EQ(copy->updateSpeed, 50);
    EXPECT_EQ(copy->scale, 0.25f);
    EXPECT_EQ(copy->iterations, 4);
    EXPECT_EQ(copy->world->GetGravity().y, 3);
    EXPECT_FALSE(copy->paused);
    EXPECT_EQ(copy->world->GetBodyCount(), 0);
    delete copy;
}

TEST_F(PhysicsWorldTest, DestroyingAWorldClearsItsInstancesBodiesInAnyRoom)
{
    LoadPair();
    MakeWorld();
    CInstance* box = Add(0, 0, 0);
    BindBox(box, 5, 5, 1);
    // The room is no longer current when its world goes.
    Current_Room = nullptr;
    // With no current room the world has to reach its instances by itself. A physicsObject left
    // set would refer to a body whose world is gone.
    delete room->physicsWorld;
    room->physicsWorld = nullptr;
    EXPECT_EQ(box->physicsObject, nullptr);
    Current_Room = room;
}

TEST_F(PhysicsWorldTest, BodiesUseTheWorldThatOwnsThem)
{
    LoadPair();
    MakeWorld();
    CInstance* box = Add(0, 0, 0);
    BindBox(box, 5, 5, 1);
    CPhysicsWorld* own = world;
    // Another room becomes current: removing and destroying still work in
    // the body's own world.
    CRoom other;
    other.physicsWorld = new CPhysicsWorld(60, 1);
    Current_Room = &other;
    EXPECT_TRUE(box->physicsObject->RemoveFixture(0));
    EXPECT_EQ(own->world->GetBodyCount(), 1);
    delete box->physicsObject;
    box->physicsObject = nullptr;
    EXPECT_EQ(own->world->GetBodyCount(), 0);
    EXPECT_EQ(other.physicsWorld->world->GetBodyCount(), 0);
    // The other room is a local variable, so the global must stop pointing at it before it goes
    // out of scope.
    Current_Room = room;
}

TEST_F(PhysicsWorldTest, OverlapTestsPlaceTheInstancesShapes)
{
    LoadPair();
    MakeWorld();
    CInstance* a = Add(0, 0, 0);
    CInstance* b = Add(1, 100, 0);
    BindBox(a, 10, 10, 1);
    BindBox(b, 10, 10, 0);
    // Position and angle are in world units and radians. At 0.1 units a pixel b lies at x 10 and
    // both half widths are 1, so the squares meet when a's x reaches 8. At 7.7 a gap of 0.3
    // remains; turned by PI / 4, a's corner reaches 1.41 and closes it.
    EXPECT_FALSE(world->TestOverlap(a, b, 0, 0, 0));
    EXPECT_TRUE(world->TestOverlap(a, b, 8.5f, 0, 0));
    EXPECT_FALSE(world->TestOverlap(a, b, 7.7f, 0, 0));
    EXPECT_TRUE(world->TestOverlap(a, b, 7.7f, 0, PI / 4));  // a turned square reaches further
    CInstance* bare = Add(1, 100, 0);
    EXPECT_FALSE(world->TestOverlap(a, bare, 10, 0, 0));
}

TEST_F(PhysicsWorldTest, KinematicBodiesFollowTheirPaths)
{
    // obj0 handles the end of a path; path 0 is a line 100 long.
    gamebuild::GameFile file;
    int probe = ProbeCode(file);
    gamebuild::FileObject object;
    object.name = "obj_mover";
    object.events.push_back({EVENT_OTHER, 8, probe});
    file.objects = {object};
    gamebuild::FilePath path;
    path.name = "pth_line";
    path.points = {{0, 0, 100}, {100, 0, 100}};
    file.paths = {path};
    LoadGame(file);
    Object_BuildEventLists();
    MakeWorld();
    CInstance* mover = Add(0, 0, 0);
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    PhysicsFixture_SetCircleShape(fixture, 1);
    fixture->kinematic = true;
    ASSERT_EQ(world->BindFixture(fixture, mover, 5, 0), 0);
    // At 25 a step the line of 100 takes four steps, so the end event belongs to the fourth step
    // and comes once.
    mover->StartPath(0, true, PATH_END_STOP, 25, 1, 0);
    for (int step = 1; step <= 4; step++) {
        // The second argument is true here, unlike in the other tests, and nothing else in the
        // loop moves the path on. After step 1 the body lies at (25 - 5) * 0.1 = 2.0, after step 4
        // at 9.5.
        world->Update(60, true);
        // The body's origin lies the offset away from the path's place, and
        // the write-back puts the instance back on the path.
        EXPECT_NEAR(Body(mover)->GetPosition().x, (25 * step - 5) * 0.1f, 1e-4) << step;
        EXPECT_NEAR(mover->x, 25 * step, 1e-3) << step;
        EXPECT_NEAR(mover->y, 0, 1e-3);
    }
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].type, EVENT_OTHER);
    EXPECT_EQ(Calls()[0].subtype, 8);
}

// ---- contacts and collision events ----

class PhysicsContactTest : public PhysicsWorldTest {
protected:
    // Set by SetUpScene and null until then.
    CInstance* ground = nullptr;

    // obj0 boxes and an obj1 ground whose top is at y 190.
    void SetUpScene(int speed = 60)
    {
        // The order counts: objects, then the world, then the instances bound into it. The
        // ground's density of 0 makes it static, and its half width of 200 lets it span x 0 to
        // 400.
        LoadPair();
        MakeWorld(speed, 0.1f);
        ground = Add(1, 200, 200);
        BindBox(ground, 200, 10, 0);
    }

    // A box resting on the ground at x.
    CInstance* Rest(float x, bool sensor = false)
    {
        CInstance* box = Add(0, x, 185);
        BindBox(box, 5, 5, 1, 0, 0, sensor);
        return box;
    }

    // Steps the library only, then stacks the contacts of the boxes' pairs
    // in the order given.
    void StackContactsOf(const std::vector<CInstance*>& boxes)
    {
        // Calls Box2D directly, so contacts arise without Update dispatching them. What the step
        // itself stacked is popped, as its order is the library's. Then each box in turn adds its
        // touching contacts, which makes the first box's entry the oldest and the last box's the
        // newest.
        world->world->Step(1 / 60.0f, 10, 10);
        while (world->contacts.Pop()) {
        }
        for (CInstance* box : boxes) {
            for (b2Contact* c = world->world->GetContactList(); c; c = c->GetNext()) {
                if (c->IsTouching() && (c->GetFixtureA()->GetBody() == Body(box) ||
                                        c->GetFixtureB()->GetBody() == Body(box)))
                    world->AddContact(c);
            }
        }
    }

    // Needs a body whose user data holds its CInstance, and an instance that is still alive.
    static int InstanceIdOf(const b2Fixture* fixture)
    {
        return ((CInstance*)const_cast<b2Body*>(fixture->GetBody())->GetUserData().pointer)->id;
    }

    std::vector<int> Selves() const
    {
        std::vector<int> selves;
        for (const auto& call : Calls()) selves.push_back(call.self);
        return selves;
    }
};

TEST_F(PhysicsContactTest, ARestingBoxCollidesEveryStepUntilItSleeps)
{
    SetUpScene();
    CInstance* box = Add(0, 200, 150);
    BindBox(box, 5, 5, 1);
    int frames = 0;
    while (Body(box)->IsAwake() && frames < 600) {
        world->Update(60, false);
        frames++;
    }
    ASSERT_LT(frames, 600) << "the box never went to sleep";
    EXPECT_NEAR(box->y, 185, 0.5);
    ASSERT_FALSE(Calls().empty());
    // Each event pair: the box and the ground, each told of the other.
    ASSERT_EQ(Calls().size() % 2, 0u);
    for (size_t i = 0; i < Calls().size(); i += 2) {
        EXPECT_NE(Calls()[i].self, Calls()[i + 1].self);
        for (size_t j = i; j < i + 2; j++) {
            EXPECT_EQ(Calls()[j].type, EVENT_COLLISION);
            // The subtype is the object index of the other side: 1 when the box is called, since
            // the ground is obj1, and 0 when the ground is called.
            EXPECT_EQ(Calls()[j].subtype, Calls()[j].self == box->id ? 1 : 0);
        }
    }
    // Asleep: no more events.
    size_t before = Calls().size();
    for (int frame = 0; frame < 10; frame++) world->Update(60, false);
    EXPECT_EQ(Calls().size(), before);
}

TEST_F(PhysicsContactTest, PointsCountThroughTheManifoldsOfTheFrame)
{
    SetUpScene(120);  // two library steps a frame
    CInstance* box = Rest(200);
    CInstance* outsider = Add(2, 0, 0);
    struct Seen {
        int self, points, outsiderPoints;
        bool third;
        float thirdX, secondManifoldX;
        int manifolds;
    };
    static std::vector<Seen> seen;
    seen.clear();
    static CPhysicsWorld* w;
    static CInstance* other;
    w = world;
    other = outsider;
    Hook() = [](CInstance* self) {
        Seen s = {self->id, w->GetCollisionPointCount(self), w->GetCollisionPointCount(other), false, 0, 0, 0};
        float y;
        // Point indices run on across manifolds. A flat box side gives two points a step, so 0 and
        // 1 belong to the first manifold and 2 is the first point of the second; two steps make 4
        // points.
        s.third = w->GetCollisionPoint(self, 2, &s.thirdX, &y);
        s.manifolds = w->currentContact->manifoldCount;
        // Manifold points are kept in world units, and dividing by the scale gives the pixels that
        // GetCollisionPoint returns.
        s.secondManifoldX = w->currentContact->worldManifolds[1].points[0].x / w->scale;
        seen.push_back(s);
    };
    world->Update(60, false);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.manifolds, 2);
        EXPECT_EQ(s.points, 4);
        EXPECT_EQ(s.outsiderPoints, 0);
        ASSERT_TRUE(s.third);
        EXPECT_EQ(s.thirdX, s.secondManifoldX);
    }
    float x, y;
    EXPECT_EQ(world->GetCollisionPointCount(box), 0);  // outside collision events
    EXPECT_FALSE(world->GetCollisionPoint(box, 0, &x, &y));
    // The hook captures nothing and works through statics that point at this test's world and
    // instances, so it must not outlive them.
    Hook() = nullptr;
}

TEST_F(PhysicsContactTest, TheNewestPairComesFirstFixtureAsInstanceFirst)
{
    SetUpScene();
    CInstance* first = Rest(100);
    CInstance* second = Rest(200);
    CInstance* third = Rest(300);
    StackContactsOf({first, second, third});
    ASSERT_EQ(world->contacts.count, 3);
    std::vector<int> expected;
    for (int i = 2; i >= 0; i--) {
        expected.push_back(InstanceIdOf(world->contacts.entries[i].fixtureA));
        expected.push_back(InstanceIdOf(world->contacts.entries[i].fixtureB));
    }
    world->DispatchCollisionEvents();
    EXPECT_EQ(Selves(), expected);
    EXPECT_EQ(world->contacts.count, 0);
    EXPECT_EQ(world->currentContact, nullptr);
}

TEST_F(PhysicsContactTest, AFrameKeepsEightManifoldsOfAPair)
{
    SetUpScene();
    CInstance* box = Rest(200);
    StackContactsOf({box});
    ASSERT_EQ(world->contacts.count, 1);
    b2Contact* contact = world->world->GetContactList();
    // One manifold is stacked already, so seven of these fit, and the eighth finds all eight
    // places taken and brings the warning.
    for (int i = 0; i < 8; i++) world->AddContact(contact);
    EXPECT_EQ(world->contacts.count, 1);
    EXPECT_EQ(world->contacts.entries[0].manifoldCount, 8);
    EXPECT_EQ(LinesWith("WARNING: Too many manifolds in collision"), 1);
    // Once per world, however many more come.
    for (int i = 0; i < 20; i++) world->AddContact(contact);
    world->DispatchCollisionEvents();
    world->updateSpeed = 6000;  // 100 steps a frame
    for (int frame = 0; frame < 3; frame++) world->Update(60, false);
    EXPECT_EQ(LinesWith("WARNING: Too many manifolds in collision"), 1);
}

TEST_F(PhysicsContactTest, EachPairKeepsOneEntryAmongMany)
{
    SetUpScene();
    std::vector<CInstance*> boxes;
    // Boxes 10 wide at centres 12 apart leave gaps of 2 pixels, and the last one, at x 358, is
    // still on the ground. So each box has exactly one pair, the one with the ground.
    for (int i = 0; i < 30; i++) boxes.push_back(Rest(12.0f * (float)i + 10));
    StackContactsOf(boxes);
    ASSERT_EQ(world->contacts.count, 30);
    // The same contacts again: a second manifold for each pair.
    for (b2Contact* c = world->world->GetContactList(); c; c = c->GetNext()) {
        // This pass follows the library's own list and not the stacking order, so a contact has to
        // find its entry by its pair.
        if (c->IsTouching()) world->AddContact(c);
    }
    EXPECT_EQ(world->contacts.count, 30);
    for (int i = 0; i < 30; i++) {
        const CPhysicsContactEntry& entry = world->contacts.entries[i];
        EXPECT_EQ(entry.manifoldCount, 2) << i;
        EXPECT_EQ(InstanceIdOf(entry.fixtureA) == ground->id ? InstanceIdOf(entry.fixtureB) : InstanceIdOf(entry.fixtureA),
                  boxes[(size_t)i]->id);
    }
    world->DispatchCollisionEvents();
    EXPECT_EQ(Calls().size(), 60u);
}

TEST_F(PhysicsContactTest, SensorsGetNoCollisionEvents)
{
    SetUpScene();
    Rest(200, true);
    // Nothing holds a sensor up, but in five frames it sinks by less than half a pixel, so it
    // touches the ground the whole time.
    for (int frame = 0; frame < 5; frame++) world->Update(60, false);
    EXPECT_TRUE(Calls().empty());
}

// What the box does in its event: destroy itself, destroy the ground, turn itself into obj2, or
// take the fixture from the ground while the ground instance lives on.
enum DispatchAction { DESTROY_SELF, DESTROY_GROUND, CHANGE_SELF, REMOVE_GROUND_FIXTURE };

// Two boxes rest on the ground; in the first box event of the dispatch the
// box acts. The newest pair (the second box's) comes first: after the act
// nothing more of that pair runs, and the first box's pair runs only when
// the ground is still there.
class PhysicsDispatchTest : public PhysicsContactTest, public ::testing::WithParamInterface<DispatchAction> {};

TEST_P(PhysicsDispatchTest, ContactsOfWhatAnEventDestroysAreDropped)
{
    SetUpScene();
    CInstance* first = Rest(100);
    CInstance* second = Rest(300);
    StackContactsOf({first, second});
    static DispatchAction action;
    static CInstance* theGround;
    static int acted;
    action = GetParam();
    theGround = ground;
    acted = 0;
    Hook() = [](CInstance* self) {
        // The count goes up only for boxes, as || stops early at the ground's events. So the first
        // box event acts and later ones just return.
        if (self == theGround || acted++) return;
        switch (action) {
        case DESTROY_SELF: Command_InstanceDestroy(self); break;
        case DESTROY_GROUND: Command_InstanceDestroy(theGround); break;
        case CHANGE_SELF: Command_InstanceChange(self, 2, false); break;
        case REMOVE_GROUND_FIXTURE: theGround->physicsObject->RemoveFixture(0); break;
        }
    };
    world->DispatchCollisionEvents();
    Hook() = nullptr;
    std::vector<int> selves = Selves();
    ASSERT_FALSE(selves.empty());
    bool groundFirst = selves[0] == ground->id;
    EXPECT_EQ(selves[groundFirst ? 1 : 0], second->id);
    bool groundGone = GetParam() == DESTROY_GROUND || GetParam() == REMOVE_GROUND_FIXTURE;
    // The acting box is the last of its pair to be called: the pair gives one call when the box
    // comes first, two when the ground did. A ground still in place adds the first box's pair.
    // Destroying the box after a ground event gives 2 + 2 = 4 calls; removing the ground's fixture
    // with the box first gives 1.
    EXPECT_EQ(selves.size(), (groundFirst ? 2u : 1u) + (groundGone ? 0u : 2u));
    if (!groundGone) EXPECT_NE(std::find(selves.begin(), selves.end(), first->id), selves.end());
    EXPECT_EQ(world->currentContact, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Acts, PhysicsDispatchTest,
                         ::testing::Values(DESTROY_SELF, DESTROY_GROUND, CHANGE_SELF, REMOVE_GROUND_FIXTURE));

}  // namespace
