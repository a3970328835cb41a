// Fixture templates in their map.
#include "physics/PhysicsFixture.h"

#include <cstdio>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "physics/PhysicsIdMap.h"
#include "physics/PhysicsLibrary.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Keeps fixture templates in an id map and builds their shapes in two stages. A shape setter drops
// the old shape and attaches a new one; circles, boxes and edges are complete at once, while
// polygons and chains start empty and collect points through PhysicsFixture_AddPoint.
// PhysicsFixture_PrepareShape must then run to move those points into the library shape. The
// template owns its shape and its point array, and the definition's shape pointer refers to that
// same shape.
const int POLYGON_POINT_LIMIT = 8;

static PhysicsIdMap g_fixtures;

CPhysicsFixture* PhysicsFixture_Create()
{
    // Room is reserved before the allocation, because PhysicsIdMap_Add writes its entry without a
    // bounds check.
    if (!PhysicsIdMap_Reserve(&g_fixtures)) return nullptr;
    auto* fixture = new CPhysicsFixture();
    fixture->id = PhysicsIdMap_Add(&g_fixtures, fixture);
    fixture->definition.friction = 0.2f;
    fixture->definition.restitution = 0;
    fixture->definition.density = 0;
    fixture->definition.isSensor = false;
    // The template starts in category 1 with the low 16 mask bits set, so it accepts categories
    // held in bits 0 to 15.
    PhysicsLibrary_SetFilterBits(&fixture->definition, 1, 0xFFFF);
    fixture->definition.filter.groupIndex = 0;
    return fixture;
}

CPhysicsFixture* PhysicsFixture_Find(int id) { return (CPhysicsFixture*)PhysicsIdMap_Find(&g_fixtures, id); }

// Clears both pointers to the shape, since the definition holds a second copy that would otherwise
// dangle. A null points array afterwards marks a template that takes no points, as with circles
// and boxes.
static void DropShape(CPhysicsFixture* fixture)
{
    delete fixture->shape;
    fixture->shape = nullptr;
    fixture->definition.shape = nullptr;
    MEMORY_FREE(fixture->points);
    fixture->points = nullptr;
}

static void SetPoints(CPhysicsFixture* fixture, int count, int capacity)
{
    fixture->pointCount = count;
    fixture->pointCapacity = capacity;
    fixture->points = (b2Vec2*)MEMORY_ALLOC(sizeof(b2Vec2) * (size_t)capacity);
}

bool PhysicsFixture_Delete(int id)
{
    auto* fixture = (CPhysicsFixture*)PhysicsIdMap_Remove(&g_fixtures, id);
    if (fixture == nullptr) return false;
    DropShape(fixture);
    delete fixture;
    return true;
}

// Deletes from the last entry back, so no removal has to shift other entries; the final clear also
// restarts the ids.
void PhysicsFixture_DeleteAll()
{
    while (g_fixtures.count > 0) PhysicsFixture_Delete(g_fixtures.entries[g_fixtures.count - 1].id);
    PhysicsIdMap_Clear(&g_fixtures);
}

static void Attach(CPhysicsFixture* fixture, b2Shape* shape)
{
    fixture->shape = shape;
    fixture->definition.shape = shape;
}

void PhysicsFixture_SetCircleShape(CPhysicsFixture* fixture, float radius)
{
    DropShape(fixture);
    auto* circle = new b2CircleShape();
    circle->m_radius = radius;
    Attach(fixture, circle);
}

void PhysicsFixture_SetBoxShape(CPhysicsFixture* fixture, float halfWidth, float halfHeight)
{
    DropShape(fixture);
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    Attach(fixture, box);
}

void PhysicsFixture_SetEdgeShape(CPhysicsFixture* fixture, float x1, float y1, float x2, float y2)
{
    DropShape(fixture);
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    Attach(fixture, edge);
    SetPoints(fixture, 2, 2);
    fixture->points[0].Set(x1, y1);
    fixture->points[1].Set(x2, y2);
}

// Attaches a polygon without corners. The corners stay in the point array until
// PhysicsFixture_PrepareShape hands them over.
void PhysicsFixture_SetPolygonShape(CPhysicsFixture* fixture)
{
    DropShape(fixture);
    Attach(fixture, new b2PolygonShape());
    SetPoints(fixture, 0, POLYGON_POINT_LIMIT);
}

void PhysicsFixture_SetChainShape(CPhysicsFixture* fixture, bool loop)
{
    DropShape(fixture);
    Attach(fixture, new b2ChainShape());
    fixture->loop = loop;
    SetPoints(fixture, 0, POLYGON_POINT_LIMIT);
}

// Every edge keeps every other point on its right (screen coordinates, y
// down) or on its line.
static bool ClockwiseAndConvex(const b2Vec2* p, int count)
{
    for (int i = 0; i < count; i++) {
        int next = (i + 1) % count;
        for (int j = 0; j < count; j++) {
            if (j == i || j == next) continue;
            // For (0,0), (1,0), (1,1) the first edge gives 1 * 1 - 0 * 1 = 1, so the third point
            // is on the right side. The small negative bound lets points on the line pass despite
            // rounding, and the negated comparison also rejects NaN.
            float cross = (p[next].x - p[i].x) * (p[j].y - p[i].y) - (p[next].y - p[i].y) * (p[j].x - p[i].x);
            if (!(cross > -0.00001f)) return false;
        }
    }
    return true;
}

bool PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y)
{
    b2Shape* shape = fixture->shape;
    if (shape == nullptr || fixture->points == nullptr) return false;
    if (shape->GetType() == b2Shape::e_chain) {
        if (fixture->pointCount == fixture->pointCapacity) {
            // Capacity grows by half, from 8 to 12, 18, 27. A result that is not larger than the
            // count means no growth, so the point is refused.
            int capacity = fixture->pointCount * 3 / 2;
            if (capacity <= fixture->pointCount || !MEMORY_GROW(fixture->points, (size_t)capacity)) return false;
            fixture->pointCapacity = capacity;
        }
        fixture->points[fixture->pointCount++].Set(x, y);
        return true;
    }
    if (shape->GetType() != b2Shape::e_polygon) return false;
    if (fixture->pointCount >= POLYGON_POINT_LIMIT) return false;
    fixture->points[fixture->pointCount++].Set(x, y);
    // Tested from the third point on: the leading points of a clockwise convex polygon form one
    // themselves, so a wrong order shows up early.
    if (fixture->pointCount >= 3 && !ClockwiseAndConvex(fixture->points, fixture->pointCount)) {
        VM_Error("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", fixture->id);
        return false;
    }
    return true;
}

static const char* ObjectName(const CInstance* instance)
{
    return instance && instance->object && instance->object->name ? instance->object->name : "<undefined>";
}

// True means the shape is ready to bind. Circles and boxes have no point array, and an edge
// already got its ends in its setter, so only chains and polygons are built here.
bool PhysicsFixture_PrepareShape(CPhysicsFixture* fixture, const CInstance* instance)
{
    if (fixture->points == nullptr || fixture->shape == nullptr) return true;
    if (fixture->shape->GetType() == b2Shape::e_chain) {
        return PhysicsLibrary_SetChain((b2ChainShape*)fixture->shape, fixture->points, fixture->pointCount,
                                       fixture->loop);
    }
    if (fixture->shape->GetType() != b2Shape::e_polygon) return true;
    // PhysicsLibrary_SetPolygon would refuse this too, but its message depends on the installed
    // hook; this one is reported regardless and names the object.
    if (fixture->pointCount <= 2) {
        char text[512];
        snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", ObjectName(instance));
        Error_Report(text, 1);
        return false;
    }
    return PhysicsLibrary_SetPolygon((b2PolygonShape*)fixture->shape, fixture->points, fixture->pointCount);
}
