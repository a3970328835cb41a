// Fixture templates: a shape with the material and body settings that a
// binding turns into a library fixture on an instance's body. Templates live
// in one map by id (the first gets 1) until deleted; bindings made from a
// template stay when it is deleted. Points and lengths are metres. Game
// thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

struct CInstance;

struct CPhysicsFixture {
    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    int32_t pointCount = 0, pointCapacity = 0;
    b2Vec2* points = nullptr;  // owned: edge, polygon and chain points in order
    bool kinematic = false;
    bool loop = false;
    int32_t id = 0;
    // The definition: friction 0.2, restitution 0, density 0, not a sensor,
    // category 1, mask 0xFFFF, group 0; shape owned, none at first.
    b2FixtureDef definition;
    b2Shape* shape = nullptr;  // the definition's shape
};

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int id);  // null when absent
bool PhysicsFixture_Delete(int id);
// Deletes every template and restarts the ids.
void PhysicsFixture_DeleteAll();

void PhysicsFixture_SetCircleShape(CPhysicsFixture* fixture, float radius);
void PhysicsFixture_SetBoxShape(CPhysicsFixture* fixture, float halfWidth, float halfHeight);
void PhysicsFixture_SetEdgeShape(CPhysicsFixture* fixture, float x1, float y1, float x2, float y2);
void PhysicsFixture_SetPolygonShape(CPhysicsFixture* fixture);
void PhysicsFixture_SetChainShape(CPhysicsFixture* fixture, bool loop);
// Chains take any number of points; polygons up to 8, the outline checked to
// be convex and clockwise from the third on (a failure is raised as an
// interpreter error, the point staying); other shapes none.
bool PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y);
// Builds a chain or polygon from the points before a binding; false (a
// polygon of fewer than 3 points is reported as a fatal error, refused
// points through the physics checks) when the shape cannot be made.
bool PhysicsFixture_PrepareShape(CPhysicsFixture* fixture, const CInstance* instance);
