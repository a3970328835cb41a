// Stand-in until the physics module lands: the room's physics world with its
// pixel-to-metre scale and the contact being reported to a collision event.
// Replaced by the physics world over the library.
#pragma once

struct CInstance;
struct CPhysicsObject;
struct PhysicsFixture;

const int PHYSICS_CONTACT_MANIFOLDS = 4;
const int PHYSICS_MANIFOLD_POINTS = 2;

// One manifold of the contact: its points in metres and its normal.
struct PhysicsManifold {
    int pointCount;
    float x[PHYSICS_MANIFOLD_POINTS], y[PHYSICS_MANIFOLD_POINTS];
    float normalX, normalY;
};

struct CPhysicsWorld {
    float pixelToMetre = 0.1f;  // metres per pixel
    // The contact being reported: the bodies of its two fixtures (null when
    // none) and its manifolds.
    CPhysicsObject* contactBodyA = nullptr;
    CPhysicsObject* contactBodyB = nullptr;
    int manifoldCount = 0;
    PhysicsManifold manifolds[PHYSICS_CONTACT_MANIFOLDS] = {};

    // Binds a copy of the fixture to the instance's body at the offset
    // (pixels), making the body on first use at the instance's position.
    void BindFixture(const PhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Destroys the body in the world; the instance's pointer is the caller's.
    void DestroyBody(CPhysicsObject* body);

    // Points of the reported contact when the instance's body takes part, else 0.
    int CountCollisionPoints(const CInstance* instance) const;
    // Point n counts through the manifolds in order; positions in pixels.
    // False when the contact does not involve the instance or has no point n.
    bool GetCollisionPoint(const CInstance* instance, int n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int n, float* x, float* y) const;
};
