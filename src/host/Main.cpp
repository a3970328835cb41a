// Runner entry point.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"

int main(int argc, char** argv)
{
    MemoryManager_Init();
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf("usage: loomcraft [game file] [switches]\n");
        return 0;
    }
    printf("Loomcraft runner: the game loop is not built yet.\n"
           "This build has the runtime base: memory manager, consoles, errors.\n");
    return 0;
}
