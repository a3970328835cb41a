// The platform's per-step services: an app pause registered by the platform
// (the window lost focus) becomes the one-step os_is_paused signal of the
// step that follows it; the platform's queues are drained at the start of
// the step's asynchronous phase. Main thread only.
#pragma once

// A pause event for the game's next step.
void PlatformServices_RegisterPause();
// Once a step, after the input update.
void PlatformServices_Step();
// What os_is_paused answers: set for exactly the step after a pause.
bool PlatformServices_IsPaused();
// The asynchronous phase's first work: the store's replies, the local
// notifications that fell due, the push events, then the deferred script
// calls.
void PlatformServices_ProcessQueues();
void PlatformServices_Reset();
