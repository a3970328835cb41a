// Stand-in sound look-ups over the stand-in resource names; the engine is
// never running, so no voice ids exist.
#include "audio/Audio.h"

#include "resources/ResourceNames.h"

int Sound_Find(const char* name) { return ResourceNames_FindFirst(RESOURCE_SOUND, name); }
int Sound_Count() { return ResourceNames_Count(RESOURCE_SOUND); }
bool Sound_Exists(int index) { return ResourceNames_Get(RESOURCE_SOUND, index) != nullptr; }

const char* Sound_GetName(int index)
{
    return Sound_Exists(index) ? ResourceNames_Get(RESOURCE_SOUND, index) : "<undefined>";
}

int Audio_FindSound(const char* name) { return ResourceNames_FindLast(RESOURCE_AUDIO, name); }
int Audio_GetSoundCount() { return ResourceNames_Count(RESOURCE_AUDIO); }
bool Audio_Exists(int id) { return ResourceNames_Get(RESOURCE_AUDIO, id) != nullptr; }
const char* Audio_GetNameUnchecked(int index) { return ResourceNames_Get(RESOURCE_AUDIO, index); }
