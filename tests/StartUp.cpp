// What the runner's start-up wires before any module runs, done once for
// every test program.
#include <cstdlib>

#include "platform/DialogConsole.h"
#include "host/StartUp.h"
#include "io/HttpClient.h"

// Mesa's software rasteriser draws on the calling thread: LeakSanitizer's
// end-of-program scan can crash while stopping its worker threads.
static const bool g_singleThreadedGL = (setenv("LP_NUM_THREADS", "0", 0), true);

static const bool g_hooksInstalled = (StartUp_InstallHooks(), true);

// Requests are completed by hand unless a test goes online (loopback only).
static const bool g_offline = (HttpClient_SetOffline(true), true);

// Dialogs never wait for a terminal that may be there: the tests that answer
// them install a back end of their own.
static const bool g_dialogsHeadless = (Dialog_SetBackend(&DialogBackend_Headless), true);
