// The movement phase of the step.
#include "world/HandleInstanceMovement.h"

#include "room/Room.h"
#include "vm/Profiler.h"
#include "world/CInstance.h"
#include "world/EventDispatch.h"
#include "world/Events.h"

// Moves the current room on by one step, either through the physics hook, which ends the phase
// when it reports success, or by walking the active list so that each instance is moved by its own
// friction, gravity, path and speed. The public wrapper brackets this walk for the profiler and
// passes the result on.
static int MoveInstances(bool anyPath)
{
    if (Current_Room == nullptr) return 0;
    if (InstancePhysics.stepWorld && InstancePhysics.stepWorld(Current_Room, anyPath)) return 1;
    int64_t stamp = Event_StampCounter++;
    CInstance* next;
    for (CInstance* instance = Current_Room->activeHead; instance; instance = next) {
        // Taken first, because the event below may change this instance's links.
        next = instance->next;
        instance->ApplyFrictionGravity();
        // An instance stamped later than this walk still moves, but gets no path event.
        if (instance->AdvancePath() && instance->creationStamp <= stamp) {
            PerformInstanceEvent(instance, instance, EVENT_OTHER, 8);
        }
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
    }
    return 0;
}

int HandleInstanceMovement(bool anyPath)
{
    if (g_ProfilingActive) Profiler_PushRoutine(PROFILE_HandleInstanceMovement);
    int stepped = MoveInstances(anyPath);
    if (g_ProfilingActive) Profiler_PopRoutine();
    return stepped;
}
