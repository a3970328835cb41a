// Paths for tests: a PATH chunk from the writer loaded into the path table
// (the rest of the game file is not loaded).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/ChunkReader.h"
#include "data/Path.h"
#include "gamebuild/GameFile.h"

namespace pathtest {

// The file's bytes stay with the caller while the chunk is read.
inline bool LoadPaths(const std::vector<gamebuild::FilePath>& paths, std::vector<uint8_t>* bytes)
{
    gamebuild::GameFile file;
    file.order = {"PATH", "STRG"};
    file.paths = paths;
    *bytes = file.Build();
    uint32_t at = file.chunkOffsets["PATH"];
    uint32_t size;
    memcpy(&size, bytes->data() + at + 4, 4);
    FormChunk chunk = {FormTag("PATH"), bytes->data() + at + 8, size, bytes->data(), (uint32_t)bytes->size()};
    return Path_Load(&chunk);
}

// A table of empty paths under these names ("" leaves the slot empty).
inline void LoadPathNames(const std::vector<std::string>& names)
{
    std::vector<gamebuild::FilePath> paths;
    for (const std::string& name : names) {
        gamebuild::FilePath path;
        path.present = !name.empty();
        path.name = name;
        paths.push_back(path);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LoadPaths(paths, &bytes));
}

}  // namespace pathtest
