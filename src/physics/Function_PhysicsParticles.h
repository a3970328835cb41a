// The soft-body particle built-ins; their registration is the particle block
// of the physics family's table (physics/Function_Physics.cpp).
#pragma once

#include "core/Builtin.h"

// Declares the script built-ins for particles and particle groups through the BUILTIN macro of
// core/Builtin.h, so they share the one signature that macro gives them. Nothing is defined or
// registered here: a declaration becomes reachable from scripts once it has a definition and a row
// in the physics family's table. A built-in added, renamed or removed here therefore has to be
// changed in those two places as well.
BUILTIN(F_PhysicsParticleCreate);
BUILTIN(F_PhysicsParticleDelete);
BUILTIN(F_PhysicsParticleDeleteRegionCircle);
BUILTIN(F_PhysicsParticleDeleteRegionBox);
BUILTIN(F_PhysicsParticleDeleteRegionPoly);
BUILTIN(F_PhysicsParticleSetFlags);
BUILTIN(F_PhysicsParticleSetCategoryFlags);
BUILTIN(F_PhysicsParticleDraw);
BUILTIN(F_PhysicsParticleDrawExt);
BUILTIN(F_PhysicsParticleCount);
BUILTIN(F_PhysicsParticleGetData);
BUILTIN(F_PhysicsParticleGetDataParticle);
BUILTIN(F_PhysicsParticleGroupBegin);
BUILTIN(F_PhysicsParticleGroupCircle);
BUILTIN(F_PhysicsParticleGroupBox);
BUILTIN(F_PhysicsParticleGroupPolygon);
BUILTIN(F_PhysicsParticleGroupAddPoint);
BUILTIN(F_PhysicsParticleGroupEnd);
BUILTIN(F_PhysicsParticleGroupJoin);
BUILTIN(F_PhysicsParticleGroupDelete);
BUILTIN(F_PhysicsParticleGroupCount);
BUILTIN(F_PhysicsParticleGroupGetData);
BUILTIN(F_PhysicsParticleGroupGetMass);
BUILTIN(F_PhysicsParticleGroupGetInertia);
BUILTIN(F_PhysicsParticleGroupGetCentreX);
BUILTIN(F_PhysicsParticleGroupGetCentreY);
BUILTIN(F_PhysicsParticleGroupGetVelX);
BUILTIN(F_PhysicsParticleGroupGetVelY);
BUILTIN(F_PhysicsParticleGroupGetAngVel);
BUILTIN(F_PhysicsParticleGroupGetX);
BUILTIN(F_PhysicsParticleGroupGetY);
BUILTIN(F_PhysicsParticleGroupGetAngle);
BUILTIN(F_PhysicsParticleSetGroupFlags);
BUILTIN(F_PhysicsParticleGetGroupFlags);
// The five getters here and the five setters below cover the same properties in the same order.
BUILTIN(F_PhysicsParticleGetMaxCount);
BUILTIN(F_PhysicsParticleGetRadius);
BUILTIN(F_PhysicsParticleGetDensity);
BUILTIN(F_PhysicsParticleGetDamping);
BUILTIN(F_PhysicsParticleGetGravityScale);
BUILTIN(F_PhysicsParticleSetMaxCount);
BUILTIN(F_PhysicsParticleSetRadius);
BUILTIN(F_PhysicsParticleSetDensity);
BUILTIN(F_PhysicsParticleSetDamping);
BUILTIN(F_PhysicsParticleSetGravityScale);
