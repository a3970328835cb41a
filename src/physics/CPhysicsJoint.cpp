// Joints and their map.
#include "physics/CPhysicsJoint.h"

#include <cfloat>
#include <cmath>

#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsIdMap.h"
#include "physics/PhysicsLibrary.h"

// Wraps Box2D joints in CPhysicsJoint objects that callers name by integer id. The creators of
// CPhysicsWorld wake both bodies, fill a library definition with positions multiplied by the
// world's scale, and pass it to CPhysicsJoint::Create, which makes the library joint, enters the
// wrapper in one shared map and stores its address in the joint's user data. Destruction uses that
// address to get from library joint to wrapper, and takes dependent gears first. GetValue and
// SetValue pick the library call by property and kind; a pair that does not fit reads as 0 or is
// ignored.
const float PI = 3.14159265358979f;

// Shared by the joints of all worlds, so a lookup by id needs no world, and forgetting one world
// means filtering the entries. The wrappers belong to this map: they are deleted in this file
// along with their entry.
static PhysicsIdMap PhysicsJointMap;

// The library joint as its kind's class; called only for that kind.
static b2RevoluteJoint* Revolute(b2Joint* joint) { return (b2RevoluteJoint*)joint; }
static b2PrismaticJoint* Prismatic(b2Joint* joint) { return (b2PrismaticJoint*)joint; }
static b2WheelJoint* Wheel(b2Joint* joint) { return (b2WheelJoint*)joint; }
static b2DistanceJoint* Distance(b2Joint* joint) { return (b2DistanceJoint*)joint; }
static b2PulleyJoint* Pulley(b2Joint* joint) { return (b2PulleyJoint*)joint; }
static b2FrictionJoint* Friction(b2Joint* joint) { return (b2FrictionJoint*)joint; }
static b2WeldJoint* Weld(b2Joint* joint) { return (b2WeldJoint*)joint; }

// ---- springs ----

// The library's rigid distance joint has equal length limits; a spring (a
// stiffness above 0) needs the limits out of its way.
static void SetDistanceLimits(b2DistanceJoint* joint)
{
    // The order matters because the library clamps each limit against the other. Going from length
    // 5 to 2, a minimum still at 5 would hold the maximum at 5; going from 2 to 5, raising the
    // minimum first would stop it at the old maximum of 2. So the minimum drops, the maximum
    // moves, and the minimum follows.
    joint->SetMinLength(0);
    if (joint->GetStiffness() > 0) {
        joint->SetMaxLength(FLT_MAX);
        return;
    }
    // The rest length, not the present distance between the anchors.
    float length = joint->GetLength();
    joint->SetMaxLength(length);
    joint->SetMinLength(length);
}

// The frequency and damping ratio turned into the library's stiffness and
// damping for the bodies' current masses.
static void ApplySpring(const CPhysicsJoint* wrapper)
{
    b2Joint* joint = wrapper->joint;
    float stiffness = 0, damping = 0;
    // Runs when the joint is made and when its frequency or damping ratio is set, so a later
    // change of a body's mass does not reach the spring by itself. For two bodies of mass 2 the
    // effective mass is 2 * 2 / (2 + 2) = 1, and a frequency of 1 gives a stiffness of (2 * pi)^2,
    // about 39.5. A frequency of 0 gives stiffness 0.
    switch (wrapper->kind) {
    case PHYSICS_JOINT_DISTANCE: {
        b2LinearStiffness(stiffness, damping, wrapper->frequency, wrapper->dampingRatio, joint->GetBodyA(),
                          joint->GetBodyB());
        Distance(joint)->SetStiffness(stiffness);
        Distance(joint)->SetDamping(damping);
        // After SetStiffness, since the stiffness decides between open limits and a fixed length.
        SetDistanceLimits(Distance(joint));
        break;
    }
    case PHYSICS_JOINT_WHEEL:
        b2LinearStiffness(stiffness, damping, wrapper->frequency, wrapper->dampingRatio, joint->GetBodyA(),
                          joint->GetBodyB());
        Wheel(joint)->SetStiffness(stiffness);
        Wheel(joint)->SetDamping(damping);
        break;
    case PHYSICS_JOINT_WELD:
        // A weld's spring resists turning, so it is computed from the bodies' rotational inertia
        // instead of their mass.
        b2AngularStiffness(stiffness, damping, wrapper->frequency, wrapper->dampingRatio, joint->GetBodyA(),
                           joint->GetBodyB());
        Weld(joint)->SetStiffness(stiffness);
        Weld(joint)->SetDamping(damping);
        break;
    // A rope also ends here. It is a distance joint to the library, but SetDistanceLimits would
    // replace its range from 0 to the maximum with one fixed length.
    default:
        break;
    }
}

// ---- the map ----

CPhysicsJoint* CPhysicsJoint::Create(CPhysicsWorld* world, const b2JointDef* def, PhysicsJointKind kind,
                                     float frequency, float dampingRatio)
{
    // Done before anything is made, so a failure here leaves no library joint to undo.
    if (!PhysicsIdMap_Reserve(&PhysicsJointMap)) return nullptr;
    // The spring becomes the library's stiffness and damping.
    if (!Physics_Check(std::isfinite(frequency) && std::isfinite(dampingRatio),
                       L"b2IsValid(frequency) && b2IsValid(dampingRatio)"))
        return nullptr;
    b2Joint* joint = PhysicsLibrary_CreateJoint(world->world, def);
    // The caller gets null, which the creators turn into -1 through IdOf.
    if (joint == nullptr) return nullptr;
    // The id 0 is only a placeholder until the map hands out the real one on the next line.
    auto* wrapper = new CPhysicsJoint{world, joint, 0, kind, frequency, dampingRatio};
    wrapper->id = PhysicsIdMap_Add(&PhysicsJointMap, wrapper);
    // The only way back from a library joint to its wrapper; without it DestroyJoint would remove
    // the joint but leave the wrapper and its id behind.
    joint->GetUserData().pointer = (uintptr_t)wrapper;
    // Needs the finished joint, whose bodies supply the masses. For a distance joint of frequency
    // 0 this also pins both limits to the rest length.
    ApplySpring(wrapper);
    return wrapper;
}

CPhysicsJoint* CPhysicsJoint::Find(int id) { return (CPhysicsJoint*)PhysicsIdMap_Find(&PhysicsJointMap, id); }

CPhysicsJoint* CPhysicsJoint::FindByLibraryJoint(const b2Joint* joint)
{
    // The library's GetUserData is not const, hence the cast; nothing is changed through it. A
    // joint without a wrapper yields null.
    return joint ? (CPhysicsJoint*)const_cast<b2Joint*>(joint)->GetUserData().pointer : nullptr;
}

// Destroys the library joint and deletes its wrapper, if it has one.
static bool DestroyJoint(CPhysicsWorld* world, b2Joint* joint);

// The gear joints of the world that couple the joint go first: the library
// keeps the coupled joints' pointers and never looks at them again.
static bool DestroyGearsOn(CPhysicsWorld* world, const b2Joint* joint)
{
    b2Joint* next;
    for (b2Joint* gear = world->world->GetJointList(); gear; gear = next) {
        next = gear->GetNext();
        if (gear->GetType() != e_gearJoint) continue;
        auto* coupling = (b2GearJoint*)gear;
        // A gear depends on both of its joints, so removing either one removes the gear.
        if (coupling->GetJoint1() != joint && coupling->GetJoint2() != joint) continue;
        if (!DestroyJoint(world, gear)) return false;
        // The list changed under the walk: start again.
        next = world->world->GetJointList();
    }
    return true;
}

static bool DestroyJoint(CPhysicsWorld* world, b2Joint* joint)
{
    // Gears couple only revolute and prismatic joints, never other gears, so a gear needs no
    // search of its own. That also ends the recursion between this function and DestroyGearsOn
    // after one level.
    if (joint->GetType() != e_gearJoint && !DestroyGearsOn(world, joint)) return false;
    // Read before the library joint is destroyed, because the address is stored in that joint.
    CPhysicsJoint* wrapper = CPhysicsJoint::FindByLibraryJoint(joint);
    // On failure the wrapper and its map entry stay, so the id still names the joint. Gears
    // already destroyed on its behalf do not come back.
    if (!PhysicsLibrary_DestroyJoint(world->world, joint)) return false;
    if (wrapper == nullptr) return true;
    // The entry goes while the wrapper can still be read for its id, and before the map could hand
    // out a deleted pointer.
    PhysicsIdMap_Remove(&PhysicsJointMap, wrapper->id);
    delete wrapper;
    return true;
}

// False for an unknown id, and also when the library joint could not be destroyed; in the second
// case the id stays valid.
bool CPhysicsJoint::Delete(CPhysicsWorld* world, int id)
{
    CPhysicsJoint* wrapper = Find(id);
    if (wrapper == nullptr) return false;
    // A joint lives in the world it was made in, whichever world asks.
    (void)world;
    return DestroyJoint(wrapper->world, wrapper->joint);
}

void PhysicsJoint_DeleteOnBody(CPhysicsWorld* world, b2Body* body)
{
    // The head of the list is read afresh each time, since one call can remove several joints of
    // this body: the joint itself and the gears that couple it.
    while (b2JointEdge* edge = body->GetJointList()) {
        // Stopping is needed here: a joint that could not be destroyed would stay on the list, and
        // the loop would not end.
        if (!DestroyJoint(world, edge->joint)) return;
    }
}

// Deletes the wrappers of one world but leaves its library joints alone. Their user data then
// points at deleted memory, so FindByLibraryJoint must not be used on them afterwards.
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world)
{
    // Closes the gaps in place and keeps the order: with worlds A, B, A, B and A forgotten, the
    // two B entries move to 0 and 1 and the count becomes 2. kept never passes i, so no unread
    // entry is overwritten.
    int kept = 0;
    for (int i = 0; i < PhysicsJointMap.count; i++) {
        auto* wrapper = (CPhysicsJoint*)PhysicsJointMap.entries[i].item;
        if (wrapper->world == world) delete wrapper;
        else PhysicsJointMap.entries[kept++] = PhysicsJointMap.entries[i];
    }
    PhysicsJointMap.count = kept;
}

// As with ForgetWorld, only wrappers and entries go; the library joints are not destroyed here.
void PhysicsJoint_DeleteAll()
{
    for (int i = 0; i < PhysicsJointMap.count; i++) delete (CPhysicsJoint*)PhysicsJointMap.entries[i].item;
    PhysicsIdMap_Clear(&PhysicsJointMap);
}

bool CPhysicsWorld::DeleteJoint(int id) { return CPhysicsJoint::Delete(this, id); }

// ---- motor and properties ----

static void WakeBodies(b2Joint* joint)
{
    // The library does not simulate sleeping bodies, so a changed motor would show no effect until
    // something else woke them. They are woken even if the new setting equals the old one.
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

void CPhysicsJoint::EnableMotor(bool flag)
{
    // Only these three kinds have a motor that can be switched; for the others the call does
    // nothing and wakes nobody.
    switch (kind) {
    case PHYSICS_JOINT_REVOLUTE:
        WakeBodies(joint);
        Revolute(joint)->EnableMotor(flag);
        break;
    case PHYSICS_JOINT_PRISMATIC:
        WakeBodies(joint);
        Prismatic(joint)->EnableMotor(flag);
        break;
    case PHYSICS_JOINT_WHEEL:
        WakeBodies(joint);
        Wheel(joint)->EnableMotor(flag);
        break;
    default:
        break;
    }
}

// A joint's impulses are 0 until the library first solves it, but a distance
// joint's axis is not set before then: the product read is 0 or not a number.
static float Reaction(float value) { return std::isfinite(value) ? value : 0; }

float CPhysicsJoint::GetValue(int property) const
{
    // Positions and lengths are divided by the scale on the way out: at 0.1, an anchor at 5 metres
    // reads as 50. Forces, torques and speeds are returned in the library's own units.
    float scale = world->scale;
    // The inverse time step of the reaction and motor queries.
    float inverseStep = world->updateSpeed > 0 ? 1.0f / (float)world->updateSpeed : 0;
    switch (property) {
    case PHY_JOINT_ANCHOR_1_X: return joint->GetAnchorA().x / scale;
    case PHY_JOINT_ANCHOR_1_Y: return joint->GetAnchorA().y / scale;
    case PHY_JOINT_ANCHOR_2_X: return joint->GetAnchorB().x / scale;
    case PHY_JOINT_ANCHOR_2_Y: return joint->GetAnchorB().y / scale;
    case PHY_JOINT_REACTION_FORCE_X: return Reaction(joint->GetReactionForce(inverseStep).x);
    case PHY_JOINT_REACTION_FORCE_Y: return Reaction(joint->GetReactionForce(inverseStep).y);
    case PHY_JOINT_REACTION_TORQUE: return Reaction(joint->GetReactionTorque(inverseStep));
    case PHY_JOINT_MOTOR_SPEED:
        if (kind == PHYSICS_JOINT_REVOLUTE) return Revolute(joint)->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_PRISMATIC) return Prismatic(joint)->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_WHEEL) return Wheel(joint)->GetMotorSpeed();
        return 0;
    case PHY_JOINT_ANGLE:
        // In radians as the library gives it, while the angle limits further down are converted to
        // degrees.
        if (kind == PHYSICS_JOINT_REVOLUTE) return Revolute(joint)->GetJointAngle();
        // The fixed angle the weld was made with, not the bodies' present angle to each other.
        if (kind == PHYSICS_JOINT_WELD) return Weld(joint)->GetReferenceAngle();
        return 0;
    case PHY_JOINT_MOTOR_TORQUE:
        if (kind == PHYSICS_JOINT_REVOLUTE) return Revolute(joint)->GetMotorTorque(inverseStep);
        if (kind == PHYSICS_JOINT_WHEEL) return Wheel(joint)->GetMotorTorque(inverseStep);
        return 0;
    case PHY_JOINT_MAX_MOTOR_TORQUE:
        if (kind == PHYSICS_JOINT_REVOLUTE) return Revolute(joint)->GetMaxMotorTorque();
        if (kind == PHYSICS_JOINT_WHEEL) return Wheel(joint)->GetMaxMotorTorque();
        return 0;
    case PHY_JOINT_TRANSLATION:
        if (kind == PHYSICS_JOINT_PRISMATIC) return Prismatic(joint)->GetJointTranslation() / scale;
        if (kind == PHYSICS_JOINT_WHEEL) return Wheel(joint)->GetJointTranslation() / scale;
        return 0;
    case PHY_JOINT_SPEED:
        if (kind == PHYSICS_JOINT_PRISMATIC) return Prismatic(joint)->GetJointSpeed();
        // A wheel's joint speed is its turning rate.
        if (kind == PHYSICS_JOINT_WHEEL) return Wheel(joint)->GetJointAngularSpeed();
        return 0;
    case PHY_JOINT_MOTOR_FORCE:
        return kind == PHYSICS_JOINT_PRISMATIC ? Prismatic(joint)->GetMotorForce(inverseStep) : 0;
    case PHY_JOINT_MAX_MOTOR_FORCE:
        return kind == PHYSICS_JOINT_PRISMATIC ? Prismatic(joint)->GetMaxMotorForce() : 0;
    case PHY_JOINT_LENGTH_1:
        // A distance joint answers with its rest length, a pulley with the present length of its
        // first side.
        if (kind == PHYSICS_JOINT_DISTANCE) return Distance(joint)->GetLength() / scale;
        if (kind == PHYSICS_JOINT_PULLEY) return Pulley(joint)->GetCurrentLengthA() / scale;
        return 0;
    case PHY_JOINT_LENGTH_2:
        return kind == PHYSICS_JOINT_PULLEY ? Pulley(joint)->GetCurrentLengthB() / scale : 0;
    case PHY_JOINT_DAMPING_RATIO:
    case PHY_JOINT_FREQUENCY:
        // Answered from the wrapper, because the library joint holds only the stiffness and
        // damping computed from these two values.
        if (kind != PHYSICS_JOINT_DISTANCE && kind != PHYSICS_JOINT_WHEEL && kind != PHYSICS_JOINT_WELD) return 0;
        return property == PHY_JOINT_FREQUENCY ? frequency : dampingRatio;
    case PHY_JOINT_LOWER_ANGLE_LIMIT:
        // Radians to degrees: a limit of pi / 2 reads as 90.
        return kind == PHYSICS_JOINT_REVOLUTE ? Revolute(joint)->GetLowerLimit() * 180.0f / PI : 0;
    case PHY_JOINT_UPPER_ANGLE_LIMIT:
        return kind == PHYSICS_JOINT_REVOLUTE ? Revolute(joint)->GetUpperLimit() * 180.0f / PI : 0;
    case PHY_JOINT_ANGLE_LIMITS:
        return kind == PHYSICS_JOINT_REVOLUTE && Revolute(joint)->IsLimitEnabled() ? 1 : 0;
    case PHY_JOINT_MAX_LENGTH:
        // The library has one class for ropes and distance joints, so the wrapper's kind tells
        // them apart; a plain distance joint reads as 0.
        return kind == PHYSICS_JOINT_ROPE ? Distance(joint)->GetMaxLength() / scale : 0;
    case PHY_JOINT_MAX_TORQUE:
        return kind == PHYSICS_JOINT_FRICTION ? Friction(joint)->GetMaxTorque() : 0;
    case PHY_JOINT_MAX_FORCE:
        return kind == PHYSICS_JOINT_FRICTION ? Friction(joint)->GetMaxForce() : 0;
    default:
        return 0;
    }
}

void CPhysicsJoint::SetValue(int property, float value)
{
    // Infinities and NaN are turned away before they can reach the library or the stored spring
    // values.
    if (!Physics_Check(std::isfinite(value), L"b2IsValid(value)")) return;
    switch (property) {
    case PHY_JOINT_MOTOR_SPEED:
        // Tested before the wake, so a joint without a motor does not disturb its bodies.
        if (kind != PHYSICS_JOINT_REVOLUTE && kind != PHYSICS_JOINT_PRISMATIC && kind != PHYSICS_JOINT_WHEEL) return;
        WakeBodies(joint);
        if (kind == PHYSICS_JOINT_REVOLUTE) Revolute(joint)->SetMotorSpeed(value);
        else if (kind == PHYSICS_JOINT_PRISMATIC) Prismatic(joint)->SetMotorSpeed(value);
        else Wheel(joint)->SetMotorSpeed(value);
        return;
    case PHY_JOINT_MAX_MOTOR_TORQUE:
        if (kind == PHYSICS_JOINT_REVOLUTE) Revolute(joint)->SetMaxMotorTorque(value);
        else if (kind == PHYSICS_JOINT_WHEEL) Wheel(joint)->SetMaxMotorTorque(value);
        return;
    case PHY_JOINT_MAX_MOTOR_FORCE:
        if (kind == PHYSICS_JOINT_PRISMATIC) Prismatic(joint)->SetMaxMotorForce(value);
        return;
    case PHY_JOINT_LENGTH_1:
        if (kind != PHYSICS_JOINT_DISTANCE) return;
        // GetValue divides by the scale but nothing is multiplied here: at scale 0.1, a length set
        // to 5 reads back as 50.
        Distance(joint)->SetLength(value);  // metres, as given
        // The limits still hold the old length, and a rigid joint would stay there if they were
        // not moved.
        SetDistanceLimits(Distance(joint));
        return;
    case PHY_JOINT_DAMPING_RATIO:
    case PHY_JOINT_FREQUENCY:
        if (kind != PHYSICS_JOINT_DISTANCE && kind != PHYSICS_JOINT_WHEEL && kind != PHYSICS_JOINT_WELD) return;
        (property == PHY_JOINT_FREQUENCY ? frequency : dampingRatio) = value;
        // Stiffness and damping both depend on the frequency, so a change to either stored value
        // computes the pair again.
        ApplySpring(this);
        return;
    case PHY_JOINT_LOWER_ANGLE_LIMIT:
        if (kind == PHYSICS_JOINT_REVOLUTE) {
            // The library takes both limits in one call, so the other one is read back and passed
            // unchanged, already in radians. The value comes in degrees: 90 becomes about 1.571.
            PhysicsLibrary_SetJointLimits(joint, value * PI / 180.0f, Revolute(joint)->GetUpperLimit());
        }
        return;
    case PHY_JOINT_UPPER_ANGLE_LIMIT:
        if (kind == PHYSICS_JOINT_REVOLUTE) {
            PhysicsLibrary_SetJointLimits(joint, Revolute(joint)->GetLowerLimit(), value * PI / 180.0f);
        }
        return;
    case PHY_JOINT_ANGLE_LIMITS:
        // Turns the number into a flag; the 1 and 0 that GetValue returns for this property fall
        // on the right sides of 0.5.
        if (kind == PHYSICS_JOINT_REVOLUTE) Revolute(joint)->EnableLimit(value > 0.5f);
        return;
    case PHY_JOINT_MAX_LENGTH:
        // Unlike CreateRopeJoint, which multiplies by the scale: at 0.1, a rope created with 100
        // has a maximum of 10 metres, and 10 is the value to pass here for the same length.
        if (kind == PHYSICS_JOINT_ROPE) Distance(joint)->SetMaxLength(value);  // metres, as given
        return;
    case PHY_JOINT_MAX_TORQUE:
        if (kind == PHYSICS_JOINT_FRICTION) PhysicsLibrary_SetFrictionMaxTorque(Friction(joint), value);
        return;
    case PHY_JOINT_MAX_FORCE:
        if (kind == PHYSICS_JOINT_FRICTION) PhysicsLibrary_SetFrictionMaxForce(Friction(joint), value);
        return;
    default:
        return;
    }
}

// ---- creators ----

static void WakeBoth(CPhysicsObject* a, CPhysicsObject* b)
{
    // Both objects are used without a test, so the creators must be given two existing ones.
    a->Wake();
    b->Wake();
}

// All the creators report failure this way, so -1 must not be taken for an id.
static int IdOf(const CPhysicsJoint* joint) { return joint ? joint->id : -1; }

int CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                       bool collide)
{
    WakeBoth(a, b);
    b2DistanceJointDef def;
    // Takes world points, derives each body's local anchor and sets the rest length to the
    // distance between them: (0, 0) and (100, 0) at scale 0.1 give 10 metres.
    def.Initialize(a->body, b->body, b2Vec2(x1 * scale, y1 * scale), b2Vec2(x2 * scale, y2 * scale));
    def.collideConnected = collide;
    // Frequency 0 makes the joint rigid; setting PHY_JOINT_FREQUENCY above 0 later turns it into a
    // spring.
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_DISTANCE, 0, 0));
}

int CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                   float maxLength, bool collide)
{
    WakeBoth(a, b);
    b2DistanceJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    // The anchors are set by hand because the definition's Initialize would also fix the lengths
    // to the present distance, where a rope needs its own maximum.
    def.localAnchorA = a->body->GetLocalPoint(b2Vec2(x1 * scale, y1 * scale));
    def.localAnchorB = b->body->GetLocalPoint(b2Vec2(x2 * scale, y2 * scale));
    // Held only from above: no rest length to pull towards.
    def.length = maxLength * scale;
    def.minLength = 0;
    def.maxLength = maxLength * scale;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = collide;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_ROPE));
}

int CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                                       float upperAngle, bool limit, float maxMotorTorque, float motorSpeed,
                                       bool motor, bool collide)
{
    WakeBoth(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    // Passed on as they come, and the library expects radians, so the caller has to convert;
    // SetValue, in contrast, takes these limits in degrees.
    def.lowerAngle = lowerAngle;
    def.upperAngle = upperAngle;
    def.enableLimit = limit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_REVOLUTE));
}

int CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, float lowerTranslation, float upperTranslation, bool limit,
                                        float maxMotorForce, float motorSpeed, bool motor, bool collide)
{
    WakeBoth(a, b);
    b2PrismaticJointDef def;
    // The position is scaled, but the axis is only a direction and is not.
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale), b2Vec2(axisX, axisY));
    // Translations are distances and so are scaled like positions; the motor's force and speed go
    // through unchanged.
    def.lowerTranslation = lowerTranslation * scale;
    def.upperTranslation = upperTranslation * scale;
    def.enableLimit = limit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_PRISMATIC));
}

int CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                     float groundX2, float groundY2, float localX1, float localY1, float localX2,
                                     float localY2, float ratio, bool collide)
{
    WakeBoth(a, b);
    // As the library's Initialize, whose own check of the ratio would stop
    // the program: the ratio is checked when the joint is made.
    b2PulleyJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.groundAnchorA.Set(groundX1 * scale, groundY1 * scale);
    def.groundAnchorB.Set(groundX2 * scale, groundY2 * scale);
    // The local anchors are already in the library's units, unlike the ground anchors, so they are
    // not scaled. The world points are needed for the rope lengths below.
    b2Vec2 anchorA = a->body->GetWorldPoint(b2Vec2(localX1, localY1));
    b2Vec2 anchorB = b->body->GetWorldPoint(b2Vec2(localX2, localY2));
    def.localAnchorA = a->body->GetLocalPoint(anchorA);
    def.localAnchorB = b->body->GetLocalPoint(anchorB);
    // The starting lengths fix what the pulley preserves, lengthA + ratio * lengthB: with 5, 3 and
    // a ratio of 2 that is 11, so when side B grows by 1, side A shrinks by 2.
    def.lengthA = (anchorA - def.groundAnchorA).Length();
    def.lengthB = (anchorB - def.groundAnchorB).Length();
    def.ratio = ratio;
    def.collideConnected = collide;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_PULLEY));
}

int CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                    bool motor, float maxMotorTorque, float motorSpeed, float frequency,
                                    float dampingRatio, bool collide)
{
    WakeBoth(a, b);
    b2WheelJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    // The spring is not part of the definition here; Create applies it once the joint exists.
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_WHEEL, frequency, dampingRatio));
}

int CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                                   float frequency, float dampingRatio, bool collide)
{
    WakeBoth(a, b);
    b2WeldJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    // Degrees turned the way image_angle turns, as for bodies.
    def.referenceAngle = referenceAngle * -PI / 180.0f;
    def.collideConnected = collide;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_WELD, frequency, dampingRatio));
}

int CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                       float maxTorque, bool collide)
{
    WakeBoth(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    // Upper bounds on the friction, in the library's units and therefore not scaled.
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_FRICTION));
}

static bool Gearable(const CPhysicsJoint* joint)
{
    return joint->kind == PHYSICS_JOINT_REVOLUTE || joint->kind == PHYSICS_JOINT_PRISMATIC;
}

int CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                   CPhysicsJoint* joint2, float ratio)
{
    WakeBoth(a, b);
    // The library can gear only these two kinds, so others are refused before it sees them. Both
    // joints must be non-null, and the bodies have been woken even when the answer is -1.
    if (!Gearable(joint1) || !Gearable(joint2)) return -1;
    // Joints of another world cannot be coupled here.
    if (joint1->world != this || joint2->world != this) return -1;
    b2GearJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    // The gear keeps coordinate1 + ratio * coordinate2 constant, where a coordinate is a revolute
    // joint's angle or a prismatic joint's translation: with ratio 2, a change of 1 in the second
    // joint moves the first by -2.
    def.ratio = ratio;
    def.collideConnected = false;
    return IdOf(CPhysicsJoint::Create(this, &def, PHYSICS_JOINT_GEAR));
}
