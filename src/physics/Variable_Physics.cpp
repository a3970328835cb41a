// Physics body accessors.
#include "physics/Variable_Physics.h"

#include <cmath>

#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsLibrary.h"
#include "room/Room.h"
#include "world/CInstance.h"

// Serves script reads and writes of an instance's physics variables by going straight to its Box2D
// body. Macros stamp out one small function per variable, and the table at the end pairs each name
// with its functions. A call first finds the object, then converts units, then touches the body,
// so a refusal comes before anything is changed. Accessors that involve lengths also need a
// current world and divide by the scale to read, multiply by it to write. A setter for one axis
// reads the other axis back from the body and passes it on unconverted, since it is already in
// world units.
static const float RADIANS_TO_DEGREES = 180.0f / 3.14159265358979f;

// Gives null for a null instance, for one without a physics object, and for an object whose body
// is null. Callers can therefore use the body of a non-null result without testing it again.
static CPhysicsObject* Object(const CInstance* self)
{
    CPhysicsObject* object = self ? self->physicsObject : nullptr;
    return object && object->body ? object : nullptr;
}
static CPhysicsWorld* World() { return PhysicsWorld_Current(); }

// The object when the instance has one and the room a world, else null; the
// scale is that of the world that owns the body.
static CPhysicsObject* ObjectInWorld(const CInstance* self, float* scale)
{
    // The current world serves only as a gate here: without one the lookup fails even if the
    // instance has a body. An object that passes must have its own world set, because the scale is
    // read through it on the next line.
    CPhysicsObject* object = World() ? Object(self) : nullptr;
    // Written only on success, so a caller must test the returned object before using the scale.
    if (object) *scale = object->world->scale;
    return object;
}

// Converts between per-second and per-step speeds. With a scale of 0.1 and a rate of 50, a body
// velocity of 10 reads as 10 / 0.1 / 50 = 2 pixels per step, and writing 2 gives back 2 * 0.1 * 50
// = 10.
static float StepRate() { return (float)PhysicsWorld_UpdateSpeed(Current_Room); }

// Returns true in every case, so a getter can store its result and report success in one return
// statement.
static bool Real(RValue* out, float value)
{
    RValue_SetReal(out, value);
    return true;
}

// Narrows the script's number to single precision before any arithmetic, so the setters compute in
// the same precision as the getters.
static float Single(RValue* value) { return (float)RValue_ToReal(value); }

// ---- body only ----

#define BODY_GETTER(Name, expression)                                                                        \
    static bool GV_Phy##Name(CInstance* self, int, RValue* out)                                             \
    {                                                                                                        \
        CPhysicsObject* object = Object(self);                                                               \
        if (object == nullptr) return false;                                                                 \
        b2Body* body = object->body;                                                                         \
        return Real(out, expression);                                                                        \
    }
// The statement argument is pasted in after the locals, so it can use object, body and number by
// name; renaming one of them here breaks the uses below. Commas in the argument must sit inside
// parentheses, or the preprocessor splits it. The value is converted only after the object is
// found.
#define BODY_SETTER(Name, statement)                                                                         \
    static bool SV_Phy##Name(CInstance* self, int, RValue* value)                                           \
    {                                                                                                        \
        CPhysicsObject* object = Object(self);                                                               \
        if (object == nullptr) return false;                                                                 \
        b2Body* body = object->body;                                                                         \
        float number = Single(value);                                                                        \
        statement;                                                                                           \
        return true;                                                                                         \
    }
#define BODY_SWITCH(Name, test, set)                                                                         \
    BODY_GETTER(Name, body->test() ? 1.0f : 0.0f)                                                            \
    BODY_SETTER(Name, body->set(number > 0.5f))

// Box2D keeps angles in radians, so the rotation and angular velocity getters convert: a half
// turn, about 3.14159, reads as 180. Their setters pass the number to the object as it came, with
// no conversion here. The damping values pass through unconverted both ways.
BODY_GETTER(Rotation, body->GetAngle() * RADIANS_TO_DEGREES)
BODY_SETTER(Rotation, object->SetRotation(number))
BODY_GETTER(AngularVelocity, body->GetAngularVelocity() * RADIANS_TO_DEGREES)
BODY_SETTER(AngularVelocity, object->SetAngularVelocity(number))
BODY_GETTER(AngularDamping, body->GetAngularDamping())
BODY_SETTER(AngularDamping, PhysicsLibrary_SetAngularDamping(body, number))
BODY_GETTER(LinearDamping, body->GetLinearDamping())
BODY_SETTER(LinearDamping, PhysicsLibrary_SetLinearDamping(body, number))
BODY_SWITCH(Bullet, IsBullet, SetBullet)
BODY_GETTER(FixedRotation, body->IsFixedRotation() ? 1.0f : 0.0f)
BODY_SETTER(FixedRotation, PhysicsLibrary_SetFixedRotation(body, number > 0.5f))
BODY_SWITCH(Active, IsEnabled, SetEnabled)
BODY_GETTER(Mass, body->GetMass())
BODY_GETTER(Inertia, body->GetInertia())
BODY_GETTER(Dynamic, body->GetType() == b2_dynamicBody ? 1.0f : 0.0f)
BODY_GETTER(Kinematic, body->GetType() == b2_kinematicBody ? 1.0f : 0.0f)
BODY_GETTER(Sleeping, body->IsAwake() ? 0.0f : 1.0f)

// ---- body and world ----

#define WORLD_GETTER(Name, expression)                                                                       \
    static bool GV_Phy##Name(CInstance* self, int, RValue* out)                                             \
    {                                                                                                        \
        float s = 1;                                                                                         \
        CPhysicsObject* object = ObjectInWorld(self, &s);                                                    \
        if (object == nullptr) return false;                                                                 \
        b2Body* body = object->body;                                                                         \
        return Real(out, expression);                                                                        \
    }
#define WORLD_SETTER(Name, statement)                                                                        \
    static bool SV_Phy##Name(CInstance* self, int, RValue* value)                                           \
    {                                                                                                        \
        float s = 1;                                                                                         \
        CPhysicsObject* object = ObjectInWorld(self, &s);                                                    \
        if (object == nullptr) return false;                                                                 \
        b2Body* body = object->body;                                                                         \
        float number = Single(value);                                                                        \
        statement;                                                                                           \
        return true;                                                                                         \
    }

WORLD_GETTER(PositionX, body->GetPosition().x / s)
WORLD_SETTER(PositionX, object->SetPosition(number * s, body->GetPosition().y))
WORLD_GETTER(PositionY, body->GetPosition().y / s)
WORLD_SETTER(PositionY, object->SetPosition(body->GetPosition().x, number * s))
WORLD_GETTER(LinearVelocityX, body->GetLinearVelocity().x / s)
WORLD_SETTER(LinearVelocityX, object->SetLinearVelocity(number * s, body->GetLinearVelocity().y))
WORLD_GETTER(LinearVelocityY, body->GetLinearVelocity().y / s)
WORLD_SETTER(LinearVelocityY, object->SetLinearVelocity(body->GetLinearVelocity().x, number * s))
WORLD_GETTER(SpeedX, body->GetLinearVelocity().x / s / StepRate())
WORLD_SETTER(SpeedX, object->SetLinearVelocity(number * s * StepRate(), body->GetLinearVelocity().y))
WORLD_GETTER(SpeedY, body->GetLinearVelocity().y / s / StepRate())
WORLD_SETTER(SpeedY, object->SetLinearVelocity(body->GetLinearVelocity().x, number * s * StepRate()))
WORLD_GETTER(ComX, body->GetWorldCenter().x / s)
WORLD_GETTER(ComY, body->GetWorldCenter().y / s)
WORLD_GETTER(PositionXprevious, object->previousX / s)
WORLD_GETTER(PositionYprevious, object->previousY / s)

static bool GV_PhySpeed(CInstance* self, int, RValue* out)
{
    // A placeholder that the lookup replaces with the real scale; when the lookup fails, the
    // function returns before using it.
    float s = 1;
    CPhysicsObject* object = ObjectInWorld(self, &s);
    if (object == nullptr) return false;
    // Read once so that both axes are divided by the same rate.
    float r = StepRate();
    // Each axis is brought to pixels per step before the length is taken. A velocity of (3, 4) at
    // scale 0.1 and rate 50 gives 0.6 and 0.8, so the speed reads as 1. The result has no
    // direction and is not negative.
    float x = object->body->GetLinearVelocity().x / s / r;
    float y = object->body->GetLinearVelocity().y / s / r;
    return Real(out, std::sqrt(x * x + y * y));
}

// ---- contact points (world only) ----

static bool GV_PhyCollisionPoints(CInstance* self, int, RValue* out)
{
    // Needs a world but no body: the instance goes to the world without passing through Object, so
    // an instance lacking a body is not refused at this point.
    CPhysicsWorld* world = World();
    if (world == nullptr) return false;
    return Real(out, (float)world->GetCollisionPointCount(self));
}

// Shared by the four contact getters below. The array index n is handed to the world unchecked; an
// index it reports as not found makes the access fail.
static bool ContactPoint(CInstance* self, int n, bool normal, bool wantY, RValue* out)
{
    CPhysicsWorld* world = World();
    if (world == nullptr) return false;
    // Left unset here, so neither may be read until the world has reported success.
    float x, y;
    // Both lookups deliver the two coordinates together; the one not asked for is discarded, so
    // reading x and then y of one contact does the lookup twice.
    bool found = normal ? world->GetCollisionNormal(self, n, &x, &y) : world->GetCollisionPoint(self, n, &x, &y);
    if (!found) return false;
    // The coordinate goes out exactly as the world supplied it. The scale is not applied here,
    // unlike in the position getters.
    return Real(out, wantY ? y : x);
}

// The two flags choose normal over point, then y over x. Swapping them still compiles, because
// both are bool.
static bool GV_PhyCollisionX(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, false, false, out); }
static bool GV_PhyCollisionY(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, false, true, out); }
static bool GV_PhyColNormalX(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, true, false, out); }
static bool GV_PhyColNormalY(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, true, true, out); }

#undef BODY_GETTER
#undef BODY_SETTER
#undef BODY_SWITCH
#undef WORLD_GETTER
#undef WORLD_SETTER

// Each row holds the script name, the getter and the setter, in that order. A null setter marks a
// variable that has no write function, as in every row from phy_mass on. The extern declaration in
// the header gives this const array external linkage; without it the array would be visible in
// this source file only.
const BuiltinVariableAccessor PhysicsVariables[] = {
    {"phy_rotation", GV_PhyRotation, SV_PhyRotation},
    {"phy_position_x", GV_PhyPositionX, SV_PhyPositionX},
    {"phy_position_y", GV_PhyPositionY, SV_PhyPositionY},
    {"phy_angular_velocity", GV_PhyAngularVelocity, SV_PhyAngularVelocity},
    {"phy_linear_velocity_x", GV_PhyLinearVelocityX, SV_PhyLinearVelocityX},
    {"phy_linear_velocity_y", GV_PhyLinearVelocityY, SV_PhyLinearVelocityY},
    {"phy_speed_x", GV_PhySpeedX, SV_PhySpeedX},
    {"phy_speed_y", GV_PhySpeedY, SV_PhySpeedY},
    {"phy_angular_damping", GV_PhyAngularDamping, SV_PhyAngularDamping},
    {"phy_linear_damping", GV_PhyLinearDamping, SV_PhyLinearDamping},
    {"phy_bullet", GV_PhyBullet, SV_PhyBullet},
    {"phy_fixed_rotation", GV_PhyFixedRotation, SV_PhyFixedRotation},
    {"phy_active", GV_PhyActive, SV_PhyActive},
    {"phy_mass", GV_PhyMass, nullptr},
    {"phy_inertia", GV_PhyInertia, nullptr},
    {"phy_com_x", GV_PhyComX, nullptr},
    {"phy_com_y", GV_PhyComY, nullptr},
    {"phy_speed", GV_PhySpeed, nullptr},
    {"phy_dynamic", GV_PhyDynamic, nullptr},
    {"phy_kinematic", GV_PhyKinematic, nullptr},
    {"phy_sleeping", GV_PhySleeping, nullptr},
    {"phy_position_xprevious", GV_PhyPositionXprevious, nullptr},
    {"phy_position_yprevious", GV_PhyPositionYprevious, nullptr},
    {"phy_collision_points", GV_PhyCollisionPoints, nullptr},
    {"phy_collision_x", GV_PhyCollisionX, nullptr},
    {"phy_collision_y", GV_PhyCollisionY, nullptr},
    {"phy_col_normal_x", GV_PhyColNormalX, nullptr},
    {"phy_col_normal_y", GV_PhyColNormalY, nullptr},
};
// Derived from the array, so a new row is counted without further edits. It has to be computed
// here, where the array's size is known; the header declares the array without a bound, and sizeof
// cannot be applied to that.
const int PhysicsVariableCount = (int)(sizeof PhysicsVariables / sizeof PhysicsVariables[0]);
