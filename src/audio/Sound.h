// Stand-in until the legacy sound system lands: its look-ups by name and
// index for constant resolution and the resource object, and the legacy
// sound table the resource built-ins edit. The table owns its sound names;
// the records beside them hold no sample data.
#pragma once

#include <cstdint>

// Legacy sound system.
struct CSound {
    int32_t kind;
    uint8_t preload;
    bool loaded;     // Restore loads, Discard frees
    char* fileName;  // owned; null for a sound of the game file

    void Discard();
    void Restore();
};

int Sound_Find(const char* name);  // first match, -1 when none
int Sound_Count();
bool Sound_Exists(int index);
const char* Sound_GetName(int index);  // "<undefined>" when the index fails Sound_Exists
CSound* Sound_Get(int index);          // null when missing
// Appends a sound named "__newsound" with its index, loaded from the file.
int Sound_Add(const char* fileName, int kind, bool preload);
// False for an index out of range; an emptied slot is named like an added one.
bool Sound_Replace(int index, const char* fileName, int kind, bool preload);
// Removes the sound and its name; the slot stays empty. False when missing.
bool Sound_Delete(int index);
// Appends a slot named with a copy of name (a game file's sound); its index.
int Sound_AddNamed(const char* name);
// Frees every record and every name.
void Sound_FreeAll();

// CD audio: this platform has no CD drive; play, stop, pause and resume do
// nothing, a drive is reported present and never playing.
void CD_Play(int first, int last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
int CD_Present();
int CD_Playing();
