// Platform layer: the host services the runner calls. The log goes to
// standard error. The rest is the host's, installed at start-up
// (PlatformHooks): the message box (platform/Dialog.h), which blocks until its
// button is pressed (in a window it is drawn over the game; without one its
// callers have logged the text and it returns at once), the OS type and the
// device identifier (host/HostInfo.h).
#pragma once

// What the host gives, installed at start-up.
struct PlatformHookTable {
    int (*showMessage)(const char* text);
    int (*osType)();
    void (*deviceIdentifier)(char** out);
};
extern PlatformHookTable PlatformHooks;

void Platform_Log(const char* text);
// The message box; the index of the button pressed (0, the only one, also
// when none is installed).
int Platform_ShowMessage(const char* text);
// The OS type (0 until installed).
int Platform_GetOSType();
// A new memory-manager copy of this device's identifier (the caller frees it):
// made once at random and kept in the save area, so it stays the same on
// every run on this machine; empty until installed.
void Platform_GetDeviceIdentifier(char** out);

// Replaceable sink for platform log lines, so tests can read what was logged.
typedef void (*PlatformLogSink)(const char* text);
PlatformLogSink Platform_SetLogSink(PlatformLogSink sink);
