// The physics debug renderer.
#include "draw/CPhysicsDebugRender.h"

#include <cmath>

#include "gfx/Graphics_Draw.h"
#include "physics/CPhysicsJoint.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/Function_Physics.h"
#include "world/CInstance.h"

// Script flag -> the library's.
static const struct {
    // Each row pairs one script bit with one library bit. The two numberings differ, so script
    // flags can't be passed straight through: 4 means centres of mass to a script but bounding
    // boxes to Box2D.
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
        // Script bits without a row add nothing, so 1 + 4 + 16 yields just the shape and
        // centre-of-mass bits.
        if (scriptFlags & row.script) flags |= row.library;
    }
    return flags;
}

// × 256, not × 255: a component of exactly 1 wraps to 0.
static int ColourByte(float component) { return (int)(component * 256.0f) & 0xFF; }

static void SetColour(const b2Color& colour)
{
    // Components of 0.5, 0.25 and 0 become bytes 128, 64 and 0.
    GR_SetColour(GR_MakeColour(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b)));
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    if (count < 1) return;
    SetColour(colour);
    // The scale is metres per pixel, so dividing turns metres into pixels: at 0.1, a point at 2 m
    // lands on pixel 20.
    float s = world->scale;
    for (int i = 0; i < count; i++) {
        const b2Vec2& a = vertices[i];
        // The last vertex wraps round to the first to close the outline; four vertices give 0-1,
        // 1-2, 2-3 and 3-0.
        const b2Vec2& b = vertices[i + 1 < count ? i + 1 : 0];
        GR_Draw_Line(a.x / s, a.y / s, b.x / s, b.y / s);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    if (count < 3) return;
    SetColour(colour);
    float s = world->scale;
    // Box2D polygons are convex, so a fan from vertex 0 covers them exactly; a four-sided one
    // becomes triangles 0-1-2 and 0-2-3.
    for (int i = 1; i + 1 < count; i++) {
        GR_Draw_Triangle(false, vertices[0].x / s, vertices[0].y / s, vertices[i].x / s, vertices[i].y / s,
                             vertices[i + 1].x / s, vertices[i + 1].y / s);
    }
}

static void Ellipse(const CPhysicsWorld* world, bool outline, const b2Vec2& centre, float radius)
{
    float s = world->scale;
    // The ellipse is given by its bounding box, hence centre minus and plus radius, each converted
    // to pixels.
    GR_Draw_Ellipse(outline, (centre.x - radius) / s, (centre.y - radius) / s, (centre.x + radius) / s,
                        (centre.y + radius) / s);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    SetColour(colour);
    Ellipse(world, true, centre, radius);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour)
{
    SetColour(colour);
    Ellipse(world, false, centre, radius);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    SetColour(colour);
    float s = world->scale;
    GR_Draw_Line(p1.x / s, p1.y / s, p2.x / s, p2.y / s);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform)
{
    const float axisLength = 0.4f;
    float s = world->scale;
    const b2Vec2& p = transform.p;
    // The axes are unit vectors turned with the body, so each line is 0.4 m long; at scale 0.1
    // that is 4 pixels.
    b2Vec2 x = p + axisLength * transform.q.GetXAxis();
    b2Vec2 y = p + axisLength * transform.q.GetYAxis();
    // Red is the low byte of a runner colour, so 0x0000FF is red and 0xFF0000 below is blue.
    GR_SetColour(0x0000FF);
    GR_Draw_Line(p.x / s, p.y / s, x.x / s, x.y / s);
    GR_SetColour(0xFF0000);
    GR_Draw_Line(p.x / s, p.y / s, y.x / s, y.y / s);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count)
{
    for (int i = 0; i < count; i++) {
        if (colours) GR_SetColour(colours[i]);
        Ellipse(world, true, centres[i], radius);
    }
}

// ---- bodies ----

static void DrawFixtures(const b2Body* body, float pixelsPerMetre)
{
    // Here lengths are multiplied, unlike in the renderer class, which divides by the scale; the
    // caller passes the reciprocal.
    float k = pixelsPerMetre;
    b2Vec2 position = body->GetPosition();
    // Polygon vertices are stored relative to the body, so its sine and cosine are taken once and
    // reused for all fixtures.
    float c = std::cos(body->GetAngle()), s = std::sin(body->GetAngle());
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            float r = shape->m_radius;
            GR_Draw_Ellipse(true, (position.x - r) * k, (position.y - r) * k, (position.x + r) * k,
                                (position.y + r) * k);
            continue;
        }
        if (shape->GetType() != b2Shape::e_polygon) continue;
        auto* polygon = (const b2PolygonShape*)shape;
        for (int i = 0; i < polygon->m_count; i++) {
            const b2Vec2& a = polygon->m_vertices[i];
            const b2Vec2& b = polygon->m_vertices[i + 1 < polygon->m_count ? i + 1 : 0];
            // Rotate, then move, then scale. With the body at (1, 2) turned 90 degrees and k = 10,
            // vertex (3, 0) becomes (1, 5) in metres and (10, 50) in pixels.
            GR_Draw_Line((position.x + c * a.x - s * a.y) * k, (position.y + s * a.x + c * a.y) * k,
                             (position.x + c * b.x - s * b.y) * k, (position.y + s * b.x + c * b.y) * k);
        }
    }
}

static void Line(const b2Vec2& a, const b2Vec2& b, float k) { GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k); }

static void DrawJoints(const b2Body* body, float pixelsPerMetre)
{
    float k = pixelsPerMetre;
    // Box2D lists a joint on both bodies it connects, so drawing both objects draws their shared
    // joint twice.
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        // A rope is the library's distance joint, but not drawn as one.
        const CPhysicsJoint* wrapper = CPhysicsJoint::FindByLibraryJoint(joint);
        // This has to come before the switch, where a rope would match the distance case. A joint
        // with no wrapper is still drawn.
        if (wrapper && wrapper->kind == PHYSICS_JOINT_ROPE) continue;
        b2Vec2 anchorA = joint->GetAnchorA();
        switch (joint->GetType()) {
        case e_revoluteJoint: {
            float x = anchorA.x * k, y = anchorA.y * k;
            // The arms reach 2 pixels each way after scaling, so the cross keeps its size whatever
            // the scale.
            GR_Draw_Line(x - 2, y - 2, x + 2, y + 2);
            GR_Draw_Line(x - 2, y + 2, x + 2, y - 2);
            break;
        }
        case e_prismaticJoint:
            // The line ends at the body being drawn, so the same joint looks different from its
            // other body.
            Line(anchorA, body->GetPosition(), k);
            break;
        case e_distanceJoint:
            Line(anchorA, joint->GetAnchorB(), k);
            break;
        case e_pulleyJoint: {
            auto* pulley = (b2PulleyJoint*)joint;
            // Only this body's side of the rope is drawn, from its anchor to its ground anchor;
            // the line between the ground anchors is drawn from either body.
            if (joint->GetBodyA() == body) Line(anchorA, pulley->GetGroundAnchorA(), k);
            else Line(joint->GetAnchorB(), pulley->GetGroundAnchorB(), k);
            Line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB(), k);
            break;
        }
        default:
            break;
        }
    }
}

void PhysicsDebugRender_DrawObject(const CPhysicsObject* object, float pixelsPerMetre)
{
    if (object->body == nullptr) return;
    DrawFixtures(object->body, pixelsPerMetre);
    DrawJoints(object->body, pixelsPerMetre);
}

// ---- the world ----

void PhysicsDebugRender_DrawWorld(CPhysicsWorld* world, uint32_t scriptFlags)
{
    CPhysicsDebugRender render(world);
    render.SetFlags(PhysicsDebugRender_LibraryFlags(scriptFlags));
    world->world->SetDebugDraw(&render);
    world->world->DebugDraw();
    // The renderer lives on this function's stack, so the library must let go of it before
    // returning or it would keep a dangling pointer.
    world->world->SetDebugDraw(nullptr);
}

// ---- built-ins ----

BUILTIN(F_PhysicsWorldDrawDebug)
{
    // Without a world nothing is drawn and the flags argument is not read.
    if (CPhysicsWorld* world = Physics_WorldOrReport()) PhysicsDebugRender_DrawWorld(world, TNGetUint32(args, 0));
}

BUILTIN(F_PhysicsDrawDebug)
{
    CPhysicsWorld* world = Physics_WorldOrReport();
    if (world == nullptr) return;
    // An instance without a physics object draws nothing. The reciprocal turns metres per pixel
    // into pixels per metre: 0.1 becomes 10.
    if (self && self->physicsObject) PhysicsDebugRender_DrawObject(self->physicsObject, 1.0f / world->scale);
}
