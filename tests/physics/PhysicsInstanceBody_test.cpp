#include "physics/PhysicsInstanceBody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsFixture.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"

namespace {

// Object 0 uses physics; a world of 0.1 metres per pixel.
struct InstanceBodyTest : ::testing::Test {
    CRoom room;
    CPhysicsWorld world;
    CObject* object = nullptr;

    void SetUp() override
    {
        Object_InitTable();
        object = Object_Add(0, "obj_ball");
        object->usesPhysics = 1;
        object->density = 0.5f;
        world.pixelToMetre = 0.1f;
        room.physicsWorld = &world;
    }

    void TearDown() override
    {
        Object_Reset();
        PhysicsFixture_DeleteAll();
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
        auto* instance = new CInstance(50, 20, 100001, 0, false);
        instance->imageXscale = xscale;
        instance->imageYscale = yscale;
        Physics_CreateInstanceBody(&room, instance);
        return instance;
    }

    void Free(CInstance* instance)
    {
        if (instance->physicsObject) Physics_DestroyInstanceBody(&room, instance->physicsObject);
        instance->physicsObject = nullptr;
        delete instance;
    }

    static std::string LastError()
    {
        const char* text = Error_GetLastMessage();
        return text ? text : "";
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
        EXPECT_EQ(body->shape, PHYSICS_SHAPE_CIRCLE);
        EXPECT_FLOAT_EQ(body->radius, c.factor * 0.1f * 8);
        EXPECT_FLOAT_EQ(body->offsetX, -c.factor * 4);
        EXPECT_FLOAT_EQ(body->offsetY, -c.factor * 6);
        EXPECT_FLOAT_EQ(body->bodyX, 5.0f);  // 50 pixels
        EXPECT_EQ(LastError().find("should not vary across axes: obj_ball") != std::string::npos, c.warned)
            << c.xscale << " " << c.yscale;
        Free(instance);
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
        EXPECT_NE(LastError().find("Corrupt shape data for obj_ball"), std::string::npos) << count;
        Free(instance);
    }
}

TEST_F(InstanceBodyTest, PolygonPointsScaleAndMirrorInReverse)
{
    object->shape = 2;
    SetPoints({0, 0, 10, 0, 10, 10});
    CInstance* plain = Make(2, 1);
    ASSERT_NE(plain->physicsObject, nullptr);
    EXPECT_EQ(plain->physicsObject->shape, PHYSICS_SHAPE_POLYGON);
    EXPECT_EQ(plain->physicsObject->pointCount, 3);
    EXPECT_EQ(plain->physicsObject->offsetX, 0);
    EXPECT_FLOAT_EQ(plain->physicsObject->firstPointX, 0);
    Free(plain);
    CInstance* mirrored = Make(-1, 1);  // from the last point: (10, 10) mirrored, in metres
    ASSERT_NE(mirrored->physicsObject, nullptr);
    EXPECT_FLOAT_EQ(mirrored->physicsObject->firstPointX, -1);
    EXPECT_FLOAT_EQ(mirrored->physicsObject->firstPointY, 1);
    Free(mirrored);

    PhysicsFixture* fixture = PhysicsFixture_Create();
    PhysicsFixture_SetPolygonShape(fixture);
    PhysicsFixture_AddPoint(fixture, 1, 2);
    PhysicsFixture_AddPoint(fixture, 3, 4);
    EXPECT_EQ(fixture->pointCount, 2);
    EXPECT_EQ(fixture->points[2], 3);
    int id = fixture->id;
    PhysicsFixture_Delete(id);
    EXPECT_EQ(PhysicsFixture_Find(id), nullptr);
}

TEST_F(InstanceBodyTest, NothingWithoutAWorldOrPhysics)
{
    object->shape = 1;
    SetPoints({0, 0, 4, 0, 4, 4, 0, 4});
    room.physicsWorld = nullptr;
    CInstance* noWorld = Make(1, 1);
    EXPECT_EQ(noWorld->physicsObject, nullptr);
    Free(noWorld);
    room.physicsWorld = &world;
    object->usesPhysics = 0;
    CInstance* noPhysics = Make(1, 1);
    EXPECT_EQ(noPhysics->physicsObject, nullptr);
    Free(noPhysics);
}

}  // namespace
