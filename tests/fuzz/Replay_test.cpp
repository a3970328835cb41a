// Replays every seed of fuzz/corpus/<target>/ and every saved input of
// fuzz/regressions/ (named fuzz_<target>-<place>) through its target's entry,
// each copied into a heap block of exactly its size as libFuzzer hands it
// over. A fault stops the program under the sanitizers; the input's name is
// printed first so the log tells which one it was. Game files saved there
// (named runner-<place>.ios) are run by the runner itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

bool RunnerInput(const fs::path& file) { return file.filename().string().rfind("runner-", 0) == 0; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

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
        if (input.filename() == "README.md" || RunnerInput(input)) continue;
        const FuzzTarget* target = Fuzz_FindTarget(RegressionTarget(input).c_str());
        EXPECT_NE(target, nullptr) << "no target for " << input;
        if (target != nullptr) Replay(target, input);
    }
}

// Each game file runs in the runner as a game would, "-headless -noerrors",
// copied as game.ios into a new folder that is also its save area, and the sanitizers' leak detection on when the
// test run has it on: it must end by itself (loaded and run, or refused) with
// nothing for the sanitizers to report.
TEST(FuzzReplay, EveryRunnerGameFileEndsCleanly)
{
    const char* runner = getenv("LC_RUNNER");
    ASSERT_NE(runner, nullptr) << "LC_RUNNER names no runner";
    fs::path saves = fs::temp_directory_path() / ("lc-replay-" + std::to_string(getpid()));
    fs::path log = saves / "log.txt";
    fs::create_directories(saves);
    for (const fs::path& input : FilesIn(FuzzDir() / "regressions")) {
        if (!RunnerInput(input)) continue;
        fprintf(stderr, "running %s\n", input.string().c_str());
        fs::path game = saves / "game.ios";
        fs::copy_file(input, game, fs::copy_options::overwrite_existing);
        std::string command = "LOOMCRAFT_SAVE_DIR=" + Quoted(saves.string()) + " timeout 120 " + Quoted(runner) + " " +
                              Quoted(game.string()) + " -headless -noerrors </dev/null >" + Quoted(log.string()) +
                              " 2>&1";
        int status = system(command.c_str());
        std::ifstream in(log);
        std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(status)) << input;
        EXPECT_LE(WEXITSTATUS(status), 1) << input << "\n" << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << input << "\n" << output;
    }
    fs::remove_all(saves);
}

}  // namespace
