// The soft-body particle layer of a physics world.
//
// A step works on velocities, then moves. Each pair of particles closer
// than one diameter d has a weight w = 1 - distance / d. A particle's
// pressure grows with the sum of its weights past that of a particle at rest
// on the lattice, and each pair is pushed apart by the pressure of both
// ends; a pair that approaches loses part of its approach speed. Springs
// keep a pair's length, elastic groups are pulled back toward their shape
// (matched by the rotation that fits them best), viscous pairs share their
// velocities, powder pairs only repel when they overlap, tensile pairs pull
// together where a particle has few neighbours. No particle moves more than
// one diameter in a step. The moved particles are then kept one radius out
// of every fixture near them, losing their speed into it (and some of their
// sliding, by the fixture's friction), and a dynamic body gets the push.
#include "physics/PhysicsParticleSystem.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsLibrary.h"

// Behaviour strengths.
const float PRESSURE_STRENGTH = 0.05f;
// Halved where it is used, so in a full step at weight 1 both ends of a viscous pair take an
// eighth of their velocity difference and the difference shrinks by a quarter.
const float VISCOUS_STRENGTH = 0.25f;
// The part of a spring's length error that one full step closes when the spring's own strength is
// 1.
const float SPRING_STRENGTH = 0.25f;
const float ELASTIC_STRENGTH = 0.25f;
const float POWDER_STRENGTH = 0.5f;
const float TENSION_PRESSURE_STRENGTH = 0.2f;
const float TENSION_NORMAL_STRENGTH = 0.2f;
// The weight sum of a particle at rest among its lattice neighbours, and
// the most that counts toward its pressure.
const float REST_WEIGHT = 1.0f;
// With the strength above, no particle's pressure passes 0.05 * (5 - 1) = 0.2, however many
// neighbours crowd it.
const float MAX_WEIGHT = 5.0f;
// Contacts one particle looks for in a step; the rest of a heap wait.
const int32_t NEIGHBOUR_LIMIT = 24;
// Lattice points a group's shape may span.
const int64_t LATTICE_LIMIT = 4 * (int64_t)PARTICLE_COUNT_CAP;
// Cell numbers are held to this size so the cast to int32_t is defined, a neighbour's number (one
// more or less) does not overflow, and the span between two cells, at most 2,000,000,001, still
// fits 32 bits.
const float CELL_LIMIT = 1e9f;

// Work memory kept from step to step and only grown. The grid part is filled by BuildGrid from the
// positions of that moment: Step builds it before the particles move, and CollideWithFixtures
// still reads it after their new places are worked out.
struct PhysicsParticleSystem::Scratch {
    int32_t capacity = 0;  // particles the arrays below hold
    int32_t* cellX = nullptr;
    int32_t* cellY = nullptr;
    int32_t* order = nullptr;  // particle numbers by bucket, ascending in each
    uint64_t* orderCell = nullptr;  // their cells and positions, in the same order
    b2Vec2* orderPosition = nullptr;
    int32_t* slot = nullptr;   // each particle's place in order
    // A particle's number after a reorder, by its old number; -1 drops the particle.
    int32_t* newIndex = nullptr;
    float* weight = nullptr;
    float* pressure = nullptr;
    b2Vec2* accumulation = nullptr;
    b2Vec2* next = nullptr;
    // One 64-bit word for each particle, the space Permute works in.
    uint64_t* swap = nullptr;

    int32_t* bucketStart = nullptr;  // bucketCount + 1
    // The next free place in each bucket while BuildGrid fills them.
    int32_t* bucketFill = nullptr;
    int32_t bucketCount = 0;
    float inverseCell = 1;

    PhysicsParticleContact* contacts = nullptr;
    int32_t contactCount = 0, contactCapacity = 0;

    struct Child {
        b2Fixture* fixture;
        int32_t child;
    };
    Child* children = nullptr;
    int32_t childCount = 0, childCapacity = 0;
    int32_t* candidates = nullptr;  // capacity
};

template <typename T>
static bool GrowArray(T*& block, int32_t& capacity, int64_t wanted)
{
    // Sizes double from 64, so a block of 64 that must hold 65 becomes 128. The sum is done in 64
    // bits because doubling 2^30 would overflow an int32_t; that size is refused instead. The
    // capacity is raised only once the block has grown.
    if (wanted <= capacity) return true;
    int64_t size = capacity < 64 ? 64 : capacity;
    while (size < wanted) size *= 2;
    if (size > INT32_MAX) return false;
    if (!MEMORY_GROW(block, (size_t)size)) return false;
    capacity = (int32_t)size;
    return true;
}

static bool Finite(float v) { return std::isfinite(v); }
static bool Finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Walls still count as neighbours and push others; they only take no velocity and no move
// themselves.
static bool Movable(uint32_t flags) { return (flags & PARTICLE_WALL) == 0; }

// ---- life ----

PhysicsParticleSystem::~PhysicsParticleSystem()
{
    MEMORY_FREE(flags);
    MEMORY_FREE(position);
    MEMORY_FREE(velocity);
    MEMORY_FREE(colour);
    MEMORY_FREE(userData);
    MEMORY_FREE(group);
    MEMORY_FREE(restOffset);
    MEMORY_FREE(dead);
    MEMORY_FREE(springs);
    // The groupFreed callback is not called for groups deleted here, nor for the one
    // JoinParticleGroups deletes; Step calls it for the groups it drops.
    while (groups) {
        PhysicsParticleGroup* next = groups->next;
        delete groups;
        groups = next;
    }
    if (scratch) {
        MEMORY_FREE(scratch->cellX);
        MEMORY_FREE(scratch->cellY);
        MEMORY_FREE(scratch->order);
        MEMORY_FREE(scratch->orderCell);
        MEMORY_FREE(scratch->orderPosition);
        MEMORY_FREE(scratch->slot);
        MEMORY_FREE(scratch->newIndex);
        MEMORY_FREE(scratch->weight);
        MEMORY_FREE(scratch->pressure);
        MEMORY_FREE(scratch->accumulation);
        MEMORY_FREE(scratch->next);
        MEMORY_FREE(scratch->swap);
        MEMORY_FREE(scratch->bucketStart);
        MEMORY_FREE(scratch->bucketFill);
        MEMORY_FREE(scratch->contacts);
        MEMORY_FREE(scratch->children);
        MEMORY_FREE(scratch->candidates);
        delete scratch;
    }
}

int32_t PhysicsParticleSystem::Limit() const
{
    // A maxCount of 0 means no limit of its own, which leaves the fixed cap.
    return maxCount > 0 && maxCount < PARTICLE_COUNT_CAP ? maxCount : PARTICLE_COUNT_CAP;
}

bool PhysicsParticleSystem::Reserve(int32_t wanted)
{
    // The caller must have checked wanted against Limit() first: sizes go 256, 512 and so on and
    // stop at PARTICLE_COUNT_CAP, so the loop below would not end for a larger request. The
    // capacity is raised only when all eight arrays have grown.
    if (wanted <= capacity) return true;
    int32_t size = capacity < 256 ? 256 : capacity;
    while (size < wanted) size = size > PARTICLE_COUNT_CAP / 2 ? PARTICLE_COUNT_CAP : size * 2;
    if (!MEMORY_GROW(flags, size) || !MEMORY_GROW(position, size) || !MEMORY_GROW(velocity, size) ||
        !MEMORY_GROW(colour, size) || !MEMORY_GROW(userData, size) || !MEMORY_GROW(group, size) ||
        !MEMORY_GROW(restOffset, size) || !MEMORY_GROW(dead, size)) {
        return false;
    }
    capacity = size;
    return true;
}

// The per-particle scratch for count particles.
static bool ReserveScratch(PhysicsParticleSystem::Scratch* s, int32_t count)
{
    if (count <= s->capacity) return true;
    int32_t size = s->capacity < 256 ? 256 : s->capacity;
    while (size < count) size = size > PARTICLE_COUNT_CAP / 2 ? PARTICLE_COUNT_CAP : size * 2;
    if (!MEMORY_GROW(s->cellX, size) || !MEMORY_GROW(s->cellY, size) || !MEMORY_GROW(s->order, size) ||
        !MEMORY_GROW(s->orderCell, size) || !MEMORY_GROW(s->orderPosition, size) ||
        !MEMORY_GROW(s->slot, size) || !MEMORY_GROW(s->newIndex, size) || !MEMORY_GROW(s->weight, size) ||
        !MEMORY_GROW(s->pressure, size) || !MEMORY_GROW(s->accumulation, size) || !MEMORY_GROW(s->next, size) ||
        !MEMORY_GROW(s->swap, size) || !MEMORY_GROW(s->candidates, size)) {
        return false;
    }
    s->capacity = size;
    return true;
}

// Returns the new particle's number, or -1. The number holds until the next reorder: RemoveDead
// closes the gaps at the start of a step and JoinParticleGroups moves ranges. Particles marked
// dead still take up room under the limit until they are removed.
int32_t PhysicsParticleSystem::CreateParticle(const PhysicsParticleDef& def)
{
    if (!Physics_Check(Finite(def.position) && Finite(def.velocity), L"def.position.IsValid()")) return -1;
    if (count >= Limit() || !Reserve(count + 1)) return -1;
    int32_t i = count++;
    flags[i] = def.flags;
    position[i] = def.position;
    velocity[i] = def.velocity;
    colour[i] = def.colour;
    userData[i] = def.userData;
    group[i] = nullptr;
    restOffset[i] = b2Vec2(0, 0);
    dead[i] = 0;
    return i;
}

// Only marks the particle, so numbers and group ranges stay as they are until the next Step
// removes it. Marking one twice returns true again but counts it once, which keeps deadCount equal
// to the number of marks.
bool PhysicsParticleSystem::DestroyParticle(int32_t index)
{
    if (index < 0 || index >= count) return false;
    if (!dead[index]) deadCount++;
    dead[index] = 1;
    return true;
}

int32_t PhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform)
{
    int32_t destroyed = 0;
    for (int32_t i = 0; i < count; i++) {
        if (dead[i] || !shape.TestPoint(transform, position[i])) continue;
        DestroyParticle(i);
        destroyed++;
    }
    return destroyed;
}

// The mass of one lattice square, density times the square of the spacing, so a filled shape
// weighs about its area times the density. It is worked out on demand, so a new radius or density
// changes the mass of existing particles at once.
float PhysicsParticleSystem::ParticleMass() const
{
    float stride = PARTICLE_STRIDE * 2 * radius;
    return density * stride * stride;
}

bool PhysicsParticleSystem::SetRadius(float value)
{
    if (!Physics_Check(Finite(value) && value > 0, L"radius > 0.0f")) return false;
    // Springs and rest offsets already made keep their lengths; the new diameter counts from the
    // next use, such as the contacts of the next step.
    radius = value;
    return true;
}

bool PhysicsParticleSystem::SetDensity(float value)
{
    if (!Physics_Check(Finite(value) && value > 0, L"density > 0.0f")) return false;
    density = value;
    return true;
}

bool PhysicsParticleSystem::SetGravityScale(float value)
{
    if (!Physics_Check(Finite(value), L"b2IsValid(gravityScale)")) return false;
    gravityScale = value;
    return true;
}

bool PhysicsParticleSystem::SetDamping(float value)
{
    if (!Physics_Check(Finite(value) && value >= 0, L"damping >= 0.0f")) return false;
    damping = value;
    return true;
}

bool PhysicsParticleSystem::SetMaxCount(int32_t value)
{
    // 0 lifts the limit; any other value must leave room for the particles there are, dead ones
    // not yet removed included.
    if (!Physics_Check(value >= 0 && (value == 0 || value >= count), L"m_count <= count")) return false;
    maxCount = value;
    return true;
}

// ---- groups ----

bool PhysicsParticleSystem::Owns(const PhysicsParticleGroup* target) const
{
    // Compares addresses only and never reads through target.
    for (const PhysicsParticleGroup* g = groups; g; g = g->next) {
        if (g == target) return true;
    }
    return false;
}

static void Unlink(PhysicsParticleGroup** list, PhysicsParticleGroup* target)
{
    // Walks the links rather than the groups, so the head of the list needs no case of its own.
    // The group itself is not deleted, and a target that is not in the list changes nothing.
    for (PhysicsParticleGroup** link = list; *link; link = &(*link)->next) {
        if (*link == target) {
            *link = target->next;
            return;
        }
    }
}

// Fills the shape with particles on a square lattice laid out in the shape's own frame, then
// places them by the definition's position and angle. The new particles are appended, which makes
// the group one unbroken range. Without a shape the group starts empty, and the next Step drops it
// if it is to be destroyed automatically.
PhysicsParticleGroup* PhysicsParticleSystem::CreateParticleGroup(const PhysicsParticleGroupDef& def)
{
    if (!Physics_Check(Finite(def.position) && Finite(def.angle) && Finite(def.linearVelocity) &&
                           Finite(def.angularVelocity) && Finite(def.strength),
                       L"def.position.IsValid()")) {
        return nullptr;
    }
    float stride = PARTICLE_STRIDE * 2 * radius;
    b2AABB box;
    b2Transform identity;
    identity.SetIdentity();
    if (def.shape) {
        def.shape->ComputeAABB(&box, identity, 0);
        if (!Physics_Check(Finite(box.lowerBound) && Finite(box.upperBound), L"aabb.IsValid()")) return nullptr;
        // The lattice is measured before it is walked, in doubles so that a huge shape cannot
        // overflow the count. A box from -1.2 to 2.3 with a spacing of 0.5 spans columns -3 to 4:
        // the difference is 7, and the 1 added below makes 8.
        double columns = std::floor((double)box.upperBound.x / stride) - std::floor((double)box.lowerBound.x / stride);
        double rows = std::floor((double)box.upperBound.y / stride) - std::floor((double)box.lowerBound.y / stride);
        if (!Physics_Check((columns + 1) * (rows + 1) <= (double)LATTICE_LIMIT, L"the shape holds too many particles")) {
            return nullptr;
        }
    }
    auto* made = new PhysicsParticleGroup();
    made->first = made->last = count;
    made->groupFlags = def.groupFlags;
    made->strength = def.strength;
    made->position = def.position;
    made->angle = def.angle;
    made->destroyAutomatically = def.destroyAutomatically;
    made->userData = def.userData;
    made->next = groups;
    groups = made;
    groupCount++;
    if (def.shape == nullptr) return made;

    b2Transform frame(def.position, b2Rot(def.angle));
    int64_t firstRow = (int64_t)std::floor(box.lowerBound.y / stride);
    int64_t firstColumn = (int64_t)std::floor(box.lowerBound.x / stride);
    bool full = false;
    for (int64_t row = firstRow; !full && (float)row * stride < box.upperBound.y; row++) {
        for (int64_t column = firstColumn; (float)column * stride < box.upperBound.x; column++) {
            b2Vec2 local((float)column * stride, (float)row * stride);
            // Tested before the frame is applied, so the same shape gives the same pattern at any
            // position and angle.
            if (!def.shape->TestPoint(identity, local)) continue;
            // When there is no more room, the group keeps the particles made so far. The flag ends
            // the outer loop, as the break leaves only the inner one.
            if (count >= Limit() || !Reserve(count + 1)) {
                full = true;
                break;
            }
            int32_t i = count++;
            b2Vec2 p = b2Mul(frame, local);
            flags[i] = def.flags;
            position[i] = p;
            // The spin is about the definition's position: an angular velocity of 2 gives a
            // particle one metre to its right an extra velocity of (0, 2).
            velocity[i] = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            colour[i] = def.colour;
            userData[i] = def.userData;
            group[i] = made;
            // Kept without position or angle. SolveElastic takes out the mean and finds the
            // rotation itself, so only the shape of these offsets matters.
            restOffset[i] = local;
            dead[i] = 0;
        }
    }
    made->last = count;
    AddSprings(made->first, made->last, -1);
    return made;
}

void PhysicsParticleSystem::DestroyParticlesInGroup(PhysicsParticleGroup* target)
{
    // The range stays until the next Step, when Reorder works it out again from the particles that
    // are left.
    for (int32_t i = target->first; i < target->last; i++) DestroyParticle(i);
}

// Moves b's particles next to a's, gives them to a and deletes b, so b's pointer is dead
// afterwards. The result must be one unbroken range, because a group is stored only as first and
// last.
void PhysicsParticleSystem::JoinParticleGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b)
{
    if (scratch == nullptr) scratch = new Scratch();
    // The memory is had before anything changes, so on failure both groups stay as they were.
    if (a == b || !ReserveScratch(scratch, count)) return;
    int32_t* newIndex = scratch->newIndex;
    int32_t splitAt = -1;
    if (a->first == a->last || b->first == b->last) {
        for (int32_t i = 0; i < count; i++) newIndex[i] = i;
        // With a empty, the joined range starts at the split itself. No pair can then straddle it,
        // so AddSprings adds nothing and b keeps the springs it has.
        if (b->first < b->last) splitAt = b->first;
    } else {
        // Everything keeps its order except b's range, which follows a's.
        int32_t next = 0;
        // With a at 0 to 1, b at 4 to 5 and seven particles, 0 and 1 stay, 4 and 5 become 2 and 3,
        // 2 and 3 become 4 and 5, and 6 stays; splitAt is 2. A b that lies before a is skipped
        // when met and numbered after a's last particle in the same way.
        for (int32_t i = 0; i < count; i++) {
            if (i >= b->first && i < b->last) continue;
            newIndex[i] = next++;
            if (i == a->last - 1) {
                splitAt = next;
                for (int32_t j = b->first; j < b->last; j++) newIndex[j] = next++;
            }
        }
    }
    // This must come before the delete and before Reorder, which rebuilds the ranges by following
    // these pointers.
    for (int32_t i = b->first; i < b->last; i++) group[i] = a;
    Unlink(&groups, b);
    groupCount--;
    delete b;
    Reorder(newIndex, count);
    // The joined shape is the one it has now.
    b2Vec2 centre(0, 0);
    for (int32_t i = a->first; i < a->last; i++) centre += position[i];
    if (a->last > a->first) centre *= 1.0f / (float)(a->last - a->first);
    b2Rot rotation(a->angle);
    // Turned back by a's angle to match the frame CreateParticleGroup uses. Any deformation the
    // two groups have at this moment becomes part of the rest shape.
    for (int32_t i = a->first; i < a->last; i++) restOffset[i] = b2MulT(rotation, position[i] - centre);
    if (splitAt >= 0) AddSprings(a->first, a->last, splitAt);
}

float PhysicsParticleSystem::GroupMass(const PhysicsParticleGroup* g) const
{
    return ParticleMass() * (float)(g->last - g->first);
}

b2Vec2 PhysicsParticleSystem::GroupCentre(const PhysicsParticleGroup* g) const
{
    // The particles weigh the same, so the plain mean is the centre of mass. An empty group gives
    // (0, 0).
    b2Vec2 sum(0, 0);
    for (int32_t i = g->first; i < g->last; i++) sum += position[i];
    if (g->last > g->first) sum *= 1.0f / (float)(g->last - g->first);
    return sum;
}

b2Vec2 PhysicsParticleSystem::GroupLinearVelocity(const PhysicsParticleGroup* g) const
{
    b2Vec2 sum(0, 0);
    for (int32_t i = g->first; i < g->last; i++) sum += velocity[i];
    if (g->last > g->first) sum *= 1.0f / (float)(g->last - g->first);
    return sum;
}

float PhysicsParticleSystem::GroupInertia(const PhysicsParticleGroup* g) const
{
    b2Vec2 centre = GroupCentre(g);
    float sum = 0;
    for (int32_t i = g->first; i < g->last; i++) sum += (position[i] - centre).LengthSquared();
    return ParticleMass() * sum;
}

// The spin that best explains the velocities around the centre; the common mass cancels out. Two
// particles at (1, 0) and (-1, 0) moving at (0, 2) and (0, -2) give a spin of 4 over an inertia of
// 2, so 2 radians a second. A single particle, or all at one point, gives 0.
float PhysicsParticleSystem::GroupAngularVelocity(const PhysicsParticleGroup* g) const
{
    b2Vec2 centre = GroupCentre(g), mean = GroupLinearVelocity(g);
    float spin = 0, inertia = 0;
    for (int32_t i = g->first; i < g->last; i++) {
        b2Vec2 r = position[i] - centre;
        spin += b2Cross(r, velocity[i] - mean);
        inertia += r.LengthSquared();
    }
    return inertia > 0 ? spin / inertia : 0;
}

// ---- reordering ----

template <typename T>
static void Permute(T* array, const int32_t* newIndex, int32_t count, int32_t newCount, uint64_t* swap)
{
    static_assert(sizeof(T) <= sizeof(uint64_t), "one swap word per element");
    T* out = (T*)swap;
    // The numbers that are not -1 must cover 0 to newCount - 1 exactly once, since the copy back
    // takes all of those places from the swap space whether or not they were written.
    for (int32_t i = 0; i < count; i++) {
        if (newIndex[i] >= 0) out[newIndex[i]] = array[i];
    }
    memcpy((void*)array, out, sizeof(T) * (size_t)newCount);
}

// Renumbers everything that refers to a particle: the per-particle arrays, the group ranges and
// the springs. A new per-particle array needs its line here, or its values would stay with the old
// numbers. The caller reserves the scratch for count first, and newIndex must keep the members of
// a group next to each other.
void PhysicsParticleSystem::Reorder(const int32_t* newIndex, int32_t newCount)
{
    uint64_t* swap = scratch->swap;
    Permute(flags, newIndex, count, newCount, swap);
    Permute(position, newIndex, count, newCount, swap);
    Permute(velocity, newIndex, count, newCount, swap);
    Permute(colour, newIndex, count, newCount, swap);
    Permute(userData, newIndex, count, newCount, swap);
    Permute(group, newIndex, count, newCount, swap);
    Permute(restOffset, newIndex, count, newCount, swap);
    Permute(dead, newIndex, count, newCount, swap);
    count = newCount;
    // -1 marks a group with no member found yet. Groups still at -1 after the pass over the
    // particles have lost them all and become the empty range 0 to 0.
    for (PhysicsParticleGroup* g = groups; g; g = g->next) g->first = g->last = -1;
    for (int32_t i = 0; i < count; i++) {
        PhysicsParticleGroup* g = group[i];
        if (g == nullptr) continue;
        if (g->first < 0) g->first = i;
        g->last = i + 1;
    }
    for (PhysicsParticleGroup* g = groups; g; g = g->next) {
        if (g->first < 0) g->first = g->last = 0;
    }
    int32_t kept = 0;
    for (int32_t k = 0; k < springCount; k++) {
        PhysicsParticleSpring s = springs[k];
        s.a = newIndex[s.a];
        s.b = newIndex[s.b];
        // Springs are packed in place, which works because kept never runs ahead of k. One that
        // has lost either end is dropped.
        if (s.a >= 0 && s.b >= 0) springs[kept++] = s;
    }
    springCount = kept;
}

void PhysicsParticleSystem::RemoveDead()
{
    // Without the memory the marks and deadCount stay, so the next step tries again.
    if (!ReserveScratch(scratch, count)) return;
    int32_t next = 0;
    // Survivors close up in order: of three particles with the middle one dead, the numbers become
    // 0, -1, 1, and next ends at 2.
    for (int32_t i = 0; i < count; i++) scratch->newIndex[i] = dead[i] ? -1 : next++;
    Reorder(scratch->newIndex, next);
    deadCount = 0;
}

// ---- the neighbour grid ----

static int32_t CellOf(float v, float inverseCell)
{
    // Floor and not a plain cast: a cast would put both -0.5 and 0.5 in cell 0 and make that cell
    // twice as wide as the others.
    float c = std::floor(v * inverseCell);
    // Written as a negated comparison so that a NaN lands here too, instead of reaching the cast.
    if (!(c > -CELL_LIMIT)) return (int32_t)-CELL_LIMIT;
    if (c > CELL_LIMIT) return (int32_t)CELL_LIMIT;
    return (int32_t)c;
}

// Names a cell exactly, unlike its hash. The casts through uint32_t stop a negative y from
// spilling into the upper half: (1, -1) gives 0x00000001FFFFFFFF.
static uint64_t CellKey(int32_t x, int32_t y) { return (uint64_t)(uint32_t)x << 32 | (uint32_t)y; }

static uint32_t CellHash(int32_t x, int32_t y)
{
    uint32_t h = (uint32_t)x * 0x9E3779B1u ^ (uint32_t)y * 0x85EBCA77u;
    // The callers keep only the low bits, so the high ones are folded into them.
    return h ^ (h >> 15);
}

// Sorts the particles into buckets by the hash of their cell; false when the
// buckets cannot be had.
static bool BuildGrid(PhysicsParticleSystem::Scratch* s, const b2Vec2* position, int32_t count, float cell)
{
    // A power of two, so that a mask can stand for the remainder, and at least two buckets for
    // each particle: 100 particles get 256.
    int32_t buckets = 64;
    while (buckets < 2 * count) buckets *= 2;
    if (buckets > s->bucketCount) {
        if (!MEMORY_GROW(s->bucketStart, (size_t)buckets + 1) || !MEMORY_GROW(s->bucketFill, (size_t)buckets)) {
            return false;
        }
    }
    s->bucketCount = buckets;
    s->inverseCell = 1.0f / cell;
    uint32_t mask = (uint32_t)buckets - 1;
    // A counting sort: count each bucket, turn the counts into starts, then place the particles.
    // Counts of 2, 0 and 1 give starts of 0, 2 and 2, and the entry past the last holds the total,
    // so bucket b always runs from bucketStart[b] to bucketStart[b + 1].
    memset(s->bucketStart, 0, sizeof(int32_t) * ((size_t)buckets + 1));
    for (int32_t i = 0; i < count; i++) {
        s->cellX[i] = CellOf(position[i].x, s->inverseCell);
        s->cellY[i] = CellOf(position[i].y, s->inverseCell);
        s->bucketStart[CellHash(s->cellX[i], s->cellY[i]) & mask]++;
    }
    int32_t sum = 0;
    for (int32_t b = 0; b < buckets; b++) {
        int32_t n = s->bucketStart[b];
        s->bucketStart[b] = s->bucketFill[b] = sum;
        sum += n;
    }
    s->bucketStart[buckets] = sum;
    // Going through the particles in ascending order keeps the numbers ascending inside a bucket,
    // which ForEachPair relies on.
    for (int32_t i = 0; i < count; i++) {
        int32_t place = s->bucketFill[CellHash(s->cellX[i], s->cellY[i]) & mask]++;
        s->order[place] = i;
        s->orderCell[place] = CellKey(s->cellX[i], s->cellY[i]);
        // A copy in bucket order lets the neighbour search read straight through memory. It is not
        // updated when particles move.
        s->orderPosition[place] = position[i];
        s->slot[i] = place;
    }
    return true;
}

// Calls visit(i, j, squared distance) once for each pair i < j closer than
// range, at most NEIGHBOUR_LIMIT pairs found from each i. The grid's cells
// are at least range wide.
template <typename Visit>
static void ForEachPair(const PhysicsParticleSystem::Scratch* s, const b2Vec2* position, int32_t count, float range,
                        Visit visit)
{
    // Half of the eight neighbouring cells. The other four have this cell as one of their own
    // forward cells, so a pair across a border is looked for from one side only and is not visited
    // twice.
    static const int32_t FORWARD[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    uint32_t mask = (uint32_t)s->bucketCount - 1;
    float range2 = range * range;
    for (int32_t i = 0; i < count; i++) {
        int32_t cx = s->cellX[i], cy = s->cellY[i];
        b2Vec2 p = position[i];
        int32_t found = 0;
        uint64_t key = CellKey(cx, cy);
        uint32_t own = CellHash(cx, cy) & mask;
        // Starts just past the particle itself: those before it in its own cell have already
        // looked at it, and those after it have higher numbers, so i is the smaller.
        for (int32_t k = s->slot[i] + 1, end = s->bucketStart[own + 1]; k < end && found < NEIGHBOUR_LIMIT; k++) {
            // Different cells can share a bucket, so the exact key decides.
            if (s->orderCell[k] != key) continue;
            float d2 = b2DistanceSquared(p, s->orderPosition[k]);
            if (d2 < range2) {
                visit(i, s->order[k], d2);
                found++;
            }
        }
        for (int f = 0; f < 4 && found < NEIGHBOUR_LIMIT; f++) {
            int32_t x = cx + FORWARD[f][0], y = cy + FORWARD[f][1];
            uint64_t other = CellKey(x, y);
            uint32_t b = CellHash(x, y) & mask;
            for (int32_t k = s->bucketStart[b], end = s->bucketStart[b + 1]; k < end && found < NEIGHBOUR_LIMIT; k++) {
                if (s->orderCell[k] != other) continue;
                float d2 = b2DistanceSquared(p, s->orderPosition[k]);
                if (d2 < range2) {
                    int32_t j = s->order[k];
                    // In another cell the neighbour may have the lower number; the order is put
                    // right because AddSprings tests the two ends against its range by it.
                    visit(i < j ? i : j, i < j ? j : i, d2);
                    found++;
                }
            }
        }
    }
}

// Ties the pairs of spring particles in the range that are closer than one diameter. With splitAt
// at 0 or more, only pairs with one end on each side of it are tied, which is how a join adds
// springs between two groups without doubling those inside them.
void PhysicsParticleSystem::AddSprings(int32_t first, int32_t last, int32_t splitAt)
{
    bool any = false;
    for (int32_t i = first; i < last && !any; i++) any = (flags[i] & PARTICLE_SPRING) != 0;
    if (!any) return;
    if (scratch == nullptr) scratch = new Scratch();
    if (!ReserveScratch(scratch, count) || !BuildGrid(scratch, position, count, 2 * radius)) return;
    ForEachPair(scratch, position, count, 2 * radius, [&](int32_t a, int32_t b, float d2) {
        // The grid holds all particles of the system, so pairs reaching outside the range are
        // turned away here. As a is less than b, one test at each end is enough.
        if (a < first || b >= last || !(flags[a] & flags[b] & PARTICLE_SPRING)) return;
        if (splitAt >= 0 && !(a < splitAt && b >= splitAt)) return;
        if (!GrowArray(springs, springCapacity, (int64_t)springCount + 1)) return;
        // The present distance becomes the rest length. The strength is read from the group once,
        // so changing the group's strength later does not reach this spring.
        springs[springCount++] = {a, b, std::sqrt(d2), group[a] ? group[a]->strength : 1.0f};
    });
}

// ---- the step ----

// Changes the pair's relative speed along the normal by amount (positive
// parts them), shared between the ends that can move.
static void Push(b2Vec2* velocity, const uint32_t* flags, int32_t a, int32_t b, const b2Vec2& normal, float amount)
{
    bool ma = Movable(flags[a]), mb = Movable(flags[b]);
    // An amount of 2 gives each end 1 in opposite directions; beside a wall the free end takes all
    // 2, so the relative speed changes by 2 in both cases. Two walls take nothing.
    float share = ma && mb ? 0.5f : 1.0f;
    if (ma) velocity[a] -= (amount * share) * normal;
    if (mb) velocity[b] += (amount * share) * normal;
}

void PhysicsParticleSystem::SolveSprings(float unit, float fraction)
{
    for (int32_t k = 0; k < springCount; k++) {
        const PhysicsParticleSpring& s = springs[k];
        b2Vec2 d = position[s.b] - position[s.a];
        float length = d.Length();
        // Ends at the same point give no direction to push along.
        if (length < b2_epsilon) continue;
        // An error in metres over the step's time is the speed that would close it. A spring of
        // length 1 stretched to 1.2 at strength 1 and a 1/60 s step gives 0.25 * -0.2 * 60 = -3,
        // which draws the ends 0.05 closer. Only positions are read, so the order of the springs
        // does not change the amounts.
        float amount = SPRING_STRENGTH * s.strength * (s.length - length) / unit * fraction;
        Push(velocity, flags, s.a, s.b, (1.0f / length) * d, amount);
    }
}

// Each group's elastic particles are pulled toward their rest places, turned
// by the rotation that best fits where they are and centred where they are.
void PhysicsParticleSystem::SolveElastic(float unit, float fraction)
{
    for (const PhysicsParticleGroup* g = groups; g; g = g->next) {
        b2Vec2 centre(0, 0), restCentre(0, 0);
        int32_t n = 0;
        for (int32_t i = g->first; i < g->last; i++) {
            if (!(flags[i] & PARTICLE_ELASTIC)) continue;
            centre += position[i];
            restCentre += restOffset[i];
            n++;
        }
        // A single particle has no shape to keep.
        if (n < 2) continue;
        centre *= 1.0f / (float)n;
        restCentre *= 1.0f / (float)n;
        float dotSum = 0, crossSum = 0;
        for (int32_t i = g->first; i < g->last; i++) {
            if (!(flags[i] & PARTICLE_ELASTIC)) continue;
            b2Vec2 q = restOffset[i] - restCentre, p = position[i] - centre;
            dotSum += b2Dot(q, p);
            crossSum += b2Cross(q, p);
        }
        // The sums of cross and dot products give the angle that best turns the rest offsets onto
        // the present ones. Rest places (1, 0) and (-1, 0) now found at (0, 1) and (0, -1) sum to
        // a dot of 0 and a cross of 2, a quarter turn.
        b2Rot turn(std::atan2(crossSum, dotSum));
        float gain = ELASTIC_STRENGTH * g->strength / unit * fraction;
        for (int32_t i = g->first; i < g->last; i++) {
            // Elastic walls took part in the fit above but are not pulled, so they hold the rest
            // of the shape to where they stand.
            if (!(flags[i] & PARTICLE_ELASTIC) || !Movable(flags[i])) continue;
            b2Vec2 goal = centre + b2Mul(turn, restOffset[i] - restCentre);
            velocity[i] += gain * (goal - position[i]);
        }
    }
}

// Clears out dead particles and empty groups, then gathers contacts, changes velocities by one
// behaviour after another, limits them, and finally moves the particles past the fixtures.
// Positions stay fixed until the last loop, so the contacts found near the start hold throughout.
void PhysicsParticleSystem::Step(b2World* world, float dt, float nominal)
{
    if (scratch == nullptr) scratch = new Scratch();
    // Must come before the groups are looked at: a group shows as empty only after Reorder has
    // worked out its range again.
    if (deadCount > 0) RemoveDead();
    for (PhysicsParticleGroup** link = &groups; *link;) {
        PhysicsParticleGroup* g = *link;
        if (g->first < g->last || !g->destroyAutomatically) {
            link = &g->next;
            continue;
        }
        // Called while the group is still whole and in the list; it is unlinked and deleted right
        // after.
        if (groupFreed) groupFreed(context, g);
        *link = g->next;
        groupCount--;
        delete g;
    }
    // Tested only after the clean-up, so a step of no time still removes dead particles and empty
    // groups. The negated comparison also stops on a NaN.
    if (count == 0 || !(dt > 0) || !ReserveScratch(scratch, count)) return;
    Scratch* s = scratch;
    float diameter = 2 * radius;
    // The longer of the two times, so the fraction below never passes 1. With a nominal step of
    // 1/60, a dt of 1/120 gives a fraction of 0.5, while a dt of 1/30 becomes the unit itself and
    // gives 1.
    float unit = nominal > dt ? nominal : dt;
    float critical = diameter / unit;  // one diameter a step
    // A shorter step gets its share of each impulse.
    float fraction = dt / unit;
    float push = critical * fraction;

    b2Vec2 gravity = (dt * gravityScale) * world->GetGravity();
    for (int32_t i = 0; i < count; i++) {
        if (Movable(flags[i])) velocity[i] += gravity;
    }

    // Contacts.
    s->contactCount = 0;
    if (!BuildGrid(s, position, count, diameter)) return;
    uint32_t all = 0;
    ForEachPair(s, position, count, diameter, [&](int32_t a, int32_t b, float d2) {
        // If the list cannot grow, this pair is left out and the step goes on with the others.
        if (s->contactCount == s->contactCapacity &&
            !GrowArray(s->contacts, s->contactCapacity, (int64_t)s->contactCount + 1)) {
            return;
        }
        float distance = std::sqrt(d2);
        // Two particles at the same point have no direction between them, so the parity of their
        // numbers picks an axis: 0 and 1 part along x, 0 and 2 along y. A heap on one point thus
        // spreads both ways.
        b2Vec2 normal = distance > b2_epsilon ? (1.0f / distance) * (position[b] - position[a])
                                              : ((a + b) & 1 ? b2Vec2(1, 0) : b2Vec2(0, 1));
        // The flags of both ends together: a contact counts as powder, tensile or viscous when
        // either end is. The sum over all contacts lets the passes below be skipped when nobody
        // needs them.
        uint32_t both = flags[a] | flags[b];
        all |= both;
        s->contacts[s->contactCount++] = {a, b, 1 - distance / diameter, normal, both};
    });
    // Taken only now, since the array may move while it grows.
    const PhysicsParticleContact* contacts = s->contacts;
    int32_t contactCount = s->contactCount;

    float* weight = s->weight;
    memset(weight, 0, sizeof(float) * (size_t)count);
    for (int32_t k = 0; k < contactCount; k++) {
        weight[contacts[k].a] += contacts[k].weight;
        weight[contacts[k].b] += contacts[k].weight;
    }

    // Pressure (not for powder or tensile particles, which have their own).
    float* pressure = s->pressure;
    for (int32_t i = 0; i < count; i++) {
        // A weight sum of 3 gives a pressure of 0.05 * 2 = 0.1; a sum of 9 counts as 5 and gives
        // 0.2; anything up to 1 gives none, so loose particles are not pushed.
        float w = weight[i] < MAX_WEIGHT ? weight[i] : MAX_WEIGHT;
        bool own = (flags[i] & (PARTICLE_POWDER | PARTICLE_TENSILE)) != 0;
        pressure[i] = own || w <= REST_WEIGHT ? 0 : PRESSURE_STRENGTH * (w - REST_WEIGHT);
    }
    for (int32_t k = 0; k < contactCount; k++) {
        const PhysicsParticleContact& c = contacts[k];
        float h = pressure[c.a] + pressure[c.b];
        if (h > 0) Push(velocity, flags, c.a, c.b, c.normal, push * c.weight * h);
    }

    if (all & PARTICLE_TENSILE) {
        b2Vec2* accumulation = s->accumulation;
        memset((void*)accumulation, 0, sizeof(b2Vec2) * (size_t)count);
        for (int32_t k = 0; k < contactCount; k++) {
            const PhysicsParticleContact& c = contacts[k];
            if (!(c.flags & PARTICLE_TENSILE)) continue;
            // For each end this adds up the directions to its neighbours. Inside an even
            // surrounding they cancel; at a surface the sum points inward. It has to be complete
            // before the next loop compares the two ends.
            accumulation[c.a] += c.weight * c.normal;
            accumulation[c.b] -= c.weight * c.normal;
        }
        for (int32_t k = 0; k < contactCount; k++) {
            const PhysicsParticleContact& c = contacts[k];
            if (!(c.flags & PARTICLE_TENSILE)) continue;
            // Negative when the two have few neighbours, which pulls them together. A lone pair at
            // weight 0.5 has h = -1 and spread = -1, so the amount is (-0.2 - 0.2) * 0.5 = -0.2.
            // In a crowd h turns positive and parts them.
            float h = weight[c.a] + weight[c.b] - 2 * REST_WEIGHT;
            float spread = b2Dot(accumulation[c.b] - accumulation[c.a], c.normal);
            float amount = (TENSION_PRESSURE_STRENGTH * h + TENSION_NORMAL_STRENGTH * spread) * c.weight;
            Push(velocity, flags, c.a, c.b, c.normal, 0.5f * push * amount);
        }
    }

    if (all & PARTICLE_POWDER) {
        for (int32_t k = 0; k < contactCount; k++) {
            const PhysicsParticleContact& c = contacts[k];
            // 1 - PARTICLE_STRIDE is the weight of two particles one lattice spacing apart, so
            // powder at its starting distance does not push.
            float overlap = c.weight - (1 - PARTICLE_STRIDE);
            if ((c.flags & PARTICLE_POWDER) && overlap > 0) {
                Push(velocity, flags, c.a, c.b, c.normal, 0.5f * POWDER_STRENGTH * push * overlap);
            }
        }
    }

    // Approaching pairs lose part of their approach.
    for (int32_t k = 0; k < contactCount; k++) {
        const PhysicsParticleContact& c = contacts[k];
        float approach = b2Dot(velocity[c.b] - velocity[c.a], c.normal);
        if (approach < 0) {
            // At a damping of 1, a weight of 0.5 and a full step, an approach of -4 is pushed by 2
            // and halves. The share stops at 1, so a pair can at most stop approaching and never
            // bounces. Velocities changed by earlier contacts are read here, so the order of the
            // contacts matters.
            float share = damping * c.weight * fraction;
            Push(velocity, flags, c.a, c.b, c.normal, -(share < 1 ? share : 1) * approach);
        }
    }

    if (all & PARTICLE_VISCOUS) {
        for (int32_t k = 0; k < contactCount; k++) {
            const PhysicsParticleContact& c = contacts[k];
            if (!(c.flags & PARTICLE_VISCOUS)) continue;
            // Worked out once before either end changes, so both get the same amount and two free
            // particles keep their total momentum.
            b2Vec2 change = (0.5f * VISCOUS_STRENGTH * c.weight * fraction) * (velocity[c.b] - velocity[c.a]);
            if (Movable(flags[c.a])) velocity[c.a] += change;
            if (Movable(flags[c.b])) velocity[c.b] -= change;
        }
    }

    if (springCount > 0) SolveSprings(unit, fraction);
    SolveElastic(unit, fraction);

    float limit2 = critical * critical;
    for (int32_t i = 0; i < count; i++) {
        if (!Movable(flags[i])) {
            // Clears any velocity a wall was given from outside, so its next place is its present
            // one.
            velocity[i].SetZero();
            continue;
        }
        float speed2 = velocity[i].LengthSquared();
        // The negated comparison lets a NaN in, and a speed that is not finite becomes zero.
        // Otherwise the direction is kept and the length cut: at a limit of 6, a speed of 12 is
        // halved. As dt is at most unit, no move is longer than a diameter, which the search in
        // CollideWithFixtures counts on.
        if (!(speed2 <= limit2)) velocity[i] = speed2 > 0 && std::isfinite(speed2) ? (critical / std::sqrt(speed2)) * velocity[i] : b2Vec2(0, 0);
    }

    b2Vec2* next = s->next;
    // The new places are kept apart from the old because ShapeDistance needs both ends of the move
    // to see a crossing.
    for (int32_t i = 0; i < count; i++) next[i] = position[i] + dt * velocity[i];
    CollideWithFixtures(world);
    for (int32_t i = 0; i < count; i++) {
        if (Movable(flags[i])) position[i] = next[i];
    }
}

// ---- fixtures ----

// The signed distance from p to the shape's child (negative inside) and the
// unit normal out of the shape at the nearest surface point. previous is
// where p came from in the step: a point that crossed an edge is inside it.
static bool ShapeDistance(const b2Fixture* fixture, int32_t child, const b2Vec2& p, const b2Vec2& previous,
                          float* distance, b2Vec2* normal)
{
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    // All the work is done in the body's frame; only the normal is turned back to the world.
    b2Vec2 local = b2MulT(xf, p);
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        auto* circle = (const b2CircleShape*)shape;
        b2Vec2 d = local - circle->m_p;
        float length = d.Length();
        // At the very centre any direction would do, so a fixed one is taken.
        b2Vec2 n = length > b2_epsilon ? (1.0f / length) * d : b2Vec2(0, -1);
        *distance = length - circle->m_radius;
        *normal = b2Mul(xf.q, n);
        return true;
    }
    case b2Shape::e_polygon: {
        auto* polygon = (const b2PolygonShape*)shape;
        int best = 0;
        float separation = -FLT_MAX;
        for (int i = 0; i < polygon->m_count; i++) {
            float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            if (s > separation) {
                separation = s;
                best = i;
            }
        }
        // Inside, the face with the largest separation is the nearest way out. In a square
        // reaching from -1 to 1, the point (0.9, 0.2) is at -0.1 from the right face and deeper
        // behind the others, so it leaves to the right.
        if (separation <= 0) {
            *distance = separation - polygon->m_radius;
            *normal = b2Mul(xf.q, polygon->m_normals[best]);
            return true;
        }
        // Outside, the largest face separation falls short near a corner, so the nearest point of
        // the outline is found instead. For the same square and the point (4, 5) that is the
        // corner (1, 1), at a distance of 5 with the normal (0.6, 0.8), while the faces would say
        // 4.
        float nearest = FLT_MAX;
        b2Vec2 closest(0, 0);
        for (int i = 0; i < polygon->m_count; i++) {
            b2Vec2 v1 = polygon->m_vertices[i], v2 = polygon->m_vertices[i + 1 < polygon->m_count ? i + 1 : 0];
            b2Vec2 e = v2 - v1;
            float t = b2Dot(local - v1, e) / b2Max(e.LengthSquared(), b2_epsilon);
            b2Vec2 q = v1 + b2Clamp(t, 0.0f, 1.0f) * e;
            float d2 = b2DistanceSquared(local, q);
            if (d2 < nearest) {
                nearest = d2;
                closest = q;
            }
        }
        float length = std::sqrt(nearest);
        b2Vec2 n = length > b2_epsilon ? (1.0f / length) * (local - closest) : polygon->m_normals[best];
        *distance = length - polygon->m_radius;
        *normal = b2Mul(xf.q, n);
        return true;
    }
    case b2Shape::e_edge:
    case b2Shape::e_chain: {
        b2EdgeShape edge;
        if (shape->GetType() == b2Shape::e_chain) {
            ((const b2ChainShape*)shape)->GetChildEdge(&edge, child);
        } else {
            edge = *(const b2EdgeShape*)shape;
        }
        b2Vec2 v1 = edge.m_vertex1, v2 = edge.m_vertex2, e = v2 - v1;
        float length2 = e.LengthSquared();
        // An edge this short gives no usable direction and is passed over.
        if (length2 < b2_epsilon) return false;
        b2Vec2 from = b2MulT(xf, previous);
        // The sign tells the side of the edge's line; divided by the edge's length, the value is
        // the distance from it.
        float sideFrom = b2Cross(e, from - v1), sideTo = b2Cross(e, local - v1);
        if ((sideFrom > 0) != (sideTo > 0) && sideFrom != 0) {
            // Crossed the edge's line: inside when the crossing lies on the edge.
            float t = sideFrom / (sideFrom - sideTo);
            // For an edge from (0, 0) to (4, 0) and a move from (1, 0.5) to (1, -0.25), the sides
            // are 2 and -1, so t is 2/3 and the crossing is at (1, 0), a quarter along the edge.
            // The distance is -0.25 less the edge's radius.
            b2Vec2 at = from + t * (local - from);
            float along = b2Dot(at - v1, e) / length2;
            if (along >= 0 && along <= 1) {
                b2Vec2 n = (1.0f / std::sqrt(length2)) * b2Vec2(-e.y, e.x);
                // The normal points to the side the particle came from, so it is pushed back there
                // and not on through the edge.
                if (sideFrom < 0) n = -n;
                *distance = -std::fabs(sideTo) / std::sqrt(length2) - edge.m_radius;
                *normal = b2Mul(xf.q, n);
                return true;
            }
        }
        // Without a crossing an edge has no inside: the distance is to the nearest point of the
        // segment, from either side.
        float t = b2Clamp(b2Dot(local - v1, e) / length2, 0.0f, 1.0f);
        b2Vec2 d = local - (v1 + t * e);
        float length = d.Length();
        b2Vec2 n;
        if (length > b2_epsilon) {
            n = (1.0f / length) * d;
        } else {
            n = (1.0f / std::sqrt(length2)) * b2Vec2(-e.y, e.x);
            if (sideFrom < 0) n = -n;
        }
        *distance = length - edge.m_radius;
        *normal = b2Mul(xf.q, n);
        return true;
    }
    default:
        return false;
    }
}

void PhysicsParticleSystem::CollideWithFixtures(b2World* world)
{
    Scratch* s = scratch;
    b2AABB reach;
    // Step has returned already when there are no particles, so the first one exists.
    reach.lowerBound = reach.upperBound = position[0];
    for (int32_t i = 0; i < count; i++) {
        reach.lowerBound = b2Min(reach.lowerBound, b2Min(position[i], s->next[i]));
        reach.upperBound = b2Max(reach.upperBound, b2Max(position[i], s->next[i]));
    }
    float diameter = 2 * radius;
    b2Vec2 margin(diameter, diameter);
    reach.lowerBound -= margin;
    reach.upperBound += margin;

    struct Query : b2QueryCallback {
        Scratch* s;
        b2AABB reach;
        bool ReportFixture(b2Fixture* fixture) override
        {
            // Returning true goes on with the query; false, as on failed growth below, ends it.
            if (!PhysicsLibrary_ParticleShouldCollide(fixture)) return true;
            const b2Shape* shape = fixture->GetShape();
            // Particles meet both sides of an edge: one winding of a chain will do.
            int32_t children = shape->GetType() == b2Shape::e_chain
                                   ? PhysicsLibrary_ChainEdgeCount((const b2ChainShape*)shape)
                                   : shape->GetChildCount();
            for (int32_t c = 0; c < children; c++) {
                if (!b2TestOverlap(fixture->GetAABB(c), reach)) continue;
                if (!GrowArray(s->children, s->childCapacity, (int64_t)s->childCount + 1)) return false;
                s->children[s->childCount++] = {fixture, c};
            }
            return true;
        }
    } query;
    query.s = s;
    query.reach = reach;
    s->childCount = 0;
    world->QueryAABB(&query, reach);

    float mass = ParticleMass();
    uint32_t mask = (uint32_t)s->bucketCount - 1;
    for (int32_t k = 0; k < s->childCount; k++) {
        b2Fixture* fixture = s->children[k].fixture;
        int32_t child = s->children[k].child;
        b2AABB box = fixture->GetAABB(child);
        // Particles moved at most a diameter since the grid was built.
        b2Vec2 grow(2 * diameter + radius, 2 * diameter + radius);
        // A particle that ends within a radius of the box started at most a diameter further off.
        // The margin of two diameters and a radius leaves one more diameter for shifts by fixtures
        // handled earlier in this loop.
        b2Vec2 low = box.lowerBound - grow, high = box.upperBound + grow;
        int32_t x0 = CellOf(low.x, s->inverseCell), x1 = CellOf(high.x, s->inverseCell);
        int32_t y0 = CellOf(low.y, s->inverseCell), y1 = CellOf(high.y, s->inverseCell);
        int32_t found = 0;
        // A large box over few particles would visit mostly empty cells: 200 by 200 cells are
        // 40,000 lookups, so with 5,000 particles it is cheaper to test each particle's cell. The
        // product is taken in doubles because it can pass 32 bits.
        if ((double)(x1 - x0 + 1) * (double)(y1 - y0 + 1) > (double)count) {
            for (int32_t i = 0; i < count; i++) {
                if (s->cellX[i] >= x0 && s->cellX[i] <= x1 && s->cellY[i] >= y0 && s->cellY[i] <= y1) {
                    s->candidates[found++] = i;
                }
            }
        } else {
            for (int32_t y = y0; y <= y1; y++) {
                for (int32_t x = x0; x <= x1; x++) {
                    uint32_t b = CellHash(x, y) & mask;
                    for (int32_t m = s->bucketStart[b]; m < s->bucketStart[b + 1]; m++) {
                        int32_t i = s->order[m];
                        // The bucket may hold other cells too. A particle has just one cell, so it
                        // is added at most once and the candidates never outgrow their array.
                        if (s->cellX[i] == x && s->cellY[i] == y) s->candidates[found++] = i;
                    }
                }
            }
        }
        b2Body* body = fixture->GetBody();
        bool dynamic = body->GetType() == b2_dynamicBody;
        for (int32_t m = 0; m < found; m++) {
            int32_t i = s->candidates[m];
            if (!Movable(flags[i])) continue;
            float distance;
            b2Vec2 normal;
            // Uses the next place as already shifted by earlier fixtures, so the fixtures act one
            // after another and their order matters.
            if (!ShapeDistance(fixture, child, s->next[i], position[i], &distance, &normal)) continue;
            if (distance >= radius) continue;
            // Puts the particle exactly one radius from the surface: at a distance of -0.25 and a
            // radius of 0.05 it moves by 0.3 along the normal.
            s->next[i] += (radius - distance) * normal;
            // Measured against the body's own motion at that point, which includes the impulses of
            // particles handled before this one.
            b2Vec2 relative = velocity[i] - body->GetLinearVelocityFromWorldPoint(s->next[i]);
            float approach = b2Dot(relative, normal);
            // A particle that is already leaving has its place corrected but keeps its velocity.
            if (approach >= 0) continue;
            // The approach is taken away, and as much of the sliding as the
            // fixture's friction takes of it.
            b2Vec2 slide = relative - approach * normal;
            float slideSpeed = slide.Length();
            // Friction takes sliding in proportion to the approach that was stopped. With an
            // approach of 4 and a sliding speed of 3, a friction of 0.5 takes 2 and leaves 1; a
            // friction of 1 could take 4, so the sliding stops altogether and is not reversed.
            float grip = fixture->GetFriction() * -approach;
            b2Vec2 change = -approach * normal;
            if (slideSpeed > b2_epsilon) change -= (grip < slideSpeed ? grip / slideSpeed : 1.0f) * slide;
            velocity[i] += change;
            // The opposite of what the particle gained, so the two together keep their momentum.
            // The last argument wakes a sleeping body.
            if (dynamic) body->ApplyLinearImpulse(-mass * change, s->next[i], true);
        }
    }
}
