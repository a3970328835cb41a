// The platform's per-step service: an app pause registered by the platform
// (the window lost focus) becomes the one-step os_is_paused signal of the
// step that follows it. Main thread only.
#pragma once

// A pause event for the game's next step.
void PlatformServices_RegisterPause();
// Once a step, after the input update.
void PlatformServices_Step();
// What os_is_paused answers: set for exactly the step after a pause.
bool PlatformServices_IsPaused();
void PlatformServices_Reset();
