// What the runner's start-up wires before any module runs, done once for
// every test program.
#include "host/PlatformPaths.h"

static const bool g_fileRootsInstalled = (Platform_InstallFileRoots(), true);
