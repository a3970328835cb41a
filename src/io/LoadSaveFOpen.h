// Stand-in until the HTTP module lands: the asynchronous request list with
// LoadSave_HttpGet. Requests are never sent; tests complete them by hand
// (HttpRequest_Complete) and the step's asynchronous phase walks the list.
// Contexts and their data are the list's; the process function's map
// becomes async_load while its event is performed. Game thread only.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

// Completion: builds the result map (its handle into *asyncMap) and returns
// the asynchronous event subtype to perform (59 or less: none).
typedef int (*HttpProcessFunc)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
typedef void (*HttpCleanupFunc)(HTTP_REQ_CONTEXT* request);
typedef int (*HttpPollFunc)(HTTP_REQ_CONTEXT* request);

const int HTTP_STATUS_IN_PROGRESS = 3;
const int HTTP_STATUS_COMPLETE = 7;

struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT* next;
    uint8_t active;
    int32_t status;  // HTTP_STATUS_*
    HttpProcessFunc process;
    HttpCleanupFunc cleanup;
    HttpPollFunc poll;
    void* userData;
    char* url;
    int32_t id;
    int32_t expectedSize;
    int32_t receivedSize;
    int32_t httpStatus;  // 200 unless the reply set another
    uint8_t* data;       // null and length 0 when nothing arrived
    int32_t dataLength;
};

// A new in-progress request of url at the head of the list; its id.
int LoadSave_HttpGet(const char* url, int unused, HttpProcessFunc process, HttpCleanupFunc cleanup,
                     void* userData);
HTTP_REQ_CONTEXT* HttpRequest_Head();
HTTP_REQ_CONTEXT* HttpRequest_Find(int id);
// The reply arrives: status, and a copy of the body (null or length 0:
// nothing arrived). False for an unknown id.
bool HttpRequest_Complete(int id, int httpStatus, const void* data, int length);
// Takes a context off the list (not freed).
void HttpRequest_Unlink(HTTP_REQ_CONTEXT* request);
// A finished map queued (at the end of the list, so maps fire in the order
// posted) to become async_load of one event of the subtype in the next
// asynchronous phase; the list destroys the map after the event. The
// buffer event also deletes the script buffer of that index afterwards.
HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int subtype);
HTTP_REQ_CONTEXT* Async_PostMapBufferEvent(int32_t map, int buffer, int subtype);
// Frees a context taken off the list.
void HttpRequest_Delete(HTTP_REQ_CONTEXT* request);
// Drops every request (their clean-up functions run).
void HttpRequest_FreeAll();
