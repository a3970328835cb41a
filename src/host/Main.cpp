// Runner entry point.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "host/StartUp.h"

int main(int argc, char** argv)
{
    MemoryManager_Init();
    StartUp_InstallHooks();
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf("usage: loomcraft [game file] [switches]\n");
        return 0;
    }
    printf("Loomcraft runner: the game-file loader and the game loop are not built yet.\n"
           "This build has the runtime base (memory manager, consoles, error reports, values,\n"
           "ds containers, files and ini), the byte-code interpreter with its handlers and\n"
           "scripts, the script object model, the built-in math/string/ds families, and the\n"
           "remote debugger and profiler. ./test runs their tests.\n");
    return 0;
}
