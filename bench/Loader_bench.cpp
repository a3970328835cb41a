// Loader benchmark: a 64 MB game file from the writer (thousands of code
// units with their variable and function chains, strings, page entries, big
// texture images and many skipped chunks) loaded by the runner's passes,
// against reading the same bytes from disk in the same run. ./benchmark
// prints the two side by side (case BM_Load64MB, twin BM_Load64MB_DiskRead).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/LoadSave.h"
#include "core/Platform.h"
#include "gamebuild/GameFile.h"
#include "gpu/Graphics_Texture.h"
#include "host/PlatformPaths.h"
#include "host/BuiltinFamilies.h"
#include "host/StartUp.h"
#include "load/Runner_Form.h"
#include "vm/Code_Variable.h"

namespace {

const size_t kFileBytes = 64u << 20;

void Quiet(const char*) {}

std::string g_folder;  // the temporary bundle, removed at the end

// The game file, written once per process into a temporary bundle.
const std::string& GameFilePath()
{
    static std::string path;
    if (!path.empty()) return path;
    char pattern[] = "/tmp/lcloadbenchXXXXXX";
    std::string folder = mkdtemp(pattern);
    g_folder = folder;
    gamebuild::GameFile file;
    for (int i = 0; i < 4000; i++) {
        std::string n = std::to_string(i);
        file.AddAsm("Script_s" + n,
                    "push.s \"text " + n + "\"\npopz.v\npush.v self.$v" + std::to_string(i % 500) +
                        "\npush.d 2\nconv.d.v\ncall.i sqrt, 1\nadd.v.v\npop.v.v global.$g" + std::to_string(i % 300) +
                        "\nexit.i");
        file.AddScript("s" + n, i);
        gamebuild::FilePageEntry entry;
        entry.texture = (int16_t)(i % 16);
        file.pageEntries.push_back(entry);
    }
    size_t sofar = file.Build().size();
    // Many chunks the loader passes over, then the texture pages.
    file.order.insert(file.order.begin() + 1, "DAFL");
    for (int i = 0; i < 2000; i++) {
        file.order.insert(file.order.end() - 1, "PSPS");
    }
    file.rawChunks["PSPS"] = std::vector<uint8_t>(1024, 7);
    sofar += 2000 * 1032 + 8;
    size_t imageBytes = (kFileBytes - sofar - 16 * 32) / 16;
    const std::vector<uint8_t> page = gamebuild::PngImage(2048, 2048);
    for (int i = 0; i < 16; i++) {
        std::vector<uint8_t> image = page;
        image.resize(imageBytes, (uint8_t)i);
        file.textures.push_back({0, image});
    }
    std::vector<uint8_t> bytes = file.Build();
    path = folder + "/game.ios";
    gamebuild::WriteFile(path, bytes);
    Platform_SetBundleDirectory(folder.c_str());
    LoadSave_ResetRoots();
    return path;
}

void RegisterOnce()
{
    static bool done;
    if (!done) InitLCLFunctions();
    done = true;
}

void BM_Load64MB(benchmark::State& state)
{
    const std::string& path = GameFilePath();
    PlatformLogSink previous = Platform_SetLogSink(Quiet);
    FormHooks.registerBuiltins = RegisterOnce;
    for (auto _ : state) {
        Runner_SetGameFile(path.c_str());
        if (Runner_ResolveGameFile() != 0 || RunnerLoadGame() != 0) state.SkipWithError("the game file does not read");
        uint32_t length;
        const uint8_t* image = Runner_GameImage(&length);
        PreScanGameData(image, length);
        if (!LoadGameData()) state.SkipWithError("the game file does not load");
        state.PauseTiming();
        Runner_FreeGame();
        Code_Variable_Free();
        GR_Texture_FreeAll();
        state.ResumeTiming();
    }
    Platform_SetLogSink(previous);
}

void BM_Load64MB_DiskRead(benchmark::State& state)
{
    const std::string& path = GameFilePath();
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        fseek(file, 0, SEEK_END);
        long size = ftell(file);
        rewind(file);
        uint8_t* block = (uint8_t*)malloc((size_t)size);
        size_t got = fread(block, 1, (size_t)size, file);
        fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(block);
        state.PauseTiming();
        free(block);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_Load64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load64MB_DiskRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    StartUp_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder);
    return 0;
}
