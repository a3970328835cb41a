// The profiler's timing scope: see the header.
#include "core/ProfilerScope.h"

bool g_ProfilingActive;
ProfilerScopeHookTable ProfilerScopeHooks;

void Profiler_PushRoutine(int routine)
{
    if (ProfilerScopeHooks.pushRoutine) ProfilerScopeHooks.pushRoutine(routine);
}

void Profiler_PopRoutine()
{
    if (ProfilerScopeHooks.popRoutine) ProfilerScopeHooks.popRoutine();
}
