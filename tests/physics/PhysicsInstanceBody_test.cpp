#include "physics/PhysicsInstanceBody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "physics/PhysicsTestSupport.h"
#include "world/InputState.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

namespace {

using physicstest::PhysicsTest;

// Object 0 ("obj") uses physics in a world of 0.1 metres per pixel.
class InstanceBodyTest : public PhysicsTest {
protected:
    CObject* object = nullptr;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        LoadObjects({{}});
        MakeWorld(60, 0.1f);
        object = Object_Get(0);
        object->usesPhysics = 1;
        object->density = 0.5f;
        object->friction = 0.3f;
        object->restitution = 0.25f;
    }

    void SetPoints(std::vector<float> points)
    {
        MEMORY_FREE(object->points);
        object->points = (float*)MEMORY_ALLOC(sizeof(float) * (points.size() + 1));
        if (!points.empty()) memcpy(object->points, points.data(), sizeof(float) * points.size());
        object->pointCount = (int32_t)points.size() / 2;
    }

    // An instance at (50, 20) with the scales, its body made as the room makes it.
    CInstance* Make(float xscale, float yscale)
    {
        CInstance* instance = Add(0, 50, 20);
        instance->imageXscale = xscale;
        instance->imageYscale = yscale;
        Physics_CreateInstanceBody(room, instance);
        return instance;
    }
};

TEST_F(InstanceBodyTest, CircleRadiusAndOffsetFollowTheScale)
{
    object->shape = 0;
    SetPoints({4, 6, 8, 0});  // centre (4, 6), radius 8
    const struct {
        float xscale, yscale, factor;
        bool warned;
    } cases[] = {{2, 2, 2, false}, {2, 3, 1, true}, {1, 1.00005f, 1, false}};
    for (const auto& c : cases) {
        Error_ResetState();
        CInstance* instance = Make(c.xscale, c.yscale);
        ASSERT_NE(instance->physicsObject, nullptr);
        const CPhysicsObject* body = instance->physicsObject;
        const b2Fixture* fixture = body->body->GetFixtureList();
        ASSERT_EQ(fixture->GetType(), b2Shape::e_circle);
        EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, c.factor * 0.1f * 8);
        EXPECT_FLOAT_EQ(body->offsetX, -c.factor * 4);
        EXPECT_FLOAT_EQ(body->offsetY, -c.factor * 6);
        // The body lies at the instance less the offset.
        EXPECT_FLOAT_EQ(body->body->GetPosition().x, (50 + c.factor * 4) * 0.1f);
        EXPECT_FLOAT_EQ(fixture->GetDensity(), 0.5f);
        EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.3f);
        EXPECT_FLOAT_EQ(fixture->GetRestitution(), 0.25f);
        EXPECT_EQ(LastError().find("should not vary across axes: obj") != std::string::npos, c.warned)
            << c.xscale << " " << c.yscale;
    }
}

// The circle's radius is point 1: without it there is nothing to build.
TEST_F(InstanceBodyTest, CircleWithoutItsRadiusPointMakesNoBody)
{
    object->shape = 0;
    for (int count : {0, 1}) {
        SetPoints(std::vector<float>(2 * (size_t)count, 3.0f));
        Error_ResetState();
        CInstance* instance = Make(1, 1);
        EXPECT_EQ(instance->physicsObject, nullptr) << count;
        EXPECT_NE(LastError().find("Corrupt shape data for obj"), std::string::npos) << count;
    }
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);  // the template went with it
}

TEST_F(InstanceBodyTest, PolygonPointsScaleAndMirrorInReverse)
{
    object->shape = 2;
    SetPoints({0, 0, 10, 0, 10, 10});
    CInstance* plain = Make(2, 1);
    ASSERT_NE(plain->physicsObject, nullptr);
    auto* polygon = (const b2PolygonShape*)plain->physicsObject->body->GetFixtureList()->GetShape();
    EXPECT_EQ(polygon->m_count, 3);
    EXPECT_FLOAT_EQ(polygon->m_centroid.x, 4.0f / 3);
    EXPECT_FLOAT_EQ(polygon->m_centroid.y, 1.0f / 3);
    // Mirrored, the points go in reverse and stay clockwise.
    CInstance* mirrored = Make(-1, 1);
    ASSERT_NE(mirrored->physicsObject, nullptr);
    polygon = (const b2PolygonShape*)mirrored->physicsObject->body->GetFixtureList()->GetShape();
    EXPECT_FLOAT_EQ(polygon->m_centroid.x, -2.0f / 3);
}

TEST_F(InstanceBodyTest, NothingWithoutAWorldOrPhysics)
{
    object->shape = 1;
    SetPoints({0, 0, 4, 0, 4, 4, 0, 4});
    CPhysicsWorld* kept = room->physicsWorld;
    room->physicsWorld = nullptr;
    EXPECT_EQ(Make(1, 1)->physicsObject, nullptr);
    room->physicsWorld = kept;
    object->usesPhysics = 0;
    EXPECT_EQ(Make(1, 1)->physicsObject, nullptr);
    object->usesPhysics = 1;
    EXPECT_NE(Make(1, 1)->physicsObject, nullptr);
}

}  // namespace

namespace {

using physicstest::PhysicsTest;

// Rooms loaded with physics on get their world; a copy gets its own.
class RoomWorldTest : public PhysicsTest {};

TEST_F(RoomWorldTest, LoadedRoomsMakeCopyAndDestroyTheirWorlds)
{
    gamebuild::GameFile file;
    gamebuild::FileObject object;
    object.name = "obj";
    file.objects = {object};
    gamebuild::FileRoom flat, physical;
    flat.name = "rm_flat";
    physical.name = "rm_physical";
    physical.physics = true;
    physical.gravityX = 2.7f;  // truncated to whole numbers
    physical.gravityY = -3;
    physical.pixelsToMetres = 0.05f;
    file.rooms = {flat, physical};
    file.header.roomOrder = {0, 1};
    LoadGame(file);
    EXPECT_EQ(Room_Data(0)->physicsWorld, nullptr);
    CPhysicsWorld* loaded = Room_Data(1)->physicsWorld;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->scale, 0.05f);
    EXPECT_EQ(loaded->world->GetGravity().x, 2);
    EXPECT_EQ(loaded->world->GetGravity().y, -3);

    // Entering the room copies it; the copy's bodies are its own.
    auto* running = new CRoom();
    running->Assign(Room_Data(1), true);
    ASSERT_NE(running->physicsWorld, nullptr);
    EXPECT_NE(running->physicsWorld, loaded);
    EXPECT_EQ(running->physicsWorld->world->GetGravity().y, -3);
    world = running->physicsWorld;
    CInstance* box = running->AddInstance(0, 10, 10);
    BindBox(box, 5, 5, 1);
    EXPECT_EQ(loaded->world->GetBodyCount(), 0);
    // Destroyed with its room while another room is current.
    delete running;
    EXPECT_EQ(Room_Data(1)->physicsWorld, loaded);
}

// A game of one sprite and object 0, obj_box: a dynamic 10 x 10 box from its
// top left corner.
gamebuild::GameFile BoxGame()
{
    gamebuild::GameFile file;
    file.textures.push_back({0, gamebuild::PngImage(4, 4)});
    file.pageEntries.push_back({});
    gamebuild::FileSprite sprite;
    sprite.name = "spr";
    sprite.frames = {0};
    file.sprites = {sprite};
    gamebuild::FileObject box;
    box.name = "obj_box";
    box.spriteWord = 0;
    box.physics = true;
    box.shape = 1;
    box.density = 1;
    box.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    file.objects = {box};
    return file;
}

// Entering a room builds its placed instances' bodies in the entered room's
// own world, from the objects' settings and each record's scale and angle;
// a room without a world builds none and says nothing.
TEST_F(RoomWorldTest, PlacedInstancesGetBodiesInTheEnteredRoomsWorld)
{
    gamebuild::GameFile file = BoxGame();
    gamebuild::FileObject plain;
    plain.name = "obj_plain";
    plain.spriteWord = 0;
    file.objects.push_back(plain);
    gamebuild::FileRoom flat, physical;
    flat.name = "rm_flat";
    flat.instances = {{5, 5, 0, 100001}};
    physical.name = "rm_physical";
    physical.physics = true;
    physical.pixelsToMetres = 0.5f;
    gamebuild::FileRoomInstance scaled = {10, 20, 0, 100002};
    scaled.xscale = 2;
    gamebuild::FileRoomInstance turned = {30, 40, 0, 100004};
    turned.rotation = 90;
    physical.instances = {scaled, {0, 0, 1, 100003}, turned};
    file.rooms = {flat, physical};
    file.header.roomOrder = {0, 1};
    file.header.lastInstanceId = 100004;
    LoadGame(file);
    Error_ResetState();

    auto* running = new CRoom();
    running->Assign(Room_Data(1), true);
    CPhysicsWorld* own = running->physicsWorld;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->world->GetBodyCount(), 2);
    EXPECT_EQ(Room_Data(1)->physicsWorld->world->GetBodyCount(), 0);
    const struct {
        int id;
        float x, y, angle, width;
    } cases[] = {{100002, 5, 10, 0, 10}, {100004, 15, 20, -3.14159265f / 2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CInstance* instance = InstanceIdMap_Find(c.id);
        ASSERT_NE(instance, nullptr);
        ASSERT_NE(instance->physicsObject, nullptr);
        EXPECT_EQ(instance->physicsObject->world, own);
        const b2Body* body = instance->physicsObject->body;
        EXPECT_FLOAT_EQ(body->GetPosition().x, c.x);
        EXPECT_FLOAT_EQ(body->GetPosition().y, c.y);
        EXPECT_FLOAT_EQ(body->GetAngle(), c.angle);
        EXPECT_EQ(body->GetType(), b2_dynamicBody);
        b2AABB box = body->GetFixtureList()->GetAABB(0);
        EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, c.width + 2 * b2_polygonRadius, 1e-4);
    }
    EXPECT_EQ(InstanceIdMap_Find(100003)->physicsObject, nullptr);
    delete running;

    running = new CRoom();
    running->Assign(Room_Data(0), true);
    ASSERT_NE(InstanceIdMap_Find(100001), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100001)->physicsObject, nullptr);
    EXPECT_EQ(LastError(), "");
    delete running;
}

// A persistent box carried into another room gets its body in that room's
// world; carried back into the room that placed it, it takes over its
// record's new instance and the body made for that: one instance, one body.
TEST_F(RoomWorldTest, APersistentBoxCarriedBackIntoItsRoomHasOneBody)
{
    gamebuild::GameFile file = BoxGame();
    file.objects[0].persistent = true;
    gamebuild::FileRoom placing, other;
    placing.name = "rm_placing";
    placing.physics = true;
    placing.instances = {{10, 20, 0, 100001}};
    other.name = "rm_other";
    other.physics = true;
    file.rooms = {placing, other};
    file.header.roomOrder = {0, 1};
    LoadGame(file);
    RunHookTable saved = RunHooks;
    RunHooks = RunHookTable{};
    IO_Init();
    StartGame();
    for (int index : {0, 1, 0}) {
        SCOPED_TRACE(index);
        if (Current_Room_Index != index) {
            EndRoom(false);
            StartRoom(index, false);
        }
        CInstance* carried = InstanceIdMap_Find(100001);
        ASSERT_NE(carried, nullptr);
        ASSERT_NE(carried->physicsObject, nullptr);
        EXPECT_EQ(carried->physicsObject->world, Current_Room->physicsWorld);
        EXPECT_EQ(Current_Room->physicsWorld->world->GetBodyCount(), 1);
        EXPECT_EQ(Current_Room->activeCount, 1);
    }
    EndGame();
    RunHooks = saved;
}

}  // namespace
