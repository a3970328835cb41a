// The physics built-ins of the world, fixtures and bodies, registered in
// their order by InitPhysicsFunctions. Each works on the current room's
// world; problems are non-fatal runtime errors with fixed texts, after which
// the built-in does nothing more. Instance targets: -1 the calling instance,
// -3 every active instance neither destroyed nor deactivated, above 99999 an
// instance id, else an object with its descendants.
#pragma once

#include "core/Builtin.h"

struct CPhysicsWorld;

void InitPhysicsFunctions();

// The current room's world; without a room or a world, null after the
// family's message.
CPhysicsWorld* Physics_WorldOrReport();

// The debug drawing's built-ins, whose bodies belong to the drawing
// (draw/CPhysicsDebugRender.h).
BUILTIN(F_PhysicsWorldDrawDebug);
BUILTIN(F_PhysicsDrawDebug);
