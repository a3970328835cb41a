// The platform's per-step service: see the header.
#include "host/PlatformServices.h"

#include "core/Console.h"
#include "host/DeferredScriptCalls.h"
#include "host/LocalNotifications.h"
#include "host/Push.h"
#include "platform/AchievementQueue.h"
#include "platform/IAP.h"
#include "platform/SocialService.h"

static bool g_pauseRegistered, g_paused;

void PlatformServices_RegisterPause() { g_pauseRegistered = true; }

void PlatformServices_Step()
{
    // The social service's completions first: a post it completed leaves
    // the queue in this step.
    SocialService_Tick();
    AchievementQueue_Step();
    if (g_pauseRegistered) {
        dbg_csol->Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pauseRegistered = false;
    } else if (g_paused) {
        dbg_csol->Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

bool PlatformServices_IsPaused() { return g_paused; }

// The store's replies, the local notifications that fell due, the push
// events, then the deferred calls.
void PlatformServices_ProcessQueues()
{
    IAP_ProcessEvents();
    LocalNotifications_DeliverDue();
    DispatchPushEvents();
    DeferredScriptCalls_Run();
}

void PlatformServices_Reset() { g_pauseRegistered = g_paused = false; }
