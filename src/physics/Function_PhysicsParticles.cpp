// The soft-body particle built-ins over the current room's world. Without a
// room or world each reports "<name>() The current room does not have a
// physics world representation" (some with a name of their own) and leaves
// its result as it was: -1 for those that return a value.
#include "physics/Function_PhysicsParticles.h"

#include <string>

#include "core/CDS_List.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "io/Buffer_Manager.h"
#include "physics/CPhysicsWorld.h"

// Passes the particle built-ins on to the current room's world, which owns the particle system and
// the group being built; nothing is kept here between calls. A built-in gets the world or a
// report, reorders and converts its arguments, and makes one call on the world. A group is built
// over several script calls: begin, a shape with points if needed, then end, which gives the value
// to return. Bulk data leaves through a buffer named by the script. Positions go to the world as
// given, while the system's radius is converted here.
const float PI = 3.14159265358979f;
static const char NO_BUFFER[] = "Illegal Buffer Index";

static void SetReal(RValue* result, double value) { RValue_SetReal(result, value); }

// The current room's world, or null after the built-in's report.
static CPhysicsWorld* WorldOrReport(const char* name)
{
    // Covers a missing room and a missing world with one null test, so both cases share a message.
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (world == nullptr) {
        // The string is a named local so that the pointer from c_str stays valid during the
        // report.
        std::string text = std::string(name) + "() The current room does not have a physics world representation";
        Error_Report(text.c_str(), 0);
    }
    return world;
}

// A colour number from a script (read as a real) as its 32-bit word.
static uint32_t ColourArgument(RValue* args, int index)
{
    // Goes through 64 bits because a colour with its top byte set does not fit a signed 32-bit
    // integer: 0xFF0000FF is 4278190335. The mask then keeps the low 32 bits.
    return (uint32_t)(Builtin_RealToInt64(TNGetReal(args, index)) & 0xFFFFFFFF);
}

// ---- particles ----

BUILTIN(F_PhysicsParticleCreate)
{
    SetReal(result, -1);
    CPhysicsWorld* world = WorldOrReport("physics_particle_create");
    if (world == nullptr) return;
    // The world takes the integer values first, so the script's arguments go over in the order 0,
    // 5, 7, then 1 to 4 and last 6. Keep this mapping in mind when changing either side.
    SetReal(result, world->CreateParticle(TNGetUint32(args, 0), ColourArgument(args, 5), TNGetInt32(args, 7),
                                          TNGetFloat(args, 1), TNGetFloat(args, 2), TNGetFloat(args, 3),
                                          TNGetFloat(args, 4), TNGetFloat(args, 6)));
}

BUILTIN(F_PhysicsParticleDelete)
{
    if (CPhysicsWorld* world = WorldOrReport("physics_particle_delete")) world->DeleteParticle(TNGetInt32(args, 0));
}

BUILTIN(F_PhysicsParticleDeleteRegionCircle)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_delete_region_circle");
    // The arguments are not scaled at this level, in contrast to the radius setting further down.
    if (world) world->DeleteParticlesInCircle(TNGetFloat(args, 0), TNGetFloat(args, 1), TNGetFloat(args, 2));
}

BUILTIN(F_PhysicsParticleDeleteRegionBox)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_delete_region_box");
    if (world) {
        world->DeleteParticlesInBox(TNGetFloat(args, 0), TNGetFloat(args, 1), TNGetFloat(args, 2),
                                    TNGetFloat(args, 3));
    }
}

BUILTIN(F_PhysicsParticleDeleteRegionPoly)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_delete_region_poly");
    if (world == nullptr) return;
    // The points come in a script list, given by its handle, as a flat run of x and y values.
    CDS_List* list = g_DSListTable.Get(TNGetInt32(args, 0));
    if (list == nullptr) {
        Error_Report(DS_BAD_HANDLE_MESSAGE, 0);
        return;
    }
    // Two entries make a point and an odd last one is dropped: 7 entries give 3 points.
    int n = list->Size() / 2;
    // A list with no entry or just one holds no full point, so nothing is deleted and nothing is
    // reported.
    if (n == 0) return;
    // Fixed at the limit of the physics library, so n has to be cut down before the loop, or the
    // copy would run past the end of the array.
    b2Vec2 points[b2_maxPolygonVertices];
    // Only the first points make the polygon.
    if (n > b2_maxPolygonVertices) n = b2_maxPolygonVertices;
    // Point i is read from entries 2i and 2i + 1, so point 2 comes from entries 4 and 5.
    for (int i = 0; i < n; i++) points[i].Set(TNGetFloat(list->items, 2 * i), TNGetFloat(list->items, 2 * i + 1));
    world->DeleteParticlesInPolygon(points, n);
}

BUILTIN(F_PhysicsParticleSetFlags)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_flags");
    if (world) world->SetParticleFlags(TNGetInt32(args, 0), TNGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleSetCategoryFlags)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_category_flags");
    // Argument 0 selects by category where physics_particle_set_flags takes a single particle, so
    // one call may change many particles.
    if (world) world->SetParticleCategoryFlags(TNGetInt32(args, 0), TNGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleDraw)
{
    CPhysicsWorld* world = WorldOrReport("physics_particles_draw");
    if (world) world->DrawParticleSprites(TNGetUint32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2), TNGetInt32(args, 3));
}

BUILTIN(F_PhysicsParticleDrawExt)
{
    CPhysicsWorld* world = WorldOrReport("physics_particles_draw");
    if (world == nullptr) return;
    // The colour, argument 7, moves ahead of the floats in arguments 4 to 6, and argument 8 stays
    // last. The angle in argument 6 is given in degrees and passed in radians: 180 becomes about
    // 3.1416.
    world->DrawParticleSpritesExt(TNGetUint32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2),
                                  TNGetInt32(args, 3), ColourArgument(args, 7), TNGetFloat(args, 4),
                                  TNGetFloat(args, 5), TNGetFloat(args, 6) * PI / 180.0f, TNGetFloat(args, 8));
}

BUILTIN(F_PhysicsParticleCount)
{
    SetReal(result, -1);
    // Read straight from the particle system of the world, so the -1 of a missing world can be
    // told from an empty system's 0.
    if (CPhysicsWorld* world = WorldOrReport("physics_particle_count")) SetReal(result, world->particles->count);
}

// The buffer a data built-in names, or null after "Illegal Buffer Index".
static IBuffer* BufferOrReport(RValue* args, int index)
{
    // The index differs between callers: the buffer is argument 0 when all particles are read, and
    // argument 1 when a particle or group number comes first.
    IBuffer* buffer = Buffer_Get(TNGetInt32(args, index));
    if (buffer == nullptr) Error_Report(NO_BUFFER, 0);
    return buffer;
}

BUILTIN(F_PhysicsParticleGetData)
{
    // Stays the result on success too, since the data goes out through the buffer. A script cannot
    // tell success from failure by this value.
    SetReal(result, -1);
    CPhysicsWorld* world = WorldOrReport("physics_particle_data");
    if (world == nullptr) return;
    // The buffer is looked up after the world, so a call that lacks both gives one message only.
    // Argument 1 is passed on as the mask or number that selects the data.
    if (IBuffer* buffer = BufferOrReport(args, 0)) world->GetParticleData(buffer, TNGetUint32(args, 1));
}

BUILTIN(F_PhysicsParticleGetDataParticle)
{
    SetReal(result, -1);
    CPhysicsWorld* world = WorldOrReport("physics_particle_get_data_particle");
    if (world == nullptr) return;
    if (IBuffer* buffer = BufferOrReport(args, 1)) {
        // The particle number comes first for the script, but the call has the same buffer and
        // flags pair after it as the one for all particles.
        world->GetOneParticleData(TNGetInt32(args, 0), buffer, TNGetUint32(args, 2));
    }
}

// ---- groups ----

BUILTIN(F_PhysicsParticleGroupBegin)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_begin");
    if (world == nullptr) return;
    // Starts the group that the shape calls below refine and physics_particle_group_end finishes.
    // The integer arguments go first, in the order 0, 1, 8, 11, followed by 2 to 7, then 9 and 10.
    world->BeginParticleGroup(TNGetUint32(args, 0), TNGetUint32(args, 1), ColourArgument(args, 8),
                              TNGetInt32(args, 11), TNGetFloat(args, 2), TNGetFloat(args, 3), TNGetFloat(args, 4),
                              TNGetFloat(args, 5), TNGetFloat(args, 6), TNGetFloat(args, 7), TNGetFloat(args, 9),
                              TNGetFloat(args, 10));
}

BUILTIN(F_PhysicsParticleGroupCircle)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_circle");
    if (world) world->SetParticleGroupCircle(TNGetFloat(args, 0));
}

BUILTIN(F_PhysicsParticleGroupBox)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_box");
    if (world) world->SetParticleGroupBox(TNGetFloat(args, 0), TNGetFloat(args, 1));
}

BUILTIN(F_PhysicsParticleGroupPolygon)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_polygon");
    // Takes nothing from args: the corners come from separate physics_particle_group_add_point
    // calls.
    if (world) world->SetParticleGroupPolygon();
}

BUILTIN(F_PhysicsParticleGroupAddPoint)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_add_point");
    // Adds one corner per call to the group being built. The world keeps the points, so their
    // order is the order of the script's calls.
    if (world) world->AddParticleGroupPoint(TNGetFloat(args, 0), TNGetFloat(args, 1));
}

BUILTIN(F_PhysicsParticleGroupEnd)
{
    SetReal(result, -1);
    // The value from the world replaces the -1. It is the number a script has to keep, as the
    // group built-ins take a group by number.
    if (CPhysicsWorld* world = WorldOrReport("physics_particle_group_end")) SetReal(result, world->EndParticleGroup());
}

BUILTIN(F_PhysicsParticleGroupJoin)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_join");
    // The two group numbers are passed in the script's order, so swapping them here would swap the
    // roles of the groups.
    if (world) world->JoinParticleGroups(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

BUILTIN(F_PhysicsParticleGroupDelete)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_delete");
    if (world) world->DeleteParticleGroup(TNGetInt32(args, 0));
}

BUILTIN(F_PhysicsParticleGroupGetData)
{
    SetReal(result, -1);
    CPhysicsWorld* world = WorldOrReport("physics_particle_group_get_data");
    if (world == nullptr) return;
    if (IBuffer* buffer = BufferOrReport(args, 1)) {
        // The group number precedes the buffer, as in the reader of a single particle, and the
        // result likewise stays -1.
        world->GetParticleGroupData(TNGetInt32(args, 0), buffer, TNGetUint32(args, 2));
    }
}

BUILTIN(F_PhysicsParticleSetGroupFlags)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_group_flags");
    if (world) world->SetParticleGroupFlags(TNGetInt32(args, 0), TNGetUint32(args, 1));
}

// A reader of one group: -1, then the value.
#define GROUP_READER(Name, text, Method)                                                                     \
    BUILTIN(F_PhysicsParticle##Name)                                                                         \
    {                                                                                                        \
        SetReal(result, -1);                                                                                 \
        CPhysicsWorld* world = WorldOrReport(text);                                                          \
        if (world) SetReal(result, world->Method(TNGetInt32(args, 0)));                                      \
    }

// Each row joins a built-in, the name used in its report and the world's method that supplies the
// value. Argument 0 is the group's number. The values are returned as the method gives them, with
// no scaling here, so any conversion to pixels has to happen inside the world.
GROUP_READER(GroupCount, "physics_particle_group_count", GetParticleGroupCount)
GROUP_READER(GroupGetMass, "physics_particle_group_get_mass", GetParticleGroupMass)
GROUP_READER(GroupGetInertia, "physics_particle_group_get_inertia", GetParticleGroupInertia)
GROUP_READER(GroupGetCentreX, "physics_particle_group_get_centre_x", GetParticleGroupCentreX)
GROUP_READER(GroupGetCentreY, "physics_particle_group_get_centre_y", GetParticleGroupCentreY)
GROUP_READER(GroupGetVelX, "physics_particle_group_get_vel_x", GetParticleGroupVelocityX)
GROUP_READER(GroupGetVelY, "physics_particle_group_get_vel_y", GetParticleGroupVelocityY)
GROUP_READER(GroupGetAngVel, "physics_particle_group_get_ang_vel", GetParticleGroupAngularVelocity)
GROUP_READER(GroupGetX, "physics_particle_group_get_x", GetParticleGroupX)
GROUP_READER(GroupGetY, "physics_particle_group_get_y", GetParticleGroupY)
GROUP_READER(GroupGetAngle, "physics_particle_group_get_angle", GetParticleGroupAngle)
GROUP_READER(GetGroupFlags, "physics_particle_get_group_flags", GetParticleGroupFlags)

// ---- the system's settings ----

// A reader of the system: -1, then the value.
#define SYSTEM_READER(Name, text, value)                                                                     \
    BUILTIN(F_PhysicsParticle##Name)                                                                         \
    {                                                                                                        \
        SetReal(result, -1);                                                                                 \
        CPhysicsWorld* world = WorldOrReport(text);                                                          \
        if (world) SetReal(result, value);                                                                   \
    }

SYSTEM_READER(GetMaxCount, "physics_particle_max_count", world->particles->maxCount)
SYSTEM_READER(GetRadius, "physics_particle_radius", world->particles->radius / world->scale)
SYSTEM_READER(GetDensity, "physics_particle_density", world->particles->density)
SYSTEM_READER(GetDamping, "physics_particle_damping", world->particles->damping)
SYSTEM_READER(GetGravityScale, "physics_particle_gravity_scale", world->particles->gravityScale)

BUILTIN(F_PhysicsParticleSetMaxCount)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_max_count");
    // Goes through the system's setter, while the matching reader takes the field directly. The
    // same holds for the other settings below.
    if (world) world->particles->SetMaxCount(TNGetInt32(args, 0));
}

BUILTIN(F_PhysicsParticleSetRadius)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_radius");
    // Multiplies by the scale where the reader divides by it, so scripts see pixels both ways:
    // with a scale of 0.1, a radius of 20 is passed on as 2 and a stored 2 reads back as 20. The
    // division is defined because physics_world_create refuses a zero scale.
    if (world) world->particles->SetRadius(TNGetFloat(args, 0) * world->scale);
}

BUILTIN(F_PhysicsParticleSetDensity)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_density");
    // Passed on as given; of the system's settings only the radius is a length and needs the
    // scale.
    if (world) world->particles->SetDensity(TNGetFloat(args, 0));
}

BUILTIN(F_PhysicsParticleSetDamping)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_damping");
    if (world) world->particles->SetDamping(TNGetFloat(args, 0));
}

BUILTIN(F_PhysicsParticleSetGravityScale)
{
    CPhysicsWorld* world = WorldOrReport("physics_particle_set_gravity_scale");
    // A factor and not a length, so the world's scale plays no part in it.
    if (world) world->particles->SetGravityScale(TNGetFloat(args, 0));
}
