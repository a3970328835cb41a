// Instance bodies from object definitions.
#include "physics/PhysicsInstanceBody.h"

#include <cmath>
#include <cstdio>

#include "core/Error.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsFixture.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"

static void ShowObjectError(const char* format, const CObject* object)
{
    char text[512];
    snprintf(text, sizeof text, format, object->name ? object->name : "");
    Error_Show(text, 0);
}

// The circle's radius and offset; false (error shown) without two points.
static bool SetCircle(PhysicsFixture* fixture, const CObject* object, const CInstance* instance, float k,
                      float* offsetX, float* offsetY)
{
    if (object->pointCount <= 1 || object->points == nullptr) {
        ShowObjectError("Corrupt shape data for %s\n", object);
        return false;
    }
    float f = instance->imageXscale;
    if (std::fabs(instance->imageXscale - instance->imageYscale) >= 0.0001f) {
        ShowObjectError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                        object);
        f = 1;
    }
    PhysicsFixture_SetCircleShape(fixture, f * k * object->points[2]);
    *offsetX = -f * object->points[0];
    *offsetY = -f * object->points[1];
    return true;
}

// The points in order, or in reverse order when the image is mirrored.
static void SetPolygon(PhysicsFixture* fixture, const CObject* object, const CInstance* instance, float k)
{
    PhysicsFixture_SetPolygonShape(fixture);
    bool mirrored = instance->imageXscale * instance->imageYscale < 0;
    for (int n = 0; n < object->pointCount; n++) {
        int i = mirrored ? object->pointCount - 1 - n : n;
        PhysicsFixture_AddPoint(fixture, k * object->points[2 * i] * instance->imageXscale,
                                k * object->points[2 * i + 1] * instance->imageYscale);
    }
}

void Physics_CreateInstanceBody(CRoom* room, CInstance* instance)
{
    CPhysicsWorld* world = room ? room->physicsWorld : nullptr;
    const CObject* object = instance->object;
    if (world == nullptr || object == nullptr || !object->usesPhysics) return;
    float k = world->pixelToMetre;
    PhysicsFixture* fixture = PhysicsFixture_Create();
    if (fixture == nullptr) return;
    float offsetX = 0, offsetY = 0;
    bool made = true;
    if (object->shape == 0) made = SetCircle(fixture, object, instance, k, &offsetX, &offsetY);
    else if (object->shape == 1 || object->shape == 2) SetPolygon(fixture, object, instance, k);
    if (made) {
        fixture->linearDamping = object->linearDamping;
        fixture->angularDamping = object->angularDamping;
        fixture->sensor = object->sensor;
        fixture->group = object->group;
        fixture->density = object->density;
        fixture->friction = object->friction;
        fixture->restitution = object->restitution;
        fixture->awake = object->awake;
        fixture->kinematic = object->kinematic;
        world->BindFixture(fixture, instance, offsetX, offsetY);
    }
    PhysicsFixture_Delete(fixture->id);
}

void Physics_DestroyInstanceBody(CRoom* room, CPhysicsObject* body)
{
    if (room && room->physicsWorld) room->physicsWorld->DestroyBody(body);
    delete body;
}

void Physics_FreeInstanceBody(CPhysicsObject* body) { delete body; }
