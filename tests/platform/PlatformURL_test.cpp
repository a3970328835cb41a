#include "platform/PlatformURL.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ConsoleCapture.h"

namespace {

// Sets an environment variable for the test's life, then puts it back.
struct EnvironmentValue {
    std::string name;
    bool had;
    std::string old;
    EnvironmentValue(const char* key, const char* value) : name(key)
    {
        const char* current = getenv(key);
        had = current != nullptr;
        if (had) old = current;
        if (value) setenv(key, value, 1);
        else unsetenv(key);
    }
    ~EnvironmentValue()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A stand-in xdg-open in a new folder put first on PATH: the shell lines
// given, whose output goes to the file "out" of that folder once complete.
struct StandInOpener {
    std::string folder, out;
    explicit StandInOpener(const std::string& lines)
    {
        char pattern[] = "/tmp/lcurlXXXXXX";
        folder = mkdtemp(pattern);
        out = folder + "/out";
        std::ofstream script(folder + "/xdg-open");
        script << "#!/bin/sh\n{\n" << lines << "\n} > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out
               << "\"\n";
        script.close();
        std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
    }
    ~StandInOpener() { std::filesystem::remove_all(folder); }
    // What the opener wrote, once it has (empty when it never did).
    std::string Output() const
    {
        for (int i = 0; i < 1000 && !std::filesystem::exists(out); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadAll(out);
    }
};

// The real opener starts xdg-open (here a stand-in script first on PATH that
// writes what it was given) with the URL as its one argument: blanks,
// quotes, ";", "$(...)" and backquotes reach it as text, and no shell runs
// them.
TEST(PlatformURLTest, TheOpenerGetsTheURLAsOneArgument)
{
    StandInOpener opener("printf '%s\\n' \"$#\" \"$@\"");
    std::string marker = opener.folder + "/pwned";
    EnvironmentValue path("PATH", (opener.folder + ":" + getenv("PATH")).c_str());
    EnvironmentValue display("DISPLAY", ":77");
    std::string url = "http://example.com/a b?q=\"x\"&y='z';touch " + marker + ";$(touch " + marker + ")`touch " +
                      marker + "`";
    EXPECT_TRUE(Platform_OpenURL(url.c_str()));
    EXPECT_EQ(opener.Output(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Without a desktop the URL is only logged; a scheme other than http, https
// and mailto is refused before any opener.
TEST(PlatformURLTest, NoDesktopOrOtherSchemesOpenNothing)
{
    EnvironmentValue display("DISPLAY", nullptr);
    EnvironmentValue wayland("WAYLAND_DISPLAY", nullptr);
    {
        DebugConsoleCapture console;
        EXPECT_TRUE(Platform_OpenURL("https://example.com"));
        EXPECT_EQ(console.text, "No desktop to open the URL: https://example.com\n");
    }
    const char* refused[] = {"file:///etc/passwd", "ftp://x", "-x http://a", "", "httpx://a"};
    for (const char* url : refused) {
        DebugConsoleCapture console;
        EXPECT_FALSE(Platform_OpenURL(url)) << url;
        EXPECT_EQ(console.text, std::string("URL not opened (only http, https and mailto are): ") + url + "\n");
    }
    EXPECT_TRUE(PlatformURL_SchemeAllowed("MailTo:a@b"));
}

// The opener gets the standard descriptors only: not the game's files or
// its listening socket, though they were opened without close-on-exec.
TEST(PlatformURLTest, TheOpenerInheritsNoneOfTheGamesDescriptors)
{
    StandInOpener opener("ls -l /proc/$$/fd");
    EnvironmentValue path("PATH", (opener.folder + ":" + getenv("PATH")).c_str());
    EnvironmentValue display("DISPLAY", ":77");
    int file = open((opener.folder + "/held-by-game").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(file, 0);
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, (sockaddr*)&address, sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    EXPECT_TRUE(Platform_OpenURL("https://example.com/fds"));
    std::string listing = opener.Output();
    EXPECT_NE(listing.find(" 2 -> "), std::string::npos) << listing;
    EXPECT_EQ(listing.find("held-by-game"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("socket:"), std::string::npos) << listing;
    close(file);
    close(listener);
}

int64_t g_now;
int64_t FakeClock() { return g_now; }

// At most three URLs a second reach the desktop; the rest are logged and
// dropped, and a second later URLs go again.
TEST(PlatformURLTest, AtMostThreeURLsASecondAreOpened)
{
    EnvironmentValue display("DISPLAY", nullptr);
    EnvironmentValue wayland("WAYLAND_DISPLAY", nullptr);
    g_now = 5000000;
    PlatformURL_SetClock(FakeClock);
    int opened = 0, dropped = 0;
    {
        DebugConsoleCapture console;
        for (int i = 0; i < 10; i++) {
            g_now += 1000;
            EXPECT_TRUE(Platform_OpenURL("https://example.com/again"));
        }
        std::istringstream lines(console.text);
        for (std::string line; std::getline(lines, line);) {
            opened += line == "No desktop to open the URL: https://example.com/again";
            dropped += line == "URL not opened (more than 3 a second): https://example.com/again";
        }
    }
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(dropped, 7);
    g_now += 1000000 - 9000;  // a second after the first one
    {
        DebugConsoleCapture console;
        Platform_OpenURL("https://example.com/later");
        Platform_OpenURL("https://example.com/later");
        EXPECT_EQ(console.text, "No desktop to open the URL: https://example.com/later\n"
                                "URL not opened (more than 3 a second): https://example.com/later\n");
    }
    PlatformURL_SetClock(nullptr);
}

// The reset-all's reset: the real opener and clock come back and the URLs
// opened so far no longer count against the rate.
int g_recorded;
void CountURL(const char*) { g_recorded++; }

TEST(PlatformURLTest, TheResetPutsBackTheRealOpenerAndForgetsTheRate)
{
    EnvironmentValue display("DISPLAY", nullptr);
    EnvironmentValue wayland("WAYLAND_DISPLAY", nullptr);
    g_now = 5000000;
    PlatformURL_SetClock(FakeClock);
    {
        DebugConsoleCapture console;
        for (int i = 0; i < 3; i++) Platform_OpenURL("https://example.com/first");
    }
    g_recorded = 0;
    PlatformURL_SetOpener(CountURL);
    PlatformURL_Reset();
    DebugConsoleCapture console;
    for (int i = 0; i < 3; i++) Platform_OpenURL("https://example.com/after");
    EXPECT_EQ(g_recorded, 0);
    std::string line = "No desktop to open the URL: https://example.com/after\n";
    EXPECT_EQ(console.text, line + line + line);
}

}  // namespace
