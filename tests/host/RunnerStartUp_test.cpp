#include "host/BuiltinFamilies.h"
#include "host/RunnerStartUp.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Console.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Function_Vertex.h"
#include "gfx/Graphics_Window.h"
#include "platform/AdvertsExt.h"
#include "platform/ExtensionCallSupport.h"
#include "platform/ExtensionObjects.h"
#include "platform/InfoPlist.h"
#include "host/Screen.h"
#include "io/Function_Buffer.h"
#include "io/Function_Network.h"
#include "load/LoaderTestSupport.h"
#include "vm/Code_Function.h"
#include "world/Run.h"

namespace {

// Keeps, for each family label the registration logs, how many built-ins
// were registered when it was logged.
struct LabelConsole : tagIConsole {
    tagIConsole* previous;
    std::map<std::string, int> at;

    LabelConsole() : previous(dbg_csol) { dbg_csol = this; }
    ~LabelConsole() override { dbg_csol = previous; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        at[line] = g_BuiltinFunctionCount;
    }
};

std::vector<std::string> NamesOf(int first, int end)
{
    std::vector<std::string> names;
    for (int i = first; i < end; i++) names.push_back(g_BuiltinFunctions[i].name);
    return names;
}

// The "Buffers.." label registers the byte buffer family, then the vertex
// family, and nothing else before "Networking..".
TEST(InitLCLFunctions, TheBuffersLabelHoldsTheBufferThenTheVertexFamily)
{
    int first = g_BuiltinFunctionCount;
    InitBufferFunctions(Vertex_BufferCopies());
    std::vector<std::string> buffer = NamesOf(first, g_BuiltinFunctionCount);
    g_BuiltinFunctionCount = first;
    InitVertexFunctions();
    std::vector<std::string> vertex = NamesOf(first, g_BuiltinFunctionCount);
    g_BuiltinFunctionCount = first;

    LabelConsole console;
    InitLCLFunctions();
    ASSERT_EQ(console.at.count("Buffers.."), 1u);
    ASSERT_EQ(console.at.count("Networking.."), 1u);
    int buffers = console.at["Buffers.."], networking = console.at["Networking.."];
    ASSERT_EQ(networking - buffers, (int)(buffer.size() + vertex.size()));
    EXPECT_EQ(NamesOf(buffers, buffers + (int)buffer.size()), buffer);
    EXPECT_EQ(NamesOf(networking - (int)vertex.size(), networking), vertex);
    g_BuiltinFunctionCount = first;
}

// The "Networking.." label registers the networking family and nothing else.
TEST(InitLCLFunctions, TheNetworkingLabelHoldsTheNetworkingFamily)
{
    int first = g_BuiltinFunctionCount;
    InitNetworkingFunctions();
    std::vector<std::string> network = NamesOf(first, g_BuiltinFunctionCount);
    g_BuiltinFunctionCount = first;

    LabelConsole console;
    InitLCLFunctions();
    ASSERT_EQ(console.at.count("Shaders.."), 1u);
    EXPECT_EQ(NamesOf(console.at["Networking.."], console.at["Shaders.."]), network);
    g_BuiltinFunctionCount = first;
}

class RunnerStartUpGame : public loadertest::LoaderTest {};

// Graphics start-up hands the overlay the options' "Debug" switch (the timing
// bars) and the touch sequences of the app settings; one that is not a
// sequence keeps the built-in one.
TEST_F(RunnerStartUpGame, TheOverlayTakesTheDebugSwitchAndTheTouchSequences)
{
    roots_.Put("bundle/options.ini",
               "[iOS]\nDebug=1\nDebugOverlayOpenSequence=\"3:3\"\nDebugOverlayEnableSequence=\"3:x\"\n");
    gamebuild::GameFile file;
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(DebugOptions, DEBUG_OVERLAY_BARS);
    int w = GR_Window_GetRenderWidth(), h = GR_Window_GetRenderHeight();
    ASSERT_GT(w, 0);
    EXPECT_TRUE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_OPEN, w * 35 / 100, h * 35 / 100));
    EXPECT_TRUE(Logged("DebugOverlayEnableSequence: not a touch sequence, the built-in one is kept"));
    EXPECT_FALSE(Logged("DebugOverlayOpenSequence: not a touch sequence, the built-in one is kept"));
    EXPECT_FALSE(DebugOverlay_MatchSequence(DEBUG_SEQUENCE_ENABLE, w * 35 / 100, h * 35 / 100));
}

// Offscreen the game view takes the game's size with its screen, so an
// ad banner's size in pixels is its size in points (no window scales it).
TEST_F(RunnerStartUpGame, TheViewTakesTheGamesSizeOffscreen)
{
    ExtensionClass_Register(&AdvertsExt_Class);
    roots_.Put("bundle/Info.ini", "[Info]\nTNNumExtensionClasses=1\nTNExtensionClass0=AdvertsExt\n");
    InfoPlist_Load(PathOf("game.ios").c_str());
    gamebuild::GameFile file;
    file.header.windowWidth = 640;
    file.header.windowHeight = 360;
    ASSERT_EQ(Load(file), 0);
    int w = 0, h = 0;
    Screen_GetViewSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    exttest::Call("AdvertsExt", "Adverts_AddBanner", {exttest::Arg("unit"), exttest::Arg(1.0)});
    EXPECT_EQ(exttest::Call("AdvertsExt", "Adverts_BannerGetWidth", {}).number, 320);
    EXPECT_EQ(exttest::Call("AdvertsExt", "Adverts_BannerGetHeight", {}).number, 50);
}

}  // namespace
