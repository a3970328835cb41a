// The physics object of an instance.
#include "physics/CPhysicsObject.h"

#include <cmath>

#include "core/MemoryManager.h"
#include "physics/CPhysicsDebugRender.h"
#include "physics/CPhysicsJoint.h"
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
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    Wake();
}

void CPhysicsObject::SetRotation(float degrees)
{
    body->SetTransform(body->GetPosition(), degrees * DEGREES_TO_RADIANS);
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    if (vx * vx + vy * vy > 0 && body->GetType() == b2_staticBody) PhysicsLibrary_SetType(body, b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(degreesPerSecond * DEGREES_TO_RADIANS);
    Wake();
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy)
{
    if (body->GetType() == b2_dynamicBody) body->ApplyForce(b2Vec2(fx, fy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy)
{
    if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(x, y), true);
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
    if (body->GetType() == b2_dynamicBody) body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (body->GetType() == b2_dynamicBody) body->ApplyAngularImpulse(impulse, true);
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
    if (b2Fixture* fixture = FindFixture(id)) fixture->SetFriction(value);
}

void CPhysicsObject::SetFixtureDensity(int id, float value)
{
    if (b2Fixture* fixture = FindFixture(id)) PhysicsLibrary_SetDensity(fixture, value);
}

void CPhysicsObject::SetFixtureRestitution(int id, float value)
{
    if (b2Fixture* fixture = FindFixture(id)) fixture->SetRestitution(value);
}

// ---- debug drawing ----

void CPhysicsObject::DebugDraw(float pixelsPerMetre)
{
    if (body == nullptr || PhysicsDraw.line == nullptr) return;
    DebugDrawFixtures(pixelsPerMetre);
    DebugDrawJoints(pixelsPerMetre);
}

void CPhysicsObject::DebugDrawFixtures(float pixelsPerMetre)
{
    float k = pixelsPerMetre;
    b2Vec2 position = body->GetPosition();
    float c = std::cos(body->GetAngle()), s = std::sin(body->GetAngle());
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            float r = shape->m_radius;
            PhysicsDraw.ellipse(true, (position.x - r) * k, (position.y - r) * k, (position.x + r) * k,
                                (position.y + r) * k);
            continue;
        }
        if (shape->GetType() != b2Shape::e_polygon) continue;
        auto* polygon = (const b2PolygonShape*)shape;
        for (int i = 0; i < polygon->m_count; i++) {
            const b2Vec2& a = polygon->m_vertices[i];
            const b2Vec2& b = polygon->m_vertices[i + 1 < polygon->m_count ? i + 1 : 0];
            PhysicsDraw.line((position.x + c * a.x - s * a.y) * k, (position.y + s * a.x + c * a.y) * k,
                             (position.x + c * b.x - s * b.y) * k, (position.y + s * b.x + c * b.y) * k);
        }
    }
}

static void Line(const b2Vec2& a, const b2Vec2& b, float k) { PhysicsDraw.line(a.x * k, a.y * k, b.x * k, b.y * k); }

void CPhysicsObject::DebugDrawJoints(float pixelsPerMetre)
{
    float k = pixelsPerMetre;
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        // A rope is the library's distance joint, but not drawn as one.
        const CPhysicsJoint* wrapper = CPhysicsJoint::FindByLibraryJoint(joint);
        if (wrapper && wrapper->kind == PHYSICS_JOINT_ROPE) continue;
        b2Vec2 anchorA = joint->GetAnchorA();
        switch (joint->GetType()) {
        case e_revoluteJoint: {
            float x = anchorA.x * k, y = anchorA.y * k;
            PhysicsDraw.line(x - 2, y - 2, x + 2, y + 2);
            PhysicsDraw.line(x - 2, y + 2, x + 2, y - 2);
            break;
        }
        case e_prismaticJoint:
            Line(anchorA, body->GetPosition(), k);
            break;
        case e_distanceJoint:
            Line(anchorA, joint->GetAnchorB(), k);
            break;
        case e_pulleyJoint: {
            auto* pulley = (b2PulleyJoint*)joint;
            if (joint->GetBodyA() == body) Line(anchorA, pulley->GetGroundAnchorA(), k);
            else Line(joint->GetAnchorB(), pulley->GetGroundAnchorB(), k);
            Line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB(), k);
            break;
        }
        default:
            break;
        }
    }
}
