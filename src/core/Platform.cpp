// Platform layer: the log and the forwards to the host's services.
#include "core/Platform.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"

// Forwards each service request to the host's installed hook, or gives a fixed answer (0 or an
// empty string) when that hook is null; log lines go to a replaceable sink instead.
PlatformHookTable PlatformHooks;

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

int Platform_ShowMessage(const char* text) { return PlatformHooks.showMessage ? PlatformHooks.showMessage(text) : 0; }

int Platform_GetOSType() { return PlatformHooks.osType ? PlatformHooks.osType() : 0; }

// The fallback is a one-byte block holding just the terminator, so callers free the result the
// same way with or without a hook.
void Platform_GetDeviceIdentifier(char** out)
{
    if (PlatformHooks.deviceIdentifier) {
        PlatformHooks.deviceIdentifier(out);
        return;
    }
    *out = (char*)MEMORY_ALLOC(1);
    **out = '\0';
}
