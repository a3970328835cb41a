// Hash throughput: the CRC of short keys (map keys, variable names) and of
// byte ranges, and the MD5 and SHA-1 digests of buffers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/CRC.h"
#include "core/MD5.h"
#include "core/SHA1.h"

// Times checksum and digest functions over fixed input made before the timed loop, so only the
// hashing is measured. The buffer benchmarks take their size from the registered argument and fill
// it here, then report bytes hashed so that runs of different sizes compare as throughput.
static std::vector<uint8_t> MakeBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The cast keeps the low eight bits: index 36 gives 255 and index 37 gives 262, stored as 6.
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

static void BM_CRC_CalcString_ShortKey(benchmark::State& state)
{
    std::string key = "player_score_17";
    for (auto _ : state) benchmark::DoNotOptimize(CRC_CalcString(key.c_str()));
}
BENCHMARK(BM_CRC_CalcString_ShortKey);

static void BM_CRC_Calc(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeBytes(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CRC_Calc(bytes.data(), int64_t(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Sizes are 64 and 65536 bytes; the small one shows the fixed cost per call more strongly.
BENCHMARK(BM_CRC_Calc)->Arg(64)->Arg(64 << 10);

static void BM_MD5(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeBytes(size_t(state.range(0)));
    for (auto _ : state) {
        // A new context each pass puts set-up and finalising inside the measured time, and keeps
        // one digest from continuing the last.
        MD5Context context;
        MD5_Init(&context);
        MD5_Update(&context, bytes.data(), bytes.size());
        MD5_Final(&context);
        benchmark::DoNotOptimize(context.digest[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5)->Arg(64 << 10);

static void BM_SHA1(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeBytes(size_t(state.range(0)));
    for (auto _ : state) {
        SHA1Context context;
        SHA1_Reset(&context);
        SHA1_Input(&context, bytes.data(), bytes.size());
        SHA1_Result(&context);
        benchmark::DoNotOptimize(context.hash[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SHA1)->Arg(64 << 10);

BENCHMARK_MAIN();
