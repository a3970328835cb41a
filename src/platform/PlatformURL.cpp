// Opening URLs: see the header.
#include "platform/PlatformURL.h"

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

#include "core/Console.h"
#include "core/Timing.h"

extern char** environ;

static const int OPENS_PER_SECOND = 3;

static void SpawnOpener(const char* url);

// The service's state, one record; PlatformURL_Reset puts it back.
struct URLState {
    URLOpener opener = SpawnOpener;
    int64_t (*clock)() = Timing_GetTime;
    // When the last few URLs went to the opener (microseconds), oldest first.
    int64_t opened[OPENS_PER_SECOND] = {};
    int openedCount = 0;
};
static URLState g_url;

void PlatformURL_SetClock(int64_t (*now)())
{
    g_url.clock = now != nullptr ? now : Timing_GetTime;
    g_url.openedCount = 0;
}

void PlatformURL_Reset() { g_url = URLState{}; }

// A game that opens URLs in a loop would start an opener each time: a few a
// second go, the rest are dropped with a line.
static bool WithinRate(const char* url)
{
    int64_t now = g_url.clock();
    if (g_url.openedCount == OPENS_PER_SECOND) {
        if (now - g_url.opened[0] < 1000000) {
            dbg_csol->Output("URL not opened (more than %d a second): %s\n", OPENS_PER_SECOND, url);
            return false;
        }
        memmove(g_url.opened, g_url.opened + 1, sizeof g_url.opened[0] * (OPENS_PER_SECOND - 1));
        g_url.openedCount--;
    }
    g_url.opened[g_url.openedCount++] = now;
    return true;
}

static bool HasDesktop()
{
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x != nullptr && x[0] != 0) || (wayland != nullptr && wayland[0] != 0);
}

// Starts xdg-open with the URL as its only argument and none of the game's
// descriptors beyond the standard three (its sockets and files stay its
// own); a thread of its own reaps it, so no child is left behind.
static void SpawnOpener(const char* url)
{
    if (!WithinRate(url)) return;
    if (!HasDesktop()) {
        dbg_csol->Output("No desktop to open the URL: %s\n", url);
        return;
    }
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(url), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid;
    int failed = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        dbg_csol->Output("Unable to start xdg-open for %s\n", url);
        return;
    }
    std::thread([pid] {
        int status;
        waitpid(pid, &status, 0);
    }).detach();
}

URLOpener PlatformURL_SetOpener(URLOpener opener)
{
    URLOpener previous = g_url.opener;
    g_url.opener = opener != nullptr ? opener : SpawnOpener;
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
    g_url.opener(url);
    return true;
}
