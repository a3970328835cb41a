// Zip extraction: see the header.
#include "io/Command_Unzip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"

static const int64_t UNZIP_MAX_TOTAL = (int64_t)1 << 30;
static const int64_t UNZIP_MAX_RATIO = 1000;

int64_t Unzip_Limit(int64_t archiveBytes)
{
    if (archiveBytes <= 0) return 0;
    if (archiveBytes > UNZIP_MAX_TOTAL / UNZIP_MAX_RATIO) return UNZIP_MAX_TOTAL;
    return archiveBytes * UNZIP_MAX_RATIO;
}

// A name that stays inside the folder: relative, no "." or ".." component,
// no empty component but a trailing one (a folder entry).
static bool ConfinedName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || strchr(name, '\\') != nullptr) return false;
    const char* part = name;
    while (*part != '\0') {
        const char* end = strchr(part, '/');
        size_t length = end != nullptr ? (size_t)(end - part) : strlen(part);
        if (length == 0) return false;
        if ((length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.')) return false;
        if (end == nullptr) break;
        part = end + 1;
    }
    return true;
}

// A real folder (not a link to one) at path, made when missing.
static bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The root folder with its missing parents.
static bool MakeRoot(const std::string& root)
{
    if (root.empty()) return false;
    for (size_t at = 1; (at = root.find('/', at)) != std::string::npos; at++) {
        struct stat info;
        std::string parent = root.substr(0, at);
        if (stat(parent.c_str(), &info) != 0 && mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    if (stat(root.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    return mkdir(root.c_str(), 0755) == 0;
}

// Every folder of the entry's path below root, made as needed.
static bool MakeFolders(const std::string& root, const std::string& relative)
{
    for (size_t at = 0; (at = relative.find('/', at)) != std::string::npos; at++) {
        if (!MakeFolder(root + "/" + relative.substr(0, at))) return false;
    }
    return true;
}

// A symbolic link in the archive (its Unix mode in the external attributes).
static bool IsLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Every entry's name and declared size checked before anything is written.
static bool CheckArchive(zip_t* archive, zip_int64_t count, int64_t limit)
{
    int64_t total = 0;
    for (zip_int64_t i = 0; i < count; i++) {
        const char* name = zip_get_name(archive, (zip_uint64_t)i, ZIP_FL_ENC_RAW);
        if (!ConfinedName(name) || IsLink(archive, (zip_uint64_t)i)) {
            dbg_csol->Output("Refused archive entry %s\n", name != nullptr ? name : "(no name)");
            return false;
        }
        zip_stat_t stat;
        if (zip_stat_index(archive, (zip_uint64_t)i, ZIP_FL_ENC_RAW, &stat) != 0) return false;
        if (stat.valid & ZIP_STAT_SIZE) {
            if (stat.size > (zip_uint64_t)limit) total = limit + 1;
            else total += (int64_t)stat.size;
        }
        if (total > limit) {
            dbg_csol->Output("Refused archive: it unpacks to more than %lld bytes\n", (long long)limit);
            return false;
        }
    }
    return true;
}

// Writes one entry; *written counts the bytes of the whole archive so far.
// The bytes go to a new temporary file beside the target, which replaces the
// target (a file already there, or a link, never followed) only once the
// entry is complete: a damaged entry leaves the old file as it was.
static bool Extract(zip_t* archive, zip_uint64_t index, const std::string& target, int64_t* written, int64_t limit)
{
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (entry == nullptr) return false;
    std::string temporary = target + ".XXXXXX";
    int handle = mkstemp(temporary.data());
    FILE* out = handle >= 0 ? fdopen(handle, "wb") : nullptr;
    if (handle >= 0 && out == nullptr) close(handle);
    if (out != nullptr) fchmod(fileno(out), 0644);
    bool ok = out != nullptr;
    char buffer[16384];
    zip_int64_t got = 0;
    while (ok && (got = zip_fread(entry, buffer, sizeof buffer)) > 0) {
        *written += got;
        if (*written > limit) {
            dbg_csol->Output("Stopped unpacking: the archive unpacks to more than %lld bytes\n", (long long)limit);
            ok = false;
            break;
        }
        ok = fwrite(buffer, 1, (size_t)got, out) == (size_t)got;
    }
    if (ok && got < 0) ok = false;
    if (out != nullptr && fclose(out) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok && handle >= 0) remove(temporary.c_str());
    zip_fclose(entry);
    return ok;
}

int Command_Unzip(const char* zipPath, const char* folder)
{
    if (zipPath == nullptr || folder == nullptr || zipPath[0] == '\0') return 0;
    struct stat info;
    if (stat(zipPath, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    int error = 0;
    zip_t* archive = zip_open(zipPath, ZIP_RDONLY, &error);
    if (archive == nullptr) return 0;
    int64_t limit = Unzip_Limit((int64_t)info.st_size);
    zip_int64_t count = zip_get_num_entries(archive, 0);
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (count < 0 || !CheckArchive(archive, count, limit) || !MakeRoot(root)) {
        zip_discard(archive);
        return 0;
    }
    int entries = 0;
    int64_t written = 0;
    for (zip_int64_t i = 0; i < count; i++) {
        std::string relative = zip_get_name(archive, (zip_uint64_t)i, ZIP_FL_ENC_RAW);
        if (!MakeFolders(root, relative) ||
            (relative.back() != '/' && !Extract(archive, (zip_uint64_t)i, root + "/" + relative, &written, limit))) {
            dbg_csol->Output("Unpacking %s failed at entry %s (damaged or not writable): %d entries before it were "
                             "unpacked, the file of that name is unchanged\n",
                             zipPath, relative.c_str(), entries);
            entries = 0;
            break;
        }
        entries++;
    }
    zip_discard(archive);
    return entries;
}
