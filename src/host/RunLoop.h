// The run loop: the launch, the loop and the application's life cycle.
// Launch makes the game view and the screen: a window when a display is
// there (GameWindow), else the offscreen screen; then the loop pumps the
// window's events (host/EventPump.h) between frames and runs a frame per
// paced tick while the frame clock runs (host/FramePacer.h). Losing the
// window's focus is the app resigning active (one pause event for the game,
// frames stop); gaining it becomes active again; closing the window
// terminates the app. Main thread only.
#pragma once

// The runner's command line: the switches, each one token, and the game
// file, which goes last as "-game" (so switches that count only before the
// game path is known work after it too). The game file can be replaced
// before the runner starts (a downloaded package); its folder then becomes
// the bundle.
void RunLoop_SetCommandLine(const char* const* switches, int count, const char* gameFilePath);
void RunLoop_SetGameFile(const char* gameFilePath);
bool RunLoop_GameFileExists();

// Launch: settings, the view, the screen over a window (when windowed and
// one can be made) or offscreen, the frame clock started; false when no
// screen can be made.
bool RunLoop_Launch(bool windowed);
// Frames until the game ends, stops or the app terminates; the exit status:
// 1 when the runner did not start or the game stopped after an error, else 0.
int RunLoop_Run();

void RunLoop_ResignActive();
void RunLoop_BecomeActive();
void RunLoop_Terminate();
bool RunLoop_IsActive();
bool RunLoop_Terminated();

// Registers the audio interruption: the sound device's lost hook begins one.
void RunLoop_InitAudioSession();
// An audio interruption: 1 began (the OpenAL context kept, audio paused and
// suspended, no context current), 0 ended (the kept context current again,
// audio resumed); other types are only logged.
void RunLoop_AudioInterruption(int type);

// An error that stops the game: the pending room change says so, and in a
// window (error dialogs on, not headless) the run ends at once with status 1.
void RunLoop_StopAfterError();

// The runner's audio forwards: all audio and the legacy music paused (and
// the engine suspended when asked), or resumed.
void Runner_PauseAudio(bool suspend);
void Runner_ResumeAudio();

// Back to program start (tests); the window, if any, stays.
void RunLoop_Reset();
