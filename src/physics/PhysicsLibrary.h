// The adapter over the physics library (Box2D 2.4.1). Two things set it
// apart from calling the library directly:
// - Collision filters carry 32-bit category and mask bits. The library's own
//   filter words are 16 bits wide, so the 32-bit words live in the fixture's
//   user-data word (category in the low half, mask in the high half) and the
//   world's contact filter applies the library's rule to them; the group
//   index stays in the library's filter.
// - The library aborts the process on a failed internal check. Every call
//   below that a script can reach with bad input checks that input first,
//   reports a failure through Physics_Check (PhysicsAssert.h) and then skips
//   the call, returning false or null.
// Lengths are metres, angles radians. Game thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

// A library world with the 32-bit contact filter installed.
b2World* PhysicsLibrary_CreateWorld(float gravityX, float gravityY);
void PhysicsLibrary_DestroyWorld(b2World* world);
// False (reported) unless both components are finite.
bool PhysicsLibrary_SetGravity(b2World* world, float x, float y);

// The 32-bit filter words of a definition or a fixture; setting a fixture's
// refilters its contacts.
void PhysicsLibrary_SetFilterBits(b2FixtureDef* def, uint32_t category, uint32_t mask);
void PhysicsLibrary_SetFilterBits(b2Fixture* fixture, uint32_t category, uint32_t mask);
uint32_t PhysicsLibrary_CategoryBits(const b2Fixture* fixture);
uint32_t PhysicsLibrary_MaskBits(const b2Fixture* fixture);
// The library's rule over the 32-bit words: a shared non-zero group decides
// by its sign, else each mask must take the other's category.
bool PhysicsLibrary_ShouldCollide(const b2Fixture* a, const b2Fixture* b);
// Whether soft-body particles touch the fixture: the rule the filter keeps
// for particles, which have no filter bits of their own: every fixture that
// is not a sensor.
bool PhysicsLibrary_ParticleShouldCollide(const b2Fixture* fixture);

// A convex polygon from 3 to 8 points (the library takes their hull); false
// when the points are not finite, too many or too few, or the hull is
// degenerate (fewer than 3 distinct corners, an edge of no length, no area).
bool PhysicsLibrary_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int count);
// A chain or loop built afresh on the shape (a chain shape is built once per
// shape in the library, so the shape is cleared first); false for fewer than
// 2 points (3 for a loop) or two neighbouring points closer than the
// library's linear slop, the last and first of a loop included. A loop's
// last point on its first is dropped. The chain collides on both sides: its
// children are the edges first to last, then the same edges back.
bool PhysicsLibrary_SetChain(b2ChainShape* shape, const b2Vec2* points, int count, bool loop);
// The edges of one winding of a chain made above: the children below it.
int PhysicsLibrary_ChainEdgeCount(const b2ChainShape* shape);

// Null when a value is not finite or a damping is negative.
b2Body* PhysicsLibrary_CreateBody(b2World* world, const b2BodyDef* def);
// Null when the density, friction, restitution or a length or point of the
// shape is not finite, the density is negative, or when the body's mass
// could not be computed with the new fixture (a dynamic body and a polygon
// of no area with density, or a rotational inertia that is not positive).
b2Fixture* PhysicsLibrary_CreateFixture(b2Body* body, const b2FixtureDef* def);
// Whether the body's mass stays sound as above without the fixture (checked
// before the library destroys it, which computes the mass again).
bool PhysicsLibrary_CanDestroyFixture(const b2Fixture* fixture);
// Each false when the change would leave the body's mass unsound as above.
bool PhysicsLibrary_SetDensity(b2Fixture* fixture, float density);  // and the mass again
bool PhysicsLibrary_SetType(b2Body* body, b2BodyType type);
bool PhysicsLibrary_SetFixedRotation(b2Body* body, bool flag);
bool PhysicsLibrary_SetMassData(b2Body* body, const b2MassData* data);

// Body state, forces and fixture materials: each false (nothing set) unless
// every value is finite (and a damping not negative). Forces and impulses
// wake the body.
bool PhysicsLibrary_SetTransform(b2Body* body, const b2Vec2& position, float angle);
bool PhysicsLibrary_ValidVelocity(const b2Vec2& velocity);  // checked only
bool PhysicsLibrary_SetAngularVelocity(b2Body* body, float velocity);
bool PhysicsLibrary_SetLinearDamping(b2Body* body, float damping);
bool PhysicsLibrary_SetAngularDamping(b2Body* body, float damping);
bool PhysicsLibrary_ApplyForce(b2Body* body, const b2Vec2& force, const b2Vec2& point);
bool PhysicsLibrary_ApplyImpulse(b2Body* body, const b2Vec2& impulse, const b2Vec2& point);
bool PhysicsLibrary_ApplyTorque(b2Body* body, float torque);
bool PhysicsLibrary_ApplyAngularImpulse(b2Body* body, float impulse);
bool PhysicsLibrary_SetFriction(b2Fixture* fixture, float friction);
bool PhysicsLibrary_SetRestitution(b2Fixture* fixture, float restitution);

// Joints. Null when the world is stepping, when a number of the definition
// is not finite, when both bodies are one, or when
// the definition breaks one of the library's checks: a prismatic joint's
// lower translation above its upper one, a pulley ratio not above the
// library's epsilon, a gear joint whose joints are not revolute or prismatic
// or whose driven bodies (each joint's body B) are not dynamic.
b2Joint* PhysicsLibrary_CreateJoint(b2World* world, const b2JointDef* def);
// False while the world is stepping.
bool PhysicsLibrary_DestroyJoint(b2World* world, b2Joint* joint);
// False (nothing set) unless lower <= upper: revolute, prismatic and wheel.
bool PhysicsLibrary_SetJointLimits(b2Joint* joint, float lower, float upper);
// False (nothing set) unless the value is finite and not negative.
bool PhysicsLibrary_SetFrictionMaxForce(b2FrictionJoint* joint, float force);
bool PhysicsLibrary_SetFrictionMaxTorque(b2FrictionJoint* joint, float torque);
