// Argument getters and variable storage on the interpreter's paths: the
// typed getters every built-in calls, and the named-variable map's id access
// once its free list holds nodes (no allocation expected in the loop).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "core/RValue.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"

static void BM_TNGetInt32_Real(benchmark::State& state)
{
    RValue args[] = {MakeReal(12.75)};
    for (auto _ : state) benchmark::DoNotOptimize(TNGetInt32(args, 0));
}
BENCHMARK(BM_TNGetInt32_Real);

static void BM_TNGetReal_String(benchmark::State& state)
{
    RValue args[] = {MakeReal(0)};
    RValue_SetString(&args[0], "  1234.5  ");
    for (auto _ : state) benchmark::DoNotOptimize(TNGetReal(args, 0));
    RValue_Release(&args[0]);
}
BENCHMARK(BM_TNGetReal_String);

static void BM_CVariableList_SetGetById(benchmark::State& state)
{
    CVariableList list;
    RValue value = MakeReal(1);
    RValue out = MakeReal(0);
    for (auto _ : state) {
        for (int id = 100000; id < 100064; id++) list.SetById(id, ARRAY_NO_INDEX, &value);
        for (int id = 100000; id < 100064; id++) benchmark::DoNotOptimize(list.GetById(id, ARRAY_NO_INDEX, &out));
        list.Clear();
    }
}
BENCHMARK(BM_CVariableList_SetGetById);

BENCHMARK_MAIN();
