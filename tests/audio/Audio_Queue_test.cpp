/*
 * Checks sounds made from byte buffers and the play queues that chain them. A queue turns each
 * buffer it is given into a buffer sound, plays them in order on one voice, and reports every
 * buffer back in an event once it is played or the queue is freed. Samples fills a byte buffer,
 * Render advances playback, Audio_Tick posts the events, and Expect compares the output with the
 * source samples. Ids of buffer sounds count from 100000 and those of queues from 200000.
 */
#include "audio/Audio_Queue.h"

#include <AL/al.h>

#include "audio/AudioState.h"
#include "AudioEvents.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/CAudioVoice.h"
#include "io/Buffer_Manager.h"

namespace {

using audiotest::AudioTest;
using audiotest::Saw;

class QueueTest : public AudioTest {
protected:
    void TearDown() override
    {
        audiotest::TakeEvents();
        AudioTest::TearDown();
    }

    // A byte buffer holding the samples as signed 16-bit.
    int Samples(const std::vector<int16_t>& samples)
    {
        int index = Buffer_Create((int)(samples.size() * 2), eBuffer_Fixed, 1);
        memcpy(Buffer_Get(index)->data, samples.data(), samples.size() * 2);
        return index;
    }

    // Compares at full gain, starting at sample first of the source, and expects silence past its
    // end. A mismatch leaves only this helper, so the calling test goes on.
    void Expect(const std::vector<float>& out, const std::vector<int16_t>& samples, size_t first = 0)
    {
        for (size_t i = 0; i < out.size(); i++) {
            float expected = first + i < samples.size() ? samples[first + i] / 32768.0f : 0.0f;
            ASSERT_NEAR(out[i], expected, 1e-5) << "sample " << i;
        }
    }
};

TEST_F(QueueTest, ABufferSoundPlaysACopyOfItsBytes)
{
    std::vector<int16_t> saw = Saw(2000);
    int buffer = Samples(saw);
    // The offset is in bytes, so 200 skips 100 samples, and a length of 0 takes all the rest: 3800
    // bytes, or 1900 samples.
    int32_t id = Audio_CreateBufferSound(buffer, eBuffer_S16, audiotest::RATE, 200, 0, 0);
    EXPECT_EQ(id, 100000);
    EXPECT_EQ(Audio_GetType(id), 0);
    EXPECT_FALSE(Audio_Exists(id));
    memset(Buffer_Get(buffer)->data, 0, 4000);  // the sound keeps its copy
    EXPECT_GT(Audio_PlaySimpleSound(id, 0, 1), 0);
    Expect(Render(1000), saw, 100);
    EXPECT_NEAR(Audio_GetSoundLength(id), 1900.0f / audiotest::RATE, 1e-6);
    EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    EXPECT_EQ(Audio_FreeBufferSound(id), 0);
    EXPECT_EQ(Audio_GetSound(id), nullptr);
}

TEST_F(QueueTest, RatesAreClampedAndLengthsFollowTheFormat)
{
    // The 176400 bytes are divided by the bytes per frame and the clamped rate. Channel value 1
    // means two samples per frame, while 0 and 2 mean one. S16 with value 1 gives 176400 / 4 /
    // 44100 = 1 second; S16 with value 0 at 500 Hz is raised to 1000 Hz and gives 176400 / 2 /
    // 1000 = 88.2.
    int buffer = Buffer_Create(4 * 44100, eBuffer_Fixed, 1);
    struct Case {
        int format, rate, channels, frequency;
        float length;
    } cases[] = {
        {eBuffer_S16, 44100, 1, 44100, 1.0f}, {eBuffer_S16, 500, 0, 1000, 88.2f},
        {eBuffer_U8, 96000, 2, 48000, 3.675f}, {eBuffer_U8, 44100, 1, 44100, 2.0f},
    };
    for (const Case& c : cases) {
        int32_t id = Audio_CreateBufferSound(buffer, c.format, c.rate, 0, 0, c.channels);
        ASSERT_GE(id, 100000);
        ALint frequency = 0;
        // The rate is read back from OpenAL itself, which shows that the clamped value is the one
        // playback uses.
        alGetBufferi((ALuint)Audio_GetSound(id)->buffer, AL_FREQUENCY, &frequency);
        EXPECT_EQ(frequency, c.frequency) << c.rate;
        EXPECT_NEAR(Audio_GetSound(id)->length, c.length, 1e-4) << c.rate;
    }
    // The table grows by 16 and reuses the first empty slot.
    EXPECT_EQ(g_Audio.assets.bufferSounds.count, 16);
    Audio_FreeBufferSound(100001);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, 0, 0, 0), 100001);
}

TEST_F(QueueTest, BadBuffersOffsetsAndLengthsAreRefused)
{
    audiotest::ConsoleCapture console;
    int buffer = Buffer_Create(100, eBuffer_Fixed, 1);
    int empty = Buffer_Create(0, eBuffer_Grow, 1);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, 101, 0, 0), -1);
    EXPECT_NE(console.text.find("audio_create_buffer_sound: not enough data in buffer to create sound with offset 101 "
                                "length 0"),
              std::string::npos);
    // Offset and length are each within the 100 bytes, but together they reach 101.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, 50, 51, 0), -1);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, 10, -4, 0), -1);
    // The sum of these two does not fit a signed 32-bit int, so a bounds check on a wrapped sum
    // could let them through.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, 0x7FFFFFF0, 0x20, 0), -1);
    EXPECT_EQ(Audio_CreateBufferSound(99, eBuffer_S16, 8000, 0, 0, 0), -1);
    EXPECT_NE(console.text.find("audio_create_buffer_sound: Invalid buffer id: 99\n"), std::string::npos);
    EXPECT_EQ(Audio_CreateBufferSound(empty, eBuffer_S16, 8000, 0, 0, 0), -1);
    EXPECT_NE(console.text.find("not queueing data, buffer 1 is empty\n"), std::string::npos);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S32, 8000, 0, 0, 0), -1);
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, 0, 0, 3), -1);
    EXPECT_EQ(Audio_CreatePlayQueue(eBuffer_S16, 8000, -1), -1);
    EXPECT_EQ(Audio_CreatePlayQueue(eBuffer_F32, 8000, 0), -1);
    // A refused call must not even grow the table, and the first accepted sound below still gets
    // the first id.
    EXPECT_EQ(g_Audio.assets.bufferSounds.count, 0);
    // A negative offset counts from the start.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, eBuffer_S16, 8000, -5, 100, 0), 100000);
}

TEST_F(QueueTest, AQueuePlaysItsBuffersInOrderAndReportsEachOnce)
{
    audiotest::ConsoleCapture console;
    std::vector<int16_t> first = Saw(1000), second(1500, 1234);
    int a = Samples(first), b = Samples(second);
    int32_t queue = Audio_CreatePlayQueue(eBuffer_S16, audiotest::RATE, 0);
    EXPECT_EQ(queue, 200000);
    EXPECT_NE(console.text.find("create queue 200000\n"), std::string::npos);
    EXPECT_EQ(Audio_QueueSound(queue + 1, a, 0, 0), -1);
    int32_t voice = Audio_QueueSound(queue, a, 0, 0);
    EXPECT_EQ(voice, 400001);
    // Both buffers go to the same voice, so queueing again returns the same id; starting playback
    // then hands out a new one.
    EXPECT_EQ(Audio_QueueSound(queue, b, 0, 0), voice);
    EXPECT_EQ(Audio_PlaySimpleSound(queue, 0, 1), 400002);
    EXPECT_EQ(Audio_PlaySimpleSound(queue, 0, 1), -1);  // already playing
    std::vector<int16_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    // 1200 samples cover the whole first buffer and 200 of the second, with no gap between them.
    // Only the first is finished, so the tick reports one event.
    Expect(Render(1200), both);
    Audio_Tick();
    std::vector<audiotest::PostedEvent> events = audiotest::TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 74);
    EXPECT_EQ(events[0].values["queue_id"], "200000");
    EXPECT_EQ(events[0].values["buffer_id"], std::to_string(a));
    EXPECT_EQ(events[0].values["queue_shutdown"], "0");
    // The second buffer has 1300 samples left, so the last 200 rendered here are silence.
    Expect(Render(1500), both, 1200);
    Audio_Tick();
    events = audiotest::TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values["buffer_id"], std::to_string(b));
    // The played buffer sounds are gone.
    EXPECT_EQ(Audio_GetSound(100000), nullptr);
    EXPECT_EQ(Audio_GetSound(100001), nullptr);
}

TEST_F(QueueTest, FreeingAQueueReturnsEveryBufferWithShutdown)
{
    int a = Samples(Saw(1000)), b = Samples(Saw(500));
    int32_t queue = Audio_CreatePlayQueue(eBuffer_S16, audiotest::RATE, 0);
    Audio_QueueSound(queue, a, 0, 0);
    Audio_QueueSound(queue, b, 0, 0);
    Audio_PlaySimpleSound(queue, 0, 1);
    // Leaves the first buffer partly played and the second untouched; freeing the queue must
    // return both, in queue order.
    Render(100);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    std::vector<audiotest::PostedEvent> events = audiotest::TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].values["buffer_id"], std::to_string(a));
    EXPECT_EQ(events[1].values["buffer_id"], std::to_string(b));
    for (auto& event : events) EXPECT_EQ(event.values["queue_shutdown"], "1");
    EXPECT_EQ(Audio_GetSound(100000), nullptr);
    EXPECT_EQ(Audio_GetSound(100001), nullptr);
    std::vector<float> out = Render(200);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
}

// A buffer sound holds its byte buffer: the use count rises with each sound
// made from it and drops when the sound is freed (also when a queue returns it).
TEST_F(QueueTest, BufferSoundsHoldTheirBufferUntilFreed)
{
    int buffer = Samples(Saw(1000));
    int32_t first = Audio_CreateBufferSound(buffer, eBuffer_S16, audiotest::RATE, 0, 0, 0);
    int32_t second = Audio_CreateBufferSound(buffer, eBuffer_S16, audiotest::RATE, 0, 0, 0);
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 2);
    EXPECT_EQ(Audio_FreeBufferSound(first), 1);
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 1);
    EXPECT_EQ(Audio_FreeBufferSound(second), 1);
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
    int32_t queue = Audio_CreatePlayQueue(eBuffer_S16, audiotest::RATE, 0);
    // The queue makes its own buffer sound from the bytes, which is what raises the use count
    // here.
    Audio_QueueSound(queue, buffer, 0, 0);
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 1);
    Audio_FreePlayQueue(queue);
    EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
    // A sound outliving its buffer (deleted by the table itself) frees cleanly.
    int32_t orphan = Audio_CreateBufferSound(buffer, eBuffer_S16, audiotest::RATE, 0, 0, 0);
    // The sound has its own copy of the bytes, but on being freed it still has to give up its hold
    // on a buffer that no longer exists.
    Buffer_Delete(buffer);
    EXPECT_EQ(Audio_FreeBufferSound(orphan), 1);
}

// audio_channel_num rebuilds every voice: the queue takes a new voice for its
// next buffer instead of the deleted one.
TEST_F(QueueTest, AQueueFindsItsVoiceAgainAfterTheVoicesAreRebuilt)
{
    std::vector<int16_t> second(800, 2222);
    int a = Samples(Saw(1000)), b = Samples(second);
    int32_t queue = Audio_CreatePlayQueue(eBuffer_S16, audiotest::RATE, 0);
    int32_t before = Audio_QueueSound(queue, a, 0, 0);
    Audio_PlaySimpleSound(queue, 0, 1);
    Render(100);
    // Asks for a count different from the present one, so that the voices really are rebuilt.
    Audio_SetChannelCount(g_Audio.engine.sourceCount + 8);
    int32_t after = Audio_QueueSound(queue, b, 0, 0);
    EXPECT_GT(after, before);
    EXPECT_GT(Audio_PlaySimpleSound(queue, 0, 1), 0);
    // The output starts at the first sample of b: what was left of a is not carried over to the
    // new voice.
    Expect(Render(800), second);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
}

}  // namespace
