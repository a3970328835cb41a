// The development download: see the header.
#include "host/AssetDownload.h"

#include <curl/curl.h>
#include <sys/stat.h>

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
