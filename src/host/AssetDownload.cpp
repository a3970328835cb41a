// The development download: see the header.
#include "host/AssetDownload.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"

static CURLM* g_multi;
static CURL* g_easy;
static FILE* g_file;
static std::string g_path, g_error;
static AssetDownloadState g_state = ASSET_DOWNLOAD_IDLE;
static float g_progress;

static size_t WriteData(char* data, size_t size, size_t count, void* file)
{
    return fwrite(data, size, count, (FILE*)file);
}

static int Progress(void*, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    g_progress = total > 0 ? (float)((double)now / (double)total) : 0.0f;
    return 0;
}

static void Close()
{
    if (g_easy != nullptr) {
        curl_multi_remove_handle(g_multi, g_easy);
        curl_easy_cleanup(g_easy);
        g_easy = nullptr;
    }
    if (g_multi != nullptr) curl_multi_cleanup(g_multi);
    g_multi = nullptr;
    if (g_file != nullptr) fclose(g_file);
    g_file = nullptr;
}

void AssetDownload_Cancel()
{
    bool running = g_state == ASSET_DOWNLOAD_RUNNING;
    Close();
    if (running) remove(g_path.c_str());
    g_state = ASSET_DOWNLOAD_IDLE;
}

static void Fail(const std::string& reason)
{
    Close();
    remove(g_path.c_str());
    g_error = reason;
    g_state = ASSET_DOWNLOAD_FAILED;
}

bool AssetDownload_Start(const char* url, const char* path)
{
    AssetDownload_Cancel();
    g_path = path;
    g_error.clear();
    g_progress = 0;
    g_file = fopen(path, "wb");
    if (g_file == nullptr) {
        Fail(std::string("cannot write ") + path + ": " + strerror(errno));
        dbg_csol->Output("Download Error : %s\n", g_error.c_str());
        return false;
    }
    g_multi = curl_multi_init();
    g_easy = curl_easy_init();
    if (g_multi == nullptr || g_easy == nullptr) {
        Fail("no HTTP client");
        dbg_csol->Output("Download Error : %s\n", g_error.c_str());
        return false;
    }
    curl_easy_setopt(g_easy, CURLOPT_URL, url);
    // Only the plain HTTP the development host serves; no redirects elsewhere.
    curl_easy_setopt(g_easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(g_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(g_easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(g_easy, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(g_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(g_easy, CURLOPT_WRITEFUNCTION, WriteData);
    curl_easy_setopt(g_easy, CURLOPT_WRITEDATA, g_file);
    curl_easy_setopt(g_easy, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(g_easy, CURLOPT_NOPROGRESS, 0L);
    curl_multi_add_handle(g_multi, g_easy);
    g_state = ASSET_DOWNLOAD_RUNNING;
    return true;
}

AssetDownloadState AssetDownload_Poll()
{
    if (g_state != ASSET_DOWNLOAD_RUNNING) return g_state;
    int running = 0;
    if (curl_multi_perform(g_multi, &running) != CURLM_OK) {
        Fail("the transfer broke off");
        return g_state;
    }
    if (running > 0) return g_state;
    int queued = 0;
    CURLcode result = CURLE_OK;
    while (CURLMsg* message = curl_multi_info_read(g_multi, &queued))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    if (result != CURLE_OK) {
        Fail(curl_easy_strerror(result));
        return g_state;
    }
    if (fflush(g_file) != 0) {
        Fail(strerror(errno));
        return g_state;
    }
    Close();
    g_progress = 1.0f;
    g_state = ASSET_DOWNLOAD_DONE;
    return g_state;
}

float AssetDownload_Progress() { return g_progress; }
const char* AssetDownload_Error() { return g_error.c_str(); }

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

// Every folder of path below root, made as needed.
static bool MakeFolders(const std::string& root, const std::string& relative)
{
    size_t at = 0;
    while ((at = relative.find('/', at)) != std::string::npos) {
        std::string folder = root + "/" + relative.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
        struct stat info;
        if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        at++;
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

static bool Extract(zip_t* archive, zip_uint64_t index, const std::string& target)
{
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (entry == nullptr) return false;
    // A file already there is replaced, never followed through a link.
    remove(target.c_str());
    FILE* out = fopen(target.c_str(), "wbx");
    bool ok = out != nullptr;
    char buffer[16384];
    zip_int64_t got;
    while (ok && (got = zip_fread(entry, buffer, sizeof buffer)) > 0) ok = fwrite(buffer, 1, (size_t)got, out) == (size_t)got;
    if (ok && got < 0) ok = false;
    if (out != nullptr && fclose(out) != 0) ok = false;
    zip_fclose(entry);
    return ok;
}

int Runner_Unzip(const char* zipPath, const char* folder)
{
    int error = 0;
    zip_t* archive = zip_open(zipPath, ZIP_RDONLY, &error);
    if (archive == nullptr) return 0;
    std::string root = folder;
    if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        zip_close(archive);
        return 0;
    }
    int written = 0;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char* name = zip_get_name(archive, (zip_uint64_t)i, ZIP_FL_ENC_RAW);
        if (!ConfinedName(name) || IsLink(archive, (zip_uint64_t)i)) {
            dbg_csol->Output("Refused archive entry %s\n", name != nullptr ? name : "(no name)");
            written = 0;
            break;
        }
        std::string relative = name;
        if (!MakeFolders(root, relative)) {
            written = 0;
            break;
        }
        if (relative.back() == '/') {
            written++;
            continue;
        }
        if (!Extract(archive, (zip_uint64_t)i, root + "/" + relative)) {
            written = 0;
            break;
        }
        written++;
    }
    zip_discard(archive);
    return written;
}
