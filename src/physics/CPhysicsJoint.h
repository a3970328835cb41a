// Joints between the bodies of two instances. Each library joint has a
// wrapper with an id from a counter that never goes back (the first joint
// gets 1); scripts address joints by that id. The wrapper is the library
// joint's user data, and a library joint lives exactly as long as its
// wrapper: deleting either deletes both, a body's destruction deletes the
// wrappers of the joints on it first, and a gear joint goes before the
// joints it couples (the library keeps pointers to them).
// The library has no rope joint and no spring frequencies: a rope is a
// distance joint with a maximum length only, and the frequency and damping
// ratio of distance, wheel and weld joints are kept here and turned into the
// library's stiffness and damping from the bodies' masses whenever they are
// set. Lengths are metres, angles radians, unless noted. Game thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

struct CPhysicsWorld;

enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_DISTANCE,
    PHYSICS_JOINT_ROPE,
    PHYSICS_JOINT_REVOLUTE,
    PHYSICS_JOINT_PRISMATIC,
    PHYSICS_JOINT_PULLEY,
    PHYSICS_JOINT_WHEEL,
    PHYSICS_JOINT_GEAR,
    PHYSICS_JOINT_WELD,
    PHYSICS_JOINT_FRICTION,
};

// Property numbers of GetValue and SetValue.
enum PhysicsJointProperty {
    PHY_JOINT_ANCHOR_1_X = 0,
    PHY_JOINT_ANCHOR_1_Y = 1,
    PHY_JOINT_ANCHOR_2_X = 2,
    PHY_JOINT_ANCHOR_2_Y = 3,
    PHY_JOINT_REACTION_FORCE_X = 4,
    PHY_JOINT_REACTION_FORCE_Y = 5,
    PHY_JOINT_REACTION_TORQUE = 6,
    PHY_JOINT_MOTOR_SPEED = 7,
    PHY_JOINT_ANGLE = 8,
    PHY_JOINT_MOTOR_TORQUE = 9,
    PHY_JOINT_MAX_MOTOR_TORQUE = 10,
    PHY_JOINT_TRANSLATION = 11,
    PHY_JOINT_SPEED = 12,
    PHY_JOINT_MOTOR_FORCE = 13,
    PHY_JOINT_MAX_MOTOR_FORCE = 14,
    PHY_JOINT_LENGTH_1 = 15,
    PHY_JOINT_LENGTH_2 = 16,
    PHY_JOINT_DAMPING_RATIO = 17,
    PHY_JOINT_FREQUENCY = 18,
    PHY_JOINT_LOWER_ANGLE_LIMIT = 19,
    PHY_JOINT_UPPER_ANGLE_LIMIT = 20,
    PHY_JOINT_ANGLE_LIMITS = 21,
    PHY_JOINT_MAX_LENGTH = 22,
    PHY_JOINT_MAX_TORQUE = 23,
    PHY_JOINT_MAX_FORCE = 24,
};

struct CPhysicsJoint {
    CPhysicsWorld* world;  // the world the joint was created in
    b2Joint* joint;        // owned by the world's library world
    int32_t id;
    PhysicsJointKind kind;
    float frequency;     // Hz: distance, wheel and weld joints
    float dampingRatio;  // likewise

    // The library joint made from the definition and its wrapper, in the
    // map; null (reported through the physics checks) when the library
    // would refuse the definition or a number of it is not finite.
    static CPhysicsJoint* Create(CPhysicsWorld* world, const b2JointDef* def, PhysicsJointKind kind,
                                 float frequency = 0, float dampingRatio = 0);
    static CPhysicsJoint* Find(int id);
    static CPhysicsJoint* FindByLibraryJoint(const b2Joint* joint);
    // False when the id is unknown; else the gear joints that use the joint,
    // then the joint itself, are destroyed with their wrappers.
    static bool Delete(CPhysicsWorld* world, int id);

    // Revolute, prismatic and wheel joints: both bodies woken, the motor on
    // or off. Other kinds: nothing.
    void EnableMotor(bool flag);
    // Pixels and degrees where the property says so; 0 for a property the
    // joint's kind does not have, whose write does nothing; a value written
    // that is not finite is refused (reported).
    float GetValue(int property) const;
    void SetValue(int property, float value);
};

// Before the body is destroyed: every joint on it deleted, as by Delete.
void PhysicsJoint_DeleteOnBody(CPhysicsWorld* world, b2Body* body);
// The world's library world is about to go with all its joints: their
// wrappers leave the map without touching the library joints.
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world);
// Every wrapper deleted (their library joints untouched) and the ids
// restarted: program exit, a game restart, tests.
void PhysicsJoint_DeleteAll();
