// List and map hot paths: a string-key look-up (one hash, one bucket walk),
// the iteration walk of find_first/find_next, list appends, and the result
// map that every asynchronous event builds and destroys.
#include <benchmark/benchmark.h>

#include <string>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"

// Times look-up, iteration, append and build-and-destroy on the list and map containers. The
// look-up and iteration benchmarks fill their map before timing starts, while the other two create
// and discard their contents within each pass. The value made here belongs to the caller, who must
// release it.
static RValue MakeString(const std::string& text)
{
    RValue value = {};
    RValue_InitString(&value, text.c_str());
    return value;
}

static void BM_CDS_Map_FindStringKey(benchmark::State& state)
{
    CDS_Map map;
    int count = (int)state.range(0);
    for (int i = 0; i < count; i++) map.AddNamed(("key_" + std::to_string(i)).c_str(), i, nullptr);
    // The key sought is in the map: with 100 entries it is key_50, so the timing is of a
    // successful find.
    RValue key = MakeString("key_" + std::to_string(count / 2));
    for (auto _ : state) benchmark::DoNotOptimize(map.Find(&key));
    RValue_Release(&key);
}
BENCHMARK(BM_CDS_Map_FindStringKey)->Arg(100)->Arg(10000);

static void BM_CDS_Map_IterateWithFindNext(benchmark::State& state)
{
    CDS_Map map;
    int count = (int)state.range(0);
    for (int i = 0; i < count; i++) map.AddNamed(("key_" + std::to_string(i)).c_str(), i, nullptr);
    for (auto _ : state) {
        int seen = 0;
        // Each step passes the previous key back to FindNext, so the walk's cost includes finding
        // the place again from that key. A null key ends it.
        for (RValue* key = map.FindFirst(); key != nullptr; key = map.FindNext(key)) seen++;
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_CDS_Map_IterateWithFindNext)->Arg(16)->Arg(256);

static void BM_CDS_List_AddThenClear(benchmark::State& state)
{
    CDS_List list;
    RValue value = {};
    for (auto _ : state) {
        for (int i = 0; i < 1000; i++) {
            // Only the number changes between appends; the value's other fields stay zero from its
            // initialiser.
            value.val = i;
            list.Add(&value);
        }
        list.Clear();
    }
}
BENCHMARK(BM_CDS_List_AddThenClear);

static void BM_DS_MapCreateFromPairs_Destroy(benchmark::State& state)
{
    DSMapPair pairs[] = {{"id", 3, nullptr}, {"status", 0, nullptr}, {"url", 0, "http://127.0.0.1/"},
                         {"http_status", 200, nullptr}};
    // Destroying each map in the pass that made it keeps maps from piling up over the run.
    for (auto _ : state) DS_MapDestroy(DS_MapCreateFromPairs(4, pairs));
}
BENCHMARK(BM_DS_MapCreateFromPairs_Destroy);
BENCHMARK_MAIN();
