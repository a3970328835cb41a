// Shared fixture of the physics tests: objects loaded from a game file (each
// handling its events with the probe and hook of the world tests), a running
// room made current with a physics world, instances added to it, boxes bound
// to them in pixels, and built-ins called by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/RValue.h"
#include "physics/CPhysicsJoint.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsFixture.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/WorldTestSupport.h"

namespace physicstest {

class PhysicsTest : public worldtest::WorldTest {
protected:
    CRoom* room = nullptr;
    CPhysicsWorld* world = nullptr;

    void SetUp() override
    {
        WorldTest::SetUp();
        room = new CRoom();
        room->speed = 60;
        Current_Room = room;
    }

    void TearDown() override
    {
        Current_Room = nullptr;
        delete room;
        WorldTest::TearDown();
    }

    // A world of the given rate and scale in the room (gravity (0, 10)).
    CPhysicsWorld* MakeWorld(int speed = 60, float scale = 0.1f)
    {
        room->physicsWorld = new CPhysicsWorld(speed, scale);
        world = room->physicsWorld;
        return world;
    }

    CInstance* Add(int objectIndex, float x, float y) { return room->AddInstance(objectIndex, x, y); }

    // Binds a fresh box template to the instance (lengths in pixels); the
    // template is deleted again. The binding's result.
    int BindBox(CInstance* instance, float halfWidth, float halfHeight, float density, float offsetX = 0,
                float offsetY = 0, bool sensor = false)
    {
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        PhysicsFixture_SetBoxShape(fixture, halfWidth * world->scale, halfHeight * world->scale);
        fixture->definition.density = density;
        fixture->definition.isSensor = sensor;
        int id = world->BindFixture(fixture, instance, offsetX, offsetY);
        PhysicsFixture_Delete(fixture->id);
        return id;
    }

    static b2Body* Body(const CInstance* instance)
    {
        return instance->physicsObject ? instance->physicsObject->body : nullptr;
    }

    // Calls the built-in with real arguments; its result (12345 when it set
    // none).
    static double Call(const char* name, std::vector<double> arguments, CInstance* self = nullptr)
    {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        if (id < 0) return NAN;
        BuiltinFunctionEntry* entry;
        BuiltinFunctionProc function = nullptr;
        int count = 0, flag = 0;
        Code_Function_GetInfo(id, &entry, &function, &count, &flag);
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); i++) RValue_SetReal(&args[i], arguments[i]);
        RValue result = {};
        RValue_SetReal(&result, 12345);
        function(&result, self, self, (int)args.size(), args.data());
        return result.val;
    }

    static std::string LastError()
    {
        const char* text = Error_GetLastMessage();
        return text ? text : "";
    }
};

}  // namespace physicstest
