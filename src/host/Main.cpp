// Runner entry point on Linux: the game file and switches from the command
// line, the start-up, then frames until the game ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Error.h"
#include "host/FrameDriver.h"
#include "host/RunnerStartUp.h"
#include "host/StartUp.h"
#include "world/IO_Main.h"

// Each argument as one token of the runner's command line.
static std::string JoinArguments(int first, int argc, char** argv)
{
    std::string line;
    for (int i = first; i < argc; i++) {
        if (!line.empty()) line += ' ';
        line += '"';
        line += argv[i];
        line += '"';
    }
    return line;
}

// The game file as the user named it, from the working directory: the loader
// resolves relative names under its own folders.
static std::string AbsolutePath(const char* path)
{
    char* full = realpath(path, nullptr);
    if (full == nullptr) return path;
    std::string result = full;
    free(full);
    return result;
}

// An error that ends the process (a fatal interpreter error) ends it with 1,
// its recording written out.
static void Host_ErrorExit(int status)
{
    IO_CloseRecordFile();
    exit(status == 0 ? 0 : 1);
}

int main(int argc, char** argv)
{
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf("usage: loomcraft [game file] [switches]\n");
        return 0;
    }
    StartUp_InstallHooks();
    Error_SetExitHook(Host_ErrorExit);
    // A first argument that is not a switch is the game file: it goes last as
    // -game, so switches such as -debug, which count only before the game
    // path is known, work after it too.
    bool gameFirst = argc > 1 && argv[1][0] != '-';
    std::string arguments = JoinArguments(gameFirst ? 2 : 1, argc, argv);
    if (gameFirst) arguments += std::string(arguments.empty() ? "" : " ") + "-game \"" + AbsolutePath(argv[1]) + "\"";
    Runner_GameFromBundle = false;
    Runner_PlatformArguments = arguments.c_str();
    if (InitRunner() == 0) return 1;
    return FrameDriver_Run();
}
