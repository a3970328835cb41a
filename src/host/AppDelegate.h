// The application delegate: the launch, the run loop and the life-cycle
// calls. Launch makes the game view and the renderer: a window when a
// display is there (GameWindow), else the offscreen screen; then the run
// loop handles the window's events between frames and runs a frame per
// paced tick while the frame clock runs. Losing the window's focus is the
// app resigning active (one pause event for the game, frames stop); gaining
// it becomes active again; closing the window terminates the app. Main
// thread only.
#pragma once

union SDL_Event;

// AllowedOrientations bits: 1 landscape right, 2 landscape left, 4 portrait,
// 8 portrait upside down. 15 before launch, then from the app settings.
extern int AllowedOrientations;
// Sets AllowedOrientations and asks the view to requery them.
void AppDelegate_AllowOrientations(int mask);

// The runner's command line: the switches and the game file (run with
// "-game", last). The game file can be replaced before the runner starts
// (a downloaded package); its folder then becomes the bundle.
// The orientation as the script's display value: the view's shape gives the
// status bar's orientation (landscape left when wider than tall, else
// portrait), which maps to 0 or 1.
int GetDisplayOrientation();

// The program's switches, each one token, and the game file, which goes last
// as "-game".
void AppDelegate_SetCommandLine(const char* const* switches, int count, const char* gameFilePath);
void AppDelegate_SetGameFile(const char* gameFilePath);
bool AppDelegate_GameFileExists();

// Launch: settings, the view, the renderer over a window (when windowed and
// one can be made) or offscreen, the frame clock started; false when no
// renderer can be made.
bool AppDelegate_DidFinishLaunching(bool windowed);
// The game view takes the screen's size: the window's in points and pixels,
// or offscreen the screen's pixels as points; called where the screen's size
// changes.
void AppDelegate_LayoutView();
// Frames until the game ends, stops or the app terminates; the exit status:
// 1 when the runner did not start or the game stopped after an error, else 0.
int AppDelegate_Run();

// The window's events: focus, size and closing here, input to the view.
void AppDelegate_HandleEvent(const SDL_Event& event);
// Every event waiting in SDL's queue, in order.
void AppDelegate_PumpEvents();

void AppDelegate_WillResignActive();
void AppDelegate_DidBecomeActive();
void AppDelegate_WillTerminate();
bool AppDelegate_IsActive();
bool AppDelegate_Terminated();

// Registers the audio interruption: the sound device's lost hook begins one.
void AppDelegate_InitAudioSession();
// An audio interruption: 1 began (the OpenAL context kept, audio paused and
// suspended, no context current), 0 ended (the kept context current again,
// audio resumed); other types are only logged.
void AppDelegate_HandleInterruption(int type);

// An error that stops the game: the pending room change says so, and in a
// window (error dialogs on, not headless) the run ends at once with status 1.
void AppDelegate_StopAfterError();

// The runner's audio forwards: all audio and the legacy music paused (and
// the engine suspended when asked), or resumed.
void Runner_PauseAudio(bool suspend);
void Runner_ResumeAudio();

// Back to program start (tests); the window, if any, stays.
void AppDelegate_Reset();
