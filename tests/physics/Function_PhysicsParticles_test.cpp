/*
 * Calls the particle built-ins by name, as a script would, and checks their results, their error
 * messages and the particles they leave in the world. Names are found in the function table, which
 * loading a game fills, so even an empty game has to be loaded first. Lengths pass in and out in
 * pixels, while the world keeps its own units. The error state lasts from call to call, so it is
 * reset before a call whose message is checked.
 */
#include "physics/Function_PhysicsParticles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CDS_List.h"
#include "core/DS_Core.h"
#include "io/Buffer_Manager.h"
#include "physics/PhysicsTestSupport.h"

namespace {

using physicstest::PhysicsTest;

class PhysicsParticleFunctionTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        gamebuild::GameFile file;  // loading registers the built-ins
        LoadGame(file);
    }

    static int Id(const char* name)
    {
        int id = -1;
        return Code_Function_Find(name, &id) ? id : -1;
    }
};

// The position in the table is part of the check. The ids of the 44 entries must follow one
// another without a gap, so a built-in inserted, dropped or moved also fails the entries behind
// it.
TEST_F(PhysicsParticleFunctionTest, TheParticleBlockIsRegisteredInOrderAfterTheOthers)
{
    const struct {
        const char* name;
        int count, flag;
    } block[] = {
        {"physics_particle_create", 8, 1}, {"physics_particle_delete", 1, 1},
        {"physics_particle_delete_region_circle", 3, 0}, {"physics_particle_delete_region_box", 4, 0},
        {"physics_particle_delete_region_poly", 1, 0}, {"physics_particle_set_flags", 2, 0},
        {"physics_particle_set_category_flags", 2, 0}, {"physics_particle_draw", 4, 1},
        {"physics_particle_draw_ext", 9, 1}, {"physics_particle_count", 0, 1},
        {"physics_particle_get_data", 2, 1}, {"physics_particle_get_data_particle", 3, 1},
        {"physics_particle_group_begin", 12, 1}, {"physics_particle_group_circle", 2, 1},
        {"physics_particle_group_box", 3, 1}, {"physics_particle_group_polygon", 1, 1},
        {"physics_particle_group_add_point", 3, 1}, {"physics_particle_group_end", 0, 1},
        {"physics_particle_group_join", 2, 1}, {"physics_particle_group_delete", 1, 1},
        {"physics_particle_group_count", 1, 1}, {"physics_particle_group_get_data", 3, 1},
        {"physics_particle_group_get_mass", 1, 0}, {"physics_particle_group_get_inertia", 1, 0},
        {"physics_particle_group_get_centre_x", 1, 0}, {"physics_particle_group_get_centre_y", 1, 0},
        {"physics_particle_group_get_vel_x", 1, 0}, {"physics_particle_group_get_vel_y", 1, 0},
        {"physics_particle_group_get_ang_vel", 1, 0}, {"physics_particle_group_get_x", 1, 0},
        {"physics_particle_group_get_y", 1, 0}, {"physics_particle_group_get_angle", 1, 0},
        {"physics_particle_set_group_flags", 2, 0}, {"physics_particle_get_group_flags", 1, 0},
        {"physics_particle_get_max_count", 0, 0}, {"physics_particle_get_radius", 0, 0},
        {"physics_particle_get_density", 0, 0}, {"physics_particle_get_damping", 0, 0},
        {"physics_particle_get_gravity_scale", 0, 0}, {"physics_particle_set_max_count", 1, 0},
        {"physics_particle_set_radius", 1, 0}, {"physics_particle_set_density", 1, 0},
        {"physics_particle_set_damping", 1, 0}, {"physics_particle_set_gravity_scale", 1, 0},
    };
    ASSERT_EQ(sizeof block / sizeof block[0], 44u);
    // The anchor is the last built-in ahead of the block: physics_joint_delete where that is
    // registered, otherwise physics_set_restitution.
    int before = Id("physics_joint_delete") >= 0 ? Id("physics_joint_delete") : Id("physics_set_restitution");
    ASSERT_GE(before, 0);
    int expected = before + 1;
    for (const auto& entry : block) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Id(entry.name), expected++);
        BuiltinFunctionEntry* record;
        BuiltinFunctionProc function = nullptr;
        int count = -2, flag = -2;
        Code_Function_GetInfo(Id(entry.name), &record, &function, &count, &flag);
        EXPECT_EQ(count, entry.count);
        EXPECT_EQ(flag, entry.flag);
    }
}

TEST_F(PhysicsParticleFunctionTest, WithoutAWorldEachReportsItsOwnNameAndKeepsItsResult)
{
    // A result of 12345 means that the built-in wrote none and the value from before the call is
    // still there; -1 is written by the built-in itself.
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
        const char* as;  // the name in the message, when not the built-in's
    } cases[] = {
        {"physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}, -1, nullptr},
        {"physics_particle_delete", {0}, 12345, nullptr},
        {"physics_particle_delete_region_poly", {0}, 12345, nullptr},
        {"physics_particle_set_flags", {0, 1}, 12345, nullptr},
        {"physics_particle_draw", {0, 0, 0, 0}, 12345, "physics_particles_draw"},
        {"physics_particle_draw_ext", {0, 0, 0, 0, 1, 1, 0, 0, 1}, 12345, "physics_particles_draw"},
        {"physics_particle_count", {}, -1, nullptr},
        {"physics_particle_get_data", {0, 2}, -1, "physics_particle_data"},
        {"physics_particle_get_data_particle", {0, 0, 2}, -1, nullptr},
        {"physics_particle_group_end", {}, -1, nullptr},
        {"physics_particle_group_count", {0}, -1, nullptr},
        {"physics_particle_group_get_angle", {0}, -1, nullptr},
        {"physics_particle_get_group_flags", {0}, -1, nullptr},
        {"physics_particle_get_max_count", {}, -1, "physics_particle_max_count"},
        {"physics_particle_get_radius", {}, -1, "physics_particle_radius"},
        {"physics_particle_get_density", {}, -1, "physics_particle_density"},
        {"physics_particle_get_damping", {}, -1, "physics_particle_damping"},
        {"physics_particle_get_gravity_scale", {}, -1, "physics_particle_gravity_scale"},
        {"physics_particle_set_radius", {4}, 12345, nullptr},
    };
    for (bool withRoom : {true, false}) {
        Current_Room = withRoom ? room : nullptr;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The two draw built-ins share one message, so without the reset
            // physics_particle_draw_ext would pass on what physics_particle_draw left behind, even
            // if it reported nothing.
            Error_ResetState();
            EXPECT_EQ(Call(c.name, c.args), c.result);
            EXPECT_EQ(LastError(), std::string(c.as ? c.as : c.name) +
                                       "() The current room does not have a physics world representation");
        }
    }
    Current_Room = room;
}

TEST_F(PhysicsParticleFunctionTest, ScriptsMakeReadAndDeleteParticlesAndGroups)
{
    MakeWorld(60, 0.1f);
    EXPECT_EQ(Call("physics_particle_create", {4, 10, 20, 0, 0, 0xFF, 1, 3}), 0);
    EXPECT_EQ(Call("physics_particle_count", {}), 1);
    // At 0.1 units a pixel a radius of 4 is kept as 0.4 and read back as 4. Density, damping,
    // gravity scale and maximum count come back as given.
    Call("physics_particle_set_radius", {4});
    EXPECT_NEAR(Call("physics_particle_get_radius", {}), 4, 1e-5);
    EXPECT_NEAR(world->particles->radius, 0.4f, 1e-6);
    Call("physics_particle_set_density", {2});
    Call("physics_particle_set_damping", {0.5});
    Call("physics_particle_set_gravity_scale", {-1});
    Call("physics_particle_set_max_count", {500});
    EXPECT_EQ(Call("physics_particle_get_density", {}), 2);
    EXPECT_EQ(Call("physics_particle_get_damping", {}), 0.5);
    EXPECT_EQ(Call("physics_particle_get_gravity_scale", {}), -1);
    EXPECT_EQ(Call("physics_particle_get_max_count", {}), 500);

    // A box of 40 x 20 half extents on a 6-pixel lattice: 13 x 7.
    Call("physics_particle_group_begin", {0, 2, 200, 100, 30, 0, 0, 0, 0xFF0000, 1, 1, 9}, nullptr);
    // Lattice places are multiples of 6, three quarters of the 8-pixel particle diameter. From -36
    // to 36 there are 13 within 40, from -18 to 18 there are 7 within 20, and 13 * 7 = 91. The
    // radius therefore has to be set before the group is made.
    Call("physics_particle_group_box", {40, 20});
    EXPECT_EQ(Call("physics_particle_group_end", {}), 0);
    EXPECT_EQ(Call("physics_particle_group_count", {0}), 91);
    EXPECT_FLOAT_EQ(Call("physics_particle_group_get_angle", {0}), -30);
    EXPECT_EQ(Call("physics_particle_get_group_flags", {0}), 2);
    Call("physics_particle_set_group_flags", {0, 1});
    EXPECT_EQ(Call("physics_particle_get_group_flags", {0}), 1);
    EXPECT_NEAR(Call("physics_particle_group_get_x", {0}), 200, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_y", {0}), 100, 0.01);
    EXPECT_EQ(Call("physics_particle_group_get_vel_x", {0}), 0);

    // There is no second begin: the settings of the first stay in force after an end, and another
    // shape with another end makes the next group, number 1.
    Call("physics_particle_group_circle", {12});
    EXPECT_EQ(Call("physics_particle_group_end", {}), 1);
    Call("physics_particle_group_polygon", {});
    for (double xy : {0.0, 1.0}) Call("physics_particle_group_add_point", {xy * 30, 0});
    Call("physics_particle_group_add_point", {0, 30});
    EXPECT_EQ(Call("physics_particle_group_end", {}), 2);
    // Group 0 takes in the particles of group 2. A number whose group is gone, through a join or a
    // delete, counts 0 and not -1.
    Call("physics_particle_group_join", {0, 2});
    EXPECT_EQ(Call("physics_particle_group_count", {2}), 0);
    Call("physics_particle_group_delete", {1});
    EXPECT_EQ(Call("physics_particle_group_count", {1}), 0);

    // Regions: everything around the box's centre, then the lone particle.
    Call("physics_particle_delete_region_circle", {200, 100, 1000});
    Call("physics_particle_delete", {0});
    world->Update(60, false);
    EXPECT_EQ(Call("physics_particle_count", {}), 0);
    EXPECT_EQ(Call("physics_particle_group_count", {0}), 0);
}

TEST_F(PhysicsParticleFunctionTest, DataBuiltInsNameTheirBufferAndListErrors)
{
    MakeWorld(60, 0.1f);
    for (int i = 0; i < 3; i++) Call("physics_particle_create", {0, 10.0 * i, 0, 0, 0, 0, 1, 0});
    int buffer = Buffer_Create(8, 1, 1);
    // The buffer starts with 8 bytes, so 24 bytes of data from position 2 on must make it grow.
    // The position is still 2 afterwards, and the result is -1 even though the data was written.
    Buffer_Get(buffer)->Seek(0, 2);
    EXPECT_EQ(Call("physics_particle_get_data", {(double)buffer, 2}), -1);
    EXPECT_EQ(Buffer_Get(buffer)->position, 2);
    EXPECT_GE(Buffer_Get(buffer)->usedSize, 2 + 24) << "three positions of two 32-bit floats";
    float x;
    // The first position starts at byte 2 and the second at 2 + 8 = 10; its x is the 10 pixels
    // that the second particle was created with.
    memcpy(&x, Buffer_Get(buffer)->data + 2 + 8, 4);
    EXPECT_FLOAT_EQ(x, 10);
    Error_ResetState();
    for (const char* name : {"physics_particle_get_data", "physics_particle_get_data_particle",
                             "physics_particle_group_get_data"}) {
        SCOPED_TRACE(name);
        Error_ResetState();
        // The buffer index is the first argument of physics_particle_get_data and the second of
        // the other two, and 99 names no buffer. No group 0 exists either, yet the message is
        // about the buffer.
        std::vector<double> args = std::string(name) == "physics_particle_get_data" ? std::vector<double>{99, 2}
                                                                                     : std::vector<double>{0, 99, 2};
        EXPECT_EQ(Call(name, args), -1);
        EXPECT_EQ(LastError(), "Illegal Buffer Index");
    }

    Error_ResetState();
    Call("physics_particle_delete_region_poly", {42});
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
    int list = g_DSListTable.Add(new CDS_List());
    Call("physics_particle_delete_region_poly", {(double)list});
    // The long side of the triangle (-5, -5), (10, -5), (-5, 10) lies on x + y = 5. The particle
    // at (0, 0) is inside, those at (10, 0) and (20, 0) are outside, so 2 remain. The seventh
    // value has no partner and is passed over without an error.
    for (double v : {-5.0, -5.0, 10.0, -5.0, -5.0, 10.0, 99.0}) {  // a triangle round the first particle; a lone value
        RValue value;
        RValue_SetReal(&value, v);
        g_DSListTable.Get(list)->Add(&value);
    }
    Error_ResetState();
    Call("physics_particle_delete_region_poly", {(double)list});
    EXPECT_EQ(LastError(), "");
    world->Update(60, false);
    EXPECT_EQ(Call("physics_particle_count", {}), 2);
}

}  // namespace
