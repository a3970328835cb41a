// Platform layer for Linux: log to standard error, message boxes to the log.
#include "host/Platform.h"

#include <cstdio>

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

void Dialog_ShowMessage(const char* text)
{
    Platform_Log(text);
}

int Platform_GetOSType() { return 3; }
