// Stand-in body and world operations.
#include "physics/CPhysicsObject.h"

#include "physics/CPhysicsWorld.h"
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
