// The physics world drawn for debugging with the runner's 2D drawing: the
// library calls the renderer back with shapes in metres, drawn in pixels
// (metres ÷ the world's scale). Library colours (0..1 floats) become runner
// colours with each byte trunc(component × 256) kept to its low 8 bits, set
// as the draw colour (which keeps the draw alpha and stays set afterwards).
// Holds the bodies of physics_world_draw_debug and physics_draw_debug.
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

struct CPhysicsObject;
struct CPhysicsWorld;

// Script flags of physics_world_draw_debug.
const uint32_t PHY_DEBUG_RENDER_SHAPES = 1;
const uint32_t PHY_DEBUG_RENDER_JOINTS = 2;
const uint32_t PHY_DEBUG_RENDER_COMS = 4;
const uint32_t PHY_DEBUG_RENDER_AABB = 8;
const uint32_t PHY_DEBUG_RENDER_OBB = 16;
const uint32_t PHY_DEBUG_RENDER_CORE_SHAPES = 32;
const uint32_t PHY_DEBUG_RENDER_COLLISION_PAIRS = 64;

// The library's draw flags for the script's (obb and core shapes have none).
uint32_t PhysicsDebugRender_LibraryFlags(uint32_t scriptFlags);

// The library world drawn with the script's flags, in pixels.
void PhysicsDebugRender_DrawWorld(CPhysicsWorld* world, uint32_t scriptFlags);

// The body drawn for debugging in the draw colour, lengths times
// pixelsPerMetre: its fixtures (polygons as closed outlines, circles as
// outlines round the body's position; edges and chains not drawn), then
// marks of its joints (a cross on a revolute anchor, lines for prismatic,
// distance and pulley joints). Nothing without a body.
void PhysicsDebugRender_DrawObject(const CPhysicsObject* object, float pixelsPerMetre);

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    // A fan of filled triangles from the first vertex; nothing below 3.
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    // Filled; the axis is not drawn.
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    // A red line along the x axis and a blue one along the y axis, 0.4 m
    // each.
    void DrawTransform(const b2Transform& transform) override;
    // Points are not drawn.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
    // An outline circle of the radius around each centre, in the particle's
    // colour (four bytes, red lowest) or, without colours, the draw colour.
    void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);

private:
    CPhysicsWorld* world;
};
