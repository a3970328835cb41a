// Rooms' worlds and instances' bodies.
#include "physics/PhysicsInstanceBody.h"

#include <cmath>
#include <cstdio>

#include "core/Error.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsFixture.h"
#include "room/Room.h"
#include "vm/Debug_PhysicsBody.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Connects rooms and instances to the physics world. For a new body, a temporary fixture template
// is created, given a shape from the object's points scaled by the instance, filled with the
// object's material, bound by the room's world and deleted again. Other functions create, copy,
// step and destroy a room's world, and one reads a body back for the debugger, undoing the metre
// scale applied on the way in.
static void ShowObjectError(const char* format, const CObject* object)
{
    char text[512];
    snprintf(text, sizeof text, format, object->name ? object->name : "");
    Error_Show(text, 0);
}

// The circle's radius and offset; false (error shown) without two points.
static bool SetCircle(CPhysicsFixture* fixture, const CObject* object, const CInstance* instance, float k,
                      float* offsetX, float* offsetY)
{
    if (object->pointCount <= 1 || object->points == nullptr) {
        ShowObjectError("Corrupt shape data for %s\n", object);
        return false;
    }
    float f = instance->imageXscale;
    // A circle cannot be stretched along one axis. When the scales differ the error is shown and
    // the circle is still made, at its unscaled size.
    if (std::fabs(instance->imageXscale - instance->imageYscale) >= 0.0001f) {
        ShowObjectError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                        object);
        f = 1;
    }
    // The first pair of points is the centre, and the x of the second is the radius. With an image
    // scale of 2, a world scale of 0.1 and a radius of 16 the shape gets 2 * 0.1 * 16 = 3.2. The
    // offsets below take the image scale but not the world scale.
    PhysicsFixture_SetCircleShape(fixture, f * k * object->points[2]);
    *offsetX = -f * object->points[0];
    *offsetY = -f * object->points[1];
    return true;
}

// The points in order, or in reverse order when the image is mirrored.
static void SetPolygon(CPhysicsFixture* fixture, const CObject* object, const CInstance* instance, float k)
{
    PhysicsFixture_SetPolygonShape(fixture);
    // Flipping one axis reverses the winding, and PhysicsFixture_AddPoint accepts only clockwise
    // polygons. Flipping both axes is a half turn that keeps the winding, so the product of the
    // scales decides.
    bool mirrored = instance->imageXscale * instance->imageYscale < 0;
    for (int n = 0; n < object->pointCount; n++) {
        // With 4 points a mirrored image reads them as 3, 2, 1, 0.
        int i = mirrored ? object->pointCount - 1 - n : n;
        PhysicsFixture_AddPoint(fixture, k * object->points[2 * i] * instance->imageXscale,
                                k * object->points[2 * i + 1] * instance->imageYscale);
    }
}

void Physics_CreateInstanceBody(CRoom* room, CInstance* instance)
{
    CPhysicsWorld* world = room ? room->physicsWorld : nullptr;
    const CObject* object = instance->object;
    // The object is tested before its fields are read; an instance that fails here simply gets no
    // body.
    if (world == nullptr || object == nullptr || !object->usesPhysics) return;
    float k = world->scale;
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    if (fixture == nullptr) return;
    float offsetX = 0, offsetY = 0;
    bool made = true;
    // Shape 0 is built as a circle; 1 and 2 are both built from the object's list of points.
    if (object->shape == 0) made = SetCircle(fixture, object, instance, k, &offsetX, &offsetY);
    else if (object->shape == 1 || object->shape == 2) SetPolygon(fixture, object, instance, k);
    if (made) {
        fixture->linearDamping = object->linearDamping;
        fixture->angularDamping = object->angularDamping;
        fixture->definition.isSensor = object->sensor != 0;
        fixture->definition.filter.groupIndex = (int16_t)object->group;
        fixture->definition.density = object->density;
        fixture->definition.friction = object->friction;
        fixture->definition.restitution = object->restitution;
        fixture->awake = object->awake != 0;
        if (object->kinematic) fixture->kinematic = true;
        world->BindFixture(fixture, instance, offsetX, offsetY);
    }
    // The template is deleted whether or not it was bound, so BindFixture must not leave anything
    // pointing at it.
    PhysicsFixture_Delete(fixture->id);
}

void Physics_DestroyInstanceBody(CPhysicsObject* object) { delete object; }

bool Physics_StepRoomWorld(CRoom* room, bool anyPath)
{
    if (room == nullptr || room->physicsWorld == nullptr) return false;
    room->physicsWorld->Update(PhysicsWorld_UpdateSpeed(room), anyPath);
    return true;
}

CPhysicsWorld* Physics_CreateRoomWorld(const CRoom* room)
{
    // The same room speed is used here and in Physics_StepRoomWorld, so the world is created for
    // the rate at which it is later stepped.
    auto* world = new CPhysicsWorld(PhysicsWorld_UpdateSpeed(room), room->pixelsToMetres);
    world->SetGravity((float)room->gravityX, (float)room->gravityY);
    return world;
}

CPhysicsWorld* Physics_CopyRoomWorld(const CPhysicsWorld* source) { return CPhysicsWorld::CopyConstruct(source); }

void Physics_DestroyRoomWorld(CPhysicsWorld* world) { delete world; }

bool Physics_ReadDebugBody(const CInstance* instance, DebugPhysicsBody* out)
{
    const CPhysicsObject* object = instance->physicsObject;
    // Tested first, because the lines below read through both pointers; out is left untouched on
    // failure.
    if (object == nullptr || object->body == nullptr) return false;
    const b2Body* body = object->body;
    // Dividing by the scale turns metres back into pixels: at 0.1, a position of 3.2 reads as 32.
    float s = object->world->scale;
    float r = (float)PhysicsWorld_UpdateSpeed(Current_Room);
    b2Vec2 velocity = body->GetLinearVelocity();
    out->active = body->IsEnabled();
    out->fixedRotation = body->IsFixedRotation();
    out->bullet = body->IsBullet();
    // A static body leaves both dynamic and kinematic false.
    out->dynamic = body->GetType() == b2_dynamicBody;
    out->kinematic = body->GetType() == b2_kinematicBody;
    out->sleeping = !body->IsAwake();
    out->angularVelocity = body->GetAngularVelocity() * (180.0f / 3.14159265358979f);
    out->linearVelocityX = velocity.x / s;
    out->linearVelocityY = velocity.y / s;
    // Velocity is per second, so dividing by the update rate gives the distance per step: 3 metres
    // a second at a scale of 0.1 and a rate of 60 is 3 / 0.1 / 60 = 0.5 pixels.
    out->speedX = velocity.x / s / r;
    out->speedY = velocity.y / s / r;
    out->positionX = body->GetPosition().x / s;
    out->positionY = body->GetPosition().y / s;
    out->angle = body->GetAngle() * (180.0f / 3.14159265358979f);
    out->comX = body->GetWorldCenter().x / s;
    out->comY = body->GetWorldCenter().y / s;
    out->inertia = body->GetInertia();
    out->mass = body->GetMass();
    return true;
}
