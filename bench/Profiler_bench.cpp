// The profiler wraps every built-in and script call while it runs: a scope
// should cost two or three clock reads and a walk over one node's children,
// and a steady-state frame should allocate nothing.
#include <benchmark/benchmark.h>

#include "core/Timing.h"
#include "vm/Profiler.h"

// One frame of a typical step: a few scripts, each calling some built-ins.
static void BM_Profiler_Frame(benchmark::State& state)
{
    Timing_Init();
    CProfiler profiler{};
    profiler.Init(nullptr, 0);
    profiler.SetEnabled(1);
    int calls = (int)state.range(0);
    for (auto _ : state) {
        profiler.StartFrame();
        profiler.BeginFrame();
        for (int script = 0; script < 8; script++) {
            profiler.Push(PROFILE_CODE, script);
            for (int i = 0; i < calls; i++) {
                profiler.Push(PROFILE_BUILTIN, i % 16);
                profiler.Pop();
            }
            profiler.Pop();
        }
        profiler.EndFrame();
        profiler.FinishFrame();
        // The debugger collects the frames now and then; keep the capture small.
        if (profiler.captureUsed > 30000) profiler.captureUsed = 0;
    }
    state.SetItemsProcessed(state.iterations() * 8 * (calls + 1));
    profiler.Free();
}
BENCHMARK(BM_Profiler_Frame)->Arg(4)->Arg(64);

BENCHMARK_MAIN();
