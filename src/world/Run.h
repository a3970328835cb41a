// The step and the pending room change. The host's frame (host/Frame.h) runs
// one frame: it begins the frame here (clock and rate), runs the step's
// update, draws the room, ends the step and carries out the pending room
// change here. The step runs the event phases in their order, brings the
// room's active list up to date after each one through the change lists, and
// stops as soon as a phase leaves a room change pending. Game thread only.
#pragma once

#include <cstdint>

#include "core/FrameTimer.h"

struct CInstance;
struct CRoom;

// -1 none, -100 end the game, -200 restart, -300 load, -400 stop after an
// error, 0 and above the next room.
extern int32_t New_Room;

// Stores flag in the release-mode byte (g_ReleaseModeFlag, DS_Core.h) and
// swaps the grids' checked and unchecked accessors.
void SetReleaseMode(int flag);

void Runner_AbortHook();
// The stop after an error: the pending room change becomes -400 and the
// abort hook runs.
void Run_StopAfterError();

// Set by "-steam" or by the game header; the built-in constants then leave out
// dll_cdecl and dll_stdcall.
extern uint8_t NoExternalCallsFlag;

// Set by "-noaudio": start-up then chooses no audio back end
// (audio/AudioBackend.h), once, before the built-ins are registered.
extern bool NoAudioFlag;

// The game clock: its rate is the game speed.
extern FrameTimer GameTimer;

// The debug option word (start-up sets it from the command line): 2 shows the
// debug overlay, 0x10 the audio debug drawing.
extern uint32_t DebugOptions;
const uint32_t DEBUG_OPTION_OVERLAY = 2;

// The platform message pump: nothing to pump on this platform.
void ProcessMessages();
// The pending room change becomes -200 (restart) or -100 (end the game).
void Run_RequestRestart();
void Run_RequestGameEnd();

// ---- Frame loop ----

// Set at start-up when the first room waits for the debugger; the debugger
// clears it when it lets the game run.
extern uint8_t g_DebugWaitForDebugger;
// Set while the game waits for the debugger or is paused by it: frames do no
// step.
extern uint8_t DebugPaused;
// Sets or clears the pause: the profiler pauses with it and the stepping
// line is forgotten.
void Run_SetDebugPaused(int flag);

// What world asks of the layers above it at game and room start and end;
// null: none.
struct RunHookTable {
    // Game start and end: the cursor and texture interpolation of a new
    // game, and the audio, text and GPU states reset when a game ends.
    void (*gameStartDisplay)();
    void (*gameEndReset)();
    // Room start (after the room's layer elements) and end: the cameras'
    // script instance and the window size.
    void (*roomStarted)(CRoom* room);
    void (*roomEnded)();
};
extern RunHookTable RunHooks;

// The step's phases outside the event dispatchers and the extension
// packages' init and final functions (false stops the game's start or the
// rest of its end). Each entry is the real function; tests swap entries.
struct RunPhaseTable {
    void (*applyQueuedLoad)();
    void (*layersUpdateScrolling)(CRoom* room);
    // Returns whether the physics world stepped.
    bool (*instanceMovement)(bool anyPath);
    void (*particlesUpdate)();
    void (*scrollBackgrounds)(CRoom* room);
    bool (*initializeExtensions)();
    bool (*finalizeExtensions)();
};
extern RunPhaseTable RunPhases;
extern const RunPhaseTable RUN_PHASES;  // the real ones

extern uint8_t Run_MainLoop;        // set by Run_Start, cleared when the game ends or stops
extern int32_t Fps;                 // frames counted in the last whole second
extern int32_t Run_DisplayResetCountdown;
extern uint8_t Run_AutomaticDrawing;  // 1 at start
extern char* Run_PlayerRunRequest;    // owned; a stored request stops the game
// "-profiledump": the profiler's dump file and its frame count (null: none).
extern const char* Run_ProfileDumpFile;
extern int32_t Run_ProfileDumpFrames;
// The runner's clock (Timing_GetTime unless replaced; tests).
void Run_SetClock(int64_t (*now)());
// Every value of the frame loop back to its start-up value: no room change
// pending, the loop not entered, the real clock, the real phases. The hooks
// stay installed.
void Run_Reset();

// Prepares the main loop: the game starts when the loop was not entered,
// the frame counting and the step clock begin, and the debugger's wait (or
// the profile dump) is set up.
void Run_Start();
// A frame's beginning: the profiler's and memory manager's frame hooks, the
// clock (the game clock ticks under the layer model) and the frames counted
// per whole second.
void Run_FrameBegin();
// After the step: a stored player-run request stops the game, then the
// pending room change is carried out. False when the game ended or stopped.
// A restart starts the game again and seeds the random numbers; the frame
// then announces the gamepads anew.
bool Run_FrameChangeRoom();
// The frame's end: the profiler's frame finish.
void Run_FrameFinish();
// The rate for the next frame: the game clock's under the layer model, else
// the room's speed (below 1 written back as 1), 60 without a room.
int Run_FrameRate();
// The rate of a stopped game.
const int RUN_STOPPED_RATE = 60;

// ---- The step ----

extern int64_t Run_DeltaTime;   // microseconds between the two latest steps
extern int32_t Run_StepCounter;  // complete steps since game start

// The step's start: the step clock, the collector, a queued load and the
// input. The "IO&Tarn" bar stays open for the platform services' step, which
// the frame runs next.
void Run_StepBegin();
// The step up to the room's drawing: the instances' bookkeeping and the
// event phases, the particle systems. False when a phase left a room change
// pending: the rest of the step is skipped.
bool Run_StepUpdate();
// The room's drawing part of the step opens the "Draw" bar, takes the
// destroyed instances out of the room and answers whether the room is drawn
// (automatic drawing); once drawn, the lists are brought up to date and the
// bar closes.
bool Run_StepDrawBegin();
void Run_StepDrawEnd(bool drawn);
// The step's end: the backgrounds scroll ("Scroll" bar), the step counter
// grows.
void Run_StepEnd();
void UpdateActiveLists();
// Empties the object-change and depth-change lists.
void Run_ResetChangeLists();
void Instance_AdvanceImage(CInstance* instance);
