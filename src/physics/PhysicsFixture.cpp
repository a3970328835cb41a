// Fixture records in a table by id; ids are not reused while records live.
#include "physics/PhysicsFixture.h"

#include <cstring>

#include "core/MemoryManager.h"

static PhysicsFixture** g_fixtures;  // owned, by id; null where deleted
static int g_fixtureCount, g_fixtureCapacity;

PhysicsFixture* PhysicsFixture_Create()
{
    if (g_fixtureCount == g_fixtureCapacity) {
        int capacity = g_fixtureCapacity ? g_fixtureCapacity * 2 : 16;
        if (capacity < g_fixtureCapacity || !MEMORY_GROW(g_fixtures, (size_t)capacity)) return nullptr;
        g_fixtureCapacity = capacity;
    }
    auto* fixture = (PhysicsFixture*)MEMORY_ALLOC(sizeof(PhysicsFixture));
    memset(fixture, 0, sizeof *fixture);
    fixture->id = g_fixtureCount;
    fixture->shape = PHYSICS_SHAPE_NONE;
    g_fixtures[g_fixtureCount++] = fixture;
    return fixture;
}

PhysicsFixture* PhysicsFixture_Find(int id) { return id >= 0 && id < g_fixtureCount ? g_fixtures[id] : nullptr; }

void PhysicsFixture_SetCircleShape(PhysicsFixture* fixture, float radius)
{
    fixture->shape = PHYSICS_SHAPE_CIRCLE;
    fixture->radius = radius;
    fixture->pointCount = 0;
}

void PhysicsFixture_SetPolygonShape(PhysicsFixture* fixture)
{
    fixture->shape = PHYSICS_SHAPE_POLYGON;
    fixture->pointCount = 0;
}

void PhysicsFixture_AddPoint(PhysicsFixture* fixture, float x, float y)
{
    if (fixture->pointCount == fixture->pointCapacity) {
        // Bounded by the object's own shape points.
        int capacity = fixture->pointCapacity ? fixture->pointCapacity * 2 : 8;
        MEMORY_GROW_OR_EXIT(fixture->points, 2 * (size_t)capacity);
        fixture->pointCapacity = capacity;
    }
    fixture->points[2 * fixture->pointCount] = x;
    fixture->points[2 * fixture->pointCount + 1] = y;
    fixture->pointCount++;
}

void PhysicsFixture_Delete(int id)
{
    PhysicsFixture* fixture = PhysicsFixture_Find(id);
    if (fixture == nullptr) return;
    MEMORY_FREE(fixture->points);
    MEMORY_FREE(fixture);
    g_fixtures[id] = nullptr;
}

void PhysicsFixture_DeleteAll()
{
    for (int i = 0; i < g_fixtureCount; i++) PhysicsFixture_Delete(i);
    MEMORY_FREE(g_fixtures);
    g_fixtures = nullptr;
    g_fixtureCount = g_fixtureCapacity = 0;
}
