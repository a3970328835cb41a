#include "host/RunnerStartUp.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Console.h"
#include "gfx/Function_Vertex.h"
#include "io/Function_Buffer.h"
#include "io/Function_Network.h"
#include "vm/Code_Function.h"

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

}  // namespace
