// Data-structure hot paths: the value comparison that every search, sort and
// key match runs, a stack's push and pop, a priority queue's linear scan,
// creating many lists (the handle table's free slots) and destroying a deep
// chain of nested lists.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "core/CDS_List.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Stack.h"
#include "core/DS_Core.h"

static void BM_DS_CompareValues_Reals(benchmark::State& state)
{
    RValue a = MakeReal(1.0);
    RValue b = MakeReal(1.5);
    for (auto _ : state) benchmark::DoNotOptimize(DS_CompareValues(&a, &b, g_DSPrecision));
}
BENCHMARK(BM_DS_CompareValues_Reals);

static void BM_DS_CompareValues_Strings(benchmark::State& state)
{
    RValue a = MakeReal(0);
    RValue b = MakeReal(0);
    RValue_SetString(&a, "enemy_spawn_point");
    RValue_SetString(&b, "enemy_spawn_radius");
    for (auto _ : state) benchmark::DoNotOptimize(DS_CompareValues(&a, &b, g_DSPrecision));
    RValue_Release(&a);
    RValue_Release(&b);
}
BENCHMARK(BM_DS_CompareValues_Strings);

static void BM_CDS_Stack_PushPop(benchmark::State& state)
{
    CDS_Stack stack;
    RValue value = MakeReal(3.0);
    RValue out = MakeReal(0);
    for (auto _ : state) {
        for (int i = 0; i < 64; i++) stack.Push(&value);
        for (int i = 0; i < 64; i++) stack.Pop(&out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_CDS_Stack_PushPop);

static void BM_CDS_Priority_FindMin(benchmark::State& state)
{
    CDS_Priority queue;
    for (int i = 0; i < state.range(0); i++) {
        RValue value = MakeReal(i);
        RValue priority = MakeReal((i * 7919) % 1000);
        queue.Add(&value, &priority);
    }
    for (auto _ : state) benchmark::DoNotOptimize(queue.FindMin());
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CDS_Priority_FindMin)->Arg(1000);

// 200,000 lists created into an empty table, then all freed.
static void BM_DS_CreateManyLists(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 200000; i++) DS_CreateList();
        state.PauseTiming();
        DS_Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DS_CreateManyLists)->Unit(benchmark::kMillisecond)->Iterations(1);

// A chain of 300,000 lists, each holding the next, destroyed from its head.
static void BM_DS_DestroyDeepChain(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        int inner = DS_CreateList();
        for (int i = 0; i < 300000; i++) {
            int outer = DS_CreateList();
            RValue marked = {};
            RValue_SetReal(&marked, inner);
            marked.kind |= KIND_MARK_LIST;
            g_DSListTable.Get(outer)->Add(&marked);
            inner = outer;
        }
        state.ResumeTiming();
        DS_FreeList(inner);
        state.PauseTiming();
        DS_Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DS_DestroyDeepChain)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
