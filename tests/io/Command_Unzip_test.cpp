/*
 * Exercises the unzip command end to end: each case writes a real archive into a fresh temporary
 * folder, runs the command on it and then looks at the return value and at what reached the disk.
 * The return value is the number of entries unpacked, and 0 stands for a refusal or failure. Names
 * and total size must be judged before writing begins, since a refused archive leaves nothing
 * behind. Damaged data is only met while unpacking, so entries before the damaged one stay.
 */
#include "io/Command_Unzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ConsoleCapture.h"
#include "io/ZipTestSupport.h"

namespace {

struct UnzipTest : ::testing::Test {
    std::string folder;

    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array. realpath then resolves symbolic links in the result, so the later paths contain
        // none of their own.
        char pattern[] = "/tmp/lcunzipXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // A file that cannot be opened reads as an empty string, so comparing with non-empty content
    // also proves that the file exists.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(UnzipTest, EntriesUnpackIntoTheFolderAndItsNewParents)
{
    ZipTest_Write(Path("package.zip"), {{"assets/", ""}, {"assets/game.ios", "FORM1234"}, {"readme.txt", "hello"}});
    // The directory entry "assets/" counts too, hence 3 for two files.
    EXPECT_EQ(Command_Unzip(Path("package.zip").c_str(), Path("new/game").c_str()), 3);
    EXPECT_EQ(Read(Path("new/game/assets/game.ios")), "FORM1234");
    EXPECT_EQ(Read(Path("new/game/readme.txt")), "hello");
}

// An entry that would land outside the folder refuses the whole archive:
// not even the entries before it are written.
TEST_F(UnzipTest, AnEntryThatLeavesTheFolderRefusesTheWholeArchive)
{
    // Every case starts with a harmless entry, whose absence afterwards proves the refusal came
    // before any writing. "a/../../escaped.txt" goes down one level and up two, ending beside
    // "inside". "a//b.txt" and "./escaped.txt" would stay inside, yet such names are refused as
    // well.
    const std::vector<ZipEntry> cases[] = {
        {{"ok.txt", "1"}, {"../escaped.txt", "2"}},
        {{"ok.txt", "1"}, {"/tmp/escaped.txt", "3"}},
        {{"ok.txt", "1"}, {"a/../../escaped.txt", "4"}},
        {{"ok.txt", "1"}, {"a//b.txt", "5"}},
        {{"ok.txt", "1"}, {"./escaped.txt", "6"}},
        {{"ok.txt", "1"}, {"a\\..\\..\\escaped.txt", "7"}},
        {{"ok.txt", "1"}, {"link", "..", true}, {"link/escaped.txt", "8"}},
    };
    for (const std::vector<ZipEntry>& entries : cases) {
        SCOPED_TRACE(entries.back().name);
        ZipTest_Write(Path("bad.zip"), entries);
        EXPECT_EQ(Command_Unzip(Path("bad.zip").c_str(), Path("inside").c_str()), 0);
        EXPECT_FALSE(std::filesystem::exists(Path("escaped.txt")));
        EXPECT_FALSE(std::filesystem::exists(Path("inside/ok.txt")));
        EXPECT_FALSE(std::filesystem::is_symlink(Path("inside/link")));
        std::filesystem::remove_all(Path("inside"));
    }
    // Another program may own a file of this name in /tmp, so only one holding this test's own "3"
    // counts as an escape.
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.txt") && Read("/tmp/escaped.txt") == "3");
}

TEST_F(UnzipTest, TheLimitIsAThousandTimesTheArchiveAndAtMostOneGibibyte)
{
    EXPECT_EQ(Unzip_Limit(0), 0);
    EXPECT_EQ(Unzip_Limit(100), 100000);
    EXPECT_EQ(Unzip_Limit(1 << 20), (int64_t)1000 << 20);
    // Two mebibytes times 1000 would be 2000 MiB, so the cap of 1024 MiB applies; one mebibyte
    // gives 1000 MiB and stays just below it.
    EXPECT_EQ(Unzip_Limit(2 << 20), (int64_t)1 << 30);
    EXPECT_EQ(Unzip_Limit((int64_t)1 << 40), (int64_t)1 << 30);
}

// Eight mebibytes of zeros pack (bzip2) into a few hundred bytes: far more
// than a thousand times the archive, so nothing of it is written.
TEST_F(UnzipTest, AnArchiveThatExpandsPastTheLimitWritesNothing)
{
    ASSERT_TRUE(zip_compression_method_supported(ZIP_CM_BZIP2, 1));
    std::string zeros(8 << 20, '\0');
    ZipTest_Write(Path("bomb.zip"), {{"small.txt", "fine"}, {"zeros.bin", zeros}}, ZIP_CM_BZIP2);
    // Under 8000 bytes the limit is below 8,000,000, while the zeros alone take 8,388,608 bytes,
    // so the archive is certain to exceed it.
    ASSERT_LT(std::filesystem::file_size(Path("bomb.zip")), 8000u);
    EXPECT_EQ(Command_Unzip(Path("bomb.zip").c_str(), Path("out").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("out/zeros.bin")));
    EXPECT_FALSE(std::filesystem::exists(Path("out/small.txt")));
    // The same bytes in an archive that is not a bomb unpack.
    std::string text(4000, 'x');
    for (size_t i = 0; i < text.size(); i++) text[i] = (char)('a' + (i * 7919) % 26);
    ZipTest_Write(Path("fine.zip"), {{"text.txt", text}}, ZIP_CM_BZIP2);
    EXPECT_EQ(Command_Unzip(Path("fine.zip").c_str(), Path("out").c_str()), 1);
    EXPECT_EQ(Read(Path("out/text.txt")), text);
}

// A damaged entry stops the unpacking with a message; the save file of that
// name keeps its old bytes (each entry replaces its file only once complete),
// and no temporary file stays behind.
TEST_F(UnzipTest, ADamagedEntryLeavesTheOldFileAndSaysSo)
{
    std::string fresh = "fresh save data, stored as it is";
    // Storing without compression keeps the text verbatim in the archive, so it can be found and
    // damaged there.
    ZipTest_Write(Path("update.zip"), {{"first.txt", "one"}, {"save.dat", fresh}}, ZIP_CM_STORE);
    std::string bytes = Read(Path("update.zip"));
    size_t at = bytes.find(fresh);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] ^= 0x55;  // the stored bytes no longer match their CRC
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(Path("update.zip"), std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::create_directories(Path("out"));
    std::ofstream(Path("out/save.dat"), std::ios::binary) << "old save";

    DebugConsoleCapture console;
    // The result is 0 although first.txt was already written: the count is not a partial one.
    EXPECT_EQ(Command_Unzip(Path("update.zip").c_str(), Path("out").c_str()), 0);
    EXPECT_EQ(Read(Path("out/save.dat")), "old save");
    EXPECT_EQ(Read(Path("out/first.txt")), "one");
    EXPECT_NE(console.text.find("failed at entry save.dat"), std::string::npos) << console.text;
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(Path("out"))) names.push_back(file.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "save.dat"}));

    // The same archive undamaged replaces the file.
    ZipTest_Write(Path("update.zip"), {{"first.txt", "one"}, {"save.dat", fresh}}, ZIP_CM_STORE);
    EXPECT_EQ(Command_Unzip(Path("update.zip").c_str(), Path("out").c_str()), 2);
    EXPECT_EQ(Read(Path("out/save.dat")), fresh);
}

TEST_F(UnzipTest, AnArchiveThatIsNoArchiveUnpacksNothing)
{
    std::ofstream(Path("broken.zip")) << "not a zip";
    EXPECT_EQ(Command_Unzip(Path("broken.zip").c_str(), Path("game").c_str()), 0);
    EXPECT_EQ(Command_Unzip(Path("missing.zip").c_str(), Path("game").c_str()), 0);
    EXPECT_EQ(Command_Unzip(folder.c_str(), Path("game").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("game")));
}

}  // namespace
