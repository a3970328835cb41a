// The start-up state machine, one state's work per frame of the frame pacer:
// 1 clear, 2 choose (splash), 3..7 the development download, 8 start the
// runner, 10 one game frame per call (host/Frame.h); 9 does nothing. Main
// thread only.
#pragma once

#include <cstdint>

extern int32_t StartupState;
extern int64_t Renderer_SplashShownTime;  // microseconds of the monotonic clock

// The current state's work; state 10 sets Renderer_FrameRate to what the
// game frame returns and clears the present request the frame decides.
void StartupStates_Run();
// Set when the runner could not start (state 8): the run ends with status 1.
bool StartupStates_StartFailed();

// The development download's host ("-devhost HOST[:PORT]", port 51268 by
// default): without one the download states are never entered. With one,
// the game file missing or the app setting "TNTargetRunner" takes the path:
// the package "GameAssetsIOS.zip" fetched from the host into the host's
// own save folder ("development-0"), unpacked into its "game" folder, and
// "game/assets/game.ios" run; a failure says so and starts over.
void StartupStates_SetDevelopmentHost(const char* hostAndPort);

// The first state, no download host, no failure, no splash (tests).
void StartupStates_Reset();
