/*
 * Checks emitters, the listener, the master gain and the falloff models by rendering a constant
 * sound and comparing its level with the distance formula. An emitter keeps its settings in a
 * table entry and passes them to its voices, falloff and pitch at once, position and gain in
 * Audio_Tick, so the tests measure on both sides of a tick. The tick also detaches voices that
 * have finished or were asked to stop.
 */
#include "audio/CAudioEmitter.h"

#include <AL/al.h>

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/CAudioVoice.h"
#include "core/DS_Native.h"

namespace {

using audiotest::AudioTest;

// The sound 0 is a constant 16384 (0.5 full scale): a rendered sample is
// 0.5 times every gain on the way.
class EmitterTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        LoadWavs({std::vector<int16_t>(8000, 16384)});
    }

    // The level once a change has settled.
    float Level()
    {
        Render(64);  // OpenAL ramps a gain change over the first render after it
        // The wave has the same value throughout, so this can be measured at any point of the
        // play, as long as the sound has not ended.
        return Render(8).back() / 0.5f;
    }
};

TEST_F(EmitterTest, AFreedEmitterIsHandedOutAgainWithItsSettings)
{
    int first = Audio_CreateEmitter();
    int second = Audio_CreateEmitter();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The table grows in steps of 8, so its count is the room it has, not the number of emitters
    // in use.
    EXPECT_EQ(g_Audio.emitters.list.count, 8);
    Audio_SetEmitterPosition(first, 1, 2, 3);
    Audio_SetEmitterFalloff(first, 5, 6, 7);
    Audio_SetEmitterGain(first, 0.25f);
    Audio_SetEmitterPitch(first, 2);
    Audio_SetEmitterListenerMask(first, 6);
    Audio_FreeEmitter(first);
    EXPECT_EQ(Audio_EmitterExists(first), 0);
    EXPECT_EQ(Audio_GetEmitterGain(first), 0.0f);  // a free emitter answers the defaults
    // The freed slot 0 is taken again before the unused slots, and the checks below find the old
    // position, falloff, gain, pitch and mask in it. A caller that wants the defaults has to set
    // them itself.
    EXPECT_EQ(Audio_CreateEmitter(), first);
    float x, y, z;
    Audio_GetEmitterPosition(first, &x, &y, &z);
    EXPECT_EQ(x + y + z, 6.0f);
    EXPECT_EQ(g_Audio.emitters.list.items[first]->falloffMax, 6.0f);
    EXPECT_EQ(Audio_GetEmitterGain(first), 0.25f);
    EXPECT_EQ(Audio_GetEmitterPitch(first), 2.0f);
    EXPECT_EQ(Audio_GetEmitterListenerMask(first), 6);
    // Negative gains and pitches are ignored; the ninth emitter grows the table by 8.
    Audio_SetEmitterGain(first, -1);
    Audio_SetEmitterPitch(first, -1);
    EXPECT_EQ(Audio_GetEmitterGain(first), 0.25f);
    EXPECT_EQ(Audio_GetEmitterPitch(first), 2.0f);
    // Slots 0 and 1 are in use, so six more fill the table and the next create gets index 8.
    for (int i = 2; i < 8; i++) Audio_CreateEmitter();
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(g_Audio.emitters.list.count, 16);
}

TEST_F(EmitterTest, PlaysOnAFreeOrMissingEmitterFail)
{
    audiotest::ConsoleCapture console;
    // No emitter has been created, so index 3 names no entry and the play fails without a message.
    // The freed emitter below has an entry and is logged.
    EXPECT_EQ(Audio_PlaySound(3, 0, 0, 1), -1);
    EXPECT_EQ(console.text, "");
    int emitter = Audio_CreateEmitter();
    Audio_FreeEmitter(emitter);
    EXPECT_EQ(Audio_PlaySound(emitter, 0, 0, 1), -1);
    EXPECT_EQ(console.text, "Audio_PlaySound Attempting to play sound on inactive emitter 0\n");
}

TEST_F(EmitterTest, AVoiceFollowsItsEmitterUnderTheFalloffModel)
{
    Audio_SetFalloffModel(2);  // inverse distance, clamped
    int emitter = Audio_CreateEmitter();
    Audio_SetEmitterFalloff(emitter, 100, 1000, 1);
    Audio_SetEmitterPosition(emitter, 200, 0, 0);
    int32_t id = Audio_PlaySound(emitter, 0, 1, 1);
    EXPECT_EQ(Audio_GetSoundListenerMask(id), 1);
    // The inverse model gives ref / (ref + factor * (d - ref)). With ref 100 and distance 200 that
    // is 100 / 200, so 0.5.
    EXPECT_NEAR(Level(), 100.0f / (100 + (200 - 100)), 1e-4);
    // The position reaches the source at the tick.
    Audio_SetEmitterPosition(emitter, 0, 400, 0);
    // Still the level of distance 200. After the tick, distance 400 gives 100 / 400, so 0.25.
    EXPECT_NEAR(Level(), 0.5f, 1e-4);
    Audio_Tick();
    EXPECT_NEAR(Level(), 100.0f / (100 + (400 - 100)), 1e-4);
    // Beyond the maximum distance the clamped model holds the gain there.
    Audio_SetEmitterPosition(emitter, 0, 0, 5000);
    Audio_Tick();
    // The distance counts as 1000 instead of 5000, which gives 100 / 1000, so 0.1.
    EXPECT_NEAR(Level(), 100.0f / (100 + (1000 - 100)), 1e-4);
    // A falloff change reaches playing voices at once.
    Audio_SetEmitterFalloff(emitter, 1000, 10000, 1);
    // The emitter is still 5000 away, now inside the new maximum of 10000: 1000 / 5000 gives 0.2
    // without a tick.
    EXPECT_NEAR(Level(), 1000.0f / (1000 + (5000 - 1000)), 1e-4);
    // Linear distance: 1 - factor (d - ref) / (max - ref).
    Audio_SetFalloffModel(4);
    // 4000 of the 9000 between reference and maximum are used up, which leaves about 0.556.
    EXPECT_NEAR(Level(), 1.0f - (5000.0f - 1000) / (10000 - 1000), 1e-4);
    Audio_SetFalloffModel(0);
    // Model 0 ignores distance, so the emitter's place no longer matters. Tests of gain alone
    // choose it for that reason.
    EXPECT_NEAR(Level(), 1.0f, 1e-4);
}

TEST_F(EmitterTest, EmitterGainWaitsForTheTickAndPitchActsAtOnce)
{
    Audio_SetFalloffModel(0);
    int emitter = Audio_CreateEmitter();
    Audio_SetEmitterGain(emitter, 0.5f);
    int32_t id = Audio_PlaySound(emitter, 0, 1, 1);
    // A gain set before the play applies from its start. Only a change made during the play waits
    // for a tick.
    EXPECT_NEAR(Level(), 0.5f, 1e-5);
    Audio_SetEmitterGain(emitter, 0.25f);
    EXPECT_NEAR(Level(), 0.5f, 1e-5);
    Audio_Tick();
    EXPECT_NEAR(Level(), 0.25f, 1e-5);
    Audio_SetEmitterPitch(emitter, 3);
    ALfloat pitch = 0;
    // A constant wave sounds the same at every pitch, so the value is read from the OpenAL source
    // instead of a render.
    alGetSourcef(AudioVoice_Source(Audio_FindVoice(id)), AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 3.0f);
    // Freeing the emitter requests a stop of its voices.
    Audio_FreeEmitter(emitter);
    // The id resolves to nothing as soon as the stop is requested. The voice's place in the
    // emitter is checked after the tick.
    EXPECT_EQ(Audio_FindVoice(id), nullptr);
    Audio_Tick();
    EXPECT_EQ(Audio_IsPlaying(0), 0);
    EXPECT_EQ(g_Audio.emitters.list.items[emitter]->voices[0], nullptr);
}

TEST_F(EmitterTest, AFinishedVoiceLeavesItsEmitterAtTheTick)
{
    int emitter = Audio_CreateEmitter();
    Audio_SetEmitterListenerMask(emitter, 4);
    int32_t id = Audio_PlaySound(emitter, 0, 0, 1);
    EXPECT_EQ(Audio_GetSoundListenerMask(id), 4);
    // The pointer is fetched while the id still resolves. The voice record stays in the table
    // after its release, so its fields can be read below.
    CAudioVoice* voice = Audio_FindVoice(id);
    EXPECT_EQ(voice->emitter, g_Audio.emitters.list.items[emitter]);
    // The sound has 8000 samples and does not loop, so 100 more take the play past its end.
    Render(8100);
    Audio_Tick();
    EXPECT_EQ(voice->emitter, nullptr);
    EXPECT_EQ(voice->active, 0);
    EXPECT_EQ(g_Audio.emitters.list.items[emitter]->voices[0], nullptr);
}

TEST_F(EmitterTest, TheListenerAndMasterGain)
{
    Audio_SetFalloffModel(2);
    Audio_PlaySoundAt(0, 1, 300, 0, 0, 100, 1000, 1, 1);
    // Distance 300 with reference 100 gives 100 / (100 + 200), a third. Moving the listener to 200
    // leaves a distance of 100, the reference itself, where the gain is 1.
    EXPECT_NEAR(Level(), 100.0f / 300, 1e-4);
    Audio_SetListenerPosition(0, 200, 0, 0);
    Audio_SetListenerPosition(1, 0, 0, 0);  // only listener 0 exists
    Audio_Tick();
    EXPECT_NEAR(Level(), 1.0f, 1e-4);
    Audio_SetMasterGain(0, 0.5f);
    // The master gain acts without a tick, unlike the listener's position.
    EXPECT_NEAR(Level(), 0.5f, 1e-4);
    EXPECT_EQ(Audio_GetMasterGain(0), 0.5f);
    EXPECT_EQ(Audio_GetMasterGain(1), 0.0f);
    Audio_SetMasterGain(0, -2);
    // A negative master gain becomes 0, while a negative emitter gain is ignored and keeps the old
    // value.
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    EXPECT_EQ(Level(), 0.0f);

    EXPECT_EQ(Audio_GetListenerData(1), -1);
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    EXPECT_EQ(Audio_GetListenerCount(), 1);
    int data = Audio_GetListenerData(0);
    ASSERT_GE(data, 0);
    EXPECT_NE(DS_GetMap(data), nullptr);
    // Both calls return the index of a map that the caller has to destroy.
    DS_MapDestroy(data);
    int info = Audio_GetListenerInfo(0);
    ASSERT_GE(info, 0);
    DS_MapDestroy(info);
}

TEST_F(EmitterTest, AnUnknownFalloffModelIsLoggedAndChangesNothing)
{
    // A model other than the default is set first, so that the later check can tell "unchanged"
    // from "reset". The capture starts after it and holds only the refused call.
    Audio_SetFalloffModel(5);
    audiotest::ConsoleCapture console;
    Audio_SetFalloffModel(7);
    EXPECT_EQ(console.text, "Attempting to set audio falloff to unknown model\n");
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_EXPONENT_DISTANCE);
    EXPECT_EQ(Audio_GetListenerMask(), 1);
    // The listener mask is what an emitter or a play gets at its creation when nothing else is
    // set.
    Audio_SetListenerMask(3);
    EXPECT_EQ(Audio_GetListenerMask(), 3);
    EXPECT_EQ(Audio_GetEmitterListenerMask(Audio_CreateEmitter()), 3);
    EXPECT_EQ(Audio_GetSoundListenerMask(Audio_PlaySimpleSound(0, 0, 1)), 3);
}

}  // namespace
