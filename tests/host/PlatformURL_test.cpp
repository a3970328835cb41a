#include "host/PlatformURL.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// The real opener starts xdg-open (here a stand-in script first on PATH that
// writes what it was given) with the URL as its one argument: blanks,
// quotes, ";", "$(...)" and backquotes reach it as text, and no shell runs
// them.
TEST(PlatformURLTest, TheOpenerGetsTheURLAsOneArgument)
{
    char pattern[] = "/tmp/lcurlXXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string out = folder + "/args";
    std::string marker = folder + "/pwned";
    {
        std::ofstream script(folder + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out
               << "\"\n";
    }
    std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
    EnvironmentValue path("PATH", (folder + ":" + getenv("PATH")).c_str());
    EnvironmentValue display("DISPLAY", ":77");
    std::string url = "http://example.com/a b?q=\"x\"&y='z';touch " + marker + ";$(touch " + marker + ")`touch " +
                      marker + "`";
    EXPECT_TRUE(Platform_OpenURL(url.c_str()));
    for (int i = 0; i < 500 && !std::filesystem::exists(out); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(out), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(folder);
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

}  // namespace
