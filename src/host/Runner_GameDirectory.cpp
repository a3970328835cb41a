// Working directory of the game file. Stand-in until the start-up module lands.
#include "host/Runner_GameDirectory.h"

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "host/PlatformPaths.h"

static char g_gameDirectory[LOADSAVE_PATH_SIZE];
static bool g_gameDirectorySet;

void Runner_SetGameDirectory(const char* gameFilePath)
{
    if (g_gameDirectorySet) return;
    std::string path = gameFilePath ? gameFilePath : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    path.erase(cut == std::string::npos ? 0 : cut + 1);
    // Kept absolute and standardised (a bare file name lies in the folder the
    // runner started in), so that the file roots can compare it with the
    // standardised names they resolve.
    if (path.empty() || path[0] != '/') {
        char start[PATH_MAX];
        path = std::string(getcwd(start, sizeof start) ? start : "") + "/" + path;
    }
    char folder[LOADSAVE_PATH_SIZE];
    if (!Platform_StandardisePath(path.c_str(), folder, sizeof folder - 1)) return;
    size_t length = strlen(folder);
    if (length == 0 || folder[length - 1] != '/') strcat(folder, "/");
    strcpy(g_gameDirectory, folder);
    g_gameDirectorySet = true;

    const char* rule = "###############################################################\n";
    dbg_csol->Output("%s", rule);
    dbg_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_gameDirectory);
    dbg_csol->Output("%s", rule);
}

const char* Runner_GetGameDirectory() { return g_gameDirectorySet ? g_gameDirectory : nullptr; }

void Runner_ClearGameDirectory()
{
    g_gameDirectorySet = false;
    g_gameDirectory[0] = '\0';
}

const char* Runner_BundlePath() { return GetBundlePath(); }
const char* Runner_SaveDirectory() { return GetSaveDirectory(); }
