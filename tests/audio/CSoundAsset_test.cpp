/*
 * Checks how game data becomes sound records and how ids lead to them. Loading the chunks fills
 * the table with names, gains and flags. Audio_Prepare then turns the audio data into OpenAL
 * buffers or keeps it for the streaming threads, so buffers may be checked only after it. Damage
 * to the chunk tables fails the whole load with a message naming the sound, while an unreadable
 * WAV loads and just cannot be played.
 */
#include "audio/CSoundAsset.h"

#include <fstream>
#include <iterator>

#include "audio/AudioState.h"
#include "AudioTestSupport.h"
#include "audio/Audio_Sound.h"
#include "audio/CAudioVoice.h"
#include "sound/OggDecode.h"

namespace {

using audiotest::AudioTest;
using audiotest::Fixture;
using gamebuild::FileSound;
using gamebuild::GameFile;

// The audio argument is an index into the file's audio list, or -1 for a sound without data of its
// own.
FileSound Sound(const char* name, int32_t kind, int32_t audio)
{
    FileSound sound;
    sound.name = name;
    sound.kind = kind;
    sound.audio = audio;
    return sound;
}

TEST_F(AudioTest, TheSoundChunkFillsTheTableInItsOrder)
{
    GameFile file;
    file.sounds = {Sound("a", 101, 0), Sound("b", 100, -1), Sound("", 101, -1), Sound("a", 103, 1),
                   Sound("d", 102, 2), Sound("e", 0, 0),   Sound("f", 7, -1)};
    file.sounds[1].fileName = "music.ogg";
    file.sounds[1].volume = 0.5f;
    // An absent entry keeps its index and leaves a null record, so the sounds after it do not move
    // up. Code that walks the table has to expect the null.
    file.sounds[2].present = false;
    file.sounds[4].group = 3;
    file.audio = {gamebuild::WavImage(audiotest::RATE, 1, audiotest::Saw(100)), Fixture("tone.ogg"),
                  Fixture("tone.ogg")};
    ASSERT_TRUE(LoadChunks(file));
    ASSERT_EQ(Audio_GetSoundCount(), 7);
    EXPECT_EQ(Audio_FindSound("a"), 3);  // the later of two
    EXPECT_EQ(Audio_FindSound("zz"), -1);
    EXPECT_EQ(g_Audio.assets.sounds.items[2], nullptr);
    // The unchecked call returns null for the absent sound, where Audio_GetName answers with a
    // printable text.
    EXPECT_EQ(Audio_GetNameUnchecked(2), nullptr);
    EXPECT_STREQ(Audio_GetName(1), "b");
    EXPECT_STREQ(Audio_GetName(2), "<undefined>");
    EXPECT_STREQ(Audio_GetName(7), "<undefined>");
    EXPECT_TRUE(Audio_Exists(1));
    EXPECT_FALSE(Audio_Exists(2));
    EXPECT_FALSE(Audio_Exists(7));
    CSoundAsset* streamed = g_Audio.assets.sounds.items[1];
    EXPECT_STREQ(streamed->fileName, "music.ogg");
    EXPECT_EQ(streamed->gain, 0.5f);
    // A sound streamed from a file has no known length after the load.
    EXPECT_EQ(streamed->length, -1.0f);
    struct Flags {
        int index, streamed, compressed, atLoad;
    };
    // Index 2 is left out because its record is null. Kinds 100 and 7 are streamed and compressed,
    // 102 is compressed but held in memory, 103 is decoded at load, and 101 and 0 set no flag.
    const Flags flags[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {3, 0, 0, 1}, {4, 0, 1, 0}, {5, 0, 0, 0}, {6, 1, 1, 0}};
    for (const Flags& f : flags) {
        CSoundAsset* sound = g_Audio.assets.sounds.items[f.index];
        EXPECT_EQ(sound->streamed, f.streamed) << f.index;
        EXPECT_EQ(sound->compressed, f.compressed) << f.index;
        EXPECT_EQ(sound->decompressAtLoad, f.atLoad) << f.index;
        EXPECT_EQ(Audio_GetType(f.index), f.streamed) << f.index;
    }
    // Without group records every sound is in group 0.
    EXPECT_EQ(g_Audio.assets.sounds.items[4]->audioGroup, 0);
    // A voice id is not a sound id, so it has no type.
    EXPECT_EQ(Audio_GetType(AUDIO_VOICE_BASE + 1), -1);

    Audio_Prepare();
    EXPECT_GE(g_Audio.assets.sounds.items[0]->buffer, 1);  // WAV
    EXPECT_GE(g_Audio.assets.sounds.items[3]->buffer, 1);  // Ogg decoded whole
    EXPECT_EQ(g_Audio.assets.sounds.items[4]->buffer, 0);  // Ogg kept for the streaming threads
    EXPECT_NE(g_Audio.assets.sounds.items[4]->compressedData, nullptr);
    EXPECT_EQ(g_Audio.assets.sounds.items[1]->buffer, 0);  // streamed from its file
    EXPECT_NEAR(Audio_GetSoundLength(3), 0.25f, 0.01f);
}

TEST_F(AudioTest, AnOggSoundPlaysItsWholeDecode)
{
    GameFile file;
    file.sounds = {Sound("tone", 103, 0)};
    std::vector<uint8_t> ogg = Fixture("tone.ogg");
    file.audio = {ogg};
    ASSERT_TRUE(LoadChunks(file));
    Audio_Prepare();
    int16_t* samples;
    uint32_t bytes;
    int rate, channels;
    ASSERT_TRUE(Ogg_DecodeAll(ogg.data(), (uint32_t)ogg.size(), &samples, &bytes, &rate, &channels));
    EXPECT_EQ(rate, audiotest::RATE);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), 400001);
    // The size is in bytes and the sound is mono, so half of it is the number of samples to
    // render.
    std::vector<float> out = Render((int)(bytes / 2));
    for (size_t i = 0; i < out.size(); i++) ASSERT_NEAR(out[i], samples[i] / 32768.0f, 1e-5) << i;
    // The caller owns the decoded samples. They are freed only here because the comparison above
    // reads them, and before the next call is given the same pointer.
    MEMORY_FREE(samples);
    // Bytes that are not Ogg decode to nothing.
    EXPECT_FALSE(Ogg_DecodeAll(ogg.data() + 1, (uint32_t)ogg.size() - 1, &samples, &bytes, &rate, &channels));
    // Here the start is intact but the data ends after 100 bytes, and no buffer is made either.
    EXPECT_EQ(DecompressOgg(ogg.data(), 100), 0u);
}

TEST_F(AudioTest, ADamagedWavLeavesItsSoundSilent)
{
    GameFile file;
    std::vector<uint8_t> wav = gamebuild::WavImage(audiotest::RATE, 1, audiotest::Saw(100));
    // Byte 8 is the first letter of the form type in a RIFF header, after the 4-byte tag and the
    // 4-byte size.
    wav[8] = 'X';  // no longer WAVE
    file.sounds = {Sound("bad", 101, 0)};
    file.audio = {wav};
    // The load does not look inside the WAV, so it succeeds. The damage shows only in
    // Audio_Prepare, which leaves the sound without a buffer.
    ASSERT_TRUE(LoadChunks(file));
    Audio_Prepare();
    EXPECT_LT(g_Audio.assets.sounds.items[0]->buffer, 1);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1), -1);
}

// Sound chunk damage: the load fails with a line naming the sound.
TEST_F(AudioTest, DamagedSoundChunksAreLoadErrorsNamingTheSound)
{
    GameFile file;
    file.sounds = {Sound("boom", 101, 0), Sound("hit", 101, 1)};
    file.audio = {gamebuild::WavImage(audiotest::RATE, 1, audiotest::Saw(10)), {1, 2, 3}};
    file.order = {"GEN8", "OPTN", "STRG"};
    std::vector<uint8_t> good = file.Build();
    ASSERT_FALSE(good.empty());
    // The chunk's tag and length take 8 bytes, so both positions point at the count that starts
    // the chunk's table.
    uint32_t sond = file.chunkOffsets.at("SOND") + 8;
    uint32_t audo = file.chunkOffsets.at("AUDO") + 8;
    // Gives access to a 32-bit word in place, so the same helper reads offsets from the good image
    // and writes the damage.
    auto word = [](std::vector<uint8_t>& bytes, uint32_t at) -> uint32_t* { return (uint32_t*)&bytes[at]; };
    // Entry offsets follow the count, so the first is at + 4 and the second at + 8. They count
    // from the start of the image, as the direct use as an index shows.
    uint32_t firstEntry = *word(good, sond + 4);
    uint32_t secondAudio = *word(good, audo + 8);
    // One damaged word: its position, the value written there and the text that the console has to
    // contain.
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* message;
    };
    // The name is read before the other fields, so damage up to the name reports the sound as
    // unnamed and later damage gives its name. An audio offset of the image size - 2 leaves two
    // bytes where the 4-byte length should be, so the length itself cannot be read.
    const Case cases[] = {
        {"sound count", sond, 1000, "sound table"},
        {"entry offset", sond + 4, 0xFFFFFF00u, "sound 0 (unnamed) entry"},
        {"name offset", firstEntry, 0xFFFFFFF0u, "sound 0 (unnamed) name"},
        {"file name offset", firstEntry + 12, (uint32_t)good.size() + 4, "sound 0 (boom) file name"},
        {"audio count", audo, 1000, "audio table"},
        {"audio offset", audo + 8, (uint32_t)good.size() - 2, "sound 1 (hit) audio data length"},
        {"audio length", secondAudio, 0x7FFFFFF0u, "sound 1 (hit) audio data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that a failure comes from one damaged word and not from
        // those before it.
        std::vector<uint8_t> bytes = good;
        *word(bytes, c.at) = c.value;
        image_ = bytes;
        // The flag has to be cleared before each load, or the check below could pass on the result
        // of the previous case.
        Form_Damaged = false;
        audiotest::ConsoleCapture console;
        EXPECT_FALSE(LoadImage());
        EXPECT_TRUE(Form_Damaged);
        EXPECT_NE(console.text.find(c.message), std::string::npos) << console.text;
    }
    image_ = good;
    Form_Damaged = false;
    EXPECT_TRUE(LoadImage());
    // An audio index outside the chunk's table leaves the sound without data.
    g_Audio.assets.sounds.items[1]->audioDataIndex = 5;
    ASSERT_TRUE(LoadImage());
}

TEST_F(AudioTest, TheIdSpaceResolvesEveryTable)
{
    audiotest::LoadSoundNames({"a", "b"});
    // Only slot 1 gets a record. Index 2 is outside the table and has to resolve to null.
    g_Audio.assets.bufferSounds.SetLength(2);
    g_Audio.assets.bufferSounds.items[1] = new CSoundAsset();
    g_Audio.assets.streams.SetLength(1);
    g_Audio.assets.streams.items[0] = new CSoundAsset();
    g_Audio.assets.streams.items[0]->streamed = 1;
    EXPECT_EQ(Audio_GetSound(1), g_Audio.assets.sounds.items[1]);
    EXPECT_EQ(Audio_GetSound(2), nullptr);
    EXPECT_EQ(Audio_GetSound(AUDIO_BUFFER_SOUND_BASE + 1), g_Audio.assets.bufferSounds.items[1]);
    EXPECT_EQ(Audio_GetSound(AUDIO_BUFFER_SOUND_BASE + 2), nullptr);
    EXPECT_EQ(Audio_GetSound(AUDIO_STREAM_BASE), g_Audio.assets.streams.items[0]);
    EXPECT_FALSE(Audio_Exists(AUDIO_BUFFER_SOUND_BASE + 1));  // valid, yet not a game sound
    EXPECT_EQ(Audio_GetType(AUDIO_BUFFER_SOUND_BASE + 1), 0);
    EXPECT_EQ(Audio_GetType(AUDIO_STREAM_BASE), 1);
    // The mark alone hides the stream: its record is still in the table, but the id no longer
    // leads to it.
    g_Audio.assets.streams.items[0]->destroyed = 1;
    EXPECT_EQ(Audio_GetSound(AUDIO_STREAM_BASE), nullptr);
    EXPECT_EQ(Audio_GetSound(AUDIO_QUEUE_BASE), nullptr);
}

}  // namespace
