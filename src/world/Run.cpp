// The step and the pending room change: see the header.
#include "world/Run.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/Function_Data_Structures.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "gpu/DebugTiming.h"
#include "io/Function_Network.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/Profiler.h"
#include "vm/VM_GarbageCollect.h"
#include "vm/VM_Stepping.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/EventDispatch.h"
#include "world/Events.h"
#include "world/Extension.h"
#include "world/Game_Save.h"
#include "world/HandleInstanceMovement.h"
#include "world/InputState.h"
#include "world/Particle_Main.h"
#include "world/RoomStartEnd.h"

// Holds the pending room change and runs a game step with the frame bookkeeping around it. Code
// that wants another room, a restart or a stop only stores a value in New_Room; the running phase
// finishes, PhaseDone applies the change lists and ends the update, and ChangeRoom acts on the
// value after the step. Run_Start has to come before the frames, because it starts the game and
// sets the times they measure from. Time is read through g_clock and several phases are called
// through RunPhases, so both can be swapped, and Run_Reset puts the real ones back.
int32_t New_Room = -1;

void SetReleaseMode(int flag)
{
    g_ReleaseModeFlag = flag != 0 ? 1 : 0;
    DS_SetReleaseMode(flag);
}

void Runner_AbortHook() {}

// Nothing is torn down here: PhaseDone sees -400 and cuts the update short, then ChangeRoom clears
// Run_MainLoop.
void Run_StopAfterError()
{
    New_Room = -400;
    Runner_AbortHook();
}

uint8_t NoExternalCallsFlag;
bool NoAudioFlag;

FrameTimer GameTimer;
uint32_t DebugOptions;

void ProcessMessages() {}

// Only the latest request counts, since each one overwrites New_Room.
void Run_RequestRestart() { New_Room = -200; }
void Run_RequestGameEnd() { New_Room = -100; }

uint8_t g_DebugWaitForDebugger;
uint8_t DebugPaused;
RunHookTable RunHooks;

void Run_SetDebugPaused(int flag)
{
    DebugPaused = flag != 0;
    Profiler_SetPaused(flag);
    Step_ClearLine();
}

static bool InstanceMovement(bool anyPath) { return HandleInstanceMovement(anyPath) != 0; }

// The entries are matched by position, so their order must follow the fields of RunPhaseTable.
const RunPhaseTable RUN_PHASES = {Game_ApplyQueuedLoad,    Layers_UpdateScrolling, InstanceMovement,
                                  ParticleSystem_UpdateAll, Room_ScrollBackgrounds, Extension_Initialize,
                                  Extension_Finalize};
RunPhaseTable RunPhases = RUN_PHASES;
uint8_t Run_MainLoop;
int32_t Fps;
int32_t Run_DisplayResetCountdown;
uint8_t Run_AutomaticDrawing = 1;
char* Run_PlayerRunRequest;
const char* Run_ProfileDumpFile;
int32_t Run_ProfileDumpFrames;
int64_t Run_DeltaTime;
int32_t Run_StepCounter;

static int64_t (*g_clock)() = Timing_GetTime;
static int64_t g_previousFrameTime, g_secondStart, g_stepTime;
static int32_t g_frameCounter;

void Run_SetClock(int64_t (*now)()) { g_clock = now != nullptr ? now : Timing_GetTime; }

void Run_Reset()
{
    New_Room = -1;
    NoExternalCallsFlag = 0;
    NoAudioFlag = false;
    GameTimer = FrameTimer();
    DebugOptions = 0;
    DebugPaused = 0;
    g_DebugWaitForDebugger = 0;
    Run_MainLoop = 0;
    Fps = 0;
    Run_DisplayResetCountdown = 0;
    Run_AutomaticDrawing = 1;
    // The request string is owned here, so it is freed before the pointer is cleared.
    MemoryManager_Free(Run_PlayerRunRequest);
    Run_PlayerRunRequest = nullptr;
    Run_ProfileDumpFile = nullptr;
    Run_ProfileDumpFrames = 0;
    Run_DeltaTime = 0;
    Run_StepCounter = 0;
    g_clock = Timing_GetTime;
    g_previousFrameTime = g_secondStart = g_stepTime = 0;
    g_frameCounter = 0;
    RunPhases = RUN_PHASES;
}

namespace {

const int RESTART_SEED = 2101988;

}  // namespace

// ---- The step ----

static void RemoveDeleted()
{
    if (Current_Room != nullptr) Current_Room->RemoveDeletedInstances();
}

// Drops the queued changes without applying them; ActivationChangeList is left as it is.
void Run_ResetChangeLists()
{
    ObjectChangeList.count = 0;
    DepthChangeList.count = 0;
}

// Applies the queued changes in a fixed order: objects, depths, activation. The depth and
// activation lists are emptied even without a room, so their entries do not wait for the next one.
void UpdateActiveLists()
{
    ProfilerRoutineScope scope(PROFILE_UpdateActiveLists);
    CRoom* room = Current_Room;
    for (int i = 0; i < ObjectChangeList.count; i++) ObjectChangeList.items[i]->FinishObjectChange();
    ObjectChangeList.count = 0;
    if (DepthChangeList.count > 0) {
        if (room != nullptr) {
            // Two passes: all the moving instances leave the active list before the first goes
            // back, so InsertActive never meets one still linked at its old place. Deactivated
            // instances are passed over in both.
            for (int i = 0; i < DepthChangeList.count; i++) {
                if (!DepthChangeList.items[i]->deactivated) room->UnlinkActive(DepthChangeList.items[i]);
            }
            for (int i = 0; i < DepthChangeList.count; i++) {
                if (!DepthChangeList.items[i]->deactivated) room->InsertActive(DepthChangeList.items[i]);
            }
        }
        DepthChangeList.count = 0;
    }
    if (ActivationChangeList.count > 0) {
        if (room != nullptr) room->UpdateActivation();
        ActivationChangeList.count = 0;
    }
}

void Instance_AdvanceImage(CInstance* instance)
{
    // The layer model advances by the sprite's playback speed over the game
    // clock's rate (single precision), not at all without a sprite or a rate.
    if (GameData_LayerModel()) {
        const CSprite* sprite = Sprite_Get(instance->spriteIndex);
        float rate = (float)FrameTimer_GetFps(&GameTimer);
        // With a playback speed of 30, a rate of 60 and an image speed of 1, the index grows by
        // 0.5 a step.
        if (sprite != nullptr && rate != 0) instance->imageIndex += sprite->playbackSpeed / rate * instance->imageSpeed;
    } else {
        instance->imageIndex += instance->imageSpeed;
    }
    // The index wraps by one length at most per call. With 4 frames, 4.25 becomes 0.25 and -0.25
    // becomes 3.75, but 9 becomes 5 and wraps again at the next call. Either wrap performs the
    // event below; an index in range returns before it.
    float frames = (float)instance->GetImageNumber();
    if (std::trunc(instance->imageIndex) >= frames) {
        instance->imageIndex -= frames;
    } else if (instance->imageIndex < 0) {
        instance->imageIndex += frames;
    } else {
        return;
    }
    PerformInstanceEvent(instance, instance, EVENT_OTHER, 7);
}

// Runs a phase's trailing list update; true when the step goes on.
static bool PhaseDone()
{
    UpdateActiveLists();
    return New_Room == -1;
}

void Run_StepBegin()
{
    int64_t now = g_clock();
    // The first step measures from the time Run_Start stored.
    Run_DeltaTime = now - g_stepTime;
    g_stepTime = now;
    DebugTiming_Begin(0xFF808080u, "Garbage Collector");
    VM_GarbageCollect();
    DebugTiming_End();
    RunPhases.applyQueuedLoad();
    DebugTiming_Begin(0xFF00FF00u, "IO&Tarn");
    IO_Update();
}

bool Run_StepUpdate()
{
    DebugTiming_End();
    // An early return leaves "Update" open; the frame's end closes it.
    DebugTiming_Begin(0xFF0000FFu, "Update");
    bool anyPath = false, anyTimeline = false;
    CInstance* next;
    for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance; instance = next) {
        // Read before Instance_AdvanceImage, which may perform an event, so the walk does not rely
        // on this instance's link afterwards.
        next = instance->next;
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
        instance->pathPositionPrevious = instance->pathPosition;
        Instance_AdvanceImage(instance);
        // Both flags are read after the image event, so a path or timeline that event starts on
        // this instance counts in this step.
        anyPath |= instance->pathIndex >= 0;
        anyTimeline |= instance->timelineIndex >= 0 && instance->timelineRunning;
    }
    RunPhases.layersUpdateScrolling(Current_Room);

    HandleStep(1);
    if (!PhaseDone()) return false;
    Network_Update();
    if (!PhaseDone()) return false;
    // The flag dates from the loop above: if no timeline was running then, one started by the
    // begin phases waits for the next step.
    if (anyTimeline) HandleTimelines();
    if (!PhaseDone()) return false;
    HandleAlarm();
    if (!PhaseDone()) return false;
    HandleKeyboard();
    if (!PhaseDone()) return false;
    if (!PhaseDone()) return false;  // joystick: nothing is dispatched on this platform
    HandleMouse();
    if (!PhaseDone()) return false;
    HandleStep(0);
    if (!PhaseDone()) return false;
    bool physicsStepped = RunPhases.instanceMovement(anyPath);
    if (!PhaseDone()) return false;
    HandleOther();
    if (!PhaseDone()) return false;
    HandleHttpEvents();
    if (!PhaseDone()) return false;
    // A physics step takes the place of the ordinary collision phase.
    if (!physicsStepped) HandleCollision();
    if (!PhaseDone()) return false;
    HandleStep(2);
    if (!PhaseDone()) return false;
    RunPhases.particlesUpdate();
    DebugTiming_End();
    return true;
}

bool Run_StepDrawBegin()
{
    DebugTiming_Begin(0xFF00FFFFu, "Draw");
    RemoveDeleted();
    return Run_AutomaticDrawing != 0;
}

void Run_StepDrawEnd(bool drawn)
{
    // Without drawing there are no list changes from draw code to apply.
    if (drawn) UpdateActiveLists();
    DebugTiming_End();
}

void Run_StepEnd()
{
    DebugTiming_Begin(0xFF008080u, "Scroll");
    RunPhases.scrollBackgrounds(Current_Room);
    UpdateActiveLists();
    DebugTiming_End();
    Run_StepCounter++;
}

// ---- The frame ----

void Run_Start()
{
    // When the loop was already entered, the running game is kept and only the pause, counters and
    // clocks are set again.
    if (!Run_MainLoop) {
        Run_MainLoop = 1;
        StartGame();
    }
    Run_MainLoop = 1;
    Run_SetDebugPaused(0);
    int64_t now = g_clock();
    g_previousFrameTime = now;
    Fps = 0;
    g_frameCounter = 0;
    g_secondStart = now;
    ProcessMessages();
    dbg_csol->Output("**********************************.\n");
    dbg_csol->Output("Entering main loop.\n");
    dbg_csol->Output("**********************************.\n");
    MemoryManager_DumpStats(0, nullptr);
    // Read anew so that the first delta leaves out the logging above.
    g_stepTime = g_clock();
    // Waiting for the debugger takes precedence: a requested profile dump is then not set up.
    if (g_DebugWaitForDebugger) {
        Run_SetDebugPaused(1);
        Profiler_Init(nullptr, 0);
        err_csol->Output("...Waiting for debugger to connect...\n");
    } else if (Run_ProfileDumpFile != nullptr) {
        Profiler_Init(Run_ProfileDumpFile, Run_ProfileDumpFrames);
    }
}

// The room's speed, a speed below 1 written back as 1; 60 without a room.
static int RoomRate()
{
    if (Current_Room == nullptr) return 60;
    if (Current_Room->speed < 1) Current_Room->speed = 1;
    return Current_Room->speed;
}

int Run_FrameRate()
{
    if (GameData_LayerModel()) return (int)FrameTimer_GetFps(&GameTimer);
    return RoomRate();
}

// Carries out the pending room change; false when the game has ended or
// stopped.
static bool ChangeRoom()
{
    switch (New_Room) {
    case -1: return true;
    case -100:
    case -400: Run_MainLoop = 0; return false;
    case -200:
        EndGame();
        StartGame();
        // Seeded after StartGame, so the first room's start events run before the seed is set.
        srand(RESTART_SEED);
        return true;
    default:
        // EndRoom hides New_Room during its closing events and then restores it, so it still names
        // the target here. StartRoom takes the index by value before resetting New_Room to -1.
        EndRoom(false);
        StartRoom(New_Room, false);
        return true;
    }
}

void Run_FrameBegin()
{
    Profiler_StartFrame();
    MemoryManager_NextFrame(0);
    int64_t now = g_clock();
    if (now < g_previousFrameTime) g_previousFrameTime = now;
    if (GameData_LayerModel()) {
        FrameTimer_Tick(&GameTimer);
    } else {
        // Called only for its write-back of speeds below 1.
        RoomRate();
    }
    g_previousFrameTime = g_clock();
    // If the clock steps back, the second's start follows it; otherwise Fps would stand still
    // until the clock caught up.
    if (g_secondStart > now) g_secondStart = now;
    // Compares whole seconds of the clock, not elapsed time: from 1999990 to 2000005 microseconds
    // the quotient goes from 1 to 2, and a new second begins. The current frame is the first of
    // that second, hence the restart at 1.
    if (now / 1000000 > g_secondStart / 1000000) {
        Fps = g_frameCounter;
        g_secondStart = now;
        g_frameCounter = 1;
    } else {
        g_frameCounter++;
    }
}

bool Run_FrameChangeRoom()
{
    // Checked first, so a stored request wins over any pending room change, and no room is ended
    // or started.
    if (Run_PlayerRunRequest != nullptr) {
        New_Room = -400;
        Run_MainLoop = 0;
        return false;
    }
    return ChangeRoom();
}

void Run_FrameFinish() { Profiler_FinishFrame(); }
