// Stand-in until the physics module lands: the body of an instance. The
// library-side quantities are in metres, radians and seconds; the room-unit
// fields are what the debugger's instance record reads.
// Replaced by the physics world's body adapter.
#pragma once

#include <cstdint>

enum PhysicsBodyType : int {
    PHYSICS_BODY_STATIC = 0,
    PHYSICS_BODY_KINEMATIC = 1,
    PHYSICS_BODY_DYNAMIC = 2,
};

enum PhysicsBodyFlag : uint32_t {
    PHYSICS_FLAG_AWAKE = 2,
    PHYSICS_FLAG_BULLET = 8,
    PHYSICS_FLAG_FIXED_ROTATION = 16,
    PHYSICS_FLAG_ACTIVE = 32,
};

struct CPhysicsObject {
    int bodyType = PHYSICS_BODY_STATIC;
    uint32_t flags = 0;
    float angle = 0, angularVelocity = 0;
    float mass = 0;
    float inertia = 0;  // about the centre of mass
    float localCentreX = 0, localCentreY = 0;
    // What the phy_* getters give, in room units.
    float linearVelocityX = 0, linearVelocityY = 0;
    float speedX = 0, speedY = 0;
    float positionX = 0, positionY = 0;
    float comX = 0, comY = 0;
    // The body in the library's units.
    float bodyX = 0, bodyY = 0;                // metres
    float velocityX = 0, velocityY = 0;        // metres per second
    float worldCentreX = 0, worldCentreY = 0;  // metres
    float previousX = 0, previousY = 0;        // before the last world step
    float linearDamping = 0, angularDamping = 0;
    // The fixtures bound to the body: their count, and the shape, offset
    // (pixels) and sensor flag of the last one.
    int fixtureCount = 0;
    int32_t shape = -1;
    float radius = 0;  // metres
    int32_t pointCount = 0;
    float firstPointX = 0, firstPointY = 0;  // metres
    float offsetX = 0, offsetY = 0;
    uint8_t sensor = 0;

    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
};
