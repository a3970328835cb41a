// The development download: a game package fetched over plain HTTP into a
// file while frames go on (one transfer of the runner's HTTP client,
// io/HttpClient.h, advanced by each poll; the file appears only once the
// transfer is complete); it is unpacked with Command_Unzip
// (io/Command_Unzip.h). Used only when the developer names the host on the
// command line. Main thread only.
#pragma once

enum AssetDownloadState { ASSET_DOWNLOAD_IDLE, ASSET_DOWNLOAD_RUNNING, ASSET_DOWNLOAD_DONE, ASSET_DOWNLOAD_FAILED };

// Starts fetching url into the file at path (a transfer in flight is
// cancelled first); false when it cannot start (the reason is logged).
bool AssetDownload_Start(const char* url, const char* path);
// Advances the transfer; its state. A transfer that ended with an error,
// or with an HTTP status of 400 or more, has failed (and left no file).
AssetDownloadState AssetDownload_Poll();
// Bytes received over bytes expected, 0 while unknown.
float AssetDownload_Progress();
// The failure's text ("" before one).
const char* AssetDownload_Error();
void AssetDownload_Cancel();

