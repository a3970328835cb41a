// Platform layer for Linux: log to standard error; no message boxes.
#include "core/Platform.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"

static PlatformLogSink g_logSink;

PlatformLogSink Platform_SetLogSink(PlatformLogSink sink)
{
    PlatformLogSink previous = g_logSink;
    g_logSink = sink;
    return previous;
}

void Platform_Log(const char* text)
{
    if (g_logSink) {
        g_logSink(text);
        return;
    }
    fprintf(stderr, "%s\n", text);
}

// Without a window there is no box to put up: the callers have logged the
// text already (Message_Show, Error_Show), so it is not printed again.
void Dialog_ShowMessage(const char* text) {}

int Platform_GetOSType() { return 3; }

void CallExtensionFunction(const char* className, const char* prefix, int id, int argc, const char* const* texts,
                           const double* reals, const int* kinds, double* outReal, const char** outText)
{
    dbg_csol->Output("Attempting to call extension function without any extensions\n");
}

static const char DEVICE_IDENTIFIER_FILE[] = ".device_identifier";
static const int DEVICE_IDENTIFIER_MAX = 128;

// A random version-4 UUID in upper case, 36 characters.
static void MakeDeviceIdentifier(char text[37])
{
    uint8_t bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += (size_t)n;
    }
    bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80);
    snprintf(text, 37, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
             bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
             bytes[12], bytes[13], bytes[14], bytes[15]);
}

void Platform_GetDeviceIdentifier(char** out)
{
    char text[DEVICE_IDENTIFIER_MAX + 1] = {};
    int length = 0;
    char* stored = (char*)LoadSave_ReadSaveFile(DEVICE_IDENTIFIER_FILE, &length);
    if (stored != nullptr) {
        int n = 0;
        while (n < length && n < DEVICE_IDENTIFIER_MAX && stored[n] != 0 && stored[n] != '\n' && stored[n] != '\r') n++;
        memcpy(text, stored, (size_t)n);
        MEMORY_FREE(stored);
    }
    if (text[0] == 0) {
        MakeDeviceIdentifier(text);
        LoadSave_WriteFile(DEVICE_IDENTIFIER_FILE, text, (int)strlen(text));
    }
    *out = (char*)MEMORY_ALLOC(strlen(text) + 1);
    strcpy(*out, text);
}
