// Stand-in until the platform services land: the platform constants, added
// as the last step of the built-in constant registration.
#pragma once

void RegisterOSConstants();
