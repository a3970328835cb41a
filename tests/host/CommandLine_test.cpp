/*
 * Covers the splitting of a command line into tokens and the effect of the switches found there.
 * Text is cut by ParseCommandLine, while ready-made tokens enter through ParseCommandLineTokens
 * and are not cut again; both fill the same global token list. Switches write to globals owned by
 * several modules, so the fixture resets the runner around each test. Some tests parse twice to
 * show what one run carries over to the next.
 */
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "data/GameHeader.h"
#include "host/Runner_Reset.h"
#include "load/Runner_Form.h"
#include "vm/VM_Exec.h"
#include "world/External.h"
#include "world/Run.h"

namespace {

struct CommandLineTest : ::testing::Test {
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override
    {
        Runner_ResetAll();
        // These two are set by hand after the reset because -noerrors and -headless change them,
        // and later tests must not inherit that.
        g_ShowErrorDialogs = true;
        g_Headless = false;
    }

    static std::vector<std::string> Tokens()
    {
        std::vector<std::string> tokens;
        for (int i = 0; i < CommandLineTokenCount; i++) tokens.emplace_back(CommandLineTokens[i]);
        return tokens;
    }
};

TEST_F(CommandLineTest, TokensAreCutAtSeparatorsAndQuotesKeepBlanks)
{
    // Bytes outside plain printable text separate tokens just as blanks do, here \x01 and both
    // bytes of the UTF-8 letter. A quote inside a token does not end it, so a"b c"d becomes one
    // token, and an unclosed quote runs to the end of the text.
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   \t  ", {}},
        {"-game \"/a b/games/game.ios\"", {"-game", "/a b/games/game.ios"}},
        {"  one\x01two\xC3\xA9three ", {"one", "two", "three"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"unclosed text", {"unclosed text"}},
    };
    for (const Case& c : cases) {
        ParseCommandLine(c.text);
        EXPECT_EQ(Tokens(), c.tokens) << c.text;
    }
}

TEST_F(CommandLineTest, NextTokenReturnsThePositionAfterIt)
{
    const char* text = " ab  cd";
    int position = NextCommandLineToken(0, text);
    // The blank at 0 is skipped and "ab" fills 1 and 2, so reading resumes at 3. The second call
    // ends at 7, the length of the text. A call from there returns the same position with an empty
    // token and adds nothing to the count.
    EXPECT_EQ(position, 3);
    EXPECT_STREQ(CommandLine_Token(), "ab");
    position = NextCommandLineToken(position, text);
    EXPECT_EQ(position, 7);
    EXPECT_STREQ(CommandLine_Token(), "cd");
    EXPECT_EQ(NextCommandLineToken(position, text), 7);
    EXPECT_STREQ(CommandLine_Token(), "");
    EXPECT_EQ(CommandLineTokenCount, 2);
    EXPECT_EQ(NextCommandLineToken(0, nullptr), 0);
}

TEST_F(CommandLineTest, SwitchesReachTheirOwners)
{
    ParseCommandLine("-trace -noerrors -ext -inawindow -headless -steam -audiodebug -noaudio");
    EXPECT_TRUE(VMTraceFlag);
    EXPECT_FALSE(g_ShowErrorDialogs);
    EXPECT_TRUE(External_CallsSuppressed);
    EXPECT_TRUE(Runner_InAWindow);
    EXPECT_TRUE(g_Headless);
    EXPECT_EQ(NoExternalCallsFlag, 1);
    EXPECT_EQ(DebugOptions, 0x10u);
    EXPECT_TRUE(NoAudioFlag);

    // Every parse resets the per-run settings first.
    ParseCommandLine("-oldexec");
    EXPECT_FALSE(External_CallsSuppressed);
    EXPECT_FALSE(Runner_InAWindow);
    EXPECT_FALSE(NoAudioFlag);
    EXPECT_FALSE(CommandLine.oldExec);
    EXPECT_EQ(DebugOptions, 0u);
}

TEST_F(CommandLineTest, DebugCountsOnlyBeforeTheGamePath)
{
    ParseCommandLine("-debug -game g.ios");
    EXPECT_EQ(DebugOptions, DEBUG_OPTION_OVERLAY);
    EXPECT_TRUE(CommandLine.physicsAsserts);
    EXPECT_STREQ(Runner_GamePath, "g.ios");
    // The first parse left a game path behind. It is cleared so that the second parse differs only
    // in the order of its switches, and the physics flag is cleared by hand for the same reason.
    Runner_SetGameFile(nullptr);
    CommandLine.physicsAsserts = false;
    ParseCommandLine("-game g.ios -debug");
    EXPECT_EQ(DebugOptions, 0u);
    EXPECT_FALSE(CommandLine.physicsAsserts);
}

TEST_F(CommandLineTest, ArgumentsAreConsumedAndListed)
{
    // -profiledump takes two arguments, a file and a frame count, and passes both on to the run
    // loop's globals. Of two -game switches the last wins. Arguments used up by a switch still
    // appear in the token list.
    ParseCommandLine("-profiledump prof.bin 30 -sleepmargin 4 -exit x -game a.ios -game b.ios");
    EXPECT_STREQ(CommandLine.profileDumpFile, "prof.bin");
    EXPECT_EQ(CommandLine.profileDumpFrames, 30);
    EXPECT_STREQ(Run_ProfileDumpFile, "prof.bin");
    EXPECT_EQ(Run_ProfileDumpFrames, 30);
    EXPECT_EQ(CommandLine.sleepMargin, 4);
    EXPECT_STREQ(CommandLine.exitText, "x");
    EXPECT_STREQ(Runner_GamePath, "b.ios");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-profiledump", "prof.bin", "30", "-sleepmargin", "4", "-exit",
                                                  "x", "-game", "a.ios", "-game", "b.ios"}));
}

TEST_F(CommandLineTest, PlayerLaunchArgumentsLoseTheirPrefixAndOneSlash)
{
    // All three spellings give the same text: the slashes after the colon are optional, and one
    // slash at the end is dropped.
    for (const char* token : {"lcplayer://level=3/", "lcplayer:level=3", "lcplayer:level=3/"}) {
        ParseCommandLine(token);
        EXPECT_STREQ(CommandLine.playerLaunchArgs, "level=3") << token;
    }
}

// The program's arguments arrive as tokens and stay whole: quotes and blanks
// in a game path cannot make switches of its parts. An empty token is listed
// and skipped; a switch's missing argument is empty.
TEST_F(CommandLineTest, TokensFromTheProgramAreTakenWhole)
{
    const char* tokens[] = {"-game", "/a b/\"x\" -debug \"y.ios", "", "-noaudio", "-exit"};
    ParseCommandLineTokens(tokens, 5);
    EXPECT_STREQ(Runner_GamePath, "/a b/\"x\" -debug \"y.ios");
    EXPECT_EQ(DebugOptions, 0u);
    EXPECT_TRUE(NoAudioFlag);
    EXPECT_STREQ(CommandLine.exitText, "");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-game", "/a b/\"x\" -debug \"y.ios", "", "-noaudio", "-exit"}));
    // An empty list is valid even as a null pointer, and it still resets the per-run settings.
    ParseCommandLineTokens(nullptr, 0);
    EXPECT_FALSE(NoAudioFlag);
}

TEST_F(CommandLineTest, TheListHoldsAHundredTokens)
{
    std::string text;
    // Five tokens more than fit. The surplus is dropped from the end, so the last slot holds t99
    // and not t104.
    for (int i = 0; i < 105; i++) text += "t" + std::to_string(i) + " ";
    ParseCommandLine(text.c_str());
    ASSERT_EQ(CommandLineTokenCount, COMMAND_LINE_TOKEN_MAX);
    EXPECT_STREQ(CommandLineTokens[99], "t99");
}

}  // namespace
