// 1,000 HTTP requests to a loopback server (the tests' server) with 50 in
// flight while the game steps: each step is the asynchronous phase, where
// the HTTP client advances its transfers and the replies become HTTP events
// (subtype 62) on an instance that handles them. Reports requests a second,
// the longest step in wall time and in the thread's processor time (on a
// loaded machine the wall time also holds other processes' turns), and the
// steps over 16 ms (the goal: none caused by HTTP). Steps run back to back,
// unpaced, so the figures are the client's worst case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/TestHttpServer.h"
#include "BenchSupport.h"
#include "core/MemoryManager.h"
#include "io/Function_Http.h"
#include "io/HttpClient.h"
#include "io/LoadSaveFOpen.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/EventDispatch.h"
#include "world/Events.h"

namespace {

const int REQUESTS = 1000;
const int IN_FLIGHT = 50;

int g_done;

// ThreadCpuMs (BenchSupport.h) is a step's own processor time. On this kind
// of virtual machine it still grows with the load (no steal time is
// reported: a fixed 0.44 ms of arithmetic measured up to 4.4 ms at load 24),
// most in steps where the thread was preempted; so the longest step is also
// given among the steps that ran without an involuntary switch.
long InvoluntarySwitches()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

int CountedResult(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap)
{
    g_done++;
    return Http_ResultText(request, userData, asyncMap);
}

// One object handling the HTTP event (a handler without code: the dispatch
// is what is timed) and one instance of it in a room.
CRoom* MakeWorld()
{
    CObject* object = Object_Add(0, "obj_http");
    CObjectEventTable& table = object->eventTables[EVENT_OTHER];
    table.events = (CEvent**)MEMORY_REALLOC(table.events, sizeof(CEvent*) * 63);
    for (int s = table.count; s < 63; s++) table.events[s] = nullptr;
    table.count = 63;
    table.events[62] = new CEvent();
    table.events[62]->name = "";
    Object_BuildEventLists();
    auto* room = new CRoom();
    Current_Room = room;
    room->AddInstance(0, 0, 0);
    return room;
}

void BM_HttpRequests(benchmark::State& state)
{
    std::string served = std::filesystem::temp_directory_path() / "lchttpbench";
    std::filesystem::create_directories(served);
    std::ofstream(served + "/hello.txt") << "hello";
    TestHttpServer server(served);
    if (server.port == 0) {
        state.SkipWithError("no loopback server (python3)");
        return;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/hello.txt";
    CRoom* room = MakeWorld();
    double longest = 0, longestCpu = 0, longestCpuRunning = 0, rate = 0;
    int steps = 0, over = 0, overCpu = 0;
    for (auto _ : state) {
        g_done = 0;
        int started = 0;
        auto begin = std::chrono::steady_clock::now();
        while (g_done < REQUESTS) {
            while (started < REQUESTS && started - g_done < IN_FLIGHT) {
                LoadSave_HttpGet(url.c_str(), -1, CountedResult, nullptr, nullptr);
                started++;
            }
            auto stepBegin = std::chrono::steady_clock::now();
            double cpuBegin = ThreadCpuMs();
            long switchesBegin = InvoluntarySwitches();
            HandleHttpEvents();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepBegin).count();
            double cpu = ThreadCpuMs() - cpuBegin;
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, cpu);
            if (InvoluntarySwitches() == switchesBegin) longestCpuRunning = std::max(longestCpuRunning, cpu);
            over += ms > 16;
            overCpu += cpu > 16;
            steps++;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        rate = REQUESTS / seconds;
    }
    state.counters["requests_per_s"] = rate;
    state.counters["longest_step_ms"] = longest;
    state.counters["longest_step_cpu_ms"] = longestCpu;
    state.counters["longest_unpreempted_step_cpu_ms"] = longestCpuRunning;
    state.counters["steps_over_16ms"] = over;
    state.counters["steps_over_16ms_cpu"] = overCpu;
    state.counters["steps"] = steps;
    room->DeleteActiveInstances();
    delete room;
    Current_Room = nullptr;
    Object_FreeEventLists();
    Object_InitTable();
    HttpClient_Reset();
    std::filesystem::remove_all(served);
}
BENCHMARK(BM_HttpRequests)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunWithGlobalObject(argc, argv); }
