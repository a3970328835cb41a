/*
 * Runs the recorder functions of the audio engine against a fake capture device, a table of plain
 * functions over one global record. A test sets how many samples wait, Audio_Tick pulls them
 * through Capture into a byte buffer, and that buffer's id arrives in a posted event. The record
 * also shows whether the engine started and closed the device. The fixture gives each test a fresh
 * record and installs the fake once the engine is up.
 */
#include "audio/AudioRecorder.h"

#include "AudioEvents.h"
#include "AudioTestSupport.h"
#include "io/Buffer_Manager.h"

namespace {

using audiotest::AudioTest;

// A capture device of two microphones whose second cannot be opened; the
// test says how many samples wait.
struct FakeMicrophone {
    int waiting = 0;
    int next = 0;  // the value of the next sample captured
    bool started = false;
    bool closed = false;
};

FakeMicrophone g_microphone;

// The names stand one after another, each ended by a zero, with an empty name ending the list; the
// literal's own terminator supplies that last zero.
const char* Names() { return "mic A\0mic B\0"; }

void* Open(const char* name, int rate, int bufferSamples)
{
    // Accepts exactly one set of arguments, so a wrong rate or buffer size from the engine shows
    // up as a failed start, and "mic B" gives the test its device that cannot be opened.
    if (strcmp(name, "mic A") != 0 || rate != 16000 || bufferSamples != 32000) return nullptr;
    g_microphone.closed = false;
    return &g_microphone;
}

void Start(void* device) { ((FakeMicrophone*)device)->started = true; }
void Stop(void* device) { ((FakeMicrophone*)device)->started = false; }
void Close(void* device) { ((FakeMicrophone*)device)->closed = true; }
int Available(void* device) { return ((FakeMicrophone*)device)->waiting; }

void Capture(void* device, void* out, int samples)
{
    FakeMicrophone* microphone = (FakeMicrophone*)device;
    // The numbering runs on across calls, so a sample's value is its position in the whole capture
    // and a lost or repeated sample would show.
    for (int i = 0; i < samples; i++) ((int16_t*)out)[i] = (int16_t)microphone->next++;
    microphone->waiting -= samples;
}

const AudioCaptureDevice g_fake = {Names, Open, Start, Stop, Close, Available, Capture};

class RecorderTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        g_microphone = FakeMicrophone();
        AudioDevice_SetCapture(&g_fake);
    }
    void TearDown() override
    {
        audiotest::TakeEvents();
        AudioTest::TearDown();
        // The device functions go away only after the base class has reset the runner, because a
        // test may end with a recording still running.
        AudioDevice_SetCapture(nullptr);
    }
};

TEST_F(RecorderTest, DevicesAreListedWithTheirInformation)
{
    audiotest::ConsoleCapture console;
    EXPECT_EQ(Audio_GetRecorderCount(), 2);
    int map = Audio_GetRecorderInfo(1);
    ASSERT_GE(map, 0);
    std::map<std::string, std::string> values;
    CDS_Map* record = DS_GetMap(map);
    // Copying the entries into a sorted std::map makes the comparison independent of the order in
    // which the engine's map yields its keys.
    for (RValue* key = record->FindFirst(); key; key = record->FindNext(key)) {
        values[audiotest::Text(*key)] = audiotest::Text(record->Find(key)->value);
    }
    // The map belongs to the caller, who must destroy it.
    DS_MapDestroy(map);
    EXPECT_EQ(values, (std::map<std::string, std::string>{
                          {"name", "mic B"}, {"index", "1"}, {"data_format", "4"}, {"sample_rate", "16000"},
                          {"channels", "0"}}));
    EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
    EXPECT_NE(console.text.find("audio_get_recorder_info: device 2 no longer attached\n"), std::string::npos);
    EXPECT_EQ(Audio_GetRecorderInfo(3), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_NE(console.text.find("audio_get_recorder_info: device -1 not available\n"), std::string::npos);
}

TEST_F(RecorderTest, ARecorderHandsOverWhatItCapturedInBuffers)
{
    audiotest::ConsoleCapture console;
    // The result is dropped: the call is made to fill the recorder list that the start calls
    // index.
    Audio_GetRecorderCount();
    EXPECT_EQ(Audio_StartRecording(0), 0);
    EXPECT_TRUE(g_microphone.started);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_NE(console.text.find("audio_start_recording: device 0 already recording\n"), std::string::npos);
    EXPECT_EQ(Audio_StartRecording(1), -1);
    EXPECT_NE(console.text.find("audio_start_recording : Unable to open recording device 'mic B'\n"),
              std::string::npos);
    EXPECT_EQ(Audio_StartRecording(2), -1);
    EXPECT_EQ(Audio_StartRecording(3), -1);
    EXPECT_NE(console.text.find("audio_start_recording: device 3 out of range\n"), std::string::npos);
    // A tenth of a second waiting is not yet enough.
    g_microphone.waiting = 1600;
    Audio_Tick();
    EXPECT_TRUE(audiotest::TakeEvents().empty());
    // One sample more than a tenth of a second at 16000 Hz, and the tick takes all 1601 of them.
    g_microphone.waiting = 1601;
    Audio_Tick();
    EXPECT_EQ(g_microphone.waiting, 0);
    int bufferIndex = 0;
    // The buffer has to be examined before the events are taken, since it is gone afterwards.
    IBuffer* buffer = Buffer_Get(bufferIndex);
    ASSERT_NE(buffer, nullptr);
    // 1601 samples of 2 bytes make 3202 bytes.
    EXPECT_EQ(buffer->usedSize, 3202);
    EXPECT_EQ(((int16_t*)buffer->data)[1600], 1600);
    std::vector<audiotest::PostedEvent> events = audiotest::TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 73);
    EXPECT_EQ(events[0].values["buffer_id"], "0");
    EXPECT_EQ(events[0].values["channel_index"], "0");
    EXPECT_EQ(events[0].values["data_len"], "3202");
    EXPECT_EQ(Buffer_Get(bufferIndex), nullptr);  // deleted after its event
    EXPECT_EQ(Audio_StopRecording(0), 0);
    EXPECT_TRUE(g_microphone.closed);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_NE(console.text.find("audio_stop_recording : recorder 0 is not currently recording\n"), std::string::npos);
    // A stopped device can record again.
    EXPECT_EQ(Audio_StartRecording(0), 0);
}

TEST_F(RecorderTest, WithoutCaptureDevicesThereAreNoRecorders)
{
    const AudioCaptureDevice none = {[]() -> const char* { return nullptr; }, Open, Start, Stop, Close, Available,
                                     Capture};
    AudioDevice_SetCapture(&none);
    EXPECT_EQ(Audio_GetRecorderCount(), 0);
    EXPECT_EQ(Audio_StartRecording(0), -1);
}

}  // namespace
