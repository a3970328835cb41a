// The asynchronous request list: every operation whose result reaches the
// scripts later (HTTP, buffer save and load groups, dialogs, and the
// ready-made maps of audio, gamepads and extensions) is one HTTP_REQ_CONTEXT
// on one list. The step's asynchronous phase (HandleHttpEvents) drains it:
// each active request is polled, and a complete one is unlinked, its result
// function builds the async_load map, the event of the returned subtype
// fires, the map is destroyed, the clean-up function runs and the request is
// deleted. The list owns its requests; a request leaves it only through the
// drain (or AsyncRequest_FreeAll). Ids come from one counter that is never
// reset. Game thread only.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

enum AsyncRequestStatus {
    ASYNC_STATUS_PENDING = 1,
    ASYNC_STATUS_IN_PROGRESS = 3,
    ASYNC_STATUS_COMPLETE = 7,
};

// Builds the async_load map (its handle into *asyncMap, which the drain set
// to -1) and returns the asynchronous event subtype to fire (59 or less: none).
typedef int (*AsyncProcessFn)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
// Runs after the result function and the event, just before the delete.
typedef void (*AsyncCleanupFn)(HTTP_REQ_CONTEXT* request);
// Called on every drain pass while the request is active; may set the status.
typedef void (*AsyncPollFn)(HTTP_REQ_CONTEXT* request);

// Data size of a plain HTTP request's first block.
const int HTTP_REQUEST_DATA_SIZE = 131072;

struct HTTP_REQ_CONTEXT {
    // Links the new request into the list: appended at the tail when append
    // is set and the list is not empty, else pushed at the head. A data size
    // above 0 allocates a block of that size filled with 0xFF. The request
    // takes the next id and an empty header map.
    HTTP_REQ_CONTEXT(const char* url, int dataSize, AsyncProcessFn process, AsyncCleanupFn cleanup,
                     void* userData, bool append);
    // Frees data and url and destroys the header map.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Adds each "Name: value" line of the text (lines split at runs of CR and
    // LF) to the header map, first value kept; other lines are skipped. The
    // text is cut in place. Null changes nothing.
    static void ParseResponseHeaders(HTTP_REQ_CONTEXT* request, char* text);

    HTTP_REQ_CONTEXT* next;
    uint8_t active;        // the drain passes over a request whose byte is 0
    int32_t status;        // AsyncRequestStatus
    AsyncProcessFn process;
    AsyncCleanupFn cleanup;
    AsyncPollFn poll;      // set by a subclass
    void* userData;        // the producer's: its result or clean-up function frees it
    char* url;             // memory-manager copy, or null
    int32_t id;
    int32_t httpStatus;    // 200 until a completion says otherwise
    int32_t headerMap;     // ds_map of the response headers
    int32_t mark;          // 1 for dialogs; read by nothing here
    uint8_t* data;         // the reply bytes
    int32_t dataSize;      // allocated size of data
    int32_t received;      // valid bytes in data
    int32_t expectedSize;  // announced total, -1 unknown
    uint8_t failed;        // the transfer failed: data holds the failure's text
    // The map made for headerMap: it is destroyed with the request only while
    // its slot still holds it (a script may have destroyed it and the slot
    // been reused).
    uint64_t headerMapSerial;
};

// The list's head (null when empty) and the id the next request takes.
extern HTTP_REQ_CONTEXT* AsyncRequestList;
extern int32_t AsyncRequest_NextId;

// Takes a request off the list (the drain, before it processes one).
void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* request);
// Deletes every request on the list, running their clean-up functions first
// (tests, game end). The id counter keeps counting.
void AsyncRequest_FreeAll();

// Plain HTTP requests, each pushed at the head of the list and handed to the
// HTTP client (io/HttpClient.h); the request's id. The client reports back
// through LoadSave_HttpComplete or LoadSave_HttpFailed. The integer of the GET
// is ignored. The POST sends the body with the form content type; the general
// form sends method, header lines ("Name: value\r\n") and body (null: none).
// The file form streams the reply into path (already resolved), which it
// replaces only after a complete transfer.
int LoadSave_HttpGet(const char* url, int unused, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData);
int LoadSave_HttpPost(const char* url, const char* body, AsyncProcessFn process, AsyncCleanupFn cleanup,
                      void* userData);
int LoadSave_HttpRequest(const char* url, const char* method, const char* headerText, const char* body,
                         int bodyLength, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData);
int LoadSave_HttpGetFile(const char* url, const char* path, AsyncProcessFn process, AsyncCleanupFn cleanup,
                         void* userData);
// A reply for request id: every request with that id becomes complete with
// the status, its headers parsed from the text (may be null), its url
// replaced by finalUrl when given, and, when data is given, its data
// replaced by a copy of length bytes and one zero byte (received and data
// size length + 1). An id not on the list changes nothing.
void LoadSave_HttpComplete(const void* data, int httpStatus, const char* headerText, int id, int length,
                           const char* finalUrl);
// A failed transfer for request id: complete as above with the failure's
// text as its data and no headers, and marked failed. A failure that claims
// status 200 is given 500.
void LoadSave_HttpFailed(int id, int httpStatus, const char* error, const char* finalUrl);

// A finished map queued at the tail of the list (so maps fire in the order
// posted), complete at once: in the next asynchronous phase it becomes
// async_load of one event of the subtype and is then destroyed. The buffer
// form also deletes the script buffer of that index after the event. Map and
// buffer are held from the post on: one that is gone by then (its slot maybe
// reused) is left alone, and a map gone before the event fires none.
HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int subtype);
HTTP_REQ_CONTEXT* Async_PostMapBufferEvent(int32_t map, int buffer, int subtype);
