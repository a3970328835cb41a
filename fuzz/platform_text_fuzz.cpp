// Game text through the platform built-ins that parse it: url_open (a URL
// or a file name; whatever reaches the opener must be the text itself with
// an allowed scheme, or a file URL, which is refused), base64_decode and the
// character-by-character ("unicode") digests. Byte 0 picks the built-in.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Error.h"
#include "core/Function_Hash.h"
#include "core/RValue.h"
#include "fuzz/FuzzTarget.h"
#include "platform/Function_Platform.h"
#include "platform/PlatformURL.h"

static std::string g_input;
static int g_opened;

static void Check(const char* url)
{
    g_opened++;
    if (!PlatformURL_SchemeAllowed(url) || strcmp(url, g_input.c_str()) != 0) abort();
}

LC_FUZZ_TARGET(platform_text)
{
    if (size == 0) return 0;
    g_input = Fuzz_Text(data + 1, size - 1);
    g_ShowErrorDialogs = false;
    URLOpener previous = PlatformURL_SetOpener(Check);
    RValue argument = {};
    RValue_SetString(&argument, g_input.c_str());
    RValue result = {};
    RValue_SetReal(&result, 0);
    g_opened = 0;
    switch (data[0] % 4) {
    case 0: F_UrlOpen(&result, nullptr, nullptr, 1, &argument); break;
    case 1: F_Base64Decode(&result, nullptr, nullptr, 1, &argument); break;
    case 2: F_MD5StringUnicode(&result, nullptr, nullptr, 1, &argument); break;
    default: F_SHA1StringUnicode(&result, nullptr, nullptr, 1, &argument); break;
    }
    if (g_opened > 1) abort();
    if (data[0] % 4 >= 2) {
        size_t digits = data[0] % 4 == 2 ? 32 : 40;
        if (RValue_Kind(&result) != KIND_STRING || strlen(result.pRefString->text) != digits) abort();
    }
    RValue_Release(&argument);
    RValue_Release(&result);
    PlatformURL_SetOpener(previous);
    Error_ResetState();
    return 0;
}
