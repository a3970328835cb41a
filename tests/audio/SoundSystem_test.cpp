#include "audio/SoundSystem.h"

#include <gtest/gtest.h>

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Stream.h"
#include "audio/CAudioEmitter.h"
#include "audio/CAudioVoice.h"

namespace {

using audiotest::Saw;

class OlderGameTest : public audiotest::LegacyAudioTest {};
class EngineGameTest : public audiotest::AudioTest {};

// Either order of the two choices gives the same system: the game's option
// is chosen at load, and the back end may fall to none after it.
TEST(SoundSystemChoice, TheEngineNeedsItsOptionAndAnAudioBackEnd)
{
    struct Case {
        bool newAudio;
        AudioBackendKind backend;
        const SoundSystem* system;
    };
    const Case cases[] = {{true, AUDIO_BACKEND_OPENAL, &SoundSystem_Engine},
                          {false, AUDIO_BACKEND_OPENAL, &SoundSystem_Older},
                          {true, AUDIO_BACKEND_NULL, &SoundSystem_Silent},
                          {false, AUDIO_BACKEND_NULL, &SoundSystem_Silent}};
    for (bool backEndFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.newAudio) + " " + std::to_string(c.backend) + " " +
                         std::to_string(backEndFirst));
            AudioBackend_Choose(backEndFirst ? c.backend : AUDIO_BACKEND_OPENAL);
            SoundSystem_Choose(c.newAudio);
            AudioBackend_Choose(c.backend);
            EXPECT_EQ(SoundSystem_Current(), c.system);
            EXPECT_EQ(Audio_IsNewAudio(), c.system == &SoundSystem_Engine);
        }
    }
    AudioBackend_Choose(AUDIO_BACKEND_OPENAL);
    SoundSystem_Choose(false);
}

// A game of the older system never starts the engine, and the engine's calls
// answer as for nothing.
TEST_F(OlderGameTest, AGameOfTheOlderSystemLeavesTheEngineUnstarted)
{
    LoadWavs({Saw(4000)});
    EXPECT_EQ(g_Audio.engine.sourceCount, 0);
    EXPECT_EQ(g_Audio.emitters.listener, nullptr);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), -1);
    EXPECT_EQ(Audio_CreateEmitter(), -1);
    EXPECT_EQ(Audio_CreateSyncGroup(false), -1);
    EXPECT_EQ(Audio_IsPlaying(0), 0);
    EXPECT_STREQ(Audio_GetName(0), "<undefined>");
    SoundSystem_Current()->tick();
    EXPECT_EQ(g_Audio.voices.list.count, 0);
    SoundSystem_Current()->play(0, true);
    EXPECT_TRUE(SoundSystem_Current()->isPlaying(0));
    EXPECT_STREQ(SoundSystem_Current()->name(0), "snd0");
}

// The app's interruption pauses the engine's voices and its end resumes them.
TEST_F(EngineGameTest, AnInterruptionPausesTheEnginesVoices)
{
    LoadWavs({Saw(4000)});
    int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GE(voice, AUDIO_VOICE_BASE);
    SoundSystem_Current()->pause();
    EXPECT_EQ(Audio_IsPaused(voice), 1);
    SoundSystem_Current()->resume();
    EXPECT_EQ(Audio_IsPaused(voice), 0);
    EXPECT_EQ(Audio_IsPlaying(voice), 1);
}

}  // namespace
