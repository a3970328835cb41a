// Stand-in legacy sound table: owned names by index (null for an empty slot),
// and records made on first use for named slots, so every named slot has one.
#include "audio/Sound.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"

// Keeps two arrays under one index: the sound names, and records made on demand beside them. A
// sound exists when its name is not null, whatever its record, so the look-ups go by the name
// array. Adding grows that array by one; the record array catches up in Record, and may be shorter
// until then. Deleting empties a slot without moving the others, so indices stay valid until
// Sound_FreeAll. The CD functions give fixed answers.
static char** g_names;
static int g_nameCount;
static CSound** g_sounds;
static int g_soundSlots;

void CSound::Discard() { loaded = false; }
void CSound::Restore() { loaded = true; }

int Sound_Find(const char* name)
{
    for (int i = 0; name != nullptr && i < g_nameCount; i++) {
        if (g_names[i] != nullptr && strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

int Sound_Count() { return g_nameCount; }
bool Sound_Exists(int index) { return index >= 0 && index < g_nameCount && g_names[index] != nullptr; }
const char* Sound_GetName(int index) { return Sound_Exists(index) ? g_names[index] : "<undefined>"; }

int Sound_AddNamed(const char* name)
{
    g_names = (char**)MEMORY_REALLOC(g_names, sizeof(char*) * (size_t)(g_nameCount + 1));
    g_names[g_nameCount] = VM_StrDup(name);
    return g_nameCount++;
}

static void SetName(int index, const char* name)
{
    MEMORY_FREE(g_names[index]);
    g_names[index] = VM_StrDup(name);
}

static void FreeRecord(int index)
{
    // A slot whose record was never asked for may lie past the record array's end.
    if (index >= g_soundSlots || g_sounds[index] == nullptr) return;
    MEMORY_FREE(g_sounds[index]->fileName);
    MEMORY_FREE(g_sounds[index]);
    g_sounds[index] = nullptr;
}

// The record of a slot, made when missing.
static CSound* Record(int index)
{
    if (index >= g_soundSlots) {
        // Grows to the name count at once: with no slots and 5 names, asking for index 2 makes 5
        // slots, so 3 and 4 need no further growth.
        int slots = Sound_Count() > index ? Sound_Count() : index + 1;
        g_sounds = (CSound**)MEMORY_REALLOC(g_sounds, sizeof(CSound*) * (size_t)slots);
        for (int i = g_soundSlots; i < slots; i++) g_sounds[i] = nullptr;
        g_soundSlots = slots;
    }
    if (g_sounds[index] == nullptr) {
        // The file name must start as null, since Fill frees the old one first.
        g_sounds[index] = (CSound*)MEMORY_ALLOC(sizeof(CSound));
        *g_sounds[index] = CSound{0, 0, false, nullptr};
    }
    return g_sounds[index];
}

CSound* Sound_Get(int index) { return Sound_Exists(index) ? Record(index) : nullptr; }

static void Fill(CSound* sound, const char* fileName, int kind, bool preload)
{
    // Freed before the copy is made, so fileName must not be the record's own string.
    MEMORY_FREE(sound->fileName);
    sound->fileName = VM_StrDup(fileName);
    sound->kind = kind;
    sound->preload = preload ? 1 : 0;
    sound->loaded = true;
}

static void NameNew(int index)
{
    char name[32];
    // The prefix has 10 characters and an int at most 11, so 32 bytes are enough.
    snprintf(name, sizeof name, "__newsound%d", index);
    SetName(index, name);
}

int Sound_Add(const char* fileName, int kind, bool preload)
{
    // The slot comes first because the generated name contains its index.
    int index = Sound_AddNamed(nullptr);
    NameNew(index);
    Fill(Record(index), fileName, kind, preload);
    return index;
}

bool Sound_Replace(int index, const char* fileName, int kind, bool preload)
{
    if (index < 0 || index >= Sound_Count()) return false;
    // Only an emptied slot gets a new name; a live sound keeps its own.
    if (!Sound_Exists(index)) NameNew(index);
    Fill(Record(index), fileName, kind, preload);
    return true;
}

bool Sound_Delete(int index)
{
    if (!Sound_Exists(index)) return false;
    FreeRecord(index);
    SetName(index, nullptr);
    return true;
}

void Sound_FreeAll()
{
    // Runs before g_soundSlots is cleared, as FreeRecord checks against it.
    for (int i = 0; i < g_soundSlots; i++) FreeRecord(i);
    MEMORY_FREE(g_sounds);
    g_sounds = nullptr;
    g_soundSlots = 0;
    for (int i = 0; i < g_nameCount; i++) MEMORY_FREE(g_names[i]);
    MEMORY_FREE(g_names);
    g_names = nullptr;
    g_nameCount = 0;
}

void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
int CD_Present() { return 1; }
int CD_Playing() { return 0; }
