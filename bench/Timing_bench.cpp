// Reading the clock is on every frame, input event and network resend: it
// should cost one clock read, nothing more.
#include <benchmark/benchmark.h>

#include "core/Timing.h"

static void BM_Timing_GetTime(benchmark::State& state)
{
    Timing_Init();
    for (auto _ : state) benchmark::DoNotOptimize(Timing_GetTime());
}
BENCHMARK(BM_Timing_GetTime);

BENCHMARK_MAIN();
