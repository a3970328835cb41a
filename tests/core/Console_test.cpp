/*
 * Checks where console output ends up, by way of a log sink and a debug forward that store each
 * text they get, and how integers are formatted. The log gets a line without its line end, the
 * forward gets it complete.
 */
#include "core/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Platform.h"

namespace {

// The hooks are plain functions that receive nothing but the text, so they store it in globals,
// which ConsoleCapture clears at its start.
std::vector<std::string> g_logged;
std::vector<std::string> g_forwarded;

void CaptureLog(const char* text) { g_logged.push_back(text); }
void CaptureForward(const char* text) { g_forwarded.push_back(text); }

struct ConsoleCapture {
    PlatformLogSink previous;
    ConsoleCapture()
    {
        g_logged.clear();
        g_forwarded.clear();
        previous = Platform_SetLogSink(CaptureLog);
        Console_SetDebugForward(CaptureForward);
    }
    ~ConsoleCapture()
    {
        Platform_SetLogSink(previous);
        Console_SetDebugForward(nullptr);
    }
};

TEST(Console, LineEndGoesToDebuggerButNotToLog)
{
    ConsoleCapture capture;
    dbg_csol->Output("hello %d\n", 5);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], "hello 5");
    ASSERT_EQ(g_forwarded.size(), 1u);
    EXPECT_EQ(g_forwarded[0], "hello 5\n");
}

TEST(Console, LongLineIsCutAt1023)
{
    ConsoleCapture capture;
    std::string line(2000, 'a');
    err_csol->Output("%s", line.c_str());
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0].size(), 1023u);
    EXPECT_EQ(g_forwarded[0].size(), 1023u);
}

TEST(Console, StreamConsoleKeepsAllText)
{
    TErrStreamConsole stream;
    std::string piece(16383, 'b');
    std::string expected;
    uint32_t capacity = stream.capacity;
    for (int i = 0; i < 13; i++) {
        size_t before = expected.size();
        stream.Output("%s", piece.c_str());
        expected += piece;
        // Follows the console's growth rule: when old text, new piece and 2 more bytes reach the
        // capacity, it grows by the piece's size plus 1024, here 16383 + 1024 = 17407.
        if (before + piece.size() + 2 >= capacity) capacity = (uint32_t)(piece.size() + capacity + 1024);
        EXPECT_EQ(stream.capacity, capacity);
    }
    EXPECT_EQ(std::string(stream.text), expected);
}

TEST(Console, IntToString)
{
    struct Case { int value; int base; const char* text; };
    // Bases 1 and 37 lie just outside the digits 0 to z and give an empty text. The smallest int
    // is included because negating it overflows.
    const Case cases[] = {
        {-255, 16, "-ff"}, {0, 10, "0"}, {5, 1, ""}, {5, 37, ""},
        {-2147483647 - 1, 10, "-2147483648"}, {255, 2, "11111111"}, {35, 36, "z"},
    };
    for (const Case& c : cases) {
        // Base 2 needs the most room: 32 digits, a sign and the terminator, 34 bytes.
        char buffer[40];
        EXPECT_STREQ(Text_IntToString(c.value, buffer, c.base), c.text) << c.value << " base " << c.base;
    }
}

}  // namespace
