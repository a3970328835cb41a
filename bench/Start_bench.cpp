// Start benchmark: the wall time from starting `./run GAME -headless` on an
// up-to-date build to the end of the first room's creation code, where
// -headless ends the process (the room has started; its first frame is next).
// Its twin is the runner binary started directly, which shows what ./run
// itself adds. ./benchmark prints both.
// With a display (./benchmark runs it under xvfb-run) also the first frame in
// a window: the runner on a game whose one instance draws a rectangle and
// ends the game in its first draw event, from exec to exit, beside its twin,
// a bare SDL2 + GLES2 program that opens the same window, clears, swaps and
// exits (bench/StartTwin_SDL2.cpp).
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

const std::string& Folder()
{
    if (g_folder.empty()) {
        char pattern[] = "/tmp/lcstartbenchXXXXXX";
        g_folder = mkdtemp(pattern);
        setenv("LOOMCRAFT_SAVE_DIR", (g_folder + "/save").c_str(), 1);
    }
    return g_folder;
}

const std::string& GamePath()
{
    static std::string path;
    if (!path.empty()) return path;
    Folder();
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
    return path;
}

// A game whose one instance draws a rectangle and ends the game in its first
// draw event: the process ends after its first frame.
const std::string& FirstFrameGamePath()
{
    static std::string path;
    if (!path.empty()) return path;
    Folder();
    gamebuild::GameFile file;
    int draw = file.AddAsm("Object_obj_frame_Draw_0", "push.d 0\nconv.d.v\npush.d 100\nconv.d.v\npush.d 100\nconv.d.v\n"
                                                        "push.d 10\nconv.d.v\npush.d 10\nconv.d.v\n"
                                                        "call.i draw_rectangle, 5\npopz.v\n"
                                                        "call.i game_end, 0\npopz.v\nexit.i");
    gamebuild::FileObject object;
    object.name = "obj_frame";
    object.events = {{8, 0, draw}};
    file.objects = {object};
    gamebuild::FileRoom room;
    room.name = "rm_main";
    room.instances = {{0, 0, 0, 100001}};
    file.rooms = {room};
    file.header.roomOrder = {0};
    file.header.lastInstanceId = 100001;
    path = g_folder + "/frame.ios";
    gamebuild::WriteFile(path, file.Build());
    return path;
}

// Runs the program with the arguments, its output dropped; the exit status,
// or -1 when it could not be started.
int RunProgram(const char* program, std::vector<const char*> arguments)
{
    std::vector<char*> argv = {(char*)program};
    for (const char* argument : arguments) argv.push_back((char*)argument);
    argv.push_back(nullptr);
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

void TimeStarts(benchmark::State& state, const char* program, const std::vector<const char*>& arguments)
{
    // The first start may bring the build's stamp up to date.
    if (RunProgram(program, arguments) != 0) {
        state.SkipWithError("the start failed");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = RunProgram(program, arguments);
        auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("the start failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_StartRun(benchmark::State& state) { TimeStarts(state, LC_SOURCE_DIR "/run", {GamePath().c_str(), "-headless"}); }
void BM_StartRun_Binary(benchmark::State& state)
{
    TimeStarts(state, LC_RUNNER_PATH, {GamePath().c_str(), "-headless"});
}

bool HasDisplay(benchmark::State& state)
{
    const char* display = getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return true;
    state.SkipWithError("no display (run under xvfb-run)");
    return false;
}

void BM_StartWindow(benchmark::State& state)
{
    if (HasDisplay(state)) TimeStarts(state, LC_RUNNER_PATH, {FirstFrameGamePath().c_str()});
}

BENCHMARK(BM_StartRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StartRun_Binary)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StartWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

#ifdef LC_TWIN_PATH
void BM_StartWindow_Twin(benchmark::State& state)
{
    if (HasDisplay(state)) TimeStarts(state, LC_TWIN_PATH, {});
}
BENCHMARK(BM_StartWindow_Twin)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
#endif

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder);
    return 0;
}
