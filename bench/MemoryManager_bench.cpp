// Small-block traffic through the memory manager against the system allocator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/MemoryManager.h"

// Runs the same allocation patterns through MemoryManager and through malloc, so each manager
// figure has a twin with equal arguments. One pair frees each block at once, the other holds a
// whole batch live before freeing it. A change to sizes, order or arguments on one side must be
// made on the other too.
static void BM_ManagerAllocFree(benchmark::State& state)
{
    size_t size = (size_t)state.range(0);
    for (auto _ : state) {
        void* block = MemoryManager_Alloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(block);
        MemoryManager_Free(block);
    }
}
BENCHMARK(BM_ManagerAllocFree)->Arg(8)->Arg(24)->Arg(64)->Arg(128)->Arg(1024);

static void BM_MallocFree(benchmark::State& state)
{
    size_t size = (size_t)state.range(0);
    for (auto _ : state) {
        void* block = malloc(size);
        // Making the pointer observable stops the compiler from removing the malloc and free pair
        // altogether.
        benchmark::DoNotOptimize(block);
        free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(8)->Arg(24)->Arg(64)->Arg(128)->Arg(1024);

// Many live blocks of mixed small sizes, freed in another order than made:
// frees then have to find their page among many.
static void BM_ManagerBatch(benchmark::State& state)
{
    const int count = (int)state.range(0);
    std::vector<void*> blocks((size_t)count);
    for (auto _ : state) {
        // Sizes run from 8 to 128 bytes: block 1 gets 21, block 9 gets 125, and block 10 wraps
        // round to 17.
        for (int i = 0; i < count; i++) blocks[(size_t)i] = MemoryManager_Alloc(8 + (size_t)(i * 13) % 121, __FILE__, __LINE__, false);
        // Freeing the even blocks first leaves every other one live, then the odd pass frees the
        // rest, so each block is freed once.
        for (int i = 0; i < count; i += 2) MemoryManager_Free(blocks[(size_t)i]);
        for (int i = 1; i < count; i += 2) MemoryManager_Free(blocks[(size_t)i]);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManagerBatch)->Arg(1000)->Arg(100000);

static void BM_MallocBatch(benchmark::State& state)
{
    const int count = (int)state.range(0);
    std::vector<void*> blocks((size_t)count);
    for (auto _ : state) {
        for (int i = 0; i < count; i++) blocks[(size_t)i] = malloc(8 + (size_t)(i * 13) % 121);
        for (int i = 0; i < count; i += 2) free(blocks[(size_t)i]);
        for (int i = 1; i < count; i += 2) free(blocks[(size_t)i]);
    }
    // An item is one block, so its time covers both the allocation and the free.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MallocBatch)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
