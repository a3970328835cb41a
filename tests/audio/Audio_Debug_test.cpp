/*
 * Compares the debug display of playing sources, call by call, with a list of expected drawings.
 * The painter's functions append each text and rectangle to one global list, which a test clears
 * just before it asks for the display. Fixed character and line sizes make every position
 * computable by hand.
 */
#include "audio/Audio_Debug.h"

#include <AL/al.h>

#include <string>
#include <vector>

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/CAudioVoice.h"

namespace {

using audiotest::AudioTest;
using audiotest::Saw;

// What the display drew: texts with their place and colours, and rectangles.
struct Drawn {
    int x, y, width, height;
    uint32_t outline, colour;
    std::string text;  // empty for a rectangle

    bool operator==(const Drawn& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height &&
               outline == other.outline && colour == other.colour && text == other.text;
    }
};

std::vector<Drawn> g_drawn;

// Every character is 6 pixels wide; a line is 12 high.
int TextWidth(const char* text) { return 6 * (int)std::string(text).size(); }
void Print(int x, int y, uint32_t outline, uint32_t colour, const char* text)
{
    // A text is stored with no size, and a rectangle with no outline and an empty text, so one
    // record type and one comparison serve both.
    g_drawn.push_back({x, y, 0, 0, outline, colour, text});
}
void FillRect(int x, int y, int width, int height, uint32_t colour)
{
    g_drawn.push_back({x, y, width, height, 0, colour, ""});
}

const AudioDebugPainter PAINTER = {TextWidth, 12, Print, FillRect};

// Eight digits padded with zeros: 1000 becomes "000003e8".
std::string Hex(int value)
{
    char text[16];
    snprintf(text, sizeof text, "%08x", value);
    return text;
}

TEST_F(AudioTest, WithNothingPlayingTheSourceDisplayDrawsNothing)
{
    g_drawn.clear();
    Audio_DebugDrawSources(&PAINTER);
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(AudioTest, EachPlayingSourceHasARowWithItsQueueAndPlayCursor)
{
    LoadWavs({Saw(4000), Saw(4000)});
    // Sound 1 is played first and so takes the first source and row 0; sound 0 lands in row 1.
    Audio_PlaySimpleSound(1, 1, 1);
    Audio_PlaySimpleSound(0, 1, 1);
    Audio_SetSoundGain(0, 0, 0.5f);
    Audio_Tick();
    // Playback advances only by rendering, so this puts both play cursors at exactly sample 1000.
    Render(1000);
    g_drawn.clear();
    Audio_DebugDrawSources(&PAINTER);

    // Columns: w3 18, w5 30, w8 48; the bars start at 10 + 144 + 36 + 30.
    const uint32_t outline = 0x0FF00000u, white = 0xFFFFFFFFu, mark = 0xFF0000FFu;
    std::vector<Drawn> expected;
    for (int row = 0; row < 2; row++) {
        uint32_t source = g_Audio.engine.sourceNames[row];
        ALint buffer = 0;
        alGetSourcei(source, AL_BUFFER, &buffer);
        int y = 100 + 12 * row;
        // Gain is shown scaled by 65536: the untouched sound 1 gives 65536, and sound 0 at 0.5
        // gives 32768.
        int gain = row == 0 ? 65536 : 32768;
        expected.push_back({10, y, 0, 0, outline, white, std::to_string(source)});
        expected.push_back({58, y, 0, 0, outline, white, std::to_string(buffer)});
        expected.push_back({106, y, 0, 0, outline, white, "0"});
        expected.push_back({124, y, 0, 0, outline, white, "1"});
        expected.push_back({142, y, 0, 0, outline, white, std::to_string(gain)});
        expected.push_back({172, y, 0, 0, outline, white, Hex(1000)});
        expected.push_back({220, y, 100, 12, 0, white, ""});
        expected.push_back({260, y, 0, 0, outline, mark, "0"});
        // 16-bit mono: the cursor is 2 x 1000 x 100 / 8000 = 25 into the bar.
        expected.push_back({245, y, 1, 12, 0, mark, ""});
    }
    // Stops the test on a different count, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(g_drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_TRUE(g_drawn[i] == expected[i]) << i << ": " << g_drawn[i].x << "," << g_drawn[i].y << " '"
                                               << g_drawn[i].text << "'";
    }
}

}  // namespace
