// Any bytes as a CSV file read by load_csv from the save area, as a game reads
// one: the grid is either refused (-1) or no larger than the bound on the
// file's own fields, and a refusal of a file with rows names the file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/Platform.h"
#include "core/Support_Various.h"
#include "fuzz/FuzzTarget.h"
#include "host/PlatformPaths.h"
#include "io/Function_JSON.h"

static void Quiet(const char*) {}

// The save area: a temporary folder made once and removed at exit.
static const std::string& SaveArea()
{
    static std::string save;
    if (save.empty()) {
        char pattern[] = "/tmp/lcfuzzcsvXXXXXX";
        save = std::string(mkdtemp(pattern)) + "/";
        Platform_SetSaveDirectory(save.c_str());
        LoadSave_ResetRoots();
        atexit([] { std::filesystem::remove_all(SaveArea()); });
    }
    return save;
}

LC_FUZZ_TARGET(csv_grid)
{
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    g_ShowErrorDialogs = false;
    std::string path = SaveArea() + "grid.csv";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    Error_ResetState();
    RValue argument = {};
    RValue_SetString(&argument, "grid.csv");
    RValue result = {};
    RValue_SetReal(&result, 0);
    F_LoadCSV(&result, nullptr, nullptr, 1, &argument);
    RValue_Release(&argument);
    int handle = (int)result.val;
    // Every field is a row or follows a comma, so the file's bytes bound its fields.
    int64_t bound = Support_CSVGridLimit((int64_t)size);
    if (handle >= 0) {
        CDS_Grid* grid = g_DSGridTable.Get(handle);
        if (grid == nullptr || (int64_t)grid->width * grid->height > bound) abort();
        delete g_DSGridTable.Remove(handle);
    } else {
        const char* message = Error_GetLastMessage();
        if (message != nullptr && strncmp(message, "load_csv - grid.csv: ", 21) != 0) abort();
    }
    Error_ResetState();
    Platform_SetLogSink(sink);
    return 0;
}
