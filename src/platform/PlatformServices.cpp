// The platform's per-step service: see the header.
#include "platform/PlatformServices.h"

#include "core/Console.h"
#include "platform/AchievementQueue.h"
#include "platform/DeferredScriptCalls.h"
#include "platform/IAP.h"
#include "platform/LocalNotifications.h"
#include "platform/Push.h"
#include "platform/SocialService.h"

// The pause signal's state.
struct PlatformStepState {
    bool pauseRegistered = false, paused = false;
};
static PlatformStepState s_step;

void PlatformServices_RegisterPause() { s_step.pauseRegistered = true; }

void PlatformServices_Step()
{
    // The social service's completions first: a post it completed leaves
    // the queue in this step.
    SocialService_Tick();
    AchievementQueue_Step();
    if (s_step.pauseRegistered) {
        dbg_csol->Output("Pause event has been registered for this frame\n");
        s_step.paused = true;
        s_step.pauseRegistered = false;
    } else if (s_step.paused) {
        dbg_csol->Output("Pause event has been unregistered\n");
        s_step.paused = false;
    }
}

bool PlatformServices_IsPaused() { return s_step.paused; }

// The store's replies, the local notifications that fell due, the push
// events, then the deferred calls.
void PlatformServices_ProcessQueues()
{
    IAP_ProcessEvents();
    LocalNotifications_DeliverDue();
    DispatchPushEvents();
    DeferredScriptCalls_Run();
}

void PlatformServices_Reset() { s_step.pauseRegistered = s_step.paused = false; }
