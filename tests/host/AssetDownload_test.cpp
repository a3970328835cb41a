// The development download over a loopback HTTP server.
#include "host/AssetDownload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestHttpServer.h"
#include "host/Runner_Reset.h"
#include "io/HttpClient.h"

namespace {

struct AssetDownloadTest : ::testing::Test {
    std::string folder;

    void SetUp() override
    {
        Runner_ResetAll();
        // mkdtemp writes the generated name over the X characters, so the pattern must be a
        // writable array and not a literal. realpath then resolves symbolic links in the temporary
        // path.
        char pattern[] = "/tmp/lcdownloadXXXXXX";
        char real[PATH_MAX];
        folder = realpath(mkdtemp(pattern), real);
        HttpClient_SetOffline(false);
    }
    void TearDown() override
    {
        // The download is cancelled before its folder is removed, so that a test which ended early
        // leaves no transfer writing there. Going offline again keeps later tests off the network.
        AssetDownload_Cancel();
        Runner_ResetAll();
        HttpClient_SetOffline(true);
        std::filesystem::remove_all(folder);
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Polls until the state changes, for at most 2000 rounds of 5 ms, about ten seconds. On a
    // timeout it returns RUNNING, so the caller's check fails instead of hanging.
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

TEST_F(AssetDownloadTest, TheFileArrivesAndErrorsFailWithNoFileLeft)
{
    std::filesystem::create_directory(Path("served"));
    // The alphabet repeats every 26 bytes, so a lost or misplaced piece shows up in the comparison
    // unless it shifts the text by a multiple of 26.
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
    // Start accepts the address; the refusal arrives through polling, like any other failed
    // download.
    ASSERT_TRUE(AssetDownload_Start(("file://" + Path("x")).c_str(), Path("got.zip").c_str()));
    EXPECT_EQ(WaitForDownload(), ASSET_DOWNLOAD_FAILED);
}

}  // namespace
