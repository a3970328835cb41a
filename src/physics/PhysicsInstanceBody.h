// The body an instance of a physics object gets in its room's world: the
// object's shape scaled by the instance, with the object's material.
#pragma once

struct CInstance;
struct CPhysicsObject;
struct CRoom;

// Nothing without a physics world in the room or an object using physics.
// A circle needs its centre and a radius point: with fewer points the error
// "Corrupt shape data for <object>" is shown and no body is made.
void Physics_CreateInstanceBody(CRoom* room, CInstance* instance);
// Destroys the body in the room's world and deletes it.
void Physics_DestroyInstanceBody(CRoom* room, CPhysicsObject* body);
void Physics_FreeInstanceBody(CPhysicsObject* body);
