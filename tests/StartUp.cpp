// What the runner's start-up wires before any module runs, done once for
// every test program.
#include "host/StartUp.h"

static const bool g_hooksInstalled = (StartUp_InstallHooks(), true);
