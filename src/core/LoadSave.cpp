// File roots and whole-file access. Names are resolved in three steps: the
// root rules (working directory, save area, bundle with its lower-case names),
// lexical standardising, then a containment check that also follows symlinks
// on the part of the path that exists. Anything outside the allowed roots
// resolves to "", which never opens.
#include "core/LoadSave.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Console.h"
#include "core/MemoryManager.h"

static char g_bundlePath[LOADSAVE_PATH_SIZE];
static char g_saveDirectory[LOADSAVE_PATH_SIZE];
static char g_executablePath[LOADSAVE_PATH_SIZE];
static bool g_rootsComputed;
static LoadSavePlatform g_platform;

static const size_t kReadBufferSize = 32 * 1024;

enum RootSet { ROOTS_SAVE = 1, ROOTS_BUNDLE = 2 };

// A root folder with a "/" appended; empty when the platform gave none.
static void StoreRoot(char* root, bool found)
{
    size_t length = found ? strlen(root) : 0;
    if (length == 0 || length + 2 > LOADSAVE_PATH_SIZE) {
        root[0] = '\0';
        return;
    }
    if (root[length - 1] != '/') strcat(root, "/");
}

void LoadSave_SetPlatform(const LoadSavePlatform* platform)
{
    g_platform = platform ? *platform : LoadSavePlatform{};
    LoadSave_ResetRoots();
}

static bool Platform_StandardisePath(const char* path, char* buffer, int size)
{
    if (g_platform.standardisePath) return g_platform.standardisePath(path, buffer, size);
    buffer[0] = '\0';
    return false;
}

static bool Platform_DirectoryExists(const char* path)
{
    return g_platform.directoryExists && g_platform.directoryExists(path);
}

const char* GetBundlePath()
{
    if (!g_rootsComputed) {
        g_rootsComputed = true;
        bool bundle = g_platform.getBundleDirectory &&
                      g_platform.getBundleDirectory(g_bundlePath, LOADSAVE_PATH_SIZE - 1);
        StoreRoot(g_bundlePath, bundle);
        bool save = g_platform.getSaveDirectory &&
                    g_platform.getSaveDirectory(g_bundlePath, g_saveDirectory, LOADSAVE_PATH_SIZE - 1);
        StoreRoot(g_saveDirectory, save);
    }
    return g_bundlePath;
}

const char* GetSaveDirectory()
{
    GetBundlePath();
    return g_saveDirectory;
}

const char* GetExecutablePath()
{
    if (g_executablePath[0] == '\0' && g_platform.getExecutablePath)
        g_platform.getExecutablePath(g_executablePath, LOADSAVE_PATH_SIZE);
    return g_executablePath;
}

char* GetTempDirectory() { return nullptr; }

void LoadSave_ResetRoots()
{
    g_rootsComputed = false;
    g_bundlePath[0] = '\0';
    g_saveDirectory[0] = '\0';
}

// The working directory (absolute, with its trailing "/"), or null while unset.
static const char* WorkingDirectory()
{
    const char* folder = g_platform.getWorkingDirectory ? g_platform.getWorkingDirectory() : nullptr;
    return folder && folder[0] == '/' ? folder : nullptr;
}

static bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// True when path is root itself or lies below it; strict asks for below.
static bool PathUnder(const std::string& path, const std::string& root, bool strict)
{
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    if (folder == "/") return path.size() > (strict ? 1u : 0u) && path[0] == '/';
    if (path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) return !strict;
    return path[folder.size()] == '/' && (!strict || path.size() > folder.size() + 1);
}

// The path with every symlink of its existing part resolved; false when a
// part exists but cannot be resolved (a dangling or looping link).
static bool RealPath(const std::string& path, std::string& real)
{
    std::string probe = path;
    std::string rest;
    for (;;) {
        char buffer[PATH_MAX];
        if (realpath(probe.c_str(), buffer)) {
            real = std::string(buffer) + rest;
            return true;
        }
        struct stat info;
        if (lstat(probe.c_str(), &info) == 0) return false;
        size_t cut = probe.rfind('/');
        if (cut == std::string::npos) return false;
        rest = probe.substr(cut) + rest;
        probe.erase(cut == 0 ? 1 : cut);
    }
}

static bool UnderAnyRoot(const std::string& path, int roots, bool strict, bool real)
{
    const char* candidates[3] = {(roots & ROOTS_SAVE) ? g_saveDirectory : nullptr,
                                 (roots & ROOTS_BUNDLE) ? g_bundlePath : nullptr,
                                 (roots & ROOTS_BUNDLE) ? WorkingDirectory() : nullptr};
    for (const char* root : candidates) {
        if (root == nullptr || root[0] == '\0') continue;
        std::string folder = root;
        if (real && !RealPath(root, folder)) continue;
        if (PathUnder(path, folder, strict)) return true;
    }
    return false;
}

// Standardises an absolute candidate into out, or leaves "" when it does not
// fit or lies outside the allowed roots (lexically or through a symlink).
static void Confine(char* out, const std::string& candidate, int roots, bool strict)
{
    out[0] = '\0';
    char standard[LOADSAVE_PATH_SIZE];
    if (!Platform_StandardisePath(candidate.c_str(), standard, LOADSAVE_PATH_SIZE)) return;
    std::string path = standard;
    if (!UnderAnyRoot(path, roots, strict, false)) return;
    std::string real;
    if (!RealPath(path, real) || !UnderAnyRoot(real, roots, strict, true)) return;
    memcpy(out, standard, path.size() + 1);
}

static std::string ForwardSlashes(const char* name)
{
    std::string text = name;
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// The save-area rules; reads may also name bundle files by absolute path,
// writes and deletes must stay strictly inside the save area.
static void ResolveSaveName(char* out, const char* name, bool writing)
{
    out[0] = '\0';
    GetBundlePath();
    if (name == nullptr || g_saveDirectory[0] == '\0') return;
    std::string text = ForwardSlashes(name);
    std::string full;
    const char* working = WorkingDirectory();
    if (!text.empty() && text[0] == '/') {
        // A name already in the save area stays there, also when the save area lies in the game's folder.
        if (PathUnder(text, g_saveDirectory, false)) full = text;
        else if (working && BeginsWith(text, working)) full = g_saveDirectory + text.substr(strlen(working));
        else full = text;
    } else {
        full = g_saveDirectory + text;
    }
    Confine(out, full, writing ? ROOTS_SAVE : ROOTS_SAVE | ROOTS_BUNDLE, writing);
}

// The save area is made by the first write into it, so that a game that
// writes nothing leaves no folder behind. One that cannot be made or written
// is named once, with the reason; the write then fails as it would.
static void MakeSaveArea()
{
    static std::string reported;
    std::string folder = g_saveDirectory;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return;
    errno = 0;
    int error = 0;
    if (!Platform_DirectoryExists(folder.c_str()) &&
        (!Directory_CreateAll(folder.c_str()) || !Platform_DirectoryExists(folder.c_str())))
        error = errno != 0 ? errno : ENOTDIR;
    else if (access(folder.c_str(), W_OK) != 0)
        error = errno;
    if (error == 0 || reported == folder) return;
    reported = folder;
    dbg_csol->Output("The save area %s cannot be written: %s\n", folder.c_str(), strerror(error));
}

void LoadSave_SavePath(char* out, const char* name) { ResolveSaveName(out, name, false); }

void LoadSave_SaveWritePath(char* out, const char* name)
{
    ResolveSaveName(out, name, true);
    if (out[0] != '\0') MakeSaveArea();
}

// Bundle files are looked up in lower case with blanks as underscores.
static std::string BundleCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c == ' ') c = '_';
        else c = (char)tolower((unsigned char)c);
    }
    return result;
}

void LoadSave_BundlePath(char* out, const char* name)
{
    out[0] = '\0';
    const char* bundle = GetBundlePath();
    if (name == nullptr) return;
    char standard[LOADSAVE_PATH_SIZE];
    if (!Platform_StandardisePath(ForwardSlashes(name).c_str(), standard, LOADSAVE_PATH_SIZE)) return;
    std::string full = standard;
    const char* working = WorkingDirectory();
    std::string candidate;
    if (working && BeginsWith(full, working)) {
        candidate = working + BundleCase(full.substr(strlen(working)));
    } else if (bundle[0] != '\0' && BeginsWith(full, bundle)) {
        std::string base = working ? working : bundle;
        candidate = base + BundleCase(full.substr(strlen(bundle)));
    } else {
        return;
    }
    Confine(out, candidate, ROOTS_SAVE | ROOTS_BUNDLE, false);
}

void* LoadSave_ReadFile(const char* path, int* length)
{
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Opened without waiting (a FIFO would wait for a writer), and read only
    // when it is a regular file: a folder or a device has no length to read.
    int handle = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return nullptr;
    struct stat info;
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        return nullptr;
    }
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(handle, "rb");
    if (file == nullptr) {
        close(handle);
        return nullptr;
    }
    setvbuf(file, nullptr, _IOFBF, kReadBufferSize);
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    if (size < 0 || size > INT32_MAX) {
        fclose(file);
        return nullptr;
    }
    rewind(file);
    // Only the part that is not read is cleared: game files run to tens of
    // megabytes.
    uint8_t* block = (uint8_t*)MemoryManager_Alloc(size > 0 ? (size_t)size : 1, __FILE__, __LINE__, false);
    if (block == nullptr) {
        fclose(file);
        return nullptr;
    }
    size_t done = 0;
    while (done < (size_t)size) {
        size_t got = fread(block + done, 1, (size_t)size - done, file);
        if (got < (size_t)size - done) printf("read underflow detected\n");
        if (got == 0) break;
        done += got;
    }
    fclose(file);
    memset(block + done, 0, (size > 0 ? (size_t)size : 1) - done);
    if (length) *length = (int)size;
    return block;
}

void* LoadSave_ReadSaveFile(const char* name, int* length)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(path, name);
    return LoadSave_ReadFile(path, length);
}

void* LoadSave_ReadBundleFile(const char* name, int* length)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_BundlePath(path, name);
    return LoadSave_ReadFile(path, length);
}

void* LoadSave_ReadSaveOrBundleFile(const char* name, int* length)
{
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

int File_MakeParentDirectory(const char* path)
{
    if (path == nullptr) return 0;
    std::string folder = path;
    size_t cut = folder.rfind('\\');
    if (cut == std::string::npos) cut = folder.rfind('/');
    if (cut == std::string::npos) return 0;
    folder.erase(cut);
    return Directory_CreateAll(folder.c_str());
}

// Resolves a name for writing and makes its folder; false when refused.
static bool PrepareWrite(char* path, const char* name, const void* data, int length)
{
    LoadSave_SaveWritePath(path, name);
    if (path[0] == '\0' || length < 0 || (data == nullptr && length > 0)) return false;
    File_MakeParentDirectory(path);
    return true;
}

// Writes every byte and closes the file; a short write or a failed final
// flush (disk full) is a failed write.
static bool WriteAndClose(FILE* file, const void* data, int length, bool sync)
{
    const uint8_t* bytes = (const uint8_t*)data;
    size_t done = 0;
    while (done < (size_t)length) {
        size_t wrote = fwrite(bytes + done, 1, (size_t)length - done, file);
        if (wrote == 0) break;
        done += wrote;
    }
    bool written = done == (size_t)length;
    if (sync) written = written && fflush(file) == 0 && fsync(fileno(file)) == 0;
    bool closed = fclose(file) == 0;
    return closed && written;
}

int LoadSave_WriteFile(const char* name, const void* data, int length)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!PrepareWrite(path, name, data, length)) return 0;
    FILE* file = fopen(path, "wb");
    if (file == nullptr) return 0;
    return WriteAndClose(file, data, length, false) ? 1 : 0;
}

int LoadSave_ReplaceFile(const char* name, const void* data, int length)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!PrepareWrite(path, name, data, length)) return 0;
    std::string temporary = std::string(path) + ".XXXXXX";
    int handle = mkstemp(temporary.data());
    if (handle < 0) return 0;
    fchmod(handle, 0644);
    FILE* file = fdopen(handle, "wb");
    if (file == nullptr) {
        close(handle);
        remove(temporary.c_str());
        return 0;
    }
    if (WriteAndClose(file, data, length, true) && rename(temporary.c_str(), path) == 0) return 1;
    remove(temporary.c_str());
    return 0;
}

// What opening for reading would allow, asked without opening: opening a
// FIFO waits for a writer.
static int OpensForReading(const char* path)
{
    struct stat info;
    return path[0] != '\0' && stat(path, &info) == 0 && access(path, R_OK) == 0 ? 1 : 0;
}

int LoadSave_SaveFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_SavePath(path, name);
    return OpensForReading(path);
}

int LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_BundlePath(path, name);
    return OpensForReading(path);
}

int File_Exists(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

int LoadSave_DeleteFile(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    ResolveSaveName(path, name, true);
    return path[0] != '\0' && remove(path) == 0 ? 1 : 0;
}

void LoadSave_ApplyIniOptions(IniFile*) {}

static char* NewText(const char* text, size_t length)
{
    char* copy = (char*)MemoryManager_Alloc(length + 1, __FILE__, __LINE__, true);
    if (copy && length) memcpy(copy, text, length);
    return copy;
}

// The last "\" when there is one, else the last "/".
static const char* LastSeparator(const char* name)
{
    const char* cut = strrchr(name, '\\');
    return cut ? cut : strrchr(name, '/');
}

int Directory_CreateAll(const char* path)
{
    if (path == nullptr || path[0] == '\0') return 0;
    std::string folder = path;
    if (folder.back() == '/' || folder.back() == '\\') folder.pop_back();
    if (folder.size() < 3 || Platform_DirectoryExists(folder.c_str())) return 1;
    char* parent = Filename_Dir(folder.c_str());
    int result = Directory_CreateAll(parent);
    MemoryManager_Free(parent);
    if (Platform_DirectoryExists(folder.c_str())) return result;
    return mkdir(folder.c_str(), 0775) == 0 ? 1 : 0;
}

char* Filename_Dir(const char* name)
{
    if (name == nullptr) return NewText("", 0);
    const char* cut = LastSeparator(name);
    return NewText(name, cut ? (size_t)(cut - name) : 0);
}

char* Filename_Name(const char* name)
{
    if (name == nullptr) return NewText("", 0);
    const char* cut = LastSeparator(name);
    const char* start = cut ? cut + 1 : name;
    return NewText(start, strlen(start));
}

char* Filename_Ext(const char* name)
{
    if (name == nullptr) return NewText("", 0);
    const char* dot = strrchr(name, '.');
    return dot ? NewText(dot, strlen(dot)) : NewText("", 0);
}

char* Filename_Drive_Stub(const char* name) { return name ? NewText(name, strlen(name)) : NewText("", 0); }

void Directory_Destroy_Stub(const char*) {}
void File_InitStub() {}
int Support_ExecuteShell(const char*, const char*) { return 0; }
int ExecuteProgram_Stub(const char*, const char*, bool) { return 0; }
