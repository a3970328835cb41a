// Reply header lines gathered as the HTTP client receives them (cut at each
// line feed), the gathered text parsed into a request's header map, and the
// same bytes split as request header text. Every gathered line must be one
// "Name: value" line with no line end inside.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "io/HttpClient.h"
#include "io/LoadSaveFOpen.h"

LC_FUZZ_TARGET(http_headers)
{
    std::string text;
    const char* line = (const char*)data;
    size_t left = size;
    while (left > 0) {
        const char* end = (const char*)memchr(line, '\n', left);
        size_t length = end != nullptr ? (size_t)(end - line) + 1 : left;
        HttpClient_AddReplyHeaderLine(&text, line, length);
        line += length;
        left -= length;
    }
    for (size_t start = 0; start < text.size();) {
        size_t stop = text.find("\r\n", start);
        if (stop == std::string::npos) abort();
        std::string piece = text.substr(start, stop - start);
        size_t colon = piece.find(": ");
        if (colon == std::string::npos || colon == 0 || piece.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            abort();
        start = stop + 2;
    }

    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    HTTP_REQ_CONTEXT::ParseResponseHeaders(request, copy.data());
    AsyncRequest_FreeAll();

    std::string requestText((const char*)data, size);
    HttpClient_SplitRequestHeaders(
        requestText.c_str(),
        [](const std::string& piece, void*) {
            if (piece.find_first_of("\r\n") != std::string::npos) abort();
        },
        nullptr);
    return 0;
}
