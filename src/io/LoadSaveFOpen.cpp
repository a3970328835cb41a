// The asynchronous request list: see the header.
#include "io/LoadSaveFOpen.h"

#include <cstdint>
#include <cstring>

#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/Buffer_Manager.h"
#include "io/HttpClient.h"

// Tracks asynchronous operations on one linked list and stores their results there. The HTTP
// functions fill in a transfer spec, link a request and hand the spec to the client with only the
// request's id as context; the report finds the request again by that id. Posted map events need
// no transfer and enter the list already complete. A request links itself in its constructor, but
// its destructor does not unlink it, so it must be off the list before it is deleted.
HTTP_REQ_CONTEXT* AsyncRequestList;
int32_t AsyncRequest_NextId;

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int dataSize, AsyncProcessFn process, AsyncCleanupFn cleanup,
                                   void* userData, bool append)
    : next(nullptr), active(1), status(ASYNC_STATUS_PENDING), process(process), cleanup(cleanup), poll(nullptr),
      userData(userData), url(nullptr), id(0), httpStatus(200), headerMap(-1), mark(0), data(nullptr),
      dataSize(dataSize), received(0), expectedSize(-1), failed(0), headerMapSerial(0)
{
    if (dataSize > 0) {
        data = (uint8_t*)MEMORY_ALLOC((size_t)dataSize);
        memset(data, 0xFF, (size_t)dataSize);
    }
    // An empty list takes the push at the head in both cases, since the new request is then head
    // and tail alike.
    if (append && AsyncRequestList != nullptr) {
        HTTP_REQ_CONTEXT* tail = AsyncRequestList;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = this;
    } else {
        next = AsyncRequestList;
        AsyncRequestList = this;
    }
    if (url != nullptr) this->url = VM_StrDup(url);
    id = AsyncRequest_NextId;
    // Past 2^31 requests the ids start again from 0 rather than going negative.
    AsyncRequest_NextId = AsyncRequest_NextId == INT32_MAX ? 0 : AsyncRequest_NextId + 1;
    headerMap = DS_MapCreateFromPairs(0, nullptr);
    headerMapSerial = DS_MapRef(headerMap).serial;
}

// Leaves userData alone: the result or clean-up function must have dealt with it before the
// delete.
HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MEMORY_FREE(data);
    data = nullptr;
    MEMORY_FREE(url);
    url = nullptr;
    DS_MapDestroyRef(DSMapRef{headerMap, headerMapSerial});
    headerMapSerial = 0;
    headerMap = -1;
}

void HTTP_REQ_CONTEXT::ParseResponseHeaders(HTTP_REQ_CONTEXT* request, char* text)
{
    if (request == nullptr || text == nullptr) return;
    char* save = nullptr;
    for (char* token = strtok_r(text, "\r\n", &save); token != nullptr; token = strtok_r(nullptr, "\r\n", &save)) {
        // For "Content-Type: text/html" the cut falls on the colon and the value starts 2
        // characters on, after the blank. A status line such as "HTTP/1.1 200 OK" has no ": " and
        // is passed over.
        char* separator = strstr(token, ": ");
        if (separator == nullptr) continue;
        *separator = '\0';
        DS_MapAddString(request->headerMap, token, separator + 2);
    }
}

void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* request)
{
    // Walks the links instead of the requests, so the head needs no case of its own. A request
    // that is not on the list changes nothing.
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestList; *link != nullptr; link = &(*link)->next) {
        if (*link == request) {
            *link = request->next;
            request->next = nullptr;
            return;
        }
    }
}

void AsyncRequest_FreeAll()
{
    // The head is read afresh each round and the request is unlinked before its clean-up runs, so
    // a clean-up may itself add requests: they are freed in a later round.
    while (HTTP_REQ_CONTEXT* request = AsyncRequestList) {
        AsyncRequestList = request->next;
        request->next = nullptr;
        if (request->cleanup != nullptr) request->cleanup(request);
        delete request;
    }
}

// The client's report of a request's transfer.
static void HttpTransferDone(const HttpTransferResult* result, void* context)
{
    // The context is the id itself, not a pointer to the request, so a report that arrives after
    // the request was deleted finds no match instead of freed memory.
    int id = (int)(intptr_t)context;
    if (result->failed) {
        LoadSave_HttpFailed(id, result->httpStatus, result->error, result->finalUrl);
        return;
    }
    LoadSave_HttpComplete(result->body, result->httpStatus, result->headerText, id, (int)result->bodyLength,
                          result->finalUrl);
}

static int StartRequest(const char* url, const HttpTransferSpec& spec, AsyncProcessFn process,
                        AsyncCleanupFn cleanup, void* userData)
{
    // The request is linked before the transfer starts, so that even a report made during the
    // start would find it. The id is copied first, and the request is not touched afterwards.
    auto* request = new HTTP_REQ_CONTEXT(url, HTTP_REQUEST_DATA_SIZE, process, cleanup, userData, false);
    int id = request->id;
    HttpClient_Start(spec, HttpTransferDone, (void*)(intptr_t)id);
    return id;
}

int LoadSave_HttpGet(const char* url, int, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData)
{
    HttpTransferSpec spec;
    spec.url = url;
    return StartRequest(url, spec, process, cleanup, userData);
}

int LoadSave_HttpPost(const char* url, const char* body, AsyncProcessFn process, AsyncCleanupFn cleanup,
                      void* userData)
{
    HttpTransferSpec spec;
    spec.url = url;
    spec.method = "POST";
    spec.formPost = true;
    spec.body = body != nullptr ? body : "";
    // The body ends at its first zero byte here; bytes that may contain zeros need
    // LoadSave_HttpRequest, which takes a length.
    spec.bodyLength = (int64_t)strlen(spec.body);
    return StartRequest(url, spec, process, cleanup, userData);
}

int LoadSave_HttpRequest(const char* url, const char* method, const char* headerText, const char* body,
                         int bodyLength, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData)
{
    HttpTransferSpec spec;
    spec.url = url;
    spec.method = method;
    spec.headerText = headerText;
    spec.body = body;
    // A null body or a negative length gives 0, so the length never promises bytes that are not
    // there.
    spec.bodyLength = body != nullptr && bodyLength > 0 ? bodyLength : 0;
    return StartRequest(url, spec, process, cleanup, userData);
}

int LoadSave_HttpGetFile(const char* url, const char* path, AsyncProcessFn process, AsyncCleanupFn cleanup,
                         void* userData)
{
    HttpTransferSpec spec;
    spec.url = url;
    spec.filePath = path;
    return StartRequest(url, spec, process, cleanup, userData);
}

void LoadSave_HttpFailed(int id, int httpStatus, const char* error, const char* finalUrl)
{
    if (error == nullptr) error = "";
    dbg_csol->Output("Download Error : %s\n", error);
    if (httpStatus == 200) {
        dbg_csol->Output("http request failed yet has success response code\n");
        httpStatus = 500;
    }
    // The length counts the text's terminator: "timeout" passes 8, and the completion adds its own
    // zero byte, so received becomes 9.
    LoadSave_HttpComplete(error, httpStatus, "", id, (int)strlen(error) + 1, finalUrl);
    // LoadSave_HttpComplete does not set failed, so the mark is made here in a second search by
    // id.
    for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request != nullptr; request = request->next)
        if (request->id == id) request->failed = 1;
}

void LoadSave_HttpComplete(const void* data, int httpStatus, const char* headerText, int id, int length,
                           const char* finalUrl)
{
    for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request != nullptr; request = request->next) {
        if (request->id != id) continue;
        request->status = ASYNC_STATUS_COMPLETE;
        request->httpStatus = httpStatus;
        if (headerText != nullptr) {
            // The parser cuts its text in place, so it gets a copy and the caller's text stays
            // whole.
            char* copy = VM_StrDup(headerText);
            HTTP_REQ_CONTEXT::ParseResponseHeaders(request, copy);
            MEMORY_FREE(copy);
        }
        if (finalUrl != nullptr) {
            MEMORY_FREE(request->url);
            request->url = VM_StrDup(finalUrl);
        }
        if (data != nullptr) {
            // A length of 0 or less still allocates one byte, so data becomes an empty C string
            // with received 1. The old block is freed before the copy, so the source must not lie
            // inside it.
            int kept = length > 0 ? length : 0;
            MEMORY_FREE(request->data);
            request->data = (uint8_t*)MEMORY_ALLOC((size_t)kept + 1);
            memcpy(request->data, data, (size_t)kept);
            request->data[kept] = 0;
            request->dataSize = request->received = kept + 1;
        }
    }
}

namespace {

// The user data of the ready-made map events.
struct AsyncMapEvent {
    DSMapRef map;
    int32_t subtype;
    BufferRef buffer;  // serial 0: none
};

// Hands the map over to the drain. When a script has destroyed the map in the meantime, *asyncMap
// keeps its -1 and the 0 returned fires no event.
int Async_MapEventProcess(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncMap)
{
    auto* event = (AsyncMapEvent*)userData;
    if (DS_MapGetRef(event->map) == nullptr) return 0;
    *asyncMap = event->map.handle;
    event->map.serial = 0;  // the drain destroys it now
    return event->subtype;
}

// Runs after the event, so the buffer still exists while scripts handle it. Clearing userData
// makes a second call do nothing.
void Async_MapEventCleanup(HTTP_REQ_CONTEXT* request)
{
    auto* event = (AsyncMapEvent*)request->userData;
    if (event == nullptr) return;
    Buffer_DeleteRef(event->buffer);
    // A map dropped before its event (the list freed) is destroyed here.
    DS_MapDestroyRef(event->map);
    MEMORY_FREE(event);
    request->userData = nullptr;
}

}  // namespace

HTTP_REQ_CONTEXT* Async_PostMapBufferEvent(int32_t map, int buffer, int subtype)
{
    auto* event = (AsyncMapEvent*)MEMORY_ALLOC(sizeof(AsyncMapEvent));
    *event = {DS_MapRef(map), subtype, buffer >= 0 ? Buffer_Ref(buffer) : BufferRef{-1, 0}};
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, Async_MapEventProcess, Async_MapEventCleanup, event, true);
    // The constructor starts each request as pending; without this the drain would wait for a
    // completion that nobody reports.
    request->status = ASYNC_STATUS_COMPLETE;
    return request;
}

HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int subtype) { return Async_PostMapBufferEvent(map, -1, subtype); }
