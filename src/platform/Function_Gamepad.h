// The gamepad built-ins over the gamepad table (platform/Gamepad.h). Each sets
// its result to 0 first; a pad number outside the table leaves it so (the
// description an empty string). Main thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_GamepadIsSupported);
BUILTIN(F_GamepadGetDeviceCount);
BUILTIN(F_GamepadIsConnected);
BUILTIN(F_GamepadGetDescription);
BUILTIN(F_GamepadGetButtonThreshold);
BUILTIN(F_GamepadSetButtonThreshold);
BUILTIN(F_GamepadGetAxisDeadzone);
BUILTIN(F_GamepadSetAxisDeadzone);
BUILTIN(F_GamepadButtonCount);
BUILTIN(F_GamepadButtonCheck);
BUILTIN(F_GamepadButtonCheckPressed);
BUILTIN(F_GamepadButtonCheckReleased);
BUILTIN(F_GamepadButtonValue);
BUILTIN(F_GamepadAxisCount);
BUILTIN(F_GamepadAxisValue);
BUILTIN(F_GamepadSetVibration);
BUILTIN(F_GamepadSetColour);

// Registers the 18 built-ins in their order (flag 1), then makes the table.
void InitGamepadFunctions();
