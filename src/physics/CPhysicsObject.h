// The physics object of an instance: its library body with what the runner
// keeps beside it. The world that owns the body is kept with it and every
// operation works in that world, whichever room is current. Positions are
// metres, angles radians unless noted. A value that is not finite changes
// nothing (the physics checks report it). Game thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

struct CPhysicsWorld;

struct CPhysicsFixtureId {
    int32_t id;
    b2Fixture* fixture;
};

struct CPhysicsObject {
    b2Body* body = nullptr;  // owned by the world's library world; user data: the instance
    CPhysicsWorld* world = nullptr;
    float offsetX = 0, offsetY = 0;      // pixels, from the first binding, unrotated
    float previousX = 0, previousY = 0;  // the body's origin before the last library step
    int32_t categorySlot = -1;
    int32_t nextFixtureId = 0;
    // Per-instance fixture ids in the order given; ids are never reused.
    CPhysicsFixtureId* fixtures = nullptr;
    int32_t fixtureCount = 0, fixtureCapacity = 0;

    CPhysicsObject(CPhysicsWorld* world, b2Body* body);
    // Destroys the body in its world.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    void SetPosition(float x, float y);  // keeps the angle; wakes
    void SetRotation(float degrees);     // keeps the position; wakes
    // A static body given a velocity becomes kinematic first.
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void Wake();

    // Dynamic bodies only; each wakes the body.
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyImpulse(float x, float y, float ix, float iy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetMassProperties(float mass, float centreX, float centreY, float inertia);

    // The next id, mapped to the fixture when it is on the body.
    int AddFixture(b2Fixture* fixture);
    b2Fixture* FindFixture(int id) const;
    // False when the id is unknown or the body's mass would be unsound without it.
    bool RemoveFixture(int id);
    float GetFixtureFriction(int id) const;
    float GetFixtureDensity(int id) const;
    float GetFixtureRestitution(int id) const;
    void SetFixtureFriction(int id, float value);
    void SetFixtureDensity(int id, float value);
    void SetFixtureRestitution(int id, float value);
};
