// Fixture records: the shape and material of a body part before it is bound
// to an instance's body. Records live in a table by id until deleted.
#pragma once

#include <cstdint>

enum PhysicsShapeKind : int32_t {
    PHYSICS_SHAPE_NONE = -1,
    PHYSICS_SHAPE_CIRCLE = 0,
    PHYSICS_SHAPE_POLYGON = 1,
};

struct PhysicsFixture {
    int32_t id;
    int32_t shape;  // PhysicsShapeKind
    float radius;   // metres
    int32_t pointCount, pointCapacity;
    float* points;  // owned, pointCount pairs (x, y) in metres
    float density, friction, restitution;
    float linearDamping, angularDamping;
    int32_t group;
    uint8_t sensor, awake, kinematic;
};

// A new record: no shape, no points, every material field 0.
PhysicsFixture* PhysicsFixture_Create();  // null when the table cannot grow
PhysicsFixture* PhysicsFixture_Find(int id);  // null for a deleted or unknown id
void PhysicsFixture_SetCircleShape(PhysicsFixture* fixture, float radius);
void PhysicsFixture_SetPolygonShape(PhysicsFixture* fixture);
void PhysicsFixture_AddPoint(PhysicsFixture* fixture, float x, float y);
void PhysicsFixture_Delete(int id);
void PhysicsFixture_DeleteAll();
