// The HTTP built-ins: see the header.
#include "io/Function_Http.h"

#include <cstring>
#include <string>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "io/Buffer_Manager.h"
#include "io/IBuffer.h"
#include "io/LoadSaveFOpen.h"

static const int HTTP_EVENT = 62;

static bool AcceptedUrl(const char* url)
{
    return url != nullptr && (strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0);
}

// The reply body's length: data holds it and one zero byte. A failed
// request's data is the failure's text, not a body.
static int BodyLength(const HTTP_REQ_CONTEXT* request)
{
    return request->received > 0 && !request->failed ? request->received - 1 : 0;
}

static double Status(const HTTP_REQ_CONTEXT* request) { return request->received > 0 && !request->failed ? 0 : -1; }

int Http_ResultText(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap)
{
    // The reply as text stops at its first zero byte.
    int received = request->data != nullptr && request->received > 0 ? request->received : 0;
    std::string text((const char*)request->data, (size_t)received);
    text.resize(strlen(text.c_str()));
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"url", 0, request->url != nullptr ? request->url : ""},
        {"result", 0, text.c_str()},
        {"http_status", (double)request->httpStatus, nullptr},
        {"response_headers", (double)request->headerMap, nullptr},
        {"status", Status(request), nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
    MEMORY_FREE(userData);
    return HTTP_EVENT;
}

int Http_ResultBuffer(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncMap)
{
    // A buffer deleted since the call (its slot maybe reused) receives nothing.
    IBuffer* buffer = Buffer_GetRef(*(const BufferRef*)target);
    int length = BodyLength(request);
    double position = -1, status = -1;
    if (buffer != nullptr) {
        if (length > 0) {
            int end = IBuffer::CopyMemoryToBuffer(buffer, request->data, length, 0, length, buffer->position, true,
                                                  false, false);
            if (end >= 0) buffer->Seek(eBuffer_SeekStart, end);
        }
        position = buffer->position;
        status = Status(request);
    }
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"url", 0, request->url != nullptr ? request->url : ""},
        {"result", position, nullptr},
        {"http_status", (double)request->httpStatus, nullptr},
        {"response_headers", (double)request->headerMap, nullptr},
        {"contentLength", (double)length, nullptr},
        {"sizeDownloaded", (double)length, nullptr},
        {"status", status, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
    return HTTP_EVENT;
}

int Http_ResultFile(HTTP_REQ_CONTEXT* request, void* path, int32_t* asyncMap)
{
    // The client has already put the file in place (or left none).
    const DSMapPair pairs[] = {
        {"id", (double)request->id, nullptr},
        {"url", 0, request->url != nullptr ? request->url : ""},
        {"result", 0, path != nullptr ? (const char*)path : ""},
        {"http_status", (double)request->httpStatus, nullptr},
        {"response_headers", (double)request->headerMap, nullptr},
        {"status", request->failed ? -1.0 : 0.0, nullptr},
    };
    *asyncMap = DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
    return HTTP_EVENT;
}

// The path or buffer reference is the request's for its whole life, also
// when it is never processed.
static void Http_FreeUserData(HTTP_REQ_CONTEXT* request)
{
    MEMORY_FREE(request->userData);
    request->userData = nullptr;
}

BUILTIN(F_HttpGet)
{
    RValue_SetReal(result, -1);
    const char* url = TNGetString(args, 0);
    if (!AcceptedUrl(url)) return;
    RValue_SetReal(result, LoadSave_HttpGet(url, -1, Http_ResultText, nullptr, nullptr));
}

BUILTIN(F_HttpPostString)
{
    RValue_SetReal(result, -1);
    const char* url = TNGetString(args, 0);
    const char* body = TNGetString(args, 1);
    if (!AcceptedUrl(url)) return;
    RValue_SetReal(result, LoadSave_HttpPost(url, body != nullptr ? body : "", Http_ResultText, nullptr, nullptr));
}

BUILTIN(F_HttpGetFile)
{
    RValue_SetReal(result, -1);
    const char* url = TNGetString(args, 0);
    const char* name = TNGetString(args, 1);
    if (!AcceptedUrl(url)) return;
    // Only ever a file strictly inside the save area; a refused name ("")
    // gives a failed request.
    char path[LOADSAVE_PATH_SIZE];
    path[0] = '\0';
    if (name != nullptr) LoadSave_SaveWritePath(path, name);
    if (path[0] != '\0') File_MakeParentDirectory(path);
    RValue_SetReal(result, LoadSave_HttpGetFile(url, path, Http_ResultFile, Http_FreeUserData, VM_StrDup(path)));
}

// "key: value\r\n" for every entry of the map (bucket order), keys and
// values as texts; empty for a handle that names no map.
static std::string HeaderText(int handle)
{
    std::string text;
    CDS_Map* map = DS_GetMap(handle);
    if (map == nullptr) return text;
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
        char* name = RValue_NewAppendedText(key);
        char* value = RValue_NewAppendedText(&map->Find(key)->value);
        text.append(name).append(": ").append(value).append("\r\n");
        MEMORY_FREE(name);
        MEMORY_FREE(value);
    }
    return text;
}

BUILTIN(F_HttpRequest)
{
    RValue_SetReal(result, -1);
    const char* url = TNGetString(args, 0);
    const char* method = TNGetString(args, 1);
    RValue* bodyArgument = &args[3];
    bool textBody = RValue_Kind(bodyArgument) == KIND_STRING;
    const char* body = textBody ? TNGetString(args, 3) : nullptr;
    if (body != nullptr && *body == '\0') body = nullptr;
    std::string headers = HeaderText(TNGetInt32(args, 2));
    if (!AcceptedUrl(url) || method == nullptr) return;
    if (body != nullptr) {
        RValue_SetReal(result, LoadSave_HttpRequest(url, method, headers.c_str(), body, (int)strlen(body),
                                                     Http_ResultText, nullptr, nullptr));
        return;
    }
    // A buffer that was written to gives its text up to its first zero byte,
    // never past its end; one at position 0 receives the reply. Anything
    // else sends an empty body and gets the reply as text.
    int index = textBody ? -1 : TNGetInt32(args, 3);
    IBuffer* buffer = index >= 0 ? Buffer_Get(index) : nullptr;
    if (buffer != nullptr && buffer->position == 0) {
        auto* target = (BufferRef*)MEMORY_ALLOC(sizeof(BufferRef));
        *target = Buffer_Ref(index);
        RValue_SetReal(result, LoadSave_HttpRequest(url, method, headers.c_str(), "", 0, Http_ResultBuffer,
                                                     Http_FreeUserData, target));
        return;
    }
    const char* text = buffer != nullptr ? (const char*)buffer->data : "";
    int length = buffer != nullptr ? (int)strnlen(text, (size_t)(buffer->size > 0 ? buffer->size : 0)) : 0;
    RValue_SetReal(result, LoadSave_HttpRequest(url, method, headers.c_str(), text, length, Http_ResultText, nullptr,
                                                 nullptr));
}
