// The physics built-ins.
#include "physics/Function_Physics.h"

#include <cmath>
#include <cstdio>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "physics/CPhysicsJoint.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/Function_PhysicsParticles.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsFixture.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"

// Turns script calls into physics work: a built-in reads its arguments by index, looks up the
// fixture, body, joint or world it needs, and passes the work on. The lookup helpers report what
// is missing and return null, so the caller only has to stop. Pixel lengths are multiplied by the
// world's scale for fixture shapes, the points where forces act and the overlap test, while joint
// coordinates are passed on unscaled. Built-ins with an instance target walk it through
// ForEachTarget, with a callback and a context struct that carries inputs in and the result out.
// One table at the end drives the registration.
static const char NO_ROOM[] = "No room is available to create a physics world for";
static const char NO_WORLD[] = "The current room does not have a physics world representation";
static const char NO_BODY[] = "The instance does not have an associated physics representation";
static const char NO_FIXTURE[] = "The physics fixture does not exist";
// Shared by binding and removing, and given for a missing room as well as a missing world, so
// scripts see one text for both cases.
static const char NO_BIND_WORLD[] = "Cannot bind a fixture if no physics world exists for the current room";
static const char NOT_VALID[] = "  is not valid.";
static const char OVERLAP_NOT_VALID[] = "physics_test_overlap:   is not valid.";
// Reported when PhysicsFixture_AddPoint refuses a point, so the script hears of a bad shape at the
// point that spoils it.
static const char BAD_POINT[] =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Replaced by the caller's own id before the lookup, so -1 goes through the instance id branch of
// ForEachTarget like an id written out in the script.
const int TARGET_SELF = -1;
const int TARGET_ALL = -3;
// Splits one integer argument into two ranges: 100000 and above is looked up as an instance id,
// anything lower as an object index once the negative special values are dealt with. 99999 is
// therefore still an object index.
const int INSTANCE_ID_BASE = 100000;
const float PI = 3.14159265358979f;

// Control comes back here after the message, so reporting does not end a built-in. The caller must
// return by itself, or it would go on with a null pointer.
static void Report(const char* message) { Error_Report(message, 0); }

static void SetReal(RValue* result, double value) { RValue_SetReal(result, value); }

// The current room's world; reports the missing room or world with the
// messages given (null: the usual ones).
static CPhysicsWorld* WorldOrReport(const char* noRoom = NO_WORLD, const char* noWorld = NO_WORLD)
{
    // The room is tested first because the world is reached through it. The default text for a
    // missing room is the missing-world one, so most callers sound the same in both cases; the
    // world setters pass NO_ROOM to tell them apart.
    if (Current_Room == nullptr) {
        Report(noRoom);
        return nullptr;
    }
    // Falls through on purpose: after the report the null world itself is returned, so callers
    // need a single null test.
    if (Current_Room->physicsWorld == nullptr) Report(noWorld);
    return Current_Room->physicsWorld;
}

// Gives code outside this source file the same lookup with the default texts, since WorldOrReport
// itself is static.
CPhysicsWorld* Physics_WorldOrReport() { return WorldOrReport(); }

// Takes the fixture id from argument 0, which is why the built-ins that use it keep the id first
// and their own values from argument 1 on.
static CPhysicsFixture* FixtureOrReport(RValue* args)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(TNGetInt32(args, 0));
    if (fixture == nullptr) Report(NO_FIXTURE);
    return fixture;
}

// Requires both the physics object and its body, so a caller that gets a non-null result can use
// object->body without another test. A null self is treated like an instance without physics.
static CPhysicsObject* ObjectOrReport(CInstance* self)
{
    CPhysicsObject* object = self ? self->physicsObject : nullptr;
    if (object == nullptr || object->body == nullptr) {
        Report(NO_BODY);
        return nullptr;
    }
    return object;
}

// ---- instance targets ----

// Visits each instance the target names, in order, until a visit returns
// true. False when the target is an instance id that names no instance.
typedef bool (*TargetVisit)(CInstance* instance, void* context);

// An instance that is marked or deactivated is skipped when a group is walked. An instance named
// by its own id is not put through this test.
static bool Counts(const CInstance* instance) { return !instance->marked && !instance->deactivated; }

// Resolves the target in a fixed order: self, all, instance id, object. The return value speaks
// only of a dead instance id; an unknown object, an object without instances or a missing room
// still gives true, so the caller keeps its default result and reports nothing. The visit's own
// answer only stops the walk and is not passed back, so results have to travel through context.
static bool ForEachTarget(CInstance* self, int target, TargetVisit visit, void* context)
{
    // With self at id 100005, target -1 becomes 100005 and takes the id branch below. Without a
    // self the value stays -1 and goes on to the object lookup.
    if (target == TARGET_SELF && self) target = self->id;
    if (target == TARGET_ALL) {
        if (Current_Room == nullptr) return true;
        CInstance* next;
        for (CInstance* instance = Current_Room->activeHead; instance; instance = next) {
            // The successor is read before the visit, so the walk can go on even if the visit
            // unlinks this instance from the list.
            next = instance->next;
            if (Counts(instance) && visit(instance, context)) break;
        }
        return true;
    }
    if (target >= INSTANCE_ID_BASE) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance == nullptr) return false;
        // The visit's answer is ignored because there is no further instance to stop before.
        visit(instance, context);
        return true;
    }
    CObject* object = Object_Get(target);
    // An object index that names nothing counts as an empty set, not as an error.
    if (object == nullptr) return true;
    SLinkedListNode* next;
    for (SLinkedListNode* node = object->allInstances.head; node; node = next) {
        // Read ahead for the same reason as in the walk over the room: the node may be gone after
        // the visit.
        next = node->next;
        auto* instance = (CInstance*)node->data;
        if (Counts(instance) && visit(instance, context)) break;
    }
    return true;
}

// ---- world ----

static BUILTIN(F_PhysicsWorldCreate)
{
    // Creates the room's world, or retunes the one it has. The checks come before any change, so a
    // missing room or a refused scale leaves everything as it was.
    if (Current_Room == nullptr) {
        Report(NO_ROOM);
        return;
    }
    // A negative scale passes the check below; only zero, infinities and NaN are refused. Zero
    // would make the divisions on the way out meaningless.
    float scale = TNGetFloat(args, 0);
    // Every length is divided by the scale on its way out.
    if (!Physics_Check(std::isfinite(scale) && scale != 0.0f, L"b2IsValid(scale) && scale != 0.0f")) return;
    int speed = PhysicsWorld_UpdateSpeed(Current_Room);
    // A second call keeps the existing world, and with it whatever was already created there. Only
    // the two fields are assigned; nothing here converts lengths that were stored under the old
    // scale.
    if (CPhysicsWorld* world = Current_Room->physicsWorld) {
        world->scale = scale;
        world->updateSpeed = speed;
        return;
    }
    Current_Room->physicsWorld = new CPhysicsWorld(speed, scale);
}

// The two components go to the world without the pixel scale, unlike the lengths of shapes and the
// positions of forces.
static BUILTIN(F_PhysicsWorldGravity)
{
    CPhysicsWorld* world = WorldOrReport(NO_ROOM);
    if (world) world->SetGravity(TNGetFloat(args, 0), TNGetFloat(args, 1));
}

// Overrides the speed that physics_world_create took from the room. A later physics_world_create
// computes it anew and overwrites this value, so the order of the two calls matters.
static BUILTIN(F_PhysicsWorldUpdateSpeed)
{
    CPhysicsWorld* world = WorldOrReport(NO_ROOM);
    if (world) world->updateSpeed = TNGetInt32(args, 0);
}

static BUILTIN(F_PhysicsWorldUpdateIterations)
{
    CPhysicsWorld* world = WorldOrReport(NO_ROOM);
    if (world) world->SetIterations(TNGetInt32(args, 0));
}

static BUILTIN(F_PhysicsPauseEnable)
{
    // The same text serves for a missing room and a missing world, hence it is passed twice below.
    static const char message[] = "physics_pause_enable() The current room does not have a physics world representation";
    CPhysicsWorld* world = WorldOrReport(message, message);
    if (world) world->paused = TNGetBool(args, 0);
}

// ---- fixtures ----

static BUILTIN(F_PhysicsFixtureCreate)
{
    // The script gets the id, not the pointer; later calls find the fixture again through
    // PhysicsFixture_Find. A failed creation gives -1.
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    SetReal(result, fixture ? fixture->id : -1);
}

// Generates one built-in per property. The statement is pasted after the null test, so it may use
// fixture freely, and its arguments are read only once the fixture is known to exist. It relies on
// the names fixture and args of the generated body, so renaming either breaks the uses below.
#define FIXTURE_SETTER(Name, statement)                                                                      \
    static BUILTIN(F_PhysicsFixture##Name)                                                                   \
    {                                                                                                        \
        CPhysicsFixture* fixture = FixtureOrReport(args);                                                    \
        if (fixture == nullptr) return;                                                                      \
        statement;                                                                                           \
    }

// Kinematic takes no value: the call can only turn it on. The collision group is narrowed to 16
// bits, so 40000 would arrive as -25536. Most values are stored in the fixture's definition, while
// damping, awake and kinematic sit on the fixture itself. The polygon and chain setters need no
// scale because they take no lengths; points are scaled when SetPoint's counterpart AddPoint hands
// them over.
FIXTURE_SETTER(SetKinematic, fixture->kinematic = true)
FIXTURE_SETTER(SetAwake, fixture->awake = TNGetBool(args, 1))
FIXTURE_SETTER(SetDensity, fixture->definition.density = TNGetFloat(args, 1))
FIXTURE_SETTER(SetRestitution, fixture->definition.restitution = TNGetFloat(args, 1))
FIXTURE_SETTER(SetFriction, fixture->definition.friction = TNGetFloat(args, 1))
FIXTURE_SETTER(SetCollisionGroup, fixture->definition.filter.groupIndex = (int16)TNGetInt32(args, 1))
FIXTURE_SETTER(SetSensor, fixture->definition.isSensor = TNGetBool(args, 1))
FIXTURE_SETTER(SetLinearDamping, fixture->linearDamping = TNGetFloat(args, 1))
FIXTURE_SETTER(SetAngularDamping, fixture->angularDamping = TNGetFloat(args, 1))
FIXTURE_SETTER(SetPolygonShape, PhysicsFixture_SetPolygonShape(fixture))
FIXTURE_SETTER(SetChainShape, PhysicsFixture_SetChainShape(fixture, TNGetBool(args, 1)))

// The setters whose lengths are pixels need the world's scale.
#define FIXTURE_SCALED_SETTER(Name, statement)                                                               \
    static BUILTIN(F_PhysicsFixture##Name)                                                                   \
    {                                                                                                        \
        CPhysicsFixture* fixture = FixtureOrReport(args);                                                    \
        if (fixture == nullptr) return;                                                                      \
        CPhysicsWorld* world = WorldOrReport();                                                              \
        if (world == nullptr) return;                                                                        \
        float s = world->scale;                                                                              \
        statement;                                                                                           \
    }

FIXTURE_SCALED_SETTER(SetCircleShape, PhysicsFixture_SetCircleShape(fixture, TNGetFloat(args, 1) * s))
FIXTURE_SCALED_SETTER(SetBoxShape,
                      PhysicsFixture_SetBoxShape(fixture, TNGetFloat(args, 1) * s, TNGetFloat(args, 2) * s))
FIXTURE_SCALED_SETTER(SetEdgeShape, PhysicsFixture_SetEdgeShape(fixture, TNGetFloat(args, 1) * s,
                                                                 TNGetFloat(args, 2) * s, TNGetFloat(args, 3) * s,
                                                                 TNGetFloat(args, 4) * s))
FIXTURE_SCALED_SETTER(AddPoint, if (!PhysicsFixture_AddPoint(fixture, TNGetFloat(args, 1) * s,
                                                             TNGetFloat(args, 2) * s)) Report(BAD_POINT))

namespace {
// Carries the arguments of one bind through ForEachTarget's void pointer. It lives on the stack of
// Bind, which is enough because the walk finishes before Bind returns.
struct Binding {
    CPhysicsWorld* world;
    CPhysicsFixture* fixture;
    float offsetX, offsetY;
    // Starts at -1 and is overwritten at each visit, so after a walk over several instances it
    // holds the value from the last one bound.
    int result;
};
}  // namespace

static bool BindOne(CInstance* instance, void* context)
{
    auto* binding = (Binding*)context;
    // One fixture may be bound to many instances in a walk, each by its own BindFixture call. The
    // offsets are passed on as the script gave them, without scaling here.
    binding->result = binding->world->BindFixture(binding->fixture, instance, binding->offsetX, binding->offsetY);
    // Returning false keeps the walk going, so that all the target's instances get the fixture.
    return false;
}

// Common part of both bind built-ins. The fixture is checked before the world, so when both are
// missing only the fixture is reported.
static void Bind(RValue* result, CInstance* self, RValue* args, float offsetX, float offsetY)
{
    // Set first, so that each early return below already leaves a defined result.
    SetReal(result, -1);
    CPhysicsFixture* fixture = FixtureOrReport(args);
    if (fixture == nullptr) return;
    CPhysicsWorld* world = WorldOrReport(NO_BIND_WORLD, NO_BIND_WORLD);
    if (world == nullptr) return;
    Binding binding = {world, fixture, offsetX, offsetY, -1};
    // Fails only when argument 1 is an instance id that names nothing. An object with no live
    // instances is no error: nothing is bound and the result is -1.
    if (!ForEachTarget(self, TNGetInt32(args, 1), BindOne, &binding)) {
        Report(NOT_VALID);
        return;
    }
    SetReal(result, binding.result);
}

static BUILTIN(F_PhysicsFixtureBind) { Bind(result, self, args, 0, 0); }
// The offsets are read here, before the fixture and the world are looked up.
static BUILTIN(F_PhysicsFixtureBindExt) { Bind(result, self, args, TNGetFloat(args, 2), TNGetFloat(args, 3)); }

static BUILTIN(F_PhysicsFixtureDelete)
{
    // The id goes straight to the delete call, whose false return stands for an unknown fixture,
    // so no separate lookup is needed.
    if (!PhysicsFixture_Delete(TNGetInt32(args, 0))) Report(NO_FIXTURE);
}

// ---- bodies ----

// Operations that need the body and the world's scale.
#define BODY_IN_WORLD(Name, statement)                                                                       \
    static BUILTIN(F_Physics##Name)                                                                          \
    {                                                                                                        \
        CPhysicsObject* object = ObjectOrReport(self);                                                       \
        if (object == nullptr) return;                                                                       \
        if (WorldOrReport() == nullptr) return;                                                              \
        float s = object->world->scale;                                                                      \
        statement;                                                                                           \
    }

// In the force and impulse calls only arguments 0 and 1, the position, are scaled; the force or
// impulse in 2 and 3 passes unchanged. With a scale of 0.1, a position of 200, 50 becomes 20, 5.
// For the mass properties it is the middle pair, arguments 1 and 2, that is scaled. The scale
// comes from the body's own world, while the current room is only asked whether it has a world at
// all.
BODY_IN_WORLD(ApplyForce, object->ApplyForce(TNGetFloat(args, 0) * s, TNGetFloat(args, 1) * s,
                                             TNGetFloat(args, 2), TNGetFloat(args, 3)))
BODY_IN_WORLD(ApplyImpulse, object->ApplyImpulse(TNGetFloat(args, 0) * s, TNGetFloat(args, 1) * s,
                                                 TNGetFloat(args, 2), TNGetFloat(args, 3)))
BODY_IN_WORLD(ApplyAngularImpulse, object->ApplyAngularImpulse(TNGetFloat(args, 0)))
BODY_IN_WORLD(ApplyLocalForce, object->ApplyLocalForce(TNGetFloat(args, 0) * s, TNGetFloat(args, 1) * s,
                                                       TNGetFloat(args, 2), TNGetFloat(args, 3)))
BODY_IN_WORLD(ApplyLocalImpulse, object->ApplyLocalImpulse(TNGetFloat(args, 0) * s, TNGetFloat(args, 1) * s,
                                                           TNGetFloat(args, 2), TNGetFloat(args, 3)))
BODY_IN_WORLD(MassProperties, object->SetMassProperties(TNGetFloat(args, 0), TNGetFloat(args, 1) * s,
                                                        TNGetFloat(args, 2) * s, TNGetFloat(args, 3)))

static BUILTIN(F_PhysicsApplyTorque)
{
    // Nothing is scaled here, so the body is enough and the current room's world is not looked up.
    if (CPhysicsObject* object = ObjectOrReport(self)) object->ApplyTorque(TNGetFloat(args, 0));
}

namespace {
// Holds the test position already in world units and the angle in radians, so both are converted
// once and not again for each instance visited.
struct Overlap {
    CPhysicsWorld* world;
    CInstance* self;
    float x, y, angle;
    bool found;
};
}  // namespace

static bool OverlapOne(CInstance* instance, void* context)
{
    auto* test = (Overlap*)context;
    // Overwritten at each visit, so the walk must end at the first hit; going on would let a later
    // miss erase it.
    test->found = test->world->TestOverlap(test->self, instance, test->x, test->y, test->angle);
    return test->found;
}

static BUILTIN(F_PhysicsTestOverlap)
{
    SetReal(result, 0);
    // Only the caller's body is demanded. The test also rules out a null self, so target -1 does
    // resolve to the caller below.
    if (ObjectOrReport(self) == nullptr) return;
    CPhysicsWorld* world = WorldOrReport();
    if (world == nullptr) return;
    // Positions are scaled and degrees become radians: with a scale of 0.1, x = 320 gives 32, and
    // an angle of 90 gives about 1.5708.
    Overlap test = {world, self, TNGetFloat(args, 0) * world->scale, TNGetFloat(args, 1) * world->scale,
                    TNGetFloat(args, 2) * PI / 180.0f, false};
    if (!ForEachTarget(self, TNGetInt32(args, 3), OverlapOne, &test)) {
        Report(OVERLAP_NOT_VALID);
        return;
    }
    // The answer is 1 if at least one instance of the target overlaps, and 0 if none does or the
    // target set is empty.
    SetReal(result, test.found ? 1 : 0);
}

namespace {
// The fixture id looked for on each instance, and the outcome on its way back to the built-in.
struct Removal {
    int id;
    int result;
};
}  // namespace

static bool RemoveOne(CInstance* instance, void* context)
{
    auto* removal = (Removal*)context;
    CPhysicsObject* object = instance->physicsObject;
    // An instance without a body is passed over silently and leaves the result alone. Thus -1
    // means that no visited instance had a body, while 0 or 1 is the answer for the last one that
    // had.
    if (object && object->body) removal->result = object->RemoveFixture(removal->id) ? 1 : 0;
    return false;
}

// The target is argument 0 and the fixture id argument 1, the reverse of the order in
// physics_fixture_bind.
static BUILTIN(F_PhysicsRemoveFixture)
{
    SetReal(result, -1);
    // The world is not used afterwards; the test only makes the call stop with a message when the
    // room has none.
    if (WorldOrReport(NO_BIND_WORLD, NO_BIND_WORLD) == nullptr) return;
    Removal removal = {TNGetInt32(args, 1), -1};
    if (!ForEachTarget(self, TNGetInt32(args, 0), RemoveOne, &removal)) {
        Report(NOT_VALID);
        return;
    }
    SetReal(result, removal.result);
}

// The name is pasted twice: Friction gives F_PhysicsGetFriction and a call to GetFixtureFriction,
// so a new property needs a method of that pattern on CPhysicsObject. The result is -1 if the
// caller has no body.
#define FIXTURE_GETTER(Name)                                                                                 \
    static BUILTIN(F_PhysicsGet##Name)                                                                       \
    {                                                                                                        \
        SetReal(result, -1);                                                                                 \
        CPhysicsObject* object = ObjectOrReport(self);                                                       \
        if (object) SetReal(result, object->GetFixture##Name(TNGetInt32(args, 0)));                           \
    }
// The mirror of the getter macro: argument 0 picks the fixture on the caller's body and argument 1
// is the new value. The result is 0 whether or not there was a body.
#define FIXTURE_PROPERTY_SETTER(Name)                                                                        \
    static BUILTIN(F_PhysicsSet##Name)                                                                       \
    {                                                                                                        \
        SetReal(result, 0);                                                                                  \
        CPhysicsObject* object = ObjectOrReport(self);                                                       \
        if (object) object->SetFixture##Name(TNGetInt32(args, 0), TNGetFloat(args, 1));                      \
    }

// These six act on a fixture of the caller's body, unlike the physics_fixture_set built-ins above,
// which change the fixture that is yet to be bound.
FIXTURE_GETTER(Friction)
FIXTURE_GETTER(Density)
FIXTURE_GETTER(Restitution)
FIXTURE_PROPERTY_SETTER(Friction)
FIXTURE_PROPERTY_SETTER(Density)
FIXTURE_PROPERTY_SETTER(Restitution)


// ---- joints ----

static const char NO_JOINT[] = "A joint does not exist";

// Joint arguments have their own special values: -2 is understood here but not by ForEachTarget,
// and -3 has no meaning as a joint end.
const int JOINT_SELF = -1;
const int JOINT_OTHER = -2;

// A joint's instance argument: -1 the calling instance, -2 the other, an
// object's first instance (its own or a descendant's), or an instance id.
static CInstance* JointInstance(CInstance* self, CInstance* other, int value)
{
    // The result may be null, since self is passed on unchecked; JointBodies turns that into its
    // message.
    if (value == JOINT_SELF) return self;
    if (value == JOINT_OTHER) return other;
    if (value >= INSTANCE_ID_BASE) return InstanceIdMap_Find(value);
    CObject* object = Object_Get(value);
    // An object without instances counts as not found. Only the head of the list is taken, whether
    // or not it is marked or deactivated.
    if (object == nullptr || object->allInstances.head == nullptr) return nullptr;
    return (CInstance*)object->allInstances.head->data;
}

// The two bodies of a joint-creation built-in and the world, or false after
// the message. A body in another room's world counts as none.
static bool JointBodies(const char* name, CInstance* self, CInstance* other, RValue* args, CPhysicsObject** a,
                        CPhysicsObject** b, CPhysicsWorld** world)
{
    // Both instances are resolved before the outputs are written, so after an early failure a, b
    // and world are still unset. A caller may use them only when the return value is true.
    CInstance* instances[2];
    for (int i = 0; i < 2; i++) {
        int value = TNGetInt32(args, i);
        instances[i] = JointInstance(self, other, value);
        if (instances[i] == nullptr) {
            char text[64];
            // The number printed is the script's argument, so a bad object index or instance id
            // can be recognised. The longest text, with an 11-character number, fits the buffer
            // easily.
            snprintf(text, sizeof text, "Unable to find instance: %d", value);
            Report(text);
            return false;
        }
    }
    *world = PhysicsWorld_Current();
    *a = instances[0]->physicsObject;
    *b = instances[1]->physicsObject;
    // The order matters: both object pointers are proved non-null before their bodies are read.
    bool bodies = *a && *b && (*a)->body && (*b)->body;
    // The comparison is skipped when the current room has no world, so that two sound bodies lead
    // to the missing-world message below and not to the one about bodies.
    if (bodies && *world && ((*a)->world != *world || (*b)->world != *world)) bodies = false;
    if (!bodies) {
        char text[160];
        snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
        Report(text);
        return false;
    }
    if (*world == nullptr) {
        Report(NO_WORLD);
        return false;
    }
    return true;
}

// Short names that keep the long creator calls below readable. Arguments 0 and 1 are the two
// instances, so a joint's own parameters start at index 2.
static float Float(RValue* args, int i) { return TNGetFloat(args, i); }
static bool Bool(RValue* args, int i) { return TNGetBool(args, i); }

// A creation built-in: the result -1, the bodies resolved, then the creator.
#define JOINT_CREATOR(Name, message, call)                                                                   \
    static BUILTIN(F_PhysicsJoint##Name##Create)                                                             \
    {                                                                                                        \
        SetReal(result, -1);                                                                                 \
        CPhysicsObject *a, *b;                                                                               \
        CPhysicsWorld* world;                                                                                \
        if (!JointBodies(message, self, other, args, &a, &b, &world)) return;                                \
        SetReal(result, world->call);                                                                        \
    }

// Each use names the built-in, the prefix for its error text and the call made on the world. The
// call is evaluated only after JointBodies succeeds, and its value replaces the -1. Coordinates go
// over unscaled. Only the revolute joint converts units: its limits in arguments 4 and 5 turn from
// degrees to radians, so -45 becomes about -0.7854.
JOINT_CREATOR(Distance, "physics_joint_distance_create",
              CreateDistanceJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                  Bool(args, 6)))
JOINT_CREATOR(Rope, "physics_rope_distance_create",
              CreateRopeJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5), Float(args, 6),
                              Bool(args, 7)))
JOINT_CREATOR(Revolute, "physics_joint_revolute_create",
              CreateRevoluteJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4) * PI / 180.0f,
                                  Float(args, 5) * PI / 180.0f, Bool(args, 6), Float(args, 7), Float(args, 8),
                                  Bool(args, 9), Bool(args, 10)))
JOINT_CREATOR(Prismatic, "physics_joint_prismatic_create",
              CreatePrismaticJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                   Float(args, 6), Float(args, 7), Bool(args, 8), Float(args, 9), Float(args, 10),
                                   Bool(args, 11), Bool(args, 12)))
JOINT_CREATOR(Pulley, "physics_joint_pulley_create",
              CreatePulleyJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                Float(args, 6), Float(args, 7), Float(args, 8), Float(args, 9), Float(args, 10),
                                Bool(args, 11)))
JOINT_CREATOR(Wheel, "physics_joint_wheel_create",
              CreateWheelJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5), Bool(args, 6),
                               Float(args, 7), Float(args, 8), Float(args, 9), Float(args, 10), Bool(args, 11)))
JOINT_CREATOR(Weld, "physics_joint_weld_create",
              CreateWeldJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5), Float(args, 6),
                              Bool(args, 7)))
JOINT_CREATOR(Friction, "physics_joint_friction_create",
              CreateFrictionJoint(a, b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                  Bool(args, 6)))

static BUILTIN(F_PhysicsJointGearCreate)
{
    // Written out by hand because it needs two existing joints besides the two bodies. The joints
    // must have been created earlier, as the script passes their ids.
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* world;
    if (!JointBodies("physics_joint_gear_create", self, other, args, &a, &b, &world)) return;
    CPhysicsJoint* joint1 = CPhysicsJoint::Find(TNGetInt32(args, 2));
    CPhysicsJoint* joint2 = CPhysicsJoint::Find(TNGetInt32(args, 3));
    // One message covers either joint, and it comes only after the instances and the world were
    // found good.
    if (joint1 == nullptr || joint2 == nullptr) {
        Report(NO_JOINT);
        return;
    }
    SetReal(result, world->CreateGearJoint(a, b, joint1, joint2, TNGetFloat(args, 4)));
}

// The joint is found by its id alone, so the built-ins that use this helper need no world of the
// current room.
static CPhysicsJoint* JointOrReport(RValue* args)
{
    CPhysicsJoint* joint = CPhysicsJoint::Find(TNGetInt32(args, 0));
    if (joint == nullptr) Report(NO_JOINT);
    return joint;
}

static BUILTIN(F_PhysicsJointEnableMotor)
{
    if (CPhysicsJoint* joint = JointOrReport(args)) joint->EnableMotor(TNGetBool(args, 1));
}

// The value to read is chosen by argument 1. For an unknown joint nothing is written to the
// result.
static BUILTIN(F_PhysicsJointGetValue)
{
    if (CPhysicsJoint* joint = JointOrReport(args)) SetReal(result, joint->GetValue(TNGetInt32(args, 1)));
}

static BUILTIN(F_PhysicsJointSetValue)
{
    if (CPhysicsJoint* joint = JointOrReport(args)) joint->SetValue(TNGetInt32(args, 1), TNGetFloat(args, 2));
}

// Unlike the other calls on an existing joint this goes through the world, which gets the bare id;
// no joint lookup or missing-joint message happens at this level.
static BUILTIN(F_PhysicsJointDelete)
{
    CPhysicsWorld* world = WorldOrReport();
    if (world) world->DeleteJoint(TNGetInt32(args, 0));
}

#undef FIXTURE_SETTER
#undef JOINT_CREATOR
#undef FIXTURE_SCALED_SETTER
#undef BODY_IN_WORLD
#undef FIXTURE_GETTER
#undef FIXTURE_PROPERTY_SETTER

namespace {
// One row of the registration table. A row ties the name scripts use to a function, so either can
// be renamed alone as long as the row is kept in step.
struct PhysicsFunction {
    const char* name;
    BuiltinFunctionProc function;
    // The built-ins index args directly without checking a count, so this must cover the highest
    // index read: the gear joint reads arguments 0 to 4 and is registered with 5.
    int argumentCount;
    int flag;
};
}  // namespace

// The family's order: world, fixtures, bodies, joints, particles.
static const PhysicsFunction PHYSICS_FUNCTIONS[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2, 1},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0, 1},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, 1},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, 1},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, 1},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, 1},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, 1},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, 1},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2, 1},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2, 1},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, 1},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, 1},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, 1},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, 1},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3, 1},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2, 1},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 1},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4, 1},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4, 1},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4, 1},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, 1},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4, 1},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0, 1},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4, 1},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2, 1},
    {"physics_get_friction", F_PhysicsGetFriction, 1, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2, 1},
    {"physics_set_density", F_PhysicsSetDensity, 2, 1},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2, 1},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 1},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 1},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 1},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 1},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 1},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 1},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 1},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 1},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 1},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2, 1},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3, 1},
    {"physics_joint_delete", F_PhysicsJointDelete, 1, 1},
    {"physics_particle_create", F_PhysicsParticleCreate, 8, 1},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1, 1},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3, 0},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4, 0},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1, 0},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2, 0},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2, 0},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4, 1},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9, 1},
    {"physics_particle_count", F_PhysicsParticleCount, 0, 1},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2, 1},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3, 1},
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12, 1},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2, 1},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3, 1},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, 1},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, 1},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2, 1},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3, 1},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1, 0},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1, 0},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1, 0},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1, 0},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1, 0},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1, 0},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1, 0},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1, 0},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1, 0},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1, 0},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2, 0},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1, 0},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, 0},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, 0},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, 0},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1, 0},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, 0},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, 0},
};

// Registers the rows in table order, so adding a built-in takes a new row and no change here. The
// names are string literals and stay valid for the whole run.
void InitPhysicsFunctions()
{
    for (const PhysicsFunction& entry : PHYSICS_FUNCTIONS) {
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, entry.flag);
    }
}
