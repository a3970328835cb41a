// Values the benchmark programs build their inputs from.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

#include "core/RValue.h"
#include "vm/TNObjectBase.h"

inline RValue MakeReal(double real)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_REAL;
    value.val = real;
    return value;
}

// Runs the registered benchmarks with a global script object in place, as
// code that reads globals needs.
inline int RunWithGlobalObject(int argc, char** argv)
{
    TNObjectBase* global = TNObjectBase_Alloc(16, (int32_t)KIND_UNSET, true);
    GlobalObject = global;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TNObjectBase_Free(global);
    return 0;
}

// The calling thread's processor time: a step's own work, without the time
// other processes of a loaded machine held the processor.
inline double ThreadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}
