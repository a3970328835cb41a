// The phy_* built-in variables: an instance's physics body read and steered
// in the game's units (pixels, degrees, pixels per second and per step),
// converted with the pixel-to-metre scale s of the world that owns the body
// and the step rate r in single precision. An accessor fails (the interpreter
// reports the failed access) when the instance has no body, or the current
// room no world where it needs one; a
// failed accessor writes nothing. The table of world/Variable_BuiltIn.h
// registers them by name.
#pragma once

#include "world/Variable_BuiltIn.h"

extern const BuiltinVariableAccessor PhysicsVariables[];
extern const int PhysicsVariableCount;
