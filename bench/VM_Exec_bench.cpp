// Interpreter hot paths: instructions per second through the fast and the
// debug loop, a script call and return, and the prepare pass over a large unit.
#include <benchmark/benchmark.h>

#include <string>

#include "gamebuild/Assembler.h"
#include "gamebuild/GameImage.h"
#include "vm/CCode.h"
#include "vm/VM_Exec.h"

// 1,000 push and discard pairs with a branch in the middle of each hundred.
static std::string StraightUnit(int part = 0)
{
    std::string text;
    for (int block = 0; block < 10; block++) {
        // The part number keeps labels distinct when BM_VMBuffer_Prepare joins ten of these units
        // into one text.
        std::string label = "skip" + std::to_string(part) + "_" + std::to_string(block);
        for (int i = 0; i < 50; i++) text += "pushi 1\npopz.i\n";
        // The pushed 0 makes bt fall through, and the label marks the next instruction anyway, so
        // either outcome would continue at the same place.
        text += "pushi 0\nbt " + label + "\n" + label + ":\n";
        for (int i = 0; i < 49; i++) text += "pushi 1\npopz.i\n";
    }
    return text + "exit.i\n";
}

static void RunLoop(benchmark::State& state, bool debugLoop)
{
    gamebuild::GameImage image;
    image.AddAsm("bench", StraightUnit());
    image.Install();
    CCode code(0, 0);
    // The flag is global, so it is cleared again after the timed loop; otherwise later benchmarks
    // would inherit the debug setting.
    VMDebugServerActive = debugLoop;
    for (auto _ : state) VM_Exec(&code, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    VMDebugServerActive = false;
    // A block holds 100 + 2 + 98 instructions, so ten blocks make 2,000; the closing exit.i is not
    // counted.
    state.SetItemsProcessed(state.iterations() * 2000);
    Code_ReleaseBuffers();
    gamebuild::GameImage::Uninstall();
}

static void BM_VM_FastLoop(benchmark::State& state) { RunLoop(state, false); }
BENCHMARK(BM_VM_FastLoop);

static void BM_VM_DebugLoop(benchmark::State& state) { RunLoop(state, true); }
BENCHMARK(BM_VM_DebugLoop);

static CCode* g_callee;

// Pushes a frame for g_callee whatever script id the instruction names, passing on the low 16 bits
// of the word. The handler's fixed signature has no parameter for the callee, hence the global.
static uint8_t* CallCallee(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* frame)
{
    return VM_PushCallFrame(g_callee, (int)(word & 0xFFFF), (RValue*)sp, frame, nullptr, nullptr);
}

static void BM_VM_ScriptCallAndReturn(benchmark::State& state)
{
    gamebuild::GameImage image;
    std::string calls;
    for (int i = 0; i < 100; i++) calls += "call.i 100001 0\npopz.v\n";
    // The order of the two AddAsm calls matters: the CCode objects below refer to the caller as 0
    // and the callee as 1.
    image.AddAsm("caller", calls + "exit.i");
    image.AddAsm("callee", "exit.i");
    image.Install();
    CCode caller(0, 0);
    CCode callee(1, 0);
    g_callee = &callee;
    // The handler is global and CallCallee reaches a local CCode through g_callee, so the saved
    // handler must be back before this function returns.
    VMHandler saved = VM_FastCallScript;
    VM_FastCallScript = CallCallee;
    for (auto _ : state) VM_Exec(&caller, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    VM_FastCallScript = saved;
    state.SetItemsProcessed(state.iterations() * 100);
    Code_ReleaseBuffers();
    gamebuild::GameImage::Uninstall();
}
BENCHMARK(BM_VM_ScriptCallAndReturn);

static void BM_VMBuffer_Prepare(benchmark::State& state)
{
    std::string text;
    for (int part = 0; part < 10; part++) text += StraightUnit(part);
    gamebuild::AsmUnit unit = gamebuild::Assemble(text);
    for (auto _ : state) {
        // A fresh buffer each time makes the pass start from unprepared code; its length is in
        // bytes, four to a word.
        VMBuffer buffer;
        buffer.code = unit.words.data();
        buffer.length = (int32_t)(unit.words.size() * 4);
        benchmark::DoNotOptimize(VMBuffer_Prepare(&buffer));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)unit.words.size());
}
BENCHMARK(BM_VMBuffer_Prepare);

BENCHMARK_MAIN();
