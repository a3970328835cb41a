// The two back ends under the engine: OpenAL Soft over the loopback device,
// whose states and errors must come through in our terms, and the null back
// end, which must touch no device and answer what a missing device means.
#include "audio/AudioBackend.h"

#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "audio/AudioDevice.h"
#include "host/Runner_Reset.h"

namespace {

using audiotest::RATE;

class AudioBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
        ASSERT_TRUE(AudioDevice_OpenLoopback(RATE, 1));
        std::vector<int16_t> saw = audiotest::Saw(400);
        int error = 0;
        buffer_ = AudioBackend_MakeBuffer(saw.data(), (uint32_t)(saw.size() * 2), 1, RATE, &error);
        ASSERT_NE(buffer_, 0u) << error;
        AudioBackend_GenSources(1, &source_);
        ASSERT_EQ(AudioBackend_GetError(), 0);
        AudioBackend_Sourcei(source_, AUDIO_BUFFER, (int)buffer_);
    }

    void TearDown() override
    {
        AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
        AudioBackend_Stop(source_);
        AudioBackend_Sourcei(source_, AUDIO_BUFFER, 0);
        AudioBackend_DeleteSources(1, &source_);
        AudioBackend_DeleteBuffers(1, &buffer_);
        Runner_ResetAll();
    }

    std::vector<float> Render(int frames)
    {
        std::vector<float> out((size_t)frames);
        AudioDevice_Render(out.data(), frames);
        return out;
    }

    uint32_t buffer_ = 0;
    uint32_t source_ = 0;
};

TEST_F(AudioBackendTest, OpenALStatesComeThroughInOurTerms)
{
    EXPECT_TRUE(AudioBackend_HasDevice());
    EXPECT_EQ(AudioBackend_SourceState(source_, AUDIO_SOURCE_STOPPED), AUDIO_SOURCE_INITIAL);
    AudioBackend_Sourcei(source_, AUDIO_LOOPING, 5);  // any true value loops
    int looping = -1;
    AudioBackend_GetSourcei(source_, AUDIO_LOOPING, &looping);
    EXPECT_EQ(looping, 1);
    struct Step {
        void (*action)(uint32_t);
        AudioSourceState state;
    } steps[] = {{AudioBackend_Play, AUDIO_SOURCE_PLAYING},
                 {AudioBackend_Pause, AUDIO_SOURCE_PAUSED},
                 {AudioBackend_Play, AUDIO_SOURCE_PLAYING},
                 {AudioBackend_Stop, AUDIO_SOURCE_STOPPED},
                 {AudioBackend_Rewind, AUDIO_SOURCE_INITIAL}};
    for (const Step& step : steps) {
        step.action(source_);
        EXPECT_EQ(AudioBackend_SourceState(source_, AUDIO_SOURCE_STOPPED), step.state);
    }
    int size = 0, channels = 0, bits = 0, rate = 0;
    AudioBackend_GetBufferi(buffer_, AUDIO_BUFFER_SIZE, &size);
    AudioBackend_GetBufferi(buffer_, AUDIO_BUFFER_CHANNELS, &channels);
    AudioBackend_GetBufferi(buffer_, AUDIO_BUFFER_BITS, &bits);
    AudioBackend_GetBufferi(buffer_, AUDIO_BUFFER_FREQUENCY, &rate);
    EXPECT_EQ(size, 800);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(rate, RATE);
}

// A query OpenAL refuses leaves the caller's value and leaves an error, which
// the next query clears; without a current context there is no error to see.
TEST_F(AudioBackendTest, OpenALRefusalsLeaveTheOutputAndReportOnce)
{
    const uint32_t NOT_A_SOURCE = 0x7FFFFFF0u;
    int value = 1234;
    AudioBackend_GetSourcei(NOT_A_SOURCE, AUDIO_BUFFERS_QUEUED, &value);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(AudioBackend_SourceState(NOT_A_SOURCE, AUDIO_SOURCE_PAUSED), AUDIO_SOURCE_PAUSED);
    EXPECT_NE(AudioBackend_GetError(), 0);
    EXPECT_EQ(AudioBackend_GetError(), 0);

    AudioDevice_LetGoContext();
    EXPECT_FALSE(AudioBackend_HasDevice());
    AudioBackend_Play(source_);
    EXPECT_EQ(AudioBackend_GetError(), 0);
    AudioDevice_TakeBackContext();
    EXPECT_TRUE(AudioBackend_HasDevice());
    EXPECT_EQ(AudioBackend_SourceState(source_, AUDIO_SOURCE_STOPPED), AUDIO_SOURCE_INITIAL);
}

// The null back end plays nothing on the open device, makes nothing, and
// leaves every output as the caller set it.
TEST_F(AudioBackendTest, TheNullBackEndTouchesNoDevice)
{
    AudioBackend_Choose(AUDIO_BACKEND_NULL);
    EXPECT_FALSE(AudioBackend_HasDevice());
    AudioBackend_Sourcef(source_, AUDIO_GAIN, 0.5f);
    AudioBackend_Play(source_);
    EXPECT_EQ(AudioBackend_GetError(), 0);
    for (float sample : Render(200)) ASSERT_EQ(sample, 0.0f);

    uint32_t names[3] = {7, 7, 7};
    AudioBackend_GenSources(3, names);
    EXPECT_EQ(names[0] + names[1] + names[2], 0u);
    names[0] = 7;
    AudioBackend_UnqueueBuffers(source_, 1, names);
    EXPECT_EQ(names[0], 0u);
    int value = 1234;
    float gain = 2.5f;
    AudioBackend_GetSourcei(source_, AUDIO_BUFFERS_PROCESSED, &value);
    AudioBackend_GetSourcef(source_, AUDIO_GAIN, &gain);
    AudioBackend_GetBufferi(buffer_, AUDIO_BUFFER_SIZE, &value);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(gain, 2.5f);
    EXPECT_EQ(AudioBackend_SourceState(source_, AUDIO_SOURCE_STOPPED), AUDIO_SOURCE_STOPPED);

    std::vector<uint8_t> wav = gamebuild::WavImage(RATE, 1, audiotest::Saw(10));
    EXPECT_EQ(AudioBackend_BufferFromFileImage(wav.data(), (int)wav.size()), 0u);
    EXPECT_NE(AudioBackend_FileError(), 0);
    int error = -1;
    int16_t pcm[4] = {};
    EXPECT_EQ(AudioBackend_MakeBuffer(pcm, sizeof pcm, 1, RATE, &error), 0u);
    EXPECT_EQ(error, 0);

    // The source was neither started nor changed on the device.
    AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
    EXPECT_EQ(AudioBackend_SourceState(source_, AUDIO_SOURCE_STOPPED), AUDIO_SOURCE_INITIAL);
    AudioBackend_GetSourcef(source_, AUDIO_GAIN, &gain);
    EXPECT_EQ(gain, 1.0f);
}

// Starting keeps a device already open; the null back end opens none.
TEST_F(AudioBackendTest, StartOpensOnlyForOpenAL)
{
    AudioBackend_Start(16);
    EXPECT_EQ(AudioBackend_Chosen(), AUDIO_BACKEND_OPENAL);
    EXPECT_GT(AudioDevice_SourceLimit(), 16);  // the loopback device's, kept
    AudioBackend_Stop(source_);
    AudioBackend_Sourcei(source_, AUDIO_BUFFER, 0);
    AudioBackend_DeleteSources(1, &source_);
    AudioBackend_DeleteBuffers(1, &buffer_);
    source_ = buffer_ = 0;
    AudioDevice_Close();
    AudioBackend_Choose(AUDIO_BACKEND_NULL);
    AudioBackend_Start(16);
    EXPECT_EQ(AudioBackend_Chosen(), AUDIO_BACKEND_NULL);
    EXPECT_FALSE(AudioDevice_HasContext());
}

}  // namespace
