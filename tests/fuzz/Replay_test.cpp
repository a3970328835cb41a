// Replays every seed of fuzz/corpus/<target>/ and every saved input of
// fuzz/regressions/ (named fuzz_<target>-<place>) through its target's entry,
// each copied into a heap block of exactly its size as libFuzzer hands it
// over. A fault stops the program under the sanitizers; the input's name is
// printed first so the log tells which one it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

fs::path FuzzDir()
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ".") / "fuzz";
}

std::vector<fs::path> FilesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const FuzzTarget* target, const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fprintf(stderr, "replaying %s\n", file.string().c_str());
    uint8_t* copy = new uint8_t[bytes.size()];
    if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
    EXPECT_EQ(target->entry(copy, bytes.size()), 0) << file;
    delete[] copy;
}

// The target a regression input names: "fuzz_<target>-<place>".
std::string RegressionTarget(const fs::path& file)
{
    std::string name = file.filename().string();
    size_t dash = name.find('-');
    if (name.rfind("fuzz_", 0) != 0 || dash == std::string::npos) return "";
    return name.substr(5, dash - 5);
}

TEST(FuzzReplay, EveryTargetHasSeedsAndEverySeedRunsClean)
{
    ASSERT_NE(Fuzz_TargetList(), nullptr);
    for (FuzzTarget* target = Fuzz_TargetList(); target != nullptr; target = target->next) {
        std::vector<fs::path> seeds = FilesIn(FuzzDir() / "corpus" / target->name);
        EXPECT_FALSE(seeds.empty()) << "no seeds for " << target->name;
        for (const fs::path& seed : seeds) Replay(target, seed);
    }
}

TEST(FuzzReplay, EveryCorpusFolderNamesATarget)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(FuzzDir() / "corpus"))
        EXPECT_NE(Fuzz_FindTarget(entry.path().filename().string().c_str()), nullptr) << entry.path();
}

TEST(FuzzReplay, EveryRegressionRunsClean)
{
    std::vector<fs::path> inputs = FilesIn(FuzzDir() / "regressions");
    EXPECT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        if (input.filename() == "README.md") continue;
        const FuzzTarget* target = Fuzz_FindTarget(RegressionTarget(input).c_str());
        EXPECT_NE(target, nullptr) << "no target for " << input;
        if (target != nullptr) Replay(target, input);
    }
}

}  // namespace
