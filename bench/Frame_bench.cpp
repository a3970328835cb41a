// One whole frame of a game (the runner's frame: step, events, room drawing,
// frame end) on the offscreen screen, with Mesa's software rasteriser on the
// calling thread, waited for with glFinish. The game: a 640 x 480 room of N
// instances of four objects whose 32 x 32 sprites share one texture page;
// each instance starts in a random direction at speed 2 and wraps at the
// room's edges (move_wrap in its step event), and is drawn with the default
// draw. The same room with automatic drawing off gives the step alone, so
// the difference is the drawing's share. The room is the window's size, or
// twice it each way seen through a window-sized view at its middle (three
// quarters of the instances outside the view). Arguments: N, draw, room.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Platform.h"
#include "core/Random.h"
#include "gamebuild/GameFile.h"
#include "gpu/GLFunctions.h"
#include "host/Frame.h"
#include "host/Runner_Reset.h"
#include "host/LoaderSteps.h"
#include "host/RunnerStartUp.h"
#include "host/StartUp.h"
#include "load/Runner_Form.h"
#include "room/Room.h"
#include "world/CInstance.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace {

const int ROOM_WIDTH = 640, ROOM_HEIGHT = 480;
const int SPRITE = 32;
const int OBJECTS = 4;

int g_errorLines;

// The console stays quiet; error reports are counted.
void Quiet(const char* text)
{
    if (strstr(text, "ERROR") != nullptr) g_errorLines++;
}

gamebuild::GameFile Game(int count, int scale)
{
    gamebuild::GameFile file;
    file.header.versionWord = 1;
    file.header.windowWidth = ROOM_WIDTH;
    file.header.windowHeight = ROOM_HEIGHT;
    file.header.lastInstanceId = 100000 + (uint32_t)count;
    // One page: four squares, each a flat colour with a one-pixel border.
    const uint32_t colours[OBJECTS] = {0xFF3040E0u, 0xFF40E030u, 0xFFE04030u, 0xFF30E0E0u};
    std::vector<uint32_t> page((size_t)OBJECTS * SPRITE * SPRITE);
    for (int y = 0; y < SPRITE; y++) {
        for (int x = 0; x < OBJECTS * SPRITE; x++) {
            bool edge = x % SPRITE == 0 || x % SPRITE == SPRITE - 1 || y == 0 || y == SPRITE - 1;
            page[(size_t)y * OBJECTS * SPRITE + x] = edge ? 0xFFFFFFFFu : colours[x / SPRITE];
        }
    }
    file.textures.push_back({0, gamebuild::PngImage(OBJECTS * SPRITE, SPRITE, 0, page)});
    int create = file.AddAsm("Object_obj_Create_0",
                             "push.d 2\nconv.d.v\npush.d 360\nconv.d.v\ncall.i random, 1\n"
                             "call.i motion_set, 2\npopz.v\nexit.i");
    int step = file.AddAsm("Object_obj_Step_0",
                           "push.d 0\nconv.d.v\npush.d 1\nconv.d.v\npush.d 1\nconv.d.v\n"
                           "call.i move_wrap, 3\npopz.v\nexit.i");
    for (int i = 0; i < OBJECTS; i++) {
        gamebuild::FilePageEntry entry;
        entry.x = (int16_t)(i * SPRITE);
        entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = SPRITE;
        file.pageEntries.push_back(entry);
        gamebuild::FileSprite sprite;
        sprite.name = "spr_" + std::to_string(i);
        sprite.width = sprite.height = SPRITE;
        sprite.bboxRight = sprite.bboxBottom = SPRITE - 1;
        sprite.xOrigin = sprite.yOrigin = SPRITE / 2;
        sprite.frames = {i};
        file.sprites.push_back(sprite);
        gamebuild::FileObject object;
        object.name = "obj_" + std::to_string(i);
        object.spriteWord = (uint32_t)i;
        object.events = {{0, 0, create}, {3, 0, step}};
        file.objects.push_back(object);
    }
    gamebuild::FileRoom room;
    room.name = "rm_main";
    room.width = ROOM_WIDTH * scale;
    room.height = ROOM_HEIGHT * scale;
    if (scale > 1) {
        int x = (room.width - ROOM_WIDTH) / 2, y = (room.height - ROOM_HEIGHT) / 2;
        room.views = {{true, x, y, ROOM_WIDTH, ROOM_HEIGHT, 0, 0, ROOM_WIDTH, ROOM_HEIGHT}};
        room.flags |= 1;  // views enabled
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, room.width - 1), y(0, room.height - 1);
    for (int i = 0; i < count; i++) {
        gamebuild::FileRoomInstance instance;
        instance.x = x(random);
        instance.y = y(random);
        instance.object = i % OBJECTS;
        instance.id = 100001 + i;
        room.instances.push_back(instance);
    }
    file.rooms = {room};
    file.header.roomOrder = {0};
    return file;
}

// Loads the game from a temporary folder and starts it; false on failure.
bool StartGame(int count, int scale)
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/lcframebenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        folder = pattern;
        setenv("LOOMCRAFT_SAVE_DIR", (folder + "/save").c_str(), 1);
        setenv("LP_NUM_THREADS", "0", 1);
        Platform_SetLogSink(Quiet);
    }
    std::string path = folder + "/game" + std::to_string(count) + "x" + std::to_string(scale) + ".ios";
    gamebuild::GameFile file = Game(count, scale);
    std::string error;
    std::vector<uint8_t> bytes = file.Build(&error);
    if (bytes.empty() || !gamebuild::WriteFile(path, bytes)) return false;
    Runner_ResetAll();
    StartUp_InstallHooks();
    LoaderSteps_Install();
    static bool registered = false;
    if (registered) FormHooks.registerBuiltins = nullptr;  // the registry is process-wide
    registered = true;
    BuiltinVariables_Init();
    Runner_SetGameFile(path.c_str());
    Random_Seed(1);
    if (RunnerStartUp_LoadGame() != 0) return false;
    Run_Start();
    return Run_MainLoop != 0 && Current_Room != nullptr && Current_Room->activeCount == count;
}

// One frame, finished; its own function so that a profiler can collect it
// alone (valgrind --tool=callgrind --toggle-collect='*TimedFrame*').
__attribute__((noinline)) void TimedFrame()
{
    TickRunner();
    GL.Finish();
}

void BM_GameFrame(benchmark::State& state)
{
    int count = (int)state.range(0);
    bool draw = state.range(1) != 0;
    if (!StartGame(count, (int)state.range(2))) {
        state.SkipWithError("the game did not start");
        return;
    }
    Run_AutomaticDrawing = draw ? 1 : 0;
    // The driver compiles its code for a state combination on first use.
    for (int i = 0; i < 3; i++) TickRunner();
    GL.Finish();
    float startX = Current_Room->activeHead->x, startY = Current_Room->activeHead->y;
    for (auto _ : state) {
        TimedFrame();
        if (!Run_MainLoop) {
            state.SkipWithError("the game stopped");
            break;
        }
    }
    if (g_errorLines > 0) state.SkipWithError("the game reported errors");
    if (Current_Room->activeHead->x == startX && Current_Room->activeHead->y == startY) {
        state.SkipWithError("the instances did not move");
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    Runner_ResetAll();
}

}  // namespace

BENCHMARK(BM_GameFrame)
    ->ArgNames({"n", "draw", "room"})
    ->ArgsProduct({{2000}, {1, 0}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
