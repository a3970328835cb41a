// Test helper: points the bundle and the save area at fresh temporary folders
// and puts them back afterwards.
#pragma once

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/LoadSave.h"
#include "host/PlatformPaths.h"

struct TempRoots {
    std::string base;    // real path of the temporary folder
    std::string bundle;  // base + "/bundle/"
    std::string save;    // base + "/save/"

    explicit TempRoots(const char* saveFolder = nullptr)
    {
        char pattern[] = "/tmp/lcrootsXXXXXX";
        char real[PATH_MAX];
        base = realpath(mkdtemp(pattern), real);
        bundle = base + "/bundle/";
        save = saveFolder ? std::string(saveFolder) + "/" : base + "/save/";
        std::filesystem::create_directories(bundle);
        // The runner makes the save folder on the first write; the tests'
        // own writes find it made.
        if (saveFolder == nullptr) std::filesystem::create_directories(save);
        Platform_SetBundleDirectory(bundle.c_str());
        Platform_SetSaveDirectory(saveFolder ? saveFolder : save.c_str());
        Runner_ClearGameDirectory();
        LoadSave_ResetRoots();
    }
    ~TempRoots()
    {
        Platform_SetBundleDirectory(nullptr);
        Platform_SetSaveDirectory(nullptr);
        Runner_ClearGameDirectory();
        LoadSave_ResetRoots();
        std::filesystem::remove_all(base);
    }

    // Writes a file under base (folders made as needed).
    void Put(const std::string& path, const std::string& bytes) const
    {
        std::filesystem::path full = std::filesystem::path(base) / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    bool Has(const std::string& path) const { return std::filesystem::exists(std::filesystem::path(base) / path); }
    std::string Get(const std::string& path) const
    {
        std::ifstream in(std::filesystem::path(base) / path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};
