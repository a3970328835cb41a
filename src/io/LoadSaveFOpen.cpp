// Stand-in HTTP request list: see the header.
#include "io/LoadSaveFOpen.h"

#include <cstring>

#include "core/MemoryManager.h"
#include "core/DS_Native.h"
#include "core/RValue.h"
#include "io/IBuffer.h"

static HTTP_REQ_CONTEXT* g_head;
static int32_t g_nextId;

// A new active request with its own id, not yet on the list.
static HTTP_REQ_CONTEXT* NewRequest(const char* url, HttpProcessFunc process, HttpCleanupFunc cleanup, void* userData)
{
    auto* request = (HTTP_REQ_CONTEXT*)MEMORY_ALLOC(sizeof(HTTP_REQ_CONTEXT));
    request->active = 1;
    request->process = process;
    request->cleanup = cleanup;
    request->userData = userData;
    request->url = VM_StrDup(url ? url : "");
    request->id = g_nextId++;
    request->httpStatus = 200;
    return request;
}

int LoadSave_HttpGet(const char* url, int, HttpProcessFunc process, HttpCleanupFunc cleanup, void* userData)
{
    HTTP_REQ_CONTEXT* request = NewRequest(url, process, cleanup, userData);
    request->status = HTTP_STATUS_IN_PROGRESS;
    request->next = g_head;
    g_head = request;
    return request->id;
}

HTTP_REQ_CONTEXT* HttpRequest_Head() { return g_head; }

HTTP_REQ_CONTEXT* HttpRequest_Find(int id)
{
    for (HTTP_REQ_CONTEXT* request = g_head; request; request = request->next) {
        if (request->id == id) return request;
    }
    return nullptr;
}

bool HttpRequest_Complete(int id, int httpStatus, const void* data, int length)
{
    HTTP_REQ_CONTEXT* request = HttpRequest_Find(id);
    if (request == nullptr) return false;
    request->httpStatus = httpStatus;
    MEMORY_FREE(request->data);
    request->data = nullptr;
    request->dataLength = 0;
    if (data && length > 0) {
        request->data = (uint8_t*)MEMORY_ALLOC((size_t)length);
        memcpy(request->data, data, (size_t)length);
        request->dataLength = length;
    }
    request->expectedSize = request->receivedSize = request->dataLength;
    request->status = HTTP_STATUS_COMPLETE;
    return true;
}

void HttpRequest_Unlink(HTTP_REQ_CONTEXT* request)
{
    for (HTTP_REQ_CONTEXT** link = &g_head; *link; link = &(*link)->next) {
        if (*link == request) {
            *link = request->next;
            request->next = nullptr;
            return;
        }
    }
}

void HttpRequest_Delete(HTTP_REQ_CONTEXT* request)
{
    if (request == nullptr) return;
    MEMORY_FREE(request->url);
    MEMORY_FREE(request->data);
    MEMORY_FREE(request);
}

void HttpRequest_FreeAll()
{
    while (HTTP_REQ_CONTEXT* request = g_head) {
        g_head = request->next;
        if (request->cleanup) request->cleanup(request);
        HttpRequest_Delete(request);
    }
}

namespace {

struct AsyncMapEvent {
    int32_t map;
    int subtype;
    int buffer;  // -1: none
};

int MapEventProcess(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncMap)
{
    AsyncMapEvent* event = (AsyncMapEvent*)userData;
    *asyncMap = event->map;
    event->map = -1;  // the drain's now
    return event->subtype;
}

void MapEventCleanup(HTTP_REQ_CONTEXT* request)
{
    AsyncMapEvent* event = (AsyncMapEvent*)request->userData;
    if (event->buffer >= 0) Buffer_Delete(event->buffer);
    if (event->map >= 0) DS_MapDestroy(event->map);  // dropped before its event
    MEMORY_FREE(event);
}

}  // namespace

HTTP_REQ_CONTEXT* Async_PostMapBufferEvent(int32_t map, int buffer, int subtype)
{
    AsyncMapEvent* event = (AsyncMapEvent*)MEMORY_ALLOC(sizeof(AsyncMapEvent));
    *event = {map, subtype, buffer};
    HTTP_REQ_CONTEXT* request = NewRequest(nullptr, MapEventProcess, MapEventCleanup, event);
    request->status = HTTP_STATUS_COMPLETE;
    HTTP_REQ_CONTEXT** link = &g_head;
    while (*link) link = &(*link)->next;
    *link = request;
    return request;
}

HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int subtype) { return Async_PostMapBufferEvent(map, -1, subtype); }
