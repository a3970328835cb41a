// file_find_first over a save area of 100,000 files: one glob, and each name
// checked against the names already listed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/LoadSave.h"
#include "core/RValue.h"
#include "host/PlatformPaths.h"
#include "host/StartUp.h"
#include "io/Function_FileSystem.h"

static void BM_FileFindFirst_100000Files(benchmark::State& state)
{
    StartUp_InstallHooks();
    char pattern[] = "/tmp/lcbenchfindXXXXXX";
    char real[PATH_MAX];
    // mkdtemp fills in the X's inside pattern itself, so that must be a writable array; realpath
    // then resolves any symbolic links in the path.
    std::string base = realpath(mkdtemp(pattern), real);
    std::string save = base + "/save/", bundle = base + "/bundle/";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(bundle);
    for (int i = 0; i < 100000; i++) {
        char name[32];
        snprintf(name, sizeof name, "file%06d.dat", i);
        // Each file is left empty and its descriptor closed at once, so 100,000 creations cannot
        // run into the open-file limit.
        close(open((save + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    Platform_SetBundleDirectory(bundle.c_str());
    Platform_SetSaveDirectory(save.c_str());
    Runner_ClearGameDirectory();
    LoadSave_ResetRoots();
    for (auto _ : state) {
        RValue mask = {};
        RValue_SetString(&mask, "*.dat");
        RValue result = {};
        F_FileFindFirst(&result, nullptr, nullptr, 1, &mask);
        benchmark::DoNotOptimize(result.pRefString);
        RValue_Release(&result);
        RValue_Release(&mask);
        // Read while the search is still open, before the close below ends it; the releases and
        // the close are timed too.
        state.counters["found"] = FileFind.count;
        F_FileFindClose(&result, nullptr, nullptr, 0, nullptr);
    }
    // Both directories are unset before the tree is removed and before the strings behind the
    // pointers go out of scope.
    Platform_SetBundleDirectory(nullptr);
    Platform_SetSaveDirectory(nullptr);
    Runner_ClearGameDirectory();
    LoadSave_ResetRoots();
    std::filesystem::remove_all(base);
}
// A fixed single iteration keeps the library from calling the function again to calibrate, which
// would recreate all the files.
BENCHMARK(BM_FileFindFirst_100000Files)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
