#include "audio/Sound_Main.h"

#include <string>

#include "AudioTestSupport.h"
#include "audio/SoundHardware.h"
#include "core/CStream.h"
#include "core/TempRoots.h"

namespace {

using audiotest::LegacyAudioTest;
using audiotest::Saw;
using gamebuild::FileSound;

FileSound Legacy(const char* name, int32_t kind, const char* extension, int32_t audio, bool preload)
{
    FileSound sound;
    sound.name = name;
    sound.kind = kind;
    sound.extension = extension;
    sound.fileName = std::string(name) + extension;
    sound.audio = audio;
    sound.group = preload ? 1 : 0;
    return sound;
}

class SoundTableTest : public LegacyAudioTest {
protected:
    // 0 "a" sample (preload), 1 empty, 2 "a" sample, 3 "m" music with data,
    // 4 "far" sample whose data index is past the chunk, 5 "mp" music MP3
    // (preload), 6 "three" kind 3 (preload).
    void LoadTable()
    {
        gamebuild::GameFile file;
        file.sounds = {Legacy("a", 0, ".wav", 0, true),    Legacy("gap", 0, ".wav", 0, false),
                       Legacy("a", 2, ".wav", 1, false),   Legacy("m", 1, ".wav", 0, false),
                       Legacy("far", 0, ".wav", 9, false), Legacy("mp", 1, ".mp3", -1, true),
                       Legacy("three", 3, ".ogg", 0, true)};
        file.sounds[1].present = false;
        file.sounds[0].volume = 0.5f;
        file.sounds[0].pan = -0.25f;
        file.sounds[0].effects = 3;
        file.sounds[3].volume = 0.75f;
        file.audio = {gamebuild::WavImage(audiotest::RATE, 1, Saw(100)),
                      gamebuild::WavImage(audiotest::RATE, 1, Saw(200))};
        ASSERT_TRUE(LoadChunks(file));
    }

    TempRoots roots_;
};

TEST_F(SoundTableTest, TheChunkFillsTheTableAndTheLookups)
{
    LoadTable();
    EXPECT_EQ(Sound_Count(), 7);
    EXPECT_EQ(Sound_Find("a"), 0);  // the lower of two
    EXPECT_EQ(Sound_Find("gap"), -1);
    EXPECT_EQ(Sound_Find(nullptr), -1);
    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_EQ(Sound_Get(1), nullptr);
    EXPECT_STREQ(Sound_GetName(1), "<undefined>");
    EXPECT_STREQ(Sound_GetName(-1), "<undefined>");
    EXPECT_STREQ(Sound_GetName(7), "<undefined>");
    EXPECT_STREQ(Sound_GetName(3), "m");

    const CSound* first = Sound_Get(0);
    EXPECT_EQ(first->kind, 0);
    EXPECT_STREQ(first->extension, ".wav");
    EXPECT_STREQ(first->fileName, "a.wav");
    EXPECT_EQ(first->effects, 3);
    EXPECT_EQ(first->volume, 0.5);
    EXPECT_EQ(first->pan, -0.25);
    EXPECT_EQ(first->preload, 1);
    EXPECT_NE(first->audioData, nullptr);
    EXPECT_EQ(Sound_Get(2)->preload, 0);
    EXPECT_EQ(Sound_Get(4)->audioData, nullptr);  // its entry is past the chunk's count
}

TEST_F(SoundTableTest, PreparationRestoresThePreloadedSoundsByKind)
{
    LoadTable();
    EXPECT_TRUE(Sound_Prepare());
    // Samples get a loaded sample; music kinds and MP3 files a music entry.
    int sample = Sound_Get(0)->sampleId, music = Sound_Get(5)->sampleId, three = Sound_Get(6)->sampleId;
    ASSERT_GE(sample, 0);
    EXPECT_NE(Sound_GetChannel(sample)->sample, nullptr);
    EXPECT_EQ(Sound_GetChannel(sample)->sample->fadeFrames, 1);  // its volume arrives at the next tick
    Audio_Update();
    EXPECT_FLOAT_EQ(Sound_GetChannel(sample)->sample->volume, 0.5f);
    ASSERT_GE(music, 0);
    EXPECT_EQ(Sound_GetChannel(music)->kind, SOUND_MUSIC);
    EXPECT_EQ(Sound_GetChannel(music)->sample, nullptr);
    ASSERT_GE(three, 0);
    EXPECT_EQ(Sound_GetChannel(three)->kind, SOUND_MUSIC);
    EXPECT_EQ(Sound_Get(2)->sampleId, -1);

    // A sound of a music kind with WAV data gets a music entry, and restoring
    // it sets the music volume to its volume.
    int entry = Sound_Get(3)->GetSampleId();
    EXPECT_EQ(Sound_GetChannel(entry)->kind, SOUND_MUSIC);
    Audio_Update();
    EXPECT_FLOAT_EQ(SoundHardware_MusicVolume(), 0.75f);

    // Without data nothing can be restored.
    EXPECT_EQ(Sound_Get(4)->GetSampleId(), -1);
}

TEST_F(SoundTableTest, DiscardedSoundsComeBackWithANewId)
{
    LoadTable();
    CSound* sound = Sound_Get(2);
    int first = sound->GetSampleId();
    EXPECT_EQ(sound->GetSampleId(), first);
    sound->Discard();
    int second = sound->GetSampleId();
    EXPECT_GT(second, first);
    // Restoring a restored sound gives its old entry's sample back first.
    int third = sound->Restore();
    EXPECT_EQ(Sound_GetChannel(second)->sample, nullptr);
    EXPECT_NE(Sound_GetChannel(third)->sample, nullptr);
}

TEST_F(SoundTableTest, AddedSoundsKeepTheirFolderInTheName)
{
    LoadTable();
    std::vector<uint8_t> wav = gamebuild::WavImage(audiotest::RATE, 1, Saw(300));
    roots_.Put("save/folder/boom.wav", std::string(wav.begin(), wav.end()));
    int index = Sound_Add("folder/boom.wav", 0, false);
    ASSERT_EQ(index, 7);
    EXPECT_STREQ(Sound_GetName(index), "folder/boom.wav");
    CSound* sound = Sound_Get(index);
    EXPECT_STREQ(sound->fileName, "boom.wav");
    EXPECT_STREQ(sound->extension, ".wav");
    EXPECT_EQ(sound->sampleId, -1);  // nothing loaded until it is used
    ASSERT_NE(sound->stream, nullptr);
    EXPECT_EQ(sound->stream->GetSize(), (int32_t)wav.size());
    int id = sound->GetSampleId();
    ASSERT_NE(Sound_GetChannel(id)->sample, nullptr);
    Sound_Play(sound->fileName, id, false);
    audiotest::ExpectSamples(Render(400), Saw(300), 0, 1.0f);

    // A missing file: -1, and the slot stays with a reset sound.
    EXPECT_EQ(Sound_Add("none.wav", 0, true), -1);
    EXPECT_EQ(Sound_Count(), 9);
    EXPECT_TRUE(Sound_Exists(8));
    EXPECT_EQ(Sound_Get(8)->kind, -1);
    EXPECT_STREQ(Sound_GetName(8), "none.wav");
}

TEST_F(SoundTableTest, ReplaceAndDelete)
{
    LoadTable();
    std::vector<uint8_t> wav = gamebuild::WavImage(audiotest::RATE, 1, Saw(300));
    roots_.Put("bundle/hit.wav", std::string(wav.begin(), wav.end()));
    EXPECT_TRUE(Sound_Replace(2, "hit.wav", 2, true));
    EXPECT_STREQ(Sound_GetName(2), "a");
    EXPECT_EQ(Sound_Get(2)->kind, 2);
    EXPECT_GE(Sound_Get(2)->sampleId, 0);  // preloaded
    EXPECT_FALSE(Sound_Replace(7, "hit.wav", 0, false));
    EXPECT_FALSE(Sound_Replace(-1, "hit.wav", 0, false));

    // A missing file leaves a reset sound.
    EXPECT_FALSE(Sound_Replace(0, "none.wav", 0, false));
    EXPECT_TRUE(Sound_Exists(0));
    EXPECT_EQ(Sound_Get(0)->kind, -1);
    EXPECT_EQ(Sound_Get(0)->GetSampleId(), -1);

    EXPECT_TRUE(Sound_Delete(2));
    EXPECT_FALSE(Sound_Exists(2));
    EXPECT_FALSE(Sound_Delete(2));
    EXPECT_EQ(Sound_Find("a"), 0);
    // An emptied slot within the count takes a replacement again.
    EXPECT_TRUE(Sound_Replace(2, "hit.wav", 0, false));
    EXPECT_TRUE(Sound_Exists(2));
    EXPECT_STREQ(Sound_GetName(2), "<undefined>");
}

TEST_F(SoundTableTest, DamagedChunksAreReported)
{
    gamebuild::GameFile file;
    file.sounds = {Legacy("a", 0, ".wav", 0, false)};
    std::vector<uint8_t> wav = gamebuild::WavImage(audiotest::RATE, 1, Saw(100));
    file.audio = {wav};
    file.order = {"GEN8", "OPTN", "STRG"};
    std::vector<uint8_t> image = file.Build();
    ASSERT_TRUE(audiotest::LoadAudioChunks(image, Sound_Init, Wave_Init));
    // The AUDO entry's length runs past the file (the chunk ends the file).
    size_t at = image.size() - wav.size() - 4;
    const uint32_t huge = 0x7FFFFFFF;
    memcpy(&image[at], &huge, 4);
    audiotest::ConsoleCapture console;
    EXPECT_FALSE(audiotest::LoadAudioChunks(image, Sound_Init, Wave_Init));
    EXPECT_NE(console.text.find("sound 0 audio data"), std::string::npos) << console.text;
}

}  // namespace
