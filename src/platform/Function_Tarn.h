// The platform-service family's registration and the platform's built-in
// constants and variables. Registration order is data the game file depends
// on: the family is one ordered table here, whose groups' bodies live with
// what they serve (device information, platform services, other platforms).
#pragma once

#include "world/Variable_BuiltIn.h"

// The family, once at start-up during the family registration: the
// achievement queue and the deferred calls' mutex, the player's cache, the
// social glue's set-up, then the built-ins in their order, then the
// script-object operators.
void InitTarnFunctions();
// The OS, device, browser, social, asset, ds-kind and login constants, at the
// end of the built-in constant registration.
void RegisterOSConstants();
// The platform's built-in variables: working_directory (the game's folder)
// in the table's place, the read-only os_* and browser_* ones after it.
extern const BuiltinVariableAccessor PlatformVariables[];
extern const int PlatformVariableCount;
