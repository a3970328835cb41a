// Runtime error reports: the one path every runtime error takes. Error_Show
// records, logs and shows a report and, when asked, stops the game; VM_Error
// reports and then ends the run through the exit hook, which tests replace.
#pragma once

void Error_Report(const char* message, int fatal);
void Error_Show(const char* text, int abort);
void VM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Message_Show(const char* text);

// Error state.
extern bool g_ErrorOccurred;
extern bool g_ErrorAborting;
extern bool g_ShowErrorDialogs;  // off with -noerrors
extern bool g_AbortOnError;      // game option
extern bool g_Headless;          // -headless
const char* Error_GetLastText(); // null when no error was shown
void Error_ResetState();

// Ends the process after an interpreter error. Tests install a hook that
// records the status (and may longjmp or throw inside the test only).
typedef void (*ErrorExitHook)(int status);
ErrorExitHook Error_SetExitHook(ErrorExitHook hook);
void Error_Exit(int status);

// Stops the game: sets the pending room change to -400. Replaced by the game
// loop once it exists.
void Error_StopGame();
