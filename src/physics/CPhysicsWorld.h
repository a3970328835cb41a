// A room's physics world: the library world with the runner's units, its
// step, the collision categories derived from the objects' collision events
// and the contacts recorded during a step, turned into collision events.
// Lengths given in pixels become metres (× scale) on the way in and pixels
// (÷ scale) on the way out; a body's angle is image_angle × −π ÷ 180.
// The room owns its world; the library owns bodies and fixtures; every
// library body whose user data is set belongs to an instance whose physics
// object holds the body. Game thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "physics/PhysicsParticleSystem.h"

class IBuffer;
struct CInstance;
struct CPhysicsJoint;
struct CPhysicsFixture;
struct CPhysicsObject;
struct CPhysicsWorld;
struct CRoom;

const int PHYSICS_CATEGORY_SLOTS = 32;
const int PHYSICS_CONTACT_MANIFOLDS = 8;
// Far above what a game needs; more stalls the frame inside the library.
const int PHYSICS_MAX_STEPS_PER_FRAME = 10000;
const int PHYSICS_MAX_ITERATIONS = 1000;

struct CollisionCategorySlot {
    int32_t owner;  // object index, -1 free
    int64_t category, mask;
};

// One pair of fixtures touching during the last step, with a copy of the
// contact's manifold for each time the library solved it (at most 8) and the
// world-space normal and points (metres) of each.
struct CPhysicsContactEntry {
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture or its body is gone
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_CONTACT_MANIFOLDS];
    struct {
        b2Vec2 normal;
        b2Vec2 points[b2_maxManifoldPoints];
    } worldManifolds[PHYSICS_CONTACT_MANIFOLDS];
};

// Entries of the frame in order of their first recording. The array is kept
// from frame to frame and only grows; an index by fixture pair, emptied with
// the stack, finds a pair's entry.
struct CPhysicsContactStack {
    CPhysicsContactEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t* index = nullptr;  // open addressing: entry + 1, 0 free
    int32_t indexSize = 0;     // a power of two above twice the count
    bool indexStale = false;   // entries were popped since it was filled
    bool manifoldsWarned = false;  // a pair's ninth manifold was dropped

    void Push(b2Contact* contact);
    CPhysicsContactEntry* Pop();  // the newest entry, null when empty
    void Free();
};

// Records every contact the library solves.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : world(world) {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* world;
};

// The shape of the pending particle group, in the group's frame (metres): a
// circle, or a polygon of up to 8 points (a box is its four corners) made
// into the library's polygon when the group is made.
struct PendingParticleShape {
    enum Kind { NONE, CIRCLE, POLYGON } kind = NONE;
    float radius = 0;
    b2Vec2 points[b2_maxPolygonVertices];
    int32_t pointCount = 0;
};

// What of each particle goes to a buffer.
enum ParticleDataFlags {
    PARTICLE_DATA_FLAGS = 1,
    PARTICLE_DATA_POSITION = 2,
    PARTICLE_DATA_VELOCITY = 4,
    PARTICLE_DATA_COLOUR = 8,
    PARTICLE_DATA_CATEGORY = 16,
};

struct CPhysicsWorld {
    CPhysicsContactStack contacts;
    CPhysicsContactEntry* currentContact = nullptr;  // set only while its events run
    b2World* world = nullptr;
    CRunnerContactListener* listener = nullptr;
    int32_t updateSpeed = 0;  // library steps per second
    int32_t iterations = 10;  // velocity and position iterations of each step
    float scale = 0;          // metres per pixel
    bool paused = false;
    bool stepCapLogged = false;  // the steps of a frame were capped
    CollisionCategorySlot categories[PHYSICS_CATEGORY_SLOTS];
    // Soft-body particles: the system, the group definition the group
    // built-ins fill across calls (it stays for the next group) and the
    // groups made, by slot (null: empty; a freed slot is reused).
    PhysicsParticleSystem* particles = nullptr;
    PhysicsParticleGroupDef pendingGroup;
    PendingParticleShape pendingShape;
    PhysicsParticleGroup** particleGroups = nullptr;
    int32_t particleGroupCount = 0;
    int32_t* freeGroupSlots = nullptr;  // the empty slots, a min-heap
    int32_t freeGroupSlotCount = 0;

    // Gravity (0, 10) m/s².
    CPhysicsWorld(int updateSpeed, float scale);
    // An empty world with the source's update speed, iterations, scale and
    // current gravity.
    static CPhysicsWorld* CopyConstruct(const CPhysicsWorld* source);
    // Destroys every body with its instance's physics object (the instance's
    // slot is cleared), then the library world.
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // At most PHYSICS_MAX_ITERATIONS, with a log line when capped.
    void SetIterations(int count);
    // Wakes every sleeping dynamic body unless the gravity is (0, 0).
    void SetGravity(float x, float y);

    // The slot of the object's category (made and linked to the slots of the
    // object's collision partners), or -1: no partners, or no slot left
    // (reported).
    int AssignCollisionCategory(int objectIndex);
    static int FindCategoryOwner(int objectIndex, int partnerCount);

    // Binds the template to the instance's body (made on the first binding,
    // at the instance's position less the offset in pixels rotated by the
    // instance's angle). The fixture's id within the body, or -1.
    int BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Destroys the object's body (its fixtures and joints with it), first
    // dropping its fixtures from the contact stack.
    void DestroyBody(CPhysicsObject* object);

    // The step: kinematic bodies on paths, the library steps, the write-back
    // and the collision events. fps below 1 does nothing. At most
    // PHYSICS_MAX_STEPS_PER_FRAME library steps a frame: a faster update
    // speed is taken as that many (logged once per world).
    void Update(int fps, bool anyOnPath);
    void MoveKinematicOnPaths();
    void DispatchCollisionEvents();

    void AddContact(b2Contact* contact) { contacts.Push(contact); }
    // Entries that name the fixture, or any fixture of the body, lose it.
    void ForgetFixture(const b2Fixture* fixture);
    void ForgetBody(const b2Body* body);

    // The current contact seen by one of its instances: points and normals.
    int GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int n, float* x, float* y) const;   // pixels
    bool GetCollisionNormal(const CInstance* instance, int n, float* x, float* y) const;  // unit

    // Whether the instance's fixtures, placed at (x, y) metres and angle
    // radians, overlap the other's body where it is.
    bool TestOverlap(const CInstance* instance, const CInstance* other, float x, float y, float angle) const;

    // Joints between body A (a's) and body B (b's), defined with the joints
    // in CPhysicsJoint.cpp. Each wakes both bodies and returns the new
    // joint's id, or -1 when the library refuses the joint (reported through
    // the physics checks). Anchors and ground anchors are pixels; the
    // pulley's body anchors are local points in metres.
    int CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            bool collide);
    int CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                        float maxLength, bool collide);  // maxLength in pixels
    int CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                            float upperAngle, bool limit, float maxMotorTorque, float motorSpeed, bool motor,
                            bool collide);  // angles in radians
    int CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             float lowerTranslation, float upperTranslation, bool limit, float maxMotorForce,
                             float motorSpeed, bool motor, bool collide);  // translations in pixels
    int CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1, float groundX2,
                          float groundY2, float localX1, float localY1, float localX2, float localY2, float ratio,
                          bool collide);
    int CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                         bool motor, float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio,
                         bool collide);
    // The reference angle in degrees of the instances' sense (image_angle).
    int CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                        float frequency, float dampingRatio, bool collide);
    int CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                            float maxTorque, bool collide);
    // -1 unless both joints are revolute or prismatic.
    int CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                        float ratio);
    bool DeleteJoint(int id);

    // Soft-body particles (CPhysicsWorld_Particles.cpp). Positions, lengths
    // and speeds in pixels, angles in degrees unless named otherwise;
    // colours 0x00BBGGRR with alpha 0 to 1; a category 0 is none. Particle
    // numbers, slots and ranges out of range do nothing and read 0.
    int CreateParticle(uint32_t flags, uint32_t colour, int category, float x, float y, float xVelocity,
                       float yVelocity, float alpha);  // -1 when none could be made
    void DeleteParticle(int index);
    void DeleteParticlesInCircle(float x, float y, float radius);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInPolygon(const b2Vec2* points, int count);  // the first 8 points count
    void SetParticleFlags(int index, uint32_t flags);
    void SetParticleCategoryFlags(int category, uint32_t flags);  // category 0: every particle

    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, uint32_t colour, int category, float x, float y,
                            float angle, float xVelocity, float yVelocity, float angularVelocity, float alpha,
                            float strength);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float halfWidth, float halfHeight);  // 0 counts as 1
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    int EndParticleGroup();  // the slot, or -1 when the shape is refused
    void JoinParticleGroups(int first, int second);
    void DeleteParticleGroup(int slot);
    PhysicsParticleGroup* ParticleGroup(int slot) const;  // null: invalid or empty
    // Empties the slot of a group the particle system frees (its particles
    // all gone).
    static void ForgetParticleGroup(void* world, PhysicsParticleGroup* group);
    void SetParticleGroupFlags(int slot, uint32_t flags);
    uint32_t GetParticleGroupFlags(int slot) const;
    int GetParticleGroupCount(int slot) const;
    float GetParticleGroupMass(int slot) const;
    float GetParticleGroupInertia(int slot) const;
    float GetParticleGroupCentreX(int slot) const;
    float GetParticleGroupCentreY(int slot) const;
    float GetParticleGroupVelocityX(int slot) const;
    float GetParticleGroupVelocityY(int slot) const;
    float GetParticleGroupAngularVelocity(int slot) const;
    float GetParticleGroupX(int slot) const;
    float GetParticleGroupY(int slot) const;
    float GetParticleGroupAngle(int slot) const;

    // Writes the fields the data flags choose of particles first to end - 1
    // at the buffer's position, which is then put back where it was.
    void WriteParticleData(IBuffer* buffer, uint32_t dataFlags, int first, int end) const;
    void GetParticleData(IBuffer* buffer, uint32_t dataFlags) const;
    void GetOneParticleData(int index, IBuffer* buffer, uint32_t dataFlags) const;
    void GetParticleGroupData(int slot, IBuffer* buffer, uint32_t dataFlags) const;

    // One quad of the sprite's frame per particle whose flags are 0 or share
    // a bit with the mask and whose category is the one given (0: any).
    void DrawParticleSprites(uint32_t mask, int category, int sprite, int subimage) const;
    void DrawParticleSpritesExt(uint32_t mask, int category, int sprite, int subimage, uint32_t colour, float xscale,
                                float yscale, float angleRadians, float alpha) const;
};

// The library steps per second of a world for the room: the game clock's
// rate (truncated) in games of the layer model, else the room's speed.
int PhysicsWorld_UpdateSpeed(const CRoom* room);
// The current room's world, null without a room or world.
CPhysicsWorld* PhysicsWorld_Current();
