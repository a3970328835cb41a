// Stand-in legacy sound look-ups over the stand-in resource names. Legacy sound records are made on
// first use for names the table already holds, so every named slot has one.
#include "audio/Sound.h"

#include <cstdio>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/ResourceNames.h"

static CSound** g_sounds;
static int g_soundSlots;

void CSound::Discard() { loaded = false; }
void CSound::Restore() { loaded = true; }

int Sound_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_SOUND, name); }
int Sound_Count() { return ResourceNames_Count(RESOURCE_SOUND); }
bool Sound_Exists(int index) { return ResourceNames_Get(RESOURCE_SOUND, index) != nullptr; }

const char* Sound_GetName(int index)
{
    return Sound_Exists(index) ? ResourceNames_Get(RESOURCE_SOUND, index) : "<undefined>";
}

static void FreeRecord(int index)
{
    if (index >= g_soundSlots || g_sounds[index] == nullptr) return;
    MEMORY_FREE(g_sounds[index]->fileName);
    MEMORY_FREE(g_sounds[index]);
    g_sounds[index] = nullptr;
}

// The record of a slot, made when missing.
static CSound* Record(int index)
{
    if (index >= g_soundSlots) {
        int slots = Sound_Count() > index ? Sound_Count() : index + 1;
        g_sounds = (CSound**)MEMORY_REALLOC(g_sounds, sizeof(CSound*) * (size_t)slots);
        for (int i = g_soundSlots; i < slots; i++) g_sounds[i] = nullptr;
        g_soundSlots = slots;
    }
    if (g_sounds[index] == nullptr) {
        g_sounds[index] = (CSound*)MEMORY_ALLOC(sizeof(CSound));
        *g_sounds[index] = CSound{0, 0, false, nullptr};
    }
    return g_sounds[index];
}

CSound* Sound_Get(int index) { return Sound_Exists(index) ? Record(index) : nullptr; }

static void Fill(CSound* sound, const char* fileName, int kind, bool preload)
{
    MEMORY_FREE(sound->fileName);
    sound->fileName = VM_StrDup(fileName);
    sound->kind = kind;
    sound->preload = preload ? 1 : 0;
    sound->loaded = true;
}

static void NameNew(int index)
{
    char name[32];
    snprintf(name, sizeof name, "__newsound%d", index);
    ResourceNames_Set(RESOURCE_SOUND, index, name);
}

int Sound_Add(const char* fileName, int kind, bool preload)
{
    int index = ResourceNames_Add(RESOURCE_SOUND, nullptr);
    NameNew(index);
    Fill(Record(index), fileName, kind, preload);
    return index;
}

bool Sound_Replace(int index, const char* fileName, int kind, bool preload)
{
    if (index < 0 || index >= Sound_Count()) return false;
    if (!Sound_Exists(index)) NameNew(index);
    Fill(Record(index), fileName, kind, preload);
    return true;
}

bool Sound_Delete(int index)
{
    if (!Sound_Exists(index)) return false;
    FreeRecord(index);
    ResourceNames_Set(RESOURCE_SOUND, index, nullptr);
    return true;
}

void Sound_FreeAll()
{
    for (int i = 0; i < g_soundSlots; i++) FreeRecord(i);
    MEMORY_FREE(g_sounds);
    g_sounds = nullptr;
    g_soundSlots = 0;
}

void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
int CD_Present() { return 1; }
int CD_Playing() { return 0; }
