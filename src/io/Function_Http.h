// The HTTP built-ins (http_get, http_post_string, http_get_file,
// http_request) and their result functions, which turn a completed request
// into the async_load map of the HTTP event (subtype 62). Each built-in
// returns the new request's id, or -1 for a URL that does not begin with
// "http://" or "https://". A failed transfer reaches the game with "status"
// -1. http_get_file writes only inside the save area; the buffer form of
// http_request holds its buffer (io/Buffer_Manager.h, BufferRef) and writes
// the reply into it only while it exists: a buffer deleted meanwhile, and one
// made since in its slot, get nothing ("status" -1). Registered in the file
// family's table (io/Function_File.cpp). Game thread only.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

struct HTTP_REQ_CONTEXT;

BUILTIN(F_HttpGet);
BUILTIN(F_HttpPostString);
BUILTIN(F_HttpGetFile);
BUILTIN(F_HttpRequest);

// The result functions: each builds the map and returns 62.
int Http_ResultText(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap);
int Http_ResultBuffer(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncMap);  // target: a BufferRef
int Http_ResultFile(HTTP_REQ_CONTEXT* request, void* path, int32_t* asyncMap);
