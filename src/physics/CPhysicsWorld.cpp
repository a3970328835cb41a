// The physics world of a room.
#include "physics/CPhysicsWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/Error.h"
#include "core/FrameTimer.h"
#include "core/MemoryManager.h"
#include "core/ProfilerScope.h"
#include "data/GameHeader.h"
#include "physics/CPhysicsJoint.h"
#include "physics/CPhysicsObject.h"
#include "physics/PhysicsFixture.h"
#include "physics/PhysicsLibrary.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/Run.h"

const float PI = 3.14159265358979f;
const int CONTACT_STACK_GROWTH = 10;

static CInstance* InstanceOf(const b2Body* body)
{
    return (CInstance*)const_cast<b2Body*>(body)->GetUserData().pointer;
}

int PhysicsWorld_UpdateSpeed(const CRoom* room)
{
    if (GameData_LayerModel()) return (int)FrameTimer_GetFps(&GameTimer);
    return room ? room->speed : 0;
}

CPhysicsWorld* PhysicsWorld_Current() { return Current_Room ? Current_Room->physicsWorld : nullptr; }

// ---- life ----

CPhysicsWorld::CPhysicsWorld(int updateSpeed, float scale) : updateSpeed(updateSpeed), scale(scale)
{
    contacts.capacity = CONTACT_STACK_GROWTH;
    contacts.entries = (CPhysicsContactEntry*)MEMORY_ALLOC(sizeof(CPhysicsContactEntry) * CONTACT_STACK_GROWTH);
    world = PhysicsLibrary_CreateWorld(0, 10);
    listener = new CRunnerContactListener(this);
    world->SetContactListener(listener);
    for (CollisionCategorySlot& slot : categories) slot = {-1, 0, 0};
    particles = new PhysicsParticleSystem();
    particles->groupFreed = ForgetParticleGroup;
    particles->context = this;
}

CPhysicsWorld* CPhysicsWorld::CopyConstruct(const CPhysicsWorld* source)
{
    auto* copy = new CPhysicsWorld(source->updateSpeed, source->scale);
    copy->iterations = source->iterations;
    b2Vec2 gravity = source->world->GetGravity();
    copy->world->SetGravity(gravity);
    return copy;
}

CPhysicsWorld::~CPhysicsWorld()
{
    delete particles;
    MEMORY_FREE(particleGroups);
    MEMORY_FREE(freeGroupSlots);
    world->SetContactListener(nullptr);
    delete listener;
    // Instances of any room, active or not, lose their objects with the
    // bodies, so none reaches this world afterwards.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->physicsObject == nullptr) continue;
        CPhysicsObject* object = instance->physicsObject;
        object->body = nullptr;
        delete object;
        instance->physicsObject = nullptr;
    }
    PhysicsJoint_ForgetWorld(this);
    PhysicsLibrary_DestroyWorld(world);
    contacts.Free();
}

void CPhysicsWorld::SetIterations(int count)
{
    if (count > PHYSICS_MAX_ITERATIONS) {
        dbg_csol->Output("Physics world iterations %d capped at %d\n", count, PHYSICS_MAX_ITERATIONS);
        count = PHYSICS_MAX_ITERATIONS;
    }
    iterations = count;
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    if (!PhysicsLibrary_SetGravity(world, x, y)) return;
    if (x == 0 && y == 0) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
    }
}

// ---- collision categories ----

static int CountPairsWith(int objectIndex)
{
    int count = 0;
    for (int i = 0; i < CollisionPairList.count; i++) {
        const CollisionPair& pair = CollisionPairList.pairs[i];
        if (pair.a == objectIndex || pair.b == objectIndex) count++;
    }
    return count;
}

int CPhysicsWorld::FindCategoryOwner(int objectIndex, int partnerCount)
{
    int current = objectIndex;
    for (;;) {
        CObject* object = Object_Get(current);
        int parent = object ? object->parent : -1;
        if (parent < 0 || !Object_Exists(parent) || parent == current) return current;
        if (CountPairsWith(parent) != partnerCount) return current;
        current = parent;
    }
}

int CPhysicsWorld::AssignCollisionCategory(int objectIndex)
{
    int partners = CountPairsWith(objectIndex);
    if (partners == 0) return -1;
    int owner = FindCategoryOwner(objectIndex, partners);
    int chosen = -1;
    for (int i = 0; i < PHYSICS_CATEGORY_SLOTS && chosen < 0; i++) {
        if (categories[i].owner == owner) chosen = i;
    }
    for (int i = 0; i < PHYSICS_CATEGORY_SLOTS && chosen < 0; i++) {
        if (categories[i].owner != -1) continue;
        chosen = i;
        categories[i].owner = owner;
        categories[i].category = (int64_t)(int32_t)(1u << i);
        categories[i].mask = 0;
    }
    if (chosen < 0) {
        char text[512];
        snprintf(text, sizeof text,
                 "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                 "overheads where possible.",
                 Object_GetName(owner));
        Error_Report(text, 0);
        return -1;
    }
    CollisionCategorySlot& slot = categories[chosen];
    for (int i = 0; i < CollisionPairList.count; i++) {
        const CollisionPair& pair = CollisionPairList.pairs[i];
        int partner = pair.a == objectIndex ? pair.b : pair.b == objectIndex ? pair.a : -1;
        if (partner < 0) continue;
        for (CollisionCategorySlot& other : categories) {
            if (other.owner != partner) continue;
            slot.mask |= other.category;
            other.mask |= slot.category;
        }
    }
    return chosen;
}

// ---- binding ----

static const char* ObjectName(const CInstance* instance)
{
    return instance->object && instance->object->name ? instance->object->name : "<undefined>";
}

int CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    if (!PhysicsFixture_PrepareShape(fixture, instance)) return -1;
    if (fixture->shape == nullptr) {
        char text[512];
        snprintf(text, sizeof text, "No fixture shape data present for %s\n", ObjectName(instance));
        Error_Show(text, 1);
        return -1;
    }
    int slot = AssignCollisionCategory(instance->objectIndex);
    uint32_t category = slot >= 0 ? (uint32_t)categories[slot].category : 0;
    uint32_t mask = slot >= 0 ? (uint32_t)categories[slot].mask : 0;
    PhysicsLibrary_SetFilterBits(&fixture->definition, category, mask);

    if (CPhysicsObject* object = instance->physicsObject) {
        b2Fixture* made = PhysicsLibrary_CreateFixture(object->body, &fixture->definition);
        return made ? object->AddFixture(made) : -1;
    }

    b2BodyDef def;
    def.type = fixture->definition.density > 0 ? b2_dynamicBody : fixture->kinematic ? b2_kinematicBody : b2_staticBody;
    float angle = instance->imageAngle * -PI / 180.0f;
    float rx = 0, ry = 0;
    if (offsetX != 0 || offsetY != 0) {
        rx = offsetX * std::cos(angle) - offsetY * std::sin(angle);
        ry = offsetY * std::cos(angle) + offsetX * std::sin(angle);
    }
    def.position.Set((instance->x - rx) * scale, (instance->y - ry) * scale);
    def.angle = angle;
    def.linearDamping = fixture->linearDamping;
    def.angularDamping = fixture->angularDamping;
    def.allowSleep = true;
    def.awake = fixture->awake;
    def.userData.pointer = (uintptr_t)instance;
    b2Body* body = PhysicsLibrary_CreateBody(world, &def);
    if (body == nullptr) return -1;
    b2Fixture* made = PhysicsLibrary_CreateFixture(body, &fixture->definition);
    if (made == nullptr) {
        world->DestroyBody(body);
        return -1;
    }
    auto* object = new CPhysicsObject(this, body);
    object->offsetX = offsetX;
    object->offsetY = offsetY;
    object->previousX = body->GetPosition().x;
    object->previousY = body->GetPosition().y;
    object->categorySlot = slot;
    instance->physicsObject = object;
    int id = object->AddFixture(made);

    for (b2Body* other = world->GetBodyList(); other; other = other->GetNext()) {
        CInstance* owner = InstanceOf(other);
        if (owner == nullptr || owner->physicsObject == nullptr || owner->physicsObject->categorySlot < 0) continue;
        const CollisionCategorySlot& bits = categories[owner->physicsObject->categorySlot];
        for (b2Fixture* f = other->GetFixtureList(); f; f = f->GetNext()) {
            PhysicsLibrary_SetFilterBits(f, (uint32_t)bits.category, (uint32_t)bits.mask);
        }
    }
    return id;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (object->body == nullptr) return;
    // The library destroys the body's joints with it; their wrappers go
    // first, gear joints before the joints they couple.
    PhysicsJoint_DeleteOnBody(this, object->body);
    ForgetBody(object->body);
    world->DestroyBody(object->body);
    object->body = nullptr;
}

// ---- the step ----

void CPhysicsWorld::MoveKinematicOnPaths()
{
    if (Current_Room == nullptr) return;
    CInstance* next;
    for (CInstance* instance = Current_Room->activeHead; instance; instance = next) {
        next = instance->next;
        if (instance->pathIndex < 0) continue;
        if (instance->AdvancePath()) PerformInstanceEvent(instance, instance, EVENT_OTHER, 8);
        CPhysicsObject* object = instance->physicsObject;
        if (object == nullptr || object->body == nullptr || object->body->GetType() == b2_dynamicBody) continue;
        // The path gives the instance's place; the body's origin lies the
        // rotated binding offset away, as at binding and write-back.
        float angle = object->body->GetAngle();
        float rx = 0, ry = 0;
        if (object->offsetX != 0 || object->offsetY != 0) {
            rx = object->offsetX * std::cos(angle) - object->offsetY * std::sin(angle);
            ry = object->offsetY * std::cos(angle) + object->offsetX * std::sin(angle);
        }
        float s = object->world->scale;
        object->SetPosition((instance->x - rx) * s, (instance->y - ry) * s);
    }
}

void CPhysicsWorld::Update(int fps, bool anyOnPath)
{
    ProfilerRoutineScope profile(PROFILE_PhysicsWorldUpdate);
    if (fps < 1) return;
    if (anyOnPath) MoveKinematicOnPaths();
    if (paused) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->physicsObject == nullptr) continue;
        instance->physicsObject->previousX = body->GetPosition().x;
        instance->physicsObject->previousY = body->GetPosition().y;
    }
    if (updateSpeed > 0) {
        // update speed / fps steps of 1 / update speed, the last one covering
        // what is left of the frame, counted in integers.
        int64_t speed = updateSpeed;
        if (speed > (int64_t)PHYSICS_MAX_STEPS_PER_FRAME * fps) {
            speed = (int64_t)PHYSICS_MAX_STEPS_PER_FRAME * fps;
            if (!stepCapLogged) {
                dbg_csol->Output("Physics world update speed %d at %d frames a second capped at %d steps a frame\n",
                                 updateSpeed, fps, PHYSICS_MAX_STEPS_PER_FRAME);
                stepCapLogged = true;
            }
        }
        float h = 1.0f / (float)speed;
        int64_t whole = speed / fps, rest = speed % fps;
        for (int64_t i = 0; i < whole; i++) {
            world->Step(h, iterations, iterations);
            particles->Step(world, h, h);
        }
        if (rest > 0) {
            float dt = h * ((float)rest / (float)fps);
            world->Step(dt, iterations, iterations);
            particles->Step(world, dt, h);
        }
    }
    world->ClearForces();
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->physicsObject == nullptr) continue;
        const CPhysicsObject* object = instance->physicsObject;
        float a = body->GetAngle();
        // A body the library lost to overflow leaves its instance where it was.
        if (!std::isfinite(a) || !std::isfinite(body->GetPosition().x) || !std::isfinite(body->GetPosition().y))
            continue;
        float rx = 0, ry = 0;
        if (object->offsetX != 0 || object->offsetY != 0) {
            rx = object->offsetX * std::cos(a) - object->offsetY * std::sin(a);
            ry = object->offsetY * std::cos(a) + object->offsetX * std::sin(a);
        }
        instance->x = rx + body->GetPosition().x / scale;
        instance->y = ry + body->GetPosition().y / scale;
        instance->SetImageAngle(a * -180.0f / PI);
        instance->MarkBoxDirty();
    }
    DispatchCollisionEvents();
}

// ---- contacts ----

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { world->AddContact(contact); }

static uint32_t PairHash(const b2Fixture* a, const b2Fixture* b)
{
    uintptr_t low = (uintptr_t)(a < b ? a : b), high = (uintptr_t)(a < b ? b : a);
    uint64_t key = (uint64_t)low * 0x9E3779B97F4A7C15ull ^ ((uint64_t)high + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return (uint32_t)(key >> 32);
}

static bool SamePair(const CPhysicsContactEntry& e, const b2Fixture* a, const b2Fixture* b)
{
    return (e.fixtureA == a && e.fixtureB == b) || (e.fixtureA == b && e.fixtureB == a);
}

// The slot of the pair's entry in the index, or the free slot where it goes.
static int32_t* IndexSlot(CPhysicsContactStack* stack, const b2Fixture* a, const b2Fixture* b)
{
    uint32_t mask = (uint32_t)stack->indexSize - 1;
    for (uint32_t i = PairHash(a, b) & mask;; i = (i + 1) & mask) {
        int32_t* slot = &stack->index[i];
        if (*slot == 0 || SamePair(stack->entries[*slot - 1], a, b)) return slot;
    }
}

// Fills the index again from the entries in use, at a size for at least
// `count` entries.
static void Reindex(CPhysicsContactStack* stack, int count)
{
    int size = 16;
    while (size < 2 * count) size *= 2;
    if (size != stack->indexSize) {
        MEMORY_FREE(stack->index);
        stack->index = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * (size_t)size);
        stack->indexSize = size;
    }
    memset(stack->index, 0, sizeof(int32_t) * (size_t)stack->indexSize);
    for (int i = 0; i < stack->count; i++) {
        *IndexSlot(stack, stack->entries[i].fixtureA, stack->entries[i].fixtureB) = i + 1;
    }
    stack->indexStale = false;
}

void CPhysicsContactStack::Push(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold worldManifold;
    worldManifold.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                             b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    if (indexStale || 2 * (count + 1) > indexSize) Reindex(this, count + 1);
    int32_t* slot = IndexSlot(this, a, b);
    CPhysicsContactEntry* entry = *slot ? &entries[*slot - 1] : nullptr;
    if (entry != nullptr && entry->manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
        // Once per world: a frame of many sub-steps would repeat it without end.
        if (!manifoldsWarned) dbg_csol->Output("WARNING: Too many manifolds in collision\n");
        manifoldsWarned = true;
        return;
    }
    if (entry == nullptr) {
        if (count == capacity) {
            // Grows by half (at least 10 entries) so that a frame of many
            // contacts copies the array only a few times.
            // A contact that cannot be held is not reported.
            int grown = capacity + (capacity / 2 > CONTACT_STACK_GROWTH ? capacity / 2 : CONTACT_STACK_GROWTH);
            if (grown < capacity || !MEMORY_GROW(entries, (size_t)grown)) return;
            capacity = grown;
        }
        entry = &entries[count++];
        *slot = count;
        entry->manifoldCount = 0;
        entry->fixtureA = a;
        entry->fixtureB = b;
    }
    int filled = entry->manifoldCount++;
    entry->manifolds[filled] = *contact->GetManifold();
    entry->worldManifolds[filled].normal = worldManifold.normal;
    for (int i = 0; i < b2_maxManifoldPoints; i++) entry->worldManifolds[filled].points[i] = worldManifold.points[i];
}

CPhysicsContactEntry* CPhysicsContactStack::Pop()
{
    if (count < 1) return nullptr;
    indexStale = true;
    return &entries[--count];
}

void CPhysicsContactStack::Free()
{
    MEMORY_FREE(entries);
    MEMORY_FREE(index);
    entries = nullptr;
    index = nullptr;
    count = capacity = indexSize = 0;
}

static void Forget(CPhysicsContactEntry* entry, const b2Fixture* fixture, const b2Body* body)
{
    if (entry->fixtureA && (entry->fixtureA == fixture || entry->fixtureA->GetBody() == body)) entry->fixtureA = nullptr;
    if (entry->fixtureB && (entry->fixtureB == fixture || entry->fixtureB->GetBody() == body)) entry->fixtureB = nullptr;
}

void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture)
{
    for (int i = 0; i < contacts.count; i++) Forget(&contacts.entries[i], fixture, nullptr);
    if (currentContact) Forget(currentContact, fixture, nullptr);
    contacts.indexStale = true;
}

void CPhysicsWorld::ForgetBody(const b2Body* body)
{
    for (int i = 0; i < contacts.count; i++) Forget(&contacts.entries[i], nullptr, body);
    if (currentContact) Forget(currentContact, nullptr, body);
    contacts.indexStale = true;
}

// Both fixtures still there and both instances still wanted.
static bool Reportable(const CPhysicsContactEntry* entry, CInstance** a, CInstance** b)
{
    if (entry->fixtureA == nullptr || entry->fixtureB == nullptr) return false;
    *a = InstanceOf(entry->fixtureA->GetBody());
    *b = InstanceOf(entry->fixtureB->GetBody());
    return *a && *b && !(*a)->marked && !(*b)->marked;
}

void CPhysicsWorld::DispatchCollisionEvents()
{
    while (CPhysicsContactEntry* entry = contacts.Pop()) {
        CInstance *a, *b;
        if (!Reportable(entry, &a, &b)) continue;
        currentContact = entry;
        PerformInstanceEvent(a, b, EVENT_COLLISION, b->objectIndex);
        // The first event may have removed a fixture, destroyed a body or
        // destroyed either instance: the contact is then gone.
        if (Reportable(entry, &a, &b)) PerformInstanceEvent(b, a, EVENT_COLLISION, a->objectIndex);
        currentContact = nullptr;
    }
}

static bool TakesPart(const CPhysicsContactEntry* entry, const CInstance* instance)
{
    if (entry == nullptr || instance == nullptr) return false;
    if (entry->fixtureA && InstanceOf(entry->fixtureA->GetBody()) == instance) return true;
    return entry->fixtureB && InstanceOf(entry->fixtureB->GetBody()) == instance;
}

int CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const
{
    if (!TakesPart(currentContact, instance)) return 0;
    int total = 0;
    for (int i = 0; i < currentContact->manifoldCount; i++) total += currentContact->manifolds[i].pointCount;
    return total;
}

// The manifold slot holding point n of the current contact and the point's
// place in it; false when there is none.
static bool FindPoint(const CPhysicsWorld* world, const CInstance* instance, int n, int* slot, int* place)
{
    if (n < 0 || n >= world->GetCollisionPointCount(instance)) return false;
    const CPhysicsContactEntry* entry = world->currentContact;
    int before = 0;
    for (int i = 0; i < entry->manifoldCount; i++) {
        int points = entry->manifolds[i].pointCount;
        if (n < before + points) {
            *slot = i;
            *place = n - before;
            return true;
        }
        before += points;
    }
    return false;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int n, float* x, float* y) const
{
    int slot, place;
    if (!FindPoint(this, instance, n, &slot, &place)) return false;
    *x = currentContact->worldManifolds[slot].points[place].x / scale;
    *y = currentContact->worldManifolds[slot].points[place].y / scale;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int n, float* x, float* y) const
{
    int slot, place;
    if (!FindPoint(this, instance, n, &slot, &place)) return false;
    *x = currentContact->worldManifolds[slot].normal.x;
    *y = currentContact->worldManifolds[slot].normal.y;
    return true;
}

// ---- overlap ----

bool CPhysicsWorld::TestOverlap(const CInstance* instance, const CInstance* other, float x, float y,
                                float angle) const
{
    if (instance == nullptr || other == nullptr) return false;
    const CPhysicsObject* mine = instance->physicsObject;
    const CPhysicsObject* theirs = other->physicsObject;
    if (mine == nullptr || theirs == nullptr || mine->body == nullptr || theirs->body == nullptr) return false;
    b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& where = theirs->body->GetTransform();
    for (const b2Fixture* f = mine->body->GetFixtureList(); f; f = f->GetNext()) {
        for (const b2Fixture* g = theirs->body->GetFixtureList(); g; g = g->GetNext()) {
            if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, placed, where)) return true;
        }
    }
    return false;
}
