// The audio engine over OpenAL Soft's loopback device (22050 Hz, mono,
// float): playback advances only as a test renders samples, so every check
// is sample-exact and no test waits on real time. Sounds come from SOND and
// AUDO chunks written by the game-file writer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "audio/AudioGroup.h"
#include "audio/CSoundAsset.h"
#include "audio/SoundHardware.h"
#include "audio/SoundSystem.h"
#include "audio/Sound_Main.h"
#include "core/Console.h"
#include "data/ChunkReader.h"
#include "data/GameOptions.h"
#include "host/Runner_Reset.h"
#include "gamebuild/GameFile.h"
#include "world/Run.h"

namespace audiotest {

const int RATE = 22050;

// A sawtooth of length samples between -10000 and 9900.
inline std::vector<int16_t> Saw(size_t length)
{
    std::vector<int16_t> samples(length);
    for (size_t i = 0; i < length; i++) samples[i] = (int16_t)((int)(i % 200) * 100 - 10000);
    return samples;
}

// Waits (generously) until the condition holds, for a worker thread; false
// when it never did.
inline bool WaitFor(const std::function<bool()>& condition)
{
    // Generous: a loaded machine runs the audio threads late.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The bytes of a file of tests/audio/fixtures.
inline std::vector<uint8_t> Fixture(const char* name)
{
    const char* source = getenv("LC_TEST_SOURCE_DIR");
    std::string path = std::string(source ? source : ".") + "/tests/audio/fixtures/" + name;
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collects the debug console's lines.
struct ConsoleCapture : tagIConsole {
    tagIConsole* previous;
    std::string text;
    ConsoleCapture() : previous(dbg_csol) { dbg_csol = this; }
    ~ConsoleCapture() override { dbg_csol = previous; }
    void Output(const char* format, ...) override
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

// Runs the SOND, AGRP and AUDO chunks of a whole image through the engine's
// loaders in file order (AUDO as the game file's, group 0), or SOND and AUDO
// through the given ones; false on damage.
inline bool LoadAudioChunks(const std::vector<uint8_t>& image, bool (*sond)(const FormChunk*) = Audio_Load,
                            bool (*audo)(const FormChunk*) = Audio_LoadWAVs)
{
    uint32_t offset = 8;
    while (offset + 8 <= image.size()) {
        FormChunk chunk;
        memcpy(&chunk.tag, &image[offset], 4);
        memcpy(&chunk.size, &image[offset + 4], 4);
        chunk.data = image.data() + offset + 8;
        chunk.base = image.data();
        chunk.baseSize = (uint32_t)image.size();
        if (chunk.size > image.size() - offset - 8) return false;
        if (chunk.tag == FormTag("SOND") && !sond(&chunk)) return false;
        if (chunk.tag == FormTag("AGRP") && !AudioGroup_Load(&chunk)) return false;
        if (chunk.tag == FormTag("AUDO") && !audo(&chunk)) return false;
        offset += 8 + chunk.size;
    }
    return true;
}

// Fills the engine's sound table (or, with Sound_Init, the older system's)
// with sounds of these names and no data (an empty name leaves its slot
// empty).
inline void LoadSoundNames(const std::vector<std::string>& names, bool (*sond)(const FormChunk*) = Audio_Load)
{
    gamebuild::GameFile file;
    file.order = {"GEN8", "OPTN", "STRG"};
    for (const std::string& name : names) {
        file.sounds.push_back({});
        file.sounds.back().present = !name.empty();
        file.sounds.back().name = name;
    }
    ASSERT_TRUE(LoadAudioChunks(file.Build(), sond));
}

// The audio engine (or, for LegacyAudioTest, the older sound system with
// its hardware) over the loopback device; every sound table is emptied at the
// end.
class AudioTest : public ::testing::Test {
protected:
    explicit AudioTest(bool legacy = false) : legacy_(legacy) {}

    void SetUp() override
    {
        Runner_ResetAll();
        flags_ = GameOptions.flags;
        if (legacy_) GameOptions.flags &= ~OPTION_NEW_AUDIO;
        else GameOptions.flags |= OPTION_NEW_AUDIO;
        AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
        SoundSystem_Choose(!legacy_);
        Form_Damaged = false;
        ASSERT_TRUE(AudioDevice_OpenLoopback(RATE, 1));
        if (legacy_) Sound_InitHardware();
        else Audio_Init();
    }

    void TearDown() override
    {
        Runner_ResetAll();
        AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
        GameOptions.flags = flags_;
        Form_Damaged = false;
    }

    // Writes the file's SOND and AUDO chunks and loads them as the game
    // file's (AUDO for group 0), into the system under test; false on damage.
    bool LoadChunks(gamebuild::GameFile& file)
    {
        file.order = {"GEN8", "OPTN", "STRG"};
        image_ = file.Build();
        if (image_.empty()) return false;
        return legacy_ ? LoadAudioChunks(image_, Sound_Init, Wave_Init) : LoadImage();
    }

    bool LoadImage() { return LoadAudioChunks(image_); }

    // One WAV sound per sample list (mono, RATE), named snd0, snd1, ...,
    // loaded and, for the engine, prepared (older system: kind 0 samples, not
    // preloaded).
    void LoadWavs(const std::vector<std::vector<int16_t>>& sounds)
    {
        gamebuild::GameFile file;
        for (size_t i = 0; i < sounds.size(); i++) {
            gamebuild::FileSound sound;
            sound.name = "snd" + std::to_string(i);
            sound.audio = (int32_t)i;
            if (legacy_) {
                sound.kind = 0;
                sound.extension = ".wav";
                sound.fileName = sound.name + ".wav";
            }
            file.sounds.push_back(sound);
            file.audio.push_back(gamebuild::WavImage(RATE, 1, sounds[i]));
        }
        ASSERT_TRUE(LoadChunks(file));
        if (!legacy_) {
            ASSERT_TRUE(Audio_Prepare());
        }
    }

    std::vector<float> Render(int frames)
    {
        std::vector<float> out((size_t)frames);
        AudioDevice_Render(out.data(), frames);
        return out;
    }

    // Switches a test of the older system to the engine, with one prepared
    // WAV sound "aud0" of these samples (the older system's tables stay).
    void UseEngine(const std::vector<int16_t>& samples)
    {
        GameOptions.flags |= OPTION_NEW_AUDIO;
        SoundSystem_Choose(true);
        Audio_Init();
        gamebuild::GameFile file;
        gamebuild::FileSound sound;
        sound.name = "aud0";
        sound.audio = 0;
        file.sounds.push_back(sound);
        file.audio.push_back(gamebuild::WavImage(RATE, 1, samples));
        file.order = {"GEN8", "OPTN", "STRG"};
        engineImage_ = file.Build();
        ASSERT_TRUE(LoadAudioChunks(engineImage_));
        ASSERT_TRUE(Audio_Prepare());
    }

    std::vector<uint8_t> image_;
    std::vector<uint8_t> engineImage_;

private:
    bool legacy_;
    uint32_t flags_ = 0;
};

class LegacyAudioTest : public AudioTest {
protected:
    LegacyAudioTest() : AudioTest(true) {}
};

// Expects out to hold samples (from first) times gain, silence past their end.
inline void ExpectSamples(const std::vector<float>& out, const std::vector<int16_t>& samples, size_t first, float gain)
{
    for (size_t i = 0; i < out.size(); i++) {
        float expected = first + i < samples.size() ? samples[first + i] / 32768.0f * gain : 0.0f;
        ASSERT_NEAR(out[i], expected, 1e-5) << "sample " << first + i;
    }
}

}  // namespace audiotest
