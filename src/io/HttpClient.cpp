// The HTTP client: see the header.
#include "io/HttpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

struct Transfer {
    int handle = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpDoneFn done = nullptr;
    void* context = nullptr;
    std::string requestBody;
    std::string reply;
    std::string replyHeaders;
    std::string filePath, tempPath;
    FILE* file = nullptr;
    bool tooLarge = false;
    std::string writeError;  // why the file could not be written
    char error[CURL_ERROR_SIZE] = {};
};

CURLM* g_multi;
std::unordered_map<int, Transfer*> g_transfers;
int g_lastHandle;
HttpClientLimits g_limits = HTTP_CLIENT_DEFAULT_LIMITS;
bool g_offline;

size_t WriteReply(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = (Transfer*)user;
    size_t length = size * count;
    if (transfer->file != nullptr) {
        if (fwrite(data, 1, length, transfer->file) != length) {
            transfer->writeError = strerror(errno);
            return 0;
        }
        return length;
    }
    if ((int64_t)(transfer->reply.size() + length) > g_limits.replyCap) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->reply.append(data, length);
    return length;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user)
{
    HttpClient_AddReplyHeaderLine(&((Transfer*)user)->replyHeaders, data, size * count);
    return size * count;
}

bool IsToken(const char* text)
{
    if (text == nullptr || *text == '\0') return false;
    for (const char* c = text; *c; c++)
        if (!isalnum((unsigned char)*c) && strchr("!#$%&'*+-.^_`|~", *c) == nullptr) return false;
    return true;
}

void AddHeader(const std::string& line, void* context)
{
    auto* transfer = (Transfer*)context;
    transfer->headers = curl_slist_append(transfer->headers, line.c_str());
}

bool NamesHeader(const curl_slist* headers, const char* name)
{
    size_t length = strlen(name);
    for (; headers != nullptr; headers = headers->next)
        if (strncasecmp(headers->data, name, length) == 0 && (headers->data[length] == ':' || headers->data[length] == ';'))
            return true;
    return false;
}

// Closes a file form's file; the temporary file goes unless kept.
void CloseFile(Transfer* transfer, bool keep)
{
    if (transfer->file != nullptr) fclose(transfer->file);
    transfer->file = nullptr;
    if (!keep && !transfer->tempPath.empty()) unlink(transfer->tempPath.c_str());
}

void Free(Transfer* transfer)
{
    if (transfer->easy != nullptr) {
        if (g_multi != nullptr) curl_multi_remove_handle(g_multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    curl_slist_free_all(transfer->headers);
    CloseFile(transfer, false);
    delete transfer;
}

void Report(Transfer* transfer, bool failed, const char* error)
{
    HttpTransferResult result = {};
    result.failed = failed;
    result.error = error;
    long status = 0;
    char* finalUrl = nullptr;
    if (transfer->easy != nullptr) {
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &finalUrl);
    }
    result.httpStatus = (int)status;
    // A transfer refused before it started has no URL of its own yet (""):
    // the request keeps the one it was made with.
    result.finalUrl = finalUrl != nullptr && *finalUrl != '\0' ? finalUrl : nullptr;
    result.headerText = transfer->replyHeaders.c_str();
    if (transfer->filePath.empty()) {
        result.body = (const uint8_t*)transfer->reply.data();
        result.bodyLength = (int64_t)transfer->reply.size();
    }
    if (transfer->done != nullptr) transfer->done(&result, transfer->context);
}

// A transfer that could not start: its done call now, handle 0.
int FailAtStart(Transfer* transfer, const std::string& reason)
{
    Report(transfer, true, reason.c_str());
    Free(transfer);
    return 0;
}

void Finish(Transfer* transfer, CURLcode code)
{
    std::string error;
    if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) error = "the reply is larger than " + std::to_string(g_limits.replyCap) + " bytes";
    else if (!transfer->writeError.empty()) error = "cannot write " + transfer->filePath + ": " + transfer->writeError;
    else if (code != CURLE_OK) error = transfer->error[0] != '\0' ? transfer->error : curl_easy_strerror(code);
    if (error.empty() && transfer->file != nullptr) {
        bool flushed = fflush(transfer->file) == 0 && fsync(fileno(transfer->file)) == 0;
        int closed = fclose(transfer->file);
        transfer->file = nullptr;
        if (!flushed || closed != 0 || rename(transfer->tempPath.c_str(), transfer->filePath.c_str()) != 0)
            error = "cannot write " + transfer->filePath + ": " + strerror(errno);
        else transfer->tempPath.clear();
    }
    Report(transfer, !error.empty(), error.c_str());
    Free(transfer);
}

}  // namespace

void HttpClient_SetLimits(const HttpClientLimits& limits)
{
    g_limits.connectSeconds = limits.connectSeconds > 0 ? limits.connectSeconds : HTTP_CLIENT_DEFAULT_LIMITS.connectSeconds;
    g_limits.idleSeconds = limits.idleSeconds > 0 ? limits.idleSeconds : HTTP_CLIENT_DEFAULT_LIMITS.idleSeconds;
    g_limits.replyCap = limits.replyCap > 0 ? limits.replyCap : HTTP_CLIENT_DEFAULT_LIMITS.replyCap;
}

void HttpClient_SetOffline(bool offline) { g_offline = offline; }

static int NextHandle() { return g_lastHandle = g_lastHandle == INT32_MAX ? 1 : g_lastHandle + 1; }

int HttpClient_Start(const HttpTransferSpec& spec, HttpDoneFn done, void* context)
{
    if (g_offline) return NextHandle();
    auto* transfer = new Transfer;
    transfer->done = done;
    transfer->context = context;
    if (spec.url == nullptr) return FailAtStart(transfer, "no URL");
    const char* method = spec.method != nullptr ? spec.method : "GET";
    if (!IsToken(method)) return FailAtStart(transfer, std::string("not a request method: ") + method);
    if (g_multi == nullptr) g_multi = curl_multi_init();
    transfer->easy = curl_easy_init();
    if (g_multi == nullptr || transfer->easy == nullptr) return FailAtStart(transfer, "no HTTP client");
    if (spec.filePath != nullptr) {
        if (*spec.filePath == '\0') return FailAtStart(transfer, "cannot write the file: no name");
        transfer->filePath = spec.filePath;
        std::vector<char> name(transfer->filePath.begin(), transfer->filePath.end());
        const char suffix[] = ".partXXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);
        int fd = mkstemp(name.data());
        if (fd < 0) return FailAtStart(transfer, "cannot write " + transfer->filePath + ": " + strerror(errno));
        transfer->tempPath = name.data();
        transfer->file = fdopen(fd, "wb");
        if (transfer->file == nullptr) {
            close(fd);
            return FailAtStart(transfer, "cannot write " + transfer->filePath + ": " + strerror(errno));
        }
    }

    CURL* easy = transfer->easy;
    const char* protocols = spec.plainHttpOnly ? "http" : "http,https";
    curl_easy_setopt(easy, CURLOPT_URL, spec.url);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, (long)g_limits.connectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (long)g_limits.idleSeconds);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, spec.failOnHttpError ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    if (transfer->filePath.empty()) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)g_limits.replyCap);

    bool get = strcmp(method, "GET") == 0, head = strcmp(method, "HEAD") == 0;
    if (get && !spec.plainHttpOnly) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
    }
    bool sendsBody = spec.body != nullptr && !head && (spec.formPost || spec.bodyLength > 0 || !get);
    if (head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (!get || sendsBody) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.formPost ? "POST" : method);
    if (spec.headerText != nullptr) HttpClient_SplitRequestHeaders(spec.headerText, AddHeader, transfer);
    if (sendsBody) {
        transfer->requestBody.assign(spec.body, (size_t)spec.bodyLength);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)transfer->requestBody.size());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data());
        if (spec.formPost) transfer->headers = curl_slist_append(transfer->headers, "Content-Type: application/x-www-form-urlencoded");
        // No wait for a go-ahead before a large body.
        if (!NamesHeader(transfer->headers, "Expect")) transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    if (curl_multi_add_handle(g_multi, easy) != CURLM_OK) return FailAtStart(transfer, "no HTTP client");
    transfer->handle = NextHandle();
    g_transfers[transfer->handle] = transfer;
    return transfer->handle;
}

void HttpClient_Poll()
{
    if (g_multi == nullptr || g_transfers.empty()) return;
    int running = 0;
    curl_multi_perform(g_multi, &running);
    std::vector<std::pair<Transfer*, CURLcode>> ended;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(g_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, (char**)&transfer);
        if (transfer == nullptr) continue;
        ended.push_back({transfer, message->data.result});
    }
    // Off the table before any done call, which may start or cancel others.
    for (auto& [transfer, code] : ended) g_transfers.erase(transfer->handle);
    for (auto& [transfer, code] : ended) Finish(transfer, code);
}

void HttpClient_Cancel(int handle)
{
    auto found = g_transfers.find(handle);
    if (found == g_transfers.end()) return;
    Transfer* transfer = found->second;
    g_transfers.erase(found);
    Free(transfer);
}

bool HttpClient_Progress(int handle, int64_t* received, int64_t* expected)
{
    auto found = g_transfers.find(handle);
    if (found == g_transfers.end()) return false;
    curl_off_t now = 0, total = -1;
    curl_easy_getinfo(found->second->easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
    curl_easy_getinfo(found->second->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    *received = (int64_t)now;
    *expected = (int64_t)total;
    return true;
}

int HttpClient_ActiveCount() { return (int)g_transfers.size(); }

void HttpClient_Reset()
{
    std::vector<int> handles;
    for (auto& entry : g_transfers) handles.push_back(entry.first);
    for (int handle : handles) HttpClient_Cancel(handle);
    if (g_multi != nullptr) curl_multi_cleanup(g_multi);
    g_multi = nullptr;
    g_limits = HTTP_CLIENT_DEFAULT_LIMITS;
}

void HttpClient_AddReplyHeaderLine(std::string* text, const char* line, size_t length)
{
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) length--;
    if (length >= 5 && memcmp(line, "HTTP/", 5) == 0) {
        text->clear();
        return;
    }
    const char* colon = (const char*)memchr(line, ':', length);
    if (colon == nullptr || colon == line || line[0] == ' ' || line[0] == '\t') return;
    // A line end or NUL inside would split or cut the line when the text is read.
    for (size_t i = 0; i < length; i++)
        if (line[i] == '\r' || line[i] == '\n' || line[i] == '\0') return;
    const char* value = colon + 1;
    const char* end = line + length;
    while (value < end && (*value == ' ' || *value == '\t')) value++;
    text->append(line, (size_t)(colon - line));
    text->append(": ");
    text->append(value, (size_t)(end - value));
    text->append("\r\n");
}

int HttpClient_SplitRequestHeaders(const char* text, void (*add)(const std::string& line, void* context),
                                   void* context)
{
    if (text == nullptr) return 0;
    int added = 0;
    const char* piece = text;
    for (;;) {
        const char* stop = strstr(piece, "\r\n");
        size_t length = stop != nullptr ? (size_t)(stop - piece) : strlen(piece);
        std::string line(piece, length);
        size_t separator = line.find(": ");
        bool twoParts = separator != std::string::npos && separator > 0 &&
                        line.find(": ", separator + 2) == std::string::npos &&
                        line.find_first_of("\r\n") == std::string::npos;
        if (twoParts) {
            std::string name = line.substr(0, separator), value = line.substr(separator + 2);
            // "Name;" is how an empty value is sent ("Name:" would remove the header).
            add(value.empty() ? name + ";" : name + ": " + value, context);
            added++;
        }
        if (stop == nullptr) break;
        piece = stop + 2;
    }
    return added;
}
