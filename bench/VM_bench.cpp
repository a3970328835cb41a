// Interpreter benchmarks: hand-assembled programs run end to end through
// Code_Execute. Each case has a Lua 5.4 twin in bench/lua/ that ./benchmark
// times in the same run; keep the two doing the same work.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "gamebuild/GameImage.h"
#include "room/Room.h"
#include "vm/BuiltinVariable.h"
#include "vm/CCode.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"

namespace {

bool GetArgument0(CInstance*, int, RValue* out)
{
    // The local is only a bitwise image of the first argument and is not released; out gets its
    // value through RValue_Copy. Using memcpy avoids any assumption about how VMArgs is aligned.
    RValue argument;
    memcpy(&argument, VMArgs, sizeof argument);
    RValue_Copy(out, &argument);
    return true;
}

// counting loop: s += i * 0.5 for i below 10^7 (i real, s real)
const char* kCountingLoop =
    "push.i 0\nconv.i.v\npop.v.v local.0\n"
    "push.d 0\nconv.d.v\npop.v.v local.1\n"
    "loop:\npushloc 0\npush.i 10000000\nset.i.v lt\nbf done\n"
    "pushloc 1\npushloc 0\npush.d 0.5\nmul.d.v\nadd.v.v\npop.v.v local.1\n"
    "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\n"
    "b loop\ndone:\npushloc 1\nret.v";

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), script 0
const char* kFib =
    "pushbltn @0\npush.i 2\nset.i.v lt\nbf recurse\npushbltn @0\nret.v\nrecurse:\n"
    "pushbltn @0\npush.i 1\nsub.i.v\ncall.i 100000 1\n"
    "pushbltn @0\npush.i 2\nsub.i.v\ncall.i 100000 1\nadd.v.v\nret.v";
// fib(27) is 196,418 and takes 635,621 calls, counting this first one, so the case mostly measures
// script calls and returns.
const char* kFibMain = "push.d 27\nconv.d.v\ncall.i 100000 1\nret.v";

// s = s + "ab" 20000 times
const char* kConcat =
    "push.s \"\"\nconv.s.v\npop.v.v local.1\n"
    "push.i 0\nconv.i.v\npop.v.v local.0\n"
    "loop:\npushloc 0\npush.i 20000\nset.i.v lt\nbf done\n"
    "pushloc 1\npush.s \"ab\"\nconv.s.v\nadd.v.v\npop.v.v local.1\n"
    "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\n"
    "b loop\ndone:\npushloc 1\nret.v";

// a[i] = i for 10^6 elements, then the sum of a[i]
const char* kArray =
    "push.i 0\nconv.i.v\npop.v.v local.0\n"
    "fill:\npushloc 0\npush.i 1000000\nset.i.v lt\nbf summed\n"
    "pushloc 0\npushloc 0\nconv.v.i\npop.v.v local.1[]\n"
    "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\n"
    "b fill\nsummed:\n"
    "push.d 0\nconv.d.v\npop.v.v local.2\n"
    "push.i 0\nconv.i.v\npop.v.v local.0\n"
    "sum:\npushloc 0\npush.i 1000000\nset.i.v lt\nbf done\n"
    "pushloc 2\npushloc 0\nconv.v.i\npush.v local.1[]\nadd.v.v\npop.v.v local.2\n"
    "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\n"
    "b sum\ndone:\npushloc 2\nret.v";

// self.x = self.x + 1, 10^6 times
const char* kInstanceVariable =
    "push.d 0\nconv.d.v\npop.v.v self.0\n"
    "push.i 0\nconv.i.v\npop.v.v local.0\n"
    "loop:\npushloc 0\npush.i 1000000\nset.i.v lt\nbf done\n"
    "push.v self.0\npush.i 1\nadd.i.v\npop.v.v self.0\n"
    "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\n"
    "b loop\ndone:\npush.v self.0\nret.v";

// with (object 1) x = x + 1 over 1,000 instances, 1,000 times
const char* kWith =
    "pushi 1\npushenv clear\nzero:\npush.d 0\nconv.d.v\npop.v.v self.0\nclear:\npopenv zero\n"
    "push.i 0\nconv.i.v\npop.v.v local.0\n"
    "loop:\npushloc 0\npush.i 1000\nset.i.v lt\nbf done\n"
    "pushi 1\npushenv end\nbody:\npush.v self.0\npush.i 1\nadd.i.v\npop.v.v self.0\nend:\npopenv body\n"
    "pushloc 0\npush.i 1\nadd.i.v\npop.v.v local.0\n"
    "b loop\ndone:\npush.i 0\nconv.i.v\nret.v";

// a step event: self.x = 1
const char* kStepEvent = "push.i 1\nconv.i.v\npop.v.v self.0\nexit.i";

// Installs one assembled program in the interpreter's global state for as long as the object
// lives. Since the constructor and destructor both clear or replace that state, two of these must
// not be alive at once.
struct Program {
    gamebuild::GameImage image;
    // Owned here and numbered like image.codes, so an index returned by AddAsm also selects the
    // matching entry.
    std::vector<CCode*> codes;
    int main = -1;

    Program(const char* text, const char* script = nullptr)
    {
        // Clearing first leaves argument0 as the only variable registered here; kFib reads its
        // argument through it as @0.
        BuiltinVariable_Clear();
        BuiltinVariable_Register("argument0", GetArgument0, nullptr);
        // The script goes in ahead of main, so main is code 1 when there is a script and code 0
        // otherwise. That is why its index is kept rather than assumed.
        if (script) image.AddScript("script", image.AddAsm("script", script, 4));
        std::string error;
        main = image.AddAsm("main", text, 4, 0, &error);
        if (main < 0) fprintf(stderr, "does not assemble: %s\n", error.c_str());
        image.Install();
        const std::vector<uint32_t>& chunk = image.ScriptChunk();
        // The chunk is stored as 32-bit words while the size is passed in bytes, hence the factor
        // of 4.
        Script_Load((const uint8_t*)chunk.data(), chunk.size() * 4);
        Script_Prepare();
        for (size_t i = 0; i < image.codes.size(); i++) codes.push_back(new CCode((int)i, 0));
    }
    // Takes the global state down before the image goes: members are destroyed only after this
    // body has run, so image is still whole when Uninstall is called.
    ~Program()
    {
        Script_Free();
        for (CCode* code : codes) delete code;
        Code_ReleaseBuffers();
        gamebuild::GameImage::Uninstall();
        BuiltinVariable_Clear();
    }
    // Runs main once with self as both instances; self may stay null for programs that use only
    // locals. A real result is returned as it is and any other kind as 0, so BM_StringConcat
    // yields 0 even though its program returns a string of 40,000 characters.
    double Run(CInstance* self = nullptr)
    {
        RValue result = {};
        result.kind = KIND_UNDEFINED;
        Code_Execute(self, self, codes[(size_t)main], &result, 0);
        double value = RValue_Kind(&result) == KIND_REAL ? result.val : 0;
        // The value has been read by now; releasing the result on every run keeps the strings of
        // BM_StringConcat from piling up over the iterations.
        RValue_Release(&result);
        return value;
    }
};

void RunCase(benchmark::State& state, const char* text, const char* script = nullptr, CInstance* self = nullptr)
{
    // Built outside the loop, so assembling, loading and installing are not timed.
    Program program(text, script);
    for (auto _ : state) benchmark::DoNotOptimize(program.Run(self));
}

// The sum comes to 24,999,997,500,000; every partial sum is a multiple of 0.5 small enough for a
// double to hold exactly.
void BM_CountingLoop(benchmark::State& state) { RunCase(state, kCountingLoop); }
void BM_Fib27(benchmark::State& state) { RunCase(state, kFibMain, kFib); }
void BM_StringConcat(benchmark::State& state) { RunCase(state, kConcat); }
// Each run makes two passes of 1,000,000 elements, one filling and one reading, and returns
// 499,999,500,000.
void BM_ArrayFillSum(benchmark::State& state) { RunCase(state, kArray); }

void BM_InstanceVariable(benchmark::State& state)
{
    Object_Add(0, "obj");
    auto* self = new CInstance(0, 0, 100000, 0, true);
    // RunCase has already torn its program down when it returns, so the instance outlives all code
    // that ran on it. The object table is reset only after the instance is deleted.
    RunCase(state, kInstanceVariable, nullptr, self);
    delete self;
    Object_InitTable();
}

void BM_WithInstances(benchmark::State& state)
{
    Object_Add(1, "obj");
    std::vector<CInstance*> instances;
    for (int i = 0; i < 1000; i++) instances.push_back(new CInstance(0, 0, 100001 + i, 1, true));
    // self belongs to object 0, so the with loops over object 1 do not visit it. Each run first
    // zeroes x in the 1,000 instances and then adds 1 to each 1,000 times, a million increments
    // that start from the same state on every iteration.
    auto* self = new CInstance(0, 0, 100000, 0, false);
    RunCase(state, kWith, nullptr, self);
    delete self;
    for (CInstance* instance : instances) delete instance;
    Object_InitTable();
}

// The step events of a room of 2,000 instances: what each event call costs
// around a short body (no twin).
void BM_StepEvents2000(benchmark::State& state)
{
    // This program is never started through Run; it only supplies the code that the step event
    // below points to.
    Program program(kStepEvent);
    CObject* object = Object_Add(0, "obj");
    CObjectEventTable& table = object->eventTables[EVENT_STEP];
    table.events = (CEvent**)MEMORY_REALLOC(table.events, sizeof(CEvent*));
    table.count = 1;
    table.events[0] = new CEvent();
    // Borrowed: program still owns this code and deletes it in its destructor.
    table.events[0]->code = program.codes[(size_t)program.main];
    table.events[0]->name = "";
    // The event table has to be filled before the lists are built from it.
    Object_BuildEventLists();
    CRoom room;
    Current_Room = &room;
    // The instances stand 50 to a row, 16 apart, in 40 rows; the last one, i = 1999, is at (784,
    // 624).
    for (int i = 0; i < 2000; i++) room.AddInstance(0, (float)(i % 50) * 16, (float)(i / 50) * 16);
    for (auto _ : state) PerformEventAllInstances(EVENT_STEP, 0);
    room.DeleteActiveInstances();
    // room is a local, so the global pointer to it is cleared before it goes out of scope.
    Current_Room = nullptr;
    // The event lets go of the borrowed code before the tables are torn down, leaving program as
    // its only owner.
    table.events[0]->code = nullptr;
    Object_FreeEventLists();
    Object_InitTable();
    // Both change lists are globals that the end of room's scope does not touch, so they are freed
    // by hand.
    InstanceChangeList_Free(&ObjectChangeList);
    InstanceChangeList_Free(&DepthChangeList);
}

}  // namespace

BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConcat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstanceVariable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WithInstances)->Unit(benchmark::kMillisecond);
// One iteration covers 2,000 events: a reported 200 microseconds would mean 0.1 microseconds an
// event.
BENCHMARK(BM_StepEvents2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunWithGlobalObject(argc, argv); }
