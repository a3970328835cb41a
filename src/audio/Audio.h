// Stand-in until the audio engine and the legacy sound system land: their
// look-ups by name and index for constant resolution and the resource object.
#pragma once

// Legacy sound system.
int Sound_Find(const char* name);  // first match, -1 when none
int Sound_Count();
bool Sound_Exists(int index);
const char* Sound_GetName(int index);  // "<undefined>" when the index fails Sound_Exists

// Audio engine.
int Audio_FindSound(const char* name);  // last match, -1 when none
int Audio_GetSoundCount();
bool Audio_Exists(int id);
const char* Audio_GetNameUnchecked(int index);
