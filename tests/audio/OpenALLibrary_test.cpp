// OpenAL Soft and freealut loaded at run time: a library that cannot be
// loaded must look to the game like a device that cannot be opened (the
// runner's line, the null back end, calls that do nothing), and the device
// opened on the start-up thread must be the one the start-up then uses.
#include "audio/OpenALLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "host/Runner_Reset.h"

namespace {

using audiotest::ConsoleCapture;
using audiotest::RATE;

const char NO_DEVICE[] = "No sound device: the game runs without sound\n";

class OpenALLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_ResetAll(); }

    void TearDown() override
    {
        AudioDevice_Close();
        OpenALLibrary_SetFiles(nullptr, nullptr);
        AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
        Runner_ResetAll();
    }
};

struct MissingCase {
    const char* openal;
    const char* alut;
    bool early;  // through the start-up thread
};

TEST_F(OpenALLibraryTest, AMissingLibraryGivesTheNullBackEndWithTheNoDeviceLine)
{
    const MissingCase cases[] = {
        {"libopenal-missing.so.1", nullptr, false},
        {nullptr, "libalut-missing.so.0", false},
        {"libopenal-missing.so.1", nullptr, true},
        {nullptr, "libalut-missing.so.0", true},
    };
    for (const MissingCase& c : cases) {
        std::string missing = c.openal ? c.openal : c.alut;
        SCOPED_TRACE(missing + (c.early ? " (start-up thread)" : ""));
        AudioDevice_Close();
        OpenALLibrary_SetFiles(c.openal, c.alut);
        if (c.early) AudioDevice_StartOpening();
        AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
        ConsoleCapture console;
        AudioBackend_Start(16);
        EXPECT_EQ(AudioBackend_Chosen(), AUDIO_BACKEND_NULL);
        EXPECT_FALSE(AudioDevice_HasContext());
        EXPECT_NE(console.text.find("Sound library not loaded: " + missing), std::string::npos) << console.text;
        EXPECT_NE(console.text.find(NO_DEVICE), std::string::npos) << console.text;
        // The line naming the device comes last, as when a device is missing.
        EXPECT_EQ(console.text.size() - console.text.rfind(NO_DEVICE), sizeof NO_DEVICE - 1) << console.text;
        EXPECT_NE(std::string(OpenALLibrary_Failure()).find(missing), std::string::npos) << OpenALLibrary_Failure();
        // Tests and recorders get nothing either, and the table does nothing.
        EXPECT_FALSE(AudioDevice_OpenLoopback(RATE, 1));
        EXPECT_EQ(AudioDevice_Capture()->deviceNames(), nullptr);
        EXPECT_EQ(AL.alcOpenDevice(nullptr), nullptr);
        EXPECT_EQ(AL.alGetError(), AL_NO_ERROR);
        EXPECT_EQ(AL.alutCreateBufferFromFileImage("RIFF", 4), 0u);
    }
    // Pointed back at the system's libraries, the device opens again.
    OpenALLibrary_SetFiles(nullptr, nullptr);
    AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
    EXPECT_TRUE(AudioDevice_OpenLoopback(RATE, 1));
    EXPECT_TRUE(AudioDevice_HasContext());
    EXPECT_STREQ(OpenALLibrary_Failure(), "");
}

// The start-up thread's device (the null driver's here) is the one opened;
// one nobody takes is closed with the rest.
TEST_F(OpenALLibraryTest, TheStartUpThreadsDeviceIsTheOneOpened)
{
    AudioDevice_StartOpening();
    AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
    ConsoleCapture console;
    AudioBackend_Start(40);
    EXPECT_EQ(AudioBackend_Chosen(), AUDIO_BACKEND_OPENAL);
    EXPECT_TRUE(AudioDevice_HasContext());
    EXPECT_GE(AudioDevice_SourceLimit(), 40);
    EXPECT_EQ(console.text, "");
    uint32_t source = 0;
    AudioBackend_GenSources(1, &source);
    EXPECT_NE(source, 0u);
    EXPECT_EQ(AudioBackend_GetError(), 0);
    AudioBackend_DeleteSources(1, &source);
    AudioDevice_Close();
    EXPECT_FALSE(AudioDevice_HasContext());

    // Opened and never taken: closing ends the thread and the device, and a
    // later open makes its own.
    AudioDevice_StartOpening();
    AudioDevice_Close();
    AudioBackend_Start(16);
    EXPECT_EQ(AudioBackend_Chosen(), AUDIO_BACKEND_OPENAL);
    EXPECT_TRUE(AudioDevice_HasContext());
}

}  // namespace
