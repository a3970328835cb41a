// The physics layer's side of rooms and instances (installed as the
// InstancePhysics hooks at start-up): the world a room gets, copies and
// destroys, the body an instance of a physics object gets in its room's
// world (the object's shape scaled by the instance, with the object's
// material), its destruction, and the step; and the debugger's view of a
// body (installed as Debug_ReadPhysicsBody).
#pragma once

struct CInstance;
struct DebugPhysicsBody;
struct CPhysicsObject;
struct CPhysicsWorld;
struct CRoom;

// Nothing without a physics world in the room or an object using physics.
// A circle needs its centre and a radius point: with fewer points the error
// "Corrupt shape data for <object>" is shown and no body is made.
void Physics_CreateInstanceBody(CRoom* room, CInstance* instance);
// Destroys the body in the world that owns it and deletes the object.
void Physics_DestroyInstanceBody(CPhysicsObject* object);
// Steps the room's world at the step rate; false when the room has none.
bool Physics_StepRoomWorld(CRoom* room, bool anyPath);
// The world of a room loaded with physics on: its rate, scale and gravity.
CPhysicsWorld* Physics_CreateRoomWorld(const CRoom* room);
CPhysicsWorld* Physics_CopyRoomWorld(const CPhysicsWorld* source);
void Physics_DestroyRoomWorld(CPhysicsWorld* world);
// The instance's body in the phy_* variables' units (speeds per step of the
// current room's world); false when the instance has no body.
bool Physics_ReadDebugBody(const CInstance* instance, DebugPhysicsBody* out);
