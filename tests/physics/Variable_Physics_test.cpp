/*
 * Checks the built-in phy_ variables by calling their table entries directly, the way a script's
 * read or write would. The tests go through one instance, held in self, and compare the result
 * with the Box2D body bound to it. Variables work in pixels, degrees and room steps, while the
 * body works in metres, radians and seconds, so most expected numbers are unit conversions at 0.1
 * m per pixel. The later tests cover refusals: no body, no world, no contact being reported, and
 * numbers that do not fit a float.
 */
#include "physics/Variable_Physics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/PhysicsTestSupport.h"

namespace {

using physicstest::PhysicsTest;

// A running room of speed 30 with a world of s = 0.1 and one instance with a
// dynamic body (a box 2 m wide) at the origin, no gravity.
class PhysicsVariableTest : public PhysicsTest {
protected:
    // Get, Set and body() all act on this instance, so a test can aim them at another one by
    // reassigning it for a while.
    CInstance* self = nullptr;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        LoadObjects({{}});
        BuiltinVariables_Init();
        room->speed = 30;
        MakeWorld(30, 0.1f);
        // Without gravity a body moves only by what a test gives it, so positions after a step
        // stay predictable.
        world->SetGravity(0, 0);
        self = Add(0, 0, 0);
        // 10 pixels is 1 m at this scale and is half the side, which gives the 2 m box; the last
        // argument is its density, 1.
        ASSERT_EQ(BindBox(self, 10, 10, 1), 0);
    }

    void TearDown() override
    {
        BuiltinVariable_Clear();
        PhysicsTest::TearDown();
    }

    b2Body* body() { return Body(self); }

    // Looks the variable up by name in the global table; a negative id means the name is not
    // registered.
    const BuiltinVariableEntry& Entry(const char* name)
    {
        int id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return g_BuiltinVariables[id];
    }

    // The value read, or NAN when the read failed.
    double Get(const char* name, int index = ARRAY_NO_INDEX)
    {
        // Starts as undefined, so a getter that reports success without writing a real number
        // fails the kind check below.
        RValue out = {};
        out.kind = KIND_UNDEFINED;
        if (!Entry(name).getter(self, index, &out)) return NAN;
        EXPECT_EQ(RValue_Kind(&out), KIND_REAL) << name;
        return out.val;
    }

    // Returns what the setter returns, false when the write was refused. Some tests ignore the
    // result and look at the body instead.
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
    // The body is set directly in metres, 3 and 4, so the reads below must come out as 30 and 40
    // pixels.
    body()->SetTransform(b2Vec2(3, 4), 0);
    body()->SetLinearVelocity(b2Vec2(3, 4));
    EXPECT_FLOAT_EQ(Get("phy_position_x"), 30);
    EXPECT_FLOAT_EQ(Get("phy_position_y"), 40);
    EXPECT_FLOAT_EQ(Get("phy_linear_velocity_x"), 30);
    // Per step: at the step rate (the game clock's in this game).
    float r = (float)PhysicsWorld_UpdateSpeed(room);
    EXPECT_FLOAT_EQ(Get("phy_speed_x"), 30 / r);
    // The speed is the length of the vector (3, 4), 5 m/s, which is 50 pixels per second, divided
    // by the steps per second.
    EXPECT_NEAR(Get("phy_speed"), 5 / 0.1 / r, 1e-4);
    // The box is centred on the body's origin, so its centre of mass has the same y as the
    // position.
    EXPECT_FLOAT_EQ(Get("phy_com_y"), 40);

    // Writing one coordinate must keep the other: x becomes 50 * 0.1 = 5 m and y stays at 4.
    EXPECT_TRUE(Set("phy_position_x", 50));
    EXPECT_FLOAT_EQ(body()->GetPosition().x, 5);
    EXPECT_FLOAT_EQ(body()->GetPosition().y, 4);
    EXPECT_TRUE(Set("phy_speed_y", 2));  // pixels per step
    // The reverse conversion: 2 pixels per step times 0.1 m per pixel times r steps per second. At
    // r = 30 that would be 6 m/s.
    EXPECT_FLOAT_EQ(body()->GetLinearVelocity().y, 2 * 0.1f * r);
    EXPECT_FLOAT_EQ(body()->GetLinearVelocity().x, 3);

    // The previous position is the body's before the last step.
    world->Update(30, false);
    EXPECT_FLOAT_EQ(Get("phy_position_xprevious"), 50);
    // The x velocity is still 3 m/s, so one step carries the body to the right of 50.
    EXPECT_GT(Get("phy_position_x"), 50);
}

TEST_F(PhysicsVariableTest, AnglesInDegrees)
{
    EXPECT_TRUE(Set("phy_rotation", 90));
    // The sign is kept: a positive angle in degrees is a positive angle in radians on the body.
    EXPECT_NEAR(body()->GetAngle(), 3.1415927 / 2, 1e-6);
    EXPECT_NEAR(Get("phy_rotation"), 90, 1e-4);
    EXPECT_TRUE(Set("phy_angular_velocity", 180));
    EXPECT_NEAR(Get("phy_angular_velocity"), 180, 1e-4);
    // Box2D zeroes the velocities of a body that becomes static and ignores an angular velocity
    // set on it, so the read gives 0 and not 180 or 90.
    body()->SetType(b2_staticBody);
    Set("phy_angular_velocity", 90);  // a static body keeps none
    EXPECT_EQ(Get("phy_angular_velocity"), 0);
}

TEST_F(PhysicsVariableTest, VelocityOnAStaticBodyMakesItKinematic)
{
    body()->SetType(b2_staticBody);
    Set("phy_linear_velocity_x", 0);
    EXPECT_EQ(body()->GetType(), b2_staticBody);  // no velocity: stays static
    // One pixel per second is enough to change the type; the body then moves at 0.1 m/s.
    Set("phy_linear_velocity_x", 1);
    EXPECT_EQ(Get("phy_kinematic"), 1);
    EXPECT_EQ(Get("phy_dynamic"), 0);
    EXPECT_FLOAT_EQ(body()->GetLinearVelocity().x, 0.1f);
    EXPECT_EQ(Get("phy_sleeping"), 0);  // woken
}

TEST_F(PhysicsVariableTest, SwitchesTurnOnAboveOneHalf)
{
    // Pairs a variable with the Box2D getter of the same flag, so the write is checked on the body
    // as well as through the variable's own read.
    const struct {
        const char* name;
        bool (b2Body::*read)() const;
    } switches[] = {{"phy_bullet", &b2Body::IsBullet},
                    {"phy_fixed_rotation", &b2Body::IsFixedRotation},
                    {"phy_active", &b2Body::IsEnabled}};
    for (const auto& s : switches) {
        Set(s.name, 0.51);
        EXPECT_TRUE((body()->*s.read)()) << s.name;
        EXPECT_EQ(Get(s.name), 1) << s.name;
        // Exactly one half counts as off; the comparison is strict.
        Set(s.name, 0.5);
        EXPECT_FALSE((body()->*s.read)()) << s.name;
        EXPECT_EQ(Get(s.name), 0) << s.name;
    }
}

TEST_F(PhysicsVariableTest, MassInertiaAndDamping)
{
    // A 2 m square of density 1 about its centre, then about an origin 5 m away.
    EXPECT_FLOAT_EQ(Get("phy_mass"), 4);
    // A rectangle's inertia about its centre is m * (w² + h²) / 12, here 4 * (4 + 4) / 12 = 2.667.
    EXPECT_NEAR(Get("phy_inertia"), 4 * 8 / 12.0, 1e-4);
    // Box2D takes the inertia about the body's origin. The centre (3, 4) is 5 m away, so the
    // parallel axis rule adds 4 * 25 = 100, and the variable must report that sum.
    b2MassData data = {4, b2Vec2(3, 4), 4 * 8 / 12.0f + 4 * 25};
    body()->SetMassData(&data);
    EXPECT_NEAR(Get("phy_inertia"), 4 * 8 / 12.0 + 100, 1e-3);
    Set("phy_linear_damping", 0.25);
    Set("phy_angular_damping", 0.5);
    // 0.25 and 0.5 are exact as floats, so plain equality holds after the trip through the body.
    EXPECT_EQ(Get("phy_linear_damping"), 0.25);
    EXPECT_EQ(Get("phy_angular_damping"), 0.5);
}

TEST_F(PhysicsVariableTest, MissingBodyOrWorldFailsAndWritesNothing)
{
    CPhysicsWorld* kept = room->physicsWorld;
    // Just the room's pointer is taken away; the world and the body live on, which lets the mass
    // still be read while the position, which needs the world's scale, fails.
    room->physicsWorld = nullptr;
    EXPECT_FALSE(std::isnan(Get("phy_mass")));  // needs the body only
    EXPECT_TRUE(std::isnan(Get("phy_position_x")));
    EXPECT_TRUE(std::isnan(Get("phy_collision_points")));
    EXPECT_FALSE(Set("phy_position_x", 50));
    EXPECT_EQ(body()->GetPosition().x, 0);
    // Put back before new instances are tried and before TearDown runs.
    room->physicsWorld = kept;

    CInstance* bare = self;
    // This instance gets no BindBox call, so it has no body. The reads and the write below go
    // through self and must fail.
    self = Add(0, 0, 0);
    const char* names[] = {"phy_rotation", "phy_mass", "phy_position_x", "phy_speed", "phy_bullet"};
    for (const char* name : names) EXPECT_TRUE(std::isnan(Get(name))) << name;
    EXPECT_FALSE(Set("phy_rotation", 10));
    EXPECT_EQ(Get("phy_collision_points"), 0);  // needs the world only
    self = bare;
}

TEST_F(PhysicsVariableTest, ContactPointsCountThroughTheManifolds)
{
    EXPECT_EQ(Get("phy_collision_points"), 0);  // no contact being reported
    EXPECT_TRUE(std::isnan(Get("phy_collision_x", 0)));

    CInstance* other = Add(0, 100, 0);
    BindBox(other, 10, 10, 0);
    // A contact filled in by hand, so the point counts and places are known without having to run
    // a real collision.
    CPhysicsContactEntry entry = {};
    entry.fixtureA = Body(other)->GetFixtureList();
    // The instance's body is on side B here, so the lookup cannot depend on it being fixture A.
    entry.fixtureB = body()->GetFixtureList();
    entry.manifoldCount = 2;
    entry.manifolds[0].pointCount = 1;
    entry.manifolds[1].pointCount = 2;
    // This manifold counts one point, so (9, 9) is filler that must not show up in any read.
    entry.worldManifolds[0] = {b2Vec2(0, 1), {b2Vec2(1, 2), b2Vec2(9, 9)}};
    entry.worldManifolds[1] = {b2Vec2(1, 0), {b2Vec2(3, 4), b2Vec2(5, 6)}};
    world->currentContact = &entry;
    EXPECT_EQ(Get("phy_collision_points"), 3);
    const struct {
        int index;
        // The index runs on across manifolds: 0 is the single point of the first, 1 and 2 are the
        // two of the second. Points are scaled from metres to pixels, (1, 2) to (10, 20), while
        // normals are unit vectors and stay as they are.
        double x, y, normalX, normalY;
    } points[] = {{0, 10, 20, 0, 1}, {1, 30, 40, 1, 0}, {2, 50, 60, 1, 0}};
    for (const auto& p : points) {
        EXPECT_FLOAT_EQ(Get("phy_collision_x", p.index), p.x) << p.index;
        EXPECT_FLOAT_EQ(Get("phy_collision_y", p.index), p.y) << p.index;
        EXPECT_EQ(Get("phy_col_normal_x", p.index), p.normalX) << p.index;
        EXPECT_EQ(Get("phy_col_normal_y", p.index), p.normalY) << p.index;
    }
    // With three points the last index is 2, so 3 is one past the end; a read with no index at all
    // fails too.
    const int outside[] = {3, -1, ARRAY_NO_INDEX};
    for (int index : outside) EXPECT_TRUE(std::isnan(Get("phy_collision_x", index))) << index;

    entry.fixtureB = nullptr;  // the contact no longer involves this body
    EXPECT_EQ(Get("phy_collision_points"), 0);
    EXPECT_TRUE(std::isnan(Get("phy_col_normal_x", 0)));
    // The entry lives on this function's stack, so the world must let go of it before the test
    // returns.
    world->currentContact = nullptr;
}

// Values that are not numbers, or too large for the library's floats, are
// refused (and reported) before they reach the body; the instance stays where
// the body is.
TEST_F(PhysicsVariableTest, ValuesThatAreNotFiniteNeverReachTheBody)
{
    Physics_SetAssertHandler();
    struct Write {
        const char* name;  // a variable, or a built-in called with args
        std::vector<double> args;  // the value goes where the 1e9 is
    };
    // Rows with no arguments are variables written through Set; the others are built-in calls in
    // which 1e9 just marks the argument to replace.
    const Write writes[] = {
        {"phy_position_x", {}},
        {"phy_position_y", {}},
        {"phy_rotation", {}},
        {"phy_linear_velocity_x", {}},
        {"phy_linear_velocity_y", {}},
        {"phy_speed_x", {}},
        {"phy_speed_y", {}},
        {"phy_angular_velocity", {}},
        {"phy_linear_damping", {}},
        {"phy_angular_damping", {}},
        {"physics_apply_force", {0, 0, 1e9, 0}},
        {"physics_apply_force", {1e9, 0, 0, 1}},
        {"physics_apply_impulse", {0, 0, 0, 1e9}},
        {"physics_apply_impulse", {0, 1e9, 1, 0}},
        {"physics_apply_local_force", {0, 0, 1e9, 1}},
        {"physics_apply_local_impulse", {1e9, 0, 1, 1}},
        {"physics_apply_torque", {1e9}},
        {"physics_apply_angular_impulse", {1e9}},
        {"physics_set_friction", {0, 1e9}},
        {"physics_set_restitution", {0, 1e9}},
        {"physics_mass_properties", {1e9, 0, 0, 1}},
    };
    // 1e300 is a finite double but far above the largest float, about 3.4e38, so it would turn
    // into infinity on conversion.
    for (double value : {(double)NAN, (double)INFINITY, -(double)INFINITY, 1e300, -1e300}) {
        for (const Write& w : writes) {
            // Built-in arguments that are not finite are read as 0; 1e300 is
            // finite until it becomes a float.
            if (!w.args.empty() && !std::isfinite(value)) continue;
            // Clears the previous round's error, so the check below can be met only by this write.
            Error_ResetState();
            if (w.args.empty()) {
                Set(w.name, value);
            } else {
                std::vector<double> args = w.args;
                // The exact comparison works because the marker is a copied literal. Other
                // arguments keep their harmless 0 or 1.
                for (double& a : args) a = a == 1e9 ? value : a;
                Call(w.name, args, self);
            }
            EXPECT_NE(LastError(), "") << w.name << " " << value << ": not reported";
            // Forces take effect in a step, and a bad velocity spreads to the position there, so
            // the body is read after two steps.
            for (int frame = 0; frame < 2; frame++) world->Update(30, false);
            const b2Fixture* fixture = body()->GetFixtureList();
            const float read[] = {body()->GetPosition().x,    body()->GetPosition().y,   body()->GetAngle(),
                                  body()->GetLinearVelocity().x, body()->GetLinearVelocity().y,
                                  body()->GetAngularVelocity(), body()->GetLinearDamping(),
                                  body()->GetAngularDamping(),  body()->GetMass(),        body()->GetInertia(),
                                  fixture->GetFriction(),       fixture->GetRestitution(),  self->x,
                                  self->y,                      self->imageAngle};
            for (size_t i = 0; i < sizeof read / sizeof read[0]; i++) {
                // Stops the whole test at the first bad value, since the same body serves all
                // later writes and would make them fail as well.
                ASSERT_TRUE(std::isfinite(read[i])) << w.name << " " << value << ": value " << i;
            }
            // Being finite is not enough: a refused write must leave the body unmoved, so a value
            // cut down to some large number would fail here.
            EXPECT_EQ(body()->GetPosition(), b2Vec2(0, 0)) << w.name << " " << value;
        }
    }
}

}  // namespace
