// The older sound system's resources: every sound of a game whose options
// leave the new-audio flag clear is a CSound, the settings of its SOND entry
// (or of the file sound_add named) plus, once restored, the id of its entry
// in the sound channel table (audio/SoundHardware.h). The table owns its
// records and keeps their names beside them (same order); audio data points
// into the loaded game image, which outlives the records. Game thread only.
#pragma once

#include <cstdint>

#include "audio/cARRAY.h"

class CStream;
struct FormChunk;

struct CSound {
    int32_t kind = -1;  // 0 and 2 samples, 1 and 3 music; -1 after a reset
    char* extension = nullptr;  // owned, with its dot
    char* fileName = nullptr;   // owned, without folder
    CStream* stream = nullptr;  // owned: the bytes of a sound added at run time
    uint8_t preload = 1;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t sampleId = -1;  // channel entry, -1 when not restored
    const uint8_t* audioData = nullptr;  // u32 length, then the bytes (checked to lie in the image)
    int32_t audioDataIndex = 0;

    CSound() = default;
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void Reset();
    // False when the file is missing (save area or bundle).
    bool LoadFromFile(const char* name, int kind, bool preload);
    void Preload();
    // The channel id of a new restore (-1 when there is nothing to load).
    int Restore();
    // Gives the channel entry back (its OpenAL buffer and sources are freed).
    void Discard();
    // The id, restoring the sound first when it has none.
    int GetSampleId();
};

// The older system's sound table, held by g_Audio.legacy (AudioState.h).
struct SoundTableState {
    cARRAY_CLASS<CSound> sounds;
    cARRAY_MEMORY names;
    int32_t count = 0;
    bool operator==(const SoundTableState&) const = default;
};

// Empties both tables (before the chunks are read, and at the end).
void Sound_FreeAll();
// SOND chunk handler of the older system; false on damage (reported).
bool Sound_Init(const FormChunk* chunk);
// AUDO chunk handler of the older system; false on damage (reported).
bool Wave_Init(const FormChunk* chunk);
// Restores every sound marked preload, in index order. True.
bool Sound_Prepare();

int Sound_Count();
bool Sound_Exists(int index);
const char* Sound_GetName(int index);  // "<undefined>" when the index fails Sound_Exists
int Sound_Find(const char* name);      // the lowest index of that name, -1 when none
CSound* Sound_Get(int index);          // null when missing
// A new last slot named with the whole file name (folder included), loaded
// from the file. -1 when the file is missing: the slot stays, holding a
// reset sound.
int Sound_Add(const char* fileName, int kind, bool preload);
// A new record in the slot, loaded from the file; the name stays. False for
// an index out of range or a missing file.
bool Sound_Replace(int index, const char* fileName, int kind, bool preload);
// Destroys the sound and its name; the slot stays empty. False when missing.
bool Sound_Delete(int index);
