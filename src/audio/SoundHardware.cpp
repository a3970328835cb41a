// The older sound system's hardware and channel table: see the header.
#include "audio/SoundHardware.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "audio/SoundSystem.h"
#include "audio/Sound_Main.h"
#include "core/CStream.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "load/Runner_Form.h"
#include "sound/Mp3Decode.h"
#include "sound/SoundImage.h"
#include "vm/Profiler.h"



// The music player: one decoded file on a source of its own.
struct MusicPlayer {
    // The two handles live and die together: PlayMusicName makes both and ReleasePlayer deletes
    // both, the source first, because OpenAL refuses to delete a buffer that is still attached to
    // a source.
    uint32_t source = 0;
    uint32_t buffer = 0;
};


// Nothing plays without a device (the null back end, or an interruption).
static bool Silent() { return !AudioBackend_HasDevice(); }

static void CheckAL()
{
    // Reading OpenAL's error also clears it, so each report covers the calls since the last read.
    int error = AudioBackend_GetError();
    if (error != 0) dbg_csol->Output("AL Error : %08x(%d)\n", (unsigned)error, (int)error);
}

static void CheckALUT()
{
    int error = AudioBackend_FileError();
    if (error != 0) dbg_csol->Output("ALUT Error : %s\n", AudioBackend_FileErrorText(error));
}

// ---- Samples ----

static HardwareSample* SoundHardware_Load(const uint8_t* bytes, uint32_t length)
{
    if (Silent() || bytes == nullptr) return nullptr;
    // Checked before the bytes reach the image loader, which would otherwise follow lengths that
    // point past the end of the data.
    if (!SoundImage_LengthsFit(bytes, length)) {
        dbg_csol->Output("Damaged sound: its lengths run past its %u bytes\n", length);
        return nullptr;
    }
    // Drops an error left by earlier calls, so that the test after the load does not blame this
    // sound for it.
    AudioBackend_GetError();
    uint32_t buffer = AudioBackend_BufferFromFileImage(bytes, (int)length);
    int alutError = AudioBackend_FileError();
    if (alutError != 0) {
        dbg_csol->Output("ALUT error on load %08x(%d) : %s\n", (unsigned)alutError, alutError,
                         AudioBackend_FileErrorText(alutError));
        return nullptr;
    }
    int alError = AudioBackend_GetError();
    if (alError != 0) {
        dbg_csol->Output("AL error on load %08x(%d)\n", (unsigned)alError, (int)alError);
        return nullptr;
    }
    HardwareSample* sample = new HardwareSample();
    sample->buffer = buffer;
    AudioBackend_GenSources(4, sample->sources);
    CheckAL();
    // The four sources share one buffer, so a sample can overlap itself up to four times with a
    // single copy of its data.
    for (uint32_t source : sample->sources) {
        AudioBackend_Sourcei(source, AUDIO_BUFFER, (int)buffer);
        CheckAL();
        CheckALUT();
    }
    return sample;
}

static void FreeHardwareSample(HardwareSample* sample)
{
    // Null is usual here: music entries and entries whose load failed have no sample.
    if (sample == nullptr) return;
    // Without a device only the record is deleted. With one, the sources go before the buffer they
    // hold.
    if (AudioBackend_HasDevice()) {
        for (uint32_t source : sample->sources) AudioBackend_Stop(source);
        AudioBackend_DeleteSources(4, sample->sources);
        AudioBackend_DeleteBuffers(1, &sample->buffer);
        AudioBackend_GetError();
    }
    delete sample;
}

static void SoundHardware_Play(HardwareSample* sample, bool loop)
{
    if (Silent() || sample == nullptr) return;
    uint32_t source = sample->sources[sample->nextSource];
    // Turns run 0, 1, 2, 3, 0, whether or not a source has finished, so the one taken is the one
    // started longest ago.
    sample->nextSource = sample->nextSource >= 3 ? 0 : sample->nextSource + 1;
    // Set at every play, because the tick's fades skip sources that are not playing; an idle
    // source may still carry the gain of an older volume.
    AudioBackend_Sourcef(source, AUDIO_GAIN, sample->volume * g_Audio.hardware.masterVolume);
    AudioBackend_Sourcei(source, AUDIO_LOOPING, loop ? 1 : 0);
    AudioBackend_Play(source);
    CheckAL();
}

static void SoundHardware_Stop(HardwareSample* sample)
{
    if (Silent() || sample == nullptr) return;
    for (uint32_t source : sample->sources) AudioBackend_Stop(source);
    CheckAL();
}

static bool SourcePlaying(uint32_t source)
{
    // Preset, so that a query that writes nothing reads as not playing.
    int state = AUDIO_SOURCE_STOPPED;
    AudioBackend_GetSourcei(source, AUDIO_SOURCE_STATE, &state);
    return state == AUDIO_SOURCE_PLAYING;
}

static bool SoundHardware_IsPlaying(const HardwareSample* sample)
{
    if (Silent() || sample == nullptr) return false;
    for (uint32_t source : sample->sources) {
        if (SourcePlaying(source)) return true;
    }
    return false;
}

// The frames a fade of fadeMs runs over at the game's frame rate.
static int FadeFrames(int fadeMs)
{
    // At 60 frames a second a frame is 1000 / 60 = 16 ms, so a 500 ms fade takes 500 / 16 = 31
    // frames. A rate above 1000 would give 0 ms and is raised to 1. The result is at least 1
    // because the callers divide by it, so a fade of 0 ms lands on the next tick.
    int fps = Audio_FadeFps();
    int frameTime = fps > 0 ? 1000 / fps : 1000;
    if (frameTime < 1) frameTime = 1;
    int frames = fadeMs / frameTime;
    return frames < 1 ? 1 : frames;
}

// ---- The channel table ----

static int AllocateChannel(int kind)
{
    // Sound_FreeSample leaves inUse set, so a freed id is passed over here and cannot come to mean
    // another sound.
    int id = 0;
    while (id < g_Audio.hardware.channelCount && g_Audio.hardware.channels[id].inUse) id++;
    if (id == g_Audio.hardware.channelCount) {
        // Growing may move the array, so a pointer from Sound_GetChannel should not be kept across
        // a load. On failure the count stays as it was and the caller gets -1.
        if (!MEMORY_GROW(g_Audio.hardware.channels, (size_t)g_Audio.hardware.channelCount + 1)) return -1;
        g_Audio.hardware.channelCount++;
    }
    g_Audio.hardware.channels[id] = SoundChannel{1, kind == 3 ? SOUND_MUSIC : kind, nullptr};
    return id;
}

static bool ValidId(int id) { return id >= 0 && id < g_Audio.hardware.channelCount; }

static void FreeChannels()
{
    // The samples are owned by their entries and must go before the array that points to them.
    // Afterwards the count is 0, so ids start from 0 again and older ids are void.
    for (int i = 0; i < g_Audio.hardware.channelCount; i++) FreeHardwareSample(g_Audio.hardware.channels[i].sample);
    MEMORY_FREE(g_Audio.hardware.channels);
    g_Audio.hardware.channels = nullptr;
    g_Audio.hardware.channelCount = 0;
}

int Sound_LoadSample(const uint8_t* data, int kind)
{
    // The entry is taken before the load, so a sound that fails to load still has an id, with a
    // null sample that the play, stop and fade calls skip.
    int id = AllocateChannel(kind);
    if (id < 0) return -1;
    if (g_Audio.hardware.channels[id].kind != SOUND_MUSIC && data != nullptr) {
        uint32_t length;
        // Copied rather than read through a cast, as data need not be aligned for a 32-bit read.
        // With a length of 44, the image is the 44 bytes from data + 4.
        memcpy(&length, data, 4);
        g_Audio.hardware.channels[id].sample = SoundHardware_Load(data + 4, length);
    }
    return id;
}

int Sound_LoadSampleFromStream(const CStream* stream, int kind)
{
    int id = AllocateChannel(kind);
    if (id < 0) return -1;
    if (g_Audio.hardware.channels[id].kind != SOUND_MUSIC && stream != nullptr && stream->GetData() != nullptr) {
        // A stream has no length in front: its whole content is the image.
        g_Audio.hardware.channels[id].sample = SoundHardware_Load(stream->GetData(), (uint32_t)stream->GetSize());
    }
    return id;
}

void Sound_FreeSample(int id)
{
    if (!ValidId(id)) return;
    FreeHardwareSample(g_Audio.hardware.channels[id].sample);
    // Cleared because FreeChannels visits this entry again later and would free the sample twice.
    g_Audio.hardware.channels[id].sample = nullptr;
}

int Sound_ChannelCount() { return g_Audio.hardware.channelCount; }
const SoundChannel* Sound_GetChannel(int id) { return ValidId(id) ? &g_Audio.hardware.channels[id] : nullptr; }
float Sound_GetGlobalVolume() { return g_Audio.hardware.masterVolume; }

// ---- Music ----

static void ReleasePlayer()
{
    if (g_Audio.hardware.player != nullptr) {
        if (AudioBackend_HasDevice()) {
            AudioBackend_Stop(g_Audio.hardware.player->source);
            AudioBackend_DeleteSources(1, &g_Audio.hardware.player->source);
            AudioBackend_DeleteBuffers(1, &g_Audio.hardware.player->buffer);
            AudioBackend_GetError();
        }
        delete g_Audio.hardware.player;
        g_Audio.hardware.player = nullptr;
    }
    // Done even without a player, so that player and path are both null on return.
    MEMORY_FREE(g_Audio.hardware.playerPath);
    g_Audio.hardware.playerPath = nullptr;
}

// Rewinds and stops the player; it stays for a later reuse but cannot be
// resumed.
static void StopPlayer()
{
    // The null path marks a stopped player: SoundHardware_ResumeMusic refuses it, and
    // PlayMusicName finds no match and builds a new one.
    MEMORY_FREE(g_Audio.hardware.playerPath);
    g_Audio.hardware.playerPath = nullptr;
    if (g_Audio.hardware.player != nullptr) AudioBackend_Rewind(g_Audio.hardware.player->source);
}

static int PlayerState()
{
    // Without a player the answer is the initial state, which callers read as neither playing nor
    // paused.
    int state = AUDIO_SOURCE_INITIAL;
    if (g_Audio.hardware.player != nullptr) AudioBackend_GetSourcei(g_Audio.hardware.player->source, AUDIO_SOURCE_STATE, &state);
    return state;
}

// Whether path, links resolved, lies inside folder (false when it does not exist).
static bool InsideFolder(const char* path, const char* folder)
{
    // Given a null second argument, realpath allocates its result, hence free rather than
    // MEMORY_FREE below. It answers null for a path that does not exist, which makes the result
    // false.
    char* realPath = realpath(path, nullptr);
    char* realFolder = realpath(folder, nullptr);
    size_t length = realFolder ? strlen(realFolder) : 0;
    // A matching prefix is not enough: "/a/game2/x" starts with "/a/game" but has '2' where the
    // separator should be. The last test is for the root folder "/", whose own slash is already
    // part of the prefix.
    bool inside = realPath && realFolder && strncmp(realPath, realFolder, length) == 0 &&
                  (realPath[length] == '/' || (length > 0 && realFolder[length - 1] == '/'));
    free(realPath);
    free(realFolder);
    return inside;
}

// The music file's path: the bundle's "games" folder first, then the game
// file's folder; the name is lower-cased.
static void MusicPath(const char* name, char* out)
{
    char lower[256];
    size_t i = 0;
    // The cast matters, since tolower is undefined for negative char values. Names are cut at 255
    // characters.
    for (; name[i] != '\0' && i + 1 < sizeof lower; i++) lower[i] = (char)tolower((unsigned char)name[i]);
    lower[i] = '\0';
    char inGames[300];
    snprintf(inGames, sizeof inGames, "games/%s", lower);
    LoadSave_BundlePath(out, inGames);
    // On a miss, out is overwritten by one of the fallbacks below.
    if (out[0] != '\0' && LoadSave_BundleFileExists(inGames)) return;
    if (Runner_GamePath != nullptr) {
        char* folder = Filename_Dir(Runner_GamePath);
        snprintf(out, LOADSAVE_PATH_SIZE, "%s/%s", folder, lower);
        // A name that leads out of the game's folder ("..", a link) finds nothing.
        if (!InsideFolder(out, folder)) out[0] = '\0';
        MEMORY_FREE(folder);
        return;
    }
    // With no game file the bundle path is answered without a check; a missing file shows up when
    // PlayMusicName reads it.
    LoadSave_BundlePath(out, lower);
}

// The music file's whole decode in a new buffer; 0 with the reason in error.
static uint32_t MusicBuffer(const uint8_t* bytes, size_t length, char* error, size_t errorSize)
{
    std::vector<uint8_t> pcm;
    int rate, channels;
    // The MP3 is decoded in one go, so memory for the whole piece is needed at once. Mp3_Decode
    // gets the caller's error text to fill.
    if (!Mp3_Decode(bytes, length, &pcm, &rate, &channels, error, errorSize)) return 0;
    int failure = 0;
    uint32_t buffer = AudioBackend_MakeBuffer(pcm.data(), (uint32_t)pcm.size(), channels, rate, &failure);
    if (buffer == 0) snprintf(error, errorSize, "OpenAL error %d", failure);
    return buffer;
}

static void PlayMusicName(bool loop)
{
    char path[LOADSAVE_PATH_SIZE];
    MusicPath(g_Audio.hardware.musicName, path);
    // The same file is reused without decoding it again. A stopped player has no path and never
    // matches.
    if (g_Audio.hardware.player != nullptr && g_Audio.hardware.playerPath != nullptr && strcmp(path, g_Audio.hardware.playerPath) == 0) {
        AudioBackend_Sourcei(g_Audio.hardware.player->source, AUDIO_LOOPING, loop ? 1 : 0);
        AudioBackend_Sourcef(g_Audio.hardware.player->source, AUDIO_GAIN, g_Audio.hardware.musicVolume);
        // A paused player stays paused; otherwise the music starts again.
        if (PlayerState() == AUDIO_SOURCE_PAUSED) AudioBackend_Sourcef(g_Audio.hardware.player->source, AUDIO_SEC_OFFSET, 0);
        else AudioBackend_Play(g_Audio.hardware.player->source);
        CheckAL();
        return;
    }
    // The old player goes before the new file is read, so a file that cannot be played leaves
    // silence, not the previous music.
    ReleasePlayer();
    int length = 0;
    void* bytes = path[0] != '\0' ? LoadSave_ReadFile(path, &length) : nullptr;
    // Stands unless MusicBuffer replaces it, so it covers both an empty path and a failed read.
    char error[160] = "file not found";
    uint32_t buffer = bytes ? MusicBuffer((const uint8_t*)bytes, (size_t)length, error, sizeof error) : 0;
    MEMORY_FREE(bytes);
    if (buffer == 0) {
        dbg_csol->Output("Unable to play music %s: %s\n", g_Audio.hardware.musicName, error);
        return;
    }
    g_Audio.hardware.player = new MusicPlayer();
    g_Audio.hardware.player->buffer = buffer;
    AudioBackend_GenSources(1, &g_Audio.hardware.player->source);
    AudioBackend_Sourcei(g_Audio.hardware.player->source, AUDIO_BUFFER, (int)buffer);
    AudioBackend_Sourcei(g_Audio.hardware.player->source, AUDIO_LOOPING, loop ? 1 : 0);
    // The music keeps its own volume, which may come from an earlier fade; the master volume is
    // not applied to it.
    AudioBackend_Sourcef(g_Audio.hardware.player->source, AUDIO_GAIN, g_Audio.hardware.musicVolume);
    AudioBackend_Play(g_Audio.hardware.player->source);
    CheckAL();
    // Kept for the next play to compare with; until it is set, SoundHardware_ResumeMusic does
    // nothing.
    g_Audio.hardware.playerPath = VM_StrDup(path);
}

// Takes the new music name; the player is stopped unless the same file plays
// again (then it rewinds).
static void PlayMusic(const char* name, bool loop)
{
    if (Silent()) return;
    char path[LOADSAVE_PATH_SIZE];
    MusicPath(name, path);
    // Worked out before StopPlayer runs, because that frees the path compared here.
    bool same = g_Audio.hardware.playerPath != nullptr && strcmp(path, g_Audio.hardware.playerPath) == 0;
    if (g_Audio.hardware.musicName[0] != '\0') {
        g_Audio.hardware.musicName[0] = '\0';
        // For the same file the player and its path are left alone, so that PlayMusicName can
        // reuse them.
        if (!same) StopPlayer();
    }
    snprintf(g_Audio.hardware.musicName, sizeof g_Audio.hardware.musicName, "%s", name);
    PlayMusicName(loop);
}

void SoundHardware_PlayMP3(const char* fileName, bool loop) { PlayMusic(fileName, loop); }

void SoundHardware_PlayMIDI(const char* fileName, bool loop)
{
    char name[256];
    snprintf(name, sizeof name, "%s", fileName);
    char* dot = strrchr(name, '.');
    // MIDI is not played itself: "theme.mid" is looked up as "theme.mp3". Only the last dot
    // counts, so "a.b.midi" becomes "a.b.mp3", and a name with another ending is passed on
    // unchanged.
    if (dot != nullptr && (strcmp(dot, ".mid") == 0 || strcmp(dot, ".midi") == 0)) {
        snprintf(dot, sizeof name - (size_t)(dot - name), ".mp3");
    }
    PlayMusic(name, loop);
}

void SoundHardware_StopMusic()
{
    if (Silent()) return;
    // An empty name tells the next PlayMusic that there is nothing left to stop.
    g_Audio.hardware.musicName[0] = '\0';
    StopPlayer();
}

bool SoundHardware_IsMusicPlaying() { return !Silent() && PlayerState() == AUDIO_SOURCE_PLAYING; }

void SoundHardware_PauseMusic()
{
    // The path is kept, which is what lets SoundHardware_ResumeMusic continue.
    if (!Silent() && g_Audio.hardware.player != nullptr) AudioBackend_Pause(g_Audio.hardware.player->source);
}

void SoundHardware_ResumeMusic()
{
    // A null path means stopped rather than paused, and a stopped player must not come back when
    // the app does.
    if (Silent() || g_Audio.hardware.player == nullptr || g_Audio.hardware.playerPath == nullptr) return;
    if (PlayerState() != AUDIO_SOURCE_PLAYING) AudioBackend_Play(g_Audio.hardware.player->source);
}

void Audio_PauseLegacyMusic()
{
    // False before Sound_InitHardware and again after Sound_ShutdownHardware, so an interruption
    // outside that span leaves the music alone.
    if (g_Audio.hardware.started) SoundHardware_PauseMusic();
}

void Audio_ResumeLegacyMusic()
{
    if (g_Audio.hardware.started) SoundHardware_ResumeMusic();
}

const char* SoundHardware_MusicName() { return g_Audio.hardware.musicName; }
float SoundHardware_MusicVolume() { return g_Audio.hardware.musicVolume; }
float SoundHardware_MusicFadeVolume() { return g_Audio.hardware.musicFadeVolume; }
uint32_t SoundHardware_MusicSource() { return g_Audio.hardware.player ? g_Audio.hardware.player->source : 0; }

// ---- Channel operations ----

static bool EndsWith(const char* text, const char* end)
{
    size_t length = strlen(text), endLength = strlen(end);
    // The length test comes first, or a short text would be read from before its start. The match
    // is case-sensitive.
    return length >= endLength && strcmp(text + length - endLength, end) == 0;
}

static void KeepMusicFile(const char* fileName)
{
    MEMORY_FREE(g_Audio.hardware.musicFile);
    g_Audio.hardware.musicFile = VM_StrDup(fileName);
}

void Sound_Play(const char* fileName, int id, bool loop)
{
    if (fileName != nullptr && EndsWith(fileName, ".mp3")) {
        // Kept under the caller's name, before the play and even if that fails, so that Sound_Stop
        // and Sound_IsPlaying can tell music from a sample. For music files the id is not used.
        KeepMusicFile(fileName);
        SoundHardware_PlayMP3(fileName, loop);
        return;
    }
    if (fileName != nullptr && (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi"))) {
        KeepMusicFile(fileName);
        SoundHardware_PlayMIDI(fileName, loop);
        return;
    }
    if (ValidId(id)) SoundHardware_Play(g_Audio.hardware.channels[id].sample, loop);
}

static bool IsMusicFile(const char* fileName)
{
    // Compares the name as it was given to Sound_Play, such as "Theme.mid", not the lower-cased
    // ".mp3" path that is really played.
    return fileName != nullptr && g_Audio.hardware.musicFile != nullptr && strcmp(fileName, g_Audio.hardware.musicFile) == 0;
}

void Sound_Stop(const char* fileName, int id)
{
    if (IsMusicFile(fileName)) {
        SoundHardware_StopMusic();
        // Forgotten after the stop, so a second stop with the same name goes to the channel id
        // instead.
        MEMORY_FREE(g_Audio.hardware.musicFile);
        g_Audio.hardware.musicFile = nullptr;
        return;
    }
    if (ValidId(id)) SoundHardware_Stop(g_Audio.hardware.channels[id].sample);
}

bool Sound_IsPlaying(const char* fileName, int id)
{
    if (IsMusicFile(fileName)) return SoundHardware_IsMusicPlaying();
    return ValidId(id) && SoundHardware_IsPlaying(g_Audio.hardware.channels[id].sample);
}

void Sound_StopAll()
{
    // Entries without a sample are passed over inside SoundHardware_Stop.
    for (int i = 0; i < g_Audio.hardware.channelCount; i++) SoundHardware_Stop(g_Audio.hardware.channels[i].sample);
    SoundHardware_StopMusic();
}

void Sound_SetVolume(int id, int fadeMs, double volume)
{
    if (!ValidId(id)) return;
    int frames = FadeFrames(fadeMs);
    if (g_Audio.hardware.channels[id].kind == SOUND_MUSIC) {
        // There is one music fade, shared by the music entries. It starts from the volume reached
        // so far, so a new fade takes over from a running one without a jump: from 1.0 to 0.0 in
        // 31 frames the step is about -0.032.
        g_Audio.hardware.musicFadeStep = ((float)volume - g_Audio.hardware.musicFadeVolume) / (float)frames;
        g_Audio.hardware.musicFadeFrames = frames;
        return;
    }
    HardwareSample* sample = g_Audio.hardware.channels[id].sample;
    if (sample == nullptr) return;
    // Nothing is heard yet: SoundHardware_Tick adds the step once a frame until fadeFrames reaches
    // 0.
    sample->fadeStep = ((float)volume - sample->volume) / (float)frames;
    sample->fadeFrames = frames;
}

void Sound_SetGlobalVolume(float volume) { g_Audio.hardware.masterVolume = volume; }

void Sound_SetPan(int, double) {}
void Sound_SetEffects(int, int) {}
void Sound_SetTempo(double) {}
void Sound_SetSearchDirectory(const char*) {}

// ---- Start and frame ----

static void SoundHardware_Tick()
{
    // Fades stand still while audio is suspended and go on afterwards with the frames they had
    // left.
    if (Audio_IsSuspended()) return;
    Audio_CheckError("SoundHardware::Tick");
    for (int i = 0; i < g_Audio.hardware.channelCount; i++) {
        HardwareSample* sample = g_Audio.hardware.channels[i].sample;
        if (!g_Audio.hardware.channels[i].inUse || sample == nullptr || sample->fadeFrames <= 0) continue;
        float volume = sample->volume + sample->fadeStep;
        // Keeps the sample's volume within 0 to 1, whatever target was asked for and despite
        // rounding in the summed steps.
        sample->volume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
        sample->fadeFrames--;
        // The fade has already moved on by here, so the volume is right for the next play even if
        // the device was away.
        if (!AudioBackend_HasDevice()) continue;
        for (uint32_t source : sample->sources) {
            // Idle sources are left out; SoundHardware_Play sets their gain when their turn comes.
            if (SourcePlaying(source)) AudioBackend_Sourcef(source, AUDIO_GAIN, sample->volume * g_Audio.hardware.masterVolume);
        }
        CheckAL();
    }
    if (g_Audio.hardware.musicFadeFrames >= 1) {
        g_Audio.hardware.musicFadeVolume += g_Audio.hardware.musicFadeStep;
        g_Audio.hardware.musicFadeFrames--;
        // musicVolume is what PlayMusicName gives a new player, so music started during or after a
        // fade begins at the faded volume.
        g_Audio.hardware.musicVolume = g_Audio.hardware.musicFadeVolume;
        if (g_Audio.hardware.player != nullptr && AudioBackend_HasDevice()) {
            AudioBackend_Sourcef(g_Audio.hardware.player->source, AUDIO_GAIN, g_Audio.hardware.musicVolume);
        }
    }
}

int Sound_InitHardware()
{
    g_Audio.hardware.started = true;
    g_Audio.hardware.masterVolume = 1.0f;
    g_Audio.hardware.musicName[0] = '\0';
    // Four sources for each legacy sample, one for the music.
    AudioBackend_Start(AUDIODEVICE_DEFAULT_SOURCES + 4 * Sound_Count() + 1);
    FreeChannels();
    SoundSystem_Current()->start();
    return 0;
}

void Audio_Update() { SoundSystem_Current()->update(); }

void SoundHardware_Update()
{
    ProfilerRoutineScope scope(PROFILE_SoundTick);
    AudioDevice_Poll();
    // The legacy fades wait for Sound_InitHardware, while the current system's tick below runs
    // either way.
    if (g_Audio.hardware.started) SoundHardware_Tick();
    SoundSystem_Current()->tick();
}

void Sound_ShutdownHardware()
{
    // Samples, player and file name must be freed before the state is reset below, since the reset
    // overwrites the only pointers to them.
    FreeChannels();
    ReleasePlayer();
    MEMORY_FREE(g_Audio.hardware.musicFile);
    g_Audio.hardware = SoundHardwareState{};
}

void Sound_Shutdown()
{
    // The device closes last, because the legacy sources and buffers can only be deleted while it
    // is open. On a second call the legacy state is already empty, so there is nothing left there
    // to free.
    Sound_ShutdownHardware();
    Audio_Shutdown();
    AudioDevice_Close();
}
