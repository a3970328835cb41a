/*
 * Checks the debug display of streamed sync groups with a painter that records each text, colour
 * and rectangle instead of drawing. The display is asked for with no group chosen, with a group
 * chosen but none created, and with one Ogg stream playing.
 */
#include <AL/al.h>

#include "AudioTestSupport.h"
#include "audio/AudioState.h"
#include "audio/Audio_Debug.h"
#include "audio/Audio_Stream.h"
#include "audio/OggSyncThread.h"

namespace {

using audiotest::AudioTest;
using audiotest::Fixture;
using audiotest::WaitFor;

struct Drawn {
    std::vector<std::string> texts;
    std::vector<uint32_t> colours;
    std::vector<int> rects;  // x of each rectangle
};
Drawn g_drawn;

// Lambdas without captures convert to the plain function pointers of the painter, which is why
// they write to a global.
const AudioDebugPainter g_painter = {
    [](const char* text) { return (int)strlen(text) * 8; },
    10,
    [](int, int, uint32_t, uint32_t colour, const char* text) {
        g_drawn.texts.push_back(text);
        g_drawn.colours.push_back(colour);
    },
    [](int x, int, int, int, uint32_t) { g_drawn.rects.push_back(x); },
};

TEST_F(AudioTest, TheStreamDisplayShowsTheChosenSyncGroup)
{
    gamebuild::GameFile file;
    gamebuild::FileSound sound;
    sound.name = "tone";
    sound.kind = 102;
    sound.audio = 0;
    sound.fileName = "tone.ogg";
    file.sounds = {sound};
    file.audio = {Fixture("tone.ogg")};
    ASSERT_TRUE(LoadChunks(file));
    Audio_Prepare();
    g_drawn = Drawn();
    Audio_SetSyncGroupDebug(-1);
    Audio_DebugDrawStreams(&g_painter);
    EXPECT_TRUE(g_drawn.texts.empty());
    // Choosing group 0 is enough to get the count line, even though no group exists yet.
    Audio_SetSyncGroupDebug(0);
    Audio_DebugDrawStreams(&g_painter);
    EXPECT_EQ(g_drawn.texts, std::vector<std::string>{"Audio Sync Count 0"});
    int group = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(group, 0);
    Audio_StartSyncGroup(group);
    OggSyncThread* record = g_Audio.ogg.GetSyncGroup(group);
    // A worker thread fills the stream, so the test waits until both buffers are queued; drawing
    // earlier would make the buffer count and the byte figures depend on timing.
    ASSERT_TRUE(WaitFor([&] {
        ALint queued = 0;
        alGetSourcei(record->source, AL_BUFFERS_QUEUED, &queued);
        return queued == 2;
    }));
    // Drops the count line recorded above, so that the indices below start at this drawing.
    g_drawn = Drawn();
    Audio_DebugDrawStreams(&g_painter);
    ASSERT_EQ(g_drawn.texts.size(), 3u);
    EXPECT_EQ(g_drawn.texts[0], "Audio Sync Count 1 Debug 0, 1 channels, 0 fails");
    EXPECT_EQ(g_drawn.texts[1], "2 buffers queued");
    EXPECT_EQ(g_drawn.texts[2], "Channel 0 : tone.ogg : 5512 bytes 1 channels 22050 hz synclen 5512 (5360)");
    EXPECT_EQ(g_drawn.colours[2], 0xFF00FF00u);
    EXPECT_EQ(g_drawn.rects, (std::vector<int>{10, 10, 115}));
}

}  // namespace
