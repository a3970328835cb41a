// Shared fixture of the loader tests: game files from the writer in a
// temporary bundle, the console lines captured, process exits recorded, the
// start-up stand-in's hooks installed and everything loaded freed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioDevice.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/TempRoots.h"
#include "data/ChunkReader.h"
#include "data/GameImage.h"
#include "gamebuild/GameFile.h"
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
#include "host/LoaderSteps.h"
#include "host/BuiltinFamilies.h"
#include "host/RunnerStartUp.h"
#include "load/Runner_Form.h"
#include "vm/CCode.h"
#include "vm/Code_Variable.h"
#include "vm/Script.h"
#include "world/Run.h"

namespace loadertest {

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<int>& Exits()
{
    static std::vector<int> exits;
    return exits;
}

inline void OnLog(const char* text) { Lines().push_back(text); }

inline void OnExit(int status)
{
    Exits().push_back(status);
    g_ErrorAborting = false;  // the process would have ended here
}

// The registry is process-wide: the families are registered once.
inline int& Registrations()
{
    static int count;
    return count;
}

inline void RegisterOnce()
{
    if (Registrations()++ == 0) InitLCLFunctions();
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lines().clear();
        Exits().clear();
        Runner_ResetAll();
        dialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        exit_ = Error_SetExitHook(OnExit);
        sink_ = Platform_SetLogSink(OnLog);
        LoaderSteps_Install();
        FormHooks.registerBuiltins = RegisterOnce;
    }

    void TearDown() override
    {
        Runner_ResetAll();
        FormHooks = FormHookTable{};
        Error_SetExitHook(exit_);
        Platform_SetLogSink(sink_);
        g_ShowErrorDialogs = dialogs_;
    }

    std::string PathOf(const std::string& name) const { return roots_.bundle + name; }

    // Writes bytes as a bundle file.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(gamebuild::WriteFile(PathOf(name), bytes));
    }

    // Writes the file as game.ios and runs the loading start-up; the status.
    int LoadBytes(const std::vector<uint8_t>& bytes)
    {
        Put("game.ios", bytes);
        Runner_SetGameFile(PathOf("game.ios").c_str());
        Lines().clear();
        return RunnerStartUp_LoadGame();
    }

    // Overwrites the word at offset `at` of the first entry of a chunk of
    // offset-table form (entry count, then entry offsets).
    static void DamageFirstEntry(std::vector<uint8_t>& bytes, const gamebuild::GameFile& file, const char* tag,
                                 uint32_t at, uint32_t value)
    {
        uint32_t entry;
        memcpy(&entry, &bytes[file.chunkOffsets.at(tag) + 12], 4);
        memcpy(&bytes[entry + at], &value, 4);
    }

    int Load(gamebuild::GameFile& file)
    {
        std::string error;
        std::vector<uint8_t> bytes = file.Build(&error);
        EXPECT_FALSE(bytes.empty()) << error;
        return LoadBytes(bytes);
    }

    // Index of the first captured line equal to text, -1 when none.
    static int IndexOf(const std::string& text)
    {
        auto found = std::find(Lines().begin(), Lines().end(), text);
        return found == Lines().end() ? -1 : (int)(found - Lines().begin());
    }

    static bool Logged(const std::string& text) { return IndexOf(text) >= 0; }

    // How many captured lines contain text (error reports among them).
    static int LinesWith(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : Lines()) count += line.find(text) != std::string::npos;
        return count;
    }

    // The first captured line that begins with prefix ("" when none).
    static std::string LineStarting(const std::string& prefix)
    {
        for (const std::string& line : Lines()) {
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
        }
        return "";
    }

    TempRoots roots_;

private:
    bool dialogs_ = false;
    ErrorExitHook exit_ = nullptr;
    PlatformLogSink sink_ = nullptr;
};

}  // namespace loadertest
