#include "host/RunnerStartUp.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Console.h"
#include "gfx/Function_Vertex.h"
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

// The vertex family is the last one of the "Buffers.." label: everything
// the label registers after the byte buffers, before "Networking..".
TEST(InitLCLFunctions, TheVertexFamilyClosesTheBuffersLabel)
{
    int first = g_BuiltinFunctionCount;
    InitVertexFunctions();
    std::vector<std::string> vertex = NamesOf(first, g_BuiltinFunctionCount);
    g_BuiltinFunctionCount = first;

    LabelConsole console;
    InitLCLFunctions();
    ASSERT_EQ(console.at.count("Buffers.."), 1u);
    ASSERT_EQ(console.at.count("Networking.."), 1u);
    int buffers = console.at["Buffers.."], networking = console.at["Networking.."];
    ASSERT_EQ(networking - buffers, (int)vertex.size());
    EXPECT_EQ(NamesOf(networking - (int)vertex.size(), networking), vertex);
    g_BuiltinFunctionCount = first;
}

}  // namespace
