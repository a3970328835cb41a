// What the platform services need of the shell: see the header.
#include "platform/ShellHooks.h"

ShellHookTable ShellHooks;
