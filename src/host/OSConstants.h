// Stand-in until the platform services land: the platform constants, added
// as the last step of the built-in constant registration, and the read-only
// platform variables, registered after the global built-in variables.
#pragma once

void RegisterOSConstants();
void BuiltinVariables_RegisterOS();
