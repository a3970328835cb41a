// The development download: see the header.
#include "host/AssetDownload.h"

#include <string>

#include "core/Console.h"
#include "io/HttpClient.h"

// Holds a single transfer in file statics: a start cancels the old one and resets them, the HTTP
// client's callback records the end, and each poll drives the client and refreshes the progress. A
// zero handle stands for no transfer.
static int g_transfer;
static std::string g_error;
static AssetDownloadState g_state = ASSET_DOWNLOAD_IDLE;
static float g_progress;

static void Done(const HttpTransferResult* result, void*)
{
    g_transfer = 0;
    if (result->failed) {
        g_error = result->error;
        g_state = ASSET_DOWNLOAD_FAILED;
        return;
    }
    g_progress = 1.0f;
    g_state = ASSET_DOWNLOAD_DONE;
}

void AssetDownload_Cancel()
{
    HttpClient_Cancel(g_transfer);
    g_transfer = 0;
    g_state = ASSET_DOWNLOAD_IDLE;
}

bool AssetDownload_Start(const char* url, const char* path)
{
    AssetDownload_Cancel();
    g_error.clear();
    g_progress = 0;
    g_state = ASSET_DOWNLOAD_RUNNING;
    HttpTransferSpec spec;
    spec.url = url;
    spec.filePath = path;
    // Only the plain HTTP the development host serves; no redirects elsewhere.
    spec.plainHttpOnly = true;
    spec.failOnHttpError = true;
    g_transfer = HttpClient_Start(spec, Done, nullptr);
    // The state was set to running above, so a failed state here means Done already ran inside
    // HttpClient_Start and stored the error text.
    if (g_transfer == 0 && g_state == ASSET_DOWNLOAD_FAILED) {
        dbg_csol->Output("Download Error : %s\n", g_error.c_str());
        return false;
    }
    return true;
}

AssetDownloadState AssetDownload_Poll()
{
    if (g_state != ASSET_DOWNLOAD_RUNNING) return g_state;
    HttpClient_Poll();
    int64_t received = 0, expected = -1;
    // Tested again because HttpClient_Poll can run Done, whose final 1.0 must not be overwritten.
    // 512 of 2048 bytes gives 0.25.
    if (g_state == ASSET_DOWNLOAD_RUNNING && HttpClient_Progress(g_transfer, &received, &expected))
        g_progress = expected > 0 ? (float)((double)received / (double)expected) : 0.0f;
    return g_state;
}

float AssetDownload_Progress() { return g_progress; }
const char* AssetDownload_Error() { return g_error.c_str(); }
