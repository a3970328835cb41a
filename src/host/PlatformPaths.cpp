// Platform paths for Linux. Roots are made absolute and, when they exist,
// resolved through realpath, so that the containment checks of the file layer
// compare real paths.
#include "host/PlatformPaths.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Console.h"
#include "core/LoadSave.h"

// Works out the bundle, save, executable and game folders and hands the functions that do so to
// the file layer as one table. The bundle and save folders are chosen anew at each query, from an
// override, then the environment, then a default, so a changed setting shows in the next query.
// Results are copied into the caller's buffer, with false when they do not fit. The default save
// folder needs the game's name and id first, and the game directory keeps its first successful
// setting until it is cleared.
static std::string g_bundleOverride;
static bool g_hasBundleOverride;
static std::string g_saveOverride;
static bool g_hasSaveOverride;
static std::string g_saveGame;  // the game's folder name; empty before the header

void Platform_SetBundleDirectory(const char* folder)
{
    // Null removes the override. An empty name still counts as one and resolves to the current
    // folder.
    g_hasBundleOverride = folder != nullptr;
    g_bundleOverride = folder ? folder : "";
}

void Platform_SetSaveDirectory(const char* folder)
{
    g_hasSaveOverride = folder != nullptr;
    g_saveOverride = folder ? folder : "";
}

// Resolves ".", ".." and repeated separators of an absolute path; ".." at the
// top stays at the top.
static std::string StandardiseAbsolute(const std::string& path)
{
    std::string result;
    size_t start = 0;
    // Takes one part between slashes at a time: "/a/./b/../c" grows to "/a", "/a/b", back to "/a",
    // then "/a/c". Empty parts are skipped, so a trailing slash is dropped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            size_t cut = result.rfind('/');
            result.erase(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            result += '/';
            result += part;
        }
        start = end + 1;
    }
    return result.empty() ? "/" : result;
}

static bool CopyOut(const std::string& text, char* out, int size)
{
    if (out == nullptr || size <= 0) return false;
    // The terminator needs a byte too, so a path of 4 characters needs a size of 5. A path that
    // does not fit leaves an empty string, not a shortened path that could name another folder.
    if (text.size() + 1 > (size_t)size) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

static std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// Absolute, standardised, and the real path when the folder exists.
static std::string RootFolder(const std::string& folder)
{
    std::string absolute = !folder.empty() && folder[0] == '/' ? folder : CurrentFolder() + "/" + folder;
    std::string standard = StandardiseAbsolute(absolute);
    char real[PATH_MAX];
    // Succeeds only for a path that exists; a save folder not yet made keeps its standardised
    // form. Since ".." was already removed as text, "/link/.." gives "/" wherever the link points.
    if (realpath(standard.c_str(), real)) return real;
    return standard;
}

bool Platform_GetBundleDirectory(char* out, int size)
{
    const char* env = getenv("LOOMCRAFT_BUNDLE_DIR");
    // An environment variable that is set but empty counts as unset.
    std::string folder = g_hasBundleOverride ? g_bundleOverride : env && *env ? env : CurrentFolder();
    return CopyOut(RootFolder(folder), out, size);
}

void Platform_SetSaveGame(const char* name, uint32_t id) { g_saveGame = Platform_SaveFolderName(name, id); }

// Builds one folder name from a game's name: at most 64 bytes of it, with other characters turned
// into "_". A slash cannot add a folder level and a dot cannot come first, so "../My Game" with id
// 7 gives "_._My_Game-7". The id keeps apart games whose names come out the same. Changing this
// rule would make existing saves impossible to find.
std::string Platform_SaveFolderName(const char* name, uint32_t id)
{
    std::string folder;
    for (const char* c = name ? name : ""; *c && folder.size() < 64; c++) {
        bool plain = isalnum((unsigned char)*c) || *c == '-' || *c == '_' || (*c == '.' && !folder.empty());
        folder += plain ? *c : '_';
    }
    if (folder.empty()) folder = "game";
    return folder + "-" + std::to_string(id);
}

bool Platform_GetSaveDirectory(const char* bundleFolder, char* out, int size)
{
    std::string folder;
    const char* env = getenv("LOOMCRAFT_SAVE_DIR");
    if (g_hasSaveOverride) {
        folder = g_saveOverride;
    } else {
        // Before the header is read there is no folder to name: the result is an empty string, yet
        // the call succeeds. An override skips this test and is used as it stands, without the
        // game's name.
        if (g_saveGame.empty()) return CopyOut("", out, size);
        if (env && *env) {
            folder = env;
        } else {
            // XDG: a data home that is not absolute is ignored.
            const char* dataHome = getenv("XDG_DATA_HOME");
            const char* home = getenv("HOME");
            if (dataHome && dataHome[0] == '/') folder = dataHome;
            else folder = std::string(home && *home ? home : "/tmp") + "/.local/share";
            // Added to the XDG or home folder only; LOOMCRAFT_SAVE_DIR takes the game's folder
            // directly below it.
            folder += "/loomcraft";
        }
        folder += "/" + g_saveGame;
    }
    // Made by the first write (LoadSave_SaveWritePath).
    return CopyOut(RootFolder(folder), out, size);
}

bool Platform_GetExecutablePath(char* out, int size)
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return CopyOut("", out, size);
    buffer[length] = '\0';
    return CopyOut(buffer, out, size);
}

// Works on the text alone, so it also serves files that do not exist yet. A relative name is
// joined to the game directory, or to the bundle when none is set; an empty name gives that folder
// itself.
bool Platform_StandardisePath(const char* path, char* buffer, int size)
{
    std::string text = path ? path : "";
    if (text.empty() || text[0] != '/') {
        const char* base = Runner_GetGameDirectory();
        if (base == nullptr || *base == '\0') base = GetBundlePath();
        text = std::string(base) + "/" + text;
        // A working directory given relative to where the runner started.
        if (text[0] != '/') text = CurrentFolder() + "/" + text;
    }
    return CopyOut(StandardiseAbsolute(text), buffer, size);
}

bool Platform_DirectoryExists(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void Platform_InstallFileRoots()
{
    // Static, so the address handed over stays valid after this function returns.
    static const LoadSavePlatform platform = {
        Platform_GetBundleDirectory, Platform_GetSaveDirectory, Platform_GetExecutablePath,
        Runner_GetGameDirectory,     Platform_StandardisePath,  Platform_DirectoryExists,
    };
    LoadSave_SetPlatform(&platform);
}

static char g_gameDirectory[LOADSAVE_PATH_SIZE];
static bool g_gameDirectorySet;

void Runner_SetGameDirectory(const char* gameFilePath)
{
    // The first successful call wins; later ones change nothing until Runner_ClearGameDirectory.
    if (g_gameDirectorySet) return;
    std::string path = gameFilePath ? gameFilePath : "";
    // A backslash is looked for only when there is no slash. The separator is kept:
    // "/games/a/data.bin" leaves "/games/a/".
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    path.erase(cut == std::string::npos ? 0 : cut + 1);
    // Kept absolute and standardised (a bare file name lies in the folder the
    // runner started in), so that the file roots can compare it with the
    // standardised names they resolve.
    if (path.empty() || path[0] != '/') {
        char start[PATH_MAX];
        // Must come before Platform_StandardisePath, which would join a relative path to the
        // bundle while no game directory is set.
        path = std::string(getcwd(start, sizeof start) ? start : "") + "/" + path;
    }
    char folder[LOADSAVE_PATH_SIZE];
    // One byte is held back for the slash added below, since standardising drops the trailing one.
    // On failure the directory stays unset.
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

// Null until set, which is what sends Platform_StandardisePath to the bundle. The pointer is to
// the shared buffer, so clearing empties the text it shows.
const char* Runner_GetGameDirectory() { return g_gameDirectorySet ? g_gameDirectory : nullptr; }

void Runner_ClearGameDirectory()
{
    g_gameDirectorySet = false;
    g_gameDirectory[0] = '\0';
}
