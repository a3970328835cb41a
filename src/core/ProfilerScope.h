// The profiler's timing scope for runner routines, which every subsystem may
// open around its work; the frame profiler (vm/Profiler.h) does the push and
// pop, installed at start-up. Game thread only.
#pragma once

// Runner routines (kind 6), by id.
enum ProfilerRoutine : int {
    PROFILE_HandleCollision = 0,
    PROFILE_Collision_Instance,
    PROFILE_Compute_BoundingBox,
    PROFILE_PreciseCollision,
    PROFILE_HandleStep,
    PROFILE_HandleInstanceMovement,
    PROFILE_PhysicsWorldUpdate,
    PROFILE_UpdateActiveLists,
    PROFILE_HandleAlarm,
    PROFILE_HandleMouse,
    PROFILE_HandleOther,
    PROFILE_ParticleSystem_UpdateAll,
    PROFILE_DrawRoom,
    PROFILE_DrawTheRoom,
    PROFILE_GraphicsFlush,
    PROFILE_SpriteDraw,
    PROFILE_SpriteDrawSimple,
    PROFILE_SoundTick,
    PROFILE_ProcessMessages,
    PROFILE_Mainloop_Process,
    PROFILE_RoomSpeedSync,
    PROFILE_DoAStep,
    PROFILE_RoundTrip,
    PROFILE_ProfileCode,
    PROFILE_TickDebugger,
    PROFILE_Start_Frame,
    PROFILE_End_Frame,
    PROFILE_ROUTINE_COUNT
};

// True only while a measured frame runs; every instrumented point tests it.
extern bool g_ProfilingActive;

// The profiler's push and pop of a routine's scope, installed at start-up.
struct ProfilerScopeHookTable {
    void (*pushRoutine)(int routine);
    void (*popRoutine)();
};
extern ProfilerScopeHookTable ProfilerScopeHooks;

// Opens and closes a runner routine's scope (kind 6) in the profiler; nothing
// until it is installed.
void Profiler_PushRoutine(int routine);
void Profiler_PopRoutine();

// Times a runner routine (kind 6) from construction to the end of the scope
// when the profiler runs at construction.
struct ProfilerRoutineScope {
    bool pushed;
    explicit ProfilerRoutineScope(int routine) : pushed(g_ProfilingActive)
    {
        if (pushed) Profiler_PushRoutine(routine);
    }
    ~ProfilerRoutineScope()
    {
        if (pushed) Profiler_PopRoutine();
    }
    ProfilerRoutineScope(const ProfilerRoutineScope&) = delete;
    ProfilerRoutineScope& operator=(const ProfilerRoutineScope&) = delete;
};
