// The frame loop and the step. The platform calls TickRunner once a frame and
// waits 1/fps seconds, fps being what the frame returned; the frame runs the
// step between the graphics frame's begin and end and then carries out the
// pending room change. The step runs the event phases in their order, brings
// the room's active list up to date after each one through the change lists,
// and stops as soon as a phase leaves a room change pending. The graphics,
// audio, debugger and platform calls of the loop reach the layers above
// through RunHooks; a null hook is a phase this build does not have.
// Game thread only.
#pragma once

#include <cstdint>

#include "core/FrameTimer.h"

struct CInstance;
struct CRoom;

// -1 none, -100 end the game, -200 restart, -300 load, -400 stop after an
// error, 0 and above the next room.
extern int32_t New_Room;

// Stores flag in the release-mode byte (g_ReleaseModeFlag, DS_Core.h) and
// swaps the checked and unchecked accessors (the vertex writers through
// RunHooks.releaseMode).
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

struct RunHookTable {
    void (*audioUpdate)(int64_t now);
    void (*startFrame)();
    void (*endFrame)(bool present);
    void (*displayResetWait)();
    void (*displayReset)();
    void (*drawVirtualKeys)();
    // The debugger: its per-frame tick, its pause flag, and the wait for it
    // asked for at start-up.
    void (*tickDebugger)();
    bool (*debugPaused)();
    void (*setDebugPaused)(bool paused);
    bool (*waitForDebugger)();
    void (*announceGamepads)();
    // Phases of the step owned by other subsystems.
    void (*applyQueuedLoad)();
    void (*platformStep)();
    void (*layersUpdateScrolling)();
    void (*networkUpdate)();
    // Returns whether the physics world stepped.
    bool (*instanceMovement)(bool anyPath);
    void (*particlesUpdate)();
    void (*drawRoom)();
    void (*scrollBackgrounds)();
    // The debug overlay's timing bars around the step's parts: a named bar
    // in a vertex colour opens, the innermost open one closes.
    void (*timingBegin)(uint32_t colour, const char* name);
    void (*timingEnd)();
    // Game start and end: the extension packages' init and final functions
    // (false stops the game's start or the rest of its end), the cursor and
    // texture interpolation of a new game, and the audio, text and GPU
    // states reset when a game ends.
    bool (*initializeExtensions)();
    bool (*finalizeExtensions)();
    void (*gameStartDisplay)();
    void (*gameEndReset)();
    // Room start and end: the room's layer elements, particle systems and
    // window size; an instance joining or leaving its layer.
    void (*roomStarted)(CRoom* room);
    void (*roomEnded)();
    void (*layerAddInstance)(CInstance* instance);
    void (*layerRemoveInstance)(CInstance* instance);
    // The vertex writers' validating (nonzero) or fast forms.
    void (*releaseMode)(int validating);
};
extern RunHookTable RunHooks;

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
// pending, the loop not entered, the real clock. The hooks stay installed.
void Run_Reset();

int TickRunner();
void Run_Start();
int Run_Frame();

// ---- The step ----

extern int64_t Run_DeltaTime;   // microseconds between the two latest steps
extern int32_t Run_StepCounter;  // complete steps since game start

void DoAStep();
void UpdateActiveLists();
// Empties the object-change and depth-change lists.
void Run_ResetChangeLists();
void Instance_AdvanceImage(CInstance* instance);
