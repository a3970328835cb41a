// Physics body accessors.
#include "physics/Variable_Physics.h"

#include <cmath>

#include "core/FrameTimer.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "data/GameHeader.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/Run.h"

static const float RADIANS_TO_DEGREES = 180.0f / 3.1415927f;

static CPhysicsObject* Body(CInstance* self) { return self ? self->physicsObject : nullptr; }
static CPhysicsWorld* World() { return Current_Room ? Current_Room->physicsWorld : nullptr; }

// The body when the instance has one and the room a world, else null.
static CPhysicsObject* BodyInWorld(CInstance* self, CPhysicsWorld** world)
{
    *world = World();
    return *world ? Body(self) : nullptr;
}

static float StepRate()
{
    if (GameData_LayerModel()) return (float)FrameTimer_GetFps(&GameTimer);
    return Current_Room ? (float)Current_Room->speed : 0.0f;
}

static bool Real(RValue* out, float value)
{
    RValue_SetReal(out, value);
    return true;
}

static float Single(RValue* value) { return (float)RValue_ToReal(value); }

// ---- body only ----

#define BODY_GETTER(Name, expression)                                                                        \
    static bool GV_Phy##Name(CInstance* self, int, RValue* out)                                             \
    {                                                                                                        \
        CPhysicsObject* body = Body(self);                                                                   \
        if (body == nullptr) return false;                                                                   \
        return Real(out, expression);                                                                        \
    }
#define BODY_SETTER(Name, statement)                                                                         \
    static bool SV_Phy##Name(CInstance* self, int, RValue* value)                                           \
    {                                                                                                        \
        CPhysicsObject* body = Body(self);                                                                   \
        if (body == nullptr) return false;                                                                   \
        float number = Single(value);                                                                        \
        statement;                                                                                           \
        return true;                                                                                         \
    }
#define BODY_SWITCH(Name, flag)                                                                              \
    BODY_GETTER(Name, (body->flags & flag) ? 1.0f : 0.0f)                                                    \
    BODY_SETTER(Name, body->flags = number > 0.5f ? (body->flags | flag) : (body->flags & ~flag))

BODY_GETTER(Rotation, body->angle * RADIANS_TO_DEGREES)
BODY_SETTER(Rotation, body->SetRotation(number))
BODY_GETTER(AngularVelocity, body->angularVelocity * RADIANS_TO_DEGREES)
BODY_SETTER(AngularVelocity, body->SetAngularVelocity(number))
BODY_GETTER(AngularDamping, body->angularDamping)
BODY_SETTER(AngularDamping, body->angularDamping = number)
BODY_GETTER(LinearDamping, body->linearDamping)
BODY_SETTER(LinearDamping, body->linearDamping = number)
BODY_SWITCH(Bullet, PHYSICS_FLAG_BULLET)
BODY_SWITCH(FixedRotation, PHYSICS_FLAG_FIXED_ROTATION)
BODY_SWITCH(Active, PHYSICS_FLAG_ACTIVE)
BODY_GETTER(Mass, body->mass)
BODY_GETTER(Inertia, body->inertia + body->mass * (body->localCentreX * body->localCentreX +
                                                    body->localCentreY * body->localCentreY))
BODY_GETTER(Dynamic, body->bodyType == PHYSICS_BODY_DYNAMIC ? 1.0f : 0.0f)
BODY_GETTER(Kinematic, body->bodyType == PHYSICS_BODY_KINEMATIC ? 1.0f : 0.0f)
BODY_GETTER(Sleeping, (body->flags & PHYSICS_FLAG_AWAKE) ? 0.0f : 1.0f)

// ---- body and world ----

#define WORLD_GETTER(Name, expression)                                                                       \
    static bool GV_Phy##Name(CInstance* self, int, RValue* out)                                             \
    {                                                                                                        \
        CPhysicsWorld* world;                                                                                \
        CPhysicsObject* body = BodyInWorld(self, &world);                                                    \
        if (body == nullptr) return false;                                                                   \
        float s = world->pixelToMetre;                                                                       \
        return Real(out, expression);                                                                        \
    }
#define WORLD_SETTER(Name, statement)                                                                        \
    static bool SV_Phy##Name(CInstance* self, int, RValue* value)                                           \
    {                                                                                                        \
        CPhysicsWorld* world;                                                                                \
        CPhysicsObject* body = BodyInWorld(self, &world);                                                    \
        if (body == nullptr) return false;                                                                   \
        float s = world->pixelToMetre;                                                                       \
        float number = Single(value);                                                                        \
        statement;                                                                                           \
        return true;                                                                                         \
    }

WORLD_GETTER(PositionX, body->bodyX / s)
WORLD_SETTER(PositionX, body->SetPosition(number * s, body->bodyY))
WORLD_GETTER(PositionY, body->bodyY / s)
WORLD_SETTER(PositionY, body->SetPosition(body->bodyX, number * s))
WORLD_GETTER(LinearVelocityX, body->velocityX / s)
WORLD_SETTER(LinearVelocityX, body->SetLinearVelocity(number * s, body->velocityY))
WORLD_GETTER(LinearVelocityY, body->velocityY / s)
WORLD_SETTER(LinearVelocityY, body->SetLinearVelocity(body->velocityX, number * s))
WORLD_GETTER(SpeedX, body->velocityX / s / StepRate())
WORLD_SETTER(SpeedX, body->SetLinearVelocity(number * s * StepRate(), body->velocityY))
WORLD_GETTER(SpeedY, body->velocityY / s / StepRate())
WORLD_SETTER(SpeedY, body->SetLinearVelocity(body->velocityX, number * s * StepRate()))
WORLD_GETTER(ComX, body->worldCentreX / s)
WORLD_GETTER(ComY, body->worldCentreY / s)
WORLD_GETTER(PositionXprevious, body->previousX / s)
WORLD_GETTER(PositionYprevious, body->previousY / s)

static bool GV_PhySpeed(CInstance* self, int, RValue* out)
{
    CPhysicsWorld* world;
    CPhysicsObject* body = BodyInWorld(self, &world);
    if (body == nullptr) return false;
    float r = StepRate();
    float x = body->velocityX / world->pixelToMetre / r;
    float y = body->velocityY / world->pixelToMetre / r;
    return Real(out, std::sqrt(x * x + y * y));
}

// ---- contact points (world only) ----

static bool GV_PhyCollisionPoints(CInstance* self, int, RValue* out)
{
    CPhysicsWorld* world = World();
    if (world == nullptr) return false;
    return Real(out, (float)world->CountCollisionPoints(self));
}

static bool ContactPoint(CInstance* self, int n, bool normal, bool wantY, RValue* out)
{
    CPhysicsWorld* world = World();
    if (world == nullptr) return false;
    float x, y;
    bool found = normal ? world->GetCollisionNormal(self, n, &x, &y) : world->GetCollisionPoint(self, n, &x, &y);
    if (!found) return false;
    return Real(out, wantY ? y : x);
}

static bool GV_PhyCollisionX(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, false, false, out); }
static bool GV_PhyCollisionY(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, false, true, out); }
static bool GV_PhyColNormalX(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, true, false, out); }
static bool GV_PhyColNormalY(CInstance* self, int n, RValue* out) { return ContactPoint(self, n, true, true, out); }

#undef BODY_GETTER
#undef BODY_SETTER
#undef BODY_SWITCH
#undef WORLD_GETTER
#undef WORLD_SETTER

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
const int PhysicsVariableCount = (int)(sizeof PhysicsVariables / sizeof PhysicsVariables[0]);
