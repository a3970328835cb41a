// Termination signals: see the header.
#include "platform/HostSignals.h"

#include <SDL2/SDL.h>

#include <csignal>

// Notes the first SIGINT or SIGTERM in a flag that HostSignals_Pending returns for polling; a
// second one takes the default action.
static volatile sig_atomic_t g_pending;

static void OnSignal(int signal)
{
    if (g_pending != 0) {
        // The default must be back before the raise, or this handler would run again.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_pending = signal;
}

void HostSignals_Install()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int HostSignals_Pending() { return g_pending; }
