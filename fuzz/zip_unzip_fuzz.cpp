// Any bytes as a zip archive unpacked into a folder inside a temporary
// folder: whatever the archive holds, nothing may appear outside the target
// folder (beside it or above it) and no link may be made.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Platform.h"
#include "fuzz/FuzzTarget.h"
#include "io/Command_Unzip.h"

namespace fs = std::filesystem;

static void Quiet(const char*) {}

// The temporary folder: base/archive.zip and base/a/b/out (the target).
static const std::string& Base()
{
    static std::string base;
    if (base.empty()) {
        char pattern[] = "/tmp/lcfuzzunzipXXXXXX";
        base = mkdtemp(pattern);
        fs::create_directories(base + "/a/b");
        atexit([] { fs::remove_all(Base()); });
    }
    return base;
}

LC_FUZZ_TARGET(zip_unzip)
{
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    const std::string& base = Base();
    std::string archive = base + "/archive.zip";
    std::string target = base + "/a/b/out";
    FILE* file = fopen(archive.c_str(), "wb");
    if (file == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    Command_Unzip(archive.c_str(), target.c_str());
    std::error_code error;
    for (fs::recursive_directory_iterator it(base, error), end; it != end; it.increment(error)) {
        std::string path = it->path().string();
        if (path == archive || path == base + "/a" || path == base + "/a/b") continue;
        if (path.compare(0, target.size() + 1, target + "/") != 0 && path != target) abort();
        if (fs::is_symlink(it->symlink_status())) abort();
    }
    fs::remove_all(target);
    Platform_SetLogSink(sink);
    return 0;
}
