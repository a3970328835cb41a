// Stand-in body and world operations.
#include "physics/CPhysicsObject.h"

#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsFixture.h"
#include "world/CInstance.h"

static const float DEGREES_TO_RADIANS = 3.1415927f / 180.0f;

void CPhysicsObject::SetPosition(float x, float y)
{
    bodyX = x;
    bodyY = y;
    flags |= PHYSICS_FLAG_AWAKE;
}

void CPhysicsObject::SetRotation(float degrees)
{
    angle = degrees * DEGREES_TO_RADIANS;
    flags |= PHYSICS_FLAG_AWAKE;
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    if ((vx != 0 || vy != 0) && bodyType == PHYSICS_BODY_STATIC) bodyType = PHYSICS_BODY_KINEMATIC;
    velocityX = vx;
    velocityY = vy;
    flags |= PHYSICS_FLAG_AWAKE;
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    if (bodyType != PHYSICS_BODY_STATIC) angularVelocity = degreesPerSecond * DEGREES_TO_RADIANS;
    flags |= PHYSICS_FLAG_AWAKE;
}

void CPhysicsWorld::BindFixture(const PhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    CPhysicsObject* body = instance->physicsObject;
    if (body == nullptr) {
        body = new CPhysicsObject();
        body->bodyX = instance->x * pixelToMetre;
        body->bodyY = instance->y * pixelToMetre;
        body->positionX = instance->x;
        body->positionY = instance->y;
        instance->physicsObject = body;
    }
    if (fixture->kinematic) body->bodyType = PHYSICS_BODY_KINEMATIC;
    if (fixture->awake) body->flags |= PHYSICS_FLAG_AWAKE;
    body->linearDamping = fixture->linearDamping;
    body->angularDamping = fixture->angularDamping;
    body->fixtureCount++;
    body->shape = fixture->shape;
    body->radius = fixture->radius;
    body->pointCount = fixture->pointCount;
    if (fixture->pointCount > 0) {
        body->firstPointX = fixture->points[0];
        body->firstPointY = fixture->points[1];
    }
    body->offsetX = offsetX;
    body->offsetY = offsetY;
    body->sensor = fixture->sensor;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body)
{
    if (contactBodyA == body) contactBodyA = nullptr;
    if (contactBodyB == body) contactBodyB = nullptr;
}

int CPhysicsWorld::CountCollisionPoints(const CInstance* instance) const
{
    const CPhysicsObject* body = instance ? instance->physicsObject : nullptr;
    if (body == nullptr || (body != contactBodyA && body != contactBodyB)) return 0;
    int count = 0;
    for (int i = 0; i < manifoldCount && i < PHYSICS_CONTACT_MANIFOLDS; i++) count += manifolds[i].pointCount;
    return count;
}

// The manifold holding point n and the point's place in it, or null.
static const PhysicsManifold* FindPoint(const CPhysicsWorld* world, const CInstance* instance, int n, int* place)
{
    if (n < 0 || n >= world->CountCollisionPoints(instance)) return nullptr;
    int sum = 0;
    for (int i = 0; i < world->manifoldCount && i < PHYSICS_CONTACT_MANIFOLDS; i++) {
        const PhysicsManifold* manifold = &world->manifolds[i];
        if (n < sum + manifold->pointCount) {
            *place = n - sum;
            return manifold;
        }
        sum += manifold->pointCount;
    }
    return nullptr;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int n, float* x, float* y) const
{
    int place = 0;
    const PhysicsManifold* manifold = FindPoint(this, instance, n, &place);
    if (manifold == nullptr || place >= PHYSICS_MANIFOLD_POINTS) return false;
    *x = manifold->x[place] / pixelToMetre;
    *y = manifold->y[place] / pixelToMetre;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int n, float* x, float* y) const
{
    int place = 0;
    const PhysicsManifold* manifold = FindPoint(this, instance, n, &place);
    if (manifold == nullptr) return false;
    *x = manifold->normalX;
    *y = manifold->normalY;
    return true;
}
