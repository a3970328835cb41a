// The HTTP client: see the header.
#include "io/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// libcurl's entry points, loaded at run time (curl_ dropped from the names).
#define CURL_LIBRARY_FUNCTIONS(F)                                                                                      \
    F(global_init) F(easy_init) F(easy_cleanup) F(easy_setopt) F(easy_getinfo) F(easy_strerror) F(multi_init)          \
    F(multi_cleanup) F(multi_add_handle) F(multi_remove_handle) F(multi_perform) F(multi_info_read) F(slist_append)    \
    F(slist_free_all)

// One pointer for each function in the list above, typed from curl.h so that calls through the
// table are checked by the compiler. The same list drives the lookup in LoadLibrary: F(easy_init)
// gives the member easy_init and the symbol curl_easy_init.
struct CurlLibrary {
#define CURL_LIBRARY_MEMBER(name) decltype(&::curl_##name) name;
    CURL_LIBRARY_FUNCTIONS(CURL_LIBRARY_MEMBER)
#undef CURL_LIBRARY_MEMBER
};

// The request as the game made it, kept until the library is there.
struct Request {
    std::string url, method;
    std::vector<std::string> headerLines;
    bool sendsBody = false, formPost = false, plainHttpOnly = false, failOnHttpError = false;
};

// Everything one request needs until Free deletes it. It must not move while easy exists, because
// libcurl holds pointers to the transfer, its error buffer and its requestBody. The reply collects
// in reply or, when filePath is set, in the file at tempPath.
struct Transfer {
    int handle = 0;
    Request request;
    CURL* easy = nullptr;
    // libcurl reads this list during the transfer and does not copy it, so it has to live as long
    // as easy.
    curl_slist* headers = nullptr;
    HttpDoneFn done = nullptr;
    void* context = nullptr;
    std::string requestBody;
    std::string reply;
    std::string replyHeaders;
    std::string filePath, tempPath;
    FILE* file = nullptr;
    // Set by WriteReply, since libcurl would report the refused data as a mere write error.
    bool tooLarge = false;
    std::string writeError;  // why the file could not be written
    char error[CURL_ERROR_SIZE] = {};
};

// ---- Loading libcurl ----
// libcurl and the libraries it needs are many and slow to load, so the runner
// loads them when the game makes its first request, on a thread of its own
// (the step goes on meanwhile): transfers made until then wait in g_waiting
// and are sent, or fail with the reason, by the first poll after the load.
// The thread writes the table and the reason, then sets g_loadEnded; the game
// thread reads them after joining it.

const char DEFAULT_LIBRARY[] = "libcurl.so.4";

CurlLibrary Curl;
std::string g_libraryFile = DEFAULT_LIBRARY;
std::thread g_loader;
std::atomic<bool> g_loadEnded;
bool g_loaded;               // the table is filled (game thread, after the join)
std::string g_loadFailure;   // why it is not, once the load ended
std::vector<Transfer*> g_waiting;

// Runs on the loader thread. Failures are told through g_loadFailure alone: JoinLoader takes an
// empty text as success.
void LoadLibrary()
{
    // RTLD_NOW resolves the library's symbols here, so one that cannot be resolved fails the load
    // and not a later call in the game thread.
    void* library = dlopen(g_libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        g_loadFailure = "cannot load the HTTP library: " + std::string(reason != nullptr ? reason : g_libraryFile);
        g_loadEnded = true;
        return;
    }
    std::string missing;
// One missing symbol is enough to refuse the library, because the calls through the table do not
// test their pointers. The first missing name goes into the message.
#define CURL_LIBRARY_RESOLVE(name)                                                                                     \
    Curl.name = (decltype(Curl.name))dlsym(library, "curl_" #name);                                                    \
    if (Curl.name == nullptr && missing.empty()) missing = "curl_" #name;
    CURL_LIBRARY_FUNCTIONS(CURL_LIBRARY_RESOLVE)
#undef CURL_LIBRARY_RESOLVE
    if (!missing.empty()) g_loadFailure = "cannot load the HTTP library: no " + missing + " in " + g_libraryFile;
    else if (Curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) g_loadFailure = "cannot start the HTTP library";
    g_loadEnded = true;
}

// Joins the loader once it has ended (or, waiting, whatever it is doing).
void JoinLoader()
{
    // Not joinable before the first load or after a join, so repeated calls leave g_loaded as it
    // is.
    if (!g_loader.joinable()) return;
    g_loader.join();
    g_loaded = g_loadFailure.empty();
}

void StartLoading()
{
    // A load that has ended is not started again, even a failed one, until
    // HttpClient_SetLibraryFile clears g_loadEnded.
    if (g_loader.joinable() || g_loadEnded) return;
    // Every way out waits for a load under way before libcurl's own clean-up.
    static bool atExit = atexit(JoinLoader) == 0;
    (void)atExit;
    // The join was registered after g_loader was constructed, so at exit it runs before the thread
    // object's destructor, which would terminate the process if the thread were still joinable.
    g_loader = std::thread(LoadLibrary);
}

// Made by the first Submit and again after HttpClient_Reset; null means that nothing has been
// handed to libcurl yet.
CURLM* g_multi;
// Owns the transfers under way by handle, including those in g_waiting. A transfer leaves this
// table before its done call.
std::unordered_map<int, Transfer*> g_transfers;
int g_lastHandle;
HttpClientLimits g_limits = HTTP_CLIENT_DEFAULT_LIMITS;
bool g_offline;

// Taking fewer bytes than offered makes libcurl abort the transfer. That is how a failed file
// write or an oversized reply ends it, and what is noted before the return lets Finish name the
// cause.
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
    // Tested before the append, so exactly replyCap bytes still pass. This also catches replies
    // that do not announce their length, which the size option in Submit cannot refuse beforehand.
    if ((int64_t)(transfer->reply.size() + length) > g_limits.replyCap) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->reply.append(data, length);
    return length;
}

// Claims the whole line even when HttpClient_AddReplyHeaderLine drops it, as a smaller count would
// abort the transfer.
size_t WriteHeader(char* data, size_t size, size_t count, void* user)
{
    HttpClient_AddReplyHeaderLine(&((Transfer*)user)->replyHeaders, data, size * count);
    return size * count;
}

// The method goes into the request line as it stands, so a space or line end in it would change
// the request. Null and empty are refused too.
bool IsToken(const char* text)
{
    if (text == nullptr || *text == '\0') return false;
    for (const char* c = text; *c; c++)
        if (!isalnum((unsigned char)*c) && strchr("!#$%&'*+-.^_`|~", *c) == nullptr) return false;
    return true;
}

void AddHeader(const std::string& line, void* context) { ((Transfer*)context)->request.headerLines.push_back(line); }

// Asks for ':' or ';' right after the name, so "Expect" does not match "Expected: 1"; the ';' is
// the form for an empty value. Case is ignored, as HTTP does for header names.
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
    // Finish empties tempPath after a successful rename, so a completed download is not deleted
    // here.
    if (!keep && !transfer->tempPath.empty()) unlink(transfer->tempPath.c_str());
}

// The easy handle leaves g_multi before its clean-up, and the header list goes after the handle
// that reads it. The caller must have taken the transfer out of g_transfers and g_waiting, or a
// freed pointer stays behind.
void Free(Transfer* transfer)
{
    if (transfer->easy != nullptr) {
        if (g_multi != nullptr) Curl.multi_remove_handle(g_multi, transfer->easy);
        Curl.easy_cleanup(transfer->easy);
    }
    if (transfer->headers != nullptr) Curl.slist_free_all(transfer->headers);
    CloseFile(transfer, false);
    delete transfer;
}

// The result points into the transfer and into libcurl's handle, so it holds during the done call
// and no longer; callers free the transfer afterwards.
void Report(Transfer* transfer, bool failed, const char* error)
{
    HttpTransferResult result = {};
    result.failed = failed;
    result.error = error;
    long status = 0;
    char* finalUrl = nullptr;
    if (transfer->easy != nullptr) {
        Curl.easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        Curl.easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &finalUrl);
    }
    result.httpStatus = (int)status;
    // A transfer refused before it started has no URL of its own yet (""):
    // the request keeps the one it was made with.
    result.finalUrl = finalUrl != nullptr && *finalUrl != '\0' ? finalUrl : nullptr;
    result.headerText = transfer->replyHeaders.c_str();
    // For a transfer to a file the body stays null with length 0.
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
    // The causes noted by WriteReply come first because they say more than libcurl's write error.
    // After them comes libcurl's detailed text, or the general one for the code when that buffer
    // is empty.
    if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) error = "the reply is larger than " + std::to_string(g_limits.replyCap) + " bytes";
    else if (!transfer->writeError.empty()) error = "cannot write " + transfer->filePath + ": " + transfer->writeError;
    else if (code != CURLE_OK) error = transfer->error[0] != '\0' ? transfer->error : Curl.easy_strerror(code);
    if (error.empty() && transfer->file != nullptr) {
        // The data is flushed to disk before the rename, so filePath changes over in one step to a
        // complete file. After a failed transfer an older file of that name is still there.
        bool flushed = fflush(transfer->file) == 0 && fsync(fileno(transfer->file)) == 0;
        int closed = fclose(transfer->file);
        // Cleared whether or not the close worked, since Free would otherwise close the file a
        // second time.
        transfer->file = nullptr;
        if (!flushed || closed != 0 || rename(transfer->tempPath.c_str(), transfer->filePath.c_str()) != 0)
            error = "cannot write " + transfer->filePath + ": " + strerror(errno);
        else transfer->tempPath.clear();
    }
    Report(transfer, !error.empty(), error.c_str());
    Free(transfer);
}

}  // namespace

// A value of zero or less selects the default for that field alone. The two times are given to a
// transfer in Submit, while WriteReply reads replyCap for each piece, so a new cap also reaches
// transfers already running.
void HttpClient_SetLimits(const HttpClientLimits& limits)
{
    g_limits.connectSeconds = limits.connectSeconds > 0 ? limits.connectSeconds : HTTP_CLIENT_DEFAULT_LIMITS.connectSeconds;
    g_limits.idleSeconds = limits.idleSeconds > 0 ? limits.idleSeconds : HTTP_CLIENT_DEFAULT_LIMITS.idleSeconds;
    g_limits.replyCap = limits.replyCap > 0 ? limits.replyCap : HTTP_CLIENT_DEFAULT_LIMITS.replyCap;
}

void HttpClient_SetOffline(bool offline) { g_offline = offline; }

// Runs from 1 to INT32_MAX and then starts again at 1, so it does not overflow and 0 stays free to
// mean failure.
static int NextHandle() { return g_lastHandle = g_lastHandle == INT32_MAX ? 1 : g_lastHandle + 1; }

// Hands a transfer to libcurl; false (and the reason in error) when it cannot.
static bool Submit(Transfer* transfer, std::string* error)
{
    if (!g_loaded) {
        *error = g_loadFailure;
        return false;
    }
    if (g_multi == nullptr) g_multi = Curl.multi_init();
    transfer->easy = Curl.easy_init();
    if (g_multi == nullptr || transfer->easy == nullptr) {
        *error = "no HTTP client";
        return false;
    }
    const Request& request = transfer->request;
    CURL* easy = transfer->easy;
    const char* protocols = request.plainHttpOnly ? "http" : "http,https";
    Curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    Curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects have a list of their own; setting both keeps a redirect from leading to a scheme
    // that the first URL could not use.
    Curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // Keeps libcurl from using signals for its timeouts, which does not go well with threads.
    Curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, (long)g_limits.connectSeconds);
    // With the next option this ends a transfer that stays below 1 byte a second for idleSeconds.
    // There is no limit on the total time, so a slow download that keeps moving goes on.
    Curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (long)g_limits.idleSeconds);
    Curl.easy_setopt(easy, CURLOPT_FAILONERROR, request.failOnHttpError ? 1L : 0L);
    Curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    Curl.easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    Curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteReply);
    Curl.easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    Curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, WriteHeader);
    Curl.easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    // Refuses a reply whose announced length is over the cap before its body arrives. Replies to a
    // file have no cap, here or in WriteReply.
    if (transfer->filePath.empty()) Curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)g_limits.replyCap);

    bool get = request.method == "GET", head = request.method == "HEAD";
    // Other methods, and requests held to plain HTTP, do not follow a redirect: the caller gets
    // the redirect reply itself.
    if (get && !request.plainHttpOnly) {
        Curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        Curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
    }
    // HEAD needs this option, as a custom method name alone would leave libcurl waiting for a
    // body. A GET with a body needs its name set, because giving POSTFIELDS turns the request into
    // a POST.
    if (head) Curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (!get || request.sendsBody)
        Curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.formPost ? "POST" : request.method.c_str());
    for (const std::string& line : request.headerLines) transfer->headers = Curl.slist_append(transfer->headers, line.c_str());
    if (request.sendsBody) {
        // The explicit size lets a body with NUL bytes go out whole. POSTFIELDS does not copy, so
        // the bytes have to stay in requestBody until the transfer ends.
        Curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)transfer->requestBody.size());
        Curl.easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data());
        if (request.formPost) transfer->headers = Curl.slist_append(transfer->headers, "Content-Type: application/x-www-form-urlencoded");
        // No wait for a go-ahead before a large body.
        if (!NamesHeader(transfer->headers, "Expect")) transfer->headers = Curl.slist_append(transfer->headers, "Expect:");
    }
    Curl.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    if (Curl.multi_add_handle(g_multi, easy) != CURLM_OK) {
        *error = "no HTTP client";
        return false;
    }
    return true;
}

// Copies what it needs from the spec, so the caller's strings may go after the call. The transfer
// is submitted at once or, while the library loads, put in the waiting list. A failure calls done
// before this returns 0.
int HttpClient_Start(const HttpTransferSpec& spec, HttpDoneFn done, void* context)
{
    // The handle names no transfer: done is not called, HttpClient_Progress gives false and a
    // cancel does nothing.
    if (g_offline) return NextHandle();
    auto* transfer = new Transfer;
    transfer->done = done;
    transfer->context = context;
    if (spec.url == nullptr) return FailAtStart(transfer, "no URL");
    const char* method = spec.method != nullptr ? spec.method : "GET";
    if (!IsToken(method)) return FailAtStart(transfer, std::string("not a request method: ") + method);
    if (spec.filePath != nullptr) {
        if (*spec.filePath == '\0') return FailAtStart(transfer, "cannot write the file: no name");
        transfer->filePath = spec.filePath;
        // mkstemp writes the final name into its argument, hence a writable copy; sizeof suffix
        // brings the closing NUL along. "a.txt" becomes "a.txt.part" plus six characters, in the
        // same folder so that the rename in Finish works.
        std::vector<char> name(transfer->filePath.begin(), transfer->filePath.end());
        const char suffix[] = ".partXXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);
        int fd = mkstemp(name.data());
        if (fd < 0) return FailAtStart(transfer, "cannot write " + transfer->filePath + ": " + strerror(errno));
        // Set as soon as the file exists, so that Free deletes it if a later step fails.
        transfer->tempPath = name.data();
        transfer->file = fdopen(fd, "wb");
        if (transfer->file == nullptr) {
            close(fd);
            return FailAtStart(transfer, "cannot write " + transfer->filePath + ": " + strerror(errno));
        }
    }
    Request& request = transfer->request;
    request.url = spec.url;
    request.method = method;
    request.formPost = spec.formPost;
    request.plainHttpOnly = spec.plainHttpOnly;
    request.failOnHttpError = spec.failOnHttpError;
    bool get = request.method == "GET", head = request.method == "HEAD";
    // HEAD sends no body. With an empty body of length 0, a POST still sends it while a GET does
    // so just as a form post; a GET with bytes sends them.
    request.sendsBody = spec.body != nullptr && !head && (spec.formPost || spec.bodyLength > 0 || !get);
    if (spec.headerText != nullptr) HttpClient_SplitRequestHeaders(spec.headerText, AddHeader, transfer);
    if (request.sendsBody) transfer->requestBody.assign(spec.body, (size_t)spec.bodyLength);

    if (!g_loaded) {
        StartLoading();
        // The handle is given out although libcurl knows nothing of the transfer yet, so it can be
        // cancelled or asked for progress while it waits.
        if (!g_loadEnded) {
            transfer->handle = NextHandle();
            g_transfers[transfer->handle] = transfer;
            g_waiting.push_back(transfer);
            return transfer->handle;
        }
        JoinLoader();
    }
    std::string error;
    if (!Submit(transfer, &error)) return FailAtStart(transfer, error);
    transfer->handle = NextHandle();
    g_transfers[transfer->handle] = transfer;
    return transfer->handle;
}

// Once the load has ended: the waiting transfers go to libcurl, or end
// failed with the reason (their done calls from here, as for any failure).
static void SendWaiting()
{
    if (g_waiting.empty() || !g_loadEnded) return;
    JoinLoader();
    std::vector<Transfer*> waiting;
    waiting.swap(g_waiting);
    std::vector<std::pair<Transfer*, std::string>> refused;
    for (Transfer* transfer : waiting) {
        std::string error;
        if (!Submit(transfer, &error)) refused.push_back({transfer, error});
    }
    // All refused transfers leave the table before the first done call. If one of those calls
    // cancelled another refused handle still listed, HttpClient_Cancel would free a transfer that
    // the loop below goes on to use.
    for (auto& entry : refused) g_transfers.erase(entry.first->handle);
    for (auto& [transfer, error] : refused) {
        Report(transfer, true, error.c_str());
        Free(transfer);
    }
}

// Transfers move forward just in this call, which does not wait for the network, so it has to be
// made regularly. The done calls for ended transfers run from here, on the caller's thread.
void HttpClient_Poll()
{
    SendWaiting();
    if (g_multi == nullptr || g_transfers.empty()) return;
    int running = 0;
    Curl.multi_perform(g_multi, &running);
    std::vector<std::pair<Transfer*, CURLcode>> ended;
    int queued = 0;
    // The results are copied out first, because a message does not survive the removal of its easy
    // handle, which Finish brings about through Free.
    while (CURLMsg* message = Curl.multi_info_read(g_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        Curl.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, (char**)&transfer);
        if (transfer == nullptr) continue;
        ended.push_back({transfer, message->data.result});
    }
    // Off the table before any done call, which may start or cancel others.
    for (auto& [transfer, code] : ended) g_transfers.erase(transfer->handle);
    for (auto& [transfer, code] : ended) Finish(transfer, code);
}

// Drops the transfer without a done call and deletes its temporary file. A handle that is unknown
// or already ended does nothing, so a done call may cancel its own.
void HttpClient_Cancel(int handle)
{
    auto found = g_transfers.find(handle);
    if (found == g_transfers.end()) return;
    Transfer* transfer = found->second;
    g_transfers.erase(found);
    // A transfer still waiting for the library is listed here too, and SendWaiting would otherwise
    // submit a freed one.
    g_waiting.erase(std::remove(g_waiting.begin(), g_waiting.end(), transfer), g_waiting.end());
    Free(transfer);
}

bool HttpClient_Progress(int handle, int64_t* received, int64_t* expected)
{
    auto found = g_transfers.find(handle);
    if (found == g_transfers.end()) return false;
    // These stand for a transfer still waiting for the library: 0 received, size unknown. libcurl
    // also gives -1 while the length is not known.
    curl_off_t now = 0, total = -1;
    if (found->second->easy != nullptr) {
        Curl.easy_getinfo(found->second->easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
        Curl.easy_getinfo(found->second->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    }
    *received = (int64_t)now;
    *expected = (int64_t)total;
    return true;
}

int HttpClient_ActiveCount() { return (int)g_transfers.size(); }

// Cancels without done calls and restores the limits. The loaded library, the offline flag and the
// handle count stay as they are.
void HttpClient_Reset()
{
    std::vector<int> handles;
    // The handles are copied because each cancel erases from the table that would be walked.
    for (auto& entry : g_transfers) handles.push_back(entry.first);
    for (int handle : handles) HttpClient_Cancel(handle);
    if (g_multi != nullptr) Curl.multi_cleanup(g_multi);
    g_multi = nullptr;
    g_limits = HTTP_CLIENT_DEFAULT_LIMITS;
}

// The join comes first, since the loader thread reads g_libraryFile and writes g_loadFailure. With
// the outcome forgotten, the next request loads the new file; null selects the default.
void HttpClient_SetLibraryFile(const char* file)
{
    JoinLoader();
    g_libraryFile = file != nullptr ? file : DEFAULT_LIBRARY;
    g_loaded = false;
    g_loadEnded = false;
    g_loadFailure.clear();
}

// Appends one raw line in a fixed form: "ETag:   x" becomes "ETag: x" with a CR LF end.
void HttpClient_AddReplyHeaderLine(std::string* text, const char* line, size_t length)
{
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) length--;
    // A status line opens a new reply, as after a redirect, so the headers gathered for the
    // previous one are dropped and those of the last reply remain.
    if (length >= 5 && memcmp(line, "HTTP/", 5) == 0) {
        text->clear();
        return;
    }
    const char* colon = (const char*)memchr(line, ':', length);
    // Drops lines without a name, such as the empty one that ends the headers, and continuation
    // lines, which begin with a blank.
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

// Passes on the pieces between CR LF pairs that have a name and exactly one ": ", and returns how
// many. Of the pieces "A: 1", "B" and "C: x: y" just the first goes through, so the result is 1.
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
        // The last test refuses a piece with a lone CR or LF, which could otherwise break the
        // header into two. Text that ends in CR LF leaves an empty last piece, which fails the
        // first test.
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
