// The adapter over the physics library.
#include "physics/PhysicsLibrary.h"

#include <cmath>

#include "core/MemoryManager.h"
#include "physics/PhysicsAssert.h"

// Stands between the physics layer and Box2D. A request is tested through Physics_Check for the
// conditions the library asserts and only then passed on; a refused one returns false or null and
// leaves the body, fixture or joint as it was. Where a condition rests on a derived value, such as
// a polygon's hull or a body's total mass, that value is computed here first. Collision bits are
// kept in the fixture's user data, and one filter object without state serves the worlds created
// here.
static bool Finite(float value) { return std::isfinite(value); }
static bool Finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// ---- filter ----

static uintptr_t PackBits(uint32_t category, uint32_t mask) { return (uintptr_t)category | ((uintptr_t)mask << 32); }

// The category sits in the low 32 bits of the user data and the mask in the high 32, so category 1
// with mask 0xFFFF is stored as 0x0000FFFF00000001. This needs a 64-bit uintptr_t and leaves no
// room for other user data. The const_cast is there because GetUserData is not a const method;
// nothing is written.
uint32_t PhysicsLibrary_CategoryBits(const b2Fixture* fixture)
{
    return (uint32_t)(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t PhysicsLibrary_MaskBits(const b2Fixture* fixture)
{
    return (uint32_t)(const_cast<b2Fixture*>(fixture)->GetUserData().pointer >> 32);
}

// A shared non-zero group overrides the bits: positive collides, negative does not. Otherwise both
// sides must accept each other. Category 1 with mask 2 meets category 2 with mask 1, but if the
// second mask were 2 as well, 2 & 1 = 0 would keep them apart.
bool PhysicsLibrary_ShouldCollide(const b2Fixture* a, const b2Fixture* b)
{
    int16 groupA = a->GetFilterData().groupIndex;
    if (groupA == b->GetFilterData().groupIndex && groupA != 0) return groupA > 0;
    return (PhysicsLibrary_MaskBits(a) & PhysicsLibrary_CategoryBits(b)) != 0 &&
           (PhysicsLibrary_MaskBits(b) & PhysicsLibrary_CategoryBits(a)) != 0;
}

bool PhysicsLibrary_ParticleShouldCollide(const b2Fixture* fixture) { return !fixture->IsSensor(); }

namespace {
// Replaces the library's default filter, whose category and mask fields hold only 16 bits, with
// the 32-bit values from the user data.
struct FilterBits : b2ContactFilter {
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return PhysicsLibrary_ShouldCollide(a, b); }
};
}  // namespace

// Worlds keep a pointer to this filter, so it has to outlive them; having no state, it can be
// shared.
static FilterBits g_filter;

void PhysicsLibrary_SetFilterBits(b2FixtureDef* def, uint32_t category, uint32_t mask)
{
    def->userData.pointer = PackBits(category, mask);
}

void PhysicsLibrary_SetFilterBits(b2Fixture* fixture, uint32_t category, uint32_t mask)
{
    uintptr_t bits = PackBits(category, mask);
    // Refiltering makes the library look at the fixture's contacts and overlaps again, so it is
    // skipped when the bits stay the same.
    if (fixture->GetUserData().pointer == bits) return;
    fixture->GetUserData().pointer = bits;
    fixture->Refilter();
}

// ---- world ----

b2World* PhysicsLibrary_CreateWorld(float gravityX, float gravityY)
{
    b2Vec2 gravity(gravityX, gravityY);
    // Creation has no failure result, so unusable gravity becomes zero here, whereas
    // PhysicsLibrary_SetGravity refuses it and keeps the old value.
    if (!Finite(gravity)) gravity.Set(0, 0);
    auto* world = new b2World(gravity);
    world->SetContactFilter(&g_filter);
    // Forces act on every sub-step of a frame; the world clears them after.
    world->SetAutoClearForces(false);
    return world;
}

void PhysicsLibrary_DestroyWorld(b2World* world) { delete world; }

bool PhysicsLibrary_SetGravity(b2World* world, float x, float y)
{
    if (!Physics_Check(Finite(b2Vec2(x, y)), L"gravity.IsValid()")) return false;
    world->SetGravity(b2Vec2(x, y));
    return true;
}

// ---- shapes ----

// What the library's polygon set-up computes: the points welded, their hull
// by gift wrapping, in the library's order. Returns the hull's corner count
// (0 when the walk does not close).
static int PolygonHull(const b2Vec2* points, int count, b2Vec2* hull)
{
    b2Vec2 ps[b2_maxPolygonVertices];
    int n = 0;
    // Points closer than half the library's slop count as one. The bound is squared to match the
    // squared distance, which avoids a square root.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 0; i < count; i++) {
        bool unique = true;
        for (int j = 0; j < n && unique; j++) unique = b2DistanceSquared(points[i], ps[j]) >= weld;
        if (unique) ps[n++] = points[i];
    }
    // One or two points left after welding cannot enclose an area; the small count makes the
    // caller's m >= 3 check fail.
    if (n < 3) return n;
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; i++) {
        // The walk starts at the rightmost point, and at the lowest y among equals, since that
        // point is certain to be a corner of the hull.
        if (ps[i].x > x0 || (ps[i].x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = ps[i].x;
        }
    }
    int corners[b2_maxPolygonVertices];
    int m = 0;
    int ih = i0;
    for (;;) {
        // By now each point has had its turn without a return to the start. Stopping here ends an
        // endless walk and keeps the index inside corners.
        if (m >= n) return 0;
        corners[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; j++) {
            // The current corner cannot be its own successor, so the next candidate replaces it.
            if (ie == ih) {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[corners[m]];
            b2Vec2 v = ps[j] - ps[corners[m]];
            float c = b2Cross(r, v);
            // A negative cross product puts point j outside the line to the present candidate, so
            // j takes over. For the unit square the walk starts at (1,0) and goes on to (1,1),
            // (0,1), (0,0).
            if (c < 0.0f) ie = j;
            // Of points on one line the farthest wins, so points in the middle of a straight side
            // are left out of the hull.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        m++;
        ih = ie;
        if (ie == i0) break;
    }
    for (int i = 0; i < m; i++) hull[i] = ps[corners[i]];
    return m;
}

// The area the library's centroid and mass computations find.
static float PolygonArea(const b2Vec2* vs, int count)
{
    float area = 0;
    b2Vec2 s = vs[0];
    for (int i = 0; i < count; i++) {
        b2Vec2 e1 = vs[i] - s;
        b2Vec2 e2 = (i + 1 < count ? vs[i + 1] : vs[0]) - s;
        // Adds signed triangles that fan out from the first corner. The unit square gives 0 + 0.5
        // + 0.5 + 0 = 1 in the hull's winding and -1 in the reverse one. Measuring from a corner
        // keeps rounding small for shapes far from the origin.
        area += 0.5f * b2Cross(e1, e2);
    }
    return area;
}

bool PhysicsLibrary_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int count)
{
    // This has to come first: PolygonHull copies the points into arrays of b2_maxPolygonVertices
    // entries.
    if (!Physics_Check(3 <= count && count <= b2_maxPolygonVertices, L"3 <= count && count <= b2_maxPolygonVertices"))
        return false;
    for (int i = 0; i < count; i++) {
        if (!Physics_Check(Finite(points[i]), L"vertices[i].IsValid()")) return false;
    }
    b2Vec2 hull[b2_maxPolygonVertices];
    // b2PolygonShape::Set builds its own hull and asserts on the result, so the same hull is
    // worked out beforehand. Its welding, starting point and tie rules must stay in step with the
    // library's, or these checks would judge a different polygon from the one Set makes.
    int m = PolygonHull(points, count, hull);
    if (!Physics_Check(m >= 3, L"m >= 3")) return false;
    for (int i = 0; i < m; i++) {
        b2Vec2 edge = hull[i + 1 < m ? i + 1 : 0] - hull[i];
        if (!Physics_Check(edge.LengthSquared() > b2_epsilon * b2_epsilon,
                           L"edge.LengthSquared() > b2_epsilon * b2_epsilon"))
            return false;
    }
    if (!Physics_Check(PolygonArea(hull, m) > b2_epsilon, L"area > b2_epsilon")) return false;
    // Set receives the original points, not the hull, because it welds and wraps them itself.
    shape->Set(points, count);
    return true;
}

// The chain set-up asserts that neighbouring points are farther apart than the slop, so the pair
// is tested with the same squared bound.
static bool ApartBySlop(const b2Vec2& a, const b2Vec2& b)
{
    return Physics_Check(b2DistanceSquared(a, b) > b2_linearSlop * b2_linearSlop,
                         L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
}

bool PhysicsLibrary_SetChain(b2ChainShape* shape, const b2Vec2* points, int count, bool loop)
{
    // CreateChain asserts that the chain is empty, so a shape prepared a second time has to be
    // cleared. If a check below fails, the shape stays empty.
    shape->Clear();
    // A loop drawn back to its first point closes by itself.
    if (loop && count > 3 && b2DistanceSquared(points[0], points[count - 1]) <= b2_linearSlop * b2_linearSlop) count--;
    // Counted after a repeated closing point has been dropped: a triangle given as four points
    // with the last equal to the first passes as three.
    if (!Physics_Check(count >= (loop ? 3 : 2), loop ? L"count >= 3" : L"count >= 2")) return false;
    for (int i = 0; i < count; i++) {
        if (!Physics_Check(Finite(points[i]), L"vertices[i].IsValid()")) return false;
    }
    for (int i = 1; i < count; i++) {
        if (!ApartBySlop(points[i - 1], points[i])) return false;
    }
    if (loop && !ApartBySlop(points[count - 1], points[0])) return false;
    // The library's chain edges collide on their right side only: the chain
    // runs through its points and back, so each edge is there in both
    // windings, each with its true neighbours except where the walk turns.
    int length = loop ? 2 * count + 1 : 2 * count - 1;
    // Three open points give 5 entries, p0 p1 p2 p1 p0; a loop of three gives 7, p0 p1 p2 p0 p2 p1
    // p0.
    auto* walk = (b2Vec2*)MEMORY_ALLOC(sizeof(b2Vec2) * (size_t)length);
    if (walk == nullptr) return false;
    int n = 0;
    for (int i = 0; i < count; i++) walk[n++] = points[i];
    if (loop) walk[n++] = points[0];
    for (int i = loop ? count - 1 : count - 2; i >= 0; i--) walk[n++] = points[i];
    // Before the first edge and after the last one comes the other winding.
    b2Vec2 ghost = loop ? points[count - 1] : points[1];
    shape->CreateChain(walk, length, ghost, ghost);
    // CreateChain copies the vertices, so the working array can go.
    MEMORY_FREE(walk);
    return true;
}

// Counts each edge once although the chain holds it in both windings: 5 entries give 2 edges, 7
// give 3. An empty chain gives -1 / 2, which is 0.
int PhysicsLibrary_ChainEdgeCount(const b2ChainShape* shape) { return (shape->m_count - 1) / 2; }

// ---- bodies and their mass ----

namespace {
// The mass the library's reset would compute, gathered one shape at a time.
struct MassSum {
    float mass = 0, inertia = 0;
    b2Vec2 centre{0, 0};
    bool sound = true;

    void Add(const b2Shape* shape, float density)
    {
        // A shape without density adds no mass. After a failed shape the rest are skipped too, so
        // one bad body is reported once.
        if (density == 0.0f || !sound) return;
        if (shape->GetType() == b2Shape::e_polygon) {
            auto* polygon = (const b2PolygonShape*)shape;
            // ComputeMass asserts this area for polygons, so it is tested before the call. The
            // count is tested first, as PolygonArea reads the first corner.
            sound = Physics_Check(polygon->m_count >= 3 &&
                                      PolygonArea(polygon->m_vertices, polygon->m_count) > b2_epsilon,
                                  L"area > b2_epsilon");
            if (!sound) return;
        }
        b2MassData data;
        shape->ComputeMass(&data, density);
        mass += data.mass;
        // The sum is weighted by mass and becomes the centre only when Check divides it by the
        // total. The inertia is summed about the body's origin.
        centre += data.mass * data.center;
        inertia += data.I;
    }

    bool Check(bool fixedRotation)
    {
        if (!sound) return false;
        if (mass > 0.0f) centre *= 1.0f / mass;
        if (inertia > 0.0f && !fixedRotation) {
            // Moves the inertia from the origin to the centre of mass, where the library requires
            // it to be positive. Mass 2 at centre (1,0) with inertia 3 leaves 3 - 2 * 1 = 1 and
            // passes; inertia 2 would leave 0 and fail. A body with fixed rotation has no such
            // requirement.
            return Physics_Check(inertia - mass * b2Dot(centre, centre) > 0.0f, L"m_I > 0.0f");
        }
        return true;
    }
};
}  // namespace

// Whether the body's mass stays computable: its fixtures as they are, except
// one whose density changes, plus one more shape.
static bool MassIsSound(const b2Body* body, b2BodyType type, bool fixedRotation, const b2Fixture* changed,
                        float changedDensity, const b2Shape* added, float addedDensity)
{
    // Only dynamic bodies get their mass from their fixtures, so the others have nothing to
    // compute.
    if (type != b2_dynamicBody) return true;
    MassSum sum;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        // The new density is used in place of the stored one, which lets a change be judged before
        // it is made.
        sum.Add(f->GetShape(), f == changed ? changedDensity : f->GetDensity());
    }
    if (added) sum.Add(added, addedDensity);
    return sum.Check(fixedRotation);
}

// The numbers of the definition are tested one by one, and the first failure ends the call, so an
// attempt reports at most one of them. Damping must also not be negative.
b2Body* PhysicsLibrary_CreateBody(b2World* world, const b2BodyDef* def)
{
    if (!Physics_Check(Finite(def->position), L"bd->position.IsValid()")) return nullptr;
    if (!Physics_Check(Finite(def->linearVelocity), L"bd->linearVelocity.IsValid()")) return nullptr;
    if (!Physics_Check(Finite(def->angle), L"b2IsValid(bd->angle)")) return nullptr;
    if (!Physics_Check(Finite(def->angularVelocity), L"b2IsValid(bd->angularVelocity)")) return nullptr;
    if (!Physics_Check(Finite(def->angularDamping) && def->angularDamping >= 0.0f,
                       L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f"))
        return nullptr;
    if (!Physics_Check(Finite(def->linearDamping) && def->linearDamping >= 0.0f,
                       L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f"))
        return nullptr;
    return world->CreateBody(def);
}

// Every length and point of the shape is a number.
static bool FiniteShape(const b2Shape* shape)
{
    if (!Finite(shape->m_radius)) return false;
    switch (shape->GetType()) {
    case b2Shape::e_circle:
        return Finite(((const b2CircleShape*)shape)->m_p);
    case b2Shape::e_edge: {
        auto* edge = (const b2EdgeShape*)shape;
        return Finite(edge->m_vertex1) && Finite(edge->m_vertex2);
    }
    case b2Shape::e_polygon: {
        auto* polygon = (const b2PolygonShape*)shape;
        for (int i = 0; i < polygon->m_count; i++) {
            if (!Finite(polygon->m_vertices[i])) return false;
        }
        // The centroid is computed from the corners and can overflow even when each corner is
        // finite.
        return Finite(polygon->m_centroid);
    }
    default:
        return true;  // chains are checked when they are made
    }
}

// The shape in def must not be null, since it is read here. Density and shape are tested before
// the mass, which is computed from them. The library clones the shape, so the caller still owns
// the one it passed.
b2Fixture* PhysicsLibrary_CreateFixture(b2Body* body, const b2FixtureDef* def)
{
    if (!Physics_Check(Finite(def->density) && def->density >= 0.0f, L"b2IsValid(density) && density >= 0.0f"))
        return nullptr;
    if (!Physics_Check(Finite(def->friction) && Finite(def->restitution),
                       L"b2IsValid(friction) && b2IsValid(restitution)"))
        return nullptr;
    if (!Physics_Check(FiniteShape(def->shape), L"shape->IsValid()")) return nullptr;
    if (!MassIsSound(body, body->GetType(), body->IsFixedRotation(), nullptr, 0, def->shape, def->density))
        return nullptr;
    return body->CreateFixture(def);
}

// Only answers the question; destroying is left to the caller. It matters because the library
// recomputes the body's mass when a fixture goes, and the remaining fixtures have to give a valid
// one.
bool PhysicsLibrary_CanDestroyFixture(const b2Fixture* fixture)
{
    const b2Body* body = fixture->GetBody();
    // As if the fixture weighed nothing: the mass of the fixtures left.
    return MassIsSound(body, body->GetType(), body->IsFixedRotation(), fixture, 0, nullptr, 0);
}

bool PhysicsLibrary_SetDensity(b2Fixture* fixture, float density)
{
    if (!Physics_Check(Finite(density) && density >= 0.0f, L"b2IsValid(density) && density >= 0.0f")) return false;
    b2Body* body = fixture->GetBody();
    // Checked with the new density before anything is stored, so a refusal leaves both the fixture
    // and the mass unchanged.
    if (!MassIsSound(body, body->GetType(), body->IsFixedRotation(), fixture, density, nullptr, 0)) return false;
    fixture->SetDensity(density);
    // Setting a fixture's density does not touch the body; without the reset it would keep its old
    // mass.
    body->ResetMassData();
    return true;
}

bool PhysicsLibrary_SetType(b2Body* body, b2BodyType type)
{
    // Judged by the type to come, not the present one, because SetType recomputes the mass under
    // the new type. A change to static or kinematic passes at once.
    if (!MassIsSound(body, type, body->IsFixedRotation(), nullptr, 0, nullptr, 0)) return false;
    body->SetType(type);
    return true;
}

bool PhysicsLibrary_SetFixedRotation(b2Body* body, bool flag)
{
    // Judged by the new flag: allowing rotation again brings back the need for a positive inertia,
    // while fixing it drops that need.
    if (!MassIsSound(body, body->GetType(), flag, nullptr, 0, nullptr, 0)) return false;
    body->SetFixedRotation(flag);
    return true;
}

bool PhysicsLibrary_SetMassData(b2Body* body, const b2MassData* data)
{
    if (!Physics_Check(Finite(data->mass) && Finite(data->center) && Finite(data->I), L"massData->IsValid()"))
        return false;
    // The library ignores mass data on bodies that are not dynamic, and does no inertia
    // calculation for zero inertia or fixed rotation.
    if (body->GetType() == b2_dynamicBody && data->I > 0.0f && !body->IsFixedRotation()) {
        // The library replaces a mass of zero or less with 1, so the check has to do the same.
        // Mass 0, inertia 2 and centre (1,0) give 2 - 1 * 1 = 1 and pass; centre (2,0) gives -2
        // and is refused.
        float mass = data->mass > 0.0f ? data->mass : 1.0f;
        if (!Physics_Check(data->I - mass * b2Dot(data->center, data->center) > 0.0f, L"m_I > 0.0f")) return false;
    }
    body->SetMassData(data);
    return true;
}

// ---- body state, forces and materials ----

bool PhysicsLibrary_SetTransform(b2Body* body, const b2Vec2& position, float angle)
{
    // A position or angle that is not finite would spread into the body's fixtures and the
    // broad-phase boxes, so the body stays where it is.
    if (!Physics_Check(Finite(position) && Finite(angle), L"position.IsValid() && b2IsValid(angle)")) return false;
    body->SetTransform(position, angle);
    return true;
}

// Only tests the value; setting the velocity is up to the caller.
bool PhysicsLibrary_ValidVelocity(const b2Vec2& velocity)
{
    return Physics_Check(Finite(velocity), L"v.IsValid()");
}

bool PhysicsLibrary_SetAngularVelocity(b2Body* body, float velocity)
{
    if (!Physics_Check(Finite(velocity), L"b2IsValid(w)")) return false;
    body->SetAngularVelocity(velocity);
    return true;
}

bool PhysicsLibrary_SetLinearDamping(b2Body* body, float damping)
{
    // Negative damping would speed a body up instead of slowing it, so it is refused and the old
    // value stays.
    if (!Physics_Check(Finite(damping) && damping >= 0.0f, L"b2IsValid(linearDamping) && linearDamping >= 0.0f"))
        return false;
    body->SetLinearDamping(damping);
    return true;
}

bool PhysicsLibrary_SetAngularDamping(b2Body* body, float damping)
{
    if (!Physics_Check(Finite(damping) && damping >= 0.0f, L"b2IsValid(angularDamping) && angularDamping >= 0.0f"))
        return false;
    body->SetAngularDamping(damping);
    return true;
}

bool PhysicsLibrary_ApplyForce(b2Body* body, const b2Vec2& force, const b2Vec2& point)
{
    if (!Physics_Check(Finite(force) && Finite(point), L"force.IsValid() && point.IsValid()")) return false;
    // The last argument wakes a sleeping body, which would otherwise ignore the force. The force
    // stays on the body until the world's forces are cleared, as automatic clearing is off.
    body->ApplyForce(force, point, true);
    return true;
}

bool PhysicsLibrary_ApplyImpulse(b2Body* body, const b2Vec2& impulse, const b2Vec2& point)
{
    if (!Physics_Check(Finite(impulse) && Finite(point), L"impulse.IsValid() && point.IsValid()")) return false;
    // Unlike a force, an impulse changes the velocity at once and does not wait for a step. A
    // point away from the centre of mass also changes the spin.
    body->ApplyLinearImpulse(impulse, point, true);
    return true;
}

bool PhysicsLibrary_ApplyTorque(b2Body* body, float torque)
{
    if (!Physics_Check(Finite(torque), L"b2IsValid(torque)")) return false;
    // Like a force, the torque builds up until forces are cleared, and it wakes the body.
    body->ApplyTorque(torque, true);
    return true;
}

bool PhysicsLibrary_ApplyAngularImpulse(b2Body* body, float impulse)
{
    if (!Physics_Check(Finite(impulse), L"b2IsValid(impulse)")) return false;
    body->ApplyAngularImpulse(impulse, true);
    return true;
}

bool PhysicsLibrary_SetFriction(b2Fixture* fixture, float friction)
{
    if (!Physics_Check(Finite(friction), L"b2IsValid(friction)")) return false;
    // Existing contacts keep the friction they mixed from both fixtures when they began; the new
    // value counts for later ones.
    fixture->SetFriction(friction);
    return true;
}

bool PhysicsLibrary_SetRestitution(b2Fixture* fixture, float restitution)
{
    if (!Physics_Check(Finite(restitution), L"b2IsValid(restitution)")) return false;
    fixture->SetRestitution(restitution);
    return true;
}

// ---- joints ----

static bool CouplesDynamicBody(const b2Joint* joint)
{
    // A gear can only link revolute and prismatic joints, and the library takes the second body of
    // each as the one the gear turns, so that body has to be dynamic.
    b2JointType type = joint->GetType();
    if (type != e_revoluteJoint && type != e_prismaticJoint) return false;
    return const_cast<b2Joint*>(joint)->GetBodyB()->GetType() == b2_dynamicBody;
}

// Every number of the definition is finite.
static bool FiniteJointDef(const b2JointDef* def)
{
    // The type tag decides which definition the pointer is cast to, so it must match the real
    // type. Gear joints fall to the default and have their ratio tested in
    // PhysicsLibrary_CreateJoint.
    switch (def->type) {
    case e_distanceJoint: {
        auto* d = (const b2DistanceJointDef*)def;
        return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->length) && Finite(d->minLength) &&
               Finite(d->maxLength) && Finite(d->stiffness) && Finite(d->damping);
    }
    case e_revoluteJoint: {
        auto* d = (const b2RevoluteJointDef*)def;
        return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->referenceAngle) &&
               Finite(d->lowerAngle) && Finite(d->upperAngle) && Finite(d->maxMotorTorque) && Finite(d->motorSpeed);
    }
    case e_prismaticJoint: {
        auto* d = (const b2PrismaticJointDef*)def;
        return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->localAxisA) &&
               Finite(d->referenceAngle) && Finite(d->lowerTranslation) && Finite(d->upperTranslation) &&
               Finite(d->maxMotorForce) && Finite(d->motorSpeed);
    }
    case e_pulleyJoint: {
        auto* d = (const b2PulleyJointDef*)def;
        return Finite(d->groundAnchorA) && Finite(d->groundAnchorB) && Finite(d->localAnchorA) &&
               Finite(d->localAnchorB) && Finite(d->lengthA) && Finite(d->lengthB) && Finite(d->ratio);
    }
    case e_wheelJoint: {
        auto* d = (const b2WheelJointDef*)def;
        return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->localAxisA) &&
               Finite(d->lowerTranslation) && Finite(d->upperTranslation) && Finite(d->maxMotorTorque) &&
               Finite(d->motorSpeed) && Finite(d->stiffness) && Finite(d->damping);
    }
    case e_weldJoint: {
        auto* d = (const b2WeldJointDef*)def;
        return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->referenceAngle) &&
               Finite(d->stiffness) && Finite(d->damping);
    }
    case e_frictionJoint: {
        auto* d = (const b2FrictionJointDef*)def;
        return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->maxForce) && Finite(d->maxTorque);
    }
    default:
        return true;
    }
}

b2Joint* PhysicsLibrary_CreateJoint(b2World* world, const b2JointDef* def)
{
    // The world is locked while it steps, including during its contact callbacks, and joints
    // cannot be added then.
    if (!Physics_Check(!world->IsLocked(), L"IsLocked() == false")) return nullptr;
    if (!Physics_Check(FiniteJointDef(def), L"def->IsValid()")) return nullptr;
    // This also refuses a definition in which both bodies are still null.
    if (!Physics_Check(def->bodyA != def->bodyB, L"def->bodyA != def->bodyB")) return nullptr;
    switch (def->type) {
    case e_prismaticJoint: {
        auto* prismatic = (const b2PrismaticJointDef*)def;
        if (!Physics_Check(prismatic->lowerTranslation <= prismatic->upperTranslation,
                           L"m_lowerTranslation <= m_upperTranslation"))
            return nullptr;
        break;
    }
    case e_pulleyJoint:
        // The pulley divides by its ratio, so zero and values next to it are refused.
        if (!Physics_Check(((const b2PulleyJointDef*)def)->ratio > b2_epsilon, L"ratio > b2_epsilon")) return nullptr;
        break;
    case e_gearJoint: {
        auto* gear = (const b2GearJointDef*)def;
        // The null tests come first because CouplesDynamicBody reads through the joint.
        if (!Physics_Check(gear->joint1 && gear->joint2 && CouplesDynamicBody(gear->joint1) &&
                               CouplesDynamicBody(gear->joint2),
                           L"m_bodyA->m_type == b2_dynamicBody && m_bodyB->m_type == b2_dynamicBody"))
            return nullptr;
        if (!Physics_Check(Finite(gear->ratio), L"b2IsValid(ratio)")) return nullptr;
        break;
    }
    default:
        break;
    }
    return world->CreateJoint(def);
}

// On success the joint is freed and the caller's pointer is dead. On false, in a locked world, the
// joint still exists and the pointer must be kept.
bool PhysicsLibrary_DestroyJoint(b2World* world, b2Joint* joint)
{
    if (!Physics_Check(!world->IsLocked(), L"IsLocked() == false")) return false;
    world->DestroyJoint(joint);
    return true;
}

bool PhysicsLibrary_SetJointLimits(b2Joint* joint, float lower, float upper)
{
    // The comparison is false for NaN, so NaN is refused along with reversed limits. Equal limits
    // pass and hold the joint at one value.
    if (!Physics_Check(lower <= upper, L"lower <= upper")) return false;
    switch (joint->GetType()) {
    // Limits are radians for a revolute joint and distances for the prismatic and wheel joints
    // below.
    case e_revoluteJoint:
        ((b2RevoluteJoint*)joint)->SetLimits(lower, upper);
        return true;
    case e_prismaticJoint:
        ((b2PrismaticJoint*)joint)->SetLimits(lower, upper);
        return true;
    case e_wheelJoint:
        ((b2WheelJoint*)joint)->SetLimits(lower, upper);
        return true;
    // Other joint types have no limits to set here; the false result comes without a report to the
    // hook.
    default:
        return false;
    }
}

bool PhysicsLibrary_SetFrictionMaxForce(b2FrictionJoint* joint, float force)
{
    // Zero is allowed and turns off the joint's resistance to sliding.
    if (!Physics_Check(Finite(force) && force >= 0.0f, L"b2IsValid(force) && force >= 0.0f")) return false;
    joint->SetMaxForce(force);
    return true;
}

bool PhysicsLibrary_SetFrictionMaxTorque(b2FrictionJoint* joint, float torque)
{
    // Here zero lets the bodies turn freely against each other.
    if (!Physics_Check(Finite(torque) && torque >= 0.0f, L"b2IsValid(torque) && torque >= 0.0f")) return false;
    joint->SetMaxTorque(torque);
    return true;
}
