// Platform layer: the host services the runner calls, as Linux provides them.
// The log goes to standard error. The message box (platform/Dialog.h) blocks
// until its button is pressed: in a window it is drawn over the game;
// without one its callers have logged the text and it returns at once.
#pragma once

void Platform_Log(const char* text);
// The index of the button pressed (0, the only one).
int Dialog_ShowMessage(const char* text);
int Platform_GetOSType();
// A new memory-manager copy of this device's identifier (the caller frees it):
// made once at random and kept in the save area, so it stays the same on
// every run on this machine.
void Platform_GetDeviceIdentifier(char** out);

// The extension-class caller: finds the method of className whose selector
// begins with prefix among the extension objects made at start-up, and calls
// it (platform/ExtensionObjects.h); nothing is set when none answers.
void CallExtensionFunction(const char* className, const char* prefix, int id, int argc, const char* const* texts,
                           const double* reals, const int* kinds, double* outReal, const char** outText);

// Replaceable sink for platform log lines, so tests can read what was logged.
typedef void (*PlatformLogSink)(const char* text);
PlatformLogSink Platform_SetLogSink(PlatformLogSink sink);
