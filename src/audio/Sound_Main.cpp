// The older sound system's resource table: see the header.
#include "audio/Sound_Main.h"

#include <cstdio>
#include <cstring>

#include "audio/AudioState.h"
#include "audio/SoundHardware.h"
#include "audio/cARRAY.h"
#include "core/CStream.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ChunkReader.h"


// Keeps the older system's sounds as CSound records in g_Audio.legacy, each with its name at the
// same index of a parallel array. Sound_Init builds the records, Wave_Init points them at their
// audio bytes, and Sound_Prepare then restores the preloaded ones, which need those bytes, so the
// three belong in that order. A sound added at run time carries its bytes in a stream instead.
// Restore turns either source into a channel entry, which the record gives back when discarded,
// reset or destroyed.
CSound::~CSound() { Reset(); }

void CSound::Reset()
{
    kind = -1;
    MEMORY_FREE(extension);
    MEMORY_FREE(fileName);
    extension = fileName = nullptr;
    effects = 0;
    volume = 1.0;
    pan = 0.0;
    preload = 1;
    delete stream;
    stream = nullptr;
    Sound_FreeSample(sampleId);
    sampleId = -1;
}

bool CSound::LoadFromFile(const char* name, int kindValue, bool preloadValue)
{
    // The reset comes before the file check, so a missing file leaves kind at -1 and no extension,
    // a state for which Restore loads nothing and returns -1.
    Reset();
    if (name == nullptr || !File_Exists(name)) return false;
    extension = Filename_Ext(name);
    fileName = Filename_Name(name);
    stream = new CStream();
    stream->LoadFromFile(name, 0);
    kind = kindValue;
    preload = preloadValue ? 1 : 0;
    // Must come last: Restore reads the kind, extension and stream set above.
    if (preload) Restore();
    return true;
}

void CSound::Preload()
{
    if (preload) Restore();
}

// A restore of a restored sound gives its old channel entry back first.
static void TakeId(CSound* sound, int id)
{
    // The new entry was already made, as the argument of this call, so old and new exist side by
    // side until this line.
    if (sound->sampleId >= 0) Sound_FreeSample(sound->sampleId);
    sound->sampleId = id;
}

int CSound::Restore()
{
    int k = kind;
    // The comparison is case-sensitive and covers four characters, dot included. Such a sound gets
    // an entry without data and returns before effects, volume and pan are applied.
    if (k != 0 && extension != nullptr && strncmp(extension, ".mp3", 4) == 0) {
        TakeId(this, Sound_LoadSample(nullptr, k));
        return sampleId;
    }
    // Bytes in the game image win over a stream. Kind 3 is given no data at all, and a negative
    // kind falls through both branches.
    if (k >= 0 && k != 3) {
        if (audioData != nullptr) {
            TakeId(this, Sound_LoadSample(audioData, k));
        } else if (stream != nullptr) {
            TakeId(this, Sound_LoadSampleFromStream(stream, k));
        } else {
            return sampleId;
        }
    } else if (k == 3) {
        TakeId(this, Sound_LoadSample(nullptr, 3));
    }
    if (sampleId >= 0) {
        // The settings live in the record, so each new channel entry has to be given them again.
        if (effects >= 1) Sound_SetEffects(sampleId, effects);
        Sound_SetVolume(sampleId, 0, volume);
        Sound_SetPan(sampleId, pan);
    }
    return sampleId;
}

void CSound::Discard()
{
    // Setting the id to -1 makes a second discard harmless and tells GetSampleId to restore.
    if (sampleId >= 0) Sound_FreeSample(sampleId);
    sampleId = -1;
}

int CSound::GetSampleId() { return sampleId >= 0 ? sampleId : Restore(); }

// ---- The table ----

void Sound_FreeAll()
{
    g_Audio.legacy.sounds.SetLength(0);
    g_Audio.legacy.names.SetLength(0);
    g_Audio.legacy.count = 0;
}

// The last field read starts at byte 32 and takes 4 bytes: 32 + 4 = 36.
const uint32_t SOND_ENTRY_SIZE = 36;

static char* CopyText(const char* text) { return text ? VM_StrDup(text) : nullptr; }

bool Sound_Init(const FormChunk* chunk)
{
    dbg_csol->Output("Sound_Init()\n");
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    // Read before the old tables are emptied, so a damaged table leaves the present sounds in
    // place.
    if (!reader.Table(0, &count, &entries, "sound table")) return false;
    Sound_FreeAll();
    if (!g_Audio.legacy.sounds.SetLength((int32_t)count) || !g_Audio.legacy.names.SetLength((int32_t)count)) {
        Sound_FreeAll();
        return Form_Fail(chunk, "no memory for %u sounds", count);
    }
    g_Audio.legacy.count = (int32_t)count;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at = entries[i];
        // A zero offset leaves the slot null but still uses up its index, so later sounds keep
        // their numbers.
        if (at == 0) continue;
        char what[64];
        snprintf(what, sizeof what, "sound %u entry", i);
        if (!reader.Record(at, SOND_ENTRY_SIZE, what)) return false;
        const uint8_t* entry = chunk->base + at;
        const char *name, *extension, *fileName;
        snprintf(what, sizeof what, "sound %u texts", i);
        // All three texts are checked before the record is allocated, so a failed return has
        // nothing to free.
        if (!reader.Text(Form_ReadU32(entry), &name, what) || !reader.Text(Form_ReadU32(entry + 8), &extension, what) ||
            !reader.Text(Form_ReadU32(entry + 12), &fileName, what)) {
            return false;
        }
        CSound* sound = new CSound();
        sound->kind = Form_ReadI32(entry + 4);
        sound->extension = CopyText(extension);
        sound->fileName = CopyText(fileName);
        sound->effects = Form_ReadI32(entry + 16);
        float volume, pan;
        // Copied bytewise because the entry need not be aligned for a float.
        memcpy(&volume, entry + 20, 4);
        memcpy(&pan, entry + 24, 4);
        sound->volume = volume;
        sound->pan = pan;
        sound->preload = Form_ReadU32(entry + 28) != 0 ? 1 : 0;
        sound->audioDataIndex = Form_ReadI32(entry + 32);
        g_Audio.legacy.sounds.items[i] = sound;
        g_Audio.legacy.names.items[i] = CopyText(name);
    }
    return true;
}

bool Wave_Init(const FormChunk* chunk)
{
    dbg_csol->Output("Wave_Init()\n");
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* offsets;
    if (!reader.Table(0, &count, &offsets, "audio table")) return false;
    for (int i = 0; i < g_Audio.legacy.sounds.count; i++) {
        CSound* sound = g_Audio.legacy.sounds.items[i];
        if (sound == nullptr) continue;
        int32_t index = sound->audioDataIndex;
        // An index outside the table counts as offset 0, meaning no audio: with 5 entries, index 5
        // gives 0.
        uint32_t at = index >= 0 && (uint32_t)index < count ? offsets[index] : 0;
        sound->audioData = nullptr;
        if (at == 0) continue;
        char what[64];
        snprintf(what, sizeof what, "sound %d audio data", i);
        // The length word must be checked before it is read, and only then can the bytes it counts
        // be checked. The 64-bit sum keeps a large offset from wrapping: 0xFFFFFFFE + 4 would be 2
        // in 32 bits.
        if (!reader.Record(at, 4, what)) return false;
        if (!reader.Record((uint64_t)at + 4, Form_ReadU32(chunk->base + at), what)) return false;
        sound->audioData = chunk->base + at;
    }
    return true;
}

bool Sound_Prepare()
{
    for (int i = 0; i < g_Audio.legacy.sounds.count; i++) {
        if (g_Audio.legacy.sounds.items[i] != nullptr) g_Audio.legacy.sounds.items[i]->Preload();
    }
    return true;
}

int Sound_Count() { return g_Audio.legacy.count; }

bool Sound_Exists(int index) { return index >= 0 && index < g_Audio.legacy.count && g_Audio.legacy.sounds.Get(index) != nullptr; }

const char* Sound_GetName(int index)
{
    const char* name = Sound_Exists(index) ? g_Audio.legacy.names.items[index] : nullptr;
    return name ? name : "<undefined>";
}

int Sound_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < g_Audio.legacy.count && i < g_Audio.legacy.names.count; i++) {
        const char* entry = g_Audio.legacy.names.items[i];
        if (entry != nullptr && g_Audio.legacy.sounds.items[i] != nullptr && strcmp(entry, name) == 0) return i;
    }
    return -1;
}

CSound* Sound_Get(int index) { return Sound_Exists(index) ? g_Audio.legacy.sounds.items[index] : nullptr; }

int Sound_Add(const char* fileName, int kind, bool preload)
{
    // Emptied slots are not reused: with three slots and slot 1 deleted, the new sound gets index
    // 3.
    int index = g_Audio.legacy.count;
    // The count rises only after both arrays have grown. If the names fail, a later call finds the
    // sounds array already long enough and goes on.
    if (!g_Audio.legacy.sounds.SetLength(index + 1) || !g_Audio.legacy.names.SetLength(index + 1)) return -1;
    g_Audio.legacy.count++;
    g_Audio.legacy.names.items[index] = CopyText(fileName);
    g_Audio.legacy.sounds.items[index] = new CSound();
    return g_Audio.legacy.sounds.items[index]->LoadFromFile(fileName, kind, preload) ? index : -1;
}

bool Sound_Replace(int index, const char* fileName, int kind, bool preload)
{
    if (index < 0 || index >= g_Audio.legacy.count) return false;
    delete g_Audio.legacy.sounds.items[index];
    // A fresh record has null audioData, so Restore takes the new file's stream and not the image
    // bytes of the old sound.
    g_Audio.legacy.sounds.items[index] = new CSound();
    return g_Audio.legacy.sounds.items[index]->LoadFromFile(fileName, kind, preload);
}

bool Sound_Delete(int index)
{
    if (!Sound_Exists(index)) return false;
    delete g_Audio.legacy.sounds.items[index];
    // The count stays as it is, so the indexes of the other sounds remain valid.
    g_Audio.legacy.sounds.items[index] = nullptr;
    MEMORY_FREE(g_Audio.legacy.names.items[index]);
    g_Audio.legacy.names.items[index] = nullptr;
    return true;
}
