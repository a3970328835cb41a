// The collector at the start of a step: a live graph of plain objects reached
// from the global object (each marked once), and a step's worth of garbage
// made and swept.
#include <benchmark/benchmark.h>

#include <vector>

#include "vm/TNObjectBase.h"
#include "vm/VM_GarbageCollect.h"

static RValue ObjectValue(TNObjectBase* object)
{
    RValue value = {};
    value.kind = KIND_OBJECT;
    value.pObj = object;
    return value;
}

// Objects 1..n-1 each hold the next by id, and every fourth also holds the
// global object, so marking meets objects it has already seen.
static std::vector<TNObjectBase*> MakeLiveGraph(int count)
{
    std::vector<TNObjectBase*> objects;
    for (int i = 0; i < count; i++) objects.push_back(TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false));
    *GetVarRef(GlobalObject, 1) = ObjectValue(objects[0]);
    for (int i = 0; i + 1 < count; i++) {
        *GetVarRef(objects[(size_t)i], 1) = ObjectValue(objects[(size_t)i + 1]);
        if (i % 4 == 0) *GetVarRef(objects[(size_t)i], 2) = ObjectValue(GlobalObject);
    }
    return objects;
}

static void BM_GarbageCollect_LiveGraph(benchmark::State& state)
{
    ScriptObjectModeFlag = true;
    GlobalObject = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    MakeLiveGraph((int)state.range(0));
    for (auto _ : state) VM_GarbageCollect();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    TNObjectBase_Free(GlobalObject);
    GlobalObject = nullptr;
    VM_GarbageCollect();
}
BENCHMARK(BM_GarbageCollect_LiveGraph)->Arg(1000)->Arg(100000);

static void BM_GarbageCollect_SweepAStepOfGarbage(benchmark::State& state)
{
    ScriptObjectModeFlag = true;
    GlobalObject = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    int count = (int)state.range(0);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
        VM_GarbageCollect();
    }
    state.SetItemsProcessed(state.iterations() * count);
    TNObjectBase_Free(GlobalObject);
    GlobalObject = nullptr;
    VM_GarbageCollect();
}
BENCHMARK(BM_GarbageCollect_SweepAStepOfGarbage)->Arg(1000);

BENCHMARK_MAIN();
