// Runner entry point.
#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "host/RunnerStartUp.h"
#include "host/StartUp.h"
#include "resources/Runner_Form.h"

int main(int argc, char** argv)
{
    MemoryManager_Init();
    StartUp_InstallHooks();
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf("usage: loomcraft [game file] [switches]\n");
        return 0;
    }
    if (argc > 1) {
        Runner_SetGameFile(argv[1]);
        int status = RunnerStartUp_LoadGame();
        if (status == 0) printf("Loomcraft runner: the game is loaded; the game loop is not built yet.\n");
        return status;
    }
    printf("Loomcraft runner: the game loop is not built yet.\n"
           "This build loads a game file (loomcraft GAME), and has the runtime base (memory manager,\n"
           "consoles, error reports, values, ds containers, files and ini), the byte-code interpreter\n"
           "with its handlers and scripts, the script object model, the built-in math/string/ds\n"
           "families, and the remote debugger and profiler. ./test runs their tests.\n");
    return 0;
}
