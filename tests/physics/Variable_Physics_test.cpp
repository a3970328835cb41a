#include "physics/Variable_Physics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/RValue.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "room/Room.h"
#include "world/CInstance.h"

namespace {

// A running room of speed 30 with a world of s = 0.1 and one instance with a
// dynamic body.
struct PhysicsVariableTest : ::testing::Test {
    CRoom room = {};
    CPhysicsWorld world;
    CPhysicsObject body;
    CInstance* self = nullptr;

    void SetUp() override
    {
        BuiltinVariables_Init();
        room.speed = 30;
        room.physicsWorld = &world;
        Current_Room = &room;
        body.bodyType = PHYSICS_BODY_DYNAMIC;
        self = new CInstance(0, 0, 100001, 0, false);
        self->physicsObject = &body;
    }

    void TearDown() override
    {
        self->physicsObject = nullptr;
        delete self;
        Current_Room = nullptr;
        BuiltinVariable_Clear();
    }

    const BuiltinVariableEntry& Entry(const char* name)
    {
        int id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return g_BuiltinVariables[id];
    }

    // The value read, or NAN when the read failed.
    double Get(const char* name, int index = ARRAY_NO_INDEX)
    {
        RValue out = {};
        out.kind = KIND_UNDEFINED;
        if (!Entry(name).getter(self, index, &out)) return NAN;
        EXPECT_EQ(RValue_Kind(&out), KIND_REAL) << name;
        return out.val;
    }

    bool Set(const char* name, double number)
    {
        RValue value = {};
        value.kind = KIND_REAL;
        value.val = number;
        const BuiltinVariableEntry& entry = Entry(name);
        EXPECT_TRUE(entry.hasSetter) << name;
        return entry.setter(self, ARRAY_NO_INDEX, &value);
    }
};

TEST_F(PhysicsVariableTest, PositionsAndVelocitiesInRoomUnits)
{
    body.bodyX = 3;
    body.bodyY = 4;
    body.velocityX = 3;
    body.velocityY = 4;
    EXPECT_FLOAT_EQ(Get("phy_position_x"), 30);
    EXPECT_FLOAT_EQ(Get("phy_position_y"), 40);
    EXPECT_FLOAT_EQ(Get("phy_linear_velocity_x"), 30);
    EXPECT_FLOAT_EQ(Get("phy_speed_x"), 1);
    EXPECT_NEAR(Get("phy_speed"), 5 / 0.1 / 30, 1e-5);

    EXPECT_TRUE(Set("phy_position_x", 50));
    EXPECT_FLOAT_EQ(body.bodyX, 5);
    EXPECT_FLOAT_EQ(body.bodyY, 4);
    EXPECT_TRUE(Set("phy_speed_y", 2));  // pixels per step
    EXPECT_FLOAT_EQ(body.velocityY, 2 * 0.1f * 30);
    EXPECT_FLOAT_EQ(body.velocityX, 3);

    body.previousX = 1;
    body.worldCentreY = 0.5f;
    EXPECT_FLOAT_EQ(Get("phy_position_xprevious"), 10);
    EXPECT_FLOAT_EQ(Get("phy_com_y"), 5);
}

TEST_F(PhysicsVariableTest, AnglesInDegrees)
{
    EXPECT_TRUE(Set("phy_rotation", 90));
    EXPECT_NEAR(body.angle, 3.1415927 / 2, 1e-6);
    EXPECT_NEAR(Get("phy_rotation"), 90, 1e-4);
    EXPECT_TRUE(Set("phy_angular_velocity", 180));
    EXPECT_NEAR(Get("phy_angular_velocity"), 180, 1e-4);
    body.bodyType = PHYSICS_BODY_STATIC;
    body.angularVelocity = 0;
    Set("phy_angular_velocity", 180);  // a static body keeps none
    EXPECT_EQ(Get("phy_angular_velocity"), 0);
}

TEST_F(PhysicsVariableTest, VelocityOnAStaticBodyMakesItKinematic)
{
    body.bodyType = PHYSICS_BODY_STATIC;
    Set("phy_linear_velocity_x", 1);
    EXPECT_EQ(Get("phy_kinematic"), 1);
    EXPECT_EQ(Get("phy_dynamic"), 0);
    EXPECT_FLOAT_EQ(body.velocityX, 0.1f);
    EXPECT_EQ(Get("phy_sleeping"), 0);  // woken
}

TEST_F(PhysicsVariableTest, SwitchesTurnOnAboveOneHalf)
{
    const struct {
        const char* name;
        uint32_t flag;
    } switches[] = {{"phy_bullet", PHYSICS_FLAG_BULLET},
                    {"phy_fixed_rotation", PHYSICS_FLAG_FIXED_ROTATION},
                    {"phy_active", PHYSICS_FLAG_ACTIVE}};
    for (const auto& s : switches) {
        Set(s.name, 0.51);
        EXPECT_NE(body.flags & s.flag, 0u) << s.name;
        EXPECT_EQ(Get(s.name), 1) << s.name;
        Set(s.name, 0.5);
        EXPECT_EQ(body.flags & s.flag, 0u) << s.name;
        EXPECT_EQ(Get(s.name), 0) << s.name;
    }
}

TEST_F(PhysicsVariableTest, MassInertiaAndDamping)
{
    body.mass = 2;
    body.inertia = 1;
    body.localCentreX = 3;
    body.localCentreY = 4;
    EXPECT_EQ(Get("phy_mass"), 2);
    EXPECT_EQ(Get("phy_inertia"), 1 + 2 * 25);
    Set("phy_linear_damping", 0.25);
    Set("phy_angular_damping", 0.5);
    EXPECT_EQ(Get("phy_linear_damping"), 0.25);
    EXPECT_EQ(Get("phy_angular_damping"), 0.5);
}

TEST_F(PhysicsVariableTest, MissingBodyOrWorldFailsAndWritesNothing)
{
    room.physicsWorld = nullptr;
    EXPECT_FALSE(std::isnan(Get("phy_mass")));  // needs the body only
    EXPECT_TRUE(std::isnan(Get("phy_position_x")));
    EXPECT_TRUE(std::isnan(Get("phy_collision_points")));
    body.bodyX = 1;
    EXPECT_FALSE(Set("phy_position_x", 50));
    EXPECT_EQ(body.bodyX, 1);

    room.physicsWorld = &world;
    self->physicsObject = nullptr;
    const char* names[] = {"phy_rotation", "phy_mass", "phy_position_x", "phy_speed", "phy_bullet"};
    for (const char* name : names) EXPECT_TRUE(std::isnan(Get(name))) << name;
    EXPECT_FALSE(Set("phy_rotation", 10));
    EXPECT_EQ(Get("phy_collision_points"), 0);  // needs the world only
}

TEST_F(PhysicsVariableTest, ContactPointsCountThroughTheManifolds)
{
    EXPECT_EQ(Get("phy_collision_points"), 0);  // no contact being reported
    EXPECT_TRUE(std::isnan(Get("phy_collision_x", 0)));

    CPhysicsObject other;
    world.contactBodyA = &other;
    world.contactBodyB = &body;
    world.manifoldCount = 2;
    world.manifolds[0] = {1, {1, 0}, {2, 0}, 0, 1};
    world.manifolds[1] = {2, {3, 5}, {4, 6}, 1, 0};
    EXPECT_EQ(Get("phy_collision_points"), 3);
    const struct {
        int index;
        double x, y, normalX, normalY;
    } points[] = {{0, 10, 20, 0, 1}, {1, 30, 40, 1, 0}, {2, 50, 60, 1, 0}};
    for (const auto& p : points) {
        EXPECT_FLOAT_EQ(Get("phy_collision_x", p.index), p.x) << p.index;
        EXPECT_FLOAT_EQ(Get("phy_collision_y", p.index), p.y) << p.index;
        EXPECT_EQ(Get("phy_col_normal_x", p.index), p.normalX) << p.index;
        EXPECT_EQ(Get("phy_col_normal_y", p.index), p.normalY) << p.index;
    }
    const int outside[] = {3, -1, ARRAY_NO_INDEX};
    for (int index : outside) EXPECT_TRUE(std::isnan(Get("phy_collision_x", index))) << index;

    world.contactBodyB = nullptr;  // the contact no longer involves this body
    EXPECT_EQ(Get("phy_collision_points"), 0);
    EXPECT_TRUE(std::isnan(Get("phy_col_normal_x", 0)));
}

}  // namespace
