// Start benchmark: the wall time from starting `./run GAME -headless` on an
// up-to-date build to the end of the first room's creation code, where
// -headless ends the process (the room has started; its first frame is next).
// Its twin is the runner binary started directly, which shows what ./run
// itself adds. ./benchmark prints both.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamebuild/GameFile.h"

extern char** environ;

namespace {

std::string g_folder;  // the temporary game and save folder, removed at the end

const std::string& GamePath()
{
    static std::string path;
    if (!path.empty()) return path;
    char pattern[] = "/tmp/lcstartbenchXXXXXX";
    g_folder = mkdtemp(pattern);
    gamebuild::GameFile file;
    int code = file.AddAsm("RoomCC_rm_main_Create", "push.s \"started\"\nconv.s.v\n"
                                                        "call.i show_debug_message, 1\npopz.v\nexit.i");
    gamebuild::FileRoom room;
    room.name = "rm_main";
    room.code = code;
    file.rooms = {room};
    file.header.roomOrder = {0};
    path = g_folder + "/game.ios";
    gamebuild::WriteFile(path, file.Build());
    setenv("LOOMCRAFT_SAVE_DIR", (g_folder + "/save").c_str(), 1);
    return path;
}

// Runs the program on the game with -headless, its output dropped; the exit
// status, or -1 when it could not be started.
int RunHeadless(const char* program)
{
    std::vector<char*> argv = {(char*)program, (char*)GamePath().c_str(), (char*)"-headless", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int failed = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TimeStarts(benchmark::State& state, const char* program)
{
    // The first start may bring the build's stamp up to date.
    if (RunHeadless(program) != 0) {
        state.SkipWithError("the start failed");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = RunHeadless(program);
        auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("the start failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_StartRun(benchmark::State& state) { TimeStarts(state, LC_SOURCE_DIR "/run"); }
void BM_StartRun_Binary(benchmark::State& state) { TimeStarts(state, LC_RUNNER_PATH); }

BENCHMARK(BM_StartRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StartRun_Binary)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder);
    return 0;
}
