// The physics debug renderer.
#include "physics/CPhysicsDebugRender.h"

#include <cmath>

#include "physics/CPhysicsWorld.h"

// Draws Box2D's debug callbacks through the hooks in PhysicsDraw. A callback that draws first asks
// CanDraw, sets a colour where it has one, and divides the library's coordinates by the world's
// scale to get drawing units. The script's flags are turned into b2Draw's by a table, apart from
// the drawing.
PhysicsDrawHooks PhysicsDraw;

// Script flag -> the library's.
static const struct {
    uint32_t script, library;
} FLAG_TABLE[] = {
    {PHY_DEBUG_RENDER_SHAPES, b2Draw::e_shapeBit},
    {PHY_DEBUG_RENDER_JOINTS, b2Draw::e_jointBit},
    {PHY_DEBUG_RENDER_COMS, b2Draw::e_centerOfMassBit},
    {PHY_DEBUG_RENDER_AABB, b2Draw::e_aabbBit},
    {PHY_DEBUG_RENDER_COLLISION_PAIRS, b2Draw::e_pairBit},
};

uint32_t PhysicsDebugRender_LibraryFlags(uint32_t scriptFlags)
{
    uint32_t flags = 0;
    for (const auto& row : FLAG_TABLE) {
        // Rows combine, and a script bit without a row is dropped.
        if (scriptFlags & row.script) flags |= row.library;
    }
    return flags;
}

// Stands for the whole table: triangle, ellipse and makeColour are called without a test of their
// own, so they must be installed along with these two.
static bool CanDraw() { return PhysicsDraw.setColour && PhysicsDraw.line; }

// × 256, not × 255: a component of exactly 1 wraps to 0.
static int ColourByte(float component) { return (int)(component * 256.0f) & 0xFF; }

static void SetColour(const b2Color& colour)
{
    PhysicsDraw.setColour(PhysicsDraw.makeColour(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b)));
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    if (!CanDraw() || count < 1) return;
    SetColour(colour);
    float s = world->scale;
    for (int i = 0; i < count; i++) {
        const b2Vec2& a = vertices[i];
        // The last vertex joins back to the first: four vertices give 0-1, 1-2, 2-3, 3-0.
        const b2Vec2& b = vertices[i + 1 < count ? i + 1 : 0];
        PhysicsDraw.line(a.x / s, a.y / s, b.x / s, b.y / s);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    if (!CanDraw() || count < 3) return;
    SetColour(colour);
    float s = world->scale;
    // A fan around vertex 0, which fills convex shapes: five vertices give 0-1-2, 0-2-3, 0-3-4.
    for (int i = 1; i + 1 < count; i++) {
        PhysicsDraw.triangle(false, vertices[0].x / s, vertices[0].y / s, vertices[i].x / s, vertices[i].y / s,
                             vertices[i + 1].x / s, vertices[i + 1].y / s);
    }
}

// The hook takes the corners of the bounding box: centre (10, 20), radius 5 and scale 0.1 give
// (50, 150) to (150, 250).
static void Ellipse(const CPhysicsWorld* world, bool outline, const b2Vec2& centre, float radius)
{
    float s = world->scale;
    PhysicsDraw.ellipse(outline, (centre.x - radius) / s, (centre.y - radius) / s, (centre.x + radius) / s,
                        (centre.y + radius) / s);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    if (!CanDraw()) return;
    SetColour(colour);
    Ellipse(world, true, centre, radius);
}

// The unnamed parameter is the circle's axis, so its rotation is not shown.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour)
{
    if (!CanDraw()) return;
    SetColour(colour);
    Ellipse(world, false, centre, radius);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    if (!CanDraw()) return;
    SetColour(colour);
    float s = world->scale;
    PhysicsDraw.line(p1.x / s, p1.y / s, p2.x / s, p2.y / s);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform)
{
    if (!CanDraw()) return;
    // In the library's units, so the drawn length follows the scale: at 0.1 each axis is 4 units
    // long.
    const float axisLength = 0.4f;
    float s = world->scale;
    const b2Vec2& p = transform.p;
    b2Vec2 x = p + axisLength * transform.q.GetXAxis();
    b2Vec2 y = p + axisLength * transform.q.GetYAxis();
    PhysicsDraw.setColour(0x0000FF);
    PhysicsDraw.line(p.x / s, p.y / s, x.x / s, x.y / s);
    PhysicsDraw.setColour(0xFF0000);
    PhysicsDraw.line(p.x / s, p.y / s, y.x / s, y.y / s);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count)
{
    if (!CanDraw()) return;
    for (int i = 0; i < count; i++) {
        // Without a colour array the particles take whatever colour was set last.
        if (colours) PhysicsDraw.setColour(colours[i]);
        Ellipse(world, true, centres[i], radius);
    }
}
