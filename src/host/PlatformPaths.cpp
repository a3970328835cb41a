// Platform paths for Linux. Roots are made absolute and, when they exist,
// resolved through realpath, so that the containment checks of the file layer
// compare real paths.
#include "host/PlatformPaths.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LoadSave.h"
#include "host/Runner_GameDirectory.h"

static std::string g_bundleOverride;
static bool g_hasBundleOverride;
static std::string g_saveOverride;
static bool g_hasSaveOverride;

void Platform_SetBundleDirectory(const char* folder)
{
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
    if (realpath(standard.c_str(), real)) return real;
    return standard;
}

bool Platform_GetBundleDirectory(char* out, int size)
{
    const char* env = getenv("LOOMCRAFT_BUNDLE_DIR");
    std::string folder = g_hasBundleOverride ? g_bundleOverride : env && *env ? env : CurrentFolder();
    return CopyOut(RootFolder(folder), out, size);
}

bool Platform_GetSaveDirectory(const char* bundleFolder, char* out, int size)
{
    std::string folder;
    const char* env = getenv("LOOMCRAFT_SAVE_DIR");
    if (g_hasSaveOverride) {
        folder = g_saveOverride;
    } else if (env && *env) {
        folder = env;
    } else {
        // XDG: a data home that is not absolute is ignored.
        const char* dataHome = getenv("XDG_DATA_HOME");
        const char* home = getenv("HOME");
        if (dataHome && dataHome[0] == '/') folder = dataHome;
        else folder = std::string(home && *home ? home : "/tmp") + "/.local/share";
        std::string game = bundleFolder ? bundleFolder : "";
        size_t cut = game.rfind('/');
        if (cut != std::string::npos) game.erase(0, cut + 1);
        folder += "/loomcraft/" + (game.empty() ? std::string("default") : game);
    }
    std::string absolute = RootFolder(folder);
    if (!Platform_DirectoryExists(absolute.c_str())) {
        Directory_CreateAll(absolute.c_str());
        absolute = RootFolder(absolute);
    }
    return CopyOut(absolute, out, size);
}

bool Platform_GetExecutablePath(char* out, int size)
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return CopyOut("", out, size);
    buffer[length] = '\0';
    return CopyOut(buffer, out, size);
}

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
    static const LoadSavePlatform platform = {
        Platform_GetBundleDirectory, Platform_GetSaveDirectory, Platform_GetExecutablePath,
        Runner_GetGameDirectory,     Platform_StandardisePath,  Platform_DirectoryExists,
    };
    LoadSave_SetPlatform(&platform);
}
