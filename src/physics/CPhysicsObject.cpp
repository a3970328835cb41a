// The physics object of an instance.
#include "physics/CPhysicsObject.h"

#include "core/MemoryManager.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsLibrary.h"

const float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body) : body(body), world(world) {}

CPhysicsObject::~CPhysicsObject()
{
    if (body && world) world->DestroyBody(this);
    MEMORY_FREE(fixtures);
}

void CPhysicsObject::Wake()
{
    if (!body->IsAwake()) body->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y)
{
    if (PhysicsLibrary_SetTransform(body, b2Vec2(x, y), body->GetAngle())) Wake();
}

void CPhysicsObject::SetRotation(float degrees)
{
    if (PhysicsLibrary_SetTransform(body, body->GetPosition(), degrees * DEGREES_TO_RADIANS)) Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    if (!PhysicsLibrary_ValidVelocity(b2Vec2(vx, vy))) return;
    if (vx * vx + vy * vy > 0 && body->GetType() == b2_staticBody) PhysicsLibrary_SetType(body, b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    float velocity = degreesPerSecond * DEGREES_TO_RADIANS;
    if (body->GetType() != b2_staticBody && !PhysicsLibrary_SetAngularVelocity(body, velocity)) return;
    Wake();
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy)
{
    if (body->GetType() == b2_dynamicBody) PhysicsLibrary_ApplyForce(body, b2Vec2(fx, fy), b2Vec2(x, y));
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy)
{
    if (body->GetType() == b2_dynamicBody) PhysicsLibrary_ApplyImpulse(body, b2Vec2(ix, iy), b2Vec2(x, y));
}

void CPhysicsObject::ApplyLocalForce(float x, float y, float fx, float fy)
{
    b2Vec2 point = body->GetWorldPoint(b2Vec2(x, y));
    b2Vec2 force = body->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float ix, float iy)
{
    b2Vec2 point = body->GetWorldPoint(b2Vec2(x, y));
    b2Vec2 impulse = body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (body->GetType() == b2_dynamicBody) PhysicsLibrary_ApplyTorque(body, torque);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (body->GetType() == b2_dynamicBody) PhysicsLibrary_ApplyAngularImpulse(body, impulse);
}

void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia)
{
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    PhysicsLibrary_SetMassData(body, &data);
}

// ---- fixtures ----

int CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    int id = nextFixtureId++;
    bool onBody = false;
    for (b2Fixture* f = body->GetFixtureList(); f && !onBody; f = f->GetNext()) onBody = f == fixture;
    if (!onBody) return id;
    if (fixtureCount == fixtureCapacity) {
        // One entry for each fixture the body already holds.
        fixtureCapacity = fixtureCapacity ? fixtureCapacity * 2 : 4;
        MEMORY_GROW_OR_EXIT(fixtures, (size_t)fixtureCapacity);
    }
    fixtures[fixtureCount++] = {id, fixture};
    return id;
}

static int IndexOf(const CPhysicsObject* object, int id)
{
    for (int i = 0; i < object->fixtureCount; i++) {
        if (object->fixtures[i].id == id) return i;
    }
    return -1;
}

b2Fixture* CPhysicsObject::FindFixture(int id) const
{
    int i = IndexOf(this, id);
    return i < 0 ? nullptr : fixtures[i].fixture;
}

bool CPhysicsObject::RemoveFixture(int id)
{
    int i = IndexOf(this, id);
    if (i < 0) return false;
    b2Fixture* fixture = fixtures[i].fixture;
    if (!PhysicsLibrary_CanDestroyFixture(fixture)) return false;
    world->ForgetFixture(fixture);
    body->DestroyFixture(fixture);
    for (int j = i + 1; j < fixtureCount; j++) fixtures[j - 1] = fixtures[j];
    fixtureCount--;
    return true;
}

float CPhysicsObject::GetFixtureFriction(int id) const
{
    b2Fixture* fixture = FindFixture(id);
    return fixture ? fixture->GetFriction() : 0;
}

float CPhysicsObject::GetFixtureDensity(int id) const
{
    b2Fixture* fixture = FindFixture(id);
    return fixture ? fixture->GetDensity() : 0;
}

float CPhysicsObject::GetFixtureRestitution(int id) const
{
    b2Fixture* fixture = FindFixture(id);
    return fixture ? fixture->GetRestitution() : 0;
}

void CPhysicsObject::SetFixtureFriction(int id, float value)
{
    if (b2Fixture* fixture = FindFixture(id)) PhysicsLibrary_SetFriction(fixture, value);
}

void CPhysicsObject::SetFixtureDensity(int id, float value)
{
    if (b2Fixture* fixture = FindFixture(id)) PhysicsLibrary_SetDensity(fixture, value);
}

void CPhysicsObject::SetFixtureRestitution(int id, float value)
{
    if (b2Fixture* fixture = FindFixture(id)) PhysicsLibrary_SetRestitution(fixture, value);
}
