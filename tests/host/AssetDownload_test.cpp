// The development download over a loopback HTTP server, and the unpacking
// that keeps every entry inside its folder.
#include "host/AssetDownload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestHttpServer.h"

namespace {

struct Entry {
    std::string name;
    std::string data;
    bool link = false;
};

struct AssetDownloadTest : ::testing::Test {
    std::string folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/lcdownloadXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
    }
    void TearDown() override
    {
        AssetDownload_Cancel();
        std::filesystem::remove_all(folder);
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    void WriteZip(const std::string& path, const std::vector<Entry>& entries)
    {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const Entry& entry : entries) {
            zip_int64_t index;
            if (entry.name.back() == '/') {
                index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
            } else {
                zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
                index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
            }
            ASSERT_GE(index, 0) << entry.name;
            if (entry.link)
                zip_file_set_external_attributes(archive, (zip_uint64_t)index, 0, ZIP_OPSYS_UNIX,
                                                 (zip_uint32_t)(S_IFLNK | 0777) << 16);
        }
        ASSERT_EQ(zip_close(archive), 0);
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    AssetDownloadState WaitForDownload()
    {
        AssetDownloadState state = ASSET_DOWNLOAD_RUNNING;
        for (int i = 0; i < 2000 && state == ASSET_DOWNLOAD_RUNNING; i++) {
            state = AssetDownload_Poll();
            if (state == ASSET_DOWNLOAD_RUNNING) usleep(5000);
        }
        return state;
    }
};

TEST_F(AssetDownloadTest, ThePackageUnpacksIntoItsFolder)
{
    WriteZip(Path("package.zip"), {{"assets/", ""}, {"assets/game.ios", "FORM1234"}, {"readme.txt", "hello"}});
    EXPECT_EQ(Runner_Unzip(Path("package.zip").c_str(), Path("game").c_str()), 3);
    EXPECT_EQ(Read(Path("game/assets/game.ios")), "FORM1234");
    EXPECT_EQ(Read(Path("game/readme.txt")), "hello");
}

// An entry that would land outside the folder stops the unpacking: nothing
// is written outside, and the result says nothing was unpacked.
TEST_F(AssetDownloadTest, EntriesThatLeaveTheFolderAreRefused)
{
    const std::vector<Entry> cases[] = {
        {{"ok.txt", "1"}, {"../escaped.txt", "2"}},
        {{"/tmp/escaped.txt", "3"}},
        {{"a/../../escaped.txt", "4"}},
        {{"a//b.txt", "5"}},
        {{"./escaped.txt", "6"}},
        {{"link", "..", true}, {"link/escaped.txt", "7"}},
    };
    for (const std::vector<Entry>& entries : cases) {
        SCOPED_TRACE(entries.back().name);
        WriteZip(Path("bad.zip"), entries);
        EXPECT_EQ(Runner_Unzip(Path("bad.zip").c_str(), Path("inside").c_str()), 0);
        EXPECT_FALSE(std::filesystem::exists(Path("escaped.txt")));
        EXPECT_FALSE(std::filesystem::is_symlink(Path("inside/link")));
        std::filesystem::remove_all(Path("inside"));
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.txt") && Read("/tmp/escaped.txt") == "3");
}

TEST_F(AssetDownloadTest, AnArchiveThatIsNoArchiveUnpacksNothing)
{
    std::ofstream(Path("broken.zip")) << "not a zip";
    EXPECT_EQ(Runner_Unzip(Path("broken.zip").c_str(), Path("game").c_str()), 0);
    EXPECT_EQ(Runner_Unzip(Path("missing.zip").c_str(), Path("game").c_str()), 0);
}

TEST_F(AssetDownloadTest, TheFileArrivesAndErrorsFailWithNoFileLeft)
{
    std::filesystem::create_directory(Path("served"));
    std::string body(100000, 'x');
    for (size_t i = 0; i < body.size(); i++) body[i] = (char)('a' + i % 26);
    std::ofstream(Path("served/GameAssetsIOS.zip"), std::ios::binary) << body;
    TestHttpServer server(Path("served"));
    ASSERT_GT(server.port, 0);
    std::string base = "http://127.0.0.1:" + std::to_string(server.port) + "/";

    ASSERT_TRUE(AssetDownload_Start((base + "GameAssetsIOS.zip").c_str(), Path("got.zip").c_str()));
    EXPECT_EQ(WaitForDownload(), ASSET_DOWNLOAD_DONE);
    EXPECT_EQ(Read(Path("got.zip")), body);
    EXPECT_FLOAT_EQ(AssetDownload_Progress(), 1.0f);

    // A missing file (404) is a failure, not a finished download.
    ASSERT_TRUE(AssetDownload_Start((base + "missing.zip").c_str(), Path("missing.zip").c_str()));
    EXPECT_EQ(WaitForDownload(), ASSET_DOWNLOAD_FAILED);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.zip")));
    EXPECT_STRNE(AssetDownload_Error(), "");
}

TEST_F(AssetDownloadTest, OnlyPlainHttpIsFetched)
{
    ASSERT_TRUE(AssetDownload_Start(("file://" + Path("x")).c_str(), Path("got.zip").c_str()));
    EXPECT_EQ(WaitForDownload(), ASSET_DOWNLOAD_FAILED);
}

}  // namespace
