// What the debugger's instance record shows of a physics body, in the units
// of the phy_* variables (pixels, degrees). The physics layer fills it
// (physics/PhysicsInstanceBody.h) through Debug_ReadPhysicsBody.
#pragma once

struct DebugPhysicsBody {
    bool active, fixedRotation, bullet, dynamic, kinematic, sleeping;
    float angularVelocity, linearVelocityX, linearVelocityY, speedX, speedY;
    float positionX, positionY, angle, comX, comY, inertia, mass;
};
