/*
 * Tests the physics script functions by calling them by name with arrays of doubles, as a game's
 * script would, then reading the room's world, the Box2D bodies and the last reported error. Most
 * tests follow one path: create the world, build a fixture template, bind it to instances, then
 * act on the bodies it gave them. The world has to come first, because its scale turns pixels into
 * metres when shapes are set. Failures are told apart by both the returned value and the message.
 * The last test checks the function table itself, id by id.
 */
#include "physics/Function_Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/PhysicsTestSupport.h"

namespace {

using physicstest::PhysicsTest;

// obj0 and obj1 collide; obj2 is obj0's child.
class PhysicsFunctionTest : public PhysicsTest {
protected:
    // Builds a game of three objects in memory and loads it. The base set-up runs first, and the
    // event and the parent are filled in before LoadGame, so that the event lists built last
    // include them.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        gamebuild::GameFile file;
        int code = ProbeHookCode(file);
        for (int i = 0; i < 3; i++) {
            gamebuild::FileObject object;
            object.name = "obj" + std::to_string(i);
            file.objects.push_back(object);
        }
        // Only obj0 has an event of its own; obj2 gets its part in collisions through its parent.
        file.objects[0].events = {{4, 1, code}};
        file.objects[2].parent = 0;
        LoadGame(file);
        Object_BuildEventLists();
    }

    // A circle template of the radius in pixels with the density.
    int Circle(float radius, float density)
    {
        // The radius is scaled when the shape is set, so a world must already exist: 5 pixels at
        // scale 0.1 become 0.5 metres. A density of 0 gives a static body once bound.
        int fixture = (int)Call("physics_fixture_create", {});
        Call("physics_fixture_set_circle_shape", {(double)fixture, radius});
        Call("physics_fixture_set_density", {(double)fixture, density});
        return fixture;
    }
};

// Runs functions that need a room, a world or a body while one of them is missing. The return
// value differs by function: physics_get_friction gives -1 without a body, whereas
// physics_set_density gives 0.
TEST_F(PhysicsFunctionTest, WithoutARoomOrWorldEachReportsAndKeepsItsResult)
{
    // This instance never has a fixture bound, so the rows about a missing physics representation
    // can use it as the caller.
    CInstance* self = Add(0, 0, 0);
    // A template that does exist lets the shape and bind rows get past the lookup and fail on the
    // missing world; id 999 fails on the lookup itself.
    int fixture = (int)Call("physics_fixture_create", {});
    const struct {
        // Whether Current_Room is set for the row; with a room there is still no world, which
        // gives a different message in the gravity rows.
        bool room;
        const char* name;
        std::vector<double> args;
        double result;
        const char* message;
    } cases[] = {
        {false, "physics_world_create", {0.1}, 12345, "No room is available to create a physics world for"},
        {false, "physics_world_gravity", {0, 1}, 12345, "No room is available to create a physics world for"},
        {true, "physics_world_gravity", {0, 1}, 12345, "The current room does not have a physics world representation"},
        {true, "physics_world_update_speed", {30}, 12345,
         "The current room does not have a physics world representation"},
        {false, "physics_world_update_iterations", {3}, 12345, "No room is available to create a physics world for"},
        {true, "physics_pause_enable", {1}, 12345,
         "physics_pause_enable() The current room does not have a physics world representation"},
        {true, "physics_world_draw_debug", {1}, 12345, "The current room does not have a physics world representation"},
        {true, "physics_fixture_set_box_shape", {(double)fixture, 4, 4}, 12345,
         "The current room does not have a physics world representation"},
        {true, "physics_fixture_set_density", {999, 1}, 12345, "The physics fixture does not exist"},
        {true, "physics_fixture_bind", {(double)fixture, -1}, -1,
         "Cannot bind a fixture if no physics world exists for the current room"},
        {false, "physics_fixture_bind_ext", {(double)fixture, -1, 1, 1}, -1,
         "Cannot bind a fixture if no physics world exists for the current room"},
        {true, "physics_remove_fixture", {-1, 0}, -1,
         "Cannot bind a fixture if no physics world exists for the current room"},
        {true, "physics_apply_force", {0, 0, 1, 1}, 12345,
         "The instance does not have an associated physics representation"},
        {true, "physics_get_friction", {0}, -1, "The instance does not have an associated physics representation"},
        {true, "physics_set_density", {0, 1}, 0, "The instance does not have an associated physics representation"},
        {true, "physics_test_overlap", {0, 0, 0, -3}, 0,
         "The instance does not have an associated physics representation"},
        {true, "physics_draw_debug", {}, 12345, "The current room does not have a physics world representation"},
        {true, "physics_joint_weld_create", {-1, -1, 0, 0, 0, 0, 0, 0}, -1,
         "physics_joint_weld_create: An instance does not have an associated physics representation"},
        {true, "physics_joint_gear_create", {-1, 100777, 1, 2, 1}, -1, "Unable to find instance: 100777"},
        {true, "physics_joint_delete", {1}, 12345, "The current room does not have a physics world representation"},
        {false, "physics_joint_get_value", {1, 0}, 12345, "A joint does not exist"},
    };
    for (const auto& c : cases) {
        // Without the reset, the message of the row before could satisfy this one.
        Error_ResetState();
        Current_Room = c.room ? room : nullptr;
        EXPECT_EQ(Call(c.name, c.args, self), c.result) << c.name;
        EXPECT_EQ(LastError(), c.message) << c.name;
    }
    // The last row leaves the global null, so the room is put back before the test ends.
    Current_Room = room;
}

// A second physics_world_create must keep the Box2D world with its gravity and bodies. Replacing
// it would leave the ball's body behind in a world that is gone.
TEST_F(PhysicsFunctionTest, CreatingAWorldTwiceOnlyChangesItsScaleAndSpeed)
{
    Call("physics_world_create", {0.1});
    ASSERT_NE(room->physicsWorld, nullptr);
    // Kept to compare with the room's pointer after the second create.
    world = room->physicsWorld;
    Call("physics_world_gravity", {0, 4});
    CInstance* ball = Add(0, 10, 10);
    EXPECT_EQ(Call("physics_fixture_bind", {(double)Circle(5, 1), -1}, ball), 0);
    // A speed set by hand, which the second create is expected to overwrite.
    Call("physics_world_update_speed", {7});
    Call("physics_world_create", {0.5});
    EXPECT_EQ(room->physicsWorld, world);
    EXPECT_EQ(world->scale, 0.5f);
    // The speed is worked out from the room again, so the 7 does not survive, while the gravity of
    // 4 and the one body below do.
    EXPECT_EQ(world->updateSpeed, PhysicsWorld_UpdateSpeed(room));
    EXPECT_EQ(world->world->GetGravity().y, 4);
    EXPECT_EQ(world->world->GetBodyCount(), 1);
    Call("physics_pause_enable", {1});
    EXPECT_TRUE(world->paused);
    Call("physics_world_update_iterations", {3});
    EXPECT_EQ(world->iterations, 3);
}

TEST_F(PhysicsFunctionTest, AWorldScaleThatIsNoNumberOrZeroIsRefused)
{
    // With the handler set, a failed Box2D assertion becomes a reported error whose text is the
    // asserted expression, trailing space included. Without it the assertion would end the test
    // process.
    Physics_SetAssertHandler();
    // 1e300 is a finite double but far beyond the largest float, about 3.4e38, so it is no valid
    // scale once narrowed.
    for (double scale : {0.0, (double)NAN, (double)INFINITY, 1e300}) {
        Error_ResetState();
        Call("physics_world_create", {scale});
        EXPECT_EQ(room->physicsWorld, nullptr) << scale;
        EXPECT_EQ(LastError(), "b2IsValid(scale) && scale != 0.0f ") << scale;
    }
    Call("physics_world_create", {0.1});
    ASSERT_NE(room->physicsWorld, nullptr);
    Call("physics_world_create", {0});
    // A refused scale leaves an existing world as it was, not half changed.
    EXPECT_EQ(room->physicsWorld->scale, 0.1f);
}

// Removing a fixture makes Box2D sum the body's mass again, and that sum can fail an assertion.
// The removal must then be undone as a whole: fixture, density and mass all as before.
TEST_F(PhysicsFunctionTest, AFixtureWhoseRemovalLeavesAnUnsoundMassStays)
{
    Physics_SetAssertHandler();
    Call("physics_world_create", {0.1});
    world = room->physicsWorld;
    CInstance* a = Add(0, 0, 0);
    EXPECT_EQ(Call("physics_fixture_bind", {(double)Circle(50, 1), -1}, a), 0);
    // A speck of lead 200 pixels out: alone, its inertia about its centre is
    // lost to rounding in the library's sums, which then stop the process.
    int speck = (int)Call("physics_fixture_create", {});
    // Four points 0.2 pixels apart make a square of 0.02 metres a side, added clockwise as seen
    // with y down, the order polygons need.
    Call("physics_fixture_set_polygon_shape", {(double)speck});
    for (auto p : {b2Vec2(199.9f, 199.9f), b2Vec2(200.1f, 199.9f), b2Vec2(200.1f, 200.1f), b2Vec2(199.9f, 200.1f)}) {
        Call("physics_fixture_add_point", {(double)speck, p.x, p.y});
    }
    // The mass is 0.0004 square metres times 1000, or 0.4. About the body's origin, some 28 metres
    // off, its inertia is near 320, where neighbouring floats lie about 0.00003 apart; about its
    // own centre it is only about 0.000027.
    Call("physics_fixture_set_density", {(double)speck, 1000});
    EXPECT_EQ(Call("physics_fixture_bind", {(double)speck, -1}, a), 1);
    // The mass of both fixtures together, to prove that the refused removal changed nothing.
    float mass = Body(a)->GetMass();

    // Taking the circle away would leave the speck alone, so the call returns 0 and reports the
    // assertion.
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 0);
    EXPECT_EQ(LastError(), "m_I > 0.0f ");
    EXPECT_EQ(Body(a)->GetMass(), mass);
    EXPECT_EQ(Call("physics_get_density", {0}, a), 1);  // still there
    // The world must still be able to step after the failed removal.
    world->Update(60, false);
    // The speck can go, leaving the circle.
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 1}, a), 1);
    // The circle's 50 pixels are 5 metres, so its mass is pi times 25, about 78.54, without the
    // speck's 0.4.
    EXPECT_NEAR(Body(a)->GetMass(), 3.14159265 * 25, 1e-3);
}

// Follows the fixture ids that each kind of target hands out. Ids count up per body from 0, so
// nextFixtureId also tells how many binds an instance has had.
TEST_F(PhysicsFunctionTest, BindingTargetsSelfAllObjectsAndIds)
{
    Call("physics_world_create", {0.1});
    world = room->physicsWorld;
    int fixture = Circle(5, 1);
    // No instances: -1 without a message.
    EXPECT_EQ(Call("physics_fixture_bind", {(double)fixture, -3}), -1);
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
    CInstance* a = Add(0, 0, 0);
    CInstance* b = Add(1, 0, 0);
    CInstance* child = Add(2, 0, 0);
    CInstance* gone = Add(0, 0, 0);
    // A marked instance is passed over by binds to many instances, so it never gets a physics
    // object.
    gone->marked = 1;
    // The first fixture on a body has id 0.
    EXPECT_EQ(Call("physics_fixture_bind", {(double)fixture, -1}, a), 0);
    EXPECT_EQ(Call("physics_fixture_bind", {(double)fixture, -3}), 0);  // the last, child's first, decides
    // At this point a has had two binds, while b and child have had one each.
    EXPECT_EQ(b->physicsObject->nextFixtureId, 1);
    EXPECT_EQ(child->physicsObject->nextFixtureId, 1);
    EXPECT_EQ(gone->physicsObject, nullptr);
    // Object 0 takes its child's instances too.
    EXPECT_EQ(Call("physics_fixture_bind_ext", {(double)fixture, 0, 3, 4}), 1);
    // The bind to object 0 gave a its third fixture, id 2, and child its second, id 1. The call
    // returned 1, so child's id is the one reported.
    EXPECT_EQ(a->physicsObject->nextFixtureId, 3);
    EXPECT_EQ(child->physicsObject->nextFixtureId, 2);
    // An instance id reaches that instance alone; b had one fixture, so the new one has id 1.
    EXPECT_EQ(Call("physics_fixture_bind", {(double)fixture, (double)b->id}), 1);
    // An id with no instance returns -1 and reports an error, unlike -3 with no instances, which
    // returned -1 in silence.
    EXPECT_EQ(Call("physics_fixture_bind", {(double)fixture, 999999}), -1);
    EXPECT_EQ(LastError(), "  is not valid.");
    EXPECT_EQ(Call("physics_fixture_bind", {(double)fixture, 77}), -1);  // no such object
}

// Checks that the script setters reach the stored template, with lengths scaled by 0.5 on the way.
TEST_F(PhysicsFunctionTest, FixtureSettersAndAddPoint)
{
    Call("physics_world_create", {0.5});
    world = room->physicsWorld;
    int fixture = (int)Call("physics_fixture_create", {});
    // Points at the stored template itself, so each later call shows up in it.
    CPhysicsFixture* record = PhysicsFixture_Find(fixture);
    // The group index is a 16-bit value in Box2D: 65537 is 65536 + 1, and only the 1 is left.
    Call("physics_fixture_set_collision_group", {(double)fixture, 65537});
    EXPECT_EQ(record->definition.filter.groupIndex, 1);
    Call("physics_fixture_set_kinematic", {(double)fixture});
    Call("physics_fixture_set_awake", {(double)fixture, 0});
    Call("physics_fixture_set_sensor", {(double)fixture, 1});
    Call("physics_fixture_set_linear_damping", {(double)fixture, 0.5});
    EXPECT_TRUE(record->kinematic);
    EXPECT_FALSE(record->awake);
    EXPECT_TRUE(record->definition.isSensor);
    EXPECT_EQ(record->linearDamping, 0.5f);
    Call("physics_fixture_set_polygon_shape", {(double)fixture});
    Call("physics_fixture_add_point", {(double)fixture, 2, 4});
    EXPECT_EQ(record->points[0].y, 2);  // pixels times the scale
    Call("physics_fixture_set_circle_shape", {(double)fixture, 8});
    // 8 pixels times 0.5 is 4 metres.
    EXPECT_EQ(record->shape->m_radius, 4);
    // The template is a circle now, so the same call that worked on the polygon is refused with a
    // message.
    Call("physics_fixture_add_point", {(double)fixture, 2, 4});
    EXPECT_EQ(LastError(),
              "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
    Call("physics_fixture_delete", {(double)fixture});
    EXPECT_EQ(PhysicsFixture_Find(fixture), nullptr);
}

// Goes through a body's own fixtures by the id that binding returned. These calls change the bound
// fixture, not the template.
TEST_F(PhysicsFunctionTest, BodyFixturesAreReadWrittenAndRemovedById)
{
    Call("physics_world_create", {0.1});
    world = room->physicsWorld;
    CInstance* a = Add(0, 0, 0);
    int fixture = Circle(5, 1);
    // 0.75 and 0.5 are exact as floats, so the values read back can be compared for equality.
    Call("physics_fixture_set_friction", {(double)fixture, 0.75});
    Call("physics_fixture_bind", {(double)fixture, -1}, a);
    EXPECT_EQ(Call("physics_get_friction", {0}, a), 0.75);
    // An unknown fixture id on a body reads as 0, whereas an instance without a body gives -1.
    EXPECT_EQ(Call("physics_get_friction", {5}, a), 0);
    Call("physics_set_density", {0, 3}, a);
    EXPECT_EQ(Call("physics_get_density", {0}, a), 3);
    // The mass has to follow the new density: the radius of 5 pixels is 0.5 metres, so the area is
    // pi times 0.25 and the mass about 2.356.
    EXPECT_NEAR(Body(a)->GetMass(), 3 * 3.14159265 * 0.25, 1e-4);
    Call("physics_set_restitution", {0, 0.5}, a);
    EXPECT_EQ(Call("physics_get_restitution", {0}, a), 0.5);
    // The result is 1 for a removal, 0 when the body has no such fixture and -1 when the target
    // names no instance.
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 1);
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 0);
    // The body outlives its last fixture.
    EXPECT_EQ(Body(a)->GetFixtureList(), nullptr);
    EXPECT_EQ(Call("physics_remove_fixture", {999999, 0}, a), -1);
    EXPECT_EQ(LastError(), "  is not valid.");
}

TEST_F(PhysicsFunctionTest, ForcesAtTheCentreMoveAndOffItTurn)
{
    Call("physics_world_create", {0.1});
    world = room->physicsWorld;
    // Without gravity, the forces below are the only cause of motion.
    world->SetGravity(0, 0);
    CInstance* centred = Add(0, 100, 100);
    CInstance* offset = Add(0, 300, 100);
    int fixture = Circle(10, 1);
    Call("physics_fixture_bind", {(double)fixture, -3});
    Call("physics_apply_force", {100, 100, 0, -50}, centred);
    // One pixel right of the centre gives a lever of 0.1 metres, enough for a spin.
    Call("physics_apply_force", {301, 100, 0, -50}, offset);
    world->Update(60, false);
    EXPECT_LT(Body(centred)->GetLinearVelocity().y, 0);
    EXPECT_EQ(Body(centred)->GetAngularVelocity(), 0);
    EXPECT_NE(Body(offset)->GetAngularVelocity(), 0);
    // Forces are cleared after the frame.
    float speed = Body(centred)->GetLinearVelocity().y;
    world->Update(60, false);
    // An equal speed after a second frame shows that the force was not applied again.
    EXPECT_FLOAT_EQ(Body(centred)->GetLinearVelocity().y, speed);
    // Static bodies take nothing.
    CInstance* wall = Add(1, 0, 0);
    // Density 0 makes the wall static, so the impulse and the torque must have no effect.
    Call("physics_fixture_bind", {(double)Circle(10, 0), -1}, wall);
    Call("physics_apply_impulse", {0, 0, 10, 10}, wall);
    Call("physics_apply_torque", {10}, wall);
    EXPECT_EQ(Body(wall)->GetLinearVelocity().x, 0);
}

// The test asks whether the caller would overlap the target if it stood at the given place; a
// itself stays at x 0 throughout. Two circles of radius 10 touch when their centres are less than
// 20 pixels apart.
TEST_F(PhysicsFunctionTest, OverlapTestsTakeTargets)
{
    Call("physics_world_create", {0.1});
    world = room->physicsWorld;
    CInstance* a = Add(0, 0, 0);
    CInstance* b = Add(1, 100, 0);
    CInstance* c = Add(2, 300, 0);
    int fixture = Circle(10, 0);
    Call("physics_fixture_bind", {(double)fixture, -3});
    // From 95 to b at 100 is 5 pixels, an overlap; from 50 it is 50 pixels, too far.
    EXPECT_EQ(Call("physics_test_overlap", {95, 0, 0, 1}, a), 1);
    EXPECT_EQ(Call("physics_test_overlap", {50, 0, 0, 1}, a), 0);
    EXPECT_EQ(Call("physics_test_overlap", {295, 0, 0, -3}, a), 1);
    EXPECT_EQ(Call("physics_test_overlap", {295, 0, 0, 0}, a), 1);  // obj0 with its child obj2
    // At 295 only c is near; b is 195 pixels away, so naming b gives 0.
    EXPECT_EQ(Call("physics_test_overlap", {295, 0, 0, (double)b->id}, a), 0);
    EXPECT_EQ(Call("physics_test_overlap", {0, 0, 0, 999999}, a), 0);
    EXPECT_EQ(LastError(), "physics_test_overlap:   is not valid.");
    (void)c;
}

// ---- the family's registrations ----

// Every registration of the family in its order, with its argument count and
// flag: 98 of them.
const struct {
    // Row n must have the id of the first row plus n, so a new function needs its row at the same
    // place here as in the registration, and the 98 in the test raised.
    const char* name;
    int count, flag;
} PHYSICS_REGISTRATIONS[] = {
    {"physics_world_create", 1, 1},
    {"physics_world_gravity", 2, 1},
    {"physics_world_update_speed", 1, 1},
    {"physics_world_update_iterations", 1, 1},
    {"physics_world_draw_debug", 1, 1},
    {"physics_pause_enable", 1, 1},
    {"physics_fixture_create", 0, 1},
    {"physics_fixture_set_kinematic", 1, 1},
    {"physics_fixture_set_awake", 2, 1},
    {"physics_fixture_set_density", 2, 1},
    {"physics_fixture_set_restitution", 2, 1},
    {"physics_fixture_set_friction", 2, 1},
    {"physics_fixture_set_collision_group", 2, 1},
    {"physics_fixture_set_sensor", 2, 1},
    {"physics_fixture_set_linear_damping", 2, 1},
    {"physics_fixture_set_angular_damping", 2, 1},
    {"physics_fixture_set_circle_shape", 2, 1},
    {"physics_fixture_set_box_shape", 3, 1},
    {"physics_fixture_set_edge_shape", 5, 1},
    {"physics_fixture_set_polygon_shape", 1, 1},
    {"physics_fixture_set_chain_shape", 2, 1},
    {"physics_fixture_add_point", 3, 1},
    {"physics_fixture_bind", 2, 1},
    {"physics_fixture_bind_ext", 4, 1},
    {"physics_fixture_delete", 1, 1},
    {"physics_apply_force", 4, 1},
    {"physics_apply_impulse", 4, 1},
    {"physics_apply_angular_impulse", 1, 1},
    {"physics_apply_local_force", 4, 1},
    {"physics_apply_local_impulse", 4, 1},
    {"physics_apply_torque", 1, 1},
    {"physics_mass_properties", 4, 1},
    {"physics_draw_debug", 0, 1},
    {"physics_test_overlap", 4, 1},
    {"physics_remove_fixture", 2, 1},
    {"physics_get_friction", 1, 1},
    {"physics_get_density", 1, 1},
    {"physics_get_restitution", 1, 1},
    {"physics_set_friction", 2, 1},
    {"physics_set_density", 2, 1},
    {"physics_set_restitution", 2, 1},
    {"physics_joint_distance_create", 7, 1},
    {"physics_joint_rope_create", 8, 1},
    {"physics_joint_revolute_create", 11, 1},
    {"physics_joint_prismatic_create", 13, 1},
    {"physics_joint_pulley_create", 12, 1},
    {"physics_joint_wheel_create", 12, 1},
    {"physics_joint_gear_create", 5, 1},
    {"physics_joint_weld_create", 8, 1},
    {"physics_joint_friction_create", 7, 0},
    {"physics_joint_enable_motor", 2, 1},
    {"physics_joint_get_value", 2, 1},
    {"physics_joint_set_value", 3, 1},
    {"physics_joint_delete", 1, 1},
    {"physics_particle_create", 8, 1},
    {"physics_particle_delete", 1, 1},
    {"physics_particle_delete_region_circle", 3, 0},
    {"physics_particle_delete_region_box", 4, 0},
    {"physics_particle_delete_region_poly", 1, 0},
    {"physics_particle_set_flags", 2, 0},
    {"physics_particle_set_category_flags", 2, 0},
    {"physics_particle_draw", 4, 1},
    {"physics_particle_draw_ext", 9, 1},
    {"physics_particle_count", 0, 1},
    {"physics_particle_get_data", 2, 1},
    {"physics_particle_get_data_particle", 3, 1},
    {"physics_particle_group_begin", 12, 1},
    {"physics_particle_group_circle", 2, 1},
    {"physics_particle_group_box", 3, 1},
    {"physics_particle_group_polygon", 1, 1},
    {"physics_particle_group_add_point", 3, 1},
    {"physics_particle_group_end", 0, 1},
    {"physics_particle_group_join", 2, 1},
    {"physics_particle_group_delete", 1, 1},
    {"physics_particle_group_count", 1, 1},
    {"physics_particle_group_get_data", 3, 1},
    {"physics_particle_group_get_mass", 1, 0},
    {"physics_particle_group_get_inertia", 1, 0},
    {"physics_particle_group_get_centre_x", 1, 0},
    {"physics_particle_group_get_centre_y", 1, 0},
    {"physics_particle_group_get_vel_x", 1, 0},
    {"physics_particle_group_get_vel_y", 1, 0},
    {"physics_particle_group_get_ang_vel", 1, 0},
    {"physics_particle_group_get_x", 1, 0},
    {"physics_particle_group_get_y", 1, 0},
    {"physics_particle_group_get_angle", 1, 0},
    {"physics_particle_set_group_flags", 2, 0},
    {"physics_particle_get_group_flags", 1, 0},
    {"physics_particle_get_max_count", 0, 0},
    {"physics_particle_get_radius", 0, 0},
    {"physics_particle_get_density", 0, 0},
    {"physics_particle_get_damping", 0, 0},
    {"physics_particle_get_gravity_scale", 0, 0},
    {"physics_particle_set_max_count", 1, 0},
    {"physics_particle_set_radius", 1, 0},
    {"physics_particle_set_density", 1, 0},
    {"physics_particle_set_damping", 1, 0},
    {"physics_particle_set_gravity_scale", 1, 0},
};

// Finds the first function by name and reaches the others by counting ids upwards, so a missing,
// added or swapped registration shows as a wrong name.
TEST_F(PhysicsFunctionTest, TheFamilyRegistersInItsOrderWithCountsAndFlags)
{
    ASSERT_EQ(sizeof PHYSICS_REGISTRATIONS / sizeof PHYSICS_REGISTRATIONS[0], 98u);
    int first = -1;
    ASSERT_TRUE(Code_Function_Find(PHYSICS_REGISTRATIONS[0].name, &first));
    int id = first;
    for (const auto& expected : PHYSICS_REGISTRATIONS) {
        // Cleared for every id, so a lookup that fills nothing in cannot pass with the values of
        // the row before.
        BuiltinFunctionEntry* entry = nullptr;
        BuiltinFunctionProc function = nullptr;
        int count = 0, flag = 0;
        Code_Function_GetInfo(id, &entry, &function, &count, &flag);
        // Stops here on a null entry, since the next line reads its name.
        ASSERT_NE(entry, nullptr) << expected.name;
        EXPECT_STREQ(entry->name, expected.name);
        EXPECT_EQ(count, expected.count) << expected.name;
        EXPECT_EQ(flag, expected.flag) << expected.name;
        EXPECT_NE(function, nullptr) << expected.name;
        id++;
    }
    // Nothing of the family stands before or after the list.
    for (int outside : {first - 1, id}) {
        // After the loop id is first + 98, so the two ids tested are the direct neighbours of the
        // family.
        BuiltinFunctionEntry* entry = nullptr;
        BuiltinFunctionProc function = nullptr;
        int count = 0, flag = 0;
        Code_Function_GetInfo(outside, &entry, &function, &count, &flag);
        // rfind from position 0 can only match at the start, so 0 means the name has the family's
        // prefix. A null entry is accepted, as the family may stand at an end of the table.
        if (entry) EXPECT_NE(std::string(entry->name).rfind("physics_", 0), 0u) << entry->name;
    }
}

}  // namespace
