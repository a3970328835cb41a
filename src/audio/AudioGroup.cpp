// Audio groups and their loading thread: see the header.
#include "audio/AudioGroup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/AudioState.h"
#include "audio/Audio.h"
#include "audio/Audio_Sound.h"
#include "audio/CAudioVoice.h"
#include "audio/COggAudio.h"
#include "audio/CSoundAsset.h"
#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"
#include "io/LoadSaveFOpen.h"


// Moves each audio group through its states: not loaded, loading, loaded, unloading and back. The
// table must be created and the sounds assigned before a group can load, since a group without
// sounds is refused. Starting a load binds the sounds to the file's bytes and hands them to a
// worker, and starting an unload stops the voices; both return at once. AudioGroup_Tick completes
// either change, so it has to run regularly. The worker shares just the percentage with the game
// thread, under the loader's lock.
static const int ASYNC_AUDIO_GROUP = 72;

CAudioGroup::~CAudioGroup()
{
    if (loader) {
        // A body with no error marks a thread that was started and not yet joined, since the tick
        // clears body after its own join. The join comes first because the worker still uses the
        // lock, the sound list and the file data freed below.
        if (loader->thread.error == 0 && loader->thread.body) Thread_Join(&loader->thread);
        delete loader->progressLock;
        delete loader;
    }
    MEMORY_FREE(fileData);
    MEMORY_FREE(name);
    // Frees the list alone; the sounds in it belong to the asset table.
    MEMORY_FREE(sounds);
}

void CAudioGroup::SetName(const char* text)
{
    MEMORY_FREE(name);
    name = text ? VM_StrDup(text) : nullptr;
}

void AudioGroup_CreateAll(int count)
{
    AudioGroup_FreeAll();
    g_Audio.groups.list = (CAudioGroup**)MEMORY_ALLOC(sizeof(CAudioGroup*) * (size_t)count);
    for (int i = 0; i < count; i++) {
        g_Audio.groups.list[i] = new CAudioGroup();
        g_Audio.groups.list[i]->id = i;
    }
    // Set last, so AudioGroup_Get answers null until every entry exists.
    g_Audio.groups.count = count;
}

bool AudioGroup_Load(const FormChunk* chunk)
{
    dbg_csol->Output("AudioGroup_Load()\n");
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "audio group table")) return false;
    // An empty table leaves whatever groups were there before.
    if (count == 0) return true;
    AudioGroup_CreateAll((int)count);
    for (uint32_t i = 0; i < count; i++) {
        char what[64];
        snprintf(what, sizeof what, "audio group %u", i);
        // The record's four bytes are checked before the name's offset is read from them. A
        // failure here leaves all the groups in place, the later ones without a name.
        if (!reader.Record(entries[i], 4, what)) return false;
        const char* text;
        snprintf(what, sizeof what, "audio group %u name", i);
        if (!reader.Text(Form_ReadU32(chunk->base + entries[i]), &text, what)) return false;
        g_Audio.groups.list[i]->SetName(text);
    }
    return true;
}

CAudioGroup* AudioGroup_Get(int group) { return group >= 0 && group < g_Audio.groups.count ? g_Audio.groups.list[group] : nullptr; }

// Works in two passes: the first counts each group's sounds, the second allocates a list of
// exactly that size and fills it in asset order. Run it once for each new table, because the
// counts add to what is there and a list is sized only when first made.
void AudioGroup_AssignSounds()
{
    if (g_Audio.groups.count == 0) return;
    for (int i = 0; i < g_Audio.assets.sounds.count; i++) {
        CSoundAsset* sound = g_Audio.assets.sounds.items[i];
        if (CAudioGroup* group = sound ? AudioGroup_Get(sound->audioGroup) : nullptr) group->soundCount++;
    }
    for (int i = 0; i < g_Audio.assets.sounds.count; i++) {
        CSoundAsset* sound = g_Audio.assets.sounds.items[i];
        CAudioGroup* group = sound ? AudioGroup_Get(sound->audioGroup) : nullptr;
        if (group == nullptr) continue;
        if (group->sounds == nullptr) {
            group->sounds = (CSoundAsset**)MEMORY_ALLOC(sizeof(CSoundAsset*) * (size_t)group->soundCount);
        }
        if (group->filled < group->soundCount) group->sounds[group->filled++] = sound;
    }
}

// The group's sounds point nowhere (their file is about to go).
static void ClearSoundData(CAudioGroup* group)
{
    for (int i = 0; i < group->filled; i++) {
        CSoundAsset* sound = group->sounds[i];
        sound->FreeBuffer();
        sound->audioData = nullptr;
        sound->compressedData = nullptr;
        sound->compressedLength = 0;
    }
}

static void Report(CAudioGroup* group, const char* what)
{
    dbg_csol->Output("Audio group %d -> %s\n", group->id, what);
}

static void StepProgress(CAudioGroup* group)
{
    // Needs no lock: the game thread resets it before the worker starts and leaves it alone while
    // the worker runs.
    group->prepared++;
    group->loader->progressLock->Lock();
    // Whole-number division rounds down: with 3 sounds the steps are 33, 66 and 100.
    group->percent = group->soundCount != 0 ? group->prepared * 100 / group->soundCount : 0;
    group->loader->progressLock->Unlock();
}

// Prepares the sounds in list order and then simply ends. It does not touch the group's state; the
// tick sees the thread stop and marks the group loaded.
static void* LoaderMain(Thread* thread)
{
    CAudioGroup* group = (CAudioGroup*)thread->argument;
    for (int i = 0; i < group->filled; i++) {
        Audio_PrepareSound(group->sounds[i], group->id);
        StepProgress(group);
    }
    return nullptr;
}

// Binds the group's sounds to the AUDO chunk of its file; false on damage,
// which is not a damage of the game file.
static bool BindSounds(CAudioGroup* group, int length)
{
    const uint8_t* data = group->fileData;
    uint32_t size = Form_ReadU32(data + 12);
    // The caller has checked that length is at least 16, so the subtraction cannot wrap. A file of
    // 1016 bytes may claim up to 1000 bytes of chunk; 1001 is refused.
    if (size > (uint32_t)length - 16) return false;
    FormChunk chunk = {Form_ReadU32(data + 8), data + 16, size, data, (uint32_t)length};
    // Audio_WAVs may change the global damage flag and text, so both are saved and put back. The
    // text is copied into a string so that it survives being overwritten.
    bool damaged = Form_Damaged;
    std::string failure = Form_FailureText();
    bool bound = Audio_WAVs(&chunk, group->id);
    Form_Damaged = damaged;
    Form_SetFailureText(failure.c_str());
    return bound;
}

// Answers 1 when a load has begun, not when it is done. Group 0, an unknown group, one without
// sounds and one in any state but not loaded all get 0, so a repeated call cannot start a second
// worker.
int AudioGroup_StartLoad(int index)
{
    CAudioGroup* group = index >= 1 ? AudioGroup_Get(index) : nullptr;
    if (group == nullptr || group->soundCount < 1 || group->state != GROUP_NOT_LOADED) return 0;
    char fileName[128];
    snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    int length = 0;
    uint8_t* data = (uint8_t*)LoadSave_ReadBundleFile(fileName, &length);
    if (data == nullptr) {
        dbg_csol->Output("Failed to load %s\n", fileName);
        return 0;
    }
    return AudioGroup_LoadData(index, data, length, fileName);
}

// Takes data over at once and frees it on either failure, so the caller must not free it. The
// index is not checked here: it must be in the table, with the group not loaded.
int AudioGroup_LoadData(int index, uint8_t* data, int length, const char* fileName)
{
    CAudioGroup* group = g_Audio.groups.list[index];
    group->fileData = data;
    // The length test comes first so that the reads at bytes 8 and 12 stay inside the block.
    if (length < 16 || memcmp(data + 8, "AUDO", 4) != 0 || Form_ReadU32(data + 12) == 0 ||
        !BindSounds(group, length)) {
        dbg_csol->Output("Format error loading %s\n", fileName);
        // Binding may have stopped halfway, so sounds already bound are cleared before their bytes
        // are freed.
        ClearSoundData(group);
        MEMORY_FREE(group->fileData);
        group->fileData = nullptr;
        return 0;
    }
    group->state = GROUP_LOADING;
    Report(group, "Loading...");
    group->prepared = 0;
    // The loader and its lock are made on the first load and reused until the group is deleted.
    if (group->loader == nullptr) {
        group->loader = new AudioGroupLoader();
        group->loader->progressLock = new Mutex("AudioGroupLoader");
    } else if (group->loader->thread.error == 0 && group->loader->thread.body) {
        Thread_Join(&group->loader->thread);
    }
    group->loader->progressLock->Lock();
    group->percent = 0;
    group->loader->progressLock->Unlock();
    // A load whose worker cannot start has failed: nothing was prepared.
    if (!Thread_Start(&group->loader->thread, LoaderMain, group)) {
        dbg_csol->Output("Error %d creating audio group loading thread\n", group->loader->thread.error);
        ClearSoundData(group);
        MEMORY_FREE(group->fileData);
        group->fileData = nullptr;
        // Back to not loaded, so the load can be tried again.
        group->state = GROUP_NOT_LOADED;
        return 0;
    }
    return 1;
}

int AudioGroup_Unload(int index)
{
    CAudioGroup* group = index >= 1 ? AudioGroup_Get(index) : nullptr;
    // A group still loading is refused, so the worker's data is never pulled away from under it.
    if (group == nullptr || group->state != GROUP_LOADED) return 0;
    group->state = GROUP_UNLOADING;
    Report(group, "Unloading...");
    AudioGroup_StopAll(index);
    // Sync groups let its sounds go before the data goes.
    for (int i = 0; i < group->filled; i++) g_Audio.ogg.DropFromSyncGroups(group->sounds[i]);
    return 1;
}

int AudioGroup_IsLoaded(int index)
{
    // Group 0 counts as loaded even when there is no table.
    if (index == 0) return 1;
    CAudioGroup* group = AudioGroup_Get(index);
    return group && group->state == GROUP_LOADED ? 1 : 0;
}

bool AudioGroup_IsLoading(int index)
{
    CAudioGroup* group = index >= 1 ? AudioGroup_Get(index) : nullptr;
    return group && group->state == GROUP_LOADING;
}

double AudioGroup_GetProgress(int index)
{
    // Group 0 and loaded groups give 100; unknown, unloaded and unloading ones give 0. Between the
    // worker's last sound and the next tick this can read 100 while AudioGroup_IsLoaded still
    // answers 0.
    if (AudioGroup_IsLoaded(index)) return 100;
    CAudioGroup* group = AudioGroup_Get(index);
    if (group == nullptr || group->state != GROUP_LOADING) return 0;
    group->loader->progressLock->Lock();
    int percent = group->percent;
    group->loader->progressLock->Unlock();
    return percent;
}

const char* AudioGroup_GetName(int index)
{
    CAudioGroup* group = AudioGroup_Get(index);
    // The text stays the group's own, and is gone once the group is renamed or freed.
    return group && group->name ? group->name : "<undefined>";
}

// The group of the sound a voice plays, -1 for none.
static int VoiceGroup(const CAudioVoice* voice)
{
    CSoundAsset* sound = Audio_GetSound(voice->soundId);
    return sound ? sound->audioGroup : -1;
}

void AudioGroup_StopAll(int index)
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        // Voices already stopping are skipped here, but AudioGroup_IsIdle still counts them until
        // they are inactive.
        if (voice && voice->active && voice->stopState == 0 && VoiceGroup(voice) == index) {
            AudioVoice_Stop(voice, false);
        }
    }
}

int AudioGroup_IsIdle(int index)
{
    for (int i = 0; i < g_Audio.voices.list.count; i++) {
        CAudioVoice* voice = g_Audio.voices.list.items[i];
        if (voice && voice->active && VoiceGroup(voice) == index) return 0;
    }
    CAudioGroup* group = AudioGroup_Get(index);
    for (int i = 0; group && i < group->filled; i++) {
        // A sound may still be streaming with no active voice, and the stream reads the group's
        // data, so it holds the unload back too.
        if (g_Audio.ogg.IsStreaming(group->sounds[i])) return 0;
    }
    return 1;
}

void AudioGroup_SetGain(int index, float gain, int timeMs)
{
    for (int i = 0; i < g_Audio.assets.sounds.count; i++) {
        CSoundAsset* sound = g_Audio.assets.sounds.items[i];
        // Walks the asset table rather than the group's list because the gain is set by asset
        // index.
        if (sound && sound->audioGroup == index) Audio_SetSoundGain(i, timeMs, gain);
    }
}

void AudioGroup_Tick()
{
    // Starts at 1, since group 0 is neither loaded nor unloaded here.
    for (int i = 1; i < g_Audio.groups.count; i++) {
        CAudioGroup* group = g_Audio.groups.list[i];
        if (group->state == GROUP_LOADING && !group->loader->thread.running) {
            Thread_Join(&group->loader->thread);
            // Marks the thread as joined, so that neither the next load nor the destructor joins
            // it again.
            group->loader->thread.body = nullptr;
            group->state = GROUP_LOADED;
            Report(group, "Loaded");
            const DSMapPair pairs[] = {{"type", 0, "audiogroup_load"}, {"group_id", (double)group->id, nullptr}};
            // Posted after the state is set, so whoever handles the event finds the group loaded.
            Async_PostMapEvent(DS_MapCreateFromPairs(2, pairs), ASYNC_AUDIO_GROUP);
        } else if (group->state == GROUP_UNLOADING && AudioGroup_IsIdle(i)) {
            ClearSoundData(group);
            MEMORY_FREE(group->fileData);
            // The destructor frees this pointer too, so it must not keep the old address.
            group->fileData = nullptr;
            group->state = GROUP_NOT_LOADED;
            Report(group, "Unloaded");
        }
    }
}

void AudioGroup_FreeAll()
{
    // Deleting a group joins its worker, so this can block until a running load ends.
    for (int i = 0; i < g_Audio.groups.count; i++) delete g_Audio.groups.list[i];
    MEMORY_FREE(g_Audio.groups.list);
    g_Audio.groups.list = nullptr;
    g_Audio.groups.count = 0;
}
