// What the tests of run-time sprites and backgrounds share: file roots, the
// debug console, error state without dialogs, the tables emptied after each
// test, and the built-ins of a family found by name and argument count.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Error.h"
#include "data/Background.h"
#include "data/Sprite.h"
#include "gfx/D3DPrimitive.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Model3D.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/VertexBuffer.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "gpu/VertexFormat.h"
#include "host/Runner_Reset.h"
#include "image/ImageFixtures.h"
#include "io/LoadSaveFOpen.h"
#include "load/LoaderTestSupport.h"
#include "vm/Code_Function.h"

namespace imagetest {

// Registers a family in both forms on first use; the function it put under
// name and count, null when none.
inline BuiltinFunctionProc FamilyFunction(void (*init)(int formatWord), const char* name, int argumentCount)
{
    static std::map<void (*)(int), int> firsts;
    auto found = firsts.find(init);
    if (found == firsts.end()) {
        found = firsts.emplace(init, g_BuiltinFunctionCount).first;
        init(800);
        init(700);
    }
    for (int i = found->second; i < g_BuiltinFunctionCount; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[i];
        if (strcmp(entry.name, name) == 0 && entry.argumentCount == argumentCount) return entry.function;
    }
    return nullptr;
}

// "name/count/flag" of every built-in registered from index first on.
inline std::vector<std::string> RegisteredSince(int first)
{
    std::vector<std::string> rows;
    for (int i = first; i < g_BuiltinFunctionCount; i++) {
        const BuiltinFunctionEntry& e = g_BuiltinFunctions[i];
        rows.push_back(std::string(e.name) + "/" + std::to_string(e.argumentCount) + "/" + std::to_string(e.flag));
    }
    return rows;
}

// The rows a family registers under a format word: head, then the newer or
// older forms, then tail.
inline void ExpectFamilyOrder(void (*init)(int formatWord), const std::vector<std::string>& head,
                              const std::vector<std::string>& newer, const std::vector<std::string>& older,
                              const std::vector<std::string>& tail)
{
    for (int format : {800, 700}) {
        int first = g_BuiltinFunctionCount;
        init(format);
        std::vector<std::string> expected = head;
        const std::vector<std::string>& middle = format >= 800 ? newer : older;
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(RegisteredSince(first), expected) << format;
    }
}

inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ImageTableTest : public ::testing::Test {
protected:
    TempRoots roots_;
    DebugConsoleCapture console_;
    bool dialogs_ = false;

    void SetUp() override
    {
        Runner_ResetAll();
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
    }

    void TearDown() override
    {
        Runner_ResetAll();
        g_ShowErrorDialogs = dialogs_;
    }

    void PutSave(const std::string& name, const Bytes& bytes) { roots_.Put("save/" + name, Text(bytes)); }

    static std::string LastError() { return Error_GetLastMessage() ? Error_GetLastMessage() : ""; }
};

}  // namespace imagetest
