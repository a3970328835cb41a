// Platform layer for Linux: log to standard error (the message box is the
// dialog layer's, platform/Dialog.cpp).
#include "core/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "platform/PurchaseController.h"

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

int Platform_GetOSType() { return 3; }

void Platform_GetDeviceIdentifier(char** out)
{
    char* identifier = Store_GetDeviceIdentifier();
    const char* text = identifier != nullptr ? identifier : "";
    *out = (char*)MEMORY_ALLOC(strlen(text) + 1);
    strcpy(*out, text);
    free(identifier);
}
