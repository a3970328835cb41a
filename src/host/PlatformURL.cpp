// Opening URLs: see the header.
#include "host/PlatformURL.h"

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

#include "core/Console.h"

// POSIX leaves this declaration to the program; SpawnOpener passes it on so the child sees the
// same display variables HasDesktop tested.
extern char** environ;

static bool HasDesktop()
{
    // A variable set to an empty string counts as unset.
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x != nullptr && x[0] != 0) || (wayland != nullptr && wayland[0] != 0);
}

// Starts xdg-open with the URL as its only argument; a thread of its own
// reaps it, so no child is left behind.
static void SpawnOpener(const char* url)
{
    if (!HasDesktop()) {
        dbg_csol->Output("No desktop to open the URL: %s\n", url);
        return;
    }
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(url), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        dbg_csol->Output("Unable to start xdg-open for %s\n", url);
        return;
    }
    // The pid is captured by value because this function returns before the wait ends.
    std::thread([pid] {
        int status;
        waitpid(pid, &status, 0);
    }).detach();
}

static URLOpener g_opener = SpawnOpener;

URLOpener PlatformURL_SetOpener(URLOpener opener)
{
    URLOpener previous = g_opener;
    // Null restores SpawnOpener, so g_opener is never null and Platform_OpenURL calls it untested.
    g_opener = opener != nullptr ? opener : SpawnOpener;
    return previous;
}

bool PlatformURL_SchemeAllowed(const char* url)
{
    for (const char* scheme : {"http:", "https:", "mailto:"})
        if (strncasecmp(url, scheme, strlen(scheme)) == 0) return true;
    return false;
}

bool Platform_OpenURL(const char* url)
{
    if (!PlatformURL_SchemeAllowed(url)) {
        dbg_csol->Output("URL not opened (only http, https and mailto are): %s\n", url);
        return false;
    }
    g_opener(url);
    // True means only that the opener was called; SpawnOpener's failures are just logged.
    return true;
}
