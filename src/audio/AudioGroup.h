// Audio groups: named sets of the game's sounds whose data lives in a bundle
// file of its own, "audiogroup%d.dat" (a chunked file whose first chunk is
// AUDO). Group 0 is the game file's own and always loaded. Loading reads the
// file, binds the group's sounds to its AUDO chunk and prepares them on a
// worker thread with progress under the loader's lock; the tick notices the
// end, marks the group loaded and posts an "audiogroup_load" event
// (asynchronous subtype 72). Unloading waits until no voice of the group is
// active, then frees the buffers and the file and clears the sounds'
// pointers into it. Game thread, except the worker's preparation.
#pragma once

#include <cstdint>

#include "core/Thread.h"

struct CSoundAsset;
struct FormChunk;

enum AudioGroupState { GROUP_NOT_LOADED = 0, GROUP_LOADING = 1, GROUP_LOADED = 2, GROUP_UNLOADING = 3 };

struct AudioGroupLoader {
    Thread thread{};
    Mutex* progressLock = nullptr;
};

struct CAudioGroup {
    int32_t state = GROUP_NOT_LOADED;
    int32_t id = 0;
    int32_t soundCount = 0;
    int32_t filled = 0;
    int32_t prepared = 0;  // the worker's
    int32_t percent = 0;   // under the loader's lock
    uint8_t* fileData = nullptr;  // owned while loading, loaded or unloading
    char* name = nullptr;         // owned
    AudioGroupLoader* loader = nullptr;
    CSoundAsset** sounds = nullptr;

    ~CAudioGroup();
    void SetName(const char* text);
};

// The group table, held by g_Audio.groups (AudioState.h).
struct AudioGroupTable {
    int32_t count = 0;
    CAudioGroup** list = nullptr;
    bool operator==(const AudioGroupTable&) const = default;
};

// AGRP chunk handler: the group table and names; false on damage.
bool AudioGroup_Load(const FormChunk* chunk);
void AudioGroup_CreateAll(int count);
CAudioGroup* AudioGroup_Get(int group);  // null outside the table
// Counts and lists each group's sounds (the first step of Audio_Prepare).
void AudioGroup_AssignSounds();

int AudioGroup_StartLoad(int group);
// The load of group from the bytes of its file (a memory-manager block the
// group takes); fileName names it in the log lines.
int AudioGroup_LoadData(int group, uint8_t* data, int length, const char* fileName);
int AudioGroup_Unload(int group);
int AudioGroup_IsLoaded(int group);
double AudioGroup_GetProgress(int group);
const char* AudioGroup_GetName(int group);
void AudioGroup_StopAll(int group);
int AudioGroup_IsIdle(int group);
// Whether the group is loading: its sounds' records belong to the loader
// thread until the tick marks it loaded.
bool AudioGroup_IsLoading(int group);
void AudioGroup_SetGain(int group, float gain, int timeMs);
// Finished loads become loaded; idle unloading groups free their data.
void AudioGroup_Tick();
// Waits for running loads and frees every group (the end of the run, tests).
void AudioGroup_FreeAll();
