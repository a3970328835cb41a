// The soft-body particles of a physics world: a particle layer of our own
// beside the physics library, which has none. Particles are points with a
// radius that push each other apart (a pressure on the overlap of
// neighbours within one diameter), damp their approach, and collide with
// the world's fixtures; flags make some of them walls, springs, elastic,
// viscous, powder or tensile.
//
// Particles live in parallel arrays indexed by particle number. A group's
// particles are one contiguous range [first, last); joining two groups moves
// the second's particles behind the first's. Destroying a particle only
// marks it: the marked particles are removed (and the numbers after them
// close up) at the start of the next step, so numbers a script holds stay
// valid until then. A group whose particles are all gone is freed there
// too, after the owner is told. Neighbours come from a uniform grid of
// cells one diameter wide, hashed into buckets, so a step is linear in the
// particle count; the contacts one particle finds are capped, and so is the
// particle count. Lengths in metres, time in seconds. Game thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

// Particle flag bits; a flags word is kept as the script gives it.
const uint32_t PARTICLE_WALL = 1u << 2;
const uint32_t PARTICLE_SPRING = 1u << 3;
const uint32_t PARTICLE_ELASTIC = 1u << 4;
const uint32_t PARTICLE_VISCOUS = 1u << 5;
const uint32_t PARTICLE_POWDER = 1u << 6;
const uint32_t PARTICLE_TENSILE = 1u << 7;

// The most particles a system holds, whatever its maximum says.
const int32_t PARTICLE_COUNT_CAP = 1 << 18;
// Group particles sit on a lattice of this many diameters.
const float PARTICLE_STRIDE = 0.75f;

struct PhysicsParticleColour {
    uint8_t r, g, b, a;
};

struct PhysicsParticleDef {
    uint32_t flags = 0;
    b2Vec2 position = b2Vec2(0, 0);
    b2Vec2 velocity = b2Vec2(0, 0);
    PhysicsParticleColour colour = {0, 0, 0, 0};
    int64_t userData = 0;
};

struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position = b2Vec2(0, 0);
    float angle = 0;
    b2Vec2 linearVelocity = b2Vec2(0, 0);
    float angularVelocity = 0;
    PhysicsParticleColour colour = {0, 0, 0, 0};
    float strength = 1;
    const b2Shape* shape = nullptr;  // in the group's frame; null makes an empty group
    bool destroyAutomatically = true;
    int64_t userData = 0;
};

struct PhysicsParticleGroup {
    int32_t first, last;  // particle range
    uint32_t groupFlags;
    float strength;
    b2Vec2 position;  // the frame the group was made in
    float angle;
    bool destroyAutomatically;
    int64_t userData;
    int32_t slot = -1;  // in the world's group table, -1 none
    PhysicsParticleGroup* next;
};

// A pair kept at its length by spring particles, and a pair of neighbours
// found in a step with its weight (1 touching centres, 0 one diameter
// apart) and the unit vector from a to b.
struct PhysicsParticleSpring {
    int32_t a, b;
    float length, strength;
};
struct PhysicsParticleContact {
    int32_t a, b;
    float weight;
    b2Vec2 normal;
    uint32_t flags;  // both particles' flags
};

struct PhysicsParticleSystem {
    float radius = 1.0f;
    float density = 1.0f;
    float gravityScale = 1.0f;
    float damping = 1.0f;  // share of an approaching speed taken away per contact
    int32_t maxCount = 0;  // 0: only the cap

    int32_t count = 0;
    int32_t capacity = 0;
    uint32_t* flags = nullptr;
    b2Vec2* position = nullptr;
    b2Vec2* velocity = nullptr;
    PhysicsParticleColour* colour = nullptr;
    int64_t* userData = nullptr;
    PhysicsParticleGroup** group = nullptr;  // null for a particle of no group
    b2Vec2* restOffset = nullptr;            // elastic shape: place in the group's frame
    uint8_t* dead = nullptr;
    int32_t deadCount = 0;

    PhysicsParticleGroup* groups = nullptr;
    int32_t groupCount = 0;
    PhysicsParticleSpring* springs = nullptr;
    int32_t springCount = 0, springCapacity = 0;

    // Told before a group is freed by the step.
    void (*groupFreed)(void* context, PhysicsParticleGroup* group) = nullptr;
    void* context = nullptr;

    // Scratch of the step, kept between steps (grows only).
    struct Scratch;
    Scratch* scratch = nullptr;

    PhysicsParticleSystem() = default;
    ~PhysicsParticleSystem();
    PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
    PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

    // The particle's number, or -1 (full, or a value not finite).
    int32_t CreateParticle(const PhysicsParticleDef& def);
    // Marks the particle; false for a number out of range.
    bool DestroyParticle(int32_t index);
    // Marks every particle inside the shape placed by the transform; how many.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform);
    // Fills the shape with particles on the lattice (in the group's frame)
    // up to the count allowed; null when the shape or a value is refused
    // (reported through the physics checks).
    PhysicsParticleGroup* CreateParticleGroup(const PhysicsParticleGroupDef& def);
    // Moves b's particles behind a's and frees b.
    void JoinParticleGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
    void DestroyParticlesInGroup(PhysicsParticleGroup* group);
    bool Owns(const PhysicsParticleGroup* group) const;

    // Readers of a group: mass, rotational inertia about its centre of mass,
    // centre of mass, its mean velocity and its spin about the centre.
    float GroupMass(const PhysicsParticleGroup* group) const;
    float GroupInertia(const PhysicsParticleGroup* group) const;
    b2Vec2 GroupCentre(const PhysicsParticleGroup* group) const;
    b2Vec2 GroupLinearVelocity(const PhysicsParticleGroup* group) const;
    float GroupAngularVelocity(const PhysicsParticleGroup* group) const;

    float ParticleMass() const;
    // Each refused (reported through the physics checks) when not finite or
    // out of range: radius and density above 0, damping 0 or more, a maximum
    // of 0 or more and not below the count.
    bool SetRadius(float value);
    bool SetDensity(float value);
    bool SetGravityScale(float value);
    bool SetDamping(float value);
    bool SetMaxCount(int32_t value);

    // One step of dt seconds in the world: the marked particles go, then
    // gravity, the neighbour forces, the flags' behaviours, the move and the
    // collisions with the world's fixtures (which get the particles' push).
    // The neighbour forces are impulses of a step of the nominal length (the
    // world's usual step; 0: dt), of which a short last sub-step of a frame
    // gets its share. Not while the library world steps.
    void Step(b2World* world, float dt, float nominal = 0);

private:
    bool Reserve(int32_t wanted);
    int32_t Limit() const;
    void RemoveDead();
    // Puts particle old at newIndex[old] (-1 drops it) for every particle,
    // then mends groups and springs.
    void Reorder(const int32_t* newIndex, int32_t newCount);
    void AddSprings(int32_t first, int32_t last, int32_t splitAt);
    void SolveElastic(float unit, float fraction);
    void SolveSprings(float unit, float fraction);
    void CollideWithFixtures(b2World* world);
};
