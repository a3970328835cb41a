// The runner's one HTTP client: libcurl's multi interface, advanced by
// HttpClient_Poll once a frame without ever waiting on the network. libcurl
// is loaded at run time, on a thread of its own, when the first transfer is
// made: transfers made until it is there wait (with their handles) and are
// sent by the first poll after; when it cannot be loaded they fail with the
// reason, as a transfer that cannot connect does. A
// transfer keeps its reply in memory (bounded by the reply cap) or streams it
// into a file: a temporary name beside the target, renamed over it only when
// the transfer has finished without error, removed otherwise. TLS peers are
// verified; connecting and an idle transfer time out. Each transfer's done
// function runs once, from HttpClient_Poll (or from HttpClient_Start when it
// cannot start). Game thread only.
#pragma once

#include <cstdint>
#include <string>

struct HttpTransferSpec {
    const char* url = nullptr;
    const char* method = nullptr;      // null or "GET": a GET, which follows redirects
    const char* headerText = nullptr;  // request header lines (HttpClient_SplitRequestHeaders)
    const char* body = nullptr;        // sent as the request body when not null
    int64_t bodyLength = 0;
    bool formPost = false;             // a POST with the form content type
    const char* filePath = nullptr;    // null: the reply stays in memory
    bool plainHttpOnly = false;        // only http://, no redirects
    bool failOnHttpError = false;      // a status of 400 or more is a failure
};

struct HttpTransferResult {
    bool failed;
    int httpStatus;          // the response's, 0 when none came
    const char* error;       // the failure's description ("" when none)
    const uint8_t* body;     // memory form: the reply (null for a file)
    int64_t bodyLength;
    const char* headerText;  // "Name: value\r\n" lines of the last response
    const char* finalUrl;    // after redirects
};

typedef void (*HttpDoneFn)(const HttpTransferResult* result, void* context);

// Starts a transfer; its handle (above 0). A transfer that cannot start gets
// its done call at once (failed) and the handle 0.
int HttpClient_Start(const HttpTransferSpec& spec, HttpDoneFn done, void* context);
// Advances every transfer and runs the done functions of those that ended.
void HttpClient_Poll();
// Ends a transfer without its done call (a file form leaves no file).
void HttpClient_Cancel(int handle);
// Bytes received and expected (-1 while unknown); false for no such transfer.
bool HttpClient_Progress(int handle, int64_t* received, int64_t* expected);
int HttpClient_ActiveCount();
// Cancels every transfer and frees the client (tests, game end).
void HttpClient_Reset();

// Tests: the file the next load opens (null: the system's libcurl); the
// library is loaded again at the next transfer. No transfer may be under way.
void HttpClient_SetLibraryFile(const char* file);

// Offline (tests that complete requests by hand): a transfer started then
// gets a handle and is never sent nor reported. Reset leaves the setting.
void HttpClient_SetOffline(bool offline);

// Time-outs in seconds (connecting; an idle transfer, under 1 byte a second
// that long) and the largest reply kept in memory. 0 keeps the default.
struct HttpClientLimits {
    int connectSeconds;
    int idleSeconds;
    int64_t replyCap;
};
const HttpClientLimits HTTP_CLIENT_DEFAULT_LIMITS = {30, 60, (int64_t)256 << 20};
void HttpClient_SetLimits(const HttpClientLimits& limits);

// A reply header line as the client receives it: a status line starts the
// headers of a new response (after a redirect or an interim reply), a
// "Name: value" line (blanks after the colon skipped, line end cut) is added
// to text as "Name: value\r\n"; other lines are skipped.
void HttpClient_AddReplyHeaderLine(std::string* text, const char* line, size_t length);
// The request headers of a header text: pieces split at "\r\n", each split at
// ": " into exactly two parts (other pieces skipped, as are pieces holding a
// lone CR or LF, which would end the header early). Calls add with
// each "Name: value" line; the count added.
int HttpClient_SplitRequestHeaders(const char* text, void (*add)(const std::string& line, void* context),
                                   void* context);
